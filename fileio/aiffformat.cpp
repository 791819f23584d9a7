// aiffformat.cpp - the bytes of AIFF and AIFC files (all integers
// big-endian, chunks padded to even sizes).
#include "aiffformat.h"
#include <math.h>

namespace yqfileio {
namespace {

// Parses and builds the headers of AIFF and AIFC files. For reading, readAiffLayout walks the
// chunks with positioned reads until it has both "COMM" and "SSND", converts the 80-bit rate to Hz
// and fills an AiffLayout, from which aiffFileFormat derives a WAVEFORMATEX. For writing,
// buildAiffHeader fills a fixed 54-byte head with the put helpers and aiffRateToExtended. Nothing
// is kept between calls, and aiffFileFormat relies on the range checks that readAiffLayout has
// already made.
DWORD be32(const BYTE* p) { return ((DWORD)p[0] << 24) | ((DWORD)p[1] << 16) | ((DWORD)p[2] << 8) | p[3]; }
WORD be16(const BYTE* p) { return (WORD)((p[0] << 8) | p[1]); }
void put32(BYTE* p, DWORD v) { p[0] = (BYTE)(v >> 24); p[1] = (BYTE)(v >> 16); p[2] = (BYTE)(v >> 8); p[3] = (BYTE)v; }
void put16(BYTE* p, WORD v) { p[0] = (BYTE)(v >> 8); p[1] = (BYTE)v; }
bool is(const BYTE* p, const char* id) { return memcmp(p, id, 4) == 0; }

HRESULT readExactly(HANDLE file, ULONGLONG position, void* buffer, DWORD bytes)
{
    // The OVERLAPPED carries the 64-bit position, so no seek comes first and the result does not
    // depend on the current file pointer.
    OVERLAPPED at = {};
    at.Offset = (DWORD)position;
    at.OffsetHigh = (DWORD)(position >> 32);
    DWORD got = 0;
    // A short count means the file ended inside the range, which fails just like a read error.
    if (!ReadFile(file, buffer, bytes, &got, &at) || got != bytes)
        return YQ_E_READ;
    return S_OK;
}

}  // namespace

BOOL isAiffForm(const BYTE head[12])
{
    return is(head, "FORM") && (is(head + 8, "AIFF") || is(head + 8, "AIFC"));
}

void aiffRateToExtended(DWORD rate, BYTE out[10])
{
    memset(out, 0, 10);
    // Zero has no top bit, so the search below would never stop; its zero mantissa reads back as
    // 0.
    if (rate == 0) {
        put16(out, 16383);
        return;
    }
    // Normalises the rate: 44100 has its top bit at 15, so the exponent is 16383 + 15 = 16398 and
    // the mantissa is 44100 << 48, giving the bytes 40 0E AC 44 and six zeros.
    int top = 31;
    while (!(rate & (1u << top)))
        --top;
    put16(out, (WORD)(16383 + top));
    const ULONGLONG mantissa = (ULONGLONG)rate << (63 - top);
    for (int i = 0; i < 8; ++i)
        out[2 + i] = (BYTE)(mantissa >> (56 - 8 * i));
}

DWORD aiffRateFromExtended(const BYTE in[10])
{
    const WORD head = be16(in);
    ULONGLONG mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | in[2 + i];
    // A negative rate is read as the common CD rate, as older writers meant.
    if (head & 0x8000)
        return 44100;
    // An exponent of all ones is infinity or not a number.
    if ((head & 0x7FFF) == 0x7FFF || mantissa == 0)
        return 0;
    // The mantissa is an integer with 63 fraction bits, hence the extra -63: for 44100 the power
    // is 16398 - 16383 - 63 = -48, which undoes the shift by 48.
    const double value = ldexp((double)mantissa, (int)(head & 0x7FFF) - 16383 - 63);
    if (!(value >= 1.0) || value > 4294967295.0)
        return 0;
    // Fractions of a hertz are cut off, so 22050.5 becomes 22050.
    return (DWORD)value;
}

HRESULT readAiffLayout(HANDLE file, AiffLayout* layout)
{
    memset(layout, 0, sizeof(*layout));
    LARGE_INTEGER fileSize{};
    if (!GetFileSizeEx(file, &fileSize))
        return YQ_E_READ;
    BYTE head[12];
    // A file too short for these 12 bytes counts as unsupported, not as a read failure.
    if (FAILED(readExactly(file, 0, head, 12)) || !isAiffForm(head))
        return YQ_E_UNSUPPORTED;
    const bool aifc = is(head + 8, "AIFC");
    // Chunks lie inside the form and inside the file.
    ULONGLONG end = 8 + (ULONGLONG)be32(head + 4);
    if (end > (ULONGLONG)fileSize.QuadPart)
        end = (ULONGLONG)fileSize.QuadPart;
    bool haveComm = false, haveSsnd = false;
    BYTE comm[22] = {};
    ULONGLONG ssndData = 0, ssndSize = 0;
    // Either chunk may come first, and the walk stops once both are found. The 64-bit position
    // cannot wrap on a huge chunk size, and it grows by at least 8 each round, so the loop ends.
    for (ULONGLONG at = 12; at + 8 <= end && !(haveComm && haveSsnd);) {
        BYTE chunk[8];
        if (FAILED(readExactly(file, at, chunk, 8)))
            return YQ_E_READ;
        const ULONGLONG size = be32(chunk + 4);
        if (is(chunk, "COMM") && !haveComm) {
            // AIFC puts the four-byte compression type after the 18 bytes both forms share.
            const DWORD need = aifc ? 22 : 18;
            if (size < need)
                return YQ_E_UNSUPPORTED;
            if (at + 8 + need > end || FAILED(readExactly(file, at + 8, comm, need)))
                return YQ_E_READ;
            haveComm = true;
        } else if (is(chunk, "SSND") && !haveSsnd) {
            BYTE offset[8];
            if (size < 8)
                return YQ_E_UNSUPPORTED;
            if (at + 16 > end || FAILED(readExactly(file, at + 8, offset, 8)))
                return YQ_E_READ;
            // The samples begin this many bytes after the chunk's offset and block size fields;
            // the block size is not used.
            const ULONGLONG skip = be32(offset);
            if (skip > size - 8)
                return YQ_E_UNSUPPORTED;  // the samples would start past the chunk
            ssndData = at + 16 + skip;
            ssndSize = size - 8 - skip;
            haveSsnd = true;
        }
        // The pad byte is not part of the stored size: a chunk of 5 bytes moves the position by 8
        // + 5 + 1 = 14.
        at += 8 + size + (size & 1);
    }
    if (!haveComm || !haveSsnd)
        return YQ_E_UNSUPPORTED;
    // Read as signed, so counts above 32767 turn negative and are refused below.
    const short channels = (short)be16(comm);
    const short bits = (short)be16(comm + 6);
    const DWORD rate = aiffRateFromExtended(comm + 8);
    if (channels < 1 || bits < 1 || bits > 32 || rate == 0)
        return YQ_E_UNSUPPORTED;
    if (aifc) {
        if (is(comm + 18, "sowt"))
            layout->littleEndian = true;
        else if (!is(comm + 18, "NONE") && !is(comm + 18, "twos"))
            return YQ_E_UNSUPPORTED;  // compressed or float samples
    }
    const DWORD align = (DWORD)channels * ((bits + 7) / 8);
    // Keeps the block size within a WORD and the byte rate within a DWORD, since aiffFileFormat
    // stores them in fields of those widths.
    if (align > 0xFFFF || (ULONGLONG)align * rate > 0xFFFFFFFFull)
        return YQ_E_UNSUPPORTED;
    layout->channels = (WORD)channels;
    layout->frames = be32(comm + 2);
    layout->bits = (WORD)bits;
    layout->rate = rate;
    layout->dataStart = (LONGLONG)ssndData;
    // A truncated file yields the bytes that are there, and 0 when the samples would start at or
    // past its end.
    const ULONGLONG held = ssndData < (ULONGLONG)fileSize.QuadPart ? (ULONGLONG)fileSize.QuadPart - ssndData : 0;
    layout->dataSize = (LONGLONG)(ssndSize < held ? ssndSize : held);
    return S_OK;
}

void aiffFileFormat(const AiffLayout* layout, WAVEFORMATEX* format)
{
    memset(format, 0, sizeof(*format));
    const WORD bytes = (WORD)((layout->bits + 7) / 8);
    // One-byte samples have no byte order, so their width is tested first and 8-bit "sowt" gets
    // the signed tag too.
    format->wFormatTag = bytes == 1 ? WAVE_FORMAT_YQ_SIGNED
                         : layout->littleEndian ? WAVE_FORMAT_PCM : WAVE_FORMAT_YQ_BIGENDIAN;
    format->nChannels = layout->channels;
    // Short samples sit in the high bits of their bytes: handed out as
    // samples of the whole bytes.
    format->wBitsPerSample = (WORD)(bytes * 8);
    format->nSamplesPerSec = layout->rate;
    format->nBlockAlign = (WORD)(layout->channels * bytes);
    format->nAvgBytesPerSec = layout->rate * format->nBlockAlign;
}

void buildAiffHeader(BYTE head[54], WORD channels, DWORD frames, WORD bits, DWORD rate, DWORD dataBytes)
{
    memcpy(head, "FORM", 4);
    // 46 is the head without the first 8 bytes. For 1001 data bytes the form size is 46 + 1001 + 1
    // = 1048, while "SSND" below gets 1009, without the pad. The pad byte itself is left to the
    // caller.
    put32(head + 4, 46 + dataBytes + (dataBytes & 1));
    memcpy(head + 8, "AIFFCOMM", 8);
    put32(head + 16, 18);
    put16(head + 20, channels);
    put32(head + 22, frames);
    put16(head + 26, bits);
    aiffRateToExtended(rate, head + 28);
    memcpy(head + 38, "SSND", 4);
    put32(head + 42, dataBytes + 8);
    put32(head + 46, 0);
    put32(head + 50, 0);
}

}  // namespace yqfileio

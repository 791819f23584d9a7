// audiofileformat.cpp - reads the format, data offset and length of a WAVE
// or AIFF file straight from its header.
//
// Every size read from the file is checked before it is used: a "fmt "
// chunk must hold at least the 16 bytes of a PCM format, samples must be
// whole bytes, the block alignment must be non-zero and match the channels
// and sample width, and the frame count never counts bytes past the end of
// the file.
#include <windows.h>
#include <mmreg.h>
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "talunk.h"
#include "riffio.h"

namespace {

using talunk::riffio::readExact;
using talunk::riffio::seekTo;
using talunk::riffio::tell;
using talunk::riffio::fileSize;

const FOURCC kWave = YQRIFF_FOURCC('W', 'A', 'V', 'E');
const FOURCC kFmt = YQRIFF_FOURCC('f', 'm', 't', ' ');
const FOURCC kData = YQRIFF_FOURCC('d', 'a', 't', 'a');
const DWORD kMaxFmt = 0x10000;

struct FileHandle {
    HANDLE h;
    explicit FileHandle(HANDLE handle) : h(handle) {}
    ~FileHandle() { if (h != INVALID_HANDLE_VALUE) CloseHandle(h); }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
};

struct Parsed {
    WAVEFORMATEX wfx{};
    ULONGLONG frames = 0;
    ULONGLONG offset = 0;
};

// The tag of a WAVE_FORMAT_EXTENSIBLE subformat that is PCM or float, else 0.
WORD extensibleTag(const BYTE* fmt, DWORD size)
{
    static const BYTE base[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                  0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    if (size < 40)
        return 0;
    const BYTE* guid = fmt + 24;
    if (memcmp(guid + 2, base, sizeof(base)) != 0)
        return 0;
    WORD tag = (WORD)(guid[0] | (guid[1] << 8));
    return (tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT) ? tag : 0;
}

bool acceptedTag(WORD tag)
{
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT ||
           (tag >= WAVE_FORMAT_YQ_UNPACKED && tag <= WAVE_FORMAT_YQ_BIGENDIAN);
}

bool parseWave(HANDLE file, Parsed* out)
{
    DWORD size = 0, budget = 0;
    if (FAILED(riff_FindChunkHeaderInRIFF(file, kFmt, &size, &budget)))
        return false;
    if (size < 16 || size > kMaxFmt)
        return false;
    std::vector<BYTE> buffer(size < 40 ? 40 : size, 0);
    BYTE* fmt = buffer.data();
    if (FAILED(readExact(file, fmt, size)))
        return false;
    WAVEFORMATEX wfx;
    memcpy(&wfx, fmt, 16);
    wfx.cbSize = 0;
    if (wfx.wFormatTag == WAVE_FORMAT_EXTENSIBLE) {
        wfx.wFormatTag = extensibleTag(fmt, size);
        if (wfx.wFormatTag == 0)
            return false;
    }
    const WORD storedAlign = wfx.nBlockAlign;
    YqAudio_FixBadWfx(&wfx);
    // Samples of whole bytes: a frame is channels x bits / 8 bytes.
    if (!acceptedTag(wfx.wFormatTag) || wfx.nChannels < 1 || wfx.wBitsPerSample < 8 ||
        wfx.wBitsPerSample % 8 != 0 || wfx.nSamplesPerSec < 1)
        return false;
    if (wfx.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && wfx.wBitsPerSample != 32 && wfx.wBitsPerSample != 64)
        return false;
    const DWORD align = (DWORD)wfx.nChannels * (wfx.wBitsPerSample / 8);
    if (align == 0 || align > 0xFFFF || storedAlign != align)
        return false;
    wfx.nBlockAlign = (WORD)align;

    DWORD dataSize = 0;
    if (FAILED(riff_FindChunkHeaderInRIFF(file, kData, &dataSize, &budget)))
        return false;
    ULONGLONG offset = tell(file);
    ULONGLONG total = fileSize(file);
    ULONGLONG bytes = dataSize;
    if (offset > total)
        return false;
    if (bytes > total - offset)
        bytes = total - offset;
    out->wfx = wfx;
    out->frames = bytes / align;
    out->offset = offset;
    return true;
}

DWORD be32(const BYTE* p) { return ((DWORD)p[0] << 24) | ((DWORD)p[1] << 16) | ((DWORD)p[2] << 8) | p[3]; }
WORD be16(const BYTE* p) { return (WORD)((p[0] << 8) | p[1]); }

// The integer part of an 80-bit IEEE extended value; 44100 for a negative
// value, 0 for values below 1 or beyond 32 bits.
DWORD extendedToRate(const BYTE* x)
{
    if (x[0] & 0x80)
        return 44100;
    int exponent = ((x[0] & 0x7F) << 8) | x[1];
    ULONGLONG mantissa = 0;
    for (int i = 0; i < 8; ++i)
        mantissa = (mantissa << 8) | x[2 + i];
    int shift = exponent - 16383 - 63;
    if (mantissa == 0 || shift > -32)
        return 0;  // zero, or at least 2^32
    if (shift <= -64)
        return 0;  // below 1
    return (DWORD)(mantissa >> (-shift));
}

// Finds a chunk of the form from its first chunk on; the file pointer then
// stands at the chunk's data.  Walks forward only, within the form and file.
bool findAiffChunk(HANDLE file, ULONGLONG formEnd, const char* id, DWORD* size)
{
    ULONGLONG pos = 12;
    while (pos + 8 <= formEnd) {
        BYTE h[8];
        if (!seekTo(file, pos) || FAILED(readExact(file, h, 8)))
            return false;
        DWORD s = be32(h + 4);
        if (memcmp(h, id, 4) == 0) {
            if (pos + 8 + s > formEnd)
                return false;
            *size = s;
            return true;
        }
        pos += 8 + (ULONGLONG)s + (s & 1);
    }
    return false;
}

bool parseAiff(HANDLE file, Parsed* out)
{
    BYTE head[12];
    if (!seekTo(file, 0) || FAILED(readExact(file, head, 12)))
        return false;
    if (memcmp(head, "FORM", 4) != 0 || memcmp(head + 8, "AIFF", 4) != 0)
        return false;
    ULONGLONG total = fileSize(file);
    ULONGLONG formEnd = 8 + (ULONGLONG)be32(head + 4);
    if (formEnd > total)
        formEnd = total;

    DWORD size = 0;
    BYTE comm[18];
    if (!findAiffChunk(file, formEnd, "COMM", &size) || size < 18 || FAILED(readExact(file, comm, 18)))
        return false;
    WORD channels = be16(comm);
    DWORD commFrames = be32(comm + 2);
    WORD bits = be16(comm + 6);
    DWORD rate = extendedToRate(comm + 8);
    if (channels < 1 || bits < 1 || bits > 32 || rate < 1)
        return false;
    // Samples narrower than a whole number of bytes are stored left-justified
    // in the next byte width (12 bits in 2 bytes, 20 bits in 3).
    WORD bytesPerSample = (WORD)((bits + 7) / 8);
    DWORD align = (DWORD)channels * bytesPerSample;
    if (align > 0xFFFF)
        return false;

    WAVEFORMATEX wfx{};
    wfx.wFormatTag = bytesPerSample == 1 ? WAVE_FORMAT_YQ_SIGNED : WAVE_FORMAT_YQ_BIGENDIAN;
    wfx.nChannels = channels;
    wfx.nSamplesPerSec = rate;
    wfx.wBitsPerSample = (WORD)(bytesPerSample * 8);
    wfx.nBlockAlign = (WORD)align;
    wfx.nAvgBytesPerSec = align * rate;

    BYTE ssnd[8];
    if (!findAiffChunk(file, formEnd, "SSND", &size) || size < 8 || FAILED(readExact(file, ssnd, 8)))
        return false;
    DWORD skip = be32(ssnd);
    DWORD bytes = size - 8;
    if (skip > bytes)
        return false;
    bytes -= skip;
    ULONGLONG offset = tell(file) + skip;
    if (offset > total)
        return false;
    ULONGLONG available = total - offset;
    ULONGLONG frames = (bytes < available ? bytes : available) / align;
    if (frames > commFrames)
        frames = commFrames;
    out->wfx = wfx;
    out->frames = frames;
    out->offset = offset;
    return true;
}

}  // namespace

YQEXPORT WAVEFORMATEX* YQAPI YqGetFileWfx(LPCSTR path, ULONGLONG* frames, ULONGLONG* dataOffset)
{
    if (!path)
        return nullptr;
    FileHandle file(CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                FILE_FLAG_WRITE_THROUGH, nullptr));
    if (file.h == INVALID_HANDLE_VALUE)
        return nullptr;
    Parsed parsed;
    bool ok = false;
    DWORD body = 0;
    FOURCC form = 0;
    if (seekTo(file.h, 0) && SUCCEEDED(riff_ReadFileID(file.h, &body, &form)) && form == kWave)
        ok = parseWave(file.h, &parsed);
    else
        ok = parseAiff(file.h, &parsed);
    if (!ok)
        return nullptr;
    WAVEFORMATEX* wfx = static_cast<WAVEFORMATEX*>(malloc(sizeof(WAVEFORMATEX)));
    if (!wfx)
        return nullptr;
    *wfx = parsed.wfx;
    if (frames)
        *frames = parsed.frames;
    if (dataOffset)
        *dataOffset = parsed.offset;
    return wfx;
}

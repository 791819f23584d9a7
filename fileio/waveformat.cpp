// waveformat.cpp - reading the head chunks of WAV files with the kernel's
// RIFF reader, and writing the head of new files.
//
// Sizes found in a file are never trusted: the "data" size is cut to the
// bytes the file holds, "fmt " shorter than a WAVEFORMATEX core is
// refused, and the extra size of a format never exceeds the bytes read.
#include "waveformat.h"

namespace yqfileio {
namespace {

const FOURCC kWave = YQRIFF_FOURCC('W', 'A', 'V', 'E');
const FOURCC kFmt = YQRIFF_FOURCC('f', 'm', 't', ' ');
const FOURCC kFact = YQRIFF_FOURCC('f', 'a', 'c', 't');
const FOURCC kData = YQRIFF_FOURCC('d', 'a', 't', 'a');
const FOURCC kScot = YQRIFF_FOURCC('s', 'c', 'o', 't');

// The largest "fmt " block: the 18-byte core and a 16-bit extra size.
const DWORD kMaxFormat = 18 + 0xFFFF;

// Moves the pointer by zero bytes from where it stands, so the call reports the place without
// changing it.
LONGLONG filePosition(HANDLE file)
{
    LARGE_INTEGER zero{}, pos{};
    SetFilePointerEx(file, zero, &pos, FILE_CURRENT);
    return pos.QuadPart;
}

LONGLONG fileLength(HANDLE file)
{
    LARGE_INTEGER size{};
    GetFileSizeEx(file, &size);
    return size.QuadPart;
}

// Finds a top-level chunk from the start of the RIFF body.
HRESULT findTopLevel(HANDLE file, FOURCC code, DWORD* size)
{
    DWORD budget = 0;
    LARGE_INTEGER zero{};
    // Rewinding first makes each lookup independent of where an earlier read left the pointer, so
    // chunks can be asked for in any order.
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return YQ_E_READ;
    return riff_FindChunkHeaderInRIFF(file, code, size, &budget);
}

bool isPlainTag(WORD tag)
{
    return tag == WAVE_FORMAT_PCM || tag == WAVE_FORMAT_IEEE_FLOAT;
}

}  // namespace

HRESULT findWaveData(HANDLE file, WaveDataChunk* data)
{
    DWORD size = 0;
    HRESULT hr = findTopLevel(file, kData, &size);
    if (FAILED(hr))
        return YQ_E_READ;
    // Relies on the search leaving the pointer just past the chunk header, on the first sample
    // byte. Nothing may move the pointer between the two calls.
    data->start = filePosition(file);
    LONGLONG available = fileLength(file) - data->start;
    if (available < 0)
        available = 0;
    // A chunk that claims 1000 bytes when 600 remain in the file gives 600. The comparison is in
    // 64 bits, so a claim near 4 GB does not turn negative.
    data->size = (LONGLONG)size < available ? (LONGLONG)size : available;
    return S_OK;
}

// On success the caller owns the block, which came from allocBlock. On failure *format stays null
// and a block already allocated has been freed.
HRESULT readWaveFormat(HANDLE file, WAVEFORMATEX** format)
{
    *format = nullptr;
    DWORD size = 0;
    HRESULT hr = findTopLevel(file, kFmt, &size);
    if (FAILED(hr))
        return YQ_E_READ;
    if (size < 16)
        return YQ_E_UNSUPPORTED;
    DWORD take = size < kMaxFormat ? size : kMaxFormat;
    // A 16-byte "fmt " has no cbSize field. Allocating at least 18 bytes lets the code below set
    // that field inside the block.
    WAVEFORMATEX* wfx = (WAVEFORMATEX*)allocBlock(take < 18 ? 18 : take);
    if (!wfx)
        return E_OUTOFMEMORY;
    DWORD got = 0;
    if (!ReadFile(file, wfx, take, &got, nullptr) || got < 16) {
        freeBlock(wfx);
        return YQ_E_READ;
    }
    // With 16 or 17 bytes read, cbSize did not come whole from the file, so it becomes 0. With 40
    // bytes read and a claimed extra size of 100, it becomes 22.
    if (got < 18)
        wfx->cbSize = 0;
    else if (wfx->cbSize > got - 18)
        wfx->cbSize = (WORD)(got - 18);
    if (isPlainTag(wfx->wFormatTag)) {
        wfx->cbSize = 0;
        if (FAILED(checkPlainFormat(wfx))) {
            freeBlock(wfx);
            return YQ_E_UNSUPPORTED;
        }
    }
    *format = wfx;
    return S_OK;
}

HRESULT readWaveFact(HANDLE file, DWORD* frames)
{
    DWORD size = 0;
    HRESULT hr = findTopLevel(file, kFact, &size);
    // Passes the search's own error on, where the readers of "data" and "fmt " turn it into
    // YQ_E_READ.
    if (FAILED(hr))
        return hr;
    if (size < 4)
        return YQ_E_READ;
    return riff_ReadDataBounded(file, frames, 4, 4);
}

BOOL extensibleToPlain(const WAVEFORMATEX* format, WAVEFORMATEX* plain)
{
    // 22 extra bytes after the 18-byte core make the 40 bytes of WAVEFORMATEXTENSIBLE. This test
    // must come before the cast, because SubFormat lies in those extra bytes.
    if (format->wFormatTag != WAVE_FORMAT_EXTENSIBLE || format->cbSize < 22)
        return FALSE;
    const WAVEFORMATEXTENSIBLE* ext = (const WAVEFORMATEXTENSIBLE*)format;
    // The sub-format GUIDs carry the plain tag in their first 16 bits.
    static const BYTE tail[14] = {0x00, 0x00, 0x00, 0x00, 0x10, 0x00, 0x80, 0x00,
                                  0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
    const BYTE* g = (const BYTE*)&ext->SubFormat;
    // The tag is stored low byte first: 01 00 gives 1 (PCM), 03 00 gives 3 (float).
    WORD tag = (WORD)(g[0] | (g[1] << 8));
    if (memcmp(g + 2, tail, sizeof(tail)) != 0 || !isPlainTag(tag))
        return FALSE;
    *plain = *format;
    plain->wFormatTag = tag;
    plain->cbSize = 0;
    return TRUE;
}

HRESULT checkPlainFormat(WAVEFORMATEX* plain)
{
    const WORD tag = plain->wFormatTag;
    // Must run before bits is read: 20 is not a multiple of 8 and would be refused below.
    if (tag == WAVE_FORMAT_PCM && plain->wBitsPerSample == 20)
        plain->wBitsPerSample = 24;
    const DWORD bits = plain->wBitsPerSample;
    const bool bitsFit = tag == WAVE_FORMAT_PCM ? bits >= 8 && bits <= 64 && bits % 8 == 0
                       : tag == WAVE_FORMAT_IEEE_FLOAT ? bits == 32 || bits == 64
                       : false;
    if (!bitsFit || plain->nChannels == 0 || plain->nSamplesPerSec == 0)
        return YQ_E_UNSUPPORTED;
    // Stereo at 24 bits gives 2 * 3 = 6 bytes a frame, and at 48000 frames a second 288000 bytes.
    // The product is kept in a DWORD because 65535 channels of 8 bytes would overflow the 16-bit
    // field.
    const DWORD align = (DWORD)plain->nChannels * (bits / 8);
    if (align > 0xFFFF || (ULONGLONG)align * plain->nSamplesPerSec > 0xFFFFFFFFull)
        return YQ_E_UNSUPPORTED;
    if (plain->nBlockAlign != align) {
        if (tag != WAVE_FORMAT_PCM)
            return YQ_E_UNSUPPORTED;
        plain->nBlockAlign = (WORD)align;
    }
    return S_OK;
}

DWORD sampleTypeBytes(YQSAMPLETYPE type)
{
    switch (type) {
    case YQST_U8:
    case YQST_S8:
        return 1;
    case YQST_S16:
    case YQST_S16BE:
        return 2;
    case YQST_S24:
    case YQST_S24BE:
        return 3;
    case YQST_S32:
    case YQST_S32BE:
    case YQST_F32:
    // Counted by its container: 24 bits of sound in a 4-byte slot.
    case YQST_S24IN32:
        return 4;
    case YQST_F64:
        return 8;
    default:
        return 0;
    }
}

BOOL framesFitSampleType(const WAVEFORMATEX* format)
{
    const DWORD bytes = sampleTypeBytes(YqAudio_GetSampleType(format));
    // An unknown sample type yields 0 bytes and so FALSE. Two channels of YQST_S24 need a block
    // align of 6, two of YQST_S24IN32 need 8.
    return bytes && format->nChannels && (DWORD)format->nChannels * bytes == format->nBlockAlign;
}

bool cartFits(const WAVEFORMATEX* format)
{
    return isPlainTag(format->wFormatTag) || waveFormatSize(format) == 40;
}

DWORD waveHeaderSize(const WAVEFORMATEX* format, bool cart)
{
    // For a 16-byte plain format: 12 + 8 + 16 + 24 + 8 + 436 + 8 = 512. For a 40-byte one: 12 + 8
    // + 40 + 8 + 424 + 12 + 8 = 512, where the last 12 are "fact".
    if (cart && cartFits(format))
        return 512;
    // RIFF head, "fmt " header, format, "data" header: 44 bytes for a 16-byte format. This sum
    // must stay in step with what writeWaveHeader writes.
    DWORD size = 12 + 8 + waveFormatSize(format) + 8;
    if (!isPlainTag(format->wFormatTag))
        size += 12;
    return size;
}

namespace {

HRESULT writeBytes(HANDLE file, const void* data, DWORD bytes)
{
    DWORD put = 0;
    // A count of zero succeeds without touching the file, which lets callers pass an empty
    // padding. A short write counts as a failure.
    if (bytes && (!WriteFile(file, data, bytes, &put, nullptr) || put != bytes))
        return YQ_E_WRITE;
    return S_OK;
}

}  // namespace

HRESULT writeWaveHeader(HANDLE file, const WAVEFORMATEX* format, DWORD dataBytes, DWORD frames, DWORD trailing,
                        const BYTE* cart)
{
    const DWORD formatSize = waveFormatSize(format);
    const bool plain = isPlainTag(format->wFormatTag);
    const bool fact = !plain;
    // With a cart record the first sample lies at 512: a PCM or float
    // format is followed by 24 zero bytes, the cart record by 12.
    const bool aligned = cart && cartFits(format);
    const DWORD formatPad = aligned && plain ? 24 : 0;
    // The 20 is "WAVE" plus the "fmt " and "data" headers. The 444 is the "scot" header with 436
    // bytes, or with 424 bytes and the 12 of "fact", so "fact" is not added again. The pad byte of
    // odd data is counted here but not written by this function.
    DWORD riffSize = formatSize + 20 + formatPad + (aligned ? 444 : fact ? 12 : 0) + dataBytes + (dataBytes & 1) +
                     trailing;
    static const BYTE zeros[24] = {};
    LARGE_INTEGER zero{};
    // The length of the head does not depend on dataBytes or frames, so a second call with the
    // same format and cart choice covers the first head exactly.
    if (!SetFilePointerEx(file, zero, nullptr, FILE_BEGIN))
        return YQ_E_WRITE;
    HRESULT hr = riff_WriteFileID(file, kWave, riffSize);
    if (SUCCEEDED(hr))
        hr = riff_WriteChunkHeader(file, kFmt, formatSize + formatPad);
    if (SUCCEEDED(hr))
        hr = writeBytes(file, format, formatSize);
    if (SUCCEEDED(hr))
        hr = writeBytes(file, zeros, formatPad + ((formatSize + formatPad) & 1));
    if (SUCCEEDED(hr) && aligned) {
        // The plain layout claims 12 bytes more than the record and fills them with zeros below.
        // In the other layout "fact" takes up those 12 bytes.
        hr = riff_WriteChunkHeader(file, kScot, plain ? 436 : 424);
        if (SUCCEEDED(hr))
            hr = writeBytes(file, cart, 424);
        if (SUCCEEDED(hr) && plain)
            hr = writeBytes(file, zeros, 12);
    }
    if (SUCCEEDED(hr) && fact) {
        hr = riff_WriteChunkHeader(file, kFact, 4);
        if (SUCCEEDED(hr))
            hr = writeBytes(file, &frames, 4);
    }
    if (SUCCEEDED(hr))
        hr = riff_WriteChunkHeader(file, kData, dataBytes);
    return hr;
}

}  // namespace yqfileio

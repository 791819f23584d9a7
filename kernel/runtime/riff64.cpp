// riff64.cpp - the RIFF-64 reader and writer: GUID identifiers, 64-bit
// sizes that count the 24-byte header, chunks aligned to 8 bytes.
#include <string.h>
#include "talunk.h"
#include "riffio.h"

using namespace talunk::riffio;

namespace {

const GUID kRiffGuid = YQRIFF64_GUID_RIFF_INIT;
const GUID kListGuid = YQRIFF64_GUID_LIST_INIT;

// Headers go to and from the file as raw bytes. The 16-byte identifier comes first, which puts the
// size at offset 16, where patchSize is aimed below.
static_assert(sizeof(tYQRIFF64CHUNKHEADER) == 24, "RIFF-64 chunk header is 24 bytes on disk");
// Without padding in the structure, Riff64::same can compare identifiers with memcmp.
static_assert(sizeof(GUID) == 16, "GUIDs are stored as 16 bytes");

// The counterpart of Riff32 for the shared templates. Callers deal in data sizes: readHeader takes
// the 24 header bytes off, and the writing functions add them.
struct Riff64 {
    using Id = GUID;
    static constexpr ULONGLONG kHeader = 24;
    static constexpr ULONGLONG kAlign = 8;
    static constexpr ULONGLONG kType = 16;
    static const Id& listId() { return kListGuid; }
    static bool same(const Id& a, const Id& b) { return memcmp(&a, &b, sizeof(Id)) == 0; }
    // A stored size below the header's own 24 bytes cannot be walked.
    static HRESULT readHeader(HANDLE file, Id* id, ULONGLONG* dataSize)
    {
        tYQRIFF64CHUNKHEADER h;
        HRESULT hr = readExact(file, &h, sizeof(h));
        if (FAILED(hr))
            return hr;
        *id = h.id;
        // Without this test a stored size of 10 would wrap to nearly 2^64 when 24 is taken off.
        // The identifier is already set by now, so riff64_ReadChunkHeader can still report whose
        // size is bad.
        if (h.size < kHeader)
            return YQ_E_BADCHUNK;
        *dataSize = h.size - kHeader;
        return S_OK;
    }
};

// storedSize must already include the 24 header bytes; nothing is added here.
HRESULT writeHeader(HANDLE file, const GUID& id, ULONGLONG storedSize)
{
    tYQRIFF64CHUNKHEADER h;
    h.id = id;
    h.size = storedSize;
    return writeAll(file, &h, sizeof(h));
}

// Writes a 64-bit value at an absolute position and returns to where the
// file pointer was.
HRESULT patchSize(HANDLE file, ULONGLONG at, ULONGLONG value)
{
    ULONGLONG here = tell(file);
    HRESULT hr = seekTo(file, at) ? writeAll(file, &value, sizeof(value)) : YQ_E_WRITE;
    seekTo(file, here);
    return hr;
}

HRESULT readFileHeader(HANDLE file, ULONGLONG* body)
{
    if (!seekTo(file, 0))
        return YQ_E_READ;
    return riff64_ReadFileID(file, body, nullptr);
}

using Finder = HRESULT (*)(HANDLE, const GUID&, ULONGLONG*, LONGLONG*);

// A search with the caller's budget, written back unless a read failed.
HRESULT findWithBudget(Finder find, HANDLE file, const GUID& id, ULONGLONG* size, LONGLONG* budget)
{
    // The walk runs on a copy, so a failed read leaves the caller's budget alone. Both are signed
    // 64-bit values, so no clamping is needed as in the 32-bit BudgetCopy.
    LONGLONG left = budget ? *budget : 0;
    HRESULT hr = find(file, id, size, budget ? &left : nullptr);
    if (budget && (SUCCEEDED(hr) || hr == YQ_E_NOTFOUND))
        *budget = left;
    return hr;
}

// A search over the top-level chunks; what is left of the file body's
// budget goes to budgetOut (optional), also on failure.
HRESULT findFromStart(Finder find, HANDLE file, const GUID& id, ULONGLONG* size, LONGLONG* budgetOut)
{
    ULONGLONG body = 0;
    HRESULT hr = readFileHeader(file, &body);
    if (FAILED(hr))
        return hr;
    // A body above LLONG_MAX would become a negative budget when cast, so it is limited first.
    LONGLONG left = body > (ULONGLONG)LLONG_MAX ? LLONG_MAX : (LONGLONG)body;
    hr = find(file, id, size, &left);
    if (budgetOut)
        *budgetOut = left;
    return hr;
}

}  // namespace

/* Position */

YQEXPORT HRESULT YQAPI riff64_SaveLocation(HANDLE file, ULONGLONG* position)
{
    if (position)
        *position = tell(file);
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff64_RestoreLocation(HANDLE file, ULONGLONG position)
{
    seekTo(file, position);
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff64_SeekDataStart(HANDLE file)
{
    // 24 header bytes and the 16-byte form: the first top-level chunk begins at 40.
    seekTo(file, 40);
    return S_OK;
}

YQEXPORT LONGLONG YQAPI riff64_AmountWritten(HANDLE file, ULONGLONG start)
{
    // Measured up to the current file pointer, not the end of the file. When start is the position
    // of a chunk's header, those 24 bytes are included.
    return (LONGLONG)(tell(file) - start);
}

/* Reading */

YQEXPORT HRESULT YQAPI riff64_ReadFileID(HANDLE file, ULONGLONG* size, GUID* form)
{
    ULONGLONG body = 0;
    HRESULT hr = readTypedHeader<Riff64>(file, kRiffGuid, YQ_E_NOTRIFF, YQ_E_NOTRIFF, &body, form);
    // The size is also delivered with failures other than these two; body starts at 0, so the
    // value is defined.
    if (size && hr != YQ_E_NOTRIFF && hr != YQ_E_BADCHUNK)
        *size = body;
    return hr;
}

YQEXPORT HRESULT YQAPI riff64_ReadChunkHeader(HANDLE file, GUID* id, ULONGLONG* size)
{
    GUID g;
    ULONGLONG s = 0;
    HRESULT hr = Riff64::readHeader(file, &g, &s);
    // After YQ_E_READ g was never filled and must not be handed out. With YQ_E_BADCHUNK it is
    // valid, and the caller learns the identifier but gets no size.
    if (id && hr != YQ_E_READ)
        *id = g;
    if (FAILED(hr))
        return hr;
    if (size)
        *size = s;
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff64_ReadListHeader(HANDLE file, GUID* listType, ULONGLONG* size)
{
    ULONGLONG body = 0;
    HRESULT hr = readTypedHeader<Riff64>(file, kListGuid, YQ_E_NOTLIST, YQ_E_READ, &body, listType);
    if (SUCCEEDED(hr) && size)
        *size = body;
    return hr;
}

YQEXPORT HRESULT YQAPI riff64_ReadData(HANDLE file, void* buffer, ULONGLONG size)
{
    HRESULT hr = readExact(file, buffer, size);
    if (FAILED(hr))
        return hr;
    // Moves over the padding to the next multiple of 8: size 13 skips 3 bytes.
    seekForward(file, roundUp(size, 8) - size);
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff64_ReadDataBounded(HANDLE file, void* buffer, ULONGLONG size, DWORD bufferSize)
{
    // Size 13 with an 8-byte buffer reads 8 and skips 16 - 8 = 8, so the pointer ends behind the
    // padding as in riff64_ReadData.
    ULONGLONG n = size < bufferSize ? size : bufferSize;
    HRESULT hr = readExact(file, buffer, n);
    if (FAILED(hr))
        return hr;
    seekForward(file, roundUp(size, 8) - n);
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff64_ReadDataAlloc(HANDLE file, tYQRIFFDATA* record)
{
    return readDataAlloc(file, record, [](HANDLE f, void* p, DWORD n) { return riff64_ReadData(f, p, n); });
}

YQEXPORT ULONGLONG YQAPI riff64_SkipChunk(HANDLE file, ULONGLONG size)
{
    // The amount returned covers data and padding but not the 24-byte header.
    ULONGLONG rounded = roundUp(size, 8);
    seekForward(file, rounded);
    return rounded;
}

/* Writing */

YQEXPORT HRESULT YQAPI riff64_WriteFileID(HANDLE file, GUID form, ULONGLONG size)
{
    HRESULT hr = writeHeader(file, kRiffGuid, size + 24);
    return SUCCEEDED(hr) ? writeAll(file, &form, sizeof(form)) : hr;
}

YQEXPORT HRESULT YQAPI riff64_WriteChunkHeader(HANDLE file, GUID id, ULONGLONG dataSize)
{
    // The stored size leaves out padding: 13 bytes of data store 37, where riff64_CompleteChunk
    // would store 40.
    return writeHeader(file, id, dataSize + 24);
}

YQEXPORT HRESULT YQAPI riff64_WriteListHeader(HANDLE file, GUID listType, ULONGLONG size)
{
    // Only the header's 24 bytes are added, so size must already count the 16-byte list type
    // written next.
    HRESULT hr = writeHeader(file, kListGuid, size + 24);
    return SUCCEEDED(hr) ? writeAll(file, &listType, sizeof(listType)) : hr;
}

YQEXPORT HRESULT YQAPI riff64_WriteData(HANDLE file, const void* buffer, ULONGLONG size, ULONGLONG* written)
{
    HRESULT hr = writeAll(file, buffer, size);
    // 13 bytes are followed by 3 zeros and reported as 16. Since the padding depends on this one
    // size, data written in several pieces should go through riff64_WriteToFile and be padded once
    // at the end.
    if (SUCCEEDED(hr))
        hr = writeZeros(file, roundUp(size, 8) - size);
    if (SUCCEEDED(hr) && written)
        *written = roundUp(size, 8);
    return hr;
}

YQEXPORT HRESULT YQAPI riff64_WriteChunk(HANDLE file, GUID id, const void* data, ULONGLONG size, ULONGLONG* written)
{
    HRESULT hr = riff64_WriteChunkHeader(file, id, size);
    if (SUCCEEDED(hr))
        hr = riff64_WriteData(file, data, size, nullptr);
    // Counts the header as well: 13 bytes of data report 16 + 24 = 40.
    if (SUCCEEDED(hr) && written)
        *written = roundUp(size, 8) + 24;
    return hr;
}

YQEXPORT HRESULT YQAPI riff64_WriteToFile(HANDLE file, const void* buffer, ULONGLONG length)
{
    return writeAll(file, buffer, length);
}

YQEXPORT HRESULT YQAPI riff64_Pad(HANDLE file, ULONGLONG start)
{
    // Alignment is relative to start, not to the beginning of the file: 37 bytes since start get 3
    // zeros, 40 get none.
    ULONGLONG amount = (ULONGLONG)riff64_AmountWritten(file, start);
    return writeZeros(file, roundUp(amount, 8) - amount);
}

YQEXPORT HRESULT YQAPI riff64_PrepareChunk(HANDLE file, GUID id, ULONGLONG* start)
{
    // The position is taken before the header is written, because riff64_CompleteChunk measures
    // from the header. The size of 0 is a placeholder, stored as 24 until then.
    ULONGLONG here = tell(file);
    if (start)
        *start = here;
    return riff64_WriteChunkHeader(file, id, 0);
}

YQEXPORT HRESULT YQAPI riff64_PrepareList(HANDLE file, GUID listType, ULONGLONG* start)
{
    ULONGLONG here = tell(file);
    if (start)
        *start = here;
    // Any failure is reported as YQ_E_WRITE. A list is finished with riff64_CompleteChunk too,
    // after the chunks inside it, since it begins with the same header.
    return FAILED(riff64_WriteListHeader(file, listType, 0)) ? YQ_E_WRITE : S_OK;
}

YQEXPORT HRESULT YQAPI riff64_CompleteChunk(HANDLE file, ULONGLONG start)
{
    // Padding comes first so that the size measured below includes it: 24 + 13 = 37 is padded to
    // 40, and 40 is stored. If it fails, the placeholder size stays.
    HRESULT hr = riff64_Pad(file, start);
    if (FAILED(hr))
        return hr;
    // start + 16 is the size field behind the identifier. patchSize returns to the end of the
    // chunk, so the next one can follow directly.
    return patchSize(file, start + 16, (ULONGLONG)riff64_AmountWritten(file, start));
}

YQEXPORT HRESULT YQAPI riff64_WriteChunkToFile(HANDLE file, GUID id, const void* data, ULONGLONG size)
{
    // Same bytes as riff64_WriteChunk except for the stored size, which counts the padding here.
    // The header is patched afterwards, so the file must allow seeking back.
    ULONGLONG start = 0;
    HRESULT hr = riff64_PrepareChunk(file, id, &start);
    if (SUCCEEDED(hr))
        hr = riff64_WriteToFile(file, data, size);
    if (SUCCEEDED(hr))
        hr = riff64_CompleteChunk(file, start);
    return hr;
}

YQEXPORT HRESULT YQAPI riff64_SetRIFFSize(HANDLE file, ULONGLONG size)
{
    // size is the body without the header; riff64_UpdateRIFFSize, by contrast, changes the stored
    // value directly and adds no 24.
    return patchSize(file, 16, size + 24);
}

YQEXPORT HRESULT YQAPI riff64_UpdateRIFFSize(HANDLE file, LONGLONG delta)
{
    ULONGLONG here = tell(file);
    ULONGLONG size = 0;
    HRESULT hr = seekTo(file, 16) ? readExact(file, &size, sizeof(size)) : YQ_E_READ;
    // Restored before patchSize, which saves the position itself and would otherwise return to
    // offset 24.
    seekTo(file, here);
    if (FAILED(hr))
        return hr;
    // A negative delta wraps modulo 2^64, which gives the right smaller size.
    return patchSize(file, 16, size + (ULONGLONG)delta);
}

/* Finding and walking */

YQEXPORT HRESULT YQAPI riff64_FindChunkHeader(HANDLE file, GUID id, ULONGLONG* size, LONGLONG* budget)
{
    return findWithBudget(findChunk<Riff64>, file, id, size, budget);
}

YQEXPORT HRESULT YQAPI riff64_FindChunkHeaderInRIFF(HANDLE file, GUID id, ULONGLONG* size, LONGLONG* budget)
{
    // Starts from the top of the file, so the budget's incoming value is ignored.
    return findFromStart(findChunk<Riff64>, file, id, size, budget);
}

YQEXPORT HRESULT YQAPI riff64_FindListChunk(HANDLE file, GUID listType, ULONGLONG* size, LONGLONG* budget)
{
    return findWithBudget(findList<Riff64>, file, listType, size, budget);
}

YQEXPORT HRESULT YQAPI riff64_FindListChunkFromStart(HANDLE file, GUID listType, ULONGLONG* size)
{
    return findFromStart(findList<Riff64>, file, listType, size, nullptr);
}

YQEXPORT HRESULT YQAPI riff64_GetNumListEntries(HANDLE file, DWORD* count, LONGLONG* budget)
{
    if (!count)
        return E_POINTER;
    ULONGLONG here = tell(file);
    // The caller's budget goes to the walk directly, without a copy, so nothing is written back
    // here. The file pointer is restored below, while riff64_SeekListEntry leaves it where the
    // walk ended.
    HRESULT hr = walkEntries<Riff64>(file, 0, count, budget, true);
    seekTo(file, here);
    return hr;
}

YQEXPORT HRESULT YQAPI riff64_SeekListEntry(HANDLE file, DWORD index, LONGLONG* budget)
{
    DWORD walked = 0;
    return walkEntries<Riff64>(file, index, &walked, budget, false);
}

// Any stored size that covers at least the header is a chunk this API can
// read, with or without its padding counted.
YQEXPORT HRESULT YQAPI riff64_ValidateChunkHeader(tYQRIFF64CHUNKHEADER header)
{
    // Tested first because 0 is also below 24 and would otherwise be reported as a bad chunk.
    if (header.size == 0)
        return YQ_E_ZEROCHUNK;
    // Exactly 24 is valid: a chunk with no data. Sizes with the top bit set are refused, as they
    // would not fit the signed 64-bit budgets.
    if (header.size < 24 || (LONGLONG)header.size < 0)
        return YQ_E_BADCHUNK;
    return S_OK;
}

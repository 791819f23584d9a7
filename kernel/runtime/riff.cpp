// riff.cpp - the RIFF reader and writer: four-character codes, 32-bit
// unsigned sizes, data padded to even length.
//
// File positions are handled as 64-bit values inside, so files of 2 to 4 GB
// (sizes at or above 0x80000000) walk like small ones.
#include <string.h>
#include "talunk.h"
#include "riffio.h"
#include "cutrange.h"

using namespace talunk::riffio;

namespace {

// Two codes have a meaning of their own here: kRiff must open the file, and kList marks a chunk
// whose data begins with a further 4-byte type. Callers choose the other codes.
const FOURCC kRiff = YQRIFF_FOURCC('R', 'I', 'F', 'F');
const FOURCC kList = YQRIFF_FOURCC('L', 'I', 'S', 'T');

// The largest data size that a RIFF file can hold: header, pad byte and
// the 4-byte form type must fit in the 32-bit RIFF size.
const DWORD kMaxDataSize = 0xFFFFFFFAu;

// Supplies the templates shared with the RIFF-64 code with what is particular to this format: the
// identifier type, the sizes and the way a header is read. A change here reaches the functions
// below that go through those templates.
struct Riff32 {
    using Id = FOURCC;
    static constexpr ULONGLONG kHeader = 8;
    static constexpr ULONGLONG kAlign = 2;
    // The form or list type follows the header and is counted in the stored size, so it is part of
    // the data.
    static constexpr ULONGLONG kType = 4;
    static Id listId() { return kList; }
    static bool same(Id a, Id b) { return a == b; }
    // The stored size leaves out the 8 header bytes, so it is passed on unchanged. It is widened
    // to 64 bits so that later sums with positions have room. On a failed read neither output is
    // touched.
    static HRESULT readHeader(HANDLE file, Id* code, ULONGLONG* size)
    {
        tYQRIFFCHUNKHEADER h;
        HRESULT hr = readExact(file, &h, sizeof(h));
        if (FAILED(hr))
            return hr;
        *code = h.ckid;
        *size = h.cksize;
        return S_OK;
    }
};

// The structure is read from and written to the file as raw bytes, so any padding or wider field
// would shift everything that follows.
static_assert(sizeof(tYQRIFFCHUNKHEADER) == 8, "RIFF chunk header is 8 bytes on disk");

// The public budget is an unsigned 32-bit count; the walks run on a signed
// 64-bit copy that is written back when the walk ends as the caller asked.
struct BudgetCopy {
    DWORD* out;
    LONGLONG value;
    // The value is widened without a sign: 0x80000000 becomes +2147483648, not a negative budget.
    explicit BudgetCopy(DWORD* b) : out(b), value(b ? *b : 0) {}
    // Hands the walk a null pointer when the caller gave no budget, so that "no limit given" is
    // not mistaken for a budget of 0.
    LONGLONG* ptr() { return out ? &value : nullptr; }
    void store() const
    {
        // A negative rest is stored as 0. Without that, -1 would turn into 0xFFFFFFFF and look
        // like almost 4 GB still to walk.
        if (out)
            *out = value < 0 ? 0 : (DWORD)value;
    }
};

// Seeks to 0 and reads the file header; *body receives the top-level budget.
HRESULT readFileHeader(HANDLE file, DWORD* body)
{
    if (!seekTo(file, 0))
        return YQ_E_READ;
    return riff_ReadFileID(file, body, nullptr);
}

// Adapts the 64-bit template to the public 32-bit size and to the Finder signature. The size came
// from a 32-bit header field, so the cast loses nothing; *size is written only on success.
HRESULT findChunk32(HANDLE file, FOURCC code, DWORD* size, LONGLONG* left)
{
    ULONGLONG s = 0;
    HRESULT hr = findChunk<Riff32>(file, code, &s, left);
    if (SUCCEEDED(hr) && size)
        *size = (DWORD)s;
    return hr;
}

// Same signature as findChunk32, so that findWithBudget can take either. The size reported leaves
// out the 4-byte list type; riff_DeleteChunk relies on this when it adds 4.
HRESULT findList32(HANDLE file, FOURCC listType, DWORD* size, LONGLONG* left)
{
    ULONGLONG s = 0;
    HRESULT hr = findList<Riff32>(file, listType, &s, left);
    if (SUCCEEDED(hr) && size)
        *size = (DWORD)s;
    return hr;
}

using Finder = HRESULT (*)(HANDLE, FOURCC, DWORD*, LONGLONG*);

// A search with the caller's budget, written back unless a read failed.
HRESULT findWithBudget(Finder find, HANDLE file, FOURCC code, DWORD* size, DWORD* budget)
{
    BudgetCopy b(budget);
    HRESULT hr = find(file, code, size, b.ptr());
    // Not found is an orderly end of the walk, so the caller gets the used budget back. After any
    // other failure the caller's value stays as it was.
    if (SUCCEEDED(hr) || hr == YQ_E_NOTFOUND)
        b.store();
    return hr;
}

// A file handle seen through the operations of the range removal.
class HandleFile : public talunk::RandomFile {
public:
    // The handle is borrowed: it is not closed here and must outlive this object.
    explicit HandleFile(HANDLE h) : h_(h) {}
    HRESULT read(ULONGLONG pos, void* buffer, DWORD count) override
    {
        // Each access seeks first, so calls may come in any order. The caller's file pointer is
        // moved on the way and has to be set again afterwards.
        return seekTo(h_, pos) ? readExact(h_, buffer, count) : YQ_E_READ;
    }
    HRESULT write(ULONGLONG pos, const void* buffer, DWORD count) override
    {
        return seekTo(h_, pos) ? writeAll(h_, buffer, count) : YQ_E_WRITE;
    }
    HRESULT truncate(ULONGLONG size) override
    {
        // SetEndOfFile cuts at the current file pointer, so the seek must come first.
        return seekTo(h_, size) && SetEndOfFile(h_) ? S_OK : YQ_E_WRITE;
    }
    ULONGLONG size() override { return fileSize(h_); }

private:
    HANDLE h_;
};

// A scratch file that disappears when closed.
class ScratchFile {
public:
    // A failure at any step leaves handle_ invalid; the creator has to ask ok() before using
    // get().
    ScratchFile()
    {
        wchar_t dir[MAX_PATH], name[MAX_PATH];
        DWORD n = GetTempPathW(MAX_PATH, dir);
        // GetTempPathW returns the needed length when the buffer is too small, hence the test
        // against MAX_PATH. With 0 as its number, GetTempFileNameW also creates an empty file to
        // reserve the name.
        if (n == 0 || n >= MAX_PATH || !GetTempFileNameW(dir, L"yqr", 0, name))
            return;
        // Reopens the reserved file. Share mode 0 keeps others from opening it, and the
        // delete-on-close flag removes it with the last handle, even if the process ends early.
        handle_ = CreateFileW(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
        // Delete-on-close takes effect only through an open handle, so the reserved empty file
        // must be removed by hand here.
        if (handle_ == INVALID_HANDLE_VALUE)
            DeleteFileW(name);
    }
    ~ScratchFile()
    {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    ScratchFile(const ScratchFile&) = delete;
    ScratchFile& operator=(const ScratchFile&) = delete;
    bool ok() const { return handle_ != INVALID_HANDLE_VALUE; }
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_ = INVALID_HANDLE_VALUE;
};

}  // namespace

/* Position and validation */

YQEXPORT HRESULT YQAPI riff_SaveLocation(HANDLE file, DWORD* position)
{
    if (position)
        *position = (DWORD)tell(file);
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff_RestoreLocation(HANDLE file, DWORD position)
{
    seekTo(file, position);
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff_SeekDataStart(HANDLE file)
{
    // 8 header bytes and the 4-byte form type: the first top-level chunk begins at 12.
    seekTo(file, 12);
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff_ValidateChunkHeader(tYQRIFFCHUNKHEADER header)
{
    // 0xFFFFFFFA is still accepted, 0xFFFFFFFB is not. An empty chunk gets a code of its own, so
    // callers can tell it from an oversized one.
    if (header.cksize > kMaxDataSize)
        return YQ_E_BADCHUNK;
    if (header.cksize == 0)
        return YQ_E_ZEROCHUNK;
    return S_OK;
}

/* Reading */

YQEXPORT HRESULT YQAPI riff_ReadFileID(HANDLE file, DWORD* size, FOURCC* form)
{
    ULONGLONG body = 0;
    HRESULT hr = readTypedHeader<Riff32>(file, kRiff, YQ_E_NOTRIFF, YQ_E_NOTRIFF, &body, form);
    // The size is also delivered with failures other than these two, unlike in
    // riff_ReadListHeader. As body starts at 0, the stored value is defined in every case.
    if (size && hr != YQ_E_NOTRIFF && hr != YQ_E_BADCHUNK)
        *size = (DWORD)body;
    return hr;
}

YQEXPORT HRESULT YQAPI riff_ReadChunkHeader(HANDLE file, FOURCC* code, DWORD* size)
{
    FOURCC c = 0;
    ULONGLONG s = 0;
    // Reading into locals keeps both optional outputs untouched on failure. On success the file
    // pointer stands at the chunk's data.
    HRESULT hr = Riff32::readHeader(file, &c, &s);
    if (FAILED(hr))
        return hr;
    if (code)
        *code = c;
    if (size)
        *size = (DWORD)s;
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff_ReadListHeader(HANDLE file, FOURCC* listType, DWORD* size)
{
    ULONGLONG body = 0;
    HRESULT hr = readTypedHeader<Riff32>(file, kList, YQ_E_NOTLIST, YQ_E_READ, &body, listType);
    if (SUCCEEDED(hr) && size)
        *size = (DWORD)body;
    return hr;
}

YQEXPORT HRESULT YQAPI riff_ReadData(HANDLE file, void* buffer, DWORD size)
{
    HRESULT hr = readExact(file, buffer, size);
    if (FAILED(hr))
        return hr;
    // Odd data is followed by a pad byte: size 5 moves the pointer by 6. The byte is skipped, not
    // read, so a last chunk that lacks it still succeeds.
    if (size & 1)
        seekTo(file, tell(file) + 1);
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff_ReadDataBounded(HANDLE file, void* buffer, DWORD size, DWORD bufferSize)
{
    // Reads what fits and still ends at the next chunk. With size 7 and a 4-byte buffer, 4 bytes
    // are read and 8 - 4 = 4 more are skipped. With size 4 and a 10-byte buffer nothing is left to
    // skip.
    DWORD n = size < bufferSize ? size : bufferSize;
    HRESULT hr = readExact(file, buffer, n);
    if (FAILED(hr))
        return hr;
    seekTo(file, tell(file) + roundUp(size, 2) - n);
    return S_OK;
}

YQEXPORT HRESULT YQAPI riff_ReadDataAlloc(HANDLE file, tYQRIFFDATA* record)
{
    // The allocation is shared with RIFF-64; the lambda decides how the data is read and thus that
    // padding goes to 2 bytes, not 8.
    return readDataAlloc(file, record, [](HANDLE f, void* p, DWORD n) { return riff_ReadData(f, p, n); });
}

YQEXPORT HRESULT YQAPI riff_ReadANSIString(HANDLE file, LPSTR text, DWORD textSize, DWORD* size)
{
    // A null text is allowed with textSize 0; the call then only skips the string and updates
    // *size.
    if (!size || (!text && textSize))
        return E_POINTER;
    ULONGLONG start = tell(file);
    // With *size 5 and textSize 3, three bytes are read and the third is overwritten by the
    // terminator, leaving two characters.
    DWORD n = *size < textSize ? *size : textSize;
    HRESULT hr = readExact(file, text, n);
    if (FAILED(hr))
        return hr;
    // The last byte read becomes the terminator; an empty read gives an
    // empty text, and a zero-sized buffer is left alone.
    if (n > 0)
        text[n - 1] = '\0';
    else if (textSize > 0)
        text[0] = '\0';
    // Counted from the saved start, so the pointer lands behind the whole string however little
    // was read. It must come before the increment: a stored size of 5 seeks to start + 6, and the
    // caller then receives 6.
    seekTo(file, start + roundUp(*size, 2));
    *size += 1;
    return S_OK;
}

YQEXPORT ULONGLONG YQAPI riff_SkipChunk(HANDLE file, DWORD size)
{
    ULONGLONG rounded = roundUp(size, 2);
    seekTo(file, tell(file) + rounded);
    // Returns the padded amount (7 gives 8) so that a caller can take it off its own budget. The 8
    // header bytes are not included.
    return rounded;
}

/* Writing */

YQEXPORT HRESULT YQAPI riff_WriteChunkHeader(HANDLE file, FOURCC code, DWORD size)
{
    tYQRIFFCHUNKHEADER h = {code, size};
    return writeAll(file, &h, sizeof(h));
}

YQEXPORT HRESULT YQAPI riff_WriteChunk(HANDLE file, FOURCC code, const void* data, DWORD size, DWORD* written)
{
    // The header carries the size without padding, while *written counts every byte put into the
    // file: size 5 stores 5 and reports 6 + 8 = 14. After a failed step the later ones are skipped
    // and *written is left alone.
    HRESULT hr = riff_WriteChunkHeader(file, code, size);
    if (SUCCEEDED(hr))
        hr = writeAll(file, data, size);
    if (SUCCEEDED(hr))
        hr = writeZeros(file, size & 1);
    if (SUCCEEDED(hr) && written)
        *written = (DWORD)(roundUp(size, 2) + 8);
    return hr;
}

YQEXPORT HRESULT YQAPI riff_WriteListHeader(HANDLE file, FOURCC listType, DWORD size)
{
    // The size is stored as given, so the caller must already have counted the 4 type bytes
    // written next.
    HRESULT hr = riff_WriteChunkHeader(file, kList, size);
    return SUCCEEDED(hr) ? writeAll(file, &listType, sizeof(listType)) : hr;
}

YQEXPORT HRESULT YQAPI riff_WriteFileID(HANDLE file, FOURCC form, DWORD size)
{
    HRESULT hr = riff_WriteChunkHeader(file, kRiff, size);
    return SUCCEEDED(hr) ? writeAll(file, &form, sizeof(form)) : hr;
}

YQEXPORT HRESULT YQAPI riff_WriteANSIString(HANDLE file, LPCSTR text, DWORD* written)
{
    if (!text)
        return E_POINTER;
    // "abc" gives n = 4 and needs no padding; "abcd" gives 5, gets one more zero and reports 6. No
    // chunk header is written here.
    ULONGLONG n = strlen(text) + 1;  // with the terminator
    HRESULT hr = writeAll(file, text, n);
    if (SUCCEEDED(hr))
        hr = writeZeros(file, n & 1);
    if (SUCCEEDED(hr) && written)
        *written = (DWORD)roundUp(n, 2);
    return hr;
}

YQEXPORT HRESULT YQAPI riff_SetRIFFSize(HANDLE file, DWORD size)
{
    ULONGLONG here = tell(file);
    // Offset 4 is the size field behind the RIFF code. The caller's position is restored on
    // failure too, so this can be called in the middle of writing.
    HRESULT hr = seekTo(file, 4) ? writeAll(file, &size, sizeof(size)) : YQ_E_WRITE;
    seekTo(file, here);
    return hr;
}

YQEXPORT HRESULT YQAPI riff_UpdateRIFFSize(HANDLE file, LONG delta)
{
    ULONGLONG here = tell(file);
    DWORD size = 0;
    HRESULT hr = seekTo(file, 4) ? readExact(file, &size, sizeof(size)) : YQ_E_READ;
    if (SUCCEEDED(hr)) {
        // A negative delta works by wrapping: -14 becomes 0xFFFFFFF2, and 100 plus that is 86.
        size += (DWORD)delta;  // modulo 2^32, so sizes above 2 GB stay right
        // The read moved the pointer to 8, so it has to go back to 4 before the write.
        hr = seekTo(file, 4) ? writeAll(file, &size, sizeof(size)) : YQ_E_WRITE;
    }
    seekTo(file, here);
    return hr;
}

/* Finding and walking */

YQEXPORT HRESULT YQAPI riff_FindChunkHeader(HANDLE file, FOURCC code, DWORD* size, DWORD* budget)
{
    return findWithBudget(findChunk32, file, code, size, budget);
}

YQEXPORT HRESULT YQAPI riff_FindChunkHeaderInRIFF(HANDLE file, FOURCC code, DWORD* size, DWORD* budget)
{
    // The search starts at the top of the file wherever the pointer was, so budget is output only
    // and its incoming value is ignored. It is set even when the search fails, but not when the
    // file header cannot be read.
    DWORD body = 0;
    HRESULT hr = readFileHeader(file, &body);
    if (FAILED(hr))
        return hr;
    LONGLONG left = body;
    hr = findChunk32(file, code, size, &left);
    if (budget)
        *budget = left < 0 ? 0 : (DWORD)left;
    return hr;
}

YQEXPORT HRESULT YQAPI riff_FindListChunk(HANDLE file, FOURCC listType, DWORD* size, DWORD* budget)
{
    return findWithBudget(findList32, file, listType, size, budget);
}

YQEXPORT HRESULT YQAPI riff_FindListChunkFromStart(HANDLE file, FOURCC listType, DWORD* size)
{
    DWORD body = 0;
    HRESULT hr = readFileHeader(file, &body);
    if (FAILED(hr))
        return hr;
    LONGLONG left = body;
    return findList32(file, listType, size, &left);
}

YQEXPORT HRESULT YQAPI riff_GetNumListEntries(HANDLE file, DWORD* count, DWORD* budget)
{
    if (!count)
        return E_POINTER;
    // Counting leaves the file pointer where it was, so the caller can go on to riff_SeekListEntry
    // from the same place.
    ULONGLONG here = tell(file);
    BudgetCopy b(budget);
    HRESULT hr = walkEntries<Riff32>(file, 0, count, b.ptr(), true);
    b.store();
    seekTo(file, here);
    return hr;
}

YQEXPORT HRESULT YQAPI riff_SeekListEntry(HANDLE file, DWORD index, DWORD* budget)
{
    BudgetCopy b(budget);
    DWORD walked = 0;
    // The pointer stays where the walk ends, which is the purpose of the call. The number walked
    // is not passed on.
    HRESULT hr = walkEntries<Riff32>(file, index, &walked, b.ptr(), false);
    b.store();
    return hr;
}

// Removes a top-level chunk or list; the file is changed only as a whole
// (see cutRange), so a failure on the way leaves it as it was.
YQEXPORT HRESULT YQAPI riff_DeleteChunk(HANDLE file, FOURCC code, DWORD* removed, BOOL isList)
{
    // Cleared first, so that every failure below reports 0 bytes removed.
    if (removed)
        *removed = 0;
    DWORD body = 0;
    HRESULT hr = readFileHeader(file, &body);
    if (FAILED(hr))
        return hr;
    LONGLONG left = body;
    DWORD dataSize = 0;
    if (isList) {
        hr = findList32(file, code, &dataSize, &left);
        dataSize += 4;  // the list type belongs to the list's data
    } else {
        hr = findChunk32(file, code, &dataSize, &left);
    }
    if (FAILED(hr))
        return hr;

    // After a successful search the pointer stands behind the header, and for a list also behind
    // its type. Going back 8 or 12 bytes gives the first byte to remove.
    const ULONGLONG start = tell(file) - (isList ? 12 : 8);
    const ULONGLONG end = fileSize(file);
    // Header and padding go with the data: size 5 removes 8 + 6 = 14 bytes. A list with 10 bytes
    // after its type has dataSize 14 and removes 22.
    ULONGLONG amount = 8 + roundUp(dataSize, 2);
    if (amount > end - start)
        amount = end - start;  // a last chunk cut short (or missing its pad byte)

    // Made only once the chunk is found, so a fruitless search creates no file. It must live until
    // cutRange is done; leaving the function deletes it.
    ScratchFile backup;
    if (!backup.ok())
        return YQ_E_WRITE;
    HandleFile original(file), scratch(backup.get());
    hr = talunk::cutRange(original, scratch, start, amount, 4);
    if (FAILED(hr)) {
        seekTo(file, start);
        return hr;
    }
    // HandleFile has moved the pointer, so it is set to the new end of the file.
    seekTo(file, end - amount);
    if (removed)
        *removed = (DWORD)amount;
    return S_OK;
}

// summary.cpp - summary lists (descriptive text items by four-character
// code), their stream and RIFF "INFO" forms, the table of known item kinds,
// and display lists ("DISP" chunks of clipboard-format blobs).
//
// Texts read from files or streams are always terminated, whatever the
// chunk holds; packed DIBs are checked against their blob before a bitmap
// is made from them.
#include <windows.h>
#include <string.h>
#include "talunk.h"
#include "kernelstate.h"
#include "riffio.h"
#include "lockedblock.h"

namespace {

using talunk::riffio::readExact;
using talunk::riffio::seekTo;
using talunk::riffio::tell;
using talunk::riffio::fileSize;

const FOURCC kList = YQRIFF_FOURCC('L', 'I', 'S', 'T');
const FOURCC kInfo = YQRIFF_FOURCC('I', 'N', 'F', 'O');
const FOURCC kDisp = YQRIFF_FOURCC('D', 'I', 'S', 'P');
const HRESULT kLowResources = (HRESULT)0x8004E003L;
// Limits on counts taken from a stream, checked before memory is allocated for them: 65536 items,
// and 1048576 bytes for one text.
const DWORD kMaxStreamItems = 0x10000;
const DWORD kMaxStreamText = 0x100000;

using talunk::allocLocked;
using talunk::freeLocked;

// Copies length characters and writes no terminator, so it relies on allocLocked returning
// zero-filled memory.
LPSTR copyText(LPCSTR text, size_t length)
{
    LPSTR p = static_cast<LPSTR>(allocLocked(length + 1));
    if (p)
        memcpy(p, text, length);
    return p;
}

// A stream may report success after writing less than asked, so the byte count is checked as well.
HRESULT writeStream(IStream* stream, const void* data, ULONG bytes)
{
    ULONG done = 0;
    HRESULT hr = stream->Write(data, bytes, &done);
    if (FAILED(hr))
        return hr;
    return done == bytes ? S_OK : STG_E_WRITEFAULT;
}

// Reading at the end of a stream can succeed with fewer bytes; here that is a failure, so callers
// need not look at partly filled buffers.
HRESULT readStream(IStream* stream, void* data, ULONG bytes)
{
    ULONG done = 0;
    HRESULT hr = stream->Read(data, bytes, &done);
    if (FAILED(hr))
        return hr;
    return done == bytes ? S_OK : STG_E_READFAULT;
}

// ---- Item descriptions ----------------------------------------------------------

HYQLIST descriptions = nullptr;

// The list stores pointers, not records, hence the double indirection. Gives null for an index out
// of range or while the table is not loaded.
tYQSUMMARYITEMDESC* descriptionAt(LONG index)
{
    if (!descriptions || index < 0 || index >= descriptions->count)
        return nullptr;
    return reinterpret_cast<tYQSUMMARYITEMDESC**>(descriptions->storage)[index];
}

// Also takes a half-built record whose help is still null, as YqSummary_LoadResources passes after
// a failed allocation.
void freeDescription(tYQSUMMARYITEMDESC* d)
{
    if (!d)
        return;
    HeapFree(GetProcessHeap(), 0, d->help);
    HeapFree(GetProcessHeap(), 0, d);
}

void freeDescriptions()
{
    if (!descriptions)
        return;
    // The table may have been built on another thread, so the calling thread takes the list over
    // before destroying it.
    YqList_SetThreadOwner(descriptions, GetCurrentThreadId());
    // The records go first, because descriptionAt finds them through the list.
    for (LONG i = 0; i < descriptions->count; ++i)
        freeDescription(descriptionAt(i));
    YqList_Destroy(descriptions);
    // Lets a later YqSummary_LoadResources build the table again.
    descriptions = nullptr;
}

// Checks a packed DIB: the header, colour table and bits must lie in the
// blob.  The offset of the bits, or 0 when the DIB is damaged.
SIZE_T packedDibBitsOffset(const BYTE* blob, SIZE_T size)
{
    // The core header is the smallest one, so from here on the size field at the start of the blob
    // can be read.
    if (size < sizeof(BITMAPCOREHEADER))
        return 0;
    DWORD headerSize;
    memcpy(&headerSize, blob, 4);
    LONGLONG width, height;
    unsigned bits, colours;
    SIZE_T entry;
    if (headerSize == sizeof(BITMAPCOREHEADER)) {
        BITMAPCOREHEADER h;
        memcpy(&h, blob, sizeof(h));
        width = h.bcWidth;
        height = h.bcHeight;
        bits = h.bcBitCount;
        // Up to 8 bits a pixel the core header implies a full colour table: 8 bits means 256
        // entries of 3 bytes.
        colours = bits <= 8 ? 1u << bits : 0;
        entry = 3;
        if (h.bcPlanes != 1)
            return 0;
    } else {
        // Longer headers than BITMAPINFOHEADER are accepted as long as the blob holds them; only
        // the common leading part is read.
        if (headerSize < sizeof(BITMAPINFOHEADER) || headerSize > size)
            return 0;
        BITMAPINFOHEADER h;
        memcpy(&h, blob, sizeof(h));
        width = h.biWidth;
        // A negative height marks a top-down bitmap. It is widened before the sign changes, as the
        // lowest LONG has no positive counterpart.
        height = h.biHeight < 0 ? -(LONGLONG)h.biHeight : h.biHeight;
        bits = h.biBitCount;
        if (h.biPlanes != 1 || h.biClrUsed > 256)
            return 0;
        // Zero colours used means the full table for the bit depth, or none above 8 bits.
        colours = h.biClrUsed ? h.biClrUsed : (bits <= 8 ? 1u << bits : 0);
        // The three colour masks are counted as table entries of 4 bytes each.
        if (h.biCompression == BI_BITFIELDS)
            colours += 3;
        else if (h.biCompression != BI_RGB)
            return 0;
        entry = 4;
    }
    if (width <= 0 || height <= 0 || (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32))
        return 0;
    // Rows are padded to 4 bytes: 10 pixels of 24 bits are 240 bits, which gives a pitch of 32.
    const LONGLONG pitch = ((width * bits + 31) / 32) * 4;
    const LONGLONG offset = (LONGLONG)headerSize + (LONGLONG)colours * entry;
    // Pitch and height are each held to the blob's size before they are multiplied, so that
    // damaged dimensions are turned away early.
    if (pitch > (LONGLONG)size || height > (LONGLONG)size || offset + pitch * height > (LONGLONG)size)
        return 0;
    return (SIZE_T)offset;
}

}  // namespace

// ---- Summary lists --------------------------------------------------------------

HRESULT YQAPI _summarylisttag::Persist(IStream* stream, int)
{
    // An empty list succeeds and writes nothing, not even the head, whether or not there is a
    // stream.
    if (count == 0 || !items)
        return 0;
    if (!stream)
        return E_INVALIDARG;
    // Create reads both words back but uses only the second, the item count.
    DWORD head[2] = {8, count};
    HRESULT hr = writeStream(stream, head, sizeof(head));
    for (DWORD i = 0; i < count && SUCCEEDED(hr); ++i) {
        const LPCSTR text = items[i].text;
        const DWORD length = text ? (DWORD)lstrlenA(text) : 0;
        // Each item starts with its id and the byte size of its wide text, terminator included:
        // "abc" gives 8, and an item without text gives 0 and no data.
        DWORD field[2] = {items[i].id, text ? 2 * (length + 1) : 0};
        hr = writeStream(stream, field, sizeof(field));
        if (FAILED(hr) || !text)
            continue;
        WCHAR* wide = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, field[1]));
        if (!wide)
            return E_OUTOFMEMORY;
        // MultiByteToWideChar fails on a zero length, so an empty text leaves just the terminator.
        // Double-byte text yields fewer wide characters than length; the zero-filled rest is still
        // written, to match the size already announced.
        if (length)
            MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, text, (int)length, wide, (int)length + 1);
        wide[length] = 0;
        hr = writeStream(stream, wide, field[1]);
        HeapFree(GetProcessHeap(), 0, wide);
    }
    return hr;
}

// Overwrites the list without releasing what it held. On a failure part way, the items completed
// so far remain in the list along with the error code, and the caller releases them with
// YqSummary_Free.
HRESULT YQAPI _summarylisttag::Create(IStream* stream, int, _summarylisttag* list)
{
    if (!list || !stream)
        return E_INVALIDARG;
    list->count = 0;
    list->items = nullptr;
    DWORD head[2];
    HRESULT hr = readStream(stream, head, sizeof(head));
    if (FAILED(hr))
        return hr;
    if (head[1] == 0)
        return S_OK;
    if (head[1] > kMaxStreamItems)
        return E_INVALIDARG;  // no summary holds that many items
    _summaryitemtag* items = static_cast<_summaryitemtag*>(allocLocked(head[1] * sizeof(_summaryitemtag)));
    if (!items)
        return E_OUTOFMEMORY;
    list->items = items;
    for (DWORD i = 0; i < head[1]; ++i) {
        DWORD field[2];
        hr = readStream(stream, field, sizeof(field));
        if (FAILED(hr))
            break;
        if (field[1] > kMaxStreamText) {
            hr = E_INVALIDARG;
            break;
        }
        LPSTR text = nullptr;
        // A field of 0 or 1 bytes holds no character and leaves the item's text null.
        if (field[1] >= 2) {
            const DWORD chars = field[1] / 2;
            // The 2 extra bytes hold the terminator set below at wide[chars], so a text stored
            // without one still ends.
            WCHAR* wide = static_cast<WCHAR*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, field[1] + 2));
            if (!wide) {
                hr = E_OUTOFMEMORY;
                break;
            }
            hr = readStream(stream, wide, field[1]);
            if (SUCCEEDED(hr)) {
                // Converted through a buffer wide enough for double-byte
                // characters, then cut to the field's character count.
                int room = (int)chars * 2 + 2;
                LPSTR ansi = static_cast<LPSTR>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, room));
                // chars includes the terminator that Persist stores: "abc" arrives as 4, and
                // lstrcpynA copies 3 characters and a zero into a block of 4.
                text = static_cast<LPSTR>(allocLocked(chars));
                if (!ansi || !text) {
                    hr = E_OUTOFMEMORY;
                } else {
                    wide[chars] = 0;
                    WideCharToMultiByte(CP_ACP, 0, wide, -1, ansi, room, nullptr, nullptr);
                    lstrcpynA(text, ansi, (int)chars);
                }
                if (ansi)
                    HeapFree(GetProcessHeap(), 0, ansi);
            }
            HeapFree(GetProcessHeap(), 0, wide);
            if (FAILED(hr)) {
                freeLocked(text);
                break;
            }
        }
        items[i].id = field[0];
        items[i].text = text;
        // Raised once the item is complete, so after a failure the count covers just the filled
        // items.
        list->count = i + 1;
    }
    // With no item completed the array would be useless, so the list goes back to empty.
    if (list->count == 0) {
        freeLocked(items);
        list->items = nullptr;
    }
    return hr;
}

// Releases the texts and then the array holding their pointers. The list structure itself stays
// the caller's, and the reset makes a second call harmless.
YQEXPORT HRESULT YQAPI YqSummary_Free(_summarylisttag* list)
{
    if (!list || !list->items)
        return 0;
    for (DWORD i = 0; i < list->count; ++i)
        freeLocked(list->items[i].text);
    freeLocked(list->items);
    list->items = nullptr;
    list->count = 0;
    return 0;
}

// The first item with the id wins. A miss returns a negative error code, so callers test the sign.
YQEXPORT LONG YQAPI YqSummary_GetItemIndex(const _summarylisttag* list, FOURCC id)
{
    if (list && list->items)
        for (DWORD i = 0; i < list->count; ++i)
            if (list->items[i].id == id)
                return (LONG)i;
    return YQ_E_NOTFOUND;
}

// The text remains the list's property and is valid until that item is set again or the list is
// freed.
YQEXPORT LPSTR YQAPI YqSummary_GetItemText(const _summarylisttag* list, FOURCC id)
{
    LONG i = YqSummary_GetItemIndex(list, id);
    return i >= 0 ? list->items[i].text : nullptr;
}

// Replaces the text of the first item with the id, or appends a new item. A null text keeps the
// item but leaves it without text.
YQEXPORT HRESULT YQAPI YqSummary_SetItem(_summarylisttag* list, FOURCC id, LPCSTR text)
{
    if (!list)
        return E_INVALIDARG;
    LONG i = YqSummary_GetItemIndex(list, id);
    if (i < 0) {
        // The larger array is allocated before the old one is released, so running out of memory
        // here leaves the list as it was. The text pointers move over without being copied.
        _summaryitemtag* grown = static_cast<_summaryitemtag*>(allocLocked((list->count + 1) * sizeof(_summaryitemtag)));
        if (!grown)
            return E_OUTOFMEMORY;
        if (list->items)
            memcpy(grown, list->items, list->count * sizeof(_summaryitemtag));
        freeLocked(list->items);
        list->items = grown;
        i = (LONG)list->count++;
        grown[i].id = id;
    } else {
        // The old text goes before the new one is copied, so the text argument must not point into
        // it.
        freeLocked(list->items[i].text);
    }
    list->items[i].text = nullptr;
    if (!text)
        return 0;
    // If the copy fails, the item stays in the list with a null text.
    list->items[i].text = copyText(text, strlen(text));
    return list->items[i].text ? 0 : E_OUTOFMEMORY;
}

YQEXPORT HRESULT YQAPI YqSummary_Copy(_summarylisttag* destination, const _summarylisttag* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    // The destination's earlier contents are overwritten, not released; a list in use has to be
    // freed by the caller first.
    destination->count = 0;
    destination->items = nullptr;
    if (source->count == 0 || !source->items)
        return 0;
    _summaryitemtag* items = static_cast<_summaryitemtag*>(allocLocked(source->count * sizeof(_summaryitemtag)));
    if (!items)
        return E_OUTOFMEMORY;
    destination->items = items;
    for (DWORD i = 0; i < source->count; ++i) {
        items[i].id = source->items[i].id;
        // The item is counted before its text is copied, so YqSummary_Free covers the whole array
        // on a failure; an item without text still takes its place.
        destination->count = i + 1;
        if (!source->items[i].text)
            continue;
        items[i].text = copyText(source->items[i].text, strlen(source->items[i].text));
        if (!items[i].text) {
            YqSummary_Free(destination);
            return E_OUTOFMEMORY;
        }
    }
    return 0;
}

// Equality means the same number of items with matching texts at each position; the ids take no
// part.
YQEXPORT BOOL YQAPI YqSummary_Compare(const _summarylisttag* a, const _summarylisttag* b)
{
    if (!a || !b || a->count != b->count)
        return 0;
    for (DWORD i = 0; i < a->count; ++i) {
        LPCSTR x = a->items[i].text, y = b->items[i].text;
        // True when exactly one of the two texts is missing; two missing texts count as equal.
        if (!x != !y)
            return 0;
        if (x && lstrcmpA(x, y) != 0)
            return 0;
    }
    return 1;
}

YQEXPORT HRESULT YQAPI YqSummary_Load(HANDLE file, _summarylisttag* list, DWORD* budget)
{
    if (!list)
        return E_INVALIDARG;
    list->count = 0;
    list->items = nullptr;
    DWORD count = 0;
    // Counting works on a copy, so the caller's budget is untouched until the load has succeeded.
    DWORD copy = budget ? *budget : 0;
    HRESULT hr = riff_GetNumListEntries(file, &count, budget ? &copy : nullptr);
    if (FAILED(hr))
        return hr;
    if (count == 0)
        return 0;
    _summaryitemtag* items = static_cast<_summaryitemtag*>(allocLocked(count * sizeof(_summaryitemtag)));
    if (!items)
        return E_OUTOFMEMORY;
    list->items = items;
    // Reading goes on from where the counting pass left the file pointer, which has to be the
    // first entry. The position also serves to work out the budget spent.
    const ULONGLONG start = tell(file);
    for (DWORD i = 0; i < count; ++i) {
        FOURCC id = 0;
        DWORD size = 0;
        hr = riff_ReadChunkHeader(file, &id, &size);
        if (FAILED(hr))
            break;
        // A text longer than the rest of the file is a damaged size: it
        // could never be read, so nothing is allocated for it.
        if (size > fileSize(file) - tell(file)) {
            hr = YQ_E_READ;
            break;
        }
        // The data with a terminator of its own: a text without a zero
        // byte ends at the chunk's end.
        LPSTR text = static_cast<LPSTR>(allocLocked((SIZE_T)size + 1));
        if (!text) {
            hr = E_OUTOFMEMORY;
            break;
        }
        hr = riff_ReadData(file, text, size);
        // The text is attached before the read result is looked at, so that YqSummary_Free
        // releases it on a failure.
        items[i].id = id;
        items[i].text = text;
        list->count = i + 1;
        if (FAILED(hr))
            break;
    }
    if (FAILED(hr)) {
        YqSummary_Free(list);
        return hr;
    }
    // The budget drops by the distance the file pointer moved, stopping at 0 so that it can't wrap
    // to a huge value.
    if (budget) {
        ULONGLONG used = tell(file) - start;
        *budget = used < *budget ? *budget - (DWORD)used : 0;
    }
    return 0;
}

YQEXPORT HRESULT YQAPI YqSummary_Save(HANDLE file, const _summarylisttag* list, DWORD* written)
{
    if (written)
        *written = 0;
    if (!list || list->count == 0 || !list->items)
        return 0;
    const ULONGLONG start = tell(file);
    // Written with a size of 4, the list type alone; the real size is filled in once the items are
    // out.
    if (FAILED(riff_WriteListHeader(file, kInfo, 4)))
        return YQ_E_WRITE;
    DWORD body = 0;
    for (DWORD i = 0; i < list->count; ++i) {
        LPCSTR text = list->items[i].text;
        // Items without text are left out of the file, so a saved list can come back shorter.
        if (!text)
            continue;
        DWORD chunk = 0;
        // The terminator is stored as part of the data. A failure returns at once and leaves the
        // part already written in the file.
        if (FAILED(riff_WriteChunk(file, list->items[i].id, text, (DWORD)strlen(text) + 1, &chunk)))
            return YQ_E_WRITE;
        body += chunk;
    }
    const ULONGLONG end = tell(file);
    // The size covers the type and the chunks but not the 8-byte header: a body of 12 gives size
    // 16 and *written 24.
    DWORD size = 4 + body;
    // The size field follows the 4-byte identifier. The pointer then returns to the end so that
    // the caller's next write lands after the list.
    if (!seekTo(file, start + 4) || FAILED(talunk::riffio::writeAll(file, &size, 4)) || !seekTo(file, end))
        return YQ_E_WRITE;
    if (written)
        *written = 8 + size;
    return 0;
}

// Searches forward from the current position and puts the file pointer back whatever the outcome.
// The list's body size then serves as the budget for finding the id, so the search stays inside
// that list.
YQEXPORT HRESULT YQAPI YqSummary_GetStringFromFile(HANDLE file, FOURCC id, LPSTR text, DWORD textSize,
                                                   DWORD* budget)
{
    const ULONGLONG here = tell(file);
    DWORD body = 0, size = 0;
    HRESULT hr = riff_FindListChunk(file, kInfo, &body, budget);
    if (SUCCEEDED(hr))
        hr = riff_FindChunkHeader(file, id, &size, &body);
    // Without a buffer the call just tells whether the item exists.
    if (SUCCEEDED(hr) && text && textSize) {
        // Long texts are cut to leave room for the zero: 10 bytes into a buffer of 8 reads 7 and
        // ends at text[7]. A failed read gives an empty text.
        DWORD n = size < textSize - 1 ? size : textSize - 1;
        hr = readExact(file, text, n);
        text[SUCCEEDED(hr) ? n : 0] = 0;
    }
    seekTo(file, here);
    return hr;
}

// ---- Item descriptions ----------------------------------------------------------

YQEXPORT HRESULT YQAPI YqSummary_LoadResources(void)
{
    // Repeated calls keep the table already built, in the language it was loaded with.
    if (descriptions)
        return 0;
    HRESULT hr = YqList_CreateExZ(&descriptions, sizeof(void*), YQSUMMARY_KINDS, YQSUMMARY_KINDS, 0, nullptr,
                                  nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    HYQLANG lang = talunk::kernelState().language;
    for (UINT k = 0; k < YQSUMMARY_KINDS; ++k) {
        auto* d = static_cast<tYQSUMMARYITEMDESC*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(tYQSUMMARYITEMDESC)));
        char help[256] = {};
        if (d) {
            // Each kind owns three consecutive string ids: code, name and help. Kind 2 uses 7006,
            // 7007 and 7008. The 5 leaves room for four characters and a zero.
            YqLoadString(lang, 7000 + 3 * k, d->fcc, 5);
            YqLoadString(lang, 7001 + 3 * k, d->name, 30);
            YqLoadString(lang, 7002 + 3 * k, help, 256);
            d->help = static_cast<LPSTR>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, strlen(help) + 1));
        }
        // This record is not in the list yet, so it is freed on its own before the rest of the
        // table.
        if (!d || !d->help) {
            freeDescription(d);
            freeDescriptions();
            return kLowResources;
        }
        lstrcpyA(d->help, help);
        // Appends the pointer held in d, not the record; from then on freeDescriptions releases it
        // through the list.
        hr = YqList_InsertList(descriptions, descriptions->count, &d, 1);
        if (FAILED(hr)) {
            freeDescription(d);
            freeDescriptions();
            return hr;
        }
    }
    return 0;
}

YQEXPORT HRESULT YQAPI YqSummary_FreeResources(void)
{
    freeDescriptions();
    return 0;
}

// Hands out a shared blank record for a bad index or an unloaded table, so the result is not null.
// Real records are valid until the resources are freed.
YQEXPORT const tYQSUMMARYITEMDESC* YQAPI YqSummary_GetItem(LONG index)
{
    static const tYQSUMMARYITEMDESC empty = {"", "", const_cast<LPSTR>("")};
    const tYQSUMMARYITEMDESC* d = descriptionAt(index);
    return d ? d : &empty;
}

YQEXPORT FOURCC YQAPI YqSummary_GetFCC(const tYQSUMMARYITEMDESC* item)
{
    if (!item)
        return 0;
    return YQRIFF_FOURCC(item->fcc[0], item->fcc[1], item->fcc[2], item->fcc[3]);
}

// ---- Display lists ------------------------------------------------------------------

YQEXPORT HRESULT YQAPI displist_Load(HANDLE file, _displaylisttag* list, DWORD* budget)
{
    // The caller prepares the list with the formats it wants; loading fills those slots and adds
    // none.
    if (!list || list->count == 0 || !list->items)
        return 0;
    const ULONGLONG here = tell(file);
    const ULONGLONG fileEnd = talunk::riffio::fileSize(file);
    // Only this local count is spent; the caller's budget is not updated.
    DWORD left = budget ? *budget : 0xFFFFFFFF;
    HRESULT hr = S_OK;
    while (left >= 8) {
        FOURCC id = 0;
        DWORD size = 0;
        const ULONGLONG at = tell(file);
        if (FAILED(riff_ReadChunkHeader(file, &id, &size)))
            break;  // the end of the file
        left -= 8;
        // Odd sizes carry a pad byte: 5 becomes 6. The sum is 64-bit, so the largest size can't
        // wrap to 0.
        const ULONGLONG padded = (ULONGLONG)size + (size & 1);
        // The file check leaves the pad byte out, so a last chunk that lacks it is still read.
        if (padded > left || at + 8 + size > fileEnd)
            break;  // a chunk beyond its container: nothing more to walk
        _displayitemtag* item = nullptr;
        // The data starts with a 4-byte clipboard format; the size test keeps size - 4 from
        // wrapping.
        if (id == kDisp && size >= 4) {
            DWORD format = 0;
            hr = readExact(file, &format, 4);
            if (FAILED(hr))
                break;
            // Takes the first unfilled slot of this format. Further chunks of a format fill its
            // further slots, and once none is left they are skipped.
            for (DWORD i = 0; i < list->count && !item; ++i)
                if (list->items[i].format == format && !list->items[i].data)
                    item = &list->items[i];
            if (item) {
                item->data = allocLocked(size - 4);
                if (!item->data) {
                    hr = E_OUTOFMEMORY;
                    break;
                }
                hr = readExact(file, item->data, size - 4);
                item->size = size - 4;
                if (FAILED(hr))
                    break;
            }
        }
        left -= (DWORD)padded;
        // Computed from the chunk's start, so it does not matter how much of the data was read
        // above.
        if (!seekTo(file, at + 8 + padded)) {
            hr = YQ_E_READ;
            break;
        }
    }
    // Any error empties the whole list, including slots filled before it. The file pointer returns
    // to its starting place either way.
    if (FAILED(hr))
        displist_Free(list);
    seekTo(file, here);
    return hr;
}

YQEXPORT HRESULT YQAPI displist_Save(HANDLE file, const _displaylisttag* list, DWORD* written)
{
    if (written)
        *written = 0;
    if (!list || !list->items)
        return 0;
    DWORD total = 0;
    for (DWORD i = 0; i < list->count; ++i) {
        const _displayitemtag& item = list->items[i];
        if (!item.data || item.size == 0)
            continue;
        // The chunk size counts the format word but not the pad byte, which is written only after
        // odd data.
        if (FAILED(riff_WriteChunkHeader(file, kDisp, item.size + 4)) ||
            FAILED(talunk::riffio::writeAll(file, &item.format, 4)) ||
            FAILED(talunk::riffio::writeAll(file, item.data, item.size)) ||
            ((item.size & 1) && FAILED(talunk::riffio::writeZeros(file, 1))))
            return YQ_E_WRITE;
        // Data of 5 bytes takes 8 + 4 + 5 + 1 = 18.
        total += 8 + 4 + item.size + (item.size & 1);
    }
    if (written)
        *written = total;
    return 0;
}

// Returns the first slot of the format even if it holds no data yet; the slot stays part of the
// list.
YQEXPORT _displayitemtag* YQAPI displist_GetItem(_displaylisttag* list, DWORD format)
{
    if (!list || !list->items)
        return nullptr;
    for (DWORD i = 0; i < list->count; ++i)
        if (list->items[i].format == format)
            return &list->items[i];
    return nullptr;
}

// Releases the data but keeps the slots and their formats, which belong to the caller, so the same
// list can be loaded again.
YQEXPORT HRESULT YQAPI displist_Free(_displaylisttag* list)
{
    if (!list || !list->items)
        return 0;
    for (DWORD i = 0; i < list->count; ++i) {
        freeLocked(list->items[i].data);
        list->items[i].data = nullptr;
    }
    return 0;
}

YQEXPORT HBITMAP YQAPI displist_CreateBitmapFromFile(LPCSTR path)
{
    if (!path)
        return nullptr;
    // Share mode 0 asks for exclusive access, so the open fails while another handle has the file
    // open.
    HANDLE file = CreateFileA(path, GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return nullptr;
    DWORD body = 0;
    FOURCC form = 0;
    // A list of one slot on the stack, asking for a DIB alone.
    _displayitemtag item = {CF_DIB, 0, nullptr};
    _displaylisttag list = {1, &item};
    HRESULT hr = riff_ReadFileID(file, &body, &form);
    if (SUCCEEDED(hr))
        hr = displist_Load(file, &list, &body);
    CloseHandle(file);
    HBITMAP bitmap = nullptr;
    const BYTE* dib = static_cast<const BYTE*>(item.data);
    // Zero stands for a failed load, a file without a DIB and a damaged DIB alike; each ends with
    // a null bitmap.
    SIZE_T bitsOffset = SUCCEEDED(hr) && dib ? packedDibBitsOffset(dib, item.size) : 0;
    if (bitsOffset) {
        HDC dc = GetDC(nullptr);
        if (dc) {
            HPALETTE palette = static_cast<HPALETTE>(GetStockObject(DEFAULT_PALETTE));
            // The palette is selected and realised before the bitmap is made, since CreateDIBitmap
            // maps colours through the DC. The old one goes back before the DC is released.
            HPALETTE old = SelectPalette(dc, palette, FALSE);
            RealizePalette(dc);
            bitmap = CreateDIBitmap(dc, reinterpret_cast<const BITMAPINFOHEADER*>(dib), CBM_INIT, dib + bitsOffset,
                                    reinterpret_cast<const BITMAPINFO*>(dib), DIB_RGB_COLORS);
            if (old)
                SelectPalette(dc, old, FALSE);
            ReleaseDC(nullptr, dc);
        }
    }
    // CreateDIBitmap has copied the bits into the bitmap, so the blob can go; the bitmap is the
    // caller's to delete.
    displist_Free(&list);
    return bitmap;
}

// records.cpp - the description records' copy and free calls, and the
// memory and text helpers of the library.
//
// A record owns every block it points to.  A filter's FreeStreamInfo frees
// the blocks it put into the record and clears their pointers; the library
// then frees whatever is still set, so no block is freed twice.
#include "fileiostate.h"
#include <vfw.h>
#include <stdio.h>

namespace yqfileio {

// Returns the locked address of a movable, zero-filled block, or null. Callers rely on the zeros:
// the project page's settings and the stream arrays start out empty this way. Such a block is
// released with freeBlock.
void* allocBlock(SIZE_T size)
{
    // A movable block of 0 bytes would be created as discarded and could not be locked, so a
    // request for 0 gets 1 byte and still yields a usable address.
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
    if (!h)
        return nullptr;
    void* p = GlobalLock(h);
    if (!p)
        GlobalFree(h);
    return p;
}

// Finds the handle again from the address, undoes the lock taken by allocBlock and frees the
// block. It needs the address allocBlock returned. Null is accepted, so callers free optional
// fields without testing them.
void freeBlock(void* block)
{
    if (!block)
        return;
    HGLOBAL h = GlobalHandle(block);
    if (!h)
        return;
    GlobalUnlock(h);
    GlobalFree(h);
}

// Null means either nothing to copy or no memory. Callers that must tell the two apart also look
// at the size, as copyExtra does.
void* copyBlock(const void* source, SIZE_T size)
{
    if (!source || size == 0)
        return nullptr;
    void* p = allocBlock(size);
    if (p)
        memcpy(p, source, size);
    return p;
}

// Cuts the text to size - 1 characters and always ends it: with a size of 4, "video" becomes
// "vid". A null text gives an empty string.
void copyText(LPSTR buffer, int size, LPCSTR text)
{
    if (!buffer || size <= 0)
        return;
    lstrcpynA(buffer, text ? text : "", size);
}

void loadText(UINT id, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    // Emptied first, so that a text that cannot be loaded leaves an empty string. addErrorDetail
    // depends on this to recognise a missing text.
    buffer[0] = 0;
    if (language())
        YqLoadString(language(), id, buffer, size);
    else
        LoadStringA(libraryModule(), id, buffer, size);
}

// The loaded text serves as the format, with path and number as its arguments in that order, so a
// changed text has to keep to that order and those types. Without a text no detail is added.
void addErrorDetail(HRESULT hr, UINT textId, LPCSTR path, int number)
{
    char format[256];
    loadText(textId, format, sizeof(format));
    if (format[0])
        YqErrorHandler_DetailsAddString(hr, format, path ? path : "", number);
}

// Bytes of the header together with what follows it. A 40-byte header at 8 bits with biClrUsed 0
// has 1 << 8 = 256 colours, so 40 + 4 * 256 = 1064. At 24 bits with biClrUsed 0 it is just 40.
DWORD bitmapFormatSize(const BITMAPINFOHEADER* bih)
{
    DWORD size = bih->biSize;
    // Three DWORD colour masks follow the header here: 40 + 12 = 52 bytes.
    if (bih->biCompression == BI_BITFIELDS)
        return size + 12;
    DWORD colours = bih->biClrUsed;
    if (colours == 0 && bih->biBitCount <= 8)
        colours = 1u << bih->biBitCount;
    // Bounds the colour count, so that a large biClrUsed can neither overflow the product nor ask
    // for more than 1024 bytes of table.
    if (colours > 256)
        colours = 256;
    return size + 4 * colours;
}

// Fills in an extension only where none is set; one already present is kept. The record owns the
// new block. Kinds other than audio and video succeed without one.
HRESULT addDefaultExtension(YQSTREAMINFO* info)
{
    if (info->extension)
        return S_OK;
    if (info->kind == YQSTREAM_AUDIO) {
        YQAUDIOEXTENSION* e = (YQAUDIOEXTENSION*)allocBlock(sizeof(YQAUDIOEXTENSION));
        if (!e)
            return E_OUTOFMEMORY;
        e->size = sizeof(YQAUDIOEXTENSION);
        info->extension = e;
    } else if (info->kind == YQSTREAM_VIDEO) {
        YQVIDEOEXTENSION* e = (YQVIDEOEXTENSION*)allocBlock(sizeof(YQVIDEOEXTENSION));
        if (!e)
            return E_OUTOFMEMORY;
        e->cbSize = sizeof(YQVIDEOEXTENSION);
        e->eSpace = 1;
        e->dFPS = info->frameRate;
        e->dPixelAspect = 1.0;
        e->dGamma = 1.0;
        info->extension = e;
    }
    return S_OK;
}

}  // namespace yqfileio

using namespace yqfileio;

// Gives destination its own copy of the variable block that source's
// extra field points at; S_OK, or E_OUTOFMEMORY with an empty block.
template <class Record>
static HRESULT copyExtra(Record* destination, const Record* source)
{
    // The caller has already copied the whole record, so this pointer still names the source's
    // block. Left in place, both records would free the same memory.
    destination->extra = nullptr;
    if (!source->extra)
        return S_OK;
    destination->extra = copyBlock(source->extra, source->extraSize);
    // A null copy is a failure only when there were bytes to copy. An extra block with size 0 ends
    // as null with S_OK.
    if (!destination->extra && source->extraSize) {
        destination->extraSize = 0;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Clearing pointer and size makes a second free of the same record harmless.
template <class Record>
static void freeExtra(Record* record)
{
    freeBlock(record->extra);
    record->extra = nullptr;
    record->extraSize = 0;
}

// Changes the letters a to z byte by byte, lowest byte first, and keeps every other byte: 'iv50'
// becomes 'IV50'.
static DWORD upperFourcc(DWORD fourcc)
{
    DWORD out = 0;
    for (int i = 0; i < 4; ++i) {
        BYTE c = (BYTE)(fourcc >> (8 * i));
        if (c >= 'a' && c <= 'z')
            c = (BYTE)(c - 'a' + 'A');
        out |= (DWORD)c << (8 * i);
    }
    return out;
}

// The cookie is the filter's index and is stored in the record, where later calls use it to find
// the filter again. The result is that of the last query, GetStreamKinds.
YQEXPORT HRESULT YQAPI YqFileIO_FillFileTypeInfo(LONG cookie, YQFILETYPEINFO* record)
{
    IYqFileFilter* f = filterAt(cookie);
    if (!f || !record)
        return E_INVALIDARG;
    memset(record, 0, sizeof(*record));
    record->filterIndex = cookie;
    f->GetName(record->name, sizeof(record->name));
    f->GetDescription(record->description, sizeof(record->description));
    f->GetFilterString(record->filterString, sizeof(record->filterString));
    f->GetCaps(&record->caps);
    return f->GetStreamKinds(&record->streamKinds);
}

// The old contents of destination are overwritten, not freed, so a record in use has to be freed
// first, as selectType does.
YQEXPORT HRESULT YQAPI YqCopyFileTypeInfo(YQFILETYPEINFO* destination, const YQFILETYPEINFO* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    *destination = *source;
    return copyExtra(destination, source);
}

YQEXPORT HRESULT YQAPI YqFreeFileTypeInfo(YQFILETYPEINFO* record)
{
    if (!record)
        return E_INVALIDARG;
    freeExtra(record);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqCopyFileInfo(YQFILEINFO* destination, const YQFILEINFO* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    *destination = *source;
    // These pointers still name the source's blocks. They are cleared before anything can fail, so
    // that freeing a half-made copy never touches the source.
    destination->streams = nullptr;
    destination->extra = nullptr;
    destination->type.extra = nullptr;
    // A failure is noted and the copying goes on, so that every entry is either filled or empty
    // and the caller can release the result with YqFreeFileInfo.
    HRESULT result = YqCopyFileTypeInfo(&destination->type, &source->type);
    if (source->streams && source->streamCount > 0) {
        YQSTREAMINFO* array = (YQSTREAMINFO*)allocBlock(sizeof(YQSTREAMINFO) * (SIZE_T)source->streamCount);
        if (array) {
            for (LONG i = 0; i < source->streamCount; ++i) {
                HRESULT hr = YqCopyStreamInfo(&array[i], &source->streams[i]);
                if (FAILED(hr))
                    result = hr;
            }
        } else {
            result = E_OUTOFMEMORY;
        }
        destination->streams = array;
    }
    HRESULT hr = copyExtra(destination, source);
    return FAILED(hr) ? hr : result;
}

YQEXPORT HRESULT YQAPI YqFreeFileInfo(YQFILEINFO* record)
{
    if (!record)
        return E_INVALIDARG;
    freeExtra(record);
    if (record->streams) {
        // The entries' own blocks go before the array that holds their pointers.
        for (LONG i = 0; i < record->streamCount; ++i)
            YqFreeStreamInfo(&record->streams[i]);
        freeBlock(record->streams);
        record->streams = nullptr;
    }
    return YqFreeFileTypeInfo(&record->type);
}

YQEXPORT HRESULT YQAPI YqCopyStreamInfo(YQSTREAMINFO* destination, const YQSTREAMINFO* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    *destination = *source;
    destination->format = nullptr;
    destination->extension = nullptr;
    destination->filterExtra = nullptr;
    HRESULT result = S_OK;
    // The size of a format can be worked out only for these two kinds, so the copy of any other
    // kind has a null format.
    if (source->format && (source->kind == YQSTREAM_AUDIO || source->kind == YQSTREAM_VIDEO)) {
        DWORD size = source->kind == YQSTREAM_AUDIO ? waveFormatSize((const WAVEFORMATEX*)source->format)
                                                    : bitmapFormatSize((const BITMAPINFOHEADER*)source->format);
        destination->format = copyBlock(source->format, size);
        if (!destination->format)
            result = E_OUTOFMEMORY;
    }
    if (source->extension) {
        // The first DWORD of an extension is its size in bytes, so it has to be set before the
        // record is copied.
        DWORD size = *(const DWORD*)source->extension;
        destination->extension = copyBlock(source->extension, size);
        if (!destination->extension && size)
            result = E_OUTOFMEMORY;
    }
    // Only the filter knows the layout of its extra data, so it makes that copy itself.
    if (IYqFileFilter* f = filterAt(source->filterIndex))
        f->CopyStreamExtra(destination, source);
    return result;
}

YQEXPORT HRESULT YQAPI YqFreeStreamInfo(YQSTREAMINFO* record)
{
    if (!record)
        return E_INVALIDARG;
    if (IYqFileFilter* f = filterAt(record->filterIndex))
        f->FreeStreamInfo(record);
    if (record->kind == YQSTREAM_AUDIO || record->kind == YQSTREAM_VIDEO) {
        freeBlock(record->format);
        record->format = nullptr;
        freeBlock(record->extension);
        record->extension = nullptr;
    }
    freeBlock(record->filterExtra);
    record->filterExtra = nullptr;
    return S_OK;
}

// Frees only the filter's private part and leaves format and extension alone. The save dialog uses
// it when a stream moves to another file type.
YQEXPORT HRESULT YQAPI YqFreeStreamExtraInfo(YQSTREAMINFO* record)
{
    if (!record)
        return E_INVALIDARG;
    if (IYqFileFilter* f = filterAt(record->filterIndex))
        f->FreeStreamExtra(record);
    freeBlock(record->filterExtra);
    record->filterExtra = nullptr;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqCopyFileFormatInfo(YQFILEFORMATINFO* destination, const YQFILEFORMATINFO* source)
{
    if (!destination || !source)
        return E_INVALIDARG;
    *destination = *source;
    return copyExtra(destination, source);
}

YQEXPORT HRESULT YQAPI YqFreeFileFormatInfo(YQFILEFORMATINFO* record)
{
    if (!record)
        return E_INVALIDARG;
    freeExtra(record);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqFreeCreateInfo(YQCREATEINFO* record)
{
    if (!record)
        return E_INVALIDARG;
    freeBlock(record->templateData);
    record->templateData = nullptr;
    record->templateSize = 0;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqFileIO_GetCodecName(DWORD fourcc, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return E_INVALIDARG;
    if (fourcc == 0) {
        loadText(10009, buffer, size);
        return S_OK;
    }
    char code[5] = {(char)fourcc, (char)(fourcc >> 8), (char)(fourcc >> 16), (char)(fourcc >> 24), 0};
    // The four characters serve as the name until a better one is found, so an unknown codec still
    // gets a readable answer.
    copyText(buffer, size, code);
    ICINFO info = {};
    info.dwSize = sizeof(info);
    for (DWORD i = 0; ICInfo(ICTYPE_VIDEO, i, &info); ++i) {
        if (info.fccHandler != fourcc) {
            info.dwSize = sizeof(info);
            continue;
        }
        // The enumeration only shows that the codec is installed; the full description comes from
        // the opened codec. Some codecs may answer only to the upper-case code, hence the second
        // attempt.
        HIC ic = ICOpen(ICTYPE_VIDEO, fourcc, ICMODE_QUERY);
        if (!ic)
            ic = ICOpen(ICTYPE_VIDEO, upperFourcc(fourcc), ICMODE_QUERY);
        if (ic) {
            ICINFO details = {};
            details.dwSize = sizeof(details);
            if (ICGetInfo(ic, &details, sizeof(details))) {
                char text[128];
                WideCharToMultiByte(CP_ACP, 0, details.szDescription, -1, text, sizeof(text), nullptr, nullptr);
                text[sizeof(text) - 1] = 0;
                copyText(buffer, size, text);
            }
            ICClose(ic);
        }
        break;
    }
    if (!lstrcmpA(buffer, "DIB "))
        loadText(10009, buffer, size);
    return S_OK;
}

// The kind is compared as a whole, so a combination of several kinds gets text 13 like an unknown
// one.
YQEXPORT HRESULT YQAPI YqGetStreamTypeName(DWORD kind, LPSTR buffer, int size)
{
    UINT id = 13;
    switch (kind) {
    case YQSTREAM_AUDIO: id = 9; break;
    case YQSTREAM_VIDEO: id = 10; break;
    case YQSTREAM_MIDI: id = 11; break;
    case YQSTREAM_TEXT: id = 12; break;
    }
    loadText(id, buffer, size);
    return S_OK;
}

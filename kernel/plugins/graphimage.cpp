// graphimage.cpp - audio plug-in graphs as bytes: the stream form (class id
// and stream image) and the memory and file images (a 32-bit length, then
// the stream form).  Images come from projects and packages: their lengths
// are checked against what is really there.
#include <string.h>
#include "pluginhost.h"

using namespace talunk::plugins;

namespace {

constexpr DWORD kLargestImage = 0x10000000;  // 256 MB: longer images are refused

// The stream form of the graph in a new memory stream, length word first.
HRESULT makeImage(IYQGraph* graph, BYTE** block, DWORD* total)
{
    *block = nullptr;
    *total = 0;
    // Until the stream is copied into the global block, each step runs only if hr still holds
    // success, so failures fall through to the single Release below.
    IStream* stream = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (FAILED(hr))
        return hr;
    // The length is unknown until the graph has been saved, so four zero bytes hold its place and
    // are overwritten afterwards.
    DWORD zero = 0;
    hr = writeExact(stream, &zero, 4);
    if (SUCCEEDED(hr))
        hr = YqGraph_SaveToStream(graph, stream);
    // Writing began at 0 in an empty stream, so the position after the save is the image size. A
    // failed query gives 0, which the lower bound of 4 turns into an error.
    ULONGLONG size = SUCCEEDED(hr) ? streamPosition(stream) : 0;
    if (SUCCEEDED(hr) && (size < 4 || size > kLargestImage))
        hr = E_FAIL;
    if (SUCCEEDED(hr)) {
        // The stored length leaves out its own four bytes: an image of 100 bytes stores 96.
        DWORD length = (DWORD)size - 4;
        hr = seekTo(stream, 0);
        if (SUCCEEDED(hr))
            hr = writeExact(stream, &length, 4);
    }
    BYTE* p = nullptr;
    if (SUCCEEDED(hr)) {
        // The block stays locked on success, because callers get the pointer and not the handle.
        // GlobalHandle finds the handle again when the block has to be freed.
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (SIZE_T)size);
        p = mem ? (BYTE*)GlobalLock(mem) : nullptr;
        if (!p) {
            if (mem)
                GlobalFree(mem);
            hr = E_OUTOFMEMORY;
        }
    }
    if (SUCCEEDED(hr)) {
        hr = seekTo(stream, 0);
        if (SUCCEEDED(hr))
            hr = readExact(stream, p, (ULONG)size);
        if (FAILED(hr)) {
            HGLOBAL mem = GlobalHandle(p);
            GlobalUnlock(mem);
            GlobalFree(mem);
            p = nullptr;
        }
    }
    stream->Release();
    if (FAILED(hr))
        return hr;
    *block = p;
    *total = (DWORD)size;
    return S_OK;
}

// Takes the locked pointer that makeImage returned; the lock must be undone before the handle is
// freed.
void freeBlock(void* p)
{
    HGLOBAL mem = GlobalHandle(p);
    GlobalUnlock(mem);
    GlobalFree(mem);
}

// Copies the bytes, so the caller may free or reuse body as soon as this returns. The caller owns
// the stream's one reference, and a length of 0 gives an empty stream.
HRESULT bodyStream(const BYTE* body, DWORD length, IStream** out)
{
    *out = nullptr;
    IStream* s = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &s);
    if (FAILED(hr))
        return hr;
    if (length)
        hr = writeExact(s, body, length);
    // Writing leaves the position at the end, and the class id must be read from the start.
    if (SUCCEEDED(hr))
        hr = seekTo(s, 0);
    if (FAILED(hr)) {
        s->Release();
        return hr;
    }
    *out = s;
    return S_OK;
}

}  // namespace

YQEXPORT HRESULT YQAPI YqGraph_SaveToStream(IYQGraph* graph, IStream* stream)
{
    if (!graph || !stream)
        return E_POINTER;
    CLSID clsid;
    HRESULT hr = graph->GetClassID(&clsid);
    if (FAILED(hr))
        return hr;
    hr = WriteClassStm(stream, clsid);
    if (FAILED(hr))
        return hr;
    return graph->Save(stream, TRUE);
}

// The class id is read only to move past it: whatever it says, YqAudio_CreateGraphObject makes the
// object. On failure *out stays null and the half-loaded graph is released.
YQEXPORT HRESULT YQAPI YqGraph_CreateFromStream(IYQGraph** out, IStream* stream, BOOL report)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!stream)
        return E_POINTER;
    CLSID ignored;
    HRESULT hr = ReadClassStm(stream, &ignored);
    if (FAILED(hr))
        return hr == STG_E_READFAULT ? YQ_E_READ : hr;
    IYQGraph* graph = nullptr;
    hr = YqAudio_CreateGraphObject((void**)&graph);
    if (FAILED(hr))
        return hr;
    // The setting applies to this load alone. It is put back before the result is tested, so the
    // failure path restores it too.
    BOOL old = graph->SetReportLoadFailures(report);
    hr = graph->Load(stream);
    graph->SetReportLoadFailures(old);
    if (FAILED(hr)) {
        graph->Release();
        return hr;
    }
    *out = graph;
    // Passes on hr itself, so a success code from Load other than S_OK reaches the caller.
    return hr;
}

YQEXPORT HRESULT YQAPI YqGraph_SaveToMem(IYQGraph* graph, void** image, DWORD* size)
{
    // The results are cleared before the arguments are checked, so a failed call leaves null and 0
    // wherever a pointer was given.
    if (image)
        *image = nullptr;
    if (size)
        *size = 0;
    if (!graph || !image || !size)
        return E_POINTER;
    BYTE* block = nullptr;
    DWORD total = 0;
    HRESULT hr = makeImage(graph, &block, &total);
    if (FAILED(hr))
        return hr;
    *image = block;
    *size = total;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqGraph_CreateFromMem(IYQGraph** out, const void* image, DWORD size, BOOL report)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!image)
        return E_POINTER;
    // The length word must fit the image the caller holds; a caller that
    // does not know the size passes 0 and the global block's own size bounds it.
    DWORD have = size;
    if (!have) {
        HGLOBAL mem = GlobalHandle(image);
        // GlobalSize can report more than was asked for at allocation, so this bound may be looser
        // than a size from the caller. A null handle gives 0 and is refused below.
        have = mem ? (DWORD)GlobalSize(mem) : 0;
    }
    if (have < 4)
        return YQ_E_READ;
    DWORD length = 0;
    memcpy(&length, image, 4);
    // have is at least 4 here, so the subtraction cannot wrap. With 100 bytes present a length up
    // to 96 passes, and bytes after the body are ignored.
    if (length > have - 4 || length > kLargestImage)
        return YQ_E_READ;
    IStream* stream = nullptr;
    HRESULT hr = bodyStream((const BYTE*)image + 4, length, &stream);
    if (FAILED(hr))
        return hr;
    hr = YqGraph_CreateFromStream(out, stream, report);
    stream->Release();
    return hr;
}

YQEXPORT HRESULT YQAPI YqGraph_SaveToFile(IYQGraph* graph, HANDLE file, DWORD* written)
{
    if (written)
        *written = 0;
    if (!graph || !file || file == INVALID_HANDLE_VALUE)
        return E_POINTER;
    BYTE* block = nullptr;
    DWORD total = 0;
    // The whole image is built in memory first, so a graph that fails to save leaves the file
    // untouched.
    HRESULT hr = makeImage(graph, &block, &total);
    if (FAILED(hr))
        return hr;
    DWORD put = 0;
    BOOL ok = WriteFile(file, block, total, &put, nullptr) && put == total;
    freeBlock(block);
    if (written)
        *written = put;
    // A failed or short write gives S_FALSE, which SUCCEEDED accepts: callers must compare with
    // S_OK, or check the count in written.
    return ok ? S_OK : S_FALSE;
}

YQEXPORT HRESULT YQAPI YqGraph_CreateFromFile(IYQGraph** out, HANDLE file)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!file || file == INVALID_HANDLE_VALUE)
        return E_POINTER;
    DWORD length = 0, got = 0;
    // S_FALSE with a null *out means that the length word could not be read in full, as at the end
    // of the file.
    if (!ReadFile(file, &length, 4, &got, nullptr) || got != 4)
        return S_FALSE;
    // An image longer than what is left of the file is refused before any allocation.
    LARGE_INTEGER zero{}, pos{}, end{};
    // pos already lies behind the length word: a length of 96 at the start of a 100-byte file
    // gives 4 + 96 = 100, which just fits. The sum is made in 64 bits, so a large length cannot
    // wrap it.
    if (!SetFilePointerEx(file, zero, &pos, FILE_CURRENT) || !GetFileSizeEx(file, &end) ||
        (ULONGLONG)end.QuadPart < (ULONGLONG)pos.QuadPart + length)
        return YQ_E_READ;
    // At least one byte is allocated, so a null body means a refused length or no memory, not an
    // empty image.
    BYTE* body = length <= kLargestImage ? new (std::nothrow) BYTE[length ? length : 1] : nullptr;
    if (!body) {
        // Steps over the body, so the file stands behind this image even though it was not loaded.
        LARGE_INTEGER skip;
        skip.QuadPart = length;
        SetFilePointerEx(file, skip, nullptr, FILE_CURRENT);
        return E_OUTOFMEMORY;
    }
    if (length && (!ReadFile(file, body, length, &got, nullptr) || got != length)) {
        delete[] body;
        return S_FALSE;
    }
    IStream* stream = nullptr;
    HRESULT hr = bodyStream(body, length, &stream);
    delete[] body;
    if (FAILED(hr))
        return hr;
    hr = YqGraph_CreateFromStream(out, stream, FALSE);
    stream->Release();
    return hr;
}

// Builds a graph and loads the image into it just to ask for the name. If the load fails, the
// source name is used instead and the call still returns S_OK.
YQEXPORT HRESULT YQAPI YqGraph_GetNameFromMem(const void* image, DWORD size, char* name, int nameSize)
{
    if (!image || !name || nameSize <= 0)
        return E_POINTER;
    name[0] = 0;
    DWORD have = size;
    if (!have) {
        HGLOBAL mem = GlobalHandle(image);
        have = mem ? (DWORD)GlobalSize(mem) : 0;
    }
    DWORD length = 0;
    if (have < 4)
        return YQ_E_READ;
    memcpy(&length, image, 4);
    if (length > have - 4 || length > kLargestImage)
        return YQ_E_READ;
    IStream* stream = nullptr;
    HRESULT hr = bodyStream((const BYTE*)image + 4, length, &stream);
    if (FAILED(hr))
        return hr;
    CLSID ignored;
    IYQGraph* graph = nullptr;
    hr = ReadClassStm(stream, &ignored);
    if (SUCCEEDED(hr))
        hr = YqAudio_CreateGraphObject((void**)&graph);
    if (FAILED(hr)) {
        stream->Release();
        return hr;
    }
    // Zeroed, so the result is an empty string if neither call fills it.
    WCHAR wide[256] = {};
    if (SUCCEEDED(graph->Load(stream)))
        graph->GetName(wide);
    else
        graph->GetSourceName(wide);
    toAnsi(wide, name, nameSize);
    graph->Release();
    stream->Release();
    return S_OK;
}

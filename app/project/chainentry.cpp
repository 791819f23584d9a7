// chainentry.cpp - one entry of a track's effect chain: its plug-in made
// by class id through the plug-in catalogue, and its state blob, written in
// the current format and read in the current and the older one.
//
// Threads: the catalogue is read by whichever thread creates a plug-in (the
// editing thread, the job thread while it opens a project); its critical
// section guards the list and is left before any plug-in is created.
//
// Blob formats (little-endian):
//   current: 0, bytes that follow, flags, class id, N, N + 1 UTF-16
//            characters of the name, the plug-in's size dword, its data;
//   older:   bytes that follow (non-zero), flags, class id, 260 bytes of
//            ANSI name, the size dword, the plug-in's data.
// Blobs come from project files, undo files and the clipboard: every count
// and size is checked against the bytes given before it is used, and the
// plug-in reads its state from a stream that holds only its own data.
#include <string.h>
#include <vector>
#include <strmif.h>
#include "talun/trackchain.h"
#include "talunk/plugingraph.h"
#include "talunk/pluginlist.h"
#include "common/lock.h"

namespace {

constexpr DWORD kCurrentHeader = 8 + 4 + 16 + 4;       // up to the name
constexpr DWORD kOlderFixed = 4 + 4 + 16 + 260 + 4;    // up to the data
constexpr DWORD kOlderName = 260;

talun::CriticalSection& catalogueLock()
{
    static talun::CriticalSection cs;
    return cs;
}
tPLUGINNODE* g_catalogue = nullptr;
bool g_catalogueRead = false;

// The catalogue's node of the class, read on first use; null when unlisted.
// Call with the catalogue lock held.
const tPLUGINNODE* findListed(REFCLSID clsid)
{
    if (!g_catalogueRead) {
        int count = 0;
        g_catalogue = YqPlugIn_CreateList(&count, YQPLUGIN_DIRECTX);
        g_catalogueRead = true;
    }
    return YqPlugIn_FindNode(g_catalogue, &clsid);
}

DWORD readDword(const BYTE* p)
{
    DWORD v;
    memcpy(&v, p, 4);
    return v;
}

HRESULT writeAll(IStream* s, const void* data, ULONG bytes)
{
    ULONG put = 0;
    HRESULT hr = s->Write(data, bytes, &put);
    if (SUCCEEDED(hr) && put != bytes)
        hr = STG_E_MEDIUMFULL;
    return hr;
}

template <typename T> void release(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// A memory stream holding a copy of the bytes, positioned at its start.
HRESULT streamOfBytes(const BYTE* data, DWORD bytes, IStream** out)
{
    *out = nullptr;
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes ? bytes : 1);
    if (!mem)
        return E_OUTOFMEMORY;
    if (bytes) {
        void* p = GlobalLock(mem);
        memcpy(p, data, bytes);
        GlobalUnlock(mem);
    }
    HRESULT hr = CreateStreamOnHGlobal(mem, TRUE, out);
    if (FAILED(hr)) {
        GlobalFree(mem);
        return hr;
    }
    ULARGE_INTEGER size;
    size.QuadPart = bytes;
    (*out)->SetSize(size);
    return S_OK;
}

// What a blob says, once its bounds are checked.
struct ParsedBlob {
    bool current = false;
    DWORD flags = 0;
    CLSID clsid = GUID_NULL;
    const BYTE* data = nullptr;
    DWORD dataBytes = 0;
};

HRESULT parseBlob(const BYTE* blob, DWORD cbBlob, ParsedBlob* out, LPSTR name, DWORD cbName)
{
    if (name && cbName)
        name[0] = 0;
    if (!blob || cbBlob < 4)
        return YQ_E_READ;
    const DWORD first = readDword(blob);
    if (first == 0) {
        if (cbBlob < 8)
            return YQ_E_READ;
        const DWORD follow = readDword(blob + 4);
        if (follow > cbBlob - 8 || follow + 8 < kCurrentHeader + 2 + 4)
            return YQ_E_READ;
        const DWORD total = follow + 8;
        const DWORD n = readDword(blob + 28);
        if (n > (total - kCurrentHeader - 2 - 4) / 2)
            return YQ_E_READ;
        out->current = true;
        out->flags = readDword(blob + 8);
        memcpy(&out->clsid, blob + 12, sizeof(CLSID));
        if (name && cbName > 1 && n) {
            std::vector<WCHAR> wide(n);
            memcpy(wide.data(), blob + kCurrentHeader, n * sizeof(WCHAR));
            std::vector<char> ansi((size_t)n * 2 + 1);
            int got = WideCharToMultiByte(CP_ACP, 0, wide.data(), (int)n, ansi.data(), (int)ansi.size() - 1, nullptr,
                                          nullptr);
            ansi[got > 0 ? got : 0] = 0;
            lstrcpynA(name, ansi.data(), (int)cbName);
        }
        const DWORD dataAt = kCurrentHeader + 2 * n + 2 + 4;
        out->data = blob + dataAt;
        out->dataBytes = total - dataAt;
        return S_OK;
    }
    // The older format: the first dword counts the bytes that follow it.
    if (first > cbBlob - 4 || first + 4 < kOlderFixed)
        return YQ_E_READ;
    out->flags = readDword(blob + 4);
    memcpy(&out->clsid, blob + 8, sizeof(CLSID));
    if (name && cbName) {
        DWORD i = 0;
        for (; i + 1 < cbName && i < kOlderName && blob[24 + i]; ++i)
            name[i] = (char)blob[24 + i];
        name[i] = 0;
    }
    out->data = blob + kOlderFixed;
    out->dataBytes = first + 4 - kOlderFixed;
    return S_OK;
}

}  // namespace

// ---- the plug-in catalogue ----
HRESULT PluginCatalogue_Create(REFCLSID clsid, REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    {
        talun::Lock lock(catalogueLock());
        if (!findListed(clsid))
            return REGDB_E_CLASSNOTREG;
    }
    return CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, riid, out);
}

void PluginCatalogue_GetName(REFCLSID clsid, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    buffer[0] = 0;
    talun::Lock lock(catalogueLock());
    if (const tPLUGINNODE* node = findListed(clsid))
        lstrcpynA(buffer, node->name, size);
}

void PluginCatalogue_Reset(void)
{
    talun::Lock lock(catalogueLock());
    if (g_catalogue)
        YqPlugIn_FreeList(g_catalogue);
    g_catalogue = nullptr;
    g_catalogueRead = false;
}

// ---- entries ----
void TrackChain_ClearEntry(YQCHAINENTRY* entry)
{
    if (!entry)
        return;
    release(entry->pProcess);
    memset(entry, 0, sizeof(*entry));
}

HRESULT TrackChain_SaveEntry(const YQCHAINENTRY* entry, HGLOBAL* out, DWORD* size)
{
    if (out)
        *out = nullptr;
    if (size)
        *size = 0;
    if (!entry || !out || !size)
        return E_POINTER;
    IStream* s = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &s);
    if (FAILED(hr))
        return hr;
    char ansi[sizeof(((tPLUGINNODE*)nullptr)->name) + 1];
    PluginCatalogue_GetName(entry->clsid, ansi, sizeof(ansi));
    WCHAR wide[sizeof(ansi)];
    int n = MultiByteToWideChar(CP_ACP, 0, ansi, -1, wide, (int)(sizeof(wide) / sizeof(wide[0])));
    n = n > 0 ? n - 1 : 0;
    wide[n] = 0;
    const DWORD head[3] = {0, 0, entry->fdwEntry & ~(DWORD)YQFX_PREPARED};
    const DWORD nameLength = (DWORD)n;
    hr = writeAll(s, head, sizeof(head));
    if (SUCCEEDED(hr))
        hr = writeAll(s, &entry->clsid, sizeof(CLSID));
    if (SUCCEEDED(hr))
        hr = writeAll(s, &nameLength, 4);
    if (SUCCEEDED(hr))
        hr = writeAll(s, wide, (nameLength + 1) * sizeof(WCHAR));
    if (SUCCEEDED(hr) && !entry->pProcess)
        hr = E_INVALIDARG;
    IPersistStream* persist = nullptr;
    if (SUCCEEDED(hr))
        hr = entry->pProcess->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
    if (SUCCEEDED(hr)) {
        ULARGE_INTEGER max{};
        persist->GetSizeMax(&max);
        const DWORD low = max.LowPart;
        hr = writeAll(s, &low, 4);
        if (SUCCEEDED(hr))
            hr = persist->Save(s, TRUE);
        release(persist);
    }
    ULARGE_INTEGER end{};
    if (SUCCEEDED(hr)) {
        LARGE_INTEGER zero{};
        hr = s->Seek(zero, STREAM_SEEK_CUR, &end);
    }
    if (SUCCEEDED(hr) && end.QuadPart > 0x7FFFFFFF)
        hr = E_OUTOFMEMORY;
    const DWORD total = (DWORD)end.QuadPart;
    if (SUCCEEDED(hr)) {
        LARGE_INTEGER zero{};
        const DWORD fixed[2] = {0, total - 8};
        hr = s->Seek(zero, STREAM_SEEK_SET, nullptr);
        if (SUCCEEDED(hr))
            hr = writeAll(s, fixed, sizeof(fixed));
    }
    HGLOBAL block = nullptr;
    if (SUCCEEDED(hr)) {
        block = GlobalAlloc(GMEM_MOVEABLE, total);
        hr = block ? S_OK : E_OUTOFMEMORY;
    }
    if (SUCCEEDED(hr)) {
        LARGE_INTEGER zero{};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        void* p = GlobalLock(block);
        ULONG got = 0;
        hr = s->Read(p, total, &got);
        GlobalUnlock(block);
        if (SUCCEEDED(hr) && got != total)
            hr = E_FAIL;
    }
    s->Release();
    if (FAILED(hr)) {
        if (block)
            GlobalFree(block);
        return hr;
    }
    *out = block;
    *size = total;
    return S_OK;
}

HRESULT TrackChain_LoadEntry(YQCHAINENTRY* entry, const void* blob, DWORD cbBlob, LPSTR name, DWORD cbName,
                             BOOL fReuse)
{
    if (!entry)
        return E_POINTER;
    ParsedBlob parsed;
    HRESULT hr = parseBlob(static_cast<const BYTE*>(blob), cbBlob, &parsed, name, cbName);
    if (FAILED(hr))
        return hr;
    // Older blobs always make their plug-in anew; a reused plug-in must be
    // of the class the blob names.
    const bool reuse = fReuse && parsed.current && entry->pProcess;
    if (reuse && !IsEqualCLSID(parsed.clsid, entry->clsid))
        return YQ_E_READ;
    IPersistStream* persist = nullptr;
    if (reuse) {
        IUnknown* filter = nullptr;
        hr = entry->pProcess->QueryInterface(IID_IBaseFilter, reinterpret_cast<void**>(&filter));
        if (SUCCEEDED(hr)) {
            hr = filter->QueryInterface(IID_IPersistStream, reinterpret_cast<void**>(&persist));
            filter->Release();
        }
        if (FAILED(hr))
            return hr;
        entry->fdwEntry &= ~(DWORD)YQFX_PREPARED;
    } else {
        TrackChain_ClearEntry(entry);
        entry->fdwEntry = parsed.flags & ~(DWORD)YQFX_PREPARED;
        entry->clsid = parsed.clsid;
        hr = PluginCatalogue_Create(parsed.clsid, IID_IPersistStream, reinterpret_cast<void**>(&persist));
        if (SUCCEEDED(hr))
            hr = persist->QueryInterface(IID_IYqFloatProcess, reinterpret_cast<void**>(&entry->pProcess));
        if (FAILED(hr)) {
            release(persist);
            entry->pProcess = nullptr;
            return hr;
        }
    }
    IStream* data = nullptr;
    hr = streamOfBytes(parsed.data, parsed.dataBytes, &data);
    if (SUCCEEDED(hr)) {
        hr = FAILED(persist->Load(data)) ? YQ_S_PLUGINNOSTATE : S_OK;
        data->Release();
    }
    persist->Release();
    return hr;
}

// filterlist.cpp - the library's start-up state and its filter list: one
// file filter per format, built by the first YqFindFileTypes and released
// by the last YqReleaseFileTypes.  A filter's position is its cookie.
#include "basefilter.h"
#include "dscache.h"
#include "dsavifilter.h"
#include "mp3filter.h"
#include "plugindiscovery.h"
#include <vector>

namespace yqfileio {
namespace {

// The built-in kinds the extension guess knows; a kind missing from the
// list has cookie -1.
enum BuiltIn { kWave, kAviVfw, kAiff, kMp3, kDib, kAviDs, kBuiltInCount };

struct LibraryState {
    HMODULE module = nullptr;
    HYQMETRIC metric = nullptr;
    HYQLANG lang = nullptr;
    std::vector<IYqFileFilter*> filters;
    std::vector<CYqFileFilter*> builtIns;  // beside filters: null for a plug-in
    LONG builtIn[kBuiltInCount] = {-1, -1, -1, -1, -1, -1};
    LONG refs = 0;
    HANDLE mutex = nullptr;
    bool comInitialised = false;
};

LibraryState g;

// The list mutex, created once (already owned by its creator).
HANDLE takeListMutex()
{
    HANDLE m = g.mutex;
    if (m) {
        WaitForSingleObject(m, INFINITE);
        return m;
    }
    HANDLE fresh = CreateMutexA(nullptr, TRUE, nullptr);
    if (!fresh)
        return nullptr;
    HANDLE prior = InterlockedCompareExchangePointer(&g.mutex, fresh, nullptr);
    if (prior) {
        CloseHandle(fresh);
        WaitForSingleObject(prior, INFINITE);
        return prior;
    }
    return fresh;
}

// A built-in filter joins the list once its templates are prepared; one
// whose preparation fails is destroyed.
void addFilter(CYqFileFilter* filter, int builtIn)
{
    if (!filter)
        return;
    IYqTemplateFilter* t = nullptr;
    if (SUCCEEDED(filter->QueryInterface(IID_IYqTemplateFilter, (void**)&t)) && t) {
        HRESULT hr = t->PrepareTemplates();
        t->Release();
        if (FAILED(hr)) {
            filter->Release();
            return;
        }
    }
    LONG cookie = (LONG)g.filters.size();
    filter->setIndex(cookie);
    g.filters.push_back(filter);
    g.builtIns.push_back(filter);
    if (builtIn >= 0)
        g.builtIn[builtIn] = cookie;
}

void buildList(DWORD flags)
{
    g.comInitialised = SUCCEEDED(CoInitialize(nullptr));
    YqMetric_Open(&g.metric, "FileIO", 0x010000D0, nullptr);
    YqLang_Open(&g.lang, g.module, 2, 0);
    for (LONG& c : g.builtIn)
        c = -1;
    g.filters.clear();
    g.filters.reserve(10);
    g.builtIns.clear();
    g.builtIns.reserve(10);
    addFilter(createWaveFilter(), kWave);
    addFilter(createAviFilter(), kAviVfw);
    addFilter(createAiffFilter(), kAiff);
    addFilter(createMp3Filter(), kMp3);
    addFilter(createDibFilter(), kDib);
    addFilter(createDsAviFilter(), kAviDs);
    if (flags & YQFILETYPES_PROJECT) {
        addFilter(createProjectFilter(), -1);
        addFilter(createEdlFilter(), -1);
    }
    // The registered plug-ins follow, the last registered first; one that
    // can't be created is left out.
    std::vector<PluginRecord> plugins = discoverPlugins();
    for (auto p = plugins.rbegin(); p != plugins.rend(); ++p) {
        IYqFileFilter* f = nullptr;
        if (SUCCEEDED(CoCreateInstance(p->classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                       IID_IYqFileFilter, (void**)&f)) && f) {
            g.filters.push_back(f);
            g.builtIns.push_back(nullptr);
        }
    }
    // Then one filter per DirectShow source and file writer of the cache.
    if (!(flags & YQFILETYPES_NODSCACHE))
        for (const DsFilterRecord& r : loadDirectShowFilters())
            addFilter(createDirectShowFilter(r), -1);
}

void releaseList()
{
    while (!g.filters.empty()) {
        IYqFileFilter* f = g.filters.back();
        g.filters.pop_back();
        f->Release();
    }
    g.filters.shrink_to_fit();
    g.builtIns.clear();
    g.builtIns.shrink_to_fit();
    for (LONG& c : g.builtIn)
        c = -1;
    YqLang_Close(g.lang);
    g.lang = nullptr;
    YqMetric_Close(g.metric);
    g.metric = nullptr;
    if (g.comInitialised)
        CoUninitialize();
    g.comInitialised = false;
}

}  // namespace

HMODULE libraryModule() { return g.module; }
HYQMETRIC settings() { return g.metric; }
HYQLANG language() { return g.lang; }
LONG filterCount() { return (LONG)g.filters.size(); }
LONG directShowAviCookie() { return g.builtIn[kAviDs]; }

IYqFileFilter* filterAt(LONG cookie)
{
    if (cookie < 0 || cookie >= (LONG)g.filters.size())
        return nullptr;
    return g.filters[cookie];
}

CYqFileFilter* builtInFilterAt(LONG cookie)
{
    if (cookie < 0 || cookie >= (LONG)g.builtIns.size())
        return nullptr;
    return g.builtIns[cookie];
}

LONG guessFilterByExtension(LPCSTR path)
{
    if (!path)
        return -1;
    LPCSTR ext = YqGetFileNameExtensionPtr(path);
    if (!ext || !*ext)
        return -1;
    if (!lstrcmpiA(ext, ".wav"))
        return g.builtIn[kWave];
    if (!lstrcmpiA(ext, ".avi")) {
        // Setting 510 chooses the DirectShow reader for AVI files.
        return YqGetMetricBool(g.metric, 510, FALSE) ? g.builtIn[kAviDs] : g.builtIn[kAviVfw];
    }
    if (!lstrcmpiA(ext, ".aif") || !lstrcmpiA(ext, ".aiff"))
        return g.builtIn[kAiff];
    if (!lstrcmpiA(ext, ".mp3"))
        return g.builtIn[kMp3];
    if (!lstrcmpiA(ext, ".bmp") || !lstrcmpiA(ext, ".dib"))
        return g.builtIn[kDib];
    return -1;
}

}  // namespace yqfileio

using namespace yqfileio;

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g.module = instance;
        g.metric = nullptr;
        g.lang = nullptr;
        DisableThreadLibraryCalls(instance);
    }
    return TRUE;
}

YQEXPORT HRESULT YQAPI YqFindFileTypes(DWORD flags)
{
    HANDLE m = takeListMutex();
    if (g.refs == 0)
        buildList(flags);
    ++g.refs;
    if (m)
        ReleaseMutex(m);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqReleaseFileTypes(void)
{
    HANDLE m = takeListMutex();
    if (g.refs == 0 || --g.refs > 0) {
        if (m)
            ReleaseMutex(m);
        return S_OK;
    }
    releaseList();
    g.mutex = nullptr;
    if (m) {
        ReleaseMutex(m);
        CloseHandle(m);
    }
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqFileIO_GetFilter(IYqFileFilter** filter, LONG cookie)
{
    IYqFileFilter* f = filterAt(cookie);
    if (filter)
        *filter = f;
    return f ? S_OK : E_INVALIDARG;
}

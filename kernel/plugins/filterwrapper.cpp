// filterwrapper.cpp - the filter wrapper of one plug-in: its class id, name,
// bypass, property pages and presets; the preset store of plug-ins; the page
// site given to plug-in pages.
#include <string.h>
#include "pluginhost.h"
#include "pluginstore.h"
#include "common/pagesite.h"

namespace talunk::plugins {

namespace {

// Wraps one filter so that callers can reach its name, bypass, property pages and presets, and
// keeps saved presets in the registry and in files. SetFilter() puts the filter in a node of its
// own, and most wrapper methods work through that node and answer with a failure, S_FALSE or an
// empty result when there is none. Preset indexes run over the plug-in's built-in presets first
// and the stored ones after them. The stored ones go through the YqDSFilter functions, which keep
// one registry key per plug-in class, with one value per preset.
constexpr DWORD kPresetFileLimit = 16 * 1024 * 1024;
// Bounds the walk in builtInCount(), which would not end for a plug-in that answers S_OK to every
// index.
constexpr LONG kMaxBuiltIn = 4096;

// The flag picks one of two separate stores, so a preset saved with video set is not found without
// it. The trailing backslash matters, as the class id is appended directly.
const char* storeKey(BOOL video)
{
    return video ? "Software\\DXTransform\\Presets\\" : "Software\\DirectShow\\Presets\\";
}

// The preset key of a plug-in: "<store>{CLSID}".
bool presetKeyPath(IPersistStream* plugin, BOOL video, char* out, GUID* clsid)
{
    // Starts as GUID_NULL so that the id is defined even if the plug-in reports success without
    // writing it.
    CLSID id = GUID_NULL;
    if (FAILED(plugin->GetClassID(&id)))
        return false;
    char text[40];
    clsidText(id, text);
    wsprintfA(out, "%s%s", storeKey(video), text);
    if (clsid)
        *clsid = id;
    return true;
}

// Returns an open key that the caller must close, or null when the class id or the key can't be
// had. Only saving passes create, so counting, listing, loading or deleting leaves no empty keys
// behind. clsid is filled even when the key then fails to open.
HKEY openPresetKey(IPersistStream* plugin, BOOL video, bool create, GUID* clsid)
{
    char path[128];
    if (!presetKeyPath(plugin, video, path, clsid))
        return nullptr;
    HKEY key = nullptr;
    LONG r = create ? RegCreateKeyExA(HKEY_CURRENT_USER, path, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key,
                                      nullptr)
                    : RegOpenKeyExA(HKEY_CURRENT_USER, path, 0, KEY_READ | KEY_WRITE, &key);
    return r == ERROR_SUCCESS ? key : nullptr;
}

// The preset files' folder of a plug-in class.
void presetFolder(BOOL video, const GUID& clsid, char* out, DWORD size)
{
    char base[MAX_PATH];
    resolveStoreFolder(storeKey(video), "Presets\\",
                       video ? "C:\\Program Files\\DXTransform Presets\\" : "C:\\Program Files\\DirectShow Presets\\",
                       base, sizeof base);
    idFolder(base, clsid, out, size);
}

const char* untitled()
{
    const char* s = YqGetString(kernelLanguage(), 40014);
    // The fallback covers a missing or empty string resource, so callers get a usable preset name
    // either way.
    return s && *s ? s : "(Untitled)";
}

// ---- the page site -------------------------------------------------------------

using PageSite = talun::PlainPageSite;

}  // namespace

// The caller receives the one reference taken here; null means out of memory.
IPropertyPageSite* createPageSite()
{
    PageSite* s = new (std::nothrow) PageSite();
    if (s)
        s->AddRef();
    return s;
}

// Makes a page that is ready to be activated: the site is set first, then the single object. On
// success the caller owns a reference to both the page and the site and gives them back through
// releasePage(). On failure everything is undone and *siteOut stays null.
IPropertyPage* createPage(const CLSID& clsid, IUnknown* object, IPropertyPageSite** siteOut)
{
    *siteOut = nullptr;
    IPropertyPage* page = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IPropertyPage, (void**)&page)) || !page)
        return nullptr;
    IPropertyPageSite* site = createPageSite();
    if (!site || FAILED(page->SetPageSite(site))) {
        if (site)
            site->Release();
        page->Release();
        return nullptr;
    }
    if (FAILED(page->SetObjects(1, &object))) {
        // The page took the site in the call above, so it is told to let go before our own
        // reference is dropped.
        page->SetPageSite(nullptr);
        site->Release();
        page->Release();
        return nullptr;
    }
    *siteOut = site;
    return page;
}

// Undoes createPage(): the page drops its objects and its site before its last reference here
// goes. Either pointer may be null. An active page must be deactivated by the caller beforehand,
// as showPage() and freePages() do.
void releasePage(IPropertyPage* page, IPropertyPageSite* site)
{
    if (page) {
        page->SetObjects(0, nullptr);
        page->SetPageSite(nullptr);
        page->Release();
    }
    if (site)
        site->Release();
}

// Brings the page in line with record->visible, which the caller sets beforehand. Visible creates
// the page if needed, then activates and shows it; not visible deactivates and releases it.
// Returns 1 on success and 0 on failure, and hiding a page that was not created counts as success.
int showPage(HWND parent, tYQPAGEINFO* record, const POINT* position)
{
    if (!record)
        return 0;
    if (record->visible) {
        if (!record->page) {
            record->page = createPage(record->clsid, record->object, &record->site);
            if (!record->page)
                return 0;
        }
        RECT r{position ? position->x : 0, position ? position->y : 0, 0, 0};
        // The rectangle takes its size from the page info read in GetPages(). A position of (10,
        // 20) and a size of 300 by 200 give 10, 20, 310, 220; without a position it starts at 0,
        // 0.
        r.right = r.left + record->info.size.cx;
        r.bottom = r.top + record->info.size.cy;
        // After a failed activation the page stays in the record, so the next call tries again
        // without creating it anew.
        if (FAILED(record->page->Activate(parent, &r, FALSE)))
            return 0;
        record->active = TRUE;
        record->page->Show(SW_SHOW);
        return 1;
    }
    if (!record->page)
        return 1;
    // A failed Deactivate() only affects the return value; the page is released and the record
    // cleared all the same.
    HRESULT hr = record->active ? record->page->Deactivate() : S_OK;
    record->active = FALSE;
    releasePage(record->page, record->site);
    record->page = nullptr;
    record->site = nullptr;
    return SUCCEEDED(hr) ? 1 : 0;
}

// Closes whatever pages are still open and empties the list. Clearing pagesMade_ lets the next
// GetPages() ask the plug-in again.
void PluginNode::freePages()
{
    for (LONG i = 0; i < pageCount_; ++i) {
        tYQPAGEINFO& p = pages_[i];
        if (p.page) {
            if (p.active)
                p.page->Deactivate();
            releasePage(p.page, p.site);
        }
        // GetPageInfo() hands its strings over as task memory, which the receiver has to free.
        CoTaskMemFree(p.info.pszTitle);
        CoTaskMemFree(p.info.pszDocString);
        CoTaskMemFree(p.info.pszHelpFile);
    }
    delete[] pages_;
    pages_ = nullptr;
    pageCount_ = 0;
    pagesMade_ = false;
}

// ---- the wrapper ---------------------------------------------------------------

FilterWrapper::~FilterWrapper()
{
    // Only a node made by SetFilter() is torn down here; a chain the wrapper merely points at
    // belongs to someone else. The filter leaves the node before the node is destroyed.
    if (ownsNode_ && chain_) {
        if (chain_->node) {
            if (chain_->node->plugin_)
                chain_->node->RemoveFilter(chain_->node->plugin_);
            chain_->node->destroy();
        }
        delete chain_;
    }
}

// Gives a stand-alone wrapper its filter, once: a wrapper that already has a chain entry answers
// E_UNEXPECTED. chain_ and ownsNode_ are set only after every step has worked, so after a failure
// the wrapper is still empty and the call may be repeated.
HRESULT STDMETHODCALLTYPE FilterWrapper::SetFilter(IBaseFilter* filter)
{
    if (!filter)
        return E_POINTER;
    if (chain_)
        return E_UNEXPECTED;
    PluginNode* node = new (std::nothrow) PluginNode(nullptr);
    ChainNode* c = node ? new (std::nothrow) ChainNode() : nullptr;
    if (!c) {
        if (node)
            node->Release();
        return E_OUTOFMEMORY;
    }
    HRESULT hr = node->AddFilter(filter, L"");
    // AddFilter() can succeed without the node having taken the filter as its plug-in; that case
    // becomes E_FAIL, since the other methods need plugin_.
    if (FAILED(hr) || !node->plugin_) {
        if (node->plugin_)
            node->RemoveFilter(node->plugin_);
        node->destroy();
        delete c;
        return FAILED(hr) ? hr : E_FAIL;
    }
    c->node = node;
    c->index = 0;
    c->clsid = GUID_NULL;
    c->wrapper = this;
    chain_ = c;
    ownsNode_ = TRUE;
    return hr;
}

// Forwards to the wrapped filter rather than to the wrapper, so the result has the filter's
// identity. The caller releases it.
HRESULT STDMETHODCALLTYPE FilterWrapper::QueryFilterInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    PluginNode* n = node();
    if (!n || !n->plugin_)
        return E_NOINTERFACE;
    return n->plugin_->QueryInterface(riid, out);
}

HRESULT STDMETHODCALLTYPE FilterWrapper::GetClassID(CLSID* clsid)
{
    if (!clsid)
        return E_INVALIDARG;
    *clsid = chain_ ? chain_->clsid : GUID_NULL;
    return S_OK;
}

// Bypass exists only for a node that sits in a graph and has a source; otherwise the answer is
// S_FALSE and *out is left untouched. The only accepted value of which is 0.
HRESULT STDMETHODCALLTYPE FilterWrapper::GetBypass(DWORD which, BOOL* out)
{
    PluginNode* n = node();
    if (which != 0 || !n || !n->graph_ || !n->source_)
        return S_FALSE;
    if (!out)
        return E_POINTER;
    *out = n->source_->getBypass();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterWrapper::SetBypass(DWORD which, BOOL* value)
{
    PluginNode* n = node();
    if (which != 0 || !n || !n->graph_ || !n->source_)
        return S_FALSE;
    if (!value)
        return E_POINTER;
    n->source_->setBypass(*value);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterWrapper::SetBypassed(BOOL bypass)
{
    return SetBypass(0, &bypass);
}

HRESULT STDMETHODCALLTYPE FilterWrapper::IsBypassed()
{
    BOOL b = FALSE;
    // S_OK means bypassed. S_FALSE covers both "not bypassed" and "no bypass available", so
    // SUCCEEDED() can't tell the answers apart.
    return GetBypass(0, &b) == S_OK && b ? S_OK : S_FALSE;
}

// The buffer must hold 128 characters, terminator included. It is emptied first, so a filter that
// refuses its info yields an empty name with S_OK.
HRESULT STDMETHODCALLTYPE FilterWrapper::GetName(WCHAR* name)
{
    if (!name)
        return E_POINTER;
    name[0] = 0;
    PluginNode* n = node();
    if (!n || !n->plugin_)
        return S_FALSE;
    FILTER_INFO info{};
    if (SUCCEEDED(n->plugin_->QueryFilterInfo(&info))) {
        // QueryFilterInfo() adds a reference to the graph it returns, which would leak if not
        // released here.
        if (info.pGraph)
            info.pGraph->Release();
        info.achName[127] = 0;
        lstrcpynW(name, info.achName, 128);
    }
    return S_OK;
}

// Hands out the node's own array, which the caller must not free and which is valid until
// freePages(). The plug-in is asked on the first call only. A plug-in without pages gives S_OK
// with a count of 0.
HRESULT STDMETHODCALLTYPE FilterWrapper::GetPages(tYQPAGEINFO** out, LONG* count)
{
    if (!out || !count)
        return E_POINTER;
    *out = nullptr;
    *count = 0;
    PluginNode* n = node();
    if (!n || !n->plugin_)
        return S_FALSE;
    if (!n->pagesMade_) {
        // Set before the attempt, so a plug-in whose pages fail is not asked again on every call.
        n->pagesMade_ = true;
        ISpecifyPropertyPages* spec = nullptr;
        CAUUID ids{};
        if (SUCCEEDED(n->plugin_->QueryInterface(IID_ISpecifyPropertyPages, (void**)&spec)) && spec &&
            SUCCEEDED(spec->GetPages(&ids)) && ids.cElems > 0 && ids.pElems) {
            n->pages_ = new (std::nothrow) tYQPAGEINFO[ids.cElems]();
            IUnknown* object = nullptr;
            n->plugin_->QueryInterface(IID_IUnknown, (void**)&object);
            for (ULONG i = 0; n->pages_ && object && i < ids.cElems; ++i) {
                tYQPAGEINFO& p = n->pages_[i];
                p.index = -1;
                p.clsid = ids.pElems[i];
                p.object = object;
                IPropertyPageSite* site = nullptr;
                // Each page is created just long enough to read its title and size, then released;
                // showPage() creates it again when it is to be seen.
                IPropertyPage* page = createPage(p.clsid, object, &site);
                if (!page)
                    break;
                p.info.cb = sizeof(PROPPAGEINFO);
                HRESULT hr = page->GetPageInfo(&p.info);
                releasePage(page, site);
                if (FAILED(hr))
                    break;
                // Records count only once their info is complete, and the loop stops at the first
                // page that fails. If the third of five pages fails, pageCount_ is 2 and the rest
                // of the array is not reported.
                p.index = (LONG)i;
                if (p.info.size.cx > n->largestPage_.cx)
                    n->largestPage_.cx = p.info.size.cx;
                if (p.info.size.cy > n->largestPage_.cy)
                    n->largestPage_.cy = p.info.size.cy;
                n->pageCount_ = (LONG)i + 1;
            }
            // The node holds the plug-in; the records point at it without a reference.
            if (object)
                object->Release();
        }
        if (ids.pElems)
            CoTaskMemFree(ids.pElems);
        if (spec)
            spec->Release();
    }
    *out = n->pages_;
    *count = n->pageCount_;
    return S_OK;
}

// Finds the count by asking for names until the plug-in refuses an index. Returns 0 without a node
// or preset interface, so a result above 0 also tells callers that both pointers are set.
LONG FilterWrapper::builtInCount()
{
    PluginNode* n = node();
    if (!n || !n->presets_)
        return 0;
    LONG b = 0;
    WCHAR name[256];
    while (b < kMaxBuiltIn && n->presets_->GetPresetName(b, name, 256) == S_OK)
        ++b;
    return b;
}

// True for names that callers may not save or delete: the untitled preset and the plug-in's
// built-in ones. The comparison is made in ANSI, the form in which the store keeps names.
bool FilterWrapper::protectedName(const char* name)
{
    if (lstrcmpA(name, untitled()) == 0)
        return true;
    PluginNode* n = node();
    LONG b = builtInCount();
    for (LONG i = 0; i < b; ++i) {
        WCHAR wide[256] = {};
        char ansi[256];
        if (n->presets_->GetPresetName(i, wide, 256) != S_OK)
            continue;
        wide[255] = 0;
        toAnsi(wide, ansi, sizeof ansi);
        if (lstrcmpA(ansi, name) == 0)
            return true;
    }
    return false;
}

// Adds the built-in and the stored presets. Asking can write to the store, as a count of 0 leads
// to an untitled preset being saved.
HRESULT STDMETHODCALLTYPE FilterWrapper::GetPresetCount(LONG* count)
{
    if (!count)
        return E_POINTER;
    PluginNode* n = node();
    LONG b = builtInCount();
    LONG u = 0;
    if (n && n->persist_ && YqDSFilter_GetPresetCount(n->persist_, &u, FALSE) != S_OK)
        u = 0;
    if (b + u == 0) {
        // A plug-in without presets gets one holding its current state.
        *count = n && n->persist_ && YqDSFilter_SavePreset(n->persist_, untitled(), FALSE) == S_OK ? 1 : 0;
        return S_OK;
    }
    *count = b + u;
    return S_OK;
}

// With 3 built-in presets, indexes 0 to 2 are built in and index 5 is stored preset 2. Built-in
// index 0 is given the untitled name and returns S_FALSE although the name is filled in.
HRESULT STDMETHODCALLTYPE FilterWrapper::GetPresetName(LONG index, WCHAR* name, LONG length)
{
    if (!name || length <= 0 || index < 0)
        return E_INVALIDARG;
    PluginNode* n = node();
    LONG b = builtInCount();
    if (index < b) {
        if (index == 0) {
            toWide(untitled(), name, length);
            return S_FALSE;
        }
        HRESULT hr = n->presets_->GetPresetName(index, name, length);
        // Terminates the name whatever the plug-in wrote, at the cost of the last character if it
        // filled the buffer.
        name[length - 1] = 0;
        return hr == S_OK ? S_OK : S_FALSE;
    }
    if (!n || !n->persist_)
        return S_FALSE;
    char ansi[256];
    DWORD len = sizeof ansi;
    if (YqDSFilter_GetPresetName(n->persist_, (DWORD)(index - b), ansi, &len, FALSE) != S_OK)
        return S_FALSE;
    ansi[255] = 0;
    toWide(ansi, name, length);
    return S_OK;
}

// Uses the same index split as GetPresetName(). currentPreset_ changes only when a load reports
// S_OK.
HRESULT STDMETHODCALLTYPE FilterWrapper::LoadPreset(LONG index)
{
    PluginNode* n = node();
    if (!n || index < 0)
        return S_FALSE;
    LONG b = builtInCount();
    if (index < b && n->presets_ && n->presets_->ApplyPreset(index) == S_OK) {
        n->currentPreset_ = index;
        return S_OK;
    }
    if (!n->persist_)
        return S_FALSE;
    char ansi[256];
    DWORD len = sizeof ansi;
    LONG user = index - b;
    // A built-in preset that could not be applied arrives here with a negative number and ends as
    // S_FALSE instead of picking a stored preset.
    if (user < 0 || YqDSFilter_GetPresetName(n->persist_, (DWORD)user, ansi, &len, FALSE) != S_OK)
        return S_FALSE;
    ansi[255] = 0;
    if (YqDSFilter_LoadPreset(n->persist_, ansi, FALSE) != S_OK)
        return S_FALSE;
    n->currentPreset_ = index;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE FilterWrapper::GetCurrentPreset(LONG* index)
{
    if (!index)
        return E_POINTER;
    PluginNode* n = node();
    *index = n ? n->currentPreset_ : -1;
    return S_OK;
}

// Stores the plug-in's present state under the name, replacing a stored preset of that name.
// currentPreset_ is not changed.
HRESULT STDMETHODCALLTYPE FilterWrapper::SavePreset(const WCHAR* name)
{
    if (!name || !*name)
        return S_FALSE;
    char ansi[256];
    toAnsi(name, ansi, sizeof ansi);
    if (protectedName(ansi))
        return E_ACCESSDENIED;
    PluginNode* n = node();
    if (!n || !n->persist_)
        return E_POINTER;
    return YqDSFilter_SavePreset(n->persist_, ansi, FALSE);
}

HRESULT STDMETHODCALLTYPE FilterWrapper::DeletePreset(const WCHAR* name)
{
    if (!name || !*name)
        return S_FALSE;
    char ansi[256];
    toAnsi(name, ansi, sizeof ansi);
    if (protectedName(ansi))
        return E_ACCESSDENIED;
    PluginNode* n = node();
    if (!n || !n->persist_)
        return E_POINTER;
    return YqDSFilter_DeletePreset(n->persist_, ansi, FALSE);
}

}  // namespace talunk::plugins

using namespace talunk::plugins;

YQEXPORT HRESULT YQAPI FilterWrapper_CreateInstance(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    FilterWrapper* w = new (std::nothrow) FilterWrapper();
    if (!w)
        return E_OUTOFMEMORY;
    // This reference keeps the object alive during QueryInterface(). The Release() afterwards
    // leaves the caller's reference as the only one, or destroys the wrapper when the interface
    // was refused.
    w->AddRef();
    HRESULT hr = w->QueryInterface(riid, out);
    w->Release();
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

YQEXPORT HRESULT YQAPI YqAudio_CreateFilterWrapper(void** out)
{
    return FilterWrapper_CreateInstance(IID_IYQFilterWrapper, out);
}

// ---- the preset store ------------------------------------------------------------

YQEXPORT HRESULT YQAPI YqDSFilter_SetDefaultSavePath(const char* folder, BOOL video)
{
    if (!folder)
        return E_POINTER;
    return setStoreFolder(storeKey(video), folder);
}

YQEXPORT HRESULT YQAPI YqDSFilter_GetDefaultSavePath(char* dst, DWORD size, BOOL video)
{
    if (!dst)
        return E_POINTER;
    return getStoreFolder(storeKey(video), dst, size);
}

// Writes the plug-in's state into a memory stream, then stores it by size: up to kStoreInline
// bytes as a binary value, anything larger in a ".dxp" file whose path becomes a string value. The
// value type later tells loading and deleting which form was used.
YQEXPORT HRESULT YQAPI YqDSFilter_SavePreset(IPersistStream* plugin, const char* name, BOOL video)
{
    if (!plugin || !name)
        return E_POINTER;
    char fileName[MAX_PATH];
    if (!*name || !safeFileName(name, fileName, sizeof fileName))
        return E_INVALIDARG;
    GUID clsid;
    HKEY key = openPresetKey(plugin, video, true, &clsid);
    if (!key)
        return S_FALSE;
    IStream* stream = nullptr;
    HRESULT hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
    if (SUCCEEDED(hr))
        hr = plugin->Save(stream, TRUE);
    if (FAILED(hr)) {
        if (stream)
            stream->Release();
        RegCloseKey(key);
        return hr;
    }
    // The stream is new and was written from its start, so the position after Save() equals the
    // number of bytes.
    ULONG size = (ULONG)streamPosition(stream);
    hr = S_OK;
    if (size <= kStoreInline) {
        BYTE bytes[kStoreInline];
        hr = streamBytes(stream, bytes, size);
        if (SUCCEEDED(hr))
            hr = RegSetValueExA(key, name, 0, REG_BINARY, bytes, size) == ERROR_SUCCESS ? S_OK : S_FALSE;
    } else {
        char folder[MAX_PATH];
        presetFolder(video, clsid, folder, sizeof folder);
        // The result is not looked at; whether the preset was saved is decided by streamToFile()
        // and the registry write.
        YqCreateDirectory(folder, nullptr);
        char path[MAX_PATH * 2];
        wsprintfA(path, "%s%s.dxp", folder, fileName);
        hr = strlen(path) < MAX_PATH ? streamToFile(stream, size, path) : YQ_E_CANTCREATE;
        if (SUCCEEDED(hr))
            hr = RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)path, (DWORD)strlen(path)) == ERROR_SUCCESS
                     ? S_OK
                     : S_FALSE;
    }
    stream->Release();
    RegCloseKey(key);
    return hr;
}

YQEXPORT HRESULT YQAPI YqDSFilter_GetPresetCount(IPersistStream* plugin, LONG* count, BOOL video)
{
    if (!plugin || !count)
        return E_POINTER;
    HKEY key = openPresetKey(plugin, video, false, nullptr);
    if (!key)
        return S_FALSE;
    // Stays 0 if the query fails. Otherwise it counts every value under the key, whatever its
    // type.
    DWORD values = 0;
    RegQueryInfoKeyA(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    *count = (LONG)values;
    return S_OK;
}

// On entry *nameLength is the buffer size with room for the terminator, on success the length
// without it. The index is a position in the registry's enumeration, so it may name another preset
// after one is saved or deleted.
YQEXPORT HRESULT YQAPI YqDSFilter_GetPresetName(IPersistStream* plugin, DWORD index, char* name, DWORD* nameLength,
                                                BOOL video)
{
    if (!plugin || !name || !nameLength)
        return E_POINTER;
    HKEY key = openPresetKey(plugin, video, false, nullptr);
    if (!key)
        return S_FALSE;
    char buffer[1024];
    DWORD len = sizeof buffer;
    LONG r = RegEnumValueA(key, index, buffer, &len, nullptr, nullptr, nullptr, nullptr);
    RegCloseKey(key);
    if (r != ERROR_SUCCESS || *nameLength == 0)
        return S_FALSE;
    lstrcpynA(name, buffer, (int)*nameLength);
    *nameLength = (DWORD)strlen(name);
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqDSFilter_LoadPreset(IPersistStream* plugin, const char* name, BOOL video)
{
    if (!plugin || !name)
        return E_POINTER;
    GUID clsid;
    HKEY key = openPresetKey(plugin, video, false, &clsid);
    if (!key)
        return S_FALSE;
    BYTE value[1025];
    DWORD type = 0, len = 1024;
    LONG r = RegQueryValueExA(key, name, nullptr, &type, value, &len);
    RegCloseKey(key);
    // A missing value, or one above 1024 bytes, leaves the plug-in as it was and still gives S_OK.
    if (r != ERROR_SUCCESS)
        return S_OK;
    IStream* stream = nullptr;
    HRESULT hr = S_OK;
    if (type == REG_SZ) {
        // SavePreset stores the path without its terminator, so it is added here. The buffer has
        // one byte more than the 1024 that are read: a full read puts the zero at index 1024.
        value[len < 1024 ? len : 1024] = 0;
        char folder[MAX_PATH];
        presetFolder(video, clsid, folder, sizeof folder);
        // Only a preset file of this plug-in's own folder is read.
        if (!pathInside((const char*)value, folder, ".dxp"))
            return E_ACCESSDENIED;
        hr = fileToStream((const char*)value, &stream, kPresetFileLimit);
    } else if (type == REG_BINARY) {
        hr = bytesToStream(value, len, &stream);
    } else {
        return S_OK;
    }
    if (FAILED(hr))
        return hr;
    hr = plugin->Load(stream);
    stream->Release();
    // S_FALSE from this function means the preset key could not be opened, so the plug-in's own
    // S_FALSE is turned into S_OK.
    return hr == S_FALSE ? S_OK : hr;
}

YQEXPORT HRESULT YQAPI YqDSFilter_DeletePreset(IPersistStream* plugin, const char* name, BOOL video)
{
    if (!plugin || !name)
        return E_POINTER;
    GUID clsid;
    HKEY key = openPresetKey(plugin, video, false, &clsid);
    if (!key)
        return S_FALSE;
    char value[1025];
    DWORD type = 0, len = 1024;
    // A string value means the preset lives in a file, which is removed along with the value. The
    // path is checked as in loading, so a value pointing elsewhere loses only its registry entry.
    if (RegQueryValueExA(key, name, nullptr, &type, (BYTE*)value, &len) == ERROR_SUCCESS && type == REG_SZ) {
        value[len < 1024 ? len : 1024] = 0;
        char folder[MAX_PATH];
        presetFolder(video, clsid, folder, sizeof folder);
        if (pathInside(value, folder, ".dxp"))
            DeleteFileA(value);
    }
    RegDeleteValueA(key, name);
    RegCloseKey(key);
    return S_OK;
}

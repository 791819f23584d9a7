// formatplugin.cpp - file-format plug-ins for the file library's tests:
// plain COM objects with the file filter operations, one of them also with
// the template operations.  They read and write nothing; they exist to be
// found in the registry, listed and wrapped.
#include <windows.h>
#include <objbase.h>
#include <new>
#include "yqfileio.h"
#include "formatplugin.h"

namespace {

// Hands out two COM class factories by class id; each builds the same stub object with a flag that
// says whether it also answers to the template interface. A host goes from DllGetClassObject to a
// factory's CreateInstance and gets a Plugin that deletes itself on its last Release. Names,
// filter strings and capabilities carry real content, while file and stream operations return
// fixed results. The template half keeps a little state, the prepare count and the site, which
// GetTemplateCount turns into an answer about the host's behaviour. This counter is shared by all
// Plugin objects and decides what DllCanUnloadNow says.
volatile LONG g_objects = 0;

// Both kinds of plug-in have the same vtable, template methods included; templates_ only changes
// what QueryInterface admits to and which names are given. With a single base, one this pointer
// serves for every interface id accepted.
class Plugin final : public IYqTemplateFilter {
public:
    // Counting here rather than in the factory means that a failed allocation leaves g_objects
    // unchanged.
    explicit Plugin(bool templates) : templates_(templates) { InterlockedIncrement(&g_objects); }
    ~Plugin() { InterlockedDecrement(&g_objects); }

    // out must be a valid pointer: it is cleared before the id is looked at, so a refused id
    // leaves null behind.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = nullptr;
        // A plain object refuses IID_IYqTemplateFilter with E_NOINTERFACE, which is how a host can
        // tell the two kinds apart.
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IYqFileFilter) ||
            (templates_ && IsEqualIID(iid, IID_IYqTemplateFilter))) {
            *out = this;
            // This reference belongs to the caller, who has to Release it.
            AddRef();
            return S_OK;
        }
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because refs_ is gone once delete this has run, yet the
        // count must still be returned.
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }
    // Answers FALSE without looking at the handle or the path, so no file is ever claimed through
    // this call.
    BOOL STDMETHODCALLTYPE Sniff(HANDLE, LPCSTR) override { return FALSE; }
    HRESULT STDMETHODCALLTYPE GetName(LPSTR t, int n) override { return copy(t, n, templates_ ? "Zz Test Format" : "Zz Plain Format"); }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR t, int n) override { return copy(t, n, "A test plug-in"); }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR t, int n) override
    {
        // Bars separate the description from the pattern. Embedded null characters would not work
        // here, as copy stops at the first one.
        return copy(t, n, templates_ ? "Zz Test Format (*.zzt)|*.zzt|" : "Zz Plain Format (*.zzp)|*.zzp|");
    }
    HRESULT STDMETHODCALLTYPE BuildFormatList(LONG* c) override { if (c) *c = 0; return S_OK; }
    // BuildFormatList reports zero formats, so no index can be valid and each one is refused.
    HRESULT STDMETHODCALLTYPE GetFormatInfo(LONG, YQFILEFORMATINFO*) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE GetAttribCount(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG* c) override { if (c) *c = 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetAttribName(YQFILEFORMATINFO*, YQSTREAMINFO*, LONG, LPSTR, int) override { return E_NOTIMPL; }
    // Both kinds report that they can write, although Create and SaveData return E_NOTIMPL; only
    // the listing depends on this value.
    HRESULT STDMETHODCALLTYPE GetCaps(DWORD* c) override { *c = YQFILECAPS_WRITE; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* k) override { *k = YQSTREAM_AUDIO; return S_OK; }
    BOOL STDMETHODCALLTYPE IsMoreFileInfo() override { return FALSE; }
    BOOL STDMETHODCALLTYPE IsMoreStreamInfo(YQSTREAMINFO*) override { return FALSE; }
    HRESULT STDMETHODCALLTYPE SetFileInfo(HWND, YQFILEINFO*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetStreamInfo(HWND, YQSTREAMINFO*, YQSTREAMINFO*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetUnopenedFileInfo(LPCSTR, YQFILEINFO*) override { return E_NOTIMPL; }
    int STDMETHODCALLTYPE GetStreamCountFromPath(LPCSTR) override { return 0; }
    LONG STDMETHODCALLTYPE GetStreamKind(HYQFILE, LONG) override { return 0; }
    DWORD STDMETHODCALLTYPE GetFileExtra(LPCSTR, void** b) override { if (b) *b = nullptr; return 0; }
    HRESULT STDMETHODCALLTYPE GetFileInfo(YQFILTERFILE, YQFILEINFO*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSummaryInfo(YQFILTERFILE, HYQLIST, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSummaryInfo(YQFILTERFILE, HYQLIST, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Create(LPCSTR, DWORD, YQFILTERFILE*, void*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Open(LPCSTR, DWORD, YQFILTERFILE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenEx(LPCSTR, DWORD, YQFILTERFILE*, DWORD, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Close(YQFILTERFILE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyStreamExtra(YQSTREAMINFO*, const YQSTREAMINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetStreamInfo(YQFILTERSTREAM, YQSTREAMINFO*, DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetStreamInfoFromPath(LPCSTR, LONG, YQSTREAMINFO*, DWORD) override { return E_NOTIMPL; }
    // Succeeds without touching the structure: this object never allocates anything for a stream
    // info, so it has nothing to release.
    HRESULT STDMETHODCALLTYPE FreeStreamInfo(YQSTREAMINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE FreeStreamExtra(YQSTREAMINFO*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE AddStream(YQFILTERFILE, DWORD, IStream*, const void*, YQSTREAMINFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE OpenStream(YQFILTERFILE, LONG, DWORD, YQSTREAMINFO*, YQFILTERSTREAM*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CloseStream(YQFILTERSTREAM) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Seek(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekReport(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekTime(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SeekBytes(YQFILTERSTREAM, LONGLONG, DWORD, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLength(YQFILTERSTREAM, LONGLONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetDuration(YQFILTERSTREAM, double*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Read(YQFILTERSTREAM, void*, LONG, LONG*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReadFrame(YQFILTERSTREAM, void**, DWORD*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetRawDataInfo(YQFILTERSTREAM, LONGLONG*, LONGLONG*, HANDLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveData(YQFILTERFILE, WRITE_STATUS*, YQWRITEPROGRESS) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetUserValue(UINT_PTR, DWORD) override { return E_NOTIMPL; }
    // Frees nothing. The object's lifetime is governed by Release alone.
    void* STDMETHODCALLTYPE Destroy(DWORD) override { return nullptr; }

    // The template operations: one template, "Project Default".
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override { *id = CLSID_TalunTestFormat; return S_OK; }
    // S_FALSE is the IPersistStream answer for "not changed since the last save".
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE Load(IStream*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Save(IStream*, BOOL) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetFormatEntry(LONG, YQTEMPLATEFORMATENTRY**) override { return E_INVALIDARG; }
    // The site is borrowed: no reference is taken, and the pointer is only tested for null in
    // GetTemplateCount, never called through. Passing null brings the template count back to 0.
    HRESULT STDMETHODCALLTYPE SetPersistSite(IUnknown* site) override { site_ = site; return S_OK; }
    // Counts calls instead of setting a flag, so that a host preparing twice is noticed: prepared_
    // becomes 2 and GetTemplateCount gives 0.
    HRESULT STDMETHODCALLTYPE PrepareTemplates() override { ++prepared_; return S_OK; }
    HRESULT STDMETHODCALLTYPE SetProjectFormat(const WAVEFORMATEX*, DWORD, const YQAUDIOEXTENSION*, const void*, DWORD,
                                               const YQVIDEOEXTENSION*, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE CheckTemplateFormat(const YQTEMPLATEAUDIO*) override { return S_OK; }
    // The count tells the test what the host did: 1 when prepared once
    // and given a site, 0 otherwise.
    HRESULT STDMETHODCALLTYPE GetTemplateCount(LONG* c) override { *c = prepared_ == 1 && site_ ? 1 : 0; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetBuiltInCount(LONG* c) override { *c = 0; return S_OK; }
    // Index 0 is accepted whatever GetTemplateCount would report. S_FALSE for other indexes is
    // still a success code, so a caller must compare with S_OK; SUCCEEDED does not tell them
    // apart.
    HRESULT STDMETHODCALLTYPE SelectTemplate(LONG p) override { return p == 0 ? S_OK : S_FALSE; }
    HRESULT STDMETHODCALLTYPE NewTemplate(YQRENDERTEMPLATE**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FreeTemplate(YQRENDERTEMPLATE**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CopyTemplate(YQRENDERTEMPLATE*, const YQRENDERTEMPLATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DiscardPendingTemplate() override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE NewPendingTemplate(YQRENDERTEMPLATE**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SaveCurrentTemplate() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE DeleteTemplate(LPCSTR) override { return S_OK; }
    // Success comes with a null template, so callers must check the pointer as well as the result.
    HRESULT STDMETHODCALLTYPE GetCurrentTemplate(YQRENDERTEMPLATE** r) override { *r = nullptr; return S_OK; }
    HRESULT STDMETHODCALLTYPE GetCurrentIndex(LONG* p) override { *p = 0; return S_OK; }
    // For an index other than 0 the buffer is left untouched.
    HRESULT STDMETHODCALLTYPE GetTemplateName(LONG p, LPSTR t, int n) override { return p == 0 ? copy(t, n, "Plug-in Default") : S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetTemplateDescription(LONG p, LPSTR t, int n) override { return p == 0 ? copy(t, n, "") : S_FALSE; }
    HRESULT STDMETHODCALLTYPE EditTemplates(HWND, LONG*, DWORD, const DWORD*, DWORD, DWORD) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE GetRenderParams(LONG*, void**, DWORD*, YQVIDEOEXTENSION*, WAVEFORMATEX*, LONG*,
                                              YQAUDIOEXTENSION*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateFromTemplate(HYQFILE*, LPCSTR, LONGLONG, LONGLONG, IStream**, LPCSTR*, LONG, IStream**,
                                                 LPCSTR*, LONG) override { return E_NOTIMPL; }
    // CreateFromTemplate never hands out a file, so no handle passed here or to the next two
    // methods can be one of this object's.
    HRESULT STDMETHODCALLTYPE CloseTemplateFile(HYQFILE) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE SaveTemplateFile(HYQFILE, WRITE_STATUS*, YQWRITEPROGRESS) override { return E_INVALIDARG; }
    HRESULT STDMETHODCALLTYPE SetTemplateFileSummary(HYQFILE, HYQLIST, DWORD) override { return E_INVALIDARG; }

private:
    // Shared by all the text getters. lstrcpynA writes at most n - 1 characters and a terminator,
    // so "Zz Test Format" with n = 8 becomes "Zz Test". A null buffer or a size of 0 or less
    // writes nothing and still returns S_OK.
    static HRESULT copy(LPSTR t, int n, const char* s)
    {
        if (t && n > 0)
            lstrcpynA(t, s, n);
        return S_OK;
    }
    // Starts at 1: the creator owns the first reference and must release it, as CreateInstance
    // does.
    LONG refs_ = 1;
    bool templates_;
    int prepared_ = 0;
    IUnknown* site_ = nullptr;
};

// Exists only as the two static objects below, so its reference counts are constants and nothing
// ever deletes it.
class Factory final : public IClassFactory {
public:
    explicit Factory(bool templates) : templates_(templates) {}
    // No AddRef is needed on success, as the factory is not counted. A refused id stores null, and
    // the result is derived from that.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        *out = IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IClassFactory) ? this : nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    // Aggregation is refused, since Plugin has no way to delegate to an outer object.
    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        // The nothrow form turns a failed allocation into E_OUTOFMEMORY; an exception must not
        // cross the COM boundary.
        Plugin* p = new (std::nothrow) Plugin(templates_);
        if (!p)
            return E_OUTOFMEMORY;
        HRESULT hr = p->QueryInterface(iid, out);
        // Drops the construction reference. On success the count has gone 1, 2, 1 and the caller
        // holds the only one; for a refused id it goes from 1 to 0, which deletes the object while
        // out stays null.
        p->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

private:
    bool templates_;
};

// Static storage keeps both factories alive as long as the module is loaded, which their constant
// reference counts rely on.
Factory g_withTemplates(true), g_plain(false);

}  // namespace

// The class id picks the factory; iid is the interface wanted on the factory itself, not on the
// plug-in it will make.
extern "C" HRESULT STDAPICALLTYPE DllGetClassObject(REFCLSID clsid, REFIID iid, void** out)
{
    if (IsEqualCLSID(clsid, CLSID_TalunTestFormat))
        return g_withTemplates.QueryInterface(iid, out);
    if (IsEqualCLSID(clsid, CLSID_TalunTestPlainFormat))
        return g_plain.QueryInterface(iid, out);
    *out = nullptr;
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT STDAPICALLTYPE DllCanUnloadNow()
{
    // S_FALSE as long as any Plugin is alive, because its code and vtable lie in this module.
    return g_objects == 0 ? S_OK : S_FALSE;
}

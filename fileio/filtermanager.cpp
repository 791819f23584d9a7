// filtermanager.cpp - the file filter manager of the writable types: its
// own filters, each wrapped in a file type object that forwards to the
// filter's templates, sorted by filter string, and the enumerators that
// pick types by capability and stream kind.
//
// Threads: the manager and its objects are used from the program's
// user-interface thread; the array is built once and not changed after.
#include "basefilter.h"
#include "mp3filter.h"
#include "mp3writer.h"
#include "plugindiscovery.h"
#include "yqfileio/templates.h"
#include <string>
#include <vector>

using namespace yqfileio;

namespace {

// One shared caps bit is enough, so caps 0 matches nothing. With exact the stream kinds must be
// equal; without it one shared bit will do, and a type that states no kinds passes whatever was
// asked. Asked for kinds 1, a type with 3 passes loosely but fails with exact.
bool matches(const YQFILETYPEINFO& t, DWORD caps, DWORD kinds, BOOL exact)
{
    if (!(t.caps & caps))
        return false;
    return exact ? t.streamKinds == kinds : (t.streamKinds == 0 || (t.streamKinds & kinds) != 0);
}

// One file type: the filter it wraps (one reference held).
class CFileTypeObject : public talun::ComObject<IYqFileTypeObject> {
public:
    // Takes a reference of its own, so the caller must still release the one it came with. The
    // filter must not be null.
    explicit CFileTypeObject(IYqFileFilter* filter) : talun::ComObject<IYqFileTypeObject>(1), filter_(filter)
    {
        filter_->AddRef();
    }
    ~CFileTypeObject() override
    {
        // The filter may outlive this object, as those of the shared list do, so its templates
        // have to forget the site before the object's memory goes.
        if (IYqTemplateFilter* t = templates()) {
            t->SetPersistSite(nullptr);
            t->Release();
        }
        filter_->Release();
    }
    IYqFileFilter* filter() const { return filter_; }
    // Gives the filter's templates this object as their persist site.
    void attach()
    {
        if (IYqTemplateFilter* t = templates()) {
            t->SetPersistSite(static_cast<IYqFileTypeObject*>(this));
            t->Release();
        }
    }

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* id) override { return call([&](IYqTemplateFilter* t) { return t->GetClassID(id); }); }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return call([&](IYqTemplateFilter* t) { return t->IsDirty(); }); }
    HRESULT STDMETHODCALLTYPE Load(IStream* s) override { return call([&](IYqTemplateFilter* t) { return t->Load(s); }); }
    HRESULT STDMETHODCALLTYPE Save(IStream* s, BOOL clear) override { return call([&](IYqTemplateFilter* t) { return t->Save(s, clear); }); }
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override { return call([&](IYqTemplateFilter* t) { return t->GetSizeMax(size); }); }
    HRESULT STDMETHODCALLTYPE GetTemplateCount(LONG* count) override { return call([&](IYqTemplateFilter* t) { return t->GetTemplateCount(count); }); }
    HRESULT STDMETHODCALLTYPE GetTemplateName(LONG position, LPSTR buffer, int size) override
    {
        return call([&](IYqTemplateFilter* t) { return t->GetTemplateName(position, buffer, size); });
    }
    HRESULT STDMETHODCALLTYPE GetTemplateDescription(LONG position, LPSTR buffer, int size) override
    {
        return call([&](IYqTemplateFilter* t) { return t->GetTemplateDescription(position, buffer, size); });
    }
    HRESULT STDMETHODCALLTYPE SelectTemplate(LONG position) override { return call([&](IYqTemplateFilter* t) { return t->SelectTemplate(position); }); }
    HRESULT STDMETHODCALLTYPE SetProjectFormat(const WAVEFORMATEX* header, DWORD outputs, const YQAUDIOEXTENSION* params,
                                               const void* videoFormat, DWORD videoValue,
                                               const YQVIDEOEXTENSION* videoParams, BOOL singleFile) override
    {
        return call([&](IYqTemplateFilter* t) {
            return t->SetProjectFormat(header, outputs, params, videoFormat, videoValue, videoParams, singleFile);
        });
    }
    HRESULT STDMETHODCALLTYPE EditTemplates(HWND parent, LONG* position, DWORD unused, const DWORD* videoPage,
                                            DWORD rate, DWORD bits) override
    {
        return call([&](IYqTemplateFilter* t) { return t->EditTemplates(parent, position, unused, videoPage, rate, bits); });
    }
    HRESULT STDMETHODCALLTYPE GetDefaultExtension(LPSTR buffer, int size) override;
    // The plain descriptions come straight from the filter, so they work for one without templates
    // too.
    HRESULT STDMETHODCALLTYPE GetName(LPSTR buffer, int size) override { return filter_->GetName(buffer, size); }
    HRESULT STDMETHODCALLTYPE GetDescription(LPSTR buffer, int size) override { return filter_->GetDescription(buffer, size); }
    HRESULT STDMETHODCALLTYPE GetFileTypeInfo(YQFILETYPEINFO* info) override
    {
        if (!info)
            return E_POINTER;
        // Clearing first leaves empty texts and zero masks where a filter call fails without
        // writing. The stream kinds call alone decides the result. filterIndex stays 0, so the
        // record carries no cookie.
        memset(info, 0, sizeof(*info));
        filter_->GetName(info->name, sizeof(info->name));
        filter_->GetDescription(info->description, sizeof(info->description));
        filter_->GetFilterString(info->filterString, sizeof(info->filterString));
        filter_->GetCaps(&info->caps);
        return filter_->GetStreamKinds(&info->streamKinds);
    }
    HRESULT STDMETHODCALLTYPE GetFilterString(LPSTR buffer, int size) override { return filter_->GetFilterString(buffer, size); }
    HRESULT STDMETHODCALLTYPE GetStreamKinds(DWORD* kinds, DWORD* second) override
    {
        if (!kinds)
            return E_POINTER;
        *kinds = 0;
        if (second)
            *second = 0;
        return filter_->GetStreamKinds(kinds);
    }
    HRESULT STDMETHODCALLTYPE GetRenderParams(LONG* files, void** videoFormat, DWORD* videoValue,
                                              YQVIDEOEXTENSION* videoParams, WAVEFORMATEX* header, LONG* streams,
                                              YQAUDIOEXTENSION* params) override
    {
        return call([&](IYqTemplateFilter* t) {
            return t->GetRenderParams(files, videoFormat, videoValue, videoParams, header, streams, params);
        });
    }
    HRESULT STDMETHODCALLTYPE CreateFromTemplate(HYQFILE* file, LPCSTR path, LONGLONG start, LONGLONG length,
                                                 IStream** videoSources, LPCSTR* videoNames, LONG videoCount,
                                                 IStream** audioSources, LPCSTR* audioNames, LONG audioCount) override
    {
        return call([&](IYqTemplateFilter* t) {
            return t->CreateFromTemplate(file, path, start, length, videoSources, videoNames, videoCount, audioSources,
                                         audioNames, audioCount);
        });
    }
    HRESULT STDMETHODCALLTYPE CloseTemplateFile(HYQFILE file) override { return call([&](IYqTemplateFilter* t) { return t->CloseTemplateFile(file); }); }
    HRESULT STDMETHODCALLTYPE SaveTemplateFile(HYQFILE file, WRITE_STATUS* status, YQWRITEPROGRESS progress) override
    {
        return call([&](IYqTemplateFilter* t) { return t->SaveTemplateFile(file, status, progress); });
    }
    HRESULT STDMETHODCALLTYPE SetTemplateFileSummary(HYQFILE file, HYQLIST list, DWORD kinds) override
    {
        return call([&](IYqTemplateFilter* t) { return t->SetTemplateFileSummary(file, list, kinds); });
    }

protected:
    REFIID interfaceId() const override { return IID_IYqFileTypeObject; }
    void* queryOther(REFIID iid) override
    {
        // IPersist is the base of IPersistStream, so one pointer serves both ids.
        return IsEqualIID(iid, IID_IPersistStream) || IsEqualIID(iid, IID_IPersist)
                   ? static_cast<IPersistStream*>(this)
                   : nullptr;
    }

private:
    // The caller must release what it gets. Null means the filter has no templates, which is no
    // error here, unlike in call().
    IYqTemplateFilter* templates() const
    {
        IYqTemplateFilter* t = nullptr;
        return SUCCEEDED(filter_->QueryInterface(IID_IYqTemplateFilter, (void**)&t)) ? t : nullptr;
    }
    // Runs a template operation; the filter's query failure when it has none.
    template <class F>
    HRESULT call(F f)
    {
        IYqTemplateFilter* t = nullptr;
        HRESULT hr = filter_->QueryInterface(IID_IYqTemplateFilter, (void**)&t);
        if (FAILED(hr) || !t)
            return FAILED(hr) ? hr : E_NOINTERFACE;
        hr = f(t);
        t->Release();
        return hr;
    }

    IYqFileFilter* filter_;
};

// Finds the first extension inside the filter string's parentheses. In "Sound (*.abc;*.de)" the
// first dot after '(' is followed by three characters up to ';', giving "abc". Without a
// parenthesis or a dot the buffer is left empty and the result is S_FALSE.
HRESULT STDMETHODCALLTYPE CFileTypeObject::GetDefaultExtension(LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return E_POINTER;
    buffer[0] = 0;
    char text[256] = {};
    filter_->GetFilterString(text, sizeof(text));
    const char* open = strchr(text, '(');
    const char* dot = open ? strchr(open, '.') : nullptr;
    if (!dot)
        return S_FALSE;
    ++dot;
    int n = 0;
    while (dot[n] && dot[n] != ')' && dot[n] != ';' && dot[n] != ',')
        ++n;
    // lstrcpynA counts the terminator, so three characters need n + 1 = 4. A buffer of 3 bytes
    // gets "ab", cut but terminated, still with S_OK.
    lstrcpynA(buffer, dot, n + 1 < size ? n + 1 : size);
    return S_OK;
}

// A file type object over a filter; null when it can't be allocated.
CFileTypeObject* wrap(IYqFileFilter* filter)
{
    return new (std::nothrow) CFileTypeObject(filter);
}

// An exchange sort that ignores case and isn't stable: b1, b2, a, with b1 and b2 equal, becomes a,
// b2, b1. Each comparison fetches both strings from the filters again.
void sortByFilterString(std::vector<CFileTypeObject*>& a)
{
    auto key = [](CFileTypeObject* o) {
        std::string s(256, '\0');
        o->GetFilterString(&s[0], (int)s.size());
        return std::string(s.c_str());
    };
    for (size_t i = 0; i + 1 < a.size(); ++i)
        for (size_t j = i + 1; j < a.size(); ++j)
            if (lstrcmpiA(key(a[j]).c_str(), key(a[i]).c_str()) < 0)
                std::swap(a[i], a[j]);
}

class CFileFilterManager;

// Live mode walks a manager's objects; snapshot mode owns its own.
class CFileTypeFilterEnum : public talun::ComObject<IYqEnumFileTypeFilters> {
public:
    // Live mode passes both manager and live, snapshot mode null for both. The reference on the
    // manager keeps the vector behind live in existence as long as the enumerator.
    CFileTypeFilterEnum(IUnknown* manager, const std::vector<CFileTypeObject*>* live, DWORD caps, DWORD kinds,
                        BOOL exact)
        : talun::ComObject<IYqEnumFileTypeFilters>(1), manager_(manager), live_(live), caps_(caps), kinds_(kinds),
          exact_(exact)
    {
        if (manager_)
            manager_->AddRef();
    }
    ~CFileTypeFilterEnum() override
    {
        // own_ is empty in live mode, whose objects belong to the manager. live_ points into the
        // manager, so that reference goes last.
        for (CFileTypeObject* o : own_)
            o->Release();
        if (manager_)
            manager_->Release();
    }
    // One reference per object, handed over by YqGetFileTypeFilterEnum, which has already matched
    // and sorted them.
    std::vector<CFileTypeObject*> own_;

    // Each object handed out carries a reference for the caller. The cursor also passes objects
    // that don't match: with three live objects of which the middle one fails, Next(5) gives two,
    // leaves the cursor at 3 and returns S_FALSE. Slots of out past the fetched number are not
    // written.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IYqFileTypeObject** out, ULONG* fetched) override
    {
        if (fetched)
            *fetched = 0;
        if (!out)
            return E_POINTER;
        const std::vector<CFileTypeObject*>& a = live_ ? *live_ : own_;
        ULONG n = 0;
        while (n < count && cursor_ < a.size()) {
            CFileTypeObject* o = a[cursor_++];
            if (live_) {
                YQFILETYPEINFO t;
                if (FAILED(o->GetFileTypeInfo(&t)) || !matches(t, caps_, kinds_, exact_))
                    continue;
            }
            o->AddRef();
            out[n++] = o;
        }
        if (fetched)
            *fetched = n;
        return n == count ? S_OK : S_FALSE;
    }
    // Goes through Next so that live mode counts matching objects and not vector places. Running
    // out returns S_FALSE with the cursor at the end.
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        for (ULONG i = 0; i < count; ++i) {
            IYqFileTypeObject* o = nullptr;
            if (Next(1, &o, nullptr) != S_OK)
                return S_FALSE;
            o->Release();
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        cursor_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IYqEnumFileTypeFilters** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

protected:
    REFIID interfaceId() const override { return IID_IYqEnumFileTypeFilters; }

private:
    IUnknown* manager_;
    const std::vector<CFileTypeObject*>* live_;
    DWORD caps_, kinds_;
    BOOL exact_;
    size_t cursor_ = 0;
};

class CFileFilterManager : public talun::ComObject<IYqFileFilterManager> {
public:
    CFileFilterManager() : talun::ComObject<IYqFileFilterManager>(1) {}
    ~CFileFilterManager() override
    {
        // The order matters: the objects and their filters go while the list's settings and COM
        // still stand. listed_ and com_ tell how far build() got, so a build that failed halfway
        // is undone too.
        while (!objects_.empty()) {
            objects_.back()->Release();
            objects_.pop_back();
        }
        if (listed_)
            YqReleaseFileTypes();
        if (com_)
            CoUninitialize();
    }
    HRESULT build(DWORD flags);

    // The enumerator walks objects_ itself, not a copy, so the vector must not change once one is
    // out. The caller may release the manager first.
    HRESULT STDMETHODCALLTYPE GetFilterEnum(IYqEnumFileTypeFilters** out, DWORD caps, DWORD kinds,
                                            BOOL exact) override
    {
        if (!out)
            return E_POINTER;
        *out = new (std::nothrow) CFileTypeFilterEnum(static_cast<IYqFileFilterManager*>(this), &objects_, caps,
                                                      kinds, exact);
        return *out ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }

protected:
    REFIID interfaceId() const override { return IID_IYqFileFilterManager; }

private:
    // Wraps and keeps a filter; its templates are prepared and get the
    // object as their site.  The filter's reference passes to the object.
    HRESULT add(CYqFileFilter* builtIn, IYqFileFilter* filter);

    std::vector<CFileTypeObject*> objects_;
    bool com_ = false;
    bool listed_ = false;
};

// Uses up the caller's reference to filter on every path, failure included. Counting from 1, wrap
// makes it 2 and the release brings it back to 1, now held by the object.
HRESULT CFileFilterManager::add(CYqFileFilter* builtIn, IYqFileFilter* filter)
{
    // A plug-in comes with a null builtIn and gets no index. The number is the place in order of
    // adding, separate from the shared list's cookies; the later sort does not renumber it.
    if (builtIn)
        builtIn->setIndex((LONG)objects_.size());
    IYqTemplateFilter* t = nullptr;
    HRESULT hr = S_OK;
    // A filter without templates is no failure here: hr stays S_OK and it is wrapped all the same.
    if (SUCCEEDED(filter->QueryInterface(IID_IYqTemplateFilter, (void**)&t)) && t) {
        hr = t->PrepareTemplates();
        t->Release();
    }
    CFileTypeObject* o = SUCCEEDED(hr) ? wrap(filter) : nullptr;
    // This has to follow wrap, which takes the object's own reference; before it, a filter with a
    // single reference would be gone.
    filter->Release();
    if (FAILED(hr))
        return hr;
    if (!o)
        return E_OUTOFMEMORY;
    objects_.push_back(o);
    o->attach();
    return S_OK;
}

// A built-in filter that fails ends the build at once and leaves what was made to the destructor;
// a plug-in that fails is skipped.
HRESULT CFileFilterManager::build(DWORD flags)
{
    // S_FALSE, for a thread where COM is already initialised, counts as success too and must be
    // balanced.
    com_ = SUCCEEDED(CoInitialize(nullptr));
    // The list's settings and texts serve the manager's filters too.
    YqFindFileTypes(flags);
    // YqFindFileTypes counts a reference and returns S_OK on every path, so its result needs no
    // test. The flags shape the list just when this call is the one that builds it.
    listed_ = true;
    std::vector<PluginRecord> plugins = discoverPlugins();
    // At most six built-in filters join the plug-ins, so the ten spare places cover them and add()
    // never has to grow the vector.
    objects_.reserve(plugins.size() + 10);
    // These are fresh instances, not the shared list's, so the index and site set on them leave
    // the list's filters untouched.
    CYqFileFilter* (*const builtIns[])() = {createWaveFilter, createAiffFilter, createAviFilter};
    for (auto create : builtIns) {
        CYqFileFilter* f = create();
        if (!f)
            return E_OUTOFMEMORY;
        HRESULT hr = add(f, f);
        if (FAILED(hr))
            return hr;
    }
    // MP3 is writable only when the codec component's writer can be made.
    IYqMp3Writer* writer = nullptr;
    if (SUCCEEDED(createMp3Writer(&writer)) && writer) {
        writer->Release();
        CYqFileFilter* f = createMp3Filter();
        if (!f)
            return E_OUTOFMEMORY;
        HRESULT hr = add(f, f);
        if (FAILED(hr))
            return hr;
    }
    for (const PluginRecord& p : plugins) {
        IYqFileFilter* f = nullptr;
        if (FAILED(CoCreateInstance(p.classId, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER,
                                    IID_IYqFileFilter, (void**)&f)) || !f)
            continue;
        IYqTemplateFilter* t = nullptr;
        // Tested here because add() would accept a filter without templates.
        if (FAILED(f->QueryInterface(IID_IYqTemplateFilter, (void**)&t)) || !t) {
            f->Release();  // only types with templates serve rendering
            continue;
        }
        t->Release();
        // The reference to f is spent whether add() succeeded or not, so there is nothing to
        // release on failure.
        if (FAILED(add(nullptr, f)))
            continue;
    }
    if (flags & YQFILETYPES_PROJECT) {
        for (auto create : {createProjectFilter, createEdlFilter}) {
            CYqFileFilter* f = create();
            if (!f)
                return E_OUTOFMEMORY;
            HRESULT hr = add(f, f);
            if (FAILED(hr))
                return hr;
        }
    }
    sortByFilterString(objects_);
    return S_OK;
}

}  // namespace

// The manager's first reference passes to the caller. On failure, releasing it runs the
// destructor, which undoes the partial build, and *out stays null.
YQEXPORT HRESULT YQAPI YqGetFileIOManager(IYqFileFilterManager** out, DWORD flags)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CFileFilterManager* m = new (std::nothrow) CFileFilterManager();
    if (!m)
        return E_OUTOFMEMORY;
    HRESULT hr = m->build(flags);
    if (FAILED(hr)) {
        m->Release();
        return hr;
    }
    *out = m;
    return S_OK;
}

// Takes a snapshot of the shared list but does not build it: while no YqFindFileTypes is in force
// the list is empty, and so is the enumerator, still with S_OK.
YQEXPORT HRESULT YQAPI YqGetFileTypeFilterEnum(IYqEnumFileTypeFilters** out, DWORD caps, DWORD kinds)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    CFileTypeFilterEnum* e = new (std::nothrow) CFileTypeFilterEnum(nullptr, nullptr, caps, kinds, FALSE);
    if (!e)
        return E_OUTOFMEMORY;
    std::vector<YQFILETYPEINFO> types;
    for (LONG i = 0; i < filterCount(); ++i) {
        YQFILETYPEINFO t;
        if (SUCCEEDED(YqFileIO_FillFileTypeInfo(i, &t)) && matches(t, caps, kinds, FALSE))
            types.push_back(t);
    }
    // Sorts plain records before wrapping them, so the strings are fetched once. Case counts here,
    // unlike in sortByFilterString.
    for (size_t i = 0; i + 1 < types.size(); ++i)
        for (size_t j = i + 1; j < types.size(); ++j)
            if (lstrcmpA(types[j].filterString, types[i].filterString) < 0)
                std::swap(types[i], types[j]);
    for (const YQFILETYPEINFO& t : types) {
        // filterIndex carries the cookie through the sort. filterAt adds no reference; wrap takes
        // the one the object needs.
        IYqFileFilter* f = filterAt(t.filterIndex);
        CFileTypeObject* o = f ? wrap(f) : nullptr;
        if (!o)
            continue;
        e->own_.push_back(o);
        o->attach();
    }
    *out = e;
    return S_OK;
}

// graph.cpp - the audio plug-in graph: one chain of DirectShow audio
// plug-ins, run synchronously on the caller's thread, with bypass per
// plug-in and for the chain, modes, the chain state and the stream image.
#include <string.h>
#include "pluginhost.h"
#include "../runtime/kernelstate.h"

namespace talunk::plugins {

HYQLANG kernelLanguage()
{
    return kernelState().language;
}

HINSTANCE kernelInstance()
{
    return kernelState().instance;
}

namespace {

// This is the number a new graph writes at the head of its stream image. loadBody replaces
// version_ with the number it read, so an image of form 1 is saved again as form 1, modes
// included.
constexpr DWORD kImageVersion = 3;
constexpr LONGLONG kDefaultDuration = 3000000;      // 0.3 s
constexpr LONG kLargestBuffer = 0x4000000;          // 64 MB: larger chain buffers are refused
// The sum is 46 bytes, and loadBody adds 4 for the bypass flag of a tagged image. It bounds the
// stored plug-in count: with 500 bytes left in a tagged image, at most 10 records of 50 bytes can
// follow, so a count of 11 is refused before any plug-in is made.
constexpr ULONG kSmallestRecord = 16 + 4 + 2 + 16 + 4 + 4;  // a plug-in record, bypass flag aside

// This is one entry of the list that GetModeCount, GetModeName and SelectMode serve. The list owns
// the entries and their data blocks, and freeModes deletes both.
struct ModeEntry {
    DWORD key;
    WCHAR name[256];
    DWORD dataLength;
    BYTE* data;
    ModeEntry* next;
};

WAVEFORMATEX defaultFormat()
{
    WAVEFORMATEX f = makeFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
    return f;
}

// A chain buffer of this format and duration, or 0 when it is not one the
// host can run.
LONG bufferBytes(const WAVEFORMATEX& f, LONGLONG duration)
{
    // Zero channels, rate or block size would give an empty buffer, so they are refused here, as
    // is a duration that is not positive. Callers read the result 0 as "not usable".
    if (!f.nBlockAlign || !f.nChannels || !f.nSamplesPerSec || duration <= 0)
        return 0;
    // The duration is in units of 100 ns. The half added before the cut to an integer rounds to
    // the nearest frame, and the bytes are then a whole number of frames. For the default format,
    // 3000000 units at 44100 Hz give 13230 frames, and 4 bytes a frame make 52920 bytes.
    long double frames = (long double)duration * 1e-7L * f.nSamplesPerSec + 0.5L;
    long double bytes = (long double)(LONGLONG)frames * f.nBlockAlign;
    // The range is tested while the value is still floating point, so the cast to LONG cannot
    // overflow. A duration too short for one whole frame fails here too.
    if (bytes < f.nBlockAlign || bytes > kLargestBuffer)
        return 0;
    return (LONG)bytes;
}

bool usableFormat(const WAVEFORMATEX& f)
{
    // Only whole-byte samples packed without padding pass: 2 channels of 16 bits need a block of
    // exactly 4 bytes. The bounds on channels and bits also keep that product small. Formats from
    // callers and from stored images both go through this test.
    return f.nChannels >= 1 && f.nChannels <= 64 && f.wBitsPerSample >= 8 && f.wBitsPerSample <= 64 &&
           f.wBitsPerSample % 8 == 0 && f.nBlockAlign == f.nChannels * (f.wBitsPerSample / 8) &&
           f.nSamplesPerSec >= 1000 && f.nSamplesPerSec <= 768000;
}

}  // namespace

// The graph owns a singly linked chain of nodes, each pairing a plug-in with a source proxy at its
// input and a sink proxy at its output. Connect links each sink to the next node's source. Process
// then pushes a sample into the first source, and what leaves the chain reaches the callback
// through toOutput. The pool, allocator, media type and buffer sizes are shared by all nodes and
// renewed by reinit. Changes to a linked chain go through ChainPause, which takes the links down
// first and restores them afterwards.
class Graph final : public ComObject<IYQGraph>, public GraphHost {
public:
    explicit Graph(YQOBJECTRELEASED released = nullptr) : released_(released) { lstrcpyW(name_, L""); }
    ~Graph() override;
    REFIID interfaceId() const override { return IID_IYQGraph; }
    void* queryOther(REFIID riid) override
    {
        // IPersist is answered with the IPersistStreamInit pointer, which derives from it, so both
        // queries give the same address.
        if (IsEqualIID(riid, IID_IPersistStreamInit) || IsEqualIID(riid, IID_IPersist))
            return static_cast<IPersistStreamInit*>(this);
        return nullptr;
    }

    // IPersistStreamInit
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_YqKernel;
        return S_OK;
    }
    // S_OK means "changed" in this interface, so a container that asks will save the graph each
    // time. Nothing here tracks changes.
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(ULARGE_INTEGER* size) override;
    HRESULT STDMETHODCALLTYPE InitNew() override
    {
        // Once Load has succeeded the graph can no longer be initialised as new, which keeps to
        // the persistence contract that an object gets either Load or InitNew.
        if (loaded_)
            return E_UNEXPECTED;
        reinit();
        return S_OK;
    }

    // IYQGraph
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) override
    {
        if (!name)
            return E_POINTER;
        lstrcpynW(name, name_, 256);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSourceName(WCHAR* name) override
    {
        if (!name)
            return E_POINTER;
        lstrcpynW(name, sourceName_, 128);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EditChain(HWND parent, IYQFilterWrapper** out) override;
    HRESULT STDMETHODCALLTYPE WithChainState(YQGRAPHSTATEPROC proc, void* user) override
    {
        // The state lives only for the length of the call. It is freed as soon as proc returns,
        // whatever proc answers, so proc must copy what it wants to keep. The result of proc
        // becomes the result of this method.
        tYQGRAPHSTATE* state = nullptr;
        HRESULT hr = GetChainState(&state);
        if (FAILED(hr))
            return hr;
        hr = proc ? proc(user, state) : E_POINTER;
        YqGraph_FreeChainState(state);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetChainState(tYQGRAPHSTATE** out) override;
    HRESULT STDMETHODCALLTYPE SetChainState(tYQGRAPHSTATE* state) override;
    HRESULT STDMETHODCALLTYPE ShowPropertyDialog(DWORD flags, HWND parent, HWND* out) override
    {
        if (!chain_)
            return S_FALSE;
        return runPropertyDialog(this, flags, parent, out);
    }
    HRESULT STDMETHODCALLTYPE Open(DWORD flags, YQGRAPHCALLBACK callback, DWORD_PTR user) override
    {
        flags_ = flags;
        callback_ = callback;
        user_ = user;
        // A loaded graph keeps the name from its image; one that was not loaded starts under the
        // default name.
        if (!loaded_)
            lstrcpyW(name_, L"New Graph");
        // The pool, format, allocator and modes must exist before the callback hears of the
        // opening, since the callback may at once call back into the graph.
        reinit();
        notify(YQGRAPH_CB_OPENED);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetClock(IReferenceClock* clock) override
    {
        // The new clock is referenced before the old one is released. With the same clock passed
        // twice, the opposite order could drop its last reference and leave clock_ pointing at a
        // destroyed object. A null clock just clears the field.
        if (clock)
            clock->AddRef();
        if (clock_)
            clock_->Release();
        clock_ = clock;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetClock(IReferenceClock** out) override
    {
        if (!out)
            return E_POINTER;
        *out = clock_;
        if (!clock_)
            return E_NOINTERFACE;
        clock_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Connect() override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE Run() override
    {
        // Buffers are committed before any node runs, so that no plug-in starts without them. A
        // success code other than S_OK counts as a failure here and is turned into E_OUTOFMEMORY,
        // so the caller cannot mistake it for a running graph.
        HRESULT hr = pool_ ? pool_->commit() : S_OK;
        if (hr != S_OK)
            return FAILED(hr) ? hr : E_OUTOFMEMORY;
        for (ChainNode* c = chain_; c; c = c->next)
            c->node->run();
        // Process refuses data until this is set. The pending flag makes the first buffer after
        // each start carry a discontinuity, including the restart made by ChainPause after a
        // change of the chain.
        running_ = TRUE;
        discontinuityPending_ = TRUE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Pause() override
    {
        if (pool_)
            pool_->commit();
        for (ChainNode* c = chain_; c; c = c->next)
            c->node->pause();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop(BOOL endOfStream) override
    {
        // The end of stream is sent in at the head of the chain before the nodes are stopped, so
        // it can travel through plug-ins that still run. ChainPause passes FALSE, because a change
        // of the chain does not end the stream.
        if (endOfStream && (built_ & 1) && chainInput_)
            chainInput_->EndOfStream();
        for (ChainNode* c = chain_; c; c = c->next)
            c->node->stop();
        running_ = FALSE;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format) override
    {
        if (!format)
            return E_POINTER;
        if (!mediaType_)
            return S_FALSE;
        // 18 bytes is the packed size of WAVEFORMATEX without extra data. The stored format has
        // cbSize 0, so nothing is cut off.
        memcpy(format, mediaType_->pbFormat, 18);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) override;
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* out) override;
    HRESULT STDMETHODCALLTYPE GetBuffer(BYTE** data, LONG* size) override
    {
        if (!data || !size)
            return E_POINTER;
        *data = nullptr;
        *size = 0;
        // The sample taken here is not released: the caller holds it through its data pointer, and
        // Process finds the sample again from that pointer. When no sample is to be had, the
        // answer is S_FALSE with a null pointer and size 0.
        KernelSample* s = allocator_ ? allocator_->take() : nullptr;
        if (!s)
            return S_FALSE;
        *data = s->header()->data;
        *size = allocProps_.cbBuffer;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(BYTE* data, IMediaSample* sample) override
    {
        if (!data || !sample)
            return S_FALSE;
        // This gives back the reference that toOutput added before it called the callback. The
        // sample pointer alone decides what is released; data is only tested for null.
        sample->Release();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Process(BYTE* data, LONG length, REFERENCE_TIME* mediaTime) override;
    HRESULT STDMETHODCALLTYPE Reserved31(void*, LONG* out) override
    {
        if (out)
            *out = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AddFilterObject(IBaseFilter* filter) override;
    HRESULT STDMETHODCALLTYPE AddFilter(CLSID clsid, const WCHAR* name, IYQFilterWrapper** out) override
    {
        return InsertFilter(clsid, name, out, -1);
    }
    HRESULT STDMETHODCALLTYPE InsertFilter(CLSID clsid, const WCHAR* name, IYQFilterWrapper** out,
                                           int position) override;
    HRESULT STDMETHODCALLTYPE RemoveFilter(IYQFilterWrapper* wrapper) override;
    HRESULT STDMETHODCALLTYPE RemoveAll() override
    {
        Lock lock(cs_);
        // The links are taken down while all nodes are still in the list, since Disconnect walks
        // the chain to unlink them. The chain is not linked again, and the name is overwritten, so
        // callers that want to keep the old name must put it back, as loadBody does.
        bool wasConnected = (built_ & 1) != 0;
        if (wasConnected)
            Disconnect();
        while (chain_)
            dropNode(chain_);
        lstrcpyW(name_, L"Empty Graph");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE MoveFilter(IYQFilterWrapper* wrapper, int delta) override;
    HRESULT STDMETHODCALLTYPE SetBypassAll(BOOL bypass) override
    {
        // Only plug-ins whose state differs are switched. The two negations reduce both values to
        // 0 or 1, so that a bypass value of 5 and a state of 1 compare as equal.
        for (ChainNode* c = chain_; c; c = c->next)
            if (c->node->source_ && !c->node->source_->getBypass() != !bypass)
                c->node->source_->setBypass(bypass);
        // The chain flag is stored after the loop, so a call to bypassActivated during the
        // switching cannot undo it.
        bypassAll_ = bypass ? 1 : 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetModeCount(LONG* count) override
    {
        if (!count)
            return E_POINTER;
        *count = modeCount_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetModeName(DWORD key, WCHAR* name, DWORD length) override
    {
        if (!name)
            return E_POINTER;
        for (ModeEntry* m = modes_; m; m = m->next) {
            if (m->key != key)
                continue;
            // The copy is held to the 256 units of the stored name, however large the caller says
            // its buffer is. With length 0 nothing is written, not even a terminator, and the
            // result is still S_OK.
            DWORD n = length < 256 ? length : 256;
            if (n)
                lstrcpynW(name, m->name, (int)n);
            return S_OK;
        }
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE SelectMode(LONG mode) override
    {
        if (!modes_)
            return E_UNEXPECTED;
        if (mode < 0 || mode >= modeCount_)
            return S_FALSE;
        // Choosing the present mode again changes nothing, so plug-ins that were switched one by
        // one since then keep their state.
        if (mode == selectedMode_)
            return S_OK;
        selectedMode_ = mode;
        // Modes 0 and 1 both let every plug-in run, and mode 2 bypasses them all. Going from 0 to
        // 1 therefore changes only the number that GetSelectedMode reports.
        if (mode == 0 || mode == 1)
            SetBypassAll(FALSE);
        else if (mode == 2)
            SetBypassAll(TRUE);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSelectedMode(LONG* mode) override
    {
        if (!mode)
            return E_POINTER;
        *mode = selectedMode_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetPackageInfo(tFXPACKAGEINFO* info) override
    {
        if (!info)
            return E_POINTER;
        // Without stored information only the id is written, as GUID_NULL, and the other fields of
        // the caller's structure stay as they were. Callers must look at the id before they use
        // the rest.
        if (package_)
            *info = *package_;
        else
            info->id = GUID_NULL;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPackageInfo(const tFXPACKAGEINFO* info) override
    {
        if (!info)
            return E_POINTER;
        if (!package_) {
            package_ = new (std::nothrow) tFXPACKAGEINFO();
            if (!package_)
                return E_FAIL;
        }
        *package_ = *info;
        // The caller's name may lack a terminator; the stored copy is given one, so that later
        // readers find an end.
        package_->name[259] = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumYQFilterWrapper** out) override;
    BOOL STDMETHODCALLTYPE SetClearOnLoadFailure(BOOL clear) override
    {
        BOOL old = clearOnLoadFailure_;
        clearOnLoadFailure_ = clear;
        return old;
    }
    BOOL STDMETHODCALLTYPE SetReportLoadFailures(BOOL report) override
    {
        BOOL old = reportLoadFailures_;
        reportLoadFailures_ = report;
        return old;
    }

    // GraphHost
    void toOutput(IMediaSample* sample) override;
    IReferenceClock* clock() const override { return clock_; }
    void bypassActivated() override
    {
        // The chain flag means that the whole chain is bypassed. Once a single plug-in changes its
        // state on its own that no longer holds, so the flag is dropped while the other plug-ins
        // stay as they are.
        if (bypassAll_)
            bypassAll_ = 0;
    }
    BufferPool* bufferPool() const override { return pool_; }
    DWORD graphFlags() const override { return flags_; }
    const AM_MEDIA_TYPE* graphType() const override { return mediaType_; }
    const ALLOCATOR_PROPERTIES& graphProps() const override { return allocProps_; }

    // For the dialogs.
    bool connected() const { return (built_ & 1) != 0; }
    void setDialogOpen(BOOL open) { dialogOpen_ = open; }
    void notify(DWORD code)
    {
        // Events without audio use the same callback as buffers, with null for sample and data and
        // a length of 0. Without a callback the event is dropped.
        if (callback_)
            callback_(this, code, user_, nullptr, nullptr, 0, FALSE);
    }

private:
    void reinit();
    bool computeProps();
    void createModes();
    void freeModes();
    HRESULT addNode(IBaseFilter* plugin, const CLSID& clsid, const WCHAR* name, int position,
                    IYQFilterWrapper** out);
    ChainNode* makeChainNode(PluginNode* node, const CLSID& clsid, const WCHAR* name);
    void insertChainNode(ChainNode* c, int position);
    void dropNode(ChainNode* c);
    ChainNode* findWrapper(IYQFilterWrapper* wrapper, int* position);
    HRESULT loadBody(IStream* stream, const ListedPlugins& listed);

    DWORD version_ = kImageVersion;
    // Bit 0 says that the chain is linked, that is, that Connect has run and Disconnect has not.
    // While it is set, SetFormat refuses and reinit leaves the nodes alone.
    DWORD built_ = 0;
    BOOL running_ = FALSE;
    BOOL dialogOpen_ = FALSE;
    BOOL loaded_ = FALSE;
    // Run sets this, and the first buffer processed in place without a media time uses it up.
    BOOL discontinuityPending_ = FALSE;
    // When set, one plug-in that fails to load empties the whole chain and fails Load. When clear,
    // the plug-ins that did load are kept and Load succeeds.
    BOOL clearOnLoadFailure_ = TRUE;
    BOOL reportLoadFailures_ = FALSE;
    WCHAR sourceName_[128] = {};
    CriticalSection cs_;
    WCHAR name_[256];
    LONGLONG duration_ = kDefaultDuration;
    AM_MEDIA_TYPE* mediaType_ = nullptr;
    ALLOCATOR_PROPERTIES allocProps_{};
    BufferPool* pool_ = nullptr;
    PoolAllocator* allocator_ = nullptr;
    // Both ends of the linked chain are held with a reference of their own, from Connect until
    // Disconnect. They are null while the chain is not linked.
    SourceProxy* chainInput_ = nullptr;
    SinkProxy* chainOutput_ = nullptr;
    ChainNode* chain_ = nullptr;
    LONG count_ = 0;
    // -1 means no limit. As count_ never falls below 0, the test count_ == maxCount_ is then never
    // true. A limit of 0 lets no plug-in be added through InsertFilter or AddFilterObject.
    LONG maxCount_ = -1;
    DWORD flags_ = 0;
    YQGRAPHCALLBACK callback_ = nullptr;
    DWORD_PTR user_ = 0;
    DWORD bypassAll_ = 0;
    LONG modeCount_ = 0;
    LONG selectedMode_ = -1;
    ModeEntry* modes_ = nullptr;
    tFXPACKAGEINFO* package_ = nullptr;
    IReferenceClock* clock_ = nullptr;
    YQOBJECTRELEASED released_;       // told when a graph of the class factory goes

    friend class WrapperEnum;
    friend class ChainPause;
};

// ---- the wrapper enumerator --------------------------------------------------

class WrapperEnum final : public ComObject<IEnumYQFilterWrapper> {
public:
    // The walk runs over the graph's own nodes, from the head of the chain at the time of the
    // call, and not over a copy of the list.
    explicit WrapperEnum(ChainNode* first) : first_(first), at_(first) {}
    REFIID interfaceId() const override { return IID_IEnumYQFilterWrapper; }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IYQFilterWrapper** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        ULONG n = 0;
        while (n < count && at_) {
            // A wrapper that does not give the interface is passed over without using up a place,
            // so the filled entries of out have no gaps. Each pointer handed out carries a
            // reference that the caller must release.
            if (SUCCEEDED(at_->wrapper->QueryInterface(IID_IYQFilterWrapper, (void**)&out[n])))
                ++n;
            at_ = at_->next;
        }
        if (fetched)
            *fetched = n;
        // S_OK means that the full number was delivered. A shorter result gives S_FALSE, and so
        // does a request for 0 entries.
        return n == count && count > 0 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        while (count-- && at_)
            at_ = at_->next;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        at_ = first_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumYQFilterWrapper**) override { return E_NOTIMPL; }

private:
    ChainNode* first_;
    ChainNode* at_;
};

// Stops and disconnects a running, connected chain for a change of its
// plug-ins, and connects and runs it again when the change is done.
class ChainPause {
public:
    // The two states are noted before anything is stopped, since Stop and Disconnect clear the
    // very fields they are read from. Callers create this object after their Lock, so it is
    // destroyed first and the chain is linked and running again before the lock is given up.
    explicit ChainPause(Graph* g) : g_(g), running_(g->running_), connected_((g->built_ & 1) != 0)
    {
        if (running_)
            g_->Stop(FALSE);
        if (connected_)
            g_->Disconnect();
    }
    ~ChainPause()
    {
        // Linking comes before running, the reverse of the constructor. If the change left the
        // chain empty, Connect answers S_FALSE and the graph stays unlinked; Process then hands
        // its input straight to toOutput, and a plug-in added later needs a new call of Connect to
        // be heard.
        if (connected_)
            g_->Connect();
        if (running_)
            g_->Run();
    }

private:
    Graph* g_;
    bool running_;
    bool connected_;
};

// ---- lifetime ------------------------------------------------------------------

Graph::~Graph()
{
    // The teardown order matters: the links go first, while every node is still in the list, then
    // the nodes, then the allocator and the pool whose buffers they used.
    Disconnect();
    while (chain_)
        dropNode(chain_);
    if (chainInput_)
        chainInput_->Release();
    if (chainOutput_)
        chainOutput_->Release();
    if (allocator_)
        allocator_->Release();
    if (pool_)
        pool_->release();
    freeMediaType(mediaType_);
    freeModes();
    delete package_;
    if (clock_)
        clock_->Release();
    // This comes last, when everything the graph held has been given up. The pointer tells the
    // receiver which graph has gone and must not be used to call it.
    if (released_)
        released_(static_cast<IYQGraph*>(this));
}

bool Graph::computeProps()
{
    const WAVEFORMATEX* f = waveFormatOf(mediaType_);
    // The sizes follow from the media type and the duration, and an unusable pair leaves the old
    // sizes untouched. For 0.3 s of 16-bit stereo at 44100 Hz the result is 4 buffers of 52920
    // bytes, aligned to the 4-byte frame.
    LONG bytes = f ? bufferBytes(*f, duration_) : 0;
    if (!bytes)
        return false;
    allocProps_.cBuffers = 4;
    allocProps_.cbBuffer = bytes;
    allocProps_.cbAlign = f->nBlockAlign;
    allocProps_.cbPrefix = 0;
    return true;
}

void Graph::reinit()
{
    if (!pool_) {
        pool_ = new (std::nothrow) BufferPool();
        if (!pool_)
            return;
    }
    // Without a format the default is set, and SetFormat calls this method again once mediaType_
    // is filled. That inner call does the rest of the work, so the outer one returns; the two
    // cannot go round endlessly because the second pass finds a type.
    if (!mediaType_) {
        WAVEFORMATEX def = defaultFormat();
        SetFormat(&def);
        return;
    }
    computeProps();
    // The pool is told the new sizes before the allocator is reset or made. An existing allocator
    // is reset rather than replaced, so the pointer in allocator_ stays the same.
    pool_->setBaseProperties(allocProps_);
    if (allocator_)
        pool_->resetAllocator(allocator_, flags_, allocProps_);
    else
        allocator_ = pool_->createAllocator(flags_, allocProps_);
    // Nodes take up the new type only while the chain is not linked. Each is disconnected,
    // prepared and connected again; this is the connection between a plug-in and its own proxies,
    // not the link to its neighbours, which Connect makes.
    if (!(built_ & 1)) {
        for (ChainNode* c = chain_; c; c = c->next) {
            c->node->disconnect();
            c->node->prepare(mediaType_, allocator_);
            c->node->connect();
        }
    }
    if (!modes_)
        createModes();
}

void Graph::createModes()
{
    // The tail pointer appends each entry, so the list runs in the order of the keys 0, 1 and 2.
    // The names are the kernel strings 4, 5 and 6 in the current language, fixed at this moment; a
    // later change of language does not reach them.
    ModeEntry** tail = &modes_;
    for (DWORD key = 0; key < 3; ++key) {
        ModeEntry* m = new (std::nothrow) ModeEntry();
        if (!m)
            break;
        m->key = key;
        toWide(YqGetString(kernelLanguage(), 4 + key), m->name, 256);
        *tail = m;
        tail = &m->next;
    }
    modeCount_ = 3;
    selectedMode_ = 0;
}

void Graph::freeModes()
{
    while (modes_) {
        ModeEntry* m = modes_;
        modes_ = m->next;
        delete[] m->data;
        delete m;
    }
}

HRESULT STDMETHODCALLTYPE Graph::SetFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return E_POINTER;
    // The format of a linked chain cannot be changed. The caller must call Disconnect first, and
    // S_FALSE tells it that nothing was done.
    if (built_ & 1)
        return S_FALSE;
    WAVEFORMATEX f{};
    // Only the fixed 18 bytes are taken and cbSize is cleared, so extra data behind the caller's
    // structure is ignored and never looked for later.
    memcpy(&f, format, 18);
    f.cbSize = 0;
    if (!usableFormat(f) || !bufferBytes(f, duration_))
        return E_INVALIDARG;
    // The new type is built before the old one is freed, so a lack of memory leaves the graph with
    // its former format.
    AM_MEDIA_TYPE* t = makeAudioType(f);
    if (!t)
        return E_OUTOFMEMORY;
    Lock lock(cs_);
    freeMediaType(mediaType_);
    mediaType_ = t;
    reinit();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Graph::SetParam(DWORD id, void* value)
{
    // The count can be read but not set, so its id skips the null test and falls through to
    // E_NOTIMPL, as do ids beyond the known ones.
    if (!value && id <= YQGRAPH_PARAM_BYPASSALL && id != YQGRAPH_PARAM_COUNT)
        return E_POINTER;
    switch (id) {
    case YQGRAPH_PARAM_DURATION: {
        // The value is read as two DWORDs, low half first, which needs no 8-byte alignment of the
        // caller's memory. The halves 3000000 and 0 give 0.3 s.
        DWORD* halves = (DWORD*)value;
        LONGLONG d = (LONGLONG)(((ULONGLONG)halves[1] << 32) | halves[0]);
        const WAVEFORMATEX* f = waveFormatOf(mediaType_);
        // The duration is tried against the present format before it is stored, so duration_ and
        // mediaType_ remain a pair that bufferBytes accepts.
        if (d <= 0 || (f && !bufferBytes(*f, d)))
            return E_INVALIDARG;
        duration_ = d;
        reinit();
        return S_OK;
    }
    case YQGRAPH_PARAM_MAXCOUNT: {
        // Any negative value is stored as -1, no limit. A limit below the present count is refused
        // rather than cutting the chain: with 3 plug-ins a limit of 2 gives S_FALSE, and 3 is
        // accepted.
        LONG v = *(LONG*)value;
        if (v < 0) {
            maxCount_ = -1;
            return S_OK;
        }
        if (v < count_)
            return S_FALSE;
        maxCount_ = v;
        return S_OK;
    }
    case YQGRAPH_PARAM_NAME:
        lstrcpynW(name_, (const WCHAR*)value, 256);
        return S_OK;
    case YQGRAPH_PARAM_BYPASSALL:
        return SetBypassAll(*(DWORD*)value);
    default:
        return E_NOTIMPL;
    }
}

HRESULT STDMETHODCALLTYPE Graph::GetParam(DWORD id, void* out)
{
    if (!out && id <= YQGRAPH_PARAM_BYPASSALL)
        return E_POINTER;
    switch (id) {
    case YQGRAPH_PARAM_DURATION:
        ((DWORD*)out)[0] = (DWORD)(duration_ & 0xFFFFFFFF);
        ((DWORD*)out)[1] = (DWORD)((ULONGLONG)duration_ >> 32);
        return S_OK;
    case YQGRAPH_PARAM_MAXCOUNT:
        *(LONG*)out = maxCount_;
        return S_OK;
    case YQGRAPH_PARAM_COUNT:
        *(LONG*)out = count_;
        return S_OK;
    case YQGRAPH_PARAM_NAME:
        lstrcpynW((WCHAR*)out, name_, 256);
        return S_OK;
    case YQGRAPH_PARAM_BYPASSALL:
        *(DWORD*)out = bypassAll_;
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}

// ---- connecting and processing -------------------------------------------------

HRESULT STDMETHODCALLTYPE Graph::Connect()
{
    Lock lock(cs_);
    // Connecting twice is harmless and gives S_OK. An empty chain gives S_FALSE and stays
    // unlinked.
    if ((built_ & 1) || !chain_)
        return (built_ & 1) ? S_OK : S_FALSE;
    chainInput_ = chain_->node->source_;
    chainInput_->AddRef();
    for (ChainNode* c = chain_; c; c = c->next) {
        // The last sink gets no link.
        if (c->next)
            c->node->sink_->link(c->next->node->source_);
        built_ |= 1;
        // chainOutput_ moves along with the loop: each sink is referenced, the one before it
        // released, and after the last turn it holds the sink at the end of the chain. With
        // plug-ins A, B and C it passes from A to B and rests on C.
        c->node->sink_->AddRef();
        if (chainOutput_)
            chainOutput_->Release();
        chainOutput_ = c->node->sink_;
    }
    notify(YQGRAPH_CB_CONNECTED);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Graph::Disconnect()
{
    Lock lock(cs_);
    if (built_ & 1) {
        if (chainInput_)
            chainInput_->Release();
        chainInput_ = nullptr;
        // Every sink is unlinked by walking chain_, so the list must still be the one that Connect
        // linked. Anything that adds, removes or moves nodes has to disconnect first.
        for (ChainNode* c = chain_; c; c = c->next)
            c->node->sink_->unlink();
        if (chainOutput_)
            chainOutput_->Release();
        chainOutput_ = nullptr;
        built_ &= ~1u;
        if (pool_)
            pool_->decommit();
        notify(YQGRAPH_CB_DISCONNECTED);
    } else if (pool_) {
        // Run commits the pool even when no chain is linked, so the pool is decommitted on this
        // path too.
        pool_->decommit();
    }
    return S_OK;
}

void Graph::toOutput(IMediaSample* sample)
{
    // The lock is taken again on the same thread when Process is the caller, which a Windows
    // critical section allows. The callback below runs with the lock held.
    Lock lock(cs_);
    IMediaSample* s = sample;
    KernelSample* wrapper = nullptr;
    IYQMediaSample* kernel = nullptr;
    if (SUCCEEDED(sample->QueryInterface(IID_IYQMediaSample, (void**)&kernel)) && kernel) {
        // The query only finds out what kind of sample this is. Its reference can go at once,
        // because the caller keeps the sample alive for the length of this call.
        kernel->Release();
    } else {
        // The callback always receives one of the kernel's samples.
        wrapper = allocator_ ? allocator_->take() : nullptr;
        // When the allocator has no sample to spare, this buffer is dropped without a report and
        // the callback does not hear of it.
        if (!wrapper)
            return;
        wrapper->Wrap(sample);
        s = wrapper;
    }
    if (callback_) {
        BYTE* data = nullptr;
        s->GetPointer(&data);
        LONG length = s->GetActualDataLength();
        BOOL discontinuity = s->IsDiscontinuity() == S_OK;
        // This reference belongs to the callback's owner, who gives it back with ReleaseBuffer
        // once done with the data. It also keeps a wrapper sample alive after the release at the
        // end of this method.
        s->AddRef();
        callback_(this, YQGRAPH_CB_BUFFER, user_, s, data, length, discontinuity);
    }
    if (wrapper)
        wrapper->Release();
}

HRESULT STDMETHODCALLTYPE Graph::Process(BYTE* data, LONG length, REFERENCE_TIME* mediaTime)
{
    if (!running_)
        return E_UNEXPECTED;
    Lock lock(cs_);
    // Without copy mode the data is processed in place: the pointer must be one that GetBuffer
    // gave out, since the sample is looked up from it. Copy mode takes any memory and cuts it into
    // samples of the graph.
    if (!(flags_ & YQGRAPH_COPYMODE)) {
        KernelSample* s = pool_ ? pool_->sampleOfData(data) : nullptr;
        if (!s)
            return E_INVALIDARG;  // not a buffer of this graph
        // The caller may fill less than the whole buffer, but never claim more than the sample
        // holds.
        if (length < 0 || length > s->GetSize())
            return E_INVALIDARG;
        // A given time marks a jump in the stream, so the sample is flagged as a discontinuity.
        // Without one, only the first buffer after Run is flagged, with media time 0, and all
        // later ones count as continuous.
        if (mediaTime) {
            s->SetMediaTime(mediaTime, mediaTime);
            s->SetDiscontinuity(TRUE);
        } else if (discontinuityPending_) {
            LONGLONG zero = 0;
            s->SetMediaTime(&zero, &zero);
            s->SetDiscontinuity(TRUE);
            discontinuityPending_ = FALSE;
        } else {
            s->SetDiscontinuity(FALSE);
        }
        s->SetActualDataLength(length);
        // A graph without a linked chain still delivers: the input goes unchanged to the callback.
        if ((built_ & 1) && chainInput_)
            chainInput_->deliver(s);
        else
            toOutput(s);
        // The sample goes back after the chain has run. The caller must not use the data pointer
        // again after a successful call and has to fetch a new one with GetBuffer.
        s->Release();
        return S_OK;
    }
    if (length > 0 && !data)
        return E_POINTER;
    LONG offset = 0;
    while (offset < length) {
        KernelSample* s = allocator_ ? allocator_->take() : nullptr;
        if (!s)
            return E_OUTOFMEMORY;
        // Each piece fills one sample at most, and the smaller of the two sizes is used so that a
        // piece overruns neither. With buffers of 52920 bytes, an input of 100000 bytes goes
        // through as 52920 and then 47080. A length of 0 or less sends nothing and gives S_OK.
        LONG n = length - offset;
        LONG room = allocator_->current().cbBuffer < s->GetSize() ? allocator_->current().cbBuffer : s->GetSize();
        if (n > room)
            n = room;
        memcpy(s->header()->data, data + offset, (size_t)n);
        s->SetActualDataLength(n);
        offset += n;
        if ((built_ & 1) && chainInput_)
            chainInput_->deliver(s);
        else
            toOutput(s);
        s->Release();
    }
    return S_OK;
}

// ---- the chain -----------------------------------------------------------------

ChainNode* Graph::makeChainNode(PluginNode* node, const CLSID& clsid, const WCHAR* name)
{
    ChainNode* c = new (std::nothrow) ChainNode();
    FilterWrapper* w = c ? new (std::nothrow) FilterWrapper() : nullptr;
    // This test covers both allocations: without a node no wrapper is attempted, and deleting a
    // null node does nothing. On failure the plug-in node stays with the caller, who must destroy
    // it.
    if (!w) {
        delete c;
        return nullptr;
    }
    c->node = node;
    c->clsid = clsid;
    if (name)
        lstrcpynW(c->name, name, 256);
    // The chain node holds this reference to the wrapper. A client may hold others, so dropNode
    // detaches the wrapper before it releases it, and the wrapper may outlive the node.
    w->AddRef();
    w->attach(c);
    c->wrapper = w;
    return c;
}

void Graph::insertChainNode(ChainNode* c, int position)
{
    // The index comes from the count and not from the place in the list: a plug-in put at position
    // 0 of a chain of two gets index 2. The order of processing is that of the list alone.
    c->index = count_++;
    ChainNode** at = &chain_;
    int i = 0;
    // The walk stops on the link to be rewritten, so the head needs no special case. In a chain A,
    // B position 1 lands between the two; a negative position, or one beyond the end, appends.
    while (*at && (position < 0 || i < position)) {
        at = &(*at)->next;
        ++i;
    }
    c->next = *at;
    *at = c;
}

void Graph::dropNode(ChainNode* c)
{
    ChainNode** at = &chain_;
    while (*at && *at != c)
        at = &(*at)->next;
    // A node that is not in the list is left alone and the count stays right.
    if (!*at)
        return;
    *at = c->next;
    // The plug-in is taken out before its node is destroyed, and the wrapper is detached before
    // the chain node it refers to is deleted. The caller must already have taken down the links to
    // the neighbours.
    if (c->node->plugin_)
        c->node->RemoveFilter(c->node->plugin_);
    c->node->destroy();
    c->wrapper->detach();
    c->wrapper->Release();
    delete c;
    --count_;
}

ChainNode* Graph::findWrapper(IYQFilterWrapper* wrapper, int* position)
{
    int i = 0;
    for (ChainNode* c = chain_; c; c = c->next, ++i) {
        // Wrappers are told apart by address alone and the given pointer is never called, so a
        // pointer that does not belong to this graph is simply not found.
        if (static_cast<IYQFilterWrapper*>(c->wrapper) == wrapper) {
            if (position)
                *position = i;
            return c;
        }
    }
    return nullptr;
}

HRESULT Graph::addNode(IBaseFilter* plugin, const CLSID& clsid, const WCHAR* name, int position,
                       IYQFilterWrapper** out)
{
    // A plug-in may be added before Open or InitNew was called; the default format, the pool and
    // the allocator are then made here.
    if (!mediaType_ || !allocator_)
        reinit();
    if (!pool_ || !mediaType_)
        return E_OUTOFMEMORY;
    PluginNode* node = new (std::nothrow) PluginNode(this);
    PoolAllocator* a = node ? pool_->createAllocator(flags_, allocProps_) : nullptr;
    if (!a) {
        if (node)
            node->Release();
        return E_OUTOFMEMORY;
    }
    // Every step from here on has its own way back: the plug-in is taken out first if it had been
    // put in, and then the node is destroyed. The chain is touched only at the end, so a failure
    // leaves it as it was.
    HRESULT hr = node->prepare(mediaType_, a);
    a->Release();
    if (FAILED(hr)) {
        node->destroy();
        return E_FAIL;
    }
    hr = node->AddFilter(plugin, name ? name : L"");
    // Any answer other than S_OK stops the insertion and is passed on as it is, so callers must
    // test for S_OK and not merely for success.
    if (hr != S_OK) {
        if (node->plugin_)
            node->RemoveFilter(node->plugin_);
        node->destroy();
        return hr;
    }
    if (FAILED(node->connect())) {
        node->RemoveFilter(plugin);
        node->destroy();
        return E_FAIL;
    }
    ChainNode* c = makeChainNode(node, clsid, name);
    if (!c) {
        node->RemoveFilter(plugin);
        node->destroy();
        return E_OUTOFMEMORY;
    }
    insertChainNode(c, position);
    if (out)
        c->wrapper->QueryInterface(IID_IYQFilterWrapper, (void**)out);
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Graph::InsertFilter(CLSID clsid, const WCHAR* name, IYQFilterWrapper** out, int position)
{
    if (out)
        *out = nullptr;
    // A full chain is reported before it is stopped, so a refused insertion does not interrupt the
    // sound.
    if (count_ == maxCount_)
        return S_FALSE;
    Lock lock(cs_);
    // The pause lasts for the whole creation of the plug-in. It ends on every way out, so the old
    // chain is linked and runs again even when creation fails.
    ChainPause pause(this);
    resetFloatingPoint();
    IBaseFilter* plugin = nullptr;
    HRESULT hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER, IID_IBaseFilter,
                                  (void**)&plugin);
    if (SUCCEEDED(hr) && plugin) {
        hr = addNode(plugin, clsid, name, position, out);
        plugin->Release();
        // The graph takes the name of the plug-in inserted last, but only when the insertion
        // worked and a name was given.
        if (hr == S_OK && name)
            lstrcpynW(name_, name, 256);
    } else if (SUCCEEDED(hr)) {
        hr = E_NOINTERFACE;
    }
    return hr;
}

HRESULT STDMETHODCALLTYPE Graph::AddFilterObject(IBaseFilter* filter)
{
    if (!filter)
        return E_POINTER;
    if (count_ == maxCount_)
        return S_FALSE;
    Lock lock(cs_);
    ChainPause pause(this);
    // A filter that does not tell its class is kept under GUID_NULL. This id goes into the stream
    // image and the chain state, from which such a plug-in cannot be created again.
    CLSID clsid = GUID_NULL;
    IPersist* persist = nullptr;
    if (SUCCEEDED(filter->QueryInterface(IID_IPersist, (void**)&persist)) && persist) {
        persist->GetClassID(&clsid);
        persist->Release();
    }
    HRESULT hr = addNode(filter, clsid, nullptr, -1, nullptr);
    return hr;
}

HRESULT STDMETHODCALLTYPE Graph::RemoveFilter(IYQFilterWrapper* wrapper)
{
    Lock lock(cs_);
    ChainNode* c = findWrapper(wrapper, nullptr);
    // An unknown wrapper counts as already removed, so the answer is S_OK and the chain is not
    // stopped.
    if (!c)
        return S_OK;
    // The neighbours are linked anew around the removed plug-in.
    ChainPause pause(this);
    dropNode(c);
    if (!chain_)
        lstrcpyW(name_, L"New Graph");
    // The pause has already unlinked the chain, so this prepares and connects each remaining node
    // afresh before the destructor of the pause links them again.
    reinit();
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Graph::MoveFilter(IYQFilterWrapper* wrapper, int delta)
{
    Lock lock(cs_);
    if (count_ < 2)
        return S_FALSE;
    int position = 0;
    ChainNode* c = findWrapper(wrapper, &position);
    if (!c)
        return E_INVALIDARG;
    // The sum is made in 64 bits, so that a very large delta cannot overflow into a valid
    // position. All refusals, and a move by 0, return before the chain is stopped.
    LONGLONG target = (LONGLONG)position + delta;
    if (target < 0 || target > count_ - 1)
        return E_INVALIDARG;
    if (target == position)
        return S_OK;
    ChainPause pause(this);
    // The node is unlinked first and the target counted in the shortened list. Moving A by 1 in A,
    // B, C leaves B, C; one step on, A goes in behind B, which gives B, A, C. Only the list order
    // changes: the nodes and their index values stay.
    ChainNode** at = &chain_;
    while (*at != c)
        at = &(*at)->next;
    *at = c->next;
    at = &chain_;
    for (LONGLONG i = 0; i < target && *at; ++i)
        at = &(*at)->next;
    c->next = *at;
    *at = c;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Graph::EnumFilters(IEnumYQFilterWrapper** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    WrapperEnum* e = new (std::nothrow) WrapperEnum(chain_);
    if (!e)
        return E_OUTOFMEMORY;
    e->AddRef();
    *out = e;
    return S_OK;
}

// ---- the chain state -----------------------------------------------------------

HRESULT STDMETHODCALLTYPE Graph::GetChainState(tYQGRAPHSTATE** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    tYQGRAPHSTATE* state = (tYQGRAPHSTATE*)GlobalAlloc(GPTR, sizeof(tYQGRAPHSTATE));
    if (!state)
        return E_OUTOFMEMORY;
    HRESULT hr = YqList_CreateExZ(&state->items, sizeof(void*), 0, 0, YQLIST_OPT_OWNSITEMS, nullptr, nullptr,
                                  nullptr);
    // Until the list exists the state is a bare block, so it is freed directly here. Later
    // failures go through YqGraph_FreeChainState, which also frees the items gathered so far.
    if (FAILED(hr)) {
        GlobalFree(state);
        return hr;
    }
    for (ChainNode* c = chain_; c && SUCCEEDED(hr); c = c->next) {
        tYQGRAPHSTATEITEM item{};
        item.clsid = c->clsid;
        toAnsi(c->node->info_.achName, item.name, sizeof item.name);
        IStream* stream = nullptr;
        hr = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
        if (FAILED(hr))
            break;
        // A plug-in without a persistence interface is stored with no data, and so is one that
        // writes nothing. The stream position after Save gives the size of the data.
        if (c->node->persist_)
            c->node->persist_->Save(stream, FALSE);
        ULONG size = (ULONG)streamPosition(stream);
        item.dataSize = size;
        // At least 1 byte is asked for, because a null pointer is read as a lack of memory below,
        // which an empty state is not.
        item.data = GlobalAlloc(GPTR, size ? size : 1);
        item.flagsSize = 4;
        item.flags = (DWORD*)GlobalAlloc(GPTR, 4);
        if (!item.data || !item.flags) {
            hr = E_OUTOFMEMORY;
        } else {
            seekTo(stream, 0);
            if (size)
                hr = readExact(stream, item.data, size);
            *item.flags = c->node->source_ && c->node->source_->getBypass() ? 1 : 0;
        }
        stream->Release();
        if (SUCCEEDED(hr))
            hr = YqList_AllocAndInsertItem(state->items, &item, sizeof item, -1, nullptr);
        // The two blocks belong to the list only once the item is in it. If that fails nobody else
        // knows them, so they are freed here.
        if (FAILED(hr)) {
            if (item.data)
                GlobalFree(item.data);
            if (item.flags)
                GlobalFree(item.flags);
            break;
        }
        ++state->count;
    }
    if (FAILED(hr)) {
        YqGraph_FreeChainState(state);
        return hr;
    }
    *out = state;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Graph::SetChainState(tYQGRAPHSTATE* state)
{
    if (!state)
        return E_POINTER;
    // The old chain is dropped before the new one is built, so a failure below does not bring it
    // back. The graph is left unlinked, and the caller has to call Connect afterwards.
    RemoveAll();
    HRESULT last = S_OK;
    LONG n = state->items ? state->items->count : 0;
    for (LONG i = 0; i < n; ++i) {
        const tYQGRAPHSTATEITEM* item = ((tYQGRAPHSTATEITEM**)state->items->storage)[i];
        if (!item)
            continue;
        char name[260];
        lstrcpynA(name, item->name, sizeof name);
        WCHAR wide[260];
        toWide(name, wide, 260);
        IYQFilterWrapper* w = nullptr;
        HRESULT hr = AddFilter(item->clsid, wide, &w);
        // One plug-in that fails does not stop the others: the user is told, the error is
        // remembered and the loop goes on. S_FALSE from a full chain also lands here and becomes
        // E_FAIL, so that the caller sees a failure. The last error is the one returned.
        if (hr != S_OK) {
            if (w)
                w->Release();
            YqMsgBox(nullptr, MB_ICONEXCLAMATION | MB_OK,
                     hr == REGDB_E_CLASSNOTREG
                         ? "The Plug-in '%s' failed to load.  Please make sure the plug-in is properly installed."
                         : "The Plug-in '%s' failed to load",
                     name);
            last = FAILED(hr) ? hr : E_FAIL;
            continue;
        }
        if (item->data && item->dataSize) {
            IStream* stream = nullptr;
            HRESULT s = CreateStreamOnHGlobal(nullptr, TRUE, &stream);
            if (SUCCEEDED(s))
                s = writeExact(stream, item->data, item->dataSize);
            if (SUCCEEDED(s))
                s = seekTo(stream, 0);
            // A stream that cannot be made or filled ends the whole call at once, unlike a plug-in
            // that fails to load. The plug-ins added so far stay in the chain.
            if (FAILED(s)) {
                if (stream)
                    stream->Release();
                w->Release();
                return s;
            }
            IPersistStream* p = nullptr;
            if (SUCCEEDED(w->QueryFilterInterface(IID_IPersistStream, (void**)&p)) && p) {
                // The result is not looked at: a plug-in that rejects its stored state stays in
                // the chain with its own defaults.
                p->Load(stream);
                p->Release();
            }
            stream->Release();
        }
        if (item->flags && item->flagsSize >= 4)
            w->SetBypassed(*item->flags & 1);
        w->Release();
    }
    return last;
}

// ---- the stream image ----------------------------------------------------------

HRESULT STDMETHODCALLTYPE Graph::GetSizeMax(ULARGE_INTEGER* size)
{
    if (!size)
        return E_POINTER;
    // The terms stand in the order in which Save writes them, with the chain bypass flag last. An
    // empty graph named "New Graph" needs 4 + 16 + 4 + 20 + 8 + 18 + 16 = 86 bytes. A field added
    // to Save must be added here and in loadBody as well.
    ULONGLONG n = 4 + 16 + 4 + (ULONGLONG)(lstrlenW(name_) + 1) * 2 + 8 + 18 + 4 + 4 + 4 + 4;
    for (ChainNode* c = chain_; c; c = c->next)
        n += 16 + 4 + c->node->recordSize();
    if (version_ == 1) {
        n += 8;
        for (ModeEntry* m = modes_; m; m = m->next)
            n += 4 + 4 + (ULONGLONG)lstrlenW(m->name) * 2 + 4 + m->dataLength;
    }
    size->QuadPart = n;
    return S_OK;
}

HRESULT STDMETHODCALLTYPE Graph::Save(IStream* stream, BOOL)
{
    if (!stream)
        return E_POINTER;
    WAVEFORMATEX format = defaultFormat();
    if (mediaType_)
        memcpy(&format, mediaType_->pbFormat, 18);
    // The stored length counts bytes and includes the terminator, so a name of 9 letters gives 20.
    DWORD nameBytes = (DWORD)(lstrlenW(name_) + 1) * 2;
    HRESULT hr = writeExact(stream, &version_, 4);
    if (SUCCEEDED(hr))
        hr = writeExact(stream, &YQGRAPH_IMAGE_TAG, 16);
    if (SUCCEEDED(hr))
        hr = writeExact(stream, &nameBytes, 4);
    if (SUCCEEDED(hr))
        hr = writeExact(stream, name_, nameBytes);
    if (SUCCEEDED(hr))
        hr = writeExact(stream, &duration_, 8);
    if (SUCCEEDED(hr))
        hr = writeExact(stream, &format, 18);
    if (SUCCEEDED(hr))
        hr = writeExact(stream, &flags_, 4);
    if (SUCCEEDED(hr))
        hr = writeExact(stream, &count_, 4);
    if (SUCCEEDED(hr))
        hr = writeExact(stream, &maxCount_, 4);
    for (ChainNode* c = chain_; c && SUCCEEDED(hr); c = c->next) {
        DWORD bypass = c->node->source_ && c->node->source_->getBypass() ? 1 : 0;
        // The class and the bypass flag come before the node's own record, and loadBody reads them
        // in this order. The flag is always written, since Save always writes the tag that
        // announces it.
        hr = writeExact(stream, &c->clsid, 16);
        if (SUCCEEDED(hr))
            hr = writeExact(stream, &bypass, 4);
        if (SUCCEEDED(hr))
            hr = c->node->save(stream);
    }
    if (SUCCEEDED(hr))
        hr = writeExact(stream, &bypassAll_, 4);
    // Only a graph that was loaded from form 1 writes its modes, so that its image stays readable
    // as form 1. The mode names are stored without a terminator, unlike the graph name.
    if (SUCCEEDED(hr) && version_ == 1) {
        hr = writeExact(stream, &modeCount_, 4);
        if (SUCCEEDED(hr))
            hr = writeExact(stream, &selectedMode_, 4);
        for (ModeEntry* m = modes_; m && SUCCEEDED(hr); m = m->next) {
            DWORD len = (DWORD)lstrlenW(m->name) * 2;
            hr = writeExact(stream, &m->key, 4);
            if (SUCCEEDED(hr))
                hr = writeExact(stream, &len, 4);
            if (SUCCEEDED(hr))
                hr = writeExact(stream, m->name, len);
            if (SUCCEEDED(hr))
                hr = writeExact(stream, &m->dataLength, 4);
            if (SUCCEEDED(hr) && m->dataLength)
                hr = writeExact(stream, m->data, m->dataLength);
        }
    }
    return FAILED(hr) ? hr : S_OK;
}

namespace {

// Reads a length-prefixed UTF-16 name into a field of `units` units; the
// length is checked against what the stream holds and the name cut to the field.
HRESULT readName(IStream* stream, WCHAR* field, ULONG units, bool withNul)
{
    DWORD bytes = 0;
    HRESULT hr = readExact(stream, &bytes, 4);
    if (FAILED(hr))
        return hr;
    // The stored length is compared with what is left in the stream, so a damaged length is
    // reported as a read error and not followed.
    if (bytes > streamRemaining(stream))
        return YQ_E_READ;
    // One unit stays free for the terminator, and an odd byte is never read into the text. For a
    // field of 256 units and a stored length of 600 bytes, 510 are read and the other 90 skipped,
    // so that the stream stands on the next value all the same.
    ULONG keep = bytes < (units - 1) * 2 ? bytes : (units - 1) * 2;
    memset(field, 0, units * sizeof(WCHAR));
    hr = readExact(stream, field, keep & ~1u);
    if (SUCCEEDED(hr) && bytes > (keep & ~1u))
        hr = seekTo(stream, streamPosition(stream) + (bytes - (keep & ~1u)));
    field[units - 1] = 0;
    (void)withNul;
    return hr;
}

bool fatalRead(HRESULT hr)
{
    // These errors mean that the stream or the memory has failed, so reading on makes no sense.
    // Other errors concern one plug-in only, and loadBody goes on with the next record.
    return hr == YQ_E_READ || HRESULT_FACILITY(hr) == FACILITY_STORAGE || hr == E_OUTOFMEMORY;
}

}  // namespace

HRESULT STDMETHODCALLTYPE Graph::Load(IStream* stream)
{
    if (!stream)
        return E_POINTER;
    // The plug-in list may need the enumeration child: it is made before the
    // lock that processing takes, so that a rebuild never holds up the mixer.
    ListedPlugins listed;
    Lock lock(cs_);
    HRESULT hr = loadBody(stream, listed);
    if (FAILED(hr))
        return hr;
    loaded_ = TRUE;
    return S_OK;
}

HRESULT Graph::loadBody(IStream* stream, const ListedPlugins& listed)
{
    // The header is read and checked whole before the chain is touched.
    DWORD version = 0;
    HRESULT hr = readExact(stream, &version, 4);
    if (FAILED(hr))
        return hr;
    ULONGLONG mark = streamPosition(stream);
    GUID tag{};
    // An image without the tag has the name length right behind the version. The 16 bytes are
    // therefore read on trial and the stream is set back when they do not match or cannot be read.
    // Such images also carry no bypass flag per plug-in.
    bool tagged = SUCCEEDED(readExact(stream, &tag, 16)) && IsEqualGUID(tag, YQGRAPH_IMAGE_TAG);
    if (!tagged)
        seekTo(stream, mark);
    WCHAR name[256];
    hr = readName(stream, name, 256, true);
    LONGLONG duration = 0;
    WAVEFORMATEX format{};
    DWORD flags = 0;
    LONG count = 0, maxCount = 0;
    if (SUCCEEDED(hr))
        hr = readExact(stream, &duration, 8);
    if (SUCCEEDED(hr))
        hr = readExact(stream, &format, 18);
    if (SUCCEEDED(hr))
        hr = readExact(stream, &flags, 4);
    if (SUCCEEDED(hr))
        hr = readExact(stream, &count, 4);
    if (SUCCEEDED(hr))
        hr = readExact(stream, &maxCount, 4);
    if (FAILED(hr))
        return hr;
    format.cbSize = 0;
    ULONG smallest = kSmallestRecord + (tagged ? 4 : 0);
    // The count is checked by division, so no product can overflow. A false count is refused
    // before the old chain is touched.
    if (count < 0 || (ULONGLONG)count > streamRemaining(stream) / smallest)
        return YQ_E_READ;
    if (!usableFormat(format) || !bufferBytes(format, duration))
        return (HRESULT)0x8004E00BL;
    // This is the last step that can fail while the graph is still unchanged.
    AM_MEDIA_TYPE* type = makeAudioType(format);
    if (!type)
        return E_OUTOFMEMORY;

    // From here on the former graph is given up. A failure reported after this point leaves an
    // empty chain, with the format, duration and flags of the image already in force. The chain is
    // not linked again by loading; the caller must call Connect.
    version_ = version;
    lstrcpynW(name_, name, 256);
    duration_ = duration;
    if (built_ & 1)
        Disconnect();
    while (chain_)
        dropNode(chain_);
    freeMediaType(mediaType_);
    mediaType_ = type;
    computeProps();
    if (!pool_)
        pool_ = new (std::nothrow) BufferPool();
    if (!pool_)
        return E_OUTOFMEMORY;
    pool_->setBaseProperties(allocProps_);
    if (allocator_)
        pool_->resetAllocator(allocator_, flags, allocProps_);
    else
        allocator_ = pool_->createAllocator(flags, allocProps_);
    flags_ = flags;
    // A negative limit is brought to -1, the one value that the rest of the graph uses for no
    // limit.
    maxCount_ = maxCount < 0 ? -1 : maxCount;

    HRESULT firstError = S_OK;
    LONG kept = 0;
    for (LONG i = 0; i < count; ++i) {
        CLSID clsid;
        DWORD bypass = 0;
        hr = readExact(stream, &clsid, 16);
        if (SUCCEEDED(hr) && tagged)
            hr = readExact(stream, &bypass, 4);
        PluginNode* node = SUCCEEDED(hr) ? new (std::nothrow) PluginNode(this) : nullptr;
        if (SUCCEEDED(hr) && !node)
            hr = E_OUTOFMEMORY;
        WCHAR pluginName[256] = {};
        if (SUCCEEDED(hr)) {
            hr = node->prepare(mediaType_, allocator_);
            // The loop can only go on after a failed plug-in if the stream stands at the next
            // record. So load must have read its record to the end whenever it returns an error
            // that fatalRead does not count.
            if (SUCCEEDED(hr))
                hr = node->load(stream, pluginName, listed);
        }
        if (fatalRead(hr) || (FAILED(hr) && !node)) {
            // The stream is damaged or cut short: nothing after this point can be trusted.
            if (node)
                node->destroy();
            RemoveAll();
            // RemoveAll has set its own name for an empty graph, so the name from the image is put
            // back. The same pair of calls follows each later failure.
            lstrcpynW(name_, name, 256);
            return hr;
        }
        char ansi[260];
        toAnsi(pluginName, ansi, sizeof ansi);
        if (SUCCEEDED(hr) && FAILED(node->connect())) {
            // A plug-in that was created but cannot be connected is treated like one that could
            // not be created: it is released and reported, and the loop goes on.
            node->releasePlugin();
            hr = YQ_E_PLUGINNOTCREATED;
        }
        if (FAILED(hr)) {
            if (reportLoadFailures_)
                YqErrorHandler_DetailsAddString(
                    hr, "Plug-in: '%s' failed to load.  Please make sure the plug-in is properly installed.", ansi);
            node->destroy();
            if (SUCCEEDED(firstError))
                firstError = hr;
            continue;
        }
        // This is a success code: the plug-in runs, but without its stored preset. It is kept in
        // the chain and only reported.
        if (hr == YQ_S_PLUGINNOSTATE && reportLoadFailures_)
            YqErrorHandler_DetailsAddString(
                hr, "The plug-in '%s' did not load properly. The plug-in preset could not be loaded.", ansi);
        ChainNode* c = makeChainNode(node, clsid, pluginName);
        if (!c) {
            node->destroy();
            if (SUCCEEDED(firstError))
                firstError = E_OUTOFMEMORY;
            continue;
        }
        insertChainNode(c, -1);
        // The kept plug-ins are numbered without gaps: if the second of three fails, the other two
        // get 0 and 1.
        c->index = kept++;
        if (bypass && node->source_)
            node->source_->setBypass(TRUE);
    }
    // The remaining records were read first, so every plug-in that fails can be reported, and only
    // then is the chain dropped. With the switch off, the error goes no further than these reports
    // and the load counts as successful.
    if (FAILED(firstError) && clearOnLoadFailure_) {
        RemoveAll();
        lstrcpynW(name_, name, 256);
        return firstError;
    }
    hr = readExact(stream, &bypassAll_, 4);
    if (FAILED(hr)) {
        // A read that breaks off may have changed part of the field, so it is set to a known
        // value.
        bypassAll_ = 0;
        RemoveAll();
        lstrcpynW(name_, name, 256);
        return hr;
    }
    if (version == 1) {
        // The stored modes of the first image form are read over.
        LONG modeCount = 0, selected = 0;
        hr = readExact(stream, &modeCount, 4);
        if (SUCCEEDED(hr))
            hr = readExact(stream, &selected, 4);
        for (LONG m = 0; SUCCEEDED(hr) && m < modeCount; ++m) {
            DWORD key = 0, len = 0;
            hr = readExact(stream, &key, 4);
            if (SUCCEEDED(hr))
                hr = readExact(stream, &len, 4);
            // Each length is checked before the jump, because a seek beyond the end of a stream
            // need not fail by itself. Name and data are passed over in the same way; the graph
            // keeps its own modes.
            if (SUCCEEDED(hr))
                hr = len <= streamRemaining(stream) ? seekTo(stream, streamPosition(stream) + len) : YQ_E_READ;
            if (SUCCEEDED(hr))
                hr = readExact(stream, &len, 4);
            if (SUCCEEDED(hr))
                hr = len <= streamRemaining(stream) ? seekTo(stream, streamPosition(stream) + len) : YQ_E_READ;
        }
        if (FAILED(hr)) {
            RemoveAll();
            lstrcpynW(name_, name, 256);
            return hr;
        }
    }
    selectedMode_ = 0;
    return S_OK;
}

// ---- the dialogs ---------------------------------------------------------------

HRESULT STDMETHODCALLTYPE Graph::EditChain(HWND parent, IYQFilterWrapper** out)
{
    // Only one dialog per graph may be open; a second request is refused with S_FALSE.
    if (dialogOpen_)
        return S_FALSE;
    runEditChainDialog(parent, this, maxCount_ == 1);
    if (!out)
        return S_FALSE;
    *out = nullptr;
    // A graph limited to one plug-in also serves to choose one, so the chosen plug-in is handed
    // back with a reference for the caller. For other graphs out stays null although the result is
    // S_OK.
    if (maxCount_ == 1 && chain_)
        chain_->wrapper->QueryInterface(IID_IYQFilterWrapper, (void**)out);
    return S_OK;
}

namespace {

Graph* asGraph(IYQGraph* graph)
{
    // Only graphs of this kernel reach the dialogs.
    return static_cast<Graph*>(graph);
}

}  // namespace

bool graphConnected(IYQGraph* graph)
{
    return asGraph(graph)->connected();
}

void graphSetDialogOpen(IYQGraph* graph, BOOL open)
{
    asGraph(graph)->setDialogOpen(open);
}

void graphNotify(IYQGraph* graph, DWORD code)
{
    asGraph(graph)->notify(code);
}

HRESULT graphReplaceFilter(IYQGraph*, const CLSID&, const WCHAR*)
{
    return S_FALSE;
}

}  // namespace talunk::plugins

using namespace talunk::plugins;

HRESULT talunk::plugins::createGraph(REFIID riid, void** out, YQOBJECTRELEASED released)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    Graph* g = new (std::nothrow) Graph(released);
    if (!g)
        return E_OUTOFMEMORY;
    // This reference keeps the graph alive during the query. After the release only the reference
    // given to the caller remains; when the interface is unknown, the release destroys the graph,
    // and released is called for it as for any other.
    g->AddRef();
    HRESULT hr = g->QueryInterface(riid, out);
    g->Release();
    if (FAILED(hr))
        *out = nullptr;
    return hr;
}

YQEXPORT HRESULT YQAPI Graph_CreateInstance(IUnknown*, REFIID riid, void** out)
{
    // Graphs are never aggregated: the outer object is not used.
    return createGraph(riid, out, nullptr);
}

YQEXPORT HRESULT YQAPI YqAudio_CreateGraphObject(void** out)
{
    return Graph_CreateInstance(nullptr, IID_IYQGraph, out);
}

YQEXPORT void YQAPI YqGraph_FreeChainState(tYQGRAPHSTATE* state)
{
    if (!state)
        return;
    if (state->items) {
        // The blocks hang on the items, so they must be freed before the list goes. This also
        // takes states that GetChainState left half built, and items that lack one of the blocks.
        for (LONG i = 0; i < state->items->count; ++i) {
            tYQGRAPHSTATEITEM* item = ((tYQGRAPHSTATEITEM**)state->items->storage)[i];
            if (!item)
                continue;
            if (item->data)
                GlobalFree(item->data);
            if (item->flags)
                GlobalFree(item->flags);
        }
        YqList_Destroy(state->items);
    }
    GlobalFree(state);
}

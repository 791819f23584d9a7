// pluginhost.h - the kernel's own minimal DirectShow host for audio plug-ins
// (internal): the buffer pool with its allocators and samples, the plug-in
// node with its two proxy pins, the filter wrapper and the graph.
//
// Threads: a graph runs its plug-ins on the thread that calls Process (the
// mixer's thread or the program's); everything else (adding, removing,
// connecting, presets, pages, dialogs) runs on the user-interface thread.
// Nothing here starts a thread or waits on another one.
//
// Locks, in their one order (outer first):
//   1. Graph::cs_       - Process, the hand-over of buffers to the output
//                         callback, AddFilter/InsertFilter/AddFilterObject;
//                         recursive for the thread that holds it.
//   2. BufferPool::cs_  - the pool's geometry, block list and allocator array.
//   3. the free list's own queue lock (tYQQHEAD) - the free buffers.
// The output callback is called inside lock 1 only; no plug-in is called
// while lock 2 or 3 is held.
#pragma once
#include <windows.h>
#include <strmif.h>
#include <uuids.h>
#include <ocidl.h>
#include <new>
#include <initializer_list>
#include <vfwmsgs.h>

#include "common/comobject.h"
#include "common/lock.h"
#include "talunk.h"
#include "talunk/plugingraph.h"

namespace talunk::plugins {

using talun::ComObject;
using talun::CriticalSection;
using talun::GlobalObject;
using talun::Lock;

class BufferPool;
class PoolAllocator;
class KernelSample;
class PluginNode;
class SourceProxy;
class SinkProxy;
class Graph;
class FilterWrapper;
class ListedPlugins;

// ---- media types ----------------------------------------------------------

AM_MEDIA_TYPE* copyMediaType(const AM_MEDIA_TYPE* source);
void freeMediaType(AM_MEDIA_TYPE* type);
// An audio media type of the graph's kind for an 18-byte format.
AM_MEDIA_TYPE* makeAudioType(const WAVEFORMATEX& format);
// The WAVEFORMATEX of a media type, or null.
const WAVEFORMATEX* waveFormatOf(const AM_MEDIA_TYPE* type);
// Same tag, channels, rate and bits.
bool sameFormat(const AM_MEDIA_TYPE* a, const AM_MEDIA_TYPE* b);
bool sameFormat(const WAVEFORMATEX& a, const WAVEFORMATEX& b);
// A format with block align and byte rate from its tag, channels, rate and bits.
WAVEFORMATEX makeFormat(WORD tag, WORD channels, DWORD rate, WORD bits);

// ---- buffer pool, allocators and samples ----------------------------------

struct PoolBuffer;

// The header kept right before every buffer's data.
struct alignas(16) SampleHeader {
    BYTE* data;              // current data pointer
    BYTE* ownData;           // the buffer's own data
    PoolBuffer* element;     // free-list element (null for a sub-sample)
    KernelSample* sample;
    IMediaSample* foreign;   // wrapped foreign sample, or null
    LONG capacity;
    LONG valid;
    LONG ownCapacity;
    REFERENCE_TIME start, end;
    REFERENCE_TIME mediaStart, mediaEnd;
    AM_MEDIA_TYPE* type;
    BOOL discontinuity;
    BOOL ownBuffer;
    BOOL subSample;
    KernelSample* parent;
};

// A free-list element: the queue links and the buffer's sample.
struct PoolBuffer {
    tYQQELM links;           // first: the queue links
    KernelSample* sample;
};

class KernelSample final : public ComObject<IYQMediaSample> {
public:
    KernelSample(BufferPool* pool, SampleHeader* header);
    ~KernelSample() override;
    REFIID interfaceId() const override { return IID_IYQMediaSample; }
    void* queryOther(REFIID riid) override;
    ULONG STDMETHODCALLTYPE AddRef() override;
    ULONG STDMETHODCALLTYPE Release() override;

    // IMediaSample
    HRESULT STDMETHODCALLTYPE GetPointer(BYTE** out) override;
    LONG STDMETHODCALLTYPE GetSize() override;
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* start, REFERENCE_TIME* end) override;
    HRESULT STDMETHODCALLTYPE IsSyncPoint() override;
    HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL) override;
    HRESULT STDMETHODCALLTYPE IsPreroll() override;
    HRESULT STDMETHODCALLTYPE SetPreroll(BOOL) override;
    LONG STDMETHODCALLTYPE GetActualDataLength() override;
    HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) override;
    HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** out) override;
    HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE IsDiscontinuity() override;
    HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL mark) override;
    HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* start, LONGLONG* end) override;
    HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* start, LONGLONG* end) override;
    // IYQMediaSample
    int STDMETHODCALLTYPE SetBuffer(BYTE* data, LONG size) override;
    HRESULT STDMETHODCALLTYPE Wrap(IMediaSample* foreign) override;
    HRESULT STDMETHODCALLTYPE GetSubSamples(IMediaSample*** array, ULONG* count) override;

    SampleHeader* header() const { return header_; }
    BufferPool* pool() const { return pool_; }
    // The pool hands the buffer out: one reference, the allocator held.
    void takenBy(PoolAllocator* allocator, LONG capacity);
    // Splits the buffer into sub-samples of the given size (at creation).
    bool split(LONG baseSize);
    ULONG subSampleCount() const { return subCount_; }

private:
    void recycle();
    void destroySubSamples();
    BufferPool* pool_;
    SampleHeader* header_;
    volatile LONG count_ = 0;
    PoolAllocator* allocator_ = nullptr;
    DWORD flags_ = 0;                    // bit 4: owns a pool buffer; bit 8: times set
    LONG subSize_ = 0;
    KernelSample** subs_ = nullptr;      // sub-sample objects (their headers are owned here)
    IMediaSample** subFaces_ = nullptr;
    ULONG subCount_ = 0;
};

// The sample that owns a data pointer handed out by a graph: its header lies
// right before the data.
inline IMediaSample* sampleHeaderOf(BYTE* data)
{
    return static_cast<IMediaSample*>(reinterpret_cast<SampleHeader*>(data - sizeof(SampleHeader))->sample);
}

class PoolAllocator final : public ComObject<IMemAllocator> {
public:
    PoolAllocator(BufferPool* pool, DWORD flags, const ALLOCATOR_PROPERTIES& props);
    ~PoolAllocator() override;
    REFIID interfaceId() const override { return IID_IMemAllocator; }

    HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* request, ALLOCATOR_PROPERTIES* actual) override;
    HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* out) override;
    HRESULT STDMETHODCALLTYPE Commit() override;
    HRESULT STDMETHODCALLTYPE Decommit() override;
    HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** out, REFERENCE_TIME* start, REFERENCE_TIME* end,
                                        DWORD flags) override;
    HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* sample) override;

    // A kernel sample with one reference, or null.
    KernelSample* take(REFERENCE_TIME* start = nullptr, REFERENCE_TIME* end = nullptr);
    void reset(DWORD flags, const ALLOCATOR_PROPERTIES& props);
    const ALLOCATOR_PROPERTIES& current() const { return current_; }
    LONG capacity() const;

private:
    BufferPool* pool_;
    ALLOCATOR_PROPERTIES current_;
    ALLOCATOR_PROPERTIES requested_;
    LONG commits_ = 0;
    BOOL copyMode_ = FALSE;
    BOOL inPlace_ = TRUE;
};

class BufferPool final : public GlobalObject {
public:
    BufferPool();
    ~BufferPool();
    void addRef() { InterlockedIncrement(&refs_); }
    void release();

    void setBaseProperties(const ALLOCATOR_PROPERTIES& props);
    const ALLOCATOR_PROPERTIES& base() const { return base_; }
    // A new allocator held by the caller with one reference; null on failure.
    PoolAllocator* createAllocator(DWORD flags, const ALLOCATOR_PROPERTIES& props);
    void resetAllocator(PoolAllocator* allocator, DWORD flags, const ALLOCATOR_PROPERTIES& props);
    void growFor(const ALLOCATOR_PROPERTIES& props);
    void forget(PoolAllocator* allocator);
    HRESULT commit();
    void decommit();
    // A free buffer of at least that capacity with one reference; null when no memory.
    KernelSample* takeBuffer(LONG capacity);
    void returnBuffer(KernelSample* sample);
    // The sample whose data pointer this is, when it is one of this pool's.
    KernelSample* sampleOfData(const BYTE* data);

    LONG stride() const;
    LONG targetCount() const { return target_; }
    LONG bufferCount() const { return blockCount_ * 2; }
    LONG handedOut() const { return handedOut_; }
    bool committed() const { return committed_; }

private:
    struct Block {
        HGLOBAL memory;
        BYTE* bytes;
        SIZE_T size;
        LONG stride;
        PoolBuffer buffers[2];
        Block* next;
    };
    bool addBlock();
    void freeBlocks();

    volatile LONG refs_ = 1;
    CriticalSection cs_;
    ALLOCATOR_PROPERTIES base_{};
    LONG target_ = 2;
    LONG largestBuffer_ = 0;
    LONG align_ = 1;
    LONG largestPrefix_ = 0;
    tYQQHEAD free_{};
    Block* blocks_ = nullptr;
    LONG blockCount_ = 0;
    bool committed_ = false;
    volatile LONG handedOut_ = 0;
    PoolAllocator** allocators_ = nullptr;
    LONG allocatorCount_ = 0;
    LONG allocatorRoom_ = 0;
};

// ---- proxies and the plug-in node -----------------------------------------

// What a proxy needs of its graph.
class GraphHost {
public:
    virtual ~GraphHost() = default;
    // Hands a sample that left the chain to the owner's callback.
    virtual void toOutput(IMediaSample* sample) = 0;
    virtual IReferenceClock* clock() const = 0;
    // A plug-in was activated while everything was bypassed.
    virtual void bypassActivated() = 0;
    virtual BufferPool* bufferPool() const = 0;
    virtual DWORD graphFlags() const = 0;
    virtual const AM_MEDIA_TYPE* graphType() const = 0;
    virtual const ALLOCATOR_PROPERTIES& graphProps() const = 0;
};

// The state and the pretend filter of both proxies.
class ProxyBase : public IBaseFilter, public IPin, public GlobalObject {
public:
    ProxyBase(PluginNode* node, PIN_DIRECTION direction);
    virtual ~ProxyBase();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override;

    // IBaseFilter face
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE Stop() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Pause() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetState(DWORD, FILTER_STATE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR, IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph*, LPCWSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR*) override { return E_NOTIMPL; }
    // The kernel's operations after the filter slots.
    virtual void destroy();
    virtual HRESULT setMediaType(const AM_MEDIA_TYPE* type, PoolAllocator* allocator);
    virtual HRESULT setBypass(BOOL bypass);
    virtual BOOL getBypass() const { return bypass_; }

    // IPin face
    HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* out) override;
    HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin**, ULONG*) override { return E_NOTIMPL; }

    // A new sample of this proxy's allocator holding the source converted
    // from one format into another; null when none could be had.
    KernelSample* convertSample(IMediaSample* source, const WAVEFORMATEX& from, const WAVEFORMATEX& to);
    // A new sample of this proxy's allocator holding a copy of the source.
    KernelSample* copySample(IMediaSample* source);
    // Remakes this proxy's allocator for buffers of one chain buffer in that format.
    void remakeAllocator(const WAVEFORMATEX& format);
    void setAllocator(PoolAllocator* allocator);
    // Takes the pin (with the caller's reference) as the connected one.
    void takeConnection(IPin* pin);
    // The allocator the peer gave or was given (a new reference; null drops it).
    void setAllocatorFace(IMemAllocator* allocator);
    // The wave format of a media type; an empty one without.
    static const WAVEFORMATEX& formatOf(const AM_MEDIA_TYPE* type);

    PluginNode* node_;
    PIN_DIRECTION direction_;
    BOOL connected_ = FALSE;
    BOOL bypass_ = FALSE;
    AM_MEDIA_TYPE* ownType_ = nullptr;
    AM_MEDIA_TYPE* altType_ = nullptr;
    BOOL convert_ = FALSE;
    AM_MEDIA_TYPE* targetType_ = nullptr;   // sink only
    IPin* connectedPin_ = nullptr;
    PoolAllocator* allocator_ = nullptr;
    IMemAllocator* allocatorFace_ = nullptr;

protected:
    volatile LONG refs_ = 1;
    BYTE* scratch_ = nullptr;
    SIZE_T scratchSize_ = 0;
    BYTE* scratchFor(SIZE_T bytes);
};

class SourceProxy;

class SinkProxy final : public ProxyBase, public IMemInputPin {
public:
    explicit SinkProxy(PluginNode* node);
    ~SinkProxy() override;
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return ProxyBase::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ProxyBase::Release(); }

    // IPin
    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* connector, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** out) override;
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* out) override;
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* out) override;
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* out) override;
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return S_OK; }
    // IMemInputPin
    HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** out) override;
    HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* allocator, BOOL readOnly) override;
    HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* out) override;
    HRESULT STDMETHODCALLTYPE Receive(IMediaSample* sample) override;
    HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** samples, long count, long* processed) override;
    HRESULT STDMETHODCALLTYPE ReceiveCanBlock() override { return E_NOTIMPL; }

    HRESULT setMediaType(const AM_MEDIA_TYPE* type, PoolAllocator* allocator) override;
    void destroy() override;

    // Connects the sink to the plug-in's output pin.
    HRESULT connectOutput(IBaseFilter* plugin);
    void link(SourceProxy* next);
    void unlink();
    // The format the plug-in gives the sink, and the one the sink delivers.
    const WAVEFORMATEX& pluginFormat() const;
    const WAVEFORMATEX& outputFormat() const;
    // A bypassed plug-in's input, in the format it arrived in, passed on.
    void passOn(IMediaSample* input, const WAVEFORMATEX& inputFormat);
    // Hands a sample to the next node or to the graph's output.
    void deliver(IMediaSample* sample);

    IPin* pluginOutput_ = nullptr;
    SourceProxy* downstream_ = nullptr;
    BOOL convertBack_ = FALSE;
    AM_MEDIA_TYPE* rememberedType_ = nullptr;
    PoolAllocator* rememberedAllocator_ = nullptr;

private:
    void receiveOne(IMediaSample* sample);
};

class SourceProxy final : public ProxyBase {
public:
    SourceProxy(PluginNode* node, SinkProxy* sink);
    ~SourceProxy() override;

    HRESULT STDMETHODCALLTYPE Connect(IPin* receiver, const AM_MEDIA_TYPE* type) override;
    HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Disconnect() override;
    HRESULT STDMETHODCALLTYPE ConnectedTo(IPin**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryId(LPWSTR*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** out) override;
    HRESULT STDMETHODCALLTYPE EndOfStream() override;
    HRESULT STDMETHODCALLTYPE BeginFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EndFlush() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME, REFERENCE_TIME, double) override { return E_NOTIMPL; }

    HRESULT setBypass(BOOL bypass) override;
    void destroy() override;

    // Delivers one sample, in this proxy's input format, to the plug-in.
    HRESULT deliver(IMediaSample* sample);
    // The format that arrives here, and the format the plug-in takes.
    const WAVEFORMATEX& inputFormat() const;
    const WAVEFORMATEX& pluginFormat() const;

    SinkProxy* sink_;
    IMemInputPin* pluginInput_ = nullptr;

private:
    bool searchFormat(IPin* receiver, WAVEFORMATEX* found);
};

// One plug-in in its own pretend filter graph.
class PluginNode final : public IFilterGraph, public GlobalObject {
public:
    explicit PluginNode(GraphHost* graph);
    ~PluginNode();

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override;
    HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* filter, LPCWSTR name) override;
    HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* filter) override;
    HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** out) override;
    HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR, IBaseFilter**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ConnectDirect(IPin*, IPin*, const AM_MEDIA_TYPE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reconnect(IPin*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Disconnect(IPin*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() override { return E_NOTIMPL; }

    HRESULT prepare(const AM_MEDIA_TYPE* type, PoolAllocator* allocator);
    HRESULT connect();
    void disconnect();
    void releasePlugin();
    HRESULT run();
    HRESULT pause();
    HRESULT stop();
    // The node's record in a graph's stream image.
    HRESULT save(IStream* stream);
    HRESULT load(IStream* stream, WCHAR* name /* 256 units */, const ListedPlugins& listed);
    ULONGLONG recordSize();
    void freePages();
    // Frees pages, the plug-in and the proxies, then drops the node's reference.
    void destroy();

    GraphHost* graph_;
    PoolAllocator* allocator_ = nullptr;
    SourceProxy* source_ = nullptr;
    SinkProxy* sink_ = nullptr;
    IBaseFilter* plugin_ = nullptr;
    IMediaFilter* mediaFilter_ = nullptr;
    IYqPresetList* presets_ = nullptr;
    IPersistStream* persist_ = nullptr;
    LONG currentPreset_ = -1;
    IPin* pluginInput_ = nullptr;
    FILTER_INFO info_{};
    tYQPAGEINFO* pages_ = nullptr;
    LONG pageCount_ = 0;
    SIZE largestPage_{};
    bool pagesMade_ = false;
    BOOL connected_ = FALSE;

private:
    volatile LONG refs_ = 1;
};

// ---- the graph's chain and the wrapper -------------------------------------

struct ChainNode {
    PluginNode* node;
    WCHAR name[256];
    CLSID clsid;
    LONG index;
    FilterWrapper* wrapper;
    ChainNode* next;
};

class FilterWrapper final : public ComObject<IYQFilterWrapper> {
public:
    FilterWrapper() = default;
    ~FilterWrapper() override;
    REFIID interfaceId() const override { return IID_IYQFilterWrapper; }

    HRESULT STDMETHODCALLTYPE SetFilter(IBaseFilter* filter) override;
    HRESULT STDMETHODCALLTYPE QueryFilterInterface(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE Reserved6(void*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved7(void*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetBypass(DWORD which, BOOL* out) override;
    HRESULT STDMETHODCALLTYPE SetBypass(DWORD which, BOOL* value) override;
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) override;
    HRESULT STDMETHODCALLTYPE Reserved11(void*, void*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetPages(tYQPAGEINFO** out, LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetPresetCount(LONG* count) override;
    HRESULT STDMETHODCALLTYPE GetPresetName(LONG index, WCHAR* name, LONG length) override;
    HRESULT STDMETHODCALLTYPE LoadPreset(LONG index) override;
    HRESULT STDMETHODCALLTYPE GetCurrentPreset(LONG* index) override;
    HRESULT STDMETHODCALLTYPE SavePreset(const WCHAR* name) override;
    HRESULT STDMETHODCALLTYPE DeletePreset(const WCHAR* name) override;
    HRESULT STDMETHODCALLTYPE SetBypassed(BOOL bypass) override;
    HRESULT STDMETHODCALLTYPE IsBypassed() override;

    void attach(ChainNode* chainNode) { chain_ = chainNode; }
    void detach() { chain_ = nullptr; }
    PluginNode* node() const { return chain_ ? chain_->node : nullptr; }

private:
    LONG builtInCount();
    bool protectedName(const char* name);
    BOOL ownsNode_ = FALSE;
    ChainNode* chain_ = nullptr;
    LONG reserved_ = -1;
};

// Property pages: the site, creating and releasing a page, and showing a
// page record in a window as its `visible` asks (1 when the page call worked).
IPropertyPageSite* createPageSite();
IPropertyPage* createPage(const CLSID& clsid, IUnknown* object, IPropertyPageSite** site);
void releasePage(IPropertyPage* page, IPropertyPageSite* site);
int showPage(HWND parent, tYQPAGEINFO* page, const POINT* position);

// What the dialogs use of the graph beyond its slots.
bool graphConnected(IYQGraph* graph);
void graphSetDialogOpen(IYQGraph* graph, BOOL open);
void graphNotify(IYQGraph* graph, DWORD code);
HRESULT graphReplaceFilter(IYQGraph* graph, const CLSID& clsid, const WCHAR* name);
// A new graph; released (when given) is told when it goes.
HRESULT createGraph(REFIID riid, void** out, YQOBJECTRELEASED released);
// The dialogs themselves.
INT_PTR runEditChainDialog(HWND parent, IYQGraph* graph, bool single);
HRESULT runPropertyDialog(IYQGraph* graph, DWORD flags, HWND parent, HWND* out);

// ---- shared helpers --------------------------------------------------------

// Resets the floating-point unit before a plug-in is created.
void resetFloatingPoint();
// The class id in registry form ({XXXXXXXX-...}), ANSI, 39 bytes with the NUL.
void clsidText(const CLSID& clsid, char* out);
// The enumerated audio plug-ins (ignored ones included), made before a
// graph reads stored data: stored data may only name classes on it.
class ListedPlugins {
public:
    ListedPlugins();
    ~ListedPlugins();
    bool has(const CLSID& clsid) const;
    ListedPlugins(const ListedPlugins&) = delete;
    ListedPlugins& operator=(const ListedPlugins&) = delete;

private:
    tPLUGINNODE* list_;
};
HRESULT readExact(IStream* stream, void* data, ULONG size);
HRESULT writeExact(IStream* stream, const void* data, ULONG size);
ULONGLONG streamPosition(IStream* stream);
ULONGLONG streamRemaining(IStream* stream);
HRESULT seekTo(IStream* stream, ULONGLONG position);
HYQLANG kernelLanguage();
HINSTANCE kernelInstance();
void toAnsi(const WCHAR* in, char* out, int size);
void toWide(const char* in, WCHAR* out, int size);

}  // namespace talunk::plugins

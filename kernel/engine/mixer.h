// mixer.h - the mixer object (internal to the kernel): its record, its node
// list and what its nodes need of it.
#pragma once
#include <windows.h>
#include "talunk/mixer.h"
#include "talunk/kernelobject.h"
#include "mixernode.h"
#include "mixersetup.h"
#include "wavedevice.h"
#include "gateturn.h"

namespace talunk::engine {

// A block of global memory kept by its owner from one use to the next and
// grown when a use needs more (the offline render's work buffers: a fresh
// block of a few hundred kilobytes for every read of a render stream cost
// the system new pages each time).  One thread uses it at a time: its
// owner's.
class OfflineWork {
public:
    OfflineWork() = default;
    ~OfflineWork()
    {
        if (p_)
            GlobalFree(p_);
    }
    OfflineWork(const OfflineWork&) = delete;
    OfflineWork& operator=(const OfflineWork&) = delete;
    // At least the bytes (zero-filled when new), or null when they cannot be had.
    BYTE* get(SIZE_T bytes)
    {
        if (bytes > size_ || !p_) {
            if (p_)
                GlobalFree(p_);
            p_ = static_cast<BYTE*>(GlobalAlloc(GPTR, bytes ? bytes : 1));
            size_ = p_ ? bytes : 0;
        }
        return p_;
    }

private:
    BYTE* p_ = nullptr;
    SIZE_T size_ = 0;
};

class FxNode;
class RecordPort;
class PreviewPort;
class DevicePort;

// List kinds of a node list entry.
constexpr DWORD kEntryMixerNode = 1;   // a bus, aux send or assignable effect the mixer made
constexpr DWORD kEntryDevicePort = 3;  // an output device port
constexpr DWORD kEntryInputPort = 4;   // in the input port list
constexpr DWORD kEntryPreview = 8;     // the preview port

constexpr DWORD kEntryMade = 0x80000000;  // entry state of the nodes the mixer made

// Highest number of events a stage collects, and how many one wait takes.
constexpr DWORD kMaxStageWaits = 128;
constexpr DWORD kWaitChunk = MAXIMUM_WAIT_OBJECTS;

// Waits of the stages (ms).
constexpr DWORD kStageWaitMs = 20000;

// One entry of the node list.
struct MixerEntry {
    MixerNode* node = nullptr;    // one reference
    DWORD listKind = 0;
    volatile DWORD state = 0;     // kEntryMade and a copy of the node's YQNS_ bits (one atomic word)
    DWORD focus = 0;              // property 12
    MixerEntry* volatile next = nullptr;
    MixerEntry* retiredNext = nullptr;  // in the retired list: next keeps leading walks on
};

class Mixer;

// A walk over the mixer's node list from any thread.  While a walk runs,
// entries that DeleteNode unlinks are kept (with their node) and freed when
// the last walk ends, so a walk never meets freed memory; entries are linked
// and unlinked under the mixer lock.  Iterate: for (MixerEntry* e : NodeWalk(m)).
class NodeWalk {
public:
    explicit NodeWalk(const Mixer* mixer);
    ~NodeWalk();
    NodeWalk(const NodeWalk&) = delete;
    NodeWalk& operator=(const NodeWalk&) = delete;

    struct Iterator {
        MixerEntry* e;
        MixerEntry* operator*() const { return e; }
        Iterator& operator++()
        {
            e = e->next;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return e != o.e; }
    };
    Iterator begin() const;
    Iterator end() const { return {nullptr}; }

private:
    Mixer* mixer_;
};

class Mixer final : public ComObject<IYQMixer>, public IMixerSetup, public MixerHost {
public:
    explicit Mixer(IAudioClasses* classes, YQOBJECTRELEASED released);

    // IYQMixer
    HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) override;
    HRESULT STDMETHODCALLTYPE GetStatus(DWORD* status) override;
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, DWORD size) override;
    HRESULT STDMETHODCALLTYPE SetName(LPCSTR text) override;
    HRESULT STDMETHODCALLTYPE GetLayout(DWORD* layout, DWORD* channels, DWORD* buses, DWORD* auxSends,
                                        DWORD* effects) override;
    HRESULT STDMETHODCALLTYPE GetInputMeter(LONG index, float* peaks, DWORD* clips) override;
    HRESULT STDMETHODCALLTYPE GetInputLevelScale(LONG index, double* scale) override;
    HRESULT STDMETHODCALLTYPE SetInputLevels(LONG index, const double* levels) override;
    HRESULT STDMETHODCALLTYPE GetInputLevels(LONG index, double* levels) override;
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD value) override;
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetReverse(BOOL reverse) override;
    HRESULT STDMETHODCALLTYPE GetReverse(BOOL* reverse) override;
    HRESULT STDMETHODCALLTYPE CountUnassignedPorts(DWORD* count) override;
    HRESULT STDMETHODCALLTYPE CountBuses(DWORD* count) override;
    HRESULT STDMETHODCALLTYPE GetBusOutputs(LONG* ids, DWORD* count) override;
    HRESULT STDMETHODCALLTYPE SetBusOutputs(const LONG* ids, DWORD count) override;
    HRESULT STDMETHODCALLTYPE SetNodeFormats(WAVEFORMATEX* format, BOOL inputSide, BOOL report) override;
    HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format, BOOL output) override;
    HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format, BOOL input) override;
    HRESULT STDMETHODCALLTYPE SetEndPosition(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetPreviewEndPosition(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE GetPreviewEndPosition(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) override;
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* value) override;
    HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE CreateAuxSend(DWORD channels, LONG devicePortId, LONG index) override;
    HRESULT STDMETHODCALLTYPE CreateEffect(LONG index, LONG sourceBus) override;
    HRESULT STDMETHODCALLTYPE GetEffectSource(LONG effect, LONG* bus) override;
    HRESULT STDMETHODCALLTYPE SetEffectSource(LONG effect, LONG bus) override;
    HRESULT STDMETHODCALLTYPE CreateBus(LONG index, LONG devicePortId) override;
    HRESULT STDMETHODCALLTYPE Reserved4(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return S_FALSE; }
    HRESULT STDMETHODCALLTYPE SetPreviewOutput(LONG devicePortId) override;
    HRESULT STDMETHODCALLTYPE RerouteNode(LONG id, DWORD value1, DWORD count, DWORD value2, DWORD value3,
                                          const LONG* ids) override;
    HRESULT STDMETHODCALLTYPE DeleteNode(LONG id) override;
    HRESULT STDMETHODCALLTYPE InvalidateNode(LONG kind, LONG index, LONGLONG time, DWORD value1,
                                             DWORD value2) override;
    HRESULT STDMETHODCALLTYPE Invalidate(LONGLONG time, DWORD value1, DWORD value2) override;
    HRESULT STDMETHODCALLTYPE SetRenderCallback(YQMIXERRENDERCALLBACK callback, WAVEFORMATEX* format,
                                                DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE ClearRenderCallback() override;
    HRESULT STDMETHODCALLTYPE SetRecordCallback(YQMIXERRECORDCALLBACK callback, const WAVEFORMATEX* format,
                                                DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE ClearRecordCallback() override;
    HRESULT STDMETHODCALLTYPE PrepareStreams(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE UnprepareStreams() override;
    HRESULT STDMETHODCALLTYPE PreparePreviewPort(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE UnpreparePreviewPort() override;
    HRESULT STDMETHODCALLTYPE SetUserValue(DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE GetUserValue(DWORD_PTR* user) override;
    HRESULT STDMETHODCALLTYPE OpenStreams(LONGLONG value) override;
    HRESULT STDMETHODCALLTYPE CloseStreams() override;
    HRESULT STDMETHODCALLTYPE OpenPreview(LONGLONG value) override;
    HRESULT STDMETHODCALLTYPE ClosePreview() override;
    HRESULT STDMETHODCALLTYPE Reserved5(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetChannelTarget(IMixerNode* node, LONG channel, LONG* deviceChannel,
                                               IMixerNode** devicePort) override;
    HRESULT STDMETHODCALLTYPE StartPlay(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE StopPlay() override;
    HRESULT STDMETHODCALLTYPE PreparePlay(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE UpdatePlay(LONGLONG time, LONGLONG end, tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE StartPreview(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE StopPreview() override;
    HRESULT STDMETHODCALLTYPE PreparePreview(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE UpdatePreview(LONGLONG time, LONGLONG end, tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE OpenRecordPorts(BOOL monitor) override;
    HRESULT STDMETHODCALLTYPE CloseRecordPorts() override;
    HRESULT STDMETHODCALLTYPE StartRecord(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE StopRecord() override;
    HRESULT STDMETHODCALLTYPE PrepareRecord(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE StartMonitor(DWORD* count) override;
    HRESULT STDMETHODCALLTYPE StopMonitor(DWORD* count) override;
    HRESULT STDMETHODCALLTYPE PrepareMonitor() override;
    HRESULT STDMETHODCALLTYPE StartPlayRecord(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE StopPlayRecord() override;
    HRESULT STDMETHODCALLTYPE PreparePlayRecord(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE StartPlayMonitor(LONGLONG time, DWORD* count) override;
    HRESULT STDMETHODCALLTYPE StopPlayMonitor(DWORD* count) override;
    HRESULT STDMETHODCALLTYPE PreparePlayMonitor(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE CreateClock(IUnknown** clock) override;
    HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE Reserved6(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetLastPosition(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE SetReferenceClock(IReferenceClock* clock) override;
    HRESULT STDMETHODCALLTYPE SetLoop(LONGLONG value, tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetLoop(tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE SetPreviewLoop(LONGLONG value, tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetPreviewLoop(tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE CreateRenderStream(IStream** out, LONG output, DWORD flags, LONGLONG start,
                                                 LONGLONG length, YQMIXERRENDERCALLBACK callback,
                                                 const WAVEFORMATEX* format, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE CreateRenderStreamAgain(IStream** out, LONG output, DWORD flags, LONGLONG start,
                                                      LONGLONG length, YQMIXERRENDERCALLBACK callback,
                                                      const WAVEFORMATEX* format, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE BeginOfflineRender(YQMIXERRENDERCALLBACK callback, WAVEFORMATEX* format,
                                                 DWORD_PTR user, DWORD mask) override;
    HRESULT STDMETHODCALLTYPE EndOfflineRender() override;
    HRESULT STDMETHODCALLTYPE GetNode(IMixerNode** out, LONG kind, LONG index) override;
    HRESULT STDMETHODCALLTYPE GetInputPort(IUnknown** out, LONG kind, LONG index) override;
    HRESULT STDMETHODCALLTYPE GetNodeGraph(IUnknown** graph, LONG kind, LONG index) override;
    HRESULT STDMETHODCALLTYPE GetInputPortName(char* buffer, DWORD size, DWORD value, LONG index) override;
    HRESULT STDMETHODCALLTYPE CountNodes(LONG kind) override;
    HRESULT STDMETHODCALLTYPE EnumNodes(IEnumMixerNodes** out) override;
    HRESULT STDMETHODCALLTYPE EnumInputPorts(IEnumMixerInputs** out) override;
    HRESULT STDMETHODCALLTYPE GetPortRatios(double* ratios, DWORD* count) override;

    // MixerHost
    DWORD state() override { return (DWORD)state_; }
    void setAbort() override;
    DWORD layoutKey() override { return layout_; }
    LONGLONG property64(DWORD id) override;
    DWORD property32(DWORD id) override;
    LONG takeNodeId() override { return nextId_++; }
    DWORD entryState(MixerNode* node) override;
    void setEntryState(MixerNode* node, DWORD bits) override;
    void addWait(HANDLE event) override;
    void addPortEvent(HANDLE event) override;
    void removePortEvent(HANDLE event) override;
    void soloChanged(DWORD kind, LONG id, BOOL value, int group) override;
    HRESULT invalidateMix() override { return Invalidate(-1, (DWORD)-1, (DWORD)-1); }
    CRITICAL_SECTION* mixerLock() override { return &mixerLock_; }
    void rateShare(MixerNode* port, double* rate, BOOL* reverse) override;
    void syncPorts(MixerNode* port, LONGLONG played) override;
    IReferenceClock* referenceClock() override { return clock_; }
    BOOL hasPreviewOn(MixerNode* devicePort) override;

    // IUnknown, answered for both interfaces by the object base.
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        return ComObject<IYQMixer>::QueryInterface(riid, out);
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ComObject<IYQMixer>::AddRef(); }
    ULONG STDMETHODCALLTYPE Release() override { return ComObject<IYQMixer>::Release(); }

    // The layout set-up that the mixer manager runs once after construction.
    HRESULT STDMETHODCALLTYPE InitLayout(DWORD word, DWORD channels, DWORD buses) override;

    // The format in which the mix-down of offline rendering delivers.
    const WAVEFORMATEX& offlineOutputFormat() const { return outputFormat_; }
    // Renders length (100 ns) of one output (a bus number, -1 the whole mix)
    // into destination in the output format; frames := the frames delivered.
    // E_UNEXPECTED without a running device port for it, YQ_E_MIXERABORT
    // when the port's render fails.  work is the caller's buffer for the
    // frames in the render callback's format, kept from call to call.
    HRESULT mixDown(LONG output, LONGLONG start, LONGLONG length, BYTE* destination, LONGLONG* frames,
                    OfflineWork& work);

    // Makes sure the mixer has an audio classes object; E_FAIL when none can be made.
    HRESULT ensureAudioClasses();

    // The render callback as the nodes call it (codes 16 to 19 for the program).
    static LONG CALLBACK nodeCallback(IUnknown* caller, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format,
                                      void* buffer, LONG index, DWORD flags, double rate, LONGLONG position,
                                      LONG frames, void* pointer, LONG value);

private:
    ~Mixer();
    void destroy();

    // Lists.
    friend class NodeWalk;
    // The render callback and its user value, set and read together under
    // the callback lock (never held while the callback runs).
    void setCallback(YQMIXERRENDERCALLBACK callback, DWORD_PTR user);
    YQMIXERRENDERCALLBACK callbackOf(DWORD_PTR* user);
    // One call into the program's render callback: reads the callback with
    // its user value and counts the call until it ends, so that clearing
    // the callback can wait for the calls still inside the old one.
    class CallbackCall {
    public:
        explicit CallbackCall(Mixer* mixer);
        ~CallbackCall();
        CallbackCall(const CallbackCall&) = delete;
        CallbackCall& operator=(const CallbackCall&) = delete;
        YQMIXERRENDERCALLBACK callback = nullptr;
        DWORD_PTR user = 0;
    private:
        Mixer* mixer_;
        const Mixer* outerMixer_;
        LONG outerDepth_;
    };
    // The stage gate for one stage operation or change of the node list
    // (engine.h): recursive for the thread that holds it, waited for at most
    // kStageWaitMs by the others.  A null mixer takes no turn.
    class StageTurn : public GateTurn {
    public:
        explicit StageTurn(const Mixer* mixer) : GateTurn(mixer ? mixer->stageGate_ : nullptr, kStageWaitMs) {}
    };
    // Waits (at most kStageWaitMs) until no thread but the caller is inside
    // the render callback; E_UNEXPECTED when one stays inside.
    HRESULT waitCallbackCalls();
    // Frees the unlinked entries once no walk runs.
    void freeRetired();
    MixerEntry* findEntry(const IMixerNode* node) const;
    MixerEntry* findById(LONG id) const;
    HRESULT appendEntry(MixerNode* node, DWORD listKind, DWORD state, MixerEntry* after = nullptr);
    void emptyNodeList();
    static DWORD kindOf(IMixerNode* node);
    // The assignable effect of that index (property 50), with a reference;
    // null when there is none.
    FxNode* findEffect(LONG index);
    // The record input ports: built from the audio classes' inputs; the one
    // whose property 50 is the index (not counted), or null.
    void buildInputPorts();
    RecordPort* inputPort(LONG index) const;
    static LONG CALLBACK recordTrampoline(IHardwareMixer* port, DWORD code, void* context, void* frames,
                                          DWORD flags, LONGLONG position, LONG count, LONG reserved);
    // Detaches the attached assignable effects before a change of the bus
    // list (detach true) and attaches them again after it (detach false).
    void detachEffects(bool detach, MixerNode** effects, int* count);
    static LONG propertyOf(IMixerNode* node, DWORD id, LONG fallback = -1);
    static bool isKind(DWORD nodeKind, LONG k);     // a mix node of kind k
    bool isDevicePort(IMixerNode* node) const { return propertyOf(node, YQNP_ASSIGNED, 1) == 0; }
    void selectClockMaster();
    LONG busCountBefore() const;

    // Layouts.
    HRESULT buildDevicePorts();
    HRESULT buildDefaultLayout(DWORD n);
    HRESULT buildMultiStereo(DWORD channels, DWORD n);
    HRESULT buildSingleBus(DWORD channels, DWORD word);
    HRESULT buildSurround(DWORD word);
    HRESULT makeBus(DWORD kind, MixerNode* port, DWORD channels, const char* name, LONG busNumber, LONG index,
                    DWORD speakerMask, bool withProperty64, MixerEntry* after, MixerNode** made);
    bool usableDevice(IAudioOutputDevice* device) const;

    // The preview side (mixerpreview.cpp): the preview port's attachment
    // and that of the preview channel of every other device port that
    // plays, and the device port the preview port is bound to.
    HRESULT attachPreview();
    void detachPreview();
    DevicePort* previewDevicePort() const;

    // Fan-out helpers.
    void unprepareNodes();
    void closeNodes(DWORD required);
    void stopNodes(DWORD anyOf);
    HRESULT waitStage(DWORD timeoutMs);
    LONG notify(DWORD code, LONGLONG time);
    void recordNotify(DWORD code);
    void storeRegion(tPLAYREGION& to, const tPLAYREGION& from);
    void raiseLength(tPLAYREGION* region) const;
    LONG ratePorts() const;
    HRESULT attachBuses();
    HRESULT attachOffline(DWORD mask);
    void detachAll(DWORD value);

    REFIID interfaceId() const override { return IID_IYQMixer; }
    void* queryOther(REFIID riid) override
    {
        return IsEqualIID(riid, IID_IMixerSetup) ? static_cast<IMixerSetup*>(this) : nullptr;
    }
    void finalRelease() override { destroy(); }

    YQOBJECTRELEASED released_;
    volatile LONG state_ = 0;
    // Engine properties.
    DWORD deviceParam67_ = 0, deviceParam68_ = 0, inputPortParam_ = 0, noInvalidate_ = 0;
    DWORD chainBlock_ = 32, resampleFlags_ = 2, resampleFlags2_ = 0, keepOpen_ = 0, effectOutputMode_ = 0, nodeWord_ = 1;
    LONGLONG nodeTime_ = 20000000;
    IReferenceClock* clock_ = nullptr;
    BOOL reverse_ = FALSE;
    DWORD tuning_ = 0;
    CRITICAL_SECTION callbackLock_;
    CRITICAL_SECTION mixerLock_;
    HANDLE stageGate_ = nullptr;  // a mutex: the stage gate
    // The stage events and the ports' wake events.
    HANDLE waits_[kMaxStageWaits] = {};
    volatile LONG waitCount_ = 0;
    volatile LONG waitOverflow_ = 0;
    HANDLE portEvents_[kMaxStageWaits] = {};
    DWORD portEventCount_ = 0;
    // The shared play rate.
    double rate_ = 1.0;
    double stagedRate_ = 1.0;
    LONG rateCycle_ = 0;
    LONG mixerId_ = 0;
    WAVEFORMATEX outputFormat_{};
    WAVEFORMATEX callbackFormat_{};
    WAVEFORMATEX inputFormat_{};
    WAVEFORMATEX recordFormat_{};
    DWORD callbackTag_ = 0, callbackBits_ = 0;
    char name_[260] = {};
    DWORD layout_ = 0, channelsPerBus_ = 2, busCount_ = 0, auxCount_ = 0, effectCount_ = 0;
    bool layoutBuilt_ = false;
    YQMIXERRENDERCALLBACK renderCallback_ = nullptr;
    DWORD_PTR user_ = 0;
    volatile LONG callbackCalls_ = 0;   // calls inside the render callback
    YQMIXERRECORDCALLBACK recordCallback_ = nullptr;
    DWORD renderSetup_ = 1, leaveOutMapper_ = 0;
    IAudioClasses* audio_ = nullptr;
    MixerEntry* volatile nodes_ = nullptr;
    DWORD nodeCount_ = 0;
    volatile LONG walks_ = 0;          // NodeWalks running
    MixerEntry* retired_ = nullptr;    // unlinked entries waiting for the walks to end (mixer lock)
    LONG nextId_ = 0;
    MixerEntry* volatile clockMaster_ = nullptr;
    // The record input ports, made with the layout and kept for the mixer's
    // life (no lock: the list never changes once built).
    static constexpr DWORD kMaxInputPorts = 32;
    RecordPort* inputPorts_[kMaxInputPorts] = {};
    DWORD inputPortCount_ = 0;
    RecordPort* volatile clockPort_ = nullptr;  // the clock master among them, when no bus is
    LONGLONG lastPosition_ = 0;
    tPLAYREGION loop_{};
    LONGLONG previewPosition_ = 0;
    tPLAYREGION previewLoop_{};
    PreviewPort* previewPort_ = nullptr;  // made by the first SetPreviewOutput; its list entry holds it
    LONGLONG latencyTime_ = 10000000, recordBufferTime_ = 20000000, monitorBufferTime_ = 5000000;
    LONGLONG minLoopLength_ = 10000;
    LONGLONG seekTime_ = -1;
    // Kept while offline rendering replaces the live callback.
    WAVEFORMATEX savedOutputFormat_{};
    WAVEFORMATEX savedCallbackFormat_{};
    YQMIXERRENDERCALLBACK savedCallback_ = nullptr;
    DWORD_PTR savedUser_ = 0;
};

// A mixer without nodes, for the kernel's class and Mixer_CreateInstance.
HRESULT createMixer(REFIID riid, void** out, YQOBJECTRELEASED released);

// Enumerator over a snapshot of nodes (each holds one reference).
HRESULT createNodeEnumerator(IMixerNode* const* nodes, ULONG count, IEnumMixerNodes** out);

}  // namespace talunk::engine

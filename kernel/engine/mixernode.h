// mixernode.h - the mixer's node classes and what they need of the mixer
// (internal to the kernel).
//
// Every node answers IMixerNode; after its 64 interface operations each node
// class carries the internal operations that only the mixer and other nodes
// call: the handshake partners (...FromUpstream, called by an upstream node
// on its downstream nodes) and the workers (Do...) that both call.
#pragma once
#include "talunk/mixer.h"
#include "talunk/audiopeaks.h"
#include <climits>
#include <new>
#include "wavedevice.h"

namespace talunk::engine {

class MixerNode;

// Highest channel count a node keeps gains for; formats with more channels
// are refused by the nodes.
constexpr int kMaxNodeChannels = 16;

// A time in 100 ns units as a sample position at a rate.
inline LONGLONG timeToSamples(LONGLONG time, double rate)
{
    return (LONGLONG)((double)time * 1e-7 * rate + 0.5);
}
// A sample position at a rate as a time in 100 ns units (0 without a rate).
inline LONGLONG samplesToTime(LONGLONG samples, double rate)
{
    return rate > 0.0 ? (LONGLONG)((double)samples / rate * 10000000.0 + 0.5) : 0;
}

// Takes a loop region: start and length unless -1, their sample positions
// at the rate, the loop words; the reserved words cleared.
inline void takeRegion(tPLAYREGION& into, const tPLAYREGION& from, double rate)
{
    if (from.llStart != -1)
        into.llStart = from.llStart;
    if (from.llLength != -1)
        into.llLength = from.llLength;
    into.llStartSamples = timeToSamples(into.llStart, rate);
    into.llLengthSamples = timeToSamples(into.llLength, rate);
    into.dwLoopLimit = from.dwLoopLimit;
    into.lLoop = from.lLoop;
    into.dwReserved1 = into.dwReserved2 = 0;
}

// PCM, 2 channels, 44,100 Hz, 16 bits: the format of a node or port before
// it is given one.
inline WAVEFORMATEX pcmStereo()
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = 44100;
    f.nAvgBytesPerSec = 176400;
    f.nBlockAlign = 4;
    f.wBitsPerSample = 16;
    return f;
}

// Pull callback of an upstream node, registered with a downstream node's
// input link: (context, request code, format of the link, destination,
// signed rate, position, frames wanted, request flags) -> frames delivered,
// YQRENDER_SILENCE or YQRENDER_ABORT.  Only code 16 renders.
typedef LONG (*NodePullFn)(void* context, DWORD code, const WAVEFORMATEX* format, void* destination, double rate,
                           LONGLONG position, LONG frames, DWORD flags);

// Link flag bits.
constexpr DWORD kLinkActive = 0x00000004;        // prepared by its upstream node
constexpr DWORD kLinkStopping = 0x00010000;      // stopping; also "disconnected" for pulls
constexpr DWORD kLinkDiscontinuity = 0x10000000;
constexpr DWORD kLinkRelocate = 0x20000000;

// One upstream source of a node (owned by the downstream node).
struct NodeLink {
    MixerNode* source = nullptr;           // one reference
    WAVEFORMATEX format{};                 // the link format
    int channelMap[kMaxNodeChannels];      // per source channel: the destination channel, -1 none
    bool hasMap = false;
    NodePullFn pull = nullptr;
    void* pullContext = nullptr;
    DWORD value = 0;                       // the value given at connection
    BYTE* buffer = nullptr;                // frame buffer (global memory)
    LONG bufferFrames = 0;
    BOOL silent = FALSE;                   // the last pull returned silence
    LONGLONG pulledPass = 0;               // frames pulled in this pass
    DWORD flags = 0;                       // kLink... bits
    DWORD passFlags = 0;                   // flags handed to the pull callback
    LONGLONG pulledTotal = 0;
    LONGLONG sourcePosition = 0;           // frames
    DWORD reset = 0;
    BOOL muted = FALSE;                    // the source's mute
    double levels[kMaxNodeChannels];       // the source's ChannelLevels
    double levelsB[kMaxNodeChannels];
    BOOL mono = FALSE;
    NodeLink* next = nullptr;
};

// What the nodes need of the mixer that owns them.  The mixer implements it;
// tests may give nodes a host of their own.
class MixerHost {
public:
    virtual DWORD state() = 0;                                 // the mixer's state word
    virtual void setAbort() = 0;                               // sets YQMX_ABORT (any thread)
    virtual DWORD layoutKey() = 0;                             // property 15
    virtual LONGLONG property64(DWORD id) = 0;                 // properties 6, 7, 10, 11
    virtual DWORD property32(DWORD id) = 0;                    // 9, 49, 64, 112, 113, 130, 131, 132, 133, 4096
    virtual LONG takeNodeId() = 0;                             // the next node id (raised)
    virtual DWORD entryState(MixerNode* node) = 0;             // copy of the node's state bits (0 when not listed)
    virtual void setEntryState(MixerNode* node, DWORD bits) = 0; // mirrors the YQNS_MIRRORED bits
    virtual void addWait(HANDLE event) = 0;                    // the stage caller waits on it
    virtual void addPortEvent(HANDLE event) = 0;               // a device port's second wake event
    virtual void removePortEvent(HANDLE event) = 0;
    virtual void soloChanged(DWORD kind, LONG id, BOOL value, int group) = 0; // group 0 A, 1 B
    virtual HRESULT invalidateMix() = 0;                       // Invalidate(-1, -1, -1)
    virtual CRITICAL_SECTION* mixerLock() = 0;
    // The shared play rate for one block of a device port: magnitude and direction.
    virtual void rateShare(MixerNode* port, double* rate, BOOL* reverse) = 0;
    // A device port has handed frames up to played to its device.
    virtual void syncPorts(MixerNode* port, LONGLONG played) = 0;
    virtual IReferenceClock* referenceClock() = 0;             // not counted; may be null
    virtual BOOL hasPreviewOn(MixerNode* devicePort) = 0;      // a preview port is bound to that port
protected:
    ~MixerHost() = default;
};

// One play channel of a node: the render source it pulls, its start and
// last reported position, what it rendered, its loop region and its end.
// Every node is the channel it plays (NodeBase); a device port plays a
// second one, its preview, beside it (devport.h).
struct PlayChannel {
    YQMIXERRENDERCALLBACK callback_ = nullptr;
    void* callbackContext_ = nullptr;
    tPLAYREGION region_{};                 // the loop region in force
    LONGLONG startSample_ = 0;             // start sample
    LONGLONG currentSample_ = 0;           // the position last reported
    LONGLONG rendered_ = 0;                // samples rendered since the start
    LONGLONG endTime_ = -1;
    LONGLONG endSample_ = LLONG_MAX;
};

// The internal operations shared by every node class.
class MixerNode : public IMixerNode {
public:
    virtual HRESULT Destroy(DWORD flags) = 0;                  // bit 0 frees the block
    virtual HRESULT InitGraph(BOOL flag) = 0;
    virtual HRESULT ConnectInput(MixerNode* upstream, const WAVEFORMATEX* format, NodePullFn pull, void* context,
                                 DWORD value, BOOL offline, const int* channelMap) = 0;
    virtual HRESULT DoAttach(BOOL fromUpstream, BOOL offline) = 0;
    virtual HRESULT DisconnectInput(MixerNode* upstream, DWORD value) = 0;
    virtual HRESULT DoDetach(BOOL fromUpstream, DWORD value) = 0;
    virtual HRESULT PrepareFromUpstream(MixerNode* upstream, LONGLONG time) = 0;
    virtual HRESULT DoPrepare(LONGLONG time, BOOL fromUpstream) = 0;
    virtual HRESULT UnprepareFromUpstream(MixerNode* upstream) = 0;
    virtual HRESULT DoUnprepare(BOOL fromUpstream) = 0;
    virtual HRESULT InvalidateFromUpstream(MixerNode* upstream) = 0;
    virtual HRESULT DoInvalidate(LONGLONG time, DWORD value1, DWORD value2) = 0;
    virtual HRESULT ShiftPosition(DWORD position) = 0;
    virtual HRESULT OpenFromUpstream(MixerNode* upstream) = 0;
    virtual HRESULT DoOpen(BOOL fromUpstream) = 0;
    virtual HRESULT CloseFromUpstream(MixerNode* upstream) = 0;
    virtual HRESULT DoClose(BOOL fromUpstream) = 0;
    virtual HRESULT StartFromUpstream(MixerNode* upstream, LONGLONG time) = 0;
    virtual HRESULT DoStart(LONGLONG time, BOOL fromUpstream) = 0;
    virtual HRESULT StopFromUpstream(MixerNode* upstream) = 0;
    virtual HRESULT DoStop(BOOL fromUpstream) = 0;
    virtual HRESULT PrerollFromUpstream(MixerNode* upstream, LONGLONG time) = 0;
    virtual HRESULT DoPreroll(LONGLONG time, BOOL fromUpstream) = 0;
    virtual HRESULT SeekFromUpstream(MixerNode* upstream, LONGLONG time, LONGLONG end, const tPLAYREGION* region) = 0;
    virtual HRESULT DoSeek(LONGLONG time, LONGLONG end, const tPLAYREGION* region, BOOL fromUpstream) = 0;
    virtual NodeLink* CreateInputLink(MixerNode* upstream, const WAVEFORMATEX* format, NodePullFn pull,
                                      void* context, DWORD value) = 0;
    virtual HRESULT RegionFromUpstream(MixerNode* upstream, LONGLONG value, const tPLAYREGION* region) = 0;
    virtual LONG RenderSends(void* destination, LONGLONG position, LONG frames, DWORD flags) = 0;
    virtual HRESULT SetInputMuted(MixerNode* upstream, BOOL muted) = 0;
    virtual HRESULT SetInputLevels(MixerNode* upstream, const double* levels) = 0;
    virtual HRESULT SetInputMono(MixerNode* upstream, BOOL mono) = 0;
    virtual HRESULT AddImplicitMute(BOOL on) = 0;
    virtual HRESULT AddImplicitMuteB(BOOL on) = 0;
    virtual HRESULT HoldClock(BOOL on) = 0;
    virtual HRESULT GetRateRatio(double* ratio) = 0;           // E_NOTIMPL but on device ports
    // The block the last pull delivered already carries the node's channel
    // levels (a bus whose effect chain is in use): the puller mixes it at
    // unity gain.
    virtual BOOL gainsInBlock() const { return FALSE; }

    // Plain accessors for the mixer and the other nodes.
    virtual DWORD nodeState() const = 0;
    virtual LONG nodeId() const = 0;
    virtual DWORD nodeKind() const = 0;
};

// A peak meter of a node: a ring of entries, each covering one block of
// rendered frames and stamped with the frame position where it ends.
struct MeterEntry {
    DWORD spare;
    tYQPEAKINFO peaks[2];    // the first two channels
    LONGLONG end;            // end position of the block (frames)
    DWORD startMark;         // first entry of a run written with the discontinuity flag
    DWORD reverse;           // 1: written for reverse playback
    MeterEntry* next;
    MeterEntry* prev;
};

class NodeMeter {
public:
    NodeMeter();
    ~NodeMeter();
    NodeMeter(const NodeMeter&) = delete;
    NodeMeter& operator=(const NodeMeter&) = delete;

    HRESULT build(DWORD capacity);         // the ring (unread entries are lost); E_OUTOFMEMORY
    void free();
    bool built() const { return base_ != nullptr; }
    HRESULT enable(BOOL on);               // S_FALSE when unchanged
    BOOL enabled() const { return enabled_; }
    HRESULT write(const WAVEFORMATEX* format, DWORD framesPerEntry, LONGLONG position, const void* frames,
                  LONGLONG count, double rate, BOOL reverse, BOOL discontinuity, BOOL clear);
    // Collects the entries up to the frame the listener hears; peaks and
    // clips get one value per channel (at most two are metered).
    HRESULT read(LONGLONG target, BOOL nodeReverse, int channels, float* peaks, DWORD* clips, BOOL nanReset);
    void moveTo(LONGLONG position);        // drops unread entries before the position
    void empty();
    void clearHeld();                      // the values last reported
    BOOL gainsApplied = FALSE;             // meter A: the peaks already include the channel gains

private:
    CRITICAL_SECTION lock_;                // lives as long as the meter
    MeterEntry* base_ = nullptr;
    MeterEntry* read_ = nullptr;
    MeterEntry* write_ = nullptr;
    DWORD capacity_ = 0;
    DWORD count_ = 0;
    DWORD startMarks_ = 0;
    BOOL enabled_ = FALSE;
    tYQPEAKINFO held_[2]{};
};

// The state, properties and switches shared by the node classes.
class NodeBase : public ComObject<MixerNode>, protected PlayChannel {
public:
    explicit NodeBase(MixerHost* mixer);
    virtual ~NodeBase();

    // IMixerNode (the node base's behaviour; classes override)
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, DWORD size) override;
    HRESULT STDMETHODCALLTYPE SetName(LPCSTR text) override;
    HRESULT STDMETHODCALLTYPE GetLabel(char* buffer, DWORD size) override;
    HRESULT STDMETHODCALLTYPE SetLabel(LPCSTR text) override;
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD value) override;
    HRESULT STDMETHODCALLTYPE GetPlayRate(double* rate) override;
    HRESULT STDMETHODCALLTYPE SetReverse(BOOL reverse) override;
    HRESULT STDMETHODCALLTYPE GetReverse(BOOL* reverse) override;
    HRESULT STDMETHODCALLTYPE NegotiateFormat(WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetDeviceFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetSolo(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsSoloed() override;
    HRESULT STDMETHODCALLTYPE IsSilenced() override;
    HRESULT STDMETHODCALLTYPE SetMute(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsMuted() override;
    HRESULT STDMETHODCALLTYPE SetChannelLevels(const double* levels) override;
    HRESULT STDMETHODCALLTYPE GetChannelLevels(double* levels) override;
    HRESULT STDMETHODCALLTYPE SetSoloB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsSoloedB() override;
    HRESULT STDMETHODCALLTYPE IsSilencedB() override;
    HRESULT STDMETHODCALLTYPE SetMuteB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsMutedB() override;
    HRESULT STDMETHODCALLTYPE SetChannelLevelsB(const double* levels) override;
    HRESULT STDMETHODCALLTYPE GetChannelLevelsB(double* levels) override;
    HRESULT STDMETHODCALLTYPE SetPan(float x, float y, float a, float b, DWORD word) override;
    HRESULT STDMETHODCALLTYPE GetPan(float* x, float* y, float* a, float* b, DWORD* word) override;
    HRESULT STDMETHODCALLTYPE SetMono(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsMono() override;
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) override;
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* value) override;
    HRESULT STDMETHODCALLTYPE SetEndTime(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE GetEndTime(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE EnableMeter(BOOL on) override;
    HRESULT STDMETHODCALLTYPE WriteMeter(LONGLONG position, const void* frames, LONGLONG count, double rate,
                                         BOOL reverse, BOOL discontinuity, BOOL clear) override;
    HRESULT STDMETHODCALLTYPE ReadMeter(LONGLONG time, float* peaks, DWORD* clips) override;
    HRESULT STDMETHODCALLTYPE EnableMeterB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE WriteMeterB(LONGLONG position, const void* frames, LONGLONG count, double rate,
                                          BOOL reverse, BOOL discontinuity, BOOL clear) override;
    HRESULT STDMETHODCALLTYPE ReadMeterB(LONGLONG time, float* peaks, DWORD* clips) override;
    HRESULT STDMETHODCALLTYPE SetFormat(WAVEFORMATEX* format, BOOL report) override;
    HRESULT STDMETHODCALLTYPE AttachSource(const WAVEFORMATEX* format, YQMIXERRENDERCALLBACK callback, void* context,
                                           BOOL offline) override;
    HRESULT STDMETHODCALLTYPE DetachSource(DWORD value) override;
    HRESULT STDMETHODCALLTYPE Prepare(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE Unprepare() override;
    HRESULT STDMETHODCALLTYPE Invalidate(LONGLONG time, DWORD value1, DWORD value2) override;
    HRESULT STDMETHODCALLTYPE Open(LONGLONG value) override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE Start(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE Stop() override;
    HRESULT STDMETHODCALLTYPE Preroll(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE Seek(LONGLONG time, LONGLONG end, const tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE SetRegion(LONGLONG value, const tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetRegion(tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE GetSamplePosition(LONGLONG* position) override;
    HRESULT STDMETHODCALLTYPE GetGraph(IUnknown** graph) override;
    HRESULT STDMETHODCALLTYPE GetGraphState(DWORD* state) override;
    HRESULT STDMETHODCALLTYPE ReservedGraph(DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetGraph(IUnknown* graph) override;
    HRESULT STDMETHODCALLTYPE LoadGraph(const BYTE* bytes, DWORD length) override;
    HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumMixerNodes** out) override;
    HRESULT STDMETHODCALLTYPE GetBufferFill(double* fill) override;

    // Internal operations: the base answers E_NOTIMPL (or the neutral
    // result its description gives) where a class adds the behaviour.
    HRESULT Destroy(DWORD flags) override;
    HRESULT InitGraph(BOOL flag) override;
    HRESULT ConnectInput(MixerNode*, const WAVEFORMATEX*, NodePullFn, void*, DWORD, BOOL, const int*) override;
    HRESULT DoAttach(BOOL, BOOL) override;
    HRESULT DisconnectInput(MixerNode*, DWORD) override;
    HRESULT DoDetach(BOOL, DWORD) override;
    HRESULT PrepareFromUpstream(MixerNode*, LONGLONG) override;
    HRESULT DoPrepare(LONGLONG, BOOL) override;
    HRESULT UnprepareFromUpstream(MixerNode*) override;
    HRESULT DoUnprepare(BOOL) override;
    HRESULT InvalidateFromUpstream(MixerNode*) override;
    HRESULT DoInvalidate(LONGLONG, DWORD, DWORD) override;
    HRESULT ShiftPosition(DWORD) override;
    HRESULT OpenFromUpstream(MixerNode*) override;
    HRESULT DoOpen(BOOL) override;
    HRESULT CloseFromUpstream(MixerNode*) override;
    HRESULT DoClose(BOOL) override;
    HRESULT StartFromUpstream(MixerNode*, LONGLONG) override;
    HRESULT DoStart(LONGLONG, BOOL) override;
    HRESULT StopFromUpstream(MixerNode*) override;
    HRESULT DoStop(BOOL) override;
    HRESULT PrerollFromUpstream(MixerNode*, LONGLONG) override;
    HRESULT DoPreroll(LONGLONG, BOOL) override;
    HRESULT SeekFromUpstream(MixerNode*, LONGLONG, LONGLONG, const tPLAYREGION*) override;
    HRESULT DoSeek(LONGLONG, LONGLONG, const tPLAYREGION*, BOOL) override;
    // The base's link: a buffer of the mixer's property 7 at the link's rate,
    // silence-filled; levels and mute copied from the source.  Null when
    // memory runs out.
    NodeLink* CreateInputLink(MixerNode* upstream, const WAVEFORMATEX* format, NodePullFn pull, void* context,
                              DWORD value) override;
    HRESULT RegionFromUpstream(MixerNode*, LONGLONG, const tPLAYREGION*) override;
    LONG RenderSends(void*, LONGLONG, LONG, DWORD) override;   // 0 frames
    HRESULT SetInputMuted(MixerNode*, BOOL) override;
    HRESULT SetInputLevels(MixerNode*, const double*) override;
    HRESULT SetInputMono(MixerNode*, BOOL) override;
    HRESULT AddImplicitMute(BOOL on) override;
    HRESULT AddImplicitMuteB(BOOL on) override;
    HRESULT HoldClock(BOOL on) override;
    HRESULT GetRateRatio(double* ratio) override;

    DWORD nodeState() const override { return state_; }
    LONG nodeId() const override { return id_; }
    DWORD nodeKind() const override { return kind_; }


    // Sets and clears state bits in the node and in the mixer's copy.
    void changeState(DWORD set, DWORD clear);
    // After a mute, level or pan change of an attached node: the whole mix
    // re-renders in layouts 4 and 7, else the node itself.
    void invalidateAfterChange();
    // Frees a link made by CreateInputLink (buffer, source reference).
    static void freeLink(NodeLink* link);
    // Scales the peaks of a meter read by the channel gains (null: as they
    // are); cutSmall reads peaks below 1e-11 as 0; mono reports the average.
    static void reportPeaks(float* peaks, int channels, const double* gains, bool cutSmall, BOOL mono);
    NodeLink* findLink(MixerNode* upstream) const;

    MixerHost* mixer() const { return mixer_; }
    const WAVEFORMATEX& format() const { return format_; }
    BOOL muted() const { return muteA_; }
    LONG implicitMutes() const { return implicitMuteA_; }
    BOOL mutedB() const { return muteB_; }
    LONG implicitMutesB() const { return implicitMuteB_; }
    BOOL mono() const { return mono_; }
    const double* levels() const { return levels_; }

protected:
    REFIID interfaceId() const override;
    void finalRelease() override;

    // Copies the second gain set, one per channel of the node format.
    void storeChannelLevelsB(const double* levels);
    // Copies a format, refusing more channels than a node keeps gains for.
    static bool takeFormat(WAVEFORMATEX& to, const WAVEFORMATEX* from);

    CRITICAL_SECTION nodeLock_;            // render passes, format and pan changes
    DWORD tuning_ = 5;                     // property 4096
    volatile DWORD state_ = 0;             // YQNS_ bits
    MixerHost* mixer_;                     // not counted
    LONG id_ = -1;                         // property 48
    LONG index_ = 0;                       // property 50
    BOOL offline_ = FALSE;
    BOOL reverse_ = FALSE;                 // in effect
    BOOL stagedReverse_ = FALSE;
    BOOL passReverse_ = FALSE;             // of the render pass
    double rate_ = 1.0;                    // in effect
    double targetRate_ = 1.0;
    double nextRate_ = 1.0;                // for the next block
    LONG rampSteps_ = 0;
    BOOL varispeed_ = FALSE;
    LONG minChannels_ = 0;                 // property 1
    LONG maxChannels_ = 0;                 // property 2
    double levels_[kMaxNodeChannels];
    double levelsB_[kMaxNodeChannels];
    BOOL muteA_ = FALSE;
    LONG implicitMuteA_ = 0;
    BOOL mono_ = FALSE;
    BOOL soloA_ = FALSE;
    BOOL muteB_ = FALSE;
    BOOL soloB_ = FALSE;
    LONG implicitMuteB_ = 0;
    float panX_ = 0, panY_ = 0, panA_ = 0, panB_ = 0;
    DWORD panWord_ = 0;
    char name_[260] = {};
    char label_[260] = {};
    NodeMeter meterA_;
    NodeMeter meterB_;
    DWORD meterCapacity_ = 1024;           // property 96
    DWORD framesPerEntry_ = 512;           // property 97
    CRITICAL_SECTION chainLock_;           // the effect chain's queue
    DWORD chainBlock_ = 32;                // property 64
    WAVEFORMATEX format_{};                // the node format (set when attached)
    LONG busNumber_ = -1;                  // property 51
    DWORD speakerMask_ = 0;                // property 80
    LONGLONG renderPosition_ = 0;          // frames
    NodeLink* inputs_ = nullptr;           // input links, in connection order
    DWORD assigned_ = 0;                   // property 49 (and 3)
    DWORD kind_ = 0;                       // property 15
    // Stage counters of the play handshake.
    LONG attachCount_ = 0;
    LONG prepareCount_ = 0;
    LONG openCount_ = 0;
    LONG prerollCount_ = 0;
    LONG startCount_ = 0;
    BOOL outputsPrerolled_ = FALSE;
};

// Creators used by the mixer's layout set-up.  Each hands out the node with
// no reference (the caller AddRefs it into its list); E_OUTOFMEMORY.
HRESULT DevicePort_Create(MixerHost* mixer, IAudioOutputDevice* device, MixerNode** out); // binds the device
HRESULT BusNode_Create(MixerHost* mixer, DWORD kind, MixerNode** out);                     // 0x81 bus, 0x82 aux send

} // namespace talunk::engine

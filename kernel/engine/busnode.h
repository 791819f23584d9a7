// busnode.h - the bus and aux send node classes (internal to the kernel).
#pragma once
#include "mixernode.h"
#include "nodechain.h"

namespace talunk::engine {

class BusNode;

// One output of a bus: a device port and the map of the bus's channels onto
// the device's channels.
struct BusOutput {
    MixerNode* port = nullptr;             // one reference
    BusNode* bus = nullptr;
    LONG channels = 0;                     // bus channels routed (the channel pairs)
    int channelMap[kMaxNodeChannels];      // per bus channel: the device channel, -1 none
    HANDLE event = nullptr;                // manual reset, created non-signalled
    WAVEFORMATEX format{};                 // the format the bus registers with the port
    BusOutput* next = nullptr;
};

// A route handed to a bus: a device port and (bus channel, device channel)
// pairs, in bus channel order.
struct BusRoute {
    MixerNode* port = nullptr;             // not counted
    LONG channels = 0;
    int busChannel[kMaxNodeChannels];
    int deviceChannel[kMaxNodeChannels];
};

class BusNode final : public NodeBase {
public:
    explicit BusNode(MixerHost* mixer, DWORD kind);
    ~BusNode() override;

    // The outputs, replaced as a whole (references adjusted); E_OUTOFMEMORY,
    // E_INVALIDARG for more channels than a node keeps or a route without a port.
    HRESULT setOutputs(const BusRoute* routes, int count);
    // The current outputs as routes (ports not counted); the number written.
    int getOutputs(BusRoute* routes, int capacity) const;
    const BusOutput* outputs() const { return outputs_; }
    LONG outputCount() const { return outputCount_; }

    // Renders what the program routes to this bus: frames rendered,
    // YQRENDER_SILENCE or YQRENDER_ABORT.
    LONGLONG RenderBus(void* destination, LONGLONG position, LONGLONG frames, DWORD flags, double rate,
                       LONG value);

    // IMixerNode
    HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD value) override;
    HRESULT STDMETHODCALLTYPE NegotiateFormat(WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetDeviceFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetMute(BOOL on) override;
    HRESULT STDMETHODCALLTYPE SetChannelLevels(const double* levels) override;
    HRESULT STDMETHODCALLTYPE SetMuteB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE SetMono(BOOL on) override;
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) override;
    HRESULT STDMETHODCALLTYPE SetFormat(WAVEFORMATEX* format, BOOL report) override;
    HRESULT STDMETHODCALLTYPE Unprepare() override;
    HRESULT STDMETHODCALLTYPE Close() override;
    HRESULT STDMETHODCALLTYPE SetRegion(LONGLONG value, const tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetRegion(tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE GetSamplePosition(LONGLONG* position) override;
    HRESULT STDMETHODCALLTYPE GetGraph(IUnknown** graph) override;
    HRESULT STDMETHODCALLTYPE SetGraph(IUnknown* graph) override;
    HRESULT STDMETHODCALLTYPE LoadGraph(const BYTE* bytes, DWORD length) override;
    HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumMixerNodes** out) override;

    // Internal operations
    HRESULT InitGraph(BOOL flag) override;
    HRESULT ConnectInput(MixerNode* upstream, const WAVEFORMATEX* format, NodePullFn pull, void* context,
                         DWORD value, BOOL offline, const int* channelMap) override;
    HRESULT DoAttach(BOOL fromUpstream, BOOL offline) override;
    HRESULT DisconnectInput(MixerNode* upstream, DWORD value) override;
    HRESULT DoDetach(BOOL fromUpstream, DWORD value) override;
    HRESULT PrepareFromUpstream(MixerNode* upstream, LONGLONG time) override;
    HRESULT DoPrepare(LONGLONG time, BOOL fromUpstream) override;
    HRESULT UnprepareFromUpstream(MixerNode* upstream) override;
    HRESULT DoUnprepare(BOOL fromUpstream) override;
    HRESULT InvalidateFromUpstream(MixerNode* upstream) override;
    HRESULT DoInvalidate(LONGLONG time, DWORD value1, DWORD value2) override;
    HRESULT ShiftPosition(DWORD position) override;
    HRESULT OpenFromUpstream(MixerNode* upstream) override;
    HRESULT DoOpen(BOOL fromUpstream) override;
    HRESULT CloseFromUpstream(MixerNode* upstream) override;
    HRESULT DoClose(BOOL fromUpstream) override;
    HRESULT DoStart(LONGLONG time, BOOL fromUpstream) override;
    HRESULT DoStop(BOOL fromUpstream) override;
    HRESULT DoPreroll(LONGLONG time, BOOL fromUpstream) override;
    HRESULT DoSeek(LONGLONG time, LONGLONG end, const tPLAYREGION* region, BOOL fromUpstream) override;
    LONG RenderSends(void* destination, LONGLONG position, LONG frames, DWORD flags) override;
    HRESULT SetInputMono(MixerNode* upstream, BOOL mono) override;
    HRESULT HoldClock(BOOL on) override;

    // The pull callback registered with each output's device port.
    static LONG pull(void* context, DWORD code, const WAVEFORMATEX* format, void* destination, double rate,
                     LONGLONG position, LONG frames, DWORD flags);
    BOOL gainsInBlock() const override { return passGainsApplied_; }
    BOOL chainInUse() const { return chainInUse_; }

private:
    void freeOutputs();
    // Mixes the pulled input links into the destination: frames of the last
    // link mixed, or -1 when none was.
    LONG mixInputs(void* destination, LONG frames);
    LONG renderBlock(BusOutput* output, void* destination, double rate, LONGLONG position, LONG frames,
                     DWORD flags);
    // Renders blocks through the effect chain until its queue covers the
    // request: the frames queued, or YQRENDER_ABORT.
    LONG chainRender(BusOutput* output, BYTE* scratch, double rate, LONGLONG position, LONG frames, DWORD flags);
    // Sets a new chain up as GetGraph and SetGraph do.
    HRESULT installChain(IYQGraph* graph);

    BusOutput* outputs_ = nullptr;
    LONG outputCount_ = 0;
    NodeChain chain_;
    BOOL chainInUse_ = FALSE;              // decided when the bus is prepared
    BOOL passGainsApplied_ = FALSE;        // the last pass applied the levels before the chain
    double passRate_ = 1.0;                // rate of the pull in progress
    // One render pass of the bus: its links' pull state.  Taken by the
    // ports' pulls only, never by a call the render callback may make.
    CRITICAL_SECTION passLock_;
};

}  // namespace talunk::engine

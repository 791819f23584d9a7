// fxnode.h - the assignable effect node (internal to the kernel): an effect
// chain that tracks send to and that returns into buses.
#pragma once
#include "mixernode.h"
#include "nodechain.h"

namespace talunk::engine {

class FxNode;

// One bus the effect may return into.
struct FxOutput {
    MixerNode* bus = nullptr;       // one reference
    FxNode* fx = nullptr;
    WAVEFORMATEX format{};          // the format the effect registers with the bus
    BOOL assigned = FALSE;          // the effect returns into this bus
    FxOutput* next = nullptr;
};

class FxNode final : public NodeBase {
public:
    explicit FxNode(MixerHost* mixer);
    ~FxNode() override;

    // Routing (the mixer's).  addOutput: E_OUTOFMEMORY.  assign: S_FALSE
    // without outputs; a negative number assigns every output, any other the
    // outputs whose bus index (property 50) equals it.  assignedBus: -1 in
    // the layouts that return into every bus, else the index of the first
    // assigned output; S_FALSE when none is.  removeOutput: a removed
    // assigned bus leaves the effect assigned to bus 0.
    HRESULT addOutput(MixerNode* bus, BOOL assigned);
    HRESULT assign(LONG busIndex);
    HRESULT assignedBus(LONG* busIndex);
    HRESULT removeOutput(MixerNode* bus);

    // IMixerNode
    HRESULT STDMETHODCALLTYPE NegotiateFormat(WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetDeviceFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetSolo(BOOL on) override;
    HRESULT STDMETHODCALLTYPE SetMute(BOOL on) override;
    HRESULT STDMETHODCALLTYPE SetChannelLevels(const double* levels) override;
    HRESULT STDMETHODCALLTYPE SetSoloB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE SetMuteB(BOOL on) override;
    HRESULT STDMETHODCALLTYPE SetChannelLevelsB(const double* levels) override;
    HRESULT STDMETHODCALLTYPE SetPan(float x, float y, float a, float b, DWORD word) override;
    HRESULT STDMETHODCALLTYPE SetMono(BOOL on) override;
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) override;
    HRESULT STDMETHODCALLTYPE SetFormat(WAVEFORMATEX* format, BOOL report) override;
    HRESULT STDMETHODCALLTYPE GetGraph(IUnknown** graph) override;
    HRESULT STDMETHODCALLTYPE SetGraph(IUnknown* graph) override;
    HRESULT STDMETHODCALLTYPE LoadGraph(const BYTE* bytes, DWORD length) override;
    HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumMixerNodes** out) override;

    // Internal operations
    HRESULT InitGraph(BOOL flag) override;
    HRESULT DoAttach(BOOL fromUpstream, BOOL offline) override;
    HRESULT DoDetach(BOOL fromUpstream, DWORD value) override;
    HRESULT DoPrepare(LONGLONG time, BOOL fromUpstream) override;
    HRESULT DoUnprepare(BOOL fromUpstream) override;
    HRESULT DoInvalidate(LONGLONG time, DWORD value1, DWORD value2) override;
    HRESULT DoOpen(BOOL fromUpstream) override;
    HRESULT DoClose(BOOL fromUpstream) override;
    HRESULT DoStart(LONGLONG time, BOOL fromUpstream) override;
    HRESULT DoStop(BOOL fromUpstream) override;
    HRESULT DoPreroll(LONGLONG time, BOOL fromUpstream) override;
    HRESULT DoSeek(LONGLONG time, LONGLONG end, const tPLAYREGION* region, BOOL fromUpstream) override;
    LONG RenderSends(void* destination, LONGLONG position, LONG frames, DWORD flags) override;
    HRESULT SetInputMuted(MixerNode* upstream, BOOL muted) override;
    HRESULT SetInputLevels(MixerNode* upstream, const double* levels) override;
    HRESULT SetInputMono(MixerNode* upstream, BOOL mono) override;
    HRESULT HoldClock(BOOL on) override;

    // The pull callback registered with each output bus.
    static LONG pull(void* context, DWORD code, const WAVEFORMATEX* format, void* destination, double rate,
                     LONGLONG position, LONG frames, DWORD flags);

private:
    FxOutput* firstAssigned() const;
    bool returnsEverywhere() const;
    HRESULT installChain(IYQGraph* graph, bool withClock);
    LONG render(BYTE* destination, LONGLONG position, LONG frames, DWORD flags, double rate);
    template <class F>
    HRESULT eachOutput(F f);

    FxOutput* outputs_ = nullptr;
    NodeChain chain_;
    // One render pass of the effect, and the replacement of its chain.
    CRITICAL_SECTION passLock_;
};

HRESULT FxNode_Create(MixerHost* mixer, MixerNode** out);

}  // namespace talunk::engine

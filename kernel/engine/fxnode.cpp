// fxnode.cpp - the assignable effect node: the program renders the tracks'
// sends into it (render code 18), the node applies its input levels, runs
// its effect chain and returns the result into the bus it is assigned to,
// where the bus mixes it at the effect's output levels.
#include <windows.h>
#include <new>
#include <string.h>
#include "talunk/audioformat.h"
#include "talunk/plugingraph.h"
#include "fxnode.h"
#include "busnode.h"
#include "mixer.h"

namespace talunk::engine {

namespace {
// Keeps the list of buses an effect can return into and acts towards them as an upstream node.
// Attach, prepare and open are counted, so nested calls reach the buses once. Attaching registers
// pull with each bus; pull answers silence for an unassigned link and otherwise runs render under
// passLock_, which feeds the program's blocks through the plug-in chain and pops finished frames.
// Seek, stop and invalidate set chain_.relocate, which makes the next pass start the chain again
// at the bus's position. Nothing is rendered before the node is prepared and its chain is running.
constexpr int kMaxChainBlocks = 16;  // as a bus's chain render
constexpr LONG kFxBusNumber = -3;
}  // namespace

FxNode::FxNode(MixerHost* mixer) : NodeBase(mixer)
{
    kind_ = YQNK_EFFECT;
    assigned_ = 1;
    busNumber_ = kFxBusNumber;
    minChannels_ = 1;
    maxChannels_ = kMaxNodeChannels;
    NodeBase::SetName("FX");
    InitializeCriticalSection(&passLock_);
}

// Each record still listed holds the bus reference that addOutput took, so it is released before
// the record goes.
FxNode::~FxNode()
{
    while (outputs_) {
        FxOutput* o = outputs_;
        outputs_ = o->next;
        if (o->bus)
            o->bus->Release();
        delete o;
    }
    DeleteCriticalSection(&passLock_);
}

// Stops at the first failing bus and returns its code, so buses later in the list are not called.
// An empty list gives S_OK.
template <class F>
HRESULT FxNode::eachOutput(F f)
{
    for (FxOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = f(o);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

// Under these two layout keys no single bus is the effect's target: assignedBus answers -1 with
// S_OK, and render produces nothing. Without a mixer the key counts as 0, so the answer is false.
bool FxNode::returnsEverywhere() const
{
    const DWORD key = mixer_ ? mixer_->layoutKey() : 0;
    return key == 4 || key == 7;
}

// List order decides: after assign(-1) has marked every record, the first one is returned. Callers
// must expect null, since an index that matches no bus leaves none assigned.
FxOutput* FxNode::firstAssigned() const
{
    for (FxOutput* o = outputs_; o; o = o->next)
        if (o->assigned)
            return o;
    return nullptr;
}

// ---- Routing -------------------------------------------------------------------------

HRESULT FxNode::addOutput(MixerNode* bus, BOOL assigned)
{
    if (!bus)
        return E_POINTER;
    FxOutput* o = new (std::nothrow) FxOutput;
    if (!o)
        return E_OUTOFMEMORY;
    o->bus = bus;
    // The record owns this reference; removeOutput or the destructor gives it back.
    bus->AddRef();
    o->fx = this;
    o->assigned = assigned ? TRUE : FALSE;
    // Appending at the tail keeps the buses in the order they were added, which firstAssigned
    // depends on.
    FxOutput** tail = &outputs_;
    while (*tail)
        tail = &(*tail)->next;
    *tail = o;
    return S_OK;
}

// Marks exactly the buses whose index matches, or all of them for a negative index. With buses 0,
// 1 and 2, assign(1) leaves only the second marked and assign(-1) marks all three; assign(7)
// clears all three and still answers S_OK.
HRESULT FxNode::assign(LONG busIndex)
{
    if (!outputs_)
        return S_FALSE;
    for (FxOutput* o = outputs_; o; o = o->next) {
        // A bus that cannot give its index keeps -1, which no index from 0 up can match.
        DWORD index = (DWORD)-1;
        o->bus->GetProperty(YQNP_INDEX, &index);
        o->assigned = busIndex < 0 || (LONG)index == busIndex;
    }
    return S_OK;
}

HRESULT FxNode::assignedBus(LONG* busIndex)
{
    if (!busIndex)
        return E_POINTER;
    if (returnsEverywhere()) {
        *busIndex = -1;
        return S_OK;
    }
    FxOutput* o = firstAssigned();
    if (!o) {
        *busIndex = -1;
        return S_FALSE;
    }
    DWORD index = 0;
    o->bus->GetProperty(YQNP_INDEX, &index);
    *busIndex = (LONG)index;
    return S_OK;
}

// Matches by pointer or by index, so another node object with the same index also finds the
// record. At most one record is removed, and an unknown bus is not an error.
HRESULT FxNode::removeOutput(MixerNode* bus)
{
    DWORD index = (DWORD)-1;
    if (!bus || FAILED(bus->GetProperty(YQNP_INDEX, &index)))
        return S_OK;
    for (FxOutput** p = &outputs_; *p; p = &(*p)->next) {
        // Differs from the -1 default above, so a failed index query here does not look like a
        // match.
        DWORD other = (DWORD)-2;
        (*p)->bus->GetProperty(YQNP_INDEX, &other);
        if ((*p)->bus != bus && other != index)
            continue;
        FxOutput* o = *p;
        *p = o->next;
        // Saved before the record is deleted, because the fallback below depends on it.
        const BOOL wasAssigned = o->assigned;
        o->bus->Release();
        delete o;
        // The effect would otherwise have no target, so it falls back to the bus with index 0; on
        // an emptied list this does nothing.
        if (wasAssigned)
            assign(0);
        break;
    }
    return S_OK;
}

// ---- Interface operations ----------------------------------------------------------------

HRESULT FxNode::NegotiateFormat(WAVEFORMATEX* format)
{
    return format ? S_OK : E_POINTER;
}

HRESULT FxNode::SetDeviceFormat(const WAVEFORMATEX*)
{
    return E_NOTIMPL;
}

HRESULT FxNode::SetSolo(BOOL on)
{
    HRESULT hr = NodeBase::SetSolo(on);
    // The solo reaches every bus in the list, assigned or not.
    for (FxOutput* o = outputs_; o; o = o->next)
        o->bus->AddImplicitMuteB(on);
    return hr;
}

HRESULT FxNode::SetMute(BOOL on)
{
    muteA_ = on ? TRUE : FALSE;
    // The bus is told so that its input state agrees; pull also checks muteA_ itself after
    // rendering.
    if (FxOutput* o = firstAssigned())
        o->bus->SetInputMuted(this, muteA_);
    invalidateAfterChange();
    return S_OK;
}

HRESULT FxNode::SetChannelLevels(const double* levels)
{
    HRESULT hr = NodeBase::SetChannelLevels(levels);
    if (FAILED(hr))
        return hr;
    // Output levels are applied by the bus, not here, so they are handed on to the assigned one.
    // S_FALSE tells the caller that there was no bus to take them.
    FxOutput* o = firstAssigned();
    if (o)
        o->bus->SetInputLevels(this, levels_);
    invalidateAfterChange();
    return o ? S_OK : S_FALSE;
}

HRESULT FxNode::SetSoloB(BOOL) { return E_NOTIMPL; }
HRESULT FxNode::SetMuteB(BOOL) { return E_NOTIMPL; }

HRESULT FxNode::SetChannelLevelsB(const double* levels)
{
    // The effect's input levels: applied to each block before the chain.
    if (!levels)
        return E_POINTER;
    storeChannelLevelsB(levels);
    invalidateAfterChange();
    return firstAssigned() ? S_OK : S_FALSE;
}

HRESULT FxNode::SetPan(float x, float y, float a, float b, DWORD word)
{
    {
        // The scope ends before the invalidation below, which calls on into the mixer or the buses
        // and should not run under this node's lock.
        Lock lock(nodeLock_);
        NodeBase::SetPan(x, y, a, b, word);
    }
    // A null mixer gives key 0 and so takes the else branch, which keeps the mixer_ call below
    // from meeting a null pointer.
    const DWORD key = mixer_ ? mixer_->layoutKey() : 0;
    if (key & 7)
        mixer_->invalidateMix();
    else
        Invalidate(-1, (DWORD)-1, (DWORD)-1);
    return S_OK;
}

HRESULT FxNode::SetMono(BOOL on)
{
    mono_ = on ? TRUE : FALSE;
    return S_OK;
}

HRESULT FxNode::GetProperty(DWORD id, void* value)
{
    HRESULT hr = NodeBase::GetProperty(id, value);
    // Only the device name is passed on, and only when the base class does not know it: the effect
    // has no device, so its assigned bus answers.
    if (hr != E_NOTIMPL || id != YQNP_DEVICENAMEW)
        return hr;
    FxOutput* o = firstAssigned();
    return o ? o->bus->GetProperty(id, value) : E_NOTIMPL;
}

// Only judges the format and stores nothing: PCM or float within the channel limits gives S_OK,
// anything else S_FALSE.
HRESULT FxNode::SetFormat(WAVEFORMATEX* format, BOOL)
{
    if (!format)
        return E_POINTER;
    const bool tag = format->wFormatTag == WAVE_FORMAT_PCM || format->wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    return tag && format->nChannels >= minChannels_ && format->nChannels <= maxChannels_ ? S_OK : S_FALSE;
}

// ---- Effect chain ----------------------------------------------------------------------

HRESULT FxNode::installChain(IYQGraph* graph, bool withClock)
{
    // Both callers hold passLock_, so no render pass is inside the chain while it is exchanged.
    // The format is passed only once attached.
    const LONGLONG duration = mixer_ ? mixer_->property64(YQMXP_LATENCYTIME) : 0;
    IReferenceClock* clock = withClock && mixer_ ? mixer_->referenceClock() : nullptr;
    HRESULT hr = chain_.install(graph, duration, clock, (state_ & YQNS_ATTACHED) ? &format_ : nullptr);
    // A chain set while the effect is prepared runs at once.
    if (SUCCEEDED(hr) && graph && (state_ & YQNS_PREPARED))
        chain_.restart(format_);
    return hr;
}

HRESULT FxNode::GetGraph(IUnknown** graph)
{
    if (!graph)
        return E_POINTER;
    Lock pass(passLock_);
    *graph = chain_.graph();
    if (!*graph)
        return S_FALSE;
    (*graph)->AddRef();
    return S_OK;
}

// A null graph is valid and goes to installChain as null; only a non-null object without the graph
// interface is refused.
HRESULT FxNode::SetGraph(IUnknown* graph)
{
    IYQGraph* g = nullptr;
    if (graph && (FAILED(graph->QueryInterface(IID_IYQGraph, (void**)&g)) || !g))
        return E_NOINTERFACE;
    Lock pass(passLock_);
    HRESULT hr = installChain(g, true);
    if (g)
        g->Release();
    return hr;
}

HRESULT FxNode::LoadGraph(const BYTE* bytes, DWORD length)
{
    if (!bytes)
        return E_POINTER;
    // The image's own length word must fit what the caller holds (the loader
    // checks it against this length).
    if (length < 4)
        return E_INVALIDARG;
    // The graph is built before passLock_ is taken, so loading does not hold up rendering, and a
    // failed load leaves the current chain as it was.
    IYQGraph* g = nullptr;
    HRESULT hr = YqGraph_CreateFromMem(&g, bytes, length, TRUE);
    if (FAILED(hr) || !g)
        return FAILED(hr) ? hr : E_FAIL;
    Lock pass(passLock_);
    if (IYQGraph* old = chain_.graph())
        old->RemoveAll();
    hr = installChain(g, false);
    g->Release();
    return hr;
}

HRESULT FxNode::EnumOutputs(IEnumMixerNodes** out)
{
    if (out)
        *out = nullptr;
    return E_NOTIMPL;
}

HRESULT FxNode::InitGraph(BOOL)
{
    Lock pass(passLock_);
    const LONGLONG duration = mixer_ ? mixer_->property64(YQMXP_LATENCYTIME) : 0;
    chain_.create(chainBlock_, duration);
    return S_OK;
}

// ---- Play handshake: the effect is the upstream node of its output buses ----------------

HRESULT FxNode::DoAttach(BOOL, BOOL offline)
{
    if (attachCount_++ > 0)
        return S_OK;
    offline_ = offline;
    HRESULT hr = S_OK;
    FxOutput* done = nullptr;
    for (FxOutput* o = outputs_; o; o = o->next) {
        o->format = format_;
        // The record itself is the context, so pull learns from it which link is asking and
        // whether that link is assigned.
        hr = o->bus->ConnectInput(this, &o->format, &FxNode::pull, o, 0, offline, nullptr);
        if (FAILED(hr))
            break;
        done = o;
    }
    if (SUCCEEDED(hr)) {
        hr = meterA_.build(meterCapacity_);
        if (SUCCEEDED(hr))
            hr = meterB_.build(meterCapacity_);
    }
    if (FAILED(hr)) {
        // Undoes only the links that were made: if the third of three buses fails, done is the
        // second record and the first two are disconnected. If the first fails, done is null and
        // the loop does not run.
        for (FxOutput* o = outputs_; done && o; o = o->next) {
            o->bus->DisconnectInput(this, 0);
            if (o == done)
                break;
        }
        meterA_.free();
        meterB_.free();
        --attachCount_;
        return hr;
    }
    if (chain_.graph())
        chain_.graph()->SetFormat(&format_);
    return S_OK;
}

HRESULT FxNode::DoDetach(BOOL, DWORD value)
{
    if (attachCount_ <= 0)
        return S_OK;
    if (--attachCount_ > 0)
        return S_OK;
    HRESULT hr = eachOutput([&](FxOutput* o) { return o->bus->DisconnectInput(this, value); });
    meterA_.free();
    meterB_.free();
    return hr;
}

HRESULT FxNode::DoPrepare(LONGLONG time, BOOL)
{
    if (prepareCount_++ > 0)
        return S_OK;
    {
        // Restarted before the buses are told, so the chain is ready when they begin to pull. The
        // lock covers only the restart and is free again during the bus calls.
        Lock pass(passLock_);
        HRESULT hr = chain_.restart(format_);
        if (FAILED(hr)) {
            --prepareCount_;
            reportChainFailure(name_, hr);
            return hr;
        }
    }
    HRESULT hr = eachOutput([&](FxOutput* o) { return o->bus->PrepareFromUpstream(this, time); });
    if (FAILED(hr)) {
        --prepareCount_;
        return hr;
    }
    meterB_.enable(offline_ ? FALSE : TRUE);
    return S_OK;
}

HRESULT FxNode::DoUnprepare(BOOL)
{
    if (prepareCount_ <= 0)
        return S_OK;
    if (--prepareCount_ > 0)
        return S_OK;
    HRESULT hr = eachOutput([&](FxOutput* o) { return o->bus->UnprepareFromUpstream(this); });
    meterA_.enable(FALSE);
    meterB_.enable(FALSE);
    // Taken after the buses have been released: a pass still under way finishes before the chain
    // is stopped and its queue emptied.
    Lock pass(passLock_);
    chain_.stop();
    chain_.flush();
    return hr;
}

HRESULT FxNode::DoInvalidate(LONGLONG time, DWORD, DWORD)
{
    if (!(state_ & YQNS_ATTACHED))
        return E_UNEXPECTED;
    // Set without passLock_, because the render callback may invalidate a node and such calls must
    // not wait for a pass. A negative time leaves the meters where they are.
    chain_.relocate = TRUE;
    if (time >= 0) {
        LONGLONG at = timeToSamples(time, format_.nSamplesPerSec);
        meterA_.moveTo(at);
        meterB_.moveTo(at);
    }
    return eachOutput([&](FxOutput* o) { return o->bus->InvalidateFromUpstream(this); });
}

HRESULT FxNode::DoOpen(BOOL)
{
    if (openCount_++ > 0)
        return S_OK;
    HRESULT hr = eachOutput([&](FxOutput* o) { return o->bus->OpenFromUpstream(this); });
    if (FAILED(hr))
        --openCount_;
    return hr;
}

HRESULT FxNode::DoClose(BOOL)
{
    if (openCount_ <= 0)
        return S_OK;
    if (--openCount_ > 0)
        return S_OK;
    return eachOutput([&](FxOutput* o) { return o->bus->CloseFromUpstream(this); });
}

HRESULT FxNode::DoPreroll(LONGLONG time, BOOL)
{
    HRESULT hr = eachOutput([&](FxOutput* o) { return o->bus->PrerollFromUpstream(this, time); });
    // The state bit is set only when every bus accepted the preroll.
    if (SUCCEEDED(hr))
        changeState(YQNS_PREROLLED, 0);
    return hr;
}

HRESULT FxNode::DoStart(LONGLONG time, BOOL)
{
    return eachOutput([&](FxOutput* o) { return o->bus->StartFromUpstream(this, time); });
}

HRESULT FxNode::DoStop(BOOL)
{
    HRESULT hr = eachOutput([&](FxOutput* o) { return o->bus->StopFromUpstream(this); });
    changeState(0, YQNS_PREROLLED | YQNS_RUNNING);
    // This ends the silence that pull keeps up after an off-unity rate.
    varispeed_ = FALSE;
    chain_.relocate = TRUE;
    return hr;
}

HRESULT FxNode::DoSeek(LONGLONG time, LONGLONG end, const tPLAYREGION* region, BOOL)
{
    // A negative time means no new position: the chain and meters carry on, and only the end and
    // region go to the buses.
    if (time >= 0) {
        chain_.relocate = TRUE;
        meterA_.empty();
        meterB_.empty();
    }
    return eachOutput([&](FxOutput* o) { return o->bus->SeekFromUpstream(this, time, end, region); });
}

LONG FxNode::RenderSends(void*, LONGLONG, LONG, DWORD) { return 0; }
HRESULT FxNode::SetInputMuted(MixerNode*, BOOL) { return S_FALSE; }
HRESULT FxNode::SetInputLevels(MixerNode*, const double*) { return E_NOTIMPL; }
HRESULT FxNode::SetInputMono(MixerNode*, BOOL) { return E_NOTIMPL; }
HRESULT FxNode::HoldClock(BOOL) { return E_NOTIMPL; }

// ---- Rendering ---------------------------------------------------------------------------

LONG FxNode::pull(void* context, DWORD code, const WAVEFORMATEX* format, void* destination, double rate,
                  LONGLONG position, LONG frames, DWORD flags)
{
    FxOutput* o = (FxOutput*)context;
    if (!o || !o->fx || !destination || frames <= 0)
        return 0;
    // Checked before the effect is touched, so an unassigned link costs no render pass and does
    // not advance the chain. The silence is written in the link's own format.
    if (!o->assigned) {
        if (format)
            YqAudio_FillSilence(format, destination, (unsigned)frames);
        return YQRENDER_SILENCE;
    }
    if (code != YQRC_RENDERBUS)
        return 0;
    FxNode* fx = o->fx;
    // The blocks are rendered in the effect's format into the bus's link
    // buffer of the registered format: frames wider than that would overrun it.
    if (format && fx->format_.nBlockAlign > format->nBlockAlign)
        return YQRENDER_SILENCE;
    Lock pass(fx->passLock_);
    // The flag latches: once a pull comes at, say, rate 1.5, later pulls at 1.0 stay silent too,
    // until DoStop clears it.
    if (rate != 1.0)
        fx->varispeed_ = TRUE;
    if (fx->varispeed_) {
        // Off unity rate the effect is silent until it stops; its meters
        // keep moving with empty entries.
        YqAudio_FillSilence(&fx->format_, destination, (unsigned)frames);
        const BOOL disc = (flags & YQRF_DISCONTINUITY) ? TRUE : FALSE;
        fx->meterB_.write(&fx->format_, fx->framesPerEntry_, position, destination, frames, rate, FALSE, disc, TRUE);
        fx->meterA_.write(&fx->format_, fx->framesPerEntry_, position, destination, frames, rate, FALSE, disc, TRUE);
        // Keeps the chain's position beside the bus while nothing is processed, and asks for a
        // fresh start when rendering resumes.
        fx->chain_.renderPosition = position;
        fx->chain_.relocate = TRUE;
        return YQRENDER_SILENCE;
    }
    LONG r = fx->render((BYTE*)destination, position, frames, flags, rate);
    // Muting comes after the render, so the callback, the chain and the meters keep advancing and
    // the effect is in step when it is unmuted.
    if (r > 0 && (fx->muteA_ || fx->implicitMuteA_)) {
        YqAudio_FillSilence(&fx->format_, destination, (unsigned)frames);
        return YQRENDER_SILENCE;
    }
    return r;
}

LONG FxNode::render(BYTE* destination, LONGLONG position, LONG frames, DWORD flags, double rate)
{
    if (!(state_ & YQNS_PREPARED) || returnsEverywhere() || !chain_.running())
        return 0;
    YQMIXERRENDERCALLBACK cb;
    void* context;
    {
        // Copied as a pair and called after the lock is left, since the callback may call
        // operations that take this lock.
        Lock lock(nodeLock_);
        cb = callback_;
        context = callbackContext_;
    }
    if (!cb)
        return 0;
    const WORD align = format_.nBlockAlign;
    // A loop wrap or a move of the bus's position starts a new run of
    // positions through the chain.
    if (flags & (YQRF_RELOCATE | YQRF_DISCONTINUITY))
        chain_.relocate = TRUE;
    LONG queued = chain_.queuedFrames(align);
    if (chain_.relocate) {
        chain_.renderPosition = position;
        // Frames queued for the old position do not count, so the loop below renders at least one
        // block at the new one.
        queued = 0;
    }
    DWORD f = flags;
    // Renders ahead until the queue covers this request and priming is done. For 480 frames and a
    // chain that holds back 960, three blocks go in before 480 come out, leaving renderPosition
    // 1440 past the start; the next pull then needs one block. The limit of 16 keeps a chain that
    // never delivers from looping forever.
    for (int blocks = 0; (queued < frames || chain_.priming) && blocks < kMaxChainBlocks; ++blocks) {
        const LONG n = frames;
        const LONGLONG at = chain_.renderPosition;
        // The destination serves as the input buffer for each block; pop overwrites it with the
        // chain's output at the end. The mute flags are withheld from the program.
        LONG r = cb(static_cast<IMixerNode*>(this), YQRC_RENDERBUS, (DWORD_PTR)context, &format_, destination, -1,
                    f & ~(YQRF_MUTEDB | YQRF_MUTED), rate, at, n, nullptr, 0);
        if (r == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        const bool silent = r <= 0 || r == YQRENDER_SILENCE;
        // The chain is always given whole blocks: if the callback returns 300 of 480 frames, the
        // last 180 are filled with silence.
        if (silent)
            YqAudio_FillSilence(&format_, destination, (unsigned)n);
        else if (r < n)
            YqAudio_FillSilence(&format_, destination + (size_t)r * align, (unsigned)(n - r));
        if (!silent)
            applyChannelGains(format_, destination, n, levelsB_);
        // This meter shows the input after its levels, at the chain's render position, which may
        // run ahead of the position being played.
        meterB_.write(&format_, framesPerEntry_, at, destination, n, 1.0, FALSE,
                      (f & YQRF_DISCONTINUITY) ? TRUE : FALSE, silent ? TRUE : FALSE);
        if (!chain_.pushBlock(destination, n, format_, silent, at, frames, &queued, name_))
            return YQRENDER_ABORT;
        chain_.renderPosition = at + n;
        // Only the first block of a pass starts a new run; the following ones continue it.
        f &= ~(YQRF_DISCONTINUITY | YQRF_RELOCATE);
        if (chain_.priming > 0)
            --chain_.priming;
    }
    // The block limit was reached with too little output, so the failure is reported and the pass
    // aborted.
    if (queued < frames) {
        reportChainFailure(name_, E_FAIL);
        return YQRENDER_ABORT;
    }
    if (flags & YQRF_RELOCATE)
        meterA_.moveTo(position);
    LONG got = chain_.pop(destination, frames, align);
    // The output meter uses the bus's position, not the chain's, and counts the frames actually
    // popped.
    meterA_.write(&format_, framesPerEntry_, position, destination, got, 1.0, FALSE,
                  (flags & YQRF_DISCONTINUITY) ? TRUE : FALSE, FALSE);
    return got;
}

// ---- Creation ----------------------------------------------------------------------------

HRESULT FxNode_Create(MixerHost* mixer, MixerNode** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    FxNode* fx = new (std::nothrow) FxNode(mixer);
    if (!fx)
        return E_OUTOFMEMORY;
    *out = fx;
    return S_OK;
}

}  // namespace talunk::engine

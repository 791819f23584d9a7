// busnode.cpp - the bus and aux send nodes: their outputs onto device ports,
// their part of the play handshake, and the block a device port pulls from
// them (the program's rendering for the bus, the inputs mixed in, mute and
// mono applied).
#include <windows.h>
#include <new>
#include <string.h>
#include "talunk/audioformat.h"
#include "talunk/audiomixex.h"
#include "talunk/channelchange.h"
#include "busnode.h"
#include "mixer.h"

namespace talunk::engine {

namespace {

// These bits describe the start of a request. RenderBus, RenderSends and chainRender drop them
// after the first piece, so a request filled in several pieces reports a jump just once.
constexpr DWORD kRequestPassBits = kLinkDiscontinuity | kLinkRelocate;

// The derived fields must follow the channel count: 48000 Hz, 16 bit, widened from 2 to 6 channels
// gives a block align of 12 and 576000 bytes per second. cbSize is cleared because the copy
// carries no extension bytes behind it.
WAVEFORMATEX withChannels(const WAVEFORMATEX& from, WORD channels)
{
    WAVEFORMATEX f = from;
    f.nChannels = channels;
    f.nBlockAlign = (WORD)(channels * (from.wBitsPerSample / 8));
    f.nAvgBytesPerSec = from.nSamplesPerSec * f.nBlockAlign;
    f.cbSize = 0;
    return f;
}

}  // namespace

BusNode::BusNode(MixerHost* mixer, DWORD kind) : NodeBase(mixer)
{
    kind_ = kind;
    assigned_ = 1;
    callback_ = nullptr;
    callbackContext_ = nullptr;
    memset(&format_, 0, sizeof(format_));
    InitializeCriticalSection(&passLock_);
}

BusNode::~BusNode()
{
    freeOutputs();
    DeleteCriticalSection(&passLock_);
}

// An output owns its event and one reference on its port. Both are given back here, and outputs_
// ends up null, so a second call does nothing.
void BusNode::freeOutputs()
{
    while (outputs_) {
        BusOutput* o = outputs_;
        outputs_ = o->next;
        if (o->event)
            CloseHandle(o->event);
        if (o->port)
            o->port->Release();
        delete o;
    }
    outputCount_ = 0;
}

// The routes are checked in full before anything is built. A count of 0 is valid, even with null
// routes, and empties the list. Once DoAttach has run, the ports hold the BusOutput objects as
// pull contexts, so the old list has to be disconnected before it is replaced here.
HRESULT BusNode::setOutputs(const BusRoute* routes, int count)
{
    if (count < 0 || (count && !routes))
        return E_INVALIDARG;
    // Highest bus channel in use, plus one. Two stereo routes on bus channels 0, 1 and 2, 3 give
    // 4; a single route on channel 5 gives 6, since the lower channels still take up room in the
    // frame.
    LONG own = 0;
    for (int i = 0; i < count; ++i) {
        if (!routes[i].port || routes[i].channels <= 0 || routes[i].channels > kMaxNodeChannels)
            return E_INVALIDARG;
        for (int k = 0; k < routes[i].channels; ++k) {
            int b = routes[i].busChannel[k];
            if (b < 0 || b >= kMaxNodeChannels)
                return E_INVALIDARG;
            if (b + 1 > own)
                own = b + 1;
        }
    }
    // Build the new list first so that a failure keeps the old one.
    BusOutput* head = nullptr;
    // Appending through the tail pointer keeps the order of the routes. That order matters:
    // GetTime and GetSamplePosition ask the first output.
    BusOutput** tail = &head;
    for (int i = 0; i < count; ++i) {
        BusOutput* o = new (std::nothrow) BusOutput;
        HANDLE ev = o ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
        // Without the output no event is created, and without the event the output has no port
        // yet, so deleting the bare object (or null) is enough for this entry.
        if (!o || !ev) {
            delete o;
            // Entries already in the new list have both an event and a port reference, so both are
            // released without a test.
            while (head) {
                BusOutput* n = head->next;
                CloseHandle(head->event);
                head->port->Release();
                delete head;
                head = n;
            }
            return E_OUTOFMEMORY;
        }
        o->port = routes[i].port;
        o->port->AddRef();
        o->bus = this;
        o->channels = routes[i].channels;
        // -1 marks a bus channel that does not reach this port; getOutputs skips such entries.
        for (int k = 0; k < kMaxNodeChannels; ++k)
            o->channelMap[k] = -1;
        // The route lists pairs, while the map is indexed by bus channel. Pairs 2 to 0 and 3 to 1
        // become map[2] = 0 and map[3] = 1, the rest staying -1. A bus channel listed twice keeps
        // its last device channel.
        for (int k = 0; k < routes[i].channels; ++k)
            o->channelMap[routes[i].busChannel[k]] = routes[i].deviceChannel[k];
        o->event = ev;
        *tail = o;
        tail = &o->next;
    }
    // The old references go after the new ones were taken, so a port present in both lists is not
    // destroyed in between.
    freeOutputs();
    outputs_ = head;
    outputCount_ = count;
    // Equal limits pin NegotiateFormat to this channel count. An empty list leaves the earlier
    // limits in place.
    if (count) {
        minChannels_ = own;
        maxChannels_ = own;
    }
    return S_OK;
}

// Rebuilds the routes from the channel maps, so pairs come back in rising bus channel order,
// whatever order setOutputs was given. The port pointers are borrowed: no reference is added. The
// result is the number written, which is less than the outputs held when capacity is smaller.
int BusNode::getOutputs(BusRoute* routes, int capacity) const
{
    int n = 0;
    for (BusOutput* o = outputs_; o && n < capacity; o = o->next, ++n) {
        BusRoute& r = routes[n];
        r.port = o->port;
        r.channels = 0;
        for (int b = 0; b < kMaxNodeChannels && r.channels < kMaxNodeChannels; ++b) {
            if (o->channelMap[b] >= 0) {
                r.busChannel[r.channels] = b;
                r.deviceChannel[r.channels] = o->channelMap[b];
                ++r.channels;
            }
        }
    }
    return n;
}

// ---- Interface operations ----------------------------------------------------------

HRESULT BusNode::SetPlayRate(double rate, DWORD value)
{
    // The base keeps the rate, then it travels upstream to the input sources. Their results are
    // dropped; the caller gets the base's.
    HRESULT hr = NodeBase::SetPlayRate(rate, value);
    for (NodeLink* l = inputs_; l; l = l->next)
        if (l->source)
            l->source->SetPlayRate(rate, value);
    return hr;
}

HRESULT BusNode::NegotiateFormat(WAVEFORMATEX* format)
{
    if (!format)
        return E_POINTER;
    // The ports adjust the same structure in turn, so a later port sees what an earlier one asked
    // for. The channel count is settled after them and overrides their wish.
    for (BusOutput* o = outputs_; o; o = o->next)
        o->port->NegotiateFormat(format);
    LONG ch = format->nChannels;
    // With both limits at 4, an offer of 2 channels is raised to 4 and one of 8 is lowered to 4. A
    // maximum of 0 sets no upper limit apart from kMaxNodeChannels.
    if (ch < minChannels_)
        ch = minChannels_;
    if (maxChannels_ > 0 && ch > maxChannels_)
        ch = maxChannels_;
    if (ch > kMaxNodeChannels)
        ch = kMaxNodeChannels;
    *format = withChannels(*format, (WORD)ch);
    return S_OK;
}

HRESULT BusNode::SetDeviceFormat(const WAVEFORMATEX* format)
{
    HRESULT hr = S_OK;
    for (BusOutput* o = outputs_; o; o = o->next)
        hr = o->port->SetDeviceFormat(format);
    return hr;
}

HRESULT BusNode::SetMute(BOOL on)
{
    // The bus's own flag is set first and is the one renderBlock obeys, so the mute holds even
    // when a port refuses it and ends the loop.
    muteA_ = on;
    for (BusOutput* o = outputs_; o; o = o->next)
        if (FAILED(o->port->SetInputMuted(this, on)))
            break;
    invalidateAfterChange();
    return S_OK;
}

HRESULT BusNode::SetChannelLevels(const double* levels)
{
    // Kept as every node keeps them (a stereo pair before the bus has a
    // format), so that levels set before a render source are heard.
    HRESULT hr = NodeBase::SetChannelLevels(levels);
    if (FAILED(hr))
        return hr;
    // The ports get levels_, the copy the base has stored, and not the caller's array.
    for (BusOutput* o = outputs_; o; o = o->next)
        if (FAILED(o->port->SetInputLevels(this, levels_)))
            break;
    invalidateAfterChange();
    return S_OK;
}

HRESULT BusNode::SetMuteB(BOOL)
{
    return E_NOTIMPL;
}

HRESULT BusNode::SetMono(BOOL on)
{
    // The flag is stored before the ports are asked, so renderBlock applies mono whatever they
    // answer. S_FALSE is the result when there are no outputs; otherwise the first answer other
    // than S_OK ends the loop.
    mono_ = on;
    HRESULT hr = S_FALSE;
    for (BusOutput* o = outputs_; o; o = o->next) {
        hr = o->port->SetInputMono(this, on);
        if (hr != S_OK)
            return hr;
    }
    return hr;
}

HRESULT BusNode::GetProperty(DWORD id, void* value)
{
    // The base answers first; the code below runs just for the one id that the base leaves
    // unimplemented. The caller's buffer must hold 260 wide characters.
    HRESULT hr = NodeBase::GetProperty(id, value);
    if (hr != E_NOTIMPL || id != 35)
        return hr;
    if (!value)
        return E_POINTER;
    // The wide names of the outputs, joined in output order.
    WCHAR* out = (WCHAR*)value;
    out[0] = 0;
    size_t used = 0;
    for (BusOutput* o = outputs_; o; o = o->next) {
        WCHAR part[260] = {};
        if (FAILED(o->port->GetProperty(YQNP_DEVICENAMEW, part)))
            continue;
        size_t n = wcslen(part);
        // Room is kept for the terminator. With 250 characters used and a name of 20, n becomes 9,
        // used reaches 259 and the zero goes into the last element. Names after that add nothing.
        if (used + n >= 259)
            n = 259 - used;
        memcpy(out + used, part, n * sizeof(WCHAR));
        used += n;
        out[used] = 0;
    }
    return S_OK;
}

HRESULT BusNode::SetFormat(WAVEFORMATEX* format, BOOL report)
{
    // S_FALSE tells the caller that there was no port to ask. The first failure ends the loop, and
    // later ports are then not asked.
    HRESULT hr = S_FALSE;
    for (BusOutput* o = outputs_; o; o = o->next) {
        hr = o->port->SetFormat(format, report);
        if (FAILED(hr))
            return hr;
    }
    return hr;
}

HRESULT BusNode::GetTime(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    if (!outputs_) {
        *time = 0;
        return E_UNEXPECTED;
    }
    // The first output acts as the clock of the bus, so the order of the routes decides which
    // device the time comes from.
    return outputs_->port->GetTime(time);
}

HRESULT BusNode::GetSamplePosition(LONGLONG* position)
{
    if (!position)
        return E_POINTER;
    if (!outputs_) {
        *position = 0;
        return E_UNEXPECTED;
    }
    return outputs_->port->GetSamplePosition(position);
}

// ---- Effect chain ------------------------------------------------------------------
// The chain is replaced between render passes (the pass lock); it is used
// from the next prepare on, when it holds at least one effect.

HRESULT BusNode::installChain(IYQGraph* graph)
{
    // Both callers hold the pass lock, so a chain is not swapped while pull renders through it.
    // Without a mixer the chain gets a zero duration and no clock. Before attachment there is no
    // format to give it; DoPrepare hands over format_ when it restarts the chain.
    const LONGLONG duration = mixer_ ? mixer_->property64(YQMXP_LATENCYTIME) : 0;
    IReferenceClock* clock = mixer_ ? mixer_->referenceClock() : nullptr;
    return chain_.install(graph, duration, clock, (state_ & YQNS_ATTACHED) ? &format_ : nullptr);
}

HRESULT BusNode::GetGraph(IUnknown** graph)
{
    if (!graph)
        return E_POINTER;
    *graph = nullptr;
    // The lock spans both the test and the creation, so two callers arriving together share one
    // graph.
    Lock pass(passLock_);
    HRESULT hr = S_OK;
    if (!chain_.graph()) {
        IYQGraph* g = nullptr;
        hr = YqAudio_CreateGraphObject((void**)&g);
        if (FAILED(hr) || !g)
            return FAILED(hr) ? hr : E_OUTOFMEMORY;
        g->InitNew();
        LONG block = (LONG)chainBlock_;
        g->SetParam(YQGRAPH_PARAM_MAXCOUNT, &block);
        hr = installChain(g);
        g->Release();
        if (FAILED(hr))
            return hr;
    }
    IYQGraph* g = chain_.graph();
    // This reference belongs to the caller, who has to release it.
    g->AddRef();
    *graph = g;
    return hr;
}

HRESULT BusNode::SetGraph(IUnknown* graph)
{
    IYQGraph* g = nullptr;
    if (graph && (FAILED(graph->QueryInterface(IID_IYQGraph, (void**)&g)) || !g))
        return E_NOINTERFACE;
    Lock pass(passLock_);
    HRESULT hr = installChain(g);
    // Removing the graph sends the very next block down the direct path. A new graph does not
    // raise the flag here; DoPrepare does that once the chain has been restarted.
    if (!g)
        chainInUse_ = FALSE;
    else
        g->Release();
    return hr;
}

HRESULT BusNode::LoadGraph(const BYTE*, DWORD)
{
    return E_NOTIMPL;
}

HRESULT BusNode::EnumOutputs(IEnumMixerNodes** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IMixerNode* ports[64];
    ULONG n = 0;
    // The listing ends at 64 ports, the size of the local array; further outputs are left out.
    for (BusOutput* o = outputs_; o && n < 64; o = o->next)
        ports[n++] = o->port;
    return createNodeEnumerator(ports, n, out);
}

HRESULT BusNode::InitGraph(BOOL flag)
{
    return flag ? S_OK : S_FALSE;
}

// ---- Attachment -------------------------------------------------------------------

HRESULT BusNode::ConnectInput(MixerNode* upstream, const WAVEFORMATEX* format, NodePullFn pullFn, void* context,
                              DWORD value, BOOL offline, const int* channelMap)
{
    if (!upstream || !format)
        return E_POINTER;
    // The format has to be in place before DoAttach, which derives the ports' link formats from
    // format_.
    if (!takeFormat(format_, format))
        return E_INVALIDARG;
    HRESULT hr = DoAttach(TRUE, offline);
    if (FAILED(hr))
        return hr;
    NodeLink* link = CreateInputLink(upstream, format, pullFn, context, value);
    if (!link) {
        // Undoes the attach counted above, so that attachCount_ keeps matching the number of
        // links.
        DoDetach(TRUE, value);
        return E_OUTOFMEMORY;
    }
    link->value = value;
    // Without a map hasMap stays unset, and mixInputs then passes null in place of the array.
    if (channelMap) {
        memcpy(link->channelMap, channelMap, sizeof(link->channelMap));
        link->hasMap = true;
    }
    // Appending keeps the inputs in connection order, which is the order they are pulled and mixed
    // in.
    NodeLink** tail = &inputs_;
    while (*tail)
        tail = &(*tail)->next;
    *tail = link;
    changeState(YQNS_HASINPUTS, 0);
    return S_OK;
}

HRESULT BusNode::DisconnectInput(MixerNode* upstream, DWORD value)
{
    HRESULT hr = DoDetach(TRUE, value);
    if (FAILED(hr))
        return hr;
    // Walking by the address of the pointer lets the head be unlinked like any other entry. One
    // link goes per call, matching the one attach per ConnectInput, so a source connected twice
    // needs two calls.
    for (NodeLink** p = &inputs_; *p; p = &(*p)->next) {
        if ((*p)->source == upstream) {
            NodeLink* l = *p;
            *p = l->next;
            freeLink(l);
            break;
        }
    }
    if (!inputs_)
        changeState(0, YQNS_HASINPUTS);
    return S_OK;
}

HRESULT BusNode::DoAttach(BOOL, BOOL offline)
{
    // Several inputs share one connection per port. The first attach makes it and fixes the
    // offline mode; later ones are just counted.
    if (attachCount_++ > 0)
        return S_OK;
    offline_ = offline;
    HRESULT hr = S_OK;
    BusOutput* done = nullptr;
    for (BusOutput* o = outputs_; o; o = o->next) {
        // The link keeps the bus's rate and sample size but takes the port's own channel count.
        // The output itself is the pull context, which is how pull finds its way back to this bus.
        o->format = withChannels(format_, (WORD)o->channels);
        hr = o->port->ConnectInput(this, &o->format, &BusNode::pull, o, 0, offline, o->channelMap);
        if (FAILED(hr))
            break;
        // Marks the last port connected. If the second of three ports fails, done is the first,
        // and the undo loop below disconnects that one alone.
        done = o;
    }
    if (SUCCEEDED(hr)) {
        hr = meterA_.build(meterCapacity_);
        if (SUCCEEDED(hr))
            hr = meterB_.build(meterCapacity_);
    }
    if (FAILED(hr)) {
        // Undo the connections made so far.
        if (done) {
            for (BusOutput* o = outputs_; o; o = o->next) {
                o->port->DisconnectInput(this, 0);
                if (o == done)
                    break;
            }
        }
        meterA_.free();
        meterB_.free();
        // Back to zero, so the next attach tries the ports again and does not take them for
        // connected.
        --attachCount_;
        return hr;
    }
    return S_OK;
}

HRESULT BusNode::DoDetach(BOOL, DWORD value)
{
    if (attachCount_ <= 0)
        return S_OK;
    // The ports stay connected until the last input leaves. Then all are tried, even after a
    // failure, and the last failure is reported.
    if (--attachCount_ > 0)
        return S_OK;
    HRESULT hr = S_OK;
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT h = o->port->DisconnectInput(this, value);
        if (FAILED(h))
            hr = h;
    }
    meterA_.free();
    meterB_.free();
    return hr;
}

// ---- Stages ----------------------------------------------------------------------

HRESULT BusNode::PrepareFromUpstream(MixerNode* upstream, LONGLONG time)
{
    NodeLink* link = findLink(upstream);
    if (link) {
        // A negative time carries no position, so the link keeps the one it has.
        if (time >= 0)
            link->sourcePosition = timeToSamples(time, link->format.nSamplesPerSec);
        // RenderSends and mixInputs pass over a link without this bit, so an input that has not
        // been prepared adds nothing to the block.
        link->flags |= kLinkActive;
    }
    HRESULT hr = DoPrepare(time, TRUE);
    if (SUCCEEDED(hr))
        changeState(YQNS_UPPREPARED, 0);
    return hr;
}

HRESULT BusNode::DoPrepare(LONGLONG time, BOOL)
{
    // The handshake counts inputs: with three attached, the first two calls return S_OK with
    // nothing passed on, and the third prepares the ports. This holds them back until the last
    // input is ready.
    ++prepareCount_;
    if (prepareCount_ < attachCount_)
        return S_OK;
    {
        // The chain is used when it holds effects; it starts anew on the
        // bus's format.
        Lock pass(passLock_);
        chainInUse_ = chain_.hasEffects() ? TRUE : FALSE;
        if (chainInUse_) {
            HRESULT hr = chain_.restart(format_);
            if (FAILED(hr)) {
                // A chain that cannot start is taken out of use and the count is given back, so a
                // repeated call can again be the one that completes the set.
                chainInUse_ = FALSE;
                --prepareCount_;
                return hr;
            }
        }
    }
    // The pass lock is released by now. A port that pulls from its own thread needs that lock, and
    // would wait here if it were still held.
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->PrepareFromUpstream(this, time);
        if (FAILED(hr)) {
            --prepareCount_;
            return hr;
        }
    }
    return S_OK;
}

HRESULT BusNode::Unprepare()
{
    if (prepareCount_ <= 0)
        return S_OK;
    // The reverse of DoPrepare: the ports are let go when the last prepared input leaves, not at
    // the first.
    if (--prepareCount_ > 0)
        return S_OK;
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->UnprepareFromUpstream(this);
        if (FAILED(hr))
            return hr;
    }
    changeState(0, YQNS_PREPARED | YQNS_UPPREPARED);
    meterA_.enable(FALSE);
    meterB_.enable(FALSE);
    // Taken after the ports have been unprepared, so the chain is stopped and flushed between
    // passes and not in the middle of one.
    Lock pass(passLock_);
    chain_.stop();
    chain_.flush();
    chainInUse_ = FALSE;
    return S_OK;
}

HRESULT BusNode::UnprepareFromUpstream(MixerNode* upstream)
{
    NodeLink* link = findLink(upstream);
    // The input falls silent at once, even while other inputs keep the bus prepared.
    if (link)
        link->flags &= ~kLinkActive;
    return Unprepare();
}

HRESULT BusNode::DoUnprepare(BOOL)
{
    return E_NOTIMPL;
}

HRESULT BusNode::OpenFromUpstream(MixerNode* upstream)
{
    if (upstream == this)
        return S_FALSE;
    HRESULT hr = DoOpen(TRUE);
    if (SUCCEEDED(hr))
        changeState(YQNS_OPEN, 0);
    return hr;
}

HRESULT BusNode::DoOpen(BOOL)
{
    // A bus opened without a prepare prepares itself at time 0, since the ports expect that stage
    // first.
    if (!(state_ & (YQNS_PREPARED | YQNS_UPPREPARED))) {
        HRESULT hr = Prepare(0);
        if (FAILED(hr))
            return hr;
    }
    ++openCount_;
    // Each stage waits for the one before it: open for the prepared inputs, preroll and start for
    // the opened ones. An attached input that was never prepared therefore does not hold up the
    // rest.
    if (openCount_ < prepareCount_)
        return S_OK;
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->OpenFromUpstream(this);
        if (FAILED(hr)) {
            --openCount_;
            return hr;
        }
    }
    return S_OK;
}

HRESULT BusNode::Close()
{
    if (!(state_ & YQNS_OPEN) || openCount_ <= 0)
        return S_OK;
    if (--openCount_ > 0)
        return S_OK;
    HRESULT hr = DoClose(FALSE);
    if (FAILED(hr)) {
        // The ports refused, so the count is restored and the bus still counts as open; the close
        // can be tried again.
        ++openCount_;
        return hr;
    }
    changeState(0, YQNS_OPEN | YQNS_ENDREACHED | YQNS_BIT15);
    return S_OK;
}

HRESULT BusNode::CloseFromUpstream(MixerNode* upstream)
{
    if (openCount_ <= 0)
        return S_OK;
    if (upstream == this)
        return S_FALSE;
    if (--openCount_ > 0)
        return S_OK;
    HRESULT hr = DoClose(TRUE);
    if (FAILED(hr))
        ++openCount_;
    return hr;
}

HRESULT BusNode::DoClose(BOOL)
{
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->CloseFromUpstream(this);
        if (FAILED(hr))
            return hr;
    }
    // Reached when all ports have closed. After a failure above, the open state stays, and Close
    // relies on it to let a retry through.
    changeState(0, YQNS_OPEN);
    return S_OK;
}


HRESULT BusNode::DoPreroll(LONGLONG time, BOOL)
{
    ++prerollCount_;
    // The ports preroll once, when as many inputs have prerolled as have opened.
    if (prerollCount_ < openCount_)
        return S_OK;
    outputsPrerolled_ = TRUE;
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->PrerollFromUpstream(this, time);
        if (FAILED(hr)) {
            --prerollCount_;
            return hr;
        }
    }
    changeState(YQNS_PREROLLED, 0);
    return S_OK;
}


HRESULT BusNode::DoStart(LONGLONG time, BOOL)
{
    outputsPrerolled_ = FALSE;
    ++startCount_;
    // A start uses up one preroll. With two inputs opened and prerolled, the first start leaves
    // counts of 1 and 1 and the second leaves 2 started and 0 prerolled, at which point the ports
    // start. Remembering whether one was taken keeps a failed start from returning a preroll that
    // was not there.
    BOOL tookPreroll = prerollCount_ > 0;
    if (tookPreroll)
        --prerollCount_;
    if (startCount_ < openCount_)
        return S_OK;
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->StartFromUpstream(this, time);
        if (FAILED(hr)) {
            --startCount_;
            if (tookPreroll)
                ++prerollCount_;
            return hr;
        }
    }
    return S_OK;
}


HRESULT BusNode::DoStop(BOOL)
{
    BOOL tookStart = startCount_ > 0;
    if (tookStart)
        --startCount_;
    if (prerollCount_ > 0)
        --prerollCount_;
    // The ports keep running while another input is still started or prerolled.
    if (startCount_ > 0 || prerollCount_ > 0)
        return S_OK;
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->StopFromUpstream(this);
        if (FAILED(hr)) {
            if (tookStart)
                ++startCount_;
            return hr;
        }
        changeState(0, YQNS_PREROLLED | YQNS_RUNNING);
    }
    changeState(0, YQNS_PREROLLED | YQNS_RUNNING);
    // Ends the spell off unity rate that renderBlock noted, so the next run can go through the
    // effect chain again.
    varispeed_ = FALSE;
    return S_OK;
}


HRESULT BusNode::DoSeek(LONGLONG time, LONGLONG end, const tPLAYREGION* region, BOOL)
{
    // A negative time leaves position and meters alone, but the ports still get the call. Unlike
    // the stages above, a seek is not counted: each one goes on at once.
    if (time >= 0) {
        startSample_ = currentSample_ = timeToSamples(time, format_.nSamplesPerSec);
        rendered_ = 0;
        meterA_.empty();
        meterB_.empty();
    }
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->SeekFromUpstream(this, time, end, region);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT BusNode::InvalidateFromUpstream(MixerNode*)
{
    // A time of -1 makes DoInvalidate skip the meters, so just the ports are told.
    return DoInvalidate(-1, (DWORD)-1, (DWORD)-1);
}

HRESULT BusNode::DoInvalidate(LONGLONG time, DWORD, DWORD)
{
    if (!(state_ & YQNS_ATTACHED))
        return E_UNEXPECTED;
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->InvalidateFromUpstream(this);
        if (FAILED(hr))
            return hr;
    }
    if (time >= 0) {
        LONGLONG at = timeToSamples(time, format_.nSamplesPerSec);
        meterA_.moveTo(at);
        meterB_.moveTo(at);
    }
    return S_OK;
}

HRESULT BusNode::ShiftPosition(DWORD position)
{
    // Widened to 64 bits so that a step back gives a negative difference. Position and rendered
    // count move together: from 1000 and 400, a shift to 1500 gives 1500 and 900, and the distance
    // of 600 to the starting sample is kept.
    LONGLONG now = (LONGLONG)position;
    rendered_ += now - currentSample_;
    currentSample_ = now;
    meterA_.moveTo(now);
    meterB_.moveTo(now);
    return S_OK;
}

HRESULT BusNode::SetRegion(LONGLONG value, const tPLAYREGION* region)
{
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->RegionFromUpstream(this, value, region);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT BusNode::GetRegion(tPLAYREGION* region)
{
    HRESULT hr = E_NOTIMPL;
    for (BusOutput* o = outputs_; o; o = o->next) {
        hr = o->port->GetRegion(region);
        // The first port that knows its region answers for the bus; both S_OK and S_FALSE count as
        // an answer. With no outputs the result is E_NOTIMPL.
        if (hr == S_OK || hr == S_FALSE)
            return hr;
    }
    return hr;
}

HRESULT BusNode::SetInputMono(MixerNode*, BOOL)
{
    return E_NOTIMPL;
}

HRESULT BusNode::HoldClock(BOOL on)
{
    for (BusOutput* o = outputs_; o; o = o->next) {
        HRESULT hr = o->port->HoldClock(on);
        if (hr != S_OK)
            return hr;
    }
    return on;
}

// ---- Rendering ---------------------------------------------------------------------

LONGLONG BusNode::RenderBus(void* destination, LONGLONG position, LONGLONG frames, DWORD flags, double rate,
                            LONG value)
{
    // The callback runs without the node lock: the calls it may make on
    // this node take that lock.  What it needs is copied under the lock.
    YQMIXERRENDERCALLBACK cb;
    void* context;
    WAVEFORMATEX format;
    {
        Lock lock(nodeLock_);
        cb = callback_;
        context = callbackContext_;
        format = format_;
    }
    if (!cb || !(state_ & YQNS_PREPARED) || frames <= 0)
        return frames;
    const WORD align = format.nBlockAlign;
    BYTE* out = (BYTE*)destination;
    LONGLONG done = 0;
    bool silent = false;
    // The program may render less than it was asked for. Of 480 frames with 300 delivered, the
    // next call asks for 180 at a position 300 further on.
    while (done < frames) {
        // The mute bits are rebuilt from the bus's own flags for every call, so a change made
        // between two calls reaches the program with the next one.
        DWORD f = flags & ~(YQRF_MUTEDB | YQRF_MUTED);
        if (implicitMuteB_)
            f |= YQRF_MUTEDB;
        if (muteA_ || implicitMuteA_ || muteB_)
            f |= YQRF_MUTED;
        // The callback counts frames in a LONG, so a larger request is split.
        LONGLONG left = frames - done;
        LONG ask = left > 0x7FFFFFFF ? 0x7FFFFFFF : (LONG)left;
        BYTE* at = out + (size_t)done * align;
        LONG r = cb(static_cast<IMixerNode*>(this), YQRC_RENDERBUS, (DWORD_PTR)context, &format, at, -1, f, rate,
                    position, ask, nullptr, value);
        if (r == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        bool fill = r <= 0 || r == YQRENDER_SILENCE;
        if (fill) {
            // Silence, no callback, or a program that rendered nothing: the
            // rest of the block is silent.
            YqAudio_FillSilence(&format, at, (unsigned)ask);
            r = ask;
            silent = true;
        } else if (r > ask) {
            r = ask;
        }
        // This meter takes the program's sound alone: the inputs are mixed in later, and the gain
        // passed is 1.
        meterB_.write(&format, framesPerEntry_, position, at, r, 1.0, FALSE,
                      (flags & kLinkDiscontinuity) ? TRUE : FALSE, fill ? TRUE : FALSE);
        done += r;
        position += r;
        flags &= ~kRequestPassBits;
    }
    return silent ? YQRENDER_SILENCE : done;
}

LONG BusNode::RenderSends(void*, LONGLONG position, LONG frames, DWORD flags)
{
    // Fills the links' own buffers and mixes nothing; mixInputs does that afterwards from
    // pulledPass and silent.
    for (NodeLink* l = inputs_; l; l = l->next) {
        if (!(l->flags & kLinkActive) || (l->flags & kLinkStopping) || !l->pull || !l->buffer)
            continue;
        const WORD align = l->format.nBlockAlign;
        // A pull never runs past the link's buffer, whatever the request.
        LONG want = frames < l->bufferFrames ? frames : l->bufferFrames;
        l->pulledPass = 0;
        l->sourcePosition = position;
        l->passFlags = flags & kRequestPassBits;
        while (l->pulledPass < want) {
            LONG ask = (LONG)(want - l->pulledPass);
            LONG r = l->pull(l->pullContext, YQRC_RENDERBUS, &l->format, l->buffer + (size_t)l->pulledPass * align, passRate_,
                             l->sourcePosition, ask, l->passFlags);
            if (r == YQRENDER_ABORT)
                return YQRENDER_ABORT;
            if (r == YQRENDER_SILENCE || r <= 0) {
                // The rest of the pass counts as delivered although the buffer was not written.
                // The silent mark is what keeps mixInputs from reading it.
                l->silent = TRUE;
                r = ask;
            } else {
                if (r > ask)
                    r = ask;
                // A muted bus still pulls its inputs, so the sources keep moving in time, but
                // their sound is left out.
                l->silent = (muteA_ || implicitMuteA_) ? TRUE : FALSE;
            }
            l->pulledPass += r;
            l->sourcePosition += r;
            l->pulledTotal += r;
            l->passFlags = 0;
        }
    }
    return -1;
}

LONG BusNode::mixInputs(void* destination, LONG frames)
{
    // -1 means that no input contributed, which the callers must tell apart from a frame count.
    LONG result = -1;
    for (NodeLink* l = inputs_; l; l = l->next) {
        if (!(l->flags & kLinkActive) || !l->buffer || l->pulledPass <= 0 || l->silent)
            continue;
        LONG n = l->pulledPass < frames ? (LONG)l->pulledPass : frames;
        YqAudio_MixChannels(&format_, destination, &l->format, l->buffer, (DWORD)n,
                            l->hasMap ? l->channelMap : nullptr, l->levels);
        result = n;
    }
    return result;
}

namespace {
// Blocks one pull may push into a chain before its output must cover the
// request: a chain that still delivers nothing has failed.
constexpr int kMaxChainBlocks = 16;
}  // namespace

// Runs the bus ahead of the request: blocks are rendered at the chain's own position and pushed
// until the queue covers the frames wanted. The scratch buffer is the caller's destination, which
// renderBlock overwrites with the chain's output afterwards.
LONG BusNode::chainRender(BusOutput* output, BYTE* scratch, double rate, LONGLONG position, LONG frames, DWORD flags)
{
    const WORD align = format_.nBlockAlign;
    tPLAYREGION region{};
    const bool loop = output && output->port && SUCCEEDED(output->port->GetRegion(&region)) && region.lLoop &&
                      region.llLengthSamples > 0;
    const LONGLONG loopStart = region.llStartSamples, loopEnd = region.llStartSamples + region.llLengthSamples;
    LONG queued = chain_.queuedFrames(align);
    // After a jump the chain's position is set to the requested one, and what is still queued no
    // longer counts towards the request.
    if ((flags & YQRF_RELOCATE) || chain_.relocate) {
        chain_.renderPosition = position;
        chain_.relocate = TRUE;
        // Otherwise the discontinuity bit is set from the chain's own state, because the program
        // is asked for the chain's position, which runs ahead of the port's.
        queued = 0;
    } else if (chain_.continuity) {
        flags |= YQRF_DISCONTINUITY;
    } else {
        flags &= ~YQRF_DISCONTINUITY;
    }
    const bool backward = rate < 0;
    // While the chain is priming, blocks go in even though the queue would already cover the
    // request.
    for (int blocks = 0; (queued < frames || chain_.priming) && blocks < kMaxChainBlocks; ++blocks) {
        LONG n = frames;
        const LONGLONG at = chain_.renderPosition;
        // A block must not run across the loop end. With the end at 48000, the position at 47800
        // and 480 frames wanted, this block has 200 and the next starts at the loop start.
        if (loop && !backward && at < loopEnd && at + n > loopEnd)
            n = (LONG)(loopEnd - at);
        LONGLONG r = RenderBus(scratch, at, n, flags, rate, 0);
        if (r == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        if (RenderSends(scratch, at, n, flags) == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        chain_.continuity = FALSE;
        const LONG mixed = mixInputs(scratch, n);
        // A muted bus feeds its chain silence, so that effect tails fade.
        const bool silent = muteA_ || (mixed < 0 && r == YQRENDER_SILENCE);
        // The levels are applied ahead of the effects. passGainsApplied_, set by renderBlock,
        // records that this has been done.
        if (!silent)
            applyChannelGains(format_, scratch, n, levels_);
        if (!chain_.pushBlock(scratch, n, format_, silent, at, frames, &queued, name_))
            return YQRENDER_ABORT;
        chain_.renderPosition = backward ? at - n : at + n;
        // Cleared before the loop test, so that a discontinuity set there survives into the next
        // block.
        flags &= ~kRequestPassBits;
        if (loop && !backward && chain_.renderPosition >= loopEnd) {
            chain_.renderPosition = loopStart;
            // Kept in the chain as well as in flags: if this was the last block of the pull, the
            // next pull has to report the jump.
            chain_.continuity = TRUE;
            flags |= YQRF_DISCONTINUITY;
        }
        if (chain_.priming > 0)
            --chain_.priming;
    }
    if (queued < frames) {
        reportChainFailure(name_, E_FAIL);
        return YQRENDER_ABORT;
    }
    return queued;
}

LONG BusNode::renderBlock(BusOutput* output, void* destination, double rate, LONGLONG position, LONG frames,
                          DWORD flags)
{
    // Any rate other than exactly 1 latches varispeed_, and a return to 1 does not bring the chain
    // back; DoStop does. The relocate mark makes the chain take up the position of the request
    // when it is next used.
    if (rate != 1.0) {
        // Off unity rate the chain is left out until the bus stops.
        varispeed_ = TRUE;
        chain_.relocate = TRUE;
    }
    passRate_ = rate;
    if (chainInUse_ && !varispeed_ && chain_.running()) {
        meterA_.gainsApplied = TRUE;
        passGainsApplied_ = TRUE;
        BYTE* out = (BYTE*)destination;
        if (chainRender(output, out, rate, position, frames, flags) == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        LONG got = chain_.pop(out, frames, format_.nBlockAlign);
        // If the chain hands out less than the request, the rest is filled so that the port gets a
        // complete block.
        if (got < frames)
            YqAudio_FillSilence(&format_, out + (size_t)got * format_.nBlockAlign, (unsigned)(frames - got));
        if (mono_ && !muteA_)
            YqAudio_MonoChannel(destination, destination, &format_, (DWORD)frames);
        return frames;
    }
    passGainsApplied_ = FALSE;
    // The order matters: the program writes the destination first, and the inputs are then mixed
    // into it.
    LONGLONG r = RenderBus(destination, position, frames, flags, rate, 0);
    if (r == YQRENDER_ABORT)
        return YQRENDER_ABORT;
    if (RenderSends(destination, position, frames, flags) == YQRENDER_ABORT)
        return YQRENDER_ABORT;
    LONG mixed = mixInputs(destination, frames);
    // An audible input outweighs a silent program: with YQRENDER_SILENCE from RenderBus and 480
    // frames mixed, the result is 480. With nothing mixed, the program's answer stands.
    LONG result = mixed >= 0 ? mixed : (LONG)r;
    bool silent = false;
    // The mute comes after the rendering, so the program and the inputs keep running and are still
    // in step when it is lifted.
    if (result == YQRENDER_SILENCE || muteA_) {
        YqAudio_FillSilence(&format_, destination, (unsigned)frames);
        silent = true;
        result = frames;
    }
    if (silent)
        return YQRENDER_SILENCE;
    if (mono_)
        YqAudio_MonoChannel(destination, destination, &format_, (DWORD)result);
    return result;
}

LONG BusNode::pull(void* context, DWORD code, const WAVEFORMATEX* format, void* destination, double rate,
                   LONGLONG position, LONG frames, DWORD flags)
{
    // The entry point DoAttach gives to the ports. Requests it cannot serve return 0 frames.
    if (code != YQRC_RENDERBUS)
        return 0;
    BusOutput* output = (BusOutput*)context;
    if (!output || !output->bus || !destination || frames <= 0)
        return 0;
    BusNode* bus = output->bus;
    // The block is rendered in the bus's format into the port's buffer of
    // the link format: frames wider than the link's would overrun it.
    if (format && bus->format_.nBlockAlign > format->nBlockAlign)
        return YQRENDER_SILENCE;
    // Ports that share the bus render it one pass at a time.
    Lock pass(bus->passLock_);
    // Nothing is kept from one port to the next, so with two ports the program is called for both.
    // The lock also guards the pass rate, the chain and the link buffers, which the ports share.
    return bus->renderBlock(output, destination, rate, position, frames, flags);
}

// ---- Creation ----------------------------------------------------------------------

HRESULT BusNode_Create(MixerHost* mixer, DWORD kind, MixerNode** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The result was set to null before this check, so a refused kind or failed allocation leaves
    // the caller with null.
    if (kind != YQNK_BUS && kind != YQNK_AUXSEND)
        return E_INVALIDARG;
    BusNode* bus = new (std::nothrow) BusNode(mixer, kind);  // zero-filled global memory
    if (!bus)
        return E_OUTOFMEMORY;
    *out = bus;
    return S_OK;
}

}  // namespace talunk::engine

// mixer.cpp - the mixer object: creation and destruction, names, formats,
// properties, node lookups and enumerators, the clock master and position,
// and what the nodes ask of their mixer (entry states, stage events, solo,
// the shared play rate, the node render callback).
#include <windows.h>
#include <new>
#include <string.h>
#include "talunk.h"
#include "talunk/mixer.h"
#include "mixer.h"
#include "busnode.h"
#include "fxnode.h"
#include "recordport.h"
#include "devport.h"

namespace talunk::engine {

namespace {

// Copies at most 259 characters and then a terminator, so the target must hold 260 bytes. A longer
// name is cut without an error: 300 characters become the first 259. A null source is not tested
// here, which is why SetName refuses one first.
void copyName(char* to, LPCSTR from)
{
    size_t n = strlen(from);
    if (n > 259)
        n = 259;
    memcpy(to, from, n);
    to[n] = 0;
}

// ---- Node enumerator -------------------------------------------------------------

class NodeEnumerator final : public ComObject<IEnumMixerNodes> {
public:
    // Takes a snapshot: the pointers are copied and a reference is taken on each node, so later
    // changes to the mixer's list do not disturb an enumeration in progress. The caller's array
    // may be temporary, as it is in EnumNodes. A count of zero leaves nodes_ null and gives an
    // enumerator that is at its end from the start.
    static HRESULT create(IMixerNode* const* nodes, ULONG count, IEnumMixerNodes** out)
    {
        NodeEnumerator* e = new (std::nothrow) NodeEnumerator;
        if (!e)
            return E_OUTOFMEMORY;
        if (count) {
            e->nodes_ = (IMixerNode**)GlobalAlloc(GPTR, count * sizeof(IMixerNode*));
            if (!e->nodes_) {
                // count_ is still zero here, so the destructor has no node to release.
                delete e;
                return E_OUTOFMEMORY;
            }
            for (ULONG i = 0; i < count; ++i) {
                e->nodes_[i] = nodes[i];
                nodes[i]->AddRef();
            }
        }
        // Set only after the array is filled, because the destructor releases exactly count_
        // entries.
        e->count_ = count;
        // This reference belongs to the caller.
        e->AddRef();
        *out = e;
        return S_OK;
    }
    ~NodeEnumerator() override
    {
        for (ULONG i = 0; i < count_; ++i)
            nodes_[i]->Release();
        if (nodes_)
            GlobalFree(nodes_);
    }

    HRESULT STDMETHODCALLTYPE Next(ULONG count, IMixerNode** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        // With more than one node asked for and a fetched pointer given, the smaller of the two
        // numbers wins: count 10 with *fetched 4 on entry delivers at most 4. A request for a
        // single node does not read *fetched, so callers may leave it unset in that case.
        ULONG limit = count;
        if (count > 1 && fetched && *fetched < limit)
            limit = *fetched;  // fetched holds the array's capacity on entry
        ULONG n = 0;
        while (n < limit && pos_ < count_) {
            out[n] = nodes_[pos_++];
            // Every pointer handed out carries its own reference, which the caller releases; the
            // snapshot keeps its own until the destructor.
            out[n]->AddRef();
            ++n;
        }
        if (fetched)
            *fetched = n;
        // A partly filled request still answers S_OK, and S_FALSE means that nothing was
        // delivered. A caller that asked for several has to read fetched to learn how many it got.
        return n ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        // Compares with what remains instead of adding first, so that a huge count cannot wrap
        // around. With 5 nodes and pos_ 3, a skip of 2 or more lands on 5 and a skip of 1 on 4.
        pos_ = count >= count_ - pos_ ? count_ : pos_ + count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        pos_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumMixerNodes** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return create(nodes_, count_, out);
    }

protected:
    REFIID interfaceId() const override { return IID_IEnumMixerNodes; }

private:
    // Owned array from GlobalAlloc with one reference per element; null when the snapshot is
    // empty.
    IMixerNode** nodes_ = nullptr;
    ULONG count_ = 0;
    // Index of the next node to hand out, kept within 0 to count_; at count_ the enumeration is
    // over.
    ULONG pos_ = 0;
};

// The input port enumerator: the mixer makes no input ports, so it walks
// an empty list.
// Enumerator over a snapshot of the record input ports (one reference each).
class InputEnumerator final : public ComObject<IEnumMixerInputs> {
public:
    // A template because it is fed from two kinds of array: the mixer passes its RecordPort
    // pointers, Clone passes the IUnknown pointers already held here.
    template <class P>
    static HRESULT create(P* const* ports, DWORD count, IEnumMixerInputs** out)
    {
        InputEnumerator* e = new (std::nothrow) InputEnumerator;
        if (!e)
            return E_OUTOFMEMORY;
        // The snapshot lives in a fixed array, so ports beyond the first kMax are left out.
        for (DWORD i = 0; i < count && i < kMax; ++i) {
            // QueryInterface supplies the reference that the destructor gives back.
            ports[i]->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&e->ports_[i]));
            ++e->count_;
        }
        e->AddRef();
        *out = e;
        return S_OK;
    }
    ~InputEnumerator() override
    {
        for (DWORD i = 0; i < count_; ++i)
            if (ports_[i])
                ports_[i]->Release();
    }
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IUnknown** out, ULONG* fetched) override
    {
        if (!out)
            return E_POINTER;
        ULONG n = 0;
        while (n < count && next_ < count_) {
            out[n] = ports_[next_++];
            out[n]->AddRef();
            ++n;
        }
        if (fetched)
            *fetched = n;
        // Stricter than the node enumerator: S_OK only when the full count was delivered. Asking
        // for 3 with 2 left delivers 2, sets fetched to 2 and answers S_FALSE.
        return n == count ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG count) override
    {
        next_ = next_ + count > count_ ? count_ : next_ + count;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        next_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumMixerInputs** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        return create(ports_, count_, out);
    }

protected:
    REFIID interfaceId() const override { return IID_IEnumMixerInputs; }

private:
    static constexpr DWORD kMax = 32;
    IUnknown* ports_[kMax] = {};
    DWORD count_ = 0, next_ = 0;
};

}  // namespace

// The entry point for code outside this file, since the enumerator class is local to it. It clears
// the out pointer before any work, so a failed creation leaves null there.
HRESULT createNodeEnumerator(IMixerNode* const* nodes, ULONG count, IEnumMixerNodes** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return NodeEnumerator::create(nodes, count, out);
}

// ---- Construction and destruction -----------------------------------------------------

Mixer::Mixer(IAudioClasses* classes, YQOBJECTRELEASED released) : released_(released), audio_(classes)
{
    // The mixer holds its own reference on the audio classes for as long as it lives. createMixer
    // passes null and lets ensureAudioClasses fill the member in afterwards, where a failure can
    // be reported.
    if (audio_)
        audio_->AddRef();
    outputFormat_ = pcmStereo();
    inputFormat_ = pcmStereo();
    copyName(name_, "Hardware Mixer");
    loop_.llStart = -1;
    loop_.llLength = -1;
    previewLoop_.llStart = -1;
    previewLoop_.llLength = -1;
    // The locks live as long as the mixer, whether a layout is built or not.
    InitializeCriticalSection(&callbackLock_);
    InitializeCriticalSection(&mixerLock_);
    // An unnamed mutex that starts out unowned. The destructor allows for a null handle.
    stageGate_ = CreateMutexA(nullptr, FALSE, nullptr);
}

// Tears down in the reverse order of a run: stop, close, unprepare, clear the callback, then drop
// the nodes and ports. state_ is read again before each step, so a step is decided by the state
// that the one before it left. The locks are deleted last because the steps above them use them,
// for example freeRetired by way of emptyNodeList.
Mixer::~Mixer()
{
    // A mixer released in the middle of a run first ends it, so that no
    // render thread of a device port is left calling into freed memory.
    if (state_ & YQMX_PLAYING)
        StopPlay();
    if (state_ & YQMX_OPEN)
        CloseStreams();
    if (state_ & YQMX_PREPARED)
        UnprepareStreams();
    if (state_ & (YQMX_RENDER | YQMX_ATTACHED))
        ClearRenderCallback();
    emptyNodeList();
    // Recording ends with the mixer: the ports close their devices.
    for (DWORD i = 0; i < inputPortCount_; ++i) {
        // The device is closed and the port detached from the mixer before the reference goes,
        // because someone else may hold the port and keep it alive beyond the mixer.
        inputPorts_[i]->CloseRecord(0);
        inputPorts_[i]->DetachRecord();
        inputPorts_[i]->Release();
        inputPorts_[i] = nullptr;
    }
    inputPortCount_ = 0;
    if (audio_)
        audio_->Release();
    if (clock_)
        clock_->Release();
    DeleteCriticalSection(&mixerLock_);
    DeleteCriticalSection(&callbackLock_);
    if (stageGate_)
        CloseHandle(stageGate_);
}

// Destroys in separate steps instead of a plain delete, so that the release callback runs between
// the end of the object and the freeing of its memory.
void Mixer::destroy()
{
    // Copied out first, since the members may not be read once the destructor has run.
    YQOBJECTRELEASED released = released_;
    this->~Mixer();
    // The address serves only to identify the object. Its memory is not yet freed, so no new
    // object can have the same address while the callback runs.
    if (released)
        released(reinterpret_cast<IUnknown*>(this));  // told, never called back into
    GlobalObject::operator delete(this);
}

// ---- The node list and its walks ------------------------------------------------------------

NodeWalk::NodeWalk(const Mixer* mixer) : mixer_(const_cast<Mixer*>(mixer))
{
    // While walks_ is above zero, freeRetired deletes nothing, so a reader can follow the next
    // pointers without taking mixerLock_. Walks may nest, each adding one to the count.
    InterlockedIncrement(&mixer_->walks_);
}

NodeWalk::~NodeWalk()
{
    // The last walk to end does the cleaning up that was put off while walks were running. The
    // test of retired_ is only a quick filter; freeRetired checks walks_ again under the lock.
    if (InterlockedDecrement(&mixer_->walks_) == 0 && mixer_->retired_)
        mixer_->freeRetired();
}

NodeWalk::Iterator NodeWalk::begin() const
{
    return {mixer_->nodes_};
}

// Takes the whole retired list in one step under the lock and frees it after the lock is dropped.
// If a walk is running it does nothing, and the end of that walk tries again.
void Mixer::freeRetired()
{
    MixerEntry* gone = nullptr;
    {
        // A walk that starts after this check cannot reach the entries: they
        // were unlinked before they were retired.
        Lock lock(mixerLock_);
        // Checked again under the lock, because another thread may have started a walk since the
        // caller looked.
        if (walks_ != 0)
            return;
        gone = retired_;
        retired_ = nullptr;
    }
    while (gone) {
        MixerEntry* e = gone;
        // The link is read before the entry that holds it is deleted.
        gone = e->retiredNext;
        // This may be the node's last reference and run its destructor, which is why it happens
        // outside mixerLock_.
        if (e->node)
            e->node->Release();
        delete e;
    }
}

// Deletes the entries at once instead of retiring them, so no walk may be running when it is
// called. It ends by freeing what earlier changes had retired.
void Mixer::emptyNodeList()
{
    while (nodes_) {
        MixerEntry* e = nodes_;
        // The entry is unlinked, and the clock master forgotten if it was this one, before
        // anything is freed. The node is released last, when the list no longer leads to it.
        nodes_ = e->next;
        if (clockMaster_ == e)
            clockMaster_ = nullptr;
        MixerNode* node = e->node;
        delete e;
        if (node)
            node->Release();
    }
    nodeCount_ = 0;
    clockMaster_ = nullptr;
    freeRetired();
}

// Creates the audio classes on first need and does nothing when they are already there, so it can
// be called repeatedly. A creator that reports success but returns null counts as a failure.
HRESULT Mixer::ensureAudioClasses()
{
    if (audio_)
        return S_OK;
    IAudioClasses* classes = nullptr;
    if (FAILED(YqAudio_CreateAudioObject(reinterpret_cast<void**>(&classes))) || !classes)
        return E_FAIL;
    audio_ = classes;  // the creator's reference is ours
    return S_OK;
}

HRESULT createMixer(REFIID riid, void** out, YQOBJECTRELEASED released)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Unknown interfaces are refused before the mixer is built, so a wrong riid costs no
    // construction and teardown.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IYQMixer))
        return E_NOINTERFACE;
    Mixer* mixer = new (std::nothrow) Mixer(nullptr, released);
    if (!mixer)
        return E_OUTOFMEMORY;
    // A temporary reference that keeps the mixer alive during setup. On success QueryInterface has
    // added the caller's reference, and the Release below drops only this one; on failure that
    // Release is the one that ends the mixer.
    mixer->AddRef();
    HRESULT hr = mixer->ensureAudioClasses();
    if (SUCCEEDED(hr))
        hr = mixer->QueryInterface(riid, out);
    mixer->Release();
    return hr;
}

// ---- Names, status, formats ----------------------------------------------------------

HRESULT Mixer::GetInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Gives out the audio classes and no other interface. A mixer that has none yet gives the same
    // answer as for an unknown riid.
    if (!IsEqualIID(riid, IID_IAudioClasses) || !audio_)
        return E_NOINTERFACE;
    audio_->AddRef();
    *out = audio_;
    return S_OK;
}

HRESULT Mixer::GetStatus(DWORD* status)
{
    if (!status)
        return E_POINTER;
    *status = (DWORD)state_ & 0x8000FFFF;
    return S_OK;
}

// A name that does not fit is cut, and the answer is still S_OK. With size 5, "Hardware Mixer"
// becomes "Hard" and the terminator. A size of zero is refused, since size - 1 would wrap to a
// huge number.
HRESULT Mixer::GetName(char* buffer, DWORD size)
{
    if (!buffer || !size)
        return E_POINTER;
    size_t n = strlen(name_);
    if (n > size - 1)
        n = size - 1;
    memcpy(buffer, name_, n);
    buffer[n] = 0;
    return S_OK;
}

HRESULT Mixer::SetName(LPCSTR text)
{
    if (!text)
        return E_POINTER;
    copyName(name_, text);
    return S_OK;
}

// Each out pointer may be null, so a caller can ask for just the values it needs.
HRESULT Mixer::GetLayout(DWORD* layout, DWORD* channels, DWORD* buses, DWORD* auxSends, DWORD* effects)
{
    if (layout)
        *layout = layout_;
    if (channels)
        *channels = channelsPerBus_;
    if (buses)
        *buses = busCount_;
    if (auxSends)
        *auxSends = auxCount_;
    if (effects)
        *effects = effectCount_;
    return S_OK;
}

HRESULT Mixer::GetFormat(WAVEFORMATEX* format, BOOL output)
{
    if (!format)
        return E_POINTER;
    *format = output ? outputFormat_ : inputFormat_;
    return S_OK;
}

// Accepted formats answer S_FALSE on both the input and the output path, so callers must test with
// FAILED and not compare with S_OK. The channel count is checked before anything is stored, so a
// refused format changes nothing.
HRESULT Mixer::SetFormat(const WAVEFORMATEX* format, BOOL input)
{
    if (!format)
        return E_POINTER;
    if (format->nChannels == 0 || format->nChannels > kMaxNodeChannels)
        return E_INVALIDARG;
    outputFormat_ = *format;
    // Only the plain WAVEFORMATEX is copied, not any extra bytes that follow it, so the stored
    // copy must not claim to have some.
    outputFormat_.cbSize = 0;
    if (input) {
        inputFormat_ = outputFormat_;
        return S_FALSE;  // kept for the input side; no input port takes it
    }
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind == kEntryDevicePort)
            e->node->SetDeviceFormat(&outputFormat_);
    return S_FALSE;
}

// Hands the format to the mix nodes in list order and stops at the first failure. Nodes before the
// failing one have already been given the format; nothing is rolled back here.
HRESULT Mixer::SetNodeFormats(WAVEFORMATEX* format, BOOL inputSide, BOOL report)
{
    if (!format)
        return E_POINTER;
    if (inputSide)
        return S_OK;  // the input side: the mixer has no input ports
    HRESULT hr = S_OK;
    for (MixerEntry* e : NodeWalk(this)) {
        if (!(kindOf(e->node) & YQNK_MIXNODE))
            continue;
        hr = e->node->SetFormat(format, report);
        if (FAILED(hr))
            break;
    }
    return hr;
}

HRESULT Mixer::SetEndPosition(LONGLONG time)
{
    for (MixerEntry* e : NodeWalk(this))
        if (isDevicePort(e->node))
            e->node->SetEndTime(time);
    return S_OK;
}

// The callback and its user value change together under the lock, so a reader cannot pair a new
// callback with an old value. Calls already under way keep the pair they copied; waitCallbackCalls
// waits for them to finish.
void Mixer::setCallback(YQMIXERRENDERCALLBACK callback, DWORD_PTR user)
{
    Lock lock(callbackLock_);
    renderCallback_ = callback;
    user_ = user;
}

YQMIXERRENDERCALLBACK Mixer::callbackOf(DWORD_PTR* user)
{
    Lock lock(callbackLock_);
    *user = user_;
    return renderCallback_;
}

namespace {
// The mixer whose render callback the thread is inside, and how deeply.
thread_local const Mixer* t_callbackMixer = nullptr;
// Counts the nested calls into t_callbackMixer on this thread. waitCallbackCalls reads it to tell
// the thread's own calls from those of other threads.
thread_local LONG t_callbackDepth = 0;
}  // namespace

// Marks one call into the program's callback for as long as this object lives. It saves the
// thread's previous mixer and depth so that the destructor can restore them, which keeps nested
// calls right even when they belong to different mixers.
Mixer::CallbackCall::CallbackCall(Mixer* mixer)
    : mixer_(mixer), outerMixer_(t_callbackMixer), outerDepth_(t_callbackDepth)
{
    Lock lock(mixer->callbackLock_);
    callback = mixer->renderCallback_;
    user = mixer->user_;
    // Counted under the same lock that setCallback takes. Once a callback has been replaced, any
    // call that still uses the old one is therefore already visible in callbackCalls_.
    if (callback)
        InterlockedIncrement(&mixer->callbackCalls_);
    if (callback) {
        // A nested call on the same mixer goes one deeper, from 1 to 2. A call on another mixer
        // starts again at 1.
        t_callbackDepth = t_callbackMixer == mixer ? t_callbackDepth + 1 : 1;
        t_callbackMixer = mixer;
    }
}

Mixer::CallbackCall::~CallbackCall()
{
    // Without a callback the constructor neither counted the call nor touched the thread's values,
    // so there is nothing to undo.
    if (!callback)
        return;
    t_callbackMixer = outerMixer_;
    t_callbackDepth = outerDepth_;
    InterlockedDecrement(&mixer_->callbackCalls_);
}

// Waits until no other thread is inside the render callback, for up to kStageWaitMs. E_UNEXPECTED
// means that some call is still running, so whatever the callback uses must not be freed yet.
HRESULT Mixer::waitCallbackCalls()
{
    // A callback that clears itself (which the contract forbids) must not
    // wait for its own call.
    const LONG own = t_callbackMixer == this ? t_callbackDepth : 0;
    const DWORD t0 = GetTickCount();
    // With one own call and one from a render thread the count is 2 and own is 1, so the loop
    // waits until the count falls to 1.
    while (callbackCalls_ > own) {
        // The unsigned difference stays right when GetTickCount wraps around to zero.
        if (GetTickCount() - t0 > kStageWaitMs) {
            YqDebugString("mixer: a render pass stayed inside the render callback", TRUE, YQDEBUG_TARGET_LOG);
            return E_UNEXPECTED;
        }
        Sleep(1);
    }
    return S_OK;
}

HRESULT Mixer::SetUserValue(DWORD_PTR user)
{
    Lock lock(callbackLock_);
    user_ = user;
    return S_OK;
}

HRESULT Mixer::GetUserValue(DWORD_PTR* user)
{
    if (!user)
        return E_POINTER;
    Lock lock(callbackLock_);
    *user = user_;
    return S_OK;
}

HRESULT Mixer::GetReverse(BOOL* reverse)
{
    if (!reverse)
        return E_POINTER;
    *reverse = reverse_;
    return S_OK;
}

HRESULT Mixer::SetReferenceClock(IReferenceClock* clock)
{
    // The new clock is referenced before the old one is released, so setting the same clock again
    // cannot destroy it in between. Null simply drops the current clock.
    if (clock)
        clock->AddRef();
    IReferenceClock* old = clock_;
    clock_ = clock;
    if (old)
        old->Release();
    return S_OK;
}

// ---- Properties ------------------------------------------------------------------------

HRESULT Mixer::GetProperty(DWORD id, void* value)
{
    if (!value)
        return E_POINTER;
    DWORD* v = (DWORD*)value;
    switch (id) {
    case YQMXP_LATENCYTIME: *(LONGLONG*)value = latencyTime_; return S_OK;
    case YQMXP_NODETIME: *(LONGLONG*)value = nodeTime_; return S_OK;
    case YQMXP_RECORDBUFFERTIME: *(LONGLONG*)value = recordBufferTime_; return S_OK;
    case YQMXP_MONITORBUFFERTIME: *(LONGLONG*)value = monitorBufferTime_; return S_OK;
    case YQMXP_UNUSED8: case YQMXP_METERCAPACITY: case YQMXP_METERFRAMES: case YQMXP_INPUTPORT128: case YQMXP_INPUTPORT129: *v = 0; return S_OK;  // not kept by the mixer
    case YQMXP_NODEWORD: *v = nodeWord_; return S_OK;
    // The node is returned without an added reference, so the caller must not release it. When no
    // entry has the focus, the answer is null with S_FALSE.
    case YQMXP_FOCUS:
        for (MixerEntry* e : NodeWalk(this)) {
            if (e->focus) {
                *(IMixerNode**)value = e->node;
                return S_OK;
            }
        }
        *(IMixerNode**)value = nullptr;
        return S_FALSE;
    case YQMXP_LAYOUT: *v = layout_; return S_OK;
    case YQMXP_CALLBACKTAG: *v = callbackTag_; return S_OK;
    case YQMXP_CALLBACKBITS: *v = callbackBits_; return S_OK;
    // Read only: SetProperty has no case for this id and answers E_NOTIMPL.
    case YQMXP_CALLBACKRATE: *v = callbackFormat_.nSamplesPerSec; return S_OK;
    case YQMXP_ID: *v = (DWORD)mixerId_; return S_OK;
    case YQMXP_RENDERSETUP: *v = renderSetup_; return S_OK;
    case YQMXP_CHAINBLOCK: *v = chainBlock_; return S_OK;
    case YQMXP_RESAMPLEFLAGS: *v = resampleFlags_; return S_OK;
    case YQMXP_RESAMPLEFLAGS2: *v = resampleFlags2_; return S_OK;
    case YQMXP_DEVICEPARAM67: *v = deviceParam67_; return S_OK;
    case YQMXP_DEVICEPARAM68: *v = deviceParam68_; return S_OK;
    case YQMXP_INPUTPORTPARAM: *v = inputPortParam_; return S_OK;
    case YQMXP_KEEPOPEN: *v = keepOpen_; return S_OK;
    case YQMXP_EFFECTOUTPUT: *v = effectOutputMode_; return S_OK;
    case YQMXP_NOINVALIDATE: *v = noInvalidate_; return S_OK;
    case YQMXP_NOMAPPER: *v = leaveOutMapper_; return S_OK;
    case YQMXP_TUNING: *v = tuning_; return S_OK;
    default: return E_NOTIMPL;
    }
}

// Stores the value and, for the ids that set toNodes or toPorts, falls through to the loop at the
// end. The cases that return directly concern the mixer alone. The nodes' answers are ignored, so
// S_OK means that the mixer took the value, not that every node did.
HRESULT Mixer::SetProperty(DWORD id, const void* value)
{
    if (!value)
        return E_POINTER;
    // Reads only the first four bytes. The LONGLONG and pointer cases read value again with their
    // own type.
    const DWORD v = *(const DWORD*)value;
    bool toNodes = false;      // passed on to every node
    bool toPorts = false;      // passed on to every device port
    switch (id) {
    case YQMXP_LATENCYTIME: latencyTime_ = *(const LONGLONG*)value; toNodes = true; break;
    case YQMXP_NODETIME: nodeTime_ = *(const LONGLONG*)value; toNodes = true; break;
    case YQMXP_RECORDBUFFERTIME: recordBufferTime_ = *(const LONGLONG*)value; return S_OK;
    case YQMXP_MONITORBUFFERTIME: monitorBufferTime_ = *(const LONGLONG*)value; return S_OK;
    case YQMXP_UNUSED8: return S_OK;
    case YQMXP_NODEWORD: nodeWord_ = v; toNodes = true; break;
    case YQMXP_FOCUS: {
        IMixerNode* node = *(IMixerNode* const*)value;
        // Every entry is written, which keeps the focus on one node at a time. Null, or a node
        // that is not in the list, clears the focus everywhere and still answers S_OK.
        for (MixerEntry* e : NodeWalk(this))
            e->focus = (node && static_cast<IMixerNode*>(e->node) == node) ? 1 : 0;
        return S_OK;
    }
    case YQMXP_LAYOUT: layout_ = v; return S_OK;
    case YQMXP_CALLBACKTAG: callbackTag_ = v; return S_OK;
    case YQMXP_CALLBACKBITS: callbackBits_ = v; return S_OK;
    case YQMXP_ID: mixerId_ = (LONG)v; return S_OK;
    // Values above 3 are stored as 3, so 7 reads back as 3.
    case YQMXP_RENDERSETUP: renderSetup_ = v > 3 ? 3 : v; return S_OK;
    case YQMXP_CHAINBLOCK: chainBlock_ = v; toNodes = true; break;
    // Passed on to the nodes without being stored here, which is why GetProperty answers 0 for
    // both.
    case YQMXP_METERCAPACITY: case YQMXP_METERFRAMES: toNodes = true; break;
    case YQMXP_RESAMPLEFLAGS: resampleFlags_ = v; return S_OK;
    case YQMXP_RESAMPLEFLAGS2: resampleFlags2_ = v; return S_OK;
    case YQMXP_DEVICEPARAM67: deviceParam67_ = v; toNodes = true; break;
    case YQMXP_DEVICEPARAM68: deviceParam68_ = v; toNodes = true; break;  // and the input ports: none here
    case YQMXP_INPUTPORTPARAM: inputPortParam_ = v; return S_OK;            // the input ports' property
    case YQMXP_INPUTPORT128: case YQMXP_INPUTPORT129: return S_OK;                // the input ports' properties
    case YQMXP_KEEPOPEN: keepOpen_ = v; toNodes = true; break;
    case YQMXP_EFFECTOUTPUT: effectOutputMode_ = v; return S_OK;
    case YQMXP_NOINVALIDATE: noInvalidate_ = v; toPorts = true; break;
    case YQMXP_NOMAPPER: leaveOutMapper_ = v; return S_OK;
    case YQMXP_TUNING: tuning_ = v; toNodes = true; break;
    default: return E_NOTIMPL;
    }
    for (MixerEntry* e : NodeWalk(this)) {
        if (toNodes || (toPorts && isDevicePort(e->node)))
            e->node->SetProperty(id, value);
    }
    return S_OK;
}

// A direct read of the time properties without an out pointer. An unknown id gives 0, which cannot
// be told from a stored zero; GetProperty reports such an id as an error.
LONGLONG Mixer::property64(DWORD id)
{
    switch (id) {
    case YQMXP_LATENCYTIME: return latencyTime_;
    case YQMXP_NODETIME: return nodeTime_;
    case YQMXP_RECORDBUFFERTIME: return recordBufferTime_;
    case YQMXP_MONITORBUFFERTIME: return monitorBufferTime_;
    default: return 0;
    }
}

DWORD Mixer::property32(DWORD id)
{
    switch (id) {
    case YQMXP_NODEWORD: return nodeWord_;
    case YQMXP_LAYOUT: return layout_;
    case YQMXP_RENDERSETUP: return renderSetup_;
    case YQMXP_CHAINBLOCK: return chainBlock_;
    case YQMXP_RESAMPLEFLAGS: return resampleFlags_;
    case YQMXP_RESAMPLEFLAGS2: return resampleFlags2_;
    case YQMXP_DEVICEPARAM67: return deviceParam67_;
    case YQMXP_DEVICEPARAM68: return deviceParam68_;
    case YQMXP_KEEPOPEN: return keepOpen_;
    case YQMXP_EFFECTOUTPUT: return effectOutputMode_;
    case YQMXP_NOINVALIDATE: return noInvalidate_;
    case YQMXP_NOMAPPER: return leaveOutMapper_;
    case YQMXP_TUNING: return tuning_;
    default: return 0;
    }
}

// ---- The node list ----------------------------------------------------------------------

DWORD Mixer::kindOf(IMixerNode* node)
{
    DWORD kind = 0;
    if (!node || FAILED(node->GetProperty(YQNP_KIND, &kind)))
        return 0;
    return kind;
}

LONG Mixer::propertyOf(IMixerNode* node, DWORD id, LONG fallback)
{
    DWORD v = 0;
    // Only S_OK counts. A node that answers S_FALSE gives the fallback, even if it wrote a value.
    if (!node || node->GetProperty(id, &v) != S_OK)
        return fallback;
    return (LONG)v;
}

// Kind 256 is a special number for the input side: the input bit must be set and the remaining
// bits must be exactly the input class. Any other number is compared with the class bits of a mix
// node.
bool Mixer::isKind(DWORD nodeKind, LONG k)
{
    if (k == 256)
        return (nodeKind & YQNK_INPUTBIT) && (nodeKind & ~(DWORD)YQNK_INPUTBIT) == YQNK_INPUTCLASS;
    return (nodeKind & YQNK_MIXNODE) && (LONG)(nodeKind & YQNK_CLASSMASK) == k;
}

MixerEntry* Mixer::findEntry(const IMixerNode* node) const
{
    for (MixerEntry* e : NodeWalk(this))
        if (static_cast<const IMixerNode*>(e->node) == node)
            return e;
    return nullptr;
}

MixerEntry* Mixer::findById(LONG id) const
{
    for (MixerEntry* e : NodeWalk(this))
        if (propertyOf(e->node, YQNP_ID) == id)
            return e;
    return nullptr;
}

// Inserts behind the given entry, or at the end when after is null. If memory runs out the list is
// unchanged and no reference is taken. An entry passed as after must still be linked in the list.
HRESULT Mixer::appendEntry(MixerNode* node, DWORD listKind, DWORD state, MixerEntry* after)
{
    MixerEntry* e = new (std::nothrow) MixerEntry;
    if (!e)
        return E_OUTOFMEMORY;
    e->node = node;
    node->AddRef();
    e->listKind = listKind;
    // The entry starts with a copy of the node's mirrored state bits; setEntryState keeps that
    // copy up to date later.
    e->state = state | (node->nodeState() & YQNS_MIRRORED);
    // The entry is complete before a walk can reach it.
    Lock lock(mixerLock_);
    if (after) {
        // The new entry's next is set before the entry is linked. Walks do not take the lock, so
        // one running now sees either the old list or the complete new one, never a broken chain.
        e->next = after->next;
        InterlockedExchangePointer(reinterpret_cast<void* volatile*>(&after->next), e);
    } else {
        // tail points at the link itself and not at an entry, so an empty list needs no special
        // case: the loop ends at once and the new entry goes into nodes_.
        MixerEntry* volatile* tail = &nodes_;
        while (*tail)
            tail = &(*tail)->next;
        InterlockedExchangePointer(reinterpret_cast<void* volatile*>(tail), e);
    }
    ++nodeCount_;
    return S_OK;
}

DWORD Mixer::entryState(MixerNode* node)
{
    // Opened before the lookup, because the walk inside findEntry ends when it returns. This one
    // keeps the entry from being freed until its state has been read.
    NodeWalk walk(this);
    MixerEntry* e = findEntry(node);
    return e ? e->state : 0;
}

// The entry's copy of the node's state bits, kept in one atomic word.  A
// copy computed from an older state is never left behind: the word is
// written again until it matches the node's state read after the write.
void Mixer::setEntryState(MixerNode* node, DWORD)
{
    NodeWalk walk(this);
    MixerEntry* e = findEntry(node);
    if (!e)
        return;
    for (;;) {
        const DWORD bits = node->nodeState() & YQNS_MIRRORED;
        const DWORD old = e->state;
        // Only the mirrored bits are replaced; the entry's own bits are carried over from the
        // value just read.
        const DWORD now = (old & ~(DWORD)YQNS_MIRRORED) | bits;
        // If another thread changed the word in the meantime nothing is written, and the loop
        // begins again with fresh values.
        if ((DWORD)InterlockedCompareExchange((volatile LONG*)&e->state, (LONG)now, (LONG)old) != old)
            continue;
        if ((node->nodeState() & YQNS_MIRRORED) == bits)
            break;
    }
}

HRESULT Mixer::CountUnassignedPorts(DWORD* count)
{
    if (!count)
        return E_POINTER;
    DWORD n = 0;
    // The kind must equal YQNK_DEVICEPORT exactly, so a port that carries any further kind bit is
    // not counted.
    for (MixerEntry* e : NodeWalk(this))
        if (kindOf(e->node) == YQNK_DEVICEPORT)
            ++n;
    *count = n;
    return S_OK;
}

HRESULT Mixer::CountBuses(DWORD* count)
{
    if (!count)
        return E_POINTER;
    DWORD n = 0;
    for (MixerEntry* e : NodeWalk(this))
        if (kindOf(e->node) == YQNK_BUS)
            ++n;
    *count = n;
    return S_OK;
}

// The count itself is the return value, dressed as an HRESULT: 0 looks like S_OK and 1 like
// S_FALSE. Callers must read it as a number and not test it for success.
HRESULT Mixer::CountNodes(LONG kind)
{
    if (kind == 256)
        return (HRESULT)inputPortCount_;
    // In layouts other than 0 and 1, kind 1 is reported as a single node without looking at the
    // list.
    if (kind == 1 && layout_ != 0 && layout_ != 1)
        return 1;
    LONG n = 0;
    for (MixerEntry* e : NodeWalk(this))
        if (isKind(kindOf(e->node), kind))
            ++n;
    return (HRESULT)n;
}

HRESULT Mixer::GetNode(IMixerNode** out, LONG kind, LONG index)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The first entry that matches both kind and index wins, and the caller gets a reference to
    // release. Index is the node's own index property, not its place in the list.
    for (MixerEntry* e : NodeWalk(this)) {
        if (isKind(kindOf(e->node), kind) && propertyOf(e->node, YQNP_INDEX) == index) {
            *out = e->node;
            e->node->AddRef();
            return S_OK;
        }
    }
    return E_NOINTERFACE;
}

HRESULT Mixer::GetNodeGraph(IUnknown** graph, LONG kind, LONG index)
{
    if (!graph)
        return E_POINTER;
    *graph = nullptr;
    IMixerNode* node = nullptr;
    HRESULT hr = GetNode(&node, kind, index);
    if (FAILED(hr))
        return hr;
    // The reference from GetNode is needed only for this one call and is given back whatever the
    // result.
    hr = node->GetGraph(graph);
    node->Release();
    return hr;
}

HRESULT Mixer::EnumNodes(IEnumMixerNodes** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IMixerNode** list = nodeCount_ ? (IMixerNode**)GlobalAlloc(GPTR, nodeCount_ * sizeof(IMixerNode*)) : nullptr;
    if (nodeCount_ && !list)
        return E_OUTOFMEMORY;
    ULONG n = 0;
    // The collected pointers carry no references of their own. This walk lasts until the function
    // returns, so the nodes stay valid until the enumerator has taken its references.
    NodeWalk walk(this);
    for (MixerEntry* e = nodes_; e && n < nodeCount_; e = e->next)
        list[n++] = e->node;
    HRESULT hr = createNodeEnumerator(list, n, out);
    if (list)
        GlobalFree(list);
    return hr;
}

// Writes one id per bus in list order, with -1 for a bus that has no output. The size of the array
// is not asked for, so the caller must provide room for as many ids as CountBuses reports. For a
// bus with several outputs only the first is given.
HRESULT Mixer::GetBusOutputs(LONG* ids, DWORD* count)
{
    if (!ids || !count)
        return E_POINTER;
    DWORD n = 0;
    for (MixerEntry* e : NodeWalk(this)) {
        if (kindOf(e->node) != YQNK_BUS)
            continue;
        LONG id = -1;
        IEnumMixerNodes* en = nullptr;
        if (SUCCEEDED(e->node->EnumOutputs(&en)) && en) {
            IMixerNode* first = nullptr;
            ULONG got = 0;
            if (en->Next(1, &first, &got) == S_OK && first) {
                id = propertyOf(first, YQNP_ID);
                first->Release();
            }
            en->Release();
        }
        ids[n++] = id;
    }
    *count = n;
    return S_OK;
}

// The counterpart of GetBusOutputs: ids[0] belongs to the first bus in the list, ids[1] to the
// second. Ids beyond the last bus are ignored, and buses beyond count keep their outputs.
HRESULT Mixer::SetBusOutputs(const LONG* ids, DWORD count)
{
    if (count && !ids)
        return E_POINTER;
    DWORD i = 0;
    HRESULT hr = S_OK;
    NodeWalk walk(this);
    for (MixerEntry* e = nodes_; e && i < count; e = e->next) {
        if (kindOf(e->node) != YQNK_BUS)
            continue;
        LONG id = propertyOf(e->node, YQNP_ID);
        HRESULT r = RerouteNode(id, 2, 1, 0, 0, &ids[i]);
        // A failure does not stop the loop, so the remaining buses still get their outputs. The
        // last failure is the one reported.
        if (FAILED(r))
            hr = r;
        ++i;
    }
    // Done after the loop, even if a reroute failed, so that the clock master is chosen from the
    // nodes as they now stand.
    selectClockMaster();
    return hr;
}

// Finds which device port, and which channel of it, a node's channel is played on. When there is
// no such output the answer is S_FALSE, with -1 and null in the out values.
HRESULT Mixer::GetChannelTarget(IMixerNode* node, LONG channel, LONG* deviceChannel, IMixerNode** devicePort)
{
    if (!deviceChannel || !devicePort)
        return E_POINTER;
    *deviceChannel = -1;
    *devicePort = nullptr;
    MixerEntry* e = node ? findEntry(node) : nullptr;
    if (!e || kindOf(node) == 0 || channel < 0)
        return S_FALSE;
    WAVEFORMATEX f{};
    // Only the buses and aux sends that the mixer made carry outputs.
    if (e->listKind != kEntryMixerNode || !(kindOf(node) & (YQNK_BUSBIT | YQNK_AUXBIT)))
        return S_FALSE;
    // The cast relies on the two tests above it: the entry must be a node of the mixer's own, and
    // a bus or an aux send.
    BusNode* bus = static_cast<BusNode*>(e->node);
    f = bus->format();
    // A node whose format is not set yet is taken to have the layout's channels per bus.
    LONG channels = f.nChannels ? f.nChannels : (LONG)channelsPerBus_;
    if (channel >= channels)
        return S_FALSE;
    LONG before = 0;
    for (const BusOutput* o = bus->outputs(); o; o = o->next) {
        // before is the number of channels covered by the outputs already passed. With outputs of
        // 2 and 4 channels, channel 3 is not in the first (0 + 2), so before becomes 2; it lies in
        // the second (2 + 4), at channelMap[1].
        if (before + o->channels > channel) {
            *devicePort = o->port;
            // The caller receives a reference on the port and has to release it.
            o->port->AddRef();
            *deviceChannel = o->channelMap[channel - before];
            return S_OK;
        }
        before += o->channels;
    }
    return S_FALSE;
}

HRESULT Mixer::GetPortRatios(double* ratios, DWORD* count)
{
    if (!ratios || !count)
        return E_POINTER;
    // count is the capacity of the array on entry and the number of ratios written on return.
    // Ports that are not open, or that fail to give a ratio, take no place in the array.
    DWORD cap = *count, n = 0;
    NodeWalk walk(this);
    for (MixerEntry* e = nodes_; e && n < cap; e = e->next) {
        if (!(e->state & YQNS_OPEN) || !isDevicePort(e->node))
            continue;
        double r = 1.0;
        if (SUCCEEDED(e->node->GetRateRatio(&r)))
            ratios[n++] = r;
    }
    *count = n;
    return S_OK;
}

// ---- Clock master and positions ------------------------------------------------------------

void Mixer::selectClockMaster()
{
    // Both choices are cleared first, so at most one is set afterwards: the first open bus in list
    // order or, without one, an open input port. If neither exists both stay null and GetPosition
    // answers 0.
    clockMaster_ = nullptr;
    clockPort_ = nullptr;
    for (MixerEntry* e : NodeWalk(this)) {
        DWORD kind = kindOf(e->node);
        if ((kind & YQNK_MIXNODE) && (kind & YQNK_BUSBIT) && (e->state & YQNS_OPEN)) {
            clockMaster_ = e;
            return;
        }
    }
    // Then the first input port that records.
    RecordPort* port = nullptr;
    for (DWORD i = 0; i < inputPortCount_ && !port; ++i)
        if (inputPorts_[i]->portState() & YQRPS_OPEN)
            port = inputPorts_[i];
    clockPort_ = port;
}

HRESULT Mixer::GetPosition(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    NodeWalk walk(this);  // the master's entry stays while it is asked
    MixerEntry* master = clockMaster_;
    if (!master) {
        LONGLONG t = 0;
        // The pointer is copied once, so the test and the call use the same port.
        if (RecordPort* port = clockPort_)
            port->GetTime(&t);
        *time = t;
        lastPosition_ = t;
        return S_OK;
    }
    // The other attached nodes are asked for their time before the master, and their answers are
    // dropped. Only the master's time is returned and kept for GetLastPosition.
    for (MixerEntry* e : NodeWalk(this)) {
        if (e != master && (e->state & YQNS_ATTACHED) && e->node != master->node) {
            LONGLONG t = 0;
            e->node->GetTime(&t);
        }
    }
    LONGLONG t = 0;
    master->node->GetTime(&t);
    lastPosition_ = t;
    *time = t;
    return S_OK;
}

HRESULT Mixer::GetLastPosition(LONGLONG* time)
{
    if (!time)
        return E_POINTER;
    *time = lastPosition_;
    return S_OK;
}

// ---- What the nodes ask of their mixer --------------------------------------------------------

void Mixer::setAbort()
{
    // An atomic OR, so that setting this bit cannot lose a change that another thread makes to
    // state_ at the same moment.
    InterlockedOr(&state_, (LONG)YQMX_ABORT);
}

void Mixer::addWait(HANDLE event)
{
    if (!event)
        return;
    // The increment reserves the slot, so threads that add at the same time get different ones:
    // with waitCount_ at 5 the caller gets slot 5 and the count becomes 6. The handle is stored
    // only afterwards, so waitStage may run only when the adding is finished.
    LONG slot = InterlockedIncrement(&waitCount_) - 1;
    if (slot >= (LONG)kMaxStageWaits) {
        // The table is full: the stage cannot wait for this event, and says so.
        InterlockedDecrement(&waitCount_);
        InterlockedExchange(&waitOverflow_, 1);
        return;
    }
    waits_[slot] = event;
}

// Waits until all events collected by addWait are signalled, then empties the table for the next
// stage, whatever the result. With no events it succeeds at once. If an event did not fit in the
// table it fails without waiting, because success could not be vouched for.
HRESULT Mixer::waitStage(DWORD timeoutMs)
{
    LONG count = waitCount_;
    // A refused addWait raises the count for a moment before taking it back, so the count can
    // briefly exceed the table.
    if (count > (LONG)kMaxStageWaits)
        count = kMaxStageWaits;
    HRESULT hr = waitOverflow_ ? E_UNEXPECTED : S_OK;
    DWORD start = GetTickCount();
    // WaitForMultipleObjects takes at most 64 handles: wait in chunks, all
    // within the one time budget.
    for (LONG at = 0; at < count && hr == S_OK; at += kWaitChunk) {
        DWORD n = (DWORD)(count - at) < kWaitChunk ? (DWORD)(count - at) : kWaitChunk;
        DWORD spent = GetTickCount() - start;
        // Each chunk gets what is left of the budget: of 1000 ms with 300 spent, 700 remain. When
        // the time is used up the wait is 0, which still succeeds if the handles are already
        // signalled.
        DWORD left = spent >= timeoutMs ? 0 : timeoutMs - spent;
        DWORD r = WaitForMultipleObjects(n, &waits_[at], TRUE, left);
        if (r == WAIT_TIMEOUT || r == WAIT_FAILED || r >= WAIT_ABANDONED_0 + n)
            hr = E_UNEXPECTED;
        else if (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + n)
            hr = E_UNEXPECTED;
    }
    InterlockedExchange(&waitCount_, 0);
    InterlockedExchange(&waitOverflow_, 0);
    return hr;
}

// Stores only the handle value, so the owner has to take it out with removePortEvent before
// closing the event. Null is ignored, and so is an event that comes when the table is full.
void Mixer::addPortEvent(HANDLE event)
{
    if (!event)
        return;
    EnterCriticalSection(&mixerLock_);
    if (portEventCount_ < kMaxStageWaits)
        portEvents_[portEventCount_++] = event;
    LeaveCriticalSection(&mixerLock_);
}

void Mixer::removePortEvent(HANDLE event)
{
    EnterCriticalSection(&mixerLock_);
    for (DWORD i = 0; i < portEventCount_; ++i) {
        if (portEvents_[i] == event) {
            // Closes the gap and keeps the order of the rest. Removing index 1 of 4 moves 4 - 1 -
            // 1 = 2 handles down by one place.
            memmove(&portEvents_[i], &portEvents_[i + 1], (portEventCount_ - i - 1) * sizeof(HANDLE));
            --portEventCount_;
            break;
        }
    }
    LeaveCriticalSection(&mixerLock_);
}

// Called when a node's solo changes, to adjust the implicit mutes of the nodes of the same kind;
// group selects one of two separate sets of solo and mute. With A, B and C, soloing A mutes B and
// C. If A's solo ends while B is soloed, C has its mute withdrawn and A gets one.
void Mixer::soloChanged(DWORD kind, LONG id, BOOL value, int group)
{
    MixerEntry* self = findById(id);
    if (!self)
        return;
    for (MixerEntry* e : NodeWalk(this)) {
        if (e == self || kindOf(e->node) != kind)
            continue;
        // S_OK means soloed and S_FALSE not soloed. Any other answer leaves the node as it is.
        HRESULT soloed = group ? e->node->IsSoloedB() : e->node->IsSoloed();
        if (soloed == S_FALSE) {
            if (group)
                e->node->AddImplicitMuteB(value);
            else
                e->node->AddImplicitMute(value);
        } else if (soloed == S_OK && !value) {
            // Another node of the kind is still soloed: the node whose solo
            // ended stays silenced by it.
            if (group)
                self->node->AddImplicitMuteB(TRUE);
            else
                self->node->AddImplicitMute(TRUE);
        }
    }
    invalidateMix();
}

// Counts the device ports that have at least one of the three state bits. rateShare uses the
// number as the length of its cycle.
LONG Mixer::ratePorts() const
{
    LONG n = 0;
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind == kEntryDevicePort && (e->state & (YQNS_ATTACHED | YQNS_HASINPUTS | YQNS_PVATTACHED)))
            ++n;
    return n;
}

void Mixer::rateShare(MixerNode*, double* rate, BOOL* reverse)
{
    // With a single port nothing is shared: the port keeps its own rate.
    LONG ports = ratePorts();
    // Neither out value is written in this case, so the caller must have filled them in
    // beforehand.
    if (ports <= 1)
        return;
    EnterCriticalSection(&mixerLock_);
    // All ports switch to a new rate at the start of one cycle of blocks.
    if (rateCycle_ == ports)
        rate_ = stagedRate_;
    if (--rateCycle_ <= 0) {
        if (stagedRate_ != rate_)
            rate_ = stagedRate_;
        rateCycle_ = ports;
    }
    double r = rate_;
    LeaveCriticalSection(&mixerLock_);
    // The sign of the shared rate carries the direction: -1.5 is handed out as 1.5 with reverse
    // TRUE. Either out pointer may be null.
    if (rate)
        *rate = r < 0 ? -r : r;
    if (reverse)
        *reverse = r < 0 ? TRUE : FALSE;
}

void Mixer::syncPorts(MixerNode* port, LONGLONG played)
{
    // Among the device ports that play, the one that has played furthest
    // holds its clock when it is ahead of the caller; otherwise every port
    // may hand its device frames up to the caller's played position.
    DevicePort* furthest = nullptr;
    // Starting from the caller's own position means that only a port strictly ahead of it can be
    // chosen. With played at 1000 and others at 900 and 1200, the one at 1200 holds its clock.
    // With 900 and 1000 nobody holds, and every running port gets the limit 1000.
    LONGLONG best = played;
    for (MixerEntry* e : NodeWalk(this)) {
        if (e->listKind != kEntryDevicePort || e->node == port || !(e->state & YQNS_RUNNING) ||
            !isDevicePort(e->node))
            continue;
        DevicePort* p = static_cast<DevicePort*>(e->node);
        if (p->playedFrames() > best) {
            best = p->playedFrames();
            furthest = p;
        }
    }
    if (furthest) {
        furthest->HoldClock(TRUE);
        return;
    }
    for (MixerEntry* e : NodeWalk(this))
        if (e->listKind == kEntryDevicePort && (e->state & YQNS_RUNNING) && isDevicePort(e->node))
            static_cast<DevicePort*>(e->node)->setSyncLimit(played);
}

// Stands between the nodes and the program's callback. It translates the node's request into the
// program's code, checks that the mixer's state allows it, and passes on the program's user value,
// since the user value received here is the mixer itself.
LONG CALLBACK Mixer::nodeCallback(IUnknown* caller, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format,
                                  void* buffer, LONG, DWORD flags, double rate, LONGLONG position, LONG frames,
                                  void* pointer, LONG value)
{
    Mixer* mixer = reinterpret_cast<Mixer*>(user);
    if (!mixer)
        return YQRENDER_NOCALLBACK;
    // Lives until the function returns, so waitCallbackCalls counts this call as running for the
    // whole time that the program's callback is active.
    CallbackCall call(mixer);
    const DWORD_PTR programUser = call.user;
    const YQMIXERRENDERCALLBACK cb = call.callback;
    if (!cb)
        return YQRENDER_NOCALLBACK;
    if (code != YQRC_RENDERBUS)
        return 0;
    IMixerNode* node = static_cast<IMixerNode*>(caller);
    DWORD kind = kindOf(node);
    DWORD state = (DWORD)mixer->state_;
    DWORD programCode;
    bool allowed;
    // Tested first, so a node of any class that renders with the preview flag is reported as a
    // preview and judged by the preview states.
    if ((kind & YQNK_PREVIEWBIT) || (flags & YQRF_PREVIEW)) {
        programCode = YQRC_RENDERPREVIEW;
        allowed = (state & (YQMX_ATTACHED | YQMX_PREVIEWPREP)) != 0;
    } else if ((kind & YQNK_CLASSMASK) == YQNK_AUXBIT) {
        programCode = YQRC_RENDERAUX;
        allowed = (state & YQMX_PREPARED) != 0;
    } else if ((kind & YQNK_CLASSMASK) == YQNK_EFFECTBIT) {
        programCode = YQRC_RENDEREFFECT;
        allowed = (state & (YQMX_PREPARED | YQMX_OFFLINE)) != 0;
    } else {
        programCode = YQRC_RENDERBUS;
        allowed = (state & (YQMX_PREPARED | YQMX_OFFLINE)) != 0;
    }
    // The program is not called in a state that does not permit it; the node is told to render
    // silence instead.
    if (!allowed)
        return YQRENDER_SILENCE;
    // The speaker mask and the flags share one word on their way to the program.
    DWORD passed = (DWORD)propertyOf(node, YQNP_SPEAKERMASK, 0);
    LONG index = 0;
    // In layouts 3 and 4 the program gets index 0 without YQRF_INDEXED, so it must look at that
    // flag before it relies on the index.
    if (mixer->layout_ != 3 && mixer->layout_ != 4) {
        passed |= YQRF_INDEXED;
        index = propertyOf(node, YQNP_INDEX, 0);
    }
    // Only these four of the node's flags are let through.
    passed |= flags & (YQRF_MUTEDB | YQRF_MUTED | YQRF_DISCONTINUITY | YQRF_RELOCATE);
    LONG r = cb(caller, programCode, programUser, format, buffer, index, passed, rate, position, frames, pointer,
                value);
    // The abort is recorded in the mixer's state, and the answer still goes back to the node.
    if (r == YQRENDER_ABORT)
        mixer->setAbort();
    return r;
}

// ---- Input ports, assignable effects and the mixer clock -------------------------------------
// The mixer makes no record input ports and no clock object of its own: the
// input port list stays empty, and the operations that would make those
// objects answer E_NOTIMPL.  Assignable effects are made in mixerlayout.cpp,
// offline rendering is in mixeroffline.cpp, the preview side in
// mixerfanout.cpp.

RecordPort* Mixer::inputPort(LONG index) const
{
    for (DWORD i = 0; i < inputPortCount_; ++i)
        if (inputPorts_[i]->portIndex() == index)
            return inputPorts_[i];
    return nullptr;
}

HRESULT Mixer::GetInputMeter(LONG index, float* peaks, DWORD* flags)
{
    RecordPort* p = inputPort(index);
    return p ? p->ReadInputMeter(peaks, flags) : S_FALSE;
}

HRESULT Mixer::GetInputLevelScale(LONG index, double* scale)
{
    RecordPort* p = inputPort(index);
    return p ? p->GetMaxGain(scale) : S_FALSE;
}

HRESULT Mixer::SetInputLevels(LONG index, const double* levels)
{
    RecordPort* p = inputPort(index);
    return p ? p->SetVolume(levels) : S_FALSE;
}

HRESULT Mixer::GetInputLevels(LONG index, double* levels)
{
    RecordPort* p = inputPort(index);
    return p ? p->GetVolume(levels) : S_FALSE;
}

HRESULT Mixer::GetInputPort(IUnknown** out, LONG kind, LONG index)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Both the special number 256 and the input port kind itself are accepted; any other kind
    // finds nothing.
    RecordPort* p = kind == 256 || kind == (LONG)YQNK_INPUTPORT ? inputPort(index) : nullptr;
    if (!p)
        return E_NOINTERFACE;
    return p->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(out));
}

HRESULT Mixer::GetInputPortName(char* buffer, DWORD size, DWORD, LONG index)
{
    // Emptied first, so the caller has a valid empty string even when there is no such port.
    if (buffer && size)
        buffer[0] = 0;
    RecordPort* p = inputPort(index);
    return p ? p->GetName(buffer, size) : S_FALSE;
}

HRESULT Mixer::EnumInputPorts(IEnumMixerInputs** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return InputEnumerator::create(inputPorts_, inputPortCount_, out);
}

HRESULT Mixer::GetEffectSource(LONG effect, LONG* bus)
{
    if (!bus)
        return E_POINTER;
    *bus = -1;
    FxNode* fx = findEffect(effect);
    if (!fx)
        return S_FALSE;
    // findEffect hands over a reference, which is released after the question whatever the answer.
    // bus stays at -1 when the effect does not exist.
    HRESULT hr = fx->assignedBus(bus);
    fx->Release();
    return hr;
}

HRESULT Mixer::SetEffectSource(LONG effect, LONG bus)
{
    // The turn is held until the function returns, so the assignment and the invalidation that
    // follows it fall within the same turn. If it cannot be had, nothing is changed.
    StageTurn turn(this);
    if (!turn.held())
        return E_UNEXPECTED;
    FxNode* fx = findEffect(effect);
    if (!fx)
        return S_FALSE;
    HRESULT hr = fx->assign(bus);
    fx->Release();
    // Only an exact S_OK invalidates; S_FALSE and failures leave the rendered data alone.
    if (hr == S_OK)
        Invalidate(-1, (DWORD)-1, (DWORD)-1);
    return hr;
}


HRESULT Mixer::CreateRenderStreamAgain(IStream** out, LONG output, DWORD flags, LONGLONG start, LONGLONG length,
                                       YQMIXERRENDERCALLBACK callback, const WAVEFORMATEX* format, DWORD_PTR user)
{
    // Passes everything on unchanged. The call goes through the IYQMixer interface, so it is that
    // interface's CreateRenderStream that is chosen.
    return static_cast<IYQMixer*>(this)->CreateRenderStream(out, output, flags, start, length, callback, format,
                                                            user);
}


}  // namespace talunk::engine

using talunk::engine::Mixer;

YQEXPORT HRESULT YQAPI Mixer_CreateInstance(IUnknown*, REFIID riid, void** out)
{
    // No release callback is given, so a mixer made here ends without notifying anyone.
    return talunk::engine::createMixer(riid, out, nullptr);
}


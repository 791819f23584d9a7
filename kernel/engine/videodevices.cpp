// videodevices.cpp - the screen outputs and the capture devices of the
// built-in video class.  A screen output keeps its open, started and
// prepared state and hands every transport command on to the preview player
// the host opened it with; a capture device keeps its state and its host
// callback and builds no capture graph.
#include <string.h>
#include "videodevices.h"
#include "wavedevice.h"
#include "talunk.h"

namespace talunk::engine {

namespace {

// Turns transport commands into state bits and calls on something the host supplied: the screen
// output runs the preview player's operations, the capture device calls the host's callback. Open
// stores what the host gave, the commands change the started and prepared bits, and Close clears
// the bits and lets go of the host's part. The bits share one word: open and started is 3, open
// and prepared is 5, and setting started clears prepared and the other way round. The helpers
// ahead of the two classes serve both.
constexpr DWORD kOpen = 1, kStarted = 2, kPrepared = 4;
constexpr size_t kNameBytes = 260;

template <class T> void releaseRef(T*& p)
{
    if (p)
        p->Release();
    p = nullptr;
}

// Swaps a counted reference: the new one is taken before the old one goes.
template <class T> void keepRef(T*& slot, T* value)
{
    // If both are the same object and the slot holds its only reference, the count goes 1, 2, 1;
    // releasing first would take it to 0 and destroy the object about to be stored.
    if (value)
        value->AddRef();
    if (slot)
        slot->Release();
    slot = value;
}

HRESULT nameToWide(const char* name, WCHAR* out, DWORD length)
{
    if (!out)
        return E_POINTER;
    // A zero length has to stop here, because the end of the function writes out[length - 1].
    if (length == 0)
        return E_INVALIDARG;
    out[0] = 0;
    int n = MultiByteToWideChar(CP_ACP, 0, name, -1, out, (int)length);
    if (n <= 0) {
        // A name longer than the buffer: as much of it as fits.
        n = MultiByteToWideChar(CP_ACP, 0, name, (int)strnlen(name, kNameBytes), out, (int)length);
        if (n < 0)
            n = 0;
    }
    // A conversion with an explicit source length writes no terminator, so the last element is
    // forced to 0: a length of 8 leaves at most 7 characters.
    out[length - 1] = 0;
    return S_OK;
}

HRESULT notifySinks(SinkNode* sinks, IUnknown* device, DWORD event, DWORD a, INT64 time)
{
    // Only event 5 passes a on, and events 0 and 1 carry no time. A number above 5 reaches no sink
    // and still answers S_OK, as does an empty list.
    for (SinkNode* n = sinks; n; n = n->next) {
        IAudioDeviceSink* s = n->sink;
        switch (event) {
        case 0: s->OnOpened(device, n->user); break;
        case 1: s->OnClosed(device, n->user); break;
        case 2: s->OnStarted(device, time, n->user); break;
        case 3: s->OnCued(device, time, n->user); break;
        case 4: s->OnStopped(device, time, n->user); break;
        case 5: s->OnSettingsChanged(device, a, time, n->user); break;
        default: break;
        }
    }
    return S_OK;
}

HRESULT reservedOut(void** out)
{
    if (!out)
        return E_POINTER;
    return E_NOTIMPL;
}

// ---- Screen output ---------------------------------------------------------------------------

class ScreenOutput final : public ComObject<IVideoOutputDevice> {
public:
    explicit ScreenOutput(DWORD index) : index_(index) {}

    bool isOpen() const { return (state_ & kOpen) != 0; }

    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie) override
    {
        return adviseSink(&sinks_, sink, user, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return unadviseSink(&sinks_, cookie); }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD_PTR, void** out) override { return reservedOut(out); }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD_PTR, void** out) override { return reservedOut(out); }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name, DWORD length) override
    {
        return nameToWide(name_, name, length);
    }

    HRESULT STDMETHODCALLTYPE Open(HWND window, IYqAXVideoPreview* player, YQVIDEOPLAYEROPEN* record) override
    {
        if (isOpen())
            return YQ_E_DEVICEOPEN;
        window_ = window;
        state_ |= kOpen;
        // Manual reset and not set at first: once enter() sets it, it stays set for every waiter
        // until a stop resets it.
        if (!event_)
            event_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        // An output may be open without a player; its commands then change only the state and the
        // event.
        if (!player)
            return S_OK;
        keepRef(player_, player);
        // The player follows the output's clock; the record does not count it.
        if (record)
            record->clock = playClock_;
        HRESULT hr = player_->Open(window, record);
        if (FAILED(hr)) {
            releaseRef(player_);
            window_ = nullptr;
            return hr;
        }
        // Stays all zero without a window, and the player then gets an empty rectangle.
        RECT client{};
        if (window)
            GetClientRect(window, &client);
        player_->SetDestRect(&client, 0);
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Close() override
    {
        if (!isOpen())
            return YQ_E_DEVICENOTOPEN;
        releaseRef(player_);
        window_ = nullptr;
        if (event_)
            ResetEvent(event_);
        state_ = 0;
        // Setting the event before the handle goes releases a thread still waiting on it.
        if (event_) {
            SetEvent(event_);
            CloseHandle(event_);
            event_ = nullptr;
        }
        // Success is S_FALSE, so callers must test with SUCCEEDED or FAILED and not compare with
        // S_OK. The play clock and the sinks outlive the close and are there for the next Open.
        return S_FALSE;
    }

    // The timeline's commands, on the player's timeline operations.
    HRESULT STDMETHODCALLTYPE Start(INT64 time) override { return start(kTimeline, time); }
    HRESULT STDMETHODCALLTYPE Stop() override { return stop(kTimeline); }
    HRESULT STDMETHODCALLTYPE Prepare(INT64 time) override { return prepare(kTimeline, time); }
    HRESULT STDMETHODCALLTYPE Locate(INT64 time) override { return locate(kTimeline, time); }
    // The preview's commands, on the player's preview operations.
    HRESULT STDMETHODCALLTYPE StartPreview(INT64 time) override { return start(kPreview, time); }
    HRESULT STDMETHODCALLTYPE StopPreview() override { return stop(kPreview); }
    HRESULT STDMETHODCALLTYPE PreparePreview(INT64 time) override { return prepare(kPreview, time); }
    HRESULT STDMETHODCALLTYPE LocatePreview(INT64 time) override { return locate(kPreview, time); }

    HRESULT STDMETHODCALLTYPE ReservedC(DWORD_PTR, DWORD_PTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedD(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE ReservedE(INT64* out) override
    {
        if (!out)
            return E_POINTER;
        *out = 0;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE SetPlayClock(IClock* clock) override
    {
        // Stored even when there is no player, so that a later Open can put it in the record; a
        // player already attached is told at once.
        keepRef(playClock_, clock);
        return player_ ? player_->SetClock(clock) : S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetPreviewClock(IClock*) override { return E_FAIL; }

    void STDMETHODCALLTYPE Destruct(DWORD flags) override
    {
        releaseRef(player_);
        releaseRef(playClock_);
        releaseSinks(&sinks_);
        if (event_) {
            CloseHandle(event_);
            event_ = nullptr;
        }
        if (flags & 1)
            delete this;
    }

    HRESULT STDMETHODCALLTYPE Init() override
    {
        char format[64];
        kernelString(20051, format, sizeof format);
        char text[kNameBytes + 64];
        // The index counts from zero and the number given to the format from one, so index 0
        // passes 1. Until Init has run name_ is empty, and so is the answer of GetName.
        YqPrintF(text, format, (int)(index_ + 1));
        lstrcpynA(name_, text, sizeof name_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Notify(DWORD event, DWORD a, INT64 time) override
    {
        return notifySinks(sinks_, static_cast<IVideoOutputDevice*>(this), event, a, time);
    }

private:
    REFIID interfaceId() const override { return IID_IVideoOutputDevice; }
    void finalRelease() override { Destruct(1); }

    // One set of player operations: the timeline's or the preview's.
    struct Commands {
        // Member pointers let start, stop, prepare and locate be written once for both sets. The
        // sets share one state word that does not record which of them started the output, so
        // LocatePreview on an output begun by Start runs the preview operations.
        HRESULT (STDMETHODCALLTYPE IYqAXVideoPreview::*play)();
        HRESULT (STDMETHODCALLTYPE IYqAXVideoPreview::*stop)();
        HRESULT (STDMETHODCALLTYPE IYqAXVideoPreview::*pause)();
        HRESULT (STDMETHODCALLTYPE IYqAXVideoPreview::*seek)(INT64);
    };
    static constexpr Commands kTimeline{&IYqAXVideoPreview::Play, &IYqAXVideoPreview::Stop,
                                        &IYqAXVideoPreview::Pause, &IYqAXVideoPreview::Seek};
    static constexpr Commands kPreview{&IYqAXVideoPreview::PlayPreview, &IYqAXVideoPreview::StopPreview,
                                       &IYqAXVideoPreview::PausePreview, &IYqAXVideoPreview::SeekPreview};

    // Started: the player seeks, then plays.
    HRESULT start(const Commands& c, INT64 time)
    {
        // The state changes first, without asking whether the output is open or has a player. Only
        // the answer of play is returned; that of the seek is dropped.
        enter(kStarted);
        if (!player_)
            return S_OK;
        (player_->*c.seek)(time);
        return (player_->*c.play)();
    }
    HRESULT stop(const Commands& c)
    {
        enter(0);
        if (player_)
            (player_->*c.stop)();
        return S_OK;
    }
    // Prepared: the player pauses, then seeks.
    HRESULT prepare(const Commands& c, INT64 time)
    {
        enter(kPrepared);
        if (!player_)
            return S_OK;
        (player_->*c.pause)();
        return (player_->*c.seek)(time);
    }
    // A started output starts again at the time; otherwise the player seeks.
    HRESULT locate(const Commands& c, INT64 time)
    {
        if (!isOpen())
            return YQ_E_DEVICENOTOPEN;
        // For a started output and time 5000 the player gets stop, pause, seek 5000, seek 5000,
        // play, while state_ goes 3, 1, 5, 3. A prepared output only seeks and stays prepared. The
        // player's answers are dropped.
        if (state_ & kStarted) {
            stop(c);
            prepare(c, time);
            start(c, time);
        } else if (player_) {
            (player_->*c.seek)(time);
        }
        return S_OK;
    }

    // Started or prepared (or neither), with the state event set while
    // either holds.
    void enter(DWORD bit)
    {
        // kOpen lies outside the mask and survives: state 3 with bit 4 gives 5, and with bit 0
        // gives 1.
        state_ = (state_ & ~(kStarted | kPrepared)) | bit;
        if (event_) {
            if (bit)
                SetEvent(event_);
            else
                ResetEvent(event_);
        }
    }

    DWORD state_ = 0;
    DWORD index_;
    char name_[kNameBytes] = {};
    IClock* playClock_ = nullptr;
    SinkNode* sinks_ = nullptr;
    HANDLE event_ = nullptr;
    HWND window_ = nullptr;
    IYqAXVideoPreview* player_ = nullptr;
};

// ---- Capture device --------------------------------------------------------------------------

class CaptureDevice final : public ComObject<IVideoInputDevice> {
public:
    CaptureDevice(DWORD index, const char* name) : index_(index) { lstrcpynA(name_, name, sizeof name_); }

    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie) override
    {
        return adviseSink(&sinks_, sink, user, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return unadviseSink(&sinks_, cookie); }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD_PTR, void** out) override { return reservedOut(out); }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD_PTR, void** out) override { return reservedOut(out); }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name, DWORD length) override
    {
        return nameToWide(name_, name, length);
    }
    HRESULT STDMETHODCALLTYPE Open(void* record, DWORD_PTR, DWORD_PTR, YQVIDEOINCALLBACK callback,
                                   DWORD_PTR user) override
    {
        if (!record || !callback)
            return E_POINTER;
        if (state_ & kOpen)
            return YQ_E_DEVICEOPEN;
        callback_ = callback;
        user_ = user;
        // Only the pointer is kept, so the host's record must stay valid until Close: Locate reads
        // its first four bytes.
        record_ = record;
        clearCounters();
        state_ |= kOpen;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close() override
    {
        if (!(state_ & kOpen))
            return YQ_E_DEVICENOTOPEN;
        state_ = 0;
        callback_ = nullptr;
        user_ = 0;
        record_ = nullptr;
        clearCounters();
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Start() override
    {
        memset(runCounters_, 0, sizeof runCounters_);
        DWORD ms = 0;
        // Without a clock, or when the clock answers anything but S_OK, YqGetMillisec supplies the
        // start time and overwrites whatever the clock left in ms.
        if (!clock_ || clock_->GetTimeMs(&ms) != S_OK)
            ms = YqGetMillisec();
        startMs_ = ms;
        delivered_ = 0;
        state_ = (state_ & ~kPrepared) | kStarted;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        // The bits are cleared although the answer is the failure code E_NOTIMPL, so the answer
        // does not tell whether the state changed. Locate ignores it.
        state_ &= ~(kStarted | kPrepared);
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Prepare() override
    {
        state_ = (state_ & ~kStarted) | kPrepared;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Locate(INT64 time) override
    {
        // Past this test callback_ and record_ are not null, because Open refuses null for either
        // and Close clears them together with the open bit.
        if (!(state_ & kOpen))
            return YQ_E_DEVICENOTOPEN;
        if (state_ & kStarted) {
            // A restart does not use the time given and makes no callback; Start takes a new start
            // time and clears the counters.
            Stop();
            Prepare();
            Start();
            return S_OK;
        }
        delivered_ = 0;
        DWORD word = 0;
        memcpy(&word, record_, sizeof word);
        // Runs on the caller's thread before Locate returns. Only the low 32 bits of the time are
        // passed: 0x100000005 arrives as 5.
        callback_(this, 0, user_, (DWORD)(time & 0xFFFFFFFF), 0, word, 0);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) override
    {
        keepRef(clock_, clock);
        return S_OK;
    }
    void STDMETHODCALLTYPE Destruct(DWORD flags) override
    {
        releaseRef(clock_);
        releaseSinks(&sinks_);
        if (flags & 1)
            delete this;
    }
    HRESULT STDMETHODCALLTYPE Init() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Notify(DWORD event, DWORD a, INT64 time) override
    {
        return notifySinks(sinks_, static_cast<IVideoInputDevice*>(this), event, a, time);
    }

private:
    REFIID interfaceId() const override { return IID_IVideoInputDevice; }
    void finalRelease() override { Destruct(1); }
    void clearCounters()
    {
        delivered_ = 0;
        memset(runCounters_, 0, sizeof runCounters_);
        startMs_ = 0;
    }

    DWORD index_;
    DWORD state_ = 0;
    YQVIDEOINCALLBACK callback_ = nullptr;
    DWORD_PTR user_ = 0;
    char name_[kNameBytes] = {};
    IClock* clock_ = nullptr;
    SinkNode* sinks_ = nullptr;
    void* record_ = nullptr;
    DWORD delivered_ = 0;
    DWORD runCounters_[5] = {};
    DWORD startMs_ = 0;
};

}  // namespace

IVideoOutputDevice* createScreenOutput(DWORD index)
{
    // Null without memory. The output has no name until the caller runs Init on it.
    return new (std::nothrow) ScreenOutput(index);
}

bool screenOutputIsOpen(IVideoOutputDevice* output)
{
    // The cast has no run-time check, so a pointer to another implementation of the interface must
    // not be passed; null answers false.
    return output && static_cast<ScreenOutput*>(output)->isOpen();
}

IVideoInputDevice* createCaptureDevice(DWORD index, const char* name)
{
    return new (std::nothrow) CaptureDevice(index, name);
}

}  // namespace talunk::engine

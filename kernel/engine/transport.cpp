// transport.cpp - the transport object: creation, opening and closing, the
// event protocol, the state words, the clock list and the operations that
// are not runs (the runs are in transportruns.cpp).
#include <windows.h>
#include <mmsystem.h>
#include <new>
#include <string.h>
#include "talunk.h"
#include "talunk/transport.h"
#include "transportobject.h"
#include "transportclocks.h"
#include "midiclock.h"
#include "mtcgenerator.h"
#include "mtcreader.h"
#include "syncpages.h"

namespace talunk::engine {

namespace {

// Manages the transport's lifetime, clocks and device objects, and answers simple requests about
// them. Open starts the clock thread and makes the audio, MIDI and video objects its flags ask
// for; Close ends the runs, stops the thread and then releases the objects, or parks them if the
// thread has not ended. rebuildClockList only marks the clock list stale: clocks() fills it on
// next use, and SetClock takes its default from there when no clock is given. End positions are
// guarded by posLock_, and changeState updates the state bits under stateLock_.
template <class T>
void releaseRef(T*& p)
{
    if (p) {
        T* old = p;
        // The pointer is cleared before Release, so code that the release runs finds null and not
        // an object on its way out.
        p = nullptr;
        old->Release();
    }
}

}  // namespace

Transport::Transport(YQOBJECTRELEASED released) : released_(released)
{
    InitializeCriticalSection(&posLock_);
    InitializeCriticalSection(&stateLock_);
    // The mutex starts unowned, so the first run operation can take it at once.
    runGate_ = CreateMutexA(nullptr, FALSE, nullptr);
    play_.loop.llStart = -1;
    play_.loop.llLength = -1;
}

Transport::~Transport()
{
    // The audio classes are still held when the transport was never closed.
    if (audio_) {
        audio_->SetClock(nullptr);
        audio_->SetMaster(nullptr, 0);
        releaseRef(audio_);
    }
    releaseRef(midi_);
    destroySyncPages(syncPages_);
    if (runGate_)
        CloseHandle(runGate_);
    // The locks go last, so that whatever the releases above run can still take them.
    DeleteCriticalSection(&stateLock_);
    DeleteCriticalSection(&posLock_);
}

void Transport::Destruct(DWORD flags)
{
    // Copied to a local because the members are gone once the destructor has run. The callback
    // gets the pointer only as an identity. Bit 0 of flags decides whether the memory is freed as
    // well; without it the storage stays with the caller.
    YQOBJECTRELEASED released = released_;
    this->~Transport();
    if (released)
        released(reinterpret_cast<IUnknown*>(this));  // told, never called back into
    if (flags & 1)
        GlobalObject::operator delete(this);
}

HRESULT Transport::event(DWORD code, DWORD* flags, LONGLONG* position, HRESULT status)
{
    // The callback is read once, so clearing callback_ between the test and the call can't lead to
    // a call through null. Without a callback the answer is S_OK and the operation carries on.
    YQTRANSPORTCALLBACK cb = callback_;
    if (!cb)
        return S_OK;
    return cb(this, code, flags, user_, position, status);
}

void Transport::changeState(DWORD set, DWORD clear)
{
    Lock state(stateLock_);
    // Clearing comes before setting, so a bit named in both ends up set: state 5 with set 2 and
    // clear 6 gives 1, then 3. The lock keeps the read and the write together; otherwise bits
    // changed by another thread could be lost.
    state_ = (state_ & ~clear) | set;
}

DWORD Transport::masterMs()
{
    DWORD ms = 0;
    // Any answer but S_OK, S_FALSE included, falls back to the system time. The two sources need
    // not share a zero point, so compare only times taken from the same one.
    if (masterClock_ && masterClock_->GetTimeMs(&ms) == S_OK)
        return ms;
    return YqGetMillisec();
}

void Transport::wake(DWORD timeout)
{
    // The timeout is stored before the event is set, so the woken thread finds the new value.
    waitTimeout_ = timeout;
    if (wakeEvent_)
        SetEvent(wakeEvent_);
}

void Transport::sleepUntilRun()
{
    waitTimeout_ = INFINITE;
    // The event is manual-reset and stays signalled after wake; without this reset the thread's
    // next wait would return at once.
    if (wakeEvent_)
        ResetEvent(wakeEvent_);
}

// ---- Opening and closing ------------------------------------------------------------

HRESULT Transport::Open(DWORD* periodMs, DWORD, DWORD openFlags, YQTRANSPORTCALLBACK callback, DWORD_PTR user)
{
    DWORD period = periodMs ? *periodMs : 0;
    // A second Open changes nothing, and its flags and callback are ignored. If the transport was
    // opened with period 5, asking for 5 again gives S_OK, while 10 gives S_FALSE and 5 stays in
    // force.
    if (isOpen())
        return period == period_ ? S_OK : S_FALSE;

    wakeEvent_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    if (!wakeEvent_)
        return E_OUTOFMEMORY;
    waitTimeout_ = INFINITE;
    // The thread waits on the event before it looks at the open bit, so it
    // may start before the bit is set.
    state_ = YQTS_OPEN;
    // Taken before the thread is created, because the thread could run to its end and drop the
    // reference before CreateThread returns.
    AddRef();  // the clock thread's own reference, dropped when it ends
    thread_ = CreateThread(nullptr, 0, clockThreadMain, this, 0, &threadId_);
    if (!thread_) {
        Release();  // the thread's reference: the caller still holds one
        state_ = 0;
        CloseHandle(wakeEvent_);
        wakeEvent_ = nullptr;
        return E_OUTOFMEMORY;
    }
    period_ = period;
    // Each successful timeBeginPeriod needs a timeEndPeriod with the same value, so periodSet_
    // remembers whether Close owes one. Period 0 leaves the system timer alone.
    periodSet_ = period != 0 && timeBeginPeriod(period) == TIMERR_NOERROR;

    if (!play_.clock)
        createPositionClock(this, 0, &play_.clock);
    if (!preview_.clock)
        createPositionClock(this, 1, &preview_.clock);

    callback_ = callback;
    user_ = user;
    running_ = FALSE;

    // The mixer flags win: when audio flags are given as well, the audio classes still come from
    // the mixer manager and no separate audio object is made.
    if (openFlags & (YQRUN_MIXRECORD | YQRUN_MIXPLAY)) {
        // Audio through the mixer manager, which holds the audio classes; a
        // manager that cannot be made leaves audio absent.
        if (SUCCEEDED(YqAudio_CreateMixerManager(reinterpret_cast<void**>(&mixerManager_))) && mixerManager_) {
            HRESULT hr = mixerManager_->GetInterface(IID_IAudioClasses, reinterpret_cast<void**>(&audio_));
            if (FAILED(hr)) {
                // The thread and the clocks already exist here, so the failure is undone through
                // the regular Close.
                Close();
                return hr;
            }
        }
    } else if (openFlags & (YQRUN_AUDIORECORD | YQRUN_AUDIOPLAY)) {
        YqAudio_CreateAudioObject(reinterpret_cast<void**>(&audio_));
    }
    if (audio_)
        audio_->SetCallback(transportAudioRelay, reinterpret_cast<DWORD_PTR>(this));
    // A MIDI or video object that can't be made does not fail Open. Code that uses these pointers
    // has to test them for null.
    if (openFlags & (YQRUN_MIDIIN | YQRUN_MIDIOUT))
        YqAudio_CreateMIDIObject(reinterpret_cast<void**>(&midi_));
    if (openFlags & (YQRUN_VIDEOIN | YQRUN_VIDEOOUT))
        YqCreateVideoObject(reinterpret_cast<void**>(&video_));

    // Comes after the position clocks are made, since the reference clock is created from
    // play_.clock.
    rebuildClockList();
    event(YQTE_OPENED, nullptr, nullptr, S_OK);
    return S_OK;
}

HRESULT Transport::Close()
{
    if (!isOpen())
        return E_UNEXPECTED;
    // Every kind of run ends before the devices are released.
    HRESULT hr = S_OK;
    if (state_ & (YQTS_PLAYING | YQTS_MONITORING | YQTS_RECORDING) || running_) {
        if (state_ & YQTS_CHASERUN)
            hr = ChaseStop();
        else
            hr = stopPlayRun(runFlags(), S_OK);
        // A run that had already stopped by itself is no failure of Close.
        if (hr == YQ_S_NOTHINGDONE)
            hr = S_OK;
    }
    if (state_ & YQTS_PREVIEWING) {
        HRESULT p = stopPreviewRun(previewFlags_, S_OK);
        // The first failure is the one reported, but closing goes on regardless.
        if (SUCCEEDED(hr) && FAILED(p))
            hr = p;
    }
    // A chase that was prepared but never started has no run to end above, so it is stopped here.
    // Its result is not reported.
    if (chasePrepared_)
        ChaseStop();

    destroySyncDevices();
    releaseRef(masterClock_);
    releaseRef(clockList_);
    clockListStale_ = false;
    releaseRef(referenceClock_);
    releaseRef(play_.clock);
    releaseRef(preview_.clock);

    // The open bit must be gone before the event is set: the thread looks at it after waking, and
    // would otherwise go back to waiting.
    state_ = 0;
    waitTimeout_ = 0;
    SetEvent(wakeEvent_);
    bool ended = true;
    // A thread waiting for itself would only sit out the 20 seconds, so a Close made from the
    // clock thread counts as not ended.
    if (GetCurrentThreadId() != threadId_)
        ended = WaitForSingleObject(thread_, 20000) == WAIT_OBJECT_0;
    else
        ended = false;  // called from the clock thread itself: it ends on return
    CloseHandle(thread_);
    // Closing the thread handle does not stop the thread. The event may be closed only when the
    // wait has shown that the thread is gone.
    if (ended)
        CloseHandle(wakeEvent_);
    else
        orphanEvent_ = wakeEvent_;  // a thread still running closes its event when it ends
    thread_ = nullptr;
    wakeEvent_ = nullptr;
    threadId_ = 0;
    if (periodSet_)
        timeEndPeriod(period_);
    periodSet_ = FALSE;

    if (audio_) {
        // The audio classes may live on through references held elsewhere, so the clock, the
        // master and the callback into this transport are taken out before the release.
        audio_->SetClock(nullptr);
        audio_->SetMaster(nullptr, 0);
        audio_->SetCallback(nullptr, 0);
    }
    if (ended) {
        releaseRef(audio_);
        releaseRef(mixer_);
        releaseRef(mixerManager_);
        releaseRef(midi_);
        releaseRef(video_);
    } else {
        // The clock thread may be inside a call on these objects: it keeps
        // them until it ends, and the transport starts again without them.
        IUnknown* held[5] = {audio_, mixer_, mixerManager_, midi_, video_};
        for (int i = 0; i < 5; ++i) {
            // The exchange makes sure an object parked by an earlier Close is taken out of its
            // slot by one thread only, and so released once.
            IUnknown* old = (IUnknown*)InterlockedExchangePointer((void* volatile*)&orphanObjects_[i], held[i]);
            if (old)
                old->Release();
        }
        // Plain assignments, not releaseRef: the references have moved to orphanObjects_ and must
        // not be dropped here.
        audio_ = nullptr;
        mixer_ = nullptr;
        mixerManager_ = nullptr;
        midi_ = nullptr;
        video_ = nullptr;
    }
    // Cleared this late so that the runs ended above can still report their events to the host.
    callback_ = nullptr;
    user_ = 0;
    return hr;
}

HRESULT Transport::rebuildClockList()
{
    releaseRef(clockList_);
    if (!referenceClock_)
        createReferenceClock(play_.clock, &referenceClock_);
    // The chase reader with its clock, the time code generator and the MIDI
    // clock generator.
    createSyncDevices();
    // Listing the devices is put off until clocks() is called. Until then clockList_ is null, so
    // read the list through clocks() and not from the member.
    clockListStale_ = true;
    return S_OK;
}

IClockList* Transport::clocks()
{
    if (!clockListStale_)
        return clockList_;
    // The flag drops before the list is built, so a failed build is not repeated: later calls
    // return null until rebuildClockList runs again. The caller gets the list without a reference
    // of its own.
    clockListStale_ = false;
    releaseRef(clockList_);
    if (FAILED(createClockList(&clockList_)))
        return nullptr;
    // Device clocks are listed only when audio runs without a mixer. The clock of the chase reader
    // is added below in either case.
    if (audio_ && !mixer_) {
        IEnumAudioOutputDevices* outputs = nullptr;
        if (SUCCEEDED(audio_->EnumOutputs(&outputs)) && outputs) {
            IAudioOutputDevice* device = nullptr;
            while (outputs->Next(1, &device, nullptr) == S_OK && device) {
                IClockSource* clock = nullptr;
                if (SUCCEEDED(createOutputDeviceClock(device, &clock))) {
                    clockList_->Add(clock);
                    clock->Release();
                }
                device->Release();
                device = nullptr;
            }
            outputs->Release();
        }
        IEnumAudioInputDevices* inputs = nullptr;
        if (SUCCEEDED(audio_->EnumInputs(&inputs)) && inputs) {
            IAudioInputDevice* device = nullptr;
            while (inputs->Next(1, &device, nullptr) == S_OK && device) {
                IClockSource* clock = nullptr;
                if (SUCCEEDED(createInputDeviceClock(device, &clock))) {
                    clockList_->Add(clock);
                    clock->Release();
                }
                device->Release();
                device = nullptr;
            }
            inputs->Release();
        }
    }
    if (reader_) {
        IClock* clock = nullptr;
        if (SUCCEEDED(reader_->getClock(&clock)) && clock) {
            clockList_->Add(clock);
            clock->Release();
        }
    }
    return clockList_;
}

HRESULT Transport::chooseMasterClock()
{
    IClock* chosen = nullptr;
    IEnumClockSources* walk = nullptr;
    IClockList* list = clocks();
    if (list && SUCCEEDED(enumClockList(list, &walk))) {
        IClock* clock = nullptr;
        while (!chosen && walk->Next(1, &clock, nullptr) == S_OK) {
            IClockSource* source = nullptr;
            // Clocks that don't offer IClockSource can't be preferred and are passed over. The
            // first preferred one ends the walk.
            if (SUCCEEDED(clock->QueryInterface(IID_IClockSource, reinterpret_cast<void**>(&source)))) {
                if (source->IsPreferred() == S_OK) {
                    // The reference moves from clock to chosen, and clearing clock keeps the
                    // release below from dropping it.
                    chosen = clock;
                    clock = nullptr;
                }
                source->Release();
            }
            if (clock)
                clock->Release();
            clock = nullptr;
        }
        walk->Release();
    }
    // With no preferred clock this passes null, and SetClock falls back to the list's default.
    HRESULT hr = SetClock(chosen, FALSE);
    if (chosen)
        chosen->Release();
    return hr;
}

// ---- Objects and clocks ------------------------------------------------------------------

HRESULT Transport::GetInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    IUnknown* held = nullptr;
    if (IsEqualIID(riid, IID_IYQMixerManager))
        held = mixerManager_;
    else if (IsEqualIID(riid, IID_IYQMixer))
        held = mixer_;
    else if (IsEqualIID(riid, IID_IAudioClasses))
        held = audio_;
    else if (IsEqualIID(riid, IID_IMIDIClasses))
        held = midi_;
    if (!held)
        return E_NOINTERFACE;
    // The members are only borrowed here; QueryInterface gives the caller a reference of its own.
    // An object that Open did not make is answered with E_NOINTERFACE.
    return held->QueryInterface(riid, out);
}

HRESULT Transport::SetMixer(IUnknown* mixer)
{
    if (!isOpen())
        return E_UNEXPECTED;
    // The new mixer is queried before anything is released, so an object of the wrong kind leaves
    // the present mixer and audio in place. A null mixer is accepted and leaves the transport with
    // neither.
    IYQMixer* taken = nullptr;
    if (mixer && FAILED(mixer->QueryInterface(IID_IYQMixer, reinterpret_cast<void**>(&taken))))
        return E_NOINTERFACE;
    releaseRef(mixer_);
    releaseRef(previewNode_);
    releaseRef(audio_);
    if (taken) {
        mixer_ = taken;
        // The audio classes must be the new mixer's own, because the previous ones were released
        // with the old mixer.
        void* classes = nullptr;
        if (SUCCEEDED(mixer_->GetInterface(IID_IAudioClasses, &classes)))
            audio_ = static_cast<IAudioClasses*>(classes);
        if (audio_)
            audio_->SetCallback(transportAudioRelay, reinterpret_cast<DWORD_PTR>(this));
    }
    // The old list may hold clocks of the audio devices just given up, so it is dropped and marked
    // for a new build.
    rebuildClockList();
    return S_OK;
}

HRESULT Transport::AddPropertyPages(LPFNADDPROPSHEETPAGE add, LPARAM value, DWORD flags)
{
    if (!isOpen())
        return E_UNEXPECTED;
    // 0x5B is the sum of the five sync page bits: 0x40, 0x10, 0x08, 0x02 and 0x01. The records are
    // made once and kept until the destructor, since the pages point into them. Bit 0x20 asks for
    // the audio classes' own pages.
    if (flags & 0x5B) {
        if (!syncPages_)
            syncPages_ = createSyncPages(this);
        if (syncPages_)
            addSyncPages(syncPages_, add, value, flags);
    }
    if ((flags & 0x20) && audio_)
        audio_->AddPropertyPages(add, value, 0);
    return S_OK;
}

HRESULT Transport::SetClock(IClock* clock, BOOL passToAudio)
{
    releaseRef(masterClock_);
    HRESULT hr = S_OK;
    if (clock) {
        masterClock_ = clock;
        clock->AddRef();
    } else if (IClockList* list = clocks()) {
        hr = list->GetDefault(&masterClock_);
    }
    // Audio is given the caller's clock or null, but not the default found above. Passing FALSE
    // thus also removes a clock that audio was given earlier.
    if (audio_)
        audio_->SetClock(passToAudio ? clock : nullptr);
    if (video_) {
        // Video follows the transport's position clocks, not the master clock.
        video_->SetPlayClock(play_.clock);
        video_->SetPreviewClock(preview_.clock);
    }
    syncClock(masterClock_);
    return hr;
}

HRESULT Transport::GetClock(IClock** out)
{
    if (!out)
        return E_POINTER;
    *out = masterClock_;
    // No master clock is S_FALSE with a null pointer, which SUCCEEDED accepts, so callers must
    // test the pointer. GetReferenceClock answers the same case with E_NOINTERFACE.
    if (!masterClock_)
        return S_FALSE;
    masterClock_->AddRef();
    return S_OK;
}

HRESULT Transport::GetReferenceClock(IReferenceClock** out)
{
    if (!out)
        return E_POINTER;
    *out = referenceClock_;
    if (!referenceClock_)
        return E_NOINTERFACE;
    referenceClock_->AddRef();
    return S_OK;
}

// ---- Chase and sync outputs (the reader and the generators are absent) ----------------------

HRESULT Transport::chaseStateChanged(DWORD state)
{
    // Only the chase bits change: the generators' bits stay as they are.
    DWORD bits = 0;
    switch (state) {
    case YQCHASE_LOCKED: bits = YQTS_CHASELOCKED; break;
    case YQCHASE_WAITING: bits = YQTS_CHASEWAITING; break;
    case YQCHASE_OTHER:
    case YQCHASE_OTHERRATE: bits = YQTS_CHASEOTHER; break;
    default: return S_OK;
    }
    // The chase bits are replaced as a group: going from locked to waiting leaves only the waiting
    // bit. An unknown state returned above without touching them.
    syncState_ = (syncState_ & ~YQTS_CHASEBITS) | bits;
    return S_OK;
}

// ---- Simple values -------------------------------------------------------------------------

HRESULT Transport::Reserved1(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR)
{
    return isOpen() ? E_NOTIMPL : E_UNEXPECTED;
}
HRESULT Transport::Reserved2(DWORD_PTR) { return isOpen() ? E_NOTIMPL : E_UNEXPECTED; }
HRESULT Transport::Reserved3(DWORD_PTR) { return isOpen() ? E_NOTIMPL : E_UNEXPECTED; }
HRESULT Transport::Reserved4(DWORD_PTR) { return isOpen() ? S_OK : E_UNEXPECTED; }
HRESULT Transport::Reserved5(DWORD_PTR) { return isOpen() ? E_NOTIMPL : E_UNEXPECTED; }

HRESULT Transport::GetPosition(LONGLONG* position, DWORD source)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (!position)
        return E_POINTER;
    switch (source) {
    case YQTSRC_PLAY:
        *position = playPosition();
        return S_OK;
    case YQTSRC_PREVIEW:
        *position = previewPosition();
        return S_OK;
    case YQTSRC_CHASE:
        if (!reader_)
            break;
        *position = reader_->time();
        return S_OK;
    case YQTSRC_MTCOUT:
        if (!mtcOut_)
            break;
        return mtcOut_->getTime(position);
    case YQTSRC_MIDICLOCK:
        if (!clockOut_)
            break;
        return clockOut_->getTime(position);
    default:
        break;
    }
    // An unknown source, or a source whose device is not there.
    *position = 0;
    return S_FALSE;
}

HRESULT Transport::GetState(DWORD* state)
{
    if (!state)
        return E_POINTER;
    *state = state_ | syncState_;
    // The state words are written even when the transport is closed, so the caller gets them along
    // with E_UNEXPECTED.
    return isOpen() ? S_OK : E_UNEXPECTED;
}

HRESULT Transport::SyncState(DWORD_PTR)
{
    if (!isOpen()) {
        errorFlag_ = TRUE;
        errorStatus_ = E_UNEXPECTED;
        return E_UNEXPECTED;
    }
    // Waits for a run operation in progress on another thread.
    RunTurn turn(runGate_);
    return turn.held() ? S_OK : E_UNEXPECTED;
}

HRESULT Transport::GetClientValue(DWORD_PTR* value)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (!value)
        return E_POINTER;
    *value = clientValue_;
    return S_OK;
}

HRESULT Transport::SetClientValue(DWORD_PTR value)
{
    if (!isOpen())
        return E_UNEXPECTED;
    clientValue_ = value;
    return S_OK;
}

HRESULT Transport::GetParam(DWORD id, void* value)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (!value)
        return E_POINTER;
    // The id decides how much is written: a LONGLONG for YQTP_PARAM1 and YQTP_ENDPOSITION, a DWORD
    // for YQTP_CLOCKPPQN. The other ids leave the value untouched.
    switch (id) {
    case YQTP_PARAM1:
        *static_cast<LONGLONG*>(value) = param1_;
        return S_OK;
    case YQTP_CLOCKPPQN:
        if (!clockOut_)
            return S_FALSE;
        *static_cast<DWORD*>(value) = clockOut_->ticksPerQuarter();
        return S_OK;
    case YQTP_RESERVED4:
        return E_NOTIMPL;
    case YQTP_ENDPOSITION: {
        // A 64-bit value takes two reads on a 32-bit processor; the lock keeps a half-changed
        // position from being returned.
        Lock lock(posLock_);
        *static_cast<LONGLONG*>(value) = play_.end;
        return S_OK;
    }
    default:
        return S_FALSE;
    }
}

HRESULT Transport::SetParam(DWORD id, const void* value)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (!value)
        return E_POINTER;
    // Held for every id. SetEndPosition takes the same lock again, which a critical section allows
    // on the thread that already owns it.
    Lock lock(posLock_);
    switch (id) {
    case YQTP_PARAM1:
        param1_ = *static_cast<const LONGLONG*>(value);
        return S_OK;
    case YQTP_TEMPO:
        // The MIDI clock generator's base tempo.
        if (*static_cast<const DWORD*>(value) == 0)
            return E_INVALIDARG;
        if (!clockOut_)
            return S_FALSE;
        clockOut_->setTempo(*static_cast<const DWORD*>(value), -1, FALSE);
        return S_OK;
    case YQTP_CLOCKPPQN:
        // MIDI clock runs at 24 ticks per quarter note, so 23 is refused and 24 is the lowest
        // value taken.
        if (*static_cast<const DWORD*>(value) < 24)
            return E_INVALIDARG;
        if (!clockOut_)
            return S_FALSE;
        clockOut_->setTicksPerQuarter(*static_cast<const DWORD*>(value));
        return S_OK;
    case YQTP_RESERVED4:
        return E_NOTIMPL;
    case YQTP_ENDPOSITION:
        return SetEndPosition(*static_cast<const LONGLONG*>(value));
    case YQTP_TUNING:
        param4096_ = *static_cast<const DWORD*>(value);
        return S_OK;
    default:
        return S_FALSE;
    }
}

HRESULT Transport::Locate(LONGLONG position, LONGLONG end)
{
    if (!isOpen())
        return E_UNEXPECTED;
    // Only a call with a negative end moves the position; Locate(0, 0) changes nothing and returns
    // S_FALSE.
    if (end >= 0)
        return S_FALSE;
    {
        Lock lock(posLock_);
        play_.position = position;
    }
    // The generators move outside the position lock (their corrections
    // read the play position under their own locks).
    syncLocate(position);
    return S_OK;
}

HRESULT Transport::SetEndPosition(LONGLONG end)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (end < 0)
        return E_INVALIDARG;
    // The mixer is told while the lock is held, so two threads setting different ends can't leave
    // the transport and the mixer with different values. An end of 0 is accepted.
    Lock lock(posLock_);
    play_.end = end;
    if (mixer_)
        mixer_->SetEndPosition(end);
    return S_OK;
}

HRESULT Transport::GetEndPosition(LONGLONG* end)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (!end)
        return E_POINTER;
    *end = 0;
    Lock lock(posLock_);
    *end = play_.end;
    return S_OK;
}

HRESULT Transport::SetPreviewEndPosition(LONGLONG end)
{
    if (!isOpen())
        return E_UNEXPECTED;
    if (end < 0)
        return E_INVALIDARG;
    Lock lock(posLock_);
    // The preview end has its own record, so setting it leaves the end of playback as it is.
    preview_.end = end;
    if (mixer_)
        mixer_->SetPreviewEndPosition(end);
    return S_OK;
}

// ---- Enumerators ---------------------------------------------------------------------------------

HRESULT Transport::EnumAudioOutputs(IEnumAudioOutputDevices** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Without audio the result is S_FALSE and a null enumerator. SUCCEEDED is true for S_FALSE, so
    // callers also test the pointer, as clocks() does.
    return audio_ ? audio_->EnumOutputs(out) : S_FALSE;
}

HRESULT Transport::EnumAudioInputs(IEnumAudioInputDevices** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return audio_ ? audio_->EnumInputs(out) : S_FALSE;
}

HRESULT Transport::EnumMixerNodes(IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The caller receives an IEnumMixerNodes pointer behind the IUnknown type of the parameter.
    return mixer_ ? mixer_->EnumNodes(reinterpret_cast<IEnumMixerNodes**>(out)) : S_FALSE;
}

HRESULT Transport::EnumMixerInputs(IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    return mixer_ ? mixer_->EnumInputPorts(reinterpret_cast<IEnumMixerInputs**>(out)) : S_FALSE;
}

HRESULT Transport::EnumVideoInputs(IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!video_)
        return S_FALSE;
    return video_->EnumInputDevices(reinterpret_cast<IEnumVideoInputDevices**>(out));
}

HRESULT Transport::EnumVideoOutputs(IUnknown** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!video_)
        return S_FALSE;
    return video_->EnumOutputDevices(reinterpret_cast<IEnumVideoOutputDevices**>(out));
}

}  // namespace talunk::engine

using talunk::engine::Transport;

YQEXPORT HRESULT YQAPI Transport_CreateInstance(IUnknown*, REFIID riid, void** out, YQOBJECTRELEASED released)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // The interface is checked before the object is made, so an unsupported request creates
    // nothing and the released callback is not called. The first parameter is ignored, so an outer
    // object has no effect.
    if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, IID_IYQTransport))
        return E_NOINTERFACE;
    Transport* transport = new (std::nothrow) Transport(released);
    if (!transport)
        return E_OUTOFMEMORY;
    return transport->QueryInterface(riid, out);
}

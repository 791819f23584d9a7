// midiin.cpp - the MIDI input device: one input port of the system's MIDI
// services, its client callback with time stamps, system-exclusive buffers,
// armed recording of short messages and thru to an output device.
#include <string.h>

#include "mididevice.h"
#include "talunk/timer.h"

namespace talunk::engine {

namespace {

// Carries what an input port's driver thread delivers to the client callback. Open allocates the
// buffers with one header each, and a header serves one use at a time: AddBuffer lends it to the
// driver for system-exclusive data, while ArmBuffer keeps it here for record() to fill with short
// messages. driverProc leads to onDriver, which for a short message calls the client, then the
// thru device, then record(). The client hears of a finished armed buffer only after recordLock_
// is released. Buffers exist from Open until shutdown, so they can be added or armed only in
// between.
constexpr DWORD kHdrDone = MHDR_DONE, kHdrInUse = MHDR_INQUEUE, kHdrArmed = 0x8;
constexpr MMRESULT kStillPlaying = MIDIERR_STILLPLAYING;  // 65

// The headers, the driver handle and the client callback belong to the span between Open and
// shutdown. Outside it headers_ is null, and the index searches answer -1.
class MidiInputDevice final : public MidiDeviceBase<IMIDIInputDevice> {
public:
    explicit MidiInputDevice(LONG id)
    {
        m.c.deviceId = id;
        InitializeCriticalSection(&recordLock_);
        MIDIINCAPSA caps = {};
        // A negative id is the mapper entry, for which no capabilities are asked; name and version
        // fields then keep their defaults.
        if (id >= 0 && midiInGetDevCapsA((UINT)id, &caps, sizeof caps) == MMSYSERR_NOERROR) {
            memcpy(m.c.name, caps.szPname, sizeof m.c.name);
            // Forces a terminator in the last place, whatever the driver put there.
            m.c.name[31] = 0;
            m.c.manufacturer = caps.wMid;
            m.c.product = caps.wPid;
            m.c.versionMajor = caps.vDriverVersion;
            m.c.support = caps.dwSupport;
        }
    }
    ~MidiInputDevice() override
    {
        // Releasing an open device closes it without asking the client and without a Closed
        // notice.
        if (open_)
            shutdown(nullptr);
        // Comes after shutdown, because the reset there can still bring driver callbacks that
        // enter the lock in record().
        DeleteCriticalSection(&recordLock_);
    }
    REFIID interfaceId() const override { return IID_IMIDIInputDevice; }

    HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) override
    {
        HRESULT hr = m.setParam(id, value, true);
        if (SUCCEEDED(hr))
            m.settingsChanged(this, id);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) override { return m.getParam(id, value); }

    HRESULT STDMETHODCALLTYPE Open(void** buffers, DWORD* size, DWORD* count, YQMIDIINCALLBACK callback,
                                   DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE Close(void** buffers) override;
    HRESULT STDMETHODCALLTYPE Start() override
    {
        // Taken before the driver starts, so that the first message already measures its elapsed
        // time from this start.
        startTime_ = YqGetMillisec();
        HRESULT hr = midiResultToHResult(midiInServices->start(handle_));
        if (hr == S_OK)
            notify(DeviceCommon::Started);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Stop() override
    {
        HRESULT hr = midiResultToHResult(midiInServices->stop(handle_));
        LONG done = -1;
        {
            Lock lock(recordLock_);
            // Only the buffer at current_ is ended early. If it holds 5 records of a possible 100,
            // the client gets it back with a count of 5; buffers armed behind it stay armed.
            if (armed_ > 0 && headers_ && (headers_[current_]->dwFlags & kHdrArmed))
                done = finishLocked(current_);
        }
        tellFinished(done);
        if (hr == S_OK)
            notify(DeviceCommon::Cued);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        HRESULT hr = midiResultToHResult(midiInServices->reset(handle_));
        // Ends the armed buffers one by one in recording order. Each pass takes the lock afresh,
        // so no client callback runs while it is held.
        for (;;) {
            LONG done = -1;
            {
                Lock lock(recordLock_);
                if (armed_ <= 0 || !headers_)
                    break;
                LONG found = findArmedLocked();
                if (found < 0)
                    break;
                done = finishLocked((DWORD)found);
            }
            tellFinished(done);
        }
        if (hr == S_OK)
            notify(DeviceCommon::Stopped);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE ArmBuffer(void* data, DWORD length) override;
    HRESULT STDMETHODCALLTYPE AddBuffer(void* data, DWORD length) override
    {
        LONG i = indexOf(data);
        if (i < 0)
            return E_INVALIDARG;
        MIDIHDR* h = headers_[i];
        // A header that the driver holds or that record() is filling must not be queued; both uses
        // write to the same data and count.
        if (h->dwFlags & (kHdrInUse | kHdrArmed))
            return E_ACCESSDENIED;
        // The length is cut to the allocated size, so the driver can't be told of more room than
        // there is.
        h->dwBufferLength = length < size_ ? length : size_;
        h->dwBytesRecorded = 0;
        return midiResultToHResult(midiInServices->addBuffer(handle_, h, sizeof(MIDIHDR)));
    }
    HRESULT STDMETHODCALLTYPE SetThruDevice(IMIDIOutputDevice* device) override
    {
        // The new reference is taken before the pointer becomes visible and the old one is dropped
        // after the exchange. Setting the same device again is therefore harmless to its count.
        if (device)
            device->AddRef();
        IMIDIOutputDevice* old = (IMIDIOutputDevice*)InterlockedExchangePointer((void**)&thru_, device);
        if (old)
            old->Release();
        return S_OK;
    }

private:
    static void CALLBACK driverProc(HMIDIIN, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2);
    void onDriver(UINT msg, DWORD_PTR p1, DWORD_PTR p2);
    LONG_PTR client(DWORD message, DWORD_PTR a1 = 0, DWORD_PTR a2 = 0, DWORD_PTR a3 = 0, DWORD_PTR a4 = 0,
                    DWORD_PTR a5 = 0)
    {
        // The local copy keeps the test and the call on one value, even if shutdown clears
        // callback_ in between. Without a callback the answer is 0, which Open and Close read as a
        // refusal.
        YQMIDIINCALLBACK cb = callback_;
        return cb ? cb(this, message, user_, a1, a2, a3, a4, a5) : 0;
    }
    LONG indexOf(const void* data) const
    {
        for (DWORD i = 0; headers_ && i < count_; ++i)
            if (headers_[i]->lpData == data)
                return (LONG)i;
        return -1;
    }
    LONG headerIndex(const MIDIHDR* h) const
    {
        for (DWORD i = 0; headers_ && i < count_; ++i)
            if (headers_[i] == h)
                return (LONG)i;
        return -1;
    }
    // From the current index once round the buffers.
    LONG findArmedLocked() const
    {
        // With 4 buffers and current_ at 2 the order is 2, 3, 0, 1. With no buffers the loop never
        // runs, so the modulo can't divide by zero.
        for (DWORD k = 0; k < count_; ++k) {
            DWORD i = (current_ + k) % count_;
            if (headers_[i]->dwFlags & kHdrArmed)
                return (LONG)i;
        }
        return -1;
    }
    // Marks the buffer done and moves on; the client hears of it outside the lock.
    LONG finishLocked(DWORD i)
    {
        // Must run under recordLock_, since flags, current_ and armed_ change together. Finishing
        // buffer 3 of 4 moves current_ to 0.
        headers_[i]->dwFlags = (headers_[i]->dwFlags & ~(kHdrArmed | kHdrInUse)) | kHdrDone;
        current_ = (i + 1) % count_;
        --armed_;
        return (LONG)i;
    }
    void tellFinished(LONG i)
    {
        if (i < 0)
            return;
        MIDIHDR* h = headers_[i];
        // For armed buffers dwBytesRecorded counts records, not bytes, because record() adds one
        // for each message.
        client(YQMIDIIN_ARMEDDONE, 0, 0, (DWORD_PTR)i, (DWORD_PTR)h->lpData, h->dwBytesRecorded);
    }
    void record(DWORD msg, DWORD stamp);
    void freeBuffers(void** buffers);
    void shutdown(void** buffers);

    volatile BOOL open_ = FALSE;
    YQMIDIINCALLBACK volatile callback_ = nullptr;
    DWORD_PTR user_ = 0;
    DWORD startTime_ = 0;
    // size_ is the allocated length of each buffer and the ceiling for any length a caller gives;
    // current_ is where the search for an armed buffer begins.
    DWORD size_ = 0, count_ = 0, current_ = 0;
    // Equals the number of headers that carry kHdrArmed.
    LONG armed_ = 0;
    HMIDIIN handle_ = nullptr;
    MIDIHDR** headers_ = nullptr;
    // Owns the headers; the entries of headers_ merely point into this block.
    MIDIHDR* headerBlock_ = nullptr;
    // Holds one reference, released by the next SetThruDevice or by shutdown.
    IMIDIOutputDevice* volatile thru_ = nullptr;
    CRITICAL_SECTION recordLock_;  // the armed-recording fields, shared with the driver's thread
};

void MidiInputDevice::freeBuffers(void** buffers)
{
    for (DWORD i = 0; i < count_; ++i) {
        // A header that is linked owns the data pointer. Before the headers exist, the caller's
        // array is the only record of what was allocated.
        if (headers_ && headers_[i]) {
            freeDriverBuffer(headers_[i]->lpData);
        } else if (buffers) {
            freeDriverBuffer(buffers[i]);
        }
        if (buffers)
            buffers[i] = nullptr;
    }
    delete[] headerBlock_;
    delete[] headers_;
    headerBlock_ = nullptr;
    headers_ = nullptr;
}

HRESULT MidiInputDevice::Open(void** buffers, DWORD* size, DWORD* count, YQMIDIINCALLBACK callback, DWORD_PTR user)
{
    if (!buffers || !size || !count || !callback)
        return E_POINTER;
    if (open_)
        return YQ_E_INPUTOPEN;
    // Two buffers are the minimum, both here and after a partial allocation.
    if (*count < 2)
        return E_INVALIDARG;
    DWORD n = 0;
    for (; n < *count; ++n) {
        buffers[n] = allocDriverBuffer(*size);
        if (!buffers[n])
            break;
    }
    // A shortage is accepted from the third buffer on: if 8 are wanted and 5 can be had, the
    // device opens with 5 and reports that in *count.
    if (n < 2) {
        for (DWORD i = 0; i < n; ++i) {
            freeDriverBuffer(buffers[i]);
            buffers[i] = nullptr;
        }
        return E_OUTOFMEMORY;
    }
    count_ = n;
    headers_ = new (std::nothrow) MIDIHDR*[n]();
    headerBlock_ = new (std::nothrow) MIDIHDR[n]();
    if (!headers_ || !headerBlock_) {
        // Dropping headers_ first sends freeBuffers to the caller's array, as no header holds a
        // data pointer yet. count_ is cleared afterwards because it bounds that loop.
        delete[] headers_;
        headers_ = nullptr;
        freeBuffers(buffers);
        count_ = 0;
        return E_OUTOFMEMORY;
    }
    size_ = *size;
    for (DWORD i = 0; i < n; ++i) {
        headers_[i] = &headerBlock_[i];
        headers_[i]->lpData = (LPSTR)buffers[i];
        headers_[i]->dwBufferLength = size_;
        headers_[i]->dwUser = 0;
    }
    // Set before the driver opens, since MIM_OPEN can arrive during the open call and is passed on
    // to the client.
    callback_ = callback;
    user_ = user;
    open_ = TRUE;
    current_ = 0;
    // MIDI_IO_STATUS lets the driver send MIM_MOREDATA when messages come faster than the callback
    // handles them.
    MMRESULT mr = midiInServices->open(&handle_, (UINT)m.c.deviceId, (DWORD_PTR)driverProc, (DWORD_PTR)this,
                                       CALLBACK_FUNCTION | MIDI_IO_STATUS);
    DWORD prepared = 0;
    if (mr == MMSYSERR_NOERROR) {
        for (; prepared < n; ++prepared) {
            mr = midiInServices->prepare(handle_, headers_[prepared], sizeof(MIDIHDR));
            if (mr != MMSYSERR_NOERROR)
                break;
        }
        if (mr != MMSYSERR_NOERROR) {
            // Only headers that were prepared are undone: if index 3 fails, 0 to 2 are unprepared,
            // and then the handle is closed.
            for (DWORD i = 0; i < prepared; ++i)
                midiInServices->unprepare(handle_, headers_[i], sizeof(MIDIHDR));
            midiInServices->close(handle_);
        }
    }
    if (mr != MMSYSERR_NOERROR) {
        freeBuffers(buffers);
        count_ = 0;
        size_ = 0;
        handle_ = nullptr;
        callback_ = nullptr;
        user_ = 0;
        open_ = FALSE;
        addMidiOpenFailure(mr, false, m.c.name);
        return midiResultToHResult(mr);
    }
    *count = n;
    current_ = 0;
    armed_ = 0;
    if (!client(YQMIDI_OPENED)) {
        Close(buffers);
        return E_UNEXPECTED;
    }
    notify(DeviceCommon::Opened);
    return S_OK;
}

HRESULT MidiInputDevice::Close(void** buffers)
{
    if (!open_)
        return YQ_S_NOTHINGDONE;
    if (!buffers)
        return E_POINTER;
    // The client can veto the close by answering 0; the device then stays open and nothing has
    // been released.
    if (!client(YQMIDI_CLOSING))
        return E_UNEXPECTED;
    notify(DeviceCommon::Closed);
    shutdown(buffers);
    return S_OK;
}

void MidiInputDevice::shutdown(void** buffers)
{
    // Input stops first, so that the driver returns every buffer and calls
    // back no more while the buffers go.
    midiInServices->reset(handle_);
    for (DWORD i = 0; i < count_; ++i) {
        if (buffers)
            buffers[i] = nullptr;
        MIDIHDR* h = headers_[i];
        // The in-use mark set by record() is the same bit as the driver's queued flag. Left in
        // place, it would make the unprepare call report a buffer still playing.
        if (h->dwFlags & kHdrArmed)
            h->dwFlags &= ~(kHdrArmed | kHdrInUse);
        if (midiInServices->unprepare(handle_, h, sizeof(MIDIHDR)) == kStillPlaying) {
            midiInServices->reset(handle_);
            midiInServices->unprepare(handle_, h, sizeof(MIDIHDR));
        }
    }
    if (midiInServices->close(handle_) == kStillPlaying) {
        midiInServices->reset(handle_);
        midiInServices->close(handle_);
    }
    // Cleared only after the driver's close, so that MIM_CLOSE still reaches the client.
    open_ = FALSE;
    callback_ = nullptr;
    user_ = 0;
    handle_ = nullptr;
    for (DWORD i = 0; i < count_; ++i)
        freeDriverBuffer(headers_[i]->lpData);
    delete[] headerBlock_;
    delete[] headers_;
    headerBlock_ = nullptr;
    headers_ = nullptr;
    SetThruDevice(nullptr);
    size_ = count_ = current_ = 0;
    armed_ = 0;
}

HRESULT MidiInputDevice::ArmBuffer(void* data, DWORD length)
{
    // Arming races with record() on the driver's thread, so the checks and the new state form one
    // locked step.
    Lock lock(recordLock_);
    if (!headers_ || armed_ >= (LONG)count_)
        return E_UNEXPECTED;
    LONG i = indexOf(data);
    if (i < 0)
        return E_INVALIDARG;
    MIDIHDR* h = headers_[i];
    if (h->dwFlags & (kHdrInUse | kHdrArmed))
        return E_ACCESSDENIED;
    // A buffer shorter than one record could hold nothing.
    DWORD len = length < size_ ? length : size_;
    if (len < sizeof(YQMIDIRECORD))
        return E_INVALIDARG;
    h->dwBufferLength = len;
    // The buffer is not given to the driver; the flag alone makes findArmedLocked pick it up.
    h->dwFlags = (h->dwFlags & ~kHdrDone) | kHdrArmed;
    h->dwBytesRecorded = 0;
    YQMIDIRECORD* first = (YQMIDIRECORD*)h->lpData;
    *first = {0, (DWORD)i, 0, 0};
    // dwUser is the write position: it points at the record that the next message fills.
    h->dwUser = (DWORD_PTR)first;
    ++armed_;
    return S_OK;
}

void MidiInputDevice::record(DWORD msg, DWORD stamp)
{
    LONG done = -1;
    {
        Lock lock(recordLock_);
        if (armed_ <= 0 || !headers_)
            return;
        LONG i = findArmedLocked();
        if (i < 0)
            return;
        MIDIHDR* h = headers_[i];
        // Rounds down to whole records: if a record took 16 bytes, a buffer of 100 would hold 6.
        const DWORD capacity = h->dwBufferLength / sizeof(YQMIDIRECORD);
        h->dwFlags |= kHdrInUse;
        YQMIDIRECORD* rec = (YQMIDIRECORD*)h->dwUser;
        rec->dwTime = stamp;
        rec->dwMessage = msg;
        ++h->dwBytesRecorded;
        // The next record is prepared only while there is room for it. After the last one the
        // buffer is finished, and current_ moves to the buffer behind it.
        if (h->dwBytesRecorded < capacity) {
            YQMIDIRECORD* next = rec + 1;
            *next = {0, rec->dwIndex, 0, 0};
            h->dwUser = (DWORD_PTR)next;
        } else {
            done = finishLocked((DWORD)i);
        }
    }
    tellFinished(done);
}

void CALLBACK MidiInputDevice::driverProc(HMIDIIN, UINT msg, DWORD_PTR instance, DWORD_PTR p1, DWORD_PTR p2)
{
    if (instance)
        reinterpret_cast<MidiInputDevice*>(instance)->onDriver(msg, p1, p2);
}

void MidiInputDevice::onDriver(UINT msg, DWORD_PTR p1, DWORD_PTR p2)
{
    switch (msg) {
    case MIM_OPEN:
    case MIM_CLOSE: client(msg); break;
    case MIM_DATA: {
        // Unsigned subtraction survives a wrap of the counter: from 0xFFFFFFF0 to 0x10 it gives
        // 32. The client gets this elapsed time, while recording below stores the driver's own
        // stamp.
        DWORD elapsed = YqGetMillisec() - startTime_;
        client(YQMIDIIN_DATA, p1, p2, 0, 0, elapsed);
        IMIDIOutputDevice* thru = thru_;
        if (thru)
            thru->SendShortMessage((DWORD)p1);
        record((DWORD)p1, (DWORD)p2);
        break;
    }
    case MIM_MOREDATA: client(YQMIDIIN_MOREDATA, p1, p2, 0, 0, YqGetMillisec() - startTime_); break;
    case MIM_LONGDATA:
    case MIM_LONGERROR: {
        MIDIHDR* h = (MIDIHDR*)p1;
        // Buffers returned by a reset also arrive here, possibly with no bytes in them, so the
        // client must accept a count of 0.
        LONG i = headerIndex(h);
        if (i < 0)
            break;  // not one of this device's buffers
        // A driver never reports more bytes than the buffer holds.
        DWORD bytes = h->dwBytesRecorded < h->dwBufferLength ? h->dwBytesRecorded : h->dwBufferLength;
        client(msg, (DWORD_PTR)i, 0, p2, (DWORD_PTR)h->lpData, bytes);
        break;
    }
    case MIM_ERROR: client(YQMIDIIN_ERROR, p1, p2); break;
    default: break;
    }
}

}  // namespace

IMIDIInputDevice* createMidiInputDevice(LONG deviceId)
{
    // Null when memory runs out; the port itself is not touched until Open.
    return new (std::nothrow) MidiInputDevice(deviceId);
}

}  // namespace talunk::engine

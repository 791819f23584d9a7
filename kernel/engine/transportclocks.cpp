// transportclocks.cpp - the transport's clocks: the default millisecond
// clock, the position clocks, the reference clock, the clocks of audio
// devices with their notification sink, the clock list and its enumerator,
// and the chase notification object.
#include <windows.h>
#include <new>
#include "talunk.h"
#include "transportclocks.h"
#include "transportobject.h"
#include "wavedevice.h"

namespace talunk::engine {
namespace {

// Every create function below builds its object here. The out pointer is cleared before anything
// can fail, so a failed call leaves null, never a stale value. The arguments are passed by value,
// so a pointer argument arrives as a plain copy and the object's constructor must take its own
// reference. The reference the caller has to release is the one QueryInterface adds.
template <class T, class I, class... Args>
HRESULT make(I** out, REFIID riid, Args... args)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    T* object = new (std::nothrow) T(args...);
    if (!object)
        return E_OUTOFMEMORY;
    return object->QueryInterface(riid, reinterpret_cast<void**>(out));
}

// ---- Default clock ---------------------------------------------------------------

class DefaultClock final : public ComObject<IClock> {
public:
    REFIID interfaceId() const override { return IID_IClock; }
    // Time is in 100 ns units, 10,000 to the millisecond: 1,500 ms gives 15,000,000. The cast
    // comes before the multiplication so that the product is 64 bits wide; a 32-bit product would
    // wrap after 429,496 ms, about seven minutes.
    HRESULT STDMETHODCALLTYPE GetTime(INT64* time) override
    {
        if (!time)
            return E_POINTER;
        *time = (INT64)YqGetMillisec() * 10000;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimeMs(DWORD* time) override
    {
        if (!time)
            return E_POINTER;
        *time = YqGetMillisec();
        return S_OK;
    }
};

// ---- Position clocks -------------------------------------------------------------

class PositionClock final : public ComObject<IClock> {
public:
    // A null transport is accepted: the clock then answers 0 with S_FALSE. Otherwise the clock
    // keeps the transport alive until its own last release.
    PositionClock(Transport* transport, int which) : transport_(transport), which_(which)
    {
        if (transport_)
            transport_->AddRef();
    }
    REFIID interfaceId() const override { return IID_IClock; }
    HRESULT STDMETHODCALLTYPE GetTime(INT64* time) override
    {
        if (!time)
            return E_POINTER;
        *time = 0;
        // S_FALSE is a success code, so a caller that tests only with SUCCEEDED takes the 0 as a
        // real position.
        if (!transport_)
            return S_FALSE;
        *time = which_ == 0 ? transport_->playPosition() : transport_->previewPosition();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTimeMs(DWORD* time) override
    {
        if (!time)
            return E_POINTER;
        // Reads through GetTime so that both units come from the same position and carry the same
        // status. The division drops the fraction: 25,009,999 units give 2,500 ms.
        INT64 t = 0;
        HRESULT hr = GetTime(&t);
        *time = (DWORD)(t / 10000);
        return hr;
    }

private:
    ~PositionClock() override
    {
        if (transport_)
            transport_->Release();
    }
    Transport* transport_;
    int which_;
};

// ---- Reference clock -------------------------------------------------------------

class ReferenceClock final : public ComObject<IReferenceClock> {
public:
    // The play clock is optional and counted. Without one, GetTime answers 0 with S_FALSE, as a
    // position clock without a transport does.
    explicit ReferenceClock(IClock* playClock) : playClock_(playClock)
    {
        if (playClock_)
            playClock_->AddRef();
    }
    REFIID interfaceId() const override { return IID_IReferenceClock; }
    HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* time) override
    {
        if (!time)
            return E_POINTER;
        *time = 0;
        if (!playClock_)
            return S_FALSE;
        // Read into a local of the play clock's own type, then handed on together with that
        // clock's status, so its S_FALSE reaches the caller unchanged.
        INT64 t = 0;
        HRESULT hr = playClock_->GetTime(&t);
        *time = t;
        return hr;
    }
    // The clock can only be polled: the advise calls signal no event or semaphore and hand out no
    // cookie, so a client that needs to wait for a time must do so by other means.
    HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME, REFERENCE_TIME, HEVENT, DWORD_PTR*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME, REFERENCE_TIME, HSEMAPHORE, DWORD_PTR*) override
    {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR) override { return E_NOTIMPL; }

private:
    ~ReferenceClock() override
    {
        if (playClock_)
            playClock_->Release();
    }
    IClock* playClock_;
};

// ---- Device clocks -----------------------------------------------------------------

class DeviceClock;

// Notification sink of an output device: its notices set the clock's flags.
class DeviceSink final : public ComObject<IAudioDeviceSink> {
public:
    REFIID interfaceId() const override { return IID_IAudioDeviceSink; }
    // The user value is the address of the DeviceClock that attachOutput passed to Advise; the
    // sink keeps no state of its own. The bodies that set flags stand after DeviceClock because
    // they need its complete type.
    HRESULT STDMETHODCALLTYPE OnOpened(IUnknown*, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE OnClosed(IUnknown*, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE OnStarted(IUnknown*, INT64, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE OnCued(IUnknown*, INT64, DWORD_PTR user) override;
    HRESULT STDMETHODCALLTYPE OnStopped(IUnknown*, INT64, DWORD_PTR user) override;
    // Changed settings and servicing do not alter whether the device is open, started or cued, so
    // these two notices only check the user value.
    HRESULT STDMETHODCALLTYPE OnSettingsChanged(IUnknown*, DWORD, INT64, DWORD_PTR user) override
    {
        return user ? S_OK : E_POINTER;
    }
    HRESULT STDMETHODCALLTYPE OnServiced(IUnknown*, DWORD_PTR user, DWORD) override
    {
        return user ? S_OK : E_POINTER;
    }
};

// IClockSource begins with the two operations of IClock, so the object is
// handed out as either.
class DeviceClock final : public ComObject<IClockSource> {
public:
    REFIID interfaceId() const override { return IID_IClockSource; }
    // The same pointer serves as IClock without any conversion. This holds only while GetTime and
    // GetTimeMs stay the first two operations of IClockSource, in the order IClock has them.
    void* queryOther(REFIID riid) override
    {
        return IsEqualIID(riid, IID_IClock) ? static_cast<IClockSource*>(this) : nullptr;
    }

    // The clock holds one device at a time, so whatever was attached before is let go first. The
    // output is stored before the sink is made: if making the sink or advising fails, GetTime can
    // still read the device.
    HRESULT attachOutput(IAudioOutputDevice* device)
    {
        releaseDevices();
        output_ = device;
        output_->AddRef();
        IAudioDeviceSink* sink = nullptr;
        HRESULT hr = make<DeviceSink>(&sink, IID_IAudioDeviceSink);
        if (FAILED(hr))
            return hr;
        // The clock goes along as a bare address, not a counted reference. Counting it would close
        // a ring of device, sink and clock that never gets released. In exchange, the clock must
        // unadvise before it dies, which its destructor does through releaseDevices.
        hr = output_->Advise(sink, (DWORD_PTR)this, &cookie_);
        sink->Release();  // the device holds it while advised
        // A device opened before its clock was made: the notices above
        // tell only what comes after, so the clock starts from the
        // device's own state.
        DWORD flags = 0;
        // Running and cued count only for an open device. Open and running together give opened 1,
        // started 1, cued 0; without the open bit all three flags are left alone.
        if (SUCCEEDED(hr) && output_->GetParam(YQADP_FLAGS, &flags) == S_OK && (flags & YQWAVE_OPEN)) {
            opened = 1;
            started = (flags & YQWAVE_RUNNING) ? 1 : 0;
            cued = (flags & YQWAVE_CUED) ? 1 : 0;
        }
        return hr;
    }
    HRESULT attachInput(IAudioInputDevice* device)
    {
        releaseDevices();
        input_ = device;
        input_->AddRef();
        return S_OK;
    }

    // An output takes precedence over an input. With neither attached the time is -1 and the
    // answer S_FALSE.
    HRESULT STDMETHODCALLTYPE GetTime(INT64* time) override
    {
        if (!time)
            return E_POINTER;
        *time = -1;
        if (output_)
            return output_->GetPosition(time);
        if (input_)
            return input_->GetPosition(time);
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE GetTimeMs(DWORD* time) override
    {
        if (!time)
            return E_POINTER;
        // Integer division rounds towards zero, so the -1 of a clock without a device becomes 0 ms
        // here. Only the S_FALSE status tells it from a real zero.
        INT64 t = -1;
        HRESULT hr = GetTime(&t);
        *time = (DWORD)(t / 10000);
        return hr;
    }
    // Follows the opened flag, which only an output device sets. A clock on an input registers no
    // sink and therefore answers S_FALSE throughout.
    HRESULT STDMETHODCALLTYPE IsPreferred() override { return opened ? S_OK : S_FALSE; }

    volatile LONG opened = 0, started = 0, cued = 0;

private:
    ~DeviceClock() override { releaseDevices(); }
    // Unadvise comes before Release, while the device pointer is still good and before the clock
    // named in the user value goes away. Everything is reset afterwards, so a second call does
    // nothing and another device can be attached.
    void releaseDevices()
    {
        if (output_) {
            if (cookie_ != (DWORD)-1)
                output_->Unadvise(cookie_);
            output_->Release();
            output_ = nullptr;
        }
        cookie_ = (DWORD)-1;
        if (input_) {
            input_->Release();
            input_ = nullptr;
        }
    }
    // -1 means not advised; any other value, 0 included, is taken as a registration to be undone.
    DWORD cookie_ = (DWORD)-1;
    IAudioOutputDevice* output_ = nullptr;
    IAudioInputDevice* input_ = nullptr;
};

// Turns the user value back into its clock and applies the change. The cast cannot check anything
// but null, so the value must be the one attachOutput registered.
template <class F>
HRESULT onClock(DWORD_PTR user, F f)
{
    if (!user)
        return E_POINTER;
    f(*reinterpret_cast<DeviceClock*>(user));
    return S_OK;
}
HRESULT DeviceSink::OnOpened(IUnknown*, DWORD_PTR user)
{
    return onClock(user, [](DeviceClock& c) { c.opened = 1; c.started = 0; c.cued = 0; });
}
HRESULT DeviceSink::OnClosed(IUnknown*, DWORD_PTR user)
{
    return onClock(user, [](DeviceClock& c) { c.opened = 0; c.started = 0; c.cued = 0; });
}
HRESULT DeviceSink::OnStarted(IUnknown*, INT64, DWORD_PTR user)
{
    return onClock(user, [](DeviceClock& c) { c.started = 1; c.cued = 0; });
}
HRESULT DeviceSink::OnCued(IUnknown*, INT64, DWORD_PTR user)
{
    // Only the cued flag changes; started keeps its value until a start, stop, open or close
    // notice.
    return onClock(user, [](DeviceClock& c) { c.cued = 1; });
}
HRESULT DeviceSink::OnStopped(IUnknown*, INT64, DWORD_PTR user)
{
    return onClock(user, [](DeviceClock& c) { c.started = 0; c.cued = 0; });
}

// ---- Clock list and its enumerator -----------------------------------------------------

class ClockList final : public ComObject<IClockList> {
public:
    REFIID interfaceId() const override { return IID_IClockList; }

    HRESULT init()
    {
        HRESULT hr = createDefaultClock(&default_);
        if (FAILED(hr))
            return hr;
        // The default clock is counted twice, once for default_ and once as a list item. Removing
        // it from the list therefore leaves GetDefault working.
        hr = Add(default_);
        current_ = default_;
        return hr;
    }

    HRESULT STDMETHODCALLTYPE Add(IUnknown* source) override
    {
        if (!source)
            return E_POINTER;
        // The larger array is allocated before anything is changed, so running out of memory
        // leaves the list as it was. Duplicates are not looked for: a source added twice has two
        // entries and two references.
        IUnknown** grown = new (std::nothrow) IUnknown*[count_ + 1];
        if (!grown)
            return E_OUTOFMEMORY;
        for (ULONG i = 0; i < count_; ++i)
            grown[i] = items_[i];
        grown[count_] = source;
        source->AddRef();
        delete[] items_;
        items_ = grown;
        ++count_;
        return S_OK;
    }
    // Items are compared by address, so the caller must pass the same interface pointer it added.
    // Only the first match goes, and the rest close up: A, B, C without B becomes A, C. An item
    // that is not found also answers S_OK.
    HRESULT STDMETHODCALLTYPE Remove(IUnknown* item) override
    {
        for (ULONG i = 0; i < count_; ++i) {
            if (items_[i] != item)
                continue;
            for (ULONG j = i + 1; j < count_; ++j)
                items_[j - 1] = items_[j];
            --count_;
            // current_ holds no reference of its own, so it is cleared before the list gives up
            // the reference that may be keeping the item alive.
            if (current_ == item)
                current_ = nullptr;
            item->Release();
            break;
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetDefault(IClock** out) override
    {
        if (!out)
            return E_POINTER;
        *out = default_;
        if (default_)
            default_->AddRef();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetCurrent(IUnknown* item) override
    {
        current_ = item;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetCurrent(IUnknown** out) override
    {
        if (!out)
            return E_POINTER;
        *out = current_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reserved1() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Reserved2() override { return E_NOTIMPL; }

    // The array is borrowed and its items are not counted for the caller. Add replaces the array,
    // so fetch the pointer anew for each use, as the enumerator does.
    IUnknown** items() const { return items_; }
    ULONG count() const { return count_; }

private:
    ~ClockList() override
    {
        for (ULONG i = 0; i < count_; ++i)
            items_[i]->Release();
        delete[] items_;
        if (default_)
            default_->Release();
    }
    IClock* default_ = nullptr;
    IUnknown** items_ = nullptr;
    ULONG count_ = 0;
    IUnknown* current_ = nullptr;
};

// Walks the list's items; holds the list so that the borrowed array stays.
class ClockEnum final : public ComObject<IEnumClockSources> {
public:
    explicit ClockEnum(ClockList* list) : list_(list) { list_->AddRef(); }
    REFIID interfaceId() const override { return IID_IEnumClockSources; }

    // S_OK means at least one clock was given, perhaps fewer than asked for, so read the fetched
    // count. With three clocks, asking for two at a time gives 2, then 1, then 0 with S_FALSE. A
    // null out moves nothing.
    HRESULT STDMETHODCALLTYPE Next(ULONG count, IClock** out, ULONG* fetched) override
    {
        ULONG given = 0;
        if (out) {
            while (given < count && index_ < list_->count()) {
                IUnknown* item = list_->items()[index_++];
                IClock* clock = nullptr;
                // An item without IClock is passed over and uses up no place in the output. Each
                // clock given carries a reference the caller must release.
                if (SUCCEEDED(item->QueryInterface(IID_IClock, reinterpret_cast<void**>(&clock))))
                    out[given++] = clock;
            }
        }
        if (fetched)
            *fetched = given;
        return given > 0 ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE Skip(ULONG n) override
    {
        // The sum is made in 64 bits so that a huge n cannot wrap round to a small index. The
        // target must be an existing item; otherwise the position stays where it was.
        if ((ULONGLONG)index_ + n >= list_->count())
            return S_FALSE;
        index_ += n;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Reset() override
    {
        index_ = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Clone(IEnumClockSources** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }

private:
    ~ClockEnum() override { list_->Release(); }
    ClockList* list_;
    // An index into the live list, not into a snapshot: a clock added during the walk is still
    // reached.
    ULONG index_ = 0;
};

// ---- Chase notification object -------------------------------------------------------------

class ChaseNotify final : public ComObject<IChaseNotify> {
public:
    // The transport must not be null, since no method here checks it; createChaseNotify refuses
    // null beforehand. The counted reference keeps the transport alive as long as a chase reader
    // holds this object.
    explicit ChaseNotify(Transport* transport) : transport_(transport) { transport_->AddRef(); }
    REFIID interfaceId() const override { return IID_IChaseNotify; }
    HRESULT STDMETHODCALLTYPE OnChaseStart(LONGLONG position) override { return transport_->ChaseStart(position); }
    HRESULT STDMETHODCALLTYPE OnChaseRequest(LONGLONG position) override
    {
        return transport_->ChaseRequest(position);
    }
    HRESULT STDMETHODCALLTYPE OnChasePrepare(LONGLONG position) override
    {
        return transport_->ChasePrepare(position);
    }
    HRESULT STDMETHODCALLTYPE OnChaseStop() override { return transport_->ChaseStop(); }
    HRESULT STDMETHODCALLTYPE OnChaseState(DWORD_PTR, DWORD_PTR, DWORD state) override
    {
        return transport_->chaseStateChanged(state);
    }

private:
    ~ChaseNotify() override { transport_->Release(); }
    Transport* transport_;
};

}  // namespace

HRESULT createDefaultClock(IClock** out)
{
    return make<DefaultClock>(out, IID_IClock);
}

HRESULT createPositionClock(Transport* transport, int which, IClock** out)
{
    return make<PositionClock>(out, IID_IClock, transport, which);
}

HRESULT createReferenceClock(IClock* playClock, IReferenceClock** out)
{
    return make<ReferenceClock>(out, IID_IReferenceClock, playClock);
}

HRESULT createOutputDeviceClock(IAudioOutputDevice* device, IClockSource** out)
{
    if (!device)
        return E_POINTER;
    HRESULT hr = make<DeviceClock>(out, IID_IClockSource);
    // The cast is sound because make has just built a DeviceClock, and a null out has already
    // failed there. The answer of attachOutput is not passed on.
    if (SUCCEEDED(hr))
        static_cast<DeviceClock*>(*out)->attachOutput(device);
    return hr;
}

HRESULT createInputDeviceClock(IAudioInputDevice* device, IClockSource** out)
{
    if (!device)
        return E_POINTER;
    HRESULT hr = make<DeviceClock>(out, IID_IClockSource);
    if (SUCCEEDED(hr))
        static_cast<DeviceClock*>(*out)->attachInput(device);
    return hr;
}

HRESULT createClockList(IClockList** out)
{
    HRESULT hr = make<ClockList>(out, IID_IClockList);
    if (FAILED(hr))
        return hr;
    // The list is filled in a second step because a constructor cannot report a failure. If init
    // fails, the release also frees whatever init had already taken, and the caller gets null.
    hr = static_cast<ClockList*>(*out)->init();
    if (FAILED(hr)) {
        (*out)->Release();
        *out = nullptr;
    }
    return hr;
}

HRESULT enumClockList(IClockList* list, IEnumClockSources** out)
{
    if (!list)
        return E_POINTER;
    // The cast is unchecked, so the list must come from createClockList. The enumerator reads its
    // items and count directly, not through IClockList.
    return make<ClockEnum>(out, IID_IEnumClockSources, static_cast<ClockList*>(list));
}

HRESULT createChaseNotify(Transport* transport, IChaseNotify** out)
{
    if (!transport)
        return E_POINTER;
    return make<ChaseNotify>(out, IID_IChaseNotify, transport);
}

}  // namespace talunk::engine

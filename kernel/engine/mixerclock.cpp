// mixerclock.cpp - the mixer clock: a time source that reports the mixer's
// playback position, handed out by CreateClock.
#include <windows.h>
#include <new>
#include "talunk/transport.h"
#include "mixer.h"

namespace talunk::engine {

namespace {

// Gives callers a time source that forwards each time query to the mixer it is bound to.
// CreateClock makes the object, binds it and hands out its IClockSource interface. The clock keeps
// a counted reference, so the mixer outlives it, and that reference is dropped in the destructor.
class MixerClock final : public ComObject<IClockSource> {
public:
    void bind(IYQMixer* mixer)
    {
        // The new mixer is referenced before the old one is released, so binding the same mixer
        // again cannot drop its last reference.
        if (mixer)
            mixer->AddRef();
        if (mixer_)
            mixer_->Release();
        mixer_ = mixer;
        bound_ = mixer != nullptr;
    }

    HRESULT STDMETHODCALLTYPE GetTime(INT64* time) override
    {
        if (!time)
            return E_POINTER;
        *time = -1;
        if (!mixer_)
            return E_UNEXPECTED;
        LONGLONG position = -1;
        HRESULT hr = mixer_->GetPosition(&position);
        *time = position;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE GetTimeMs(DWORD* time) override
    {
        if (!time)
            return E_POINTER;
        INT64 t = -1;
        // A t of 25000000 gives 2500. When t stays -1, the integer division stores 0, so the
        // result code tells failure from a real zero.
        HRESULT hr = GetTime(&t);
        *time = (DWORD)(t / 10000);
        return hr;
    }
    HRESULT STDMETHODCALLTYPE IsPreferred() override { return bound_ ? S_OK : S_FALSE; }

private:
    ~MixerClock() override
    {
        if (mixer_)
            mixer_->Release();
    }
    REFIID interfaceId() const override { return IID_IClockSource; }
    // IClock's two operations are the first two of the clock-source
    // interface: the same object answers both.
    void* queryOther(REFIID riid) override
    {
        return IsEqualIID(riid, IID_IClock) ? static_cast<IClockSource*>(this) : nullptr;
    }

    IYQMixer* mixer_ = nullptr;
    bool bound_ = false;
};

}  // namespace

HRESULT Mixer::CreateClock(IUnknown** clock)
{
    if (!clock)
        return E_POINTER;
    *clock = nullptr;
    MixerClock* made = new (std::nothrow) MixerClock();
    if (!made)
        return E_OUTOFMEMORY;
    // This reference holds the object through bind and QueryInterface; the Release below gives it
    // up.
    made->AddRef();
    made->bind(this);
    HRESULT hr = made->QueryInterface(IID_IClockSource, reinterpret_cast<void**>(clock));
    made->Release();
    selectClockMaster();
    return hr;
}

}  // namespace talunk::engine

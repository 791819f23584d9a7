// waveclass.h - the built-in wave device class (internal).
#pragma once
#include "wavedevice.h"

namespace talunk::engine {

struct AudioDevicesPage;

// The owner of the wave class (the audio classes object) relays the help
// requests of the class's page to its callback as event 16.
struct IAudioHelpRelay : public IUnknown {
    // The help request record {HELPINFO pointer, help table}; the
    // callback's answer, 0 without one.
    virtual LRESULT STDMETHODCALLTYPE RelayHelp(void* record) = 0;
};
inline constexpr IID IID_IAudioHelpRelay = {0x3B27FA75, 0xE37A, 0x4403, {0x85, 0xF3, 0x9B, 0x77, 0x50, 0xA8, 0x76, 0xE3}};

class WaveClass : public ComObject<IAudioClass> {
public:
    WaveClass();
    ~WaveClass() override;
    // Finds the devices of the system; with forceNull the null outputs stand in.
    void discover(bool forceNull);
    // The class looks for its devices with find (discover, above, for the
    // system's) when it is first asked for them or told to drive them, not
    // when it is made.
    void discoverWhenAsked(void (*find)(WaveClass*, bool), bool forceNull)
    {
        find_ = find;
        forceNull_ = forceNull;
    }
    // Takes the given devices (a reference each) in place of the system's.
    void adopt(IAudioOutputDevice** outputs, ULONG nOut, IAudioInputDevice** inputs, ULONG nIn);

    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override;
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Load(IStream* stream) override;
    HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) override;
    HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) override;
    HRESULT STDMETHODCALLTYPE SetOwner(IUnknown* owner, IUnknown* kernel) override;
    HRESULT STDMETHODCALLTYPE Reserved() override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE AddPropertyPages(LPFNADDPROPSHEETPAGE collector, LPARAM user, DWORD_PTR reserved) override;
    HRESULT STDMETHODCALLTYPE SetMaster(IUnknown* device, DWORD reserved) override;
    HRESULT STDMETHODCALLTYPE SetSelfMaster(BOOL self) override;
    HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) override;
    HRESULT STDMETHODCALLTYPE StartOutputs(DWORD startMs) override;
    HRESULT STDMETHODCALLTYPE CueOutputs() override;
    HRESULT STDMETHODCALLTYPE StopOutputs() override;
    HRESULT STDMETHODCALLTYPE StartInputs() override;
    HRESULT STDMETHODCALLTYPE StopInputs() override;
    HRESULT STDMETHODCALLTYPE ResetInputs() override;
    HRESULT STDMETHODCALLTYPE StartAll(DWORD startMs) override;
    HRESULT STDMETHODCALLTYPE CueAll() override;
    HRESULT STDMETHODCALLTYPE StopAll() override;
    HRESULT STDMETHODCALLTYPE ReservedEx(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE EnumInputs(IEnumAudioInputDevices** out) override;
    HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumAudioOutputDevices** out) override;
    HRESULT STDMETHODCALLTYPE SaveSettings() override;
    HRESULT STDMETHODCALLTYPE LoadSettings() override;

    // A help request of the class's page, relayed to the owner; 0 without one.
    LRESULT forwardHelp(void* record);

protected:
    REFIID interfaceId() const override { return IID_IAudioClass; }

private:
    // The devices, found on the first call; the settings of a load asked
    // for before are loaded into them then.
    void findDevices();
    bool devicesFound() const { return InterlockedCompareExchange(const_cast<volatile LONG*>(&found_), 0, 0) != 0; }
    bool isMaster(IAudioOutputDevice* d) const;
    template <class Fn> HRESULT eachOpenInput(Fn fn, bool resetOnFailure);

    DWORD version_ = 0;
    DWORD state_ = 0;
    CRITICAL_SECTION groupLock_;
    IUnknown* owner_ = nullptr;
    IAudioOutputDevice* master_ = nullptr;
    ULONG nOut_ = 0;
    IAudioOutputDevice** outputs_ = nullptr;
    DWORD mapperFirst_ = 1;
    ULONG nIn_ = 0;
    IAudioInputDevice** inputs_ = nullptr;
    AudioDevicesPage* page_ = nullptr;  // made on the first request for the page
    CRITICAL_SECTION findLock_;         // held while the devices are found
    volatile LONG found_ = 0;
    void (*find_)(WaveClass*, bool) = nullptr;
    bool forceNull_ = false;
    bool loadWhenFound_ = false;        // a settings load came before the devices
};

// A wave input with one reference; null when its capabilities cannot be
// read, unless keepAlways is set (the mapper).
IAudioInputDevice* createWaveInput(LONG id, bool keepAlways);

// A new wave class that finds its devices when first asked (no reference
// taken yet).
WaveClass* createWaveClass(bool forceNull = false);

}  // namespace talunk::engine

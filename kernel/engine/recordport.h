// recordport.h - the record input port (internal to the kernel): one audio
// input device, handed to the program's record callback through the mixer,
// with the input line of its Windows mixer device and a software meter.
//
// Threads: the mixer's stage operations (the transport's thread) call the
// interface; the input device's thread calls onInput, which reads the record
// state words plainly and writes the meter ring under meterLock_; the UI
// thread reads the meter under the same lock.  meterLock_ is a leaf.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include "talunk/mixer.h"
#include "talunk/audiodevice.h"
#include "talunk/audiopeaks.h"
#include "mixernode.h"

namespace talunk::engine {

// The system mixer functions through which a record port drives its
// device's input line (volume, mute, peak meter).
struct MixerLineApi {
    decltype(&mixerGetID) getId;
    decltype(&mixerGetNumDevs) deviceCount;
    decltype(&mixerGetDevCapsA) deviceCaps;
    decltype(&mixerOpen) open;
    decltype(&mixerClose) close;
    decltype(&mixerGetLineInfoA) lineInfo;
    decltype(&mixerGetLineControlsA) lineControls;
    decltype(&mixerGetControlDetailsA) getDetails;
    decltype(&mixerSetControlDetails) setDetails;
};

class RecordPort final : public ComObject<IHardwareMixer> {
public:
    // The mixer functions that the ports bound from now on use (null: the
    // system's own).
    static void useMixerLineApi(const MixerLineApi* api);

    RecordPort(MixerHost* mixer, LONG id);

    // Takes the device (one reference), its name and channel count, and
    // finds its Windows mixer line; E_OUTOFMEMORY for the meter ring.
    HRESULT bind(IAudioInputDevice* device);
    void setEndTime(LONGLONG time);
    DWORD portState() const { return state_; }
    LONG portIndex() const { return index_; }

    // IHardwareMixer
    HRESULT STDMETHODCALLTYPE GetName(char* buffer, DWORD size) override;
    HRESULT STDMETHODCALLTYPE SetName(LPCSTR text) override;
    HRESULT STDMETHODCALLTYPE SetInputMute(BOOL on) override;
    HRESULT STDMETHODCALLTYPE IsInputMuted() override;
    HRESULT STDMETHODCALLTYPE GetMaxGain(double* gain) override;
    HRESULT STDMETHODCALLTYPE SetVolume(const double* gains) override;
    HRESULT STDMETHODCALLTYPE GetVolume(double* gains) override;
    HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR, DWORD_PTR) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReadInputMeter(float* peaks, DWORD* flags) override;
    HRESULT STDMETHODCALLTYPE GetRecordFormat(WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE SetRecordFormat(const WAVEFORMATEX* format) override;
    HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const DWORD* value) override;
    HRESULT STDMETHODCALLTYPE SetFormat(WAVEFORMATEX* format, BOOL report) override;
    HRESULT STDMETHODCALLTYPE AttachRecord(const WAVEFORMATEX* format, YQRECORDPORTCALLBACK callback,
                                           void* context) override;
    HRESULT STDMETHODCALLTYPE DetachRecord() override;
    HRESULT STDMETHODCALLTYPE OpenRecord(BOOL monitor) override;
    HRESULT STDMETHODCALLTYPE CloseRecord(DWORD_PTR) override;
    HRESULT STDMETHODCALLTYPE StartMonitor() override;
    HRESULT STDMETHODCALLTYPE StopMonitor() override;
    HRESULT STDMETHODCALLTYPE StartStream(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE StopStream() override;
    HRESULT STDMETHODCALLTYPE SeekStream(LONGLONG time) override;
    HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR, DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetRecordRegion(DWORD_PTR, DWORD_PTR, const tPLAYREGION* region) override;
    HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) override;
    HRESULT STDMETHODCALLTYPE GetSamplePosition(LONGLONG* position) override;
    HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR, DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Destroy(DWORD flags) override;

private:
    ~RecordPort() override;
    REFIID interfaceId() const override { return IID_IHardwareMixer; }
    void finalRelease() override { Destroy(1); }

    // One control of the mixer line.
    struct LineControl {
        bool present = false;
        DWORD id = 0;
        DWORD channels = 1;
        LONG minimum = 0, maximum = 0;
        bool isSigned = false;
    };
    void findMixerLine();
    bool findControl(DWORD lineId, DWORD lineChannels, DWORD type, LineControl* control);
    bool readControl(const LineControl& c, LONG* values);
    bool writeControl(const LineControl& c, const LONG* values);
    void report(DWORD code, DWORD flags = 0, void* frames = nullptr, LONGLONG position = 0, LONG count = 0);
    void deliver(DWORD code, DWORD flags, BYTE* frames, LONG count);
    void meter(const BYTE* frames, LONG count);
    void changeState(DWORD set, DWORD clear);
    static LONG CALLBACK onInput(IAudioInputDevice* device, DWORD message, DWORD_PTR user, DWORD index, void* data,
                                 DWORD frames);
    // The device closed without being asked (it went away).
    void deviceLost();

    MixerHost* mixer_;                 // not counted
    volatile DWORD state_ = 0;         // YQRPS_ bits
    LONG id_ = 0;                      // property 48
    LONG index_ = -1;                  // property 50
    DWORD kind_ = YQNK_INPUTPORT;      // property 15
    IAudioInputDevice* device_ = nullptr;
    HMIXER mixerHandle_ = nullptr;
    LineControl volume_, peakMeter_, mute_;
    DWORD hardwareMeter_ = 0, decibels_ = 0;
    double maxGain_ = 4.0;
    BOOL muted_ = FALSE;
    // The software meter: per channel the largest peak and the clip flags
    // since the last read, and the values last reported.
    CRITICAL_SECTION meterLock_;
    float pendingPeak_[2] = {};
    DWORD pendingClip_[2] = {};
    bool pending_ = false;
    float lastPeak_[2] = {};
    WAVEFORMATEX recordFormat_{};
    WAVEFORMATEX openedFormat_{};
    WAVEFORMATEX callbackFormat_{};
    YQRECORDPORTCALLBACK callback_ = nullptr;
    void* context_ = nullptr;
    LONG attachments_ = 0;
    char name_[32] = {};
    LONG minChannels_ = 1, maxChannels_ = 2;
    volatile LONGLONG deviceBase_ = 0, recordStart_ = 0, recordPosition_ = 0;
    LONGLONG endTime_ = -1, endSample_ = -1;
    tPLAYREGION region_{};
    LONG opens_ = 0;
    bool streamOpen_ = false;
    volatile LONG closing_ = 0;        // the port closes its device itself
    volatile LONG lost_ = 0;           // the device went away while open
    const MixerLineApi* api_ = nullptr;  // the mixer functions of this port's line
};

HRESULT RecordPort_Create(MixerHost* mixer, LONG id, IAudioInputDevice* device, RecordPort** out);

}  // namespace talunk::engine

// wavedevice.h - what every wave device shares (internal): identity and
// capabilities, notification sinks, numbered parameters, registry settings
// and the mapping of multimedia results.
#pragma once
#include <windows.h>
#include <mmsystem.h>
#include <new>
#include "talunk/audiodevice.h"
#include "talunk/guids.h"
#include "common/comobject.h"
#include "common/lock.h"

namespace talunk::engine {

using talun::GlobalObject;
using talun::Lock;

// Result of a multimedia call as the engine reports it.
HRESULT mapMmResult(MMRESULT mr);
// Language string of the open failure for an output or an input.
UINT openFailureText(MMRESULT mr, bool output);
// Adds a line to the error details: the text (with the device name) and the result.
void addOpenFailure(HRESULT hr, UINT textId, const char* deviceName);
// A failure the engine goes on after: written to the kernel's debug log and
// added to the error details, so that the program's next error box shows it.
void reportEngineFailure(HRESULT hr, const char* text);
// The kernel's language string by number (copied, so later look-ups do not wrap it).
void kernelString(UINT id, char* buffer, int size);
// Milliseconds of the kernel clock.
DWORD systemMs();
// Samples of a 100 ns time at a rate: trunc(t * 1e-7 * rate + 0.5).
INT64 timeToFrames(INT64 time, double rate);
// The 24-bit adjustment of a format: PCM stereo, packed or in 32-bit containers.
void adjust24(WAVEFORMATEX* wfx, bool packed);
bool is24(const WAVEFORMATEX* wfx);

// One advised sink.
struct SinkNode {
    IAudioDeviceSink* sink;
    DWORD cookie;
    DWORD_PTR user;
    SinkNode* next;
};
// A list of advised sinks: appended with a cookie one above the last one's
// (0 for the first), removed by cookie (an unknown cookie is no error).
HRESULT adviseSink(SinkNode** list, IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie);
HRESULT unadviseSink(SinkNode** list, DWORD cookie);
void releaseSinks(SinkNode** list);

// State and services common to every wave device.
class DeviceCommon {
public:
    DeviceCommon();
    ~DeviceCommon();

    HRESULT advise(IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie);
    HRESULT unadvise(DWORD cookie);
    HRESULT getName(WCHAR* name) const;
    enum Event { Opened, Closed, Started, Cued, Stopped, SettingsChanged, Serviced };
    void notify(IUnknown* device, Event ev, INT64 time = 0, DWORD command = 0);
    // Common parameters: S_OK/S_FALSE when handled, E_NOTIMPL when the id is not common.
    HRESULT getCommonParam(DWORD id, void* value, bool nullDevice) const;
    HRESULT setCommonParam(DWORD id, void* value, bool nullDevice);
    // Registry settings under "Kernel\Audio\Hardware\Wave\Outputs|Inputs\<name>".
    HRESULT saveSettings(bool output, const DWORD* noPreroll);
    HRESULT loadSettings(bool output, DWORD* noPreroll);
    void settingsKey(bool output, char* key, size_t size) const;
    void releaseMaster();
    // Takes a new master: this device itself sets the this-device-is-master
    // flag, another one is kept by its output and input interfaces.
    void setMaster(IUnknown* self, IUnknown* device);
    // The driver position in bytes made into the reported one: interpolated
    // between coarse driver steps, moved by the bias, limited to the bytes
    // given (when limit >= 0), never backwards.  Under the position lock.
    INT64 adjustPosition(INT64 bytes, INT64 limit);
    void clearInterpolation();
    // Reference clock in milliseconds, or the kernel clock.
    DWORD clockMs() const;

    volatile DWORD flags = 0;
    LONG deviceId = -1;
    char name[32] = {};
    DWORD manufacturer = 0, product = 0, versionMajor = 0, versionMinor = 0, formats = 0, channels = 0;
    DWORD support = 0;
    DWORD interpolate = 0;
    LONG bias = 0;
    DWORD preferPacked = 0;
    DWORD stored68 = 0;
    WAVEFORMATEX format = {};
    BYTE* block = nullptr;  // parameter 256
    DWORD blockSize = 0;
    SinkNode* sinks = nullptr;
    IAudioOutputDevice* masterOut = nullptr;
    IAudioInputDevice* masterIn = nullptr;
    DWORD selfMaster = 0;
    IClock* clock = nullptr;
    CRITICAL_SECTION mainLock;
    CRITICAL_SECTION positionLock;
    INT64 lastRaw = -1;       // last raw driver position in bytes, -1 when unknown
    DWORD lastRawTime = 0;    // kernel milliseconds of that reading
    INT64 lastReported = -1;  // last reported position in bytes
};

// Reads or writes a little-endian field list from or to a stream.
class FieldStream {
public:
    explicit FieldStream(IStream* s) : s_(s) {}
    bool get(void* p, ULONG n)
    {
        ULONG got = 0;
        return s_ && SUCCEEDED(s_->Read(p, n, &got)) && got == n;
    }
    bool put(const void* p, ULONG n)
    {
        ULONG done = 0;
        return s_ && SUCCEEDED(s_->Write(p, n, &done)) && done == n;
    }
    template <class T> bool get(T& v) { return get(&v, sizeof v); }
    template <class T> bool put(const T& v) { return put(&v, sizeof v); }
private:
    IStream* s_;
};

// A double read from a record is kept only when finite and within range.
double clampedDouble(double v, double lo, double hi, double fallback);

using talun::ComObject;

// The first operations of every wave device, written once for outputs and inputs.
template <class Iface>
class WaveDeviceBase : public ComObject<Iface> {
public:
    HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) override
    {
        if (!clsid)
            return E_POINTER;
        *clsid = CLSID_YqKernel;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE IsDirty() override { return S_OK; }
    HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie) override
    {
        return c.advise(sink, user, cookie);
    }
    HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) override { return c.unadvise(cookie); }
    HRESULT STDMETHODCALLTYPE ReservedA(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE ReservedB(DWORD) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) override { return c.getName(name); }

    DeviceCommon c;

protected:
    void notify(DeviceCommon::Event ev, INT64 time = 0, DWORD command = 0)
    {
        c.notify(static_cast<Iface*>(this), ev, time, command);
    }
};

}  // namespace talunk::engine

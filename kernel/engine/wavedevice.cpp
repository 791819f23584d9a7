// wavedevice.cpp - services shared by the wave devices: sinks, common
// parameters, per-device registry settings and multimedia result mapping.
#include "wavedevice.h"

#include <math.h>
#include <stdio.h>
#include <string.h>

#include "talunk/debug.h"
#include "talunk/errorhandler.h"
#include "talunk/language.h"
#include "talunk/metrics.h"
#include "talunk/printf.h"
#include "talunk/timer.h"
#include "kernelstate.h"

namespace talunk::engine {

// The mapping loses detail: MMSYSERR_ERROR and MMSYSERR_ALLOCATED share one result, as do
// MMSYSERR_NOTSUPPORTED and WAVERR_BADFORMAT, and unlisted codes become E_UNEXPECTED. Code that
// must tell these apart has to look at the MMRESULT itself.
HRESULT mapMmResult(MMRESULT mr)
{
    switch (mr) {
    case MMSYSERR_NOERROR: return S_OK;
    case MMSYSERR_ERROR:
    case MMSYSERR_ALLOCATED: return YQ_E_INPUTOPEN;
    case MMSYSERR_BADDEVICEID: return YQ_E_BADDEVICEID;
    case MMSYSERR_NODRIVER: return YQ_E_NODRIVER;
    case MMSYSERR_NOMEM: return E_OUTOFMEMORY;
    case MMSYSERR_NOTSUPPORTED:
    case WAVERR_BADFORMAT: return YQ_E_FORMATREFUSED;
    default: return E_UNEXPECTED;
    }
}

// The cases differ from those of mapMmResult: MMSYSERR_BADDEVICEID and MMSYSERR_NOTSUPPORTED have
// no text of their own here and take the default one.
UINT openFailureText(MMRESULT mr, bool output)
{
    switch (mr) {
    case MMSYSERR_ERROR:
    case MMSYSERR_ALLOCATED: return output ? 10008 : 10001;
    case MMSYSERR_NODRIVER: return output ? 10010 : 10003;
    case MMSYSERR_NOMEM: return output ? 10005 : 10004;
    case WAVERR_BADFORMAT: return output ? 10007 : 10000;
    default: return output ? 10006 : 10002;
    }
}

void kernelString(UINT id, char* buffer, int size)
{
    // Emptied first, so that the caller reads an empty string when no language is loaded; size
    // must therefore be at least 1.
    buffer[0] = 0;
    if (kernelState().language)
        YqLoadString(kernelState().language, id, buffer, size);
}

void addOpenFailure(HRESULT hr, UINT textId, const char* deviceName)
{
    char format[256], text[512];
    kernelString(textId, format, sizeof format);
    // The texts hold one "%s" for the device name; anything else is copied as it stands.
    const char* s = strstr(format, "%s");
    // The device name is spliced in by hand instead of using the language text as a printf format,
    // so any other percent sign in that text stays plain text and cannot read arguments that were
    // not passed.
    if (s)
        snprintf(text, sizeof text, "%.*s%s%s", (int)(s - format), format, deviceName, s + 2);
    else
        snprintf(text, sizeof text, "%s", format);
    YqErrorHandler_DetailsAddString(hr, "%s", text);
}

void reportEngineFailure(HRESULT hr, const char* text)
{
    char line[600];
    // Only the log line carries the result in hex; the error details receive it as a separate
    // argument.
    snprintf(line, sizeof line, "%s (0x%08lX)", text, (unsigned long)hr);
    YqDebugString(line, TRUE, YQDEBUG_TARGET_LOG);
    YqErrorHandler_DetailsAddString(hr, "%s", text);
}

DWORD systemMs() { return YqGetMillisec(); }

// Adding 0.5 before the cast rounds times from 0 upwards to the nearest frame: at 44100 Hz, 100
// units give 0.441 + 0.5, so 0 frames, and 120 units give 0.529 + 0.5, so 1 frame.
INT64 timeToFrames(INT64 time, double rate) { return (INT64)((double)time * 1e-7 * rate + 0.5); }

bool is24(const WAVEFORMATEX* wfx) { return wfx->wBitsPerSample == 24; }

void adjust24(WAVEFORMATEX* wfx, bool packed)
{
    wfx->wFormatTag = WAVE_FORMAT_PCM;
    wfx->nChannels = 2;
    wfx->cbSize = 0;
    wfx->wBitsPerSample = 24;
    // Two channels of 3 bytes, or of 4 with the padding byte. The sample rate is kept from the
    // caller and must be set before the call, since the byte rate follows from it: 48000 Hz gives
    // 288000 packed and 384000 otherwise.
    wfx->nBlockAlign = packed ? 6 : 8;
    wfx->nAvgBytesPerSec = wfx->nBlockAlign * wfx->nSamplesPerSec;
}

double clampedDouble(double v, double lo, double hi, double fallback)
{
    // Tested first because a NaN compares false with both limits and would come back unchanged. An
    // infinity also gives the fallback, not the nearer limit.
    if (!isfinite(v))
        return fallback;
    return v < lo ? lo : (v > hi ? hi : v);
}

DeviceCommon::DeviceCommon()
{
    InitializeCriticalSection(&mainLock);
    InitializeCriticalSection(&positionLock);
    format.wFormatTag = WAVE_FORMAT_PCM;
    format.nChannels = 2;
    format.nSamplesPerSec = 44100;
    format.wBitsPerSample = 16;
    format.nBlockAlign = 4;
    format.nAvgBytesPerSec = 176400;
}

DeviceCommon::~DeviceCommon()
{
    releaseSinks(&sinks);
    releaseMaster();
    if (clock)
        clock->Release();
    delete[] block;
    DeleteCriticalSection(&mainLock);
    DeleteCriticalSection(&positionLock);
}

void DeviceCommon::releaseMaster()
{
    if (masterOut)
        masterOut->Release();
    if (masterIn)
        masterIn->Release();
    // Cleared so that a later call, from setMaster or the destructor, does not release the same
    // references again.
    masterOut = nullptr;
    masterIn = nullptr;
}

void DeviceCommon::setMaster(IUnknown* self, IUnknown* device)
{
    releaseMaster();
    selfMaster = 0;
    if (!device)
        return;
    // COM guarantees one IUnknown pointer per object, so only these pointers tell whether both
    // arguments are the same device; pointers to other interfaces may differ.
    IUnknown *me = nullptr, *other = nullptr;
    self->QueryInterface(IID_IUnknown, (void**)&me);
    device->QueryInterface(IID_IUnknown, (void**)&other);
    if (me == other) {
        // Only the flag is set; a reference to itself would keep the device alive for good.
        selfMaster = 1;
    } else {
        device->QueryInterface(IID_IAudioOutputDevice, (void**)&masterOut);
        device->QueryInterface(IID_IAudioInputDevice, (void**)&masterIn);
    }
    if (me)
        me->Release();
    if (other)
        other->Release();
}

void DeviceCommon::clearInterpolation()
{
    EnterCriticalSection(&positionLock);
    // Forgetting the last reported position also lifts the floor in adjustPosition, so positions
    // may start again from 0.
    lastRaw = -1;
    lastRawTime = 0;
    lastReported = -1;
    LeaveCriticalSection(&positionLock);
}

INT64 DeviceCommon::adjustPosition(INT64 bytes, INT64 limit)
{
    const DWORD ba = format.nBlockAlign ? format.nBlockAlign : 1;
    if (interpolate) {
        DWORD now = systemMs();
        // A changed driver position restarts the interpolation from that reading; only a repeated
        // one is moved on by the time passed.
        if (lastRaw < 0 || bytes != lastRaw) {
            lastRaw = bytes;
            lastRawTime = now;
        } else {
            // The unsigned 32-bit difference stays right when the millisecond counter wraps: from
            // 0xFFFFFFFB to 5 is 10 ms.
            INT64 elapsed = (INT64)(DWORD)(now - lastRawTime);
            // Dividing before multiplying by the block size adds whole frames only: 10 ms at 44100
            // Hz is 441 frames, or 1764 bytes with 4-byte blocks.
            bytes += ((INT64)format.nSamplesPerSec * elapsed / 1000) * ba;
        }
    }
    // The bias counts steps of 512 bytes and may be negative, hence the floor at 0: a bias of -2
    // turns 600 into -424, reported as 0.
    bytes += (INT64)bias * 512;
    if (bytes < 0)
        bytes = 0;
    if (limit >= 0 && bytes > limit)
        bytes = limit;
    if (lastReported >= 0 && bytes < lastReported)
        bytes = lastReported;
    else
        lastReported = bytes;
    return bytes;
}

DWORD DeviceCommon::clockMs() const
{
    DWORD ms = 0;
    // Any result other than S_OK, success codes included, falls back to the kernel clock.
    if (clock && clock->GetTimeMs(&ms) == S_OK)
        return ms;
    return systemMs();
}

HRESULT adviseSink(SinkNode** list, IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie)
{
    if (!sink || !cookie)
        return E_POINTER;
    SinkNode** tail = list;
    SinkNode* last = nullptr;
    while (*tail) {
        last = *tail;
        tail = &(*tail)->next;
    }
    // Since nodes are appended, cookies rise along the list and stay unique in it: with 0 and 2
    // left after removing 1, the next is 3.
    SinkNode* n = new (std::nothrow) SinkNode{sink, last ? last->cookie + 1 : 0, user, nullptr};
    if (!n)
        return E_OUTOFMEMORY;
    // Taken only once the node exists, so a failed allocation leaves both the list and the sink's
    // count as they were.
    sink->AddRef();
    *tail = n;
    *cookie = n->cookie;
    return S_OK;
}

HRESULT unadviseSink(SinkNode** list, DWORD cookie)
{
    // Walking the links rather than the nodes lets the first node be removed like any other.
    for (SinkNode** p = list; *p; p = &(*p)->next) {
        if ((*p)->cookie == cookie) {
            SinkNode* n = *p;
            *p = n->next;
            n->sink->Release();
            delete n;
            break;
        }
    }
    return S_OK;
}

void releaseSinks(SinkNode** list)
{
    while (*list) {
        SinkNode* n = *list;
        *list = n->next;
        n->sink->Release();
        delete n;
    }
}

HRESULT DeviceCommon::advise(IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie)
{
    return adviseSink(&sinks, sink, user, cookie);
}

HRESULT DeviceCommon::unadvise(DWORD cookie)
{
    return unadviseSink(&sinks, cookie);
}

HRESULT DeviceCommon::getName(WCHAR* out) const
{
    if (!out)
        return E_POINTER;
    out[0] = 0;
    // The caller's buffer must hold 32 characters.
    int n = MultiByteToWideChar(CP_ACP, 0, name, -1, out, 32);
    // The count n includes the terminator: "ABC" gives 4 and ends at index 3. A failed conversion
    // gives 0 and leaves an empty name.
    out[n > 0 ? (n < 32 ? n - 1 : 31) : 0] = 0;
    return S_OK;
}

void DeviceCommon::notify(IUnknown* device, Event ev, INT64 time, DWORD command)
{
    // Sinks are called directly on the calling thread, in the order they were advised; time
    // reaches only OnStarted and command only OnServiced.
    for (SinkNode* n = sinks; n; n = n->next) {
        IAudioDeviceSink* s = n->sink;
        switch (ev) {
        case Opened: s->OnOpened(device, n->user); break;
        case Closed: s->OnClosed(device, n->user); break;
        case Started: s->OnStarted(device, time, n->user); break;
        case Cued: s->OnCued(device, 0, n->user); break;
        case Stopped: s->OnStopped(device, 0, n->user); break;
        case SettingsChanged: s->OnSettingsChanged(device, 0, 0, n->user); break;
        case Serviced: s->OnServiced(device, n->user, command); break;
        }
    }
}

HRESULT DeviceCommon::getCommonParam(DWORD id, void* value, bool nullDevice) const
{
    DWORD* v = (DWORD*)value;
    switch (id) {
    case YQADP_DEVICEID: *(LONG*)v = deviceId; return S_OK;
    case YQADP_MANUFACTURER: *v = nullDevice ? 0 : manufacturer; return S_OK;
    case YQADP_PRODUCT: *v = nullDevice ? 0 : product; return S_OK;
    case YQADP_VERSIONMAJOR: *v = nullDevice ? 0 : versionMajor; return S_OK;
    case YQADP_VERSIONMINOR: *v = nullDevice ? 0 : versionMinor; return S_OK;
    case YQADP_FORMATS: *v = nullDevice ? 0 : formats; return S_OK;
    case YQADP_MAXCHANNELS: *v = nullDevice ? 2 : channels; return S_OK;
    case YQADP_INTERPOLATE: *v = interpolate; return S_OK;
    case YQADP_FLAGS: *v = flags; return S_OK;
    case YQADP_BIAS: *(LONG*)v = bias; return S_OK;
    case YQADP_SETTINGS: {
        if (nullDevice)
            return S_FALSE;
        // The stored block is copied up to the caller's capacity; the size
        // written back is the full size of the stored block.
        YQDEVICEBLOCK* b = (YQDEVICEBLOCK*)value;
        if (!block) {
            b->data = nullptr;
            b->size = 0;
            return S_OK;
        }
        if (!b->data)
            return E_POINTER;
        // With room for 16 bytes and 40 stored, 16 are copied and size becomes 40, which tells the
        // caller that the block was cut.
        DWORD n = b->size < blockSize ? b->size : blockSize;
        memcpy(b->data, block, n);
        b->size = blockSize;
        return S_OK;
    }
    default: return E_NOTIMPL;
    }
}

HRESULT DeviceCommon::setCommonParam(DWORD id, void* value, bool nullDevice)
{
    switch (id) {
    case YQADP_INTERPOLATE: interpolate = *(DWORD*)value ? 1 : 0; return S_OK;
    case YQADP_BIAS: bias = *(LONG*)value; return S_OK;
    case YQADP_PACKED24:
        if (nullDevice)
            return S_FALSE;
        preferPacked = *(DWORD*)value ? 1 : 0;
        return S_OK;
    case YQADP_PARAM68:
        if (nullDevice)
            return S_FALSE;
        stored68 = *(DWORD*)value;
        return S_OK;
    case YQADP_SETTINGS: {
        if (nullDevice)
            return S_FALSE;
        const YQDEVICEBLOCK* b = (const YQDEVICEBLOCK*)value;
        if (b->size && !b->data)
            return E_POINTER;
        // The copy is complete before the old block goes, so running out of memory keeps the old
        // settings. A size of 0 drops the block.
        BYTE* copy = nullptr;
        if (b->size) {
            copy = new (std::nothrow) BYTE[b->size];
            if (!copy)
                return E_OUTOFMEMORY;
            memcpy(copy, b->data, b->size);
        }
        delete[] block;
        block = copy;
        blockSize = b->size;
        return S_OK;
    }
    default: return E_NOTIMPL;
    }
}

void DeviceCommon::settingsKey(bool output, char* key, size_t size) const
{
    // A name reported by a driver must not address another key.
    char safe[32];
    size_t i = 0;
    for (; i < sizeof safe - 1 && name[i]; ++i)
        safe[i] = name[i] == '\\' ? '_' : name[i];
    safe[i] = 0;
    // The name is at most 31 characters, so the longest key has 66 and fits the 128 bytes of the
    // callers. An output named "A\B" ends in "Outputs\A_B".
    snprintf(key, size, "%s\\%s\\%s", "Kernel\\Audio\\Hardware\\Wave", output ? "Outputs" : "Inputs", safe);
}

HRESULT DeviceCommon::saveSettings(bool output, const DWORD* noPreroll)
{
    char key[128];
    settingsKey(output, key, sizeof key);
    HYQMETRIC m = nullptr;
    HRESULT hr = YqMetric_Open(&m, "Talun", 0x010000D0, key);
    if (FAILED(hr))
        return hr;
    // These four values identify the device; loadSettings compares them before it takes over the
    // rest.
    YqSetMetric(m, 10001, manufacturer);
    YqSetMetric(m, 10002, product);
    YqSetMetric(m, 10003, versionMajor);
    YqSetMetric(m, 10004, versionMinor);
    YqSetMetric(m, 10005, interpolate);
    if (output)
        YqSetMetric(m, 10006, noPreroll ? *noPreroll : 0);
    // A negative bias is stored as its unsigned bit pattern, -3 as 0xFFFFFFFD, and loadSettings
    // casts it back.
    YqSetMetric(m, 10007, (DWORD)bias);
    return YqMetric_Close(m);
}

HRESULT DeviceCommon::loadSettings(bool output, DWORD* noPreroll)
{
    char key[128];
    settingsKey(output, key, sizeof key);
    HYQMETRIC m = nullptr;
    HRESULT hr = YqMetric_Open(&m, "Talun", 0x010000D0, key);
    if (FAILED(hr))
        return hr;
    // Settings of another device model or driver version are ignored.
    if (YqGetMetric(m, 10001) == manufacturer && YqGetMetric(m, 10002) == product &&
        YqGetMetric(m, 10003) == versionMajor && YqGetMetric(m, 10004) == versionMinor) {
        interpolate = YqGetMetric(m, 10005) ? 1 : 0;
        if (output && noPreroll)
            *noPreroll = YqGetMetric(m, 10006) ? 1 : 0;
        bias = (LONG)YqGetMetric(m, 10007);
    }
    // On a mismatch the current values stay and the result is still that of the close, so success
    // does not mean that settings were taken over.
    return YqMetric_Close(m);
}

}  // namespace talunk::engine

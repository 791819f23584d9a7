// waveout.cpp - the wave output device: open, pre-roll, start and stop,
// the playback thread that keeps the driver supplied, the play position and
// rate matching.  A null output runs the same object without a driver,
// paced by the kernel's millisecond clock.
#include "waveout.h"

#include <math.h>
#include <string.h>

#include "talunk/audioformat.h"
#include "talunk/debug.h"
#include "talunk/language.h"

namespace talunk::engine {

namespace {

// Waits that the engine bounds: a stalled thread or client answers E_UNEXPECTED.
constexpr DWORD kWaitLimitMs = 20000;
constexpr INT64 kMinPerBuffer = 8192;

// The record written by Save and read by Load, 80 bytes, field by field.
#pragma pack(push, 1)
struct OutputRecord {
    DWORD version;
    double measuredRate;
    double clockRate;
    DWORD interpolate;
    double ratio;
    double clockRatio;
    double minRatio;
    DWORD selfMaster;
    DWORD reserved1;
    double maxDeviation;
    double reserved2;
    DWORD noPreroll;
    LONG bias;
};
#pragma pack(pop)
static_assert(sizeof(OutputRecord) == 80, "output device record is 80 bytes");

double limitRatio(double r, double minRatio)
{
    if (!isfinite(r))
        return 1.0;
    double hi = 2.0 - minRatio;
    return r < 0.1 ? 0.1 : (r > hi ? hi : r);
}

}  // namespace

WaveOut::WaveOut(LONG id, bool nullDevice) : null_(nullDevice)
{
    c.deviceId = id;
}

WaveOut::~WaveOut()
{
    // The last reference is gone: the client cannot refuse the close any more.
    callback_ = nullptr;
    if (c.flags & YQWAVE_OPEN)
        Close();
    if (resampler_)
        YqAudio_ResampleClose(resampler_);
}

BOOL WaveOut::initFromCaps()
{
    minRequest_ = 256;
    granularity_ = 1;
    if (null_) {
        kernelString(c.deviceId == -1 ? 10011 : 10012, c.name, sizeof c.name);
        c.interpolate = 0;
        return TRUE;
    }
    WAVEOUTCAPSA caps = {};
    MMRESULT mr = waveOutGetDevCapsA((UINT_PTR)(INT_PTR)c.deviceId, &caps, sizeof caps);
    if (mr != MMSYSERR_NOERROR)
        return FALSE;
    lstrcpynA(c.name, caps.szPname, sizeof c.name);
    c.manufacturer = caps.wMid;
    c.product = caps.wPid;
    c.versionMajor = HIBYTE(LOWORD(caps.vDriverVersion));
    c.versionMinor = LOBYTE(LOWORD(caps.vDriverVersion));
    c.formats = caps.dwFormats;
    c.channels = caps.wChannels;
    c.support = caps.dwSupport;
    c.interpolate = (caps.dwSupport & WAVECAPS_SAMPLEACCURATE) ? 0 : 1;
    return TRUE;
}

// ---- persisted record ------------------------------------------------------

HRESULT WaveOut::Load(IStream* stream)
{
    FieldStream s(stream);
    DWORD version = 0;
    if (!s.get(version))
        return S_FALSE;
    if (version != 0)
        return S_OK;
    OutputRecord r = {};
    if (!s.get((BYTE*)&r + 4, sizeof r - 4))
        return S_FALSE;
    // Values from a stream are kept only when they make sense.
    measuredRate_ = clampedDouble(r.measuredRate, 0.0, 1e6, 0.0);
    clockRate_ = clampedDouble(r.clockRate, 0.0, 1e6, 0.0);
    c.interpolate = r.interpolate ? 1 : 0;
    minRatio_ = clampedDouble(r.minRatio, 0.1, 1.0, 0.25);
    ratio_ = null_ ? clampedDouble(r.ratio, 0.1, 2.0, 1.0) : limitRatio(clampedDouble(r.ratio, 0.1, 2.0, 1.0), minRatio_);
    clockRatio_ = clampedDouble(r.clockRatio, 0.1, 2.0, 1.0);
    c.selfMaster = r.selfMaster ? 1 : 0;
    maxDeviation_ = clampedDouble(r.maxDeviation, 0.0, 0.5, 0.1);
    reserved09_ = clampedDouble(r.reserved2, 0.0, 1.0, 0.9);
    noPreroll_ = r.noPreroll ? 1 : 0;
    c.bias = r.bias;
    return S_OK;
}

HRESULT WaveOut::Save(IStream* stream, BOOL)
{
    OutputRecord r = {};
    r.version = 0;
    r.measuredRate = measuredRate_;
    r.clockRate = clockRate_;
    r.interpolate = c.interpolate;
    r.ratio = ratio_;
    r.clockRatio = clockRatio_;
    r.minRatio = minRatio_;
    r.selfMaster = c.selfMaster;
    r.maxDeviation = maxDeviation_;
    r.reserved2 = reserved09_;
    r.noPreroll = noPreroll_;
    r.bias = c.bias;
    return FieldStream(stream).put(&r, sizeof r) ? S_OK : STG_E_WRITEFAULT;
}

HRESULT WaveOut::GetSizeMax(UINT64* size)
{
    if (!size)
        return E_POINTER;
    *size = sizeof(OutputRecord);
    return S_OK;
}

// ---- formats ---------------------------------------------------------------

MMRESULT WaveOut::queryFormat(const WAVEFORMATEX* wfx)
{
    if (null_)
        return MMSYSERR_NOERROR;
    WAVEFORMATEX f = *wfx;
    if (f.wFormatTag == 0xFE00)
        f.wFormatTag = WAVE_FORMAT_PCM;
    f.cbSize = 0;
    return waveOutOpen(nullptr, (UINT)(INT_PTR)c.deviceId, &f, 0, 0, WAVE_FORMAT_QUERY);
}

HRESULT WaveOut::testAdjusted(WAVEFORMATEX* wfx)
{
    if (!is24(wfx))
        return mapMmResult(queryFormat(wfx));
    bool packed = c.preferPacked != 0;
    adjust24(wfx, packed);
    MMRESULT mr = queryFormat(wfx);
    if (mr == MMSYSERR_NOERROR)
        return S_OK;
    adjust24(wfx, !packed);
    return mapMmResult(queryFormat(wfx));
}

HRESULT WaveOut::TestFormat(const WAVEFORMATEX* format)
{
    if (!format)
        return E_POINTER;
    if (null_)
        return S_OK;
    WAVEFORMATEX f = *format;
    return testAdjusted(&f);
}

HRESULT WaveOut::GetNearestFormat(WAVEFORMATEX* out, const WAVEFORMATEX* in)
{
    if (!out || !in)
        return E_POINTER;
    if (null_) {
        *out = *in;
        return S_OK;
    }
    DWORD rate = in->nSamplesPerSec;
    WORD bits = in->wBitsPerSample;
    WORD ch = in->nChannels;
    if (c.channels && ch > c.channels)
        ch = (WORD)c.channels;
    if (!ch)
        ch = 1;
    // Each candidate is tried once: the sequence can come back to a format
    // already refused, and then the search ends without a result.
    struct Tried { DWORD rate; WORD bits; };
    Tried tried[32];
    int nTried = 0;
    for (;;) {
        for (int i = 0; i < nTried; ++i)
            if (tried[i].rate == rate && tried[i].bits == bits)
                return YQ_E_FORMATREFUSED;
        if (nTried == 32)
            return YQ_E_FORMATREFUSED;
        tried[nTried++] = {rate, bits};
        WAVEFORMATEX f = {};
        f.wFormatTag = WAVE_FORMAT_PCM;
        f.nChannels = ch;
        f.nSamplesPerSec = rate;
        f.wBitsPerSample = bits;
        f.nBlockAlign = (WORD)(ch * (bits / 8));
        f.nAvgBytesPerSec = rate * f.nBlockAlign;
        if (f.nBlockAlign && queryFormat(&f) == MMSYSERR_NOERROR) {
            *out = f;
            return S_OK;
        }
        if (bits > 32)
            bits = 32;
        else if (bits == 32)
            bits = 24;
        else if (bits == 24)
            bits = 16;
        else if (bits == 16)
            bits = 8;
        else if (bits == 8) {
            bits = 24;
            switch (rate) {
            case 8000: case 32000: case 48000: rate = 44100; break;
            case 11025: rate = 8000; break;
            case 22050: case 44100: case 96000: rate /= 2; break;
            default: break;
            }
        } else {
            return YQ_E_FORMATREFUSED;
        }
    }
}

// ---- open and close --------------------------------------------------------

void WaveOut::freeBuffers()
{
    if (data_) {
        for (DWORD i = 0; i < nBuffers_; ++i)
            if (data_[i]) {
                HGLOBAL mem = GlobalHandle(data_[i]);
                GlobalUnlock(mem);
                GlobalFree(mem);
            }
        delete[] data_;
    }
    delete[] headers_;
    data_ = nullptr;
    headers_ = nullptr;
    nBuffers_ = 0;
    bufferBytes_ = 0;
    next_ = 0;
}

bool WaveOut::endThread()
{
    bool ended = true;
    if (thread_) {
        SetEvent(wake_);
        // A thread that does not end in time still uses the device's state,
        // which is then left allocated for it.
        ended = WaitForSingleObject(thread_, kWaitLimitMs) == WAIT_OBJECT_0;
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    if (ended && wake_)
        CloseHandle(wake_);
    wake_ = nullptr;
    return ended;
}

HRESULT WaveOut::Open(WAVEFORMATEX* format, void** buffers, DWORD* frames, DWORD* count, INT64* latency,
                      YQWAVEOUTCALLBACK callback, DWORD_PTR user)
{
    if (!format || !callback)
        return E_POINTER;
    Lock lock(c.mainLock);
    if (c.flags & YQWAVE_OPEN)
        return YQ_E_DEVICEOPEN;
    if (!format->nSamplesPerSec || !format->nBlockAlign)
        return E_INVALIDARG;
    if (!null_) {
        HRESULT hr = testAdjusted(format);
        if (FAILED(hr)) {
            addOpenFailure(hr, 10007, c.name);
            return hr;
        }
    }
    WAVEFORMATEX f = *format;
    f.cbSize = 0;
    nonPcm_ = (f.wFormatTag != WAVE_FORMAT_PCM && f.wFormatTag != 0xFE00) ? 1 : 0;
    if (f.wFormatTag == 0xFE00)
        f.wFormatTag = WAVE_FORMAT_PCM;
    if (nonPcm_)
        ratio_ = 1.0;
    const double rate = (double)f.nSamplesPerSec;
    const DWORD ba = f.nBlockAlign;

    INT64 target = 0, capacity = 0, per = 0;
    DWORD n = 0;
    if (latency) {
        if (buffers || count)
            return E_INVALIDARG;
        if (*latency <= 0)
            return E_INVALIDARG;
        target = timeToFrames(*latency, rate);
        n = bufferCount_ < 2 ? 2 : bufferCount_;
        per = target / n;
        if (per < kMinPerBuffer)
            per = kMinPerBuffer;
        while ((INT64)n * per < target)
            ++n;
        minRequest_ = (DWORD)((per / 2) / n);
        capacity = (INT64)((double)per / minRatio_);
        if (frames && (INT64)(*frames / n) + per > capacity)
            capacity = (INT64)(*frames / n) + per;
    } else {
        if (!buffers || !frames || !count)
            return E_INVALIDARG;
        if (*count < 2 || !*frames)
            return E_INVALIDARG;
        n = *count;
        capacity = *frames;
        minRequest_ = (*frames / 2) / n;
    }
    if (n > 64 || capacity <= 0 || capacity * ba > 0x7FFFFFFF)
        return E_INVALIDARG;
    const DWORD bytes = (DWORD)(capacity * ba);

    data_ = new (std::nothrow) BYTE*[n]();
    if (!data_)
        return E_OUTOFMEMORY;
    nBuffers_ = n;
    DWORD allocated = 0;
    for (; allocated < n; ++allocated) {
        HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
        BYTE* p = mem ? (BYTE*)GlobalLock(mem) : nullptr;
        if (!p) {
            if (mem)
                GlobalFree(mem);
            break;
        }
        data_[allocated] = p;
    }
    if (allocated < 2) {
        freeBuffers();
        return E_OUTOFMEMORY;
    }
    nBuffers_ = allocated;
    if (latency && (INT64)allocated * capacity < target) {
        target = (INT64)allocated * capacity;
        *latency = (INT64)((double)target * 1e7 / rate);
    }
    headers_ = new (std::nothrow) WAVEHDR[allocated]();
    if (!headers_) {
        freeBuffers();
        return E_OUTOFMEMORY;
    }
    bufferBytes_ = bytes;
    if (!latency) {
        for (DWORD i = 0; i < allocated; ++i)
            buffers[i] = data_[i];
        for (DWORD i = allocated; i < *count; ++i)
            buffers[i] = nullptr;
        *count = allocated;
    }
    latencyMode_ = latency ? 1 : 0;
    target_ = target;
    perBuffer_ = latency ? target / allocated : 0;

    callback_ = callback;
    user_ = user;
    command_ = CmdIdle;
    c.flags |= YQWAVE_OPEN;
    c.format = f;
    wake_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    prerollDone_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    timeout_ = INFINITE;
    thread_ = wake_ && prerollDone_ ? CreateThread(nullptr, 0, threadMain, this, 0, &threadId_) : nullptr;
    auto failOpen = [&](HRESULT hr) {
        c.flags &= ~YQWAVE_OPEN;
        callback_ = nullptr;
        user_ = 0;
        command_ = CmdNone;
        endThread();
        if (prerollDone_)
            CloseHandle(prerollDone_);
        prerollDone_ = nullptr;
        freeBuffers();
        return hr;
    };
    if (!thread_)
        return failOpen(E_OUTOFMEMORY);

    if (!null_) {
        MMRESULT mr = waveOutOpen(&hwo_, (UINT)(INT_PTR)c.deviceId, &f, (DWORD_PTR)wake_, 0,
                                  CALLBACK_EVENT | WAVE_ALLOWSYNC);
        if (mr != MMSYSERR_NOERROR) {
            // A system sound may hold the device: silence it and try once more.
            MessageBeep(MB_OK);
            PlaySoundA(nullptr, nullptr, SND_SYNC);
            mr = waveOutOpen(&hwo_, (UINT)(INT_PTR)c.deviceId, &f, (DWORD_PTR)wake_, 0,
                             CALLBACK_EVENT | WAVE_ALLOWSYNC);
        }
        if (mr != MMSYSERR_NOERROR) {
            hwo_ = nullptr;
            HRESULT hr = mapMmResult(mr);
            addOpenFailure(hr, openFailureText(mr, true), c.name);
            return failOpen(hr);
        }
    }
    for (DWORD i = 0; i < allocated; ++i) {
        WAVEHDR* h = &headers_[i];
        h->lpData = (LPSTR)data_[i];
        h->dwBufferLength = bytes;
        h->dwUser = i;
        if (null_) {
            h->dwFlags = WHDR_PREPARED;
        } else {
            MMRESULT mr = waveOutPrepareHeader(hwo_, h, sizeof *h);
            if (mr != MMSYSERR_NOERROR) {
                for (DWORD k = 0; k < i; ++k)
                    waveOutUnprepareHeader(hwo_, &headers_[k], sizeof(WAVEHDR));
                command_ = CmdClosed;
                waveOutClose(hwo_);
                hwo_ = nullptr;
                return failOpen(mapMmResult(mr));
            }
        }
        h->dwBufferLength = 0;
    }
    next_ = 0;
    queued_ = 0;
    framesQueued_ = framesWritten_ = bytesWritten_ = 0;
    skipPending_ = skipped_ = 0;
    posOffset_ = frameBase_ = 0;
    produced_ = consumed_ = 0;
    unitsPerFrame_ = 1e7 / rate;
    c.clearInterpolation();
    if (!null_)
        waveOutPause(hwo_);

    if (!callback_(this, 0, user_, 0, nullptr, 0, 0)) {
        Close();
        return E_UNEXPECTED;
    }
    if (measuredRate_ <= 0.0)
        measuredRate_ = rate;
    if (!null_ && !nonPcm_) {
        if (resampler_)
            YqAudio_ResampleClose(resampler_);
        resampler_ = nullptr;
        YqAudio_ResampleOpen(&resampler_, YqAudio_GetSampleType(format), (int)f.nSamplesPerSec,
                             (int)f.nSamplesPerSec, f.nChannels, 1);
    }
    notify(DeviceCommon::Opened);
    return S_OK;
}

HRESULT WaveOut::Close()
{
    {
        Lock lock(c.mainLock);
        if (!(c.flags & YQWAVE_OPEN))
            return YQ_E_DEVICENOTOPEN;
        if (c.flags & (YQWAVE_RUNNING | YQWAVE_CUED))
            Stop();
        if (callback_ && !callback_(this, 1, user_, 0, nullptr, 0, 0))
            return E_UNEXPECTED;
        notify(DeviceCommon::Closed);
        timeout_ = INFINITE;
        ResetEvent(wake_);
        command_ = CmdClosing;
        for (DWORD i = 0; i < nBuffers_; ++i) {
            WAVEHDR* h = &headers_[i];
            h->dwBufferLength = bufferBytes_;
            if (null_) {
                h->dwFlags = 0;
                continue;
            }
            for (int tries = 0; tries < 3; ++tries) {
                MMRESULT mr = waveOutUnprepareHeader(hwo_, h, sizeof *h);
                if (mr != WAVERR_STILLPLAYING)
                    break;
                waveOutReset(hwo_);
            }
        }
        command_ = CmdClosed;
        if (hwo_)
            waveOutClose(hwo_);
        hwo_ = nullptr;
        command_ = CmdNone;
        c.flags &= ~(YQWAVE_OPEN | YQWAVE_RUNNING | YQWAVE_CUED | YQWAVE_ENDED);
    }
    const bool ended = endThread();
    callback_ = nullptr;
    user_ = 0;
    if (ended) {
        if (prerollDone_)
            CloseHandle(prerollDone_);
        freeBuffers();
    } else {
        YqDebugString("wave output: playback thread did not end; its buffers are kept", TRUE, YQDEBUG_TARGET_LOG);
        data_ = nullptr;
        headers_ = nullptr;
        nBuffers_ = 0;
    }
    prerollDone_ = nullptr;
    if (resampler_)
        YqAudio_ResampleClose(resampler_);
    resampler_ = nullptr;
    return S_OK;
}

// ---- start, stop, cue ------------------------------------------------------

double WaveOut::initialRatio()
{
    const double nominal = rate();
    if (c.clock) {
        double cr = clockRate_ > 0.0 ? clockRate_ : nominal;
        return 2.0 - cr / nominal;
    }
    if (c.selfMaster && measuredRate_ > 0.0)
        return 2.0 - measuredRate_ / nominal;
    return 1.0;
}

HRESULT WaveOut::Start(DWORD startMs)
{
    if (!(c.flags & YQWAVE_OPEN))
        return YQ_E_DEVICENOTOPEN;
    HRESULT result = S_OK;
    {
        Lock lock(c.mainLock);
        startMs_ = startMs;
        startFrames_ = timeToFrames((INT64)startMs * 10000, rate());
        if (framesQueued_ < target_ && !(c.flags & YQWAVE_CUED)) {
            // Not enough audio queued: pre-roll first; the thread starts the
            // device when the pre-roll is complete.
            if (!null_ && !nonPcm_)
                ratio_ = limitRatio(initialRatio(), minRatio_);
            c.clearInterpolation();
            abandoned_ = 0;
            c.flags |= YQWAVE_RUNNING | YQWAVE_CUED;
            ResetEvent(prerollDone_);
            command_ = CmdPreroll;
            SetEvent(wake_);
            return S_OK;
        }
        const bool wasCued = (c.flags & YQWAVE_CUED) != 0;
        command_ = CmdRun;
        c.flags = (c.flags & ~YQWAVE_CUED) | YQWAVE_RUNNING;
        INT64 dummy;
        readPosition(&dummy);
        if (!null_) {
            MMRESULT mr = waveOutRestart(hwo_);
            if (mr != MMSYSERR_NOERROR)
                return mapMmResult(mr);
        }
        if (wasCued && noPreroll_ && !null_) {
            bool first = true;
            for (DWORD k = 0; k < nBuffers_; ++k) {
                WAVEHDR* h = &headers_[(next_ + k) % nBuffers_];
                if (!h->dwBufferLength || (h->dwFlags & WHDR_INQUEUE))
                    continue;
                if (first) {
                    startTick_ = systemMs();
                    startMs_ = c.clockMs();
                    first = false;
                }
                INT64 held = h->dwBufferLength / blockAlign();
                framesQueued_ -= held;
                if (framesQueued_ < 0)
                    framesQueued_ = 0;
                writeLocked(h, held);
            }
            if (first) {
                startTick_ = systemMs();
                startMs_ = c.clockMs();
            }
            startFrames_ = timeToFrames((INT64)startMs_ * 10000, rate());
        } else if (wasCued && !null_) {
            startTick_ = systemMs();
            startMs_ = c.clockMs();
            startFrames_ = timeToFrames((INT64)startMs_ * 10000, rate());
        } else {
            // A null output keeps the caller's start time as its position origin.
            startTick_ = systemMs();
        }
        firstPos_ = -1;
        firstTick_ = 0;
        remembered_ = 0;
        lastEstimate_ = 0;
        adjust_ = 0.0;
        posOffset_ = 0;
        frameBase_ = 0;
        SetEvent(wake_);
    }
    if (callback_)
        callback_(this, 4, user_, 0, nullptr, 0, 0);
    notify(DeviceCommon::Started, (INT64)startMs * 10000);
    return result;
}

HRESULT WaveOut::Cue()
{
    if (!(c.flags & YQWAVE_OPEN))
        return YQ_E_DEVICENOTOPEN;
    if (!null_ && !nonPcm_ && (c.clock || c.selfMaster))
        ratio_ = limitRatio(initialRatio(), minRatio_);
    c.clearInterpolation();
    MMRESULT pause = MMSYSERR_NOERROR;
    bool wait = false;
    {
        Lock lock(c.mainLock);
        const bool wasRunning = (c.flags & YQWAVE_RUNNING) != 0;
        c.flags = (c.flags & ~YQWAVE_RUNNING) | YQWAVE_CUED;
        if (!null_) {
            pause = waveOutPause(hwo_);
            if (pause != MMSYSERR_NOERROR)
                return mapMmResult(pause);
        }
        if (wasRunning) {
            INT64 ahead = framesWritten_ - playedFrames();
            framesQueued_ = ahead > 0 ? ahead : 0;
        }
        if (framesQueued_ < target_) {
            abandoned_ = 0;
            ResetEvent(prerollDone_);
            command_ = CmdPreroll;
            SetEvent(wake_);
            wait = true;
        }
    }
    if (wait) {
        if (WaitForSingleObject(prerollDone_, kWaitLimitMs) != WAIT_OBJECT_0) {
            Lock lock(c.mainLock);
            c.flags &= ~YQWAVE_CUED;
            command_ = CmdRun;
            return E_UNEXPECTED;
        }
        if (abandoned_) {
            Lock lock(c.mainLock);
            c.flags &= ~YQWAVE_CUED;
            return YQ_E_PREROLLABANDONED;
        }
    }
    notify(DeviceCommon::Cued);
    return mapMmResult(pause);
}

HRESULT WaveOut::Stop()
{
    if (!(c.flags & YQWAVE_OPEN))
        return YQ_E_DEVICENOTOPEN;
    MMRESULT reset = MMSYSERR_NOERROR;
    {
        Lock lock(c.mainLock);
        if ((c.flags & YQWAVE_CUED) && command_ == CmdPreroll) {
            command_ = CmdRun;
            SetEvent(prerollDone_);
        }
        if (!null_) {
            // Measure the real rate of the device over the run.
            INT64 pos = playedFrames();
            DWORD elapsed = systemMs() - startTick_;
            double nominal = rate();
            double measured = elapsed ? (double)pos / (double)elapsed * 1000.0 : nominal;
            if (isfinite(measured) && measured > 0.0 && (c.flags & YQWAVE_RUNNING))
                measuredRate_ = measured;
            if (c.clock) {
                clockRate_ = measuredRate_;
                DWORD now = c.clockMs();
                LONG clockElapsed = (LONG)(now - startMs_);
                if (clockElapsed > 0) {
                    INT64 posMs = (INT64)((double)pos / nominal * 1000.0);
                    if (llabs(posMs - clockElapsed) < 200)
                        clockRate_ = (double)pos / clockElapsed * 1000.0;
                }
            }
        }
        c.flags &= ~(YQWAVE_RUNNING | YQWAVE_CUED | YQWAVE_ENDED);
        framesQueued_ = 0;
        framesWritten_ = 0;
        next_ = 0;
        queued_ = 0;
        timeout_ = INFINITE;
        command_ = CmdRun;
        c.clearInterpolation();
        if (!null_)
            reset = waveOutReset(hwo_);
        for (DWORD i = 0; i < nBuffers_; ++i) {
            headers_[i].dwFlags &= ~(WHDR_DONE | WHDR_INQUEUE);
            headers_[i].dwBufferLength = 0;
        }
    }
    if (!null_ && !nonPcm_) {
        const double nominal = rate();
        if (c.clock)
            clockRatio_ = limitRatio(2.0 - clockRate_ / nominal, minRatio_);
        else if (c.selfMaster)
            ratio_ = 2.0 - measuredRate_ / nominal;
        ratio_ = limitRatio(ratio_, minRatio_);
    }
    {
        Lock lock(c.mainLock);
        skipPending_ = skipped_ = 0;
        posOffset_ = frameBase_ = 0;
        bytesWritten_ = 0;
        timeout_ = INFINITE;
    }
    if (callback_)
        callback_(this, 5, user_, 0, nullptr, 0, 0);
    notify(DeviceCommon::Stopped);
    return mapMmResult(reset);
}

// ---- queueing --------------------------------------------------------------

WAVEHDR* WaveOut::findHeader(void* data)
{
    for (DWORD i = 0; i < nBuffers_; ++i)
        if (headers_[i].lpData == data)
            return &headers_[i];
    return nullptr;
}

HRESULT WaveOut::Write(void* data, DWORD frames)
{
    Lock lock(c.mainLock);
    if (!(c.flags & YQWAVE_OPEN))
        return YQ_E_DEVICENOTOPEN;
    WAVEHDR* h = findHeader(data);
    if (!h)
        return E_INVALIDARG;
    if (h->dwFlags & WHDR_INQUEUE)
        return E_ACCESSDENIED;
    return writeLocked(h, frames);
}

HRESULT WaveOut::writeLocked(WAVEHDR* h, INT64 frames)
{
    const DWORD ba = blockAlign();
    const INT64 capacity = bufferBytes_ / ba;
    if (frames > capacity)
        frames = capacity;
    if (frames <= 0)
        return S_OK;
    if (!null_ && !nonPcm_ && ratio_ != 1.0 && resampler_) {
        // Rate matching: the block is stretched by F = 2 - ratio in place.
        const double F = stretch();
        INT64 in = frames, out;
        if (F < 1.0) {
            out = (INT64)(F * in);
            if (out == 0)
                out = 1;
        } else if (F > 1.0) {
            out = (INT64)(F * in);
            if (out > capacity - 1) {
                INT64 limit = capacity - 1;
                INT64 shrunk = (in * limit + out / 2) / out;
                in = shrunk < in ? shrunk : in;
                out = limit;
            }
        } else {
            out = in;
        }
        if (out != in && in > 0) {
            YqAudio_ResampleResetEx(resampler_, YqAudio_GetSampleType(&c.format), (double)out / (double)in,
                                    c.format.nChannels, 0);
            long produced = YqAudio_ResampleEx(resampler_, h->lpData, h->lpData, (long)in);
            if (produced > 0 && produced <= capacity) {
                consumed_ += in;
                produced_ += produced;
                frames = produced;
            } else {
                frames = in;
            }
        }
    }
    h->dwBufferLength = (DWORD)(frames * ba);
    MMRESULT mr = MMSYSERR_NOERROR;
    if (null_) {
        h->dwFlags = (h->dwFlags | WHDR_INQUEUE) & ~WHDR_DONE;
    } else {
        h->dwFlags &= ~WHDR_DONE;
        mr = waveOutWrite(hwo_, h, sizeof *h);
    }
    if (mr == MMSYSERR_NOERROR) {
        bytesWritten_ += frames * ba;
        framesWritten_ += frames;
        framesQueued_ += frames;
        ++queued_;
        if (framesQueued_ >= target_) {
            SetEvent(prerollDone_);
            command_ = CmdRun;
        }
    }
    return mapMmResult(mr);
}

HRESULT WaveOut::SetSkipTime(INT64 time)
{
    if (null_)
        return S_OK;
    INT64 frames = timeToFrames(time, rate());
    Lock lock(c.mainLock);
    if (skipPending_) {
        if (frames >= skipped_)
            skipPending_ = frames - skipped_;
    } else {
        skipPending_ = frames;
    }
    return S_OK;
}

void WaveOut::reclaim()
{
    for (DWORD i = 0; i < nBuffers_; ++i) {
        WAVEHDR* h = &headers_[i];
        if (h->dwFlags & WHDR_DONE) {
            h->dwFlags &= ~WHDR_DONE;
            h->dwBufferLength = 0;
            if (queued_ > 0)
                --queued_;
        }
    }
}

// ---- positions -------------------------------------------------------------

HRESULT WaveOut::readPosition(INT64* frames)
{
    *frames = 0;
    const DWORD ba = blockAlign();
    if (null_) {
        *frames = timeToFrames(nullPlayTime(), rate());
        return S_OK;
    }
    Lock lock(c.positionLock);
    if (!hwo_)
        return YQ_E_DEVICENOTOPEN;
    MMTIME mt = {};
    mt.wType = TIME_BYTES;
    MMRESULT mr = waveOutGetPosition(hwo_, &mt, sizeof mt);
    if (mr != MMSYSERR_NOERROR)
        return mapMmResult(mr);
    INT64 bytes;
    if (mt.wType == TIME_SAMPLES)
        bytes = (INT64)mt.u.sample * ba;
    else
        bytes = (INT64)mt.u.cb;
    bytes = c.adjustPosition(bytes, bytesWritten_);
    *frames = bytes / ba;
    return S_OK;
}

INT64 WaveOut::playedFrames()
{
    INT64 f = 0;
    if (FAILED(readPosition(&f)))
        return 0;
    return f;
}

HRESULT WaveOut::GetPlayedFrames(INT64* frames)
{
    if (!frames)
        return E_POINTER;
    *frames = 0;
    if (!(c.flags & YQWAVE_OPEN))
        return null_ ? E_UNEXPECTED : S_FALSE;
    if (null_) {
        *frames = timeToFrames(nullPlayTime(), rate());
        return S_OK;
    }
    if (!(c.flags & (YQWAVE_RUNNING | YQWAVE_CUED)))
        return S_OK;
    return readPosition(frames);
}

HRESULT WaveOut::GetPlayedTime(INT64* time)
{
    if (!time)
        return E_POINTER;
    if (null_) {
        *time = nullPlayTime();
        return S_OK;
    }
    INT64 f = 0;
    HRESULT hr = GetPlayedFrames(&f);
    double r = rate();
    *time = r > 0 ? (INT64)((double)f / r * 1e7 + 0.5) : 0;
    return FAILED(hr) ? hr : S_OK;
}

HRESULT WaveOut::GetPosition(INT64* time)
{
    if (!time)
        return E_POINTER;
    if (null_) {
        *time = nullPlayTime();
        return S_OK;
    }
    *time = 0;
    double r = rate();
    if (r <= 0)
        return S_OK;
    INT64 played = 0;
    if ((c.flags & YQWAVE_OPEN) && (c.flags & (YQWAVE_RUNNING | YQWAVE_CUED)))
        played = playedFrames();
    Lock lock(c.mainLock);
    INT64 f = played + skipped_ + skipPending_ - frameBase_;
    *time = (INT64)(((double)f / r * 1e7 + 0.5) * ratio_) + posOffset_;
    return S_OK;
}

HRESULT WaveOut::SetRate(double ratio)
{
    if (ratio == 0.0 || !isfinite(ratio))
        return STG_E_INVALIDPARAMETER;
    if (null_) {
        ratio_ = ratio;
        return S_OK;
    }
    Lock lock(c.mainLock);
    if (c.flags & YQWAVE_OPEN) {
        if (ratio < minRatio_)
            return STG_E_INUSE;
        INT64 pos = 0;
        GetPosition(&pos);
        posOffset_ = pos;
        frameBase_ = playedFrames() + skipped_ + skipPending_;
        ratio_ = ratio;
    } else {
        ratio_ = ratio;
        // The minimum ratio sizes the buffers of the next open; it is kept
        // within 0.1..1 so that they stay a sensible size.
        double m = ratio < 0.1 ? 0.1 : ratio;
        if (m < minRatio_)
            minRatio_ = m;
        posOffset_ = frameBase_ = 0;
    }
    return S_OK;
}

HRESULT WaveOut::MeasureRate(double* rateOut, INT64* position)
{
    if (!rateOut || !position)
        return E_POINTER;
    const bool running = (c.flags & YQWAVE_RUNNING) && !(c.flags & YQWAVE_CUED);
    if (!(c.flags & (YQWAVE_RUNNING | YQWAVE_CUED)))
        return S_FALSE;
    if (!running) {
        *rateOut = rate();
        *position = 0;
        return S_OK;
    }
    if (null_) {
        *rateOut = rate();
        *position = timeToFrames(nullPlayTime(), rate());
        return S_OK;
    }
    DWORD t = systemMs();
    INT64 p = playedFrames();
    *position = p;
    DWORD elapsed;
    if (firstPos_ < 0) {
        firstPos_ = p;
        elapsed = t - startTick_;
        firstTick_ = t;
    } else {
        elapsed = t - firstTick_;
    }
    INT64 d = p - firstPos_;
    // No time elapsed yet: the nominal rate is the best answer.
    double r = elapsed ? (double)d / (double)elapsed * 1000.0 : rate();
    *rateOut = (isfinite(r) && r > 0.0) ? r : rate();
    return S_OK;
}

HRESULT WaveOut::SetPrerollTime(INT64 time)
{
    Lock lock(c.mainLock);
    if (time < 0)
        time = 0;
    if (null_)
        target_ = timeToFrames(time, rate());
    else
        target_ = (time / 10000) * (INT64)c.format.nAvgBytesPerSec / blockAlign() / 1000;
    return S_OK;
}

HRESULT WaveOut::GetPrerollTime(INT64* time)
{
    if (!time)
        return E_POINTER;
    double r = rate();
    if (null_)
        *time = r > 0 ? (INT64)((double)target_ / r * 1e7 + 0.5) : 0;
    else
        *time = r > 0 ? (INT64)((double)target_ * (1e7 / r)) : 0;
    return S_OK;
}

// ---- parameters, master, clock, settings -----------------------------------

HRESULT WaveOut::GetParam(DWORD id, void* value)
{
    if (!value)
        return E_POINTER;
    HRESULT hr = c.getCommonParam(id, value, null_);
    if (hr != E_NOTIMPL)
        return hr;
    DWORD* v = (DWORD*)value;
    const bool open = (c.flags & YQWAVE_OPEN) != 0;
    switch (id) {
    case 18:
        if (measuredRate_ <= 0.0) {
            *(double*)value = 0.0;
            return S_FALSE;
        }
        *(double*)value = null_ ? rate() : measuredRate_;
        return S_OK;
    case 22: *v = null_ ? 1 : ((c.support & WAVECAPS_SAMPLEACCURATE) ? 1 : 0); return S_OK;
    case 24: *v = minRequest_; return S_OK;
    case 25: *v = granularity_; return S_OK;
    case 26:
        if (!open) {
            *v = bufferCount_;
            return S_FALSE;
        }
        *v = nBuffers_;
        return S_OK;
    case 27:
        if (!open) {
            *v = 0;
            return S_FALSE;
        }
        *v = bufferBytes_ / blockAlign();
        return S_OK;
    case 28: *v = bufferCount_; return S_OK;
    case 64: *v = null_ ? 0 : noPreroll_; return S_OK;
    default: return S_FALSE;
    }
}

HRESULT WaveOut::SetParam(DWORD id, void* value)
{
    if (!value)
        return E_POINTER;
    HRESULT hr = c.setCommonParam(id, value, null_);
    if (hr == E_NOTIMPL) {
        DWORD v = *(DWORD*)value;
        hr = S_OK;
        switch (id) {
        case 24: minRequest_ = v; break;
        case 25:
            if (!v)
                return S_FALSE;
            granularity_ = v;
            break;
        case 28:
            if (null_)
                return S_FALSE;
            // At least two buffers, and not more than an open can hold.
            bufferCount_ = v < 2 ? 2 : (v > 64 ? 64 : v);
            break;
        case 64:
            if (null_)
                return S_FALSE;
            noPreroll_ = v ? 1 : 0;
            break;
        default: return S_FALSE;
        }
    }
    if (hr == S_OK)
        notify(DeviceCommon::SettingsChanged);
    return hr;
}

HRESULT WaveOut::SetMaster(IUnknown* device)
{
    c.setMaster(static_cast<IAudioOutputDevice*>(this), device);
    if (!device)
        ratio_ = 1.0;
    return S_OK;
}

HRESULT WaveOut::SetClock(IClock* clock)
{
    if (c.clock)
        c.clock->Release();
    c.clock = clock;
    if (clock)
        clock->AddRef();
    if (!null_)
        ratio_ = 1.0;
    return S_OK;
}

HRESULT WaveOut::SaveSettings() { return c.saveSettings(true, &noPreroll_); }
HRESULT WaveOut::LoadSettings()
{
    DWORD np = noPreroll_;
    HRESULT hr = c.loadSettings(true, &np);
    if (!null_)
        noPreroll_ = np;
    return hr;
}

// ---- rate estimators -------------------------------------------------------

void WaveOut::estimateMaster()
{
    if (nonPcm_)
        return;
    INT64 p = playedFrames();
    if (remembered_ < (INT64)rate()) {
        remembered_ = p;
        return;
    }
    remembered_ = 0;
    double own = 0.0, master = 0.0;
    INT64 pos = 0;
    double r = ratio_;
    if (!c.masterOut && !c.masterIn) {
        if (!c.selfMaster || MeasureRate(&own, &pos) != S_OK)
            return;
        r = 2.0 - own / rate();
    } else if (c.masterOut) {
        if (MeasureRate(&own, &pos) != S_OK || c.masterOut->MeasureRate(&master, &pos) != S_OK || master <= 0.0)
            return;
        r = 2.0 - own / master;
    } else {
        return;
    }
    if (isfinite(r))
        ratio_ = limitRatio(r, minRatio_);
}

void WaveOut::estimateClock()
{
    if (nonPcm_)
        return;
    DWORD t0 = 0, t1 = 0;
    if (c.clock->GetTimeMs(&t0) != S_OK)
        return;
    INT64 p = 0;
    if (FAILED(readPosition(&p)))
        return;
    if (c.clock->GetTimeMs(&t1) != S_OK)
        return;
    const double now = ((double)t0 + (double)t1) / 2.0;
    const double r0 = rate();
    const double sinceStart = now - (double)startMs_;
    const double elapsed = sinceStart - adjust_;
    if (elapsed < 0.0) {
        ratio_ = 1.0;
        return;
    }
    const bool early = p < (INT64)(3 * r0);
    if (!early && p - lastEstimate_ < (INT64)r0)
        return;
    double raw;
    if (early)
        raw = sinceStart > 0.0 ? 2.0 - (double)p / (r0 * sinceStart / 1000.0) : NAN;
    else
        raw = elapsed > 0.0 ? 2.0 - (double)(p - lastEstimate_) / (r0 * elapsed / 1000.0) : NAN;
    // Nothing measurable yet (no time elapsed): the ratio stays.
    if (!isfinite(raw))
        return;
    lastEstimate_ = p;
    adjust_ = sinceStart;
    const double lo = 1.0 - maxDeviation_, hi = 1.0 + maxDeviation_;
    raw = raw < lo ? lo : (raw > hi ? hi : raw);
    double w;
    if (p < (INT64)(2 * r0)) w = 0.0;
    else if (p < (INT64)(3 * r0)) w = 0.1;
    else if (p < (INT64)(4 * r0)) w = 0.2;
    else if (p < (INT64)(5 * r0)) w = 0.4;
    else if (p < (INT64)(6 * r0)) w = 0.6;
    else w = 0.7;
    Lock lock(c.mainLock);
    ratio_ = limitRatio(raw * (1.0 - w) + ratio_ * w, minRatio_);
}

// ---- playback thread -------------------------------------------------------

DWORD WINAPI WaveOut::threadMain(void* self)
{
    static_cast<WaveOut*>(self)->threadLoop();
    return 0;
}

void WaveOut::threadLoop()
{
    while (c.flags & YQWAVE_OPEN) {
        WaitForSingleObject(wake_, timeout_);
        if (!(c.flags & YQWAVE_OPEN))
            break;
        // Reset before the command is read: a command given from now on
        // sets the event again and is seen by the next pass, and a buffer
        // returned while this pass runs wakes the next one.
        ResetEvent(wake_);
        LONG cmd = command_;
        if (cmd != CmdPreroll && cmd != CmdRun && cmd != CmdIdle && cmd != CmdClosed && cmd != CmdClosing) {
            SetEvent(wake_);
            Sleep(1);
            continue;
        }
        if (cmd == CmdPreroll)
            prerollPass();
        else if (cmd == CmdRun) {
            if ((c.flags & YQWAVE_RUNNING) && !(c.flags & (YQWAVE_ENDED | YQWAVE_CUED))) {
                if (null_)
                    nullRunPass();
                else
                    runPass();
            }
            notify(DeviceCommon::Serviced, 0, (DWORD)cmd);
        }
    }
}

void WaveOut::prerollPass()
{
    Lock lock(c.mainLock);
    if (!(c.flags & YQWAVE_CUED)) {
        SetEvent(prerollDone_);
        return;
    }
    const DWORD ba = blockAlign();
    auto pendingStart = [&] { return (c.flags & (YQWAVE_CUED | YQWAVE_RUNNING)) == (YQWAVE_CUED | YQWAVE_RUNNING); };
    auto allUsed = [&] {
        for (DWORD i = 0; i < nBuffers_; ++i) {
            const WAVEHDR& h = headers_[i];
            if (!(h.dwFlags & WHDR_INQUEUE) && !(noPreroll_ && !null_ && h.dwBufferLength))
                return false;
        }
        return true;
    };
    while ((c.flags & (YQWAVE_RUNNING | YQWAVE_CUED | YQWAVE_ENDED)) && command_ == CmdPreroll) {
        if (null_) {
            for (DWORD i = 0; i < nBuffers_; ++i)
                if (headers_[i].dwFlags & WHDR_INQUEUE)
                    headers_[i].dwFlags = (headers_[i].dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        }
        reclaim();
        if (allUsed()) {
            SetEvent(prerollDone_);
            if (pendingStart())
                Start(0);
            return;
        }
        WAVEHDR* h = &headers_[next_];
        const DWORD len = h->dwBufferLength;
        const DWORD freeFrames = (bufferBytes_ - len) / ba;
        INT64 wanted = perBuffer_ < freeFrames ? perBuffer_ : freeFrames;
        if (perBuffer_ == 0)
            wanted = freeFrames;
        wanted = (INT64)((double)wanted / (null_ ? 1.0 : stretch()));
        LONG answer = callback_(this, 2, user_, next_, (BYTE*)h->lpData + len, (DWORD)wanted, freeFrames);
        INT64 total = (INT64)answer + len / ba;
        if (answer == -2) {
            abandoned_ = 1;
            SetEvent(prerollDone_);
            return;
        }
        if (answer < 0) {
            framesQueued_ = target_;
            c.flags |= YQWAVE_ENDED;
            SetEvent(prerollDone_);
            if (pendingStart())
                Start(0);
            return;
        }
        if (total <= 0) {
            // The client gave nothing: try again shortly instead of spinning.
            timeout_ = 20;
            SetEvent(wake_);
            return;
        }
        if (skipPending_) {
            if (total < skipPending_) {
                skipPending_ -= total;
                skipped_ += total;
                total = 0;
            } else {
                total -= skipPending_;
                skipped_ += skipPending_;
                skipPending_ = 0;
            }
        }
        if (total > 0) {
            if (noPreroll_ && !null_) {
                framesQueued_ += total - len / ba;
                h->dwBufferLength = (DWORD)(total * ba);
            } else {
                writeLocked(h, total);
                if (null_)
                    h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
            }
            next_ = (next_ + 1) % nBuffers_;
        } else {
            h->dwBufferLength = 0;
        }
        if (framesQueued_ >= target_ || allUsed()) {
            SetEvent(prerollDone_);
            timeout_ = INFINITE;
            if (pendingStart())
                Start(0);
            return;
        }
    }
}

INT64 WaveOut::requestSize(INT64 wanted, DWORD freeFrames) const
{
    const DWORD ba = blockAlign();
    if (wanted < (INT64)(minRequest_ / ba))
        wanted = minRequest_ / ba;
    if (granularity_ > 1)
        wanted -= wanted % granularity_;
    return wanted > freeFrames ? freeFrames : wanted;
}

void WaveOut::runPass()
{
    if (c.clock)
        estimateClock();
    else
        estimateMaster();
    const DWORD ba = blockAlign();
    bool starved = false;
    bool normalEnd = true;
    EnterCriticalSection(&c.mainLock);
    for (int guard = 0; guard < 4 * (int)nBuffers_ && (c.flags & YQWAVE_RUNNING); ++guard) {
        reclaim();
        starved = queued_ == 0;
        WAVEHDR* h = &headers_[next_];
        if (h->dwFlags & WHDR_INQUEUE)
            break;
        const DWORD len = h->dwBufferLength;
        const DWORD freeFrames = (bufferBytes_ - len) / ba;
        INT64 base = perBuffer_ ? perBuffer_ : freeFrames;
        INT64 wanted = requestSize((INT64)((double)base / stretch()), freeFrames);
        const DWORD index = next_;
        LeaveCriticalSection(&c.mainLock);
        LONG answer = 0;
        if (wanted > 0 && (c.flags & YQWAVE_RUNNING))
            answer = callback_(this, 2, user_, index, (BYTE*)h->lpData + len, (DWORD)wanted, freeFrames);
        EnterCriticalSection(&c.mainLock);
        if (answer == -2) {
            normalEnd = false;
            break;
        }
        if (answer < 0) {
            c.flags |= YQWAVE_ENDED;
            normalEnd = false;
            break;
        }
        INT64 total = (INT64)answer + len / ba;
        if (total > 0 && (c.flags & YQWAVE_RUNNING) && !(h->dwFlags & WHDR_INQUEUE)) {
            if (skipPending_) {
                if (total < skipPending_) {
                    skipPending_ -= total;
                    skipped_ += total;
                    total = 0;
                } else {
                    total -= skipPending_;
                    skipped_ += skipPending_;
                    skipPending_ = 0;
                }
            }
            reclaim();
            if (total > 0)
                writeLocked(h, total);
            else
                h->dwBufferLength = 0;
            next_ = (next_ + 1) % nBuffers_;
            timeout_ = INFINITE;
        }
        if (answer == 0 && !starved)
            break;
        if (answer == 0 && starved)
            break;
        if (starved)
            continue;
        if (headers_[next_].dwFlags & WHDR_INQUEUE)
            break;
        INT64 ahead = framesWritten_ - playedFrames();
        if (ahead < 0)
            ahead = 0;
        if (ahead >= target_)
            break;
    }
    if (queued_ > 0)
        timeout_ = INFINITE;
    else if (normalEnd)
        timeout_ = 100;  // starved: poll until audio comes again
    LeaveCriticalSection(&c.mainLock);
}

}  // namespace talunk::engine

// waveout.cpp - the wave output device: open and close, pre-roll, start and
// stop, queueing, the play position and its parameters.  A null output runs
// the same object without a driver, paced by the kernel's millisecond clock.
// The persisted record, the formats, the rate estimators and the playback
// thread are in waveoutrecord.cpp, waveoutformats.cpp, waveoutrate.cpp and
// waveoutthread.cpp.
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
// Smallest number of frames per buffer when Open sizes the buffers from a latency, about 186 ms at
// 44100 Hz. It enlarges the buffers only; the amount queued before starting still follows the
// requested latency.
constexpr INT64 kMinPerBuffer = 8192;

}  // namespace

// Whether the device is a null output is settled here for its whole life, and nearly every method
// branches on it. An id of -1 stands for the mapper.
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

// Sets the default request size and the name. It fails only when the driver does not answer; a
// null output takes its name from the string table and always succeeds.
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
    // Positions need interpolating only when the driver does not claim sample accuracy.
    c.interpolate = (caps.dwSupport & WAVECAPS_SAMPLEACCURATE) ? 0 : 1;
    return TRUE;
}

// ---- open and close --------------------------------------------------------

void WaveOut::freeBuffers()
{
    // Entries may be null after a partial allocation, so each is tested. Only the locked pointer
    // was kept, and GlobalHandle recovers the handle from it.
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

// Wakes the playback thread and waits for it. Open's failure path and Close both set CmdNone and
// clear the open flag before calling this, and use the answer or close prerollDone_ themselves,
// since that event is not handled here.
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

// Opens in one of two modes. With a latency the device chooses the number and size of buffers and
// may lower the latency to what it could allocate. Without one the client names both and receives
// the buffer pointers. Both then follow the same path: allocate, start the thread, open the driver
// paused, prepare the headers, and ask the client to accept.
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
    // Compressed data cannot be resampled, so rate matching is switched off by a ratio of 1.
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
        // Two seconds at 44100 Hz is a target of 88200 frames; with 4 buffers that is 22050 each.
        // For 200 ms the share would be 2205 frames, which the minimum raises to 8192.
        per = target / n;
        if (per < kMinPerBuffer)
            per = kMinPerBuffer;
        // Makes up for the rounding of the division: a target of 88201 frames with 4 buffers of
        // 22050 falls one short, so a fifth buffer is added.
        while ((INT64)n * per < target)
            ++n;
        minRequest_ = (DWORD)((per / 2) / n);
        // Room is left for blocks that rate matching stretches: 22050 frames with a minRatio_ of
        // 0.5 give a capacity of 44100.
        capacity = (INT64)((double)per / minRatio_);
        // In this mode frames is only a hint that can enlarge the buffers: 120000 frames over 4
        // buffers ask for 30000 + 22050 = 52050 each.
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
    // Set to the full slot count before allocating, so that freeBuffers covers every slot if this
    // fails.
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
    // Fewer buffers than wanted are accepted, but playback needs at least two.
    if (allocated < 2) {
        freeBuffers();
        return E_OUTOFMEMORY;
    }
    nBuffers_ = allocated;
    // When the buffers obtained cannot hold the target, both target and reported latency shrink.
    // Two buffers of 22050 frames against a target of 88200 leave 44100 frames, or 10,000,000
    // units at 44100 Hz.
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
        // Slots without a buffer become null, so the client's array holds no stale pointers.
        for (DWORD i = allocated; i < *count; ++i)
            buffers[i] = nullptr;
        *count = allocated;
    }
    latencyMode_ = latency ? 1 : 0;
    target_ = target;
    perBuffer_ = latency ? target / allocated : 0;

    // The state the thread works with is filled in before CreateThread, since the thread may run
    // at once.
    callback_ = callback;
    user_ = user;
    command_ = CmdIdle;
    c.flags |= YQWAVE_OPEN;
    c.format = f;
    wake_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    prerollDone_ = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    timeout_ = INFINITE;
    thread_ = wake_ && prerollDone_ ? CreateThread(nullptr, 0, threadMain, this, 0, &threadId_) : nullptr;
    // Undoes a partly completed open. The driver must already be closed when this is called,
    // because it frees the headers and buffers.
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
        // The header is prepared at full size and its length then set to 0, which from here on
        // means that the buffer holds no audio. Start relies on this to tell filled buffers from
        // empty ones.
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
    // The driver begins paused, so blocks written during pre-roll pile up silently until
    // waveOutRestart in Start.
    if (!null_)
        waveOutPause(hwo_);

    if (!callback_(this, 0, user_, 0, nullptr, 0, 0)) {
        Close();
        return E_UNEXPECTED;
    }
    // A rate measured in an earlier run is kept; only a device never measured begins with the
    // nominal rate.
    if (measuredRate_ <= 0.0)
        measuredRate_ = rate;
    if (!null_ && !nonPcm_) {
        if (resampler_)
            YqAudio_ResampleClose(resampler_);
        resampler_ = nullptr;
        // Opened at equal rates in and out; writeLocked sets the real ratio for each block.
        YqAudio_ResampleOpen(&resampler_, YqAudio_GetSampleType(format), (int)f.nSamplesPerSec,
                             (int)f.nSamplesPerSec, f.nChannels, 1);
    }
    notify(DeviceCommon::Opened);
    return S_OK;
}

// Stops the device, asks the client, returns the headers to the driver and ends the thread, in
// that order. Stop takes c.mainLock again while it is held here, which a critical section allows
// on the same thread.
HRESULT WaveOut::Close()
{
    {
        Lock lock(c.mainLock);
        if (!(c.flags & YQWAVE_OPEN))
            return YQ_E_DEVICENOTOPEN;
        if (c.flags & (YQWAVE_RUNNING | YQWAVE_CUED))
            Stop();
        // A client that answers zero keeps the device open, but playback has already been stopped
        // by then.
        if (callback_ && !callback_(this, 1, user_, 0, nullptr, 0, 0))
            return E_UNEXPECTED;
        notify(DeviceCommon::Closed);
        timeout_ = INFINITE;
        ResetEvent(wake_);
        command_ = CmdClosing;
        for (DWORD i = 0; i < nBuffers_; ++i) {
            WAVEHDR* h = &headers_[i];
            // The length goes back to the value the header was prepared with, as writing and
            // reclaiming change it.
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
    // Close gives back its own hold on the lock before waiting for the thread.
    const bool ended = endThread();
    callback_ = nullptr;
    user_ = 0;
    if (ended) {
        if (prerollDone_)
            CloseHandle(prerollDone_);
        freeBuffers();
    } else {
        YqDebugString("wave output: playback thread did not end; its buffers are kept", TRUE, YQDEBUG_TARGET_LOG);
        // Only the pointers are dropped; the memory stays allocated for the thread that may still
        // use it.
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

// Starts at once when enough audio is queued or the device is cued. Otherwise it only begins the
// pre-roll and returns S_OK, so success does not mean that sound is already playing.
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
            // Both flags together mark a start that is still in pre-roll; MeasureRate, for one,
            // does not count this as running.
            c.flags |= YQWAVE_RUNNING | YQWAVE_CUED;
            ResetEvent(prerollDone_);
            command_ = CmdPreroll;
            SetEvent(wake_);
            return S_OK;
        }
        // Remembered before the flag is cleared, because the choice of start time below depends on
        // it.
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
        // With this option the filled buffers may not have gone to the driver yet, so they are
        // written now, from next_ onward to keep the order of play.
        if (wasCued && noPreroll_ && !null_) {
            bool first = true;
            for (DWORD k = 0; k < nBuffers_; ++k) {
                WAVEHDR* h = &headers_[(next_ + k) % nBuffers_];
                if (!h->dwBufferLength || (h->dwFlags & WHDR_INQUEUE))
                    continue;
                // The start time is taken at the first block written, so that the clocks begin
                // with the audio.
                if (first) {
                    startTick_ = systemMs();
                    startMs_ = c.clockMs();
                    first = false;
                }
                INT64 held = h->dwBufferLength / blockAlign();
                // These frames were counted when they were filled and writeLocked will count them
                // again, so they are subtracted first.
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
        // A new run gets a new measuring base and a position that begins without offset.
        firstPos_ = -1;
        firstTick_ = 0;
        remembered_ = 0;
        lastEstimate_ = 0;
        adjust_ = 0.0;
        posOffset_ = 0;
        frameBase_ = 0;
        SetEvent(wake_);
    }
    // The client is told with code 4 after the lock is released.
    if (callback_)
        callback_(this, 4, user_, 0, nullptr, 0, 0);
    notify(DeviceCommon::Started, (INT64)startMs * 10000);
    return result;
}

// Brings the device to a paused state with target_ frames queued. Unlike Start it waits for the
// pre-roll, so the calling thread can block for up to kWaitLimitMs.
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
            // When pausing in mid-run, only what was written but not yet played is still queued:
            // 50000 written and 42000 played leave 8000.
            INT64 ahead = framesWritten_ - playedFrames();
            framesQueued_ = ahead > 0 ? ahead : 0;
        }
        if (framesQueued_ < target_) {
            abandoned_ = 0;
            // Reset before the thread is woken; the other way round, a quick completion could be
            // wiped out and the wait would time out.
            ResetEvent(prerollDone_);
            command_ = CmdPreroll;
            SetEvent(wake_);
            wait = true;
        }
    }
    if (wait) {
        // The wait is outside the lock because filling the buffers goes through Write, which needs
        // it.
        if (WaitForSingleObject(prerollDone_, kWaitLimitMs) != WAIT_OBJECT_0) {
            Lock lock(c.mainLock);
            c.flags &= ~YQWAVE_CUED;
            command_ = CmdRun;
            return E_UNEXPECTED;
        }
        // The event only says that the wait is over; this flag, cleared before the pre-roll, tells
        // an abandoned one from a completed one.
        if (abandoned_) {
            Lock lock(c.mainLock);
            c.flags &= ~YQWAVE_CUED;
            return YQ_E_PREROLLABANDONED;
        }
    }
    notify(DeviceCommon::Cued);
    return mapMmResult(pause);
}

// Measures the run, then resets the driver and empties all buffers. The measured rates are kept
// and feed initialRatio at the next start.
HRESULT WaveOut::Stop()
{
    if (!(c.flags & YQWAVE_OPEN))
        return YQ_E_DEVICENOTOPEN;
    MMRESULT reset = MMSYSERR_NOERROR;
    {
        Lock lock(c.mainLock);
        // A Cue blocked on the pre-roll in another thread would otherwise wait for its full limit.
        if ((c.flags & YQWAVE_CUED) && command_ == CmdPreroll) {
            command_ = CmdRun;
            SetEvent(prerollDone_);
        }
        if (!null_) {
            // Measure the real rate of the device over the run.
            INT64 pos = playedFrames();
            DWORD elapsed = systemMs() - startTick_;
            double nominal = rate();
            // The position has to be read before waveOutReset sets it to zero. For example, 441441
            // frames in 10000 ms give 44144.1 Hz.
            double measured = elapsed ? (double)pos / (double)elapsed * 1000.0 : nominal;
            if (isfinite(measured) && measured > 0.0 && (c.flags & YQWAVE_RUNNING))
                measuredRate_ = measured;
            if (c.clock) {
                clockRate_ = measuredRate_;
                DWORD now = c.clockMs();
                LONG clockElapsed = (LONG)(now - startMs_);
                if (clockElapsed > 0) {
                    INT64 posMs = (INT64)((double)pos / nominal * 1000.0);
                    // The clock's time is used only when it agrees with the position to within 200
                    // ms. With 441000 frames at a nominal 44100 Hz (10000 ms) and 9950 ms on the
                    // clock, the rate becomes about 44321.6 Hz. Otherwise the rate from the system
                    // time stands.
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
        // All headers become free and empty here, so that reclaim does not count the blocks
        // returned by the reset a second time.
        for (DWORD i = 0; i < nBuffers_; ++i) {
            headers_[i].dwFlags &= ~(WHDR_DONE | WHDR_INQUEUE);
            headers_[i].dwBufferLength = 0;
        }
    }
    if (!null_ && !nonPcm_) {
        const double nominal = rate();
        // With a clock the learned ratio goes into clockRatio_; only self-mastering changes ratio_
        // directly. The final ratio_ is limited in both cases.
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

// The pointer must be the start of one of the device's buffers. A buffer still in the queue is
// refused with E_ACCESSDENIED, since the driver is reading it.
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

// Does the work for Write and Start; the caller holds c.mainLock. Too many frames are cut to the
// buffer's capacity, and zero or fewer return S_OK without queueing anything.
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
            // The stretched block must fit in the buffer it came from. With a capacity of 8192 and
            // F = 1.02, 8100 frames would become 8262, so the output is held at 8191 and the input
            // reduced to 8030 to keep the same ratio.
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
            // A failed or oversized result falls back to the unstretched frame count.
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
    // Without a driver nobody else sets the queue flag, so it is set by hand and protects the
    // buffer from a second Write.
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
        // Reaching the target ends the pre-roll: a waiting Cue is released and the command returns
        // to normal running. A target of 0 is met by the first block.
        if (framesQueued_ >= target_) {
            SetEvent(prerollDone_);
            command_ = CmdRun;
        }
    }
    return mapMmResult(mr);
}

// Sets how much audio to skip, as a total.
HRESULT WaveOut::SetSkipTime(INT64 time)
{
    if (null_)
        return S_OK;
    INT64 frames = timeToFrames(time, rate());
    Lock lock(c.mainLock);
    // While a skip is pending, the part already done is taken off: with 1000 frames skipped, a new
    // total of 3000 leaves 2000. A total below what was already skipped changes nothing.
    if (skipPending_) {
        if (frames >= skipped_)
            skipPending_ = frames - skipped_;
    } else {
        skipPending_ = frames;
    }
    return S_OK;
}

// Takes finished blocks back. Clearing the done flag ensures that each is counted off once, and
// length 0 marks the buffer as empty.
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
    // Drivers may answer in samples although bytes were requested, so both units are brought to
    // bytes before adjusting.
    if (mt.wType == TIME_SAMPLES)
        bytes = (INT64)mt.u.sample * ba;
    else
        bytes = (INT64)mt.u.cb;
    bytes = c.adjustPosition(bytes, bytesWritten_);
    *frames = bytes / ba;
    return S_OK;
}

// A failed query also reads as 0, so callers cannot tell it from a position at the start.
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
    // A closed device answers S_FALSE, which is not a failure, so the caller gets S_OK with time
    // 0.
    HRESULT hr = GetPlayedFrames(&f);
    double r = rate();
    *time = r > 0 ? (INT64)((double)f / r * 1e7 + 0.5) : 0;
    return FAILED(hr) ? hr : S_OK;
}

// The position as the client sees it: frames since the last rate change, including skipped ones,
// scaled by the ratio and added to the position at that change.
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
    // For 44100 frames at 44100 Hz with a ratio of 0.98 and no offset, the result is 9,800,000
    // units instead of 10,000,000.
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
        // The buffers of an open device were sized for minRatio_, so a smaller ratio would need
        // more room than they have.
        if (ratio < minRatio_)
            return STG_E_INUSE;
        // The position is read with the old ratio and becomes the new origin, so it does not jump.
        // Changing from 1.0 to 0.98 after one second gives 19,800,000 units one second of frames
        // later. Setting ratio_ any earlier would rescale the past as well.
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
        // minRatio_ is only ever lowered here; a larger ratio leaves it alone.
        if (m < minRatio_)
            minRatio_ = m;
        posOffset_ = frameBase_ = 0;
    }
    return S_OK;
}

// Answers the measured rate while running, the nominal rate with position 0 while cued, and
// S_FALSE when stopped.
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
    // The first call of a run only sets the base: no frames lie behind it yet, so the nominal rate
    // is answered. Later calls measure from that base.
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

// Changes the number of frames that must be queued before playback starts; negative times count as
// 0.
HRESULT WaveOut::SetPrerollTime(INT64 time)
{
    Lock lock(c.mainLock);
    if (time < 0)
        time = 0;
    // A real device goes through bytes per second: 100 ms at 176400 bytes per second and 4 bytes
    // per frame is 100 * 176400 / 4 / 1000 = 4410 frames. Parts of a millisecond are dropped.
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
    case YQADP_MEASUREDRATE:
        if (measuredRate_ <= 0.0) {
            *(double*)value = 0.0;
            return S_FALSE;
        }
        *(double*)value = null_ ? rate() : measuredRate_;
        return S_OK;
    case YQADP_SAMPLEACCURATE: *v = null_ ? 1 : ((c.support & WAVECAPS_SAMPLEACCURATE) ? 1 : 0); return S_OK;
    case YQADP_MINREQUEST: *v = minRequest_; return S_OK;
    case YQADP_GRANULARITY: *v = granularity_; return S_OK;
    case YQADP_BUFFERS:
        // While closed, the configured count is given with S_FALSE to show that it is not the
        // count of a running device.
        if (!open) {
            *v = bufferCount_;
            return S_FALSE;
        }
        *v = nBuffers_;
        return S_OK;
    case YQADP_BUFFERFRAMES:
        if (!open) {
            *v = 0;
            return S_FALSE;
        }
        *v = bufferBytes_ / blockAlign();
        return S_OK;
    case YQADP_BUFFERCOUNT: *v = bufferCount_; return S_OK;
    case YQADP_NOPREROLL: *v = null_ ? 0 : noPreroll_; return S_OK;
    default: return S_FALSE;
    }
}

// Refused values return at once with S_FALSE, so listeners are notified only of changes that were
// accepted.
HRESULT WaveOut::SetParam(DWORD id, void* value)
{
    if (!value)
        return E_POINTER;
    HRESULT hr = c.setCommonParam(id, value, null_);
    if (hr == E_NOTIMPL) {
        DWORD v = *(DWORD*)value;
        hr = S_OK;
        switch (id) {
        case YQADP_MINREQUEST: minRequest_ = v; break;
        case YQADP_GRANULARITY:
            if (!v)
                return S_FALSE;
            granularity_ = v;
            break;
        // The new count is used by the next open with a latency; buffers already open are not
        // affected.
        case YQADP_BUFFERCOUNT:
            if (null_)
                return S_FALSE;
            // At least two buffers, and not more than an open can hold.
            bufferCount_ = v < 2 ? 2 : (v > 64 ? 64 : v);
            break;
        case YQADP_NOPREROLL:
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
    // A ratio worked out against the previous clock does not apply to the new one, so matching
    // begins again from 1.
    if (!null_)
        ratio_ = 1.0;
    return S_OK;
}

HRESULT WaveOut::SaveSettings() { return c.saveSettings(true, &noPreroll_); }
HRESULT WaveOut::LoadSettings()
{
    // The stored value is loaded into a local, so that a null output keeps its own setting
    // whatever was saved.
    DWORD np = noPreroll_;
    HRESULT hr = c.loadSettings(true, &np);
    if (!null_)
        noPreroll_ = np;
    return hr;
}

}  // namespace talunk::engine

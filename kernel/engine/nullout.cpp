// nullout.cpp - the null outputs that stand in when the system has no wave
// output: they accept any format, pace the client by the kernel's
// millisecond clock and discard the audio.  They share the wave output
// object (waveout.cpp); what differs is here.
#include "waveout.h"

namespace talunk::engine {

IAudioOutputDevice* createNullOutput(LONG id)
{
    WaveOut* d = new (std::nothrow) WaveOut(id, true);
    if (!d)
        return nullptr;
    d->initFromCaps();
    d->AddRef();
    return d;
}

// Play time: the start time given to Start plus the milliseconds since.
INT64 WaveOut::nullPlayTime()
{
    if (!(c.flags & YQWAVE_RUNNING) || (c.flags & YQWAVE_CUED))
        return 0;
    DWORD elapsed = systemMs() - startTick_;
    return ((INT64)startMs_ + (INT64)elapsed) * 10000;
}

void WaveOut::nullRunPass()
{
    const DWORD ba = blockAlign();
    EnterCriticalSection(&c.mainLock);
    for (int guard = 0; guard < 4 * (int)nBuffers_ && (c.flags & YQWAVE_RUNNING); ++guard) {
        for (DWORD i = 0; i < nBuffers_; ++i)
            if (headers_[i].dwFlags & WHDR_INQUEUE)
                headers_[i].dwFlags = (headers_[i].dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        reclaim();
        // Frames played are counted from the start tick, not from the
        // position origin: a start at 5 s must not pull 5 s of audio at once.
        INT64 sinceStart = nullPlayTime() ? timeToFrames((INT64)(DWORD)(systemMs() - startTick_) * 10000, rate()) : 0;
        INT64 ahead = framesWritten_ - sinceStart;
        // With caller buffers there is no target: one buffer is kept ahead.
        INT64 limit = target_ ? target_ : (INT64)(bufferBytes_ / ba);
        if (ahead >= limit)
            break;
        WAVEHDR* h = &headers_[next_];
        const DWORD freeFrames = bufferBytes_ / ba;
        INT64 wanted = requestSize(perBuffer_ ? perBuffer_ : freeFrames, freeFrames);
        const DWORD index = next_;
        LeaveCriticalSection(&c.mainLock);
        LONG answer = 0;
        if (wanted > 0 && (c.flags & YQWAVE_RUNNING))
            answer = callback_(this, 2, user_, index, h->lpData, (DWORD)wanted, freeFrames);
        EnterCriticalSection(&c.mainLock);
        if (answer < 0) {
            if (answer != -2)
                c.flags |= YQWAVE_ENDED;
            break;
        }
        if (answer == 0)
            break;
        writeLocked(h, answer);
        h->dwFlags = (h->dwFlags & ~WHDR_INQUEUE) | WHDR_DONE;
        next_ = (next_ + 1) % nBuffers_;
    }
    // Wake once per buffer's share of the target.
    INT64 share = target_ ? target_ / (nBuffers_ ? nBuffers_ : 1) : (INT64)(bufferBytes_ / ba) / 2;
    INT64 units = (INT64)((double)share / rate() * 1e7 + 0.5);
    DWORD ms = (DWORD)(units / 10000);
    timeout_ = ms ? ms : 1;
    LeaveCriticalSection(&c.mainLock);
}

}  // namespace talunk::engine

// waveoutthread.cpp - the wave output's playback thread: pre-roll and run
// passes that keep the driver supplied from the client's buffers.
#include "waveout.h"

#include <math.h>
#include <string.h>

#include "talunk/audioformat.h"
#include "talunk/debug.h"
#include "talunk/language.h"

namespace talunk::engine {

// ---- playback thread -------------------------------------------------------

DWORD WINAPI WaveOut::threadMain(void* self)
{
    // The thread argument is the object itself, so the WaveOut must outlive this thread.
    static_cast<WaveOut*>(self)->threadLoop();
    return 0;
}

// Runs one pass for each wake-up, which comes from the event or after timeout_ milliseconds. The
// passes choose timeout_ for the next wait: INFINITE while the event will do, a short time when
// the client has to be polled. The open flag is tested again after the wait, so closing and then
// setting the event ends the loop without another pass.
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
        // One copy serves the whole round, so the branch taken and the value passed to notify
        // agree even if command_ changes meanwhile.
        LONG cmd = command_;
        // For a value outside the known commands the event is set again, so the next wait returns
        // at once; the sleep keeps that retry from using a full processor.
        if (cmd != CmdPreroll && cmd != CmdRun && cmd != CmdIdle && cmd != CmdClosed && cmd != CmdClosing) {
            SetEvent(wake_);
            Sleep(1);
            continue;
        }
        if (cmd == CmdPreroll)
            prerollPass();
        else if (cmd == CmdRun) {
            // Audio moves only while running and neither ended nor still cued, but the Serviced
            // notice goes out for a run command in any case.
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

// Fills buffers in ring order until target_ frames are queued or no buffer is left. Unlike runPass
// it keeps the lock during the client callback.
void WaveOut::prerollPass()
{
    Lock lock(c.mainLock);
    // Nothing is cued, but the event is still set so that a thread waiting for the pre-roll goes
    // on.
    if (!(c.flags & YQWAVE_CUED)) {
        SetEvent(prerollDone_);
        return;
    }
    const DWORD ba = blockAlign();
    // Both flags together mean that running was requested before the fill was complete; the pass
    // then calls Start itself when it finishes.
    auto pendingStart = [&] { return (c.flags & (YQWAVE_CUED | YQWAVE_RUNNING)) == (YQWAVE_CUED | YQWAVE_RUNNING); };
    // With noPreroll_ on a real device the filled buffers are held back from the driver, so a
    // non-zero length marks them as used instead of the queue flag.
    auto allUsed = [&] {
        for (DWORD i = 0; i < nBuffers_; ++i) {
            const WAVEHDR& h = headers_[i];
            if (!(h.dwFlags & WHDR_INQUEUE) && !(noPreroll_ && !null_ && h.dwBufferLength))
                return false;
        }
        return true;
    };
    // command_ is read afresh each round, so a new command ends the filling after the current
    // buffer.
    while ((c.flags & (YQWAVE_RUNNING | YQWAVE_CUED | YQWAVE_ENDED)) && command_ == CmdPreroll) {
        // The null device has no driver to hand buffers back, so queued ones are marked done here
        // before reclaim runs.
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
        // New audio goes behind the len bytes already present. With 8192-byte buffers, 4-byte
        // frames and 4096 bytes present, 1024 frames are free.
        const DWORD freeFrames = (bufferBytes_ - len) / ba;
        INT64 wanted = perBuffer_ < freeFrames ? perBuffer_ : freeFrames;
        if (perBuffer_ == 0)
            wanted = freeFrames;
        // The request shrinks by the stretch factor: at 1.25, 1000 wanted frames become a request
        // for 800.
        wanted = (INT64)((double)wanted / (null_ ? 1.0 : stretch()));
        LONG answer = callback_(this, 2, user_, next_, (BYTE*)h->lpData + len, (DWORD)wanted, freeFrames);
        INT64 total = (INT64)answer + len / ba;
        // The answer -2 abandons the pre-roll: the waiter is released, but neither the ended flag
        // nor a pending start follows.
        if (answer == -2) {
            abandoned_ = 1;
            SetEvent(prerollDone_);
            return;
        }
        // Other negative answers end the stream. Raising framesQueued_ to the target makes the
        // fill count as complete, and a pending start still goes ahead.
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
        // Frames to be skipped come off the count first. With 1500 pending, a fill of 1000 leaves
        // 0 to queue and 500 pending; the next 1000 leaves 500 to queue.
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
                // The frames already in the buffer were counted earlier, so just the new ones are
                // added.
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

// Turns a wish in frames into a request: raised to the minimum (minRequest_ is in bytes), rounded
// down to the granularity, then capped. With a minimum of 1024 and granularity 256, 1100 becomes
// 1024; with 1000 frames free it becomes 1000. The cap comes last because it protects the buffer's
// end, even at the cost of the granularity.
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
    // At most four rounds per buffer, 16 for four buffers, so a client giving tiny answers cannot
    // hold the thread in this pass.
    for (int guard = 0; guard < 4 * (int)nBuffers_ && (c.flags & YQWAVE_RUNNING); ++guard) {
        reclaim();
        starved = queued_ == 0;
        WAVEHDR* h = &headers_[next_];
        // Buffers are used in ring order, so if the next one is still with the driver there is
        // nothing to fill.
        if (h->dwFlags & WHDR_INQUEUE)
            break;
        const DWORD len = h->dwBufferLength;
        const DWORD freeFrames = (bufferBytes_ - len) / ba;
        INT64 base = perBuffer_ ? perBuffer_ : freeFrames;
        INT64 wanted = requestSize((INT64)((double)base / stretch()), freeFrames);
        const DWORD index = next_;
        // The callback runs without the lock, so other threads can change the state meanwhile.
        // That is why the index is copied beforehand and the running and queue flags are tested
        // again before the buffer is written.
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
            // Buffers may have come back during the callback; collect them before queuing more.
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
        // The queue was empty before this round, so go on filling without checking the lead.
        if (starved)
            continue;
        if (headers_[next_].dwFlags & WHDR_INQUEUE)
            break;
        // The lead is what was written minus what was played: 48000 written and 44100 played give
        // 3900, so a target of 4800 asks for another round.
        INT64 ahead = framesWritten_ - playedFrames();
        if (ahead < 0)
            ahead = 0;
        if (ahead >= target_)
            break;
    }
    // Queued buffers will set the event when they return. After an end or an abandoned stream
    // timeout_ keeps its value, so no polling begins.
    if (queued_ > 0)
        timeout_ = INFINITE;
    else if (normalEnd)
        timeout_ = 100;  // starved: poll until audio comes again
    LeaveCriticalSection(&c.mainLock);
}

}  // namespace talunk::engine

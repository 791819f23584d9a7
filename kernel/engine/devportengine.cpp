// devportengine.cpp - the device port's render engine: the ring and its
// buffers, the eight events and the render thread with its phases, the
// block render with loop handling and input pulls, the device's fill with
// channel gains, play rate and direction, and the invalidation that
// re-renders after a change with a short crossfade.
//
// The ring always holds frames in play order: blocks rendered for reverse
// playback are turned round before they go in, so the fill reads forward.
#include "devport.h"

#include <math.h>
#include <string.h>

#include "talunk/audiochannels.h"
#include "talunk/audiocopy.h"
#include "talunk/audioformat.h"
#include "talunk/audiomix.h"
#include "talunk/audiomixex.h"
#include "talunk/debug.h"
#include "talunk/simpleresample.h"
#include "wavedevice.h"

namespace talunk::engine {

namespace {

constexpr LONG kCrossfadeFrames = 500;
constexpr LONG kMinBlockFrames = 64;
constexpr DWORD kPollMs = 20;
constexpr DWORD kFillWaitMs = 200;

WAVEFORMATEX floatFormat(const WAVEFORMATEX& like)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_IEEE_FLOAT;
    f.nChannels = like.nChannels;
    f.nSamplesPerSec = like.nSamplesPerSec;
    f.wBitsPerSample = 32;
    f.nBlockAlign = (WORD)(4 * like.nChannels);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

bool isFloat32(const WAVEFORMATEX& f) { return f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT && f.wBitsPerSample == 32; }

void reverseFrames(BYTE* frames, LONG count, int frameBytes)
{
    BYTE tmp[kMaxNodeChannels * 8];
    if (frameBytes > (int)sizeof tmp)
        return;
    for (LONG i = 0, j = count - 1; i < j; ++i, --j) {
        memcpy(tmp, frames + (size_t)i * frameBytes, frameBytes);
        memcpy(frames + (size_t)i * frameBytes, frames + (size_t)j * frameBytes, frameBytes);
        memcpy(frames + (size_t)j * frameBytes, tmp, frameBytes);
    }
}

}  // namespace

// ---- buffers ------------------------------------------------------------------

HRESULT DevicePort::allocateBuffers()
{
    const double rate = (double)format_.nSamplesPerSec;
    const LONG ba = format_.nBlockAlign;
    if (rate <= 0.0 || ba <= 0 || format_.nChannels == 0 || format_.nChannels > kMaxNodeChannels)
        return E_UNEXPECTED;
    LONGLONG ring = timeToSamples(nodeTime_ > 0 ? nodeTime_ : 20000000, rate);
    LONGLONG block;
    if (offline_) {
        if (ring < kMinBlockFrames)
            ring = kMinBlockFrames;
        block = ring;
    } else {
        // The device's buffer count divides the latency into blocks; fewer
        // than two buffers or a tiny latency would make blocks of nothing.
        DWORD buffers = 2;
        if (!device_ || device_->GetParam(YQADP_BUFFERCOUNT, &buffers) != S_OK || buffers < 2)
            buffers = 2;
        block = timeToSamples(mixer_->property64(YQMXP_LATENCYTIME), rate) / (LONGLONG)buffers;
        if (block < kMinBlockFrames)
            block = kMinBlockFrames;
        ring -= ring % block;
        if (ring < 2 * block)
            ring = 2 * block;
    }
    if (ring > 0x7FFFFFF || block > 0x7FFFFFF)
        return E_OUTOFMEMORY;
    const SIZE_T bytes = (SIZE_T)(ring + 2 * block + kCrossfadeFrames) * (SIZE_T)ba;
    BYTE* mem = (BYTE*)GlobalAlloc(GPTR, bytes);
    if (!mem)
        return E_OUTOFMEMORY;
    int channels = format_.nChannels > deviceFormat_.nChannels ? format_.nChannels : deviceFormat_.nChannels;
    if (channels > kMaxNodeChannels)
        channels = kMaxNodeChannels;
    const LONG scratch = (LONG)block;
    float* s1 = (float*)GlobalAlloc(GPTR, (SIZE_T)scratch * channels * sizeof(float));
    float* s2 = (float*)GlobalAlloc(GPTR, (SIZE_T)scratch * channels * sizeof(float));
    if (!s1 || !s2) {
        GlobalFree(mem);
        if (s1)
            GlobalFree(s1);
        if (s2)
            GlobalFree(s2);
        return E_OUTOFMEMORY;
    }
    block_ = mem;
    ringFormat_ = format_;
    ring_ = mem;
    renderBuffer_ = mem + (SIZE_T)ring * ba;
    previewBuffer_ = renderBuffer_ + (SIZE_T)block * ba;
    crossfade_ = previewBuffer_ + (SIZE_T)block * ba;
    scratch_ = s1;
    scratch2_ = s2;
    scratchFrames_ = scratch;
    ringFrames_ = (LONG)ring;
    blockFrames_ = (LONG)block;
    InitializeCriticalSection(&ringLock_);
    ringLockMade_ = TRUE;
    buffered_ = writeIndex_ = readIndex_ = 0;
    played_ = 0;
    crossfadeCount_ = 0;
    return S_OK;
}

HRESULT DevicePort::freeBuffers()
{
    if (!block_)
        return E_UNEXPECTED;
    if (abandoned_) {
        // The render thread that did not end may still use them: the block,
        // the pointers into it and the ring lock stay as they are.
        YqDebugString("device port: render buffers kept for a thread that did not end", TRUE, YQDEBUG_TARGET_LOG);
        return S_OK;
    }
    GlobalFree(block_);
    GlobalFree(scratch_);
    GlobalFree(scratch2_);
    if (ringLockMade_)
        DeleteCriticalSection(&ringLock_);
    ringLockMade_ = FALSE;
    block_ = ring_ = renderBuffer_ = previewBuffer_ = crossfade_ = nullptr;
    scratch_ = scratch2_ = nullptr;
    scratchFrames_ = ringFrames_ = blockFrames_ = 0;
    buffered_ = writeIndex_ = readIndex_ = 0;
    played_ = 0;
    crossfadeCount_ = 0;
    return S_OK;
}

void DevicePort::resetRing(BOOL reverse)
{
    if (!ringLockMade_)
        return;
    Lock ring(ringLock_);
    buffered_ = 0;
    writeIndex_ = readIndex_ = 0;
    crossfadeCount_ = 0;
    renderReverse_ = reverse;
    ringCarry_ = 0.0;
}

// ---- engine and thread -----------------------------------------------------------

HRESULT DevicePort::startEngine()
{
    for (int i = 0; i < EvCount; ++i) {
        events_[i] = CreateEventA(nullptr, TRUE, i >= EvPrefillDone, nullptr);
        if (!events_[i]) {
            for (int k = 0; k < i; ++k) {
                CloseHandle(events_[k]);
                events_[k] = nullptr;
            }
            return E_OUTOFMEMORY;
        }
    }
    hold_ = 1;
    started_ = 0;
    prefilled_ = 0;
    threadRun_ = 1;
    abandoned_ = FALSE;
    thread_ = CreateThread(nullptr, 0, threadMain, this, 0, &threadId_);
    if (!thread_) {
        threadRun_ = 0;
        for (HANDLE& e : events_) {
            CloseHandle(e);
            e = nullptr;
        }
        return E_OUTOFMEMORY;
    }
    buffered_ = writeIndex_ = readIndex_ = 0;
    return S_OK;
}

void DevicePort::stopEngine()
{
    InterlockedExchange(&threadRun_, 0);
    InterlockedExchange(&started_, 0);
    for (HANDLE e : events_)
        if (e)
            SetEvent(e);
    if (thread_) {
        if (WaitForSingleObject(thread_, kWaitLimitMs) != WAIT_OBJECT_0) {
            // The thread is abandoned: its events stay open and nothing it
            // can reach is freed.
            abandoned_ = TRUE;
            YqDebugString("device port: render thread did not end within 20 s", TRUE, YQDEBUG_TARGET_LOG);
            CloseHandle(thread_);
            thread_ = nullptr;
            return;
        }
        CloseHandle(thread_);
        thread_ = nullptr;
    }
    for (HANDLE& e : events_) {
        if (e)
            CloseHandle(e);
        e = nullptr;
    }
}

void DevicePort::releaseRender()
{
    if (!events_[EvWake])
        return;
    InterlockedExchange(&prefilled_, 0);
    InterlockedExchange(&hold_, 0);
    SetEvent(events_[EvWake]);
    SetEvent(events_[EvWake2]);
}

void DevicePort::wakeRender()
{
    if (!events_[EvWake])
        return;
    SetEvent(events_[EvWake]);
    SetEvent(events_[EvWake2]);
}

void DevicePort::holdRender()
{
    if (!events_[EvWake])
        return;
    InterlockedExchange(&hold_, 1);
    InterlockedExchange(&prefilled_, 0);
    ResetEvent(events_[EvWake]);
}

HRESULT DevicePort::waitReady()
{
    if (!thread_ || !events_[EvReady])
        return S_OK;
    const DWORD start = GetTickCount();
    for (;;) {
        if (WaitForSingleObject(events_[EvReady], 200) == WAIT_OBJECT_0)
            return S_OK;
        progress_ = 0;
        if (GetTickCount() - start >= kWaitLimitMs)
            return E_UNEXPECTED;
    }
}

DWORD WINAPI DevicePort::threadMain(void* self)
{
    HRESULT co = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    static_cast<DevicePort*>(self)->threadLoop();
    if (SUCCEEDED(co))
        CoUninitialize();
    return 0;
}

void DevicePort::threadLoop()
{
    while (threadRun_) {
        if (!phaseWait())
            break;
        const int prefill = phasePrefill();
        if (prefill < 0)
            break;
        if (prefill == 0)
            continue;
        if (!phaseRun())
            break;
    }
}

// Phase 1: at rest until released.  False when the thread is to end.
bool DevicePort::phaseWait()
{
    ResetEvent(events_[EvWake]);
    while (hold_) {
        SetEvent(events_[EvReady]);
        WaitForSingleObject(events_[EvWake], kPollMs);
        if (!threadRun_) {
            ResetEvent(events_[EvReady]);
            return false;
        }
    }
    ResetEvent(events_[EvReady]);
    return threadRun_ != 0;
}

// Phase 2: fills the ring.  1 to run, 0 back to rest, -1 to end.
int DevicePort::phasePrefill()
{
    ResetEvent(events_[EvWake]);
    ResetEvent(events_[EvWake2]);
    {
        // Audio already in the ring is rendered again: the render position
        // goes back to the frame the device would have played next.
        Lock lock(nodeLock_);
        if (ringLockMade_) {
            Lock ring(ringLock_);
            if (buffered_ > 0 && !renderReverse_)
                own_.render = unwind(own_.render, buffered_);
            else if (buffered_ > 0)
                own_.render += buffered_;
            if (buffered_ > 0 && previewRenders())
                previewClock_.render = previewUnwind(previewClock_.render, buffered_);
        }
        resetRing(renderReverse_);
    }
    for (;;) {
        if (!threadRun_)
            return -1;
        if (hold_)
            return 0;
        const LONG r = renderOne();
        if (r == YQRENDER_ABORT || (mixer_->state() & YQMX_ABORT)) {
            InterlockedExchange(&hold_, 1);
            changeState(YQNS_ABORT, 0);
            SetEvent(events_[EvPrefillDone]);
            return 0;
        }
        if (r <= 0)
            break;
    }
    InterlockedExchange(&prefilled_, 1);
    SetEvent(events_[EvPrefilled]);
    SetEvent(events_[EvPrefillDone]);
    while (!started_ && threadRun_ && prefilled_ && !hold_)
        WaitForSingleObject(events_[EvWake], kPollMs);
    if (!threadRun_)
        return -1;
    return started_ && !hold_ ? 1 : 0;
}

// Phase 3: keeps the ring full while the port is prerolled or running.
bool DevicePort::phaseRun()
{
    while (started_ && threadRun_ && !hold_) {
        ++progress_;
        const DWORD st = state_;
        if (st & YQNS_ABORT) {
            WaitForSingleObject(events_[EvWake], kPollMs);
            continue;
        }
        // The preview channel's stages count as the port's own.
        const bool prerolled = (st & (YQNS_PREROLLED | YQNS_PVPREROLLED)) != 0;
        const bool running = (st & (YQNS_RUNNING | YQNS_PVRUNNING)) != 0;
        if (!prerolled && !running) {
            WaitForSingleObject(events_[EvWake], kPollMs);
            continue;
        }
        const LONG r = renderOne();
        if (r == YQRENDER_ABORT || (mixer_->state() & YQMX_ABORT)) {
            changeState(YQNS_ABORT, 0);
            continue;
        }
        if (r > 0)
            continue;
        // Full, or at the end: the fill makes room.
        if (prerolled)
            SetEvent(events_[EvPrefilled]);
        ResetEvent(events_[EvSpace]);
        bool full;
        {
            Lock ring(ringLock_);
            full = buffered_ >= ringFrames_;
        }
        if (full || (state_ & YQNS_ENDREACHED))
            WaitForSingleObject(events_[EvSpace], kPollMs);
    }
    ResetEvent(events_[EvSpace]);
    return threadRun_ != 0;
}

// ---- rendering -----------------------------------------------------------------

LONGLONG DevicePort::unwind(LONGLONG position, LONGLONG frames) const
{
    LONGLONG p = position - frames;
    if (loopOn(region_)) {
        const LONGLONG s = region_.llStartSamples, len = region_.llLengthSamples;
        if (position >= s && p < s)
            p = s + ((p - s) % len + len) % len;
    }
    if (p < 0)
        p = 0;
    if (p > endSample_)
        p = endSample_;
    return p;
}

LONGLONG DevicePort::audiblePosition() const { return unwind(own_.render, buffered_); }

void DevicePort::applyInvalidation()
{
    InterlockedExchange(&pendingInvalidations_, 0);
    const DWORD key = mixer_->layoutKey();
    if (renderReverse_ || key == 4 || key == 7 || mixer_->property32(YQMXP_NOINVALIDATE))
        return;
    Lock ring(ringLock_);
    const LONG ba = format_.nBlockAlign;
    const LONGLONG keep = buffered_ < blockFrames_ ? buffered_ : blockFrames_;
    const LONGLONG discard = buffered_ - keep;
    if (discard <= 0)
        return;
    const LONGLONG start = (readIndex_ + keep) % ringFrames_;
    LONGLONG fade = discard < kCrossfadeFrames ? discard : kCrossfadeFrames;
    if (fade > ringFrames_ - start)
        fade = ringFrames_ - start;
    if (isFloat32(format_) && fade > 0) {
        memcpy(crossfade_, ring_ + (SIZE_T)start * ba, (SIZE_T)fade * ba);
        crossfadeCount_ = (LONG)fade;
    } else {
        crossfadeCount_ = 0;
    }
    // Wraps in the discarded part are undone with it.
    LONGLONG p = own_.render - discard;
    if (loopOn(region_)) {
        const LONGLONG s = region_.llStartSamples, len = region_.llLengthSamples;
        while (own_.render >= s && p < s && len > 0) {
            p += len;
            if (own_.regionCountdown > 0)
                --own_.regionCountdown;
        }
    }
    if (p < 0)
        p = 0;
    if (p > endSample_)
        p = endSample_;
    own_.render = p;
    if (previewRenders())
        previewClock_.render = previewUnwind(previewClock_.render, discard);
    writeIndex_ = start;
    buffered_ = keep;
    relocate_ = TRUE;
}

// One block into the ring, under the pass lock.  The state changes it causes
// are made after the node lock is left, so that the mixer's copy is never
// written under it.
LONG DevicePort::renderOne()
{
    bool endReached = false;
    LONG r;
    {
        Lock pass(passLock_);
        Lock lock(nodeLock_);
        pullUnlocks_ = TRUE;
        r = renderOneLocked(&endReached);
        pullUnlocks_ = FALSE;
    }
    if (endReached)
        changeState(YQNS_ENDREACHED, 0);
    if (r == YQRENDER_ABORT)
        mixer_->setAbort();
    return r;
}

// Drops the rendered audio of the ring and renders on from the sought
// sample.  Called with the pass and node locks held.
void DevicePort::dropRingForSeek(LONGLONG sample)
{
    Lock ring(ringLock_);
    if (previewRenders())
        previewClock_.render = previewUnwind(previewClock_.render, buffered_);
    buffered_ = 0;
    writeIndex_ = readIndex_;
    own_.render = sample;
    seekPos_ = -1;
    crossfadeCount_ = 0;
    relocate_ = TRUE;
    own_.discontinuity = TRUE;
}

LONG DevicePort::renderOneLocked(bool* endReached)
{
    if (!block_)
        return 0;
    const LONG ba = format_.nBlockAlign;
    if (seekPos_ >= 0)
        dropRingForSeek(seekPos_);
    if (pendingInvalidations_)
        applyInvalidation();
    if (own_.regionStaged && own_.regionCountdown == 0) {
        region_ = own_.stagedRegion;
        own_.regionStaged = FALSE;
        relocate_ = TRUE;
    }
    LONGLONG space;
    {
        Lock ring(ringLock_);
        space = ringFrames_ - buffered_;
    }
    LONG n = (LONG)(space < blockFrames_ ? space : blockFrames_);
    if (n <= 0)
        return 0;
    const BOOL rev = renderReverse_;
    const bool preview = previewRenders();
    const LONGLONG left = own_.idle ? 0 : (rev ? own_.render : endSample_ - own_.render);
    if (left <= 0 && !preview && !own_.idle) {
        if (prepared_ && !(state_ & YQNS_ENDREACHED))
            *endReached = true;
        if (buffered_)
            SetEvent(events_[EvData]);
        return 0;
    }
    // The port's own audio is cut at the end of its play range; with the
    // preview playing, the block is filled up with silence beneath it.
    if (left > 0 && left < n && !preview)
        n = (LONG)left;
    DWORD flags = 0;
    if (relocate_)
        flags |= YQRF_RELOCATE;
    if (own_.discontinuity)
        flags |= YQRF_DISCONTINUITY;
    const double rate = fillRate_;
    if (rev || rate != 1.0)
        flags |= YQRF_VARISPEED;
    LONG wraps = 0;
    LONG done = 0;
    if (left > 0) {
        done = renderBlock(renderBuffer_, left < n ? (LONG)left : n, flags, rev, rate, &wraps);
        if (done == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        if (done < 0)
            done = 0;
    }
    if (preview) {
        if (done < n)
            YqAudio_FillSilence(&format_, renderBuffer_ + (SIZE_T)done * ba, (unsigned)(n - done));
        done = n;
        if (renderPreview(renderBuffer_, n, rev, rate) == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        // The preview runs on across the change: no fade from the old audio.
        crossfadeCount_ = 0;
    } else if (own_.idle) {
        // Neither source plays: the ring keeps the device in silence.
        YqAudio_FillSilence(&format_, renderBuffer_, (unsigned)n);
        done = n;
    }
    if (done <= 0)
        return 0;
    if ((flags & YQRF_RELOCATE) && crossfadeCount_ > 0 && isFloat32(format_) && !preview) {
        // Fade from the audio that was to be heard into the new audio.
        const int ch = format_.nChannels;
        const LONG count = crossfadeCount_;
        float* out = (float*)renderBuffer_;
        const float* old = (const float*)crossfade_;
        for (LONG i = 0; i < count && i < done; ++i) {
            const float wOld = (float)(count - i) / (float)count, wNew = (float)i / (float)count;
            for (int c = 0; c < ch; ++c)
                out[i * ch + c] = old[i * ch + c] * wOld + out[i * ch + c] * wNew;
        }
        crossfadeCount_ = 0;
    }
    {
        Lock ring(ringLock_);
        LONG first = (LONG)(ringFrames_ - writeIndex_);
        if (first > done)
            first = done;
        memcpy(ring_ + (SIZE_T)writeIndex_ * ba, renderBuffer_, (SIZE_T)first * ba);
        if (done > first)
            memcpy(ring_, renderBuffer_ + (SIZE_T)first * ba, (SIZE_T)(done - first) * ba);
        writeIndex_ = (writeIndex_ + done) % ringFrames_;
        buffered_ += done;
    }
    relocate_ = FALSE;
    own_.discontinuity = wraps > 0;
    SetEvent(events_[EvData]);
    return done;
}

// The frames of the next piece from a render position: cut at the loop end
// (the loop start in reverse) and at the end of the play range; 0 there.
LONG DevicePort::pieceLength(LONGLONG at, LONG wanted, const tPLAYREGION& region, LONGLONG end, BOOL reverse) const
{
    LONG m = wanted;
    if (loopOn(region)) {
        const LONGLONG s = region.llStartSamples, e = s + region.llLengthSamples;
        if (!reverse && at < e && e - at < m)
            m = (LONG)(e - at);
        if (reverse && at > s && at - s < m)
            m = (LONG)(at - s);
    }
    const LONGLONG left = reverse ? at : end - at;
    if (left <= 0)
        return 0;
    return left < m ? (LONG)left : m;
}

// A piece that reached the loop end (the loop start in reverse) sends the
// render position round the loop: true when it did.
bool DevicePort::wrapThroughLoop(LONGLONG& at, LONGLONG piecePos, LONG m, const tPLAYREGION& region,
                                 BOOL reverse) const
{
    if (!loopOn(region))
        return false;
    const LONGLONG s = region.llStartSamples, e = s + region.llLengthSamples;
    if (!reverse && at == e && piecePos < e) {
        at = s;
        return true;
    }
    if (reverse && at == s && piecePos + m > s) {
        at = e;
        return true;
    }
    return false;
}

// Renders m frames of a render source into the piece, in as many calls as
// it takes; what it leaves out (or all, without a source) is silence.  The
// discontinuity and relocate flags go with the first frames only.  Frames
// rendered, or YQRENDER_ABORT.
LONG DevicePort::renderFromSource(YQMIXERRENDERCALLBACK callback, void* context, BYTE* piece, LONG m, LONGLONG pos,
                                  DWORD* flags, double signedRate)
{
    const LONG ba = format_.nBlockAlign;
    LONG off = 0;
    while (callback && off < m) {
        const WAVEFORMATEX format = format_;
        const DWORD f = *flags;
        LONG got = unlockedForPull([&] {
            return callback((IUnknown*)(IMixerNode*)this, YQRC_RENDERBUS, (DWORD_PTR)context, &format,
                            piece + (SIZE_T)off * ba, -1, f, signedRate, pos + off, m - off, nullptr, -1);
        });
        if (got == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        if (got <= 0)
            break;
        if (got > m - off)
            got = m - off;
        off += got;
        *flags &= ~(YQRF_DISCONTINUITY | YQRF_RELOCATE);
    }
    if (off < m)
        YqAudio_FillSilence(&format_, piece + (SIZE_T)off * ba, (unsigned)(m - off));
    return off;
}

// Renders n frames in play order into the destination, wrapping through the
// loop region as often as it takes.  Frames done, or YQRENDER_ABORT.
LONG DevicePort::renderBlock(BYTE* destination, LONG frames, DWORD flags, BOOL reverse, double rate, LONG* wrapped)
{
    const LONG ba = format_.nBlockAlign;
    const double signedRate = reverse ? -rate : rate;
    LONG done = 0;
    *wrapped = 0;
    while (done < frames) {
        const LONG m = pieceLength(own_.render, frames - done, region_, endSample_, reverse);
        if (m <= 0)
            break;
        const LONGLONG pos = reverse ? own_.render - m : own_.render;
        BYTE* piece = destination + (SIZE_T)done * ba;
        // The port's own input from the program.
        const YQMIXERRENDERCALLBACK callback = !muteA_ && prepared_ ? callback_ : nullptr;
        if (renderFromSource(callback, callbackContext_, piece, m, pos, &flags, signedRate) == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        // One pull of every input link, mixed in.
        if (pullLinks(piece, pos, m, flags, reverse, rate, -1) == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        if (reverse)
            reverseFrames(piece, m, ba);
        own_.render += reverse ? -m : m;
        rendered_ += m;
        done += m;
        flags &= ~(YQRF_DISCONTINUITY | YQRF_RELOCATE);
        if (!wrapThroughLoop(own_.render, pos, m, region_, reverse))
            continue;
        ++*wrapped;
        ++loopsDone_;
        ++own_.regionCountdown;
        flags |= YQRF_DISCONTINUITY;
        for (NodeLink* l = inputs_; l; l = l->next)
            l->passFlags |= kLinkDiscontinuity;
    }
    return done;
}

// Pulls every active link for frames at a position and mixes them into the
// destination.  Each pull is cut to what the link's buffer holds.
LONG DevicePort::pullLinks(BYTE* destination, LONGLONG position, LONG frames, DWORD flags, BOOL reverse, double rate,
                           LONG busNumber)
{
    const LONG ba = format_.nBlockAlign;
    const double signedRate = reverse ? -rate : rate;
    for (NodeLink* l = inputs_; l; l = l->next) {
        if (!(l->flags & kLinkActive) || (l->flags & kLinkStopping) || !l->pull || !l->buffer ||
            l->bufferFrames <= 0)
            continue;
        if (busNumber >= 0) {
            DWORD bus = (DWORD)-1;
            if (!l->source || l->source->GetProperty(YQNP_BUSNUMBER, &bus) != S_OK || (LONG)bus != busNumber)
                continue;
        }
        const int srcCh = l->format.nChannels, dstCh = format_.nChannels;
        const YQMIXCHANNELSFUNCTION mix = YqAudio_GetMixChannelsFunction(&format_, &l->format);
        // Every channel into its own: the frames are mixed whole by the
        // interleaved kernel, which gives the same samples as the mix of
        // one channel after the other.
        bool whole = mix && !l->mono && srcCh == dstCh && srcCh <= kMaxNodeChannels;
        for (int c = 0; whole && l->hasMap && c < srcCh; ++c)
            whole = l->channelMap[c] == c;
        BOOL first = TRUE;
        l->silent = TRUE;
        for (LONG off = 0; off < frames;) {
            LONG k = frames - off;
            if (k > l->bufferFrames)
                k = l->bufferFrames;
            const DWORD passFlags = flags | (l->passFlags & (kLinkDiscontinuity | kLinkRelocate));
            LONG got = unlockedForPull([&] {
                return l->pull(l->pullContext, YQRC_RENDERBUS, &l->format, l->buffer, signedRate, position + off, k,
                               passFlags);
            });
            if (got == YQRENDER_ABORT)
                return YQRENDER_ABORT;
            const bool silent = got <= 0;
            const LONG count = silent ? k : (got < k ? got : k);
            if (l->source)
                l->source->WriteMeter(position + off, l->buffer, count, rate, reverse,
                                      first && (passFlags & YQRF_DISCONTINUITY) ? TRUE : FALSE, silent);
            if (!silent && !l->muted) {
                l->silent = FALSE;
                // A block that carries its source's levels is mixed at unity.
                static const double kUnity[kMaxNodeChannels] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
                const double* gains = l->source && l->source->gainsInBlock() ? kUnity : l->levels;
                const bool mixed = whole && SUCCEEDED(YqAudio_Mix(&format_, destination + (SIZE_T)off * ba,
                                                                  &l->format, l->buffer, (DWORD)count, gains));
                if (!mixed && mix) {
                    const double fold = l->mono && srcCh > 1 ? 1.0 / srcCh : 1.0;
                    for (int c = 0; c < srcCh && c < kMaxNodeChannels; ++c) {
                        const int d = l->hasMap ? l->channelMap[c] : c;
                        if (l->mono && srcCh > 1) {
                            for (int t = 0; t < dstCh && t < srcCh; ++t)
                                mix(destination + (SIZE_T)off * ba, dstCh, t, l->buffer, srcCh, c, count,
                                    gains[c] * fold);
                        } else if (d >= 0 && d < dstCh) {
                            mix(destination + (SIZE_T)off * ba, dstCh, d, l->buffer, srcCh, c, count, gains[c]);
                        }
                    }
                } else if (!mixed) {
                    YqAudio_MixChannels(&format_, destination + (SIZE_T)off * ba, &l->format, l->buffer,
                                        (DWORD)count, l->hasMap ? l->channelMap : nullptr, gains);
                }
            }
            l->pulledTotal += count;
            l->pulledPass += count;
            off += k;
            first = FALSE;
            l->passFlags &= ~(kLinkDiscontinuity | kLinkRelocate);
        }
        l->sourcePosition = position + frames;
    }
    return frames;
}

bool DevicePort::feedsBus(LONG busNumber) const
{
    for (NodeLink* l = inputs_; l; l = l->next) {
        DWORD bus = 0;
        if (l->source && SUCCEEDED(l->source->GetProperty(YQNP_BUSNUMBER, &bus)) && (LONG)bus == busNumber)
            return true;
    }
    return false;
}

LONG DevicePort::offlinePull(void* destination, LONG frames, LONG busNumber)
{
    if (!destination || frames <= 0)
        return 0;
    Lock lock(nodeLock_);
    YqAudio_FillSilence(&format_, destination, (unsigned)frames);
    if (own_.render >= endSample_)
        return frames;
    if (pullLinks((BYTE*)destination, own_.render, frames, own_.discontinuity ? YQRF_DISCONTINUITY : 0, FALSE, 1.0,
                  busNumber) == YQRENDER_ABORT)
        return YQRENDER_ABORT;
    for (NodeLink* l = inputs_; l; l = l->next)
        l->passFlags &= ~kLinkDiscontinuity;
    own_.discontinuity = FALSE;
    own_.render += frames;
    return frames;
}

NodeLink* DevicePort::CreateInputLink(MixerNode* upstream, const WAVEFORMATEX* format, NodePullFn pull,
                                      void* context, DWORD value)
{
    NodeLink* link = NodeBase::CreateInputLink(upstream, format, pull, context, value);
    if (!link || blockFrames_ <= 0 || link->bufferFrames == blockFrames_)
        return link;
    // A device port pulls one render block at a time: that is its buffer.
    BYTE* buffer = (BYTE*)GlobalAlloc(GPTR, (SIZE_T)blockFrames_ * link->format.nBlockAlign);
    if (!buffer) {
        freeLink(link);
        return nullptr;
    }
    YqAudio_FillSilence(&link->format, buffer, (unsigned)blockFrames_);
    GlobalFree(link->buffer);
    link->buffer = buffer;
    link->bufferFrames = blockFrames_;
    return link;
}

// ---- the preview channel's render side ---------------------------------------------

// The preview takes part in a block while it is prepared and either plays
// (prerolled or running) or the ring is being prefilled for it; it waits
// out a start that is to join the running device.
bool DevicePort::previewRenders() const
{
    const DWORD st = state_;
    if ((st & (YQNS_PVATTACHED | YQNS_PVPREPARED)) != (YQNS_PVATTACHED | YQNS_PVPREPARED) || previewClock_.idle || !preview_.callback_)
        return false;
    return (st & (YQNS_PVPREROLLED | YQNS_PVRUNNING)) != 0 || !prefilled_;
}

// The preview render position moved back over frames that are rendered
// again, through the preview's loop region.
LONGLONG DevicePort::previewUnwind(LONGLONG position, LONGLONG frames) const
{
    LONGLONG p = renderReverse_ ? position + frames : position - frames;
    if (loopOn(preview_.region_)) {
        const LONGLONG s = preview_.region_.llStartSamples, len = preview_.region_.llLengthSamples;
        if (!renderReverse_ && position >= s && p < s)
            p = s + ((p - s) % len + len) % len;
    }
    return p < 0 ? 0 : p;
}

LONGLONG DevicePort::joinRunningDevice(bool preview)
{
    LONGLONG keep = 0;
    {
        Lock ring(ringLock_);
        keep = buffered_;
        if (!renderReverse_ && buffered_ > blockFrames_) {
            keep = blockFrames_;
            const LONGLONG discard = buffered_ - keep;
            writeIndex_ = (readIndex_ + keep) % ringFrames_;
            buffered_ = keep;
            // The source that plays already renders the dropped frames again.
            if (preview)
                own_.render = unwind(own_.render, discard);
            else
                previewClock_.render = previewUnwind(previewClock_.render, discard);
            relocate_ = TRUE;
        }
        crossfadeCount_ = 0;
    }
    if (preview) {
        previewClock_.render = preview_.startSample_;
        previewClock_.discontinuity = TRUE;
    } else {
        own_.render = startSample_;
        own_.discontinuity = TRUE;
    }
    const double rate = fillRate_ >= kMinRate ? fillRate_ : kMinRate;
    return played_ + (LONGLONG)((double)keep / rate + 0.5);
}

// Mixes the preview's frames for one block into the destination: rendered
// through the preview's render source in pieces (request flag
// YQRF_PREVIEW), metered, scaled by the preview's two gains; silence past
// the preview's end; its loop region repeats.  Frames, or YQRENDER_ABORT.
LONG DevicePort::renderPreview(BYTE* destination, LONG frames, BOOL reverse, double rate)
{
    const LONG ba = format_.nBlockAlign;
    if (previewClock_.regionStaged && previewClock_.regionCountdown == 0) {
        preview_.region_ = previewClock_.stagedRegion;
        previewClock_.regionStaged = FALSE;
        previewClock_.discontinuity = TRUE;
    }
    const double signedRate = reverse ? -rate : rate;
    double gains[kMaxNodeChannels];
    for (int c = 0; c < kMaxNodeChannels; ++c)
        gains[c] = previewGains_[c < 2 ? c : 1];
    const YQMIXERRENDERCALLBACK callback = preview_.callback_;
    void* const context = preview_.callbackContext_;
    LONG off = 0;
    while (off < frames) {
        const LONG m = pieceLength(previewClock_.render, frames - off, preview_.region_, preview_.endSample_, reverse);
        if (m <= 0)
            break;   // past the preview's end: silence
        const LONGLONG pos = reverse ? previewClock_.render - m : previewClock_.render;
        BYTE* piece = previewBuffer_;
        DWORD flags = YQRF_PREVIEW | (previewClock_.discontinuity ? YQRF_DISCONTINUITY : 0) |
                      (reverse || rate != 1.0 ? YQRF_VARISPEED : 0);
        const LONG got = renderFromSource(previewMute_ ? nullptr : callback, context, piece, m, pos, &flags, signedRate);
        if (got == YQRENDER_ABORT)
            return YQRENDER_ABORT;
        const bool silent = got <= 0;
        if (reverse)
            reverseFrames(piece, m, ba);
        previewMeter_.write(&format_, framesPerEntry_, pos, piece, m, rate, reverse, previewClock_.discontinuity,
                       silent ? TRUE : FALSE);
        if (!silent)
            YqAudio_MixChannels(&format_, destination + (SIZE_T)off * ba, &format_, piece, (DWORD)m, nullptr, gains);
        previewClock_.render += reverse ? -m : m;
        preview_.rendered_ += m;
        off += m;
        previewClock_.discontinuity = FALSE;
        if (wrapThroughLoop(previewClock_.render, pos, m, preview_.region_, reverse)) {
            ++previewClock_.regionCountdown;
            previewClock_.discontinuity = TRUE;
        }
    }
    return frames;
}

// ---- the device's fill -------------------------------------------------------------

LONG CALLBACK DevicePort::dataCallback(IAudioOutputDevice*, DWORD message, DWORD_PTR user, DWORD, void* write,
                                       DWORD framesWanted, DWORD)
{
    DevicePort* port = (DevicePort*)user;
    switch (message) {
    case 0:
    case 1:
    case 955:
    case 956: return 1;
    case 2:
        if (!write || !port->block_)
            return 0;
        return port->fill((BYTE*)write, (LONG)framesWanted);
    case 5:
        InterlockedExchange(&port->deviceRunning_, 0);
        port->played_ = 0;
        if (port->events_[EvStopped])
            SetEvent(port->events_[EvStopped]);
        return 0;
    default: return 0;
    }
}

// One step of a pending rate or direction change: the rate the fill plays at
// moves towards the shared target, and the clock learns the device frame at
// which the new rate is heard.
void DevicePort::fillRateStep()
{
    // The shared rate is asked for before the node lock is taken.
    double target = targetRate_;
    BOOL reverse = stagedReverse_;
    mixer_->rateShare(this, &target, &reverse);
    Lock lock(nodeLock_);
    if (!ratePending_ || fillApplied_)
        return;
    if (!isfinite(target) || target < kMinRate)
        target = kMinRate;
    // The timeline position at the next frame the device gets.
    const LONGLONG frame = played_;
    LONGLONG at;
    if (changeFrame_ >= 0 && frame >= changeFrame_) {
        const LONGLONG e = frame - changeFrame_;
        at = nextReverse_ ? changeSample_ - (LONGLONG)((double)e * nextRate_ - 0.5)
                          : changeSample_ + (LONGLONG)((double)e * nextRate_ + 0.5);
    } else {
        const LONGLONG e = frame - own_.deviceBase > 0 ? frame - own_.deviceBase : 0;
        at = reverse_ ? startSample_ - (LONGLONG)((double)e * rate_ - 0.5)
                      : startSample_ + (LONGLONG)((double)e * rate_ + 0.5);
    }
    if (loopOn(region_)) {
        // Through the loop, as the clock will count it.
        const LONGLONG s = region_.llStartSamples, len = region_.llLengthSamples, e = s + len;
        const BOOL dir = changeFrame_ >= 0 && frame >= changeFrame_ ? nextReverse_ : reverse_;
        if (!dir && at >= e && startSample_ < e)
            at = s + (at - s) % len;
        else if (dir && at <= s && startSample_ > s)
            at = e + (at - s - len) % len;
    }
    if (rampSteps_ > 0) {
        fillRate_ += (target - fillRate_) / (double)rampSteps_;
        if (fabs(target - fillRate_) < 1e-6)
            fillRate_ = target;
    } else {
        fillRate_ = target;
    }
    if (reverse != renderReverse_) {
        // The ring holds audio for the other direction: start it again from
        // where the device will be.
        Lock ring(ringLock_);
        if (previewRenders())
            previewClock_.render = previewUnwind(previewClock_.render, buffered_);
        buffered_ = 0;
        writeIndex_ = readIndex_;
        own_.render = at < 0 ? 0 : at;
        renderReverse_ = reverse;
        crossfadeCount_ = 0;
        relocate_ = TRUE;
        own_.discontinuity = TRUE;
        ringCarry_ = 0.0;
    }
    changeFrame_ = frame;
    changeSample_ = at;
    nextRate_ = fillRate_;
    nextReverse_ = reverse;
    if (fillRate_ == target)
        fillApplied_ = 1;
}

// Converts ring frames at the read index into device frames: the channel
// gains, the play rate (resampled), then the device's sample format and
// channel count.  Called with the ring lock held.
LONG DevicePort::convertRun(BYTE* destination, LONG deviceFrames, LONG ringFrames, BOOL)
{
    const WAVEFORMATEX ff = floatFormat(format_);
    const int ch = format_.nChannels;
    YqAudio_Copy(&ff, scratch_, &format_, ring_ + (SIZE_T)readIndex_ * format_.nBlockAlign, (DWORD)ringFrames, 1.0f);
    for (int c = 0; c < ch; ++c) {
        const float g = (float)levels_[c];
        if (g == 1.0f)
            continue;
        for (LONG i = 0; i < ringFrames; ++i)
            scratch_[i * ch + c] *= g;
    }
    const float* src = scratch_;
    if (deviceFrames != ringFrames) {
        if (YqAudio_ResampleStupid(resampler_, scratch2_, deviceFrames, scratch_, ringFrames) != deviceFrames)
            memset(scratch2_, 0, (size_t)deviceFrames * ch * sizeof(float));
        src = scratch2_;
    }
    HRESULT hr;
    if (openedFormat_.nChannels == format_.nChannels) {
        hr = YqAudio_Copy(&openedFormat_, destination, &ff, src, (DWORD)deviceFrames, 1.0f);
    } else {
        // Ring channel i goes to device channel i for the channels both have.
        int map[kMaxNodeChannels];
        for (int i = 0; i < kMaxNodeChannels; ++i)
            map[i] = i < openedFormat_.nChannels ? i : -1;
        hr = YqAudio_CopyChannels(&openedFormat_, destination, &ff, src, deviceFrames, map);
    }
    // A device format the converters do not know gets silence, not noise.
    if (FAILED(hr))
        YqAudio_FillSilence(&openedFormat_, destination, (unsigned)deviceFrames);
    return deviceFrames;
}

LONG DevicePort::fill(BYTE* destination, LONG frames)
{
    const LONG dba = openedFormat_.nBlockAlign ? openedFormat_.nBlockAlign : 1;
    if (frames <= 0)
        return 0;
    if (!deviceRunning_) {
        YqAudio_FillSilence(&openedFormat_, destination, (unsigned)frames);
        return frames;
    }
    bool empty;
    {
        Lock ring(ringLock_);
        empty = buffered_ == 0;
    }
    if ((state_ & YQNS_ENDREACHED) && empty) {
        YqAudio_FillSilence(&openedFormat_, destination, (unsigned)frames);
        SetEvent(events_[EvWake]);
        played_ += frames;
        return frames;
    }
    if (ratePending_ && !fillApplied_)
        fillRateStep();
    if (syncLimit_ >= 0) {
        // Hold back so that this port does not run ahead of the others.
        const LONGLONG allowed = syncLimit_ - played_;
        if (allowed > 0 && allowed < frames)
            frames = (LONG)allowed;
        else if (allowed <= 0)
            syncLimit_ = -1;
    }
    const double rate = fillRate_ >= kMinRate ? fillRate_ : kMinRate;
    LONG done = 0;
    EnterCriticalSection(&ringLock_);
    while (done < frames) {
        if (buffered_ <= 0) {
            ResetEvent(events_[EvData]);
            LeaveCriticalSection(&ringLock_);
            if ((state_ & (YQNS_ABORT | YQNS_ENDREACHED)) || !deviceRunning_) {
                EnterCriticalSection(&ringLock_);
                break;
            }
            SetEvent(events_[EvWake]);
            const DWORD w = WaitForSingleObject(events_[EvData], kFillWaitMs);
            EnterCriticalSection(&ringLock_);
            if (w != WAIT_OBJECT_0 && buffered_ <= 0) {
                // The render thread fell behind: the device gets silence
                // rather than a wait it cannot afford.
                YqAudio_FillSilence(&openedFormat_, destination + (SIZE_T)done * dba, (unsigned)(frames - done));
                done = frames;
                break;
            }
            continue;
        }
        LONGLONG contiguous = ringFrames_ - readIndex_;
        if (contiguous > buffered_)
            contiguous = buffered_;
        LONG d = frames - done;
        const LONG cap = (LONG)((double)scratchFrames_ / (rate > 1.0 ? rate : 1.0)) - 1;
        if (d > cap)
            d = cap > 1 ? cap : 1;
        double exact = (double)d * rate + ringCarry_;
        LONGLONG k = (LONGLONG)exact;
        if (k > contiguous) {
            k = contiguous;
            d = (LONG)((double)k / rate);
            if (d < 1)
                d = 1;
            exact = (double)k;
        }
        if (k < 1) {
            k = 1;
            exact = 1.0;
        }
        if (k > scratchFrames_)
            k = scratchFrames_;
        ringCarry_ = exact - (double)k;
        if (ringCarry_ < 0.0 || ringCarry_ >= 1.0)
            ringCarry_ = 0.0;
        convertRun(destination + (SIZE_T)done * dba, d, (LONG)k, renderReverse_);
        readIndex_ = (readIndex_ + k) % ringFrames_;
        buffered_ -= k;
        done += d;
        SetEvent(events_[EvSpace]);
    }
    LeaveCriticalSection(&ringLock_);
    SetEvent(events_[EvWake]);
    played_ += done;
    if (holdCount_) {
        {
            Lock lock(nodeLock_);
            holdCount_ = 0;
        }
        mixer_->syncPorts(this, played_);
    }
    return done;
}

}  // namespace talunk::engine

// nodechain.cpp - the effect chain of a bus or an assignable effect: the
// graph's set-up, the queue of its output buffers, the push of rendered
// blocks and the latency priming.
#include "nodechain.h"
#include <string.h>
#include <math.h>
#include "talunk/debug.h"

namespace talunk::engine {

namespace {

// Carries rendered frames through a plug-in graph and keeps what comes out until it is read.
// pushBlock hands frames to push, which copies them into the graph's input buffers. The graph
// answers through outputCallback, append queues its buffers in a ring without copying the audio,
// and pop copies frames out and gives drained buffers back. A graph must be installed and restart
// must have succeeded before push accepts anything. The ring and the pending-flush flag are shared
// under queueLock_, and buffers normally go back to the graph only after that lock is dropped.
constexpr LONG kFirstCapacity = 1024;
// Entries added each time the ring is full, so it grows in fixed steps and never shrinks.
constexpr LONG kGrowth = 256;

// The range doubles as a switch: lo < hi means integer samples, rounded to nearest and clamped,
// while equal bounds leave floating samples unclamped. As 16-bit, 1001 * 0.5 = 500.5 becomes 501,
// and 30000 * 1.5 = 45000 becomes 32767.
template <class T>
void scale(T* s, LONG count, int channels, const double* gains, double lo, double hi)
{
    for (LONG i = 0; i < count; ++i)
        for (int c = 0; c < channels; ++c, ++s) {
            double v = (double)*s * gains[c];
            if (lo < hi)
                v = v < lo ? lo : (v > hi ? hi : floor(v + 0.5));
            *s = (T)v;
        }
}

}  // namespace

void applyChannelGains(const WAVEFORMATEX& f, BYTE* frames, LONG count, const double* gains)
{
    const int channels = f.nChannels < kMaxNodeChannels ? f.nChannels : kMaxNodeChannels;
    // Samples are interleaved and the loops step by `channels`, so a capped channel count would
    // drift out of step with the frames; wider formats are left untouched instead.
    if (!frames || count <= 0 || !gains || f.nChannels > kMaxNodeChannels)
        return;
    // Unity gain on all channels skips the pass, so the samples stay bit-identical.
    bool unity = true;
    for (int c = 0; c < channels; ++c)
        unity = unity && gains[c] == 1.0;
    if (unity)
        return;
    const bool floating = f.wFormatTag == WAVE_FORMAT_IEEE_FLOAT;
    if (floating && f.wBitsPerSample == 32) {
        float* s = (float*)frames;
        for (LONG i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c, ++s)
                *s = (float)(*s * gains[c]);
    } else if (floating && f.wBitsPerSample == 64) {
        scale((double*)frames, count, channels, gains, 0, 0);
    } else if (f.wBitsPerSample == 16) {
        scale((short*)frames, count, channels, gains, -32768.0, 32767.0);
    } else if (f.wBitsPerSample == 32) {
        scale((LONG*)frames, count, channels, gains, -2147483648.0, 2147483647.0);
    } else if (f.wBitsPerSample == 8) {
        BYTE* s = frames;
        for (LONG i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c, ++s) {
                // 8-bit PCM is unsigned with silence at 128, so the gain applies to the distance
                // from 128: 192 at gain 0.5 gives 64 * 0.5 = 32, stored as 160.
                double v = ((double)*s - 128.0) * gains[c];
                v = v < -128.0 ? -128.0 : (v > 127.0 ? 127.0 : floor(v + 0.5));
                *s = (BYTE)(int)(v + 128.0);
            }
    } else if (f.wBitsPerSample == 24) {
        BYTE* s = frames;
        for (LONG i = 0; i < count; ++i)
            for (int c = 0; c < channels; ++c, s += 3) {
                // The three little-endian bytes are loaded into the top of a 32-bit word, then
                // shifted down so that the sign bit fills the upper byte: FF FF FF becomes
                // 0xFFFFFF00 and then -1.
                LONG x = (LONG)(((DWORD)s[0] << 8) | ((DWORD)s[1] << 16) | ((DWORD)s[2] << 24)) >> 8;
                double v = (double)x * gains[c];
                v = v < -8388608.0 ? -8388608.0 : (v > 8388607.0 ? 8388607.0 : floor(v + 0.5));
                LONG y = (LONG)v;
                s[0] = (BYTE)y;
                s[1] = (BYTE)(y >> 8);
                s[2] = (BYTE)(y >> 16);
            }
    }
}

NodeChain::NodeChain()
{
    InitializeCriticalSection(&queueLock_);
}

NodeChain::~NodeChain()
{
    // The graph goes first, while the ring and the lock still exist, because releasing it flushes
    // the queue; the lock goes last because flush takes it.
    releaseGraph();
    flush();
    delete[] ring_;
    DeleteCriticalSection(&queueLock_);
}

void NodeChain::releaseGraph()
{
    if (!graph_)
        return;
    IYQGraph* old = graph_;
    // Stop and flush run while graph_ is still set, since release() returns buffers through
    // ReleaseBuffer only when there is a graph. Clearing graph_ earlier would send them down the
    // plain Release path.
    stop();
    flush();
    graph_ = nullptr;
    old->SetClock(nullptr);
    old->Release();
}

bool NodeChain::create(DWORD chainBlock, LONGLONG duration)
{
    IYQGraph* g = nullptr;
    if (FAILED(YqAudio_CreateGraphObject((void**)&g)) || !g)
        return false;
    g->InitNew();
    LONG block = (LONG)chainBlock;
    g->SetParam(YQGRAPH_PARAM_MAXCOUNT, &block);
    HRESULT hr = install(g, duration, nullptr, nullptr);
    // install took its own reference, so the one from creation is dropped here whatever the
    // result.
    g->Release();
    return SUCCEEDED(hr);
}

HRESULT NodeChain::install(IYQGraph* graph, LONGLONG duration, IReferenceClock* clock, const WAVEFORMATEX* format)
{
    // The old graph's reference is dropped before the new one is taken, so a caller that passes
    // the installed graph again must hold a reference of its own.
    releaseGraph();
    if (!graph)
        return S_OK;
    // The ring is allocated once and survives a change of graph; it has to exist before Open
    // registers the callback that fills it.
    if (!ring_) {
        ring_ = new (std::nothrow) Entry[kFirstCapacity];
        if (!ring_)
            return E_OUTOFMEMORY;
        capacity_ = kFirstCapacity;
    }
    graph->AddRef();
    graph_ = graph;
    if (duration > 0) {
        // The 64-bit duration is passed as two DWORDs, low half first: 5000000000 becomes
        // {705032704, 1}.
        DWORD halves[2] = {(DWORD)(duration & 0xFFFFFFFF), (DWORD)((ULONGLONG)duration >> 32)};
        graph->SetParam(YQGRAPH_PARAM_DURATION, halves);
    }
    // The graph keeps `this` as the callback's user value, so the chain must stay at its address
    // for as long as the graph can call back.
    HRESULT hr = graph->Open(0, &NodeChain::outputCallback, (DWORD_PTR)this);
    if (clock)
        graph->SetClock(clock);
    if (format)
        graph->SetFormat(format);
    return hr;
}

bool NodeChain::hasEffects() const
{
    LONG n = 0;
    return graph_ && graph_->GetParam(YQGRAPH_PARAM_COUNT, &n) == S_OK && n > 0;
}

HRESULT NodeChain::restart(const WAVEFORMATEX& format)
{
    if (!graph_)
        return S_FALSE;
    // The graph is stopped and disconnected before its format changes, and the flush drops output
    // made in the old format. If SetFormat or Run fails, running_ stays false and push answers
    // E_UNEXPECTED.
    stop();
    graph_->Disconnect();
    flush();
    HRESULT hr = graph_->SetFormat(&format);
    if (FAILED(hr))
        return hr;
    graph_->Connect();
    hr = graph_->Run();
    if (FAILED(hr))
        return hr;
    running_ = true;
    // A restarted graph has no position yet, so the next push must stamp its first buffer.
    relocate = TRUE;
    continuity = FALSE;
    measured = FALSE;
    lag = FALSE;
    priming = 0;
    return S_OK;
}

void NodeChain::stop()
{
    // Stop reaches the graph only if Run succeeded earlier, so repeated calls are harmless.
    if (graph_ && running_)
        graph_->Stop(FALSE);
    running_ = false;
}

HRESULT NodeChain::push(const BYTE* frames, LONG count, const WAVEFORMATEX& format, bool silent, LONGLONG start)
{
    if (!graph_ || !running_)
        return E_UNEXPECTED;
    const WORD align = format.nBlockAlign;
    LONG done = 0;
    while (done < count) {
        BYTE* buffer = nullptr;
        LONG size = 0;
        if (graph_->GetBuffer(&buffer, &size) != S_OK || !buffer || size < align)
            return E_OUTOFMEMORY;  // the graph has no free input buffer
        // Only whole frames go into a buffer. With 4096-byte buffers and 4-byte frames, a block of
        // 2500 frames goes in as 1024, 1024 and 452.
        LONG n = size / align;
        if (n > count - done)
            n = count - done;
        if (silent || !frames)
            YqAudio_FillSilence(&format, buffer, (unsigned)n);
        else
            memcpy(buffer, frames + (size_t)done * align, (size_t)n * align);
        REFERENCE_TIME at = 0;
        REFERENCE_TIME* stamp = nullptr;
        // The flag must be up before Process, because the output callback runs inside that call
        // and checks it. Only the first buffer after a relocation carries a time; later ones pass
        // a null stamp.
        if (relocate) {
            relocate = FALSE;
            EnterCriticalSection(&queueLock_);
            flushPending_ = TRUE;
            LeaveCriticalSection(&queueLock_);
            at = samplesToTime(start + done, format.nSamplesPerSec);
            stamp = &at;
        }
        HRESULT hr = graph_->Process(buffer, n * align, stamp);
        if (FAILED(hr))
            return hr;
        done += n;
    }
    return S_OK;
}

void YQAPI NodeChain::outputCallback(IYQGraph*, DWORD code, DWORD_PTR user, IMediaSample* sample, BYTE* data,
                                     LONG length, BOOL discontinuity)
{
    NodeChain* chain = reinterpret_cast<NodeChain*>(user);
    if (code != YQGRAPH_CB_BUFFER)
        return;
    // Nothing to queue, but the callback still owns the sample's reference and has to drop it.
    if (!chain || !data || length <= 0) {
        if (sample)
            sample->Release();
        return;
    }
    chain->append(sample, data, length, discontinuity);
}

void NodeChain::append(IMediaSample* sample, BYTE* data, LONG length, BOOL discontinuity)
{
    IMediaSample* refused = nullptr;
    Entry* flushed = nullptr;
    LONG flushedCount = 0;
    {
        Lock lock(queueLock_);
        // Until an output flagged as discontinuous arrives, new buffers still join the old ones
        // and are discarded with them. Meanwhile queuedFrames and pop act as if the queue were
        // empty.
        if (flushPending_ && discontinuity) {
            // The first output of a relocated run: what was queued belongs
            // to the old positions.
            flushed = new (std::nothrow) Entry[count_ ? count_ : 1];
            // Entries are moved aside so that they can be released once the lock is dropped.
            for (LONG i = 0; i < count_; ++i) {
                Entry& e = ring_[(read_ + i) % capacity_];
                if (flushed)
                    flushed[flushedCount++] = e;
                else if (e.sample)
                    e.sample->Release();  // no room to defer: released under the lock
            }
            read_ = 0;
            count_ = 0;
            flushPending_ = FALSE;
        }
        if (count_ == capacity_) {
            Entry* bigger = new (std::nothrow) Entry[capacity_ + kGrowth];
            if (bigger) {
                // Copying in reading order unwraps the ring, which is why read_ restarts at 0.
                // With capacity 1024 and read_ at 1000, entry 30 comes from slot 1030 % 1024 = 6.
                for (LONG i = 0; i < count_; ++i)
                    bigger[i] = ring_[(read_ + i) % capacity_];
                delete[] ring_;
                ring_ = bigger;
                capacity_ += kGrowth;
                read_ = 0;
            }
        }
        if (count_ < capacity_) {
            Entry& e = ring_[(read_ + count_) % capacity_];
            e.data = data;
            e.length = length;
            e.left = length;
            e.sample = sample;
            ++count_;
        } else {
            refused = sample;  // a queue that cannot grow drops the buffer
        }
    }
    // By now the queue lock is free, so the graph can take its own lock without nesting the two.
    for (LONG i = 0; i < flushedCount; ++i)
        release(flushed[i]);
    delete[] flushed;
    if (refused)
        refused->Release();
}

void NodeChain::release(Entry& e)
{
    if (e.sample) {
        if (graph_)
            graph_->ReleaseBuffer(e.data, e.sample);
        else
            e.sample->Release();
    }
    // Clearing the pointer makes a second release of the same entry do nothing.
    e.sample = nullptr;
}

LONG NodeChain::queuedFrames(WORD align)
{
    if (!align)
        return 0;
    Lock lock(queueLock_);
    if (flushPending_)
        return 0;
    LONG frames = 0;
    // Rounds down per entry, as pop does, so a partial frame at the end of a buffer is not
    // counted.
    for (LONG i = 0; i < count_; ++i)
        frames += ring_[(read_ + i) % capacity_].left / align;
    return frames;
}

LONG NodeChain::pop(BYTE* destination, LONG frames, WORD align)
{
    if (!destination || frames <= 0 || !align)
        return 0;
    LONG done = 0;
    for (;;) {
        Entry drained{};
        bool took = false;
        {
            Lock lock(queueLock_);
            // Ends the loop early when the queue runs dry, so the result can be less than
            // `frames`.
            if (flushPending_ || count_ == 0 || done >= frames)
                break;
            Entry& e = ring_[read_];
            LONG n = e.left / align;
            if (n > frames - done)
                n = frames - done;
            // The unread part is the buffer's tail: with length 4096 and left 1024, copying starts
            // at byte 3072.
            memcpy(destination + (size_t)done * align, e.data + (e.length - e.left), (size_t)n * align);
            e.left -= n * align;
            done += n;
            // Less than one frame left counts as drained, and the remainder is dropped. The entry
            // is copied out because its slot can be reused once the lock is released.
            if (e.left < align) {
                drained = e;
                took = true;
                read_ = (read_ + 1) % capacity_;
                --count_;
            }
        }
        // Handed back outside the queue lock: the graph takes its own.
        if (took)
            release(drained);
    }
    return done;
}

void NodeChain::flush()
{
    for (;;) {
        Entry e{};
        {
            // The lock is taken anew for each entry, so release() runs without it. An explicit
            // flush also cancels a pending one.
            Lock lock(queueLock_);
            flushPending_ = FALSE;
            if (count_ == 0) {
                read_ = 0;
                return;
            }
            e = ring_[read_];
            read_ = (read_ + 1) % capacity_;
            --count_;
        }
        release(e);
    }
}

void reportChainFailure(const char* node, HRESULT hr)
{
    char line[400];
    wsprintfA(line, "mixer node %s: the effect chain failed (0x%08lX); the render pass aborts", node,
              (unsigned long)hr);
    YqDebugString(line, TRUE, YQDEBUG_TARGET_LOG);
}

bool NodeChain::pushBlock(const BYTE* frames, LONG count, const WAVEFORMATEX& format, bool silent, LONGLONG start,
                          LONG wanted, LONG* queued, const char* node)
{
    HRESULT hr = push(frames, count, format, silent, start);
    if (FAILED(hr)) {
        reportChainFailure(node, hr);
        return false;
    }
    // *queued is read as well as written: on entry it must hold the count from before this block,
    // which the priming compares with the new one.
    const LONG before = *queued;
    *queued = queuedFrames(format.nBlockAlign);
    const LONG pushed = count;
    // Latency priming, until the graph's delay is measured.
    if (!measured) {
        const LONG queuedNow = *queued;
        // Output has arrived after a held-back block. The backlog in requests sets the remaining
        // priming: 2400 queued for a wanted 480 gives q = 5 and priming 1, while q below 4 gives
        // 0.
        if (priming && queuedNow > 0) {
            const LONG q = wanted > 0 ? queuedNow / wanted : 0;
            priming = q >= 8 ? 1 : q / 4;
            measured = TRUE;
        } else if (!priming && queuedNow == before) {
            priming = 1;  // the graph held the whole block back: prime again
        } else {
            // Priming ends here. If a first 512-frame block leaves an empty queue empty, priming
            // becomes 1; if the second also yields nothing, this branch runs and sets lag, since 0
            // < 512.
            measured = TRUE;
            if (queuedNow < pushed)
                lag = TRUE;
        }
    }
    return true;
}

}  // namespace talunk::engine

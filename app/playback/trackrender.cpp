// trackrender.cpp - the track render thread: its requests, the block pools,
// the scheduling of every audio track's blocks ahead of the consumers, the
// discarding of consumed blocks and the hand-over of rendered blocks to the
// mix callback.  Threads and locks: trackrender.h.
#include <math.h>
#include <initializer_list>
#include <new>
#include <vector>
#include <objbase.h>
#include "trackrender.h"
#include "playprefs.h"
#include "common/lock.h"
#include "talun/mediapool.h"
#include "talun/playengine.h"
#include "talun/project.h"
#include "talun/segments.h"
#include "talun/viewservices.h"
#include "talun/trackchain.h"
#include "talunk/errorhandler.h"
#include "talunk/list.h"
#include "talunk/timer.h"

namespace playback {

volatile LONG g_consumerMoved = 0;
volatile LONG g_renderFailed = 0;
volatile LONG g_recordFailed = 0;

namespace {

constexpr HRESULT kWaitFailed = (HRESULT)0x8004E02CL;
constexpr LONGLONG kOpenStart = 0x1FFFFFFFFFFFFFFFLL;
constexpr DWORD kConversionBytes = 0x60000;
constexpr LONGLONG kBulkAheadTime = 20000000;  // 100 ns: the read-ahead of a render to a file
constexpr DWORD kTrackSpinCount = 4000;
constexpr LONGLONG kAnyMove = (LONGLONG)0x8000000000000000ULL;  // every consumer move wakes the thread

enum Command { kStart = 1, kStop = 2, kQuit = 3 };

struct Request {
    tYQQELM links;
    int command;
    YQPROJECT* project;
    WAVEFORMATEX format;
    LONGLONG position;
};

struct Pool {
    tYQQHEAD free{};
    std::vector<RenderBlock*> arrays;
    std::vector<BYTE*> buffers;
    LONG perGrowth = 0;
    DWORD bytes = 0;
    LONG growths = 0;
};

struct Context {
    HANDLE thread = nullptr;
    DWORD threadId = 0;
    tYQQHEAD requests{};
    tYQQHEAD replies{};
    volatile LONG playing = 0;
    YQPROJECT* project = nullptr;
    WAVEFORMATEX format{};
    LONGLONG startPosition = 0;
    // The waits between the render thread and its consumers are condition
    // variables, not events: a wake that finds nobody waiting costs no
    // system call, and one that does costs no round trip through the
    // system's object server (a render to a file makes thousands a minute).
    CRITICAL_SECTION passCs;   // a leaf: guards the pass count's change against a waiter's test
    CONDITION_VARIABLE passCv; // a pass ended while a mix callback waited
    volatile LONG passes = 0;  // passes ended
    volatile LONG passWaiters = 0;
    volatile LONG sleeping = 0; // the thread waits (or is about to) for a request or its wake
    volatile LONG posted = 0;   // a consumer moved since the last pass began
    volatile LONGLONG wakeFrom = kAnyMove;  // the consumer position that wakes the sleeping thread
    CRITICAL_SECTION wakeCs;   // a leaf: guards wakePending
    CONDITION_VARIABLE wakeCv; // a request came, a consumer moved, or a disk reader's worker finished a read
    bool wakePending = false;  // set by a wake, taken by the thread's wait (an auto-reset event's state)
    RenderBlock* spare = nullptr;
    BYTE* conversion = nullptr;
    CRITICAL_SECTION growCs;   // a leaf: one growth of the pools at a time
    CRITICAL_SECTION regionCs;
    LONG loop = 0;
    LONGLONG loopStart = 0, loopLength = 0;
    volatile LONG reverse = 0;
    Pool pools[3];
    volatile LONG generation = 1;
    bool emptyPending = false;
    bool pendingReads = false;
    LONGLONG readAhead = 0;   // of this pass: playAhead, or more in a render to a file
    LONGLONG playAhead = 0;   // the settings' read-ahead
    volatile LONG bulk = 0;   // a render to a file: its consumer runs as fast as the blocks come
    LONGLONG keepBehind = 0;
    DWORD filterBelow = 30000;
    volatile LONG memoryMB = 0;
};

Context* g_ctx = nullptr;

// Wakes the render thread, or makes its next wait return at once.
void wakeThread(Context& c)
{
    EnterCriticalSection(&c.wakeCs);
    c.wakePending = true;
    LeaveCriticalSection(&c.wakeCs);
    WakeConditionVariable(&c.wakeCv);
}

// A disk reader's worker finished a read.
void WINAPI readDone(void* context) { wakeThread(*static_cast<Context*>(context)); }

// The render thread's wait (at most ms) for a wake since its last wait.
void waitForWake(Context& c, DWORD ms)
{
    EnterCriticalSection(&c.wakeCs);
    if (!c.wakePending)
        SleepConditionVariableCS(&c.wakeCv, &c.wakeCs, ms);
    c.wakePending = false;
    LeaveCriticalSection(&c.wakeCs);
}


// ---- pools ----
bool growPool(Context& c, int index)
{
    Pool& p = c.pools[index];
    RenderBlock* blocks = new (std::nothrow) RenderBlock[(size_t)p.perGrowth];
    if (!blocks)
        return false;
    BYTE* area = nullptr;
    if (p.bytes) {
        area = static_cast<BYTE*>(VirtualAlloc(nullptr, (SIZE_T)p.bytes * p.perGrowth, MEM_COMMIT | MEM_RESERVE,
                                               PAGE_READWRITE));
        if (!area) {
            delete[] blocks;
            return false;
        }
    }
    try {
        p.arrays.push_back(blocks);
        if (area)
            p.buffers.push_back(area);
    } catch (...) {
        if (!p.arrays.empty() && p.arrays.back() == blocks)
            p.arrays.pop_back();
        delete[] blocks;
        if (area)
            VirtualFree(area, 0, MEM_RELEASE);
        return false;
    }
    for (LONG i = 0; i < p.perGrowth; ++i) {
        RenderBlock* b = &blocks[i];
        memset(b, 0, sizeof(*b));
        b->pool = index;
        b->bufferBytes = p.bytes;
        b->buffer = area ? reinterpret_cast<float*>(area + (SIZE_T)i * p.bytes) : nullptr;
        YqQueueInsert(&p.free, &b->links);
    }
    ++p.growths;
    LONGLONG total = 0;
    for (const Pool& q : c.pools)
        total += (LONGLONG)q.growths * q.perGrowth * (q.bytes + sizeof(RenderBlock));
    InterlockedExchange(&c.memoryMB, (LONG)(total >> 20));
    return true;
}

// The block given back last is taken first: its buffer was written and
// read a moment ago and is likely still in a cache, where the one given
// back longest ago (a render to a file keeps seconds of blocks) is not.
RenderBlock* takeBlock(Context& c, int index)
{
    Pool& p = c.pools[index];
    tYQQELM* e = YqQueueRemoveTail(&p.free, 0);
    if (!e) {
        // The render thread's helpers take blocks too: one grows a pool at a time.
        talun::Lock lock(c.growCs);
        e = YqQueueRemoveTail(&p.free, 0);
        if (!e && growPool(c, index))
            e = YqQueueRemoveTail(&p.free, 0);
    }
    if (!e)
        return nullptr;
    RenderBlock* b = CONTAINING_RECORD(e, RenderBlock, links);
    float* buffer = b->buffer;
    const DWORD bytes = b->bufferBytes;
    memset(b, 0, sizeof(*b));
    b->pool = index;
    b->buffer = buffer;
    b->bufferBytes = bytes;
    return b;
}

void releaseRequests(RenderBlock* b)
{
    for (BlockSource& s : b->src) {
        for (DiskRequest** q : {&s.request, &s.continuation, &s.spare})
            if (*q) {
                DiskReader_Release(*q);
                *q = nullptr;
            }
    }
}

void giveBack(RenderBlock* b)
{
    if (!b || !g_ctx)
        return;
    releaseRequests(b);
    YqQueueInsert(&g_ctx->pools[b->pool].free, &b->links);
}

void drainPools(Context& c)
{
    for (Pool& p : c.pools) {
        while (YqQueueRemove(&p.free, 0)) {
        }
        for (RenderBlock* a : p.arrays)
            delete[] a;
        for (BYTE* a : p.buffers)
            VirtualFree(a, 0, MEM_RELEASE);
        p.arrays.clear();
        p.buffers.clear();
        p.growths = 0;
    }
    InterlockedExchange(&c.memoryMB, 0);
}

// ---- the tracks' block lists (the track's section held) ----
LONG blockCount(YQTRACK* t) { return t->Audio.hRenderRequests ? t->Audio.hRenderRequests->count : 0; }
RenderBlock* blockAt(YQTRACK* t, LONG i) { return reinterpret_cast<RenderBlock**>(t->Audio.hRenderRequests->storage)[i]; }

// The frame after a block's last: its rendered frames, or those it is to
// hold while it waits for its reads.
LONGLONG blockEnd(const RenderBlock* b) { return b->start + (b->bytesRendered ? b->rendered : b->wanted); }

// The index of the first block that ends after the frame (the count when
// none does).  A track's blocks lie in the order of their frames, none over
// another, so every block before that index ends at or before the frame: a
// look at a few blocks finds it, rather than a walk over every block kept
// behind the consumer and made ahead of it (each a block record of its own,
// most of them out of the processor's cache).
LONG firstEndingAfter(YQTRACK* t, LONGLONG frame)
{
    LONG lo = 0, hi = blockCount(t);
    while (lo < hi) {
        const LONG mid = lo + (hi - lo) / 2;
        if (blockEnd(blockAt(t, mid)) <= frame)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

class TrackLock {
public:
    // With tryOnly the section is taken only if it is free (held() tells).
    explicit TrackLock(YQTRACK* t, bool tryOnly = false) : t_(t)
    {
        if (tryOnly && !TryEnterCriticalSection(&t_->Audio.csRenderRequests)) {
            t_ = nullptr;
            return;
        }
        // The disk reader's workers are woken for the reads asked for under
        // the lock once it is let go (the mix callback takes it too).
        DiskReader_HoldWorkerReads(TRUE);
        if (!tryOnly)
            EnterCriticalSection(&t_->Audio.csRenderRequests);
        if (t_->Audio.hRenderRequests)
            YqList_SetThreadOwner(t_->Audio.hRenderRequests, GetCurrentThreadId());
    }
    ~TrackLock()
    {
        if (!t_)
            return;
        LeaveCriticalSection(&t_->Audio.csRenderRequests);
        DiskReader_HoldWorkerReads(FALSE);
    }
    bool held() const { return t_ != nullptr; }
    TrackLock(const TrackLock&) = delete;
    TrackLock& operator=(const TrackLock&) = delete;

private:
    YQTRACK* t_;
};

bool isAudioTrack(YQTRACK* t)
{
    return t && t->eMediaType == YQMT_AUDIO && t->Audio.fRenderCsInit && t->Audio.hRenderRequests;
}

// The track's state of this generation; the section held.
void ensureState(YQTRACK* t, LONG generation)
{
    YQTRACKRENDER& r = t->Audio.Render;
    if (r.nGeneration == generation)
        return;
    for (auto& c : r.allConsumer)
        c = kUnset;
    r.llNextSchedule = 0x7FFFFFFFFFFFFFFFLL;
    r.llLargestConsumer = kUnset;
    memset(r.aSlots, 0, sizeof(r.aSlots));
    InterlockedExchange(&r.nGeneration, generation);
}

void dropAll(YQTRACK* t)
{
    const LONG n = blockCount(t);
    for (LONG i = 0; i < n; ++i)
        giveBack(blockAt(t, i));
    if (n)
        YqList_DeleteList(t->Audio.hRenderRequests, 0, -1, FALSE);
}

template <typename F>
void forAudioTracks(YQPROJECT* project, F f)
{
    if (!project || !project->hTracks)
        return;
    HYQLIST list = project->hTracks;
    for (LONG i = 0; i < list->count; ++i) {
        YQTRACK* t = reinterpret_cast<YQTRACK**>(list->storage)[i];
        if (isAudioTrack(t))
            f(t);
    }
}

BOOL isSilentTrack(YQTRACK* t)
{
    if (!(t->fdwState & YQTS_SILENCED))
        return FALSE;
    for (const YQSEND& s : t->Audio.aFxSends)
        if (!(s.fdwSend & YQSEND_POSTFADER) && s.flLevel > 0.0f)
            return FALSE;
    for (const YQSEND& s : t->Audio.aBusSends)
        if (!(s.fdwSend & YQSEND_POSTFADER) && s.flLevel > 0.0f)
            return FALSE;
    return TRUE;
}

// ---- the region ----
struct Region {
    LONG loop;
    LONGLONG start, length;
};
Region region(Context& c)
{
    talun::Lock lock(c.regionCs);
    return Region{c.loop && c.loopLength > 0 ? 1 : 0, c.loopStart, c.loopLength};
}

LONGLONG loopPosition(const Region& r, LONGLONG p, LONGLONG o)
{
    LONGLONG d = p - o;
    if (r.loop && d >= r.start)
        d = r.start + (d - r.start) % r.length;
    return d;
}

// ---- making blocks ----
struct PassState {
    LONGLONG offset = 0;
    LONGLONG smallest = 0;
    bool reverse = false;
    Region region{};
};

LONGLONG segmentStartFrame(const YQRENDERSEGMENT* s, DWORD rate)
{
    return s->ntStart >= kOpenStart ? kOpenStart : timeToFrames(s->ntStart, rate);
}

// The index of the segment that holds the timeline frame, or -1.
LONG findSegment(YQTRACK* t, LONGLONG frame, DWORD rate)
{
    LONG lo = 0, hi = Track_GetSegmentCount(t) - 1, found = -1;
    while (lo <= hi) {
        const LONG mid = (lo + hi) / 2;
        if (segmentStartFrame(Track_GetSegment(t, mid), rate) <= frame) {
            found = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return found;
}

void noteMissing(YQMEDIASTREAM* stream, HRESULT hr)
{
    // One detail per stream and playback: the missing file plays as silence.
    static YQMEDIASTREAM* volatile s_last = nullptr;
    if (s_last == stream)
        return;
    s_last = stream;
    const char* path = stream && stream->pMedia ? stream->pMedia->szFilePath : "";
    YqErrorHandler_DetailsAddString(hr, "The media file %s cannot be read; it plays as silence.", path);
}

// Fills one source of the block from a segment side; false when a read
// request failed (the block cannot be made now).
// Set when a request of the calling thread found every read slot busy (a
// render to a file does not wait for one under the track's section).
thread_local bool t_noSlot = false;

// A reference to a request of the track's previous block that holds the
// stream's frame (that block is not rendered, so it holds its requests),
// or a request of the disk reader.
DiskRequest* requestFrame(const RenderBlock* previous, YQMEDIASTREAM* stream, LONGLONG frame, HRESULT* err)
{
    if (previous && !previous->bytesRendered)
        for (int i = 0; i < previous->kind && i < 2; ++i)
            for (DiskRequest* q : {previous->src[i].request, previous->src[i].continuation})
                if (DiskRequest* shared = DiskReader_Share(q, stream, frame)) {
                    *err = S_OK;
                    return shared;
                }
    return DiskReader_Request(DiskReader_Get(), stream, YQDISK_RENDER, frame, err);
}

// A request that could not be had leaves its block to a later pass: with no
// slot, no free block or the reader lock busy with another file's open it is
// asked again; any other failure fails the render.
void notePostponed(HRESULT err)
{
    if (err == YQ_E_NOSLOT)
        t_noSlot = true;
    if (FAILED(err) && err != YQ_E_NOSLOT && err != E_PENDING)
        InterlockedExchange(&g_renderFailed, 1);
}

bool prepareSource(Context& c, BlockSource& s, const YQSEGSIDE& side, LONGLONG k, LONG* frames,
                   const RenderBlock* previous)
{
    const DWORD mixRate = c.format.nSamplesPerSec;
    YQMEDIASTREAM* stream = side.pStream;
    memset(&s, 0, sizeof(s));
    s.flags = kSrcSilent;
    if (!side.pEvent || !stream || stream->eType != YQMT_AUDIO || (side.fdwFlags & YQSEG_SILENT))
        return true;
    WAVEFORMATEX fmt{};
    if (stream->ntLength <= 0 || FAILED(MediaStream_GetReadFormat(stream, &fmt)) ||
        fmt.nSamplesPerSec == 0) {
        noteMissing(stream, YQ_E_NOREADER);
        return true;
    }
    s.curve = side.iCurve;
    s.first = side.flStartLevel;
    s.second = side.flEndLevel;
    s.rampPosition = timeToFrames(side.ntRampOffset, mixRate) + k;
    s.rampLength = timeToFrames(side.ntRampLength, mixRate);
    double rate = side.dRate == 0.0 ? 1.0 : side.dRate;
    rate = rate < 1.0 / 16 ? 1.0 / 16 : rate > 16.0 ? 16.0 : rate;
    s.rate = rate;
    s.sourcePosition = timeToFrames(side.ntPosition, mixRate) + k;
    const LONGLONG streamFrames = stream->Audio.ccLength > 0 ? stream->Audio.ccLength
                                                               : timeToFrames(stream->ntLength, fmt.nSamplesPerSec);
    LONGLONG loopLength = (LONGLONG)((double)streamFrames * mixRate / fmt.nSamplesPerSec / rate);
    s.loopLength = loopLength < 1 ? 1 : loopLength;  // a modulus: never 0
    s.event = side.pEvent;
    s.stream = stream;
    s.flags = ((side.fdwFlags & YQSEG_LOOP) ? kSrcLoop : 0) | ((side.fdwFlags & YQSEG_NOREAD) ? kSrcNoRead : 0);
    if (s.sourcePosition < 0) {
        // Before the stream's start: silence up to it.
        if (-s.sourcePosition < *frames)
            *frames = (LONG)-s.sourcePosition;
        s.flags |= kSrcSilent;
        return true;
    }
    const bool loops = (s.flags & kSrcLoop) != 0;
    if ((s.sourcePosition >= s.loopLength && !loops) || (s.flags & kSrcNoRead)) {
        s.flags |= kSrcSilent;
        return true;
    }
    const LONGLONG mod = s.sourcePosition % s.loopLength;
    if (s.loopLength - mod < *frames)
        *frames = (LONG)(s.loopLength - mod);
    const double ratio = (double)mixRate / fmt.nSamplesPerSec / rate;
    const bool resampled = fabs(ratio - 1.0) > 1e-12;
    LONGLONG readFrame = resampled ? (LONGLONG)floor((double)mod / ratio) - 2 : mod;
    if (readFrame < 0)
        readFrame = 0;
    if (readFrame >= streamFrames) {
        s.flags |= kSrcSilent;
        return true;
    }
    HRESULT err = S_OK;
    s.request = requestFrame(previous, stream, readFrame, &err);
    if (!s.request) {
        if (err == YQ_E_NOREADER) {
            // The file went offline: silence with an error detail.
            noteMissing(stream, err);
            s.flags |= kSrcSilent;
            return true;
        }
        notePostponed(err);
        return false;
    }
    const LONGLONG held = s.request->llFirstFrame + s.request->cfValid;  // frames the request holds up to
    if (resampled) {
        const LONGLONG needEnd = (LONGLONG)ceil((double)(mod + *frames) / ratio) + 34;
        LONGLONG have = held;
        HRESULT e2 = S_OK;
        const bool continues = needEnd > held && held < streamFrames;
        if (continues) {
            s.continuation = requestFrame(previous, stream, held, &e2);
            if (s.continuation)
                have = s.continuation->llFirstFrame + s.continuation->cfValid;
        }
        if (have < streamFrames) {
            const LONGLONG fit = (LONGLONG)floor((double)(have - 36) * ratio) - mod;
            if (fit < 1 && continues && !s.continuation && e2 != YQ_E_NOREADER) {
                // Not one frame of the block lies far enough inside the
                // frames held, and their continuation cannot be had now: a
                // block of one frame would go on past them, each next one
                // further, and resample silence there.
                DiskReader_Release(s.request);
                s.request = nullptr;
                notePostponed(e2);
                return false;
            }
            if (fit < *frames)
                *frames = fit < 1 ? 1 : (LONG)fit;
        }
    } else if (held < streamFrames && held - mod < *frames) {
        *frames = held - mod < 1 ? 1 : (LONG)(held - mod);
    }
    return true;
}

bool firstGap(YQTRACK* t, LONGLONG* start, LONGLONG* length);

// Makes up to the given number of blocks for one track (its section
// held).  Returns the number made.
int scheduleBlocks(Context& c, YQTRACK* t, const PassState& ps, LONGLONG largest, int most)
{
    const DWORD rate = c.format.nSamplesPerSec;
    int made = 0;
    for (int i = 0; i < most; ++i) {
        const LONG count = blockCount(t);
        const bool hasSegments = Track_GetSegmentCount(t) > 0;
        LONGLONG start, length;
        if (!ps.reverse) {
            if (count == 0) {
                if (!hasSegments)
                    return made;
                start = ps.smallest;
                length = rate;
            } else {
                RenderBlock* last = blockAt(t, count - 1);
                start = blockEnd(last);
                length = c.readAhead + largest - start;
            }
            if (length <= 0)
                return made;
            const LONGLONG tl = loopPosition(ps.region, start, ps.offset);
            if (ps.region.loop && tl >= ps.region.start && tl < ps.region.start + ps.region.length &&
                ps.region.start + ps.region.length - tl < length)
                length = ps.region.start + ps.region.length - tl;
        } else if (count > 0 && firstGap(t, &start, &length)) {
            if (length > kMaxBlockFrames)
                length = kMaxBlockFrames;
        } else {
            LONGLONG end;
            if (count == 0) {
                if (!hasSegments)
                    return made;
                end = ps.smallest + kMaxBlockFrames;
            } else {
                end = blockAt(t, 0)->start;
                if (end + c.readAhead <= ps.smallest)
                    return made;
            }
            length = 16384;
            const LONGLONG tl = loopPosition(ps.region, end - 1, ps.offset);
            if (ps.region.loop && tl >= ps.region.start && tl < ps.region.start + ps.region.length &&
                tl - ps.region.start + 1 < length)
                length = tl - ps.region.start + 1;
            if (length > kMaxBlockFrames)
                length = kMaxBlockFrames;
            start = end - length;
        }
        LONGLONG timeline = loopPosition(ps.region, start, ps.offset);
        // Forwards, the track's last block (the one before this) may hold the
        // data this one reads.
        const RenderBlock* previous = !ps.reverse && count > 0 ? blockAt(t, count - 1) : nullptr;
        RenderBlock* b = nullptr;
        if (!hasSegments || timeline < 0) {
            // Silence up to the timeline's start, or a track without a play list.
            LONG n = kMaxBlockFrames;
            if (timeline < 0 && -timeline < n)
                n = (LONG)-timeline;
            if (length < n)
                n = (LONG)length;
            b = takeBlock(c, 0);
            if (!b)
                return made;
            b->wanted = n;
        } else {
            LONG index = findSegment(t, timeline, rate);
            const YQRENDERSEGMENT* seg = index >= 0 ? Track_GetSegment(t, index) : nullptr;
            if (!seg || segmentStartFrame(seg, rate) > timeline) {
                InterlockedExchange(&g_renderFailed, 1);
                return made;
            }
            LONGLONG segStart = segmentStartFrame(seg, rate);
            const YQRENDERSEGMENT* next = Track_GetSegment(t, index + 1);
            LONGLONG nextStart = next ? segmentStartFrame(next, rate) : kOpenStart;
            if (nextStart >= kOpenStart || (next && next->ntStart >= YQ_SEGMENT_END))
                nextStart = timeline + 10LL * rate;
            if (nextStart - timeline < length)
                length = nextStart - timeline;
            if (length < 1)
                length = 1;
            const DWORD bytes = (DWORD)(length > kMaxBlockFrames ? kMaxBlockFrames : length) * 8;
            b = takeBlock(c, bytes <= c.pools[1].bytes ? 1 : 2);
            if (!b)
                return made;
            const LONG capacity = (LONG)(b->bufferBytes / 8);
            LONG frames = (LONG)(length < capacity ? length : capacity);
            if (frames < 1)
                frames = 1;
            const LONGLONG k = timeline - segStart;
            int withData = 0;
            bool failed = false;
            for (int side = 0; side < 2 && !failed; ++side) {
                BlockSource s;
                if (!prepareSource(c, s, side == 0 ? seg->A : seg->B, k, &frames, previous)) {
                    failed = true;
                    break;
                }
                if (s.request)
                    b->src[withData++] = s;
            }
            if (failed) {
                b->wanted = 0;
                giveBack(b);
                return made;
            }
            b->kind = withData;
            b->wanted = frames;
            if (withData == 0) {
                RenderBlock* empty = takeBlock(c, 0);
                if (!empty) {
                    giveBack(b);
                    return made;
                }
                giveBack(b);
                b = empty;
                b->wanted = frames;
            }
        }
        b->track = t;
        b->start = start;
        if (!ps.reverse) {
            YqList_InsertList(t->Audio.hRenderRequests, -1, &b, 1);
        } else {
            LONG at = 0;
            const LONG n = blockCount(t);
            while (at < n && blockAt(t, at)->start <= start)
                ++at;
            YqList_InsertList(t->Audio.hRenderRequests, at, &b, 1);
        }
        ++made;
    }
    return made;
}

// Backwards: the start and length of the first gap between consecutive
// blocks (a block cut short by its data leaves one); false when none.
bool firstGap(YQTRACK* t, LONGLONG* start, LONGLONG* length)
{
    const LONG n = blockCount(t);
    for (LONG i = 0; i + 1 < n; ++i) {
        RenderBlock* b = blockAt(t, i);
        const LONGLONG end = blockEnd(b);
        const LONGLONG next = blockAt(t, i + 1)->start;
        if (end < next) {
            *start = end;
            *length = next - end;
            return true;
        }
    }
    return false;
}

LONGLONG largestConsumer(YQTRACK* t)
{
    LONGLONG best = kUnset;
    for (const auto& v : t->Audio.Render.allConsumer) {
        const LONGLONG x = v;
        if (x != kUnset && (best == kUnset || x > best))
            best = x;
    }
    return best;
}
LONGLONG smallestConsumer(YQTRACK* t)
{
    LONGLONG best = kUnset;
    for (const auto& v : t->Audio.Render.allConsumer) {
        const LONGLONG x = v;
        if (x != kUnset && (best == kUnset || x < best))
            best = x;
    }
    return best;
}

// The consumer the track's next blocks are made for, and whether it needs
// any now (its section held).
bool trackNeed(Context& c, const PassState& ps, YQTRACK* t, LONGLONG* consumerOut)
{
    ensureState(t, c.generation);
    const LONGLONG consumer = ps.reverse ? smallestConsumer(t) : largestConsumer(t);
    if (consumer == kUnset)
        return false;
    t->Audio.Render.llLargestConsumer = consumer;
    *consumerOut = consumer;
    const LONG count = blockCount(t);
    if (count == 0)
        return Track_GetSegmentCount(t) > 0;
    if (!ps.reverse) {
        RenderBlock* last = blockAt(t, count - 1);
        const LONGLONG candidate = blockEnd(last);
        LONGLONG need = c.readAhead + consumer - candidate;
        // A render to a file makes its blocks in batches of a quarter of
        // its read-ahead: fewer, longer passes.
        if (c.bulk && need < c.readAhead / 4)
            return false;
        const LONGLONG tl = loopPosition(ps.region, candidate, ps.offset);
        if (ps.region.loop && tl >= ps.region.start && tl < ps.region.start + ps.region.length &&
            ps.region.start + ps.region.length - tl < need)
            need = ps.region.start + ps.region.length - tl;
        return need > 0;
    }
    LONGLONG candidate = blockAt(t, 0)->start, gap = 0;
    return firstGap(t, &candidate, &gap) || candidate + c.readAhead > ps.smallest;
}

// Drops the track's blocks that every consumer has passed (its section
// held).
void discardConsumed(Context& c, const PassState& ps, YQTRACK* t, LONGLONG smallest, LONGLONG largest)
{
    LONG n = blockCount(t);
    // A position that jumped back before the first block (forwards), or
    // beyond the last (backwards): the blocks start again from there.
    if (n > 0) {
        RenderBlock* last = blockAt(t, n - 1);
        const LONGLONG lastEnd = blockEnd(last);
        if (ps.reverse ? lastEnd < largest : blockAt(t, 0)->start > smallest) {
            dropAll(t);
            return;
        }
    }
    if (!ps.reverse) {
        LONG drop = 0;
        while (drop < n) {
            RenderBlock* b = blockAt(t, drop);
            const LONGLONG end = blockEnd(b);
            if (end >= smallest - c.keepBehind)
                break;
            giveBack(b);
            ++drop;
        }
        if (drop)
            YqList_DeleteList(t->Audio.hRenderRequests, 0, drop, FALSE);
    } else {
        LONG keep = n;
        while (keep > 0 && blockAt(t, keep - 1)->start > largest + c.keepBehind) {
            giveBack(blockAt(t, keep - 1));
            --keep;
        }
        if (keep < n)
            YqList_DeleteList(t->Audio.hRenderRequests, keep, n - keep, FALSE);
    }
}

bool requestsComplete(const RenderBlock* b)
{
    for (int i = 0; i < b->kind && i < 2; ++i)
        for (DiskRequest* q : {b->src[i].request, b->src[i].continuation, b->src[i].spare})
            if (q && !DiskReader_IsComplete(q))
                return false;
    return true;
}

// The first block of the track still to render whose reads are complete,
// or -1; notes reads still in flight (the track's section held).  The look
// starts at the block from, every block before it known to be rendered.
LONG firstComplete(Context& c, YQTRACK* t, bool* pending, LONG from = 0)
{
    const LONG n = blockCount(t);
    for (LONG i = from; i < n; ++i) {
        RenderBlock* b = blockAt(t, i);
        if (b->bytesRendered)
            continue;
        if (!requestsComplete(b)) {
            *pending = true;
            if (c.reverse)
                continue;  // backwards the blocks complete in any order
            return -1;
        }
        return i;
    }
    return -1;
}

// One step of a pass over the audio tracks: each track whole on one
// thread, the render thread or one of its helpers, which drops the
// track's consumed blocks (on the pass's first step), renders its blocks
// whose reads completed, in order, and makes its next blocks, asking the
// disk reader for their data.  Each track's blocks are made in order by
// one thread from its own inputs, so the frames are the same whichever
// thread made them, and whenever.
// A track's block rendered last in a pass, and its place in the list.
struct LastRendered {
    const RenderBlock* block;
    LONG at;
};

struct PassRun {
    Context* c;
    const PassState* ps;
    LONGLONG smallest, largest;
    bool discard;
    std::vector<YQTRACK*> tracks;
    std::vector<LastRendered> rendered;  // by item, kept from step to step (empty: none kept)
    volatile LONG pending;
    volatile LONG any;
};

constexpr int kRenderedPerStep = 9;   // blocks a step renders of one track at most
constexpr int kScheduledPerStep = 8;  // blocks a step makes for one track at most
constexpr DWORD kSlotWaitMs = 10000;  // a helper's wait for a read slot at most

void passTrack(LONG item, RenderScratch* scratch, void* context)
{
    PassRun& run = *static_cast<PassRun*>(context);
    Context& c = *run.c;
    YQTRACK* t = run.tracks[(size_t)item];
    // A helper takes its spare block (the effects' tails) at its first block.
    if (!scratch->spare)
        scratch->spare = takeBlock(c, 2);
    if (run.discard) {
        TrackLock lock(t);
        discardConsumed(c, *run.ps, t, run.smallest, run.largest);
    }
    // One block per hold of the track's section: a mix callback that
    // wants the section waits for one block's rendering at most, which
    // its spin covers, rather than sleeping through several.
    // The block rendered last in the pass, and its place: forwards, while
    // it is still there and rendered, every block before it is rendered
    // (they are rendered in order), and the next look starts after it.
    // Between the looks the list changes only when a consumer drops every
    // block (a block record taken again since is not rendered before this
    // thread renders it, which notes it anew), or when this thread drops or
    // adds blocks.  Backwards the blocks complete in any order: each look
    // starts at the first.
    LastRendered none{nullptr, -1};
    LastRendered& last = (size_t)item < run.rendered.size() ? run.rendered[(size_t)item] : none;
    for (int done = 0; done < kRenderedPerStep; ++done) {
        TrackLock lock(t);
        bool pending = false;
        const LONG from = !c.reverse && last.block && last.at < blockCount(t) && blockAt(t, last.at) == last.block &&
                                  last.block->bytesRendered
                              ? last.at + 1
                              : 0;
        const LONG at = firstComplete(c, t, &pending, from);
        if (pending)
            InterlockedExchange(&run.pending, 1);
        if (at < 0)
            break;
        RenderBlock* b = blockAt(t, at);
        RenderBlock* placed = RenderBlock_Render(b, scratch);
        // A rendered block holds its frames itself: its reads go back
        // to the disk reader's cache now, not when the block is
        // consumed.  Held on, they would pin a cache block per source
        // for every track ahead of the consumer, and a project of more
        // sources than the cache holds would wait for a block that no
        // consumer can free.
        releaseRequests(b);
        if (placed != b) {
            reinterpret_cast<RenderBlock**>(t->Audio.hRenderRequests->storage)[at] = placed;
            placed->track = t;
            giveBack(b);
            scratch->spare = takeBlock(c, 2);
        }
        last = c.reverse ? none : LastRendered{placed, at};
        InterlockedExchange(&run.any, 1);
    }
    if (isSilentTrack(t))
        return;
    // The reads asked for under the hold go to the disk reader's workers
    // when it is let go, each worker's in one batch with one wake.
    // A render to a file does not wait for a read slot with the section
    // held (the mix callback takes it): the thread waits for one after it let
    // the section go, and tries once more.
    for (int tries = 0; tries < 2; ++tries) {
        t_noSlot = false;
        {
            TrackLock lock(t);
            LONGLONG consumer = kUnset;
            if (trackNeed(c, *run.ps, t, &consumer) &&
                scheduleBlocks(c, t, *run.ps, consumer, kScheduledPerStep) > 0) {
                InterlockedExchange(&run.any, 1);
                // Reads were asked for: the next step looks again.
                InterlockedExchange(&run.pending, 1);
            }
        }
        if (!t_noSlot || !DiskReader_WaitForSlot(kSlotWaitMs))
            break;
    }
}

void giveBackSpare(RenderScratch* scratch, void*)
{
    if (scratch->spare) {
        giveBack(scratch->spare);
        scratch->spare = nullptr;
    }
}

// ---- the thread ----
void startPlaying(Context& c, const Request& r)
{
    c.playing = 1;
    c.project = r.project;
    c.format = r.format;
    c.startPosition = r.position;
    InterlockedExchange(&g_renderFailed, 0);
    InterlockedExchange(&g_recordFailed, 0);
    if (!c.spare)
        c.spare = takeBlock(c, 2);
    const DWORD rate = c.format.nSamplesPerSec ? c.format.nSamplesPerSec : 44100;
    InterlockedExchange64(&c.wakeFrom, kAnyMove);
    c.playAhead = timeToFrames(Prefs_Time(kPrefReadAhead, 6000000) + Prefs_Time(kPrefPlayBuffer, 2500000), rate);
    c.readAhead = c.playAhead;
    c.keepBehind = timeToFrames(Prefs_Time(kPrefPlayBuffer, 2500000) * 3 / 2, rate);
    c.filterBelow = Prefs_Dword(kPrefFilterBelow, 30000);
    const LONG gen = InterlockedIncrement(&c.generation);
    DiskReader_SetOwner(GetCurrentThreadId());
    DiskReader_SetPlaying(TRUE);
    // A writer that waits for this request holds the lock: the shared lock
    // then gives up, and the tracks are read without it (the writer waits).
    const HRESULT locked = Project_Lock(c.project, FALSE);
    forAudioTracks(c.project, [&](YQTRACK* t) {
        TrackLock lock(t);
        // Its holders keep the section for microseconds: a thread that
        // finds it taken spins a little before it sleeps, which costs the
        // system far less than a sleep and a wake.
        SetCriticalSectionSpinCount(&t->Audio.csRenderRequests, kTrackSpinCount);
        ensureState(t, gen);
        dropAll(t);
        const LONG entries = TrackChain_GetCount(t);
        for (LONG i = 0; i < entries; ++i) {
            YQCHAINENTRY* e = TrackChain_GetEntryRecord(t, i);
            if (e && e->pProcess && !(e->fdwEntry & YQFX_PREPARED)) {
                e->pProcess->SetFormat(2, (LONG)rate);
                e->fdwEntry |= YQFX_PREPARED;
            }
        }
    });
    if (SUCCEEDED(locked))
        Project_Unlock(c.project, FALSE);
}

void stopPlaying(Context& c)
{
    c.playing = 0;
    InterlockedExchange64(&c.wakeFrom, kAnyMove);
    DiskReader_SetPlaying(FALSE);
    const HRESULT locked = Project_Lock(c.project, FALSE);
    forAudioTracks(c.project, [&](YQTRACK* t) {
        TrackLock lock(t);
        RenderBlock_ResetChain(t);
        if (t->Audio.Render.nGeneration == c.generation)
            RenderBlock_CloseResamplers(t);
    });
    if (SUCCEEDED(locked))
        Project_Unlock(c.project, FALSE);
    c.emptyPending = true;
}

void playingPass(Context& c, RenderScratch& scratch, bool* didWork)
{
    // The smallest and largest set play positions and the first offset.
    LONGLONG smallest = 0, largest = 0, offset = 0;
    bool any = false;
    MixContext_Positions(&smallest, &largest, &offset, &any);
    *didWork = false;
    // A render to a file consumes far faster than real time: the blocks
    // are made further ahead, so that the consumer finds them made while
    // the disk reader's worker reads on (a bounded stretch: memory stays
    // flat).
    const LONGLONG bulkAhead = timeToFrames(kBulkAheadTime, c.format.nSamplesPerSec);
    c.readAhead = c.bulk && bulkAhead > c.playAhead ? bulkAhead : c.playAhead;
    InterlockedExchange(&c.posted, 0);
    if (any && InterlockedExchange(&g_consumerMoved, 0)) {
        if (SUCCEEDED(Project_Lock(c.project, FALSE))) {
            PassState ps;
            ps.offset = offset;
            ps.smallest = smallest;
            ps.reverse = c.reverse != 0;
            ps.region = region(c);
            scratch.project = c.project;
            scratch.mixRate = c.format.nSamplesPerSec;
            scratch.filterBelow = c.filterBelow;
            scratch.spare = c.spare;
            PassRun run{&c, &ps, smallest, largest, true, {}, {}, 0, 0};
            forAudioTracks(c.project, [&](YQTRACK* t) {
                try {
                    run.tracks.push_back(t);
                } catch (...) {
                }
            });
            try {
                run.rendered.assign(run.tracks.size(), LastRendered{nullptr, -1});
            } catch (...) {
                run.rendered.clear();
            }
            // Steps while the last one made or rendered a block: a step
            // renders what the reads of the one before completed.
            for (int step = 0; step < 6 && !run.tracks.empty(); ++step) {
                run.pending = 0;
                run.any = 0;
                RenderHelpers_Run(kHelperSetBlocks, (LONG)run.tracks.size(), passTrack, &run, &scratch,
                                  (LONG)run.tracks.size());
                run.discard = false;
                if (!run.any)
                    break;
                *didWork = true;
            }
            c.spare = scratch.spare;
            c.pendingReads = run.pending != 0;
            Project_Unlock(c.project, FALSE);
            // Reads still in flight: look again soon.
            if (c.pendingReads)
                InterlockedExchange(&g_consumerMoved, 1);
        }
    }
    // With every block made and no read in flight, a render to a file
    // sleeps until its consumer has taken a batch's worth.
    const bool batch = c.bulk && !c.reverse && any && !*didWork && !c.pendingReads;
    InterlockedExchange64(&c.wakeFrom, batch ? smallest + c.readAhead / 4 : kAnyMove);
    // Counted under the pass lock: a waiter that tested the count before
    // sleeps by the time the lock is let go, and is woken.
    EnterCriticalSection(&c.passCs);
    InterlockedIncrement(&c.passes);
    LeaveCriticalSection(&c.passCs);
    if (c.passWaiters > 0)
        WakeAllConditionVariable(&c.passCv);
}

void emptyPass(Context& c)
{
    c.emptyPending = false;
    if (c.project && SUCCEEDED(Project_Lock(c.project, FALSE))) {
        forAudioTracks(c.project, [&](YQTRACK* t) {
            TrackLock lock(t);
            dropAll(t);
        });
        Project_Unlock(c.project, FALSE);
    }
    if (c.spare) {
        giveBack(c.spare);
        c.spare = nullptr;
    }
    RenderHelpers_ForEachScratch(kHelperSetBlocks, giveBackSpare, nullptr);
    drainPools(c);
}

DWORD WINAPI threadMain(void* arg)
{
    Context& c = *static_cast<Context*>(arg);
    const HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    RenderScratch scratch{};
    scratch.conversion = c.conversion;
    scratch.conversionBytes = kConversionBytes;
    bool quit = false, worked = false;
    while (!quit) {
        // The wait for a request also ends when a consumer moves or the
        // disk reader's worker finished a read: the next pass then starts
        // at once rather than after the time-out (which remains for the
        // reads the system completes).
        const DWORD timeout = (c.playing && worked) ? 0 : (c.playing ? 5 : 50);
        tYQQELM* e = YqQueueRemove(&c.requests, 0);
        if (!e && timeout) {
            // A consumer that moves after this sees the flag and wakes the
            // thread; one that moved before left posted set.  A request
            // wakes it as well (sendRequest).
            InterlockedExchange(&c.sleeping, 1);
            if (!c.playing || !c.posted)
                waitForWake(c, timeout);
            InterlockedExchange(&c.sleeping, 0);
            e = YqQueueRemove(&c.requests, 0);
        }
        Request* r = e ? CONTAINING_RECORD(e, Request, links) : nullptr;
        if (r) {
            switch (r->command) {
            case kStart:
                if (!c.playing)
                    startPlaying(c, *r);
                break;
            case kStop:
                if (c.playing)
                    stopPlaying(c);
                break;
            case kQuit:
                if (c.playing)
                    stopPlaying(c);
                c.emptyPending = true;
                quit = true;
                break;
            default:
                break;
            }
        }
        if (c.playing)
            playingPass(c, scratch, &worked);
        else
            worked = false;
        if (!c.playing && c.emptyPending)
            emptyPass(c);
        if (r)
            YqQueueInsert(&c.replies, &r->links);
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    return 0;
}

BOOL YQAPI matchRecord(tYQQELM* e, LONG_PTR user) { return e == reinterpret_cast<tYQQELM*>(user); }

HRESULT sendRequest(int command, YQPROJECT* project, const WAVEFORMATEX* format, LONGLONG position)
{
    Context* c = g_ctx;
    if (!c || !c->thread)
        return E_UNEXPECTED;
    if (GetCurrentThreadId() == c->threadId)
        return E_UNEXPECTED;
    Request r{};
    r.command = command;
    r.project = project;
    if (format)
        r.format = *format;
    r.position = position;
    YqQueueInsert(&c->requests, &r.links);
    wakeThread(*c);
    for (;;) {
        if (YqQueueFindAndRemove(&c->replies, matchRecord, reinterpret_cast<LONG_PTR>(&r.links)))
            return S_OK;
        HANDLE waits[2] = {c->replies.event, c->thread};
        const DWORD w = WaitForMultipleObjects(2, waits, FALSE, 50);
        if (w == WAIT_OBJECT_0 + 1 || w == WAIT_FAILED) {
            // The thread ended without answering: take the record back.
            if (YqQueueFindAndRemove(&c->replies, matchRecord, reinterpret_cast<LONG_PTR>(&r.links)))
                return S_OK;
            YqQueueFindAndRemove(&c->requests, matchRecord, reinterpret_cast<LONG_PTR>(&r.links));
            return kWaitFailed;
        }
        if (w == WAIT_OBJECT_0)
            Sleep(0);
    }
}

}  // namespace

HRESULT TrackRender_Create(void)
{
    if (g_ctx)
        return S_FALSE;
    Context* c = new (std::nothrow) Context();
    if (!c)
        return E_OUTOFMEMORY;
    InitializeCriticalSection(&c->regionCs);
    InitializeCriticalSection(&c->growCs);
    InitializeCriticalSection(&c->passCs);
    InitializeCriticalSection(&c->wakeCs);
    InitializeConditionVariable(&c->passCv);
    InitializeConditionVariable(&c->wakeCv);
    c->pools[0].perGrowth = 256;
    c->pools[0].bytes = 0;
    c->pools[1].perGrowth = 128;
    c->pools[1].bytes = 2048;
    c->pools[2].perGrowth = 128;
    c->pools[2].bytes = 16384;
    bool ok = YqQueueInitialize(&c->requests) && YqQueueInitialize(&c->replies);
    for (Pool& p : c->pools)
        ok = ok && YqQueueInitialize(&p.free);
    c->conversion = static_cast<BYTE*>(VirtualAlloc(nullptr, kConversionBytes, MEM_COMMIT | MEM_RESERVE,
                                                    PAGE_READWRITE));
    HRESULT hr = S_OK;
    if (!ok)
        hr = YQ_E_NOQUEUE;
    else if (!c->conversion)
        hr = E_OUTOFMEMORY;
    if (SUCCEEDED(hr)) {
        g_ctx = c;
        c->thread = CreateThread(nullptr, 0, threadMain, c, 0, &c->threadId);
        if (!c->thread) {
            g_ctx = nullptr;
            hr = HRESULT_FROM_WIN32(GetLastError());
        } else {
            DiskReader_SetNotifyProc(readDone, c);
        }
    }
    if (FAILED(hr)) {
        YqQueueDelete(&c->requests);
        YqQueueDelete(&c->replies);
        for (Pool& p : c->pools)
            YqQueueDelete(&p.free);
        if (c->conversion)
            VirtualFree(c->conversion, 0, MEM_RELEASE);
        DeleteCriticalSection(&c->regionCs);
        DeleteCriticalSection(&c->growCs);
        DeleteCriticalSection(&c->passCs);
        DeleteCriticalSection(&c->wakeCs);
        delete c;
    }
    return hr;
}

void TrackRender_Destroy(void)
{
    Context* c = g_ctx;
    if (!c)
        return;
    sendRequest(kQuit, nullptr, nullptr, 0);
    if (WaitForSingleObject(c->thread, 20000) != WAIT_OBJECT_0) {
        TerminateThread(c->thread, 1);
        WaitForSingleObject(c->thread, INFINITE);
    }
    CloseHandle(c->thread);
    RenderHelpers_ForEachScratch(kHelperSetBlocks, giveBackSpare, nullptr);
    RenderHelpers_Stop();
    g_ctx = nullptr;
    DiskReader_SetNotifyProc(nullptr, nullptr);
    YqQueueDelete(&c->requests);
    YqQueueDelete(&c->replies);
    if (c->spare) {
        releaseRequests(c->spare);
        c->spare = nullptr;
    }
    drainPools(*c);
    for (Pool& p : c->pools)
        YqQueueDelete(&p.free);
    VirtualFree(c->conversion, 0, MEM_RELEASE);
    DeleteCriticalSection(&c->regionCs);
    DeleteCriticalSection(&c->growCs);
    DeleteCriticalSection(&c->passCs);
    DeleteCriticalSection(&c->wakeCs);
    delete c;
}

BOOL TrackRender_Exists(void) { return g_ctx != nullptr; }

HRESULT TrackRender_Start(YQPROJECT* project, const WAVEFORMATEX* format, LONGLONG position)
{
    if (!g_ctx)
        return E_UNEXPECTED;
    if (g_ctx->playing)
        sendRequest(kStop, nullptr, nullptr, 0);
    return sendRequest(kStart, project, format, position);
}

void TrackRender_SetRegion(const tPLAYREGION* r)
{
    if (!g_ctx || !r)
        return;
    talun::Lock lock(g_ctx->regionCs);
    g_ctx->loop = r->lLoop != 0 && r->llLengthSamples > 0;
    g_ctx->loopStart = r->llStartSamples;
    g_ctx->loopLength = r->llLengthSamples;
}

void TrackRender_SetBulk(BOOL bulk)
{
    if (g_ctx)
        InterlockedExchange(&g_ctx->bulk, bulk ? 1 : 0);
}

void TrackRender_SetReverse(BOOL reverse)
{
    if (g_ctx)
        InterlockedExchange(&g_ctx->reverse, reverse ? 1 : 0);
}
BOOL TrackRender_IsReverse(void) { return g_ctx && g_ctx->reverse; }
LONG TrackRender_GetPassCount(void) { return g_ctx ? g_ctx->passes : 0; }

void TrackRender_WaitForPass(LONG seen, DWORD ms)
{
    Context* c = g_ctx;
    if (!c) {
        Sleep(ms);
        return;
    }
    // Counted first: a pass that ends after this sees the waiter and wakes
    // it; one that ended before changed the count.
    InterlockedIncrement(&c->passWaiters);
    EnterCriticalSection(&c->passCs);
    if (c->passes == seen)
        SleepConditionVariableCS(&c->passCv, &c->passCs, ms);
    LeaveCriticalSection(&c->passCs);
    InterlockedDecrement(&c->passWaiters);
}
LONG TrackRender_GetGeneration(void) { return g_ctx ? g_ctx->generation : 0; }

LONGLONG TrackRender_LoopPosition(LONGLONG p, LONGLONG o)
{
    if (!g_ctx)
        return p - o;
    return loopPosition(region(*g_ctx), p, o);
}

void TrackRender_SetConsumer(YQTRACK* t, LONGLONG position, int list)
{
    if (!isAudioTrack(t) || list < 0 || list >= kLists || !g_ctx)
        return;
    YQTRACKRENDER& r = t->Audio.Render;
    if (r.nGeneration != g_ctx->generation) {
        TrackLock lock(t);
        ensureState(t, g_ctx->generation);
    }
    r.allConsumer[list] = position;
    InterlockedExchange(&g_consumerMoved, 1);
    // The render thread is woken only when it waits, and in a render to a
    // file only once the consumer took a batch: the flag and the posted
    // word are each written before the other is read.
    if (position >= g_ctx->wakeFrom && InterlockedExchange(&g_ctx->posted, 1) == 0 && g_ctx->sleeping)
        wakeThread(*g_ctx);
}

HRESULT TrackRender_GetBlock(YQTRACK* t, LONGLONG position, MixTrackBlock* out, DWORD waitMs)
{
    if (!isAudioTrack(t) || !out)
        return E_POINTER;
    const DWORD began = YqGetMillisec();
    for (;;) {
        const LONG seen = TrackRender_GetPassCount();
        {
            TrackLock lock(t);
            const LONG n = blockCount(t);
            if (n == 0 && Track_GetSegmentCount(t) == 0)
                return YQ_S_NOTHINGDONE;
            for (LONG i = 0; i < n; ++i) {
                RenderBlock* b = blockAt(t, i);
                if (b->bytesRendered && position >= b->start && position < b->start + b->rendered) {
                    out->buffer = b->buffer;
                    out->start = b->start;
                    out->frames = b->rendered;
                    return S_OK;
                }
            }
        }
        if (!waitMs)
            return E_FAIL;
        if (YqGetMillisec() - began >= waitMs)
            return kWaitFailed;
        TrackRender_WaitForPass(seen, 20);
    }
}

int TrackRender_TakeRange(YQTRACK* t, LONGLONG from, LONG range, LONGLONG play, LONG count, MixTrackBlock* first,
                          std::vector<MixTrackBlock>* blocks, bool* covered, bool tryOnly)
{
    *covered = false;
    if (!isAudioTrack(t))
        return kRangeNoBlock;
    TrackLock lock(t, tryOnly);
    if (!lock.held())
        return kRangeBusy;
    const LONG n = blockCount(t);
    if (n == 0)
        return Track_GetSegmentCount(t) > 0 ? kRangeNotReady : kRangeNone;
    // Every frame of the range in a rendered block (the blocks that end
    // before it are passed over at once).
    LONGLONG at = from;
    const LONGLONG end = from + (range > 0 ? range : 1);
    for (LONG i = firstEndingAfter(t, from); i < n && at < end; ++i) {
        RenderBlock* b = blockAt(t, i);
        const LONGLONG bEnd = blockEnd(b);
        if (bEnd <= at)
            continue;
        if (b->start > at)
            break;
        if (!b->bytesRendered)
            return kRangeNotReady;
        at = bEnd;
    }
    if (at < end)
        return kRangeNotReady;
    // The block at the request's first frame: the first that ends after it,
    // when it is rendered and starts at or before it (no other holds it).
    const LONG atPlay = firstEndingAfter(t, play);
    RenderBlock* firstBlock = atPlay < n ? blockAt(t, atPlay) : nullptr;
    if (!firstBlock || !firstBlock->bytesRendered || play < firstBlock->start ||
        play >= firstBlock->start + firstBlock->rendered)
        return kRangeNoBlock;
    *first = MixTrackBlock{firstBlock->buffer, firstBlock->start, firstBlock->rendered};
    // The blocks that cover the request, in order.
    at = play;
    const LONGLONG stop = play + count;
    for (LONG i = atPlay; i < n && at < stop; ++i) {
        RenderBlock* b = blockAt(t, i);
        if (!b->bytesRendered || b->rendered <= 0 || b->start + b->rendered <= at)
            continue;
        if (b->start > at)
            return kRangeReady;
        blocks->push_back(MixTrackBlock{b->buffer, b->start, b->rendered});  // may throw: the caller catches
        at = b->start + b->rendered;
    }
    *covered = at >= stop;
    return kRangeReady;
}

void TrackRender_DropBlocks(YQTRACK* t)
{
    if (!isAudioTrack(t))
        return;
    TrackLock lock(t);
    dropAll(t);
    if (g_ctx) {
        ensureState(t, g_ctx->generation);
        for (auto& c : t->Audio.Render.allConsumer)
            c = kUnset;
    }
}

}  // namespace playback

namespace playback {
void TrackRender_SendStop(void)
{
    if (g_ctx && g_ctx->playing)
        sendRequest(kStop, nullptr, nullptr, 0);
}
}  // namespace playback

using namespace playback;

void TrackRender_Stop(void) { TrackRender_SendStop(); }

DWORD TrackRender_GetThreadId(void) { return g_ctx ? g_ctx->threadId : (DWORD)-1; }
BOOL TrackRender_IsActive(void) { return g_ctx && g_ctx->playing; }
LONG TrackRender_GetMemoryMB(void) { return g_ctx ? g_ctx->memoryMB : 0; }

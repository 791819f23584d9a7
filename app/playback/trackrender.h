// trackrender.h - the track render thread and the mix callback's side of
// the hand-over (internal to app/playback).
//
// THREADS
//   track render thread  TrackRender_ThreadMain: serves the start, stop and
//                        quit requests and runs the passes over every audio
//                        track: each step of a pass drops a track's consumed
//                        blocks, renders its blocks whose reads completed
//                        and schedules its next blocks ahead of the furthest
//                        consumer position, asking the disk reader for their
//                        data, the tracks shared out among this thread and
//                        its block helpers (each track whole on one thread
//                        in a step).  It never waits for the mixer's threads
//                        or the UI thread; its only waits are for its wake
//                        (a condition variable that a request, a moved
//                        consumer and a read that the disk reader's worker
//                        finished signal) and the project lock in shared
//                        mode, for its block helpers to finish a step
//                        (below), and in a render to a file for a free read
//                        slot, with no track's section held.
//   render helpers       renderhelpers.cpp: two sets of threads, each at
//                        most one fewer than the processors the process may
//                        run on (and at most 15), made as runs ask for them
//                        (a set grows, under its run lock, to the helpers a
//                        run asks) and ended with the render thread.  The block helpers take
//                        tracks of a step of the render thread's pass and do
//                        its work on each (one thread per track at a time)
//                        while the render thread holds the project lock
//                        shared for them; the mix helpers take parts of a
//                        mix request's frames (every track in list order
//                        over the part) while the mix callback holds the
//                        project lock shared for them.  A helper takes a
//                        track's csRenderRequests, the pools' queues and
//                        what the disk reader's requests take (lock 7 of
//                        app/threads.md, the media pool's reader lock) and
//                        nothing else; it never takes the project lock (its
//                        caller holds it), waits for no thread but the disk
//                        reader's workers (a free read slot in a render to
//                        a file, with no track's section held), and runs a
//                        track's effect chain as the render thread did.
//                        The caller waits only for the helpers that have
//                        started by the time it ran out of items (a helper
//                        not yet given a processor is called off).  The
//                        caller wakes two helpers, and each that starts
//                        wakes two more.  A run asks one helper, more only
//                        as the machine has processors idle (its idle time
//                        over the last 100 ms): a busy shared machine gets
//                        a few threads per run, not a crowd.
//   mixer render threads PlayEngine_MixCallback: one per device port, or the
//                        thread that reads an offline render stream.  They
//                        store consumer positions, copy rendered blocks into
//                        the buffers and wait for the render thread's next
//                        pass (its pass condition variable, signalled after
//                        a pass while a callback waits) in 20 ms steps.  A change
//                        of play direction drops the tracks' blocks from
//                        there.
//   any thread           TrackRender_Request (start, stop, quit) waits for
//                        the thread's reply.
//
// LOCKS, AND WHAT EACH GUARDS (in their one order; the program's thread map,
// app/threads.md, places them among the other subsystems' locks)
//   1. the project lock, shared mode: taken by the render thread around each
//      scheduling and rendering pass, by the mix callback around the mix of
//      one block.  Never held while waiting for another thread.
//   2. a track's csRenderRequests: its block list (hRenderRequests) and the
//      resampler slots; the blocks' fields while they are in the list.  Held
//      for list work, one block's rendering and the scheduling of a few
//      blocks (their disk requests: a render to a file does not wait for a
//      read slot under it), never across a wait; the mix callback holds it
//      once per track and request (TrackRender_TakeRange).
//   3. the pools' free queues (the kernel queue's own critical section),
//      and the pools' growth lock (a leaf: one growth at a time, the render
//      thread and its block helpers take blocks).
//   4. the context's wake lock and pass lock: leaves, each held only to
//      test or change its word (the pending wake, the pass count) against
//      its condition variable; the disk reader's workers take the wake lock
//      under its notify lock.  Nothing is waited for while one is held but
//      its own condition variable, which lets it go.
//   5. the render helpers' locks (renderhelpers.cpp): a set's run lock,
//      tried (a second caller works alone), held by the caller for its run;
//      each helper's sleep lock and the set's done lock are leaves.  The
//      caller holds the project lock shared across a run and waits, under
//      no other lock of the program, for the started helpers.
//   Consumer positions (YQTRACKRENDER.allConsumer) are written by the mix
//   callback without a lock and read by the render thread; the flags of the
//   context are plain volatile words (the wake and pass handshakes use
//   interlocked exchanges, so that no wake is lost between a flag and its
//   wake).
#pragma once
#include <windows.h>
#include <vector>
#include "talun/diskreader.h"
#include "talun/mixkernels.h"
#include "talun/records.h"
#include "talunk/queue.h"
#include "talunk/transport.h"

namespace playback {

// The unset consumer or mixer position: low word 1, high word 0xC0000000.
constexpr LONGLONG kUnset = (LONGLONG)0xC000000000000001ULL;
constexpr int kLists = YQ_RENDERLISTS;
constexpr LONG kMaxBlockFrames = 2048;  // frames of one pool-2 block

// Settings read at each start.
constexpr LONG kPrefReadAhead = 10293;     // "Track Render Buffering/Latency", 100 ns
constexpr LONG kPrefPlayBuffer = 10268;    // playback buffer time, 100 ns
constexpr LONG kPrefStartAhead = 10294;    // "Puller Buffer Before Start", 100 ns
constexpr LONG kPrefFilterBelow = 10295;   // "Filter below sample Rate", Hz

// Ramp and source record of one source of a block.
struct BlockSource {
    LONG           curve;
    float          first, second;
    LONGLONG       rampPosition;
    LONGLONG       rampLength;
    double         rate;            // play rate, 1/16 .. 16
    LONGLONG       sourcePosition;  // mix-rate frames
    LONGLONG       loopLength;      // mix-rate frames, at least 1
    void*          event;
    DWORD          flags;           // kSrc*
    YQMEDIASTREAM* stream;
    DiskRequest*   request;
    DiskRequest*   continuation;
    DiskRequest*   spare;
};
constexpr DWORD kSrcSilent = 0x1;
constexpr DWORD kSrcNoRead = 0x2;
constexpr DWORD kSrcLoop = 0x4;

struct RenderBlock {
    tYQQELM     links;        // the pool's free queue
    int         pool;
    YQTRACK*    track;
    LONGLONG    start;        // play position of the first frame
    LONG        wanted;
    LONG        rendered;
    DWORD       bytesRendered;  // 0 while not rendered
    int         kind;           // 0 none, 1 one source, 2 two crossfading
    BlockSource src[2];
    DWORD       bufferBytes;
    float*      buffer;       // null for pool 0
};

// The render state of the mix callback's lists and the flags it shares
// with the render thread.
struct ListState {
    volatile LONGLONG lastMixer;
    volatile LONGLONG play;
    volatile LONGLONG offset;
    volatile LONG     reverse;
    volatile LONG     playSet;   // the play position is set (from the list's first request on)
};

struct MixContext {
    HYQLIST         lists[kLists];   // YQTRACK pointers still to mix (one user per list at a time)
    ListState       state[kLists];
};

extern volatile LONG g_consumerMoved;
extern volatile LONG g_renderFailed;
extern volatile LONG g_recordFailed;

// The render thread's context (one for the process).
HRESULT TrackRender_Create(void);
void    TrackRender_Destroy(void);
BOOL    TrackRender_Exists(void);
// Request 1: start serving playback of the project from the position.
HRESULT TrackRender_Start(YQPROJECT* project, const WAVEFORMATEX* format, LONGLONG position);
// Request 2 (sent only while the thread plays).
void    TrackRender_SendStop(void);
// Copies the mixer's play region (loop flag, start and length in frames).
void    TrackRender_SetRegion(const tPLAYREGION* region);
void    TrackRender_SetReverse(BOOL reverse);
// On while a render to a file runs: the blocks are made further ahead.
void    TrackRender_SetBulk(BOOL bulk);
BOOL    TrackRender_IsReverse(void);
// The render thread's passes: a count that grows after each pass, and the
// wait (at most ms) for a pass that ends after the one counted as seen.
// The count is taken before the blocks are looked at, so that a pass that
// ends in between ends the wait at once.
LONG    TrackRender_GetPassCount(void);
void    TrackRender_WaitForPass(LONG seen, DWORD ms);
LONG    TrackRender_GetGeneration(void);

// What the mix callback uses of a track's block list.
void    TrackRender_SetConsumer(YQTRACK* track, LONGLONG position, int list);
// Copies what the mixing routines need of the rendered block that covers the
// position: S_OK, E_FAIL none (after the wait), YQ_S_NOTHINGDONE a track without
// blocks or play list, 0x8004E02C the wait ran out.
HRESULT TrackRender_GetBlock(YQTRACK* track, LONGLONG position, MixTrackBlock* out, DWORD waitMs);
// The mix callback's look at a track for a request, under one hold of its
// section: whether every frame from `from` over `range` lies in rendered
// blocks (not ready when one does not, none for a track without blocks or
// play list), the block at the request's first frame `play` (no block when
// none covers it) and the rendered blocks that cover the request's count
// frames from there, in order (appended to blocks; covered tells whether
// they cover all of it).  With tryOnly, busy when another thread holds the
// section.
enum { kRangeNotReady = 0, kRangeReady = 1, kRangeNone = 2, kRangeNoBlock = 3, kRangeBusy = 4 };
int     TrackRender_TakeRange(YQTRACK* track, LONGLONG from, LONG range, LONGLONG play, LONG count,
                              MixTrackBlock* first, std::vector<MixTrackBlock>* blocks, bool* covered,
                              bool tryOnly = false);
void    TrackRender_DropBlocks(YQTRACK* track);

// The looped timeline frame of play position p with offset o.
LONGLONG TrackRender_LoopPosition(LONGLONG p, LONGLONG o);

// Rendering one block whose reads completed (trackblock.cpp); the track's
// section is held.
struct RenderScratch {
    BYTE*  conversion;       // 0x60000 bytes
    DWORD  conversionBytes;
    RenderBlock* spare;      // a pool-2 block for the effects' tails
    DWORD  mixRate;
    DWORD  filterBelow;
    YQPROJECT* project;
};
// Returns the block that takes the list's place (the spare for a tail), or
// the block itself.
RenderBlock* RenderBlock_Render(RenderBlock* block, RenderScratch* scratch);
// The effect chain over frames in place; TRUE when every entry was silent.
BOOL    RenderBlock_RunChain(YQTRACK* track, float* frames, LONG count, BOOL tail, DWORD rate, YQPROJECT* project);
void    RenderBlock_ResetChain(YQTRACK* track);
void    RenderBlock_CloseResamplers(YQTRACK* track);
// Frames of a format converted to float stereo with gain (mono widened,
// channels beyond two left out); frames beyond the data are silence.
void    ConvertToStereo(const WAVEFORMATEX& format, const BYTE* data, LONG frames, float* out, float gain);

// The render thread's helpers (renderhelpers.cpp): the items of a run are
// done by the caller and by at most the given number of helpers, each item
// whole on one thread, the scratch that of the thread (the caller's own, or
// a helper's, which takes the project, the rate and the settings of the
// caller's); the call returns when every item is done, and waits for no
// helper that had not started by the time the caller ran out of items.  A
// set serves one caller at a time: a second caller, or a run of one item,
// does its items alone.
constexpr int kHelperSetBlocks = 0;  // the render thread's blocks of many tracks
constexpr int kHelperSetMix = 1;     // the mix callback's frames of a request
constexpr int kHelperSets = 2;
typedef void (*HelperWork)(LONG item, RenderScratch* scratch, void* context);
void    RenderHelpers_Run(int set, LONG items, HelperWork work, void* context, RenderScratch* own, LONG helpers);
// The same run in two steps, so that the caller does other work while the
// helpers start on the items: Begin asks the helpers and returns at once;
// End does the items still unclaimed on the caller's thread and returns
// when every item is done.  Between the two the caller holds the set (a
// second caller works alone) and whatever its items need (the project lock
// shared); the run's record is the caller's.
struct Helpers;
struct HelperRun {
    int           set;
    Helpers*      helpers;  // null: End does every item itself
    LONG          asked;
    LONG          items;
    HelperWork    work;
    void*         context;
    RenderScratch* own;
};
void    RenderHelpers_Begin(HelperRun* run, int set, LONG items, HelperWork work, void* context, RenderScratch* own,
                            LONG helpers);
void    RenderHelpers_End(HelperRun* run);
// The helpers the set may have (one fewer than the processors the process
// may use, at most 15; they are made as runs ask for them): what a caller
// may ask of a run.  0 when none could be made, the set is stopped, or
// another caller's run holds the set.
LONG    RenderHelpers_Count(int set);
// Calls f with each helper's scratch while no run of the set is under way.
void    RenderHelpers_ForEachScratch(int set, void (*f)(RenderScratch* scratch, void* context), void* context);
// Ends the helpers of both sets for good (at the render thread's end); runs
// after it work alone.
void    RenderHelpers_Stop(void);

// The smallest and the largest set play position of the render lists and
// the first set offset; any false when no list has a position.
void    MixContext_Positions(LONGLONG* smallest, LONGLONG* largest, LONGLONG* offset, bool* any);
// The preview port (playpreview.cpp): opened at the preview's prepare and
// relocation, rendered on the preview port's render thread, closed at its
// stop.
void    PlayPreview_Open(YQMEDIASTREAM* stream, const WAVEFORMATEX* format, LONGLONG position);
LONG    PlayPreview_Render(const WAVEFORMATEX* format, void* buffer, DWORD flags, double rate, LONGLONG position,
                           LONG frames);
void    PlayPreview_Close(void);

// Resets one list's positions.
void    MixContext_ResetList(int list);

}  // namespace playback

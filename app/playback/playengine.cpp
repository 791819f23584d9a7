// playengine.cpp - the mixer's two callbacks: the lifecycle notices that
// start and stop the track render thread, the bus and assignable-effect
// buffers assembled from the tracks' rendered blocks with their gains, pans
// and envelopes, the record callback's hand-over to the take files, and the
// start and stop of the program's engine threads.  Threads and locks:
// trackrender.h.
#include <math.h>
#include <new>
#include <string.h>
#include <vector>
#include "trackrender.h"
#include "mixframes.h"
#include "playprefs.h"
#include "common/faultguard.h"
#include "common/lock.h"
#include "common/threadobject.h"
#include "talun/diskreader.h"
#include "talun/engine.h"
#include "talun/job.h"
#include "talun/playengine.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talunk/errorhandler.h"
#include "talunk/guids.h"
#include "talunk/list.h"
#include "talunk/timer.h"

using namespace playback;

namespace {


constexpr DWORD kAnyVolume = 0x0000003F;
constexpr LONG kMaxWaits = 400;
constexpr DWORD kNextBlockWaitMs = 2500;
constexpr int kFxListBase = 26;

MixContext* g_mix = nullptr;
DiskReader* g_reader = nullptr;
volatile LONG g_fileRender = 0;
// Faults caught in the mixing routines, in all and since the last prepare.
volatile LONG g_kernelFaults = 0;
volatile LONG g_faultNoted = 0;


void resetAll()
{
    if (!g_mix)
        return;
    for (int i = 0; i < kLists; ++i)
        MixContext_ResetList(i);
    InterlockedExchange(&g_consumerMoved, 0);
}

void readRegion(IUnknown* caller)
{
    if (!caller)
        return;
    IYQMixer* mixer = nullptr;
    if (FAILED(caller->QueryInterface(IID_IYQMixer, reinterpret_cast<void**>(&mixer))) || !mixer)
        return;
    tPLAYREGION region{};
    if (SUCCEEDED(mixer->GetLoop(&region)))
        TrackRender_SetRegion(&region);
    mixer->Release();
}

bool isOffline(IUnknown* caller)
{
    if (g_fileRender)
        return true;
    if (!caller)
        return false;
    IYQMixer* mixer = nullptr;
    if (FAILED(caller->QueryInterface(IID_IYQMixer, reinterpret_cast<void**>(&mixer))) || !mixer)
        return false;
    DWORD status = 0;
    const bool offline = SUCCEEDED(mixer->GetStatus(&status)) && (status & YQMX_OFFLINE);
    mixer->Release();
    return offline;
}

bool cancelRequested()
{
    tJOBSYSTEM* jobs = Job_GetSystem();
    return jobs && jobs->fCancel;
}

// The envelope of the key in the set, or null.
const tENVELOPE* findEnvelope(const tENVELOPESET& set, LONG key)
{
    HYQLIST list = set.envelopes;
    if (!list)
        return nullptr;
    for (LONG i = 0; i < list->count; ++i) {
        const tENVELOPE* e = reinterpret_cast<tENVELOPE**>(list->storage)[i];
        if (e && e->key == key && e->points && e->points->count > 0)
            return e;
    }
    return nullptr;
}

// How a track feeds the request: its gain, and whether it is its own output
// bus, a post-fader send or a pre-fader send.
enum Route { kMain, kPost, kPre };

float trackGain(YQTRACK* t, bool effect, int number, DWORD flags, Route* route)
{
    const YQTRACKAUDIO& a = t->Audio;
    const bool muted = (t->fdwState & YQTS_SILENCED) != 0;
    const float volume = a.flLevel;
    if (effect) {
        const YQSEND& s = a.aFxSends[number];
        if (s.fdwSend & YQSEND_POSTFADER) {
            *route = kPost;
            return muted ? 0.0f : s.flLevel * volume;
        }
        *route = kPre;
        return s.flLevel;
    }
    if (flags & kAnyVolume) {
        *route = kMain;
        return volume;
    }
    const YQSEND& s = a.aBusSends[number];
    if (number == a.ixOut) {
        *route = kMain;
        if (muted || (flags & YQRF_MUTEDB))
            return 0.0f;
        // A send to the track's own bus adds to its main output.
        return s.flLevel == 0.0f ? volume : volume * (1.0f + s.flLevel);
    }
    if (s.flLevel == 0.0f)
        return 0.0f;
    if (s.fdwSend & YQSEND_POSTFADER) {
        *route = kPost;
        return muted ? 0.0f : volume * s.flLevel;
    }
    *route = kPre;
    return s.flLevel;
}

MIXTRACKPROC chooseKernel(const tENVELOPE* g1, const tENVELOPE* g2, const tENVELOPE* panEnv, float pan)
{
    if (panEnv)
        return g2 ? MixTrack_Env2PanEnv : g1 ? MixTrack_EnvPanEnv : MixTrack_PanEnv;
    if (pan != 0.0f)
        return g2 ? MixTrack_Env2Pan : g1 ? MixTrack_EnvPan : MixTrack_GainPan;
    return g2 ? MixTrack_Env2 : g1 ? MixTrack_Env : MixTrack_Gain;
}

float trackPan(YQTRACK* t)
{
    float pan = 0.0f;
    memcpy(&pan, &t->Audio.adwMix[0], sizeof(pan));
    return pan == pan && pan >= -1.0f && pan <= 1.0f ? pan : 0.0f;
}

struct MixJob {
    const WAVEFORMATEX* format;
    float* dest;
    float* scratch;
    LONGLONG play;
    LONGLONG offset;
    LONG count;
    bool effect;
    int number;
    DWORD flags;
    YQPROJECT* project;
};

// One call of a per-block mixing routine, run under the fault guard.
struct KernelCall {
    MIXTRACKPROC kernel;
    const MixJob& j;
    LONG destFrame;
    const MixTrackBlock* block;
    LONGLONG position, offset;
    float gain, pan;
    const tENVELOPE *g1, *g2, *panEnvelope;
    BOOL add;
    LONG done;
};

void runKernel(void* context)
{
    KernelCall& c = *static_cast<KernelCall*>(context);
    c.done = c.kernel(c.j.format, c.j.dest, c.destFrame, c.j.scratch, c.block, c.position, c.offset,
                      c.j.count - c.destFrame, c.gain, c.pan, c.g1, c.g2, c.panEnvelope, c.add);
}

// A fault inside a mixing routine: the block counts as mixed (a stored
// block is silence, an added one keeps what the buffer holds) and the render
// goes on with the next block.  The first fault of a playback leaves an
// error detail.
LONG faultedBlock(const MixJob& j, YQTRACK* t, const MixTrackBlock& block, LONGLONG pos, LONG done, BOOL add,
                  DWORD fault)
{
    const LONGLONG left = block.start + block.frames - pos;
    const LONG n = left <= 0 ? 0 : left < j.count - done ? (LONG)left : j.count - done;
    if (!add && n > 0)
        memset(j.dest + (SIZE_T)done * 2, 0, (SIZE_T)n * 8);
    if (InterlockedExchange(&g_faultNoted, 1) == 0)
        YqErrorHandler_DetailsAddString(HRESULT_FROM_NT(fault),
                                        "A fault stopped the mixing of track %s; the block plays as silence.",
                                        t->pszName ? t->pszName : "");
    InterlockedIncrement(&g_kernelFaults);
    return n;
}

// Mixes one track into the buffer from successive blocks: false when a
// block did not come in time.
bool mixTrack(const MixJob& j, YQTRACK* t, MixTrackBlock block, float gain, Route route, BOOL add)
{
    LONG done = 0;
    while (done < j.count) {
        const LONGLONG pos = j.play + done;
        if (done > 0 && FAILED(TrackRender_GetBlock(t, pos, &block, kNextBlockWaitMs)))
            return false;
        LONG n = 0;
        if (SUCCEEDED(Project_Lock(j.project, FALSE))) {
            const tENVELOPESET& set = t->Envelopes;
            const tENVELOPE* volume = findEnvelope(set, 0);
            const tENVELOPE* pan = findEnvelope(set, 1);
            const tENVELOPE* send = j.effect ? findEnvelope(set, 64 + j.number) : findEnvelope(set, 3 + j.number);
            const tENVELOPE* g1 = nullptr;
            const tENVELOPE* g2 = nullptr;
            const tENVELOPE* p = nullptr;
            if (route == kPre) {
                g1 = send;
            } else {
                g1 = volume ? volume : send;
                g2 = volume ? send : nullptr;
                p = pan;
            }
            const float staticPan = route == kPre ? 0.0f : trackPan(t);
            const LONGLONG looped = TrackRender_LoopPosition(pos, j.offset);
            const LONGLONG offset = pos - looped;
            KernelCall call = {chooseKernel(g1, g2, p, staticPan), j, done, &block, pos, offset, gain, staticPan,
                               g1, g2, p, add, 0};
            const DWORD fault = talun::callGuarded(runKernel, &call, talun::decideOnProgramFaults, nullptr);
            Project_Unlock(j.project, FALSE);
            n = fault ? faultedBlock(j, t, block, pos, done, add, fault) : call.done;
        }
        if (n <= 0) {
            // The block cannot serve the position: the rest stays silent.
            if (!add)
                memset(j.dest + (SIZE_T)done * 2, 0, (SIZE_T)(j.count - done) * 8);
            return true;
        }
        done += n;
    }
    return true;
}

// A track ready for the whole request, with its block at the request's
// first frame, its gain and its route.
struct MixEntry {
    YQTRACK* track;
    MixTrackBlock block;
    float gain;
    Route route;
    size_t first, blocks;  // the blocks that cover the request, in the request's list
    bool covered;
};

// A first look at a track of the request (see renderList).
struct EarlyLook {
    int ready;
    MixTrackBlock block;
    size_t first, blocks;
    bool covered;
};

// What the mix callback keeps per render thread from request to request.
struct MixLists {
    std::vector<float> scratch;         // when the engine gives no work buffer
    std::vector<MixEntry> entries;      // the tracks to mix, in list order
    std::vector<MixTrackBlock> blocks;  // the rendered blocks that cover the request, each track's in a run
    std::vector<EarlyLook> early;       // the first look at each listed track
};

constexpr LONG kChunkFrames = 512;          // the least frames of one part of a request
constexpr LONGLONG kPartWork = 2 * 65536;   // track frames of one part at least
constexpr LONGLONG kSplitWork = 2 * kPartWork;

// A track of a request that is shared out: its constant-gain routine and
// the rendered blocks that cover the request, taken once by the mix
// callback (the parts then take no lock: the blocks stay in the track's
// list until the request's list position moves on).
struct PlainTrack {
    MIXTRACKPROC kernel;
    float gain, pan;
    size_t first, blocks;  // in MixSplit::blocks
};

struct MixSplit {
    const MixJob* job;
    std::vector<PlainTrack> tracks;
    const std::vector<MixTrackBlock>& blocks;
    LONG chunk;  // frames of each part but the last
    volatile LONG failed;
};

struct PartCall {
    MixSplit* split;
    LONG from, count;
};

// A run of tracks mixed by the constant-gain routine without a pan, over
// the part: the tracks' blocks are summed together, a stretch at a time
// that every one of them covers, so that each frame of the part is read
// and written once for all of them and their sources stream side by side.
// A stretch where one has a block of silence goes track by track, as the
// routine would.  False when a track has no block for a frame.
bool mixGainRun(const PartCall& c, const PlainTrack* tracks, int count, bool first)
{
    const MixSplit& s = *c.split;
    const MixJob& j = *s.job;
    size_t at[kMaxGainSources];
    for (int k = 0; k < count; ++k)
        at[k] = tracks[k].first;
    LONG done = 0;
    while (done < c.count) {
        const LONGLONG pos = j.play + c.from + done;
        LONG n = c.count - done;
        const float* src[kMaxGainSources];
        float g[kMaxGainSources];
        bool silent = false;
        for (int k = 0; k < count; ++k) {
            const PlainTrack& t = tracks[k];
            while (at[k] < t.first + t.blocks && s.blocks[at[k]].start + s.blocks[at[k]].frames <= pos)
                ++at[k];
            if (at[k] >= t.first + t.blocks || s.blocks[at[k]].start > pos)
                return false;
            const MixTrackBlock& b = s.blocks[at[k]];
            const LONGLONG left = b.start + b.frames - pos;
            if (left < n)
                n = (LONG)left;
            src[k] = b.buffer ? b.buffer + (pos - b.start) * 2 : nullptr;
            silent |= !b.buffer;
            g[k] = t.gain;
        }
        float* dest = j.dest + (SIZE_T)(c.from + done) * 2;
        if (!silent) {
            playback::current().gains(dest, src, g, count, n, first ? FALSE : TRUE);
        } else {
            for (int k = 0; k < count; ++k) {
                const LONG got = tracks[k].kernel(j.format, j.dest, c.from + done, j.scratch, &s.blocks[at[k]], pos, 0,
                                                  n, tracks[k].gain, 0.0f, nullptr, nullptr, nullptr,
                                                  first && k == 0 ? FALSE : TRUE);
                if (got != n)
                    return false;
            }
        }
        done += n;
    }
    return true;
}

// The part's frames: every track in list order, the first stored and each
// later one added, block by block as the whole request mixes them.
void mixPartFrames(void* context)
{
    const PartCall& c = *static_cast<PartCall*>(context);
    const MixSplit& s = *c.split;
    const MixJob& j = *s.job;
    const bool stereoFloat = j.format->nChannels == 2 && j.format->wBitsPerSample == 32;
    bool first = true;
    for (size_t i = 0; i < s.tracks.size();) {
        // The constant-gain tracks without a pan from here on, mixed together.
        int run = 0;
        while (stereoFloat && run < kMaxGainSources && i + run < s.tracks.size() &&
               s.tracks[i + run].kernel == MixTrack_Gain)
            ++run;
        if (run > 1) {
            if (!mixGainRun(c, &s.tracks[i], run, first)) {
                InterlockedExchange(&c.split->failed, 1);
                return;
            }
            i += run;
            first = false;
            continue;
        }
        const PlainTrack& t = s.tracks[i++];
        LONG done = 0;
        size_t at = t.first;
        while (done < c.count) {
            const LONGLONG pos = j.play + c.from + done;
            while (at < t.first + t.blocks && s.blocks[at].start + s.blocks[at].frames <= pos)
                ++at;
            if (at >= t.first + t.blocks)
                break;
            const LONG n = t.kernel(j.format, j.dest, c.from + done, j.scratch, &s.blocks[at], pos, 0,
                                    c.count - done, t.gain, t.pan, nullptr, nullptr, nullptr, first ? FALSE : TRUE);
            if (n <= 0)
                break;
            done += n;
        }
        if (done < c.count) {
            InterlockedExchange(&c.split->failed, 1);
            return;
        }
        first = false;
    }
}

void mixPart(LONG item, RenderScratch*, void* context)
{
    MixSplit& s = *static_cast<MixSplit*>(context);
    PartCall call{&s, item * s.chunk, 0};
    call.count = call.from + s.chunk < s.job->count ? s.chunk : s.job->count - call.from;
    if (talun::callGuarded(mixPartFrames, &call, talun::decideOnProgramFaults, nullptr))
        InterlockedExchange(&s.failed, 1);
}

// Takes what a shared-out request needs of its tracks: false when a track
// has an envelope that takes part (a ramp's steps start again at each call,
// so such a request stays whole) or its blocks do not cover the request.
// The project is locked (shared) by the caller.
bool takePlainTracks(const MixJob& j, const std::vector<MixEntry>& entries, MixSplit& split)
{
    try {
        split.tracks.reserve(entries.size());
        for (const MixEntry& e : entries) {
            YQTRACK* t = e.track;
            const tENVELOPESET& set = t->Envelopes;
            const tENVELOPE* send = j.effect ? findEnvelope(set, 64 + j.number) : findEnvelope(set, 3 + j.number);
            if (send || (e.route != kPre && (findEnvelope(set, 0) || findEnvelope(set, 1))))
                return false;
            if (!e.covered)
                return false;
            const float pan = e.route == kPre ? 0.0f : trackPan(t);
            split.tracks.push_back(PlainTrack{chooseKernel(nullptr, nullptr, nullptr, pan), e.gain, pan, e.first,
                                              e.blocks});
        }
    } catch (...) {
        return false;
    }
    return true;
}

// Mixes the ready tracks into the request's buffer, each frame the sum of
// the tracks in list order, the first stored and every later one added.  A
// request of many tracks whose gains are constant is cut into parts that
// the render helpers mix at once: the constant-gain routines treat each
// frame alone, so the parts give the frames the whole request would.
bool mixEntries(const MixJob& j, const std::vector<MixEntry>& entries, const std::vector<MixTrackBlock>& blocks)
{
    if ((LONGLONG)entries.size() * j.count >= kSplitWork && j.count >= 2 * kChunkFrames &&
        RenderHelpers_Count(kHelperSetMix) > 0 && SUCCEEDED(Project_Lock(j.project, FALSE))) {
        // One part for each share of the work, at most one for each helper
        // and the caller: a small request is not worth the helpers' wakes.
        LONG parts = RenderHelpers_Count(kHelperSetMix) + 1;
        const LONGLONG shares = (LONGLONG)entries.size() * j.count / kPartWork;
        if (parts > shares)
            parts = (LONG)shares;
        if (parts > j.count / kChunkFrames)
            parts = j.count / kChunkFrames;
        // Whole frames of four, so that the vector routines keep their stride.
        LONG chunk = (j.count + parts - 1) / parts;
        chunk = (chunk + 3) & ~3L;
        parts = (j.count + chunk - 1) / chunk;
        MixSplit split{&j, {}, blocks, chunk, 0};
        bool done = false;
        if (parts > 1 && takePlainTracks(j, entries, split)) {
            RenderScratch own{};
            own.project = j.project;
            RenderHelpers_Run(kHelperSetMix, parts, mixPart, &split, &own, parts - 1);
            done = split.failed == 0;
        }
        Project_Unlock(j.project, FALSE);
        if (done)
            return true;
        // A fault or a gap in a part: the request is mixed whole, as it
        // would have been, each block under its own guard.
    }
    bool first = true;
    for (const MixEntry& e : entries) {
        if (!mixTrack(j, e.track, e.block, e.gain, e.route, first ? FALSE : TRUE))
            return false;
        first = false;
    }
    return true;
}

// Waits (at most 20 ms) for a pass of the render thread that ends after
// the one counted as seen, when the blocks looked at were taken.
void waitForRender(LONG seen, LONG* waits)
{
    TrackRender_WaitForPass(seen, 20);
    ++*waits;
}

LONG renderList(IUnknown* caller, DWORD code, tMIXUSERVALUE* user, const WAVEFORMATEX* format, void* buffer,
                LONG index, DWORD flags, double rate, LONGLONG position, LONG count, void* scratch)
{
    if (!g_mix || !format || !buffer || count <= 0 || !user)
        return YQRENDER_SILENCE;
    const DWORD mixRate = format->nSamplesPerSec;
    const LONGLONG startAhead = timeToFrames(Prefs_Time(kPrefStartAhead, 3000000), mixRate);
    const LONGLONG span = (rate > 1.0 || rate < 0.0) ? llround((double)count * rate) : count;
    const bool effect = code == YQRC_RENDEREFFECT;
    int number = (flags & YQRF_INDEXED) ? index : 0;
    if (number < 0 || number >= (effect ? 32 : 26))
        return YQRENDER_SILENCE;
    const int li = effect ? number + kFxListBase : number;
    if (g_renderFailed || g_recordFailed)
        return YQRENDER_ABORT;
    ListState& L = g_mix->state[li];
    bool first = false;
    if (L.lastMixer == kUnset) {
        L.play = 0;
        L.offset = -position;
        L.playSet = 1;
        first = true;
    } else if (flags & YQRF_DISCONTINUITY) {
        L.offset = L.play - position;
    } else if (flags & YQRF_RELOCATE) {
        L.play += position - L.lastMixer;
        L.offset = L.play - position;
    }
    const LONG backwards = rate < 0.0 ? 1 : 0;
    if (backwards && L.reverse == backwards && !first)
        L.play = position + L.offset;
    YQPROJECT* project = user->pProject;
    if (li == 0) {
        if (backwards != (TrackRender_IsReverse() ? 1 : 0)) {
            L.play = 0;
            L.offset = -position;
            if (project && SUCCEEDED(Project_Lock(project, FALSE))) {
                for (LONG i = 0; project->hTracks && i < project->hTracks->count; ++i)
                    TrackRender_DropBlocks(reinterpret_cast<YQTRACK**>(project->hTracks->storage)[i]);
                Project_Unlock(project, FALSE);
            }
            TrackRender_SetReverse(backwards);
        }
        L.reverse = backwards;
    } else if (backwards != L.reverse) {
        L.play = 0;
        L.offset = -position;
        L.reverse = backwards;
    }
    HYQLIST list = g_mix->lists[li];
    YqList_DeleteList(list, 0, -1, FALSE);
    const LONGLONG play = L.play;
    if (!(flags & YQRF_MUTED) && project && SUCCEEDED(Project_Lock(project, FALSE))) {
        for (LONG i = 0; project->hTracks && i < project->hTracks->count; ++i) {
            YQTRACK* t = reinterpret_cast<YQTRACK**>(project->hTracks->storage)[i];
            if (!t || t->eMediaType != YQMT_AUDIO || !t->Audio.fRenderCsInit)
                continue;
            Route route = kMain;
            const float g = trackGain(t, effect, number, flags, &route);
            if (!(g > 0.0f))
                continue;
            TrackRender_SetConsumer(t, play + span, li);
            YqList_InsertList(list, -1, &t, 1);
        }
        Project_Unlock(project, FALSE);
    }
    MixJob job{format, static_cast<float*>(buffer), static_cast<float*>(scratch), play, L.offset, count,
               effect, number, flags, project};
    static talun::ThreadObject<MixLists> listsOfThread;
    MixLists* const lists = listsOfThread.get();
    if (!lists)
        return YQRENDER_SILENCE;
    if (!job.scratch) {
        // The engine gives no work buffer: each render thread keeps its own.
        std::vector<float>& own = lists->scratch;
        if (own.size() < (size_t)count * 2) {
            try {
                own.resize((size_t)count * 2);
            } catch (...) {
                return YQRENDER_SILENCE;
            }
        }
        job.scratch = own.data();
    }
    const bool offline = isOffline(caller);
    LONG mixed = 0, waits = 0;
    // The tracks to mix, in list order, once each is ready for the whole
    // request, and the rendered blocks that cover it.
    std::vector<MixEntry>& entries = lists->entries;
    std::vector<MixTrackBlock>& blocks = lists->blocks;
    entries.clear();
    blocks.clear();
    // The render thread counts its passes and pulses its event after each
    // one that a mix callback waits for: the waits are counted, and the
    // limit holds for at least their nominal time.
    const DWORD began = YqGetMillisec();
    // A first request also waits for the start look-ahead beyond its frames
    // (below them when playing backwards).
    const LONGLONG ahead = first ? startAhead : 0;
    const LONGLONG range = count + ahead;
    const LONGLONG from = backwards ? play - ahead : play;
    const LONG within = (LONG)(range > 0x7FFFFFFF ? 0x7FFFFFFF : range);
    // A first look at every track whose section is free: a track that a
    // block helper holds is looked at again below, in its turn, while the
    // others are already taken (a track ready stays ready until its frames
    // are consumed).  The tracks are still summed in list order.
    std::vector<EarlyLook>& early = lists->early;
    const LONG listed = list->count;
    try {
        early.assign((size_t)listed, EarlyLook{kRangeNotReady, {}, 0, 0, false});
        for (LONG i = 0; i < listed; ++i) {
            YQTRACK* t = reinterpret_cast<YQTRACK**>(list->storage)[i];
            EarlyLook& e = early[(size_t)i];
            e.first = blocks.size();
            e.ready = TrackRender_TakeRange(t, from, within, play, count, &e.block, &blocks, &e.covered, true);
            if (e.ready != kRangeReady && e.ready != kRangeNone) {
                blocks.resize(e.first);
                e.ready = kRangeNotReady;
            }
            e.blocks = blocks.size() - e.first;
        }
    } catch (...) {
        return YQRENDER_ABORT;
    }
    while (list->count > 0) {
        bool removed = false;
        const LONG seen = TrackRender_GetPassCount();
        while (list->count > 0) {
            YQTRACK* t = reinterpret_cast<YQTRACK**>(list->storage)[0];
            TrackRender_SetConsumer(t, play + span, li);
            const EarlyLook& e = early[(size_t)(listed - list->count)];
            MixTrackBlock block = e.block;
            size_t mark = e.first;
            bool covered = e.covered;
            int ready = e.ready;
            if (ready == kRangeNotReady) {
                mark = blocks.size();
                try {
                    ready = TrackRender_TakeRange(t, from, within, play, count, &block, &blocks, &covered);
                } catch (...) {
                    return YQRENDER_ABORT;
                }
            }
            // The tracks are summed in list order whichever was made first:
            // float sums taken in another order round differently, and a
            // render must not depend on the render thread's timing.
            if (ready == kRangeNotReady)
                break;
            if (ready == kRangeNoBlock) {
                waitForRender(seen, &waits);
                break;
            }
            if (ready == kRangeReady) {
                Route route = kMain;
                const float g = trackGain(t, effect, number, flags, &route);
                if (g > 0.0f) {
                    const size_t n = e.ready == kRangeReady ? e.blocks : blocks.size() - mark;
                    try {
                        entries.push_back(MixEntry{t, block, g, route, mark, n, covered});
                    } catch (...) {
                        return YQRENDER_ABORT;
                    }
                    ++mixed;
                }
            }
            YqList_DeleteList(list, 0, 1, FALSE);
            removed = true;
        }
        if (list->count == 0)
            break;
        if (!removed)
            waitForRender(seen, &waits);
        if (offline) {
            if (g_renderFailed || cancelRequested() || !TrackRender_IsActive())
                return YQRENDER_ABORT;
        } else if (waits > kMaxWaits && YqGetMillisec() - began >= (DWORD)kMaxWaits * 20) {
            return YQRENDER_ABORT;
        }
    }
    if (!mixEntries(job, entries, blocks))
        return YQRENDER_ABORT;
    if (backwards) {
        L.play = play - count;
        L.lastMixer = position;
    } else {
        L.play = play + count;
        L.lastMixer = position + count;
    }
    return mixed > 0 ? count : YQRENDER_SILENCE;
}

}  // namespace

namespace playback {

void MixContext_ResetList(int i)
{
    if (!g_mix || i < 0 || i >= kLists)
        return;
    g_mix->state[i].lastMixer = kUnset;
    g_mix->state[i].play = 0;
    g_mix->state[i].offset = 0;
    g_mix->state[i].playSet = 0;
}

void MixContext_Positions(LONGLONG* smallest, LONGLONG* largest, LONGLONG* offset, bool* any)
{
    *any = false;
    if (!g_mix)
        return;
    for (int i = 0; i < kLists; ++i) {
        const ListState& L = g_mix->state[i];
        if (!L.playSet)
            continue;
        const LONGLONG p = L.play;
        if (!*any) {
            *smallest = *largest = p;
            *offset = L.offset;
            *any = true;
        } else {
            if (p < *smallest)
                *smallest = p;
            if (p > *largest)
                *largest = p;
        }
    }
}

}  // namespace playback

// ---- the callbacks ----
LONG CALLBACK PlayEngine_MixCallback(IUnknown* mixer, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format,
                                     void* buffer, LONG index, DWORD flags, double rate, LONGLONG position,
                                     LONG frames, void* scratch, LONG)
{
    tMIXUSERVALUE* record = reinterpret_cast<tMIXUSERVALUE*>(user);
    switch (code) {
    case YQRC_CLOSED:
    case YQRC_STOPPED:
        TrackRender_SendStop();
        return 0;
    case YQRC_PREPARING:
        readRegion(mixer);
        resetAll();
        InterlockedExchange(&g_faultNoted, 0);
        if (record && format)
            TrackRender_Start(record->pProject, format, position);
        return 0;
    case YQRC_MOVED:
        TrackRender_SendStop();
        resetAll();
        readRegion(mixer);
        if (record && format)
            TrackRender_Start(record->pProject, format, position);
        return 0;
    case YQRC_LOOP:
        readRegion(mixer);
        return 0;
    case YQRC_PREVIEWCLOSED:
    case YQRC_PREVIEWSTOPPED:
        PlayPreview_Close();
        return 0;
    case YQRC_PREVIEWPREPARING:
    case YQRC_PREVIEWMOVED:
        PlayPreview_Open(record ? record->pPreviewStream : nullptr, format, position);
        return 0;
    case YQRC_RENDERBUS:
    case YQRC_RENDEREFFECT:
        return renderList(mixer, code, record, format, buffer, index, flags, rate, position, frames, scratch);
    case YQRC_RENDERAUX:
        return YQRENDER_SILENCE;
    case YQRC_RENDERPREVIEW:
        return PlayPreview_Render(format, buffer, flags, rate, position, frames);
    default:
        return 0;
    }
}

LONG CALLBACK PlayEngine_RecordCallback(IUnknown*, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format,
                                        void* buffer, LONG port, DWORD, LONGLONG position, LONG frames)
{
    tMIXUSERVALUE* record = reinterpret_cast<tMIXUSERVALUE*>(user);
    YQPROJECT* project = record ? record->pProject : nullptr;
    switch (code) {
    case YQRPC_STOPPED:
        RecordTrack_Flush(port);
        return 0;
    case YQRPC_WANTED:
        return RecordTrack_IsPortUsed(project, port) ? 1 : 0;
    case YQRPC_LATENCY:
        if (format)
            RecordTrack_SetFormat(port, format);
        return 0;
    case YQRPC_RECORD:
        if (format && buffer && frames > 0)
            RecordTrack_Append(port, buffer, (DWORD)frames * format->nBlockAlign, position);
        return 0;
    default:
        return 0;
    }
}

BOOL PlayEngine_IsRecordFailed(void) { return g_recordFailed != 0; }
void PlayEngine_SetRecordFailed(void) { InterlockedExchange(&g_recordFailed, 1); }
BOOL PlayEngine_IsRenderFailed(void) { return g_renderFailed != 0; }

LONG PlayEngine_GetKernelFaults(void) { return g_kernelFaults; }
void PlayEngine_SetFileRender(BOOL on)
{
    InterlockedExchange(&g_fileRender, on ? 1 : 0);
    DiskReader_SetBulk(on);
    TrackRender_SetBulk(on);
}

BOOL PlayEngine_IsFileRender(void) { return InterlockedCompareExchange(&g_fileRender, 0, 0) != 0; }

HRESULT PlayEngine_StartThreads(void)
{
    HRESULT hr = TrackRender_Create();
    if (FAILED(hr))
        return hr;
    if (!DiskReader_Get()) {
        hr = DiskReader_Create(&g_reader);
        if (FAILED(hr))
            return hr;
    }
    if (!g_mix) {
        MixContext* m = new (std::nothrow) MixContext();
        if (!m)
            return E_OUTOFMEMORY;
        memset(m, 0, sizeof(*m));
        for (HYQLIST& l : m->lists) {
            hr = YqList_CreateExZ(&l, sizeof(void*), 0, 16, YQLIST_OPT_FREETHREADED, nullptr, nullptr, nullptr);
            if (FAILED(hr)) {
                for (HYQLIST& k : m->lists)
                    if (k)
                        YqList_Destroy(k);
                delete m;
                return hr;
            }
        }
        g_mix = m;
        resetAll();
        for (ListState& s : m->state)
            s.reverse = 0;
    }
    return S_OK;
}

void PlayEngine_StopThreads(void)
{
    if (TrackRender_Exists())
        TrackRender_Destroy();
    PlayPreview_Close();
    if (g_reader) {
        DiskReader_SetOwner(GetCurrentThreadId());
        DiskReader_Destroy(g_reader);
        g_reader = nullptr;
    }
    if (g_mix) {
        for (HYQLIST l : g_mix->lists)
            if (l)
                YqList_Destroy(l);
        delete g_mix;
        g_mix = nullptr;
    }
}

void DiskReader_Restart(void)
{
    if (!g_reader)
        return;
    TrackRender_SendStop();
    DiskReader_SetOwner(GetCurrentThreadId());
    DiskReader_Destroy(g_reader);
    g_reader = nullptr;
    DiskReader_Create(&g_reader);
}

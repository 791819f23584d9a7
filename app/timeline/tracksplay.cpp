// tracksplay.cpp - the host table of the Tracks view: Play, Stop, the
// re-target of running playback, Record and the play position, computed
// from the view's cursor, time selection and loop region and handed to the
// transport wrapper, which owns the engine calls.
#include "timelineinternal.h"
#include "talun/trackheaders.h"
#include "talun/engine.h"
#include "talun/recording.h"
#include "talun/undo.h"

using namespace timeline;

namespace {

// In the unit that the next constants show, 20000000 for 2 s, this default post-roll is 2 s.
constexpr NANOTIME kPostRoll = 20000000LL;
// 120 s in the same unit, so a short or empty project still plays over a two-minute timeline.
constexpr NANOTIME kMinLength = 1200000000LL;
constexpr NANOTIME kRetargetBack = 20000000LL;  // 2 s

// The project's end as playback sees it: its length and the post-roll, at
// least the minimum timeline length.
NANOTIME playEnd(tTRACKVIEW* v)
{
    // With the defaults, a 30 s project gives 32 s and is raised to 120 s, while a 119 s project
    // gives 121 s and keeps it.
    const NANOTIME end = Project_GetLength(v->project) + Prefs_Time(TLPREF_POSTROLL, kPostRoll);
    const NANOTIME least = Prefs_Time(TLPREF_MINLENGTH, kMinLength);
    return end > least ? end : least;
}

// A record target: an armed audio track, else a new audio track at the end
// (one undoable "Add Track"), armed as the header's arm button arms it.
// FALSE, after saying why, when there is none.
bool ensureRecordTrack(tTRACKVIEW* v)
{
    const HRESULT hr = TrackHeader_EnsureArmedTrack(v);
    if (FAILED(hr)) {
        MainFrame_ErrorBox(MB_ICONEXCLAMATION, YQERR_CTX_NEWTRACK, hr, nullptr);
        return false;
    }
    // The list change is announced before the scan below, as the call above may have added a
    // track.
    projectChanged(v, YQPR_TRACKLIST);
    TrackView_Invalidate(v, TVI_ALL);
    // Success of the call above is not taken as proof: the tracks are scanned, and recording
    // starts only if an audio track really has the armed bit.
    for (LONG i = 0; i < trackCount(v); ++i) {
        const YQTRACK* t = trackAt(v, i);
        if (t->eMediaType == YQMT_AUDIO && (t->fdwState & YQTS_ARMED))
            return true;
    }
    return false;
}

}  // namespace

void Timeline_ComputePlayRange(tTRACKVIEW* view, NANOTIME candidate, tTIMELINEPLAYRANGE* range)
{
    const NANOTIME projectEnd = playEnd(view);
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(view, &start, &length);
    // A time selection limits playback to its own end; length 0 means that nothing is selected.
    // The end is settled before the start, which is checked against it.
    range->end = length != 0 ? start + length : projectEnd;
    range->loop = (view->flags & TVF_LOOPON) != 0;
    // The pair stays at -1 when looping is off.
    range->loopStart = range->loopLength = -1;
    if (range->loop) {
        TrackView_GetLoopRegion(view, &range->loopStart, &range->loopLength);
        // Looping with an empty region repeats the whole timeline, from 0 to the project end.
        if (range->loopLength == 0) {
            range->loopStart = 0;
            range->loopLength = projectEnd;
        }
    }
    // A candidate at or past the end would leave nothing to play, so the selection's start
    // replaces it. With 10 s to 15 s selected, a candidate of 20 s becomes 10 s, but 3 s is kept,
    // as there is no lower check.
    range->start = candidate < range->end ? candidate : start;
    const tTRACKSWINDOW* w = Timeline_FromView(view);
    // A view that belongs to no Tracks window plays at normal rate.
    range->rate = w ? ((view->flags & TVF_OWNERBIT) ? w->scrubRate : w->playRate) : 1.0;
}

NANOTIME Timeline_RetargetStart(tTRACKVIEW* view, NANOTIME position, const tTIMELINEPLAYRANGE* range)
{
    // The -1 goes on to the transport, so a change of loop or end can be passed without naming a
    // new position.
    if (position < 0)
        return -1;
    if (position != range->end)
        return position;
    // Only a position exactly on the end is moved, to 2 s before it but not before the selection.
    // With 10 s to 15 s selected, 15 s becomes 13 s; with 14 s to 15 s selected it becomes 14 s.
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(view, &start, &length);
    const NANOTIME lowest = length != 0 ? start : 0;
    const NANOTIME back = range->end - kRetargetBack;
    return back >= lowest ? back : lowest;
}

void Timeline_HostPlay(tTRACKVIEW* view, int mode)
{
    if (!view || !view->project)
        return;
    // Mode 1 plays from the project's start, other modes from the cursor.
    const NANOTIME candidate = mode == 1 ? 0 : view->selAnchor;
    // Play during playback starts nothing new; it re-targets what is running.
    if (TransportCtl_IsPlaying()) {
        Timeline_HostUpdatePlay(view, candidate);
        return;
    }
    tTIMELINEPLAYRANGE r;
    Timeline_ComputePlayRange(view, candidate, &r);
    TransportCtl_StartPlayback(view->project, r.start, r.end, r.loopStart, r.loopLength, r.loop, r.rate);
}

void Timeline_HostUpdatePlay(tTRACKVIEW* view, NANOTIME position)
{
    if (!view || !view->project)
        return;
    if (!TransportCtl_IsPlaying()) {
        // While stopped, this only moves the transport; a negative position then does nothing.
        if (position >= 0)
            TransportCtl_Locate(position);
        return;
    }
    // During a selection drag the range is still changing, so playback keeps its old one.
    if (view->flags & TVF_SELDRAG)
        return;
    tTIMELINEPLAYRANGE r;
    // Only the end and the loop of the range are used here. The start comes from
    // Timeline_RetargetStart, which sees the untouched position, so the 0 put in for a negative
    // one never reaches the transport.
    Timeline_ComputePlayRange(view, position < 0 ? 0 : position, &r);
    TransportCtl_UpdatePlayback(view->project, Timeline_RetargetStart(view, position, &r), r.end, r.loopStart,
                                r.loopLength, r.loop);
}

BOOL Timeline_HostStop(tTRACKVIEW* view, int moveCursor)
{
    if (!view || !view->project)
        return FALSE;
    // Both states are read before anything is stopped, so the result tells whether playback ran on
    // entry.
    const BOOL recording = TransportCtl_IsRecording();
    const BOOL playing = TransportCtl_IsPlaying();
    NANOTIME stopAt = view->selAnchor;
    if (moveCursor) {
        const NANOTIME position = Timeline_HostGetPlayPosition(view);
        // When the engine gives no position (-1), the cursor stays and playback stops at the old
        // anchor.
        if (position >= 0) {
            TrackView_SetCursor(view, position, 0);
            stopAt = position;
        }
    }
    if (recording) {
        TransportCtl_StopRecording(view->project, TRUE, TRUE);
        return playing;
    }
    if (playing)
        TransportCtl_StopPlayback(view->project, stopAt);
    return playing;
}

void Timeline_HostTransportChanged(tTRACKVIEW* view, int started)
{
    if (!view)
        return;
    TrackHeader_ClearInputMeters(view);
    TrackHeader_UpdateRateDisplay(view, started ? TransportCtl_GetPlayRate() : 0.0);
    if (started)
        return;
    // With this bit gone, Timeline_ComputePlayRange uses playRate again instead of scrubRate at
    // the next start.
    view->flags &= ~TVF_OWNERBIT;
    projectChanged(view, YQPR_CURSORMOVED);
    VideoPreview_Invalidate(2, 0);
    TimeDisplay_Update();
}

NANOTIME Timeline_HostGetPlayPosition(tTRACKVIEW*)
{
    IYQTransport* t = Engine_GetTransport();
    LONGLONG position = -1;
    // A missing engine and a failed query both give -1, so callers must test for a negative value
    // before using the position.
    if (!t || FAILED(t->GetPosition(&position, 0)))
        return -1;
    return position;
}

void Timeline_HostRecord(tTRACKVIEW* view, int mode)
{
    if (!view || !view->project)
        return;
    // Record works as a toggle: a second call ends the take and starts nothing.
    if (TransportCtl_IsRecording()) {
        TransportCtl_StopRecording(view->project, TRUE, TRUE);
        return;
    }
    // Playback and preview are both ended before recording starts.
    if (TransportCtl_IsPlaying())
        TransportCtl_StopPlayback(view->project, mode == 1 ? 0 : view->selAnchor);
    if (TransportCtl_IsPreviewing())
        TransportCtl_StopPreview(FALSE);
    NANOTIME start = 0, length = 0;
    TrackView_GetSelectionRange(view, &start, &length);
    // With no selection the end stays -1 and recording begins at the cursor.
    NANOTIME end = -1;
    if (length != 0)
        end = start + length;
    else
        start = view->selAnchor;
    NANOTIME loopStart = -1, loopLength = -1;
    BOOL loop = FALSE;
    // Unlike in playback, an empty loop region here means no loop, not a loop over the whole
    // project.
    if ((view->flags & TVF_LOOPON) && view->loopLength > 0) {
        loopStart = view->loopStart;
        loopLength = view->loopLength;
        loop = TRUE;
    }
    // Recording needs an armed audio track to take the sound.
    if (ensureRecordTrack(view))
        TransportCtl_StartRecording(view->project, start, end, loopStart, loopLength, loop, 1);
}

namespace timeline {

bool isRecording(tTRACKVIEW* v)
{
    const tTIMELINESTATE* s = Timeline_State(v);
    // Either source is enough: the view's own flag or the transport's state.
    return (s && s->recording) || TransportCtl_IsRecording();
}

}  // namespace timeline

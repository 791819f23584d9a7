// trackcmd.cpp - the commands on selected tracks: mute, solo, hidden and
// locked, moving a run of tracks, duplicating and deleting them, and empty
// events over the time selection, each as one undoable action; and the
// Tracks view letting go of deleted tracks.  The main menu reaches them by
// their TrackCmd_ names (talun/trackcmd.h) on the frame's Tracks view; the
// track headers and the Tracks window's menus through the same code on
// their own view (trackheaderinternal.h).
// UI thread (trackheaderinternal.h).
#include "trackcmdinternal.h"
#include "trackheaderinternal.h"
#include "talun/trackcmd.h"

using namespace timeline;

namespace {

// Undo action codes of the track commands.
constexpr LONG kUndoTrackState = THU_TRACKSTATE;
constexpr LONG kUndoDuplicateTracks = THU_DUPLICATE;
constexpr LONG kUndoDeleteTracks = 33;
constexpr LONG kUndoMoveTracks = THU_MOVETRACK;
constexpr LONG kUndoInsertEmptyEvents = 50;
// What Undo_SaveTrack keeps of a track.
constexpr LONG kUndoTrackEvents = 1;    // its events
constexpr LONG kUndoTrackAdded = 9;     // a new track
constexpr LONG kUndoTrackDeleted = 10;  // a track being deleted
constexpr LONG kUndoTrackHeader = 12;   // its header record (state word)
constexpr LONG kUndoTrackMoved = 11;    // a move of one track between two places

LONG tracksIn(YQPROJECT* project) { return count(Project_GetTrackList(project)); }
YQTRACK* trackIn(YQPROJECT* project, LONG index) { return ptrAt<YQTRACK>(Project_GetTrackList(project), index); }

// The view of the project: the given one, or the frame's Tracks view when
// it shows the project.
tTRACKVIEW* viewOf(YQPROJECT* project)
{
    tTRACKVIEW* view = MainFrame_GetTracksView();
    return view && view->project == project ? view : nullptr;
}

// The event selection follows a change of the track list.
void renormaliseSelection(tTRACKVIEW* view)
{
    if (view)
        Timeline_RebuildEventSelection(view);
    else
        Timeline_OnEventSelectionChanged();
}

void trackListChanged(tTRACKVIEW* view)
{
    if (!view)
        return;
    TrackView_InvalidateHitTest(view);
    headersChanged(view);
    Timeline_UpdateExtent(view);
}

}  // namespace

namespace timeline {

std::vector<YQTRACK*> trackCommandTargets(YQPROJECT* project, YQTRACK* track)
{
    std::vector<YQTRACK*> out;
    if (track && !isSelected(track)) {
        out.push_back(track);
        return out;
    }
    for (LONG i = 0; project && i < tracksIn(project); ++i)
        if (YQTRACK* t = trackIn(project, i))
            if (isSelected(t))
                out.push_back(t);
    return out;
}

namespace {

// One undo action over the tracks whose state field differs from the value
// each is to get: each such track is saved, then changed.
LONG changeStates(tTRACKVIEW* view, YQPROJECT* project, const std::vector<std::pair<YQTRACK*, DWORD>>& changes,
                  DWORD mask)
{
    TrackAction action(project, kUndoTrackState);
    if (!action.ok())
        return action.hr;
    HRESULT hr = S_OK;
    for (const auto& [t, value] : changes) {
        if ((t->fdwState & mask) == (value & mask))
            continue;
        // A video track's bit 0x4 is its mark of having no number: it is
        // never hidden, and never numbered.
        if (mask == YQTS_NOTNUMBERED && t->eMediaType == YQMT_VIDEO)
            continue;
        action.save(t, kUndoTrackHeader);
        hr = Track_SetStateBits(t, value, mask);
        if (FAILED(hr))
            break;
        action.mark();
    }
    action.end();
    if (view)
        invalidateHeaders(view);
    return FAILED(hr) ? hr : Project_GetEditCount(project);
}

}  // namespace

LONG setTrackState(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* track, DWORD value, DWORD mask)
{
    if (!project)
        return E_POINTER;
    std::vector<std::pair<YQTRACK*, DWORD>> changes;
    for (YQTRACK* t : trackCommandTargets(project, track))
        changes.emplace_back(t, value);
    return changeStates(view, project, changes, mask);
}

LONG toggleSolo(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* track, BOOL exclusive)
{
    if (!project || !track)
        return E_POINTER;
    const bool soloed = (track->fdwState & YQTS_MUTESOLO) == YQTS_SOLO;
    if (!exclusive)
        return setTrackState(view, project, track, soloed ? 0 : YQTS_SOLO, YQTS_MUTESOLO);
    // Every track plays normally, and the given one alone is soloed unless
    // it was.
    std::vector<std::pair<YQTRACK*, DWORD>> changes;
    for (LONG i = 0; i < tracksIn(project); ++i) {
        YQTRACK* t = trackIn(project, i);
        changes.emplace_back(t, t == track && !soloed ? YQTS_SOLO : 0);
    }
    return changeStates(view, project, changes, YQTS_MUTESOLO);
}

HRESULT moveTracks(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* first, LONG n, LONG distance)
{
    if (!project || !first)
        return E_POINTER;
    const LONG index = Project_GetTrackIndex(project, first);
    const LONG total = tracksIn(project);
    if (index < 0 || n <= 0)
        return 1;
    if (n > total - index)
        n = total - index;
    // The run stays inside the list: not above the first place, not past the end.
    LONGLONG to = (LONGLONG)index + distance;
    if (to < 0)
        to = 0;
    if (to > total - n)
        to = total - n;
    const LONG shift = (LONG)to - index;
    HRESULT hr = S_OK;
    if (shift != 0) {
        // The run moves one track at a time, each move one undo item (undo
        // takes them back newest first): upwards its first track goes first,
        // downwards its last.
        TrackAction action(project, kUndoMoveTracks);
        if (!action.ok())
            return action.hr;
        HYQLIST list = Project_GetTrackList(project);
        for (LONG j = 0; j < n && SUCCEEDED(hr); ++j) {
            const LONG from = shift < 0 ? index + j : index + n - 1 - j;
            const LONG dest = from + shift;
            hr = Undo_SaveTrackValue(project, nullptr, from, dest, dest, from, kUndoTrackMoved, TRUE);
            if (FAILED(hr))
                break;
            hr = Project_Lock(project, TRUE);
            if (FAILED(hr))
                break;
            hr = YqList_MoveRange(list, from, dest, 1);
            Project_Unlock(project, TRUE);
            if (SUCCEEDED(hr))
                action.mark();
        }
        action.end();
        // A focus track inside the run moves with it.
        if (view) {
            const LONG focus = Timeline_GetFocusTrack(view);
            if (focus >= index && focus < index + n)
                Timeline_RemapFocusTrack(view, focus, focus + shift);
        }
    }
    Project_RenumberTracks(project);
    Project_AddRefresh(project, YQPR_TRACKLIST);
    trackListChanged(view);
    return FAILED(hr) ? hr : S_OK;
}

HRESULT duplicateTracks(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* track)
{
    if (!project)
        return E_POINTER;
    const std::vector<YQTRACK*> originals = trackCommandTargets(project, track);
    HRESULT hr = Undo_BeginAction(project, kUndoDuplicateTracks);
    if (FAILED(hr))
        return hr;
    // Each copy goes right below its original; the walk never meets a copy.
    for (YQTRACK* original : originals) {
        YQTRACK* copy = nullptr;
        hr = Project_DuplicateTrack(project, original, &copy, Project_GetTrackIndex(project, original) + 1);
        if (FAILED(hr))
            break;
        // The copy is not selected, and not armed: recording belongs to its original.
        Track_MarkStateBits(copy, 0, YQTS_SELECTED | YQTS_ARMED);
        hr = Undo_SaveTrack(project, nullptr, copy, kUndoTrackAdded, FALSE);
        if (FAILED(hr))
            break;
    }
    renormaliseSelection(view);
    if (SUCCEEDED(hr))
        Undo_MarkChanged(project);
    const HRESULT ended = Undo_EndAction(project, FALSE);
    trackListChanged(view);
    return FAILED(hr) ? hr : ended;
}

HRESULT deleteTracks(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* track)
{
    if (!project)
        return E_POINTER;
    const std::vector<YQTRACK*> doomed = trackCommandTargets(project, track);
    if (doomed.empty())
        return 1;
    HRESULT hr = Undo_BeginAction(project, kUndoDeleteTracks);
    if (FAILED(hr))
        return hr;
    // The event selection lets go of everything before a track goes; it is
    // made again from the tracks left afterwards.
    if (view)
        Timeline_ClearEventSelection(view);
    // Undo puts the tracks back in the reverse order of their records, each
    // at the place it had: the last track is recorded first, so that every
    // track goes back in front of the ones that follow it.
    for (auto it = doomed.rbegin(); SUCCEEDED(hr) && it != doomed.rend(); ++it)
        hr = Undo_SaveTrack(project, nullptr, *it, kUndoTrackDeleted, FALSE);
    for (size_t i = 0; SUCCEEDED(hr) && i < doomed.size(); ++i) {
        // The track's header controls go while it is still in the list: an
        // armed track is disarmed and its record file closed.
        if (tTRACKHEADERS* h = view ? TrackHeader_State(view) : nullptr) {
            const LONG r = rowOf(h, doomed[i]);
            if (r >= 0)
                destroyControls(view, h->rows[(size_t)r]);
        }
        hr = Project_DeleteTrack(project, doomed[i], FALSE);
    }
    renormaliseSelection(view);
    if (SUCCEEDED(hr))
        Undo_MarkChanged(project);
    const HRESULT ended = Undo_EndAction(project, FALSE);
    // With no track left no track stays maximised.
    if (view && tracksIn(project) == 0)
        view->flags &= ~TVF_FIXEDROWS;
    trackListChanged(view);
    return FAILED(hr) ? hr : ended;
}

HRESULT insertEmptyEvents(tTRACKVIEW* view, YQPROJECT* project, YQTRACK* track)
{
    if (!project)
        return E_POINTER;
    NANOTIME start = 0, length = 0;
    if (!view || !TrackView_GetSelection(view, &start, &length) || length <= 0)
        return 1;  // no time selection: nothing to fill
    // A selected track given: that track alone; else every selected track.
    std::vector<YQTRACK*> tracks;
    if (track && isSelected(track))
        tracks.push_back(track);
    else
        tracks = trackCommandTargets(project, nullptr);
    if (tracks.empty())
        return 1;
    HRESULT hr = Undo_BeginAction(project, kUndoInsertEmptyEvents);
    if (FAILED(hr))
        return hr;
    for (YQTRACK* t : tracks) {
        hr = Undo_SaveTrack(project, nullptr, t, kUndoTrackEvents, FALSE);
        YQTRACKEVENT* event = nullptr;
        if (SUCCEEDED(hr))
            hr = Event_CreateWithLength(&event, project, t, start, length);
        if (FAILED(hr))
            break;
    }
    if (SUCCEEDED(hr))
        Undo_MarkChanged(project);
    const HRESULT ended = Undo_EndAction(project, FALSE);
    Project_AddRefresh(project, YQPR_TRACKLIST);
    TrackView_InvalidateHitTest(view);
    TrackView_Invalidate(view, TVI_ALL);
    return FAILED(hr) ? hr : ended;
}

}  // namespace timeline

LONG TrackCmd_SetMute(YQPROJECT* project, YQTRACK* track, BOOL on)
{
    return setTrackState(viewOf(project), project, track, on ? YQTS_MUTE : 0, YQTS_MUTESOLO);
}

LONG TrackCmd_SetSolo(YQPROJECT* project, YQTRACK* track, BOOL on)
{
    return setTrackState(viewOf(project), project, track, on ? YQTS_SOLO : 0, YQTS_MUTESOLO);
}

LONG TrackCmd_SetHidden(YQPROJECT* project, YQTRACK* track, BOOL on)
{
    return setTrackState(viewOf(project), project, track, on ? YQTS_NOTNUMBERED : 0, YQTS_NOTNUMBERED);
}

LONG TrackCmd_SetLocked(YQPROJECT* project, YQTRACK* track, BOOL on)
{
    return setTrackState(viewOf(project), project, track, on ? YQTS_KEPT : 0, YQTS_KEPT);
}

LONG TrackCmd_ToggleSolo(YQPROJECT* project, YQTRACK* track, BOOL exclusive)
{
    return toggleSolo(viewOf(project), project, track, exclusive);
}

HRESULT TrackCmd_MoveTracks(YQPROJECT* project, YQTRACK* first, LONG count, LONG distance)
{
    return moveTracks(viewOf(project), project, first, count, distance);
}

HRESULT TrackCmd_DuplicateTracks(YQPROJECT* project, YQTRACK* track)
{
    return duplicateTracks(viewOf(project), project, track);
}

HRESULT TrackCmd_DeleteTracks(YQPROJECT* project, YQTRACK* track)
{
    return deleteTracks(viewOf(project), project, track);
}

HRESULT TrackCmd_InsertEmptyEvents(YQPROJECT* project, YQTRACK* track)
{
    return insertEmptyEvents(viewOf(project), project, track);
}

void TrackCmd_ForgetDeletedTracks(HTRACKVIEW view)
{
    YQPROJECT* project = view ? view->project : nullptr;
    if (!project)
        return;
    // The selection may name events of a deleted track: it is made again
    // from the tracks of the list, so that nothing points into a track that
    // is about to be freed.
    if (SUCCEEDED(Project_Lock(project, FALSE))) {
        Timeline_ClearEventSelection(view);
        Timeline_RebuildEventSelection(view);
        Project_Unlock(project, FALSE);
    }
    Timeline_RemapFocusTrack(view, 0, -1);
    TrackView_InvalidateHitTest(view);
    Project_AddRefresh(project, YQPR_TRACKLIST);
}

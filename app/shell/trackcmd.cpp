// trackcmd.cpp - the commands on selected tracks: mute, solo, hidden and
// locked, moving a run of tracks, duplicating and deleting them as one
// undoable action, and empty events over the time selection.
// A command given a track applies to it and, when that track is selected,
// to every other selected track; given none, to every selected track.
// UI thread.
#include <windows.h>
#include <vector>
#include "talunk.h"
#include "talun/projectcmd.h"
#include "talun/mainframe.h"
#include "talun/project.h"
#include "talun/timeline.h"
#include "talun/viewservices.h"
#include "talun/undo.h"

namespace {

// Undo action codes of the track commands.
constexpr LONG kUndoDuplicateTracks = 32;
constexpr LONG kUndoDeleteTracks = 33;
constexpr LONG kUndoInsertEmptyEvents = 50;
// What Undo_SaveTrack keeps of a track: a new one, and one being deleted.
constexpr LONG kUndoTrackAdded = 9;
constexpr LONG kUndoTrackDeleted = 10;
constexpr LONG kUndoTrackEvents = 1;  // the track's events

// The Tracks view's flag of a maximised track.
constexpr DWORD kViewTrackMaximised = 0x8000;

constexpr DWORD kSolo = 1;
constexpr DWORD kMute = 2;

LONG trackCount(YQPROJECT* project)
{
    HYQLIST list = Project_GetTrackList(project);
    return list ? list->count : 0;
}

YQTRACK* trackAt(YQPROJECT* project, LONG index)
{
    HYQLIST list = Project_GetTrackList(project);
    return list && index >= 0 && index < list->count ? reinterpret_cast<YQTRACK**>(list->storage)[index] : nullptr;
}

bool selected(const YQTRACK* track) { return (track->fdwState & YQTS_SELECTED) != 0; }

// The tracks a command applies to, in list order.
std::vector<YQTRACK*> targets(YQPROJECT* project, YQTRACK* track)
{
    std::vector<YQTRACK*> out;
    if (track && !selected(track)) {
        out.push_back(track);
        return out;
    }
    for (LONG i = 0; i < trackCount(project); ++i)
        if (YQTRACK* t = trackAt(project, i))
            if (selected(t))
                out.push_back(t);
    return out;
}

LONG setStateBits(YQPROJECT* project, YQTRACK* track, DWORD value, DWORD mask)
{
    if (!project)
        return E_POINTER;
    for (YQTRACK* t : targets(project, track)) {
        // A video track's bit 0x4 is its mark of having no number: it is
        // never hidden, and never numbered.
        if (mask == YQTS_NOTNUMBERED && t->eMediaType == YQMT_VIDEO)
            continue;
        const HRESULT hr = Track_SetStateBits(t, value, mask);
        if (FAILED(hr))
            return hr;
    }
    return Project_GetEditCount(project);
}

LONG setMuteSolo(YQPROJECT* project, YQTRACK* track, DWORD value)
{
    return setStateBits(project, track, value, YQTS_MUTESOLO);
}

}  // namespace

LONG TrackCmd_SetMute(YQPROJECT* project, YQTRACK* track, BOOL on) { return setMuteSolo(project, track, on ? kMute : 0); }

LONG TrackCmd_SetSolo(YQPROJECT* project, YQTRACK* track, BOOL on) { return setMuteSolo(project, track, on ? kSolo : 0); }

LONG TrackCmd_SetHidden(YQPROJECT* project, YQTRACK* track, BOOL on)
{
    return setStateBits(project, track, on ? YQTS_NOTNUMBERED : 0, YQTS_NOTNUMBERED);
}

LONG TrackCmd_SetLocked(YQPROJECT* project, YQTRACK* track, BOOL on)
{
    return setStateBits(project, track, on ? YQTS_KEPT : 0, YQTS_KEPT);
}

LONG TrackCmd_ToggleSolo(YQPROJECT* project, YQTRACK* track, BOOL exclusive)
{
    if (!project || !track)
        return E_POINTER;
    const bool soloed = (track->fdwState & YQTS_MUTESOLO) == kSolo;
    if (!exclusive)
        return TrackCmd_SetSolo(project, track, !soloed);
    // Exclusive: every track plays normally, and the given one alone is
    // soloed unless it was.
    for (LONG i = 0; i < trackCount(project); ++i) {
        YQTRACK* t = trackAt(project, i);
        const HRESULT hr = Track_SetStateBits(t, t == track && !soloed ? kSolo : 0, YQTS_MUTESOLO);
        if (FAILED(hr))
            return hr;
    }
    return Project_GetEditCount(project);
}

HRESULT TrackCmd_MoveTracks(YQPROJECT* project, YQTRACK* first, LONG count, LONG distance)
{
    if (!project || !first)
        return E_POINTER;
    const LONG index = Project_GetTrackIndex(project, first);
    const LONG total = trackCount(project);
    if (index < 0 || count <= 0)
        return 1;
    if (count > total - index)
        count = total - index;
    // The run stays inside the list: not above the first place, not past the end.
    LONGLONG to = (LONGLONG)index + distance;
    if (to < 0)
        to = 0;
    if (to > total - count)
        to = total - count;
    if (to != index) {
        HRESULT hr = Project_Lock(project, TRUE);
        if (FAILED(hr))
            return hr;
        hr = YqList_MoveRange(Project_GetTrackList(project), index, (LONG)to, count);
        Project_Unlock(project, TRUE);
        if (FAILED(hr))
            return hr;
    }
    Project_RenumberTracks(project);
    MainFrame_AddRefresh(YQPR_TRACKLIST);
    return S_OK;
}

HRESULT TrackCmd_DuplicateTracks(YQPROJECT* project, YQTRACK* track)
{
    if (!project)
        return E_POINTER;
    const std::vector<YQTRACK*> originals = targets(project, track);
    HRESULT hr = Undo_BeginAction(project, kUndoDuplicateTracks);
    if (FAILED(hr))
        return hr;
    // Each copy goes right below its original; the walk never meets a copy.
    for (YQTRACK* original : originals) {
        YQTRACK* copy = nullptr;
        hr = Project_DuplicateTrack(project, original, &copy, Project_GetTrackIndex(project, original) + 1);
        if (FAILED(hr))
            break;
        copy->fdwState &= ~YQTS_SELECTED;
        hr = Undo_SaveTrack(project, nullptr, copy, kUndoTrackAdded, FALSE);
        if (FAILED(hr))
            break;
    }
    Timeline_OnEventSelectionChanged();
    if (SUCCEEDED(hr))
        Undo_MarkChanged(project);
    const HRESULT ended = Undo_EndAction(project, FALSE);
    return FAILED(hr) ? hr : ended;
}

HRESULT TrackCmd_DeleteTracks(YQPROJECT* project, YQTRACK* track)
{
    if (!project)
        return E_POINTER;
    const std::vector<YQTRACK*> doomed = targets(project, track);
    if (doomed.empty())
        return 1;
    HRESULT hr = Undo_BeginAction(project, kUndoDeleteTracks);
    if (FAILED(hr))
        return hr;
    // Undo puts the tracks back in the reverse order of their records, each
    // at the place it had: the last track is recorded first, so that every
    // track goes back in front of the ones that follow it.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) {
        hr = Undo_SaveTrack(project, nullptr, *it, kUndoTrackDeleted, FALSE);
        if (FAILED(hr))
            break;
    }
    for (size_t i = 0; SUCCEEDED(hr) && i < doomed.size(); ++i)
        hr = Project_DeleteTrack(project, doomed[i], FALSE);
    Timeline_OnEventSelectionChanged();
    if (SUCCEEDED(hr))
        Undo_MarkChanged(project);
    const HRESULT ended = Undo_EndAction(project, FALSE);
    // With no track left no track stays maximised.
    if (trackCount(project) == 0)
        if (HTRACKVIEW view = MainFrame_GetTracksView())
            view->flags &= ~kViewTrackMaximised;
    return FAILED(hr) ? hr : ended;
}

HRESULT TrackCmd_InsertEmptyEvents(YQPROJECT* project, YQTRACK* track)
{
    if (!project)
        return E_POINTER;
    NANOTIME start = 0, length = 0;
    if (!TrackView_GetSelection(MainFrame_GetTracksView(), &start, &length) || length <= 0)
        return 1;  // no time selection: nothing to fill
    // A selected track given: that track alone; else every selected track.
    std::vector<YQTRACK*> tracks;
    if (track && selected(track))
        tracks.push_back(track);
    else
        tracks = targets(project, nullptr);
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
    MainFrame_AddRefresh(YQPR_TRACKLIST);
    return FAILED(hr) ? hr : ended;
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
    MainFrame_AddRefresh(YQPR_TRACKLIST);
}

// viewservices.cpp - the entry points of the track views, the Trimmer, the
// Tracks window, the mixer window and the frame's panes, and what each
// answers while its window does not exist (talun/viewservices.h).
#include "viewslots.h"

namespace talun::views {

std::atomic<const STATUSBARSERVICES*> statusBar{nullptr};
std::atomic<const TIMEDISPLAYSERVICES*> timeDisplay{nullptr};
std::atomic<const SPLASHSERVICES*> splash{nullptr};
std::atomic<const BUSYOVERLAYSERVICES*> busyOverlay{nullptr};
std::atomic<const TRIMMERSERVICES*> trimmer{nullptr};
std::atomic<const TIMELINESERVICES*> timeline{nullptr};
std::atomic<const MIXERWINDOWSERVICES*> mixerWindow{nullptr};

namespace {

// ---- the track views' handles ----
constexpr int kTrackViewSlots = 8;
struct TrackViewSlot {
    HTRACKVIEW view;
    const TRACKVIEWSERVICES* table;
};
SRWLOCK g_trackViewLock = SRWLOCK_INIT;
TrackViewSlot g_trackViews[kTrackViewSlots] = {};

}  // namespace

const TRACKVIEWSERVICES* trackViewTable(HTRACKVIEW view)
{
    if (!view)
        return nullptr;
    const TRACKVIEWSERVICES* table = nullptr;
    AcquireSRWLockShared(&g_trackViewLock);
    for (const TrackViewSlot& s : g_trackViews)
        if (s.view == view) {
            table = s.table;
            break;
        }
    ReleaseSRWLockShared(&g_trackViewLock);
    return table;
}

HRESULT setTrackViewTable(HTRACKVIEW view, const TRACKVIEWSERVICES* table, const TRACKVIEWSERVICES** previous)
{
    if (previous)
        *previous = nullptr;
    if (!view)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    AcquireSRWLockExclusive(&g_trackViewLock);
    TrackViewSlot* mine = nullptr;
    TrackViewSlot* free = nullptr;
    for (TrackViewSlot& s : g_trackViews) {
        if (s.view == view)
            mine = &s;
        else if (!s.view && !free)
            free = &s;
    }
    if (mine) {
        if (previous)
            *previous = mine->table;
        if (table)
            mine->table = table;
        else
            *mine = {};
    } else if (table) {
        if (free)
            *free = {view, table};
        else
            hr = E_OUTOFMEMORY;
    }
    ReleaseSRWLockExclusive(&g_trackViewLock);
    return hr;
}

}  // namespace talun::views

using talun::views::pick;

namespace {

// ---- what no window answers ----
void noView(HTRACKVIEW) {}
void noViewAt(HTRACKVIEW, NANOTIME) {}
void noViewFlags(HTRACKVIEW, int) {}
NANOTIME noViewTime(HTRACKVIEW) { return 0; }
BOOL noSelection(HTRACKVIEW, NANOTIME* start, NANOTIME* length)
{
    if (start)
        *start = 0;
    if (length)
        *length = 0;
    return FALSE;
}
const TRACKVIEWSERVICES kNoTrackView = {
    .OnPlayStarted = noViewAt,
    .OnPlayStopped = noView,
    .SetPlayPosition = noViewAt,
    .ClearPositionBox = noView,
    .RefreshVideoRuler = noViewAt,
    .GetCursor = noViewTime,
    .GetSelection = noSelection,
    .FreezeDisplay = noView,
    .UnfreezeDisplay = noView,
    .InvalidateAndRelayout = noViewFlags,
    .GetShownProjectLength = noViewTime,
    .SelectTimeRange = [](HTRACKVIEW, NANOTIME, NANOTIME) {},
};

const TRIMMERSERVICES kNoTrimmer = {
    .ShowMediaFile = [](YQPROJECT*, void*) {},
    .HistoryIsEligible = [](YQMEDIA*) -> BOOL { return FALSE; },
    // S_FALSE: there is no history list for the path to join.
    .HistoryAdd = [](YQPROJECT*, LPCSTR, DWORD, DWORD, DWORD, DWORD, DWORD) -> HRESULT { return S_FALSE; },
};

const TIMELINESERVICES kNoTimeline = {
    .FreeClipboardItems = [](HTRACKSWINDOW) {},
    .RefreshRecordArmed = [](HTRACKVIEW) {},
    .UpdateInputMeters = [](HTRACKVIEW, IYQMixer*) {},
    .OnEventSelectionChanged = [] {},
    .RebuildSnapPoints = [] {},
    .SyncFaders = [] {},
    // No Tracks window: no markers, no grid, no rows.
    .SnapTimeToMarkersOrGrid = [](HTRACKVIEW, NANOTIME t) -> NANOTIME { return t; },
    .SnapSelectionTime = [](HTRACKVIEW, NANOTIME t) -> NANOTIME { return t; },
    .FindNearestMarkerTime = [](HTRACKVIEW, NANOTIME, int, NANOTIME*) -> BOOL { return FALSE; },
    .TrackAtY = [](HTRACKVIEW, LONG*, LONG* rowHeight) -> LONG {
        if (rowHeight)
            *rowHeight = 0;
        return 0;
    },
    .ComputeContentHeight = [](HTRACKVIEW) -> LONG { return -1; },
    .GetTrackExtent = [](HTRACKVIEW, LONG, LONG*, LONG*) -> BOOL { return FALSE; },
    .DrawMarkerLines = [](HTRACKVIEW, HDC, const RECT*) {},
    .HeadersAllMinimized = [](HTRACKVIEW) -> BOOL { return TRUE; },
    .ToggleMinimizeAllHeaders = [](HTRACKVIEW) {},
    .SnapTime = [](HTRACKVIEW, NANOTIME time) -> NANOTIME { return time; },
    .FormatSnapOffsetText = [](LPSTR buffer, int size, NANOTIME) -> int {
        if (buffer && size > 0)
            buffer[0] = '\0';
        return 0;
    },
    .GetEventMediaInfo = [](HTRACKVIEW, YQTRACKEVENT*) -> YQTRACKEVENT* { return nullptr; },
    // No marker bars and no clipboard items.
    .GetMarkersBarClass = []() -> const tTVPANECLASS* { return nullptr; },
    .SetViewMarkerList = [](HTRACKVIEW, HYQLIST) -> BOOL { return FALSE; },
    .MarkerCommand = [](HTRACKVIEW, UINT) -> BOOL { return FALSE; },
    .PutClipboard = [](const YQREGION*, const YQREGION*) -> HRESULT { return E_FAIL; },
    .SelectedEvents = []() -> HYQLIST { return nullptr; },
};

const MIXERWINDOWSERVICES kNoMixerWindow = {
    .UpdateMeters = [](NANOTIME, NANOTIME) {},
    .CloseAssignable = [](LONG) {},
    // With no effect window open there is no pending effect change to
    // record: the refreshes waiting for it are applied now.
    .RecordUndo = [] { MainFrame_FlushPendingRefresh(); },
    .RefreshSnapshot = [] {},
};

const STATUSBARSERVICES kNoStatusBar = {
    .ShowProgress = [](BOOL, LPCSTR) {},
    .SetProgress = [](int, int, int) {},
    .IsProgressShown = []() -> BOOL { return FALSE; },
    .UpdateResourceInfo = [] {},
};
const TIMEDISPLAYSERVICES kNoTimeDisplay = {
    .Update = [] {},
    .IsInCorner = []() -> BOOL { return FALSE; },
    .PaintInCorner = [](HDC, const RECT*) {},
    .ShowCornerMenu = [](int, int) {},
    .TearOff = [](const RECT*) {},
};
const SPLASHSERVICES kNoSplash = {.Close = [] {}};
const BUSYOVERLAYSERVICES kNoBusyOverlay = {.Show = [] {}, .Hide = [] {}};

// The member of a track view's table, or what no view answers.
template <class Fn> Fn viewFn(HTRACKVIEW view, Fn TRACKVIEWSERVICES::*member)
{
    const TRACKVIEWSERVICES* table = talun::views::trackViewTable(view);
    return table && table->*member ? table->*member : kNoTrackView.*member;
}

}  // namespace

// ---- track views ----
void TrackView_OnPlayStarted(HTRACKVIEW view, NANOTIME position)
{
    viewFn(view, &TRACKVIEWSERVICES::OnPlayStarted)(view, position);
}
void TrackView_OnPlayStopped(HTRACKVIEW view) { viewFn(view, &TRACKVIEWSERVICES::OnPlayStopped)(view); }
void TrackView_SetPlayPosition(HTRACKVIEW view, NANOTIME position)
{
    viewFn(view, &TRACKVIEWSERVICES::SetPlayPosition)(view, position);
}
void TrackView_ClearPositionBox(HTRACKVIEW view) { viewFn(view, &TRACKVIEWSERVICES::ClearPositionBox)(view); }
void TrackView_RefreshVideoRuler(HTRACKVIEW view, NANOTIME position)
{
    viewFn(view, &TRACKVIEWSERVICES::RefreshVideoRuler)(view, position);
}
NANOTIME TrackView_GetCursor(HTRACKVIEW view) { return viewFn(view, &TRACKVIEWSERVICES::GetCursor)(view); }
BOOL TrackView_GetSelection(HTRACKVIEW view, NANOTIME* start, NANOTIME* length)
{
    return viewFn(view, &TRACKVIEWSERVICES::GetSelection)(view, start, length);
}
void TrackView_FreezeDisplay(void)
{
    HTRACKVIEW view = MainFrame_GetTracksView();
    viewFn(view, &TRACKVIEWSERVICES::FreezeDisplay)(view);
}
void TrackView_UnfreezeDisplay(void)
{
    HTRACKVIEW view = MainFrame_GetTracksView();
    viewFn(view, &TRACKVIEWSERVICES::UnfreezeDisplay)(view);
}
void TrackView_InvalidateAndRelayout(int flags)
{
    HTRACKVIEW view = MainFrame_GetTracksView();
    viewFn(view, &TRACKVIEWSERVICES::InvalidateAndRelayout)(view, flags);
}
NANOTIME TrackView_GetShownProjectLength(void)
{
    HTRACKVIEW view = MainFrame_GetTracksView();
    return viewFn(view, &TRACKVIEWSERVICES::GetShownProjectLength)(view);
}
void TrackView_SelectTimeRange(HTRACKVIEW view, NANOTIME start, NANOTIME length)
{
    viewFn(view, &TRACKVIEWSERVICES::SelectTimeRange)(view, start, length);
}

// ---- the Trimmer ----
void Trimmer_ShowMediaFile(YQPROJECT* doc, void* media)
{
    pick(talun::views::trimmer, kNoTrimmer, &TRIMMERSERVICES::ShowMediaFile)(doc, media);
}
BOOL TrimmerHistory_IsEligible(YQMEDIA* media)
{
    return pick(talun::views::trimmer, kNoTrimmer, &TRIMMERSERVICES::HistoryIsEligible)(media);
}
HRESULT TrimmerHistory_Add(YQPROJECT* doc, LPCSTR path, DWORD a, DWORD b, DWORD c, DWORD d, DWORD e)
{
    return pick(talun::views::trimmer, kNoTrimmer, &TRIMMERSERVICES::HistoryAdd)(doc, path, a, b, c, d, e);
}

// ---- the Tracks window ----
void Timeline_FreeClipboardItems(HTRACKSWINDOW tracksWindow)
{
    pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::FreeClipboardItems)(tracksWindow);
}
void TrackHeader_RefreshRecordArmed(HTRACKVIEW view)
{
    pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::RefreshRecordArmed)(view);
}
void TrackHeader_UpdateInputMeters(HTRACKVIEW view, IYQMixer* mixer)
{
    pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::UpdateInputMeters)(view, mixer);
}
void Timeline_OnEventSelectionChanged(void)
{
    pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::OnEventSelectionChanged)();
}
void Timeline_RebuildSnapPoints(void) { pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::RebuildSnapPoints)(); }
void TrackHeader_SyncFaders(void) { pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::SyncFaders)(); }
NANOTIME Timeline_SnapTimeToMarkersOrGrid(HTRACKVIEW view, NANOTIME time)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::SnapTimeToMarkersOrGrid)(view, time);
}
NANOTIME Timeline_SnapSelectionTime(HTRACKVIEW view, NANOTIME time)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::SnapSelectionTime)(view, time);
}
BOOL Marker_FindNearestTime(HTRACKVIEW view, NANOTIME time, int direction, NANOTIME* found)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::FindNearestMarkerTime)(view, time, direction,
                                                                                                found);
}
LONG Timeline_TrackAtY(HTRACKVIEW view, LONG* offset, LONG* rowHeight)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::TrackAtY)(view, offset, rowHeight);
}
LONG Timeline_ComputeContentHeight(HTRACKVIEW view)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::ComputeContentHeight)(view);
}
BOOL Timeline_GetTrackExtent(HTRACKVIEW view, LONG row, LONG* top, LONG* height)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::GetTrackExtent)(view, row, top, height);
}
void Marker_DrawLines(HTRACKVIEW view, HDC dc, const RECT* rect)
{
    pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::DrawMarkerLines)(view, dc, rect);
}
BOOL TrackHeader_AllMinimized(HTRACKVIEW view)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::HeadersAllMinimized)(view);
}
void TrackHeader_ToggleMinimizeAll(HTRACKVIEW view)
{
    pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::ToggleMinimizeAllHeaders)(view);
}
NANOTIME Timeline_SnapTime(HTRACKVIEW view, NANOTIME time)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::SnapTime)(view, time);
}
int Timeline_FormatSnapOffsetText(LPSTR buffer, int size, NANOTIME offset)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::FormatSnapOffsetText)(buffer, size, offset);
}
YQTRACKEVENT* Timeline_GetEventMediaInfo(HTRACKVIEW view, YQTRACKEVENT* event)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::GetEventMediaInfo)(view, event);
}

const tTVPANECLASS* MarkerBar_GetMarkersClass(void)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::GetMarkersBarClass)();
}
BOOL MarkerBar_SetViewList(HTRACKVIEW view, HYQLIST list)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::SetViewMarkerList)(view, list);
}
BOOL MarkerBar_RunCommand(HTRACKVIEW view, UINT command)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::MarkerCommand)(view, command);
}
HRESULT Timeline_PutClipboard(const YQREGION* audioTake, const YQREGION* videoTake)
{
    if (!audioTake && !videoTake)
        return 1;
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::PutClipboard)(audioTake, videoTake);
}
HYQLIST Timeline_GetSelectedEventList(void)
{
    return pick(talun::views::timeline, kNoTimeline, &TIMELINESERVICES::SelectedEvents)();
}

// ---- the mixer window and the effect chain windows ----
void MixerWindow_UpdateMeters(NANOTIME playPosition, NANOTIME previewPosition)
{
    pick(talun::views::mixerWindow, kNoMixerWindow, &MIXERWINDOWSERVICES::UpdateMeters)(playPosition, previewPosition);
}
void FxChainWindow_CloseAssignable(LONG index)
{
    pick(talun::views::mixerWindow, kNoMixerWindow, &MIXERWINDOWSERVICES::CloseAssignable)(index);
}
void FxChainWindow_RecordUndo(void) { pick(talun::views::mixerWindow, kNoMixerWindow, &MIXERWINDOWSERVICES::RecordUndo)(); }
void FxChainWindow_RefreshSnapshot(void)
{
    pick(talun::views::mixerWindow, kNoMixerWindow, &MIXERWINDOWSERVICES::RefreshSnapshot)();
}

// ---- the frame's panes ----
void StatusBar_ShowProgress(BOOL on, LPCSTR text)
{
    pick(talun::views::statusBar, kNoStatusBar, &STATUSBARSERVICES::ShowProgress)(on, text);
}
void StatusBar_SetProgress(int percent, int done, int total)
{
    pick(talun::views::statusBar, kNoStatusBar, &STATUSBARSERVICES::SetProgress)(percent, done, total);
}
BOOL StatusBar_IsProgressShown(void) { return pick(talun::views::statusBar, kNoStatusBar, &STATUSBARSERVICES::IsProgressShown)(); }
void StatusBar_UpdateResourceInfo(void) { pick(talun::views::statusBar, kNoStatusBar, &STATUSBARSERVICES::UpdateResourceInfo)(); }
void TimeDisplay_Update(void) { pick(talun::views::timeDisplay, kNoTimeDisplay, &TIMEDISPLAYSERVICES::Update)(); }
BOOL TimeDisplay_IsInCorner(void) { return pick(talun::views::timeDisplay, kNoTimeDisplay, &TIMEDISPLAYSERVICES::IsInCorner)(); }
void TimeDisplay_PaintInCorner(HDC dc, const RECT* box)
{
    pick(talun::views::timeDisplay, kNoTimeDisplay, &TIMEDISPLAYSERVICES::PaintInCorner)(dc, box);
}
void TimeDisplay_ShowCornerMenu(int x, int y)
{
    pick(talun::views::timeDisplay, kNoTimeDisplay, &TIMEDISPLAYSERVICES::ShowCornerMenu)(x, y);
}
void TimeDisplay_TearOff(const RECT* screen)
{
    pick(talun::views::timeDisplay, kNoTimeDisplay, &TIMEDISPLAYSERVICES::TearOff)(screen);
}
void Splash_Close(void) { pick(talun::views::splash, kNoSplash, &SPLASHSERVICES::Close)(); }
void MainFrame_ShowBusyOverlay(void) { pick(talun::views::busyOverlay, kNoBusyOverlay, &BUSYOVERLAYSERVICES::Show)(); }
void MainFrame_HideBusyOverlay(void) { pick(talun::views::busyOverlay, kNoBusyOverlay, &BUSYOVERLAYSERVICES::Hide)(); }

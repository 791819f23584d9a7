// trackswindow.cpp - the Tracks window: the pane that embeds the program's
// main track view, its panes and tables, the binding of a project, the
// reaction to the project's change bits, the timeline's extent, the owner
// table of the view (help, commands, tooltips, the loop region) and the
// timeline's services that the other subsystems reach through
// talun/viewservices.h.
#include <string.h>
#include "timelineinternal.h"
#include "markerbar.h"
#include "markerlist.h"
#include "snapping.h"
#include "timelinedrop.h"
#include "talun/docpane.h"
#include "talun/envlane.h"
#include "talun/segments.h"
#include "talun/trackheaders.h"
#include "talun/timelineedit.h"

using namespace timeline;

namespace {

constexpr UINT kTitleId = 20527;           // "Tracks"
constexpr LONG kHorizontalMargin = 24;
constexpr NANOTIME kMinLength = 1200000000LL;

// Set at the end of Timeline_InitTracksView and cleared when the panes are destroyed or fail to be
// created. The services that get no view argument work on it, so they test it for null first.
tTRACKVIEW* g_mainView = nullptr;

NANOTIME minimumLength() { return Prefs_Time(TLPREF_MINLENGTH, kMinLength); }

// The window record lives in the pane's extra memory. A non-null result does not mean that it is
// in use; most callers also compare the signature, which is set by the init and zeroed on
// destruction.
tTRACKSWINDOW* windowOf(tDOCPANE* pane) { return pane ? static_cast<tTRACKSWINDOW*>(DocPane_GetExtra(pane)) : nullptr; }

// ---- The owner table of the view ----------------------------------------------

LRESULT ownerHelp(tTRACKVIEW* v, UINT, WPARAM, LPARAM lParam)
{
    const HELPINFO* info = reinterpret_cast<const HELPINFO*>(lParam);
    // Only help asked for the view's own window is answered here; for another handle the result 0
    // says that it was not handled.
    if (!info || info->hItemHandle != v->hwnd)
        return 0;
    // HELPINFO gives screen coordinates, while the pane rectangles are in client coordinates.
    POINT pt = info->MousePos;
    ScreenToClient(v->hwnd, &pt);
    for (int i = 0; i < TV_PANES; ++i) {
        tTVPANE* p = v->panes[i];
        // A pane without a class or without a Help slot is passed over, and the search goes on.
        if (PtInRect(&p->paneRect, pt) && p->paneClass && p->paneClass->Help) {
            p->paneClass->Help(v, p, pt.x, pt.y);
            return 1;
        }
    }
    return 0;
}

LRESULT ownerCommand(tTRACKVIEW* v, WPARAM wParam, LPARAM lParam)
{
    // The order of the tests is the order of priority: the fixed id ranges first, then the
    // markers, then editing, and Timeline_OnCommand takes what is left.
    const UINT id = LOWORD(wParam);
    // The transport's commands are the frame's.
    if (id >= 40301 && id <= 40315) {
        // Sent, not posted, so that the frame's answer can be returned to the caller.
        if (HWND frame = MainFrame_GetWindow())
            return SendMessageA(frame, WM_COMMAND, wParam, lParam);
        return 0;
    }
    if (id >= 40550 && id <= 40566)
        return TimeRuler_FormatCommand(v, v->panes[TVPANE_RULER], id);
    if (Marker_OnMenuCommand(v, id))
        return 0;
    // The Tracks window's own commands.
    tTIMELINESTATE* s = Timeline_State(v);
    if (Timeline_EditCommand(v, id))
        return 1;
    // The last hit goes along, so a command from a context menu can act on what was under the
    // mouse; without a state it is null.
    return Timeline_OnCommand(v, s ? &s->hit : nullptr, id);
}

LRESULT ownerNotify(tTRACKVIEW*, WPARAM, LPARAM lParam)
{
    NMHDR* header = reinterpret_cast<NMHDR*>(lParam);
    // -520 is TTN_GETDISPINFOA, a tooltip asking for its text; other notifications are ignored.
    if (!header || (int)header->code != -520)
        return 0;
    NMTTDISPINFOA* info = reinterpret_cast<NMTTDISPINFOA*>(lParam);
    char text[80] = "";
    // The tool's id serves as the id of its string.
    YqLoadString(App_GetLanguage(), (UINT)header->idFrom, text, sizeof(text));
    // The text must be copied into the structure, since the local buffer is gone when the tooltip
    // reads it. Both buffers hold 80 characters.
    lstrcpynA(info->szText, text, sizeof(info->szText));
    info->lpszText = info->szText;
    return 0;
}

// The cursor moved: the time display follows it at once (in the headers'
// corner nothing else may repaint it, as in a project without tracks).
void ownerCursorMoved(tTRACKVIEW* v, DWORD)
{
    TimeDisplay_Update();
    projectChanged(v, YQPR_CURSORMOVED);
}

// The loop region changed: running playback takes the new loop.
void ownerLoopChanged(tTRACKVIEW* v, int)
{
    // The -1 means that the position is left alone: only the new loop and end reach the transport.
    if (TransportCtl_IsPlaying())
        Timeline_HostUpdatePlay(v, -1);
}

// Owner-drawn menu items of the view: the track colour menu's swatches.
LRESULT ownerDraw(tTRACKVIEW* v, UINT message, WPARAM wParam, LPARAM lParam)
{
    return TrackHeader_OnColorMenuItem(v, message, wParam, lParam);
}

// The slots are filled by position, so the order here must follow the declaration of tTVOWNEROPS;
// null marks a slot that this window does not fill.
const tTVOWNEROPS kOwnerOps = {
    ownerHelp, ownerCommand, ownerNotify, Timeline_EditMessage, nullptr, nullptr, ownerDraw, ownerCursorMoved, ownerLoopChanged,
    nullptr,   nullptr,      nullptr,
};

// Also filled by position: the entries must stay in the order of tTVHOSTCALLBACKS.
const tTVHOSTCALLBACKS kHost = {
    Timeline_HostPlay,
    Timeline_HostStop,
    Timeline_HostUpdatePlay,
    nullptr,
    nullptr,
    Timeline_HostTransportChanged,
    Timeline_HostGetPlayPosition,
    Timeline_HostRecord,
};

// ---- The timeline's services ----------------------------------------------------

void svcFreeClipboardItems(HTRACKSWINDOW window)
{
    // The signature is tested because the caller may still hold the handle of a window whose panes
    // are already destroyed.
    if (window && window->signature == TRACKSWINDOW_SIGNATURE && window->state.clipItems)
        Timeline_FreeClipboardItems(&window->view);
}
void svcRefreshArmed(HTRACKVIEW view) { TrackHeader_SyncAllFaders(view); }
void svcInputMeters(HTRACKVIEW view, IYQMixer* mixer) { TrackHeader_UpdateMeters(view, mixer); }
void svcSyncFaders(void)
{
    if (g_mainView)
        TrackHeader_SyncAllFaders(g_mainView);
}
void svcToggleMinimizeAll(HTRACKVIEW view) { TrackHeader_ToggleMinimizeAllTracks(view, TRUE); }
HYQLIST svcSelectedEvents(void) { return g_mainView ? Timeline_GetSelectedEvents(g_mainView) : nullptr; }
void svcSelectionChanged(void)
{
    if (g_mainView)
        Timeline_RebuildEventSelection(g_mainView);
}
LONG svcTrackAtY(HTRACKVIEW view, LONG* offset, LONG* rowHeight) { return Timeline_RowAtOffset(view, offset, rowHeight); }
LONG svcContentHeight(HTRACKVIEW view) { return Timeline_ContentHeight(view); }
BOOL svcTrackExtent(HTRACKVIEW view, LONG row, LONG* top, LONG* height)
{
    return Timeline_RowExtent(view, row, top, height);
}
BOOL svcAllMinimized(HTRACKVIEW view)
{
    const LONG n = trackCount(view);
    // One track that is not minimised settles the answer; a view without tracks gives TRUE.
    for (LONG i = 0; i < n; ++i)
        if (!(trackAt(view, i)->fdwState & YQTS_MINIMISED))
            return FALSE;
    return TRUE;
}
// The other event of the crossfade at the event's start.
YQTRACKEVENT* svcCrossfadePartner(HTRACKVIEW, YQTRACKEVENT* event)
{
    YQTRACK* t = event ? event->pTrack : nullptr;
    if (!t || t->eMediaType != YQMT_AUDIO)
        return nullptr;
    // Looks for the first segment that starts inside the event and mixes two events, this one
    // among them. With events at 0 to 10 s and 8 to 20 s whose overlap is a segment starting at 8
    // s, asking for the second event finds that segment and returns the first event.
    for (LONG i = 0; i < Track_GetSegmentCount(t); ++i) {
        const YQRENDERSEGMENT* s = Track_GetSegment(t, i);
        if (s && s->ntStart >= event->ntStart && s->ntStart < eventEnd(event) && s->B.pEvent &&
            (s->A.pEvent == event || s->B.pEvent == event))
            return s->A.pEvent == event ? s->B.pEvent : s->A.pEvent;
    }
    return nullptr;
}

// The tracks' sends to an assignable effect that goes.
void svcRemoveFxSend(LONG index, LONG count)
{
    if (g_mainView)
        Timeline_RemoveFxSendFromTracks(g_mainView, index, count);
}
const FXSENDSERVICES kFxSends = {.RemoveFxSend = svcRemoveFxSend};

// The marker, snapping and drop services are not the event area's: they
// answer as no window would.
const TIMELINESERVICES kServices = {
    .FreeClipboardItems = svcFreeClipboardItems,
    .RefreshRecordArmed = svcRefreshArmed,
    .UpdateInputMeters = svcInputMeters,
    .OnEventSelectionChanged = svcSelectionChanged,
    .RebuildSnapPoints = Tracks_RebuildSnapPoints,
    .SyncFaders = svcSyncFaders,
    .SnapTimeToMarkersOrGrid = Tracks_SnapTimeToMarkersOrGrid,
    .SnapSelectionTime = Tracks_SnapSelectionTime,
    .FindNearestMarkerTime = Tracks_FindNearestMarkerTime,
    .TrackAtY = svcTrackAtY,
    .ComputeContentHeight = svcContentHeight,
    .GetTrackExtent = svcTrackExtent,
    .DrawMarkerLines = Tracks_DrawMarkerLines,
    .HeadersAllMinimized = svcAllMinimized,
    .ToggleMinimizeAllHeaders = svcToggleMinimizeAll,
    .SnapTime = Tracks_SnapTime,
    .FormatSnapOffsetText = Tracks_FormatSnapOffsetText,
    .GetEventMediaInfo = svcCrossfadePartner,
    .GetMarkersBarClass = Tracks_GetMarkersBarClass,
    .SetViewMarkerList = Tracks_SetViewMarkerList,
    .MarkerCommand = Tracks_MarkerCommand,
    .PutClipboard = Tracks_PutClipboard,
    .SelectedEvents = svcSelectedEvents,
};

// ---- The pane of the frame ------------------------------------------------------

LRESULT paneHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    tTRACKSWINDOW* w = windowOf(pane);
    // Messages can arrive while the record is not yet set up or already torn down. They get the
    // default handling, as the view must not be touched then.
    if (!w || w->signature != TRACKSWINDOW_SIGNATURE)
        return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    if (message == WM_CREATE) {
        // The view has to exist before the marker lists, the services and the grid are attached to
        // it. Returning -1 from WM_CREATE makes the creation of the window fail.
        if (TrackView_HandleMessage(&w->view, pane->hwnd, message, wParam, lParam) < 0)
            return -1;
        Marker_CreateLists(&w->view);
        Timeline_RegisterServices(&kServices);
        FxSends_RegisterServices(&kFxSends);
        TrackView_SetGridSetting(&w->view, Prefs_Time(TLPREF_GRIDSPACING, 0));
        return 0;
    }
    if (message == WM_DESTROY) {
        // Only the main view withdraws the services. The test needs g_mainView still set, so this
        // must run before Timeline_DestroyTracksPanes clears it.
        if (g_mainView == &w->view) {
            Timeline_RegisterServices(nullptr);
            FxSends_RegisterServices(nullptr);
        }
        Marker_DestroyLists(&w->view);
        return TrackView_HandleMessage(&w->view, pane->hwnd, message, wParam, lParam);
    }
    return TrackView_HandleMessage(&w->view, pane->hwnd, message, wParam, lParam);
}

LRESULT paneAttach(tDOCPANE* pane, HWND window)
{
    tTRACKSWINDOW* w = windowOf(pane);
    // A null window detaches the view, which also releases its envelope editor.
    return w ? Timeline_SetTracksParent(w, window ? GetParent(window) : nullptr) : 0;
}

LONG paneCreate(tDOCPANE* pane, WINDOWPLACEMENT*, LPARAM)
{
    tTRACKSWINDOW* w = windowOf(pane);
    // A pane without a frame record falls back to the program's main window.
    Timeline_InitTracksView(w, pane->pFrame ? pane->pFrame->hwnd : MainFrame_GetWindow());
    // Set after the init, which zeroes the whole record and would wipe it.
    w->pane = pane;
    return Timeline_CreateTracksPanes(w);
}

void paneDestroy(tDOCPANE* pane)
{
    tTRACKSWINDOW* w = windowOf(pane);
    if (w && w->signature == TRACKSWINDOW_SIGNATURE)
        Timeline_DestroyTracksPanes(w);
    // The frame's main view goes with the record.
    if (tMAINFRAME* frame = pane->pFrame)
        if (frame->pTracksPane == pane) {
            // Cleared only if the frame still points at this pane, so another pane's entry is not
            // lost.
            frame->pTracksPane = nullptr;
            frame->hwndMainView = nullptr;
        }
}

void paneHover(tDOCPANE* pane, int x, int y)
{
    tTRACKSWINDOW* w = windowOf(pane);
    // Without a window there is nothing to hit, so hovering is ignored until the view has one.
    if (w && w->signature == TRACKSWINDOW_SIGNATURE && w->view.hwnd)
        TrackView_UpdateHitTest(&w->view, x, y);
}

// Filled by position, in the order in which tDOCPANECLASS declares its slots.
const tDOCPANECLASS kPaneClass = {paneHandler, paneAttach, paneCreate, paneDestroy, paneHover, TimelineDrop_OnDrop};

}  // namespace

// ---- Access ------------------------------------------------------------------------

tTRACKSWINDOW* Timeline_FromView(tTRACKVIEW* view)
{
    tTRACKSWINDOW* w = view ? static_cast<tTRACKSWINDOW*>(view->ownerData) : nullptr;
    // Three conditions must hold: an owner is set, its signature is valid, and the view is the
    // very one embedded in it. For other views the result is null, and Timeline_State then gives
    // null too, which is how the timeline functions leave foreign views alone.
    return w && w->signature == TRACKSWINDOW_SIGNATURE && &w->view == view ? w : nullptr;
}

tTIMELINESTATE* Timeline_State(tTRACKVIEW* view)
{
    tTRACKSWINDOW* w = Timeline_FromView(view);
    return w ? &w->state : nullptr;
}

tTRACKVIEW* Timeline_GetMainView(void) { return g_mainView; }

const tDOCPANECLASS* Timeline_TracksPaneClass(void) { return &kPaneClass; }
// The size of the extra memory that windowOf casts back to the window record, so both must name
// the same type.
LONG Timeline_TracksPaneExtra(void) { return (LONG)sizeof(tTRACKSWINDOW); }

void Timeline_TracksPanePlacement(WINDOWPLACEMENT* placement)
{
    memset(placement, 0, sizeof(*placement));
    // Windows requires the length field to be filled before the structure is used.
    placement->length = sizeof(WINDOWPLACEMENT);
    placement->showCmd = SW_SHOWNORMAL;
    // The numbers are edges, not sizes: the pane is 400 wide and 300 high, at 40, 20.
    placement->rcNormalPosition = RECT{40, 20, 440, 320};
}

void Timeline_TracksPaneTitle(LPSTR title, int size)
{
    // A missing string resource still gives a readable title.
    if (YqLoadString(App_GetLanguage(), kTitleId, title, size) <= 0)
        lstrcpynA(title, "Tracks", size);
}

// ---- The view, its panes and its tables ----------------------------------------

void Timeline_InitTracksView(tTRACKSWINDOW* window, HWND frameWindow)
{
    // Must come first: everything below relies on zeroed memory, and anything stored earlier would
    // be lost.
    memset(window, 0, sizeof(*window));
    window->frameWindow = frameWindow;
    window->signature = TRACKSWINDOW_SIGNATURE;
    window->playRate = 1.0;
    window->scrubRate = 1.0;
    tTRACKVIEW* v = &window->view;
    TrackView_Init(v, &window->frameWindow);
    // Together with the signature set above, this link lets Timeline_FromView find the window, so
    // it has to stand before any call that needs the timeline's state.
    v->ownerData = window;
    v->host = &kHost;
    v->ownerOps = &kOwnerOps;
    v->dataPane.paneClass = &Timeline_DataPaneClass;
    // The four tools (Normal, Envelope, Selection, Zoom) share the event
    // area's class; its cursor slot answers by the current tool.
    for (const tTVPANECLASS*& tool : v->toolClasses)
        tool = &Timeline_DataPaneClass;
    v->panes[TVPANE_TIMEBAR]->paneClass = &TimeBar_PaneClass;
    v->timeBar.barKind = 102;  // the transport toolbar's layout
    v->panes[TVPANE_HEADERS]->paneClass = &TrackHeader_PaneClass;
    // The video ruler lane is the video side's (pane 5).
    if (const tTVPANECLASS* ruler = VideoRuler_PaneClass())
        v->panes[5]->paneClass = ruler;
    MarkerBar_Install(v, TRUE);
    v->rightMargin = kHorizontalMargin;
    v->bottomMargin = 0;
    v->trackColorCount = EV_TRACKCOLORS;
    v->project = App_GetCurrentProject();
    // -1 stands for no track. The zero left by the memset would name the first one.
    window->state.ixFocusedTrack = -1;
    window->state.ixAnchorTrackSel = -1;
    window->state.ixAnchorTrack = -1;
    window->state.ixSweepTrack = -1;
    window->state.ntEnd = minimumLength();
    // Published last, when the view has its tables, project and state, as the services use it
    // without further checks.
    g_mainView = v;
}

void Timeline_FreeTracksView(tTRACKSWINDOW* window)
{
    Timeline_DestroyTracksPanes(window);
}

LONG Timeline_CreateTracksPanes(tTRACKSWINDOW* window)
{
    tTRACKVIEW* v = &window->view;
    // Pane 0 is not created here, and the last turn takes the data pane, which lies outside the
    // array.
    for (int i = 1; i <= TV_PANES; ++i) {
        tTVPANE* p = i == TV_PANES ? &v->dataPane : v->panes[i];
        // A last argument of 0 creates and 1 takes down; a result of 0 from creating means
        // failure.
        if (p->paneClass && p->paneClass->Create && !p->paneClass->Create(v, p, 0)) {
            // The panes already created are taken down in reverse order. If pane 3 fails, panes 2
            // and 1 are undone; the failed pane is not called again.
            for (int j = i - 1; j >= 1; --j) {
                tTVPANE* q = j == TV_PANES ? &v->dataPane : v->panes[j];
                if (q->paneClass && q->paneClass->Create)
                    q->paneClass->Create(v, q, 1);
            }
            if (g_mainView == v)
                g_mainView = nullptr;
            // Becomes the result of paneCreate, so the pane's creation fails as well.
            return -1;
        }
    }
    return 0;
}

LONG Timeline_DestroyTracksPanes(tTRACKSWINDOW* window)
{
    tTRACKVIEW* v = &window->view;
    // Makes a second call harmless: after the first one the signature is zero.
    if (window->signature != TRACKSWINDOW_SIGNATURE)
        return 0;
    for (int i = 1; i <= TV_PANES; ++i) {
        tTVPANE* p = i == TV_PANES ? &v->dataPane : v->panes[i];
        if (p->paneClass && p->paneClass->Create)
            p->paneClass->Create(v, p, 1);
    }
    if (g_mainView == v)
        g_mainView = nullptr;
    // Cleared only after the panes are gone, because their teardown may still look up the window
    // through Timeline_State, which needs a valid signature.
    window->signature = 0;
    return 0;
}

LONG Timeline_SetTracksParent(tTRACKSWINDOW* window, HWND parent)
{
    tTRACKVIEW* v = &window->view;
    // No parent means that the view is being detached. The editor is then unbound, so that it
    // keeps no window or project of this view.
    if (!parent) {
        EnvEdit_Bind(&v->envEditContext, nullptr, nullptr, nullptr, TRUE);
        window->parent = nullptr;
        return 0;
    }
    EnvEdit_Bind(&v->envEditContext, v->hwnd, EnvLane_FormatStatusText, v->project, FALSE);
    window->parent = parent;
    return 0;
}

// ---- The project ------------------------------------------------------------------

void Timeline_BindProject(tTRACKVIEW* view, YQPROJECT* project)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s)
        return;
    view->project = project;
    s->ixFocusTrack = 0;
    s->ixFocusedTrack = -1;
    s->ixAnchorTrackSel = -1;
    // The hit is reset because its pointers refer to objects of the previous project.
    s->hit = tTIMELINEHIT{-1, nullptr, -1, nullptr};
    TrackView_SetGridSetting(view, Prefs_Time(TLPREF_GRIDSPACING, 0));
    // The old selection is emptied first and then rebuilt from the new project, so no event of the
    // old one stays in the list.
    if (s->selected)
        YqList_DeleteList(s->selected, 0, count(s->selected), TRUE);
    Timeline_RebuildEventSelection(view);
    // The project's markers are the view's, with their snap times.
    if (Marker_GetLists(view))
        Marker_SetList(view, project ? Project_GetMarkerList(project) : nullptr, project != nullptr);
    MarkerBar_BindProject(view);
    // Unbound first and then bound again, so that nothing of the old project is left in the
    // editor.
    EnvEdit_Bind(&view->envEditContext, nullptr, nullptr, nullptr, TRUE);
    EnvEdit_Bind(&view->envEditContext, view->hwnd, EnvLane_FormatStatusText, project, FALSE);
    view->flags &= ~TVF_FIXEDROWS;
    // Timeline_UpdateExtent only lets the end grow while there are tracks. Without this reset, a
    // 130 s project opened after a 600 s one would keep a 600 s timeline.
    s->ntEnd = minimumLength();
    Timeline_UpdateExtent(view);
    // A new project shows its whole timeline.
    if (view->scaleWidth > 1)
        TrackView_ScrollTo(view, 0, s->ntEnd, 1);
    // The cursor, the selection history and the vertical scroll start afresh, as their old values
    // belong to the previous project.
    TrackView_SetCursor(view, 0, TVSEL_MOVESPLAY);
    TrackView_ScrollToCursor(view, 15);
    TrackView_ClearSelectionHistory(view);
    TrackView_SetVerticalScroll(view, 0, view->vSpan, 0x4);
    TrackView_Invalidate(view, TVI_ALL);
}

void Timeline_UpdateExtent(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s)
        return;
    // Set even when the length stays the same, since tracks may have come or gone.
    view->rowEnd = trackCount(view);
    // The end never shrinks while tracks exist, so a deleted last event does not make the timeline
    // jump; without a project or tracks it falls back to the minimum.
    NANOTIME candidate = 0;
    if (view->project && trackCount(view) > 0)
        candidate = Project_GetLength(view->project);
    else
        s->ntEnd = minimumLength();
    if (candidate > s->ntEnd)
        s->ntEnd = candidate;
    // The view takes ntEnd, not the project's bare length, so the minimum and any extra room stay
    // scrollable.
    TrackView_SetProjectLength(view, s->ntEnd);
    TrackView_SetContentHeight(view, Timeline_ContentHeight(view));
}

NANOTIME Timeline_GetEndTime(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    return s ? s->ntEnd : 0;
}

// Several bits may be set in one call, and each block handles its own. The order matters: the
// length is recomputed before the blocks that read it to set the extent.
void Timeline_OnProjectChange(tTRACKVIEW* view, DWORD bits)
{
    tTRACKSWINDOW* w = Timeline_FromView(view);
    if (!w || !view->project)
        return;
    if (bits & YQPR_VIDEOFX)
        projectChanged(view, YQPR_CURSORMOVED);
    // The repaint depends on the result: only S_OK leads to one. The call itself is made for these
    // two bits alone.
    if ((bits & (YQPR_AUDIBILITY | YQPR_DELETEDTRACK)) && Project_UpdateTrackAudibility(view->project) == S_OK)
        TrackView_Invalidate(view, TVI_ALL);
    if (bits & YQPR_REBUILD) {
        // Must precede the extent updates below, which read the project's length.
        Project_UpdateLength(view->project);
        TrackView_InvalidateHitTest(view);
    }
    if (bits & YQPR_TIMESETTINGS) {
        TrackView_SetGridSetting(view, Prefs_Time(TLPREF_GRIDSPACING, 0));
        TrackView_Relayout(view);
    }
    if (bits & (YQPR_SETTINGS | YQPR_LENGTH | YQPR_TRACKLIST | YQPR_TRACKNAME)) {
        // While takes grow, the end moves in whole view spans, so the extent is not changed at
        // every step. A length of 130 s with a span of 60 s gives (2 + 1) * 60 = 180 s; exactly
        // 120 s also gives 180 s, so there is always room ahead.
        if ((bits & YQPR_TAKESGROWN) && view->viewSpan > 0) {
            const NANOTIME length = Project_GetLength(view->project);
            const NANOTIME grown = (length / view->viewSpan + 1) * view->viewSpan;
            tTIMELINESTATE* s = &w->state;
            if (grown > s->ntEnd)
                s->ntEnd = grown;
        }
        Timeline_UpdateExtent(view);
        TrackView_Invalidate(view, TVI_HEADERS);
    } else if (bits & YQPR_TRACKSTATE) {
        // A pure state change repaints the headers but leaves the extent and the content height
        // alone.
        TrackView_Invalidate(view, TVI_HEADERS);
    }
    if (bits & (YQPR_EVENTLIST | 0x20200 | YQPR_EVENTPOS | YQPR_EVENTBODY)) {
        // Only changes to the event list or to positions can move the end; the other bits of this
        // group just repaint.
        if (bits & (YQPR_EVENTLIST | YQPR_EVENTPOS))
            Timeline_UpdateExtent(view);
        TrackView_Invalidate(view, TVI_ALL);
    }
    if (bits & YQPR_MARKERS) {
        MarkerBar_OnMarkersChanged(view);
        TrackView_Invalidate(view, TVI_MARKERS);
    }
    if (bits & (YQPR_TRACKLIST | 0x18 | YQPR_AUDIOSETTINGS | YQPR_TIMESETTINGS | 0x200000)) {
        w->headerMode |= 1;
        // The cached hit and the content height may both be out of date after these changes, so
        // both are renewed before the headers are repainted.
        TrackView_InvalidateHitTest(view);
        TrackView_SetContentHeight(view, Timeline_ContentHeight(view));
        TrackView_Invalidate(view, TVI_HEADERS);
    }
    if (bits & YQPR_VIDEORULER)
        TrackView_Invalidate(view, 1023);
}

void Timeline_Refresh(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s)
        return;
    projectChanged(view, YQPR_PEAKS);
    // Going back to the minimum first lets the timeline shrink, which Timeline_UpdateExtent alone
    // would not do.
    s->ntEnd = minimumLength();
    Timeline_UpdateExtent(view);
    Timeline_RebuildEventSelection(view);
    // Start and end are clamped separately. With the end at 120 s, a selection from 110 s to 130 s
    // becomes 110 s to 120 s, and one lying wholly beyond it collapses to an empty selection at
    // 120 s.
    NANOTIME anchor = view->selAnchor, end = view->selAnchor + view->selLength;
    auto clamp = [&](NANOTIME t) { return t < 0 ? 0 : (t > s->ntEnd ? s->ntEnd : t); };
    anchor = clamp(anchor);
    end = clamp(end);
    TrackView_SetSelection(view, anchor, end - anchor, 0);
}

void Timeline_SyncCursorToPlayPosition(tTRACKVIEW* view)
{
    const NANOTIME position = Timeline_HostGetPlayPosition(view);
    // Nothing moves when the engine can't tell a position.
    if (position < 0)
        return;
    TrackView_SetCursor(view, position, 0);
    TrackView_ScrollTo(view, position, view->viewSpan, 1);
}

BOOL TrackView_GetLoopRegion(tTRACKVIEW* view, NANOTIME* start, NANOTIME* length)
{
    *start = view->loopStart;
    *length = view->loopLength;
    // TRUE even for an empty region: callers must look at the length, as Timeline_ComputePlayRange
    // does. Both pointers must be valid.
    return TRUE;
}

void TrackView_SetGridSetting(tTRACKVIEW* view, NANOTIME gridSetting)
{
    // Grid snapping needs both settings, the general one and the one for the grid; each counts as
    // on when it was never set.
    const bool snapGrid = Prefs_Long(TLPREF_SNAPPING, 1) && Prefs_Long(TLPREF_SNAPGRID, 1);
    // With grid snapping off, the step is computed from 1 instead of the setting. The view still
    // keeps the real setting, so turning snapping on again needs no new value, only another call.
    const double step = TrackView_GetGridStep(view, snapGrid ? gridSetting : 1);
    view->gridSetting = gridSetting;
    if (tTIMELINESTATE* s = Timeline_State(view))
        s->dGridStep = step;
    TrackView_Invalidate(view, TVI_ALL);
}

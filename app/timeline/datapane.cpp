// datapane.cpp - pane 0 of the Tracks view, the event area: its lists made
// and freed with the pane, its rows laid out and painted by the event
// painters, and the presses that select events and tracks before the time
// selection takes the drag.
#include "timelineinternal.h"
#include "talun/trackheaders.h"
#include "markerbar.h"
#include "timelinedrop.h"
#include "talun/timelineedit.h"

using namespace timeline;

namespace {

BOOL g_loopPlayback = FALSE;  // the loop option, kept across Tracks windows

BOOL dataCreate(tTRACKVIEW* view, tTVPANE* pane, int mode) { return Timeline_DataPaneCreate(view, pane, mode); }

void dataLayout(tTRACKVIEW*, tTVPANE* pane, RECT* remaining)
{
    pane->paneRect = *remaining;
    pane->paneWidth = remaining->right - remaining->left;
    pane->paneHeight = remaining->bottom - remaining->top;
}

void dataPaint(tTRACKVIEW* view, tTVPANE* pane, HDC dc, const RECT* clip)
{
    Timeline_LayoutRows(view);
    TrackPaint_PaintEventPane(view, pane, dc, clip);
    // The outlines of a drag over the view stay drawn over the new picture.
    TimelineDrop_DrawFeedback(dc, view, TimelineDrop_GetSnapshot(view));
    Timeline_RedrawRubberBand(view, dc);
}

LRESULT dataMessage(tTRACKVIEW* view, tTVPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (Timeline_NormalToolMessage(view, pane, message, wParam, lParam))
        return 0;
    if (message == WM_LBUTTONDOWN && view->dragMode == 0) {
        // The modifiers as the thread's key state holds them when the press
        // is read (input injected into the queue may leave them out of the
        // message's own key state).
        DWORD keys = (DWORD)wParam;
        if (GetKeyState(VK_CONTROL) < 0)
            keys |= MK_CONTROL;
        if (GetKeyState(VK_SHIFT) < 0)
            keys |= MK_SHIFT;
        Timeline_ClickSelect(view, (short)LOWORD(lParam), (short)HIWORD(lParam), keys);
    }
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
    case WM_CANCELMODE:
    case TVPM_AUTOSCROLL:
        return TimeRuler_SelectMessage(view, pane, message, wParam, lParam);
    case TVPM_CONTEXTMENU:
        Timeline_ShowEventMenu(view, (short)LOWORD(lParam), (short)HIWORD(lParam));
        return 0;
    default:
        return view->hwnd ? DefWindowProcA(view->hwnd, message, wParam, lParam) : 0;
    }
}

// Keys the view passes on: the marker keys go to the marker bars.
LRESULT dataFocus(tTRACKVIEW* view, tTVPANE*, UINT message, WPARAM wParam, LPARAM)
{
    if (message == WM_KEYDOWN && Timeline_EditKeyDown(view, wParam))
        return 1;
    return message == WM_KEYDOWN && Marker_OnKey(view, wParam) ? 1 : 0;
}

}  // namespace

const tTVPANECLASS Timeline_DataPaneClass = {
    dataCreate, dataLayout, Timeline_DataPaneHitTest, dataMessage, dataPaint, Timeline_DataPaneCursor,
    nullptr,    dataFocus,  Timeline_DataPaneHelp,
};

BOOL Timeline_DataPaneCreate(tTRACKVIEW* view, tTVPANE* pane, int destroy)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s)
        return FALSE;
    if (!destroy) {
        view->flags = (view->flags & ~TVF_LOOPON) | (g_loopPlayback ? TVF_LOOPON : 0);
        if (!s->selected && FAILED(YqList_CreateExZ(&s->selected, sizeof(void*), 16, 16, 0, nullptr, nullptr, nullptr)))
            return FALSE;
        if (!s->clipItems &&
            FAILED(YqList_CreateExZ(&s->clipItems, sizeof(void*), 16, 16, YQLIST_OPT_OWNSITEMS, nullptr, nullptr,
                                    nullptr)))
            return FALSE;
        view->selectedEvents = s->selected;
        view->font = YqGetUIFont(100);
        return TRUE;
    }
    if (TrackPaint_EventPaneClass.Create)
        TrackPaint_EventPaneClass.Create(view, pane, 1);
    view->selectedEvents = nullptr;
    YqList_Destroy(s->selected);
    s->selected = nullptr;
    Timeline_FreeEditState(view);
    TimelineClip_ClearItems(s->clipItems);
    YqList_Destroy(s->clipItems);
    s->clipItems = nullptr;
    TimelineDrop_HideFeedback(view, TRUE);
    g_loopPlayback = (view->flags & TVF_LOOPON) ? TRUE : FALSE;
    return TRUE;
}

void Timeline_ClickSelect(tTRACKVIEW* view, int x, int y, DWORD keys)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || TrackView_GetEditTool(view) != 0)
        return;
    const DWORD code = Timeline_DataPaneHitTest(view, &view->dataPane, x, y) & 0xFFFF;
    const tTIMELINEHIT hit = s->hit;
    const NANOTIME time = TrackView_XToTime(view, x);
    const bool onEvent = hit.event && (code == TLHIT_BODY || code == TLHIT_LEFTEDGE || code == TLHIT_RIGHTEDGE ||
                                       code == TLHIT_LOCKED || code == TLHIT_SNAPOFFSET);
    if (!hit.track)
        return;
    if ((keys & MK_SHIFT) && s->ixAnchorTrack >= 0) {
        Timeline_SelectEventRange(view, hit.ixTrack, time);
        TrackHeader_SetFocusTrack(view, hit.ixTrack, 1, FALSE);
    } else if (keys & MK_CONTROL) {
        if (onEvent)
            Timeline_ToggleEventSelection(view, hit.ixTrack, hit.ixEvent);
        TrackHeader_SetFocusTrack(view, hit.ixTrack, 2, FALSE);
    } else if (onEvent && heldSelected(view, hit.event)) {
        // A press on a selected event keeps the selection (it may be
        // dragged) and anchors the next Shift range there.
        s->ixAnchorTrack = hit.ixTrack;
        s->ntAnchor = time;
        s->ixSweepTrack = -1;
        TrackHeader_SetFocusTrack(view, hit.ixTrack, 4, FALSE);
    } else {
        tTIMELINEHIT only = hit;
        if (!onEvent) {
            only.event = nullptr;
            only.ixEvent = -1;
        }
        Timeline_SelectOnly(view, &only, time);
    }
}

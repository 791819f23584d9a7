// envelopetool.cpp - the Envelope edit tool of the event pane: presses on
// the envelopes of events and tracks are the envelope lane's own (points
// added, dragged, deleted); any other press selects what it lands on and
// puts the cursor there, snapped to the grid, and the envelope of the event
// or track under it still gets the gesture.  Events are never dragged with
// this tool, nor is the time selection.  A right click away from the
// envelopes' own menus opens the track's envelope menu: the envelopes the
// track can have, each checked while it has it, switched on and off by the
// track headers' command handler.
#include "editdrag.h"
#include "talun/envlane.h"
#include "talun/trackheaders.h"

using namespace timeline;

namespace {

bool hasEnvelopes(const tENVELOPESET& set) { return set.envelopes && count(set.envelopes) > 0; }

// The envelopes a press works on: the hit event's when it has any, else the
// hit track's when it has any.
tENVELOPESET* envelopesOf(tTIMELINESTATE* s)
{
    if (s->hit.event && hasEnvelopes(s->hit.event->Envelopes))
        return &s->hit.event->Envelopes;
    if (s->hit.track && hasEnvelopes(s->hit.track->Envelopes))
        return &s->hit.track->Envelopes;
    return nullptr;
}

// The set named by an envelope hit code, null for other codes.
tENVELOPESET* pointSet(tTIMELINESTATE* s, DWORD code)
{
    if ((code & 0xF00) == TLHIT_TRACKENV && (code & 0xFF) && s->hit.track)
        return &s->hit.track->Envelopes;
    if ((code & 0xF00) == TLHIT_EVENTENV && (code & 0xFF) && s->hit.event)
        return &s->hit.event->Envelopes;
    return nullptr;
}

// What a press outside the envelopes selects: the event under it unless
// it is selected, else the track under it unless it is selected.
void selectAtPress(tTRACKVIEW* v, tTIMELINESTATE* s, NANOTIME t)
{
    const bool eventNew = s->hit.event && !(s->hit.event->fdwState & YQES_SELECTED);
    const bool trackNew = !s->hit.event && s->hit.track && !(s->hit.track->fdwState & YQTS_SELECTED);
    if (eventNew || trackNew)
        Timeline_SelectOnly(v, &s->hit, t);
}

void releaseCapture(tTRACKVIEW* v)
{
    if (v->hwnd && GetCapture() == v->hwnd)
        ReleaseCapture();
}

constexpr int kAudioTrackMenu = 2, kVideoTrackMenu = 3;  // popups of the envelope menu

// The envelope menu at a screen point for the track under it (from the
// mouse) or the focused track (from the keyboard); the chosen envelope is
// switched on or off.
void showTrackMenu(tTRACKVIEW* v, tTIMELINESTATE* s, POINT screen)
{
    YQTRACK* track = nullptr;
    if (v->menuFlags & 1) {
        POINT client = screen;
        if (v->hwnd)
            ScreenToClient(v->hwnd, &client);
        Timeline_DataPaneHitTest(v, &v->dataPane, client.x, client.y);
        track = s->hit.track;
    } else {
        track = trackAt(v, Timeline_GetFocusTrack(v));
    }
    HWND owner = v->hwnd ? v->hwnd : MainFrame_GetWindow();
    HMENU root = nullptr;
    HMENU menu = owner ? Timeline_LoadEnvelopeToolMenu(v, track, &root) : nullptr;
    if (!menu)
        return;
    const UINT id = (UINT)TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, screen.x, screen.y, 0, owner, nullptr);
    DestroyMenu(root);
    if (id)
        TrackHeader_OnCommand(v, v->panes[TVPANE_HEADERS], id, track->fdwState, track);
}

}  // namespace

HMENU Timeline_LoadEnvelopeToolMenu(tTRACKVIEW* view, YQTRACK* track, HMENU* root)
{
    *root = nullptr;
    if (!view || !track || (track->eMediaType != YQMT_AUDIO && track->eMediaType != YQMT_VIDEO))
        return nullptr;
    const bool audio = track->eMediaType == YQMT_AUDIO;
    *root = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(IDR_ENVELOPEMENU));
    HMENU menu = *root ? GetSubMenu(*root, audio ? kAudioTrackMenu : kVideoTrackMenu) : nullptr;
    if (!menu) {
        if (*root)
            DestroyMenu(*root);
        *root = nullptr;
        return nullptr;
    }
    if (audio)
        TrackHeader_CheckAudioEnvelopeMenu(view, track, menu, TRUE);
    else
        TrackHeader_CheckVideoEnvelopeMenu(view, track, menu);
    return menu;
}

BOOL Timeline_EnvelopeToolMessage(tTRACKVIEW* view, UINT message, WPARAM wParam, LPARAM lParam)
{
    tTIMELINESTATE* s = Timeline_State(view);
    EditDrag* d = editDrag(view);
    if (!s || !d || !view->project || TrackView_GetEditTool(view) != 1)
        return FALSE;
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    const DWORD keys = mouseKeys(wParam);
    tENVELOPESET* held = static_cast<tENVELOPESET*>(d->envelopes);
    switch (message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (held || view->dragMode != 0)
            return TRUE;
        const DWORD code = Timeline_DataPaneHitTest(view, &view->dataPane, x, y) & 0xFFFF;
        tENVELOPESET* set = pointSet(s, code);
        if (!set) {
            TrackView_EnableCaret(view);
            const NANOTIME t = TrackView_XToTime(view, x) < 0 ? 0 : TrackView_XToTime(view, x);
            selectAtPress(view, s, t);
            TrackView_SetCursor(view, t, TVSEL_SNAP | (s->hit.track ? 0 : TVSEL_MOVESPLAY));
            set = envelopesOf(s);
        }
        d->envelopes = set;
        if (set)
            EnvLane_MessageProc(set, message, keys, lParam);
        return TRUE;
    }
    case WM_MOUSEMOVE:
        if (held)
            EnvLane_MessageProc(held, message, keys, lParam);
        return TRUE;
    case WM_LBUTTONUP:
        if (held)
            EnvLane_MessageProc(held, message, keys, lParam);
        d->envelopes = nullptr;
        releaseCapture(view);
        return TRUE;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
        if (held || (keys & MK_LBUTTON) || view->dragMode != 0)
            return TRUE;
        const DWORD code = Timeline_DataPaneHitTest(view, &view->dataPane, x, y) & 0xFFFF;
        // A point or a line of the envelopes has its own menu.
        tENVELOPESET* set = pointSet(s, code);
        if (!set)
            set = envelopesOf(s);
        if (set && EnvLane_MessageProc(set, message, keys, lParam))
            return TRUE;
        if (code & TLHIT_NONE)
            return TRUE;
        TrackView_EnableCaret(view);
        selectAtPress(view, s, TrackView_XToTime(view, x) < 0 ? 0 : TrackView_XToTime(view, x));
        d->pressCode = (LONG)code;
        d->flags |= TLDF_RIGHT;
        if (view->hwnd)
            SetCapture(view->hwnd);
        return TRUE;
    }
    case WM_RBUTTONUP:
        if (!(d->flags & TLDF_RIGHT) || (keys & MK_LBUTTON))
            return TRUE;
        d->flags &= ~TLDF_RIGHT;
        releaseCapture(view);
        TrackView_ShowContextMenu(view, x, y, (DWORD)d->pressCode, TRUE);
        return TRUE;
    case WM_CANCELMODE:
        if (held)
            EnvLane_MessageProc(held, WM_CANCELMODE, 0, 0);
        d->envelopes = nullptr;
        d->flags &= ~TLDF_RIGHT;
        s->eDragState = TLDRAG_IDLE;
        releaseCapture(view);
        if (view->hwnd)
            UpdateWindow(view->hwnd);
        return held != nullptr;
    case TVPM_CONTEXTMENU:
        showTrackMenu(view, s, POINT{(short)LOWORD(lParam), (short)HIWORD(lParam)});
        return TRUE;
    case TVPM_AUTOSCROLL: return TRUE;
    default: return FALSE;
    }
}

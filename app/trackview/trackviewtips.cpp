// trackviewtips.cpp - a track view's tooltip, its highlighted (hot)
// rectangle, the mouse cursor over its panes, the refresh of the hit code
// and the context help of its panes.
#include <string.h>
#include "talunk/help.h"
#include "talunk/language.h"
#include "talunk/uiresources.h"
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// The window of the view that shows a hot rectangle now (UI thread only).
HWND g_hotWindow = nullptr;

// With no hot rectangle this does nothing, so TrackView_SetHotRect can call it without asking. It
// uses the stored rectangle, clip and draw procedure, which must still be those the rectangle was
// drawn with.
void eraseHot(tTRACKVIEW* v, HDC dc)
{
    if (v->hotHitCode == 0)
        return;
    // The saved state takes the clip off again before the DC is used for the next drawing.
    const int saved = SaveDC(dc);
    if (v->hotClip)
        IntersectClipRect(dc, v->hotClip->left, v->hotClip->top, v->hotClip->right, v->hotClip->bottom);
    // The same procedure draws and erases; its last argument is 0 here and 1 in drawHot.
    if (v->hotDraw) {
        v->hotDraw(v, dc, &v->hotRect, 0);
    } else {
        // The 2-pixel border in the button face.
        const RECT& r = v->hotRect;
        // A system colour brush belongs to the system and must not be deleted.
        HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
        RECT sides[4] = {{r.left, r.top, r.right, r.top + 2},
                         {r.left, r.bottom - 2, r.right, r.bottom},
                         {r.left, r.top, r.left + 2, r.bottom},
                         {r.right - 2, r.top, r.right, r.bottom}};
        for (const RECT& s : sides)
            FillRect(dc, &s, face);
    }
    RestoreDC(dc, saved);
}

void drawHot(tTRACKVIEW* v, HDC dc)
{
    const int saved = SaveDC(dc);
    if (v->hotClip)
        IntersectClipRect(dc, v->hotClip->left, v->hotClip->top, v->hotClip->right, v->hotClip->bottom);
    if (v->hotDraw) {
        v->hotDraw(v, dc, &v->hotRect, 1);
    } else {
        RECT r = v->hotRect;
        DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
    }
    RestoreDC(dc, saved);
}

}  // namespace

void TrackView_CreateTooltip(tTRACKVIEW* view)
{
    if (!view->hwnd || view->tooltip)
        return;
    // The tooltip window class has to be registered before CreateWindowExA can use it.
    INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES};
    InitCommonControlsEx(&icc);
    view->tooltip = CreateWindowExA(WS_EX_NOPARENTNOTIFY, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, view->hwnd, nullptr,
                                    GetModuleHandleA(nullptr), nullptr);
    if (!view->tooltip)
        return;  // the view works without tooltips
    memset(&view->toolInfo, 0, sizeof view->toolInfo);
    view->toolInfo.cbSize = sizeof view->toolInfo;
    view->toolInfo.hwnd = view->hwnd;
    // The window and this id together name the tool in the later messages, so toolInfo is kept in
    // the view and sent again as it stands.
    view->toolInfo.uId = 1;
    // toolInfo points at the view's own buffer. TrackView_WantTip rewrites that buffer in place,
    // and TrackView_UpdateTooltip then hands the new text to the control.
    view->toolInfo.lpszText = view->tipText;
    SendMessageA(view->tooltip, TTM_ADDTOOLA, 0, (LPARAM)&view->toolInfo);
    SendMessageA(view->tooltip, TTM_SETDELAYTIME, TTDT_AUTOPOP, 60000);
    SendMessageA(view->tooltip, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
    // The control starts switched off and the flag is cleared to match, because
    // TrackView_UpdateTooltip sends an activation only when the wanted state differs from
    // TVF_TIPACTIVE.
    SendMessageA(view->tooltip, TTM_ACTIVATE, FALSE, 0);
    view->flags &= ~TVF_TIPACTIVE;
}

// Brings the control in line with what TrackView_WantTip asked for. Wishes are gathered in flags
// and sent from here, so several requests in a row cost one update.
void TrackView_UpdateTooltip(tTRACKVIEW* view)
{
    const bool wanted = (view->flags & TVF_TIPWANTED) != 0;
    const bool active = (view->flags & TVF_TIPACTIVE) != 0;
    if (wanted != active) {
        view->flags = (view->flags & ~TVF_TIPACTIVE) | (wanted ? TVF_TIPACTIVE : 0);
        if (view->tooltip) {
            SendMessageA(view->tooltip, TTM_ACTIVATE, wanted, 0);
            if (wanted) {
                // The tool's area becomes the pane under the current hit code. If no pane matches,
                // the previous rectangle is sent again.
                if (tTVPANE* p = hitPane(view, view->hitCode))
                    view->toolInfo.rect = p->paneRect;
                SendMessageA(view->tooltip, TTM_NEWTOOLRECTA, 0, (LPARAM)&view->toolInfo);
                SendMessageA(view->tooltip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&view->toolInfo);
            }
        }
    } else if ((view->flags & TVF_TIPCHANGED) && view->tooltip) {
        SendMessageA(view->tooltip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&view->toolInfo);
    }
    // Cleared on every path: switching on has just sent the text, and after switching off the next
    // activation sends it anyway.
    view->flags &= ~TVF_TIPCHANGED;
}

void TrackView_WantTip(tTRACKVIEW* view, LPCSTR text)
{
    // The new text is cut to the size of tipText before the comparison, so a long text whose cut
    // form is already shown does not count as changed, and the copy below cannot overrun. A null
    // text is treated as empty.
    char next[sizeof view->tipText];
    lstrcpynA(next, text ? text : "", sizeof next);
    view->flags |= TVF_TIPWANTED;
    if (strcmp(next, view->tipText) != 0) {
        strcpy(view->tipText, next);
        view->flags |= TVF_TIPCHANGED;
    }
}

void TrackView_WantTipString(tTRACKVIEW* view, UINT stringId)
{
    char text[sizeof view->tipText] = "";
    YqLoadString(App_GetLanguage(), stringId, text, sizeof text);
    TrackView_WantTip(view, text);
}

void TrackView_SetHotRect(tTRACKVIEW* view, const RECT* rect, DWORD hitCode, TVHOTDRAWPROC draw, const RECT* clip)
{
    if (!rect)
        hitCode = 0;
    // Only the hit code is compared. A new rectangle, clip or draw procedure under the same code
    // is ignored until the code changes.
    if (hitCode == view->hotHitCode)
        return;
    HDC dc = view->hwnd ? GetDC(view->hwnd) : nullptr;
    // The old rectangle has to be erased before the fields below are overwritten, since eraseHot
    // reads them.
    if (dc)
        eraseHot(view, dc);
    view->hotHitCode = hitCode;
    if (rect) {
        view->hotRect = *rect;
        view->hotDraw = draw;
        // Only the pointer is kept, and eraseHot reads it later, so the caller's clip rectangle
        // must live until the hot rectangle is replaced or removed.
        view->hotClip = clip;
        if (dc)
            drawHot(view, dc);
        g_hotWindow = view->hwnd;
    } else {
        SetRectEmpty(&view->hotRect);
        view->hotDraw = nullptr;
        view->hotClip = nullptr;
        // Another view may have become the hot window in the meantime, and its entry must stay.
        if (g_hotWindow == view->hwnd)
            g_hotWindow = nullptr;
    }
    if (dc)
        ReleaseDC(view->hwnd, dc);
}

HWND TrackView_GetHotWindow(void) { return g_hotWindow; }

BOOL TrackView_OnSetCursor(tTRACKVIEW* view, HWND window, UINT hitTest)
{
    if (hitTest != HTCLIENT)
        return FALSE;
    if (window == view->hwnd) {
        // 0x7F00 is the number of IDC_ARROW, so this id goes to the system arrow while others are
        // looked up with YqGetUICursor. If that finds nothing, the arrow is used again.
        UINT id = 0x7F00;
        tTVPANE* p = hitPane(view, view->hitCode);
        if (p && p->paneClass && p->paneClass->Cursor)
            id = p->paneClass->Cursor(view, p, view->hitCode);
        HCURSOR cursor = id == 0x7F00 ? LoadCursor(nullptr, IDC_ARROW) : YqGetUICursor((int)id);
        if (!cursor)
            cursor = LoadCursor(nullptr, IDC_ARROW);
        if (cursor != GetCursor())
            SetCursor(cursor);
    }
    // TRUE also covers client areas of other windows passed in, for which no cursor is set here.
    return TRUE;
}

DWORD TrackView_RefreshHitTest(tTRACKVIEW* view)
{
    // The stored code is marked stale first, so the early returns below hand back the old code
    // with the mark still set.
    view->flags |= TVF_HITSTALE;
    if (!view->hwnd)
        return view->hitCode;
    if (GetCapture() == view->hwnd) {
        // The captured pane keeps the hit code; only its part is asked again.
        tTVPANE* p = hitPane(view, view->hitCode);
        DWORD part = 0;
        if (p && p->paneClass && p->paneClass->HitTest)
            part = p->paneClass->HitTest(view, p, view->hitX, view->hitY);
        // Pane and part share one number, which hitPane takes to find the pane again. Without a
        // pane both are 0.
        view->hitCode = (p ? p->paneId : 0) | part;
        view->flags &= ~TVF_HITSTALE;
        return view->hitCode;
    }
    POINT pt;
    if (!GetCursorPos(&pt))
        return view->hitCode;
    HWND under = WindowFromPoint(pt);
    if (under == view->hwnd) {
        POINT client = pt;
        ScreenToClient(view->hwnd, &client);
        // WindowFromPoint also reports the window for points on its frame, where client
        // coordinates can be negative; these are not tested.
        if (client.x >= 0 && client.y >= 0)
            TrackView_UpdateHitTest(view, client.x, client.y);
    } else if (under && under == view->pane1Window) {
        // WM_NCHITTEST takes screen coordinates, so the point is passed unconverted.
        SendMessageA(under, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    }
    return view->hitCode;
}

void TrackView_PaneHelp(tTRACKVIEW* view, tTVPANE* pane, int x, int y)
{
    const DWORD hit = pane->paneId | (pane->paneClass && pane->paneClass->HitTest
                                          ? pane->paneClass->HitTest(view, pane, x, y) : 0);
    struct { DWORD from, to, id; } static const kHelp[] = {
        {0x20001, 0x20004, 37350}, {0x2000A, 0x2000A, 37350}, {0x20005, 0x20008, 37400},
        {0x20009, 0x20009, 37450}, {0x2000B, 0x2000B, 37450}, {0x30001, 0x30004, 37500},
        {0x3000A, 0x3000A, 37500}, {0x30005, 0x30007, 37550},
    };
    // The ranges include both ends and are tested against pane and part combined. A code in none
    // of them opens no help.
    for (const auto& h : kHelp) {
        if (hit >= h.from && hit <= h.to) {
            // The owner is read as an object whose first member is its window handle, so that
            // member has to stay first.
            HWND frame = view->owner ? *static_cast<HWND*>(view->owner) : nullptr;
            YqHelp_ContextPopupHelp(0, frame, h.id, 0, nullptr, nullptr);
            return;
        }
    }
}

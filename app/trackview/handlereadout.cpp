// handlereadout.cpp - the read-out box of a dragged handle: a tooltip-
// coloured box with a black frame beside the mouse inside the event's track
// row, showing the crossfade offset or the gain.
//
// Threads: the UI thread.  The box is one record for the program, as only
// one handle drag runs at a time.
#include "talun/fademenu.h"
#include "talun/trackview.h"

namespace {

// Keeps a small text box beside the mouse while a handle is dragged. Showing arms the record
// without painting, updating invalidates the old box and draws the new one straight to the window,
// and hiding invalidates and resets. The event is held by pointer and read again at each draw, so
// it must stay valid until the box is hidden.
struct Box {
    bool armed = false;
    const YQTRACKEVENT* event = nullptr;
    RECT row{0, 0, 0, 0};
    RECT shown{0, 0, 0, 0};
} g_box;

DWORD codeOf(const tTRACKVIEW* v) { return v->hitCode & 0xFF; }

void invalidateShown(tTRACKVIEW* v)
{
    if (g_box.armed && !IsRectEmpty(&g_box.shown) && v->hwnd)
        InvalidateRect(v->hwnd, &g_box.shown, FALSE);
}

LONG clampLong(LONG v, LONG lo, LONG hi) { return v < lo ? lo : (v > hi ? hi : v); }

}  // namespace

void EventPaint_ShowInfoBox(tTRACKVIEW* view, const YQTRACKEVENT* event, const RECT* row)
{
    char text[80];
    if (!view || !event || !row || EventPaint_FormatInfoText(text, sizeof text, event, codeOf(view)) == 0)
        return;
    // No box has been drawn for this drag yet, so there is no area to repaint.
    SetRectEmpty(&g_box.shown);
    g_box.armed = true;
    g_box.event = event;
    g_box.row = *row;
}

void EventPaint_HideInfoBox(tTRACKVIEW* view)
{
    if (view)
        invalidateShown(view);
    // The reset comes last, since the invalidation above still needs the armed flag and the old
    // rectangle.
    g_box = Box{};
}

void EventPaint_UpdateInfoBox(tTRACKVIEW* view)
{
    if (!view || !view->hwnd)
        return;
    // Must run before the drawing, which overwrites the remembered rectangle.
    invalidateShown(view);
    HDC dc = GetDC(view->hwnd);
    HRGN data = CreateRectRgnIndirect(&view->dataRect);
    // The device context keeps its own copy of the region, so the handle is still ours to delete.
    SelectClipRgn(dc, data);
    EventPaint_DrawInfoBox(view, dc);
    SelectClipRgn(dc, nullptr);
    DeleteObject(data);
    ReleaseDC(view->hwnd, dc);
}

void EventPaint_DrawInfoBox(tTRACKVIEW* view, HDC dc)
{
    char text[80];
    if (!view || !dc || !g_box.armed || !g_box.event)
        return;
    const int length = EventPaint_FormatInfoText(text, sizeof text, g_box.event, codeOf(view));
    if (length == 0)
        return;
    const RECT& r = g_box.row;
    LONG x = clampLong(view->lastMouseX, r.left, r.right);
    const LONG y0 = clampLong(view->lastMouseY, r.top, r.bottom);
    const LONG lowest = r.bottom + 40 > view->dataRect.bottom ? r.bottom + 40 : view->dataRect.bottom;
    HGDIOBJ oldFont = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT);
    const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    const COLORREF oldBack = SetBkColor(dc, GetSysColor(COLOR_INFOBK));
    SIZE ext{};
    GetTextExtentPoint32A(dc, text, length, &ext);
    // With the row ending at 300, text 50 wide and x 280, x moves to 247 and the box ends exactly
    // at 300. In a row too narrow for the box, x stays.
    if (x + ext.cx + 3 > r.right && r.left + ext.cx + 6 < r.right)
        x = r.right - ext.cx - 3;
    LONG y = y0 + (codeOf(view) == 8 ? 28 : 20);
    if (y + ext.cy + 2 > lowest) {
        // Flips the box above the mouse: with y0 190, offset 20 and text 13 high, y goes from 210
        // to 175 and the box's bottom edge lands on 190.
        y = y - ext.cy - 22;
        if (y < r.top)
            y = r.top;
    }
    g_box.shown = RECT{x - 3, y - 2, x + ext.cx + 3, y + ext.cy + 2};
    // The opaque text below covers all but a one-pixel rim of this black fill, which remains as
    // the frame.
    FillRect(dc, &g_box.shown, (HBRUSH)GetStockObject(BLACK_BRUSH));
    RECT inside = g_box.shown;
    InflateRect(&inside, -1, -1);
    ExtTextOutA(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &inside, text, (UINT)length, nullptr);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
    SetTextAlign(dc, oldAlign);
    SelectObject(dc, oldFont);
}

RECT EventPaint_GetInfoBoxRect(void) { return g_box.shown; }

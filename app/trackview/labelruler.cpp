// labelruler.cpp - the envelope label ruler: a strip at the left of the
// Trimmer's waveform lanes that labels their amplitude in percent or in
// dB, scaled by the vertical zoom level.  The mode is one switch for every
// view.  The owner puts the lanes' channel count in the pane's first data
// word (two or more: two lanes).
#include <math.h>
#include <stdio.h>
#include <string.h>
#include "talunk/help.h"
#include "talunk/language.h"
#include "talunk/uiresources.h"
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// Paints a ruler strip whose marks show what share of full amplitude each height in a waveform
// lane stands for. Layout takes the strip off the left of the remaining area, and painting runs
// one pass per lane, going from lane height and zoom level to a full-scale height, then to a
// number of divisions, then to label texts. The context menu switches the shared percent or dB
// flag, which painting reads afresh each time.
bool g_dbMode = false;  // UI thread only
enum : UINT { kPercent = 41320, kDb = 41321 };

void labelLayout(tTRACKVIEW*, tTVPANE* p, RECT* remaining)
{
    const SIZE* size = YqGetUIFontSize(110);
    const LONG fw = size ? size->cx : 7;
    const LONG width = 4 * fw + 9;
    p->paneRect.left = remaining->left;
    p->paneRect.top = remaining->top;
    p->paneHeight = remaining->bottom - remaining->top;
    // With a font width of 7 the strip is 37 wide and needs 117 of room, which leaves at least 80
    // for the lanes. With less room its width is 0 and the lanes keep everything.
    p->paneWidth = remaining->right - remaining->left >= 4 * fw + 89 ? width : 0;
    remaining->left += p->paneWidth;
}

// The marks of one lane around its centre line; a label at the lane's
// top or bottom edge is moved inside the lane, so that it shows whole.
void drawLane(HDC dc, const RECT& r, LONG centre, LONG half, LONG level, LONG textHeight)
{
    const LONG laneTop = centre - half, laneBottom = centre + half;
    const LONG f = LabelRuler_FullScale(half * 2, level);
    const LONG h = LabelRuler_Divisions(f, textHeight);
    if (f <= 0 || h <= 0)
        return;
    // The pixels left over by the division go one each to the first gaps: 205 over 10 divisions
    // gives five gaps of 21 and five of 20, so the last mark falls exactly on 205.
    const LONG spacing = f / h, wider = f % h;
    HBRUSH frame = GetSysColorBrush(COLOR_WINDOWFRAME), light = GetSysColorBrush(COLOR_BTNHIGHLIGHT);
    for (LONG k = 0; k <= h; ++k) {
        const LONG offset = k * spacing + (k < wider ? k : wider);
        // When zoomed in, full scale is taller than the lane, and the marks beyond its edge are
        // dropped.
        if (offset > half)
            break;
        char text[32];
        // The division counts all divide 100 evenly, so the percentages come out whole.
        LabelRuler_FormatLabel(k * (100 / h), g_dbMode, text, sizeof text);
        // The centre mark is drawn once, the others both above and below the centre line.
        for (int side = k == 0 ? 1 : -1; side <= 1; side += 2) {
            const LONG y = centre + side * offset;
            RECT mark{r.right - 5, y, r.right, y + 1};
            FillRect(dc, &mark, frame);
            RECT under{r.right - 5, y + 1, r.right, y + 2};
            FillRect(dc, &under, light);
            // Written this way the box keeps its full height for odd sizes: 13 gives 6 above y and
            // 7 below.
            RECT box{r.left, y - textHeight / 2, r.right - 6, y - textHeight / 2 + textHeight};
            if (box.top < laneTop)
                OffsetRect(&box, 0, laneTop - box.top);
            else if (box.bottom > laneBottom)
                OffsetRect(&box, 0, laneBottom - box.bottom);
            DrawTextA(dc, text, -1, &box, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX | DT_TOP);
        }
    }
}

void labelPaint(tTRACKVIEW* v, tTVPANE* p, HDC dc, const RECT*)
{
    if (IsRectEmpty(&p->paneRect))
        return;
    RECT r = p->paneRect;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RIGHT | BF_MIDDLE);
    if (v->viewSpan == 0)
        return;
    const SIZE* size = YqGetUIFontSize(100);
    const LONG textHeight = size ? size->cy : 13;
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    const bool twoLanes = p->data[0] >= 2;
    const LONG lane = twoLanes ? v->dataHeight / 2 : v->dataHeight;
    // Saved so that the clip to the lanes can be undone. The ruler font was selected before this,
    // so the caller's font still has to be put back after the restore.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, v->dataRect.top, r.right, v->dataRect.top + v->dataHeight);
    drawLane(dc, r, v->dataRect.top + lane / 2, lane / 2, v->vZoomLevel, textHeight);
    if (twoLanes) {
        const LONG y = v->dataRect.top + lane;
        RECT line{r.left, y - 1, r.right, y};
        FillRect(dc, &line, GetSysColorBrush(COLOR_WINDOWFRAME));
        RECT light{r.left, y, r.right, y + 1};
        FillRect(dc, &light, GetSysColorBrush(COLOR_BTNHIGHLIGHT));
        drawLane(dc, r, y + lane / 2, lane / 2, v->vZoomLevel, textHeight);
    }
    RestoreDC(dc, saved);
    SelectObject(dc, old);
}

LRESULT labelMessage(tTRACKVIEW* v, tTVPANE* p, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_RBUTTONUP:
        // The casts to short keep the sign of coordinates left of or above the window.
        TrackView_ShowContextMenu(v, (short)LOWORD(lParam), (short)HIWORD(lParam), p->paneId, TRUE);
        return 0;
    case TVPM_CONTEXTMENU: {
        HMENU menu = loadSubMenu(122, 0);
        if (!menu)
            return 0;
        // The radio group covers the range from kPercent to kDb, so the two ids must stay
        // adjacent.
        CheckMenuRadioItem(menu, kPercent, kDb, g_dbMode ? kDb : kPercent, MF_BYCOMMAND);
        const POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        const UINT chosen = Menu_TrackPopupAndDestroy(v->hwnd, menu, &pt, TPM_LEFTALIGN | TPM_RIGHTBUTTON);
        if (chosen == kPercent || chosen == kDb) {
            LabelRuler_SetDbMode(chosen == kDb);
            TrackView_Invalidate(v, TVI_PANE9 | TVI_NODATA);
            if (v->hwnd)
                UpdateWindow(v->hwnd);
        }
        return 0;
    }
    default:
        return v->hwnd ? DefWindowProcA(v->hwnd, message, wParam, lParam) : 0;
    }
}

void labelHelp(tTRACKVIEW* v, tTVPANE*, int, int)
{
    // The owner's first member is read as its window handle, so any owner structure must begin
    // with one.
    HWND frame = v->owner ? *static_cast<HWND*>(v->owner) : nullptr;
    YqHelp_ContextHelp(0, frame, 37650, 8, nullptr);
}

}  // namespace

const tTVPANECLASS LabelRuler_PaneClass = {
    nullptr, labelLayout, nullptr, labelMessage, labelPaint, nullptr, nullptr, nullptr, labelHelp,
};

void LabelRuler_SetDbMode(BOOL db) { g_dbMode = db != FALSE; }
BOOL LabelRuler_GetDbMode(void) { return g_dbMode; }

// Returns the height in pixels from the centre to 100 percent. Two levels double it, and an odd
// level lies between: a lane of 200 gives 100 at level 0, 133 at level 1, 200 at level 2 and 266
// at level 3.
LONG LabelRuler_FullScale(LONG laneHeight, LONG level)
{
    if (level < 0)
        level = 0;
    if (level > 30)
        level = 30;
    LONG d = 0x8000 >> ((level + 1) / 2);
    if (level & 1)
        d += d / 2;
    if (d <= 0)
        d = 1;
    // The 64-bit product keeps tall lanes from overflowing before the division.
    return (LONG)((LONGLONG)(laneHeight / 2) * 0x8000 / d);
}

LONG LabelRuler_Divisions(LONG fullScale, LONG textHeight)
{
    static const LONG kCounts[] = {100, 50, 25, 20, 10, 5, 4, 2, 1};
    const LONG n = (LONG)(sizeof kCounts / sizeof kCounts[0]);
    for (LONG i = 0; i < n; ++i)
        if ((double)fullScale / kCounts[i] > 3.0 * textHeight)
            return kCounts[i > 0 ? i - 1 : 0];
    return kCounts[n - 1];
}

void LabelRuler_FormatLabel(LONG percent, BOOL db, LPSTR text, int size)
{
    if (!db) {
        // Percent labels carry no sign or unit.
        snprintf(text, (size_t)size, "%ld", (long)percent);
    } else if (percent <= 0) {
        text[0] = 0;
        // Zero amplitude has no finite dB value, so a text stands in for it; this branch also
        // keeps the division below away from zero.
        if (YqLoadString(App_GetLanguage(), 20379, text, size) <= 0)
            lstrcpynA(text, "-Inf", size);
    } else {
        // Half amplitude, 50 percent, reads -6.0.
        snprintf(text, (size_t)size, "-%0.1f", 20 * log10(100.0 / percent));
    }
}

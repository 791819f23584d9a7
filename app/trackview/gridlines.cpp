// gridlines.cpp - the grid lines of the data area: one-pixel columns at
// every grid step, dotted (inverted inside the time selection) or solid,
// and the time ruler's tick lines when the grid follows the ruler.
#include <math.h>
#include "talunk/uiresources.h"
#include "trackviewinternal.h"
#include "talun/viewservices.h"

namespace trackview {

// Draws the vertical grid lines of the track view between the left edge time and the end of the
// visible span. The entry function hands over to the time ruler when no grid is set, otherwise it
// settles a step in time units and this function paints one column per multiple of it. Columns are
// clipped to the given rectangle, and the device colours and brush are put back afterwards.
void drawGridColumns(tTRACKVIEW* view, HDC dc, const RECT* rect, double step, bool dotted, int solidBrush)
{
    if (step < 8)
        return;
    const COLORREF oldText = SetTextColor(dc, dotted ? RGB(0x3F, 0x3F, 0x3F) : GetSysColor(COLOR_BTNFACE));
    const COLORREF oldBack = SetBkColor(dc, dotted ? RGB(0xFF, 0xFF, 0xFF) : GetSysColor(COLOR_WINDOWFRAME));
    HGDIOBJ oldBrush = SelectObject(dc, YqGetUIBrush(dotted ? 10006 : solidBrush));
    const LONGLONG first = (LONGLONG)floor((double)view->leftTime / step);
    // The extra three steps cover what both roundings cut off: left time 1000, span 2000 and step
    // 300 give k from 3 to 12, while the view ends at k 10.
    const LONGLONG last = first + (LONGLONG)((double)view->viewSpan / step) + 3;
    const LONG selLeft = view->selPixelX, selRight = view->selPixelX + view->selPixelWidth;
    for (LONGLONG k = first; k <= last; ++k) {
        // Multiplying afresh for each k keeps a fractional step from adding up rounding errors.
        const NANOTIME t = (NANOTIME)floor(k * step + 0.5);
        const LONG x = TrackView_TimeToX(view, t);
        if (t < 0 || x < rect->left || x >= rect->right)
            continue;
        DWORD rop = PATCOPY;
        if (dotted)
            rop = x >= selLeft && x < selRight ? 0xAF0229 : 0xA000C9;
        PatBlt(dc, x, rect->top, 1, rect->bottom - rect->top, rop);
    }
    SelectObject(dc, oldBrush);
    SetBkColor(dc, oldBack);
    SetTextColor(dc, oldText);
}

}  // namespace trackview

using namespace trackview;

void TrackView_DrawGridLines(tTRACKVIEW* view, HDC dc, const RECT* rect)
{
    if (!view || !dc || !rect || view->scaleWidth <= 0)
        return;
    if (view->gridSetting == 0) {
        TimeRuler_DrawTickLines(view, dc, rect);
        return;
    }
    const double perPixel = view->timePerPixel > 0 ? view->timePerPixel : 1;
    const LONG minimum = Prefs_Long(kSetMinimumVisibleGrid, 9);
    const bool dotted = (TrackView_GridLineOptions() & TVGRID_DOTTED) != 0;
    double step;
    if (dotted) {
        step = TrackView_GetGridStep(view, view->gridSetting);
        if (step / perPixel < minimum)
            return;  // closer than the lines may stand
    } else {
        step = view->gridStep;
        // At 100 per pixel, minimum 9 and step 250, 900 / 250 truncates to 3, so the step becomes
        // 4 * 250 = 1000, or 10 pixels. A whole multiple keeps the lines on grid positions.
        if (step > 0 && step / perPixel < minimum)
            step *= trunc(perPixel * minimum / step) + 1;
    }
    drawGridColumns(view, dc, rect, step, dotted, 10001);
}

// timeruler.cpp - the time ruler pane of a track view: labelled major
// ticks and minor ticks in the view's time format, spaced to suit the zoom,
// and dragging the ruler to scroll the view.
#include <math.h>
#include <stdio.h>
#include "talunk/help.h"
#include "talunk/language.h"
#include "talunk/uiresources.h"
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// Times count units of 100 nanoseconds, ten million to a second.
const double kSecond = 1e7;
// A format's command id is this value plus its type number, so the menu, the radio mark and
// TimeRuler_FormatCommand all rely on the 17 ids being in type order.
const UINT kFormatFirst = 40550;
const UINT kSetOffsetCommand = 42859;

// Steps of 1, 2, 5 and 10 of a decimal count.
double decimalStep(double m, LONG* subdivisions)
{
    // Keeps the logarithm at 0 or above, so the smallest step is one count.
    if (m < 1)
        m = 1;
    const double p = log10(m);
    const double base = pow(10.0, floor(p));
    // The digits after the point of the logarithm, in hundredths, choose the step. For 300 the
    // logarithm is 2.477, which gives 47 and a step of 500. For 240 it gives 38 and a step of 200,
    // less than was asked; TimeRuler_ViewStep makes up for that.
    const int d = (int)(100 * (p - floor(p)));
    double step;
    if (d >= 80) {
        step = base * 10;
        *subdivisions = 10;
    } else if (d >= 40) {
        step = base * 5;
        *subdivisions = 5;
    } else if (d > 9) {
        step = base * 2;
        *subdivisions = 20;
    } else {
        step = base;
        *subdivisions = 10;
    }
    return step < 1 ? 1 : step;
}

// The ladder that rounds a count of seconds or minutes to 1, 5, 10, 15,
// 30 or the next unit; returns TRUE when it reached the next unit.
bool sexagesimalLadder(LONG* count)
{
    LONG& c = *count;
    // On a true result the caller must clear this count and set the next unit to 1. Counts of 1
    // and 2 pass unchanged, 12 becomes 15, and 22 goes down to 15 as well.
    if (c > 40) {
        c = 1;
        return true;
    }
    if (c >= 26)
        c = 30;
    else if (c > 10)
        c = 15;
    else if (c > 5)
        c = 10;
    else if (c > 2)
        c = 5;
    return false;
}

// Splits the wanted spacing into hours, minutes, seconds and parts of a second, then keeps just
// the largest unit that is not zero, rounded to a handy count. 90 seconds is 1 minute 30, which
// becomes 2 minutes with 2 subdivisions.
double clockStep(double m, double base, bool frames, LONG* subdivisions)
{
    const double totalSeconds = m / kSecond;
    LONG h = (LONG)(totalSeconds / 3600);
    LONG mi = (LONG)((totalSeconds - h * 3600.0) / 60);
    LONG s = (LONG)(totalSeconds - h * 3600.0 - mi * 60.0);
    LONG f = (LONG)((totalSeconds - floor(totalSeconds)) * base);
    if (h > 0) {
        // More than 20 minutes over counts as another hour, so 2:30 becomes 3 hours and then 4.
        // From 14 hours up the step is a day, the largest this rule gives.
        if (mi > 20)
            ++h;
        mi = s = f = 0;
        if (h >= 14)
            h = 24;
        else if (h >= 7)
            h = 12;
        else if (h > 4)
            h = 6;
        else if (h > 2)
            h = 4;
    } else if (mi > 0) {
        if (s > 20)
            ++mi;
        s = f = 0;
        // A count of 45 minutes climbs to one hour here, and the seconds below climb to a minute
        // in the same way.
        if (sexagesimalLadder(&mi)) {
            mi = 0;
            h = 1;
        }
    } else if (s > 0) {
        if (f >= base / 4)
            ++s;
        f = 0;
        if (sexagesimalLadder(&s)) {
            s = 0;
            mi = 1;
        }
    } else if (f > 0.6 * base) {
        f = 0;
        s = 1;
    } else if (!frames) {
        // Shares of a second, from large to small; the first limit exceeded picks the entry at the
        // same index in kBecome. With a base of 1000, 300 exceeds 250 and becomes 500, and 130
        // exceeds 120 and becomes 200.
        static const double kAbove[] = {0.25, 0.12, 0.065, 0.025, 0.012, 0.0065, 0.0025};
        static const double kBecome[] = {0.5, 0.2, 0.1, 0.05, 0.02, 0.01, 0.005};
        LONG to = f;
        for (int i = 0; i < 7; ++i)
            if (f > kAbove[i] * base) {
                to = (LONG)(kBecome[i] * base + 0.5);
                break;
            }
        f = to < 1 ? 1 : to;
    } else {
        // Frame counts above 10 become half a second, 15 frames at a rate of 30. Counts of 3 to 5
        // become 5, but 4 at 24 frames a second, because 4 divides 24 evenly.
        if (f > 10)
            f = (LONG)(base / 2 + 0.5);
        else if (f >= 6)
            f = 10;
        else if (f >= 3)
            f = fabs(base - 24) < 0.01 ? 4 : 5;
        else if (f == 0)
            f = 1;
    }
    // A step is divided into its own units, so 15 seconds gets 15 parts of one second each.
    if (s > 0)
        *subdivisions = s;
    else if (mi > 0)
        *subdivisions = mi;
    else if (h > 0)
        *subdivisions = h;
    else {
        LONG d = f;
        // Large counts are cut by fives to keep the parts round: 500 goes to 100 and then 20,
        // which makes parts of 25 thousandths.
        while (d > 20 && d % 5 == 0)
            d /= 5;
        *subdivisions = d;
    }
    return (h * 3600.0 + mi * 60.0 + s + f / base) * kSecond;
}

// Rounds the wanted spacing to whole measures, beats or ticks, and turns the result back into time
// by the tempo. Fields that are zero in the format fall back to 4 beats, 960 ticks and a tempo of
// 120.
double musicalStep(const _yqposfmt* format, double m, LONG* subdivisions)
{
    DWORD measures = 0, beats = 0, ticks = 0;
    YqNanoTimeToMeasures((LONGLONG)m, format, &measures, &beats, &ticks);
    const double perMeasure = format->beatsPerMeasure ? format->beatsPerMeasure : 4;
    const double perBeat = format->ticksPerBeat ? format->ticksPerBeat : 960;
    double stepBeats;
    if (measures > 0) {
        DWORD count = measures + (beats > 1 ? 1 : 0);
        DWORD power = 1;
        // Measure counts go up to a power of two: for 5 the loop stops at 4, which differs from 5,
        // so the step is 8 measures. A count of 4 stays.
        while (power * 2 <= count)
            power *= 2;
        count = count == power ? count : power * 2;
        stepBeats = count * perMeasure;
        *subdivisions = 4;
    } else if (beats > 0) {
        const DWORD count = beats + (ticks > 1 ? 1 : 0);
        stepBeats = count;
        *subdivisions = (LONG)count;
    } else if (ticks > perBeat / 2) {
        stepBeats = 1;
        *subdivisions = 4;
    } else {
        DWORD t = ticks;
        // Larger odd tick counts are made even, 17 to 18, so that TimeRuler_MinorSpacing can halve
        // them at least once.
        if (t > 16 && (t & 1))
            ++t;
        if (t < 1)
            t = 1;
        stepBeats = t / perBeat;
        *subdivisions = (LONG)t;
    }
    const double tempo = format->tempo > 0 ? format->tempo : 120;
    // Four beats at a tempo of 120 make 2 seconds, or 20 million units.
    return stepBeats * 60.0 / tempo * kSecond;
}

double smpteRate(LONG type)
{
    switch (type) {
    case YQPOSFMT_SMPTE30: return 30;
    case YQPOSFMT_SMPTE25: return 25;
    case YQPOSFMT_SMPTE24: return 24;
    default: return 29.97;
    }
}

}  // namespace

// Turns a wanted spacing m, in time units, into a round step of the given format. The step can
// come out a little below m, so callers that need the full distance go through TimeRuler_ViewStep.
// Both output pointers may be null.
double TimeRuler_TickStep(const _yqposfmt* format, double m, BOOL* coarse, LONG* subdivisions)
{
    LONG d = 10;
    double step;
    BOOL isCoarse = FALSE;
    const double fps = format->frameRate > 0 ? format->frameRate : 30;
    switch (format->type) {
    case YQPOSFMT_SAMPLES: {
        const double rate = format->sampleRate ? format->sampleRate : 44100;
        // The rounding is done in samples, so major ticks stand for whole samples. At 44100, a
        // tenth of a second is 4410 samples, which becomes a step of 5000 samples or about 0.113
        // seconds.
        step = decimalStep(m * rate * 1e-7, &d) / rate * kSecond;
        break;
    }
    case YQPOSFMT_FRAMES:
    case YQPOSFMT_FEET16MM:
    case YQPOSFMT_FEET35MM:
        step = decimalStep(m * fps * 1e-7, &d) / fps * kSecond;
        // Once a step is longer than one frame, the labels are asked for in the coarse form.
        isCoarse = step > kSecond / fps;
        break;
    case YQPOSFMT_MICRO:
        // Ten time units make a microsecond, so the rounding works on whole microseconds.
        step = decimalStep(m / 10, &d) * 10;
        break;
    case YQPOSFMT_TIME:
        step = clockStep(m, 1000, false, &d);
        isCoarse = step > kSecond;
        break;
    case YQPOSFMT_TIMEFRAMES:
        step = clockStep(m, fps, true, &d);
        if (step < 0.00001 * kSecond)
            step = kSecond;
        break;
    case YQPOSFMT_SMPTE2997: case YQPOSFMT_SMPTE30: case YQPOSFMT_SMPTEDROP:
    case YQPOSFMT_SMPTE25: case YQPOSFMT_SMPTE24:
        step = clockStep(m, smpteRate(format->type), true, &d);
        break;
    case YQPOSFMT_MEASURES: case YQPOSFMT_MEASURELEN: case YQPOSFMT_BEATS:
        step = musicalStep(format, m, &d);
        isCoarse = TRUE;
        break;
    default:
        step = decimalStep(m, &d);
        isCoarse = format->type == YQPOSFMT_SECONDS && step > kSecond;
        break;
    }
    if (coarse)
        *coarse = isCoarse;
    if (subdivisions)
        *subdivisions = d < 1 ? 1 : d;
    return step;
}

// Fits the number of minor ticks to the zoom, changing it by factors of two so that the parts stay
// equal. The count passed in is replaced, and spacing receives the distance in pixels.
void TimeRuler_MinorSpacing(double stepPixels, LONG* subdivisions, double* spacing)
{
    LONG d = *subdivisions < 1 ? 1 : *subdivisions;
    double f = stepPixels / d;
    // A step of 400 pixels in 5 parts has ticks 80 apart, so it becomes 10 parts of 40.
    while (f > 60 && d < 16) {
        d *= 2;
        f /= 2;
    }
    // A step of 100 pixels in 20 parts has ticks 5 apart, so it becomes 10 parts of 10. An odd
    // count cannot be halved and stays, even if its ticks are close.
    while (f < 9 && d % 2 == 0) {
        d /= 2;
        f *= 2;
    }
    *subdivisions = d;
    *spacing = f;
}

namespace {

void formatLabel(tTRACKVIEW* v, char* text, NANOTIME time, BOOL coarse) { TimeRuler_FormatLabel(v, text, time, coarse); }

// A tick's label: its time, or on a ruler of sample counts the count's time.
void tickLabel(tTRACKVIEW* v, const tTVPANE* p, char* text, NANOTIME t, BOOL coarse)
{
    if (p->paneFlags & TVRULER_SAMPLES)
        TimeRuler_FormatSampleLabel(v, text, t, coarse);
    else
        TimeRuler_FormatLabel(v, text, t, coarse);
}

// The widest label: the project's length in parentheses.
LONG labelWidth(tTRACKVIEW* v, HDC dc)
{
    char text[72];
    // The label starts at the second character to leave room for the opening bracket.
    // TimeRuler_FormatLabel writes at most 64 bytes, so both brackets fit in the 72.
    formatLabel(v, text + 1, v->projectLength, FALSE);
    text[0] = '(';
    strcat(text, ")");
    SIZE extent{0, 0};
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &extent);
    return extent.cx;
}

void fillColumn(HDC dc, int x, int top, int height, int colour)
{
    RECT r{x, top, x + 1, top + height};
    FillRect(dc, &r, GetSysColorBrush(colour));
}

void drawTicks(tTRACKVIEW* v, tTVPANE* p, HDC dc, const RECT& rect)
{
    // An empty span or scale has no usable pixel size to divide by.
    if (v->viewSpan <= 0 || v->scaleWidth <= 0)
        return;
    char text[72];
    TEXTMETRICA metrics;
    GetTextMetricsA(dc, &metrics);
    // A ruler too low for a line of text gets no ticks either.
    if (rect.bottom - rect.top < metrics.tmHeight + 2)
        return;
    const int w = labelWidth(v, dc);
    BOOL coarse = FALSE;
    LONG d = 1;
    const double step = TimeRuler_ViewStep(v, dc, &coarse, &d);
    double spacing = 0;
    TimeRuler_MinorSpacing(step / v->timePerPixel, &d, &spacing);
    const bool top = (p->paneFlags & TVRULER_TOP) != 0;
    // Major ticks are 6 pixels long and minor ones 3. They hang from the upper edge on a
    // TVRULER_TOP ruler and stand on the lower edge otherwise.
    const int tickTop = top ? rect.top : rect.bottom - 6;
    const int minorTop = top ? rect.top : rect.bottom - 3;
    // The base line under (or over) the ticks.
    RECT base{rect.left, top ? rect.top : rect.bottom - 1, rect.right, top ? rect.top + 1 : rect.bottom};
    FillRect(dc, &base, GetSysColorBrush(top ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
    // Starts at the major tick on or before the left edge, because its minor ticks can be visible
    // when it is not. The few extra steps at the end cover rounding; those past the right edge are
    // skipped.
    const LONGLONG first = (LONGLONG)floor((double)v->leftTime / step);
    const LONGLONG last = first + (LONGLONG)((double)v->viewSpan / step) + 3;
    bool labelled = false;
    for (LONGLONG k = first; k <= last; ++k) {
        // Each time is computed afresh from k, so rounding errors do not add up along the ruler.
        const NANOTIME t = (NANOTIME)floor(k * step + 0.5);
        const LONG x = TrackView_TimeToX(v, t);
        // Skips times before zero and steps that end left of the ruler.
        if (t < 0 || x >= rect.right || x + (LONG)(spacing * d) < rect.left)
            continue;
        // A major tick left of the edge gets no label, but the loop below still draws its minor
        // ticks.
        if (x >= rect.left) {
            tickLabel(v, p, text, t, coarse);
            RECT box{x + 2, rect.top, x + w + 2, rect.bottom - 2};
            if (top)
                box = RECT{x + 2, rect.top + 1, x + w + 2, rect.bottom};
            DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_LEFT | (top ? DT_TOP : DT_BOTTOM));
            labelled = true;
            fillColumn(dc, x, tickTop, 6, COLOR_WINDOWFRAME);
            fillColumn(dc, x + 1, tickTop, 6, COLOR_BTNHIGHLIGHT);
        }
        for (LONG i = 1; i < d; ++i) {
            const LONG mx = x + (LONG)floor(i * spacing + 0.5);
            if (mx < rect.left || mx >= rect.right)
                continue;
            fillColumn(dc, mx, minorTop, 3, COLOR_WINDOWFRAME);
            fillColumn(dc, mx + 1, minorTop, 3, COLOR_BTNHIGHLIGHT);
        }
    }
    // Zoomed in so far that no major tick is in sight, the ruler shows the time of the last one
    // before the left edge, in brackets to mark it as lying outside.
    if (!labelled) {
        tickLabel(v, p, text + 1, (NANOTIME)floor(first * step + 0.5), coarse);
        text[0] = '(';
        strcat(text, ")");
        RECT box{rect.left + 2, rect.top, rect.right, rect.bottom - 2};
        DrawTextA(dc, text, -1, &box, DT_SINGLELINE | DT_NOPREFIX | DT_BOTTOM);
    }
}

// Takes the ruler off the top of the remaining area, at full height or not at all: with a font
// height of 12 it is 18 pixels high if at least 19 are free, and otherwise 0.
void rulerLayout(tTRACKVIEW* v, tTVPANE* p, RECT* remaining)
{
    (void)v;
    const SIZE* size = YqGetUIFontSize(110);
    const LONG fontHeight = size ? size->cy : 12;
    p->paneRect.left = remaining->left;
    p->paneRect.top = remaining->top;
    p->paneWidth = remaining->right - remaining->left > 1 ? remaining->right - remaining->left : 1;
    p->paneHeight = remaining->bottom - remaining->top >= fontHeight + 7 ? fontHeight + 6 : 0;
    remaining->top += p->paneHeight;
}

void rulerPaint(tTRACKVIEW* v, tTVPANE* p, HDC dc, const RECT* clip)
{
    (void)clip;
    if (IsRectEmpty(&p->paneRect))
        return;
    RECT r = p->paneRect;
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    DrawEdge(dc, &r, BDR_RAISEDINNER, BF_TOP | BF_BOTTOM);
    // The font must be selected before drawTicks, since the label width, and with it the tick
    // step, is measured with the font of this dc.
    HGDIOBJ old = SelectObject(dc, YqGetUIFont(110));
    RECT inner{r.left, r.top + 1, r.right, r.bottom - 1};
    drawTicks(v, p, dc, inner);
    // Inverting works on what is already there, so it has to follow the background and ticks; done
    // twice it would cancel itself.
    if ((p->paneFlags & TVRULER_INVERTSEL) && v->selPixelWidth > 0)
        PatBlt(dc, v->selPixelX, r.top, v->selPixelWidth, r.bottom - r.top, DSTINVERT);
    if ((p->paneFlags & TVRULER_LOOPBITS) && (v->flags & TVF_LOOPON))
        Marker_DrawLines(v, dc, &r);
    SelectObject(dc, old);
}

LRESULT rulerMessage(tTRACKVIEW* v, tTVPANE* p, UINT message, WPARAM wParam, LPARAM lParam)
{
    const int x = (short)LOWORD(lParam), y = (short)HIWORD(lParam);
    switch (message) {
    case WM_LBUTTONDOWN:
        if (wParam & MK_RBUTTON)
            return 0;
        v->dragStartX = x;
        v->dragStartY = y;
        v->dragMode = 1;
        // The flag tells a drag begun on the ruler from other uses of the capture; moves and the
        // release are acted on only while it is set.
        v->flags |= TVF_RULERDRAG;
        SetCapture(v->hwnd);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() != v->hwnd)
            return 0;
        // There is no threshold here: the first move after the press already starts the drag.
        if (v->dragMode == 1) {
            TrackView_Invalidate(v, TVI_ALL);
            v->dragMode = 4;
        }
        if (v->dragMode == 4 && (v->flags & TVF_RULERDRAG)) {
            if (x >= p->paneRect.left && x < p->paneRect.right) {
                TrackView_StopAutoScroll(v);
                // Dragging to the left gives a positive distance. With a span of 10 seconds over
                // 1000 pixels, 50 pixels make half a second.
                LONG delta = v->dragStartX - x;
                if (delta > 0x4000)
                    delta = 0x4000;
                if (delta < -0x4000)
                    delta = -0x4000;
                TrackView_EnsureTimeVisible(v, (NANOTIME)floor((double)v->viewSpan * delta / v->scaleWidth + 0.5), 0);
                // The start point follows the pointer, so each move scrolls by the distance since
                // the last one, not since the press.
                v->dragStartX = x;
                v->dragStartY = y;
            } else {
                // Beyond the ruler's ends the view runs on by itself, the
                // way the drag pulls it.
                for (NANOTIME& limit : v->dragLimits)
                    limit = 0;
                // These limits lie far beyond any real project time, so they do not stop the
                // scrolling.
                v->dragLimits[1] = -((NANOTIME)1 << 61);
                v->dragLimits[2] = (NANOTIME)1 << 61;
                const RECT margins{0, 8192, 0, 8192};
                TrackView_AutoScrollCheck(v, x, y, &p->paneRect, &margins, TVAS_HORZ | TVAS_REVERSE);
            }
        }
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() != v->hwnd || !(v->flags & TVF_RULERDRAG))
            return 0;
        ReleaseCapture();
        TrackView_StopAutoScroll(v);
        v->flags &= ~TVF_RULERDRAG;
        TrackView_Invalidate(v, TVI_ALL);
        v->dragMode = 0;
        return 0;
    case WM_CANCELMODE:
        // Scrolling, mode and flag are cleared before the capture goes, so nothing of the drag is
        // left when ReleaseCapture sends its messages.
        TrackView_StopAutoScroll(v);
        v->dragMode = 0;
        v->flags &= ~TVF_RULERDRAG;
        if (GetCapture() == v->hwnd)
            ReleaseCapture();
        return 0;
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK:
        if (wParam & MK_LBUTTON)
            return 0;
        SetCapture(v->hwnd);
        TrackView_EnableCaret(v);
        return 0;
    case WM_RBUTTONUP:
        // The capture must be given up before the menu opens, because the menu needs the mouse for
        // itself.
        if (GetCapture() == v->hwnd)
            ReleaseCapture();
        TrackView_ShowContextMenu(v, x, y, p->paneId, TRUE);
        return 0;
    case TVPM_CONTEXTMENU: {
        // The ruler's menu is the shared format menu with the offset command added at the end.
        // Menu_TrackPopupAndDestroy also disposes of it, and a result of 0 means nothing was
        // chosen.
        HMENU menu = formatMenu(v);
        if (!menu)
            return 0;
        char text[64] = "";
        if (YqLoadString(App_GetLanguage(), 20378, text, sizeof text) <= 0)
            lstrcpynA(text, "Edit Ruler Offset", sizeof text);
        AppendMenuA(menu, MF_SEPARATOR, 0, nullptr);
        AppendMenuA(menu, MF_STRING, kSetOffsetCommand, text);
        const POINT pt{(short)LOWORD(lParam), (short)HIWORD(lParam)};
        const UINT chosen = Menu_TrackPopupAndDestroy(v->hwnd, menu, &pt, TPM_LEFTALIGN | TPM_RIGHTBUTTON);
        if (chosen)
            TimeRuler_FormatCommand(v, p, chosen);
        return 0;
    }
    default:
        return DefWindowProcA(v->hwnd, message, wParam, lParam);
    }
}

void rulerHelp(tTRACKVIEW* v, tTVPANE*, int, int)
{
    HWND frame = v->owner ? *static_cast<HWND*>(v->owner) : nullptr;
    YqHelp_ContextHelp(0, frame, 37600, 8, nullptr);
}

}  // namespace

const tTVPANECLASS TimeRuler_PaneClass = {
    nullptr, rulerLayout, nullptr, rulerMessage, rulerPaint, nullptr, nullptr, nullptr, rulerHelp,
};

void TimeRuler_FormatLabel(tTRACKVIEW* view, LPSTR text, NANOTIME time, BOOL coarse)
{
    char buffer[96] = "";
    YqNanoTimeToText(buffer, &view->timeFormat, time, coarse);
    lstrcpynA(text, buffer, 64);
}

void TimeRuler_FormatSampleLabel(tTRACKVIEW* view, LPSTR text, NANOTIME samples, BOOL coarse)
{
    const double rate = view->timeFormat.sampleRate ? view->timeFormat.sampleRate : 44100;
    // Converts a sample count to time before formatting: at 44100 samples a second, 44100 becomes
    // 10 million units, one second. Adding a half rounds to the nearest unit.
    TimeRuler_FormatLabel(view, text, (NANOTIME)floor((double)samples * 1e7 / rate + 0.5), coarse);
}

// Finds the major step for the current zoom, with the space the widest label needs as the lower
// bound. A caller that passes a dc must have selected font 110 in it; with a null dc a screen DC
// is used and released again.
double TimeRuler_ViewStep(tTRACKVIEW* view, HDC dc, BOOL* coarse, LONG* subdivisions)
{
    HDC use = dc ? dc : GetDC(nullptr);
    HGDIOBJ old = dc ? nullptr : SelectObject(use, YqGetUIFont(110));
    const LONG w = labelWidth(view, use);
    if (!dc) {
        SelectObject(use, old);
        ReleaseDC(nullptr, use);
    }
    LONG d = 1;
    BOOL c = FALSE;
    // Labels get 1.8 times their width: a label of 80 pixels asks for steps of at least 144
    // pixels, converted here to time.
    const double minimum = w * 1.8 * view->timePerPixel;
    double step = TimeRuler_TickStep(&view->timeFormat, minimum, &c, &d);
    // The largest steps of a rule end (a day of the clock rule): beyond
    // them whole multiples keep the labels apart.
    if (step > 0 && step < minimum)
        step *= ceil(minimum / step);
    if (coarse)
        *coarse = c;
    if (subdivisions)
        *subdivisions = d < 1 ? 1 : d;
    return step;
}

DWORD TrackView_GridLineOptions(void)
{
    // Lines are solid only if both preferences are set; either one missing makes them dotted.
    const bool solid = Prefs_Long(kSetGridSolidA, 0) && Prefs_Long(kSetGridSolidB, 0);
    return TVGRID_SHOWN | (solid ? 0 : TVGRID_DOTTED);
}

void TimeRuler_DrawTickLines(tTRACKVIEW* view, HDC dc, const RECT* rect)
{
    if (view->viewSpan <= 0 || view->scaleWidth <= 0)
        return;
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(110));
    // Uses the same step as the ruler, so the grid lines run down from the labelled ticks.
    const double step = TimeRuler_ViewStep(view, dc, nullptr, nullptr);
    SelectObject(dc, oldFont);
    view->gridInterval = step > 1 ? step : 1;
    // Setting 0 lets the grid follow the zoom, so gridStep is renewed at each drawing. Other
    // settings keep the step they have.
    if (view->gridSetting == 0)
        view->gridStep = view->gridInterval;
    drawGridColumns(view, dc, rect, step, (TrackView_GridLineOptions() & TVGRID_DOTTED) != 0, 10004);
}

namespace {
HMENU detachFirst(HMENU menu, int position)
{
    if (!menu)
        return nullptr;
    HMENU popup = GetSubMenu(menu, position);
    // The popup is taken out first because DestroyMenu also destroys the submenus still attached.
    // After that it belongs to the caller, who has to destroy it.
    if (popup)
        RemoveMenu(menu, (UINT)position, MF_BYPOSITION);
    DestroyMenu(menu);
    return popup;
}

void toMainFormat(tTRACKVIEW* v)
{
    // Only the main tracks view passes its format changes on; in other views they stay local.
    if (v == MainFrame_GetTracksView())
        addPendingRefresh(YQPR_TIMESETTINGS);
}
}  // namespace

namespace trackview {

HMENU loadSubMenu(UINT menuId, int position)
{
    return detachFirst(YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(menuId)), position);
}

HMENU formatMenu(tTRACKVIEW* v)
{
    HMENU menu = loadSubMenu(120, 0);
    // The radio mark is set for types 0 to 16, the ones that have a menu item; type 3 marks item
    // 40553. Other types leave the menu unmarked.
    if (menu && v->timeFormat.type >= 0 && v->timeFormat.type <= 16)
        CheckMenuRadioItem(menu, kFormatFirst, kFormatFirst + 16, kFormatFirst + (UINT)v->timeFormat.type,
                           MF_BYCOMMAND);
    return menu;
}

}  // namespace trackview

LRESULT TimeRuler_FormatCommand(tTRACKVIEW* view, tTVPANE* pane, UINT command)
{
    if (command == kSetOffsetCommand) {
        TimeRuler_SetTimeAtCursor(view, pane);
        return 1;
    }
    if (command < kFormatFirst || command > kFormatFirst + 16)
        return 0;
    // Only the type changes; offset, rates and tempo stay as they were. All panes are redrawn, as
    // boxes, ruler and grid share this format.
    view->timeFormat.type = (LONG)(command - kFormatFirst);
    TrackView_Invalidate(view, TVI_ALL);
    toMainFormat(view);
    return 1;
}

BOOL TimeRuler_ApplyOffsetText(tTRACKVIEW* view, LPCSTR text)
{
    _yqposfmt f = view->timeFormat;
    // The text is read without the old offset, since the new one replaces it and is not added to
    // it. With the cursor at 10 seconds and 2 seconds typed, the offset becomes 8 seconds.
    f.offset = 0;
    const NANOTIME typed = YqTextToNanoTimeToken(text, &f, FALSE, nullptr);
    const NANOTIME offset = view->selAnchor - typed;
    if (offset == view->timeFormat.offset)
        return FALSE;
    view->timeFormat.offset = offset;
    toMainFormat(view);
    TrackView_Invalidate(view, TVI_ALL);
    return TRUE;
}

void TimeRuler_SetTimeAtCursor(tTRACKVIEW* view, tTVPANE* pane)
{
    if (!view->hwnd || IsRectEmpty(&pane->paneRect))
        return;
    // The cursor is scrolled into sight and the window repainted before its x is taken, so the
    // edit box opens where the cursor now stands.
    TrackView_ScrollToCursor(view, 0);
    UpdateWindow(view->hwnd);
    const SIZE* size = YqGetUIFontSize(110);
    const LONG fw = size ? size->cx : 7, fh = size ? size->cy : 13;
    LONG left = TrackView_TimeToX(view, view->selAnchor);
    const LONG width = 16 * fw;
    // Near the right end the box moves left so that its full width of 16 characters stays inside
    // the ruler.
    if (left + width > pane->paneRect.right - 2)
        left = pane->paneRect.right - 2 - width;
    const RECT box{left, pane->paneRect.top + 1, left + width, pane->paneRect.top + 1 + fh + 3};
    char text[41] = "";
    char before[41];
    TimeRuler_FormatLabel(view, text, view->selAnchor, FALSE);
    strcpy(before, text);
    // The texts are compared, not the times: a label may be rounded, and applying it unchanged
    // could shift the offset by the rounding.
    if (Frame_InplaceEdit(view->hwnd, 1006, &box, 110, text, sizeof text) == S_OK && strcmp(before, text) != 0)
        TimeRuler_ApplyOffsetText(view, text);
    TrackView_Invalidate(view, TVI_ALL);
}

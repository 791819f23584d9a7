// envlane.cpp - envelope lanes: the mapping between points and pixels, the
// lines and handles of the envelopes, their hit tests, cursors and the
// status text of a point.
//
// Threads: the UI thread only; the handle sprite is one memory DC shared by
// every view of the program.
#include <math.h>
#include <initializer_list>
#include <stdio.h>
#include <string.h>
#include "talun/envlane.h"
#include "talun/trackview.h"
#include "talunk/language.h"
#include "talunk/printf.h"
#include "talunk/uiresources.h"
#include "talunk/videoplugin.h"
#include "talun/viewservices.h"
#include "envlaneinternal.h"
#include "trackviewinternal.h"

using namespace trackview;

namespace {

// The sprite is 8 wide and 32 high. Rows 0 to 15 have a black ground for plain handles, rows 16 to
// 31 a white one for selected handles. EnvLane_CreateHandleSprite makes it, and without it the
// lines are drawn with no handles.
HDC g_sprite;
HBITMAP g_spriteBitmap, g_spriteOld;

// Limits a pixel to -16384 to 16383. Points far outside the zoomed lane would otherwise give
// values that don't fit a LONG, and converting those is undefined.
const LONG kPixelLimit = 16383;

LONG clampPixel(double v)
{
    if (v > kPixelLimit)
        return kPixelLimit;
    if (v < -kPixelLimit - 1)
        return -kPixelLimit - 1;
    return (LONG)v;  // toward zero
}

LONG timeToX(const tENVELOPESET* s, NANOTIME t)
{
    const RECT& r = s->laneRect;
    // A lane without a span would divide by zero; everything then lies on its left edge.
    if (s->laneSpan == 0)
        return r.left;
    // A lane from 100 to 500 that shows 40 s from 10 s on puts 20 s at 100 + 10 * 400 / 40 = 200.
    // The 0.5 rounds to the nearest pixel.
    return clampPixel(r.left + (double)(t - s->laneStart) * (r.right - r.left) / (double)s->laneSpan + 0.5);
}

// The visible-kind masks of the View commands: bit k of the first shows
// kinds 0..30, of the second kinds 64..95.
void refreshHidden(tENVELOPE* e)
{
    // Key 66, for example, is bit 2 of the second mask. A key outside both ranges belongs to no
    // mask and keeps its flag.
    LONG bit = -1, setting = 0;
    if (e->key >= 0 && e->key <= 30) {
        bit = e->key;
        setting = 10156;
    } else if (e->key >= 64 && e->key <= 95) {
        bit = e->key - 64;
        setting = 10157;
    }
    if (bit < 0)
        return;
    // All bits set is the default, so every kind shows until the user hides one.
    const DWORD mask = Prefs_Dword(setting, 0xFFFFFFFF);
    if (mask & (1u << bit))
        e->envFlags &= ~envelope::kHidden;
    else
        e->envFlags |= envelope::kHidden;
}

// The key ranges are those of EnvLane_FormatStatusText: 1 and 2, the lettered kinds 3 to 28 and
// the numbered kinds 64 to 95. A new range must be added in both places.
COLORREF kindColour(LONG key)
{
    if (key == 1 || key == 2)
        return RGB(255, 0, 0);
    if (key >= 3 && key <= 28)
        return RGB(255, 0, 255);
    if (key >= 64 && key <= 95)
        return RGB(0, 255, 0);
    return RGB(0, 0, 255);
}

void colourSprite(COLORREF c)
{
    if (!g_sprite)
        return;
    HBRUSH b = CreateSolidBrush(c);
    // One 4 by 4 square in the middle of each 8 by 8 cell takes the envelope's colour; the ground
    // around it stays. As the sprite is shared, it has to be coloured anew for each envelope
    // before its handles are copied.
    for (int top : {2, 10, 18, 26}) {
        RECT r{2, top, 6, top + 4};
        FillRect(g_sprite, &r, b);
    }
    DeleteObject(b);
}

void drawSegment(HDC dc, POINT a, POINT b, LONG curve)
{
    if (curve == 2 || curve == -2) {
        // The control points make the Bezier an exact parabola whose x runs evenly. Curve 2 levels
        // off at the end point, curve -2 starts level and ends steep. EnvLane_HitTestLine computes
        // the same parabolas, so a change here must be made there too.
        POINT p[4] = {a, {}, {}, b};
        if (curve == 2) {
            p[1] = POINT{(2 * a.x + b.x) / 3, (a.y + 2 * b.y) / 3};
            p[2] = POINT{(a.x + 2 * b.x) / 3, b.y};
        } else {
            p[1] = POINT{(2 * a.x + b.x) / 3, a.y};
            p[2] = POINT{(a.x + 2 * b.x) / 3, (2 * a.y + b.y) / 3};
        }
        PolyBezier(dc, p, 4);
        return;
    }
    // Curve 1 is drawn with the pen that the caller selected, other straight segments with the
    // black stock pen; a null here means that there is nothing to restore.
    HGDIOBJ old = curve == 1 ? nullptr : SelectObject(dc, GetStockObject(BLACK_PEN));
    MoveToEx(dc, a.x, a.y, nullptr);
    LineTo(dc, b.x, b.y);
    if (old)
        SelectObject(dc, old);
}

// Needs at least one point, which EnvelopeSet_Draw ensures. The points must be in time order, as
// both the search and the early exits depend on it.
void drawEnvelope(tENVELOPESET* s, tENVELOPE* e, HDC dc, COLORREF colour, int width, const RECT& clip,
                  bool current)
{
    HPEN pen = CreatePen(PS_SOLID, width, colour);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    colourSprite(colour);
    const LONG n = envelope::pointCount(e);
    const tENVPOINT* p = envelope::points(e);
    const NANOTIME end = s->laneStart + s->laneSpan;
    // Points whose segment and handle lie left of the clip draw nothing: x
    // grows with time, so the first one that counts is found by halving.
    // A handle reaches 4 pixels to either side of its point, and a part of
    // the lane repainted shows the same pixels as the whole lane painted.
    LONG first = 0, last = n - 1;
    // With points at x 0, 50, 100 and 150 and a clip starting at 120, the search ends on the point
    // at 100, whose segment runs into the clip. The index mid + 1 is always valid because mid
    // stays below last.
    while (first < last) {
        const LONG mid = first + (last - first) / 2;
        if (EnvLane_PointToDrawPixel(s, e, &p[mid + 1]).x + 4 < clip.left)
            first = mid + 1;
        else
            last = mid;
    }
    for (LONG a = first; a < n; ++a) {
        const POINT at = EnvLane_PointToDrawPixel(s, e, &p[a]);
        // Later points lie further right, so nothing more can show.
        if (at.x - 4 >= clip.right)
            break;
        if (a + 1 < n) {
            const POINT next = EnvLane_PointToDrawPixel(s, e, &p[a + 1]);
            if (next.x >= clip.left)
                drawSegment(dc, at, next, p[a].curve);
        } else if (at.x < clip.right) {
            // After the last point its value holds, so a level line runs to the clip's edge.
            MoveToEx(dc, at.x, at.y, nullptr);
            LineTo(dc, clip.right, at.y);
        }
        if (at.x + 4 >= clip.left && g_sprite) {
            const bool selected = current && isSelected(s, a);
            // The handle is cut to the lane, and the source offset moves by the same amount, so a
            // handle at the edge shows its proper part instead of a shifted one.
            RECT handle{at.x - 4, at.y - 4, at.x + 4, at.y + 4};
            RECT shown;
            if (IntersectRect(&shown, &handle, &s->laneRect))
                BitBlt(dc, shown.left, shown.top, shown.right - shown.left, shown.bottom - shown.top, g_sprite,
                       shown.left - handle.left, (selected ? 16 : 0) + shown.top - handle.top, SRCCOPY);
        }
        // Tested after drawing, so the first point at or beyond the lane's end still gets its
        // handle.
        if (p[a].time >= end)
            break;
    }
    // A pen must be out of the device context before it can be deleted.
    SelectObject(dc, oldPen);
    DeleteObject(pen);
}

// The falling set of the fade ramps (any non-null selector picks it).
const char kFallingRamps = 0;

// An effect's keyframes: a fade ramp per segment in the band above the first
// point, in the curve of the keyframe it starts at, the ramps falling and
// rising in turn (a Hold keeps the direction), and a round handle a point.
void drawEffectEnvelope(tENVELOPESET* s, tENVELOPE* e, HDC dc, const RECT& clip, bool current)
{
    const tYQVIDEOFILTERCACHE* fx = static_cast<const tYQVIDEOFILTERCACHE*>(e->effect);
    const LONG keys = fx && fx->keyframes ? fx->keyframes->count : 0;
    // The points and the keyframes are read with the same index, so the shorter of the two sets
    // the limit.
    const LONG n = envelope::pointCount(e) < keys ? envelope::pointCount(e) : keys;
    if (n <= 0)
        return;
    const tENVPOINT* p = envelope::points(e);
    // All ramps share the band of 8 pixels that ends at the first point's height, whatever the
    // values of later points.
    const LONG y0 = EnvLane_PointToDrawPixel(s, e, &p[0]).y;
    const NANOTIME end = s->laneStart + s->laneSpan;
    const bool clipEmpty = IsRectEmpty(&clip) != FALSE;
    bool falling = true;
    for (LONG i = 0; i < n; ++i) {
        const POINT at = EnvLane_PointToDrawPixel(s, e, &p[i]);
        if (at.x > clip.right)
            break;
        // The keyframes are found by the list's own item size, not by the size of the struct.
        const tYQVIDEOKEYFRAME* key =
            reinterpret_cast<const tYQVIDEOKEYFRAME*>(fx->keyframes->storage + (size_t)i * fx->keyframes->itemSize);
        // A curve word no ramp stands for (a damaged file) draws as linear:
        // the ramp call takes other shapes for a bitmap of the caller's.
        const int curve = key->curve >= 0 && key->curve <= 3 ? (int)key->curve : 0;
        const void* set = falling ? &kFallingRamps : nullptr;
        if (i + 1 < n) {
            const POINT next = EnvLane_PointToDrawPixel(s, e, &p[i + 1]);
            if (next.x >= clip.left && !clipEmpty) {
                const RECT band{at.x, y0 - 8, next.x, y0};
                VideoRamp_Draw(dc, &band, 0.0, 1.0, curve, set);
            }
        } else if (at.x < clip.right) {
            const RECT band{at.x, y0 - 8, clip.right, y0};
            // Nothing changes after the last keyframe, so the rest of the lane is drawn with curve
            // 1.
            VideoRamp_Draw(dc, &band, 0.0, 1.0, 1, set);
        }
        // With curves 0, 1, 0 the first ramp falls, the second is drawn as rising, and the third
        // rises too, since curve 1 did not turn the direction.
        if (curve != 1)
            falling = !falling;
        if (at.x + 4 >= clip.left)
            VideoRamp_DrawHandle(dc, at.x, at.y - 4, 7, 7, current && isSelected(s, i));
        if (p[i].time >= end)
            break;
    }
}

int loadText(UINT id, char* out, int size)
{
    // The buffer is a valid empty string even if the text can't be loaded.
    out[0] = '\0';
    return YqLoadString(App_GetLanguage(), id, out, size);
}

// A text of the language resources formatted with one number.
void printed(UINT id, int value, char* out, int size)
{
    char format[128];
    loadText(id, format, sizeof format);
    char wide[2048];
    // Formatted into a large buffer first; the copy below then cuts the text to the caller's size
    // and always ends it with a zero.
    YqPrintF(wide, format, value);
    snprintf(out, (size_t)size, "%s", wide);
}

// Percent texts of a signed value: positive, negative and zero strings.
void percentText(float value, UINT positive, UINT negative, UINT zero, char* out, int size)
{
    // The conversion cuts toward zero, so 0.004 shows the zero text. A negative value is passed
    // without its sign, because its text has its own wording: -0.5 gives 50 with the negative
    // string.
    const int p = (int)(value * 100.0f);
    if (p > 0)
        printed(positive, p, out, size);
    else if (p < 0)
        printed(negative, -p, out, size);
    else
        loadText(zero, out, size);
}

// The time format of the view the lane is drawn in, else of the Tracks view.
const _yqposfmt* timeFormatOf(const tENVELOPE* e)
{
    const tENVEDITCONTEXT* c = e->set ? static_cast<const tENVEDITCONTEXT*>(e->set->editContext) : nullptr;
    if (c && c->hwnd) {
        char cls[64] = "";
        GetClassNameA(c->hwnd, cls, sizeof cls);
        // The window's user data is taken for a view only when the class name proves that it is a
        // track view window; other windows may keep something else there.
        if (strcmp(cls, TRACKVIEW_CLASSNAME) == 0)
            if (auto* v = reinterpret_cast<tTRACKVIEW*>(GetWindowLongPtrA(c->hwnd, GWLP_USERDATA)))
                return &v->timeFormat;
    }
    return tracksTimeFormat();
}

}  // namespace

namespace trackview {

void gainText(float value, char* out, int size)
{
    if (value == 1.0f) {
        printed(62, 0, out, size);
        return;
    }
    // Must come before the logarithm, which has no finite value here.
    if (value <= 0.0f) {
        loadText(61, out, size);
        return;
    }
    // The result is in tenths of a decibel. The 0.1 makes up for results that fall just short of a
    // whole number, which the cut would lower by one. For 0.5 it is -60.2 - 0.1, cut to -60, thus
    // -6.0 dB.
    const double d = 200.0 * log10((double)value) + (value < 1.0f ? -0.1 : 0.1);
    const int n = (int)d;
    // From -60 dB down, the same text stands as for a gain of zero: 0.001 gives -600 and falls
    // under it.
    if (n > -600)
        printed(62, n, out, size);
    else
        loadText(61, out, size);
}

const _yqposfmt* tracksTimeFormat()
{
    // Built once, on the first call, and kept for the life of the program, so the returned pointer
    // stays valid.
    static const _yqposfmt fallback = [] {
        _yqposfmt f{};
        trackview::defaultTimeFormat(&f);
        return f;
    }();
    if (HTRACKVIEW v = MainFrame_GetTracksView())
        return &v->timeFormat;
    return &fallback;
}

bool isSelected(const tENVELOPESET* s, LONG i)
{
    // The range is half open: a start of 2 and a count of 3 select points 2, 3 and 4. It refers to
    // the current envelope only, so callers must check that themselves.
    return s->selCount > 0 && s->selStart >= 0 && i >= s->selStart && i < s->selStart + (LONG)s->selCount;
}

bool isVisible(const tENVELOPE* e) { return e && !(e->envFlags & envelope::kHidden); }

tENVELOPE* hotEnvelope(const tENVELOPESET* s)
{
    // The stored index may be out of date after envelopes were removed, so it is checked against
    // the count; a hidden envelope gives null as well.
    if (s->hotEnvelope < 0 || s->hotEnvelope >= envelope::envelopeCount(s))
        return nullptr;
    tENVELOPE* e = envelope::envelopeAt(s, s->hotEnvelope);
    return isVisible(e) ? e : nullptr;
}

}  // namespace trackview

BOOL EnvLane_CreateHandleSprite(void)
{
    // Later calls find the sprite ready and change nothing.
    if (g_sprite)
        return TRUE;
    HDC screen = GetDC(nullptr);
    g_sprite = CreateCompatibleDC(screen);
    // Made to match the screen, not the memory DC, since a new memory DC holds a monochrome bitmap
    // and the colours would be lost.
    g_spriteBitmap = g_sprite ? CreateCompatibleBitmap(screen, 8, 32) : nullptr;
    ReleaseDC(nullptr, screen);
    if (!g_spriteBitmap) {
        if (g_sprite)
            DeleteDC(g_sprite);
        // Back to null, so that the drawing code sees that there is no sprite and a later call can
        // try again.
        g_sprite = nullptr;
        return FALSE;
    }
    g_spriteOld = (HBITMAP)SelectObject(g_sprite, g_spriteBitmap);
    RECT black{0, 0, 8, 16}, white{0, 16, 8, 32};
    FillRect(g_sprite, &black, (HBRUSH)GetStockObject(BLACK_BRUSH));
    FillRect(g_sprite, &white, (HBRUSH)GetStockObject(WHITE_BRUSH));
    return TRUE;
}

void EnvLane_FreeHandleSprite(void)
{
    if (!g_sprite)
        return;
    // The old bitmap goes back first, as a bitmap can't be deleted while it is selected.
    SelectObject(g_sprite, g_spriteOld);
    DeleteObject(g_spriteBitmap);
    DeleteDC(g_sprite);
    g_sprite = nullptr;
    g_spriteBitmap = g_spriteOld = nullptr;
}

POINT EnvLane_PointToDrawPixel(const tENVELOPESET* s, const tENVELOPE* e, const tENVPOINT* p)
{
    const RECT& r = s->laneRect;
    // A point past the set's end is drawn at the end, so it stays visible and can be grabbed.
    const NANOTIME t = p->time >= s->length ? s->length : p->time;
    POINT out{timeToX(s, t), r.top};
    const double range = (double)e->maxValue - e->minValue;
    // One pixel stays free at the top and bottom. In a lane from 0 to 102 with values 0 to 2, the
    // value 0 lies at 101, 1 at 51 and 2 at 1. A lane 2 pixels high has no room for values and
    // keeps its top. An empty value range would divide by zero and is drawn at the bottom.
    if (r.bottom - r.top != 2)
        out.y = range > 0 ? clampPixel(r.bottom - 1 + (LONG)(((double)p->value - e->minValue) * (r.top - r.bottom + 2) /
                                                               range))
                          : clampPixel(r.bottom - 1);
    out.y = clampPixel(out.y);
    return out;
}

// Differs from EnvLane_PointToDrawPixel in two ways: the time is not held at the set's end, and
// the values use the full height of the lane, as EnvLane_PixelToPoint does.
POINT EnvLane_PointToPixel(const tENVELOPESET* s, const tENVELOPE* e, const tENVPOINT* p)
{
    const RECT& r = s->laneRect;
    POINT out{timeToX(s, p->time), r.top};
    const double range = (double)e->maxValue - e->minValue;
    if (r.top != r.bottom)
        out.y = range > 0 ? clampPixel(r.bottom + (LONG)(((double)p->value - e->minValue) * (r.top - r.bottom) / range))
                          : clampPixel(r.bottom);
    return out;
}

void EnvLane_PixelToPoint(const tENVELOPESET* s, const tENVELOPE* e, int x, int y, NANOTIME* time, float* value)
{
    const RECT& r = s->laneRect;
    double v = e->minValue;
    // The reverse of EnvLane_PointToPixel: the lane's bottom is the minimum and its top the
    // maximum. A lane without height gives the minimum.
    if (r.bottom > r.top)
        v = e->minValue + ((double)e->maxValue - e->minValue) * (y - r.bottom) / (double)(r.top - r.bottom);
    // The value is held within the envelope's range, but the time is not: an x left of the lane
    // gives a time before laneStart, and the caller has to limit it.
    if (v < e->minValue)
        v = e->minValue;
    if (v > e->maxValue)
        v = e->maxValue;
    NANOTIME t = s->laneStart;
    if (r.right > r.left)
        t = s->laneStart + (NANOTIME)((double)(x - r.left) * (double)s->laneSpan / (double)(r.right - r.left));
    if (time)
        *time = t;
    if (value)
        *value = (float)v;
}

void EnvelopeSet_Draw(tENVELOPESET* set, HDC dc, tENVEDITCONTEXT* context, const RECT* lane, NANOTIME laneStart,
                      NANOTIME laneSpan, const RECT* update)
{
    if (!set || !lane)
        return;
    // Stored before the early returns, because the hit tests, the redraw and the status text work
    // from the lane of the last drawing. A set that was never drawn has no valid lane for them.
    set->editContext = context;
    set->laneRect = *lane;
    set->laneStart = laneStart;
    set->laneSpan = laneSpan;
    const LONG count = envelope::envelopeCount(set);
    if (count == 0)
        return;
    RECT clip = *lane;
    if (update && !IntersectRect(&clip, update, lane))
        return;
    // Saving the state lets RestoreDC take back the clipping, which would otherwise affect
    // whatever is painted next.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, clip.left, clip.top, clip.right, clip.bottom);
    for (LONG i = 0; i < count; ++i) {
        tENVELOPE* e = envelope::envelopeAt(set, i);
        const bool current = i == set->currentEnvelope;
        // An effect's keyframes show as ramps; it keeps its own hidden flag.
        if (boundToEffectLane(e)) {
            if (!(e->envFlags & envelope::kHidden))
                drawEffectEnvelope(set, e, dc, clip, current);
            continue;
        }
        if (e->envType != envelope::kOrdinaryType)
            continue;
        // The flag is read from the settings at every drawing, so hit tests see the visibility as
        // last painted.
        refreshHidden(e);
        if ((e->envFlags & envelope::kHidden) || envelope::pointCount(e) == 0)
            continue;
        drawEnvelope(set, e, dc, kindColour(e->key), current ? 2 : 1, clip, current);
    }
    RestoreDC(dc, saved);
}

void EnvelopeSet_Redraw(tENVELOPESET* set)
{
    const tENVEDITCONTEXT* c = set ? static_cast<const tENVEDITCONTEXT*>(set->editContext) : nullptr;
    // Before the first drawing there is no context, so there is nothing to repaint.
    if (!c || !c->hwnd)
        return;
    InvalidateRect(c->hwnd, &set->laneRect, FALSE);
    // Paints at once instead of waiting for the message queue, so the picture keeps up with a
    // drag.
    UpdateWindow(c->hwnd);
}

LONG EnvLane_HitTestPoint(const tENVELOPESET* s, const tENVELOPE* e, int x, int y)
{
    // For an effect the sensitive area sits above the point: the shift makes it reach from the
    // point's own row to 9 pixels higher.
    if (boundToEffectLane(e))
        y += 5;
    const LONG n = envelope::pointCount(e);
    const tENVPOINT* p = n ? envelope::points(e) : nullptr;
    for (LONG i = 0; i < n; ++i) {
        const POINT at = EnvLane_PointToDrawPixel(s, e, &p[i]);
        // The box is 10 by 10 and half open. Where handles overlap, the earliest point wins.
        if (at.x >= x - 5 && at.x < x + 5 && at.y >= y - 5 && at.y < y + 5)
            return i;
    }
    return -1;
}

// Returns the index of the point at which the hit segment starts, or -1. The offset is the
// distance from the mouse to the line, so a drag can begin without a jump.
LONG EnvLane_HitTestLine(const tENVELOPESET* s, const tENVELOPE* e, int x, int y, LONG* offset)
{
    const LONG n = envelope::pointCount(e);
    if (n == 0)
        return -1;
    if (boundToEffectLane(e))
        y += 5;
    const tENVPOINT* p = envelope::points(e);
    const POINT last = EnvLane_PointToPixel(s, e, &p[n - 1]);
    // Right of the last point the line runs level, as it is drawn, and belongs to that point.
    if (x >= last.x && labs(y - last.y) <= 5) {
        if (offset)
            *offset = last.y - y;
        return n - 1;
    }
    LONG q = -1;
    POINT Q{};
    // Finds the first point to the right of x; the segment under the mouse then runs from the one
    // before it.
    for (LONG i = 1; i < n; ++i) {
        if (p[i].time < s->laneStart)
            continue;
        Q = EnvLane_PointToDrawPixel(s, e, &p[i]);
        if (Q.x > x) {
            q = i;
            break;
        }
    }
    if (q < 0)
        return -1;
    const POINT P = EnvLane_PointToDrawPixel(s, e, &p[q - 1]);
    // The first 5 pixels after a point are left to its handle and do not count as line.
    if (x < P.x + 5)
        return -1;
    LONG lineY;
    if (P.x == Q.x) {
        const LONG lo = P.y < Q.y ? P.y : Q.y, hi = P.y < Q.y ? Q.y : P.y;
        if (y < lo - 5 || y > hi + 5)
            return -1;
        if (offset)
            *offset = 0;
        return q - 1;
    }
    const double dx = (double)Q.x - P.x, dy = (double)Q.y - P.y;
    switch (p[q - 1].curve) {
    case 2: {
        const double f = (x - Q.x) / dx;
        lineY = Q.y - (LONG)(f * f * dy);
        break;
    }
    case -2: {
        const double f = (x - P.x) / dx;
        lineY = P.y + (LONG)(f * f * dy);
        break;
    }
    default:
        lineY = P.y + (LONG)(dy * (x - P.x) / dx);
        break;
    }
    // The tolerance is measured vertically, not at right angles to the line.
    if (labs(y - lineY) > 5)
        return -1;
    if (offset)
        *offset = lineY - y;
    return q - 1;
}

namespace trackview {

DWORD hitTestEnvelope(tENVELOPESET* s, LONG index, int x, int y)
{
    tENVELOPE* e = envelope::envelopeAt(s, index);
    if (!isVisible(e) || envelope::pointCount(e) == 0)
        return ENVHIT_NONE;
    const bool current = index == s->currentEnvelope;
    // Points are tested before the line, which passes through them and would otherwise hide them.
    const LONG point = EnvLane_HitTestPoint(s, e, x, y);
    if (point >= 0)
        return current && isSelected(s, point) ? ENVHIT_SELECTED : ENVHIT_POINT;
    if (EnvLane_HitTestLine(s, e, x, y, nullptr) < 0)
        return ENVHIT_NONE;
    // The selection must lie wholly within the existing points before it is used as an index. The
    // line between its first and last point then counts as selected, so the group can be dragged
    // there.
    if (current && s->selCount > 0 && s->selStart >= 0 && s->selStart + (LONG)s->selCount <= envelope::pointCount(e)) {
        const tENVPOINT* p = envelope::points(e);
        const LONG first = EnvLane_PointToPixel(s, e, &p[s->selStart]).x;
        const LONG last = EnvLane_PointToPixel(s, e, &p[s->selStart + s->selCount - 1]).x;
        if (x >= first && x <= last)
            return ENVHIT_SELECTED;
    }
    return ENVHIT_LINE;
}

}  // namespace trackview

DWORD EnvelopeSet_HitTest(tENVELOPESET* set, int x, int y, LONG index)
{
    if (!set)
        return ENVHIT_NONE;
    const LONG count = envelope::envelopeCount(set);
    const LONG current = set->currentEnvelope;
    // A negative index means a search through all envelopes, with the current one first, so it
    // wins where lines cross. An index from 0 up tests that envelope alone.
    const LONG first = index < 0 ? current : index;
    if (first >= 0 && first < count) {
        const DWORD hit = hitTestEnvelope(set, first, x, y);
        if (hit) {
            set->hotEnvelope = first;
            return hit;
        }
    }
    if (index >= 0) {
        // With no hit, the hot envelope falls back to the current one, so no earlier hover is left
        // behind.
        set->hotEnvelope = current;
        return ENVHIT_NONE;
    }
    for (LONG i = 0; i < count; ++i) {
        if (i == current)
            continue;
        const DWORD hit = hitTestEnvelope(set, i, x, y);
        if (hit) {
            set->hotEnvelope = i;
            return hit;
        }
    }
    set->hotEnvelope = current;
    return ENVHIT_NONE;
}

UINT EnvLane_CursorForHit(DWORD hitCode)
{
    switch (hitCode) {
    // 0x7F00 is the system's arrow, IDC_ARROW.
    case ENVHIT_NONE: return 0x7F00;
    case ENVHIT_POINT: return 176;
    // The Shift key is read at this moment, not from the message, so the cursor depends on the
    // key's state when it is asked for.
    case ENVHIT_LINE: return GetAsyncKeyState(VK_SHIFT) < 0 ? 178 : 223;
    case ENVHIT_SELECTED: return 225;
    default: return 0x7F00;
    }
}

int EnvEdit_FormatPointText(LPSTR buffer, int size, const tENVPOINT* point, const tENVELOPESET* set,
                            const tENVELOPE* envelope)
{
    const tENVEDITCONTEXT* c = set ? static_cast<const tENVEDITCONTEXT*>(set->editContext) : nullptr;
    // Emptied before the checks, so the caller can show the buffer even when the result is 0.
    if (size > 0)
        buffer[0] = '\0';
    if (!c || !c->statusTextProc || size <= 0)
        return 0;
    return c->statusTextProc(buffer, size, point, envelope);
}

BOOL EnvelopeSet_HitTestPoints(tENVELOPESET* set, int x, int y, DWORD hitCode, LPSTR buffer, int size)
{
    if (!set || (hitCode != ENVHIT_POINT && hitCode != ENVHIT_SELECTED))
        return FALSE;
    // Uses the hot envelope that EnvelopeSet_HitTest stored, so that call must come first, with
    // the same coordinates.
    tENVELOPE* e = hotEnvelope(set);
    if (!e)
        return FALSE;
    const LONG i = EnvLane_HitTestPoint(set, e, x, y);
    if (i < 0)
        return FALSE;
    // A copy, so that holding the time at the set's end changes the text and not the envelope. The
    // shown time then matches the place where the point is drawn.
    tENVPOINT shown = envelope::points(e)[i];
    if (shown.time > set->length)
        shown.time = set->length;
    EnvEdit_FormatPointText(buffer, size, &shown, set, e);
    return TRUE;
}

int EnvLane_FormatStatusText(LPSTR buffer, int size, const tENVPOINT* point, const tENVELOPE* e)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = '\0';
    if (!point || !e)
        return 0;
    const LONG k = e->key;
    char name[128] = "", value[128] = "";
    if (k == 0) {
        loadText(59, name, sizeof name);
        gainText(point->value, value, sizeof value);
    } else if (k == 1 || k == 2) {
        loadText(60, name, sizeof name);
        if (k == 1)
            percentText(point->value, 63, 65, 64, value, sizeof value);
        else
            percentText(point->value, 77, 78, 64, value, sizeof value);
    } else if (k >= 3 && k <= 28) {
        // Key 3 gives the letter A and key 28 gives Z.
        char format[128];
        loadText(166, format, sizeof format);
        char wide[2048];
        YqPrintF(wide, format, 'A' + (int)(k - 3));
        snprintf(name, sizeof name, "%s", wide);
        gainText(point->value, value, sizeof value);
    } else if (k >= 64 && k <= 95) {
        // Numbered from 1: key 64 is shown as 1 and key 95 as 32.
        printed(165, (int)(k - 63), name, sizeof name);
        gainText(point->value, value, sizeof value);
    } else if (k == 29) {
        loadText(167, name, sizeof name);
        printed(82, (int)(point->value * 100.0f), value, sizeof value);
    } else if (k == 30) {
        loadText(168, name, sizeof name);
        percentText(point->value, 79, 80, 81, value, sizeof value);
    } else {
        // A kind without a name gives 0 and leaves the buffer empty.
        return 0;
    }
    char time[128] = "";
    // Point times count from the start of their set, so its start time is added to show the place
    // on the timeline.
    const NANOTIME start = e->set ? e->set->startTime : 0;
    YqNanoTimeToText(time, timeFormatOf(e), point->time + start, FALSE);
    const int n = snprintf(buffer, (size_t)size, "%s %s %s", name, time, value);
    // snprintf returns the length that the full text would need. If it was cut, the length really
    // stored is size - 1.
    return n < 0 ? 0 : (n < size ? n : size - 1);
}

void EnvLane_DrawFeedbackBox(HWND window, int x, int y, int below, LPCSTR text, RECT* box)
{
    // Emptied first, so the caller sees an empty box whenever nothing was drawn.
    if (box)
        SetRectEmpty(box);
    if (!window || !text || !text[0])
        return;
    HDC dc = GetDC(window);
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(100));
    SIZE ext{};
    const int length = (int)strlen(text);
    GetTextExtentPoint32A(dc, text, length, &ext);
    RECT client;
    GetClientRect(window, &client);
    int tx = x, ty = y + below;
    // Moved left only if the window can hold the box at all. With a right edge of 300 and a text
    // 60 wide, an x of 280 becomes 237.
    if (tx + ext.cx + 3 > client.right && client.right - client.left > ext.cx + 6)
        tx = client.right - ext.cx - 3;
    // With no room below, the box goes above y, but not past the window's top, so it does not
    // vanish in a low window.
    if (ty + ext.cy + 2 > client.bottom) {
        ty = y - ext.cy - 2;
        if (ty < client.top)
            ty = client.top;
    }
    // The black box is one pixel larger on each side than the area filled with the tooltip colour,
    // which leaves a thin frame around the text.
    RECT r{tx - 3, ty - 2, tx + ext.cx + 3, ty + ext.cy + 2};
    FillRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
    RECT inside{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
    SetBkColor(dc, GetSysColor(COLOR_INFOBK));
    SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
    ExtTextOutA(dc, tx, ty, ETO_CLIPPED | ETO_OPAQUE, &inside, text, (UINT)length, nullptr);
    // The old font goes back before the device context is released.
    SelectObject(dc, oldFont);
    ReleaseDC(window, dc);
    // Tells the caller which area was painted, so that it can be repainted to remove the box.
    if (box)
        *box = r;
}

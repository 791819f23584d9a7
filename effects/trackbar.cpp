// trackbar.cpp - the library's trackbar: a thumb along a channel with two
// arrow buttons, tick marks and an optional audio or octave taper; it
// notifies its parent like a scroll bar.
#include <cstdio>

#include "controls.h"
#include "controlset.h"
#include "slider.h"

namespace corv {

namespace {

bool trueColour(HDC dc) { return Slider_TrueColour(dc); }
void fill(HDC dc, const RECT& r, COLORREF c) { Slider_Fill(dc, r, c); }

void frame(HDC dc, const RECT& r, int colorIndex)
{
    HBRUSH b = GetSysColorBrush(colorIndex);
    FrameRect(dc, &r, b);
}

// Derives the whole geometry from the style and the client size. A horizontal 200 x 24 control
// with a 10-pixel thumb, normal channel and arrows has d = 3 and side = 8. Its channel is first
// {3, 8, 197, 15}; the arrows take {183, 7, 200, 16}, the channel's right end drops to 180, and
// 177 - 2 * 2 = 173 pixels remain usable.
void layout(SliderState* s)
{
    DWORD st = s->style;
    bool thin = (st & 0x300) == TRKS_THINCHANNEL;
    s->noChannel = (st & 0x300) == 0x300;
    s->noTicks = (st & 0xF000) == 0;
    s->noArrows = (st & 0x0C00) == TRKS_NOARROWS;
    s->thumbLength = (st & TRKS_SHORTTHUMB) ? 8 : 10;
    s->thickness = thin ? 10 : 8;
    s->insetAlong = s->insetAcross = thin ? 1 : 2;
    s->thumbInsetX = s->thumbInsetY = 2;
    // Together with the inset this leaves half a thumb before the first usable pixel, which gives
    // a thumb centred there room inside the client area.
    int d = s->thumbLength / 2 - s->insetAlong;
    int W = s->client.right - s->client.left, H = s->client.bottom - s->client.top;
    int across = s->vertical ? W : H, length = s->vertical ? H : W;
    int side = (across - s->thickness) / 2;
    int extra = thin ? 0 : 1;
    SetRectEmpty(&s->arrows);
    if (s->vertical) {
        s->channel = RECT{side, d, W - side - extra, H - d};
        if (!s->noArrows) {
            // Uses the channel's full lower end, so it must be computed before the next line
            // shortens the channel. The horizontal branch has the same order.
            s->arrows = RECT{s->channel.left - 1, s->channel.bottom - 17 + d, s->channel.right + 1, s->channel.bottom + d};
            s->channel.bottom -= 17;
        }
    } else {
        s->channel = RECT{d, side, W - d, H - side - extra};
        if (!s->noArrows) {
            s->arrows = RECT{s->channel.right - 17 + d, s->channel.top - 1, s->channel.right + d, s->channel.bottom + 1};
            s->channel.right -= 17;
        }
    }
    s->tickLength = side;
    int channelLength = s->vertical ? s->channel.bottom - s->channel.top : s->channel.right - s->channel.left;
    s->usable = channelLength - 2 * s->insetAlong;
    // Covers a control too thin for the channel, too short for thumb and arrows, or without a
    // usable pixel. Painting then stops after the background and hit testing finds nothing.
    s->tooSmall = across < s->thickness || length < s->thumbLength + (s->noArrows ? 0 : 17) || s->usable < 1;
    if (s->tooSmall)
        s->usable = 0;
    // True when the usable length has at least one pixel per step: 173 pixels serve a range of 0
    // to 100. The cast keeps the difference of two extreme limits from overflowing.
    s->noSlow = s->usable >= (long long)s->maximum - s->minimum;
    // Comes last, when the channel and the usable length have their new values.
    Slider_PlaceThumb(s);
}

// The arrows and the thumb are tested before the paging areas, which take whatever is left. Only
// the position along the channel matters for paging, so a click on the ticks beside it pages too.
int hitTest(const SliderState* s, int x, int y)
{
    if (s->tooSmall || s->inactive)
        return kPartNone;
    POINT p{x, y};
    if (!PtInRect(&s->client, p))
        return kPartNone;
    if (!s->noArrows && PtInRect(&s->arrows, p)) {
        if (s->vertical)
            return y < (s->arrows.top + s->arrows.bottom) / 2 ? kPartLineUp : kPartLineDown;
        return x < (s->arrows.left + s->arrows.right) / 2 ? kPartLineUp : kPartLineDown;
    }
    if (PtInRect(&s->thumb, p))
        return kPartThumb;
    // The paging area reaches half a thumb past each channel end, and its lower or right limit is
    // exclusive. The side of the thumb decides the direction.
    if (s->vertical) {
        if (y < s->channel.top - s->thumbLength / 2 || y >= s->channel.bottom + s->thumbLength / 2)
            return kPartNone;
        return y < s->thumb.top ? kPartPageUp : kPartPageDown;
    }
    if (x < s->channel.left - s->thumbLength / 2 || x >= s->channel.right + s->thumbLength / 2)
        return kPartNone;
    return x < s->thumb.left ? kPartPageUp : kPartPageDown;
}

// The results equal the scroll bar codes, from SB_LINEUP (0) and SB_LINEDOWN (1) to SB_TOP (6) and
// SB_BOTTOM (7). Left and Up step the same way whatever the orientation; -1 stands for any other
// key.
int keyCode(const SliderState*, WPARAM key)
{
    switch (key) {
    case VK_PRIOR: return 2;
    case VK_NEXT: return 3;
    case VK_HOME: return 6;
    case VK_END: return 7;
    case VK_LEFT:
    case VK_UP: return 0;
    case VK_RIGHT:
    case VK_DOWN: return 1;
    }
    return -1;
}

// There is no linear case: without the octave style the audio curve is used, so a caller must
// decide beforehand whether a taper applies.
int taper(const SliderState* s, int value, bool inverse)
{
    if (s->style & TRKS_OCTAVE)
        return inverse ? Taper_OctaveInverse(value) : Taper_Octave(value);
    return inverse ? Taper_AudioInverse(value) : Taper_Audio(value);
}

// The metrics are read at the first call and shared by every trackbar afterwards, so later changes
// to them are not seen here. The array is static and must not be freed.
const int* slowMetrics()
{
    static int m[4];
    static bool read = false;
    if (!read) {
        m[0] = Controls_GetMetric(4);
        m[1] = Controls_GetMetric(5);
        m[2] = Controls_GetMetric(6);
        m[3] = Controls_GetMetric(7);
        read = true;
    }
    return m;
}

// One etched tick: a frame-coloured line with a highlight beside it.
void tick(HDC dc, const SliderState* s, int at, int from, int to)
{
    // A vertical trackbar has horizontal ticks, so the position is a y there and an x otherwise.
    if (s->vertical) {
        Slider_Line(dc, from, at, to, at, COLOR_WINDOWFRAME);
        Slider_Line(dc, from, at + 1, to, at + 1, COLOR_BTNHIGHLIGHT);
    } else {
        Slider_Line(dc, at, from, at, to, COLOR_WINDOWFRAME);
        Slider_Line(dc, at + 1, from, at + 1, to, COLOR_BTNHIGHLIGHT);
    }
}

void paintTicks(SliderState* s, HDC dc)
{
    // Marks both limits and a middle: zero if the range spans it, as in -60 to 12, or else the
    // halfway value, 50 for 0 to 100. Halving the difference avoids adding two large limits.
    int marks[3] = {Slider_ValueToPixel(s, s->minimum), Slider_ValueToPixel(s, s->maximum),
                    Slider_ValueToPixel(s, (s->minimum < 0 && 0 < s->maximum) ? 0
                                                                            : s->minimum + (s->maximum - s->minimum) / 2)};
    // Leaves a gap on each side of the tick. With 8 pixels beside the channel the length is 6, and
    // a channel from 8 to 15 gets ticks from 1 to 7 and from 16 to 22, ends exclusive.
    int len = s->tickLength - 2;
    if (len < 1)
        return;
    int nearStart = s->vertical ? s->channel.left - 1 - len : s->channel.top - 1 - len;
    int farStart = s->vertical ? s->channel.right + 1 : s->channel.bottom + 1;
    for (int m : marks) {
        tick(dc, s, m, nearStart, nearStart + len);
        tick(dc, s, m, farStart, farStart + len);
    }
}

void paintThumb(SliderState* s, HDC dc)
{
    RECT t = s->thumb;
    // The gradient needs a true-colour device; elsewhere the plain bevelled thumb below is drawn
    // even with the shaded style.
    if (s->style & TRKS_SHADEDTHUMB && trueColour(dc)) {
        COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW);
        COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT);
        COLORREF halfShadow = RGB(GetRValue(shadow) / 2, GetGValue(shadow) / 2, GetBValue(shadow) / 2);
        COLORREF light = RGB((GetRValue(hi) + 255) / 2, (GetGValue(hi) + 255) / 2, (GetBValue(hi) + 255) / 2);
        // The frame without its corner pixels.
        Slider_Line(dc, t.left + 1, t.top, t.right - 1, t.top, COLOR_WINDOWFRAME);
        Slider_Line(dc, t.left + 1, t.bottom - 1, t.right - 1, t.bottom - 1, COLOR_WINDOWFRAME);
        Slider_Line(dc, t.left, t.top + 1, t.left, t.bottom - 1, COLOR_WINDOWFRAME);
        Slider_Line(dc, t.right - 1, t.top + 1, t.right - 1, t.bottom - 1, COLOR_WINDOWFRAME);
        int n = t.bottom - t.top - 2;
        for (int i = 0; i < n; ++i) {
            // Falls from 1 in the first row to 1/n in the last; four rows give 1, 0.75, 0.5 and
            // 0.25.
            double f = 1.0 - double(i) / n;
            RECT row{t.left + 1, t.top + 1 + i, t.right - 1, t.top + 2 + i};
            fill(dc, row, Slider_Mix(face, halfShadow, f));
            // The first and last rows and the outer columns keep the first gradient, which leaves
            // a one-pixel edge around the second.
            if (i > 0 && i < n - 1) {
                RECT inner{t.left + 2, row.top, t.right - 2, row.bottom};
                fill(dc, inner, Slider_Mix(light, shadow, f));
            }
        }
        return;
    }
    fill(dc, t, GetSysColor(COLOR_BTNFACE));
    frame(dc, t, COLOR_WINDOWFRAME);
    Slider_Line(dc, t.left + 1, t.top + 1, t.right - 1, t.top + 1, COLOR_BTNHIGHLIGHT);
    Slider_Line(dc, t.left + 1, t.top + 1, t.left + 1, t.bottom - 1, COLOR_BTNHIGHLIGHT);
    Slider_Line(dc, t.left + 1, t.bottom - 2, t.right - 1, t.bottom - 2, COLOR_BTNSHADOW);
    Slider_Line(dc, t.right - 2, t.top + 1, t.right - 2, t.bottom - 1, COLOR_BTNSHADOW);
}

// A small triangle pointing to the button's end: left/right or up/down.
void triangle(HDC dc, const RECT& b, int direction, bool enabled)
{
    int cx = (b.left + b.right) / 2, cy = (b.top + b.bottom) / 2;
    POINT p[3];
    switch (direction) {
    case 0: p[0] = {cx + 1, cy - 3}; p[1] = {cx + 1, cy + 3}; p[2] = {cx - 2, cy}; break;  // left
    case 1: p[0] = {cx - 1, cy - 3}; p[1] = {cx - 1, cy + 3}; p[2] = {cx + 2, cy}; break;  // right
    case 2: p[0] = {cx - 3, cy + 1}; p[1] = {cx + 3, cy + 1}; p[2] = {cx, cy - 2}; break;  // up
    default: p[0] = {cx - 3, cy - 1}; p[1] = {cx + 3, cy - 1}; p[2] = {cx, cy + 2}; break;  // down
    }
    // Stock pen and brush are recoloured through the DC, so nothing is created or deleted here;
    // only the previous objects must be selected back.
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(DC_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(DC_BRUSH));
    if (enabled) {
        SetDCPenColor(dc, RGB(0, 0, 0));
        SetDCBrushColor(dc, RGB(0, 0, 0));
        Polygon(dc, p, 3);
    } else {
        // The disabled look is a highlight copy one pixel down and right with the shadow triangle
        // over it. Drawn the other way round, the highlight would cover the shadow.
        POINT q[3] = {{p[0].x + 1, p[0].y + 1}, {p[1].x + 1, p[1].y + 1}, {p[2].x + 1, p[2].y + 1}};
        SetDCPenColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        SetDCBrushColor(dc, GetSysColor(COLOR_BTNHIGHLIGHT));
        Polygon(dc, q, 3);
        SetDCPenColor(dc, GetSysColor(COLOR_BTNSHADOW));
        SetDCBrushColor(dc, GetSysColor(COLOR_BTNSHADOW));
        Polygon(dc, p, 3);
    }
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
}

// Splits the arrow area into two buttons that overlap by one pixel, so that they share a frame
// line: 183 to 200 has its middle at 191, the last column of the first and the first of the
// second.
void paintArrows(SliderState* s, HDC dc, bool enabled)
{
    RECT a = s->arrows;
    RECT b[2];
    if (s->vertical) {
        int mid = (a.top + a.bottom) / 2;
        b[0] = RECT{a.left, a.top, a.right, mid + 1};
        b[1] = RECT{a.left, mid, a.right, a.bottom};
    } else {
        int mid = (a.left + a.right) / 2;
        b[0] = RECT{a.left, a.top, mid + 1, a.bottom};
        b[1] = RECT{mid, a.top, a.right, a.bottom};
    }
    for (int i = 0; i < 2; ++i) {
        RECT r = b[i];
        fill(dc, r, GetSysColor(COLOR_BTNFACE));
        frame(dc, r, COLOR_WINDOWFRAME);
        RECT in{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1};
        if (s->pressed[i]) {
            Slider_Line(dc, in.left, in.top, in.right, in.top, COLOR_BTNSHADOW);
            Slider_Line(dc, in.left, in.top, in.left, in.bottom, COLOR_BTNSHADOW);
            // Shifts the triangle by a pixel with the sunken edge, so the button appears to move
            // when pressed.
            OffsetRect(&in, 1, 1);
        } else {
            Slider_Line(dc, in.left, in.top, in.right, in.top, COLOR_BTNHIGHLIGHT);
            Slider_Line(dc, in.left, in.top, in.left, in.bottom, COLOR_BTNHIGHLIGHT);
            Slider_Line(dc, in.left, in.bottom - 1, in.right, in.bottom - 1, COLOR_BTNSHADOW);
            Slider_Line(dc, in.right - 1, in.top, in.right - 1, in.bottom, COLOR_BTNSHADOW);
        }
        // Directions 0 and 1 are left and right, 2 and 3 up and down, so the button index is
        // simply added to the base.
        triangle(dc, in, s->vertical ? 2 + i : i, enabled);
    }
}

// Paints from back to front, so the thumb covers the channel. An inactive or disabled trackbar
// shows no thumb, and a disabled one also gets embossed arrows.
void paint(SliderState* s, HDC dc)
{
    FillRect(dc, &s->client, Slider_Background(s->window, dc));
    if (s->tooSmall)
        return;
    bool enabled = IsWindowEnabled(s->window) != FALSE;
    if (!s->noTicks)
        paintTicks(s, dc);
    if (!s->noChannel)
        Slider_PaintChannel(s, dc, s->vertical);
    if (!s->inactive && enabled)
        paintThumb(s, dc);
    if (!s->noArrows)
        paintArrows(s, dc, enabled);
}

// The table through which the shared slider code reaches this control's layout, hit test,
// painting, keys and taper; the order of the entries must match the fields of SliderKind.
const SliderKind kTrackbar = {layout, hitTest, paint, keyCode, taper, slowMetrics, false};

// A window procedure has no parameter for the kind of slider, so this wrapper supplies the table.
LRESULT CALLBACK trackbarProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    return Slider_WndProc(&kTrackbar, w, msg, wp, lp);
}

const ControlClassEntry kEntry(kTrackbarClass, Trackbar_Register, Trackbar_Unregister);

}  // namespace

// The table is static, so the pointer stays valid and the caller does not own it.
const SliderKind* Trackbar_Kind() { return &kTrackbar; }

int Trackbar_ScrollPos(UINT message, int code, HWND trackbar, int lineStep, int pageStep)
{
    return Slider_ScrollPos(message, code, trackbar, lineStep, pageStep, false);
}

BOOL Trackbar_Register(HINSTANCE module, const char* className)
{
    return Slider_RegisterClass(module, className, trackbarProc);
}

// Name and module must be those used to register. Windows refuses while a window of the class
// still exists, so those have to be destroyed first.
void Trackbar_Unregister(HINSTANCE module, const char* className) { UnregisterClassA(className, module); }

}  // namespace corv

// cdposition.cpp - the compact disc position control: a disc seen from
// above with the part between two positions drawn as a spiral track from
// the inside out.  Positions are CD frames from 0 to 351000.
#include "controlkit.h"
#include <math.h>

namespace talunk {
namespace controls {
namespace {

// Keeps a 256 by 256 picture of a disc in memory and adds tracks to it as messages ask; painting
// only scales this picture to the window. A position becomes a ring radius and an angle, and a
// track is drawn ring by ring, clipped to the disc region. Each track leaves its end as the
// current position, so the next one can go on from there. resetDisc must run before the first
// track, since it makes the region and the blank disc.
constexpr int kImage = 256;
constexpr int kCentre = 127;
constexpr int kInnerRing = 37;
constexpr LONG kLastFrame = 351000;

// The first position of each ring from the innermost (radius 37) out; the
// last entry closes ring 125 for positions past the end of the disc.
const LONG kRings[] = {
    0,      1806,   3660,   5563,   7521,   9527,   11581,  13684,  15842,  18048,  20302,  22612,  24970,
    27376,  29830,  32339,  34897,  37503,  40165,  42874,  45632,  48438,  51299,  54209,  57166,  60171,
    63233,  66342,  69499,  72713,  75974,  79283,  82640,  86053,  89514,  93023,  96588,  100201, 103862,
    107570, 111335, 115148, 119008, 122925, 126890, 130902, 134963, 139079, 143243, 147456, 151724, 156040,
    160405, 164817, 169285, 173801, 178365, 182985, 187653, 192369, 197133, 201953, 206820, 211736, 216708,
    221727, 226795, 231911, 237082, 242302, 247569, 252892, 258264, 263683, 269150, 274674, 280245, 285864,
    291531, 297254, 303025, 308844, 314719, 320642, 326613, 332631, 338706, 344829, 351000, 1000000};
constexpr int kRingEntries = (int)(sizeof(kRings) / sizeof(kRings[0]));

struct CdControl {
    HWND window;
    HFONT font;
    HBITMAP image;
    HRGN disc;
    COLORREF track;
    LONG position;
};

CdControl* cdOf(HWND w) { return (CdControl*)GetWindowLongPtrA(w, GWLP_USERDATA); }

LONG clampFrame(LONG p) { return p < 0 ? 0 : (p > kLastFrame ? kLastFrame : p); }

// Where a position lies: its radius and its angle in whole degrees.
struct Place {
    int radius;
    int angle;
};

// Expects a position of at least 0, which clampFrame ensures. Frame 5000 lies in entry 2 (3660 to
// 5563): radius 39 and angle 1340 * 360 / 1903 = 253. Frame 351000 is at radius 125, angle 0.
Place place(LONG p)
{
    // The last ring whose first position is at most p.
    int lo = 0, hi = kRingEntries - 2;
    while (lo < hi) {
        // Rounded up so that lo = mid moves on: with lo 5 and hi 6, rounding down would give 5
        // again and could loop for ever.
        const int mid = (lo + hi + 1) / 2;
        if (kRings[mid] <= p)
            lo = mid;
        else
            hi = mid - 1;
    }
    const LONG span = kRings[lo + 1] - kRings[lo];
    return {lo + kInnerRing, (int)((LONGLONG)(p - kRings[lo]) * 360 / span)};
}

// Angle 0 is the bottom of the ring, as y grows downwards, and angles grow counter-clockwise on
// the screen: radius 37 gives 127,164 at 0 and 164,127 at 90.
POINT pointAt(int radius, int angle)
{
    const double a = angle * 3.14159265358979323846 / 180.0;
    return {kCentre + (int)lround(radius * sin(a)), kCentre + (int)lround(radius * cos(a))};
}

// The arc of a ring drawn counter-clockwise on the screen between two
// angles; equal points give the whole circle.
void ringArc(HDC dc, int radius, POINT from, POINT to)
{
    // Arc uses the points only as directions from the centre and follows the DC's arc direction,
    // which drawTrack sets. For radius 37 the box runs from 89 to 166.
    Arc(dc, 126 - radius, 126 - radius, 129 + radius, 129 + radius, from.x, from.y, to.x, to.y);
}

void frameRegion(HDC dc, HRGN region)
{
    HBRUSH shadow = CreateSolidBrush(GetSysColor(COLOR_BTNSHADOW));
    FrameRgn(dc, region, shadow, 1, 1);
    DeleteObject(shadow);
}

// Runs paint with the disc image selected into a memory DC.
template <class Paint> void onImage(CdControl* c, Paint paint)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, c->image);
    paint(dc);
    SelectObject(dc, old);
    DeleteDC(dc);
}

// Also puts the track colour back to the system highlight colour, so one set by YQCD_SETCOLOR is
// lost. The region is built once and reused.
void resetDisc(CdControl* c)
{
    if (!c->disc) {
        c->disc = CreateEllipticRgn(1, 1, 255, 255);
        HRGN hole = CreateEllipticRgn(91, 91, 165, 165);
        CombineRgn(c->disc, c->disc, hole, RGN_DIFF);
        DeleteObject(hole);
    }
    onImage(c, [c](HDC dc) {
        fillRect(dc, RECT{0, 0, kImage, kImage}, COLOR_BTNFACE);
        FillRgn(dc, c->disc, GetSysColorBrush(COLOR_WINDOW));
        frameRegion(dc, c->disc);
        HRGN centre = CreateEllipticRgn(109, 109, 147, 147);
        frameRegion(dc, centre);
        DeleteObject(centre);
    });
    c->track = GetSysColor(COLOR_HIGHLIGHT);
    c->position = 0;
    InvalidateRect(c->window, nullptr, FALSE);
}

void drawTrack(CdControl* c, LONG start, LONG end)
{
    start = clampFrame(start);
    end = clampFrame(end);
    Place s = place(start), e = place(end);
    c->position = end;
    // Two points that fall together would make Arc draw a whole circle, so close angles are moved
    // apart by 5 degrees. Start and end both at frame 5000 give 253 and 258, a short arc; an end
    // at frame 351000 gets angle 5 instead of 0.
    if (s.angle >= 355)
        s.angle -= 5;
    if (e.angle < 5)
        e.angle += 5;
    if (s.radius == e.radius && s.angle >= e.angle && s.angle < e.angle + 5)
        e.angle += 5;
    onImage(c, [&](HDC dc) {
        HPEN pen = CreatePen(PS_SOLID, 2, c->track);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        SelectClipRgn(dc, c->disc);
        SetArcDirection(dc, AD_COUNTERCLOCKWISE);
        if (s.radius == e.radius) {
            ringArc(dc, s.radius, pointAt(s.radius, s.angle), pointAt(e.radius, e.angle));
        } else {
            const POINT sBottom = pointAt(s.radius, 0);
            // The first ring runs on to the bottom, where a ring ends and the next begins; on ring
            // 37 both points are the bottom and the whole ring is drawn.
            ringArc(dc, s.radius, s.radius == kInnerRing ? sBottom : pointAt(s.radius, s.angle), sBottom);
            for (int r = s.radius + 1; r < e.radius; ++r) {
                const POINT bottom = pointAt(r, 0);
                ringArc(dc, r, bottom, bottom);
            }
            ringArc(dc, e.radius, pointAt(e.radius, 0), pointAt(e.radius, e.angle));
        }
        SelectClipRgn(dc, nullptr);
        // Tracks on the rings next to the hole or the rim can cover the outline, so it is drawn
        // again.
        if (s.radius <= kInnerRing + 2 || e.radius >= 125)
            frameRegion(dc, c->disc);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
    });
    InvalidateRect(c->window, nullptr, FALSE);
}

void paintCd(CdControl* c, HDC dc)
{
    RECT client;
    GetClientRect(c->window, &client);
    const int side = client.right < client.bottom ? client.right : client.bottom;
    HDC image = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(image, c->image);
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchBlt(dc, 0, 0, side, side, image, 0, 0, kImage, kImage, SRCCOPY);
    SelectObject(image, old);
    DeleteDC(image);
    // What the square leaves of the client shows the window colour.
    fillRect(dc, RECT{side, 0, client.right, client.bottom}, COLOR_WINDOW);
    // Only side wide, since the right strip already has the full height: at 100 by 60 that strip
    // is 40 wide and this one is empty.
    fillRect(dc, RECT{0, side, side, client.bottom}, COLOR_WINDOW);
}

LRESULT CALLBACK cdProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    CdControl* c = cdOf(w);
    switch (msg) {
    case WM_CREATE: {
        c = (CdControl*)LocalAlloc(LPTR, sizeof(CdControl));
        if (!c)
            return -1;
        c->window = w;
        HDC screen = GetDC(nullptr);
        // Made from the screen DC, as a bitmap compatible with a fresh memory DC would be
        // monochrome.
        c->image = CreateCompatibleBitmap(screen, kImage, kImage);
        ReleaseDC(nullptr, screen);
        if (!c->image) {
            // The record is not yet in the user data, so the WM_NCDESTROY that follows the -1
            // finds null and does not free it again.
            LocalFree(c);
            return -1;
        }
        SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)c);
        resetDisc(c);
        const CREATESTRUCTA* cs = (const CREATESTRUCTA*)lp;
        if (cs->lpszName)
            DefWindowProcA(w, WM_SETTEXT, 0, (LPARAM)cs->lpszName);
        return 0;
    }
    case WM_NCDESTROY:
        if (c) {
            if (c->image)
                DeleteObject(c->image);
            if (c->disc)
                DeleteObject(c->disc);
            SetWindowLongPtrA(w, GWLP_USERDATA, 0);
            LocalFree(c);
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (c)
            paintCd(c, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (c)
            paintCd(c, (HDC)wp);
        return 0;
    case WM_ERASEBKGND: return 0;
    case WM_SETTEXT: InvalidateRect(w, nullptr, FALSE); break;
    case WM_SETFONT:
        if (c)
            c->font = (HFONT)wp;
        return 0;
    case WM_GETFONT: return c ? (LRESULT)c->font : 0;
    // Lets mouse input fall through to a window of the same thread below.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case YQCD_SETPOS:
        if (!c)
            return 0;
        // Moves the position without drawing; the next YQCD_DRAWTO starts here.
        c->position = clampFrame((LONG)lp);
        if (wp)
            InvalidateRect(w, nullptr, FALSE);
        return c->position;
    case YQCD_GETPOS: return c ? c->position : 0;
    case YQCD_RESET:
        if (!c)
            return 0;
        resetDisc(c);
        return c->position;
    case YQCD_SETCOLOR: {
        if (!c)
            return 0;
        const COLORREF old = c->track;
        // Applies to later tracks; those already in the image keep their colour.
        c->track = (COLORREF)lp;
        return old;
    }
    case YQCD_GETCOLOR: return c ? c->track : 0;
    case YQCD_DRAWTO:
        if (!c)
            return 0;
        drawTrack(c, c->position, (LONG)wp);
        return c->position;
    case YQCD_DRAWRANGE:
        if (!c)
            return 0;
        // The start comes in lp and the end in wp.
        drawTrack(c, (LONG)lp, (LONG)wp);
        return c->position;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

bool registerCdControl(HINSTANCE instance)
{
    return registerClassOf(instance, YQKRN_CDCONTROL_CLASS, cdProc, CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW, 0,
                           (HBRUSH)(COLOR_WINDOW + 1));
}

void unregisterCdControl(HINSTANCE instance) { UnregisterClassA(YQKRN_CDCONTROL_CLASS, instance); }

}  // namespace controls
}  // namespace talunk

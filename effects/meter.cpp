// meter.cpp - the library's level meter: one or two channel bars with peak
// and valley holds, clip holds with value boxes, a dB or linear scale with
// labels, solid or gradient faces and a context menu of ranges; as a child
// window or drawn by a host window through the instance operations.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "controls.h"
#include "controlset.h"

namespace corv {

namespace {

// Private run-time bits kept in m->state, apart from the public MTRS_ bits in m->style. Some are
// copied from the style in initMeter, some follow messages, and kStateOneBox and
// kStateTicksBothSides are worked out again at each buildFace.
enum : DWORD {
    // Layout code tests this bit, not MTRS_VERTICAL, because meterResize can override the style
    // when MTRS_BYSHAPE is set.
    kStateVertical = 0x01,
    kStateShortText = 0x02,
    // With this bit set, the LONG fields level, peak, valley, clipHold and clipLevel carry the bit
    // pattern of a float instead of an integer.
    kStateFloat = 0x04,
    kStateInstance = 0x08,
    kStateTrueColour = 0x10,
    kStateTransparentText = 0x40,
    kStateTallBox = 0x80,
    kStateOneBox = 0x100,
    kStateTicksBothSides = 0x200,
};

// The eight range commands are consecutive and index kRangeDivisors: 40003 is index 2 and so picks
// 128. A new range needs both an id before kCmdFullRange and a table entry.
enum : UINT {
    kCmdRangeFirst = 40001,
    kCmdFullRange = 40009,
    kCmdLabels = 40010,
    kCmdResetClip = 40011,
    kCmdHoldPeaks = 40012,
    kCmdHoldValleys = 40013,
};
// A divisor d selects a display from 1/d of full scale up to full scale on a dB meter. Entries
// above a meter's maximum are removed from its menu.
const LONG kRangeDivisors[8] = {4, 16, 128, 1024, 8192, 32768, 1048576, 8388608};
constexpr int kMenuId = 161;

HINSTANCE g_module = nullptr;
DWORD g_holdTime = 700;
HDC g_sharedDc = nullptr;
int g_meters = 0;

// Copies the bits without converting the value. Non-negative floats keep their order when their
// bits are compared as integers, and negative floats give a negative LONG, so setLevel and the
// hold comparisons serve both number formats.
LONG floatBits(float f)
{
    LONG v;
    memcpy(&v, &f, sizeof v);
    return v;
}

float bitsFloat(LONG v)
{
    float f;
    memcpy(&f, &v, sizeof f);
    return f;
}

// NUMCOLORS is -1 on displays with more than 8 bits per pixel. The answer decides whether
// MTRS_GRADIENT takes effect; without it the face falls back to solid bands.
bool isTrueColour()
{
    HDC dc = GetDC(nullptr);
    int colours = dc ? GetDeviceCaps(dc, NUMCOLORS) : 0;
    if (dc)
        ReleaseDC(nullptr, dc);
    return colours == -1;
}

bool vertical(const MeterState* m) { return (m->state & kStateVertical) != 0; }
// A reduction meter swaps the lit and unlit parts in drawAt, and its clip hold normally keeps the
// lowest level instead of the highest.
bool reduction(const MeterState* m) { return (m->style & MTRS_REDUCTION) != 0; }

// Call this after any change to something painted into the face: size, range, style, labels,
// channel count or system colours. drawMeter builds a new face at the next draw. The bitmap must
// not be selected into a DC at this point, which is why buildFace and drawAt put the old bitmap
// back.
void discardFace(MeterState* m)
{
    if (m->faceBitmap)
        DeleteObject(m->faceBitmap);
    m->faceBitmap = nullptr;
}

// The low word of wp is the sender's "paint now" flag. Instances are skipped, so after a level
// message the host must call MeterInst_Draw itself.
void invalidate(MeterState* m, WPARAM wp)
{
    if ((m->state & kStateInstance) || !m->window)
        return;
    // No background erase is asked for, since a draw covers the whole rectangle.
    InvalidateRect(m->window, &m->rect, FALSE);
    if (LOWORD(wp))
        UpdateWindow(m->window);
}

// A child window normally has no stored owner and reports to its parent. An instance reports to
// the window given at initialisation or through MeterInst_SetOwnerHwnd.
HWND ownerOf(const MeterState* m) { return m->owner ? m->owner : GetParent(m->window); }

void meterResize(MeterState* m)
{
    int w = m->rect.right - m->rect.left, h = m->rect.bottom - m->rect.top;
    if (m->style & MTRS_BYSHAPE) {
        if (h < w)
            m->state |= kStateVertical;
        else
            m->state &= ~kStateVertical;
    }
    // A mere move keeps the size and therefore the cached face.
    if (w != m->width || h != m->height) {
        m->width = w;
        m->height = h;
        discardFace(m);
    }
}

// Shared start-up of child windows and instances. It wipes the block first, so it must not run on
// a live meter: the face bitmap would be lost and g_meters would count the meter twice. Each call
// needs one MeterInst_Deinit.
void initMeter(MeterState* m, DWORD style, HWND window, HWND parent, int id, bool instance)
{
    memset(m, 0, sizeof *m);
    // The top byte of a window's style holds bits such as WS_CHILD and WS_VISIBLE, which are not
    // meter styles.
    m->style = style & 0xFFFFFF;
    m->window = window;
    m->id = id;
    if (instance)
        m->state |= kStateInstance;
    m->owner = instance ? parent : nullptr;
    m->maximum = 32768;
    m->rangeDivisor = 0;
    // The highest level that does not count as a clip, one below the maximum. Together with scale
    // and floorDecades it must be recomputed whenever maximum changes, as MTR_SETMAXIMUM does.
    m->clipLevel = 32767;
    m->scale = 1.0 / 32768;
    // The smallest level step as a fraction of full scale. Its logarithm, about -4.515 here, is
    // the length of the dB scale in decades, by which Meter_DbToPixel divides.
    m->floorDecades = log10(1.0 / 32768);
    strcpy(m->labelFormat, "%.1f");
    m->channels = 1;
    m->maxChannels = 2;
    if (style & MTRS_VERTICAL)
        m->state |= kStateVertical;
    if (style & MTRS_TRANSPARENTTEXT)
        m->state |= kStateTransparentText;
    if (style & MTRS_TALLBOX)
        m->state |= kStateTallBox;
    m->state |= kStateShortText;
    if (isTrueColour())
        m->state |= kStateTrueColour;
    // The first live meter reads the hold time and creates the memory DC that all meters share.
    // The count lets MeterInst_Deinit delete the DC with the last one.
    if (g_meters++ == 0) {
        g_holdTime = DWORD(Controls_GetMetricEx(12, 10, 10000, int(g_holdTime)));
        g_sharedDc = CreateCompatibleDC(nullptr);
        if (g_sharedDc)
            SetBkMode(g_sharedDc, TRANSPARENT);
    }
}

// Gives a position on the full bar of barLength pixels, which is longer than the visible part when
// a range is set. Callers subtract the hidden part. On a linear scale with maximum 32768 and 200
// pixels, level 16384 gives 100.
int levelToPixel(const MeterState* m, LONG v)
{
    if (v <= 0)
        return 0;
    const int L = m->barLength;
    bool db = (m->style & MTRS_DB) != 0;
    if (m->state & kStateFloat) {
        double f = bitsFloat(v);
        if (db)
            return Meter_DbToPixel(m, f);
        return int(L * m->scale * f);
    }
    // The smallest integer level gets three pixels, one more than the minimum Meter_DbToPixel
    // would give it.
    if (db)
        return v == 1 ? 3 : Meter_DbToPixel(m, v * m->scale);
    // The 64-bit product keeps a large level times the bar length from overflowing before the
    // division.
    return int((long long)v * L / m->maximum);
}

// The pixel of a fraction of full scale, for the face colours.
int fractionPixel(const MeterState* m, double fraction)
{
    if (m->style & MTRS_DB)
        return Meter_DbToPixel(m, fraction);
    return int(m->barLength * fraction);
}

// Must subtract the same box and edge sizes as Meter_BarLength. The difference between barLength
// and this value is the hidden low end of the scale, and with no range set it has to be zero.
int visibleLength(const MeterState* m)
{
    return vertical(m) ? m->height - m->boxHeight : m->width - m->boxWidth - ((m->state & kStateInstance) && (m->style & MTRS_SUNKEN) ? 2 : 0);
}

// Opaque text output with no characters fills the rectangle without a brush. It leaves the DC's
// background colour changed, so code that draws opaque text must set that colour again afterwards.
void fillColour(HDC dc, const RECT& r, COLORREF c)
{
    SetBkColor(dc, c);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// A linear ramp in 16.16 fixed point per channel, from `from` at the first
// row or column to `to` at the last.
void gradient(HDC dc, const RECT& r, COLORREF from, COLORREF to, bool rows)
{
    int n = rows ? r.bottom - r.top : r.right - r.left;
    if (n <= 0)
        return;
    LONG c[3] = {LONG(GetRValue(from)) << 16, LONG(GetGValue(from)) << 16, LONG(GetBValue(from)) << 16};
    // The division is by n, not n - 1, so the last slice stops one step short of `to`. From 0 to
    // 255 over four slices the values are 0, 63, 127 and 191.
    LONG step[3] = {((LONG(GetRValue(to)) - GetRValue(from)) << 16) / n, ((LONG(GetGValue(to)) - GetGValue(from)) << 16) / n,
                    ((LONG(GetBValue(to)) - GetBValue(from)) << 16) / n};
    for (int i = 0; i < n; ++i) {
        // Rows run from the top down, but columns run from the right edge to the left. In both
        // cases `from` lands at the bar's far end, as paintSegment expects.
        RECT one = rows ? RECT{r.left, r.top + i, r.right, r.top + i + 1} : RECT{r.right - 1 - i, r.top, r.right - i, r.bottom};
        fillColour(dc, one, RGB(c[0] >> 16, c[1] >> 16, c[2] >> 16));
        for (int k = 0; k < 3; ++k)
            c[k] += step[k];
    }
}

// The rectangle of bar positions [q0, q1) (0 = the bar's start) across
// [a0, a1) within a face whose origin is (ox, oy).
RECT barSpan(const MeterState* m, int ox, int oy, int q0, int q1, int a0, int a1)
{
    if (vertical(m))
        return RECT{ox + a0, oy + m->height - q1, ox + a1, oy + m->height - q0};
    return RECT{ox + q0, oy + a0, ox + q1, oy + a1};
}

// Empty or reversed spans are dropped, which lets callers pass colour bands that a range has
// pushed out of view. `to` matters only with ramp set.
void paintSegment(MeterState* m, HDC dc, int ox, int oy, int q0, int q1, int across, COLORREF from, COLORREF to,
                  bool ramp)
{
    if (q1 <= q0)
        return;
    RECT r = barSpan(m, ox, oy, q0, q1, 0, across);
    if (!ramp) {
        fillColour(dc, r, from);
        return;
    }
    // `from` is at the bar's far end, `to` at its start.
    if (vertical(m))
        gradient(dc, r, from, to, true);
    else
        gradient(dc, r, from, to, false);
}

// Paints one copy of the face, in full colours for lit and about half brightness for unlit. Value
// boxes, separators and the scale are laid over it later by buildFace.
void paintFaceColours(MeterState* m, HDC dc, int ox, int oy, int across, bool lit)
{
    const int n = visibleLength(m);
    const int base = m->barLength - n;
    // Turns a fraction of full scale into a visible position, clamped to the visible bar. With
    // divisor 4 on a dB scale only the top 12 dB show, so the -20 dB point falls to 0 and the band
    // below it becomes empty.
    auto q = [&](double fraction) {
        int p = fractionPixel(m, fraction) - base;
        return p < 0 ? 0 : (p > n ? n : p);
    };
    bool ramp = (m->style & MTRS_GRADIENT) && (m->state & kStateTrueColour);
    if (reduction(m)) {
        if (ramp)
            paintSegment(m, dc, ox, oy, 0, n, across, lit ? RGB(255, 0, 0) : RGB(128, 0, 0),
                         lit ? RGB(255, 255, 0) : RGB(128, 128, 0), true);
        else
            paintSegment(m, dc, ox, oy, 0, n, across, lit ? RGB(255, 0, 0) : RGB(128, 0, 0), 0, false);
        return;
    }
    // Solid bands change at -3 dB and about -6 dB. On a linear bar of 200 visible pixels q3 is 141
    // and q6 is 100: green up to 100, yellow up to 141, red above.
    if (!ramp) {
        int q3 = q(0.707946), q6 = q(0.5);
        paintSegment(m, dc, ox, oy, q3, n, across, lit ? RGB(255, 0, 0) : RGB(128, 0, 0), 0, false);
        paintSegment(m, dc, ox, oy, q6, q3, across, lit ? RGB(255, 255, 0) : RGB(128, 128, 0), 0, false);
        paintSegment(m, dc, ox, oy, 0, q6, across, lit ? RGB(0, 255, 0) : RGB(0, 128, 0), 0, false);
        return;
    }
    // Neighbouring ramps share the colour where they meet, at half and at a tenth of full scale,
    // so no visible step appears between them.
    int q6 = q(0.5), q20 = q(0.1);
    paintSegment(m, dc, ox, oy, q6, n, across, lit ? RGB(255, 0, 0) : RGB(128, 0, 0),
                 lit ? RGB(255, 255, 0) : RGB(128, 128, 0), true);
    paintSegment(m, dc, ox, oy, q20, q6, across, lit ? RGB(255, 255, 0) : RGB(128, 128, 0),
                 lit ? RGB(0, 255, 0) : RGB(0, 128, 0), true);
    paintSegment(m, dc, ox, oy, 0, q20, across, lit ? RGB(0, 255, 0) : RGB(0, 128, 0),
                 lit ? RGB(0, 128, 0) : RGB(0, 0, 0), true);
}

// Label spacing, box text fitting and vertical centring all rely on these sizes, so they must be
// measured with the same font that paintScale and drawBox select.
void measureDigits(MeterState* m, HDC dc)
{
    HGDIOBJ old = SelectObject(dc, Controls_GetFont(100));
    SIZE sz{};
    GetTextExtentPoint32A(dc, "0", 1, &sz);
    m->digitWidth = sz.cx;
    m->digitHeight = sz.cy;
    SelectObject(dc, old);
}

// Draws ticks and numbers for dB below full scale. It needs both MTRS_LABELS and MTRS_DB, and a
// bar of more than 31 pixels; a linear scale gets no marks. The ink is black on the lit copy and
// white on the darker unlit one.
void paintScale(MeterState* m, HDC dc, int ox, int oy, bool lit)
{
    if ((m->style & (MTRS_LABELS | MTRS_DB)) != (MTRS_LABELS | MTRS_DB) || m->barLength <= 31)
        return;
    const int n = visibleLength(m), base = m->barLength - n;
    // Marks are 3 dB apart on bars longer than 127 pixels and 6 dB apart on shorter ones.
    int step = m->barLength > 127 ? 3 : 6;
    COLORREF ink = lit ? RGB(0, 0, 0) : RGB(255, 255, 255);
    HGDIOBJ oldFont = SelectObject(dc, Controls_GetFont(100));
    SetTextColor(dc, ink);
    SetBkMode(dc, TRANSPARENT);
    int faceAcross = vertical(m) ? m->faceWidth : m->faceHeight;
    bool numbers = faceAcross > 2 * m->digitWidth + 5 && n > m->digitHeight;
    const int barEndY = oy + m->boxHeight;  // vertical: the 0 dB end
    const int barEndX = ox + n;              // horizontal: the 0 dB end
    // Holds the position of the last number drawn. The horizontal start lies four digit widths
    // past the end so that the spacing test cannot reject the first number; the vertical start
    // makes the first number keep one digit height from the bar's end.
    int previous = vertical(m) ? barEndY : barEndX + 4 * m->digitWidth;
    for (int i = 1; i < 48; ++i) {
        int db = i * step;
        int p = Meter_DbToPixel(m, pow(10.0, -db / 20.0)) - base;
        // Positions fall as the attenuation grows, so once a mark drops below the visible bar the
        // later ones would too.
        if (p <= 0 || p >= n)
            break;
        char text[16];
        int len = sprintf(text, "%d", db);
        if (vertical(m)) {
            int y = oy + m->height - p;
            bool left = (m->style & MTRS_OTHERSIDE) != 0;
            int x = left ? ox : ox + m->faceWidth - 2;
            RECT t{x, y, x + 2, y + 1};
            fillColour(dc, t, ink);
            // Ticks are drawn at every step, numbers only where they have room. A skipped number
            // leaves `previous` alone, so the next step is measured from the last number really
            // drawn.
            if (numbers && y - previous >= m->digitHeight && y - barEndY >= m->digitHeight) {
                RECT tr{ox + 4, y - m->digitHeight / 2, ox + m->faceWidth - 4, y + m->digitHeight};
                DrawTextA(dc, text, len, &tr, (left ? DT_LEFT : DT_RIGHT) | DT_SINGLELINE | DT_NOPREFIX);
                previous = y;
            }
        } else {
            int x = ox + p;
            bool bottom = (m->style & MTRS_OTHERSIDE) != 0;
            RECT t = bottom ? RECT{x, oy + m->faceHeight - 2, x + 1, oy + m->faceHeight} : RECT{x, oy, x + 1, oy + 2};
            fillColour(dc, t, ink);
            if (m->state & kStateTicksBothSides) {
                RECT b{x, oy + m->faceHeight - 2, x + 1, oy + m->faceHeight};
                fillColour(dc, b, ink);
            }
            // Numbers need four digit widths between them, for example 24 pixels with 6-pixel
            // digits, and two digit widths from the left edge because the text is centred on its
            // tick.
            if (numbers && previous - x >= 4 * m->digitWidth && x - ox >= 2 * m->digitWidth) {
                RECT tr{x - 2 * m->digitWidth, oy + 2, x + 2 * m->digitWidth, oy + m->faceHeight - 2};
                DrawTextA(dc, text, len, &tr,
                          DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | (bottom ? DT_BOTTOM : DT_TOP));
                previous = x;
            }
        }
    }
    SelectObject(dc, oldFont);
}

void separator(MeterState* m, HDC dc, int ox, int oy, int at)
{
    RECT r = vertical(m) ? RECT{ox + at, oy, ox + at + m->gap, oy + m->height}
                         : RECT{ox, oy + at, ox + m->width, oy + at + m->gap};
    fillColour(dc, r, m->background);
    UINT edge = (m->style & MTRS_WIDESEPARATORS) ? EDGE_RAISED : BDR_RAISEDINNER;
    DrawEdge(dc, &r, edge, (vertical(m) ? BF_LEFT | BF_RIGHT : BF_TOP | BF_BOTTOM) | BF_MIDDLE);
}

// With MTRS_ONEFACE the face holds one bar and one gap, reused by every channel. The bar is
// rounded up to fit the widest slice: 41 pixels, two channels and a gap of 2 leave 39, so the bar
// is 20 and the face 22.
int faceAcrossLength(const MeterState* m)
{
    int across = vertical(m) ? m->width : m->height;
    if (m->style & MTRS_ONEFACE) {
        int ch = m->channels < 1 ? 1 : m->channels;
        int rest = across - (ch - 1) * m->gap;
        return m->gap + (rest + ch - 1) / ch;
    }
    return across;
}

// Paints the static parts into a bitmap holding two copies: lit at the origin, unlit beside it for
// vertical meters and below it for horizontal ones. Sizes depend on each other, so the order is
// gap, digits, face, boxes, bar length, then painting. On false the caller must discard whatever
// was made.
bool buildFace(MeterState* m, HDC reference)
{
    m->background = GetSysColor(COLOR_BTNFACE);
    m->gap = ((m->style & MTRS_SEPARATORS) && m->channels > 1) ? ((m->style & MTRS_WIDESEPARATORS) ? 5 : 2) : 0;
    measureDigits(m, g_sharedDc ? g_sharedDc : reference);
    int across = faceAcrossLength(m);
    if (vertical(m)) {
        m->faceWidth = across;
        m->faceHeight = m->height;
    } else {
        m->faceWidth = m->width;
        m->faceHeight = across;
    }
    m->boxWidth = m->boxHeight = 0;
    // Both flags depend on size, style and font, so an old result must not survive into the new
    // layout.
    m->state &= ~(kStateOneBox | kStateTicksBothSides);
    if (m->style & MTRS_VALUEBOX) {
        SIZE box{4, 4};
        if (m->style & MTRS_VALUETEXT) {
            HDC dc = g_sharedDc ? g_sharedDc : reference;
            HGDIOBJ old = SelectObject(dc, Controls_GetFont(100));
            // A sample string with a sign, two digits and a decimal sets the room for value text.
            GetTextExtentPoint32A(dc, " -00.0", 6, &box);
            SelectObject(dc, old);
        }
        box.cx += 2;
        box.cy += 2;
        if (vertical(m)) {
            m->boxWidth = m->faceWidth;
            // A box that would take more than half of the meter's length is dropped, unless
            // kStateTallBox is set, which limits it to the meter's height instead. A 17-pixel box
            // in a height of 30 vanishes normally and stays 17 when tall.
            m->boxHeight = (m->state & kStateTallBox) ? (box.cy < m->height ? box.cy : m->height)
                                                      : (box.cy > m->height / 2 ? 0 : box.cy);
        } else {
            m->boxHeight = m->height;
            m->boxWidth = box.cx > m->width / 2 ? 0 : box.cx;
            // When the rows cannot each hold a line of text, the channels share one box. Two
            // channels with 16-pixel boxes need 32 pixels, so a height of 30 gives one box.
            if (m->height < box.cy * m->channels)
                m->state |= kStateOneBox;
        }
    }
    if (!vertical(m) && !(m->style & MTRS_OTHERSIDE) && m->height >= m->digitHeight + 4 + 2 * 2)
        m->state |= kStateTicksBothSides;
    // Has to follow the box sizes, which shorten the bar, and precede the painting, which maps
    // fractions through barLength.
    Meter_BarLength(m, m->style);
    int fw = m->faceWidth, fh = m->faceHeight;
    m->unlitX = vertical(m) ? fw : 0;
    m->unlitY = vertical(m) ? 0 : fh;
    if (fw <= 0 || fh <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    // Made from the screen DC, because a memory DC starts with a monochrome bitmap and a bitmap
    // compatible with it would be monochrome as well.
    m->faceBitmap = CreateCompatibleBitmap(screen, vertical(m) ? 2 * fw : fw, vertical(m) ? fh : 2 * fh);
    ReleaseDC(nullptr, screen);
    if (!m->faceBitmap || !g_sharedDc)
        return false;
    HGDIOBJ old = SelectObject(g_sharedDc, m->faceBitmap);
    RECT all{0, 0, vertical(m) ? 2 * fw : fw, vertical(m) ? fh : 2 * fh};
    fillColour(g_sharedDc, all, m->background);
    int barAcross = vertical(m) ? fw : fh;
    for (int lit = 1; lit >= 0; --lit) {
        int ox = lit ? 0 : m->unlitX, oy = lit ? 0 : m->unlitY;
        paintFaceColours(m, g_sharedDc, ox, oy, barAcross, lit != 0);
        if (m->gap) {
            if (m->style & MTRS_ONEFACE)
                separator(m, g_sharedDc, ox, oy, barAcross - m->gap);
            else {
                int ch = m->channels;
                // Uses the same rounding as the first slice in drawAt, so that the separator sits
                // where the first channel ends. With 41 pixels, two channels and a gap of 2 both
                // give 19.
                int first = int(1.0 * (barAcross - (ch - 1) * m->gap) / ch + 0.49);
                separator(m, g_sharedDc, ox, oy, first);
            }
        }
        if ((m->state & kStateInstance) && (m->style & MTRS_SUNKEN)) {
            RECT f{ox, oy, ox + fw, oy + fh};
            DrawEdge(g_sharedDc, &f, BDR_SUNKENOUTER, BF_RECT);
        }
        paintScale(m, g_sharedDc, ox, oy, lit != 0);
        // The value box area: the plain face colour, or copies of the bar's
        // end when no value text is shown.
        if (m->boxWidth || m->boxHeight) {
            RECT box = vertical(m) ? RECT{ox, oy, ox + fw, oy + m->boxHeight}
                                   : RECT{ox + fw - m->boxWidth, oy, ox + fw, oy + fh};
            fillColour(g_sharedDc, box, m->background);
            if (!(m->style & MTRS_VALUETEXT) && lit) {
                // The bar's top colour: red at full scale, for meters and
                // reduction meters alike.
                RECT in{box.left + 1, box.top + 1, box.right - 1, box.bottom - 1};
                fillColour(g_sharedDc, in, RGB(255, 0, 0));
            }
        }
    }
    SelectObject(g_sharedDc, old);
    return true;
}

// Runs at each draw and not from a timer, so holds expire no sooner than the next paint. It
// refreshes the pixel positions that drawAt reads and must come before it.
void holdTiming(MeterState* m)
{
    DWORD now = GetTickCount();
    for (int i = 0; i < m->channels; ++i) {
        MeterChannel& c = m->channel[i];
        // The signed difference stays right when the tick count wraps: a deadline of 0xFFFFFFF0
        // and a time of 5 differ by 21, so the hold has expired. A level that reaches the peak
        // restarts the hold at once.
        if ((LONG)(now - (c.peakTime + g_holdTime)) > 0 || c.level >= c.peak) {
            c.peak = c.level;
            c.peakTime = now;
            // -1 lies below every position, so the maximum taken further down starts again from
            // the current level. The valley uses barLength + 1 in the same way for its minimum.
            c.peakPixel = -1;
        }
        if ((LONG)(now - (c.valleyTime + g_holdTime)) > 0 || c.valley >= c.level) {
            c.valley = c.level;
            c.valleyTime = now;
            c.valleyPixel = m->barLength + 1;
        }
        c.levelPixel = levelToPixel(m, c.level);
        // The mark is kept as a pixel position and moves up with the level until the hold is
        // restarted above.
        if (m->style & MTRS_HOLDPEAKS)
            c.peakPixel = c.peakPixel > c.levelPixel ? c.peakPixel : c.levelPixel;
        if (m->style & MTRS_HOLDVALLEYS)
            c.valleyPixel = c.valleyPixel < c.levelPixel ? c.valleyPixel : c.levelPixel;
    }
}

// Writes a clip hold in dB with one decimal, computed in tenths. Levels below one step of the
// scale read "-Inf.". The caller provides the buffer.
void valueText(const MeterState* m, LONG hold, char* out)
{
    double v = (m->state & kStateFloat) ? bitsFloat(hold) : hold * m->scale;
    if (reduction(m)) {
        if (v <= 0) {
            strcpy(out, "-Inf.");
            return;
        }
        // Reduction is shown as a positive number, rounded to the nearest tenth: a level of 0.5
        // gives 60.7 before the floor and prints 6.0.
        int t = int(floor(-20 * log10(v) * 10 + 0.5));
        sprintf(out, "%d.%d", t / 10, abs(t % 10));
        return;
    }
    if (v < m->scale) {
        strcpy(out, "-Inf.");
        return;
    }
    int t = int(20 * log10(v) * 10);
    // Between -0.9 and -0.1 the whole part is 0 and would lose its minus sign, so t = -5 is
    // written through the fixed "-0." form as -0.5.
    if (t < -9 || t >= 0)
        sprintf(out, "%d.%d", t / 10, abs(t % 10));
    else
        sprintf(out, "-0.%d", abs(t % 10));
}

// The order is background from the face, then the host's callback, then the text, so the text ends
// up over what the callback draws. g_sharedDc must have the face selected, which drawAt takes care
// of.
void drawBox(MeterState* m, HDC dc, const RECT& box, LONG hold, int srcX, int srcY, MeterDrawCallback cb,
             LPARAM user)
{
    bool clipped = reduction(m) ? false : hold > m->clipLevel;
    int fx = clipped ? m->unlitX : 0, fy = clipped ? m->unlitY : 0;
    BitBlt(dc, box.left, box.top, box.right - box.left, box.bottom - box.top, g_sharedDc, fx + srcX, fy + srcY,
           SRCCOPY);
    if (cb)
        cb(dc, &box, user);
    if (!(m->style & MTRS_VALUETEXT))
        return;
    char text[32];
    // Integer meters show a word on overload, while float meters can go past full scale and show
    // by how much: 2.0 prints as 6.0.
    if (clipped && !(m->state & kStateFloat))
        strcpy(text, "Clip");
    else
        valueText(m, hold, text);
    int len = int(strlen(text));
    // Drops the decimal point and last digit when the box is too narrow. With 6-pixel digits
    // "-12.3" needs 24 pixels, and below that it becomes "-12".
    if ((m->state & kStateShortText) && len > 2 && box.right - box.left < (len - 1) * m->digitWidth)
        len -= 2;
    HGDIOBJ old = SelectObject(dc, Controls_GetFont(100));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    RECT r = box;
    if (clipped) {
        fillColour(dc, r, RGB(255, 0, 0));
        SetBkMode(dc, TRANSPARENT);
    } else if (m->state & kStateTransparentText) {
        SetBkMode(dc, TRANSPARENT);
    } else {
        SetBkMode(dc, OPAQUE);
        SetBkColor(dc, m->background);
    }
    // Single-line text without DT_VCENTER starts at the top of its rectangle, so the top edge is
    // moved down to centre it.
    r.top += (r.bottom - r.top - m->digitHeight) / 2;
    DrawTextA(dc, text, len, &r, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_NOCLIP);
    SelectObject(dc, old);
}

// Copies part of the lit or unlit face. Empty spans are normal here, as a channel at zero or at
// full length has only one of its two parts.
void copyFace(MeterState* m, HDC dc, const RECT& r, bool lit, int srcX, int srcY)
{
    if (r.right <= r.left || r.bottom <= r.top)
        return;
    int fx = lit ? 0 : m->unlitX, fy = lit ? 0 : m->unlitY;
    BitBlt(dc, r.left, r.top, r.right - r.left, r.bottom - r.top, g_sharedDc, fx + srcX, fy + srcY, SRCCOPY);
}

// Draws the meter into dc with its top-left corner at (0, 0).
void drawAt(MeterState* m, HDC dc, MeterDrawCallback cb, LPARAM user)
{
    RECT all{0, 0, m->width, m->height};
    HGDIOBJ old = SelectObject(g_sharedDc, m->faceBitmap);
    fillColour(dc, all, m->background);
    const int n = visibleLength(m), base = m->barLength - n;
    const bool vert = vertical(m);
    const int across = vert ? m->width : m->height;
    const int ch = m->channels;
    int sliceStart = 0;
    bool swap = reduction(m);
    for (int i = 0; i < ch; ++i) {
        // Slices are rounded separately and the last one takes what is left, so the width is
        // filled exactly. For 41 pixels, two channels and a gap of 2 the slices are 0 to 19 and 21
        // to 41.
        int end = i == ch - 1 ? across : int((i + 1) * double(across - (ch - 1) * m->gap) / ch + 0.49) + i * m->gap;
        // Keeps a slice at least one pixel wide when the meter is too small for its channels.
        if (end <= sliceStart)
            end = sliceStart + 1;
        int a0 = sliceStart, a1 = end;
        // Source offset across within the face: a one-channel face serves
        // every channel.
        int srcAcross = (m->style & MTRS_ONEFACE) ? 0 : a0;
        // Moves a full-bar position into the visible bar. With 321 bar pixels of which 150 show,
        // base is 171: position 100 becomes 0 and 321 becomes 150.
        auto clampQ = [&](int p) { return p - base < 0 ? 0 : (p - base > n ? n : p - base); };
        MeterChannel& c = m->channel[i];
        int q = clampQ(c.levelPixel);
        auto span = [&](int q0, int q1) { return barSpan(m, 0, 0, q0, q1, a0, a1); };
        auto src = [&](const RECT& r, int& sx, int& sy) {
            sx = vert ? srcAcross + (r.left - a0) : r.left;
            sy = vert ? r.top : srcAcross + (r.top - a0);
        };
        int sx, sy;
        RECT lit = span(0, q), unlit = span(q, n);
        src(lit, sx, sy);
        // For a reduction meter the copies are exchanged, so the lit part reaches from the level
        // to the far end and grows as the level falls.
        copyFace(m, dc, lit, !swap, sx, sy);
        src(unlit, sx, sy);
        copyFace(m, dc, unlit, swap, sx, sy);
        // A black line marks the edge between the two parts, and is left out when one of them is
        // empty.
        if (q > 0 && q < n) {
            RECT line = span(q - 1, q);
            fillColour(dc, line, RGB(0, 0, 0));
        }
        // The mark is a one-pixel slice of the lit face, so it has the colour of its place on the
        // scale. Marks in the hidden low end are skipped, not drawn at the edge.
        if (c.peakPixel > c.levelPixel && c.peakPixel - base > 0 && c.peakPixel - base <= n) {
            RECT mark = span(c.peakPixel - base - 1, c.peakPixel - base);
            src(mark, sx, sy);
            copyFace(m, dc, mark, true, sx, sy);
        }
        if (c.valleyPixel < c.levelPixel && c.valleyPixel - base > 0 && c.valleyPixel - base <= n) {
            RECT mark = span(c.valleyPixel - base - 1, c.valleyPixel - base);
            src(mark, sx, sy);
            copyFace(m, dc, mark, false, sx, sy);
        }
        if (m->gap && i < ch - 1) {
            RECT gapRect = vert ? RECT{a1, 0, a1 + m->gap, m->height} : RECT{0, a1, m->width, a1 + m->gap};
            int gx = vert ? ((m->style & MTRS_ONEFACE) ? across - m->gap : a1) : 0;
            int gy = vert ? 0 : ((m->style & MTRS_ONEFACE) ? across - m->gap : a1);
            BitBlt(dc, gapRect.left, gapRect.top, gapRect.right - gapRect.left, gapRect.bottom - gapRect.top,
                   g_sharedDc, gx, gy, SRCCOPY);
        }
        // The value box of the channel.
        if ((m->style & MTRS_VALUEBOX) && (m->boxWidth || m->boxHeight)) {
            if (vert) {
                RECT box{a0, 0, a1, m->boxHeight};
                drawBox(m, dc, box, c.clipHold, srcAcross, 0, cb, user);
            } else if (!(m->state & kStateOneBox)) {
                RECT box{m->width - m->boxWidth, a0, m->width, a1};
                drawBox(m, dc, box, c.clipHold, m->width - m->boxWidth, srcAcross, cb, user);
            }
        }
        sliceStart = end + m->gap;
        if (sliceStart >= across)
            break;
    }
    // The shared box shows the highest hold of all channels, and is drawn after the loop so that
    // no channel paints over it.
    if ((m->style & MTRS_VALUEBOX) && !vert && (m->state & kStateOneBox) && m->boxWidth) {
        LONG hold = m->channel[0].clipHold;
        for (int i = 1; i < ch; ++i)
            hold = m->channel[i].clipHold > hold ? m->channel[i].clipHold : hold;
        RECT box{m->width - m->boxWidth, 0, m->width, m->height};
        drawBox(m, dc, box, hold, m->width - m->boxWidth, 0, cb, user);
    }
    SelectObject(g_sharedDc, old);
}

// The one drawing path for child windows and instances. It applies size changes, builds the face
// when none is cached, updates the holds and composes off screen, so the target receives a
// finished picture.
void drawMeter(MeterState* m, HDC target, MeterDrawCallback cb, LPARAM user)
{
    meterResize(m);
    if (m->width <= 0 || m->height <= 0)
        return;
    // A failed build shows a plain blue rectangle. The face is discarded, so the next draw tries
    // again instead of using a half-made bitmap.
    if (!m->faceBitmap && !buildFace(m, target)) {
        discardFace(m);
        fillColour(target, m->rect, RGB(0, 0, 255));
        return;
    }
    holdTiming(m);
    HDC mem = CreateCompatibleDC(target);
    HBITMAP bmp = mem ? CreateCompatibleBitmap(target, m->width, m->height) : nullptr;
    if (mem && bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        drawAt(m, mem, cb, user);
        BitBlt(target, m->rect.left, m->rect.top, m->width, m->height, mem, 0, 0, SRCCOPY);
        // The bitmap has to leave the DC before it can be deleted.
        SelectObject(mem, old);
    } else {
        // Without an off-screen bitmap the meter is drawn straight into the target. drawAt works
        // from (0, 0), so the viewport origin is moved to the meter's corner and put back
        // afterwards.
        POINT before;
        SetViewportOrgEx(target, m->rect.left, m->rect.top, &before);
        drawAt(m, target, cb, user);
        SetViewportOrgEx(target, before.x, before.y, nullptr);
    }
    if (bmp)
        DeleteObject(bmp);
    if (mem)
        DeleteDC(mem);
}

// Stores a level and updates the clip hold. A negative value resets the channel with its hold,
// while zero clears the level, peak and valley but leaves the clip hold standing.
void setLevel(MeterState* m, int i, LONG v)
{
    MeterChannel& c = m->channel[i];
    if (v < 0) {
        c.level = c.peak = c.valley = 0;
        c.clipHold = reduction(m) ? m->clipLevel : 0;
    } else if (v == 0) {
        c.level = c.peak = c.valley = 0;
    } else if (v > m->clipLevel) {
        // The hold keeps the real value while the level is capped: with a clip level of 32767, an
        // input of 40000 stores 40000 and 32767. drawBox recognises a clip by a hold above
        // clipLevel.
        if (c.clipHold < v)
            c.clipHold = v;
        c.level = m->clipLevel;
    } else {
        c.level = v;
        if (reduction(m))
            c.clipHold = c.clipHold < v ? c.clipHold : v;
        else
            c.clipHold = c.clipHold > v ? c.clipHold : v;
    }
}

void resetClips(MeterState* m)
{
    for (int i = 0; i < m->maxChannels; ++i)
        m->channel[i].clipHold = m->channel[i].level;
}

// The width that fits the longest expected value text for every channel: "-138.0" for divisors
// above 32768, otherwise "-90.0". "Clip" is measured for integer meters only, as drawBox does not
// write it on float ones.
int preferredWidth(MeterState* m)
{
    char text[16];
    sprintf(text, "%d.%d", m->rangeDivisor > 32768 ? -138 : -90, 0);
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, Controls_GetFont(100));
    SIZE a{}, b{};
    GetTextExtentPoint32A(dc, text, int(strlen(text)), &a);
    GetTextExtentPoint32A(dc, "Clip", 4, &b);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    int w = a.cx;
    if (!(m->state & kStateFloat) && b.cx > w)
        w = b.cx;
    return ((m->style & MTRS_WIDESEPARATORS ? 5 : 2) + w) * m->channels;
}

}  // namespace

// Adapts a freshly loaded menu. It deletes items, so the menu cannot serve a second meter;
// showMenu loads a new one each time.
void Meter_PrepareMenu(MeterState* m, HMENU menu)
{
    if (!(m->style & MTRS_VALUEBOX) && GetMenuItemID(menu, 0) == kCmdResetClip) {
        // Removes the reset command and the item after it. Both calls use position 0 because the
        // second item moves up once the first is gone.
        DeleteMenu(menu, 0, MF_BYPOSITION);
        DeleteMenu(menu, 0, MF_BYPOSITION);
    }
    for (int i = 0; i < 8; ++i) {
        UINT id = kCmdRangeFirst + i;
        LONG d = kRangeDivisors[i];
        if (m->maximum / d < 1) {
            DeleteMenu(menu, id, MF_BYCOMMAND);
            continue;
        }
        // Full range is stored as 0, so the divisor closest below the maximum gets the check mark
        // then. With a maximum of 40000, 40000 / 32768 is 1 and the 32768 item is checked.
        bool check = d == m->rangeDivisor || (m->maximum / d == 1 && (m->rangeDivisor == 0 || m->rangeDivisor == m->maximum));
        CheckMenuItem(menu, id, MF_BYCOMMAND | (check ? MF_CHECKED : MF_UNCHECKED));
    }
    CheckMenuItem(menu, kCmdLabels, MF_BYCOMMAND | ((m->style & MTRS_LABELS) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, kCmdHoldPeaks, MF_BYCOMMAND | ((m->style & MTRS_HOLDPEAKS) ? MF_CHECKED : MF_UNCHECKED));
    CheckMenuItem(menu, kCmdHoldValleys, MF_BYCOMMAND | ((m->style & MTRS_HOLDVALLEYS) ? MF_CHECKED : MF_UNCHECKED));
}

// Carries out a menu choice; MTR_RESETCLIPS uses it too. Ids outside the meter's own block are
// passed to the owner as WM_COMMAND.
void Meter_MenuCommand(MeterState* m, UINT cmd)
{
    if (cmd < kCmdRangeFirst || cmd > kCmdHoldValleys) {
        SendMessageA(ownerOf(m), WM_COMMAND, cmd, 0);
        return;
    }
    if (cmd <= kCmdRangeFirst + 7) {
        LONG d = kRangeDivisors[cmd - kCmdRangeFirst];
        // A divisor that reaches the maximum means the whole scale and is stored as 0. With
        // maximum 32768, command 40006 gives 0 and 40005 gives 8192.
        LONG range = d < m->maximum ? d : 0;
        if (range == m->rangeDivisor)
            return;
        m->rangeDivisor = range;
        discardFace(m);
    } else if (cmd == kCmdFullRange) {
        m->rangeDivisor = 0;
        discardFace(m);
    } else if (cmd == kCmdLabels) {
        m->style ^= MTRS_LABELS;
        discardFace(m);
    } else if (cmd == kCmdResetClip) {
        resetClips(m);
    } else if (cmd == kCmdHoldPeaks) {
        // Hold marks are drawn on each paint and are not part of the face, so the two hold
        // commands leave the cached bitmap alone.
        m->style ^= MTRS_HOLDPEAKS;
    } else if (cmd == kCmdHoldValleys) {
        m->style ^= MTRS_HOLDVALLEYS;
    }
    if (m->window)
        InvalidateRect(m->window, &m->rect, FALSE);
}

namespace {

// Expects lp as in WM_CONTEXTMENU, in screen coordinates.
void showMenu(MeterState* m, LPARAM lp)
{
    HMENU bar = LoadMenuA(g_module, MAKEINTRESOURCEA(kMenuId));
    HMENU popup = bar ? GetSubMenu(bar, 0) : nullptr;
    if (!popup) {
        if (bar)
            DestroyMenu(bar);
        return;
    }
    Meter_PrepareMenu(m, popup);
    // The casts to short keep the sign, which is needed on monitors left of or above the primary
    // one.
    POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
    // -1 means the menu was opened from the keyboard, so there is no mouse position and a point
    // just inside the meter is used.
    if (lp == -1) {
        p = POINT{m->rect.left + 16, m->rect.top + 16};
        ClientToScreen(m->window, &p);
    }
    // The choice comes back as the return value and not as a WM_COMMAND, so the window procedures
    // need no code for it. Zero means the menu was dismissed.
    UINT cmd = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, p.x, p.y, 0, m->window, nullptr);
    DestroyMenu(bar);
    if (cmd)
        Meter_MenuCommand(m, cmd);
}

// Tests the value box area at the top of a vertical meter or the right of a horizontal one. The
// point is in the client coordinates used by m->rect. A dropped box has size 0 and matches no
// point.
bool inBoxStrip(const MeterState* m, POINT p)
{
    if (!(m->style & MTRS_VALUEBOX) || !PtInRect(&m->rect, p))
        return false;
    if (vertical(m))
        return p.y < m->rect.top + m->boxHeight;
    return p.x >= m->rect.right - m->boxWidth;
}

void clickReset(MeterState* m, POINT p)
{
    if (!inBoxStrip(m, p))
        return;
    if (m->state & kStateOneBox) {
        resetClips(m);
    } else {
        int across = vertical(m) ? m->width : m->height;
        int offset = vertical(m) ? p.x - m->rect.left : p.y - m->rect.top;
        // Finds the channel from the share of the width or height: with two channels on 40 pixels,
        // offset 25 gives 50 / 40 = 1, the second channel.
        int i = across > 0 ? m->channels * offset / across : 0;
        if (i >= 0 && i < m->channels)
            m->channel[i].clipHold = m->channel[i].level;
    }
    if (m->window)
        InvalidateRect(m->window, &m->rect, FALSE);
}

// For messages that carry several values, the high word of wp is the element count and lp the
// array. With a zero count or no pointer the message deals with channel 0 alone.
LRESULT controlMessage(MeterState* m, UINT msg, WPARAM wp, LPARAM lp)
{
    int count = HIWORD(wp);
    switch (msg) {
    case MTR_GETLEVELS:
    case MTR_GETCLIPS: {
        bool clips = msg == MTR_GETCLIPS;
        if (count == 0 || !lp)
            return clips ? m->channel[0].clipHold : m->channel[0].level;
        int n = count < m->channels ? count : m->channels;
        LONG* out = reinterpret_cast<LONG*>(lp);
        for (int i = 0; i < n; ++i)
            out[i] = clips ? m->channel[i].clipHold : m->channel[i].level;
        return n;
    }
    case MTR_GETMAXIMUM:
        if (!lp)
            return m->maximum;
        if (m->state & kStateFloat) {
            float f = float(m->scale);
            memcpy(reinterpret_cast<void*>(lp), &f, sizeof f);
        } else {
            *reinterpret_cast<LONG*>(lp) = m->maximum;
        }
        // Here wp is a second, optional pointer that receives -1 for a float meter and 0 for an
        // integer one.
        if (wp)
            *reinterpret_cast<LONG*>(wp) = (m->state & kStateFloat) ? -1 : 0;
        return 0;
    case MTR_SETLEVELS: {
        LRESULT r;
        if (count > 0 && lp) {
            // Limits the count to the channels in use, so surplus values from the caller are
            // ignored.
            int n = count < m->channels ? count : m->channels;
            const LONG* in = reinterpret_cast<const LONG*>(lp);
            for (int i = 0; i < n; ++i)
                setLevel(m, i, in[i]);
            r = n;
        } else {
            setLevel(m, 0, LONG(lp));
            r = m->channel[0].level;
        }
        invalidate(m, wp);
        return r;
    }
    // Bit 16 of wp selects float levels. The maximum is kept at 1 or more because it is a divisor,
    // and the clip level becomes 1.0 for floats or the maximum less one for integers.
    case MTR_SETMAXIMUM: {
        bool f = (HIWORD(wp) & 1) != 0;
        bool was = (m->state & kStateFloat) != 0;
        m->maximum = LONG(lp) < 1 ? 1 : LONG(lp);
        m->scale = 1.0 / m->maximum;
        m->floorDecades = log10(m->scale);
        if (f)
            m->state |= kStateFloat;
        else
            m->state &= ~kStateFloat;
        m->clipLevel = f ? floatBits(1.0f) : m->maximum - 1;
        for (MeterChannel& c : m->channel) {
            // Stored levels cannot be read in the other number format: the bits of 1.0f would be
            // the integer 1065353216.
            if (f != was)
                c.level = 0;
            c.peak = c.valley = 0;
            c.clipHold = reduction(m) ? m->clipLevel : 0;
        }
        discardFace(m);
        invalidate(m, wp);
        return m->maximum;
    }
    case MTR_GETRANGE:
        return m->rangeDivisor;
    case MTR_SETRANGE:
        if (LONG(lp) != m->rangeDivisor) {
            m->rangeDivisor = LONG(lp) < 0 ? 0 : LONG(lp);
            discardFace(m);
            invalidate(m, wp);
        }
        return m->rangeDivisor;
    case MTR_GETSTYLE:
        return m->style & 0xFFFF;
    // wp is a mask of style bits that a non-zero lp sets and a zero lp clears. It carries no paint
    // flag here, which is why invalidate gets 0.
    case MTR_SETSTYLEBITS: {
        DWORD before = m->style;
        if (lp)
            m->style |= DWORD(wp);
        else
            m->style &= ~DWORD(wp);
        m->style &= 0xFFFFFF;
        if (m->style != before) {
            if ((m->style ^ before) & MTRS_VERTICAL) {
                if (m->style & MTRS_VERTICAL)
                    m->state |= kStateVertical;
                else
                    m->state &= ~kStateVertical;
            }
            discardFace(m);
            invalidate(m, 0);
        }
        return m->style & 0xFFFF;
    }
    case MTR_GETCHANNELS:
        return m->channels;
    case MTR_SETCHANNELS: {
        int n = int(lp) < 1 ? 1 : (int(lp) > m->maxChannels ? m->maxChannels : int(lp));
        if (n != m->channels) {
            m->channels = n;
            discardFace(m);
            invalidate(m, wp);
        }
        return m->channels;
    }
    case MTR_GETLABELFORMAT:
        if (lp && wp) {
            // strncpy adds no terminator when the text fills the buffer, so the last byte is set
            // by hand. wp is the buffer size and also the return value.
            strncpy(reinterpret_cast<char*>(lp), m->labelFormat, wp);
            reinterpret_cast<char*>(lp)[wp - 1] = 0;
        }
        return LRESULT(wp);
    case MTR_SETLABELFORMAT:
        if (HIWORD(wp) & 1)
            m->state |= kStateShortText;
        else
            m->state &= ~kStateShortText;
        if (lp) {
            strncpy(m->labelFormat, reinterpret_cast<const char*>(lp), 15);
            m->labelFormat[15] = 0;
        }
        invalidate(m, wp);
        return 0;
    case MTR_SETCLIPS: {
        LRESULT r;
        if (count > 0 && lp) {
            int n = count < m->channels ? count : m->channels;
            const LONG* in = reinterpret_cast<const LONG*>(lp);
            for (int i = 0; i < n; ++i)
                m->channel[i].clipHold = in[i] < 0 ? 0 : in[i];
            r = n;
        } else {
            m->channel[0].clipHold = LONG(lp) < 0 ? 0 : LONG(lp);
            r = m->channel[0].clipHold;
        }
        invalidate(m, wp);
        return r;
    }
    case MTR_RESETCLIPS:
        Meter_MenuCommand(m, kCmdResetClip);
        return 0;
    case MTR_RESETPEAKS: {
        LONG v = reduction(m) ? ((m->state & kStateFloat) ? floatBits(1.0f) : m->maximum) : 0;
        for (MeterChannel& c : m->channel)
            c.peak = c.valley = v;
        discardFace(m);
        invalidate(m, 0);
        return 0;
    }
    case MTR_PREFERREDWIDTH:
        return preferredWidth(m);
    }
    return 0;
}

// Messages treated alike for child windows and instances. `handled` tells meterProc whether to
// skip the default procedure. Anything from 0x600 to 0x6FF counts as handled, and codes
// controlMessage does not know return 0.
LRESULT commonMessage(MeterState* m, HWND host, UINT msg, WPARAM wp, LPARAM lp, bool* handled)
{
    *handled = true;
    switch (msg) {
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
        if (isTrueColour())
            m->state |= kStateTrueColour;
        else
            m->state &= ~kStateTrueColour;
        // System colours and colour depth are baked into the face, so it must be built again.
        discardFace(m);
        meterResize(m);
        return 0;
    case WM_SETFONT:
        m->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m->font);
    case WM_ENTERIDLE:
        return SendMessageA(ownerOf(m), msg, wp, lp);
    case WM_LBUTTONDOWN: {
        POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
        // The click resets holds but stays unhandled, so a child window still gets the default
        // processing.
        clickReset(m, p);
        *handled = false;
        return 0;
    }
    // Without MTRS_MOUSE only the value box strip takes the mouse, as a click there resets clips.
    // The point arrives in screen coordinates and must be converted before the test.
    case WM_NCHITTEST: {
        if (m->style & MTRS_MOUSE)
            return HTCLIENT;
        if (!(m->style & MTRS_VALUEBOX))
            return (m->state & kStateInstance) ? HTTRANSPARENT : HTNOWHERE;
        POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
        ScreenToClient(host, &p);
        return inBoxStrip(m, p) ? HTCLIENT : HTTRANSPARENT;
    }
    }
    if (msg >= 0x600 && msg <= 0x6FF)
        return controlMessage(m, msg, wp, lp);
    *handled = false;
    return 0;
}

MeterState* stateOf(HWND w) { return reinterpret_cast<MeterState*>(GetWindowLongPtrA(w, GWLP_USERDATA)); }

// A child window owns its state block from WM_CREATE to WM_DESTROY. Messages before and after that
// find no state and go to the default procedure.
LRESULT CALLBACK meterProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    MeterState* m = stateOf(w);
    if (msg == WM_CREATE) {
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        m = static_cast<MeterState*>(LocalAlloc(LPTR, sizeof(MeterState)));
        // Returning -1 from WM_CREATE makes the window creation fail.
        if (!m)
            return -1;
        initMeter(m, cs->style, w, cs->hwndParent, int(reinterpret_cast<INT_PTR>(cs->hMenu)), false);
        if (cs->hwndParent && cs->hwndParent != GetParent(w))
            m->owner = cs->hwndParent;
        GetClientRect(w, &m->rect);
        SetWindowLongPtrA(w, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m));
        return 0;
    }
    if (!m)
        return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY:
        // Cleared before the block is freed, so messages that follow WM_DESTROY do not reach freed
        // memory.
        SetWindowLongPtrA(w, GWLP_USERDATA, 0);
        MeterInst_Deinit(m);
        LocalFree(m);
        return 0;
    case WM_SIZE:
        GetClientRect(w, &m->rect);
        meterResize(m);
        return 0;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return Controls_PaintMessage(w, msg, wp, [&](HDC dc, bool) { drawMeter(m, dc, nullptr, 0); });
    // A draw covers the whole meter, and erasing first would flicker.
    case WM_ERASEBKGND:
        return 0;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case WM_CONTEXTMENU:
        if (m->style & MTRS_MOUSE) {
            if (reinterpret_cast<HWND>(wp) == w)
                showMenu(m, lp);
            return 0;
        }
        return SendMessageA(ownerOf(m), msg, wp, lp);
    }
    bool handled;
    LRESULT r = commonMessage(m, w, msg, wp, lp, &handled);
    if (handled)
        return r;
    return DefWindowProcA(w, msg, wp, lp);
}

const ControlClassEntry kEntry(kMeterClass, Meter_Register, Meter_Unregister);

}  // namespace

// Despite its name it takes a linear fraction of full scale and places it on a logarithmic bar.
// With maximum 32768 and 150 pixels, 0.5 is one fifteenth of the scale below the top: 150 - 10 =
// 140. Fractions below one level step give 0, anything above shows at least 2 pixels, and values
// over 1.0 can exceed the bar length.
int Meter_DbToPixel(const MeterState* m, double level)
{
    if (level < m->scale || level <= 0)
        return 0;
    const int L = m->barLength;
    int p = L - int(log10(level) / m->floorDecades * L + 0.45);
    return p < 2 ? 2 : p;
}

// Finds the full bar length of which the visible n pixels are the top end. k is the share of n
// that stands for the hidden low part. On a dB scale with maximum 32768, divisor 128 and n = 150,
// 70 pixels' worth is shown, k is 80 and the length is 150 + 171 = 321.
int Meter_BarLength(MeterState* m, DWORD style)
{
    int n;
    if (m->state & kStateVertical)
        n = m->height - m->boxHeight;
    else
        n = m->width - m->boxWidth - ((style & MTRS_SUNKEN) && (m->state & kStateInstance) ? 2 : 0);
    int length = n;
    if (m->rangeDivisor != 0 && n > 0) {
        int k;
        if (style & MTRS_DB)
            k = n - int(n * log10(1.0 / m->rangeDivisor) / m->floorDecades + 0.45);
        else
            k = int(n * double(m->rangeDivisor) * m->scale);
        // Guards the division: when the whole scale would be hidden, as with divisor 1 on a dB
        // scale, the bar keeps its plain length.
        if (n - k > 0)
            length = n + MulDiv(k, n, n - k);
    }
    m->barLength = length;
    return length;
}

DWORD Meter_HoldTime() { return g_holdTime; }

// Lets a host allocate the block for MeterInst_Init without knowing the layout of the structure.
size_t MeterInst_GetSize() { return sizeof(MeterState); }

// The host window serves as both window and owner. Without a rectangle the meter has no size and
// draws nothing until MeterInst_Move gives it one.
int MeterInst_Init(MeterState* m, DWORD style, const RECT* rect, HWND host, int id)
{
    if (!m)
        return 0;
    initMeter(m, style, host, host, id, true);
    if (rect)
        m->rect = *rect;
    meterResize(m);
    return 1;
}

// Counterpart of initMeter for both kinds of meter. It releases the face and, with the last meter,
// the shared DC. The block itself stays with whoever allocated it; meterProc frees its own.
void MeterInst_Deinit(MeterState* m)
{
    if (!m)
        return;
    discardFace(m);
    if (g_meters > 0 && --g_meters == 0 && g_sharedDc) {
        DeleteDC(g_sharedDc);
        g_sharedDc = nullptr;
    }
}

// Redirects menus, repaints and forwarded messages to another window. A child window meter is left
// unchanged.
MeterState* MeterInst_SetOwnerHwnd(MeterState* m, HWND window)
{
    if (m && (m->state & kStateInstance)) {
        m->window = window;
        m->owner = window;
    }
    return m;
}

void MeterInst_Draw(MeterState* m, HDC dc, MeterDrawCallback callback, LPARAM user)
{
    if (m && dc)
        drawMeter(m, dc, callback, user);
}

// Changes the geometry without repainting, so the host must redraw the old and new areas. The face
// is rebuilt only if the size differs.
void MeterInst_Move(MeterState* m, const RECT* rect)
{
    if (!m || !rect)
        return;
    m->rect = *rect;
    meterResize(m);
}

LRESULT MeterInst_Message(MeterState* m, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!m)
        return 0;
    // Here the point is in client coordinates of the host, so that it can be tested against
    // m->rect, and it is converted to the screen position showMenu expects. Outside the meter, or
    // without MTRS_MOUSE, the message goes on to the owner.
    if (msg == WM_CONTEXTMENU) {
        POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
        if ((m->style & MTRS_MOUSE) && reinterpret_cast<HWND>(wp) == m->window && PtInRect(&m->rect, p)) {
            POINT s = p;
            ClientToScreen(m->window, &s);
            showMenu(m, MAKELPARAM(s.x, s.y));
            return 0;
        }
        return SendMessageA(ownerOf(m), msg, wp, lp);
    }
    bool handled;
    return commonMessage(m, m->window, msg, wp, lp, &handled);
}

BOOL Meter_Register(HINSTANCE module, const char* className)
{
    // showMenu loads its menu resource from this module, so instances that offer the menu depend
    // on this having run as well.
    g_module = module;
    return Controls_RegisterClass(module, className, meterProc, 0, -1);
}

void Meter_Unregister(HINSTANCE module, const char* className) { UnregisterClassA(className, module); }

}  // namespace corv

// pan.cpp - the kernel's surround pan pad: the window class
// "YqKrn_Pan_Class" and its windowless instance.  The position and its zone
// become one gain per present speaker.
#include <initializer_list>
#include <math.h>
#include <new>
#include <string.h>
#include "valuecontrol.h"
#include "kernelstate.h"
#include "talunk/pan.h"

namespace talunk {
namespace controls {
namespace {

// The pan's own state bits, above the shared ones.
enum PanFlag : DWORD {
    kDeep = 1u << 3,
    kFrame = 1u << 4,
    kSkin = 1u << 5,
    // Skin options: setSkin() sets these two from the skin's fields, and paintAll() reads them
    // just when kSkin is on.
    kSkinFrame = 1u << 6,
    kSkinLines = 1u << 7,
    // Set by layout() when the puck can travel 200 pixels or more on both axes. drag() then no
    // longer slips into fine mode by itself, though Ctrl or the right button still asks for it.
    kLargePad = 1u << 8,
    kFineAsked = 1u << 9,
    // The last drag step was a fine one. The next step reads it to choose the fine or the normal
    // box and delay.
    kFine = 1u << 10,
    // On while the pointer is being put back over the puck. drag() ignores moves that arrive
    // meanwhile, or the warp would count as a drag of its own.
    kWarping = 1u << 11,
    kRightDuring = 1u << 12,
    // The focus mark no longer matches the puck or the focused speaker; refreshCaret() rebuilds it
    // and clears the flag.
    kCaretStale = 1u << 13,
};

// The order is fixed: edge arrays and the centre and corner tables in layout() are indexed by it,
// clockwise from the front.
enum Side { kSideFront, kSideRight, kSideRear, kSideLeft };

// The speakers' pad points and maximum distances, in bit order.
const double kPointX[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
// Negative y is the front. The bits run clockwise from front left, so corners have even bits and
// side centres odd ones: 0 front left, 1 front, 2 front right, 3 right, 4 rear right, 5 rear, 6
// rear left, 7 left.
const double kPointY[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
const bool kCorner[8] = {true, false, true, false, true, false, true, false};

// The speakers that sound in each zone (the default layout).
const DWORD kOwnMask[13] = {0, 0xC1, 0x1C, 0x07, 0x70, 0x41, 0x14, 0x05, 0x50, 0x01, 0x04, 0x40, 0x10};

// One speaker's icon: layout() picks the size first, since the band widths depend on it, and
// places the rectangle once the bands are known.
struct Speaker {
    int width, height;
    RECT icon;
    int imageSounding, imageSilent;
};

// The whole state of one pan, window or windowless. setUp() clears it as raw memory, so it has to
// stay free of members that need a constructor. For an instance the block belongs to the caller.
struct Pan {
    DWORD style, flags;
    DWORD count;
    // One gain per present speaker, packed in bit order. With speakers 0 and 2 present, slot 0 is
    // speaker 0 and slot 1 is speaker 2; slots from count on are zero.
    LONG values[8];
    int edgeMin, edgeMax, cornerMin, cornerMax;
    HWND window;
    int id;
    HWND owner;
    RECT pad, rc;
    // dragX and dragY lead from the pointer to the puck's centre, so a puck grabbed off centre
    // doesn't jump. lastX and lastY hold the pointer position that the next move is measured from.
    int dragX, dragY, lastX, lastY;
    double savedX, savedY;
    DWORD savedZone;
    DWORD lastTime;
    // dragState is -1 when idle, 5 while the puck is dragged and -3 while a speaker is held down;
    // pressedSpeaker has meaning in the last case.
    int dragState, pressedSpeaker;
    // Bit masks by speaker. Whenever present changes, count has to follow and the layout needs
    // redoing, because the bands depend on which speakers exist.
    DWORD present, mutes;
    // Per zone, the speakers that sound by default and those silent by default. Outside zone 0 the
    // two are complements; in zone 0 both are empty.
    DWORD own[13], forced[13];
    // inner is the free area, travel the range of the puck's centre inside it, and outer the
    // border between inner and outer bands.
    RECT inner, travel, outer;
    int innerLine[4], outerLine[4];  // left, top, right, bottom
    // Equal inner and outer edges on a side mean it has no inner band; an outer edge of zero means
    // it has no outer band. bandExists() and paintAll() both rely on this.
    int innerEdge[4], outerEdge[4];  // per side: distance inward from the pad edge
    HIMAGELIST skinImages;
    const BITMAPINFO* skinInfo;
    const void* skinBits;
    int skinOuter, skinInner;
    SIZE puck;
    RECT puckRect;
    // The area that grabs the puck, at least 8 pixels each way, so that a tiny puck can still be
    // caught.
    SIZE puckHit;
    RECT puckHitRect;
    // The position in -1..1. On an axis the zone leaves free it normally stays within 0.99; the
    // full 1 marks a puck pushed to the edge or held in a band or corner.
    double x, y;
    DWORD zone;
    HWND tooltip;
    TTTOOLINFOA tool;
    // Keyboard focus: -1 for the puck, otherwise a speaker bit number.
    int focused;
    // Speakers flipped against the current zone's default. The flips mean nothing in another zone,
    // so setZone() drops them on a change.
    DWORD toggles;
    Speaker speakers[8];
    HBITMAP caretBitmap;
    LONG_PTR callerWord;
    tSCROLLPROC proc;
};

// State common to all pans. The first setUp() fills it and the last tearDown() deletes the memory
// DC, with live counting the pans in between.
struct Shared {
    int live = 0;
    HDC memory = nullptr;
    int tipX = 16, tipY = 16;
    DragSettings drag;  // the box is half the pan's, the time its delay
};
Shared gShared;

void WINAPI windowNotify(void* record, int id, LONG_PTR callerWord, int code, const LONG* values, DWORD mask)
{
    // The callback setUp() gets for a window: it turns notify() into a scroll message to the
    // owner. An instance gets its host's callback instead.
    Pan* p = (Pan*)record;
    HWND to = owner(p);
    if (!to)
        return;
    sendScrollNotify(to, p->window, id, callerWord, p->count, code, values, mask);
}

void notify(Pan* p, int code)
{
    // The mask has one bit per value slot, not per speaker bit: three present speakers give (1 <<
    // 3) - 1 = 7. The test for 32 keeps the shift within the width of the type.
    if (p->proc)
        p->proc(p, p->id, p->callerWord, code, p->values, p->count >= 32 ? 0xFFFFFFFFu : (1u << p->count) - 1);
}

void setTables(Pan* p)
{
    // With YQPS_SWAPBANDS the inner bands 1..4 and the outer bands 5..8 trade speaker sets. Zone 1
    // then takes entry 5, 0x41, the two left corners, and zone 5 takes 0xC1, which adds the left
    // centre. Zone 0 and the corners are unaffected.
    for (int z = 0; z < 13; ++z) {
        int from = z;
        if ((p->style & YQPS_SWAPBANDS) && z >= 1 && z <= 8)
            from = z <= 4 ? z + 4 : z - 4;
        p->own[z] = kOwnMask[from];
        p->forced[z] = from == 0 ? 0 : (~kOwnMask[from] & 0xFF);
    }
}

DWORD silentMask(const Pan* p)
{
    // A zone's own speakers ignore the mutes; the others need a toggle and no mute to sound. In
    // zone 1 of the default layout own is 0xC1 and forced 0x3E: toggling speaker 1 gives 0x3E ^
    // 0x02 = 0x3C, so 0xC3 sounds if speaker 1 isn't muted. In zone 0 own and forced are empty,
    // which leaves the mutes and toggles themselves.
    return ((p->mutes & ~p->own[p->zone]) | (p->forced[p->zone] ^ p->toggles)) & 0xFF;
}

DWORD countBits(DWORD m)
{
    DWORD n = 0;
    // Each pass clears the lowest set bit: 0x15, 0x14, 0x10, 0 counts three.
    for (; m; m &= m - 1)
        ++n;
    return n;
}

// Channel values: one per present speaker, in bit order.
bool recompute(Pan* p)
{
    // Must run after any change to the position, zone, mutes, toggles or present speakers, and
    // before notify(), which sends the stored values as they are.
    const DWORD silent = silentMask(p);
    LONG next[8] = {};
    DWORD slot = 0;
    for (int i = 0; i < 8; ++i) {
        if (!(p->present & (1u << i)))
            continue;
        LONG v = 0;
        if (!(silent & (1u << i))) {
            const double dx = p->x - kPointX[i], dy = p->y - kPointY[i];
            const double d = sqrt(dx * dx + dy * dy);
            // The farthest pad point from a corner is the opposite corner, sqrt(8) away; from a
            // side's centre it is a far corner, sqrt(5) away. So d / D stays within 0..1 and the
            // gain within its range.
            const double D = kCorner[i] ? sqrt(8.0) : sqrt(5.0);
            const int lo = kCorner[i] ? p->cornerMin : p->edgeMin, hi = kCorner[i] ? p->cornerMax : p->edgeMax;
            // With the range 0..100 and the puck in the middle, a corner gets 1 - sqrt(2)/sqrt(8)
            // = 0.5, so 50, and a side centre 1 - 1/sqrt(5) = 0.553, cut to 55. Silent speakers
            // keep their slot with a gain of 0.
            v = (LONG)((1.0 - d / D) * (hi - lo) + lo);
            if (v < 0)
                v = 0;
        }
        next[slot++] = v;
    }
    // All eight slots are compared, including the zeroed ones past the last present speaker, so
    // next has to start cleared.
    const bool changed = memcmp(next, p->values, sizeof(next)) != 0;
    memcpy(p->values, next, sizeof(next));
    return changed;
}

bool present(const Pan* p, int bit) { return (p->present & (1u << bit)) != 0; }

// ---- layout ----

int mapAxis(int lo, int hi, double u)
{
    // Dividing by 0.99 puts the free range's limit at the end of the travel. From 63 to 137 half
    // is 37 and the middle 100, so 0.5 lands at 100 + 18 = 118.
    const int half = (hi - lo) / 2, middle = lo + half;
    return middle + (int)(u * half / 0.99);
}

double unmapAxis(int lo, int hi, int pixel)
{
    const int half = (hi - lo) / 2, middle = lo + half;
    // A travel without width has no position to read, so the middle is reported instead of
    // dividing by zero.
    if (half <= 0)
        return 0;
    // The clamped result reaches the full -1 or 1 at the ends of the travel and beyond. drag()
    // scales it by 0.99 on free axes, which makes it the inverse of mapAxis().
    const double u = (double)(pixel - middle) / half;
    return u < -1 ? -1 : (u > 1 ? 1 : u);
}

bool bandExists(const Pan* p, int zone)
{
    // Zones 1..4 the inner bands (left, right, front, rear), 5..8 the outer ones.
    static const int side[9] = {0, kSideLeft, kSideRight, kSideFront, kSideRear,
                                kSideLeft, kSideRight, kSideFront, kSideRear};
    const int s = side[zone];
    if (zone <= 4)
        return p->innerEdge[s] != p->outerEdge[s];
    return p->outerEdge[s] != 0;
}

POINT puckCentre(const Pan* p)
{
    const RECT& t = p->travel;
    const int mx = mapAxis(t.left, t.right, p->x), my = mapAxis(t.top, t.bottom, p->y);
    auto iconMiddle = [&](int bit) {
        const RECT& r = p->speakers[bit].icon;
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    };
    // A band holds the puck on its middle line and lets it slide along the other axis; a corner
    // holds it on that speaker's icon. The icons and lines must therefore be laid out first.
    switch (p->zone) {
    case 1: return {p->innerLine[0], my};
    case 2: return {p->innerLine[2], my};
    case 3: return {mx, p->innerLine[1]};
    case 4: return {mx, p->innerLine[3]};
    case 5: return {p->outerLine[0], my};
    case 6: return {p->outerLine[2], my};
    case 7: return {mx, p->outerLine[1]};
    case 8: return {mx, p->outerLine[3]};
    case 9: return iconMiddle(0);
    case 10: return iconMiddle(2);
    case 11: return iconMiddle(6);
    case 12: return iconMiddle(4);
    default: return {mx, my};
    }
}

void placePuck(Pan* p)
{
    const POINT c = puckCentre(p);
    // Right and bottom are counted from the rounded left and top, so an odd size keeps its full
    // width: a puck of 5 runs from c - 2 to c + 3.
    p->puckRect = {c.x - p->puck.cx / 2, c.y - p->puck.cy / 2, c.x - p->puck.cx / 2 + p->puck.cx,
                   c.y - p->puck.cy / 2 + p->puck.cy};
    p->puckHitRect = {c.x - p->puckHit.cx / 2, c.y - p->puckHit.cy / 2, c.x - p->puckHit.cx / 2 + p->puckHit.cx,
                      c.y - p->puckHit.cy / 2 + p->puckHit.cy};
    if (p->flags & kFocus)
        p->flags |= kCaretStale;
}

// Derives all geometry from rc, the style, the skin and the present speakers, working inward: pad,
// sizes, bands, travel, icons, puck. It ends by refreshing the gains but doesn't repaint, so
// callers that need a new picture call update() or repaint() themselves.
void layout(Pan* p)
{
    p->pad = p->rc;
    p->flags &= ~kFrame;
    const int w0 = p->rc.right - p->rc.left, h0 = p->rc.bottom - p->rc.top;
    // The edge takes 3 pixels on each side; a control of 7 pixels or less would have next to
    // nothing left and goes without.
    if ((p->style & YQPS_FRAME) && w0 > 7 && h0 > 7) {
        InflateRect(&p->pad, -3, -3);
        p->flags |= kFrame;
    }
    if (p->caretBitmap)
        p->flags |= kCaretStale;
    const int w = p->pad.right - p->pad.left, h = p->pad.bottom - p->pad.top;
    const bool skin = (p->flags & kSkin) != 0;
    if (!skin) {
        // The puck is a tenth of the pad's shorter side and the speaker unit s an eighth, neither
        // below one pixel. A pad of 200 by 200 gives a puck of 20, s = 25, side icons of 50 by 25
        // and corner icons of 75 / sqrt(2), cut to 53.
        int puck = (w < h ? w : h) / 10;
        if (puck < 1)
            puck = 1;
        p->puck = {puck, puck};
        int s = (w < h ? w : h) / 8;
        if (s < 1)
            s = 1;
        const int corner = (int)(3 * s / sqrt(2.0));
        for (int i = 0; i < 8; ++i) {
            Speaker& sp = p->speakers[i];
            if (kCorner[i])
                sp.width = sp.height = corner;
            else if (i == 1 || i == 5)
                sp.width = 2 * s, sp.height = s;
            else
                sp.width = s, sp.height = 2 * s;
        }
    } else {
        int cx = 16, cy = 16;
        if (p->skinImages)
            ImageList_GetIconSize(p->skinImages, &cx, &cy);
        // With a skin all icons share the image list's size, and the puck keeps the size setSkin()
        // stored.
        for (Speaker& sp : p->speakers)
            sp.width = cx, sp.height = cy;
    }
    p->puckHit = {p->puck.cx < 8 ? 8 : p->puck.cx, p->puck.cy < 8 ? 8 : p->puck.cy};
    // Bands per side: the centre speaker and the side's two corners.
    static const int centre[4] = {1, 3, 5, 7};
    static const int cornerA[4] = {0, 2, 4, 6}, cornerB[4] = {2, 4, 6, 0};
    for (int s = 0; s < 4; ++s) {
        const bool acrossY = s == kSideFront || s == kSideRear;  // the band's thickness runs along y
        const Speaker& c = p->speakers[centre[s]];
        // A skin states its own band widths, so its puck doesn't widen the centre speaker's share.
        const int puckAcross = skin ? 0 : (acrossY ? p->puck.cy : p->puck.cx);
        int g = 0;
        if (present(p, centre[s])) {
            const int icon = skin ? p->skinOuter : (acrossY ? c.height : c.width);
            // g is the room for the centre speaker, no narrower than an unskinned puck, and 0 if
            // that speaker is absent. hgt is the side's full depth: twice g, or the puck or a
            // corner icon if that is larger.
            g = icon > puckAcross ? icon : puckAcross;
        }
        int hgt = 2 * g;
        const int puckSize = acrossY ? p->puck.cy : p->puck.cx;
        if (puckSize > hgt)
            hgt = puckSize;
        bool corners = false;
        for (int k : {cornerA[s], cornerB[s]}) {
            if (!present(p, k))
                continue;
            corners = true;
            const int size = skin ? p->skinInner : (acrossY ? p->speakers[k].height : p->speakers[k].width);
            if (size > hgt)
                hgt = size;
        }
        // Swapped, the centre speaker lives in the outer band, g deep, and the corners add the
        // inner one. Without corners both edges equal g and the inner band vanishes; without a
        // centre speaker the outer one does.
        if (p->style & YQPS_SWAPBANDS) {
            p->innerEdge[s] = corners ? hgt : g;
            p->outerEdge[s] = g;
        } else if (corners) {
            // On a 200 pixel pad with all speakers g is 25 and hgt the larger of 50 and 53, so the
            // outer band covers 0..25 and the inner band 25..53. Without the centre speaker both
            // edges are hgt and just the outer band remains.
            p->innerEdge[s] = hgt;
            p->outerEdge[s] = present(p, centre[s]) ? g : hgt;
        } else {
            // No corners: the centre speaker's inner band is the side's sole band.
            p->innerEdge[s] = g;
            p->outerEdge[s] = 0;
        }
    }
    const RECT& pd = p->pad;
    p->inner = {pd.left + p->innerEdge[kSideLeft], pd.top + p->innerEdge[kSideFront],
                pd.right - p->innerEdge[kSideRight], pd.bottom - p->innerEdge[kSideRear]};
    p->outer = {pd.left + p->outerEdge[kSideLeft], pd.top + p->outerEdge[kSideFront],
                pd.right - p->outerEdge[kSideRight], pd.bottom - p->outerEdge[kSideRear]};
    // Middle lines of the bands, where puckCentre() holds the puck and the centre speakers are
    // drawn. With edges 25 and 53 the inner line is at 39 and the outer one at 12.
    p->innerLine[0] = (p->inner.left + p->outer.left) / 2;
    p->innerLine[1] = (p->inner.top + p->outer.top) / 2;
    p->innerLine[2] = (p->inner.right + p->outer.right) / 2;
    p->innerLine[3] = (p->inner.bottom + p->outer.bottom) / 2;
    p->outerLine[0] = (p->outer.left + pd.left) / 2;
    p->outerLine[1] = (p->outer.top + pd.top) / 2;
    p->outerLine[2] = (p->outer.right + pd.right) / 2;
    p->outerLine[3] = (p->outer.bottom + pd.bottom) / 2;
    p->travel = p->inner;
    InflateRect(&p->travel, -p->puck.cx / 2, -p->puck.cy / 2);
    // A puck larger than the inner area would turn the rectangle inside out; it shrinks to a
    // single point or line instead, which unmapAxis() answers with 0.
    if (p->travel.right < p->travel.left)
        p->travel.right = p->travel.left;
    if (p->travel.bottom < p->travel.top)
        p->travel.bottom = p->travel.top;
    // Icons.
    const int midX = (p->travel.left + p->travel.right) / 2, midY = (p->travel.top + p->travel.bottom) / 2;
    const bool swap = (p->style & YQPS_SWAPBANDS) != 0;
    // A side's centre speaker is drawn in the band that sounds it: the inner one normally, the
    // outer one when swapped. speakerAt() makes the same choice for clicks.
    const int* lines = swap ? p->outerLine : p->innerLine;
    auto centreAt = [](Speaker& sp, int cx, int cy) {
        sp.icon = {cx - sp.width / 2, cy - sp.height / 2, cx - sp.width / 2 + sp.width, cy - sp.height / 2 + sp.height};
    };
    centreAt(p->speakers[0], (pd.left + p->inner.left) / 2, (pd.top + p->inner.top) / 2);
    centreAt(p->speakers[2], (pd.right + p->inner.right) / 2, (pd.top + p->inner.top) / 2);
    centreAt(p->speakers[4], (pd.right + p->inner.right) / 2, (pd.bottom + p->inner.bottom) / 2);
    centreAt(p->speakers[6], (pd.left + p->inner.left) / 2, (pd.bottom + p->inner.bottom) / 2);
    centreAt(p->speakers[1], midX, lines[1]);
    centreAt(p->speakers[5], midX, lines[3]);
    centreAt(p->speakers[3], lines[2], midY);
    centreAt(p->speakers[7], lines[0], midY);
    p->flags &= ~kLargePad;
    if (p->travel.right - p->travel.left >= 200 && p->travel.bottom - p->travel.top >= 200)
        p->flags |= kLargePad;
    placePuck(p);
    recompute(p);
}

int zoneAt(const Pan* p, POINT pt)
{
    // Points outside count as the nearest pad pixel, so a dragged puck whose centre leaves the pad
    // still has a zone. The right and bottom edges are exclusive, hence the - 1.
    pt.x = limit(pt.x, p->pad.left, p->pad.right - 1);
    pt.y = limit(pt.y, p->pad.top, p->pad.bottom - 1);
    // The left and right sides are tested before front and rear. Where a corner's speaker is
    // absent, its square therefore belongs to the left or right bands, never to the front or rear
    // ones.
    if (pt.x < p->inner.left) {
        if (pt.y < p->inner.top && present(p, 0))
            return 9;
        if (pt.y >= p->inner.bottom && present(p, 6))
            return 11;
        return pt.x < p->outer.left ? 5 : 1;
    }
    if (pt.x >= p->inner.right) {
        if (pt.y < p->inner.top && present(p, 2))
            return 10;
        if (pt.y >= p->inner.bottom && present(p, 4))
            return 12;
        return pt.x >= p->outer.right ? 6 : 2;
    }
    if (pt.y < p->inner.top)
        return pt.y < p->outer.top ? 7 : 3;
    if (pt.y >= p->inner.bottom)
        return pt.y >= p->outer.bottom ? 8 : 4;
    return 0;
}

// The axis along which a zone lets the puck slide: both in zone 0, x in the front and rear bands,
// y in the left and right ones, neither in a corner.
bool xFree(DWORD zone) { return zone == 0 || zone == 3 || zone == 4 || zone == 7 || zone == 8; }
bool yFree(DWORD zone) { return zone == 0 || zone == 1 || zone == 2 || zone == 5 || zone == 6; }

// Fixes the flag argument so that the function also fits as a template argument in kMessages.
void repaint(Pan* p) { repaintControl(p, kWindowless); }

void update(Pan* p)
{
    placePuck(p);
    repaint(p);
}

void setZone(Pan* p, DWORD zone)
{
    // Entering the same zone again keeps the flips. The state messages assign zone directly
    // instead, so that toggles set along with it survive.
    if (zone != p->zone)
        p->toggles = 0;
    p->zone = zone;
}

// ---- keyboard and wheel steps ----

enum Dir { kLeft, kRight, kFront, kRear };

// Zone that a move in the direction enters: for "past" entries only once the
// coordinate passes 0.99.  -1: nothing.
struct Rule {
    bool past;
    // b covers a side that lacks its inner band: from zone 0 a move left enters band 1, or band 5
    // if there is no band 1.
    int a, b;  // a if it can be entered, else b (-1: none)
};
// Rows are zones, columns follow Dir: left, right, front, rear. Directions along a free axis have
// past set, all the others don't, and step() relies on that match.
const Rule kRules[13][4] = {
    /* 0 */ {{true, 1, 5}, {true, 2, 6}, {true, 3, 7}, {true, 4, 8}},
    /* 1 */ {{false, 5, -1}, {false, 0, -1}, {true, 9, -1}, {true, 11, -1}},
    /* 2 */ {{false, 0, -1}, {false, 6, -1}, {true, 10, -1}, {true, 12, -1}},
    /* 3 */ {{true, 9, -1}, {true, 10, -1}, {false, 7, -1}, {false, 0, -1}},
    /* 4 */ {{true, 11, -1}, {true, 12, -1}, {false, 0, -1}, {false, 8, -1}},
    /* 5 */ {{false, -1, -1}, {false, 1, 0}, {true, 9, -1}, {true, 11, -1}},
    /* 6 */ {{false, 2, 0}, {false, -1, -1}, {true, 10, -1}, {true, 12, -1}},
    /* 7 */ {{true, 9, -1}, {true, 10, -1}, {false, -1, -1}, {false, 3, 0}},
    /* 8 */ {{true, 11, -1}, {true, 12, -1}, {false, 4, 0}, {false, -1, -1}},
    /* 9 */ {{false, -1, -1}, {false, 3, 7}, {false, -1, -1}, {false, 1, 5}},
    /* 10 */ {{false, 3, 7}, {false, -1, -1}, {false, -1, -1}, {false, 2, 6}},
    /* 11 */ {{false, -1, -1}, {false, 4, 8}, {false, 1, 5}, {false, -1, -1}},
    /* 12 */ {{false, 4, 8}, {false, -1, -1}, {false, 2, 6}, {false, -1, -1}},
};

bool canEnter(const Pan* p, int zone)
{
    if (zone < 0)
        return false;
    if (zone == 0)
        return true;
    if (zone >= 9) {
        // Zones 9..12 run front left, front right, rear left, rear right, while the speaker bits
        // run clockwise, so the last two change places.
        static const int bit[4] = {0, 2, 6, 4};
        return present(p, bit[zone - 9]);
    }
    return bandExists(p, zone);
}

int pick(const Pan* p, const Rule& r)
{
    if (canEnter(p, r.a))
        return r.a;
    if (canEnter(p, r.b))
        return r.b;
    return -1;
}

// Moves the position and zone by one key or wheel step. It neither computes gains nor repaints, so
// several steps can run before one recompute() and update().
void step(Pan* p, Dir dir, double amount)
{
    const bool alongX = dir == kLeft || dir == kRight;
    const double sign = (dir == kLeft || dir == kFront) ? -1.0 : 1.0;
    double& c = alongX ? p->x : p->y;
    const DWORD from = p->zone;
    const Rule& rule = kRules[from][dir];
    const bool free = alongX ? xFree(from) : yFree(from);
    if (free) {
        const double next = c + sign * amount;
        if (next < -0.99 || next > 0.99) {
            // Past 0.99 the coordinate goes to the full edge, and the zone beyond is entered if it
            // exists. In zone 0 a step of 0.1 right from 0.95 gives x = 1 and band 2, or band 6
            // without it. If there is neither, the puck rests at 1 in zone 0.
            c = sign;
            if (rule.past) {
                const int z = pick(p, rule);
                if (z >= 0)
                    setZone(p, (DWORD)z);
            }
        } else {
            c = next;
        }
        return;
    }
    if (rule.past)
        return;
    const int z = pick(p, rule);
    if (z < 0)
        return;
    // Entering the inner area from a band, and leaving a corner, bring the
    // coordinate along the move back inside.
    if (z == 0 || from >= 9)
        c *= 0.99;
    setZone(p, (DWORD)z);
}

// ---- text, tooltip and painting ----

void positionText(const Pan* p, char* out)
{
    // Whole percent, cut toward zero, so a position of 0.004 already reads as the centre. The
    // signs of X and Y choose one of nine texts.
    const int X = (int)(100 * p->x), Y = (int)(100 * p->y);
    UINT id;
    if (X < 0)
        id = Y < 0 ? 10039 : (Y > 0 ? 10040 : 10041);
    else if (X > 0)
        id = Y < 0 ? 10042 : (Y > 0 ? 10043 : 10044);
    else
        id = Y < 0 ? 10045 : (Y > 0 ? 10046 : 10047);
    char format[96] = "";
    YqLoadString(talunk::kernelState().language, id, format, sizeof(format));
    const int ax = X < 0 ? -X : X, ay = Y < 0 ? -Y : Y;
    // The texts for X = 0 have no place for a left or right amount, so the front or rear amount
    // has to be the first argument there.
    if (X != 0)
        YqPrintF(out, format, ax, ay);
    else
        YqPrintF(out, format, ay);
}

void showTooltip(Pan* p, bool create)
{
    if (p->style & YQPS_NOTOOLTIP)
        return;
    // Static because the tool record keeps a pointer to the text after this call returns.
    static char text[96];
    positionText(p, text);
    // press() asks for the tooltip to be created; drag() just updates one that exists. It lives as
    // long as the puck is held, until release() drops it.
    if (create && !p->tooltip) {
        p->tooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, "", WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0,
                                     p->window, nullptr, GetModuleHandleA(nullptr), nullptr);
        if (!p->tooltip)
            return;
        memset(&p->tool, 0, sizeof(p->tool));
        p->tool.cbSize = sizeof(p->tool);
        p->tool.uFlags = TTF_TRACK | TTF_ABSOLUTE | ((p->flags & kWindowless) ? 0 : TTF_IDISHWND);
        p->tool.hwnd = p->window;
        // A window is identified to the tooltip by its handle, which TTF_IDISHWND announces; an
        // instance has no window of its own and uses its id within the host.
        p->tool.uId = (p->flags & kWindowless) ? (UINT_PTR)p->id : (UINT_PTR)p->window;
        p->tool.lpszText = text;
        SendMessageA(p->tooltip, TTM_ADDTOOLA, 0, (LPARAM)&p->tool);
        SendMessageA(p->tooltip, TTM_TRACKACTIVATE, TRUE, (LPARAM)&p->tool);
    }
    if (!p->tooltip)
        return;
    p->tool.lpszText = text;
    SendMessageA(p->tooltip, TTM_UPDATETIPTEXTA, 0, (LPARAM)&p->tool);
    POINT c;
    GetCursorPos(&c);
    SendMessageA(p->tooltip, TTM_TRACKPOSITION, 0, MAKELPARAM(c.x + gShared.tipX, c.y + gShared.tipY));
}

void dropTooltip(Pan* p)
{
    if (p->tooltip) {
        DestroyWindow(p->tooltip);
        p->tooltip = nullptr;
    }
}

void drawSpeaker(const Pan* p, HDC dc, int i, bool sounding)
{
    const Speaker& sp = p->speakers[i];
    if (p->flags & kSkin) {
        // Image 0 is the puck. Speaker i has its silent image at 2 * i + 2 and the sounding one
        // right after it, so speaker 7 uses 16 and 17.
        if (p->skinImages)
            ImageList_Draw(p->skinImages, 2 * i + (sounding ? 3 : 2), dc, sp.icon.left, sp.icon.top, ILD_TRANSPARENT);
        return;
    }
    HBRUSH brush = YqGetUIBrush(sounding ? COLOR_BTNSHADOW : COLOR_BTNFACE);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, YqGetUIPenWithStyle(COLOR_WINDOWFRAME, 0));
    const RECT& r = sp.icon;
    if (!kCorner[i]) {
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    } else {
        // A bar across the corner's diagonal, a third of the icon thick.
        const int t = (r.right - r.left) / 3;
        POINT q[4];
        // Front left and rear right get a bar rising from bottom left to top right, the other two
        // corners the mirrored one, so each bar lies across the line to the pad's middle.
        if (i == 0 || i == 4)
            q[0] = {r.left, r.bottom - t}, q[1] = {r.right - t, r.top}, q[2] = {r.right, r.top + t},
            q[3] = {r.left + t, r.bottom};
        else
            q[0] = {r.left, r.top + t}, q[1] = {r.left + t, r.top}, q[2] = {r.right, r.bottom - t},
            q[3] = {r.right - t, r.bottom};
        Polygon(dc, q, 4);
    }
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

void paintAll(Pan* p, HDC dc)
{
    const bool skin = (p->flags & kSkin) != 0;
    if (skin && p->skinInfo && p->skinBits) {
        // The previous stretch mode is put back afterwards, because the DC may be the caller's
        // own.
        const int mode = SetStretchBltMode(dc, COLORONCOLOR);
        // The height is taken without its sign, as a top-down bitmap states it as a negative
        // number.
        StretchDIBits(dc, p->rc.left, p->rc.top, p->rc.right - p->rc.left, p->rc.bottom - p->rc.top, 0, 0,
                      p->skinInfo->bmiHeader.biWidth, abs(p->skinInfo->bmiHeader.biHeight), p->skinBits, p->skinInfo,
                      DIB_RGB_COLORS, SRCCOPY);
        SetStretchBltMode(dc, mode);
    } else {
        FillRect(dc, &p->rc, YqGetUIBrush(COLOR_BTNFACE));
    }
    if (!skin || (p->flags & kSkinLines)) {
        const COLORREF dark = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
        auto vline = [&](int x) {
            vLine(dc, x, p->pad.top, p->pad.bottom, dark);
            vLine(dc, x + 1, p->pad.top, p->pad.bottom, light);
        };
        auto hline = [&](int y) {
            hLine(dc, p->pad.left, p->pad.right, y, dark);
            hLine(dc, p->pad.left, p->pad.right, y + 1, light);
        };
        // A line appears for each band that exists, by the same tests as bandExists(). A dark line
        // with a light one beside it looks engraved.
        if (p->innerEdge[kSideLeft] != p->outerEdge[kSideLeft])
            vline(p->inner.left);
        if (p->outerEdge[kSideLeft])
            vline(p->outer.left);
        if (p->innerEdge[kSideRight] != p->outerEdge[kSideRight])
            vline(p->inner.right - 1);
        if (p->outerEdge[kSideRight])
            vline(p->outer.right - 1);
        if (p->innerEdge[kSideFront] != p->outerEdge[kSideFront])
            hline(p->inner.top);
        if (p->outerEdge[kSideFront])
            hline(p->outer.top);
        if (p->innerEdge[kSideRear] != p->outerEdge[kSideRear])
            hline(p->inner.bottom - 1);
        if (p->outerEdge[kSideRear])
            hline(p->outer.bottom - 1);
    }
    if ((p->flags & kFrame) && (!skin || (p->flags & kSkinFrame))) {
        RECT r = p->rc;
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    }
    // Speakers come after the background and lines, and the puck last, so that it stays visible on
    // top of an icon when it sits in a corner.
    const DWORD silent = silentMask(p);
    for (int i = 0; i < 8; ++i)
        if (present(p, i))
            drawSpeaker(p, dc, i, !(silent & (1u << i)));
    if (skin) {
        if (p->skinImages)
            ImageList_Draw(p->skinImages, 0, dc, p->puckRect.left, p->puckRect.top, ILD_TRANSPARENT);
    } else {
        HGDIOBJ oldBrush = SelectObject(dc, YqGetUIBrush(COLOR_HIGHLIGHT));
        HGDIOBJ oldPen = SelectObject(dc, YqGetUIPenWithStyle(COLOR_WINDOWFRAME, 0));
        Ellipse(dc, p->puckRect.left, p->puckRect.top, p->puckRect.right, p->puckRect.bottom);
        SelectObject(dc, oldPen);
        SelectObject(dc, oldBrush);
    }
}

void refreshCaret(Pan* p)
{
    // The focus mark is a caret as large as the control, which makes the system blink it. Without
    // the focus nothing is done, as the caret belongs to whoever has it.
    if (!(p->flags & kFocus) || !(p->flags & kCaretStale) || !gShared.memory)
        return;
    p->flags &= ~kCaretStale;
    const int w = p->rc.right - p->rc.left, h = p->rc.bottom - p->rc.top;
    HBITMAP bitmap = (w > 0 && h > 0) ? CreateBitmap(w, h, 1, 1, nullptr) : nullptr;
    if (bitmap) {
        HGDIOBJ old = SelectObject(gShared.memory, bitmap);
        RECT all{0, 0, w, h};
        // The caret is combined with the screen by inversion: black leaves the picture as it is
        // and the white frame flashes around the puck or the focused speaker.
        FillRect(gShared.memory, &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
        RECT r = p->focused < 0 ? p->puckRect : p->speakers[p->focused].icon;
        OffsetRect(&r, -p->rc.left, -p->rc.top);
        InflateRect(&r, 1, 1);
        FrameRect(gShared.memory, &r, (HBRUSH)GetStockObject(WHITE_BRUSH));
        SelectObject(gShared.memory, old);
    }
    CreateCaret(p->window, bitmap, 0, 0);
    SetCaretPos(p->rc.left, p->rc.top);
    // While something is held the new caret stays hidden; release() shows it again.
    if (p->dragState == -1)
        ShowCaret(p->window);
    // The old bitmap goes after CreateCaret() has replaced the caret that was using it.
    if (p->caretBitmap)
        DeleteObject(p->caretBitmap);
    p->caretBitmap = bitmap;
}

// ---- mouse ----

int speakerAt(const Pan* p, POINT pt)
{
    static const int cornerBit[4] = {0, 2, 6, 4};
    // The whole band or corner square acts as the speaker's button, not just the icon. Bands
    // without a speaker of their own give -1.
    const int z = zoneAt(p, pt);
    if (z >= 9)
        return cornerBit[z - 9];
    static const int sideBit[5] = {-1, 7, 3, 1, 5};
    const bool swap = (p->style & YQPS_SWAPBANDS) != 0;
    if (!swap && z >= 1 && z <= 4)
        return present(p, sideBit[z]) ? sideBit[z] : -1;
    if (swap && z >= 5 && z <= 8)
        return present(p, sideBit[z - 4]) ? sideBit[z - 4] : -1;
    return -1;
}

void confine(const Pan* p)
{
    // Keeps the pointer on the pad while a button is held. Clipping affects the entire desktop, so
    // each way out of a press has to lift it with ClipCursor(nullptr).
    RECT r = p->pad;
    MapWindowPoints(p->window, nullptr, (POINT*)&r, 2);
    ClipCursor(&r);
}

void press(Pan* p, POINT pt, WPARAM keys)
{
    // The focus is taken before the checks, so a click that presses nothing still brings it here.
    // An instance leaves that to its host.
    if (!(p->flags & kWindowless) && GetFocus() != p->window)
        SetFocus(p->window);
    if ((keys & MK_RBUTTON) || (p->flags & kDisabled) || !PtInRect(&p->pad, pt))
        return;
    if (PtInRect(&p->puckHitRect, pt)) {
        const POINT c = puckCentre(p);
        p->dragX = c.x - pt.x;
        p->dragY = c.y - pt.y;
        markDragPoint(p, pt);
        // Kept for Escape, with which keyDown() puts the puck back.
        p->savedX = p->x;
        p->savedY = p->y;
        p->savedZone = p->zone;
        p->dragState = 5;
        showTooltip(p, true);
    } else {
        const int s = speakerAt(p, pt);
        if (s < 0)
            return;
        p->dragState = -3;
        p->pressedSpeaker = s;
    }
    capturePointer(p);
    confine(p);
    notify(p, YQSB_PRESS);
}

void drag(Pan* p, POINT pt, WPARAM keys)
{
    // Windows may repeat a move without any motion, and such a repeat would otherwise count as a
    // slow step and switch to fine mode.
    if ((p->flags & kWarping) || (pt.x == p->lastX && pt.y == p->lastY))
        return;
    p->flags &= ~kFineAsked;
    if (keys & (MK_CONTROL | MK_RBUTTON))
        p->flags |= kFineAsked;
    const bool inFine = (p->flags & kFine) != 0;
    const int h = inFine ? gShared.drag.fineBox : gShared.drag.box;
    const DWORD delay = inFine ? gShared.drag.fineTime : gShared.drag.time;
    const int dx = pt.x - p->lastX, dy = pt.y - p->lastY;
    const DWORD now = GetMessageTime();
    // Fine mode starts on request, or on a small pad when the pointer moves little and slowly.
    // With h = 2 a dx of -2..1 counts as little. The time difference is unsigned, so it stays
    // right when the tick count wraps.
    bool fine = (p->flags & kFineAsked) ||
                (!(p->flags & kLargePad) && dx >= -h && dx < h && dy >= -h && dy < h && now - p->lastTime > delay);
    const POINT target{pt.x + p->dragX, pt.y + p->dragY};
    const DWORD zone = (DWORD)zoneAt(p, target);
    // Crossing into another zone is always a normal step: the fine branch moves within the current
    // zone and could never leave it.
    if (zone != p->zone) {
        p->toggles = 0;
        fine = false;
    }
    if (fine) {
        p->flags |= kFine;
        // A fine step adds hundredths to the position instead of reading it from the pixel, so a
        // small pad can reach values that lie between two pixels.
        if (xFree(p->zone))
            p->x = fmax(-0.99, fmin(0.99, p->x + 0.01 * halfAway(dx)));
        if (yFree(p->zone))
            p->y = fmax(-0.99, fmin(0.99, p->y + 0.01 * halfAway(dy)));
        placePuck(p);
        const POINT c = puckCentre(p);
        // The pointer is put back to the same grip on the puck, since it has moved further than
        // the puck did. The next delta then counts from that place, not from pt.
        POINT keep{c.x - p->dragX, c.y - p->dragY};
        if (keep.x != pt.x || keep.y != pt.y)
            warpCursor(p, keep, kWarping);
        p->lastX = keep.x;
        p->lastY = keep.y;
    } else {
        p->flags &= ~kFine;
        p->x = unmapAxis(p->travel.left, p->travel.right, target.x);
        p->y = unmapAxis(p->travel.top, p->travel.bottom, target.y);
        setZone(p, zone);
        // The free axis stays within 0.99. The held axis of a band keeps the full -1 or 1 that
        // unmapAxis() gives for a target beyond the travel.
        if (xFree(zone))
            p->x *= 0.99;
        if (yFree(zone))
            p->y *= 0.99;
        p->lastX = pt.x;
        p->lastY = pt.y;
    }
    p->lastTime = now;
    showTooltip(p, false);
    const bool changed = recompute(p);
    update(p);
    if (changed)
        notify(p, YQSB_THUMBTRACK);
}

void release(Pan* p, POINT pt, bool useRelease)
{
    if (!holdsCapture(p))
        return;
    const int state = p->dragState;
    // Cleared before ReleaseCapture(), which reports the loss of capture at once, within the call;
    // code run by that finds an idle control.
    p->dragState = -1;
    ReleaseCapture();
    ClipCursor(nullptr);
    if (state == 5) {
        dropTooltip(p);
        notify(p, YQSB_THUMBPOSITION);
        p->focused = -1;
    } else if (state == -3 && useRelease && speakerAt(p, pt) == p->pressedSpeaker) {
        const DWORD bit = 1u << p->pressedSpeaker;
        // In zone 0 the flip is a lasting mute; elsewhere it is a toggle that ends with the zone.
        if (p->zone == 0)
            p->mutes ^= bit;
        else
            p->toggles ^= bit;
        if (p->flags & kFocus)
            p->focused = p->pressedSpeaker;
    }
    p->flags &= ~kFine;
    if (p->flags & kFocus) {
        p->flags |= kCaretStale;
        ShowCaret(p->window);
    }
    recompute(p);
    update(p);
    notify(p, YQSB_ENDSCROLL);
}

void doubleClick(Pan* p, POINT pt, WPARAM keys)
{
    // A double click beside the puck counts as a second press, so quick clicks on a speaker flip
    // it each time.
    if (!PtInRect(&p->puckHitRect, pt) || (p->flags & kDisabled)) {
        press(p, pt, keys);
        return;
    }
    // Recentres along the free axes: both in zone 0, one in a band. In a corner the puck stays,
    // yet the notification is still sent.
    if (p->zone == 0)
        p->x = p->y = 0;
    else if (xFree(p->zone))
        p->x = 0;
    else if (yFree(p->zone))
        p->y = 0;
    recompute(p);
    update(p);
    notify(p, YQSB_THUMBPOSITION);
}

// ---- keys ----

void toggleFocused(Pan* p)
{
    if (p->focused < 0)
        return;
    const DWORD bit = 1u << p->focused;
    if (p->zone == 0)
        p->mutes ^= bit;
    else
        p->toggles ^= bit;
    recompute(p);
    update(p);
}

void walkFocus(Pan* p, bool backward)
{
    int f = p->focused;
    // Nine tries cover the puck and the eight speakers, enough to come round to the start. With
    // speaker 7 alone present, a forward walk from it wraps on the first try and is back on 7 at
    // the ninth.
    for (int n = 0; n < 9; ++n) {
        f += backward ? -1 : 1;
        if (f > 7 || f < -1) {
            HWND to = owner(p);
            // Past either end the dialog is asked to move on: 1 means the previous control, 0 the
            // next. The message is posted, so it's handled after this key. The stop is wrapped as
            // well, for an owner that leaves the focus here.
            if (to)
                PostMessageA(to, WM_NEXTDLGCTL, backward ? 1 : 0, 0);
            f = backward ? 8 : -1;
            continue;
        }
        if (f == -1 || present(p, f))
            break;
    }
    p->focused = f;
    p->flags |= kCaretStale;
    repaint(p);
}

void keyDown(Pan* p, WPARAM vk, LPARAM data)
{
    // While something is held, Escape is the sole key with an effect, so steps can't interfere
    // with the drag.
    if (holdsCapture(p)) {
        if (vk == VK_ESCAPE) {
            p->x = p->savedX;
            p->y = p->savedY;
            setZone(p, p->savedZone);
            release(p, POINT{0, 0}, false);
        }
        return;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9)
        return;
    const bool ctrl = ctrlDown();
    int code = -1;
    Dir dir = kLeft;
    double amount = 0.01;
    switch (vk) {
    case VK_LEFT: code = 10, dir = kLeft; break;
    case VK_UP: code = 11, dir = kFront; break;
    case VK_RIGHT: code = 12, dir = kRight; break;
    case VK_DOWN: code = 13, dir = kRear; break;
    // Page keys move by 0.1 instead of 0.01: sideways alone, to front or rear with Ctrl. The code
    // is sent even if the puck could not move.
    case VK_PRIOR: code = ctrl ? 14 : 16, dir = ctrl ? kFront : kLeft, amount = 0.1; break;
    case VK_NEXT: code = ctrl ? 15 : 17, dir = ctrl ? kRear : kRight, amount = 0.1; break;
    }
    if (code >= 0) {
        step(p, dir, amount);
        recompute(p);
        update(p);
        notify(p, code);
        return;
    }
    if (p->style & YQPS_TABSPEAKERS) {
        if (vk == VK_SPACE) {
            // On the puck, Space moves to the first present speaker; on a speaker it flips it.
            if (p->focused < 0)
                walkFocus(p, false);
            else
                toggleFocused(p);
            return;
        }
        if (vk == VK_TAB) {
            walkFocus(p, shiftDown());
            return;
        }
    }
    notifyKey(owner(p), p->window, p->id, vk, data);
}

void wheel(Pan* p, WPARAM wp)
{
    // One notch is 120. The division drops fractions and nothing is carried over: 240 gives two
    // steps, 60 none. The sign comes from reading the high word as a short.
    const int steps = (int)((short)HIWORD(wp) / 120 * 1.0);
    const bool middle = (LOWORD(wp) & MK_MBUTTON) != 0;
    for (int i = 0; i < (steps < 0 ? -steps : steps); ++i)
        step(p, middle ? (steps > 0 ? kLeft : kRight) : (steps > 0 ? kFront : kRear), 0.1);
    recompute(p);
    update(p);
    notify(p, YQSB_THUMBTRACK);
}

void focus(Pan* p, bool on)
{
    if (on) {
        p->flags |= kFocus | kCaretStale;
        p->focused = -1;
        refreshCaret(p);
    } else {
        loseFocus(p, &p->caretBitmap);
    }
}

void setSkin(Pan* p, const tPANSKIN* skin)
{
    // Images are what makes a skin; without them the pan returns to its drawn look. The image list
    // and background are kept as pointers, so the caller must keep them alive while the skin is in
    // use. The tPANSKIN record itself isn't needed afterwards.
    if (skin && skin->images) {
        p->skinImages = skin->images;
        // A header without bits, or the reverse, can't be drawn, so both are kept or neither.
        p->skinInfo = (skin->background && skin->bits) ? skin->background : nullptr;
        p->skinBits = (skin->background && skin->bits) ? skin->bits : nullptr;
        p->skinOuter = skin->outerBand;
        p->skinInner = skin->innerBand;
        p->puck = {skin->puckWidth, skin->puckHeight};
        p->flags &= ~(kSkinLines | kSkinFrame);
        if (skin->lines & 1)
            p->flags |= kSkinLines;
        if (skin->frame & 1)
            p->flags |= kSkinFrame;
        p->flags |= kSkin;
    } else {
        p->skinImages = nullptr;
        p->skinInfo = nullptr;
        p->skinBits = nullptr;
        p->flags &= ~kSkin;
    }
    // Band widths and sizes differ between skin and drawn look. Without a skin, layout() also
    // replaces the skin's puck size.
    layout(p);
    update(p);
}

LRESULT privateMessage(Pan* p, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case YQPM_GETVALUES: {
        const DWORD n = HIWORD(wp);
        // A high word of 0 copies all values, for which the buffer needs room for count entries, 8
        // at most. Otherwise it is a slot number from 1: with speakers 0 and 2 present, 2 asks for
        // speaker 2.
        if (n == 0) {
            if (lp)
                memcpy((LONG*)lp, p->values, p->count * sizeof(LONG));
            return 0;
        }
        // Slots beyond the present speakers do not exist.
        return n <= p->count ? p->values[n - 1] : 0;
    }
    case YQPM_GETSTATE: {
        tPANSTATE* s = (tPANSTATE*)lp;
        if (s)
            *s = tPANSTATE{p->x, p->y, p->zone, p->mutes, p->present, p->toggles};
        return 0;
    }
    case YQPM_SETSTATE: {
        const tPANSTATE* s = (const tPANSTATE*)lp;
        if (!s)
            return 0;
        // Out-of-range coordinates are clamped, and a zone above 12 becomes 0, because the zone
        // indexes the speaker and rule tables directly.
        p->x = fmax(-1.0, fmin(1.0, s->x));
        p->y = fmax(-1.0, fmin(1.0, s->y));
        p->zone = s->zone <= 12 ? s->zone : 0;
        p->mutes = s->userMutes & 0xFF;
        p->present = s->present & 0xFF;
        p->toggles = s->zoneToggles & 0xFF;
        p->count = countBits(p->present);
        p->focused = -1;
        // wp asks for the bands to be rebuilt, which a different set of present speakers calls
        // for; otherwise the old geometry stays.
        if (wp)
            layout(p);
        recompute(p);
        update(p);
        return 0;
    }
    case YQPM_GETMUTES: return p->mutes;
    case YQPM_SETMUTES:
        p->mutes = (DWORD)lp & 0xFF;
        recompute(p);
        update(p);
        return 0;
    case YQPM_GETPRESENT: return p->present;
    case YQPM_SETPRESENT:
        p->present = (DWORD)lp & 0xFF;
        p->count = countBits(p->present);
        p->focused = 0;
        // layout() computes the gains too, so no separate recompute() is needed here.
        layout(p);
        update(p);
        return 0;
    case YQPM_GETTEXT:
        if (lp)
            positionText(p, (char*)lp);
        return 0;
    case YQPM_GETTOGGLES: return p->toggles;
    case YQPM_SETTOGGLES:
        p->toggles = (DWORD)lp & 0xFF;
        recompute(p);
        update(p);
        return 0;
    case YQPM_GETPOSITION: {
        tPANPOSITION* s = (tPANPOSITION*)lp;
        if (s)
            *s = tPANPOSITION{p->x, p->y, p->zone, p->present & ~silentMask(p)};
        return 0;
    }
    case YQPM_SETPOSITION: {
        const tPANPOSITION* s = (const tPANPOSITION*)lp;
        if (!s)
            return 0;
        p->x = fmax(-1.0, fmin(1.0, s->x));
        p->y = fmax(-1.0, fmin(1.0, s->y));
        p->zone = s->zone <= 12 ? s->zone : 0;
        const DWORD sounding = s->sounding & 0xFF;
        if (p->zone == 0) {
            p->toggles = 0;
            // Zone 0 has no default silence, so the wanted set can be expressed by mutes alone.
            p->mutes = p->present & ~sounding;
        } else {
            const DWORD z = p->zone;
            // Flips just those present speakers whose default differs from the wanted state. In
            // zone 9 own is 0x01 and forced 0xFE; to hear 0x03 the default 0x01 ^ 0x03 gives the
            // toggle 0x02.
            p->toggles = p->present & ((~((p->mutes & ~p->own[z]) | p->forced[z])) ^ sounding) & 0xFF;
        }
        recompute(p);
        update(p);
        return 0;
    }
    case YQPM_SETSKIN: setSkin(p, (const tPANSKIN*)lp); return 0;
    default: return 0;
    }
}

// Messages a window and an instance handle alike.
const ControlMessages<Pan> kMessages = {
    focus,
    enableControl<Pan, repaint>,
    keyDown,
    [](Pan* p, WPARAM vk) {
        // The same keys that keyDown() turns into steps. Their end isn't reported while something
        // is held, since release() sends its own.
        if (!holdsCapture(p) && (vk == VK_LEFT || vk == VK_RIGHT || vk == VK_UP || vk == VK_DOWN ||
                                 vk == VK_PRIOR || vk == VK_NEXT))
            notify(p, YQSB_ENDSCROLL);
    },
    press,
    doubleClick,
    [](Pan* p, POINT pt, WPARAM keys) {
        // A held speaker ignores movement; what counts is where the button comes up.
        if (holdsCapture(p) && p->dragState == 5)
            drag(p, pt, keys);
    },
    release,
    privateMessage,
    nullptr,
    wheel,
    [](Pan* p, UINT msg, WPARAM wp) { return rightButtonDuringPress(p->flags, kRightDuring, msg, wp); },
    [](Pan* p) {
        p->flags &= ~kRightDuring;
        // Lifts the clipping that confine() set.
        ClipCursor(nullptr);
    },
};

void setUp(Pan* p, DWORD style, HWND window, HWND parent, int id, LONG_PTR callerWord, tSCROLLPROC proc,
           const RECT& rc)
{
    // The block may hold anything at this point. Clearing it also supplies the starting values not
    // set below, such as the centre position, zone 0 and lower gain limits of 0.
    memset((void*)p, 0, sizeof(*p));
    // An instance is marked by passing its host as both window and parent, as PanInst_Init() does.
    const bool windowless = window == parent;
    bindControl(p, window, id, windowless ? window : (parent != GetParent(window) ? parent : nullptr), callerWord, proc);
    p->style = style;
    if (windowless)
        p->flags |= kWindowless;
    if (style & WS_DISABLED)
        p->flags |= kDisabled;
    p->edgeMax = p->cornerMax = 100;
    p->dragState = -1;
    p->present = 0xFF;
    p->count = 8;
    p->focused = -1;
    // Has to come after the style is stored and before layout(), whose recompute() reads the
    // tables. It runs nowhere else, so the band order is fixed from here on.
    setTables(p);
    p->rc = rc;
    if (deepDisplay())
        p->flags |= kDeep;
    // Each setUp() needs one tearDown(), or the count never returns to zero and the DC stays. The
    // settings are read for the first pan and again when a new first one appears.
    if (gShared.live++ == 0) {
        gShared.memory = CreateCompatibleDC(nullptr);
        gShared.tipX = kernelSetting(14, 0, 32, 16);
        gShared.tipY = kernelSetting(15, 0, 32, 16);
        gShared.drag.read();
    }
    layout(p);
}

void tearDown(Pan* p)
{
    dropTooltip(p);
    // The bitmap belongs to the pan; destroying a caret doesn't free it.
    if (p->caretBitmap)
        DeleteObject(p->caretBitmap);
    p->caretBitmap = nullptr;
    if (gShared.live > 0 && --gShared.live == 0 && gShared.memory) {
        DeleteDC(gShared.memory);
        gShared.memory = nullptr;
    }
}

void paintWindow(Pan* p, HDC target)
{
    const int w = p->rc.right - p->rc.left, h = p->rc.bottom - p->rc.top;
    paintBuffered(target, w, h, [p](HDC dc) { paintAll(p, dc); });
}

const ControlWindow<Pan> kWindow = {
    &kMessages,
    [](Pan* p, HWND w, const CREATESTRUCTA* cs, const RECT& client) {
        // For a child window the menu field carries the control id. The creation parameter becomes
        // the caller's word.
        setUp(p, (DWORD)cs->style, w, cs->hwndParent, (int)(INT_PTR)cs->hMenu, (LONG_PTR)cs->lpCreateParams,
              windowNotify, client);
    },
    tearDown,
    [](Pan* p) {
        GetClientRect(p->window, &p->rc);
        layout(p);
    },
    paintWindow,
    refreshCaret,
    [](Pan* p) {
        setFlag(p->flags, kDeep, deepDisplay());
        layout(p);
    },
    [](Pan* p) -> LRESULT {
        // While something is held the control takes all keys, so that Escape cancels the drag
        // rather than closing the dialog. Tab is claimed just for walking the speakers.
        if (holdsCapture(p))
            return DLGC_WANTALLKEYS;
        return valueDialogCode(false) | ((p->style & YQPS_TABSPEAKERS) ? DLGC_WANTTAB : 0);
    },
    nullptr,
};

}  // namespace

bool registerPan(HINSTANCE instance)
{
    return registerControlClass(instance, YQKRN_PAN_CLASS, valueWindowProc<Pan, kWindow>);
}

void unregisterPan(HINSTANCE instance) { UnregisterClassA(YQKRN_PAN_CLASS, instance); }

}  // namespace controls
}  // namespace talunk

using namespace talunk::controls;

// The caller allocates this many bytes and passes them to PanInst_Init(); PanInst_Deinit() cleans
// up the contents but doesn't free the block.
YQEXPORT int YQAPI PanInst_GetSize(void) { return (int)sizeof(Pan); }

YQEXPORT void YQAPI PanInst_GetMinSize(void*, SIZE* size)
{
    if (size)
        *size = SIZE{1, 1};
}

YQEXPORT BOOL YQAPI PanInst_Init(void* inst, DWORD style, const RECT* rect, HWND host, int id, tSCROLLPROC proc,
                                LONG_PTR callerWord)
{
    if (!inst)
        return FALSE;
    // With the host in both places setUp() makes a windowless pan, and notifications go straight
    // to proc.
    setUp((Pan*)inst, style, host, host, id, callerWord, proc, instanceClient(rect));
    return TRUE;
}

YQEXPORT void YQAPI PanInst_Deinit(void* inst)
{
    if (inst)
        tearDown((Pan*)inst);
}

YQEXPORT void YQAPI PanInst_SetId(void* inst, int id) { setInstanceId<Pan>(inst, id); }

YQEXPORT void YQAPI PanInst_SetOwnerHwnd(void* inst, HWND window)
{
    setInstanceHost((Pan*)inst, window, kWindowless);
}

YQEXPORT void YQAPI PanInst_Draw(void* inst, HDC dc)
{
    if (inst && dc)
        paintAll((Pan*)inst, dc);
}

YQEXPORT void YQAPI PanInst_Move(void* inst, const RECT* rect) { moveInstance<Pan, layout>(inst, rect); }

YQEXPORT LRESULT YQAPI PanInst_Message(void* inst, UINT message, WPARAM wParam, LPARAM lParam)
{
    Pan* p = (Pan*)inst;
    if (!p)
        return 0;
    // An instance has no paint message of its own here: this one draws the whole pan into the DC
    // given, and 1 reports the background as done.
    if (message == WM_ERASEBKGND) {
        if (wParam)
            paintAll(p, (HDC)wParam);
        return 1;
    }
    bool handled;
    const LRESULT r = controlMessage(kMessages, p, message, wParam, lParam, &handled);
    // Does nothing if focus() has already built the caret, as the stale flag is then clear.
    if (message == WM_SETFOCUS)
        refreshCaret(p);
    return handled ? r : 0;
}

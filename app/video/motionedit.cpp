// motionedit.cpp - the pan/crop editor's geometry: view mapping, grid and
// guide snapping, box edits inside the frame, hit codes, zoom and the
// rulers' step.  Plain arithmetic, UI thread.
#include <math.h>
#include "talun/motionedit.h"

namespace {

// The rulers fill the top and left of the client area, so pixel kRuler is where the view begins on
// both axes.
const int kRuler = MOTION_RULER_SIZE;

bool snapping(const tVIDEOMOTION* m) { return (m->options & 1) != 0; }

struct Bounds {
    double x0, y0, x1, y1;
};

// Sorted, so x0 <= x1 and y0 <= y1 hold even if the frame's corners are turned over; the clamps
// below depend on that order.
Bounds frameBounds(const tVIDEOMOTION* m)
{
    const tMOTIONPOINT& a = m->frameShape.corner[0];
    const tMOTIONPOINT& b = m->frameShape.corner[2];
    return Bounds{fmin(a.x, b.x), fmin(a.y, b.y), fmax(a.x, b.x), fmax(a.y, b.y)};
}

double clampTo(double v, double lo, double hi) { return v < lo ? lo : (v > hi ? hi : v); }

void setPoint(tMOTIONPOINT& p, double x, double y)
{
    p.x = (float)x;
    p.y = (float)y;
    p.z = 0;
    p.w = 1;
}

// The corner sharing c's y, the one sharing c's x, and the opposite one.
int sameY(int c) { return c ^ 1; }
// Corners run round the box: 0 and 1 share y, 1 and 2 share x. For corner 1 the three helpers give
// 0, 2 and 3. The index must already be 0 to 3.
int sameX(int c) { return 3 - c; }
int opposite(int c) { return (c + 2) % 4; }

double lowX(const tMOTIONSHAPE& s)
{
    double v = s.corner[0].x;
    for (const tMOTIONPOINT& p : s.corner)
        v = fmin(v, p.x);
    return v;
}
double highX(const tMOTIONSHAPE& s)
{
    double v = s.corner[0].x;
    for (const tMOTIONPOINT& p : s.corner)
        v = fmax(v, p.x);
    return v;
}
double lowY(const tMOTIONSHAPE& s)
{
    double v = s.corner[0].y;
    for (const tMOTIONPOINT& p : s.corner)
        v = fmin(v, p.y);
    return v;
}
double highY(const tMOTIONSHAPE& s)
{
    double v = s.corner[0].y;
    for (const tMOTIONPOINT& p : s.corner)
        v = fmax(v, p.y);
    return v;
}

// The shift that brings a box [lo, hi] into a frame [f0, f1] on one axis.
double moveShift(double lo, double hi, double f0, double f1)
{
    // Only a shift comes back, so the size is kept. In a frame of 0 to 100, a box from 90 to 130
    // gets -30 and lands on 70 to 100.
    const bool loOut = lo < f0 || lo > f1;
    const bool hiOut = hi < f0 || hi > f1;
    if (loOut && !hiOut)
        return f0 - lo;
    if (hiOut && !loOut)
        return f1 - hi;
    // Both ends out means the box lies wholly beside the frame or covers it. 110 to 150 gets -50
    // in a frame of 0 to 100; -10 to 120 gets 10, which aligns the low side and leaves the high
    // side outside.
    if (loOut && hiOut)
        return lo > f1 ? f1 - hi : f0 - lo;
    return 0;
}

void constrainMove(const Bounds& f, tMOTIONSHAPE* p)
{
    // Both shifts are taken before a corner is written, since writing one would change the extents
    // they are measured from.
    const double sx = moveShift(lowX(*p), highX(*p), f.x0, f.x1);
    const double sy = moveShift(lowY(*p), highY(*p), f.y0, f.y1);
    for (tMOTIONPOINT& c : p->corner)
        setPoint(c, c.x + sx, c.y + sy);
}

// Corners are limited one by one, so a box that sticks out is cut down instead of moved. Corners
// that share an x or y still share it afterwards.
void clampAll(const Bounds& f, tMOTIONSHAPE* p)
{
    for (tMOTIONPOINT& c : p->corner)
        setPoint(c, clampTo(c.x, f.x0, f.x1), clampTo(c.y, f.y0, f.y1));
}

// Mirror edit: the box stays centred on the current centre; an axis whose
// dragged side left the frame takes the half size up to the frame's edge.
void constrainMirror(const tVIDEOMOTION* m, const Bounds& f, const tMOTIONSHAPE* current, tMOTIONSHAPE* p, int c,
                     const tMOTIONGUIDES* guides)
{
    // The centre comes from the current shape, not the proposed one, so the box can't drift while
    // it is resized.
    const double cx = (lowX(*current) + highX(*current)) * 0.5;
    const double cy = (lowY(*current) + highY(*current)) * 0.5;
    const int h = sameY(c), v = sameX(c), o = opposite(c);
    auto outX = [&](double x) { return x < f.x0 || x > f.x1; };
    auto outY = [&](double y) { return y < f.y0 || y > f.y1; };
    // Positive means outside the frame by that much. The side that is further out decides the new
    // half size.
    const double excessC = fmax(f.x0 - p->corner[c].x, p->corner[c].x - f.x1);
    const double excessH = fmax(f.x0 - p->corner[h].x, p->corner[h].x - f.x1);
    if (outX(p->corner[c].x) || outX(p->corner[h].x)) {
        const int outer = excessC >= excessH ? c : h;
        double x = clampTo(p->corner[outer].x, f.x0, f.x1);
        // Snapping applies only when the dragged corner decides. The result is clamped again
        // because a grid line or guide may lie outside the frame.
        if (outer == c && snapping(m))
            x = clampTo(MotionEdit_SnapValue(m, x, TRUE, guides), f.x0, f.x1);
        // With a frame of 0 to 100, a centre of 60 and sides proposed at 130 and -10, the side at
        // 130 is clamped to 100. Half becomes 40 and the box runs from 20 to 100.
        const double half = fabs(x - cx);
        // Read before corner c is overwritten: it remembers on which side of the centre the corner
        // lies, so a box that was turned over stays so.
        const double sc = p->corner[c].x >= cx ? 1 : -1;
        setPoint(p->corner[c], cx + sc * half, p->corner[c].y);
        setPoint(p->corner[v], cx + sc * half, p->corner[v].y);
        setPoint(p->corner[h], cx - sc * half, p->corner[h].y);
        setPoint(p->corner[o], cx - sc * half, p->corner[o].y);
    }
    // The y axis is handled on its own; the x step above leaves all y values as they were.
    const double excessCy = fmax(f.y0 - p->corner[c].y, p->corner[c].y - f.y1);
    const double excessV = fmax(f.y0 - p->corner[v].y, p->corner[v].y - f.y1);
    if (outY(p->corner[c].y) || outY(p->corner[v].y)) {
        const int outer = excessCy >= excessV ? c : v;
        double y = clampTo(p->corner[outer].y, f.y0, f.y1);
        if (outer == c && snapping(m))
            y = clampTo(MotionEdit_SnapValue(m, y, FALSE, guides), f.y0, f.y1);
        const double half = fabs(y - cy);
        const double sc = p->corner[c].y >= cy ? 1 : -1;
        setPoint(p->corner[c], p->corner[c].x, cy + sc * half);
        setPoint(p->corner[h], p->corner[h].x, cy + sc * half);
        setPoint(p->corner[v], p->corner[v].x, cy - sc * half);
        setPoint(p->corner[o], p->corner[o].x, cy - sc * half);
    }
}

// Aspect lock: the box keeps the current shape's aspect inside the frame.
void constrainAspect(const Bounds& f, const tMOTIONSHAPE* current, tMOTIONSHAPE* p, int c, bool mirror)
{
    // The aspect comes from the current shape. Sides of 1 or less count as 1, which keeps the
    // divisions by ch and a away from zero; the negated tests also catch NaN.
    double cw = fabs(highX(*current) - lowX(*current)), ch = fabs(highY(*current) - lowY(*current));
    if (!(cw > 1))
        cw = 1;
    if (!(ch > 1))
        ch = 1;
    const double a = cw / ch;
    // A box turned over (corner 0 right of corner 1, or below corner 3) is
    // fitted in its upright form and turned back at the end.
    const bool flipX = p->corner[0].x > p->corner[1].x;
    const bool flipY = p->corner[0].y > p->corner[3].y;
    // d is the dragged corner's place in the upright box. Corner 2 becomes 3 when turned over in
    // x, and 0 when turned over in both axes.
    int d = c;
    if (flipX)
        d ^= 1;
    if (flipY)
        d = 3 - d;
    const double l = lowX(*p), r = highX(*p), t = lowY(*p), b = highY(*p);
    tMOTIONPOINT up[4];
    setPoint(up[0], l, t);
    setPoint(up[1], r, t);
    setPoint(up[2], r, b);
    setPoint(up[3], l, b);
    const tMOTIONPOINT& dp = up[d];
    const tMOTIONPOINT& op = up[opposite(d)];
    // dp and op refer into up, which is refilled further down, so their values are taken here.
    const double dx = clampTo(dp.x, f.x0, f.x1), dy = clampTo(dp.y, f.y0, f.y1);
    const double ox = clampTo(op.x, f.x0, f.x1), oy = clampTo(op.y, f.y0, f.y1);
    const double W = fabs(dx - ox), H = fabs(dy - oy);
    double nl, nt, nr, nb;
    if (!mirror) {
        double w = W, h = H;
        // The tighter side decides. With W 200, H 100 and aspect 1.5, W / H is 2, so the height
        // stays 100 and the width becomes 150. A zero height goes to the first branch, before the
        // division is reached.
        if (H <= 0 || a > W / H)
            h = W / a;
        else
            w = H * a;
        // The box is rebuilt from the opposite corner, which stays fixed at its clamped place,
        // towards the dragged one.
        const double sx = dx >= ox ? 1 : -1, sy = dy >= oy ? 1 : -1;
        const double ex = ox + sx * w, ey = oy + sy * h;
        nl = fmin(ox, ex);
        nr = fmax(ox, ex);
        nt = fmin(oy, ey);
        nb = fmax(oy, ey);
    } else {
        const double cx = (lowX(*current) + highX(*current)) * 0.5;
        const double cy = (lowY(*current) + highY(*current)) * 0.5;
        const double rl = fmin(dx, ox), rr = fmax(dx, ox), rt = fmin(dy, oy), rb = fmax(dy, oy);
        // The nearer side sets the half size, so the box can be centred without crossing the other
        // side. A centre outside the area gives 0 instead of a negative size.
        const double hw = fmax(0.0, fmin(cx - rl, rr - cx)), hh = fmax(0.0, fmin(cy - rt, rb - cy));
        double w = 2 * hw, h = 2 * hh;
        if (h <= 0 || a > w / h)
            h = w / a;
        else
            w = h * a;
        nl = cx - w / 2;
        nr = cx + w / 2;
        nt = cy - h / 2;
        nb = cy + h / 2;
    }
    setPoint(up[0], nl, nt);
    setPoint(up[1], nr, nt);
    setPoint(up[2], nr, nb);
    setPoint(up[3], nl, nb);
    // For 0 to 3, 3 - j equals j ^ 3. Both turns are therefore XORs that undo themselves, and the
    // mapping used for d also serves to turn back.
    for (int i = 0; i < 4; ++i) {
        int j = i;
        if (flipX)
            j ^= 1;
        if (flipY)
            j = 3 - j;
        p->corner[i] = up[j];
    }
}

}  // namespace

LONG MotionEdit_Mode(const tVIDEOMOTION* m) { return m ? (LONG)((m->flags & MOTION_MODEMASK) >> 7) : 0; }

// Offsets are in frame units and are applied after the zoom is divided out. At zoom 2 and offset
// 10, a pixel 100 past the ruler is frame position 40. A zoom of zero or less counts as 1.
tMOTIONPOINT MotionView_ClientToFrame(const tVIDEOMOTION* m, LONG px, LONG py)
{
    tMOTIONPOINT p{};
    const double zoom = m->zoom > 0 ? m->zoom : 1.0;
    p.x = (float)((px - kRuler) / zoom - m->offsetX);
    p.y = (float)((py - kRuler) / zoom - m->offsetY);
    p.w = 1;
    return p;
}

// The way back from ClientToFrame: position 40 at offset 10 and zoom 2 gives 100, plus the ruler.
// Limiting the value before the cast keeps far-off points within LONG.
POINT MotionView_FrameToClient(const tVIDEOMOTION* m, float x, float y)
{
    const double cx = (x + m->offsetX) * (double)m->zoom + 0.5;
    const double cy = (y + m->offsetY) * (double)m->zoom + 0.5;
    auto toLong = [](double v) { return (LONG)clampTo(trunc(v), -1.0e8, 1.0e8); };
    return POINT{toLong(cx) + kRuler, toLong(cy) + kRuler};
}

// The sign is kept: the width is negative if corner 2 lies left of corner 0, which is why
// SnapValue takes fabs for its grid step.
double MotionEdit_FrameWidth(const tVIDEOMOTION* m)
{
    return (double)m->frameShape.corner[2].x - m->frameShape.corner[0].x;
}

double MotionEdit_FrameHeight(const tVIDEOMOTION* m)
{
    return (double)m->frameShape.corner[2].y - m->frameShape.corner[0].y;
}

double MotionGrid_Round(double v, double g)
{
    // A step of zero, a negative one or NaN means no grid, and the value passes through. For 17
    // and step 10, k is 1 and the remainder 7 is at least 5, so the result is 20.
    if (!(g > 0))
        return v;
    double k = trunc(v / g);
    if (fmod(v, g) >= g / 2)
        k += 1;
    return k * g;
}

double MotionGuide_Snap(double r, double s, const tMOTIONGUIDES* guides, BOOL xAxis)
{
    if (!guides)
        return s;
    // A guide must be strictly nearer to the raw value than the grid result is. For raw 47, grid
    // 50 and a guide at 46, reach is 3 and the distance 1, so the guide wins; a tie stays on the
    // grid.
    const double reach = fabs(s - r);
    double result = s;
    for (LONG i = 0; i < guides->count; ++i) {
        const tMOTIONGUIDE& g = guides->items[i];
        // Vertical guides hold x positions and the others y positions, so guides of the other axis
        // are skipped.
        if (((g.flags & MOTIONGUIDE_VERTICAL) != 0) != (xAxis != FALSE))
            continue;
        if (fabs(g.position - r) < reach)
            result = g.position;
    }
    return result;
}

double MotionEdit_SnapValue(const tVIDEOMOTION* m, double raw, BOOL xAxis, const tMOTIONGUIDES* guides)
{
    if (!snapping(m))
        return raw;
    const double size = xAxis ? MotionEdit_FrameWidth(m) : MotionEdit_FrameHeight(m);
    // The step is a share of the frame size: width 800 and fraction 0.25 give 200, so raw 290 goes
    // to 200.
    const double grid = MotionGrid_Round(raw, fabs(size) * m->gridFraction);
    return MotionGuide_Snap(raw, grid, guides, xAxis);
}

void MotionEdit_DragCorner(const tVIDEOMOTION* m, const tMOTIONSHAPE* down, const tMOTIONSHAPE* current, int c,
                           double dx, double dy, const tMOTIONGUIDES* guides, tMOTIONSHAPE* out)
{
    *out = *down;
    // An invalid corner index returns the plain copy of down, without the frame limits.
    if (c < 0 || c > 3)
        return;
    const int h = sameY(c), v = sameX(c), o = opposite(c);
    tMOTIONPOINT* s = out->corner;
    // dx and dy are added to the shape in down, so they must be the whole drag distance, not the
    // step since the last call. Out must not be the same object as current, which is still needed
    // by the limits at the end after out has been overwritten.
    const double nx = MotionEdit_SnapValue(m, down->corner[c].x + dx, TRUE, guides);
    const double ny = MotionEdit_SnapValue(m, down->corner[c].y + dy, FALSE, guides);
    // The real shift after snapping; the other corners follow this and not the raw dx and dy.
    const double mx = nx - down->corner[c].x, my = ny - down->corner[c].y;
    const bool mirror = (m->flags & MOTION_MIRROREDIT) != 0;
    if (!(m->flags & MOTION_LOCKASPECT)) {
        setPoint(s[c], nx, ny);
        setPoint(s[v], nx, s[v].y);
        setPoint(s[h], s[h].x, ny);
        if (mirror) {
            // The far side moves by the same amount the other way, so a shift of 10 widens the box
            // by 20 and keeps its centre.
            setPoint(s[h], s[h].x - mx, s[h].y);
            setPoint(s[v], s[v].x, s[v].y - my);
            setPoint(s[o], s[o].x - mx, s[o].y - my);
        }
    } else {
        // Signed sizes, measured from the neighbours towards the dragged corner, so mx / w is
        // positive when the box grows, even if it is turned over. Sizes below 1 become 1 to avoid
        // dividing by zero.
        double w = (double)s[c].x - s[h].x, t = (double)s[c].y - s[v].y;
        if (fabs(w) < 1)
            w = 1.0;
        if (fabs(t) < 1)
            t = 1.0;
        const double a = w / t;
        // The axis with the larger relative growth leads. For a 200 by 100 box with mx 10 and my
        // 20, 0.05 is below 0.2, so y leads: x moves by 20 * 2 = 40 and the box becomes 240 by
        // 120.
        if (mx / w <= my / t) {
            setPoint(s[c], s[c].x + my * a, ny);
            setPoint(s[h], s[h].x, ny);
            setPoint(s[v], s[v].x + my * a, s[v].y);
            if (mirror) {
                setPoint(s[v], s[v].x, s[v].y - my);
                setPoint(s[o], s[o].x - my * a, s[o].y - my);
                setPoint(s[h], s[h].x - my * a, s[h].y);
            }
        } else {
            // Here x leads and lands on its snapped value; y follows from the aspect and may lie
            // off the grid.
            setPoint(s[c], nx, s[c].y + mx / a);
            setPoint(s[v], nx, s[v].y);
            setPoint(s[h], s[h].x, s[h].y + mx / a);
            if (mirror) {
                setPoint(s[h], s[h].x - mx, s[h].y);
                setPoint(s[o], s[o].x - mx, s[o].y - mx / a);
                setPoint(s[v], s[v].x, s[v].y - mx / a);
            }
        }
    }
    // The frame limits come last, so they can override a snapped position.
    MotionShape_Constrain(m, current, out, c, guides);
}

void MotionEdit_MoveBox(const tVIDEOMOTION* m, const tMOTIONSHAPE* down, const tMOTIONSHAPE* current, double dx,
                        double dy, const tMOTIONGUIDES* guides, tMOTIONSHAPE* out)
{
    if (m->flags & MOTION_YAXIS)
        dx = 0;
    if (m->flags & MOTION_XAXIS)
        dy = 0;
    if (snapping(m)) {
        // The corner nearest to a grid line or guide decides, and lands on it.
        int wx = 0, wy = 0;
        double bx = 1.0e6, by = 1.0e6;
        for (int i = 0; i < 4; ++i) {
            const double x = down->corner[i].x + dx, y = down->corner[i].y + dy;
            const double ox = fabs(x - MotionEdit_SnapValue(m, x, TRUE, guides));
            const double oy = fabs(y - MotionEdit_SnapValue(m, y, FALSE, guides));
            // The strict test keeps the first corner on a tie. x and y are judged apart, so
            // different corners may decide the two axes.
            if (ox < bx) {
                bx = ox;
                wx = i;
            }
            if (oy < by) {
                by = oy;
                wy = i;
            }
        }
        // The flag is tested again because snapping could bring back a shift on the locked axis
        // when the box started off the grid. With a grid of 50 and sides at 103 and 298, the
        // second is nearer, so the whole box moves 2 further.
        if (!(m->flags & MOTION_YAXIS))
            dx = MotionEdit_SnapValue(m, down->corner[wx].x + dx, TRUE, guides) - down->corner[wx].x;
        if (!(m->flags & MOTION_XAXIS))
            dy = MotionEdit_SnapValue(m, down->corner[wy].y + dy, FALSE, guides) - down->corner[wy].y;
    }
    *out = *down;
    for (tMOTIONPOINT& p : out->corner)
        setPoint(p, p.x + dx, p.y + dy);
    // Corner -1 selects the limit that shifts the whole box and keeps its size.
    MotionShape_Constrain(m, current, out, -1, guides);
}

void MotionShape_Constrain(const tVIDEOMOTION* m, const tMOTIONSHAPE* current, tMOTIONSHAPE* proposed, int corner,
                           const tMOTIONGUIDES* guides)
{
    // Without this flag the proposed shape is left as it is and may reach outside the frame.
    // Otherwise it is changed in place.
    if (!(m->flags & MOTION_EVENTLEVEL))
        return;
    const Bounds f = frameBounds(m);
    if (corner < 0 || corner > 3) {
        constrainMove(f, proposed);
        return;
    }
    const bool aspect = (m->flags & MOTION_LOCKASPECT) != 0, mirror = (m->flags & MOTION_MIRROREDIT) != 0;
    // Aspect is tested first because constrainAspect also handles mirror editing; constrainMirror
    // ignores the aspect.
    if (aspect)
        constrainAspect(f, current, proposed, corner, mirror);
    else if (mirror)
        constrainMirror(m, f, current, proposed, corner, guides);
    else
        clampAll(f, proposed);
}

DWORD MotionEdit_HitTest(const tVIDEOMOTION* m, const tMOTIONSHAPE* shape, const tMOTIONGUIDES* guides, LONG width,
                         LONG height, LONG px, LONG py, LONG* guide)
{
    if (!m || !(m->flags & MOTION_VALID))
        return MOTIONHIT_NOTHING;
    // The first match wins, so order matters. This narrow band on the ruler's edge must come
    // before the ruler tests, which would otherwise claim part of it. Where the two bands cross,
    // the vertical guide wins.
    if (px - kRuler >= -1 && px - kRuler <= 2)
        return MOTIONHIT_NEWVGUIDE;
    if (py - kRuler >= -1 && py - kRuler <= 2)
        return MOTIONHIT_NEWHGUIDE;
    if (px >= 0 && px < kRuler && py >= 0 && py < kRuler)
        return MOTIONHIT_CENTERVIEW;
    if (px >= 0 && px < kRuler && py >= kRuler && py < height)
        return MOTIONHIT_VRULER;
    if (py >= 0 && py < kRuler && px >= kRuler && px < width)
        return MOTIONHIT_HRULER;
    // Outside edit mode the box and the guides can't be hit; whatever the rulers did not take is
    // pan and zoom.
    if (MotionEdit_Mode(m) != MOTION_MODE_EDIT)
        return MOTIONHIT_PANZOOM;
    POINT c[4];
    for (int i = 0; i < 4; ++i)
        c[i] = MotionView_FrameToClient(m, shape->corner[i].x, shape->corner[i].y);
    // The hit code is the corner index itself. Corners are tested before sides because their 8
    // pixel squares overlap the side bands.
    for (int i = 0; i < 4; ++i)
        if (px - c[i].x >= -4 && px - c[i].x <= 3 && py - c[i].y >= -4 && py - c[i].y <= 3)
            return (DWORD)i;
    // Sorted for the range tests only. The left and top codes stay tied to corner 0 and the right
    // and bottom codes to corner 2, even when the box is turned over.
    const LONG top = c[0].y < c[2].y ? c[0].y : c[2].y, bottom = c[0].y < c[2].y ? c[2].y : c[0].y;
    const LONG left = c[0].x < c[2].x ? c[0].x : c[2].x, right = c[0].x < c[2].x ? c[2].x : c[0].x;
    const bool inY = py >= top && py <= bottom, inX = px >= left && px <= right;
    if (labs(px - c[0].x) <= 4 && inY)
        return MOTIONHIT_LEFT;
    if (labs(px - c[2].x) <= 4 && inY)
        return MOTIONHIT_RIGHT;
    if (labs(py - c[0].y) <= 4 && inX)
        return MOTIONHIT_TOP;
    if (labs(py - c[2].y) <= 4 && inX)
        return MOTIONHIT_BOTTOM;
    // The box comes before the guides, so a guide can be hit only where it runs outside the box.
    if (inX && inY)
        return MOTIONHIT_BOX;
    for (LONG i = 0; guides && i < guides->count; ++i) {
        const tMOTIONGUIDE& g = guides->items[i];
        // The position is passed for both axes, and only the coordinate that fits the guide's
        // direction is used below.
        const POINT at = MotionView_FrameToClient(m, g.position, g.position);
        if ((g.flags & MOTIONGUIDE_VERTICAL) ? labs(px - at.x) <= 1 : labs(py - at.y) <= 1) {
            // The index is written only on a guide hit; otherwise the caller's value is left
            // alone.
            if (guide)
                *guide = i;
            return (g.flags & MOTIONGUIDE_VERTICAL) ? MOTIONHIT_VGUIDE : MOTIONHIT_HGUIDE;
        }
    }
    return MOTIONHIT_NOTHING;
}

void MotionView_ZoomTo(tVIDEOMOTION* m, LONG clientWidth, LONG clientHeight, LONG x0, LONG y0, LONG x1, LONG y1,
                       BOOL invert)
{
    const LONG rw = labs(x1 - x0), rh = labs(y1 - y0);
    double factor = 2.0;
    // A rectangle under 2 pixels on either side counts as a click and zooms by 2. Otherwise the
    // smaller ratio is used so that all of it fits: 200 by 100 in an 800 by 600 client gives 4,
    // not 6.
    if (rw >= 2 && rh >= 2)
        factor = fmin((double)clientWidth / rw, (double)clientHeight / rh);
    if (invert)
        factor = 1.0 / factor;
    // Must be read before zoom and offsets change, because the mapping uses both.
    const tMOTIONPOINT centre = MotionView_ClientToFrame(m, (x0 + x1) / 2, (y0 + y1) / 2);
    const double zoom = clampTo(m->zoom * factor, 0.1, 8.0);
    m->zoom = (float)zoom;
    // Solves the ClientToFrame formula for the offset, so the chosen point lands in the middle of
    // the client area. It uses the limited zoom and therefore holds at both limits.
    m->offsetX = (float)((clientWidth / 2.0 - kRuler) / zoom - centre.x);
    m->offsetY = (float)((clientHeight / 2.0 - kRuler) / zoom - centre.y);
}

void MotionView_Center(tVIDEOMOTION* m, LONG clientWidth, LONG clientHeight, BOOL resetZoom)
{
    if (resetZoom || !(m->zoom > 0))
        m->zoom = 1.0f;
    // Half the spare room, in frame units: 800 pixels beside the ruler at zoom 2 are 400 units, so
    // a frame 300 wide gets offset 50. A frame larger than the view gives a negative offset.
    m->offsetX = (float)(((clientWidth - kRuler) / (double)m->zoom - MotionEdit_FrameWidth(m)) * 0.5);
    m->offsetY = (float)(((clientHeight - kRuler) / (double)m->zoom - MotionEdit_FrameHeight(m)) * 0.5);
}

void MotionView_Resize(tVIDEOMOTION* m, LONG width, LONG height)
{
    // Tiny sizes, such as those of a collapsed window, are ignored. The stored size is kept too,
    // so the next usable size is compared with the last accepted one.
    if (width <= 16 || height <= 16)
        return;
    const double zoom = m->zoom > 0 ? m->zoom : 1.0;
    // Half the growth goes to each side: 100 more pixels at zoom 2 shift the offset by 25 units,
    // which keeps the middle of the view in place.
    m->offsetX = (float)(m->offsetX + (width - m->viewWidth) / 2.0 / zoom);
    m->offsetY = (float)(m->offsetY + (height - m->viewHeight) / 2.0 / zoom);
    m->viewWidth = width;
    m->viewHeight = height;
}

double MotionRuler_Step(double scale, LONG* divisions)
{
    LONG div = 10;
    double major = 1;
    if (scale > 0 && isfinite(scale)) {
        // Looks for a round step near 80 pixels. At scale 0.5 that is 160 units: e is 2.204, p is
        // 100 and q is 20, so the step is 200 units, or 100 pixels, with 20 divisions.
        const double e = log10(80.0 / scale);
        const double p = pow(10.0, trunc(e));
        const LONG q = (LONG)trunc(100.0 * (e - trunc(e)));
        if (q >= 80) {
            major = 10 * p;
            div = 10;
        } else if (q >= 40) {
            major = 5 * p;
            div = 5;
        } else if (q > 9) {
            major = 2 * p;
            div = 20;
        } else {
            major = p;
            div = 10;
        }
    }
    // At scales above 80 the target falls below one unit, so the step is held at 1. A scale that
    // is zero, negative or not finite also ends with 1 and 10 divisions.
    if (major < 1)
        major = 1;
    if (divisions)
        *divisions = div;
    return major;
}

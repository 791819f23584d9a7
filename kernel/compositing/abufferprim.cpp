// abufferprim.cpp - triangles and polygons of the A-buffer cut into one
// slice per scan line (polygons: per pair of edges, by the even-odd rule),
// clipped to the destination's width and linked into the scan-line lists.
#define YQ_CLASSAPI __declspec(dllexport)
#include <algorithm>
#include <initializer_list>
#include <string.h>
#include <vector>
#include "talunk/abuffer.h"
#include "abufferinternal.h"

using namespace talunk::compositing::abuffer;

namespace {

// Gradients of 1/w, u/w and v/w across the screen (perspective state).
struct Gradients {
    float dx[3];  // q, u/w, v/w per pixel along x
    float dy[3];  // per pixel along y
};

// The perspective quantities of a vertex: 1/w, u/w, v/w.
struct Persp {
    float q, u, v;
};

// 1/w, u/w and v/w change linearly across the screen, so they can be stepped by addition where u
// and v cannot. The callers scale u and v to texels first.
inline bool perspOf(const Yq3DVertex& v, Persp& p)
{
    // The second test fails for NaN, which is unequal to itself.
    if (v.w == 0.0f || !(v.w == v.w))
        return false;
    p.q = 1.0f / v.w;
    p.u = v.u * p.q;
    p.v = v.v * p.q;
    return true;
}

// An edge from its upper vertex a to its lower vertex b.
void makeEdge(tScanEdge& e, const Yq3DVertex& a, const Yq3DVertex& b, const Persp& pa, const Persp& pb,
              YQ3DRENDERSTATE state, const Gradients* g)
{
    memset(&e, 0, sizeof(e));
    e.start = a;
    e.end = b;
    // Must not be zero, as the steps below divide by it; the callers drop edges of less than a
    // sixteenth of a pixel in height.
    const double dy = (double)b.y - a.y;
    // The rows run from nFirstRow up to but not including nEndRow: an edge from y 2.25 to 5.5 has
    // rows 2 to 5 and nEndRow 6.
    e.nFirstRow = (LONG)floor(a.y);
    e.nEndRow = (LONG)ceil(b.y);
    // Steps are 16.16 per row, so 3 pixels across over 2 rows give 98304. The start values belong
    // to the vertex itself, not to the top of its row.
    e.dxdy = trunc32(((double)b.x - a.x) * kOne / dy);
    e.x = trunc32((double)a.x * kOne);
    e.dalphady = trunc32(((double)b.alpha - a.alpha) * kOne / dy);
    e.alpha = trunc32((double)a.alpha * kOne);
    if (state == YQ3DRS_AFFINE) {
        e.u.i = trunc32((double)a.u * kOne);
        e.v.i = trunc32((double)a.v * kOne);
        e.dudy.i = trunc32(((double)b.u - a.u) * kOne / dy);
        e.dvdy.i = trunc32(((double)b.v - a.v) * kOne / dy);
        return;
    }
    e.q = pa.q;
    e.u.f = pa.u;
    e.v.f = pa.v;
    if (g) {
        // Triangles: per-row increments along the edge from the plane's gradients.
        const float slope = (float)(((double)b.x - a.x) / dy);
        // One row down the edge also moves slope pixels sideways, so both gradients contribute.
        e.dqdy = slope * g->dx[0] + g->dy[0];
        e.dudy.f = slope * g->dx[1] + g->dy[1];
        e.dvdy.f = slope * g->dx[2] + g->dy[2];
    } else {
        // Polygons pass no gradients; their edges run straight between the values of their two
        // ends.
        e.dqdy = (float)((pb.q - pa.q) / dy);
        e.dudy.f = (float)((pb.u - pa.u) / dy);
        e.dvdy.f = (float)((pb.v - pa.v) / dy);
    }
}

// Moves an edge on by h pixels.
void advance(tScanEdge& e, double h, YQ3DRENDERSTATE state)
{
    e.x += trunc32(h * e.dxdy);
    e.alpha += trunc32(h * e.dalphady);
    // Affine u and v take one row's step per call whatever h is; the row skipping in DrawTriangle
    // counts on that.
    if (state == YQ3DRS_AFFINE) {
        e.u.i += e.dudy.i;
        e.v.i += e.dvdy.i;
    } else {
        e.q += (float)(h * e.dqdy);
        e.u.f += (float)(h * e.dudy.f);
        e.v.f += (float)(h * e.dvdy.f);
    }
}

// Holds for an edge that has not been advanced, because e.x must still be the position at
// e.start.y.
inline LONG xAt(const tScanEdge& e, double y) { return e.x + trunc32((y - e.start.y) * e.dxdy); }

// Vertices the 16.16 positions can hold: finite and within 32000 pixels.
inline bool usable(const Yq3DVertex* v, int n)
{
    // Written as a negated test so that NaN is refused too. 32000 * 65536 still fits a signed
    // 32-bit value.
    for (int i = 0; i < n; ++i)
        if (!(fabsf(v[i].x) <= 32000.0f && fabsf(v[i].y) <= 32000.0f))
            return false;
    return true;
}

}  // namespace

// Takes the attributes of a triangle slice from the edges' current values, so it has to run before
// they are advanced. In the perspective state the left values are taken t rows further down, and
// the right-hand fields hold steps per pixel instead of right-edge values. grad is read in that
// state only.
void CScanlineIntersect::SetCurVal(tScanEdge* l, tScanEdge* r, YQ3DRENDERSTATE state, double t, float* grad)
{
    nAlphaLeft = l->alpha;
    nAlphaRight = r->alpha;
    if (state == YQ3DRS_AFFINE) {
        uLeft.i = l->u.i;
        uRight.i = r->u.i;
        vLeft.i = l->v.i;
        vRight.i = r->v.i;
        return;
    }
    qLeft = (float)(l->q + t * l->dqdy);
    uLeft.f = (float)(l->u.f + t * l->dudy.f);
    vLeft.f = (float)(l->v.f + t * l->dvdy.f);
    qStep = grad[0];
    uRight.f = grad[1];
    vRight.f = grad[2];
}

void CScanlineIntersect::SetCurVal2(tScanEdge* l, tScanEdge* r, YQ3DRENDERSTATE state, float y0, float y1)
{
    // Each position is worked out from the edge's start in double, so no rounding error builds up
    // from slice to slice and the edges stay unchanged.
    auto x = [](const tScanEdge* e, float y) {
        return trunc32((((double)y - e->start.y) * e->dxdy / kOne + e->start.x) * kOne);
    };
    Left[0][0] = x(l, y0);
    Left[0][1] = trunc32((double)y0 * kOne);
    Left[1][0] = x(l, y1);
    Left[1][1] = trunc32((double)y1 * kOne);
    Right[0][0] = x(r, y0);
    Right[0][1] = Left[0][1];
    Right[1][0] = x(r, y1);
    Right[1][1] = Left[1][1];
    nXStart = Left[0][0] < Left[1][0] ? Left[0][0] : Left[1][0];
    const double dl = (double)y0 - l->start.y, dr = (double)y0 - r->start.y;
    nAlphaLeft = trunc32(dl * l->dalphady) + l->alpha;
    nAlphaRight = trunc32(dr * r->dalphady) + r->alpha;
    if (state == YQ3DRS_AFFINE) {
        uLeft.i = trunc32(dl * l->dudy.i) + l->u.i;
        vLeft.i = trunc32(dl * l->dvdy.i) + l->v.i;
        uRight.i = trunc32(dr * r->dudy.i) + r->u.i;
        vRight.i = trunc32(dr * r->dvdy.i) + r->v.i;
        return;
    }
    const float ql = (float)(l->q + dl * l->dqdy), qr = (float)(r->q + dr * r->dqdy);
    const float ul = (float)(l->u.f + dl * l->dudy.f), ur = (float)(r->u.f + dr * r->dudy.f);
    const float vl = (float)(l->v.f + dl * l->dvdy.f), vr = (float)(r->v.f + dr * r->dvdy.f);
    // Width in pixels at y0. The differences between the edges are divided by it to give steps per
    // pixel: q from 0.5 to 0.25 over 4 pixels steps by -0.0625.
    const double W = ((double)Right[0][0] - Left[0][0]) / kOne;
    qLeft = ql;
    uLeft.f = ul;
    vLeft.f = vl;
    // Where the edges meet at y0 there is no width to divide by, so the steps are zero.
    const bool flat = fabs(W) < 0.00001;
    qStep = flat ? 0.0f : (float)((qr - ql) / W);
    uRight.f = flat ? 0.0f : (float)((ur - ul) / W);
    vRight.f = flat ? 0.0f : (float)((vr - vl) / W);
}

// Returns 0 for a slice that InsertIntersect must leave out. Its pool entry stays used until the
// next frame.
int A_Buffer::ClipIntersect(CScanlineIntersect* s)
{
    // A slice wholly left or right of the destination covers no pixel.  One
    // that reaches past a side keeps its edges as they are: moving their ends
    // onto the side would bend them and change the coverage of the border
    // pixels; the resolve starts at the first column and ends at the last.
    const LONGLONG right = (LONGLONG)m_Param.Dst.nWidth * kOne;
    if ((s->Left[0][0] >= right && s->Left[1][0] >= right) || (s->Right[0][0] <= 0 && s->Right[1][0] <= 0))
        return 0;
    // May be negative for a slice that begins left of the destination; InsertIntersect sorts the
    // row's list by it.
    s->nXStart = std::min(s->Left[0][0], s->Left[1][0]);
    return 1;
}

void A_Buffer::DrawTriangle(Yq3DTriangle* tri)
{
    // BeginFrame leaves nTextures at 0 when it fails, so this test also stops drawing without a
    // ready frame.
    if (!tri || tri->nTexture < 0 || tri->nTexture >= m_Param.nTextures || !usable(tri->v, 3))
        return;
    const YQ3DRENDERSTATE state = m_Param.eRenderState;
    const LONG H = m_Param.Dst.nHeight;
    const tABUFFERIMAGE& tex = m_Param.Tex[tri->nTexture];
    Yq3DVertex* v = tri->v;
    int top = 0, bottom = 0;
    for (int i = 1; i < 3; ++i) {
        if (v[i].y < v[top].y)
            top = i;
        if (v[i].y > v[bottom].y)
            bottom = i;
    }
    // Turns 0..1 coordinates into texel positions, so 0.5 on a texture 256 wide becomes 127.5. The
    // result is written into the caller's vertices, which therefore need fresh coordinates for
    // each call.
    for (int i = 0; i < 3; ++i) {
        v[i].u *= (float)(tex.nWidth - 1);
        v[i].v *= (float)(tex.nHeight - 1);
    }
    if (top == bottom || !(v[bottom].y - v[top].y >= 0.0625f))
        return;
    // The three indices add up to 3, so the remaining one follows once top and bottom differ.
    const int mid = 3 - top - bottom;
    Persp p[3] = {};
    Gradients g = {};
    if (state == YQ3DRS_PERSPECTIVE) {
        for (int i = 0; i < 3; ++i)
            if (!perspOf(v[i], p[i]))
                return;
        const double D = ((double)v[0].y - v[2].y) * ((double)v[1].x - v[2].x) -
                         ((double)v[0].x - v[2].x) * ((double)v[1].y - v[2].y);
        // Three vertices on one line span no plane: nothing to draw.
        if (D == 0.0)
            return;
        // Solves the plane through the three vertices for each quantity. With vertices (0,0),
        // (4,0) and (0,4), D is -16, dx comes to (q1 - q0) / 4 and dy to (q2 - q0) / 4.
        for (int k = 0; k < 3; ++k) {
            auto q = [&](int i) { return (double)(k == 0 ? p[i].q : k == 1 ? p[i].u : p[i].v); };
            g.dx[k] = (float)(((q(1) - q(2)) * (v[0].y - v[2].y) - (q(0) - q(2)) * (v[1].y - v[2].y)) / D);
            g.dy[k] = (float)(-((q(1) - q(2)) * (v[0].x - v[2].x) - (q(0) - q(2)) * (v[1].x - v[2].x)) / D);
        }
    }
    float grad[3] = {g.dx[0], g.dx[1], g.dx[2]};
    tScanEdge shortEdge, longEdge;
    makeEdge(longEdge, v[top], v[bottom], p[top], p[bottom], state, &g);
    // One part of the triangle between yStart and yEnd; false when the pool ran out.
    auto part = [&](tScanEdge& left, tScanEdge& right, bool leftShort, float yStart, float yEnd, bool upper) {
        // A part from y 2.25 to 4.5 covers rows 2, 3 and 4, with slices 2.25 to 3, 3 to 4 and 4 to
        // 4.5. An end at exactly 4 makes row 3 the last.
        const LONG j0 = (LONG)floor(yStart), jLast = (LONG)ceil(yEnd) - 1;
        for (LONG j = j0; j <= jLast && j < H; ++j) {
            const bool first = j == j0, last = j == jLast;
            if (j < 0) {
                // Rows above the destination: the edges move on to row 0 in one go.
                const double h = -(double)yStart;
                const LONG rows = -j;
                for (tScanEdge* e : {&left, &right}) {
                    advance(*e, h, state);
                    if (state == YQ3DRS_AFFINE) {
                        // advance has already added one row's step to u and v, so rows - 1 are
                        // left.
                        e->u.i = trunc32(e->u.i + (double)(rows - 1) * e->dudy.i);
                        e->v.i = trunc32(e->v.i + (double)(rows - 1) * e->dvdy.i);
                    }
                }
                // The loop's increment brings j to 0, which no longer counts as the first row, so
                // the advanced e.x is used there and not the start vertex.
                j = -1;
                continue;
            }
            CScanlineIntersect* s = GetIntersectStructure();
            if (!s)
                return false;
            // The first and last slices end at the part's real height, so a partly covered row
            // gets a slice of less than a full row.
            const LONG yTop = first ? nearest((double)yStart * kOne) : j * kOne;
            const LONG yBot = last ? nearest((double)yEnd * kOne) : (j + 1) * kOne;
            auto segment = [&](const tScanEdge& e, LONG(&seg)[2][2]) {
                const LONG x = first ? nearest((double)e.start.x * kOne) : e.x;
                seg[0][0] = x;
                seg[0][1] = yTop;
                seg[1][0] = x + trunc32((double)e.dxdy * (yBot - yTop) / kOne);
                seg[1][1] = yBot;
            };
            segment(left, s->Left);
            segment(right, s->Right);
            s->nXStart = std::min(s->Left[0][0], s->Left[1][0]);
            s->nTexture = tri->nTexture;
            const double h = (double)(yBot - yTop) / kOne;
            // Sets how far below the slice's top the left edge is sampled in the perspective
            // state. A short left edge is taken at the bottom of the slice in the upper part and
            // at its top in the lower part; a long left edge is taken halfway, 0.25 down for h =
            // 0.5.
            const double t = upper ? (leftShort ? h : h / 2) : (leftShort ? 0.0 : h / 2);
            s->SetCurVal(&left, &right, state, t, grad);
            // The slice must be complete by now, since clipping and sorting read its edge
            // positions.
            InsertIntersect(s, (int)j);
            advance(left, h, state);
            advance(right, h, state);
        }
        return true;
    };
    const Yq3DVertex &vt = v[top], &vm = v[mid], &vb = v[bottom];
    if (vm.y - vt.y > 0.0625f) {
        makeEdge(shortEdge, vt, vm, p[top], p[mid], state, &g);
        // Both edges leave the top vertex, so the one with the smaller step in x lies on the left.
        const bool shortLeft = shortEdge.dxdy < longEdge.dxdy;
        // part advances the edges it is given. Working on a copy keeps longEdge at the top vertex,
        // where the lower part needs it.
        tScanEdge upperLong = longEdge;
        if (!(shortLeft ? part(shortEdge, upperLong, true, vt.y, vm.y, true)
                        : part(upperLong, shortEdge, false, vt.y, vm.y, true)))
            return;
    }
    if (vb.y - vm.y > 0.0625f) {
        // The long edge starts again at the middle vertex's height.
        const double f = ((double)vm.y - vt.y) / ((double)vb.y - vt.y);
        Yq3DVertex m = vt;
        m.x = (float)(vt.x + f * (vb.x - vt.x));
        m.y = vm.y;
        m.alpha = (float)(vt.alpha + f * (vb.alpha - vt.alpha));
        m.u = (float)(vt.u + f * (vb.u - vt.u));
        m.v = (float)(vt.v + f * (vb.v - vt.v));
        const double dy = (double)vm.y - vt.y;
        // The steps of the long edge stay valid; the start point and the current values are
        // replaced.
        tScanEdge lower = longEdge;
        lower.start = m;
        lower.nFirstRow = (LONG)floor(m.y);
        lower.x = trunc32((double)m.x * kOne);
        lower.alpha = trunc32((double)m.alpha * kOne);
        if (state == YQ3DRS_AFFINE) {
            lower.u.i = trunc32((double)m.u * kOne);
            lower.v.i = trunc32((double)m.v * kOne);
        } else {
            lower.q = (float)(longEdge.q + dy * longEdge.dqdy);
            lower.u.f = (float)(longEdge.u.f + dy * longEdge.dudy.f);
            lower.v.f = (float)(longEdge.v.f + dy * longEdge.dvdy.f);
        }
        makeEdge(shortEdge, vm, vb, p[mid], p[bottom], state, &g);
        // Both edges now meet at the bottom vertex, so the order is reversed: the one with the
        // larger step in x lies on the left.
        const bool shortLeft = lower.dxdy < shortEdge.dxdy;
        if (shortLeft)
            part(shortEdge, lower, true, vm.y, vb.y, false);
        else
            part(lower, shortEdge, false, vm.y, vb.y, false);
    }
}

// Looks at the turn at each of the first four corners. Turns in both directions, as in an
// arrowhead or a bow tie, give 4; otherwise the result is 1. Corners on a straight line count for
// neither direction.
unsigned A_Buffer::ClassifyPoly(Yq3DPoly* poly)
{
    if (!poly || poly->nVertices < 4)
        return 1;
    bool neg = false, pos = false;
    for (int i = 0; i < 4; ++i) {
        const Yq3DVertex &c = poly->v[i], &pr = poly->v[(i + 3) % 4], &nx = poly->v[(i + 1) % 4];
        const double cross = ((double)pr.x - c.x) * ((double)nx.y - c.y) - ((double)pr.y - c.y) * ((double)nx.x - c.x);
        neg |= cross < 0;
        pos |= cross > 0;
    }
    return neg && pos ? 4u : 1u;
}

// The even-odd rule covers convex and concave outlines alike, so every polygon takes the same
// path.
void A_Buffer::DrawPoly(Yq3DPoly* poly) { DrawComplexPoly(poly); }

void A_Buffer::DrawComplexPoly(Yq3DPoly* poly)
{
    // The upper limit of 36 vertices is the size of the local arrays below.
    if (!poly || poly->nVertices < 3 || poly->nVertices > 36 || poly->nTexture < 0 ||
        poly->nTexture >= m_Param.nTextures || !usable(poly->v, poly->nVertices))
        return;
    const YQ3DRENDERSTATE state = m_Param.eRenderState;
    const LONG H = m_Param.Dst.nHeight;
    const tABUFFERIMAGE& tex = m_Param.Tex[poly->nTexture];
    const int n = poly->nVertices;
    Yq3DVertex* v = poly->v;
    Persp p[36] = {};
    for (int i = 0; i < n; ++i) {
        v[i].u *= (float)(tex.nWidth - 1);
        v[i].v *= (float)(tex.nHeight - 1);
        if (state == YQ3DRS_PERSPECTIVE && !perspOf(v[i], p[i]))
            return;
    }
    tScanEdge edges[36];
    int ne = 0;
    // If no edge is kept, these starting values leave the row loop with nothing to do.
    LONG rowLo = LONG_MAX, rowHi = LONG_MIN;
    for (int i = 0; i < n; ++i) {
        const int k = (i + 1) % n;
        // Level edges are left out: they have no height to divide by, and the sloping edges beside
        // them bound the area.
        if (!(fabs((double)v[k].y - v[i].y) > 0.0625))
            continue;
        const int a = v[i].y < v[k].y ? i : k, b = a == i ? k : i;
        makeEdge(edges[ne], v[a], v[b], p[a], p[b], state, nullptr);
        rowLo = std::min(rowLo, edges[ne].nFirstRow);
        rowHi = std::max(rowHi, edges[ne].nEndRow);
        ++ne;
    }
    tScanEdge* active[36];
    for (LONG d = std::max<LONG>(rowLo, 0); d < rowHi && d < H; ++d) {
        int na = 0;
        for (int i = 0; i < ne; ++i)
            if (edges[i].nFirstRow <= d && d < edges[i].nEndRow)
                active[na++] = &edges[i];
        if (!na)
            continue;
        // The row is cut into bands at edge ends that fall inside it, because the set of crossing
        // edges can change there. A vertex at 3.4 cuts row 3 into 3 to 3.4 and 3.4 to 4.
        std::vector<float> ys = {(float)d, (float)(d + 1)};
        for (int i = 0; i < na; ++i) {
            if (active[i]->start.y > d && active[i]->start.y < d + 1)
                ys.push_back(active[i]->start.y);
            else if (active[i]->end.y > d && active[i]->end.y < d + 1)
                ys.push_back(active[i]->end.y);
        }
        // Two edges that share a vertex add the same height twice, and unique removes equal
        // neighbours only, so the sort has to come first.
        std::sort(ys.begin(), ys.end());
        ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
        for (size_t b = 0; b + 1 < ys.size(); ++b) {
            const float y0 = ys[b], y1 = ys[b + 1];
            tScanEdge* span[36];
            int ns = 0;
            // An edge ending at y0 is out and one starting there is in, so a vertex passed on the
            // way down counts once.
            for (int i = 0; i < na; ++i)
                if (active[i]->start.y <= y0 && y0 < active[i]->end.y)
                    span[ns++] = active[i];
            // Edges leaving the same vertex have equal x at y0; the smaller step then comes first,
            // as that edge lies to the left further down.
            std::sort(span, span + ns, [y0](const tScanEdge* a, const tScanEdge* b) {
                const LONG xa = xAt(*a, y0), xb = xAt(*b, y0);
                return xa != xb ? xa < xb : a->dxdy < b->dxdy;
            });
            // Four edges fill the spans 0-1 and 2-3 and leave 1-2 empty. An edge without a partner
            // is skipped.
            for (int i = 0; i + 1 < ns; i += 2) {
                CScanlineIntersect* s = GetIntersectStructure();
                // An empty pool ends the polygon here; the slices already linked are still drawn.
                if (!s)
                    return;
                s->SetCurVal2(span[i], span[i + 1], state, y0, y1);
                s->nTexture = poly->nTexture;
                InsertIntersect(s, (int)d);
            }
        }
    }
}

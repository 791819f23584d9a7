// abufferresolve.cpp - the A-buffer's scan-line resolve: each slice is
// walked across the pixels of its scan line, its edges within a pixel turned
// into an 8 x 8 coverage mask from the segment table, sub-pixels claimed by
// earlier slices are not counted again, and the covered colour is written
// through the frame's pixel exchange.
#define YQ_CLASSAPI __declspec(dllexport)
#include <string.h>
#include <algorithm>
#include "talunk/abuffer.h"
#include "abufferinternal.h"
#include "lockedblock.h"

using namespace talunk::compositing::abuffer;

namespace {

const int kMaskEntries = 9 * 9 * 9 * 9;

// The coordinates are digits in base 9, so all four have to be within 0..8: (0,0)-(8,8) is entry
// 80 and (8,8)-(8,8) is 6560, the last.
inline int maskIndex(int x0, int y0, int x1, int y1) { return ((y0 * 9 + x0) * 9 + y1) * 9 + x1; }
inline int clamp8(LONG v) { return v < 0 ? 0 : v > 8 ? 8 : (int)v; }

// Sub-pixel position of x in the pixel that ends at R, of y in the row that ends at B.
inline LONG subX(LONG R, LONG x) { return (LONG)(8 - (((LONGLONG)R - x) >> 13)); }
// One sub-pixel is 8192 units. Because the shift rounds the distance to the far border down, the
// position rounds up: y = B - 65536 gives 0, B - 65535 gives 1 and B - 1 gives 8. The subtraction
// is done in 64 bits so that distant edges cannot overflow it.
inline LONG subY(LONG B, LONG y) { return (LONG)(8 - (((LONGLONG)B - y) >> 13)); }

// Linear interpolation of y where the edge crosses column X. The ends must differ in x, since
// their distance is the divisor; ClipToPixelBoundries calls this only for an edge whose ends fall
// in different classes.
inline LONG yAt(const LONG lo[2], const LONG hi[2], LONG X)
{
    return nearest(lo[1] + ((double)hi[1] - lo[1]) * ((double)X - lo[0]) / ((double)hi[0] - lo[0]));
}

inline WORD sat16(LONGLONG v) { return (WORD)(v < 0 ? 0 : v > 65535 ? 65535 : v); }

// Moves an exchange record's destination on by one pixel of bpp bits.
inline void skipPixel(tYQDIBXCHGPARAMS& x, int bpp)
{
    // Pixels may be smaller than a byte, so the bit position carries over: bit 7 plus a 1-bit
    // pixel becomes the next byte at bit 0, while 24 bits move three bytes on.
    const LONGLONG bit = (LONGLONG)x.nDstBit + bpp;
    x.pbDst += bit / 8;
    x.nDstBit = (LONG)(bit % 8);
}

// The mask segments of the slice in the pixel the walk has reached, and
// whether the walk ends there.
void pixelSegments(CScanlineIntersect* s, CSCANLINE_STEP_PARAM* p)
{
    // Both comparisons are strict, so an edge that touches a border of the pixel still goes
    // through the general clipping.
    if (p->nLeftMaxX < p->nPixelLeft && p->nPixelRight < p->nRightMinX) {
        // Between the two edges: the slice covers the sub-rows from its top to its bottom.
        const LONG top = s->Left[0][1], bottom = s->Left[1][1];
        // A slice that starts exactly on a row boundary and is one row high, give or take less
        // than a sub-row of excess, fills the pixel. The count -1 tells DrawScanLine to take all
        // 64 sub-pixels without building a mask.
        if ((top & 0xFFFF) == 0 && bottom - top >= kOne && bottom - top <= kOne + 8191) {
            p->nSegments = -1;
        } else {
            const LONG t = subY(p->nRowBottom, top), b = subY(p->nRowBottom, bottom);
            // Two upright segments bound the pixel. The one at 0 gives rows of 0xFF and the one at
            // 8 gives empty rows, so t = 2 and b = 6 leave rows 2..5 full, 32 sub-pixels.
            p->nSegments = 2;
            p->Entry[0][0] = 0, p->Entry[0][1] = t, p->Exit[0][0] = 0, p->Exit[0][1] = b;
            p->Entry[1][0] = 8, p->Entry[1][1] = t, p->Exit[1][0] = 8, p->Exit[1][1] = b;
        }
    } else {
        s->ClipToPixelBoundries(p);
    }
    // The pixel has already moved on here, so done means that it lies past the right edge. PreStep
    // has a different test, because its pixel has yet to be drawn.
    p->fDone = p->nPixelLeft >= p->nRightMaxX ? 1 : 0;
}

// Walks a slice that starts left of the destination on to its first
// column in one go: the values move as the single steps would move them.
void stepToFirstColumn(CScanlineIntersect* s, CSCANLINE_STEP_PARAM* p, YQ3DRENDERSTATE state)
{
    if (p->nPixelRight > 0)
        return;
    // Pixel ends are multiples of kOne here, so an end at 0 needs one step to reach column 0 and
    // an end at -kOne needs two.
    const LONGLONG k = (0 - (LONGLONG)p->nPixelRight) / kOne + 1;
    // A far-off start can multiply a step beyond 32 bits; the sum is computed in 64 bits and held
    // at the LONG limits.
    auto add = [](LONG v, LONGLONG d) {
        const LONGLONG r = (LONGLONG)v + d;
        return (LONG)(r < LONG_MIN ? LONG_MIN : r > LONG_MAX ? LONG_MAX : r);
    };
    if (state == YQ3DRS_AFFINE) {
        p->nAlpha = add(p->nAlpha, k * p->nAlphaStep);
        p->u.i = add(p->u.i, k * p->uStep.i);
        p->v.i = add(p->v.i, k * p->vStep.i);
    } else {
        // Perspective steps are weighted by the width of the pixel left behind, and the first one
        // may be partial. The distance is therefore fractional: a start at -2.25 pixels moves the
        // values by 2.25 steps, where the affine branch counts whole steps.
        const double f = (0.0 - p->nPixelLeft) / kOne;
        p->q += (float)(f * p->qStep);
        p->u.f += (float)(f * p->uStep.f);
        p->v.f += (float)(f * p->vStep.f);
        p->nAlpha = add(p->nAlpha, nearest(f * p->nAlphaStep));
    }
    p->nPixelLeft = 0;
    p->nPixelRight = kOne;
    // The segments from PreStep belong to the pixel the slice started in and have to be rebuilt
    // for column 0.
    pixelSegments(s, p);
}

}  // namespace

void A_Buffer::BuildSubPixelMaskTable()
{
    // If the allocation fails the pointer stays null and DrawScanLine returns without drawing.
    m_pMasks = (SubPixelMask*)talunk::allocLocked(sizeof(SubPixelMask) * kMaskEntries, false);
    if (m_pMasks)
        for (int y0 = 0; y0 < 9; ++y0)
            for (int x0 = 0; x0 < 9; ++x0)
                for (int y1 = 0; y1 < 9; ++y1)
                    for (int x1 = 0; x1 < 9; ++x1)
                        GetSubPixelMaskVal(x0, y0, x1, y1, &m_pMasks[maskIndex(x0, y0, x1, y1)]);
    for (int i = 0; i < 65536; ++i) {
        int n = 0;
        // Clearing the lowest set bit on each turn makes the loop run once per set bit.
        for (int v = i; v; v &= v - 1)
            ++n;
        m_BitCount[i] = (BYTE)n;
    }
}

// Marks, in each sub-row the segment spans, the sub-pixels to its right. Sub-row y1 is left out,
// so segments that meet end to end do not share a row, and a horizontal segment marks nothing.
void A_Buffer::GetSubPixelMaskVal(int x0, int y0, int x1, int y1, SubPixelMask* m)
{
    memset(m, 0, sizeof(*m));
    if (y0 == y1)
        return;
    if (y1 < y0) {
        std::swap(x0, x1);
        std::swap(y0, y1);
    }
    // The high bit is the leftmost sub-pixel; entry k has the bits from column k to the right
    // border.
    static const BYTE kRight[9] = {0xFF, 0x7F, 0x3F, 0x1F, 0x0F, 0x07, 0x03, 0x01, 0x00};
    // The slope is 16.16 per sub-row. From (0,0) to (4,8) it is half a column, so the rows become
    // FF FF 7F 7F 3F 3F 1F 1F.
    const LONG dx = ((x1 - x0) * kOne) / (y1 - y0);
    LONG x = x0 * kOne;
    for (int r = y0; r < y1 && r < 8; ++r, x += dx)
        m->row[r] = kRight[clamp8(x >> 16)];
}

// Each segment marks everything to its right, so XOR of a left and a right edge leaves what lies
// between them: 0x3F for column 2 and 0x03 for column 6 give 0x3C. The order of the segments does
// not matter. A count of -1 would yield an empty mask, so the caller tests for it first.
void A_Buffer::GetSubPixelCoverage(CSCANLINE_STEP_PARAM* p, SubPixelMask* m)
{
    DWORD lo = 0, hi = 0;
    for (int i = 0; i < p->nSegments && i < 4; ++i) {
        const SubPixelMask& t =
            m_pMasks[maskIndex(clamp8(p->Entry[i][0]), clamp8(p->Entry[i][1]), clamp8(p->Exit[i][0]),
                               clamp8(p->Exit[i][1]))];
        DWORD a, b;
        memcpy(&a, t.row, 4);
        memcpy(&b, t.row + 4, 4);
        lo ^= a;
        hi ^= b;
    }
    memcpy(m->row, &lo, 4);
    memcpy(m->row + 4, &hi, 4);
}

int A_Buffer::CountOnBits(SubPixelMask* m)
{
    WORD h[4];
    memcpy(h, m->row, 8);
    return m_BitCount[h[0]] + m_BitCount[h[1]] + m_BitCount[h[2]] + m_BitCount[h[3]];
}

// Cuts both edges to the current pixel, giving up to two segments per edge. A part left of the
// pixel is pressed onto its left border, where it still marks whole sub-rows; a part to the right
// is dropped, since it would mark nothing.
void CScanlineIntersect::ClipToPixelBoundries(CSCANLINE_STEP_PARAM* p)
{
    const LONG L = p->nPixelLeft, R = p->nPixelRight, B = p->nRowBottom;
    int n = 0;
    auto add = [&](LONG x0, LONG y0, LONG x1, LONG y1) {
        p->Entry[n][0] = x0;
        p->Entry[n][1] = y0;
        p->Exit[n][0] = x1;
        p->Exit[n][1] = y1;
        ++n;
    };
    // 0 left of the span, 1 inside, 2 right of it.
    auto cls = [&](LONG x) { return x < L ? 0 : x < R ? 1 : 2; };
    for (int side = 0; side < 2; ++side) {
        const LONG(&e)[2][2] = side == 0 ? Left : Right;
        // Ordering by x leaves only left-to-right crossings to handle and keeps the divisor in yAt
        // positive.
        const int loI = e[0][0] < e[1][0] ? 0 : 1;  // the smaller x; the second end on a tie
        const LONG* lo = e[loI];
        const LONG* hi = e[1 - loI];
        const int a = cls(lo[0]), b = cls(hi[0]);
        const LONG sLo = subY(B, lo[1]), sHi = subY(B, hi[1]);
        if (a == 0 && b == 0) {
            if (side == 0)
                add(0, sLo, 0, sHi);
        } else if (a == 0) {
            // The edge enters through the left border at yl. It then either ends inside the pixel
            // or leaves through the right border at 8.
            const LONG yl = subY(B, yAt(lo, hi, L));
            const LONG x1 = b == 1 ? subX(R, hi[0]) : 8;
            const LONG y1 = b == 1 ? sHi : subY(B, yAt(lo, hi, R));
            if (side == 0) {
                add(0, yl, 0, sLo);
                add(0, yl, x1, y1);
            } else {
                add(0, yl, x1, y1);
                add(0, yl, 0, sLo);
            }
        } else if (a == 1) {
            if (b == 1)
                add(subX(R, lo[0]), sLo, subX(R, hi[0]), sHi);
            else
                add(subX(R, lo[0]), sLo, 8, subY(B, yAt(lo, hi, R)));
        }
    }
    p->nSegments = n;
}

void CScanlineIntersect::PreStep(CSCANLINE_STEP_PARAM* p, long line, void*, YQ3DRENDERSTATE state)
{
    memset(p, 0, sizeof(*p));
    p->nLeftMinX = std::min(Left[0][0], Left[1][0]);
    p->nLeftMaxX = std::max(Left[0][0], Left[1][0]);
    p->nRightMinX = std::min(Right[0][0], Right[1][0]);
    p->nRightMaxX = std::max(Right[0][0], Right[1][0]);
    // The first pixel starts at the slice, not at a pixel boundary, so its width may be a
    // fraction. Sub-pixel positions are measured from the right end for that reason.
    p->nPixelLeft = p->nLeftMinX;
    // The next boundary strictly to the right: 1.25 gives 2.0 and 2.0 gives 3.0.
    p->nPixelRight = (LONG)(((LONGLONG)p->nLeftMinX + kOne) & ~0xFFFFLL);
    p->nRowBottom = (LONG)((line + 1) * kOne);
    const double span = (double)p->nRightMaxX - p->nLeftMinX;
    // A slice without width has no gradient across it.
    p->nAlphaStep = span != 0.0 ? nearest(((double)nAlphaRight - nAlphaLeft) / span * kOne) : 0;
    p->nAlpha = nAlphaLeft;
    if (state == YQ3DRS_AFFINE) {
        // Texture steps divide by one pixel more than the span: over 3 pixels, each step is a
        // quarter of the difference.
        const double spanU = span + kOne;
        p->uStep.i = spanU != 0.0 ? nearest(((double)uRight.i - uLeft.i) / spanU * kOne) : 0;
        p->vStep.i = spanU != 0.0 ? nearest(((double)vRight.i - vLeft.i) / spanU * kOne) : 0;
        const double d = (double)p->nPixelRight - p->nPixelLeft;
        // Step adds a whole step even after a partial first pixel, so the start is set back to
        // suit. With a quarter pixel and a step of 8, u begins at uLeft - 6 and is uLeft + 2 at
        // the next boundary.
        p->u.i = uLeft.i + nearest(d * p->uStep.i / kOne) - p->uStep.i;
        p->v.i = vLeft.i + nearest(d * p->vStep.i / kOne) - p->vStep.i;
        p->nAlpha = nAlphaLeft + nearest(d * p->nAlphaStep / kOne) - p->nAlphaStep;
    } else {
        // In this state uRight and vRight are used as steps per pixel, not as values at the right
        // edge.
        p->qStep = qStep;
        p->uStep.f = uRight.f;
        p->vStep.f = vRight.f;
        p->q = qLeft + qStep;
        p->u.f = uLeft.f + uRight.f;
        p->v.f = vLeft.f + vRight.f;
    }
    ClipToPixelBoundries(p);
    // The first pixel is also the last. It is still drawn, because DrawScanLine looks at the flag
    // only after Step.
    p->fDone = p->nPixelRight >= p->nRightMaxX ? 1 : 0;
}

int CScanlineIntersect::Step(CSCANLINE_STEP_PARAM* p, YQ3DRENDERSTATE state, long)
{
    if (p->fDone)
        return 0;
    if (state == YQ3DRS_AFFINE) {
        p->nAlpha += p->nAlphaStep;
        p->u.i += p->uStep.i;
        p->v.i += p->vStep.i;
    } else {
        // The width must be taken before the pixel moves on; it is 1 except after a partial first
        // pixel.
        const float f = (float)(((double)p->nPixelRight - p->nPixelLeft) / kOne);
        p->q += f * p->qStep;
        p->u.f += f * p->uStep.f;
        p->v.f += f * p->vStep.f;
        p->nAlpha += nearest((double)f * p->nAlphaStep);
    }
    p->nPixelLeft = p->nPixelRight;
    p->nPixelRight += kOne;
    pixelSegments(this, p);
    return 1;
}

void A_Buffer::GetTexel(ActiveRegionList* e, tYQPIXEL64* out)
{
    const tABUFFERIMAGE& t = m_Param.Tex[e->pSlice->nTexture];
    tYQDIBXCHGPARAMS& x = m_Param.TexXchg;
    LONG u = e->Step.u.i, v = e->Step.v.i;
    // Held inside the texture: the last column and row have no neighbour.
    if ((u >> 16) >= t.nWidth - 1)
        u = (t.nWidth - 2) * kOne;
    if ((v >> 16) >= t.nHeight - 1)
        v = (t.nHeight - 2) * kOne;
    // The lower limit has to come after the upper one: a texture one column wide gives -kOne
    // above, which is brought back to 0 here.
    if (u < 0)
        u = 0;
    if (v < 0)
        v = 0;
    const LONG col = u >> 16, row = v >> 16;
    const LONGLONG bit = (LONGLONG)col * t.nBitsPerPixel;
    // Rows are stored bottom-up, so row 0 is the last in memory and the next image row is one
    // pitch lower.
    x.pbSrc = t.pBits + (LONG_PTR)(t.nHeight - row - 1) * t.lPitch + bit / 8;
    x.nSrcBit = (LONG)(bit % 8);
    x.nSrcRowStep = t.nHeight > 1 ? -(LONG_PTR)t.lPitch : 0;
    // The 16-bit fraction is cut to 14 bits: a half, 0x8000, becomes 8192 of 16384.
    x.nFracX = (u >> 2) & 0x3FFF;
    x.nFracY = t.nHeight > 1 ? (v >> 2) & 0x3FFF : 0;
    if (t.nWidth > 1)
        x.pfnFetchBilinear(&x);
    else
        x.pfnFetchVertical(&x);
    *out = x.pixA;
}

void A_Buffer::GetPerspTexel(ActiveRegionList* e, tYQPIXEL64* out)
{
    // Working on a copy leaves the undivided u and v in the active entry for its next Step. A q of
    // zero samples coordinate 0 instead of dividing.
    ActiveRegionList a = *e;
    const float q = e->Step.q;
    a.Step.u.i = q != 0.0f ? nearest((double)e->Step.u.f / q * kOne) : 0;
    a.Step.v.i = q != 0.0f ? nearest((double)e->Step.v.f / q * kOne) : 0;
    GetTexel(&a, out);
}

void A_Buffer::DrawScanLineFast(int) {}

// Needs the line's list in ascending nXStart, because starting slices stops at the first one not
// yet reached. List order also decides which slice claims a shared sub-pixel first.
void A_Buffer::DrawScanLine(int s)
{
    if (s < 0 || s >= kMaxLines || s >= m_Param.Dst.nHeight || !m_pLines[s] || !m_pMasks)
        return;
    A_BUFFER_PARAM& P = m_Param;
    const tABUFFERIMAGE& D = P.Dst;
    const YQ3DRENDERSTATE state = P.eRenderState;
    tYQDIBXCHGPARAMS& tx = P.TexXchg;
    tYQDIBXCHGPARAMS& dx = P.DstXchg;
    CScanlineIntersect* list = m_pLines[s];
    // The walk starts at the first slice's pixel, or at the first column for
    // slices that start left of it.
    LONG px = list->nXStart < 0 ? 0 : list->nXStart >> 16;
    const LONGLONG bit0 = (LONGLONG)px * D.nBitsPerPixel;
    tx.pbDst = D.pBits + (LONG_PTR)(D.nHeight - s - 1) * D.lPitch + bit0 / 8;
    tx.nDstBit = (LONG)(bit0 % 8);
    LONG X = px * kOne + kOne;
    // The active slices, in the order they started, in a ring on the stack;
    // a scan line holds at most kRingEntries of them at once.
    ActiveRegionList ring[kRingEntries];
    int order[kRingEntries];
    int active = 0, freeTop = 0;
    int freeList[kRingEntries];
    for (int i = 0; i < kRingEntries; ++i)
        freeList[i] = kRingEntries - 1 - i;
    // Free slots are a stack filled backwards, so slot 0 is handed out first.
    freeTop = kRingEntries;
    const bool opaque = P.fOpacity == 1.0f;
    while ((list || active) && px < D.nWidth) {
        while (list && list->nXStart < X) {
            CScanlineIntersect* sl = list;
            list = list->pNext;
            if (!freeTop)
                continue;  // the ring is full: the slice is left out
            const int k = freeList[--freeTop];
            ring[k].pSlice = sl;
            sl->PreStep(&ring[k].Step, s, nullptr, state);
            stepToFirstColumn(sl, &ring[k].Step, state);
            order[active++] = k;
        }
        // In a gap between slices the destination is neither read nor written.
        if (!active) {
            skipPixel(tx, D.nBitsPerPixel);
            ++px;
            X += kOne;
            continue;
        }
        LONGLONG sum[3] = {0, 0, 0};
        int n = 0;
        DWORD claimed[2] = {0, 0};
        tYQPIXEL64 texel = {};
        int kept = 0;
        for (int a = 0; a < active; ++a) {
            ActiveRegionList& e = ring[order[a]];
            const LONGLONG alpha = e.Step.nAlpha;
            if (e.Step.nSegments == -1) {
                state == YQ3DRS_AFFINE ? GetTexel(&e, &texel) : GetPerspTexel(&e, &texel);
                const WORD* c = &texel.b;
                for (int ch = 0; ch < 3; ++ch)
                    sum[ch] = (LONGLONG)c[ch] * alpha / kOne;
                n += 64;
            } else {
                GetSubPixelCoverage(&e.Step, &e.Mask);
                DWORD m[2];
                memcpy(m, e.Mask.row, 8);
                SubPixelMask fresh;
                // With 0xF0 already claimed in a row, a mask of 0x3C adds only 0x0C, two
                // sub-pixels.
                const DWORD f[2] = {m[0] & ~claimed[0], m[1] & ~claimed[1]};
                memcpy(fresh.row, f, 8);
                claimed[0] |= m[0];
                claimed[1] |= m[1];
                const int cnt = CountOnBits(&fresh);
                state == YQ3DRS_AFFINE ? GetTexel(&e, &texel) : GetPerspTexel(&e, &texel);
                const WORD* c = &texel.b;
                for (int ch = 0; ch < 3; ++ch)
                    sum[ch] += (((LONGLONG)c[ch] * alpha / kOne) * cnt) >> 6;
                n += cnt;
            }
            // Stepping comes after shading, as the values belong to the current pixel. Survivors
            // are packed in place, which works because kept never passes a, and stay in starting
            // order.
            e.pSlice->Step(&e.Step, state, 0);
            if (e.Step.fDone)
                freeList[freeTop++] = order[a];
            else
                order[kept++] = order[a];
        }
        active = kept;
        // The uncovered part keeps the destination's colour.
        tYQPIXEL64 out = {};
        WORD* o = &out.b;
        if (n < 64 || !opaque) {
            dx.pbSrc = tx.pbDst;
            dx.nSrcBit = tx.nDstBit;
            dx.pfnFetch(&dx);
        }
        const WORD* old = &dx.pixA.b;
        // The sums are already weighted by coverage: with n = 48 a quarter of the old colour is
        // added, and from 64 on none.
        for (int ch = 0; ch < 3; ++ch)
            o[ch] = sat16(n < 64 ? sum[ch] + (((LONGLONG)old[ch] * (64 - n)) >> 6) : sum[ch]);
        if (opaque) {
            out.a = 0xFFFF;
            tx.pixA = out;
        } else {
            // The alpha is that of the last texel fetched for this pixel.
            out.a = texel.a;
            tx.pixA = out;
            tx.pixB = dx.pixA;
            tx.pixB.a = tx.Compose.wAmount;
            tx.pfnCompose(&tx);
        }
        // Nothing below moves pbDst on, unlike the gap branch with its skipPixel, so the walk
        // relies on pfnStore for the advance.
        tx.pfnStore(&tx);
        ++px;
        X += kOne;
    }
}

// The compositing exports under 1,000 random calls with hostile sizes,
// rectangles, pixel sizes and counts: no write lands outside the buffers
// (guard bytes before and after every pixel block stay as they were).
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include <memory>
#include <vector>
#include "talunk.h"

namespace {

// Calls the compositing, A-buffer, drop shadow and mesh warp entry points with random arguments
// and checks that the memory around each pixel block is untouched. Rng supplies sizes, coordinates
// and pixel bytes, and Guarded places each block between two runs of guard bytes. Every round
// draws its arguments, makes its calls and then asks intact() about both blocks. Return values are
// mostly ignored, as a call may refuse its input. Pixel results are not checked at all.
const BYTE kGuard = 0xA5;
const size_t kPad = 64;

struct Rng {
    unsigned s;
    unsigned next()
    {
        // The low bits of such a generator repeat after short cycles, so the lowest eight are
        // dropped.
        s = s * 1664525u + 1013904223u;
        return s >> 8;
    }
    // Both ends are included: range(0, 5) takes the remainder by 6. hi must not be below lo, or
    // the divisor may become zero.
    LONG range(LONG lo, LONG hi) { return lo + (LONG)(next() % (unsigned)(hi - lo + 1)); }
    float real(float lo, float hi) { return lo + (hi - lo) * (float)(next() % 100000) / 100000.0f; }
    // A coordinate: mostly near the bitmap, sometimes far outside or extreme.
    LONG coord(LONG size, LONG unit)
    {
        // Two draws in ten land at the limits of LONG, where right minus left can overflow; one
        // lies up to several bitmap sizes away, and seven are near the bitmap.
        switch (next() % 10) {
        case 0: return (LONG)0x7FFFFFFF - range(0, 5);
        case 1: return (LONG)0x80000000 + range(0, 5);
        case 2: return range(-3 * size, 4 * size) * unit + range(-unit, unit);
        // With unit 16384 a coordinate counts fractions of a pixel, so a random fraction is added;
        // whole-pixel coordinates get none.
        default: return range(-2, size + 2) * unit + (unit > 1 ? range(0, unit - 1) : 0);
        }
    }
    // The edges are drawn independently, so empty and inverted rectangles occur as well.
    RECT rect(LONG w, LONG h, LONG unit) { return RECT{coord(w, unit), coord(h, unit), coord(w, unit), coord(h, unit)}; }
};

// Pixel memory with guard bytes on both sides.
struct Guarded {
    std::vector<BYTE> mem;
    size_t size;
    // The whole vector is first filled with the guard value, then the middle n bytes get random
    // pixels.
    explicit Guarded(size_t n, Rng& r) : mem(n + 2 * kPad, kGuard), size(n)
    {
        for (size_t i = 0; i < n; ++i)
            mem[kPad + i] = (BYTE)r.next();
    }
    BYTE* data() { return mem.data() + kPad; }
    // Sees stray writes up to kPad bytes before or after the block.
    bool intact() const
    {
        for (size_t i = 0; i < kPad; ++i)
            if (mem[i] != kGuard || mem[kPad + size + i] != kGuard)
                return false;
        return true;
    }
};

BITMAPINFOHEADER header(int type, LONG w, LONG h)
{
    BITMAPINFOHEADER b = {};
    DWORD image = 0;
    YqVideo_InitBitmapInfo(&b, type, w, h, nullptr, 0, &image);
    return b;
}

// Rows are rounded up to a multiple of four bytes: 5 pixels of 24 bits are 120 bits, which gives
// 16 bytes.
LONG pitchOf(const BITMAPINFOHEADER& b) { return ((b.biBitCount * b.biWidth + 31) / 32) * 4; }

}  // namespace

TEST(CompositingGuard, RandomCallsStayInsideTheirBuffers)
{
    // The fixed seed repeats the same calls in each run of a build, so the call number in a
    // failure message leads back to its arguments.
    Rng r{20261219};
    // One A-buffer serves all rounds, so its state is carried across frames of different sizes.
    std::unique_ptr<A_Buffer> ab(new A_Buffer);
    ab->Init();
    int calls = 0;
    for (int i = 0; i < 1000; ++i, ++calls) {
        const int kind = i % 6;
        const LONG dw = r.range(1, 40), dh = r.range(1, 30), sw = r.range(1, 40), sh = r.range(1, 30);
        // The mode and the opacity deliberately reach outside 0 to 1 and below zero.
        tYQCOMPOSITEPARAMS cp = {0, r.range(-1, 12), r.real(-0.5f, 1.5f)};
        // Exactly 1.0 would hardly ever come up by chance, so a quarter of the rounds set it.
        if (r.next() % 4 == 0)
            cp.fOpacity = 1.0f;
        if (kind == 0 || kind == 1) {
            // The raw entry points: buffers sized for 16-byte pixels, any pixel size claimed.
            static const int sizes[] = {-1, 0, 1, 3, 4, 4, 4, 8, 16, 16, 17};
            // Repeated entries make 4 and 16 come up more often; -1, 0 and 17 are claims that must
            // not cause a stray write either.
            const int bpp = sizes[r.next() % 11];
            Guarded d((size_t)dw * dh * 16, r), s((size_t)sw * sh * 16, r);
            const RECT ds = {0, 0, dw, dh}, ss = {0, 0, sw, sh};
            const LONG unit = kind == 0 ? 1 : 16384;
            RECT dr = r.rect(dw, dh, unit), sr = r.rect(sw, sh, unit);
            // The pitch follows the claimed size when it is 1 to 16. Other claims get a pitch for
            // 4 bytes, which still fits the 16 bytes per pixel allocated.
            const LONG dp = dw * (bpp > 0 && bpp <= 16 ? bpp : 4), sp = sw * (bpp > 0 && bpp <= 16 ? bpp : 4);
            if (kind == 0)
                YqDibCompositeUnscaled(d.data(), &ds, dp, r.next() % 5 ? &dr : nullptr, s.data(), &ss, sp,
                                       r.next() % 5 ? &sr : nullptr, bpp, &cp);
            else
                YqDibCompositeSP(d.data(), &ds, dp, r.next() % 5 ? &dr : nullptr, s.data(), &ss, sp,
                                 r.next() % 5 ? &sr : nullptr, bpp, &cp);
            ASSERT_TRUE(d.intact() && s.intact()) << "call " << i;
        } else if (kind == 2) {
            // The bitmap entry point with any pixel types and flags.
            static const int types[] = {28, 29, 32, 27, 25, 24};
            // Two draws in three use the destination's type for the source too; the rest pick one
            // at random and may mix types.
            const int dt = types[r.next() % 6], st = r.next() % 3 ? dt : types[r.next() % 6];
            BITMAPINFOHEADER dhd = header(dt, dw, dh), shd = header(st, sw, sh);
            Guarded d((size_t)pitchOf(dhd) * dh, r), s((size_t)pitchOf(shd) * sh, r);
            const DWORD flags = r.next() % 2 ? YQCOMPOSITE_SUBPIXEL : 0;
            // The flag changes the unit of both rectangles, so the coordinates are drawn to match
            // it.
            const LONG unit = flags ? 16384 : 1;
            RECT dr = r.rect(dw, dh, unit), sr = r.rect(sw, sh, unit);
            YqDibComposite(&dhd, d.data(), r.next() % 4 ? &dr : nullptr, nullptr, &shd, s.data(),
                           r.next() % 4 ? &sr : nullptr, nullptr, &cp, flags);
            ASSERT_TRUE(d.intact() && s.intact()) << "call " << i;
        } else if (kind == 3) {
            // The A-buffer: any destination height, texture counts, indices and vertices.
            const LONG th = r.range(1, 5), tw = r.range(1, 5);
            // About one round in twenty uses a height of 1025 instead of at most 30; the block
            // below is allocated for whichever was chosen.
            const LONG ah = r.next() % 20 ? dh : 1025;
            BITMAPINFOHEADER dhd = header(29, dw, ah), thd = header(r.next() % 2 ? 29 : 31, tw, th);
            Guarded d((size_t)pitchOf(dhd) * ah, r), t((size_t)pitchOf(thd) * th, r);
            std::unique_ptr<A_BUFFER_PARAM> p(new A_BUFFER_PARAM());
            p->pDstHeader = &dhd;
            p->pDstBits = d.data();
            p->pTexHeader[0] = &thd;
            p->pTexBits[0] = t.data();
            // Only texture slot 0 is filled, yet the count may be -1, 0, 1 or 2.
            p->nTextures = r.range(-1, 2);
            p->eRenderState = r.range(1, 4);
            p->fOpacity = r.next() % 2 ? 1.0f : r.real(-1, 2);
            // Drawing and EndFrame happen only after BeginFrame has accepted the parameters.
            if (ab->BeginFrame(p.get())) {
                for (int k = r.range(0, 6); k > 0; --k) {
                    auto vertex = [&](Yq3DVertex& v) {
                        const unsigned pick = r.next() % 40;
                        // One vertex in forty gets a NaN x and another one in forty a huge x; y
                        // gets minus infinity or a huge negative value just as rarely.
                        v.x = pick == 0 ? NAN : pick == 1 ? 1e9f : r.real(-20, (float)dw + 20);
                        v.y = pick == 2 ? -INFINITY : pick == 3 ? -1e9f : r.real(-20, (float)ah + 20);
                        // One vertex in ten has w = 0, which a perspective division cannot use.
                        v.w = r.next() % 10 ? r.real(0.2f, 3) : 0.0f;
                        v.u = r.real(-0.5f, 1.5f);
                        v.v = r.real(-0.5f, 1.5f);
                        v.alpha = r.real(-0.5f, 1.5f);
                    };
                    if (r.next() % 2) {
                        Yq3DTriangle tri = {};
                        for (Yq3DVertex& v : tri.v)
                            vertex(v);
                        tri.nTexture = r.range(-1, 2);
                        ab->DrawTriangle(&tri);
                    } else {
                        Yq3DPoly poly = {};
                        for (Yq3DVertex& v : poly.v)
                            vertex(v);
                        poly.nTexture = r.range(-1, 1);
                        // The count is drawn independently of how many vertices were filled, and
                        // can be negative, zero or large.
                        poly.nVertices = r.range(-1, 40);
                        ab->DrawPoly(&poly);
                    }
                }
                ab->EndFrame();
            }
            ASSERT_TRUE(d.intact() && t.intact()) << "call " << i;
        } else if (kind == 5) {
            // The drop shadow: any placement, offsets, radius and pixel size claimed.
            static const int types[] = {29, 28, 32, 27, 25};
            const int dt = types[r.next() % 5];
            BITMAPINFOHEADER dhd = header(dt, dw, dh), shd = header(r.next() % 2 ? 29 : 32, sw, sh);
            Guarded d((size_t)pitchOf(dhd) * dh, r), s((size_t)pitchOf(shd) * sh, r);
            tYQDROPSHADOWPARAMS p = {};
            p.dOffsetX = r.real(-60, 60);
            // 1e12 is beyond the range of a 32-bit integer, even before any scaling to subpixels.
            p.dOffsetY = r.next() % 20 ? r.real(-60, 60) : 1e12;
            // Two draws in three have no blur radius; the others may be negative.
            p.dRadius = r.next() % 3 ? 0.0 : r.real(-2, 6);
            for (float& c : p.fColour)
                c = r.real(-1, 2);
            RECT pr = r.rect(dw, dh, 16384);
            // The claimed pixel size is picked without regard to the real bitmap types, so the two
            // often disagree.
            static const int sizes[] = {4, 16, 3, 8, 0};
            if (r.next() % 2)
                YqDropShadow(&dhd, d.data(), 0, r.next() % 3 ? &pr : nullptr, 0, &shd, s.data(), 0, 0, 0, 0, 0, 0, 0,
                             &p);
            else
                YqDropShadow_Pixel(&dhd, d.data(), 0, r.next() % 3 ? &pr : nullptr, &shd, s.data(), 0, 0, nullptr,
                                   sizes[r.next() % 5], &p);
            ASSERT_TRUE(d.intact() && s.intact()) << "call " << i;
        } else {
            // The mesh warp: any rectangles, grid counts and control points.
            BITMAPINFOHEADER dhd = header(29, dw, dh), shd = header(29, sw, sh);
            Guarded d((size_t)pitchOf(dhd) * dh, r), s((size_t)pitchOf(shd) * sh, r);
            // The mesh holds 64 by 64 points, so counts of 65 and 66 exceed it. Two draws in three
            // use equal counts.
            const int n = r.range(0, 66), m = r.next() % 3 ? n : r.range(0, 66);
            CMeshWarp warp;
            // The mesh is built and rendered only for counts that Init accepts.
            if (SUCCEEDED(warp.Init(n, m))) {
                std::unique_ptr<tWARP_MESH> mesh(new tWARP_MESH());
                mesh->nFirst = n;
                mesh->nSecond = m;
                for (int a = 0; a < 64; ++a)
                    for (int b = 0; b < 64; ++b) {
                        const unsigned pick = r.next() % 50;
                        // Points form a regular grid from 0 to 1 over the used columns, moved by
                        // up to 0.3, with rare NaN and huge values. Rows are 64 points apart
                        // whatever m is. For m = 1 the floating-point division gives infinity or
                        // NaN rather than a trap.
                        mesh->pt[64 * a + b].x = pick == 0 ? NAN : pick == 1 ? 1e30f : (float)b / (m - 1) + r.real(-0.3f, 0.3f);
                        mesh->pt[64 * a + b].y = pick == 2 ? -1e30f : (float)a / (n - 1) + r.real(-0.3f, 0.3f);
                    }
                warp.AddMesh(mesh.get());
                // Half the rounds add the same mesh a second time, so Render meets both one and
                // two meshes.
                if (r.next() % 2)
                    warp.AddMesh(mesh.get());
                RECT dr = r.rect(dw, dh, 1), sr = r.rect(sw, sh, 1);
                warp.Render(&dhd, d.data(), r.next() % 3 ? &dr : nullptr, &shd, s.data(), r.next() % 3 ? &sr : nullptr,
                            3, r.real(-1, 2));
            }
            ASSERT_TRUE(d.intact() && s.intact()) << "call " << i;
        }
    }
    // Reached only when every round passed, as a failed ASSERT leaves the test at once.
    ab->Cleanup();
    EXPECT_EQ(calls, 1000);
}

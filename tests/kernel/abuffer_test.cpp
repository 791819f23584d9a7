// The A-buffer rasteriser: frame checks, what primitives the draw calls
// refuse, the pool limit, texturing and opacity.  Coverage against exact
// areas is in tests/kernel/interop/abuffer_test.py.
#include <gtest/gtest.h>
#include <string.h>
#include <memory>
#include "dib_fixture.h"
#include "talunk.h"

namespace {

// Draws small scenes into in-memory bitmaps with the rasteriser and checks the destination bytes
// afterwards. Frame fills a parameter block for one destination and one texture, and a test may
// then alter single fields before passing it on. The order of calls is Init once, then BeginFrame,
// the draw calls and EndFrame for each frame, with pixels read after EndFrame. The block holds
// pointers into the TestDib objects, so these must outlive the frame.
struct Frame {
    // The parentheses value-initialise the block. The "missing second texture" case relies on slot
    // 1 being null without anyone setting it.
    std::unique_ptr<A_BUFFER_PARAM> p{new A_BUFFER_PARAM()};
    Frame(const TestDib& dst, const TestDib& tex, LONG state = YQ3DRS_AFFINE, float opacity = 1.0f)
    {
        p->pDstHeader = dst.h;
        p->pTexHeader[0] = tex.h;
        p->nTextures = 1;
        p->eRenderState = state;
        p->fOpacity = opacity;
    }
};

// u and v default to the middle of the texture, which is enough where the texture has one colour.
Yq3DVertex vtx(float x, float y, float u = 0.5f, float v = 0.5f) { return Yq3DVertex{x, y, 0, 1, u, v, 1}; }

// For bitmaps of four bytes per pixel and positive height only: x is scaled by 4, and a negative
// biHeight would end the loop at once.
void fill(const TestDib& d, BYTE b, BYTE g, BYTE r, BYTE a)
{
    for (LONG y = 0; y < d.h->biHeight; ++y)
        for (LONG x = 0; x < d.h->biWidth; ++x) {
            BYTE* p = d.row(y) + x * 4;
            p[0] = b, p[1] = g, p[2] = r, p[3] = a;
        }
}

}  // namespace

TEST(ABuffer, FrameChecks)
{
    TestDib dst(29, 16, 16), tex(29, 4, 4), tall(29, 4, 1025), other(28, 4, 4);
    std::unique_ptr<A_Buffer> ab(new A_Buffer);
    Frame f(dst, tex);
    EXPECT_EQ(ab->BeginFrame(f.p.get()), 0);  // before Init: no tables, no pool
    ab->Init();
    EXPECT_EQ(ab->BeginFrame(nullptr), 0);
    EXPECT_EQ(ab->BeginFrame(f.p.get()), 1);
    // Each case spoils one thing in an otherwise valid frame, so a failure points to a single
    // check. The lambdas capture nothing and so convert to plain function pointers; the spare
    // bitmaps come in as arguments.
    struct Case {
        const char* what;
        void (*change)(A_BUFFER_PARAM&, const TestDib&, const TestDib&);
    } cases[] = {
        {"no texture", [](A_BUFFER_PARAM& p, const TestDib&, const TestDib&) { p.pTexHeader[0] = nullptr; }},
        {"no destination", [](A_BUFFER_PARAM& p, const TestDib&, const TestDib&) { p.pDstHeader = nullptr; }},
        {"texture count 0", [](A_BUFFER_PARAM& p, const TestDib&, const TestDib&) { p.nTextures = 0; }},
        {"texture count 33", [](A_BUFFER_PARAM& p, const TestDib&, const TestDib&) { p.nTextures = 33; }},
        {"missing second texture", [](A_BUFFER_PARAM& p, const TestDib&, const TestDib&) { p.nTextures = 2; }},
        {"mixed texture types",
         [](A_BUFFER_PARAM& p, const TestDib&, const TestDib& o) {
             // Both slots are filled to match the count, which leaves the differing bitmap type as
             // the only reason to refuse.
             p.nTextures = 2;
             p.pTexHeader[1] = o.h;
         }},
        {"render state 1", [](A_BUFFER_PARAM& p, const TestDib&, const TestDib&) { p.eRenderState = 1; }},
        {"render state 4", [](A_BUFFER_PARAM& p, const TestDib&, const TestDib&) { p.eRenderState = 4; }},
        {"1025 scan lines", [](A_BUFFER_PARAM& p, const TestDib& t, const TestDib&) { p.pDstHeader = t.h; }},
    };
    for (const Case& c : cases) {
        // A fresh frame per case keeps one case's change from reaching the next.
        Frame g(dst, tex);
        c.change(*g.p, tall, other);
        EXPECT_EQ(ab->BeginFrame(g.p.get()), 0) << c.what;
        // A refused frame draws nothing.
        Yq3DTriangle t = {{vtx(0, 0), vtx(16, 0), vtx(0, 16)}, 0};
        ab->DrawTriangle(&t);
        ab->EndFrame();
    }
    // One sweep covers all the cases, as the frame accepted earlier had no draw calls either.
    for (size_t i = 0; i < dst.size(); ++i)
        ASSERT_EQ(dst.bits()[i], 0);
    // The other 31 slots are ignored with a count of 1.
    Frame h(dst, tex);
    // Slot 5 lies past nTextures, so its different type must not matter.
    h.p->pTexHeader[5] = other.h;
    EXPECT_EQ(ab->BeginFrame(h.p.get()), 1);
}

TEST(ABuffer, RefusedPrimitivesDrawNothing)
{
    TestDib dst(29, 16, 16), tex(29, 2, 2);
    fill(tex, 255, 255, 255, 255);
    std::unique_ptr<A_Buffer> ab(new A_Buffer);
    ab->Init();
    Frame f(dst, tex);
    ASSERT_EQ(ab->BeginFrame(f.p.get()), 1);
    // The shape is drawable; only the texture index is wrong, 1 where slot 0 alone is in use. The
    // next one tries the lower end with -1.
    Yq3DTriangle badIndex = {{vtx(0, 0), vtx(16, 0), vtx(0, 16)}, 1};
    Yq3DTriangle negative = {{vtx(0, 0), vtx(16, 0), vtx(0, 16)}, -1};
    // All three vertices lie within 0.03 of a row, a sliver that must leave no pixel.
    Yq3DTriangle flat = {{vtx(0, 5), vtx(16, 5.03f), vtx(3, 5.01f)}, 0};
    ab->DrawTriangle(&badIndex);
    ab->DrawTriangle(&negative);
    ab->DrawTriangle(&flat);
    ab->DrawTriangle(nullptr);
    // 0 and 2 are too few for a polygon, 37 is one more than the 36 vertices filled in, and -5 is
    // negative.
    for (LONG n : {0, 2, 37, -5}) {
        Yq3DPoly poly = {};
        for (int i = 0; i < 36; ++i)
            poly.v[i] = vtx((float)(i % 7), (float)(i % 5) * 3);
        poly.nVertices = n;
        ab->DrawPoly(&poly);
    }
    ab->EndFrame();
    for (size_t i = 0; i < dst.size(); ++i)
        ASSERT_EQ(dst.bits()[i], 0);
}

TEST(ABuffer, PoolLimitDropsTheRest)
{
    // Triangles of 40 rows take 40 slices each; the pool holds 4000 a frame.
    // The first lies alone at the left, the next 120 in the middle (only 99
    // of them fit), the rest at the right: those find the pool used up.
    TestDib dst(29, 64, 40), tex(29, 2, 2);
    fill(tex, 200, 200, 200, 255);
    std::unique_ptr<A_Buffer> ab(new A_Buffer);
    ab->Init();
    // The second round shows that the pool is available again for each frame; otherwise even the
    // left triangle would be missing.
    for (int frame = 0; frame < 2; ++frame) {
        memset(dst.bits(), 0, dst.size());
        Frame f(dst, tex);
        ASSERT_EQ(ab->BeginFrame(f.p.get()), 1);
        for (int i = 0; i < 300; ++i) {
            // The sum is 40 slices for the first triangle plus 99 x 40 = 3960 for the middle, 4000
            // in all. Triangles 121 to 299 then have nothing left.
            const float x = i == 0 ? 0.0f : i <= 120 ? 20.0f : 50.0f;
            Yq3DTriangle t = {{vtx(x, 0), vtx(x + 6, 0), vtx(x, 40)}, 0};
            ab->DrawTriangle(&t);
        }
        ab->EndFrame();
        // At row 10 the triangle is still about 4.5 pixels wide, so pixel 1 is fully covered and
        // has the exact texture value. The middle pixel lies under many triangles and is only
        // required to be drawn.
        EXPECT_EQ(dst.row(10)[1 * 4], 200) << frame;
        EXPECT_NE(dst.row(10)[21 * 4], 0) << frame;
        for (LONG y = 0; y < 40; ++y)
            for (LONG x = 45; x < 64; ++x)
                ASSERT_EQ(dst.row(y)[x * 4], 0) << frame << ": " << x << "," << y;
    }
}

TEST(ABuffer, TextureAndOpacity)
{
    // A 2 x 2 texture, left column red, right column blue, over a rectangle
    // that covers whole pixels: u runs across the texture.
    TestDib dst(29, 20, 10), tex(29, 2, 2);
    for (LONG y = 0; y < 2; ++y) {
        BYTE* r = tex.row(y);
        r[0] = 0, r[1] = 0, r[2] = 255, r[3] = 255;
        r[4] = 255, r[5] = 0, r[6] = 0, r[7] = 255;
    }
    fill(dst, 0, 0, 0, 255);
    std::unique_ptr<A_Buffer> ab(new A_Buffer);
    ab->Init();
    Frame f(dst, tex);
    ASSERT_EQ(ab->BeginFrame(f.p.get()), 1);
    // After the vertices come the texture index, 0, and the vertex count, 4.
    Yq3DPoly quad = {{vtx(0, 0, 0, 0), vtx(20, 0, 1, 0), vtx(20, 10, 1, 1), vtx(0, 10, 0, 1)}, 0, 4};
    ab->DrawPoly(&quad);
    ab->EndFrame();
    const BYTE* left = dst.row(5);
    const BYTE* right = dst.row(5) + 18 * 4;
    EXPECT_GT(left[2], 200);
    EXPECT_LT(left[0], 60);
    EXPECT_GT(right[0], 150);
    EXPECT_LT(right[2], 100);
    // Half opacity over white: halfway between.
    TestDib dst2(29, 20, 10), grey(29, 2, 2);
    fill(dst2, 255, 255, 255, 255);
    fill(grey, 0, 0, 0, 255);
    // The texture is black, so white at half opacity comes to 255 x 0.5 = 127.5, and 126 to 130 is
    // accepted. The same A_Buffer takes the new destination without another Init.
    Frame g(dst2, grey, YQ3DRS_AFFINE, 0.5f);
    ASSERT_EQ(ab->BeginFrame(g.p.get()), 1);
    Yq3DPoly quad2 = {{vtx(0, 0), vtx(20, 0), vtx(20, 10), vtx(0, 10)}, 0, 4};
    ab->DrawPoly(&quad2);
    ab->EndFrame();
    EXPECT_NEAR(dst2.row(5)[40], 128, 2);
}

TEST(ABuffer, IndexedDestination)
{
    RGBQUAD pal[256] = {};
    // With a grey ramp the index equals the brightness, so a destination byte can be compared
    // directly with the texture's 90.
    for (int i = 0; i < 256; ++i)
        pal[i] = RGBQUAD{(BYTE)i, (BYTE)i, (BYTE)i, 0};
    TestDib dst(24, 16, 8, pal, 256), tex(29, 2, 2);
    fill(tex, 90, 90, 90, 255);
    std::unique_ptr<A_Buffer> ab(new A_Buffer);
    ab->Init();
    // Opaque drawing over the previous result must give the same value each time, not drift from
    // frame to frame.
    for (int frame = 0; frame < 3; ++frame) {
        Frame f(dst, tex);
        ASSERT_EQ(ab->BeginFrame(f.p.get()), 1);
        Yq3DPoly quad = {{vtx(0, 0), vtx(16, 0), vtx(16, 8), vtx(0, 8)}, 0, 4};
        ab->DrawPoly(&quad);
        ab->EndFrame();
    }
    EXPECT_NEAR(dst.row(4)[7], 90, 4);
}

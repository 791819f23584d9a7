// The mesh warp class: counts and refusals, an identity mesh returns the
// source exactly, a shifted mesh moves it by the shift, two meshes blend.
#include <gtest/gtest.h>
#include <string.h>
#include <memory>
#include "dib_fixture.h"
#include "talunk.h"

namespace {

// A regular n x n mesh moved by (dx, dy) pixels of a w x h destination.
std::unique_ptr<tWARP_MESH> regularMesh(int n, double dx = 0, double dy = 0, LONG w = 1, LONG h = 1)
{
    std::unique_ptr<tWARP_MESH> m(new tWARP_MESH());
    m->nFirst = m->nSecond = n;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            m->pt[64 * i + j].x = (float)((double)j / (n - 1) + dx / w);
            m->pt[64 * i + j].y = (float)((double)i / (n - 1) + dy / h);
        }
    return m;
}

void fillRandom(const TestDib& d, unsigned seed)
{
    for (size_t i = 0; i < d.size(); ++i) {
        seed = seed * 1103515245u + 12345u;
        d.bits()[i] = (BYTE)(seed >> 16);
    }
}

// Pixel (x, y) of a 32-bit bitmap, y in memory rows.
const BYTE* at(const TestDib& d, LONG x, LONG y) { return d.bits() + y * d.pitch() + x * 4; }

}  // namespace

TEST(MeshWarp, CountsAndRefusals)
{
    CMeshWarp w;
    TestDib d(29, 8, 8), s(29, 8, 8);
    EXPECT_EQ(w.Render(d.h, nullptr, nullptr, s.h, nullptr, nullptr, 3, 0.0), 0);
    for (int bad : {0, 1, 65, -3}) {
        EXPECT_EQ(w.Init(bad, 4), E_INVALIDARG);
        EXPECT_EQ(w.Init(4, bad), E_INVALIDARG);
    }
    EXPECT_EQ(w.AddMesh(regularMesh(4).get()), 0);  // no list
    ASSERT_EQ(w.Init(4, 4), S_OK);
    EXPECT_EQ(w.AddMesh(nullptr), 0);
    EXPECT_EQ(w.AddMesh(regularMesh(5).get()), 0);
    EXPECT_EQ(w.Render(d.h, nullptr, nullptr, s.h, nullptr, nullptr, 3, 0.0), 0);  // no mesh yet
    EXPECT_EQ(w.AddMesh(regularMesh(4).get()), 1);
    // Targets under two pixels are refused and left alone.
    memset(d.bits(), 0x5A, d.size());
    fillRandom(s, 5);
    RECT thin = {2, 2, 3, 8}, flat = {0, 4, 8, 5}, outside = {7, 7, 20, 20};
    for (RECT* r : {&thin, &flat, &outside})
        EXPECT_EQ(w.Render(d.h, nullptr, r, s.h, nullptr, nullptr, 3, 0.0), (int)E_INVALIDARG);
    for (size_t i = 0; i < d.size(); ++i)
        ASSERT_EQ(d.bits()[i], 0x5A);
    EXPECT_EQ(w.Render(d.h, nullptr, nullptr, s.h, nullptr, nullptr, 3, 0.0), 1);
}

TEST(MeshWarp, IdentityMeshReturnsTheSource)
{
    for (int n : {2, 3, 5, 9}) {
        TestDib d(29, 23, 17), s(29, 23, 17);
        fillRandom(s, 17 + n);
        CMeshWarp w;
        ASSERT_EQ(w.Init(n, n), S_OK);
        ASSERT_EQ(w.AddMesh(regularMesh(n).get()), 1);
        ASSERT_EQ(w.Render(d.h, nullptr, nullptr, s.h, nullptr, nullptr, 3, 0.0), 1);
        EXPECT_EQ(memcmp(d.bits(), s.bits(), d.size()), 0) << n << " lines";
    }
}

TEST(MeshWarp, ShiftedMeshMovesThePicture)
{
    const LONG W = 24, H = 18;
    struct Case {
        int dx, dy;
    } cases[] = {{3, 0}, {0, 2}, {-4, 1}, {2, -3}};
    for (const Case& c : cases) {
        TestDib d(29, W, H), s(29, W, H);
        fillRandom(s, 3);
        CMeshWarp w;
        ASSERT_EQ(w.Init(5, 5), S_OK);
        ASSERT_EQ(w.AddMesh(regularMesh(5, c.dx, c.dy, W, H).get()), 1);
        ASSERT_EQ(w.Render(d.h, nullptr, nullptr, s.h, nullptr, nullptr, 3, 0.0), 1);
        // Pixels moved in from outside repeat the source's edge.
        for (LONG y = 0; y < H; ++y)
            for (LONG x = 0; x < W; ++x) {
                LONG sx = x - c.dx, sy = y - c.dy;
                sx = sx < 0 ? 0 : sx > W - 1 ? W - 1 : sx;
                sy = sy < 0 ? 0 : sy > H - 1 ? H - 1 : sy;
                ASSERT_EQ(memcmp(at(d, x, y), at(s, sx, sy), 4), 0)
                    << "shift " << c.dx << "," << c.dy << " at " << x << "," << y;
            }
    }
}

TEST(MeshWarp, TwoMeshesBlendByPosition)
{
    const LONG W = 20, H = 12;
    TestDib s(29, W, H);
    fillRandom(s, 11);
    CMeshWarp w;
    ASSERT_EQ(w.Init(3, 3), S_OK);
    ASSERT_EQ(w.AddMesh(regularMesh(3).get()), 1);
    ASSERT_EQ(w.AddMesh(regularMesh(3, 4, 0, W, H).get()), 1);
    ASSERT_EQ(w.AddMesh(regularMesh(3, -7, 0, W, H).get()), 1);  // a third mesh plays no part
    struct Case {
        double position;
        LONG shift;
    } cases[] = {{0.0, 0}, {1.0, 4}, {0.5, 2}, {-0.5, -2}};
    for (const Case& c : cases) {
        TestDib d(29, W, H);
        ASSERT_EQ(w.Render(d.h, nullptr, nullptr, s.h, nullptr, nullptr, 3, c.position), 1);
        for (LONG y = 0; y < H; ++y)
            for (LONG x = 0; x < W; ++x) {
                LONG sx = x - c.shift;
                sx = sx < 0 ? 0 : sx > W - 1 ? W - 1 : sx;
                ASSERT_EQ(memcmp(at(d, x, y), at(s, sx, y), 4), 0) << c.position << " at " << x << "," << y;
            }
    }
}

TEST(MeshWarp, RectanglesAndSizes)
{
    // An identity warp of a source rectangle into a larger destination
    // rectangle is an even, corner-aligned resample: the corners land on the
    // corners and the rest of the destination is left alone.
    TestDib d(29, 30, 20), s(29, 10, 8);
    fillRandom(s, 21);
    memset(d.bits(), 0x33, d.size());
    CMeshWarp w;
    ASSERT_EQ(w.Init(4, 4), S_OK);
    ASSERT_EQ(w.AddMesh(regularMesh(4).get()), 1);
    RECT dr = {5, 2, 25, 18}, sr = {1, 1, 9, 7};
    ASSERT_EQ(w.Render(d.h, nullptr, &dr, s.h, nullptr, &sr, 3, 0.0), 1);
    // Image rows from the top: memory row = height - 1 - image row.
    auto dAt = [&](LONG x, LONG y) { return at(d, x, 20 - 1 - y); };
    auto sAt = [&](LONG x, LONG y) { return at(s, x, 8 - 1 - y); };
    // The corner-aligned steps are truncated to 14 bits, so the far corners
    // may fall a fraction short of the last source pixel.
    auto near1 = [](const BYTE* a, const BYTE* b) {
        for (int c = 0; c < 4; ++c)
            if (abs((int)a[c] - (int)b[c]) > 1)
                return false;
        return true;
    };
    const LONG corners[4][4] = {{5, 2, 1, 1}, {24, 2, 8, 1}, {5, 17, 1, 6}, {24, 17, 8, 6}};
    for (const auto& c : corners)
        EXPECT_TRUE(near1(dAt(c[0], c[1]), sAt(c[2], c[3]))) << c[0] << "," << c[1];
    EXPECT_EQ(memcmp(dAt(5, 17), sAt(1, 6), 4), 0);  // the first memory row and column: exact
    for (LONG y = 0; y < 20; ++y)
        for (LONG x = 0; x < 30; ++x)
            if (x < 5 || x >= 25 || y < 2 || y >= 18) {
                ASSERT_EQ(dAt(x, y)[0], 0x33) << x << "," << y;
            }
}

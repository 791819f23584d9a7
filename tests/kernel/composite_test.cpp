// Composite operators and keying on the 16-bit and the 8-bit path.
#include <gtest/gtest.h>
#include <string.h>
#include <memory>
#include "talunk.h"

namespace {

// Runs single pixels through the function pointers that DibPrepareXchgParam selects for an
// operator, a mode and a pixel type. The constructor prepares the parameter block; run16 and run8
// then load the operands into pixA and pixB, call pfnCompose and read the result back from pixA.
// Since pixA is both operand and result, it must be loaded again before each call. The parameters
// are taken by value, so setting the operator leaves the caller's copy reusable. Some tests skip
// the helpers and drive the key, area and four-pixel pointers on the block directly.
struct Ops {
    std::unique_ptr<tYQDIBXCHGPARAMS> r{new tYQDIBXCHGPARAMS};
    Ops(int op, DWORD mode, int type = 31, tYQCOMPOSEPARAMS c = {})
    {
        c.eOp = op;
        EXPECT_EQ(DibPrepareXchgParam(type, type, mode, r.get(), &c), S_OK);
    }
    tYQPIXEL64 run16(tYQPIXEL64 a, tYQPIXEL64 b)
    {
        r->pixA = a;
        r->pixB = b;
        r->pfnCompose(r.get());
        return r->pixA;
    }
    YQRGBA run8(YQRGBA a, YQRGBA b)
    {
        // The 16 bytes cover pixA and the pixB slot behind it, as a 4-byte pixel fills only the
        // low half of each 8-byte slot.
        memset(&r->pixA, 0, 16);
        memcpy(&r->pixA, &a, 4);
        memcpy(&r->pixB, &b, 4);
        r->pfnCompose(r.get());
        YQRGBA o;
        memcpy(&o, &r->pixA, 4);
        return o;
    }
};

// Components go in blue, green, red, alpha order, the same order as Key16.
tYQPIXEL64 P(WORD b, WORD g, WORD r, WORD a) { return tYQPIXEL64{b, g, r, a}; }
bool same(const tYQPIXEL64& x, const tYQPIXEL64& y) { return memcmp(&x, &y, 8) == 0; }

}  // namespace

TEST(PixelCompose, Operators16)
{
    const tYQPIXEL64 A = P(1000, 20000, 40000, 50000);
    const tYQPIXEL64 B = P(60000, 100, 30000, 65535);
    // Both ends of the alpha range are exact: opaque gives B and zero gives A, without a rounding
    // loss.
    EXPECT_TRUE(same(Ops(1, 0x10).run16(A, B), B));
    EXPECT_TRUE(same(Ops(1, 0x10).run16(A, P(5, 6, 7, 0)), A));
    EXPECT_TRUE(same(Ops(2, 0x10).run16(A, P(0, 0, 0, 0)), A));
    // An opaque B removes all of A but a rounding remainder.
    tYQPIXEL64 cut = Ops(2, 0x10).run16(A, B);
    EXPECT_EQ(cut.b, 0);  // floor((1000 + 60000) / 65536)
    EXPECT_EQ(cut.a, 1);  // floor((50000 + 65535) / 65536)

    tYQCOMPOSEPARAMS half = {};
    half.wAmount = 32768;
    // 65535 * 32768 / 65536 = 32767.5, truncated to 32767 whichever operand holds the white
    // component.
    EXPECT_EQ(Ops(3, 0x10, 31, half).run16(P(0, 65535, 0, 0), P(65535, 0, 0, 0)).b, 32767);
    EXPECT_EQ(Ops(3, 0x10, 31, half).run16(P(0, 65535, 0, 0), P(65535, 0, 0, 0)).g, 32767);
    tYQCOMPOSEPARAMS alt = half;
    EXPECT_EQ(Ops(3, 0x10 | 0x80 | 0x40, 31, alt).run16(P(0, 65535, 0, 0), P(65535, 0, 0, 0)).g, 32767);

    tYQCOMPOSEPARAMS key = {};
    key.Key16[0] = 100; key.Key16[1] = 200; key.Key16[2] = 300;
    key.nTolerance = 0;
    // Where B matches the key in all three colours the result is A, otherwise B. Alpha 7 takes no
    // part, and with tolerance 0 a red that is off by one already counts as different.
    EXPECT_TRUE(same(Ops(4, 0x10, 31, key).run16(A, P(100, 200, 300, 7)), A));
    EXPECT_TRUE(same(Ops(4, 0x10, 31, key).run16(A, P(100, 200, 301, 7)), P(100, 200, 301, 7)));

    tYQCOMPOSEPARAMS whiteKey = {};
    whiteKey.Key16[0] = whiteKey.Key16[1] = whiteKey.Key16[2] = 65535;
    whiteKey.wAmount2 = 65535;
    tYQPIXEL64 sh = Ops(6, 0x10, 31, whiteKey).run16(P(65535, 65535, 65535, 1), P(65535, 65535, 65535, 0));
    EXPECT_EQ(sh.r, 65535);

    // The difference is absolute: blue and green differ in opposite directions and both give
    // 65535.
    tYQPIXEL64 diff = Ops(8, 0x10).run16(P(65535, 0, 0, 0), P(0, 65535, 0, 0));
    EXPECT_EQ(diff.b, 65535);
    EXPECT_EQ(diff.g, 65535);

    tYQCOMPOSEPARAMS m = {};
    m.Key16[0] = m.Key16[1] = m.Key16[2] = 10000;
    tYQPIXEL64 mo = Ops(14, 0x10, 31, m).run16(P(30000, 0, 65535, 9), P(5000, 0, 65535, 65535));
    // With B opaque the terms are 25000 - 19999 = 5001. Green comes to -10000 + 9999 = -1 and is
    // clamped to 0; red comes to 65536 and is clamped to 65535. Alpha is A's.
    EXPECT_EQ(mo.b, 5000 + 30000 - 10000 + (10000 - 30000) * 65535LL / 65536);
    EXPECT_EQ(mo.g, 0);
    EXPECT_EQ(mo.r, 65535);
    EXPECT_EQ(mo.a, 9);
    tYQPIXEL64 mz = Ops(14, 0x10, 31, m).run16(P(30000, 0, 0, 9), P(5000, 0, 0, 0));
    // With B's alpha at 0 the last term vanishes, leaving B + A - key = 25000.
    EXPECT_EQ(mz.b, 25000);

    // A equals the key colour, so the distance is 0; A's alpha passes through.
    tYQPIXEL64 dist = Ops(15, 0x10, 31, m).run16(P(10000, 10000, 10000, 77), P(0, 0, 0, 0));
    EXPECT_EQ(dist.r, 0);
    EXPECT_EQ(dist.a, 77);

    tYQCOMPOSEPARAMS full = {};
    full.wAmount = 65535;
    tYQPIXEL64 add = Ops(19, 0x10, 31, full).run16(P(10, 0, 0, 0), P(65535, 0, 0, 0));
    // This addition wraps instead of saturating: the amount scales 65535 to 65534, and 65544
    // leaves 8.
    EXPECT_EQ(add.b, (10 + 65534) % 65536);

    // Threshold matte with a tolerance equal to its lower bound: a hard
    // threshold instead of a division by zero.
    tYQCOMPOSEPARAMS th = {};
    th.nTolerance = 0;
    th.wAmount2 = 0;
    EXPECT_EQ(Ops(17, 0x10, 31, th).run16(P(0, 0, 0, 0), P(0, 0, 0, 0)).r, 0);
    EXPECT_EQ(Ops(17, 0x10, 31, th).run16(P(3, 3, 3, 0), P(0, 0, 0, 0)).r, 65535);
    // Between wAmount2 and nTolerance the matte is a ramp: 15000 / 30000 of 65535 is 32767.
    th.nTolerance = 30000;
    EXPECT_EQ(Ops(17, 0x10, 31, th).run16(P(15000, 15000, 15000, 0), P(0, 0, 0, 0)).r, 32767);
}

TEST(PixelCompose, KeyMatteAndKeySample16)
{
    tYQCOMPOSEPARAMS key = {};
    key.Key16[0] = 0; key.Key16[1] = 65535; key.Key16[2] = 0;
    Ops k(4, 0x10, 31, key);
    k.r->pixB = P(0, 65535, 0, 65535);
    k.r->pfnKeyMask(k.r.get());
    EXPECT_TRUE(same(k.r->pixA, P(0, 0, 0, 0)));
    k.r->pixB = P(1, 65535, 0, 65535);
    k.r->pfnKeyMask(k.r.get());
    // A pixel that misses the key sets just the first 32 bits of pixA, so the last two words stay
    // 0.
    EXPECT_TRUE(same(k.r->pixA, P(65535, 65535, 0, 0)));

    k.r->pixA = P(100, 0, 0, 0);
    k.r->pixB = P(200, 0, 0, 0);
    k.r->pixC = P(300, 0, 0, 0);
    // Only pixD has the key colour, and it comes back whole, alpha included, rather than blended
    // with the other three.
    k.r->pixD = P(0, 65535, 0, 5);
    k.r->nFracX = 8000;
    k.r->nFracY = 8000;
    k.r->pfnKeySample(k.r.get());
    EXPECT_TRUE(same(k.r->pixA, P(0, 65535, 0, 5)));
}

TEST(PixelCompose, Operators8)
{
    auto rgba = [](int b, int g, int r, int a) { return YQRGBA{(BYTE)b, (BYTE)g, (BYTE)r, (BYTE)a}; };
    tYQCOMPOSEPARAMS c = {};
    c.bAmount8 = 255;
    EXPECT_EQ(Ops(3, 0, 29, c).run8(rgba(0, 100, 255, 7), rgba(255, 255, 255, 255)).b, 225);
    EXPECT_EQ(Ops(3, 0, 29, c).run8(rgba(200, 100, 0, 7), rgba(255, 255, 255, 255)).r, 225);
    c.bAmount8 = 128;
    // 255 * 128 / 256 is 127. Going down from 255 gives 255 - 127 = 128, unless bit 0x80 is set,
    // which yields 127.
    EXPECT_EQ(Ops(3, 0x40, 29, c).run8(rgba(0, 0, 0, 0), rgba(255, 0, 0, 0)).b, 127);
    EXPECT_EQ(Ops(3, 0x40 | 0x80, 29, c).run8(rgba(255, 0, 0, 0), rgba(0, 0, 0, 0)).b, 127);
    EXPECT_EQ(Ops(3, 0x40, 29, c).run8(rgba(255, 0, 0, 0), rgba(0, 0, 0, 0)).b, 128);
    c.bAmount8 = 255;
    EXPECT_EQ(Ops(19, 0, 29, c).run8(rgba(10, 0, 0, 0), rgba(255, 0, 0, 0)).b, (10 + 254) % 256);
    c.Key8[0] = c.Key8[1] = c.Key8[2] = 50;
    // Blue is 250 + 200 - 50 = 400, clamped to 255; green is 10 - 50, clamped to 0.
    YQRGBA m = Ops(14, 0, 29, c).run8(rgba(250, 10, 0, 3), rgba(200, 0, 0, 0));
    EXPECT_EQ(m.b, 255);
    EXPECT_EQ(m.g, 0);
    EXPECT_EQ(m.a, 3);
    YQRGBA bl = Ops(1, 0, 29).run8(rgba(0, 0, 0, 0), rgba(255, 255, 255, 128));
    EXPECT_EQ(bl.b, 127);
    // Alpha is weighted by itself like a colour: 128 * 128 / 256 = 64.
    EXPECT_EQ(bl.a, 64);
    // The four-pixel slot gives what the single slot gives.
    Ops one(1, 0, 29), base(1, 0, 29), layer(1, 0, 29);
    for (int i = 0; i < 4; ++i) {
        YQRGBA a = rgba(10 * i, 20, 200, 255), b = rgba(250, 7 * i, 30, 60 * i);
        memcpy(&(&base.r->pixA)[i], &a, 4);
        memcpy(&(&layer.r->pixA)[i], &b, 4);
        YQRGBA e = one.run8(a, b);
        base.r->pfnCompose4(base.r.get(), layer.r.get());
        YQRGBA got;
        memcpy(&got, &(&base.r->pixA)[i], 4);
        EXPECT_EQ(memcmp(&got, &e, 4), 0) << i;
        // The call has overwritten the slot with its result, so the operand is put back.
        memcpy(&(&base.r->pixA)[i], &a, 4);
    }
}

TEST(PixelCompose, AreaAverageOnTheEightBitPath)
{
    // Two rows of two 3-byte pixels, each row padded with two bytes to 8.
    BYTE img[2 * 8] = {30, 60, 90, 10, 10, 10, 0, 0, 200, 200, 200, 0, 0, 0, 0, 0};
    std::unique_ptr<tYQDIBXCHGPARAMS> r(new tYQDIBXCHGPARAMS);
    ASSERT_EQ(DibPrepareXchgParam(27, 27, 0x20, r.get(), nullptr), S_OK);
    r->pbSrc = img;
    r->nSrcRowStep = 8;  // a padded row: bytes, not pixels
    r->nFracX = 0;
    r->nFracY = 0;
    // One and a half pixels wide and high, as 0x4000 is one pixel. The partly covered neighbours
    // add nothing, so the first pixel comes back unchanged.
    r->nAreaWidth = 0x6000;
    r->nAreaHeight = 0x6000;
    r->pfnFetchArea(r.get());
    const BYTE* a = (const BYTE*)&r->pixA;
    EXPECT_EQ(a[0], 30);
    EXPECT_EQ(a[2], 90);
    r->nAreaWidth = 0x8000;
    r->nAreaHeight = 0x8000;
    r->pfnFetchArea(r.get());
    EXPECT_EQ(a[0], (30 + 10 + 200 + 0) / 4);
    r->nFracX = 0x2000;
    r->nFracY = 0x2000;
    r->nAreaWidth = 0x4000;
    r->nAreaHeight = 0x4000;
    r->pfnFetchArea(r.get());
    // A one-pixel area shifted by half a pixel touches all four pixels; weighting them equally
    // would give 60 in blue, not 0.
    EXPECT_EQ(a[0] | a[1] | a[2] | a[3], 0);
}

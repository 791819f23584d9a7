// The drop shadow exports: argument checks and the pixel sizes refused.
// Results against a numpy reference are in tests/kernel/interop/dropshadow_test.py.
#include <gtest/gtest.h>
#include <string.h>
#include "dib_fixture.h"
#include "talunk.h"

TEST(DropShadow, ChecksAndRefusals)
{
    TestDib d(29, 8, 6), s(29, 4, 3), rgb(27, 8, 6), f(32, 8, 6);
    memset(d.bits(), 0x40, d.size());
    tYQDROPSHADOWPARAMS p = {};
    p.dRadius = 0;
    EXPECT_EQ(YqDropShadow(nullptr, d.bits(), 0, nullptr, 0, s.h, s.bits(), 0, 0, 0, 0, 0, 0, 0, &p), E_POINTER);
    EXPECT_EQ(YqDropShadow(d.h, nullptr, 0, nullptr, 0, s.h, s.bits(), 0, 0, 0, 0, 0, 0, 0, &p), E_POINTER);
    EXPECT_EQ(YqDropShadow(d.h, d.bits(), 0, nullptr, 0, nullptr, s.bits(), 0, 0, 0, 0, 0, 0, 0, &p), E_POINTER);
    EXPECT_EQ(YqDropShadow(d.h, d.bits(), 0, nullptr, 0, s.h, nullptr, 0, 0, 0, 0, 0, 0, 0, &p), E_POINTER);
    EXPECT_EQ(YqDropShadow(d.h, d.bits(), 0, nullptr, 0, s.h, s.bits(), 0, 0, 0, 0, 0, 0, 0, nullptr), E_POINTER);
    // Only 4-byte and float destinations, and the pixel size must be theirs.
    EXPECT_EQ(YqDropShadow(rgb.h, rgb.bits(), 0, nullptr, 0, s.h, s.bits(), 0, 0, 0, 0, 0, 0, 0, &p), E_INVALIDARG);
    for (int bpp : {0, 1, 3, 8, 16, 17})
        EXPECT_EQ(YqDropShadow_Pixel(d.h, d.bits(), 0, nullptr, s.h, s.bits(), 0, 0, nullptr, bpp, &p), E_INVALIDARG)
            << bpp;
    EXPECT_EQ(YqDropShadow_Pixel(f.h, f.bits(), 0, nullptr, s.h, s.bits(), 0, 0, nullptr, 4, &p), E_INVALIDARG);
    for (size_t i = 0; i < d.size(); ++i)
        ASSERT_EQ(d.bits()[i], 0x40);
    EXPECT_EQ(YqDropShadow_Pixel(f.h, f.bits(), 0, nullptr, s.h, s.bits(), 0, 0, nullptr, 16, &p), S_OK);
    EXPECT_EQ(YqDropShadow(d.h, d.bits(), 0, nullptr, 0, s.h, s.bits(), 0, 0, 0, 0, 0, 0, 0, &p), S_OK);
}

TEST(DropShadow, OpaqueSourceTintsItsPlacement)
{
    // An opaque source over a transparent destination, no blur, offset
    // (2, 1): the moved placement takes the shadow colour at full alpha.
    TestDib d(29, 10, 8), s(29, 3, 2);
    memset(s.bits(), 255, s.size());
    tYQDROPSHADOWPARAMS p = {};
    p.dOffsetX = 2;
    p.dOffsetY = 1;
    p.fColour[0] = 0.2f, p.fColour[1] = 0.4f, p.fColour[2] = 0.6f;
    const RECT r = {1 * 16384, 1 * 16384, 4 * 16384, 3 * 16384};
    ASSERT_EQ(YqDropShadow(d.h, d.bits(), 0, &r, 0, s.h, s.bits(), 0, 0, 0, 0, 0, 0, 0, &p), S_OK);
    for (LONG y = 0; y < 8; ++y)
        for (LONG x = 0; x < 10; ++x) {
            const BYTE* px = d.row(y) + x * 4;
            const bool in = x >= 3 && x < 6 && y >= 2 && y < 4;
            // k = 0.2 x 255 = 51: 0 + (51 x 255) / 256 = 50.
            EXPECT_EQ(px[0], in ? 50 : 0) << x << "," << y;
            EXPECT_EQ(px[3], in ? 255 : 0) << x << "," << y;
        }
}

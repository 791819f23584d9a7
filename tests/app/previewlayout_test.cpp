// The Video Preview's picture size under the divisors, the output window's
// size by stretch mode and its centred place, and the output profiles; and
// the keyframe strip's times, hits and move limits.
#include <gtest/gtest.h>
#include "talun/keyframestrip.h"
#include "talun/previewlayout.h"

namespace {

TEST(PreviewLayout, DivisorsTable)
{
    struct Case {
        LONG w, h, hd, vd, ww, wh;
    } cases[] = {
        {720, 480, 4, 4, 180, 120}, {720, 480, 200, 200, 4, 4}, {720, 480, 1, 1, 720, 480},
        {720, 480, 0, -3, 720, 480}, {720, 480, 2, 1, 360, 480}, {19, 19, 4, 5, 4, 4},
    };
    for (const Case& c : cases) {
        const SIZE s = PreviewLayout_DivideSize(SIZE{c.w, c.h}, c.hd, c.vd);
        EXPECT_EQ(c.ww, s.cx) << c.w << "x" << c.h << " / " << c.hd << "," << c.vd;
        EXPECT_EQ(c.wh, s.cy) << c.w << "x" << c.h << " / " << c.hd << "," << c.vd;
    }
}

TEST(PreviewLayout, StretchModesTable)
{
    struct Case {
        LONG mode, w, h, aw, ah, ow, oh;
    } cases[] = {
        {PREVIEW_STRETCH_INTEGRAL, 320, 240, 700, 500, 640, 480},
        {PREVIEW_STRETCH_INTEGRAL, 320, 240, 300, 500, 160, 120},
        {PREVIEW_STRETCH_INTEGRAL, 320, 240, 1000, 800, 960, 720},
        {PREVIEW_STRETCH_INTEGRAL, 320, 240, 640, 480, 640, 480},
        {PREVIEW_STRETCH_INTEGRAL, 320, 240, 639, 480, 320, 240},
        {PREVIEW_STRETCH_INTEGRAL, 1280, 720, 300, 300, 256, 144},
        {PREVIEW_STRETCH_ASPECT, 720, 480, 400, 400, 400, 267},
        {PREVIEW_STRETCH_ASPECT, 320, 240, 1000, 300, 400, 300},
        {PREVIEW_STRETCH_WINDOW, 320, 240, 123, 456, 123, 456},
        // a format reset leaves no frame size; an area may have none
        {PREVIEW_STRETCH_ASPECT, 0, 0, 400, 400, 0, 0},
        {PREVIEW_STRETCH_INTEGRAL, 320, 0, 400, 400, 0, 0},
        {PREVIEW_STRETCH_INTEGRAL, 320, 240, 0, 400, 0, 0},
    };
    for (const Case& c : cases) {
        const SIZE s = PreviewLayout_FitOutput(c.mode, SIZE{c.w, c.h}, SIZE{c.aw, c.ah});
        EXPECT_EQ(c.ow, s.cx) << "mode " << c.mode << " " << c.w << "x" << c.h << " in " << c.aw << "x" << c.ah;
        EXPECT_EQ(c.oh, s.cy) << "mode " << c.mode << " " << c.w << "x" << c.h << " in " << c.aw << "x" << c.ah;
    }
}

TEST(PreviewLayout, OutputIsCentredBelowTheStrip)
{
    const RECT r = PreviewLayout_PlaceOutput(SIZE{640, 480}, 700, 30, 530);
    EXPECT_EQ(30, r.left);
    EXPECT_EQ(40, r.top);
    EXPECT_EQ(670, r.right);
    EXPECT_EQ(520, r.bottom);
}

TEST(PreviewLayout, ProfilesTable)
{
    EXPECT_EQ(nullptr, PreviewLayout_Profile(-1));
    const tPREVIEWPROFILE* p5 = PreviewLayout_Profile(5);
    ASSERT_NE(nullptr, p5);
    EXPECT_EQ(352, p5->width);
    EXPECT_DOUBLE_EQ(0.9090909090909091, p5->pixelAspect);
    const tPREVIEWPROFILE* p10 = PreviewLayout_Profile(10);
    EXPECT_EQ(486, p10->height);
    EXPECT_EQ(PREVIEW_UPPERFIRST, p10->fieldOrder);
    EXPECT_EQ(PREVIEW_LOWERFIRST, PreviewLayout_Profile(11)->fieldOrder);
    EXPECT_DOUBLE_EQ(0.8888888888888888, PreviewLayout_Profile(9)->pixelAspect);
    // beyond the table: the last profile
    EXPECT_EQ(PreviewLayout_Profile(15), PreviewLayout_Profile(99));
    EXPECT_DOUBLE_EQ(0.5, PreviewLayout_Profile(99)->pixelAspect);
}

TEST(KeyframeStripMath, TimesAndXRoundTrip)
{
    const LONGLONG start = 5000000, span = 100000000;
    for (LONG x : {20L, 21L, 57L, 419L}) {
        const LONGLONG t = KeyframeStrip_TimeAtX(start, span, 400, 20, x);
        EXPECT_EQ(x, KeyframeStrip_XAtTime(start, span, 400, 20, t)) << x;
    }
    EXPECT_EQ(start + 250000, KeyframeStrip_TimeAtX(start, span, 400, 20, 21));
    EXPECT_EQ(20, KeyframeStrip_XAtTime(start, 0, 400, 20, start + 999));
}

TEST(KeyframeStripMath, HitsAndMoveLimits)
{
    // 100 px for 10 s: 4 px are 0.4 s.
    const LONGLONG times[] = {0, 10000000, 20000000, 20000001};
    EXPECT_EQ(1, KeyframeStrip_HitKey(times, 4, 100000000, 100, 10000000 + 3000000));   // 3 px away
    EXPECT_EQ(-1, KeyframeStrip_HitKey(times, 3, 100000000, 100, 10000000 + 10000000 / 2));  // 5 px away
    EXPECT_EQ(-1, KeyframeStrip_HitKey(times, 2, 100000000, 100, 10000000 + 4000000));  // 4 px: outside
    EXPECT_EQ(3, KeyframeStrip_HitKey(times, 4, 100000000, 100, 20000000));              // the last wins
    EXPECT_EQ(-1, KeyframeStrip_HitKey(times, 4, 0, 100, 0));

    struct Case {
        LONG count, index;
        LONGLONG wanted, want;
    } cases[] = {
        {3, 0, -5, 0},               // keyframe 0 never before 0
        {3, 2, 90000000, 50000000},  // the last not beyond the length
        {3, 1, 30000000, 19999999},  // not past the next
        {3, 1, -1, 1},               // not before the previous + 1
        {3, 1, 12345, 12345},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, KeyframeStrip_LimitMove(times, c.count, c.index, 50000000, c.wanted))
            << c.index << " to " << c.wanted;
    // A last keyframe beyond a shortened owner has no room: it stays.
    EXPECT_EQ(20000001, KeyframeStrip_LimitMove(times, 4, 3, 100, 5));
}

}  // namespace

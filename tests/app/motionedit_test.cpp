// The pan/crop editor's geometry: grid rounding and guide snapping, corner
// and move drags inside the frame (aspect lock, mirror edit, axis locks,
// track-level freedom), hit codes, zoom and centring, and the rulers' step.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include "talun/motionedit.h"

namespace {

// An event-level record of a frame of the size, viewed at zoom 1 with the
// frame's corner 0 at client (21, 21).
struct Record {
    tVIDEOMOTION m{};
    explicit Record(float w = 640, float h = 480, DWORD flags = MOTION_EVENTLEVEL)
    {
        // Without MOTION_VALID the hit test answers MOTIONHIT_NOTHING even over the rulers, as the
        // last case of the hit code test shows.
        m.flags = MOTION_VALID | flags;
        m.zoom = 1;
        // One sixteenth of the frame per grid step: 40 units across and 30 down for 640 x 480. The
        // wanted values of the snapping cases rest on these two steps, so a change here or to the
        // default frame size changes them.
        m.gridFraction = 0.0625f;
        m.viewWidth = 400;
        m.viewHeight = 300;
        MotionShape_FromRect(&m.frameShape, 0, 0, w, h);
    }
};

tMOTIONSHAPE box(float l, float t, float r, float b)
{
    tMOTIONSHAPE s;
    MotionShape_FromRect(&s, l, t, r, b);
    return s;
}

void expectBox(const tMOTIONSHAPE& s, float l, float t, float r, float b, const char* what)
{
    // Corners run clockwise from the top left: 0 top left, 1 top right, 2 bottom right, 3 bottom
    // left. The drag tests pick their corner by the same numbers.
    const float xs[4] = {l, r, r, l}, ys[4] = {t, t, b, b};
    for (int i = 0; i < 4; ++i) {
        EXPECT_NEAR(xs[i], s.corner[i].x, 1e-3) << what << ": corner " << i << " x";
        EXPECT_NEAR(ys[i], s.corner[i].y, 1e-3) << what << ": corner " << i << " y";
        EXPECT_EQ(0.0f, s.corner[i].z) << what;
        EXPECT_EQ(1.0f, s.corner[i].w) << what;
    }
}

TEST(MotionEdit, GridRoundingRoundsHalfUpAndNegativesTowardZero)
{
    // For positive values a remainder of half a step goes up: 620 / 40 is 15.5 and gives 640,
    // while 619.9 gives 600. Negative values just drop the remainder: -70 / 40 is -1.75 and gives
    // -40, not -80. A step of 0 returns the value unchanged.
    struct Case {
        double v, g, want;
    } cases[] = {
        {619.9, 40, 600}, {620, 40, 640}, {99, 40, 80}, {0, 40, 0},  {15, 30, 30},
        {14.9, 30, 0},    {-50, 40, -40}, {-70, 40, -40}, {-90, 40, -80}, {7, 0, 7},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(c.want, MotionGrid_Round(c.v, c.g)) << c.v << " on a step of " << c.g;
}

TEST(MotionEdit, GuidesWinOnlyWhenNearerThanTheGridAndOnlyWithSnapping)
{
    // Flags of 0 mark a horizontal guide. The order matters: 101 and 97 are both 2 away from x =
    // 99, so only their place in the list decides between them.
    const tMOTIONGUIDE list[] = {{300, 0}, {101, MOTIONGUIDE_VERTICAL}, {97, MOTIONGUIDE_VERTICAL}, {50, 0}};
    const tMOTIONGUIDES guides{list, 4};
    Record r;
    r.m.options = 1;
    // x = 99: grid 80, both vertical guides nearer, the last one wins.
    EXPECT_DOUBLE_EQ(97, MotionEdit_SnapValue(&r.m, 99, TRUE, &guides));
    // the horizontal guides act on y only: y = 44 has grid 30, guide 50 is nearer
    EXPECT_DOUBLE_EQ(50, MotionEdit_SnapValue(&r.m, 44, FALSE, &guides));
    // A tie goes to the grid: 40 is 10 away from both the grid's 30 and the guide at 50.
    EXPECT_DOUBLE_EQ(30, MotionEdit_SnapValue(&r.m, 40, FALSE, &guides));
    // A count of 2 hides the guides at 97 and 50, which leaves 101 as the only vertical one.
    const tMOTIONGUIDES one{list, 2};
    EXPECT_DOUBLE_EQ(101, MotionEdit_SnapValue(&r.m, 99, TRUE, &one));
    // With the option off the guides are ignored too, not just the grid: 99 stays although 101 is
    // within reach.
    r.m.options = 0;
    EXPECT_DOUBLE_EQ(99, MotionEdit_SnapValue(&r.m, 99, TRUE, &one));

    // A corner drag with the guide: corner 2 from 640 to x = 99.
    r.m.options = 1;
    const tMOTIONSHAPE down = box(0, 0, 640, 480);
    tMOTIONSHAPE out;
    // The drag is given as an offset from the pressed position, so 99 - 640 = -541 puts corner 2
    // at x = 99 before snapping. Corner 1 shares the right side and has to follow it.
    MotionEdit_DragCorner(&r.m, &down, &down, 2, 99 - 640, 0, &one, &out);
    EXPECT_FLOAT_EQ(101, out.corner[2].x);
    EXPECT_FLOAT_EQ(101, out.corner[1].x);
    r.m.options = 0;
    MotionEdit_DragCorner(&r.m, &down, &down, 2, 99 - 640, 0, &one, &out);
    EXPECT_FLOAT_EQ(99, out.corner[2].x);
}

TEST(MotionEdit, CornerDragsTable)
{
    // Both down and want are left, top, right, bottom. In the mirror case at the edge, 240 would
    // take the right side to 720; it stops at 640, a change of 160, and the left side mirrors that
    // limited change from 160 to 0. In the vertical aspect case the height grows from 240 to 300,
    // so the width becomes 400 and the right side 560.
    struct Case {
        const char* what;
        DWORD flags, options;
        float down[4];
        int corner;
        double dx, dy;
        float want[4];
    } cases[] = {
        {"snap 619.9", 0, 1, {0, 0, 640, 480}, 2, 619.9 - 640, 0, {0, 0, 600, 480}},
        {"snap 620", 0, 1, {0, 0, 640, 480}, 2, 620 - 640, 0, {0, 0, 640, 480}},
        {"free corner 0", 0, 0, {100, 100, 300, 200}, 0, -30.5, 12.25, {69.5, 112.25, 300, 200}},
        {"clamped to the frame", 0, 0, {100, 100, 300, 200}, 2, 400, 400, {100, 100, 640, 480}},
        {"corner 1 keeps 0 and 3", 0, 0, {100, 100, 300, 200}, 1, 20, -50, {100, 50, 320, 200}},
        {"mirror edit", MOTION_MIRROREDIT, 0, {160, 120, 480, 360}, 2, 40, 20, {120, 100, 520, 380}},
        {"mirror edit at the edge", MOTION_MIRROREDIT, 0, {160, 120, 480, 360}, 2, 240, 0, {0, 120, 640, 360}},
        {"aspect lock inside", MOTION_LOCKASPECT, 0, {160, 120, 480, 360}, 2, 160, 120, {160, 120, 640, 480}},
        {"aspect lock to the corner", MOTION_LOCKASPECT, 0, {160, 120, 480, 360}, 2, 300, 120,
         {160, 120, 640, 480}},
        {"aspect lock leads vertically", MOTION_LOCKASPECT, 0, {160, 120, 480, 360}, 2, 0, 60, {160, 120, 560, 420}},
    };
    for (const Case& c : cases) {
        Record r;
        r.m.flags |= c.flags;
        r.m.options = c.options;
        const tMOTIONSHAPE down = box(c.down[0], c.down[1], c.down[2], c.down[3]);
        tMOTIONSHAPE out;
        MotionEdit_DragCorner(&r.m, &down, &down, c.corner, c.dx, c.dy, nullptr, &out);
        expectBox(out, c.want[0], c.want[1], c.want[2], c.want[3], c.what);
        // The literal 4:3 holds because the locked cases all start from a 320 x 240 box. The frame
        // has the same ratio, so these cases don't tell keeping the box's ratio from taking the
        // frame's. A locked case with another shape needs its own expected ratio.
        if (c.flags & MOTION_LOCKASPECT) {
            const double w = out.corner[2].x - out.corner[0].x, h = out.corner[2].y - out.corner[0].y;
            EXPECT_NEAR(4.0 / 3.0, w / h, 1e-5) << c.what;
        }
    }
}

TEST(MotionEdit, MovesStayInTheFrameForEventsAndRunFreeForTracks)
{
    // The box is 200 x 100 and keeps that size in every case, so a limit on one side also sets the
    // other: right at 640 means left at 440. In the snapped case y is a tie as well, with 100
    // being 10 from 90 and 200 being 10 from 210, and corner 0 decides. With the x axis lock y
    // stays at 100, off the 30-unit grid, so the lock holds back snapping as well as the drag.
    struct Case {
        const char* what;
        DWORD level, flags, options;
        double dx, dy;
        float want[4];
    } cases[] = {
        {"past the right edge", MOTION_EVENTLEVEL, 0, 0, 500, 0, {440, 100, 640, 200}},
        {"past the top", MOTION_EVENTLEVEL, 0, 0, -10, -150, {90, 0, 290, 100}},
        {"track level runs free", MOTION_TRACKLEVEL, 0, 0, 500, -150, {600, -50, 800, 50}},
        {"x axis only", MOTION_EVENTLEVEL, MOTION_XAXIS, 0, 33, 44, {133, 100, 333, 200}},
        {"y axis only", MOTION_EVENTLEVEL, MOTION_YAXIS, 0, 33, 44, {100, 144, 300, 244}},
        // corner 0 lands on x = 120 (corner 1 is as near but comes later), and
        // on y = 90 (the corner nearest a grid line wins)
        {"snapped", MOTION_EVENTLEVEL, 0, 1, 13, 0, {120, 90, 320, 190}},
        {"snapped on x only", MOTION_EVENTLEVEL, MOTION_XAXIS, 1, 13, 40, {120, 100, 320, 200}},
    };
    for (const Case& c : cases) {
        // The level goes through the constructor because it replaces the default
        // MOTION_EVENTLEVEL; adding MOTION_TRACKLEVEL afterwards would leave both set.
        Record r(640, 480, c.level);
        r.m.flags |= c.flags;
        r.m.options = c.options;
        const tMOTIONSHAPE down = box(100, 100, 300, 200);
        tMOTIONSHAPE out;
        MotionEdit_MoveBox(&r.m, &down, &down, c.dx, c.dy, nullptr, &out);
        expectBox(out, c.want[0], c.want[1], c.want[2], c.want[3], c.what);
    }
}

TEST(MotionEdit, ABoxLargerThanTheFrameMovesOntoTheFramesLowEdge)
{
    Record r(320, 240);
    tMOTIONSHAPE p = box(-50, -20, 400, 300);
    // A copy is needed because the constraint changes p in place.
    const tMOTIONSHAPE cur = p;
    // With -1 for the corner the box is shifted as a whole and not cut: 450 x 320 cannot fit in
    // 320 x 240, so it keeps its size, starts at 0, 0 and runs over the far sides.
    MotionShape_Constrain(&r.m, &cur, &p, -1, nullptr);
    expectBox(p, 0, 0, 450, 320, "larger than the frame");
    // Only x has to change here: the width of 100 puts the left side at 320 - 100 = 220, and 10 to
    // 50 already fits vertically.
    p = box(500, 10, 600, 50);
    MotionShape_Constrain(&r.m, &cur, &p, -1, nullptr);
    expectBox(p, 220, 10, 320, 50, "wholly beyond the right");
}

TEST(MotionEdit, HitCodesInTheirOrder)
{
    Record r;
    const tMOTIONGUIDE list[] = {{400, MOTIONGUIDE_VERTICAL}, {350, 0}};
    const tMOTIONGUIDES guides{list, 2};
    // Offsets of 0 and zoom 1 make client positions the frame's plus 21. The points probe the
    // reach around the shape: 4 pixels outside a side or corner still hit, while (326, 226), 5
    // pixels past corner 2 both ways, hits nothing. The guides at 400 and 350 appear at client 421
    // and 371, and each is hit from 1 pixel away.
    const tMOTIONSHAPE shape = box(100, 100, 300, 200);  // client (121,121)-(321,221)
    struct Case {
        LONG x, y;
        DWORD code;
        LONG guide;
    } cases[] = {
        {22, 300, MOTIONHIT_NEWVGUIDE, -1}, {300, 23, MOTIONHIT_NEWHGUIDE, -1}, {5, 5, MOTIONHIT_CENTERVIEW, -1},
        {5, 300, MOTIONHIT_VRULER, -1},     {300, 5, MOTIONHIT_HRULER, -1},     {121, 121, 0, -1},
        {324, 117, 1, -1},                  {324, 224, 2, -1},                  {117, 224, 3, -1},
        {121, 170, MOTIONHIT_LEFT, -1},     {325, 170, MOTIONHIT_RIGHT, -1},    {200, 117, MOTIONHIT_TOP, -1},
        {200, 225, MOTIONHIT_BOTTOM, -1},   {200, 170, MOTIONHIT_BOX, -1},      {422, 300, MOTIONHIT_VGUIDE, 0},
        {500, 370, MOTIONHIT_HGUIDE, 1},    {500, 500, MOTIONHIT_NOTHING, -1},  {326, 226, MOTIONHIT_NOTHING, -1},
    };
    for (const Case& c : cases) {
        LONG guide = -1;
        EXPECT_EQ(c.code, MotionEdit_HitTest(&r.m, &shape, &guides, 700, 600, c.x, c.y, &guide))
            << c.x << "," << c.y;
        EXPECT_EQ(c.guide, guide) << c.x << "," << c.y;
    }
    // The mode is kept in the flags from bit 7 up. In pan mode the point (200, 170), which hit the
    // box above, gives the pan and zoom code, but the ruler is still found first.
    r.m.flags |= MOTION_MODE_PAN << 7;
    EXPECT_EQ((DWORD)MOTIONHIT_PANZOOM, MotionEdit_HitTest(&r.m, &shape, &guides, 700, 600, 200, 170, nullptr));
    EXPECT_EQ((DWORD)MOTIONHIT_VRULER, MotionEdit_HitTest(&r.m, &shape, &guides, 700, 600, 5, 300, nullptr));
    Record none;
    none.m.flags = 0;
    EXPECT_EQ((DWORD)MOTIONHIT_NOTHING, MotionEdit_HitTest(&none.m, &shape, &guides, 700, 600, 5, 5, nullptr));
}

TEST(MotionEdit, ViewMappingRoundTripsAtAnyZoom)
{
    Record r;
    // The trip starts from a client pixel because the way back yields whole pixels. At zoom 0.1
    // one pixel covers ten frame units, so a trip starting from a frame point could not be held to
    // a tolerance of 1.
    for (float zoom : {0.1f, 0.5f, 1.0f, 2.5f, 8.0f}) {
        r.m.zoom = zoom;
        r.m.offsetX = 13.5f;
        r.m.offsetY = -40.25f;
        for (LONG px : {21L, 22L, 100L, 399L})
            for (LONG py : {21L, 57L, 300L}) {
                const tMOTIONPOINT f = MotionView_ClientToFrame(&r.m, px, py);
                EXPECT_EQ(0.0f, f.z);
                EXPECT_EQ(1.0f, f.w);
                const POINT back = MotionView_FrameToClient(&r.m, f.x, f.y);
                EXPECT_NEAR(px, back.x, 1) << "zoom " << zoom;
                EXPECT_NEAR(py, back.y, 1) << "zoom " << zoom;
            }
    }
}

TEST(MotionEdit, ZoomDragsAndCentreView)
{
    Record r;
    // A 1-pixel rectangle doubles, at most to 8; with Alt it halves, at
    // least to 0.1.
    const float doubled[] = {2, 4, 8, 8};
    // The zoom carries over from one pass to the next, starting at 1, and the last pass checks
    // that 8 stays 8.
    for (float want : doubled) {
        MotionView_ZoomTo(&r.m, 400, 300, 200, 150, 200, 150, FALSE);
        EXPECT_FLOAT_EQ(want, r.m.zoom);
    }
    r.m.zoom = 0.3f;
    MotionView_ZoomTo(&r.m, 400, 300, 10, 10, 11, 10, TRUE);
    EXPECT_FLOAT_EQ(0.15f, r.m.zoom);
    // Half of 0.15 would be 0.075, so this second call meets the lower limit.
    MotionView_ZoomTo(&r.m, 400, 300, 10, 10, 11, 10, TRUE);
    EXPECT_FLOAT_EQ(0.1f, r.m.zoom);

    // A rectangle a quarter of the client zooms by 4 and brings its centre's
    // frame point to the client's centre.
    r.m.zoom = 1;
    r.m.offsetX = r.m.offsetY = 0;
    // This has to be read before the zoom call, which changes both zoom and offsets. The
    // rectangle's true centre is y = 112.5; the half pixel lost here becomes 2 pixels at zoom 4,
    // hence the tolerance below.
    const tMOTIONPOINT centre = MotionView_ClientToFrame(&r.m, 150, 112);
    MotionView_ZoomTo(&r.m, 400, 300, 100, 75, 200, 150, FALSE);
    EXPECT_FLOAT_EQ(4.0f, r.m.zoom);
    const POINT shown = MotionView_FrameToClient(&r.m, centre.x, centre.y);
    EXPECT_NEAR(200, shown.x, 2);
    EXPECT_NEAR(150, shown.y, 2);

    // Ctrl on "Center View": zoom 1 and the frame centred.
    r.m.zoom = 2.5f;
    MotionView_Center(&r.m, 700, 540, TRUE);
    EXPECT_FLOAT_EQ(1.0f, r.m.zoom);
    const POINT tl = MotionView_FrameToClient(&r.m, 0, 0), br = MotionView_FrameToClient(&r.m, 640, 480);
    // The free space is measured from the rulers' inner edge at 21, not from the window's edge:
    // 700 - 21 - 640 leaves 39 pixels, or 19.5 on each side, and whole pixels can't split that
    // evenly.
    EXPECT_NEAR(700 - br.x, tl.x - 21, 1);
    EXPECT_NEAR(540 - br.y, tl.y - 21, 1);
}

TEST(MotionEdit, ResizingKeepsTheCentrePoint)
{
    Record r;
    r.m.zoom = 2;
    const tMOTIONPOINT before = MotionView_ClientToFrame(&r.m, 200, 150);
    MotionView_Resize(&r.m, 600, 500);
    EXPECT_EQ(600, r.m.viewWidth);
    EXPECT_EQ(500, r.m.viewHeight);
    // The middle of the view moves from (200, 150) to (300, 250), and the same frame point must be
    // under it.
    const tMOTIONPOINT after = MotionView_ClientToFrame(&r.m, 300, 250);
    EXPECT_FLOAT_EQ(before.x, after.x);
    EXPECT_FLOAT_EQ(before.y, after.y);
    // A width of 16 is less than the 21 pixels in front of the frame's origin; the call leaves the
    // stored width at 600.
    MotionView_Resize(&r.m, 16, 500);
    EXPECT_EQ(600, r.m.viewWidth);
}

TEST(MotionEdit, RulerStepTable)
{
    // The scale is pixels per unit, and the major step is 1, 2 or 5 times a power of ten. The
    // leading digit fixes the divisions: 10 for 1, 20 for 2 and 5 for 5. At scale 1.3 a step of 50
    // covers 65 pixels, where 100 would take 130.
    struct Case {
        double scale, major;
        LONG divisions;
    } cases[] = {
        {1, 100, 10}, {2, 50, 5}, {4, 20, 20}, {8, 10, 10}, {0.5, 200, 20}, {0.1, 1000, 10},
        {100, 1, 10}, {0.25, 500, 5}, {1.3, 50, 5},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so a count that was not written can't pass with the previous one.
        LONG div = 0;
        EXPECT_DOUBLE_EQ(c.major, MotionRuler_Step(c.scale, &div)) << "scale " << c.scale;
        EXPECT_EQ(c.divisions, div) << "scale " << c.scale;
    }
}

}  // namespace

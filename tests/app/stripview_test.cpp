// stripview_test.cpp - the strip view's horizontal scrolling without a
// window: the view offset and visible width that SetView, ScrollBy and
// SetContentWidth leave, the zoom level of a width, and when the scroll
// bar takes its band.
#include <gtest/gtest.h>
#include "stripview.h"

namespace {

using mixer::CStripView;

// A view whose strip area is `usable` pixels wide showing `content` units.
struct View : CStripView {
    // The area width is set first and the content second because SetView limits the view by both:
    // with no content, nothing is visible whatever width is asked for.
    View(LONG usable, LONG content)
    {
        usableWidth = usable;
        if (content)
            SetContentWidth(content);
        SetView(0, usable, 0);
    }
};

// The want fields are what offset and visibleWidth must hold after a SetView(offset, width, 0) on
// an area 100 pixels wide.
struct SetViewCase {
    const char* name;
    LONG content, offset, width;
    LONG wantOffset, wantVisible;
};

TEST(StripView, SetViewKeepsTheViewInsideTheContent)
{
    // The last valid offset is content less visible width, so 450 with 100 visible of 500 becomes
    // 400. The width is settled before the offset: a request for 800 is cut to the 500 there are,
    // which leaves 0 as the only offset.
    const SetViewCase cases[] = {
        {"inside", 500, 120, 100, 120, 100},
        {"past the end pulls back", 500, 450, 100, 400, 100},
        {"negative offset", 500, -5, 100, 0, 100},
        {"narrower than the area shows the area", 500, 10, 50, 10, 100},
        {"wider shows that much", 500, 0, 300, 0, 300},
        {"wider than the content shows all of it", 500, 30, 800, 0, 500},
        {"no content", 0, 40, 100, 0, 0},
    };
    for (const SetViewCase& c : cases) {
        View v(100, c.content);
        v.SetView(c.offset, c.width, 0);
        EXPECT_EQ(c.wantOffset, v.offset) << c.name;
        EXPECT_EQ(c.wantVisible, v.visibleWidth) << c.name;
    }
}

// The moved field is what ScrollBy must return: TRUE as soon as the offset changed, even if the
// step was cut short at an end.
struct ScrollCase {
    LONG from, dx;
    LONG want;
    BOOL moved;
};

TEST(StripView, ScrollByStopsAtBothEnds)
{
    // With 500 units of content and 100 visible the offset runs from 0 to 400, so 100 + 1000 stops
    // at 400 and still counts as a move, while 400 + 10 does not.
    const ScrollCase cases[] = {
        {100, 50, 150, TRUE},  {100, -150, 0, TRUE}, {100, 1000, 400, TRUE},
        {400, 10, 400, FALSE}, {0, -1, 0, FALSE},    {100, 0, 100, FALSE},
    };
    for (const ScrollCase& c : cases) {
        View v(100, 500);
        v.SetView(c.from, 100, 0);
        // The start must be an offset SetView accepts unchanged, or the step would be measured
        // from elsewhere.
        ASSERT_EQ(c.from, v.offset);
        EXPECT_EQ(c.moved, v.ScrollBy(c.dx, 77)) << "from " << c.from << " by " << c.dx;
        EXPECT_EQ(c.want, v.offset) << "from " << c.from << " by " << c.dx;
        EXPECT_EQ(100, v.visibleWidth);
    }
    View narrow(100, 60);
    EXPECT_FALSE(narrow.ScrollBy(30, 0)) << "content narrower than the view does not scroll";
    EXPECT_EQ(0, narrow.offset);
}

TEST(StripView, ContentWidthChangesKeepTheLastUnitInView)
{
    View v(100, 500);
    v.SetView(400, 100, 0);
    // The view ended at 400 + 100 = 500; with 300 units left the last offset is 300 - 100 = 200.
    v.SetContentWidth(300);
    EXPECT_EQ(200, v.offset) << "shrunk while at the end: the last unit stays at the right edge";
    EXPECT_EQ(100, v.visibleWidth);
    v.SetContentWidth(800);
    EXPECT_EQ(200, v.offset) << "growing keeps the offset";
    // An oversized width is cut to 0x1000000 units, not refused.
    v.SetContentWidth(0x7FFFFFFF);
    EXPECT_EQ(0x1000000, v.contentWidth);
    v.SetContentWidth(0);
    EXPECT_EQ(0, v.offset);
    EXPECT_EQ(0, v.visibleWidth);
}

TEST(StripView, ZoomLevelOfAWidth)
{
    View v(100, 1000);
    const LONG widths[] = {50, 100, 150, 300, 400, 800, 1000};
    const LONG levels[] = {0, 0, 1, 3, 4, 6, 7};
    for (size_t i = 0; i < sizeof(widths) / sizeof(widths[0]); ++i)
        EXPECT_EQ(levels[i], v.ZoomLevelForWidth(widths[i])) << "width " << widths[i];
    // The two calls are not inverses: a width of 150 is level 1, while level 3 gives a width of
    // 150.
    EXPECT_EQ(150, v.WidthForZoomLevel(3));
    EXPECT_EQ(1000, v.WidthForZoomLevel(40)) << "never past the content";
}

TEST(StripView, TheScrollBarShowsOnlyWhileTheContentDoesNotFit)
{
    View v(100, 0);
    v.scrollPane.state = mixer::kScrollNoZoom | mixer::kScrollNoGrips | mixer::kScrollHideWhenAllFits;
    v.RunLayout(300, 200);
    v.SetContentWidth(200);
    v.SetView(0, 300, 0);
    EXPECT_EQ(0, v.scrollPane.cy) << "all fits";
    EXPECT_EQ(200, v.cy) << "the strip area takes the whole height";
    v.SetContentWidth(900);
    // The view is asked for again after the content grew, since only 200 units could be visible
    // before.
    v.SetView(0, 300, 0);
    EXPECT_GE(v.scrollPane.cy, 14) << "the bar takes its band";
    EXPECT_EQ(200 - v.scrollPane.cy, v.cy);
    // The thumb spans the visible share of the track.
    const RECT t = v.scrollPane.thumbRect(&v);
    EXPECT_EQ(v.scrollPane.trackLeft, t.left);
    // Adding 450, half of the 900 units, rounds the division to the nearest pixel; the thumb is
    // then 12 pixels longer than its share.
    const LONG expected = v.scrollPane.trackLeft + (300 * v.scrollPane.trackLength + 450) / 900 + 12;
    EXPECT_EQ(expected, t.right);
    EXPECT_EQ(10, v.scrollPane.partAt(&v, (t.left + t.right) / 2));
    EXPECT_EQ(3, v.scrollPane.partAt(&v, t.right + 5)) << "page right";
}

}  // namespace

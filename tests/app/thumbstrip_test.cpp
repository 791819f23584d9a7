// The layout of a video event's thumbnail strip: how many slots, where they
// stand, which time each shows, in the strip's modes (spread, one slot per
// frame or per second frame, end frames only, narrow events side by side or
// diagonal, stills), and the first visible slot of a scrolled event.
#include <gtest/gtest.h>
#include <vector>
#include "../../app/video/videothumbs.h"

namespace {

const double kSecond = 1e7;

// An event of len seconds at x 0, 160 x 120 media at 25 fps, a 36-pixel row
// (30-pixel thumbnails, 40 wide), tp 100-ns units per pixel.
tTHUMBSTRIP strip(double len, double tp, LONG rowHeight = 36, LONGLONG last = -2)
{
    tTHUMBSTRIP s{};
    s.length = (NANOTIME)(len * kSecond);
    s.timePerPixel = tp;
    s.frame = SIZE{160, 120};
    s.fps = 25;
    s.lastFrame = last == -2 ? (LONGLONG)(len * 25) - 1 : last;
    s.startX = 0;
    s.visible = RECT{0, 0, (LONG)(len * kSecond / tp + 0.5), rowHeight};
    return s;
}

std::vector<tTHUMBSLOT> layout(const tTHUMBSTRIP& s)
{
    std::vector<tTHUMBSLOT> slots(4096);
    slots.resize((size_t)VideoThumbStrip_Layout(&s, slots.data(), (LONG)slots.size()));
    return slots;
}

TEST(ThumbStrip, TheModesOfAStrip)
{
    const struct {
        const char* what;
        tTHUMBSTRIP s;
        size_t count;
        LONG firstIndex, lastIndex;
        NANOTIME lastTime;  // -1: not checked
        LONG width, height;
    } cases[] = {
        // 10 s over 1000 pixels: (len - 2 tp) / (42 tp) = 23 slots spread,
        // the last ending at the event's end (thumb time 40 tp).
        {"spread", strip(10, 1e5), 23, 0, 22, (NANOTIME)(10 * kSecond) - 4000000, 40, 30},
        // 2 s (50 frames) over 4000 pixels: more slots than frames, one per frame.
        {"per frame", strip(2, 5e3), 50, 0, 49, 49 * 400000, 40, 30},
        // 2 s over 1260 pixels: 29 slots, more than half the 49 frames: every second frame.
        {"second frames", strip(2, 15873), 25, 0, 48, 48 * 400000, 40, 30},
        // A still: one slot.
        {"still", strip(10, 1e5, 36, 0), 1, 0, 0, 0, 40, 30},
    };
    for (const auto& c : cases) {
        const std::vector<tTHUMBSLOT> slots = layout(c.s);
        ASSERT_EQ(c.count, slots.size()) << c.what;
        EXPECT_EQ(c.firstIndex, slots.front().index) << c.what;
        EXPECT_EQ(c.lastIndex, slots.back().index) << c.what;
        EXPECT_TRUE(slots.back().last) << c.what;
        if (slots.size() > 1) {
            EXPECT_FALSE(slots[slots.size() - 2].last) << c.what;
        }
        if (c.lastTime >= 0) {
            EXPECT_EQ(c.lastTime, slots.back().time) << c.what;
        }
        EXPECT_EQ(c.width, slots.front().rect.right - slots.front().rect.left) << c.what;
        EXPECT_EQ(c.height, slots.front().rect.bottom - slots.front().rect.top) << c.what;
        EXPECT_EQ(3, slots.front().rect.top) << c.what;
        for (const tTHUMBSLOT& t : slots)
            EXPECT_EQ(t.rect.left, (LONG)((double)t.time / c.s.timePerPixel + 0.5)) << c.what << " " << t.index;
    }
}

TEST(ThumbStrip, EndFramesOnly)
{
    tTHUMBSTRIP s = strip(10, 1e5);
    s.endsOnly = TRUE;
    const std::vector<tTHUMBSLOT> slots = layout(s);
    ASSERT_EQ(2u, slots.size());
    EXPECT_EQ(0, slots[0].time);
    EXPECT_EQ(s.length - 1, slots[1].time) << "the last instant of the event";
    EXPECT_EQ(1000 - 40, slots[1].rect.left) << "placed to end with the event";
    EXPECT_EQ(1000, slots[1].rect.right);
    // Of a still, still one.
    s.lastFrame = 0;
    EXPECT_EQ(1u, layout(s).size());
}

TEST(ThumbStrip, NarrowEvents)
{
    // 60 pixels: two 40-pixel pictures do not fit; they become 29 wide and
    // 22 high (mulDiv of 160:120), side by side.
    tTHUMBSTRIP side = strip(0.6, 1e5);
    std::vector<tTHUMBSLOT> slots = layout(side);
    ASSERT_EQ(2u, slots.size());
    EXPECT_EQ(29, slots[0].rect.right - slots[0].rect.left);
    EXPECT_EQ(22, slots[0].rect.bottom - slots[0].rect.top);
    EXPECT_EQ(slots[0].rect.top, slots[1].rect.top);
    // 30 pixels: 14-pixel pictures would leave 20 of 30 rows empty; they
    // stand diagonally at half height, the second lower.
    tTHUMBSTRIP diag = strip(0.3, 1e5);
    slots = layout(diag);
    ASSERT_EQ(2u, slots.size());
    const LONG h = slots[0].rect.bottom - slots[0].rect.top;
    EXPECT_EQ(14, h) << "half the 30-pixel thumbnail, less one";
    EXPECT_EQ(19, slots[0].rect.right - slots[0].rect.left);
    EXPECT_EQ(slots[0].rect.top + 16, slots[1].rect.top) << "the second one stands lower";
    EXPECT_LE(slots[1].rect.bottom, diag.visible.bottom - 3);
    // A narrow still shrinks to the event's width.
    tTHUMBSTRIP still = strip(0.2, 1e5, 36, 0);
    slots = layout(still);
    ASSERT_EQ(1u, slots.size());
    EXPECT_EQ(20, slots[0].rect.right - slots[0].rect.left);
    EXPECT_EQ(15, slots[0].rect.bottom - slots[0].rect.top);
}

TEST(ThumbStrip, LowRowsAndScrolledEvents)
{
    // Rows lower than 7 pixels: 1-pixel thumbnails.
    tTHUMBSTRIP low = strip(10, 1e5, 6);
    std::vector<tTHUMBSLOT> slots = layout(low);
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(1, slots[0].rect.bottom - slots[0].rect.top);
    // Scrolled half-way: the first slot drawn is the first visible one, and
    // the slots stop at the visible right edge, the last cut there.
    tTHUMBSTRIP s = strip(10, 1e5);
    s.visible.left = 500;
    s.visible.right = 700;
    slots = layout(s);
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(11, slots.front().index) << "500 of 1000 pixels: slot 23 * 0.5";
    EXPECT_LE(slots.back().rect.left, 700);
    EXPECT_LE(slots.back().rect.right, 700);
    EXPECT_FALSE(slots.back().last);
    // Per second frame the first slot is an even one.
    tTHUMBSTRIP even = strip(2, 15873);
    even.visible.left = 600;
    slots = layout(even);
    ASSERT_FALSE(slots.empty());
    EXPECT_EQ(22, slots.front().index) << "600 of 1260 pixels: slot 23 of 50, made even";
}

// The slot under the cursor: the slots' times tile the event, each slot
// standing until the next one's time, the last until the event's end; the
// cursor's slot shows the cursor's own time.
TEST(ThumbStrip, TheSlotUnderTheCursor)
{
    for (const tTHUMBSTRIP& s : {strip(10, 1e5), strip(2, 5e3), strip(2, 15873)}) {
        const std::vector<tTHUMBSLOT> slots = layout(s);
        ASSERT_GT(slots.size(), 2u);
        for (size_t i = 0; i + 1 < slots.size(); ++i)
            EXPECT_EQ(slots[i + 1].time, slots[i].time + slots[i].span) << i;
        EXPECT_EQ(s.length, slots.back().time + slots.back().span);
        const LONG count = (LONG)slots.size();
        for (size_t i = 0; i < slots.size(); i += slots.size() / 3) {
            NANOTIME shown = -1;
            const NANOTIME cursor = slots[i].time + slots[i].span - 1;
            EXPECT_EQ((LONG)i, VideoThumbStrip_CursorSlot(slots.data(), count, cursor, s.length, &shown));
            EXPECT_EQ(cursor < s.length - 1 ? cursor : s.length - 1, shown);
            EXPECT_EQ((LONG)i, VideoThumbStrip_CursorSlot(slots.data(), count, slots[i].time, s.length, &shown));
        }
        for (NANOTIME outside : {(NANOTIME)-1, s.length, s.length + 5})
            EXPECT_EQ(-1, VideoThumbStrip_CursorSlot(slots.data(), count, outside, s.length, nullptr)) << outside;
    }
    // A scrolled strip: a cursor before its first visible slot is in none.
    tTHUMBSTRIP scrolled = strip(10, 1e5);
    scrolled.visible.left = 500;
    scrolled.visible.right = 700;
    const std::vector<tTHUMBSLOT> part = layout(scrolled);
    ASSERT_FALSE(part.empty());
    EXPECT_EQ(-1, VideoThumbStrip_CursorSlot(part.data(), (LONG)part.size(), part.front().time - 1, scrolled.length,
                                             nullptr));
}

}  // namespace

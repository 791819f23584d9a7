// The track view control with a test owner that logs the calls the view
// makes of its host and owner tables: mapping, zoom, selection, the key
// map, the play display and the picture of the view with its rulers.
#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <vector>
#include "appdoubles.h"
#include "display_check.h"
#include "windowcapture.h"
#include "talun/trackview.h"
#include "trackviewowner.h"

namespace {

using namespace tvtest;


// The owner holds the view, its window and the log of calls. Tests that never call createView work
// on the view's numbers alone, and owner.window then stays null.
class TrackViewTest : public ::testing::Test {
protected:
    // Preferences are shared by the whole test program, so they are cleared on both sides of a
    // test: settings of others cannot change the defaults expected here, and settings made here do
    // not leak out.
    void SetUp() override { appdoubles::clearPrefs(); }
    void TearDown() override
    {
        if (owner.window)
            DestroyWindow(owner.window);
        appdoubles::clearPrefs();
    }
    TestOwner owner;
};

TEST_F(TrackViewTest, ZoomLevelsAndTheirSpans)
{
    // With 1000 pixels the finest span is 11000, or 11 units a pixel. Even levels double it every
    // two steps and odd levels are one and a half times the level below: level 5 is 1.5 * 4 *
    // 11000 = 66000 and level 6 is 8 * 11000 = 88000. Levels below 0 give the span of level 0.
    setUpScale(owner, 1000, 1000 * kSecond);
    struct { LONG level; NANOTIME span; } cases[] = {
        {0, 11000}, {1, 16500}, {2, 22000}, {5, 66000}, {6, 88000}, {-3, 11000},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TrackView_ZoomLevelToSpan(&owner.view, c.level), c.span) << "level " << c.level;
        // A negative level shares its span with level 0, so the way back cannot return it and is
        // checked for the others only.
        if (c.level >= 0) {
            EXPECT_EQ(TrackView_SpanToZoomLevel(&owner.view, c.span), c.level) << "level " << c.level;
        }
    }
    // The whole project is one level beyond the level of one unit less.
    const NANOTIME whole = owner.view.projectLength;
    EXPECT_EQ(TrackView_SpanToZoomLevel(&owner.view, whole), TrackView_SpanToZoomLevel(&owner.view, whole - 1) + 1);
}

TEST_F(TrackViewTest, ScrollToClampsSpanAndOrigin)
{
    setUpScale(owner, 1000, 100 * kSecond);
    // That is finer than the limit of 11, so the span is raised to 11 * 1000 = 11000.
    TrackView_ScrollTo(&owner.view, 0, 5000, 1);  // 5 units per pixel
    EXPECT_EQ(owner.view.viewSpan, 11000);
    // The origin asked for lies past the 100 s project. The span is kept and the origin moves back
    // until the view ends with the project: 100 - 10 = 90 s.
    TrackView_ScrollTo(&owner.view, 200 * kSecond, 10 * kSecond, 1);
    EXPECT_EQ(owner.view.leftTime, 90 * kSecond);
    EXPECT_EQ(owner.view.viewSpan, 10 * kSecond);
    // A project shorter than the finest zoom is shown at the finest zoom.
    TestOwner tiny;
    // The finest zoom wins over the project's length here, so a view may be wider than the whole
    // project, and its origin is then 0.
    setUpScale(tiny, 1000, 5000);
    EXPECT_EQ(tiny.view.viewSpan, 11000);
    EXPECT_EQ(tiny.view.leftTime, 0);
    // The mapping: the left edge is leftTime, one pixel is span / width.
    TrackView_ScrollTo(&owner.view, 10 * kSecond, 10 * kSecond, 1);
    EXPECT_EQ(TrackView_TimeToX(&owner.view, 10 * kSecond), 0);
    // Ten seconds over 1000 pixels make 10 ms a pixel: 5 s past the left edge is pixel 500, and
    // pixel 250 is 2.5 s past it.
    EXPECT_EQ(TrackView_TimeToX(&owner.view, 15 * kSecond), 500);
    EXPECT_EQ(TrackView_XToTime(&owner.view, 250), 12 * kSecond + kSecond / 2);
    // The true position would be about 100 million pixels to the right; coordinates that far out
    // are held at 0x3FFF.
    EXPECT_EQ(TrackView_TimeToX(&owner.view, 1000000 * kSecond), 0x3FFF);
}

TEST_F(TrackViewTest, SelectionIsClampedAndNotified)
{
    setUpScale(owner, 1000, 100 * kSecond);
    // The far end would be 100 - 300 = -200, before the project, so it is held at 0 and the length
    // becomes -100. A negative length means that the anchor is the later end.
    TrackView_SetSelection(&owner.view, 100, -300, 0);
    EXPECT_EQ(owner.view.selAnchor, 100);
    EXPECT_EQ(owner.view.selLength, -100);
    // Extend: the far end stays, the new anchor may pass it.
    TrackView_SetSelection(&owner.view, 1000, 500, 0);
    // The selection ran from 1000 to 1500. Extending moves the anchor to 2000 and keeps the end at
    // 1500, which gives a length of -500; the length passed in plays no part.
    TrackView_SetSelection(&owner.view, 2000, 0, TVSEL_EXTEND);
    EXPECT_EQ(owner.view.selAnchor, 2000);
    EXPECT_EQ(owner.view.selLength, -500);
    NANOTIME start, length;
    // The range call puts the ends in order: the anchor 2000 with length -500 reads as start 1500
    // and length 500. The loop region below holds the same ordered form.
    TrackView_GetSelectionRange(&owner.view, &start, &length);
    EXPECT_EQ(start, 1500);
    EXPECT_EQ(length, 500);
    // The same selection again is reported again outside play mode.
    owner.calls.clear();
    TrackView_SetSelection(&owner.view, 2000, -500, 0);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"SelectionChanged(0x20)"}));
    // The loop region follows the selection (the setting's default).
    EXPECT_EQ(owner.view.loopStart, 1500);
    EXPECT_EQ(owner.view.loopLength, 500);
}

TEST_F(TrackViewTest, HistoryStepsBackThroughEarlierSelections)
{
    setUpScale(owner, 1000, 100 * kSecond);
    TrackView_SelectRange(&owner.view, 1000, 100);
    TrackView_SelectRange(&owner.view, 2000, 200);
    TrackView_SelectRange(&owner.view, 3000, 300);
    // The third selection is the current one, so the first step back gives the second and not the
    // third again.
    TrackView_PrevSelection(&owner.view);
    EXPECT_EQ(owner.view.selAnchor, 2000);
    EXPECT_EQ(owner.view.selLength, 200);
    TrackView_PrevSelection(&owner.view);
    EXPECT_EQ(owner.view.selAnchor, 1000);
    EXPECT_EQ(owner.view.selLength, 100);
    // Empty selections never enter; the sixth overwrites the oldest.
    TrackView_ClearSelectionHistory(&owner.view);
    // Seven selections with a length and seven empty ones are made. The history has five places,
    // so only the later ones fit and the entry at 1000 must be overwritten.
    for (int i = 1; i <= 7; ++i) {
        TrackView_SelectRange(&owner.view, i * 1000, 0);
        TrackView_SelectRange(&owner.view, i * 1000, 10);
    }
    EXPECT_EQ(owner.view.selHistory.count, 5);
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(owner.view.selHistory.anchor[i], 1000);
}

TEST_F(TrackViewTest, CursorSnapsToTheGridWithinTheTolerance)
{
    setUpScale(owner, 1000, 100 * kSecond);
    appdoubles::setPref<LONG>(10064, 1);
    owner.view.gridStep = 10000;
    // The grid lies at every 10000. From 14000 the nearest line is 4000 away, within 5000 but not
    // within 3000. 15000 lies halfway and goes up to 20000, and a distance equal to the tolerance
    // still snaps.
    struct { NANOTIME request, tolerance, expected; } cases[] = {
        {14000, 5000, 10000}, {15000, 5000, 20000}, {14000, 3000, 14000},
    };
    for (const auto& c : cases) {
        owner.view.snapTolerance = c.tolerance;
        TrackView_SetCursor(&owner.view, c.request, TVSEL_SNAP);
        EXPECT_EQ(owner.view.selAnchor, c.expected) << c.request << " within " << c.tolerance;
    }
}

TEST_F(TrackViewTest, GridSteps)
{
    setUpScale(owner, 1000, 100 * kSecond);
    // At 120 beats a minute a beat lasts half a second, 5000000 units, which step -4 gives. Step
    // -2 is a measure of three beats, -16 a quarter of a beat and -5 a sixth of four beats. A
    // positive step is taken as it is, and -3 gives 1.
    owner.view.timeFormat.tempo = 120;
    owner.view.timeFormat.reserved = 4;  // a quarter note per beat
    owner.view.timeFormat.beatsPerMeasure = 3;
    EXPECT_DOUBLE_EQ(TrackView_GetGridStep(&owner.view, -16), 1250000);
    EXPECT_DOUBLE_EQ(TrackView_GetGridStep(&owner.view, -2), 15000000);
    EXPECT_DOUBLE_EQ(TrackView_GetGridStep(&owner.view, -4), 5000000);
    EXPECT_DOUBLE_EQ(TrackView_GetGridStep(&owner.view, -5), 20000000.0 / 6);
    EXPECT_DOUBLE_EQ(TrackView_GetGridStep(&owner.view, 777), 777);
    EXPECT_DOUBLE_EQ(TrackView_GetGridStep(&owner.view, -3), 1);
}

TEST(TimeRulerTicks, StepsForTheFormats)
{
    _yqposfmt f = {};
    f.type = YQPOSFMT_TIME;
    f.sampleRate = 44100;
    f.tempo = 120;
    // The sample rows are written as times: a minimum of 300 samples at 44100 a second asks for a
    // step of 500. The step is not always as large as the minimum: 26 minutes gives 30, but 25
    // gives 15.
    struct { LONG type; double minimum, step; } cases[] = {
        {YQPOSFMT_TIME, 0.3 * kSecond, 0.5 * kSecond},
        {YQPOSFMT_TIME, 7.0 * kSecond, 10.0 * kSecond},
        {YQPOSFMT_TIME, 26.0 * 60 * kSecond, 30.0 * 60 * kSecond},
        {YQPOSFMT_TIME, 25.0 * 60 * kSecond, 15.0 * 60 * kSecond},
        {YQPOSFMT_SAMPLES, 100.0 / 44100 * kSecond, 100.0 / 44100 * kSecond},
        {YQPOSFMT_SAMPLES, 300.0 / 44100 * kSecond, 500.0 / 44100 * kSecond},
        {YQPOSFMT_SECONDS, 3.0 * kSecond, 5.0 * kSecond},
    };
    for (const auto& c : cases) {
        f.type = c.type;
        LONG d = 0;
        BOOL coarse = FALSE;
        // The margin of one unit allows for sample steps, which are not whole numbers of time
        // units: 100 samples at 44100 a second are about 22675.7.
        EXPECT_NEAR(TimeRuler_TickStep(&f, c.minimum, &coarse, &d), c.step, 1) << c.type << " " << c.minimum;
        EXPECT_GE(d, 1);
    }
    f.type = YQPOSFMT_SAMPLES;
    LONG d = 0;
    // The coarse flag is optional and may be null. A step of 100 samples is split into 10 parts of
    // 10, one of 500 into 5 parts of 100.
    TimeRuler_TickStep(&f, 100.0 / 44100 * kSecond, nullptr, &d);
    EXPECT_EQ(d, 10);
    TimeRuler_TickStep(&f, 300.0 / 44100 * kSecond, nullptr, &d);
    EXPECT_EQ(d, 5);
    // Minor ticks come 9 to 60 pixels apart while the count can change.
    for (double pixels : {40.0, 100.0, 300.0, 900.0}) {
        for (LONG start : {1, 4, 10, 20}) {
            // The count goes in as a wish and comes back changed, so each round works on a copy.
            LONG n = start;
            double spacing = 0;
            TimeRuler_MinorSpacing(pixels, &n, &spacing);
            // The limits hold only where the final count could still be halved or doubled. For
            // example, 40 pixels in 20 parts lie 2 apart; halving twice gives 5 parts 8 apart, and
            // as 5 is odd the lower limit of 9 is not asked for.
            const bool canHalve = n % 2 == 0, canDouble = n < 16;
            if (canHalve) {
                EXPECT_GE(spacing, 9) << pixels << "/" << start;
            }
            if (canDouble) {
                EXPECT_LE(spacing, 60) << pixels << "/" << start;
            }
        }
    }
}


TEST_F(TrackViewTest, KeyScriptGivesTheHostCallsInOrder)
{
    NEED_DISPLAY();
    setUpOwner(owner, 100 * kSecond);
    ASSERT_TRUE(createView(owner, 640, 200));
    TrackView_ScrollTo(&owner.view, 0, 10 * kSecond, 1);
    TrackView_SetCursor(&owner.view, 5 * kSecond, 0);
    ScriptedEdit edits;  // both edits cancelled
    // The log is emptied after the setup calls, so that it holds only what the keys cause.
    owner.calls.clear();
    key(&owner.view, VK_SPACE);                     // stopped: starts from the cursor
    key(&owner.view, VK_SPACE);                     // playing: stops only
    key(&owner.view, VK_SPACE, true);               // from the project start
    key(&owner.view, VK_RETURN);                    // stop, parking the cursor
    key(&owner.view, VK_ESCAPE);
    key(&owner.view, 'R', false, true);
    key(&owner.view, 'C', false, true);
    key(&owner.view, 'X', false, true);
    key(&owner.view, 'V', false, true);
    key(&owner.view, 'V', true, true);
    key(&owner.view, 'Z', false, true);
    key(&owner.view, 'Z', true, true);
    key(&owner.view, 'A', true, true);
    key(&owner.view, VK_DELETE);
    key(&owner.view, VK_INSERT, true);
    key(&owner.view, VK_INSERT);
    key(&owner.view, 'G', false, true);
    key(&owner.view, 'G', true, true);
    key(&owner.view, VK_F10);                       // nothing without Shift
    key(&owner.view, 'Q');
    // Space on a stopped view logs Stop before Play, and on a playing one only Stop, so the three
    // presses give five entries. The edit codes 0x300 to 0x304 are the Windows messages for cut,
    // copy, paste, clear and undo, and undo with 1 is redo. Insert alone and Q have no command and
    // reach the data pane as keys 45 and 81. Ctrl+G and F10 log nothing.
    const std::vector<std::string> expected = {
        "Stop(0)", "Play(0)", "Stop(0)", "Stop(0)", "Play(1)", "Stop(1)", "Stop(0)", "Record(0)",
        "Edit(0x301,0)", "Edit(0x300,0)", "Edit(0x302,0)", "Edit(0x7f07,0)", "Edit(0x304,0)", "Edit(0x304,1)",
        "Edit(0x7f09,1)", "Edit(0x303,0)", "Edit(0x302,0)", "DataKey(45)", "DataKey(81)",
    };
    EXPECT_EQ(owner.calls, expected);
    // Ctrl+G edits the time bar's first box in place, Ctrl+Shift+G its second.
    ASSERT_EQ(edits.rects.size(), 2u);
    EXPECT_TRUE(EqualRect(&edits.rects[0], &owner.view.timeBar.boxes[0]));
    EXPECT_TRUE(EqualRect(&edits.rects[1], &owner.view.timeBar.boxes[1]));
    char cursorText[64];
    // The text call numbers the boxes from 1 while the rectangles are indexed from 0, so 1 here
    // belongs to boxes[0]. The text is read before the keys below move the cursor, and the
    // cancelled edits left it as it was.
    TrackView_GetPositionBoxText(&owner.view, 1, cursorText, sizeof cursorText);
    EXPECT_EQ(edits.shown[0], cursorText);

    // Cursor keys: Home/End to the view's edges, Ctrl to the project's.
    key(&owner.view, VK_END, false, true);
    EXPECT_EQ(owner.view.selAnchor, 100 * kSecond);
    EXPECT_LE(owner.view.leftTime, owner.view.selAnchor);
    EXPECT_GE(owner.view.leftTime + owner.view.viewSpan, owner.view.selAnchor);
    key(&owner.view, VK_HOME, false, true);
    EXPECT_EQ(owner.view.selAnchor, 0);
    // One press of an arrow key moves the cursor by the time of one pixel, so the expected
    // positions are built from this whole-number quotient.
    const NANOTIME perPixel = owner.view.viewSpan / owner.view.scaleWidth;
    key(&owner.view, VK_RIGHT);
    EXPECT_EQ(owner.view.selAnchor, perPixel);
    key(&owner.view, VK_RIGHT, true);
    // Shift moves the anchor to pixel 2 and keeps the other end at pixel 1, hence the negative
    // length. Swapping the ends then gives anchor 1 and length 1 for the same range.
    EXPECT_EQ(owner.view.selAnchor, 2 * perPixel);
    EXPECT_EQ(owner.view.selLength, -perPixel);
    key(&owner.view, VK_CLEAR);  // keypad 5 without NumLock: swap ends
    EXPECT_EQ(owner.view.selAnchor, perPixel);
    EXPECT_EQ(owner.view.selLength, perPixel);

    // Zoom keys keep the cursor in view.
    TrackView_SetCursor(&owner.view, 50 * kSecond, 0);
    const LONG level = owner.view.zoomLevel;
    key(&owner.view, VK_UP);
    EXPECT_EQ(owner.view.zoomLevel, level - 1);
    // Zooming in by a key also brings the cursor to the middle of the scale, give or take one
    // pixel of rounding.
    EXPECT_NEAR((double)TrackView_TimeToX(&owner.view, 50 * kSecond),
                owner.view.dataRect.left + owner.view.scaleWidth / 2.0, 1);
    key(&owner.view, VK_DOWN, false, true);  // the whole project
    EXPECT_EQ(owner.view.viewSpan, owner.view.projectLength);

    // Left and Right scrub while following playback.
    TrackView_OnPlayStarted(&owner.view, 0);
    // Starting play is itself reported to the owner, so the log is emptied again before the scrub
    // keys.
    owner.calls.clear();
    key(&owner.view, VK_RIGHT);
    // The repeated key-down starts no second scrub; only the key-up ends the one that runs. The
    // argument is 1 for Right and 0 for Left.
    key(&owner.view, VK_RIGHT);
    key(&owner.view, VK_RIGHT, false, false, WM_KEYUP);
    key(&owner.view, VK_LEFT);
    key(&owner.view, VK_LEFT, false, false, WM_KEYUP);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"ScrubStart(1)", "ScrubStop", "ScrubStart(0)", "ScrubStop"}));
}

TEST_F(TrackViewTest, PictureShowsRulerTicksAndTheSelection)
{
    NEED_DISPLAY();
    setUpOwner(owner, 120 * kSecond);
    ASSERT_TRUE(createView(owner, 800, 240));
    // The view shows 10 to 30 s, so the selection from 14 to 18 s has both edges and plain data
    // area on either side in the picture.
    TrackView_ScrollTo(&owner.view, 10 * kSecond, 20 * kSecond, 1);
    TrackView_SelectRange(&owner.view, 14 * kSecond, 4 * kSecond);
    const RECT ruler = owner.view.panes[TVPANE_RULER]->paneRect;
    ASSERT_FALSE(IsRectEmpty(&ruler));
    ASSERT_GT(owner.view.panes[TVPANE_HSCROLL]->paneHeight, 0);
    EXPECT_EQ(owner.view.dataRect.top, ruler.bottom);
    EXPECT_EQ(guitest::shoot(owner.window, "trackview_ruler_selection"), "");
    const guitest::Shot shot = guitest::capture(owner.window);
    ASSERT_FALSE(shot.empty());

    // Minor and major ticks reach the row just above the ruler's base line.
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // A COLORREF keeps red in its low byte, the picture keeps blue there, so the parts are put
    // together in the other order before comparing.
    const uint32_t tick = (GetRValue(frame) << 16) | (GetGValue(frame) << 8) | GetBValue(frame);
    const int row = ruler.bottom - 3;
    std::vector<int> ticks;
    for (int x = ruler.left; x < ruler.right; ++x)
        if (shot.at(x, row) == tick)
            ticks.push_back(x);
    ASSERT_GE(ticks.size(), 8u) << "ticks seen on the ruler";
    // Major ticks stand among the minor ones in this row, so every gap is a minor one and has to
    // keep the 9 to 60 pixels of the spacing rule.
    for (size_t i = 1; i < ticks.size(); ++i) {
        EXPECT_GE(ticks[i] - ticks[i - 1], 9) << "at x " << ticks[i];
        EXPECT_LE(ticks[i] - ticks[i - 1], 60) << "at x " << ticks[i];
    }
    // Labels: the ruler holds text above its ticks.
    EXPECT_GE(shot.colours(RECT{ruler.left, ruler.top + 1, ruler.right, ruler.bottom - 6}, 3), 2);

    // The selection shows inverted over the data area, and only there.
    const LONG selLeft = TrackView_TimeToX(&owner.view, 14 * kSecond);
    const LONG selRight = TrackView_TimeToX(&owner.view, 18 * kSecond);
    // The samples lie 2 pixels inside and 3 pixels outside the edges, so rounding at an edge
    // cannot decide them. The empty data area is white, and inverted it is black.
    const int y = owner.view.dataRect.top + 10;
    EXPECT_EQ(shot.at(selLeft + 2, y), 0x000000u);
    EXPECT_EQ(shot.at(selRight - 2, y), 0x000000u);
    EXPECT_EQ(shot.at(selLeft - 3, y), 0xFFFFFFu);
    EXPECT_EQ(shot.at(selRight + 3, y), 0xFFFFFFu);
}

TEST_F(TrackViewTest, ScrollingBlitsAndRepaintsOnlyTheUncoveredStrip)
{
    NEED_DISPLAY();
    appdoubles::setPref<LONG>(10078, 1);
    setUpOwner(owner, 120 * kSecond);
    ASSERT_TRUE(createView(owner, 800, 240));
    // The span is a whole multiple of the scale width, so a move by three pixels is exact and the
    // strip's width can be checked without a margin.
    const NANOTIME perPixel = 25000;
    const NANOTIME span = perPixel * owner.view.scaleWidth;
    TrackView_ScrollTo(&owner.view, 10 * span, span, 1);
    // Painting now empties the update region; what is found in it later comes from the scroll
    // alone.
    UpdateWindow(owner.window);
    // The value works as a distance from the present position, not as a time to show: the origin
    // moves on by three pixels, as the next check expects.
    TrackView_EnsureTimeVisible(&owner.view, 3 * perPixel, 0);
    EXPECT_EQ(owner.view.leftTime, 10 * span + 3 * perPixel);
    // GetUpdateRgn fills a region that already exists, so an empty one is made first. FALSE leaves
    // the background unerased.
    HRGN update = CreateRectRgn(0, 0, 0, 0);
    GetUpdateRgn(owner.window, update, FALSE);
    HRGN data = CreateRectRgnIndirect(&owner.view.dataRect);
    // The region is cut down to the data area, because the ruler and the scroll bar may repaint
    // more of themselves in the same scroll.
    CombineRgn(data, data, update, RGN_AND);
    RECT box;
    ASSERT_NE(GetRgnBox(data, &box), NULLREGION);
    EXPECT_EQ(box.right - box.left, 3) << "the data area repaints only its uncovered strip";
    // Moving to a later time shifts the picture left, so the strip to paint lies at the right
    // edge.
    EXPECT_EQ(box.right, owner.view.dataRect.right);
    DeleteObject(data);
    DeleteObject(update);
}

TEST_F(TrackViewTest, PlayDisplayFollowsTheTransport)
{
    NEED_DISPLAY();
    // The project is much longer than the 60 s played below, so its end never limits how far the
    // view can follow.
    setUpOwner(owner, 600 * kSecond);
    ASSERT_TRUE(createView(owner, 800, 240));
    TrackView_ScrollTo(&owner.view, 0, 10 * kSecond, 1);
    TrackView_SetCursor(&owner.view, 2 * kSecond, 0);
    const NANOTIME startLeft = owner.view.leftTime;
    owner.calls.clear();
    // The transport wrapper reaches the view through its services.
    TrackView_OnPlayStarted(&owner.view, 2 * kSecond);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"PlayStateChanged(1)"}));
    EXPECT_TRUE(TrackView_IsPlaying(&owner.view));
    // Page mode: the play position is always shown, and each time it
    // reaches the right end of the scale a new page starts with it at the left.
    int pages = 0;
    // The 380 steps of a tenth of a second run from 2 s to 39.9 s. With 10 s to a page, the view
    // has to turn near 10, 20 and 30 s, hence the three pages asked for afterwards.
    for (NANOTIME t = 2 * kSecond; t < 40 * kSecond; t += kSecond / 10) {
        const NANOTIME before = owner.view.leftTime;
        TrackView_SetPlayPosition(&owner.view, t);
        // An ASSERT stops at the first position out of view instead of reporting hundreds of later
        // ones.
        ASSERT_GE(t, owner.view.leftTime) << t;
        ASSERT_LT(t, owner.view.leftTime + owner.view.viewSpan) << t;
        EXPECT_EQ(owner.view.playCursorX, TrackView_TimeToX(&owner.view, t));
        if (owner.view.leftTime != before) {
            ++pages;
            EXPECT_EQ(owner.view.leftTime, t) << "the new page starts at the play position";
        }
    }
    EXPECT_GE(pages, 3);
    EXPECT_EQ(owner.view.viewSpan, 10 * kSecond);
    // Stopping without touching the view returns it to where it was.
    TrackView_OnPlayStopped(&owner.view);
    EXPECT_FALSE(TrackView_IsPlaying(&owner.view));
    // Only the pages turned by playback moved the view, so stopping puts the old origin back. The
    // next part zooms during play, and then the zoom is kept instead.
    EXPECT_EQ(owner.view.leftTime, startLeft);
    EXPECT_EQ(owner.view.playCursorX, TV_NOPLAYCURSOR);

    // Zooming during play keeps the zoom and shows the cursor afterwards.
    TrackView_OnPlayStarted(&owner.view, 2 * kSecond);
    TrackView_SetPlayPosition(&owner.view, 30 * kSecond);
    TrackView_ZoomStep(&owner.view, 1, 0);
    const NANOTIME zoomed = owner.view.viewSpan;
    TrackView_OnPlayStopped(&owner.view);
    EXPECT_EQ(owner.view.viewSpan, zoomed);
    EXPECT_GE(owner.view.selAnchor, owner.view.leftTime);
    EXPECT_LT(owner.view.selAnchor, owner.view.leftTime + owner.view.viewSpan);

    // Centre mode: once the cursor leaves the band it settles at the centre.
    TrackView_ScrollTo(&owner.view, 0, 10 * kSecond, 1);
    owner.view.flags |= TVF_CENTREFOLLOW;
    TrackView_OnPlayStarted(&owner.view, 0);
    // The last position is 59.95 s, far from both ends of the project, so the view can scroll
    // freely to keep the cursor centred.
    for (NANOTIME t = 0; t < 60 * kSecond; t += kSecond / 20)
        TrackView_SetPlayPosition(&owner.view, t);
    const LONG centre = owner.view.dataRect.left + owner.view.dataWidth / 2;
    EXPECT_NEAR(owner.view.playCursorX, centre, 1);
    TrackView_OnPlayStopped(&owner.view);

    // Without the follow option the view never moves during play.
    owner.view.followPlayback = FALSE;
    owner.view.flags &= ~TVF_CENTREFOLLOW;
    TrackView_OnPlayStarted(&owner.view, -1);
    const NANOTIME fixedLeft = owner.view.leftTime;
    for (NANOTIME t = 0; t < 60 * kSecond; t += kSecond)
        TrackView_SetPlayPosition(&owner.view, t);
    EXPECT_EQ(owner.view.leftTime, fixedLeft);
    TrackView_OnPlayStopped(&owner.view);
}

TEST_F(TrackViewTest, ServicesAnswerOnlyWhileTheWindowExists)
{
    NEED_DISPLAY();
    setUpOwner(owner, 100 * kSecond);
    // The selection is set before there is a window. The view keeps it, and the same values are
    // read once the window exists.
    TrackView_SetSelection(&owner.view, 3 * kSecond, 2 * kSecond, 0);
    NANOTIME start = -1, length = -1;
    EXPECT_FALSE(TrackView_GetSelection(&owner.view, &start, &length)) << "no window, no table";
    ASSERT_TRUE(createView(owner, 400, 120));
    EXPECT_EQ(TrackView_GetCursor(&owner.view), 3 * kSecond);
    EXPECT_TRUE(TrackView_GetSelection(&owner.view, &start, &length));
    EXPECT_EQ(start, 3 * kSecond);
    EXPECT_EQ(length, 2 * kSecond);
    DestroyWindow(owner.window);
    // The test destroys the window itself, so the handle is cleared to keep TearDown from
    // destroying it a second time. The view's own handle is cleared by the destruction.
    owner.window = nullptr;
    EXPECT_EQ(owner.view.hwnd, nullptr);
    // Without a window the cursor reads 0, which is also a valid position; only the result of
    // GetSelection tells the two cases apart.
    EXPECT_EQ(TrackView_GetCursor(&owner.view), 0);
    EXPECT_FALSE(TrackView_GetSelection(&owner.view, &start, &length));
}

TEST_F(TrackViewTest, LayoutKeepsTheDataAreaAtLeastOnePixel)
{
    NEED_DISPLAY();
    setUpOwner(owner, 100 * kSecond);
    ASSERT_TRUE(createView(owner, 400, 200));
    const RECT before = owner.view.dataRect;
    // The messages are sent by hand with made-up sizes. An empty size and a minimised window must
    // leave the layout alone, or the data area would collapse.
    SendMessageA(owner.window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(0, 0));
    SendMessageA(owner.window, WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(10, 10));
    EXPECT_TRUE(EqualRect(&before, &owner.view.dataRect));
    // Three pixels are less than the ruler and scroll bar need. The data area still keeps one
    // pixel each way, as the time per pixel is found by dividing by a width.
    SendMessageA(owner.window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(3, 3));
    EXPECT_GE(owner.view.dataWidth, 1);
    EXPECT_GE(owner.view.dataHeight, 1);
    // A resize keeps the time per pixel.
    SendMessageA(owner.window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(400, 200));
    TrackView_ScrollTo(&owner.view, 0, 10 * kSecond, 1);
    const double perPixel = owner.view.timePerPixel;
    SendMessageA(owner.window, WM_SIZE, SIZE_RESTORED, MAKELPARAM(600, 200));
    EXPECT_NEAR(owner.view.timePerPixel, perPixel, perPixel * 0.01);
}

// A data pane class of an edit tool that logs its activation and the
// Alt key messages it gets while it drags.
LRESULT toolMessage(tTRACKVIEW* v, tTVPANE*, UINT m, WPARAM w, LPARAM l)
{
    // Only the Alt key messages are logged; every message still gets its default handling, which
    // gives the result 0 expected below.
    if (m == WM_SYSKEYDOWN || m == WM_SYSKEYUP)
        note(v, m == WM_SYSKEYDOWN ? "AltDown" : "AltUp");
    return DefWindowProcA(v->hwnd, m, w, l);
}
void toolActivate(tTRACKVIEW* v, tTVPANE*, int phase, int tool)
{
    note(v, "Tool(" + std::to_string(phase) + "," + std::to_string(tool) + ")");
}
// The entries go by position: only the message and the activation slots are filled, and the view
// has to cope with null in the others.
const tTVPANECLASS kToolPane = {
    nullptr, nullptr, nullptr, toolMessage, nullptr, nullptr, toolActivate, nullptr, nullptr,
};

TEST_F(TrackViewTest, EditToolsAndAltDuringADrag)
{
    NEED_DISPLAY();
    setUpOwner(owner, 100 * kSecond);
    // Places 0 and 2 of the tool table are filled before the window is made and place 1 is left
    // alone, so tool 1 is not on offer.
    owner.view.toolClasses[0] = &kToolPane;
    owner.view.toolClasses[2] = &kToolPane;
    owner.view.dataPane.paneClass = &kToolPane;
    ASSERT_TRUE(createView(owner, 400, 200));
    TrackView_SetEditTool(&owner.view, 1);  // not offered
    TrackView_SetEditTool(&owner.view, 7);
    EXPECT_EQ(TrackView_GetEditTool(&owner.view), 0);
    TrackView_SetEditTool(&owner.view, 2);
    EXPECT_EQ(TrackView_GetEditTool(&owner.view), 2);
    EXPECT_EQ(owner.view.toolBeforeZoom, -1);
    // The exact list also shows that the two refused tools caused no call. The accepted one is
    // activated in two phases, 1 and then 2.
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"Tool(1,2)", "Tool(2,2)"}));
    // Alt pressed (with auto-repeat) and released while the data pane drags.
    owner.calls.clear();
    // The drag is set up by writing the view's fields directly instead of sending mouse messages.
    owner.view.hitCode = 0;
    owner.view.dragMode = 17;
    EXPECT_EQ(SendMessageA(owner.window, WM_SYSKEYDOWN, VK_MENU, 0x20000001), 0);
    // Bit 30 of the key data says that the key was already down, which marks an auto-repeat; it
    // must not be logged as a second AltDown.
    SendMessageA(owner.window, WM_SYSKEYDOWN, VK_MENU, 0x60000001);
    // The drag ends before Alt is released. The release must still reach the pane, because it saw
    // the press and would otherwise take Alt as held.
    owner.view.dragMode = 0;
    EXPECT_EQ(SendMessageA(owner.window, WM_SYSKEYUP, VK_MENU, (LPARAM)0xC0000001), 0);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"AltDown", "AltUp"}));
    // Both flags have to be clear again after the release, or the next drag would begin with Alt
    // counted as down.
    EXPECT_EQ(owner.view.flags & (TVF_ALTDOWN | TVF_ALTINDRAG), 0u);
}

}  // namespace

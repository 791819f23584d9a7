// The track view's time-field bar and position box, its rulers' menus and
// offset, the envelope label ruler, the time-selection drag with snapping,
// edge auto-scroll, the vertical mapping, the scroll bars' zoom parts and
// the tooltip, hot rectangle, cursor and focus, with the test owner of
// trackviewowner.h and recording tables of the frame's and the Tracks
// window's services.
#include <gtest/gtest.h>
#include <math.h>
#include <string>
#include <vector>
#include "appdoubles.h"
#include "display_check.h"
#include "windowcapture.h"
#include "talunk/language.h"
#include "talunk/uiresources.h"
#include "talun/trackview.h"
#include "trackviewowner.h"

#include "trackviewreach.h"
namespace {

using namespace tvtest;

// Pumps the thread's messages for a while (timers, posted input).
void pump(DWORD ms)
{
    // The loop tests the signed difference of two tick counts, not their order, so it also ends
    // correctly when GetTickCount wraps past 2^32. With end at 0x10 and the clock at 0xFFFFFFF0,
    // the difference is 0x20, so 32 ms remain.
    const DWORD end = GetTickCount() + ms;
    while ((LONG)(end - GetTickCount()) > 0) {
        MSG msg;
        // A null window takes messages for every window of this thread, the tooltip included. The
        // queue must be emptied this way for WM_TIMER to arrive at all, because Windows makes that
        // message only when the queue is looked at.
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // The short sleep keeps the wait from using a whole processor. It also means a pump can
        // run some milliseconds past the time asked for, so tests that count timer repeats leave a
        // margin in their upper limits.
        Sleep(5);
    }
}

// A mouse message at a client point, through the window as input arrives:
// the hit code is refreshed as WM_NCHITTEST does while nothing is captured.
void mouse(tTRACKVIEW* v, UINT message, int x, int y, WPARAM keys = 0)
{
    // While the window holds the capture the hit code must stay what it was at the press, so a
    // drag that leaves its pane still belongs to it. Refreshing it here during a drag would send
    // the moves to whichever pane lies under the point.
    if (GetCapture() != v->hwnd)
        TrackView_UpdateHitTest(v, x, y);
    // SendMessage returns after the window procedure has run, so a test can check the result on
    // its next line. Nothing passes through the queue, hence moves sent in a row are not merged as
    // queued ones can be.
    SendMessageA(v->hwnd, message, keys, MAKELPARAM(x, y));
}

// The Tracks window's services as the tests script them: markers at given
// times, a grid that snaps to whole seconds, rows of a fixed height.
struct Timeline {
    // The markers need no order, since the search below goes through all of them.
    std::vector<NANOTIME> markers;
    // A grid of 0 turns snapping off: snap then hands the time back as it came.
    NANOTIME grid = 0;
    // With a row height of 0 the lookup by offset answers row 0 with height 0 and leaves the
    // offset alone, which is the state for tests that don't script any rows.
    LONG rowHeight = 0, rows = 0;
    // Gets one rectangle for each call of the marker drawing service, so a test can tell both
    // whether a strip was painted and which one.
    std::vector<RECT> markerStrips;
    bool minimized = false;
    int toggles = 0;
    const TIMELINESERVICES* previous = nullptr;
    // Registration takes this member's address, so the table has to live as long as it is
    // registered. That is why it sits in the object whose destructor puts the previous table back.
    TIMELINESERVICES table{};
    static Timeline*& current()
    {
        // The table holds plain function pointers, so its lambdas can't capture the object and
        // find it through this pointer instead. One Timeline can therefore be in use at a time; a
        // second would take over the pointer and clear it for the first.
        static Timeline* t = nullptr;
        return t;
    }
    static NANOTIME snap(HTRACKVIEW, NANOTIME t)
    {
        // Rounds to the nearest multiple for times from zero up, with halves going up. With a grid
        // of 1 s, 3.3 s becomes 3.8 s after adding half a step and is cut to 3 s, while 9.7 s
        // becomes 10.2 s and is cut to 10 s.
        const NANOTIME g = current()->grid;
        return g > 0 ? (t + g / 2) / g * g : t;
    }
    Timeline()
    {
        // Registering null is the way to learn which table is in force. Its entries are copied
        // first and the scripted ones written over the copy, so services a test doesn't script
        // keep their former functions; with no earlier table they stay null.
        previous = Timeline_RegisterServices(nullptr);
        if (previous)
            table = *previous;
        table.SnapTimeToMarkersOrGrid = snap;
        table.SnapSelectionTime = snap;
        // A marker exactly at t counts in both directions. With markers at 4, 8 and 15 s and t at
        // 6 s, a negative direction finds 4 s and a positive one 8 s. Without a match the result
        // is FALSE and the caller's value is left as it was.
        table.FindNearestMarkerTime = [](HTRACKVIEW, NANOTIME t, int direction, NANOTIME* found) -> BOOL {
            const auto& m = current()->markers;
            bool any = false;
            for (NANOTIME x : m) {
                // The test of any comes before the comparison with *found, because *found holds
                // nothing of ours until the first match has been stored.
                if ((direction < 0 && x <= t && (!any || x > *found)) || (direction > 0 && x >= t && (!any || x < *found))) {
                    *found = x;
                    any = true;
                }
            }
            return any;
        };
        // The offset goes in as a position and comes back as the top of the row that holds it:
        // with rows of 50, 333 gives row 6 and offset 300. The height is stored before the early
        // return, so the caller gets 0 rather than an unset value. The row isn't checked against
        // the number of rows.
        table.TrackAtY = [](HTRACKVIEW, LONG* offset, LONG* height) -> LONG {
            const LONG h = current()->rowHeight;
            *height = h;
            if (h <= 0)
                return 0;
            const LONG row = *offset / h;
            *offset = row * h;
            return row;
        };
        table.ComputeContentHeight = [](HTRACKVIEW) -> LONG { return current()->rows * current()->rowHeight; };
        table.GetTrackExtent = [](HTRACKVIEW, LONG row, LONG* top, LONG* height) -> BOOL {
            const Timeline* t = current();
            // Row -1 asks for the last row. With no rows at all it stays -1 here, and the range
            // check that follows answers FALSE.
            if (row == -1)
                row = t->rows - 1;
            if (row < 0 || row >= t->rows)
                return FALSE;
            *top = row * t->rowHeight;
            *height = t->rowHeight;
            return TRUE;
        };
        table.DrawMarkerLines = [](HTRACKVIEW, HDC, const RECT* r) { current()->markerStrips.push_back(*r); };
        table.HeadersAllMinimized = [](HTRACKVIEW) -> BOOL { return current()->minimized; };
        // The state is flipped and the call counted separately, so a test can tell that no toggle
        // was sent even though the headers end up minimised either way.
        table.ToggleMinimizeAllHeaders = [](HTRACKVIEW) {
            current()->minimized = !current()->minimized;
            ++current()->toggles;
        };
        // The object is made current before its table is registered, because the scripted
        // functions use current() without checking it for null.
        current() = this;
        Timeline_RegisterServices(&table);
    }
    ~Timeline()
    {
        // The reverse order of the constructor: the scripted functions leave service first, and
        // the pointer they depend on is cleared after that.
        Timeline_RegisterServices(previous);
        current() = nullptr;
    }
};

// The frame's table replaced, for one test, by a copy whose members the
// test sets before it installs it; the one test object is current().
template <class Self> struct FrameOverride {
    // The table in force before this one, put back by the destructor. Overrides that overlap must
    // end in the reverse order of their making, as local variables do, or an older table would be
    // restored over one still in use.
    const FRAMESERVICES* previous = nullptr;
    FRAMESERVICES table{};
    static Self*& current()
    {
        // The template gives each derived type its own pointer, so the lambdas of Filter and those
        // of Menus each find an object of their own type without a cast.
        static Self* s = nullptr;
        return s;
    }
    FrameOverride()
    {
        previous = Frame_RegisterServices(nullptr);
        if (previous)
            table = *previous;
        // At this point the derived part isn't constructed yet. Taking its address is all that may
        // be done with it here; its members must not be touched before the derived constructor
        // runs.
        current() = static_cast<Self*>(this);
    }
    // Installing is a separate step so that the derived constructor can fill in its entries first.
    // From the base constructor until this call no frame table is registered, so a derived
    // constructor must not forget it.
    void install() { Frame_RegisterServices(&table); }
    ~FrameOverride()
    {
        Frame_RegisterServices(previous);
        current() = nullptr;
    }
};

// The frame's message filter, kept as the loops would keep it.
struct Filter : FrameOverride<Filter> {
    // Null while no filter is set. The auto-scroll test reads this to see whether scrolling has
    // started or ended, and calls the function itself in place of a message loop.
    YQMSGFILTER filter = nullptr;
    void* data = nullptr;
    Filter()
    {
        table.SetMessageFilter = [](YQMSGFILTER filter, void* data) -> BOOL {
            Filter* f = current();
            // A second filter is refused while one is held, but null is accepted at any time and
            // clears the slot. After a clear a new filter can be set again.
            if (filter && f->filter)
                return FALSE;
            f->filter = filter;
            f->data = data;
            return TRUE;
        };
        install();
    }
};

// A pane that selects time by dragging, in slot 5 under the ruler.
const tTVPANECLASS kSelectPane = {
    nullptr,
    [](tTRACKVIEW*, tTVPANE* p, RECT* remaining) {
        // The pane takes the full width and a strip 16 pixels high from the top of the space left,
        // then moves that space's top down by the same amount. Without the last step the panes
        // laid out afterwards would cover it.
        p->paneRect.left = remaining->left;
        p->paneRect.top = remaining->top;
        p->paneWidth = remaining->right - remaining->left;
        p->paneHeight = 16;
        remaining->top += 16;
    },
    nullptr, TimeRuler_SelectMessage,
    [](tTRACKVIEW*, tTVPANE* p, HDC dc, const RECT*) {
        RECT r = p->paneRect;
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    },
    nullptr, nullptr, nullptr, nullptr,
};

// The fixture clears the settings before and after each test, because they are shared by the whole
// process and several tests write them. TearDown also runs when an ASSERT leaves a test early, so
// the window is destroyed there and not at the end of each test body.
class TrackViewBarTest : public ::testing::Test {
protected:
    void SetUp() override { appdoubles::clearPrefs(); }
    void TearDown() override
    {
        // Tests that work on the scale alone don't create a window, and then the handle is null.
        if (owner.window)
            DestroyWindow(owner.window);
        appdoubles::clearPrefs();
    }
    HWND make(NANOTIME length, int width = 800, int height = 260)
    {
        // The order matters: setUpOwner prepares the view, the bar kind is set on the prepared
        // view, and createView then builds the panes from it. Tests that need other fields set
        // before creation make these calls themselves instead of using make.
        setUpOwner(owner, length);
        owner.view.timeBar.barKind = 102;
        return createView(owner, width, height);
    }
    std::string box(int n)
    {
        char text[64];
        TrackView_GetPositionBoxText(&owner.view, n, text, sizeof text);
        return text;
    }
    std::string timeText(NANOTIME t, bool noOffset = false)
    {
        // Works on a copy of the view's format, so leaving out the offset for a length doesn't
        // alter the view. Since the type comes from the view, the expected text follows whatever
        // format a test has chosen.
        _yqposfmt f = owner.view.timeFormat;
        if (noOffset)
            f.offset = 0;
        char text[96];
        YqNanoTimeToText(text, &f, t, FALSE);
        return text;
    }
    TestOwner owner;
};

// The boxes are numbered from 1 where their text is asked for and from 0 in the array of
// rectangles, so box(1) belongs to boxes[0].
TEST_F(TrackViewBarTest, PositionBoxShowsCursorSelectionAndPlayPosition)
{
    NEED_DISPLAY();
    ASSERT_TRUE(make(100 * kSecond));
    const RECT bar = owner.view.panes[TVPANE_TIMEBAR]->paneRect;
    ASSERT_FALSE(IsRectEmpty(&bar));
    // 260 is the client height that make passes to createView by default.
    EXPECT_EQ(bar.bottom, 260) << "the bar takes the bottom strip";
    for (const RECT& b : owner.view.timeBar.boxes) {
        EXPECT_FALSE(IsRectEmpty(&b));
        EXPECT_GE(b.top, bar.top);
        EXPECT_LE(b.bottom, bar.bottom);
    }
    // Right to left: box 3 at the right end, then 2, then 1.
    EXPECT_LT(owner.view.timeBar.boxes[0].right, owner.view.timeBar.boxes[1].left);
    EXPECT_LT(owner.view.timeBar.boxes[1].right, owner.view.timeBar.boxes[2].left);

    TrackView_SetCursor(&owner.view, 7 * kSecond, 0);
    EXPECT_EQ(box(1), timeText(7 * kSecond));
    EXPECT_EQ(box(2), "");
    EXPECT_EQ(box(3), "");
    // A selection made leftwards shows its lower end first.
    TrackView_SetSelection(&owner.view, 9 * kSecond, -4 * kSecond, 0);
    // An anchor of 9 s with a length of -4 s covers 5 s to 9 s. The boxes must read start 5 s, end
    // 9 s and length 4 s, without a minus sign.
    EXPECT_EQ(box(1), timeText(5 * kSecond));
    EXPECT_EQ(box(2), timeText(9 * kSecond));
    EXPECT_EQ(box(3), timeText(4 * kSecond, true));
    // The length is shown without the ruler's offset.
    owner.view.timeFormat.offset = 2 * kSecond;
    EXPECT_EQ(box(3), timeText(4 * kSecond, true));
    // The start is a position and moves with the offset of 2 s, so its text must differ from the
    // one made without an offset, while the length above stays the same.
    EXPECT_NE(box(1), timeText(5 * kSecond, true));
    owner.view.timeFormat.offset = 0;
    // Following playback the first box shows the play position.
    TrackView_OnPlayStarted(&owner.view, 5 * kSecond);
    TrackView_SetPlayPosition(&owner.view, 6 * kSecond);
    // The selection from 5 s to 9 s still exists at this point, so the 6 s shown here proves that
    // the play position goes before the selection's start in box 1.
    EXPECT_EQ(box(1), timeText(6 * kSecond));
    TrackView_OnPlayStopped(&owner.view);

    // The picture: each box holds text on the button face.
    EXPECT_EQ(guitest::shoot(owner.window, "trackview_timebar"), "");
    // Each box is looked at 2 pixels inside its border, so the border's own colours can't pass for
    // text. Two colours, face and text, are the least a filled box can have.
    const guitest::Shot shot = guitest::capture(owner.window);
    ASSERT_FALSE(shot.empty());
    for (const RECT& b : owner.view.timeBar.boxes)
        EXPECT_GE(shot.colours(RECT{b.left + 2, b.top + 2, b.right - 2, b.bottom - 2}, 3), 2);
}

TEST_F(TrackViewBarTest, BoxesWidenForLongProjectsAndDropWhenNarrow)
{
    NEED_DISPLAY();
    ASSERT_TRUE(make(10 * kSecond));
    const LONG normal = owner.view.timeBar.boxes[0].right - owner.view.timeBar.boxes[0].left;
    // Samples of a day's length are wider than ten characters.
    owner.view.timeFormat.type = YQPOSFMT_SAMPLES;
    // The cast makes the whole product 64 bits wide. It comes to 8,640,000 s, which at 44100
    // samples a second would be 381,024,000,000 samples, a number of twelve digits.
    owner.view.projectLength = (NANOTIME)24 * 3600 * 100 * kSecond;
    // The format and the length were written straight into the view, which measures nothing by
    // itself, so the boxes get their new width from this call.
    TrackView_Relayout(&owner.view);
    const LONG wide = owner.view.timeBar.boxes[0].right - owner.view.timeBar.boxes[0].left;
    EXPECT_GT(wide, normal);
    EXPECT_EQ(owner.view.timeBar.boxes[2].right - owner.view.timeBar.boxes[2].left, wide);
    // A narrow view keeps only the boxes that fit, from the right.
    SetWindowPos(owner.window, nullptr, 0, 0, wide + 40, 200, SWP_NOMOVE | SWP_NOZORDER);
    // The window is now one box and 40 pixels wide. A box that doesn't fit is given an empty
    // rectangle, which is how the rest of the bar can tell that it isn't there.
    EXPECT_FALSE(IsRectEmpty(&owner.view.timeBar.boxes[2]));
    EXPECT_TRUE(IsRectEmpty(&owner.view.timeBar.boxes[1]));
    EXPECT_TRUE(IsRectEmpty(&owner.view.timeBar.boxes[0]));
}

TEST_F(TrackViewBarTest, TypedTimesChangeTheSelectionAsTheSettingSays)
{
    // A scale without a window is enough here, because the texts are applied directly and nothing
    // is drawn or clicked.
    setUpScale(owner, 1000, 100 * kSecond);
    // With the setting at 0 a typed start or end moves that edge and the other stays. With 1 the
    // range moves and keeps its length: typing the end 8 s for the range 10 s to 15 s gives 3 s to
    // 8 s. Where that would put the start below zero, as with 12 - 15 or 3 - 5, the rows expect an
    // empty selection at the old start.
    struct Case {
        LONG moveSetting;
        int box;
        const char* text;
        NANOTIME anchor, length;  // before
        // FALSE covers two cases: text that can't be read, such as "abc", and a time equal to the
        // one already there, such as 15 s typed into the end of a range that ends at 15 s.
        BOOL changed;
        NANOTIME start, end;  // after, normalised
    } cases[] = {
        {0, 1, "0", 10 * kSecond, 5 * kSecond, TRUE, 0, 15 * kSecond},
        {0, 1, "abc", 10 * kSecond, 5 * kSecond, FALSE, 10 * kSecond, 15 * kSecond},
        {0, 1, "00:00:12.000", 10 * kSecond, 5 * kSecond, TRUE, 12 * kSecond, 15 * kSecond},
        {0, 2, "00:00:20.000", 10 * kSecond, 5 * kSecond, TRUE, 10 * kSecond, 20 * kSecond},
        {0, 3, "00:00:02.000", 10 * kSecond, 5 * kSecond, TRUE, 10 * kSecond, 12 * kSecond},
        {0, 2, "00:00:15.000", 10 * kSecond, 5 * kSecond, FALSE, 10 * kSecond, 15 * kSecond},
        {1, 1, "00:00:20.000", 10 * kSecond, 5 * kSecond, TRUE, 20 * kSecond, 25 * kSecond},
        {1, 2, "00:00:30.000", 10 * kSecond, 5 * kSecond, TRUE, 25 * kSecond, 30 * kSecond},
        {1, 2, "00:00:08.000", 10 * kSecond, 5 * kSecond, TRUE, 3 * kSecond, 8 * kSecond},
        // A typed end equal to the start empties the selection.
        {1, 2, "00:00:10.000", 10 * kSecond, 5 * kSecond, TRUE, 10 * kSecond, 10 * kSecond},
        // An end before the length: the start stays, the end is the typed time.
        {1, 2, "00:00:12.000", 20 * kSecond, 15 * kSecond, TRUE, 20 * kSecond, 20 * kSecond},
        {1, 2, "00:00:03.000", 10 * kSecond, 5 * kSecond, TRUE, 10 * kSecond, 10 * kSecond},
        {1, 2, "00:00:14.000", 10 * kSecond, 0, TRUE, 10 * kSecond, 14 * kSecond},
        {1, 3, "00:00:01.000", 10 * kSecond, 5 * kSecond, TRUE, 10 * kSecond, 11 * kSecond},
    };
    for (const auto& c : cases) {
        appdoubles::setPref<LONG>(10204, c.moveSetting);
        // The selection is set afresh for each row, so no row depends on what the row before it
        // left behind.
        TrackView_SetSelection(&owner.view, c.anchor, c.length, TVSEL_NOHISTORY);
        EXPECT_EQ(TimeBar_ApplyText(&owner.view, c.box, c.text), c.changed) << c.box << " " << c.text;
        NANOTIME start, length;
        // The range is read in its normalised form, start first, because the selection itself may
        // hold a negative length.
        TrackView_GetSelectionRange(&owner.view, &start, &length);
        EXPECT_EQ(start, c.start) << c.moveSetting << " box " << c.box << " " << c.text;
        EXPECT_EQ(start + length, c.end) << c.moveSetting << " box " << c.box << " " << c.text;
    }
}

TEST_F(TrackViewBarTest, EditingABoxInPlace)
{
    NEED_DISPLAY();
    ASSERT_TRUE(make(600 * kSecond));
    TrackView_ScrollTo(&owner.view, 0, 10 * kSecond, 1);
    TrackView_SetCursor(&owner.view, 3 * kSecond, 0);
    ScriptedEdit edits;
    // The answers are used up in order, and a null one stands for a cancelled edit. The cancelled
    // edit is recorded too, which is why the double-click further down is entry 1 of the lists and
    // not entry 0.
    edits.answers = {nullptr, "00:05:00.000"};
    // Cancelled: nothing changes.
    EXPECT_FALSE(TimeBar_EditTime(&owner.view, 1));
    EXPECT_EQ(owner.view.selAnchor, 3 * kSecond);
    // Accepted far outside the view: the view scrolls to show the start.
    owner.calls.clear();
    const RECT b1 = owner.view.timeBar.boxes[0];
    // These four messages are the order in which Windows reports a double-click: the second press
    // comes as WM_LBUTTONDBLCLK in place of a second WM_LBUTTONDOWN.
    mouse(&owner.view, WM_LBUTTONDOWN, b1.left + 5, b1.top + 3, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, b1.left + 5, b1.top + 3);
    mouse(&owner.view, WM_LBUTTONDBLCLK, b1.left + 5, b1.top + 3, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, b1.left + 5, b1.top + 3);
    ASSERT_EQ(edits.rects.size(), 2u) << "a double-click edits the box";
    EXPECT_TRUE(EqualRect(&edits.rects[1], &b1));
    EXPECT_EQ(edits.shown[1], timeText(3 * kSecond));
    EXPECT_EQ(owner.view.selAnchor, 300 * kSecond);
    EXPECT_LE(owner.view.leftTime, 300 * kSecond);
    EXPECT_GT(owner.view.leftTime + owner.view.viewSpan, 300 * kSecond);
    // The view is scrolled so that the new start lies a tenth of the span in from the left. With a
    // span of 10 s and the start at 300 s, the left edge is at 299 s.
    EXPECT_EQ(owner.view.leftTime, 300 * kSecond - owner.view.viewSpan / 10);
    // The call is searched for in the log rather than compared with the whole of it, since the
    // scrolling and the clicks may have logged other calls.
    EXPECT_NE(std::find(owner.calls.begin(), owner.calls.end(), "SelectionChanged(0x23)"), owner.calls.end());
    // The box commands reach the same editing.
    edits.answers = {"00:00:01.000"};
    // This command edits the length box, so the text of 1 s becomes the length of a selection that
    // was empty until now. The unknown command after it must answer 0.
    EXPECT_TRUE(TimeBar_Command(&owner.view, owner.view.panes[TVPANE_TIMEBAR], 40582));
    EXPECT_EQ(owner.view.selLength, 1 * kSecond);
    EXPECT_EQ(TimeBar_Command(&owner.view, owner.view.panes[TVPANE_TIMEBAR], 40000), 0);
}

// An owner that logs the commands its buttons send.
struct CommandLog {
    // The owner's Command entry is a plain function pointer and can't capture a local list, so the
    // log is static. It keeps its contents from one step to the next, hence the clear() before
    // each step that is counted.
    static std::vector<std::pair<int, int>>& log()
    {
        static std::vector<std::pair<int, int>> l;
        return l;
    }
};

TEST_F(TrackViewBarTest, RepeatButtonsSendWhileHeldAndOnlyReleaseOverThemCounts)
{
    NEED_DISPLAY();
    // make can't be used here, because the owner's operations and the buttons must be in place
    // before the window is created.
    setUpOwner(owner, 100 * kSecond);
    tTVOWNEROPS ops = kOwnerOps;
    ops.Command = [](tTRACKVIEW*, WPARAM w, LPARAM) -> LRESULT {
        // The low word of the parameter is the command and the high word tells why it was sent.
        // The checks below meet 2 for the press, 0x2A for a repeat and 3 for the release.
        CommandLog::log().push_back({LOWORD(w), HIWORD(w)});
        return 0;
    };
    owner.view.ownerOps = &ops;
    const LONG commands[] = {40307, 40100};
    owner.view.timeBar.buttonCount = 2;
    for (int i = 0; i < 2; ++i) {
        owner.view.timeBar.buttons[i].command = commands[i];
        owner.view.timeBar.buttons[i].state = TVBTN_ENABLED;
    }
    ASSERT_TRUE(createView(owner, 800, 240));
    // The test gave the buttons a command and a state but no style, so the repeat style must have
    // come from the view's own setup, which chooses it by the command.
    EXPECT_TRUE(owner.view.timeBar.buttons[0].style & TVBTNS_REPEAT) << "Skip Forward repeats";
    EXPECT_FALSE(owner.view.timeBar.buttons[1].style & TVBTNS_REPEAT);
    const RECT skip = owner.view.timeBar.buttons[0].rect;
    ASSERT_FALSE(IsRectEmpty(&skip));
    // The pointer rests on the button (moves under capture reach the bar).
    POINT on{skip.left + 4, skip.top + 4};
    ClientToScreen(owner.window, &on);
    SetCursorPos(on.x, on.y);
    CommandLog::log().clear();
    mouse(&owner.view, WM_LBUTTONDOWN, skip.left + 4, skip.top + 4, MK_LBUTTON);
    // The repeats come from a timer, so messages have to be pumped while the button is held.
    // Without this the log would hold just the press and the release.
    pump(400);
    mouse(&owner.view, WM_LBUTTONUP, skip.left + 4, skip.top + 4);
    const auto& log = CommandLog::log();
    // The least number accepted: the press, two repeats and the release. The loop below leaves out
    // the first and the last entry, which carry codes of their own.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(log.front(), std::make_pair(40307, 2));
    EXPECT_EQ(log.back(), std::make_pair(40307, 3));
    for (size_t i = 1; i + 1 < log.size(); ++i)
        EXPECT_EQ(log[i], std::make_pair(40307, 0x2A)) << i;
    // The upper limit is the press and the release, 400 / 75 = 5 repeats and one spare for a pump
    // that runs long, so 8 in all.
    EXPECT_LE(log.size(), 2u + 400 / 75 + 1);
    // Pressed, moved off and released outside: no command.
    CommandLog::log().clear();
    const RECT other = owner.view.timeBar.buttons[1].rect;
    mouse(&owner.view, WM_LBUTTONDOWN, other.left + 4, other.top + 4, MK_LBUTTON);
    mouse(&owner.view, WM_MOUSEMOVE, other.left + 4, other.top - 30, MK_LBUTTON);
    // Moving off the button clears the pressed part, and that is what makes the release that
    // follows send nothing.
    EXPECT_EQ(owner.view.timeBar.pressedPart, 0u);
    mouse(&owner.view, WM_LBUTTONUP, other.left + 4, other.top - 30);
    EXPECT_TRUE(CommandLog::log().empty());
    mouse(&owner.view, WM_LBUTTONDOWN, other.left + 4, other.top + 4, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, other.left + 4, other.top + 4);
    // A button without the repeat style sends nothing at the press and a single command with code
    // 3 at the release, so the log holds exactly one entry.
    EXPECT_EQ(CommandLog::log(), (std::vector<std::pair<int, int>>{{40100, 3}}));
    // The boxes' tooltip names what box 1 shows.
    const RECT b1 = owner.view.timeBar.boxes[0];
    TrackView_UpdateHitTest(&owner.view, b1.left + 3, b1.top + 3);
    EXPECT_STREQ(owner.view.tipText, "Cursor Position (Ctrl+G)");
    EXPECT_TRUE(owner.view.flags & TVF_TIPACTIVE);
    TrackView_SetSelection(&owner.view, 1 * kSecond, kSecond, 0);
    TrackView_UpdateHitTest(&owner.view, b1.left + 4, b1.top + 3);
    EXPECT_STREQ(owner.view.tipText, "Selection Start (Ctrl+G)");
    // Moving to a part without a tip switches the tooltip off.
    TrackView_UpdateHitTest(&owner.view, 300, owner.view.dataRect.top + 20);
    EXPECT_FALSE(owner.view.flags & TVF_TIPACTIVE);
}

TEST_F(TrackViewBarTest, FormatCommandsAndTheRulerOffset)
{
    NEED_DISPLAY();
    ASSERT_TRUE(make(100 * kSecond));
    tTVPANE* ruler = owner.view.panes[TVPANE_RULER];
    // The answer is 1 for a format command the function carries out. The bar takes the same family
    // of commands, and 40549 shows the other case: the answer is 0 and the format stays.
    EXPECT_EQ(TimeRuler_FormatCommand(&owner.view, ruler, 40550), 1);
    EXPECT_EQ(owner.view.timeFormat.type, YQPOSFMT_SAMPLES);
    EXPECT_EQ(TimeBar_Command(&owner.view, owner.view.panes[TVPANE_TIMEBAR], 40552), 1);
    EXPECT_EQ(owner.view.timeFormat.type, YQPOSFMT_SECONDS);
    EXPECT_EQ(TimeRuler_FormatCommand(&owner.view, ruler, 40549), 0);
    EXPECT_EQ(owner.view.timeFormat.type, YQPOSFMT_SECONDS);
    owner.view.timeFormat.type = YQPOSFMT_TIME;
    // The cursor at 30 s is made to read 0: every label moves by 30 s.
    TrackView_SetCursor(&owner.view, 30 * kSecond, 0);
    EXPECT_TRUE(TimeRuler_ApplyOffsetText(&owner.view, "0"));
    // The offset is the cursor's time less the typed time, here 30 - 0 = 30 s. Labels are the time
    // less the offset, so 40 s is labelled 10 s in the check below.
    EXPECT_EQ(owner.view.timeFormat.offset, 30 * kSecond);
    EXPECT_EQ(box(1), timeText(0, true));
    char label[64];
    TimeRuler_FormatLabel(&owner.view, label, 40 * kSecond, FALSE);
    EXPECT_EQ(std::string(label), timeText(10 * kSecond, true));
    EXPECT_FALSE(TimeRuler_ApplyOffsetText(&owner.view, "0")) << "unchanged";
    // A ruler of sample counts labels a count as its time.
    char samples[64];
    owner.view.timeFormat.sampleRate = 48000;
    // 48000 * 50 samples at the rate of 48000 set just above are 50 s, so both functions must
    // write the same label, with the same offset applied.
    TimeRuler_FormatSampleLabel(&owner.view, samples, 48000 * 50, FALSE);
    TimeRuler_FormatLabel(&owner.view, label, 50 * kSecond, FALSE);
    EXPECT_STREQ(samples, label);
    // The edit in place: the same through the frame's edit.
    ScriptedEdit edits;
    edits.answers = {"00:00:05.000"};
    TimeRuler_SetTimeAtCursor(&owner.view, ruler);
    ASSERT_EQ(edits.rects.size(), 1u);
    // The edit field has to stay inside the ruler's pane. The typed 5 s at the cursor's 30 s then
    // makes the offset 30 - 5 = 25 s, replacing the old offset and not adding to it.
    EXPECT_GE(edits.rects[0].top, ruler->paneRect.top);
    EXPECT_LE(edits.rects[0].right, ruler->paneRect.right);
    EXPECT_EQ(owner.view.timeFormat.offset, 25 * kSecond);
    // The format menu exists with the current format checked.
    HMENU menu = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(120));
    ASSERT_TRUE(menu);
    // The submenu belongs to the loaded menu, so destroying the menu at the end frees it as well.
    // The count of 13 includes separators, as GetMenuItemCount does.
    HMENU formats = GetSubMenu(menu, 0);
    EXPECT_EQ(GetMenuItemCount(formats), 13);
    DestroyMenu(menu);
}

namespace {

// A white memory picture the size of a window's client area.
struct WhiteCanvas {
    // The drawing functions are pointed at this picture instead of the screen, so other windows
    // can't disturb the pixels. It has the client area's size, which lets window coordinates be
    // used in it unchanged.
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    WhiteCanvas(HWND window, int width, int height)
    {
        HDC screen = GetDC(window);
        dc = CreateCompatibleDC(screen);
        // The bitmap is made from the window's device context and not from the new memory one. A
        // fresh memory context holds a monochrome bitmap of one pixel, and a bitmap compatible
        // with it would be monochrome too.
        bitmap = CreateCompatibleBitmap(screen, width, height);
        old = SelectObject(dc, bitmap);
        ReleaseDC(window, screen);
        // A new bitmap's contents are undefined. Filling it with white first means that any pixel
        // of another colour was drawn by the code under test.
        PatBlt(dc, 0, 0, width, height, WHITENESS);
    }
    ~WhiteCanvas()
    {
        // A bitmap can't be deleted while it is selected into a device context, so the old object
        // goes back first, then the bitmap and the context are deleted.
        SelectObject(dc, old);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

}  // namespace

TEST_F(TrackViewBarTest, GridLinesFollowTheRulerTicks)
{
    NEED_DISPLAY();
    ASSERT_TRUE(make(120 * kSecond));
    TrackView_ScrollTo(&owner.view, 0, 20 * kSecond, 1);
    appdoubles::setPref<LONG>(10190, 1);
    appdoubles::setPref<LONG>(10062, 1);  // solid lines
    const RECT data = owner.view.dataRect;
    WhiteCanvas canvas(owner.window, owner.view.clientWidth, owner.view.clientHeight);
    HDC dc = canvas.dc;
    TimeRuler_DrawTickLines(&owner.view, dc, &data);
    const double step = owner.view.gridInterval;
    EXPECT_GT(step, 0);
    EXPECT_EQ(owner.view.gridStep, step) << "grid setting 0 takes the ruler's step";
    // One row of pixels is enough here because the lines are solid and cross it without gaps.
    const int y = data.top + 5;
    int lines = 0;
    for (int x = data.left; x < data.right; ++x) {
        if (GetPixel(dc, x, y) != RGB(255, 255, 255)) {
            ++lines;
            // Each coloured column is turned back into a time and measured in grid steps. The
            // result must lie near a whole number, within two pixels' worth of time, since a line
            // is drawn at a whole pixel. At 25 ms a pixel and a step of 1 s the allowance is 0.05.
            const NANOTIME t = TrackView_XToTime(&owner.view, x);
            const double k = (double)t / step;
            EXPECT_NEAR(k, floor(k + 0.5), 2 * owner.view.timePerPixel / step) << "line at x " << x;
        }
    }
    // Without a least number of lines an empty picture would pass, because the loop checks nothing
    // when no line is found.
    EXPECT_GE(lines, 3);
}

// The data area's grid: lines at multiples of the grid setting, dotted
// or solid; lines closer than "Minimum visible grid" are left out in the
// dotted style and thinned in the solid one.
TEST_F(TrackViewBarTest, GridLinesAtTheGridStepNoCloserThanTheMinimum)
{
    NEED_DISPLAY();
    ASSERT_TRUE(make(120 * kSecond));
    TrackView_ScrollTo(&owner.view, 0, 20 * kSecond, 1);
    const double perPixel = owner.view.timePerPixel;
    ASSERT_GT(perPixel, 0);
    const RECT data = owner.view.dataRect;
    // Three pixels is below the minimum of 9 that is set next, so this grid is too close to be
    // drawn in full, while the grid of one second is far enough apart.
    const NANOTIME close = (NANOTIME)(perPixel * 3);  // three pixels apart
    appdoubles::setPref<LONG>(10194, 9);
    struct {
        bool solid;
        NANOTIME grid;
        bool drawn;
    } cases[] = {{false, kSecond, true}, {true, kSecond, true}, {false, close, false}, {true, close, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.solid ? "solid" : "dotted") + " grid " + std::to_string(c.grid));
        appdoubles::setPref<LONG>(10190, c.solid);
        appdoubles::setPref<LONG>(10062, c.solid);
        owner.view.gridSetting = c.grid;
        // The grid setting was written directly into the view, so the step derived from it must be
        // worked out again before drawing.
        owner.view.gridStep = TrackView_GetGridStep(&owner.view, c.grid);
        WhiteCanvas canvas(owner.window, owner.view.clientWidth, owner.view.clientHeight);
        HDC dc = canvas.dc;
        TrackView_DrawGridLines(&owner.view, dc, &data);
        std::vector<int> lines;
        for (int x = data.left; x < data.right; ++x) {
            // Four rows are looked at for each column, because a dotted line may have a gap in any
            // single row and would then be missed.
            bool marked = false;
            for (int y = data.top + 4; y < data.top + 8; ++y)
                marked = marked || GetPixel(dc, x, y) != RGB(255, 255, 255);
            if (marked)
                lines.push_back(x);
        }
        if (!c.drawn) {
            EXPECT_TRUE(lines.empty()) << lines.size() << " lines closer than the minimum";
        } else {
            EXPECT_GE(lines.size(), 3u);
            for (size_t i = 0; i < lines.size(); ++i) {
                const double k = (double)TrackView_XToTime(&owner.view, lines[i]) / (double)c.grid;
                // Thinned lines must still stand on the grid. The check uses the grid setting
                // itself, so leaving out lines is accepted but moving them is not.
                EXPECT_NEAR(k, floor(k + 0.5), 2 * perPixel / (double)c.grid) << "line at x " << lines[i];
                if (i > 0) {
                    // With the grid three pixels apart and the minimum 9, at most every third line
                    // may remain.
                    EXPECT_GE(lines[i] - lines[i - 1], 9) << "lines at " << lines[i - 1] << " and " << lines[i];
                }
            }
        }
    }
}

TEST(TrackViewLabelRuler, ScaleDivisionsAndLabels)
{
    // Full scale from the centre: half the lane at level 1 of... each two
    // levels halve the divisor.
    EXPECT_EQ(LabelRuler_FullScale(200, 0), 100);
    // The expected values for a lane of 200 are 200 divided by 2, 1.5, 1 and 0.5 for the levels 0,
    // 1, 2 and 4. Level 1 gives 133.3, which is cut to 133.
    EXPECT_EQ(LabelRuler_FullScale(200, 2), 200);
    EXPECT_EQ(LabelRuler_FullScale(200, 1), 133);
    EXPECT_EQ(LabelRuler_FullScale(200, 4), 400);
    // Each row gives the full scale and text height in pixels and the expected number of
    // divisions. The spacing stays above the text height: 100 pixels in 4 parts leaves 25 for text
    // of 13, and 1500 takes 50 parts of 30. The number ends at 100, even at 20000 pixels where
    // more would fit.
    struct { LONG full, text, divisions; } cases[] = {
        {300, 13, 10}, {100, 13, 4}, {30, 13, 1}, {20000, 13, 100}, {4000, 13, 100}, {1500, 13, 50},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LabelRuler_Divisions(c.full, c.text), c.divisions) << c.full;
    char text[32];
    // In dB mode a percentage p is shown as 20 * log10(p / 100): 50 gives -6.02 and so "-6.0", 10
    // gives "-20.0". Zero has no logarithm and gets a text of its own.
    LabelRuler_FormatLabel(50, TRUE, text, sizeof text);
    EXPECT_STREQ(text, "-6.0");
    LabelRuler_FormatLabel(10, TRUE, text, sizeof text);
    EXPECT_STREQ(text, "-20.0");
    LabelRuler_FormatLabel(0, TRUE, text, sizeof text);
    EXPECT_STREQ(text, "-Inf");
    LabelRuler_FormatLabel(25, FALSE, text, sizeof text);
    EXPECT_STREQ(text, "25");
}

TEST_F(TrackViewBarTest, LabelRulerPicture)
{
    NEED_DISPLAY();
    setUpOwner(owner, 100 * kSecond);
    owner.view.panes[9]->paneClass = &LabelRuler_PaneClass;
    owner.view.panes[9]->data[0] = 2;
    ASSERT_TRUE(createView(owner, 600, 300));
    TrackView_ScrollTo(&owner.view, 0, 10 * kSecond, 1);
    const RECT r = owner.view.panes[9]->paneRect;
    ASSERT_FALSE(IsRectEmpty(&r));
    EXPECT_EQ(owner.view.dataRect.left, r.right);
    // The mode isn't part of the view but shared by all label rulers, so the test sets it back at
    // its end.
    LabelRuler_SetDbMode(TRUE);
    EXPECT_EQ(guitest::shoot(owner.window, "trackview_labelruler_db"), "");
    const guitest::Shot shot = guitest::capture(owner.window);
    // Mark lines at the right edge, two lanes' worth.
    int marks = 0;
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
    // A COLORREF keeps red in its lowest byte, while the captured pixels keep blue there. The
    // channels are put in the picture's order before the two are compared.
    const uint32_t tick = (GetRValue(frame) << 16) | (GetGValue(frame) << 8) | GetBValue(frame);
    for (int y = owner.view.dataRect.top; y < owner.view.dataRect.top + owner.view.dataHeight; ++y)
        if (shot.at(r.right - 3, y) == tick)
            ++marks;
    EXPECT_GE(marks, 6);
    EXPECT_GE(shot.colours(RECT{r.left + 2, owner.view.dataRect.top, r.right - 6, owner.view.dataRect.bottom}, 3), 2);
    LabelRuler_SetDbMode(FALSE);
}

TEST_F(TrackViewBarTest, DragSelectsSnappedTimesAndClicksPlaceTheCursor)
{
    NEED_DISPLAY();
    Timeline timeline;
    timeline.grid = kSecond;
    setUpOwner(owner, 100 * kSecond);
    // The pane's class has to be set before the window is created, so that the layout gives the
    // pane its strip; the check for an empty rectangle below relies on it.
    owner.view.panes[5]->paneClass = &kSelectPane;
    ASSERT_TRUE(createView(owner, 800, 240));
    TrackView_ScrollTo(&owner.view, 0, 20 * kSecond, 1);
    const RECT p = owner.view.panes[5]->paneRect;
    ASSERT_FALSE(IsRectEmpty(&p));
    const int y = p.top + 5;
    auto xAt = [&](double seconds) { return TrackView_TimeToX(&owner.view, (NANOTIME)(seconds * kSecond)); };
    // A click places the cursor on the grid.
    mouse(&owner.view, WM_LBUTTONDOWN, xAt(3.3), y, MK_LBUTTON);
    // Mode 16 means pressed but not yet moved. It turns to 17 once the mouse has moved far enough,
    // and a release while it is still 16 places the cursor instead of selecting.
    EXPECT_EQ(owner.view.dragMode, 16);
    mouse(&owner.view, WM_LBUTTONUP, xAt(3.3), y);
    EXPECT_EQ(owner.view.selAnchor, 3 * kSecond);
    EXPECT_EQ(owner.view.selLength, 0);
    EXPECT_EQ(owner.view.dragMode, 0);
    EXPECT_NE(GetCapture(), owner.window);
    // A drag selects between snapped times, the cursor at the moving end.
    owner.calls.clear();
    mouse(&owner.view, WM_LBUTTONDOWN, xAt(5.2), y, MK_LBUTTON);
    mouse(&owner.view, WM_MOUSEMOVE, xAt(7.0), y, MK_LBUTTON);
    EXPECT_EQ(owner.view.dragMode, 17);
    mouse(&owner.view, WM_MOUSEMOVE, xAt(9.7), y, MK_LBUTTON);
    // The press at 5.2 s snaps to 5 s and the pointer at 9.7 s to 10 s. The anchor is the moving
    // end, so it reads 10 s and the length is -5 s, although the drag went to the right.
    EXPECT_EQ(owner.view.selAnchor, 10 * kSecond);
    EXPECT_EQ(owner.view.selLength, -5 * kSecond);
    EXPECT_TRUE(owner.view.flags & TVF_SELDRAG);
    mouse(&owner.view, WM_LBUTTONUP, xAt(9.7), y);
    EXPECT_FALSE(owner.view.flags & TVF_SELDRAG);
    EXPECT_EQ(owner.view.loopStart, 5 * kSecond) << "the loop region follows";
    EXPECT_EQ(owner.view.loopLength, 5 * kSecond);
    // A drag cancelled with loop-follows 1 collapses and restores the loop.
    appdoubles::setPref<LONG>(10158, 1);
    TrackView_SetLoopRegion(&owner.view, 1 * kSecond, 2 * kSecond);
    mouse(&owner.view, WM_LBUTTONDOWN, xAt(12), y, MK_LBUTTON);
    mouse(&owner.view, WM_MOUSEMOVE, xAt(16), y, MK_LBUTTON);
    // The loop region already follows while the button is held, which is why a cancelled drag has
    // something to restore.
    EXPECT_EQ(owner.view.loopStart, 12 * kSecond);
    // WM_CANCELMODE ends the drag as Windows does when a dialog takes over. The selection
    // collapses to its moving end, 16 s, and the loop returns to the 1 s and 2 s it had before the
    // press. The capture must be given up as well.
    SendMessageA(owner.window, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(owner.view.selLength, 0);
    EXPECT_EQ(owner.view.selAnchor, 16 * kSecond);
    EXPECT_EQ(owner.view.loopStart, 1 * kSecond);
    EXPECT_EQ(owner.view.loopLength, 2 * kSecond);
    EXPECT_EQ(owner.view.dragMode, 0);
    EXPECT_NE(GetCapture(), owner.window);
}

// Real input: the mouse and the keyboard through the system's input queue.
void sendMouse(HWND w, int x, int y, DWORD flags)
{
    POINT pt{x, y};
    ClientToScreen(w, &pt);
    INPUT in{};
    in.type = INPUT_MOUSE;
    // Absolute mouse input is measured from 0 to 65535 over the primary screen whatever its size.
    // Dividing by the size less one maps the last pixel to 65535: at a width of 1920, x 1919 gives
    // 65535. MulDiv keeps the product from overflowing and rounds.
    in.mi.dx = MulDiv(pt.x, 65535, GetSystemMetrics(SM_CXSCREEN) - 1);
    in.mi.dy = MulDiv(pt.y, 65535, GetSystemMetrics(SM_CYSCREEN) - 1);
    in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
    SendInput(1, &in, sizeof in);
    // SendInput merely queues the event, so the messages must be pumped before a test can see any
    // effect.
    pump(60);
}
void sendKey(WORD vk)
{
    // The press and the release go in with one call, so that no other input can come between them.
    // The two entries differ in the key-up flag alone.
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof in[0]);
    pump(60);
}

TEST_F(TrackViewBarTest, RealInputDragsASelectionAndTheKeysReachTheHost)
{
    NEED_DISPLAY();
    Timeline timeline;
    timeline.grid = kSecond;
    setUpOwner(owner, 100 * kSecond);
    owner.view.panes[5]->paneClass = &kSelectPane;
    ASSERT_TRUE(createView(owner, 800, 240));
    // Real keys go to the focus window of the foreground thread, so both must be set or the space
    // keys would end up elsewhere.
    SetForegroundWindow(owner.window);
    SetFocus(owner.window);
    TrackView_ScrollTo(&owner.view, 0, 20 * kSecond, 1);
    pump(100);
    const int y = owner.view.panes[5]->paneRect.top + 6;
    auto xAt = [&](double seconds) { return TrackView_TimeToX(&owner.view, (NANOTIME)(seconds * kSecond)); };
    // A move without a button comes first, so the window has seen the pointer over the pane before
    // the press. The drag then runs in two moves, to 4.0 s and 6.8 s, and the ends snap from 2.2
    // to 2 s and from 6.8 to 7 s.
    sendMouse(owner.window, xAt(2.2), y, 0);
    sendMouse(owner.window, xAt(2.2), y, MOUSEEVENTF_LEFTDOWN);
    sendMouse(owner.window, xAt(4.0), y, 0);
    sendMouse(owner.window, xAt(6.8), y, 0);
    sendMouse(owner.window, xAt(6.8), y, MOUSEEVENTF_LEFTUP);
    NANOTIME start, length;
    TrackView_GetSelectionRange(&owner.view, &start, &length);
    EXPECT_EQ(start, 2 * kSecond);
    EXPECT_EQ(length, 5 * kSecond);
    EXPECT_EQ(owner.view.selAnchor, 7 * kSecond) << "the cursor at the moving end";
    EXPECT_EQ(GetFocus(), owner.window);
    EXPECT_EQ(guitest::shoot(owner.window, "trackview_dragged_selection"), "");
    owner.calls.clear();
    // The first space stops and then plays, the second finds playback running and just stops.
    // Hence three calls for two keys.
    sendKey(VK_SPACE);
    sendKey(VK_SPACE);
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"Stop(0)", "Play(0)", "Stop(0)"}));
    // The box texts follow the selection.
    EXPECT_EQ(box(2), timeText(7 * kSecond));
}

TEST_F(TrackViewBarTest, DoubleClickSelectsBetweenMarkersTripleClickTheProject)
{
    NEED_DISPLAY();
    Timeline timeline;
    // The grid is left at 0, so times aren't snapped and the ranges below come from the markers
    // alone.
    timeline.markers = {4 * kSecond, 8 * kSecond, 15 * kSecond};
    setUpOwner(owner, 100 * kSecond);
    owner.view.panes[5]->paneClass = &kSelectPane;
    ASSERT_TRUE(createView(owner, 800, 240));
    TrackView_ScrollTo(&owner.view, 0, 20 * kSecond, 1);
    const int y = owner.view.panes[5]->paneRect.top + 5;
    const int x = TrackView_TimeToX(&owner.view, 6 * kSecond);
    mouse(&owner.view, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, x, y);
    mouse(&owner.view, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
    NANOTIME start, length;
    TrackView_GetSelectionRange(&owner.view, &start, &length);
    // The point at 6 s lies between the markers at 4 s and 8 s, which become the ends of the
    // selection.
    EXPECT_EQ(start, 4 * kSecond);
    EXPECT_EQ(length, 4 * kSecond);
    // Dragging on from a double-click extends by whole marker ranges.
    mouse(&owner.view, WM_MOUSEMOVE, TrackView_TimeToX(&owner.view, 10 * kSecond), y, MK_LBUTTON);
    // 10 s lies between the markers at 8 s and 15 s. The selection grows by that whole range, from
    // 4 s to 15 s, and doesn't end at the pointer.
    mouse(&owner.view, WM_LBUTTONUP, TrackView_TimeToX(&owner.view, 10 * kSecond), y);
    TrackView_GetSelectionRange(&owner.view, &start, &length);
    EXPECT_EQ(start, 4 * kSecond);
    EXPECT_EQ(start + length, 15 * kSecond);
    // The third click of a triple click selects everything.
    mouse(&owner.view, WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    // Windows has no message for a triple click. The third press arrives as a plain
    // WM_LBUTTONDOWN, so the view must recognise it from the double-click before it.
    mouse(&owner.view, WM_LBUTTONUP, x, y);
    TrackView_GetSelectionRange(&owner.view, &start, &length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 100 * kSecond);
    // Ctrl with a double-click also selects everything.
    TrackView_SetCursor(&owner.view, 0, 0);
    // The cursor was put at 0 with no length just before, so a length of 100 s can come from this
    // click alone. No release is sent after it, yet the capture must not be held.
    mouse(&owner.view, WM_LBUTTONDBLCLK, x, y, MK_LBUTTON | MK_CONTROL);
    TrackView_GetSelectionRange(&owner.view, &start, &length);
    EXPECT_EQ(length, 100 * kSecond);
    EXPECT_NE(GetCapture(), owner.window);
}

TEST_F(TrackViewBarTest, EdgeAutoScrollRunsFromTheLoopFilter)
{
    NEED_DISPLAY();
    Filter filter;
    appdoubles::setPref<LONG>(10205, 100);
    setUpOwner(owner, 600 * kSecond);
    owner.view.panes[5]->paneClass = &kSelectPane;
    ASSERT_TRUE(createView(owner, 800, 240));
    TrackView_ScrollTo(&owner.view, 100 * kSecond, 20 * kSecond, 1);
    const RECT p = owner.view.panes[5]->paneRect;
    const int y = p.top + 5;
    mouse(&owner.view, WM_LBUTTONDOWN, 300, y, MK_LBUTTON);
    mouse(&owner.view, WM_MOUSEMOVE, 400, y, MK_LBUTTON);
    EXPECT_EQ(filter.filter, nullptr) << "inside the pane: no auto-scroll";
    // Within 5 pixels of the right edge it starts.
    mouse(&owner.view, WM_MOUSEMOVE, p.right - 2, y, MK_LBUTTON);
    ASSERT_NE(filter.filter, nullptr);
    EXPECT_TRUE(owner.view.autoScrollFlags & TVAS_RUNNING);
    // The steps below are given made-up times counted from this tick, so the distances scrolled
    // don't depend on how fast the test runs.
    const DWORD t0 = owner.view.autoScrollLastTick;
    const NANOTIME left0 = owner.view.leftTime;
    // 100 ms at 23 pixels beyond: 100 * 100 / 2000 * 23 = 115 pixels.
    const POINT beyond{p.right - 5 + 23, y};
    // The distance is measured from the start of the edge zone, 5 pixels inside the pane's right
    // side, so the point at p.right + 18 counts as 23 pixels beyond.
    ASSERT_TRUE(TrackView_AutoScrollStep(&owner.view, t0 + 100, beyond));
    const double perPixel = owner.view.timePerPixel;
    EXPECT_NEAR((double)(owner.view.leftTime - left0) / perPixel, 115, 1);
    // The selection's moving end followed to the data area's right edge.
    EXPECT_EQ(owner.view.selAnchor, TrackView_XToTime(&owner.view, owner.view.dataRect.right - 1));
    // A right click turns on the slower mode: a quarter of the step.
    MSG right{owner.window, WM_RBUTTONDOWN, 0, 0, 0, {0, 0}};
    // The filter is called by hand, as a message loop would do for each message. FALSE means it
    // has taken note of the click but leaves the message to be dispatched.
    EXPECT_FALSE(filter.filter(&right, filter.data)) << "the message goes on";
    const NANOTIME left1 = owner.view.leftTime;
    ASSERT_TRUE(TrackView_AutoScrollStep(&owner.view, t0 + 200, beyond));
    // A quarter of 115 pixels is 28.75, which accounts for the 29 with its allowance of one pixel.
    EXPECT_NEAR((double)(owner.view.leftTime - left1) / perPixel, 29, 1);
    // Nothing happens without time passing; back inside, it stops.
    EXPECT_TRUE(TrackView_AutoScrollStep(&owner.view, t0 + 200, beyond));
    // At x 400 the pointer is inside the pane again. The step answers FALSE and removes the
    // filter, so the next move to the edge can install it anew.
    EXPECT_FALSE(TrackView_AutoScrollStep(&owner.view, t0 + 300, POINT{400, y}));
    EXPECT_EQ(filter.filter, nullptr);
    // At the project's end scrolling right stops by itself.
    mouse(&owner.view, WM_MOUSEMOVE, p.right - 3, y, MK_LBUTTON);
    ASSERT_NE(filter.filter, nullptr);
    TrackView_ScrollTo(&owner.view, 580 * kSecond, 20 * kSecond, 1);
    // A span of 20 s from 580 s ends exactly at the project's 600 s, so there is nothing left to
    // scroll to. The last tick is read again because the auto-scroll was restarted after t0.
    EXPECT_FALSE(TrackView_AutoScrollStep(&owner.view, owner.view.autoScrollLastTick + 50, beyond));
    EXPECT_EQ(filter.filter, nullptr);
    mouse(&owner.view, WM_LBUTTONUP, p.right - 2, y);
}

TEST_F(TrackViewBarTest, VerticalMappingLevelsAndRows)
{
    NEED_DISPLAY();
    Timeline timeline;
    timeline.rowHeight = 50;
    timeline.rows = 40;
    setUpOwner(owner, 100 * kSecond);
    ASSERT_TRUE(createView(owner, 600, 300));
    const LONG h = owner.view.vScaleHeight;
    // The span for a level is the height * 512 / (21 + level), so level 0 divides by 21 and level
    // 11 by 32. Negative levels count as 0.
    struct { LONG level, span; } levels[] = {{0, h * 512 / 21}, {11, h * 512 / 32}, {-4, h * 512 / 21}};
    for (const auto& c : levels)
        EXPECT_EQ(TrackView_VLevelToSpan(&owner.view, c.level), c.span) << c.level;
    EXPECT_EQ(TrackView_VSpanToLevel(&owner.view, h * 512 / 32), 11);
    EXPECT_EQ(TrackView_VSpanToLevel(&owner.view, 0), 0);
    // The divisor can't grow beyond the height itself, which makes h - 21 the highest level. A
    // span of 0 can't be divided by and gives level 0.
    EXPECT_EQ(TrackView_VSpanToLevel(&owner.view, 1), h - 21) << "capped";
    // The content height comes from the rows; the view starts at a row top.
    TrackView_SetContentHeight(&owner.view, 2000);
    EXPECT_EQ(owner.view.contentHeight, 2000);
    TrackView_SetVerticalScroll(&owner.view, 333, owner.view.dataHeight, 0);
    // The asked offset 333 lies in row 6, whose top is 6 * 50 = 300, so the view starts there.
    EXPECT_EQ(owner.view.vScroll, 300);
    EXPECT_EQ(owner.view.firstRow, 6);
    EXPECT_EQ(owner.view.topRowHeight, 50);
    // Offsets past the end are pulled back; spans are at least the data height.
    TrackView_SetVerticalScroll(&owner.view, 5000, 10, 0);
    // The span asked for was 10, less than the data area shows, and is raised. The offset 5000
    // lies beyond the 2000 of content; it is pulled back and still has to stand on a row's top.
    EXPECT_EQ(owner.view.vSpan, owner.view.dataHeight);
    EXPECT_LE(owner.view.vScroll + owner.view.vSpan, 2000);
    EXPECT_EQ(owner.view.vScroll % 50, 0);
    // A row below the view is scrolled up just enough, one above to the top.
    TrackView_SetVerticalScroll(&owner.view, 0, owner.view.dataHeight, 0);
    EXPECT_TRUE(TrackView_EnsureTrackVisible(&owner.view, 20, FALSE));
    // Row 20 reaches from 1000 to 1050. The lower edge of the view, its offset plus its height in
    // content units, must come to 1050 = 21 * 50, so the row is just fully shown. Row 2 lies above
    // that and is brought to the top at 100.
    EXPECT_EQ(owner.view.vScroll + (LONG)(owner.view.dataHeight * owner.view.vUnitsPerPixel), 21 * 50);
    EXPECT_TRUE(TrackView_EnsureTrackVisible(&owner.view, 2, FALSE));
    EXPECT_EQ(owner.view.vScroll, 100);
    EXPECT_FALSE(TrackView_EnsureTrackVisible(&owner.view, 2, FALSE)) << "already shown";
    owner.view.dragMode = 17;
    EXPECT_FALSE(TrackView_EnsureTrackVisible(&owner.view, 30, TRUE)) << "not during a drag";
    owner.view.dragMode = 0;
    // Vertical zoom keeps its level through a resize.
    timeline.rows = 400;
    TrackView_SetContentHeight(&owner.view, 20000);
    EXPECT_GT(owner.view.vZoomLevelMax, 3);
    // This argument is a special value, not a count of steps: it goes straight to level 0, where
    // the span is the largest. The call after it uses -3, and three steps in from level 0 give
    // level 3.
    EXPECT_TRUE(TrackView_ZoomStep(&owner.view, 0, (LONG)0x80000001));
    EXPECT_EQ(owner.view.vZoomLevel, 0) << "everything";
    EXPECT_EQ(owner.view.vSpan, TrackView_VLevelToSpan(&owner.view, 0));
    EXPECT_TRUE(TrackView_ZoomStep(&owner.view, 0, -3));
    EXPECT_EQ(owner.view.vZoomLevel, 3);
    const LONG level = owner.view.vZoomLevel;
    // The span for a level depends on the view's height, so a resize has to work out a new span
    // from the level. Keeping the old span would change the level instead.
    SetWindowPos(owner.window, nullptr, 0, 0, 600, 360, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(owner.view.vZoomLevel, level);
}

TEST_F(TrackViewBarTest, ScrollBarPartsZoomAndThumbDrags)
{
    NEED_DISPLAY();
    Timeline timeline;
    setUpOwner(owner, 600 * kSecond);
    owner.view.pane2.paneFlags = 3;  // a corner box that switches to the Zoom tool
    // Both tools must have a pane class before creation, as the test switches from tool 0 to tool
    // 3 through the corner box and back.
    owner.view.toolClasses[0] = owner.view.toolClasses[3] = &kDataPane;
    owner.view.panes[TVPANE_RULER]->paneFlags |= 0x30000000;  // the loop region over the ruler
    ASSERT_TRUE(createView(owner, 800, 240));
    TrackView_ScrollTo(&owner.view, 100 * kSecond, 20 * kSecond, 1);
    tTVPANE* bar = &owner.view.pane2;
    const RECT r = bar->paneRect;
    const int y = r.top + 4;
    // A reference, so the positions follow when the bar is laid out again after a zoom or a
    // resize. The thumb rectangles below are copied instead, because a drag needs the place where
    // it began.
    const tTVSCROLLBAR& s = owner.view.hBar;
    // A part that the bar has no room for has the position -1, as the last check of this test
    // shows.
    ASSERT_GE(s.zoomIn, 0);
    ASSERT_GE(s.corner, 0);
    struct { LONG at; DWORD part; } parts[] = {
        {2, 1}, {s.trackEnd + 2, 4}, {s.zoomIn + 2, 5}, {s.zoomHandle + 2, 6}, {s.zoomOut + 2, 7}, {s.corner + 2, 8},
    };
    // A hit code holds the pane's index in its high word and the part in its low word, so 0x20000
    // is pane 2, the horizontal scroll bar.
    for (const auto& c : parts)
        EXPECT_EQ(TrackView_HitTestPoint(&owner.view, r.left + c.at, y), 0x20000u | c.part) << c.at;
    // The thumb: its middle, and its edges 5 pixels either side.
    const RECT thumb = s.thumb;
    const int mid = (thumb.left + thumb.right) / 2;
    EXPECT_EQ(TrackView_HitTestPoint(&owner.view, mid, y), 0x2000Au);
    EXPECT_EQ(TrackView_HitTestPoint(&owner.view, thumb.left - 3, y), 0x20009u);
    EXPECT_EQ(TrackView_HitTestPoint(&owner.view, thumb.right + 3, y), 0x2000Bu);
    // 8 pixels left of the thumb lies outside the 5 pixels that belong to its edge, so the point
    // counts as the track before the thumb, part 2.
    EXPECT_EQ(TrackView_HitTestPoint(&owner.view, thumb.left - 8, y), 0x20002u);
    // Tooltips and cursors of the parts.
    TrackView_UpdateHitTest(&owner.view, r.left + s.zoomIn + 2, y);
    EXPECT_STREQ(owner.view.tipText, "Zoom In Time");
    EXPECT_EQ(HScrollBar_PaneClass.Cursor(&owner.view, bar, 0x20006), 106u);
    EXPECT_EQ(HScrollBar_PaneClass.Cursor(&owner.view, bar, 0x2000B), 112u);
    // The zoom buttons step a level in and out around the cursor.
    TrackView_SetCursor(&owner.view, 110 * kSecond, 0);
    const LONG level = owner.view.zoomLevel;
    mouse(&owner.view, WM_LBUTTONDOWN, r.left + s.zoomIn + 2, y, MK_LBUTTON);
    // The step is taken at the press and not at the release. A lower level shows less time, so
    // zooming in subtracts one.
    EXPECT_EQ(owner.view.zoomLevel, level - 1);
    EXPECT_TRUE(owner.view.flags & TVF_LIVESCROLL);
    mouse(&owner.view, WM_LBUTTONUP, r.left + s.zoomIn + 2, y);
    EXPECT_FALSE(owner.view.flags & (TVF_LIVESCROLL | TVF_BARPRESSED));
    mouse(&owner.view, WM_LBUTTONDOWN, r.left + owner.view.hBar.zoomOut + 2, y, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, r.left + owner.view.hBar.zoomOut + 2, y);
    EXPECT_EQ(owner.view.zoomLevel, level);
    EXPECT_GE(owner.view.selAnchor, owner.view.leftTime);
    EXPECT_LT(owner.view.selAnchor, owner.view.leftTime + owner.view.viewSpan);
    // The thumb's middle drags the origin by the project's share of the track.
    TrackView_ScrollTo(&owner.view, 100 * kSecond, 20 * kSecond, 1);
    const RECT t2 = owner.view.hBar.thumb;
    const int m2 = (t2.left + t2.right) / 2;
    mouse(&owner.view, WM_LBUTTONDOWN, m2, y, MK_LBUTTON);
    mouse(&owner.view, WM_MOUSEMOVE, m2 + 40, y, MK_LBUTTON);
    // One pixel of the track stands for the project's length divided by the track's length. On a
    // track of 600 pixels, 40 pixels would move the origin by 40 s, from 100 s to 140 s.
    const double expect = 100.0 * kSecond + 40.0 * 600 * kSecond / owner.view.hBar.trackLength;
    EXPECT_NEAR((double)owner.view.leftTime, expect, kSecond / 100);
    EXPECT_EQ(owner.view.viewSpan, 20 * kSecond);
    mouse(&owner.view, WM_LBUTTONUP, m2 + 40, y);
    // The thumb's end edge changes the span, keeping the origin.
    const RECT t3 = owner.view.hBar.thumb;
    const NANOTIME left3 = owner.view.leftTime;
    // 2 pixels right of the thumb is still its end edge, part 11. Moving by 30 pixels from there
    // adds the share of 30 pixels to the span of 20 s.
    mouse(&owner.view, WM_LBUTTONDOWN, t3.right + 2, y, MK_LBUTTON);
    mouse(&owner.view, WM_MOUSEMOVE, t3.right + 32, y, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, t3.right + 32, y);
    EXPECT_EQ(owner.view.leftTime, left3);
    EXPECT_NEAR((double)owner.view.viewSpan, 20.0 * kSecond + 30.0 * 600 * kSecond / owner.view.hBar.trackLength,
                kSecond / 100);
    // A double-click on the thumb shows the whole project.
    const RECT t4 = owner.view.hBar.thumb;
    mouse(&owner.view, WM_LBUTTONDBLCLK, (t4.left + t4.right) / 2, y, MK_LBUTTON);
    EXPECT_EQ(owner.view.viewSpan, owner.view.projectLength);
    // The right arrow steps a twentieth of the span.
    TrackView_ScrollTo(&owner.view, 100 * kSecond, 20 * kSecond, 1);
    mouse(&owner.view, WM_LBUTTONDOWN, r.left + owner.view.hBar.trackEnd + 2, y, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, r.left + owner.view.hBar.trackEnd + 2, y);
    // A twentieth of the 20 s span is 1 s, so one click goes from 100 s to 101 s.
    EXPECT_EQ(owner.view.leftTime, 101 * kSecond);
    // Held with the pointer on it, the arrow repeats every 75 ms.
    const int arrowX = r.left + owner.view.hBar.trackEnd + 2;
    POINT on{arrowX, y};
    ClientToScreen(owner.window, &on);
    SetCursorPos(on.x, on.y);
    mouse(&owner.view, WM_LBUTTONDOWN, arrowX, y, MK_LBUTTON);
    pump(400);
    mouse(&owner.view, WM_LBUTTONUP, arrowX, y);
    // The held arrow steps once at the press and then with the timer, counted here in whole
    // seconds from 101 s. The upper limit is the first step, 400 / 75 = 5 repeats and one spare, 7
    // in all.
    const NANOTIME steps = (owner.view.leftTime - 101 * kSecond) / kSecond;
    EXPECT_GE(steps, 3);
    EXPECT_LE(steps, 1 + 400 / 75 + 1);
    EXPECT_EQ((owner.view.leftTime - 101 * kSecond) % kSecond, 0) << "whole twentieths of the span";
    EXPECT_EQ(guitest::shoot(owner.window, "trackview_scrollbar_zoom"), "");
    // The longest project keeps the thumb on the track (no 64-bit overflow).
    TrackView_SetProjectLength(&owner.view, (NANOTIME)1 << 62);
    // Half of the longest project is 2^61. Multiplied by a track length of just 4 pixels that
    // would already reach 2^63, so the bar can't use a plain 64-bit product. The thumb must start
    // at the middle of the track, within a pixel or so.
    TrackView_ScrollTo(&owner.view, ((NANOTIME)1 << 61), 20 * kSecond, 1);
    TrackView_Relayout(&owner.view);
    const RECT big = owner.view.hBar.thumb;
    EXPECT_GE(big.left, r.left + owner.view.hBar.arrowEnd);
    EXPECT_LE(big.right, r.left + owner.view.hBar.trackEnd);
    EXPECT_NEAR((big.left - r.left - owner.view.hBar.arrowEnd) * 2.0, owner.view.hBar.trackLength, 2);
        // The corner box switches to the Zoom tool; its double-click comes back,
    // zooms out fully and, in the main view, minimises the headers.
    appdoubles::shell().tracksView = &owner.view;
    const int cornerX = r.left + owner.view.hBar.corner + 2;
    mouse(&owner.view, WM_LBUTTONDOWN, cornerX, y, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, cornerX, y);
    EXPECT_EQ(owner.view.editTool, 3);
    EXPECT_EQ(owner.view.toolBeforeZoom, 0);
    TrackView_ScrollTo(&owner.view, 100 * kSecond, 20 * kSecond, 1);
    // The double-click undoes the tool change of the first click by going back to the tool
    // remembered in toolBeforeZoom. It also shows the whole project and asks once for the headers
    // to be minimised.
    mouse(&owner.view, WM_LBUTTONDBLCLK, cornerX, y, MK_LBUTTON);
    EXPECT_EQ(owner.view.editTool, 0);
    EXPECT_EQ(owner.view.viewSpan, owner.view.projectLength);
    EXPECT_EQ(timeline.toggles, 1);
    // Over the longest project the ruler's labels stay apart (beyond a day's step).
    const double bigStep = TimeRuler_ViewStep(&owner.view, nullptr, nullptr, nullptr);
    // The labels must keep at least 40 pixels between them even here, where the time for each
    // pixel is enormous.
    EXPECT_GE(bigStep / owner.view.timePerPixel, 40);
    mouse(&owner.view, WM_LBUTTONDBLCLK, cornerX, y, MK_LBUTTON);
    EXPECT_EQ(timeline.toggles, 1) << "all minimised already";
    appdoubles::shell().tracksView = nullptr;
    // The loop region is drawn over the ruler only while loop playback is on.
    const RECT ruler = owner.view.panes[TVPANE_RULER]->paneRect;
    // RDW_UPDATENOW paints before the call returns, so the strips noted by the drawing service can
    // be checked at once.
    RedrawWindow(owner.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_TRUE(timeline.markerStrips.empty());
    TrackView_ToggleLoop(&owner.view);
    RedrawWindow(owner.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    ASSERT_FALSE(timeline.markerStrips.empty());
    EXPECT_TRUE(EqualRect(&timeline.markerStrips.back(), &ruler));
    TrackView_ToggleLoop(&owner.view);
    // A bar too short for them has no zoom buttons.
    SetWindowPos(owner.window, nullptr, 0, 0, 60, 240, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_EQ(owner.view.hBar.zoomIn, -1);
}

// A pane that can take the focus and answers with a given index.
LONG g_focusAnswer = 17;
// A pane class in the order of the structure's members, with null for what the pane doesn't
// handle. It answers the focus message with g_focusAnswer, which is a global because the lambdas
// can't capture, and gives cursor 112 for any of its parts.
const tTVPANECLASS kFocusPane = {
    nullptr,
    [](tTRACKVIEW*, tTVPANE* p, RECT* remaining) {
        // The pane is a column 40 pixels wide on the left, and the space left for other panes
        // starts to the right of it.
        p->paneRect.left = remaining->left;
        p->paneRect.top = remaining->top;
        p->paneWidth = 40;
        p->paneHeight = remaining->bottom - remaining->top;
        remaining->left += 40;
    },
    nullptr,
    [](tTRACKVIEW* v, tTVPANE*, UINT m, WPARAM w, LPARAM l) -> LRESULT { return DefWindowProcA(v->hwnd, m, w, l); },
    nullptr, [](tTRACKVIEW*, tTVPANE*, DWORD) -> UINT { return 112; }, nullptr,
    [](tTRACKVIEW*, tTVPANE*, UINT m, WPARAM, LPARAM) -> LRESULT { return m == TVPM_FOCUS ? g_focusAnswer : 0; },
    nullptr,
};

// The modes in the order of the calls: 1 when the rectangle is drawn, 0 when it is erased.
std::vector<int> g_hotDraws;
void hotDraw(tTRACKVIEW*, HDC, const RECT*, int mode) { g_hotDraws.push_back(mode); }

TEST_F(TrackViewBarTest, FocusHotRectangleAndCursor)
{
    NEED_DISPLAY();
    setUpOwner(owner, 100 * kSecond);
    owner.view.panes[10]->paneClass = &kFocusPane;
    owner.view.panes[10]->paneFlags = TVPANEF_FOCUSABLE;
    ASSERT_TRUE(createView(owner, 600, 240));
    const RECT fp = owner.view.panes[10]->paneRect;
    ASSERT_FALSE(IsRectEmpty(&fp));
    // The focus starts in pane 4, which is none of the panes clicked here, so that keeping the
    // focus can be told from moving it to pane 10 or pane 0.
    TrackView_SetFocusPane(&owner.view, 4);
    g_focusAnswer = 17;
    mouse(&owner.view, WM_LBUTTONDOWN, fp.left + 5, fp.top + 30, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, fp.left + 5, fp.top + 30);
    EXPECT_EQ(TrackView_GetFocusPane(&owner.view), 4) << "an answer above 16 keeps the focus";
    g_focusAnswer = 10;
    mouse(&owner.view, WM_LBUTTONDOWN, fp.left + 5, fp.top + 30, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, fp.left + 5, fp.top + 30);
    EXPECT_EQ(TrackView_GetFocusPane(&owner.view), 10);
    mouse(&owner.view, WM_LBUTTONDOWN, owner.view.dataRect.left + 50, owner.view.dataRect.top + 10, MK_LBUTTON);
    mouse(&owner.view, WM_LBUTTONUP, owner.view.dataRect.left + 50, owner.view.dataRect.top + 10);
    EXPECT_EQ(TrackView_GetFocusPane(&owner.view), 0) << "a pane without focus: the data area";
    // The cursor of the pane under the mouse.
    TrackView_UpdateHitTest(&owner.view, fp.left + 5, fp.top + 30);
    EXPECT_TRUE(TrackView_OnSetCursor(&owner.view, owner.window, HTCLIENT));
    EXPECT_EQ(GetCursor(), YqGetUICursor(112));
    // Outside the client area the answer is FALSE, which leaves the cursor to the default
    // handling, such as the sizing arrows of the frame.
    EXPECT_FALSE(TrackView_OnSetCursor(&owner.view, owner.window, HTCAPTION));
    // The hot rectangle: drawn, erased when another comes or the mouse leaves.
    g_hotDraws.clear();
    RECT a{fp.left, fp.top, fp.right, fp.top + 20};
    TrackView_SetHotRect(&owner.view, &a, 0xA0001, hotDraw, nullptr);
    TrackView_SetHotRect(&owner.view, &a, 0xA0001, hotDraw, nullptr);  // the same: nothing
    EXPECT_EQ(TrackView_GetHotWindow(), owner.window);
    RECT b{fp.left, fp.top + 20, fp.right, fp.top + 40};
    TrackView_SetHotRect(&owner.view, &b, 0xA0002, hotDraw, nullptr);
    SendMessageA(owner.window, WM_MOUSELEAVE, 0, 0);
    // The first rectangle is drawn (1) and setting it again adds nothing. The second one erases
    // the first (0) and is drawn (1), and the mouse leaving erases that (0).
    EXPECT_EQ(g_hotDraws, (std::vector<int>{1, 0, 1, 0}));
    EXPECT_EQ(owner.view.hotHitCode, 0u);
    EXPECT_EQ(TrackView_GetHotWindow(), nullptr);
    // A move into another pane clears it too.
    TrackView_SetHotRect(&owner.view, &a, 0xA0001, hotDraw, nullptr);
    // This move sends no WM_MOUSELEAVE, since the pointer stays in the window. The change of pane
    // must clear the hot rectangle by itself.
    mouse(&owner.view, WM_MOUSEMOVE, owner.view.dataRect.left + 80, owner.view.dataRect.top + 10);
    EXPECT_EQ(owner.view.hotHitCode, 0u);
    EXPECT_TRUE(IsWindow(owner.view.tooltip)) << "the view made its tooltip";
}

// An owner window that hands every message to its embedded view.
struct Embedding {
    // The part the view's embedding functions work with. The test fills in its view, and the
    // window procedure its window handle as soon as there is one.
    tTVEMBEDOWNER header;
    TestOwner owner;
};
LRESULT CALLBACK embeddingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The user data is null until WM_NCCREATE has stored the pointer. Messages can arrive before
    // that, and the null check further down sends them to the default handling.
    auto* e = reinterpret_cast<Embedding*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        e = static_cast<Embedding*>(reinterpret_cast<CREATESTRUCTA*>(lParam)->lpCreateParams);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, (LONG_PTR)e);
        e->header.hwnd = hwnd;
    }
    // WM_NCCREATE and WM_NCDESTROY frame the window's life and stay with the default procedure.
    // Everything between them goes to the view, which therefore sees WM_CREATE and WM_DESTROY.
    if (!e || message == WM_NCCREATE || message == WM_NCDESTROY)
        return DefWindowProcA(hwnd, message, wParam, lParam);
    return TrackView_EmbeddedMessage(&e->header, message, wParam, lParam);
}

TEST_F(TrackViewBarTest, EmbeddedViewRunsInItsOwnersWindow)
{
    NEED_DISPLAY();
    // Static storage clears the fields that the test doesn't set, and keeps the object valid for
    // the window's user data even if an ASSERT leaves the test before the window is destroyed.
    static Embedding e;
    setUpOwner(e.owner, 100 * kSecond);
    e.header.view = &e.owner.view;
    WNDCLASSA wc{};
    wc.lpfnWndProc = embeddingProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TalunTestEmbeddingOwner";
    RegisterClassA(&wc);
    HWND w = CreateWindowExA(0, wc.lpszClassName, "", WS_POPUP | WS_VISIBLE, 0, 0, 500, 200, nullptr, nullptr,
                             wc.hInstance, &e);
    ASSERT_TRUE(w);
    EXPECT_EQ(e.owner.view.hwnd, w);
    // The size is sent explicitly so that the client width checked next doesn't depend on what the
    // window's creation sent.
    SendMessageA(w, WM_SIZE, SIZE_RESTORED, MAKELPARAM(500, 200));
    EXPECT_EQ(e.owner.view.clientWidth, 500);
    TrackView_SetSelection(&e.owner.view, 2 * kSecond, kSecond, 0);
    NANOTIME start = 0, length = 0;
    EXPECT_TRUE(TrackView_GetSelection(&e.owner.view, &start, &length)) << "its services answer";
    EXPECT_EQ(start, 2 * kSecond);
    EXPECT_EQ(TrackView_EmbeddedHitTest(&e.header, 10, e.owner.view.dataRect.top + 5), 0u);
    e.owner.calls.clear();
    SendMessageA(w, WM_KEYDOWN, VK_SPACE, 1);
    EXPECT_EQ(e.owner.calls, (std::vector<std::string>{"Stop(0)", "Play(0)"}));
    DestroyWindow(w);
    // Destroying the window must detach the view. Its handle is null from then on, and a question
    // about the selection answers FALSE although the view object still exists.
    EXPECT_EQ(e.owner.view.hwnd, nullptr);
    EXPECT_FALSE(TrackView_GetSelection(&e.owner.view, &start, &length));
}

// Panes whose creation is noted; one of them refuses.
std::vector<std::string> g_paneLife;
// One function serves both ends of a pane's life: mode 0 creates, any other value destroys. The
// index is the high word of the pane's id, and pane 9 refuses to be created.
BOOL lifeCreate(tTRACKVIEW* v, tTVPANE* p, int mode)
{
    const int index = (int)(p->paneId >> 16);
    g_paneLife.push_back((mode ? "destroy " : "create ") + std::to_string(index));
    (void)v;
    return !(mode == 0 && index == 9);
}
const tTVPANECLASS kLifePane = {lifeCreate, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};

TEST_F(TrackViewBarTest, FailedCreationDestroysThePanesMadeBefore)
{
    NEED_DISPLAY();
    setUpOwner(owner, 100 * kSecond);
    for (int i : {4, 7, 9, 12})
        owner.view.panes[i]->paneClass = &kLifePane;
    g_paneLife.clear();
    EXPECT_FALSE(createView(owner, 300, 100));
    // The panes are created in the order of their index. Pane 9 fails and isn't destroyed itself,
    // those before it are destroyed in reverse, and pane 12 is never reached.
    EXPECT_EQ(g_paneLife, (std::vector<std::string>{"create 4", "create 7", "create 9", "destroy 7", "destroy 4"}));
    EXPECT_EQ(owner.view.hwnd, nullptr);
    // Nothing was created, so the handle is cleared to keep TearDown from destroying a window.
    owner.window = nullptr;
}

}  // namespace

namespace {

BOOL CALLBACK noFilter(MSG*, void*) { return FALSE; }

// Without the Tracks window and the frame's loops, the view's asks answer
// as no window would: no snapping, no markers, no rows, no filter, no edit.
TEST(TrackViewServicesWithoutWindows, AnswerAsNoWindowWould)
{
    // This table is registered but has a single entry filled in, none of those asked below. The
    // calls must therefore cope with a null entry in a table that exists.
    TIMELINESERVICES one = {};
    one.RebuildSnapPoints = [] {};
    const TIMELINESERVICES* oldTimeline = Timeline_RegisterServices(&one);
    EXPECT_EQ(Timeline_SnapTimeToMarkersOrGrid(nullptr, 12345), 12345);
    EXPECT_EQ(Timeline_SnapSelectionTime(nullptr, 777), 777);
    NANOTIME found = 5;
    EXPECT_FALSE(Marker_FindNearestTime(nullptr, 100, 1, &found));
    EXPECT_EQ(found, 5);
    LONG offset = 333, height = 9;
    // The offset keeps its 333, while the height, 9 before the call, is set to 0. A caller can
    // thus see that there is no row and need not look at the returned row number.
    EXPECT_EQ(Timeline_TrackAtY(nullptr, &offset, &height), 0);
    EXPECT_EQ(offset, 333);
    EXPECT_EQ(height, 0);
    // -1 says that nobody can tell the height, as distinct from 0 for a project without rows.
    EXPECT_EQ(Timeline_ComputeContentHeight(nullptr), -1);
    LONG top = 0;
    EXPECT_FALSE(Timeline_GetTrackExtent(nullptr, 0, &top, &height));
    Timeline_RegisterServices(oldTimeline);

    const FRAMESERVICES* oldFrame = Frame_RegisterServices(nullptr);
    // A copy of the table in force with three entries taken out, so the frame's other services go
    // on working during the test.
    FRAMESERVICES bare = oldFrame ? *oldFrame : FRAMESERVICES{};
    bare.SetMessageFilter = nullptr;
    bare.InplaceEdit = nullptr;
    bare.BuildToolbarButtons = nullptr;
    Frame_RegisterServices(&bare);
    EXPECT_FALSE(Frame_SetMessageFilter(noFilter, nullptr));
    // Setting a filter fails without a frame to hold it, but clearing succeeds, since afterwards
    // no filter is set in either case.
    EXPECT_TRUE(Frame_SetMessageFilter(nullptr, nullptr));
    char text[16] = "kept";
    const RECT r{0, 0, 10, 10};
    // S_FALSE is the answer of a cancelled edit, and the text must be left as it was, so callers
    // need no special case for a missing frame.
    EXPECT_EQ(Frame_InplaceEdit(nullptr, 1, &r, 100, text, sizeof text), S_FALSE);
    EXPECT_STREQ(text, "kept");
    TBBUTTON buttons[4];
    EXPECT_EQ(Frame_BuildToolbarButtons(102, buttons, 4), 0);
    // The checks in this test are all EXPECTs, which don't leave the function, so both old tables
    // are put back even when a check fails.
    Frame_RegisterServices(oldFrame);
}

}  // namespace

namespace {

// The frame's popup menus scripted: notes each menu's items and answers
// with the next command.
struct Menus : FrameOverride<Menus> {
    struct Item {
        std::string text;
        UINT id;
        bool checked, isDefault;
    };
    std::vector<std::vector<Item>> shown;
    std::vector<UINT> answers;
    Menus()
    {
        // The scripted service keeps its promise about the menu: it reads the items first, then
        // destroys the menu, as the caller no longer owns it. The answer is the next scripted
        // command, or 0, nothing chosen, when none is left.
        table.TrackPopupAndDestroy = [](HWND, HMENU menu, const POINT*, UINT) -> UINT {
            Menus* m = current();
            std::vector<Item> items;
            // FALSE asks for the default item's identifier and not its position, so it can be
            // compared with each item's id in the loop.
            const UINT def = GetMenuDefaultItem(menu, FALSE, 0);
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                char text[96] = "";
                GetMenuStringA(menu, (UINT)i, text, sizeof text, MF_BYPOSITION);
                const UINT id = GetMenuItemID(menu, i);
                items.push_back({text, id, (GetMenuState(menu, (UINT)i, MF_BYPOSITION) & MF_CHECKED) != 0, id == def});
            }
            m->shown.push_back(items);
            DestroyMenu(menu);
            if (m->answers.empty())
                return 0;
            const UINT answer = m->answers.front();
            m->answers.erase(m->answers.begin());
            return answer;
        };
        install();
    }
};

class TrackViewMenus : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (owner.window)
            DestroyWindow(owner.window);
        // The test switches the label rulers to dB, and the mode outlives the window, so it is set
        // back here even if the test ends early.
        LabelRuler_SetDbMode(FALSE);
    }
    TestOwner owner;
};

TEST_F(TrackViewMenus, BoxRulerAndLabelMenusChooseFormatsAndModes)
{
    NEED_DISPLAY();
    Menus menus;
    setUpOwner(owner, 100 * kSecond);
    owner.view.panes[9]->paneClass = &LabelRuler_PaneClass;
    ASSERT_TRUE(createView(owner, 700, 260));
    TrackView_ScrollTo(&owner.view, 0, 10 * kSecond, 1);
    // The second box: its edit item first (the default), then the formats.
    const RECT b2 = owner.view.timeBar.boxes[1];
    // The script must be in place before the click, because the menu is shown and answered while
    // the mouse messages are being handled.
    menus.answers = {40555};
    mouse(&owner.view, WM_RBUTTONDOWN, b2.left + 4, b2.top + 3, MK_RBUTTON);
    mouse(&owner.view, WM_RBUTTONUP, b2.left + 4, b2.top + 3);
    ASSERT_EQ(menus.shown.size(), 1u);
    const auto& box = menus.shown[0];
    // The edit item, a separator and the 13 entries of the format menu make 15.
    ASSERT_GE(box.size(), 15u);
    EXPECT_EQ(box[0].id, 40581u);
    EXPECT_EQ(box[0].text, "Edit Selectio&n End\bCtrl+Shift+G");
    EXPECT_TRUE(box[0].isDefault);
    EXPECT_EQ(box[1].id, 0u) << "a separator";
    EXPECT_EQ(box[3].id, 40551u);
    EXPECT_TRUE(box[3].checked) << "the view's format is checked";
    // The items were noted before the answer was given, so the check mark shows the old format
    // while the view already has the one chosen, command 40555.
    EXPECT_EQ(owner.view.timeFormat.type, YQPOSFMT_MEASURES) << "the chosen format";
    // The ruler's menu ends with the offset edit.
    const RECT ruler = owner.view.panes[TVPANE_RULER]->paneRect;
    menus.answers = {40550};
    mouse(&owner.view, WM_RBUTTONDOWN, ruler.left + 100, ruler.top + 3, MK_RBUTTON);
    mouse(&owner.view, WM_RBUTTONUP, ruler.left + 100, ruler.top + 3);
    ASSERT_EQ(menus.shown.size(), 2u);
    EXPECT_EQ(menus.shown[1].back().id, 42859u);
    EXPECT_EQ(menus.shown[1].back().text, "Edit Ruler Offset");
    // The format picked from the box's menu must now be the checked one in the ruler's menu, which
    // shows that both work on the same view format.
    bool measuresChecked = false;
    for (const auto& item : menus.shown[1])
        measuresChecked |= item.id == 40555 && item.checked;
    EXPECT_TRUE(measuresChecked);
    EXPECT_EQ(owner.view.timeFormat.type, YQPOSFMT_SAMPLES);
    // The label ruler's menu switches to dB.
    const RECT labels = owner.view.panes[9]->paneRect;
    menus.answers = {41321};
    mouse(&owner.view, WM_RBUTTONDOWN, labels.left + 5, owner.view.dataRect.top + 40, MK_RBUTTON);
    mouse(&owner.view, WM_RBUTTONUP, labels.left + 5, owner.view.dataRect.top + 40);
    ASSERT_EQ(menus.shown.size(), 3u);
    ASSERT_EQ(menus.shown[2].size(), 2u);
    EXPECT_TRUE(menus.shown[2][0].checked) << "percent at first";
    EXPECT_TRUE(LabelRuler_GetDbMode());
    // The keyboard's menu reaches the data pane, not the boxes.
    SendMessageA(owner.window, WM_CONTEXTMENU, (WPARAM)owner.window, -1);
    // A position of -1 in WM_CONTEXTMENU means that the keyboard asked for the menu. The data pane
    // shows no menu here, so the count stays at 3; had the request gone to a box, a fourth would
    // have been noted.
    EXPECT_EQ(menus.shown.size(), 3u);
    const LONG cursorX = TrackView_TimeToX(&owner.view, owner.view.selAnchor);
    POINT expected{cursorX > owner.view.dataRect.left + 16 ? cursorX : owner.view.dataRect.left + 16,
                   owner.view.dataRect.top + 16};
    ClientToScreen(owner.window, &expected);
    EXPECT_EQ(owner.view.menuPoint.x, expected.x) << "at the cursor, never left of data left + 16";
    EXPECT_EQ(owner.view.menuPoint.y, expected.y);
}

}  // namespace

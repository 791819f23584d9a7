// eventsnap_test.cpp - the snap-offset handle of an event: where it is drawn
// and hit, and dragging it in a track view window with snapping, limits,
// a click that moves the cursor, Escape and undo.
#include <string>
#include "display_check.h"
#include "handlefixture.h"
#include "windowcapture.h"
#include "talun/envlane.h"
#include "talun/eventsnap.h"

namespace {

const NANOTIME kSec = YQ_NT_SECOND;
// Counted at file scope because the snapping callback is a lambda without captures, so it cannot
// reach the fixture.
int g_snaps = 0;

// Puts one event at 2 s to 6 s with its snap offset at 0.5 s, so the handle starts at 2.5 s on the
// timeline. Tests that only compute or draw set row by hand; tests that drag call open(), which
// takes row from a real window.
class EventSnapHandle : public HandleDocument {
protected:
    void SetUp() override
    {
        HandleDocument::SetUp();
        setUpEvent("Snap", 2 * kSec, 4 * kSec);
        event->ntSnapOffset = kSec / 2;
        // The Tracks window snaps to whole seconds and names the offset.
        timeline.SnapTime = [](HTRACKVIEW, NANOTIME t) -> NANOTIME {
            ++g_snaps;
            // Rounds to the nearest second by integer division, halves going up: 4.3 s becomes 4.8
            // s and is cut to 4 s, and 3.25 s becomes 3 s.
            return (t + kSec / 2) / kSec * kSec;
        };
        timeline.FormatSnapOffsetText = [](LPSTR buffer, int size, NANOTIME offset) -> int {
            return snprintf(buffer, (size_t)size, "Snap offset %.2f s", (double)offset / kSec);
        };
        registerTimeline();
        g_snaps = 0;
    }
    // A view showing 0..10 s whose data area is the event's row.
    void open()
    {
        // Both callbacks capture this and read event and row at the time of each call, so they
        // follow the row set after the window is created.
        owner.paint = [this](HDC dc, const RECT* clip) { EventSnap_Draw(dc, event, &row, clip, FALSE); };
        owner.mouse = [this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
            EventSnap_DragMessage(owner.window, 0, event, &row, m, w, l, &owner.view);
            return 1;
        };
        ASSERT_TRUE(laneowner::create(owner, doc, 520, 160, 10 * kSec));
        // The data area is known only once the window exists, so row is filled here, before the
        // paint that UpdateWindow forces.
        row = tEVENTSNAPROW{0, 10 * kSec, owner.view.dataRect};
        UpdateWindow(owner.window);
    }
    // The inverse of the row's time scale, cut to a whole pixel. No left time is subtracted
    // because the view starts at 0.
    int xOf(NANOTIME t) { return row.row.left + (int)((double)(row.row.right - row.row.left) * t / (10 * kSec)); }
    void input(UINT m, int x, int y, WPARAM keys = 0)
    {
        POINT screen{x, y};
        ClientToScreen(owner.window, &screen);
        // The real pointer is moved along with the message, so code that asks for the cursor
        // position sees the same point as code that reads the message.
        SetCursorPos(screen.x, screen.y);
        laneowner::mouse(owner.window, m, x, y, keys);
    }
    // The Shift key pressed or released as the keyboard does it.
    static void shift(bool down)
    {
        INPUT in{};
        in.type = INPUT_KEYBOARD;
        in.ki.wVk = VK_SHIFT;
        in.ki.dwFlags = down ? 0 : KEYEVENTF_KEYUP;
        SendInput(1, &in, sizeof in);
        // SendInput returns before the key state has changed, so this waits up to about 2 s for
        // the sign bit of GetAsyncKeyState to match, pumping so that the key messages are also
        // taken from the queue.
        for (int i = 0; i < 200 && (GetAsyncKeyState(VK_SHIFT) < 0) != down; ++i) {
            Sleep(10);
            laneowner::pump();
        }
        laneowner::pump();
    }
    tEVENTSNAPROW row{};
};

TEST_F(EventSnapHandle, PlaceAndHitTest)
{
    row = tEVENTSNAPROW{0, 10 * kSec, RECT{0, 10, 1000, 60}};
    // 2.5 s across 1000 pixels for 10 s: the handle's point is (250, 59).
    EXPECT_EQ(EventSnap_TimeToPixel(event, &row), 250);
    // The result counts from the event's start, not from the view's: pixel 250 is 2.5 s, less the
    // start at 2 s gives 0.5 s.
    EXPECT_EQ(EventSnap_PixelToTime(event, &row, 250), kSec / 2);
    EXPECT_EQ(EventSnap_PixelToTime(event, &row, 300), kSec);
    EXPECT_EQ(EventSnap_PixelToTime(event, &row, 200), 0);
    // The hit area is lopsided around the point at 250: 2 pixels to the left but 8 to the right,
    // and from 7 above to 1 below, which is already outside the row.
    struct { int x, y; BOOL hit; } cases[] = {
        {250, 59, TRUE}, {258, 59, TRUE}, {259, 59, FALSE}, {248, 59, TRUE}, {247, 59, FALSE},
        {250, 60, TRUE}, {250, 52, TRUE}, {250, 51, FALSE}, {254, 56, TRUE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EnvLane_HitTestHandle(event, &row, c.x, c.y), c.hit) << c.x << "," << c.y;
    // A span of zero gives no scale to divide by. The pixel comes back as 0, and even the point
    // that hit above no longer does.
    row.span = 0;
    EXPECT_FALSE(EnvLane_HitTestHandle(event, &row, 250, 59));
    EXPECT_EQ(EventSnap_TimeToPixel(event, &row), 0);
}

TEST_F(EventSnapHandle, DrawsATriangleAndALineOnlyForAnOffset)
{
    row = tEVENTSNAPROW{0, 10 * kSec, RECT{0, 10, 200, 60}};
    // The first case expects the grey of the background, meaning no line at offset 0, while the
    // triangle is still checked there. Selection turns the line from black to white.
    struct { NANOTIME offset; BOOL selected; COLORREF line; } cases[] = {
        {0, FALSE, 0x808080}, {kSec, FALSE, 0x000000}, {kSec, TRUE, 0xFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        event->ntSnapOffset = c.offset;
        laneowner::Canvas canvas(200, 70);
        RECT all{0, 0, 200, 70};
        HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
        FillRect(canvas.dc(), &all, grey);
        DeleteObject(grey);
        EventSnap_Draw(canvas.dc(), event, &row, &all, c.selected);
        // The row has 20 pixels per second, so offsets of 0 and 1 s put the handle at 40 and 60.
        const int x = EventSnap_TimeToPixel(event, &row);
        EXPECT_EQ(x, (int)(200 * (2 * kSec + c.offset) / (10 * kSec))) << "a fifth of 200 pixels per 2 s";
        EXPECT_EQ(canvas.at(x, 20), c.line) << "the line through the event";
        EXPECT_EQ(canvas.at(x, 10), c.line);
        EXPECT_EQ(canvas.at(x + 2, 57), 0xFFFFFFu) << "the triangle's white inside";
        EXPECT_EQ(canvas.at(x + 3, 59), 0x000000u) << "its black outline";
        EXPECT_EQ(canvas.at(x + 5, 54), 0x808080u) << "outside the triangle";
    }
}

TEST_F(EventSnapHandle, DraggingSnapsWithinTheEventAndRecordsOneStep)
{
    NEED_DISPLAY();
    open();
    const int y = row.row.bottom - 1;
    const int x = xOf(2 * kSec + kSec / 2);
    ASSERT_TRUE(EnvLane_HitTestHandle(event, &row, x + 2, y - 3));
    // Grabs the handle beside its point, inside the hit area but not on the line.
    input(WM_LBUTTONDOWN, x + 2, y - 3);
    EXPECT_EQ(GetCapture(), owner.window);
    // 4.3 s snaps to 4 s: 2 s into the event.
    input(WM_MOUSEMOVE, xOf(4 * kSec + kSec * 3 / 10), y - 3);
    EXPECT_EQ(event->ntSnapOffset, 2 * kSec);
    EXPECT_GT(g_snaps, 0);
    EXPECT_EQ(guitest::shoot(owner.window, "eventsnap_drag"), "");
    // Past either end the offset stops at the event's edges.
    input(WM_MOUSEMOVE, xOf(9 * kSec), y - 3);
    // 9 s would be 7 s into the event, so the offset stops at its length of 4 s. The next move, to
    // a time before the start, stops at 0.
    EXPECT_EQ(event->ntSnapOffset, 4 * kSec);
    input(WM_MOUSEMOVE, xOf(kSec / 3), y - 3);
    EXPECT_EQ(event->ntSnapOffset, 0);
    input(WM_MOUSEMOVE, xOf(3 * kSec + kSec / 4), y - 3);
    EXPECT_EQ(event->ntSnapOffset, kSec);
    // Shift held (a real key) lets the offset fall between the snap points.
    SetForegroundWindow(owner.window);
    // Injected keys go to the focused window of the foreground thread, so the view must have both
    // before Shift is pressed.
    SetFocus(owner.window);
    shift(true);
    const int free = xOf(4 * kSec + kSec * 3 / 10);
    // No key flags are passed with this move, so Shift has to be noticed from the keyboard state.
    laneowner::mouse(owner.window, WM_MOUSEMOVE, free, y - 3);
    // Compared with the time of the pixel itself, since cutting to a whole pixel may miss 4.3 s
    // slightly. The remainder check below proves that it was not snapped.
    EXPECT_EQ(event->ntSnapOffset, EventSnap_PixelToTime(event, &row, free));
    EXPECT_NE(event->ntSnapOffset % kSec, 0);
    EXPECT_EQ(EnvLane_CursorForHit(ENVHIT_LINE), 178u) << "a click on a line adds a point";
    // The checks made while Shift is down are all EXPECTs, which carry on after a failure, so the
    // key is still released here.
    shift(false);
    EXPECT_EQ(EnvLane_CursorForHit(ENVHIT_LINE), 223u);
    input(WM_MOUSEMOVE, xOf(3 * kSec + kSec / 4), y - 3);
    EXPECT_EQ(event->ntSnapOffset, kSec);
    input(WM_LBUTTONUP, xOf(3 * kSec + kSec / 4), y - 3);
    EXPECT_NE(GetCapture(), owner.window);
    EXPECT_EQ(event->ntSnapOffset, kSec);
    // However many moves the drag made, it leaves a single undo step, and undoing it goes back to
    // the 0.5 s from before the press.
    EXPECT_EQ(undoCount(), 1);
    EXPECT_NE(*doc->pfdwRefresh & 0x400, 0u) << "snap points of the project changed";
    DWORD bits = 0;
    ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
    // Looked up again in the track, so the check does not rely on undo keeping the same event
    // object.
    YQTRACKEVENT* restored = eventAt(track, 0);
    EXPECT_EQ(restored->ntSnapOffset, kSec / 2);
}

TEST_F(EventSnapHandle, AClickMovesTheCursorAndEscapeRestoresTheOffset)
{
    NEED_DISPLAY();
    open();
    const int y = row.row.bottom - 1;
    const int x = xOf(2 * kSec + kSec / 2);
    input(WM_LBUTTONDOWN, x, y);
    input(WM_LBUTTONUP, x, y);
    // A press and release without a move is a click: the cursor goes to the event's start plus the
    // offset, 2 + 0.5 s, and no undo step is recorded.
    EXPECT_EQ(owner.view.selAnchor, 2 * kSec + kSec / 2) << "the edit cursor at the snap point";
    EXPECT_EQ(owner.view.selLength, 0);
    EXPECT_EQ(event->ntSnapOffset, kSec / 2);
    EXPECT_EQ(undoCount(), 0);

    input(WM_LBUTTONDOWN, x, y);
    input(WM_MOUSEMOVE, xOf(5 * kSec), y);
    // Asserted so that Escape is known to have a changed offset to restore.
    ASSERT_EQ(event->ntSnapOffset, 3 * kSec);
    SendMessageA(owner.window, WM_KEYDOWN, VK_ESCAPE, 1);
    laneowner::pump();
    EXPECT_NE(GetCapture(), owner.window);
    // The fixture's pointer is refreshed too, because later input and painting go through event
    // and cancelling may have put another object in the track.
    event = eventAt(track, 0);
    EXPECT_EQ(event->ntSnapOffset, kSec / 2);
    EXPECT_EQ(undoCount(), 0);
    // A right click has no menu and changes nothing.
    input(WM_RBUTTONDOWN, x, y);
    input(WM_RBUTTONUP, x, y);
    EXPECT_NE(GetCapture(), owner.window);
    EXPECT_EQ(eventAt(track, 0)->ntSnapOffset, kSec / 2);
}

}  // namespace

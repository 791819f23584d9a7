// Tests of editing on the Tracks window's timeline, driven as the event
// pane receives the mouse: moves, Ctrl copies to another row, right-button
// drags with their menu, trims and stretches of either edge, offset drags
// and Escape during each; the range edits (delete, trim/crop, split, insert
// time) over a table of cases; the clipboard items, their private format
// and blobs that must be refused; Paste Repeat, ripple and Paste Insert; and
// a long run of random gestures from a fixed seed that checks the
// document's invariants after each gesture and that Undo All and Redo All
// give back the documents of the start and the end.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>
#include "heldkeys.h"
#include "appfixture.h"
#include "mediafixture.h"
#include "projectdump.h"
#include "projectinvariants.h"
#include "markerlist.h"
#include "tracksviewwindow.h"
#include "windowcapture.h"
#include "../kernel/dialogdriver.h"
#include "talun/envelope.h"
#include "talun/eventpaint.h"
#include "talun/trackheaders.h"
#include "talun/timeline.h"
#include "talun/timelineedit.h"
#include "talun/projfile.h"
#include "talun/undo.h"
#include "headerview.h"

#include "timelinereach.h"
#include "projfilereach.h"
namespace {

// Drives the timeline editing code through its message handlers and compares the resulting
// document with exact expected times. The first fixture lays out a view by hand, with no window,
// so mouse points come from the view's own time and row mapping and go straight to the tool
// handler. Results are read back as layouts of spans, as undo counts and action codes, or as a
// text dump of the whole document. Undo can make records anew, so tests fetch tracks and events
// again after a step. The last fixture repeats some gestures in a shown window, where hit tests,
// capture, painting and menus take part.
constexpr NANOTIME kPixel = 400000;  // one pixel is 40 ms: the pane shows 40 s
// Times are written as whole multiples and multiplied before dividing. With 40 ms being 400000
// units, a second is 10,000,000 units, so 15 * S / 10 is exactly 15,000,000 and one second spans
// 25 pixels of the hand-made pane.
constexpr NANOTIME S = YQ_NT_SECOND;
// The event pane starts right of a header pane, as in the program.
constexpr LONG kLeft = 137, kWidth = 1000, kRowHeight = 100, kRows = 4;

// Start and length of an event, compared as exact integers with no tolerance. An edit that lands
// one time unit off makes a layout comparison fail, which is what the trim cases with a length of
// 1 unit depend on.
struct Span {
    NANOTIME start, length;
    bool operator==(const Span& o) const { return start == o.start && length == o.length; }
};
// Lets gtest print a span in seconds when a comparison fails, also inside a Layout. The one-unit
// event {2 * S, 1} comes out as [2s +1e-07s].
std::ostream& operator<<(std::ostream& o, const Span& s)
{
    return o << "[" << (double)s.start / S << "s +" << (double)s.length / S << "s]";
}
using Layout = std::vector<std::vector<Span>>;

// The frame's popup service answers the right-button drag's menu with the
// command a test gives (0: the menu is dismissed) and notes the commands
// each menu offered.
UINT g_menuAnswer = 0;
// Holds one inner list per menu asked for, with the item ids in menu order. An item that opens a
// submenu is noted as (UINT)-1, as GetMenuItemID reports it.
std::vector<std::vector<UINT>> g_menusOffered;
// Stands in for the frame's popup call without showing anything. It reads the ids first, because
// it then destroys the menu as the service it replaces is named to do; the caller has no menu left
// afterwards.
UINT answerMenu(HWND, HMENU menu, const POINT*, UINT)
{
    std::vector<UINT> offered;
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i)
        offered.push_back(GetMenuItemID(menu, i));
    // An entry is added even when the menu handle is null, so the size of the list is the number
    // of times a menu was asked for. The right-drag test relies on that when it expects exactly
    // one.
    g_menusOffered.push_back(offered);
    if (menu)
        DestroyMenu(menu);
    return g_menuAnswer;
}

// Fixture for gestures on a view that has no window. SetUp fills in the geometry that a window's
// layout would give, the helpers turn times and rows into pane coordinates, and the clean-up order
// in TearDown matters because the document, the view and the fixture share pointers to each
// other's records.
class TimelineEditing : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        g_menuAnswer = 0;
        g_menusOffered.clear();
        // Registering a null table hands back the table in force, which is kept for TearDown and
        // copied. Replacing one entry in the copy leaves the other services as they were.
        previousFrame = Frame_RegisterServices(nullptr);
        if (previousFrame)
            frame = *previousFrame;
        frame.TrackPopupAndDestroy = answerMenu;
        // The registered table is a member of the fixture, so it stays valid for as long as it is
        // registered; TearDown puts the earlier one back before the fixture goes.
        Frame_RegisterServices(&frame);
        appdoubles::shell().currentProject = doc;
        doc->pfdwRefresh = &refresh;
        appdoubles::setPref<LONG>(10190, 0);  // snapping off unless a test turns it on
        Timeline_InitTracksView(&window, nullptr);
        ASSERT_EQ(Timeline_CreateTracksPanes(&window), 0);
        v = &window.view;
        // The pane covers x 137 to 1137 and y 0 to 400. A handler that forgot the 137 pixels of
        // header would be 5.48 s out, which the exact times in the tests would show.
        v->project = doc;
        v->dataRect = RECT{kLeft, 0, kLeft + kWidth, kRows * kRowHeight};
        v->dataPane.paneRect = v->dataRect;
        v->dataWidth = v->scaleWidth = kWidth;
        v->dataHeight = v->vScaleHeight = kRows * kRowHeight;
        // 400 content units are shown on 400 pixels, so a row of 100 units is 100 pixels high and
        // row n has its middle at y = n * 100 + 50 until a test changes heights or scrolls.
        v->vSpan = kRows * kRowHeight;
        v->leftTime = 0;
        // 1000 pixels of 400000 units make 40 s in view. The time 3 s therefore lies 75 pixels
        // into the pane, at x = 212.
        v->viewSpan = kWidth * kPixel;
        // Much longer than the events the tests place. The triple-click test expects its
        // whole-project selection to have this length, so the value is what it compares with, not
        // the end of the last event.
        v->projectLength = 200 * S;
        // A press has to travel past 2 pixels to count as a drag. The drags in these tests go well
        // beyond that, and a press and release on one point stays a click.
        v->dragThresholdX = v->dragThresholdY = 2;
        // Snapping reaches 8 pixels, which is 320 ms at this scale. The marker test works within
        // it: 120 ms off the marker still snaps.
        v->snapTolerance = 8 * kPixel;
        // Empties the history last, so the undo counts in the tests start from 0 whatever the
        // setup recorded.
        UndoHist_Clear(doc);
    }
    // The view is freed while the document it points to still exists, and the streams lent to
    // media records are taken out of their lists before the base class tears the document down.
    // The stream objects belong to this fixture and are destroyed with it later.
    void TearDown() override
    {
        Timeline_FreeTracksView(&window);
        Frame_RegisterServices(previousFrame);
        appdoubles::shell().currentProject = nullptr;
        for (YQMEDIA* m : told)
            YqList_DeleteList(m->hStreams, 0, m->hStreams->count, TRUE);
        AppDocument::TearDown();
    }
    // Adds a track whose row is 100 units high, the height that yAt and the layout constants count
    // on. The track may be null if adding failed, so the height is set after a check.
    YQTRACK* track(LONG type = YQMT_AUDIO)
    {
        YQTRACK* t = addTrack(type);
        if (t)
            t->cvSize = kRowHeight;
        return t;
    }
    tTIMELINESTATE* state() { return Timeline_State(v); }
    // Empties the document between the cases of a table so that one fixture can serve them all.
    // Selection and hit are dropped first, since they hold pointers to the records about to be
    // deleted.
    void removeTracks()
    {
        Timeline_ClearSelectedFlags(v);
        Timeline_ClearEventSelection(v);
        // The hit remembers a track and an event by pointer as well as by index. Left as it was,
        // it would refer to deleted records when the next gesture starts.
        state()->hit = tTIMELINEHIT{-1, nullptr, -1, nullptr};
        // Deletes the first track until none is left; the others move down, so index 0 stays right
        // without counting. The history is cleared afterwards so that these deletions are not part
        // of the next case.
        while (doc->hTracks->count)
            Project_DeleteTrack(doc, trackAt(0), TRUE);
        UndoHist_Clear(doc);
    }

    // The pane's own mapping: x of a time, y of the middle of a row.
    int xAt(NANOTIME t) { return TrackView_TimeToX(v, t); }
    // Middle of a row in pane pixels: with the default layout row 0 gives 50 and row 1 gives 150.
    // A row that has no pixels is recorded as a failure and 0 is returned, so the test goes on
    // with a wrong point, not with garbage.
    int yAt(LONG row)
    {
        LONG top = 0, bottom = 0;
        EXPECT_TRUE(Timeline_GetRowPixels(v, row, &top, &bottom));
        return (int)((top + bottom) / 2);
    }
    // The first x near an event's edge where the hit test names that edge.
    int edgeX(LONG row, YQTRACKEVENT* e, bool right)
    {
        // Starts at the pixel of the edge itself and looks outwards to both sides, up to 8 pixels.
        // The zone is asked from the hit test because its width and offset are the program's
        // affair and the tests should not copy them.
        const int base = xAt(right ? e->ntStart + e->ntLength : e->ntStart);
        const DWORD want = right ? TLHIT_RIGHTEDGE : TLHIT_LEFTEDGE;
        for (int dx = 0; dx <= 8; ++dx)
            for (int x : {base + dx, base - dx})
                if ((Timeline_DataPaneHitTest(v, &v->dataPane, x, yAt(row)) & 0xFFFF) == want)
                    return x;
        // Records the failure and still gives a usable point, so the caller's later expectations
        // show what the gesture did there.
        ADD_FAILURE() << "no edge zone";
        return base;
    }
    // Calls the tool's handler directly with coordinates packed as Windows packs them. The result
    // tells whether the handler took the message.
    BOOL send(UINT message, DWORD keys, int x, int y)
    {
        return Timeline_NormalToolMessage(v, &v->dataPane, message, keys, MAKELPARAM(x, y));
    }
    // A left (or right) drag from one point to another in a few steps.
    void drag(int x0, int y0, int x1, int y1, DWORD keys = 0, bool rightButton = false, bool release = true)
    {
        // The button's bit accompanies the press and the moves but not the release, as in real
        // mouse messages, where the key state of a button-up no longer holds that button.
        const DWORD button = rightButton ? MK_RBUTTON : MK_LBUTTON;
        // ASSERT leaves this helper alone, not the calling test. A press that was refused is
        // recorded as a failure and the moves and the release are skipped.
        ASSERT_TRUE(send(rightButton ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, keys | button, x0, y0));
        // Four evenly spaced moves, the last at the end point. For a drag of 50 pixels they lie at
        // 12, 25, 37 and 50, so the gesture crosses the threshold early and passes through places
        // it must not stick to.
        for (int i = 1; i <= 4; ++i)
            send(WM_MOUSEMOVE, keys | button, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
        // With release false the drag is left running, which the Escape and rubber band tests need
        // in order to look at the state in the middle of a gesture.
        if (release)
            send(rightButton ? WM_RBUTTONUP : WM_LBUTTONUP, keys, x1, y1);
    }
    LONG undoCount()
    {
        DWORD n = 0;
        // The second argument picks the side of the history: 0 counts what can be undone, 2 in
        // redoCount counts what can be redone.
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    LONG redoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 2, 0, &n);
        return (LONG)n;
    }
    // Code of the latest recorded action. The tests tell edits apart by it, for instance 55 for
    // the move of one event and 56 for the move of several. It stays 0 when the call writes
    // nothing.
    LONG newestCode()
    {
        LONG code = 0;
        UndoHist_GetNewestActionCode(doc, &code);
        return code;
    }
    // One undo or redo, followed by the upkeep the view needs. The step can replace records, so
    // the selection list is built again from the flags and the remembered hit is dropped; event
    // pointers taken before the step should be fetched again through trackAt and eventAt.
    HRESULT step(LONG command)
    {
        DWORD bits = 0;
        HRESULT hr = UndoHist_UndoRedoStep(doc, command, &bits);
        Timeline_RebuildEventSelection(v);
        state()->hit = tTIMELINEHIT{-1, nullptr, -1, nullptr};
        return hr;
    }
    // The document without the selected bits (selecting is not an edit).
    std::string dumped()
    {
        // The bits are cleared in the live document, not in a copy. Calling dumped() therefore
        // deselects the tracks and events, and a test that still needs its selection has to select
        // again afterwards.
        for (LONG t = 0; t < doc->hTracks->count; ++t)
            trackAt(t)->fdwState &= ~YQTS_SELECTED;
        for (LONG t = 0; t < doc->hTracks->count; ++t)
            for (LONG i = 0; i < eventCount(trackAt(t)); ++i)
                eventAt(trackAt(t), i)->fdwState &= ~YQES_SELECTED;
        // Brings the view's list in line with the cleared flags. Otherwise the list would still
        // name events whose selected bit is gone.
        Timeline_RebuildEventSelection(v);
        return dump::project(doc);
    }
    // The outer index is the track, the inner one the position in the track's event list. Events
    // are not sorted here, so the expected layouts also check the order in which an edit leaves
    // them, and a track without events gives an empty list.
    Layout layout()
    {
        Layout out;
        for (LONG t = 0; t < doc->hTracks->count; ++t) {
            out.emplace_back();
            for (LONG i = 0; i < eventCount(trackAt(t)); ++i)
                out.back().push_back(Span{eventAt(trackAt(t), i)->ntStart, eventAt(trackAt(t), i)->ntLength});
        }
        return out;
    }
    // Clears both the flags and the view's list before selecting, because the two are kept
    // separately. An empty list of events deselects everything. Selecting a member of a group
    // brings in the whole group.
    void selectOnly(std::initializer_list<YQTRACKEVENT*> events)
    {
        Timeline_ClearSelectedFlags(v);
        Timeline_ClearEventSelection(v);
        for (YQTRACKEVENT* e : events)
            Timeline_SelectEvent(v, e);
    }
    // A WAV file of the length in the project's media pool.
    YQMEDIA* poolMedia(double seconds)
    {
        // The number of files made so far goes into the name, so two calls in one test do not
        // share a path. Mono 16-bit sound at 8000 Hz takes 16000 bytes a second, so 20 s are
        // 320000 zero bytes.
        wavs.emplace_back(new WavFile(scratchPath("edit" + std::to_string(wavs.size()) + ".wav"),
                                      waveFormat(1, 1, 8000, 16),
                                      std::vector<unsigned char>((size_t)(seconds * 16000), 0)));
        YQMEDIA* m = nullptr;
        EXPECT_TRUE(SUCCEEDED(MediaPool_AddFile(doc, wavs.back()->path().c_str(), nullptr, &m)));
        // A media record may come without a stream list. It gets an empty one here so that the
        // stream can be put in below.
        if (m && !m->hStreams)
            YqList_CreateExZ(&m->hStreams, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr);
        // The stream is told only when the record has none, so a pool that did learn the streams
        // itself is left alone and nothing is counted twice.
        if (m && m->hStreams && m->hStreams->count == 0) {
            // The pool learns a file's streams when the file library opens
            // it; here the stream is told directly (and taken back at the end).
            streams.emplace_back(new YQMEDIASTREAM{});
            YQMEDIASTREAM* st = streams.back().get();
            st->dwTag = YQTAG_MEDIASTREAM;
            st->eType = YQMT_AUDIO;
            st->pMedia = m;
            st->ntLength = (NANOTIME)(seconds * S);
            // The list gets the pointer, while the stream itself stays owned by the fixture.
            // Noting the media in told is what lets TearDown take the pointer out again.
            YqList_InsertList(m->hStreams, -1, &st, 1);
            told.push_back(m);
        }
        return m;
    }
    // Event whose single take starts at takeStart in the media and is as long as the event. With
    // start 2 s, length 2 s and takeStart 2 s, the media's beginning would lie at 0 on the
    // timeline, and the end of a 20 s file at 20 s.
    YQTRACKEVENT* eventWithTake(YQTRACK* t, NANOTIME start, NANOTIME length, YQMEDIA* m, NANOTIME takeStart)
    {
        YQTRACKEVENT* e = addEvent(t, start, length);
        YQREGION templ{};
        templ.ntStrmStart = takeStart;
        templ.ntStrmLength = length;
        EXPECT_EQ(Event_CreateAndAddTake(doc, e, m, &templ, 0, TRUE, TRUE), S_OK);
        return e;
    }

    tTRACKSWINDOW window;
    tTRACKVIEW* v = nullptr;
    DWORD refresh = 0;
    const FRAMESERVICES* previousFrame = nullptr;
    FRAMESERVICES frame{};
    // Keeps the scratch files for the whole test, since the pool refers to them by path. They go
    // when the fixture is destroyed, after TearDown has finished with the document.
    std::vector<std::unique_ptr<WavFile>> wavs;
    // Held by pointer so that a stream's address stays the same when the vector grows; media lists
    // keep that address.
    std::vector<std::unique_ptr<YQMEDIASTREAM>> streams;
    // Media whose stream list holds a stream of this fixture, for TearDown to empty.
    std::vector<YQMEDIA*> told;
};


}  // namespace

// ---- Drags ------------------------------------------------------------------------

TEST_F(TimelineEditing, AMoveFollowsThePanesOwnTimeScaleAndIsOneUndoableMove)
{
    YQTRACK* t = track();
    addEvent(t, 1 * S, 1 * S);
    // The press is at 1.5 s, the middle of the event and clear of its edge zones, so it is a move
    // and not a trim. From 1.5 s to 3.5 s is 50 pixels, or 2 s.
    drag(xAt(S + S / 2), yAt(0), xAt(3 * S + S / 2), yAt(0));
    ASSERT_EQ(eventCount(t), 1);
    EXPECT_EQ(eventAt(t, 0)->ntStart, 3 * S) << "2 s to the right, measured from the pane's left edge";
    EXPECT_EQ(undoCount(), 1);
    // 55 stands for the move of a single event here; the same gesture with several selected events
    // gives 56.
    EXPECT_EQ(newestCode(), 55);
    EXPECT_EQ(state()->eDragState, 0);
    ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
    EXPECT_EQ(eventAt(trackAt(0), 0)->ntStart, 1 * S);
}

// The event's snap point lies 0.5 s after its start, so with the marker at 5.04 s the snapped
// start is 4.54 s. Snapping has to work from that point; if the start were used, no marker would
// be in reach.
TEST_F(TimelineEditing, AMoveSnapsTheEventsSnapPointToAMarker)
{
    // SetUp turns this preference off, so a test of snapping has to turn it on for itself.
    appdoubles::setPref<LONG>(10190, 1);
    appdoubles::setPref<LONG>(10062, 0);
    YQTRACK* t = track();
    YQTRACKEVENT* e = addEvent(t, 1 * S, 2 * S);
    e->ntSnapOffset = S / 2;
    if (!Marker_GetLists(v)) {
        ASSERT_TRUE(Marker_CreateLists(v));
    }
    ASSERT_EQ(Marker_AddEntry(v, 0, FALSE, -1, 504 * S / 100, 0, nullptr), S_OK);
    // Dropped 20 ms short of putting the snap point on the marker.
    drag(xAt(2 * S), yAt(0), xAt(2 * S) + 88, yAt(0));
    // 88 pixels are 3.52 s, which puts the start at 4.52 s and the snap point at 5.02 s. The
    // missing 20 ms is half a pixel and cannot be reached by the mouse, so an exact match proves
    // the snap.
    EXPECT_EQ(eventAt(t, 0)->ntStart + eventAt(t, 0)->ntSnapOffset, 504 * S / 100);
    EXPECT_EQ(newestCode(), 55);
    // With Shift held during the drag nothing snaps.
    ASSERT_TRUE(send(WM_LBUTTONDOWN, MK_LBUTTON, xAt(5 * S), yAt(0)));
    send(WM_MOUSEMOVE, MK_LBUTTON, xAt(5 * S) + 3, yAt(0));
    // Three pixels move the snap point to 5.16 s, 120 ms from the marker and inside the 320 ms
    // reach, so the event is pulled back to where it was.
    EXPECT_EQ(eventAt(t, 0)->ntStart, 454 * S / 100) << "still within reach of the marker";
    send(WM_MOUSEMOVE, MK_LBUTTON | MK_SHIFT, xAt(5 * S) + 5, yAt(0));
    send(WM_LBUTTONUP, MK_SHIFT, xAt(5 * S) + 5, yAt(0));
    // With Shift the full 5 pixels count from the place of the press, giving 4.74 s. The position
    // held by the snap just before has no part in it.
    EXPECT_EQ(eventAt(t, 0)->ntStart, 454 * S / 100 + 5 * kPixel);
}

// The mouse asks for 4 s to the left, but the earliest selected event has 1 s to spare. The shift
// is cut to 1 s for both, which gives 0 and 3 s and keeps their distance of 3 s.
TEST_F(TimelineEditing, MovingLeftStopsTheEarliestEventAtZeroAndMovesTheOthersAsFar)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACKEVENT* a = addEvent(t0, 1 * S, 1 * S);
    YQTRACKEVENT* b = addEvent(t1, 4 * S, 1 * S);
    selectOnly({a, b});
    // The later event is the one grabbed. The limit therefore has to come from the whole selection
    // and not from the event under the mouse.
    drag(xAt(4 * S + S / 2), yAt(1), xAt(S / 2), yAt(1));
    EXPECT_EQ(eventAt(t0, 0)->ntStart, 0);
    EXPECT_EQ(eventAt(t1, 0)->ntStart, 3 * S);
    EXPECT_EQ(newestCode(), 56) << "several events";
}

TEST_F(TimelineEditing, ACtrlDragToTheNextRowCopiesAndUndoTakesTheCopyAway)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    addEvent(t0, 1 * S, 1 * S);
    // One second to the right and one row down with Ctrl held throughout. The copy takes both
    // shifts, landing on the second track at 2 s, while the source keeps its place.
    drag(xAt(S + S / 2), yAt(0), xAt(2 * S + S / 2), yAt(1), MK_CONTROL);
    ASSERT_EQ(eventCount(t0), 1);
    EXPECT_EQ(eventAt(t0, 0)->ntStart, 1 * S) << "the original stays";
    ASSERT_EQ(eventCount(t1), 1);
    EXPECT_EQ(eventAt(t1, 0)->ntStart, 2 * S);
    EXPECT_EQ(eventAt(t1, 0)->ntLength, 1 * S);
    EXPECT_EQ(undoCount(), 1);
    EXPECT_EQ(newestCode(), 54);
    ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
    // Undo takes away the copy and nothing else; the original on the first row is checked as well.
    EXPECT_EQ(eventCount(trackAt(1)), 0);
    EXPECT_EQ(eventCount(trackAt(0)), 1);
}

TEST_F(TimelineEditing, ACtrlDragBackOnItsOwnRowStillCopies)
{
    YQTRACK* t0 = track();
    track();
    addEvent(t0, 1 * S, 1 * S);
    // Sent message by message, because drag() goes in a straight line and this path has to visit
    // the second row and come back. The visit could leave a ghost on that row or turn the copy
    // into a move.
    ASSERT_TRUE(send(WM_LBUTTONDOWN, MK_LBUTTON | MK_CONTROL, xAt(S + S / 2), yAt(0)));
    send(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, xAt(S + S / 2), yAt(1));
    send(WM_MOUSEMOVE, MK_LBUTTON | MK_CONTROL, xAt(4 * S + S / 2), yAt(0));
    send(WM_LBUTTONUP, MK_CONTROL, xAt(4 * S + S / 2), yAt(0));
    ASSERT_EQ(eventCount(t0), 2);
    // The original is still at 1 s and the copy starts at 4 s, 3 s further on, as the mouse went
    // from 1.5 s to 4.5 s.
    EXPECT_EQ(layout()[0], (std::vector<Span>{{1 * S, S}, {4 * S, S}}));
    EXPECT_EQ(newestCode(), 54);
}

TEST_F(TimelineEditing, ARightDragAsksMoveHereOrCopyHereAndADismissedMenuChangesNothing)
{
    struct Case {
        UINT answer;
        Layout expected;
        LONG undo;
    };
    // The mouse goes 2 s right and one row down in each case. A move leaves the first row empty, a
    // copy keeps the event at 1 s there, and both put an event at 3 s on the second row.
    const Case cases[] = {
        {TLCMD_MOVEHERE, {{}, {{3 * S, S}}}, 1},
        {TLCMD_COPYHERE, {{{1 * S, S}}, {{3 * S, S}}}, 1},
        {IDCANCEL, {{{1 * S, S}}, {}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.answer);
        removeTracks();
        UndoHist_Clear(doc);
        YQTRACK* t0 = track();
        track();
        addEvent(t0, 1 * S, 1 * S);
        g_menuAnswer = c.answer;
        g_menusOffered.clear();
        drag(xAt(S + S / 2), yAt(0), xAt(3 * S + S / 2), yAt(1), 0, true);
        ASSERT_EQ(g_menusOffered.size(), 1u);
        EXPECT_NE(std::find(g_menusOffered[0].begin(), g_menusOffered[0].end(), (UINT)TLCMD_MOVEHERE),
                  g_menusOffered[0].end());
        EXPECT_NE(std::find(g_menusOffered[0].begin(), g_menusOffered[0].end(), (UINT)TLCMD_COPYHERE),
                  g_menusOffered[0].end());
        EXPECT_EQ(layout(), c.expected);
        EXPECT_EQ(undoCount(), c.undo);
        EXPECT_EQ(state()->eDragState, 0);
    }
}

// The media's 20 s lie from 0 to 20 s on the timeline, the event shows 2 s to 4 s of them, and
// both edges are dragged past their limits. Trimming keeps the rate at 1; stretching with Ctrl
// changes it and is recorded under another code.
TEST_F(TimelineEditing, TrimsAndStretchesKeepTheirLimits)
{
    YQMEDIA* m = poolMedia(20);
    ASSERT_NE(m, nullptr);
    struct Case {
        const char* what;
        bool right;
        DWORD keys;
        NANOTIME moveBy;  // time the mouse moves
        Span expected;
        double rate;
        LONG code;
    };
    // An edge dragged past the other stops at a length of 1 unit, so the event does not vanish or
    // turn over. Doubling 2 s to 4 s halves the rate to 0.5. A stretch of 30 s stops where the
    // rate reaches 0.25, and 2 s / 0.25 gives the length of 8 s.
    const Case cases[] = {
        {"trim start past the end", false, 0, 5 * S, {4 * S - 1, 1}, 1.0, 57},
        {"trim end past the start", true, 0, -5 * S, {2 * S, 1}, 1.0, 57},
        {"trim start back into the media", false, 0, -1 * S, {1 * S, 3 * S}, 1.0, 57},
        {"trim end just past the media end snaps back", true, 0, 16 * S + 10 * kPixel, {2 * S, 18 * S}, 1.0, 57},
        {"trim end far past the media end", true, 0, 16 * S + 40 * kPixel, {2 * S, 18 * S + 40 * kPixel}, 1.0, 57},
        {"stretch end to twice the length", true, MK_CONTROL, 2 * S, {2 * S, 4 * S}, 0.5, 63},
        {"stretch end stops at a quarter of the rate", true, MK_CONTROL, 30 * S, {2 * S, 8 * S}, 0.25, 63},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removeTracks();
        UndoHist_Clear(doc);
        YQTRACK* t = track();
        // 2 s of the media from 2 s on, at 2 s on the timeline.
        YQTRACKEVENT* e = eventWithTake(t, 2 * S, 2 * S, m, 2 * S);
        const int x = edgeX(0, e, c.right);
        // The distance is given in whole pixels from wherever the edge zone was found. 16 s and 10
        // pixels are 410 pixels; they would end 10 pixels beyond the media's end at 20 s, which is
        // near enough to be drawn back to 18 s of length, while 40 pixels are not.
        drag(x, yAt(0), x + (int)(c.moveBy / kPixel), yAt(0), c.keys);
        ASSERT_EQ(eventCount(t), 1);
        EXPECT_EQ((Span{eventAt(t, 0)->ntStart, eventAt(t, 0)->ntLength}), c.expected);
        EXPECT_DOUBLE_EQ(eventAt(t, 0)->dRate, c.rate);
        EXPECT_EQ(newestCode(), c.code);
        EXPECT_EQ(undoCount(), 1);
    }
}

// A length computed from the mouse would give a rate near one and not one itself. 51 pixels are
// 2.04 s, leaving 1.96 s and a rate of about 1.02; the snap to the natural length has to set both
// values cleanly.
TEST_F(TimelineEditing, StretchingBackToTheUnstretchedLengthGivesARateOfExactlyOne)
{
    YQMEDIA* m = poolMedia(20);
    YQTRACK* t = track();
    YQTRACKEVENT* e = eventWithTake(t, 2 * S, 4 * S, m, 0);
    Event_SetPlayRate(e, 0.5);  // 4 s of timeline play 2 s of media
    const int x = edgeX(0, e, true);
    // Back by a little more than 2 s, within the snap reach of the 2 s length.
    drag(x, yAt(0), x - 51, yAt(0), MK_CONTROL);
    EXPECT_EQ(eventAt(t, 0)->ntLength, 2 * S);
    // Compared with EXPECT_EQ on purpose: a rate that is a rounding error away from 1 would pass
    // EXPECT_DOUBLE_EQ but not count as unstretched here.
    EXPECT_EQ(eventAt(t, 0)->dRate, 1.0);
    EXPECT_EQ(newestCode(), 63);
}

// Runs the kinds of drag one after another on the same document, without resetting it between
// them. The dump from the start is the yardstick for all, so whatever a cancelled drag left behind
// would also show in the cases after it.
TEST_F(TimelineEditing, EscapeDuringAnyDragRestoresTheDocumentAndRecordsNothing)
{
    YQMEDIA* m = poolMedia(20);
    struct Case {
        const char* what;
        int edge;  // 0 body, 1 left, 2 right
        DWORD keys;
        bool rightButton;
        int toRow;
    };
    const Case cases[] = {
        {"move", 0, 0, false, 0},
        {"move that left its row", 0, 0, false, 1},
        {"Ctrl copy", 0, MK_CONTROL, false, 1},
        {"right-button drag", 0, 0, true, 1},
        {"trim start", 1, 0, false, 0},
        {"trim end", 2, 0, false, 0},
        {"stretch start", 1, MK_CONTROL, false, 0},
        {"stretch end", 2, MK_CONTROL, false, 0},
        {"offset drag", 0, MK_CONTROL | MK_SHIFT, false, 0},
    };
    YQTRACK* t0 = track();
    track();
    // The take starts 4 s into the media, so there is hidden media on both sides of the event.
    // Trims, stretches and the offset drag therefore have something to change before they are
    // cancelled.
    eventWithTake(t0, 2 * S, 3 * S, m, 4 * S);
    addEvent(t0, 7 * S, 1 * S);
    const std::string before = dumped();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YQTRACKEVENT* e = eventAt(trackAt(0), 0);
        const int x = c.edge == 0 ? xAt(3 * S) : edgeX(0, e, c.edge == 2);
        // 30 pixels are 1.2 s, enough to start any of the drags. The button stays down so that the
        // cancel arrives in the middle of the gesture.
        drag(x, yAt(0), x + 30, yAt(c.toRow), c.keys, c.rightButton, false);
        EXPECT_NE(state()->eDragState, 0) << "a drag runs";
        EXPECT_TRUE(send(WM_CANCELMODE, 0, 0, 0));
        EXPECT_EQ(state()->eDragState, 0);
        // The user still lets go of the button after Escape. That late release must find no drag
        // to finish, so the document is compared after it and not before.
        if (c.rightButton)
            send(WM_RBUTTONUP, 0, x + 30, yAt(c.toRow));
        else
            send(WM_LBUTTONUP, 0, x + 30, yAt(c.toRow));
        EXPECT_EQ(dumped(), before);
        EXPECT_EQ(undoCount(), 0);
        // The redo side is checked too: a cancel carried out by recording the drag and undoing it
        // would leave an action there.
        EXPECT_EQ(redoCount(), 0);
    }
}

TEST_F(TimelineEditing, AnOffsetDragSlidesTheMediaInsideTheEventOnly)
{
    YQMEDIA* m = poolMedia(20);
    YQTRACK* t = track();
    YQTRACKEVENT* e = eventWithTake(t, 2 * S, 3 * S, m, 4 * S);
    // 25 pixels to the right are 1 s. The picture of the media moves right under a fixed event, so
    // the event now begins at an earlier point of the media: 4 s becomes 3 s.
    drag(xAt(3 * S), yAt(0), xAt(3 * S) + 25, yAt(0), MK_CONTROL | MK_SHIFT);
    e = eventAt(t, 0);
    EXPECT_EQ(e->ntStart, 2 * S);
    EXPECT_EQ(e->ntLength, 3 * S);
    EXPECT_EQ(e->pActiveTake->ntStrmStart, 3 * S) << "the media moved 1 s later under the event";
    EXPECT_EQ(newestCode(), 90);
    // Past the media's start the take starts at 0.
    drag(xAt(3 * S), yAt(0), xAt(3 * S) + 250, yAt(0), MK_CONTROL | MK_SHIFT);
    // 250 pixels ask for 10 s more, but 3 s are left before the media's beginning. The take's
    // start stops at 0 and does not become negative.
    EXPECT_EQ(eventAt(t, 0)->pActiveTake->ntStrmStart, 0);
}

// A press on the body and one just inside the right edge at 4 s are both tried. The lock has to
// stop the move as well as the trim, and neither may leave an empty undo step.
TEST_F(TimelineEditing, LockedEventsAreNeitherMovedNorTrimmed)
{
    YQTRACK* t = track();
    YQTRACKEVENT* e = addEvent(t, 2 * S, 2 * S);
    Event_SetStateBits(e, YQES_LOCKED, YQES_LOCKED);
    drag(xAt(3 * S), yAt(0), xAt(5 * S), yAt(0));
    EXPECT_EQ(eventAt(t, 0)->ntStart, 2 * S);
    drag(xAt(4 * S) - 1, yAt(0), xAt(6 * S), yAt(0));
    EXPECT_EQ(eventAt(t, 0)->ntLength, 2 * S);
    EXPECT_EQ(undoCount(), 0);
}

// A video transition (a video event on a negative layer) is sized as a
// transition (76) and never has its media slid; the Video Ruler's selected
// event moves with the selected events and keeps their move on its rows.
TEST_F(TimelineEditing, TransitionsAndTheVideoRulersEventStayOnTheirRows)
{
    YQTRACK* video = track(YQMT_VIDEO);
    YQTRACK* other = track(YQMT_VIDEO);
    YQTRACK* sound = track();
    // Without this the rows of video tracks are treated as hidden, and yAt(0) and yAt(1) would
    // have no pixels to return.
    for (YQTRACK* t : {video, other})
        t->fdwState &= ~YQTS_NOTNUMBERED;
    YQTRACKEVENT* fade = addEvent(video, 4 * S, 2 * S);
    // The negative layer is what makes this video event a transition for the sizing code and for
    // the offset drag.
    fade->ixLayer = -1;
    // Its end trimmed 1 s later.
    drag(edgeX(0, fade, true), yAt(0), edgeX(0, fade, true) + 25, yAt(0));
    EXPECT_EQ(eventAt(video, 0)->ntLength, 3 * S);
    EXPECT_EQ(newestCode(), 76) << "Size Transition";
    // Ctrl+Shift: no offset drag.
    LONG before = undoCount();
    drag(xAt(5 * S), yAt(0), xAt(5 * S) + 25, yAt(0), MK_CONTROL | MK_SHIFT);
    EXPECT_EQ(undoCount(), before);
    // The event has kept its place although Ctrl and Shift were held: the gesture is refused for a
    // transition and does not fall back to a move or a copy.
    EXPECT_EQ(eventAt(video, 0)->ntStart, 4 * S);

    // The ruler's event goes along with a move of a track's event, which
    // then cannot leave its row either.
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    ASSERT_NE(ruler, nullptr);
    YQTRACKEVENT* r = addEvent(ruler, 2 * S, 4 * S);
    r->fdwState |= YQES_VIDEORULER | YQES_SELECTED;
    YQTRACKEVENT* e = addEvent(sound, 10 * S, 1 * S);
    selectOnly({e});
    // The bit is set once more after selectOnly, so the ruler's event is selected whatever that
    // call cleared. It is set by hand because the ruler's event is not selected through the list.
    r->fdwState |= YQES_SELECTED;
    before = undoCount();
    // 50 pixels right and 100 pixels up, from the sound row to the middle of the second video row.
    // The time shift of 2 s is taken, the change of row is not.
    drag(xAt(10 * S + S / 2), yAt(2), xAt(12 * S + S / 2), yAt(2) - kRowHeight);
    EXPECT_EQ(eventAt(sound, 0)->ntStart, 12 * S);
    EXPECT_EQ(eventAt(ruler, 0)->ntStart, 4 * S) << "the ruler's event moved as far";
    EXPECT_EQ(eventCount(other), 0) << "no ghost onto another row";
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(newestCode(), 56) << "two events moved";
    ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
    // Both events come back in the one undo step, the track's event to 10 s and the ruler's to 2
    // s.
    EXPECT_EQ(eventAt(trackAt(2), 0)->ntStart, 10 * S);
    EXPECT_EQ(eventAt(ruler, 0)->ntStart, 2 * S);
}

// The event on the third row is selected before the band starts, which lets the plain, Shift and
// Ctrl bands be told apart: replaced, kept or toggled off. The event at 10 s lies on a covered row
// but outside the band's time.
TEST_F(TimelineEditing, TheSelectionToolsBandSelectsWhatItTouchesAndEscapePutsItBack)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACK* t2 = track();
    YQTRACKEVENT* a = addEvent(t0, 1 * S, 1 * S);
    YQTRACKEVENT* b = addEvent(t1, 3 * S, 1 * S);
    YQTRACKEVENT* c = addEvent(t2, 3 * S, 1 * S);
    YQTRACKEVENT* distant = addEvent(t1, 10 * S, 1 * S);
    TrackView_SetEditTool(v, 2);
    ASSERT_EQ(TrackView_GetEditTool(v), 2);
    selectOnly({c});
    // Asks the view by track and event index, not by the flag in the record, so the test sees the
    // selection as the view reports it.
    const auto selected = [&] {
        std::vector<bool> out;
        for (YQTRACKEVENT* e : {a, b, c, distant})
            out.push_back(Timeline_IsEventSelected(v, e->pTrack->ixTrack, Event_GetIndex(doc, e)));
        return out;
    };
    // From empty space on row 0 at 0.5 s to row 1 at 3.5 s.
    drag(xAt(S / 2), yAt(0), xAt(35 * S / 10), yAt(1), 0, false, false);
    EXPECT_EQ(selected(), (std::vector<bool>{true, true, false, false})) << "the band selects what it touches";
    EXPECT_TRUE(send(WM_CANCELMODE, 0, 0, 0));
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true, false})) << "Escape: the selection before the band";
    // The band before was cancelled, so the third event is selected again and Shift has something
    // to add to.
    drag(xAt(S / 2), yAt(0), xAt(35 * S / 10), yAt(1), MK_SHIFT, false, false);
    EXPECT_EQ(selected(), (std::vector<bool>{true, true, true, false})) << "Shift: the band adds to what was selected";
    EXPECT_TRUE(send(WM_CANCELMODE, 0, 0, 0));
    EXPECT_EQ(selected(), (std::vector<bool>{false, false, true, false}));
    // Now the band reaches down to the third row. The first two events were off and go on; the
    // third was on and goes off.
    drag(xAt(S / 2), yAt(0), xAt(35 * S / 10), yAt(2), MK_CONTROL);
    EXPECT_EQ(selected(), (std::vector<bool>{true, true, false, false})) << "Ctrl toggles what the band touches";
    EXPECT_EQ(undoCount(), 0) << "selecting is no edit";
    // A press on a selected event still moves the selection.
    drag(xAt(35 * S / 10), yAt(1), xAt(45 * S / 10), yAt(1));
    EXPECT_EQ(layout()[0], (std::vector<Span>{{2 * S, S}}));
    EXPECT_EQ(newestCode(), 56);
}

TEST_F(TimelineEditing, TheZoomToolsBandZoomsTheViewToItsTimeSpan)
{
    track();
    TrackView_SetEditTool(v, 3);
    ASSERT_EQ(TrackView_GetEditTool(v), 3);
    const NANOTIME before = v->viewSpan;
    drag(xAt(4 * S), yAt(0), xAt(8 * S), yAt(0));
    EXPECT_LT(v->viewSpan, before);
    // The left edge may be off by one pixel of the old scale at most, since the band's start is
    // known no better than that.
    EXPECT_NEAR((double)v->leftTime, (double)(4 * S), (double)(before / kWidth));
    // Zoom goes in levels, so the span need not be the band's 4 s exactly; a quarter either way is
    // allowed.
    EXPECT_NEAR((double)v->viewSpan, (double)(4 * S), (double)(4 * S) * 0.25) << "as near as the zoom levels allow";
}

TEST_F(TimelineEditing, AZoomBandTakenUpForOneBandGivesTheToolBack)
{
    track();
    struct Case {
        const char* what;
        bool cancelled;
    };
    for (const Case& c : {Case{"released", false}, Case{"cancelled", true}}) {
        SCOPED_TRACE(c.what);
        TrackView_SetEditTool(v, 2);
        // The view's zoom button switches to the Zoom tool for one band.
        TrackView_SetEditTool(v, 3);
        // Remembers the Selection tool as the one to return to. The value -1 means there is none,
        // and both ways of ending the band have to set it back to that.
        v->toolBeforeZoom = 2;
        const NANOTIME span = v->viewSpan;
        drag(xAt(4 * S), yAt(0), xAt(8 * S), yAt(0), 0, false, !c.cancelled);
        if (c.cancelled) {
            EXPECT_TRUE(send(WM_CANCELMODE, 0, 0, 0));
            EXPECT_EQ(v->viewSpan, span) << "nothing zoomed";
        } else {
            EXPECT_LT(v->viewSpan, span);
        }
        EXPECT_EQ(TrackView_GetEditTool(v), 2) << "the tool before the zoom";
        EXPECT_EQ(v->toolBeforeZoom, -1);
        EXPECT_EQ(state()->eDragState, 0);
        // Returns to 40 s from time 0, so that the next case finds its times at the same pixels
        // and compares spans from the same zoom.
        TrackView_ScrollTo(v, 0, kWidth * kPixel, 1);
    }
    // Without a tool to go back to the Zoom tool stays.
    TrackView_SetEditTool(v, 3);
    drag(xAt(4 * S), yAt(0), xAt(8 * S), yAt(0));
    EXPECT_EQ(TrackView_GetEditTool(v), 3);
}

TEST_F(TimelineEditing, TheEnvelopeToolSelectsAndPlacesTheCursorButDragsNothing)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACKEVENT* a = addEvent(t0, 1 * S, 2 * S);
    YQTRACKEVENT* b = addEvent(t1, 4 * S, 2 * S);
    TrackView_SetEditTool(v, 1);
    ASSERT_EQ(TrackView_GetEditTool(v), 1);
    // The dump is taken before selecting, because dumping clears the selection.
    const std::string before = dumped();
    selectOnly({b});
    // A drag over an event: it is selected, the cursor goes to the press,
    // and neither the event nor the time selection follows the mouse.
    drag(xAt(2 * S), yAt(0), xAt(5 * S), yAt(0));
    EXPECT_TRUE(a->fdwState & YQES_SELECTED);
    EXPECT_FALSE(b->fdwState & YQES_SELECTED);
    EXPECT_EQ(TrackView_GetCursorTime(v), 2 * S);
    NANOTIME selStart = -1, selLength = -1;
    TrackView_GetSelectionRange(v, &selStart, &selLength);
    EXPECT_EQ(selLength, 0);
    // The drag covered 3 s, yet both events keep their start and length. The Envelope tool uses
    // the press alone for selection and cursor.
    EXPECT_EQ(layout(), (Layout{{{1 * S, 2 * S}}, {{4 * S, 2 * S}}}));
    // A press on an empty point of a row: the row's track gets the focus and
    // the event selection goes.
    drag(xAt(9 * S), yAt(1), xAt(9 * S), yAt(1));
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 0);
    EXPECT_EQ(Timeline_GetFocusTrack(v), 1);
    EXPECT_EQ(TrackView_GetCursorTime(v), 9 * S);
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(dumped(), before);
    EXPECT_EQ(state()->eDragState, 0);
}

// Windows reports the second click as a double click and the third as a plain press again. The
// pane has to count the third one itself from time and place, so these messages have to look like
// quick clicks on one point.
TEST_F(TimelineEditing, ATripleClickInEmptySpaceSelectsTheWholeProjectAndAFourthIsAPress)
{
    track();
    addEvent(trackAt(0), 1 * S, 1 * S);
    // Goes through the pane's own message entry and not through the tool handler that send()
    // calls, so that the counting of clicks takes part.
    const auto pane = [&](UINT m, DWORD keys, int x, int y) {
        return Timeline_DataPaneClass.Message(v, &v->dataPane, m, keys, MAKELPARAM(x, y));
    };
    const int x = xAt(20 * S), y = yAt(0);
    // The clicks come at the time of a message taken from the queue now,
    // as a user's clicks in quick succession would.
    MSG queued;
    // GetMessageTime returns the time of the last message taken from the queue. Posting one and
    // taking it out gives the clicks below a current time; without it the value could be 0 or
    // stale.
    PostThreadMessageA(GetCurrentThreadId(), WM_USER, 0, 0);
    ASSERT_TRUE(PeekMessageA(&queued, nullptr, WM_USER, WM_USER, PM_REMOVE));
    ASSERT_NE(GetMessageTime(), 0);
    const auto selection = [&] {
        NANOTIME start = -1, length = -1;
        TrackView_GetSelectionRange(v, &start, &length);
        return Span{start, length};
    };
    pane(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    pane(WM_LBUTTONUP, 0, x, y);
    pane(WM_LBUTTONDBLCLK, MK_LBUTTON, x, y);
    pane(WM_LBUTTONUP, 0, x, y);
    pane(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    pane(WM_LBUTTONUP, 0, x, y);
    EXPECT_EQ(selection(), (Span{0, v->projectLength})) << "the third click";
    // The fourth press must not be taken as another third click. It acts as a single press, which
    // collapses the selection to the cursor.
    pane(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    pane(WM_LBUTTONUP, 0, x, y);
    EXPECT_EQ(selection().length, 0) << "the fourth click is a plain press";
    // A Ctrl double click selects the whole project too.
    pane(WM_LBUTTONDOWN, MK_LBUTTON, x, y);
    pane(WM_LBUTTONUP, 0, x, y);
    pane(WM_LBUTTONDBLCLK, MK_LBUTTON | MK_CONTROL, x, y);
    pane(WM_LBUTTONUP, MK_CONTROL, x, y);
    EXPECT_EQ(selection(), (Span{0, v->projectLength}));
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(TimelineEditing, TheBandKeepsItsAnchorWhileTheViewScrollsUnderTheHeldMouse)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACKEVENT* a = addEvent(t0, 5 * S, 1 * S);
    YQTRACKEVENT* b = addEvent(t0, 45 * S, 1 * S);
    YQTRACKEVENT* c = addEvent(t1, 10 * S, 1 * S);
    TrackView_SetEditTool(v, 2);
    // The band is started by hand and kept down, since the view is to scroll before the release.
    ASSERT_TRUE(send(WM_LBUTTONDOWN, MK_LBUTTON, xAt(2 * S), yAt(0)));
    send(WM_MOUSEMOVE, MK_LBUTTON, xAt(10 * S), yAt(0));
    send(WM_MOUSEMOVE, MK_LBUTTON, xAt(20 * S), yAt(0));
    EXPECT_TRUE(a->fdwState & YQES_SELECTED);
    EXPECT_FALSE(b->fdwState & YQES_SELECTED);
    // The view scrolls 30 s while the mouse is held still at its edge: the
    // band now reaches 50 s and still starts at 2 s.
    const int held = xAt(20 * S);
    TrackView_ScrollTo(v, 30 * S, v->viewSpan, 1);
    ASSERT_EQ(v->leftTime, 30 * S);
    // The scroll message carries no mouse position, so the band has to use the last one known.
    // That point was at 20 s; with the view moved on by 30 s it now stands for 50 s, and the event
    // at 45 s comes inside.
    ASSERT_TRUE(send(TVPM_AUTOSCROLL, 0, 0, 0));
    EXPECT_TRUE(a->fdwState & YQES_SELECTED) << "the band's start stays at its time";
    EXPECT_TRUE(b->fdwState & YQES_SELECTED);
    // It lies at 10 s and so inside the band's time. Its row is what keeps it out, since the band
    // stayed on the first row.
    EXPECT_FALSE(c->fdwState & YQES_SELECTED) << "another row";
    // The release uses the x worked out before the scroll. Asking xAt(20 * S) again would give a
    // point outside the pane, as the view now begins at 30 s.
    send(WM_LBUTTONUP, 0, held, yAt(0));
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 2);
    EXPECT_EQ(state()->eDragState, 0);
    EXPECT_EQ(undoCount(), 0);
}

// The events are placed so that each mode gives its own answer: the first is inside the band's
// time and row, the second shares its row and not its time, the third its time and not its row.
TEST_F(TimelineEditing, ARightClickDuringTheBandCyclesTimeAndRowsTimeOnlyAndRowsOnly)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACKEVENT* a = addEvent(t0, 5 * S, 1 * S);
    YQTRACKEVENT* b = addEvent(t0, 30 * S, 1 * S);
    YQTRACKEVENT* c = addEvent(t1, 8 * S, 1 * S);
    TrackView_SetEditTool(v, 2);
    // One digit per event in the order first, second, third. 101 means that the event on the other
    // row is selected and the late one is not.
    const auto selected = [&] {
        std::string out;
        for (YQTRACKEVENT* e : {a, b, c})
            out += (e->fdwState & YQES_SELECTED) ? "1" : "0";
        return out;
    };
    ASSERT_TRUE(send(WM_LBUTTONDOWN, MK_LBUTTON, xAt(4 * S), yAt(0)));
    send(WM_MOUSEMOVE, MK_LBUTTON, xAt(8 * S), yAt(0));
    send(WM_MOUSEMOVE, MK_LBUTTON, xAt(12 * S), yAt(0));
    std::vector<std::string> seen{selected()};
    for (int i = 0; i < 3; ++i) {
        // The right button goes down and up while the left one is held, and the mouse does not
        // move. The selection has to follow the new mode at once and not at the next move.
        send(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, xAt(12 * S), yAt(0));
        send(WM_RBUTTONUP, MK_LBUTTON, xAt(12 * S), yAt(0));
        seen.push_back(selected());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"100", "101", "110", "100"}))
        << "time and rows, time over every row, the rows over all time, and round";
    send(WM_LBUTTONUP, 0, xAt(12 * S), yAt(0));
    EXPECT_EQ(selected(), "100");
    EXPECT_EQ(state()->eDragState, 0);
}

TEST_F(TimelineEditing, AZoomBandOfTenPixelsIsAClickAndADoubleClickZoomsAllTheWayOut)
{
    RowServices rows;
    track();
    TrackView_SetEditTool(v, 3);
    // Zooms in first so that a click has something left to change in either direction, and so that
    // zooming out at the end can be seen.
    drag(xAt(4 * S), yAt(0), xAt(8 * S), yAt(0));
    const NANOTIME left = v->leftTime, span = v->viewSpan;
    ASSERT_LT(span, kWidth * kPixel);
    TrackView_SetEditTool(v, 3);
    const int x = kLeft + 300;
    drag(x, yAt(0), x + 10, yAt(0));
    EXPECT_EQ(v->leftTime, left) << "10 pixels: a click";
    EXPECT_EQ(v->viewSpan, span);
    // One pixel more than the drag before. The limit is therefore between 10 and 11 pixels, wider
    // than the 2 pixel threshold that starts an ordinary drag.
    drag(x, yAt(0), x + 11, yAt(0));
    EXPECT_LT(v->viewSpan, span) << "11 pixels: a zoom";
    const NANOTIME zoomedIn = v->viewSpan;
    TrackView_SetEditTool(v, 3);
    // The four messages of a double click as Windows sends them. The first press and release are a
    // click of their own and must not spoil the double click that follows.
    ASSERT_TRUE(send(WM_LBUTTONDOWN, MK_LBUTTON, x, yAt(0)));
    send(WM_LBUTTONUP, 0, x, yAt(0));
    ASSERT_TRUE(send(WM_LBUTTONDBLCLK, MK_LBUTTON, x, yAt(0)));
    send(WM_LBUTTONUP, 0, x, yAt(0));
    EXPECT_GT(v->viewSpan, span);
    EXPECT_GT(v->viewSpan, zoomedIn);
    // Checked against the view's own highest level and not against a span, since the span that
    // level gives depends on the zoom table.
    EXPECT_EQ(v->zoomLevel, v->zoomLevelMax) << "all the way out";
    EXPECT_TRUE(trackAt(0)->fdwState & YQTS_MINIMISED) << "the rows are minimised too";
}

// Events at 1 to 2 s, 3 to 4 s and 6 to 7 s leave gaps of different lengths. The double click
// starts a drag that grows the time selection from edge to edge, so the selection jumps where the
// mouse moves evenly.
TEST_F(TimelineEditing, ADoubleClickSelectsTheEventsSpanAndADragCarriesItToTheNextEdges)
{
    YQTRACK* t = track();
    addEvent(t, 1 * S, 1 * S);
    addEvent(t, 3 * S, 1 * S);
    addEvent(t, 6 * S, 1 * S);
    const auto selection = [&] {
        NANOTIME start = 0, length = 0;
        TrackView_GetSelectionRange(v, &start, &length);
        return Span{start, length};
    };
    ASSERT_TRUE(send(WM_LBUTTONDBLCLK, MK_LBUTTON, xAt(15 * S / 10), yAt(0)));
    EXPECT_EQ(selection(), (Span{1 * S, 1 * S})) << "the event's own span";
    // The mouse is at 3.5 s, inside the second event, and the selection runs to that event's end
    // at 4 s. At 5 s, in the gap, it runs on to 6 s.
    send(WM_MOUSEMOVE, MK_LBUTTON, xAt(35 * S / 10), yAt(0));
    EXPECT_EQ(selection(), (Span{1 * S, 3 * S})) << "on to the end of the event under the mouse";
    send(WM_MOUSEMOVE, MK_LBUTTON, xAt(5 * S), yAt(0));
    send(WM_LBUTTONUP, 0, xAt(5 * S), yAt(0));
    EXPECT_EQ(selection(), (Span{1 * S, 5 * S})) << "an empty stretch runs on to the next event's start";
    EXPECT_EQ(state()->eDragState, 0);
    // Leftwards, and Escape collapses the selection.
    ASSERT_TRUE(send(WM_LBUTTONDBLCLK, MK_LBUTTON, xAt(65 * S / 10), yAt(0)));
    send(WM_MOUSEMOVE, MK_LBUTTON, xAt(35 * S / 10), yAt(0));
    // Leftwards the event first clicked stays covered: from the second event's start at 3 s to the
    // third one's end at 7 s, a length of 4 s.
    EXPECT_EQ(selection(), (Span{3 * S, 4 * S}));
    EXPECT_TRUE(send(WM_CANCELMODE, 0, 0, 0));
    EXPECT_EQ(selection().length, 0);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(TimelineEditing, TheDKeyCyclesTheEditToolsAndGGroupsTheSelection)
{
    // The keys count as held for this one call and are let go when the helper returns, so a
    // modifier cannot leak into the next key.
    const auto withKeys = [](std::initializer_list<int> held, WPARAM key, tTRACKVIEW* view) {
        HeldKeys keys(held);
        return Timeline_EditKeyDown(view, key);
    };
    ASSERT_EQ(TrackView_GetEditTool(v), 0);
    std::vector<LONG> tools;
    for (int i = 0; i < 4; ++i) {
        EXPECT_TRUE(withKeys({}, 'D', v));
        tools.push_back(TrackView_GetEditTool(v));
    }
    EXPECT_EQ(tools, (std::vector<LONG>{1, 2, 3, 0})) << "Normal, Envelope, Selection, Zoom, around";
    // From the Normal tool Shift+D steps back past the start of the cycle to Zoom. Starting there
    // tests the wrap in the other direction.
    EXPECT_TRUE(withKeys({VK_SHIFT}, 'D', v));
    EXPECT_EQ(TrackView_GetEditTool(v), 3) << "Shift goes back";
    EXPECT_TRUE(withKeys({VK_CONTROL}, 'D', v));
    EXPECT_EQ(TrackView_GetEditTool(v), 0) << "Ctrl: the Normal tool";

    YQTRACK* t = track();
    YQTRACKEVENT* a = addEvent(t, 1 * S, 1 * S);
    YQTRACKEVENT* b = addEvent(t, 3 * S, 1 * S);
    selectOnly({a, b});
    EXPECT_TRUE(withKeys({}, 'G', v));
    ASSERT_NE(eventAt(t, 0)->pGroup, nullptr);
    EXPECT_EQ(eventAt(t, 0)->pGroup, eventAt(t, 1)->pGroup);
}

// "Remove From" and "Clear" each make one action whose undo gives the
// group back with the same members, and whose redo takes it away again.
TEST_F(TimelineEditing, RemoveFromAndClearOfAGroupAreEachOneUndoableAction)
{
    // The groups lambda below refers to this variable, so giving it the new track in each case
    // makes the lambda look at that track.
    YQTRACK* t = nullptr;
    // The members of each group, as indices of the track's events.
    const auto groups = [&] {
        std::vector<std::vector<LONG>> out;
        // The group list may not exist before the first group is made, and a document without one
        // has no groups. Membership is read from the events' own pointers, so a group that lost
        // its members would show as an empty list.
        for (LONG g = 0; doc->hGroups && g < doc->hGroups->count; ++g) {
            YQEVENTGROUP* group = reinterpret_cast<YQEVENTGROUP**>(doc->hGroups->storage)[g];
            out.emplace_back();
            for (LONG i = 0; i < eventCount(t); ++i)
                if (eventAt(t, i)->pGroup == group)
                    out.back().push_back(i);
        }
        return out;
    };
    using Groups = std::vector<std::vector<LONG>>;
    struct Case {
        UINT command;
        LONG on;
        Groups after;
    };
    // Commands 42869 and 42866 take one event out: from {0, 1, 2} event 1 leaves {0, 2}, event 0
    // leaves {1, 2}. Commands 42870 and 42867 dissolve the group, whichever member they are given.
    const Case cases[] = {{42869, 1, Groups{{0, 2}}}, {42866, 0, Groups{{1, 2}}}, {42870, 2, Groups{}},
                          {42867, 0, Groups{}}};
    for (const Case& c : cases) {
        SCOPED_TRACE("command " + std::to_string(c.command));
        removeTracks();
        t = track();
        // Starts of 1, 3 and 5 s with 1 s gaps, so the events keep the same indices throughout.
        for (LONG i = 0; i < 3; ++i)
            addEvent(t, (1 + 2 * i) * S, 1 * S);
        selectOnly({eventAt(t, 0), eventAt(t, 1), eventAt(t, 2)});
        Timeline_OnCommand(v, nullptr, 42868);
        ASSERT_EQ(groups(), (Groups{{0, 1, 2}}));
        // Dumping also deselects the events. The command that follows therefore has to work from
        // the hit it is given, not from a selection that is still there.
        const std::string grouped = dumped();
        const LONG before = undoCount();

        tTIMELINEHIT hit{0, t, c.on, eventAt(t, c.on)};
        Timeline_OnCommand(v, &hit, c.command);
        EXPECT_EQ(groups(), c.after);
        EXPECT_EQ(undoCount(), before + 1) << "one action";

        ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
        EXPECT_EQ(groups(), (Groups{{0, 1, 2}})) << "undo gives the group back";
        // The dump covers the whole document, so undo has to restore the group itself as well as
        // the members' links to it.
        EXPECT_EQ(dumped(), grouped);
        EXPECT_EQ(undoCount(), before);

        ASSERT_EQ(step(IDM_EDIT_REDO), S_OK);
        EXPECT_EQ(groups(), c.after) << "redo takes it away again";
        EXPECT_EQ(undoCount(), before + 1);
    }

    // On an event in no group nothing is recorded.
    removeTracks();
    t = track();
    YQTRACKEVENT* lone = addEvent(t, 1 * S, 1 * S);
    tTIMELINEHIT hit{0, t, 0, lone};
    for (UINT command : {42869u, 42870u})
        Timeline_OnCommand(v, &hit, command);
    // Both commands ran on an event without a group. An action that changed nothing would give the
    // user an undo step with no effect.
    EXPECT_EQ(undoCount(), 0);
}

// The keys of a test, held while one key goes to the event pane.
BOOL keyWith(tTRACKVIEW* view, std::initializer_list<int> held, WPARAM key)
{
    // Held until the call returns, so the handler sees the modifiers when it asks for the keyboard
    // state.
    HeldKeys keys(held);
    return Timeline_EditKeyDown(view, key);
}

// A stand-in for the main frame that notes the commands it gets.
struct CommandSink {
    HWND hwnd = nullptr;
    // A window procedure gets no pointer to the sink, so the notes live in one static list. It is
    // shared by all sinks, which is why the constructor empties it.
    static std::vector<std::pair<UINT, bool>>& got()
    {
        static std::vector<std::pair<UINT, bool>> list;
        return list;
    }
    static LRESULT CALLBACK proc(HWND h, UINT m, WPARAM w, LPARAM l)
    {
        if (m == WM_COMMAND)
            got().push_back({LOWORD(w), InSendMessage() != FALSE});
        return DefWindowProcA(h, m, w, l);
    }
    CommandSink()
    {
        WNDCLASSA wc{};
        wc.lpfnWndProc = proc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TimelineEditCommandSink";
        RegisterClassA(&wc);
        // A message-only window: it is not shown and gets no broadcasts, but it can be sent and
        // posted commands like a main frame.
        hwnd = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        got().clear();
    }
    ~CommandSink() { DestroyWindow(hwnd); }
    // The commands sent and posted so far, the posted ones once the queue ran.
    std::vector<UINT> commands()
    {
        MSG msg;
        // Sent commands have already gone through the procedure; posted ones wait in the queue
        // until they are dispatched here. The filter by window leaves messages for other windows
        // in the queue.
        while (PeekMessageA(&msg, hwnd, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        std::vector<UINT> out;
        for (const auto& c : got())
            out.push_back(c.first);
        // Emptied after reading, so each key in a test is judged by its own commands.
        got().clear();
        return out;
    }
};

// The flag and the view's list differ on purpose: the video event gets the selected bit but does
// not enter the list. Clearing has to reach that event too, though the list does not name it.
TEST_F(TimelineEditing, SelectAllSelectsEveryTrackAndEventAndShiftSelectsNone)
{
    YQTRACK* a = track();
    YQTRACK* video = track(YQMT_VIDEO);
    addEvent(a, 1 * S, 1 * S);
    addEvent(a, 3 * S, 1 * S);
    YQTRACKEVENT* clip = addEvent(video, 2 * S, 1 * S);
    const std::string before = dumped();
    EXPECT_EQ(Timeline_EditMessage(v, TLM_SELECTALL, 0, 0), 0);
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 2) << "the list keeps the events of the tracks other than video";
    for (YQTRACKEVENT* e : {eventAt(a, 0), eventAt(a, 1), clip})
        EXPECT_TRUE(e->fdwState & YQES_SELECTED);
    EXPECT_TRUE(a->fdwState & YQTS_SELECTED);
    EXPECT_TRUE(video->fdwState & YQTS_SELECTED);
    EXPECT_TRUE(Timeline_CanCutCopy(v));
    EXPECT_EQ(undoCount(), 0) << "selecting is not an edit";
    // Shift+Ctrl+A: none.
    EXPECT_EQ(Timeline_EditMessage(v, TLM_SELECTALL, 1, 0), 0);
    EXPECT_EQ(Timeline_CountSelectedEvents(v), 0);
    for (YQTRACKEVENT* e : {eventAt(a, 0), eventAt(a, 1), clip})
        EXPECT_FALSE(e->fdwState & YQES_SELECTED);
    EXPECT_FALSE(a->fdwState & YQTS_SELECTED);
    EXPECT_FALSE(video->fdwState & YQTS_SELECTED);
    EXPECT_EQ(dumped(), before);
}

TEST_F(TimelineEditing, TheEditKeysSendTheirCommandsToTheFrame)
{
    CommandSink frame;
    // The edit keys find their receiver through the shell's main frame, so the sink takes that
    // place until the end of the test.
    appdoubles::shell().mainFrame = frame.hwnd;
    struct Case {
        std::initializer_list<int> held;
        WPARAM key;
        BOOL handled;
        std::vector<UINT> commands;
    };
    // Combinations that are not handled are listed with no command. A key that is refused but
    // still sends something would fail on the second check.
    const Case cases[] = {
        {{}, 'L', TRUE, {40314}},
        {{VK_CONTROL}, 'L', TRUE, {40224}},
        {{VK_SHIFT}, 'L', FALSE, {}},
        {{VK_CONTROL}, 'M', TRUE, {42900}},
        {{VK_CONTROL, VK_SHIFT}, 'M', TRUE, {42901}},
        {{VK_CONTROL}, 'Q', TRUE, {40210}},
        {{}, 'Q', FALSE, {}},
        {{}, 'U', TRUE, {42870}},
        {{VK_CONTROL}, 'U', FALSE, {}},
        {{}, 'X', TRUE, {40223}},
        {{VK_CONTROL}, 'X', FALSE, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(1, (char)c.key) + " with " + std::to_string(c.held.size()) + " modifiers");
        EXPECT_EQ(keyWith(v, c.held, c.key), c.handled);
        EXPECT_EQ(frame.commands(), c.commands);
    }
    // Loop Playback is posted: nothing reaches the frame before its queue runs.
    ASSERT_TRUE(keyWith(v, {}, 'L'));
    // Nothing has been dispatched yet, so a command that had been sent and not posted would
    // already be in the list.
    EXPECT_TRUE(CommandSink::got().empty());
    EXPECT_EQ(frame.commands(), std::vector<UINT>{40314});
    appdoubles::shell().mainFrame = nullptr;
}

TEST_F(TimelineEditing, CtrlArrowsGoToMarkersAndWithAltToTheFocusedTracksEventEdges)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    addEvent(t0, 1 * S, 1 * S);
    addEvent(t1, 4 * S, 2 * S);
    if (!Marker_GetLists(v)) {
        ASSERT_TRUE(Marker_CreateLists(v));
    }
    ASSERT_EQ(Marker_AddEntry(v, 0, FALSE, -1, 2 * S, 0, nullptr), S_OK);
    ASSERT_EQ(Marker_AddEntry(v, 0, FALSE, -1, 5 * S, 0, nullptr), S_OK);
    Marker_RebuildSnapList(v);  // as the marker bar's insert commands do
    // The cursor begins at 3 s, between the markers at 2 s and 5 s. The second press in either
    // direction finds nothing further and has to leave the cursor where it is.
    TrackView_SetSelection(v, 3 * S, 0, 0);
    std::vector<NANOTIME> seen;
    const auto press = [&](std::initializer_list<int> held, WPARAM key) {
        EXPECT_TRUE(keyWith(v, held, key));
        seen.push_back(TrackView_GetCursorTime(v));
    };
    press({VK_CONTROL}, VK_RIGHT);
    press({VK_CONTROL}, VK_RIGHT);
    press({VK_CONTROL}, VK_LEFT);
    press({VK_CONTROL}, VK_LEFT);
    EXPECT_EQ(seen, (std::vector<NANOTIME>{5 * S, 5 * S, 2 * S, 2 * S})) << "no marker past the last one";
    // Alt: the edges of the focused track's events, not the other track's.
    TrackHeader_SetFocusTrack(v, 1, 4, FALSE);
    // The focused track has edges at 4 s and 6 s, the other one at 1 s and 2 s. From 2 s the
    // cursor goes to 4 s, then 6 s, stays there, and returns to 4 s.
    ASSERT_EQ(Timeline_GetFocusTrack(v), 1);
    seen.clear();
    press({VK_CONTROL, VK_MENU}, VK_RIGHT);
    press({VK_CONTROL, VK_MENU}, VK_RIGHT);
    press({VK_CONTROL, VK_MENU}, VK_RIGHT);
    press({VK_CONTROL, VK_MENU}, VK_LEFT);
    EXPECT_EQ(seen, (std::vector<NANOTIME>{4 * S, 6 * S, 6 * S, 4 * S}));
    // Without Ctrl the arrows are the view's own.
    EXPECT_FALSE(keyWith(v, {}, VK_RIGHT));
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(TimelineEditing, TheTrimAndRowKeysEditAsTheirCommandsDo)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    addEvent(t0, 1 * S, 4 * S);
    addEvent(t1, 2 * S, 4 * S);
    // Ctrl+T: Trim/Crop to the time selection, one action.
    TrackView_SetSelection(v, 2 * S, 2 * S, 0);
    selectOnly({eventAt(t0, 0)});
    EXPECT_TRUE(keyWith(v, {VK_CONTROL}, 'T'));
    EXPECT_EQ(layout()[0], (std::vector<Span>{{2 * S, 2 * S}}));
    EXPECT_EQ(undoCount(), 1);
    EXPECT_FALSE(keyWith(v, {}, 'T'));
    // Ctrl+Shift+Up and Down: every row a step taller or shorter.
    const LONG h0 = trackAt(0)->cvSize, h1 = trackAt(1)->cvSize;
    EXPECT_TRUE(keyWith(v, {VK_CONTROL, VK_SHIFT}, VK_UP));
    EXPECT_GT(trackAt(0)->cvSize, h0);
    EXPECT_GT(trackAt(1)->cvSize, h1);
    EXPECT_TRUE(keyWith(v, {VK_CONTROL, VK_SHIFT}, VK_DOWN));
    // One step down after one step up gives the height from before, so the two steps are exact
    // inverses at this height.
    EXPECT_EQ(trackAt(0)->cvSize, h0);
    EXPECT_FALSE(keyWith(v, {VK_CONTROL}, VK_UP)) << "Ctrl+Up is the view's zoom";
    // The grave accent minimises every row; with Shift they come back.
    EXPECT_TRUE(keyWith(v, {}, VK_OEM_3));
    EXPECT_TRUE(trackAt(0)->fdwState & YQTS_MINIMISED);
    EXPECT_TRUE(trackAt(1)->fdwState & YQTS_MINIMISED);
    EXPECT_TRUE(keyWith(v, {VK_SHIFT}, VK_OEM_3));
    EXPECT_FALSE(trackAt(0)->fdwState & YQTS_MINIMISED);
    EXPECT_FALSE(trackAt(1)->fdwState & YQTS_MINIMISED);
    EXPECT_EQ(undoCount(), 1) << "row heights are not edits";
    // F5: the project's length follows its events again.
    addEvent(trackAt(1), 50 * S, 1 * S);
    // The stored length is spoiled first. If it were still right, F5 could do nothing and pass; 51
    // s is the end of the event added at 50 s.
    doc->ntLength = 0;
    EXPECT_TRUE(keyWith(v, {}, VK_F5));
    EXPECT_EQ(Project_GetLength(doc), 51 * S);
}

TEST_F(TimelineEditing, TheContextMenuIsTheOneForWhatLiesUnderTheMouseOrIsSelected)
{
    YQTRACK* a = track();
    YQTRACK* video = track(YQMT_VIDEO);
    // The project marks a video track with its not-numbered bit, which the
    // rows read as hidden; here the video track is shown.
    video->fdwState &= ~YQTS_NOTNUMBERED;
    YQTRACKEVENT* sound = addEvent(a, 1 * S, 2 * S);
    addEvent(video, 4 * S, 2 * S);
    struct Case {
        const char* what;
        POINT at;
        int kind;
        LONG track;
        bool event;
    };
    // The menu kinds are 0 for an audio event, 3 for a video event, 8 and 4 for an empty point of
    // an audio or a video track, and 2 when no track is involved. The last point is 200 pixels
    // below the second row's middle, where no row is left.
    const Case mouse[] = {
        {"an audio event", {xAt(2 * S), yAt(0)}, 0, 0, true},
        {"a video event", {xAt(5 * S), yAt(1)}, 3, 1, true},
        {"an empty point of an audio track", {xAt(10 * S), yAt(0)}, 8, 0, false},
        {"an empty point of a video track", {xAt(10 * S), yAt(1)}, 4, 1, false},
        {"below the tracks", {xAt(10 * S), yAt(1) + 2 * kRowHeight}, 2, -1, false},
    };
    // With this bit the menu is chosen by the point given. It is cleared further down for the
    // keyboard, where the point {0, 0} is ignored and focus and selection decide.
    v->menuFlags |= 1;
    for (const Case& c : mouse) {
        SCOPED_TRACE(c.what);
        tTIMELINEHIT hit{};
        EXPECT_EQ(Timeline_ContextMenuKind(v, c.at, &hit), c.kind);
        EXPECT_EQ(hit.ixTrack, c.track);
        EXPECT_EQ(hit.event != nullptr, c.event);
    }
    // From the keyboard: the selected events' menu, naming the first.
    v->menuFlags &= ~1u;
    tTIMELINEHIT hit{};
    selectOnly({});
    TrackHeader_SetFocusTrack(v, 1, 4, FALSE);
    // Nothing is selected and the focus is on the second track, so the hit names that track with
    // no event.
    EXPECT_EQ(Timeline_ContextMenuKind(v, POINT{0, 0}, &hit), 8);
    EXPECT_EQ(hit.ixTrack, 1);
    EXPECT_EQ(hit.event, nullptr);
    selectOnly({sound});
    EXPECT_EQ(Timeline_ContextMenuKind(v, POINT{0, 0}, &hit), 0);
    EXPECT_EQ(hit.event, sound);
    EXPECT_EQ(hit.ixTrack, 0);
    EXPECT_EQ(hit.ixEvent, 0);
    removeTracks();
    EXPECT_EQ(Timeline_ContextMenuKind(v, POINT{0, 0}, &hit), 2);
    // Every kind named is a popup of the menu.
    for (int kind : {0, 2, 3, 4, 8, 9}) {
        HMENU root = nullptr;
        EXPECT_NE(Timeline_LoadContextMenu(kind, &root), nullptr) << kind;
        if (root)
            DestroyMenu(root);
    }
}

// The Envelope tool's menu of a track: the envelopes an audio or a video
// track can have, each checked while the track has it; none for a track of
// another kind.
TEST_F(TimelineEditing, TheEnvelopeToolsMenuOffersTheTracksEnvelopesCheckedWhileItHasThem)
{
    YQTRACK* audio = track();
    YQTRACK* video = track(YQMT_VIDEO);
    YQTRACK* midi = track(YQMT_MIDI);
    // Envelope kind 0 is the volume and kind 30 the video track's fade to colour. One envelope per
    // track is added, so each menu has a checked and an unchecked item.
    ASSERT_EQ(TrackEnvelope_AddToTrack(doc, audio, 0), S_OK);
    ASSERT_EQ(TrackEnvelope_AddToTrack(doc, video, 30), S_OK);
    struct Case {
        const char* what;
        YQTRACK* track;
        std::vector<std::pair<UINT, bool>> items;  // id, checked
    };
    const Case cases[] = {
        {"an audio track with a volume envelope", audio, {{41650, true}, {41651, false}}},
        {"a video track with a fade-to-colour envelope", video, {{41800, false}, {41801, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HMENU root = nullptr;
        HMENU menu = Timeline_LoadEnvelopeToolMenu(v, c.track, &root);
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(GetMenuItemCount(menu), (int)c.items.size());
        for (size_t i = 0; i < c.items.size(); ++i) {
            EXPECT_EQ(GetMenuItemID(menu, (int)i), c.items[i].first);
            EXPECT_EQ((GetMenuState(menu, c.items[i].first, MF_BYCOMMAND) & MF_CHECKED) != 0, c.items[i].second)
                << c.items[i].first;
        }
        // The menu shown is a popup inside the root, and destroying the root takes it along.
        // Destroying both would free it twice.
        DestroyMenu(root);
    }
    // Starts with a value that is not null. The check afterwards then proves that the call sets it
    // to null when there is no menu, and the caller has nothing to destroy.
    HMENU root = reinterpret_cast<HMENU>(1);
    EXPECT_EQ(Timeline_LoadEnvelopeToolMenu(v, midi, &root), nullptr) << "no envelope menu for a MIDI track";
    EXPECT_EQ(root, nullptr);
    EXPECT_EQ(Timeline_LoadEnvelopeToolMenu(v, nullptr, &root), nullptr);
}

// ---- Zoom bands and the rows' heights --------------------------------------------

// The rows a content range covers fill the view: one row alone (the view
// shows one row at a time), several share the view's height, 24 to 500
// each and minimised at 24.  A range reaching less than ten pixels into a
// row leaves that row out.
TEST_F(TimelineEditing, FittingARangeOfRowsSharesTheViewsHeightBetweenThem)
{
    RowServices rows;
    struct Case {
        const char* what;
        LONG rows, rowHeight;  // the tracks before the fit
        LONG top, height;      // the range, in content units
        LONG fitted;
        bool oneRow;           // the view shows one row at a time
        LONG first;            // the first fitted row (the view's top row)
        LONG height2;          // the fitted rows' height, 0: minimised
    };
    // 400 content units show on 400 pixels: ten pixels are 10 units, and
    // the least part of a row that counts is 8 of them.
    const Case cases[] = {
        {"a flat band on the first row", 4, 100, 50, 0, 1, true, 0, 0},
        {"a band from the first row into the second", 4, 100, 50, 150, 2, false, 0, 200},
        {"a band reaching 7 units into the second row", 4, 100, 50, 57, 1, true, 0, 0},
        {"a band reaching 9 units into the second row", 4, 100, 50, 59, 2, false, 0, 200},
        {"a band starting 5 units above the second row", 4, 100, 95, 10, 1, true, 1, 0},
        {"a band over every row", 4, 100, 0, 400, 4, false, 0, 100},
        {"a band over twenty rows: 20 units each, minimised", 20, 30, 0, 600, 20, false, 0, 0},
        {"a band over two of twenty rows", 20, 30, 300, 40, 2, false, 10, 200},
        {"a band below every row", 4, 100, 450, 40, 0, false, 0, 0},
    };
    // Worked through for a band from 50 of height 59: it ends at 109, 9 units into the second row,
    // which is enough to count, so two rows get 400 / 2 = 200 each. With height 57 it ends 7 units
    // in and the second row is left out.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removeTracks();
        v->flags &= ~TVF_FIXEDROWS;
        for (LONG i = 0; i < c.rows; ++i)
            track()->cvSize = c.rowHeight;
        // Scrolls to the top with 400 units in view, since the case before may have moved the
        // view. The ten-pixel rule and the shared height both depend on this span.
        TrackView_SetVerticalScroll(v, 0, kRows * kRowHeight, 0x4);
        ASSERT_EQ(v->vSpan, kRows * kRowHeight);
        const LONG vSpan = v->vSpan;
        EXPECT_EQ(Timeline_ZoomTracksToRange(v, c.top, c.height), c.fitted);
        EXPECT_EQ((v->flags & TVF_FIXEDROWS) != 0, c.oneRow);
        // A band below the last row fits nothing. The heights have to stay as they were and there
        // is no first row to check.
        if (c.fitted == 0) {
            for (LONG i = 0; i < c.rows; ++i)
                EXPECT_EQ(trackAt(i)->cvSize, c.rowHeight);
            continue;
        }
        EXPECT_EQ(v->firstRow, c.first);
        // When the view shows one row at a time the fit is done by that mode and not by changing
        // heights, so the height checks below do not apply.
        if (c.oneRow)
            continue;
        EXPECT_EQ(v->vSpan, vSpan);
        for (LONG i = 0; i < c.rows; ++i) {
            const bool fitted = i >= c.first && i < c.first + c.fitted;
            SCOPED_TRACE(i);
            // Twenty rows in 400 units would get 20 each, under the least height of 24, so they
            // are minimised. Minimised rows are told by the flag, which is why their height is not
            // compared.
            EXPECT_EQ((trackAt(i)->fdwState & YQTS_MINIMISED) != 0, fitted && c.height2 == 0);
            if (fitted && c.height2) {
                EXPECT_EQ(trackAt(i)->cvSize, c.height2);
            } else if (!fitted) {
                // Rows outside the range keep their old height; the fit must not touch neighbours.
                EXPECT_EQ(trackAt(i)->cvSize, c.rowHeight);
            }
        }
        LONG top = 0, bottom = 0;
        ASSERT_TRUE(Timeline_GetRowPixels(v, c.first, &top, &bottom));
        EXPECT_EQ(top, v->dataRect.top) << "the first fitted row at the view's top";
    }
}

// A Zoom band zooms to its time span and fits the rows it covers; a band
// of time only over every row leaves the rows as they are.
TEST_F(TimelineEditing, AZoomBandAlsoFitsTheRowsItCovers)
{
    RowServices rows;
    for (LONG i = 0; i < kRows; ++i)
        track();
    TrackView_SetVerticalScroll(v, 0, kRows * kRowHeight, 0x4);
    TrackView_SetEditTool(v, 3);
    // From the middle of the first row to the middle of the second, 50 units into each, so both
    // rows count.
    drag(xAt(4 * S), yAt(0), xAt(8 * S), yAt(1));
    EXPECT_NEAR((double)v->leftTime, (double)(4 * S), (double)(4 * S) * 0.25);
    EXPECT_FALSE(v->flags & TVF_FIXEDROWS);
    EXPECT_EQ(trackAt(0)->cvSize, 200) << "two rows share the 400 units in view";
    EXPECT_EQ(trackAt(1)->cvSize, 200);
    EXPECT_EQ(trackAt(2)->cvSize, kRowHeight);
    EXPECT_EQ(v->firstRow, 0);
    // Time only: a right click during the band.
    TrackView_ScrollTo(v, 0, kWidth * kPixel, 1);
    TrackView_SetEditTool(v, 3);
    // The first row is 200 high by now, so its middle is at 100 and the moves of 20 and 40 pixels
    // stay inside it. If the rows still counted, this band would fit the first row alone.
    ASSERT_TRUE(send(WM_LBUTTONDOWN, MK_LBUTTON, xAt(4 * S), yAt(0)));
    send(WM_MOUSEMOVE, MK_LBUTTON, xAt(6 * S), yAt(0) + 20);
    send(WM_RBUTTONDOWN, MK_LBUTTON | MK_RBUTTON, xAt(6 * S), yAt(0) + 20);
    send(WM_RBUTTONUP, MK_LBUTTON, xAt(6 * S), yAt(0) + 20);
    send(WM_MOUSEMOVE, MK_LBUTTON, xAt(8 * S), yAt(0) + 40);
    send(WM_LBUTTONUP, 0, xAt(8 * S), yAt(0) + 40);
    EXPECT_NEAR((double)v->viewSpan, (double)(4 * S), (double)(4 * S) * 0.25);
    EXPECT_FALSE(v->flags & TVF_FIXEDROWS) << "time only: the rows stay";
    EXPECT_EQ(trackAt(0)->cvSize, 200);
    EXPECT_EQ(trackAt(1)->cvSize, 200);
}

// ---- Range edits -------------------------------------------------------------------

TEST_F(TimelineEditing, RangeEditsEachMakeOneUndoableAction)
{
    // One row of the table: the time selection, which events are selected, the edit and the layout
    // it should give. With no event selected the edit takes whatever lies in the range or at the
    // cursor; with a selection it is confined to those events.
    struct Case {
        const char* what;
        NANOTIME selStart, selLength;
        std::vector<int> selected;  // 0 A, 1 B, 2 C, 3 L (locked)
        bool ripple;
        std::function<HRESULT(tTRACKVIEW*)> edit;
        LONG code;
        Layout expected;
    };
    auto del = [](tTRACKVIEW* view) { return Timeline_Delete(view); };
    auto crop = [](tTRACKVIEW* view) { return Timeline_TrimCrop(view); };
    auto split = [](tTRACKVIEW* view) { return Timeline_Split(view); };
    auto insert2 = [](tTRACKVIEW* view) { return Timeline_InsertTimeAmount(view, 2 * S); };
    // Track 0: A [1,3) B [4,6) L [8,9) locked; track 1: C [0,10).
    const Case cases[] = {
        {"delete a range", 2 * S, 3 * S, {}, false, del, 53,
         {{{1 * S, S}, {5 * S, S}, {8 * S, S}}, {{0, 2 * S}, {5 * S, 5 * S}}}},
        {"delete a range with ripple", 2 * S, 3 * S, {}, true, del, 53,
         {{{1 * S, S}, {2 * S, S}, {8 * S, S}}, {{0, 2 * S}, {2 * S, 5 * S}}}},
        {"delete a range over selected events", 2 * S, 3 * S, {2}, false, del, 53,
         {{{1 * S, 2 * S}, {4 * S, 2 * S}, {8 * S, S}}, {{0, 2 * S}, {5 * S, 5 * S}}}},
        {"delete selected events", 0, 0, {1, 3}, false, del, 53,
         {{{1 * S, 2 * S}, {8 * S, S}}, {{0, 10 * S}}}},
        {"delete over a locked event", 7 * S, 3 * S, {}, false, del, 53,
         {{{1 * S, 2 * S}, {4 * S, 2 * S}, {8 * S, S}}, {{0, 7 * S}}}},
        {"crop to a range", 2 * S, 3 * S, {}, false, crop, 62,
         {{{2 * S, S}, {4 * S, S}, {8 * S, S}}, {{2 * S, 3 * S}}}},
        {"crop one selected event", 5 * S, 4 * S, {2}, false, crop, 61,
         {{{1 * S, 2 * S}, {4 * S, 2 * S}, {8 * S, S}}, {{5 * S, 4 * S}}}},
        {"split at the cursor", 2 * S, 0, {}, false, split, 59,
         {{{1 * S, S}, {2 * S, S}, {4 * S, 2 * S}, {8 * S, S}}, {{0, 2 * S}, {2 * S, 8 * S}}}},
        {"split where an event starts leaves it whole", 4 * S, 0, {}, false, split, 59,
         {{{1 * S, 2 * S}, {4 * S, 2 * S}, {8 * S, S}}, {{0, 4 * S}, {4 * S, 6 * S}}}},
        {"split a selected event at both ends of a range", 2 * S, 3 * S, {2}, false, split, 58,
         {{{1 * S, 2 * S}, {4 * S, 2 * S}, {8 * S, S}}, {{0, 2 * S}, {2 * S, 3 * S}, {5 * S, 5 * S}}}},
        {"insert time", 2 * S, 0, {}, false, insert2, 60,
         {{{1 * S, S}, {4 * S, 2 * S}, {4 * S, S}, {8 * S, S}}, {{0, 2 * S}, {4 * S, 8 * S}}}},
        {"insert time with ripple", 2 * S, 0, {}, true, insert2, 60,
         {{{1 * S, S}, {4 * S, S}, {6 * S, 2 * S}, {8 * S, S}}, {{0, 2 * S}, {4 * S, 8 * S}}}},
        {"insert time into a selected event", 2 * S, 0, {2}, false, insert2, 60,
         {{{1 * S, 2 * S}, {4 * S, 2 * S}, {8 * S, S}}, {{0, 2 * S}, {4 * S, 8 * S}}}},
    };
    // Deleting 2 s to 5 s with ripple, as an example: A keeps 1 s to 2 s, B's remainder moves from
    // 5 s to 2 s, C closes up to 0 to 7 s in two pieces, and the locked event stays at 8 s.
    // Inserting 2 s at 2 s without ripple moves A's second half to 4 s, while B, which begins
    // later, stays there too.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removeTracks();
        YQTRACK* t0 = track();
        YQTRACK* t1 = track();
        // The array follows the numbers used in the table: A, B, C and the locked L. L is created
        // last although it is on the first track, so that its number does not depend on its place
        // there.
        YQTRACKEVENT* events[4] = {addEvent(t0, 1 * S, 2 * S), addEvent(t0, 4 * S, 2 * S), addEvent(t1, 0, 10 * S),
                                   addEvent(t0, 8 * S, 1 * S)};
        // The lock is set after the event is made and before the history is cleared, so it is part
        // of the document that undo has to give back.
        Event_SetStateBits(events[3], YQES_LOCKED, YQES_LOCKED);
        UndoHist_Clear(doc);
        appdoubles::setPref<LONG>(TLPREF_RIPPLE, c.ripple ? 1 : 0);
        selectOnly({});
        for (int i : c.selected)
            Timeline_SelectEvent(v, events[i]);
        TrackView_SetSelection(v, c.selStart, c.selLength, 0);
        const std::string before = dumped();
        // Selected a second time because dumped() on the line before has cleared the selection.
        // Without this the cases for selected events would run as range edits.
        for (int i : c.selected)
            Timeline_SelectEvent(v, events[i]);
        ASSERT_TRUE(SUCCEEDED(c.edit(v)));
        EXPECT_EQ(layout(), c.expected);
        EXPECT_EQ(undoCount(), 1);
        EXPECT_EQ(newestCode(), c.code);
        EXPECT_EQ(invariants::brokenInvariant(doc), "");
        ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
        // Dumped again and not compared by layout, so takes, fades and other values that an edit
        // changes have to come back too.
        EXPECT_EQ(dumped(), before) << "undo gives the document back";
    }
}

// Delete takes the Video Ruler's event when it is selected and not locked:
// with the selected events in the one action, or alone while the ruler is
// shown; undo gives it back.
TEST_F(TimelineEditing, DeleteTakesTheSelectedVideoRulerEventWithTheEventsOrAloneWhileTheRulerShows)
{
    // The ruler is a track of its own outside the project's track list. Helpers that go through
    // that list, such as removeTracks, layout and dumped, do not reach its selection or its
    // events, and this test does that work itself.
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    ASSERT_NE(ruler, nullptr);
    struct Case {
        const char* what;
        bool withEvent, locked, shown;
        LONG rulerEvents, trackEvents, undo;
    };
    const Case cases[] = {
        {"the ruler's event alone, the ruler shown", false, false, true, 0, 1, 1},
        {"the ruler's event alone, the ruler hidden", false, false, false, 1, 1, 0},
        {"the ruler's event with a track's event", true, false, false, 0, 0, 1},
        {"a locked ruler event with a track's event", true, true, true, 1, 0, 1},
        {"a locked ruler event alone", false, true, true, 1, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        removeTracks();
        // removeTracks leaves the ruler's events in place, so the one from the case before is
        // deleted here.
        while (eventCount(ruler))
            Event_Delete(doc, eventAt(ruler, 0), TRUE);
        YQTRACK* t = track();
        YQTRACKEVENT* e = addEvent(t, 1 * S, 2 * S);
        YQTRACKEVENT* r = addEvent(ruler, 0, 4 * S);
        ASSERT_NE(r, nullptr);
        r->fdwState |= YQES_VIDEORULER;
        if (c.locked)
            Event_SetStateBits(r, YQES_LOCKED, YQES_LOCKED);
        UndoHist_Clear(doc);
        // Preference 10093 tells whether the ruler is shown. With the ruler hidden its event is
        // not deleted by itself, though it is selected, but it does go along with other selected
        // events.
        appdoubles::setPref<LONG>(10093, c.shown ? 1 : 0);
        // An empty range, so Delete works on the selected events and does not cut a stretch of
        // time.
        TrackView_SetSelection(v, 0, 0, 0);
        const std::string before = dumped();
        selectOnly({});
        if (c.withEvent)
            Timeline_SelectEvent(v, e);
        // Set directly and after selectOnly, which clears the selection first.
        r->fdwState |= YQES_SELECTED;
        ASSERT_TRUE(SUCCEEDED(Timeline_Delete(v)));
        EXPECT_EQ(eventCount(ruler), c.rulerEvents);
        EXPECT_EQ(eventCount(t), c.trackEvents);
        EXPECT_EQ(undoCount(), c.undo);
        if (c.undo) {
            EXPECT_EQ(newestCode(), 53);
            ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
            // dumped() clears the selected bits of the project's tracks but not of the ruler, so
            // the restored event is deselected here. Otherwise the text could differ from the one
            // taken before by that bit alone.
            for (LONG i = 0; i < eventCount(ruler); ++i)
                eventAt(ruler, i)->fdwState &= ~YQES_SELECTED;
            EXPECT_EQ(dumped(), before) << "undo gives both back";
        }
    }
    appdoubles::setPref<LONG>(10093, 0);
}

TEST_F(TimelineEditing, AnInsertOfNoTimeOrASplitOfNothingRecordsNoAction)
{
    YQTRACK* t = track();
    addEvent(t, 1 * S, 1 * S);
    TrackView_SetSelection(v, 5 * S, 0, 0);
    // The return value 1 is a success code for nothing done, S_FALSE in COM terms, and differs
    // from the S_OK of a real insert. A negative amount is treated like none.
    EXPECT_EQ(Timeline_InsertTimeAmount(v, 0), 1);
    EXPECT_EQ(Timeline_InsertTimeAmount(v, -S), 1);
    // The cursor at 5 s is past the event's end at 2 s, so the split finds nothing to cut.
    EXPECT_EQ(Timeline_Split(v), S_OK);
    EXPECT_EQ(undoCount(), 0);
}

TEST_F(TimelineEditing, TheSplitKeySplitsAtTheCursor)
{
    YQTRACK* t = track();
    addEvent(t, 1 * S, 2 * S);
    TrackView_SetSelection(v, 2 * S, 0, 0);
    EXPECT_TRUE(Timeline_EditKeyDown(v, 'S'));
    EXPECT_EQ(layout()[0], (std::vector<Span>{{1 * S, S}, {2 * S, S}}));
    // Q without Ctrl is no edit key, so the handler leaves it to others by returning FALSE.
    EXPECT_FALSE(Timeline_EditKeyDown(v, 'Q'));
}

// ---- Clipboard items, the private format, paste ---------------------------------------

namespace {
// Bytes of the private clipboard format for a list of items. The stream owns its memory block and
// frees it on release, so the bytes are copied out before that.
std::vector<BYTE> blobOf(HYQLIST items)
{
    IStream* s = nullptr;
    EXPECT_EQ(CreateStreamOnHGlobal(nullptr, TRUE, &s), S_OK);
    EXPECT_EQ(TimelineClip_WriteStream(items, s), S_OK);
    HGLOBAL g = nullptr;
    GetHGlobalFromStream(s, &g);
    STATSTG st{};
    s->Stat(&st, STATFLAG_NONAME);
    // The size comes from the stream and not from the memory block, which may be larger than what
    // was written. The truncated blobs in the tests need the exact end.
    std::vector<BYTE> out((size_t)st.cbSize.QuadPart);
    memcpy(out.data(), GlobalLock(g), out.size());
    GlobalUnlock(g);
    s->Release();
    return out;
}
}  // namespace

TEST_F(TimelineEditing, ACopyFromInsideAnEventStartsAtTheSelectionAndItsTakeLater)
{
    YQMEDIA* m = poolMedia(20);
    YQTRACK* t = track();
    YQTRACKEVENT* e = eventWithTake(t, 2 * S, 6 * S, m, 1 * S);
    e->Fade.ntIn = 2 * S;
    e->Fade.ntOut = 3 * S;
    Event_SetName(doc, t, e, "Intro");
    // The range from 3 s to 5 s lies inside the event from 2 s to 8 s, so the copy is cut at both
    // ends: 1 s off the front and 3 s off the back.
    TrackView_SetSelection(v, 3 * S, 2 * S, 0);
    ASSERT_EQ(Timeline_Copy(v), S_OK);
    HYQLIST items = Timeline_GetClipboardItems(v);
    // The first entry of the list is a header with the count and the range; the events follow it.
    // One copied event therefore makes a list of two.
    ASSERT_EQ(items->count, 2);
    const tCLIPHEADER* h = reinterpret_cast<tCLIPHEADER**>(items->storage)[0];
    EXPECT_EQ(h->kind, 48);
    EXPECT_EQ(h->count, 1);
    EXPECT_EQ(h->origin, 3 * S);
    EXPECT_EQ(h->length, 2 * S);
    const tCLIPEVENTITEM* item = reinterpret_cast<tCLIPEVENTITEM**>(items->storage)[1];
    EXPECT_EQ(item->rec.start, 3 * S);
    EXPECT_EQ(item->rec.length, 2 * S);
    ASSERT_EQ(item->rec.takeCount, 1);
    // The take began 1 s into the media and loses another second at the front, which gives 2 s.
    EXPECT_EQ(item->takes[0]->ntStrmStart, 2 * S) << "1 s cut off at the front";
    // One second of the 2 s fade-in has gone with the cut, and the remaining second is kept.
    EXPECT_EQ(item->rec.fade.ntIn, 1 * S);
    EXPECT_EQ(item->rec.fade.ntOut, 0) << "the 3 s fade-out lay in the 3 s cut off the end";

    // Through the private format and back: the same items.
    const std::vector<BYTE> blob = blobOf(items);
    HYQLIST back = nullptr;
    ASSERT_EQ(TimelineClip_CreateList(&back), S_OK);
    ASSERT_EQ(TimelineClip_ReadBlob(doc, back, blob.data(), blob.size()), S_OK);
    ASSERT_EQ(back->count, 2);
    const tCLIPEVENTITEM* read = reinterpret_cast<tCLIPEVENTITEM**>(back->storage)[1];
    // Compares the record up to the name's size. What follows is checked by content in the lines
    // below.
    EXPECT_EQ(memcmp(&read->rec, &item->rec, offsetof(tCLIPEVENT, nameBytes)), 0);
    EXPECT_STREQ(read->name, "Intro");
    ASSERT_EQ(read->rec.takeCount, 1);
    // The same media record as before, so the reader finds it in the project's pool and does not
    // add another.
    EXPECT_EQ(read->takes[0]->pMedia, m);
    EXPECT_EQ(read->takes[0]->ntStrmStart, 2 * S);
    // The items are freed first and the list after them; destroying the list alone is not relied
    // on to free what it points to.
    TimelineClip_ClearItems(back);
    YqList_Destroy(back);
}

// Each blob is one change away from a valid one, so the refusal is due to that change. The valid
// blob is read at the end through the same list, which shows that the refusals did not come from a
// broken setup.
TEST_F(TimelineEditing, HostileClipboardBlobsAreRefusedWithNothingChanged)
{
    YQMEDIA* m = poolMedia(5);
    YQTRACK* t = track();
    eventWithTake(t, 1 * S, 2 * S, m, 0);
    TrackView_SetSelection(v, 0, 10 * S, 0);
    ASSERT_EQ(Timeline_Copy(v), S_OK);
    const std::vector<BYTE> good = blobOf(Timeline_GetClipboardItems(v));
    ASSERT_GT(good.size(), 64u + 124u);
    const size_t rec = 64;  // the event record follows the header
    // Overwrites four bytes at an offset in a fresh copy of the valid blob. Offsets from rec
    // onwards count from the start of the event record.
    auto patched = [&](size_t at, LONG value) {
        std::vector<BYTE> b = good;
        memcpy(&b[at], &value, sizeof(value));
        return b;
    };
    // Media paths are stored in two-byte characters, so the scratch file's name is searched with
    // zero bytes between the letters. Changing the first letter keeps all the sizes valid and
    // makes the path unknown to the project.
    std::vector<BYTE> otherMedia = good;
    for (size_t i = 0; i + 8 < otherMedia.size(); ++i)
        if (!memcmp(&otherMedia[i], "e\0d\0i\0t\0", 8)) {
            otherMedia[i] = 'x';  // a path the project does not hold
            break;
        }
    struct Case {
        const char* what;
        std::vector<BYTE> blob;
    };
    // Byte 8 holds the number of items. In the event record the kind is at 0, the active take at
    // 112, the number of takes at 116 and the size of the name at 120. The counts tried are far
    // larger than the blob, so the reader must compare them with the bytes left before it
    // allocates or loops.
    const Case cases[] = {
        {"truncated in the header", std::vector<BYTE>(good.begin(), good.begin() + 40)},
        {"truncated in the event record", std::vector<BYTE>(good.begin(), good.begin() + 64 + 100)},
        {"truncated in the take", std::vector<BYTE>(good.end() - good.size() / 8, good.end())},
        {"cut one byte short", std::vector<BYTE>(good.begin(), good.end() - 1)},
        {"a huge item count", patched(8, 0x7FFFFFFF)},
        {"a negative item count", patched(8, -5)},
        {"a record of another kind", patched(rec, 50)},
        {"a huge take count", patched(rec + 116, 1000000)},
        {"an active take past the takes", patched(rec + 112, 7)},
        {"a huge name", patched(rec + 120, 0x7FFFFFF0)},
        {"a negative length", patched(rec + 36, -1)},
        {"media the project does not hold", otherMedia},
    };
    const std::string before = dumped();
    HYQLIST items = nullptr;
    ASSERT_EQ(TimelineClip_CreateList(&items), S_OK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(FAILED(TimelineClip_ReadBlob(doc, items, c.blob.data(), c.blob.size())));
        EXPECT_EQ(items->count, 0) << "nothing half read is kept";
        // One media is in the pool from the setup. A blob refused late must not have added another
        // on the way.
        EXPECT_EQ(Project_GetMediaPool(doc)->count, 1) << "no media added";
    }
    ASSERT_EQ(TimelineClip_ReadBlob(doc, items, good.data(), good.size()), S_OK) << "the good blob reads";
    TimelineClip_ClearItems(items);
    YqList_Destroy(items);

    // The same blobs on the system clipboard: Paste refuses them and changes nothing.
    appdoubles::setPref<LONG>(TLPREF_ALWAYSCLIPBOARD, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // SetClipboardData needs movable memory. Once it succeeds the block belongs to the system,
        // so the test does not free it.
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, c.blob.size());
        memcpy(GlobalLock(g), c.blob.data(), c.blob.size());
        GlobalUnlock(g);
        ASSERT_TRUE(OpenClipboard(nullptr));
        EmptyClipboard();
        ASSERT_NE(SetClipboardData(TimelineClip_Format(), g), nullptr);
        CloseClipboard();
        TrackView_SetSelection(v, 5 * S, 0, 0);
        Timeline_Paste(v, FALSE, 1);
        EXPECT_EQ(dumped(), before);
        EXPECT_EQ(undoCount(), 0);
    }
    // Leaves the clipboard empty, so that no later paste finds the last of these blobs.
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    CloseClipboard();
}

TEST_F(TimelineEditing, PasteRepeatPlacesCopiesEndToEndOrEvenlyAndMovesTheCursor)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACKEVENT* e = addEvent(t0, 0, 2 * S);
    addEvent(t0, 11 * S, 1 * S);
    addEvent(t1, 11 * S, 1 * S);
    selectOnly({e});
    // The event of 2 s at time 0 is the clip; the selected event alone is copied.
    ASSERT_EQ(Timeline_Copy(v), S_OK);
    struct Case {
        const char* what;
        bool ripple;
        NANOTIME spacing;
        LONG endToEnd;
        std::vector<Span> track0;
        NANOTIME cursor;
        Span onTrack1;
    };
    // End to end from 10 s, the copies start at 10, 12 and 14 s and the cursor goes to 16 s. With
    // ripple the event at 11 s is pushed by the 6 s pasted, to 17 s. A spacing of 1.5 s gives 10,
    // 11.5 and 13 s, and the cursor one spacing further at 14.5 s, so the copies overlap.
    const Case cases[] = {
        {"end to end", false, 0, 1, {{0, 2 * S}, {10 * S, 2 * S}, {11 * S, S}, {12 * S, 2 * S}, {14 * S, 2 * S}},
         16 * S, {11 * S, S}},
        {"end to end with ripple", true, 0, 1,
         {{0, 2 * S}, {10 * S, 2 * S}, {12 * S, 2 * S}, {14 * S, 2 * S}, {17 * S, S}}, 16 * S, {11 * S, S}},
        {"even spacing of 1.5 s", false, 15 * S / 10, 0,
         {{0, 2 * S}, {10 * S, 2 * S}, {11 * S, S}, {115 * S / 10, 2 * S}, {13 * S, 2 * S}}, 145 * S / 10,
         {11 * S, S}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        appdoubles::setPref<LONG>(TLPREF_RIPPLE, c.ripple ? 1 : 0);
        UndoHist_Clear(doc);
        const std::string before = dumped();
        TrackHeader_SetFocusTrack(v, 0, 4, FALSE);
        TrackView_SetSelection(v, 10 * S, 0, 0);
        ASSERT_EQ(Timeline_PasteRepeat(v, 3, c.spacing, c.endToEnd), S_OK);
        EXPECT_EQ(layout()[0], c.track0);
        // The ripple works on the track pasted to. An event at the same time on the second track
        // does not move.
        EXPECT_EQ(layout()[1], std::vector<Span>{c.onTrack1}) << "the other track keeps its place";
        EXPECT_EQ(TrackView_GetCursorTime(v), c.cursor);
        EXPECT_EQ(undoCount(), 1);
        EXPECT_EQ(newestCode(), 54);
        // The new copies are left selected, in place of the event they came from.
        EXPECT_EQ(Timeline_CountSelectedEvents(v), 3) << "the copies are selected";
        ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
        EXPECT_EQ(dumped(), before);
    }
}

// Paste Insert makes room for the clip's 2 s on all tracks, unlike a ripple paste. The event
// across the cursor on the second track is cut at 10 s: 9 s to 10 s stays, the rest goes to 12 s.
TEST_F(TimelineEditing, PasteInsertOpensTheClipsLengthOnEveryTrack)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACKEVENT* e = addEvent(t0, 0, 2 * S);
    addEvent(t0, 11 * S, 1 * S);
    addEvent(t1, 9 * S, 2 * S);
    selectOnly({e});
    ASSERT_EQ(Timeline_Copy(v), S_OK);
    TrackHeader_SetFocusTrack(v, 0, 4, FALSE);
    TrackView_SetSelection(v, 10 * S, 0, 0);
    ASSERT_EQ(Timeline_Paste(v, TRUE, 1), S_OK);
    EXPECT_EQ(layout()[0], (std::vector<Span>{{0, 2 * S}, {10 * S, 2 * S}, {13 * S, S}}));
    EXPECT_EQ(layout()[1], (std::vector<Span>{{9 * S, S}, {12 * S, S}})) << "split at the cursor, the rest 2 s later";
    EXPECT_EQ(undoCount(), 1);
}

TEST_F(TimelineEditing, CutWithRippleClosesTheGapAndPasteBelowTheLastTrackAddsOne)
{
    appdoubles::setPref<LONG>(TLPREF_RIPPLE, 1);
    YQTRACK* t0 = track();
    addEvent(t0, 1 * S, 1 * S);
    addEvent(t0, 4 * S, 1 * S);
    // The selection covers 1 s to 3 s, more than the event in it. The gap closed is the 2 s of the
    // selection, not the 1 s of the event, so the later event goes from 4 s to 2 s.
    TrackView_SetSelection(v, 1 * S, 2 * S, 0);
    ASSERT_EQ(Timeline_Cut(v), S_OK);
    EXPECT_EQ(layout()[0], (std::vector<Span>{{2 * S, S}}));
    EXPECT_EQ(newestCode(), 52);
    appdoubles::setPref<LONG>(TLPREF_RIPPLE, 0);
    // Index -1 means that no track has the focus. The paste then uses the track the items came
    // from, and the layout still has one track.
    TrackHeader_SetFocusTrack(v, -1, 4, FALSE);
    TrackView_SetSelection(v, 6 * S, 0, 0);
    ASSERT_EQ(Timeline_Paste(v, FALSE, 1), S_OK);
    ASSERT_EQ(layout().size(), 1u) << "the items' track is the first";
    EXPECT_EQ(layout()[0], (std::vector<Span>{{2 * S, S}, {6 * S, S}}));
}

TEST_F(TimelineEditing, RepeatedNudgesMoveTheSelectionByAPixelOrAGridStepAsOneUndoStep)
{
    YQTRACK* t = track();
    YQTRACKEVENT* e = addEvent(t, 1 * S, 1 * S);
    selectOnly({e});
    // With TRUE the step is one pixel of the current zoom, 400000 units here. One step right and
    // two left end one pixel before the start.
    Timeline_NudgeSelection(v, 1, TRUE);
    EXPECT_EQ(eventAt(t, 0)->ntStart, 1 * S + kPixel);
    Timeline_NudgeSelection(v, -1, TRUE);
    Timeline_NudgeSelection(v, -1, TRUE);
    EXPECT_EQ(eventAt(t, 0)->ntStart, 1 * S - kPixel);
    EXPECT_EQ(undoCount(), 1) << "three nudges in a row are one step";
    EXPECT_EQ(newestCode(), 55);
    // The step takes the event back to where the first nudge found it, and
    // redo to where the last one left it.
    ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
    EXPECT_EQ(eventAt(trackAt(0), 0)->ntStart, 1 * S);
    ASSERT_EQ(step(IDM_EDIT_REDO), S_OK);
    EXPECT_EQ(eventAt(trackAt(0), 0)->ntStart, 1 * S - kPixel);
    Event_SetStateBits(eventAt(trackAt(0), 0), YQES_LOCKED, YQES_LOCKED);
    selectOnly({eventAt(trackAt(0), 0)});
    // A nudge that finds nothing it may move leaves the history as it is.
    Timeline_NudgeSelection(v, 1, TRUE);
    EXPECT_EQ(eventAt(trackAt(0), 0)->ntStart, 1 * S - kPixel) << "a locked event stays";
    EXPECT_EQ(undoCount(), 1);
}

// Follows two events through nudges, a drag and undos to show where a run of nudges ends: at
// another selection, at another edit and at an undo. A run joined wrongly would undo somebody
// else's change along with its own.
TEST_F(TimelineEditing, ANudgeAfterAnotherEditOrOfOtherEventsIsAStepOfItsOwn)
{
    YQTRACK* t = track();
    YQTRACKEVENT* a = addEvent(t, 1 * S, 1 * S);
    YQTRACKEVENT* b = addEvent(t, 5 * S, 1 * S);
    selectOnly({a});
    Timeline_NudgeSelection(v, 1, TRUE);
    Timeline_NudgeSelection(v, 1, TRUE);
    EXPECT_EQ(undoCount(), 1);
    // Another event: a new step.
    selectOnly({b});
    Timeline_NudgeSelection(v, 1, TRUE);
    EXPECT_EQ(undoCount(), 2);
    // A drag of the same event between two nudges: three steps, each
    // undoing its own part.
    drag(xAt(5 * S + S / 2), yAt(0), xAt(7 * S + S / 2), yAt(0));
    EXPECT_EQ(undoCount(), 3);
    selectOnly({eventAt(t, 1)});
    Timeline_NudgeSelection(v, 1, TRUE);
    EXPECT_EQ(undoCount(), 4);
    // The second event has had one nudge, then a drag of 50 pixels or 2 s, then another nudge: 5
    // s, 5 s and 1 pixel, 7 s and 1 pixel, 7 s and 2 pixels. The undos below go back along the
    // same values.
    EXPECT_EQ(layout()[0], (std::vector<Span>{{1 * S + 2 * kPixel, S}, {7 * S + 2 * kPixel, S}}));
    ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
    EXPECT_EQ(layout()[0], (std::vector<Span>{{1 * S + 2 * kPixel, S}, {7 * S + kPixel, S}}));
    ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
    EXPECT_EQ(layout()[0], (std::vector<Span>{{1 * S + 2 * kPixel, S}, {5 * S + kPixel, S}}));
    // After an undo the next nudge does not join the undone one's
    // neighbour: it is a step of its own.
    selectOnly({eventAt(trackAt(0), 1)});
    Timeline_NudgeSelection(v, -1, TRUE);
    // Two of the four steps were undone, and the new nudge makes the third. Had it joined the
    // earlier nudge of the same event, the count would still be 2.
    EXPECT_EQ(undoCount(), 3);
    ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
    EXPECT_EQ(layout()[0], (std::vector<Span>{{1 * S + 2 * kPixel, S}, {5 * S + kPixel, S}}));
    // Nudging into time 0 stops there; the nudges that then move nothing
    // stay in the same step, and a lone one at 0 records nothing.
    selectOnly({eventAt(trackAt(0), 0)});
    UndoHist_Clear(doc);
    // The event starts 27 pixels from time 0, at 1 s and 2 pixels. 27 of the 40 nudges move it and
    // the other 13 find it at the limit.
    for (int i = 0; i < 40; ++i)
        Timeline_NudgeSelection(v, -1, TRUE);
    EXPECT_EQ(eventAt(trackAt(0), 0)->ntStart, 0);
    EXPECT_EQ(undoCount(), 1);
    ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
    EXPECT_EQ(eventAt(trackAt(0), 0)->ntStart, 1 * S + 2 * kPixel);
    ASSERT_EQ(step(IDM_EDIT_REDO), S_OK);
    ASSERT_EQ(eventAt(trackAt(0), 0)->ntStart, 0);
    UndoHist_Clear(doc);
    selectOnly({eventAt(trackAt(0), 0)});
    Timeline_NudgeSelection(v, -1, TRUE);
    EXPECT_EQ(undoCount(), 0) << "nothing moved";
}

TEST_F(TimelineEditing, MovingBelowTheLastTrackMakesOneNewTrackPerSourceTrack)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACKEVENT* a = addEvent(t0, 1 * S, 1 * S);
    YQTRACKEVENT* a2 = addEvent(t0, 3 * S, 1 * S);
    YQTRACKEVENT* b = addEvent(t1, 2 * S, 1 * S);
    selectOnly({a, a2, b});
    // Shifted by 1 s and two rows down, the tracks 0 and 1 go to 2 and 3, which do not exist yet.
    // Two events from one track share one new track and keep their distance.
    ASSERT_EQ(Timeline_MoveEvents(v, Timeline_GetSelectedEvents(v), S, 2, -1, FALSE), S_OK);
    EXPECT_EQ(layout(), (Layout{{}, {}, {{2 * S, S}, {4 * S, S}}, {{3 * S, S}}}));
    EXPECT_EQ(newestCode(), 56);
    ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
    // Undo takes the two new tracks away as well as moving the events back.
    EXPECT_EQ(layout(), (Layout{{{1 * S, S}, {3 * S, S}}, {{2 * S, S}}}));
}

TEST_F(TimelineEditing, TheKeypadMovesTheSelectionAcrossTracks)
{
    YQTRACK* t0 = track();
    track();
    YQTRACKEVENT* a = addEvent(t0, 1 * S, 1 * S);
    selectOnly({a});
    // Keypad 2 moves down a track and 8 up, with the start time unchanged. Each press is a step of
    // its own, so the count afterwards is 2.
    EXPECT_TRUE(Timeline_EditKeyDown(v, VK_NUMPAD2));
    EXPECT_EQ(layout(), (Layout{{}, {{1 * S, S}}}));
    EXPECT_TRUE(Timeline_EditKeyDown(v, VK_NUMPAD8));
    EXPECT_EQ(layout(), (Layout{{{1 * S, S}}, {}}));
    EXPECT_EQ(undoCount(), 2);
}

TEST_F(TimelineEditing, GroupsPastedTwiceBecomeTwoGroupsAndAOneEventCopyNone)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACKEVENT* a = addEvent(t0, 1 * S, 1 * S);
    YQTRACKEVENT* b = addEvent(t1, 3 * S, 1 * S);
    HYQLIST members = nullptr;
    YqList_CreateExZ(&members, sizeof(void*), 2, 2, 0, nullptr, nullptr, nullptr);
    YqList_InsertList(members, 0, &a, 1);
    YqList_InsertList(members, 1, &b, 1);
    YQEVENTGROUP* g = nullptr;
    // The group is made from a list of its members; that list is the test's own and is destroyed
    // right after, while the group lives on in the document.
    ASSERT_EQ(Project_CreateGroup(&g, doc, members), S_OK);
    YqList_Destroy(members);
    ASSERT_EQ(doc->hGroups->count, 1);
    selectOnly({a});
    ASSERT_EQ(Timeline_CountSelectedEvents(v), 2) << "a group is selected whole";
    ASSERT_EQ(Timeline_Copy(v), S_OK);
    TrackHeader_SetFocusTrack(v, 0, 4, FALSE);
    for (NANOTIME at : {5 * S, 8 * S}) {
        TrackView_SetSelection(v, at, 0, 0);
        ASSERT_EQ(Timeline_Paste(v, FALSE, 1), S_OK);
    }
    // The second event lies 2 s after the first, and the copies keep that: 5 s with 7 s, 8 s with
    // 10 s.
    EXPECT_EQ(layout(), (Layout{{{1 * S, S}, {5 * S, S}, {8 * S, S}}, {{3 * S, S}, {7 * S, S}, {10 * S, S}}}));
    EXPECT_EQ(doc->hGroups->count, 3) << "each paste makes a group of its own";
    EXPECT_NE(eventAt(trackAt(0), 1)->pGroup, eventAt(trackAt(0), 2)->pGroup);
    EXPECT_EQ(eventAt(trackAt(0), 1)->pGroup, eventAt(trackAt(1), 1)->pGroup);
    // A range that holds one member alone: its group of one is not kept.
    Timeline_ClearSelectedFlags(v);
    Timeline_ClearEventSelection(v);
    // From 0 to 2.5 s the range holds the first event and not its partner at 3 s. The selection
    // was cleared before, so the range decides what is copied.
    TrackView_SetSelection(v, 0, 25 * S / 10, 0);
    ASSERT_EQ(Timeline_Copy(v), S_OK);
    TrackView_SetSelection(v, 12 * S, 0, 0);
    ASSERT_EQ(Timeline_Paste(v, FALSE, 1), S_OK);
    // The clip starts where the range started, at 0, and the event lies 1 s into it. Pasted at 12
    // s it comes to 13 s.
    ASSERT_EQ(layout()[0].back(), (Span{13 * S, S}));
    EXPECT_EQ(doc->hGroups->count, 3);
    EXPECT_EQ(eventAt(trackAt(0), 3)->pGroup, nullptr);
    EXPECT_EQ(invariants::brokenInvariant(doc), "");
}

TEST_F(TimelineEditing, PasteWithoutAFocusedTrackStartsAtTrackZeroAndAddsTracksBelow)
{
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACKEVENT* a = addEvent(t0, 1 * S, 1 * S);
    YQTRACKEVENT* b = addEvent(t1, 1 * S, 1 * S);
    selectOnly({a, b});
    ASSERT_EQ(Timeline_Copy(v), S_OK);
    TrackHeader_SetFocusTrack(v, 1, 4, FALSE);
    TrackView_SetSelection(v, 5 * S, 0, 0);
    ASSERT_EQ(Timeline_Paste(v, FALSE, 1), S_OK);
    // Two source tracks from the focused second track down need a third track, which the paste
    // adds.
    EXPECT_EQ(layout(), (Layout{{{1 * S, S}}, {{1 * S, S}, {5 * S, S}}, {{5 * S, S}}}))
        << "from the focused track down, with a new track below";
    // Without a focus the same clip starts at the first track, and both tracks get their event at
    // 8 s with no track added.
    TrackHeader_SetFocusTrack(v, -1, 4, FALSE);
    TrackView_SetSelection(v, 8 * S, 0, 0);
    ASSERT_EQ(Timeline_Paste(v, FALSE, 1), S_OK);
    EXPECT_EQ(layout()[0].back(), (Span{8 * S, S}));
    EXPECT_EQ(layout()[1].back(), (Span{8 * S, S}));
}

// ---- Random gestures ----------------------------------------------------------------

TEST_F(TimelineEditing, RandomGesturesKeepTheDocumentSoundAndUndoAllRedoAllRoundTrip)
{
    YQMEDIA* m = poolMedia(30);
    ASSERT_NE(m, nullptr);
    // Nine events on three tracks, staggered by a second per track. The pane has room for four
    // rows, so the lowest quarter is empty and some gestures land below the tracks.
    for (int k = 0; k < 3; ++k) {
        YQTRACK* t = track();
        for (int i = 0; i < 3; ++i)
            eventWithTake(t, (NANOTIME)(i * 3 + k) * S, 2 * S, m, (NANOTIME)i * S);
    }
    // The tracks and events above are not part of the history. Undo cannot take them away, so the
    // track count stays above zero for the random focus further down.
    UndoHist_Clear(doc);
    const char* env = getenv("TALUN_EDIT_GESTURES");
    const int gestures = env && atoi(env) > 0 ? atoi(env) : 300;
    // The seed is fixed and the output of mt19937 is laid down by the standard, so a failure can
    // be run again. Changing the number or order of pick calls changes the whole run.
    std::mt19937 rng(4801);
    // Uses the remainder and not a library distribution, whose results may differ between standard
    // libraries. The slight unevenness does not matter here.
    auto pick = [&](int n) { return (int)(rng() % (unsigned)n); };
    const std::string start = dumped();
    // A right-button drag in the run ends with a copy, which adds events and keeps the document
    // from running empty.
    g_menuAnswer = TLCMD_COPYHERE;
    int edits = 0;
    for (int g = 0; g < gestures; ++g) {
        const LONG editCount = Project_GetEditCount(doc);
        const int kind = pick(15);
        const int x0 = kLeft + pick(kWidth), y0 = pick(kRows * kRowHeight);
        // The end point lies up to 300 pixels to either side and can fall outside the pane, as
        // when the mouse leaves it during a drag.
        const int x1 = x0 + pick(600) - 300, y1 = pick(kRows * kRowHeight);
        // Half of the drags have no key held; the others split between Ctrl, Shift and both
        // together.
        static const DWORD kKeys[] = {0, 0, 0, MK_CONTROL, MK_SHIFT, MK_CONTROL | MK_SHIFT};
        const DWORD keys = kKeys[pick(6)];
        switch (kind) {
        case 0:
        case 1:
        case 2:
        case 3:
            send(WM_LBUTTONDOWN, keys | MK_LBUTTON, x0, y0);
            send(WM_MOUSEMOVE, keys | MK_LBUTTON, (x0 + x1) / 2, (y0 + y1) / 2);
            send(WM_MOUSEMOVE, keys | MK_LBUTTON, x1, y1);
            // One drag in five is cancelled. The release still follows, as it does when a user
            // presses Escape with the button down.
            if (pick(5) == 0)
                send(WM_CANCELMODE, 0, 0, 0);
            send(WM_LBUTTONUP, keys, x1, y1);
            break;
        case 4:
            send(WM_RBUTTONDOWN, MK_RBUTTON, x0, y0);
            send(WM_MOUSEMOVE, MK_RBUTTON, x1, y1);
            send(WM_RBUTTONUP, 0, x1, y1);
            break;
        case 5:
            // Half of the splits have an empty range and cut at the cursor; the others have a
            // length and cut at both ends.
            TrackView_SetSelection(v, (NANOTIME)pick(800) * kPixel, pick(2) ? (NANOTIME)pick(150) * kPixel : 0, 0);
            Timeline_Split(v);
            break;
        case 6:
            TrackView_SetSelection(v, (NANOTIME)pick(800) * kPixel, (NANOTIME)pick(150) * kPixel, 0);
            Timeline_Delete(v);
            break;
        case 7:
            TrackView_SetSelection(v, (NANOTIME)pick(800) * kPixel, (NANOTIME)pick(150) * kPixel, 0);
            pick(2) ? Timeline_Copy(v) : Timeline_Cut(v);
            break;
        case 8:
            TrackView_SetSelection(v, (NANOTIME)pick(800) * kPixel, 0, 0);
            TrackHeader_SetFocusTrack(v, pick(doc->hTracks->count), 4, FALSE);
            pick(3) ? Timeline_PasteRepeat(v, 1 + pick(3), (NANOTIME)(1 + pick(150)) * kPixel, pick(2))
                    : Timeline_Paste(v, TRUE, 1);
            break;
        case 9: Timeline_NudgeSelection(v, pick(2) ? 1 : -1, TRUE); break;
        case 10:
            TrackView_SetSelection(v, (NANOTIME)pick(800) * kPixel, (NANOTIME)pick(150) * kPixel, 0);
            pick(2) ? Timeline_TrimCrop(v) : Timeline_InsertTimeAmount(v, (NANOTIME)pick(100) * kPixel);
            break;
        case 11: appdoubles::setPref<LONG>(TLPREF_RIPPLE, pick(2)); break;
        // Two times in three the Normal tool is chosen, otherwise Selection or Zoom. The tool
        // stays for the gestures that follow.
        case 14: TrackView_SetEditTool(v, pick(3) ? 0 : 2 + pick(2)); break;
        case 12:
            if (undoCount() > 0) {
                ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK) << "gesture " << g;
            }
            break;
        case 13:
            if (redoCount() > 0) {
                ASSERT_EQ(step(IDM_EDIT_REDO), S_OK) << "gesture " << g;
            }
            break;
        default: break;
        }
        ASSERT_EQ(state()->eDragState, 0) << "gesture " << g;
        // Adds one when the document's edit count has moved, whichever gesture did it. Selections
        // and cancelled drags are not counted.
        edits += Project_GetEditCount(doc) != editCount;
        ASSERT_EQ(invariants::brokenInvariant(doc), "") << "gesture " << g << " kind " << kind;
    }
    const std::string end = dumped();
    // Keeps the run from passing without doing anything: if most presses missed the events, the
    // checks above would hold trivially.
    EXPECT_GT(edits, gestures / 10) << "the gestures edited the document";
    EXPECT_NE(end, start);
    int undone = 0;
    // The limit ends the loop should an undo fail to shorten the history. The count is taken so
    // that the redos can be matched with it.
    while (undoCount() > 0 && undone < 100000) {
        ASSERT_EQ(step(IDM_EDIT_UNDO), S_OK);
        ++undone;
    }
    EXPECT_EQ(dumped(), start) << "Undo All";
    while (redoCount() > 0) {
        ASSERT_EQ(step(IDM_EDIT_REDO), S_OK);
        --undone;
    }
    // Counted down once per redo, so 0 means that as many steps came back as were taken away.
    EXPECT_EQ(undone, 0);
    EXPECT_EQ(dumped(), end) << "Redo All";
}

// ---- The saved project of talun.exe, read back ----------------------------------

// The Windows half of tests/exe/interop/timelineedit_test.py: the project
// of TALUN_PROJECT opened by the project library, each event written to
// TALUN_OUT\events.txt as "track start length take-start media-name".
TEST(DISABLED_TimelineEditProject, ListsItsEvents)
{
    const char* project = getenv("TALUN_PROJECT");
    const char* out = getenv("TALUN_OUT");
    ASSERT_NE(project, nullptr);
    ASSERT_NE(out, nullptr);
    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, project, MAX_PATH);
    YQPROJECT* loaded = nullptr;
    ASSERT_EQ(ProjFile_OpenPath(&job, &loaded), S_OK) << job.szDetails;
    // Freed after the assertion above, whose message reads the details of the job.
    ProjFile_FreeJobResults(&job);
    ASSERT_NE(loaded, nullptr);
    FILE* f = fopen((std::string(out) + "\\events.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    for (LONG t = 0; t < loaded->hTracks->count; ++t) {
        YQTRACK* track = reinterpret_cast<YQTRACK**>(loaded->hTracks->storage)[t];
        for (LONG i = 0; i < track->hEvents->count; ++i) {
            YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[i];
            const YQREGION* take = e->pActiveTake;
            const char* path = take && take->pMedia ? take->pMedia->szFilePath : "";
            // The part after the last backslash, or the whole path when it has none.
            const char* name = strrchr(path, '\\') ? strrchr(path, '\\') + 1 : path;
            // A missing take is written as -1 and an empty name as a dash, so each line has the
            // same number of fields for the script that reads it.
            fprintf(f, "%ld %lld %lld %lld %s\n", (long)t, (long long)e->ntStart, (long long)e->ntLength,
                    (long long)(take ? take->ntStrmStart : -1), name[0] ? name : "-");
        }
    }
    fclose(f);
    Project_Destroy(loaded);
}

// The Windows half of tests/app/interop/timelineclip_test.py: two tracks,
// the first with "Intro" at 2 s for 6 s (its take 1 s into a 20 s file,
// fades of 2 s in and 3 s out, snap offset 1.5 s) and "Tail" at 9 s for
// 1 s, the second with a 1 s event at 4 s; the first two events selected
// and the time selection 3 s to 5 s; Copy, and the private format's bytes
// written to TALUN_OUT\clip.bin.
using DISABLED_TimelineClipInterop = TimelineEditing;
TEST_F(DISABLED_TimelineClipInterop, WritesACopy)
{
    const char* out = getenv("TALUN_OUT");
    ASSERT_NE(out, nullptr);
    YQMEDIA* m = poolMedia(20);
    YQTRACK* t0 = track();
    YQTRACK* t1 = track();
    YQTRACKEVENT* intro = eventWithTake(t0, 2 * S, 6 * S, m, 1 * S);
    Event_SetName(doc, t0, intro, "Intro");
    intro->Fade.ntIn = 2 * S;
    intro->Fade.ntOut = 3 * S;
    intro->ntSnapOffset = 15 * S / 10;
    YQTRACKEVENT* tail = addEvent(t0, 9 * S, 1 * S);
    Event_SetName(doc, t0, tail, "Tail");
    addEvent(t1, 4 * S, 1 * S);
    selectOnly({intro, tail});
    TrackView_SetSelection(v, 3 * S, 2 * S, 0);
    ASSERT_EQ(Timeline_Copy(v), S_OK);
    const std::vector<BYTE> blob = blobOf(Timeline_GetClipboardItems(v));
    // Opened in binary mode; text mode would turn each byte 10 into two bytes and damage the blob.
    FILE* f = fopen((std::string(out) + "\\clip.bin").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(blob.data(), 1, blob.size(), f);
    fclose(f);
}

// ---- Handles inside events, in a window -------------------------------------------

// A press on an event's fade handle gives the gesture to the handle's own
// procedure: the fade-in follows the drag and is one undoable fade edit;
// Escape puts it back.
using TimelineEditingShown = AppDocument;
// Works with real messages to a shown window, so the hit test, the handle's procedure and the
// mouse capture act together. 800 pixels show 20 s, which makes 40 pixels a second.
TEST_F(TimelineEditingShown, APressOnAFadeHandleDragsTheFadeAndEscapePutsItBack)
{
    appdoubles::shell().currentProject = doc;
    YQTRACK* t = addTrack(YQMT_AUDIO);
    t->cvSize = 120;
    YQTRACKEVENT* e = addEvent(t, 2 * S, 8 * S);
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    TracksViewWindow shown;
    ASSERT_TRUE(shown.open(doc, 800, 300, 20 * S));
    tTRACKVIEW* view = shown.view;
    UndoHist_Clear(doc);
    const auto undoCount = [&] {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    };
    TrackView_SetVerticalScroll(view, 0, view->dataHeight, 0x4);
    UpdateWindow(shown.hwnd);
    // The fade-in handle: near the event's top left corner.
    const int left = TrackView_TimeToX(view, e->ntStart);
    LONG top = 0, bottom = 0;
    ASSERT_TRUE(Timeline_GetRowPixels(view, 0, &top, &bottom));
    POINT handle{-1, -1};
    // Searches the corner of the event, 30 by 20 pixels, and both loops stop at the first point
    // found. The handle's place depends on how the event is drawn, so it is looked up and not
    // assumed.
    for (int y = top; y < top + 20 && handle.x < 0; ++y)
        for (int x = left; x < left + 30 && handle.x < 0; ++x)
            if ((Timeline_DataPaneHitTest(view, &view->dataPane, x, y) & 0xFFFF) == TLHIT_FADE + EFH_FADEIN)
                handle = POINT{x, y};
    ASSERT_GE(handle.x, 0) << "the fade-in handle is found by the hit test";
    struct Case {
        const char* what;
        UINT end;
        bool faded;
        LONG undo;
    };
    // The cancelled drag comes first. It has to leave the fade at 0, which also keeps the handle
    // in place for the second case.
    const Case cases[] = {{"dragged and cancelled", WM_CANCELMODE, false, 0}, {"dragged and released", WM_LBUTTONUP, true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const LPARAM at = MAKELPARAM(handle.x, handle.y), to = MAKELPARAM(handle.x + 60, handle.y);
        // A move without a button comes before the press, as it would with a real mouse, so the
        // pane has seen the point under it.
        SendMessageA(shown.hwnd, WM_MOUSEMOVE, 0, at);
        SendMessageA(shown.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(handle.x + 30, handle.y));
        SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, to);
        EXPECT_GT(eventAt(t, 0)->Fade.ntIn, 1 * S) << "the fade-in follows the mouse, 60 pixels of 40 a second";
        EXPECT_EQ(eventAt(t, 0)->ntStart, 2 * S) << "the event does not move";
        if (c.end == WM_CANCELMODE)
            SendMessageA(shown.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        else
            SendMessageA(shown.hwnd, WM_LBUTTONUP, 0, to);
        // One more release after the gesture is over. It must not start, repeat or record
        // anything.
        SendMessageA(shown.hwnd, WM_LBUTTONUP, 0, to);
        EXPECT_EQ(eventAt(t, 0)->Fade.ntIn > 0, c.faded);
        EXPECT_EQ(undoCount(), c.undo);
        EXPECT_EQ(eventAt(t, 0)->ntStart, 2 * S);
        EXPECT_EQ(Timeline_State(view)->eDragState, 0);
        // A drag that ends without letting go of the capture would keep taking the mouse away from
        // other windows.
        EXPECT_NE(GetCapture(), shown.hwnd);
    }
    shown.close();
    appdoubles::shell().currentProject = nullptr;
}

// The gain line of an event at half gain runs across its middle, where the
// line between a stereo event's channels is drawn: a click there (pressed
// and let go in place) selects the event and puts the cursor at the click,
// as a click anywhere else in it does; a drag of the line still sets the
// gain.
TEST_F(TimelineEditingShown, AClickOnTheGainLineInsideAnEventSelectsItAndMovesTheCursor)
{
    appdoubles::shell().currentProject = doc;
    YQTRACK* t = addTrack(YQMT_AUDIO);
    t->cvSize = 120;
    YQTRACKEVENT* e = addEvent(t, 2 * S, 8 * S);
    // Half gain puts the line at half the event's height, the place where a click most often means
    // the event itself.
    e->Fade.dGain = 0.5f;
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    TracksViewWindow shown;
    ASSERT_TRUE(shown.open(doc, 800, 300, 20 * S));
    tTRACKVIEW* view = shown.view;
    TrackView_SetVerticalScroll(view, 0, view->dataHeight, 0x4);
    TrackView_Invalidate(view, TVI_ALL);
    UpdateWindow(shown.hwnd);
    const int x = TrackView_TimeToX(view, 6 * S);
    LONG top = 0, bottom = 0;
    ASSERT_TRUE(Timeline_GetRowPixels(view, 0, &top, &bottom));
    int gainY = -1;
    // Looks up to 6 pixels above and below the middle. The x is at 6 s, halfway along the event,
    // away from fade handles and edges.
    for (int y = (top + bottom) / 2 - 6; y <= (top + bottom) / 2 + 6 && gainY < 0; ++y)
        if ((Timeline_DataPaneHitTest(view, &view->dataPane, x, y) & 0xFFFF) == TLHIT_FADE + EFH_GAIN)
            gainY = y;
    ASSERT_GE(gainY, 0) << "the gain line is hit near the event's middle";
    // Checks that the event is not selected yet; otherwise the selection after the click would
    // prove nothing.
    ASSERT_FALSE(eventAt(t, 0)->fdwState & YQES_SELECTED);
    const LPARAM at = MAKELPARAM(x, gainY);
    SendMessageA(shown.hwnd, WM_MOUSEMOVE, 0, at);
    SendMessageA(shown.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(shown.hwnd, WM_LBUTTONUP, 0, at);
    EXPECT_TRUE(eventAt(t, 0)->fdwState & YQES_SELECTED) << "the click selects the event";
    // Allows a fiftieth of the view, 0.4 s or 16 pixels, since the cursor may be placed on a
    // nearby position and not on the exact pixel.
    EXPECT_NEAR((double)TrackView_GetCursorTime(view), (double)TrackView_XToTime(view, x), (double)(view->viewSpan / 50))
        << "the cursor stands at the click";
    EXPECT_FLOAT_EQ(eventAt(t, 0)->Fade.dGain, 0.5f) << "the gain stays";
    // A drag of the line lowers the gain.
    SendMessageA(shown.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, gainY + 10));
    SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, gainY + 20));
    SendMessageA(shown.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x, gainY + 20));
    // Moving 20 pixels down has to lower the gain by more than a tremor of the hand would; 0.45 is
    // the least change accepted as a real drag.
    EXPECT_LT(eventAt(t, 0)->Fade.dGain, 0.45f) << "a drag of the line still sets the gain";
    shown.close();
    appdoubles::shell().currentProject = nullptr;
}

// With automatic crossfades on, a press on the far handle of a crossfade
// trims the end of the event the crossfade fades from, as a press on that
// event's right edge would; Escape puts it back.  With them off the press
// is the fade's own.
TEST_F(TimelineEditingShown, ThePressOnACrossfadesFarHandleTrimsTheEventItFadesFrom)
{
    appdoubles::shell().currentProject = doc;
    appdoubles::setPref<LONG>(10190, 0);
    YQTRACK* first = addTrack(YQMT_AUDIO);
    first->cvSize = 120;
    TracksViewWindow shown;
    ASSERT_TRUE(shown.open(doc, 800, 300, 20 * S));
    tTRACKVIEW* view = shown.view;
    // Time of one pixel in this window. The event lengths below are given in it, so the overlap
    // has the same pixels at any window scale.
    const NANOTIME px = view->viewSpan / view->scaleWidth;
    // A short event whose last 6 pixels the next one fades in over: the
    // crossfade's far handle lies left of the short event's edge zone.
    const NANOTIME firstLength = 14 * px;
    // The first event is 14 pixels long and the second begins 8 pixels in, so they overlap for 6
    // pixels. Both fades have that length, which makes the overlap a crossfade.
    YQTRACKEVENT* from = addEvent(first, 2 * S, firstLength);
    YQTRACKEVENT* into = addEvent(first, 2 * S + 8 * px, 5 * S);
    from->Fade.ntOut = 6 * px;
    into->Fade.ntIn = 6 * px;
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    TrackView_SetVerticalScroll(view, 0, view->dataHeight, 0x4);
    TrackView_Invalidate(view, TVI_ALL);
    UpdateWindow(shown.hwnd);
    const auto undoCount = [&] {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    };
    LONG top = 0, bottom = 0;
    ASSERT_TRUE(Timeline_GetRowPixels(view, 0, &top, &bottom));
    const int end = TrackView_TimeToX(view, 2 * S + firstLength);
    POINT handle{-1, -1};
    for (int y = top; y < bottom && handle.x < 0; ++y)
        for (int x = end - 8; x <= end + 8 && handle.x < 0; ++x)
            if ((Timeline_DataPaneHitTest(view, &view->dataPane, x, y) & 0xFFFF) == TLHIT_FADE + EFH_XFADEIN2)
                handle = POINT{x, y};
    ASSERT_GE(handle.x, 0) << "the crossfade's far handle is found by the hit test";
    // 40 pixels to the right, in the pane's own time scale.
    const NANOTIME moved = TrackView_XToTime(view, handle.x + 40) - TrackView_XToTime(view, handle.x);
    struct Case {
        const char* what;
        LONG autoCrossfades;
        UINT end;
        NANOTIME firstLength;
        LONG undo;
        LONG code;
    };
    // The preference decides who gets the press: the event's right edge, recorded as trim 57, or
    // the fade, recorded as something else. The last case carries no code because its check is
    // that the code is not 57.
    const Case cases[] = {
        {"trimmed and cancelled", 1, WM_CANCELMODE, firstLength, 0, 0},
        {"trimmed and released", 1, WM_LBUTTONUP, firstLength + moved, 1, 57},
        {"automatic crossfades off", 0, WM_LBUTTONUP, firstLength, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YQTRACK* t = trackAt(0);  // an undo makes the records anew
        appdoubles::setPref<LONG>(TLPREF_AUTOXFADE, c.autoCrossfades);
        UndoHist_Clear(doc);
        const LPARAM at = MAKELPARAM(handle.x, handle.y), to = MAKELPARAM(handle.x + 40, handle.y);
        SendMessageA(shown.hwnd, WM_MOUSEMOVE, 0, at);
        SendMessageA(shown.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
        SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(handle.x + 20, handle.y));
        SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, to);
        if (c.autoCrossfades) {
            EXPECT_EQ(Timeline_State(view)->eDragState, TLDRAG_TRIMEND);
            EXPECT_EQ(eventAt(t, 0)->ntLength, firstLength + moved) << "the end follows the mouse";
        }
        if (c.end == WM_CANCELMODE)
            SendMessageA(shown.hwnd, WM_KEYDOWN, VK_ESCAPE, 0);
        else
            SendMessageA(shown.hwnd, WM_LBUTTONUP, 0, to);
        SendMessageA(shown.hwnd, WM_LBUTTONUP, 0, to);
        ASSERT_EQ(eventCount(t), 2);
        if (c.autoCrossfades) {
            EXPECT_EQ(eventAt(t, 0)->ntStart, 2 * S);
            EXPECT_EQ(eventAt(t, 0)->ntLength, c.firstLength);
            EXPECT_EQ(undoCount(), c.undo);
            if (c.undo) {
                LONG code = 0;
                UndoHist_GetNewestActionCode(doc, &code);
                EXPECT_EQ(code, c.code);
            }
        } else {
            // The drag is the same as before, but now it changes a fade. The first event's length
            // is the proof that no trim took place.
            EXPECT_EQ(eventAt(t, 0)->ntLength, c.firstLength) << "the earlier event keeps its trimmed end";
            EXPECT_EQ(undoCount(), 1) << "the fade edit";
            LONG code = 0;
            UndoHist_GetNewestActionCode(doc, &code);
            EXPECT_NE(code, 57);
        }
        EXPECT_EQ(eventAt(t, 1)->ntStart, 2 * S + 8 * px) << "the later event stays";
        EXPECT_EQ(eventAt(t, 1)->ntLength, 5 * S);
        EXPECT_EQ(Timeline_State(view)->eDragState, 0);
        EXPECT_NE(GetCapture(), shown.hwnd);
        if (c.end == WM_LBUTTONUP && c.autoCrossfades) {
            // Back to the start for the next case: the handle is where it was.
            DWORD bits = 0;
            // Undone so that the crossfade has its old shape and the next case can press on the
            // same point. The hit is dropped because undo may have replaced the records it names.
            ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
            Timeline_RebuildEventSelection(view);
            Timeline_State(view)->hit = tTIMELINEHIT{-1, nullptr, -1, nullptr};
            TrackView_Invalidate(view, TVI_ALL);
            UpdateWindow(shown.hwnd);
            EXPECT_EQ(eventAt(trackAt(0), 0)->ntLength, firstLength);
        }
    }
    shown.close();
    appdoubles::shell().currentProject = nullptr;
}

// ---- The Paste Repeat dialog, worked as a user works it -----------------------------

namespace {

// Finds a dialog of this thread by its caption; #32770 is the window class of Windows dialogs.
// Returns null while there is none, so the caller can try again.
HWND threadDialog(const char* caption)
{
    struct Find {
        const char* caption;
        HWND found;
    } find{caption, nullptr};
    EnumThreadWindows(
        GetCurrentThreadId(),
        [](HWND w, LPARAM p) -> BOOL {
            auto* f = reinterpret_cast<Find*>(p);
            char cls[16] = "", text[64] = "";
            GetClassNameA(w, cls, sizeof(cls));
            GetWindowTextA(w, text, sizeof(text));
            if (strcmp(cls, "#32770") == 0 && strcmp(text, f->caption) == 0) {
                f->found = w;
                // FALSE ends the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&find);
    return find.found;
}

// A timer procedure gets no pointer from its caller, so what it sees is passed to the test through
// this static list. The test empties it before starting.
std::vector<std::string>& dialogSeen()
{
    static std::vector<std::string> seen;
    return seen;
}

std::string itemText(HWND dlg, int id)
{
    char text[64] = "";
    GetDlgItemTextA(dlg, id, text, sizeof(text));
    return text;
}

void spinTimes(HWND dlg, int spinner, WPARAM code, int times)
{
    // Sends the dialog what a scroll bar or spinner control would send it: the code, and the
    // control's window as the sender.
    for (int i = 0; i < times; ++i)
        SendMessageA(dlg, WM_VSCROLL, code, (LPARAM)GetDlgItem(dlg, spinner));
}

// Runs from a timer inside the dialog's own message loop, because the call that opened the dialog
// does not return until it is closed. It notes each text in the order the test compares them and
// ends by pressing OK.
void CALLBACK workPasteRepeat(HWND, UINT, UINT_PTR id, DWORD)
{
    HWND dlg = threadDialog("Paste Repeat");
    // The timer may fire before the dialog is up. It is left running then and tries again 20 ms
    // later.
    if (!dlg || !IsWindowVisible(dlg))
        return;  // not shown yet
    // Stopped before the work begins, since the calls below may process messages and a second run
    // on the same dialog would mix up the notes.
    KillTimer(nullptr, id);
    auto& seen = dialogSeen();
    seen.push_back(itemText(dlg, 1129));
    // From 2, four steps would reach 6 but stop at the maximum of 5 that the test has set. Six
    // steps down from there stop at 1.
    spinTimes(dlg, 1088, SB_LINEUP, 4);  // up to the maximum count, 5
    seen.push_back(itemText(dlg, 1129));
    spinTimes(dlg, 1088, SB_LINEDOWN, 6);  // down to 1
    seen.push_back(itemText(dlg, 1129));
    SetDlgItemTextA(dlg, 1129, "9");  // typed, then the spinner is let go
    // Code 8 is SB_ENDSCROLL, the letting go of the spinner. That is the moment a typed value is
    // brought into range, so 9 becomes 5.
    spinTimes(dlg, 1088, 8, 1);
    seen.push_back(itemText(dlg, 1129));
    seen.push_back(IsWindowEnabled(GetDlgItem(dlg, 1089)) ? "spacing on" : "spacing off");
    // Switches to even spacing, which turns the spacing field on. It was off before, as the dialog
    // opened in the end-to-end mode.
    SendDlgItemMessageA(dlg, 1136, BM_CLICK, 0, 0);
    seen.push_back(IsWindowEnabled(GetDlgItem(dlg, 1089)) ? "spacing on" : "spacing off");
    // As the user sees it: the count and spacing with their spinners.
    seen.push_back(guitest::shoot(dlg, "pasterepeat", {1129, 1088, 1134, 1136, 1130, 1089, 1076, IDOK, IDCANCEL}));
    seen.push_back(itemText(dlg, 1130));
    // Two whole steps take 1.500 to 3.500. The fraction is not rounded away.
    spinTimes(dlg, 1089, SB_LINEUP, 2);  // the whole part up, the fraction kept
    seen.push_back(itemText(dlg, 1130));
    SetDlgItemTextA(dlg, 1130, "1500.25");
    spinTimes(dlg, 1089, 8, 1);
    // The typed 1500.25 is taken over first and then raised by one, which gives 1501.250.
    spinTimes(dlg, 1089, SB_LINEUP, 1);
    seen.push_back(itemText(dlg, 1130));
    SendMessageA(dlg, WM_COMMAND, IDOK, 0);
}

}  // namespace

TEST_F(TimelineEditing, PasteRepeatsSpinnersStepTheCountAndTheSpacingsWholePart)
{
    appdoubles::setPref<LONG>(TLPREF_PR_MAXCOUNT, 5);
    dialogSeen().clear();
    // The timer has no window, so Windows chooses its id and the procedure gets that id to stop it
    // with.
    const UINT_PTR timer = SetTimer(nullptr, 0, 20, workPasteRepeat);
    ASSERT_NE(timer, 0u);
    LONG count = 2, mode = 1, unit = 1;
    NANOTIME spacing = 15 * S / 10;
    const int answer = PasteRepeat_Run(nullptr, &count, &spacing, &mode, &unit);
    // Stopped again in case the dialog closed without the procedure having run; stopping a timer
    // that is gone does no harm.
    KillTimer(nullptr, timer);
    ASSERT_EQ(answer, 0) << "confirmed";
    EXPECT_EQ(dialogSeen(), (std::vector<std::string>{"2", "5", "1", "5", "spacing off", "spacing on", "", "1.500",
                                                       "3.500", "1501.250"}));
    EXPECT_EQ(count, 5);
    EXPECT_EQ(mode, 0) << "even spacing";
    EXPECT_EQ(unit, 1) << "seconds";
    // 1501.25 s as an integer: 150125 hundredths of a second. The dialog's text has to come back
    // without a rounding error.
    EXPECT_EQ(spacing, (NANOTIME)150125 * S / 100);
}

// Ctrl+A in the Tracks window selects every track and event; Ctrl+Shift+A
// none.
// An event of a video track keeps its selected bit when the list is rebuilt
// without it.  Clearing the selection clears that bit too, and a press on
// such an event selects it again, so a drag moves it as one undoable move.
TEST_F(TimelineEditingShown, AVideoEventLeftOutOfTheRebuiltListIsSelectedAgainByAPressAndDragged)
{
    appdoubles::shell().currentProject = doc;
    appdoubles::setPref<LONG>(10190, 0);
    YQTRACK* sound = addTrack(YQMT_AUDIO);
    YQTRACK* pictures = addTrack(YQMT_VIDEO);
    sound->cvSize = pictures->cvSize = 100;
    pictures->fdwState &= ~YQTS_NOTNUMBERED;
    addEvent(sound, 1 * S, 2 * S);
    YQTRACKEVENT* p = addEvent(pictures, 4 * S, 2 * S);
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    TracksViewWindow shown;
    ASSERT_TRUE(shown.open(doc, 800, 300, 20 * S));
    tTRACKVIEW* view = shown.view;
    TrackView_SetVerticalScroll(view, 0, view->dataHeight, 0x4);
    UpdateWindow(shown.hwnd);
    const auto undoCount = [&] {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    };
    const auto listed = [&](YQTRACKEVENT* e) {
        HYQLIST list = Timeline_GetSelectedEvents(view);
        return list && YqList_FindSpecificItemRange(list, 0, list->count, e) >= 0;
    };

    // Clearing the selection clears the bit of the unlisted video event.
    p->fdwState |= YQES_SELECTED;
    // The rebuilt list leaves out events of video tracks but does not clear their bit. From here
    // on flag and list disagree, which is the state the test is about.
    Timeline_RebuildEventSelection(view);
    ASSERT_FALSE(listed(p));
    Timeline_ClearSelectedFlags(view);
    EXPECT_FALSE(p->fdwState & YQES_SELECTED);

    LONG top = 0, bottom = 0;
    ASSERT_TRUE(Timeline_GetRowPixels(view, 1, &top, &bottom));
    const int y = (int)(top + bottom) / 2;
    struct Case {
        const char* what;
        bool withSound;
    };
    const Case cases[] = {{"alone", false}, {"after Select All", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UndoHist_Clear(doc);
        // Fetched anew in each round, because the undo at the end of the round before may have
        // replaced the records.
        sound = trackAt(0);
        pictures = trackAt(1);
        p = eventAt(pictures, 0);
        if (c.withSound)
            Timeline_SelectAllEvents(view);
        // The bit is set by hand and the list rebuilt, in the second round after Select All had
        // selected the sound event as well.
        p->fdwState |= YQES_SELECTED;
        Timeline_RebuildEventSelection(view);
        ASSERT_TRUE(p->fdwState & YQES_SELECTED);
        ASSERT_FALSE(listed(p)) << "the rebuilt list leaves video tracks out";
        const NANOTIME from = eventAt(pictures, 0)->ntStart;
        const int x = TrackView_TimeToX(view, from + S);
        ASSERT_EQ(Timeline_DataPaneHitTest(view, &view->dataPane, x, y) & 0xFFFF, (DWORD)TLHIT_BODY);
        const NANOTIME moved = TrackView_XToTime(view, x + 40) - TrackView_XToTime(view, x);
        SendMessageA(shown.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x, y));
        SendMessageA(shown.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        // A press that looked at the bit alone would take the event for selected and then drag a
        // list that does not contain it.
        EXPECT_TRUE(listed(p)) << "the press selects it again";
        for (int dx = 10; dx <= 40; dx += 10)
            SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + dx, y));
        SendMessageA(shown.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x + 40, y));
        ASSERT_EQ(eventCount(pictures), 1);
        EXPECT_EQ(eventAt(pictures, 0)->ntStart, from + moved) << "the video event follows the drag";
        // In the second round the sound event was selected too. The press selects the video event
        // by itself, so the other one must not move along.
        EXPECT_EQ(eventAt(sound, 0)->ntStart, 1 * S) << "only what the press selected moves";
        EXPECT_EQ(undoCount(), 1);
        EXPECT_EQ(Timeline_State(view)->eDragState, 0);
        EXPECT_NE(GetCapture(), shown.hwnd);
        DWORD bits = 0;
        ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
        Timeline_RebuildEventSelection(view);
        EXPECT_EQ(eventAt(pictures, 0)->ntStart, from) << "undo puts it back";
        Timeline_ClearSelectedFlags(view);
    }
    shown.close();
    appdoubles::shell().currentProject = nullptr;
}

TEST_F(TimelineEditingShown, CtrlASelectsEverythingAndCtrlShiftANothing)
{
    appdoubles::shell().currentProject = doc;
    YQTRACK* t0 = addTrack(YQMT_AUDIO);
    YQTRACK* t1 = addTrack(YQMT_AUDIO);
    addEvent(t0, 1 * S, 1 * S);
    addEvent(t1, 3 * S, 1 * S);
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    TracksViewWindow shown;
    ASSERT_TRUE(shown.open(doc, 800, 300, 20 * S));
    // The modifiers are held while the window handles the key, since SendMessageA returns after
    // the key has been processed.
    const auto keyWithHeld = [&](std::initializer_list<int> held, WPARAM key) {
        HeldKeys keys(held);
        SendMessageA(shown.hwnd, WM_KEYDOWN, key, 1);
    };
    // Goes in as a key to the window and not to the edit handler, so the way from the window to
    // Select All is tested as well.
    keyWithHeld({VK_CONTROL}, 'A');
    EXPECT_EQ(Timeline_CountSelectedEvents(shown.view), 2);
    EXPECT_TRUE(t0->fdwState & YQTS_SELECTED);
    EXPECT_TRUE(t1->fdwState & YQTS_SELECTED);
    keyWithHeld({VK_CONTROL, VK_SHIFT}, 'A');
    EXPECT_EQ(Timeline_CountSelectedEvents(shown.view), 0);
    EXPECT_FALSE(t0->fdwState & YQTS_SELECTED);
    EXPECT_FALSE(eventAt(t1, 0)->fdwState & YQES_SELECTED);
    shown.close();
    appdoubles::shell().currentProject = nullptr;
}

// The Envelope tool hands a press on a track envelope's point to the
// envelope: the point follows the drag as one undoable step, the track's
// event stays.
TEST_F(TimelineEditingShown, TheEnvelopeToolDragsATrackEnvelopesPoint)
{
    appdoubles::shell().currentProject = doc;
    YQTRACK* t = addTrack(YQMT_AUDIO);
    t->cvSize = 160;
    addEvent(t, 1 * S, 8 * S);
    // Three points of equal value give a flat line halfway between the limits 0 and 2. The middle
    // point at 4 s can then be moved up or down, and a change in its value is easy to tell.
    const tENVPOINT points[] = {{0, 1.0f, 1}, {4 * S, 1.0f, 1}, {8 * S, 1.0f, 1}};
    ASSERT_EQ(EnvelopeSet_AddEnvelope(&t->Envelopes, t, 0, 10 * S, 0.0f, 2.0f, 1.0f, 0, 3, points), S_OK);
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    TracksViewWindow shown;
    ASSERT_TRUE(shown.open(doc, 800, 300, 20 * S));
    tTRACKVIEW* view = shown.view;
    TrackView_SetVerticalScroll(view, 0, view->dataHeight, 0x4);
    TrackView_SetEditTool(view, 1);
    TrackView_Invalidate(view, TVI_ALL);
    UpdateWindow(shown.hwnd);
    UndoHist_Clear(doc);
    LONG top = 0, bottom = 0;
    ASSERT_TRUE(Timeline_GetRowPixels(view, 0, &top, &bottom));
    const int x4 = TrackView_TimeToX(view, 4 * S);
    POINT handle{-1, -1};
    for (int y = top; y < bottom && handle.x < 0; ++y)
        for (int x = x4 - 3; x <= x4 + 3 && handle.x < 0; ++x) {
            // The envelope family is told by the third hex digit, and a low byte that is not zero
            // stands for one of its points. The line between points is skipped that way.
            const DWORD code = Timeline_DataPaneHitTest(view, &view->dataPane, x, y) & 0xFFFF;
            if ((code & 0xF00) == TLHIT_TRACKENV && (code & 0xFF))
                handle = POINT{x, y};
        }
    ASSERT_GE(handle.x, 0) << "the point at 4 s is found by the hit test";
    tENVELOPE* e = reinterpret_cast<tENVELOPE**>(t->Envelopes.envelopes->storage)[0];
    // Reads the point through the list at each call, so a list that moved its storage during the
    // drag does not leave an old address behind.
    const auto value = [&] { return reinterpret_cast<tENVPOINT*>(e->points->storage)[1].value; };
    ASSERT_FLOAT_EQ(value(), 1.0f);
    const LPARAM at = MAKELPARAM(handle.x, handle.y), to = MAKELPARAM(handle.x, handle.y - 30);
    SendMessageA(shown.hwnd, WM_MOUSEMOVE, 0, at);
    SendMessageA(shown.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(handle.x, handle.y - 15));
    SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, to);
    SendMessageA(shown.hwnd, WM_LBUTTONUP, 0, to);
    // Up on the screen is a smaller y and a higher value, so a drag of 30 pixels upwards has to
    // end above 1.
    EXPECT_GT(value(), 1.0f) << "the point went up with the mouse";
    EXPECT_EQ(eventAt(t, 0)->ntStart, 1 * S);
    EXPECT_EQ(eventAt(t, 0)->ntLength, 8 * S);
    DWORD n = 0;
    UndoHist_GetActionInfo(doc, 0, 0, &n);
    EXPECT_EQ(n, 1u);
    EXPECT_NE(GetCapture(), shown.hwnd);
    shown.close();
    appdoubles::shell().currentProject = nullptr;
}

// The rubber band of the Selection tool stays drawn once over a repaint
// under it (as when the view scrolls while the band is held), and leaves
// nothing behind when it ends.
TEST_F(TimelineEditingShown, TheRubberBandOutlastsARepaintAndLeavesNothingBehind)
{
    appdoubles::shell().currentProject = doc;
    YQTRACK* t = addTrack(YQMT_AUDIO);
    t->cvSize = 120;
    addEvent(t, 2 * S, 4 * S);
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    TracksViewWindow shown;
    ASSERT_TRUE(shown.open(doc, 800, 300, 20 * S));
    tTRACKVIEW* view = shown.view;
    TrackView_SetVerticalScroll(view, 0, view->dataHeight, 0x4);
    TrackView_SetEditTool(view, 2);
    TrackView_Invalidate(view, TVI_ALL);
    UpdateWindow(shown.hwnd);
    const RECT area = view->dataRect;
    // The data area as the screen shows it (the band is drawn on the screen
    // only, so the window's own printing would not do).
    const auto grab = [&] {
        // Copies the data area from the window's device context into a bitmap in memory. GdiFlush
        // finishes the drawing that GDI may have put off, so the pixels read afterwards are
        // complete.
        const int w = area.right - area.left, h = area.bottom - area.top;
        guitest::detail::Canvas canvas(w, h);
        EXPECT_TRUE(canvas.ok());
        if (!canvas.ok())
            return std::vector<uint32_t>();
        HDC dc = GetDC(shown.hwnd);
        BitBlt(canvas.dc(), 0, 0, w, h, dc, area.left, area.top, SRCCOPY);
        ReleaseDC(shown.hwnd, dc);
        GdiFlush();
        return std::vector<uint32_t>(canvas.bits(), canvas.bits() + (size_t)w * h);
    };
    const auto repaint = [&] {
        InvalidateRect(shown.hwnd, nullptr, TRUE);
        UpdateWindow(shown.hwnd);
    };
    // The picture without a band, which the band's pixels are compared with below.
    const std::vector<uint32_t> plain = grab();
    const int x0 = TrackView_TimeToX(view, 8 * S), x1 = TrackView_TimeToX(view, 12 * S);
    const int y0 = area.top + 20, y1 = area.top + 80;
    SendMessageA(shown.hwnd, WM_MOUSEMOVE, 0, MAKELPARAM(x0, y0));
    SendMessageA(shown.hwnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
    SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x0 + 20, y0 + 20));
    SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, y1));
    const std::vector<uint32_t> banded = grab();
    EXPECT_TRUE(banded != plain) << "the band shows";
    // Its top side is dotted and XORed: each pixel the picture's own (a dot
    // of the black pen) or its inverse (a gap in the white background).
    {
        const int w = area.right - area.left;
        int same = 0, inverted = 0, other = 0, run = 0, longest = 0;
        for (int x = x0; x <= x1; ++x) {
            const size_t i = (size_t)(y0 - area.top) * w + (x - area.left);
            // The top byte of a pixel has no colour in it and may differ between captures, so it
            // is masked off.
            const uint32_t a = plain[i] & 0xFFFFFF, b = banded[i] & 0xFFFFFF;
            (b == a ? same : b == (a ^ 0xFFFFFF) ? inverted : other) += 1;
            // Length of the present stretch of inverted pixels. A focus rectangle alternates pixel
            // by pixel and would not get beyond 1; the dotted pen leaves wider gaps.
            run = b == (a ^ 0xFFFFFF) && b != a ? run + 1 : 0;
            longest = run > longest ? run : longest;
        }
        EXPECT_GT(same, 0);
        EXPECT_GT(inverted, 0);
        EXPECT_EQ(other, 0) << "nothing but the picture and its inverse";
        EXPECT_GT(longest, 1) << "the pen's dots and gaps, not every other pixel of a focus rectangle";
    }
    repaint();
    // A band drawn by XOR disappears when drawn twice and doubles when not removed first. An
    // identical picture shows that the repaint drew it exactly once.
    EXPECT_TRUE(grab() == banded) << "after a repaint the band shows once, as before";
    SendMessageA(shown.hwnd, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1 + 30, y1));
    SendMessageA(shown.hwnd, WM_LBUTTONUP, 0, MAKELPARAM(x1 + 30, y1));
    // Compared with a fresh paint of the same state and not with the first picture, because the
    // gesture may have changed what the view shows besides the band.
    const std::vector<uint32_t> after = grab();
    repaint();
    EXPECT_TRUE(grab() == after) << "nothing of the band is left on the picture";
    EXPECT_EQ(Timeline_State(view)->eDragState, 0);
    shown.close();
    appdoubles::shell().currentProject = nullptr;
}

// A right click of the Envelope tool away from the envelopes opens the
// track's envelope menu: choosing "Volume Envelope" gives the track its
// volume envelope in one undoable action; the menu then shows it checked,
// and Escape closes it with nothing changed.
TEST_F(TimelineEditingShown, TheEnvelopeToolsRightClickOpensTheTracksEnvelopeMenu)
{
    appdoubles::shell().currentProject = doc;
    YQTRACK* t = addTrack(YQMT_AUDIO);
    t->cvSize = 160;
    addEvent(t, 1 * S, 4 * S);
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    TracksViewWindow shown;
    ASSERT_TRUE(shown.open(doc, 800, 300, 20 * S));
    tTRACKVIEW* view = shown.view;
    TrackView_SetVerticalScroll(view, 0, view->dataHeight, 0x4);
    TrackView_SetEditTool(view, 1);
    TrackView_Invalidate(view, TVI_ALL);
    UpdateWindow(shown.hwnd);
    UndoHist_Clear(doc);
    const auto undoCount = [&] {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    };
    LONG top = 0, bottom = 0;
    ASSERT_TRUE(Timeline_GetRowPixels(view, 0, &top, &bottom));
    // At 10 s the event, which ends at 5 s, is long past, so the right click meets neither an
    // event nor an envelope.
    const LPARAM at = MAKELPARAM(TrackView_TimeToX(view, 10 * S), (top + bottom) / 2);  // the row after the event
    struct Round {
        const char* what;
        bool choose;
        bool checkedBefore;
        LONG undo;
    };
    // The rounds depend on each other: the first adds the volume envelope, and the second expects
    // its check mark. The undo count stays at 1 because dismissing the menu records nothing.
    const Round rounds[] = {{"Volume Envelope chosen", true, false, 1}, {"the menu dismissed", false, true, 1}};
    for (const Round& r : rounds) {
        SCOPED_TRACE(r.what);
        // The menu keeps the sending call below busy until it is closed, so the answers have to
        // come from this callback. It waits for the menu's window, reads the items and then posts
        // a key to it.
        dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD) {
            HWND menu = nullptr;
            if (!d.expect(dialogtest::waitFor(
                              [&] { return (menu = FindWindowA("#32768", nullptr)) && IsWindowVisible(menu); }, 20000),
                          "the menu opens"))
                return;
            // The window of an open menu, class #32768, gives out its menu handle on this message,
            // so the items can be read without knowing how the program built them.
            HMENU items = (HMENU)SendMessageA(menu, MN_GETHMENU, 0, 0);
            d.expect(GetMenuItemCount(items) == 2, "the two envelopes of an audio track");
            d.expect(GetMenuItemID(items, 0) == 41650 && GetMenuItemID(items, 1) == 41651, "volume, then pan");
            d.expect(((GetMenuState(items, 41650, MF_BYCOMMAND) & MF_CHECKED) != 0) == r.checkedBefore,
                     "the volume envelope's check");
            d.expect((GetMenuState(items, 41651, MF_BYCOMMAND) & MF_CHECKED) == 0, "no pan envelope");
            // The letter is the item's access key and chooses it as a user would; Escape in the
            // other round closes the menu without a command.
            if (r.choose)
                PostMessageA(menu, WM_CHAR, 'v', 0);
            else
                PostMessageA(menu, WM_KEYDOWN, VK_ESCAPE, 0);
        });
        SendMessageA(shown.hwnd, WM_MOUSEMOVE, 0, at);
        SendMessageA(shown.hwnd, WM_RBUTTONDOWN, MK_RBUTTON, at);
        SendMessageA(shown.hwnd, WM_RBUTTONUP, 0, at);
        EXPECT_EQ(driver.failures(), "");
        // True after both rounds: the first adds the envelope and the dismissed menu must not take
        // it away. Kind 1, the pan envelope, is not added in either.
        EXPECT_TRUE(TrackEnvelope_AllHave(doc, t, 0)) << "the volume envelope";
        EXPECT_FALSE(TrackEnvelope_AllHave(doc, t, 1));
        EXPECT_EQ(undoCount(), r.undo);
        EXPECT_EQ(eventAt(t, 0)->ntStart, 1 * S);
        EXPECT_NE(GetCapture(), shown.hwnd);
    }
    shown.close();
    appdoubles::shell().currentProject = nullptr;
}

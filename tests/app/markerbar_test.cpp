// The marker bars of the Tracks window's view in a window of their own,
// driven with the mouse and key messages a user's input gives: key M
// inserts a marker at the cursor, a drag moves it (snapped to the grid, or
// not with Shift held) as one undoable action, a click on a flag moves the
// cursor and records nothing, drags in the loop band move the loop region
// and its handles, cancel mode puts everything back; the hit test answers
// for what was painted; the context menus hold their items; a command
// marker's type with colons goes through the Command Properties dialog and
// back; and the picture shows the flags and the loop band in their colours.
#include <gtest/gtest.h>
#include <string.h>
#include <string>
#include <vector>
#include "appfixture.h"
#include "tracksviewwindow.h"
#include "windowcapture.h"
#include "markerbar.h"
#include "markerframe.h"
#include "playdoubles.h"
#include "talun/timeline.h"
#include "talun/undo.h"
#include "talunk.h"

namespace {

constexpr NANOTIME kSecond = YQ_NT_SECOND;

_yqmarker* entry(HYQLIST list, LONG i) { return reinterpret_cast<_yqmarker**>(list->storage)[i]; }

class MarkerBars : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        appdoubles::shell().currentProject = doc;
        YQTRACK* t = addTrack(YQMT_AUDIO);
        t->cvSize = 80;
        addEvent(t, 0, 30 * kSecond);
        ASSERT_EQ(Project_UpdateLength(doc), S_OK);
        ASSERT_TRUE(tracks.open(doc, 840, 320, 20 * kSecond));
        v = tracks.view;
        hwnd = tracks.hwnd;
        // A grid of one second, as the frame's grid command gives the view.
        TrackView_SetGridSetting(v, 10000000);
        v->gridStep = TrackView_GetGridStep(v, 10000000);
        ASSERT_EQ(v->gridStep, (double)kSecond);
        // The loop region apart from the selection unless a test says otherwise.
        appdoubles::setPref<LONG>(MARKER_PREF_SLAVELOOP, 0);
        // Loop playback off (the option outlives the windows).
        if (TrackView_IsLoopOn(v))
            TrackView_ToggleLoop(v);
        bar = MarkerBar_PaneOf(v, MARKERBAR_MARKERS);
        paint();
    }
    void TearDown() override
    {
        tracks.close();
        appdoubles::shell().currentProject = nullptr;
        AppDocument::TearDown();
    }
    void paint()
    {
        InvalidateRect(hwnd, nullptr, FALSE);
        UpdateWindow(hwnd);
    }
    LONG xAt(NANOTIME t) { return TrackView_TimeToX(v, t); }
    LONG flagY() { return bar->paneRect.top + 5; }
    LONG bandY() { return bar->paneRect.bottom - 3; }
    void mouse(UINT message, LONG x, LONG y, WPARAM keys)
    {
        SendMessageA(hwnd, message, keys, MAKELPARAM(x, y));
    }
    // A press at one point, moves to another and a release, as the mouse gives them.
    void drag(LONG x0, LONG y0, LONG x1, LONG y1, WPARAM keys)
    {
        mouse(WM_MOUSEMOVE, x0, y0, keys);
        mouse(WM_LBUTTONDOWN, x0, y0, keys | MK_LBUTTON);
        const LONG mid = (x0 + x1) / 2;
        mouse(WM_MOUSEMOVE, mid, y1, keys | MK_LBUTTON);
        mouse(WM_MOUSEMOVE, x1, y1, keys | MK_LBUTTON);
        mouse(WM_LBUTTONUP, x1, y1, keys);
        paint();
    }
    void key(WPARAM k)
    {
        SendMessageA(hwnd, WM_KEYDOWN, k, 1);
        SendMessageA(hwnd, WM_KEYUP, k, 0xC0000001);
        paint();
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    std::string newestActionName()
    {
        tUNDOACTIONHEADER h{};
        if (FAILED(UndoHist_GetActionInfo(doc, 1, -1, &h)))
            return "";
        return h.szName;
    }
    void undo()
    {
        DWORD bits = 0;
        ASSERT_EQ(UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits), S_OK);
        Timeline_OnProjectChange(v, YQPR_MARKERS);
        Marker_RebuildSnapList(v);
        paint();
    }
    HYQLIST markers() { return doc->hMarkers; }
    // One pixel's time.
    double pixel() { return (double)v->viewSpan / v->scaleWidth; }

    TracksViewWindow tracks;
    tTRACKVIEW* v = nullptr;
    HWND hwnd = nullptr;
    tTVPANE* bar = nullptr;
};

}  // namespace

TEST_F(MarkerBars, KeyMInsertsAtTheCursorAndADragMovesItSnappedOrWithShiftNot)
{
    ASSERT_GT(bar->paneHeight, 0) << "the markers bar has its room";
    TrackView_SetCursor(v, 5 * kSecond, 0);
    const LONG before = undoCount();
    key('M');
    ASSERT_EQ(markers()->count, 1);
    EXPECT_EQ(entry(markers(), 0)->position, 5 * kSecond);
    EXPECT_EQ(entry(markers(), 0)->number, 1u);
    EXPECT_FALSE(entry(markers(), 0)->flags & YQMARKER_REGION);
    EXPECT_EQ(undoCount(), before + 1);
    EXPECT_EQ(newestActionName(), "Add Marker");

    // Without Shift the marker lands on the grid point near the mouse.
    const LONG x5 = xAt(5 * kSecond) + 2;
    const LONG xTarget = xAt(7 * kSecond + kSecond / 10);
    drag(x5, flagY(), xTarget, flagY(), 0);
    EXPECT_EQ(entry(markers(), 0)->position, 7 * kSecond) << "snapped to the 7 s grid line";
    EXPECT_EQ(undoCount(), before + 2);
    EXPECT_EQ(newestActionName(), "Move Marker");

    // With Shift it goes where the mouse puts it, off the grid.
    const LONG x7 = xAt(7 * kSecond) + 2;
    const LONG xOff = xAt(9 * kSecond + kSecond / 10);
    drag(x7, flagY(), xOff, flagY(), MK_SHIFT);
    const NANOTIME moved = entry(markers(), 0)->position;
    // The flag keeps the offset at which it was taken: it moved as far as
    // the mouse did, to within the rounding of its two points.
    EXPECT_NEAR((double)moved, (double)(7 * kSecond) + (double)(xOff - x7) * pixel(), 1.5 * pixel())
        << "where the mouse let go";
    EXPECT_NE(moved % kSecond, 0) << "not on a grid line";
    EXPECT_EQ(undoCount(), before + 3) << "each drag is one action";

    // Undo takes the moves back one at a time, then the insertion.
    undo();
    ASSERT_EQ(markers()->count, 1);
    EXPECT_EQ(entry(markers(), 0)->position, 7 * kSecond);
    undo();
    EXPECT_EQ(entry(markers(), 0)->position, 5 * kSecond);
    undo();
    EXPECT_EQ(markers()->count, 0);
}

TEST_F(MarkerBars, TheMenusInsertCommandsPutEntriesAtTheCursorOnTheirBars)
{
    // Insert > Marker, Region, and the Tracks window's command marker and
    // key frame items reach the window as WM_COMMAND, as the frame sends them.
    markertest::Frame frame;
    appdoubles::setPref<LONG>(MARKER_PREF_SHOWCOMMANDS, 1);
    appdoubles::setPref<LONG>(MARKER_PREF_SHOWKEYFRAMES, 1);
    TrackView_Relayout(v);
    frame.dialog = [&](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_CMDPROPS_COMMENT, "From the menu");
        return IDOK;
    };
    const LONG before = undoCount();
    TrackView_SetCursor(v, 3 * kSecond, 0);
    SendMessageA(hwnd, WM_COMMAND, 41304, 0);
    ASSERT_EQ(markers()->count, 1);
    EXPECT_EQ(entry(markers(), 0)->position, 3 * kSecond);
    EXPECT_FALSE(entry(markers(), 0)->flags & YQMARKER_REGION);
    EXPECT_EQ(newestActionName(), "Add Marker");

    TrackView_SetSelection(v, 6 * kSecond, 2 * kSecond, 0);
    SendMessageA(hwnd, WM_COMMAND, 41307, 0);
    ASSERT_EQ(markers()->count, 2);
    const _yqmarker* region = entry(markers(), 1);
    EXPECT_TRUE(region->flags & YQMARKER_REGION);

    TrackView_SetCursor(v, 4 * kSecond, 0);
    const LONG commands = doc->hCommands ? doc->hCommands->count : 0;
    SendMessageA(hwnd, WM_COMMAND, 42911, 0);
    ASSERT_NE(doc->hCommands, nullptr);
    ASSERT_EQ(doc->hCommands->count, commands + 1);
    EXPECT_EQ(entry(doc->hCommands, doc->hCommands->count - 1)->position, 4 * kSecond);
    EXPECT_STREQ(entry(doc->hCommands, doc->hCommands->count - 1)->name, "From the menu");
    const LONG keyFrames = doc->hKeyFrames ? doc->hKeyFrames->count : 0;
    SendMessageA(hwnd, WM_COMMAND, 42914, 0);
    ASSERT_NE(doc->hKeyFrames, nullptr);
    EXPECT_EQ(doc->hKeyFrames->count, keyFrames + 1);
    EXPECT_EQ(entry(doc->hKeyFrames, doc->hKeyFrames->count - 1)->position, 4 * kSecond);
    EXPECT_EQ(undoCount(), before + 3) << "one action each; key frames are not recorded";
    EXPECT_EQ(entry(markers(), 0)->position, 3 * kSecond) << "the other bars' inserts leave the markers";
}

TEST_F(MarkerBars, AClickOnAFlagMovesTheCursorAndRecordsNothing)
{
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, FALSE, -1, 12 * kSecond, 0, "Bridge"), S_OK);
    paint();
    const LONG before = undoCount();
    const LONG x = xAt(12 * kSecond) + 2;
    // A press and release with a one-pixel move (within the drag threshold).
    mouse(WM_MOUSEMOVE, x, flagY(), 0);
    mouse(WM_LBUTTONDOWN, x, flagY(), MK_LBUTTON);
    mouse(WM_MOUSEMOVE, x + 1, flagY(), MK_LBUTTON);
    mouse(WM_LBUTTONUP, x + 1, flagY(), 0);
    EXPECT_EQ(TrackView_GetCursor(v), 12 * kSecond);
    EXPECT_EQ(entry(markers(), 0)->position, 12 * kSecond);
    EXPECT_EQ(undoCount(), before) << "a click leaves nothing in the history";
    EXPECT_EQ(v->dragMode, 0);
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(MarkerBars, HitTestAnswersForWhatWasPainted)
{
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, FALSE, 10, 2 * kSecond, 0, "Verse"), S_OK);
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, TRUE, -1, 6 * kSecond, 4 * kSecond, ""), S_OK);
    TrackView_SetLoopRegion(v, 14 * kSecond, 4 * kSecond);
    paint();
    const LONG c = MarkerBar_CellWidth();
    struct Case {
        LONG x, y;
        int part;
        bool entry;
        UINT cursor;
    };
    const LONG xs = xAt(14 * kSecond), xe = xAt(18 * kSecond);
    const Case cases[] = {
        {xAt(2 * kSecond) + 1, flagY(), MBHIT_MARKER, true, 176},
        {xAt(2 * kSecond) + c + 3, flagY(), MBHIT_MARKERLABEL, true, 232},
        {xAt(6 * kSecond) + 2, flagY(), MBHIT_REGIONSTART, true, 176},
        {xAt(10 * kSecond) - 2, flagY(), MBHIT_REGIONEND, true, 176},
        {xAt(6 * kSecond) + c + 3, flagY(), MBHIT_REGIONLABEL, true, 232},
        {xAt(4 * kSecond), flagY(), MBHIT_NONE, false, 232},
        {xs + 1, bandY(), MBHIT_LOOPSTART, false, 112},
        {xe - 1, bandY(), MBHIT_LOOPEND, false, 112},
        {(xs + xe) / 2, bandY(), MBHIT_LOOP, false, 0x7F00},
        {xAt(4 * kSecond), bandY(), MBHIT_NONE, false, 232},
    };
    for (const Case& k : cases) {
        const DWORD code = MarkerBar_HitTest(v, bar, k.x, k.y);
        EXPECT_EQ(code >> 16, (DWORD)MARKERBAR_PANE_MARKERS) << k.x;
        EXPECT_EQ((int)(code & 0xFF), k.part) << "at x " << k.x << " y " << k.y;
        EXPECT_EQ(Marker_GetLists(v)->hitEntry != nullptr, k.entry) << k.x;
        EXPECT_EQ(MarkerBar_Cursor(v, bar, code), k.cursor) << k.x;
    }
    // Hovering the region's end flag shows its end time (it has no name);
    // the marker's flag its name; the loop band its two ends.
    MarkerBar_HitTest(v, bar, xAt(10 * kSecond) - 2, flagY());
    char end[64];
    MarkerBar_FormatTime(v, end, 10 * kSecond);
    EXPECT_STREQ(v->tipText, end);
    MarkerBar_HitTest(v, bar, xAt(2 * kSecond) + 1, flagY());
    EXPECT_STREQ(v->tipText, "Verse");
    MarkerBar_HitTest(v, bar, (xs + xe) / 2, bandY());
    EXPECT_EQ(std::string(v->tipText).rfind("Loop Region: ", 0), 0u) << v->tipText;
}

TEST_F(MarkerBars, TheBarsGiveWayInAShortWindowAndTheRulersFollowTheirSettings)
{
    const LONG f = YqGetUIFontSize(110)->cy;
    EXPECT_EQ(bar->paneHeight, f + 12);
    EXPECT_EQ(MarkerBar_PaneOf(v, MARKERBAR_COMMANDS)->paneHeight, 0) << "the Command Ruler is off";
    appdoubles::setPref<LONG>(MARKER_PREF_SHOWCOMMANDS, 1);
    appdoubles::setPref<LONG>(MARKER_PREF_SHOWKEYFRAMES, 1);
    TrackView_Relayout(v);
    EXPECT_EQ(MarkerBar_PaneOf(v, MARKERBAR_COMMANDS)->paneHeight, 2 * f + 4);
    EXPECT_EQ(MarkerBar_PaneOf(v, MARKERBAR_KEYFRAMES)->paneHeight, 2 * f + 4);
    // Too short for two bar heights and a pixel: no markers bar.
    RECT r{0, 0, 400, 2 * (f + 12)};
    tTVPANE probe = *bar;
    MarkerBar_LayoutMarkers(v, &probe, &r);
    EXPECT_EQ(probe.paneHeight, 0);
    r = RECT{0, 0, 400, 2 * (f + 12) + 1};
    MarkerBar_LayoutMarkers(v, &probe, &r);
    EXPECT_EQ(probe.paneHeight, f + 12);
    EXPECT_EQ(r.top, f + 12) << "taken off the top";
    // The Key Frames Ruler needs six font heights and 13 pixels.
    r = RECT{0, 0, 400, 6 * f + 12};
    MarkerBar_LayoutKeyFrames(v, &probe, &r);
    EXPECT_EQ(probe.paneHeight, 0);
    r = RECT{0, 0, 400, 6 * f + 13};
    MarkerBar_LayoutKeyFrames(v, &probe, &r);
    EXPECT_EQ(probe.paneHeight, 2 * f + 4);
    EXPECT_EQ(r.bottom, 6 * f + 13 - (2 * f + 4)) << "taken off the bottom";
}

TEST_F(MarkerBars, LoopDragsMoveTheRegionAndItsHandlesAndCancelPutsItBack)
{
    TrackView_SetLoopRegion(v, 4 * kSecond, 4 * kSecond);
    paint();
    // The body moves by what the mouse moved (snapped to the grid).
    drag((xAt(4 * kSecond) + xAt(8 * kSecond)) / 2, bandY(), (xAt(6 * kSecond) + xAt(10 * kSecond)) / 2, bandY(), 0);
    EXPECT_EQ(v->loopStart, 6 * kSecond);
    EXPECT_EQ(v->loopLength, 4 * kSecond);
    // The end handle changes only the length.
    drag(xAt(10 * kSecond) - 1, bandY(), xAt(12 * kSecond) - 1, bandY(), 0);
    EXPECT_EQ(v->loopStart, 6 * kSecond);
    EXPECT_EQ(v->loopLength, 6 * kSecond);
    // The start handle cannot pass the end.
    drag(xAt(6 * kSecond) + 1, bandY(), xAt(15 * kSecond), bandY(), 0);
    EXPECT_EQ(v->loopStart, 12 * kSecond);
    EXPECT_EQ(v->loopLength, 0);
    // On the empty loop the start handle pulled right becomes its end.
    paint();
    drag(xAt(12 * kSecond), bandY(), xAt(14 * kSecond), bandY(), 0);
    EXPECT_EQ(v->loopStart, 12 * kSecond);
    EXPECT_EQ(v->loopLength, 2 * kSecond);
    // Cancel mode in the middle of a drag restores the loop region.
    const LONG x0 = xAt(13 * kSecond);
    mouse(WM_MOUSEMOVE, x0, bandY(), 0);
    mouse(WM_LBUTTONDOWN, x0, bandY(), MK_LBUTTON);
    mouse(WM_MOUSEMOVE, xAt(17 * kSecond), bandY(), MK_LBUTTON);
    EXPECT_EQ(v->loopStart, 16 * kSecond);
    SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
    EXPECT_EQ(v->loopStart, 12 * kSecond);
    EXPECT_EQ(v->loopLength, 2 * kSecond);
    EXPECT_EQ(v->dragMode, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(v->selLength, 0) << "the selection stayed apart";

    // With the loop following the selection, an end-handle drag leaves a
    // selection anchored at the loop's end.
    appdoubles::setPref<LONG>(MARKER_PREF_SLAVELOOP, 2);
    paint();
    drag(xAt(14 * kSecond) - 1, bandY(), xAt(16 * kSecond) - 1, bandY(), 0);
    EXPECT_EQ(v->loopStart, 12 * kSecond);
    EXPECT_EQ(v->loopLength, 4 * kSecond);
    EXPECT_EQ(v->selAnchor, 16 * kSecond);
    EXPECT_EQ(v->selLength, -4 * kSecond);
}

TEST_F(MarkerBars, CancelModeDuringAnEntryDragPutsTheRegionBack)
{
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, TRUE, -1, 4 * kSecond, 2 * kSecond, "Hook"), S_OK);
    paint();
    const LONG before = undoCount();
    // The region's end dragged before its start stops at the start.
    drag(xAt(6 * kSecond) - 2, flagY(), xAt(2 * kSecond), flagY(), MK_SHIFT);
    ASSERT_EQ(markers()->count, 1);
    EXPECT_EQ(entry(markers(), 0)->position, 4 * kSecond);
    EXPECT_EQ(entry(markers(), 0)->length, 0);
    EXPECT_EQ(newestActionName(), "Move Region");
    undo();
    EXPECT_EQ(entry(markers(), 0)->length, 2 * kSecond);
    paint();
    // A start drag cancelled half-way.
    const LONG x = xAt(4 * kSecond) + 2;
    mouse(WM_MOUSEMOVE, x, flagY(), 0);
    mouse(WM_LBUTTONDOWN, x, flagY(), MK_LBUTTON);
    mouse(WM_MOUSEMOVE, xAt(1 * kSecond), flagY(), MK_LBUTTON);
    EXPECT_EQ(entry(markers(), 0)->position, 1 * kSecond);
    EXPECT_EQ(entry(markers(), 0)->length, 5 * kSecond) << "the end stays";
    SendMessageA(hwnd, WM_CANCELMODE, 0, 0);
    ASSERT_EQ(markers()->count, 1);
    EXPECT_EQ(entry(markers(), 0)->position, 4 * kSecond);
    EXPECT_EQ(entry(markers(), 0)->length, 2 * kSecond);
    EXPECT_EQ(undoCount(), before) << "the cancelled drag left no action";
}

TEST_F(MarkerBars, ContextMenusHoldTheirItemsAndDeleteAndRenameAreUndoable)
{
    markertest::Frame frame;
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, FALSE, -1, 3 * kSecond, 0, "Old"), S_OK);
    paint();
    const LONG x = xAt(3 * kSecond) + 2;
    // Rename through the marker's menu, then delete through it.
    frame.editTexts = {"A much longer name"};
    frame.answers = {MBCMD_RENAME, MBCMD_DELETE};
    for (int i = 0; i < 2; ++i) {
        paint();
        mouse(WM_MOUSEMOVE, x, flagY(), 0);
        mouse(WM_RBUTTONDOWN, x, flagY(), MK_RBUTTON);
        mouse(WM_RBUTTONUP, x, flagY(), 0);
        if (i == 0) {
            ASSERT_EQ(markers()->count, 1);
            EXPECT_STREQ(entry(markers(), 0)->name, "A much longer name");
            EXPECT_EQ(newestActionName(), "Marker Name Change");
        }
    }
    ASSERT_EQ(frame.menus.size(), 2u);
    const std::vector<std::string> marker = {"&Go to", "&Rename", "", "&Delete"};
    EXPECT_EQ(frame.menus[0], marker);
    EXPECT_EQ(frame.menuDefaults[0], (UINT)MBCMD_GOTO);
    EXPECT_EQ(markers()->count, 0);
    EXPECT_EQ(newestActionName(), "Delete Marker");
    undo();
    ASSERT_EQ(markers()->count, 1);
    EXPECT_STREQ(entry(markers(), 0)->name, "A much longer name");
    undo();
    EXPECT_STREQ(entry(markers(), 0)->name, "Old");

    // Away from entries: the bar's general menu, with loop playback checked.
    TrackView_ToggleLoop(v);
    paint();
    mouse(WM_MOUSEMOVE, xAt(15 * kSecond), flagY(), 0);
    mouse(WM_RBUTTONDOWN, xAt(15 * kSecond), flagY(), MK_RBUTTON);
    mouse(WM_RBUTTONUP, xAt(15 * kSecond), flagY(), 0);
    ASSERT_EQ(frame.menus.size(), 3u);
    ASSERT_GE(frame.menus[2].size(), 4u);
    EXPECT_EQ(frame.menus[2][0], "Insert &Marker\tM");
    EXPECT_EQ(frame.menus[2][1], "&Loop Playback\tL");
}

TEST_F(MarkerBars, SetSelectionToProjectOnAnEmptyProjectTakesTwoSeconds)
{
    Project_DeleteTrack(doc, trackAt(0), TRUE);
    Project_UpdateLength(doc);
    ASSERT_EQ(Project_GetLength(doc), 0);
    Marker_Command(v, bar, MBCMD_SETPROJECT, nullptr, nullptr);
    EXPECT_EQ(v->loopStart, 0);
    EXPECT_EQ(v->loopLength, 2 * kSecond);
    EXPECT_EQ(v->selLength, 0) << "with the loop not following, only the loop moved";
    appdoubles::setPref<LONG>(MARKER_PREF_SLAVELOOP, 2);
    TrackView_SetLoopRegion(v, 0, 0);
    Marker_Command(v, bar, MBCMD_SETPROJECT, nullptr, nullptr);
    EXPECT_EQ(v->selAnchor, 0);
    EXPECT_EQ(v->selLength, 2 * kSecond) << "with 2 the selection moves";
}

TEST_F(MarkerBars, ACommandTypeWithColonsRoundTripsThroughTheDialog)
{
    markertest::Frame frame;
    appdoubles::setPref<LONG>(MARKER_PREF_SHOWCOMMANDS, 1);
    TrackView_Relayout(v);
    TrackView_SetCursor(v, 3 * kSecond, 0);
    std::string shownType, shownParameter, shownPosition;
    frame.dialog = [&](HWND dlg) {
        char text[1024];
        GetDlgItemTextA(dlg, IDC_CMDPROPS_TYPE, text, sizeof text);
        shownType = text;
        EXPECT_EQ(SendDlgItemMessageA(dlg, IDC_CMDPROPS_TYPE, CB_GETCOUNT, 0, 0), 13) << "the known types";
        GetDlgItemTextA(dlg, IDC_CMDPROPS_POS, text, sizeof text);
        shownPosition = text;
        EXPECT_EQ(guitest::shoot(dlg, "commandprops_new", {IDC_CMDPROPS_TYPE, IDC_CMDPROPS_PARAM, IDC_CMDPROPS_POS}),
                  "");
        SetDlgItemTextA(dlg, IDC_CMDPROPS_TYPE, "my:type:x");
        SetDlgItemTextA(dlg, IDC_CMDPROPS_PARAM, "http://host:80/a");
        SetDlgItemTextA(dlg, IDC_CMDPROPS_COMMENT, "Sponsor");
        return IDOK;
    };
    key('C');
    EXPECT_EQ(shownType, "URL") << "a new command marker starts as a URL";
    char at3[64];
    MarkerBar_FormatTime(v, at3, 3 * kSecond);
    EXPECT_EQ(shownPosition, at3);
    HYQLIST commands = doc->hCommands;
    ASSERT_EQ(commands->count, 1);
    _yqmarker* e = entry(commands, 0);
    EXPECT_EQ(e->position, 3 * kSecond);
    EXPECT_STREQ(e->name, "Sponsor");
    ASSERT_NE(e->comment, nullptr);
    EXPECT_EQ(newestActionName(), "Add Command");

    // Edit it again: the dialog shows what was typed, colons and all.
    frame.dialog = [&](HWND dlg) {
        char text[1024];
        GetDlgItemTextA(dlg, IDC_CMDPROPS_TYPE, text, sizeof text);
        shownType = text;
        GetDlgItemTextA(dlg, IDC_CMDPROPS_PARAM, text, sizeof text);
        shownParameter = text;
        char at5[64];
        MarkerBar_FormatTime(v, at5, 5 * kSecond);
        SetDlgItemTextA(dlg, IDC_CMDPROPS_POS, at5);
        return IDOK;
    };
    Marker_Command(v, MarkerBar_PaneOf(v, MARKERBAR_COMMANDS), MBCMD_EDITCOMMAND, nullptr, e);
    EXPECT_EQ(shownType, "my:type:x");
    EXPECT_EQ(shownParameter, "http://host:80/a");
    e = entry(commands, 0);
    EXPECT_EQ(e->position, 5 * kSecond) << "the typed position";
    EXPECT_EQ(newestActionName(), "Command Properties Change");

    // A parameter longer than the comment's buffer goes in and comes back whole.
    const std::string longParameter(3000, 'p');
    frame.dialog = [&](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_CMDPROPS_PARAM, longParameter.c_str());
        return IDOK;
    };
    Marker_Command(v, MarkerBar_PaneOf(v, MARKERBAR_COMMANDS), MBCMD_EDITCOMMAND, nullptr, entry(commands, 0));
    frame.dialog = [&](HWND dlg) {
        std::vector<char> text(4000);
        GetDlgItemTextA(dlg, IDC_CMDPROPS_PARAM, text.data(), (int)text.size());
        shownParameter = text.data();
        return IDCANCEL;
    };
    Marker_Command(v, MarkerBar_PaneOf(v, MARKERBAR_COMMANDS), MBCMD_EDITCOMMAND, nullptr, entry(commands, 0));
    EXPECT_EQ(shownParameter.size(), longParameter.size());

    // A cancelled dialog changes nothing and leaves no action.
    const LONG before = undoCount();
    frame.dialog = [&](HWND dlg) {
        SetDlgItemTextA(dlg, IDC_CMDPROPS_TYPE, "ignored");
        return IDCANCEL;
    };
    Marker_Command(v, MarkerBar_PaneOf(v, MARKERBAR_COMMANDS), MBCMD_INSERTCOMMAND, nullptr, nullptr);
    EXPECT_EQ(commands->count, 1);
    EXPECT_EQ(undoCount(), before);
    EXPECT_TRUE(appdoubles::shell().errorBoxes.empty()) << "a cancel shows nothing";
}

TEST_F(MarkerBars, ThePictureShowsFlagsNumbersNamesAndTheLoopBand)
{
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, FALSE, 3, 2 * kSecond, 0, "Verse"), S_OK);
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, TRUE, -1, 8 * kSecond, 3 * kSecond, "Chorus"), S_OK);
    TrackView_SetLoopRegion(v, 13 * kSecond, 4 * kSecond);
    paint();
    guitest::Shot off = guitest::capture(hwnd);
    ASSERT_FALSE(off.empty());
    EXPECT_TRUE(guitest::savePng(off, "markerbar_loop_off"));
    EXPECT_EQ(guitest::check(off), "");
    auto rgb = [](COLORREF c) { return (uint32_t)((GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c)); };
    const LONG top = bar->paneRect.top;
    // The marker's flag body just right of its position, in colour 130.
    EXPECT_EQ(off.at(xAt(2 * kSecond) + MarkerBar_CellWidth() - 2, top + 2) & 0xFFFFFF, rgb(YqGetUIColor(130)));
    // The region's start flag in colour 149.
    EXPECT_EQ(off.at(xAt(8 * kSecond) + MarkerBar_CellWidth() - 2, top + 2) & 0xFFFFFF, rgb(YqGetUIColor(149)));
    // The loop band between its handles, off: colour 16.
    const LONG mid = (xAt(13 * kSecond) + xAt(17 * kSecond)) / 2;
    EXPECT_EQ(off.at(mid, bandY()) & 0xFFFFFF, rgb(YqGetUIColor(16)));
    // The marker's number 3 is drawn in white on its flag.
    bool white = false;
    for (LONG x = xAt(2 * kSecond) + 2; x < xAt(2 * kSecond) + MarkerBar_CellWidth() - 2; ++x)
        for (LONG y = top + 3; y < top + 12; ++y)
            white = white || (off.at(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_TRUE(white) << "the number shows";
    // The name is drawn right of the flag in the button text colour.
    bool text = false;
    const uint32_t ink = rgb(GetSysColor(COLOR_BTNTEXT));
    for (LONG x = xAt(2 * kSecond) + MarkerBar_CellWidth(); x < xAt(2 * kSecond) + 60; ++x)
        for (LONG y = top + 1; y < top + 14; ++y)
            text = text || (off.at(x, y) & 0xFFFFFF) == ink;
    EXPECT_TRUE(text) << "the name shows";

    TrackView_ToggleLoop(v);
    paint();
    guitest::Shot on = guitest::capture(hwnd);
    EXPECT_TRUE(guitest::savePng(on, "markerbar_loop_on"));
    EXPECT_EQ(on.at(mid, bandY()) & 0xFFFFFF, rgb(YqGetUIColor(151))) << "loop playback on: colour 151";
}

TEST_F(MarkerBars, NumberKeysGoToEntriesAndMarkInAndOutSetTheLoop)
{
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, FALSE, 2, 3 * kSecond, 0, "Two"), S_OK);
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, TRUE, 4, 6 * kSecond, 2 * kSecond, "Four"), S_OK);
    paint();
    key('2');
    EXPECT_EQ(v->selAnchor, 3 * kSecond);
    EXPECT_EQ(v->selLength, 0);
    key('4');
    EXPECT_EQ(v->selAnchor, 6 * kSecond) << "a numbered region is selected";
    EXPECT_EQ(v->selLength, 2 * kSecond);
    key('5');
    EXPECT_EQ(v->selAnchor, 6 * kSecond) << "no entry numbered 5: nothing happens";
    EXPECT_EQ(v->selLength, 2 * kSecond);

    // The loop does not follow the selection: I and O set the loop's ends.
    TrackView_SetLoopRegion(v, 0, 0);
    TrackView_SetCursor(v, 5 * kSecond, 0);
    key('I');
    EXPECT_EQ(v->loopStart, 5 * kSecond);
    EXPECT_EQ(v->loopLength, 0);
    TrackView_SetCursor(v, 9 * kSecond, 0);
    key('O');
    EXPECT_EQ(v->loopStart, 5 * kSecond);
    EXPECT_EQ(v->loopLength, 4 * kSecond);
    TrackView_SetCursor(v, 7 * kSecond, 0);
    key(VK_OEM_4);  // '['
    EXPECT_EQ(v->loopStart, 7 * kSecond);
    EXPECT_EQ(v->loopLength, 2 * kSecond) << "the loop's end stays";
}

TEST_F(MarkerBars, KeyFramesAreNotUndoableAndTheSameNameRecordsNothing)
{
    markertest::Frame frame;
    appdoubles::setPref<LONG>(MARKER_PREF_SHOWKEYFRAMES, 1);
    TrackView_Relayout(v);
    ASSERT_GT(MarkerBar_PaneOf(v, MARKERBAR_KEYFRAMES)->paneHeight, 0);
    TrackView_SetCursor(v, 4 * kSecond, 0);
    const LONG before = undoCount();
    key('K');
    ASSERT_EQ(doc->hKeyFrames->count, 1);
    EXPECT_EQ(entry(doc->hKeyFrames, 0)->position, 4 * kSecond);
    EXPECT_EQ(undoCount(), before) << "a key frame's insertion is not recorded";
    EXPECT_EQ(markers()->count, 0) << "it went to the Key Frames Ruler's list";

    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, FALSE, -1, 8 * kSecond, 0, "Same"), S_OK);
    paint();
    frame.editTexts = {"Same"};
    Marker_Command(v, bar, MBCMD_RENAME, nullptr, entry(markers(), 0));
    EXPECT_TRUE(frame.editTexts.empty()) << "the edit ran";
    EXPECT_EQ(undoCount(), before) << "renaming to the same text records nothing";
}

TEST_F(MarkerBars, DoubleClicksOnTheLoopBandToggleBetweenTheViewAndTheSavedLoop)
{
    TrackView_SetLoopRegion(v, 2 * kSecond, 2 * kSecond);
    paint();
    const LONG x = (xAt(2 * kSecond) + xAt(4 * kSecond)) / 2;
    mouse(WM_MOUSEMOVE, x, bandY(), 0);
    mouse(WM_LBUTTONDBLCLK, x, bandY(), MK_LBUTTON);
    EXPECT_EQ(v->loopLength, v->viewSpan) << "the loop takes the view's span";
    EXPECT_GE(v->loopStart, v->leftTime);
    EXPECT_LT(v->loopStart, v->leftTime + v->viewSpan / 10);
    EXPECT_EQ(v->flags & TVF_DOUBLECLICK, 0u);
    paint();
    const LONG middle = (xAt(v->loopStart) + xAt(v->loopStart + v->loopLength)) / 2;
    mouse(WM_MOUSEMOVE, middle, bandY(), 0);
    mouse(WM_LBUTTONDBLCLK, middle, bandY(), MK_LBUTTON);
    EXPECT_EQ(v->loopStart, 2 * kSecond) << "a second double click brings back the loop it replaced";
    EXPECT_EQ(v->loopLength, 2 * kSecond);
}

TEST_F(MarkerBars, HelpShowsThePartsPopUpOrTheBarsTopic)
{
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, TRUE, -1, 6 * kSecond, 4 * kSecond, "Solo"), S_OK);
    TrackView_SetLoopRegion(v, 14 * kSecond, 4 * kSecond);
    paint();
    playdoubles::takeCalls();
    struct Case {
        LONG x, y;
        const char* expected;
    };
    const Case cases[] = {
        {xAt(6 * kSecond) + 2, flagY(), " 37850 5 37950"},
        {(xAt(14 * kSecond) + xAt(18 * kSecond)) / 2, bandY(), " 37850 8 38000"},
        {xAt(14 * kSecond) + 1, bandY(), " 37850 9 38000"},
    };
    for (const Case& k : cases) {
        MarkerBar_HelpMarkers(v, bar, k.x, k.y);
        const std::vector<std::string> calls = playdoubles::takeCalls();
        ASSERT_EQ(calls.size(), 1u) << k.expected;
        EXPECT_NE(calls[0].find(k.expected), std::string::npos) << calls[0];
    }
    // Away from every part: the bar's topic, no pop-up.
    MarkerBar_HelpMarkers(v, bar, xAt(3 * kSecond), flagY());
    EXPECT_TRUE(playdoubles::takeCalls().empty());
}

TEST_F(MarkerBars, AnInsertionTakesTheMouseThePlayPositionOrTheCursor)
{
    markertest::Frame frame;
    TrackView_SetCursor(v, 2 * kSecond, 0);
    // From the bar's menu: at the mouse.
    frame.answers = {MBCMD_INSERTMARKER};
    const LONG x = xAt(11 * kSecond);
    mouse(WM_MOUSEMOVE, x, flagY(), 0);
    mouse(WM_RBUTTONDOWN, x, flagY(), MK_RBUTTON);
    mouse(WM_RBUTTONUP, x, flagY(), 0);
    ASSERT_EQ(markers()->count, 1);
    EXPECT_EQ(entry(markers(), 0)->position, TrackView_XToTime(v, x));
    // During playback without the edit caret: at the play position.
    v->flags |= TVF_PLAYMODE;
    v->flags &= ~TVF_EDITCURSOR;
    v->playPosition = 7 * kSecond;
    key('M');
    // With the edit caret shown during playback: at the cursor.
    v->flags |= TVF_EDITCURSOR;
    key('M');
    v->flags &= ~(TVF_PLAYMODE | TVF_EDITCURSOR);
    ASSERT_EQ(markers()->count, 3);
    EXPECT_EQ(entry(markers(), 0)->position, 2 * kSecond);
    EXPECT_EQ(entry(markers(), 1)->position, 7 * kSecond);
    EXPECT_EQ(entry(markers(), 2)->position, TrackView_XToTime(v, x));
    // Each new marker takes the next free number.
    EXPECT_EQ(entry(markers(), 2)->number, 1u);
    EXPECT_EQ(entry(markers(), 1)->number, 2u);
    EXPECT_EQ(entry(markers(), 0)->number, 3u);
}

// The bar drawn onto the window goes through a memory picture of the part
// to update: drawn for a part of the bar in the middle of a flag drag, it
// leaves on the screen exactly what a drawing into memory shows there,
// and nothing outside that part.
TEST_F(MarkerBars, APaintOntoTheWindowOfPartOfTheBarShowsWhatAMemoryPaintShows)
{
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, FALSE, 3, 2 * kSecond, 0, "Verse"), S_OK);
    ASSERT_EQ(Marker_AddEntry(v, MARKERBAR_MARKERS, TRUE, -1, 8 * kSecond, 3 * kSecond, "Chorus"), S_OK);
    paint();
    // A drag of the marker's flag under way.
    mouse(WM_MOUSEMOVE, xAt(2 * kSecond) + 3, flagY(), 0);
    mouse(WM_LBUTTONDOWN, xAt(2 * kSecond) + 3, flagY(), MK_LBUTTON);
    mouse(WM_MOUSEMOVE, xAt(5 * kSecond) + 3, flagY(), MK_LBUTTON | MK_SHIFT);
    const RECT r = bar->paneRect;
    // The reference: the whole bar drawn into memory.
    RECT client{};
    GetClientRect(hwnd, &client);
    HDC screen = GetDC(hwnd);
    HDC memory = CreateCompatibleDC(screen);
    HBITMAP picture = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ old = SelectObject(memory, picture);
    MarkerBar_Paint(v, bar, memory, &r);
    // The window's DC: only a part in the middle, the rest painted over first.
    HBRUSH marker = CreateSolidBrush(RGB(1, 2, 3));
    FillRect(screen, &r, marker);
    DeleteObject(marker);
    const RECT part{r.left + (r.right - r.left) / 4, r.top, r.left + (r.right - r.left) * 3 / 4, r.bottom};
    MarkerBar_Paint(v, bar, screen, &part);
    GdiFlush();
    // What the window shows, read back from its DC.
    HDC back = CreateCompatibleDC(screen);
    HBITMAP shown = CreateCompatibleBitmap(screen, client.right, client.bottom);
    HGDIOBJ oldShown = SelectObject(back, shown);
    BitBlt(back, 0, 0, client.right, client.bottom, screen, 0, 0, SRCCOPY);
    int differ = 0, outside = 0;
    for (LONG y = r.top; y < r.bottom; ++y)
        for (LONG x = r.left; x < r.right; ++x) {
            const COLORREF got = GetPixel(back, x, y);
            if (x >= part.left && x < part.right)
                differ += got != GetPixel(memory, x, y);
            else
                outside += got != RGB(1, 2, 3);
        }
    SelectObject(back, oldShown);
    DeleteObject(shown);
    DeleteDC(back);
    EXPECT_EQ(differ, 0) << "pixels of the part unlike the memory paint";
    EXPECT_EQ(outside, 0) << "pixels outside the part drawn";
    SelectObject(memory, old);
    DeleteObject(picture);
    DeleteDC(memory);
    ReleaseDC(hwnd, screen);
    mouse(WM_LBUTTONUP, xAt(5 * kSecond) + 3, flagY(), 0);
}

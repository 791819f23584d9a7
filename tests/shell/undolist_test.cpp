// Undo and redo in the running program: the Edit menu's texts and states
// follow the history, the Undo, Redo, Undo All and Clear Edit History
// commands arrive as WM_COMMAND and run through the dispatcher, and the
// drop-down history list (dialog 779) shows the actions newest first,
// selects as the pointer and the arrows move, and undoes or redoes the
// chosen number of steps.  The suite runs in a child started as the
// program (see childrun.h), one program per test.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/dispatcher.h"
#include "talun/job.h"
#include "talun/mainframe.h"
#include "talun/project.h"
#include "talun/projectcmd.h"
#include "talun/undo.h"
#include "windowcapture.h"
#include "dialogdriver.h"
#include "childrun.h"

namespace {

// The reply every hooked message box gets. Tests set it just before the action that asks, and
// TearDown puts it back to IDNO, since a test may leave IDYES behind.
int g_answer = IDNO;
// Texts of the hooked boxes in the order they came up. Tests clear it first, so its size tells how
// many boxes one action raised.
std::vector<std::string> g_boxes;

// Answers at once, so no box opens and nothing waits for a click. A null text is still stored, as
// an empty string, to keep the count of boxes right.
int CALLBACK answerBox(LPARAM, HWND, LPCSTR text, LPCSTR, UINT)
{
    g_boxes.push_back(text ? text : "");
    return g_answer;
}

// Reads the list's storage as an array of pointers. There is no bounds check: i must be below
// l->count.
template <typename T> T* item(HYQLIST l, LONG i) { return reinterpret_cast<T**>(l->storage)[i]; }

// Handles the messages already queued and returns as soon as the queue is empty; it does not wait
// for later ones.
void pump()
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The text comes back raw, with the & of the mnemonic and the \b before the shortcut, so expected
// strings must spell both out.
std::string menuText(HMENU menu, UINT id)
{
    char text[256] = "";
    GetMenuStringA(menu, id, text, sizeof(text), MF_BYCOMMAND);
    return text;
}

// GetMenuState returns -1 for an id the menu lacks, and that has the MF_GRAYED bit set, so a
// missing item also reads as greyed.
bool greyed(HMENU menu, UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }

// LB_GETTEXT takes no buffer size, so names in these tests must stay below 256 characters.
std::string listText(HWND list, int i)
{
    char text[256] = "";
    SendMessageA(list, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
    return text;
}

// The point at the middle of a list's item, in the list's client area.
LPARAM itemPoint(HWND list, int i)
{
    RECT r{};
    // The rectangle is in client coordinates, which is what mouse messages carry, so no mapping is
    // needed. An item from (0,32) to (200,48) gives x 100 and y 40.
    SendMessageA(list, LB_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
    return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The history list of the thread once it shows, waiting up to timeoutMs
// (other dialogs of the thread, such as a job's, are passed over).
HWND waitForHistoryList(DWORD thread, int timeoutMs = 20000)
{
    // The enumeration callback has to be a plain function pointer and so cannot capture; it hands
    // its result back through this struct and the LPARAM.
    struct Find {
        HWND found = nullptr;
    } find;
    const bool shown = dialogtest::waitFor(
        [&] {
            // Each poll starts afresh, so a window seen in an earlier poll is not reported after
            // it has gone.
            find.found = nullptr;
            EnumThreadWindows(
                thread,
                [](HWND w, LPARAM lp) {
                    // #32770 is the class of all standard dialogs; the list control 1077 is what
                    // tells the history list from the others.
                    if (IsWindowVisible(w) && guitest::className(w) == "#32770" && GetDlgItem(w, 1077)) {
                        reinterpret_cast<Find*>(lp)->found = w;
                        return FALSE;
                    }
                    return TRUE;
                },
                (LPARAM)&find);
            return find.found != nullptr;
        },
        timeoutMs);
    if (shown)
        Sleep(150);  // let it finish painting
    return shown ? find.found : nullptr;
}

// The reverse of the order in recordFour. The name follows the number given to Undo_BeginAction
// and not the edit made: the action begun with 21 renames a track, yet is listed as "Track Color
// Change".
const char* const kNewestFirst[] = {"Add Track", "Track Color Change", "Track Volume Level Change",
                                    "Track Name Change"};

// Every test gets a running program whose project has three tracks and an empty history. The
// DISABLED_ prefix keeps googletest from running these in the parent process by default; UndoRuns
// at the end starts them in the child.
class DISABLED_UndoInShell : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body, but googletest still calls TearDown, which is why
    // that checks for the main window before closing it.
    void SetUp() override
    {
        frame_ = App_Init(GetModuleHandleA(nullptr));
        ASSERT_NE(frame_, nullptr);
        // Start-up finishes (its post-start message gives the Tracks window
        // the focus) before the user acts, as in the program.
        pump();
        ASSERT_TRUE(YqMsgBoxSetHook(answerBox, 0));
        g_boxes.clear();
        g_answer = IDNO;
        doc = App_GetCurrentProject();
        ASSERT_NE(doc, nullptr);
        for (const char* name : {"T0", "T1", "T2"}) {
            YQTRACK* t = nullptr;
            ASSERT_EQ(S_OK, Project_AddTrack(&t, doc, 2, -1, name));
        }
        // Done after the tracks are added, so that each test counts its steps from zero and finds
        // the Undo and Redo items greyed.
        UndoHist_Clear(doc);
    }
    void TearDown() override
    {
        // A job left over from the test is run out before the window is asked to close.
        Job_RunModalLoop();
        if (MainFrame_GetWindow()) {
            g_answer = IDNO;  // the edits are not kept
            // Posted and not sent, so that the close is handled inside App_MessageLoop, as in a
            // normal exit.
            PostMessageA(MainFrame_GetWindow(), WM_CLOSE, 0, 0);
            App_MessageLoop();
        }
        App_Shutdown(0);
    }
    YQTRACK* track(LONG i) { return item<YQTRACK>(doc->hTracks, i); }
    // Joins the names in track order, for example "T0,T1,T2". An unnamed track adds an empty
    // piece, so the commas still show how many tracks there are.
    std::string names()
    {
        std::string all;
        for (LONG i = 0; i < doc->hTracks->count; ++i)
            all += std::string(i ? "," : "") + (track(i)->pszName ? track(i)->pszName : "");
        return all;
    }
    // As the tests use it, which is 0 for the steps that can be undone and 2 for those that can be
    // redone. After recordFour and Undo All, count(0) is 0 and count(2) is 4.
    LONG count(LONG which)
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, which, 0, &n);
        return (LONG)n;
    }
    // Four actions, whose names the list shows newest first (kNewestFirst).
    void recordFour()
    {
        // The order matters: the track is saved while it still has its old name, then changed,
        // then the action is marked as changed and ended. Saving after the rename would record the
        // new name as the one to return to.
        Undo_BeginAction(doc, 20);
        Undo_SaveTrack(doc, nullptr, track(0), 12, FALSE);
        Track_SetName(doc, track(0), "one");
        Undo_MarkChanged(doc);
        ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
        Undo_BeginAction(doc, 310);
        Undo_SaveTrack(doc, nullptr, track(1), 13, FALSE);
        // Set directly on the track. The names do not show this step, so its undo is checked
        // through the level, which returns to 1.0.
        track(1)->Audio.flLevel = 0.5f;
        Undo_MarkChanged(doc);
        ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
        Undo_BeginAction(doc, 21);
        Undo_SaveTrack(doc, nullptr, track(2), 12, FALSE);
        Track_SetName(doc, track(2), "three");
        Undo_MarkChanged(doc);
        ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
        Undo_BeginAction(doc, 30);
        YQTRACK* t = nullptr;
        ASSERT_EQ(S_OK, Project_AddTrack(&t, doc, 2, -1, "four"));
        // Here the save follows the edit, because the track does not exist until Project_AddTrack
        // has made it.
        Undo_SaveTrack(doc, nullptr, t, 9, FALSE);
        Undo_MarkChanged(doc);
        ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
        ASSERT_EQ(count(0), 4);
        ASSERT_EQ(names(), "one,T1,three,four");
    }
    // Finds the popup by what Menu_IdentifyPopup says, not by position, and has the frame refresh
    // it without showing it. Call it again after every change of the history, as texts and states
    // are brought up to date only by this message.
    HMENU openEditMenu()
    {
        HMENU bar = GetMenu(frame_);
        for (int i = 0; i < GetMenuItemCount(bar); ++i) {
            HMENU popup = GetSubMenu(bar, i);
            if (popup && Menu_IdentifyPopup(popup) == TALUN_POPUP_EDIT) {
                SendMessageA(frame_, WM_INITMENUPOPUP, (WPARAM)popup, MAKELPARAM(i, FALSE));
                return popup;
            }
        }
        // ASSERT macros need a function returning void, so the failure is added by hand and null
        // returned.
        ADD_FAILURE() << "the menu bar has no Edit popup";
        return nullptr;
    }
    void command(UINT id, UINT high = 0)
    {
        // The low word is the command and the high word the steps: MAKEWPARAM(TALUN_CMD_UNDO, 2)
        // undoes two. A high word of 0 undoes one.
        SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(id, high), 0);
        // Undo and redo run as jobs, so the job must finish before the caller looks at the tracks.
        Job_RunModalLoop();
        pump();
    }
    // The anchor below which the list drops down: a toolbar button's place.
    RECT anchor()
    {
        RECT r;
        GetWindowRect(frame_, &r);
        // Screen coordinates: a square of 24 by 24 pixels, 40 right of and 60 below the frame's
        // top left corner.
        return RECT{r.left + 40, r.top + 60, r.left + 64, r.top + 84};
    }
    HWND frame_ = nullptr;
    // The program's current project, borrowed; the fixture does not free it.
    YQPROJECT* doc = nullptr;
};

}  // namespace

TEST_F(DISABLED_UndoInShell, EditMenuAndCommandsFollowTheHistory)
{
    HMENU edit = openEditMenu();
    EXPECT_EQ(menuText(edit, TALUN_CMD_UNDO), "Can't &Undo\bCtrl+Z");
    EXPECT_TRUE(greyed(edit, TALUN_CMD_UNDO));
    EXPECT_EQ(menuText(edit, TALUN_CMD_REDO), "Can't &Redo\bCtrl+Shift+Z");
    EXPECT_TRUE(greyed(edit, TALUN_CMD_REDO));
    EXPECT_TRUE(greyed(edit, TALUN_CMD_UNDOALL));
    EXPECT_TRUE(greyed(edit, TALUN_CMD_CLEARHISTORY));

    recordFour();
    edit = openEditMenu();
    EXPECT_EQ(menuText(edit, TALUN_CMD_UNDO), "&Undo Add Track\bCtrl+Z");
    EXPECT_FALSE(greyed(edit, TALUN_CMD_UNDO));
    EXPECT_TRUE(greyed(edit, TALUN_CMD_REDO));
    EXPECT_FALSE(greyed(edit, TALUN_CMD_UNDOALL));
    EXPECT_FALSE(greyed(edit, TALUN_CMD_CLEARHISTORY));

    // Undo runs as a job through the dispatcher: one step
    command(TALUN_CMD_UNDO);
    EXPECT_EQ(names(), "one,T1,three");
    edit = openEditMenu();
    // With the added track undone, Undo names the action before it and Redo names the one just
    // taken back.
    EXPECT_EQ(menuText(edit, TALUN_CMD_UNDO), "&Undo Track Color Change\bCtrl+Z");
    EXPECT_EQ(menuText(edit, TALUN_CMD_REDO), "&Redo Add Track\bCtrl+Shift+Z");
    EXPECT_FALSE(greyed(edit, TALUN_CMD_REDO));

    // the high word of the command is the number of steps
    command(TALUN_CMD_UNDO, 2);
    // Two more steps restore the name T2 and the level of track 1, leaving only the rename to
    // "one" in force.
    EXPECT_EQ(names(), "one,T1,T2");
    EXPECT_EQ(track(1)->Audio.flLevel, 1.0f);
    command(TALUN_CMD_REDO, 3);
    EXPECT_EQ(names(), "one,T1,three,four");
    EXPECT_EQ(count(2), 0);

    command(TALUN_CMD_UNDOALL);
    EXPECT_EQ(names(), "T0,T1,T2");
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(2), 4);
    EXPECT_EQ(doc->Undo.cEdits, 0);
    // Undo All looks only at what can be undone: it is greyed although four steps wait to be
    // redone.
    EXPECT_TRUE(greyed(openEditMenu(), TALUN_CMD_UNDOALL));

    // Clear Edit History asks; No keeps the history, Yes clears it
    g_boxes.clear();
    g_answer = IDNO;
    command(TALUN_CMD_CLEARHISTORY);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].find("Are you sure you want to clear the edit history"), std::string::npos);
    EXPECT_EQ(count(2), 4);
    g_answer = IDYES;
    command(TALUN_CMD_CLEARHISTORY);
    EXPECT_EQ(count(2), 0);
    edit = openEditMenu();
    EXPECT_TRUE(greyed(edit, TALUN_CMD_CLEARHISTORY));
    EXPECT_TRUE(greyed(edit, TALUN_CMD_REDO));
    g_boxes.clear();
    command(TALUN_CMD_CLEARHISTORY);
    // The command is sent although its item is greyed, so the handler itself has to notice the
    // empty history. It gives a single notice and asks nothing.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0], "The edit history is already empty.");
}

TEST_F(DISABLED_UndoInShell, HistoryListUndoesTheChosenNumberOfSteps)
{
    recordFour();
    // Undo_ShowHistoryListDialog does not return until the list closes, so the driver must exist
    // before the call and act alongside it. Its checks are gathered and compared through
    // failures() afterwards.
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = waitForHistoryList(thread);
        if (!d.expect(dlg != nullptr, "the history list drops down"))
            return;
        HWND list = GetDlgItem(dlg, 1077);
        d.expect(SendMessageA(list, LB_GETCOUNT, 0, 0) == 4, "four names");
        for (int i = 0; i < 4; ++i)
            d.expectEq(listText(list, i), kNewestFirst[i], "name " + std::to_string(i));
        d.expect(SendMessageA(list, LB_GETSELCOUNT, 0, 0) == 1 && SendMessageA(list, LB_GETSEL, 0, 0) > 0,
                 "the newest is selected");
        d.expectEq(dialogtest::itemText(dlg, 1141), "Undo 1 Action", "the count at the start");
        d.expectEq(guitest::shoot(dlg, "undo_historylist", {1077, 1141}), "", "the list as shown");
        RECT lr, dr;
        GetWindowRect(list, &lr);
        GetWindowRect(dlg, &dr);
        d.expect(lr.right - lr.left <= dr.right - dr.left, "the list fits the popup");

        // moving over the third name selects the three newest
        PostMessageA(list, WM_MOUSEMOVE, 0, itemPoint(list, 2));
        // The move was posted, so the count changes some time later and has to be waited for.
        d.expect(dialogtest::waitFor([&] { return dialogtest::itemText(dlg, 1141) == "Undo 3 Actions"; }),
                 "the count follows the pointer: " + dialogtest::itemText(dlg, 1141));
        // The selection always runs from the top: the pointer at index 2 selects 0, 1 and 2 and
        // leaves index 3 alone.
        d.expect(SendMessageA(list, LB_GETSELCOUNT, 0, 0) == 3 && SendMessageA(list, LB_GETSEL, 3, 0) == 0,
                 "the newest through the pointer's name");
        d.expectEq(guitest::shoot(dlg, "undo_historylist_three", {1077, 1141}), "", "three selected");
        PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, itemPoint(list, 2));
        PostMessageA(list, WM_LBUTTONUP, 0, itemPoint(list, 2));
        d.expect(dialogtest::waitFor([dlg] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 20000),
                 "releasing the button closes the list");
    });
    const RECT at = anchor();
    const int chosen = Undo_ShowHistoryListDialog(IDM_EDIT_UNDO, &at);
    EXPECT_EQ(driver.failures(), "");
    // The result is laid out like the WM_COMMAND parameter, with the steps in the high word and
    // the command in the low word.
    EXPECT_EQ(chosen, (3 << 16) | IDM_EDIT_UNDO);
    // The chosen steps are carried out by a job, so the tracks are compared only after it has run.
    Job_RunModalLoop();
    pump();
    EXPECT_EQ(names(), "one,T1,T2") << "three steps undone";
    // Adding the track, renaming the third and the level were undone; the rename to "one" is the
    // step left.
    EXPECT_EQ(count(0), 1);
    EXPECT_EQ(count(2), 3);
}

TEST_F(DISABLED_UndoInShell, ArrowsMoveWithinTheListAndEnterRedoes)
{
    recordFour();
    command(TALUN_CMD_UNDOALL);
    ASSERT_EQ(count(2), 4);
    // Escape closes the list without a step
    {
        dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
            HWND dlg = waitForHistoryList(thread);
            if (!d.expect(dlg != nullptr, "the redo list drops down"))
                return;
            HWND list = GetDlgItem(dlg, 1077);
            d.expectEq(listText(list, 0), "Track Name Change", "the oldest undone is redone first");
            d.expectEq(dialogtest::itemText(dlg, 1141), "Redo 1 Action", "the count at the start");
            // Six presses for four names: from index 0 the first three reach index 3 and the other
            // three must change nothing.
            for (int i = 0; i < 6; ++i)
                PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
            d.expect(dialogtest::waitFor([&] { return dialogtest::itemText(dlg, 1141) == "Redo 4 Actions"; }),
                     "down stops at the last name: " + dialogtest::itemText(dlg, 1141));
            PostMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
            d.expect(dialogtest::waitFor([dlg] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 20000),
                     "Escape closes the list");
        });
        const RECT at = anchor();
        // 1 is the result when the list closes without a choice; it holds no step count.
        EXPECT_EQ(Undo_ShowHistoryListDialog(IDM_EDIT_REDO, &at), 1);
        EXPECT_EQ(driver.failures(), "");
        Job_RunModalLoop();
        EXPECT_EQ(count(2), 4) << "nothing redone";
    }
    // up and left go back; Enter takes the count shown
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = waitForHistoryList(thread);
        if (!d.expect(dlg != nullptr, "the redo list drops down again"))
            return;
        HWND list = GetDlgItem(dlg, 1077);
        // From index 0 the keys give 1, 2, 3, 2, 1, 0, 0, 1. The third VK_LEFT must stay at 0; if
        // it went past the top, the last VK_DOWN would end on the first name and not the second.
        PostMessageA(list, WM_KEYDOWN, VK_RIGHT, 0);
        PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(list, WM_KEYDOWN, VK_UP, 0);
        PostMessageA(list, WM_KEYDOWN, VK_LEFT, 0);
        PostMessageA(list, WM_KEYDOWN, VK_LEFT, 0);
        PostMessageA(list, WM_KEYDOWN, VK_LEFT, 0);
        PostMessageA(list, WM_KEYDOWN, VK_DOWN, 0);
        d.expect(dialogtest::waitFor([&] { return dialogtest::itemText(dlg, 1141) == "Redo 2 Actions"; }),
                 "up stops at the first name: " + dialogtest::itemText(dlg, 1141));
        // Enter is queued behind all eight keys, so the returned count reflects the whole sequence
        // even if the wait above matched the same text in passing, after the first VK_RIGHT.
        PostMessageA(list, WM_KEYDOWN, VK_RETURN, 0);
        d.expect(dialogtest::waitFor([dlg] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 20000),
                 "Enter closes the list");
    });
    const RECT at = anchor();
    EXPECT_EQ(Undo_ShowHistoryListDialog(IDM_EDIT_REDO, &at), (2 << 16) | IDM_EDIT_REDO);
    EXPECT_EQ(driver.failures(), "");
    Job_RunModalLoop();
    pump();
    // The rename to "one" and the level are back; the second rename and the added track remain to
    // be redone.
    EXPECT_EQ(names(), "one,T1,T2") << "two steps redone";
    EXPECT_EQ(count(2), 2);
}

// The button pressed again while its list is open closes the list.
int g_secondCall = 0;
// Noted before the second call, because that call closes the list.
bool g_openAtSecondCall = false;

// Runs on the test's own thread, from the message loop of the open list, so the second call is
// nested within the first.
void CALLBACK callAgain(HWND, UINT, UINT_PTR id, DWORD)
{
    // A timer repeats until killed. It goes first, so that it cannot fire again while the call
    // below runs.
    KillTimer(nullptr, id);
    HWND popup = ModalLoop_GetPopup();
    g_openAtSecondCall = popup && IsWindowVisible(popup) && GetDlgItem(popup, 1077);
    g_secondCall = Undo_ShowHistoryListDialog(IDM_EDIT_UNDO, nullptr);
}

TEST_F(DISABLED_UndoInShell, ASecondCallClosesTheOpenList)
{
    recordFour();
    g_secondCall = 0;
    g_openAtSecondCall = false;
    // Without a window, SetTimer makes up its own id, which the callback receives and uses to kill
    // the timer. The 300 ms give the list time to open.
    ASSERT_NE(SetTimer(nullptr, 0, 300, callAgain), 0u);
    // closes what a failure would leave open
    dialogtest::Driver driver([](dialogtest::Driver&, DWORD) { Sleep(3000); });
    const RECT at = anchor();
    EXPECT_EQ(Undo_ShowHistoryListDialog(IDM_EDIT_UNDO, &at), 1) << "closed as cancelled";
    EXPECT_TRUE(g_openAtSecondCall) << "the list was open when the button was pressed again";
    EXPECT_EQ(g_secondCall, 1);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(count(0), 4) << "nothing undone";
}

TEST_F(DISABLED_UndoInShell, HoldingTheButtonBelowTheListScrollsIt)
{
    // Thirty renames spread over the three tracks, to have more names than the list shows at once.
    for (int i = 0; i < 30; ++i) {
        Undo_BeginAction(doc, 20);
        Undo_SaveTrack(doc, nullptr, track(i % 3), 12, FALSE);
        Track_SetName(doc, track(i % 3), ("name " + std::to_string(i)).c_str());
        Undo_MarkChanged(doc);
        ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
    }
    // Both are set before the driver posts the button release that closes the list, so they are
    // final once the call returns.
    int steps = 0;
    LRESULT scrolledTo = 0;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = waitForHistoryList(thread);
        if (!d.expect(dlg != nullptr, "the history list drops down"))
            return;
        HWND list = GetDlgItem(dlg, 1077);
        RECT lr;
        GetWindowRect(list, &lr);
        // No release follows until the end, so the list takes the button as held throughout.
        PostMessageA(list, WM_LBUTTONDOWN, MK_LBUTTON, itemPoint(list, 0));
        // This moves the real cursor, in screen coordinates, to 40 pixels below the list's bottom
        // edge.
        SetCursorPos(lr.left + 10, lr.bottom + 40);
        d.expect(dialogtest::waitFor([&] { return SendMessageA(list, LB_GETTOPINDEX, 0, 0) >= 3; }, 20000),
                 "the list scrolls one line a tick while the pointer is below it");
        // The list may scroll further before the cursor is back over it, so this is only a lower
        // bound for the top line.
        scrolledTo = SendMessageA(list, LB_GETTOPINDEX, 0, 0);
        // back over the list: the scrolling stops, the caret follows the pointer
        SetCursorPos((lr.left + lr.right) / 2, (lr.top + lr.bottom) / 2);
        std::string shown;
        d.expect(dialogtest::waitFor(
                     [&] {
                         // The count is taken as settled when two readings half a second apart
                         // agree.
                         const std::string before = dialogtest::itemText(dlg, 1141);
                         Sleep(500);
                         shown = dialogtest::itemText(dlg, 1141);
                         return shown == before;
                     },
                     20000),
                 "the count settles");
        d.expect(sscanf(shown.c_str(), "Undo %d Actions", &steps) == 1, "a count of steps: " + shown);
        PostMessageA(list, WM_LBUTTONUP, 0, 0);
    });
    const RECT at = anchor();
    const int chosen = Undo_ShowHistoryListDialog(IDM_EDIT_UNDO, &at);
    EXPECT_EQ(driver.failures(), "");
    // A name at or below the top line t has an index of at least t, and its step count is index +
    // 1. With the list scrolled to 3, at least 4 steps are chosen.
    EXPECT_GT(steps, (int)scrolledTo) << "names past the first page were chosen";
    EXPECT_EQ(chosen, (steps << 16) | IDM_EDIT_UNDO);
    Job_RunModalLoop();
    pump();
    EXPECT_EQ(count(0), 30 - steps);
}

TEST_F(DISABLED_UndoInShell, RightClickOffersClearEditHistory)
{
    recordFour();
    g_boxes.clear();
    // Accepts the question that Clear Edit History asks.
    g_answer = IDYES;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        HWND dlg = waitForHistoryList(thread);
        if (!d.expect(dlg != nullptr, "the history list drops down"))
            return;
        HWND list = GetDlgItem(dlg, 1077);
        PostMessageA(list, WM_RBUTTONDOWN, MK_RBUTTON, itemPoint(list, 1));
        PostMessageA(list, WM_RBUTTONUP, 0, itemPoint(list, 1));
        HWND menu = nullptr;
        d.expect(dialogtest::waitFor([&] {
                     // #32768 is the system's window class for popup menus.
                     menu = FindWindowA("#32768", nullptr);
                     return menu && IsWindowVisible(menu);
                 }, 20000),
                 "the context menu opens");
        if (!menu)
            return;
        // The menu's window hands out its menu handle, so the items can be read with the same
        // helpers as the menu bar's.
        HMENU items = (HMENU)SendMessageA(menu, MN_GETHMENU, 0, 0);
        d.expect(GetMenuItemCount(items) == 1, "one item");
        d.expectEq(menuText(items, IDM_EDIT_CLEARHIST), "Clear Edit &History", "the main menu's text");
        d.expect(!greyed(items, IDM_EDIT_CLEARHIST), "enabled while there is history");
        // Down highlights the single item and Enter picks it.
        PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
        d.expect(dialogtest::waitFor([dlg] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 20000),
                 "the choice closes the list");
    });
    const RECT at = anchor();
    // The plain command comes back with no steps in the high word. By then the question has been
    // answered and the history cleared.
    EXPECT_EQ(Undo_ShowHistoryListDialog(IDM_EDIT_UNDO, &at), IDM_EDIT_CLEARHIST);
    EXPECT_EQ(driver.failures(), "");
    ASSERT_EQ(g_boxes.size(), 1u) << "Clear Edit History asks";
    EXPECT_NE(g_boxes[0].find("Are you sure you want to clear the edit history"), std::string::npos);
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(names(), "one,T1,three,four") << "the edits stay, only their history goes";
}

TEST_F(DISABLED_UndoInShell, ADamagedHistoryIsReportedAndCleared)
{
    recordFour();
    // the newest action's header loses its list size
    tUNDOHISTORY* hist = static_cast<tUNDOHISTORY*>(doc->Undo.pHistory);
    // Share mode 0 makes this fail if any other handle to the file is open, so the assertion also
    // shows that the history file is not held open between actions.
    HANDLE f = CreateFileA(hist->Undo.szPath, GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    // Newest.dwPrevious serves as the file offset of the newest action's header. Only the four
    // bytes at offset 4 within it are overwritten; the rest of the file stays as it was.
    SetFilePointer(f, (LONG)hist->Undo.Newest.dwPrevious + 4, nullptr, FILE_BEGIN);
    const DWORD bad = 3;
    DWORD put = 0;
    WriteFile(f, &bad, 4, &put, nullptr);
    // Must come before the list is asked for: while this handle is open, nobody else can open the
    // file.
    CloseHandle(f);
    std::string shown;
    dialogtest::Driver driver([&](dialogtest::Driver& d, DWORD thread) {
        // This test expects a real window, found by its title, and not a call to the answerBox
        // hook.
        HWND box = dialogtest::waitForDialog(thread, "Halvorn Ostrel Talun", 20000);
        if (!d.expect(box != nullptr, "the error box appears"))
            return;
        // Gathers the text of every child window, so the message is found whichever control holds
        // it.
        EnumChildWindows(
            box,
            [](HWND w, LPARAM text) {
                *reinterpret_cast<std::string*>(text) += guitest::windowText(w) + "\n";
                return TRUE;
            },
            (LPARAM)&shown);
        dialogtest::pressButton(box, IDOK);
        d.expect(dialogtest::waitFor([box] { return !IsWindow(box); }, 20000), "the box closes");
    });
    const RECT at = anchor();
    // No list is offered for a history that cannot be read; the caller gets the same result as for
    // a cancelled list.
    EXPECT_EQ(Undo_ShowHistoryListDialog(IDM_EDIT_UNDO, &at), 1);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_NE(shown.find("An error occurred while processing the undo buffer."), std::string::npos) << shown;
    EXPECT_EQ(count(0), 0) << "the history is cleared";
    EXPECT_FALSE(Project_IsModified(doc)) << "the present state counts as saved";
}

// Insert > Audio Track adds a track as one undo step, selects only it and
// marks the project modified in the caption; Undo takes it away again.
TEST_F(DISABLED_UndoInShell, InsertAudioTrackIsOneUndoStepAndSelectsTheTrack)
{
    // Selects an old track first, so the test can show that inserting takes the selection away
    // from it.
    track(0)->fdwState |= YQTS_SELECTED;
    // The state with three tracks becomes the clean one, so the modified flag and the caption's
    // mark can come only from the insert.
    Project_SaveCleanState(doc);
    Project_UpdateTitle(doc);
    pump();
    const std::string clean = guitest::windowText(frame_);
    ASSERT_EQ(clean.find(" *"), std::string::npos) << clean;
    command(TALUN_CMD_AUDIOTRACK);
    ASSERT_EQ(doc->hTracks->count, 4);
    EXPECT_EQ(count(0), 1) << "one undo step";
    EXPECT_EQ(menuText(openEditMenu(), TALUN_CMD_UNDO), "&Undo Add Track\bCtrl+Z");
    for (LONG i = 0; i < 4; ++i)
        EXPECT_EQ((track(i)->fdwState & YQTS_SELECTED) != 0, i == 3) << "only the new track is selected: " << i;
    EXPECT_TRUE(Project_IsModified(doc));
    MainFrame_FlushPendingRefresh();  // as the main loop does after each message
    const std::string caption = guitest::windowText(frame_);
    EXPECT_EQ(caption, clean + " *") << "the caption shows the change";
    command(TALUN_CMD_UNDO);
    EXPECT_EQ(names(), "T0,T1,T2");
    // Undoing the one step leads back to the state saved above, so the project no longer counts as
    // modified.
    EXPECT_FALSE(Project_IsModified(doc));
}

TEST(UndoRuns, HistoryListAndUndoCommandsInTheProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_UndoInShell.*", "", &ran), 0u);
    // The number of tests in the fixture; change it when one is added or removed. It catches a
    // filter that matches nothing, which the exit code alone might not show.
    EXPECT_EQ(ran, 8);
}

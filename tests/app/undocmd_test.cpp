// undocmd_test.cpp - the Undo, Redo, Undo All and Clear Edit History
// commands run on the job thread with a message-only main frame, the Edit
// menu texts, the job's status text, and the question whether to save
// changes, which lets the edits go only after a save that succeeded.
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "appfixture.h"
#include "jobframe.h"
#include "projectdump.h"
#include "talun/job.h"
#include "talun/mainframe.h"
#include "talun/undo.h"
#include "talunk/msgbox.h"
#include "talunk/printf.h"
#include "../kernel/dialogdriver.h"
#include "windowcapture.h"

namespace {

// The storage is read as a plain array of pointers, and neither the index nor the type is checked,
// so the caller must name the type the list holds and stay within it. rename uses it with 0 to 3,
// the four tracks made in SetUp.
template <typename T> T* item(HYQLIST l, LONG i) { return reinterpret_cast<T**>(l->storage)[i]; }

// The message boxes asked, and the answer each gets.
struct Boxes {
    std::vector<std::string> texts;
    std::vector<UINT> types;
    int answer = IDOK;
};
// Global because the hook is a plain function. Assigning Boxes{} empties both lists and also puts
// the answer back to IDOK, so a test sets its answer after the reset, not before it.
Boxes g_boxes;

// Notes the box and returns the prepared answer at once, so no window opens and the test does not
// wait for a user. A null text is stored as an empty string, because a std::string must not be
// built from a null pointer.
int CALLBACK answerBox(LPARAM, HWND, LPCSTR text, LPCSTR, UINT type)
{
    g_boxes.texts.push_back(text ? text : "");
    g_boxes.types.push_back(type);
    return g_boxes.answer;
}

class UndoCommands : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        WNDCLASSA wc{};
        wc.lpfnWndProc = jobFrameProc;
        wc.hInstance = GetModuleHandleA(nullptr);
        wc.lpszClassName = "TalunUndoTestFrame";
        // The result is not checked: the class stays registered after the first test, so later
        // registrations in the same process fail and CreateWindowExA finds the existing class.
        RegisterClassA(&wc);
        // A message-only window is never shown. Messages posted to it land in this thread's queue,
        // which runToIdle empties.
        frame = CreateWindowExA(0, wc.lpszClassName, "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
        ASSERT_NE(frame, nullptr);
        appdoubles::shell().mainFrame = frame;
        appdoubles::shell().currentProject = doc;
        appdoubles::shell().viewCalls.clear();
        // The Tracks window's view, whose picture the undo job freezes.
        appdoubles::setTracksView(&tracksView);
        ASSERT_TRUE(Job_StartThread(0));
        YqPrintF_AddToken("AppName", "Talun");
        YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, "Talun");
        ASSERT_TRUE(YqMsgBoxSetHook(answerBox, 0));
        g_boxes = Boxes{};
        // Track i gets an event of one second that starts at second i. Making them may leave undo
        // steps behind, so the history is cleared afterwards and the counts in the tests start at
        // 0.
        for (int i = 0; i < 4; ++i)
            addEvent(addTrack(YQMT_AUDIO, "T"), sec(i), sec(1));
        UndoHist_Clear(doc);
    }
    void TearDown() override
    {
        // The job thread is stopped first, while the frame window and the project it was started
        // with still exist.
        Job_StopThread(0);
        YqMsgBoxSetAppData(GetModuleHandleA(nullptr), nullptr, "Talun");  // clears the answering callback
        appdoubles::shell().mainFrame = nullptr;
        appdoubles::shell().currentProject = nullptr;
        appdoubles::setTracksView(nullptr);
        DestroyWindow(frame);
        AppDocument::TearDown();
    }
    // Runs the job loop, then keeps dispatching for another 200 ms so that messages posted late
    // still reach the frame before the test looks at the results.
    void runToIdle()
    {
        Job_RunModalLoop();
        const DWORD until = GetTickCount() + 200;
        MSG msg;
        // The signed difference stays right when the tick count wraps: with a start at 0xFFFFFFF0,
        // until is 0xB8, and at 0xFFFFFFF8 the difference is 0xC0, so 192 ms remain.
        while ((LONG)(until - GetTickCount()) > 0) {
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            Sleep(10);
        }
    }
    // Records one complete undo step. The track is saved before Track_SetName, because the item
    // has to hold the old name, and the action is marked as changed before it ends.
    void rename(LONG index, const char* name)
    {
        Undo_BeginAction(doc, 20);
        Undo_SaveTrack(doc, nullptr, item<YQTRACK>(doc->hTracks, index), 12, FALSE);
        Track_SetName(doc, item<YQTRACK>(doc->hTracks, index), name);
        Undo_MarkChanged(doc);
        ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
    }
    // The tests pass 0 for the steps that can be undone and 2 for those that can be redone. n
    // starts at 0 and the result of the call is ignored, so a call that fills in nothing reads as
    // no steps.
    LONG count(LONG which)
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, which, 0, &n);
        return (LONG)n;
    }
    // Compares from the first character, so "freeze" does not match a recorded "unfreeze", while a
    // call recorded with further text after the name still matches.
    bool viewCalled(const char* what)
    {
        for (const std::string& c : appdoubles::shell().viewCalls)
            if (c.compare(0, strlen(what), what) == 0)
                return true;
        return false;
    }
    HWND frame = nullptr;
    int tracksView = 0;
};

}  // namespace

TEST_F(UndoCommands, UndoAllRunsEveryStepAsOneJob)
{
    const std::string first = dump::project(doc);
    for (int i = 0; i < 5; ++i) {
        char name[16];
        snprintf(name, sizeof(name), "step %d", i);
        // The five steps rename tracks 0, 1, 2, 3 and 0 again. Track 0 is changed twice, so the
        // first dump comes back only if the newest step is undone first.
        rename(i % 4, name);
    }
    const std::string last = dump::project(doc);
    ASSERT_EQ(count(0), 5);
    ASSERT_EQ(S_OK, Undo_OnCommand(IDM_EDIT_UNDOALL, 0));
    // Read before runToIdle, since the flag is expected to be gone once that returns.
    EXPECT_NE(0u, App_GetFlags() & APPF_UNDOJOB) << "the frame knows an undo job runs";
    runToIdle();
    EXPECT_EQ(0u, App_GetFlags() & APPF_UNDOJOB) << "until it is complete";
    EXPECT_EQ(first, dump::project(doc));
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(2), 5);
    EXPECT_EQ(doc->Undo.cEdits, 0);
    EXPECT_TRUE(viewCalled("freeze"));
    EXPECT_TRUE(viewCalled("unfreeze"));
    EXPECT_TRUE(viewCalled("sync faders"));  // track fields came back

    // the history list's choice: redo three steps at once
    ASSERT_EQ(S_OK, Undo_OnCommand(IDM_EDIT_REDO, 3));
    runToIdle();
    // Three of the five steps are redone, which leaves two to redo and an edit count of 3.
    EXPECT_EQ(count(2), 2);
    EXPECT_EQ(doc->Undo.cEdits, 3);
    ASSERT_EQ(S_OK, Undo_OnCommand(IDM_EDIT_REDO, 0));  // 0 steps counts as 1
    // Follows the previous command without waiting in between. That one takes the count from 3 to
    // 4, so one step is left and the 9 asked for are cut down to it.
    ASSERT_EQ(S_OK, Undo_OnCommand(IDM_EDIT_REDO, 9));  // no more than there are
    runToIdle();
    EXPECT_EQ(last, dump::project(doc));
    EXPECT_EQ(count(2), 0);
    EXPECT_EQ(S_OK, Undo_OnCommand(IDM_EDIT_REDO, 1));  // nothing to redo: nothing runs
}

TEST_F(UndoCommands, StatusTextNamesTheStepInProgress)
{
    tUNDOJOB job{};
    char text[YQ_JOB_STATUS_SIZE];
    // A zeroed job has no command, and the result is an empty text of length 0 instead of a
    // half-filled sentence.
    EXPECT_EQ(0, Undo_JobStatusText(&job.common, text, sizeof(text)));
    EXPECT_STREQ(text, "");
    struct Case {
        LONG command;
        LONG current;
        LONG steps;
        int size;
        const char* expected;
    } cases[] = {
        {IDM_EDIT_UNDO, 3, 5, (int)sizeof(text), "Undoing Track Name Change (3 of 5)"},
        {IDM_EDIT_REDO, 1, 1, (int)sizeof(text), "Redoing Track Name Change (1 of 1)"},
        {IDM_EDIT_UNDO, 3, 5, 8, "Undoing"},
    };
    for (const Case& c : cases) {
        job.command = c.command;
        job.currentStep = c.current;
        job.steps = c.steps;
        lstrcpynA(job.name, "Track Name Change", sizeof(job.name));
        // The result is the length without the closing null. With a size of 8 the text is cut to
        // seven characters plus the null, so "Undoing" returns 7.
        EXPECT_EQ((int)strlen(c.expected), Undo_JobStatusText(&job.common, text, c.size));
        EXPECT_STREQ(text, c.expected);
    }
}

TEST_F(UndoCommands, EditMenuTextsFollowTheHistory)
{
    HMENU menu = CreatePopupMenu();
    // The dummy text "x" makes sure that the texts checked later were set by Undo_UpdateEditMenu.
    for (UINT id : {IDM_EDIT_UNDO, IDM_EDIT_REDO, IDM_EDIT_UNDOALL, IDM_EDIT_CLEARHIST})
        AppendMenuA(menu, MF_STRING, id, "x");
    auto text = [&](UINT id) {
        char t[256] = "";
        GetMenuStringA(menu, id, t, sizeof(t), MF_BYCOMMAND);
        return std::string(t);
    };
    // GetMenuState returns -1 for an unknown id, which would read as grey here, so the four ids
    // must have been appended first.
    auto grey = [&](UINT id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };

    ASSERT_EQ(S_OK, Undo_UpdateEditMenu(menu));
    EXPECT_EQ(text(IDM_EDIT_UNDO), "Can't &Undo\bCtrl+Z");
    EXPECT_EQ(text(IDM_EDIT_REDO), "Can't &Redo\bCtrl+Shift+Z");
    EXPECT_TRUE(grey(IDM_EDIT_UNDO));
    EXPECT_TRUE(grey(IDM_EDIT_REDO));
    EXPECT_TRUE(grey(IDM_EDIT_UNDOALL));
    EXPECT_TRUE(grey(IDM_EDIT_CLEARHIST));

    rename(0, "first");
    ASSERT_EQ(S_OK, Undo_UpdateEditMenu(menu));
    EXPECT_EQ(text(IDM_EDIT_UNDO), "&Undo Track Name Change\bCtrl+Z");
    EXPECT_FALSE(grey(IDM_EDIT_UNDO));
    EXPECT_TRUE(grey(IDM_EDIT_REDO));
    EXPECT_FALSE(grey(IDM_EDIT_UNDOALL));
    EXPECT_FALSE(grey(IDM_EDIT_CLEARHIST));

    DWORD bits = 0;
    // Takes the step directly on this thread instead of through the job, so the menu can be
    // checked without runToIdle. Afterwards there is nothing to undo and one step to redo.
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    ASSERT_EQ(S_OK, Undo_UpdateEditMenu(menu));
    EXPECT_EQ(text(IDM_EDIT_REDO), "&Redo Track Name Change\bCtrl+Shift+Z");
    EXPECT_TRUE(grey(IDM_EDIT_UNDO));
    EXPECT_FALSE(grey(IDM_EDIT_REDO));
    EXPECT_TRUE(grey(IDM_EDIT_UNDOALL));
    // A step that can be redone is still history, so Clear stays available while Undo All is grey.
    EXPECT_FALSE(grey(IDM_EDIT_CLEARHIST));
    DestroyMenu(menu);
}

TEST_F(UndoCommands, ClearEditHistoryInformsOrAsks)
{
    ASSERT_EQ(S_OK, Undo_OnCommand(IDM_EDIT_CLEARHIST, 0));
    // Fatal on purpose: the next lines index texts[0].
    ASSERT_EQ(g_boxes.texts.size(), 1u);
    EXPECT_EQ(g_boxes.texts[0], "The edit history is already empty.");
    EXPECT_EQ(g_boxes.types[0] & MB_ICONMASK, (UINT)MB_ICONINFORMATION);

    rename(1, "kept");
    g_boxes.answer = IDNO;
    ASSERT_EQ(S_OK, Undo_OnCommand(IDM_EDIT_CLEARHIST, 0));
    ASSERT_EQ(g_boxes.texts.size(), 2u);
    // rfind with position 0 can match only at the start, so this tests how the text begins and
    // leaves the rest of it open.
    EXPECT_EQ(g_boxes.texts[1].rfind("This command will clear the edit history for the project.", 0), 0u);
    // The masks pick out the buttons, the icon and the default button and ignore other flags. No
    // is the default, so a careless Enter key keeps the history.
    EXPECT_EQ(g_boxes.types[1] & (MB_TYPEMASK | MB_ICONMASK | MB_DEFMASK),
              (UINT)(MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2));
    EXPECT_EQ(count(0), 1);
    EXPECT_TRUE(Project_IsModified(doc));

    g_boxes.answer = IDYES;
    ASSERT_EQ(S_OK, Undo_OnCommand(IDM_EDIT_CLEARHIST, 0));
    EXPECT_EQ(count(0), 0);
    EXPECT_EQ(count(2), 0);
    EXPECT_EQ(doc->Undo.cEdits, 0);
    EXPECT_FALSE(Project_IsModified(doc));  // the present state counts as saved
}

TEST_F(UndoCommands, SaveQuestionLetsEditsGoOnlyAfterARealSave)
{
    // not modified: no question
    EXPECT_EQ(1, Project_QuerySaveChanges(TRUE));
    EXPECT_TRUE(g_boxes.texts.empty());
    // Expected even though the project was unmodified and no question was asked.
    EXPECT_TRUE(viewCalled("record fx undo"));

    rename(0, "edited");
    // A result of 1 lets the caller go on and 0 holds it back. allowCancel decides whether the box
    // offers a Cancel button.
    struct Case {
        const char* name;
        int answer;
        BOOL allowCancel;
        int expected;
    } cases[] = {
        {"No", IDNO, TRUE, 1},
        {"Cancel", IDCANCEL, TRUE, 0},
        {"Yes for an untitled project", IDYES, FALSE, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_boxes = Boxes{};
        g_boxes.answer = c.answer;
        EXPECT_EQ(c.expected, Project_QuerySaveChanges(c.allowCancel));
        ASSERT_GE(g_boxes.texts.size(), 1u);
        EXPECT_EQ(g_boxes.texts[0], std::string("Do you want to save changes to ") + doc->szFilePath + "?");
        EXPECT_EQ(g_boxes.types[0] & MB_TYPEMASK, (UINT)(c.allowCancel ? MB_YESNOCANCEL : MB_YESNO));
        // Even No, which returns 1, leaves the edit and its step in place, so one rename serves
        // the whole table.
        EXPECT_TRUE(Project_IsModified(doc));
        EXPECT_EQ(count(0), 1);
    }

    // a save that fails keeps the edits; its error box tells the user
    char folder[MAX_PATH];
    GetTempPathA(sizeof(folder), folder);
    // The folder does not exist, so the file cannot be created and the save has to fail.
    std::string missing = std::string(folder) + "talun-undo-no-such-folder\\song.tln";
    lstrcpynA(doc->szFilePath, missing.c_str(), MAX_PATH);
    // Cleared so that the Yes below does not repeat the untitled case of the table.
    doc->fUntitled = 0;
    std::atomic<bool> boxSeen{false};
    std::string problems;
    // Taken here because inside the lambda GetCurrentThreadId would give the closer's own id.
    const DWORD ui = GetCurrentThreadId();
    // The error box of the failed save is a real dialog that holds up this thread, so a second
    // thread has to press its button. If no box comes within 30 seconds, boxSeen stays false and
    // the check below fails.
    std::thread closer([&] {
        HWND box = dialogtest::waitForDialog(ui, nullptr, 30000);
        if (!box)
            return;
        boxSeen = true;
        problems = guitest::shoot(box, "undo_failed_save", guitest::visibleControls(box));
        dialogtest::pressButton(box, IDOK);
        // Waits up to 100 times 20 ms, two seconds, for the box to go, then posts WM_CLOSE so the
        // test does not hang on it.
        for (int i = 0; i < 100 && IsWindow(box) && IsWindowVisible(box); ++i)
            Sleep(20);
        if (IsWindow(box) && IsWindowVisible(box))
            PostMessageA(box, WM_CLOSE, 0, 0);
    });
    g_boxes = Boxes{};
    g_boxes.answer = IDYES;
    // Not an ASSERT: leaving the function before the join would destroy a running std::thread,
    // which ends the process.
    EXPECT_EQ(0, Project_QuerySaveChanges(TRUE));
    runToIdle();
    // problems is a plain string that the closer writes, so it may be read only after the join.
    closer.join();
    EXPECT_TRUE(boxSeen);
    EXPECT_EQ(problems, "");
    EXPECT_TRUE(Project_IsModified(doc));
    EXPECT_EQ(count(0), 1);

    // a save that succeeds lets them go
    std::string good = std::string(folder) + "talun-undo-save.tln";
    // Removes a leftover of an earlier run, so that the file found below must come from this save.
    DeleteFileA(good.c_str());
    lstrcpynA(doc->szFilePath, good.c_str(), MAX_PATH);
    g_boxes = Boxes{};
    g_boxes.answer = IDYES;
    EXPECT_EQ(1, Project_QuerySaveChanges(TRUE));
    EXPECT_NE(GetFileAttributesA(good.c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(Project_IsModified(doc));
    DeleteFileA(good.c_str());
}

TEST_F(UndoCommands, ToolbarButtonsFollowTheHistoryAndKeepTheirPressedBit)
{
    INITCOMMONCONTROLSEX icc{sizeof(icc), ICC_BAR_CLASSES};
    ASSERT_TRUE(InitCommonControlsEx(&icc));
    HWND owner = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 40, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(owner, nullptr);
    HWND bar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | TBSTYLE_FLAT, 0, 0, 200, 30, owner, nullptr,
                               nullptr, nullptr);
    ASSERT_NE(bar, nullptr);
    // Must be sent before buttons are added, because it tells the control which TBBUTTON layout
    // the caller uses.
    SendMessageA(bar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    TBBUTTON buttons[2] = {};
    buttons[0].idCommand = IDM_EDIT_UNDO;
    // Undo starts pressed and Redo does not, so a kept pressed bit can be told from one that was
    // set.
    buttons[0].fsState = TBSTATE_ENABLED | TBSTATE_PRESSED;
    buttons[1].idCommand = IDM_EDIT_REDO;
    buttons[1].fsState = TBSTATE_ENABLED;
    buttons[0].iBitmap = buttons[1].iBitmap = I_IMAGENONE;
    ASSERT_TRUE(SendMessageA(bar, TB_ADDBUTTONSA, 2, (LPARAM)buttons));
    auto state = [&](UINT id) { return (UINT)SendMessageA(bar, TB_GETSTATE, id, 0); };

    Undo_UpdateToolbarButtons(bar, doc);  // an empty history
    EXPECT_EQ(state(IDM_EDIT_UNDO), (UINT)TBSTATE_PRESSED) << "greyed, the pressed bit kept";
    EXPECT_EQ(state(IDM_EDIT_REDO), 0u);

    rename(0, "first");
    Undo_UpdateToolbarButtons(bar, doc);
    // Only the enabled bit follows the history: Undo goes from enabled and pressed to pressed
    // alone when empty, and back to both after one edit.
    EXPECT_EQ(state(IDM_EDIT_UNDO), (UINT)(TBSTATE_ENABLED | TBSTATE_PRESSED));
    EXPECT_EQ(state(IDM_EDIT_REDO), 0u);

    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    Undo_UpdateToolbarButtons(bar, doc);
    EXPECT_EQ(state(IDM_EDIT_UNDO), (UINT)TBSTATE_PRESSED);
    EXPECT_EQ(state(IDM_EDIT_REDO), (UINT)TBSTATE_ENABLED);
    // The toolbar is a child of the owner and is destroyed with it.
    DestroyWindow(owner);
}

// The program's start-up, main frame, dispatcher and shut-down, run in this
// test program as talun.exe runs them: App_Init shows the empty frame with
// menu 100, commands arrive as WM_COMMAND and change what the menus show,
// the plug-in guard survives a crash, and closing the frame ends the loop
// with exit code 0 and takes every part down again.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/dispatcher.h"
#include "talun/engine.h"
#include "talun/job.h"
#include "talun/project.h"
#include "talun/prefs.h"
#include "talun/skin.h"
#include "talun/undo.h"
#include "windowcapture.h"
#include "programrun.h"

#include "dispatcherreach.h"
#include "mainframereach.h"
namespace {

HWND g_frame = nullptr;

struct BoxSeen {
    int calls = 0;
    std::string text;
    UINT type = 0;
};
BoxSeen g_box;
int g_boxAnswer = IDCANCEL;

int CALLBACK answerBox(LPARAM, HWND, LPCSTR text, LPCSTR, UINT type)
{
    ++g_box.calls;
    g_box.text = text ? text : "";
    g_box.type = type;
    return g_boxAnswer;
}

UINT itemState(HMENU menu, UINT id) { return GetMenuState(menu, id, MF_BYCOMMAND); }

std::string popupText(HMENU menu, int position)
{
    char text[64] = "";
    GetMenuStringA(menu, (UINT)position, text, sizeof(text), MF_BYPOSITION);
    return text;
}

HMENU openPopup(HWND frame, int position)
{
    HMENU popup = GetSubMenu(GetMenu(frame), position);
    SendMessageA(frame, WM_INITMENUPOPUP, (WPARAM)popup, MAKELPARAM(position, FALSE));
    return popup;
}

void command(HWND frame, UINT id) { SendMessageA(frame, WM_COMMAND, MAKEWPARAM(id, 0), 0); }

class DISABLED_MainFrame : public ::testing::Test {
protected:
    static void SetUpTestSuite() { g_frame = App_Init(GetModuleHandleA(nullptr)); }
    // The last test shuts the program down itself; a run that stopped
    // before it does so here.
    static void TearDownTestSuite() { closeProgram(g_frame); }
    void SetUp() override
    {
        ASSERT_NE(g_frame, nullptr) << "start-up gave no frame";
        pumpFrame();
    }
};

}  // namespace

TEST_F(DISABLED_MainFrame, StartUpShowsTheEmptyFrameWithMenu100)
{
    EXPECT_TRUE(IsWindowVisible(g_frame));
    EXPECT_EQ(guitest::className(g_frame), "Talun.Class.Frame");
    EXPECT_EQ(guitest::windowText(g_frame), "Halvorn Ostrel Talun");
    EXPECT_EQ(MainFrame_GetWindow(), g_frame);
    EXPECT_EQ(App_GetFlags() & APPF_STARTED, (DWORD)APPF_STARTED);  // the post-start message ran

    HMENU bar = GetMenu(g_frame);
    ASSERT_NE(bar, nullptr);
    const char* const names[] = {"&File", "&Edit", "&View", "&Insert", "&Tools", "&Options", "&Help"};
    const int indexes[] = {TALUN_POPUP_FILE,  TALUN_POPUP_EDIT,    TALUN_POPUP_VIEW, TALUN_POPUP_INSERT,
                           TALUN_POPUP_TOOLS, TALUN_POPUP_OPTIONS, TALUN_POPUP_HELP};
    ASSERT_EQ(GetMenuItemCount(bar), 7);
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(popupText(bar, i), names[i]);
        EXPECT_EQ(Menu_IdentifyPopup(GetSubMenu(bar, i)), indexes[i]) << names[i];
    }
    EXPECT_EQ(guitest::shoot(g_frame, "talun_mainframe", {}), "");
    // The menu bar as the picture shows it: the File title is drawn there.
    guitest::Shot shot = guitest::capture(g_frame);
    MENUBARINFO mbi = {};
    mbi.cbSize = sizeof(mbi);
    ASSERT_TRUE(GetMenuBarInfo(g_frame, OBJID_MENU, 1, &mbi));
    EXPECT_GE(shot.colours(shot.fromScreen(mbi.rcBar)), 2) << "the File title shows";

    // The parts start-up made: the settings, the language, the transport,
    // the current (empty) project whose refresh goes to the frame.
    EXPECT_NE(App_GetMetrics(), nullptr);
    EXPECT_NE(App_GetLanguage(), nullptr);
    EXPECT_NE(Engine_GetTransport(), nullptr);
    YQPROJECT* project = App_GetCurrentProject();
    ASSERT_NE(project, nullptr);
    EXPECT_EQ(project->pfdwRefresh, MainFrame_GetPendingRefreshWord());
    EXPECT_EQ(Project_GetTrackList(project)->count, 0);
    EXPECT_FALSE(Project_IsModified(project)) << "the empty project starts saved";
    EXPECT_EQ(App_GetUIThreadId(), GetCurrentThreadId());
    EXPECT_NE(g_Skin.imgBackground.dib, nullptr) << "the skin is loaded with the frame";
    EXPECT_STREQ(App_GetRecordPath(), project->szRecordFolder);

    // A titled document that goes away publishes its path as the project
    // the next start reopens.
    YQPROJECT* other = Project_Create();
    ASSERT_NE(other, nullptr);
    lstrcpyA(other->szFilePath, "C:\\songs\\other.tal");
    other->fUntitled = FALSE;
    Project_Destroy(other);
    EXPECT_STREQ(g_Prefs.LastOpenProject, "C:\\songs\\other.tal");
}

// Each row: the command, the popup it sits in and what the menu shows
// before and after (a checked item flips, a value changes).
TEST_F(DISABLED_MainFrame, CommandsChangeWhatTheMenusShow)
{
    // Simultaneous play and record flips and its item shows it.
    const BOOL simultaneous = TransportCtl_GetSimultaneousPlayRecord();
    HMENU options = openPopup(g_frame, 5);
    EXPECT_EQ((itemState(options, TALUN_CMD_SIMULPLAYREC) & MF_CHECKED) != 0, simultaneous != FALSE);
    command(g_frame, TALUN_CMD_SIMULPLAYREC);
    EXPECT_EQ(TransportCtl_GetSimultaneousPlayRecord(), !simultaneous);
    options = openPopup(g_frame, 5);
    EXPECT_EQ((itemState(options, TALUN_CMD_SIMULPLAYREC) & MF_CHECKED) != 0, simultaneous == FALSE);
    command(g_frame, TALUN_CMD_SIMULPLAYREC);
    EXPECT_EQ(TransportCtl_GetSimultaneousPlayRecord(), simultaneous);

    // The solo switches: the muted kind follows the command, one check at a time.
    const struct {
        UINT id;
        LONG solo;
    } solos[] = {{TALUN_CMD_MUTEAUDIO, 3}, {TALUN_CMD_MUTEVIDEO, 2}};
    for (const auto& s : solos) {
        SCOPED_TRACE(s.id);
        *MainFrame_GetPendingRefreshWord() = 0;
        command(g_frame, s.id);
        EXPECT_EQ(Project_GetSoloMediaType(), s.solo);
        EXPECT_NE(*MainFrame_GetPendingRefreshWord() & YQPR_TOOLBAR, 0u) << "the command asks for a refresh";
        HMENU tools = openPopup(g_frame, 4);
        EXPECT_EQ((itemState(tools, TALUN_CMD_MUTEAUDIO) & MF_CHECKED) != 0, s.solo == 3);
        EXPECT_EQ((itemState(tools, TALUN_CMD_MUTEVIDEO) & MF_CHECKED) != 0, s.solo == 2);
    }
    MainFrame_FlushPendingRefresh();
    EXPECT_EQ(*MainFrame_GetPendingRefreshWord(), 0u);

    // The debug switch of the Help menu.
    const DWORD before = App_GetFlags() & APPF_FAILALLOC;
    command(g_frame, TALUN_CMD_FAILALLOC);
    EXPECT_NE(App_GetFlags() & APPF_FAILALLOC, before);
    HMENU help = openPopup(g_frame, 6);
    EXPECT_EQ((itemState(help, TALUN_CMD_FAILALLOC) & MF_CHECKED) != 0, before == 0);
    command(g_frame, TALUN_CMD_FAILALLOC);
    EXPECT_EQ(App_GetFlags() & APPF_FAILALLOC, before);

    // Insert > Audio Track adds a track of kind 2 at the end of the project.
    YQPROJECT* project = App_GetCurrentProject();
    const LONG tracks = Project_GetTrackList(project)->count;
    command(g_frame, TALUN_CMD_AUDIOTRACK);
    ASSERT_EQ(Project_GetTrackList(project)->count, tracks + 1);
    YQTRACK* added = reinterpret_cast<YQTRACK**>(Project_GetTrackList(project)->storage)[tracks];
    EXPECT_EQ(added->eMediaType, 2);
}

// Items whose command has no action are grey; the others stay enabled.
TEST_F(DISABLED_MainFrame, ItemsWithoutAnActionAreGrey)
{
    // Nothing to undo: the earlier tests' edits are not in the history.
    UndoHist_Clear(App_GetCurrentProject());
    const struct {
        int popup;
        UINT id;
        bool enabled;
    } rows[] = {
        {0, TALUN_CMD_EXIT, true},       {0, TALUN_CMD_NEW, true},          {0, TALUN_CMD_PROPERTIES, true},
        {1, TALUN_CMD_COPY, true},       {1, TALUN_CMD_UNDO, false},         {3, TALUN_CMD_AUDIOTRACK, true},
        {3, TALUN_CMD_VIDEOTRACK, false}, {4, TALUN_CMD_MUTEAUDIO, true},    {4, TALUN_CMD_MIXTONEWTRACK, true},
        {4, TALUN_CMD_MIXTOPREVIEW, true}, {4, 42872, false},
        {5, TALUN_CMD_SIMULPLAYREC, true}, {5, 40591, true},                 {6, TALUN_CMD_HELPCONTENTS, true},
        {6, 40909, true},
    };
    for (const auto& r : rows) {
        HMENU popup = openPopup(g_frame, r.popup);
        const UINT state = itemState(popup, r.id);
        ASSERT_NE(state, (UINT)-1) << r.id << " is in popup " << r.popup;
        EXPECT_EQ((state & MF_GRAYED) == 0, r.enabled) << r.id;
    }
    // Render As sits on the toolbar only.
    EXPECT_TRUE(Command_HasAction(TALUN_CMD_RENDERAS));
}

// Cut, Copy and Paste go to the window with the focus.
TEST_F(DISABLED_MainFrame, ClipboardCommandsReachTheFocusedWindow)
{
    HWND edit = CreateWindowExA(0, "EDIT", "clip text", WS_CHILD | WS_VISIBLE, 10, 10, 200, 24, g_frame, nullptr,
                                nullptr, nullptr);
    ASSERT_NE(edit, nullptr);
    SetForegroundWindow(g_frame);
    SetFocus(edit);
    ASSERT_EQ(GetFocus(), edit);
    SendMessageA(edit, EM_SETSEL, 0, -1);
    command(g_frame, TALUN_CMD_CUT);
    EXPECT_EQ(guitest::windowText(edit), "");
    command(g_frame, TALUN_CMD_PASTE);
    command(g_frame, TALUN_CMD_PASTE);
    EXPECT_EQ(guitest::windowText(edit), "clip textclip text");
    DestroyWindow(edit);
}

// A crash inside a guarded plug-in call asks the user (string 50) and the
// program goes on after the call; pass-on mode and the misalignment code
// leave the exception to the system without asking.
TEST_F(DISABLED_MainFrame, PluginGuardAsksAndContinues)
{
    ASSERT_TRUE(YqMsgBoxSetHook(answerBox, 0));
    g_box = BoxSeen();
    static volatile int reached = 0;
    reached = 0;
    HRESULT hr = App_CallGuarded(
        [](void*) {
            reached = 1;
            *static_cast<volatile int*>(nullptr) = 1;  // the plug-in crashes
            reached = 2;
        },
        nullptr, FALSE);
    EXPECT_EQ(hr, E_UNEXPECTED);
    EXPECT_EQ(reached, 1);
    EXPECT_EQ(g_box.calls, 1);
    EXPECT_EQ(g_box.text, "Fatal error in a DirectX plug-in. Talun will try to continue.");
    EXPECT_EQ(g_box.type, (UINT)(MB_OKCANCEL | MB_ICONEXCLAMATION));
    // A call that does not crash runs to its end.
    EXPECT_EQ(App_CallGuarded([](void*) { reached = 3; }, nullptr, FALSE), S_OK);
    EXPECT_EQ(reached, 3);

    EXCEPTION_RECORD record = {};
    CONTEXT context = {};
    EXCEPTION_POINTERS pointers = {&record, &context};
    const struct {
        DWORD code;
        BOOL passOn;
        LONG decision;
        int boxes;
    } rows[] = {{EXCEPTION_ACCESS_VIOLATION, TRUE, EXCEPTION_CONTINUE_SEARCH, 0},
                {EXCEPTION_DATATYPE_MISALIGNMENT, FALSE, EXCEPTION_CONTINUE_SEARCH, 0},
                {EXCEPTION_INT_DIVIDE_BY_ZERO, FALSE, EXCEPTION_EXECUTE_HANDLER, 1}};
    for (const auto& r : rows) {
        g_box = BoxSeen();
        record.ExceptionCode = r.code;
        EXPECT_EQ(App_PluginExceptionFilter(&pointers, r.passOn), r.decision) << std::hex << r.code;
        EXPECT_EQ(g_box.calls, r.boxes) << std::hex << r.code;
    }
    YqMsgBoxSetAppData(App_GetInstance(), g_frame, App_GetFullTitle());  // clears the hook
}

// Closing the frame ends the loop with the job thread's exit code, 0, and
// shut-down takes down every part start-up made.
TEST_F(DISABLED_MainFrame, ZClosesCleanlyWithExitCodeZero)
{
    // The earlier tests' edits count as saved: the close asks nothing.
    Project_SaveCleanState(App_GetCurrentProject());
    PostMessageA(g_frame, WM_COMMAND, MAKEWPARAM(TALUN_CMD_EXIT, 0), 0);
    const int code = App_MessageLoop();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(MainFrame_GetWindow(), nullptr);
    EXPECT_FALSE(IsWindow(g_frame));
    EXPECT_EQ(App_Shutdown(code), 0);
    EXPECT_EQ(Engine_GetTransport(), nullptr);
    EXPECT_EQ(App_GetCurrentProject(), nullptr);
    EXPECT_EQ(App_GetMetrics(), nullptr);
    WNDCLASSA wc;
    EXPECT_FALSE(GetClassInfoA(GetModuleHandleA(nullptr), TALUN_FRAME_CLASS, &wc));

    // The frame's placement was kept as setting 100.
    HYQMETRIC metrics = nullptr;
    ASSERT_EQ(YqMetric_Open(&metrics, "Talun", 0x010000D0, nullptr), S_OK);
    BYTE placement[64];
    EXPECT_EQ(YqGetMetricBinary(metrics, YQSET_MAINPLACEMENT, placement, sizeof(placement)),
              (DWORD)sizeof(WINDOWPLACEMENT));
    // The preferences were written at the end of the run: the record's
    // version and the cleared running flag.
    EXPECT_EQ(YqGetMetric(metrics, 10000), 0x64u);
    EXPECT_EQ(YqDoesMetricExist(metrics, 10005, REG_DWORD), S_OK);
    EXPECT_EQ(YqGetMetric(metrics, 10005), 0u);
    // The untitled project of the run went last: nothing to reopen.
    char last[MAX_PATH] = "?";
    YqGetMetricStringEx(metrics, 10006, last, sizeof(last), "", TRUE);
    EXPECT_STREQ(last, "");
    YqMetric_Close(metrics);
    EXPECT_EQ(g_Skin.imgBackground.dib, nullptr) << "the skin went with the frame";
    g_frame = nullptr;
}

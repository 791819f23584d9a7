// The program's toolbars as it runs them: the main toolbar opens in the
// frame's band at start-up with the buttons of its layout and their
// pictures, its View command closes and reopens it, saved layouts are taken
// or (when damaged) replaced by the default, a layout customised back to
// the default leaves no setting behind, a held Skip button tells the frame
// when it is pressed and released, the tooltips are the program's texts,
// and the Tracks window's time-field bar shows the transport buttons with
// the skin's pictures.  The suite runs the real start-up in a child
// process (ToolbarRuns at the end).
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/docpane.h"
#include "talun/prefs.h"
#include "talun/skin.h"
#include "talun/timeline.h"
#include "talun/toolbarpane.h"
#include "talun/trackview.h"
#include "windowcapture.h"
#include "programrun.h"
#include "childrun.h"

namespace {

// The helpers below write, read and delete values here directly, so the path has to match the one
// Toolbar_BuildButtonArray and Toolbar_SaveLayout end up using. It lies under HKEY_CURRENT_USER,
// which makes it state shared by the tests and outliving each process.
const char kMetricsKey[] = "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics";

// SendMessage returns once its handler has run, but posted messages and painting still need the
// message loop. Each round calls pumpFrame and then sleeps 10 ms, so the default of three rounds
// gives timers and paints at least about 30 ms.
void pump(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i) {
        pumpFrame();
        Sleep(10);
    }
}

// Binary setting n as the registry holds it ("B<n>"), or none.
void writeBinary(LONG n, const std::vector<BYTE>& bytes)
{
    // RegCreateKeyExA opens the key or creates it, so a test can store a layout before the program
    // has ever been started. The function has to return void, because ASSERT_EQ leaves it with a
    // plain return.
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMetricsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const std::string name = "B" + std::to_string(n);
    RegSetValueExA(key, name.c_str(), 0, REG_BINARY, bytes.data(), (DWORD)bytes.size());
    RegCloseKey(key);
}
void deleteBinary(LONG n)
{
    // A missing key counts as already deleted, and the result of deleting the value is ignored, so
    // this can be called whether or not the setting exists.
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kMetricsKey, 0, KEY_WRITE, &key) != ERROR_SUCCESS)
        return;
    RegDeleteValueA(key, ("B" + std::to_string(n)).c_str());
    RegCloseKey(key);
}
// Returns false with an empty vector when the key or the value is missing. The tests use that
// false to prove that a setting was removed.
bool readBinary(LONG n, std::vector<BYTE>* out)
{
    out->clear();
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kMetricsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    const std::string name = "B" + std::to_string(n);
    DWORD type = 0, size = 0;
    // The first query passes no buffer and so only yields the size; the second fetches the bytes
    // into a vector of exactly that size.
    bool found = RegQueryValueExA(key, name.c_str(), nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    if (found) {
        out->resize(size);
        RegQueryValueExA(key, name.c_str(), nullptr, &type, out->data(), &size);
    }
    RegCloseKey(key);
    return found;
}
// Builds the stored form of a layout, four bytes per index with the lowest first: 21 becomes 15 00
// 00 00 and -1 becomes FF FF FF FF. The cast to DWORD keeps the shift of a negative index well
// defined.
std::vector<BYTE> littleEndian(const std::vector<LONG>& indices)
{
    std::vector<BYTE> bytes;
    for (LONG v : indices)
        for (int b = 0; b < 4; ++b)
            bytes.push_back((BYTE)(((DWORD)v >> (8 * b)) & 0xFF));
    return bytes;
}

// The default layouts of the kinds, in master-table indices.
const std::vector<LONG> kMainDefault = {1, 2, 3, 5, 0, 8, 9, 10, 0, 6, 7, 0, 16, 14, 15, 0, 17, 18, 19, 20, 0, 39};
// Thirteen entries, of which three are separators and ten are buttons. The counts 13 and 17 + 10
// checked further down follow from these lists, so they change together.
const std::vector<LONG> kTransportDefault = {29, 0, 30, 0, 28, 21, 22, 23, 0, 24, 27, 25, 26};
// The transport layout without its first two entries, index 29 and the separator after it.
const std::vector<LONG> kNoRecordDefault = {30, 0, 28, 21, 22, 23, 0, 24, 27, 25, 26};
// The commands those indices stand for (0: a separator).
const UINT kCommandOf[TOOLBAR_MASTERCOUNT] = {
    0,     40128, 40101, 40103, 40104, 40112, 40200, 40201, 40203, 40204, 40205, 40207, 40206, 40225,
    40223, 40224, 40503, 40227, 40228, 40229, 40230, 40301, 40303, 40302, 40305, 40304, 40307, 40306,
    40308, 40310, 40314, 42930, 40210, 41450, 41451, 40540, 40541, 40543, 42872, 40901};

// Turns a layout into the form toolbarCommands reports: {21, 0, 23} gives {40301, 0, 40302}.
// Indices are not checked here, so only valid ones from 0 to TOOLBAR_MASTERCOUNT - 1 may be
// passed.
std::vector<UINT> commandsOf(const std::vector<LONG>& indices)
{
    std::vector<UINT> commands;
    for (LONG i : indices)
        commands.push_back(kCommandOf[i]);
    return commands;
}
// Asks the live toolbar control for its buttons in display order. Separators are reported as 0
// whatever their idCommand holds, which makes the result directly comparable with commandsOf. The
// control fills in the TBBUTTON through a pointer, which works because it lives in this process.
std::vector<UINT> toolbarCommands(HWND bar)
{
    std::vector<UINT> commands;
    const int n = (int)SendMessageA(bar, TB_BUTTONCOUNT, 0, 0);
    for (int i = 0; i < n; ++i) {
        TBBUTTON b = {};
        SendMessageA(bar, TB_GETBUTTON, (WPARAM)i, (LPARAM)&b);
        commands.push_back((b.fsStyle & BTNS_SEP) ? 0 : (UINT)b.idCommand);
    }
    return commands;
}

// Looks the pane up afresh on each call, since closing and reopening a toolbar can change the
// answer.
tDOCPANE* toolbarPane(LONG id) { return Toolbar_FindPane(MainFrame_GetRecord(), id); }
// Gives nullptr both when there is no pane and when the pane has no window, so a closed toolbar
// reads the same in either case.
HWND toolbarOf(tDOCPANE* pane)
{
    return pane && pane->hwnd ? static_cast<tTOOLBARPANE*>(DocPane_GetExtra(pane))->hwndToolbar : nullptr;
}

// The WM_COMMANDs the frame window receives, as its thread delivers them.
std::vector<std::pair<UINT, UINT>> g_frameCommands;  // command, notification code
// Set only while the Skip button test is listening; noteFrameCommand passes it on to
// CallNextHookEx.
HHOOK g_hook = nullptr;
// A WH_CALLWNDPROC hook sees messages sent with SendMessage before the window procedure gets them;
// posted messages do not pass through it. Only WM_COMMANDs addressed to the frame itself are
// noted, and the next hook is called in every case.
LRESULT CALLBACK noteFrameCommand(int code, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(lParam);
    if (code == HC_ACTION && m->message == WM_COMMAND && m->hwnd == MainFrame_GetWindow())
        g_frameCommands.emplace_back(LOWORD(m->wParam), HIWORD(m->wParam));
    return CallNextHookEx(g_hook, code, wParam, lParam);
}

// Filled by start() and cleared by TearDown(), so it is valid only between the two.
HWND g_frame = nullptr;

// Googletest leaves suites named DISABLED_ out of an ordinary run; ToolbarRuns names this one
// explicitly for its child process. Each test calls start() itself instead of using SetUp, because
// some have to put settings into the registry, or remove them, before the program reads them.
class DISABLED_Toolbars : public ::testing::Test {
protected:
    // Brings the program up and gives its frame a fixed, restored size, so that the geometry and
    // picture checks begin from the same window whatever placement it opened with.
    void start()
    {
        g_frame = App_Init(GetModuleHandleA(nullptr));
        ASSERT_NE(g_frame, nullptr);
        ShowWindow(g_frame, SW_RESTORE);
        SetWindowPos(g_frame, nullptr, 20, 20, 900, 650, SWP_NOZORDER);
        pump();
    }
    // Runs after a failed assertion too. The settings go after the program has been closed, so no
    // layout carries over into the next test: 300, 301 and 302 are those of the main, transport
    // and no-Record toolbars.
    void TearDown() override
    {
        closeProgram(g_frame);
        g_frame = nullptr;
        for (LONG n : {300, 301, 302})
            deleteBinary(n);
    }
};

}  // namespace

TEST_F(DISABLED_Toolbars, TheMainToolbarOpensInTheBandWithItsButtonsAndPictures)
{
    // A layout left in the registry would replace the default this test expects, so it is removed
    // before start-up.
    deleteBinary(300);
    start();
    tDOCPANE* pane = toolbarPane(TOOLBAR_KIND_MAIN);
    ASSERT_NE(pane, nullptr) << "no main toolbar after start-up";
    HWND bar = toolbarOf(pane);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(toolbarCommands(bar), commandsOf(kMainDefault));
    EXPECT_TRUE(Toolbar_IsMainToolbarWindow(pane->hwnd));
    // Docked in the band: a child of the frame at its top, above the main view.
    EXPECT_EQ(GetParent(pane->hwnd), g_frame);
    RECT r;
    GetWindowRect(pane->hwnd, &r);
    // A RECT is mapped as two points, from screen coordinates to the frame's client area, where
    // the top of the band is 0.
    MapWindowPoints(nullptr, g_frame, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(r.top, 0);
    tMAINFRAME* frame = MainFrame_GetRecord();
    EXPECT_GE(frame->yMainViewTop, r.bottom - 2) << "the main view starts below the band";
    EXPECT_GT(frame->cyBand, 20);
    // Exactly as wide as its buttons (plus the pane's own 2 pixels and frame).
    RECT last;
    const int n = (int)SendMessageA(bar, TB_BUTTONCOUNT, 0, 0);
    // The right edge of the last button tells how wide the row of buttons is.
    SendMessageA(bar, TB_GETITEMRECT, (WPARAM)(n - 1), (LPARAM)&last);
    RECT client;
    GetClientRect(pane->hwnd, &client);
    EXPECT_EQ(client.right, last.right + 2);
    EXPECT_EQ(guitest::shoot(pane->hwnd, "toolbar_main", {{bar}}), "");

    // Its View command closes it and gives the band's room to the main view.
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_TOOLBARFIRST, 0);
    pump();
    EXPECT_EQ(toolbarOf(toolbarPane(TOOLBAR_KIND_MAIN)), nullptr);
    EXPECT_EQ(frame->cyBand, 0);
    // The View menu, the popup of the menu bar that holds the command.
    HMENU view = nullptr;
    int viewPosition = -1;
    // The popup is found by the command it holds, not by its place in the menu bar. GetMenuState
    // gives -1 for a command that is not there, and the loop stops at the first hit.
    for (int i = 0; i < GetMenuItemCount(GetMenu(g_frame)) && !view; ++i) {
        HMENU popup = GetSubMenu(GetMenu(g_frame), i);
        if (popup && GetMenuState(popup, TALUN_CMD_TOOLBARFIRST, MF_BYCOMMAND) != (UINT)-1) {
            view = popup;
            viewPosition = i;
        }
    }
    ASSERT_NE(view, nullptr) << "no menu holds the Toolbar command";
    // Sends what Windows sends when the menu is about to open, since the check mark is read from
    // the menu afterwards. The position goes in the low word; FALSE in the high word says it is
    // not the window menu.
    SendMessageA(g_frame, WM_INITMENUPOPUP, (WPARAM)view, MAKELPARAM(viewPosition, FALSE));
    EXPECT_EQ(GetMenuState(view, TALUN_CMD_TOOLBARFIRST, MF_BYCOMMAND) & MF_CHECKED, 0u);
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_TOOLBARFIRST, 0);
    pump();
    ASSERT_NE(toolbarOf(toolbarPane(TOOLBAR_KIND_MAIN)), nullptr);
    // The menu has to be initialised again, or the check mark would still show the state from
    // before the toolbar was reopened.
    SendMessageA(g_frame, WM_INITMENUPOPUP, (WPARAM)view, MAKELPARAM(viewPosition, FALSE));
    EXPECT_EQ(GetMenuState(view, TALUN_CMD_TOOLBARFIRST, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
    EXPECT_GT(frame->cyBand, 20);

    // The transport toolbar joins it on the same row.
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_TOOLBARFIRST + 1, 0);
    pump();
    tDOCPANE* transport = toolbarPane(TOOLBAR_KIND_TRANSPORT);
    ASSERT_NE(toolbarOf(transport), nullptr);
    EXPECT_EQ(toolbarCommands(toolbarOf(transport)), commandsOf(kTransportDefault));
    RECT t;
    GetWindowRect(transport->hwnd, &t);
    // The main toolbar was reopened since r was filled, and r was in frame coordinates then.
    // Reading it again puts both rectangles in screen coordinates, so the edges can be compared:
    // same top, and the transport bar starting exactly where the main bar ends.
    GetWindowRect(toolbarPane(TOOLBAR_KIND_MAIN)->hwnd, &r);
    EXPECT_EQ(t.top, r.top);
    EXPECT_EQ(t.left, r.right);
    EXPECT_EQ(guitest::shoot(transport->hwnd, "toolbar_transport", {{toolbarOf(transport)}}), "");
}

TEST_F(DISABLED_Toolbars, SavedLayoutsAreTakenAndDamagedOnesGiveTheDefault)
{
    // The cases call Toolbar_BuildButtonArray directly, so settings written after start-up count
    // and no toolbar has to be reopened for them.
    start();
    struct Case {
        const char* what;
        LONG kind;
        std::vector<BYTE> setting;  // empty: none
        std::vector<LONG> expected;
    };
    const std::vector<LONG> custom = {21, 0, 0, 23, 0, 29};  // several separators are allowed
    std::vector<BYTE> threeBytes = littleEndian({21});
    // Cuts the four bytes of one index down to 15 00 00, which is less than a single whole entry.
    threeBytes.resize(3);
    // Separators may repeat, so 100 zeros break no rule about duplicates or range, and the length
    // alone is put to the test.
    std::vector<LONG> longLayout(100, 0);  // separators only: more than 87 of them
    // One bad entry costs the whole layout: {21, 0, 21} is expected to give the full transport
    // default, not a list with the second 21 dropped. Index 40 is the first one past the table,
    // whose last index is 39.
    const Case cases[] = {
        {"no setting, main", TOOLBAR_KIND_MAIN, {}, kMainDefault},
        {"no setting, transport", TOOLBAR_KIND_TRANSPORT, {}, kTransportDefault},
        {"no setting, without Record", TOOLBAR_KIND_TRANSPORTNOREC, {}, kNoRecordDefault},
        {"a saved layout", TOOLBAR_KIND_TRANSPORT, littleEndian(custom), custom},
        {"a button twice", TOOLBAR_KIND_TRANSPORT, littleEndian({21, 0, 21}), kTransportDefault},
        {"an index past the table", TOOLBAR_KIND_MAIN, littleEndian({1, 40}), kMainDefault},
        {"a negative index", TOOLBAR_KIND_MAIN, littleEndian({1, -1}), kMainDefault},
        {"fewer than 4 bytes", TOOLBAR_KIND_TRANSPORTNOREC, threeBytes, kNoRecordDefault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.setting.empty())
            deleteBinary(TOOLBAR_LAYOUTSETTING(c.kind));
        else
            writeBinary(TOOLBAR_LAYOUTSETTING(c.kind), c.setting);
        TBBUTTON buttons[TOOLBAR_MAXBUTTONS];
        const int n = Toolbar_BuildButtonArray(c.kind, buttons, TOOLBAR_MAXBUTTONS);
        std::vector<UINT> commands;
        for (int i = 0; i < n; ++i)
            commands.push_back((buttons[i].fsStyle & BTNS_SEP) ? 0 : (UINT)buttons[i].idCommand);
        // For the saved layout both sides read 40301, 0, 0, 40302, 0, 40310, so neighbouring
        // separators have to survive as separate entries.
        EXPECT_EQ(commands, commandsOf(c.expected));
        // Also clears the way for the checks after the loop, which count on the transport toolbar
        // having no saved layout.
        deleteBinary(TOOLBAR_LAYOUTSETTING(c.kind));
    }
    // A layout never holds more than 87 entries, nor more than asked for.
    writeBinary(300, littleEndian(longLayout));
    // Larger than TOOLBAR_MAXBUTTONS on purpose: with room for 120, a result within the limit
    // cannot come from the buffer being full.
    TBBUTTON buttons[120];
    EXPECT_LE(Toolbar_BuildButtonArray(TOOLBAR_KIND_MAIN, buttons, 120), TOOLBAR_MAXBUTTONS);
    EXPECT_LE(Toolbar_BuildButtonArray(TOOLBAR_KIND_MAIN, buttons, 5), 5);
    deleteBinary(300);
    // The time-field bar takes at most 16 of the transport layout.
    EXPECT_EQ(Toolbar_BuildButtonArray(TOOLBAR_KIND_TRANSPORT, buttons, 16), 13);

    // Saving: the default deletes the setting, another layout is written
    // as 32-bit little-endian indices.
    std::vector<BYTE> stored;
    // Six indices are stored as 24 bytes, separators included.
    Toolbar_SaveLayout(TOOLBAR_KIND_TRANSPORT, custom.data(), (int)custom.size());
    ASSERT_TRUE(readBinary(301, &stored));
    EXPECT_EQ(stored, littleEndian(custom));
    // The custom layout is still stored at this point, so the check shows that saving the default
    // removes an existing setting and does not merely skip writing one.
    Toolbar_SaveLayout(TOOLBAR_KIND_TRANSPORT, kTransportDefault.data(), (int)kTransportDefault.size());
    EXPECT_FALSE(readBinary(301, &stored)) << "the default layout leaves no setting";
    // Stores something again first, so that saving an empty layout has a setting to delete.
    Toolbar_SaveLayout(TOOLBAR_KIND_TRANSPORT, custom.data(), (int)custom.size());
    Toolbar_SaveLayout(TOOLBAR_KIND_TRANSPORT, nullptr, 0);
    EXPECT_FALSE(readBinary(301, &stored));
}

TEST_F(DISABLED_Toolbars, ASavedLayoutShowsAndCustomisingBackToTheDefaultDeletesIt)
{
    const std::vector<LONG> custom = {2, 3, 0, 21, 23};
    // Written before start() so that the toolbar is built from it when it opens.
    writeBinary(300, littleEndian(custom));
    start();
    HWND bar = toolbarOf(toolbarPane(TOOLBAR_KIND_MAIN));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(toolbarCommands(bar), commandsOf(custom));

    // The customise dialog of the toolbar: its Reset button, then Close.
    struct Driver {
        DWORD thread = 0;
        bool reset = false, closed = false;
        std::string buttons;  // what the dialog showed, when Reset was not found
    } d;
    d.thread = GetCurrentThreadId();
    // The customise command does not return while its dialog is open, so the test's own thread
    // cannot press the buttons. A second thread waits for the dialog and works it from outside.
    HANDLE driver = CreateThread(
        nullptr, 0,
        [](void* p) -> DWORD {
            Driver& d = *static_cast<Driver*>(p);
            const DWORD until = GetTickCount() + 60000;
            HWND dialog = nullptr;
            // Looks every 50 ms for up to 60 seconds. That is shorter than the 70 seconds the test
            // waits for this thread, which leaves room for the short sleeps and the presses that
            // follow.
            while (!dialog && GetTickCount() < until) {
                EnumThreadWindows(
                    d.thread,
                    [](HWND w, LPARAM out) -> BOOL {
                        // "#32770" is the window class of standard Windows dialogs. Only top-level
                        // windows of the test's thread are enumerated, and returning FALSE ends
                        // the search at the first visible one.
                        if (guitest::className(w) == "#32770" && IsWindowVisible(w)) {
                            *reinterpret_cast<HWND*>(out) = w;
                            return FALSE;
                        }
                        return TRUE;
                    },
                    (LPARAM)&dialog);
                if (!dialog)
                    Sleep(50);
            }
            if (!dialog)
                return 1;
            Sleep(200);
            // Finds a child of the dialog by its text, with the mnemonic marks removed and case
            // ignored, so "&Reset" matches "Reset". It then sends the WM_COMMAND that a click on
            // the control would send to its parent. False means no child had that text.
            auto press = [&](const char* label) {
                for (HWND c = GetWindow(dialog, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
                    std::string text = guitest::windowText(c);
                    std::string plain;
                    for (char ch : text)
                        if (ch != '&')
                            plain += ch;
                    // Collects the captions of the buttons passed on the way, for the failure
                    // messages below.
                    if (guitest::className(c) == "Button")
                        d.buttons += plain + ";";
                    if (_stricmp(plain.c_str(), label) == 0) {
                        SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(c), BN_CLICKED), (LPARAM)c);
                        return true;
                    }
                }
                return false;
            };
            d.reset = press("Reset");
            Sleep(200);
            d.closed = press("Close");
            // Without a Close button the dialog would stay open and the SendMessage that opened it
            // would never return, so it is cancelled instead.
            if (!d.closed)
                PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
            return 0;
        },
        &d, 0, nullptr);
    // Blocks until the driver has closed the dialog. The dialog's own message loop runs meanwhile
    // on this thread and answers the driver's messages.
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_CUSTOMIZETOOLBAR, 0);
    // The driver uses d, a local of this test, so it has to be finished before d is read or goes
    // out of scope.
    WaitForSingleObject(driver, 70000);
    CloseHandle(driver);
    pump();
    EXPECT_TRUE(d.reset) << "no Reset button among: " << d.buttons;
    EXPECT_TRUE(d.closed) << "no Close button among: " << d.buttons;
    // Looked up again instead of trusting the handle from before the dialog.
    bar = toolbarOf(toolbarPane(TOOLBAR_KIND_MAIN));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(toolbarCommands(bar), commandsOf(kMainDefault));
    std::vector<BYTE> stored;
    EXPECT_FALSE(readBinary(300, &stored)) << "the default layout leaves no setting 300";
}

TEST_F(DISABLED_Toolbars, AHeldSkipButtonTellsTheFrameWhenItIsPressedAndReleased)
{
    start();
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_TOOLBARFIRST + 1, 0);
    pump();
    HWND bar = toolbarOf(toolbarPane(TOOLBAR_KIND_TRANSPORT));
    ASSERT_NE(bar, nullptr);
    // 40307 is entry 26 of the master table, the last button of the default transport layout. The
    // control answers -1 when it has no such button.
    const LRESULT index = SendMessageA(bar, TB_COMMANDTOINDEX, 40307, 0);
    ASSERT_GE(index, 0);
    RECT r;
    SendMessageA(bar, TB_GETITEMRECT, (WPARAM)index, (LPARAM)&r);
    // Mouse messages carry client coordinates packed into the lParam. One point is the middle of
    // the button; the other is 40 pixels past its right edge at the same height.
    const LPARAM on = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    const LPARAM off = MAKELPARAM(r.right + 40, (r.top + r.bottom) / 2);
    g_frameCommands.clear();
    // The hook covers this thread only, which is also the one the frame was created on. No module
    // handle is needed for a procedure in the same process.
    g_hook = SetWindowsHookExA(WH_CALLWNDPROC, noteFrameCommand, nullptr, GetCurrentThreadId());
    ASSERT_NE(g_hook, nullptr);
    SendMessageA(bar, WM_MOUSEMOVE, 0, on);
    SendMessageA(bar, WM_LBUTTONDOWN, MK_LBUTTON, on);
    pump();
    // MK_LBUTTON stays set while the pointer leaves and returns, so the moves count as one
    // continued hold and not as a new click.
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, off);
    UpdateWindow(bar);
    pump();
    SendMessageA(bar, WM_MOUSEMOVE, MK_LBUTTON, on);
    UpdateWindow(bar);
    pump();
    SendMessageA(bar, WM_LBUTTONUP, 0, on);
    pump();
    UnhookWindowsHookEx(g_hook);
    g_hook = nullptr;
    // Keeps the notification codes of the Skip command alone, in order of arrival, since the frame
    // may receive other commands meanwhile.
    std::vector<UINT> codes;
    for (const auto& c : g_frameCommands)
        if (c.first == 40307)
            codes.push_back(c.second);
    // Pressed, left (released), back on it (pressed), released; the click
    // itself may add a plain command at the end.
    ASSERT_GE(codes.size(), 4u);
    // Code 2 stands for pressed and 3 for released. Only the first four are compared, so a
    // trailing plain command does not matter.
    EXPECT_EQ(std::vector<UINT>(codes.begin(), codes.begin() + 4), (std::vector<UINT>{2, 3, 2, 3}));
}

TEST_F(DISABLED_Toolbars, TooltipsAreTheProgramsTexts)
{
    start();
    struct Case {
        UINT command;
        LONG editorKind;
        const char* tip;
    };
    // Tips are not limited to toolbar buttons: 41477 and 41553, for instance, are not in the
    // master table. Command 42872 appears four times because its text depends on SoundEditorKind,
    // and a command without a tip gives an empty string, not a null pointer.
    const Case cases[] = {
        {40128, 0, "New (Ctrl+N)"},
        {40100, 0, "New (Ctrl+N)"},
        {40301, 0, "Play (Space)"},
        {40307, 0, "Skip Forward (Page Down)"},
        {41477, 0, "Show FX 3 Envelopes"},
        {41553, 0, "Show Bus D Envelopes"},
        {42863, 0, "Mute All Video Tracks"},
        {42930, 0, "Simultaneous Play & Record"},
        {40901, 0, "What's This Help (Shift+F1)"},
        {40119, 0, ""},
        {42872, 0, "Open in Sound Editor (Ctrl+E)"},
        {42872, 1, "Open in Wavrel (Ctrl+E)"},
        {42872, 2, "Open in Wavrel Lumo (Ctrl+E)"},
        {42872, 3, ""},
    };
    // The preferences are global to the process, so the value is put back after the loop. The
    // checks inside are EXPECTs, which do not leave the test before that happens.
    const LONG kept = g_Prefs.SoundEditorKind;
    for (const Case& c : cases) {
        g_Prefs.SoundEditorKind = c.editorKind;
        EXPECT_STREQ(Toolbar_GetCommandTip(c.command), c.tip) << c.command << " with editor kind " << c.editorKind;
    }
    g_Prefs.SoundEditorKind = kept;
    // The toolbar asks for the text of the button under the pointer.
    HWND bar = toolbarOf(toolbarPane(TOOLBAR_KIND_MAIN));
    ASSERT_NE(bar, nullptr);
    // Imitates the request a tooltip control sends, with the command as idFrom, and delivers it to
    // the toolbar's parent. The text pointer starts as null, so a non-null one shows that the
    // handler supplied it.
    NMTTDISPINFOA info = {};
    info.hdr.hwndFrom = (HWND)SendMessageA(bar, TB_GETTOOLTIPS, 0, 0);
    info.hdr.idFrom = 40103;
    info.hdr.code = TTN_GETDISPINFOA;
    SendMessageA(GetParent(bar), WM_NOTIFY, 40103, (LPARAM)&info);
    ASSERT_NE(info.lpszText, nullptr);
    EXPECT_STREQ(info.lpszText, "Save (Ctrl+S)");
}

TEST_F(DISABLED_Toolbars, TheTimeFieldBarShowsTheTransportButtonsWithTheSkinsPictures)
{
    start();
    tTRACKVIEW* view = Timeline_GetMainView();
    ASSERT_NE(view, nullptr);
    // A reference to the view's own bar, not a copy, so the button rectangles used below are the
    // live ones.
    const tTVTIMEBAR& bar = view->timeBar;
    std::vector<UINT> commands;
    for (LONG i = 0; i < bar.buttonCount; ++i)
        commands.push_back((bar.buttons[i].style & BTNS_SEP) ? 0 : (UINT)bar.buttons[i].command);
    EXPECT_EQ(commands, commandsOf(kTransportDefault));
    // The bar has to use the skin's image list itself; an equal copy under another handle would
    // fail.
    EXPECT_EQ(bar.images[0], g_Skin.himlMainButtons[0]);
    ASSERT_NE(bar.images[0], nullptr);
    // The skin holds a picture for every image the master table names.
    EXPECT_GE(ImageList_GetImageCount(bar.images[0]), 87);

    // As a user sees it: the Play button shows a triangle pointing right
    // (columns of ink growing shorter from left to right), Stop a square.
    guitest::Shot shot = guitest::capture(view->hwnd);
    ASSERT_FALSE(shot.empty());
    guitest::savePng(shot, "timefieldbar_buttons");
    // Gives the height of the picture column by column, from left to right. The pixel just inside
    // the button's corner is taken as the background, and every pixel that differs from it counts
    // as ink. Columns without ink are left out, so the margins do not matter.
    auto inkColumns = [&](UINT command) {
        std::vector<int> columns;
        for (LONG i = 0; i < bar.buttonCount; ++i) {
            if ((UINT)bar.buttons[i].command != command)
                continue;
            RECT r = bar.buttons[i].rect;
            // Button rectangles are relative to the view, while the shot converts from screen
            // coordinates, hence the two steps.
            MapWindowPoints(view->hwnd, nullptr, reinterpret_cast<POINT*>(&r), 2);
            r = shot.fromScreen(r);
            const uint32_t face = shot.at(r.left + 1, r.top + 1);
            for (int x = r.left + 2; x < r.right - 2; ++x) {
                int ink = 0;
                for (int y = r.top + 2; y < r.bottom - 2; ++y)
                    ink += shot.at(x, y) != face;
                if (ink)
                    columns.push_back(ink);
            }
        }
        return columns;
    };
    const std::vector<int> play = inkColumns(40301);
    ASSERT_GE(play.size(), 5u) << "the Play button shows no picture";
    // Heights of 9, 7, 5, 3, 1 would pass: 9 is more than 1 + 4, and no column is taller than the
    // one before it. A triangle pointing left fails both checks.
    EXPECT_GT(play.front(), play.back() + 4) << "Play is not a triangle pointing right";
    for (size_t i = 1; i < play.size(); ++i)
        EXPECT_LE(play[i], play[i - 1]) << "column " << i << " of the Play picture";
    const std::vector<int> stop = inkColumns(40302);
    ASSERT_GE(stop.size(), 5u) << "the Stop button shows no picture";
    // Equal heights in all columns make a filled rectangle; together with the minimum of five
    // columns and eight rows this rules out a bar or a stray line.
    for (int h : stop)
        EXPECT_EQ(h, stop.front()) << "Stop is not a square";
    EXPECT_GE(stop.front(), 8);
}

// As a user sees them: every button of the main and transport toolbars
// shows a picture of its own, and the disabled ones are drawn as such.
TEST_F(DISABLED_Toolbars, EveryButtonShowsAPictureOfItsOwn)
{
    // Both bars need their default layouts, or the count of 17 + 10 pictures below would not hold.
    deleteBinary(300);
    deleteBinary(301);
    start();
    SendMessageA(g_frame, WM_COMMAND, TALUN_CMD_TOOLBARFIRST + 1, 0);
    pump();
    struct Picture {
        UINT command;
        std::vector<uint32_t> pixels;
    };
    std::vector<Picture> pictures;
    for (LONG kind : {TOOLBAR_KIND_MAIN, TOOLBAR_KIND_TRANSPORT}) {
        HWND bar = toolbarOf(toolbarPane(kind));
        ASSERT_NE(bar, nullptr) << "toolbar kind " << kind;
        // The bar itself is captured, so the item rectangles the control reports can be used as
        // pixel positions without conversion.
        const guitest::Shot shot = guitest::capture(bar);
        ASSERT_FALSE(shot.empty());
        guitest::savePng(shot, kind == TOOLBAR_KIND_MAIN ? "toolbar_main_pictures" : "toolbar_transport_pictures");
        const int n = (int)SendMessageA(bar, TB_BUTTONCOUNT, 0, 0);
        for (int i = 0; i < n; ++i) {
            TBBUTTON b = {};
            SendMessageA(bar, TB_GETBUTTON, (WPARAM)i, (LPARAM)&b);
            if (b.fsStyle & BTNS_SEP)
                continue;
            RECT r;
            SendMessageA(bar, TB_GETITEMRECT, (WPARAM)i, (LPARAM)&r);
            // The picture's cell in the middle of the button (a drop-down
            // button's arrow part left out).
            const LONG cx = (b.fsStyle & BTNS_DROPDOWN) ? r.left + 12 : (r.left + r.right) / 2;
            const LONG cy = (r.top + r.bottom) / 2;
            // Takes the 16 by 16 pixels around the centre, row by row. For a button from 0 to 23
            // the centre is 11 and the columns run from 3 to 18.
            Picture p{(UINT)b.idCommand, {}};
            for (LONG y = cy - 8; y < cy + 8; ++y)
                for (LONG x = cx - 8; x < cx + 8; ++x)
                    p.pixels.push_back(shot.at(x, y));
            // Works on a copy, because the comparison below needs the pixels in their places.
            // Sorting comes first since std::unique only drops equal neighbours. A blank button
            // leaves one colour, a picture at least two.
            std::vector<uint32_t> colours = p.pixels;
            std::sort(colours.begin(), colours.end());
            colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
            EXPECT_GE(colours.size(), 2u) << "command " << b.idCommand << " shows no picture";
            pictures.push_back(p);
        }
    }
    // The buttons of the two default layouts without their separators: 22 - 5 and 13 - 3.
    EXPECT_EQ(pictures.size(), 17u + 10u);
    // Compares each pair once, 351 pairs for 27 pictures. Pixels are compared place by place, and
    // at least 12 of the 256 have to differ.
    for (size_t a = 0; a < pictures.size(); ++a)
        for (size_t b = a + 1; b < pictures.size(); ++b) {
            int differ = 0;
            for (size_t k = 0; k < pictures[a].pixels.size(); ++k)
                differ += pictures[a].pixels[k] != pictures[b].pixels[k];
            EXPECT_GE(differ, 12) << "the buttons of commands " << pictures[a].command << " and "
                                  << pictures[b].command << " look alike";
        }
}

TEST(ToolbarRuns, ToolbarsInTheProgram)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_Toolbars.*", "", &ran), 0u);
    // The number of tests in the suite above. An exit code of 0 alone would not show that the
    // filter matched them, so this figure goes up or down with each test added or removed.
    EXPECT_EQ(ran, 7);
}

// Message boxes: the answering callback, centring over the owner, the
// kernel's own box (button sets, closing rules, default button) and the
// formatted text setters.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <thread>
#include "talunk.h"
#include "dialogdriver.h"
#include "windowcapture.h"

using namespace dialogtest;

namespace {

const char* const kTitle = "Talun Box Test";

struct Seen {
    int calls = 0;
    LPARAM user = 0;
    HWND owner = nullptr;
    std::string text;
    const char* caption = nullptr;
    UINT type = 0;
};
Seen g_seen;
int g_answer = -1;

int CALLBACK answering(LPARAM user, HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    ++g_seen.calls;
    g_seen.user = user;
    g_seen.owner = owner;
    g_seen.text = text ? text : "<null>";
    g_seen.caption = caption;
    g_seen.type = type;
    return g_answer;
}

class MsgBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_seen = Seen();
        owner_ = CreateWindowExA(0, "STATIC", "owner", WS_POPUP | WS_VISIBLE, 40, 60, 640, 480, nullptr, nullptr,
                                 nullptr, nullptr);
        YqMsgBoxSetAppData(GetModuleHandleA(nullptr), owner_, kTitle);
    }
    void TearDown() override
    {
        YqMsgBoxSetAppData(nullptr, nullptr, nullptr);
        DestroyWindow(owner_);
    }
    HWND owner_ = nullptr;
};

}  // namespace

TEST_F(MsgBoxTest, CallbackAnswersInsteadOfTheUser)
{
    g_answer = IDNO;
    ASSERT_TRUE(YqMsgBoxSetHook(answering, 1234));
    EXPECT_EQ(YqMsgBox(nullptr, MB_YESNO, "Delete %d takes?", 3), IDNO);
    EXPECT_EQ(g_seen.user, 1234);
    EXPECT_EQ(g_seen.text, "Delete 3 takes?");
    EXPECT_STREQ(g_seen.caption, kTitle);
    EXPECT_EQ(g_seen.type, (UINT)MB_YESNO);
    EXPECT_EQ(g_seen.owner, owner_);  // no owner: the main window's last active pop-up

    // The caption is handed on exactly as passed, null included; owner -1 means none.
    EXPECT_EQ(YqMessageBox((HWND)(LONG_PTR)-1, "plain", nullptr, MB_OK), IDNO);
    EXPECT_EQ(g_seen.caption, nullptr);
    EXPECT_EQ(g_seen.owner, nullptr);
    // A format without "%" or "$" is used as it stands.
    EXPECT_EQ(YqMsgBox(owner_, MB_OK, "50 percent"), IDNO);
    EXPECT_EQ(g_seen.text, "50 percent");
    // Outside text as the argument keeps its "%" and "$(".
    EXPECT_EQ(YqMsgBox(owner_, MB_OK, "%s", "100% of $(AppName)"), IDNO);
    EXPECT_EQ(g_seen.text, "100% of $(AppName)");
    // Text by number from the kernel's strings is formatted too.
    EXPECT_EQ(YqMsgBoxId(nullptr, owner_, MB_OK, 1), IDNO);
    EXPECT_EQ(g_seen.text, "");  // no language instance: an empty text

    // Only the message-box thread may install the callback; new app data clears it.
    BOOL fromOther = TRUE;
    std::thread([&] { fromOther = YqMsgBoxSetHook(answering, 1); }).join();
    EXPECT_FALSE(fromOther);
    YqMsgBoxSetAppData(nullptr, owner_, kTitle);
    const int before = g_seen.calls;
    int answer = 0;
    Driver driver([&](Driver& d, DWORD thread) {
        HWND box = waitForDialog(thread, kTitle);
        if (d.expect(box != nullptr, "box shown after the callback was cleared"))
            pressButton(box, IDOK);
    });
    answer = YqMessageBox(owner_, "shown", nullptr, MB_OK);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(answer, IDOK);
    EXPECT_EQ(g_seen.calls, before);
}

TEST_F(MsgBoxTest, CallbackMinusOneLetsTheBoxAppear)
{
    g_answer = -1;
    ASSERT_TRUE(YqMsgBoxSetHook(answering, 0));
    Driver driver([&](Driver& d, DWORD thread) {
        HWND box = waitForDialog(thread, kTitle);
        if (d.expect(box != nullptr, "box shown"))
            pressButton(box, IDCANCEL);
    });
    EXPECT_EQ(YqMsgBox(owner_, MB_OKCANCEL, "Go on?"), IDCANCEL);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(g_seen.calls, 1);
}

TEST_F(MsgBoxTest, StandardBoxIsCentredOverItsOwner)
{
    RECT owner;
    GetWindowRect(owner_, &owner);
    RECT box{};
    Driver driver([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, kTitle);
        if (!d.expect(dlg != nullptr, "box shown"))
            return;
        GetWindowRect(dlg, &box);
        d.expectEq(guitest::shoot(dlg, "messagebox", guitest::visibleControls(dlg)), "", "message box as shown");
        pressButton(dlg, IDOK);
    });
    EXPECT_EQ(YqMessageBox(owner_, "The take was saved.", kTitle, MB_OK | MB_ICONINFORMATION), IDOK);
    EXPECT_EQ(driver.failures(), "");
    const int boxW = box.right - box.left, boxH = box.bottom - box.top;
    const int ownerW = owner.right - owner.left, ownerH = owner.bottom - owner.top;
    // Centred horizontally, top at a third of the owner less a third of the box.
    EXPECT_NEAR(box.left, owner.left + (ownerW - boxW) / 2, 1);
    EXPECT_NEAR(box.top, owner.top + ownerH / 3 - boxH / 3, 1);
    // The owner's monitor holds the box.
    HMONITOR m = MonitorFromWindow(owner_, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    GetMonitorInfoA(m, &mi);
    EXPECT_TRUE(box.left >= mi.rcMonitor.left && box.right <= mi.rcMonitor.right);
}

namespace {

struct ButtonInfo {
    int id;
    std::string text;
    bool isDefault;
};

// The buttons of the kernel's box in creation order (left to right, top to bottom).
std::vector<ButtonInfo> buttonsOf(HWND dlg)
{
    std::vector<ButtonInfo> out;
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (className(c) != "Button" || !IsWindowVisible(c))
            continue;
        LONG style = GetWindowLongA(c, GWL_STYLE);
        out.push_back({GetDlgCtrlID(c), windowText(c), (style & 0xF) == BS_DEFPUSHBUTTON});
    }
    return out;
}

std::string describe(const std::vector<ButtonInfo>& buttons)
{
    std::string s;
    for (auto& b : buttons)
        s += std::to_string(b.id) + ":" + b.text + (b.isDefault ? "*" : "") + " ";
    return s;
}

}  // namespace

TEST_F(MsgBoxTest, CustomBoxButtonSets)
{
    const struct {
        UINT flags;
        const char* buttons;
    } cases[] = {
        {0x0, "1:OK* "},
        {0x1, "1:OK* 2:Cancel "},
        {0x2, "3:&Abort* 4:&Retry 5:&Ignore "},
        {0x3 | 0x100, "6:&Yes 7:&No* 2:Cancel "},
        {0x4 | 0x500, "6:&Yes 7:&No* "},  // default index 5 of two: the last
        {0x5, "4:&Retry* 2:Cancel "},
        {0xA | 0x200, "6:&Yes 100:Yes to &All 7:&No* 2:Cancel "},
        {0xB, "6:&Yes* 7:&No 101:D&elete "},
        {0xC | 0x300, "6:&Yes 7:&No 102:N&o to All 2:Cancel* "},
        {0x8, "1:OK* "},
        {0x4 | 0xC000 | 0x200, "6:&Yes 7:&No 200:&Details >>* "},
    };
    for (auto& c : cases) {
        std::string seen;
        int pressed = 0;
        Driver driver([&](Driver& d, DWORD thread) {
            HWND dlg = waitForDialog(thread, kTitle);
            if (!d.expect(dlg != nullptr, "box shown"))
                return;
            auto buttons = buttonsOf(dlg);
            seen = describe(buttons);
            pressed = buttons.empty() ? IDOK : buttons[0].id;
            pressButton(dlg, pressed);
        });
        int r = YqMsgBox_Custom(owner_, c.flags, "detail line", "Set %u", c.flags & 0xF);
        EXPECT_EQ(driver.failures(), "");
        EXPECT_EQ(seen, c.buttons) << std::hex << c.flags;
        EXPECT_EQ(r, pressed) << std::hex << c.flags;
    }
}

TEST_F(MsgBoxTest, CustomBoxClosingRules)
{
    // Yes/No refuses Esc and the close box; OK alone turns Esc into OK;
    // sets with Cancel end with Cancel.
    const struct {
        UINT flags;
        bool closes;
        int answer;
    } cases[] = {{0x4, false, IDYES}, {0x2, false, IDABORT}, {0x0, true, IDOK}, {0x3, true, IDCANCEL},
                 {0x1, true, IDCANCEL}};
    for (auto& c : cases) {
        bool stillOpen = false;
        Driver driver([&](Driver& d, DWORD thread) {
            HWND dlg = waitForDialog(thread, kTitle);
            if (!d.expect(dlg != nullptr, "box shown"))
                return;
            // Esc and the close box, each handled by the box before the
            // call returns; a box that takes them goes away soon after.
            DWORD_PTR result = 0;
            SendMessageTimeoutA(dlg, WM_COMMAND, IDCANCEL, 0, SMTO_NORMAL, 30000, &result);
            if (IsWindow(dlg))
                SendMessageTimeoutA(dlg, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 30000, &result);
            // The close box's way may post the command once more: a box that
            // refuses has a moment for it, one that takes it all the time
            // it needs to go.
            if (c.closes)
                waitFor([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 30000);
            else
                Sleep(400);
            stillOpen = IsWindow(dlg) && IsWindowVisible(dlg);
            if (stillOpen) {
                UINT state = GetMenuState(GetSystemMenu(dlg, FALSE), SC_CLOSE, MF_BYCOMMAND);
                d.expect((state & MF_GRAYED) != 0, "Close greyed");
                pressButton(dlg, c.answer);
            }
        });
        int r = YqMsgBox_Custom(owner_, c.flags | MB_ICONQUESTION, nullptr, "Closing %u", c.flags);
        EXPECT_EQ(driver.failures(), "");
        EXPECT_EQ(stillOpen, !c.closes) << c.flags;
        EXPECT_EQ(r, c.answer) << c.flags;
    }
}

TEST_F(MsgBoxTest, CustomBoxWithoutDetailsTextShowsNothing)
{
    bool appeared = false;
    Driver driver([&](Driver&, DWORD thread) { appeared = waitForDialog(thread, nullptr, 500) != nullptr; });
    EXPECT_EQ(YqMsgBox_Custom(owner_, MB_OK | 0x4000, nullptr, "no box"), 0);
    EXPECT_EQ(YqMsgBox_Custom(owner_, MB_OK | 0x8000, nullptr, "no box"), 0);
    driver.join();
    EXPECT_FALSE(appeared);
}

TEST_F(MsgBoxTest, CustomBoxScreenshotAndLayout)
{
    RECT owner;
    GetWindowRect(owner_, &owner);
    Driver driver([&](Driver& d, DWORD thread) {
        HWND dlg = waitForDialog(thread, kTitle);
        if (!d.expect(dlg != nullptr, "box shown"))
            return;
        d.expectEq(itemText(dlg, YQMB_ID_TEXT), "Save changes to Harbour.tln?\n\nThe project has 12 tracks.",
                   "text");
        d.expectEq(windowText(dlg), kTitle, "caption");
        d.expect(!IsWindowVisible(GetDlgItem(dlg, YQMB_ID_MODELBUTTON)), "model button hidden");
        RECT r;
        GetWindowRect(dlg, &r);
        d.expect(std::abs((r.left + r.right) / 2 - (owner.left + owner.right) / 2) <= 1, "centred on the owner");
        // A row of buttons at the bottom, centred.
        auto buttons = buttonsOf(dlg);
        RECT first, last, client;
        GetWindowRect(GetDlgItem(dlg, buttons.front().id), &first);
        GetWindowRect(GetDlgItem(dlg, buttons.back().id), &last);
        d.expect(first.top == last.top, "buttons in a row");
        d.expect(std::abs((first.left + last.right) / 2 - (r.left + r.right) / 2) <= 2, "row centred");
        GetClientRect(dlg, &client);
        d.expectEq(guitest::shoot(dlg, "custombox", {YQMB_ID_ICON, YQMB_ID_TEXT, IDYES, IDNO, IDCANCEL}), "",
                   "custom box as shown");
        pressButton(dlg, IDNO);
    });
    int r = YqMsgBox_Custom(owner_, 3 | MB_ICONQUESTION, nullptr, "Save changes to %s?\n\nThe project has %d tracks.",
                            "Harbour.tln", 12);
    EXPECT_EQ(driver.failures(), "");
    EXPECT_EQ(r, IDNO);
}

TEST(TextSetters, FormatIntoWindowsAndEdits)
{
    HWND dlg = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND item = CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 50, 20, dlg, (HMENU)7, nullptr, nullptr);
    HWND edit = CreateWindowExA(0, "EDIT", "", WS_CHILD | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL, 0, 0, 50, 50, dlg, (HMENU)8, nullptr,
                                nullptr);
    ASSERT_TRUE(dlg && item && edit);
    EXPECT_EQ(YqSetWindowText(dlg, "%d tracks", 12), 9);
    EXPECT_EQ(windowText(dlg), "12 tracks");
    EXPECT_EQ(YqSetWindowText(dlg, "%s", "50% $(AppName)"), 14);
    EXPECT_EQ(windowText(dlg), "50% $(AppName)");
    EXPECT_EQ(YqSetDlgItemText(dlg, 7, "Take %s", "One"), 8);
    EXPECT_EQ(itemText(dlg, 7), "Take One");
    EXPECT_EQ(YqSetDlgItemText(dlg, 99, "missing"), 0);
    EXPECT_EQ(YqSetWindowTextId(nullptr, dlg, 1), 0);  // no language: empty text
    EXPECT_EQ(windowText(dlg), "");
    EXPECT_EQ(YqSetDlgItemTextId(nullptr, dlg, 7, 1), 0);

    EXPECT_EQ(YqMEditPrintF(edit, "Line %d", 1), 6);
    EXPECT_EQ(YqMEditPrintF(edit, "~Part "), 5);
    EXPECT_EQ(YqMEditPrintF(edit, "~~%s", "two"), 3);
    EXPECT_EQ(YqMEditPrintF(edit, "end"), 3);
    EXPECT_EQ(windowText(edit), "Line 1\r\nPart twoend\r\n");
    EXPECT_EQ(YqMEditPrintF(edit, nullptr), 0);
    EXPECT_EQ(windowText(edit), "");
    DestroyWindow(dlg);
}

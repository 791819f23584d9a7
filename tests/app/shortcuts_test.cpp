// shortcuts_test.cpp - the key tables: the default accelerators, what a
// window's accelerator translation makes of keys, key names, menu texts and
// the stored changes with damaged records.
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include "shellstore.h"
#include "talun/shortcuts.h"

#include "../shell/shortcutsreach.h"
namespace {

using Accel = std::tuple<int, int, int>;  // flags less FNOINVERT, key, command

// Copies the table into a set, so that two tables compare equal whatever the order of their
// entries. A null table gives an empty set, and at most 256 entries are read.
std::set<Accel> acceleratorsOf(HACCEL table)
{
    std::set<Accel> out;
    if (!table)
        return out;
    ACCEL items[256];
    const int n = CopyAcceleratorTableA(table, items, 256);
    // FNOINVERT and the 0x80 end mark say nothing about the key itself. FVIRTKEY | FCONTROL |
    // FNOINVERT, 0x0B, becomes 0x09 and matches the expected V | C.
    for (int i = 0; i < n; ++i)
        out.insert({items[i].fVirt & ~(FNOINVERT | 0x80), items[i].key, items[i].cmd});
    return out;
}

// The key tables belong to the whole program, so each test starts and ends with the defaults. The
// store is a member: it is opened before SetUp and deleted after TearDown.
class Shortcuts : public ::testing::Test {
protected:
    void SetUp() override { Keys_Reset(); }
    void TearDown() override
    {
        // The reset comes first, so that the save call finds default tables and not a test's
        // changes.
        Keys_Reset();
        Keys_SaveTo(nullptr);
    }
    ShellStore store{"TalunShortcutsTest"};
};

// Walks the main table to its end mark, an entry whose command is 0, and gives -1 for a command it
// does not find. The index is also what a stored record begins with.
int entryIndex(int command)
{
    const YQKEYENTRY* t = Keys_GetTable(-1);
    for (int i = 0; t[i].command; ++i)
        if (t[i].command == command)
            return i;
    return -1;
}

}  // namespace

TEST_F(Shortcuts, DefaultMainAcceleratorsLeaveOutTheWindowsOwnKeys)
{
    ASSERT_GT(Keys_BuildAccelerators(YQKEYCTX_MAIN), 0);
    const int V = FVIRTKEY, S = FSHIFT, C = FCONTROL, A = FALT;
    const std::set<Accel> expected = {
        {V | C, 'N', 40100},     {V | C, 'O', 40101},     {V | C, 'S', 40103},     {V | A, VK_RETURN, 40112},
        {V | C | S, 'Z', 40201}, {V | A, '0', 40410},     {V | A, '1', 40411},     {V | A, '2', 40412},
        {V | A, '3', 40413},     {V | A, '4', 40414},     {V | A, '5', 40415},     {V | A, '6', 40416},
        {V, VK_F8, 40503},       {V | S, VK_F8, 40505},   {V | C, VK_F8, 40504},   {V, VK_F7, 40541},
        {V | S, VK_F7, 40543},   {V | C, VK_F7, 40540},   {V | C, VK_SPACE, 40316}, {V, VK_F12, 40316},
        {V, VK_F1, 40900},       {V | S, VK_F1, 40901},
    };
    // Whole sets are compared, so an accelerator too many fails the test just like a missing one.
    EXPECT_EQ(acceleratorsOf(Keys_GetAccelerators(YQKEYCTX_MAIN)), expected);
    // The other contexts have no keys: no table is made for them.
    for (int c = 1; c < YQKEY_CONTEXTS; ++c) {
        EXPECT_EQ(Keys_BuildAccelerators(c), 0);
        EXPECT_EQ(Keys_GetAccelerators(c), nullptr);
        EXPECT_EQ(Keys_GetTable(c)[0].command, 0);
    }
    // Contexts without keys still give a table that can be indexed, with the end mark first; 0 and
    // 9 give no table at all.
    EXPECT_EQ(Keys_GetTable(0), nullptr) << "Main is asked for with -1";
    EXPECT_EQ(Keys_GetTable(9), nullptr);
    EXPECT_STREQ(Keys_GetContext(8)->name, "MediaManager");
}

TEST_F(Shortcuts, TranslationTurnsKeysIntoCommands)
{
    Keys_BuildAccelerators(YQKEYCTX_MAIN);
    // Static, because a lambda that becomes a window procedure cannot capture. The list therefore
    // outlives the test and is cleared before use.
    static std::vector<WPARAM> commands;
    commands.clear();
    WNDCLASSA wc{};
    wc.lpfnWndProc = [](HWND w, UINT m, WPARAM wp, LPARAM lp) -> LRESULT {
        // For an accelerator the high word of wParam is 1: command 40503 arrives as 0x00019E37,
        // and only the low word is the command.
        if (m == WM_COMMAND)
            commands.push_back(LOWORD(wp));
        return DefWindowProcA(w, m, wp, lp);
    };
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TalunShortcutsTarget";
    RegisterClassA(&wc);
    HWND w = CreateWindowA("TalunShortcutsTarget", "", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                           wc.hInstance, nullptr);
    ASSERT_NE(w, nullptr);
    struct Case {
        UINT key;
        bool translated;
        WPARAM command;
    };
    // The modifiers come from the keyboard state and not from the message, so the cases use plain
    // keys. Z has a command only with Ctrl+Shift and so stays untranslated here.
    const Case cases[] = {{VK_F8, true, 40503}, {VK_F12, true, 40316}, {VK_F7, true, 40541},
                          {VK_DELETE, false, 0}, {'Z', false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        commands.clear();
        MSG msg{w, WM_KEYDOWN, c.key, 1, 0, {0, 0}};
        // The command is sent straight to the window procedure, so the list is filled when the
        // call returns and no message loop is needed.
        EXPECT_EQ(TranslateAcceleratorA(w, Keys_GetAccelerators(YQKEYCTX_MAIN), &msg) != 0, c.translated);
        if (c.translated) {
            ASSERT_EQ(commands.size(), 1u);
            EXPECT_EQ(commands[0], c.command);
        } else {
            EXPECT_TRUE(commands.empty());
        }
    }
    DestroyWindow(w);
}

TEST_F(Shortcuts, KeyNames)
{
    struct Case {
        BYTE flags, key;
        const char* name;
    };
    // YQKEY_VIRTKEY does not show in a name, and Ctrl comes first whatever the flags' order. Key
    // 12 is what the keypad's 5 sends without Num Lock, hence the same name as VK_NUMPAD5.
    const Case cases[] = {
        {YQKEY_CONTROL | YQKEY_SHIFT | YQKEY_VIRTKEY, 'Z', "Ctrl+Shift+Z"},
        {YQKEY_ALT | YQKEY_CONTROL, '5', "Ctrl+Alt+5"},
        {YQKEY_ALT | YQKEY_VIRTKEY, VK_RETURN, "Alt+Enter"},
        {0, VK_F12, "F12"},
        {YQKEY_SHIFT, VK_F24, "Shift+F24"},
        {0, VK_OEM_1, ";"},
        {0, VK_OEM_5, "\\"},
        {0, VK_OEM_3, "`"},
        {0, 12, "Num 5"},
        {0, VK_NUMPAD5, "Num 5"},
        {0, VK_NUMPAD9, "Num 9"},
        {0, VK_DECIMAL, "Num Del"},
        {0, VK_SPACE, "Space"},
        {YQKEY_CONTROL, VK_NEXT, "Ctrl+Page Down"},
        {0, VK_SCROLL, "Scroll Lock"},
        {0, 0xFF, "Unknown!"},
        {0, VK_SEPARATOR, "Unknown!"},
    };
    for (const Case& c : cases) {
        char name[64];
        Keys_KeyName(c.flags, c.key, name, sizeof(name));
        EXPECT_STREQ(name, c.name);
    }
    // Room for "Ctrl" and its terminator; the whole name, "Ctrl+Shift+A", would need 13 bytes.
    char tiny[5];
    Keys_KeyName(YQKEY_CONTROL | YQKEY_SHIFT, 'A', tiny, sizeof(tiny));
    EXPECT_STREQ(tiny, "Ctrl") << "cut to the buffer";
}

TEST_F(Shortcuts, MenuTextsShowTheKeysOfAcceleratorEntriesOnly)
{
    HMENU menu = CreateMenu();
    AppendMenuA(menu, MF_STRING, 40410, "&Track View");
    AppendMenuA(menu, MF_STRING, 40200, "&Undo\bCtrl+Z");
    AppendMenuA(menu, MF_STRING, 40100, "&New");
    AppendMenuA(menu, MF_STRING, 40503, "&Enable Snapping\bOld");
    AppendMenuA(menu, MF_STRING | MF_CHECKED, 40430, "Main &Toolbar\bX");
    // The key text is the part after \b. The items cover adding one, replacing one, removing one,
    // and leaving an item alone, with and without a key text of its own.
    Keys_UpdateMenuTexts(menu, YQKEYCTX_MAIN);
    auto text = [&](UINT id) {
        char t[128] = "";
        GetMenuStringA(menu, id, t, sizeof(t), MF_BYCOMMAND);
        return std::string(t);
    };
    EXPECT_EQ(text(40410), "&Track View\bAlt+0");
    EXPECT_EQ(text(40200), "&Undo\bCtrl+Z") << "not an accelerator: the resource text stays";
    EXPECT_EQ(text(40100), "&New") << "reserved: the resource text stays";
    EXPECT_EQ(text(40503), "&Enable Snapping\bF8");
    EXPECT_EQ(text(40430), "Main &Toolbar") << "an entry without a key loses an old key text";
    // Rewriting the text must not cost the item its check mark.
    EXPECT_TRUE(GetMenuState(menu, 40430, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(menu);
}

TEST_F(Shortcuts, ChangedKeysAreStoredAndLoadedBack)
{
    YQKEYENTRY* table = Keys_GetTable(-1);
    const int snap = entryIndex(40503);
    const int about = entryIndex(40909);
    ASSERT_GE(snap, 0);
    ASSERT_GE(about, 0);
    // These writes go straight into the live table; nothing is stored before Keys_SaveTo.
    table[snap].keys[0] = {YQKEY_VIRTKEY | YQKEY_CONTROL, 'G'};
    table[snap].keys[1] = {YQKEY_VIRTKEY, VK_F9};
    table[about].keys[0] = {YQKEY_VIRTKEY | YQKEY_ALT, 'H'};
    Keys_SaveTo(store.handle());
    BYTE stored[64] = {};
    ASSERT_EQ(YqGetMetricBinary(store.handle(), 1200, stored, sizeof(stored)), 20u);
    // A record is 10 bytes: the entry's index in two bytes, low byte first, then four pairs of
    // flags and key. Two changed entries make the 20 bytes, and the second record starts at byte
    // 10.
    const BYTE first[10] = {(BYTE)snap, 0, 0x09, 'G', 0x01, VK_F9, 0, 0, 0, 0};
    EXPECT_EQ(memcmp(stored, first, 10), 0);
    EXPECT_EQ(stored[10], about);
    // Each context has a setting of its own, 1200 plus its number, and one without changes stores
    // nothing.
    for (int c = 1; c < YQKEY_CONTEXTS; ++c)
        EXPECT_EQ(YqDoesMetricExist(store.handle(), 1200 + c, YQMETRIC_BINARY), S_FALSE);

    // Without this reset the checks after the load would only see the edits still in the table.
    Keys_Reset();
    EXPECT_EQ(table[snap].keys[0].key, VK_F8);
    Keys_Load(store.handle());
    EXPECT_EQ(table[snap].keys[0].key, 'G');
    EXPECT_EQ(table[snap].keys[1].key, VK_F9);
    EXPECT_EQ(table[about].keys[0].key, 'H');
    // The accelerators are built from the table, so a load shows in them only after a new build.
    // Ctrl+G has then replaced F8, not joined it.
    Keys_BuildAccelerators(YQKEYCTX_MAIN);
    const std::set<Accel> built = acceleratorsOf(Keys_GetAccelerators(YQKEYCTX_MAIN));
    EXPECT_EQ(built.count({FVIRTKEY | FCONTROL, 'G', 40503}), 1u);
    EXPECT_EQ(built.count({FVIRTKEY, VK_F9, 40503}), 1u);
    EXPECT_EQ(built.count({FVIRTKEY, VK_F8, 40503}), 0u);

    // Back to the defaults: the setting goes away.
    Keys_Reset();
    Keys_SaveTo(store.handle());
    EXPECT_EQ(YqDoesMetricExist(store.handle(), 1200, YQMETRIC_BINARY), S_FALSE);
}

TEST_F(Shortcuts, DamagedStoredRecordsChangeOnlyWhatTheyName)
{
    const YQKEYENTRY* table = Keys_GetTable(-1);
    const int help = entryIndex(40900);
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        BYTE expectedHelpKey;
    };
    const std::vector<BYTE> good = {(BYTE)help, 0, 0x01, VK_F2, 0, 0, 0, 0, 0, 0};
    std::vector<BYTE> withTail = good;
    // Half a record more, 15 bytes in all, naming the same entry with F3. The expected F2 shows
    // that the tail is ignored.
    withTail.insert(withTail.end(), {(BYTE)help, 0, 0x01, VK_F3, 0});
    const Case cases[] = {
        {"index beyond the table", {200, 0, 0x01, VK_F2, 0, 0, 0, 0, 0, 0}, VK_F1},
        {"index far beyond", {0xFF, 0xFF, 0x01, VK_F2, 0, 0, 0, 0, 0, 0}, VK_F1},
        {"a whole record", good, VK_F2},
        {"a record and a tail", withTail, VK_F2},
        {"shorter than a record", {(BYTE)help, 0, 0x01, VK_F2}, VK_F1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Otherwise the F2 of an accepted case would still be there when the next one expects F1.
        Keys_Reset();
        Keys_LoadRecords(YQKEYCTX_MAIN, c.bytes.data(), (DWORD)c.bytes.size());
        EXPECT_EQ(table[help].keys[0].key, c.expectedHelpKey);
        Keys_LoadRecords(YQKEYCTX_TRIMMER, c.bytes.data(), (DWORD)c.bytes.size());
        EXPECT_EQ(Keys_GetTable(YQKEYCTX_TRIMMER)[0].command, 0) << "an empty table gets no entries";
    }
    // A stored value longer than any table is not read at all.
    std::vector<BYTE> huge(4000, 0);
    YqSetMetricBinary(store.handle(), 1200, huge.data(), (DWORD)huge.size());
    Keys_Reset();
    Keys_Load(store.handle());
    EXPECT_EQ(table[help].keys[0].key, VK_F1);
}

TEST_F(Shortcuts, ApplyNeedsTheMainMenu)
{
    EXPECT_EQ(Keys_Apply(YQKEYS_RESET | YQKEYS_LOAD | YQKEYS_BUILD), 0);
}

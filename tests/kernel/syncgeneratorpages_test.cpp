// Tests of the sync generator pages as a user edits them: the ports picked
// on the Sync page and applied, the Advanced sheet with the MTC Input, MTC
// Output and MIDI Clock Output pages driven by posted mouse clicks and
// keys (check boxes, radio buttons, the resolution list, typed times and
// the spinners beside them), Apply and OK; then the settings the transport
// saves are read back from the kernel's settings store and shown again by
// the pages of a second transport.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>
#include "talunk.h"
#include "dialogdriver.h"
#include "display_check.h"
#include "midifixture.h"

namespace {

using dialogtest::comboItems;
using dialogtest::Driver;
using dialogtest::tabTitle;
using dialogtest::waitFor;
using dialogtest::waitForDialog;

constexpr int kApply = 0x3021;  // the property sheet's Apply button

// ---- Input as a user gives it ---------------------------------------------------------------

void clickAt(HWND w, int x, int y)
{
    // The real cursor is moved to the same point, so code that asks for the cursor position gets
    // an answer that matches the message.
    POINT s{x, y};
    ClientToScreen(w, &s);
    SetCursorPos(s.x, s.y);
    // The messages are posted, so this returns before the click is handled. A test has to wait for
    // a visible effect before it relies on one.
    PostMessageA(w, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(w, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

void click(HWND w)
{
    RECT r;
    GetClientRect(w, &r);
    clickAt(w, r.right / 2, r.bottom / 2);
}

void key(HWND w, WPARAM vk)
{
    // The low word is the repeat count of 1. The key-up adds the two top bits, which mark the key
    // as previously down and now released.
    PostMessageA(w, WM_KEYDOWN, vk, 1);
    PostMessageA(w, WM_KEYUP, vk, 0xC0000001);
}

// Clicks into an edit field, wipes its text with End and Backspace, types
// the new text and leaves the field with Tab.
void typeInto(HWND edit, const char* text)
{
    // The click gives the field the focus. End then puts the caret behind the last character, as
    // Backspace deletes only what is in front of it; 40 presses are more than the times shown here
    // need.
    click(edit);
    key(edit, VK_END);
    for (int i = 0; i < 40; ++i)
        PostMessageA(edit, WM_CHAR, VK_BACK, 1);
    for (const char* p = text; *p; ++p)
        PostMessageA(edit, WM_CHAR, (WPARAM)(unsigned char)*p, 1);
    // Tab is handled by the dialog's message loop, which moves the focus on. The field then
    // reports that it lost the focus, as it does when a user leaves it.
    key(edit, VK_TAB);
}

// Waits until the edit's thread has handled everything posted before: a
// marker posted behind the input (a changed text limit) shows when it has.
void flush(HWND edit)
{
    // Sent messages overtake posted ones, so asking the edit for its text would not prove that
    // earlier clicks were handled. Posted messages of one thread are taken in order, so once the
    // raised limit shows, the input before it is done.
    const LRESULT limit = SendMessageA(edit, EM_GETLIMITTEXT, 0, 0);
    PostMessageA(edit, EM_SETLIMITTEXT, limit + 1, 0);
    waitFor([&] { return SendMessageA(edit, EM_GETLIMITTEXT, 0, 0) == limit + 1; });
    // Puts the old limit back, so that the next flush starts from the same value and the field
    // behaves as before.
    SendMessageA(edit, EM_SETLIMITTEXT, limit, 0);
}

// Picks an item of a drop-down list with the arrow keys: Home, then Down.
void chooseByKeys(HWND combo, int index)
{
    // Home makes the result independent of the current selection. The selection passes through
    // each item up to the index, and the page may see those as changes too.
    key(combo, VK_HOME);
    for (int i = 0; i < index; ++i)
        key(combo, VK_DOWN);
}

void clickTab(HWND sheet, int index)
{
    HWND tabs = (HWND)SendMessageA(sheet, PSM_GETTABCONTROL, 0, 0);
    RECT r{};
    // The rectangle comes back through a plain pointer, which works because the driver runs in the
    // same process as the sheet.
    SendMessageA(tabs, TCM_GETITEMRECT, index, (LPARAM)&r);
    clickAt(tabs, (r.left + r.right) / 2, (r.top + r.bottom) / 2);
}

// The spinner's upper or lower arrow, clicked once.
void clickSpinner(HWND spinner, bool up)
{
    RECT r;
    GetClientRect(spinner, &r);
    // Aims just inside the top or bottom edge, so the right arrow is hit whatever the height of
    // the spinner.
    clickAt(spinner, r.right / 2, up ? 2 : r.bottom - 3);
}

// ---- What the pages show ----------------------------------------------------------------------

HWND currentPage(HWND sheet)
{
    return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

HWND item(HWND page, int id) { return GetDlgItem(page, id); }

// A control that does not exist counts as disabled, since GetDlgItem gives null for it. The Apply
// button is looked up the same way, with the sheet in place of the page.
bool enabled(HWND page, int id) { return IsWindowEnabled(item(page, id)) != FALSE; }

bool checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }

std::string text(HWND page, int id) { return dialogtest::itemText(page, id); }


std::string selectedText(HWND page, int id)
{
    LRESULT sel = SendDlgItemMessageA(page, id, CB_GETCURSEL, 0, 0);
    if (sel < 0)
        return "<none>";
    char t[128] = {};
    SendDlgItemMessageA(page, id, CB_GETLBTEXT, (WPARAM)sel, (LPARAM)t);
    return t;
}

// Waits until the page of that index is the sheet's current one and shows
// the control.
HWND pageWith(HWND sheet, int index, int control)
{
    HWND page = nullptr;
    // Right after a click on a tab the old page can still be current. The index is tested as well
    // as the control because pages share control ids: 1150 is on both the MTC Output and the MIDI
    // Clock Output page. After a timeout the last page seen is returned, and the checks that
    // follow report it.
    waitFor([&] {
        page = currentPage(sheet);
        return SendMessageA(sheet, PSM_HWNDTOINDEX, (WPARAM)page, 0) == index && GetDlgItem(page, control);
    });
    return page;
}

// ---- The saved settings --------------------------------------------------------------------

const char* const kStores[] = {"MTC Input", "MTC Output", "MIDI Clock Output"};

// Clearing, preparing and reading the stores all build their key here, so they work on the same
// place.
std::string storeKey(const char* store) { return std::string("Kernel\\Transport\\sync\\") + store; }

void clearStores()
{
    for (const char* s : kStores)
        YqMetric_DeleteKey("Talun", TALUNK_VERSION, storeKey(s).c_str());
}

// The values of one generator's store, read through the kernel's settings.
struct Store {
    // Opens the store at the moment of construction. Tests therefore create a new Store after each
    // SaveSyncSettings and let it go out of scope soon.
    explicit Store(const char* store)
    {
        YqMetric_Open(&m, "Talun", TALUNK_VERSION, storeKey(store).c_str());
    }
    ~Store()
    {
        // m starts as null, so nothing is closed unless the open call has set a handle.
        if (m)
            YqMetric_Close(m);
    }
    DWORD dword(LONG number) { return YqGetMetric(m, number); }
    LONGLONG binary(LONG number)
    {
        // No test expects -1, so a value that was not read cannot pass for a stored 0.
        LONGLONG v = -1;
        YqGetMetricBinary(m, number, &v, sizeof v);
        return v;
    }
    std::string name()
    {
        char s[256] = {};
        // Metric 10001 holds the name of the generator's port; if there is none, the default "" is
        // returned.
        YqGetMetricStringEx(m, 10001, s, sizeof s, "", FALSE);
        return s;
    }
    HYQMETRIC m = nullptr;
};

// Receives the pages that a transport hands out one by one. The LPARAM carries the address of the
// object, so it has to outlive the AddPropertyPages call, and its vector then serves as the page
// array of the sheet.
struct Collected {
    std::vector<HPROPSHEETPAGE> pages;
    static BOOL CALLBACK add(HPROPSHEETPAGE page, LPARAM value)
    {
        reinterpret_cast<Collected*>(value)->pages.push_back(page);
        return TRUE;
    }
};

// Registers the test MIDI driver once for the whole suite and gives each test a newly opened
// transport with empty stores. A test puts its ports in place either by hand on the Sync page or
// through loadPorts, starts a Driver that works the dialog, and then blocks in showSheet until the
// Driver has closed it.
class SyncGeneratorPages : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(driver().load());
        // The tests below count on two MIDI outputs and one input. List lengths and item indexes
        // depend on that.
        driver().configure(2, 1);
        ASSERT_TRUE(driver().registerClass());
    }
    static void TearDownTestSuite()
    {
        clearStores();
        driver().unregisterClass();
        CoUninitialize();
    }
    static TestMidiDriver& driver()
    {
        // A function-local static, so the one driver object is created on first use and shared by
        // the static suite functions.
        static TestMidiDriver d;
        return d;
    }
    void SetUp() override
    {
        NEED_DISPLAY();
        InitCommonControls();
        // Settings left by an earlier run that broke off would change the starting state of the
        // check boxes.
        clearStores();
        t = open();
        ASSERT_TRUE(t);
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp ended before it opened a transport; t is still null then.
        if (t) {
            t->Close();
            // A count of 0 shows that no page kept a reference to the transport after its sheet
            // was closed.
            EXPECT_EQ(0u, t->Release());
        }
        clearStores();
    }
    // Returns an open transport that the caller has to close and release, or null. If Open fails,
    // the reference is given back here.
    static IYQTransport* open()
    {
        IYQTransport* tr = nullptr;
        if (FAILED(YqAudio_CreateTransport(reinterpret_cast<void**>(&tr))))
            return nullptr;
        // Passed by address because Open takes the period through a pointer.
        DWORD period = 4;
        if (FAILED(tr->Open(&period, 20, YQRUN_MIDIIN | YQRUN_MIDIOUT, nullptr, 0))) {
            tr->Release();
            return nullptr;
        }
        return tr;
    }
    // Shows the pages of the flags in a modal sheet while the driver works on it.
    static void showSheet(IYQTransport* tr, DWORD flags, const char* caption)
    {
        Collected c;
        // The flags choose the pages: 0x40 the Sync page, 0x01 MTC Input, 0x02 MTC Output, 0x08
        // MIDI Clock Output. The ASSERT leaves only this function, so the test still has to check
        // the Driver's failures.
        ASSERT_EQ(S_OK, tr->AddPropertyPages(Collected::add, (LPARAM)&c, flags));
        ASSERT_FALSE(c.pages.empty());
        PROPSHEETHEADERA h{};
        h.dwSize = sizeof h;
        h.pszCaption = caption;
        h.nPages = (UINT)c.pages.size();
        h.phpage = c.pages.data();
        // Does not return before the sheet is closed. The Driver has to be created first, and each
        // way through its body should end with OK or Cancel. The page array in c stays alive for
        // the whole call.
        PropertySheetA(&h);
    }
    // Gives the generators their ports through the store, as a saved session would.
    void loadPorts(DWORD inputRate)
    {
        HYQMETRIC m = nullptr;
        ASSERT_EQ(S_OK, YqMetric_Open(&m, "Talun", TALUNK_VERSION, storeKey("MTC Input").c_str()));
        YqSetMetricString(m, 10001, "Test MIDI In 1");
        // The same rate goes into three metrics. Of these the tests read back 10014, the input
        // rate, and 10008, the rate in which the delay is counted.
        for (LONG n : {10002L, 10008L, 10014L})
            YqSetMetric(m, n, inputRate);
        // The value is the reverse of the "trigger playback only" box: 1 leaves the box clear, and
        // a checked box is saved as 0.
        YqSetMetric(m, 10020, 1);
        const LONGLONG playback = 10000000, slack = 2000000;  // 1 s and 0.2 s
        // The two times are 64-bit values in units of 100 ns, so they are stored as binary and not
        // as a DWORD.
        YqSetMetricBinary(m, 10016, &playback, sizeof playback);
        YqSetMetricBinary(m, 10017, &slack, sizeof slack);
        YqMetric_Close(m);
        ASSERT_EQ(S_OK, YqMetric_Open(&m, "Talun", TALUNK_VERSION, storeKey("MTC Output").c_str()));
        YqSetMetricString(m, 10001, "Test MIDI Out 1");
        YqSetMetric(m, 10008, YQSMPTE_30);
        // The internal timer starts at the first resolution of the list, 2 ms. The test of the
        // resolution list relies on this when it begins at the other end.
        YqSetMetric(m, 10013, 2);
        YqMetric_Close(m);
        ASSERT_EQ(S_OK, YqMetric_Open(&m, "Talun", TALUNK_VERSION, storeKey("MIDI Clock Output").c_str()));
        YqSetMetricString(m, 10001, "Test MIDI Out 2");
        YqSetMetric(m, 10002, 500000);
        // 0xFB is the MIDI Continue message, so the Start box is clear at first. 0xF2 is the song
        // position message, sent on start and stop.
        YqSetMetric(m, 10004, 0xFB);
        YqSetMetric(m, 10005, 0xF2);
        YqMetric_Close(m);
        // All three stores have to be complete before this call, which makes the transport take
        // its ports and settings from them.
        ASSERT_EQ(S_OK, t->LoadSyncSettings());
    }
    IYQTransport* t = nullptr;
};

// ---- The whole way through ---------------------------------------------------------------------

TEST_F(SyncGeneratorPages, PortsPickedOnTheSyncPageAndEditedOnTheGeneratorPagesAreSaved)
{
    // Filled in while the Driver works the sheet and compared with the stores after it has closed.
    // The test does not fix which of the two outputs comes first.
    std::string input, mtcPort, clockPort;
    Driver d([&](Driver& dr, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Preferences");
        if (!dr.expect(sheet != nullptr, "Preferences shown"))
            return;
        HWND page = currentPage(sheet);
        // The ports: the first output for time code, the remaining one for the
        // clock, the input for chasing at 25 frames a second.
        chooseByKeys(item(page, 1106), 1);
        // With two outputs the clock's list shrinks to item 0 and the one port that is left. Index
        // 1 would still mean the port already taken if the choice were made before that.
        dr.expect(waitFor([&] { return comboItems(page, 1108).size() == 2; }), "the time code port left the clock's list");
        chooseByKeys(item(page, 1108), 1);
        chooseByKeys(item(page, 1167), 1);
        // The rates are filled in as a result of choosing the input, so the keys for item 3 have
        // to wait for the five entries.
        dr.expect(waitFor([&] { return comboItems(page, 1094).size() == 5; }), "the input's frame rates");
        chooseByKeys(item(page, 1094), 3);
        dr.expect(waitFor([&] { return selectedText(page, 1094) == "SMPTE EBU (25 fps)"; }), "25 fps chosen");
        mtcPort = selectedText(page, 1106);
        clockPort = selectedText(page, 1108);
        input = selectedText(page, 1167);
        // rfind with position 0 tests whether the name begins with the text.
        dr.expect(mtcPort != clockPort && mtcPort.rfind("Test MIDI Out", 0) == 0 &&
                      clockPort.rfind("Test MIDI Out", 0) == 0 && input == "Test MIDI In 1",
                  "ports chosen: " + mtcPort + ", " + clockPort + ", " + input);
        dr.expect(waitFor([&] { return enabled(sheet, kApply) && enabled(page, 1168); }), "Apply and Advanced enabled");
        // shoot gives back a description of what it finds wrong with the listed controls, so an
        // empty string is the pass.
        dr.expectEq(guitest::shoot(sheet, "syncgen_syncpage", {1106, 1095, 1108, 1167, 1094, 1168, 1179}), "",
                    "Sync page with its ports");
        // The ports have to reach the transport before Advanced is opened, because the pages there
        // depend on which generators have a port.
        click(item(sheet, kApply));
        dr.expect(waitFor([&] { return !enabled(sheet, kApply); }), "Apply done");
        dr.expect(t->CanGenerateSync(YQTSYNC_MTC) == S_OK && t->CanGenerateSync(YQTSYNC_MIDICLOCK) == S_OK,
                  "both generators have their ports");

        click(item(page, 1168));
        HWND sync = waitForDialog(thread, "Synchronization");
        if (!dr.expect(sync != nullptr, "the Advanced sheet"))
            return;
        dr.expect(tabTitle(sync, 0) == "MTC Input" && tabTitle(sync, 1) == "MTC Output" &&
                      tabTitle(sync, 2) == "MIDI Clock Output",
                  "one page for each generator with a port");

        // MTC Input: free-wheel on opens the two time groups.
        HWND in = pageWith(sync, 0, 1130);
        dr.expect(enabled(in, 1130) && enabled(in, 1095) && enabled(in, 1121), "a device enables the page");
        dr.expect(!checked(in, 1130), "the Sync page's first port chases");
        dr.expect(!checked(in, 1095) && !enabled(in, 1117) && !enabled(in, 1118), "free-wheel off at first");
        click(item(in, 1095));
        // These changes cross threads: the click is handled by the thread of the sheet, so the
        // state is polled and not read once.
        dr.expect(waitFor([&] { return enabled(in, 1117) && enabled(in, 1118) && enabled(in, 1133); }),
                  "free-wheel on enables playback and slack times");
        dr.expect(waitFor([&] { return enabled(sync, kApply); }), "the click enables Apply");
        click(item(in, 1130));
        dr.expect(waitFor([&] { return checked(in, 1130); }), "trigger playback only");
        // Playback time typed beyond its 20 seconds; the slack typed below its
        // four frames (160 ms at 25 fps) and then raised one spinner step; the
        // delay typed as one second.
        typeInto(item(in, 1117), "25");
        typeInto(item(in, 1118), "0");
        // No wait is needed before this click. The typed keys, the Tab and the click are in the
        // same queue, so the field has been left and limited to 0.160 before the spinner adds its
        // step of 0.160.
        clickSpinner(item(in, 1134), true);
        dr.expect(waitFor([&] { return text(in, 1118) == "0.320"; }),
                  "slack raised to four frames, then one step of four frames: " + text(in, 1118));
        typeInto(item(in, 1121), "1");
        dr.expectEq(guitest::shoot(sync, "syncgen_mtcinput", {1130, 1095, 1116, {1118, guitest::Fit::width}, 1134,
                                                               1115, {1117, guitest::Fit::width}, 1133, 1160,
                                                               {1121, guitest::Fit::width}, 1135}),
                    "", "MTC Input page being edited");

        // MTC Output: the internal timer, a resolution of 16 ms, full frames on
        // every cursor change.
        clickTab(sync, 1);
        HWND out = pageWith(sync, 1, 1152);
        dr.expect(in != out, "the second page shows");
        // The first page is hidden now but its window still exists, so its text can be read: the
        // 25 typed was limited to 20 seconds.
        dr.expect(text(in, 1117) == "20.000", "leaving the page took the typed playback time: " + text(in, 1117));
        dr.expect(!checked(out, 1150) && !enabled(out, 1152), "no internal timer at first");
        dr.expect(checked(out, 1194), "no full frames at first");
        click(item(out, 1150));
        // The list of resolutions is usable only with the internal timer on, so the choice has to
        // wait for its five entries.
        dr.expect(waitFor([&] { return enabled(out, 1152) && comboItems(out, 1152).size() == 5; }),
                  "the timer opens the resolutions");
        dr.expect(comboItems(out, 1152) == std::vector<std::string>{"2", "4", "8", "16", "32"}, "2 to 32 ms");
        chooseByKeys(item(out, 1152), 3);
        dr.expect(waitFor([&] { return selectedText(out, 1152) == "16"; }), "16 ms chosen");
        click(item(out, 1196));
        // The three full-frame radio buttons form one group, so checking 1196 has to clear 1194.
        dr.expect(waitFor([&] { return checked(out, 1196) && !checked(out, 1194); }), "full frames always");
        dr.expectEq(guitest::shoot(sync, "syncgen_mtcoutput", {1150, 1151, 1152, 1194, 1195, 1196}), "",
                    "MTC Output page being edited");

        // MIDI Clock Output: Start, the internal timer, always on, song
        // position on every cursor change.
        clickTab(sync, 2);
        HWND clock = pageWith(sync, 2, 1125);
        dr.expect(!checked(clock, 1125) && !checked(clock, 1150) && !checked(clock, 1175) && checked(clock, 1198),
                  "the clock's own settings at first");
        // The first three are boxes that were clear; 1199 is a radio button that takes over from
        // 1198. All four clicks are posted in one go and checked together.
        for (int id : {1125, 1150, 1175, 1199})
            click(item(clock, id));
        dr.expect(waitFor([&] {
                      return checked(clock, 1125) && checked(clock, 1150) && checked(clock, 1175) &&
                             checked(clock, 1199) && !checked(clock, 1198);
                  }),
                  "every click shows");
        dr.expectEq(guitest::shoot(sync, "syncgen_midiclock", {1125, 1150, 1175, 1197, 1198, 1199}), "",
                    "MIDI Clock Output page being edited");
        click(item(sync, IDOK));
        // The Advanced sheet is modal and keeps its owner disabled, so the Sync page can be used
        // again only after the window is gone.
        dr.expect(waitFor([&] { return !IsWindow(sync); }), "OK closes the Advanced sheet");
        // The Sync page took the generators' settings again and still shows the ports.
        dr.expect(waitFor([&] {
                      return selectedText(page, 1106) == mtcPort && selectedText(page, 1108) == clockPort &&
                             selectedText(page, 1167) == input && selectedText(page, 1094) == "SMPTE EBU (25 fps)";
                  }),
                  "the ports and the input rate kept");
        // Lets PropertySheetA in showSheet return, and with it the test go on.
        click(item(sheet, IDOK));
    });
    showSheet(t, 0x40, "Preferences");
    ASSERT_EQ("", d.failures());

    // Apply and OK pass the values to the transport; this call writes them to the stores that are
    // read below.
    ASSERT_EQ(S_OK, t->SaveSyncSettings());
    {
        Store s("MTC Input");
        EXPECT_EQ(input, s.name());
        EXPECT_EQ((DWORD)YQSMPTE_25, s.dword(10014)) << "rate";
        EXPECT_EQ(1u, s.dword(10015)) << "free-wheel";
        EXPECT_EQ(200000000, s.binary(10016)) << "25 s typed: the longest playback time";
        // Eight frames of 40 ms are 0.32 s, which is 3200000 units of 100 ns.
        EXPECT_EQ(3200000, s.binary(10017)) << "slack of 8 frames at 25 fps";
        EXPECT_EQ(0u, s.dword(10020)) << "trigger playback only";
        // The delay is counted in frames of the input rate that was chosen on the Sync page.
        EXPECT_EQ((DWORD)YQSMPTE_25, s.dword(10008)) << "delay rate";
        EXPECT_EQ(0u, s.dword(10009) + s.dword(10010)) << "delay hours, minutes";
        // The delay is split into hours, minutes, seconds and frames, so a typed "1" appears as 1
        // second and 0 frames.
        EXPECT_EQ(1u, s.dword(10011)) << "delay of one second";
        EXPECT_EQ(0u, s.dword(10012)) << "and no frames";
    }
    {
        Store s("MTC Output");
        EXPECT_EQ(mtcPort, s.name());
        EXPECT_EQ(1u, s.dword(10011)) << "internal timer";
        EXPECT_EQ(16u, s.dword(10013)) << "resolution";
        // Two metrics encode the three radio buttons: 0 and 0 for no full frames, 1 and 0 for
        // start and stop, 1 and 1 for every cursor change.
        EXPECT_EQ(1u, s.dword(10009)) << "full frames on start and stop";
        EXPECT_EQ(1u, s.dword(10010)) << "full frames on every cursor change";
    }
    {
        Store s("MIDI Clock Output");
        EXPECT_EQ(clockPort, s.name());
        // 0xFA is the MIDI Start message, saved because box 1125 was checked.
        EXPECT_EQ(0xFAu, s.dword(10004)) << "Start";
        EXPECT_EQ(0xF2u, s.dword(10005)) << "song position on start and stop";
        EXPECT_EQ(1u, s.dword(10006)) << "song position on every cursor change";
        EXPECT_EQ(1u, s.dword(10007)) << "always send";
        EXPECT_EQ(1u, s.dword(10008)) << "internal timer";
    }

    // A second transport loads what was saved; its pages show it.
    IYQTransport* again = open();
    ASSERT_TRUE(again);
    // This transport has seen none of the edits, so what its pages show can come only from the
    // stores.
    ASSERT_EQ(S_OK, again->LoadSyncSettings());
    Driver shown([&](Driver& dr, DWORD thread) {
        HWND sync = waitForDialog(thread, "Loaded");
        if (!dr.expect(sync != nullptr, "sheet shown"))
            return;
        HWND in = pageWith(sync, 0, 1130);
        dr.expect(checked(in, 1130) && checked(in, 1095), "trigger only and free-wheel");
        dr.expectEq(text(in, 1117), "20.000", "playback time");
        dr.expectEq(text(in, 1118), "0.320", "slack time");
        dr.expectEq(text(in, 1121), "1.000", "delay");
        clickTab(sync, 1);
        HWND out = pageWith(sync, 1, 1152);
        dr.expect(checked(out, 1150) && checked(out, 1196), "timer and full frames always");
        dr.expectEq(selectedText(out, 1152), "16", "resolution");
        clickTab(sync, 2);
        HWND clock = pageWith(sync, 2, 1125);
        dr.expect(checked(clock, 1125) && checked(clock, 1150) && checked(clock, 1175) && checked(clock, 1199),
                  "the clock's switches");
        dr.expectEq(guitest::shoot(sync, "syncgen_loaded", {1125, 1150, 1175, 1199}), "", "loaded clock page");
        // Cancel, as this sheet is there to be looked at and has nothing to apply.
        click(item(sync, IDCANCEL));
    });
    showSheet(again, 0x01 | 0x02 | 0x08, "Loaded");
    EXPECT_EQ("", shown.failures());
    // TearDown takes care of t alone, so the second transport is closed and released here.
    again->Close();
    EXPECT_EQ(0u, again->Release());
}

// ---- Typed times ---------------------------------------------------------------------------------

// Each time typed and applied: what the edit shows afterwards and what the
// reader stores (the playback and slack times in 100 ns, the delay as
// seconds and frames at 25 fps).
TEST_F(SyncGeneratorPages, TypedTimesAreLimitedToTheirRangesOnApply)
{
    loadPorts(YQSMPTE_25);
    struct Case {
        int edit;
        const char* typed;
        const char* shown;
        LONG metric;       // the store's value: binary for the two times
        LONGLONG stored;   // delay: seconds * 100 + frames
    } cases[] = {
        {1117, "25", "20.000", 10016, 200000000},  // playback: at most 20 s
        {1117, "-1", "0.000", 10016, 0},           //   and at least 0
        {1117, "2.5", "2.500", 10016, 25000000},
        {1118, "0", "0.160", 10017, 1600000},      // slack: at least four frames
        {1118, "7", "1.000", 10017, 10000000},     //   and at most 1 s
        {1118, "0.5", "0.500", 10017, 5000000},
        {1121, "1", "1.000", 10011, 100},          // delay: 25 frames
        {1121, "9", "5.000", 10011, 500},          //   at most 5 s
        {1121, "0.52", "0.520", 10011, 13},        //   13 frames
        {1121, "x", "0.000", 10011, 0},            //   not a number: 0
    };
    // Collected during the dialog and compared afterwards, so one wrong value does not stop the
    // remaining cases.
    std::vector<std::string> shown;
    std::vector<LONGLONG> stored;
    Driver d([&](Driver& dr, DWORD thread) {
        HWND sync = waitForDialog(thread, "Times");
        if (!dr.expect(sync != nullptr, "sheet shown"))
            return;
        HWND in = pageWith(sync, 0, 1130);
        // loadPorts does not write the free-wheel metric. The box is clicked only if it is clear,
        // since a click on a checked one would disable the two time fields.
        if (!checked(in, 1095))
            click(item(in, 1095));
        dr.expect(waitFor([&] { return enabled(in, 1117); }), "free-wheel on");
        // The cases share one sheet and run in order. The values expected for one field differ
        // from case to case, so each Apply has something new to take over.
        for (const Case& c : cases) {
            typeInto(item(in, c.edit), c.typed);
            if (!waitFor([&] { return enabled(sync, kApply); })) {
                // Gathers what helps to explain why Apply did not light up: the focused control,
                // the saved slack and the spinner's own minimum and position. The case then goes
                // on, and the later checks may fail as well.
                GUITHREADINFO gi{};
                gi.cbSize = sizeof gi;
                GetGUIThreadInfo(thread, &gi);
                t->SaveSyncSettings();
                Store st("MTC Input");
                dr.fail(std::string("typed ") + c.typed + ": Apply stays off; the edit shows " + text(in, c.edit) +
                        ", the focus is on " + std::to_string(GetDlgCtrlID(gi.hwndFocus)) + " slack " +
                        std::to_string(st.binary(10017)) + " min " +
                        std::to_string(SendMessageA(item(in, 1134), YQCM_GETMIN, 0, 0)) + " pos " +
                        std::to_string(SendMessageA(item(in, 1134), YQCM_GETPOS, 0, 0)));
            }
            click(item(sync, kApply));
            dr.expect(waitFor([&] { return !enabled(sync, kApply); }), std::string("applied ") + c.typed);
            // Read once Apply is done, when the field shows the limited value in its three-decimal
            // form and no longer the typed text.
            shown.push_back(text(in, c.edit));
            t->SaveSyncSettings();
            Store s("MTC Input");
            // Puts the delay's seconds and frames into one number. 0.52 s at 25 fps is 0.52 / 0.04
            // = 13 frames, giving 0 * 100 + 13 = 13; 5 s gives 500.
            stored.push_back(c.metric == 10011 ? (LONGLONG)s.dword(10011) * 100 + s.dword(10012) : s.binary(c.metric));
        }
        click(item(sync, IDCANCEL));
    });
    showSheet(t, 0x01, "Times");
    ASSERT_EQ("", d.failures());
    // The Driver may have left early, so the lengths are compared before the index is used on both
    // lists.
    ASSERT_EQ(std::size(cases), shown.size());
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(cases[i].shown, shown[i]) << cases[i].edit << " typed " << cases[i].typed;
        EXPECT_EQ(cases[i].stored, stored[i]) << cases[i].edit << " typed " << cases[i].typed;
    }
}

// At 30 fps the slack spinner steps by four frames (133 ms) and cannot go
// below them nor above one second; switching free-wheel off keeps the times.
TEST_F(SyncGeneratorPages, SlackSpinnerStepsByFourFramesWithinItsRange)
{
    loadPorts(YQSMPTE_30);
    std::vector<std::string> steps;
    std::string afterOff;
    Driver d([&](Driver& dr, DWORD thread) {
        HWND sync = waitForDialog(thread, "Slack");
        if (!dr.expect(sync != nullptr, "sheet shown"))
            return;
        HWND in = pageWith(sync, 0, 1130);
        if (!checked(in, 1095))
            click(item(in, 1095));
        dr.expect(waitFor([&] { return enabled(in, 1134); }), "free-wheel on");
        HWND spin = item(in, 1134);
        // Starts between two steps. The first step down would reach 0.200 - 0.133 = 0.067 and is
        // held at 0.133.
        typeInto(item(in, 1118), "0.2");
        // Down twice (the second stops at four frames), then up eight times
        // (the last ones stop at one second).
        for (int i = 0; i < 10; ++i) {
            clickSpinner(spin, i >= 2);
            // Some clicks leave the text as it was, so there is no change to wait for. flush makes
            // sure that the click has been handled before the text is read.
            flush(item(in, 1118));
            steps.push_back(text(in, 1118));
        }
        click(item(in, 1095));
        dr.expect(waitFor([&] { return !enabled(in, 1118); }), "free-wheel off disables the slack");
        click(item(sync, kApply));
        dr.expect(waitFor([&] { return !enabled(sync, kApply); }), "applied");
        // The click brings back the enabled field to show that it still has its time. This change
        // is not applied: the Cancel below drops it, and the store keeps free-wheel off.
        click(item(in, 1095));
        waitFor([&] { return enabled(in, 1118); });
        afterOff = text(in, 1118);
        click(item(sync, IDCANCEL));
    });
    showSheet(t, 0x01, "Slack");
    ASSERT_EQ("", d.failures());
    ASSERT_EQ(S_OK, t->SaveSyncSettings());
    // The step is 133 whole milliseconds, hence 0.399 and not 0.400 after three of them. From
    // 0.931 the next step would give 1.064 and is held at 1.000.
    EXPECT_EQ((std::vector<std::string>{"0.133", "0.133", "0.266", "0.399", "0.532", "0.665", "0.798", "0.931",
                                        "1.000", "1.000"}),
              steps);
    EXPECT_EQ("1.000", afterOff) << "the slack kept while free-wheel was off";
    Store s("MTC Input");
    EXPECT_EQ(0u, s.dword(10015)) << "free-wheel off applied";
    // The spinner's last value, one second, is saved although free-wheel is off.
    EXPECT_EQ(10000000, s.binary(10017)) << "the slack kept";
}

// ---- Radio pairs and the resolution list -----------------------------------------------------

TEST_F(SyncGeneratorPages, RadiosAndTheResolutionListStoreWhatIsChosen)
{
    loadPorts(YQSMPTE_30);
    // Expected contents of two metrics for each radio button. s is the value for start and stop, c
    // the one for every cursor change; page 1 is MTC Output and page 2 is MIDI Clock Output,
    // numbered from 1.
    struct Radio {
        int page, id;
        LONG sMetric, cMetric;
        DWORD s, c;
    } radios[] = {
        {1, 1195, 10009, 10010, 1, 0},    {1, 1196, 10009, 10010, 1, 1},    {1, 1194, 10009, 10010, 0, 0},
        {2, 1197, 10005, 10006, 0, 0},    {2, 1199, 10005, 10006, 0xF2, 1}, {2, 1198, 10005, 10006, 0xF2, 0},
    };
    const DWORD resolutions[] = {2, 4, 8, 16, 32};
    std::vector<std::pair<DWORD, DWORD>> radioStored;
    std::vector<DWORD> resolutionStored, startStored;
    Driver d([&](Driver& dr, DWORD thread) {
        HWND sync = waitForDialog(thread, "Switches");
        if (!dr.expect(sync != nullptr, "sheet shown"))
            return;
        // Applies the pending change and returns the named metrics in the order asked for. It
        // first waits for Apply to light up, as a click on the disabled button would do nothing
        // and the old values would be read.
        auto applyAndRead = [&](const char* store, std::initializer_list<LONG> metrics) {
            dr.expect(waitFor([&] { return enabled(sync, kApply); }), "a change to apply");
            click(item(sync, kApply));
            dr.expect(waitFor([&] { return !enabled(sync, kApply); }), "applied");
            t->SaveSyncSettings();
            Store s(store);
            std::vector<DWORD> v;
            for (LONG m : metrics)
                v.push_back(s.dword(m));
            return v;
        };
        for (const Radio& r : radios) {
            // The sheet holds only the two output pages, so MTC Output is at index 0 here and not
            // at 1 as in the full sheet.
            clickTab(sync, r.page - 1);
            HWND p = pageWith(sync, r.page - 1, r.id);
            click(item(p, r.id));
            dr.expect(waitFor([&] { return checked(p, r.id) && enabled(sync, kApply); }),
                      "radio " + std::to_string(r.id));
            auto v = applyAndRead(r.page == 1 ? "MTC Output" : "MIDI Clock Output", {r.sMetric, r.cMetric});
            radioStored.push_back({v[0], v[1]});
            // Apply may load the page from the transport again, so the button has to be checked
            // after it too.
            dr.expect(checked(p, r.id), "radio " + std::to_string(r.id) + " still shown after Apply");
        }
        clickTab(sync, 0);
        HWND out = pageWith(sync, 0, 1152);
        // Not applied by itself; it goes to the transport with the first resolution below.
        click(item(out, 1150));
        dr.expect(waitFor([&] { return enabled(out, 1152); }), "internal timer on");
        // From the last item upwards, so that every choice is a change.
        for (int i = 4; i >= 0; --i) {
            chooseByKeys(item(out, 1152), i);
            dr.expect(waitFor([&] { return selectedText(out, 1152) == std::to_string(resolutions[i]); }),
                      "resolution item " + std::to_string(i));
            resolutionStored.push_back(applyAndRead("MTC Output", {10013})[0]);
            dr.expectEq(selectedText(out, 1152), std::to_string(resolutions[i]), "shown after Apply");
        }
        clickTab(sync, 1);
        HWND clock = pageWith(sync, 1, 1125);
        for (int i = 0; i < 2; ++i) {
            // The box starts clear because loadPorts stored 0xFB. The first click checks it and
            // gives 0xFA, the second clears it and gives 0xFB.
            click(item(clock, 1125));
            dr.expect(waitFor([&] { return enabled(sync, kApply); }), "Start box clicked");
            startStored.push_back(applyAndRead("MIDI Clock Output", {10004})[0]);
        }
        click(item(sync, IDCANCEL));
    });
    showSheet(t, 0x02 | 0x08, "Switches");
    ASSERT_EQ("", d.failures());
    ASSERT_EQ(std::size(radios), radioStored.size());
    for (size_t i = 0; i < radioStored.size(); ++i)
        EXPECT_EQ(std::make_pair(radios[i].s, radios[i].c), radioStored[i]) << "radio " << radios[i].id;
    EXPECT_EQ((std::vector<DWORD>{32, 16, 8, 4, 2}), resolutionStored);
    EXPECT_EQ((std::vector<DWORD>{0xFA, 0xFB}), startStored) << "Start when checked, Continue when not";
}

}  // namespace

namespace {

// ---- The clock-source page -------------------------------------------------------------------

std::vector<std::string> audioDeviceNames()
{
    // Builds the list in the order the page is expected to use: the internal clock, the outputs,
    // then the inputs. If the audio object cannot be created, the one name left makes the test's
    // size check fail.
    std::vector<std::string> names{"Internal Clock"};
    IAudioClasses* classes = nullptr;
    if (FAILED(YqAudio_CreateAudioObject(reinterpret_cast<void**>(&classes))))
        return names;
    // Takes over the reference that Next handed out and releases it. The flag has to match the
    // kind of device, since it decides which interface the pointer is cast back to.
    auto add = [&](IUnknown* d, bool output) {
        WCHAR w[32] = {};
        if (output)
            static_cast<IAudioOutputDevice*>(d)->GetName(w);
        else
            static_cast<IAudioInputDevice*>(d)->GetName(w);
        char a[64] = {};
        // One byte less than the buffer is offered. As the array starts zeroed, the name ends with
        // a terminator in any case.
        WideCharToMultiByte(CP_ACP, 0, w, -1, a, sizeof a - 1, nullptr, nullptr);
        names.push_back(a);
        d->Release();
    };
    IEnumAudioOutputDevices* outs = nullptr;
    if (SUCCEEDED(classes->EnumOutputs(&outs))) {
        IAudioOutputDevice* o = nullptr;
        // Next gives one device at a time and something other than S_OK at the end of the list.
        while (outs->Next(1, &o, nullptr) == S_OK && o)
            add(o, true);
        outs->Release();
    }
    IEnumAudioInputDevices* ins = nullptr;
    if (SUCCEEDED(classes->EnumInputs(&ins))) {
        IAudioInputDevice* i = nullptr;
        while (ins->Next(1, &i, nullptr) == S_OK && i)
            add(i, false);
        ins->Release();
    }
    classes->Release();
    return names;
}

// The internal clock or an audio device, and the switches that only a
// device without the internal-clock box offers; the choice outlives the
// sheet with the transport.
TEST(ClockSourcePage, ChoosingADeviceOffersItsSwitches)
{
    NEED_DISPLAY();
    InitCommonControls();
    const std::vector<std::string> names = audioDeviceNames();
    ASSERT_GE(names.size(), 2u) << "the wave class always has an output";
    IYQTransport* t = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
    DWORD period = 4;
    // Opened for audio playback without any MIDI, which is enough for the clock-source page.
    ASSERT_EQ(S_OK, t->Open(&period, 20, YQRUN_AUDIOPLAY, nullptr, 0));
    // Shows the one page of flag 0x10 in its own sheet and calls the body once the device list is
    // there. Each call asks the transport for new pages, so a second call shows what the transport
    // has kept and not what the old window held.
    auto show = [&](const std::function<void(Driver&, HWND, HWND)>& body) {
        Collected c;
        ASSERT_EQ(S_OK, t->AddPropertyPages(Collected::add, (LPARAM)&c, 0x10));
        ASSERT_EQ(1u, c.pages.size());
        Driver d([&](Driver& dr, DWORD thread) {
            HWND sheet = waitForDialog(thread, "Clock");
            if (!dr.expect(sheet != nullptr, "sheet shown"))
                return;
            dr.expectEq(tabTitle(sheet, 0), "Clock Source", "the page's title");
            body(dr, sheet, pageWith(sheet, 0, 1098));
        });
        PROPSHEETHEADERA h{};
        h.dwSize = sizeof h;
        h.pszCaption = "Clock";
        h.nPages = (UINT)c.pages.size();
        h.phpage = c.pages.data();
        PropertySheetA(&h);
        EXPECT_EQ("", d.failures());
    };
    const int others[] = {1122, 1123, 1124};
    show([&](Driver& dr, HWND sheet, HWND page) {
        dr.expect(comboItems(page, 1098) == names, "the internal clock, then every output and input");
        dr.expectEq(selectedText(page, 1098), "Internal Clock", "the internal clock at first");
        dr.expect(enabled(page, 1129) && !checked(page, 1129), "the internal-clock box");
        for (int id : others)
            dr.expect(!enabled(page, id) && !checked(page, id), "no switches without a device");
        // Item 1 is names[1], the first device after the internal clock; the second sheet looks
        // for the same name.
        chooseByKeys(item(page, 1098), 1);
        dr.expect(waitFor([&] { return enabled(page, 1122) && enabled(sheet, kApply); }),
                  "a device offers its switches and enables Apply");
        click(item(page, 1123));
        dr.expect(waitFor([&] { return checked(page, 1123); }), "a switch on");
        dr.expectEq(guitest::shoot(sheet, "clocksource_device", {1098, 1129, 1122, 1123, 1124}), "",
                    "the page with a device");
        // The box stays available with a device chosen. Checking it disables the switches and also
        // clears the one that was just set.
        click(item(page, 1129));
        dr.expect(waitFor([&] {
                      return checked(page, 1129) && !enabled(page, 1122) && !enabled(page, 1123) &&
                             !checked(page, 1123);
                  }),
                  "the internal-clock box takes the switches away");
        // Cleared again before Apply, so that the device is applied with its switches on offer, as
        // the second sheet expects.
        click(item(page, 1129));
        dr.expect(waitFor([&] { return !checked(page, 1129) && enabled(page, 1123); }), "and gives them back");
        click(item(sheet, kApply));
        dr.expect(waitFor([&] { return !enabled(sheet, kApply); }), "applied");
        click(item(sheet, IDOK));
    });
    show([&](Driver& dr, HWND, HWND page) {
        dr.expectEq(selectedText(page, 1098), names[1], "the device chosen before");
        dr.expect(enabled(page, 1122) && !checked(page, 1129), "its switches offered");
        // The body is not given a use for the sheet handle here; the parent of the page is the
        // sheet, and the posted command closes it like its Cancel button.
        PostMessageA(GetParent(page), WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(S_OK, t->Close());
    // The last reference goes here, so neither of the two sheets has left one behind.
    EXPECT_EQ(0u, t->Release());
}

}  // namespace

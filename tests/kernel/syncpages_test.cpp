// Tests of the transport's sync pages as a user sees them: the Sync page
// in a property sheet, with the MIDI ports this system has (none) and with
// the ports of the test MIDI driver class, its Default All and its context
// help; the generator pages of a transport without the generators they edit.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "talunk.h"
#include "dialogdriver.h"
#include "display_check.h"
#include "midifixture.h"

namespace {

using dialogtest::comboItems;
using dialogtest::Driver;
using dialogtest::waitFor;
using dialogtest::waitForDialog;

constexpr int kApply = 0x3021;  // the property sheet's Apply button

// Gathers the pages a transport offers. AddPropertyPages hands the LPARAM back to add with each
// page, which is how the static callback finds its object; TRUE tells the caller the page was
// taken.
struct Collected {
    std::vector<HPROPSHEETPAGE> pages;
    static BOOL CALLBACK add(HPROPSHEETPAGE page, LPARAM value)
    {
        reinterpret_cast<Collected*>(value)->pages.push_back(page);
        return TRUE;
    }
};

// What the transport's host hears of context help.
struct HelpLog {
    int requests = 0;
    const HELPINFO* help = nullptr;
    std::vector<DWORD> table;
    static HRESULT CALLBACK callback(IYQTransport*, DWORD code, DWORD*, DWORD_PTR user, LONGLONG* position, HRESULT)
    {
        HelpLog* log = reinterpret_cast<HelpLog*>(user);
        if (code == YQTE_HELP && position) {
            // For a help request the position argument is not a time: it points to two pointers,
            // first the HELPINFO, then the help table.
            void** record = reinterpret_cast<void**>(position);
            ++log->requests;
            // Only the address is kept, for comparing while the sender's HELPINFO still exists.
            // The table is copied, so it can be read after the callback has returned.
            log->help = static_cast<const HELPINFO*>(record[0]);
            log->table.clear();
            // The table is made of pairs of control id and help id and ends at a pair of zeros. A
            // pair with one zero in it does not end it.
            for (const DWORD* p = static_cast<const DWORD*>(record[1]); p[0] || p[1]; p += 2) {
                log->table.push_back(p[0]);
                log->table.push_back(p[1]);
            }
        }
        return S_OK;
    }
};

bool enabled(HWND page, int id)
{
    // An id the window lacks gives a null handle, which also counts as not enabled.
    return IsWindowEnabled(GetDlgItem(page, id)) != FALSE;
}

class SyncPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        NEED_DISPLAY();
        InitCommonControls();
        ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
        DWORD period = 4;
        // The address of help travels as the user value and comes back in HelpLog::callback, so
        // the log must live as long as the transport is open. Both are members of the fixture.
        ASSERT_EQ(S_OK, t->Open(&period, 20, 0x0C000000, HelpLog::callback, reinterpret_cast<DWORD_PTR>(&help)));
    }
    void TearDown() override
    {
        // TearDown also runs when SetUp stopped early, and then there may be no transport to
        // close.
        if (!t)
            return;
        t->Close();
        // A count of zero shows that no page kept a reference to the transport after its sheet was
        // gone.
        EXPECT_EQ(0u, t->Release());
    }
    // Shows the pages of the flags in a modal sheet while the driver works on it.
    INT_PTR showSheet(DWORD flags, const char* caption)
    {
        Collected c;
        EXPECT_EQ(S_OK, t->AddPropertyPages(Collected::add, (LPARAM)&c, flags));
        EXPECT_FALSE(c.pages.empty());
        PROPSHEETHEADERA h{};
        h.dwSize = sizeof h;
        h.pszCaption = caption;
        h.nPages = (UINT)c.pages.size();
        // With no PSH_PROPSHEETPAGE in dwFlags, the sheet reads this as an array of page handles,
        // not of page structures. The sheet destroys the pages itself, so nothing here frees them.
        h.phpage = c.pages.data();
        // Blocks until the sheet is closed. The driver must therefore exist before this call, and
        // it finds the sheet by the caption.
        return PropertySheetA(&h);
    }
    IYQTransport* t = nullptr;
    HelpLog help;
};

TEST_F(SyncPages, SyncPageListsTheMidiPortsThereAre)
{
    // This system has no MIDI ports: every device list holds only "(None)".
    const UINT inputs = midiInGetNumDevs(), outputs = midiOutGetNumDevs();
    Driver driver([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Preferences");
        if (!d.expect(sheet != nullptr, "sheet shown"))
            return;
        // The controls belong to the page window and the Apply button to the sheet, so the checks
        // below need both handles.
        HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        d.expect(inputs == 0 && outputs == 0, "the test system has no MIDI ports");
        // 1106 and 1108 list output ports, for time code and for the clock; 1167 lists input
        // ports.
        for (int list : {1106, 1108, 1167}) {
            const std::string which = "list " + std::to_string(list);
            d.expect(comboItems(page, list) == std::vector<std::string>{"(None)"}, which + " holds only (None)");
            d.expect(SendDlgItemMessageA(page, list, CB_GETCURSEL, 0, 0) == 0, which + " selects (None)");
        }
        d.expect(comboItems(page, 1094).empty(), "no input rates without an input device");
        d.expect(!enabled(page, 1094) && !enabled(page, 1165), "the input rate is disabled");
        d.expect(comboItems(page, 1095) == std::vector<std::string>{"(None)"}, "the output rate list holds (None)");
        // Unlike the device lists, this one holds an entry without selecting it, so CB_GETCURSEL
        // gives CB_ERR and not 0.
        d.expect(SendDlgItemMessageA(page, 1095, CB_GETCURSEL, 0, 0) == CB_ERR, "and selects nothing");
        d.expect(!enabled(page, 1095) && !enabled(page, 1166), "the output rate is disabled");
        d.expect(!enabled(page, 1168), "Advanced needs a device");
        d.expectEq(guitest::shoot(sheet, "syncpage",
                                  {1171, 1106, 1166, 1095, 1173, 1108, 1169, 1167, 1165, 1094, 1168, 1179}),
                   "", "Sync page as shown");

        // The generators start with settings of their own; once the page holds
        // its defaults (Default All, applied), Default All changes nothing:
        // Apply stays off.
        d.expect(!enabled(sheet, kApply), "Apply is off at first");
        // The same message a click on the button would send. SendMessageA returns only when the
        // page has handled it, so the state can be checked on the next line without waiting.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(1179, BN_CLICKED), (LPARAM)GetDlgItem(page, 1179));
        SendMessageA(sheet, WM_COMMAND, MAKEWPARAM(kApply, BN_CLICKED), (LPARAM)GetDlgItem(sheet, kApply));
        d.expect(!enabled(sheet, kApply), "Apply is off once applied");
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(1179, BN_CLICKED), (LPARAM)GetDlgItem(page, 1179));
        d.expect(!enabled(sheet, kApply), "Default All sent no PSM_CHANGED");
        d.expect(comboItems(page, 1106) == std::vector<std::string>{"(None)"}, "lists filled again");

        // Context help reaches the host with the page's table.
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iCtrlId = 1106;
        info.hItemHandle = GetDlgItem(page, 1106);
        SendMessageA(page, WM_HELP, 0, (LPARAM)&info);
        // The request has already reached the log, as the send above was synchronous, and info is
        // still alive on this stack, so comparing its address is valid.
        d.expect(help.requests == 1 && help.help == &info, "help request relayed");
        // 24 values are 12 pairs, as many as the controls in the screenshot list above. The first
        // two pairs are 1171 with 110 and 1106 with 111.
        d.expect(help.table.size() == 24 && help.table[0] == 1171 && help.table[1] == 110 && help.table[2] == 1106 &&
                     help.table[3] == 111,
                 "the page's help table");
        // Posted, not sent, so the driver does not wait on a sheet that is closing. This ends the
        // modal loop and lets showSheet return.
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    showSheet(0x40, "Preferences");
    // The driver gathers its failures as text while the sheet is up; the test reports them here,
    // once the sheet has closed.
    EXPECT_EQ("", driver.failures());
    DWORD state = 0;
    t->GetState(&state);
    EXPECT_EQ(0u, state & 0xF70000) << "nothing was switched on by closing the page";
}

TEST_F(SyncPages, GeneratorPagesWithoutAGeneratorOfferNothingToChange)
{
    Driver driver([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Sync Options");
        if (!d.expect(sheet != nullptr, "sheet shown"))
            return;
        HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        // Ids are unique only within a page: 1095 is a switch here but the output rate list on the
        // Sync page, and 1150 is on both pages that follow. Each lookup must go to the right page
        // window.
        for (int id : {1130, 1095, 1116, 1118, 1134, 1115, 1117, 1133, 1160, 1121, 1135})
            d.expect(!enabled(page, id), "MTC Input control " + std::to_string(id) + " is disabled");
        d.expect(IsDlgButtonChecked(page, 1130) == BST_UNCHECKED && IsDlgButtonChecked(page, 1095) == BST_UNCHECKED,
                 "and its switches unchecked");
        d.expectEq(guitest::shoot(sheet, "syncpage_mtcinput", {1130, 1095, 1116, 1118, 1134, 1115, 1117, 1133, 1160,
                                                                1121, 1135}),
                   "", "MTC Input page as shown");
        SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
        // The current page is asked for again on each try, since its window changes with the
        // selection. 1152 is not among the controls checked on the first page, so finding it shows
        // that the second one is up.
        d.expect(waitFor([&] { return GetDlgItem((HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 1152); }),
                 "MTC Output page");
        page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        for (int id : {1150, 1151, 1152, 1194, 1195, 1196})
            d.expect(!enabled(page, id), "MTC Output control " + std::to_string(id) + " is disabled");
        d.expect(comboItems(page, 1152).empty(), "no resolutions without the internal timer");
        d.expectEq(guitest::shoot(sheet, "syncpage_mtcoutput", {1150, 1151, 1152, 1194, 1195, 1196}), "",
                   "MTC Output page as shown");
        SendMessageA(sheet, PSM_SETCURSEL, 2, 0);
        d.expect(waitFor([&] { return GetDlgItem((HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0), 1125); }),
                 "MIDI Clock Output page");
        // The handle taken before the switch still names the MTC Output page, so it has to be
        // fetched anew.
        page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        for (int id : {1125, 1150, 1175, 1197, 1198, 1199}) {
            d.expect(!enabled(page, id), "MIDI Clock control " + std::to_string(id) + " is disabled");
            d.expect(IsDlgButtonChecked(page, id) == BST_UNCHECKED, "and unchecked");
        }
        d.expectEq(guitest::shoot(sheet, "syncpage_midiclock", {1125, 1150, 1175, 1197, 1198, 1199}), "",
                   "MIDI Clock Output page as shown");
        // Apply hands nothing back and keeps the sheet usable.
        PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    });
    // These flags give the pages in the order the driver visits them: MTC Input at index 0, MTC
    // Output at 1 and MIDI Clock Output at 2.
    showSheet(0x01 | 0x02 | 0x08, "Sync Options");
    EXPECT_EQ("", driver.failures());
}

// "(None)" and then the names the MIDI classes give their ports, in order.
template <class Enum, class Device> std::vector<std::string> expectedList(Enum* e, bool output)
{
    // Device can't be deduced from the arguments, so callers name both types. The function takes
    // over the enumerator and releases it at the end, along with each device once its name is
    // read.
    std::vector<std::string> names{"(None)"};
    Device* d = nullptr;
    while (e->Next(1, &d, nullptr) == S_OK && d) {
        LONG number = 0;
        d->GetParam(0, &number);
        // A device whose parameter 0 is -1 is left out. As number starts at 0, a call that leaves
        // it alone keeps the device in the list.
        if (number != -1)
            names.push_back(deviceName(d, output));
        d->Release();
    }
    e->Release();
    return names;
}

TEST(SyncPageMidiPorts, ListsThePortsOfTheMidiClasses)
{
    NEED_DISPLAY();
    InitCommonControls();
    // COM has to be up before the MIDI classes are created, and it is shut down only after the
    // last Release at the end of the test.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TestMidiDriver driver;
    ASSERT_TRUE(driver.load());
    // Two output ports and three input ports. The counts differ, so lists filled from the wrong
    // direction would not match.
    driver.configure(2, 3);
    ASSERT_TRUE(driver.registerClass());

    IMIDIClasses* classes = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateMIDIObject(reinterpret_cast<void**>(&classes)));
    IEnumMIDIInputDevices* ins = nullptr;
    IEnumMIDIOutputDevices* outs = nullptr;
    ASSERT_EQ(S_OK, classes->EnumInputDevices(&ins));
    ASSERT_EQ(S_OK, classes->EnumOutputDevices(&outs));
    const auto inputs = expectedList<IEnumMIDIInputDevices, IMIDIInputDevice>(ins, false);
    const auto outputs = expectedList<IEnumMIDIOutputDevices, IMIDIOutputDevice>(outs, true);
    // The expected names are plain strings by now, so the enumeration objects can go before the
    // transport makes its own.
    classes->Release();
    EXPECT_EQ(4u, inputs.size()) << "(None) and the driver's three input ports";
    EXPECT_EQ(3u, outputs.size()) << "(None) and the driver's two output ports";

    IYQTransport* t = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
    DWORD period = 4;
    ASSERT_EQ(S_OK, t->Open(&period, 20, YQRUN_MIDIIN | YQRUN_MIDIOUT, nullptr, 0));
    // The class is registered only while the transport opens. The page is made afterwards and must
    // still list the ports, so it can't depend on the registration being there.
    driver.unregisterClass();
    Collected c;
    ASSERT_EQ(S_OK, t->AddPropertyPages(Collected::add, (LPARAM)&c, 0x40));
    ASSERT_EQ(1u, c.pages.size());

    Driver d([&](Driver& dr, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Preferences");
        if (!dr.expect(sheet != nullptr, "sheet shown"))
            return;
        HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        dr.expect(comboItems(page, 1167) == inputs, "the input ports");
        dr.expect(comboItems(page, 1106) == outputs, "the output ports for time code");
        dr.expect(comboItems(page, 1108) == outputs, "the output ports for the clock");
        for (int list : {1106, 1108, 1167})
            dr.expect(SendDlgItemMessageA(page, list, CB_GETCURSEL, 0, 0) == 0, "no device chosen yet");
        dr.expectEq(guitest::shoot(sheet, "syncpage_midiports", {1106, 1108, 1167, 1179}), "", "as shown");
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.pszCaption = "Preferences";
    h.nPages = (UINT)c.pages.size();
    h.phpage = c.pages.data();
    // Returns once the driver has posted IDCANCEL; only then is the transport closed, as the page
    // works on it while the sheet is up.
    PropertySheetA(&h);
    EXPECT_EQ("", d.failures());
    EXPECT_EQ(S_OK, t->Close());
    EXPECT_EQ(0u, t->Release());
    CoUninitialize();
}

TEST(SyncPageMidiPorts, ChoosingAPortTakesItFromTheOtherOutputListAndApplyConfiguresTheGenerator)
{
    NEED_DISPLAY();
    InitCommonControls();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TestMidiDriver driver;
    ASSERT_TRUE(driver.load());
    // Two outputs are needed here: when time code takes one, the clock's list still has the other
    // to offer.
    driver.configure(2, 1);
    ASSERT_TRUE(driver.registerClass());
    IYQTransport* t = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
    DWORD period = 4;
    ASSERT_EQ(S_OK, t->Open(&period, 20, YQRUN_MIDIIN | YQRUN_MIDIOUT, nullptr, 0));
    driver.unregisterClass();
    EXPECT_NE(S_OK, t->CanGenerateSync(1)) << "no time code device yet";
    Collected c;
    ASSERT_EQ(S_OK, t->AddPropertyPages(Collected::add, (LPARAM)&c, 0x40));
    Driver d([&](Driver& dr, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Preferences");
        if (!dr.expect(sheet != nullptr, "sheet shown"))
            return;
        HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        const std::vector<std::string> before = comboItems(page, 1108);
        dr.expect(before.size() == 3, "(None) and two ports for the clock");
        // The user picks the first port for time code.
        SendDlgItemMessageA(page, 1106, CB_SETCURSEL, 1, 0);
        // Setting the selection by message sends no CBN_SELCHANGE, so the notice a user's choice
        // would cause is sent by hand. Without it the page would not learn of the choice.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(1106, CBN_SELCHANGE), (LPARAM)GetDlgItem(page, 1106));
        const std::string chosen = comboItems(page, 1106)[1];
        const std::vector<std::string> clock = comboItems(page, 1108);
        // The clock's list goes from three entries to two: "(None)" and the port that was not
        // picked.
        dr.expect(clock.size() == 2 && clock[1] != chosen, "the chosen port left the clock's list");
        dr.expect(enabled(page, 1095) && comboItems(page, 1095).size() == 5, "the five frame rates");
        dr.expect(enabled(page, 1168), "Advanced with a device");
        dr.expect(enabled(sheet, kApply), "the choice enables Apply");
        dr.expectEq(guitest::shoot(sheet, "syncpage_chosen", {1106, 1095, 1108, 1168}), "", "as shown");
        PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(kApply, BN_CLICKED), (LPARAM)GetDlgItem(sheet, kApply));
        // Apply was posted, so its effect comes at some later moment and is polled for.
        // CanGenerateSync(1) was not S_OK before the sheet opened, which makes the change to S_OK
        // proof of the Apply.
        dr.expect(waitFor([&] { return t->CanGenerateSync(1) == S_OK; }), "Apply gave the generator its device");
        // Default All takes the device away again: a change.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(1179, BN_CLICKED), (LPARAM)GetDlgItem(page, 1179));
        // In the first test a Default All after an applied one left Apply off; here a chosen
        // device has been applied, so the defaults differ from it.
        dr.expect(enabled(sheet, kApply), "Default All changed something");
        dr.expect(SendDlgItemMessageA(page, 1106, CB_GETCURSEL, 0, 0) == 0, "(None) again");
        dr.expect(comboItems(page, 1108).size() == 3, "both ports for the clock again");
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.pszCaption = "Preferences";
    h.nPages = (UINT)c.pages.size();
    h.phpage = c.pages.data();
    PropertySheetA(&h);
    EXPECT_EQ("", d.failures());
    // Default All had changed the page only, without another Apply, so cancelling drops it and the
    // generator keeps its device.
    EXPECT_EQ(S_OK, t->CanGenerateSync(1)) << "Cancel after Apply keeps what was applied";
    EXPECT_EQ(S_OK, t->Close());
    EXPECT_EQ(0u, t->Release());
    CoUninitialize();
}

}  // namespace

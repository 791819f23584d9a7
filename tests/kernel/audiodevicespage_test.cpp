// Tests of the wave devices' "General" page as a user sees it: in the
// audio classes' own sheet and in the transport's preferences, with its
// device lines, the bias trackbar moved by a key, Apply and Cancel, and
// context help reaching the host.
#include <windows.h>
#include <commctrl.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>
#include "talunk.h"
#include "dialogdriver.h"
#include "display_check.h"

namespace {

using dialogtest::Driver;
using dialogtest::tabTitle;
using dialogtest::waitFor;
using dialogtest::waitForDialog;

constexpr int kList = 1134, kInterpolate = 1099, kBias = 1077, kBiasText = 1176, kNoPreroll = 1163;
constexpr int kApply = 0x3021;

// The last byte is kept out of the conversion and stays zero, so the text is terminated. The
// device names passed in come from 32-character buffers and fit.
std::string narrow(const WCHAR* w)
{
    char s[128] = {};
    WideCharToMultiByte(CP_ACP, 0, w, -1, s, sizeof s - 1, nullptr, nullptr);
    return s;
}

// LB_GETTEXT is given no buffer size, so each line must be shorter than 128 bytes. If the list is
// missing, the count is 0 and the result is empty.
std::vector<std::string> listLines(HWND page)
{
    std::vector<std::string> lines;
    LRESULT n = SendDlgItemMessageA(page, kList, LB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        char text[128] = {};
        SendDlgItemMessageA(page, kList, LB_GETTEXT, (WPARAM)i, (LPARAM)text);
        lines.push_back(text);
    }
    return lines;
}

// Each tab has its own window, so the handle must be fetched again after switching tabs.
HWND currentPage(HWND sheet)
{
    return (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

// A control that does not exist counts as disabled, since IsWindowEnabled returns FALSE for a null
// window.
bool enabled(HWND page, int id)
{
    return IsWindowEnabled(GetDlgItem(page, id)) != FALSE;
}

// Help requests the audio classes pass to their callback.
struct HelpLog {
    int requests = 0;
    std::vector<DWORD> table;
    // Reads the second pointer of the record as a list of DWORD pairs that ends with a pair of
    // zeros. The pairs are copied, so the table can be compared after the sheet has closed; a
    // later request replaces them, while the count goes on.
    void take(void* data)
    {
        void** record = static_cast<void**>(data);
        ++requests;
        table.clear();
        for (const DWORD* p = static_cast<const DWORD*>(record[1]); p[0] || p[1]; p += 2) {
            table.push_back(p[0]);
            table.push_back(p[1]);
        }
    }
    static LRESULT CALLBACK classes(IAudioClasses*, DWORD event, DWORD_PTR user, void* data)
    {
        if (event == 16)
            reinterpret_cast<HelpLog*>(user)->take(data);
        return 1;
    }
    // The transport hands over the same record through its position parameter, so the pointer is
    // passed on as it is and not read as a time.
    static HRESULT CALLBACK transport(IYQTransport*, DWORD code, DWORD*, DWORD_PTR user, LONGLONG* position, HRESULT)
    {
        if (code == YQTE_HELP && position)
            reinterpret_cast<HelpLog*>(user)->take(position);
        return S_OK;
    }
};

// Pairs of control id and help id in the order of the page's table. The bias trackbar and its text
// share help id 102.
const std::vector<DWORD> kHelpTable{1134, 100, 1099, 101, 1176, 102, 1077, 102, 1163, 104};

class AudioDevicesPage : public ::testing::Test {
protected:
    void SetUp() override
    {
        NEED_DISPLAY();
        InitCommonControls();
        ASSERT_EQ(S_OK, YqAudio_CreateAudioObject(reinterpret_cast<void**>(&classes)));
        classes->SetCallback(HelpLog::classes, reinterpret_cast<DWORD_PTR>(&help));
        // The lines the page must show: every output, then every input.
        IEnumAudioOutputDevices* outs = nullptr;
        ASSERT_EQ(S_OK, classes->EnumOutputs(&outs));
        IAudioOutputDevice* o = nullptr;
        // Each device fetched is kept in the vector and owned by the fixture until TearDown. The
        // order matters: expected lists all outputs before the inputs, as the page does.
        while (outs->Next(1, &o, nullptr) == S_OK) {
            WCHAR name[32];
            o->GetName(name);
            expected.push_back("Playback: " + narrow(name));
            outputs.push_back(o);
        }
        outs->Release();
        IEnumAudioInputDevices* ins = nullptr;
        ASSERT_EQ(S_OK, classes->EnumInputs(&ins));
        IAudioInputDevice* i = nullptr;
        while (ins->Next(1, &i, nullptr) == S_OK) {
            WCHAR name[32];
            i->GetName(name);
            expected.push_back("Record: " + narrow(name));
            inputs.push_back(i);
        }
        ins->Release();
        // The tests use outputs[0] without a check of their own.
        ASSERT_FALSE(outputs.empty()) << "the wave class always has an output (a null one at least)";
    }
    void TearDown() override
    {
        // The devices go before the classes object, whose count must then reach 0. googletest
        // calls TearDown even if SetUp failed, hence the null check below.
        for (auto* o : outputs)
            o->Release();
        for (auto* i : inputs)
            i->Release();
        if (classes) {
            EXPECT_EQ(0u, classes->Release());
        }
    }
    LONG bias(IAudioOutputDevice* d)
    {
        // 99 lies outside the -64 to 64 that the tests expect, so a GetParam that writes nothing
        // shows up as a mismatch.
        LONG v = 99;
        d->GetParam(65, &v);
        return v;
    }
    IAudioClasses* classes = nullptr;
    HelpLog help;
    std::vector<std::string> expected;
    std::vector<IAudioOutputDevice*> outputs;
    std::vector<IAudioInputDevice*> inputs;
};

TEST_F(AudioDevicesPage, BiasMovedToTheMinimumIsAppliedToTheDevice)
{
    IAudioOutputDevice* first = outputs[0];
    ASSERT_EQ(0, bias(first));
    // The driver must exist before ShowPropertySheet is called, because that call is busy with the
    // sheet until the driver closes it.
    Driver driver([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Advanced Audio Preferences");
        if (!d.expect(sheet != nullptr, "sheet shown"))
            return;
        HWND page = currentPage(sheet);
        d.expectEq(tabTitle(sheet, 0), "General", "the page's title");
        d.expect(listLines(page) == expected, "one line per device, playback first");
        d.expect(SendDlgItemMessageA(page, kList, LB_GETCURSEL, 0, 0) == 0, "the first line is selected");
        d.expect(enabled(page, kInterpolate) && enabled(page, kNoPreroll), "a playback device's switches");
        d.expectEq(dialogtest::itemText(page, kBiasText), "0", "the bias shown");
        d.expectEq(guitest::shoot(sheet, "audiodevicespage", {kList, kInterpolate, kBias, kBiasText, kNoPreroll}),
                   "", "General page as shown");

        // Home on the focused trackbar moves it to its minimum.
        HWND trackbar = GetDlgItem(page, kBias);
        // The last argument follows the WM_KEYDOWN layout: repeat count 1 and scan code 0x47 for
        // Home. The release adds the two top bits for a key that was down and is going up.
        PostMessageA(trackbar, WM_KEYDOWN, VK_HOME, 0x00470001);
        PostMessageA(trackbar, WM_KEYUP, VK_HOME, 0xC0470001);
        // Posted messages are handled later by the sheet's thread, so the effect is polled for
        // instead of read at once.
        d.expect(waitFor([&] { return dialogtest::itemText(page, kBiasText) == "-64"; }), "the bias shows -64");
        d.expect(enabled(sheet, kApply), "the change enables Apply");
        // The text has already changed, yet the device must still report 0; this tells the page's
        // own state from what Apply writes.
        d.expect(bias(first) == 0, "nothing reaches the device before Apply");
        PostMessageA(sheet, WM_COMMAND, MAKEWPARAM(kApply, BN_CLICKED), (LPARAM)GetDlgItem(sheet, kApply));
        d.expect(waitFor([&] { return bias(first) == -64; }), "Apply set parameter 65");
        d.expectEq(guitest::shoot(sheet, "audiodevicespage_bias", {kBias, kBiasText}), "", "after the move");

        // A record device has no pre-roll switch.
        if (!inputs.empty()) {
            // Outputs come first in the list, so their number is the index of the first record
            // device.
            SendDlgItemMessageA(page, kList, LB_SETCURSEL, outputs.size(), 0);
            // LB_SETCURSEL sends no notification by itself, so the selection change is reported to
            // the page by hand.
            SendMessageA(page, WM_COMMAND, MAKEWPARAM(kList, LBN_SELCHANGE), (LPARAM)GetDlgItem(page, kList));
            d.expect(!enabled(page, kNoPreroll) && IsDlgButtonChecked(page, kNoPreroll) == BST_UNCHECKED,
                     "pre-roll off for a record device");
        }

        // Context help reaches the host with the page's table.
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iCtrlId = kBias;
        // Sent, not posted: the help callback has run by the time the sheet is told to close.
        SendMessageA(page, WM_HELP, 0, (LPARAM)&info);
        PostMessageA(sheet, WM_COMMAND, IDOK, 0);
    });
    EXPECT_EQ(S_OK, classes->ShowPropertySheet(nullptr));
    EXPECT_EQ("", driver.failures());
    EXPECT_EQ(-64, bias(first));
    EXPECT_EQ(1, help.requests);
    EXPECT_EQ(kHelpTable, help.table);
    // Puts the bias back to 0, the value that both tests of this fixture expect of the first
    // device.
    LONG zero = 0;
    first->SetParam(65, &zero);
}

TEST_F(AudioDevicesPage, CancelAppliesNothing)
{
    IAudioOutputDevice* first = outputs[0];
    DWORD before = 7;
    // Parameter 23 is compared with its own earlier value, not a fixed one, so the test does not
    // depend on the device's setting.
    first->GetParam(23, &before);
    Driver driver([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Advanced Audio Preferences");
        if (!d.expect(sheet != nullptr, "sheet shown"))
            return;
        HWND page = currentPage(sheet);
        PostMessageA(GetDlgItem(page, kInterpolate), BM_CLICK, 0, 0);
        // Waits for Apply before touching the trackbar, so that the click alone must have enabled
        // it.
        d.expect(waitFor([&] { return enabled(sheet, kApply); }), "the click enables Apply");
        // End moves to the other limit, 64. Two changes are now pending in the page, and Cancel
        // has to drop both.
        PostMessageA(GetDlgItem(page, kBias), WM_KEYDOWN, VK_END, 0x004F0001);
        d.expect(waitFor([&] { return dialogtest::itemText(page, kBiasText) == "64"; }), "the bias shows 64");
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    classes->ShowPropertySheet(nullptr);
    EXPECT_EQ("", driver.failures());
    DWORD after = 7;
    first->GetParam(23, &after);
    EXPECT_EQ(before, after);
    EXPECT_EQ(0, bias(first));
}

TEST(AudioDevicesPageInPreferences, TheTransportOffersItBesideTheSyncPage)
{
    NEED_DISPLAY();
    InitCommonControls();
    IYQTransport* t = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&t)));
    HelpLog help;
    DWORD period = 4;
    // The address of help is the user value of the callback, so help has to stay alive until the
    // transport is closed.
    ASSERT_EQ(S_OK, t->Open(&period, 20, YQRUN_AUDIOPLAY, HelpLog::transport, reinterpret_cast<DWORD_PTR>(&help)));
    struct Pages {
        std::vector<HPROPSHEETPAGE> all;
        static BOOL CALLBACK add(HPROPSHEETPAGE p, LPARAM v)
        {
            reinterpret_cast<Pages*>(v)->all.push_back(p);
            // TRUE tells the caller that the page was accepted; ownership of the handle passes to
            // this list.
            return TRUE;
        }
    } pages;
    ASSERT_EQ(S_OK, t->AddPropertyPages(Pages::add, (LPARAM)&pages, 0x40 | 0x20));
    ASSERT_EQ(2u, pages.all.size());
    Driver driver([&](Driver& d, DWORD thread) {
        HWND sheet = waitForDialog(thread, "Preferences");
        if (!d.expect(sheet != nullptr, "sheet shown"))
            return;
        d.expectEq(tabTitle(sheet, 0), "Sync", "first the Sync page");
        d.expectEq(tabTitle(sheet, 1), "General", "then the audio devices");
        // A page's window is created when it is first shown, so the tab is selected before the
        // page is looked up.
        SendMessageA(sheet, PSM_SETCURSEL, 1, 0);
        HWND page = currentPage(sheet);
        d.expect(GetDlgItem(page, kList) != nullptr, "the General page is current");
        HELPINFO info{};
        info.cbSize = sizeof info;
        info.iCtrlId = kList;
        SendMessageA(page, WM_HELP, 0, (LPARAM)&info);
        d.expectEq(guitest::shoot(sheet, "audiodevicespage_preferences", {kList, kBias}), "", "as shown");
        PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    });
    PROPSHEETHEADERA h{};
    h.dwSize = sizeof h;
    h.pszCaption = "Preferences";
    h.nPages = (UINT)pages.all.size();
    h.phpage = pages.all.data();
    // With no flags set, phpage is read as an array of handles and the call is modal. The sheet
    // destroys the pages when it closes, so they are not freed here.
    PropertySheetA(&h);
    EXPECT_EQ("", driver.failures());
    EXPECT_EQ(1, help.requests) << "the page's help reached the host as event 0x40";
    EXPECT_EQ(kHelpTable, help.table);
    // Close comes first, and the count of 0 after Release shows that neither the pages nor the
    // sheet left a reference behind.
    EXPECT_EQ(S_OK, t->Close());
    EXPECT_EQ(0u, t->Release());
}

}  // namespace

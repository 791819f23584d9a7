// The EQ's property page in a property frame as a host shows it: real
// clicks and drags on the band graph move the bands in the filter (across
// for frequency, up and down for gain, with Alt the width, with Ctrl the
// gain alone) and stop at the graph's ends; double clicks switch bands; the
// handle's menu changes type and resets; typed values are read and limited;
// shelves show their slope; and a preset chosen from the page's menu
// refocuses the first band.
#include "gallery.h"

#include <yqcorv1.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "eqdesign.h"
#include "eqgraph.h"
#include "test_paths.h"
#include "test_waveformat.h"
#include "windowcapture.h"

using gallery::Host;
using gallery::Library;
using gallery::text;
using gallery::typeInto;

namespace {

EqParams paramsOf(IYqEqParams* p)
{
    EqParams r{};
    p->GetParams(&r);
    return r;
}

INT32 currentBand(IYqEqParams* p)
{
    INT32 b = -1;
    p->GetCurrentBand(&b);
    return b;
}

// The graph's plot: its whole client area.
SIZE plotOf(HWND graph)
{
    RECT c;
    GetClientRect(graph, &c);
    return SIZE{c.right, c.bottom};
}

// Where a band's handle shows: frequency across a log axis of 20 Hz .. 20 kHz,
// gain from +15 dB at the top to -15 dB at the bottom.
POINT handleOf(HWND graph, const EqParams& p, int band)
{
    SIZE s = plotOf(graph);
    double across = std::log(p.frequency[band] / 20.0) / std::log(1000.0);
    return POINT{LONG(s.cx * across), LONG(s.cy - (p.gain[band] * 0.1 + 15) * s.cy / 30)};
}

double frequencyAt(HWND graph, int x) { return 20 * std::pow(1000.0, double(x) / plotOf(graph).cx); }
double gainAt(HWND graph, int y)
{
    SIZE s = plotOf(graph);
    return -15 + 30.0 * (s.cy - y) / s.cy;
}

void realDoubleClick(HWND control, POINT at)
{
    Host::realClick(control, at);
    Host::realClick(control, at);
}

// A popup menu as it was open: its item texts and check marks, read by a
// thread while the menu shows, which then presses real keys: `downs` times
// Down and Return (none: Escape).
struct MenuSeen {
    std::vector<std::string> texts;
    std::vector<bool> checked, greyed;
    std::vector<UINT> ids;
};

MenuSeen readMenu(int downs, bool submenu)
{
    MenuSeen seen;
    HWND popup = FindWindowA("#32768", nullptr);
    for (DWORD until = GetTickCount() + 5000; !(popup && IsWindowVisible(popup)); popup = FindWindowA("#32768", nullptr)) {
        if (int(until - GetTickCount()) <= 0)
            return seen;
        Sleep(20);
    }
    if (!popup)
        return seen;
    HMENU menu = reinterpret_cast<HMENU>(SendMessageA(popup, 0x01E1 /* MN_GETHMENU */, 0, 0));
    if (menu && submenu)
        menu = GetSubMenu(menu, 0);
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        char t[80] = {};
        GetMenuStringA(menu, UINT(i), t, sizeof t, MF_BYPOSITION);
        UINT state = GetMenuState(menu, UINT(i), MF_BYPOSITION);
        seen.texts.push_back(t);
        seen.checked.push_back((state & MF_CHECKED) != 0);
        seen.greyed.push_back((state & MF_GRAYED) != 0);
        seen.ids.push_back(GetMenuItemID(menu, i));
    }
    std::vector<WORD> keys(size_t(downs > 0 ? downs : 0), WORD(VK_DOWN));
    keys.push_back(downs > 0 ? VK_RETURN : VK_ESCAPE);
    if (submenu)
        keys = {VK_ESCAPE, VK_ESCAPE};
    std::vector<INPUT> presses(keys.size() * 2);
    for (size_t i = 0; i < presses.size(); ++i) {
        presses[i].type = INPUT_KEYBOARD;
        presses[i].ki.wVk = keys[i / 2];
        presses[i].ki.dwFlags = (i & 1) ? KEYEVENTF_KEYUP : 0;
        SendInput(1, &presses[i], sizeof(INPUT));
        Sleep(i & 1 ? 50 : 10);
    }
    // The menu closes; should the keys have gone elsewhere, it is told to.
    DWORD until = GetTickCount() + 3000;
    while (IsWindowVisible(popup) && int(until - GetTickCount()) > 0)
        Sleep(20);
    if (IsWindowVisible(popup))
        PostMessageA(popup, WM_KEYDOWN, VK_ESCAPE, 0);
    return seen;
}

MenuSeen rightClickMenu(HWND graph, POINT at, int downs)
{
    MenuSeen seen;
    std::thread driver([&] { seen = readMenu(downs, false); });
    Host::realClick(graph, at, true);
    Host::pump(100);
    driver.join();
    Host::pump(50);
    return seen;
}

const int kBandControls[] = {4002, 4007, 4038, 4003, 4009, 4036, 4035, 4001, 4008, 4037};

std::string digits(const std::string& s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9')
            d += c;
    return d;
}

struct EqFixture {
    IUnknown* eq = nullptr;
    IYqEqParams* params = nullptr;
    EqFixture()
    {
        CoInitialize(nullptr);
        eq = Library::createFilter(CLSID_CorvEq);
        if (eq)
            eq->QueryInterface(IID_IYqEqParams, reinterpret_cast<void**>(&params));
    }
    ~EqFixture()
    {
        if (params)
            params->Release();
        if (eq)
            eq->Release();
        CoUninitialize();
    }
};

// Shows the EQ's page in a property frame as a host does and runs drive
// there with the filter's parameter interface.
void runEqPage(const std::function<void(IYqEqParams* params, HWND frame, HWND page)>& drive, EqFixture* use = nullptr)
{
    EqFixture own;
    EqFixture& f = use ? *use : own;
    ASSERT_NE(nullptr, f.params);
    Host h(520, 420, "A host of the EQ");
    bool shown = false;
    auto run = [&](HWND frame, HWND page) { drive(f.params, frame, page); };
    EXPECT_EQ(S_OK, gallery::runPropertyFrame(h.window, f.eq, CLSID_CorvEqPage, 4009, run, &shown));
    EXPECT_TRUE(shown) << "the frame showed the page";
}

}  // namespace

TEST(CorvEqPage, ControlsTypedValuesAndShelves)
{
    NEED_DISPLAY();
    runEqPage([](IYqEqParams* params, HWND frame, HWND page) {
        HWND graph = GetDlgItem(page, 4010);
        ASSERT_EQ("YqEQ:Control", guitest::className(graph)) << "the picture is replaced by the band graph";
        SIZE plot = plotOf(graph);
        ASSERT_GT(plot.cx, 200);
        ASSERT_GT(plot.cy, 40);
        // A new EQ: band 0 is a low shelf at 100 Hz, one stage.
        EXPECT_EQ(0, currentBand(params));
        EXPECT_EQ("100", text(page, 4009));
        EXPECT_EQ("0.0", text(page, 4007));
        EXPECT_EQ("6", text(page, 4008)) << "a shelf's slope in dB per octave";
        EXPECT_EQ("&Rolloff (dB/oct):", text(page, 4037));
        EXPECT_EQ(0, SendMessageA(GetDlgItem(page, 4035), CB_GETCURSEL, 0, 0));
        EXPECT_EQ(4, SendMessageA(GetDlgItem(page, 4001), corv::TRK_GETMAX, 0, 0));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(page, 4030));
        EXPECT_EQ(0, SendMessageA(GetDlgItem(page, 4042), corv::TCM2_GETSEL, 0, 0));
        EXPECT_EQ("", guitest::shoot(frame, "corv_eq_page", {4010, 4042, 4003, 4009, 4002, 4007, 4001, 4008, 4030,
                                                             4035, 4036, 4038, {4037, guitest::Fit::none}}));

        // Typed as a user types: a click in the slope's field, its text
        // replaced by 12, a click in the next field: the low shelf gets 2
        // stages.
        HWND slope = GetDlgItem(page, 4008);
        RECT field;
        GetClientRect(slope, &field);
        Host::realClick(slope, POINT{field.right / 2, field.bottom / 2});
        EXPECT_EQ(slope, GetFocus()) << "the click put the caret in the field";
        Host::realKey(VK_HOME);
        {
            gallery::HeldKey shift(VK_SHIFT);
            Host::realKey(VK_END);
        }
        Host::realKey('1');
        Host::realKey('2');
        EXPECT_EQ(1, paramsOf(params).stages[0]) << "nothing is stored while the field has the focus";
        HWND next = GetDlgItem(page, 4009);
        GetClientRect(next, &field);
        Host::realClick(next, POINT{field.right / 2, field.bottom / 2});
        EXPECT_EQ(next, GetFocus());
        EXPECT_EQ(2, paramsOf(params).stages[0]) << "12 dB per octave: two stages";
        EXPECT_EQ("12", text(page, 4008));
        EXPECT_EQ(2, SendMessageA(GetDlgItem(page, 4001), corv::TRK_GETPOS, 0, 0)) << "the slope's trackbar follows";

        // A real click on the handle of band 2 chooses that band everywhere.
        Host::realClick(graph, handleOf(graph, paramsOf(params), 2));
        EXPECT_EQ(2, currentBand(params));
        EXPECT_EQ(2, SendMessageA(GetDlgItem(page, 4042), corv::TCM2_GETSEL, 0, 0)) << "the tab follows";
        EXPECT_EQ(2u, UINT(SendMessageA(graph, corv::EQGM_GETFOCUS, 0, 0)));
        EXPECT_EQ("1,000", text(page, 4009));
        EXPECT_EQ("&Bandwidth (oct):", text(page, 4037));
        EXPECT_EQ(40, SendMessageA(GetDlgItem(page, 4001), corv::TRK_GETMAX, 0, 0));
        EXPECT_EQ("1.0", text(page, 4008));

        // Typed values, read and limited, as the filter stores and the page shows them.
        struct Typed {
            int id;
            const char* text;
            INT32 (*read)(const EqParams& p);
            INT32 stored;
            const char* shown;
        };
        auto typeAll = [&](const auto& table) {
            for (const Typed& t : table) {
                typeInto(page, t.id, t.text);
                EXPECT_EQ(t.stored, t.read(paramsOf(params))) << t.id << " \"" << t.text << "\"";
                EXPECT_EQ(t.shown, text(page, t.id)) << t.id << " \"" << t.text << "\"";
            }
        };
        auto gain = [](const EqParams& p) { return p.gain[2]; };
        auto width = [](const EqParams& p) { return p.width[2]; };
        auto stages = [](const EqParams& p) { return p.stages[2]; };
        auto frequency = [](const EqParams& p) { return p.frequency[2]; };
        const Typed band[] = {{4008, "1.55", width, 15, "1.5"},
                              {4008, "9", width, 40, "4.0"},
                              {4007, "-20", gain, -150, "-Inf."},
                              {4007, "abc", gain, -150, "-Inf."},
                              {4007, "4.56", gain, 45, "4.5"},
                              {4007, "-14.9", gain, -149, "-14.9"},
                              {4009, "25000", frequency, 20000, "20,000"},
                              {4009, "999.6", frequency, 1000, "1,000"},
                              {4009, "", frequency, 1000, "1,000"},
                              {4008, "1.5", width, 15, "1.5"}};
        typeAll(band);
        // Band 2 becomes a low shelf: the third row shows the slope.
        SendMessageA(GetDlgItem(page, 4035), CB_SETCURSEL, 0, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(4035, CBN_SELCHANGE), LPARAM(GetDlgItem(page, 4035)));
        EXPECT_EQ(1, paramsOf(params).bandType[2]);
        EXPECT_EQ("&Rolloff (dB/oct):", text(page, 4037));
        EXPECT_EQ(4, SendMessageA(GetDlgItem(page, 4001), corv::TRK_GETMAX, 0, 0));
        EXPECT_EQ("6", text(page, 4008));
        const Typed shelf[] = {{4008, "12", stages, 2, "12"},
                               {4008, "30", stages, 4, "24"},
                               {4008, "5", stages, 1, "6"},
                               {4008, "18", stages, 3, "18"}};
        typeAll(shelf);
        EXPECT_EQ(15, paramsOf(params).width[2]) << "the band's width stays for when it is a band again";
        EXPECT_EQ(3, SendMessageA(GetDlgItem(page, 4001), corv::TRK_GETPOS, 0, 0));
        // The trackbar of the slope steps in stages.
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), LPARAM(GetDlgItem(page, 4001)));
        EXPECT_EQ(4, paramsOf(params).stages[2]);
        EXPECT_EQ("24", text(page, 4008));
        SendMessageA(GetDlgItem(page, 4035), CB_SETCURSEL, 1, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(4035, CBN_SELCHANGE), LPARAM(GetDlgItem(page, 4035)));
        EXPECT_EQ("&Bandwidth (oct):", text(page, 4037));
        EXPECT_EQ("1.5", text(page, 4008));
        // The gain and frequency trackbars step the band.
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_PAGEDOWN, 0), LPARAM(GetDlgItem(page, 4002)));
        EXPECT_EQ(-139, paramsOf(params).gain[2]);
        EXPECT_EQ("-13.9", text(page, 4007));
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(SB_TOP, 0), LPARAM(GetDlgItem(page, 4003)));
        EXPECT_EQ(20, paramsOf(params).frequency[2]);
        EXPECT_EQ("20", text(page, 4009));

        // Switching band 2 off greys its ten controls; on again brings them back.
        SendMessageA(GetDlgItem(page, 4030), BM_CLICK, 0, 0);
        EXPECT_EQ(0, paramsOf(params).enabled[2]);
        for (int id : kBandControls)
            EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, id))) << id;
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, 4030)));
        SendMessageA(GetDlgItem(page, 4030), BM_CLICK, 0, 0);
        EXPECT_EQ(1, paramsOf(params).enabled[2]);
        for (int id : kBandControls)
            EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, id))) << id;

        // A tab chooses its band in the graph and the filter.
        HWND tabs = GetDlgItem(page, 4042);
        SendMessageA(tabs, corv::TCM2_SETSEL, 3, 0);
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(4042, 3), LPARAM(tabs));
        EXPECT_EQ(3, currentBand(params));
        EXPECT_EQ(3u, UINT(SendMessageA(graph, corv::EQGM_GETFOCUS, 0, 0)));
        EXPECT_EQ("5,000", text(page, 4009));

        // The page's menu: twelve presets; the last one applied refocuses band 0.
        RECT r;
        GetWindowRect(page, &r);
        MenuSeen presets;
        std::thread driver([&] { presets = readMenu(0, true); });
        SendMessageA(page, WM_CONTEXTMENU, WPARAM(page), MAKELPARAM(r.right - 4, r.bottom - 2));
        driver.join();
        const MenuSeen& shownPresets = presets;
        ASSERT_EQ(12u, shownPresets.texts.size()) << "the Presets submenu";
        EXPECT_EQ("Reset all parameters", shownPresets.texts[0]);
        EXPECT_EQ("Remove very low and inaudible frequencies below 20 Hz", shownPresets.texts[11]);
        SendMessageA(page, WM_COMMAND, shownPresets.ids[11], 0);
        Host::pump(100);
        EqParams p = paramsOf(params);
        EXPECT_EQ(-150, p.gain[0]);
        EXPECT_EQ(20, p.frequency[0]);
        EXPECT_EQ(0, p.enabled[1]);
        EXPECT_EQ(0, currentBand(params)) << "the page focuses the first band after a preset";
        EXPECT_EQ(0u, UINT(SendMessageA(graph, corv::EQGM_GETFOCUS, 0, 0)));
        EXPECT_EQ(0, SendMessageA(tabs, corv::TCM2_GETSEL, 0, 0));
        EXPECT_EQ("20", text(page, 4009));
        EXPECT_EQ("-Inf.", text(page, 4007));
        EXPECT_EQ(0, SendMessageA(GetDlgItem(page, 4035), CB_GETCURSEL, 0, 0));
        EXPECT_EQ("", guitest::shoot(frame, "corv_eq_page_preset", {4010, 4042, 4009, 4007}));
    });
}

TEST(CorvEqPage, DragsOnTheBandGraph)
{
    NEED_DISPLAY();
    runEqPage([](IYqEqParams* params, HWND frame, HWND page) {
        HWND graph = GetDlgItem(page, 4010);
        SIZE plot = plotOf(graph);
        ASSERT_GT(plot.cx, 200);

        // Band 2 (a band at 1 kHz) dragged right and up: frequency and gain follow the pointer.
        EqParams before = paramsOf(params);
        POINT at = handleOf(graph, before, 2);
        POINT to{at.x + 40, at.y - plot.cy / 4};
        Host::realDrag(graph, at, to, 8);
        EqParams p = paramsOf(params);
        EXPECT_EQ(2, currentBand(params));
        EXPECT_NEAR(std::log(frequencyAt(graph, to.x)), std::log(double(p.frequency[2])), 1.5 * std::log(1000.0) / plot.cx)
            << "the band moved to the frequency under the pointer";
        EXPECT_NEAR(gainAt(graph, to.y), p.gain[2] * 0.1, 0.06 + 1.5 * 30.0 / plot.cy);
        EXPECT_GT(p.gain[2], 50);
        EXPECT_EQ(before.width[2], p.width[2]) << "a plain drag keeps the width";
        EXPECT_EQ(digits(std::to_string(p.frequency[2])), digits(text(page, 4009))) << "the page shows the drag";
        char shownGain[16];
        snprintf(shownGain, sizeof shownGain, "%d.%d", p.gain[2] / 10, p.gain[2] % 10);
        EXPECT_EQ(shownGain, text(page, 4007));
        EXPECT_EQ(p.gain[2], SendMessageA(GetDlgItem(page, 4002), corv::TRK_GETPOS, 0, 0));

        // Handle 3 dragged far to the right stops at 20 kHz, then up at +15 dB.
        at = handleOf(graph, p, 3);
        Host::realDrag(graph, at, POINT{plot.cx + 150, at.y}, 8);
        p = paramsOf(params);
        EXPECT_EQ(20000, p.frequency[3]) << "the right edge is 20 kHz";
        EXPECT_EQ(0, p.gain[3]);
        at = POINT{plot.cx - 3, handleOf(graph, p, 3).y};
        Host::realDrag(graph, at, POINT{at.x, -200}, 8);
        p = paramsOf(params);
        EXPECT_EQ(150, p.gain[3]) << "the top is +15 dB";
        EXPECT_EQ(20000, p.frequency[3]);
        EXPECT_EQ("", guitest::shoot(frame, "corv_eq_page_dragged", {4010, 4009, 4007}));

        // Alt drags the width alone: 50 pixels right widen by 50 x 3.9 x 4 / plot width octaves.
        before = paramsOf(params);
        at = handleOf(graph, before, 2);
        {
            gallery::HeldKey alt(VK_MENU);
            Host::realDrag(graph, at, POINT{at.x + 50, at.y}, 5);
        }
        p = paramsOf(params);
        double widened = before.width[2] * 0.1 + 50 * 3.9 * 4 / plot.cx;
        EXPECT_NEAR(std::min(widened, 4.0) * 10, p.width[2], 1.01);
        EXPECT_EQ(before.frequency[2], p.frequency[2]) << "Alt keeps the frequency";
        EXPECT_EQ(before.gain[2], p.gain[2]) << "and the gain";
        EXPECT_EQ(digits(std::to_string(p.width[2])), digits(text(page, 4008)));

        // Ctrl drags the gain alone; Ctrl + Shift the frequency alone.
        before = paramsOf(params);
        at = handleOf(graph, before, 1);
        {
            gallery::HeldKey ctrl(VK_CONTROL);
            Host::realDrag(graph, at, POINT{at.x + 60, at.y + plot.cy / 5}, 6);
        }
        p = paramsOf(params);
        EXPECT_EQ(before.frequency[1], p.frequency[1]) << "Ctrl keeps the frequency";
        EXPECT_LT(p.gain[1], -20) << "the gain went down with the pointer";
        before = p;
        at = handleOf(graph, before, 1);
        {
            gallery::HeldKey ctrl(VK_CONTROL);
            gallery::HeldKey shift(VK_SHIFT);
            Host::realDrag(graph, at, POINT{at.x + 30, at.y - plot.cy / 5}, 6);
        }
        p = paramsOf(params);
        EXPECT_EQ(before.gain[1], p.gain[1]) << "Ctrl + Shift keeps the gain";
        EXPECT_GT(p.frequency[1], before.frequency[1]) << "and moves the frequency";
        // Esc during a drag puts the band back.
        before = paramsOf(params);
        at = handleOf(graph, before, 2);
        Host::moveTo(graph, at);
        {
            POINT s = at;
            ClientToScreen(graph, &s);
            INPUT in{};
            in.type = INPUT_MOUSE;
            in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
            SendInput(1, &in, sizeof in);
            Host::pump(60);
            Host::moveTo(graph, POINT{at.x - 30, at.y + 10});
            EXPECT_NE(before.frequency[2], paramsOf(params).frequency[2]) << "the drag moved the band";
            Host::realKey(VK_ESCAPE);
            in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
            SendInput(1, &in, sizeof in);
            Host::pump(80);
        }
        p = paramsOf(params);
        EXPECT_EQ(before.frequency[2], p.frequency[2]) << "Esc put the band back";
        EXPECT_EQ(before.gain[2], p.gain[2]);
        EXPECT_TRUE(IsWindowVisible(frame)) << "Esc ended the drag, not the frame";
        // A double click switches a band off (gain 0) and on again.
        at = handleOf(graph, paramsOf(params), 2);
        realDoubleClick(graph, at);
        p = paramsOf(params);
        EXPECT_EQ(0, p.enabled[2]);
        EXPECT_EQ(0, p.gain[2]);
        EXPECT_EQ(BST_UNCHECKED, IsDlgButtonChecked(page, 4030));
        realDoubleClick(graph, handleOf(graph, p, 2));
        p = paramsOf(params);
        EXPECT_EQ(1, p.enabled[2]);
        EXPECT_EQ(0, p.gain[2]);
        // Shift + double click would delete a point of a general editor: the
        // EQ's four bands stay as they are.
        before = paramsOf(params);
        {
            gallery::HeldKey shift(VK_SHIFT);
            realDoubleClick(graph, handleOf(graph, before, 1));
        }
        p = paramsOf(params);
        EXPECT_EQ(0, memcmp(&before.gain, &p.gain, sizeof p.gain + sizeof p.width + sizeof p.frequency +
                                                       sizeof p.bandType + sizeof p.stages + sizeof p.enabled))
            << "no band changed";
        // Insert has no room for a fifth band either.
        SetFocus(graph);
        {
            gallery::HeldKey shift(VK_SHIFT);
            Host::realKey(VK_RIGHT);
        }
        Host::realKey(VK_INSERT);
        p = paramsOf(params);
        EXPECT_EQ(0, memcmp(&before, &p, offsetof(EqParams, currentBand))) << "four bands as before";
        // The handle's menu: checks the type, changes it, resets the gain.
        struct MenuCase {
            int downs;
            const char* chosen;
            INT32 type, gainAfter;
        } menus[] = {{5, "High Shelf", 3, -1}, {2, "Reset", 3, 0}, {4, "Band", 2, 0}};
        for (const MenuCase& m : menus) {
            p = paramsOf(params);
            MenuSeen menu = rightClickMenu(graph, handleOf(graph, p, 1), m.downs);
            ASSERT_EQ(6u, menu.texts.size()) << m.chosen;
            EXPECT_EQ("Disable", menu.texts[0]);
            EXPECT_EQ("Reset", menu.texts[1]);
            EXPECT_EQ("Low Shelf", menu.texts[3]);
            EXPECT_EQ("Band", menu.texts[4]);
            EXPECT_EQ("High Shelf", menu.texts[5]);
            EXPECT_TRUE(menu.checked[size_t(p.bandType[1]) + 2]) << "the type is checked before " << m.chosen;
            EXPECT_FALSE(menu.greyed[5]);
            EqParams after = paramsOf(params);
            EXPECT_EQ(m.type, after.bandType[1]) << m.chosen;
            if (m.gainAfter >= 0)
                EXPECT_EQ(m.gainAfter, after.gain[1]) << m.chosen;
            else
                EXPECT_EQ(p.gain[1], after.gain[1]) << m.chosen;
            EXPECT_EQ(1, currentBand(params)) << "the right-click chose band 1";
        }
        // A disabled band's menu offers "Enable" and greys the types.
        p = paramsOf(params);
        rightClickMenu(graph, handleOf(graph, p, 1), 1);
        EXPECT_EQ(0, paramsOf(params).enabled[1]) << "Disable";
        MenuSeen menu = rightClickMenu(graph, handleOf(graph, paramsOf(params), 1), 0);
        ASSERT_EQ(6u, menu.texts.size());
        EXPECT_EQ("Enable", menu.texts[0]);
        EXPECT_TRUE(menu.greyed[3] && menu.greyed[4] && menu.greyed[5]);
    });
}

// The Windows half of eqsketch_test.py: a real drag sets band 2, the graph
// is pictured, and the pixels of its client area go to the script with the
// band settings, the filter's sections (designed from the parameters the
// filter holds, at its rate) and the filter's impulse response, by which
// the script knows the sections for the filter's own.
TEST(DISABLED_CorvEqSketch, PictureAndResponse)
{
    NEED_DISPLAY();
    std::string out = interopOutDir();
    ASSERT_FALSE(out.empty()) << "run by eqsketch_test.py";
    EqFixture f;
    ASSERT_NE(nullptr, f.params);
    IYqEqParams* params = f.params;
    // Band 0 a low shelf of +6 dB at 100 Hz, band 1 a two-octave cut of
    // -6 dB at 300 Hz, band 2 a two-octave band at 1 kHz (dragged below),
    // band 3 a high shelf of -6 dB at 8 kHz in two stages.
    EqParams start = {{60, -60, 0, -60}, {10, 20, 20, 10}, {100, 300, 1000, 8000}, {1, 2, 2, 3},
                      {1, 1, 1, 2}, {1, 1, 1, 1}, 0};
    ASSERT_EQ(S_OK, params->SetParams(&start));
    std::string problems = "not run";
    runEqPage([&](IYqEqParams*, HWND, HWND page) {
        HWND graph = GetDlgItem(page, 4010);
        SIZE plot = plotOf(graph);
        POINT at = handleOf(graph, paramsOf(params), 2);
        POINT to{at.x + plot.cx / 10, at.y - plot.cy * 3 / 10};
        Host::realDrag(graph, at, to, 8);
        guitest::Shot shot = guitest::capture(graph);
        problems = guitest::check(shot);
        guitest::savePng(shot, "corv_eq_sketch");
        POINT client{0, 0};
        ClientToScreen(graph, &client);
        int ox = client.x - shot.origin.x, oy = client.y - shot.origin.y;
        std::vector<uint32_t> pixels;
        for (int y = 0; y < plot.cy; ++y)
            for (int x = 0; x < plot.cx; ++x)
                pixels.push_back(shot.at(ox + x, oy + y));
        FILE* file = fopen((out + "\\eq_sketch.raw").c_str(), "wb");
        ASSERT_NE(nullptr, file);
        fwrite(pixels.data(), 4, pixels.size(), file);
        fclose(file);
        EqParams p = paramsOf(params);
        file = fopen((out + "\\eq_sketch.txt").c_str(), "w");
        ASSERT_NE(nullptr, file);
        fprintf(file, "%ld %ld %.6f %.6f\n", plot.cx, plot.cy, frequencyAt(graph, to.x), gainAt(graph, to.y));
        for (int b = 0; b < 4; ++b)
            fprintf(file, "%d %d %d %d %d %d\n", p.bandType[b], p.gain[b], p.width[b], p.frequency[b], p.stages[b],
                    p.enabled[b]);
        fclose(file);
    }, &f);
    EXPECT_EQ("", problems);
    // The filter as the page left it, at 44.1 kHz: its sections, one line
    // each (the band it is for, type, c1, c2, k, stages), and its impulse
    // response.
    IYqFloatProcess* process = nullptr;
    ASSERT_EQ(S_OK, f.eq->QueryInterface(IID_IYqFloatProcess, reinterpret_cast<void**>(&process)));
    ASSERT_EQ(S_OK, process->SetFormat(1, 44100));
    YqFilterFormat format{};
    ASSERT_EQ(S_OK, params->GetFormat(&format));
    ASSERT_EQ(44100u, format.wfx.nSamplesPerSec) << "the filter's rate";
    EqParams held = paramsOf(params);
    corv::EqSections sections;
    ASSERT_EQ(S_OK, sections.prepare(testWaveFormat(WAVE_FORMAT_IEEE_FLOAT, 1, 32, int(format.wfx.nSamplesPerSec))));
    ASSERT_EQ(S_OK, sections.design(held, double(format.wfx.nSamplesPerSec)));
    FILE* file = fopen((out + "\\eq_sketch_sections.txt").c_str(), "w");
    ASSERT_NE(nullptr, file);
    const corv::EqChannelSections& ch = sections.channel(0);
    int band = 0;
    for (int i = 0; i < 4 && ch.active[i]; ++i, ++band) {
        while (band < 4 && !(held.enabled[band] && held.gain[band] != 0))
            ++band;
        ASSERT_LT(band, 4);
        const corv::EqSectionCoeffs& s = ch.sections[i];
        fprintf(file, "%d %d %.17g %.17g %.17g %d\n", band, ch.type[i], s.c1, s.c2, s.k, s.nStacked);
    }
    fclose(file);
    std::vector<float> ir(1 << 17, 0.0f);
    ir[0] = 1;
    for (size_t at = 0; at < ir.size(); at += 512) {
        LONG n = 512;
        EXPECT_TRUE(SUCCEEDED(process->Process(ir.data() + at, &n, 0)));
    }
    process->Release();
    file = fopen((out + "\\eq_sketch_ir.f32").c_str(), "wb");
    ASSERT_NE(nullptr, file);
    fwrite(ir.data(), 4, ir.size(), file);
    fclose(file);
}

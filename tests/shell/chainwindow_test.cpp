// The effect chain window in the running program: a track's chain of the
// track compressor and the EQ opens as a popup at its button and as a kept
// window; the user's clicks and keys (through the system's input queue) edit
// a page, switch tabs, bypass a plug-in, choose and save presets and ask
// for help; the undo history, the plug-ins and the registry say what
// happened.  The suite runs in a child process (ChainWindowRuns below);
// each test starts and shuts down the program itself.  The Windows half of
// interop/chainrender_test.py is here too: a page edit saved with the
// project, which the program then renders.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>
#include "talunk.h"
#include "talun/dispatcher.h"
#include "talun/docpane.h"
#include "talun/fxchain.h"
#include "talun/mainframe.h"
#include "talun/mixerwindow.h"
#include "../app/mixerwindowreach.h"
#include "talun/engine.h"
#include "talun/project.h"
#include "talun/projfile.h"
#include "talun/mediapool.h"
#include "talun/pluginchooser.h"
#include "talun/pluginswnd.h"
#include "talun/plugintree.h"
#include "../app/pluginsreach.h"
#include "talun/selectpopup.h"
#include "talun/timeline.h"
#include "talun/trackview.h"
#include "talunk/explorer.h"
#include "talunk/fxpackage.h"
#include "talun/tabcontrol.h"
#include "talun/trackchain.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "chaincorv.h"
#include "testplugins.h"
#include "windowcapture.h"
#include "typedkeys.h"
#include "childrun.h"
#include "programrun.h"

#include "../app/trackchainreach.h"
#include "../app/fxchainreach.h"
namespace {

using guitest::typeKeys;

// The chain window's view, which the program's loop gives the keys of a
// dialog (Tab, Escape) while the window is active.
HWND chainView()
{
    tDOCPANE* pane = FxChainWindow_GetPane();
    if (!pane || !pane->hwnd)
        return nullptr;
    for (HWND c = GetWindow(pane->hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (guitest::className(c) == "Talun.FxViewParent")
            return c;
    return nullptr;
}

// Handles the queued messages as the program's loop does.
void pumpFor(int ms)
{
    const DWORD end = GetTickCount() + (DWORD)ms;
    do {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            HWND view = chainView();
            if (view && IsDialogMessageA(view, &msg))
                continue;
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    } while ((LONG)(GetTickCount() - end) < 0);
}

template <class Cond> bool pumpUntil(Cond cond, int ms = 5000)
{
    for (int waited = 0; waited <= ms; waited += 20) {
        if (cond())
            return true;
        pumpFor(20);
    }
    return cond();
}

// A click as the user makes it, at a point on the screen.
void clickAt(POINT pt)
{
    SetCursorPos(pt.x, pt.y);
    pumpFor(30);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
    pumpFor(120);
}

POINT centreOf(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Types a text of digits, points and minus signs.
void typeText(const char* text)
{
    for (const char* c = text; *c; ++c) {
        WORD key = (WORD)(unsigned char)*c;
        if (*c == '-')
            key = VK_OEM_MINUS;
        else if (*c == '.')
            key = VK_OEM_PERIOD;
        else if (*c == ' ')
            key = VK_SPACE;
        else if (*c >= 'a' && *c <= 'z')
            key = (WORD)(*c - 'a' + 'A');
        if (*c >= 'A' && *c <= 'Z')
            typeKeys({VK_SHIFT, key});
        else
            typeKeys({key});
        pumpFor(15);
    }
}

bool registerPlugins()
{
    static int ready = -1;
    if (ready < 0) {
        ready = registerTestDll("yqcorv1.dll") && registerTestDll("testfilters.dll") &&
                        classesListed({&chaincorv::compressorClass(), &chaincorv::eqClass(), &CLSID_TalunTestFloat})
                    ? 1
                    : 0;
        PluginCatalogue_Reset();
    }
    return ready == 1;
}

LONG undoCount(YQPROJECT* doc)
{
    auto* h = static_cast<tUNDOHISTORY*>(doc->Undo.pHistory);
    return h ? h->Undo.cActions : -1;
}
LONG newestCode(YQPROJECT* doc)
{
    LONG code = 0;
    UndoHist_GetNewestActionCode(doc, &code);
    return code;
}

std::vector<BYTE> metricBinary(const char* name)
{
    std::vector<BYTE> bytes;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return bytes;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY) {
        bytes.resize(size);
        RegQueryValueExA(key, name, nullptr, &type, bytes.data(), &size);
    }
    RegCloseKey(key);
    return bytes;
}
void deleteMetric(const char* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics", 0, KEY_WRITE, &key) ==
        ERROR_SUCCESS) {
        RegDeleteValueA(key, name);
        RegCloseKey(key);
    }
}

// Runs the system's registry tool as a user at the command line does.
DWORD regTool(const std::string& args)
{
    char system[MAX_PATH];
    GetSystemDirectoryA(system, MAX_PATH);
    const std::string app = std::string(system) + "\\reg.exe";
    std::string cmd = "\"" + app + "\" " + args;
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessA(app.c_str(), &cmd[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return 999;
    DWORD code = 998;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return code;
}

std::string guidText(REFCLSID clsid)
{
    WCHAR wide[64];
    StringFromGUID2(clsid, wide, 64);
    char text[64];
    WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
    return text;
}

// Answers the next message box of the UI thread from a second thread:
// keeps its text and presses Enter on it.
class BoxAnswerer {
public:
    explicit BoxAnswerer(DWORD uiThread)
        : thread_([this, uiThread] {
              for (int waited = 0; waited < 15000 && !stop_; waited += 50) {
                  HWND box = nullptr;
                  EnumThreadWindows(
                      uiThread,
                      [](HWND w, LPARAM data) -> BOOL {
                          if (IsWindowVisible(w) && guitest::className(w) == "#32770") {
                              *reinterpret_cast<HWND*>(data) = w;
                              return FALSE;
                          }
                          return TRUE;
                      },
                      reinterpret_cast<LPARAM>(&box));
                  if (box) {
                      for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                          if (guitest::className(c) == "Static")
                              text_ += guitest::windowText(c);
                      PostMessageA(box, WM_COMMAND, GetDlgItem(box, IDNO) ? IDNO : IDOK, 0);
                      seen_ = true;
                      return;
                  }
                  Sleep(50);
              }
          })
    {
    }
    ~BoxAnswerer()
    {
        stop_ = true;
        thread_.join();
    }
    bool seen() const { return seen_; }
    std::string text() const { return text_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> seen_{false};
    std::string text_;
    std::thread thread_;
};

// What a help call was asked to open.
struct HelpCall {
    int kind = -1;
    std::string path;
    DWORD_PTR data = 0;
    int calls = 0;
};
HelpCall g_help;
LONG_PTR noteHelp(int kind, HWND, DWORD_PTR data, UINT, LPCSTR path)
{
    g_help.kind = kind;
    g_help.path = path ? path : "";
    g_help.data = data;
    ++g_help.calls;
    return 1;
}

class DISABLED_ChainWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(registerPlugins()) << "yqcorv1.dll and testfilters.dll are registered and listed";
        FxChainWindow_SetKeepVisible(FALSE);
        // A kept window takes the place the last one left, which another
        // suite or an earlier run may have made too narrow for the tabs:
        // each test starts from a first start's placement.
        deleteMetric("B2099");
        start();
    }
    void start()
    {
        frame_ = App_Init(GetModuleHandleA(nullptr));
        ASSERT_NE(frame_, nullptr);
        ShowWindow(frame_, SW_RESTORE);
        SetWindowPos(frame_, nullptr, 20, 20, 900, 700, SWP_NOZORDER);
        pumpFor(100);
        doc_ = App_GetCurrentProject();
        ASSERT_NE(doc_, nullptr);
    }
    void stop()
    {
        if (tDOCPANE* pane = FxChainWindow_GetPane())
            DestroyWindow(pane->hwnd);
        {
            // The program may ask about the test's changes: No.
            BoxAnswerer answer(GetCurrentThreadId());
            closeProgram(frame_);
        }
        frame_ = nullptr;
        doc_ = nullptr;
    }
    void TearDown() override
    {
        if (frame_)
            stop();
        FxChainWindow_SetKeepVisible(FALSE);
    }

    YQTRACK* trackWith(std::initializer_list<const CLSID*> plugins)
    {
        YQTRACK* t = nullptr;
        EXPECT_EQ(Project_AddTrack(&t, doc_, YQMT_AUDIO, -1, nullptr), S_OK);
        if (!t)
            return nullptr;
        // A new track takes the default chain of the preferences: the
        // test's chain replaces it.
        EXPECT_EQ(TrackChain_FreeChain(t), S_OK);
        for (const CLSID* c : plugins)
            EXPECT_EQ(TrackChain_InsertPlugin(doc_, t, *c), S_OK);
        return t;
    }
    // The kept window on a track's chain, brought to the front.
    HWND openKept(YQTRACK* track)
    {
        FxChainWindow_SetKeepVisible(TRUE);
        const RECT anchor = {100, 100, 120, 120};
        EXPECT_EQ(FxChainWindow_Open(120, 120, nullptr, track, 99, SIZE{0, 0}, frame_, &anchor, FALSE), nullptr)
            << "a kept window is shown, not handed back";
        tDOCPANE* pane = FxChainWindow_GetPane();
        if (!pane)
            return nullptr;
        SetForegroundWindow(pane->hwnd);
        pumpFor(200);
        return pane->hwnd;
    }
    static HWND view(HWND pane)
    {
        for (HWND c = GetWindow(pane, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (guitest::className(c) == "Talun.FxViewParent")
                return c;
        return nullptr;
    }
    // The shown property page's dialog inside the page site.
    static HWND pageDialog(HWND pane) { return GetWindow(GetDlgItem(view(pane), FXID_PAGESITE), GW_CHILD); }
    static std::vector<std::string> tabTexts(HWND tabs)
    {
        std::vector<std::string> texts;
        for (int i = 0; i < 40; ++i) {
            char text[32] = "";
            if (SendMessageA(tabs, YQTAB_GETTEXT, (WPARAM)i, reinterpret_cast<LPARAM>(text)) < 0)
                break;
            texts.push_back(text);
        }
        return texts;
    }
    // A point on tab i of a tab strip: its middle, or (check) its box.
    static POINT tabPoint(HWND tabs, int index, bool check = false)
    {
        RECT r;
        GetWindowRect(tabs, &r);
        const LONG y = (r.top + r.bottom) / 2;
        LONG first = -1, last = -1;
        for (LONG x = r.left; x < r.right; ++x) {
            if (SendMessageA(tabs, YQTAB_HITTEST, 0, MAKELPARAM(x, y)) == index) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first < 0)
            return POINT{-1, -1};
        if (!check)
            return POINT{(first + last) / 2 + 6, y};
        // The check box is a square at the tab's left, as high as the tab
        // less its margins.
        LONG top = y;
        while (top > r.top && SendMessageA(tabs, YQTAB_HITTEST, 0, MAKELPARAM(first + 2, top - 1)) == index)
            --top;
        LONG bottom = y;
        while (bottom < r.bottom && SendMessageA(tabs, YQTAB_HITTEST, 0, MAKELPARAM(first + 2, bottom + 1)) == index)
            ++bottom;
        const LONG side = bottom - top + 1 - 4;
        return POINT{first + side / 2, top + 2 + side / 2};
    }
    static POINT toolbarButton(HWND toolbar, UINT command)
    {
        RECT r{};
        SendMessageA(toolbar, TB_GETRECT, command, reinterpret_cast<LPARAM>(&r));
        MapWindowPoints(toolbar, nullptr, reinterpret_cast<POINT*>(&r), 2);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    static chaincorv::Compressor compressorOf(YQTRACK* track, LONG index)
    {
        chaincorv::Compressor p{};
        YQCHAINENTRY* e = TrackChain_GetEntryRecord(track, index);
        EXPECT_TRUE(e && chaincorv::compressorParams(e->pProcess, &p)) << "a compressor at " << index;
        return p;
    }
    // What the tab strip and its pane look like, for a failed look-up.
    static std::string tabsSeen(HWND pane, HWND tabs)
    {
        RECT r{}, pr{};
        GetWindowRect(tabs, &r);
        GetWindowRect(pane, &pr);
        char text[256];
        snprintf(text, sizeof(text), "strip %d visible %d at %ld,%ld-%ld,%ld in pane %ld,%ld-%ld,%ld, %zu tabs, selected %ld",
                 IsWindow(tabs), IsWindowVisible(tabs), r.left, r.top, r.right, r.bottom, pr.left, pr.top, pr.right,
                 pr.bottom, tabTexts(tabs).size(), (long)SendMessageA(tabs, YQTAB_GETSEL, 0, 0));
        return text;
    }

    // Types a value into an edit of the shown page, as the user does: a
    // click into it, the old text selected, the keys, then Tab.
    void typeIntoPage(HWND pane, int id, const char* value)
    {
        HWND edit = GetDlgItem(pageDialog(pane), id);
        ASSERT_NE(edit, nullptr) << "edit " << id << " of the page";
        // Another program's window may take the keys on a shared display:
        // the window is brought forward again and the text typed again.
        bool typed = false;
        for (int attempt = 0; attempt < 3 && !typed; ++attempt) {
            SetForegroundWindow(pane);
            pumpFor(100);
            clickAt(centreOf(edit));
            if (GetFocus() != edit)
                continue;
            SendMessageA(edit, EM_SETSEL, 0, -1);
            typeText(value);
            typed = guitest::windowText(edit) == value;
        }
        // The keys of the display went to another window each time: the
        // characters are posted to the edit, as its keyboard would send them.
        if (!typed) {
            SetFocus(edit);
            SendMessageA(edit, EM_SETSEL, 0, -1);
            for (const char* c = value; *c; ++c)
                PostMessageA(edit, WM_CHAR, (WPARAM)(unsigned char)*c, 1);
            pumpFor(200);
            typed = guitest::windowText(edit) == value;
        }
        ASSERT_TRUE(typed) << "the keys reached edit " << id << ": " << guitest::windowText(edit);
        typeKeys({VK_TAB});
        pumpUntil([&] { return GetFocus() != edit; }, 2000);
        pumpFor(100);
    }

    HWND frame_ = nullptr;
    YQPROJECT* doc_ = nullptr;
};

struct PopupSeen {
    bool visible = false;
    RECT rect{};
    std::string title;
    std::vector<std::string> tabs;
    std::string shot = "not taken";
    bool pageShown = false;
    bool covered = false;      // the "Chain is Muted" cover shows
    bool presetShown = false;  // the preset box shows
};
PopupSeen g_popup;

VOID CALLBACK lookAtPopup(HWND, UINT, UINT_PTR timer, DWORD)
{
    KillTimer(nullptr, timer);
    tDOCPANE* pane = FxChainWindow_GetPane();
    if (!pane)
        return;
    g_popup.visible = IsWindowVisible(pane->hwnd) != FALSE;
    GetWindowRect(pane->hwnd, &g_popup.rect);
    g_popup.title = guitest::windowText(pane->hwnd);
    HWND v = nullptr;
    for (HWND c = GetWindow(pane->hwnd, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (guitest::className(c) == "Talun.FxViewParent")
            v = c;
    HWND tabs = GetDlgItem(v, FXID_PLUGINTABS);
    for (int i = 0; i < 40; ++i) {
        char text[32] = "";
        if (SendMessageA(tabs, YQTAB_GETTEXT, (WPARAM)i, reinterpret_cast<LPARAM>(text)) < 0)
            break;
        g_popup.tabs.push_back(text);
    }
    g_popup.pageShown = GetWindow(GetDlgItem(v, FXID_PAGESITE), GW_CHILD) != nullptr;
    for (HWND c = GetWindow(v, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (guitest::className(c) == "Static" && IsWindowVisible(c) && guitest::windowText(c) == "Chain is Muted")
            g_popup.covered = true;
    g_popup.presetShown = IsWindowVisible(GetDlgItem(v, FXID_PRESETBOX)) != FALSE;
    g_popup.shot = guitest::shoot(pane->hwnd, "talun_chain_popup",
                                  {guitest::Control(FXID_PLUGINTABS, guitest::Fit::none),
                                   guitest::Control(FXID_PRESETBOX, guitest::Fit::none), FXID_PRESETTOOLBAR,
                                   FXID_TOOLBAR, guitest::Control(FXID_PAGESITE, guitest::Fit::none)});
    // Escape, pressed by the user, ends the popup.
    SetForegroundWindow(pane->hwnd);
    typeKeys({VK_ESCAPE});
}

// A tab's text: the catalogue's name less the maker's prefix.
std::string catalogueName(REFCLSID clsid)
{
    char name[260] = "";
    PluginCatalogue_GetName(clsid, name, sizeof(name));
    std::string text = name;
    const std::string maker = "Halvorn Ostrel ";
    if (text.size() > maker.size() && text.compare(0, maker.size(), maker) == 0)
        text = text.substr(maker.size());
    return text.substr(0, 31);
}

}  // namespace

// The track header's FX button opens the chain as a popup at the button:
// a tab per plug-in in chain order, the first plug-in's page, the preset
// row and the toolbar; Escape ends it and nothing is left open.
TEST_F(DISABLED_ChainWindow, ATrackChainOpensAsAPopupAtItsButton)
{
    YQTRACK* track = trackWith({&chaincorv::compressorClass(), &chaincorv::eqClass()});
    ASSERT_NE(track, nullptr);
    g_popup = PopupSeen{};
    SetTimer(nullptr, 0, 700, lookAtPopup);
    const RECT button = {300, 200, 330, 218};
    FxChainWindow_ShowTrackChain(nullptr, track, &button, FALSE);
    EXPECT_TRUE(g_popup.visible) << "the popup showed while its loop ran";
    EXPECT_EQ(g_popup.rect.left, button.right);
    EXPECT_EQ(g_popup.rect.top, button.bottom);
    EXPECT_EQ(g_popup.title, "FX: Track " + std::to_string(track->nNumber));
    EXPECT_EQ(g_popup.tabs, std::vector<std::string>({catalogueName(chaincorv::compressorClass()), catalogueName(chaincorv::eqClass())}));
    EXPECT_TRUE(g_popup.pageShown) << "the compressor's page shows";
    EXPECT_EQ(g_popup.shot, "");
    EXPECT_EQ(FxChainWindow_GetPane(), nullptr) << "Escape closed the popup";
    EXPECT_EQ(Panes_Find(FXCHAIN_PANE), nullptr);
}

// A value typed into the compressor's page and a click on the EQ's tab
// record exactly one action, the page change; a tab click alone records
// none.  The bypass box of a tab records its own action.
TEST_F(DISABLED_ChainWindow, APageChangeAndATabClickRecordOneActionAndTheBypassBoxAnother)
{
    YQTRACK* track = trackWith({&chaincorv::compressorClass(), &chaincorv::eqClass()});
    ASSERT_NE(track, nullptr);
    HWND pane = openKept(track);
    ASSERT_NE(pane, nullptr);
    // Wide enough for both tabs, as the user sizes the window.
    SetWindowPos(pane, nullptr, 120, 110, 640, 560, SWP_NOZORDER | SWP_NOACTIVATE);
    pumpFor(100);
    HWND tabs = GetDlgItem(view(pane), FXID_PLUGINTABS);
    ASSERT_EQ(tabTexts(tabs).size(), 2u);
    ASSERT_NE(GetDlgItem(pageDialog(pane), 2006), nullptr) << "the compressor's page shows first";
    EXPECT_EQ(guitest::shoot(pane, "talun_chain_kept", {guitest::Control(FXID_PLUGINTABS, guitest::Fit::none),
                                                         FXID_PRESETTOOLBAR, FXID_TOOLBAR}),
              "");
    const LONG before = undoCount(doc_);
    ASSERT_GE(before, 0);

    ASSERT_NO_FATAL_FAILURE(typeIntoPage(pane, 2006, "-20"));
    EXPECT_FLOAT_EQ(compressorOf(track, 0).threshold, -20.0f) << "the page stored the typed threshold";
    EXPECT_EQ(undoCount(doc_), before) << "nothing is recorded while the page is shown";
    const POINT eqTab = tabPoint(tabs, 1);
    if (eqTab.x < 0)
        guitest::shoot(pane, "talun_chain_no_eq_tab", {});
    ASSERT_GE(eqTab.x, 0) << "the EQ's tab shows: " << tabsSeen(pane, tabs);
    clickAt(eqTab);
    EXPECT_TRUE(pumpUntil([&] { return SendMessageA(tabs, YQTAB_GETSEL, 0, 0) == 1; }));
    EXPECT_EQ(undoCount(doc_), before + 1) << "one action for the page change";
    EXPECT_EQ(newestCode(doc_), FXUNDO_TRACK_CHANGE);
    EXPECT_EQ(GetDlgItem(pageDialog(pane), 2006), nullptr) << "the EQ's page replaced the compressor's";
    HWND bandGraph = GetDlgItem(pageDialog(pane), 4010);
    EXPECT_EQ(guitest::className(bandGraph), "YqEQ:Control") << "the EQ's page shows its band graph";
    EXPECT_TRUE(IsWindowVisible(bandGraph));
    EXPECT_EQ(guitest::shoot(pane, "talun_chain_eq_page", {guitest::Control(FXID_PLUGINTABS, guitest::Fit::none),
                                                           guitest::Control(bandGraph, guitest::Fit::none)}),
              "");

    // Back to the compressor without a change: nothing more.
    clickAt(tabPoint(tabs, 0));
    EXPECT_TRUE(pumpUntil([&] { return SendMessageA(tabs, YQTAB_GETSEL, 0, 0) == 0; }));
    EXPECT_EQ(undoCount(doc_), before + 1);

    // The EQ's bypass box.
    LONG last = 0;
    ASSERT_FALSE(TrackChain_GetBypass(track, 1, &last));
    clickAt(tabPoint(tabs, 1, true));
    EXPECT_TRUE(pumpUntil([&] { return TrackChain_GetBypass(track, 1, &last) != FALSE; })) << "the EQ is bypassed";
    EXPECT_EQ(undoCount(doc_), before + 2);
    EXPECT_EQ(newestCode(doc_), FXUNDO_TRACK_BYPASS);
    EXPECT_EQ(SendMessageA(tabs, YQTAB_GETSEL, 0, 0), 0) << "the compressor stays the shown plug-in";
}

// The EQ's page in the chain window takes a real drag of its band graph:
// band 2's handle goes right and up, and the track's EQ and the page's
// fields follow.
TEST_F(DISABLED_ChainWindow, TheEqsBandGraphTakesARealDrag)
{
    YQTRACK* track = trackWith({&chaincorv::eqClass()});
    ASSERT_NE(track, nullptr);
    HWND pane = openKept(track);
    ASSERT_NE(pane, nullptr);
    // Sized by the user to show the whole page.
    SetWindowPos(pane, nullptr, 120, 110, 640, 560, SWP_NOZORDER | SWP_NOACTIVATE);
    pumpFor(100);
    HWND page = pageDialog(pane);
    HWND graph = GetDlgItem(page, 4010);
    ASSERT_EQ(guitest::className(graph), "YqEQ:Control") << "the EQ's page shows";
    YQCHAINENTRY* e = TrackChain_GetEntryRecord(track, 0);
    ASSERT_TRUE(e);
    chaincorv::EqBand before{};
    ASSERT_TRUE(chaincorv::eqBand(e->pProcess, 2, &before));
    ASSERT_EQ(before.frequency, 1000);
    ASSERT_EQ(before.gain, 0);
    // Band 2's handle: 1 kHz on the log axis of 20 Hz .. 20 kHz, at 0 dB.
    RECT plot{};
    GetClientRect(graph, &plot);
    POINT at{LONG(plot.right * std::log(50.0) / std::log(1000.0)), plot.bottom / 2};
    POINT to{at.x + plot.right / 8, at.y - plot.bottom / 4};
    ClientToScreen(graph, &at);
    ClientToScreen(graph, &to);
    SetCursorPos(at.x, at.y);
    pumpFor(60);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &in, sizeof in);
    pumpFor(60);
    for (int step = 1; step <= 8; ++step) {
        SetCursorPos(at.x + (to.x - at.x) * step / 8, at.y + (to.y - at.y) * step / 8);
        in.mi.dwFlags = MOUSEEVENTF_MOVE;
        SendInput(1, &in, sizeof in);
        pumpFor(30);
    }
    in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof in);
    pumpFor(150);
    chaincorv::EqBand after{};
    ASSERT_TRUE(chaincorv::eqBand(e->pProcess, 2, &after));
    // An eighth of the width is 3/8 of a decade up, a quarter of the height 7.5 dB.
    EXPECT_NEAR(std::log10(after.frequency / 1000.0), 3.0 / 8, 0.05) << after.frequency << " Hz";
    EXPECT_NEAR(after.gain, 75, 10) << "in 0.1 dB";
    char shown[32] = "";
    GetDlgItemTextA(page, 4009, shown, sizeof shown);
    std::string digits;
    for (const char* c = shown; *c; ++c)
        if (*c >= '0' && *c <= '9')
            digits += *c;
    EXPECT_EQ(digits, std::to_string(after.frequency)) << "the page shows the dragged band";
    EXPECT_EQ(guitest::shoot(pane, "talun_chain_eq_dragged", {guitest::Control(graph, guitest::Fit::none),
                                                              guitest::Control(GetDlgItem(page, 4009))}),
              "");
}

// A click on a bus strip's FX button in the Mixer opens that bus's chain as
// a popup at the button, titled with the strip's name; the button shows
// pressed while the popup runs and not once it has ended.  While the strip
// is muted the chain shows "Chain is Muted" over its page.
TEST_F(DISABLED_ChainWindow, ABusStripsFxButtonOpensTheBusChain)
{
    // The frame of a first start, with the Mixer in its slot, whatever
    // layout an earlier run left.
    stop();
    deleteMetric("B101");
    ASSERT_NO_FATAL_FAILURE(start());
    IUnknown* unknown = nullptr;
    ASSERT_EQ(Engine_GetNodeGraph(&unknown, YQ_NODES_BUS, 0), S_OK);
    IYQGraph* graph = nullptr;
    ASSERT_EQ(unknown->QueryInterface(IID_IYQGraph, reinterpret_cast<void**>(&graph)), S_OK);
    unknown->Release();
    IYQFilterWrapper* added = nullptr;
    ASSERT_EQ(graph->AddFilter(chaincorv::compressorClass(), L"Compressor", &added), S_OK);
    added->Release();
    struct Emptied {
        IYQGraph* g;
        ~Emptied()
        {
            g->RemoveAll();
            g->Release();
        }
    } emptied{graph};
    // View > Mixer shows it when the layout does not already.  The Tracks
    // window fills the frame's middle: a frame of a first start's height
    // leaves the docked Mixer the room for a strip's buttons.
    SetWindowPos(frame_, nullptr, 20, 20, 900, 960, SWP_NOZORDER);
    pumpFor(100);
    if (!MixerWindow_GetWindow() || !IsWindowVisible(MixerWindow_GetWindow()))
        SendMessageA(frame_, WM_COMMAND, TALUN_CMD_VIEWMIXER, 0);
    ASSERT_TRUE(pumpUntil([] { return MixerWindow_GetWindow() && IsWindowVisible(MixerWindow_GetWindow()); }))
        << "the Mixer shows";
    LONG busA = -1;
    for (LONG i = 0; i < MixerWindow_StripCount() && busA < 0; ++i)
        if (MixerWindow_StripKind(i) == 4 && MixerWindow_StripIndex(i) == 0)
            busA = i;
    ASSERT_GE(busA, 0) << "bus A has a strip";
    RECT button{};
    ASSERT_TRUE(pumpUntil([&] { return MixerWindow_StripPartRect(busA, 132, &button) != FALSE; }))
        << "bus A's strip has its FX button";
    MapWindowPoints(MixerWindow_GetWindow(), nullptr, reinterpret_cast<POINT*>(&button), 2);
    RECT mute{};
    ASSERT_TRUE(MixerWindow_StripPartRect(busA, 130, &mute));
    MapWindowPoints(MixerWindow_GetWindow(), nullptr, reinterpret_cast<POINT*>(&mute), 2);
    // Heard, then muted by the strip's own Mute button: a muted chain is
    // covered and its preset row hidden.
    for (const bool muted : {false, true}) {
        SCOPED_TRACE(muted ? "bus A muted" : "bus A heard");
        if (muted) {
            for (int attempt = 0; attempt < 3 && !(MixerWindow_StripState(busA) & 0x2); ++attempt) {
                SetForegroundWindow(frame_);
                pumpFor(100);
                clickAt(POINT{(mute.left + mute.right) / 2, (mute.top + mute.bottom) / 2});
            }
            ASSERT_NE(MixerWindow_StripState(busA) & 0x2, 0u) << "the Mute button muted bus A";
        }
        g_popup = PopupSeen{};
        static DWORD pressedWhileOpen;
        static LONG strip;
        pressedWhileOpen = 0;
        strip = busA;
        SetTimer(nullptr, 0, 700, [](HWND w, UINT m, UINT_PTR timer, DWORD t) {
            pressedWhileOpen = MixerWindow_StripState(strip) & 0x40;
            lookAtPopup(w, m, timer, t);
        });
        for (int attempt = 0; attempt < 3 && !g_popup.visible; ++attempt) {
            SetForegroundWindow(frame_);
            pumpFor(100);
            clickAt(POINT{(button.left + button.right) / 2, (button.top + button.bottom) / 2});
            pumpUntil([] { return g_popup.visible; }, 2000);
        }
        ASSERT_TRUE(g_popup.visible) << "the click opened the popup";
        // Below the button, from its right edge on, or ending at its left
        // edge where the frame has no room on the right; above it where the
        // screen has more room above.
        EXPECT_TRUE(g_popup.rect.top == button.bottom || g_popup.rect.bottom == button.top)
            << g_popup.rect.top << "-" << g_popup.rect.bottom << " for a button of " << button.top << "-"
            << button.bottom;
        EXPECT_TRUE(g_popup.rect.left == button.right || g_popup.rect.right == button.left)
            << g_popup.rect.left << "-" << g_popup.rect.right << " for a button ending at " << button.right;
        EXPECT_EQ(g_popup.title, "FX: Bus A") << "the strip's name";
        EXPECT_EQ(g_popup.tabs, std::vector<std::string>({catalogueName(chaincorv::compressorClass())}));
        EXPECT_NE(pressedWhileOpen, 0u) << "the button shows pressed while its chain is open";
        EXPECT_EQ(g_popup.covered, muted);
        EXPECT_EQ(g_popup.presetShown, !muted);
        EXPECT_TRUE(pumpUntil([] { return FxChainWindow_GetPane() == nullptr; })) << "Escape ended the popup";
        EXPECT_EQ(MixerWindow_StripState(busA) & 0x40, 0u);
    }
    if (IMixerNode* node = nullptr; SUCCEEDED(Engine_GetNode(&node, YQ_NODES_BUS, 0)) && node) {
        node->SetMute(FALSE);
        node->Release();
    }
}

// A value typed into a page is recorded as one action when another part
// of the program is about to act (the save question, a strip's control):
// Undo then takes it back.
TEST_F(DISABLED_ChainWindow, ThePendingPageChangeIsRecordedBeforeAnotherActs)
{
    YQTRACK* track = trackWith({&chaincorv::compressorClass()});
    ASSERT_NE(track, nullptr);
    const float threshold = compressorOf(track, 0).threshold;
    HWND pane = openKept(track);
    ASSERT_NE(pane, nullptr);
    const LONG before = undoCount(doc_);
    ASSERT_GE(before, 0);
    ASSERT_NO_FATAL_FAILURE(typeIntoPage(pane, 2006, "-20"));
    ASSERT_FLOAT_EQ(compressorOf(track, 0).threshold, -20.0f);
    ASSERT_EQ(undoCount(doc_), before) << "nothing is recorded while the page is shown";
    // What the save question and the mixer's strips call before they act.
    FxChainWindow_RecordUndo();
    EXPECT_EQ(undoCount(doc_), before + 1) << "the page change is one action";
    EXPECT_EQ(newestCode(doc_), FXUNDO_TRACK_CHANGE);
    SendMessageA(frame_, WM_COMMAND, TALUN_CMD_UNDO, 0);
    pumpFor(200);
    EXPECT_FLOAT_EQ(compressorOf(track, 0).threshold, threshold) << "Undo takes the typed threshold back";
}

// The preset box lists preset 0 first, then the others by name; saving
// under a name of the plug-in's own presets is refused with message 129
// and saves nothing; a new name is saved and selected.
TEST_F(DISABLED_ChainWindow, PresetBoxOrderAndSavingUnderABuiltInName)
{
    YQTRACK* track = trackWith({&chaincorv::compressorClass(), &chaincorv::eqClass()});
    ASSERT_NE(track, nullptr);
    HWND pane = openKept(track);
    ASSERT_NE(pane, nullptr);
    HWND box = GetDlgItem(view(pane), FXID_PRESETBOX);
    HWND bar = GetDlgItem(view(pane), FXID_PRESETTOOLBAR);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(bar, nullptr);
    auto items = [&] {
        std::vector<std::string> names;
        const LRESULT n = SendMessageA(box, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char text[260] = "";
            SendMessageA(box, CB_GETLBTEXT, (WPARAM)i, reinterpret_cast<LPARAM>(text));
            names.push_back(text);
        }
        return names;
    };
    // The compressor's own presets 1 to 8, as the plug-in names them.
    std::vector<std::string> own = {"Soft Limiter",
                                    "Default all parameters",
                                    "1.5:1 compression starting at -24 dB",
                                    "2:1 compression starting at -18 dB",
                                    "3:1 compression starting at -15 dB",
                                    "6:1 compression starting at -12 dB",
                                    "10:1 compression starting at -9 dB",
                                    "Limit levels to -6 dB (hard limiter)"};
    std::sort(own.begin(), own.end(),
              [](const std::string& a, const std::string& b) { return lstrcmpA(a.c_str(), b.c_str()) < 0; });
    const std::vector<std::string> shown = items();
    ASSERT_GE(shown.size(), 9u);
    EXPECT_EQ(SendMessageA(box, CB_GETITEMDATA, 0, 0), 0) << "preset 0 comes first";
    EXPECT_EQ(std::vector<std::string>(shown.begin() + 1, shown.begin() + 9), own) << "then the others by name";

    // A built-in name typed and saved with the Save Preset button.
    SetWindowTextA(box, "Soft Limiter");
    const LRESULT count = SendMessageA(box, CB_GETCOUNT, 0, 0);
    {
        BoxAnswerer answer(GetCurrentThreadId());
        clickAt(toolbarButton(bar, FXCMD_SAVEPRESET));
        EXPECT_TRUE(pumpUntil([&] { return answer.seen(); }, 10000)) << "a message box shows";
        pumpFor(200);
        EXPECT_NE(answer.text().find("The preset 'Soft Limiter' is part of the plug-in and cannot be saved or replaced."),
                  std::string::npos)
            << answer.text();
    }
    EXPECT_EQ(SendMessageA(box, CB_GETCOUNT, 0, 0), count) << "nothing was saved";
    EXPECT_EQ(guitest::windowText(box), "Soft Limiter") << "the box stays as it was";

    // A name of the user's own is saved, listed in its place and selected.
    SetForegroundWindow(pane);
    pumpFor(200);
    SetWindowTextA(box, "Mine");
    clickAt(toolbarButton(bar, FXCMD_SAVEPRESET));
    pumpFor(200);
    const std::vector<std::string> after = items();
    EXPECT_EQ(after.size(), shown.size() + 1);
    const LRESULT at = SendMessageA(box, CB_GETCURSEL, 0, 0);
    ASSERT_GE(at, 0);
    EXPECT_EQ(after[(size_t)at], "Mine");
    EXPECT_TRUE(std::is_sorted(after.begin() + 1, after.end(), [](const std::string& a, const std::string& b) {
        return lstrcmpA(a.c_str(), b.c_str()) < 0;
    }));
    // And deleted again.
    clickAt(toolbarButton(bar, FXCMD_DELETEPRESET));
    pumpFor(200);
    EXPECT_EQ(items(), shown);
}

// Help for a page whose help file names no folder: the folder of the
// class's HelpDir key, put there with the registry tool; without the key
// the folder of the page's server.  A page without a help file says so.
TEST_F(DISABLED_ChainWindow, HelpDirDrivesTheHelpCall)
{
    YQTRACK* track = trackWith({&CLSID_TalunTestFloat});
    ASSERT_NE(track, nullptr);
    const std::string key = "HKCR\\CLSID\\" + guidText(CLSID_TalunTestInfoPage) + "\\HelpDir";
    ASSERT_EQ(regTool("add \"" + key + "\" /ve /d \"C:\\talunhelp\" /f"), 0u);
    const FXCHAINHELPPROC old = FxChainWindow_SetHelpProc(noteHelp);
    g_help = HelpCall{};
    HWND pane = openKept(track);
    ASSERT_NE(pane, nullptr);
    HWND pageTabs = GetDlgItem(view(pane), FXID_PAGETABS);
    HWND bar = GetDlgItem(view(pane), FXID_PRESETTOOLBAR);
    ASSERT_TRUE(IsWindowVisible(pageTabs)) << "two pages, two page tabs";
    ASSERT_EQ(tabTexts(pageTabs), std::vector<std::string>({"Gain", "About"}));

    // The gain page has no help file.
    {
        BoxAnswerer answer(GetCurrentThreadId());
        clickAt(toolbarButton(bar, FXCMD_PLUGINHELP));
        EXPECT_TRUE(pumpUntil([&] { return answer.seen(); }, 10000));
        pumpFor(200);
        EXPECT_NE(answer.text().find("The Gain plug-in does not include help information."), std::string::npos)
            << answer.text();
    }
    EXPECT_EQ(g_help.calls, 0);

    SetForegroundWindow(pane);
    pumpFor(200);
    clickAt(tabPoint(pageTabs, 1));
    ASSERT_TRUE(pumpUntil([&] { return SendMessageA(pageTabs, YQTAB_GETSEL, 0, 0) == 1; }));
    clickAt(toolbarButton(bar, FXCMD_PLUGINHELP));
    EXPECT_EQ(g_help.calls, 1);
    EXPECT_EQ(g_help.kind, 1) << "a .CHM file opens in HTML Help";
    EXPECT_EQ(g_help.path, "C:\\talunhelp\\TalunTestInfo.CHM");

    ASSERT_EQ(regTool("delete \"" + key + "\" /f"), 0u);
    char server[MAX_PATH];
    GetModuleFileNameA(GetModuleHandleA("testfilters.dll"), server, MAX_PATH);
    std::string folder(server);
    folder.resize(folder.find_last_of('\\') + 1);
    clickAt(toolbarButton(bar, FXCMD_PLUGINHELP));
    EXPECT_EQ(g_help.calls, 2);
    EXPECT_EQ(_stricmp(g_help.path.c_str(), (folder + "TalunTestInfo.CHM").c_str()), 0) << g_help.path;

    WCHAR dir[MAX_PATH];
    const CLSID none = {};
    EXPECT_EQ(Plugin_GetHelpDir(none, dir, MAX_PATH), 0) << "an unknown class has no folder";
    FxChainWindow_SetHelpProc(old);
}

// A kept window's placement is saved in binary setting 2099 when it closes
// and gives the next kept window its place, also after a restart.
TEST_F(DISABLED_ChainWindow, PlacementLandsInSetting2099AndComesBackAfterARestart)
{
    deleteMetric("B2099");
    YQTRACK* track = trackWith({&chaincorv::compressorClass(), &chaincorv::eqClass()});
    ASSERT_NE(track, nullptr);
    HWND pane = openKept(track);
    ASSERT_NE(pane, nullptr);
    SetWindowPos(pane, nullptr, 137, 121, 640, 560, SWP_NOZORDER | SWP_NOACTIVATE);
    pumpFor(100);
    RECT placed;
    GetWindowRect(pane, &placed);
    EXPECT_EQ(guitest::windowText(pane), "FX: Track " + std::to_string(track->nNumber));
    DestroyWindow(pane);
    pumpFor(100);
    const std::vector<BYTE> saved = metricBinary("B2099");
    ASSERT_EQ(saved.size(), sizeof(tDOCPANESAVED));
    tDOCPANESAVED entry;
    memcpy(&entry, saved.data(), sizeof(entry));
    EXPECT_EQ(entry.idCommand, 0u);
    EXPECT_EQ(entry.placement.length, 44u);
    EXPECT_TRUE(EqualRect(&entry.placement.rcNormalPosition, &placed))
        << entry.placement.rcNormalPosition.left << "," << entry.placement.rcNormalPosition.top << " "
        << entry.placement.rcNormalPosition.right << "," << entry.placement.rcNormalPosition.bottom;

    stop();
    ASSERT_NO_FATAL_FAILURE(start());
    track = trackWith({&chaincorv::compressorClass()});
    ASSERT_NE(track, nullptr);
    pane = openKept(track);
    ASSERT_NE(pane, nullptr);
    RECT again;
    GetWindowRect(pane, &again);
    EXPECT_TRUE(EqualRect(&again, &placed))
        << again.left << "," << again.top << " " << again.right << "," << again.bottom;
}

// Keep Visible on a popup's toolbar (the button's command, posted) ends the popup and leaves a kept window
// on the same chain where the popup was; opening another track's chain then
// re-binds that window instead of opening a second one.
TEST_F(DISABLED_ChainWindow, KeepVisibleTurnsThePopupIntoAKeptWindowThatRebinds)
{
    YQTRACK* first = trackWith({&chaincorv::compressorClass(), &chaincorv::eqClass()});
    YQTRACK* second = trackWith({&CLSID_TalunTestFloat});
    ASSERT_TRUE(first && second);
    SetTimer(nullptr, 0, 700, [](HWND, UINT, UINT_PTR timer, DWORD) {
        KillTimer(nullptr, timer);
        // The toolbar's button as it reports a click to the view.
        if (HWND v = chainView())
            PostMessageA(v, WM_COMMAND, MAKEWPARAM(FXCMD_KEEPVISIBLE, BN_CLICKED),
                         reinterpret_cast<LPARAM>(GetDlgItem(v, FXID_TOOLBAR)));
    });
    const RECT button = {260, 180, 290, 198};
    FxChainWindow_ShowTrackChain(nullptr, first, &button, FALSE);
    ASSERT_TRUE(pumpUntil([] { return FxChainWindow_GetPane() != nullptr; })) << "a kept window follows the popup";
    EXPECT_TRUE(FxChainWindow_IsKeepVisible());
    tDOCPANE* pane = FxChainWindow_GetPane();
    HWND window = pane->hwnd;
    EXPECT_TRUE(IsWindowVisible(window));
    EXPECT_EQ(pane->fdwDock & DPF_POPUP, 0u) << "no longer a popup";
    RECT r;
    GetWindowRect(window, &r);
    EXPECT_EQ(r.left, button.right) << "where the popup was";
    HWND tabs = GetDlgItem(view(window), FXID_PLUGINTABS);
    EXPECT_EQ(tabTexts(tabs).size(), 2u);

    const RECT other = {10, 10, 20, 20};
    EXPECT_EQ(FxChainWindow_Open(20, 20, nullptr, second, 99, SIZE{0, 0}, frame_, &other, FALSE), nullptr);
    pumpFor(100);
    EXPECT_EQ(FxChainWindow_GetPane(), pane) << "the same window";
    EXPECT_EQ(pane->hwnd, window);
    EXPECT_EQ(tabTexts(tabs), std::vector<std::string>({catalogueName(CLSID_TalunTestFloat)}));
    EXPECT_EQ(guitest::windowText(window), "FX: Track " + std::to_string(second->nNumber));
    EXPECT_TRUE(IsWindowVisible(GetDlgItem(view(window), FXID_PAGETABS))) << "the test plug-in's two pages";
}

// The Windows half of interop/chainrender_test.py: a track plays the
// script's test tone through a compressor whose threshold and ratio the
// user types on its page in the chain window; the project is saved for the
// program to render.
TEST_F(DISABLED_ChainWindow, PageEditSavedForTheRender)
{
    const char* out = getenv("TALUN_OUT");
    ASSERT_NE(out, nullptr);
    const std::string folder = std::string(out) + "\\";
    const char* threshold = getenv("TALUN_THRESHOLD");
    const char* ratio = getenv("TALUN_RATIO");
    ASSERT_TRUE(threshold && ratio);
    YQMEDIA* media = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc_, (folder + "tone.wav").c_str(), nullptr, &media), S_OK);
    YQTRACK* track = trackWith({&chaincorv::compressorClass()});
    ASSERT_NE(track, nullptr);
    const NANOTIME length = (NANOTIME)atoi(getenv("TALUN_TONE_MS")) * 10000;
    YQTRACKEVENT* event = nullptr;
    ASSERT_EQ(Event_CreateWithLength(&event, doc_, track, 0, length), S_OK);
    YQREGION take{};
    take.ntStrmLength = length;
    ASSERT_EQ(Event_CreateAndAddTake(doc_, event, media, &take, 0, TRUE, TRUE), S_OK);
    ASSERT_EQ(Project_UpdateLength(doc_), S_OK);

    HWND pane = openKept(track);
    ASSERT_NE(pane, nullptr);
    ASSERT_NO_FATAL_FAILURE(typeIntoPage(pane, 2006, threshold));
    ASSERT_NO_FATAL_FAILURE(typeIntoPage(pane, 2007, ratio));
    const chaincorv::Compressor p = compressorOf(track, 0);
    // The rest as the page showed a new compressor, which the script's
    // curve assumes.
    EXPECT_EQ(p.inputGain, 0.0f);
    EXPECT_EQ(p.outputGain, 0.0f);
    EXPECT_EQ(p.autoGain, 1);
    EXPECT_EQ(p.smoothSaturation, 0);
    EXPECT_FLOAT_EQ(p.threshold, (float)atof(threshold));
    EXPECT_FLOAT_EQ(p.ratio, (float)atof(ratio));
    EXPECT_EQ(guitest::shoot(pane, "talun_chain_compressor_edited", {guitest::Control(FXID_PAGESITE, guitest::Fit::none)}),
              "");
    DestroyWindow(pane);
    lstrcpyA(doc_->szRecordFolder, "C:\\");
    ASSERT_EQ(ProjFile_SaveAs(doc_, (folder + "chain.tal").c_str(), 0, nullptr), S_OK);
}


// ---- Drops on the chain window, assignable FX commands, the Plug-Ins window ----

namespace {

struct BoxSeen {
    int shown = 0;
    int context = -1;
    std::string text;
};
BoxSeen g_box;
int recordBox(UINT, int context, HRESULT hr, LPCSTR detail)
{
    char text[4096] = "";
    YqErrorHandler_GetText(context, hr, detail, FALSE, text, sizeof text);
    ++g_box.shown;
    g_box.context = context;
    g_box.text = text;
    return IDOK;
}

// The frame's services with some members of the test's own; the old table
// comes back when this goes.
class FrameOverride {
public:
    FrameOverride()
    {
        old_ = Frame_RegisterServices(nullptr);
        mine_ = old_ ? *old_ : FRAMESERVICES{};
    }
    FRAMESERVICES& table() { return mine_; }
    void install() { Frame_RegisterServices(&mine_); }
    ~FrameOverride() { Frame_RegisterServices(old_); }

private:
    const FRAMESERVICES* old_ = nullptr;
    FRAMESERVICES mine_{};
};

size_t occurrences(const std::string& text, const std::string& part)
{
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

HYQLIST pluginRequests(REFCLSID clsid, int count)
{
    HYQLIST list = nullptr;
    tPLUGINDRAG d{};
    d.installed = PlugInCatalog_FindInstalled(clsid, FALSE);
    EXPECT_NE(d.installed, nullptr) << "the catalogue lists the plug-in";
    for (int i = 0; i < count; ++i)
        EXPECT_EQ(PlugInChooser_AddPluginRequest(&list, &d), S_OK);
    return list;
}

IYQGraph* fxGraph(LONG index)
{
    IUnknown* unknown = nullptr;
    IYQGraph* graph = nullptr;
    if (SUCCEEDED(Engine_GetNodeGraph(&unknown, YQ_NODES_FX, index)) && unknown) {
        unknown->QueryInterface(IID_IYQGraph, reinterpret_cast<void**>(&graph));
        unknown->Release();
    }
    return graph;
}

void removeAllFx()
{
    while (Engine_CountNodes(YQ_NODES_FX) > 0)
        if (FAILED(Engine_DeleteAssignableFx(nullptr, 0, TRUE)))
            break;
}

// The removal list as the user saw it, and the effects "chosen" in it.
struct RemovalPopup {
    std::vector<std::string> rows;
    std::vector<LONG> choose;
    std::string caption, label;
};
RemovalPopup g_removal;
int answerRemoval(tSELECTPOPUP* r)
{
    g_removal.caption = r->caption ? r->caption : "";
    g_removal.label = r->label ? r->label : "";
    const LONG n = (LONG)r->callback(nullptr, r->user, SELPOP_COUNT, 0, nullptr, 0);
    for (LONG i = 0; i < n; ++i) {
        char row[256] = "";
        r->callback(nullptr, r->user, SELPOP_TEXT, i, row, sizeof row);
        g_removal.rows.push_back(row);
    }
    for (LONG c : g_removal.choose)
        YqList_InsertList(r->selection, r->selection->count, &c, 1);
    return 1;
}

// The user folders of the cached tree's effects folder go (a test's own).
void removeUserFolders()
{
    tPLUGINTREENODE* cached = PlugInTree_Build(FALSE);
    if (!cached)
        return;
    if (tPLUGINTREENODE* effects = PlugInTree_FindByGuid(cached, PTG_EFFECTS))
        for (LONG i = PlugInTree_GetChildCount(effects) - 1; i >= 0; --i)
            if (PlugInTree_GetChild(effects, i)->data.flags & PTN_FOLDER)
                PlugInTree_DeleteChild(cached, PlugInTree_GetChild(effects, i));
    PlugInTree_Save(cached);
    PlugInTree_Free(cached);
}

RECT windowRect(LONG paneId)
{
    RECT r{};
    if (tDOCPANE* p = Panes_Find(paneId))
        if (p->hwnd)
            GetWindowRect(p->hwnd, &r);
    return r;
}

// The tab texts of the shared chain window's plug-ins.
std::vector<std::string> sharedTabs()
{
    std::vector<std::string> texts;
    HWND tabs = chainView() ? GetDlgItem(chainView(), FXID_PLUGINTABS) : nullptr;
    for (int i = 0; tabs && i < 40; ++i) {
        char text[32] = "";
        if (SendMessageA(tabs, YQTAB_GETTEXT, (WPARAM)i, reinterpret_cast<LPARAM>(text)) < 0)
            break;
        texts.push_back(text);
    }
    return texts;
}

// What the chain window that the new effect's strip opened showed, after
// which it is closed.
std::string g_insertedChain;
VOID CALLBACK closeInsertedChain(HWND, UINT, UINT_PTR timer, DWORD)
{
    static int waits = 0;
    tDOCPANE* pane = FxChainWindow_GetPane();
    if ((!pane || !pane->hwnd || !IsWindowVisible(pane->hwnd)) && ++waits < 50)
        return;
    KillTimer(nullptr, timer);
    waits = 0;
    if (!pane || !pane->hwnd) {
        g_insertedChain = "no chain window";
        return;
    }
    g_insertedChain.clear();
    for (const std::string& t : sharedTabs())
        g_insertedChain += t + ";";
    PostMessageA(pane->hwnd, WM_COMMAND, IDCANCEL, 0);
}

// Drives the modal chooser of "Insert Assignable FX...": the test plug-in
// chosen in the explorer's list, Add, OK; then the chain window opens.
std::string g_chooserSeen;
VOID CALLBACK driveInsertChooser(HWND, UINT, UINT_PTR timer, DWORD)
{
    static int waits = 0;
    HWND chooser = PlugInChooser_GetModalWindow();
    HWND explorer = PlugInChooser_GetModalExplorer();
    HWND list = explorer ? GetDlgItem(explorer, EXPPANE_LIST) : nullptr;
    if (!chooser || !list)
        return;
    const std::string name = catalogueName(CLSID_TalunTestFloat);
    int at = -1;
    for (int i = 0; i < ListView_GetItemCount(list); ++i) {
        char line[300] = "";
        ListView_GetItemText(list, i, 0, line, sizeof line);
        if (std::string(line).find(name) != std::string::npos)
            at = i;
    }
    if (at < 0 && ++waits < 50)
        return;
    KillTimer(nullptr, timer);
    waits = 0;
    g_chooserSeen = at >= 0 ? "listed" : "the test plug-in is not listed";
    if (at < 0) {
        PostMessageA(chooser, WM_COMMAND, 213, 0);
        return;
    }
    ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
    ListView_SetItemState(list, at, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    SendMessageA(chooser, WM_COMMAND, MAKEWPARAM(210, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(chooser, 210)));
    PostMessageA(chooser, WM_COMMAND, MAKEWPARAM(214, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(chooser, 214)));
    g_insertedChain = "not looked at";
    SetTimer(nullptr, 0, 200, closeInsertedChain);
}

}  // namespace

// Five plug-ins dragged onto the tab row of a track chain that holds thirty
// plug-ins: while over the tabs the chain window offers the drop; dropped,
// the two that fit go in at the gap under the point as one "Track Insert
// FX Chain Change", and one box lists the three refused.
TEST_F(DISABLED_ChainWindow, FivePluginsDroppedOnAChainOfThirtyAddTwoAndReportThree)
{
    YQTRACK* track = trackWith({});
    ASSERT_NE(track, nullptr);
    for (int i = 0; i < 30; ++i)
        ASSERT_EQ(TrackChain_InsertPlugin(doc_, track, CLSID_TalunTestFloat), S_OK);
    HWND window = openKept(track);
    ASSERT_NE(window, nullptr);
    tDOCPANE* pane = FxChainWindow_GetPane();
    ASSERT_TRUE(pane && pane->pClass && pane->pClass->Drop);
    HWND tabs = GetDlgItem(view(window), FXID_PLUGINTABS);
    POINT at{-1, -1};
    for (int i = 0; i < 30 && at.x < 0; ++i)
        at = tabPoint(tabs, i);
    ASSERT_GE(at.x, 0) << tabsSeen(window, tabs);
    const LONG gap = (LONG)SendMessageA(tabs, YQTAB_GAPTEST, 0, MAKELPARAM(at.x, at.y));
    ASSERT_GE(gap, 0);
    ASSERT_LE(gap, 30);

    HYQLIST refused = pluginRequests(CLSID_TalunTestGain16, 1);
    EXPECT_EQ(pane->pClass->Drop(pane, refused, at.x, at.y, DPDROP_OVER), 32648)
        << "a plug-in without the track interface cannot go on a track chain";
    PlugInChooser_FreeDragList(refused);

    HYQLIST five = pluginRequests(chaincorv::compressorClass(), 5);
    EXPECT_EQ(pane->pClass->Drop(pane, five, at.x, at.y, DPDROP_OVER), 201);
    const LONG actionsBefore = undoCount(doc_);
    FrameOverride frame;
    frame.table().ErrorBox = recordBox;
    frame.install();
    g_box = BoxSeen{};
    EXPECT_EQ(pane->pClass->Drop(pane, five, at.x, at.y, DPDROP_SHELL), 1);
    PlugInChooser_FreeDragList(five);
    pumpFor(100);
    ASSERT_EQ(TrackChain_GetCount(track), 32);
    for (LONG i = 0; i < 32; ++i)
        EXPECT_EQ(IsEqualGUID(TrackChain_GetEntryRecord(track, i)->clsid, chaincorv::compressorClass()) != 0,
                  i == gap || i == gap + 1)
            << "entry " << i << ", the drop's gap " << gap;
    EXPECT_EQ(tabTexts(tabs).size(), 32u) << "the tabs show the new chain";
    EXPECT_EQ(g_box.shown, 1) << "one box after the drop";
    EXPECT_EQ(occurrences(g_box.text, "failed to load because the track can take no more plug-ins."), 3u)
        << g_box.text;
    EXPECT_EQ(occurrences(g_box.text, "2 plug-in(s) were successfully added to the chain."), 1u) << g_box.text;
    EXPECT_EQ(undoCount(doc_), actionsBefore + 1) << "one action";
    EXPECT_EQ(newestCode(doc_), 1100);
}

// "Remove Assignable FX..." with effects 0 and 2 of four chosen: the list
// names each effect with its plug-ins; the tracks' sends to 1 and 3 move
// to 0 and 1; effect 1's own window becomes that of effect 0 where the user
// left it, and effect 3's saved placement (its window closed) becomes that
// of effect 1.
TEST_F(DISABLED_ChainWindow, RemovingFx0And2OfFourShiftsTheSendsAndRenumbersThePanes)
{
    removeAllFx();
    for (LONG i = 0; i < 4; ++i) {
        ASSERT_EQ(Engine_CreateNode(Engine_GetMixer(), 0, i), S_OK);
        IYQGraph* graph = fxGraph(i);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->AddFilter(i == 3 ? chaincorv::compressorClass() : CLSID_TalunTestFloat, L"fx", nullptr), S_OK);
        graph->Release();
    }
    YQTRACK* track = trackWith({});
    ASSERT_NE(track, nullptr);
    for (LONG k = 0; k < 4; ++k)
        track->Audio.aFxSends[k].flLevel = 0.1f * (float)(k + 1);
    // Effect 1's window and effect 3's, the latter closed again where the user put it.
    ASSERT_EQ(FxChainWindow_OpenFxPane(FALSE, 1), 1);
    ASSERT_EQ(FxChainWindow_OpenFxPane(FALSE, 3), 1);
    pumpFor(100);
    ASSERT_NE(Panes_Find(DPID_FXCHAINFIRST + 1), nullptr);
    ASSERT_NE(Panes_Find(DPID_FXCHAINFIRST + 3), nullptr);
    SetWindowPos(Panes_Find(DPID_FXCHAINFIRST + 1)->hwnd, nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    SetWindowPos(Panes_Find(DPID_FXCHAINFIRST + 3)->hwnd, nullptr, 300, 330, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pumpFor(50);
    const RECT fx1 = windowRect(DPID_FXCHAINFIRST + 1), fx3 = windowRect(DPID_FXCHAINFIRST + 3);
    EXPECT_EQ(FxChainWindow_OpenFxPane(TRUE, 3), 1);
    pumpFor(50);
    EXPECT_EQ(Panes_Find(DPID_FXCHAINFIRST + 3), nullptr);
    const std::vector<BYTE> placement3 = metricBinary("B2003");
    ASSERT_EQ(placement3.size(), 64u) << "effect 3's window saved its placement";

    FrameOverride frame;
    frame.table().OpenSelectPopup = answerRemoval;
    frame.install();
    g_removal = RemovalPopup{};
    g_removal.choose = {2, 0};
    const LONG actionsBefore = undoCount(doc_);
    EXPECT_EQ(AssignableFx_RemoveCommand(frame_), 1);
    pumpFor(200);

    EXPECT_EQ(g_removal.caption, "Remove Effect(s)");
    EXPECT_EQ(g_removal.label, "Select effects to remove:");
    ASSERT_EQ(g_removal.rows.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        const std::string plugin = catalogueName(i == 3 ? chaincorv::compressorClass() : CLSID_TalunTestFloat);
        EXPECT_NE(g_removal.rows[i].find(":  " + plugin), std::string::npos) << g_removal.rows[i];
    }
    EXPECT_EQ(Engine_CountNodes(YQ_NODES_FX), 2);
    const float sends[4] = {0.2f, 0.4f, 0.0f, 0.0f};
    for (LONG k = 0; k < 4; ++k)
        EXPECT_FLOAT_EQ(track->Audio.aFxSends[k].flLevel, sends[k]) << "send " << k;
    EXPECT_EQ(undoCount(doc_), actionsBefore + 1) << "one action";
    EXPECT_EQ(newestCode(doc_), 752);
    // The windows and placements follow the numbers.
    ASSERT_NE(Panes_Find(DPID_FXCHAINFIRST + 0), nullptr) << "effect 1's window is effect 0's now";
    const RECT now0 = windowRect(DPID_FXCHAINFIRST + 0);
    EXPECT_EQ(now0.left, fx1.left);
    EXPECT_EQ(now0.top, fx1.top);
    EXPECT_EQ(guitest::windowText(Panes_Find(DPID_FXCHAINFIRST + 0)->hwnd).find("1") != std::string::npos, true);
    EXPECT_EQ(Panes_Find(DPID_FXCHAINFIRST + 1), nullptr);
    EXPECT_EQ(Panes_Find(DPID_FXCHAINFIRST + 2), nullptr);
    EXPECT_EQ(Panes_Find(DPID_FXCHAINFIRST + 3), nullptr);
    EXPECT_EQ(metricBinary("B2001"), placement3) << "effect 3's placement is effect 1's now";
    ASSERT_EQ(FxChainWindow_OpenFxPane(FALSE, 1), 1);
    pumpFor(100);
    const RECT now1 = windowRect(DPID_FXCHAINFIRST + 1);
    EXPECT_EQ(now1.left, fx3.left);
    EXPECT_EQ(now1.top, fx3.top);
    FxChainWindow_OpenFxPane(TRUE, 0);
    FxChainWindow_OpenFxPane(TRUE, 1);
    removeAllFx();
}

// "Insert Assignable FX..." from the main menu: the Mixer window comes up,
// the chooser fills the new effect, OK makes it one "Add Assignable FX" and
// the Mixer shows a strip for it.
TEST_F(DISABLED_ChainWindow, InsertAssignableFxRunsTheChooserAndAddsAStrip)
{
    removeAllFx();
    const LONG actionsBefore = undoCount(doc_);
    g_chooserSeen = "no chooser";
    SetTimer(nullptr, 0, 200, driveInsertChooser);
    FxChainWindow_SetKeepVisible(FALSE);
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(40599, 0), 0);
    pumpFor(300);
    EXPECT_EQ(g_chooserSeen, "listed");
    EXPECT_EQ(g_insertedChain, catalogueName(CLSID_TalunTestFloat) + ";")
        << "the new effect's chain opened from its strip, with the plug-in chosen";
    EXPECT_EQ(Engine_CountNodes(YQ_NODES_FX), 1);
    EXPECT_EQ(undoCount(doc_), actionsBefore + 1);
    EXPECT_EQ(newestCode(doc_), 751);
    ASSERT_TRUE(pumpUntil([] { return MixerWindow_Exists() != FALSE; })) << "the Mixer window is shown";
    bool strip = false;
    ASSERT_TRUE(pumpUntil([&] {
        MainFrame_FlushPendingRefresh();
        strip = false;
        for (LONG i = 0; i < MixerWindow_StripCount(); ++i)
            strip = strip || (MixerWindow_StripKind(i) == 2 && MixerWindow_StripIndex(i) == 0);
        return strip;
    })) << "a strip for the new assignable FX";
    // And "Remove Assignable FX..." is no longer grayed.
    HMENU menu = CreatePopupMenu();
    AppendMenuA(menu, MF_STRING | MF_GRAYED, 40598, "Remove");
    FxChainWindow_UpdateMenu(menu);
    EXPECT_EQ(GetMenuState(menu, 40598, MF_BYCOMMAND) & MF_GRAYED, 0u);
    removeAllFx();
    FxChainWindow_UpdateMenu(menu);
    EXPECT_NE(GetMenuState(menu, 40598, MF_BYCOMMAND) & MF_GRAYED, 0u);
    DestroyMenu(menu);
}

// A kept chain window opened from an assignable effect's strip keeps up
// with the mixer: a plug-in added to the effect's graph shows as a tab;
// when a lower effect goes it still shows its effect; when its own effect
// goes, and when the Mixer window closes, it stays open without a chain.
TEST_F(DISABLED_ChainWindow, AKeptWindowFollowsTheMixerAndLosesItsChainWhenTheStripGoes)
{
    removeAllFx();
    for (LONG i = 0; i < 2; ++i) {
        ASSERT_EQ(Engine_CreateNode(Engine_GetMixer(), 0, i), S_OK);
        IYQGraph* graph = fxGraph(i);
        ASSERT_NE(graph, nullptr);
        EXPECT_EQ(graph->AddFilter(i == 1 ? chaincorv::compressorClass() : CLSID_TalunTestFloat, L"fx", nullptr), S_OK);
        graph->Release();
    }
    if (!MixerWindow_Exists())
        SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(TALUN_CMD_VIEWMIXER, BN_CLICKED), reinterpret_cast<LPARAM>(frame_));
    auto refresh = [](DWORD bits) {
        InterlockedOr(reinterpret_cast<LONG*>(MainFrame_GetPendingRefreshWord()), (LONG)bits);
        MainFrame_FlushPendingRefresh();
        pumpFor(100);
    };
    auto fxStrips = [] {
        LONG n = 0;
        for (LONG i = 0; i < MixerWindow_StripCount(); ++i)
            n += MixerWindow_StripKind(i) == 2 ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(pumpUntil([&] {
        refresh(0x100000);
        return MixerWindow_Exists() && fxStrips() == 2;
    })) << "the Mixer window with both effects' strips";
    FxChainWindow_SetKeepVisible(TRUE);
    MixerWindow_OpenAssignableFxChain(1);
    pumpFor(200);
    ASSERT_NE(FxChainWindow_GetPane(), nullptr) << "effect 1's chain opened from its strip";
    const std::string compressor = catalogueName(chaincorv::compressorClass());
    const std::string floatName = catalogueName(CLSID_TalunTestFloat);
    EXPECT_EQ(sharedTabs(), std::vector<std::string>({compressor}));

    // Effect 1's own window shows its chain too.
    ASSERT_EQ(FxChainWindow_OpenFxPane(FALSE, 1), 1);
    pumpFor(200);
    auto ownTabs = [] {
        std::vector<std::string> texts;
        tDOCPANE* own = Panes_Find(DPID_FXCHAINFIRST + 1);
        HWND v = own && own->hwnd ? view(own->hwnd) : nullptr;
        return v ? tabTexts(GetDlgItem(v, FXID_PLUGINTABS)) : texts;
    };
    EXPECT_EQ(ownTabs(), std::vector<std::string>({compressor}));
    IYQGraph* graph = fxGraph(1);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->AddFilter(CLSID_TalunTestFloat, L"fx", nullptr), S_OK);
    graph->Release();
    refresh(0x200000);
    EXPECT_EQ(sharedTabs(), std::vector<std::string>({compressor, floatName})) << "the added plug-in's tab";
    EXPECT_EQ(ownTabs(), std::vector<std::string>({compressor, floatName})) << "in the own window as well";
    FxChainWindow_OpenFxPane(TRUE, 1);
    pumpFor(100);

    ASSERT_EQ(Engine_DeleteAssignableFx(Engine_GetMixer(), 0, TRUE), S_OK);
    refresh(0x100000 | 0x200000);
    ASSERT_NE(FxChainWindow_GetPane(), nullptr);
    EXPECT_EQ(sharedTabs(), std::vector<std::string>({compressor, floatName})) << "still effect 1's chain, now 0";
    ASSERT_EQ(Engine_DeleteAssignableFx(Engine_GetMixer(), 0, TRUE), S_OK);
    refresh(0x100000 | 0x200000);
    ASSERT_NE(FxChainWindow_GetPane(), nullptr) << "a kept window stays";
    EXPECT_TRUE(sharedTabs().empty()) << "without a chain";
    EXPECT_EQ(guitest::windowText(FxChainWindow_GetPane()->hwnd), "FX");

    // Opened from a strip again, it loses the chain when the Mixer window closes.
    ASSERT_EQ(Engine_CreateNode(Engine_GetMixer(), 0, 0), S_OK);
    graph = fxGraph(0);
    ASSERT_NE(graph, nullptr);
    EXPECT_EQ(graph->AddFilter(CLSID_TalunTestFloat, L"fx", nullptr), S_OK);
    graph->Release();
    ASSERT_TRUE(pumpUntil([&] {
        refresh(0x100000);
        return fxStrips() == 1;
    }));
    MixerWindow_OpenAssignableFxChain(0);
    pumpFor(200);
    EXPECT_EQ(sharedTabs(), std::vector<std::string>({floatName}));
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(TALUN_CMD_VIEWMIXER, 0), 0);  // the View menu's toggle
    ASSERT_TRUE(pumpUntil([] { return !MixerWindow_Exists(); })) << "the Mixer window closes";
    ASSERT_NE(FxChainWindow_GetPane(), nullptr);
    EXPECT_TRUE(sharedTabs().empty()) << "the strip it came from is gone";
    DestroyWindow(FxChainWindow_GetPane()->hwnd);
    FxChainWindow_SetKeepVisible(FALSE);
    pumpFor(100);
    removeAllFx();
}

// A kept window on a track's chain shows no chain once the chain is
// emptied elsewhere, and the next chain opened takes it again; another
// project made current empties it too.
TEST_F(DISABLED_ChainWindow, AKeptTrackWindowLosesAnEmptiedChain)
{
    YQTRACK* track = trackWith({&CLSID_TalunTestFloat});
    ASSERT_NE(track, nullptr);
    HWND window = openKept(track);
    ASSERT_NE(window, nullptr);
    const std::string floatName = catalogueName(CLSID_TalunTestFloat);
    EXPECT_EQ(sharedTabs(), std::vector<std::string>({floatName}));
    ASSERT_EQ(TrackChain_FreeChain(track), S_OK);
    InterlockedOr(reinterpret_cast<LONG*>(MainFrame_GetPendingRefreshWord()), 0x8);
    MainFrame_FlushPendingRefresh();
    pumpFor(100);
    ASSERT_EQ(FxChainWindow_GetPane() ? FxChainWindow_GetPane()->hwnd : nullptr, window) << "the kept window stays";
    EXPECT_TRUE(sharedTabs().empty()) << "without a chain";
    EXPECT_EQ(guitest::windowText(window), "FX");
    YQTRACK* other = trackWith({&CLSID_TalunTestFloat, &CLSID_TalunTestFloat});
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(openKept(other), window) << "re-bound, not made again";
    EXPECT_EQ(sharedTabs().size(), 2u);
    // A project made current leaves it without a chain again.
    FxChainWindow_SetProject(doc_);
    pumpFor(100);
    ASSERT_EQ(FxChainWindow_GetPane() ? FxChainWindow_GetPane()->hwnd : nullptr, window);
    EXPECT_TRUE(sharedTabs().empty());
    DestroyWindow(window);
    FxChainWindow_SetKeepVisible(FALSE);
    pumpFor(100);
}

// The Plug-Ins window (View, "Plug-Ins"): the explorer control on the
// plug-in tree; two new folders in "FX" are "New Folder" and "New Folder
// (2)"; a rescan keeps them; Delete takes a user folder but no plug-in; a
// plug-in and a package dragged out of it arrive as open requests
// of kinds 8 and 9 with their records, and dropped on an event's track the
// plug-in joins the track's chain and the package replaces it, each as one
// action.
TEST_F(DISABLED_ChainWindow, PlugInsWindowBrowsesMakesFoldersAndDragsOntoTheTracks)
{
    // A track-enabled package of two float plug-ins.
    IYQGraph* graph = nullptr;
    ASSERT_EQ(S_OK, YqAudio_CreateGraphObject(reinterpret_cast<void**>(&graph)));
    graph->InitNew();
    WAVEFORMATEX f{WAVE_FORMAT_IEEE_FLOAT, 2, 44100, 44100 * 8, 8, 32, 0};
    graph->SetFormat(&f);
    graph->Open(0, nullptr, 0);
    ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestFloat, L"Level", nullptr));
    ASSERT_EQ(S_OK, graph->AddFilter(CLSID_TalunTestFloat, L"Level 2", nullptr));
    IPersistStreamInit* persist = nullptr;
    ASSERT_EQ(S_OK, graph->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)));
    tFXPACKAGEINFO info{};
    wsprintfA(info.name, "Pane drag %lu", GetTickCount());
    info.flags = 1;
    ASSERT_EQ(S_OK, FXPackage_SavePackage(persist, &info));
    persist->Release();
    graph->Release();

    removeUserFolders();
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(TALUN_CMD_VIEWPLUGINS, 0), 0);
    HWND control = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        control = PluginsWnd_Control();
        return control && IsWindowEnabled(control);
    })) << "the Plug-Ins window holds the explorer control, ready";
    HWND tree = GetDlgItem(control, EXPPANE_TREE), list = GetDlgItem(control, EXPPANE_LIST);
    ASSERT_TRUE(tree && list);
    char rootText[64] = "";
    TVITEMA item{};
    item.mask = TVIF_TEXT;
    item.hItem = TreeView_GetRoot(tree);
    item.pszText = rootText;
    item.cchTextMax = sizeof rootText;
    TreeView_GetItem(tree, &item);
    EXPECT_STREQ(rootText, "Plug-Ins");

    // The effects folder lists the installed effects.
    EXPLORERSTATE state;
    SendMessageA(control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    lstrcpyA(state.startPath, "Plug-Ins\\Audio\\FX");
    state.patterns = nullptr;
    SendMessageA(control, EXM_SETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    const std::string floatName = [] {
        char name[260] = "";
        PlugInCatalog_GetAudioPluginName(name, CLSID_TalunTestFloat, sizeof name);
        return std::string(name);
    }();
    auto listed = [&](const std::string& name) {
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            char text[260] = "";
            ListView_GetItemText(list, i, 0, text, sizeof text);
            if (name == text)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(pumpUntil([&] { return listed(floatName); })) << "the FX folder lists " << floatName;
    EXPECT_EQ(guitest::shoot(control, "talun_plugins_window",
                             {guitest::Control(EXPPANE_TREE, guitest::Fit::none),
                              guitest::Control(EXPPANE_LIST, guitest::Fit::none)}),
              "");

    // Two new folders.
    SendMessageA(control, WM_COMMAND, EXPCMD_NEWFOLDER, 0);
    pumpFor(100);
    SendMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
    SendMessageA(control, WM_COMMAND, EXPCMD_NEWFOLDER, 0);
    pumpFor(100);
    SendMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
    pumpFor(100);
    tPLUGINTREENODE* effects = PlugInTree_FindByGuid(PluginsWnd_Tree(), PTG_EFFECTS);
    ASSERT_NE(effects, nullptr);
    std::vector<std::string> folders;
    for (LONG i = 0; i < PlugInTree_GetChildCount(effects); ++i)
        if (PlugInTree_GetChild(effects, i)->data.flags & PTN_FOLDER)
            folders.push_back(PlugInTree_GetChild(effects, i)->data.name);
    EXPECT_EQ(folders, std::vector<std::string>({"New Folder", "New Folder (2)"}));
    EXPECT_TRUE(PluginsWnd_TreeChanged());
    EXPECT_TRUE(listed("New Folder (2)"));
    // A rescan of the catalogue builds the window's tree again, the user's
    // folders kept, and shows the same folder.
    const tPLUGINTREENODE* shownBefore = PluginsWnd_Tree();
    const LONG effectsId = effects->id;
    PlugInCatalog_Rescan();
    ASSERT_NE(PluginsWnd_Tree(), nullptr);
    EXPECT_TRUE(PluginsWnd_Tree() != shownBefore || !PluginsWnd_TreeChanged()) << "a tree built again";
    EXPECT_FALSE(PluginsWnd_TreeChanged()) << "the changes went to the cache first";
    EXPECT_EQ(PlugInTree_FindByGuid(PluginsWnd_Tree(), PTG_EFFECTS)->id, effectsId) << "the same folders by id";
    EXPECT_TRUE(pumpUntil([&] { return listed("New Folder (2)") && listed(floatName); }))
        << "the FX folder again, with the new folders";
    effects = PlugInTree_FindByGuid(PluginsWnd_Tree(), PTG_EFFECTS);
    EXPECT_TRUE(effects && PlugInTree_HasChildName(effects, "New Folder (2)"));

    // Delete on the list: a plug-in stays, a user folder goes.
    auto rowOf = [&](const std::string& name) {
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            char text[260] = "";
            ListView_GetItemText(list, i, 0, text, sizeof text);
            if (name == text)
                return i;
        }
        return -1;
    };
    auto deleteRow = [&](const std::string& name) {
        SetForegroundWindow(GetAncestor(list, GA_ROOT));
        SetFocus(list);
        ListView_SetItemState(list, -1, 0, LVIS_SELECTED);
        ListView_SetItemState(list, rowOf(name), LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EXPECT_EQ(GetFocus(), list) << "the list has the focus";
        SendMessageA(control, WM_COMMAND, EXPCMD_DELETE, 0);
        pumpFor(150);
    };
    deleteRow(floatName);
    EXPECT_TRUE(listed(floatName)) << "a plug-in cannot be deleted";
    deleteRow("New Folder (2)");
    EXPECT_TRUE(pumpUntil([&] { return !listed("New Folder (2)"); })) << "the folder's row goes";
    effects = PlugInTree_FindByGuid(PluginsWnd_Tree(), PTG_EFFECTS);
    ASSERT_NE(effects, nullptr);
    EXPECT_FALSE(PlugInTree_HasChildName(effects, "New Folder (2)"));
    EXPECT_TRUE(PlugInTree_HasChildName(effects, "New Folder"));
    EXPECT_TRUE(PluginsWnd_TreeChanged());

    // A track with an event, shown in the Tracks window.
    YQTRACK* track = trackWith({});
    ASSERT_NE(track, nullptr);
    YQTRACKEVENT* event = nullptr;
    ASSERT_EQ(Event_CreateWithLength(&event, doc_, track, 0, 40000000), S_OK);
    MainFrame_FlushPendingRefresh();
    pumpFor(200);
    tTRACKVIEW* v = reinterpret_cast<tTRACKVIEW*>(MainFrame_GetTracksView());
    ASSERT_NE(v, nullptr);
    LONG top = 0, bottom = 0;
    ASSERT_TRUE(Timeline_GetRowPixels(v, Project_GetTrackIndex(doc_, track), &top, &bottom));
    POINT onEvent{TrackView_TimeToX(v, 10000000), (top + bottom) / 2};
    ClientToScreen(v->hwnd, &onEvent);
    // The floating Plug-Ins window stays clear of the point.
    HWND plugins = GetAncestor(control, GA_ROOT);
    if (plugins != frame_)
        SetWindowPos(plugins, nullptr, onEvent.x + 200, onEvent.y + 200, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    pumpFor(100);
    ASSERT_EQ(GetAncestor(WindowFromPoint(onEvent), GA_ROOT), frame_) << "the Tracks window is under the point";

    // What the explorer hands over when the user drags rows out: their paths.
    auto drag = [&](const std::string& path) {
        HYQLIST refs = nullptr;
        YqList_CreateExZ(&refs, sizeof(void*), 4, 4, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
        EXPFILEREF* ref = nullptr;
        YqList_AllocItem(refs, sizeof(EXPFILEREF), reinterpret_cast<LPVOID*>(&ref));
        memset(ref, 0, sizeof(*ref));
        lstrcpynA(ref->path, path.c_str(), sizeof ref->path);
        ref->callerValue = -1;
        YqList_InsertList(refs, refs->count, nullptr, -1);
        EXPNOTIFY n{};
        n.hdr.hwndFrom = control;
        n.hdr.idFrom = 212;
        n.x = onEvent.x;
        n.y = onEvent.y;
        n.data = reinterpret_cast<LONG_PTR>(refs);
        HWND notify = GetParent(control);
        n.hdr.code = EXN_BEGINDRAG;
        const LRESULT begun = SendMessageA(notify, WM_NOTIFY, 212, reinterpret_cast<LPARAM>(&n));
        n.hdr.code = EXN_DRAGOVER;
        const LRESULT over = SendMessageA(notify, WM_NOTIFY, 212, reinterpret_cast<LPARAM>(&n));
        n.hdr.code = EXN_DROP;
        SendMessageA(notify, WM_NOTIFY, 212, reinterpret_cast<LPARAM>(&n));
        YqList_Destroy(refs);
        pumpFor(100);
        return std::make_pair(begun, over);
    };
    LONG actions = undoCount(doc_);
    const auto plugin = drag("Plug-Ins\\Audio\\Track Enabled\\FX\\" + floatName);
    EXPECT_NE(plugin.first, 0) << "the Plug-Ins window takes part in the drag";
    EXPECT_EQ(plugin.second, 201) << "the Tracks window takes the plug-in on the event's track";
    ASSERT_EQ(TrackChain_GetCount(track), 1);
    EXPECT_TRUE(IsEqualGUID(TrackChain_GetEntryRecord(track, 0)->clsid, CLSID_TalunTestFloat));
    EXPECT_EQ(undoCount(doc_), actions + 1);
    EXPECT_EQ(newestCode(doc_), 1100);

    actions = undoCount(doc_);
    drag(std::string("Plug-Ins\\Audio\\Track Enabled\\FX Chains\\") + info.name);
    EXPECT_EQ(TrackChain_GetCount(track), 2) << "the package's chain replaced the track's";
    EXPECT_EQ(undoCount(doc_), actions + 1);
    EXPECT_EQ(newestCode(doc_), 1100);

    // The window closes from the View command; the tree it changed is kept.
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(TALUN_CMD_VIEWPLUGINS, 0), 0);
    pumpFor(200);
    EXPECT_EQ(PluginsWnd_Control(), nullptr);
    tPLUGINTREENODE* cached = PlugInTree_Build(FALSE);
    ASSERT_NE(cached, nullptr);
    tPLUGINTREENODE* cachedEffects = PlugInTree_FindByGuid(cached, PTG_EFFECTS);
    EXPECT_TRUE(cachedEffects && PlugInTree_HasChildName(cachedEffects, "New Folder"));
    EXPECT_FALSE(cachedEffects && PlugInTree_HasChildName(cachedEffects, "New Folder (2)"));
    PlugInTree_Free(cached);
    removeUserFolders();
    EXPECT_EQ(S_OK, FXPackage_DeletePackage(&info.id));
}

TEST_F(DISABLED_ChainWindow, PlugInsWindowTakesItsRowsOnlyOverFoldersThatMayHoldThem)
{
    removeUserFolders();
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(TALUN_CMD_VIEWPLUGINS, 0), 0);
    HWND control = nullptr;
    ASSERT_TRUE(pumpUntil([&] {
        control = PluginsWnd_Control();
        return control && IsWindowEnabled(control);
    }));
    HWND list = GetDlgItem(control, EXPPANE_LIST);
    ASSERT_NE(list, nullptr);
    EXPLORERSTATE state;
    SendMessageA(control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    lstrcpyA(state.startPath, "Plug-Ins\\Audio\\FX");
    state.patterns = nullptr;
    SendMessageA(control, EXM_SETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    char name[260] = "";
    PlugInCatalog_GetAudioPluginName(name, CLSID_TalunTestFloat, sizeof name);
    const std::string floatName = name;
    auto rowOf = [&](const std::string& text) {
        for (int i = 0; i < ListView_GetItemCount(list); ++i) {
            char row[260] = "";
            ListView_GetItemText(list, i, 0, row, sizeof row);
            if (text == row)
                return i;
        }
        return -1;
    };
    ASSERT_TRUE(pumpUntil([&] { return rowOf(floatName) >= 0; }));
    SendMessageA(control, WM_COMMAND, EXPCMD_NEWFOLDER, 0);
    pumpFor(100);
    SendMessageA(list, WM_KEYDOWN, VK_ESCAPE, 0);
    ASSERT_TRUE(pumpUntil([&] { return rowOf("New Folder") >= 0; }));
    HWND window = GetAncestor(control, GA_ROOT);
    SetForegroundWindow(window);
    BringWindowToTop(window);
    pumpFor(100);
    auto pointOn = [&](const std::string& text) {
        RECT r{};
        ListView_GetItemRect(list, rowOf(text), &r, LVIR_LABEL);
        POINT p{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
        ClientToScreen(list, &p);
        return p;
    };

    // The explorer's rows as a drag begins over a row: the cursor tells
    // whether the window takes them there.
    auto cursorFor = [&](const std::string& path, POINT at) {
        HYQLIST refs = nullptr;
        YqList_CreateExZ(&refs, sizeof(void*), 4, 4, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
        EXPFILEREF* ref = nullptr;
        YqList_AllocItem(refs, sizeof(EXPFILEREF), reinterpret_cast<LPVOID*>(&ref));
        memset(ref, 0, sizeof(*ref));
        lstrcpynA(ref->path, path.c_str(), sizeof ref->path);
        ref->callerValue = -1;
        YqList_InsertList(refs, refs->count, nullptr, -1);
        EXPNOTIFY n{};
        n.hdr.hwndFrom = control;
        n.hdr.idFrom = 212;
        n.x = at.x;
        n.y = at.y;
        n.data = reinterpret_cast<LONG_PTR>(refs);
        HWND notify = GetParent(control);
        n.hdr.code = EXN_BEGINDRAG;
        const LRESULT begun = SendMessageA(notify, WM_NOTIFY, 212, reinterpret_cast<LPARAM>(&n));
        n.hdr.code = EXN_DROP;
        SendMessageA(notify, WM_NOTIFY, 212, reinterpret_cast<LPARAM>(&n));
        YqList_Destroy(refs);
        pumpFor(50);
        return begun;
    };
    const POINT onFolder = pointOn("New Folder"), onPlugin = pointOn(floatName);
    ASSERT_EQ(GetAncestor(WindowFromPoint(onFolder), GA_ROOT), window) << "the window is under the folder's row";
    const struct {
        std::string path;
        POINT at;
        LRESULT cursor;
        const char* what;
    } cases[] = {
        {"Plug-Ins\\Audio\\FX\\" + floatName, onFolder, 201, "an effect over a user folder of its section"},
        {"Plug-Ins\\Audio\\FX\\" + floatName, onPlugin, 32648, "an effect over a plug-in's row"},
        {"Plug-Ins\\Audio\\Track Enabled\\FX\\" + floatName, onFolder, 32648, "an effect of another section"},
        {"Plug-Ins\\Audio\\FX\\New Folder", onFolder, 32648, "a folder over itself"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cursorFor(c.path, c.at), c.cursor) << c.what;
    tPLUGINTREENODE* effects = PlugInTree_FindByGuid(PluginsWnd_Tree(), PTG_EFFECTS);
    ASSERT_NE(effects, nullptr);
    EXPECT_TRUE(PlugInTree_HasChildName(effects, floatName.c_str())) << "the drop itself moves nothing";

    // The explorer files its rows through its storage's move request.
    SendMessageA(control, EXM_GETSTATE, 0, reinterpret_cast<LPARAM>(&state));
    ASSERT_NE(state.storage, nullptr);
    auto move = [&](const std::string& from, const char* into) {
        HYQLIST paths = nullptr;
        YqList_CreateExZ(&paths, sizeof(void*), 1, 1, 0, nullptr, nullptr, nullptr);
        LPCSTR p = from.c_str();
        YqList_InsertList(paths, 0, &p, 1);
        char dest[MAX_PATH];
        lstrcpynA(dest, into, sizeof dest);
        EXPMSG m{};
        m.code = EXPMSG_MOVE;
        m.hwnd = control;
        m.list = paths;
        m.text2 = dest;
        const HRESULT hr = state.storage->ProcessMessage(&m);
        YqList_Destroy(paths);
        return hr;
    };
    EXPECT_EQ(move("Plug-Ins\\Audio\\Track Enabled\\FX\\" + floatName, "Plug-Ins\\Audio\\FX\\New Folder"), E_FAIL)
        << "no move out of its section";
    EXPECT_EQ(move("Plug-Ins\\Audio\\FX\\" + floatName, "Plug-Ins\\Audio\\FX\\New Folder"), S_OK);
    effects = PlugInTree_FindByGuid(PluginsWnd_Tree(), PTG_EFFECTS);
    ASSERT_NE(effects, nullptr);
    EXPECT_FALSE(PlugInTree_HasChildName(effects, floatName.c_str()));
    tPLUGINTREENODE* folder = nullptr;
    for (LONG i = 0; i < PlugInTree_GetChildCount(effects); ++i)
        if (lstrcmpA(PlugInTree_GetChild(effects, i)->data.name, "New Folder") == 0)
            folder = PlugInTree_GetChild(effects, i);
    ASSERT_NE(folder, nullptr);
    EXPECT_TRUE(PlugInTree_HasChildName(folder, floatName.c_str()));
    EXPECT_TRUE(PluginsWnd_TreeChanged());
    EXPECT_TRUE(pumpUntil([&] { return rowOf(floatName) < 0; })) << "the folder shows its rows again";

    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(TALUN_CMD_VIEWPLUGINS, 0), 0);
    pumpFor(200);
    EXPECT_EQ(PluginsWnd_Control(), nullptr);
    removeUserFolders();
}

// What the main view's window procedure is handed while the test watches.
std::vector<std::pair<WPARAM, LPARAM>> g_viewKeys;
WNDPROC g_viewProc = nullptr;

LRESULT CALLBACK recordingViewProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_KEYDOWN) {
        g_viewKeys.emplace_back(wParam, lParam);
        return 0;  // the keys would start the transport
    }
    return CallWindowProcA(g_viewProc, window, message, wParam, lParam);
}

// Whether window a lies above window b among the top-level windows.
bool isAbove(HWND a, HWND b)
{
    for (HWND w = GetWindow(b, GW_HWNDPREV); w; w = GetWindow(w, GW_HWNDPREV))
        if (w == a)
            return true;
    return false;
}

TEST_F(DISABLED_ChainWindow, PlugInsWindowPassesItsDialogKeysWhenDockedAndShowsTipsOnTopWhenFloating)
{
    HWND view = MainFrame_GetRecord()->hwndMainView;
    ASSERT_NE(view, nullptr);
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(TALUN_CMD_VIEWPLUGINS, 0), 0);
    auto pane = [] {
        HWND control = PluginsWnd_Control();
        return control ? DocPane_FromWindow(GetParent(control)) : nullptr;
    };
    ASSERT_TRUE(pumpUntil([&] { return pane() != nullptr; }));
    ASSERT_EQ(pane()->fdwDock & DPF_CHILD, 0u) << "the window opens floating";

    // A tooltip about to show over the floating window comes above it.
    HWND tip = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "tip", WS_POPUP, 0, 0, 40, 16, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ASSERT_NE(tip, nullptr);
    SetWindowPos(tip, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    const bool aboveBefore = isAbove(tip, pane()->hwnd);
    NMHDR show{tip, 0, (UINT)TTN_SHOW};
    SendMessageA(pane()->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&show));
    EXPECT_FALSE(aboveBefore);
    EXPECT_TRUE(isAbove(tip, pane()->hwnd)) << "the tip shows on top of the floating window";
    DestroyWindow(tip);

    g_viewKeys.clear();
    g_viewProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrA(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(recordingViewProc)));
    // Keys a child has no use for, as its notices post them: the key, its
    // repeat count and its flags.
    static YQCTLKEYNOTIFY keys[] = {{{nullptr, 0, (UINT)YQCN_KEY}, VK_RETURN, 1, 0x1C},
                                    {{nullptr, 0, (UINT)YQCN_KEY}, VK_ESCAPE, 3, 0x4001},
                                    {{nullptr, 0, (UINT)YQCN_KEY}, VK_SPACE, 1, 0x39},
                                    {{nullptr, 0, (UINT)YQCN_KEY}, 'A', 1, 0x1E},
                                    {{nullptr, 0, (UINT)YQCN_KEY}, VK_TAB, 1, 0x0F}};
    auto postKeys = [&] {
        for (YQCTLKEYNOTIFY& k : keys) {
            k.hdr.hwndFrom = PluginsWnd_Control();
            PostMessageA(pane()->hwnd, WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&k));
        }
        pumpFor(200);
    };
    postKeys();
    EXPECT_TRUE(g_viewKeys.empty()) << "a floating window keeps its keys";

    DocPane_SetDockState(pane(), DPF_CHILD, pane()->dwPosition, FALSE);
    ASSERT_TRUE(pumpUntil([&] { return pane() && (pane()->fdwDock & DPF_CHILD); })) << "the window docked";
    postKeys();
    const std::vector<std::pair<WPARAM, LPARAM>> expected = {
        {VK_RETURN, MAKELPARAM(1, 0x1C)}, {VK_ESCAPE, MAKELPARAM(3, 0x4001)}, {VK_SPACE, MAKELPARAM(1, 0x39)}};
    EXPECT_EQ(g_viewKeys, expected) << "Return, Escape and Space reach the main view, nothing else";

    SetWindowLongPtrA(view, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_viewProc));
    DocPane_SetDockState(pane(), DPF_CHILD, pane()->dwPosition, FALSE);
    pumpUntil([&] { return pane() && !(pane()->fdwDock & DPF_CHILD); });
    SendMessageA(frame_, WM_COMMAND, MAKEWPARAM(TALUN_CMD_VIEWPLUGINS, 0), 0);
    pumpFor(200);
    EXPECT_EQ(PluginsWnd_Control(), nullptr);
}

TEST(ChainWindowRuns, TrackChainsInTheChainWindow)
{
    int ran = 0;
    EXPECT_EQ(runShellChild("DISABLED_ChainWindow.*-DISABLED_ChainWindow.PageEditSavedForTheRender", "", &ran), 0u);
    EXPECT_EQ(ran, 17);
}

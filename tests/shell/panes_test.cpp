// The main frame's panes as the program runs them: the View commands open
// and close them, the dock command floats and docks them, panes share a
// docker slot as tabs, a slot maximises, the splitters move, the busy
// overlay covers the frame and the floating panes, and setting 101 brings
// the same layout back after a restart (a damaged one the default layout);
// media shown in the docked Trimmer brings its tab forward.
// The suite runs the real start-up in a child process (shellruns_test.cpp);
// each test starts and shuts down the program itself.
#include <gtest/gtest.h>
#include <windows.h>
#include <string.h>
#include <algorithm>
#include <string>
#include <vector>
#include "talunk.h"
#include "talun/mainframe.h"
#include "talun/docpane.h"
#include "paneimpl.h"
#include "panesreach.h"
#include "talun/job.h"
#include "talun/mediapool.h"
#include "talun/prefs.h"
#include "talun/tabcontrol.h"
#include "talun/trimmer.h"
#include "talun/viewservices.h"
#include "windowcapture.h"
#include "programrun.h"

#include "../app/trimmerreach.h"
namespace {

const char kMetricsKey[] = "Software\\Halvorn Ostrel\\Talun\\1.0\\Metrics";

void pump(int rounds = 3)
{
    for (int i = 0; i < rounds; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Sleep(10);
    }
}

void setSetting101(const void* data, DWORD size)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMetricsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    if (data)
        RegSetValueExA(key, "B101", 0, REG_BINARY, static_cast<const BYTE*>(data), size);
    else
        RegDeleteValueA(key, "B101");
    RegCloseKey(key);
}

// A layout setting of the preferences, as the next start reads it.
void setLayoutSetting(const char* name, DWORD value)
{
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kMetricsKey, 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value));
    RegCloseKey(key);
}

std::vector<BYTE> setting101()
{
    std::vector<BYTE> bytes;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kMetricsKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return bytes;
    DWORD type = 0, size = 0;
    if (RegQueryValueExA(key, "B101", nullptr, &type, nullptr, &size) == ERROR_SUCCESS && type == REG_BINARY) {
        bytes.resize(size);
        RegQueryValueExA(key, "B101", nullptr, &type, bytes.data(), &size);
    }
    RegCloseKey(key);
    return bytes;
}

tMAINFRAME* frameRecord() { return MainFrame_GetRecord(); }
LONG listIndex(HYQLIST list, const void* item)
{
    for (LONG i = 0; list && i < list->count; ++i)
        if (reinterpret_cast<void**>(list->storage)[i] == item)
            return i;
    return -1;
}
tDOCPANE* pane(LONG id) { return static_cast<tDOCPANE*>(frameRecord()->apStandardPanes[id]); }
HWND paneWindow(LONG id) { return pane(id) ? pane(id)->hwnd : nullptr; }
HWND dockerWindow() { return frameRecord()->hwndDocker; }
tDOCPANE* docker() { return static_cast<tDOCPANE*>(frameRecord()->pDockerPane); }

bool isDocked(HWND w)
{
    return w && GetParent(w) == dockerWindow() && (GetWindowLongA(w, GWL_STYLE) & WS_CHILD);
}
bool isFloating(HWND w)
{
    return w && !(GetWindowLongA(w, GWL_STYLE) & WS_CHILD) && GetWindow(w, GW_OWNER) == MainFrame_GetWindow() &&
           IsWindowVisible(w);
}

// A window's rectangle in the docker's client coordinates.
RECT inDocker(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    MapWindowPoints(nullptr, dockerWindow(), reinterpret_cast<POINT*>(&r), 2);
    return r;
}
LONG widthOf(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    return r.right - r.left;
}

// The docker's tab strips, and the texts of a strip's tabs.
std::vector<HWND> strips()
{
    std::vector<HWND> found;
    for (HWND c = GetWindow(dockerWindow(), GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (guitest::className(c) == YQTAB_CLASS && IsWindowVisible(c))
            found.push_back(c);
    return found;
}
std::vector<std::string> tabTexts(HWND strip)
{
    std::vector<std::string> texts;
    for (int i = 0; i < 16; ++i) {
        char text[32] = "";
        if (SendMessageA(strip, YQTAB_GETTEXT, (WPARAM)i, reinterpret_cast<LPARAM>(text)) < 0)
            break;
        texts.push_back(text);
    }
    return texts;
}

void postCommand(UINT id, HWND control = nullptr)
{
    PostMessageA(MainFrame_GetWindow(), WM_COMMAND, MAKEWPARAM(id, 0), reinterpret_cast<LPARAM>(control));
    pump();
}
void postDockCommand(LONG id, UINT code)
{
    PostMessageA(paneWindow(id), WM_SYSCOMMAND, code, 0);
    pump();
}

// The layout of a first start: the Explorer in front of the Trimmer in the
// docker's first slot, the Mixer in a slot of its own 200 pixels wide at
// the right; the other standard panes closed.  "" when it is so.
std::string defaultLayoutProblems()
{
    std::string problems;
    auto note = [&](bool ok, const std::string& what) {
        if (!ok)
            problems += what + "\n";
    };
    for (LONG id : {DPID_EXPLORER, DPID_TRIMMER, DPID_MIXER})
        note(isDocked(paneWindow(id)), "pane " + std::to_string(id) + " is docked");
    for (LONG id : {DPID_EDITDETAILS, DPID_PLUGINS, DPID_VIDEOPREVIEW})
        note(pane(id) == nullptr, "pane " + std::to_string(id) + " is closed");
    note(Docker_GetSlotCount(docker()) == 2, "two slots, not " + std::to_string(Docker_GetSlotCount(docker())));
    const std::vector<HWND> s = strips();
    note(s.size() == 1, "one tab strip");
    if (s.size() == 1) {
        const std::vector<std::string> texts = tabTexts(s[0]);
        note(texts == std::vector<std::string>({"Explorer", "Trimmer"}), "tabs Explorer, Trimmer");
        note(SendMessageA(s[0], YQTAB_GETSEL, 0, 0) == 0, "the Explorer's tab is selected");
    }
    if (paneWindow(DPID_EXPLORER) && paneWindow(DPID_TRIMMER) && paneWindow(DPID_MIXER)) {
        note(IsWindowVisible(paneWindow(DPID_EXPLORER)) && !IsWindowVisible(paneWindow(DPID_TRIMMER)),
             "the Explorer is in front of the Trimmer");
        RECT dockerClient;
        GetClientRect(dockerWindow(), &dockerClient);
        const RECT mixer = inDocker(paneWindow(DPID_MIXER));
        note(mixer.right == dockerClient.right, "the Mixer reaches the docker's right");
        // The frame's width at its creation less two sizing frames, less 200.
        RECT frame;
        GetWindowRect(MainFrame_GetWindow(), &frame);
        const LONG width = frame.right - frame.left - 2 * GetSystemMetrics(SM_CXFRAME);
        note(mixer.left == width - 200, "the Mixer's slot starts 200 pixels before the frame's width: " +
                                            std::to_string(mixer.left) + ".." + std::to_string(mixer.right));
        note(inDocker(paneWindow(DPID_EXPLORER)).right == mixer.left - 6, "a 6-pixel splitter between the slots");
    }
    return problems;
}

class DISABLED_Panes : public ::testing::Test {
protected:
    // Every test starts with the docker 310 pixels tall and no left margin.
    void SetUp() override
    {
        setLayoutSetting("10087", 310);
        setLayoutSetting("10084", 0);
    }
    void start()
    {
        frame_ = App_Init(GetModuleHandleA(nullptr));
        ASSERT_NE(frame_, nullptr);
        // A frame of a known size, restored.
        ShowWindow(frame_, SW_RESTORE);
        SetWindowPos(frame_, nullptr, 20, 20, 900, 700, SWP_NOZORDER);
        pump();
    }
    void stop()
    {
        closeProgram(frame_);
        frame_ = nullptr;
    }
    void TearDown() override
    {
        if (frame_)
            stop();
    }
    HWND frame_ = nullptr;
};

}  // namespace

TEST_F(DISABLED_Panes, FirstStartDocksTheDefaultLayout)
{
    setSetting101(nullptr, 0);
    // The default layout spans the frame's width at its creation.
    ASSERT_NO_FATAL_FAILURE(start());
    stop();
    setSetting101(nullptr, 0);
    frame_ = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(frame_, nullptr);
    pump();
    EXPECT_EQ(defaultLayoutProblems(), "");
    EXPECT_EQ(guitest::className(dockerWindow()), TALUN_DOC_CLASS);
    EXPECT_EQ(GetParent(dockerWindow()), frame_);
    // The docker fills the frame below the main view and its splitter.
    RECT client, dock;
    GetClientRect(frame_, &client);
    GetWindowRect(dockerWindow(), &dock);
    MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT*>(&dock), 2);
    EXPECT_EQ(dock.left, 0);
    EXPECT_EQ(dock.right, client.right);
    EXPECT_EQ(dock.bottom, client.bottom - frameRecord()->cyStatusBar) << "the status bar lies below the docker";
    EXPECT_EQ(dock.bottom - dock.top, frameRecord()->cyDocker);
    EXPECT_EQ(guitest::shoot(frame_, "talun_panes_default", {guitest::Control(dockerWindow(), guitest::Fit::none)}),
              "");
}

// Each View command opens its pane, and from the menu closes it again;
// from a control it brings an open pane forward.
TEST_F(DISABLED_Panes, ViewCommandsOpenAndCloseThePanes)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    const struct {
        UINT command;
        LONG id;
        const char* title;
        bool docked;
    } rows[] = {
        {40411, DPID_EXPLORER, "Explorer", true},        {40412, DPID_TRIMMER, "Trimmer", true},
        {40413, DPID_MIXER, "Mixer", true},              {40414, DPID_EDITDETAILS, "Edit Details", false},
        {40415, DPID_PLUGINS, "Plug-Ins", false},        {40416, DPID_VIDEOPREVIEW, "Video Preview", false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title);
        if (HWND open = paneWindow(row.id)) {
            postCommand(row.command);
            EXPECT_EQ(pane(row.id), nullptr) << "the menu closes an open pane";
            EXPECT_FALSE(IsWindow(open));
        }
        postCommand(row.command);
        HWND w = paneWindow(row.id);
        ASSERT_NE(w, nullptr) << "the command opens the pane";
        EXPECT_EQ(guitest::className(w), TALUN_DOC_CLASS);
        EXPECT_EQ(guitest::windowText(w), row.title);
        EXPECT_EQ(pane(row.id)->idPane, row.id);
        EXPECT_EQ(DocPane_FromWindow(w), pane(row.id));
        if (row.docked)
            EXPECT_TRUE(isDocked(w)) << "docked where it was closed";
        else
            EXPECT_TRUE(isFloating(w)) << "a first opening floats";
        EXPECT_NE(listIndex(frameRecord()->hPanes, pane(row.id)), -1) << "in the frame's panes";
        EXPECT_EQ(listIndex(frameRecord()->hDockedPanes, pane(row.id)) != -1, row.docked)
            << "in the frame's docked panes only while docked";
    }
    EXPECT_EQ(guitest::shoot(frame_, "talun_panes_all_open", {}), "");
    // The pane behind the other's tab comes forward from a control.
    postCommand(40411, dockerWindow());
    ASSERT_TRUE(IsWindowVisible(paneWindow(DPID_EXPLORER)));
    EXPECT_FALSE(IsWindowVisible(paneWindow(DPID_TRIMMER)));
    postCommand(40412, dockerWindow());
    EXPECT_TRUE(IsWindowVisible(paneWindow(DPID_TRIMMER)));
    EXPECT_FALSE(IsWindowVisible(paneWindow(DPID_EXPLORER)));
    ASSERT_EQ(strips().size(), 1u);
    const std::vector<std::string> texts = tabTexts(strips()[0]);
    const auto trimmer = std::find(texts.begin(), texts.end(), "Trimmer");
    ASSERT_NE(trimmer, texts.end());
    EXPECT_EQ(SendMessageA(strips()[0], YQTAB_GETSEL, 0, 0), (LRESULT)(trimmer - texts.begin())) << "the Trimmer's tab";
}

// The dock command floats a docked pane and docks a floating one; the
// record stays, its window is a new one.  The frame's menu command goes to
// the active pane.
// A file's media shown in the docked Trimmer (the Tracks window's "Show in
// Trimmer") brings the Trimmer's tab in front of the Explorer's, as
// opening the open Trimmer does.
TEST_F(DISABLED_Panes, MediaShownInTheDockedTrimmerBringsItsTabForward)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_EQ(defaultLayoutProblems(), "");
    // Half a second of 16-bit mono silence at 8 kHz.
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    const std::string path = std::string(folder) + "talun_panes_trimmer.wav";
    const DWORD data = 8000;
    std::vector<BYTE> wav(44 + data, 0);
    auto put32 = [&](size_t at, DWORD v) { memcpy(&wav[at], &v, 4); };
    auto put16 = [&](size_t at, WORD v) { memcpy(&wav[at], &v, 2); };
    memcpy(&wav[0], "RIFF", 4);
    put32(4, 36 + data);
    memcpy(&wav[8], "WAVEfmt ", 8);
    put32(16, 16);
    put16(20, WAVE_FORMAT_PCM);
    put16(22, 1);
    put32(24, 8000);
    put32(28, 16000);
    put16(32, 2);
    put16(34, 16);
    memcpy(&wav[36], "data", 4);
    put32(40, data);
    HANDLE f = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD put = 0;
    WriteFile(f, wav.data(), (DWORD)wav.size(), &put, nullptr);
    CloseHandle(f);
    YQMEDIA* media = nullptr;
    ASSERT_EQ(MediaPool_AddFile(App_GetCurrentProject(), path.c_str(), nullptr, &media), S_OK);
    YQREGION take{};
    take.dwTag = YQTAG_TAKE;
    take.ntStrmStart = 1000000;
    take.ntStrmLength = 2000000;
    take.pMedia = media;
    ASSERT_FALSE(IsWindowVisible(paneWindow(DPID_TRIMMER)));
    EXPECT_EQ(Trimmer_ShowEventMedia(&take, nullptr), S_OK);
    pump();
    EXPECT_TRUE(IsWindowVisible(paneWindow(DPID_TRIMMER))) << "the Trimmer came forward";
    EXPECT_FALSE(IsWindowVisible(paneWindow(DPID_EXPLORER)));
    EXPECT_TRUE(isDocked(paneWindow(DPID_TRIMMER))) << "still docked";
    ASSERT_EQ(strips().size(), 1u);
    EXPECT_EQ(SendMessageA(strips()[0], YQTAB_GETSEL, 0, 0), 1) << "the Trimmer's tab";
    EXPECT_EQ(Trimmer_GetMedia(), media);
    // The Explorer in front again; opening the open Trimmer brings it back.
    postCommand(40411, dockerWindow());
    ASSERT_TRUE(IsWindowVisible(paneWindow(DPID_EXPLORER)));
    EXPECT_EQ(Trimmer_Open(0, FALSE), 1);
    pump();
    EXPECT_TRUE(IsWindowVisible(paneWindow(DPID_TRIMMER)));
    EXPECT_FALSE(IsWindowVisible(paneWindow(DPID_EXPLORER)));
    stop();
    DeleteFileA(path.c_str());
}

TEST_F(DISABLED_Panes, TheDockCommandFloatsAndDocksPanes)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    tDOCPANE* explorer = pane(DPID_EXPLORER);
    HWND docked = explorer->hwnd;
    postDockCommand(DPID_EXPLORER, DPCMD_FLOAT);
    EXPECT_EQ(pane(DPID_EXPLORER), explorer) << "the same record";
    EXPECT_FALSE(IsWindow(docked)) << "its docked window is gone";
    EXPECT_TRUE(isFloating(explorer->hwnd));
    EXPECT_EQ(explorer->fdwDock & DPF_STATEMASK, (DWORD)DPS_FLOATING);
    EXPECT_EQ(listIndex(frameRecord()->hDockedPanes, explorer), -1);
    EXPECT_TRUE(strips().empty()) << "the Trimmer is alone in its slot";
    EXPECT_TRUE(IsWindowVisible(paneWindow(DPID_TRIMMER)));
    EXPECT_EQ(Docker_GetSlotCount(docker()), 2);
    EXPECT_EQ(guitest::shoot(explorer->hwnd, "talun_pane_floating", {}), "");

    // Docked again, it is a tab of its slot once more, in front.
    postDockCommand(DPID_EXPLORER, DPCMD_FLOAT);
    EXPECT_TRUE(isDocked(explorer->hwnd));
    ASSERT_EQ(strips().size(), 1u);
    EXPECT_EQ(tabTexts(strips()[0]), std::vector<std::string>({"Explorer", "Trimmer"}));
    EXPECT_TRUE(IsWindowVisible(explorer->hwnd));
    EXPECT_FALSE(IsWindowVisible(paneWindow(DPID_TRIMMER)));

    // The menu's command floats the active pane (the Mixer, brought
    // forward) and docks it back at its place.
    const RECT before = inDocker(paneWindow(DPID_MIXER));
    postCommand(40413, dockerWindow());
    ASSERT_EQ(frameRecord()->pActivePane, pane(DPID_MIXER));
    postCommand(DPCMD_FLOAT);
    EXPECT_TRUE(isFloating(paneWindow(DPID_MIXER)));
    EXPECT_EQ(Docker_GetSlotCount(docker()), 1);
    postCommand(DPCMD_FLOAT);
    EXPECT_TRUE(isDocked(paneWindow(DPID_MIXER)));
    EXPECT_EQ(Docker_GetSlotCount(docker()), 2);
    const RECT after = inDocker(paneWindow(DPID_MIXER));
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.right, before.right);
}

// A tab click brings its pane forward; a slot maximised from its gripper's
// arrow leaves every other slot 14 pixels wide, and restores.
TEST_F(DISABLED_Panes, TabsAndAMaximisedSlot)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    // Edit Details opens floating; over the middle of the docker it docks
    // into a slot of its own.
    postCommand(40414);
    HWND details = paneWindow(DPID_EDITDETAILS);
    ASSERT_TRUE(isFloating(details));
    POINT dock = {0, 0};
    ClientToScreen(dockerWindow(), &dock);
    SetWindowPos(details, nullptr, dock.x + 300, dock.y + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    postDockCommand(DPID_EDITDETAILS, DPCMD_FLOAT);
    details = paneWindow(DPID_EDITDETAILS);
    ASSERT_TRUE(isDocked(details));
    ASSERT_EQ(Docker_GetSlotCount(docker()), 3);
    EXPECT_EQ(inDocker(details).left, 300);

    // A click on the Trimmer's tab.
    ASSERT_EQ(strips().size(), 1u);
    HWND strip = strips()[0];
    RECT sr;
    GetWindowRect(strip, &sr);
    POINT hit = {-1, -1};
    for (LONG x = sr.left; x < sr.right && hit.x < 0; ++x)
        if (SendMessageA(strip, YQTAB_HITTEST, 0, MAKELPARAM(x, (sr.top + sr.bottom) / 2)) == 1)
            hit = POINT{x + 2, (sr.top + sr.bottom) / 2};
    ASSERT_GE(hit.x, 0) << "the Trimmer's tab is shown";
    ScreenToClient(strip, &hit);
    PostMessageA(strip, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(hit.x, hit.y));
    PostMessageA(strip, WM_LBUTTONUP, 0, MAKELPARAM(hit.x, hit.y));
    pump();
    EXPECT_TRUE(IsWindowVisible(paneWindow(DPID_TRIMMER)));
    EXPECT_FALSE(IsWindowVisible(paneWindow(DPID_EXPLORER)));
    EXPECT_EQ(SendMessageA(strip, YQTAB_GETSEL, 0, 0), 1);
    EXPECT_NE(pane(DPID_TRIMMER)->dwPosition & DPP_FRONT, 0u);
    EXPECT_EQ(pane(DPID_EXPLORER)->dwPosition & DPP_FRONT, 0u);

    // The arrow of Edit Details' gripper: pressed and released over it.
    const LONG widths[3] = {widthOf(paneWindow(DPID_TRIMMER)), widthOf(details), widthOf(paneWindow(DPID_MIXER))};
    RECT wr;
    GetWindowRect(details, &wr);
    POINT arrow = {wr.left + 6, wr.top + 19};
    PostMessageA(details, WM_NCLBUTTONDOWN, DPHIT_MAXIMISE, MAKELPARAM(arrow.x, arrow.y));
    pump();
    // The pointer passes over the client area while the button is held: the
    // release still belongs to the gripper.
    const POINT inside = {(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2};
    EXPECT_EQ(SendMessageA(details, WM_NCHITTEST, 0, MAKELPARAM(inside.x, inside.y)), HTCLIENT);
    ScreenToClient(details, &arrow);
    PostMessageA(details, WM_LBUTTONUP, 0, MAKELPARAM(arrow.x, arrow.y));
    pump();
    EXPECT_NE(pane(DPID_EDITDETAILS)->fdwDock & DPF_MAXIMISED, 0u);
    EXPECT_EQ(widthOf(paneWindow(DPID_TRIMMER)), 14);
    EXPECT_EQ(widthOf(paneWindow(DPID_EXPLORER)), 14) << "the hidden tab too";
    EXPECT_EQ(widthOf(paneWindow(DPID_MIXER)), 14);
    RECT dockerClient;
    GetClientRect(dockerWindow(), &dockerClient);
    EXPECT_EQ(widthOf(details), dockerClient.right - 14 - 14 - 2 * 6);
    EXPECT_EQ(guitest::shoot(frame_, "talun_panes_maximised", {}), "");

    // Restored, the slots take their widths back.
    postDockCommand(DPID_EDITDETAILS, DPCMD_MAXIMISE);
    EXPECT_EQ(pane(DPID_EDITDETAILS)->fdwDock & DPF_MAXIMISED, 0u);
    EXPECT_EQ(widthOf(paneWindow(DPID_TRIMMER)), widths[0]);
    EXPECT_EQ(widthOf(details), widths[1]);
    EXPECT_EQ(widthOf(paneWindow(DPID_MIXER)), widths[2]);
}

// The docker's splitter moves the slot edge (not before the drag distance)
// and the edge stays when the frame is resized; the frame's splitters set
// the docker height (setting 10087, never a restore height under 21) and
// the left margin (10084).
TEST_F(DISABLED_Panes, SplittersMoveAndKeepTheirSizes)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    HWND mixer = paneWindow(DPID_MIXER);
    const LONG edge = inDocker(mixer).left;
    const LONG mixerWidth = widthOf(mixer);
    const LONG x = edge - 3, y = 40;
    HWND dw = dockerWindow();
    PostMessageA(dw, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
    PostMessageA(dw, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x - 1, y));
    pump();
    EXPECT_EQ(inDocker(mixer).left, edge) << "within the drag distance nothing moves";
    PostMessageA(dw, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x - 80, y));
    PostMessageA(dw, WM_LBUTTONUP, 0, MAKELPARAM(x - 80, y));
    pump();
    EXPECT_EQ(inDocker(mixer).left, edge - 80);
    EXPECT_EQ(inDocker(paneWindow(DPID_EXPLORER)).right, edge - 80 - 6);
    EXPECT_EQ(GetCapture(), nullptr);
    // A wider frame: the edge stays, the last slot grows.
    RECT outer;
    GetWindowRect(frame_, &outer);
    SetWindowPos(frame_, nullptr, 0, 0, outer.right - outer.left + 100, outer.bottom - outer.top,
                 SWP_NOMOVE | SWP_NOZORDER);
    pump();
    EXPECT_EQ(inDocker(mixer).left, edge - 80);
    EXPECT_EQ(widthOf(mixer), mixerWidth + 80 + 100);

    // The docker's height: dragged up 50 pixels, then far down.
    tMAINFRAME* f = frameRecord();
    const LONG height = f->cyDocker;
    RECT dockBefore;
    GetWindowRect(dw, &dockBefore);
    const LONG sy = f->yDockerSplitter + 3;
    PostMessageA(frame_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, sy));
    PostMessageA(frame_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, sy - 50));
    PostMessageA(frame_, WM_LBUTTONUP, 0, MAKELPARAM(300, sy - 50));
    pump();
    EXPECT_EQ(f->cyDocker, height + 50);
    RECT dockAfter;
    GetWindowRect(dw, &dockAfter);
    EXPECT_EQ(dockAfter.bottom - dockAfter.top, dockBefore.bottom - dockBefore.top + 50);
    LONG stored = 0;
    EXPECT_EQ(Prefs_Read(10087, &stored, sizeof(stored)), sizeof(stored));
    EXPECT_EQ(stored, height + 50);
    const LONG sy2 = f->yDockerSplitter + 3;
    PostMessageA(frame_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, sy2));
    PostMessageA(frame_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, sy2 + 2000));
    PostMessageA(frame_, WM_LBUTTONUP, 0, MAKELPARAM(300, sy2 + 2000));
    pump();
    EXPECT_EQ(f->cyDockerRestore, 21);
    EXPECT_EQ(f->cyDocker, 21);
    EXPECT_GE(f->yDockerSplitter, f->yMainViewTop);

    // The left margin.
    f->cxLeft = 40;
    MainFrame_Layout(f, SIZE_RESTORED);
    PostMessageA(frame_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(20, f->yMainViewTop + 20));
    PostMessageA(frame_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(80, f->yMainViewTop + 20));
    PostMessageA(frame_, WM_LBUTTONUP, 0, MAKELPARAM(80, f->yMainViewTop + 20));
    pump();
    EXPECT_EQ(f->cxLeft, 100);
    EXPECT_EQ(Prefs_Read(10084, &stored, sizeof(stored)), sizeof(stored));
    EXPECT_EQ(stored, 100);
    EXPECT_EQ(f->xMainViewLeft, 100);
}

// A floating pane whose own body fills its client area (as the video
// panes' do), made by the frame like theirs.
namespace {
const tDOCPANECLASS kFilledPane = {
    [](tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        return DefWindowProcA(pane->hwnd, message, wParam, lParam);
    },
    [](tDOCPANE* pane, HWND window) -> LRESULT {
        if (window && !pane->hwndFill) {
            RECT r;
            GetClientRect(window, &r);
            pane->hwndFill = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE, 0, 0, r.right, r.bottom, window,
                                             nullptr, GetModuleHandleA(nullptr), nullptr);
        }
        return 0;
    },
    nullptr, nullptr, nullptr, nullptr,
};
}  // namespace

// A job that blocks the user covers the frame and every floating pane
// with the transparent overlay until it ends; a pane filled by its own
// body keeps it.
TEST_F(DISABLED_Panes, TheBusyOverlayCoversTheFrameAndThePanes)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    postCommand(40415);
    tDOCPANE* plugins = pane(DPID_PLUGINS);
    ASSERT_NE(plugins, nullptr);
    ASSERT_TRUE(isFloating(plugins->hwnd));
    WINDOWPLACEMENT placement{};
    placement.length = sizeof(placement);
    placement.showCmd = SW_SHOWNORMAL;
    placement.rcNormalPosition = RECT{300, 300, 500, 450};
    tDOCPANE* filled = DocPane_CreateFloating(&kFilledPane, 4711, "", &placement, 0, FALSE, 0);
    ASSERT_TRUE(filled && filled->hwnd && filled->hwndFill);
    const HWND body = filled->hwndFill;
    ShowWindow(filled->hwnd, SW_SHOWNOACTIVATE);
    tJOB* job = Job_Alloc(sizeof(tJOB));
    ASSERT_NE(job, nullptr);
    job->fdwFlags |= YQJOB_BUSYOVERLAY;
    job->pfnRoutine = [](tJOB* j, int mode) -> HRESULT {
        if (mode == 0)
            for (int i = 0; i < 300 && !(j->fdwFlags & YQJOB_CANCEL); ++i)
                Sleep(5);
        return mode == 0 ? S_OK : j->hrResult;
    };
    job->iErrorContext = YQERR_CTX_GENERAL;
    ASSERT_TRUE(SUCCEEDED(Job_Submit(job)));
    tMAINFRAME* f = frameRecord();
    HWND overlay = f->hwndBusyOverlay;
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(GetWindow(frame_, GW_CHILD), overlay) << "above the docker and its panes";
    // Over a docked pane the mouse reaches the overlay.
    RECT mixer;
    GetWindowRect(paneWindow(DPID_MIXER), &mixer);
    EXPECT_EQ(WindowFromPoint(POINT{(mixer.left + mixer.right) / 2, (mixer.top + mixer.bottom) / 2}), overlay);
    // The floating pane has its own cover over its whole client area.
    HWND fill = plugins->hwndFill;
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(guitest::className(fill), YQKRN_PLEXIGLAS_CLASS);
    EXPECT_EQ(GetParent(fill), plugins->hwnd);
    EXPECT_NE(GetWindowLongA(fill, GWL_EXSTYLE) & WS_EX_TRANSPARENT, 0);
    RECT client, covered;
    GetClientRect(plugins->hwnd, &client);
    GetWindowRect(fill, &covered);
    MapWindowPoints(nullptr, plugins->hwnd, reinterpret_cast<POINT*>(&covered), 2);
    EXPECT_TRUE(EqualRect(&client, &covered));
    RECT pr;
    GetWindowRect(plugins->hwnd, &pr);
    POINT middle = {(pr.left + pr.right) / 2, (pr.top + pr.bottom) / 2};
    SetWindowPos(plugins->hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    EXPECT_EQ(WindowFromPoint(middle), fill);
    EXPECT_EQ(guitest::shoot(frame_, "talun_panes_busyoverlay", {}), "");
    // The job ends: every cover goes.
    const DWORD begin = GetTickCount();
    while (f->hwndBusyOverlay && GetTickCount() - begin < 20000)
        pump(1);
    EXPECT_EQ(f->hwndBusyOverlay, nullptr);
    EXPECT_FALSE(IsWindow(overlay));
    EXPECT_EQ(plugins->hwndFill, nullptr);
    EXPECT_FALSE(IsWindow(fill));
    EXPECT_TRUE(IsWindow(body)) << "the pane's own body outlasts the overlay";
    EXPECT_EQ(filled->hwndFill, body);
    DestroyWindow(filled->hwnd);
}

// After a restart setting 101 is the seven 64-byte entries, and the same
// slots, tabs, front tabs and floating panes come back.
TEST_F(DISABLED_Panes, ARestartBringsTheLayoutBack)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    // The Trimmer in front of its slot, Edit Details docked in a slot of its
    // own, Plug-Ins floating, the Mixer closed, the docker 40 pixels taller.
    postCommand(40412, dockerWindow());
    postCommand(40414);
    POINT dock = {0, 0};
    ClientToScreen(dockerWindow(), &dock);
    SetWindowPos(paneWindow(DPID_EDITDETAILS), nullptr, dock.x + 250, dock.y + 10, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    postDockCommand(DPID_EDITDETAILS, DPCMD_FLOAT);
    ASSERT_TRUE(isDocked(paneWindow(DPID_EDITDETAILS)));
    postCommand(40413);
    ASSERT_EQ(pane(DPID_MIXER), nullptr);
    postCommand(40415);
    SetWindowPos(paneWindow(DPID_PLUGINS), nullptr, 300, 200, 330, 240, SWP_NOZORDER);
    pump();
    tMAINFRAME* f = frameRecord();
    const LONG sy = f->yDockerSplitter + 3;
    PostMessageA(frame_, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(300, sy));
    PostMessageA(frame_, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(300, sy - 40));
    PostMessageA(frame_, WM_LBUTTONUP, 0, MAKELPARAM(300, sy - 40));
    pump();
    const LONG dockerHeight = f->cyDocker;

    struct Seen {
        bool open, docked, visible;
        DWORD slot, tab, flags;
        RECT rect;
    };
    auto look = [&]() {
        std::vector<Seen> seen;
        for (LONG id = 1; id < DPID_STANDARDCOUNT; ++id) {
            Seen s = {};
            if (tDOCPANE* p = pane(id)) {
                s.open = true;
                s.docked = isDocked(p->hwnd);
                s.visible = IsWindowVisible(p->hwnd) != FALSE;
                s.slot = (DWORD)DPP_SLOT(p->dwPosition);
                s.tab = (DWORD)DPP_TAB(p->dwPosition);
                s.flags = p->dwPosition & (DPP_STACKED | DPP_FRONT);
                if (s.docked)
                    s.rect = inDocker(p->hwnd);
                else
                    GetWindowRect(p->hwnd, &s.rect);
            }
            seen.push_back(s);
        }
        return seen;
    };
    const std::vector<Seen> before = look();
    ASSERT_TRUE(before[DPID_TRIMMER - 1].visible && !before[DPID_EXPLORER - 1].visible);
    stop();

    // What the shut-down wrote.
    const std::vector<BYTE> bytes = setting101();
    ASSERT_EQ(bytes.size(), 448u);
    tDOCPANESAVED entries[7];
    memcpy(entries, bytes.data(), sizeof(entries));
    const DWORD commands[7] = {0, 40411, 40412, 0, 40414, 40415, 0};
    for (int id = 0; id < 7; ++id)
        EXPECT_EQ(entries[id].idCommand, commands[id]) << "entry " << id;
    EXPECT_EQ(entries[DPID_TRIMMER].dwPosition & (DPP_STACKED | DPP_FRONT), (DWORD)(DPP_STACKED | DPP_FRONT));
    EXPECT_EQ(entries[DPID_EXPLORER].dwPosition & (DPP_STACKED | DPP_FRONT), (DWORD)DPP_STACKED);
    EXPECT_EQ(entries[DPID_PLUGINS].fdwDock & DPF_STATEMASK, (DWORD)DPS_FLOATING);
    EXPECT_EQ(entries[DPID_PLUGINS].placement.length, sizeof(WINDOWPLACEMENT));

    frame_ = App_Init(GetModuleHandleA(nullptr));
    ASSERT_NE(frame_, nullptr);
    pump();
    const std::vector<Seen> after = look();
    for (LONG id = 1; id < DPID_STANDARDCOUNT; ++id) {
        SCOPED_TRACE("pane " + std::to_string(id));
        const Seen& b = before[id - 1];
        const Seen& a = after[id - 1];
        EXPECT_EQ(a.open, b.open);
        EXPECT_EQ(a.docked, b.docked);
        EXPECT_EQ(a.visible, b.visible);
        if (!b.docked)
            continue;
        EXPECT_EQ(a.slot, b.slot);
        EXPECT_EQ(a.tab, b.tab);
        EXPECT_EQ(a.flags, b.flags);
        EXPECT_EQ(a.rect.left, b.rect.left);
    }
    RECT plugins;
    GetWindowRect(paneWindow(DPID_PLUGINS), &plugins);
    EXPECT_EQ(plugins.left, 300);
    EXPECT_EQ(plugins.top, 200);
    EXPECT_EQ(plugins.right - plugins.left, 330);
    EXPECT_EQ(plugins.bottom - plugins.top, 240);
    EXPECT_EQ(frameRecord()->cyDocker, dockerHeight) << "the docker's height is kept";
}

// A placement table that is not what a run writes gives the layout of a
// first start.
TEST_F(DISABLED_Panes, ADamagedOrShortSettingGivesTheDefaultLayout)
{
    // A table as a run writes it, to damage.
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    postCommand(40415);
    stop();
    const std::vector<BYTE> good = setting101();
    ASSERT_EQ(good.size(), 448u);
    const struct {
        const char* what;
        size_t size;
        size_t offset;  // a 32-bit word written at the offset, unless size differs
        DWORD value;
    } cases[] = {
        {"short", 100, 0, 0},
        {"one byte long", 449, 0, 0},
        {"empty", 0, 0, 0},
        {"a placement length of 0x1234", 448, 64 * 5 + 20, 0x1234},
        {"an unknown command", 448, 64 * 5, 99999},
        {"a rectangle far off any screen", 448, 64 * 5 + 20 + 36, 0x7FFFFFF0},
        {"unknown dock flags", 448, 64 * 5 + 4, 0xFFFFFFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> data(c.size, 0);
        for (size_t i = 0; i < c.size; ++i)
            data[i] = i < good.size() ? good[i] : 0x5A;
        if (c.size == good.size())
            memcpy(&data[c.offset], &c.value, sizeof(c.value));
        setSetting101(data.data(), (DWORD)data.size());
        frame_ = App_Init(GetModuleHandleA(nullptr));
        ASSERT_NE(frame_, nullptr);
        pump();
        EXPECT_EQ(defaultLayoutProblems(), "");
        stop();
        EXPECT_EQ(setting101().size(), 448u) << "the shut-down writes a whole table";
    }
}

namespace {

// Holds Ctrl down (or lets it go) in this thread's keyboard state, as the
// key state reads it while a move runs.
void holdCtrl(bool down)
{
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

// Takes out the press that carries a torn-off pane's move into its new
// window (the system's move loop would wait for a real button here).
void dropPostedPress(HWND w)
{
    MSG msg;
    while (PeekMessageA(&msg, w, WM_NCLBUTTONDOWN, WM_NCLBUTTONDOWN, PM_REMOVE)) {
    }
}

}  // namespace

// The moves of the system's move loop: a docked pane stays put until the
// cursor is more than 24 pixels away and then tears off; a floating pane
// over the docker is shown at the size of its dock position (not while
// Ctrl is held) and docks when the move ends there.
TEST_F(DISABLED_Panes, DraggingTearsOffAndDocks)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    tDOCPANE* explorer = pane(DPID_EXPLORER);
    HWND docked = explorer->hwnd;
    RECT start;
    GetWindowRect(docked, &start);
    SendMessageA(docked, WM_ENTERSIZEMOVE, 0, 0);
    const struct {
        LONG dx, dy;
        bool tears;
    } moves[] = {{20, 0, false}, {-24, 24, false}, {0, -24, false}, {25, 0, true}};
    for (const auto& m : moves) {
        SCOPED_TRACE(std::to_string(m.dx) + "," + std::to_string(m.dy));
        RECT moving = start;
        OffsetRect(&moving, m.dx, m.dy);
        SendMessageA(explorer->hwnd, WM_MOVING, WMSZ_TOP, reinterpret_cast<LPARAM>(&moving));
        if (m.tears) {
            ASSERT_NE(explorer->hwnd, docked) << "25 pixels tear it off";
        } else {
            EXPECT_TRUE(EqualRect(&moving, &start)) << "the docked pane does not move";
            EXPECT_EQ(explorer->hwnd, docked);
        }
    }
    EXPECT_FALSE(IsWindow(docked));
    EXPECT_TRUE(isFloating(explorer->hwnd));
    dropPostedPress(explorer->hwnd);
    SendMessageA(explorer->hwnd, WM_EXITSIZEMOVE, 0, 0);
    pump();
    EXPECT_TRUE(strips().empty());

    // Over the docker, near the left edge of the first slot.
    HWND floating = explorer->hwnd;
    POINT cursor = {40, 40};
    ClientToScreen(dockerWindow(), &cursor);
    SetCursorPos(cursor.x, cursor.y);
    SendMessageA(floating, WM_ENTERSIZEMOVE, 0, 0);
    RECT moving = {cursor.x - 10, cursor.y - 10, cursor.x + 390, cursor.y + 290};
    holdCtrl(true);
    SendMessageA(floating, WM_MOVING, WMSZ_TOP, reinterpret_cast<LPARAM>(&moving));
    holdCtrl(false);
    EXPECT_EQ(explorer->fdwDock & DPF_TRANSIENT, 0u) << "with Ctrl held it never docks";
    EXPECT_EQ(moving.right - moving.left, 400);
    SendMessageA(floating, WM_MOVING, WMSZ_TOP, reinterpret_cast<LPARAM>(&moving));
    EXPECT_NE(explorer->fdwDock & DPF_TRANSIENT, 0u) << "previewed as docked";
    RECT slot;
    ASSERT_TRUE(Docker_GetSlotRect(docker(), 0, &slot));
    EXPECT_EQ(moving.right - moving.left, slot.right - slot.left) << "at the slot's size";
    EXPECT_EQ(moving.left, cursor.x - 10) << "keeping its top-left";
    SendMessageA(floating, WM_EXITSIZEMOVE, 0, 0);
    pump();
    EXPECT_TRUE(isDocked(explorer->hwnd));
    EXPECT_EQ(explorer->fdwDock & DPF_TRANSIENT, 0u);
    ASSERT_EQ(strips().size(), 1u) << "stacked with the Trimmer";
    EXPECT_EQ(tabTexts(strips()[0]), std::vector<std::string>({"Explorer", "Trimmer"}));

    // "Toolbar" on a pane that may not become one changes nothing.
    HWND before = explorer->hwnd;
    EXPECT_EQ(SendMessageA(before, WM_SYSCOMMAND, DPCMD_TOOLBAR, 0), 0);
    EXPECT_EQ(explorer->hwnd, before);
    EXPECT_EQ(explorer->fdwDock & DPF_BAR, 0u);
}

namespace {

int g_dialogDestroyed = 0;
bool g_frameDisabledInDialog = false;
std::string g_dialogTitle;

LRESULT dialogHandler(tDOCPANE* pane, UINT message, WPARAM, LPARAM)
{
    if (message == WM_CREATE) {
        g_frameDisabledInDialog = !IsWindowEnabled(MainFrame_GetWindow());
        char title[1024] = "";
        GetWindowTextA(pane->hwnd, title, sizeof(title));
        g_dialogTitle = title;
        // The dialog ends as soon as it runs, with the pane's id as its result.
        PostMessageA(pane->hwnd, WM_CLOSE, 0, 0);
        return 0;
    }
    if (message == WM_CLOSE) {
        EndDialog(pane->hwnd, 40 + pane->idPane);
        return 1;
    }
    return 0;
}

void dialogDestroyed(tDOCPANE*) { ++g_dialogDestroyed; }

const tDOCPANECLASS kDialogPane = {dialogHandler, nullptr, nullptr, dialogDestroyed, nullptr, nullptr};

}  // namespace

// A dialog pane runs modally with the frame disabled, gives its result,
// and is torn down; a title longer than the template holds is cut.
TEST_F(DISABLED_Panes, ADialogPaneRunsModallyAndGoes)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    const std::string title(700, 'T');
    const LONG panesBefore = frameRecord()->hPanes->count;
    g_dialogDestroyed = 0;
    const INT_PTR result = DocPane_CreateDialogPane(frame_, 0, 0, &kDialogPane, title.c_str(), nullptr, 299, 0, 16, 0);
    EXPECT_EQ(result, 40 + 299);
    EXPECT_TRUE(g_frameDisabledInDialog) << "the frame is disabled while the dialog runs";
    EXPECT_TRUE(IsWindowEnabled(frame_)) << "and enabled again";
    EXPECT_EQ(App_GetFlags() & APPF_FRAMEDISABLED, 0u);
    EXPECT_EQ(g_dialogTitle, std::string(499, 'T'));
    EXPECT_EQ(g_dialogDestroyed, 1) << "the pane's destroy operation ran once";
    EXPECT_EQ(frameRecord()->hPanes->count, panesBefore) << "the record left the frame's panes";
}

namespace {

LRESULT barHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(pane->hwnd, message, wParam, lParam);
}
const tDOCPANECLASS kBarPane = {barHandler, nullptr, nullptr, nullptr, nullptr, nullptr};

tDOCPANE* openBar(LONG id, LONG width, LONG height)
{
    WINDOWPLACEMENT wp = {};
    wp.length = sizeof(wp);
    wp.showCmd = SW_SHOWNORMAL;
    wp.rcNormalPosition = RECT{0, 0, width, height};
    return DocPane_Create(DPF_DOCKED | DPF_BAR, 0, &kBarPane, "Bar", &wp, id, 0, 0, 0);
}

}  // namespace

// Bar panes dock into the band at the top of the frame, side by side in a
// row, each limited to the width left; the main view starts below the band.
TEST_F(DISABLED_Panes, BarPanesShareTheBandAboveTheMainView)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    tMAINFRAME* f = frameRecord();
    // The program's own main toolbar leaves the band to the test's bars.
    postCommand(40430);
    ASSERT_EQ(f->cyBand, 0);
    tDOCPANE* first = openBar(101, 300, 40);
    ASSERT_NE(first, nullptr);
    tDOCPANE* second = openBar(102, 5000, 40);
    ASSERT_NE(second, nullptr);
    pump();
    for (tDOCPANE* bar : {first, second}) {
        EXPECT_EQ(GetParent(bar->hwnd), frame_) << "a bar lives in the frame, not the docker";
        EXPECT_EQ(bar->dwPosition & (DPP_BAND | DPP_NOTBAND), (DWORD)DPP_BAND);
        EXPECT_NE(listIndex(f->hDockedPanes, bar), -1);
    }
    RECT a, b, client;
    GetWindowRect(first->hwnd, &a);
    GetWindowRect(second->hwnd, &b);
    MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT*>(&a), 2);
    MapWindowPoints(nullptr, frame_, reinterpret_cast<POINT*>(&b), 2);
    GetClientRect(frame_, &client);
    EXPECT_EQ(a.left, 0);
    EXPECT_EQ(a.top, 0);
    EXPECT_EQ(a.right - a.left, 300);
    EXPECT_EQ(b.left, 300) << "the second bar goes right of the first";
    EXPECT_EQ(b.top, 0);
    EXPECT_EQ(b.right, client.right) << "limited to the width left";
    EXPECT_EQ(b.bottom - b.top, 40) << "the row's height";
    EXPECT_EQ(f->cyBand, 40 - 2);
    EXPECT_EQ(f->yMainViewTop, 40 - 2);
    // The bar's frame: 14 pixels on the left, 2 on the other sides.
    RECT inner;
    GetClientRect(first->hwnd, &inner);
    EXPECT_EQ(inner.right, 300 - 14 - 2);
    EXPECT_EQ(inner.bottom, 40 - 2 - 2);
    // Closing one re-lays out the band.
    DestroyWindow(second->hwnd);
    DestroyWindow(first->hwnd);
    pump();
    EXPECT_EQ(f->cyBand, 0);
}

// With Ctrl held a standard pane opens as its kind asks, whatever was
// saved, and the saved entry takes the new state.
TEST_F(DISABLED_Panes, CtrlHeldOpensAPaneWithoutItsSavedState)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(isDocked(paneWindow(DPID_EXPLORER)));
    postCommand(40411);
    ASSERT_EQ(pane(DPID_EXPLORER), nullptr);
    holdCtrl(true);
    postCommand(40411);
    holdCtrl(false);
    HWND w = paneWindow(DPID_EXPLORER);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(isFloating(w)) << "the Explorer's own flags: floating";
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 140);
    EXPECT_EQ(r.top, 120);
    EXPECT_EQ(r.right, 740);
    EXPECT_EQ(r.bottom, 520);
    EXPECT_EQ(DocPane_GetSavedEntries()[DPID_EXPLORER].fdwDock & DPF_STATEMASK, (DWORD)DPF_DOCKABLE);
}

namespace {

int g_contextMenus = 0;
LRESULT countingHandler(tDOCPANE* pane, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CONTEXTMENU) {
        ++g_contextMenus;
        return 0;
    }
    return DefWindowProcA(pane->hwnd, message, wParam, lParam);
}
const tDOCPANECLASS kCountingPane = {countingHandler, nullptr, nullptr, nullptr, nullptr, nullptr};

}  // namespace

// A right click on the gripper gives no menu; one in the client area
// reaches the pane's handler.
TEST_F(DISABLED_Panes, ContextMenusOnTheGripperAndTheClientArea)
{
    setSetting101(nullptr, 0);
    ASSERT_NO_FATAL_FAILURE(start());
    tDOCPANE* p = DocPane_Create(DPF_DOCKED, 0, &kCountingPane, "Counting", nullptr, 300, 0, 0, 0);
    ASSERT_NE(p, nullptr);
    pump();
    ASSERT_TRUE(isDocked(p->hwnd));
    ASSERT_EQ(strips().size(), 1u);
    EXPECT_EQ(tabTexts(strips()[0]), std::vector<std::string>({"Counting", "Explorer", "Trimmer"}))
        << "a new pane at the first slot's left edge joins its stack";
    RECT wr;
    GetWindowRect(p->hwnd, &wr);
    const struct {
        POINT at;
        LRESULT hit;
        int menus;
    } rows[] = {
        {{wr.left + 6, wr.top + 6}, DPHIT_CLOSE, 0},
        {{wr.left + 6, wr.top + 19}, DPHIT_MAXIMISE, 0},
        {{wr.left + 6, wr.bottom - 10}, HTCAPTION, 0},
        {{(wr.left + wr.right) / 2, (wr.top + wr.bottom) / 2}, HTCLIENT, 1},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hit);
        g_contextMenus = 0;
        EXPECT_EQ(SendMessageA(p->hwnd, WM_NCHITTEST, 0, MAKELPARAM(row.at.x, row.at.y)), row.hit);
        SendMessageA(p->hwnd, WM_CONTEXTMENU, (WPARAM)p->hwnd, MAKELPARAM(row.at.x, row.at.y));
        EXPECT_EQ(g_contextMenus, row.menus);
    }
    DestroyWindow(p->hwnd);
    pump();
    ASSERT_EQ(strips().size(), 1u);
    EXPECT_EQ(tabTexts(strips()[0]), std::vector<std::string>({"Explorer", "Trimmer"})) << "its tab went with it";
    EXPECT_TRUE(IsWindowVisible(paneWindow(DPID_EXPLORER))) << "the next of the stack comes forward";
}

// The program talun.exe as a user starts it: a process of its own, whose
// windows this test program finds, pictures (from the screen) and closes.
// The suites are the Windows halves of interop/program_test.py, which
// checks what the runs leave in the registry.
//
// TALUN_PROGRAM_ARGS holds the arguments of the NOWINDOW run.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>
#include <functional>
#include <string>
#include <vector>
#include "talunk.h"
#include "windowcapture.h"
#include "typedkeys.h"
#include "dialogdriver.h"
#include "nowindowframe.h"
#include "explorerdriver.h"
#include "programdriver.h"

using namespace programdriver;

namespace {




// The titles of the menu bar of menu 100 in the program's resources.
std::vector<std::string> menu100Titles()
{
    std::vector<std::string> titles;
    HMODULE program = LoadLibraryExA(besideThisProgram("talun.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (!program)
        return titles;
    if (HMENU menu = LoadMenuA(program, MAKEINTRESOURCEA(100))) {
        for (int i = 0; i < GetMenuItemCount(menu); ++i) {
            char text[64] = "";
            GetMenuStringA(menu, (UINT)i, text, sizeof(text), MF_BYPOSITION);
            titles.push_back(text);
        }
        DestroyMenu(menu);
    }
    FreeLibrary(program);
    return titles;
}

// The menu bar strip of a top-level window, in screen coordinates: from
// the bottom of its caption to the top of its client area.
RECT menuStrip(HWND w)
{
    RECT client;
    GetClientRect(w, &client);
    MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT r{client.left, client.top - GetSystemMetrics(SM_CYMENU), client.right, client.top};
    return r;
}

std::vector<uint32_t> pixelsOf(const guitest::Shot& shot, const RECT& screen)
{
    const RECT r = shot.fromScreen(screen);
    std::vector<uint32_t> out;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            out.push_back(shot.at(x, y));
    return out;
}

// The strip of menu 100 as the system draws it: a window of this program
// of the same size, holding the menu loaded from talun.exe, shown on top.
std::vector<uint32_t> menu100Strip(const RECT& rect)
{
    std::vector<uint32_t> pixels;
    HMODULE program = LoadLibraryExA(besideThisProgram("talun.exe").c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    HMENU menu = program ? LoadMenuA(program, MAKEINTRESOURCEA(100)) : nullptr;
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
    wc.lpszClassName = "TalunMenuReference";
    RegisterClassA(&wc);
    HWND w = menu ? CreateWindowExA(WS_EX_TOPMOST, wc.lpszClassName, "Halvorn Ostrel Talun",
                                    WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, rect.left, rect.top,
                                    rect.right - rect.left, rect.bottom - rect.top, nullptr, menu,
                                    wc.hInstance, nullptr)
                  : nullptr;
    if (w) {
        ShowWindow(w, SW_SHOWNORMAL);
        guitest::Shot shot;
        // From the screen, as the program's frame was taken.
        SetForegroundWindow(w);
        for (int round = 0; round < 3; ++round) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageA(&msg);
            RedrawWindow(w, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            Sleep(30);
        }
        const RECT strip = menuStrip(w);
        shot.origin = POINT{strip.left, strip.top};
        shot.width = strip.right - strip.left;
        shot.height = strip.bottom - strip.top;
        guitest::detail::Canvas image(shot.width, shot.height);
        if (image.ok()) {
            HDC screen = GetDC(nullptr);
            BitBlt(image.dc(), 0, 0, shot.width, shot.height, screen, strip.left, strip.top, SRCCOPY);
            ReleaseDC(nullptr, screen);
            GdiFlush();
            for (int i = 0; i < shot.width * shot.height; ++i)
                pixels.push_back(image.bits()[i] & 0xFFFFFF);
        }
        DestroyWindow(w);  // destroys the menu too
    } else if (menu) {
        DestroyMenu(menu);
    }
    UnregisterClassA(wc.lpszClassName, wc.hInstance);
    if (program)
        FreeLibrary(program);
    return pixels;
}


// The child button of a dialog with the text, or null.
HWND buttonWithText(HWND dlg, const char* text)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (guitest::className(c) == "Button" && guitest::windowText(c) == text)
            return c;
    return nullptr;
}

// Closes the frame of a modified project: the question about the changes
// shows and No ends the program with code 0.
void closeWithoutSaving(const Program& program, HWND frame)
{
    PostMessageA(frame, WM_CLOSE, 0, 0);
    HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, kStartMs);
    ASSERT_NE(box, nullptr) << "the close asks about the changes";
    HWND no = buttonWithText(box, "&No");
    ASSERT_NE(no, nullptr) << childTexts(box);
    dialogtest::pressButton(box, GetDlgCtrlID(no));
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

using guitest::typeKeys;

}  // namespace

TEST(DISABLED_Program, StartsWithTheEmptyFrameAndMenu100AndClosesCleanly)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    EXPECT_EQ(guitest::windowText(frame).rfind("Halvorn Ostrel Talun", 0), 0u) << guitest::windowText(frame);

    // The menu bar is menu 100 of the program's resources: its strip shows
    // what the system draws for that menu in a window of the same size.
    // (Wine answers no menu queries about another process's windows, so the
    // pictures are compared.)
    ASSERT_EQ(menu100Titles().size(), 7u) << "menu 100 of talun.exe";
    ASSERT_NE(GetMenu(frame), nullptr) << "the frame has a menu";
    guitest::Shot shot = guitest::capture(frame);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(guitest::savePng(shot, "talun_exe_frame"));
    EXPECT_EQ(guitest::check(shot), "");
    RECT frameRect;
    GetWindowRect(frame, &frameRect);
    const RECT strip = menuStrip(frame);
    ASSERT_FALSE(IsRectEmpty(&strip));
    const std::vector<uint32_t> shown = pixelsOf(shot, strip);
    EXPECT_GE(shot.colours(shot.fromScreen(strip)), 2) << "the menu titles are drawn";
    const std::vector<uint32_t> expected = menu100Strip(frameRect);
    ASSERT_EQ(expected.size(), shown.size());
    size_t differing = 0;
    for (size_t i = 0; i < shown.size(); ++i)
        differing += shown[i] != expected[i];
    EXPECT_EQ(differing, 0u) << "pixels of the menu bar that differ from menu 100's";

    // The frame of an empty project shows the Tracks window between its top
    // and the docker, which holds the panes: the window spans the client
    // area's width and draws its ruler and bars; the splitter strip between
    // it and the docker is the button face.
    RECT client;
    GetClientRect(frame, &client);
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    RECT docker = client;
    HWND tracks = nullptr;
    for (HWND c = GetWindow(frame, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        if (guitest::windowText(c) == "Talun Docker" && IsWindowVisible(c))
            GetWindowRect(c, &docker);
        if (guitest::windowText(c) == "Tracks" && guitest::className(c) == "Talun.Class.Doc")
            tracks = c;
    }
    ASSERT_NE(tracks, nullptr) << "the Tracks window is a child of the frame";
    EXPECT_TRUE(IsWindowVisible(tracks));
    RECT tr;
    GetWindowRect(tracks, &tr);
    EXPECT_EQ(tr.left, client.left);
    EXPECT_EQ(tr.right, client.right);
    EXPECT_GE(tr.top, client.top);
    EXPECT_LE(tr.bottom, docker.top);
    EXPECT_GE(tr.bottom, docker.top - 12) << "only the splitter lies between the Tracks window and the docker";
    EXPECT_GE(tr.bottom - tr.top, (docker.top - client.top) / 2);
    EXPECT_GE(shot.colours(shot.fromScreen(tr), 3), 3) << "the Tracks window draws its ruler and bars";
    if (tr.bottom + 2 < docker.top) {
        const RECT strip = shot.fromScreen(RECT{client.left + 2, tr.bottom + 1, client.right - 2, docker.top - 1});
        EXPECT_EQ(shot.colours(strip), 1) << "the splitter strip";
        const COLORREF face = GetSysColor(COLOR_BTNFACE);
        EXPECT_EQ(shot.at(strip.left + 1, strip.top),
                  (uint32_t)(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face)))
            << "the splitter is the button face";
    }

    // Closing the frame ends the program cleanly.
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// A batch run without a window: while its jobs run the frame is a caption
// 60 characters of UI font 100 wide; no error box shows (nobody is there to
// answer it); the program ends with the exit code TALUN_EXIT_CODE names.
TEST(DISABLED_Program, NoWindowBatchRun)
{
    const char* args = getenv("TALUN_PROGRAM_ARGS");
    const char* exitCode = getenv("TALUN_EXIT_CODE");
    ASSERT_NE(args, nullptr);
    ASSERT_NE(exitCode, nullptr);
    Program program(args);
    ASSERT_TRUE(program.started()) << GetLastError();
    HWND frame = program.waitForFrame(kStartMs);
    ASSERT_NE(frame, nullptr) << "the minimal frame shows (exit code " << program.waitForExit(0) << ")";
    std::string problems = noWindowFrameProblems(frame);
    // The frame was found shown; one hidden since belongs to a run whose
    // jobs are done and which is closing.
    if (problems == "the frame is hidden\n" && program.waitForExit(kStartMs) != STILL_ACTIVE)
        problems.clear();
    EXPECT_EQ(problems, "");
    bool boxShown = false;
    while (program.waitForExit(20) == STILL_ACTIVE && !boxShown)
        boxShown = dialogtest::waitForDialog(program.uiThread(), nullptr, 0) != nullptr;
    EXPECT_FALSE(boxShown) << "a box waits for an answer in a run without a window";
    EXPECT_EQ(program.waitForExit(kStartMs), (DWORD)atoi(exitCode));
}

// A project changed by the user (Insert > Audio Track from the keyboard: the caption
// gets its modified mark) is not lost when the frame closes: the close box
// asks whether to save it, the program runs on while the question waits,
// and No ends it with code 0.
TEST(DISABLED_Program, ClosingAModifiedProjectAsksToSave)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    const std::string before = guitest::windowText(frame);
    EXPECT_EQ(before.find(" *"), std::string::npos) << before;
    bool modified = false;
    for (int attempt = 0; attempt < 3 && !modified; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        // Alt+I opens the Insert menu, A chooses its Audio Track.
        typeKeys({VK_MENU, 'I'});
        Sleep(500);
        typeKeys({'A'});
        modified = dialogtest::waitFor(
            [&] {
                const std::string caption = guitest::windowText(frame);
                return caption.size() > 2 && caption.compare(caption.size() - 2, 2, " *") == 0;
            },
            5000);
    }
    ASSERT_TRUE(modified) << "Insert > Audio Track adds a track and marks the caption: " << guitest::windowText(frame);

    PostMessageA(frame, WM_CLOSE, 0, 0);
    HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, kStartMs);
    ASSERT_NE(box, nullptr) << "the close asks about the changes (exit code " << program.waitForExit(0) << ")";
    EXPECT_NE(childTexts(box).find("Do you want to save changes"), std::string::npos) << childTexts(box);
    EXPECT_EQ(program.waitForExit(0), (DWORD)STILL_ACTIVE) << "the program waits for the answer";
    EXPECT_TRUE(IsWindow(frame));
    guitest::Shot shot = guitest::capture(box);
    EXPECT_TRUE(guitest::savePng(shot, "talun_exe_save_question"));
    HWND no = buttonWithText(box, "&No");
    ASSERT_NE(no, nullptr) << childTexts(box);
    dialogtest::pressButton(box, GetDlgCtrlID(no));
    EXPECT_EQ(program.waitForExit(kStartMs), 0u) << "No closes the program without saving";
}

// ---- The frame's panes in talun.exe --------------------------------------------------

namespace {



HWND tabStrip(HWND docker)
{
    for (HWND c = GetWindow(docker, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (guitest::className(c) == "YqTabControl" && IsWindowVisible(c))
            return c;
    return nullptr;
}

// The layout as a user sees it: each standard pane closed, floating (with
// its rectangle on the screen) or docked (with its rectangle in the docker
// and whether it shows); the tab strip's tabs and the selected one.
std::string layoutText(const Program& program, HWND frame)
{
    const PaneWindows all = paneWindows(program, frame);
    std::string text;
    for (const char* title : {"Explorer", "Trimmer", "Mixer", "Edit Details", "Plug-Ins", "Video Preview"}) {
        text += std::string(title) + ": ";
        HWND w = paneTitled(all, title);
        if (!w) {
            text += "closed\n";
            continue;
        }
        RECT r;
        GetWindowRect(w, &r);
        const bool docked = all.docker && GetParent(w) == all.docker;
        if (docked)
            MapWindowPoints(nullptr, all.docker, reinterpret_cast<POINT*>(&r), 2);
        char line[160];
        snprintf(line, sizeof(line), "%s %s %ld,%ld,%ld,%ld\n", docked ? "docked" : "floating",
                 IsWindowVisible(w) ? "shown" : "hidden", r.left, r.top, r.right, r.bottom);
        text += line;
    }
    if (HWND strip = all.docker ? tabStrip(all.docker) : nullptr) {
        text += "tabs:";
        // The tabs by their item data, the pane ids (a value that
        // SendMessage carries between processes); -1 past the last tab.
        for (int i = 0; i < 16; ++i) {
            const LRESULT id = SendMessageA(strip, 0x605, (WPARAM)i, 0);
            if (id < 0)
                break;
            text += " " + std::to_string(id);
        }
        text += ", selected " + std::to_string(SendMessageA(strip, 0x601, 0, 0)) + "\n";
    }
    return text;
}


// The layout of a first start: the Explorer in front of the Trimmer in the
// first slot, the Mixer in a slot of its own at the right.
void expectDefaultLayout(const Program& program, HWND frame)
{
    const PaneWindows all = paneWindows(program, frame);
    ASSERT_NE(all.docker, nullptr) << "the docker";
    for (const char* title : {"Explorer", "Trimmer", "Mixer"}) {
        HWND w = paneTitled(all, title);
        ASSERT_NE(w, nullptr) << title;
        EXPECT_EQ(GetParent(w), all.docker) << title << " is docked";
    }
    for (const char* title : {"Edit Details", "Plug-Ins", "Video Preview"})
        EXPECT_EQ(paneTitled(all, title), nullptr) << title << " is closed";
    EXPECT_TRUE(IsWindowVisible(paneTitled(all, "Explorer")));
    EXPECT_FALSE(IsWindowVisible(paneTitled(all, "Trimmer")));
    HWND strip = tabStrip(all.docker);
    ASSERT_NE(strip, nullptr) << "the Explorer and the Trimmer share a slot";
    EXPECT_EQ(SendMessageA(strip, 0x605, 0, 0), 1) << "the Explorer's tab first";
    EXPECT_EQ(SendMessageA(strip, 0x605, 1, 0), 2) << "the Trimmer's tab second";
    EXPECT_EQ(SendMessageA(strip, 0x601, 0, 0), 0);
    RECT explorer, mixer;
    GetWindowRect(paneTitled(all, "Explorer"), &explorer);
    GetWindowRect(paneTitled(all, "Mixer"), &mixer);
    EXPECT_EQ(mixer.left - explorer.right, 6) << "the Mixer's slot lies right of the splitter";
}


}  // namespace

// The first start docks the Explorer and the Trimmer as two tabs and the
// Mixer beside them; View > Plug-Ins floats a pane; a click on the
// Trimmer's tab brings it forward.  The layout is kept for the next run.
TEST(DISABLED_Program, PanesDockedFloatedAndTabbed)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    ASSERT_NO_FATAL_FAILURE(expectDefaultLayout(program, frame));

    PostMessageA(frame, WM_COMMAND, 40415, 0);
    HWND plugins = nullptr;
    ASSERT_TRUE(dialogtest::waitFor([&] { return (plugins = paneTitled(paneWindows(program, frame), "Plug-Ins")); },
                                    kStartMs));
    // The pane's window exists a moment before it shows.
    EXPECT_TRUE(dialogtest::waitFor([&] { return IsWindowVisible(plugins) != FALSE; }, 5000));
    EXPECT_EQ(GetWindowLongA(plugins, GWL_STYLE) & WS_CHILD, 0) << "it floats";
    EXPECT_EQ(GetWindow(plugins, GW_OWNER), frame);

    // The Trimmer's tab, clicked.
    const PaneWindows all = paneWindows(program, frame);
    HWND strip = tabStrip(all.docker);
    ASSERT_NE(strip, nullptr);
    RECT sr;
    GetWindowRect(strip, &sr);
    POINT tab = {-1, (sr.top + sr.bottom) / 2};
    for (LONG x = sr.left; x < sr.right && tab.x < 0; ++x)
        if (SendMessageA(strip, 0x60B, 0, MAKELPARAM(x, tab.y)) == 1)
            tab.x = x + 4;
    ASSERT_GE(tab.x, 0) << "the Trimmer's tab shows";
    HWND trimmer = paneTitled(all, "Trimmer");
    bool front = false;
    for (int attempt = 0; attempt < 3 && !front; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(200);
        clickAt(tab);
        front = dialogtest::waitFor([&] { return IsWindowVisible(trimmer) != FALSE; }, 3000);
    }
    ASSERT_TRUE(front) << "the click brings the Trimmer forward";
    EXPECT_FALSE(IsWindowVisible(paneTitled(all, "Explorer")));
    EXPECT_EQ(SendMessageA(strip, 0x601, 0, 0), 1);

    // The floating pane over the frame, for the picture.
    RECT fr;
    GetWindowRect(frame, &fr);
    SetWindowPos(plugins, HWND_TOP, fr.left + 320, fr.top + 120, 360, 260, SWP_NOACTIVATE);
    Sleep(300);
    guitest::Shot shot = guitest::capture(frame);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(guitest::savePng(shot, "talun_exe_panes"));
    EXPECT_EQ(guitest::check(shot), "");
    // The floating pane shows on the frame's picture: its title is drawn.
    RECT pr;
    GetWindowRect(plugins, &pr);
    RECT caption = {pr.left + 4, pr.top + 2, pr.right - 4, pr.top + GetSystemMetrics(SM_CYSMCAPTION)};
    EXPECT_GE(shot.colours(shot.fromScreen(caption)), 2);

    const std::string layout = layoutText(program, frame);
    if (FILE* f = fopen(outPath("panes_layout.txt").c_str(), "wb")) {
        fputs(layout.c_str(), f);
        fclose(f);
    }
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// The next start shows the layout the last one left.
TEST(DISABLED_Program, PanesComeBackAsTheyWereLeft)
{
    std::string left;
    if (FILE* f = fopen(outPath("panes_layout.txt").c_str(), "rb")) {
        char buffer[4096];
        const size_t n = fread(buffer, 1, sizeof(buffer), f);
        left.assign(buffer, n);
        fclose(f);
    }
    ASSERT_FALSE(left.empty()) << "the first run wrote its layout";
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    EXPECT_EQ(layoutText(program, frame), left);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// A start whose placement table is damaged or short shows the layout of a
// first start, and closes cleanly.
TEST(DISABLED_Program, DefaultPaneLayout)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    expectDefaultLayout(program, frame);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

namespace {



// The started program's frame and its Tracks window, shown, the frame on
// top at a first start's size, once the window's picture stands still
// (the peaks are built and drawn).  Pictured from the screen: nothing of
// another program may cover it.
// The example project of TALUN_EXAMPLE as the command line's argument.
std::string exampleArgument()
{
    const char* example = getenv("TALUN_EXAMPLE");
    EXPECT_NE(example, nullptr) << "TALUN_EXAMPLE names the example project";
    return std::string("\"") + (example ? example : "") + "\"";
}


}  // namespace

namespace {




}  // namespace

// The Windows half of interop/tracks_test.py: talun.exe opens the project
// TALUN_PROJECT (three tracks); once the Tracks window's picture stands
// still (the waveforms are drawn) it is written as "tracks-open.pic".
// Space plays from the cursor at 0 (pictures "tracks-play-1.pic" and
// "tracks-play-2.pic" a second apart) and Space stops ("tracks-stopped.pic").
// Then the script answers with "clicks.txt", one click a line (client x, y
// and the modifiers: 0 none, 1 Ctrl, 2 Shift) and "end"; each click is made
// with real input and pictured as "tracks-click-N.pic".  The frame closes
// with code 0.
TEST(DISABLED_Program, TracksWindowShowsPlaysAndSelects)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    guitest::Shot shot = guitest::capture(frame);
    EXPECT_TRUE(guitest::savePng(shot, "talun_exe_tracks"));
    EXPECT_EQ(guitest::check(shot), "");
    ASSERT_TRUE(writePicture(tracks, "tracks-open.pic"));

    SetForegroundWindow(frame);
    typeKeys({VK_SPACE});
    Sleep(1200);
    EXPECT_TRUE(writePicture(tracks, "tracks-play-1.pic"));
    Sleep(1000);
    EXPECT_TRUE(writePicture(tracks, "tracks-play-2.pic"));
    guitest::Shot playing = guitest::capture(frame);
    EXPECT_TRUE(guitest::savePng(playing, "talun_exe_tracks_playing"));
    typeKeys({VK_SPACE});
    Sleep(1000);
    EXPECT_TRUE(writePicture(tracks, "tracks-stopped.pic"));
    std::string clicks;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            clicks = readWholeText(outPath("clicks.txt"));
            return clicks.find("end") != std::string::npos;
        },
        60000))
        << "the script answers with the clicks";
    int n = 0, x = 0, y = 0, keys = 0;
    for (const char* p = clicks.c_str(); sscanf(p, "%d %d %d", &x, &y, &keys) == 3;) {
        std::vector<WORD> held;
        if (keys & 1)
            held.push_back(VK_CONTROL);
        if (keys & 2)
            held.push_back(VK_SHIFT);
        SetForegroundWindow(frame);
        clickWith(tracks, POINT{x, y}, held);
        Sleep(600);
        const std::string name = "tracks-click-" + std::to_string(++n) + ".pic";
        EXPECT_TRUE(writePicture(tracks, name.c_str())) << name;
        p = strchr(p, '\n');
        if (!p)
            break;
        ++p;
    }
    EXPECT_GT(n, 0);

    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// ---- The track headers of talun.exe ---------------------------------------------------

namespace {


}  // namespace

// The Windows half of interop/trackheaders_test.py: the headers stand open
// at their default width at a first start ("headers-first.pic"); a drag of
// their splitter (the pane's right 8 pixels) makes them 100 pixels wider
// ("headers-open.pic"); a click on the first track's number box focuses
// it, Delete removes it and Ctrl+S saves the project ("headers-deleted.pic").
// The program started again on the saved project shows the headers at the
// width they were left at ("headers-again.pic").
TEST(DISABLED_Program, TrackHeadersOpenedClickedAndTyped)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    {
        Program program(std::string("\"/OPEN:") + project + "\"");
        HWND frame = nullptr, tracks = nullptr;
        ASSERT_NO_FATAL_FAILURE(showTracksWindow(program, &frame, &tracks));
        EXPECT_TRUE(pictureSettles(tracks));
        ASSERT_TRUE(writePicture(tracks, "headers-first.pic"));
        RECT client{};
        GetClientRect(tracks, &client);
        // The default width of 200 gives a pane of 206 pixels.
        dragFromTo(tracks, POINT{202, client.bottom / 2}, POINT{302, client.bottom / 2});
        EXPECT_TRUE(pictureSettles(tracks));
        ASSERT_TRUE(writePicture(tracks, "headers-open.pic"));
        guitest::Shot open = guitest::capture(frame);
        EXPECT_TRUE(guitest::savePng(open, "talun_exe_trackheaders"));
        std::string where;
        ASSERT_TRUE(dialogtest::waitFor(
            [&] {
                where = readWholeText(outPath("numberbox.txt"));
                return where.find("end") != std::string::npos;
            },
            60000))
            << "the script finds the first number box";
        int x = 0, y = 0;
        ASSERT_EQ(sscanf(where.c_str(), "%d %d", &x, &y), 2);
        SetForegroundWindow(frame);
        clickWith(tracks, POINT{x, y}, {});
        Sleep(500);
        guitest::typeKeys({VK_DELETE});
        Sleep(500);
        guitest::typeKeys({VK_CONTROL, 'S'});
        Sleep(1500);
        EXPECT_TRUE(writePicture(tracks, "headers-deleted.pic"));
        PostMessageA(frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(program.waitForExit(kStartMs), 0u);
    }
    Program again(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(showTracksWindow(again, &frame, &tracks));
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_TRUE(writePicture(tracks, "headers-again.pic"));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(again.waitForExit(kStartMs), 0u);
}

// ---- The headers beside their rows in talun.exe --------------------------------------

namespace {

// The point of a script's line "verb x y", or false.
bool scriptPoint(const std::string& script, const char* verb, POINT* p)
{
    int x = 0, y = 0;
    char word[16] = "";
    if (sscanf(script.c_str(), "%15s %d %d", word, &x, &y) != 3 || strcmp(word, verb) != 0)
        return false;
    *p = POINT{x, y};
    return true;
}

}  // namespace

// The Windows half of interop/headerrows_test.py: talun.exe opens
// TALUN_PROJECT (twelve tracks, more than the Tracks window shows) and the
// Tracks window is pictured after each step ("rows-N.pic"): 0 as opened;
// 1 after a click in the vertical scroll bar below its thumb; 2 after a
// click in the rows and two notches of the wheel; 3 after a click on the
// number box the script names ("header.txt": "click x y"); 4 after a drag
// of the fader thumb it names ("fader.txt": "drag x y") 150 pixels to the
// left, and Ctrl+S; 5 after twelve notches of the wheel down; 6 after
// Ctrl+Q; 7 after Ctrl+Z; 8 after Ctrl+Shift+Z, each once the window shows
// the key's change.  The program is closed without saving again.
TEST(DISABLED_Program, HeadersStandBesideTheirRows)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(showTracksWindow(program, &frame, &tracks));
    RECT client{};
    GetClientRect(tracks, &client);
    int shot = 0;
    auto picture = [&] {
        EXPECT_TRUE(pictureSettles(tracks));
        const std::string name = "rows-" + std::to_string(shot++) + ".pic";
        EXPECT_TRUE(writePicture(tracks, name.c_str())) << name;
    };
    picture();
    SetForegroundWindow(frame);
    clickWith(tracks, POINT{client.right - 9, client.bottom / 2}, {});
    picture();
    const POINT inRows{client.right - 120, client.bottom / 3};
    clickWith(tracks, inRows, {});
    Sleep(300);
    wheelAt(tracks, inRows, -2);
    picture();
    POINT p{};
    ASSERT_TRUE(scriptPoint(waitForScript("header.txt"), "click", &p)) << "the script names a number box";
    clickWith(tracks, p, {});
    picture();
    ASSERT_TRUE(scriptPoint(waitForScript("fader.txt"), "drag", &p)) << "the script names a fader";
    dragFromTo(tracks, p, POINT{p.x - 150, p.y});
    Sleep(300);
    guitest::typeKeys({VK_CONTROL, 'S'});
    Sleep(1500);
    picture();
    wheelAt(tracks, inRows, -12);
    picture();
    // Each key's change is waited for: undo and redo run as jobs, with the
    // Tracks window's drawing frozen until they end.
    for (const std::vector<WORD>& keys : {std::vector<WORD>{VK_CONTROL, 'Q'}, std::vector<WORD>{VK_CONTROL, 'Z'},
                                          std::vector<WORD>{VK_CONTROL, VK_SHIFT, 'Z'}}) {
        const std::vector<uint32_t> before = guitest::capture(tracks).pixels;
        SetForegroundWindow(frame);
        guitest::typeKeys(keys);
        EXPECT_TRUE(pictureChangesAndSettles(tracks, before)) << "the Tracks window shows key " << keys.back()
                                                              << (keys.size() > 2 ? " with Shift" : "");
        const std::string name = "rows-" + std::to_string(shot++) + ".pic";
        EXPECT_TRUE(writePicture(tracks, name.c_str())) << name;
    }
    ASSERT_NO_FATAL_FAILURE(closeWithoutSaving(program, frame));
}

// The Windows half of interop/ratelabel_test.py: talun.exe opens
// TALUN_PROJECT; the Tracks window is pictured ("rate-0.pic"), a click goes
// where the script says ("rate.txt": "click x y", beside the normal-rate
// slider's thumb) and it is pictured again ("rate-1.pic").
TEST(DISABLED_Program, NormalRateShowsUnderTheHeaders)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(showTracksWindow(program, &frame, &tracks));
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_TRUE(writePicture(tracks, "rate-0.pic"));
    POINT p{};
    ASSERT_TRUE(scriptPoint(waitForScript("rate.txt"), "click", &p)) << "the script names a point";
    SetForegroundWindow(frame);
    clickWith(tracks, p, {});
    Sleep(500);
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_TRUE(writePicture(tracks, "rate-1.pic"));
    guitest::Shot shot = guitest::capture(frame);
    EXPECT_TRUE(guitest::savePng(shot, "talun_exe_normalrate"));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// The Windows half of interop/eventclick_test.py: talun.exe opens
// TALUN_PROJECT; a click at the left of the event area (the cursor near 0)
// and Ctrl+Up zoom in, and the Tracks window is pictured ("click-0.pic"); a
// click goes where the script says ("click.txt": "click x y") and the
// window is pictured again ("click-1.pic").
TEST(DISABLED_Program, AClickInsideAnEventSelectsIt)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(showTracksWindow(program, &frame, &tracks));
    EXPECT_TRUE(pictureSettles(tracks));
    RECT client{};
    GetClientRect(tracks, &client);
    SetForegroundWindow(frame);
    clickWith(tracks, POINT{209, client.bottom * 2 / 3}, {});
    Sleep(300);
    guitest::typeKeys({VK_CONTROL, VK_UP});
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_TRUE(writePicture(tracks, "click-0.pic"));
    POINT p{};
    ASSERT_TRUE(scriptPoint(waitForScript("click.txt"), "click", &p)) << "the script names a point";
    clickWith(tracks, p, {});
    Sleep(500);
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_TRUE(writePicture(tracks, "click-1.pic"));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// ---- The project properties sheet in talun.exe ----------------------------------------

namespace {

// The sheet's edit of a property page by control id, or null.
HWND sheetControl(HWND sheet, int id)
{
    HWND page = (HWND)SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
    return page ? GetDlgItem(page, id) : nullptr;
}

// Types a text character by character (letters, digits and blanks).
void typeText(const char* text)
{
    for (const char* p = text; *p; ++p) {
        const SHORT vk = VkKeyScanA(*p);
        if (vk & 0x100)
            typeKeys({VK_SHIFT, (WORD)(vk & 0xFF)});
        else
            typeKeys({(WORD)(vk & 0xFF)});
        Sleep(20);
    }
}

}  // namespace

// File > New opens the New Project sheet, which Escape closes without a new
// project; Alt+Enter opens the Project Properties sheet, where a title typed
// into the Summary page and Enter apply to the project (the caption shows
// the change, and the sheet shows the title when it opens again); the
// ticked defaults box makes the title the one new projects start with.
TEST(DISABLED_Program, PropertiesSheetsOpenFromTheMenuAndKeys)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    // The start-up project names itself in the caption once it is bound.
    dialogtest::waitFor([&] { return guitest::windowText(frame).find(" - ") != std::string::npos; }, 5000);
    const std::string caption = guitest::windowText(frame);

    HWND sheet = nullptr;
    for (int attempt = 0; attempt < 3 && !sheet; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        typeKeys({VK_MENU, 'F'});
        Sleep(500);
        typeKeys({'N'});
        sheet = dialogtest::waitForDialog(program.uiThread(), "New Project", 5000);
    }
    ASSERT_NE(sheet, nullptr) << "File > New opens the New Project sheet";
    EXPECT_TRUE(guitest::savePng(guitest::capture(sheet), "talun_exe_newproject"));
    SetForegroundWindow(sheet);
    Sleep(200);
    typeKeys({VK_ESCAPE});
    EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(sheet); }, 10000)) << "Escape closes the sheet";
    EXPECT_EQ(guitest::windowText(frame), caption) << "no new project";

    sheet = nullptr;
    for (int attempt = 0; attempt < 3 && !sheet; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        typeKeys({VK_MENU, VK_RETURN});
        sheet = dialogtest::waitForDialog(program.uiThread(), "Project Properties", 5000);
    }
    ASSERT_NE(sheet, nullptr) << "Alt+Enter opens the Project Properties sheet";
    HWND title = sheetControl(sheet, 1100);
    ASSERT_NE(title, nullptr);
    SetForegroundWindow(sheet);
    Sleep(200);
    POINT at{4, 4};
    ClientToScreen(title, &at);
    clickAt(at);
    Sleep(300);
    typeText("Night Set");
    EXPECT_TRUE(dialogtest::waitFor([&] { return editText(title) == "Night Set"; }, 5000)) << editText(title);
    // "Start all new projects with these settings", ticked with a click.
    HWND defaults = sheetControl(sheet, 1135);
    ASSERT_NE(defaults, nullptr);
    RECT face{};
    GetClientRect(defaults, &face);
    POINT tickAt{5, (face.bottom - face.top) / 2};
    ClientToScreen(defaults, &tickAt);
    clickAt(tickAt);
    EXPECT_TRUE(dialogtest::waitFor([&] { return SendMessageA(defaults, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 5000))
        << "the click ticks the box";
    EXPECT_TRUE(guitest::savePng(guitest::capture(sheet), "talun_exe_projectproperties"));
    typeKeys({VK_RETURN});
    EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(sheet); }, 10000)) << "Enter applies and closes";
    EXPECT_TRUE(dialogtest::waitFor(
        [&] {
            const std::string now = guitest::windowText(frame);
            return now.size() > 2 && now.compare(now.size() - 2, 2, " *") == 0;
        },
        5000))
        << "the change marks the project: " << guitest::windowText(frame);

    PostMessageA(frame, WM_COMMAND, 40112, 0);
    sheet = dialogtest::waitForDialog(program.uiThread(), "Project Properties", 10000);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(editText(sheetControl(sheet, 1100)), "Night Set");
    PostMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
    EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(sheet); }, 10000));

    ASSERT_NO_FATAL_FAILURE(closeWithoutSaving(program, frame));
}

// ---- Preferences from the Options menu ---------------------------------------------------

namespace {

// The text of a control of the other process, asked of the control itself.
std::string controlText(HWND w)
{
    char text[256] = "";
    DWORD_PTR got = 0;
    SendMessageTimeoutA(w, WM_GETTEXT, sizeof(text), (LPARAM)text, SMTO_BLOCK, 5000, &got);
    return text;
}

// The General page's control of the sheet with the id, or null.
HWND visiblePageControl(HWND sheet, int id)
{
    for (HWND page = GetWindow(sheet, GW_CHILD); page; page = GetWindow(page, GW_HWNDNEXT))
        if (guitest::className(page) == "#32770" && IsWindowVisible(page))
            if (HWND c = GetDlgItem(page, id))
                return c;
    return nullptr;
}

// Waits for the started frame and types Alt+O, P into it until
// the Preferences sheet shows.
void openPreferencesFromTheMenu(const Program& program, HWND* frame, HWND* sheet)
{
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, frame));
    *sheet = nullptr;
    for (int attempt = 0; attempt < 3 && !*sheet; ++attempt) {
        SetForegroundWindow(*frame);
        Sleep(300);
        typeKeys({VK_MENU, 'O'});
        Sleep(500);
        typeKeys({'P'});
        *sheet = dialogtest::waitForDialog(program.uiThread(), "Preferences", 10000);
    }
    ASSERT_NE(*sheet, nullptr) << "Options > Preferences opens the sheet";
}

}  // namespace

// Alt+O, P (Options > Preferences...) opens the sheet; a click in the
// recent-files field, the old number erased and 3 typed, a click on OK:
// the sheet closes and the program writes setting 10070, which the
// script reads back with the registry tool.
TEST(DISABLED_Program, PreferencesFromTheOptionsMenuWriteTheChangedSetting)
{
    Program program("");
    HWND frame = nullptr, sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPreferencesFromTheMenu(program, &frame, &sheet));
    HWND count = visiblePageControl(sheet, 1151);
    ASSERT_NE(count, nullptr) << "the General page's recent-files field";
    EXPECT_EQ(controlText(count), "6") << "the default maximum shows (a stored text is not a number)";
    guitest::Shot shot = guitest::capture(sheet);
    EXPECT_TRUE(guitest::savePng(shot, "talun_exe_preferences"));
    EXPECT_EQ(guitest::check(shot), "");
    clickAt(centreOf(count));
    Sleep(300);
    typeKeys({VK_END});
    typeKeys({VK_BACK});
    typeKeys({VK_BACK});
    typeKeys({'3'});
    EXPECT_TRUE(dialogtest::waitFor([&] { return controlText(count) == "3"; })) << "typed: " << controlText(count);
    HWND ok = GetDlgItem(sheet, IDOK);
    ASSERT_NE(ok, nullptr);
    clickAt(centreOf(ok));
    EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); }, 10000))
        << "OK closes the sheet";
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// With Shift held on the display (the script holds it), Options >
// Preferences... gives the sheet its Internal page, last.
TEST(DISABLED_Program, PreferencesWithShiftHeldShowTheInternalPage)
{
    Program program("");
    HWND frame = nullptr, sheet = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPreferencesFromTheMenu(program, &frame, &sheet));
    HWND tabs = FindWindowExA(sheet, nullptr, "SysTabControl32", nullptr);
    ASSERT_NE(tabs, nullptr);
    const int count = (int)SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0);
    ASSERT_GE(count, 3);
    // Tab texts live in the other process: the last tab is brought forward
    // and its page named by its grid.
    SendMessageA(sheet, PSM_SETCURSEL, (WPARAM)(count - 1), 0);
    Sleep(300);
    EXPECT_NE(visiblePageControl(sheet, 1005), nullptr) << "the last page holds the settings grid";
    HWND grid = visiblePageControl(sheet, 1005);
    EXPECT_EQ(grid ? guitest::className(grid) : std::string(), "YqKrn_Spread_Class") << "the Internal page's grid";
    guitest::Shot shot = guitest::capture(sheet);
    EXPECT_TRUE(guitest::savePng(shot, "talun_exe_preferences_internal"));
    PostMessageA(sheet, WM_COMMAND, IDCANCEL, 0);
    EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(sheet) || !IsWindowVisible(sheet); }, 10000));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// ---- The Explorer of talun.exe ----------------------------------------------------


// The Explorer on the first start's layout: a click into its path combo, a
// path with a pattern typed and Enter pressed with the real keyboard; the
// list then holds only the matching files, and the closing program keeps
// the state in setting 1102 (interop/explorer_test.py made the folder and
// judges the setting).
TEST(DISABLED_Program, ExplorerListsATypedPatternAndKeepsItsState)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    // The first start shows the Explorer docked.
    HWND explorer = nullptr;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            explorer = nullptr;
            EnumChildWindows(frame, findExplorer, reinterpret_cast<LPARAM>(&explorer));
            return explorer && IsWindowEnabled(explorer) && IsWindowVisible(explorer);
        },
        kStartMs))
        << "the Explorer pane holds the explorer control, ready";
    HWND combo = GetDlgItem(explorer, 2), list = GetDlgItem(explorer, 4);
    ASSERT_NE(combo, nullptr);
    HWND edit = FindWindowExA(FindWindowExA(combo, nullptr, "ComboBox", nullptr), nullptr, "Edit", nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(listInExplorer(program, frame, "C:\\ex_prog\\*.wav", 2), list)
        << "the list shows the two .wav files, it holds " << SendMessageA(list, LVM_GETITEMCOUNT, 0, 0);
    // The text of another process's edit field comes by its own message.
    char shown[MAX_PATH] = "";
    SendMessageA(edit, WM_GETTEXT, sizeof(shown), reinterpret_cast<LPARAM>(shown));
    EXPECT_STREQ(shown, "ex_prog\\*.wav");
    guitest::Shot shot = guitest::capture(frame);
    EXPECT_TRUE(guitest::savePng(shot, "talun_exe_explorer"));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}


// ---- The Plug-Ins window of talun.exe ---------------------------------------------

// Alt+5 opens the Plug-Ins window; in its explorer the user opens "Audio"
// and its "FX" with the keyboard, clicks the toolbar's New Folder button
// and types the folder's name; the closing program writes the tree to its
// cache (interop/pluginswnd_test.py reads it with the registry tool).
TEST(DISABLED_Program, PlugInsWindowFilesANewFolder)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    HWND pane = nullptr, explorer = nullptr;
    for (int attempt = 0; attempt < 3 && !explorer; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        typeKeys({VK_MENU, '5'});
        dialogtest::waitFor(
            [&] {
                pane = paneTitled(paneWindows(program, frame), "Plug-Ins");
                explorer = nullptr;
                if (pane)
                    EnumChildWindows(pane, findExplorer, reinterpret_cast<LPARAM>(&explorer));
                return explorer && IsWindowEnabled(explorer) && IsWindowVisible(explorer);
            },
            8000);
    }
    ASSERT_NE(explorer, nullptr) << "Alt+5 opens the Plug-Ins window with its explorer";
    HWND top = GetAncestor(pane, GA_ROOT);
    if (top != frame)
        SetWindowPos(top, HWND_TOPMOST, 40, 120, 700, 420, SWP_SHOWWINDOW);
    Sleep(500);
    HWND list = GetDlgItem(explorer, 4), toolbar = GetDlgItem(explorer, 1);
    ASSERT_TRUE(list && toolbar);
    auto count = [&] { return (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0); };
    // The root lists "Audio"; Enter opens it, and Enter on its first row, "FX".
    ASSERT_TRUE(dialogtest::waitFor([&] { return count() == 1; }, 5000)) << "the root holds Audio: " << count();
    // Each Enter opens the first row of the folder shown; a key that went
    // astray on the shared display is tried again from where the list is.
    bool inFx = false;
    for (int attempt = 0; attempt < 6 && !(inFx = count() >= 4); ++attempt) {
        const int shown = count();
        SetForegroundWindow(GetAncestor(list, GA_ROOT));
        RECT r;
        GetWindowRect(list, &r);
        clickAt(POINT{r.left + 30, r.top + 10});
        Sleep(300);
        typeKeys({VK_HOME});
        typeKeys({VK_RETURN});
        dialogtest::waitFor([&] { return count() != shown; }, 3000);
    }
    ASSERT_TRUE(inFx) << "Audio\\FX lists the installed effects: " << count();
    const int before = count();
    // The New Folder button: the fourth, after Up, Refresh and a separator.
    const LRESULT size = SendMessageA(toolbar, TB_GETBUTTONSIZE, 0, 0);
    const int w = LOWORD(size), h = HIWORD(size);
    ASSERT_EQ(SendMessageA(toolbar, TB_COMMANDTOINDEX, 40033, 0), 3);
    RECT bar;
    GetWindowRect(toolbar, &bar);
    bool made = false;
    for (int separator : {8, 6, 10, 4}) {
        SetForegroundWindow(GetAncestor(toolbar, GA_ROOT));
        clickAt(POINT{bar.left + 2 * w + separator + w / 2, bar.top + h / 2});
        if ((made = dialogtest::waitFor([&] { return count() == before + 1; }, 2000)))
            break;
    }
    ASSERT_TRUE(made) << "a click on New Folder adds a row";
    Sleep(400);
    // The new folder's name is being edited, all of it selected: the user
    // types another.
    typeText("Reverbs");
    typeKeys({VK_RETURN});
    Sleep(500);
    EXPECT_TRUE(guitest::savePng(guitest::capture(GetAncestor(pane, GA_ROOT)), "talun_exe_plugins"));
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

namespace {

void rightClickAt(POINT pt)
{
    SetCursorPos(pt.x, pt.y);
    Sleep(50);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, in, sizeof(INPUT));
}

}  // namespace

// The example project (TALUN_EXAMPLE) opened: the Mixer docks in its slot
// and shows the project's buses as strips, whose meters move while Space
// plays the project (pictured during play); a right click near its corner
// opens the mixer's menu, from which Show Preview Fader (its key P) hides
// the preview strip, which the program keeps when it closes.
TEST(DISABLED_Program, TheMixerDockedShowsTheProjectsStrips)
{
    const char* example = getenv("TALUN_EXAMPLE");
    ASSERT_NE(nullptr, example);
    Program program(std::string("\"") + example + "\"");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    HWND mixer = nullptr;
    ASSERT_TRUE(dialogtest::waitFor([&] { return (mixer = paneTitled(paneWindows(program, frame), "Mixer")); },
                                    kStartMs));
    ASSERT_TRUE(IsWindowVisible(mixer));
    RECT mr;
    GetClientRect(mixer, &mr);
    ASSERT_GT(mr.right, 100);
    // The project opens in a job that blocks the user (the plug-in scan it
    // starts can take seconds on a loaded machine): until it ends, a key
    // goes to the busy overlay, not to the transport.
    ASSERT_TRUE(waitForProjectOpened(frame, example)) << "the example opens: " << guitest::windowText(frame);
    Sleep(500);
    guitest::Shot shot = guitest::capture(frame);
    ASSERT_FALSE(shot.empty());
    EXPECT_TRUE(guitest::savePng(shot, "talun_exe_mixer"));
    EXPECT_EQ(guitest::check(shot), "");
    // The strips are drawn: the mixer's area holds many colours.
    RECT area;
    GetWindowRect(mixer, &area);
    EXPECT_GE(shot.colours(shot.fromScreen(area), 4), 4);

    // Space plays the project: the strips' meters follow the mix, so the
    // mixer's picture changes while it plays; Space again stops.
    SetForegroundWindow(frame);
    typeKeys({VK_SPACE});
    int moving = 0;
    guitest::Shot playing;
    dialogtest::waitFor(
        [&] {
            playing = guitest::capture(frame);
            moving = 0;
            if (playing.empty())
                return false;
            const RECT inArea = shot.fromScreen(area);
            for (LONG y = inArea.top; y < inArea.bottom; ++y)
                for (LONG x = inArea.left; x < inArea.right; ++x)
                    moving += shot.at(x, y) != playing.at(x, y);
            return moving > 200;
        },
        8000);
    EXPECT_GT(moving, 200) << "the meters move while the project plays";
    EXPECT_TRUE(guitest::savePng(playing, "talun_exe_mixer_playing"));
    typeKeys({VK_SPACE});
    Sleep(800);
    shot = guitest::capture(frame);
    ASSERT_FALSE(shot.empty());

    // The right click, from the user's mouse, near the bottom right corner.
    POINT corner{mr.right - 8, mr.bottom - 8};
    ClientToScreen(mixer, &corner);
    HWND menu = nullptr;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(200);
        rightClickAt(corner);
        dialogtest::waitFor([&] { return (menu = popupMenuOf(program)) != nullptr; }, 3000);
    }
    ASSERT_NE(nullptr, menu) << "the mixer's menu opens";
    guitest::Shot menuShot = guitest::capture(frame);
    EXPECT_TRUE(guitest::savePng(menuShot, "talun_exe_mixer_menu"));
    // P chooses "Show &Preview Fader": the preview strip goes.
    INPUT key[2] = {};
    key[0].type = key[1].type = INPUT_KEYBOARD;
    key[0].ki.wVk = key[1].ki.wVk = 'P';
    key[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, key, sizeof(INPUT));
    EXPECT_TRUE(dialogtest::waitFor([&] { return popupMenuOf(program) == nullptr; }, 3000));
    Sleep(500);
    guitest::Shot after = guitest::capture(frame);
    ASSERT_FALSE(after.empty());
    EXPECT_TRUE(guitest::savePng(after, "talun_exe_mixer_nopreview"));
    const RECT inMixer = shot.fromScreen(area);
    int differing = 0;
    for (LONG y = inMixer.top; y < inMixer.bottom; ++y)
        for (LONG x = inMixer.left; x < inMixer.right; ++x)
            differing += shot.at(x, y) != after.at(x, y);
    EXPECT_GT(differing, 500) << "the mixer shows other strips";
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// File > Open of a media file (Ctrl+O, the file's name typed into the
// dialog) places it in the project, which marks the caption modified;
// Ctrl+S saves the project where the Save As dialog is told, and the frame
// closes without a question.  TALUN_MEDIA and TALUN_SAVED name the files.
TEST(DISABLED_Program, FileOpenPlacesAMediaFile)
{
    const char* media = getenv("TALUN_MEDIA");
    const char* saved = getenv("TALUN_SAVED");
    ASSERT_NE(media, nullptr);
    ASSERT_NE(saved, nullptr);
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    auto modified = [&] {
        const std::string caption = guitest::windowText(frame);
        return caption.size() > 2 && caption.compare(caption.size() - 2, 2, " *") == 0;
    };
    EXPECT_FALSE(modified());
    // The file library's Open dialog: its panel shows the selected file's
    // type, streams and length below the system's controls.
    bool panel = false;
    auto findPanel = [&](HWND dlg) {
        for (HWND w = FindWindowExA(dlg, nullptr, "#32770", nullptr); w && !panel;
             w = FindWindowExA(dlg, w, "#32770", nullptr))
            panel = GetDlgItem(w, 1000) && GetDlgItem(w, 1002) && GetDlgItem(w, 1011) && GetDlgItem(w, 1003);
    };
    // TALUN_PICK: the file is picked in the dialog's list as a user does
    // (its folder typed first, then the first letters of its name typed
    // into the list), so that the panel describes it before it is opened.
    const bool pick = getenv("TALUN_PICK") != nullptr;
    auto pickInList = [&](HWND dlg) {
        findPanel(dlg);
        if (!pick)
            return;
        std::string folder = media;
        folder.resize(folder.find_last_of('\\') + 1);
        HWND name = GetDlgItem(dlg, 0x47C) ? GetDlgItem(dlg, 0x47C) : GetDlgItem(dlg, 0x480);
        SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(folder.c_str()));
        dialogtest::pressButton(dlg, IDOK);
        Sleep(1000);
        HWND list = FindWindowExA(FindWindowExA(dlg, nullptr, "SHELLDLL_DefView", nullptr), nullptr,
                                  "SysListView32", nullptr);
        ASSERT_NE(list, nullptr) << "the dialog's list of files";
        dialogtest::waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0; }, 10000);
        char panelType[128] = "";
        auto described = [&] {
            for (HWND w = FindWindowExA(dlg, nullptr, "#32770", nullptr); w;
                 w = FindWindowExA(dlg, w, "#32770", nullptr))
                if (GetDlgItem(w, 1000))
                    GetDlgItemTextA(w, 1000, panelType, sizeof(panelType));
            return panelType[0] != 0;
        };
        const char* file = strrchr(media, '\\') + 1;
        for (int attempt = 0; attempt < 3 && !described(); ++attempt) {
            SetForegroundWindow(dlg);
            SetFocus(list);
            Sleep(300);
            for (const char* c = file; *c && *c != '.'; ++c)
                guitest::typeKeys({(WORD)toupper((unsigned char)*c)});
            dialogtest::waitFor(described, 3000);
        }
        // Whether the pick reached the panel is told; the placement is what is judged.
        printf("the panel describes the picked file as \"%s\"\n", panelType);
    };
    ASSERT_TRUE(answerFileDialog(program, frame, {VK_CONTROL, 'O'}, media, pickInList))
        << "the open dialog takes the file's name";
    EXPECT_TRUE(panel) << "the Open dialog has the file library's panel";
    EXPECT_TRUE(dialogtest::waitFor(modified, 20000)) << "the placed media mark the project: "
                                                       << guitest::windowText(frame);
    ASSERT_TRUE(answerFileDialog(program, frame, {VK_CONTROL, 'S'}, saved)) << "the save dialog takes the project's name";
    EXPECT_TRUE(dialogtest::waitFor([&] { return GetFileAttributesA(saved) != INVALID_FILE_ATTRIBUTES && !modified(); },
                                    30000))
        << "the project is saved: " << guitest::windowText(frame);
    // A close while the program's background work (the new media's peaks)
    // runs asks whether to cancel it: No lets it finish, and the close is
    // tried again; a saved project asks nothing more.
    std::string asked;
    for (int attempt = 0; attempt < 30 && program.waitForExit(0) == STILL_ACTIVE; ++attempt) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, 3000);
        if (!box)
            break;
        asked = childTexts(box);
        EXPECT_NE(asked.find("background operation"), std::string::npos) << asked;
        dialogtest::pressButton(box, IDNO);
        dialogtest::waitFor([&] { return !IsWindow(box); }, 5000);
        Sleep(1000);
    }
    EXPECT_EQ(program.waitForExit(kStartMs), 0u) << asked;
}

// ---- The marker bars of the Tracks window with real input ---------------------------------

namespace {

// A drag with the left button, in steps, from one client point of a window to another.
void dragWith(HWND w, POINT from, POINT to)
{
    ClientToScreen(w, &from);
    ClientToScreen(w, &to);
    SetCursorPos(from.x, from.y);
    Sleep(100);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &in, sizeof(INPUT));
    Sleep(150);
    for (int step = 1; step <= 8; ++step) {
        SetCursorPos(from.x + (to.x - from.x) * step / 8, from.y + (to.y - from.y) * step / 8);
        Sleep(60);
    }
    Sleep(150);
    in.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof(INPUT));
    Sleep(400);
}

// The top-left changed pixel between two pictures of a window (x -1 when none).
POINT firstChange(const guitest::Shot& a, const guitest::Shot& b, HWND w)
{
    const RECT r = b.fromScreen(guitest::detail::clientScreenRect(w));
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (a.at(x, y) != b.at(x, y))
                return POINT{x - r.left, y - r.top};
    return POINT{-1, -1};
}

}  // namespace

// The Windows half of interop/markerbars_test.py: talun.exe opens the
// example project; a click on the event area puts the cursor there and key
// M inserts a marker at it ("bars-clicked.pic", "bars-marker.pic"); the
// marker's flag is dragged 120 pixels right with the mouse
// ("bars-dragged.pic"), Edit > Undo (Alt+E, U) puts it back
// ("bars-undone.pic"); key I makes an empty loop region at the cursor,
// whose start handle is dragged 150 pixels right in the loop band
// ("bars-loop.pic"); the points used go to "bars.txt" (flag x, flag top,
// band y, and the UI colours of markers and of the loop band).  The frame
// closes without saving with code 0.
TEST(DISABLED_Program, MarkerBarsTakeRealInput)
{
    HWND frame = nullptr, tracks = nullptr;
    Program program(exampleArgument());
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    RECT client{};
    GetClientRect(tracks, &client);
    // A click in the middle rows of the event area, a third of the way across.
    clickWith(tracks, POINT{client.right / 3, client.bottom / 2}, {});
    Sleep(600);
    guitest::Shot clicked = guitest::capture(tracks);
    ASSERT_TRUE(writePicture(tracks, "bars-clicked.pic"));
    SetForegroundWindow(frame);
    typeKeys({'M'});
    Sleep(600);
    guitest::Shot marked = guitest::capture(tracks);
    ASSERT_TRUE(writePicture(tracks, "bars-marker.pic"));
    EXPECT_TRUE(guitest::savePng(guitest::capture(frame), "talun_exe_marker_bars"));
    const POINT flag = firstChange(clicked, marked, tracks);
    ASSERT_GE(flag.x, 0) << "key M drew something";
    dragWith(tracks, POINT{flag.x + 2, flag.y + 4}, POINT{flag.x + 122, flag.y + 4});
    ASSERT_TRUE(writePicture(tracks, "bars-dragged.pic"));
    // Edit > Undo from the keyboard.
    SetForegroundWindow(frame);
    typeKeys({VK_MENU, 'E'});
    Sleep(500);
    typeKeys({'U'});
    Sleep(800);
    ASSERT_TRUE(writePicture(tracks, "bars-undone.pic"));
    // The band is the lowest rows of the markers bar: its flag starts a
    // pixel below the bar's top, the bar is the UI font's height + 12 high.
    const int bandY = flag.y - 1 + YqGetUIFontSize(110)->cy + 12 - 3;
    const COLORREF loopColour = YqGetUIColor(16);
    SetForegroundWindow(frame);
    typeKeys({'I'});
    Sleep(600);
    ASSERT_TRUE(writePicture(tracks, "bars-markin.pic"));
    dragWith(tracks, POINT{flag.x, bandY}, POINT{flag.x + 150, bandY});
    ASSERT_TRUE(writePicture(tracks, "bars-loop.pic"));
    if (FILE* f = fopen(outPath("bars.txt").c_str(), "w")) {
        fprintf(f, "%ld %ld %d %lu %lu\n", flag.x, flag.y, bandY, (unsigned long)YqGetUIColor(130),
                (unsigned long)loopColour);
        fclose(f);
    }

    ASSERT_NO_FATAL_FAILURE(closeWithoutSaving(program, frame));
}

// ---- The Edit Details pane with real input -----------------------------------------------

namespace {

// The first visible descendant of a window with the control id, or null.
}  // namespace

// The Windows half of interop/editdetails_test.py: talun.exe opens the
// example project; Alt+4 opens the Edit Details pane, a click on its
// "Show:" list, E and Enter choose "Events" and the grid lists the
// project's events (their count and the pane's picture are written); a
// click on the grid's corner and Ctrl+C copy the whole grid; the arrow
// keys, F2, 1 and Enter set the first event's Mute; F2, digits and Enter
// type its start, Ctrl+Z undoes that; the first row is copied by its row
// header and pasted onto the second's; File > Save As saves the project
// into TALUN_SAVED; "ready" is written and the program waits (a minute at
// most) for the script's "done" while the clipboard is the program's,
// then closes.
TEST(DISABLED_Program, EditDetailsListsAndCopiesTheEvents)
{
    HWND frame = nullptr, tracks = nullptr;
    Program program(exampleArgument());
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    HWND pane = openEditDetails(program, frame);
    ASSERT_NE(pane, nullptr) << "Alt+4 opens Edit Details";
    const HWND top = GetAncestor(pane, GA_ROOT);
    HWND show = descendantWithId(pane, 1076), grid = descendantWithId(pane, 20);
    ASSERT_TRUE(show && grid);
    EXPECT_EQ(SendMessageA(grid, 0x41B /* SPM_GETROWCOUNT */, 0, 0), 0) << "no kind chosen yet";
    RECT r{};
    GetClientRect(show, &r);
    clickWith(show, POINT{r.right / 2, r.bottom / 2}, {});
    Sleep(400);
    typeKeys({'E'});
    Sleep(200);
    typeKeys({VK_RETURN});
    ASSERT_TRUE(dialogtest::waitFor([&] { return SendMessageA(grid, 0x41B, 0, 0) > 0; }, 5000))
        << "choosing Events lists the events";
    const LRESULT rows = SendMessageA(grid, 0x41B, 0, 0);
    Sleep(400);
    EXPECT_TRUE(guitest::savePng(guitest::capture(frame), "talun_exe_edit_details"));
    // The grid's corner (left of the column names, above the row numbers)
    // selects the whole grid.
    SetForegroundWindow(frame);
    POINT corner{-1, -1};
    for (int y = 1; y < 40 && corner.x < 0; ++y)
        for (int x = 1; x < 60 && corner.x < 0; ++x)
            if (SendMessageA(grid, 0x433 /* SPM_HITTEST */, x, y) == MAKELONG(0xFFFF, 0xFFFF))
                corner = POINT{x + 1, y + 1};
    ASSERT_GE(corner.x, 0) << "the grid has a corner";
    // (A corner click while the whole grid is selected goes back to the
    // first cell: a cell is clicked first.)
    clickWith(grid, POINT{corner.x + 60, 28}, {});
    Sleep(200);
    clickWith(grid, corner, {});
    Sleep(300);
    GUITHREADINFO gui{};
    gui.cbSize = sizeof gui;
    GetGUIThreadInfo(program.uiThread(), &gui);
    EXPECT_EQ(gui.hwndFocus, grid) << "the click gives the grid the focus, not " << guitest::className(gui.hwndFocus)
                                   << " '" << guitest::windowText(gui.hwndFocus) << "'";
    typeKeys({VK_CONTROL, 'C'});
    Sleep(500);
    auto clipboardText = [] {
        std::string text;
        if (OpenClipboard(nullptr)) {
            if (HANDLE data = GetClipboardData(CF_TEXT)) {
                text = static_cast<const char*>(GlobalLock(data));
                GlobalUnlock(data);
            }
            CloseClipboard();
        }
        return text;
    };
    const std::string copied = clipboardText();
    EXPECT_EQ(copied.rfind("Track\t", 0), 0u) << "Ctrl+C copied the grid: " << copied;
    if (FILE* f = fopen(outPath("copied.txt").c_str(), "wb")) {
        fputs(copied.c_str(), f);
        fclose(f);
    }
    // The first row's cells by their column, found with the grid's hit test.
    auto cellPoint = [&](DWORD column) {
        RECT c{};
        GetClientRect(grid, &c);
        int first = -1, last = -1;
        for (int x = 0; x < c.right; ++x)
            if (HIWORD(SendMessageA(grid, 0x433 /* SPM_HITTEST */, x, 28)) == column && LOWORD(SendMessageA(grid, 0x433, x, 28)) == 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        return POINT{(first + last) / 2, 28};
    };
    auto cellText = [&](DWORD column) {
        clickWith(grid, cellPoint(column), {});
        Sleep(200);
        typeKeys({VK_CONTROL, 'C'});
        Sleep(400);
        return clipboardText();
    };
    // Mute (column 9) clicked on; a start typed into Start (column 1) with
    // F2 and Enter, then undone with Ctrl+Z; then the project saved.
    const std::string start = cellText(1);
    // Mute is right of the grid's view: the arrow keys go there, and a
    // truth value typed into it (F2, 1, Enter) sets it.
    clickWith(grid, cellPoint(0), {});
    Sleep(200);
    for (int i = 0; i < 9; ++i) {
        typeKeys({VK_RIGHT});
        Sleep(60);
    }
    for (WORD k : {(WORD)VK_F2, (WORD)'1', (WORD)VK_RETURN}) {
        typeKeys({k});
        Sleep(200);
    }
    EXPECT_TRUE(guitest::savePng(guitest::capture(top), "talun_exe_edit_details_mute"));
    Sleep(400);
    typeKeys({VK_CONTROL, 'C'});
    Sleep(400);
    EXPECT_EQ(clipboardText(), "X\r\n") << "Mute is set; the current cell is " << LOWORD(SendMessageA(grid, 0x40E, 0, 0))
                                         << ", " << HIWORD(SendMessageA(grid, 0x40E, 0, 0));
    clickWith(grid, cellPoint(1), {});
    Sleep(200);
    typeKeys({VK_F2});
    Sleep(300);
    for (WORD k : {(WORD)'1', (WORD)'2', (WORD)VK_RETURN}) {
        typeKeys({k});
        Sleep(80);
    }
    Sleep(500);
    const std::string typed = cellText(1);
    EXPECT_NE(typed, start) << "the start was typed";
    typeKeys({VK_CONTROL, 'Z'});
    EXPECT_TRUE(dialogtest::waitFor([&] { return cellText(1) == start; }, 15000)) << "Ctrl+Z undoes the typed start";
    if (FILE* f = fopen(outPath("starts.txt").c_str(), "wb")) {
        fprintf(f, "%s%s", start.c_str(), typed.c_str());
        fclose(f);
    }
    // The first row copied whole by its row header and pasted onto the
    // second row's header with Ctrl+V: the second event gives way to a copy
    // of the first.
    auto rowHeader = [&](WORD row) {
        for (int y = 20; y < 400; ++y)
            for (int x = 1; x < 60; ++x)
                if (SendMessageA(grid, 0x433 /* SPM_HITTEST */, x, y) == MAKELONG(row, 0xFFFF))
                    return POINT{x + 1, y + 2};
        return POINT{-1, -1};
    };
    bool pasted = false;
    if (rows >= 2) {
        const POINT first = rowHeader(0), second = rowHeader(1);
        EXPECT_GE(first.x, 0) << "the first row has a header";
        EXPECT_GE(second.x, 0) << "the second row has a header";
        if (first.x >= 0 && second.x >= 0) {
            clickWith(grid, first, {});
            Sleep(300);
            typeKeys({VK_CONTROL, 'C'});
            Sleep(500);
            clickWith(grid, second, {});
            Sleep(300);
            typeKeys({VK_CONTROL, 'V'});
            Sleep(800);
            pasted = SendMessageA(grid, 0x41B, 0, 0) == rows;
            EXPECT_TRUE(pasted) << "the paste keeps the number of rows";
            EXPECT_TRUE(guitest::savePng(guitest::capture(top), "talun_exe_edit_details_pasted_row"));
            // The clipboard ends with the first row's Start cell, as before.
            EXPECT_EQ(cellText(1), start);
        }
    }
    if (FILE* f = fopen(outPath("pasted.txt").c_str(), "w")) {
        fprintf(f, "%d\n", pasted ? 1 : 0);
        fclose(f);
    }
    // File > Save As... into TALUN_SAVED.
    const char* saved = getenv("TALUN_SAVED");
    ASSERT_NE(saved, nullptr);
    PostMessageA(frame, WM_COMMAND, 40104, 0);
    ASSERT_TRUE(answerFileDialog(program, frame, {}, saved)) << "the Save As dialog takes the project's name";
    EXPECT_TRUE(dialogtest::waitFor([&] { return GetFileAttributesA(saved) != INVALID_FILE_ATTRIBUTES; }, 30000))
        << "the project is saved";
    Sleep(1000);
    if (FILE* f = fopen(outPath("rows.txt").c_str(), "w")) {
        fprintf(f, "%ld\n", (long)rows);
        fclose(f);
    }
    if (FILE* f = fopen(outPath("ready").c_str(), "w"))
        fclose(f);
    dialogtest::waitFor([&] { return GetFileAttributesA(outPath("done").c_str()) != INVALID_FILE_ATTRIBUTES; }, 60000);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    if (HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, 5000))
        if (HWND no = buttonWithText(box, "&No"))
            dialogtest::pressButton(box, GetDlgCtrlID(no));
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

// ---- The windows of the track header buttons in talun.exe --------------------------------


// The Windows half of interop/headerpopups_test.py: talun.exe opens
// TALUN_PROJECT (two tracks, the first with a plug-in); the header pane,
// 206 pixels wide at a first start, is dragged 42 pixels wider and
// pictured ("popups-open.pic").  The script answers with
// "fxbutton.txt": the first track's FX button (left top right bottom of its
// lit face) and its number box (x y), then "end".  A click on the button
// opens the chain popup: its title and rectangle in the Tracks window's
// client coordinates go to "popup.txt"; Escape ends it.  A right click on
// the number box opens the track's menu, where the keys choose the third
// track colour ("popups-colour.pic"); Ctrl+S saves the project.
TEST(DISABLED_Program, TrackHeaderChainPopupAndColour)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr);
    Program program(std::string("\"/OPEN:") + project + "\"");
    HWND frame = nullptr, tracks = nullptr;
    ASSERT_NO_FATAL_FAILURE(showTracksWindow(program, &frame, &tracks));
    EXPECT_TRUE(pictureSettles(tracks));
    RECT client{};
    GetClientRect(tracks, &client);
    // The splitter is the pane's right 8 pixels.
    dragFromTo(tracks, POINT{202, client.bottom / 2}, POINT{244, client.bottom / 2});
    EXPECT_TRUE(pictureSettles(tracks));
    ASSERT_TRUE(writePicture(tracks, "popups-open.pic"));
    std::string where;
    ASSERT_TRUE(dialogtest::waitFor(
        [&] {
            where = readWholeText(outPath("fxbutton.txt"));
            return where.find("end") != std::string::npos;
        },
        60000))
        << "the script finds the FX button";
    int left = 0, top = 0, right = 0, bottom = 0, nx = 0, ny = 0;
    ASSERT_EQ(sscanf(where.c_str(), "%d %d %d %d %d %d", &left, &top, &right, &bottom, &nx, &ny), 6) << where;

    // The popup is the frame's: a frame kept above every other window
    // would hide it, so the frame is an ordinary window while it runs.
    SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND popup = nullptr;
    for (int attempt = 0; attempt < 3 && !popup; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        clickWith(tracks, POINT{(left + right) / 2, (top + bottom) / 2}, {});
        dialogtest::waitFor([&] { return (popup = shownWindowTitled(program, "FX")) != nullptr; }, 5000);
    }
    ASSERT_NE(popup, nullptr) << "the click opened the chain popup";
    const std::string title = guitest::windowText(popup);
    RECT r{};
    GetWindowRect(popup, &r);
    MapWindowPoints(nullptr, tracks, reinterpret_cast<POINT*>(&r), 2);
    Sleep(500);
    EXPECT_TRUE(IsWindowVisible(popup)) << "the popup stays while nothing else is clicked";
    EXPECT_EQ(guitest::windowText(popup), title) << guitest::className(popup);
    EXPECT_TRUE(guitest::savePng(guitest::capture(frame), "talun_exe_header_chain_popup"));
    if (FILE* f = fopen(outPath("popup.txt.tmp").c_str(), "w")) {
        fprintf(f, "%s\n%ld %ld %ld %ld\n", title.c_str(), r.left, r.top, r.right, r.bottom);
        fclose(f);
        MoveFileExA(outPath("popup.txt.tmp").c_str(), outPath("popup.txt").c_str(), MOVEFILE_REPLACE_EXISTING);
    }
    SetForegroundWindow(popup);
    Sleep(200);
    typeKeys({VK_ESCAPE});
    EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(popup) || !IsWindowVisible(popup); }, 10000))
        << "Escape ended the popup";

    SetWindowPos(frame, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    SetForegroundWindow(frame);
    Sleep(300);
    rightClickAt(tracks, POINT{nx, ny});
    Sleep(800);
    // The colour submenu is the menu's last item; its third colour.
    for (WORD key : {VK_UP, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RETURN}) {
        typeKeys({key});
        Sleep(250);
    }
    Sleep(500);
    EXPECT_TRUE(pictureSettles(tracks));
    EXPECT_TRUE(writePicture(tracks, "popups-colour.pic"));
    SetForegroundWindow(frame);
    typeKeys({VK_CONTROL, 'S'});
    Sleep(1500);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
    // The pointer goes where no later test's window lies: the suites that
    // follow on this display post their mouse messages and must not get
    // moves from the real pointer over their windows.
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

// ---- The plug-in chooser of talun.exe ----------------------------------------------

// Insert > Assignable FX (Alt+I, X) opens the modal plug-in chooser on the
// new effect's chain as a modal dialog pane: its explorer shows "Audio" /
// "FX"; a click picks the first effect listed and Enter puts it in the
// chain as Add does (Delete comes on); a click on OK keeps it, and the new effect's chain window
// opens from its strip, which Escape ends.  The closed chooser has written
// its view (interop/chooserexe_test.py reads it with the registry tool).
TEST(DISABLED_Program, InsertAssignableFxChoosesAPlugInInTheChooser)
{
    Program program("");
    HWND frame = nullptr;
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, &frame));
    SetWindowPos(frame, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    HWND chooser = nullptr;
    for (int attempt = 0; attempt < 3 && !chooser; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        typeKeys({VK_MENU, 'I'});
        Sleep(500);
        typeKeys({'X'});
        dialogtest::waitFor(
            [&] {
                chooser = findPlugInChooser();
                return chooser != nullptr;
            },
            8000);
    }
    ASSERT_NE(chooser, nullptr) << "Insert > Assignable FX opens the chooser";
    EXPECT_NE(guitest::windowText(chooser).find(" - Plug-In Chooser"), std::string::npos)
        << guitest::windowText(chooser);
    // It runs as a modal dialog pane: a dialog, with the frame disabled
    // meanwhile.
    EXPECT_EQ(guitest::className(chooser), "#32770");
    EXPECT_FALSE(IsWindowEnabled(frame)) << "the frame waits while the chooser runs";
    HWND content = plugInChooserContent(chooser);
    HWND explorer = nullptr;
    EnumChildWindows(chooser, findExplorer, reinterpret_cast<LPARAM>(&explorer));
    ASSERT_NE(explorer, nullptr) << "the chooser shows the tree in the explorer control";
    HWND list = GetDlgItem(explorer, 4);
    HWND add = GetDlgItem(content, 210), del = GetDlgItem(content, 402), ok = GetDlgItem(content, 214);
    ASSERT_TRUE(list && add && del && ok);
    ASSERT_TRUE(dialogtest::waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) > 0; }, 5000))
        << "the effects folder lists the installed effects";
    EXPECT_FALSE(IsWindowEnabled(del)) << "the new chain is empty";
    bool picked = false;
    for (int attempt = 0; attempt < 4 && !picked; ++attempt) {
        SetForegroundWindow(chooser);
        RECT r;
        GetWindowRect(list, &r);
        clickAt(POINT{r.left + 40, r.top + 10});
        picked = dialogtest::waitFor([&] { return IsWindowEnabled(add) != FALSE; }, 2000);
    }
    ASSERT_TRUE(picked) << "a click on the first effect enables Add";
    Sleep(300);
    EXPECT_TRUE(guitest::savePng(guitest::capture(chooser), "talun_exe_chooser"));
    // Enter acts as Add: the dialog's keys go through the dialog manager.
    bool added = false;
    for (int attempt = 0; attempt < 3 && !added; ++attempt) {
        SetForegroundWindow(chooser);
        Sleep(200);
        typeKeys({VK_RETURN});
        added = dialogtest::waitFor([&] { return IsWindowEnabled(del) != FALSE; }, 3000);
    }
    ASSERT_TRUE(added) << "Enter puts the effect in the chain";
    Sleep(300);
    EXPECT_TRUE(guitest::savePng(guitest::capture(chooser), "talun_exe_chooser_added"));
    clickAt(centreOf(ok));
    ASSERT_TRUE(dialogtest::waitFor([&] { return !IsWindow(chooser); }, 8000)) << "OK ends the chooser";
    HWND chain = nullptr;
    EXPECT_TRUE(dialogtest::waitFor([&] { return (chain = shownWindowTitled(program, "FX")) != nullptr; }, 8000))
        << "the new effect's chain window opens from its strip";
    if (chain) {
        EXPECT_TRUE(guitest::savePng(guitest::capture(chain), "talun_exe_inserted_chain"));
        SetForegroundWindow(chain);
        Sleep(200);
        typeKeys({VK_ESCAPE});
        EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(chain) || !IsWindowVisible(chain); }, 8000))
            << "Escape ends the chain window";
    }
    closeWithoutSaving(program, frame);
    SetCursorPos(GetSystemMetrics(SM_CXSCREEN) - 1, GetSystemMetrics(SM_CYSCREEN) - 1);
}

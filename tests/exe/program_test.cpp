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
#include <string>
#include <vector>
#include "talunk.h"
#include "windowcapture.h"
#include "dialogdriver.h"
#include "nowindowframe.h"

namespace {

constexpr int kStartMs = 60000;  // a start under Wine on a loaded machine

std::string besideThisProgram(const char* name)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1) + name;
}

// talun.exe started with a command line; ended if it outlives the test.
class Program {
public:
    explicit Program(const std::string& args)
    {
        const std::string exe = besideThisProgram("talun.exe");
        std::string line = "\"" + exe + "\"" + (args.empty() ? "" : " " + args);
        std::vector<char> text(line.begin(), line.end());
        text.push_back(0);
        STARTUPINFOA si{};
        si.cb = sizeof(si);
        started_ = CreateProcessA(exe.c_str(), text.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi_);
    }
    ~Program()
    {
        if (!started_)
            return;
        if (WaitForSingleObject(pi_.hProcess, 0) == WAIT_TIMEOUT) {
            TerminateProcess(pi_.hProcess, 99);
            WaitForSingleObject(pi_.hProcess, 20000);
        }
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }
    bool started() const { return started_ != FALSE; }
    DWORD uiThread() const { return pi_.dwThreadId; }

    // The program's main frame once it is shown, or null.
    HWND waitForFrame(int timeoutMs) const
    {
        HWND found = nullptr;
        dialogtest::waitFor(
            [&] {
                found = nullptr;
                EnumThreadWindows(pi_.dwThreadId, findFrame, reinterpret_cast<LPARAM>(&found));
                return found != nullptr || WaitForSingleObject(pi_.hProcess, 0) == WAIT_OBJECT_0;
            },
            timeoutMs);
        return found;
    }
    // The exit code, or STILL_ACTIVE when the program did not end in time.
    DWORD waitForExit(int timeoutMs) const
    {
        DWORD code = STILL_ACTIVE;
        if (WaitForSingleObject(pi_.hProcess, (DWORD)timeoutMs) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi_.hProcess, &code);
        return code;
    }
    HANDLE process() const { return pi_.hProcess; }

private:
    static BOOL CALLBACK findFrame(HWND w, LPARAM data)
    {
        if (IsWindowVisible(w) && guitest::className(w) == "Talun.Class.Frame") {
            *reinterpret_cast<HWND*>(data) = w;
            return FALSE;
        }
        return TRUE;
    }
    PROCESS_INFORMATION pi_{};
    BOOL started_ = FALSE;
};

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

// The program's main frame once the program has started and is idle.
void waitForStartedFrame(const Program& program, HWND* frame)
{
    ASSERT_TRUE(program.started()) << GetLastError();
    *frame = program.waitForFrame(kStartMs);
    ASSERT_NE(*frame, nullptr) << "the main frame shows (the program's exit code: " << program.waitForExit(0) << ")";
    EXPECT_EQ(WaitForInputIdle(program.process(), kStartMs), 0u);
}

// The texts of a window's children, one a line.
std::string childTexts(HWND w)
{
    std::string all;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        all += guitest::windowText(c) + "\n";
    return all;
}

// The child button of a dialog with the text, or null.
HWND buttonWithText(HWND dlg, const char* text)
{
    for (HWND c = GetWindow(dlg, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (guitest::className(c) == "Button" && guitest::windowText(c) == text)
            return c;
    return nullptr;
}

// Keys typed as the user types them: pressed in order (a modifier first),
// released in the reverse order.
void typeKeys(std::vector<WORD> keys)
{
    std::vector<INPUT> in(keys.size() * 2);
    for (size_t k = 0; k < keys.size(); ++k) {
        INPUT& down = in[k];
        INPUT& up = in[in.size() - 1 - k];
        down.type = up.type = INPUT_KEYBOARD;
        down.ki.wVk = up.ki.wVk = keys[k];
        up.ki.dwFlags = KEYEVENTF_KEYUP;
    }
    SendInput((UINT)in.size(), in.data(), sizeof(INPUT));
}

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

    // The frame of an empty project shows nothing but its background.
    RECT client;
    GetClientRect(frame, &client);
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    InflateRect(&client, -2, -2);
    const RECT inside = shot.fromScreen(client);
    ASSERT_FALSE(IsRectEmpty(&inside));
    EXPECT_EQ(shot.colours(inside), 1) << "the client area is empty";
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(shot.at(inside.left + 1, inside.top + 1),
              (uint32_t)(GetRValue(face) << 16 | GetGValue(face) << 8 | GetBValue(face)))
        << "the frame's background is the button face";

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

// programdriver.h - talun.exe started and driven as a user drives it for
// the program's test halves: the process, its frame and pane windows, the
// Tracks window shown and settled, pictures of a window for the scripts,
// and clicks and drags through the system's input queue.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <functional>
#include <string>
#include <vector>
#include "windowcapture.h"
#include "typedkeys.h"
#include "dialogdriver.h"
#include "quietstart.h"
#include "talunk/controls.h"

namespace programdriver {

inline constexpr int kStartMs = 60000;  // a start under Wine on a loaded machine

inline std::string besideThisProgram(const char* name)
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1) + name;
}

// talun.exe started with a command line; ended if it outlives the test.
// It starts without the tip of the day and the splash unless asked for
// them (quiet false: the settings are the caller's).
class Program {
public:
    explicit Program(const std::string& args, bool quiet = true)
    {
        if (quiet)
            quietstart::quiet();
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
        else if (timeoutMs > 0)
            EnumWindows(reportShown, (LPARAM)pi_.dwProcessId);
        return code;
    }
    HANDLE process() const { return pi_.hProcess; }

private:
    // A program that does not end in time: what it still shows, a window a
    // line with its children's texts, says what it waits for.
    static BOOL CALLBACK reportShown(HWND w, LPARAM process)
    {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        if (owner != (DWORD)process || !IsWindowVisible(w))
            return TRUE;
        std::string texts;
        for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            texts += " [" + guitest::windowText(c) + "]";
        fprintf(stderr, "still shown: %s \"%s\" enabled=%d%s\n", guitest::className(w).c_str(),
                guitest::windowText(w).c_str(), IsWindowEnabled(w), texts.c_str());
        return TRUE;
    }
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

// The program's main frame once the program has started and is idle.
inline void waitForStartedFrame(const Program& program, HWND* frame)
{
    ASSERT_TRUE(program.started()) << GetLastError();
    *frame = program.waitForFrame(kStartMs);
    ASSERT_NE(*frame, nullptr) << "the main frame shows (the program's exit code: " << program.waitForExit(0) << ")";
    EXPECT_EQ(WaitForInputIdle(program.process(), kStartMs), 0u);
}

// Whether the frame's busy overlay is up: while a job that blocks the user
// runs (the opening of a project among them) it covers the frame and takes
// the keyboard, so that a key typed then is not a command of the program.
inline bool busyOverlayShown(HWND frame)
{
    HWND overlay = FindWindowExA(frame, nullptr, YQKRN_PLEXIGLAS_CLASS, nullptr);
    return overlay && IsWindowVisible(overlay);
}

// Waits until the project file at `path` is open: the frame's caption
// names it and no job blocks the user any more (the busy overlay is gone).
// The frame shows before the opening of a project named on the command line
// begins, so neither alone says it has ended.  False after kStartMs.
inline bool waitForProjectOpened(HWND frame, const std::string& path)
{
    std::string name = path.substr(path.find_last_of("\\/") + 1);
    name = name.substr(0, name.find_last_of('.'));
    const DWORD begin = GetTickCount();
    while (guitest::windowText(frame).find(name) == std::string::npos || busyOverlayShown(frame)) {
        if (GetTickCount() - begin > (DWORD)kStartMs)
            return false;
        Sleep(20);
    }
    return true;
}

// The program's pane windows by title: the docked ones below the docker,
// the floating ones among the thread's windows.
struct PaneWindows {
    HWND docker = nullptr;
    std::vector<HWND> panes;
};

inline BOOL CALLBACK collectPane(HWND w, LPARAM data)
{
    auto* found = reinterpret_cast<PaneWindows*>(data);
    if (guitest::className(w) != "Talun.Class.Doc")
        return TRUE;
    if (guitest::windowText(w) == "Talun Docker")
        found->docker = w;
    else
        found->panes.push_back(w);
    return TRUE;
}

inline PaneWindows paneWindows(const Program& program, HWND frame)
{
    PaneWindows found;
    EnumChildWindows(frame, collectPane, reinterpret_cast<LPARAM>(&found));
    EnumThreadWindows(program.uiThread(), collectPane, reinterpret_cast<LPARAM>(&found));
    return found;
}

inline HWND paneTitled(const PaneWindows& all, const std::string& title)
{    for (HWND w : all.panes)
        if (guitest::windowText(w) == title)
            return w;
    return nullptr;
}

inline std::string outPath(const char* name)
{
    const char* out = getenv("TALUN_OUT");
    return std::string(out ? out : ".") + "\\" + name;
}

// A click as the user makes it, at a point on the screen.
inline void clickAt(POINT pt)
{
    SetCursorPos(pt.x, pt.y);
    Sleep(50);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(2, in, sizeof(INPUT));
}

// A visible window of the class below one of the program's visible
// top-level windows (the body of a floating or pop-up pane), or null.
inline HWND visibleChildOfClass(const Program& program, const char* cls)
{
    struct Search {
        const char* cls;
        HWND found;
    } search{cls, nullptr};
    EnumThreadWindows(
        program.uiThread(),
        [](HWND top, LPARAM data) -> BOOL {
            Search* s = reinterpret_cast<Search*>(data);
            if (IsWindowVisible(top))
                EnumChildWindows(
                    top,
                    [](HWND w, LPARAM inner) -> BOOL {
                        Search* s = reinterpret_cast<Search*>(inner);
                        if (guitest::className(w) == s->cls && IsWindowVisible(w))
                            s->found = w;
                        return s->found ? FALSE : TRUE;
                    },
                    data);
            return s->found ? FALSE : TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// A message whose lParam points at a buffer, sent to a window of the
// program: the buffer is copied into the program's memory, the message
// sent with its address there, and the buffer copied back; the answer, or
// -1 when the program's memory could not be used.
inline LRESULT sendWithBuffer(const Program& program, HWND w, UINT message, WPARAM wParam,
                              std::vector<unsigned char>& buffer)
{
    void* remote = VirtualAllocEx(program.process(), nullptr, buffer.size(), MEM_COMMIT | MEM_RESERVE,
                                  PAGE_READWRITE);
    if (!remote)
        return -1;
    LRESULT answer = -1;
    if (WriteProcessMemory(program.process(), remote, buffer.data(), buffer.size(), nullptr)) {
        answer = SendMessageA(w, message, wParam, reinterpret_cast<LPARAM>(remote));
        if (!ReadProcessMemory(program.process(), remote, buffer.data(), buffer.size(), nullptr))
            answer = -1;
    }
    VirtualFreeEx(program.process(), remote, 0, MEM_RELEASE);
    return answer;
}

// The centre of a button of a toolbar of the program, in the bar's client
// coordinates (0, 0 when the bar has no such button).
inline POINT buttonCentre(const Program& program, HWND bar, int command)
{
    std::vector<unsigned char> buffer(sizeof(RECT), 0);
    if (sendWithBuffer(program, bar, TB_GETRECT, (WPARAM)command, buffer) <= 0)
        return POINT{0, 0};
    const RECT* r = reinterpret_cast<const RECT*>(buffer.data());
    return POINT{(r->left + r->right) / 2, (r->top + r->bottom) / 2};
}

// The focus of the program's user-interface thread.
inline HWND programFocus(const Program& program)
{
    GUITHREADINFO info{};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(program.uiThread(), &info) ? info.hwndFocus : nullptr;
}

// A control of a window or of any window below it, by its id, or null.
inline HWND descendantWithId(HWND w, int id) { return guitest::detail::findControl(w, guitest::Control(id)); }

// Opens Edit Details with Alt+4 (a few tries: a key may come before the
// frame takes it) and returns its pane once its grid is there, or null.  A
// floating pane is put above the frame, which the tests keep on top.
inline HWND openEditDetails(const Program& program, HWND frame)
{
    HWND pane = nullptr;
    for (int attempt = 0; attempt < 3 && !pane; ++attempt) {
        SetForegroundWindow(frame);
        guitest::typeKeys({VK_MENU, '4'});
        dialogtest::waitFor(
            [&] {
                pane = paneTitled(paneWindows(program, frame), "Edit Details");
                return pane && descendantWithId(pane, 20);
            },
            5000);
    }
    if (!pane)
        return nullptr;
    HWND top = GetAncestor(pane, GA_ROOT);
    if (top != frame)
        SetWindowPos(top, HWND_TOPMOST, 20, 120, 1060, 400, SWP_SHOWWINDOW);
    Sleep(500);
    return pane;
}

// The program's open popup menu (a window of class "#32768" on its UI
// thread), or null.
inline HWND popupMenuOf(const Program& program)
{
    HWND found = nullptr;
    EnumThreadWindows(
        program.uiThread(),
        [](HWND w, LPARAM data) -> BOOL {
            if (IsWindowVisible(w) && guitest::className(w) == "#32768") {
                *reinterpret_cast<HWND*>(data) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A press and release of the right button at a client point of a window.
inline void rightClickAt(HWND w, POINT client)
{
    ClientToScreen(w, &client);
    SetCursorPos(client.x, client.y);
    Sleep(100);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = MOUSEEVENTF_RIGHTDOWN;
    in[1].mi.dwFlags = MOUSEEVENTF_RIGHTUP;
    SendInput(2, in, sizeof(INPUT));
}

// A picture of a window's client area for the script: width and height
// (32-bit each), then the pixels (0x00RRGGBB), top row first.
inline bool writePicture(HWND w, const char* name)
{
    guitest::Shot shot = guitest::capture(w);
    if (shot.empty())
        return false;
    RECT client = guitest::detail::clientScreenRect(w);
    const RECT r = shot.fromScreen(client);
    const int32_t size[2] = {r.right - r.left, r.bottom - r.top};
    FILE* f = fopen(outPath(name).c_str(), "wb");
    if (!f)
        return false;
    fwrite(size, sizeof(size), 1, f);
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const uint32_t p = shot.at(x, y);
            fwrite(&p, sizeof(p), 1, f);
        }
    fclose(f);
    return true;
}

// The first descendant of a window of a class, or null.
inline HWND childOfClass(HWND parent, const char* cls)
{
    struct Found {
        const char* cls;
        HWND w;
    } f{cls, nullptr};
    EnumChildWindows(
        parent,
        [](HWND w, LPARAM data) -> BOOL {
            Found* found = reinterpret_cast<Found*>(data);
            if (guitest::className(w) == found->cls) {
                found->w = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&f));
    return f.w;
}

// A click with modifier keys held, at a client point of a window.
inline void clickWith(HWND w, POINT client, const std::vector<WORD>& keys)
{
    POINT pt = client;
    ClientToScreen(w, &pt);
    std::vector<INPUT> in;
    for (WORD k : keys) {
        INPUT i{};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = k;
        i.ki.wScan = (WORD)MapVirtualKeyA(k, MAPVK_VK_TO_VSC);
        in.push_back(i);
    }
    if (!in.empty())
        SendInput((UINT)in.size(), in.data(), sizeof(INPUT));
    Sleep(100);
    clickAt(pt);
    Sleep(100);
    for (INPUT& i : in)
        i.ki.dwFlags = KEYEVENTF_KEYUP;
    if (!in.empty())
        SendInput((UINT)in.size(), in.data(), sizeof(INPUT));
}

inline std::string readWholeText(const std::string& path)
{
    std::string text;
    if (FILE* f = fopen(path.c_str(), "rb")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), f)) > 0)
            text.append(buffer, n);
        fclose(f);
    }
    return text;
}

// The started frame and its Tracks window, shown on top at a first start's
// size (pictured from the screen: nothing of another program may cover it,
// whatever size an earlier run left).
inline void showTracksWindow(const Program& program, HWND* frame, HWND* tracks)
{
    ASSERT_NO_FATAL_FAILURE(waitForStartedFrame(program, frame));
    ASSERT_TRUE(dialogtest::waitFor([&] { return (*tracks = paneTitled(paneWindows(program, *frame), "Tracks")); },
                                    kStartMs));
    ASSERT_TRUE(IsWindowVisible(*tracks));
    SetWindowPos(*frame, HWND_TOPMOST, 40, 40, 1150, 960, 0);
    Sleep(500);
    SetForegroundWindow(*frame);
}

// Whether a window's picture stands still (the peaks built and drawn)
// within a minute.
inline bool pictureSettles(HWND w)
{
    std::vector<uint32_t> last;
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < 60000;) {
        Sleep(700);
        guitest::Shot shot = guitest::capture(w);
        if (!shot.empty() && shot.pixels == last)
            return true;
        last = shot.pixels;
    }
    return false;
}

// Waits until a window's picture differs from the one taken before a
// gesture and then holds still; false when it does not change within
// timeoutMs.  A picture that merely holds still is not enough after a key
// whose work runs as a job: the program freezes the Tracks window's drawing
// while an undo or redo job runs, so the old picture stands still until the
// job ends, longer on a loaded machine.
inline bool pictureChangesAndSettles(HWND w, const std::vector<uint32_t>& before, int timeoutMs = 30000)
{
    for (DWORD t0 = GetTickCount(); GetTickCount() - t0 < (DWORD)timeoutMs; Sleep(100)) {
        const guitest::Shot shot = guitest::capture(w);
        if (!shot.empty() && shot.pixels != before)
            return pictureSettles(w);
    }
    return false;
}

// The Tracks window shown, its picture settled.
inline void waitForSettledTracks(const Program& program, HWND* frame, HWND* tracks)
{
    ASSERT_NO_FATAL_FAILURE(showTracksWindow(program, frame, tracks));
    EXPECT_TRUE(pictureSettles(*tracks)) << "the Tracks window's picture settles";
}

// A drag of the left button from one client point of a window to another,
// through the system's input queue in small steps.
inline void dragFromTo(HWND w, POINT from, POINT to)
{
    ClientToScreen(w, &from);
    ClientToScreen(w, &to);
    SetCursorPos(from.x, from.y);
    Sleep(100);
    INPUT down{};
    down.type = INPUT_MOUSE;
    down.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &down, sizeof(INPUT));
    Sleep(100);
    for (int i = 1; i <= 10; ++i) {
        SetCursorPos(from.x + (to.x - from.x) * i / 10, from.y + (to.y - from.y) * i / 10);
        Sleep(40);
    }
    INPUT up{};
    up.type = INPUT_MOUSE;
    up.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &up, sizeof(INPUT));
}

// Notches of the wheel through the system's input queue (negative: down).
inline void wheelAt(HWND w, POINT client, int notches)
{
    ClientToScreen(w, &client);
    SetCursorPos(client.x, client.y);
    Sleep(100);
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = MOUSEEVENTF_WHEEL;
    in.mi.mouseData = (DWORD)(notches * WHEEL_DELTA);
    SendInput(1, &in, sizeof(INPUT));
}

// The centre of a window on the screen.
inline POINT centreOf(HWND w)
{
    RECT r;
    GetWindowRect(w, &r);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

inline BOOL CALLBACK findExplorer(HWND w, LPARAM data)
{
    if (guitest::className(w) == "YqKrn_ExplorerEx_Class") {
        *reinterpret_cast<HWND*>(data) = w;
        return FALSE;
    }
    return TRUE;
}

// The modal plug-in chooser: the shown dialog (a dialog pane of the frame's
// pane framework) that holds the chooser's content window, or null; and
// that content window, the parent of its buttons.
inline HWND plugInChooserContent(HWND chooser)
{
    return chooser ? FindWindowExA(chooser, nullptr, "Talun.PlugInExplorerParent", nullptr) : nullptr;
}
inline HWND findPlugInChooser()
{
    HWND found = nullptr;
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            if (IsWindowVisible(w) && plugInChooserContent(w)) {
                *reinterpret_cast<HWND*>(data) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The visible top-level window of the program's UI thread whose title
// starts with a text, or null.
inline HWND shownWindowTitled(const Program& program, const std::string& start)
{
    struct Find {
        std::string start;
        HWND found;
    } find{start, nullptr};
    EnumThreadWindows(
        program.uiThread(),
        [](HWND w, LPARAM data) -> BOOL {
            Find* f = reinterpret_cast<Find*>(data);
            if (IsWindowVisible(w) && guitest::windowText(w).rfind(f->start, 0) == 0) {
                f->found = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&find));
    return find.found;
}

// The keys of a line's word: "S", "ctrl X", "ctrlshift Z".
inline std::vector<WORD> keysOf(const char* modifiers, char key)
{
    std::vector<WORD> keys;
    if (strstr(modifiers, "ctrl"))
        keys.push_back(VK_CONTROL);
    if (strstr(modifiers, "shift"))
        keys.push_back(VK_SHIFT);
    keys.push_back((WORD)(unsigned char)key);
    return keys;
}

// The last write time of a file (zero when it cannot be read).
inline FILETIME writeTime(const char* path)
{
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return FILETIME{};
    return data.ftLastWriteTime;
}

// The text of an edit of another process (GetWindowText does not ask it).
inline std::string editText(HWND edit)
{
    char text[256] = "";
    DWORD_PTR got = 0;
    SendMessageTimeoutA(edit, WM_GETTEXT, sizeof(text), (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &got);
    return text;
}

// A gesture line of a script, in a window's client coordinates: "drag X0
// Y0 X1 Y1", "click X Y", "wheel X Y NOTCHES" (negative: down) or "keys
// MODS K" (MODS "-", "ctrl", "shift" or "ctrlshift"; K a character, "up" or
// "down"); whether the line was one.
inline bool scriptGesture(HWND w, const char* line)
{
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0, n = 0;
    char word[32] = "", key[16] = "";
    if (sscanf(line, "drag %d %d %d %d", &x0, &y0, &x1, &y1) == 4)
        dragFromTo(w, POINT{x0, y0}, POINT{x1, y1});
    else if (sscanf(line, "click %d %d", &x0, &y0) == 2)
        clickWith(w, POINT{x0, y0}, {});
    else if (sscanf(line, "wheel %d %d %d", &x0, &y0, &n) == 3)
        wheelAt(w, POINT{x0, y0}, n);
    else if (sscanf(line, "keys %31s %15s", word, key) == 2)
        guitest::typeKeys(keysOf(word, strcmp(key, "up") == 0     ? (char)VK_UP
                                           : strcmp(key, "down") == 0 ? (char)VK_DOWN
                                                                      : key[0]));
    else
        return false;
    return true;
}

// Whether a file is written again (its write time no longer the one
// given) within a minute.
inline bool writtenSince(const char* path, const FILETIME& since)
{
    return dialogtest::waitFor(
        [&] {
            const FILETIME now = writeTime(path);
            return CompareFileTime(&since, &now) != 0;
        },
        60000);
}

// A file the script puts in the output folder, once it holds its last
// line, "end" (a minute at most; "" or a partial text after that).
inline std::string waitForScript(const char* name)
{
    std::string script;
    dialogtest::waitFor(
        [&] {
            script = readWholeText(outPath(name));
            return script.find("end") != std::string::npos;
        },
        60000);
    return script;
}

// The Tracks window of a program started on a project with a video file
// beside it, settled and scrolled up to its video ruler lane (a click in
// the window, Home, six Up keys), then pictured to ruler-open.pic.
inline void showRulerLane(const Program& program, HWND* frame, HWND* tracks)
{
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, frame, tracks));
    RECT area;
    GetClientRect(*tracks, &area);
    clickWith(*tracks, POINT{area.right / 2, area.bottom - 80}, {});
    Sleep(300);
    guitest::typeKeys({VK_HOME});
    for (int i = 0; i < 6; ++i) {
        Sleep(200);
        guitest::typeKeys({VK_UP});
    }
    EXPECT_TRUE(pictureSettles(*tracks));
    ASSERT_TRUE(writePicture(*tracks, "ruler-open.pic"));
}

// The client area of a window straight from the screen, as fast as it
// can be taken (the picture of a playing video).
inline bool writeScreenPicture(HWND w, const char* name)
{
    const RECT r = guitest::detail::clientScreenRect(w);
    const int width = r.right - r.left, height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    BitBlt(dc, 0, 0, width, height, screen, r.left, r.top, SRCCOPY);
    GdiFlush();
    bool ok = false;
    if (FILE* f = fopen(outPath(name).c_str(), "wb")) {
        const int32_t size[2] = {width, height};
        fwrite(size, sizeof(size), 1, f);
        const uint32_t* p = static_cast<const uint32_t*>(bits);
        for (size_t i = 0; i < (size_t)width * height; ++i) {
            const uint32_t v = p[i] & 0xFFFFFF;
            fwrite(&v, sizeof(v), 1, f);
        }
        ok = fclose(f) == 0;
    }
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return ok;
}

// The bytes the sound card's sink file holds so far.
inline LONGLONG sinkSize()
{
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (!GetFileAttributesExA(outPath("played.raw").c_str(), GetFileExInfoStandard, &a))
        return 0;
    return ((LONGLONG)a.nFileSizeHigh << 32) | a.nFileSizeLow;
}

// A double click as the user makes it, at a client point of a window: two
// presses well within the system's double-click time and distance.
inline void doubleClickAt(HWND w, POINT client)
{
    ClientToScreen(w, &client);
    SetCursorPos(client.x, client.y);
    Sleep(100);
    INPUT in[4] = {};
    for (INPUT& i : in)
        i.type = INPUT_MOUSE;
    in[0].mi.dwFlags = in[2].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    in[1].mi.dwFlags = in[3].mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(4, in, sizeof(INPUT));
}

// The texts of a window's children, one a line.
inline std::string childTexts(HWND w)
{
    std::string all;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        all += guitest::windowText(c) + "\n";
    return all;
}

// The file dialog of the thread once it shows (a visible dialog with a name
// box: the combo box of the explorer-style dialog, or its edit), or null.
struct FileDialogSearch {
    HWND dialog = nullptr, name = nullptr;
    std::string seen;  // the visible windows of the thread, for a failure's message
};

inline BOOL CALLBACK findFileDialog(HWND w, LPARAM data)
{
    FileDialogSearch* f = reinterpret_cast<FileDialogSearch*>(data);
    if (!IsWindowVisible(w))
        return TRUE;
    f->seen += guitest::className(w) + " \"" + guitest::windowText(w) + "\"\n" + childTexts(w);
    HWND name = GetDlgItem(w, 0x47C);
    if (!name)
        name = GetDlgItem(w, 0x480);
    if (guitest::className(w) == "#32770" && name) {
        f->dialog = w;
        f->name = name;
        return FALSE;
    }
    return TRUE;
}

inline HWND waitForFileDialog(const Program& program, int timeoutMs, HWND* nameBox, std::string* seen)
{
    FileDialogSearch f;
    dialogtest::waitFor(
        [&] {
            f = FileDialogSearch{};
            EnumThreadWindows(program.uiThread(), findFileDialog, reinterpret_cast<LPARAM>(&f));
            return f.dialog != nullptr;
        },
        timeoutMs);
    *nameBox = f.name;
    *seen = f.seen;
    return f.dialog;
}

// Presses the keys until the file dialog shows, types a file name into it
// and presses its OK button; FALSE when no such dialog shows.
inline bool answerFileDialog(const Program& program, HWND frame, std::vector<WORD> keys, const char* path,
                             const std::function<void(HWND)>& inspect = nullptr)
{
    HWND dlg = nullptr, name = nullptr;
    std::string seen;
    for (int attempt = 0; attempt < 3 && !dlg; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        guitest::typeKeys(keys);
        dlg = waitForFileDialog(program, 10000, &name, &seen);
    }
    if (!dlg) {
        ADD_FAILURE() << "no file dialog; the visible windows:\n" << seen;
        return false;
    }
    if (inspect)
        inspect(dlg);
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path));
    dialogtest::pressButton(dlg, IDOK);
    return dialogtest::waitFor([&] { return !IsWindow(dlg) || !IsWindowVisible(dlg); }, 20000);
}

// On the ruler lane shown by showRulerLane: a click on the ruler event
// where the script's select.txt says ("click x y"), a command of the
// Tracks window sent, and the window of the class it opens (the body of a
// floating pane), still open 1.5 s later with the focus inside it.
inline void openFromRulerEvent(const Program& program, HWND frame, HWND tracks, WPARAM command, const char* cls,
                               HWND* body)
{
    const std::string select = waitForScript("select.txt");
    int x = 0, y = 0;
    ASSERT_EQ(2, sscanf(select.c_str(), "click %d %d", &x, &y));
    SetForegroundWindow(frame);
    clickWith(tracks, POINT{x, y}, {});
    Sleep(500);
    PostMessageA(tracks, WM_COMMAND, command, 0);
    ASSERT_TRUE(dialogtest::waitFor([&] { return (*body = visibleChildOfClass(program, cls)) != nullptr; }, 10000))
        << "command " << command << " opens a " << cls;
    Sleep(1500);
    ASSERT_TRUE(IsWindow(*body) && IsWindowVisible(*body)) << "it stays open with no input";
    const HWND focus = programFocus(program);
    EXPECT_TRUE(focus == *body || IsChild(*body, focus)) << "the focus is inside it";
}

// Text typed as a user types it, a character at a time, as the system's
// Unicode key events (what reaches the window with the focus, whatever the
// keyboard layout).
inline void typeCharacters(const std::string& text)
{
    for (char c : text) {
        INPUT in[2] = {};
        for (INPUT& i : in) {
            i.type = INPUT_KEYBOARD;
            i.ki.wScan = (WORD)(unsigned char)c;
            i.ki.dwFlags = KEYEVENTF_UNICODE;
        }
        in[1].ki.dwFlags |= KEYEVENTF_KEYUP;
        SendInput(2, in, sizeof(INPUT));
        Sleep(15);
    }
}

// The program closed with nothing left to save; its exit code says how
// the last command-line job ended.
inline void closeProgram(const Program& program, HWND frame, DWORD code = 0)
{
    // A close while background work (the new media's peaks) runs asks
    // whether to cancel it: No lets it finish and the close is tried again.
    for (int attempt = 0; attempt < 30 && program.waitForExit(0) == STILL_ACTIVE; ++attempt) {
        PostMessageA(frame, WM_CLOSE, 0, 0);
        HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, 3000);
        if (!box)
            break;
        printf("asked at close: %s\n", childTexts(box).c_str());
        dialogtest::pressButton(box, IDNO);
        dialogtest::waitFor([&] { return !IsWindow(box); }, 5000);
        Sleep(1000);
    }
    EXPECT_EQ(program.waitForExit(kStartMs), code);
}

}  // namespace programdriver

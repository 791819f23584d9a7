// talun.exe's toolbar and status bar as a user sees them: the Windows half
// of interop/bars_test.py.  The program is started as a process of its own;
// its main toolbar shows the layout the script saved (five buttons), in the
// band at the top of the frame, its status bar runs along the bottom, and
// the View menu's Toolbar command (chosen with the keyboard) closes the
// toolbar.  The program is then closed through its frame.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include "windowcapture.h"
#include "typedkeys.h"
#include "dialogdriver.h"
#include "quietstart.h"

namespace {

std::string programPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string s(path);
    return s.substr(0, s.find_last_of('\\') + 1) + "talun.exe";
}

struct Found {
    DWORD thread = 0;
    HWND frame = nullptr;
};

BOOL CALLBACK findFrame(HWND w, LPARAM data)
{
    if (IsWindowVisible(w) && guitest::className(w) == "Talun.Class.Frame") {
        reinterpret_cast<Found*>(data)->frame = w;
        return FALSE;
    }
    return TRUE;
}

// The first visible descendant of a class (the status bar).
HWND descendantOfClass(HWND top, const char* cls)
{
    struct Search {
        const char* cls;
        HWND found;
    } s{cls, nullptr};
    EnumChildWindows(
        top,
        [](HWND w, LPARAM p) -> BOOL {
            Search* s = reinterpret_cast<Search*>(p);
            if (IsWindowVisible(w) && _stricmp(guitest::className(w).c_str(), s->cls) == 0) {
                s->found = w;
                return FALSE;
            }
            return TRUE;
        },
        (LPARAM)&s);
    return s.found;
}

}  // namespace

TEST(DISABLED_ProgramBars, TheSavedToolbarAndTheStatusBarShowAndTheViewCommandClosesTheToolbar)
{
    const std::string exe = programPath();
    std::string line = "\"" + exe + "\"";
    quietstart::quiet();
    STARTUPINFOA si{};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi{};
    ASSERT_TRUE(CreateProcessA(exe.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    Found found;
    found.thread = pi.dwThreadId;
    dialogtest::waitFor(
        [&] {
            EnumThreadWindows(pi.dwThreadId, findFrame, (LPARAM)&found);
            return found.frame != nullptr || WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0;
        },
        60000);
    ASSERT_NE(found.frame, nullptr) << "the program showed no frame";
    HWND frame = found.frame;
    // The main toolbar: the toolbar of the pane in the frame's band (a pane
    // window that is a child of the frame itself, at its top).
    auto bandToolbar = [&]() -> HWND {
        for (HWND pane = GetWindow(frame, GW_CHILD); pane; pane = GetWindow(pane, GW_HWNDNEXT)) {
            if (!IsWindowVisible(pane) || guitest::className(pane) != "Talun.Class.Doc")
                continue;
            for (HWND c = GetWindow(pane, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
                if (_stricmp(guitest::className(c).c_str(), TOOLBARCLASSNAMEA) == 0)
                    return c;
        }
        return nullptr;
    };
    HWND toolbar = nullptr;
    dialogtest::waitFor([&] { return (toolbar = bandToolbar()) != nullptr; }, 30000);
    ASSERT_NE(toolbar, nullptr) << "no toolbar in the frame's band";
    EXPECT_EQ(SendMessageA(toolbar, TB_BUTTONCOUNT, 0, 0), 5) << "the saved layout's five buttons";
    RECT client, bar, status;
    GetClientRect(frame, &client);
    MapWindowPoints(frame, nullptr, reinterpret_cast<POINT*>(&client), 2);
    GetWindowRect(toolbar, &bar);
    EXPECT_LE(bar.top - client.top, 4) << "the toolbar sits in the band at the top";
    HWND statusBar = descendantOfClass(frame, "YqStatusBar");
    ASSERT_NE(statusBar, nullptr) << "no status bar";
    GetWindowRect(statusBar, &status);
    EXPECT_EQ(status.bottom, client.bottom);
    EXPECT_EQ(status.left, client.left);
    EXPECT_EQ(status.right, client.right);
    // The toolbar's pictures are checked in the program's own suites: the
    // image lists of another process cannot be counted from here.
    EXPECT_EQ(guitest::shoot(frame, "program_bars", {{statusBar}}), "");

    // View > Toolbar with the keyboard, as a user closes it.
    SetForegroundWindow(frame);
    guitest::typeKeys({VK_MENU, (WORD)'V'});
    guitest::typeKeys({(WORD)'T'});
    EXPECT_TRUE(dialogtest::waitFor([&] { return !IsWindow(toolbar); }, 20000)) << "the toolbar did not close";

    PostMessageA(frame, WM_CLOSE, 0, 0);
    if (WaitForSingleObject(pi.hProcess, 60000) != WAIT_OBJECT_0) {
        TerminateProcess(pi.hProcess, 99);
        ADD_FAILURE() << "the program did not end";
    }
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
}

// activetake_test.cpp - the Windows half of interop/activetake_test.py:
// the "Select one:" popup that Edit Details opens on an event's takes, in
// talun.exe with real input.
#include <gtest/gtest.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "programdriver.h"

using namespace programdriver;
using guitest::typeKeys;

namespace {

constexpr int kGrid = 20, kShowList = 1076, kChooserList = 1077, kChooserLabel = 1142;
constexpr UINT kRowCount = 0x41B, kHitTest = 0x433;  // the grid's messages

// The visible window of the program's UI thread that holds the chooser's
// list, or null.
HWND chooserWindow(const Program& program)
{
    HWND found = nullptr;
    EnumThreadWindows(
        program.uiThread(),
        [](HWND w, LPARAM data) -> BOOL {
            if (IsWindowVisible(w) && GetDlgItem(w, kChooserList)) {
                *reinterpret_cast<HWND*>(data) = w;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// A point of the grid's first row in a column, found with its hit test.
POINT firstRowCell(HWND grid, DWORD column)
{
    RECT c{};
    GetClientRect(grid, &c);
    for (int y = 10; y < 80; ++y) {
        int first = -1, last = -1;
        for (int x = 0; x < c.right; ++x) {
            const LRESULT hit = SendMessageA(grid, kHitTest, x, y);
            if (HIWORD(hit) == column && LOWORD(hit) == 0) {
                if (first < 0)
                    first = x;
                last = x;
            }
        }
        if (first >= 0)
            return POINT{(first + last) / 2, y + 3};
    }
    return POINT{-1, -1};
}

}  // namespace

// talun.exe opens TALUN_PROJECT (one event of three takes, the first
// active); Alt+4 opens Edit Details, a click on its "Show:" list, E and
// Enter choose "Events"; a right click on the event's Start cell opens the
// grid's menu, where A chooses "Choose Active Take...".  The "Select one:"
// popup's label, its rows and its chosen row go to "chooser.txt"; two Down
// keys and Enter choose the third take.  Ctrl+S saves the project in
// place; the frame closes with code 0.
TEST(DISABLED_ProgramTakes, EditDetailsChoosesTheActiveTake)
{
    const char* project = getenv("TALUN_PROJECT");
    ASSERT_NE(project, nullptr) << "TALUN_PROJECT names the project";
    HWND frame = nullptr, tracks = nullptr;
    Program program(std::string("\"") + project + "\"");
    ASSERT_NO_FATAL_FAILURE(waitForSettledTracks(program, &frame, &tracks));
    HWND pane = openEditDetails(program, frame);
    ASSERT_NE(pane, nullptr) << "Alt+4 opens Edit Details";
    HWND show = descendantWithId(pane, kShowList), grid = descendantWithId(pane, kGrid);
    ASSERT_TRUE(show && grid);
    RECT r{};
    GetClientRect(show, &r);
    clickWith(show, POINT{r.right / 2, r.bottom / 2}, {});
    Sleep(400);
    typeKeys({'E'});
    Sleep(200);
    typeKeys({VK_RETURN});
    ASSERT_TRUE(dialogtest::waitFor([&] { return SendMessageA(grid, kRowCount, 0, 0) == 1; }, 5000))
        << "choosing Events lists the one event";
    Sleep(400);

    // The Start cell (column 1) of the event's row, right-clicked.
    const POINT cell = firstRowCell(grid, 1);
    ASSERT_GE(cell.x, 0) << "the grid shows the event's Start cell";
    clickWith(grid, cell, {});
    Sleep(300);
    HWND menu = nullptr;
    for (int attempt = 0; attempt < 3 && !menu; ++attempt) {
        rightClickAt(grid, cell);
        dialogtest::waitFor([&] { return (menu = popupMenuOf(program)) != nullptr; }, 3000);
    }
    ASSERT_NE(menu, nullptr) << "the right click opens the grid's menu";
    Sleep(300);
    typeKeys({'A'});
    HWND chooser = nullptr;
    ASSERT_TRUE(dialogtest::waitFor([&] { return (chooser = chooserWindow(program)) != nullptr; }, 5000))
        << "\"Choose Active Take...\" opens the \"Select one:\" popup";
    Sleep(500);
    HWND list = GetDlgItem(chooser, kChooserList);
    const LRESULT rows = SendMessageA(list, LB_GETCOUNT, 0, 0);
    const LRESULT chosen = SendMessageA(list, LB_GETCURSEL, 0, 0);
    const std::string label = guitest::windowText(GetDlgItem(chooser, kChooserLabel));
    if (FILE* f = fopen(outPath("chooser.txt").c_str(), "w")) {
        fprintf(f, "%s\n%ld %ld\n", label.c_str(), (long)rows, (long)chosen);
        // Read across the process boundary in the list's own (wide) form.
        for (LRESULT i = 0; i < rows; ++i) {
            wchar_t wide[256] = L"";
            char text[512] = "";
            if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < (LRESULT)(sizeof(wide) / sizeof(wide[0])))
                SendMessageW(list, LB_GETTEXT, i, (LPARAM)wide);
            WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof(text), nullptr, nullptr);
            fprintf(f, "%s\n", text);
        }
        fclose(f);
    }
    EXPECT_TRUE(guitest::savePng(guitest::capture(chooser), "talun_exe_choose_active_take"));
    // The keys go to the popup's list, which has the focus.
    for (WORD k : {(WORD)VK_DOWN, (WORD)VK_DOWN}) {
        typeKeys({k});
        Sleep(200);
    }
    EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), chosen + 2) << "the Down keys move the choice";
    typeKeys({VK_RETURN});
    EXPECT_TRUE(dialogtest::waitFor([&] { return chooserWindow(program) == nullptr; }, 5000))
        << "Enter closes the popup";
    Sleep(500);

    // Saved in place with Ctrl+S.
    const HANDLE before = CreateFileA(project, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, 0, nullptr);
    FILETIME written{};
    if (before != INVALID_HANDLE_VALUE) {
        GetFileTime(before, nullptr, nullptr, &written);
        CloseHandle(before);
    }
    auto changed = [&] {
        HANDLE f = CreateFileA(project, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                               OPEN_EXISTING, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE)
            return false;
        FILETIME now{};
        GetFileTime(f, nullptr, nullptr, &now);
        CloseHandle(f);
        return CompareFileTime(&now, &written) != 0;
    };
    Sleep(1100);
    SetForegroundWindow(frame);
    typeKeys({VK_CONTROL, 'S'});
    EXPECT_TRUE(dialogtest::waitFor(changed, 30000)) << "Ctrl+S saves the project";
    Sleep(1000);
    PostMessageA(frame, WM_CLOSE, 0, 0);
    if (HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, 5000))
        for (HWND c = GetWindow(box, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
            if (guitest::className(c) == "Button" && guitest::windowText(c) == "&No") {
                dialogtest::pressButton(box, GetDlgCtrlID(c));
                break;
            }
    EXPECT_EQ(program.waitForExit(kStartMs), 0u);
}

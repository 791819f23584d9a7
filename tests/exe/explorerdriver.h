// explorerdriver.h - the program's docked Explorer driven as a user drives
// it for the program's test halves: a pattern typed into its path box
// lists files, and a listed row is dragged with the mouse to a point on
// the screen.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "programdriver.h"

namespace programdriver {

inline BOOL CALLBACK findShownExplorer(HWND w, LPARAM data)
{
    if (guitest::className(w) == "YqKrn_ExplorerEx_Class" && IsWindowVisible(w)) {
        *reinterpret_cast<HWND*>(data) = w;
        return FALSE;
    }
    return TRUE;
}

// The mouse moved to a screen point through the system's input queue.
inline void moveMouseTo(POINT pt)
{
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dx = (LONG)((pt.x * 65535LL) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = (LONG)((pt.y * 65535LL) / (GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(INPUT));
}

// A drag of a list's row as a user makes it: the press, a few pixels to
// start the drag, then the way to the target in steps, and the release.
inline void dragRow(POINT from, POINT to)
{
    moveMouseTo(from);
    Sleep(200);
    INPUT press{};
    press.type = INPUT_MOUSE;
    press.mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
    SendInput(1, &press, sizeof(INPUT));
    Sleep(200);
    for (int i = 1; i <= 4; ++i) {
        moveMouseTo(POINT{from.x + 3 * i, from.y + 3 * i});
        Sleep(60);
    }
    Sleep(300);
    for (int i = 1; i <= 20; ++i) {
        moveMouseTo(POINT{from.x + (to.x - from.x) * i / 20, from.y + (to.y - from.y) * i / 20});
        Sleep(60);
    }
    Sleep(400);
    INPUT release{};
    release.type = INPUT_MOUSE;
    release.mi.dwFlags = MOUSEEVENTF_LEFTUP;
    SendInput(1, &release, sizeof(INPUT));
}

// The docked Explorer's file list once a click into its path box, the
// pattern typed and Return list exactly `rows` files (tried three times);
// null when it never does.
inline HWND listInExplorer(const Program& program, HWND frame, const char* pattern, LRESULT rows)
{
    HWND explorer = nullptr;
    if (!dialogtest::waitFor(
            [&] {
                explorer = nullptr;
                EnumChildWindows(frame, findShownExplorer, reinterpret_cast<LPARAM>(&explorer));
                return explorer && IsWindowEnabled(explorer);
            },
            kStartMs))
        return nullptr;
    HWND combo = GetDlgItem(explorer, 2), list = GetDlgItem(explorer, 4);
    HWND edit = combo ? FindWindowExA(FindWindowExA(combo, nullptr, "ComboBox", nullptr), nullptr, "Edit", nullptr)
                      : nullptr;
    if (!list || !edit)
        return nullptr;
    for (int attempt = 0; attempt < 3; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(200);
        RECT r;
        GetWindowRect(edit, &r);
        clickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
        Sleep(200);
        guitest::typeKeys({VK_END});
        guitest::typeKeys({VK_SHIFT, VK_HOME});
        typeCharacters(pattern);
        guitest::typeKeys({VK_RETURN});
        if (dialogtest::waitFor([&] { return SendMessageA(list, LVM_GETITEMCOUNT, 0, 0) == rows; }, 5000))
            return list;
    }
    printf("the Explorer lists %d files\n", (int)SendMessageA(list, LVM_GETITEMCOUNT, 0, 0));
    (void)program;
    return nullptr;
}

// The screen point at the middle of a listed row's label, or {-1, -1}.
inline POINT explorerRowCentre(const Program& program, HWND list, int row)
{
    std::vector<unsigned char> buffer(sizeof(RECT), 0);
    reinterpret_cast<RECT*>(buffer.data())->left = LVIR_LABEL;
    if (sendWithBuffer(program, list, LVM_GETITEMRECT, (WPARAM)row, buffer) <= 0)
        return POINT{-1, -1};
    const RECT item = *reinterpret_cast<const RECT*>(buffer.data());
    POINT at{(item.left + item.right) / 2, (item.top + item.bottom) / 2};
    ClientToScreen(list, &at);
    return at;
}

}  // namespace programdriver

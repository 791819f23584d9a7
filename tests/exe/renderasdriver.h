// renderasdriver.h - File > Render As on talun.exe as a user drives it:
// the menu's keys (Alt+F, R) until the dialog shows, and a choice in one
// of the dialog's combo boxes with a click and the arrow keys.
#pragma once
#include <stdio.h>
#include <string>
#include <vector>
#include "programdriver.h"
#include "renderdialogdriver.h"

namespace programdriver {

// File > Render As... through the menu's keys, once its dialog shows (a
// few tries: a key may come before the frame takes it, and a loaded
// machine may take seconds to show the dialog); the dialog and its name
// box, or null.
inline HWND openRenderAs(const Program& program, HWND frame, HWND* name)
{
    HWND dlg = nullptr;
    std::string seen;
    for (int attempt = 0; attempt < 3 && !dlg; ++attempt) {
        SetForegroundWindow(frame);
        Sleep(300);
        guitest::typeKeys({VK_MENU, 'F'});
        Sleep(500);
        guitest::typeKeys({'R'});
        dlg = waitForFileDialog(program, 20000, name, &seen);
        if (!dlg) {
            guitest::typeKeys({VK_ESCAPE});
            // A dialog that came just after the wait is closed by the
            // Escape: the next try waits until it has gone, so as not to
            // take it while it goes.
            HWND late = nullptr;
            std::string ignored;
            dialogtest::waitFor([&] { return !waitForFileDialog(program, 0, &late, &ignored); }, 10000);
        }
    }
    EXPECT_NE(dlg, nullptr) << "File > Render As opens its dialog; the visible windows:\n" << seen;
    return dlg;
}

// The texts of a combo box of the program (read as wide texts, which the
// system carries across processes whatever the box's character set).
inline std::vector<std::string> itemsOf(HWND combo) { return renderdialog::comboTexts(combo); }

inline std::string selectionOf(HWND combo)
{
    const LRESULT i = SendMessageW(combo, CB_GETCURSEL, 0, 0);
    const std::vector<std::string> items = itemsOf(combo);
    return i >= 0 && i < (LRESULT)items.size() ? items[(size_t)i] : std::string();
}

// Chooses the item of a combo box of the dialog whose text holds wanted as
// a user does: a click on the box and the arrow keys to it, Return to take
// it; whether it was taken.
inline bool chooseInList(HWND list, const std::string& wanted)
{
    if (!list)
        return false;
    const std::vector<std::string> items = itemsOf(list);
    int target = -1;
    for (size_t i = 0; i < items.size(); ++i) {
        printf("%d %zu: %s\n", GetDlgCtrlID(list), i, items[i].c_str());
        if (target < 0 && items[i].find(wanted) != std::string::npos)
            target = (int)i;
    }
    if (target < 0)
        return false;
    RECT r;
    GetWindowRect(list, &r);
    clickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    Sleep(400);
    const int now = (int)SendMessageA(list, CB_GETCURSEL, 0, 0);
    for (int i = now; i < target; ++i) {
        guitest::typeKeys({VK_DOWN});
        Sleep(60);
    }
    for (int i = now; i > target; --i) {
        guitest::typeKeys({VK_UP});
        Sleep(60);
    }
    guitest::typeKeys({VK_RETURN});
    Sleep(600);
    return selectionOf(list).find(wanted) != std::string::npos;
}

// The status bar's cancel button, shown while a job's progress shows.
constexpr int kCancelButton = 2;

inline HWND statusBarOf(HWND frame) { return FindWindowExA(frame, nullptr, "YqStatusBar", nullptr); }

// Whether the status bar shows the progress of a job (its cancel button).
inline bool progressShown(HWND bar)
{
    HWND cancel = bar ? GetDlgItem(bar, kCancelButton) : nullptr;
    return cancel && IsWindowVisible(cancel);
}

// Types the file name into the dialog, presses Save and answers Yes when
// the system asks whether to replace the file.
inline void confirmName(const Program& program, HWND dlg, HWND name, const char* path)
{
    SendMessageA(name, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(path));
    dialogtest::pressButton(dlg, IDOK);
    dialogtest::waitFor(
        [&] {
            if (!IsWindow(dlg) || !IsWindowVisible(dlg))
                return true;
            // The replace question: a message box owned by the dialog.
            HWND box = dialogtest::waitForDialog(program.uiThread(), nullptr, 0);
            if (box && box != dlg && GetDlgItem(box, IDYES)) {
                printf("asked: \"%s\" %s\n", guitest::windowText(box).c_str(), childTexts(box).c_str());
                dialogtest::pressButton(box, IDYES);
            }
            return false;
        },
        20000);
}

}  // namespace programdriver

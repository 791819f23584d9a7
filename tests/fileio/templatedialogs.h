// templatedialogs.h - what the tests of the template dialogs share: the
// names a format's store holds, and a button that must be refused with a
// message box (internal to the tests).
#pragma once
#include "../kernel/dialogdriver.h"
#include "templatefixture.h"
#include <string>
#include <vector>

// The names of the templates stored under the format's class id key.
inline std::vector<std::string> storedTemplateNames(const TemplateStoreScope& store, const char* classId)
{
    std::vector<std::string> names;
    HKEY k;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, store.formatKey(classId).c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return names;
    char n[300];
    for (DWORD i = 0;; ++i) {
        DWORD len = sizeof(n);
        if (RegEnumValueA(k, i, n, &len, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        names.push_back(n);
    }
    RegCloseKey(k);
    return names;
}

// Presses a button (or toolbar command) of the window and answers the
// message box it must show: its text, or "<none>".
inline std::string refusalOf(DWORD thread, HWND window, int command)
{
    PostMessageA(window, WM_COMMAND, MAKEWPARAM(command, BN_CLICKED), (LPARAM)GetDlgItem(window, command));
    HWND box = dialogtest::waitForDialog(thread, "Error", 5000);
    if (!box)
        return "<none>";
    std::string text = dialogtest::itemText(box, 0xFFFF);
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    dialogtest::waitFor([&] { return !IsWindow(box); });
    return text;
}

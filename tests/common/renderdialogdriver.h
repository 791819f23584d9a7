// renderdialogdriver.h - the Render As dialog as a user drives it: the
// program's template child inside the system's Save As dialog, and a
// choice in one of its combo boxes with the notifications a click gives.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "../kernel/dialogdriver.h"

namespace renderdialog {

struct FindChild {
    int id;
    HWND found;
};

inline BOOL CALLBACK findChildWith(HWND w, LPARAM lp)
{
    FindChild* f = reinterpret_cast<FindChild*>(lp);
    if (GetDlgItem(w, f->id)) {
        f->found = w;
        return FALSE;
    }
    return TRUE;
}

// The child dialog of the file dialog that holds the control templateId
// (the template list).
inline HWND templateChild(HWND dlg, int templateId)
{
    FindChild f{templateId, nullptr};
    EnumChildWindows(dlg, findChildWith, (LPARAM)&f);
    return f.found;
}

// A combo box's item texts, asked for in 16-bit characters, which also
// reach a program of its own (the system's dialog keeps them so).
inline std::vector<std::string> comboTexts(HWND combo)
{
    std::vector<std::string> out;
    const LRESULT n = SendMessageW(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i) {
        WCHAR wide[512] = {};
        const LRESULT len = SendMessageW(combo, CB_GETLBTEXTLEN, (WPARAM)i, 0);
        if (len < 0 || len >= 512) {
            out.emplace_back();
            continue;
        }
        SendMessageW(combo, CB_GETLBTEXT, (WPARAM)i, (LPARAM)wide);
        char text[1024] = {};
        WideCharToMultiByte(CP_ACP, 0, wide, -1, text, sizeof text, nullptr, nullptr);
        out.emplace_back(text);
    }
    return out;
}

// Selects the first combo box item holding the text (any case) and tells
// its owner, as a user's choice does.
inline bool chooseItem(HWND owner, int id, const std::string& text)
{
    HWND combo = GetDlgItem(owner, id);
    const std::vector<std::string> items = comboTexts(combo);
    for (size_t i = 0; i < items.size(); ++i) {
        std::string item = items[i], want = text;
        CharLowerA(&item[0]);
        CharLowerA(&want[0]);
        if (item.find(want) == std::string::npos)
            continue;
        SendMessageA(combo, CB_SETCURSEL, (WPARAM)i, 0);
        // A click on an item gives both notifications.
        SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
        SendMessageA(owner, WM_COMMAND, MAKEWPARAM(id, CBN_SELENDOK), (LPARAM)combo);
        return true;
    }
    return false;
}

}  // namespace renderdialog

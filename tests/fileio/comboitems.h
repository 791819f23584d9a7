// comboitems.h - reading and choosing the items of a dialog's combo boxes,
// as a user's choice reaches the dialog.
#pragma once
#include <windows.h>
#include <string>

inline std::string comboText(HWND combo, LRESULT i)
{
    char text[256] = {};
    SendMessageA(combo, CB_GETLBTEXT, i, (LPARAM)text);
    return text;
}

// The first item whose text starts with the prefix, -1 when none does.
inline LRESULT findText(HWND combo, const std::string& prefix)
{
    const LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < n; ++i)
        if (comboText(combo, i).compare(0, prefix.size(), prefix) == 0)
            return i;
    return -1;
}

// Selects the item and tells the dialog, as a choice with the mouse does.
inline void choose(HWND dialog, int id, LRESULT index)
{
    HWND combo = GetDlgItem(dialog, id);
    SendMessageA(combo, CB_SETCURSEL, index, 0);
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), (LPARAM)combo);
}

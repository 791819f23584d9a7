// spreadprobe.h - what a spreadsheet grid ("YqKrn_Spread_Class") shows, read
// through its own messages the way a test of a grid's owner needs it: the
// rectangle of a cell (found with SPM_HITTEST, as a click would find it),
// the current cell, the open in-place editor, and a cell's text and flags
// as the owner record hands them to the grid's painter.
#pragma once
#include <windows.h>
#include <string>
#include "talunk.h"

namespace spreadprobe {

// The current cell.
inline DWORD currentRow(HWND grid) { return LOWORD(SendMessageA(grid, SPM_GETSELECTION, 0, 0)); }
inline DWORD currentColumn(HWND grid) { return HIWORD(SendMessageA(grid, SPM_GETSELECTION, 0, 0)); }

// The in-place editor while it is open, else null.
inline HWND editor(HWND grid)
{
    HWND e = (HWND)SendMessageA(grid, SPM_GETEDITWINDOW, 0, 0);
    return e && IsWindowVisible(e) ? e : nullptr;
}

inline DWORD hitRow(HWND grid, int x, int y) { return LOWORD(SendMessageA(grid, SPM_HITTEST, x, y)); }
inline DWORD hitColumn(HWND grid, int x, int y) { return HIWORD(SendMessageA(grid, SPM_HITTEST, x, y)); }

// The client rectangle of a visible cell, empty when no point of the
// client area hits it.
inline RECT cellRect(HWND grid, DWORD row, DWORD column)
{
    RECT c;
    GetClientRect(grid, &c);
    RECT r{0, 0, 0, 0};
    int left = -1, right = -1, top = -1, bottom = -1;
    // The columns along a line inside the cell area, the rows down the middle of the column.
    tSPREADLAYOUT l{};
    SendMessageA(grid, SPM_GETLAYOUT, 0, (LPARAM)&l);
    const int y0 = l.columnHeaderHeight + 2;
    for (int x = 0; x < c.right; ++x)
        if (hitColumn(grid, x, y0) == column) {
            if (left < 0)
                left = x;
            right = x + 1;
        }
    if (left < 0)
        return r;
    const int xm = (left + right) / 2;
    for (int y = l.columnHeaderHeight; y < c.bottom; ++y)
        if (hitRow(grid, xm, y) == row) {
            if (top < 0)
                top = y;
            bottom = y + 1;
        }
    if (top < 0)
        return r;
    return RECT{left, top, right, bottom};
}

inline POINT cellCentre(HWND grid, DWORD row, DWORD column)
{
    const RECT r = cellRect(grid, row, column);
    return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// A cell as the grid's painter gets it from the owner record (purpose 0).
struct Cell {
    bool answered = false;
    std::string text;
    WORD flags = 0;
    COLORREF colour = 0;
};

inline Cell cell(HWND grid, DWORD row, DWORD column)
{
    Cell out;
    tSPREADOWNER owner{};
    if (SendMessageA(grid, SPM_GETOWNER, 0, (LPARAM)&owner) != sizeof owner || !owner.pfnGetCell)
        return out;
    tSPREADCELL* c = owner.pfnGetCell(&owner, row, column, 0);
    if (!c)
        return out;
    out.answered = true;
    if (c->text)
        out.text.assign(c->text, c->length);
    out.flags = c->cellFlags;
    out.colour = c->textColor;
    return out;
}

// The installed columns.
inline tSPREADCOLUMNSET columns(HWND grid)
{
    tSPREADCOLUMNSET set{};
    SendMessageA(grid, SPM_GETCOLUMNS, 0, (LPARAM)&set);
    return set;
}

inline std::string title(HWND grid, DWORD column)
{
    const tSPREADCOLUMNSET set = columns(grid);
    if (column >= set.count || !set.titles)
        return "";
    return set.titles + set.columns[column].titleOffset;
}

}  // namespace spreadprobe

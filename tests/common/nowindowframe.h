// nowindowframe.h - what the program's frame looks like in a run without a
// window (/NOWINDOW): a caption 60 characters of UI font 100 wide, as tall
// as caption and frame (the program has no status bar), without a menu.
// The frame may belong to this process or to talun.exe.
#pragma once
#include <windows.h>
#include <string>
#include "talunk.h"

// "" when the frame is so, else its problems, one a line.
inline std::string noWindowFrameProblems(HWND frame)
{
    std::string problems;
    RECT r;
    if (!GetWindowRect(frame, &r))
        return "the frame is gone\n";
    const SIZE* font = YqGetUIFontSize(100);
    if (!font)
        return "UI font 100 has no size\n";
    const long width = r.right - r.left, height = r.bottom - r.top;
    if (width != 60 * font->cx)
        problems += "width " + std::to_string(width) + ", 60 characters are " + std::to_string(60 * font->cx) + "\n";
    const long expected = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
    if (height != expected)
        problems += "height " + std::to_string(height) + ", caption and frame are " + std::to_string(expected) + "\n";
    if (GetMenu(frame))
        problems += "the frame has a menu\n";
    if (!IsWindowVisible(frame))
        problems += "the frame is hidden\n";
    return problems;
}

// nowindowframe.h - what the program's frame looks like in a run without a
// window (/NOWINDOW): a caption 60 characters of UI font 100 wide, as tall
// as caption, frame and status bar (UI font 100's height + 5, at least
// 19), without a menu.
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
    const long statusBar = font->cy + 5 > 19 ? font->cy + 5 : 19;
    const long expected = GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME) + statusBar;
    if (height != expected)
        problems += "height " + std::to_string(height) + ", caption, frame and status bar are " +
                    std::to_string(expected) + "\n";
    if (GetMenu(frame))
        problems += "the frame has a menu\n";
    if (!IsWindowVisible(frame))
        problems += "the frame is hidden\n";
    return problems;
}

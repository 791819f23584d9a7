// display_check.h - GUI tests need a display that answers under Wine.  A
// DISPLAY variable alone proves nothing: Wine makes no windows when the X
// server behind it is gone.  The check makes one hidden window.  Without a
// display the GUI tests fail (the test script starts the display itself), so
// a run never passes with its GUI tests unrun.
#pragma once
#include <windows.h>

inline bool haveDisplay()
{
    static const bool answered = [] {
        HWND w = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr, nullptr, nullptr);
        if (!w)
            return false;
        DestroyWindow(w);
        return true;
    }();
    return answered;
}

#define NEED_DISPLAY() \
    do { if (!haveDisplay()) GTEST_FAIL() << "no display answers: the tests run under Xvfb"; } while (0)

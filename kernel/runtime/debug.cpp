// debug.cpp - the kernel's debug output.
//
// Target 2 goes to the system's debug output (a debugger or a debug
// viewer picks it up).  No file, port or device named by a setting is ever
// opened or written: the output cannot be pointed at somebody's file.
// Every other target draws the text into a log area at the bottom of the
// screen, set up once per process.
#include "talunk.h"

#include <stdlib.h>
#include <string.h>

namespace {

void toDebugger(LPCSTR text, BOOL newLine)
{
    if (!newLine) {
        OutputDebugStringA(text);
        return;
    }
    size_t n = strlen(text);
    char* line = static_cast<char*>(malloc(n + 3));
    if (!line) {
        OutputDebugStringA(text);
        OutputDebugStringA("\r\n");
        return;
    }
    memcpy(line, text, n);
    memcpy(line + n, "\r\n", 3);
    OutputDebugStringA(line);
    free(line);
}

const COLORREF kAreaColour = RGB(192, 192, 192);

// The log area on the screen: its inner rectangle, line height and cursor.
struct ScreenLog {
    CRITICAL_SECTION cs;
    bool ready = false;
    RECT area = {};
    int lineHeight = 0;
    POINT cursor = {};

    ScreenLog() { InitializeCriticalSection(&cs); }
    ~ScreenLog() { DeleteCriticalSection(&cs); }

    void fill(HDC dc, const RECT& r, COLORREF c)
    {
        SetBkColor(dc, c);
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
    }

    bool setUp(HDC dc)
    {
        TEXTMETRICA tm;
        if (!GetTextMetricsA(dc, &tm) || tm.tmHeight <= 0)
            return false;
        lineHeight = tm.tmHeight;
        int width = GetDeviceCaps(dc, HORZRES);
        int height = GetDeviceCaps(dc, VERTRES);
        int lines = static_cast<int>(GetProfileIntA("Debug", "LogToScreenLines", 5));
        RECT r = {1, 0, width - 80, height};
        if (lines >= 1) {
            int h = lines * lineHeight + 2;  // the lines and the frame
            r.top = h < height ? height - h : 0;
        }
        if (r.right <= r.left + 2 || r.bottom <= r.top + 2)
            return false;
        fill(dc, r, kAreaColour);
        HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        FrameRect(dc, &r, black);
        InflateRect(&r, -1, -1);
        area = r;
        cursor.x = area.left;
        cursor.y = area.top;
        return true;
    }

    void write(LPCSTR text, BOOL newLine)
    {
        HDC dc = GetDC(nullptr);
        if (!dc)
            return;
        HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_FIXED_FONT));
        if (!ready)
            ready = setUp(dc);
        if (ready)
            draw(dc, text, newLine);
        SelectObject(dc, oldFont);
        ReleaseDC(nullptr, dc);
    }

    void draw(HDC dc, LPCSTR text, BOOL newLine)
    {
        int len = static_cast<int>(strlen(text));
        SIZE extent = {0, 0};
        GetTextExtentPoint32A(dc, text, len, &extent);
        RECT box = {cursor.x, cursor.y, cursor.x + extent.cx + 2, cursor.y + lineHeight};
        IntersectRect(&box, &box, &area);
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        ExtTextOutA(dc, cursor.x + 1, cursor.y, ETO_OPAQUE | ETO_CLIPPED, &box, text,
                    static_cast<UINT>(len), nullptr);
        if (newLine) {
            cursor.x = area.left;
            cursor.y += lineHeight;
        } else {
            cursor.x += extent.cx;
        }
        if (cursor.x >= area.right || cursor.y + lineHeight > area.bottom) {
            cursor.x = area.left;
            cursor.y = area.top;
        }
        if (area.bottom - area.top > 2 * lineHeight) {
            RECT rest = {cursor.x, cursor.y, area.right, cursor.y + lineHeight};
            fill(dc, rest, kAreaColour);
        }
    }
};

ScreenLog& screenLog()
{
    static ScreenLog log;
    return log;
}

}  // namespace

YQEXPORT void YQAPI YqDebugString(LPCSTR text, BOOL newLine, int target)
{
    if (!text)
        text = "";
    if (target == YQDEBUG_TARGET_LOG) {
        toDebugger(text, newLine);
        return;
    }
    ScreenLog& log = screenLog();
    EnterCriticalSection(&log.cs);
    log.write(text, newLine);
    LeaveCriticalSection(&log.cs);
}

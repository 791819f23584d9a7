// The screen colour picker as a user drives it: a helper thread waits for
// the picker's window, saves a screenshot of the screen under it, then
// clicks, drags or presses a key with real input events.  Every wait is
// bounded; a driver that gives up ends the pick with a key message.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <thread>
#include "display_check.h"
#include "windowcapture.h"
#include "talunk.h"

namespace {

const COLORREF kLeft = RGB(200, 40, 90), kRight = RGB(20, 220, 60);

LRESULT CALLBACK targetProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        RECT r;
        GetClientRect(w, &r);
        RECT left = {0, 0, r.right / 2, r.bottom}, right = {r.right / 2, 0, r.right, r.bottom};
        HBRUSH a = CreateSolidBrush(kLeft), b = CreateSolidBrush(kRight);
        FillRect(dc, &left, a);
        FillRect(dc, &right, b);
        DeleteObject(a);
        DeleteObject(b);
        EndPaint(w, &ps);
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

void pump(int ms)
{
    const DWORD end = GetTickCount() + ms;
    MSG m;
    while ((int)(end - GetTickCount()) > 0) {
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&m);
            DispatchMessageA(&m);
        }
        Sleep(10);
    }
}

HWND waitForPicker(int timeoutMs)
{
    for (int waited = 0; waited <= timeoutMs; waited += 20) {
        HWND w = FindWindowA("GetColorFromScreen", nullptr);
        if (w && IsWindowVisible(w))
            return w;
        Sleep(20);
    }
    return nullptr;
}

// A mouse event at a screen position: the position travels with the event,
// so a click lands where it is meant to on a loaded machine too.
void mouseAt(int x, int y, DWORD flags)
{
    INPUT in = {};
    in.type = INPUT_MOUSE;
    in.mi.dx = (LONG)(((LONGLONG)x * 65535 + GetSystemMetrics(SM_CXSCREEN) / 2) / (GetSystemMetrics(SM_CXSCREEN) - 1));
    in.mi.dy = (LONG)(((LONGLONG)y * 65535 + GetSystemMetrics(SM_CYSCREEN) / 2) / (GetSystemMetrics(SM_CYSCREEN) - 1));
    in.mi.dwFlags = flags | MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &in, sizeof(in));
}

// Moves the mouse and waits (bounded) until the system reports it there.
void moveTo(int x, int y)
{
    for (int waited = 0; waited < 3000; waited += 20) {
        mouseAt(x, y, 0);
        POINT p;
        if (GetCursorPos(&p) && p.x == x && p.y == y)
            break;
        Sleep(20);
    }
    Sleep(50);
}

// A key for the picker: sent once the picker has the keyboard (waiting,
// bounded), since a key that comes before the picker is active goes elsewhere.
void key(HWND picker, WORD vk)
{
    for (int waited = 0; waited < 10000 && GetForegroundWindow() != picker; waited += 20)
        Sleep(20);
    INPUT in[2] = {};
    in[0].type = in[1].type = INPUT_KEYBOARD;
    in[0].ki.wVk = in[1].ki.wVk = vk;
    in[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, in, sizeof(INPUT));
}

// Runs the pick on this thread while the driver acts on the picker window.
std::string shotProblems;

int pick(BYTE colour[3], HWND owner, void (*act)(HWND), const char* shot, bool& sawPicker, bool& forced)
{
    std::atomic<bool> seen(false), gaveUp(false), picked(false);
    std::thread driver([&] {
        // A loaded machine shows the picker late: the driver looks for it
        // until the pick has ended, so that a late picker is still served.
        HWND w = nullptr;
        const DWORD start = GetTickCount();
        while (!w && !picked && GetTickCount() - start < 60000)
            w = waitForPicker(200);
        if (!w)
            return;
        seen = true;
        Sleep(200);
        if (shot)
            shotProblems = guitest::shoot(w, shot);
        act(w);
        // The pick ends with the input; if it did not arrive, end it by hand.
        for (int waited = 0; waited < 30000 && IsWindow(w); waited += 20)
            Sleep(20);
        if (IsWindow(w)) {
            gaveUp = true;
            PostMessageA(w, WM_KEYDOWN, VK_ESCAPE, 0);
        }
    });
    const int r = YqGetColorFromScreen(colour, owner, nullptr);
    picked = true;
    driver.join();
    sawPicker = seen;
    forced = gaveUp;
    return r;
}

// Repaints the target and waits (bounded) until the screen shows it again:
// a closed picker leaves the area under it to be painted anew, and a pick
// snapshots the screen the moment it starts.
bool screenShows(HWND target, int x, int y, COLORREF expected)
{
    for (int waited = 0; waited < 20000; waited += 100) {
        RedrawWindow(target, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        pump(100);
        HDC screen = GetDC(nullptr);
        const COLORREF now = GetPixel(screen, x, y);
        ReleaseDC(nullptr, screen);
        if (now == expected)
            return true;
    }
    return false;
}

}  // namespace

TEST(ColorPicker, ClickDragAndKeyAsAUserPicks)
{
    NEED_DISPLAY();
    BYTE c[3] = {1, 2, 3};
    EXPECT_EQ(YqGetColorFromScreen(nullptr, GetDesktopWindow(), nullptr), 0);
    EXPECT_EQ(YqGetColorFromScreen(c, nullptr, nullptr), 0);
    WNDCLASSA wc = {};
    wc.lpfnWndProc = targetProc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "TalunPickTarget";
    RegisterClassA(&wc);
    HWND target = CreateWindowExA(WS_EX_TOPMOST, "TalunPickTarget", "", WS_POPUP | WS_VISIBLE, 100, 100, 200, 100,
                                  nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(target != nullptr);
    UpdateWindow(target);
    pump(500);
    HDC screen = GetDC(nullptr);
    const COLORREF seen = GetPixel(screen, 150, 150);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(seen, kLeft) << "the target window is not on the screen";

    bool picker = false, forced = false;
    // A click without dragging: the one pixel under the mouse.
    ASSERT_EQ(pick(c, target, [](HWND) {
        moveTo(150, 150);
        mouseAt(150, 150, MOUSEEVENTF_LEFTDOWN);
        Sleep(50);
        mouseAt(150, 150, MOUSEEVENTF_LEFTUP);
    }, "colorpicker", picker, forced), 1);
    EXPECT_FALSE(forced);
    EXPECT_EQ(shotProblems, "") << "the picker shows the screen as it was";
    EXPECT_TRUE(picker);
    EXPECT_EQ(c[0], GetBValue(kLeft));
    EXPECT_EQ(c[1], GetGValue(kLeft));
    EXPECT_EQ(c[2], GetRValue(kLeft));
    EXPECT_EQ(FindWindowA("GetColorFromScreen", nullptr), nullptr);  // the window is gone

    // A drag over 20 pixels of each half (height 0 counts as one row).
    ASSERT_TRUE(screenShows(target, 150, 150, kLeft));
    ASSERT_TRUE(screenShows(target, 250, 150, kRight));
    ASSERT_EQ(pick(c, target, [](HWND) {
        moveTo(180, 150);
        mouseAt(180, 150, MOUSEEVENTF_LEFTDOWN);
        Sleep(50);
        moveTo(220, 150);
        mouseAt(220, 150, MOUSEEVENTF_LEFTUP);
    }, nullptr, picker, forced), 1);
    EXPECT_FALSE(forced);
    EXPECT_EQ(c[0], (GetBValue(kLeft) + GetBValue(kRight)) / 2);
    EXPECT_EQ(c[1], (GetGValue(kLeft) + GetGValue(kRight)) / 2);
    EXPECT_EQ(c[2], (GetRValue(kLeft) + GetRValue(kRight)) / 2);

    // A key at once: the pixel at the screen's top-left corner, as the
    // screen shows it when the pick starts.
    ASSERT_TRUE(screenShows(target, 150, 150, kLeft));
    screen = GetDC(nullptr);
    const COLORREF corner = GetPixel(screen, 0, 0);
    ReleaseDC(nullptr, screen);
    ASSERT_EQ(pick(c, target, [](HWND w) { key(w, VK_SPACE); }, nullptr, picker, forced), 1);
    EXPECT_FALSE(forced);
    EXPECT_EQ(c[0], GetBValue(corner));
    EXPECT_EQ(c[1], GetGValue(corner));
    EXPECT_EQ(c[2], GetRValue(corner));
    DestroyWindow(target);
    UnregisterClassA("TalunPickTarget", wc.hInstance);
}

// Tests of the monitor functions, their single-monitor equivalents and the
// placement of windows and rectangles per monitor.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>
#include "talunk.h"
#include "display_check.h"
// The single-monitor equivalents are only reached on systems without the
// monitor functions; they are compiled into the test to be checked here.
#include "../../kernel/runtime/singlemonitor.cpp"

namespace {

namespace sm = talunk::singlemonitor;

// A plain top-level popup window, destroyed at the end of the test.
struct TestWindow {
    HWND wnd = nullptr;
    TestWindow(int x, int y, int w, int h, bool visible = true)
    {
        wnd = CreateWindowExA(WS_EX_TOOLWINDOW, "STATIC", "monitor test", WS_POPUP | (visible ? WS_VISIBLE : 0), x,
                              y, w, h, nullptr, nullptr, nullptr, nullptr);
    }
    ~TestWindow()
    {
        if (wnd)
            DestroyWindow(wnd);
    }
    RECT rect() const
    {
        RECT r;
        GetWindowRect(wnd, &r);
        return r;
    }
};

RECT workAreaOf(HMONITOR monitor)
{
    MONITORINFO info = {};
    info.cbSize = sizeof(info);
    EXPECT_TRUE(YqMonitor_GetMonitorInfo(monitor, &info));
    return info.rcWork;
}

struct EnumRecord {
    int calls = 0;
    HMONITOR monitor = nullptr;
    RECT rect = {};
    LPARAM data = 0;
};

BOOL CALLBACK recordMonitor(HMONITOR monitor, HDC, LPRECT rect, LPARAM data)
{
    EnumRecord* r = (EnumRecord*)data;
    r->calls++;
    r->monitor = monitor;
    r->rect = *rect;
    r->data = data;
    return TRUE;
}

}  // namespace

// ---- single-monitor equivalents ---------------------------------------------------

TEST(SingleMonitor, MonitorFromPointAndRect)
{
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_EQ(sm::monitorFromPoint(POINT{-5, 10}, 0), nullptr);
    EXPECT_EQ(sm::monitorFromPoint(POINT{-5, 10}, MONITOR_DEFAULTTONEAREST), YQ_PRIMARY_MONITOR);
    EXPECT_EQ(sm::monitorFromPoint(POINT{-5, 10}, MONITOR_DEFAULTTOPRIMARY), YQ_PRIMARY_MONITOR);
    EXPECT_EQ(sm::monitorFromPoint(POINT{0, 0}, 0), YQ_PRIMARY_MONITOR);
    EXPECT_EQ(sm::monitorFromPoint(POINT{w - 1, h - 1}, 0), YQ_PRIMARY_MONITOR);
    EXPECT_EQ(sm::monitorFromPoint(POINT{w, 0}, 0), nullptr);
    EXPECT_EQ(sm::monitorFromPoint(POINT{0, h}, 0), nullptr);

    const struct { RECT r; DWORD flags; bool primary; } rects[] = {
        {{10, 10, 20, 20}, 0, true},
        {{-50, -50, 0, 20}, 0, false},    // right edge at 0
        {{-50, -50, 20, 0}, 0, false},    // bottom edge at 0
        {{-50, -50, 1, 1}, 0, true},
        {{w, 10, w + 10, 20}, 0, false},  // right of the screen
        {{10, h, 20, h + 10}, 0, false},
        {{w, h, w + 10, h + 10}, MONITOR_DEFAULTTONEAREST, true},
    };
    for (const auto& c : rects)
        EXPECT_EQ(sm::monitorFromRect(&c.r, c.flags), c.primary ? YQ_PRIMARY_MONITOR : nullptr)
            << c.r.left << "," << c.r.top << "," << c.r.right << "," << c.r.bottom;
    EXPECT_EQ(sm::monitorFromRect(nullptr, 0), nullptr);
}

TEST(SingleMonitor, MonitorFromWindow)
{
    NEED_DISPLAY();
    const int w = GetSystemMetrics(SM_CXSCREEN);
    TestWindow on(10, 10, 50, 50), off(w + 100, 10, 50, 50);
    ASSERT_TRUE(on.wnd && off.wnd);
    EXPECT_EQ(sm::monitorFromWindow(on.wnd, 0), YQ_PRIMARY_MONITOR);
    EXPECT_EQ(sm::monitorFromWindow(off.wnd, 0), nullptr);
    EXPECT_EQ(sm::monitorFromWindow(off.wnd, MONITOR_DEFAULTTONEAREST), YQ_PRIMARY_MONITOR);
    EXPECT_EQ(sm::monitorFromWindow((HWND)(ULONG_PTR)0x7FFF0001, 0), nullptr);
}

TEST(SingleMonitor, MonitorInformation)
{
    MONITORINFOEXA ex;
    memset(&ex, 0x55, sizeof(ex));
    ex.cbSize = sizeof(ex);
    ASSERT_TRUE(sm::getMonitorInfo(YQ_PRIMARY_MONITOR, &ex));
    EXPECT_EQ(ex.rcMonitor.left, 0);
    EXPECT_EQ(ex.rcMonitor.top, 0);
    EXPECT_EQ(ex.rcMonitor.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(ex.rcMonitor.bottom, GetSystemMetrics(SM_CYSCREEN));
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    EXPECT_TRUE(EqualRect(&ex.rcWork, &work));
    EXPECT_EQ(ex.dwFlags, (DWORD)MONITORINFOF_PRIMARY);
    EXPECT_STREQ(ex.szDevice, "DISPLAY");

    MONITORINFOEXA plain;
    memset(&plain, 0x55, sizeof(plain));
    plain.cbSize = sizeof(MONITORINFO);
    ASSERT_TRUE(sm::getMonitorInfo(YQ_PRIMARY_MONITOR, &plain));
    EXPECT_EQ((unsigned char)plain.szDevice[0], 0x55u);  // the short record has no name

    MONITORINFO small = {};
    small.cbSize = sizeof(MONITORINFO) - 1;
    EXPECT_FALSE(sm::getMonitorInfo(YQ_PRIMARY_MONITOR, &small));
    small.cbSize = sizeof(MONITORINFO);
    EXPECT_FALSE(sm::getMonitorInfo((HMONITOR)(ULONG_PTR)0x1234, &small));
    EXPECT_FALSE(sm::getMonitorInfo(YQ_PRIMARY_MONITOR, nullptr));
}

TEST(SingleMonitor, Enumeration)
{
    const int w = GetSystemMetrics(SM_CXSCREEN), h = GetSystemMetrics(SM_CYSCREEN);
    EXPECT_FALSE(sm::enumDisplayMonitors(nullptr, nullptr, nullptr, 0));

    EnumRecord all;
    EXPECT_TRUE(sm::enumDisplayMonitors(nullptr, nullptr, recordMonitor, (LPARAM)&all));
    EXPECT_EQ(all.calls, 1);
    EXPECT_EQ(all.monitor, YQ_PRIMARY_MONITOR);
    EXPECT_EQ(all.data, (LPARAM)&all);
    RECT screen = {0, 0, w, h};
    EXPECT_TRUE(EqualRect(&all.rect, &screen));

    EnumRecord clipped;
    RECT clip = {-100, 20, 40, 60};
    EXPECT_TRUE(sm::enumDisplayMonitors(nullptr, &clip, recordMonitor, (LPARAM)&clipped));
    RECT expected = {0, 20, 40, 60};
    EXPECT_EQ(clipped.calls, 1);
    EXPECT_TRUE(EqualRect(&clipped.rect, &expected));

    EnumRecord outside;
    RECT away = {w + 10, 0, w + 50, 10};
    EXPECT_TRUE(sm::enumDisplayMonitors(nullptr, &away, recordMonitor, (LPARAM)&outside));
    EXPECT_EQ(outside.calls, 0);
}

TEST(SingleMonitor, EnumerationWithDeviceContext)
{
    NEED_DISPLAY();
    HDC screen = GetDC(nullptr);
    ASSERT_NE(screen, nullptr);
    EnumRecord r;
    EXPECT_TRUE(sm::enumDisplayMonitors(screen, nullptr, recordMonitor, (LPARAM)&r));
    EXPECT_EQ(r.calls, 1);
    RECT box;
    GetClipBox(screen, &box);
    RECT expected;
    RECT whole = {0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    IntersectRect(&expected, &whole, &box);
    EXPECT_TRUE(EqualRect(&r.rect, &expected));
    ReleaseDC(nullptr, screen);
}

TEST(SingleMonitor, ScreenMetrics)
{
    EXPECT_EQ(sm::systemMetric(SM_XVIRTUALSCREEN), 0);
    EXPECT_EQ(sm::systemMetric(SM_YVIRTUALSCREEN), 0);
    EXPECT_EQ(sm::systemMetric(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(sm::systemMetric(SM_CYVIRTUALSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(sm::systemMetric(SM_CMONITORS), 1);
    EXPECT_EQ(sm::systemMetric(SM_SAMEDISPLAYFORMAT), 1);
    EXPECT_EQ(sm::systemMetric(SM_CXSCREEN), GetSystemMetrics(SM_CXSCREEN));
}

// ---- the bound functions and placement ----------------------------------------------

TEST(MonitorPlacement, BoundFunctionsAreTheSystemOnes)
{
    NEED_DISPLAY();
    POINT p = {5, 5};
    HMONITOR m = YqMonitor_MonitorFromPoint(p, MONITOR_DEFAULTTOPRIMARY);
    EXPECT_EQ(m, MonitorFromPoint(p, MONITOR_DEFAULTTOPRIMARY));
    EXPECT_NE(m, nullptr);
    EXPECT_EQ(YqMonitor_MonitorFromPoint(POINT{-30000, -30000}, 0), nullptr);
    MONITORINFOEXA mine = {}, system = {};
    mine.cbSize = system.cbSize = sizeof(MONITORINFOEXA);
    ASSERT_TRUE(YqMonitor_GetMonitorInfo(m, &mine));
    ASSERT_TRUE(GetMonitorInfoA(m, &system));
    EXPECT_TRUE(EqualRect(&mine.rcWork, &system.rcWork));
    EXPECT_STREQ(mine.szDevice, system.szDevice);
    RECT r = {1, 1, 2, 2};
    EXPECT_EQ(YqMonitor_MonitorFromRect(&r, 0), MonitorFromRect(&r, 0));
    EnumRecord e;
    EXPECT_TRUE(YqMonitor_EnumDisplayMonitors(nullptr, nullptr, recordMonitor, (LPARAM)&e));
    EXPECT_EQ(e.calls, GetSystemMetrics(SM_CMONITORS));
}

TEST(MonitorPlacement, ClipAndCentreRectangles)
{
    NEED_DISPLAY();
    RECT r = {100, 100, 2100, 200};  // wider than the screen
    HMONITOR m = YqMonitor_MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
    RECT work = workAreaOf(m);
    YqMonitor_ClipRectToMonitor(nullptr, &r, TRUE);
    EXPECT_EQ(r.left, work.left);
    EXPECT_EQ(r.right - r.left, 2000);
    EXPECT_EQ(r.top, 100);

    RECT beyond = {work.right + 40, work.bottom + 40, work.right + 140, work.bottom + 90};
    YqMonitor_ClipRectToMonitor(nullptr, &beyond, TRUE);
    EXPECT_EQ(beyond.right, work.right);
    EXPECT_EQ(beyond.bottom, work.bottom);
    EXPECT_EQ(beyond.right - beyond.left, 100);

    TestWindow anchor(10, 10, 40, 40);
    ASSERT_TRUE(anchor.wnd);
    RECT c = {0, 0, 101, 51};
    YqMonitor_CenterRectToMonitor(anchor.wnd, &c, FALSE);
    RECT whole;
    YqMonitor_GetMonitorRect(anchor.wnd, &whole, FALSE);
    EXPECT_EQ(c.left, whole.left + (whole.right - whole.left - 101) / 2);
    EXPECT_EQ(c.top, whole.top + (whole.bottom - whole.top - 51) / 2);
    EXPECT_EQ(c.right - c.left, 101);
}

TEST(MonitorPlacement, WindowsAreCentredAndBroughtBack)
{
    NEED_DISPLAY();
    const int w = GetSystemMetrics(SM_CXSCREEN);
    TestWindow win(5, 7, 200, 100);
    ASSERT_TRUE(win.wnd);
    EXPECT_TRUE(YqMonitor_IsWindowOnScreen(win.wnd));
    ASSERT_TRUE(YqMonitor_CenterWindow(win.wnd));
    RECT whole;
    YqMonitor_GetMonitorRect(win.wnd, &whole, FALSE);
    RECT r = win.rect();
    EXPECT_EQ(r.left, whole.left + (whole.right - whole.left - 200) / 2);
    EXPECT_EQ(r.top, whole.top + (whole.bottom - whole.top - 100) / 2);
    EXPECT_EQ(r.right - r.left, 200);

    // Wholly beyond the right edge: moved fully into the work area.
    TestWindow lost(w + 300, 50, 150, 80);
    ASSERT_TRUE(lost.wnd);
    EXPECT_FALSE(YqMonitor_IsWindowOnScreen(lost.wnd));
    EXPECT_TRUE(YqMonitor_MakeSureWindowIsVisible(lost.wnd));
    RECT after = lost.rect();
    RECT work;
    YqMonitor_GetMonitorRect(lost.wnd, &work, TRUE);
    EXPECT_EQ(after.right, work.right);
    EXPECT_GE(after.left, work.left);
    EXPECT_EQ(after.top, 50 < work.top ? work.top : 50);
    EXPECT_EQ(after.right - after.left, 150);
    EXPECT_TRUE(YqMonitor_IsWindowOnScreen(lost.wnd));

    // A window already visible stays where it is.
    RECT before = win.rect();
    EXPECT_TRUE(YqMonitor_MakeSureWindowIsVisible(win.wnd));
    RECT same = win.rect();
    EXPECT_TRUE(EqualRect(&before, &same));
}

// splash.cpp - the splash window of start-up: the program's picture over
// the area the main frame will take, one third of the way down, for the
// preferences' minimum time or until a click; whatever is about to show a
// message, finish a job or remove the busy overlay closes it first so that
// it never covers a question.
#include <windows.h>
#include <new>
#include "talunk.h"
#include "talun/prefs.h"
#include "talun/shellextras.h"
#include "talun/skin.h"

namespace {

// Shows a picture in a popup window that destroys itself on a timer or a click. Splash_Show
// registers the class once and creates the window, passing the frame's placement through to
// WM_CREATE, where the picture is fetched, the window placed and the timer started. The window's
// user data owns the SplashState from then until WM_NCDESTROY. Other code closes the window
// through the service table, and g_splash tells whether there is one.
HWND g_splash = nullptr;  // the one splash window, until it is destroyed
bool g_registered = false;

struct SplashState {
    const BITMAPINFOHEADER* picture;
    LONG width, height;
};

// A minimised frame that will be restored to maximised counts as maximised too.
bool maximised(const WINDOWPLACEMENT& p)
{
    return (p.flags & WPF_RESTORETOMAXIMIZED) || p.showCmd == SW_SHOWMAXIMIZED;
}

// The area the splash is placed in: the placement's normal rectangle; for a
// maximised frame on a system of several monitors, the whole monitor
// nearest to it; else the desktop's client area.
RECT areaOf(const WINDOWPLACEMENT* placement)
{
    RECT area;
    GetClientRect(GetDesktopWindow(), &area);
    if (!placement)
        return area;
    RECT r = placement->rcNormalPosition;
    // An empty normal rectangle cannot place anything, so the desktop area serves.
    if (r.right <= r.left || r.bottom <= r.top)
        return area;
    if (maximised(*placement) && GetSystemMetrics(SM_CMONITORS) > 1) {
        MONITORINFO info = {};
        info.cbSize = sizeof(info);
        HMONITOR monitor = YqMonitor_MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST);
        if (monitor && YqMonitor_GetMonitorInfo(monitor, &info))
            return info.rcMonitor;
        return area;
    }
    return r;
}

// On false, WM_CREATE returns -1 and CreateWindowExA gives null, so no splash appears and start-up
// goes on.
bool onCreate(HWND window, const CREATESTRUCTA* create)
{
    auto* state = new (std::nothrow) SplashState{};
    if (!state)
        return false;
    const UINT id = YqIsHighColor() ? RESBMP_SPLASH_HIGHCOLOR : RESBMP_SPLASH_256;
    state->picture = Res_LockBitmap(id, &state->width, &state->height);
    if (!state->picture || state->width <= 0 || state->height <= 0) {
        delete state;
        return false;
    }
    // Stored only after every check has passed; on the failures above the state is deleted here
    // and WM_NCDESTROY finds a null pointer, so it is not deleted twice.
    SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(state));
    const RECT area = areaOf(static_cast<const WINDOWPLACEMENT*>(create->lpCreateParams));
    const LONG w = state->width, h = state->height;
    RECT r;
    r.left = area.left + (area.right - area.left - w) / 2;
    // Leaves a third of the free height above the picture. A 400 by 300 picture in a 1024 by 768
    // area at 0, 0 gets left 312 and top 256 - 100 = 156.
    r.top = area.top + (area.bottom - area.top) / 3 - h / 3;
    r.right = r.left + w;
    r.bottom = r.top + h;
    // The two margins are half of what the picture leaves of 640 by 480: 120 and 90 for 400 by
    // 300, and 0 for a picture that is as large or larger.
    YqForceRectOntoDesktop(&r, (640 - w) / 2 > 0 ? (640 - w) / 2 : 0, (480 - h) / 2 > 0 ? (480 - h) / 2 : 0);
    // The window is created with no size, because the picture's size is known only now.
    SetWindowPos(window, nullptr, r.left, r.top, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    SetTimer(window, SPLASH_TIMER_ID, (UINT)g_Prefs.MinSplashTimeMs, nullptr);
    return true;
}

// The picture, with the program's title and version along its foot.
void paint(HWND window, HDC dc, const SplashState& s)
{
    HPALETTE palette = Palette_GetCurrent();
    HPALETTE oldPalette = nullptr;
    // Only displays without high colour need the palette; the old one is selected back at the end.
    if (palette && !YqIsHighColor()) {
        oldPalette = SelectPalette(dc, palette, FALSE);
        RealizePalette(dc);
    }
    StretchDIBits(dc, 0, 0, s.width, s.height, 0, 0, s.width, s.height, Dib_Bits(s.picture),
                  reinterpret_cast<const BITMAPINFO*>(s.picture), DIB_RGB_COLORS, SRCCOPY);
    RECT client;
    GetClientRect(window, &client);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(100));
    RECT text = {client.left + 12, client.bottom - 42, client.right - 12, client.bottom - 8};
    const char* lines = TALUN_PRODUCT_TITLE "\n" TALUN_VERSION_TEXT;
    DrawTextA(dc, lines, -1, &text, DT_LEFT | DT_NOPREFIX);
    SelectObject(dc, oldFont);
    if (oldPalette)
        SelectPalette(dc, oldPalette, TRUE);
}

LRESULT CALLBACK splashProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Null for messages that come before onCreate has stored the state, so each use checks it.
    auto* state = reinterpret_cast<SplashState*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    switch (message) {
    case WM_CREATE:
        return onCreate(window, reinterpret_cast<const CREATESTRUCTA*>(lParam)) ? 0 : -1;
    case WM_ERASEBKGND:
        // Reporting the background as erased avoids a flash of the class brush before the picture
        // is drawn.
        return state ? 1 : DefWindowProcA(window, message, wParam, lParam);
    case WM_PAINT:
        if (state) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            paint(window, dc, *state);
            EndPaint(window, &ps);
            return 0;
        }
        break;
    case WM_PRINTCLIENT:
        if (state) {
            paint(window, (HDC)wParam, *state);
            return 0;
        }
        break;
    case WM_TIMER:
        if (wParam != SPLASH_TIMER_ID)
            return 0;
        DestroyWindow(window);
        return 0;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
        DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        KillTimer(window, SPLASH_TIMER_ID);
        // Clearing the handle lets Splash_Show create a new window after a click or the timer.
        if (g_splash == window)
            g_splash = nullptr;
        return 0;
    case WM_NCDESTROY:
        // Cleared before the delete so that no later message can reach the freed state.
        SetWindowLongPtrA(window, GWLP_USERDATA, 0);
        delete state;
        break;
    default:
        break;
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

void closeSplash(void)
{
    if (HWND w = g_splash) {
        // Cleared before the window is destroyed, so a nested call during the destruction finds
        // nothing to close.
        g_splash = nullptr;
        ShowWindow(w, SW_HIDE);
        DestroyWindow(w);
    }
}

const SPLASHSERVICES kServices = {.Close = closeSplash};

}  // namespace

void Splash_RegisterOwnServices(void) { Splash_RegisterServices(&kServices); }

HWND Splash_GetWindow(void) { return g_splash; }

// Does nothing without the splash flag, with a minimum time of 0, or while a splash is up. The
// placement may be null and is read only during window creation.
void Splash_Show(const WINDOWPLACEMENT* placement)
{
    if (!(App_GetFlags() & APPF_SPLASH) || g_Prefs.MinSplashTimeMs == 0 || g_splash)
        return;
    HINSTANCE instance = App_GetInstance();
    if (!g_registered) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = splashProc;
        wc.hInstance = instance;
        wc.hCursor = YqGetUICursor((int)(UINT_PTR)IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = SPLASH_CLASS;
        // A class that is already registered serves as well as a new one.
        g_registered = RegisterClassA(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
        if (!g_registered)
            return;
    }
    g_splash = CreateWindowExA(WS_EX_PALETTEWINDOW, SPLASH_CLASS, "", WS_POPUPWINDOW | WS_VISIBLE, 0, 0, 0, 0, nullptr,
                               nullptr, instance, const_cast<WINDOWPLACEMENT*>(placement));
    if (g_splash)
        UpdateWindow(g_splash);
}

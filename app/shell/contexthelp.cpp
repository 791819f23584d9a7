// contexthelp.cpp - the main frame's What's This? mode: the frame holds the
// mouse and shows the help cursor; a click on one of the program's windows
// sends that window WM_HELP as if F1 had been pressed over it, a click on
// the status bar or the caption opens their help, and Escape, a click on a
// sizing border or losing the activation ends the mode without help.
#include <windows.h>
#include "talunk.h"
#include "talun/docpane.h"
#include "talun/records.h"
#include "talun/shellextras.h"
#include "talun/toolbarpane.h"

namespace {

constexpr UINT kCmdWhatsThis = 40901;
constexpr UINT kMsgHelpKey = 0x4D;  // the F1 key's help message
constexpr DWORD kStatusBarTopic = 1060;

bool g_filterInstalled = false;

bool keyboardMessage(UINT m)
{
    return m == kMsgHelpKey || m == WM_KEYDOWN || m == WM_KEYUP || (m >= WM_SYSKEYDOWN && m <= WM_SYSDEADCHAR);
}

void removeFilter()
{
    if (g_filterInstalled) {
        App_SetMessageFilter(nullptr, nullptr);
        g_filterInstalled = false;
    }
}

// While the mode is on the keys go to the frame, which ends the mode on
// Escape and lets the menu bar work; nothing is swallowed.
BOOL CALLBACK filter(MSG* message, void* data)
{
    if (!message)
        return FALSE;
    tMAINFRAME* frame = static_cast<tMAINFRAME*>(data);
    if (!frame || !frame->fContextHelp) {
        removeFilter();
        return FALSE;
    }
    if (keyboardMessage(message->message) && frame->hwnd)
        message->hwnd = frame->hwnd;
    return FALSE;
}

void refresh() { MainFrame_AddRefresh(YQPR_TOOLBAR); }

void disarm(tMAINFRAME* frame)
{
    if (GetCapture() == frame->hwnd)
        ReleaseCapture();
    frame->fContextHelpArmed = FALSE;
}

void showHelpCursor() { SetCursor(YqGetUICursor(CONTEXTHELP_CURSOR)); }

// The frame's caption opens the help contents; a sizing border ends the
// mode.  0: the frame goes on.
LRESULT onNonClientDown(tMAINFRAME* frame, WPARAM hit)
{
    if (hit == HTCAPTION) {
        ContextHelp_Leave(frame);
        YqHelp_ContextHelp(1, frame->hwnd, 0, 0, nullptr);
    } else if (hit >= HTLEFT && hit <= HTBOTTOMRIGHT) {
        ContextHelp_Leave(frame);
    }
    return 0;
}

// A command chosen from the menu while the mode is on: its popup help.
void onCommand(tMAINFRAME* frame, UINT command)
{
    ContextHelp_Leave(frame);
    if (command == kCmdWhatsThis) {
        MSG queued;
        PeekMessageA(&queued, frame->hwnd, kMsgHelpKey, kMsgHelpKey, PM_REMOVE);
        return;
    }
    YqHelp_ContextPopupHelp(0, frame->hwnd, command, (int)command, nullptr, nullptr);
}

DWORD systemTopic(UINT code)
{
    switch (code & 0xFFF0) {
    case SC_SIZE: return 1052;
    case SC_MOVE: return 1051;
    case SC_MINIMIZE: return 1053;
    case SC_MAXIMIZE: return 1054;
    case SC_CLOSE: return 1055;
    case SC_RESTORE: return 1050;
    case SC_DEFAULT: return 1055;
    default: return 0;
    }
}

// A system command while the mode is on names its help.  SC_CONTEXTHELP
// and SC_KEYMENU run the system menu first: a command of the frame picked
// there gets its popup help, a system command its topic.
void onSystemCommand(tMAINFRAME* frame, WPARAM code, LPARAM lParam)
{
    UINT kind = (UINT)(code & 0xFFF0);
    if (kind == SC_CONTEXTHELP || kind == SC_KEYMENU) {
        if (kind == SC_KEYMENU)
            disarm(frame);
        DefWindowProcA(frame->hwnd, WM_SYSCOMMAND, code, lParam);
        MSG queued;
        if (PeekMessageA(&queued, frame->hwnd, WM_COMMAND, WM_COMMAND, PM_REMOVE)) {
            onCommand(frame, LOWORD(queued.wParam));
            return;
        }
        kind = PeekMessageA(&queued, frame->hwnd, WM_SYSCOMMAND, WM_SYSCOMMAND, PM_REMOVE)
                   ? (UINT)(queued.wParam & 0xFFF0)
                   : 0;
        if (!kind) {
            ContextHelp_Leave(frame);
            return;
        }
    }
    const DWORD topic = systemTopic(kind);
    if (!topic)
        return;
    ContextHelp_Leave(frame);
    YqHelp_ContextHelp(0, frame->hwnd, topic, HELP_CONTEXT, nullptr);
}

bool isPaneWindow(const tDOCPANE* pane, HWND window)
{
    return pane && pane->hwnd && (pane->hwnd == window || IsChild(pane->hwnd, window));
}

// The windows whose help a click may ask for: the frame's own descendants
// and toolbars, the time display and the standard panes wherever they
// float.
bool acceptsHelp(tMAINFRAME* frame, HWND window)
{
    if (IsChild(frame->hwnd, window) || Toolbar_IsMainToolbarWindow(window))
        return true;
    if (isPaneWindow(static_cast<const tDOCPANE*>(frame->pTimeDisplay), window))
        return true;
    for (void* p : frame->apStandardPanes)
        if (isPaneWindow(static_cast<const tDOCPANE*>(p), window))
            return true;
    return false;
}

// The deepest visible child of the window under the screen point.
HWND deepestChild(HWND window, POINT screen)
{
    for (;;) {
        POINT pt = screen;
        ScreenToClient(window, &pt);
        HWND child = ChildWindowFromPointEx(window, pt, CWP_SKIPINVISIBLE);
        if (!child || child == window)
            return window;
        window = child;
    }
}

LRESULT onButtonDown(tMAINFRAME* frame, LPARAM lParam)
{
    POINT screen = {(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
    ClientToScreen(frame->hwnd, &screen);
    HWND under = WindowFromPoint(screen);
    if (under == frame->hwnd) {
        const LRESULT hit = DefWindowProcA(frame->hwnd, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y));
        if (hit != HTCLIENT) {
            disarm(frame);
            // The press goes on as the user meant it: a border sizes, the
            // caption moves.
            if (onNonClientDown(frame, (WPARAM)hit) == 0)
                DefWindowProcA(frame->hwnd, WM_NCLBUTTONDOWN, (WPARAM)hit, MAKELPARAM(screen.x, screen.y));
            return 1;
        }
    }
    if (under && frame->hwndStatusBar && (under == frame->hwndStatusBar || IsChild(frame->hwndStatusBar, under))) {
        ContextHelp_Leave(frame);
        YqHelp_ContextHelp(0, frame->hwnd, kStatusBarTopic, HELP_CONTEXT, nullptr);
        return 1;
    }
    if (!under || !acceptsHelp(frame, under)) {
        ContextHelp_Leave(frame);
        return 1;
    }
    HWND target = deepestChild(under, screen);
    HELPINFO info = {};
    info.cbSize = sizeof(info);
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = GetDlgCtrlID(target);
    info.hItemHandle = target;
    info.dwContextId = GetWindowContextHelpId(target);
    info.MousePos = screen;
    ContextHelp_Leave(frame);
    SendMessageA(under, WM_HELP, 0, reinterpret_cast<LPARAM>(&info));
    return 1;
}

}  // namespace

void ContextHelp_Enter(tMAINFRAME* frame)
{
    if (!frame || !frame->hwnd)
        return;
    SetCapture(frame->hwnd);
    frame->fContextHelp = TRUE;
    frame->fContextHelpArmed = TRUE;
    showHelpCursor();
    if (!g_filterInstalled)
        g_filterInstalled = App_SetMessageFilter(filter, frame) != FALSE;
    refresh();
}

void ContextHelp_Leave(tMAINFRAME* frame)
{
    if (!frame || !frame->fContextHelp)
        return;
    frame->fContextHelp = FALSE;
    removeFilter();
    disarm(frame);
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    refresh();
}

LRESULT ContextHelp_HandleMessage(tMAINFRAME* frame, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE:
    case WM_ACTIVATEAPP:
    case WM_CANCELMODE:
        ContextHelp_Leave(frame);
        return 0;
    case WM_SETCURSOR:
        showHelpCursor();
        return 1;
    case WM_NCLBUTTONDOWN:
        return onNonClientDown(frame, wParam);
    case WM_KEYDOWN:
        if (wParam == VK_ESCAPE)
            ContextHelp_Leave(frame);
        return 1;
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_SYSDEADCHAR:
        DefWindowProcA(frame->hwnd, message, wParam, lParam);
        return 1;
    case WM_COMMAND:
        onCommand(frame, LOWORD(wParam));
        return 1;
    case WM_SYSCOMMAND:
        onSystemCommand(frame, wParam, lParam);
        return 1;
    case WM_INITMENU:
    case WM_INITMENUPOPUP:
        disarm(frame);
        return 0;
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
        return frame->fContextHelpArmed ? 1 : 0;
    case WM_LBUTTONDOWN:
        return frame->fContextHelpArmed ? onButtonDown(frame, lParam) : 0;
    case kMsgHelpKey:
    case WM_KEYUP:
        return 1;
    case WM_CAPTURECHANGED:
        frame->fContextHelpArmed = FALSE;
        removeFilter();
        return 1;
    default:
        return 0;
    }
}

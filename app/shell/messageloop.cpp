// messageloop.cpp - the main message loop and the local loops (popups and
// their dialogs, in-place edits, the idle step of system modal loops), with
// the state they share and the two menu helpers.
//
// Every loop does the same between messages: a synthetic mouse-leave for
// the hover window, the pending view refresh, the one message filter and
// the one timed idle callback; and for every message it keeps: the
// accelerators of the main frame, the one modeless dialog, dispatch.
// All of it runs on the UI thread; the pending refresh word is the only
// datum other threads touch (they OR bits in).
#include <windows.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "talun/mainframe.h"
#include "frameimpl.h"

namespace {

struct LoopState {
    HWND hover;
    APPMSGFILTER filter;
    void* filterData;
    YQIDLEPROC idle;
    void* idleData;
    DWORD idlePeriod;
    DWORD idleDue;
    HWND modeless;
    HWND dialogExempt;
    HWND popup;
    int popupResult;
    HACCEL accelerators;
};

LoopState g_loop = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, -2, nullptr};
volatile LONG g_pendingRefresh = 0;

constexpr int kResultNotSet = -2;

bool isMouseMessage(UINT m)
{
    return (m >= WM_MOUSEFIRST && m <= 0x20A) || (m >= WM_NCMOUSEMOVE && m <= WM_NCXBUTTONDBLCLK);
}

bool isButtonPress(UINT m)
{
    return m == WM_LBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_NCLBUTTONDOWN || m == WM_NCRBUTTONDOWN;
}

// WM_MOUSELEAVE with lParam -1, dispatched to the hover window, which is
// cleared first.
void sendMouseLeave(WPARAM wParam, DWORD time, POINT pt)
{
    HWND hover = g_loop.hover;
    if (!hover)
        return;
    g_loop.hover = nullptr;
    MSG leave = {hover, WM_MOUSELEAVE, wParam, (LPARAM)-1, time, pt};
    DispatchMessageA(&leave);
}

void mouseLeaveFromMessage(const MSG& msg)
{
    if (g_loop.hover && isMouseMessage(msg.message) && msg.hwnd != g_loop.hover)
        sendMouseLeave(msg.wParam, msg.time, msg.pt);
}

void mouseLeaveFromCursor()
{
    if (!g_loop.hover)
        return;
    POINT pt;
    GetCursorPos(&pt);
    if (WindowFromPoint(pt) != g_loop.hover)
        sendMouseLeave(0, GetTickCount(), pt);
}

bool busyOverlayUp()
{
    tMAINFRAME* frame = MainFrame_GetRecord();
    return frame && frame->hwndBusyOverlay;
}

// While the busy overlay is up it holds the focus: a key meant for another
// window of the frame (one that took the focus after the overlay came up,
// or the frame itself) goes to the overlay, where Escape cancels the job.
// The status bar's cancel button below the overlay keeps its keys, but
// Escape; system keys (Alt and the menu, Alt+F4) go where they went.
void keysToOverlay(MSG& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_KEYUP && msg.message != WM_CHAR && msg.message != WM_DEADCHAR)
        return;
    tMAINFRAME* frame = MainFrame_GetRecord();
    HWND overlay = frame ? frame->hwndBusyOverlay : nullptr;
    if (!overlay || msg.hwnd == overlay || !msg.hwnd || (msg.hwnd != frame->hwnd && !IsChild(frame->hwnd, msg.hwnd)))
        return;
    HWND bar = frame->hwndStatusBar;
    const bool escape = (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP) && msg.wParam == VK_ESCAPE;
    if (bar && (msg.hwnd == bar || IsChild(bar, msg.hwnd)) && !escape)
        return;
    SetFocus(overlay);
    msg.hwnd = overlay;
}

// The dispatch step: hover, accelerators, F1 notification dropped, the
// modeless dialog, then translate and dispatch.
void dispatchStep(MSG& msg)
{
    mouseLeaveFromMessage(msg);
    keysToOverlay(msg);
    HWND frame = MainFrame_GetWindow();
    if (!busyOverlayUp() && frame && g_loop.accelerators && TranslateAcceleratorA(frame, g_loop.accelerators, &msg))
        return;
    if (msg.message == 0x4D)  // WM_KEYF1: F1 comes through the accelerators
        return;
    if (g_loop.modeless && msg.hwnd != g_loop.dialogExempt && IsDialogMessageA(g_loop.modeless, &msg))
        return;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
}

void callIdle()
{
    if (YQIDLEPROC idle = g_loop.idle)
        idle(g_loop.idleData);
}

// The timed idle step, when nothing waits: the callback when it is due (or
// at most 1 ms away), else a wait for input for the remaining time.
void timedIdleStep()
{
    DWORD now = GetTickCount();
    LONG remaining = (LONG)(g_loop.idleDue - now);
    if (remaining > (LONG)g_loop.idlePeriod)
        remaining = (LONG)g_loop.idlePeriod;
    if (remaining <= 1) {
        g_loop.idleDue = now + g_loop.idlePeriod;
        callIdle();
        return;
    }
    if (MsgWaitForMultipleObjects(0, nullptr, FALSE, (DWORD)remaining, QS_ALLEVENTS) == WAIT_TIMEOUT) {
        g_loop.idleDue = GetTickCount() + g_loop.idlePeriod;
        callIdle();
        mouseLeaveFromCursor();
    }
}

// The hover step: while the hover window is set and nothing arrives, the
// cursor is looked at every 500 ms.
void hoverStep()
{
    while (g_loop.hover && MsgWaitForMultipleObjects(0, nullptr, FALSE, 500, QS_ALLINPUT) == WAIT_TIMEOUT)
        mouseLeaveFromCursor();
}

// What every local loop does when no message waits.
void localIdle()
{
    if (g_loop.idle)
        timedIdleStep();
    else if (g_loop.hover)
        hoverStep();
    else
        WaitMessage();
}

bool isWithin(HWND window, HWND root)
{
    return window && root && (window == root || IsChild(root, window));
}

std::string classOf(HWND w)
{
    char cls[32] = "";
    GetClassNameA(w, cls, sizeof(cls));
    return cls;
}

void enableFrame(BOOL enable)
{
    if (HWND frame = MainFrame_GetWindow()) {
        EnableWindow(frame, enable);
        App_ChangeFlags(APPF_FRAMEDISABLED, enable ? 0 : APPF_FRAMEDISABLED);
    }
}

}  // namespace

// ---- Shared state ----------------------------------------------------------------

BOOL App_SetMessageFilter(APPMSGFILTER filter, void* data)
{
    if (!filter) {
        g_loop.filter = nullptr;
        g_loop.filterData = nullptr;
        return TRUE;
    }
    if (g_loop.filter)
        return FALSE;
    g_loop.filter = filter;
    g_loop.filterData = data;
    return TRUE;
}

BOOL App_InstallTimedIdleCallback(YQIDLEPROC callback, DWORD periodMs, void* argument)
{
    if (!callback) {
        g_loop.idle = nullptr;
        g_loop.idleData = nullptr;
        g_loop.idlePeriod = 0;
        g_loop.idleDue = 0;
        return TRUE;
    }
    if (g_loop.idle)
        return FALSE;
    g_loop.idle = callback;
    g_loop.idleData = argument;
    g_loop.idlePeriod = periodMs;
    g_loop.idleDue = GetTickCount();
    return TRUE;
}

void shell::setTimedIdleCallback(YQIDLEPROC callback, DWORD periodMs, void* argument)
{
    App_InstallTimedIdleCallback(callback, periodMs, argument);
}

YQIDLEPROC shell::getTimedIdleCallback(void) { return g_loop.idle; }
void App_SetHoverWindow(HWND window) { g_loop.hover = window; }
HWND App_GetHoverWindow(void) { return g_loop.hover; }
void App_SetAccelerators(HACCEL table) { g_loop.accelerators = table; }

BOOL shell::setModelessDialog(HWND dialog)
{
    g_loop.modeless = dialog;
    if (!dialog)
        g_loop.dialogExempt = nullptr;
    return TRUE;
}

BOOL ModalLoop_SetDialogExemptWindow(HWND window)
{
    g_loop.dialogExempt = window;
    return TRUE;
}

DWORD* shell::getPendingRefreshWord(void) { return reinterpret_cast<DWORD*>(const_cast<LONG*>(&g_pendingRefresh)); }

void shell::flushPendingRefresh(void)
{
    if (g_pendingRefresh)
        if (DWORD bits = (DWORD)InterlockedExchange(&g_pendingRefresh, 0))
            MainFrame_ApplyRefresh(MainFrame_GetRecord(), bits, FALSE);
}

void MainFrame_FlushPendingRefreshNow(void)
{
    if (g_pendingRefresh)
        if (DWORD bits = (DWORD)InterlockedExchange(&g_pendingRefresh, 0))
            MainFrame_ApplyRefresh(MainFrame_GetRecord(), bits, TRUE);
}

void MainFrame_AddRefresh(DWORD bits)
{
    YQPROJECT* project = App_GetCurrentProject();
    DWORD* word = project && project->pfdwRefresh ? project->pfdwRefresh : MainFrame_GetPendingRefreshWord();
    InterlockedOr(reinterpret_cast<volatile LONG*>(word), (LONG)bits);
}

// ---- The main loop -------------------------------------------------------------

int App_MessageLoop(void)
{
    MSG msg;
    for (;;) {
        BOOL got = GetMessageA(&msg, nullptr, 0, 0);
        if (got == 0)
            return (int)msg.wParam;
        if (got == -1)
            return -1;
        dispatchStep(msg);
        MainFrame_FlushPendingRefresh();
        for (;;) {
            if (!g_loop.filter && !g_loop.idle) {
                if (!g_loop.hover)
                    break;  // back to GetMessage
                if (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                    if (msg.message == WM_QUIT)
                        return (int)msg.wParam;
                    dispatchStep(msg);
                    MainFrame_FlushPendingRefresh();
                    continue;
                }
                if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 500, QS_ALLINPUT) != WAIT_TIMEOUT)
                    break;
                mouseLeaveFromCursor();
                continue;
            }
            if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_NOYIELD)) {
                if (g_loop.filter && g_loop.filter(nullptr, g_loop.filterData))
                    continue;
                if (!g_loop.idle)
                    WaitMessage();
                else
                    timedIdleStep();
                continue;
            }
            if (msg.message == WM_QUIT)
                return (int)msg.wParam;
            if (!(g_loop.filter && g_loop.filter(&msg, g_loop.filterData)))
                dispatchStep(msg);
            MainFrame_FlushPendingRefresh();
        }
    }
}

// ---- Popups ----------------------------------------------------------------------

namespace {

// The Alt key pressed or released by itself.
bool isBareAlt(const MSG& msg)
{
    return (msg.message == WM_SYSKEYDOWN || msg.message == WM_SYSKEYUP) &&
           (msg.wParam == VK_MENU || msg.wParam == VK_LMENU || msg.wParam == VK_RMENU);
}

}  // namespace

int ModalLoop_RunPopup(HWND popup, BOOL closeOnOutside, BOOL privateProtocol, const RECT* safeRect,
                       BOOL* clickedInSafeRect, HWND focusAfter)
{
    if (g_loop.popup)
        return -1;
    App_ChangeFlags(APPF_POPUP, closeOnOutside ? APPF_POPUP : 0);
    g_loop.popup = popup;
    g_loop.popupResult = kResultNotSet;
    if (clickedInSafeRect)
        *clickedInSafeRect = FALSE;
    if (!closeOnOutside)
        enableFrame(FALSE);
    if (popup && !IsWindowVisible(popup))
        ShowWindow(popup, SW_SHOW);
    if (HWND capture = GetCapture()) {
        SendMessageA(capture, WM_CANCELMODE, 0, 0);
        ReleaseCapture();
    }
    int result = 1;
    bool ended = false;  // ended by the loop's own rules: the local result stands
    const bool dialogMode = !privateProtocol;
    for (;;) {
        MSG msg;
        if (PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (closeOnOutside && !isWithin(msg.hwnd, popup) && isButtonPress(msg.message)) {
                POINT pt = msg.pt;
                if (safeRect && PtInRect(safeRect, pt)) {
                    PeekMessageA(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
                    if (clickedInSafeRect)
                        *clickedInSafeRect = TRUE;
                    continue;
                }
                if (classOf(msg.hwnd) != "ComboLBox") {
                    result = 1;
                    ended = true;
                    break;
                }
            }
            // Alt alone is a modifier of the popup's clicks (Alt+click zooms
            // out in the pan/crop window): it neither ends the popup nor
            // starts the menu bar's keyboard mode on release.
            if (closeOnOutside && isBareAlt(msg)) {
                PeekMessageA(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
                continue;
            }
            if (closeOnOutside &&
                ((msg.message == WM_SYSKEYDOWN && msg.wParam != VK_BACK) || msg.message == WM_CANCELMODE)) {
                result = 1;
                ended = true;
                break;
            }
            if (msg.message == WM_QUIT)
                break;  // stays queued for the main loop
            PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
            mouseLeaveFromMessage(msg);
            bool handled = false;
            if (msg.hwnd != g_loop.dialogExempt && IsWindow(popup)) {
                if (dialogMode)
                    handled = IsDialogMessageA(popup, &msg) != FALSE;
                else
                    handled = SendMessageA(popup, UM_POPUPMESSAGE, 0, (LPARAM)&msg) != 0;
            }
            if (!handled) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else {
            localIdle();
        }
        if (!IsWindow(popup))
            break;
        if (!IsWindowVisible(popup) || (privateProtocol && SendMessageA(popup, UM_POPUPRUNNING, 0, 0) == 0)) {
            result = (int)GetWindowLongPtrA(popup, DWLP_MSGRESULT);
            break;
        }
        if (closeOnOutside && !isWithin(GetFocus(), popup)) {
            result = 1;
            ended = true;
            break;
        }
        MainFrame_FlushPendingRefresh();
    }
    if (!ended && g_loop.popupResult != kResultNotSet)
        result = g_loop.popupResult;
    g_loop.popup = nullptr;
    App_ChangeFlags(APPF_POPUP, 0);
    if (!closeOnOutside)
        enableFrame(TRUE);
    if (IsWindow(popup))
        DestroyWindow(popup);
    if (focusAfter && IsWindow(focusAfter))
        SetFocus(focusAfter);
    return result;
}

int shell::runDialog(UINT dialogId, DLGPROC proc, LPARAM init, BOOL closeOnOutside, const RECT* anchor,
                      BOOL* clickedInSafeRect)
{
    if (g_loop.popup)
        return -1;
    HWND focus = GetFocus();
    HWND dialog = YqCreateDialogParam(getLanguage(), MAKEINTRESOURCEA(dialogId), getWindow(), proc, init);
    if (!dialog)
        return -1;
    if (anchor)
        SetWindowPos(dialog, nullptr, anchor->left, anchor->bottom + 2, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    ShowWindow(dialog, SW_SHOW);
    return ModalLoop_RunPopup(dialog, closeOnOutside, FALSE, anchor, clickedInSafeRect, focus);
}

HWND ModalLoop_GetPopup(void) { return g_loop.popup; }

BOOL ModalLoop_IsDialogClass(HWND window)
{
    char cls[30] = "";
    GetClassNameA(window, cls, sizeof(cls));
    return _stricmp(cls, "#32770") == 0;
}

void shell::endDialog(HWND window, int result)
{
    g_loop.popupResult = result;
    if (ModalLoop_IsDialogClass(window)) {
        EndDialog(window, result);
        return;
    }
    if (getFlags() & APPF_FRAMEDISABLED)
        enableFrame(TRUE);
    ShowWindow(window, SW_HIDE);
}

// ---- In-place edit ---------------------------------------------------------------

HRESULT InplaceEdit_Run(HWND parent, UINT controlId, const RECT* rect, int uiFont, LPSTR text, int size)
{
    if (!rect || !text || size <= 0)
        return E_INVALIDARG;
    HWND edit = CreateWindowExA(WS_EX_NOPARENTNOTIFY, "Edit", text, WS_CHILD | WS_BORDER | ES_AUTOHSCROLL,
                                rect->left - 2, rect->top - 1, rect->right - rect->left + 2,
                                rect->bottom - rect->top + 1, parent, (HMENU)(UINT_PTR)controlId,
                                GetModuleHandleA(nullptr), nullptr);
    if (!edit)
        return E_OUTOFMEMORY;
    SendMessageA(edit, WM_SETFONT, (WPARAM)YqGetUIFont(uiFont), FALSE);
    SendMessageA(edit, EM_SETSEL, 0, size + 2);
    ShowWindow(edit, SW_SHOW);
    SetFocus(edit);
    bool accepted = true;
    while (IsWindow(edit) && GetFocus() == edit) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            localIdle();
            continue;
        }
        if (isButtonPress(msg.message) && msg.hwnd != edit)
            break;  // accepted; the press reaches its window afterwards
        if (msg.message == WM_QUIT || msg.message == WM_CANCELMODE ||
            (msg.message == WM_SYSKEYDOWN && msg.wParam != VK_BACK))
            break;
        PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE);
        if (msg.hwnd == edit && msg.message == WM_KEYDOWN) {
            if (msg.wParam == VK_RETURN || msg.wParam == VK_TAB)
                break;
            if (msg.wParam == VK_ESCAPE) {
                accepted = false;
                break;
            }
        }
        dispatchStep(msg);
    }
    if (accepted && IsWindow(edit))
        GetWindowTextA(edit, text, size);
    if (IsWindow(edit))
        DestroyWindow(edit);
    return accepted ? S_OK : S_FALSE;
}

// ---- System modal loops -------------------------------------------------------------

LRESULT App_IdleDuringSystemModal(HWND, WPARAM wParam, LPARAM lParam)
{
    if (wParam == MSGF_DIALOGBOX) {
        HWND dialog = (HWND)lParam;
        if (!dialog || GetWindowThreadProcessId(dialog, nullptr) != App_GetUIThreadId())
            return 0;
    }
    mouseLeaveFromCursor();
    MainFrame_FlushPendingRefresh();
    while (g_loop.idle) {
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            timedIdleStep();
            continue;
        }
        if (msg.message != WM_TIMER && msg.message != 0x118)
            return 0;
        PeekMessageA(&msg, nullptr, msg.message, msg.message, PM_REMOVE);
        DispatchMessageA(&msg);
    }
    return 0;
}

// ---- Menus ---------------------------------------------------------------------------

HMENU Menu_LoadSubMenu(UINT menuId, int position)
{
    HMENU menu = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(menuId));
    if (!menu)
        return nullptr;
    HMENU popup = GetSubMenu(menu, position);
    if (popup)
        RemoveMenu(menu, (UINT)position, MF_BYPOSITION);
    DestroyMenu(menu);
    return popup;
}

namespace {

HMENU findItem(HMENU menu, UINT id, int* position, int positionInParent)
{
    const int n = GetMenuItemCount(menu);
    for (int i = 0; i < n; ++i) {
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (HMENU found = findItem(sub, id, position, i))
                return found;
        } else if (GetMenuItemID(menu, i) == id) {
            if (position)
                *position = positionInParent;
            return menu;
        }
    }
    return nullptr;
}

}  // namespace

HMENU Menu_FindItem(HMENU menu, UINT commandId, int* position)
{
    if (position)
        *position = -1;
    if (!menu)
        return nullptr;
    return findItem(menu, commandId, position, -1);
}

UINT shell::trackPopupAndDestroy(HWND owner, HMENU menu, const POINT* point, UINT flags)
{
    if (!menu)
        return 0;
    POINT pt;
    if (point) {
        pt = *point;
    } else {
        DWORD pos = GetMessagePos();
        pt.x = (SHORT)LOWORD(pos);
        pt.y = (SHORT)HIWORD(pos);
    }
    UINT chosen = (UINT)TrackPopupMenu(menu, flags | TPM_RETURNCMD | TPM_NONOTIFY, pt.x, pt.y, 0, owner, nullptr);
    DestroyMenu(menu);
    return chosen;
}

// valuecontrol.h - the core the value controls (fader, fader meter,
// trackbar, pan) share (internal): their window procedure, the range, tint
// and caller-word messages, and the window form of the default scroll
// procedure.  Each control describes itself through a table of its own
// routines; the core holds what they do alike.
//
// Threads: as controlkit.h; everything runs on the thread of the window.
#pragma once
#include <new>
#include "controlkit.h"
#include "talunk/controls.h"

namespace talunk {
namespace controls {

// The state bits every value control keeps alike at the bottom of its
// flags; each control numbers its own bits from bit 3 up.
enum : DWORD {
    kDisabled = 1u << 0,
    kFocus = 1u << 1,
    kWindowless = 1u << 2,
};

// The window a control record notifies: its owner, else its window's parent.
template <class C> HWND owner(const C* c) { return ownerOf(c->window, c->owner); }

// Whether the control's window holds the mouse capture.
template <class C> bool holdsCapture(const C* c) { return c->window && GetCapture() == c->window; }

// WM_ENABLE: the disabled bit follows and the control is repainted; the
// second form lays the control out again first.
template <class C, void (*Repaint)(C*)> void enableControl(C* c, bool on)
{
    setFlag(c->flags, kDisabled, !on);
    Repaint(c);
}
template <class C, void (*Layout)(C*), void (*Repaint)(C*)> void enableAndLayOut(C* c, bool on)
{
    setFlag(c->flags, kDisabled, !on);
    Layout(c);
    Repaint(c);
}

// Focus comes to a control whose caret is a block over its thumb (less
// the bevels): the caret is made, placed and shown.
template <class C>
void takeFocusThumbCaret(C* c, const RECT& thumb, int insetX, int insetY, void (*moveCaret)(C*))
{
    c->flags |= kFocus;
    CreateCaret(c->window, (HBITMAP)1, (thumb.right - thumb.left) - 2 * insetX, (thumb.bottom - thumb.top) - 2 * insetY);
    moveCaret(c);
    ShowCaret(c->window);
}

// Focus leaves the control: a window tells its owner, and the caret goes,
// with its bitmap when the control keeps one.
template <class C> void loseFocus(C* c, HBITMAP* caretBitmap = nullptr)
{
    c->flags &= ~kFocus;
    if (!(c->flags & kWindowless))
        notifyKillFocus(owner(c), c->window, c->id);
    DestroyCaret();
    if (caretBitmap && *caretBitmap) {
        DeleteObject(*caretBitmap);
        *caretBitmap = nullptr;
    }
}

// What a value control's window does beyond the messages it shares with
// its windowless instance (ControlMessages).
template <class C> struct ControlWindow {
    const ControlMessages<C>* messages;
    // WM_CREATE: sets the new record up for the window, with its client
    // rectangle.
    void (*create)(C*, HWND window, const CREATESTRUCTA* cs, const RECT& client);
    // WM_DESTROY: releases what the record holds, before it is freed.
    void (*destroy)(C*);
    // WM_SIZE: follows the new client rectangle.
    void (*resize)(C*);
    // WM_PAINT and WM_PRINTCLIENT: paints the whole control.
    void (*paint)(C*, HDC dc);
    // After WM_PAINT: the caret follows the thumb.
    void (*afterPaint)(C*);
    // WM_SYSCOLORCHANGE and WM_WININICHANGE: takes the display's depth and
    // colours again; the window is then invalidated.
    void (*displayChanged)(C*);
    // WM_GETDLGCODE.
    LRESULT (*dialogCode)(C*);
    // Optional: WM_SETCURSOR, true when the control set the cursor.
    bool (*setCursor)(C*);
};

// The dialog code of a value control: every key while it holds the
// capture, else the arrows and characters.
inline LRESULT valueDialogCode(bool captured) { return captured ? DLGC_WANTALLKEYS : (DLGC_WANTARROWS | DLGC_WANTCHARS); }

// The window procedure of a value control whose record is kept in the
// window's first extra pointer.
template <class C> LRESULT controlWindowProc(const ControlWindow<C>& d, HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    C* c = (C*)GetWindowLongPtrA(w, 0);
    switch (msg) {
    case WM_CREATE: {
        c = new (std::nothrow) C;
        if (!c)
            return -1;
        RECT client;
        GetClientRect(w, &client);
        d.create(c, w, (const CREATESTRUCTA*)lp, client);
        SetWindowLongPtrA(w, 0, (LONG_PTR)c);
        return 0;
    }
    case WM_DESTROY:
        if (c) {
            YqGroup_DestroyControl(w);
            d.destroy(c);
            SetWindowLongPtrA(w, 0, 0);
            delete c;
        }
        return 0;
    }
    if (!c)
        return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_SIZE: d.resize(c); return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        d.paint(c, dc);
        EndPaint(w, &ps);
        d.afterPaint(c);
        return 0;
    }
    case WM_PRINTCLIENT: d.paint(c, (HDC)wp); return 0;
    case WM_ERASEBKGND: return 0;
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
        d.displayChanged(c);
        InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_SETCURSOR:
        if (d.setCursor && d.setCursor(c))
            return TRUE;
        break;
    case WM_GETDLGCODE: return d.dialogCode(c);
    default: {
        bool handled;
        const LRESULT r = controlMessage(*d.messages, c, msg, wp, lp, &handled);
        if (handled)
            return r;
    }
    }
    return DefWindowProcA(w, msg, wp, lp);
}

// The keys a fader-family control takes before its own: during a press
// only Escape counts (it cancels the press), and Clear and the keypad
// digits do nothing.  True when the key is done with.
template <class C> bool keyTakenFirst(C* c, bool pressing, WPARAM vk, void (*cancel)(C*, bool))
{
    if (pressing) {
        if (vk == VK_ESCAPE)
            cancel(c, true);
        return true;
    }
    return vk == VK_CLEAR || (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9);
}

// WM_GETDLGCODE of a control that wants no more than the value keys.
template <class C> LRESULT captureDialogCode(C* c) { return valueDialogCode(holdsCapture(c)); }

// Where and when the pointer of a drag stood last.
template <class C> void markDragPoint(C* c, POINT at, DWORD time = GetMessageTime())
{
    c->lastX = at.x;
    c->lastY = at.y;
    c->lastTime = time;
}

// A press takes the mouse capture; the caret hides meanwhile.
template <class C> void capturePointer(C* c)
{
    if (c->flags & kFocus)
        HideCaret(c->window);
    SetCapture(c->window);
}

// The window procedure of the value control that W describes, for its
// window class.
template <class C, const ControlWindow<C>& W> LRESULT CALLBACK valueWindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    return controlWindowProc(W, w, msg, wp, lp);
}

// The range, tint and caller-word messages of a control record with
// `minimum`, `maximum`, `tint` and `callerWord`: a new range is limited
// and shown through rangeChanged (with the redraw flag), a new tint through
// tintChanged when there is one.  False for any other message.
template <class C> struct Deduced {
    using type = C;
};
template <class C>
bool rangeMessage(C* c, UINT msg, WPARAM wp, LPARAM lp, void (*rangeChanged)(C*, bool redraw),
                  void (*tintChanged)(typename Deduced<C>::type*), LRESULT* result)
{
    *result = 0;
    switch (msg) {
    case YQCM_GETMIN: *result = c->minimum; return true;
    case YQCM_GETMAX: *result = c->maximum; return true;
    case YQCM_SETRANGE:
        c->minimum = (short)LOWORD(lp);
        c->maximum = (short)HIWORD(lp);
        rangeChanged(c, wp != 0);
        return true;
    case YQCM_SETMIN:
        c->minimum = (int)lp;
        rangeChanged(c, wp != 0);
        return true;
    case YQCM_SETMAX:
        c->maximum = (int)lp;
        rangeChanged(c, wp != 0);
        return true;
    case YQCM_SETTINT:
        c->tint = (COLORREF)lp;
        if (tintChanged)
            tintChanged(c);
        return true;
    case YQCM_GETTINT: *result = c->tint; return true;
    case YQCM_SETCALLERWORD: c->callerWord = lp; return true;
    case YQCM_GETCALLERWORD: *result = c->callerWord; return true;
    default: return false;
    }
}

// The owner-painted background messages for a control whose flags keep
// the setting in `bit`; repaint shows the change when wParam asks.  False
// for any other message.
template <class C>
bool ownerBackgroundMessage(C* c, DWORD bit, UINT msg, WPARAM wp, LPARAM lp, void (*repaint)(C*), LRESULT* result)
{
    *result = 0;
    if (msg == YQCM_SETOWNERDRAWBK) {
        setFlag(c->flags, bit, (lp & 1) != 0);
        if (wp)
            repaint(c);
        return true;
    }
    if (msg == YQCM_GETOWNERDRAWBK) {
        *result = (c->flags & bit) ? -1 : 0;
        return true;
    }
    return false;
}

// The step rule of a control family: the next position from the position,
// range, scroll code and steps.
using StepRule = int (*)(int position, int minimum, int maximum, int code, int lineStep, int pageStep);

// The default scroll procedure through a control's window: reads its range
// and position, takes the family's step, stores it with setMessage and
// setWParam, and lets the control's group follow; the stored position.
int windowDefaultScroll(HWND control, WPARAM code, int lineStep, int pageStep, StepRule step, UINT setMessage,
                        WPARAM setWParam);

// Sends the owner the scroll notification of a control's window (WM_NOTIFY
// with YQCN_SCROLL): the code, the channel values and the active channels.
void sendScrollNotify(HWND to, HWND from, int id, LONG_PTR callerWord, DWORD channels, int code,
                      const LONG* values, DWORD mask);

// Invalidates the control: its rectangle of the host window when it is
// windowless (windowlessBit in its flags), else its whole window, which is
// then painted at once.
template <class C> void repaintControl(C* c, DWORD windowlessBit)
{
    if (!c->window)
        return;
    InvalidateRect(c->window, (c->flags & windowlessBit) ? &c->rc : nullptr, FALSE);
    if (!(c->flags & windowlessBit))
        UpdateWindow(c->window);
}

// Moves the pointer to a point of the control's window; the move that this
// produces is marked by warpingBit in the flags while it is made.
template <class C> void warpCursor(C* c, POINT target, DWORD warpingBit)
{
    POINT screen = target;
    ClientToScreen(c->window, &screen);
    c->flags |= warpingBit;
    SetCursorPos(screen.x, screen.y);
    c->flags &= ~warpingBit;
}

// A windowless instance's host window becomes its owner and its window.
template <class C> void setInstanceHost(C* c, HWND window, DWORD windowlessBit)
{
    if (c && (c->flags & windowlessBit)) {
        c->owner = window;
        c->window = window;
    }
}

// The kernel's settings of a drag and of the wheel that the value controls
// read alike: the pointer box and the time (each normal and fine) within
// which a drag turns fine, and the wheel's step with the middle button held
// and without.
struct DragSettings {
    int box = 6, fineBox = 8, time = 30, fineTime = 10, wheelMiddle = 10, wheelPlain = 1;
    bool wasRead = false;
    void read();
    // The first time only.
    void readOnce()
    {
        if (!wasRead)
            read();
    }
    // The value step of a wheel message: its notches times the wheel's
    // step (the middle button's while held).
    LONGLONG wheelDelta(WPARAM wp) const
    {
        return (LONGLONG)(short)HIWORD(wp) * ((LOWORD(wp) & MK_MBUTTON) ? wheelMiddle : wheelPlain) / 120;
    }
};

// A control record's window, id, owner and notification routine with its
// caller word.
template <class C, class Proc>
void bindControl(C* c, HWND window, int id, HWND owner, LONG_PTR callerWord, Proc proc)
{
    c->window = window;
    c->id = id;
    c->owner = owner;
    c->callerWord = callerWord;
    c->proc = proc;
}

// The client rectangle of a windowless instance placed at rect (all zero
// without one).
inline RECT instanceClient(const RECT* rect)
{
    RECT rc{0, 0, 0, 0};
    if (rect)
        rc = {0, 0, rect->right - rect->left, rect->bottom - rect->top};
    return rc;
}

}  // namespace controls
}  // namespace talunk

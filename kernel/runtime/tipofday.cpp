// tipofday.cpp - the tip-of-the-day dialog.
//
// Tips are consecutive strings of the caller's language instance; the
// record remembers which one comes next and whether to show tips at
// start-up.  The tip panel paints itself: a band with the light-bulb
// picture, "Did you know..." and the tip text.
#include <windows.h>
#include <string>
#include "talunk.h"
#include "kernelstate.h"

namespace talunk {
namespace {

// Runs a modal dialog that pages through a range of string resources and keeps its state in the
// caller's tYQTIPINFO. YqTipOfDay passes the record to tipProc, which stores it with the dialog
// and subclasses the tip panel with panelProc. showTip sets the panel's window text, and
// paintPanel reads that text back when it draws. WM_DESTROY undoes the subclassing and frees the
// picture, so the record can be used for another call. Stepping past the last tip returns to the
// first.
UINT nextTip(const tYQTIPINFO& tip, UINT n)
{
    return n + 1 > tip.last ? tip.first : n + 1;
}

void paintPanel(HWND panel, HDC target, const tYQTIPINFO& tip)
{
    RECT rc;
    GetClientRect(panel, &rc);
    const int w = rc.right, h = rc.bottom;
    HDC dc = CreateCompatibleDC(target);
    // Drawing goes to a memory bitmap and is copied over in one step to avoid flicker. If either
    // object cannot be made, dc becomes the target itself and the final copy is skipped.
    HBITMAP buffer = dc ? CreateCompatibleBitmap(target, w, h) : nullptr;
    HGDIOBJ oldBuffer = nullptr;
    if (buffer) {
        oldBuffer = SelectObject(dc, buffer);
    } else {  // drawn directly when no memory bitmap can be had
        if (dc)
            DeleteDC(dc);
        dc = target;
    }
    const int band = w / 8, quarter = h / 4;
    FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
    RECT bandRect{0, 0, band, h};
    FillRect(dc, &bandRect, GetSysColorBrush(COLOR_INACTIVECAPTION));
    HPEN shadow = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNSHADOW));
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNHIGHLIGHT));
    HGDIOBJ oldPen = SelectObject(dc, shadow);
    MoveToEx(dc, band, quarter, nullptr);
    LineTo(dc, w, quarter);
    // Shadow on the left and top, highlight on the right and bottom, give a sunken edge.
    MoveToEx(dc, 0, h - 1, nullptr);
    LineTo(dc, 0, 0);
    LineTo(dc, w, 0);
    SelectObject(dc, light);
    MoveToEx(dc, w - 1, 0, nullptr);
    LineTo(dc, w - 1, h - 1);
    // LineTo leaves out its end point, so the line runs to -1 to cover pixel 0.
    LineTo(dc, -1, h - 1);
    // A pen must not be selected in a DC when it is deleted, so the old one goes back first.
    SelectObject(dc, oldPen);
    DeleteObject(shadow);
    DeleteObject(light);

    if (tip.picture) {
        BITMAP bm;
        GetObjectA(tip.picture, sizeof(bm), &bm);
        HDC pic = CreateCompatibleDC(dc);
        HGDIOBJ oldPic = SelectObject(pic, tip.picture);
        // This recolours the loaded bitmap itself, not a copy. Its background takes the band's
        // colour, and later paints normally find it already matching.
        YqBitmapColorTranslate(pic, &bm, GetSysColor(COLOR_INACTIVECAPTION));
        BitBlt(dc, (band - bm.bmWidth) / 2, 16, bm.bmWidth, bm.bmHeight, pic, 0, 0, SRCCOPY);
        SelectObject(pic, oldPic);
        DeleteDC(pic);
    }

    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(134));
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    SetBkMode(dc, OPAQUE);
    std::string title = YqGetString(kernelState().language, 403);
    RECT titleRect{band + 8, 1, w - 9, quarter};
    DrawTextA(dc, title.c_str(), -1, &titleRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, YqGetUIFont(130));
    SetBkMode(dc, TRANSPARENT);
    char text[1024];
    // Up to 1023 characters of a tip are drawn; the rest is cut off.
    GetWindowTextA(panel, text, sizeof(text));
    RECT textRect{band + 8, quarter + 9, w - 9, h - 2};
    DrawTextA(dc, text, -1, &textRect, DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    SelectObject(dc, oldFont);

    if (dc != target) {
        BitBlt(target, 0, 0, w, h, dc, 0, 0, SRCCOPY);
        SelectObject(dc, oldBuffer);
        DeleteObject(buffer);
        DeleteDC(dc);
    }
}

LRESULT CALLBACK panelProc(HWND panel, UINT msg, WPARAM wParam, LPARAM lParam)
{
    tYQTIPINFO* tip = reinterpret_cast<tYQTIPINFO*>(GetWindowLongPtrA(panel, GWLP_USERDATA));
    // Without a record there is no original procedure to call, so the default one handles the
    // message.
    if (!tip)
        return DefWindowProcA(panel, msg, wParam, lParam);
    switch (msg) {
    case WM_ERASEBKGND:
        // paintPanel fills the whole client area, so erasing first would only cause flicker.
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(panel, &ps);
        paintPanel(panel, dc, *tip);
        EndPaint(panel, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:  // drawn into the caller's DC as on the screen
        paintPanel(panel, (HDC)wParam, *tip);
        return 0;
    case WM_SETTEXT: {
        // The original procedure must store the new text before the repaint, since paintPanel
        // fetches it from the window.
        LRESULT r = CallWindowProcA(tip->panelProc, panel, msg, wParam, lParam);
        InvalidateRect(panel, nullptr, FALSE);
        return r;
    }
    }
    return CallWindowProcA(tip->panelProc, panel, msg, wParam, lParam);
}

void showTip(HWND dlg, const tYQTIPINFO& tip)
{
    std::string text = YqGetString(tip.lang, tip.current);
    SetDlgItemTextA(dlg, YQTIP_ID_PANEL, text.c_str());
}

INT_PTR CALLBACK tipProc(HWND dlg, UINT msg, WPARAM wParam, LPARAM lParam)
{
    // Null until WM_INITDIALOG stores the record, and a dialog can receive messages before that.
    // The cases below test for it.
    tYQTIPINFO* tip = reinterpret_cast<tYQTIPINFO*>(GetWindowLongPtrA(dlg, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG: {
        tip = reinterpret_cast<tYQTIPINFO*>(lParam);
        SetWindowLongPtrA(dlg, DWLP_USER, (LONG_PTR)tip);
        YqWndCenter(dlg, nullptr, nullptr, 0x8001);
        CheckDlgButton(dlg, YQTIP_ID_STARTUP, tip->showAtStartup ? BST_CHECKED : BST_UNCHECKED);
        tip->picture = YqLoadBitmap(kernelState().language, MAKEINTRESOURCEA(401));
        if (HWND panel = GetDlgItem(dlg, YQTIP_ID_PANEL)) {
            // The record is attached before the procedure is swapped, because panelProc needs it
            // to reach the original procedure.
            SetWindowLongPtrA(panel, GWLP_USERDATA, (LONG_PTR)tip);
            tip->panelProc = (WNDPROC)SetWindowLongPtrA(panel, GWLP_WNDPROC, (LONG_PTR)panelProc);
        }
        // A position past the end starts over: with tips 1000 to 1009, 1010 becomes 1000.
        // YqTipOfDay has already raised one that is too low.
        if (tip->current > tip->last)
            tip->current = tip->first;
        showTip(dlg, *tip);
        return TRUE;
    }
    case WM_COMMAND:
        if (!tip)
            break;
        switch (LOWORD(wParam)) {
        case YQTIP_ID_NEXT:
            tip->current = nextTip(*tip, tip->current);
            showTip(dlg, *tip);
            return TRUE;
        case YQTIP_ID_STARTUP:
            tip->showAtStartup = IsDlgButtonChecked(dlg, YQTIP_ID_STARTUP) == BST_CHECKED;
            return TRUE;
        case YQTIP_ID_CLOSE:
        case IDOK:
        case IDCANCEL:
            EndDialog(dlg, LOWORD(wParam));
            return TRUE;
        }
        break;
    case WM_DESTROY:
        if (tip) {
            // The original procedure goes back before the record is detached, so the panel's
            // remaining messages do not depend on the record.
            if (HWND panel = GetDlgItem(dlg, YQTIP_ID_PANEL)) {
                if (tip->panelProc)
                    SetWindowLongPtrA(panel, GWLP_WNDPROC, (LONG_PTR)tip->panelProc);
                SetWindowLongPtrA(panel, GWLP_USERDATA, 0);
            }
            tip->panelProc = nullptr;
            if (tip->picture)
                DeleteObject(tip->picture);
            tip->picture = nullptr;
        }
        break;
    }
    return FALSE;
}

}  // namespace
}  // namespace talunk

using namespace talunk;

YQEXPORT UINT YQAPI YqTipOfDay(HWND owner, tYQTIPINFO* tip, BOOL force)
{
    // force shows the dialog even if the user has turned tips off; a null record returns 0 either
    // way.
    if (!tip || (!force && !tip->showAtStartup))
        return 0;
    if (tip->current < tip->first)
        tip->current = tip->first;
    YqDialogBoxParam(kernelState().language, MAKEINTRESOURCEA(402), owner, tipProc, (LPARAM)tip);
    // The record gets the wrapped position but the return value is not wrapped. Closing on tip
    // 1009 of 1000 to 1009 returns 1010 and stores 1000.
    const UINT after = tip->current + 1;
    tip->current = after > tip->last ? tip->first : after;
    return after;
}

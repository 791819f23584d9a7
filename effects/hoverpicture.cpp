// hoverpicture.cpp - a dialog's picture that lights up under the pointer:
// two bitmap resources recoloured in the 3-D colours, drawn where a
// placeholder control stood, swapped by a timer that watches the pointer.
#include <cstring>

#include "controls.h"
#include "controlset.h"

namespace corv {

namespace {

// Shows one of two recoloured bitmaps in a dialog, where a hidden placeholder control stood, and
// calls back on a click. HoverPicture_Init fills the caller's struct, takes its own copies of the
// bitmaps and starts a timer; HoverPicture_Message then turns timer and mouse messages into the
// over and pressed flags and invalidates the area. HoverPicture_Paint picks the bitmap and its
// offset from those flags alone. A struct of zeros is the idle state, which painting, messages and
// release all accept.
int tableEntries(const BITMAPINFOHEADER* h)
{
    int full = h->biBitCount <= 8 ? 1 << h->biBitCount : 0;
    return h->biClrUsed && int(h->biClrUsed) < full ? int(h->biClrUsed) : full;
}

HGLOBAL loadPicture(HINSTANCE module, const char* name)
{
    HRSRC res = FindResourceA(module, name, MAKEINTRESOURCEA(2));
    DWORD size = res ? SizeofResource(module, res) : 0;
    HGLOBAL mem = res ? LoadResource(module, res) : nullptr;
    const auto* src = mem ? static_cast<const BITMAPINFOHEADER*>(LockResource(mem)) : nullptr;
    // The order matters: the size must cover the header before biSize is read, and the header must
    // be valid before its colour count is used. Only the plain BITMAPINFOHEADER form passes.
    if (!src || size < sizeof(BITMAPINFOHEADER) || src->biSize != sizeof(BITMAPINFOHEADER) ||
        sizeof(BITMAPINFOHEADER) + tableEntries(src) * sizeof(RGBQUAD) > size)
        return nullptr;
    // Resource memory is read-only, so the colour table is changed in a copy, which the caller
    // must free with GlobalFree.
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* h = copy ? static_cast<BITMAPINFOHEADER*>(GlobalLock(copy)) : nullptr;
    if (!h) {
        if (copy)
            GlobalFree(copy);
        return nullptr;
    }
    memcpy(h, src, size);
    BYTE ramp[3][256];
    HoverPicture_Ramp(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE), ramp);
    Controls_RecolourByGrey(reinterpret_cast<RGBQUAD*>(h + 1), tableEntries(h), ramp);
    GlobalUnlock(copy);
    return copy;
}

bool pointerOver(const HoverPicture* h)
{
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(h->dialog, &p);
    return PtInRect(&h->place, p) != FALSE;
}

void redraw(HoverPicture* h)
{
    RECT r = h->place;
    // One pixel extra on each side, with the background erased, because a pressed picture leaves a
    // strip uncovered at the top and left.
    InflateRect(&r, 1, 1);
    InvalidateRect(h->dialog, &r, TRUE);
}

}  // namespace

void HoverPicture_Ramp(COLORREF shadow, COLORREF face, BYTE ramp[3][256])
{
    const int sh[3] = {GetRValue(shadow), GetGValue(shadow), GetBValue(shadow)};
    const int fc[3] = {GetRValue(face), GetGValue(face), GetBValue(face)};
    for (int c = 0; c < 3; ++c)
        for (int i = 0; i < 256; ++i) {
            int v;
            // Three straight pieces meet at 128 (shadow) and 192 (face). With shadow 128 and face
            // 192, grey 64 gives 64, 160 gives 128 + 64 * 32 / 64 = 160, and 255 gives 255.
            if (i <= 128)
                v = sh[c] * i / 128;
            else if (i <= 192)
                v = sh[c] + (fc[c] - sh[c]) * (i - 128) / 64;
            else
                v = fc[c] + (255 - fc[c]) * (i - 192) / 63;
            ramp[c][i] = BYTE(v);
        }
}

HRESULT HoverPicture_Init(HoverPicture* h, HWND dialog, int placeholderId, HINSTANCE module, const char* normal,
                          const char* hover, UINT_PTR timerId, void (*clicked)(HWND dialog))
{
    if (!h)
        return E_POINTER;
    // Overwrites any handles already in the struct, so a picture in use must go through
    // HoverPicture_Release before it is set up again.
    memset(h, 0, sizeof *h);
    HDC screen = GetDC(nullptr);
    int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
    ReleaseDC(nullptr, screen);
    if (bits <= 7)
        return E_NOTIMPL;
    h->placeholder = GetDlgItem(dialog, placeholderId);
    h->normal = loadPicture(module, normal);
    h->hover = loadPicture(module, hover);
    if (!h->placeholder || !h->normal || !h->hover) {
        // Frees whichever bitmap did load. The timer is not started yet, and the struct ends up
        // idle again.
        HoverPicture_Release(h);
        return E_FAIL;
    }
    h->dialog = dialog;
    h->clicked = clicked;
    GetWindowRect(h->placeholder, &h->place);
    // Treats the rectangle as two points, from screen to dialog client coordinates, which painting
    // and hit tests use. A left edge at 300 with the client area starting at 250 becomes 50.
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&h->place), 2);
    ShowWindow(h->placeholder, SW_HIDE);
    h->timer = SetTimer(dialog, timerId, 50, nullptr);
    redraw(h);
    return S_OK;
}

void HoverPicture_Release(HoverPicture* h)
{
    if (!h)
        return;
    // The timer needs the window handle, so it is stopped before the struct is cleared. Clearing
    // also makes a second release harmless.
    if (h->timer && h->dialog)
        KillTimer(h->dialog, h->timer);
    if (h->normal)
        GlobalFree(h->normal);
    if (h->hover)
        GlobalFree(h->hover);
    memset(h, 0, sizeof *h);
}

void HoverPicture_Paint(HoverPicture* h, HDC dc)
{
    if (!h || !h->normal || !h->hover)
        return;
    HGLOBAL picture = h->over ? h->hover : h->normal;
    auto* info = static_cast<BITMAPINFOHEADER*>(GlobalLock(picture));
    if (!info)
        return;
    const BYTE* bits = reinterpret_cast<const BYTE*>(info + 1) + tableEntries(info) * sizeof(RGBQUAD);
    int W = info->biWidth, H = info->biHeight < 0 ? -info->biHeight : info->biHeight;
    RECT r = h->place;
    // Pressed, the picture moves one pixel right and down and shrinks by as much, so its right and
    // bottom edges stay put: 32 by 32 is drawn as 31 by 31.
    int offset = h->pressed ? 1 : 0;
    SetStretchBltMode(dc, COLORONCOLOR);
    StretchDIBits(dc, r.left + offset, r.top + offset, r.right - r.left - offset, r.bottom - r.top - offset, 0, 0, W,
                  H, bits, reinterpret_cast<BITMAPINFO*>(info), DIB_RGB_COLORS, SRCCOPY);
    GlobalUnlock(picture);
    if (h->pressed) {
        RECT edge = h->place;
        DrawEdge(dc, &edge, BDR_SUNKENOUTER, BF_RECT);
    }
}

BOOL HoverPicture_Message(HoverPicture* h, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (!h || !h->dialog)
        return FALSE;
    switch (message) {
    case WM_TIMER: {
        if (wParam != h->timer)
            return FALSE;
        bool over = pointerOver(h);
        if (over != h->over) {
            h->over = over;
            // Leaving the picture cancels the press, so coming back with the button still down and
            // letting go is not a click.
            if (!over)
                h->pressed = false;
            redraw(h);
        }
        return TRUE;
    }
    case WM_SETCURSOR:
        if (reinterpret_cast<HWND>(wParam) != h->dialog || !pointerOver(h))
            return FALSE;
        SetCursor(Controls_GetCursor(105));
        return TRUE;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP: {
        // The casts to short keep the sign: under capture the pointer may be left of or above the
        // dialog, and 0xFFFB must read as -5, not 65531.
        POINT p{short(LOWORD(lParam)), short(HIWORD(lParam))};
        bool on = PtInRect(&h->place, p) != FALSE;
        if (message == WM_LBUTTONDOWN) {
            if (!on)
                return FALSE;
            h->pressed = true;
            SetCapture(h->dialog);
            redraw(h);
            return TRUE;
        }
        if (!h->pressed)
            return FALSE;
        h->pressed = false;
        if (GetCapture() == h->dialog)
            ReleaseCapture();
        redraw(h);
        // Called last, with the flags already reset, and h is not touched afterwards, so the
        // callback may release the picture.
        if (on && h->clicked)
            h->clicked(h->dialog);
        return TRUE;
    }
    }
    return FALSE;
}

}  // namespace corv

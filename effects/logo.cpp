// logo.cpp - the library's logo control: a picture in the shades of the
// 3-D colours that lights up under the pointer, sinks while pressed and
// tells its parent when it is clicked.
#include <windows.h>
#include <vfw.h>

#include <cstring>

#include "controls.h"
#include "controlset.h"

namespace corv {

namespace {

// Runs a child window that draws one of two recoloured bitmaps and posts LOGO_CLICKED to its
// parent after a left click. Each window keeps its own LogoState, made in WM_CREATE, held in the
// window's extra bytes and freed in WM_DESTROY. Mouse messages choose the look through setLook,
// which invalidates the window, and paint draws from that look. While the logo is lit, a timer
// watches for the pointer leaving, since no mouse message reports that. Logo_Register must run
// before a window is created, because the bitmaps are loaded from the module it stores.
enum Look { kNormal = 0, kHighlighted = 1, kPressed = 2 };
constexpr UINT_PTR kLogoTimer = 51;

struct LogoState {
    HWND window;
    HGLOBAL normal;
    HGLOBAL highlighted;
    HDRAWDIB drawDib;
    RECT client;
    HPEN edgePen;
    bool leftPressed;
    bool trueColor;
    UINT_PTR timer;
    int look;
};

HINSTANCE g_module = nullptr;

// Null until WM_CREATE has stored the state and again once WM_DESTROY has freed it.
LogoState* stateOf(HWND w) { return reinterpret_cast<LogoState*>(GetWindowLongPtrA(w, 0)); }

int tableEntries(const BITMAPINFOHEADER* h)
{
    int full = h->biBitCount == 1 ? 2 : h->biBitCount == 4 ? 16 : h->biBitCount == 8 ? 256 : 0;
    if (h->biClrUsed && int(h->biClrUsed) < full)
        return int(h->biClrUsed);
    return full;
}

// A movable copy of a bitmap resource with its colour table recoloured.
HGLOBAL loadImage(int id)
{
    HRSRC res = FindResourceA(g_module, MAKEINTRESOURCEA(id), MAKEINTRESOURCEA(2));
    if (!res)
        return nullptr;
    DWORD size = SizeofResource(g_module, res);
    HGLOBAL mem = LoadResource(g_module, res);
    const void* bits = mem ? LockResource(mem) : nullptr;
    if (!bits || size < sizeof(BITMAPINFOHEADER) ||
        static_cast<const BITMAPINFOHEADER*>(bits)->biSize != sizeof(BITMAPINFOHEADER))
        return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, size);
    void* p = copy ? GlobalLock(copy) : nullptr;
    if (!p) {
        if (copy)
            GlobalFree(copy);
        return nullptr;
    }
    memcpy(p, bits, size);
    auto* h = static_cast<BITMAPINFOHEADER*>(p);
    BYTE ramp[3][256];
    Logo_Ramp(GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNFACE), ramp);
    int n = tableEntries(h);
    // A table that would run past the end of the resource is left in its own colours.
    if (sizeof(BITMAPINFOHEADER) + n * sizeof(RGBQUAD) <= size)
        Controls_RecolourByGrey(reinterpret_cast<RGBQUAD*>(h + 1), n, ramp);
    GlobalUnlock(copy);
    return copy;
}

void drawImage(LogoState* s, HDC dc, HGLOBAL image, int at)
{
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(image));
    if (!h)
        return;
    // The pixels follow the colour table, so this count must match the one used for recolouring;
    // at 8 bits with a full table they start 1024 bytes after the header.
    BYTE* bits = reinterpret_cast<BYTE*>(h + 1) + tableEntries(h) * sizeof(RGBQUAD);
    int H = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    DrawDibDraw(s->drawDib, dc, at, at, h->biWidth, H, h, bits, 0, 0, h->biWidth, H, DDF_BACKGROUNDPAL);
    GlobalUnlock(image);
}

void paint(LogoState* s, HDC dc)
{
    HGLOBAL image = s->look == kNormal ? s->normal : s->highlighted;
    // Without both bitmaps and the DrawDib handle the control still works, as a plain white area.
    if (!s->normal || !s->highlighted || !s->drawDib) {
        FillRect(dc, &s->client, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        return;
    }
    bool pressed = s->look == kPressed;
    // One pixel further right and down makes the picture sink. The edge lines then switch sides:
    // left and top when pressed, right and bottom otherwise.
    drawImage(s, dc, image, pressed ? 4 : 3);
    if (!s->edgePen)
        return;
    auto* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(image));
    int W = h ? h->biWidth : 0, H = h ? (h->biHeight < 0 ? -h->biHeight : h->biHeight) : 0;
    if (h)
        GlobalUnlock(image);
    HGDIOBJ old = SelectObject(dc, s->edgePen);
    if (pressed) {
        MoveToEx(dc, 3, 4 + H, nullptr);
        LineTo(dc, 3, 3);
        LineTo(dc, 4 + W, 3);
        RECT r = s->client;
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    } else {
        MoveToEx(dc, 4 + W, 3, nullptr);
        LineTo(dc, 4 + W, 4 + H);
        LineTo(dc, 3, 4 + H);
        // The hollow brush lets Rectangle draw only the frame; a filled one would cover the
        // picture.
        HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
        Rectangle(dc, s->client.left, s->client.top, s->client.right, s->client.bottom);
        SelectObject(dc, oldBrush);
    }
    // The pen must leave the DC, or DeleteObject could not free it in WM_DESTROY.
    SelectObject(dc, old);
}

void setLook(LogoState* s, int look)
{
    // Repeated mouse moves and timer ticks with the same look cause no repaint.
    if (s->look == look)
        return;
    s->look = look;
    InvalidateRect(s->window, nullptr, FALSE);
}

void startTimer(LogoState* s)
{
    if (!s->timer)
        s->timer = SetTimer(s->window, kLogoTimer, 130, nullptr);
}

void stopTimer(LogoState* s)
{
    if (s->timer)
        KillTimer(s->window, kLogoTimer);
    s->timer = 0;
}

bool pointerInside(LogoState* s)
{
    // Asks for the current pointer position instead of using a message's, so it also serves the
    // timer, which carries no coordinates.
    POINT p;
    GetCursorPos(&p);
    ScreenToClient(s->window, &p);
    return PtInRect(&s->client, p) != FALSE;
}

LRESULT CALLBACK logoProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    LogoState* s = stateOf(w);
    if (msg == WM_CREATE) {
        HDC screen = GetDC(nullptr);
        int bits = GetDeviceCaps(screen, BITSPIXEL) * GetDeviceCaps(screen, PLANES);
        ReleaseDC(nullptr, screen);
        // Returning -1 makes window creation fail. No state is stored at that point, so the
        // messages that follow get default handling.
        if (bits < 8)
            return -1;
        // LPTR clears the memory, so the logo starts as kNormal, with no timer and no button held.
        s = static_cast<LogoState*>(LocalAlloc(LPTR, sizeof(LogoState)));
        if (!s)
            return -1;
        s->window = w;
        s->trueColor = true;
        s->drawDib = DrawDibOpen();
        s->normal = loadImage(113);
        s->highlighted = loadImage(114);
        s->edgePen = CreatePen(PS_SOLID, 2, GetSysColor(COLOR_BTNFACE));
        GetClientRect(w, &s->client);
        SetWindowLongPtrA(w, 0, reinterpret_cast<LONG_PTR>(s));
        return 0;
    }
    if (!s)
        return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY:
        stopTimer(s);
        if (s->drawDib)
            DrawDibClose(s->drawDib);
        if (s->normal)
            GlobalFree(s->normal);
        if (s->highlighted)
            GlobalFree(s->highlighted);
        if (s->edgePen && s->trueColor)
            DeleteObject(s->edgePen);
        SetWindowLongPtrA(w, 0, 0);
        LocalFree(s);
        break;
    case WM_SIZE:
        GetClientRect(w, &s->client);
        break;
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return Controls_PaintMessage(w, msg, wp, [&](HDC dc, bool) { paint(s, dc); });
    case WM_SETCURSOR:
        SetCursor(Controls_GetCursor(105));
        return 1;
    case WM_ERASEBKGND:
        return 0;
    case WM_MOUSEMOVE:
        // Acts only on entry, when the look is still normal. If the left button went down on the
        // logo and is still held, coming back shows it pressed again, because leaving resets the
        // look but keeps leftPressed.
        if (s->look == kNormal && pointerInside(s)) {
            setLook(s, (wp & MK_LBUTTON) && s->leftPressed ? kPressed : kHighlighted);
            startTimer(s);
        }
        return 0;
    case WM_LBUTTONDOWN:
        SetCapture(w);
        s->leftPressed = true;
        setLook(s, kPressed);
        startTimer(s);
        break;
    case WM_LBUTTONUP: {
        bool wasLeft = s->leftPressed;
        if (GetCapture() == w)
            ReleaseCapture();
        if (pointerInside(s)) {
            setLook(s, kHighlighted);
            // Needs both a press that began here and a release inside; dragging off and letting go
            // outside sends nothing. It is posted, so the parent handles it after this message is
            // finished.
            if (wasLeft)
                PostMessageA(GetParent(w), LOGO_CLICKED, 0, 0);
        } else {
            setLook(s, kNormal);
        }
        s->leftPressed = false;
        break;
    }
    case WM_RBUTTONDOWN:
        SetCapture(w);
        // The right button only lights the logo up and never notifies the parent.
        setLook(s, kHighlighted);
        startTimer(s);
        break;
    case WM_RBUTTONUP: {
        if (GetCapture() == w)
            ReleaseCapture();
        POINT p;
        GetCursorPos(&p);
        // WindowFromPoint also notices another window lying over the logo, which a test against
        // the client rectangle would miss.
        setLook(s, WindowFromPoint(p) == w ? kHighlighted : kNormal);
        break;
    }
    case WM_TIMER:
        if (wp == kLogoTimer) {
            // When no window of this thread has the focus, a held press is forgotten, so a later
            // return does not show as pressed or count as a click.
            if (!GetFocus())
                s->leftPressed = false;
            HWND capture = GetCapture();
            // The timer goes on while the pointer is inside and no other window holds the capture.
            // Otherwise the logo goes dark and the timer stops until the next entry or press.
            if (pointerInside(s) && (!capture || capture == w))
                return 0;
            if (s->look != kNormal)
                setLook(s, kNormal);
            stopTimer(s);
        }
        return 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

const ControlClassEntry kEntry(kLogoClass, Logo_Register, Logo_Unregister);

}  // namespace

// Fills all 256 entries: black to shadow below 128, shadow to face up to 192, then face to white.
// With shadow 128 and face 192, entry 127 is 128 * 127 / 129 = 126 and entry 254 is 192 + 63 * 62
// / 64 = 253.
void Logo_Ramp(COLORREF shadow, COLORREF face, BYTE ramp[3][256])
{
    const int sh[3] = {GetRValue(shadow), GetGValue(shadow), GetBValue(shadow)};
    const int fc[3] = {GetRValue(face), GetGValue(face), GetBValue(face)};
    for (int c = 0; c < 3; ++c) {
        ramp[c][0] = 0;
        for (int i = 1; i <= 127; ++i)
            ramp[c][i] = BYTE(sh[c] * i / 129);
        for (int k = 0; k <= 64; ++k)
            ramp[c][128 + k] = BYTE(sh[c] + (fc[c] - sh[c]) * k / 65);
        for (int k = 1; k <= 62; ++k)
            ramp[c][192 + k] = BYTE(fc[c] + (255 - fc[c]) * k / 64);
        // Must come after the shadow-to-face loop, whose last step falls just short of the face
        // colour: 128 + 64 * 64 / 65 = 191 instead of 192.
        ramp[c][192] = BYTE(fc[c]);
        ramp[c][255] = 255;
    }
}

BOOL Logo_Register(HINSTANCE module, const char* className)
{
    // loadImage reads this when a window is created, so it is set before the class exists.
    g_module = module;
    return Controls_RegisterClass(module, className, logoProc, 1, COLOR_WINDOW);
}

void Logo_Unregister(HINSTANCE module, const char* className) { UnregisterClassA(className, module); }

}  // namespace corv

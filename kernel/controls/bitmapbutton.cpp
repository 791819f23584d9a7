// bitmapbutton.cpp - the self-drawn push button: the raised button or a
// thinner look, with a text, a bitmap, or both side by side, chosen by its
// window text; it clicks like a system push button.
#include "controlkit.h"
#include <string.h>

namespace talunk {
namespace controls {
namespace {

// Runs a push button window class that does its own drawing, pressing and clicking. Messages
// change one Button record kept in the window's user data and invalidate the window; painting then
// draws the whole button from that record and the window text. The text is parsed when it is set,
// to load the bitmap it names, and again at each paint, to place text and bitmap. A press by mouse
// or space sets pressed, and its release posts BN_CLICKED to the parent.
constexpr DWORD kNoDefaultFrame = 0x0100, kBands = 0x0200, kCallerBitmap = 0x0400, kSquare = 0x0800,
                kOneBand = 0x1000, kTwoImages = 0x2000, kNoFocus = 0x4000, kStretchBitmap = 0x8000;
constexpr DWORD kThin = kBands | kSquare | kOneBand;

// Allocated zero-filled with LocalAlloc, so no constructor runs: a field added here starts as zero
// and must not rely on an initialiser.
struct Button {
    // The style at WM_CREATE, kept because BM_SETSTYLE replaces the low 16 bits of the window
    // style, where the look flags from 0x0100 to 0x8000 also lie.
    DWORD creationStyle;
    HWND window;
    LONG pressed;
    HFONT font;
    HBITMAP bitmap;
    bool ownsBitmap;  // loaded by the button, or handed over without 0x0400
};

Button* buttonOf(HWND w) { return (Button*)GetWindowLongPtrA(w, GWLP_USERDATA); }

// What a window text shows: a text at a place ('C' centred, or L R T B)
// and the name of a bitmap.
struct Content {
    char text[84] = "";
    char place = 'C';
    // Points into storage of the same Content, so a copied Content would still point at the first
    // one's buffer.
    const char* bitmapName = nullptr;
    char storage[84] = "";
};

// Works on a copy cut to 80 characters. "#OPEN" gives only the bitmap OPEN; "&O#OPEN" gives the
// same, and the O is not drawn; "@ROpen#DISK" gives the text Open at the right and the bitmap
// DISK. Text without such a start is shown centred.
void parseContent(const char* all, Content& c)
{
    strncpy(c.storage, all, 80);
    c.storage[80] = 0;
    char* s = c.storage;
    if (s[0] == '#') {
        c.bitmapName = s + 1;
        return;
    }
    if (s[0] == '&' && s[1] && s[2] == '#') {
        c.bitmapName = s + 3;
        return;
    }
    if (s[0] == '@') {
        char* body = s + 1;
        const char p = (char)(body[0] & ~0x20);
        if (p == 'L' || p == 'R' || p == 'T' || p == 'B') {
            c.place = p;
            ++body;
        } else {
            // The first letter belongs to the text here: "@Open#DISK" shows Open at the left,
            // whereas "@Left#DISK" gives its L to the place and shows eft.
            c.place = 'L';
        }
        char* hash = strchr(body, '#');
        if (!hash)
            return;  // an "@" text without a bitmap shows nothing
        *hash = 0;
        c.bitmapName = hash + 1;
        strcpy(c.text, body);
        return;
    }
    strcpy(c.text, s);
}

void dropBitmap(Button* b)
{
    if (b->bitmap && b->ownsBitmap)
        DeleteObject(b->bitmap);
    b->bitmap = nullptr;
    b->ownsBitmap = false;
}

// The old bitmap goes first, so a failed load leaves the button without one. A null module means
// the instance that created the window.
bool loadBitmap(Button* b, HINSTANCE module, LPCSTR name)
{
    dropBitmap(b);
    if (!module)
        module = (HINSTANCE)GetWindowLongPtrA(b->window, GWLP_HINSTANCE);
    // A bitmap the button loads is its own, whatever the style says.
    b->bitmap = LoadBitmapA(module, name);
    b->ownsBitmap = b->bitmap != nullptr;
    return b->bitmap != nullptr;
}

// Also drops a bitmap set by YQBTN_SETBITMAP, since the new text decides afresh. A bare "#" has an
// empty name and loads nothing.
void loadFromText(Button* b, const char* text)
{
    Content c;
    parseContent(text ? text : "", c);
    if (c.bitmapName && c.bitmapName[0])
        loadBitmap(b, nullptr, c.bitmapName);
    else
        dropBitmap(b);
}

// A size larger than the room sticks out on both sides: from 0 to 10 with size 16 starts at -3.
int centred(int from, int to, int size) { return from + (to - from - size) / 2; }

// Places text and bitmap inside face, moved by dx and dy when the button is pressed. The text is
// laid out first because a bitmap above or below takes the height it leaves. SaveDC and RestoreDC
// undo the clip, font and colours, so paintFace can go on with its DC.
void drawContent(Button* b, HDC dc, const RECT& face, int dx, int dy, bool focusAroundText)
{
    const DWORD look = b->creationStyle;
    const bool enabled = IsWindowEnabled(b->window) != FALSE;
    char all[84] = "";
    GetWindowTextA(b->window, all, 81);
    Content c;
    parseContent(all, c);
    const int saved = SaveDC(dc);
    // Clips to the face before the shift, so moved content cannot run over the edges already
    // drawn.
    IntersectClipRect(dc, face.left, face.top, face.right, face.bottom);
    if (b->font)
        SelectObject(dc, b->font);
    RECT area = face;
    OffsetRect(&area, dx, dy);

    // The text, measured without its marks.
    RECT text{0, 0, 0, 0};
    const bool hasText = c.text[0] != 0;
    if (hasText) {
        DrawTextA(dc, c.text, -1, &text, DT_CALCRECT | DT_SINGLELINE);
        const int w = text.right, h = text.bottom;
        int x = centred(area.left, area.right, w), y = centred(area.top, area.bottom, h);
        switch (c.place) {
        case 'L': x = area.left + 3; break;
        case 'R': x = area.right - 4 - w; break;
        case 'T': y = area.top + 1; break;
        case 'B': y = area.bottom - 2 - h; break;
        }
        SetRect(&text, x, y, x + w, y + h);
        SetBkMode(dc, TRANSPARENT);
        if (enabled) {
            SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
            RECT r = text;
            DrawTextA(dc, c.text, -1, &r, DT_SINGLELINE | DT_NOCLIP);
            if (focusAroundText && GetFocus() == b->window) {
                RECT f = text;
                InflateRect(&f, 1, 1);
                DrawFocusRect(dc, &f);
            }
        } else {
            char plain[84];
            int n = 0;
            // The grey text is drawn without handling & marks, so they are taken out here: "&Open"
            // becomes Open, "A && B" becomes A & B, and a lone & at the end stays.
            for (const char* p = c.text; *p; ++p) {
                if (*p == '&' && p[1]) {
                    ++p;
                }
                plain[n++] = *p;
            }
            plain[n] = 0;
            drawGrayText(dc, text.left, text.top, plain, n);
        }
    }

    BITMAP info{};
    if (b->bitmap && GetObjectA(b->bitmap, sizeof info, &info)) {
        // With 0x2000 the bitmap holds two pictures side by side: the left half for the enabled
        // button, the right half for the disabled one.
        const int w = (look & kTwoImages) ? info.bmWidth / 2 : info.bmWidth, h = info.bmHeight;
        RECT dest;
        int x = centred(area.left, area.right, w), y = centred(area.top, area.bottom, h);
        if (hasText) {
            switch (c.place) {
            case 'R': x = area.left + 3; break;
            case 'L': x = area.right - 4 - w; break;
            case 'T': y = centred(text.bottom, area.bottom, h); break;
            case 'B': y = centred(area.top, text.top, h); break;
            }
        }
        SetRect(&dest, x, y, x + w, y + h);
        if (!hasText && (look & kStretchBitmap))
            dest = area;
        const bool right = !enabled && (look & kTwoImages);
        const COLORREF face3d = GetSysColor(COLOR_BTNFACE);
        // A disabled button with two pictures is drawn as if enabled, because its right half
        // already is the disabled look; with one picture the checkerboard is used.
        drawBitmapLook(dc, dest, b->bitmap, right ? w : 0, w, enabled || right, &face3d);
    }
    RestoreDC(dc, saved);
}

// Without corners each line is cut by one pixel at both ends, so the corner pixels keep the
// background and the frame looks rounded.
void frameLines(HDC dc, const RECT& r, COLORREF c, bool corners)
{
    const int cut = corners ? 0 : 1;
    hLine(dc, r.left + cut, r.right - cut, r.top, c);
    hLine(dc, r.left + cut, r.right - cut, r.bottom - 1, c);
    vLine(dc, r.left, r.top + cut, r.bottom - cut, c);
    vLine(dc, r.right - 1, r.top + cut, r.bottom - cut, c);
}

void dottedRow(HDC dc, int x0, int x1, int y, COLORREF c)
{
    for (int x = x0; x < x1; x += 2)
        SetPixel(dc, x, y, c);
}

// Draws from the outside in: background, frame, edges, face, then content and focus. The button
// type comes from the current window style, which BM_SETSTYLE can change, while the look stays as
// created.
void paintFace(Button* b, HDC dc, const RECT& client)
{
    const DWORD look = b->creationStyle;
    const DWORD type = (DWORD)GetWindowLongA(b->window, GWL_STYLE) & 0xFF;
    HBRUSH brush = (HBRUSH)SendMessageA(GetParent(b->window), WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)b->window);
    FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_BTNFACE));
    if (type > 1)
        return;
    const COLORREF frame = GetSysColor(COLOR_WINDOWFRAME), light = GetSysColor(COLOR_BTNHIGHLIGHT),
                   shadow = GetSysColor(COLOR_BTNSHADOW);
    const bool thickDefault = type == 1 && !(look & kNoDefaultFrame) && !(look & kNoFocus);
    const bool focused = GetFocus() == b->window;
    RECT face = client;
    if (!(look & kThin)) {
        if (thickDefault) {
            frameLines(dc, face, frame, true);
            InflateRect(&face, -1, -1);
        }
        int d = 0;
        if (!b->pressed) {
            hLine(dc, face.left, face.right, face.bottom - 1, frame);
            vLine(dc, face.right - 1, face.top, face.bottom, frame);
            hLine(dc, face.left, face.right - 1, face.top, light);
            vLine(dc, face.left, face.top, face.bottom - 1, light);
            hLine(dc, face.left + 1, face.right - 1, face.bottom - 2, shadow);
            vLine(dc, face.right - 2, face.top + 1, face.bottom - 1, shadow);
            // The unpressed edge takes one pixel at the left and top and two at the right and
            // bottom: without the default frame, a client of 75 by 23 leaves a face from 1,1 to
            // 73,21.
            face = RECT{face.left + 1, face.top + 1, face.right - 2, face.bottom - 2};
        } else {
            frameLines(dc, face, shadow, true);
            InflateRect(&face, -1, -1);
            d = 1;
        }
        fillRect(dc, face, COLOR_BTNFACE);
        drawContent(b, dc, face, d, d, false);
        if (focused && !(look & kNoFocus)) {
            RECT f = face;
            InflateRect(&f, -1, -1);
            DrawFocusRect(dc, &f);
        }
        return;
    }
    const int thickness = thickDefault ? 2 : 1;
    for (int i = 0; i < thickness; ++i) {
        RECT r = client;
        InflateRect(&r, -i, -i);
        frameLines(dc, r, frame, (look & kSquare) != 0);
    }
    InflateRect(&face, -thickness, -thickness);
    fillRect(dc, face, COLOR_BTNFACE);
    const int bands = (look & kOneBand) ? 1 : 2;
    int dx = 0, dy = 0;
    if (!(look & kBands)) {
        if (!b->pressed) {
            for (int k = 0; k < bands; ++k) {
                hLine(dc, face.left + k, face.right - k, face.top + k, light);
                vLine(dc, face.left + k, face.top + k, face.bottom - k, light);
                hLine(dc, face.left + k, face.right - k, face.bottom - 1 - k, shadow);
                vLine(dc, face.right - 1 - k, face.top + k, face.bottom - k, shadow);
            }
        } else {
            hLine(dc, face.left, face.right, face.top, shadow);
            vLine(dc, face.left, face.top, face.bottom, shadow);
            dx = bands == 1 ? 2 : 4;
            dy = bands == 1 ? 1 : 2;
        }
    } else {
        int top = face.top;
        if (!b->pressed) {
            for (int k = 0; k < bands; ++k) {
                hLine(dc, face.left, face.right, face.top + k, light);
                hLine(dc, face.left, face.right, face.bottom - 1 - k, shadow);
            }
        } else {
            hLine(dc, face.left, face.right, face.top, shadow);
            hLine(dc, face.left, face.right, face.top + 1, light);
            // The shadow line pushes the light bands down by one: with two bands they lie at rows
            // 1 and 2 of the face and the dots at row 3, against rows 0, 1 and 2 when not pressed.
            top += 1;
            for (int k = 1; k < bands; ++k) {
                hLine(dc, face.left, face.right, top + k, light);
                hLine(dc, face.left, face.right, face.bottom - k, shadow);
            }
        }
        dottedRow(dc, face.left, face.right, top + bands, light);
        dottedRow(dc, face.left + 1, face.right, face.bottom - 1 - bands, shadow);
    }
    // Keeps the content in place when the default frame comes or goes: a frame of 2 without inset
    // and a frame of 1 with an inset of 1 both leave it 2 pixels inside the client.
    RECT content = face;
    if (!(look & kNoFocus) && !thickDefault)
        InflateRect(&content, -1, -1);
    drawContent(b, dc, content, dx, dy, !(look & kNoFocus));
    if ((look & kTwoImages) && !(look & kNoFocus) && focused) {
        RECT f = face;
        InflateRect(&f, -1, -1);
        DrawFocusRect(dc, &f);
    }
}

void paintButton(Button* b, HDC target)
{
    RECT client;
    GetClientRect(b->window, &client);
    paintBuffered(target, client.right, client.bottom, [&](HDC dc) { paintFace(b, dc, client); });
}

// Repaints only on a change, so mouse moves and repeated key-downs that keep the state cause no
// redraw.
void setPressed(Button* b, bool on)
{
    if ((b->pressed != 0) == on)
        return;
    b->pressed = on ? 1 : 0;
    InvalidateRect(b->window, nullptr, FALSE);
}

// Posted, not sent, so the parent acts on the click after the button has finished the current
// message.
void click(Button* b)
{
    PostMessageA(GetParent(b->window), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(b->window), BN_CLICKED),
                 (LPARAM)b->window);
}

// The end of a press by the mouse (or a cancelled mode): clicks when the
// button was pressed.
void releaseMouse(Button* b)
{
    // Without the capture no mouse press is under way, and a press by the space key is left alone.
    if (GetCapture() != b->window)
        return;
    ReleaseCapture();
    if (b->pressed) {
        setPressed(b, false);
        click(b);
    }
}

LRESULT CALLBACK buttonProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    Button* b = buttonOf(w);
    switch (msg) {
    case WM_CREATE: {
        b = (Button*)LocalAlloc(LPTR, sizeof(Button));
        if (!b)
            return -1;
        const CREATESTRUCTA* cs = (const CREATESTRUCTA*)lp;
        b->creationStyle = (DWORD)cs->style;
        b->window = w;
        SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)b);
        // The record must hold the window handle by now: loadBitmap reads the instance from it.
        loadFromText(b, cs->lpszName);
        // Goes straight to DefWindowProc, because WM_SETTEXT sent to the window itself would load
        // the bitmap a second time.
        DefWindowProcA(w, WM_SETTEXT, 0, (LPARAM)(cs->lpszName ? cs->lpszName : ""));
        return 0;
    }
    case WM_NCDESTROY:
        if (b) {
            dropBitmap(b);
            // Cleared before the record is freed, so a later message finds null instead of freed
            // memory.
            SetWindowLongPtrA(w, GWLP_USERDATA, 0);
            LocalFree(b);
        }
        break;
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
    case WM_ENABLE: InvalidateRect(w, nullptr, FALSE); return 0;
    case WM_SETTEXT:
        if (b) {
            loadFromText(b, (const char*)lp);
            InvalidateRect(w, nullptr, FALSE);
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (b)
            paintButton(b, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (b)
            paintButton(b, (HDC)wp);
        return 0;
    case WM_CANCELMODE:
        if (b)
            releaseMouse(b);
        return 0;
    // paintFace fills the whole client, so erasing first would only add flicker.
    case WM_ERASEBKGND: return 0;
    case WM_SETFONT:
        if (b)
            b->font = (HFONT)wp;
        if (LOWORD(lp))
            InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return b ? (LRESULT)b->font : 0;
    // These codes tell the dialog manager which buttons can carry the default state, which it
    // moves with BM_SETSTYLE.
    case WM_GETDLGCODE: {
        const DWORD type = (DWORD)GetWindowLongA(w, GWL_STYLE) & 0xFF;
        return type == 0 ? DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON
                         : (type == 1 ? DLGC_BUTTON | DLGC_DEFPUSHBUTTON : DLGC_BUTTON);
    }
    case BM_GETSTATE:
        return b ? (b->pressed ? BST_PUSHED : 0) | (GetFocus() == w ? BST_FOCUS : 0) : 0;
    case BM_SETSTATE:
        if (b)
            setPressed(b, wp != 0);
        return 0;
    case BM_SETSTYLE: {
        const DWORD style = (DWORD)GetWindowLongA(w, GWL_STYLE);
        SetWindowLongA(w, GWL_STYLE, (LONG)((style & 0xFFFF0000u) | (wp & 0xFFFF)));
        if (LOWORD(lp))
            InvalidateRect(w, nullptr, FALSE);
        return 0;
    }
    case WM_KEYDOWN:
        if (b && wp == VK_SPACE && IsWindowEnabled(w))
            setPressed(b, true);
        return 0;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        // Clicks only while pressed, so a space whose key-down went to another window does
        // nothing.
        if (b && wp == VK_SPACE && IsWindowEnabled(w) && b->pressed) {
            setPressed(b, false);
            click(b);
        }
        return msg == WM_KEYUP ? 0 : DefWindowProcA(w, msg, wp, lp);
    case WM_MOUSEMOVE:
        if (b && GetCapture() == w) {
            RECT client;
            GetClientRect(w, &client);
            // With the capture the pointer may be left of or above the window; the short casts
            // turn 0xFFFB into -5 instead of 65531.
            const POINT p{(short)LOWORD(lp), (short)HIWORD(lp)};
            // Dragging off the button lifts it and dragging back presses it again, so letting go
            // outside gives no click.
            setPressed(b, PtInRect(&client, p) != FALSE);
        }
        return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        if (b && IsWindowEnabled(w) && GetCapture() != w) {
            setPressed(b, true);
            SetCapture(w);
            if (!(b->creationStyle & kNoFocus))
                SetFocus(w);
        }
        return 0;
    case WM_LBUTTONUP:
        if (b)
            releaseMouse(b);
        return 0;
    case YQBTN_LOADBITMAP: {
        if (!b)
            return 0;
        const bool loaded = loadBitmap(b, (HINSTANCE)wp, (LPCSTR)lp);
        InvalidateRect(w, nullptr, FALSE);
        return loaded ? 1 : 0;
    }
    case YQBTN_SETBITMAP: {
        if (!b)
            return 0;
        HBITMAP previous = b->bitmap;
        const bool kept = (b->creationStyle & kCallerBitmap) != 0;
        // With 0x0400 the previous handle goes back to the caller, even one the button loaded
        // itself, and is not deleted here. Without it the button deletes the old bitmap, takes
        // over the new one and returns 0.
        if (previous && !kept && b->ownsBitmap)
            DeleteObject(previous);
        b->bitmap = (HBITMAP)lp;
        b->ownsBitmap = b->bitmap && !kept;
        if (wp)
            InvalidateRect(w, nullptr, FALSE);
        return kept ? (LRESULT)previous : 0;
    }
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

bool registerBitmapButton(HINSTANCE instance)
{
    if (!registerClassOf(instance, YQKRN_BUTTON_CLASS, buttonProc, CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW,
                         sizeof(LONG_PTR), (HBRUSH)(COLOR_BTNFACE + 1)))
        return false;
    // Held only once the class exists. The counterpart lets go only when UnregisterClass succeeds,
    // since it fails while windows of the class are left, and those may still paint with the
    // brush.
    holdChecker(true);
    return true;
}

void unregisterBitmapButton(HINSTANCE instance)
{
    if (UnregisterClassA(YQKRN_BUTTON_CLASS, instance))
        holdChecker(false);
}

}  // namespace controls
}  // namespace talunk

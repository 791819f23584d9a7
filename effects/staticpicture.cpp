// staticpicture.cpp - the library's static control: its window text, a
// device bitmap or a packed DIB, fitted by its style, greyed when disabled.
#include <windows.h>
#include <vfw.h>

#include <cstring>

#include "controls.h"
#include "controlset.h"

namespace corv {

namespace {

// Shows one thing at a time in a window, a DIB before a bitmap before the window text, and owns
// the picture it shows. staticProc keeps a StaticState per window; setting a picture by message or
// by a "#name" text first frees the old one and then invalidates, so the drawing happens in the
// next WM_PAINT. There paint chooses between an off-screen buffer and the target, and paintAll
// fills the background, draws the frame, clips and hands over to the painter for the content. The
// brush for disabled bitmaps is shared by all windows, from Static_Register to Static_Unregister.
struct StaticState {
    HWND window;
    HBITMAP bitmap;
    HFONT font;
    HDRAWDIB drawDib;
    BITMAPINFOHEADER* dib;
    HPALETTE palette;
};

HBRUSH g_checker = nullptr;

// The state sits in the second pointer-sized slot of the window bytes, so the class must reserve
// at least two.
StaticState* stateOf(HWND w) { return reinterpret_cast<StaticState*>(GetWindowLongPtrA(w, sizeof(LONG_PTR))); }

// The palette is made from the DIB's colour table and goes with it; the DrawDib handle stays for
// the next DIB.
void freeDib(StaticState* s)
{
    if (s->dib)
        LocalFree(s->dib);
    s->dib = nullptr;
    if (s->palette)
        DeleteObject(s->palette);
    s->palette = nullptr;
}

void freeBitmap(StaticState* s)
{
    if (s->bitmap)
        DeleteObject(s->bitmap);
    s->bitmap = nullptr;
}

int colourCount(const BITMAPINFOHEADER* h)
{
    // A count in the header wins; otherwise 4 bits give 16 colours, 8 bits 256, and deeper formats
    // have no table.
    if (h->biClrUsed)
        return int(h->biClrUsed);
    return h->biBitCount <= 8 ? 1 << h->biBitCount : 0;
}

DWORD imageSize(const BITMAPINFOHEADER* h)
{
    // Rows are padded to four bytes: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8 units,
    // hence 32 bytes. A negative height marks a top-down image and counts by its size.
    DWORD row = ((DWORD(h->biWidth) * h->biBitCount + 31) / 32) * 4;
    LONG height = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    return row * DWORD(height);
}

BOOL setDib(StaticState* s, BITMAPINFOHEADER* given)
{
    // The old picture goes before the new one is checked, so a refused DIB also leaves the control
    // without a picture.
    freeBitmap(s);
    freeDib(s);
    if (!given || given->biSize != sizeof(BITMAPINFOHEADER) || given->biWidth <= 0 || given->biHeight == 0 ||
        given->biBitCount == 0 || given->biBitCount > 32 || given->biWidth > 32768 || given->biHeight > 32768 ||
        given->biHeight < -32768)
        return FALSE;
    if (!s->drawDib)
        s->drawDib = DrawDibOpen();
    else
        DrawDibEnd(s->drawDib);
    // The defaults are written into the caller's header, so its memory must be writable. They are
    // needed for the size of the copy below.
    if (given->biClrUsed == 0 && given->biBitCount <= 8)
        given->biClrUsed = DWORD(1) << given->biBitCount;
    if (given->biSizeImage == 0)
        given->biSizeImage = imageSize(given);
    int colours = colourCount(given);
    size_t bytes = sizeof(BITMAPINFOHEADER) + size_t(colours) * sizeof(RGBQUAD) + given->biSizeImage;
    s->dib = static_cast<BITMAPINFOHEADER*>(LocalAlloc(LMEM_FIXED, bytes));
    if (!s->dib)
        return FALSE;
    // Header, colour table and pixels must follow each other without a gap. The control keeps its
    // own copy, so the caller may free the original afterwards.
    memcpy(s->dib, given, bytes);
    if (colours > 0) {
        auto* lp = static_cast<LOGPALETTE*>(LocalAlloc(LPTR, sizeof(LOGPALETTE) + colours * sizeof(PALETTEENTRY)));
        if (lp) {
            lp->palVersion = 0x300;
            lp->palNumEntries = WORD(colours);
            const RGBQUAD* q = reinterpret_cast<const RGBQUAD*>(s->dib + 1);
            // The palette wants red first while RGBQUAD stores blue first, so the entries are
            // converted one by one. If the palette cannot be made, the DIB is still kept and
            // shown.
            for (int i = 0; i < colours; ++i)
                lp->palPalEntry[i] = PALETTEENTRY{q[i].rgbRed, q[i].rgbGreen, q[i].rgbBlue, PC_RESERVED};
            s->palette = CreatePalette(lp);
            LocalFree(lp);
            if (s->palette && s->drawDib)
                DrawDibSetPalette(s->drawDib, s->palette);
        }
    }
    InvalidateRect(s->window, nullptr, TRUE);
    return TRUE;
}

// Paints the pixels that have the colour of the top-left pixel in another
// colour, through a monochrome mask.
void translateBackground(HDC dc, const BITMAP& bm, COLORREF to)
{
    if (bm.bmBitsPixel == 1)
        return;
    // The top-left pixel decides what counts as background. Nothing is done if it already has the
    // target colour or cannot be read.
    COLORREF from = GetPixel(dc, 0, 0);
    if (from == to || from == CLR_INVALID)
        return;
    HDC maskDc = CreateCompatibleDC(dc);
    HBITMAP mask = CreateBitmap(bm.bmWidth, bm.bmHeight, 1, 1, nullptr);
    if (!maskDc || !mask) {
        if (mask)
            DeleteObject(mask);
        if (maskDc)
            DeleteDC(maskDc);
        return;
    }
    HGDIOBJ oldMask = SelectObject(maskDc, mask);
    // In a copy from colour to monochrome, GDI sets a bit to 1 where the source equals the
    // background colour of its DC; that is what builds the mask.
    COLORREF oldBk = SetBkColor(dc, from);
    BitBlt(maskDc, 0, 0, bm.bmWidth, bm.bmHeight, dc, 0, 0, SRCCOPY);  // 1 where the background is
    // On the way back, 1 bits take the background colour and 0 bits the text colour. White and
    // black are needed so that the raster operation selects cleanly between brush and bitmap.
    SetBkColor(dc, RGB(255, 255, 255));
    COLORREF oldText = SetTextColor(dc, RGB(0, 0, 0));
    HBRUSH brush = CreateSolidBrush(to);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    // Where the mask is 1 the brush, elsewhere the bitmap as it is.
    BitBlt(dc, 0, 0, bm.bmWidth, bm.bmHeight, maskDc, 0, 0, 0x00E20746);
    SelectObject(dc, oldBrush);
    DeleteObject(brush);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBk);
    SelectObject(maskDc, oldMask);
    DeleteObject(mask);
    DeleteDC(maskDc);
}

void paintBitmap(StaticState* s, HDC dc, const RECT& area, DWORD style, bool enabled)
{
    BITMAP bm{};
    if (!GetObjectA(s->bitmap, sizeof bm, &bm) || bm.bmWidth <= 0 || bm.bmHeight <= 0)
        return;
    HDC src = CreateCompatibleDC(dc);
    // The recolouring works on a copy, which leaves the stored bitmap unchanged for later paints
    // and other system colours.
    HBITMAP work = CreateCompatibleBitmap(dc, bm.bmWidth, bm.bmHeight);
    HDC workDc = CreateCompatibleDC(dc);
    if (!src || !work || !workDc) {
        if (src)
            DeleteDC(src);
        if (work)
            DeleteObject(work);
        if (workDc)
            DeleteDC(workDc);
        return;
    }
    HGDIOBJ oldSrc = SelectObject(src, s->bitmap);
    HGDIOBJ oldWork = SelectObject(workDc, work);
    BitBlt(workDc, 0, 0, bm.bmWidth, bm.bmHeight, src, 0, 0, SRCCOPY);
    if (!(style & STCS_KEEPBACKGROUND))
        translateBackground(workDc, bm, GetSysColor(COLOR_BTNFACE));
    int w = area.right - area.left, h = area.bottom - area.top;
    // A fitted bitmap takes the full width of the area and a height in proportion, from the top
    // edge: 200 x 80 in an area of 100 x 50 becomes 100 x 40. Otherwise it is centred at its own
    // size, and paintAll's clipping cuts what sticks out.
    bool fit = (style & STCS_FITWIDTH) || ((style & STCS_SHRINKTOFIT) && (bm.bmWidth > w || bm.bmHeight > h));
    RECT to;
    if (fit)
        to = RECT{area.left, area.top, area.left + w, area.top + int((long long)w * bm.bmHeight / bm.bmWidth)};
    else
        to = RECT{area.left + (w - bm.bmWidth) / 2, area.top + (h - bm.bmHeight) / 2, 0, 0};
    if (!fit) {
        to.right = to.left + bm.bmWidth;
        to.bottom = to.top + bm.bmHeight;
    }
    SetStretchBltMode(dc, bm.bmBitsPixel == 1 ? BLACKONWHITE : COLORONCOLOR);
    DWORD rop = SRCCOPY;
    HGDIOBJ oldBrush = nullptr;
    if (!enabled) {
        // This operation is target AND (brush OR source): where the brush is white the background
        // stays, where it is black the bitmap is combined with it. A monochrome pattern brush
        // takes its two colours from the DC, hence the black and white set here.
        rop = 0x00A803A9;
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkColor(dc, RGB(255, 255, 255));
        oldBrush = SelectObject(dc, g_checker ? g_checker : GetStockObject(GRAY_BRUSH));
    }
    StretchBlt(dc, to.left, to.top, to.right - to.left, to.bottom - to.top, workDc, 0, 0, bm.bmWidth, bm.bmHeight,
               rop);
    if (oldBrush)
        SelectObject(dc, oldBrush);
    // Both bitmaps are taken out of their DCs before anything is deleted, since GDI does not
    // delete a bitmap that is still selected.
    SelectObject(workDc, oldWork);
    SelectObject(src, oldSrc);
    DeleteDC(workDc);
    DeleteObject(work);
    DeleteDC(src);
}

void paintText(StaticState* s, HDC dc, const RECT& area, DWORD style, bool enabled)
{
    char text[512];
    // Text beyond 511 characters is cut off.
    int len = GetWindowTextA(s->window, text, sizeof text);
    if (len <= 0)
        return;
    HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : GetStockObject(DEFAULT_GUI_FONT));
    RECT r{area.left + 2, area.top, area.right - 2, area.bottom};
    UINT flags = DT_EXPANDTABS;
    DWORD kind = style & 0xF;
    if (kind == STCS_CENTER)
        flags |= DT_CENTER | DT_WORDBREAK;
    else if (kind == STCS_RIGHT)
        flags |= DT_RIGHT;
    else if (kind == STCS_LEFTNOWRAP)
        flags |= DT_LEFT;
    else
        flags |= DT_WORDBREAK;
    if (style & STCS_NOPREFIX)
        flags |= DT_NOPREFIX;
    RECT measure = r;
    // Measured first with the same flags, because DrawTextA cannot centre wrapped text vertically
    // by itself. A text 16 high in an area of 40 starts 12 below the top.
    DrawTextA(dc, text, len, &measure, flags | DT_CALCRECT);
    int textHeight = measure.bottom - measure.top;
    r.top = area.top + ((area.bottom - area.top) - textHeight) / 2;
    r.bottom = r.top + textHeight;
    SetBkMode(dc, TRANSPARENT);
    if (enabled) {
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        DrawTextA(dc, text, len, &r, flags);
    } else {
        // GrayStringA draws a single line from the left, so paintAll passes STCS_LEFTNOWRAP for a
        // disabled control to make the measured height match.
        GrayStringA(dc, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)), nullptr, reinterpret_cast<LPARAM>(text),
                    len, r.left, r.top, 0, 0);
    }
    SelectObject(dc, oldFont);
}

void paintDib(StaticState* s, HDC dc, const RECT& area, DWORD style)
{
    const BITMAPINFOHEADER* h = s->dib;
    int H = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    RECT to = Static_FitDib(style, area.right - area.left, area.bottom - area.top, h->biWidth, H);
    // Static_FitDib works from a zero origin; this moves its result inside the frame.
    OffsetRect(&to, area.left, area.top);
    if (s->palette) {
        HPALETTE old = SelectPalette(dc, s->palette, FALSE);
        RealizePalette(dc);
        SelectPalette(dc, old, FALSE);
    }
    // The pixels start after the header and the colour table, in the packed layout that setDib
    // copied.
    const BYTE* bits = reinterpret_cast<const BYTE*>(h + 1) + colourCount(h) * sizeof(RGBQUAD);
    DrawDibDraw(s->drawDib, dc, to.left, to.top, to.right - to.left, to.bottom - to.top,
                const_cast<BITMAPINFOHEADER*>(h), const_cast<BYTE*>(bits), 0, 0, h->biWidth, H, DDF_HALFTONE);
}

// A text that names a bitmap ("#name") is not shown, whether the bitmap
// loaded or not.
bool isBitmapName(HWND w)
{
    char first[2] = {};
    GetWindowTextA(w, first, sizeof first);
    return first[0] == '#';
}

void paintAll(StaticState* s, HDC dc, const RECT& client)
{
    DWORD style = DWORD(GetWindowLongA(s->window, GWL_STYLE)) & 0xFFFF;
    bool enabled = IsWindowEnabled(s->window) != FALSE;
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    HWND parent = GetParent(s->window);
    // The parent may choose the background brush and also set colours in the DC. Without a parent
    // or an answer the window colour is used.
    HBRUSH bg = parent ? reinterpret_cast<HBRUSH>(SendMessageA(parent, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                                               reinterpret_cast<LPARAM>(s->window)))
                       : nullptr;
    FillRect(dc, &client, bg ? bg : GetSysColorBrush(COLOR_WINDOW));
    RECT area = client;
    DWORD kind = style & 0xF;
    // These kinds have a one-pixel frame, and the content area shrinks by it on each side.
    if (kind >= 4 && kind <= 9) {
        FrameRect(dc, &client, GetSysColorBrush(COLOR_WINDOWFRAME));
        InflateRect(&area, -1, -1);
    }
    // The clip region and the colours set by the painters are undone together by RestoreDC.
    int saved = SaveDC(dc);
    IntersectClipRect(dc, area.left, area.top, area.right, area.bottom);
    if (s->dib && s->drawDib)
        paintDib(s, dc, area, style);
    else if (s->bitmap)
        paintBitmap(s, dc, area, style, enabled);
    else if (!isBitmapName(s->window))
        paintText(s, dc, area, enabled ? style : STCS_LEFTNOWRAP, enabled);
    RestoreDC(dc, saved);
}

void paint(StaticState* s, HDC target)
{
    RECT c;
    GetClientRect(s->window, &c);
    // A DIB is drawn straight on the target; other content goes through a buffer against flicker,
    // or directly if the buffer cannot be made.
    HDC mem = (!s->dib && c.right > 0 && c.bottom > 0) ? CreateCompatibleDC(target) : nullptr;
    HBITMAP bmp = mem ? CreateCompatibleBitmap(target, c.right, c.bottom) : nullptr;
    if (mem && bmp) {
        HGDIOBJ old = SelectObject(mem, bmp);
        paintAll(s, mem, c);
        BitBlt(target, 0, 0, c.right, c.bottom, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
    } else {
        paintAll(s, target, c);
    }
    if (bmp)
        DeleteObject(bmp);
    if (mem)
        DeleteDC(mem);
}

HINSTANCE windowModule(HWND w) { return reinterpret_cast<HINSTANCE>(GetWindowLongPtrA(w, GWLP_HINSTANCE)); }

LRESULT CALLBACK staticProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    StaticState* s = stateOf(w);
    if (msg == WM_CREATE) {
        s = static_cast<StaticState*>(LocalAlloc(LPTR, sizeof(StaticState)));
        if (!s)
            return -1;
        s->window = w;
        SetWindowLongPtrA(w, sizeof(LONG_PTR), reinterpret_cast<LONG_PTR>(s));
        auto* cs = reinterpret_cast<CREATESTRUCTA*>(lp);
        // The name can be a number instead of a pointer, so this is ruled out before its first
        // character is read.
        if (cs->lpszName && !IS_INTRESOURCE(cs->lpszName) && cs->lpszName[0] == '#')
            s->bitmap = LoadBitmapA(cs->hInstance ? cs->hInstance : windowModule(w), cs->lpszName + 1);
        return 0;
    }
    if (!s)
        return DefWindowProcA(w, msg, wp, lp);
    switch (msg) {
    case WM_DESTROY:
        freeBitmap(s);
        freeDib(s);
        if (s->drawDib) {
            DrawDibEnd(s->drawDib);
            DrawDibClose(s->drawDib);
        }
        SetWindowLongPtrA(w, sizeof(LONG_PTR), 0);
        LocalFree(s);
        return 0;
    case WM_SETTEXT: {
        // Any new text drops the present picture, even one that came as a DIB. The message then
        // goes on to DefWindowProcA, which stores the text that paintText and isBitmapName read
        // later.
        freeBitmap(s);
        freeDib(s);
        const char* text = reinterpret_cast<const char*>(lp);
        if (text && text[0] == '#')
            s->bitmap = LoadBitmapA(windowModule(w), text + 1);
        InvalidateRect(w, nullptr, TRUE);
        break;
    }
    case WM_PAINT:
    case WM_PRINTCLIENT:
        return Controls_PaintMessage(w, msg, wp, [&](HDC dc, bool) { paint(s, dc); });
    case WM_ERASEBKGND:
        return 0;
    case WM_SETFONT:
        // The font stays the caller's: it is not deleted here and must outlive its use by the
        // control.
        s->font = reinterpret_cast<HFONT>(wp);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_NCHITTEST:
        // Lets the mouse through to the window below in the same thread, so the control takes no
        // clicks.
        return HTTRANSPARENT;
    case WM_GETDLGCODE:
        return DLGC_STATIC;
    case STC_LOADBITMAP: {
        HINSTANCE module = wp ? reinterpret_cast<HINSTANCE>(wp) : windowModule(w);
        // Loaded before the old picture is freed, but the old one goes even if the load fails; the
        // control is then without a picture and 0 is returned.
        HBITMAP b = lp ? LoadBitmapA(module, reinterpret_cast<const char*>(lp)) : nullptr;
        freeBitmap(s);
        freeDib(s);
        s->bitmap = b;
        InvalidateRect(w, nullptr, TRUE);
        return b ? 1 : 0;
    }
    case STC_SETBITMAP:
        freeBitmap(s);
        freeDib(s);
        // The control takes over the bitmap and deletes it with freeBitmap, so the caller must not
        // delete it afterwards. A null handle just clears the picture.
        s->bitmap = reinterpret_cast<HBITMAP>(lp);
        InvalidateRect(w, nullptr, TRUE);
        return lp ? 1 : 0;
    case STC_SETDIB:
        return setDib(s, reinterpret_cast<BITMAPINFOHEADER*>(lp));
    }
    return DefWindowProcA(w, msg, wp, lp);
}

const ControlClassEntry kEntry(kStaticClass, Static_Register, Static_Unregister);

}  // namespace

// Places a picture of W x H in an area of w x h and returns the rectangle relative to the area.
// Width fitting is tried first, then enlarging, then plain centring, and an empty picture gives an
// empty rectangle.
RECT Static_FitDib(DWORD style, int w, int h, int W, int H)
{
    RECT r{0, 0, W, H};
    if (W <= 0 || H <= 0)
        return RECT{0, 0, 0, 0};
    // Computes a * b / c rounded to the nearest, in 64 bits so that the product does not overflow.
    auto scaled = [](long long a, long long b, long long c) { return int(c ? (a * b + c / 2) / c : 0); };
    if ((style & STCS_FITWIDTH) || ((style & STCS_SHRINKTOFIT) && (W > w || H > h))) {
        // The picture is never widened here: 200 x 100 in 100 x 100 becomes 100 x 50 with y = 25,
        // while one narrower than the area keeps its width and is centred.
        int width = w < W ? w : W;
        int height = int((long long)width * H / W);
        int x = width < w ? (w - width) / 2 : 0;
        int y = height < h ? (h - height) / 2 : 0;
        return RECT{x, y, x + width, y + height};
    }
    if (style & STCS_ENLARGE) {
        // Grows to twice the size at most, in proportion. 100 x 40 in 300 x 60 first tries 200 x
        // 80; that is above the 60 allowed, so the height becomes 60 and the width 150, with x =
        // 75. A picture larger than the area is reduced the same way.
        int maxW = w < 2 * W ? w : 2 * W, maxH = h < 2 * H ? h : 2 * H;
        int width = maxW, height = scaled(maxW, H, W);
        if (height > maxH) {
            height = maxH;
            width = scaled(maxH, W, H);
        }
        int x = (w - width) / 2, y = (h - height) / 2;
        return RECT{x, y, x + width, y + height};
    }
    OffsetRect(&r, (w - W) / 2, (h - H) / 2);
    return r;
}

BOOL Static_Register(HINSTANCE module, const char* className)
{
    static const WORD rows[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
    // Made once and kept if the class is registered again. The brush has its own copy of the
    // pattern, so the bitmap can be deleted at once.
    if (!g_checker) {
        HBITMAP b = CreateBitmap(8, 8, 1, 1, rows);
        if (b) {
            g_checker = CreatePatternBrush(b);
            DeleteObject(b);
        }
    }
    return Controls_RegisterClass(module, className, staticProc, 2, COLOR_WINDOW);
}

void Static_Unregister(HINSTANCE module, const char* className)
{
    if (g_checker)
        DeleteObject(g_checker);
    // Cleared so that a later Static_Register makes a new brush.
    g_checker = nullptr;
    UnregisterClassA(className, module);
}

}  // namespace corv

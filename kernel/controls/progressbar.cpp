// progressbar.cpp - the progress bar: the done part filled in the
// highlight colour, a centred text (the window text, else the percentage)
// that changes colour where the bar ends.
#include "controlkit.h"
#include <stdio.h>

namespace talunk {
namespace controls {
namespace {

// One record per window, kept in the window's user data from WM_CREATE to WM_NCDESTROY. The font
// is borrowed, not owned.
struct DoneBar {
    HWND window;
    HFONT font;
    LONG total;
    LONG done;
};

DoneBar* barOf(HWND w) { return (DoneBar*)GetWindowLongPtrA(w, GWLP_USERDATA); }

void paintBar(DoneBar* b, HDC target)
{
    RECT client;
    GetClientRect(b->window, &client);
    if (b->total < 1)
        b->total = 1;
    // The upper bound is applied here and not when the value is set, so an owner may send a larger
    // done value first and raise the total afterwards, as long as no paint comes between.
    if (b->done > b->total)
        b->done = b->total;
    // The product is taken in 64 bits, since done times width can exceed 32. With done 50, total
    // 200 and width 300, 75 pixels are filled and the text reads "25 %".
    const int filled = (int)((LONGLONG)b->done * client.right / b->total);
    char text[64] = "";
    GetWindowTextA(b->window, text, 49);
    if (!text[0])
        snprintf(text, sizeof text, "%d %%", (int)((LONGLONG)b->done * 100 / b->total));
    paintBuffered(target, client.right, client.bottom, [&](HDC dc) {
        HGDIOBJ oldFont = b->font ? SelectObject(dc, b->font) : nullptr;
        const int length = (int)strlen(text);
        SIZE size{};
        GetTextExtentPoint32A(dc, text, length, &size);
        int x = (client.right - size.cx) / 2;
        // Text too wide for the bar starts at 3, so that its beginning stays readable.
        if (x < 3)
            x = 3;
        int y = (client.bottom - size.cy) / 2;
        if (y < 0)
            y = 0;
        const RECT done{0, 0, filled, client.bottom};
        const RECT rest{filled, 0, client.right, client.bottom};
        SetBkColor(dc, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
        // The same text is drawn twice at the same place, each time clipped to one part, and
        // ETO_OPAQUE fills that part's background. A letter cut by the bar's end thus changes
        // colour in the middle.
        ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text, (UINT)length, nullptr);
        SetBkColor(dc, GetSysColor(COLOR_WINDOW));
        SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
        ExtTextOutA(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, (UINT)length, nullptr);
        if (oldFont)
            SelectObject(dc, oldFont);
    });
}

LRESULT CALLBACK barProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    DoneBar* b = barOf(w);
    switch (msg) {
    case WM_CREATE: {
        b = (DoneBar*)LocalAlloc(LPTR, sizeof(DoneBar));
        if (!b)
            return -1;
        b->window = w;
        b->total = 100;
        SetWindowLongPtrA(w, GWLP_USERDATA, (LONG_PTR)b);
        const CREATESTRUCTA* cs = (const CREATESTRUCTA*)lp;
        if (cs->lpszName)
            DefWindowProcA(w, WM_SETTEXT, 0, (LPARAM)cs->lpszName);
        return 0;
    }
    case WM_NCDESTROY:
        if (b) {
            SetWindowLongPtrA(w, GWLP_USERDATA, 0);
            LocalFree(b);
        }
        break;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (b)
            paintBar(b, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (b)
            paintBar(b, (HDC)wp);
        return 0;
    case WM_ERASEBKGND: return 0;
    // Invalidating before the text is stored is fine, as the painting happens later, when WM_PAINT
    // is handled.
    case WM_SETTEXT: InvalidateRect(w, nullptr, FALSE); break;
    case WM_SETFONT:
        if (b)
            b->font = (HFONT)wp;
        return 0;
    case WM_GETFONT: return b ? (LRESULT)b->font : 0;
    // Mouse input passes through to the window beneath.
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case YQDB_GETDONE: return b ? b->done : 0;
    case YQDB_GETTOTAL: return b ? b->total : 0;
    case YQDB_SETDONE:
        if (!b)
            return 0;
        // Negative values become 0. The stored value is returned, and wParam says whether to
        // repaint.
        b->done = (LONG)lp < 0 ? 0 : (LONG)lp;
        if (wp)
            InvalidateRect(w, nullptr, FALSE);
        return b->done;
    case YQDB_SETTOTAL:
        if (!b)
            return 0;
        // At least 1, because the painting divides by it.
        b->total = (LONG)lp < 1 ? 1 : (LONG)lp;
        if (wp)
            InvalidateRect(w, nullptr, FALSE);
        return b->total;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

bool registerDoneBar(HINSTANCE instance)
{
    return registerClassOf(instance, YQKRN_DONEBAR_CLASS, barProc, CS_GLOBALCLASS | CS_HREDRAW | CS_VREDRAW, 0,
                           (HBRUSH)(COLOR_WINDOW + 1));
}

void unregisterDoneBar(HINSTANCE instance) { UnregisterClassA(YQKRN_DONEBAR_CLASS, instance); }

}  // namespace controls
}  // namespace talunk

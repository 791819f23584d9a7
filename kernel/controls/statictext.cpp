// statictext.cpp - the flicker-free static: a text aligned like the
// system static, or a bitmap, with an optional frame; it can act as a link
// and leave its background to its parent.
#include "controlkit.h"
#include "talunk/numtext.h"
#include "talunk/uiresources.h"

namespace talunk {
namespace controls {
namespace {

// registerStaticText reserves two LONG_PTR slots of window bytes, and the record's address sits in
// the second, so this offset and that reservation must change together.
constexpr int kInstanceSlot = sizeof(LONG_PTR);  // the first slot stays the caller's
// kSingleLine is a mask of four bits, and one of them is enough: 0x0200 alone already selects
// DT_SINGLELINE.
constexpr DWORD kTakesMouse = 0x0040, kNoPrefix = 0x0080, kSingleLine = 0x0F00, kEllipsis = 0x1000,
                kShrink = 0x4000, kStretch = 0x8000, kLink = 0x10000;

// One zeroed record per window, made in WM_CREATE and freed in WM_NCDESTROY. The bitmap belongs to
// the record and is deleted when replaced. font is either the caller's handle, which is not
// deleted here, or the same handle as ownedFont.
struct StaticText {
    HWND window;
    HBITMAP bitmap;
    HFONT font;
    LONG ownerBackground;
    HFONT ownedFont;  // the underlined copy of a link, deleted with it
};

StaticText* staticOf(HWND w) { return (StaticText*)GetWindowLongPtrA(w, kInstanceSlot); }

void dropBitmap(StaticText* s)
{
    if (s->bitmap)
        DeleteObject(s->bitmap);
    s->bitmap = nullptr;
}

// The old bitmap goes first, so a failed load leaves none and paintContent falls back to the
// window text. A null module stands for the instance the window was created with.
bool loadBitmap(StaticText* s, HINSTANCE module, LPCSTR name)
{
    dropBitmap(s);
    if (!module)
        module = (HINSTANCE)GetWindowLongPtrA(s->window, GWLP_HINSTANCE);
    s->bitmap = LoadBitmapA(module, name);
    InvalidateRect(s->window, nullptr, FALSE);
    return s->bitmap != nullptr;
}

void paintContent(StaticText* s, HDC dc, const RECT& client)
{
    const DWORD style = (DWORD)GetWindowLongA(s->window, GWL_STYLE);
    const bool enabled = IsWindowEnabled(s->window) != FALSE;
    HWND parent = GetParent(s->window);
    // Defaults are set before the parent is asked, so that its answer to WM_CTLCOLORSTATIC can
    // replace them. The link blue is set later and wins over both.
    SetTextColor(dc, GetSysColor(COLOR_WINDOWTEXT));
    SetBkColor(dc, GetSysColor(COLOR_WINDOW));
    if (s->ownerBackground) {
        YQCTLPAINTNOTIFY n{};
        n.hdr.hwndFrom = s->window;
        n.hdr.idFrom = (UINT_PTR)GetDlgCtrlID(s->window);
        n.hdr.code = (UINT)YQCN_PAINTBK;
        n.dc = dc;
        n.rect = client;
        SendMessageA(parent, WM_NOTIFY, n.hdr.idFrom, (LPARAM)&n);
    } else {
        HBRUSH brush = (HBRUSH)SendMessageA(parent, WM_CTLCOLORSTATIC, (WPARAM)dc, (LPARAM)s->window);
        FillRect(dc, &client, brush ? brush : GetSysColorBrush(COLOR_WINDOW));
    }
    RECT content = client;
    const DWORD type = style & 0x0F;
    // Types 4 to 9 give up one pixel on each side to the frame, so the centring below works inside
    // it.
    if (type >= 4 && type <= 9) {
        HBRUSH frame = CreateSolidBrush(GetSysColor(COLOR_WINDOWFRAME));
        FrameRect(dc, &client, frame);
        DeleteObject(frame);
        InflateRect(&content, -1, -1);
    }
    if (s->bitmap) {
        BITMAP info{};
        GetObjectA(s->bitmap, sizeof info, &info);
        const int cw = content.right - content.left, ch = content.bottom - content.top;
        RECT dest = content;
        const bool larger = info.bmWidth > cw || info.bmHeight > ch;
        // Without scaling, the bitmap keeps its size and is centred: 40 by 20 in a 100 by 50 area
        // starts at (30, 15). kShrink uses the whole area only when a side is too large, kStretch
        // at any size.
        if (!(style & kStretch) && !((style & kShrink) && larger)) {
            dest.left = content.left + (cw - info.bmWidth) / 2;
            dest.top = content.top + (ch - info.bmHeight) / 2;
            dest.right = dest.left + info.bmWidth;
            dest.bottom = dest.top + info.bmHeight;
        }
        drawBitmapLook(dc, dest, s->bitmap, 0, info.bmWidth, enabled);
        return;
    }
    HGDIOBJ oldFont = s->font ? SelectObject(dc, s->font) : nullptr;
    if (style & kLink)
        SetTextColor(dc, RGB(0, 0, 255));
    char text[520] = "";
    // At most 512 characters are read, which leaves seven spare bytes in the buffer handed to
    // YqCalcStringEllipsis.
    GetWindowTextA(s->window, text, 513);
    if (style & kEllipsis)
        YqCalcStringEllipsis(dc, text, (int)sizeof text, content.right - content.left);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    RECT line{content.left + 2, 0, content.right - 2, 0};
    // The line box is one text height, centred: 24 pixels of content and a 16 pixel font put it 4
    // pixels down.
    line.top = content.top + ((content.bottom - content.top) - tm.tmHeight) / 2;
    line.bottom = line.top + tm.tmHeight;
    if (enabled) {
        UINT flags = DT_EXPANDTABS;
        if (type == 1)
            flags |= DT_CENTER | DT_WORDBREAK;
        else if (type == 2)
            flags |= DT_RIGHT;
        else if (type == 0xC)
            flags |= DT_LEFT;
        else
            flags |= DT_LEFT | DT_WORDBREAK;
        if (style & kSingleLine)
            flags |= DT_SINGLELINE;
        if (style & kNoPrefix)
            flags |= DT_NOPREFIX;
        // Opaque text cells would cover the background that the parent has just painted.
        SetBkMode(dc, s->ownerBackground ? TRANSPARENT : OPAQUE);
        DrawTextA(dc, text, -1, &line, flags);
    } else {
        drawGrayText(dc, line.left, line.top, text, (int)strlen(text));
    }
    if (oldFont)
        SelectObject(dc, oldFont);
}

void paintStatic(StaticText* s, HDC target)
{
    RECT client;
    GetClientRect(s->window, &client);
    paintBuffered(target, client.right, client.bottom, [&](HDC dc) { paintContent(s, dc, client); });
}

// A link draws with an underlined copy of the caller's font, replaced at each WM_SETFONT; if the
// copy can't be made, the plain font serves. The link style is read here, so setting it later
// brings no underline until the font is set again.
void setFont(StaticText* s, HFONT font)
{
    if (s->ownedFont)
        DeleteObject(s->ownedFont);
    s->ownedFont = nullptr;
    s->font = font;
    LOGFONTA lf{};
    if ((GetWindowLongA(s->window, GWL_STYLE) & kLink) && font && GetObjectA(font, sizeof lf, &lf)) {
        lf.lfUnderline = TRUE;
        s->ownedFont = CreateFontIndirectA(&lf);
        if (s->ownedFont)
            s->font = s->ownedFont;
    }
}

LRESULT CALLBACK staticProc(HWND w, UINT msg, WPARAM wp, LPARAM lp)
{
    // Null before WM_CREATE and after WM_NCDESTROY, hence the checks on s below.
    StaticText* s = staticOf(w);
    switch (msg) {
    case WM_CREATE:
        s = (StaticText*)LocalAlloc(LPTR, sizeof(StaticText));
        if (!s)
            return -1;
        s->window = w;
        SetWindowLongPtrA(w, kInstanceSlot, (LONG_PTR)s);
        return 0;
    case WM_NCDESTROY:
        if (s) {
            dropBitmap(s);
            if (s->ownedFont)
                DeleteObject(s->ownedFont);
            SetWindowLongPtrA(w, kInstanceSlot, 0);
            LocalFree(s);
        }
        break;
    case WM_SETTEXT:
        if (s) {
            const char* text = (const char*)lp;
            // A leading '#' names a bitmap resource: "#LOGO" loads LOGO. The break lets
            // DefWindowProcA store the text either way, so a failed load shows "#LOGO" as text.
            if (text && text[0] == '#')
                loadBitmap(s, nullptr, text + 1);
            else
                dropBitmap(s);
            InvalidateRect(w, nullptr, FALSE);
        }
        break;
    // paintContent fills the whole client area, so a separate erase would only add flicker.
    case WM_ERASEBKGND: return 0;
    case WM_SETCURSOR:
        if (GetWindowLongA(w, GWL_STYLE) & kLink)
            SetCursor(YqGetUICursor(176));
        return 1;
    case WM_SETFONT:
        if (s)
            setFont(s, (HFONT)wp);
        if (lp)
            InvalidateRect(w, nullptr, FALSE);
        return 0;
    case WM_GETFONT: return s ? (LRESULT)s->font : 0;
    // HTTRANSPARENT passes the mouse on to the window beneath, so a link needs kTakesMouse as well
    // to receive clicks and set its cursor.
    case WM_NCHITTEST: return (GetWindowLongA(w, GWL_STYLE) & kTakesMouse) ? HTCLIENT : HTTRANSPARENT;
    case WM_GETDLGCODE: return DLGC_STATIC;
    case WM_LBUTTONDOWN:
        if (GetWindowLongA(w, GWL_STYLE) & kLink) {
            NMHDR n{w, (UINT_PTR)GetDlgCtrlID(w), (UINT)YQSTN_CLICK};
            SendMessageA(GetParent(w), WM_NOTIFY, n.idFrom, (LPARAM)&n);
        }
        return 0;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(w, &ps);
        if (s)
            paintStatic(s, dc);
        EndPaint(w, &ps);
        return 0;
    }
    case WM_PRINTCLIENT:
        if (s)
            paintStatic(s, (HDC)wp);
        return 0;
    case YQST_SETOWNERBK:
        if (!s)
            return 0;
        s->ownerBackground = (LONG)lp;
        if (wp)
            InvalidateRect(w, nullptr, FALSE);
        return 0;
    case YQST_GETOWNERBK: return s ? s->ownerBackground : 0;
    case YQST_LOADBITMAP: return s && loadBitmap(s, (HINSTANCE)wp, (LPCSTR)lp) ? 1 : 0;
    case YQST_SETBITMAP:
        if (!s)
            return 0;
        // The control takes over the new handle and deletes it at the next change or with the
        // window. Null removes the bitmap and brings back the text.
        dropBitmap(s);
        s->bitmap = (HBITMAP)lp;
        InvalidateRect(w, nullptr, FALSE);
        return s->bitmap ? 1 : 0;
    }
    return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

bool registerStaticText(HINSTANCE instance)
{
    if (!registerClassOf(instance, YQKRN_STATIC_CLASS, staticProc, CS_GLOBALCLASS | CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW,
                         2 * sizeof(LONG_PTR), (HBRUSH)(COLOR_WINDOW + 1)))
        return false;
    holdChecker(true);
    return true;
}

void unregisterStaticText(HINSTANCE instance)
{
    // UnregisterClassA fails while a window of the class exists; the hold taken at registration is
    // then kept.
    if (UnregisterClassA(YQKRN_STATIC_CLASS, instance))
        holdChecker(false);
}

}  // namespace controls
}  // namespace talunk

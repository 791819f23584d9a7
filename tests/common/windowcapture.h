// windowcapture.h - screenshots of windows as a user sees them, and checks
// of what they show.
//
// Usage, from the driver thread of dialogdriver.h or the window's own thread:
//
//     #include "windowcapture.h"
//     d.expectEq(guitest::shoot(dlg, "tipoftheday", {YQTIP_ID_PANEL, YQTIP_ID_NEXT}), "", "tip as shown");
//     EXPECT_EQ(guitest::shoot(page, "aboutbox_computer", {{YQABOUT_ID_SYSINFO, guitest::Fit::width}}), "");
//
// shoot() waits until the window's thread has handled its messages and the
// window has painted, has the window and its children draw themselves into
// a bitmap (WM_PRINT, WM_ERASEBKGND and WM_PRINTCLIENT into memory DCs, so
// whatever else is on the display does not matter), saves the picture as
// <build>/screenshots/<name>.png and returns the problems it found, one a
// line, "" when there are none:
//   - the picture of the window is a single colour;
//   - a named control is missing, hidden, outside the client area of its
//     parents, covered by a visible sibling, or drawn as a single colour;
//   - the text of a named static, edit or button does not fit the control
//     in the control's font (Fit::width lets a scrolling edit run down,
//     Fit::none skips the text);
//   - a close box or scroll arrow of a frame shows a letter instead of its
//     symbol (the system's symbol font is missing);
//   - a named icon or bitmap control has no picture, or a one-colour one;
//     a named toolbar has a button without a picture.
// Controls are named by id (the first visible descendant of the window
// with that id, so the controls of a property sheet's page are found from
// the sheet) or by handle; visibleControls() names them all.  capture(),
// savePng() and check() are the steps one by one.  Custom-drawn windows
// take part by painting into the DC of WM_PRINTCLIENT as they do in
// WM_PAINT.  A window of another process is copied from the screen as it
// shows there.
//
// Every source file that includes this header, or that shows windows behind
// NEED_DISPLAY() of display_check.h, gets its suites a CTest lock on the
// display (cmake/TalunModule.cmake): no two GUI suites run at once.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include <algorithm>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <string>
#include <vector>

namespace guitest {

// How much of a control's text must show.
enum class Fit {
    whole,  // every line, across and down
    width,  // every line across; a scrolling edit may run down
    none,   // the text is not checked
};

// A control the checks look at: by id below the window, or by handle.
struct Control {
    Control(int controlId, Fit f = Fit::whole) : id(controlId), fit(f) {}
    Control(HWND w, Fit f = Fit::whole) : window(w), fit(f) {}
    int id = 0;
    HWND window = nullptr;
    Fit fit = Fit::whole;
};

// A symbol of a window's frame as the system draws it: the close box of a
// caption ('x') or a scroll arrow pointing up, down, left or right ('u',
// 'd', 'l', 'r'), at `box` in image coordinates.
struct Glyph {
    HWND window = nullptr;
    char kind = 0;
    RECT box{0, 0, 0, 0};
};

// The picture of one window: image (0, 0) is the top-left corner of the
// window's frame, at `origin` on the screen.
struct Shot {
    HWND window = nullptr;
    POINT origin{0, 0};
    int width = 0;
    int height = 0;
    std::vector<uint32_t> pixels;  // 0x00RRGGBB, top row first
    std::vector<Glyph> glyphs;     // the frame symbols that show whole

    bool empty() const { return pixels.empty(); }
    uint32_t at(int x, int y) const { return pixels[(size_t)y * width + x]; }
    // A rectangle of the screen in image coordinates, cut to the image.
    RECT fromScreen(const RECT& screen) const
    {
        RECT r{screen.left - origin.x, screen.top - origin.y, screen.right - origin.x, screen.bottom - origin.y};
        RECT all{0, 0, width, height};
        IntersectRect(&r, &r, &all);
        return r;
    }
    // The number of different colours inside r, counted up to `enough`.
    int colours(const RECT& r, int enough = 2) const
    {
        std::vector<uint32_t> seen;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                const uint32_t c = at(x, y);
                bool known = false;
                for (uint32_t s : seen)
                    known = known || s == c;
                if (!known) {
                    seen.push_back(c);
                    if ((int)seen.size() >= enough)
                        return (int)seen.size();
                }
            }
        return (int)seen.size();
    }
};

inline std::string className(HWND w)
{
    char cls[64] = "";
    GetClassNameA(w, cls, sizeof(cls));
    return cls;
}

inline std::string windowText(HWND w)
{
    const int n = GetWindowTextLengthA(w);
    std::string s((size_t)n + 1, '\0');
    if (n > 0)
        GetWindowTextA(w, &s[0], n + 1);
    s.resize(strlen(s.c_str()));
    return s;
}

namespace detail {


inline std::string describe(HWND w)
{
    char id[16];
    snprintf(id, sizeof(id), "%d", GetDlgCtrlID(w));
    std::string t = windowText(w);
    if (t.size() > 24)
        t = t.substr(0, 24) + "...";
    return "control " + std::string(id) + " (" + className(w) + " \"" + t + "\")";
}

inline bool sameThread(HWND w)
{
    return GetWindowThreadProcessId(w, nullptr) == GetCurrentThreadId();
}

// Makes the window the active one (its focused control shows its focus as
// a user sees it, whatever other program was active), then lets the
// window's thread handle what is queued and paint what is invalid.
inline void settle(HWND w)
{
    HWND top = GetAncestor(w, GA_ROOT);
    if (top && GetForegroundWindow() != top)
        SetForegroundWindow(top);
    for (int round = 0; round < 3; ++round) {
        if (sameThread(w)) {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageA(&msg);
            }
        } else {
            // Answered once the thread is back in its message loop; the
            // pause lets it take its posted messages too.
            DWORD_PTR answer = 0;
            SendMessageTimeoutA(w, WM_NULL, 0, 0, SMTO_NORMAL, 10000, &answer);
            Sleep(30);
        }
        RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
}

// A 32-bit top-down DIB section with its memory DC.
class Canvas {
public:
    Canvas(int w, int h) : width_(w), height_(h)
    {
        if (w <= 0 || h <= 0)
            return;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc_ = CreateCompatibleDC(nullptr);
        bitmap_ = dc_ ? CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, (void**)&bits_, nullptr, 0) : nullptr;
        if (bitmap_)
            old_ = SelectObject(dc_, bitmap_);
    }
    ~Canvas()
    {
        if (old_)
            SelectObject(dc_, old_);
        if (bitmap_)
            DeleteObject(bitmap_);
        if (dc_)
            DeleteDC(dc_);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    bool ok() const { return bits_ != nullptr; }
    HDC dc() const { return dc_; }
    const uint32_t* bits() const { return bits_; }
    int width() const { return width_; }
    int height() const { return height_; }

private:
    int width_, height_;
    HDC dc_ = nullptr;
    HBITMAP bitmap_ = nullptr;
    HGDIOBJ old_ = nullptr;
    uint32_t* bits_ = nullptr;
};

// A region owned for a scope.
struct Region {
    HRGN h;
    explicit Region(HRGN r) : h(r) {}
    ~Region()
    {
        if (h)
            DeleteObject(h);
    }
    Region(const Region&) = delete;
    Region& operator=(const Region&) = delete;
};

inline RECT screenRect(HWND w)
{
    RECT r{};
    GetWindowRect(w, &r);
    return r;
}

inline RECT clientScreenRect(HWND w)
{
    RECT r{};
    GetClientRect(w, &r);
    MapWindowPoints(w, nullptr, (POINT*)&r, 2);
    return r;
}

inline RECT offsetRect(RECT r, POINT by)
{
    OffsetRect(&r, -by.x, -by.y);
    return r;
}

// The frame, caption and scroll bars, drawn as the system draws them.  The
// symbols drawn (close box, scroll arrows) are added to `glyphs` when they
// lie whole inside `visible`.
inline void drawNonClient(HDC dc, HWND w, POINT origin, std::vector<Glyph>* glyphs = nullptr,
                          HRGN visible = nullptr)
{
    auto drawn = [&](char kind, const RECT& box) {
        if (!glyphs || (visible && !(PtInRegion(visible, box.left, box.top) &&
                                     PtInRegion(visible, box.right - 1, box.bottom - 1))))
            return;
        glyphs->push_back(Glyph{w, kind, box});
    };
    const DWORD style = (DWORD)GetWindowLongPtrA(w, GWL_STYLE);
    const DWORD exStyle = (DWORD)GetWindowLongPtrA(w, GWL_EXSTYLE);
    RECT r = offsetRect(screenRect(w), origin);
    const RECT client = offsetRect(clientScreenRect(w), origin);
    if (EqualRect(&r, &client))
        return;
    const bool framed = (style & (WS_THICKFRAME | WS_DLGFRAME)) || (exStyle & WS_EX_DLGMODALFRAME);
    if (framed) {
        FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &r, EDGE_RAISED, BF_RECT | BF_ADJUST);
    } else if (style & WS_BORDER) {
        FrameRect(dc, &r, (HBRUSH)GetStockObject(BLACK_BRUSH));
        InflateRect(&r, -1, -1);
    }
    if (exStyle & WS_EX_CLIENTEDGE)
        DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST);
    if (exStyle & WS_EX_STATICEDGE)
        DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT | BF_ADJUST);
    if ((style & WS_CAPTION) == WS_CAPTION && client.top > r.top) {
        RECT caption{r.left, r.top, r.right, client.top - 1};
        const int captionH = GetSystemMetrics((exStyle & WS_EX_TOOLWINDOW) ? SM_CYSMCAPTION : SM_CYCAPTION) - 1;
        if (caption.bottom - caption.top > captionH)
            caption.bottom = caption.top + captionH;
        // Always drawn active, so that a picture does not depend on which
        // window of the display has the focus.
        DrawCaption(w, dc, &caption, DC_ACTIVE | DC_TEXT | DC_GRADIENT);
        if (style & WS_SYSMENU) {
            const int b = caption.bottom - caption.top - 4;
            RECT close{caption.right - b - 2, caption.top + 2, caption.right - 2, caption.bottom - 2};
            // The cross is the system's symbol font's, as the window shows it.
            DrawFrameControl(dc, &close, DFC_CAPTION, DFCS_CAPTIONCLOSE);
            drawn('x', close);
        }
    }
    // The menu bar of a top-level window: its strip and each item's text
    // where the system places it, in the menu font.
    if (!(style & WS_CHILD) && GetMenu(w)) {
        HMENU menu = GetMenu(w);
        MENUBARINFO mbi{};
        mbi.cbSize = sizeof(mbi);
        if (GetMenuBarInfo(w, OBJID_MENU, 0, &mbi) && !IsRectEmpty(&mbi.rcBar)) {
            const RECT bar = offsetRect(mbi.rcBar, origin);
            FillRect(dc, &bar, GetSysColorBrush(COLOR_MENU));
            NONCLIENTMETRICSA ncm{};
            ncm.cbSize = sizeof(ncm);
            SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof(ncm), &ncm, 0);
            HFONT font = CreateFontIndirectA(&ncm.lfMenuFont);
            HGDIOBJ oldFont = SelectObject(dc, font);
            const int oldMode = SetBkMode(dc, TRANSPARENT);
            for (int i = 0; i < GetMenuItemCount(menu); ++i) {
                RECT item{};
                char text[128] = "";
                if (!GetMenuItemRect(w, menu, (UINT)i, &item) ||
                    GetMenuStringA(menu, (UINT)i, text, sizeof(text), MF_BYPOSITION) <= 0)
                    continue;
                item = offsetRect(item, origin);
                const UINT state = GetMenuState(menu, (UINT)i, MF_BYPOSITION);
                SetTextColor(dc, GetSysColor((state & (MF_GRAYED | MF_DISABLED)) ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
                DrawTextA(dc, text, -1, &item, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            }
            SetBkMode(dc, oldMode);
            SelectObject(dc, oldFont);
            DeleteObject(font);
        }
    }
    for (LONG object : {(LONG)OBJID_VSCROLL, (LONG)OBJID_HSCROLL}) {
        SCROLLBARINFO sb{};
        sb.cbSize = sizeof(sb);
        if (!GetScrollBarInfo(w, object, &sb) || (sb.rgstate[0] & (STATE_SYSTEM_INVISIBLE | STATE_SYSTEM_OFFSCREEN)))
            continue;
        const bool vertical = object == (LONG)OBJID_VSCROLL;
        const RECT bar = offsetRect(sb.rcScrollBar, POINT{origin.x, origin.y});
        if (IsRectEmpty(&bar))
            continue;
        FillRect(dc, &bar, GetSysColorBrush(COLOR_SCROLLBAR));
        const bool inactive = (sb.rgstate[0] & STATE_SYSTEM_UNAVAILABLE) != 0;
        const int arrow = vertical ? bar.right - bar.left : bar.bottom - bar.top;
        RECT first = bar, last = bar;
        if (vertical) {
            first.bottom = first.top + arrow;
            last.top = last.bottom - arrow;
        } else {
            first.right = first.left + arrow;
            last.left = last.right - arrow;
        }
        const UINT state = inactive ? DFCS_INACTIVE : 0;
        DrawFrameControl(dc, &first, DFC_SCROLL, (vertical ? DFCS_SCROLLUP : DFCS_SCROLLLEFT) | state);
        DrawFrameControl(dc, &last, DFC_SCROLL, (vertical ? DFCS_SCROLLDOWN : DFCS_SCROLLRIGHT) | state);
        // Greyed arrows are embossed, not drawn in the button text colour.
        if (!inactive) {
            drawn(vertical ? 'u' : 'l', first);
            drawn(vertical ? 'd' : 'r', last);
        }
        if (!inactive && sb.xyThumbBottom > sb.xyThumbTop) {
            RECT thumb = bar;
            if (vertical) {
                thumb.top = bar.top + sb.xyThumbTop;
                thumb.bottom = bar.top + sb.xyThumbBottom;
            } else {
                thumb.left = bar.left + sb.xyThumbTop;
                thumb.right = bar.left + sb.xyThumbBottom;
            }
            DrawEdge(dc, &thumb, EDGE_RAISED, BF_RECT | BF_MIDDLE);
        }
    }
    // The corner between two scroll bars.
    if ((style & WS_VSCROLL) && (style & WS_HSCROLL)) {
        SCROLLBARINFO v{}, h{};
        v.cbSize = h.cbSize = sizeof(v);
        if (GetScrollBarInfo(w, OBJID_VSCROLL, &v) && GetScrollBarInfo(w, OBJID_HSCROLL, &h) &&
            !(v.rgstate[0] & STATE_SYSTEM_INVISIBLE) && !(h.rgstate[0] & STATE_SYSTEM_INVISIBLE)) {
            RECT corner{v.rcScrollBar.left, h.rcScrollBar.top, v.rcScrollBar.right, h.rcScrollBar.bottom};
            corner = offsetRect(corner, origin);
            FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
        }
    }
}

// Draws one window and, above it, its visible children from the bottom of
// the z-order up.  The client area is painted into a bitmap of its own,
// whose device origin is the client's top-left corner as in WM_PAINT, and
// starts as the picture of what lies below, for controls that draw only
// part of their area.  `clip` is the part of the image the window may
// cover (its parents' client areas).
inline void drawTree(Canvas& image, HWND w, POINT origin, HRGN clip, std::vector<Glyph>* glyphs = nullptr)
{
    const RECT frame = offsetRect(screenRect(w), origin);
    const RECT client = offsetRect(clientScreenRect(w), origin);
    Region area(CreateRectRgnIndirect(&frame));
    if (clip)
        CombineRgn(area.h, area.h, clip, RGN_AND);
    RECT box;
    if (GetRgnBox(area.h, &box) == NULLREGION)
        return;

    int saved = SaveDC(image.dc());
    SelectClipRgn(image.dc(), area.h);
    drawNonClient(image.dc(), w, origin, glyphs, area.h);
    RestoreDC(image.dc(), saved);

    Region inside(CreateRectRgnIndirect(&client));
    CombineRgn(inside.h, inside.h, area.h, RGN_AND);
    if (GetRgnBox(inside.h, &box) == NULLREGION)
        return;
    const int cw = client.right - client.left, ch = client.bottom - client.top;
    {
        Canvas own(cw, ch);
        if (!own.ok())
            return;
        BitBlt(own.dc(), 0, 0, cw, ch, image.dc(), client.left, client.top, SRCCOPY);
        saved = SaveDC(own.dc());
        SendMessageA(w, WM_ERASEBKGND, (WPARAM)own.dc(), 0);
        RestoreDC(own.dc(), saved);
        saved = SaveDC(own.dc());
        SendMessageA(w, WM_PRINTCLIENT, (WPARAM)own.dc(), PRF_CLIENT);
        RestoreDC(own.dc(), saved);
        GdiFlush();
        saved = SaveDC(image.dc());
        SelectClipRgn(image.dc(), inside.h);
        BitBlt(image.dc(), client.left, client.top, cw, ch, own.dc(), 0, 0, SRCCOPY);
        RestoreDC(image.dc(), saved);
    }
    HWND child = GetWindow(w, GW_CHILD);
    for (HWND c = child ? GetWindow(child, GW_HWNDLAST) : nullptr; c; c = GetWindow(c, GW_HWNDPREV)) {
        if (IsWindowVisible(c))
            drawTree(image, c, origin, inside.h, glyphs);
    }
}

// ---- PNG ------------------------------------------------------------------------

inline uint32_t crc32(const uint8_t* p, size_t n, uint32_t crc = 0)
{
    static uint32_t table[256];
    static bool made = false;
    if (!made) {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        made = true;
    }
    crc = ~crc;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

inline void putBig(std::vector<uint8_t>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back((uint8_t)(v >> s));
}

inline void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data)
{
    putBig(out, (uint32_t)data.size());
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    putBig(out, crc32(out.data() + start, out.size() - start));
}

// An RGB PNG whose zlib stream holds stored (uncompressed) blocks.
inline std::vector<uint8_t> encodePng(const Shot& shot)
{
    std::vector<uint8_t> raw;
    raw.reserve((size_t)shot.height * (shot.width * 3 + 1));
    for (int y = 0; y < shot.height; ++y) {
        raw.push_back(0);  // no filter
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t c = shot.at(x, y);
            raw.push_back((uint8_t)(c >> 16));
            raw.push_back((uint8_t)(c >> 8));
            raw.push_back((uint8_t)c);
        }
    }
    std::vector<uint8_t> z{0x78, 0x01};
    uint32_t a = 1, b = 0;
    for (uint8_t v : raw) {
        a = (a + v) % 65521;
        b = (b + a) % 65521;
    }
    for (size_t at = 0; at < raw.size() || raw.empty();) {
        const size_t n = std::min<size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back((uint8_t)n);
        z.push_back((uint8_t)(n >> 8));
        z.push_back((uint8_t)~n);
        z.push_back((uint8_t)(~n >> 8));
        z.insert(z.end(), raw.begin() + at, raw.begin() + at + n);
        at += n;
        if (raw.empty())
            break;
    }
    putBig(z, (b << 16) | a);

    std::vector<uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<uint8_t> header;
    putBig(header, (uint32_t)shot.width);
    putBig(header, (uint32_t)shot.height);
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    chunk(png, "IHDR", header);
    chunk(png, "IDAT", z);
    chunk(png, "IEND", {});
    return png;
}

// ---- the checks -------------------------------------------------------------------

struct FindId {
    int id;
    HWND visible;
    HWND any;
};

inline BOOL CALLBACK findIdProc(HWND w, LPARAM lp)
{
    FindId* f = reinterpret_cast<FindId*>(lp);
    if (GetDlgCtrlID(w) == f->id) {
        if (!f->any)
            f->any = w;
        if (IsWindowVisible(w)) {
            f->visible = w;
            return FALSE;
        }
    }
    return TRUE;
}

inline HWND findControl(HWND top, const Control& c)
{
    if (c.window)
        return c.window;
    FindId f{c.id, nullptr, nullptr};
    EnumChildWindows(top, findIdProc, (LPARAM)&f);
    return f.visible ? f.visible : f.any;
}

// A sibling above `w` in the z-order that is drawn over part of it.
inline HWND coveringSibling(HWND w)
{
    const RECT mine = screenRect(w);
    for (HWND s = GetWindow(w, GW_HWNDPREV); s; s = GetWindow(s, GW_HWNDPREV)) {
        if (!IsWindowVisible(s))
            continue;
        const DWORD style = (DWORD)GetWindowLongPtrA(s, GWL_STYLE);
        // Group boxes and transparent windows draw around what they enclose.
        if (className(s) == "Button" && (style & 0xF) == BS_GROUPBOX)
            continue;
        if (GetWindowLongPtrA(s, GWL_EXSTYLE) & WS_EX_TRANSPARENT)
            continue;
        RECT theirs = screenRect(s), both;
        if (IntersectRect(&both, &mine, &theirs))
            return s;
    }
    return nullptr;
}

// The size of the text drawn as the control draws it, within `width`.
inline SIZE textSize(HWND w, const std::string& s, int width, UINT format)
{
    HDC dc = GetDC(w);
    HGDIOBJ old = SelectObject(dc, (HFONT)SendMessageA(w, WM_GETFONT, 0, 0) ?: GetStockObject(SYSTEM_FONT));
    RECT r{0, 0, width, 0};
    DrawTextA(dc, s.c_str(), (int)s.size(), &r, format | DT_CALCRECT);
    SelectObject(dc, old);
    ReleaseDC(w, dc);
    return SIZE{r.right - r.left, r.bottom - r.top};
}

inline std::vector<std::string> lines(const std::string& s)
{
    std::vector<std::string> out;
    size_t start = 0;
    for (;;) {
        size_t e = s.find('\n', start);
        std::string line = s.substr(start, e == std::string::npos ? std::string::npos : e - start);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        out.push_back(line);
        if (e == std::string::npos)
            break;
        start = e + 1;
    }
    if (out.size() > 1 && out.back().empty())
        out.pop_back();  // a closing line break starts no visible line
    return out;
}

inline std::string textProblem(HWND w, Fit fit)
{
    if (fit == Fit::none)
        return "";
    const std::string cls = className(w);
    const DWORD style = (DWORD)GetWindowLongPtrA(w, GWL_STYLE);
    const std::string s = windowText(w);
    if (s.empty())
        return "";
    RECT client;
    GetClientRect(w, &client);
    const int width = client.right, height = client.bottom;
    char numbers[96];
    if (_stricmp(cls.c_str(), "Static") == 0) {
        const DWORD kind = style & SS_TYPEMASK;
        if (kind > SS_RIGHT && kind != SS_SIMPLE && kind != SS_LEFTNOWORDWRAP)
            return "";  // pictures, frames and owner-drawn statics
        UINT format = DT_EXPANDTABS | (style & SS_NOPREFIX ? DT_NOPREFIX : 0);
        const bool wraps = kind <= SS_RIGHT && !(style & SS_CENTERIMAGE);
        if (wraps)
            format |= DT_WORDBREAK;
        else
            format |= DT_SINGLELINE;
        const SIZE need = textSize(w, s, width, format);
        if (need.cx > width || (fit == Fit::whole && need.cy > height)) {
            snprintf(numbers, sizeof(numbers), "needs %ldx%ld, has %dx%d", need.cx, need.cy, width, height);
            return "text does not fit: " + std::string(numbers);
        }
        return "";
    }
    if (_stricmp(cls.c_str(), "Edit") == 0) {
        RECT format{};
        SendMessageA(w, EM_GETRECT, 0, (LPARAM)&format);
        const int fw = format.right - format.left, fh = format.bottom - format.top;
        if (!(style & ES_MULTILINE)) {
            const SIZE need = textSize(w, style & ES_PASSWORD ? std::string(s.size(), '*') : s, fw,
                                       DT_SINGLELINE | DT_NOPREFIX);
            if (need.cx > fw) {
                snprintf(numbers, sizeof(numbers), "needs %ld pixels across, has %d", need.cx, fw);
                return "text does not fit: " + std::string(numbers);
            }
            return "";
        }
        // Lines as the edit breaks them; each must fit across, and all of
        // them down unless the edit may scroll.
        const int count = (int)SendMessageA(w, EM_GETLINECOUNT, 0, 0);
        int widest = 0;
        std::string widestLine;
        for (int i = 0; i < count; ++i) {
            char buffer[2048];
            *(WORD*)buffer = (WORD)(sizeof(buffer) - 1);
            const int n = (int)SendMessageA(w, EM_GETLINE, i, (LPARAM)buffer);
            std::string line(buffer, n > 0 ? (size_t)n : 0);
            const int cx = textSize(w, line, fw, DT_SINGLELINE | DT_NOPREFIX | DT_EXPANDTABS).cx;
            if (cx > widest) {
                widest = cx;
                widestLine = line;
            }
        }
        if (widest > fw) {
            snprintf(numbers, sizeof(numbers), "a line needs %d pixels across, has %d: ", widest, fw);
            return "text does not fit: " + std::string(numbers) + "\"" + widestLine + "\"";
        }
        if (fit == Fit::whole) {
            const int lineH = textSize(w, "Xg", fw, DT_SINGLELINE).cy;
            if (count * lineH > fh) {
                snprintf(numbers, sizeof(numbers), "%d lines need %d pixels down, has %d", count, count * lineH, fh);
                return "text does not fit: " + std::string(numbers);
            }
        }
        return "";
    }
    if (_stricmp(cls.c_str(), "Button") == 0) {
        const DWORD kind = style & 0xF;
        if (kind == BS_GROUPBOX || kind == BS_OWNERDRAW || (style & (BS_ICON | BS_BITMAP)))
            return "";
        const bool check = kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
                           kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE;
        // Room taken by the check mark or by the push button's edges.
        const int room = check ? GetSystemMetrics(SM_CXMENUCHECK) + 4 : 2 * GetSystemMetrics(SM_CXEDGE) + 2;
        const bool multiline = (style & BS_MULTILINE) != 0;
        const SIZE need = textSize(w, s, width - room, multiline ? DT_WORDBREAK : DT_SINGLELINE);
        if (need.cx > width - room || need.cy > height) {
            snprintf(numbers, sizeof(numbers), "needs %ldx%ld, has %dx%d", need.cx + room, need.cy, width, height);
            return "text does not fit: " + std::string(numbers);
        }
    }
    return "";
}

// An icon or bitmap static, or a button showing a picture.
inline bool hasPicture(HWND w)
{
    const std::string cls = className(w);
    const DWORD style = (DWORD)GetWindowLongPtrA(w, GWL_STYLE);
    if (_stricmp(cls.c_str(), "Static") == 0)
        return (style & SS_TYPEMASK) == SS_ICON || (style & SS_TYPEMASK) == SS_BITMAP;
    return _stricmp(cls.c_str(), "Button") == 0 && (style & (BS_ICON | BS_BITMAP));
}

// An icon or bitmap control's own picture: null, or not a single colour.
inline std::string pictureProblem(HWND w)
{
    const std::string cls = className(w);
    const DWORD style = (DWORD)GetWindowLongPtrA(w, GWL_STYLE);
    HANDLE image = nullptr;
    UINT type = IMAGE_ICON;
    if (_stricmp(cls.c_str(), "Static") == 0) {
        const DWORD kind = style & SS_TYPEMASK;
        if (kind == SS_ICON) {
            image = (HANDLE)SendMessageA(w, STM_GETICON, 0, 0);
        } else if (kind == SS_BITMAP) {
            image = (HANDLE)SendMessageA(w, STM_GETIMAGE, IMAGE_BITMAP, 0);
            type = IMAGE_BITMAP;
        } else {
            return "";
        }
    } else if (_stricmp(cls.c_str(), "Button") == 0 && (style & (BS_ICON | BS_BITMAP))) {
        type = (style & BS_ICON) ? IMAGE_ICON : IMAGE_BITMAP;
        image = (HANDLE)SendMessageA(w, BM_GETIMAGE, type, 0);
    } else {
        return "";
    }
    if (!image)
        return "has no picture";
    // Drawn on black and on white: the pixels that differ are transparent,
    // the others are the picture's own.
    int pw = 0, ph = 0;
    if (type == IMAGE_BITMAP) {
        BITMAP bm{};
        GetObjectA(image, sizeof(bm), &bm);
        pw = bm.bmWidth;
        ph = bm.bmHeight;
    } else {
        ICONINFO info{};
        if (GetIconInfo((HICON)image, &info)) {
            BITMAP bm{};
            GetObjectA(info.hbmMask, sizeof(bm), &bm);
            pw = bm.bmWidth;
            ph = info.hbmColor ? bm.bmHeight : bm.bmHeight / 2;
            if (info.hbmColor)
                DeleteObject(info.hbmColor);
            DeleteObject(info.hbmMask);
        }
    }
    if (pw <= 0 || ph <= 0)
        return "has an empty picture";
    Canvas onBlack(pw, ph), onWhite(pw, ph);
    if (!onBlack.ok() || !onWhite.ok())
        return "";
    RECT all{0, 0, pw, ph};
    FillRect(onBlack.dc(), &all, (HBRUSH)GetStockObject(BLACK_BRUSH));
    FillRect(onWhite.dc(), &all, (HBRUSH)GetStockObject(WHITE_BRUSH));
    for (Canvas* c : {&onBlack, &onWhite}) {
        if (type == IMAGE_ICON) {
            DrawIconEx(c->dc(), 0, 0, (HICON)image, pw, ph, 0, nullptr, DI_NORMAL);
        } else {
            HDC src = CreateCompatibleDC(c->dc());
            HGDIOBJ old = SelectObject(src, image);
            BitBlt(c->dc(), 0, 0, pw, ph, src, 0, 0, SRCCOPY);
            SelectObject(src, old);
            DeleteDC(src);
        }
    }
    GdiFlush();
    bool any = false;
    uint32_t first = 0;
    for (int i = 0; i < pw * ph; ++i) {
        const uint32_t b = onBlack.bits()[i] & 0xFFFFFF, wh = onWhite.bits()[i] & 0xFFFFFF;
        if (b != wh)
            continue;
        if (!any) {
            any = true;
            first = b;
        } else if (b != first) {
            return "";
        }
    }
    return any ? "has a picture of a single colour" : "has a picture that is all transparent";
}

// A toolbar whose buttons show no pictures: no image list, or a button
// whose image is not in it, or a button drawn as a single colour.
inline std::string toolbarProblem(const Shot& shot, HWND w)
{
    if (_stricmp(className(w).c_str(), TOOLBARCLASSNAMEA) != 0)
        return "";
    // The image count is read through comctl32 itself, which the toolbar has loaded.
    typedef int(WINAPI * CountFn)(HIMAGELIST);
    HMODULE comctl = GetModuleHandleA("comctl32.dll");
    CountFn count = comctl ? (CountFn)(void*)GetProcAddress(comctl, "ImageList_GetImageCount") : nullptr;
    HIMAGELIST images = (HIMAGELIST)SendMessageA(w, TB_GETIMAGELIST, 0, 0);
    const int imageCount = images && count ? count(images) : 0;
    const int buttons = (int)SendMessageA(w, TB_BUTTONCOUNT, 0, 0);
    std::string problems;
    for (int i = 0; i < buttons; ++i) {
        TBBUTTON b{};
        if (!SendMessageA(w, TB_GETBUTTON, i, (LPARAM)&b) || (b.fsStyle & BTNS_SEP) || (b.fsState & TBSTATE_HIDDEN))
            continue;
        char n[64];
        snprintf(n, sizeof(n), "button %d ", i);
        if (b.iBitmap < 0 || b.iBitmap >= imageCount) {
            problems += std::string(n) + "has no picture; ";
            continue;
        }
        RECT r{};
        SendMessageA(w, TB_GETITEMRECT, i, (LPARAM)&r);
        MapWindowPoints(w, nullptr, (POINT*)&r, 2);
        if (shot.colours(shot.fromScreen(r)) < 2)
            problems += std::string(n) + "is drawn as a single colour; ";
    }
    if (!problems.empty())
        problems.resize(problems.size() - 2);
    return problems;
}

}  // namespace detail

// The pixels of an icon drawn at size x size on a grey ground, top row
// first, for comparing the icon a control shows with the one it should.
inline std::vector<uint32_t> iconPixels(HICON icon, int size)
{
    detail::Canvas c(size, size);
    if (!c.ok() || !icon)
        return {};
    RECT all{0, 0, size, size};
    HBRUSH grey = CreateSolidBrush(RGB(128, 128, 128));
    FillRect(c.dc(), &all, grey);
    DeleteObject(grey);
    DrawIconEx(c.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL);
    GdiFlush();
    std::vector<uint32_t> out(c.bits(), c.bits() + (size_t)size * size);
    for (uint32_t& p : out)
        p &= 0xFFFFFF;
    return out;
}

// Every visible control of the window and of its child dialogs (the pages
// of a property sheet), for windows whose controls a test does not name
// itself, such as the system's message box.
inline std::vector<Control> visibleControls(HWND w)
{
    std::vector<Control> out;
    EnumChildWindows(
        w,
        [](HWND c, LPARAM lp) -> BOOL {
            if (IsWindowVisible(c) && className(c) != "#32770")
                reinterpret_cast<std::vector<Control>*>(lp)->emplace_back(c);
            return TRUE;
        },
        (LPARAM)&out);
    return out;
}

// Renders the window with its children into a picture, once its thread has
// handled its messages and it has painted.  Empty when the window is gone.
inline Shot capture(HWND w)
{
    Shot shot;
    shot.window = w;
    if (!IsWindow(w))
        return shot;
    detail::settle(w);
    const RECT frame = detail::screenRect(w);
    detail::Canvas image(frame.right - frame.left, frame.bottom - frame.top);
    if (!image.ok())
        return shot;
    shot.origin = POINT{frame.left, frame.top};
    shot.width = image.width();
    shot.height = image.height();
    DWORD process = 0;
    GetWindowThreadProcessId(w, &process);
    if (process == GetCurrentProcessId()) {
        detail::drawTree(image, w, shot.origin, nullptr, &shot.glyphs);
    } else {
        // A window of another program cannot draw into this one's device
        // contexts: it is copied from the screen, where settle() has made
        // it the foreground window.
        HDC screen = GetDC(nullptr);
        BitBlt(image.dc(), 0, 0, shot.width, shot.height, screen, frame.left, frame.top, SRCCOPY);
        ReleaseDC(nullptr, screen);
    }
    GdiFlush();
    shot.pixels.resize((size_t)shot.width * shot.height);
    for (size_t i = 0; i < shot.pixels.size(); ++i)
        shot.pixels[i] = image.bits()[i] & 0xFFFFFF;
    return shot;
}

// The folder of the test program's build: screenshots go to its
// "screenshots" sub-folder.
inline std::string screenshotDir()
{
    char exe[MAX_PATH];
    GetModuleFileNameA(nullptr, exe, MAX_PATH);
    std::string dir(exe);
    dir.resize(dir.rfind('\\'));      // ...\bin
    dir.resize(dir.rfind('\\') + 1);  // build folder
    dir += "screenshots";
    CreateDirectoryA(dir.c_str(), nullptr);
    return dir;
}

// Saves the picture as a PNG file at `path`.
inline bool savePngFile(const Shot& shot, const std::string& path)
{
    if (shot.empty())
        return false;
    const std::vector<uint8_t> png = detail::encodePng(shot);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
    return fclose(f) == 0 && ok;
}

// Saves the picture as <build>/screenshots/<name>.png.
inline bool savePng(const Shot& shot, const std::string& name)
{
    return savePngFile(shot, screenshotDir() + "\\" + name + ".png");
}

namespace detail {

// What is wrong with the picture of a frame symbol, "" when it shows as
// the symbol: the cross of a close box is symmetric across and down, an
// arrow is a filled triangle (one run of ink a row, widening towards its
// base).  A symbol drawn as a letter ("r" for the cross, "^" or "<" for an
// arrow) fails: the frame's symbol font is missing.
inline std::string glyphProblem(const Shot& shot, const Glyph& g)
{
    const uint32_t ink = (uint32_t)GetSysColor(COLOR_BTNTEXT);
    const uint32_t inkRgb = ((ink & 0xFF) << 16) | (ink & 0xFF00) | ((ink >> 16) & 0xFF);
    RECT r = g.box;
    InflateRect(&r, -2, -2);  // the button's edges
    RECT all{0, 0, shot.width, shot.height};
    IntersectRect(&r, &r, &all);
    const int w = r.right - r.left, h = r.bottom - r.top;
    if (w < 4 || h < 4)
        return "";
    std::vector<char> on((size_t)w * h);
    int n = 0, x0 = w, x1 = -1, y0 = h, y1 = -1;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (shot.at(r.left + x, r.top + y) == inkRgb) {
                on[(size_t)y * w + x] = 1;
                ++n;
                x0 = x < x0 ? x : x0, x1 = x > x1 ? x : x1;
                y0 = y < y0 ? y : y0, y1 = y > y1 ? y : y1;
            }
    const char* what = g.kind == 'x' ? "close box" : "scroll arrow";
    if (n < 3)
        return std::string("its ") + what + " shows no symbol";
    auto at = [&](int x, int y) { return on[(size_t)y * w + x] != 0; };
    if (g.kind == 'x') {
        int across = 0, down = 0;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x)
                if (at(x, y)) {
                    across += at(x0 + x1 - x, y);
                    down += at(x, y0 + y1 - y);
                }
        if (across * 10 < n * 8 || down * 10 < n * 8)
            return "its close box shows a letter, not the cross of the frame's symbol font";
        return "";
    }
    // Runs of ink along the lines that cross the arrow's axis.
    const bool rows = g.kind == 'u' || g.kind == 'd';
    const int lo = rows ? y0 : x0, hi = rows ? y1 : x1;
    std::vector<int> widths;
    for (int i = lo; i <= hi; ++i) {
        int runs = 0, count = 0;
        bool prev = false;
        const int len = rows ? w : h;
        for (int j = 0; j < len; ++j) {
            const bool cur = rows ? at(j, i) : at(i, j);
            runs += cur && !prev;
            count += cur;
            prev = cur;
        }
        if (runs != 1)
            return "its scroll arrow shows a letter, not the triangle of the frame's symbol font";
        widths.push_back(count);
    }
    if (g.kind == 'd' || g.kind == 'r')
        std::reverse(widths.begin(), widths.end());
    for (size_t i = 1; i < widths.size(); ++i)
        if (widths[i] < widths[i - 1])
            return "its scroll arrow shows a letter, not the triangle of the frame's symbol font";
    if (widths.size() < 2 || widths.back() <= widths.front())
        return "its scroll arrow shows a letter, not the triangle of the frame's symbol font";
    return "";
}

}  // namespace detail

// The problems the picture shows, one a line; "" when there are none.
inline std::string check(const Shot& shot, const std::vector<Control>& controls = {})
{
    if (shot.empty())
        return "no picture of the window\n";
    std::string problems;
    const RECT all{0, 0, shot.width, shot.height};
    if (shot.colours(all) < 2)
        problems += "the window is a single colour\n";
    for (const Glyph& g : shot.glyphs) {
        const std::string glyph = detail::glyphProblem(shot, g);
        if (!glyph.empty())
            problems += detail::describe(g.window) + ": " + glyph + "\n";
    }
    for (const Control& c : controls) {
        HWND w = detail::findControl(shot.window, c);
        if (!w || !IsWindow(w)) {
            char id[16];
            snprintf(id, sizeof(id), "%d", c.id);
            problems += "control " + std::string(id) + " is missing\n";
            continue;
        }
        const std::string name = detail::describe(w);
        if (!IsWindowVisible(w)) {
            problems += name + " is hidden\n";
            continue;
        }
        // Inside the client area of every parent up to the window.
        const RECT mine = detail::screenRect(w);
        bool inside = true;
        for (HWND p = GetParent(w); p && inside; p = p == shot.window ? nullptr : GetParent(p)) {
            const RECT client = detail::clientScreenRect(p);
            RECT both;
            IntersectRect(&both, &mine, &client);
            inside = EqualRect(&both, &mine) != FALSE;
            if (!inside)
                problems += name + " lies outside the client area of " + detail::describe(p) + "\n";
        }
        if (!inside)
            continue;
        for (HWND a = w; a && a != shot.window; a = GetParent(a)) {
            if (HWND s = detail::coveringSibling(a)) {
                RECT both, theirs = detail::screenRect(s), ours = detail::screenRect(a);
                IntersectRect(&both, &ours, &theirs);
                char size[48];
                snprintf(size, sizeof(size), " (%ldx%ld pixels)", both.right - both.left, both.bottom - both.top);
                problems += name + " is covered by " + detail::describe(s) + size + "\n";
                inside = false;
                break;
            }
        }
        if (!inside)
            continue;
        const std::string text = detail::textProblem(w, c.fit);
        if (!text.empty())
            problems += name + ": " + text + "\n";
        const std::string picture = detail::pictureProblem(w);
        if (!picture.empty())
            problems += name + " " + picture + "\n";
        const std::string toolbar = detail::toolbarProblem(shot, w);
        if (!toolbar.empty())
            problems += name + ": " + toolbar + "\n";
        // Something of the control shows, unless it has neither text, nor
        // picture, nor a frame of its own.
        const DWORD style = (DWORD)GetWindowLongPtrA(w, GWL_STYLE);
        const DWORD exStyle = (DWORD)GetWindowLongPtrA(w, GWL_EXSTYLE);
        const bool bare = windowText(w).empty() && !detail::hasPicture(w) && !(style & WS_BORDER) &&
                          !(exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE));
        if (!bare && shot.colours(shot.fromScreen(mine)) < 2)
            problems += name + " is drawn as a single colour\n";
    }
    return problems;
}

// Captures the window, saves it under `name` and checks it with its named
// controls: the problems found, "" when there are none.
inline std::string shoot(HWND w, const std::string& name, const std::vector<Control>& controls = {})
{
    const Shot shot = capture(w);
    std::string problems;
    if (!shot.empty() && !savePng(shot, name))
        problems += "the screenshot " + name + ".png could not be saved\n";
    return problems + check(shot, controls);
}

// The window as it shows on the screen, for windows whose picture another
// thread draws straight to the screen and that cannot print themselves (a
// DirectShow video window): copied from the display after settle() has
// made the window the foreground one.
inline Shot captureFromScreen(HWND w)
{
    Shot shot;
    shot.window = w;
    if (!IsWindow(w))
        return shot;
    detail::settle(w);
    const RECT frame = detail::screenRect(w);
    detail::Canvas image(frame.right - frame.left, frame.bottom - frame.top);
    if (!image.ok())
        return shot;
    shot.origin = POINT{frame.left, frame.top};
    shot.width = image.width();
    shot.height = image.height();
    HDC screen = GetDC(nullptr);
    BitBlt(image.dc(), 0, 0, shot.width, shot.height, screen, frame.left, frame.top, SRCCOPY);
    ReleaseDC(nullptr, screen);
    GdiFlush();
    shot.pixels.resize((size_t)shot.width * shot.height);
    for (size_t i = 0; i < shot.pixels.size(); ++i)
        shot.pixels[i] = image.bits()[i] & 0xFFFFFF;
    return shot;
}

}  // namespace guitest

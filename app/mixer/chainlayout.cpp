// chainlayout.cpp - the effect chain window's view laid out and painted:
// the label and the plug-in tabs with the main toolbar at their right, the
// "Preset:" row, the page area with its tabs under it inside an etched
// frame, a caption strip across a popup; the window sized to its pages;
// the "Chain is Muted" cover; the main toolbar of the chain's kind.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include "chainwindow.h"
#include "talun/mixerwindow.h"
#include "talun/viewservices.h"

namespace mixer {
namespace {

constexpr int kMargin = 6;
// kButtonCx is both the size given to the toolbar and the width layout reserves per button, so
// four buttons take 100 pixels.
constexpr int kButtonCx = 25, kButtonCy = 21;
constexpr int kPresetToolbarCx = 83, kPresetToolbarCy = 25;
constexpr UINT kIdsMuted = 20698, kIdsMute = 131, kIdsSolo = 132, kIdsEditChain = 20681, kIdsRevert = 20683,
               kIdsKeepVisible = 20684;

struct Metrics {
    LONG cx, cy, gap;
};

// Falls back to a 7 by 14 font when no size is available. The gap is half the font height but at
// most 6: height 14 gives 6, height 10 gives 5.
Metrics metrics()
{
    const SIZE* font = YqGetUIFontSize(100);
    Metrics m{font ? font->cx : 7, font ? font->cy : 14, 0};
    m.gap = lmin(6L, m.cy / 2);
    return m;
}

// Seven twelfths of the system caption, never below 9: a caption of 23 gives 13, one of 12 would
// give 7 and becomes 9.
LONG captionHeight()
{
    const LONG h = GetSystemMetrics(SM_CYCAPTION) * 7 / 12;
    return h >= 10 ? h : 9;
}

// Grows the framed area by one part, in view coordinates. A part with no size, or one starting at
// or before the view's left or top edge, is left out.
void extendFrame(ChainPane* w, LONG x, LONG y, LONG cx, LONG cy)
{
    if (x <= 0 || y <= 0 || cx <= 0 || cy <= 0)
        return;
    RECT r = {x, y, x + cx, y + cy};
    if (IsRectEmpty(&w->framed))
        w->framed = r;
    else
        UnionRect(&w->framed, &w->framed, &r);
}

// Repaints the old and the new frame together, since the old etched border would otherwise stay on
// screen where the frame has shrunk or moved.
void invalidateChange(ChainPane* w, const RECT& old)
{
    RECT both;
    UnionRect(&both, &old, &w->framed);
    if (!IsRectEmpty(&both))
        InvalidateRect(w->view, &both, TRUE);
}

// The buttons of the main toolbar by chain kind.
int toolbarButtons(ChainPane* w, TBBUTTON* out)
{
    // The image numbers are positions in the "mMoOckp" string createToolbar passes to
    // makeGlyphImages, so 5 is the pin and 6 the arrow back to a popup. At most four buttons are
    // added, which is the size of the caller's array.
    int n = 0;
    auto add = [&](int image, int command) { out[n++] = TBBUTTON{image, command, TBSTATE_ENABLED, BTNS_BUTTON, {0}, 0, 0}; };
    const bool kept = keepVisible() != FALSE;
    const bool ownPane = w->pane.idPane != FXCHAIN_PANE;
    if (w->kind == FXCHAIN_NONE) {
        add(kept ? 6 : 5, FXCMD_KEEPVISIBLE);
    } else if (w->kind == FXCHAIN_ASSIGNABLE && (w->strip || ownPane)) {
        add(0, FXCMD_MUTE);
        add(2, FXCMD_SOLO);
        add(4, FXCMD_EDITCHAIN);
        if (!ownPane)
            add(kept ? 6 : 5, FXCMD_KEEPVISIBLE);
    } else {
        add(4, FXCMD_EDITCHAIN);
        add(kept ? 6 : 5, FXCMD_KEEPVISIBLE);
    }
    return n;
}

// One drawn glyph into a cell of the image bitmap.
void drawGlyph(HDC dc, int x, char glyph)
{
    const COLORREF ink = RGB(0, 0, 0);
    HPEN pen = CreatePen(PS_SOLID, 1, ink);
    HBRUSH brush = CreateSolidBrush(ink);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    // Outlines are drawn with no fill, so the ellipse around the question mark does not paint over
    // it. The glyphs that need a solid shape select the black brush themselves.
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    switch (glyph) {
    case 's': {  // save: a disk
        Rectangle(dc, x + 3, 2, x + 15, 15);
        RECT label = {x + 5, 3, x + 13, 8};
        FillRect(dc, &label, brush);
        Rectangle(dc, x + 6, 10, x + 12, 15);
        break;
    }
    case 'd':  // delete: a cross
        // Each stroke is drawn twice, one pixel apart, to make the cross two pixels thick.
        for (int i = 0; i < 2; ++i) {
            MoveToEx(dc, x + 4 + i, 3, nullptr);
            LineTo(dc, x + 14 + i, 14);
            MoveToEx(dc, x + 14 - i, 3, nullptr);
            LineTo(dc, x + 4 - i, 14);
        }
        break;
    case 'h': {  // help: a question mark
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, ink);
        HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
        RECT r = {x, 0, x + 18, 17};
        DrawTextA(dc, "?", 1, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        SelectObject(dc, old);
        Ellipse(dc, x + 2, 1, x + 16, 16);
        break;
    }
    case 'm': case 'M': {  // mute off / on: a speaker
        POINT cone[] = {{x + 3, 6}, {x + 7, 6}, {x + 11, 2}, {x + 11, 15}, {x + 7, 11}, {x + 3, 11}};
        SelectObject(dc, brush);
        Polygon(dc, cone, 6);
        if (glyph == 'M') {
            MoveToEx(dc, x + 12, 5, nullptr);
            LineTo(dc, x + 17, 12);
            MoveToEx(dc, x + 17, 5, nullptr);
            LineTo(dc, x + 12, 12);
        }
        break;
    }
    case 'o': case 'O':  // solo off / on: a ring or a disc
        if (glyph == 'O')
            SelectObject(dc, brush);
        Ellipse(dc, x + 4, 3, x + 14, 14);
        break;
    case 'c':  // edit the chain: three linked boxes
        Rectangle(dc, x + 1, 6, x + 6, 11);
        Rectangle(dc, x + 7, 6, x + 12, 11);
        Rectangle(dc, x + 13, 6, x + 18, 11);
        break;
    case 'k':  // keep visible: a pin
        Rectangle(dc, x + 6, 2, x + 12, 9);
        MoveToEx(dc, x + 3, 9, nullptr);
        LineTo(dc, x + 15, 9);
        MoveToEx(dc, x + 9, 9, nullptr);
        LineTo(dc, x + 9, 16);
        break;
    case 'p':  // back to a popup: an arrow into a box
        Rectangle(dc, x + 2, 6, x + 16, 15);
        MoveToEx(dc, x + 9, 1, nullptr);
        LineTo(dc, x + 9, 11);
        MoveToEx(dc, x + 6, 8, nullptr);
        LineTo(dc, x + 9, 11);
        LineTo(dc, x + 13, 7);
        break;
    default:
        break;
    }
    // The original objects go back into the DC first, because a pen or brush must not be deleted
    // while it is selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

}  // namespace

// Draws one 18 by 17 cell per character, side by side in a single bitmap, and turns it into an
// image list the caller owns. An image's index is its character's position in the string:
// "mMoOckp" makes a 126 pixel strip and images 0 to 6.
HIMAGELIST makeGlyphImages(const char* glyphs)
{
    const int count = (int)strlen(glyphs);
    HIMAGELIST list = ImageList_Create(18, 17, ILC_COLOR24 | ILC_MASK, count, 2);
    if (!list)
        return nullptr;
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC holds a monochrome bitmap, and one
    // compatible with that would have no colours for the key.
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 18 * count, 17);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF key = RGB(255, 0, 255);
    RECT all = {0, 0, 18 * count, 17};
    HBRUSH keyBrush = CreateSolidBrush(key);
    // Whatever keeps this colour becomes transparent in the image list; the glyphs are drawn in
    // black over it.
    FillRect(dc, &all, keyBrush);
    DeleteObject(keyBrush);
    for (int i = 0; i < count; ++i)
        drawGlyph(dc, 18 * i, glyphs[i]);
    // The bitmap has to leave the DC before the image list can read it.
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_AddMasked(list, bitmap, key);
    DeleteObject(bitmap);
    return list;
}

// A popup is placed with regard to its anchor. Another window may hang over the desktop's edge as
// long as 20 pixels of its caption's width remain visible to drag it by; with 19 it is moved back.
void keepOnDesktop(ChainPane* w, RECT* rect)
{
    if (isPopup(w)) {
        YqForcePopupRectOntoDesktop(rect, &w->anchor, 10, 10);
        return;
    }
    RECT caption = *rect;
    caption.bottom = caption.top + GetSystemMetrics(SM_CYSMCAPTION);
    RECT desktop;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &desktop, 0);
    RECT seen;
    if (!IntersectRect(&seen, &caption, &desktop) || seen.right - seen.left < 20)
        YqForceRectOntoDesktop(rect, 10, 10);
}

void createToolbar(ChainPane* w)
{
    // Created with no size and with the control's own sizing and aligning turned off, as layout
    // places it.
    w->toolbar = CreateWindowExA(0, TOOLBARCLASSNAMEA, "",
                                 WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                                     CCS_NODIVIDER | CCS_NORESIZE | CCS_NOPARENTALIGN | CCS_ADJUSTABLE,
                                 0, 0, 0, 0, w->view, reinterpret_cast<HMENU>(FXID_TOOLBAR), GetModuleHandleA(nullptr),
                                 nullptr);
    if (!w->toolbar)
        return;
    // The toolbar must know the size of TBBUTTON before any buttons are added.
    SendMessageA(w->toolbar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    SendMessageA(w->toolbar, TB_SETEXTENDEDSTYLE, 0, TBSTYLE_EX_DRAWDDARROWS);
    if (HWND tips = reinterpret_cast<HWND>(SendMessageA(w->toolbar, TB_GETTOOLTIPS, 0, 0)))
        SetWindowLongA(tips, GWL_STYLE, GetWindowLongA(tips, GWL_STYLE) | TTS_ALWAYSTIP);
    // The images outlive the toolbar window: recreateToolbar makes a new window and this list is
    // used again.
    if (!w->toolbarImages)
        // Mute off/on, solo off/on, edit chain, keep visible, back to a popup.
        w->toolbarImages = makeGlyphImages("mMoOckp");
    SendMessageA(w->toolbar, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(w->toolbarImages));
    SendMessageA(w->toolbar, TB_SETBITMAPSIZE, 0, MAKELPARAM(18, 17));
    SendMessageA(w->toolbar, TB_SETBUTTONSIZE, 0, MAKELPARAM(kButtonCx, kButtonCy));
    TBBUTTON buttons[4] = {};
    // layout takes the toolbar's width from this count, so a layout has to follow when the set of
    // buttons changes.
    w->buttonCount = toolbarButtons(w, buttons);
    SendMessageA(w->toolbar, TB_ADDBUTTONS, (WPARAM)w->buttonCount, reinterpret_cast<LPARAM>(buttons));
    updateToolbarImages(w);
}

// The window goes before the image list it draws from. A toolbar does not destroy its image list,
// so that is done here.
void destroyToolbar(ChainPane* w)
{
    if (w->toolbar) {
        SendMessageA(w->toolbar, TB_SETIMAGELIST, 0, 0);
        DestroyWindow(w->toolbar);
        w->toolbar = nullptr;
    }
    if (w->toolbarImages) {
        ImageList_Destroy(w->toolbarImages);
        w->toolbarImages = nullptr;
    }
}

// For a change of chain kind or of the keep-visible state, which alter the set of buttons. The new
// toolbar is made and placed before the old one goes, so the view is not left without one in
// between.
void recreateToolbar(ChainPane* w)
{
    HWND old = w->toolbar;
    w->toolbar = nullptr;
    createToolbar(w);
    layout(w);
    if (old) {
        // The old window lets go of the image list, which the new toolbar is already using.
        SendMessageA(old, TB_SETIMAGELIST, 0, 0);
        DestroyWindow(old);
    }
}

// FALSE for a command without a text here, so the caller can handle the notification otherwise.
// The text is loaded into the notification's own buffer, which needs no freeing.
BOOL toolbarTooltip(ChainPane* w, NMTTDISPINFOA* info)
{
    UINT text = 0;
    switch (info->hdr.idFrom) {
    case FXCMD_MUTE: text = kIdsMute; break;
    case FXCMD_SOLO: text = kIdsSolo; break;
    case FXCMD_EDITCHAIN: text = kIdsEditChain; break;
    case FXCMD_KEEPVISIBLE: text = (w->pane.fdwDock & DPF_VARIANT) ? kIdsRevert : kIdsKeepVisible; break;
    default: return FALSE;
    }
    loadText(text, info->szText, sizeof(info->szText));
    info->lpszText = info->szText;
    return TRUE;
}

// A bus's chain, or an assignable effect's opened from its strip, is muted
// while that strip is silent (muted, or another strip soloed).
BOOL isChainMuted(ChainPane* w)
{
    if (!w->strip || (w->kind != FXCHAIN_BUS && w->kind != FXCHAIN_ASSIGNABLE))
        return FALSE;
    return MixerStrip_IsSilent(w->stripView, w->strip);
}

// The Mute and Solo buttons show the strip's states.
void updateToolbarImages(ChainPane* w)
{
    if (!w->toolbar || !w->strip)
        return;
    // Images 0 and 1 are mute off and on, 2 and 3 solo off and on. On a toolbar without these
    // buttons, such as a bus's, the messages find no such command and change nothing.
    SendMessageA(w->toolbar, TB_CHANGEBITMAP, FXCMD_MUTE, MixerStrip_IsMuted(w->stripView, w->strip) ? 1 : 0);
    SendMessageA(w->toolbar, TB_CHANGEBITMAP, FXCMD_SOLO, MixerStrip_IsSoloed(w->stripView, w->strip) ? 3 : 2);
}

// Only creates or destroys the cover. It starts with no size, so layout has to follow to place it,
// and showHidePageParts to bring back the preset row; both take the cover's existence as the sign
// that the chain is muted.
void updateMutedOverlay(ChainPane* w)
{
    if (isChainMuted(w)) {
        if (!w->mutedOverlay) {
            char text[64] = "";
            loadText(kIdsMuted, text, sizeof(text));
            w->mutedOverlay = CreateWindowExA(0, "Static", text, WS_CHILD | WS_VISIBLE | SS_CENTER | SS_CENTERIMAGE,
                                              0, 0, 0, 0, w->view, nullptr, GetModuleHandleA(nullptr), nullptr);
            SendMessageA(w->mutedOverlay, WM_SETFONT, (WPARAM)YqGetUIFont(100), 0);
        }
    } else if (w->mutedOverlay) {
        DestroyWindow(w->mutedOverlay);
        w->mutedOverlay = nullptr;
    }
}

// Works from the top down: caption strip, label with tabs and toolbar, preset row, page area.
// Along the way it gathers the frame around the preset row and pages and stores the text positions
// that paint uses. The child windows move in one batch at the end.
void layout(ChainPane* w)
{
    if (!w->view)
        return;
    const Metrics m = metrics();
    // Kept so that the place the frame is leaving can be repainted as well.
    const RECT old = w->framed;
    SetRectEmpty(&w->framed);
    GetClientRect(w->view, &w->client);
    RECT work = w->client;
    InflateRect(&work, -kMargin, -kMargin);
    if (w->captionStrip && isPopup(w)) {
        w->captionRect = RECT{0, 0, w->client.right, captionHeight()};
        work.top = w->captionRect.bottom + kMargin;
    } else {
        SetRectEmpty(&w->captionRect);
    }
    // A docked or transient pane gives its pages the client area less one margin, others lose two,
    // 12 pixels on each side. Only left, right and bottom count here, as the top is set once the
    // rows above are known.
    RECT pageArea = (isDocked(w) || (w->pane.fdwDock & DPF_TRANSIENT)) ? w->client : work;
    InflateRect(&pageArea, -kMargin, -kMargin);
    HDWP batch = BeginDeferWindowPos(16);
    auto place = [&](HWND window, HWND after, LONG x, LONG y, LONG cx, LONG cy, UINT flags) {
        // A failed DeferWindowPos returns null and gives up the whole batch; the test skips the
        // remaining windows and, further down, EndDeferWindowPos.
        if (window && batch)
            batch = DeferWindowPos(batch, window, after, x, y, lmax(0L, cx), lmax(0L, cy),
                                   flags | SWP_NOACTIVATE | (after ? 0 : SWP_NOZORDER));
    };
    // Top row: label, plug-in tabs, toolbar.
    // Without a label box drawn for it the label text takes its own width.
    LONG labelCx = w->labelCx;
    if (labelCx <= 0 && w->label[0]) {
        SIZE size{0, 0};
        YqGetTextExtent(YqGetUIFont(100), w->label, lstrlenA(w->label), &size);
        labelCx = size.cx;
    }
    const LONG tabsLeft = work.left + m.cx + labelCx;
    const LONG barCx = w->buttonCount * kButtonCx;
    // The toolbar sits at the right edge but never over the label. With work from 6 to 394, two
    // buttons, a 40 pixel label and a 7 pixel font width, the tabs start at 53, the toolbar at
    // 344, and the tabs get 344 - 7 - 53 = 284 pixels.
    const LONG barX = lmax(work.right - barCx, tabsLeft);
    place(w->toolbar, nullptr, barX, work.top - 2, barCx + 2, 27, 0);
    w->slots[0].x = work.left;
    w->slots[0].y = work.top + 3;
    if (w->kind == FXCHAIN_NONE)
        place(w->tabs, nullptr, tabsLeft, work.top, 0, 0, 0);
    else
        place(w->tabs, nullptr, tabsLeft, work.top, lmax(0L, barX - m.cx - tabsLeft), m.cy + 8, 0);
    // Second row: "Preset:", the box and its toolbar.
    RECT row = work;
    const LONG rowWidth = row.right - row.left - 12;
    row.left += 6;
    row.right -= 6;
    row.top += m.cy + 2 * m.gap + 8;
    w->slots[1].x = row.left;
    w->slots[1].y = row.top + 3;
    const LONG contentLeft = lmin(row.left + m.cx + presetLabelWidth(), row.right);
    // The preset box and its toolbar share at most 64 character widths. At 7 pixels that is 448:
    // the box takes 448 - 3 - 83 = 362 and the toolbar starts at 365, leaving a gap of 3.
    const LONG contentCx = lmin(64 * m.cx, rowWidth - (contentLeft - row.left));
    // Layout can only hide the preset row; showing it again is left to showHidePageParts.
    const UINT hide = w->mutedOverlay ? SWP_HIDEWINDOW : 0;
    const LONG boxCx = contentCx - m.cx / 2 - kPresetToolbarCx;
    // The window is given eight rows of height, but the frame below counts a single row of the
    // font height plus 10.
    place(w->presetBox, nullptr, contentLeft, row.top, boxCx, 8 * (m.cy + 10), hide);
    const LONG tbX = lmax(contentLeft, contentLeft + contentCx - kPresetToolbarCx);
    place(w->presetToolbar, nullptr, tbX, row.top, kPresetToolbarCx, kPresetToolbarCy, hide);
    // Kept for updateFrame, which measures the toolbar by this rectangle and not by its window.
    w->presetToolbarRect = RECT{tbX, row.top, tbX + kPresetToolbarCx, row.top + kPresetToolbarCy};
    extendFrame(w, contentLeft, row.top, lmax(1L, boxCx), m.cy + 10);
    extendFrame(w, tbX, row.top, kPresetToolbarCx, kPresetToolbarCy);
    row.top += m.cy + 14;
    // The page area under the row.
    pageArea.top = row.top;
    w->pageArea = pageArea;
    if (w->pages) {
        const LONG tabRow = w->pageCount > 1 ? w->tabRowCy : 0;
        const LONG cx = lmin(pageArea.right - pageArea.left, w->pageCx + 4);
        // The page gets its own height plus 4, or what the area leaves above the page tabs. A page
        // of 200 in an area of 180 with a tab row of 20 gets 180 + 2 - 20 = 162.
        const LONG cy = lmax(0L, lmin(w->pageCy + 4, pageArea.bottom + 2 - pageArea.top - tabRow));
        place(w->pageTabs, nullptr, pageArea.left - 6, pageArea.top + cy + 4, cx + 11, tabRow, 0);
        // With a cover present the page window is put directly behind it.
        place(w->siteWindow, w->mutedOverlay ? w->mutedOverlay : nullptr, pageArea.left, pageArea.top, cx, cy, 0);
        extendFrame(w, pageArea.left, pageArea.top - 1, cx, cy + 1 + tabRow);
    }
    if (!IsRectEmpty(&w->framed))
        InflateRect(&w->framed, 6, 6);
    // The cover comes last because it needs the finished frame; it stays 2 pixels inside so the
    // etched border remains visible.
    if (w->mutedOverlay) {
        RECT cover = w->framed;
        InflateRect(&cover, -2, -2);
        place(w->mutedOverlay, HWND_TOP, cover.left, cover.top, cover.right - cover.left, cover.bottom - cover.top,
              0);
    }
    if (batch)
        EndDeferWindowPos(batch);
    invalidateChange(w, old);
}

// Finds the frame again from the parts that are visible now, where layout counts them whether
// shown or not. Parts are joined in screen coordinates and mapped back to the view at the end.
void updateFrame(ChainPane* w)
{
    const RECT old = w->framed;
    RECT all = {0, 0, 0, 0};
    auto add = [&](RECT r) {
        if (IsRectEmpty(&all))
            all = r;
        else
            UnionRect(&all, &all, &r);
    };
    if (w->siteWindow && IsWindowVisible(w->siteWindow)) {
        RECT r;
        GetWindowRect(w->siteWindow, &r);
        // A page window of no height would count as empty and be lost from the union along with
        // its width, so it gets one pixel.
        if (r.bottom == r.top)
            ++r.bottom;
        add(r);
    }
    if (w->presetBox && IsWindowVisible(w->presetBox)) {
        RECT r;
        GetWindowRect(w->presetBox, &r);
        add(r);
    }
    if (w->presetToolbar && IsWindowVisible(w->presetToolbar)) {
        RECT r = w->presetToolbarRect;
        MapWindowPoints(w->view, nullptr, reinterpret_cast<POINT*>(&r), 2);
        add(r);
    }
    if (IsRectEmpty(&all)) {
        SetRectEmpty(&w->framed);
    } else {
        MapWindowPoints(nullptr, w->view, reinterpret_cast<POINT*>(&all), 2);
        InflateRect(&all, 6, 6);
        w->framed = all;
    }
    if (!EqualRect(&old, &w->framed))
        invalidateChange(w, old);
}

// The page window and page tabs follow both pageActive and the strip's state, while the preset row
// follows only the cover. updateMutedOverlay should therefore have run first, so that the two
// agree.
void showHidePageParts(ChainPane* w, BOOL pageActive)
{
    const bool show = pageActive && !isChainMuted(w);
    const int how = show ? SW_SHOWNA : SW_HIDE;
    if (w->siteWindow && (w->pages || !pageActive))
        ShowWindow(w->siteWindow, how);
    if (w->presetBox)
        ShowWindow(w->presetBox, w->mutedOverlay ? SW_HIDE : SW_SHOWNA);
    if (w->presetToolbar)
        ShowWindow(w->presetToolbar, w->mutedOverlay ? SW_HIDE : SW_SHOWNA);
    if (w->pageTabs)
        ShowWindow(w->pageTabs, w->pageCount > 1 && show ? SW_SHOWNA : SW_HIDE);
    // Comes after all the ShowWindow calls, because the frame is found from what is visible.
    updateFrame(w);
    if (w->presetToolbar)
        InvalidateRect(w->presetToolbar, nullptr, TRUE);
}

// Sizes the page window to the largest page and, unless docked, the whole window around it. The
// first layout finds where the page area starts; the last one arranges everything in the size the
// window ended up with.
void fitToPages(ChainPane* w, BOOL exact)
{
    if (!w->view)
        return;
    LONG cx = 0, cy = 0;
    for (LONG i = 0; w->pages && i < w->pageCount; ++i) {
        cx = lmax(cx, (LONG)w->pages[i].info.size.cx);
        cy = lmax(cy, (LONG)w->pages[i].info.size.cy);
    }
    w->pageCx = cx;
    w->pageCy = cy;
    layout(w);
    const LONG tabRow = w->pageCount > 1 ? w->tabRowCy : 0;
    // A reference, not a copy: if resizing the window runs layout again, the lines below read the
    // new area.
    const RECT& area = w->pageArea;
    LONG siteCx = area.right - area.left, siteCy = area.bottom - area.top;
    if (w->pages) {
        if (!isDocked(w)) {
            siteCx = cx + 4;
            siteCy = cy + 4;
        } else {
            siteCx = lmin(area.right - area.left, cx + 4);
            siteCy = lmax(0L, lmin(area.bottom - area.top + 2 - tabRow, cy + 4));
        }
        SetWindowPos(w->siteWindow, w->pageTabs, area.left, area.top, siteCx, siteCy, SWP_NOACTIVATE);
    }
    if (!isDocked(w) && w->pane.hwnd) {
        LONG wantCx = lmax(w->minCx, area.left + siteCx) + 8;
        // Matches the limit in layout. With the area's top at 60, a page of 200, a tab row of 20
        // and a smaller minCy, this is 60 + 204 + 20 - 2 + 12 = 294. With 12 pixels of margin the
        // area then ends at 282, and layout allows 282 + 2 - 60 - 20 = 204, just the page plus 4.
        LONG wantCy = lmax(w->minCy, area.top + siteCy + tabRow - 2) + 12;
        const bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
        // A floating window normally only grows, so a size the user has given it is kept. A popup,
        // the Shift key or exact lets it shrink to the pages.
        if (!isPopup(w) && !shift && !exact) {
            RECT client;
            GetClientRect(w->pane.hwnd, &client);
            wantCx = lmax(wantCx, client.right);
            wantCy = lmax(wantCy, client.bottom);
        }
        Panes_ResizeFloatingToClient(&w->pane, wantCx, wantCy);
        // Read after the resize, since it is the new size that may reach over the desktop's edge;
        // only the position is then set.
        RECT r;
        GetWindowRect(w->pane.hwnd, &r);
        keepOnDesktop(w, &r);
        SetWindowPos(w->pane.hwnd, nullptr, r.left, r.top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    if (w->pageTabs) {
        SetWindowPos(w->pageTabs, nullptr, area.left - 6, area.top + siteCy + 4, lmax(0L, siteCx - 1), tabRow,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(w->pageTabs, w->pageCount > 1 && w->pageActive ? SW_SHOWNA : SW_HIDE);
    }
    layout(w);
}

// Draws only from what layout and updateFrame have stored, and changes none of it. An empty frame
// or caption rectangle means that part is not drawn.
void paint(ChainPane* w, HDC dc)
{
    RECT client;
    GetClientRect(w->view, &client);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    HBRUSH brush = CreateSolidBrush(face);
    FillRect(dc, &client, brush);
    DeleteObject(brush);
    if (!IsRectEmpty(&w->framed)) {
        // Insets the line by the 6 pixels the frame was widened by, so it spans the contents
        // between the preset row and the pages.
        RECT line = {w->framed.left + 6, w->pageArea.top - 2, w->framed.right - 6, w->pageArea.top};
        if (w->pages)
            DrawEdge(dc, &line, EDGE_ETCHED, BF_TOP);
        RECT frame = w->framed;
        DrawEdge(dc, &frame, EDGE_ETCHED, BF_RECT);
    }
    if (!IsRectEmpty(&w->captionRect)) {
        BOOL gradient = FALSE;
        SystemParametersInfoA(SPI_GETGRADIENTCAPTIONS, 0, &gradient, 0);
        DrawCaption(w->pane.hwnd, dc, &w->captionRect,
                    DC_ACTIVE | DC_TEXT | DC_SMALLCAP | (gradient ? DC_GRADIENT : 0));
    }
    // The font, colours, alignment and clipping set for the texts are undone together by
    // RestoreDC, so the caller's DC comes back as it was.
    const int saved = SaveDC(dc);
    SelectObject(dc, YqGetUIFont(100));
    SetTextColor(dc, YqGetUIColor(18));
    SetBkMode(dc, TRANSPARENT);
    IntersectClipRect(dc, client.left, client.top, client.right, client.bottom);
    for (const TextSlot& slot : w->slots) {
        if (!slot.text || !slot.text[0])
            continue;
        SetTextAlign(dc, slot.align);
        TextOutA(dc, slot.x, slot.y, slot.text, lstrlenA(slot.text));
    }
    SetTextAlign(dc, TA_LEFT);
    RestoreDC(dc, saved);
}

void onSettingsChange(ChainPane* w)
{
    // Measured first because layout places the preset box by the label's width.
    measurePresetLabel();
    layout(w);
}

}  // namespace mixer

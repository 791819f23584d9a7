// markerbar.cpp - the marker bar panes of a track view: the room each bar
// takes, its glyph strip, its painting (flags, numbers, names, the command
// rulers' second line, the loop band), its hit test with the tooltip texts,
// its mouse cursors and its help.  UI thread (markerbar.h).
#include <string.h>
#include <map>
#include "markerbar.h"
#include "talun/project.h"
#include "talun/skin.h"
#include "talunk.h"

namespace {

// UI colours of the glyph rows and the loop band.
constexpr int kRowColours[4] = {130, 149, 153, 150};
// These numbers, like the row colours, are indices for YqGetUIColor and not colour values.
constexpr int kLoopOnColour = 151;
constexpr int kLoopOffColour = 16;
constexpr int kHandleEdgeColour = 152;
// Used both for measuring and for painting: the cell width, the bar heights and the text offsets
// all come from this font's size, so they must stay tied to the font that paintBar selects.
constexpr int kUiFont = 110;
constexpr UINT kLoopTipString = 51;   // "Loop Region: %s to %s"
// Tried in this order by buildGlyphs; the first one whose size equals the strip's is taken.
constexpr int kSkinBitmaps[] = {250, 251, 799, 801};

// The glyph strip of one bar: five cells across, four rows down.
struct Glyphs {
    // The size of one cell. The height is the pane's height less 2, and dropGlyphsOnResize
    // compares against it to find a stale strip.
    LONG cell = 0, height = 0;
    // Owned by this record and released by freeGlyphs. Columns 0-1 and 2-3 each hold a whole flag
    // and column 4 the loop handles. A null strip means not built yet, or that building failed.
    HBITMAP strip = nullptr;
    HBITMAP mask = nullptr;   // a skin bitmap's transparent pixels, or none
    LONG width = 0, stripHeight = 0;
};

// Keyed by the pane's address, so MarkerBar_CreateDestroy has to erase the entry with the pane: a
// later pane at the same address would otherwise inherit a strip of the wrong size.
std::map<const tTVPANE*, Glyphs>& glyphTable()
{
    static std::map<const tTVPANE*, Glyphs> table;
    return table;
}

// No range check: the index must lie between 0 and the list's count less 1.
_yqmarker* entryAt(HYQLIST list, LONG i) { return reinterpret_cast<_yqmarker**>(list->storage)[i]; }

// The scratch fields of an entry (its two reserved words, never stored):
// its label x and width as last painted.
LONG& labelX(_yqmarker* e) { return *reinterpret_cast<LONG*>(&e->reserved[0]); }
LONG& labelWidth(_yqmarker* e) { return *reinterpret_cast<LONG*>(&e->reserved[1]); }

// Falls back to a size of 8 by 14 when the font size cannot be had, so the cell width and bar
// heights never become zero for that reason.
LONG digitWidth() { const SIZE* s = YqGetUIFontSize(kUiFont); return s ? s->cx : 8; }
LONG digitHeight() { const SIZE* s = YqGetUIFontSize(kUiFont); return s ? s->cy : 14; }

// The markers bar reads its own list field; the two rulers read the table indexed by bar, which
// MarkerBar_BindProject fills. Null when the view has no marker lists or the ruler has no project.
HYQLIST barList(tTRACKVIEW* view, const tTVPANE* pane)
{
    const int bar = MarkerBar_BarOf(pane);
    tMARKERLISTS* m = Marker_GetLists(view);
    if (!m)
        return nullptr;
    if (bar == MARKERBAR_MARKERS)
        return m->markerList;
    return m->barLists[bar];
}

// Row of the start flags of a bar.
int startRow(const tTVPANE* pane)
{
    // Regions take the row after this one, so on the markers bar markers use row 0 and regions row
    // 1. Numbers are drawn on rows 0 and 1 only.
    switch (MarkerBar_BarOf(pane)) {
    case MARKERBAR_COMMANDS: return 2;
    case MARKERBAR_KEYFRAMES: return 3;
    default: return 0;
    }
}

void fillRect(HDC dc, LONG l, LONG t, LONG r, LONG b, COLORREF c)
{
    // Empty or reversed rectangles draw nothing, so callers can pass computed edges without
    // testing them.
    if (r <= l || b <= t)
        return;
    HBRUSH brush = CreateSolidBrush(c);
    RECT rc{l, t, r, b};
    FillRect(dc, &rc, brush);
    DeleteObject(brush);
}

// A flag two cells wide whose tail points down at x = tip: the body fills
// the upper part of the row, the stepped tail the rows below it.
void drawFlagShape(HDC dc, LONG left, LONG top, LONG cell, LONG h, LONG tip, COLORREF c)
{
    // The tail is at most 8 rows and at least one row is left for the body. With a digit width of
    // 4 and a row height of 20 the tail is 7 rows and the body 13. A cell is digitWidth() + 4
    // wide, so the tail's widest row stays inside the flag on both sides of the tip.
    const LONG tail = digitWidth() + 3 < 8 ? digitWidth() + 3 : 8;
    const LONG body = h - tail > 1 ? h - tail : 1;
    fillRect(dc, left, top, left + 2 * cell, top + body, c);
    for (LONG i = 0; i < tail && body + i < h; ++i) {
        const LONG half = tail - i;   // 1 at the tip, one more per row upward
        fillRect(dc, tip - half, top + body + i, tip + half, top + body + i + 1, c);
    }
}

// The loop handles of a row pair in column 4: the start handle in the left
// 8 pixels of the first row, the end handle in the right 8 of the second.
void drawHandles(HDC dc, LONG cell, LONG h, int firstRow, COLORREF c, COLORREF edge)
{
    const LONG x0 = 4 * cell;
    const LONG t0 = firstRow * h, t1 = (firstRow + 1) * h;
    fillRect(dc, x0, t0, x0 + 8, t0 + h, c);
    fillRect(dc, x0 + cell - 8, t1, x0 + cell, t1 + h, c);
    for (LONG i = 0; i < 8 && i < h; ++i) {
        // A stepped edge: the start handle's right side, the end handle's left.
        const LONG step = i < 8 ? i : 7;
        // The edge moves inward by one pixel for every two rows upward: the start handle's lowest
        // row has it at x0 + 7, the eighth at x0 + 4. The end handle mirrors this.
        fillRect(dc, x0 + 7 - step / 2, t0 + h - 1 - i, x0 + 8 - step / 2, t0 + h - i, edge);
        fillRect(dc, x0 + cell - 8 + step / 2, t1 + h - 1 - i, x0 + cell - 7 + step / 2, t1 + h - i, edge);
    }
}

// A monochrome mask of the magenta pixels of a bitmap, which become black.
HBITMAP maskMagenta(HDC screen, HBITMAP bitmap, LONG w, LONG h)
{
    HBITMAP mask = CreateBitmap(w, h, 1, 1, nullptr);
    HDC src = CreateCompatibleDC(screen), dst = CreateCompatibleDC(screen);
    if (!mask || !src || !dst) {
        if (mask)
            DeleteObject(mask);
        mask = nullptr;
    } else {
        HGDIOBJ os = SelectObject(src, bitmap), od = SelectObject(dst, mask);
        // A copy from a colour to a monochrome bitmap turns pixels of the source's background
        // colour into 1 and all others into 0, so the mask gets a 1 exactly where the bitmap is
        // magenta.
        SetBkColor(src, RGB(255, 0, 255));
        BitBlt(dst, 0, 0, w, h, src, 0, 0, SRCCOPY);
        // Magenta becomes black: AND with the inverted mask.
        SetBkColor(src, RGB(255, 255, 255));
        // In the copy back, mask ones expand to the background colour and zeros to the text
        // colour. White and black make the operation clear the magenta pixels and leave the others
        // unchanged.
        SetTextColor(src, RGB(0, 0, 0));
        BitBlt(src, 0, 0, w, h, dst, 0, 0, 0x00220326 /* DSna */);
        // Both bitmaps must leave their contexts before these are deleted, because the caller goes
        // on to select them elsewhere.
        SelectObject(src, os);
        SelectObject(dst, od);
    }
    if (src)
        DeleteDC(src);
    if (dst)
        DeleteDC(dst);
    return mask;
}

// Resetting the record makes the next paintBar build a new strip, and keeps a second call from
// deleting the same bitmaps twice.
void freeGlyphs(Glyphs& g)
{
    if (g.strip)
        DeleteObject(g.strip);
    if (g.mask)
        DeleteObject(g.mask);
    g = Glyphs{};
}

void buildGlyphs(const tTVPANE* pane, Glyphs& g)
{
    const LONG c = MarkerBar_CellWidth();
    // One pixel is left free above and one below the glyphs. A hidden bar has height 0 and returns
    // here with the record still empty.
    const LONG h = pane->paneHeight - 2;
    if (h <= 0)
        return;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    // Made compatible with the screen and not with the memory context, which still holds its
    // initial monochrome bitmap and would give a strip without colour.
    HBITMAP strip = memory ? CreateCompatibleBitmap(screen, 5 * c, 4 * h) : nullptr;
    // On failure the record stays empty and paintBar goes on without flags and handles.
    if (!memory || !strip) {
        if (strip)
            DeleteObject(strip);
        if (memory)
            DeleteDC(memory);
        ReleaseDC(nullptr, screen);
        return;
    }
    HGDIOBJ old = SelectObject(memory, strip);
    fillRect(memory, 0, 0, 5 * c, 4 * h, GetSysColor(COLOR_BTNFACE));
    for (int row = 0; row < 4; ++row) {
        const COLORREF colour = YqGetUIColor(kRowColours[row]);
        drawFlagShape(memory, 0, row * h, c, h, c, colour);
        drawFlagShape(memory, 2 * c, row * h, c, h, 3 * c, colour);
    }
    const COLORREF edge = YqGetUIColor(kHandleEdgeColour);
    // Column 4 holds the handles in pairs: rows 0 and 1 for a loop that is on, rows 2 and 3 for
    // one that is off. paintLoopBand picks its row by the same rule.
    drawHandles(memory, c, h, 0, YqGetUIColor(kLoopOnColour), edge);
    drawHandles(memory, c, h, 2, YqGetUIColor(kLoopOffColour), edge);
    SelectObject(memory, old);
    DeleteDC(memory);
    g.cell = c;
    g.height = h;
    g.strip = strip;
    g.width = 5 * c;
    g.stripHeight = 4 * h;
    // A skin bitmap of exactly the strip's size replaces it.
    for (int id : kSkinBitmaps) {
        HBITMAP skin = YqLoadBitmap(App_GetLanguage(), MAKEINTRESOURCEA(id));
        if (!skin)
            continue;
        BITMAP info{};
        GetObjectA(skin, sizeof info, &info);
        // Both sizes must match exactly because cells are cut out by multiples of the cell size.
        // With the fallback font of 8 by 14 a cell is 12 wide and the markers bar's rows are 24
        // high, so only a 60 by 96 bitmap fits there, while the rulers with rows of 30 need 60 by
        // 120.
        if (info.bmWidth == g.width && info.bmHeight == g.stripHeight) {
            HBITMAP mask = maskMagenta(screen, skin, g.width, g.stripHeight);
            DeleteObject(g.strip);
            // The record now owns the skin bitmap and its mask; the drawn strip was deleted just
            // before. If no mask could be made, the skin is copied opaquely.
            g.strip = skin;
            g.mask = mask;
            break;
        }
        DeleteObject(skin);
    }
    ReleaseDC(nullptr, screen);
}

// Copies a cell part of the strip, through the mask when it has one.
void blitGlyph(HDC dc, const Glyphs& g, const RECT& to, LONG xSrc, LONG ySrc)
{
    if (!g.strip || to.right <= to.left || to.bottom <= to.top)
        return;
    HDC memory = CreateCompatibleDC(dc);
    if (!memory)
        return;
    HGDIOBJ old = SelectObject(memory, g.strip);
    const LONG w = to.right - to.left, hgt = to.bottom - to.top;
    if (g.mask) {
        HDC maskDc = CreateCompatibleDC(dc);
        HGDIOBJ om = SelectObject(maskDc, g.mask);
        // The mask's ones must expand to white and its zeros to black: the AND then keeps the
        // background under transparent pixels and blackens the rest, and the OR adds the strip,
        // whose transparent pixels are black. The old colours are put back because the caller
        // draws text with them.
        const COLORREF bk = SetBkColor(dc, RGB(255, 255, 255)), fg = SetTextColor(dc, RGB(0, 0, 0));
        BitBlt(dc, to.left, to.top, w, hgt, maskDc, xSrc, ySrc, SRCAND);
        BitBlt(dc, to.left, to.top, w, hgt, memory, xSrc, ySrc, SRCPAINT);
        SetBkColor(dc, bk);
        SetTextColor(dc, fg);
        SelectObject(maskDc, om);
        DeleteDC(maskDc);
    } else {
        BitBlt(dc, to.left, to.top, w, hgt, memory, xSrc, ySrc, SRCCOPY);
    }
    SelectObject(memory, old);
    DeleteDC(memory);
}

// Cuts r in place and tells whether anything is left of it.
bool clipTo(RECT& r, const RECT& clip) { return IntersectRect(&r, &r, &clip) != FALSE; }

void drawNumber(HDC dc, DWORD number, LONG x, LONG y, const RECT& clip)
{
    char digit = ' ';
    // There is room for one digit only: 7 shows as 7 and 10 as 0, while 0 or anything above 10
    // shows as a blank.
    if (number >= 1 && number <= 9)
        digit = (char)('0' + number);
    else if (number == 10)
        digit = '0';
    const COLORREF old = SetTextColor(dc, RGB(255, 255, 255));
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, &digit, 1, nullptr);
    SetTextColor(dc, old);
}

void drawStartFlag(HDC dc, const Glyphs& g, const RECT& bar, const RECT& update, LONG x, int row, DWORD number)
{
    const LONG top = bar.top + 1;
    RECT r{x, top, x + g.cell, top + g.height};
    RECT cut = r;
    // What is cut from the flag's left or top is added to the source position, so a partial
    // repaint shows the right part: with the flag at x = 100 and an update from 104, copying
    // starts 4 pixels into the cell. Column 3 is the right half of a flag, so its tip stands at x.
    if (clipTo(cut, update))
        blitGlyph(dc, g, cut, 3 * g.cell + (cut.left - r.left), row * g.height + (cut.top - r.top));
    if (row <= 1) {
        RECT clip{x + 2, top + 2, x + g.cell - 2, top + g.height};
        if (clipTo(clip, update))
            drawNumber(dc, number, x + 2, top + 2, clip);
    }
}

void drawEndFlag(HDC dc, const Glyphs& g, const RECT& bar, const RECT& update, LONG x, int row, DWORD number)
{
    const LONG top = bar.top + 1;
    // The flag ends on column x itself: with a cell of 12 and x = 200 it covers columns 189 to
    // 200. Its picture is column 2, the left half of a flag with the tip at its right edge.
    RECT r{x - g.cell + 1, top, x + 1, top + g.height};
    RECT cut = r;
    if (clipTo(cut, update))
        blitGlyph(dc, g, cut, 2 * g.cell + (cut.left - r.left), row * g.height + (cut.top - r.top));
    if (row <= 1) {
        RECT clip{x - g.cell + 3, top + 2, x - 1, top + g.height};
        if (clipTo(clip, update))
            drawNumber(dc, number, x - g.cell + 3, top + 2, clip);
    }
}

void fillBackground(tTRACKVIEW* view, HDC dc, RECT* r)
{
    // BF_ADJUST shrinks the rectangle to the space between the two edge lines, so the fills below
    // leave those lines alone.
    DrawEdge(dc, r, BDR_RAISEDINNER, BF_TOP | BF_BOTTOM | BF_ADJUST);
    const tSKIN* skin = Frame_GetSkin();
    if (skin && skin->imgBackground.hbm) {
        HBRUSH brush = CreatePatternBrush(skin->imgBackground.hbm);
        if (brush) {
            POINT old;
            // Brush patterns are aligned to the context's brush origin, not to the rectangle.
            // Tying the origin to the bar's corner and the scrolled distance makes the pattern
            // move along with the scrolled content.
            SetBrushOrgEx(dc, r->left - view->scrolledSincePaint, r->top, &old);
            FillRect(dc, r, brush);
            SetBrushOrgEx(dc, old.x, old.y, nullptr);
            DeleteObject(brush);
            return;
        }
    }
    DrawEdge(dc, r, 0, BF_MIDDLE);
}

void drawClippedText(HDC dc, LONG x, LONG y, LONG left, LONG right, const RECT& bar, LPCSTR text)
{
    // The clip spans from left to right over the bar's height, so a long name ends where the
    // caller says and does not run into the next entry.
    RECT clip{left, bar.top, right, bar.bottom};
    if (clip.right <= clip.left)
        return;
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, text, (UINT)strlen(text), nullptr);
}

// Measures with the font now selected in the context, so the bar's font must be selected first.
LONG textWidth(HDC dc, LPCSTR text)
{
    SIZE s{};
    GetTextExtentPoint32A(dc, text, (int)strlen(text), &s);
    return s.cx;
}

void paintLoopBand(tTRACKVIEW* view, tMARKERLISTS* m, HDC dc, const RECT& bar, const Glyphs& g)
{
    const bool on = (view->flags & TVF_LOOPON) != 0;
    const COLORREF colour = YqGetUIColor(on ? kLoopOnColour : kLoopOffColour);
    const int row = on ? 0 : 2;
    const LONG xs = MarkerBar_TimeToX(view, view->loopStart);
    const LONG xe = MarkerBar_TimeToX(view, view->loopStart + view->loopLength);
    // Kept for MarkerBar_HitTest, which finds the loop band by these painted positions and not by
    // the loop times.
    m->loopStartX = xs;
    m->loopEndX = xe;
    const LONG middle = (bar.top + bar.bottom) / 2;
    // The band takes the lowest 8 pixels, or the lower half of a bar too low for that. A bar from
    // 0 to 26 has its middle at 13, so the band starts at 18.
    const LONG top = middle > bar.bottom - 8 ? middle : bar.bottom - 8;
    const LONG bandH = bar.bottom - top;
    // Handles come from the bottom of their cells.
    const LONG srcTop = g.height - bandH > 0 ? g.height - bandH : 0;
    // Clips a handle to the bar and moves the source by the same amount, so a handle that is half
    // outside shows its right half.
    auto handle = [&](LONG l, LONG r, LONG srcX, int srcRow) {
        RECT to{l, top, r, bar.bottom};
        if (clipTo(to, bar))
            blitGlyph(dc, g, to, srcX + (to.left - l), srcRow * g.height + srcTop);
    };
    if (view->loopLength == 0) {
        handle(xs, xs + 8, 4 * g.cell, row);
        handle(xs - 7, xs + 1, 5 * g.cell - 8, row + 1);
        fillRect(dc, xs, top, xs + 1, bar.bottom, colour);
        fillRect(dc, xs - 8, top, xs + 8, top + 1, colour);
    } else if (xe >= xs) {
        fillRect(dc, xs, top, xe + 1, bar.bottom, colour);
        // On a short loop both handles are cut at the middle so that they do not overlap. With xs
        // = 100 and xe = 109 the middle is 105: the start handle covers 100 to 104 and the end
        // handle 105 to 109, keeping its rightmost 5 pixels.
        const LONG mid = (xs + xe + 1) / 2;
        handle(xs, xs + 8 < mid ? xs + 8 : mid, 4 * g.cell, row);
        const LONG el = xe - 7 > mid ? xe - 7 : mid;
        handle(el, xe + 1, 5 * g.cell - (xe + 1 - el), row + 1);
    }
}

}  // namespace

// ---- Shared helpers ---------------------------------------------------------------

LONG MarkerBar_CellWidth(void) { return digitWidth() + 4; }

// Far positions are held within -16384 to 16383, so adding cells and label widths to them cannot
// overflow: 50000 becomes 16383. All painted and tested positions in the bars go through here.
LONG MarkerBar_TimeToX(tTRACKVIEW* view, NANOTIME t)
{
    const LONG x = TrackView_TimeToX(view, t);
    return x < -16384 ? -16384 : (x > 16383 ? 16383 : x);
}

void MarkerBar_FormatTime(tTRACKVIEW* view, LPSTR text, NANOTIME t)
{
    // Emptied first, so the caller has a valid string even if nothing is written. No size is
    // passed on: the buffer must have room for any time text, and the callers here give at least
    // 64 bytes.
    text[0] = '\0';
    YqNanoTimeToText(text, &view->timeFormat, t, FALSE);
}

int MarkerBar_BarOf(const tTVPANE* pane)
{
    // Bits 16 to 19 of the pane id hold the pane's index: 0x00030000 gives 3. Any index other than
    // the two rulers' counts as the markers bar.
    switch ((pane->paneId >> 16) & 0xF) {
    case MARKERBAR_PANE_COMMANDS: return MARKERBAR_COMMANDS;
    case MARKERBAR_PANE_KEYFRAMES: return MARKERBAR_KEYFRAMES;
    default: return MARKERBAR_MARKERS;
    }
}

tTVPANE* MarkerBar_PaneOf(tTRACKVIEW* view, int bar)
{
    const int index = bar == MARKERBAR_COMMANDS    ? MARKERBAR_PANE_COMMANDS
                      : bar == MARKERBAR_KEYFRAMES ? MARKERBAR_PANE_KEYFRAMES
                                                   : MARKERBAR_PANE_MARKERS;
    return view->panes[index];
}

void MarkerBar_Install(tTRACKVIEW* view, BOOL withCommandLines)
{
    tTVPANE* markers = view->panes[MARKERBAR_PANE_MARKERS];
    markers->paneClass = &MarkerBar_MarkersPaneClass;
    // Only the markers bar gets the loop band and the selecting flag. The rulers run the same
    // functions with no flags, which is how painting and hit test know to leave out the band.
    markers->paneFlags = MARKERBAR_LOOPBAND | MARKERBAR_SELECTS | (withCommandLines ? MARKERLINES_COMMANDS : 0);
    view->panes[MARKERBAR_PANE_COMMANDS]->paneClass = &MarkerBar_CommandsPaneClass;
    view->panes[MARKERBAR_PANE_COMMANDS]->paneFlags = 0;
    view->panes[MARKERBAR_PANE_KEYFRAMES]->paneClass = &MarkerBar_KeyFramesPaneClass;
    view->panes[MARKERBAR_PANE_KEYFRAMES]->paneFlags = 0;
}

void MarkerBar_BindProject(tTRACKVIEW* view)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    if (!m)
        return;
    // The rulers show the project's lists, which the project owns.
    m->barLists[MARKERBAR_COMMANDS] = view->project ? Project_GetCommandList(view->project) : nullptr;
    m->barLists[MARKERBAR_KEYFRAMES] = view->project ? Project_GetKeyFrameList(view->project) : nullptr;
    // These may point at entries of the previous project's lists and must not outlive the switch.
    m->hitEntry = m->dragEntry = nullptr;
    for (int bar : {MARKERBAR_COMMANDS, MARKERBAR_KEYFRAMES})
        if (HYQLIST list = m->barLists[bar])
            YqList_Sort(list, 0, Marker_CompareEntries);
    Marker_RebuildSnapList(view);
}

void MarkerBar_OnMarkersChanged(tTRACKVIEW* view)
{
    tMARKERLISTS* m = Marker_GetLists(view);
    // The entries may be new records (an undo step puts back copies).
    if (!m || view->dragMode == MBDRAG_PRESSED || view->dragMode == MBDRAG_MOVING)
        return;
    m->hitEntry = m->dragEntry = nullptr;
    Marker_RebuildSnapList(view);
    TrackView_InvalidateHitTest(view);
}

// ---- Create, destroy and layout -------------------------------------------------------

BOOL MarkerBar_CreateDestroy(tTRACKVIEW* view, tTVPANE* pane, int destroy)
{
    const bool markersBar = MarkerBar_BarOf(pane) == MARKERBAR_MARKERS;
    if (!destroy) {
        // One set of marker lists serves all three bars; the markers bar creates it, and binds the
        // project only if that succeeded. The rulers have nothing to create.
        if (markersBar && Marker_CreateLists(view))
            MarkerBar_BindProject(view);
        return TRUE;
    }
    auto it = glyphTable().find(pane);
    if (it != glyphTable().end()) {
        freeGlyphs(it->second);
        glyphTable().erase(it);
    }
    if (markersBar) {
        // The drag has to be forgotten while the lists still exist, since it refers to an entry in
        // them.
        MarkerBar_ForgetDrag(view);
        Marker_DestroyLists(view);
    } else if (tMARKERLISTS* m = Marker_GetLists(view)) {
        // A ruler only lets go of its list. The list belongs to the project and lives on.
        m->barLists[MarkerBar_BarOf(pane)] = nullptr;
    }
    return TRUE;
}

namespace {

// Gives the pane the top of the remaining space and shortens that space: with 0 to 400 left and a
// height of 26 the pane gets 0 to 26 and 26 to 400 remains. Height 0 hides the pane and takes
// nothing. The width is kept at 1 or more.
void takeTop(tTVPANE* pane, RECT* remaining, LONG height)
{
    pane->paneRect = *remaining;
    if (pane->paneRect.right <= pane->paneRect.left)
        pane->paneRect.right = pane->paneRect.left + 1;
    pane->paneRect.bottom = remaining->top + height;
    remaining->top += height;
    pane->paneWidth = pane->paneRect.right - pane->paneRect.left;
    pane->paneHeight = height;
}

// The counterpart at the lower end: from 0 to 400 a height of 32 gives the pane 368 to 400 and
// leaves 0 to 368.
void takeBottom(tTVPANE* pane, RECT* remaining, LONG height)
{
    pane->paneRect = *remaining;
    if (pane->paneRect.right <= pane->paneRect.left)
        pane->paneRect.right = pane->paneRect.left + 1;
    pane->paneRect.top = remaining->bottom - height;
    remaining->bottom -= height;
    pane->paneWidth = pane->paneRect.right - pane->paneRect.left;
    pane->paneHeight = height;
}

// A bar whose height changed builds its glyphs again.
void dropGlyphsOnResize(const tTVPANE* pane)
{
    auto it = glyphTable().find(pane);
    // Must use the same pane height less 2 as buildGlyphs, or the strip would be dropped at every
    // layout or kept at a wrong size.
    if (it != glyphTable().end() && it->second.height != pane->paneHeight - 2) {
        freeGlyphs(it->second);
        glyphTable().erase(it);
    }
}

}  // namespace

void MarkerBar_LayoutMarkers(tTRACKVIEW*, tTVPANE* pane, RECT* remaining)
{
    LONG height = digitHeight() + 12;
    // The bar is hidden unless the space holds it twice and one pixel more: with a font height of
    // 14 it is 26 high and needs 53 pixels.
    if (remaining->bottom - remaining->top < 2 * height + 1)
        height = 0;
    takeTop(pane, remaining, height);
    dropGlyphsOnResize(pane);
}

namespace {

// A ruler: twice the font's height and 4 pixels, given only with room for
// three of it and a pixel and while its setting shows it.
void layoutRuler(tTRACKVIEW* view, tTVPANE* pane, RECT* remaining, int bar, LONG setting)
{
    LONG height = 2 * digitHeight() + 4;
    if (remaining->bottom - remaining->top < 3 * height + 1 || !Prefs_Long(setting, FALSE))
        height = 0;
    // The command ruler is cut from the top of what is left and the key frame ruler from the
    // bottom, so the tracks' space lies between them.
    if (bar == MARKERBAR_COMMANDS)
        takeTop(pane, remaining, height);
    else
        takeBottom(pane, remaining, height);
    // Reported on every layout, so the bar also counts as hidden when room ran out while its
    // setting is on.
    Marker_SetBarShown(view, bar, height > 0);
    dropGlyphsOnResize(pane);
}

}  // namespace

void MarkerBar_LayoutCommands(tTRACKVIEW* view, tTVPANE* pane, RECT* remaining)
{
    layoutRuler(view, pane, remaining, MARKERBAR_COMMANDS, MARKER_PREF_SHOWCOMMANDS);
}

void MarkerBar_LayoutKeyFrames(tTRACKVIEW* view, tTVPANE* pane, RECT* remaining)
{
    layoutRuler(view, pane, remaining, MARKERBAR_KEYFRAMES, MARKER_PREF_SHOWKEYFRAMES);
}

// ---- Painting ----------------------------------------------------------------------------

namespace {

void paintBar(tTRACKVIEW* view, tTVPANE* pane, HDC dc, const RECT* clip);

}  // namespace

// A bar drawn onto a window is drawn into a memory picture of its part to
// be updated first and then copied in one piece, so that nothing flickers
// while a flag or the loop band is dragged; a memory target (a print or a
// picture) is drawn into directly.
void MarkerBar_Paint(tTRACKVIEW* view, tTVPANE* pane, HDC dc, const RECT* clip)
{
    if (pane->paneWidth <= 0 || pane->paneHeight <= 0)
        return;
    // No clip means the whole bar. The intersection keeps the memory picture no larger than the
    // bar.
    RECT update = clip ? *clip : pane->paneRect;
    if (!IntersectRect(&update, &update, &pane->paneRect))
        return;
    if (GetObjectType(dc) == OBJ_MEMDC) {
        paintBar(view, pane, dc, &update);
        return;
    }
    const int w = update.right - update.left, h = update.bottom - update.top;
    HDC memory = CreateCompatibleDC(dc);
    HBITMAP picture = memory ? CreateCompatibleBitmap(dc, w, h) : nullptr;
    // Without a memory picture the bar is drawn straight onto the window, which may flicker but
    // shows the same content.
    if (!picture) {
        if (memory)
            DeleteDC(memory);
        paintBar(view, pane, dc, &update);
        return;
    }
    HGDIOBJ oldPicture = SelectObject(memory, picture);
    // The picture's origin is the update rectangle's corner: the bar keeps
    // its own coordinates.
    SetViewportOrgEx(memory, -update.left, -update.top, nullptr);
    // Set after the origin was moved, because the clip rectangle is given in the bar's
    // coordinates.
    IntersectClipRect(memory, update.left, update.top, update.right, update.bottom);
    paintBar(view, pane, memory, &update);
    // The origin goes back to zero so that the copy can read the picture from its corner at 0, 0.
    SetViewportOrgEx(memory, 0, 0, nullptr);
    BitBlt(dc, update.left, update.top, w, h, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldPicture);
    DeleteObject(picture);
    DeleteDC(memory);
}

namespace {

void paintBar(tTRACKVIEW* view, tTVPANE* pane, HDC dc, const RECT* clip)
{
    // Creates an empty record on first use. A strip that is missing, whether dropped after a
    // resize or never made, is built on the next paint.
    Glyphs& g = glyphTable()[pane];
    if (!g.strip)
        buildGlyphs(pane, g);
    if (!g.strip) {
        // Flags and handles are left out; the cell width still places names.
        g.cell = MarkerBar_CellWidth();
        g.height = pane->paneHeight - 2;
    }
    const RECT bar = pane->paneRect;
    RECT update = clip ? *clip : bar;
    if (!IntersectRect(&update, &update, &bar))
        return;
    RECT inner = bar;
    fillBackground(view, dc, &inner);
    // Lines go on top of the background and under the flags and names, so they must be drawn at
    // this point.
    if (pane->paneFlags & (MARKERLINES_MARKERS | MARKERLINES_COMMANDS | MARKERLINES_KEYFRAMES))
        Marker_DrawPaneLines(view, pane->paneFlags, &bar, dc, &update);

    const UINT oldAlign = SetTextAlign(dc, TA_LEFT | TA_TOP);
    // Selected before any text is measured, as textWidth depends on it.
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(kUiFont));
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    const int oldMode = SetBkMode(dc, TRANSPARENT);
    const COLORREF oldText = SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));

    tMARKERLISTS* m = Marker_GetLists(view);
    HYQLIST list = barList(view, pane);
    const LONG c = g.cell;
    const int k = startRow(pane);
    const int bar_ = MarkerBar_BarOf(pane);
    if (m && m->fShowMarkers && list) {
        _yqmarker* previous = nullptr;
        for (LONG i = 0; i < list->count; ++i) {
            _yqmarker* e = entryAt(list, i);
            const LONG x = MarkerBar_TimeToX(view, e->position);
            // This first pass stores each entry's x and a provisional label width up to the bar's
            // end. Both are set for entries outside the update area too, because the hit test
            // reads them for the whole bar.
            labelX(e) = x;
            labelWidth(e) = bar.right - x;
            const bool region = (e->flags & YQMARKER_REGION) != 0;
            if (region) {
                const LONG ex = MarkerBar_TimeToX(view, e->position + e->length);
                if (ex >= update.left && ex <= update.right + 2 * c)
                    drawEndFlag(dc, g, bar, update, ex, k + 1, e->number);
            }
            if (previous) {
                // An entry's label ends where the next one starts: entries at 100 and 130 give the
                // first a width of 30, and two at the same place give it 0. A negative gap is
                // raised to 0.
                const LONG gap = x - labelX(previous);
                if (gap < labelWidth(previous))
                    labelWidth(previous) = gap;
                if (labelWidth(previous) < 0)
                    labelWidth(previous) = 0;
            }
            if (x >= update.left - c && x <= update.right + c)
                drawStartFlag(dc, g, bar, update, x, region ? k + 1 : k, e->number);
            previous = e;
        }
        if (previous)
            labelWidth(previous) = 32767;

        // Text needs a second pass: an entry's final width is known only after its neighbour has
        // been placed.
        const LONG textHeight = digitHeight();
        for (LONG i = 0; i < list->count; ++i) {
            _yqmarker* e = entryAt(list, i);
            const LONG x = labelX(e);
            // A reference, so the narrowing below is stored in the entry and also limits where a
            // click on the label counts.
            LONG& width = labelWidth(e);
            char second[2049 + 1024 + 4] = "";
            if (bar_ == MARKERBAR_COMMANDS && e->comment) {
                char type[2049], parameter[1024];
                CommandMarker_SplitText(type, sizeof type, parameter, sizeof parameter, e->comment);
                lstrcpynA(second, type, sizeof second);
                strcat(second, ": ");
                strncat(second, parameter, sizeof second - strlen(second) - 1);
            } else if (bar_ == MARKERBAR_KEYFRAMES) {
                MarkerBar_FormatTime(view, second, e->position);
            }
            if (second[0]) {
                // The second line ends at the nearest of its own text, the next entry and the
                // bar's edge. It is drawn before the name because the name shrinks the width to
                // its own length, which would cut off a longer second line.
                LONG right = x + textWidth(dc, second) + c;
                if (x + width < right)
                    right = x + width;
                if (bar.right < right)
                    right = bar.right;
                drawClippedText(dc, x + c, bar.top + textHeight + 1, x + c, right, bar, second);
            }
            if (e->name[0]) {
                const LONG w = textWidth(dc, e->name) + c;
                if (w < width)
                    width = w;
                const LONG right = x + width < bar.right ? x + width : bar.right;
                drawClippedText(dc, x + c, bar.top + 1, x + c, right, bar, e->name);
            } else if (width > 6 * c) {
                // An entry without a name keeps a label area of at most six cells, so with a cell
                // of 12 a click counts up to 72 pixels from its start and not all the way to the
                // next entry.
                width = 6 * c;
            }
        }
    }
    // Painted last, so the band lies over the lower parts of flags and text.
    if (m && (pane->paneFlags & MARKERBAR_LOOPBAND))
        paintLoopBand(view, m, dc, bar, g);

    SetTextColor(dc, oldText);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldFont);
    SetTextAlign(dc, oldAlign);
}

}  // namespace

// ---- Hit test ----------------------------------------------------------------------------

_yqmarker* MarkerBar_HitTestEntries(tTRACKVIEW* view, tTVPANE* pane, LONG c, int x, int* part)
{
    // Works on the positions stored by the last paintBar. A hit on a flag returns at once, while a
    // label is only remembered, so a flag found later in the list wins over it; among labels the
    // last match counts.
    HYQLIST list = barList(view, pane);
    _yqmarker* found = nullptr;
    int foundPart = MBHIT_NONE;
    for (LONG i = 0; list && i < list->count; ++i) {
        _yqmarker* e = entryAt(list, i);
        const LONG lx = labelX(e), lw = labelWidth(e);
        // Where the next entry starts less than a cell away, the flag counts only up to there:
        // with a gap of 5 the first 5 pixels belong to this entry and the rest to the next.
        const LONG flagW = lw < c ? lw : c;
        const bool region = (e->flags & YQMARKER_REGION) != 0;
        if (x >= lx && x < lx + flagW) {
            *part = region ? MBHIT_REGIONSTART : MBHIT_MARKER;
            return e;
        }
        if (region) {
            // With an empty view span no time is converted; the end is put at -1, outside the bar.
            const LONG ex = view->viewSpan == 0 ? -1 : MarkerBar_TimeToX(view, e->position + e->length);
            if (x >= ex - c && x < ex) {
                *part = MBHIT_REGIONEND;
                return e;
            }
        }
        if (x >= lx + c && x < lx + lw) {
            found = e;
            foundPart = region ? MBHIT_REGIONLABEL : MBHIT_MARKERLABEL;
        }
    }
    *part = foundPart;
    return found;
}

DWORD MarkerBar_HitTest(tTRACKVIEW* view, tTVPANE* pane, int x, int y)
{
    DWORD code = pane->paneId;
    tMARKERLISTS* m = Marker_GetLists(view);
    // The old entry is remembered and the field cleared at once, so every early return leaves no
    // entry hit. The comparison further down uses the old one to tell whether the tip must change.
    _yqmarker* previous = m ? m->hitEntry : nullptr;
    if (m)
        m->hitEntry = nullptr;
    const RECT& bar = pane->paneRect;
    if (y < bar.top + 2 || y > bar.bottom - 2)
        return code;
    const bool band = (pane->paneFlags & MARKERBAR_LOOPBAND) != 0;
    const LONG middle = (bar.top + bar.bottom) / 2;
    // The band is easier to hit than it looks: a bar from 0 to 26 accepts it from y = 13, while it
    // is painted from 18.
    const LONG y0 = band ? (middle < bar.bottom - 12 ? middle : bar.bottom - 12) : bar.bottom - 2;
    if (band && y >= y0) {
        if (!m)
            return code;
        if (x >= m->loopStartX - 2 && x < m->loopEndX + 2) {
            // Each end's grip is a third of the loop, held between 1 and 8 pixels: a loop 12 wide
            // has grips of 4 and one 100 wide grips of 8. An empty loop always answers as its
            // start, because that is tested first.
            LONG w = (m->loopEndX - m->loopStartX) / 3;
            w = w < 1 ? 1 : (w > 8 ? 8 : w);
            int part = MBHIT_LOOP;
            if (x <= m->loopStartX + w)
                part = MBHIT_LOOPSTART;
            else if (x >= m->loopEndX - w)
                part = MBHIT_LOOPEND;
            char format[64] = "", a[64], b[64], tip[128];
            if (YqLoadString(App_GetLanguage(), kLoopTipString, format, sizeof format) <= 0)
                lstrcpyA(format, "Loop Region: %s to %s");
            MarkerBar_FormatTime(view, a, view->loopStart);
            MarkerBar_FormatTime(view, b, view->loopStart + view->loopLength);
            YqPrintF(tip, format, a, b);
            TrackView_WantTip(view, tip);
            return code | (DWORD)part;
        }
        // Beside the loop the lower zone hits nothing, so flags can be hit only above it.
        return code;
    }
    if (!m || !m->fShowMarkers)
        return code;
    int part = MBHIT_NONE;
    _yqmarker* e = MarkerBar_HitTestEntries(view, pane, MarkerBar_CellWidth(), x, &part);
    if (!e)
        return code;
    // Set even when the part is the same, because another entry has another tip text.
    if (e != previous)
        view->flags |= TVF_TIPCHANGED;
    m->hitEntry = e;
    code |= (DWORD)part;
    // Labels raise no tip. A flag shows the entry's name, cut to 59 characters, or its time if it
    // has none, and a region's end flag then shows the end time.
    if (part == MBHIT_MARKER || part == MBHIT_REGIONSTART || part == MBHIT_REGIONEND) {
        char tip[64];
        if (e->name[0])
            lstrcpynA(tip, e->name, 60);
        else
            MarkerBar_FormatTime(view, tip, part == MBHIT_REGIONEND ? e->position + e->length : e->position);
        TrackView_WantTip(view, tip);
    }
    return code;
}

// ---- Cursor and help ----------------------------------------------------------------------

UINT MarkerBar_Cursor(tTRACKVIEW*, tTVPANE* pane, DWORD hitCode)
{
    // The low byte is the part that the hit test added to the pane id. Parts without a case of
    // their own, labels among them, get a cursor that depends on whether the bar has a loop band.
    switch (hitCode & 0xFF) {
    case MBHIT_MARKER:
    case MBHIT_REGIONSTART:
    case MBHIT_REGIONEND: return 176;
    case MBHIT_LOOPSTART:
    case MBHIT_LOOPEND: return 112;
    case MBHIT_LOOP: return 0x7F00;
    default: return (pane->paneFlags & MARKERBAR_LOOPBAND) ? 232 : 0x7F00;
    }
}

namespace {

void help(tTRACKVIEW* view, tTVPANE* pane, int x, int y, DWORD context, const YQHELPMAP* map)
{
    // Runs the full hit test again, so asking for help also updates the entry hit and may ask for
    // a tip. Part 0 leads to the bar's general topic and any other to the part's own.
    const DWORD part = MarkerBar_HitTest(view, pane, x, y) & 0xFF;
    if (part != 0)
        YqHelp_ContextPopupHelp(0, MainFrame_GetWindow(), context, (int)part, map, nullptr);
    else
        YqHelp_ContextHelp(0, MainFrame_GetWindow(), context, 8, nullptr);
}

}  // namespace

void MarkerBar_HelpMarkers(tTRACKVIEW* view, tTVPANE* pane, int x, int y)
{
    // Pairs of part code and help topic; the pair of zeros ends the table.
    static const YQHELPMAP kMap[] = {{1, 37900}, {2, 37900}, {4, 37950}, {5, 37950}, {6, 37950},
                                     {8, 38000}, {9, 38000}, {10, 38000}, {0, 0}};
    help(view, pane, x, y, 37850, kMap);
}

void MarkerBar_HelpCommands(tTRACKVIEW* view, tTVPANE* pane, int x, int y)
{
    static const YQHELPMAP kMap[] = {{1, 38100}, {2, 38100}, {0, 0}};
    help(view, pane, x, y, 38050, kMap);
}

// ---- The pane classes ----------------------------------------------------------------------

const tTVPANECLASS MarkerBar_MarkersPaneClass = {
    MarkerBar_CreateDestroy, MarkerBar_LayoutMarkers, MarkerBar_HitTest, MarkerBar_OnMessage, MarkerBar_Paint,
    MarkerBar_Cursor,        nullptr,                 nullptr,           MarkerBar_HelpMarkers,
};
// The three classes share everything but layout and help; the shared functions tell the bars apart
// by the pane id and its flags.
const tTVPANECLASS MarkerBar_CommandsPaneClass = {
    MarkerBar_CreateDestroy, MarkerBar_LayoutCommands, MarkerBar_HitTest, MarkerBar_OnMessage, MarkerBar_Paint,
    MarkerBar_Cursor,        nullptr,                  nullptr,           MarkerBar_HelpCommands,
};
const tTVPANECLASS MarkerBar_KeyFramesPaneClass = {
    MarkerBar_CreateDestroy, MarkerBar_LayoutKeyFrames, MarkerBar_HitTest, MarkerBar_OnMessage, MarkerBar_Paint,
    MarkerBar_Cursor,        nullptr,                   nullptr,           nullptr,
};

// ---- Another view's markers bar (the Trimmer's) --------------------------------------------

const tTVPANECLASS* Tracks_GetMarkersBarClass(void) { return &MarkerBar_MarkersPaneClass; }

BOOL Tracks_SetViewMarkerList(HTRACKVIEW view, HYQLIST list)
{
    // The class check ensures that the pane really is a bar of this kind before its lists are
    // replaced. The view must already have a pane in this slot.
    if (!view || view->panes[MARKERBAR_PANE_MARKERS]->paneClass != &MarkerBar_MarkersPaneClass)
        return FALSE;
    // The owner may have refilled the list: no entry of the old one is kept.
    Marker_SetList(view, list, TRUE);
    // Drops the pointers to old entries, rebuilds the snap list and has the hit test done anew,
    // except while a press or drag is under way.
    MarkerBar_OnMarkersChanged(view);
    return TRUE;
}

BOOL Tracks_MarkerCommand(HTRACKVIEW view, UINT command)
{
    if (!view || view->panes[MARKERBAR_PANE_MARKERS]->paneClass != &MarkerBar_MarkersPaneClass)
        return FALSE;
    Marker_Command(view, view->panes[MARKERBAR_PANE_MARKERS], command, nullptr, nullptr);
    return TRUE;
}

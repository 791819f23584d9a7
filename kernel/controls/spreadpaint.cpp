// spreadpaint.cpp - where the spreadsheet grid's parts lie, its column
// widths and scroll bars, scrolling, and the painters of the column header,
// row header, grid lines and cells.
#include <string.h>
#include "spreadinstance.h"

namespace talunk {
namespace spread {

namespace {

// Zero counts as one digit, and the cap of ten is the most a 32-bit value can have; 1200 gives 4.
// layout() sizes the row header from this.
int digitsOf(DWORD v)
{
    int n = 1;
    while (v >= 10 && n < 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// Lines of a title (separated by "\n"), at most three.
int linesOf(const char* t)
{
    // A null or empty title still counts as one line, so the header keeps its height for it.
    int n = 1;
    for (; t && *t; ++t)
        if (*t == '\n' && n < 3)
            ++n;
    return n;
}

// A raised or sunken box: a one-pixel border of two colours, the rectangle
// shrunk by one; a rectangle under two pixels takes the second colour.
void box(HDC dc, RECT& r, COLORREF topLeft, COLORREF bottomRight)
{
    if (r.right - r.left < 2 || r.bottom - r.top < 2) {
        HBRUSH b = CreateSolidBrush(bottomRight);
        FillRect(dc, &r, b);
        DeleteObject(b);
        // The collapsed rectangle has no area, so a caller that goes on to fill the inside of the
        // box draws nothing.
        r.left = r.right = (r.left + r.right) / 2;
        r.top = r.bottom = (r.top + r.bottom) / 2;
        return;
    }
    SetBkColor(dc, topLeft);
    // The top and left edges stop one pixel short, which leaves the top right and bottom left
    // corner pixels to the second colour.
    RECT e{r.left, r.top, r.right - 1, r.top + 1};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &e, nullptr, 0, nullptr);
    e = RECT{r.left, r.top, r.left + 1, r.bottom - 1};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &e, nullptr, 0, nullptr);
    SetBkColor(dc, bottomRight);
    e = RECT{r.left, r.bottom - 1, r.right, r.bottom};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &e, nullptr, 0, nullptr);
    e = RECT{r.right - 1, r.top, r.right, r.bottom};
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &e, nullptr, 0, nullptr);
    InflateRect(&r, -1, -1);
}

// Paints by an opaque text call with no characters, so no brush is needed. It leaves c as the DC's
// background colour; callers that draw text afterwards must set their own again.
void fill(HDC dc, const RECT& r, COLORREF c)
{
    SetBkColor(dc, c);
    ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &r, nullptr, 0, nullptr);
}

// Works inwards from the edge: r is a copy and shrinks by one pixel a turn, so thickness 2 covers
// the outer two pixels on all sides.
void frameRect(HDC dc, RECT r, COLORREF c, int thickness)
{
    for (int i = 0; i < thickness; ++i) {
        fill(dc, RECT{r.left, r.top, r.right, r.top + 1}, c);
        fill(dc, RECT{r.left, r.bottom - 1, r.right, r.bottom}, c);
        fill(dc, RECT{r.left, r.top, r.left + 1, r.bottom}, c);
        fill(dc, RECT{r.right - 1, r.top, r.right, r.bottom}, c);
        InflateRect(&r, -1, -1);
    }
}

// h.position is the index of the first scrolled column. Columns past the right edge still count as
// visible here; callers stop at the edge themselves.
bool visibleColumn(const Spread* s, DWORD c)
{
    return c < columnCount(s) && (isFrozen(s, c) || (int)c >= s->h.position);
}

// The columns in the order they are drawn: frozen ones, then from the first
// scrolled one.
template <class Fn> void forVisibleColumns(Spread* s, Fn fn)
{
    // The extra pixel is the line between the row header and the first column. columnExtent()
    // starts at the same pixel, so painting and invalidation agree.
    int x = s->rowHeaderWidth + 1;
    const DWORD n = columnCount(s);
    for (DWORD c = 0; c < n; ++c) {
        if (!visibleColumn(s, c))
            continue;
        const int w = s->set.columns[c].width;
        if (w <= 0)
            continue;
        // The callback gets the column, its left edge and its width, and ends the walk by
        // returning false. Columns of zero width never reach it.
        if (!fn(c, x, w))
            return;
        x += w;
    }
}

// The images of a strip chosen by bits 0x0100.. of the cell flags.
void drawImages(HDC dc, const tSPREADCELL* cell, const RECT& r, int align, int offset, int look)
{
    if (!cell || !cell->images)
        return;
    BITMAP bm{};
    if (!GetObjectA(cell->images, sizeof bm, &bm))
        return;
    // With an imageWidth the bitmap is a strip of equal images; without one the whole bitmap is a
    // single image, selected by bit 0x0100 alone.
    const int iw = cell->imageWidth > 0 ? cell->imageWidth : bm.bmWidth;
    const int ih = cell->imageWidth > 0 ? cell->imageHeight : bm.bmHeight;
    const int count = cell->imageWidth > 0 ? bm.bmWidth / cell->imageWidth : 1;
    int chosen = 0;
    for (int i = 0; i < count && i < 8; ++i)
        if (cell->cellFlags & (0x0100 << i))
            ++chosen;
    if (!chosen || ih <= 0)
        return;
    // Chosen images stand two pixels apart with no gap after the last: three of width 16 take 3 *
    // 16 + 2 * 2 = 52 pixels.
    const int total = chosen * iw + (chosen - 1) * 2;
    int x = align == 3 ? (r.left + r.right - total) / 2 : align == 0 ? r.right - total : r.left;
    int top = r.bottom + offset - iw;
    if (iw < r.bottom - r.top + 1)
        --top;
    if (top < r.top)
        top = r.top;
    // look picks a row of images inside the bitmap. With images 16 high, look 2 starts at 32; in a
    // bitmap only 32 high that row does not exist, so the first row is used instead.
    int sourceRow = look * ih;
    if (sourceRow + ih > bm.bmHeight)
        sourceRow = 0;
    HDC src = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(src, cell->images);
    // The clip keeps wide strips inside the cell; restoring the saved state afterwards gives the
    // caller its own clipping back.
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
    for (int i = 0; i < count && i < 8; ++i) {
        if (!(cell->cellFlags & (0x0100 << i)))
            continue;
        BitBlt(dc, x, top, iw, ih, src, cell->imageWidth > 0 ? i * iw : 0, sourceRow, SRCCOPY);
        x += iw + 2;
    }
    RestoreDC(dc, saved);
    // The bitmap belongs to the cell, and GDI lets a bitmap be selected into one DC at a time, so
    // it is released before the DC goes.
    SelectObject(src, old);
    DeleteDC(src);
}

// The frame-control state of a button cell; pressed is the left button
// held on this very cell.
UINT buttonState(const tSPREADCELL* c, bool pressed)
{
    static const UINT kinds[] = {DFCS_BUTTONCHECK, DFCS_BUTTONRADIO, DFCS_BUTTON3STATE, DFCS_BUTTONPUSH};
    // The kind comes from flag bits 0x2000, 0x4000 and 0x8000, which land on 0x04, 0x08 and 0x10
    // after the shift. The highest one set wins, and none of them means a check box.
    const UINT kindBits = (c->cellFlags >> 11) & 0x1F;
    UINT kind = DFCS_BUTTONCHECK;
    if (kindBits & 0x10)
        kind = kinds[3];
    else if (kindBits & 0x08)
        kind = kinds[2];
    else if (kindBits & 0x04)
        kind = kinds[1];
    UINT state = kind;
    if (c->cellFlags & SPCELL_INACTIVE)
        state |= DFCS_INACTIVE;
    if (c->cellFlags & SPCELL_PUSHED)
        state |= DFCS_PUSHED;
    bool checked = (c->cellFlags & SPCELL_CHECKED) != 0;
    // While the button is held, the picture shows what a click would give: a check box appears
    // flipped, a radio button set. The cell's own flags are not touched, and an inactive button
    // does not react.
    if (pressed && !(c->cellFlags & SPCELL_INACTIVE)) {
        state |= DFCS_PUSHED;
        if (kind == DFCS_BUTTONCHECK)
            checked = !checked;
        else if (kind == DFCS_BUTTONRADIO)
            checked = true;
    }
    if (checked)
        state |= DFCS_CHECKED;
    return state;
}

void drawButton(HDC dc, RECT r, UINT state)
{
    // The low byte holds the kind, and DFCS_BUTTONCHECK is zero there, so it needs an equality
    // test on the masked value and not a bit test.
    if ((state & 0xFF) == DFCS_BUTTONCHECK)
        InflateRect(&r, 0, -1);
    fill(dc, r, GetSysColor(COLOR_WINDOW));
    DrawFrameControl(dc, &r, DFC_BUTTON, state);
}

// The text of a cell: the last line at the bottom, the part before it
// centred; the first line opaque.
void drawCellText(HDC dc, const tSPREADCELL* c, const RECT& r, int align, int offset, int buttonRoom)
{
    const char* t = c && c->text ? c->text : "";
    int n = c && c->text ? (int)c->length : 0;
    // A length that is negative or above the stated capacity is not believed; the text is then
    // measured up to its terminator, within kEditBuffer.
    if (n < 0 || (c && c->capacity && (DWORD)n > c->capacity))
        n = (int)strnlen(t, kEditBuffer);
    int x;
    UINT ta;
    // Alignment 3 is centred and 1 is left; all other values go to the right, where buttonRoom has
    // no effect.
    if (align == 3) {
        x = (r.left + buttonRoom + r.right) / 2;
        ta = TA_CENTER;
    } else if (align == 1) {
        x = r.left + 2 + offset + buttonRoom;
        ta = TA_LEFT;
    } else {
        x = r.right - offset - 2;
        ta = TA_RIGHT;
    }
    SetTextAlign(dc, ta | TA_BOTTOM);
    int lastBreak = -1;
    for (int i = 0; i < n; ++i)
        if (t[i] == '\n')
            lastBreak = i;
    // A single line is drawn together with its background in one call, so the cell is not blanked
    // first and does not flicker.
    if (lastBreak < 0) {
        ExtTextOutA(dc, x, r.bottom - offset, ETO_OPAQUE | ETO_CLIPPED, &r, t, (UINT)n, nullptr);
        return;
    }
    fill(dc, r, GetBkColor(dc));
    SetTextAlign(dc, ta | TA_BASELINE);
    TEXTMETRICA tm{};
    GetTextMetricsA(dc, &tm);
    // The carriage return of a "\r\n" pair is left out. For "ab\r\ncd" the break is at 3, the
    // upper part has length 2, and the lower part starts at 4 with length 2.
    int firstLen = lastBreak;
    if (firstLen > 0 && t[firstLen - 1] == '\r')
        --firstLen;
    // The baseline lies half an ascent below the middle of the cell, which centres the letters
    // vertically.
    ExtTextOutA(dc, x, (r.top + r.bottom) / 2 - offset + tm.tmAscent / 2, ETO_CLIPPED, &r, t, (UINT)firstLen,
                nullptr);
    SetTextAlign(dc, ta | TA_BOTTOM);
    ExtTextOutA(dc, x, r.bottom - offset, ETO_CLIPPED, &r, t + lastBreak + 1, (UINT)(n - lastBreak - 1), nullptr);
}

}  // namespace

bool isFrozen(const Spread* s, DWORD column) { return column < s->set.frozen; }

// Only sets the flag; the measuring happens in the next layout(), which paint(), scrollTo() and
// ensureVisible() call first. Several changes in a row therefore cost one layout.
void markDirty(Spread* s) { s->layoutDirty = true; }

// Turns sizeSpec into pixel widths. Zero or more is a fixed width in eighths of a digit: 80 with a
// digit 7 wide gives 70. A negative value is a share in thousandths of what the fixed columns
// leave: -500 of 300 spare pixels gives 150.
bool calcColumnWidths(Spread* s, tSPREADCOLUMN* columns, DWORD count, int width)
{
    if (!columns)
        return false;
    int available = width - s->rowHeaderWidth;
    if (available < 0)
        available = 0;
    bool changed = false;
    int spare = available;
    int stretch = -1;
    // If several columns carry the flag, the last one takes the spare width; kStyleStretchLast
    // overrides the flags and picks the last column.
    for (DWORD i = 0; i < count; ++i) {
        if (columns[i].flags & SPCF_SPAREWIDTH)
            stretch = (int)i;
    }
    if (s->style & kStyleStretchLast && count)
        stretch = (int)count - 1;
    SHORT* widths = nullptr;
    (void)widths;
    // Widths are stored as SHORT, so they are limited to 0..32767 before the cast; a larger value
    // would wrap to a negative width.
    auto set = [&](DWORD i, int w) {
        if (w < 0)
            w = 0;
        if (w > 32767)
            w = 32767;
        if (columns[i].width != (SHORT)w) {
            columns[i].width = (SHORT)w;
            changed = true;
        }
    };
    int fixedSum = 0;
    for (DWORD i = 0; i < count; ++i) {
        if (columns[i].sizeSpec >= 0) {
            const int w = MulDiv(columns[i].sizeSpec, s->digit.cx, 8);
            set(i, w);
            fixedSum += w;
        } else {
            set(i, 0);
        }
    }
    spare = available - fixedSum;
    if (spare > 0) {
        // Shares are taken from the full spare width, not from what earlier columns left, so equal
        // specs give equal widths. The cap stops an excess: -600 twice over 300 pixels gives 180
        // and then 120.
        const int whole = spare;
        for (DWORD i = 0; i < count; ++i) {
            if (columns[i].sizeSpec < 0) {
                int w = MulDiv(columns[i].sizeSpec, whole, -1000);
                if (w > spare)
                    w = spare;
                set(i, w);
                spare -= w;
            }
        }
        if (stretch >= 0 && spare > 0)
            set((DWORD)stretch, columns[stretch].width + spare);
    } else if (spare < 0 && stretch >= 0) {
        // Whole columns from the right end that fit; the rest goes to the
        // stretch column, so that scrolling to the end shows whole columns.
        int used = 0;
        // With three columns of 100 and 250 pixels available, two fit from the right, so the
        // stretch column grows by the remaining 50.
        for (int i = (int)count - 1; i >= 0; --i) {
            const int w = columns[i].width;
            if (used + w > available)
                break;
            used += w;
        }
        set((DWORD)stretch, columns[stretch].width + (available - used));
    }
    return changed;
}

// Needs rowHeaderWidth, headerHeight and the column widths to be settled. cellArea is the client
// area without the headers, and scrollArea is cellArea without the frozen columns; both are
// limited to the client size, so a small window gives empty rectangles and not inverted ones.
void calcAreas(Spread* s)
{
    RECT c;
    GetClientRect(s->window, &c);
    s->cellArea = RECT{s->rowHeaderWidth, s->headerHeight, c.right, c.bottom};
    if (s->cellArea.left > c.right)
        s->cellArea.left = c.right;
    if (s->cellArea.top > c.bottom)
        s->cellArea.top = c.bottom;
    // The region is created once and then reshaped, so repeated calls do not create more GDI
    // objects; freeDrawing() deletes it.
    if (s->clip)
        SetRectRgn(s->clip, s->cellArea.left, s->cellArea.top, s->cellArea.right, s->cellArea.bottom);
    else
        s->clip = CreateRectRgnIndirect(&s->cellArea);
    int frozenWidth = 0;
    for (DWORD i = 0; i < s->set.frozen && i < columnCount(s); ++i)
        frozenWidth += s->set.columns[i].width > 0 ? s->set.columns[i].width : 0;
    s->scrollArea = s->cellArea;
    s->scrollArea.left = s->cellArea.left + frozenWidth + 1;
    if (s->scrollArea.left > s->cellArea.right)
        s->scrollArea.left = s->cellArea.right;
}

namespace {

// A Windows scroll bar stops at nMax - nPage + 1, so the range is extended by page - 1. With a
// last position of 90 and a page of 10, nMax is 99 and the thumb stops at 90.
void setBar(Spread* s, int bar, const ScrollRecord& r)
{
    SCROLLINFO now{sizeof now, SIF_ALL};
    GetScrollInfo(s->window, bar, &now);
    int maximum = r.maximum + r.page - 1;
    int page = r.page > 0 ? r.page : 0;
    if (maximum < r.minimum) {
        // Nothing to scroll: a range the bar hides.
        maximum = r.minimum;
        page = 1;
    }
    // Setting a bar can redraw it, or show or hide it and so change the client area; with equal
    // values the call is left out.
    if (now.nMin == r.minimum && now.nMax == maximum && (int)now.nPage == page && now.nPos == r.position)
        return;
    SCROLLINFO si{sizeof si, SIF_ALL, r.minimum, maximum, (UINT)page, r.position, 0};
    SetScrollInfo(s->window, bar, &si, TRUE);
}

// Positions are column indices, not pixels, and start after the frozen columns. The record is a
// parameter so that scrollTo() can try a new position on a copy before it changes the grid.
void horizontalRecord(Spread* s, ScrollRecord& h)
{
    const DWORD n = columnCount(s);
    h.minimum = (int)(s->set.frozen < n ? s->set.frozen : n);
    if (h.position < h.minimum)
        h.position = h.minimum;
    const int room = s->scrollArea.right - s->scrollArea.left + 1;
    int page = 0, used = 0;
    // Columns are counted from the right end, because the last position has to show the final
    // columns whole.
    for (int i = (int)n - 1; i >= h.minimum; --i) {
        const int w = s->set.columns[i].width > 0 ? s->set.columns[i].width : 0;
        if (used + w > room)
            break;
        used += w;
        ++page;
    }
    const int scrolled = (int)n - h.minimum;
    // When not all columns fit, the page is one less than the number that does, so a page step
    // keeps one column in view. With ten columns of 50, two frozen, and room for four, the page is
    // 3 and the maximum 9 - 3 = 6, which shows columns 6 to 9.
    if (page < scrolled && page > 0)
        --page;
    const int last = n ? (int)n - 1 : 0;
    h.page = page;
    if (page < last - h.minimum + 1 && last - page >= h.minimum) {
        h.maximum = last - page;
    } else {
        h.maximum = h.minimum;
        h.position = h.minimum;
    }
    // Widths or the column count may have changed since the position was set, so it is pulled back
    // into the range.
    if (h.position > h.maximum)
        h.position = h.maximum;
}

void verticalRecord(Spread* s, ScrollRecord& v)
{
    // With kStateExtraRow the range reaches one row past the data, so that row can be scrolled to
    // as well. An empty grid has no such row.
    int last = 0;
    if (s->rowCount)
        last = (s->state & kStateExtraRow) ? (int)s->rowCount : (int)s->rowCount - 1;
    const int height = s->rowHeight > 0 ? s->rowHeight : 1;
    // As with columns, the page is one less than the whole rows that fit. With 100 rows and room
    // for ten, the page is 9 and the last top row 99 - 9 = 90.
    int page = (s->scrollArea.bottom - s->scrollArea.top + 1) / height;
    if (page >= 1)
        --page;
    v.minimum = 0;
    v.page = page;
    if (page < last) {
        v.maximum = last - page;
    } else {
        v.maximum = 0;
        v.position = 0;
    }
    if (v.position > v.maximum)
        v.position = v.maximum;
    if (v.position < 0)
        v.position = 0;
}

}  // namespace

void updateScrollRanges(Spread* s)
{
    // The areas come first, as both records measure their page from scrollArea; the bars come
    // last, as they show the finished records.
    calcAreas(s);
    horizontalRecord(s, s->h);
    verticalRecord(s, s->v);
    setBar(s, SB_HORZ, s->h);
    setBar(s, SB_VERT, s->v);
}

// Brings everything derived from font, titles, style and window size up to date, and returns at
// once when nothing was marked dirty. The order matters: digit size, then header and row sizes,
// then the memory bitmap, then column widths, then scroll ranges.
void layout(Spread* s)
{
    if (!s->layoutDirty)
        return;
    int lines = 1;
    for (DWORD c = 0; c < columnCount(s); ++c) {
        const int n = linesOf(columnTitle(s, c));
        if (n > lines)
            lines = n;
    }
    s->headerLines = lines;
    s->face = GetSysColor(COLOR_BTNFACE);
    s->highlight = GetSysColor(COLOR_BTNHIGHLIGHT);
    s->shadow = GetSysColor(COLOR_BTNSHADOW);
    s->frame = GetSysColor(COLOR_WINDOWFRAME);
    s->selBack = GetSysColor(COLOR_HIGHLIGHT);
    s->selText = GetSysColor(COLOR_HIGHLIGHTTEXT);
    s->buttonText = GetSysColor(COLOR_BTNTEXT);
    s->text = GetSysColor(COLOR_WINDOWTEXT);
    s->back = GetSysColor(COLOR_WINDOW);
    // The brush is made only when missing, so a change of kStyleSolidLines needs the old brush to
    // be gone first.
    if (!s->lineBrush) {
        if (s->style & kStyleSolidLines) {
            s->lineBrush = CreateSolidBrush(0xC0C0C0);
        } else {
            static const WORD pattern[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
            HBITMAP bm = CreateBitmap(8, 8, 1, 1, pattern);
            s->lineBrush = CreatePatternBrush(bm);
            // The brush keeps its own copy of the pattern, so the bitmap can go at once.
            DeleteObject(bm);
        }
    }
    HDC wdc = GetDC(s->window);
    // The memory DC starts with a one-pixel bitmap that is enlarged below. The bitmap it came with
    // is kept in memOld, because freeDrawing() has to put it back.
    if (!s->memDC) {
        s->memDC = CreateCompatibleDC(wdc);
        s->memBitmap = CreateCompatibleBitmap(wdc, 1, 1);
        if (s->memDC && s->memBitmap)
            s->memOld = (HBITMAP)SelectObject(s->memDC, s->memBitmap);
        s->memSize = SIZE{1, 1};
    }
    HFONT font = s->font ? s->font : (HFONT)GetStockObject(SYSTEM_FONT);
    HGDIOBJ oldFont = SelectObject(wdc, font);
    // The font stays selected in the memory DC, and both header painters rely on that; a new font
    // therefore needs markDirty() before it shows in the headers.
    if (s->memDC)
        SelectObject(s->memDC, font);
    SIZE d{};
    if (GetTextExtentPoint32A(wdc, "0", 1, &d) && d.cx > 0)
        s->digit = d;
    SelectObject(wdc, oldFont);

    // A negative count means automatic: the digits of rowCount or of rowBound, depending on
    // kStateAutoDigits. Zero removes the row header altogether.
    int digits = s->digits;
    if (digits < 0)
        digits = digitsOf((s->state & kStateAutoDigits) ? s->rowCount : (DWORD)(s->rowBound > 0 ? s->rowBound : 0));
    int imageRoom = 0;
    if (digits > 0 && s->owner.pfnGetRowHeader) {
        // The owner's header cell for row 0 is asked for only to learn how wide its images are. A
        // strip 48 wide with images of 16 reserves 48 + 4 + 2 * 3 = 58 pixels.
        tSPREADCELL* c = s->owner.pfnGetRowHeader(&s->owner, 0, kHeader, 1);
        BITMAP bm{};
        if (c && c->images && GetObjectA(c->images, sizeof bm, &bm)) {
            imageRoom = bm.bmWidth + 4;
            if (c->imageWidth > 0)
                imageRoom += 2 * (bm.bmWidth / c->imageWidth);
        }
    }
    if (digits <= 0) {
        s->rowHeaderWidth = 0;
    } else {
        // Four digits of 7 pixels without images or extra width give 28 + 8 = 36. The minimum of
        // one digit matters when extraHeaderWidth is negative.
        s->rowHeaderWidth = imageRoom + s->extraHeaderWidth + digits * s->digit.cx + 8;
        if (s->rowHeaderWidth < s->digit.cx)
            s->rowHeaderWidth = s->digit.cx;
    }
    s->headerHeight = (s->state & kStateNoHeader) ? 0 : s->digit.cy * lines + 4;
    s->rowHeight = s->extraRowHeight + s->digit.cy + 3;

    RECT client;
    GetClientRect(s->window, &client);
    // The bitmap holds one header band or one row at a time, with one more pixel line for the
    // border.
    const int needH = (s->headerHeight + 1 > s->rowHeight + 1 ? s->headerHeight + 1 : s->rowHeight + 1);
    // The bitmap only grows here, so making the window smaller and larger again does not allocate
    // anew.
    if (s->memDC && (client.right > s->memSize.cx || needH > s->memSize.cy)) {
        const int w = client.right > s->memSize.cx ? client.right : s->memSize.cx;
        const int hgt = needH > s->memSize.cy ? needH : s->memSize.cy;
        HBITMAP bm = CreateCompatibleBitmap(wdc, w, hgt);
        // On failure the old bitmap stays in use and the layout stays dirty, so the next call
        // tries again.
        if (!bm) {
            ReleaseDC(s->window, wdc);
            return;
        }
        // The new bitmap is selected before the old one is deleted, since GDI does not delete a
        // bitmap that is still selected into a DC.
        SelectObject(s->memDC, bm);
        if (s->memBitmap)
            DeleteObject(s->memBitmap);
        s->memBitmap = bm;
        s->memSize = SIZE{w, hgt};
    }
    ReleaseDC(s->window, wdc);
    if (!s->memDC)
        return;
    // The flag is cleared before the scroll bars are set: if a bar changes the client area and
    // that marks the layout dirty again, the mark is kept.
    s->layoutDirty = false;
    calcColumnWidths(s, s->set.columns, columnCount(s), client.right);
    updateScrollRanges(s);
}

// The original bitmap goes back into the DC before the DC is deleted, which frees memBitmap for
// deletion. All handles are set to null, so a second call does nothing. The layout is not marked
// dirty here; drawing again needs markDirty() so that layout() rebuilds the objects.
void freeDrawing(Spread* s)
{
    if (s->memDC) {
        if (s->memOld)
            SelectObject(s->memDC, s->memOld);
        DeleteDC(s->memDC);
        s->memDC = nullptr;
    }
    if (s->memBitmap)
        DeleteObject(s->memBitmap);
    s->memBitmap = nullptr;
    if (s->clip)
        DeleteObject(s->clip);
    s->clip = nullptr;
    if (s->lineBrush)
        DeleteObject(s->lineBrush);
    s->lineBrush = nullptr;
}

// Stores the width as a sizeSpec too, so that the next calcColumnWidths() does not undo it. It
// neither recalculates the other columns nor repaints.
void setColumnWidth(Spread* s, tSPREADCOLUMN* c, int width)
{
    if (width < 0)
        width = 0;
    if (c->sizeSpec < 0) {
        // The share grows in proportion: -500 at 100 pixels becomes -750 at 150. It must stay
        // below zero, because a share rounded to 0 would turn the column into a fixed one; -1 is
        // the smallest share.
        c->sizeSpec = width == 0 ? -1 : (SHORT)(c->width > 0 ? MulDiv(c->sizeSpec, width, c->width) : -1);
        if (c->sizeSpec >= 0)
            c->sizeSpec = -1;
        c->width = (SHORT)width;
    } else {
        // The width is converted to eighths of a digit and back, so it equals what a later layout
        // computes. With a digit of 7, 73 pixels become spec 83, which gives 73 again.
        c->sizeSpec = (SHORT)(s->digit.cx ? MulDiv(width, 8, s->digit.cx) : width);
        c->width = (SHORT)(s->digit.cx ? MulDiv(c->sizeSpec, s->digit.cx, 8) : width);
    }
}

// Both ends are inclusive: with a row header of 36 and a first column of 50, the result is 37 to
// 86. kHeader stands for the full width including the row header. On false the outputs are left as
// they were.
bool columnExtent(const Spread* s, DWORD column, int* left, int* right)
{
    if (column == kHeader) {
        *left = 0;
        *right = s->cellArea.right;
        return true;
    }
    if (!visibleColumn(s, column))
        return false;
    int x = s->rowHeaderWidth;
    for (DWORD c = 0; c < column; ++c)
        if (visibleColumn(s, c) && s->set.columns[c].width > 0)
            x += s->set.columns[c].width;
    *left = x + 1;
    *right = x + (s->set.columns[column].width > 0 ? s->set.columns[column].width : 0);
    return true;
}

// Fails only for rows scrolled off above the top; a row below the window still gets its
// coordinates, which then lie outside the client area. With a header of 20, rows of 19 and top row
// 10, row 12 spans 58 to 76.
bool rowExtent(const Spread* s, DWORD row, int* top, int* bottom)
{
    if (row == kHeader) {
        *top = 0;
        *bottom = s->cellArea.bottom;
        return true;
    }
    if ((int)row < s->v.position)
        return false;
    *top = s->headerHeight + ((int)row - s->v.position) * s->rowHeight;
    *bottom = *top + s->rowHeight - 1;
    return true;
}

// Adds one to the inclusive ends, because a RECT excludes its right and bottom edges. Success does
// not mean that the cell lies inside the window.
bool cellRect(const Spread* s, DWORD row, DWORD column, RECT* r)
{
    int l, rr, t, b;
    if (!columnExtent(s, column, &l, &rr) || !rowExtent(s, row, &t, &b))
        return false;
    *r = RECT{l, t, rr + 1, b + 1};
    return true;
}

// The rectangle of a block of cells, from its first to its last cell,
// cells scrolled out counting from the area's edges.
void invalidateBlock(Spread* s, const tSPREADSEL& block)
{
    RECT a{}, b{};
    // A corner that is scrolled out is pinned to the edge of the area, separately for row and
    // column. The +1 keeps even a pinned corner one pixel large, since UnionRect ignores empty
    // rectangles.
    auto edge = [&](DWORD row, DWORD column, RECT* r) {
        int l, rr, t, bb;
        if (!columnExtent(s, column, &l, &rr))
            l = rr = s->scrollArea.left;
        if (!rowExtent(s, row, &t, &bb))
            t = bb = s->cellArea.top;
        *r = RECT{l, t, rr + 1, bb + 1};
    };
    edge(block.row, block.column, &a);
    edge(block.extentRow, block.extentColumn, &b);
    RECT u;
    UnionRect(&u, &a, &b);
    // The frame of the current cell can reach one pixel beyond the cell, so the margin is needed
    // to erase it completely.
    InflateRect(&u, 1, 1);
    InvalidateRect(s->window, &u, FALSE);
}

// Works from the selection and scroll position as they are now, so changing s->sel takes one call
// before the change and one after it.
void invalidateSelection(Spread* s) { invalidateBlock(s, s->sel); }

// Puts the two ends in order for the painters, as a selection may have been extended upwards or to
// the left: row 7 extended to row 3 gives 3 to 7, both included. A header at either end selects
// the whole axis.
void calcSelectionBounds(Spread* s)
{
    auto order = [](DWORD a, DWORD b, DWORD* lo, DWORD* hi) {
        if (a == kHeader || b == kHeader) {
            *lo = 0;
            *hi = kFirstUnreal;
            return;
        }
        *lo = a < b ? a : b;
        *hi = a < b ? b : a;
    };
    order(s->sel.row, s->sel.extentRow, &s->selFirstRow, &s->selLastRow);
    order(s->sel.column, s->sel.extentColumn, &s->selFirstColumn, &s->selLastColumn);
}

// Makes the given row and column the first ones shown. An argument of kFirstUnreal or above leaves
// its axis alone, and with ensure set a frozen column causes no sideways scrolling.
void scrollTo(Spread* s, DWORD topRow, DWORD firstColumn, bool ensure)
{
    layout(s);
    // The new positions are limited on copies, so the old ones remain for working out the distance
    // and for seeing whether anything moved.
    ScrollRecord h = s->h, v = s->v;
    int dx = 0, dy = 0;
    RECT area = s->scrollArea;
    if (firstColumn < kFirstUnreal && (int)firstColumn != h.position && !(ensure && isFrozen(s, firstColumn))) {
        const int old = h.position;
        h.position = (int)firstColumn;
        horizontalRecord(s, h);
        // The distance is the sum of the widths of the columns passed over: from column 2 to 4
        // with widths 50 and 70 the picture moves by -120.
        const int lo = old < h.position ? old : h.position, hi = old < h.position ? h.position : old;
        int dist = 0;
        for (int c = lo; c < hi && c < (int)columnCount(s); ++c)
            dist += s->set.columns[c].width > 0 ? s->set.columns[c].width : 0;
        dx = old < h.position ? -dist : dist;
        // The column header has to move along with the columns, so the area is extended to the top
        // of the window.
        area.top = 0;
    }
    if (topRow < kFirstUnreal && (int)topRow != v.position) {
        const int old = v.position;
        v.position = (int)topRow;
        verticalRecord(s, v);
        // Computed in 64 bits, as a row difference times the row height can exceed an int. At the
        // limit of 8192 the distance is no longer exact, and the area is repainted below instead
        // of being shifted.
        LONGLONG d = (LONGLONG)(old - v.position) * s->rowHeight;
        if (d > 8192)
            d = 8192;
        if (d < -8192)
            d = -8192;
        dy = (int)d;
        // The row header and the frozen columns move with the rows, so the area is extended to the
        // left edge.
        area.left = 0;
    }
    const bool moved = h.position != s->h.position || v.position != s->v.position;
    if (moved && s->editor && IsWindowVisible(s->editor)) {
        // The editor does not scroll along: it is hidden (the grid keeps the focus).
        const bool hadFocus = GetFocus() == s->editor;
        // The focus was looked up before this call because hiding the window can move it
        // elsewhere.
        ShowWindow(s->editor, SW_HIDE);
        if (hadFocus)
            SetFocus(s->window);
    }
    // Stored before anything is invalidated, so that a repaint already uses the new positions.
    s->h = h;
    s->v = v;
    if (dx || dy || moved) {
        // The position can change without any pixel distance, for example across columns of zero
        // width; then the area is simply repainted.
        if (dx == 0 && dy == 0) {
            InvalidateRect(s->window, &area, FALSE);
        } else if (dy == 8192 || dy == -8192) {
            InvalidateRect(s->window, &area, FALSE);
        } else {
            RECT uncovered{};
            ScrollWindowEx(s->window, dx, dy, &area, &area, nullptr, &uncovered, SW_INVALIDATE);
            // One pixel more on each side redraws borders and cell frames that were cut at the
            // edge of the uncovered strip.
            InflateRect(&uncovered, 1, 1);
            InvalidateRect(s->window, &uncovered, FALSE);
        }
        setBar(s, SB_HORZ, s->h);
        setBar(s, SB_VERT, s->v);
    }
}

// Scrolls as little as possible. kHeader for the row or column leaves that axis alone, and other
// values from kFirstUnreal up count as 0.
void ensureVisible(Spread* s, DWORD row, DWORD column)
{
    layout(s);
    DWORD top = kHeader, first = kHeader;
    if (row != kHeader) {
        int r = (int)(row < kFirstUnreal ? row : 0);
        // maximum + page is the last row that can be shown, as the maximum was computed as that
        // row minus the page.
        if (r > s->v.maximum + s->v.page)
            r = s->v.maximum + s->v.page;
        if (r < s->v.minimum)
            r = s->v.minimum;
        if (r < s->v.position)
            top = (DWORD)r;
        else if (r >= s->v.position + s->v.page && r > s->v.position)
            top = (DWORD)(r - s->v.page);
    }
    if (column != kHeader && !isFrozen(s, column)) {
        int c = (int)(column < kFirstUnreal ? column : 0);
        if (c > s->h.maximum + s->h.page)
            c = s->h.maximum + s->h.page;
        if (c < s->h.minimum)
            c = s->h.minimum;
        if (c < s->h.position) {
            first = (DWORD)c;
        } else if (c > s->h.position) {
            // The page counts the columns that fit from the last one; with
            // columns of other widths the current one can still end past
            // the view's edge: the first shown is then the leftmost from
            // which the columns up to it fit.
            const int room = s->scrollArea.right - s->scrollArea.left + 1;
            auto width = [&](int i) { return s->set.columns[i].width > 0 ? s->set.columns[i].width : 0; };
            int used = 0;
            for (int i = s->h.position; i <= c; ++i)
                used += width(i);
            if (used > room) {
                // With room for 200 and widths 50, 80, 90 and 100, column 3 starts at 100, column
                // 2 brings it to 190, and column 1 would pass the limit, so column 2 comes first.
                // A column wider than the view becomes the first itself.
                int f = c;
                used = width(c);
                while (f - 1 >= s->h.minimum && used + width(f - 1) <= room)
                    used += width(--f);
                first = (DWORD)f;
            }
        }
    }
    scrollTo(s, top, first, true);
}

// Finds the width that shows the title and the cells of a column without cutting, limited to about
// the width of the cell area. A hidden or unknown column gives 0.
int measureColumn(Spread* s, DWORD column)
{
    tSPREADCOLUMN* col = columnAt(s, column);
    if (!col || col->width == 0)
        return 0;
    int limit = s->cellArea.right - s->cellArea.left;
    if (limit > 4)
        limit -= 2;
    HDC dc = GetDC(s->window);
    HGDIOBJ oldFont = SelectObject(dc, s->font ? s->font : GetStockObject(SYSTEM_FONT));
    auto textWidth = [&](const char* t, int n) {
        SIZE z{};
        GetTextExtentPoint32A(dc, t, n, &z);
        return z.cx;
    };
    const char* title = columnTitle(s, column);
    // The 13 pixels are the room paintColumnHeader() asks for beside the title before it draws the
    // sort arrow.
    int best = textWidth(title, lstrlenA(title)) + 6 + (column == s->sortColumn ? 13 : 0);
    // Stops as soon as the limit is reached, since further rows could not change the result.
    for (DWORD r = 0; r < s->rowCount && best < limit; ++r) {
        tSPREADCELL* c = cellOf(s, r, column, 0);
        if (!c)
            continue;
        int w = 0;
        if (col->flags & SPCF_PICTURES) {
            BITMAP bm{};
            if (c->images && GetObjectA(c->images, sizeof bm, &bm))
                w = bm.bmWidth + 5 + (c->imageWidth > 0 ? 2 * (bm.bmWidth / c->imageWidth) : 0);
        } else if (c->text && c->length) {
            // The cell's own font is in the DC only for this measurement; the next cell has to
            // start from the grid's font again.
            HGDIOBJ f = (c->cellFlags & SPCELL_FONT) && c->font ? SelectObject(dc, c->font) : nullptr;
            w = textWidth(c->text, (int)strnlen(c->text, c->length)) + 6;
            if (f)
                SelectObject(dc, f);
        }
        if (w > best)
            best = w;
    }
    SelectObject(dc, oldFont);
    ReleaseDC(s->window, dc);
    return best < limit ? best : limit;
}

// ---- painting -------------------------------------------------------------------

namespace {

// Reads the ordered bounds, so calcSelectionBounds() must have run since the last change of the
// selection; paint() does this before the headers and cells.
bool columnSelected(const Spread* s, DWORD c)
{
    return c >= s->selFirstColumn && c <= s->selLastColumn;
}
bool rowSelected(const Spread* s, DWORD r) { return r >= s->selFirstRow && r <= s->selLastRow; }

// Builds the whole band in the memory bitmap and copies it in one step, so the header does not
// flicker. The band is first filled with the frame colour, and the pixels that the boxes leave
// free become the dividing lines.
void paintColumnHeader(Spread* s, HDC dc, const RECT& update)
{
    if (s->headerHeight <= 0 || !s->memDC)
        return;
    HDC m = s->memDC;
    const bool enabled = IsWindowEnabled(s->window) != 0;
    RECT band{0, 0, update.right, s->headerHeight + 1};
    fill(m, band, s->frame);
    SetTextColor(m, enabled ? s->buttonText : GetSysColor(COLOR_GRAYTEXT));
    // The corner above the row header.
    const bool all = s->sel.extentRow == kHeader && s->sel.extentColumn == kHeader;
    RECT corner{0, 1, s->rowHeaderWidth, s->headerHeight};
    if (corner.right > corner.left) {
        box(m, corner, all ? s->shadow : s->highlight, all ? s->face : s->shadow);
        fill(m, corner, s->face);
    }
    int lastRight = s->rowHeaderWidth;
    forVisibleColumns(s, [&](DWORD c, int x, int w) {
        if (x - 1 >= update.right)
            return false;
        // Updated before columns left of the update area are skipped, because the empty part of
        // the header is drawn from the end of the last column passed.
        lastRight = x + w;
        if (x + w < update.left)
            return true;
        const bool sunken = s->sel.extentRow == kHeader && (columnSelected(s, c) || s->sel.extentColumn == kHeader);
        RECT r{x, 1 + (sunken ? 0 : 0), x + w, s->headerHeight};
        box(m, r, sunken ? s->shadow : s->highlight, sunken ? s->face : s->shadow);
        fill(m, r, s->face);
        // The text of a pressed header moves down by one pixel together with its sunken border.
        if (sunken)
            OffsetRect(&r, 0, 1);
        SetTextColor(m, !enabled || (s->set.columns[c].flags & SPCF_GREYTITLE) ? GetSysColor(COLOR_GRAYTEXT)
                                                                               : s->buttonText);
        const char* title = columnTitle(s, c);
        const char* lines[3] = {title, nullptr, nullptr};
        int lens[3] = {0, 0, 0};
        int n = 1;
        // The entries point into the title itself; the lengths found below end them at the next
        // break. Text after a third break is not drawn.
        for (const char* p = title; *p; ++p)
            if (*p == '\n' && n < 3)
                lines[n++] = p + 1;
        int widest = 0;
        for (int i = 0; i < n; ++i) {
            const char* e = lines[i];
            while (*e && *e != '\n')
                ++e;
            lens[i] = (int)(e - lines[i]);
            SIZE z{};
            GetTextExtentPoint32A(m, lines[i], lens[i], &z);
            if (z.cx > widest)
                widest = z.cx;
        }
        int cx = (r.left + r.right) / 2;
        const bool sorted = c == s->sortColumn;
        // Title and arrow are centred together when both fit. With a width of 73 and text of 60,
        // the centre moves from 36 to 30, the text ends at 60, and the arrow takes 64 to 70. At a
        // width of 72 the title stays centred and the arrow is left out.
        if (sorted && r.right - r.left >= widest + 13)
            cx -= 6;
        int ys[3];
        if (n == 1)
            ys[0] = r.bottom;
        else if (n == 2) {
            ys[0] = (r.top + r.bottom) / 2;
            ys[1] = r.bottom;
        } else {
            // The values are the bottom edges of the lines, since the text is aligned with
            // TA_BOTTOM; three lines end at one third, two thirds and the full height.
            ys[0] = (2 * r.top + r.bottom) / 3;
            ys[1] = (r.top + 2 * r.bottom) / 3;
            ys[2] = r.bottom;
        }
        SetTextAlign(m, TA_CENTER | TA_BOTTOM);
        SetBkMode(m, TRANSPARENT);
        for (int i = 0; i < n; ++i)
            ExtTextOutA(m, cx, ys[i], ETO_CLIPPED, &r, lines[i], (UINT)lens[i], nullptr);
        SetBkMode(m, OPAQUE);
        const int textRight = cx + widest / 2;
        if (sorted && r.bottom - r.top > 10 && r.right >= textRight + 12) {
            const int left = textRight + 4, mid = (r.top + r.bottom) / 2;
            POINT tri[3];
            // Direction 1 gives a triangle pointing down, any other value one pointing up.
            if (s->sortDirection == 1) {
                tri[0] = POINT{left, mid - 3};
                tri[1] = POINT{left + 6, mid - 3};
                tri[2] = POINT{left + 3, mid + 3};
            } else {
                tri[0] = POINT{left, mid + 3};
                tri[1] = POINT{left + 6, mid + 3};
                tri[2] = POINT{left + 3, mid - 3};
            }
            HPEN shadowPen = CreatePen(PS_SOLID, 1, s->shadow), lightPen = CreatePen(PS_SOLID, 1, s->highlight);
            HGDIOBJ oldPen = SelectObject(m, shadowPen);
            MoveToEx(m, tri[0].x, tri[0].y, nullptr);
            LineTo(m, tri[1].x, tri[1].y);
            LineTo(m, tri[2].x, tri[2].y);
            // LineTo continues from the current position, so changing the pen here closes the
            // triangle with a light edge after two dark ones.
            SelectObject(m, lightPen);
            LineTo(m, tri[0].x, tri[0].y);
            // The pens have to be out of the DC before they can be deleted.
            SelectObject(m, oldPen);
            DeleteObject(shadowPen);
            DeleteObject(lightPen);
        }
        return true;
    });
    if (lastRight < update.right) {
        RECT r{lastRight + 1, 1, update.right, s->headerHeight};
        if (r.right > r.left) {
            box(m, r, s->highlight, s->shadow);
            fill(m, r, s->face);
        }
    }
    BitBlt(dc, update.left, 0, update.right - update.left, s->headerHeight, m, update.left, 1, SRCCOPY);
}

// Draws one row after another at the origin of the memory bitmap and copies it into place. A row
// height of zero is refused at the start, because the loop below would then never move down.
void paintRowHeader(Spread* s, HDC dc, const RECT& update)
{
    if (s->rowHeaderWidth <= 0 || !s->memDC || s->rowHeight <= 0)
        return;
    HDC m = s->memDC;
    const bool enabled = IsWindowEnabled(s->window) != 0;
    for (int n = 0;; ++n) {
        // Rows are copied one pixel taller than their height and so share their border line: with
        // a header of 20 and rows of 19, the first covers 19 to 38 and the second begins at 38.
        const int y = s->headerHeight - 1 + n * s->rowHeight;
        if (y >= update.bottom || y >= s->cellArea.bottom)
            break;
        if (y + s->rowHeight + 1 < update.top)
            continue;
        const DWORD row = (DWORD)(s->v.position + n);
        RECT cell{0, 0, s->rowHeaderWidth + 1, s->rowHeight + 1};
        fill(m, cell, s->frame);
        InflateRect(&cell, -1, -1);
        const bool sunken = s->sel.extentColumn == kHeader && (rowSelected(s, row) || s->sel.extentRow == kHeader);
        box(m, cell, sunken ? s->shadow : s->highlight, sunken ? s->face : s->shadow);
        fill(m, cell, s->face);
        SetTextColor(m, enabled ? s->buttonText : GetSysColor(COLOR_GRAYTEXT));
        SetBkColor(m, s->face);
        tSPREADCELL* c = nullptr;
        // Rows from rowBound on get an empty box without asking the owner, unless kStateAutoDigits
        // is set.
        if ((LONG)row < s->rowBound || (s->state & kStateAutoDigits))
            c = s->owner.pfnGetRowHeader ? s->owner.pfnGetRowHeader(&s->owner, row, kHeader, 0) : nullptr;
        RECT t = cell;
        if (sunken)
            OffsetRect(&t, 0, 1);
        SetTextAlign(m, TA_RIGHT | TA_BOTTOM);
        if (c && c->text)
            ExtTextOutA(m, t.right - 1, t.bottom, ETO_CLIPPED | ETO_OPAQUE, &cell, c->text,
                        (UINT)strnlen(c->text, c->length), nullptr);
        if (c && (c->cellFlags & 0xFF00)) {
            RECT ir = cell;
            InflateRect(&ir, -1, -1);
            drawImages(m, c, ir, 1, sunken ? 1 : 0, 0);
        }
        BitBlt(dc, 0, y, s->rowHeaderWidth + 1, s->rowHeight + 1, m, 0, 0, SRCCOPY);
    }
}

void paintGridLines(Spread* s, HDC dc, const RECT& update)
{
    if (!(s->style & (kStyleHLines | kStyleVLines)) || !s->lineBrush)
        return;
    // The brush origin is fixed to the corner of the window, so pieces of a line painted at
    // different times join without a break in the pattern.
    UnrealizeObject(s->lineBrush);
    SetBrushOrgEx(dc, 0, 0, nullptr);
    HGDIOBJ old = SelectObject(dc, s->lineBrush);
    // A monochrome pattern brush takes its two colours from the DC's text and background colours.
    SetTextColor(dc, 0);
    SetBkColor(dc, 0xFFFFFF);
    if (s->style & kStyleHLines) {
        for (int n = 1;; ++n) {
            // The line is the last pixel row of the row above: with a header of 20 and rows of 19,
            // the first line is at 38. paint() makes the cell rectangles one pixel shorter to
            // leave it free.
            const int y = s->headerHeight - 1 + n * s->rowHeight;
            if (y >= update.bottom || s->rowHeight <= 0)
                break;
            if (y < update.top)
                continue;
            const int x0 = s->rowHeaderWidth + 1 > update.left ? s->rowHeaderWidth + 1 : update.left;
            if (update.right > x0)
                PatBlt(dc, x0, y, update.right - x0, 1, PATCOPY);
        }
    }
    if (s->style & kStyleVLines) {
        forVisibleColumns(s, [&](DWORD, int x, int w) {
            // The line takes the last pixel of the column, which paintCells() leaves out of the
            // cell rectangle.
            const int right = x + w - 1;
            if (right >= update.right)
                return false;
            if (right >= update.left)
                PatBlt(dc, right, s->headerHeight, 1, update.bottom - s->headerHeight, PATCOPY);
            return true;
        });
    }
    SelectObject(dc, old);
}

// Draws one row, straight into the window. With data false no cell is fetched, and the row shows
// just backgrounds, selection and the mark of the current cell.
void paintCells(Spread* s, HDC dc, const RECT& row, DWORD index, bool data, const RECT& update)
{
    const bool focus = (s->state & kStateFocus) != 0;
    const COLORREF selBack = focus ? s->selBack : s->face;
    const COLORREF selText = focus ? s->selText : s->buttonText;
    const bool lines2 = (s->style & (kStyleHLines | kStyleVLines)) == (kStyleHLines | kStyleVLines);
    int lastRight = s->rowHeaderWidth + 1;
    forVisibleColumns(s, [&](DWORD c, int x, int w) {
        if (x >= update.right)
            return false;
        lastRight = x + w;
        if (x + w <= update.left)
            return true;
        RECT r{x, row.top, x + w - ((s->style & kStyleVLines) ? 1 : 0), row.bottom};
        const tSPREADCOLUMN& col = s->set.columns[c];
        int offset = 1;
        bool selected = inSelection(s, index, c);
        const bool current = index == s->sel.row && (c == s->sel.column || s->sel.column == kHeader);
        bool frame = false, focusRect = false;
        // The current cell is marked while the grid has the focus: either in selection colours
        // with a dotted rectangle, or in normal colours inside a solid frame, so that it stands
        // out from the selected block. A row selected by its header has all its cells marked.
        if (current && focus) {
            if (s->state & kStateFocusRect) {
                selected = true;
                focusRect = true;
            } else {
                selected = false;
                frame = true;
                offset = 0;
            }
        }
        const COLORREF bk = selected ? selBack : s->back;
        COLORREF fg = selected ? selText : s->text;
        SetBkColor(dc, bk);
        // Flags of the cell override the column's alignment and the text colour, and this text
        // colour applies to selected cells too.
        tSPREADCELL* cell = data ? cellOf(s, index, c, 0) : nullptr;
        int align = col.flags & SPCF_ALIGNMASK;
        if (cell && (cell->cellFlags & SPCELL_ALIGN))
            align = cell->align & 3;
        if (cell && (cell->cellFlags & SPCELL_COLOR))
            fg = cell->textColor;
        SetTextColor(dc, fg);
        HGDIOBJ oldFont = nullptr;
        if (cell && (cell->cellFlags & SPCELL_FONT) && cell->font)
            oldFont = SelectObject(dc, cell->font);
        const bool pressed = (s->mouse & kMouseButton) && (s->mouse & kMouseOverButton) && index == s->downRow &&
                             c == s->downColumn;
        if (!cell) {
            fill(dc, r, bk);
        } else if (col.flags & SPCF_PICTURES) {
            fill(dc, r, bk);
            if ((col.flags & SPCF_BUTTONS) && (cell->cellFlags & SPCELL_BUTTON)) {
                // The button is twice as wide as the row is high and centred in the cell: 36
                // pixels in a row of 18.
                const int bw = 2 * (r.bottom - r.top);
                RECT b{(r.left + r.right - bw) / 2, r.top, (r.left + r.right + bw) / 2, r.bottom};
                drawButton(dc, b, buttonState(cell, pressed));
            } else {
                // Selected pictures use the second row of images with the focus and the third
                // without it; drawImages() falls back to the first row if the bitmap has no such
                // row.
                drawImages(dc, cell, r, align, offset, selected ? (focus ? 1 : 2) : 0);
            }
        } else {
            int room = 0;
            if ((col.flags & SPCF_BUTTONS) && align == 1 && (cell->cellFlags & SPCELL_BUTTON)) {
                const int hgt = r.bottom - r.top;
                room = 2 * hgt;
                fill(dc, r, bk);
                // The halves cancel out, so the button starts 2 + offset pixels from the cell's
                // edge. In a cell at 37 with height 18 and offset 1 it covers 40 to 58, and the
                // text area starts at 37 + 36 = 73.
                const int left = r.left + hgt / 2 + 2 + offset - hgt / 2;
                RECT b{left, r.top, left + hgt, r.bottom};
                drawButton(dc, b, buttonState(cell, pressed));
                // drawButton() left the window colour as background, and the text needs the cell's
                // colour.
                SetBkColor(dc, bk);
                RECT t{r.left + room, r.top, r.right, r.bottom};
                drawCellText(dc, cell, t, align, offset, 0);
            } else {
                drawCellText(dc, cell, r, align, offset, room);
            }
        }
        if (oldFont)
            SelectObject(dc, oldFont);
        if (frame) {
            RECT f = r;
            // With lines on both axes the frame is drawn two pixels thick, the outer one on top of
            // the grid lines around the cell.
            if (lines2) {
                InflateRect(&f, 1, 1);
                frameRect(dc, f, s->frame, 2);
            } else {
                frameRect(dc, f, s->frame, 1);
            }
        }
        if (focusRect) {
            // DrawFocusRect inverts pixels using the DC's colours, so these are set back from the
            // cell's to the grid's.
            SetTextColor(dc, s->text);
            SetBkColor(dc, s->back);
            DrawFocusRect(dc, &r);
        }
        return true;
    });
    // Clears the space to the right of the last column, where no cell would overwrite old content.
    if (lastRight < update.right) {
        RECT rest{lastRight > row.left ? lastRight : row.left, row.top, update.right, row.bottom};
        fill(dc, rest, s->back);
    }
}

}  // namespace

// Draws both headers first and then, clipped to the cell area, the lines and the rows. The layout
// has to be current before any size is used.
void paint(Spread* s, HDC dc, const RECT& update)
{
    layout(s);
    HFONT font = s->font ? s->font : (HFONT)GetStockObject(SYSTEM_FONT);
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetTextColor(dc, s->text);
    SetBkColor(dc, s->back);
    HWND parent = GetParent(s->window);
    // The parent may change the colours in the DC while it handles this message. They are read
    // back below and stay in force until another message or a layout replaces them.
    if (parent)
        SendMessageA(parent, 0x13F, (WPARAM)dc, (LPARAM)s->window);
    s->text = GetTextColor(dc);
    s->back = GetBkColor(dc);
    calcSelectionBounds(s);
    if (update.top < s->headerHeight)
        paintColumnHeader(s, dc, update);
    if (update.left < s->rowHeaderWidth + 1)
        paintRowHeader(s, dc, update);
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, s->rowHeaderWidth + 1, s->headerHeight, s->cellArea.right, s->cellArea.bottom);
    // Lines come before cells: the cells leave the line pixels free, and the frame of the current
    // cell must end up on top of the lines.
    paintGridLines(s, dc, update);
    int y = s->headerHeight;
    DWORD row = (DWORD)s->v.position;
    const int rh = s->rowHeight > 0 ? s->rowHeight : 1;
    for (; row < s->rowCount && y < update.bottom && y < s->cellArea.bottom; ++row, y += rh) {
        RECT r{s->rowHeaderWidth + 1, y, s->cellArea.right, y + rh - ((s->style & kStyleHLines) ? 1 : 0)};
        if (r.bottom < update.top)
            continue;
        tSPREADROWINFO* info = rowInfoOf(s, row);
        // A row without data is cleared in one go, without going through its columns.
        if (!info || !info->data) {
            fill(dc, r, s->back);
            continue;
        }
        paintCells(s, dc, r, row, true, update);
    }
    // Goes on below the last data row down to the edge, so old content is overwritten and a
    // selection that reaches there is shown. row and y continue from the loop above.
    for (; y < update.bottom && y < s->cellArea.bottom && s->rowHeight > 0; ++row, y += rh) {
        RECT r{s->rowHeaderWidth + 1, y, s->cellArea.right, y + rh - ((s->style & kStyleHLines) ? 1 : 0)};
        paintCells(s, dc, r, row, false, update);
    }
    RestoreDC(dc, saved);
    SelectObject(dc, oldFont);
}

}  // namespace spread
}  // namespace talunk

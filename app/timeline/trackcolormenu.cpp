// trackcolormenu.cpp - the track colours of the track headers: the strip of
// colour swatches in the language resources (the number boxes and the
// colour menu draw from it), and the owner-drawn "Track Color" menu of one
// swatch per colour with the track's own colour checked.
#include "trackheaderinternal.h"
#include "talun/eventpaint.h"

using namespace timeline;

namespace {

constexpr UINT kSwatchBitmap = 105;
constexpr LONG kSwatchCell = 29;  // the strip's width of one swatch

tTRACKHEADERS* headersOf(tTRACKVIEW* v)
{
    tTRACKSWINDOW* w = Timeline_FromView(v);
    return w ? w->headers : nullptr;
}

bool isColorItem(UINT id) { return id >= THCOLOR_FIRSTID && id <= THCOLOR_LASTID; }

}  // namespace

namespace timeline {

// Any strip already held is released first, so loading again leaks nothing. When no bitmap can be
// loaded, the state left by freeSwatches stands and drawing falls back to plain palette colours.
void loadSwatches(tTRACKHEADERS* h)
{
    freeSwatches(h);
    HYQLANG lang = App_GetLanguage();
    h->swatches = lang ? YqLoadBitmap(lang, MAKEINTRESOURCEA(kSwatchBitmap)) : nullptr;
    BITMAP info{};
    if (h->swatches && GetObjectA(h->swatches, sizeof info, &info) == (int)sizeof info && info.bmWidth > 0 &&
        info.bmHeight > 0) {
        // The count comes from the strip's width and is at least 1, so the division below cannot
        // be by zero. A strip 290 pixels wide gives 10 swatches of 29; one 20 pixels wide gives 1
        // swatch of 20.
        h->swatchCount = info.bmWidth / kSwatchCell > 1 ? info.bmWidth / kSwatchCell : 1;
        h->swatchWidth = info.bmWidth / h->swatchCount;
        h->swatchHeight = info.bmHeight;
    } else if (h->swatches) {
        // A bitmap whose size can't be read is dropped, since drawing from it needs a cell width
        // and height.
        freeSwatches(h);
    }
}

// Clearing the handle makes a second call harmless; the zero width sends TrackHeader_DrawSwatch to
// its solid fill.
void freeSwatches(tTRACKHEADERS* h)
{
    if (h->swatches)
        DeleteObject(h->swatches);
    h->swatches = nullptr;
    // Without the strip the colours are the track palette's own.
    h->swatchCount = EV_TRACKCOLORS;
    h->swatchWidth = h->swatchHeight = 0;
}

}  // namespace timeline

LONG TrackHeader_SwatchCount(tTRACKVIEW* view)
{
    tTRACKHEADERS* h = headersOf(view);
    return h && h->swatchCount > 0 ? h->swatchCount : EV_TRACKCOLORS;
}

void TrackHeader_DrawSwatch(tTRACKVIEW* view, HDC dc, LONG index, const RECT* rect)
{
    if (!dc || !rect || isEmpty(*rect))
        return;
    const LONG n = TrackHeader_SwatchCount(view);
    // Indices past the end wrap round: with 10 swatches, index 12 draws swatch 2. A negative index
    // draws the first.
    const LONG i = index >= 0 ? index % n : 0;
    tTRACKHEADERS* h = headersOf(view);
    if (h && h->swatches && h->swatchWidth > 0) {
        HDC mem = CreateCompatibleDC(dc);
        if (mem) {
            HGDIOBJ old = SelectObject(mem, h->swatches);
            // COLORONCOLOR drops surplus pixels instead of combining them when the swatch shrinks.
            // The caller's mode is put back afterwards.
            const int mode = SetStretchBltMode(dc, COLORONCOLOR);
            StretchBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, mem,
                       i * h->swatchWidth, 0, h->swatchWidth, h->swatchHeight, SRCCOPY);
            SetStretchBltMode(dc, mode);
            // The strip has to leave the memory DC, because GDI won't delete a bitmap that is
            // still selected into one.
            SelectObject(mem, old);
            DeleteDC(mem);
            return;
        }
    }
    // The second wrap matters when a strip is loaded but no memory DC could be made: i may then
    // exceed the palette.
    const COLORREF colour = g_TrackColors[i % EV_TRACKCOLORS][0];
    HBRUSH brush = CreateSolidBrush(colour);
    FillRect(dc, rect, brush);
    DeleteObject(brush);
}

// The caller owns the returned menu. Without a track it is empty, and it is null if creation
// failed.
HMENU TrackHeader_BuildColorMenu(tTRACKVIEW* view, YQTRACK* track)
{
    HMENU menu = CreatePopupMenu();
    if (!menu || !track)
        return menu;
    const LONG n = TrackHeader_SwatchCount(view);
    // Wrapped just as in drawing, so the checked item is the colour the track shows.
    const LONG mine = track->ixColor >= 0 ? track->ixColor % n : 0;
    // Each item carries its index as item data, which comes back in WM_DRAWITEM to pick the
    // swatch.
    for (LONG i = 0; i < n && THCOLOR_FIRSTID + (UINT)i <= THCOLOR_LASTID; ++i)
        AppendMenuA(menu, MF_OWNERDRAW | (i == mine ? MF_CHECKED : 0), THCOLOR_FIRSTID + (UINT)i,
                    reinterpret_cast<LPCSTR>((ULONG_PTR)i));
    return menu;
}

// FALSE means the message wasn't for a colour item, so the caller can handle it otherwise.
BOOL TrackHeader_OnColorMenuItem(tTRACKVIEW* view, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_MEASUREITEM) {
        MEASUREITEMSTRUCT* m = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (!m || m->CtlType != ODT_MENU || !isColorItem(m->itemID))
            return FALSE;
        HDC dc = GetDC(nullptr);
        HGDIOBJ old = SelectObject(dc, YqGetUIFont(100));
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SelectObject(dc, old);
        ReleaseDC(nullptr, dc);
        m->itemHeight = (UINT)(tm.tmHeight + 4 > 16 ? tm.tmHeight + 4 : 16);
        m->itemWidth = (UINT)(7 * tm.tmAveCharWidth + 2);
        return TRUE;
    }
    if (message != WM_DRAWITEM)
        return FALSE;
    DRAWITEMSTRUCT* d = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
    if (!d || d->CtlType != ODT_MENU || !isColorItem(d->itemID))
        return FALSE;
    const bool selected = (d->itemState & ODS_SELECTED) != 0;
    FillRect(d->hDC, &d->rcItem, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    SetTextColor(d->hDC, GetSysColor((d->itemState & ODS_GRAYED) ? COLOR_GRAYTEXT
                                     : selected                     ? COLOR_HIGHLIGHTTEXT
                                                                    : COLOR_MENUTEXT));
    SetBkColor(d->hDC, GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_MENU));
    const LONG height = d->rcItem.bottom - d->rcItem.top;
    const LONG check = GetSystemMetrics(SM_CXMENUCHECK);
    // The swatch starts right of the check column and is twice as wide as the item is high. With a
    // 15-pixel column and a height of 17 it spans 15 to 49, one pixel clear above and below.
    const RECT swatch{d->rcItem.left + check, d->rcItem.top + 1, d->rcItem.left + check + 2 * height,
                      d->rcItem.bottom - 1};
    TrackHeader_DrawSwatch(view, d->hDC, (LONG)d->itemData, &swatch);
    if (d->itemState & ODS_CHECKED) {
        const LONG checkHeight = GetSystemMetrics(SM_CYMENUCHECK);
        RECT mark{d->rcItem.left, d->rcItem.top + (height - checkHeight) / 2, d->rcItem.left + check,
                  d->rcItem.top + (height - checkHeight) / 2 + checkHeight};
        DrawFrameControl(d->hDC, &mark, DFC_MENU, DFCS_MENUBULLET);
    }
    return TRUE;
}

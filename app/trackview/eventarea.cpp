// eventarea.cpp - the data area of a track view with events: the lanes of
// the visible tracks, the event bodies (waveforms), outlines, take names,
// fade curves and gain lines, loop notches, dimmed silenced lanes and the
// edit cursor, painted layer by layer from the paint list; the logo of an
// empty project; and the rectangle helpers other windows share.
#include <algorithm>
#include "talun/fademenu.h"
#include "eventpaintinternal.h"
#include "talun/project.h"

using namespace trackview;

// COLORREF keeps blue in the high byte (0x00BBGGRR), so the first row, 0x808000, is blue plus
// green rather than olive. Each row runs from dark to bright; eventBackground takes column 0 as
// the body colour of a selected event.
const COLORREF g_TrackColors[EV_TRACKCOLORS][3] = {
    {0x808000, 0xC0C000, 0xFFFF00}, {0x800080, 0xC000C0, 0xFF00FF}, {0x008000, 0x00C000, 0x00FF00},
    {0x000080, 0x0000C0, 0x0000FF}, {0x008080, 0x00C0C0, 0x00FFFF}, {0x804000, 0xC06000, 0xFF8000},
    {0x400080, 0x6000C0, 0x8000FF}, {0x408000, 0x60C000, 0x80FF00}, {0x004080, 0x0060C0, 0x0080FF},
    {0x008040, 0x00C060, 0x00FF80}, {0x800000, 0xC00000, 0xFF0000}, {0x800040, 0xC00060, 0xFF0080},
};

namespace {

const COLORREF kBodyColour = 0xFFFFFF;
const COLORREF kPatternColour = 0xDCDCDC;
const COLORREF kNameText = 0x000000, kNameBack = 0xFFFFFF;
const DWORD kDimRop = 0xA000C9;  // destination AND pattern

// Settings looked up once per paint and handed down the drawing helpers.
// TrackPaint_FillBackgrounds builds its own copy with the last two fields zero, because background
// filling reads neither of them.
struct Colours {
    COLORREF empty;
    COLORREF highlight;
    LONG minEnvelope;
    LONG xfadeMode;
};

// Fills [left, right) x [top, bottom) with the selected brush, the part
// inside the band [bandL, bandR) with another background colour.
void patternWithBand(HDC dc, LONG left, LONG top, LONG right, LONG bottom, LONG bandL, LONG bandR, COLORREF back,
                     COLORREF bandBack)
{
    // Empty pieces are dropped here, so the callers below need not test them. Only the background
    // colour changes; the text colour and the brush must already be set in the DC, and the caller
    // puts the old background colour back.
    auto fill = [&](LONG l, LONG r, COLORREF c) {
        if (r <= l || bottom <= top)
            return;
        SetBkColor(dc, c);
        PatBlt(dc, l, top, r - l, bottom - top, PATCOPY);
    };
    if (bandR <= bandL || bandR <= left || bandL >= right) {
        fill(left, right, back);
        return;
    }
    // With a span of 10 to 50 and a band of 20 to 30 the pieces are 10-20, 20-30 and 30-50. With a
    // band of 0 to 20 the first piece would run from 10 to 0 and is skipped, leaving 10-20 and
    // 20-50.
    fill(left, bandL, back);
    fill(bandL > left ? bandL : left, bandR < right ? bandR : right, bandBack);
    fill(bandR, right, back);
}

// Clamps the band to the rectangle and splits the fill at the clamped edges. A band of 40 to 80
// over a rectangle of 10 to 50 gives 10-40 outside and 40-50 inside. A band that misses the
// rectangle or has no width clamps to h <= l, which becomes one plain fill.
void solidWithBand(HDC dc, const RECT& r, LONG bandL, LONG bandR, COLORREF outside, COLORREF inside)
{
    const LONG l = bandL > r.left ? bandL : r.left, h = bandR < r.right ? bandR : r.right;
    if (h <= l) {
        fillSolid(dc, r.left, r.top, r.right, r.bottom, outside);
        return;
    }
    fillSolid(dc, r.left, r.top, l, r.bottom, outside);
    fillSolid(dc, l, r.top, h, r.bottom, inside);
    fillSolid(dc, h, r.top, r.right, r.bottom, outside);
}

// Paints what no lane covers, from the last row's bottom down to the clip's bottom, with the time
// selection showing through as a highlighted band. It relies on lastRowBottom having been set when
// the paint list was built.
void fillBelowRows(tTRACKVIEW* v, HDC dc, const RECT* clip, tEVENTPAINTLIST* list)
{
    if (list->lastRowBottom < clip->bottom) {
        const LONG top = list->lastRowBottom > clip->top ? list->lastRowBottom : clip->top;
        HGDIOBJ oldBrush = SelectObject(dc, YqGetUIBrush(10014));
        const COLORREF oldText = SetTextColor(dc, 0x808080), oldBack = GetBkColor(dc);
        patternWithBand(dc, clip->left, top, clip->right, clip->bottom, v->selPixelX, v->selPixelX + v->selPixelWidth,
                        0xC0C0C0, GetSysColor(COLOR_HIGHLIGHT));
        SetTextColor(dc, oldText);
        SetBkColor(dc, oldBack);
        SelectObject(dc, oldBrush);
    }
    // The logo is laid out in the whole data rectangle rather than the clip, so a partial repaint
    // puts it in the same place as a full one.
    if (v->rowEnd == 0)
        TrackPaint_DrawLogo(dc, &v->dataRect);
}

// Picks an event piece's fill from its flags. A locked event swaps the plain, dark and selected
// colours for the empty-track colour, so its solid fills look the same whether or not it is
// selected.
void eventBackground(HDC dc, const tEVENTPAINTITEM* item, const Colours& k)
{
    const DWORD f = item->flags;
    const bool locked = (f & EPI_LOCKED) != 0;
    const COLORREF plain = locked ? k.empty : kBodyColour;
    const COLORREF inner = locked ? k.empty : 0x000000;
    const COLORREF dark = locked ? k.empty : g_TrackColors[item->colorIndex % EV_TRACKCOLORS][0];
    const bool inSel = (f & (EPI_INSEL | EPI_INSEL2)) != 0;
    const RECT& r = item->rect;
    if (f & EPI_FADE) {
        const COLORREF c = (f & (EPI_SELECTED | EPI_SELECTED2)) ? dark : kPatternColour;
        // The text colour supplies one of the two colours of a monochrome pattern brush. For an
        // unselected fade both colours are kPatternColour, so the result is flat; for a selected
        // one the track's dark colour shows between the pattern's dots.
        const COLORREF oldText = SetTextColor(dc, kPatternColour);
        if (f & EPI_PARTSEL) {
            // Both band colours are c, so this lays the pattern over the full piece; the solid
            // fill after it then covers the selected part. For a piece of 100 to 200 and a
            // selection of 150 to 250, the solid part is 150 to 200.
            patternWithBand(dc, r.left, r.top, r.right, r.bottom, item->selLeft, item->selRight, c, c);
            fillSolid(dc, item->selLeft > r.left ? item->selLeft : r.left, r.top,
                      item->selRight < r.right ? item->selRight : r.right, r.bottom, inner);
        } else if (inSel) {
            fillSolid(dc, r.left, r.top, r.right, r.bottom, inner);
        } else {
            patternWithBand(dc, r.left, r.top, r.right, r.bottom, 0, 0, c, c);
        }
        SetTextColor(dc, oldText);
    } else if (f & EPI_SELECTED) {
        if (f & EPI_PARTSEL)
            solidWithBand(dc, r, item->selLeft, item->selRight, dark, inner);
        else
            fillSolid(dc, r.left, r.top, r.right, r.bottom, inSel ? inner : dark);
    } else if (f & EPI_PARTSEL) {
        solidWithBand(dc, r, item->selLeft, item->selRight, plain, inner);
    } else {
        fillSolid(dc, r.left, r.top, r.right, r.bottom, inSel ? inner : plain);
    }
}

// Calls the painter stored in each item. Lane items, items without a painter and pieces under 2
// pixels wide are passed over.
void drawBodies(HDC dc, const RECT* clip, tEVENTPAINTLIST* list)
{
    for (LONG i = 0; i < list->count; ++i) {
        tEVENTPAINTITEM* item = &list->items[i];
        if ((item->flags & EPI_LANE) || !item->body || item->rect.right - item->rect.left < 2)
            continue;
        item->body(dc, clip, item, list);
    }
}

// Writes a name once per event although an event may have several items: EVS_NAMEDRAWN sits in the
// view state its items share. This function sets the flag but does not clear it, so it must be
// cleared before the next paint or the name stays away.
void drawTakeNames(tTRACKVIEW* v, HDC dc, tEVENTPAINTLIST* list)
{
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(100));
    const int oldMode = SetBkMode(dc, OPAQUE);
    const COLORREF oldText = SetTextColor(dc, kNameText), oldBack = SetBkColor(dc, kNameBack);
    for (LONG i = 0; i < list->count; ++i) {
        tEVENTPAINTITEM* item = &list->items[i];
        YQTRACKEVENT* e = itemEvent(item);
        if (!e || !item->viewState || (item->viewState->paintFlags & EVS_NAMEDRAWN))
            continue;
        tEVENTVIEWSTATE* vs = item->viewState;
        const char* name = e->pActiveTake ? e->pActiveTake->pszName : nullptr;
        if (!name || !*name || vs->endX - vs->startX < 10)
            continue;
        const int length = lstrlenA(name);
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, name, length, &size);
        // With either flag the name is tied to the event's real start and scrolls with it;
        // otherwise it sticks to the left edge of the visible part.
        LONG x = (v->flags & (TVF_TRUESTARTNAME | TVF_BARPRESSED)) ? vs->startX + 4 : vs->visibleRect.left + 4;
        const LONG bottom = vs->visibleRect.bottom - 3;
        // Text sits on the bottom edge but may not rise above 2 pixels below the top. For a
        // visible part of 100 to 140 and text 13 high, y is 137 - 13 = 124; for 100 to 110 it
        // would be 94, so 102 is used and the box clips the rest.
        const LONG y = bottom - size.cy > vs->visibleRect.top + 2 ? bottom - size.cy : vs->visibleRect.top + 2;
        LONG limit = x + size.cx;
        LONG right = item->rect.right;
        // A name that begins in a fade piece may run on over the event's following pieces, at most
        // two more. This needs the pieces of one event to be neighbours in the list, since the
        // search stops at the first item of another object.
        if (item->flags & EPI_FADE) {
            for (LONG j = i + 1; j < list->count && j <= i + 2 && list->items[j].object == e; ++j)
                right = list->items[j].rect.right;
        }
        if (limit > right)
            limit = right;
        if (x < vs->visibleRect.left)
            x = vs->visibleRect.left;
        if (limit > vs->visibleRect.right)
            limit = vs->visibleRect.right;
        RECT box{x, y, limit, bottom};
        ExtTextOutA(dc, x, y, ETO_CLIPPED, &box, name, (UINT)length, nullptr);
        vs->paintFlags |= EVS_NAMEDRAWN;
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SetBkMode(dc, oldMode);
    SelectObject(dc, oldFont);
}

// Creates the two pens that EventFade_DrawCurves finds in the list. TrackPaint_DrawEventArea
// deletes them at the end of the paint, so calling this twice in one paint would leak the first
// pair.
void drawFades(HDC dc, const RECT* clip, tEVENTPAINTLIST* list, const Colours& k)
{
    list->fadePen = CreatePen(PS_SOLID, 1, 0xFF0000);
    list->fadePenSelected = CreatePen(PS_SOLID, 2, 0xFFFFFF);
    for (LONG i = 0; i < list->count; ++i) {
        tEVENTPAINTITEM* item = &list->items[i];
        if (!isAudioItem(item) || item->rect.bottom - item->rect.top < k.minEnvelope ||
            item->rect.right - item->rect.left <= 3)
            continue;
        EventFade_DrawCurves(dc, clip, item, list);
    }
}

// Frames events on top of their bodies. An event made of segment pieces gets its top and bottom
// lines once, from the first piece across the full visible width, while the vertical lines come
// from the pieces themselves.
void drawOutlines(HDC dc, tEVENTPAINTLIST* list, COLORREF outline)
{
    for (LONG i = 0; i < list->count; ++i) {
        const tEVENTPAINTITEM* item = &list->items[i];
        if ((item->flags & EPI_LANE) || !item->viewState)
            continue;
        const RECT& vr = item->viewState->visibleRect;
        const RECT& r = item->rect;
        if (item->segment) {
            if (item->flags & EPI_FIRSTPIECE) {
                fillSolid(dc, vr.left, vr.top, vr.right, vr.top + 1, outline);
                fillSolid(dc, vr.left, vr.bottom - 1, vr.right, vr.bottom, outline);
            }
            // Drawn for each piece, so the border between a fade and the body shows as a line too.
            // The closing line goes in column r.right, just outside the piece, which is the column
            // where an adjoining event draws its own left line.
            fillSolid(dc, r.left, r.top, r.left + 1, r.bottom - 1, outline);
            if (item->flags & EPI_ENDS)
                fillSolid(dc, r.right, r.top, r.right + 1, r.bottom - 1, outline);
        } else {
            fillSolid(dc, vr.left, vr.top, vr.right, vr.top + 1, outline);
            fillSolid(dc, vr.left, vr.bottom - 1, vr.right, vr.bottom, outline);
            // A side cut off by the view is not a real end of the event, so it gets no vertical
            // line.
            if (!(item->flags & EPI_CUTLEFT))
                fillSolid(dc, vr.left, vr.top, vr.left + 1, vr.bottom, outline);
            if (!(item->flags & EPI_CUTRIGHT))
                fillSolid(dc, vr.right, vr.top, vr.right + 1, vr.bottom, outline);
        }
    }
}

// One mark of the handle font at (x, y), clipped to clip.
void glyph(HDC dc, char c, LONG x, LONG y, const RECT& clip, COLORREF colour)
{
    if (clip.right <= clip.left || clip.bottom <= clip.top)
        return;
    SetTextColor(dc, colour);
    ExtTextOutA(dc, x, y, ETO_CLIPPED, &clip, &c, 1, nullptr);
}

// A fill mark over the columns [from, to): the highlight colour inside the
// selection band [selL, selR), the empty-track colour outside it, each
// part clipped on its own.
void fillGlyph(HDC dc, char c, LONG x, LONG y, RECT clip, LONG from, LONG to, LONG selL, LONG selR, COLORREF empty,
               COLORREF highlight)
{
    // The columns from and to only decide whether the mark meets the selection at all; what is
    // drawn is bounded by clip.
    if (to <= selL || from >= selR || selR <= selL) {
        glyph(dc, c, x, y, clip, empty);
        return;
    }
    // The same character is drawn three times at the same position with different clips, so the
    // parts join without a seam. For a clip of 100 to 200 and a selection of 104 to 150, the clips
    // are 100-104, 104-150 and 150-200; a part with no width is skipped by glyph.
    const LONG cuts[4] = {clip.left, selL > clip.left ? selL : clip.left, selR < clip.right ? selR : clip.right,
                          clip.right};
    for (int part = 0; part < 3; ++part) {
        RECT r{cuts[part], clip.top, cuts[part + 1], clip.bottom};
        glyph(dc, c, x, y, r, part == 1 ? highlight : empty);
    }
}

// The handle marks at an event's corners: the fade-in handle's outline and
// fill at its top left, the fade-out handle's at its top right.
void drawHandleGlyphs(tTRACKVIEW* v, HDC dc, const RECT* clip, tEVENTPAINTLIST* list, COLORREF outline,
                      const Colours& k)
{
    const LONG selL = std::max(clip->left, v->selPixelX);
    const LONG selR = std::min(clip->right, v->selPixelX + v->selPixelWidth);
    COLORREF highlight = k.highlight;
    for (LONG i = 0; i < list->count; ++i) {
        const tEVENTPAINTITEM* item = &list->items[i];
        if (item->flags & EPI_LANE) {
            // A lane item sets the highlight for the events after it, up to the next lane. The
            // list must therefore hold a lane ahead of its events.
            highlight = (item->flags & EPI_REDGLYPHS) ? RGB(0xFF, 0, 0) : k.highlight;
            continue;
        }
        if (!item->viewState || !(item->flags & (EPI_STARTS | EPI_ENDS)))
            continue;
        RECT r = item->viewState->visibleRect;
        const bool crossfade = item->segment && item->segment->A.pEvent && item->segment->B.pEvent;
        // In a crossfade the clip gives up the edge column on this side, where the outline runs.
        // On the right, the later ++c.right would otherwise take in column vr.right.
        if (crossfade && (item->flags & EPI_STARTS))
            ++r.left;
        if (crossfade && (item->flags & EPI_ENDS))
            --r.right;
        const LONG top = item->rect.top;
        if (item->flags & EPI_STARTS) {
            // The fade-in mark is 6 pixels wide, but an event whose both ends are in this item
            // gives it at most half its width: 10 visible pixels make w 5, leaving room for the
            // fade-out mark.
            LONG w = 6;
            if ((item->flags & EPI_ENDS) && (r.right - r.left) / 2 <= 6)
                w = (r.right - r.left) / 2;
            const LONG x = item->rect.left;
            glyph(dc, '(', x, top, r, outline);
            fillGlyph(dc, '*', x, top, r, x, x + w, selL, selR, k.empty, highlight);
            r.left += w;
        }
        if (item->flags & EPI_ENDS) {
            RECT c = r;
            // Keeps the fade-out mark in the right part of the event. With a left edge of 100, a
            // visible width of 40 and both ends in one item, r.left has already moved to 106, so
            // the clip starts at 126.
            c.left = r.left + item->viewState->visibleWidth / 2;
            ++c.right;
            const LONG x = item->rect.right - 9;
            glyph(dc, 'K', x, top, c, outline);
            fillGlyph(dc, 'M', x, top, c, item->rect.right - 6, item->rect.right, selL, selR, k.empty, highlight);
        }
    }
}

// The crossfade marks on the corners of audio events tall and wide enough:
// bright where a fade piece is too narrow to show its curve.
void drawCrossfadeMarks(HDC dc, tEVENTPAINTLIST* list, const Colours& k)
{
    const COLORREF mark = RGB(0, 0, 0xFF), narrow = RGB(0, 0xFF, 0xFF);
    for (LONG i = 0; i < list->count; ++i) {
        const tEVENTPAINTITEM* item = &list->items[i];
        if ((item->flags & EPI_LANE) || !item->segment || !item->viewState)
            continue;
        const RECT& vr = item->viewState->visibleRect;
        if (vr.bottom - vr.top < k.minEnvelope || vr.right - vr.left <= 11)
            continue;
        const bool fadePiece = (item->flags & EPI_FADE) != 0;
        const bool tooNarrow = item->rect.right - item->rect.left < 6;
        // Decides whether a corner gets a mark and in which colour. A fade piece is marked only
        // when it is under 6 pixels wide; another piece is marked unless the view cuts it off on
        // that side.
        auto colourFor = [&](DWORD cut, COLORREF* c) {
            if (fadePiece) {
                *c = narrow;
                return tooNarrow;
            }
            *c = mark;
            return !(item->flags & cut);
        };
        COLORREF c;
        // The glyph starts 4 pixels left of and above the corner, and the clip to the visible
        // rectangle leaves just the part that lies inside the event.
        if ((item->flags & EPI_STARTS) && colourFor(EPI_CUTLEFT, &c))
            glyph(dc, 'r', vr.left - 4, vr.top - 4, vr, c);
        if ((item->flags & EPI_ENDS) && colourFor(EPI_CUTRIGHT, &c)) {
            RECT wider = vr;
            ++wider.right;
            glyph(dc, 'r', vr.right - 4, vr.top - 4, wider, c);
        }
    }
}

// The V notches cut into the top edge of a looped event where its media starts over.
void drawLoopNotches(tTRACKVIEW* v, HDC dc, tEVENTPAINTLIST* list, COLORREF outline, const Colours& k)
{
    const LONG selL = v->selPixelX, selR = v->selPixelX + v->selPixelWidth;
    for (LONG i = 0; i < list->count; ++i) {
        const tEVENTPAINTITEM* item = &list->items[i];
        YQTRACKEVENT* e = itemEvent(item);
        const LONG width = item->rect.right - item->rect.left;
        if (!e || !item->segment || width < 4 || !(e->fdwState & YQES_LOOP) || (e->fdwState & YQES_RECORDED))
            continue;
        // A segment can hold two overlapping events, so the stream and position must come from the
        // side that belongs to this item's event.
        const YQSEGSIDE* half = item->segment->B.pEvent == e ? &item->segment->B : &item->segment->A;
        const YQMEDIASTREAM* s = half->pStream;
        if (!s || s->eType != YQMT_AUDIO || !s->Audio.Format.pwfx)
            continue;
        const double r = s->Audio.Format.pwfx->nSamplesPerSec;
        // One pass of the media in samples, rounded up. The check below keeps zero out of the
        // modulo and makes the notch loop advance.
        const LONGLONG n = (LONGLONG)ceil((double)s->ntLength * r / YQ_NT_SECOND);
        if (n <= 0)
            continue;
        const NANOTIME position = half->ntPosition + item->offset;
        // p0 and p1 are the media positions, in samples, at the item's left and right edges: the
        // time is cut to whole samples first and then scaled by the playback rate.
        const LONGLONG p0 = (LONGLONG)((double)(LONGLONG)((double)position * r / YQ_NT_SECOND) * e->dRate);
        const LONGLONG p1 =
            (LONGLONG)((double)(LONGLONG)((double)(position + item->visibleLength) * r / YQ_NT_SECOND) * e->dRate);
        // n * width / (p1 - p0) is the number of pixels per pass. Below 3 the notches would run
        // into each other, so none are drawn; the first test also keeps the division from hitting
        // zero.
        if (p1 - p0 < 1 || n * width / (p1 - p0) < 3)
            continue;
        const LONG T = item->rect.top;
        // d is the distance in samples from the left edge to a restart. With n = 1000 and p0 =
        // 2300 it begins at 1000 - 301 = 699 and goes on to 1699. If the item shows 2000 samples
        // in 200 pixels, these land 69 and 169 pixels from its left edge.
        for (LONGLONG d = n - ((p0 + 1) % n);; d += n) {
            const LONG x = item->rect.left + (LONG)(d * width / (p1 - p0));
            if (x + 3 > item->rect.right)
                break;
            // A notch too near the left edge is skipped, yet later ones may still fit; past the
            // right edge no later one can, hence the break above.
            if (x - 3 < item->rect.left)
                continue;
            // The outline rows go first, one pixel below the top. The V-shaped fill then covers
            // most of them, and what stays visible is the notch's rim; in the opposite order the
            // rim would hide the fill.
            static const LONG kRows[5][2] = {{-3, 5}, {-2, 4}, {-1, 3}, {0, 2}, {0, 2}};
            for (int row = 0; row < 5; ++row)
                fillSolid(dc, x + kRows[row][0], T + 1 + row, x + kRows[row][1], T + 2 + row, outline);
            static const LONG kColumns[7] = {1, 3, 4, 5, 4, 3, 1};
            for (int c = 0; c < 7; ++c) {
                const LONG cx = x - 3 + c;
                // Chosen column by column, so a notch lying across a selection edge changes colour
                // exactly there.
                const COLORREF fill = (cx >= selL && cx < selR) ? k.highlight : k.empty;
                fillSolid(dc, cx, T, cx + 1, T + kColumns[c], fill);
            }
        }
    }
}

}  // namespace

// A colour preference holds either a plain COLORREF or EV_SYSCOLOR with a system colour index in
// its low 16 bits. The fallback uses the same form: EV_SYSCOLOR | COLOR_BTNFACE yields the current
// button face colour.
COLORREF TrackPaint_Color(LONG setting, DWORD fallback)
{
    const DWORD value = (DWORD)pref(setting, (LONG)fallback);
    if (value & EV_SYSCOLOR)
        return GetSysColor((int)(value & 0xFFFF));
    return (COLORREF)value;
}

// Darkens what is already drawn by ANDing it with the brush. Where the brush gives 0x555555, a
// channel of 0xFF becomes 0x55 and 0xC0 becomes 0x40; where it gives white, the pixel stays as it
// was. Call it after the content it should dim.
void TrackPaint_DimRect(HDC dc, const RECT* rect)
{
    HGDIOBJ oldBrush = SelectObject(dc, YqGetUIBrush(10001));
    const COLORREF oldBack = SetBkColor(dc, 0x555555), oldText = SetTextColor(dc, 0xFFFFFF);
    const int oldMode = SetBkMode(dc, OPAQUE);
    PatBlt(dc, rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, kDimRop);
    SetBkMode(dc, oldMode);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(dc, oldBrush);
}

void TrackPaint_DrawLogo(HDC dc, const RECT* rect)
{
    const LONG h = rect->bottom - rect->top;
    if (h < 32)
        return;
    LOGFONTA lf{};
    lf.lfHeight = h;
    lf.lfWeight = FW_NORMAL;
    lstrcpyA(lf.lfFaceName, "YqLogo");
    HFONT font = CreateFontIndirectA(&lf);
    if (!font)
        return;
    const int saved = SaveDC(dc);
    SelectObject(dc, font);
    char face[40] = "";
    GetTextFaceA(dc, sizeof face, face);
    // Windows substitutes another font when the requested face is not installed. Without this
    // check an empty project would show the ordinary letters "a" and "e".
    if (lstrcmpiA(face, "YqLogo") == 0) {
        TEXTMETRICA tm{};
        GetTextMetricsA(dc, &tm);
        SetBkMode(dc, TRANSPARENT);
        SetTextAlign(dc, TA_BASELINE | TA_CENTER);
        const LONG x = (rect->left + rect->right) / 2, y = rect->bottom - tm.tmDescent / 2;
        SetTextColor(dc, 0x808080);
        // Two characters of the font are laid over each other at one reference point, each in its
        // own colour, so the second must follow the first.
        ExtTextOutA(dc, x, y, ETO_CLIPPED, rect, "a", 1, nullptr);
        SetTextColor(dc, GetSysColor(COLOR_BTNFACE));
        ExtTextOutA(dc, x, y, ETO_CLIPPED, rect, "e", 1, nullptr);
    }
    // Restoring the DC also takes the font out of it, which has to happen before the font can be
    // deleted.
    RestoreDC(dc, saved);
    DeleteObject(font);
}

// The side strips stop short of the top and bottom ones, so no pixel is painted twice; with an
// inverting raster operation a second pass would undo the first. A 20 x 10 frame of thickness 2
// has sides 6 high. A rectangle too small to have an inside is filled whole.
void TrackPaint_FrameRect(HDC dc, const RECT* r, int thickX, int thickY, DWORD rop)
{
    const LONG w = r->right - r->left, h = r->bottom - r->top;
    if (w > 2 * thickX && h > 2 * thickY) {
        PatBlt(dc, r->left, r->top, w, thickY, rop);
        PatBlt(dc, r->left, r->bottom - thickY, w, thickY, rop);
        PatBlt(dc, r->left, r->top + thickY, thickX, h - 2 * thickY, rop);
        PatBlt(dc, r->right - thickX, r->top + thickY, thickX, h - 2 * thickY, rop);
    } else {
        PatBlt(dc, r->left, r->top, w, h, rop);
    }
}

// Fills with the background colour currently set in the DC, so the caller must choose it first.
// The left and right strips span only the inner height and the other two the full width, so the
// four do not overlap.
void TrackPaint_FillOutside(HDC dc, const RECT* outer, const RECT* inner)
{
    const RECT strips[4] = {
        {outer->left, inner->top, inner->left, inner->bottom},
        {inner->right, inner->top, outer->right, inner->bottom},
        {outer->left, inner->bottom, outer->right, outer->bottom},
        {outer->left, outer->top, outer->right, inner->top},
    };
    for (const RECT& s : strips)
        if (s.right > s.left && s.bottom > s.top)
            ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &s, nullptr, 0, nullptr);
}

// Draws a frame of one thickness in opaque colour, adding bands only as the height allows. With a
// height of 10 and size 4 the sides cover rows 4 to 6. Between one and two times size the top and
// bottom bands overlap, which does no harm with a plain fill.
void TrackPaint_FillBands(HDC dc, const RECT* r, int size, COLORREF colour)
{
    const COLORREF old = SetBkColor(dc, colour);
    auto band = [&](LONG l, LONG t, LONG rr, LONG b) {
        RECT x{l, t, rr, b};
        ExtTextOutA(dc, 0, 0, ETO_OPAQUE, &x, nullptr, 0, nullptr);
    };
    const LONG h = r->bottom - r->top;
    band(r->left, r->top, r->right, r->top + size);
    if (h > size) {
        band(r->left, r->bottom - size, r->right, r->bottom);
        if (h > 2 * size) {
            band(r->left, r->top + size, r->left + size, r->bottom - size);
            if (r->right - r->left > size)
                band(r->right - size, r->top + size, r->right, r->bottom - size);
        }
    }
    SetBkColor(dc, old);
}

// Works in list order, so an event is painted over its lane only if the lane comes first; the lane
// fill spans the full clip width and would wipe out events painted before it.
void TrackPaint_FillBackgrounds(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* list)
{
    Colours k{TrackPaint_Color(EVPREF_EMPTYTRACKCOLOR, EV_SYSCOLOR | COLOR_BTNFACE), GetSysColor(COLOR_HIGHLIGHT), 0,
              0};
    HGDIOBJ oldBrush = SelectObject(dc, YqGetUIBrush(10001));
    const COLORREF oldBack = GetBkColor(dc), oldText = GetTextColor(dc);
    const LONG bandL = view->selPixelX, bandR = view->selPixelX + view->selPixelWidth;
    for (LONG i = 0; i < list->count; ++i) {
        const tEVENTPAINTITEM* item = &list->items[i];
        if (item->flags & EPI_LANE) {
            const RECT& r = item->rect;
            // The dividing line goes in the row just below the lane, since r.bottom itself is not
            // part of the lane's fill.
            PatBlt(dc, clip->left, r.bottom, clip->right - clip->left, 1, BLACKNESS);
            solidWithBand(dc, RECT{clip->left, r.top, clip->right, r.bottom}, bandL, bandR, k.empty, k.highlight);
        } else {
            eventBackground(dc, item, k);
        }
    }
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
    SelectObject(dc, oldBrush);
}

void TrackPaint_DimSilencedLanes(tTRACKVIEW*, HDC dc, const RECT* clip, tEVENTPAINTLIST* list)
{
    for (LONG i = 0; i < list->count; ++i) {
        const tEVENTPAINTITEM* item = &list->items[i];
        // Both bits must be set: an event item carrying EPI_SILENCED alone is not dimmed here, as
        // its lane's rectangle already covers it.
        if ((item->flags & (EPI_LANE | EPI_SILENCED)) != (EPI_LANE | EPI_SILENCED))
            continue;
        RECT r{clip->left, item->rect.top, clip->right, item->rect.bottom};
        TrackPaint_DimRect(dc, &r);
    }
}

// Paints in layers, so the order of calls is the stacking order: backgrounds wipe what lies under
// them, and dimming comes after the envelopes so that they darken with the lane. Preferences can
// switch off single layers.
void TrackPaint_DrawEventArea(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* list)
{
    Colours k{TrackPaint_Color(EVPREF_EMPTYTRACKCOLOR, EV_SYSCOLOR | COLOR_BTNFACE), GetSysColor(COLOR_HIGHLIGHT),
              pref(EVPREF_MINENVHEIGHT, 30), pref(EVPREF_XFADEMODE, 2)};
    fillBelowRows(view, dc, clip, list);
    TrackPaint_FillBackgrounds(view, dc, clip, list);
    TrackView_DrawGridLines(view, dc, clip);
    if (prefOn(EVPREF_DRAWEVENTDATA, true))
        drawBodies(dc, clip, list);
    if (prefOn(EVPREF_TAKENAMES, false))
        drawTakeNames(view, dc, list);
    if (k.xfadeMode != 0)
        drawFades(dc, clip, list, k);
    const LONG outlineSetting = pref(EVPREF_OUTLINECOLOR, 0x404040);
    // -1 turns off outlines, handles, crossfade marks and loop notches together. It has to be
    // tested on the raw value, because TrackPaint_Color would see the EV_SYSCOLOR bit in it and
    // return a system colour.
    if (outlineSetting != -1) {
        const COLORREF outline = TrackPaint_Color(EVPREF_OUTLINECOLOR, 0x404040);
        drawOutlines(dc, list, outline);
        // Handles and crossfade marks are characters of this font and are left out without it.
        // Loop notches are plain fills and are drawn either way.
        if (HFONT handles = Frame_GetHandleFont()) {
            HGDIOBJ oldFont = SelectObject(dc, handles);
            const int oldMode = SetBkMode(dc, TRANSPARENT);
            SetBkColor(dc, outline);
            drawHandleGlyphs(view, dc, clip, list, outline, k);
            if (k.xfadeMode != 0)
                drawCrossfadeMarks(dc, list, k);
            SetBkMode(dc, oldMode);
            SelectObject(dc, oldFont);
        }
        drawLoopNotches(view, dc, list, outline, k);
    }
    if (prefOn(EVPREF_SNAPMARKS, true))
        TrackPaint_DrawSnapMarks(view, dc, clip, list, k.minEnvelope);
    if (prefOn(EVPREF_EVENTENVELOPES, true))
        TrackPaint_DrawEventEnvelopes(view, dc, clip, list, k.minEnvelope);
    if (prefOn(EVPREF_TRACKENVELOPES, true))
        TrackPaint_DrawTrackEnvelopes(view, dc, clip, list);
    if (list->listFlags & EPL_SILENCEDLANE)
        TrackPaint_DimSilencedLanes(view, dc, clip, list);
    EventPaint_DrawInfoBox(view, dc);
    // GDI does not delete a pen that is still selected in a DC, so a stock pen takes its place
    // first.
    SelectObject(dc, GetStockObject(BLACK_PEN));
    if (list->fadePen)
        DeleteObject(list->fadePen);
    if (list->fadePenSelected)
        DeleteObject(list->fadePenSelected);
    // The list lives on to the next paint. If fades are switched off by then, drawFades does not
    // run, and old handles left here would be deleted a second time.
    list->fadePen = list->fadePenSelected = nullptr;
}

// Paints the part of the pane inside clip, or the entire pane when clip is null; a null pane
// stands for the view's data rectangle. The list is rebuilt on each paint from the previous one
// and stays owned by the view.
void TrackPaint_PaintEventPane(tTRACKVIEW* view, tTVPANE* pane, HDC dc, const RECT* clip)
{
    DWORD* pending = MainFrame_GetPendingRefreshWord();
    // When a rebuild is pending, the project's length is brought up to date before the paint list
    // is built.
    if (view->project && pending && (*pending & YQPR_REBUILD))
        Project_UpdateLength(view->project);
    RECT area = pane ? pane->paneRect : view->dataRect;
    if (clip && !IntersectRect(&area, &area, clip))
        return;
    if (IsRectEmpty(&area))
        return;
    const COLORREF oldBack = GetBkColor(dc), oldText = GetTextColor(dc);
    const UINT oldAlign = SetTextAlign(dc, TA_LEFT);
    HGDIOBJ oldFont = SelectObject(dc, YqGetUIFont(110));
    view->paintList = TrackPaint_BuildList(view, dc, &area, view->paintList);
    tEVENTPAINTLIST* list = view->paintList;
    if (list) {
        if (view->backBuffer && dc != view->backBuffer) {
            // The buffer is redrawn only after a scroll or when the area reaches past the valid
            // columns. With 0 to 500 valid, an area of 400 to 600 redraws and leaves 400 to 600
            // valid, not the union. Code that changes the content must mark the buffer stale
            // through these fields, or the old picture is copied again.
            if (view->scrolledSincePaint || area.left < view->backBufferValidRect.left ||
                area.right > view->backBufferValidRect.right) {
                list->dc = view->backBuffer;
                TrackPaint_DrawEventArea(view, view->backBuffer, &area, list);
                view->backBufferValidRect = area;
                view->scrolledSincePaint = 0;
            }
            BitBlt(dc, area.left, area.top, area.right - area.left, area.bottom - area.top, view->backBuffer,
                   area.left, area.top, SRCCOPY);
        } else {
            TrackPaint_DrawEventArea(view, dc, &area, list);
        }
    }
    // When painting goes through the back buffer, the cursor is drawn on the target afterwards and
    // never enters the buffer, so copying the buffer again over its old column erases it.
    if (view->viewSpan != 0) {
        const LONG x = list ? TrackPaint_TimeToX(list, view->selAnchor) : TrackView_TimeToX(view, view->selAnchor);
        if (x >= area.left && x < area.right)
            PatBlt(dc, x, area.top, 1, area.bottom - area.top, BLACKNESS);
    }
    if (list) {
        // The DC belongs to this paint only while the list is kept, so its pointers must not
        // outlast the call.
        list->dc = nullptr;
        list->drawDib = nullptr;
    }
    SelectObject(dc, oldFont);
    SetTextAlign(dc, oldAlign);
    SetTextColor(dc, oldText);
    SetBkColor(dc, oldBack);
}

namespace {

// Mode 1 frees the paint list and clears the pointer, so that a later paint starts from null
// instead of a freed list. Other modes change nothing and succeed as well.
BOOL eventPaneCreate(tTRACKVIEW* view, tTVPANE*, int mode)
{
    if (mode == 1) {
        TrackPaint_FreeList(view->paintList);
        view->paintList = nullptr;
    }
    return TRUE;
}

LRESULT eventPaneMessage(tTRACKVIEW* view, tTVPANE*, UINT message, WPARAM wParam, LPARAM lParam)
{
    return DefWindowProcA(view->hwnd, message, wParam, lParam);
}

}  // namespace

// Filled in by position, so the entries must keep the member order of tTVPANECLASS; only the
// create, message and paint slots are used by this pane.
const tTVPANECLASS TrackPaint_EventPaneClass = {
    eventPaneCreate, nullptr, nullptr, eventPaneMessage, TrackPaint_PaintEventPane, nullptr, nullptr, nullptr, nullptr,
};

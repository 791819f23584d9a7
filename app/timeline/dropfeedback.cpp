// dropfeedback.cpp - the outlines of what is dragged over the Tracks view:
// the snapshot of the dragged files (one item a file, with the length its
// outline shows), and the outlines drawn in inverted lines where each item
// would land, erased by inverting them again.  UI thread (timelinedrop.h).
#include <stddef.h>
#include "timelinedrop.h"
#include "timelineinternal.h"
#include "talun/fileopen.h"

using namespace timeline;

namespace {

constexpr LONG kSpareItems = 8;
constexpr LONG kInset = 2;
constexpr LONG kRowBelow = 100;    // a row beyond the last track
constexpr LONG kBoxHeight = 24;    // a transition on a two-layer row
constexpr LONG kLayerMargin = 14;  // a layer's half less this
constexpr LONG kThickOffset = 5;   // the second frame of a doubled outline
constexpr LONG kMinX = -16384, kMaxX = 16383;

bool isMediaKind(LONG kind)
{
    return kind == YQOPEN_MEDIA || kind == YQOPEN_AUDIO || kind == YQOPEN_VIDEO || kind == YQOPEN_AUDIOVIDEO;
}

LONG clampX(LONG x) { return x < kMinX ? kMinX : (x > kMaxX ? kMaxX : x); }

// One inverted frame a pixel wide; each pixel of it inverted once.
void invertFrame(HDC dc, const RECT& r)
{
    const LONG w = r.right - r.left, h = r.bottom - r.top;
    if (w <= 0 || h <= 0)
        return;
    PatBlt(dc, r.left, r.top, w, 1, DSTINVERT);
    if (h > 1)
        PatBlt(dc, r.left, r.bottom - 1, w, 1, DSTINVERT);
    if (h > 2) {
        PatBlt(dc, r.left, r.top + 1, 1, h - 2, DSTINVERT);
        if (w > 1)
            PatBlt(dc, r.right - 1, r.top + 1, 1, h - 2, DSTINVERT);
    }
}

// A device context of the view's window clipped to the data area.
struct DataDC {
    HWND window;
    HDC dc;
    explicit DataDC(tTRACKVIEW* v) : window(v->hwnd), dc(v->hwnd ? GetDC(v->hwnd) : nullptr)
    {
        if (dc)
            IntersectClipRect(dc, v->dataRect.left, v->dataRect.top, v->dataRect.right, v->dataRect.bottom);
    }
    ~DataDC()
    {
        if (dc)
            ReleaseDC(window, dc);
    }
    DataDC(const DataDC&) = delete;
    DataDC& operator=(const DataDC&) = delete;
};

void invertItems(HDC dc, tDRAGSNAPSHOT* s, bool thick, bool clear)
{
    for (LONG i = 0; i < s->cItems; ++i) {
        tDRAGSNAPSHOTITEM& item = s->items[i];
        if (!(item.fdwFlags & TLSNAP_DRAWN) || (item.fdwFlags & TLSNAP_LANE))
            continue;
        if (dc) {
            if (thick)
                TimelineDrop_DrawThickFrame(dc, &item.rcDrawn, 1);
            else
                invertFrame(dc, item.rcDrawn);
        }
        if (clear)
            item.fdwFlags &= ~TLSNAP_DRAWN;
    }
}

// The span drawn on the Video Ruler's lane is taken away by painting the
// lane again (its thumbnails may have been painted over the span since).
void eraseLane(tTRACKVIEW* v, tDRAGSNAPSHOT* s)
{
    for (LONG i = 0; i < s->cItems; ++i) {
        tDRAGSNAPSHOTITEM& item = s->items[i];
        if ((item.fdwFlags & (TLSNAP_DRAWN | TLSNAP_LANE)) != (TLSNAP_DRAWN | TLSNAP_LANE))
            continue;
        item.fdwFlags &= ~(TLSNAP_DRAWN | TLSNAP_LANE);
        if (v->hwnd) {
            InvalidateRect(v->hwnd, &item.rcDrawn, FALSE);
            UpdateWindow(v->hwnd);
        }
    }
}

// The row under a client y: none counts as row 0; below the last track each
// further 100 pixels count as one more row.
LONG rowAtY(tTRACKVIEW* v, LONG y)
{
    const LONG n = trackCount(v);
    const LONG row = Timeline_TrackIndexAtYExtended(v, y);
    if (row >= 0)
        return row;
    LONG top = v->dataRect.top, bottom = v->dataRect.top;
    if (n > 0 && Timeline_GetRowPixels(v, n - 1, &top, &bottom) && y >= bottom)
        return n + (y - bottom) / kRowBelow;
    if (n == 0 && y >= v->dataRect.top)
        return (y - v->dataRect.top) / kRowBelow;
    return 0;
}

// The outline's top and bottom for an item on a row.
bool rowExtent(tTRACKVIEW* v, const tDRAGSNAPSHOTITEM& item, LONG row, LONG mode, LONG* top, LONG* bottom)
{
    const LONG n = trackCount(v);
    if (row < n) {
        LONG t = 0, b = 0;
        if (!Timeline_GetRowPixels(v, row, &t, &b))
            return false;
        const YQTRACK* track = trackAt(v, row);
        if (track && (track->fdwState & YQTS_EXPANDED)) {
            const LONG middle = (t + b) / 2;
            if (item.fdwFlags & TLSNAP_BOX) {
                t = middle - kBoxHeight / 2;
                b = t + kBoxHeight;
            } else if (item.ixLayer == 1) {
                t = middle + kLayerMargin;
            } else {
                b = middle - kLayerMargin;
            }
        }
        *top = t + kInset;
        *bottom = b - kInset;
        return *bottom > *top;
    }
    LONG base = v->dataRect.top, lastBottom = v->dataRect.top;
    if (n > 0 && Timeline_GetRowPixels(v, n - 1, &base, &lastBottom))
        base = lastBottom;
    const LONG beyond = mode == TLDROP_ACROSSTRACKS ? row - n : 0;
    *top = base + beyond * kRowBelow + kInset;
    *bottom = *top + kRowBelow - 2 * kInset;
    return true;
}

}  // namespace

tDRAGSNAPSHOT* TimelineDrop_GetSnapshot(tTRACKVIEW* view)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s || !s->dragSnapshot)
        return nullptr;
    // Held locked: a lock and an unlock leave it so and name its address.
    void* p = GlobalLock(s->dragSnapshot);
    GlobalUnlock(s->dragSnapshot);
    return static_cast<tDRAGSNAPSHOT*>(p);
}

HRESULT TimelineDrop_CreateSnapshot(tTRACKVIEW* view, HYQLIST requests, LONG mode)
{
    tTIMELINESTATE* s = Timeline_State(view);
    if (!s)
        return E_INVALIDARG;
    TimelineDrop_HideFeedback(view, TRUE);
    LONG files = 0;
    for (LONG i = 0; i < count(requests); ++i) {
        const tOPENREQUEST* r = FileOpen_GetRequest(requests, i);
        files += r && isMediaKind(r->eKind) ? 1 : 0;
    }
    const SIZE_T bytes = offsetof(tDRAGSNAPSHOT, items) + (SIZE_T)(files + kSpareItems) * sizeof(tDRAGSNAPSHOTITEM);
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    tDRAGSNAPSHOT* snap = block ? static_cast<tDRAGSNAPSHOT*>(GlobalLock(block)) : nullptr;
    if (!snap) {
        if (block)
            GlobalFree(block);
        return E_OUTOFMEMORY;
    }
    snap->fAsTakes = mode == TLDROP_ASTAKES;
    for (LONG i = 0; i < count(requests); ++i) {
        const tOPENREQUEST* r = FileOpen_GetRequest(requests, i);
        if (!r || !isMediaKind(r->eKind))
            continue;
        tDRAGSNAPSHOTITEM& item = snap->items[snap->cItems];
        NANOTIME length = 0;
        if ((r->fdwFlags & YQOPENF_RANGE) && r->llLength > 0) {
            length = r->llLength;
        } else {
            // A file with sound shows its sound's length, a picture its own.
            NANOTIME audio = 0, video = 0;
            TimelineDrop_ProbeFile(r->szPath, &audio, &video);
            length = audio > 0 ? audio : video;
        }
        item.ntLength = length;
        item.pTrack = trackAt(view, snap->cItems);
        item.ixSource = snap->cItems;
        item.ixRelative = snap->cItems;
        ++snap->cItems;
    }
    s->dragSnapshot = block;
    return S_OK;
}

void TimelineDrop_DrawThickFrame(HDC dc, const RECT* rect, LONG thickness)
{
    if (!rect)
        return;
    const LONG w = rect->right - rect->left, h = rect->bottom - rect->top;
    // A small box gets a nearer second frame, so that the two stay apart.
    LONG offset = kThickOffset;
    const LONG smaller = w < h ? w : h;
    if (offset > smaller / 3)
        offset = smaller / 3 > 1 ? smaller / 3 : 1;
    for (LONG k = 0; k < (thickness > 0 ? thickness : 1); ++k) {
        invertFrame(dc, RECT{rect->left + k, rect->top + k, rect->right - k, rect->bottom - k});
        invertFrame(dc, RECT{rect->left + offset + k, rect->top + offset + k, rect->right + offset - k,
                             rect->bottom + offset - k});
    }
}

void TimelineDrop_EraseOutlines(HDC dc, tTRACKVIEW*, tDRAGSNAPSHOT* snapshot)
{
    if (snapshot)
        invertItems(dc, snapshot, false, true);
}

void TimelineDrop_EraseThickOutlines(HDC dc, tTRACKVIEW*, tDRAGSNAPSHOT* snapshot)
{
    if (snapshot)
        invertItems(dc, snapshot, true, true);
}

void TimelineDrop_DrawFeedback(HDC dc, tTRACKVIEW* view, tDRAGSNAPSHOT* snapshot)
{
    if (!dc || !view || !snapshot)
        return;
    const int saved = SaveDC(dc);
    IntersectClipRect(dc, view->dataRect.left, view->dataRect.top, view->dataRect.right, view->dataRect.bottom);
    invertItems(dc, snapshot, snapshot->fAsTakes != FALSE, false);
    RestoreDC(dc, saved);
}

void TimelineDrop_ShowRulerFeedback(tTRACKVIEW* view, tDRAGSNAPSHOT* snap, NANOTIME time)
{
    if (!view || !snap || snap->cItems <= 0)
        return;
    {
        DataDC dc(view);
        invertItems(dc.dc, snap, snap->fAsTakes != FALSE, true);
    }
    eraseLane(view, snap);
    const tTVPANE* lane = view->panes[5];
    const RECT& r = lane->paneRect;
    if (view->viewSpan <= 0 || r.bottom - r.top <= 4 || !view->hwnd)
        return;
    tDRAGSNAPSHOTITEM& item = snap->items[0];
    item.rcDrawn = RECT{clampX(TrackView_TimeToX(view, time)), r.top + 2,
                        clampX(TrackView_TimeToX(view, time + item.ntLength)), r.bottom - 2};
    if (item.rcDrawn.right <= item.rcDrawn.left)
        item.rcDrawn.right = item.rcDrawn.left + 1;
    if (HDC dc = GetDC(view->hwnd)) {
        IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
        PatBlt(dc, item.rcDrawn.left, item.rcDrawn.top, item.rcDrawn.right - item.rcDrawn.left,
               item.rcDrawn.bottom - item.rcDrawn.top, DSTINVERT);
        ReleaseDC(view->hwnd, dc);
    }
    item.fdwFlags |= TLSNAP_DRAWN | TLSNAP_LANE;
}

void TimelineDrop_ShowFeedback(tTRACKVIEW* view, tDRAGSNAPSHOT* snap, LONG y, NANOTIME time, LONG mode)
{
    if (!view || !snap || snap->cItems <= 0)
        return;
    eraseLane(view, snap);
    DataDC dc(view);
    // The outlines of the last position go first (doubled ones doubled).
    invertItems(dc.dc, snap, snap->fAsTakes != FALSE, true);
    snap->fAsTakes = mode == TLDROP_ASTAKES;
    const LONG reference = snap->ixReference >= 0 && snap->ixReference < snap->cItems ? snap->ixReference : 0;
    const LONG first = snap->items[0].ixSource;
    LONG offset = rowAtY(view, y) - snap->items[reference].ixSource;
    if (offset < -first)
        offset = -first;
    NANOTIME at = time;
    const LONG drawn = mode == TLDROP_ASTAKES ? 1 : snap->cItems;
    for (LONG i = 0; i < drawn; ++i) {
        tDRAGSNAPSHOTITEM& item = snap->items[i];
        if (item.fdwFlags & TLSNAP_RULER)
            continue;  // the Video Ruler draws its own
        const LONG row = offset + (mode == TLDROP_ACROSSTRACKS ? item.ixSource : first);
        LONG top = 0, bottom = 0;
        if (view->viewSpan <= 0 || !rowExtent(view, item, row, mode, &top, &bottom))
            continue;
        const NANOTIME start = at + item.ntStart;
        item.rcDrawn = RECT{clampX(TrackView_TimeToX(view, start)), top,
                            clampX(TrackView_TimeToX(view, start + item.ntLength)), bottom};
        if (item.rcDrawn.right <= item.rcDrawn.left)
            item.rcDrawn.right = item.rcDrawn.left + 1;
        if (mode == TLDROP_ACROSSTIME)
            at += item.ntLength;  // end to end
        if (dc.dc) {
            if (mode == TLDROP_ASTAKES)
                TimelineDrop_DrawThickFrame(dc.dc, &item.rcDrawn, 1);
            else
                invertFrame(dc.dc, item.rcDrawn);
        }
        item.fdwFlags |= TLSNAP_DRAWN;
    }
}

void TimelineDrop_HideFeedback(tTRACKVIEW* view, BOOL free)
{
    tTIMELINESTATE* s = Timeline_State(view);
    tDRAGSNAPSHOT* snap = TimelineDrop_GetSnapshot(view);
    if (!s || !snap)
        return;
    {
        DataDC dc(view);
        invertItems(dc.dc, snap, snap->fAsTakes != FALSE, true);
    }
    eraseLane(view, snap);
    if (free) {
        GlobalUnlock(s->dragSnapshot);
        GlobalFree(s->dragSnapshot);
        s->dragSnapshot = nullptr;
    }
}

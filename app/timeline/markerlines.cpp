// markerlines.cpp - the vertical lines of markers, regions, command markers,
// key frames and the loop region drawn across the panes of a track view.
// UI thread (markerlist.h).
#include "markerlist.h"
#include "talun/trackview.h"
#include "talunk/uiresources.h"

namespace {

_yqmarker* entryAt(HYQLIST list, LONG i) { return reinterpret_cast<_yqmarker**>(list->storage)[i]; }

// The right edge is excluded: over an area from 100 to 200, x = 199 is drawn and x = 200 is
// dropped.
void line(HDC dc, const RECT& area, LONG x)
{
    if (x < area.left || x >= area.right)
        return;
    MoveToEx(dc, x, area.top, nullptr);
    LineTo(dc, x, area.bottom);
}

// Lines of a list's entries: markers (or, with regions set, the starts and
// ends of regions).
void entryLines(HTRACKVIEW view, HDC dc, const RECT& area, HYQLIST list, bool regions, int color)
{
    // The caller's pen is selected again before returning, because the DC belongs to the caller.
    HGDIOBJ old = SelectObject(dc, YqGetUIPenWithStyle(color, 0));
    for (LONG i = 0; list && i < list->count; ++i) {
        _yqmarker* e = entryAt(list, i);
        // Two passes over the same marker list, one per value of regions, give markers and regions
        // their own colours without drawing an entry twice.
        if (((e->flags & YQMARKER_REGION) != 0) != regions)
            continue;
        const LONG x = TrackView_TimeToX(view, e->position);
        line(dc, area, x);
        if (regions)
            line(dc, area, TrackView_TimeToX(view, e->position + e->length));
    }
    SelectObject(dc, old);
}

void column(HDC dc, const RECT& area, LONG x)
{
    if (x < area.left || x >= area.right)
        return;
    RECT r{x, area.top, x + 1, area.bottom};
    FillRect(dc, &r, YqGetUIBrush(MARKER_COLOR_LOOP));
}

}  // namespace

void Marker_DrawPaneLines(HTRACKVIEW view, DWORD paneFlags, const RECT* paneRect, HDC dc, const RECT* clip)
{
    if (!view || !paneRect || !dc || IsRectEmpty(paneRect))
        return;
    RECT area = *paneRect;
    // An empty intersection leaves nothing to draw; otherwise area also bounds the x positions
    // tested later.
    if (clip && !IntersectRect(&area, paneRect, clip))
        return;
    tMARKERLISTS* m = Marker_GetLists(view);
    const bool snapping = Prefs_Long(MARKER_PREF_SNAPPING, TRUE) != 0;
    // A view without a record skips the entries but can still get its loop lines below.
    if (m && m->fShowMarkers && Prefs_Long(MARKER_PREF_SNAPMARKERS, TRUE) != 0) {
        if ((paneFlags & MARKERLINES_MARKERS) && m->markerList) {
            entryLines(view, dc, area, m->markerList, false, MARKER_COLOR_MARKER);
            entryLines(view, dc, area, m->markerList, true, MARKER_COLOR_REGION);
        }
        const struct { DWORD flag; int bar; int color; } rulers[] = {
            {MARKERLINES_COMMANDS, MARKERBAR_COMMANDS, MARKER_COLOR_COMMAND},
            {MARKERLINES_KEYFRAMES, MARKERBAR_KEYFRAMES, MARKER_COLOR_KEYFRAME},
        };
        // The ruler's own slot is tested instead of calling Marker_GetBarList, whose fallback to
        // the marker list would draw the markers again in the ruler's colour.
        for (const auto& r : rulers)
            if ((paneFlags & r.flag) && m->barLists[r.bar] && m->barShown[r.bar])
                entryLines(view, dc, area, m->barLists[r.bar], false, r.color);
    }
    // With snapping on, the loop edges are drawn even while looping is off, and fShowMarkers has
    // no say in them.
    if ((paneFlags & MARKERLINES_MARKERS) && (snapping || (view->flags & TVF_LOOPON))) {
        const LONG start = TrackView_TimeToX(view, view->loopStart);
        const LONG end = TrackView_TimeToX(view, view->loopStart + view->loopLength);
        if (m) {
            // Stored before column tests the area, so these positions may lie outside what is
            // drawn.
            m->loopStartX = start;
            m->loopEndX = end;
        }
        if (end >= start) {
            column(dc, area, start);
            column(dc, area, end);
        }
    }
}

void Tracks_DrawMarkerLines(HTRACKVIEW view, HDC dc, const RECT* rect)
{
    // A ruler strip: the markers, regions, loop region and command markers.
    Marker_DrawPaneLines(view, MARKERLINES_MARKERS | MARKERLINES_COMMANDS, rect, dc, nullptr);
}

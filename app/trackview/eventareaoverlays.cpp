// eventareaoverlays.cpp - the layers of the event area drawn over the
// events: their snap-offset handles, the envelopes of events and of tracks
// (each over its owner's rectangle, in the view's envelope-editing context).
//
// Threads and locks: UI thread only, no lock (talun/eventpaint.h).
#include "talun/envlane.h"
#include "talun/eventsnap.h"
#include "eventpaintinternal.h"

using namespace trackview;

namespace {

// An event's item that is tall and wide enough for what is drawn over it.
bool roomy(const tEVENTPAINTITEM* item, LONG minHeight)
{
    const tEVENTVIEWSTATE* vs = item->viewState;
    return itemEvent(item) && vs && vs->visibleHeight >= minHeight && vs->visibleWidth > 11;
}

}  // namespace

void TrackPaint_DrawSnapMarks(tTRACKVIEW*, HDC dc, const RECT* clip, tEVENTPAINTLIST* list, LONG minHeight)
{
    for (LONG i = 0; i < list->count; ++i) {
        const tEVENTPAINTITEM* item = &list->items[i];
        // An audio event's pieces share one handle: drawn with its first.
        if (!roomy(item, minHeight) || (item->segment && !(item->flags & EPI_FIRSTPIECE)))
            continue;
        const tEVENTVIEWSTATE* vs = item->viewState;
        const tEVENTSNAPROW row{vs->visibleStart, vs->visibleLength, vs->visibleRect};
        EventSnap_Draw(dc, itemEvent(item), &row, clip, (item->flags & EPI_SELECTED) != 0);
    }
}

void TrackPaint_DrawEventEnvelopes(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* list, LONG minHeight)
{
    for (LONG i = 0; i < list->count; ++i) {
        const tEVENTPAINTITEM* item = &list->items[i];
        if (isAudioItem(item) || !roomy(item, minHeight))
            continue;
        YQTRACKEVENT* e = itemEvent(item);
        if (!e->Envelopes.envelopes || e->Envelopes.envelopes->count == 0)
            continue;
        const tEVENTVIEWSTATE* vs = item->viewState;
        EnvelopeSet_Draw(&e->Envelopes, dc, &view->envEditContext, &vs->visibleRect, vs->visibleStart - e->ntStart,
                         vs->visibleLength, clip);
    }
}

void TrackPaint_DrawTrackEnvelopes(tTRACKVIEW* view, HDC dc, const RECT* clip, tEVENTPAINTLIST* list)
{
    const LONG minHeight = pref(EVPREF_MINENVHEIGHT, 30);
    for (LONG i = 0; i < list->count; ++i) {
        const tEVENTPAINTITEM* item = &list->items[i];
        if (!(item->flags & EPI_LANE) || item->rect.bottom - item->rect.top < minHeight)
            continue;
        YQTRACK* t = static_cast<YQTRACK*>(item->object);
        if (!t || !t->Envelopes.envelopes || t->Envelopes.envelopes->count == 0)
            continue;
        const tTRACKROWSTATE* row = TrackRow_Get(t);
        if (!row)
            continue;
        EnvelopeSet_Draw(&t->Envelopes, dc, &view->envEditContext, &item->rect, row->leftTime, row->span, clip);
    }
}

// trimmerclip.cpp - takes of media files (the Trimmer's selection) as clip
// items of the Tracks window: an item made from a take, and the clipboard
// filled with them, so that a paste on the timeline places them as events.
// UI thread only.
#include <stdlib.h>
#include <string.h>
#include "timelineinternal.h"
#include "talun/envelope.h"
#include "talun/timelineedit.h"

using namespace timeline;

namespace {

// The default curves of an event made from a take.
constexpr LONG kCurveIn = 2, kCurveOut = -2, kCurveCrossIn = -2, kCurveCrossOut = 2;

}  // namespace

// On an allocation or insert failure the whole list is cleared, including items added by earlier
// calls, so a paste never finds half a set. Invalid arguments leave the list as it was.
HRESULT TimelineClip_AddTake(HYQLIST items, const YQREGION* take, LONG relativeTrack, LONG mediaType)
{
    if (!items || !take)
        return E_INVALIDARG;
    tCLIPEVENTITEM item{};
    item.rec.kind = TLCLIP_EVENT;
    item.rec.mediaType = mediaType;
    item.rec.group = -1;
    item.rec.track = relativeTrack;
    item.rec.start = 0;
    item.rec.length = take->ntStrmLength;
    item.rec.rate = 1.0;
    item.rec.fade.dGain = 1.0f;
    item.rec.fade.iCurveIn = kCurveIn;
    item.rec.fade.iCurveOut = kCurveOut;
    item.rec.fade.iCurveCrossIn = kCurveCrossIn;
    item.rec.fade.iCurveCrossOut = kCurveCrossOut;
    item.rec.activeTake = 0;
    item.envelopes.setTag = YQTAG_ENVELOPESET;
    // The envelopes cover the same length as the event.
    item.envelopes.length = item.rec.length;
    bool ok = true;
    item.takes = static_cast<YQREGION**>(calloc(1, sizeof(YQREGION*)));
    YQREGION* copy = item.takes ? static_cast<YQREGION*>(calloc(1, sizeof(YQREGION))) : nullptr;
    if (copy) {
        *copy = *take;
        // The struct copy also copied the source's pointers. They are replaced at once, since the
        // item frees what it holds and must not share the name or the event with the source.
        copy->dwTag = YQTAG_TAKE;
        copy->pEvent = nullptr;
        copy->pszName = nullptr;
        // An empty name stays null and is no error; only a failed allocation is.
        if (take->pszName && take->pszName[0]) {
            const size_t n = strlen(take->pszName) + 1;
            copy->pszName = static_cast<LPSTR>(malloc(n));
            if (copy->pszName)
                memcpy(copy->pszName, take->pszName, n);
            else
                ok = false;
        }
        // Linked even if the name could not be copied, so that TimelineClip_FreeEventItem reaches
        // the take.
        item.takes[0] = copy;
        item.rec.takeCount = 1;
    } else {
        ok = false;
    }
    if (!ok) {
        TimelineClip_FreeEventItem(&item);
        TimelineClip_ClearItems(items);
        return E_OUTOFMEMORY;
    }
    LONG at = -1;
    // On success nothing is freed here: the take array now belongs to the entry in the list.
    const HRESULT hr = YqList_AllocAndInsertItem(items, &item, sizeof(item), -1, &at);
    if (FAILED(hr)) {
        TimelineClip_FreeEventItem(&item);
        TimelineClip_ClearItems(items);
    }
    return hr;
}

HRESULT Tracks_PutClipboard(const YQREGION* audioTake, const YQREGION* videoTake)
{
    // A result of 1 means that there was nothing to put; the clipboard and the items stay as they
    // were.
    if (!audioTake && !videoTake)
        return 1;
    tTRACKVIEW* v = Timeline_GetMainView();
    tTIMELINESTATE* s = v ? Timeline_State(v) : nullptr;
    if (!s || !s->clipItems)
        return E_FAIL;
    // A clipboard that can't be opened does not stop the work: the item list is still filled, but
    // no format is offered.
    const bool opened = v->hwnd && OpenClipboard(v->hwnd);
    if (opened)
        EmptyClipboard();
    TimelineClip_ClearItems(s->clipItems);
    HRESULT hr = S_OK;
    if (videoTake)
        hr = TimelineClip_AddTake(s->clipItems, videoTake, 0, YQMT_VIDEO);
    // The audio goes one track below the video, or on the first track when it comes alone.
    if (SUCCEEDED(hr) && audioTake)
        hr = TimelineClip_AddTake(s->clipItems, audioTake, videoTake ? 1 : 0, YQMT_AUDIO);
    if (SUCCEEDED(hr))
        hr = TimelineClip_AddHeader(s->clipItems, FALSE, 0, 0);
    if (opened) {
        // Offered only after the items and the header are complete, and between opening and
        // closing the clipboard, as Windows demands.
        if (SUCCEEDED(hr) && count(s->clipItems) > 0)
            TimelineClip_OfferFormat(v);
        CloseClipboard();
    }
    addRefresh(YQPR_TOOLBAR);
    // Other success codes are reduced to S_OK, so that 1 keeps its one meaning.
    return FAILED(hr) ? hr : S_OK;
}

// event.cpp - events: creation and initialisation, removal, moves between
// tracks, start, play rate, gain and fades, state bits, names and the video
// fields.
#include "projectinternal.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"

using namespace project;

namespace {

// Number of the time preference that Event_CreateWithLength reads when it is given no positive
// length; five seconds stand in when nothing is stored.
const LONG kDefaultStillLength = 10154;  // "ntDefVideoStillLength"
const LONG kVideoSwitchDefault = 10155;

// Fills a zeroed record. The index is the event's own place in the track's list, because the layer
// search looks at the entries before it. The length is not set here, so a new event has length 0
// until a caller gives it one.
void initEvent(YQTRACKEVENT* e, YQPROJECT* doc, YQTRACK* track, LONG type, NANOTIME start, LPCSTR name,
               LONG index)
{
    e->ntStart = start;
    e->dRate = 1.0;
    e->dwTag = YQTAG_EVENT;
    e->eMediaType = type;
    e->pTrack = track;
    e->iColor = -1;
    e->ixLayer = 0;
    if (type == YQMT_VIDEO) {
        // Neighbouring video events alternate between layers 0 and 1. The nearest earlier video
        // event with a layer of 0 or more decides: layer 0 there gives 1 here, and 1 or higher
        // gives 0. Negative layers are passed over, and with no such event the layer stays 0.
        for (LONG i = index - 1; i >= 0; --i) {
            YQTRACKEVENT* before = at<YQTRACKEVENT>(track->hEvents, i);
            if (before->eMediaType == YQMT_VIDEO && before->ixLayer < 0)
                continue;
            e->ixLayer = before->ixLayer == 0 ? 1 : 0;
            break;
        }
    }
    memset(&e->Fade, 0, sizeof(e->Fade));
    e->Fade.dGain = 1.0f;
    e->Fade.flNormalizeGain = 1.0f;
    // In Fade_GetLevel a rise from 0 to 1 on curve 2 and a fall from 1 to 0 on curve -2 both stand
    // at 0.75 halfway. The crossfade pair below is the other way round and stands at 0.25 halfway.
    e->Fade.iCurveIn = 2;
    e->Fade.iCurveOut = -2;
    e->Fade.iCurveCrossIn = -2;
    e->Fade.iCurveCrossOut = 2;
    e->Fade.fdwState = YQFS_NEWRIGHT | YQFS_NEWLEFT;
    e->fdwState &= ~YQES_NORMALIZE;
    // Event_UpdateEdgeFades returns at once without this bit, so only audio and MIDI events start
    // out with quick edge fades.
    if (type == YQMT_AUDIO || type == YQMT_MIDI)
        e->fdwState |= YQES_QUICKFADES;
    else
        e->fdwState &= ~YQES_QUICKFADES;
    e->Envelopes.setTag = YQTAG_ENVELOPESET;
    // The envelope set keeps its own copy of the start, so code that moves an event must write
    // both values.
    e->Envelopes.startTime = start;
    e->Envelopes.owner = e;
    switch (type) {
    case YQMT_AUDIO: e->dwKindTag = YQTAG_EVENTAUDIO; break;
    case YQMT_VIDEO: e->dwKindTag = YQTAG_EVENTVIDEO; break;
    case YQMT_MIDI: e->dwKindTag = YQTAG_EVENTMIDI; break;
    case YQMT_TEXT: e->dwKindTag = YQTAG_EVENTTEXT; break;
    default: break;
    }
    if (type == YQMT_VIDEO) {
        if (doc && track == doc->pVideoRuler)
            e->fdwState |= YQES_VIDEORULER;
        e->Video.fdwVideo = (e->Video.fdwVideo & YQVF_KEPTBYINIT) | (Prefs_Long(kVideoSwitchDefault, 0) ? YQVF_PLACE : 0);
        e->Video.dZoomX = e->Video.dZoomY = 1.0;
        e->Video.hEffects = nullptr;
        memset(&e->Video.PanCrop, 0, sizeof(e->Video.PanCrop));
        e->Video.PanCrop.dwTag = YQTAG_PANCROP;
        // Colour kinds count from 1 and the array from 0: kind 1 fills aColors[0] and kind 5 fills
        // aColors[4].
        for (int kind = 1; kind <= 5; ++kind)
            Project_GetVideoColor(doc, kind, &e->Video.aColors[kind - 1]);
    }
    e->pExtension = reinterpret_cast<BYTE*>(e) + sizeof(YQTRACKEVENT);
    Event_SetName(doc, track, e, name);
    flagTrack(track);
}

// The first pointer in the extension is an optional callback. allocEvent zeroes it, so an event
// without an owner calls nothing. Event_Free makes the call while takes, envelopes and name are
// still in place.
void callOwner(YQTRACKEVENT* event)
{
    YQOWNERCALLBACK owner = *static_cast<YQOWNERCALLBACK*>(event->pExtension);
    if (owner)
        owner(event);
}

}  // namespace

namespace project {

// One zeroed block holds the record and, right behind it, its extension, so a single free releases
// both. Returns null when memory runs out.
YQTRACKEVENT* allocEvent(void)
{
    YQTRACKEVENT* e = static_cast<YQTRACKEVENT*>(allocZero(sizeof(YQTRACKEVENT) + YQ_EVENT_EXTENSION));
    if (e)
        e->pExtension = reinterpret_cast<BYTE*>(e) + sizeof(YQTRACKEVENT);
    return e;
}

// Releases the block alone. What the record points to must have gone through Event_Free first, or
// it leaks.
void freeEventRecord(YQTRACKEVENT* event) { free(event); }

// Resets a record in place, so pointers to it stay valid. Nothing is freed: takes, name and
// effects must already be released, because their pointers are wiped here.
void reinitEvent(YQTRACKEVENT* event, YQPROJECT* doc, YQTRACK* track, LONG type, NANOTIME start, LONG index)
{
    // The clearing stops at the end of the record, so the owner callback in the extension
    // survives.
    void* extension = event->pExtension;
    memset(event, 0, sizeof(*event));
    event->pExtension = extension;
    initEvent(event, doc, track, type, start, nullptr, index);
}

}  // namespace project

// ---- creation and removal ----
HRESULT Event_Create(YQTRACKEVENT** out, YQPROJECT* doc, YQTRACK* track, LONG eMediaType, NANOTIME start,
                     LPCSTR name)
{
    if (out)
        *out = nullptr;
    Exclusive lock(doc);
    // The track takes on the event's type first, so that a refusal ends the call before anything
    // is allocated.
    if (track->eMediaType != eMediaType) {
        HRESULT hr = Track_SetMediaType(track, eMediaType);
        if (FAILED(hr))
            return hr;
    }
    YQTRACKEVENT* event = allocEvent();
    if (!event)
        return E_OUTOFMEMORY;
    // The start is set before the insertion because the list is kept in time order. The rest has
    // to wait until afterwards, since initEvent needs the index.
    event->ntStart = start;
    LONG index = insertSorted(track, event);
    if (index < 0) {
        // The record owns nothing yet, so freeing the block is enough.
        freeEventRecord(event);
        return E_OUTOFMEMORY;
    }
    initEvent(event, doc, track, eMediaType, start, name, index);
    refresh(doc, YQPR_EVENTLIST | rulerBit(event));
    if (out)
        *out = event;
    return S_OK;
}

HRESULT Event_CreateWithLength(YQTRACKEVENT** out, YQPROJECT* doc, YQTRACK* track, NANOTIME start,
                               NANOTIME length)
{
    // Event_Create takes the same lock again inside this one, so the exclusive lock must allow
    // nesting on one thread.
    Exclusive lock(doc);
    YQTRACKEVENT* event = nullptr;
    HRESULT hr = Event_Create(&event, doc, track, track->eMediaType, start, nullptr);
    if (out)
        *out = event;
    if (FAILED(hr))
        return hr;
    // A length of zero or less asks for the preferred default.
    event->ntLength = length > 0 ? length : Prefs_Time(kDefaultStillLength, 5 * YQ_NT_SECOND);
    event->Envelopes.length = event->ntLength;
    // The event was inserted with length 0, and length takes part in the list order, so it is
    // sorted again.
    resort(track, event);
    flagTrack(track);
    refresh(doc, YQPR_EVENTBODY);
    return S_OK;
}

// Releases what the event owns, but neither its record nor its entry in a track's list. Callers
// remove the entry and then call freeEventRecord.
void Event_Free(YQPROJECT* doc, YQTRACK* track, YQTRACKEVENT* event)
{
    (void)track;
    if (!event)
        return;
    // The group is left first, so that it does not keep a pointer to an event that is about to go.
    if (event->pGroup)
        Group_RemoveEvent(doc, event, FALSE, FALSE);
    callOwner(event);
    if (event->eMediaType == YQMT_VIDEO && event->hVideoStream)
        VideoEvent_CloseStream(event);
    EnvelopeSet_DestroyAll(&event->Envelopes);
    // A take list owns all its takes, the active one among them; without a list a lone take hangs
    // on pActiveTake. Treating these as alternatives keeps the active take from being freed twice.
    if (event->hTakes) {
        for (LONG i = count(event->hTakes) - 1; i >= 0; --i)
            Take_Free(at<YQREGION>(event->hTakes, i));
        destroyList(&event->hTakes);
    } else if (event->pActiveTake) {
        Take_Free(event->pActiveTake);
    }
    event->pActiveTake = nullptr;
    if (event->eMediaType == YQMT_VIDEO) {
        destroyVideoFxList(&event->Video.hEffects);
        VideoMotion_FreeData(&event->Video.PanCrop, 0);
    }
    free(event->pszName);
    event->pszName = nullptr;
}

namespace {

// Takes the event at the index out of its track; with fFree its contents and
// record are freed, else it is detached (its track pointer cleared).
HRESULT takeOut(YQPROJECT* doc, YQTRACK* track, LONG index, bool freeIt)
{
    Exclusive lock(doc);
    YQTRACKEVENT* event = at<YQTRACKEVENT>(track->hEvents, index);
    if (!event)
        return E_INVALIDARG;
    flagTrack(track);
    // Contents go first, then the list entry and last the record, so the list does not point at
    // freed memory.
    if (freeIt)
        Event_Free(doc, track, event);
    deleteAt(track->hEvents, index);
    if (freeIt)
        freeEventRecord(event);
    else
        event->pTrack = nullptr;
    refresh(doc, YQPR_EVENTLIST);
    return S_OK;
}

}  // namespace

// The event is freed whatever fFree holds, as the parameter is not read.
HRESULT Track_DeleteEventAt(YQPROJECT* doc, YQTRACK* track, LONG index, BOOL fFree)
{
    (void)fFree;
    return takeOut(doc, track, index, true);
}

HRESULT Event_Delete(YQPROJECT* doc, YQTRACKEVENT* event, BOOL fFree)
{
    if (!event)
        return E_INVALIDARG;
    YQTRACK* track = event->pTrack;
    // A detached event stands in no list, so it is freed without a lookup.
    if (!track) {
        Event_Free(doc, nullptr, event);
        freeEventRecord(event);
        return S_OK;
    }
    Exclusive lock(doc);
    LONG index = findPtr(track->hEvents, event);
    if (index < 0)
        return E_UNEXPECTED;
    return Track_DeleteEventAt(doc, track, index, fFree);
}

// Keeps the event and its contents alive whatever fFree holds; afterwards the caller owns it.
HRESULT Track_RemoveEventAt(YQPROJECT* doc, YQTRACK* track, LONG index, BOOL fFree)
{
    (void)fFree;
    return takeOut(doc, track, index, false);
}

HRESULT Event_Detach(YQPROJECT* doc, YQTRACKEVENT* event, BOOL fFree)
{
    YQTRACK* track = event->pTrack;
    // The value 1 passes a FAILED test. The functions here use it for a call that had nothing to
    // do.
    if (!track)
        return 1;
    Exclusive lock(doc);
    LONG index = findPtr(track->hEvents, event);
    if (index < 0)
        return E_UNEXPECTED;
    return Track_RemoveEventAt(doc, track, index, fFree);
}

HRESULT Event_MoveToTrack(YQPROJECT* doc, YQTRACK* track, YQTRACKEVENT* event, NANOTIME start, BOOL fFree)
{
    // A move to the event's own track returns here without applying the start; Event_SetStart
    // serves that case.
    if (event->pTrack == track)
        return 1;
    Exclusive lock(doc);
    // The destination takes the event's type before the event leaves its
    // track, so that a refusal leaves the event where it was.
    if (track->eMediaType != event->eMediaType) {
        HRESULT hr = Track_SetMediaType(track, event->eMediaType);
        if (FAILED(hr))
            return hr;
    }
    if (event->pTrack) {
        HRESULT hr = Event_Detach(doc, event, fFree);
        if (FAILED(hr))
            return hr;
    }
    event->ntStart = start;
    event->Envelopes.startTime = start;
    event->pTrack = track;
    if (insertSorted(track, event) < 0) {
        // By now the event has left its old track, so it is marked as having none and remains the
        // caller's to keep or delete.
        event->pTrack = nullptr;
        return E_OUTOFMEMORY;
    }
    flagTrack(track);
    refresh(doc, YQPR_EVENTORDER | YQPR_EVENTPOS | rulerBit(event));
    return S_OK;
}

HRESULT Event_Duplicate(YQTRACKEVENT* event, YQTRACKEVENT** out, YQTRACK* track, NANOTIME start)
{
    *out = nullptr;
    YQPROJECT* doc = track->pProject;
    Exclusive lock(doc);
    YQTRACKEVENT* copy = nullptr;
    HRESULT hr = copyEvent(&copy, event, track);
    if (FAILED(hr))
        return hr;
    if (insertSorted(track, copy) < 0) {
        Event_Free(doc, nullptr, copy);
        freeEventRecord(copy);
        return E_OUTOFMEMORY;
    }
    flagTrack(track);
    refresh(doc, YQPR_EVENTLIST | rulerBit(copy));
    // This call sets the start, the envelope start and the list order together. Its result can be
    // ignored: it is S_OK, or 1 when the copy already stands at that time.
    Event_SetStart(doc, copy, start, nullptr);
    *out = copy;
    return S_OK;
}

// ---- time ----
HRESULT Event_SetStart(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME start, LONG* outIndex)
{
    // An unchanged start reports index -1. After a change the index is the event's new place, or
    // -1 if it has no track.
    if (event->ntStart == start) {
        if (outIndex)
            *outIndex = -1;
        return 1;
    }
    Exclusive lock(doc);
    event->ntStart = start;
    event->Envelopes.startTime = start;
    LONG index = -1;
    if (event->pTrack) {
        index = resort(event->pTrack, event);
        flagTrack(event->pTrack);
    }
    if (outIndex)
        *outIndex = index;
    refresh(doc, YQPR_EVENTPOS | rulerBit(event));
    return S_OK;
}

void Event_SetPlayRate(YQTRACKEVENT* event, double rate)
{
    if (rate > 4.0)
        rate = 4.0;
    // The negated test also catches NaN, for which the comparison is false. So NaN and 0.1 both
    // become 0.25, while 8.0 has already become 4.0 above.
    if (!(rate >= 0.25))
        rate = 0.25;
    event->dRate = rate;
}

LONG Event_GetIndex(YQPROJECT* doc, YQTRACKEVENT* event)
{
    if (!event->pTrack)
        return -1;
    Shared lock(doc);
    // A lock that could not be had also gives -1, so -1 alone does not prove that the event left
    // its list.
    if (!lock.held())
        return -1;
    return findPtr(event->pTrack->hEvents, event);
}

LONG Event_GetMediaType(YQTRACKEVENT* event) { return event ? event->eMediaType : 0; }

// ---- fades and gain ----
HRESULT Event_SetFades(YQTRACKEVENT* event, const YQFADE* fade)
{
    // The clamp works on a copy, which spares the caller's block. For a length of 100, fades of 50
    // and 150 become 25 and 75, and these values are the ones compared and stored.
    YQFADE block = *fade;
    Fade_Clamp(&block, event->ntLength);
    if (memcmp(&block, &event->Fade, sizeof(block)) == 0)
        return 1;
    YQPROJECT* doc = docOf(event);
    Exclusive lock(doc);
    event->Fade = block;
    event->Fade.fdwState &= ~(YQFS_AUTOXFADE | YQFS_SAVEDIN);
    flagTrack(event->pTrack);
    refresh(doc, YQPR_EVENTBODY);
    return S_OK;
}

// Takes over the four curves alone. The lengths in the passed block are ignored, so no clamp is
// needed.
HRESULT Event_SetFadeCurves(YQTRACKEVENT* event, const YQFADE* fade)
{
    YQFADE& f = event->Fade;
    if (f.iCurveIn == fade->iCurveIn && f.iCurveOut == fade->iCurveOut && f.iCurveCrossIn == fade->iCurveCrossIn &&
        f.iCurveCrossOut == fade->iCurveCrossOut)
        return 1;
    YQPROJECT* doc = docOf(event);
    Exclusive lock(doc);
    f.iCurveIn = fade->iCurveIn;
    f.iCurveOut = fade->iCurveOut;
    f.iCurveCrossIn = fade->iCurveCrossIn;
    f.iCurveCrossOut = fade->iCurveCrossOut;
    flagTrack(event->pTrack);
    refresh(doc, YQPR_EVENTBODY);
    return S_OK;
}

HRESULT Event_SetGain(YQTRACKEVENT* event, BOOL on, double gain)
{
    // Narrowed before the comparison because the stored gain is a float: 0.1 as a double would
    // never equal it, and each call would count as a change.
    const float g = (float)gain;
    const DWORD bit = on ? YQES_NORMALIZE : 0;
    if (event->Fade.flNormalizeGain == g && (event->fdwState & YQES_NORMALIZE) == bit)
        return 1;
    YQPROJECT* doc = docOf(event);
    Exclusive lock(doc);
    event->Fade.flNormalizeGain = g;
    event->fdwState = (event->fdwState & ~YQES_NORMALIZE) | bit;
    flagTrack(event->pTrack);
    refresh(doc, YQPR_EVENTSTATE | YQPR_EVENTBODY);
    return S_OK;
}

// ---- state, names, video fields ----
DWORD Event_MarkStateBits(YQTRACKEVENT* event, DWORD value, DWORD mask)
{
    if (!event)
        return 0;
    // Only bits in the mask change: state 5 with value 2 and mask 3 gives 6. Unlike
    // Event_SetStateBits, this takes no lock and refreshes nothing.
    event->fdwState = (value & mask) | (event->fdwState & ~mask);
    return event->fdwState;
}

HRESULT Event_SetStateBits(YQTRACKEVENT* event, DWORD value, DWORD mask)
{
    const DWORD next = (value & mask) | (event->fdwState & ~mask);
    if (next == event->fdwState)
        return 1;
    YQPROJECT* doc = docOf(event);
    Exclusive lock(doc);
    // Worked out before the new state is stored, as the two would be equal afterwards.
    const DWORD changed = next ^ event->fdwState;
    event->fdwState = next;
    refresh(doc, YQPR_EVENTSTATE);
    // Only switching looping on wraps the takes; switching it off leaves their offsets as they
    // are.
    if ((changed & YQES_LOOP) && (next & YQES_LOOP)) {
        const LONG takes = Event_GetTakeCount(event);
        for (LONG i = 0; i < takes; ++i) {
            YQREGION* take = Event_GetTake(event, i);
            wrapLoopTake(take, takeStreamLength(event, take));
        }
    }
    if (changed & YQES_SEGMENTBITS)
        flagTrack(event->pTrack);
    refresh(doc, rulerBit(event));
    return S_OK;
}

HRESULT Event_SetName(YQPROJECT* doc, YQTRACK* track, YQTRACKEVENT* event, LPCSTR name)
{
    (void)track;
    Exclusive lock(doc);
    HRESULT hr = replaceName(&event->pszName, name, YQ_EVENT_NAME_MAX);
    // Any success code other than S_OK is reported as S_OK, but without a refresh.
    if (hr != S_OK)
        return FAILED(hr) ? hr : S_OK;
    refresh(doc, YQPR_EVENTBODY | rulerBit(event));
    return S_OK;
}

HRESULT Event_SetVideoSwitch(YQPROJECT* doc, YQTRACKEVENT* event, int kind, BOOL on)
{
    (void)doc;
    if (event->eMediaType != YQMT_VIDEO)
        return 1;
    // Bit 3 has no kind: kind 2 sets bit 2, while kind 3 sets bit 4, which is 0x10.
    static const int kBits[6] = {0, 1, 2, 4, 5, 6};
    if (kind < 0 || kind > 5)
        return E_NOTIMPL;
    return setSwitch(&event->Video.fdwVideo, 1u << kBits[kind], on);
}

HRESULT Event_SetVideoColor(YQPROJECT* doc, YQTRACKEVENT* event, int kind, const YQRGBAFLOAT* color)
{
    (void)doc;
    return setVideoColor(event->eMediaType, event->Video.aColors, kind, color);
}

// videofx.cpp - video effect chains: effects added to events, transition
// carriers over the overlap of two events, and the keyframes of effects
// mirrored into their keyframe lanes.
#include <stdlib.h>
#include <string.h>
#include <vector>
#include "talun/envelope.h"
#include "talun/framerender.h"
#include "talun/fxchainpane.h"
#include "talun/project.h"
#include "talun/undo.h"
#include "talun/videofx.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "videofxinternal.h"
#include "videointernal.h"

namespace {

constexpr LONG kUndoReplaceTransition = 100;
constexpr LONG kUndoAddFilter = 101;
constexpr LONG kUndoAddTransition = 75;
constexpr LONG kUndoDeleteEffects = 102;
constexpr LONG kUndoWhatEvent = 2;
constexpr LONG kUndoWhatTrack = 1;
// Times count 100 ns units, so 50,000,000 of them make the five seconds. The length stands only
// where no event at the given time sets another.
constexpr NANOTIME kDefaultTransition = 50000000;  // 5 seconds
// The largest signed 64-bit value: a track has no length of its own, so its lanes are given the
// longest extent there is.
constexpr NANOTIME kTrackExtent = 0x7FFFFFFFFFFFFFFFLL;

// A chain stores pointers to its records, not the records. The index must be below the list's
// count, and an entry may be null.
tYQVIDEOFILTERCACHE* recordAt(HYQLIST list, LONG i)
{
    return reinterpret_cast<tYQVIDEOFILTERCACHE**>(list->storage)[i];
}

// Null for an event that is on no track; callers then work without a document and skip its refresh
// and lock.
YQPROJECT* projectOfEvent(YQTRACKEVENT* e) { return e && e->pTrack ? e->pTrack->pProject : nullptr; }

// Tells the effect pane, when one is open, of a chain's change; its answer.
LRESULT tellPane(UINT message, WPARAM wParam, LPARAM lParam)
{
    // SendMessageA returns only after the pane has handled the message, so a chain can be
    // destroyed right after FXPANE_OWNERGONE. With no pane the answer is 0, which callers read as
    // "was not showing this owner".
    HWND pane = VideoFxPane_GetWindow();
    return pane ? SendMessageA(pane, message, wParam, lParam) : 0;
}

// Tells the effect pane, when one is open, that keyframe `index` of an
// effect changed (1), was inserted (2) or deleted (4); posted, so an edit
// made from inside the pane reaches it after the edit is complete.
void postKeyChange(BOOL notify, const void* effect, LONG index, UINT operation)
{
    if (!notify || index < 0)
        return;
    // The operation sits in the low five bits and the index above them: deleting keyframe 3 posts
    // 3 * 32 + 4 = 100.
    if (HWND pane = VideoFxPane_GetWindow())
        PostMessageA(pane, FXPANE_KEYCHANGED, (WPARAM)index * 32 + operation, (LPARAM)effect);
}

// The keyframe times of an effect, relative to its owner's start.
LONG keyCount(const tYQVIDEOFILTERCACHE* e) { return e && e->keyframes ? e->keyframes->count : 0; }
// Keyframes lie inline in their list, unlike the records of a chain, and are stepped over by the
// list's own item size. Check the index against keyCount first; nothing is checked here.
tYQVIDEOKEYFRAME* keyAt(const tYQVIDEOFILTERCACHE* e, LONG i)
{
    return reinterpret_cast<tYQVIDEOKEYFRAME*>(e->keyframes->storage + (size_t)i * e->keyframes->itemSize);
}

// Only an exact match of the time counts; the nearest keyframe is not looked for.
LONG findKeyframe(tYQVIDEOFILTERCACHE* e, NANOTIME t)
{
    for (LONG i = 0; i < keyCount(e); ++i)
        if (keyAt(e, i)->time == t)
            return i;
    return -1;
}

// The effect's cookie is the key of its lane. A lane of another type under the same cookie counts
// as no lane, so its points are never touched as if they were keyframes.
tENVELOPE* laneOf(tENVELOPESET* set, const tYQVIDEOFILTERCACHE* e)
{
    tENVELOPE* lane = set ? EnvelopeSet_Find(set, e->cookie) : nullptr;
    return lane && lane->envType == VIDEOFX_LANE_TYPE ? lane : nullptr;
}

LONG pointCount(const tENVELOPE* lane) { return lane && lane->points ? lane->points->count : 0; }
tENVPOINT* pointAt(const tENVELOPE* lane, LONG i) { return reinterpret_cast<tENVPOINT*>(lane->points->storage) + i; }

HRESULT addLane(tENVELOPESET* set, tYQVIDEOFILTERCACHE* e, void* owner, NANOTIME extent)
{
    EnvelopeSet_HideEffectEnvelopes(set);
    const NANOTIME start = set->startTime;
    HRESULT hr = EnvelopeSet_AddEnvelope(set, owner, start, extent, 0.0f, 1.0f, 1.0f, e->cookie, 0, nullptr);
    if (FAILED(hr))
        return hr;
    // The new lane is looked up again by the cookie it was added under, so that it can be tied to
    // its effect. A lookup that finds nothing still counts as success.
    if (tENVELOPE* lane = EnvelopeSet_Find(set, e->cookie))
        Envelope_BindEffect(lane, e, VIDEOFX_LANE_TYPE, VIDEOFX_LANE_TYPE);
    return S_OK;
}

// Inserts the lane point of keyframe index when the lane lacks it.
void mirrorPoint(tENVELOPESET* set, tYQVIDEOFILTERCACHE* e, LONG index, NANOTIME t)
{
    tENVELOPE* lane = laneOf(set, e);
    if (!lane)
        return;
    // Lane points and keyframes run in parallel, index for index, and a point already in place is
    // not doubled. With keyframes at 0, 10, 20 and points at 0, 20, index 1 holds 20 instead of
    // 10, so a point at 10 goes in before it.
    if (index < pointCount(lane) && pointAt(lane, index)->time == t)
        return;
    tENVPOINT p{t, 0.0f, 0};
    YqList_InsertList(lane->points, index, &p, 1);
}

}  // namespace

// Makes a record of the plug-in's class and puts it in the chain, which owns it from then on; the
// caller gets a borrowed pointer. On failure the chain is left as it was found, null included.
tYQVIDEOFILTERCACHE* VideoFxChain_AddEffect(HYQLIST* chain, const tYQVIDEOPLUGINENTRY* info)
{
    if (!chain || !info)
        return nullptr;
    bool created = false;
    if (!*chain) {
        if (FAILED(YqVideoPlugin_CreateCacheList(chain)) || !*chain)
            return nullptr;
        created = true;
    }
    // The cookie is asked of this one chain, before the record joins it. Where two chains share an
    // envelope set, the caller must replace it, as addOneTrackEffect does.
    const LONG cookie = YqVideoFilterCache_CreateNewCookie(*chain);
    tYQVIDEOFILTERCACHE* r = static_cast<tYQVIDEOFILTERCACHE*>(calloc(1, sizeof(tYQVIDEOFILTERCACHE)));
    if (r && FAILED(YqVideoFilterCache_Init(r, &info->clsid, nullptr))) {
        free(r);
        r = nullptr;
    }
    if (r) {
        r->cookie = cookie;
        // The list receives the pointer, not the record. If that fails, nobody else owns the
        // record, so it is uninitialised and freed here.
        if (FAILED(YqList_InsertList(*chain, -1, &r, 1))) {
            YqVideoFilterCache_UnInit(r);
            free(r);
            r = nullptr;
        }
    }
    // Only a list made in this call is taken down again; a list that was passed in keeps its
    // earlier effects.
    if (!r && created) {
        YqVideoPlugin_DestroyCacheList(*chain);
        *chain = nullptr;
    }
    return r;
}

// Cookies identify an effect where an index would not, since indexes shift as records come and go.
// A null chain and null entries are passed over.
tYQVIDEOFILTERCACHE* VideoFxChain_FindByCookie(HYQLIST chain, LONG cookie)
{
    for (LONG i = 0; chain && i < chain->count; ++i)
        if (recordAt(chain, i) && recordAt(chain, i)->cookie == cookie)
            return recordAt(chain, i);
    return nullptr;
}

// Works out where a transition at the given time starts and how long it lasts. The result is 1 for
// the forward direction and 0 for the reverse, which VideoFx_AddTransitionAt turns into
// YQVF_REVERSE.
LONG Transition_ComputeRegion(NANOTIME* start, NANOTIME* length, NANOTIME time, YQTRACK* track)
{
    NANOTIME s = time, len = kDefaultTransition;
    LONG direction = 1;
    YQTRACKEVENT *base = nullptr, *overlay = nullptr;
    if (track)
        VideoTrack_FindEventsAt(track->pProject, track, time, 1, &base, &overlay, nullptr);
    if (base && overlay) {
        // The overlap starts where the later event starts and ends with the earlier one. Base 0 to
        // 100 and overlay 80 to 200 give start 80, length 100 - 80 = 20, direction 1; with the two
        // swapped, start and length are the same and direction is 0. Equal starts take the forward
        // branch.
        if (base->ntStart > overlay->ntStart) {
            s = base->ntStart;
            len = overlay->ntStart + overlay->ntLength - base->ntStart;
            direction = 0;
        } else {
            s = overlay->ntStart;
            len = base->ntStart + base->ntLength - overlay->ntStart;
        }
    } else if (base) {
        // With a single event the transition runs from the given time to that event's end: base 0
        // to 100 and time 70 give length 30.
        len = base->ntStart + base->ntLength - time;
    } else if (overlay) {
        len = overlay->ntStart + overlay->ntLength - time;
        direction = 0;
    }
    // A length of zero or less, as at the very end of an event, becomes one unit, so the carrier
    // is never empty.
    if (len <= 1)
        len = 1;
    if (start)
        *start = s;
    if (length)
        *length = len;
    return direction;
}

// A transition is an event of its own on the track, the carrier, whose chain holds the effect. It
// is created, filled and sized as one undoable action.
HRESULT VideoFx_AddTransitionAt(YQPROJECT* doc, YQTRACK* track, NANOTIME time, const tYQVIDEOPLUGINENTRY* info)
{
    if (!doc || !track || !info)
        return E_INVALIDARG;
    NANOTIME start = 0, length = 0;
    const LONG direction = Transition_ComputeRegion(&start, &length, time, track);
    Undo_BeginAction(doc, kUndoAddTransition);
    // Saved before the carrier exists, so the saved state is the track without it.
    Undo_SaveTrack(doc, nullptr, track, kUndoWhatTrack, FALSE);
    YQTRACKEVENT* carrier = nullptr;
    HRESULT hr = Event_Create(&carrier, doc, track, YQMT_VIDEO, start, nullptr);
    if (SUCCEEDED(hr) && carrier) {
        // Event_Create is given the start only. Chain, layer, length and direction are set under
        // the lock, and both ways out of this block release it.
        Project_Lock(doc, TRUE);
        if (!VideoFxChain_AddEffect(&carrier->Video.hEffects, info)) {
            // A carrier without its transition is no transition: it goes again.
            Project_Unlock(doc, TRUE);
            Event_Delete(doc, carrier, TRUE);
            Undo_EndAction(doc, TRUE);
            return E_OUTOFMEMORY;
        }
        // The negative layer is what marks the event as a carrier; VideoFx_AddEffectToEvent tests
        // for it.
        carrier->ixLayer = -1;
        carrier->ntLength = length;
        if (direction == 0)
            carrier->Video.fdwVideo |= YQVF_REVERSE;
        else
            carrier->Video.fdwVideo &= ~YQVF_REVERSE;
        Project_Unlock(doc, TRUE);
        Project_AddRefresh(doc, YQPR_EVENTBODY | YQPR_EVENTPOS);
        Undo_MarkChanged(doc);
    }
    Undo_EndAction(doc, FALSE);
    return hr;
}

// The plug-in's kind and the event decide what happens: a transition on an ordinary event gets a
// carrier on its track, a transition on a carrier replaces the chain there, and a filter on an
// ordinary event is appended with a keyframe lane.
HRESULT VideoFx_AddEffectToEvent(YQTRACKEVENT* event, const tYQVIDEOPLUGINENTRY* info, NANOTIME time)
{
    if (!event || !info)
        return S_OK;
    YQPROJECT* doc = projectOfEvent(event);
    const bool carrier = event->eMediaType == YQMT_VIDEO && event->ixLayer < 0;
    if (info->kind == VIDEOFX_KIND_TRANSITION && !carrier)
        return VideoFx_AddTransitionAt(doc, event->pTrack, time, info);
    if (info->kind == VIDEOFX_KIND_TRANSITION) {
        Undo_BeginEventAction(doc, kUndoReplaceTransition);
        Undo_SaveEvent(doc, event, kUndoWhatEvent);
        HYQLIST fresh = nullptr;
        HRESULT hr = VideoFxChain_AddEffect(&fresh, info) ? S_OK : E_OUTOFMEMORY;
        if (SUCCEEDED(hr)) {
            // The new chain is made first: a failure keeps the old transition.
            const LRESULT shown = tellPane(FXPANE_OWNERGONE, 0, (LPARAM)event);
            // The pane has been told to let go by now, so nothing it shows refers to the records
            // destroyed here.
            if (event->Video.hEffects)
                YqVideoPlugin_DestroyCacheList(event->Video.hEffects);
            event->Video.hEffects = fresh;
            // The pane is pointed at the new chain only if it answered that it was showing this
            // event.
            if (shown)
                tellPane(FXPANE_SHOWEVENT, 0, (LPARAM)event);
            if (doc)
                Project_AddRefresh(doc, YQPR_EVENTBODY);
            Undo_MarkEventActionChanged(doc);
        }
        Undo_EndEventAction(doc, FALSE, FALSE);
        return hr;
    }
    // Compositors belong to tracks and carriers take transitions only. Both cases are ignored as
    // success, before any undo action is begun.
    if (info->kind == VIDEOFX_KIND_COMPOSITOR || carrier)
        return S_OK;
    Undo_BeginEventAction(doc, kUndoAddFilter);
    Undo_SaveEvent(doc, event, kUndoWhatEvent);
    tYQVIDEOFILTERCACHE* effect = VideoFxChain_AddEffect(&event->Video.hEffects, info);
    if (!effect) {
        Undo_EndEventAction(doc, FALSE, FALSE);
        return E_OUTOFMEMORY;
    }
    tellPane(FXPANE_CHAINCHANGED, 0, (LPARAM)event);
    // The lane spans the event's length. If it can't be made, its error is returned, but the
    // effect stays in the chain and the action is still marked as changed.
    const HRESULT hr = VideoFx_AttachKeyframeLane(&event->Envelopes, effect, event, VIDEOFX_BIND_EVENT,
                                                  event->ntLength);
    if (doc)
        Project_AddRefresh(doc, YQPR_EVENTBODY);
    Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    return hr;
}

namespace {

const tYQVIDEOPLUGINENTRY* itemAt(HYQLIST items, LONG i)
{
    return reinterpret_cast<const tYQVIDEOPLUGINENTRY* const*>(items->storage)[i];
}

// The track's two chains share its envelope set, whose lanes are keyed by
// cookie: a new effect's cookie is new to both (the compositor's, to the
// effect chain it stays beside).
LONG trackCookie(YQTRACK* track, bool compositor)
{
    // The larger of the two proposals is taken: if the effect chain offers 18 and the compositor
    // chain 21, the new effect gets 21. For a new compositor the old compositor chain is not
    // asked, since it is about to go.
    const LONG a = YqVideoFilterCache_CreateNewCookie(track->Video.hEffects[0]);
    const LONG b = compositor ? 0 : YqVideoFilterCache_CreateNewCookie(track->Video.hEffects[1]);
    return a > b ? a : b;
}

// The track's effect chain, or its compositor chain anew with one effect.
HRESULT addOneTrackEffect(YQTRACK* track, const tYQVIDEOPLUGINENTRY* info)
{
    if (info->kind == VIDEOFX_KIND_COMPOSITOR) {
        HYQLIST fresh = nullptr;
        tYQVIDEOFILTERCACHE* effect = VideoFxChain_AddEffect(&fresh, info);
        if (!effect)
            return E_OUTOFMEMORY;  // the old compositor stays
        // The final cookie must be set before the lane is attached: lane and change sink are both
        // keyed by it, and a later change would part them from the effect.
        effect->cookie = trackCookie(track, true);
        const LRESULT shown = tellPane(FXPANE_OWNERGONE, 1, (LPARAM)track);
        if (track->Video.hEffects[1]) {
            // The old compositor's lane is removed by its cookie, so this must happen while its
            // record still exists. The chain is built with one effect, hence entry 0.
            EnvelopeSet_Remove(&track->Envelopes, recordAt(track->Video.hEffects[1], 0)
                                                      ? recordAt(track->Video.hEffects[1], 0)->cookie
                                                      : 0);
            YqVideoPlugin_DestroyCacheList(track->Video.hEffects[1]);
        }
        // The new chain is in place before the lane and its sink are attached, because the sink
        // finds its effect by searching the track's chain.
        track->Video.hEffects[1] = fresh;
        const HRESULT hr =
            VideoFx_AttachKeyframeLane(&track->Envelopes, effect, track, VIDEOFX_BIND_COMPOSITOR, kTrackExtent);
        if (SUCCEEDED(hr) && shown)
            tellPane(FXPANE_SHOWTRACK, 0, (LPARAM)track);
        return hr;
    }
    // Asked before the effect is added, so the new record itself doesn't count among the cookies
    // in use.
    const LONG cookie = trackCookie(track, false);
    tYQVIDEOFILTERCACHE* effect = VideoFxChain_AddEffect(&track->Video.hEffects[0], info);
    if (!effect)
        return E_OUTOFMEMORY;
    effect->cookie = cookie;
    return VideoFx_AttachKeyframeLane(&track->Envelopes, effect, track, VIDEOFX_BIND_TRACK, kTrackExtent);
}

}  // namespace

// Muted events and events that are not video are skipped as success, so a mixed selection can be
// passed through.
HRESULT VideoFx_AddEventEffects(YQTRACKEVENT* event, HYQLIST items, NANOTIME time, BOOL lock)
{
    if (!event || !items || event->eMediaType != YQMT_VIDEO || (event->fdwState & YQES_MUTED))
        return S_OK;
    YQPROJECT* doc = projectOfEvent(event);
    // The result is kept so that the unlock below matches a lock that was really taken.
    const bool locked = lock && doc && Project_Lock(doc, TRUE) == S_OK;
    // The result of each effect is dropped: one that fails does not keep the later ones from being
    // tried.
    for (LONG i = 0; i < items->count; ++i)
        if (const tYQVIDEOPLUGINENTRY* info = itemAt(items, i))
            VideoFx_AddEffectToEvent(event, info, time);
    if (locked)
        Project_Unlock(doc, TRUE);
    return S_OK;
}

// Unlike the event version, this stops at the first failure. Effects added before it stay on the
// track, and the error is returned.
HRESULT VideoFx_AddTrackEffects(YQTRACK* track, HYQLIST items, NANOTIME time, BOOL lock)
{
    if (!track || !items || track->eMediaType != YQMT_VIDEO)
        return E_INVALIDARG;
    YQPROJECT* doc = track->pProject;
    HRESULT hr = S_OK;
    bool compositor = false;  // the last item handled was one
    for (LONG i = 0; i < items->count; ++i) {
        const tYQVIDEOPLUGINENTRY* info = itemAt(items, i);
        if (!info)
            continue;
        compositor = info->kind == VIDEOFX_KIND_COMPOSITOR;
        if (info->kind == VIDEOFX_KIND_TRANSITION) {
            // The carrier's own action takes the lock it needs.
            hr = VideoFx_AddTransitionAt(doc, track, time, info);
        } else {
            const bool locked = lock && doc && Project_Lock(doc, TRUE) == S_OK;
            hr = addOneTrackEffect(track, info);
            if (locked)
                Project_Unlock(doc, TRUE);
        }
        if (FAILED(hr))
            break;
    }
    // Sent after a failure too, since earlier items may already have changed a chain. The wParam
    // is 1 when the last item handled was a compositor.
    tellPane(FXPANE_CHAINCHANGED, compositor ? 1 : 0, (LPARAM)track);
    // No undo step: the document is marked modified so that it is saved.
    VideoMotion_Changed(doc);
    return hr;
}

HRESULT VideoFx_AddEffectsToEventList(HYQLIST items, NANOTIME time, BOOL lock)
{
    HYQLIST selected = Timeline_GetSelectedEventList();
    // The list is the Tracks window's: a copy of it is walked, since adding
    // a transition makes an event of its own.
    std::vector<YQTRACKEVENT*> events;
    // Growing the vector can throw, and the exception must not leave this function. No event has
    // been touched by then.
    try {
        for (LONG i = 0; selected && i < selected->count; ++i)
            events.push_back(reinterpret_cast<YQTRACKEVENT**>(selected->storage)[i]);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
    for (YQTRACKEVENT* e : events)
        VideoFx_AddEventEffects(e, items, time, lock);
    return S_OK;
}

HRESULT VideoFx_AddOutputEffects(YQPROJECT* doc, HYQLIST items)
{
    if (!doc || !items)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    Project_Lock(doc, TRUE);
    // The chain may be null; VideoFxChain_AddEffect then creates it through the local pointer.
    HYQLIST chain = Project_GetVideoFilterCache(doc);
    for (LONG i = 0; i < items->count; ++i) {
        const tYQVIDEOPLUGINENTRY* info = itemAt(items, i);
        if (info && !VideoFxChain_AddEffect(&chain, info)) {
            hr = E_OUTOFMEMORY;
            break;
        }
    }
    // Stored back even after a failure: the local pointer may name a list made here, and the
    // effects added before the failure stay.
    Project_SetVideoFilterCache(doc, chain);
    Project_Unlock(doc, TRUE);
    // The output chain has no event or track as owner, so 1 is passed in place of a pointer. These
    // effects get no keyframe lane either.
    tellPane(FXPANE_CHAINCHANGED, 0, 1);
    VideoMotion_Changed(doc);
    return hr;
}

// Gives an effect a change sink and a lane. The effect must already carry its final cookie and sit
// in its owner's chain, since the sink keeps only cookie, binding and owner.
HRESULT VideoFx_AttachKeyframeLane(tENVELOPESET* set, tYQVIDEOFILTERCACHE* effect, void* owner, int binding,
                                   NANOTIME extent)
{
    if (!set || !effect)
        return E_INVALIDARG;
    // Keyframes need the effect's automation: the sink records its first one
    // at 0, and without a sink there is no lane.
    IUnknown* sink = VideoFx_CreateChangeSink(effect);
    if (!sink)
        return S_OK;
    video::bindSink(sink, binding, effect->cookie, owner);
    return addLane(set, effect, owner, extent);
}

void VideoFx_RemoveKeyframeLanes(tENVELOPESET* set)
{
    if (set)
        EnvelopeSet_RemoveEffectEnvelopes(set);
}

namespace video {

void destroyChain(HYQLIST list) { YqVideoPlugin_DestroyCacheList(list); }

HRESULT deleteEventEffects(YQTRACKEVENT* event)
{
    if (!event || !event->Video.hEffects || event->Video.hEffects->count == 0)
        return S_FALSE;
    YQPROJECT* doc = projectOfEvent(event);
    Undo_BeginEventAction(doc, kUndoDeleteEffects);
    // The saved state must still hold the effects and their lanes, so this comes before anything
    // is removed.
    Undo_SaveEvent(doc, event, kUndoWhatEvent);
    // The lanes go first, and the pane lets go of the chain before it goes.
    EnvelopeSet_RemoveEffectEnvelopes(&event->Envelopes);
    tellPane(FXPANE_OWNERGONE, 0, (LPARAM)event);
    if (doc)
        Project_Lock(doc, TRUE);
    YqVideoPlugin_DestroyCacheList(event->Video.hEffects);
    // Cleared under the same lock as the destruction, so nobody who takes the lock later finds a
    // pointer to the destroyed chain.
    event->Video.hEffects = nullptr;
    if (doc) {
        Project_Unlock(doc, TRUE);
        Project_AddRefresh(doc, YQPR_EVENTBODY);
    }
    Undo_MarkEventActionChanged(doc);
    Undo_EndEventAction(doc, FALSE, FALSE);
    return S_OK;
}

HRESULT restoreKeyframeLane(tENVELOPESET* set, void* effect, void* owner, int binding, NANOTIME extent)
{
    tYQVIDEOFILTERCACHE* e = static_cast<tYQVIDEOFILTERCACHE*>(effect);
    if (!e)
        return S_OK;
    // A chain read back numbers its effects afresh from 17 on, each list by
    // itself; the track's two chains share its envelope set, so an effect
    // read into one takes a cookie new to the other as well.
    if (binding == VIDEOFX_BIND_TRACK || binding == VIDEOFX_BIND_COMPOSITOR)
        if (YQTRACK* track = static_cast<YQTRACK*>(owner)) {
            // The index picks the other chain: 1 for a track effect, 0 for a compositor. If the
            // effect was read with cookie 17 and the other chain offers 19, it becomes 19. This
            // precedes the lane and the sink, which both use the cookie.
            const LONG other = YqVideoFilterCache_CreateNewCookie(
                track->Video.hEffects[binding == VIDEOFX_BIND_TRACK ? 1 : 0]);
            if (other > e->cookie)
                e->cookie = other;
        }
    // An effect without keyframes gets neither lane nor sink, but its cookie has been settled
    // above.
    if (!set || keyCount(e) < 1)
        return S_OK;
    HRESULT hr = addLane(set, e, owner, extent == 0 ? kTrackExtent : extent);
    if (FAILED(hr))
        return hr;
    tENVELOPE* lane = laneOf(set, e);
    if (!lane)
        return S_OK;
    // The lane starts with its first point: one more per further keyframe.
    if (pointCount(lane) > 0)
        pointAt(lane, 0)->time = keyAt(e, 0)->time;
    // Starts at 1, since point 0 was just moved to the first keyframe's time.
    for (LONG i = 1; i < keyCount(e); ++i)
        mirrorPoint(set, e, i, keyAt(e, i)->time);
    // Changes the user makes from now on are recorded again.
    if (IUnknown* sink = VideoFx_CreateChangeSink(e))
        bindSink(sink, binding, e->cookie, owner);
    return S_OK;
}

LONG insertKeyframe(NANOTIME t, void* effect, tENVELOPESET* set, BOOL mirror, BOOL notify, BOOL, BOOL findOnly)
{
    tYQVIDEOFILTERCACHE* e = static_cast<tYQVIDEOFILTERCACHE*>(effect);
    if (!e || !set)
        return -1;
    // With findOnly a keyframe already at t is reused; without it an insertion is always asked
    // for.
    LONG index = findOnly ? findKeyframe(e, t) : -1;
    if (index < 0) {
        // The time is passed in two halves: 10,000,000,000 goes as low part 1,410,065,408 and high
        // part 2.
        index = YqVideoKeyframe_InsertSmart(e, (DWORD)(t & 0xFFFFFFFF), (LONG)(t >> 32));
        postKeyChange(notify, e, index, 2);
    }
    if (index < 0)
        return index;
    // Done for a found keyframe too, so a lane that lacks the point gets it; mirrorPoint leaves a
    // matching one alone.
    if (mirror)
        mirrorPoint(set, e, index, t);
    return index;
}

void deleteKeyframe(NANOTIME t, void* effect, tENVELOPESET* set, BOOL laneFlag, BOOL notify, BOOL)
{
    tYQVIDEOFILTERCACHE* e = static_cast<tYQVIDEOFILTERCACHE*>(effect);
    if (!e || !set)
        return;
    const LONG index = findKeyframe(e, t);
    if (index < 0) {
        // No keyframe at t, but the lane flag is set: the effect's whole lane is removed, and bit
        // 0x4 is cleared on the effect lane found visible after that.
        if (laneFlag) {
            EnvelopeSet_Remove(set, e->cookie);
            if (tENVELOPE* last = EnvelopeSet_FindVisibleEffectEnvelope(set))
                last->envFlags &= ~0x4u;
        }
        return;
    }
    if (index < 1)
        return;  // the first keyframe stays
    tYQVIDEOKEYFRAME* k = keyAt(e, index);
    // The data pointer comes from locked global memory, so its handle is recovered, unlocked and
    // freed. This must precede the list deletion, after which k no longer refers to this keyframe.
    if (k->data) {
        HGLOBAL block = GlobalHandle(k->data);
        GlobalUnlock(block);
        GlobalFree(block);
    }
    YqList_DeleteList(e->keyframes, index, 1, FALSE);
    postKeyChange(notify, e, index, 4);
    // The point at the same index goes as well, which keeps lane and keyframes parallel; a shorter
    // lane is left alone.
    tENVELOPE* lane = laneOf(set, e);
    if (laneFlag && lane && index < pointCount(lane))
        YqList_DeleteList(lane->points, index, 1, FALSE);
}

void keyframeChanged(LONG index, void* effect, tENVELOPESET* set, BOOL notify, BOOL)
{
    tYQVIDEOFILTERCACHE* e = static_cast<tYQVIDEOFILTERCACHE*>(effect);
    postKeyChange(notify && e, e, index < 0 ? 0 : index, 1);  // all of them: from the first
    tENVELOPE* lane = e && set ? laneOf(set, e) : nullptr;
    if (!lane)
        return;
    // A negative index copies all times, up to the shorter of the two lists. Points are only moved
    // here, never added or removed.
    if (index < 0) {
        for (LONG i = 0; i < keyCount(e) && i < pointCount(lane); ++i)
            pointAt(lane, i)->time = keyAt(e, i)->time;
    } else if (index < keyCount(e) && index < pointCount(lane)) {
        pointAt(lane, index)->time = keyAt(e, index)->time;
    }
}

LONG keyframeCount(void* effect) { return keyCount(static_cast<tYQVIDEOFILTERCACHE*>(effect)); }

// Changes the time only: the list is not sorted again and the lane is not touched. A call to
// keyframeChanged carries the new time over to the lane.
void setKeyframeTime(void* effect, LONG index, NANOTIME t)
{
    tYQVIDEOFILTERCACHE* e = static_cast<tYQVIDEOFILTERCACHE*>(effect);
    if (e && index >= 0 && index < keyCount(e))
        keyAt(e, index)->time = t;
}

}  // namespace video

// eventedit.cpp - moving and resizing an event, trimming its edges and
// splitting it, keeping its order, fades, take offsets and envelopes
// consistent.
#include "projectinternal.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"

using namespace project;

namespace {

// When the bounds cross, the lower one wins: a range from 0 to -5 turns every value into 0.
NANOTIME clampTime(NANOTIME v, NANOTIME lo, NANOTIME hi)
{
    if (hi < lo)
        hi = lo;
    return v < lo ? lo : (v > hi ? hi : v);
}

void finishEdit(YQPROJECT* doc, YQTRACKEVENT* event, DWORD bits)
{
    flagTrack(event->pTrack);
    refresh(doc, bits | rulerBit(event));
}

}  // namespace

// Sets the start, the length or both; a null pointer leaves that value alone. Corrected values are
// written back through the pointers. The return value speaks for the start alone, so a call that
// changes just the length returns 1.
HRESULT Event_SetPositionAndLength(YQTRACKEVENT* event, NANOTIME* start, NANOTIME* length, DWORD takeFlags,
                                   LONG* outIndex)
{
    YQPROJECT* doc = docOf(event);
    HRESULT result = 1;
    bool changed = false;
    {
        Exclusive lock(doc);
        NANOTIME delta = 0;
        if (outIndex)
            *outIndex = -1;
        if (start) {
            const NANOTIME old = event->ntStart;
            result = Event_SetStart(doc, event, *start, outIndex);
            if (result == S_OK) {
                *start = event->ntStart;
                delta = event->ntStart - old;
                if (event->ntSnapOffset > 0)
                    event->ntSnapOffset -= delta;
                changed = true;
            }
        }
        const NANOTIME oldLength = event->ntLength;
        if (length) {
            // An event cannot shrink to nothing: zero and negative lengths become 1.
            if (*length <= 0)
                *length = 1;
            if (*length != event->ntLength) {
                event->ntLength = *length;
                event->Envelopes.length = *length;
                if (event->pTrack)
                    resort(event->pTrack, event);
                changed = true;
            }
        }
        event->ntSnapOffset = clampTime(event->ntSnapOffset, 0, event->ntLength);
        // The fade in is fitted first and the fade out gets what remains. With length 100, fades
        // of 80 and 50 become 80 and 20, where Fade_Clamp would share the length in proportion.
        event->Fade.ntIn = clampTime(event->Fade.ntIn, 0, event->ntLength);
        event->Fade.ntOut = clampTime(event->Fade.ntOut, 0, event->ntLength - event->Fade.ntIn);
        YQREGION* take = event->pActiveTake;
        // Moving the take's start in its stream by the same distance as the event keeps the media
        // at its old place in time while the edge moves over it.
        if (take && (takeFlags & YQ_TAKE_MOVESTART) && delta != 0) {
            NANOTIME takeStart = take->ntStrmStart + delta;
            Event_SetTakeOffset(event, &takeStart, nullptr);
        }
        if (take && (takeFlags & YQ_TAKE_SETLENGTH)) {
            NANOTIME takeLength;
            // A take shorter than the event grows to the event's length, or as far as the stream
            // reaches. Otherwise it changes by as much as the event did: a take of 500 becomes 400
            // when the event goes from 400 to 300.
            if (take->ntStrmLength < event->ntLength) {
                const NANOTIME s = takeStreamLength(event, take);
                takeLength = s < event->ntLength ? s : event->ntLength;
            } else {
                takeLength = take->ntStrmLength + (event->ntLength - oldLength);
            }
            Event_SetTakeOffset(event, nullptr, &takeLength);
        }
    }
    if (changed)
        finishEdit(doc, event, YQPR_EVENTPOS);
    return result;
}

HRESULT Event_TrimStart(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME time)
{
    // Nothing lies before the start to trim, so this is a success. A time at or past the end would
    // leave no event and returns 1.
    if (time <= event->ntStart)
        return S_OK;
    if (time >= event->ntStart + event->ntLength)
        return 1;
    Exclusive lock(doc);
    // For an event at 100 with length 50, trimming to 120 gives a distance of 20, a start of 120
    // and a length of 30. Each take then starts 20 later in its stream, not just the active one.
    const NANOTIME d = time - event->ntStart;
    event->ntStart = time;
    event->ntLength -= d;
    const bool loop = (event->fdwState & YQES_LOOP) != 0;
    const LONG takes = Event_GetTakeCount(event);
    for (LONG i = 0; i < takes; ++i) {
        YQREGION* take = Event_GetTake(event, i);
        take->ntStrmStart += d;
        take->ntStrmLength = take->ntStrmLength > d ? take->ntStrmLength - d : 0;
        if (loop)
            wrapLoopTake(take, takeStreamLength(event, take));
    }
    // Envelope points count from the event's start, so they move back by the distance that the
    // start moved forward.
    EnvelopeSet_ShiftPoints(&event->Envelopes, -d, -1);
    event->Envelopes.startTime = event->ntStart;
    event->Envelopes.length = event->ntLength;
    // An offset of 0 stays 0, and one smaller than the cut ends at 0 instead of going negative.
    if (event->ntSnapOffset != 0)
        event->ntSnapOffset = clampTime(event->ntSnapOffset - d, 0, event->ntLength);
    event->Fade.ntIn = 0;
    if (event->Fade.ntOut > event->ntLength)
        event->Fade.ntOut = event->ntLength;
    // Must follow the changes to takes and length: it puts a quick fade on the new edge when the
    // active take no longer starts at 0 in its stream.
    Event_UpdateEdgeFades(event, YQ_EDGE_START);
    if (event->pTrack)
        resort(event->pTrack, event);
    finishEdit(doc, event, YQPR_EVENTBODY | YQPR_EVENTPOS);
    return S_OK;
}

// Mirrors Event_TrimStart in its return values. The takes are left alone, as the event merely
// shows less of them.
HRESULT Event_TrimEnd(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME time)
{
    if (time <= event->ntStart)
        return 1;
    if (time >= event->ntStart + event->ntLength)
        return S_OK;
    Exclusive lock(doc);
    event->ntLength = time - event->ntStart;
    event->Envelopes.startTime = event->ntStart;
    event->Envelopes.length = event->ntLength;
    event->ntSnapOffset = clampTime(event->ntSnapOffset, 0, event->ntLength);
    event->Fade.ntIn = clampTime(event->Fade.ntIn, 0, event->ntLength);
    event->Fade.ntOut = 0;
    Event_UpdateEdgeFades(event, YQ_EDGE_END);
    if (event->pTrack)
        resort(event->pTrack, event);
    finishEdit(doc, event, YQPR_EVENTBODY | YQPR_EVENTPOS);
    return S_OK;
}

// The event itself becomes the left part and a new event on the same track the right part. The
// time must lie strictly inside, so neither part is empty. Without ripple the shift moves the
// right part alone; with ripple Track_ShiftEvents applies it, starting from that part's index.
HRESULT Event_Split(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME time, NANOTIME shift, BOOL fRipple,
                    YQTRACKEVENT** out)
{
    if (out)
        *out = nullptr;
    if (!(event->ntStart < time && time < event->ntStart + event->ntLength) || !event->pTrack)
        return 1;
    Exclusive lock(doc);
    YQTRACK* track = event->pTrack;
    NANOTIME rightStart = time;
    if (!fRipple) {
        rightStart += shift;
        if (rightStart < 0)
            rightStart = 0;
    }
    YQTRACKEVENT* right = nullptr;
    // Created before the left part is touched, so that a failure here leaves the event whole.
    HRESULT hr = Event_Create(&right, doc, track, event->eMediaType, rightStart, event->pszName);
    if (FAILED(hr))
        return hr;
    if (out)
        *out = right;

    const NANOTIME total = event->ntLength;
    const NANOTIME o = time - event->ntStart;
    event->ntLength = o;
    right->ntLength = total - o;
    right->dRate = event->dRate;
    right->fdwState |= event->fdwState & (YQES_LOOP | YQES_MUTED | YQES_BACKWARDS);
    right->ixLayer = event->ixLayer;
    right->iColor = event->iColor;

    const bool loop = (event->fdwState & YQES_LOOP) != 0;
    const LONG takes = Event_GetTakeCount(event);
    // A failed take ends this loop but not the split: the steps below still run and the error is
    // returned at the end, with the right part already handed out.
    for (LONG i = takes - 1; i >= 0 && SUCCEEDED(hr); --i) {
        YQREGION* take = Event_GetTake(event, i);
        YQREGION* copy = nullptr;
        hr = Take_Create(right, take->pMedia, take, take->ixStream, &copy);
        if (FAILED(hr))
            break;
        // Kept because the left take is cut first. With a cut at 20, a take of 50 leaves 20 on the
        // left and 30 on the right; a take of 15 stays whole on the left and leaves 0.
        const NANOTIME oldLength = take->ntStrmLength;
        if (take->ntStrmLength > o)
            take->ntStrmLength = o;
        copy->ntStrmStart = take->ntStrmStart + o;
        copy->ntStrmLength = oldLength > o ? oldLength - o : 0;
        if (loop)
            wrapLoopTake(copy, takeStreamLength(event, take));
        hr = Event_AddTake(doc, right, copy, TRUE, take == event->pActiveTake);
        if (FAILED(hr))
            Take_Free(copy);
    }
    // The takes were added from the last; put them back in the left's order.
    if (right->hTakes && count(right->hTakes) > 1) {
        for (LONG a = 0, b = count(right->hTakes) - 1; a < b; ++a, --b) {
            YQREGION** slots = reinterpret_cast<YQREGION**>(right->hTakes->storage);
            YQREGION* t = slots[a];
            slots[a] = slots[b];
            slots[b] = t;
        }
    }

    // The copy must come before the left set is truncated, or the points after the cut would be
    // lost to both parts.
    EnvelopeSet_Copy(&right->Envelopes, &event->Envelopes, right, -o, -1);
    event->Envelopes.startTime = event->ntStart;
    event->Envelopes.length = event->ntLength;
    right->Envelopes.startTime = right->ntStart;
    right->Envelopes.length = right->ntLength;
    EnvelopeSet_TruncateAt(&event->Envelopes, o);

    right->ntSnapOffset = 0;
    // The offset goes to the part it falls in: 30 with a cut at 20 becomes 10 on the right and 0
    // on the left.
    if (event->ntSnapOffset > o) {
        right->ntSnapOffset = event->ntSnapOffset - o;
        event->ntSnapOffset = 0;
    }

    Fade_Split(&event->Fade, &right->Fade, total, o);
    Event_UpdateEdgeFades(event, YQ_EDGE_END);
    Event_UpdateEdgeFades(right, YQ_EDGE_START);
    right->fdwState = event->fdwState;
    if (event->pGroup)
        Group_AddEvent(doc, event->pGroup, right);
    // The left part's new length and the right part's length change their order.
    resort(track, event);
    resort(track, right);
    if (fRipple && shift != 0) {
        // Looked up after both sorts, since either may have moved the right part.
        LONG index = findPtr(track->hEvents, right);
        Track_ShiftEvents(doc, track, index, shift);
    }
    flagTrack(track);
    refresh(doc, YQPR_EVENTBODY | YQPR_EVENTSTATE | YQPR_EVENTLIST | rulerBit(event));
    return hr;
}

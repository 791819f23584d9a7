// trackevents.cpp - the events of a track: their order, searches, shifts,
// and the deep copy that duplicates tracks and events.
#include <initializer_list>
#include "projectinternal.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"

using namespace project;

namespace {

// Event order: start ascending; for equal starts the longer event first.
int compareEvents(const YQTRACKEVENT* a, const YQTRACKEVENT* b)
{
    if (a->ntStart != b->ntStart)
        return a->ntStart < b->ntStart ? -1 : 1;
    if (a->ntLength != b->ntLength)
        return a->ntLength > b->ntLength ? -1 : 1;
    return 0;
}

int YQAPI sortProc(LONG_PTR, LPVOID a, LPVOID b)
{
    return compareEvents(static_cast<YQTRACKEVENT*>(a), static_cast<YQTRACKEVENT*>(b));
}

int YQAPI timeProc(LONG_PTR, LPVOID key, LPVOID item)
{
    const NANOTIME t = *static_cast<NANOTIME*>(key);
    const NANOTIME s = static_cast<YQTRACKEVENT*>(item)->ntStart;
    return t < s ? -1 : (t > s ? 1 : 0);
}

}  // namespace

namespace project {

LONG insertSorted(YQTRACK* track, YQTRACKEVENT* event)
{
    LONG index = Track_FindEventInsertIndex(track, event);
    if (FAILED(insertPtr(track->hEvents, index, event)))
        return -1;
    return index < 0 || index > count(track->hEvents) - 1 ? count(track->hEvents) - 1 : index;
}

// The event's index in its track's list: near the place its times sort to
// (where an event just made or read, or one whose times changed a little,
// lies, or at the end, where an event just read lies), else found from the
// list's start.  A project read from its file makes and sorts thousands of
// events per track, each in turn.
LONG findEvent(YQTRACK* track, YQTRACKEVENT* event)
{
    const LONG n = count(track->hEvents);
    if (n > 0 && at<YQTRACKEVENT>(track->hEvents, n - 1) == event)
        return n - 1;
    const LONG around = Track_FindEventInsertIndex(track, event);
    constexpr LONG kNear = 8;
    for (LONG d = 0; d <= kNear; ++d) {
        for (LONG i : {around - 1 - d, around + d})
            if (i >= 0 && i < n && at<YQTRACKEVENT>(track->hEvents, i) == event)
                return i;
    }
    return findPtr(track->hEvents, event);
}

LONG resort(YQTRACK* track, YQTRACKEVENT* event)
{
    LONG from = findEvent(track, event);
    if (from < 0)
        return -1;
    deleteAt(track->hEvents, from);
    LONG to = insertSorted(track, event);
    if (to != from)
        refresh(track->pProject, YQPR_EVENTORDER);
    return to;
}

}  // namespace project

HRESULT Track_SortEvents(YQTRACK* track)
{
    refresh(track->pProject, YQPR_EVENTORDER);
    return YqList_Sort(track->hEvents, 0, sortProc);
}

LONG Track_FindEventInsertIndex(YQTRACK* track, YQTRACKEVENT* event)
{
    // An event after the last one goes at the end, where the search would
    // put it too: a project is read in its events' order.
    const LONG n = count(track->hEvents);
    if (n > 0 && compareEvents(event, at<YQTRACKEVENT>(track->hEvents, n - 1)) > 0)
        return n;
    LONG index = YqList_FindSortedInsertIndexRange(track->hEvents, event, 0, -1, sortProc);
    return index < 0 ? count(track->hEvents) : index;
}

LONG Track_FindEventAtTime(YQTRACK* track, NANOTIME time)
{
    return YqList_FindSortedInsertIndexRange(track->hEvents, &time, 0, -1, timeProc);
}

HRESULT Track_ShiftEvents(YQPROJECT* doc, YQTRACK* track, LONG index, NANOTIME delta)
{
    Exclusive lock(doc);
    bool moved = false, skipped = false;
    for (LONG i = index < 0 ? 0 : index; i < count(track->hEvents); ++i) {
        YQTRACKEVENT* event = at<YQTRACKEVENT>(track->hEvents, i);
        if (event->fdwState & YQES_LOCKED) {
            skipped = true;
            continue;
        }
        NANOTIME start = event->ntStart + delta;
        if (start < 0)
            start = 0;
        if (start == event->ntStart)
            continue;
        event->ntStart = start;
        event->Envelopes.startTime = start;
        moved = true;
        flagTrack(track);
        refresh(doc, YQPR_EVENTPOS | rulerBit(event));
    }
    if (skipped || (delta < 0 && moved))
        Track_SortEvents(track);
    return moved ? S_OK : 1;
}

HRESULT Track_DeleteAllEvents(YQPROJECT* doc, YQTRACK* track)
{
    Exclusive lock(doc);
    const LONG n = count(track->hEvents);
    // The list is emptied first and the events freed in the order they were
    // made: the heap then gives its memory back in a few large pieces, not
    // a piece at a time from the end (which took a project of 100,000
    // events a third longer to close).
    YQTRACKEVENT** events = n > 1 ? static_cast<YQTRACKEVENT**>(malloc((size_t)n * sizeof(YQTRACKEVENT*))) : nullptr;
    if (!events) {
        for (LONG i = n - 1; i >= 0; --i)
            Track_DeleteEventAt(doc, track, i, TRUE);
        return S_OK;
    }
    memcpy(events, track->hEvents->storage, (size_t)n * sizeof(YQTRACKEVENT*));
    YqList_DeleteList(track->hEvents, 0, n, FALSE);
    flagTrack(track);
    for (LONG i = 0; i < n; ++i) {
        if (!events[i])
            continue;
        Event_Free(doc, track, events[i]);
        freeEventRecord(events[i]);
    }
    free(events);
    refresh(doc, YQPR_EVENTLIST);
    return S_OK;
}

LONG Track_FindEventInRange(YQPROJECT* doc, YQTRACK* track, LONG index, NANOTIME start, NANOTIME length,
                            YQLLREGION* range)
{
    Shared lock(doc);
    if (!lock.held())
        return -1;
    const NANOTIME end = length < 0 ? LLONG_MAX : start + length;
    for (LONG i = index < 0 ? 0 : index; i < count(track->hEvents); ++i) {
        YQTRACKEVENT* event = at<YQTRACKEVENT>(track->hEvents, i);
        if (event->ntStart >= end)
            break;
        const NANOTIME eventEnd = event->ntStart + event->ntLength;
        bool hit;
        if (event->ntLength == 0)
            hit = event->ntStart >= start;
        else
            hit = eventEnd > start;
        if (!hit)
            continue;
        if (range) {
            range->start = event->ntStart > start ? event->ntStart : start;
            const NANOTIME stop = eventEnd < end ? eventEnd : end;
            range->length = stop - range->start;
        }
        return i;
    }
    return -1;
}

NANOTIME Track_GetEventsEnd(YQPROJECT* doc, YQTRACK* track)
{
    Shared lock(doc);
    NANOTIME end = 0;
    if (!lock.held())
        return track->ntEnd;
    for (LONG i = 0; i < count(track->hEvents); ++i) {
        YQTRACKEVENT* event = at<YQTRACKEVENT>(track->hEvents, i);
        if (event->ntLength == YQ_NT_ENDLESS)
            continue;
        if (event->ntStart + event->ntLength > end)
            end = event->ntStart + event->ntLength;
    }
    return end;
}

// ---- deep copies ----
namespace project {

HRESULT copyEvent(YQTRACKEVENT** out, YQTRACKEVENT* source, YQTRACK* destTrack)
{
    *out = nullptr;
    YQTRACKEVENT* copy = allocEvent();
    if (!copy)
        return E_OUTOFMEMORY;
    void* extension = copy->pExtension;
    *copy = *source;
    memcpy(extension, source->pExtension, YQ_EVENT_EXTENSION);
    copy->pExtension = extension;
    copy->pTrack = destTrack;
    copy->pGroup = nullptr;
    copy->pszName = nullptr;
    copy->pActiveTake = nullptr;
    copy->hTakes = nullptr;
    copy->hVideoStream = nullptr;
    copy->Video.hEffects = nullptr;
    memset(&copy->Video.PanCrop, 0, sizeof(copy->Video.PanCrop));
    copy->Video.PanCrop.dwTag = YQTAG_PANCROP;
    copy->Envelopes.envelopes = nullptr;
    copy->Envelopes.owner = copy;
    copy->Envelopes.editContext = nullptr;
    HRESULT hr = prepareName(source->pszName, YQ_EVENT_NAME_MAX, &copy->pszName);
    if (SUCCEEDED(hr))
        hr = EnvelopeSet_Copy(&copy->Envelopes, &source->Envelopes, copy, 0, -1);
    const LONG takes = Event_GetTakeCount(source);
    for (LONG i = 0; SUCCEEDED(hr) && i < takes; ++i) {
        YQREGION* take = Event_GetTake(source, i);
        YQREGION* takeCopy = nullptr;
        hr = Take_Create(copy, take->pMedia, take, take->ixStream, &takeCopy);
        if (SUCCEEDED(hr)) {
            hr = Event_AddTake(nullptr, copy, takeCopy, TRUE, take == source->pActiveTake);
            if (FAILED(hr))
                Take_Free(takeCopy);
        }
    }
    if (SUCCEEDED(hr) && !source->pActiveTake && copy->pActiveTake)
        Event_SelectTake(nullptr, copy, -1);
    if (FAILED(hr)) {
        Event_Free(nullptr, nullptr, copy);
        freeEventRecord(copy);
        return hr;
    }
    *out = copy;
    return S_OK;
}

HRESULT copyTrackContents(YQTRACK* dest, YQTRACK* source)
{
    YQPROJECT* doc = dest->pProject;
    Exclusive lock(doc);
    dest->fdwState = (source->fdwState & ~(YQTS_DELETED | YQTS_SILENCED)) | YQTS_REBUILD;
    dest->cvSize = source->cvSize;
    switch (source->eMediaType) {
    case YQMT_AUDIO: {
        // The settings block from ixIn to the last mix word; the lists stay the new track's own.
        const size_t from = offsetof(YQTRACKAUDIO, ixIn), to = offsetof(YQTRACKAUDIO, hChain);
        memcpy(reinterpret_cast<BYTE*>(&dest->Audio) + from, reinterpret_cast<BYTE*>(&source->Audio) + from,
               to - from);
        break;
    }
    case YQMT_VIDEO:
        dest->Video.ixIn = source->Video.ixIn;
        dest->Video.ixOut = source->Video.ixOut;
        dest->Video.fdwVideo = source->Video.fdwVideo;
        memcpy(dest->Video.aColors, source->Video.aColors, sizeof(dest->Video.aColors));
        break;
    case YQMT_MIDI:
    case YQMT_TEXT:
        dest->MIDI.ixIn = source->MIDI.ixIn;
        dest->MIDI.ixOut = source->MIDI.ixOut;
        break;
    default:
        break;
    }
    HRESULT hr = EnvelopeSet_Copy(&dest->Envelopes, &source->Envelopes, dest, 0, -1);
    for (LONG i = 0; SUCCEEDED(hr) && i < count(source->hEvents); ++i) {
        YQTRACKEVENT* copy = nullptr;
        hr = copyEvent(&copy, at<YQTRACKEVENT>(source->hEvents, i), dest);
        if (SUCCEEDED(hr) && FAILED(hr = insertPtr(dest->hEvents, -1, copy))) {
            Event_Free(nullptr, nullptr, copy);
            freeEventRecord(copy);
        }
    }
    Project_RenumberTracks(doc);
    refresh(doc, YQPR_TRACKLIST | YQPR_EVENTLIST);
    flagTrack(dest);
    return hr;
}

}  // namespace project

// take.cpp - the takes of an event: creation, names, the take list and the
// active take, take offsets inside their stream (wrapping when the event
// loops), and the video frame of a take at a time.
#include <math.h>
#include <algorithm>
#include "projectinternal.h"
#include "talun/viewservices.h"

using namespace project;

namespace {

// The first pointer stored in the event's extension is the owner's callback; when it is null,
// nobody is told. Event_SelectTake and Event_DeleteTake call this while the old take is still the
// active one.
void callOwner(YQTRACKEVENT* event)
{
    YQOWNERCALLBACK owner = *static_cast<YQOWNERCALLBACK*>(event->pExtension);
    if (owner)
        owner(event);
}

// Callers run this before they replace or free the active take, so an open video stream is closed
// while its take still exists. Events of other media types are left alone.
void closeVideo(YQTRACKEVENT* event)
{
    if (event->eMediaType == YQMT_VIDEO && event->hVideoStream)
        VideoEvent_CloseStream(event);
}

// A name that starts right behind the structure is part of the take's own memory block. It must
// not be passed to free; it goes when the take itself is freed.
bool inlineName(YQREGION* take) { return take->pszName == reinterpret_cast<LPSTR>(take + 1); }

// The take list holds at most one take and either none or an active one:
// the active take alone then stands for the event's takes.
void compact(YQTRACKEVENT* event)
{
    // An empty list always goes. A list with one take and no active take must stay, because
    // nothing else refers to that take: after deleting the active A from {A, B}, the list {B} is
    // kept.
    if (event->hTakes && count(event->hTakes) <= 1 && (count(event->hTakes) == 0 || event->pActiveTake))
        destroyList(&event->hTakes);
}

// A still is a video stream of exactly one frame. A null stream is not a still, so callers may
// pass the result of a failed lookup.
bool isStill(YQMEDIASTREAM* stream)
{
    return stream && stream->eType == YQMT_VIDEO && stream->Video.cfLength == 1;
}

// Only an event of length zero takes over the take's length, with 1 as the minimum so that it does
// not stay empty. The envelopes and edge fades have to follow the new length.
void takeLengthForEmptyEvent(YQTRACKEVENT* event, YQREGION* take)
{
    if (event->ntLength != 0)
        return;
    event->ntLength = take->ntStrmLength > 0 ? take->ntStrmLength : 1;
    event->Envelopes.length = event->ntLength;
    Event_UpdateEdgeFades(event, YQ_EDGE_START | YQ_EDGE_END);
}

}  // namespace

namespace project {

// Gives the stream's length in event time: a stream of 1000 units played at rate 2.0 lasts 500. A
// rate of zero or less counts as 1.0. Without a matching stream the result is 0, otherwise it is
// at least 1, so Event_SetTakeOffset can divide by it once it has found a stream.
NANOTIME takeStreamLength(YQTRACKEVENT* event, YQREGION* take)
{
    YQMEDIASTREAM* stream = take ? Take_GetStream(take, event->eMediaType) : nullptr;
    if (!stream)
        return 0;
    const double rate = event->dRate > 0 ? event->dRate : 1.0;
    NANOTIME s = (NANOTIME)llround((double)stream->ntLength / rate);
    return s < 1 ? 1 : s;
}

// Brings the start into 0..s-1 and lets the take run to the end of the stream. With s = 100, a
// start of 250 becomes 50 with length 50, and a start of -30 becomes 70 with length 30.
void wrapLoopTake(YQREGION* take, NANOTIME s)
{
    if (!take || s <= 0)
        return;
    NANOTIME start = take->ntStrmStart % s;
    // The remainder keeps the sign of a negative start, so one stream length is added to bring it
    // into range.
    if (start < 0)
        start += s;
    take->ntStrmStart = start;
    take->ntStrmLength = s - start;
}

}  // namespace project

YQMEDIASTREAM* Take_GetStream(YQREGION* take, LONG eType)
{
    YQMEDIA* media = take ? take->pMedia : nullptr;
    if (!media || !media->hStreams)
        return nullptr;
    // With a single stream the take's ixStream is not looked at; only the media type has to match.
    if (count(media->hStreams) == 1) {
        YQMEDIASTREAM* only = at<YQMEDIASTREAM>(media->hStreams, 0);
        return only && only->eType == eType ? only : nullptr;
    }
    LONG ordinal = 0;
    for (LONG i = 0; i < count(media->hStreams); ++i) {
        YQMEDIASTREAM* stream = at<YQMEDIASTREAM>(media->hStreams, i);
        // ixStream counts only streams of the wanted type, since the ordinal advances only after
        // the type has matched. With streams video, audio, audio, an ixStream of 1 and the audio
        // type give the third stream.
        if (stream && stream->eType == eType && ordinal++ == take->ixStream)
            return stream;
    }
    return nullptr;
}

// ---- the takes of an event ----
LONG Event_GetTakeCount(YQTRACKEVENT* event)
{
    // Without a list, or with an empty one, the active take alone makes up the count.
    if (event->hTakes && count(event->hTakes) > 0)
        return count(event->hTakes);
    return event->pActiveTake ? 1 : 0;
}

// A negative index means the active take, which may be null. Without a list, index 0 is the active
// take and higher indexes give null, matching Event_GetTakeCount.
YQREGION* Event_GetTake(YQTRACKEVENT* event, LONG index)
{
    if (index < 0)
        return event->pActiveTake;
    if (!event->hTakes)
        return index == 0 ? event->pActiveTake : nullptr;
    return at<YQREGION>(event->hTakes, index);
}

// Returns -1 when no take is active. Without a list the active take is number 0, the same index
// Event_GetTake accepts for it.
LONG Event_GetActiveTakeIndex(YQTRACKEVENT* event)
{
    if (!event->pActiveTake)
        return -1;
    if (!event->hTakes)
        return 0;
    return findPtr(event->hTakes, event->pActiveTake);
}

// The new take belongs to the caller until it has been added to an event. On failure *out stays
// null. A media whose stream list exists but is empty is refused, while a null media is accepted.
HRESULT Take_Create(YQTRACKEVENT* event, YQMEDIA* media, const YQREGION* templ, LONG ixStream, YQREGION** out)
{
    *out = nullptr;
    if (media && media->hStreams && count(media->hStreams) == 0)
        return E_OUTOFMEMORY;
    YQREGION* take = static_cast<YQREGION*>(allocZero(sizeof(YQREGION)));
    if (!take)
        return E_OUTOFMEMORY;
    if (templ)
        *take = *templ;
    // The structure copy also took over the template's name pointer. It has to be cleared before
    // Take_SetName, which would otherwise free a name that belongs to the template.
    take->pszName = nullptr;
    take->dwTag = YQTAG_TAKE;
    take->pEvent = event;
    take->ixStream = ixStream;
    take->pMedia = media;
    HRESULT hr = Take_SetName(take, templ ? templ->pszName : nullptr);
    if (FAILED(hr)) {
        free(take);
        return hr;
    }
    *out = take;
    return S_OK;
}

// The new name is prepared first, so a failure leaves the old name in place. The project is
// refreshed only when the take's event is already on a track.
HRESULT Take_SetName(YQREGION* take, LPCSTR name)
{
    LPSTR prepared = nullptr;
    HRESULT hr = prepareName(name, YQ_EVENT_NAME_MAX, &prepared);
    if (FAILED(hr))
        return hr;
    if (take->pszName && !inlineName(take))
        free(take->pszName);
    take->pszName = prepared;
    if (take->pEvent && take->pEvent->pTrack)
        refresh(take->pEvent->pTrack->pProject, YQPR_EVENTBODY);
    return S_OK;
}

void Take_Free(YQREGION* take)
{
    if (!take)
        return;
    if (take->pszName && !inlineName(take))
        free(take->pszName);
    free(take);
}

// On success the event holds the take; on failure the caller still owns it and has to free it, as
// Event_CreateAndAddTake does. A null doc is looked up from the event.
HRESULT Event_AddTake(YQPROJECT* doc, YQTRACKEVENT* event, YQREGION* take, BOOL fAppend, BOOL fActivate)
{
    if (!doc)
        doc = docOf(event);
    Exclusive lock(doc);
    take->pEvent = event;
    // The first take of an event can be stored as the active take alone, without a list. If it is
    // not to be activated, it needs a list, as nothing else would hold it.
    if (!event->pActiveTake && !event->hTakes && fActivate) {
        event->pActiveTake = take;
        flagTrack(event->pTrack);
        takeLengthForEmptyEvent(event, take);
    } else {
        if (!event->hTakes) {
            HRESULT hr = createPtrList(&event->hTakes, 4);
            // Once a list exists, takes are looked up there, so the take that was active without a
            // list has to be entered before the new one. Adding B to an event with only A gives
            // {A, B} when appending and {B, A} otherwise.
            if (SUCCEEDED(hr) && event->pActiveTake)
                hr = insertPtr(event->hTakes, -1, event->pActiveTake);
            if (FAILED(hr)) {
                destroyList(&event->hTakes);
                return hr;
            }
        }
        HRESULT hr = insertPtr(event->hTakes, fAppend ? -1 : 0, take);
        if (FAILED(hr)) {
            // Undoes a list that was made just for this take: if it holds only the active take
            // again, it is dropped.
            compact(event);
            return hr;
        }
        if (fActivate)
            Event_SelectTake(doc, event, findPtr(event->hTakes, take));
    }
    refresh(doc, YQPR_EVENTBODY | rulerBit(event));
    return S_OK;
}

HRESULT Event_CreateAndAddTake(YQPROJECT* doc, YQTRACKEVENT* event, YQMEDIA* media, const YQREGION* templ,
                               LONG ixStream, BOOL fAppend, BOOL fActivate)
{
    YQREGION* take = nullptr;
    HRESULT hr = Take_Create(event, media, templ, ixStream, &take);
    if (FAILED(hr))
        return hr;
    hr = Event_AddTake(doc, event, take, fAppend, fActivate);
    if (FAILED(hr)) {
        Take_Free(take);
        return hr;
    }
    refresh(doc ? doc : docOf(event), YQPR_EVENTBODY | rulerBit(event));
    return S_OK;
}

// A negative index deselects, leaving the event without an active take; an index without a take
// gives E_FAIL. Choosing the take that is already active changes nothing and skips the owner
// callback.
HRESULT Event_SelectTake(YQPROJECT* doc, YQTRACKEVENT* event, LONG index)
{
    if (!doc)
        doc = docOf(event);
    YQREGION* take = nullptr;
    if (index >= 0) {
        take = Event_GetTake(event, index);
        if (!take)
            return E_FAIL;
    }
    if (take == event->pActiveTake)
        return S_OK;
    Exclusive lock(doc);
    callOwner(event);
    closeVideo(event);
    // Without a list the active pointer is the only reference to the old take, so it moves into a
    // new list before the pointer is cleared. If that fails, the old take remains active.
    if (!take && event->pActiveTake && !event->hTakes) {
        // The old take stays among the event's takes.
        HRESULT hr = createPtrList(&event->hTakes, 4);
        if (SUCCEEDED(hr))
            hr = insertPtr(event->hTakes, -1, event->pActiveTake);
        if (FAILED(hr)) {
            destroyList(&event->hTakes);
            return hr;
        }
    }
    event->pActiveTake = take;
    flagTrack(event->pTrack);
    if (take)
        takeLengthForEmptyEvent(event, take);
    compact(event);
    refresh(doc, YQPR_EVENTBODY | rulerBit(event));
    return S_OK;
}

// Accepts only a take of this event, either from its list or the active one, and frees it.
// Deleting the active take does not select another; the event is left without one.
HRESULT Event_DeleteTake(YQPROJECT* doc, YQTRACKEVENT* event, YQREGION* take)
{
    if (!doc)
        doc = docOf(event);
    LONG index = event->hTakes ? findPtr(event->hTakes, take) : -1;
    if (!take || (index < 0 && take != event->pActiveTake))
        return E_FAIL;
    Exclusive lock(doc);
    if (take == event->pActiveTake) {
        callOwner(event);
        closeVideo(event);
        event->pActiveTake = nullptr;
        event->fdwState |= YQES_QUICKFADES;
        flagTrack(event->pTrack);
    }
    // The entry has to leave the list before the take is freed, so that the list never keeps a
    // pointer to freed memory.
    if (index >= 0)
        deleteAt(event->hTakes, index);
    Take_Free(take);
    compact(event);
    refresh(doc, YQPR_EVENTBODY | rulerBit(event));
    return S_OK;
}

HRESULT Event_GetTakeRange(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME* start, NANOTIME* length, BOOL fStream)
{
    Shared lock(doc);
    if (!lock.held())
        return YQ_E_CANCELLED;
    YQREGION* take = event->pActiveTake;
    // Stills and video events with a negative layer have no meaningful range. Both values are then
    // -1 with S_OK, so callers have to test for -1 before using them.
    if (event->eMediaType == YQMT_VIDEO &&
        (event->ixLayer < 0 || isStill(take ? Take_GetStream(take, YQMT_VIDEO) : nullptr))) {
        *start = *length = -1;
        return S_OK;
    }
    if (!take)
        return E_FAIL;
    if (fStream) {
        *start = 0;
        *length = takeStreamLength(event, take);
    } else {
        *start = take->ntStrmStart;
        *length = take->ntStrmLength;
    }
    return S_OK;
}

// Both pointers are optional and are read as wishes, then overwritten with the values really used.
// A result of 1 means the event has nothing to shift: no active take, a negative layer, no stream
// or a still.
HRESULT Event_SetTakeOffset(YQTRACKEVENT* event, NANOTIME* start, NANOTIME* length)
{
    YQREGION* take = event->pActiveTake;
    if (!take || event->ixLayer < 0)
        return 1;
    YQMEDIASTREAM* stream = Take_GetStream(take, event->eMediaType);
    if (!stream || isStill(stream))
        return 1;
    const NANOTIME s = takeStreamLength(event, take);
    const bool loop = (event->fdwState & YQES_LOOP) != 0;
    YQPROJECT* doc = docOf(event);
    Exclusive lock(doc);
    NANOTIME newStart = take->ntStrmStart, newLength = take->ntStrmLength;
    if (start) {
        if (loop) {
            newStart = *start % s;
            if (newStart < 0)
                newStart += s;
        } else {
            // Without looping the start is held inside the stream: for s = 1000 a wish of 1200
            // becomes 999, and a length of 500 given with it is then cut to 1.
            newStart = *start < 0 ? 0 : (*start > s - 1 ? s - 1 : *start);
        }
    }
    if (length) {
        // A looping event ignores the wished length and runs from the new start to the end of the
        // stream, the same rule as in wrapLoopTake.
        newLength = loop ? s - newStart : *length;
        if (newLength < 0)
            newLength = 0;
        if (newLength > s - newStart)
            newLength = s - newStart;
    }
    // Compared before the take is written, so that fades, the track flag and the refresh are
    // touched only for the sides that really changed.
    DWORD sides = 0;
    if (newStart != take->ntStrmStart)
        sides |= YQ_EDGE_START;
    if (newLength != take->ntStrmLength)
        sides |= YQ_EDGE_END;
    take->ntStrmStart = newStart;
    take->ntStrmLength = newLength;
    if (start)
        *start = newStart;
    if (length)
        *length = newLength;
    if (sides) {
        Event_UpdateEdgeFades(event, sides);
        flagTrack(event->pTrack);
        refresh(doc, YQPR_EVENTBODY | rulerBit(event));
    }
    return S_OK;
}

// ---- normalising ----
double Event_GetNormalizeGain(YQTRACKEVENT* event)
{
    YQREGION* take = event->pActiveTake;
    YQMEDIASTREAM* stream = take ? Take_GetStream(take, YQMT_AUDIO) : nullptr;
    if (!stream || stream->eType != YQMT_AUDIO || !stream->Audio.pPeaks || !stream->Audio.Format.pwfx)
        return 0;
    const WAVEFORMATEX* wfx = stream->Audio.Format.pwfx;
    // Converts event time to sample frames: one second at 48000 Hz is 48000 frames at rate 1.0 and
    // 96000 at rate 2.0, as the event then uses up the stream twice as fast.
    const double framesPerUnit = (double)wfx->nSamplesPerSec / (double)YQ_NT_SECOND * event->dRate;
    const LONGLONG start = (LONGLONG)((double)take->ntStrmStart * framesPerUnit);
    const LONGLONG length = llround((double)take->ntStrmLength * framesPerUnit);
    int peak = 0;
    for (int channel = 0; channel < wfx->nChannels; ++channel) {
        short minmax[2] = {0, 0};
        int produced = 0;
        if (FAILED(stream->Audio.pPeaks->GetChannelPeaks16(start, length, channel, minmax, 1, &produced)) ||
            produced < 1)
            continue;
        // The samples are widened to int before abs, since 32768, the magnitude of the lowest
        // 16-bit value, does not fit in a short.
        peak = std::max(peak, std::max(abs((int)minmax[0]), abs((int)minmax[1])));
    }
    if (peak == 0)
        return 0;
    // With a preference of 0.98 the level is 32111, the fraction being cut off. A peak of 16000
    // then gives a gain of about 2.007.
    const double level = (double)(LONG)(Prefs_Float(10140, 0.98f) * 32767.0);
    return level / peak;
}

// ---- video frames ----
double Event_GetVideoFrameFormat(YQPROJECT* doc, YQTRACKEVENT* event, LONG* ept, YQVIDEOEXTENSION* vex,
                                 SIZE* size)
{
    auto plainExtension = [](double fps) {
        YQVIDEOEXTENSION x{};
        x.cbSize = sizeof(YQVIDEOEXTENSION);
        x.eSpace = 1;
        x.dFPS = fps;
        x.dPixelAspect = 1.0;
        x.dGamma = 1.0;
        return x;
    };
    auto give = [&](LONG type, LONG cx, LONG cy, const YQVIDEOEXTENSION& x, double rate) {
        if (ept)
            *ept = type;
        if (size) {
            size->cx = cx;
            size->cy = cy;
        }
        if (vex)
            *vex = x;
        return rate;
    };
    if (event->eMediaType == YQMT_VIDEO && event->ixLayer < 0)
        return give(0, 0, 0, plainExtension(0), 0);
    if (event->pActiveTake) {
        YQMEDIASTREAM* stream = Take_GetStream(event->pActiveTake, event->eMediaType);
        if (stream && stream->eType == YQMT_VIDEO && stream->Video.Format.pbi) {
            const BITMAPINFOHEADER* bi = stream->Video.Format.pbi;
            const YQVIDEOEXTENSION& x = stream->Video.Format.vex;
            // A bitmap header with a negative height describes a top-down image, so the size is
            // given as its absolute value.
            return give(YqGetPixelType(bi), bi->biWidth, bi->biHeight < 0 ? -bi->biHeight : bi->biHeight, x,
                        x.dFPS);
        }
        return give(27, 320, 240, plainExtension(15.0), 15.0);
    }
    return Project_GetVideoFormat(doc, ept, vex, size);
}

// Takes a time relative to the event's start and returns a frame number from 0 up, or -1 when the
// event is empty or has no video take.
LONGLONG Event_TimeToTakeFrame(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME time)
{
    if (event->ntLength <= 0 || !event->pActiveTake)
        return -1;
    YQREGION* take = event->pActiveTake;
    YQMEDIASTREAM* stream = Take_GetStream(take, event->eMediaType);
    if (!stream || stream->eType != YQMT_VIDEO)
        return -1;
    const NANOTIME span = take->ntStrmStart + take->ntStrmLength;
    if (span <= 0)
        return 0;  // a take without length shows its first frame
    NANOTIME p = take->ntStrmStart + time;
    // Times past the end wrap to the beginning of the stream, not to the take's start. With start
    // 20 and length 80 the span is 100, so time 90 gives 110 and then 10. With YQES_NOFRAMEWRAP it
    // is held at 99 instead.
    if (!(event->fdwState & YQES_NOFRAMEWRAP)) {
        p %= span;
        if (p < 0)
            p += span;
    }
    if (p > span - 1)
        p = span - 1;
    if (p < 0)
        p = 0;
    const double rate = Event_GetVideoFrameFormat(doc, event, nullptr, nullptr, nullptr);
    // The fraction is cut off: half a second at 25 frames per second is 12.5 and shows frame 12.
    // The result is then held to the stream's last frame.
    LONGLONG frame = (LONGLONG)((double)p / (double)YQ_NT_SECOND * rate);
    if (frame > stream->Video.cfLength - 1)
        frame = stream->Video.cfLength - 1;
    return frame < 0 ? 0 : frame;
}

// One unit is added to the event-relative time, so a time that was rounded down to just before a
// frame boundary still finds the frame that begins there.
LONGLONG Event_ProjectTimeToTakeFrame(YQPROJECT* doc, YQTRACKEVENT* event, NANOTIME time)
{
    return Event_TimeToTakeFrame(doc, event, time - event->ntStart + 1);
}

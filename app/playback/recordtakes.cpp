// recordtakes.cpp - the events that receive a recording: the take events
// made when recording starts (one undo action), the takes made from the
// closed take file (one per loop pass, with a region of each pass in the
// file's summary information), and the discarding of a take the user
// deleted.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <vector>
#include "recordinternal.h"
#include "playprefs.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/undo.h"
#include "talunk/list.h"
#include "yqfileio/fileapi.h"
#include "yqfileio/markers.h"

namespace playback {

namespace {

constexpr LONG kUndoRecord = 31;                    // the action of the take events
constexpr NANOTIME kGrowingLength = 1000000;        // an open-ended take's event starts 0.1 s long

std::vector<YQTRACKEVENT*> eventsOf(YQTRACK* track)
{
    std::vector<YQTRACKEVENT*> out;
    HYQLIST list = track ? track->hEvents : nullptr;
    for (LONG i = 0; list && i < list->count; ++i)
        if (YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(list->storage)[i])
            out.push_back(e);
    return out;
}

bool armedWithFile(YQTRACK* track)
{
    RecordFile* rf = stateOf(track);
    return rf && rf->armed && rf->open && rf->media;
}

bool isGrowing(YQTRACKEVENT* e)
{
    RecordFile* rf = e ? stateOf(e->pTrack) : nullptr;
    return rf && rf->growing == e;
}

// The take "Recording Event" on the take file, from the offset for the length.
HRESULT addTake(YQPROJECT* project, YQTRACKEVENT* e, YQMEDIA* media, NANOTIME offset, NANOTIME length,
                LPCSTR name)
{
    YQREGION templ{};
    templ.ntStrmStart = offset;
    templ.ntStrmLength = length;
    templ.pszName = const_cast<LPSTR>(name);
    return Event_CreateAndAddTake(project, e, media, &templ, 0, TRUE, TRUE);
}

// The takes of an event that name the media.
void deleteTakesOn(YQPROJECT* project, YQTRACKEVENT* e, YQMEDIA* media)
{
    for (LONG i = Event_GetTakeCount(e) - 1; i >= 0; --i) {
        YQREGION* take = Event_GetTake(e, i);
        if (take && take->pMedia == media)
            Event_DeleteTake(project, e, take);
    }
}

NANOTIME framesToTime(LONGLONG frames, DWORD rate)
{
    return rate ? (NANOTIME)((double)frames * YQ_NT_SECOND / rate + 0.5) : 0;
}

// Writes the regions into the take file's summary information.
HRESULT writeRegions(LPCSTR path, const std::vector<_yqmarker*>& regions)
{
    HYQLIST list = nullptr;
    HRESULT hr = YqList_CreateExZ(&list, (LONG)sizeof(void*), 0, 16, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
    if (FAILED(hr))
        return hr;
    for (const _yqmarker* m : regions) {
        LONG at = -1;
        hr = YqList_AllocAndInsertItem(list, m, (LONG)(YQMARKER_HEADER + strlen(m->name) + 1), -1, &at);
        if (FAILED(hr))
            break;
    }
    if (SUCCEEDED(hr)) {
        HYQFILE file = nullptr;
        hr = YqOpenFile(&file, path, YQOPEN_READWRITE);
        if (SUCCEEDED(hr) && file) {
            hr = YqSetSummaryInfo(file, list, YQSUMMARY_UPDATE | YQSUMMARY_MARKERS);
            YqCloseFile(file);
        }
    }
    YqList_Destroy(list);
    return hr;
}

}  // namespace

HRESULT createTakeEvents(YQPROJECT* project)
{
    HYQLIST tracks = Project_GetTrackList(project);
    std::vector<YQTRACK*> armed;
    bool anySelected = false;
    for (LONG i = 0; tracks && i < tracks->count; ++i) {
        YQTRACK* t = reinterpret_cast<YQTRACK**>(tracks->storage)[i];
        if (!armedWithFile(t))
            continue;
        armed.push_back(t);
        for (YQTRACKEVENT* e : eventsOf(t))
            if (e->fdwState & YQES_SELECTED)
                anySelected = true;
    }
    if (armed.empty())
        return S_OK;
    Undo_BeginAction(project, kUndoRecord);
    for (YQTRACK* t : armed) {
        RecordFile& rf = *stateOf(t);
        Undo_SaveTrack(project, nullptr, t, 1, FALSE);
        const NANOTIME start = rf.rangeStart;
        const bool bounded = rf.rangeLength >= 0;
        const NANOTIME end = bounded ? start + rf.rangeLength : YQ_NT_ENDLESS;
        bool took = false;
        if (bounded || anySelected) {
            for (YQTRACKEVENT* e : eventsOf(t)) {
                if (e->ntStart >= end || e->ntStart + e->ntLength <= start)
                    continue;
                if ((e->fdwState & YQES_LOCKED) || (anySelected ? !(e->fdwState & YQES_SELECTED) : isGrowing(e)))
                    continue;
                Event_SetStateBits(e, YQES_RECORDING, YQES_RECORDING);
                Event_SetPlayRate(e, 1.0);
                YQTRACKEVENT* inside = e;
                YQTRACKEVENT* right = nullptr;
                if (inside->ntStart < start && SUCCEEDED(Event_Split(project, inside, start, 0, FALSE, &right)) &&
                    right) {
                    Event_SetStateBits(inside, 0, YQES_RECORDING);
                    inside = right;
                }
                right = nullptr;
                if (bounded && inside->ntStart + inside->ntLength > end &&
                    SUCCEEDED(Event_Split(project, inside, end, 0, FALSE, &right)) && right)
                    Event_SetStateBits(right, 0, YQES_RECORDING);
                Event_SetStateBits(inside, YQES_RECORDING, YQES_RECORDING);
                addTake(project, inside, rf.media, inside->ntStart - start, inside->ntLength, YQ_RECORDING_TAKE_NAME);
                took = true;
            }
        }
        if (!took) {
            YQTRACKEVENT* e = nullptr;
            const NANOTIME length = bounded && rf.rangeLength > 0 ? rf.rangeLength : kGrowingLength;
            if (SUCCEEDED(Event_CreateWithLength(&e, project, t, start, length)) && e) {
                Event_SetStateBits(e, YQES_RECORDING, YQES_RECORDING);
                Event_SetPlayRate(e, 1.0);
                addTake(project, e, rf.media, 0, length, YQ_RECORDING_TAKE_NAME);
                talun::Lock l(recordLock());
                rf.created = e;
                rf.growing = bounded ? nullptr : e;
            }
        }
        Track_SetStateBits(t, YQTS_REBUILD, YQTS_REBUILD);
    }
    Project_UpdateLength(project);
    Undo_MarkChanged(project);
    return Undo_EndAction(project, FALSE);
}

HRESULT makeTakes(YQPROJECT* project, RecordFile& rf, BOOL notice)
{
    YQTRACK* track = rf.track;
    const WAVEFORMATEX take = takeFormat(rf);
    const LONGLONG frames = takeFrames(rf);
    const NANOTIME duration = framesToTime(frames, take.nSamplesPerSec);
    // Where the data starts on the timeline: the first buffer's position.
    const NANOTIME dataStart =
        rf.firstPosition >= 0 ? framesToTime(rf.firstPosition, rf.input.nSamplesPerSec) : rf.rangeStart;
    char base[MAX_PATH];
    Media_GetTitle(rf.path, base, MAX_PATH);
    const bool perPass = rf.takePerPass && rf.rangeValue && rf.rangeLength > 0;
    const LONGLONG passes = perPass ? (duration + rf.rangeLength - 1) / rf.rangeLength : 0;
    // A region of each pass in the take file.
    std::vector<_yqmarker*> regions;
    for (LONGLONG j = 0; j < passes; ++j) {
        char text[32];
        _snprintf(text, sizeof(text), "Record Take %d", (int)(j + 1));
        text[sizeof(text) - 1] = 0;
        _yqmarker* m = static_cast<_yqmarker*>(calloc(1, YQMARKER_HEADER + strlen(text) + 1));
        if (!m)
            continue;
        m->position = j * rf.rangeLength;
        m->length = duration - m->position < rf.rangeLength ? duration - m->position : rf.rangeLength;
        m->number = (DWORD)(j + 1);
        m->flags = YQMARKER_REGION;
        memcpy(m->name, text, strlen(text) + 1);
        regions.push_back(m);
    }
    for (YQTRACKEVENT* e : eventsOf(track)) {
        if (!(e->fdwState & YQES_RECORDING))
            continue;
        deleteTakesOn(project, e, rf.media);
        const NANOTIME offset = perPass ? e->ntStart - rf.rangeStart : e->ntStart - dataStart;
        if (perPass) {
            for (LONGLONG j = 0; j < passes; ++j) {
                const NANOTIME from = j * rf.rangeLength;
                const NANOTIME passLength = duration - from < rf.rangeLength ? duration - from : rf.rangeLength;
                if (offset >= passLength)
                    continue;
                const NANOTIME length = passLength - offset < e->ntLength ? passLength - offset : e->ntLength;
                char name[MAX_PATH + 16];
                if (base[0])
                    _snprintf(name, sizeof(name), "%s Take %d", base, (int)(j + 1));
                else
                    _snprintf(name, sizeof(name), "Take %d", (int)(j + 1));
                name[sizeof(name) - 1] = 0;
                addTake(project, e, rf.media, from + offset, length, name);
            }
        } else {
            if (e == rf.created && rf.rangeLength < 0) {
                NANOTIME start = e->ntStart, length = duration > 0 ? duration : 1;
                Event_SetPositionAndLength(e, &start, &length, 0, nullptr);
                e->Envelopes.length = e->ntLength;
            }
            if (notice)
                Event_SetStateBits(e, 0, YQES_SELECTED);
            if (offset < duration) {
                const NANOTIME length = duration - offset < e->ntLength ? duration - offset : e->ntLength;
                addTake(project, e, rf.media, offset > 0 ? offset : 0, length, base);
            }
        }
        Event_SetStateBits(e, YQES_RECORDED, YQES_RECORDING | YQES_RECORDED);
    }
    Track_SortEvents(track);
    if (YQMEDIASTREAM* s = Media_FindStream(rf.media, YQMT_AUDIO)) {
        s->Audio.ccLength = frames;
        s->ntLength = duration;
    }
    HRESULT hr = S_OK;
    if (!regions.empty()) {
        // The file is opened by the library for the update: the pool lets go of it first.
        Media_ReleaseReaders(rf.media);
        hr = writeRegions(rf.path, regions);
        for (_yqmarker* m : regions)
            free(m);
    }
    Track_SetStateBits(track, YQTS_REBUILD, YQTS_REBUILD);
    Project_AddRefresh(project, YQPR_EVENTBODY | YQPR_EVENTLIST | YQPR_MEDIAPOOL);
    rf.created = nullptr;
    return hr;
}

HRESULT discardTake(YQPROJECT* project, RecordFile& rf)
{
    for (YQTRACKEVENT* e : eventsOf(rf.track)) {
        if (!(e->fdwState & YQES_RECORDING))
            continue;
        if (e == rf.created) {
            Event_Delete(project, e, TRUE);
            continue;
        }
        deleteTakesOn(project, e, rf.media);
        if (Event_GetTakeCount(e) > 0)
            Event_SelectTake(project, e, 0);
        Event_SetStateBits(e, 0, YQES_RECORDING | YQES_RECORDED);
    }
    rf.created = nullptr;
    Track_SetStateBits(rf.track, YQTS_REBUILD, YQTS_REBUILD);
    return S_OK;
}

}  // namespace playback

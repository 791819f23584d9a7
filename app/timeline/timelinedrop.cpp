// timelinedrop.cpp - placing dropped and opened media files in a project:
// across tracks, across time or as takes, audio on audio tracks, video on
// the Video Ruler, audio and video of one file grouped.  UI thread
// (timelinedrop.h).
#include <string.h>
#include "timelinedrop.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/results.h"
#include "talun/trackview.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "yqfileio.h"

namespace {

template <typename T> T* itemAt(HYQLIST list, LONG i) { return reinterpret_cast<T**>(list->storage)[i]; }
LONG countOf(HYQLIST list) { return list ? list->count : 0; }

YQTRACK* trackAt(YQPROJECT* doc, LONG index)
{
    HYQLIST tracks = Project_GetTrackList(doc);
    return index >= 0 && index < countOf(tracks) ? itemAt<YQTRACK>(tracks, index) : nullptr;
}

constexpr LONG kPrefShowVideoRuler = 10093;  // the Tracks window shows the ruler's lane

NANOTIME stillLength() { return Prefs_Time(TLDROP_PREF_STILLLENGTH, 50000000LL); }

bool isStill(const YQMEDIASTREAM* s) { return s && s->eType == YQMT_VIDEO && s->Video.cfLength == 1; }

bool knownType(LONG type) { return type == YQMT_AUDIO || type == YQMT_VIDEO; }

// Whether a request is a media file; a request not classified yet is
// classified from the file's bytes first.
bool isMedia(tOPENREQUEST* r)
{
    if (r->eKind == YQOPEN_UNCLASSIFIED) {
        LONG kind = YQOPEN_UNKNOWN;
        r->hrClassify = FileOpen_Classify(r->szPath, &kind, r);
        r->eKind = SUCCEEDED(r->hrClassify) ? kind : YQOPEN_UNKNOWN;
        if (FAILED(r->hrClassify))
            YqErrorHandler_DetailsAddString(r->hrClassify, "%s", r->szPath);
    }
    const LONG kind = r->eKind;
    return kind == YQOPEN_MEDIA || kind == YQOPEN_AUDIO || kind == YQOPEN_VIDEO || kind == YQOPEN_AUDIOVIDEO;
}

HRESULT noStream(const YQMEDIA* media)
{
    YqErrorHandler_DetailsAddString(YQ_E_WRONGSTREAM, "%s", media ? media->szFilePath : "");
    return YQ_E_WRONGSTREAM;
}

bool rulerEmpty(YQPROJECT* doc)
{
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    return ruler && countOf(ruler->hEvents) == 0;
}

// A file's video that the occupied Video Ruler cannot take: the user is
// told which file the ruler shows and how to show this one instead.
HRESULT rulerTaken(YQPROJECT* doc, const YQMEDIA* media)
{
    YQTRACKEVENT* shown = nullptr;
    const char* showing = "";
    if (Project_GetVideoRulerFirstEvent(doc, &shown) && shown && shown->pActiveTake && shown->pActiveTake->pMedia)
        showing = YqGetFileNamePtr(shown->pActiveTake->pMedia->szFilePath);
    char format[256] = "";
    YqLoadString(App_GetLanguage(), TLDROP_IDS_RULERTAKEN, format, sizeof(format));
    if (format[0])
        YqErrorHandler_DetailsAddString(YQ_E_RULERTAKEN, format, YqGetFileNamePtr(media->szFilePath), showing);
    return YQ_E_RULERTAKEN;
}

bool hasRegion(const tOPENREQUEST* r) { return r && (r->fdwFlags & YQOPENF_RANGE) && r->llLength > 0; }

// The take over the request's region (or the whole file), named after the
// region or the file.
struct TakeTemplate {
    YQREGION take{};
    char name[MAX_PATH] = "";
    TakeTemplate(YQMEDIA* media, const tOPENREQUEST* request)
    {
        take.ntStrmStart = hasRegion(request) ? request->llStart : 0;
        take.ntStrmLength = hasRegion(request) ? request->llLength : -1;
        Media_GetSummaryText(media, take.ntStrmStart, take.ntStrmLength, name, sizeof(name));
        take.pszName = name;
    }
};

// Opens the request's file into the pool.  A file that cannot be read is
// left out of the pool and reported.
HRESULT addToPool(YQPROJECT* doc, const tOPENREQUEST* request, YQMEDIA** media)
{
    *media = nullptr;
    const HRESULT hr = MediaPool_AddFile(doc, request->szPath, nullptr, media);
    if (hr == YQ_S_MEDIAOFFLINE || (SUCCEEDED(hr) && (!*media || countOf((*media)->hStreams) == 0))) {
        // Offline: the file library could not read a file that is there
        // (damaged, or of a shape it refuses), or the file is not there.
        const bool there = GetFileAttributesA(request->szPath) != INVALID_FILE_ATTRIBUTES;
        const HRESULT failed = YQ_S_MEDIAOFFLINE == hr ? (there ? YQ_E_READ : YQ_E_CANTOPEN) : YQ_E_WRONGSTREAM;
        if (hr == YQ_S_MEDIAOFFLINE)
            MediaPool_RemoveFile(doc, request->szPath);
        YqErrorHandler_DetailsAddString(failed, "%s", request->szPath);
        *media = nullptr;
        return failed;
    }
    if (FAILED(hr)) {
        YqErrorHandler_DetailsAddString(hr, "%s", request->szPath);
        *media = nullptr;
    }
    return hr;
}

void join(YQPROJECT* doc, YQEVENTGROUP* group, YQTRACKEVENT* event)
{
    if (group && event)
        Group_AddEvent(doc, group, event);
}

YQEVENTGROUP* newGroup(YQPROJECT* doc, const TakeTemplate& t)
{
    YQEVENTGROUP* group = nullptr;
    Group_Create(&group, doc, Project_GetGroupList(doc), -1, t.name);
    return group;
}

// A file outside the tracks with one stream.
HRESULT addSingleStream(YQPROJECT* doc, YQMEDIA* media, const TakeTemplate& t, NANOTIME time, YQTRACKEVENT** out)
{
    YQMEDIASTREAM* s = itemAt<YQMEDIASTREAM>(media->hStreams, 0);
    if (s->eType == YQMT_AUDIO)
        return TimelineDrop_AddEvent(doc, nullptr, -1, time, &t.take, media, YQMT_AUDIO, out);
    if (s->eType == YQMT_VIDEO) {
        if (!rulerEmpty(doc))
            return rulerTaken(doc, media);
        return TimelineDrop_AddEvent(doc, Project_GetVideoRulerTrack(doc), -1, time, &t.take, media, YQMT_VIDEO,
                                     out);
    }
    return noStream(media);
}

// A file of several streams outside the tracks: the video on an empty
// Video Ruler with the audio on a new top track, grouped; else the audio
// on a new track at the end.
HRESULT addAudioVideo(YQPROJECT* doc, YQMEDIA* media, const TakeTemplate& t, NANOTIME time, BOOL audioOnly,
                      YQTRACKEVENT** out)
{
    YQEVENTGROUP* group = nullptr;
    YQTRACKEVENT* video = nullptr;
    HRESULT hr = S_OK;
    if (!audioOnly && Media_FindStream(media, YQMT_VIDEO) && rulerEmpty(doc)) {
        hr = TimelineDrop_AddEvent(doc, Project_GetVideoRulerTrack(doc), -1, time, &t.take, media, YQMT_VIDEO,
                                   &video);
        if (video) {
            group = newGroup(doc, t);
            join(doc, group, video);
        }
    } else if (!audioOnly && Media_FindStream(media, YQMT_VIDEO)) {
        hr = rulerTaken(doc, media);
    }
    if (!Media_FindStream(media, YQMT_AUDIO)) {
        *out = video;
        return video ? hr : noStream(media);
    }
    YQTRACKEVENT* audio = nullptr;
    const HRESULT ha = TimelineDrop_AddEvent(doc, nullptr, (video || audioOnly) ? 0 : -1, time, &t.take, media,
                                             YQMT_AUDIO, &audio);
    join(doc, group, audio);
    *out = audio ? audio : video;
    return FAILED(ha) ? ha : hr;
}

// A file dropped on a track row.
HRESULT addToTrack(YQPROJECT* doc, YQMEDIA* media, const TakeTemplate& t, LONG index, NANOTIME time,
                   BOOL audioOnly, YQTRACKEVENT** out)
{
    const LONG streams = countOf(media->hStreams);
    if (streams == 1) {
        const LONG type = itemAt<YQMEDIASTREAM>(media->hStreams, 0)->eType;
        if (type == YQMT_AUDIO)
            return TimelineDrop_AddEvent(doc, trackAt(doc, index), index, time, &t.take, media, YQMT_AUDIO, out);
        return type == YQMT_VIDEO ? 1 : noStream(media);
    }
    YQEVENTGROUP* group = audioOnly ? nullptr : newGroup(doc, t);
    YQTRACKEVENT* audio = nullptr;
    HRESULT hr = S_OK;
    if (Media_FindStream(media, YQMT_AUDIO)) {
        hr = TimelineDrop_AddEvent(doc, trackAt(doc, index), index, time, &t.take, media, YQMT_AUDIO, &audio);
        join(doc, group, audio);
    }
    YQTRACKEVENT* video = nullptr;
    if (!audioOnly && Media_FindStream(media, YQMT_VIDEO) && rulerEmpty(doc)) {
        const HRESULT hv = TimelineDrop_AddEvent(doc, Project_GetVideoRulerTrack(doc), -1, time, &t.take, media,
                                                 YQMT_VIDEO, &video);
        join(doc, group, video);
        if (SUCCEEDED(hr))
            hr = hv;
    } else if (!audioOnly && Media_FindStream(media, YQMT_VIDEO) && SUCCEEDED(hr)) {
        hr = rulerTaken(doc, media);
    }
    if (group && countOf(group->hMembers) < 2)
        Group_DeleteIfSmall(doc, group);
    *out = audio ? audio : video;
    return hr;
}

// The media's video on the Video Ruler at a time, in place of the ruler's
// event (the ruler holds at most one).
HRESULT putOnRuler(YQPROJECT* doc, YQMEDIA* media, const TakeTemplate& t, NANOTIME at, YQTRACKEVENT** out)
{
    *out = nullptr;
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    if (!ruler)
        return E_FAIL;
    if (!Media_FindStream(media, YQMT_VIDEO))
        return noStream(media);
    if (countOf(ruler->hEvents) > 0) {
        Undo_BeginAction(doc, TLDROP_UNDO_ADDVIDEOEVENT);
        Undo_SaveTrack(doc, nullptr, ruler, 1, FALSE);
        const HRESULT hd = Track_DeleteAllEvents(doc, ruler);
        if (FAILED(hd)) {
            Undo_EndAction(doc, FALSE);
            return hd;
        }
        Undo_MarkChanged(doc);
        Undo_EndAction(doc, FALSE);
    }
    return TimelineDrop_AddEvent(doc, ruler, -1, at, &t.take, media, YQMT_VIDEO, out);
}

// "Replace Current Event": the first file with pictures takes the Video
// Ruler's place (at the ruler event's start when the drop hit it), and the
// sound of every file goes onto new tracks outside the others.
HRESULT replaceRulerEvent(YQPROJECT* doc, HYQLIST requests, const tDROPTARGET* target)
{
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    NANOTIME at = target->time;
    if (ruler && countOf(ruler->hEvents) > 0 && target->hitEvent)
        at = itemAt<YQTRACKEVENT>(ruler->hEvents, 0)->ntStart;
    HRESULT result = S_OK;
    for (LONG i = 0; i < countOf(requests); ++i) {
        tOPENREQUEST* r = FileOpen_GetRequest(requests, i);
        if (!r || !isMedia(r) || r->eKind == YQOPEN_AUDIO)
            continue;
        YQMEDIA* media = nullptr;
        HRESULT hr = addToPool(doc, r, &media);
        if (SUCCEEDED(hr) && !Media_FindStream(media, YQMT_VIDEO))
            continue;
        if (SUCCEEDED(hr)) {
            const TakeTemplate t(media, r);
            YQTRACKEVENT* v = nullptr;
            hr = putOnRuler(doc, media, t, at, &v);
        }
        if (FAILED(hr))
            result = hr;
        break;
    }
    tDROPTARGET outside = *target;
    outside.hitCode = TLDROP_HIT_OUTSIDE;
    outside.hitEvent = nullptr;
    const HRESULT ha = TimelineDrop_AddFiles(doc, requests, &outside, FALSE, TRUE);
    return FAILED(ha) ? ha : result;
}

// A file dropped on the Video Ruler's lane: its video there (at the ruler
// event's start when the drop hit it), its audio on a new top track.
HRESULT addToVideoRulerTime(YQPROJECT* doc, YQMEDIA* media, const TakeTemplate& t, const tDROPTARGET* target,
                            YQTRACKEVENT** out)
{
    YQTRACK* ruler = Project_GetVideoRulerTrack(doc);
    NANOTIME at = target->time;
    if (ruler && countOf(ruler->hEvents) > 0 && target->hitEvent)
        at = itemAt<YQTRACKEVENT>(ruler->hEvents, 0)->ntStart;
    const LONG streams = countOf(media->hStreams);
    YQMEDIASTREAM* video = Media_FindStream(media, YQMT_VIDEO);
    if (streams == 1 && !video)
        return 1;
    YQTRACKEVENT* v = nullptr;
    HRESULT hr = putOnRuler(doc, media, t, at, &v);
    *out = v;
    if (streams == 1 || FAILED(hr) || !Media_FindStream(media, YQMT_AUDIO))
        return hr;
    YQEVENTGROUP* group = newGroup(doc, t);
    join(doc, group, v);
    YQTRACKEVENT* audio = nullptr;
    hr = TimelineDrop_AddEvent(doc, nullptr, 0, v ? v->ntStart : at, &t.take, media, YQMT_AUDIO, &audio);
    join(doc, group, audio);
    return hr;
}

// The length the next file across time starts after.
NANOTIME placedLength(YQMEDIA* media, const TakeTemplate& t)
{
    if (t.take.ntStrmLength > 0)
        return t.take.ntStrmLength;
    YQMEDIASTREAM* first = countOf(media->hStreams) ? itemAt<YQMEDIASTREAM>(media->hStreams, 0) : nullptr;
    if (!first)
        return 0;
    return isStill(first) ? stillLength() : first->ntLength;
}

}  // namespace

HRESULT TimelineDrop_AddEvent(YQPROJECT* doc, YQTRACK* track, LONG index, NANOTIME time, const YQREGION* take,
                              YQMEDIA* media, LONG mediaType, YQTRACKEVENT** out)
{
    if (out)
        *out = nullptr;
    if (!doc || !media || !take)
        return E_INVALIDARG;
    YQMEDIASTREAM* stream = knownType(mediaType) ? Media_FindStream(media, mediaType) : nullptr;
    if (!stream)
        return noStream(media);
    const bool newTrack =
        !track || (track->eMediaType != mediaType && track->eMediaType != YQMT_NONE && countOf(track->hEvents) > 0);
    HRESULT hr;
    if (newTrack) {
        Undo_BeginAction(doc, TLDROP_UNDO_ADDTRACK);
        track = nullptr;
        hr = Project_AddTrack(&track, doc, mediaType, index, nullptr);
        if (SUCCEEDED(hr))
            Undo_SaveTrack(doc, nullptr, track, 9, FALSE);
    } else {
        Undo_BeginAction(doc, mediaType == YQMT_AUDIO ? TLDROP_UNDO_ADDEVENT : TLDROP_UNDO_ADDVIDEOEVENT);
        hr = Undo_SaveTrack(doc, nullptr, track, 1, FALSE);
    }
    YQTRACKEVENT* e = nullptr;
    if (SUCCEEDED(hr))
        hr = Event_Create(&e, doc, track, mediaType, time < 0 ? 0 : time, nullptr);
    if (SUCCEEDED(hr)) {
        YQREGION t = *take;
        if (t.ntStrmStart < 0)
            t.ntStrmStart = 0;
        if (t.ntStrmLength < 0) {
            const NANOTIME rest = stream->ntLength - t.ntStrmStart;
            t.ntStrmLength = rest > 0 ? rest : 0;
        }
        hr = Event_CreateAndAddTake(doc, e, media, &t, 0, TRUE, TRUE);
        if (SUCCEEDED(hr) && isStill(stream)) {
            const NANOTIME still = stillLength();
            Project_Lock(doc, TRUE);
            e->ntLength = still;
            e->Envelopes.length = still;
            Project_Unlock(doc, TRUE);
        }
    }
    if (FAILED(hr)) {
        // Nothing of a failed placement stays behind.
        if (e)
            Event_Delete(doc, e, FALSE);
        if (newTrack && track)
            Project_DeleteTrack(doc, track, TRUE);
        Undo_EndAction(doc, FALSE);
        YqErrorHandler_DetailsAddString(hr, "%s", media->szFilePath);
        return hr;
    }
    Undo_MarkChanged(doc);
    Undo_EndAction(doc, FALSE);
    Project_UpdateLength(doc);
    // The project's picture follows the ruler's new event, and the preview shows it.
    if (track == Project_GetVideoRulerTrack(doc) && countOf(track->hEvents) == 1)
        VideoPreview_AdoptEventFormat(doc, e);
    if (track == Project_GetVideoRulerTrack(doc) && !Prefs_Long(kPrefShowVideoRuler, FALSE)) {
        // Media put on the ruler show its lane again (hidden by its menu).
        Prefs_WriteLong(kPrefShowVideoRuler, TRUE);
        if (tTRACKVIEW* view = MainFrame_GetTracksView())
            TrackView_Relayout(view);
    }
    if (out)
        *out = e;
    return S_OK;
}

HRESULT TimelineDrop_AddFile(YQPROJECT* doc, YQMEDIA* media, const tOPENREQUEST* request,
                             const tDROPTARGET* target, BOOL audioOnly, NANOTIME* placed, YQTRACKEVENT** event)
{
    YQTRACKEVENT* e = nullptr;
    if (event)
        *event = nullptr;
    if (placed)
        *placed = 0;
    if (!doc || !media || !target)
        return E_INVALIDARG;
    if (countOf(media->hStreams) == 0)
        return noStream(media);
    const TakeTemplate t(media, request);
    HRESULT hr;
    // The Video Ruler's lane has no track index of its own: a drop there
    // is told by its pane (a drop sent outside the tracks from the lane,
    // the sound of "Replace Current Event", is not on the lane).
    const bool onLane = target->pane == TLDROP_PANE_VIDEORULER && target->hitCode != TLDROP_HIT_OUTSIDE;
    if (onLane) {
        hr = addToVideoRulerTime(doc, media, t, target, &e);
    } else if (target->hitCode == TLDROP_HIT_OUTSIDE || target->trackIndex < 0) {
        // Audio only: a file of video alone has nothing to place.
        const bool videoAlone = countOf(media->hStreams) == 1 && !Media_FindStream(media, YQMT_AUDIO) &&
                                Media_FindStream(media, YQMT_VIDEO);
        hr = countOf(media->hStreams) != 1 ? addAudioVideo(doc, media, t, target->time, audioOnly, &e)
             : audioOnly && videoAlone     ? 1
                                           : addSingleStream(doc, media, t, target->time, &e);
    } else if (target->pane == TLDROP_PANE_DATA) {
        hr = addToTrack(doc, media, t, target->trackIndex, target->time, audioOnly, &e);
    } else {
        return 1;
    }
    if (placed)
        *placed = placedLength(media, t);
    if (event)
        *event = e;
    return hr;
}

HRESULT TimelineDrop_AddFiles(YQPROJECT* doc, HYQLIST requests, const tDROPTARGET* target, BOOL acrossTime,
                              BOOL audioOnly)
{
    if (!doc || !target)
        return E_INVALIDARG;
    tDROPTARGET at = *target;
    HRESULT result = S_OK;
    for (LONG i = 0; i < countOf(requests); ++i) {
        tOPENREQUEST* r = FileOpen_GetRequest(requests, i);
        if (!r || !isMedia(r))
            continue;
        YQMEDIA* media = nullptr;
        HRESULT hr = addToPool(doc, r, &media);
        if (FAILED(hr)) {
            result = hr;
            continue;
        }
        NANOTIME length = 0;
        YQTRACKEVENT* placed = nullptr;
        hr = TimelineDrop_AddFile(doc, media, r, &at, audioOnly, &length, &placed);
        if (FAILED(hr))
            result = hr;
        // The next file: on the next track, or on this one where this one ends.
        const LONG placedIndex = placed && placed->pTrack ? Project_GetTrackIndex(doc, placed->pTrack) : -1;
        if (acrossTime) {
            at.time += length;
            if (placedIndex >= 0 && placed->eMediaType == YQMT_AUDIO) {
                at.trackIndex = placedIndex;
                at.hitCode = TLDROP_HIT_TRACK;
                at.pane = TLDROP_PANE_DATA;
            }
        } else if (at.hitCode != TLDROP_HIT_OUTSIDE) {
            at.trackIndex = (placedIndex >= 0 && placed->eMediaType == YQMT_AUDIO ? placedIndex : at.trackIndex) + 1;
        }
    }
    return result;
}

HRESULT TimelineDrop_AddAsTakes(YQPROJECT* doc, HYQLIST requests, const tDROPTARGET* target)
{
    if (!doc || !target)
        return E_INVALIDARG;
    struct File {
        const tOPENREQUEST* request;
        YQMEDIA* media;
    };
    File files[64];
    LONG n = 0;
    HRESULT result = S_OK;
    bool typeHasStreams[2] = {false, false};  // audio, video
    for (LONG i = 0; i < countOf(requests) && n < (LONG)(sizeof(files) / sizeof(files[0])); ++i) {
        tOPENREQUEST* r = FileOpen_GetRequest(requests, i);
        if (!r || !isMedia(r))
            continue;
        YQMEDIA* media = nullptr;
        const HRESULT hr = addToPool(doc, r, &media);
        if (FAILED(hr)) {
            result = hr;
            continue;
        }
        files[n++] = {r, media};
        typeHasStreams[0] = typeHasStreams[0] || Media_FindStream(media, YQMT_AUDIO);
        typeHasStreams[1] = typeHasStreams[1] || Media_FindStream(media, YQMT_VIDEO);
    }
    // The event of each media type that receives the takes.
    YQTRACKEVENT* events[2] = {nullptr, nullptr};
    bool created[2] = {false, false};
    const LONG types[2] = {YQMT_AUDIO, YQMT_VIDEO};
    YQTRACK* hitTrack = nullptr;
    if (target->hitCode == TLDROP_HIT_EVENT && target->hitEvent) {
        const LONG k = target->hitEvent->eMediaType == YQMT_VIDEO ? 1 : 0;
        if (typeHasStreams[k])
            events[k] = target->hitEvent;
        hitTrack = target->hitEvent->pTrack;
    } else if (target->hitCode == TLDROP_HIT_ROW) {
        hitTrack = trackAt(doc, target->trackIndex);
    }
    // The first file of each type makes the event with its take.
    for (LONG f = 0; f < n; ++f) {
        for (int k = 0; k < 2; ++k) {
            if (events[k] || !Media_FindStream(files[f].media, types[k]))
                continue;
            YQTRACK* track = nullptr;
            LONG index = -1;
            if (hitTrack && (hitTrack->eMediaType == types[k] || hitTrack->eMediaType == YQMT_NONE)) {
                track = hitTrack;
            } else if (types[k] == YQMT_VIDEO && hitTrack) {
                // Video without a video track at the point: not taken.
                continue;
            }
            const TakeTemplate t(files[f].media, files[f].request);
            const HRESULT hr = TimelineDrop_AddEvent(doc, track, index, target->time, &t.take, files[f].media,
                                                     types[k], &events[k]);
            if (FAILED(hr))
                return hr;
            created[k] = true;
        }
    }
    // Every further take of a type is appended and made active.
    for (int k = 0; k < 2; ++k) {
        YQTRACKEVENT* e = events[k];
        if (!e)
            continue;
        bool first = created[k];
        for (LONG f = 0; f < n; ++f) {
            YQMEDIASTREAM* s = Media_FindStream(files[f].media, types[k]);
            if (!s)
                continue;
            if (first) {
                first = false;  // this file's take made the event
                continue;
            }
            TakeTemplate t(files[f].media, files[f].request);
            if (t.take.ntStrmLength < 0) {
                const NANOTIME rest = isStill(s) ? stillLength() : s->ntLength - t.take.ntStrmStart;
                if (rest < 0)
                    continue;
                t.take.ntStrmLength = rest;
            }
            Undo_BeginEventAction(doc, TLDROP_UNDO_ADDTAKE);
            Undo_SaveEvent(doc, e, 2);
            const HRESULT hr = Event_CreateAndAddTake(doc, e, files[f].media, &t.take, 0, TRUE, TRUE);
            if (FAILED(hr)) {
                Undo_EndEventAction(doc, FALSE, FALSE);
                YqErrorHandler_DetailsAddString(hr, "%s", files[f].media->szFilePath);
                return hr;
            }
            Undo_MarkEventActionChanged(doc);
            Undo_EndEventAction(doc, FALSE, FALSE);
        }
    }
    Project_UpdateLength(doc);
    return result;
}

HRESULT TimelineDrop_Drop(YQPROJECT* doc, HYQLIST requests, UINT command, LONG mode, const tDROPTARGET* target)
{
    switch (command) {
    case TLDROP_CMD_ACROSSTRACKS:
        return TimelineDrop_AddFiles(doc, requests, target, FALSE, FALSE);
    case TLDROP_CMD_ACROSSTIME:
        return TimelineDrop_AddFiles(doc, requests, target, TRUE, FALSE);
    case TLDROP_CMD_ASTAKES:
        return TimelineDrop_AddAsTakes(doc, requests, target);
    case TLDROP_CMD_AUDIOONLY:
    case TLDROP_CMD_AUDIOVIDEO:
        return TimelineDrop_AddFiles(doc, requests, target, mode != TLDROP_ACROSSTRACKS,
                                     command == TLDROP_CMD_AUDIOONLY);
    case TLDROP_CMD_REPLACE:
        return replaceRulerEvent(doc, requests, target);
    default:
        return E_INVALIDARG;
    }
}

HRESULT TimelineDrop_ProbeFile(LPCSTR path, NANOTIME* audioLength, NANOTIME* videoLength)
{
    if (audioLength)
        *audioLength = 0;
    if (videoLength)
        *videoLength = 0;
    if (!path || !*path)
        return E_INVALIDARG;
    HYQFILE file = nullptr;
    HRESULT hr = YqOpenFile(&file, path, YQOPEN_INFO);
    if (FAILED(hr))
        return hr;
    YQFILEINFO info{};
    hr = YqGetOpenFileInfo(file, &info);
    for (LONG i = 0; SUCCEEDED(hr) && i < info.streamCount; ++i) {
        YQSTREAMINFO stream{};
        if (FAILED(YqGetStreamInfo(file, i, &stream, YQFILEINFO_SCALARS)))
            continue;
        // The first stream of each kind; a single frame lasts the still length.
        if (stream.kind == YQSTREAM_AUDIO && audioLength && !*audioLength)
            *audioLength = stream.length;
        if (stream.kind == YQSTREAM_VIDEO && videoLength && !*videoLength)
            *videoLength = stream.frameCount == 1 ? stillLength() : stream.length;
        YqFreeStreamInfo(&stream);
    }
    YqFreeFileInfo(&info);
    YqCloseFile(file);
    return hr;
}

HRESULT TimelineDrop_OpenFiles(const tOPENREQUEST* request)
{
    if (!request || !request->szPath[0])
        return E_INVALIDARG;
    YQPROJECT* doc = App_GetCurrentProject();
    if (!doc)
        return E_FAIL;
    // At the selection's start, else the cursor; at 0 without the Tracks window.
    HTRACKVIEW view = MainFrame_GetTracksView();
    NANOTIME at = 0;
    if (view) {
        NANOTIME start = 0, length = 0;
        at = TrackView_GetSelection(view, &start, &length) ? start : TrackView_GetCursor(view);
    }
    YQMEDIA* media = nullptr;
    HRESULT hr = addToPool(doc, request, &media);
    if (FAILED(hr))
        return hr;
    tDROPTARGET target{TLDROP_PANE_DATA, TLDROP_HIT_OUTSIDE, -1, at < 0 ? 0 : at, nullptr};
    hr = TimelineDrop_AddFile(doc, media, request, &target, FALSE, nullptr, nullptr);
    return FAILED(hr) ? hr : S_OK;
}

void TimelineDrop_InstallOpenHandler(void)
{
    YQOPENHANDLERS handlers;
    FileOpen_GetHandlers(&handlers);
    handlers.placeMedia = [](const tOPENREQUEST* request, DWORD) -> HRESULT { return TimelineDrop_OpenFiles(request); };
    FileOpen_SetHandlers(&handlers);
}

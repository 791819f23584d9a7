// projstreamevent.cpp - the project stream's event records: the event, its
// video part, its takes, the event groups, and the envelope sets and
// envelopes of events and tracks.
#include <vector>
#include "projstreaminternal.h"
#include "talun/mediapool.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"

using namespace project;

namespace {

// Stands in for a track index in a group member when the event lies on the video ruler, which
// doc->hTracks does not index. As a LONG it is negative, so it cannot collide with a real index.
const DWORD kRulerTrackIndex = 0x80000000u;

// Gate for media types that come from the stream. YQMT_NONE is not in the list, so an event record
// carrying it is refused.
bool knownEventType(LONG type)
{
    return type == YQMT_AUDIO || type == YQMT_VIDEO || type == YQMT_MIDI || type == YQMT_TEXT;
}

// The 112-byte record in the current layout.
void upgradeEvent(const EventRecordOld& o, EventRecord* r, const YQFADE& current)
{
    // Built in a local and copied out at the end. cbRecord stays the older length, so n describes
    // where the data came from, not the size of the layout it now has.
    EventRecord n{};
    n.cbRecord = o.cbRecord;
    n.fdwState = o.fdwState;
    n.eMediaType = o.eMediaType;
    n.ntStart = o.ntStart;
    n.ntLength = o.ntLength;
    n.ixActiveTake = o.ixActiveTake;
    n.cbName = o.cbName;
    // The older record has only part of a fade. Starting from the current one keeps the fields it
    // cannot supply; the lines below then overwrite the ones it can, and clear the state flags.
    n.Fade = current;
    n.Fade.fdwState = 0;
    n.Fade.dGain = o.dGain;
    n.Fade.flNormalizeGain = 1.0f;
    n.Fade.ntIn = o.ntIn;
    n.Fade.ntOut = o.ntOut;
    n.Fade.iCurveIn = o.iCurveIn;
    n.Fade.iCurveOut = o.iCurveOut;
    // The older layout has no crossfade curves, so they are derived from the plain ones: curve 1
    // stays 1, and any other value is negated, so 2 gives -2 and 0 stays 0.
    n.Fade.iCurveCrossIn = o.iCurveIn == 1 ? 1 : -o.iCurveIn;
    n.Fade.iCurveCrossOut = o.iCurveOut == 1 ? 1 : -o.iCurveOut;
    n.dRate = o.dRate;
    n.ntSnapOffset = o.ntSnapOffset;
    n.ixLayer = o.ixLayer;
    n.iColor = o.iColor;
    n.nGroup = o.nGroup;
    *r = n;
}

// The take's media as an index in the project's pool, reached through event, track and project. If
// any link is missing the result is -1. The reader of the 48-byte form finds its media by path and
// does not use this index.
LONG poolIndex(YQREGION* take)
{
    YQTRACKEVENT* event = take->pEvent;
    YQPROJECT* doc = event && event->pTrack ? event->pTrack->pProject : nullptr;
    return doc && take->pMedia ? findPtr(doc->hMediaPool, take->pMedia) : -1;
}

// Counts the envelopes that EnvelopeSet_Persist writes. Its test on type 6 must stay the same as
// the one in that loop, or the stored count would disagree with the records after it and the
// reader would lose its place.
LONG envelopeCount(const tENVELOPESET* set)
{
    LONG n = 0;
    for (LONG i = 0; i < count(set->envelopes); ++i)
        n += at<tENVELOPE>(set->envelopes, i)->envType != 6;
    return n;
}

}  // namespace

// ---- the event (kind 37) ----
HRESULT Event_Persist(YQTRACKEVENT* event, IStream* stream, BOOL fDeep)
{
    YQPROJECT* doc = docOf(event);
    EventRecord r{};
    r.cbRecord = sizeof(r);
    // Masked so that run-time state bits do not reach the stream; the fade's flags get the same
    // treatment below.
    r.fdwState = event->fdwState & YQES_STORED;
    r.eMediaType = event->eMediaType;
    r.ntStart = event->ntStart;
    r.ntLength = event->ntLength;
    r.ixActiveTake = Event_GetActiveTakeIndex(event);
    r.cbName = ProjStream_TextBytes(event->pszName);
    r.Fade = event->Fade;
    r.Fade.fdwState &= YQFS_AUTOXFADE | YQFS_SAVEDIN | YQFS_TRANSIENT;
    r.dRate = event->dRate;
    r.ntSnapOffset = event->ntSnapOffset;
    r.ixLayer = event->ixLayer;
    r.iColor = event->iColor;
    // The stored group number is the index plus one, which leaves 0 to mean no group: the group at
    // index 2 is stored as 3. An event without a project or with a group the project does not list
    // is stored as ungrouped.
    const LONG group = doc && event->pGroup ? Project_FindGroup(doc, event->pGroup) : -1;
    r.nGroup = group >= 0 ? (DWORD)group + 1 : 0;
    HRESULT hr = write(stream, &r, sizeof(r));
    if (SUCCEEDED(hr))
        hr = ProjStream_WriteText(stream, event->pszName, r.cbName);
    if (FAILED(hr) || !fDeep)
        return hr;
    const LONG takes = Event_GetTakeCount(event);
    hr = writeDword(stream, (DWORD)takes);
    for (LONG i = 0; SUCCEEDED(hr) && i < takes; ++i)
        hr = Take_Persist(Event_GetTake(event, i), stream, TRUE);
    if (SUCCEEDED(hr))
        hr = EnvelopeSet_Persist(&event->Envelopes, stream, TRUE);
    if (SUCCEEDED(hr) && event->eMediaType == YQMT_VIDEO)
        hr = EventVideo_Persist(event, stream, TRUE);
    return hr;
}

// Reads an event over the one at index in the track, or creates a new one when there is none
// there. The record, its media type and the name are all read and checked before the project is
// touched, so a failure in those leaves an existing event as it was.
HRESULT ProjStream_ReadEvent(YQPROJECT* doc, YQTRACK* track, LONG index, IStream* stream, BOOL fDeep,
                             YQTRACKEVENT** out, LONG* storedActive)
{
    if (out)
        *out = nullptr;
    static const DWORD kLengths[] = {YQREC_EVENT, YQREC_EVENT_OLD};
    EventRecord r{};
    DWORD cb = 0;
    HRESULT hr = readRecord(stream, &r, kLengths, 2, &cb);
    if (FAILED(hr))
        return hr;
    // Looked up before the upgrade because the older record needs this event's fade to fill in
    // what it lacks; without an event a zeroed fade with gain 1 serves.
    YQTRACKEVENT* existing = at<YQTRACKEVENT>(track->hEvents, index);
    if (cb == YQREC_EVENT_OLD) {
        EventRecordOld old;
        // The bytes were read into the larger buffer but follow the older offsets (nGroup at 104,
        // not 120), so they are copied out before upgradeEvent overwrites r.
        memcpy(&old, &r, sizeof(old));
        YQFADE current{};
        current.dGain = 1.0f;
        if (existing)
            current = existing->Fade;
        upgradeEvent(old, &r, current);
    }
    // An event of another media type than its track's would be read into
    // the wrong part of the track.
    if (!knownEventType(r.eMediaType) || (track->eMediaType != YQMT_NONE && track->eMediaType != r.eMediaType))
        return YQ_E_READ;
    LPSTR name = nullptr;
    hr = readTextString(stream, r.cbName, YQ_EVENT_NAME_MAX, &name);
    if (FAILED(hr))
        return hr;

    // Held until the function returns, so the takes, envelopes and video part are read under it
    // too. ProjStream_ReadTake locks the same document again meanwhile, so the lock has to allow
    // nesting on one thread.
    Exclusive lock(doc);
    YQTRACKEVENT* event = existing;
    if (event) {
        // The event block itself is reused: its contents are released and set up afresh in place,
        // so pointers to the event stay valid across the read.
        Event_Free(doc, track, event);
        reinitEvent(event, doc, track, r.eMediaType, r.ntStart, index);
        hr = Event_SetName(doc, track, event, name);
    } else {
        hr = Event_Create(&event, doc, track, r.eMediaType, r.ntStart, name);
    }
    // Released before hr is tested, so the success and failure paths both free the text that
    // readTextString allocated.
    free(name);
    if (FAILED(hr))
        return hr;
    // The record keeps the low 16 bits of the state word.  The quick-fade
    // bit above them is the event's own, set for audio and MIDI events when
    // they are made: an event read back keeps it, so that its later splits
    // and trims get their quick fades as a new event's do.
    event->fdwState = cb == YQREC_EVENT ? (r.fdwState & YQES_STORED) | (event->fdwState & YQES_QUICKFADES) : r.fdwState;
    event->ntStart = r.ntStart;
    // A negative length becomes 0. This must precede Fade_Clamp, which fits the fades to the
    // length just set.
    event->ntLength = r.ntLength > 0 ? r.ntLength : 0;
    event->Fade = r.Fade;
    Fade_Clamp(&event->Fade, event->ntLength);
    Event_SetPlayRate(event, r.dRate);
    event->ntSnapOffset = r.ntSnapOffset;
    event->ixLayer = r.ixLayer;
    event->iColor = r.iColor;
    // The envelope set keeps its own copy of the event's start and length. The start has to be set
    // here, since ProjStream_ReadEnvelopeSet does not take one from its record.
    event->Envelopes.startTime = event->ntStart;
    event->Envelopes.length = event->ntLength;
    // The start time may have changed or the event may be new, so its place in the track's list is
    // settled again. The index passed in may not be its index afterwards.
    resort(track, event);
    flagTrack(track);
    refresh(doc, YQPR_EVENTLIST | YQPR_EVENTBODY);
    // A group number that addresses no group leaves the event ungrouped.
    if (r.nGroup && r.nGroup <= (DWORD)count(doc->hGroups))
        Group_AddEvent(doc, at<YQEVENTGROUP>(doc->hGroups, (LONG)r.nGroup - 1), event);
    // Both results are handed over before the children are read, so a caller can receive an event
    // even when a take or envelope then fails.
    if (out)
        *out = event;
    if (storedActive)
        *storedActive = r.ixActiveTake;
    if (!fDeep)
        return S_OK;

    DWORD takes = 0;
    // The smaller of the two take forms, 40 bytes, is the least a take can occupy, so a count of 3
    // needs at least 120 bytes left in the stream.
    hr = readCount(stream, &takes, YQREC_TAKE_FILE);
    // The stored active index is matched against the loop counter, so the take is activated as it
    // is added. An index outside the count activates none of them through this argument.
    for (DWORD i = 0; SUCCEEDED(hr) && i < takes; ++i)
        hr = ProjStream_ReadTake(doc, event, stream, (LONG)i == r.ixActiveTake, nullptr);
    if (SUCCEEDED(hr))
        hr = ProjStream_ReadEnvelopeSet(&event->Envelopes, event, stream, TRUE);
    if (SUCCEEDED(hr) && event->eMediaType == YQMT_VIDEO)
        hr = ProjStream_ReadEventVideo(event, stream, TRUE);
    return FAILED(hr) ? hr : S_OK;
}

// ---- the video part of an event (kind 39) ----
HRESULT EventVideo_Persist(YQTRACKEVENT* event, IStream* stream, BOOL fDeep)
{
    if (event->eMediaType != YQMT_VIDEO)
        return E_INVALIDARG;
    EventVideoRecord r{};
    r.cbRecord = sizeof(r);
    r.fdwVideo = event->Video.fdwVideo;
    r.dZoomX = event->Video.dZoomX;
    r.dZoomY = event->Video.dZoomY;
    memcpy(r.aColors, event->Video.aColors, sizeof(r.aColors));
    HRESULT hr = write(stream, &r, sizeof(r));
    if (FAILED(hr) || !fDeep)
        return hr;
    hr = writeFxList(event->Video.hEffects, stream);
    if (SUCCEEDED(hr))
        hr = VideoMotion_Write(&event->Video.PanCrop, stream, TRUE);
    return hr;
}

// Reads over the video part of an event that already exists and is video; others are refused
// before a byte is consumed. A shallow read changes the fixed fields alone and keeps the effects
// and pan/crop.
HRESULT ProjStream_ReadEventVideo(YQTRACKEVENT* event, IStream* stream, BOOL fDeep)
{
    if (event->eMediaType != YQMT_VIDEO)
        return E_INVALIDARG;
    static const DWORD kLengths[] = {YQREC_EVENTVIDEO};
    EventVideoRecord r{};
    HRESULT hr = readRecord(stream, &r, kLengths, 1, nullptr);
    if (FAILED(hr))
        return hr;
    event->Video.fdwVideo = r.fdwVideo;
    event->Video.dZoomX = r.dZoomX;
    event->Video.dZoomY = r.dZoomY;
    memcpy(event->Video.aColors, r.aColors, sizeof(r.aColors));
    refresh(docOf(event), YQPR_EVENTBODY);
    if (!fDeep)
        return S_OK;
    // The list read replaces the event's own, lanes and all (as a track's).
    EnvelopeSet_RemoveEffectEnvelopes(&event->Envelopes);
    destroyVideoFxList(&event->Video.hEffects);
    hr = readFxList(event, YQKIND_VIDEOFX, stream);
    if (SUCCEEDED(hr))
        hr = VideoMotion_Read(stream, TRUE, &event->Video.PanCrop, event);
    return hr;
}

// ---- takes (kind 16 and the project file's form) ----
HRESULT Take_Persist(YQREGION* take, IStream* stream, BOOL fDeep)
{
    (void)fDeep;
    if (!take)
        return E_INVALIDARG;
    YQMEDIA* media = take->pMedia;
    TakeRecord r{};
    r.cbRecord = YQREC_TAKE;
    r.ixMedia = poolIndex(take);
    r.ixStream = take->ixStream;
    r.ntStrmStart = take->ntStrmStart;
    r.ntStrmLength = take->ntStrmLength;
    r.cbName = ProjStream_TextBytes(take->pszName);
    r.cbPath = media ? ProjStream_TextBytes(media->szFilePath) : 0;
    r.cbAltText = media ? ProjStream_TextBytes(media->pszAltText) : 0;
    HRESULT hr = write(stream, &r, YQREC_TAKE);
    if (SUCCEEDED(hr))
        hr = ProjStream_WriteText(stream, take->pszName, r.cbName);
    if (SUCCEEDED(hr))
        hr = ProjStream_WriteText(stream, media ? media->szFilePath : nullptr, r.cbPath);
    if (SUCCEEDED(hr))
        hr = ProjStream_WriteText(stream, media ? media->pszAltText : nullptr, r.cbAltText);
    return hr;
}

// Writes the 40-byte form, which names its media by save number and carries no path. The media's
// nSaveNumber must therefore be assigned before this runs. The record is the front part of
// TakeRecord, so its path size goes out as 0.
HRESULT Take_PersistFileForm(YQREGION* take, IStream* stream)
{
    if (!take)
        return E_INVALIDARG;
    TakeRecord r{};
    r.cbRecord = YQREC_TAKE_FILE;
    r.ixMedia = take->pMedia ? take->pMedia->nSaveNumber : -1;
    r.ixStream = take->ixStream;
    r.ntStrmStart = take->ntStrmStart;
    r.ntStrmLength = take->ntStrmLength;
    r.cbName = ProjStream_TextBytes(take->pszName);
    HRESULT hr = write(stream, &r, YQREC_TAKE_FILE);
    if (SUCCEEDED(hr))
        hr = ProjStream_WriteText(stream, take->pszName, r.cbName);
    return hr;
}

// Reads either take form, told apart by record length, and adds the take to the event. All bytes
// are consumed and the media is resolved before the take is created.
HRESULT ProjStream_ReadTake(YQPROJECT* doc, YQTRACKEVENT* event, IStream* stream, BOOL fActivate, YQREGION** out)
{
    if (out)
        *out = nullptr;
    static const DWORD kLengths[] = {YQREC_TAKE, YQREC_TAKE_FILE};
    TakeRecord r{};
    DWORD cb = 0;
    HRESULT hr = readRecord(stream, &r, kLengths, 2, &cb);
    if (FAILED(hr))
        return hr;
    char name[YQ_EVENT_NAME_MAX + 1];
    hr = ProjStream_ReadText(stream, name, sizeof(name), r.cbName);
    if (FAILED(hr))
        return hr;
    YQMEDIA* media = nullptr;
    if (cb == YQREC_TAKE) {
        char path[MAX_PATH], alt[MAX_PATH];
        hr = ProjStream_ReadText(stream, path, MAX_PATH, r.cbPath);
        if (SUCCEEDED(hr))
            hr = ProjStream_ReadText(stream, alt, MAX_PATH, r.cbAltText);
        if (FAILED(hr))
            return hr;
        if (!path[0])
            return YQ_E_READ;  // a take always has media
        // Media already in the pool under this path is shared; only a path the pool does not know
        // adds a file, with the alternative text passed on when there is one.
        if (MediaPool_FindByPath(doc, path, &media) != S_OK) {
            hr = MediaPool_AddFile(doc, path, alt[0] ? alt : nullptr, &media);
            if (FAILED(hr))
                return hr;
        }
    } else {
        // The file form names its media by save number: the pool entry that
        // the media record of that number became.
        media = at<YQMEDIA>(doc->hMediaPool, r.ixMedia);
    }
    if (!media)
        return YQ_E_READ;
    YQREGION templ{};
    templ.ntStrmStart = r.ntStrmStart;
    templ.ntStrmLength = r.ntStrmLength;
    // templ points into the local name buffer, so it is good only for the Take_Create call below.
    // An empty name is passed as null.
    templ.pszName = name[0] ? name : nullptr;
    Exclusive lock(doc);
    YQREGION* take = nullptr;
    hr = Take_Create(event, media, &templ, r.ixStream, &take);
    if (SUCCEEDED(hr)) {
        hr = Event_AddTake(doc, event, take, TRUE, fActivate);
        if (FAILED(hr)) {
            // The event did not accept the take, so it is freed here and out receives null.
            Take_Free(take);
            take = nullptr;
        }
    }
    if (out)
        *out = take;
    return FAILED(hr) ? hr : S_OK;
}

// ---- event groups (kind 42) ----
HRESULT Group_Persist(YQPROJECT* doc, YQEVENTGROUP* group, IStream* stream, BOOL fDeep)
{
    GroupRecord r{};
    r.cbRecord = sizeof(r);
    r.cbName = ProjStream_TextBytes(group->pszName);
    HRESULT hr = write(stream, &r, sizeof(r));
    if (SUCCEEDED(hr))
        hr = ProjStream_WriteText(stream, group->pszName, r.cbName);
    if (FAILED(hr) || !fDeep)
        return hr;
    const LONG n = count(group->hMembers);
    hr = writeDword(stream, (DWORD)n);
    for (LONG i = 0; SUCCEEDED(hr) && i < n; ++i) {
        YQTRACKEVENT* event = at<YQTRACKEVENT>(group->hMembers, i);
        YQTRACK* track = event->pTrack;
        GroupMember m{};
        if (track && doc && track == doc->pVideoRuler)
            m.ixTrack = kRulerTrackIndex;
        else
            m.ixTrack = (DWORD)(doc && track ? findPtr(doc->hTracks, track) : -1);
        m.eMediaType = (DWORD)(track ? track->eMediaType : event->eMediaType);
        m.ixEvent = (DWORD)(track ? findPtr(track->hEvents, event) : -1);
        hr = write(stream, &m, sizeof(m));
        if (SUCCEEDED(hr))
            hr = Event_Persist(event, stream, TRUE);
    }
    return hr;
}

HRESULT ProjStream_ReadGroup(YQPROJECT* doc, LONG index, IStream* stream, BOOL fDeep, YQEVENTGROUP** out)
{
    if (out)
        *out = nullptr;
    static const DWORD kLengths[] = {YQREC_GROUP};
    GroupRecord r{};
    HRESULT hr = readRecord(stream, &r, kLengths, 1, nullptr);
    if (FAILED(hr))
        return hr;
    char name[YQ_TRACK_NAME_MAX + 1];
    hr = ProjStream_ReadText(stream, name, sizeof(name), r.cbName);
    if (FAILED(hr))
        return hr;
    YQEVENTGROUP* group = nullptr;
    hr = Group_Create(&group, doc, nullptr, index, name);
    if (FAILED(hr))
        return hr;
    if (out)
        *out = group;
    if (!fDeep)
        return S_OK;
    DWORD n = 0;
    // The least a member can take is its 12-byte locator plus the older 112-byte event record, 124
    // bytes in all.
    hr = readCount(stream, &n, sizeof(GroupMember) + YQREC_EVENT_OLD);
    for (DWORD i = 0; SUCCEEDED(hr) && i < n; ++i) {
        GroupMember m{};
        hr = read(stream, &m, sizeof(m));
        if (FAILED(hr))
            break;
        Exclusive lock(doc);
        YQTRACK* track = m.ixTrack == kRulerTrackIndex ? doc->pVideoRuler : at<YQTRACK>(doc->hTracks, (LONG)m.ixTrack);
        if (!track) {
            // A member of a track the project does not have is read into a
            // scratch track, so the next member reads in place; it leaves
            // the group with the scratch track.
            YQTRACK* scratch = nullptr;
            // An unknown type makes the scratch track YQMT_NONE, which ProjStream_ReadEvent lets
            // hold an event of any known type.
            const LONG type = knownEventType((LONG)m.eMediaType) ? (LONG)m.eMediaType : YQMT_NONE;
            hr = Track_Create(&scratch, doc, type, nullptr, -1, nullptr);
            if (SUCCEEDED(hr))
                hr = ProjStream_ReadEvent(doc, scratch, 0, stream, TRUE, nullptr, nullptr);
            Track_Free(doc, scratch);
            continue;
        }
        YQTRACKEVENT* event = nullptr;
        hr = ProjStream_ReadEvent(doc, track, (LONG)m.ixEvent, stream, TRUE, &event, nullptr);
        // The event's own record may already have put it in a group through its group number; only
        // one still ungrouped is added here. This runs before hr is tested by the loop, so an
        // event whose children failed still joins.
        if (event && !event->pGroup)
            Group_AddEvent(doc, group, event);
    }
    return FAILED(hr) ? hr : S_OK;
}

// ---- envelope sets (kind 65) and envelopes (kind 64) ----
HRESULT EnvelopeSet_Persist(tENVELOPESET* set, IStream* stream, BOOL fDeep)
{
    EnvelopeSetRecord r{};
    r.cbRecord = sizeof(r);
    // The start is written as 0 and not read back; the owner's reader sets it from the owner's
    // position.
    r.ntStart = 0;
    r.ntLength = set->length;
    r.rcLane = set->laneRect;
    r.alState[0] = set->currentEnvelope;
    r.alState[1] = set->hotEnvelope;
    r.alState[2] = set->selStart;
    r.alState[3] = (LONG)set->selCount;
    HRESULT hr = write(stream, &r, sizeof(r));
    if (FAILED(hr) || !fDeep)
        return hr;
    hr = writeDword(stream, (DWORD)envelopeCount(set));
    for (LONG i = 0; SUCCEEDED(hr) && i < count(set->envelopes); ++i) {
        tENVELOPE* envelope = at<tENVELOPE>(set->envelopes, i);
        if (envelope->envType != 6)
            hr = Envelope_Persist(envelope, stream);
    }
    return hr;
}

// Restores the set's fields and ties it to owner. A shallow read leaves its envelopes alone; a
// deep one replaces them, but only after the count has passed its check against the stream.
HRESULT ProjStream_ReadEnvelopeSet(tENVELOPESET* set, void* owner, IStream* stream, BOOL fDeep)
{
    static const DWORD kLengths[] = {YQREC_ENVELOPESET};
    EnvelopeSetRecord r{};
    HRESULT hr = readRecord(stream, &r, kLengths, 1, nullptr);
    if (FAILED(hr))
        return hr;
    set->setTag = YQTAG_ENVELOPESET;
    set->length = r.ntLength;
    set->laneRect = r.rcLane;
    set->currentEnvelope = r.alState[0];
    set->hotEnvelope = r.alState[1];
    set->selStart = r.alState[2];
    set->selCount = (DWORD)r.alState[3];
    set->owner = owner;
    if (!fDeep)
        return S_OK;
    DWORD n = 0;
    hr = readCount(stream, &n, YQREC_ENVELOPE);
    if (FAILED(hr))
        return hr;
    // The envelopes read replace the set's own.
    EnvelopeSet_DestroyAll(set);
    for (DWORD i = 0; SUCCEEDED(hr) && i < n; ++i)
        hr = ProjStream_ReadEnvelope(set, -1, stream);
    return FAILED(hr) ? hr : S_OK;
}

// The first point travels inside the 48-byte record and the rest follow as an array, so 3 points
// take 48 + 2 * 16 = 80 bytes. An envelope without points has no stored form and fails before
// anything is written.
HRESULT Envelope_Persist(tENVELOPE* envelope, IStream* stream)
{
    const LONG points = count(envelope->points);
    if (points < 1)
        return E_UNEXPECTED;
    const tENVPOINT* p = reinterpret_cast<const tENVPOINT*>(envelope->points->storage);
    EnvelopeRecord r{};
    r.cbRecord = sizeof(r);
    r.fdwFlags = envelope->envFlags;
    r.key = envelope->key;
    // Copied as raw 4-byte patterns, so no numeric conversion alters the values; the reader hands
    // the same words to Envelope_Create.
    memcpy(&r.adwWords[0], &envelope->minValue, 4);
    memcpy(&r.adwWords[1], &envelope->maxValue, 4);
    memcpy(&r.adwWords[2], &envelope->defaultValue, 4);
    r.cPoints = (DWORD)points;
    r.First = p[0];
    HRESULT hr = write(stream, &r, sizeof(r));
    if (SUCCEEDED(hr))
        hr = write(stream, p + 1, (ULONG)(points - 1) * (ULONG)sizeof(tENVPOINT));
    return hr;
}

// Returns S_OK when the envelope joined the set and 1 when the set did not take it. Since 1 is
// still a success code, ProjStream_ReadEnvelopeSet goes on to the next envelope.
HRESULT ProjStream_ReadEnvelope(tENVELOPESET* set, LONG index, IStream* stream)
{
    static const DWORD kLengths[] = {YQREC_ENVELOPE};
    EnvelopeRecord r{};
    HRESULT hr = readRecord(stream, &r, kLengths, 1, nullptr);
    if (FAILED(hr))
        return hr;
    // Also guards the subtraction below: with a count of 0, cPoints - 1 would wrap to a huge
    // unsigned number.
    if (r.cPoints < 1)
        return YQ_E_READ;
    hr = checkRoom(stream, r.cPoints - 1, sizeof(tENVPOINT));
    if (FAILED(hr))
        return hr;
    // Points are read in steps, so a count the stream cannot tell the end
    // of still allocates no more than the points that arrive.
    std::vector<tENVPOINT> points(1, r.First);
    // With cPoints at 10000, 9999 points remain after the first and arrive in steps of 4096, 4096
    // and 1807.
    for (DWORD left = r.cPoints - 1; left > 0;) {
        const DWORD step = left < 4096 ? left : 4096;
        const size_t have = points.size();
        points.resize(have + step);
        hr = read(stream, &points[have], step * (ULONG)sizeof(tENVPOINT));
        if (FAILED(hr))
            return hr;
        left -= step;
    }
    tENVELOPE* envelope = nullptr;
    hr = Envelope_Create(&envelope, r.adwWords[0], r.adwWords[1], r.adwWords[2], r.key, (LONG)points.size(),
                         points.data());
    if (FAILED(hr))
        return hr;
    envelope->envFlags = r.fdwFlags;
    hr = Envelope_AddToSet(set, envelope, index);
    if (hr != S_OK)
        Envelope_Free(envelope);  // the set holds that key already, or refused it
    return FAILED(hr) ? hr : (hr == S_OK ? S_OK : 1);
}

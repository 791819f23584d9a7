// projstreamtrack.cpp - the project stream's track records: the track, its
// audio part with the effect chain entries, and its video part with the
// video effect lists and the pan/crop record.
#include <vector>
#include "projstreaminternal.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"

using namespace project;

namespace {

// The switches of a track header that its stored record brings back in place.
constexpr DWORD kHeaderSwitches = YQTS_SOLO | YQTS_MUTE | YQTS_NOTNUMBERED | YQTS_KEPT;

// Largest signed 64-bit value. ProjStream_ReadVideoFx hands it on as the lane length for a track's
// effects, since a track has no length of its own; an event's effects use the event's length.
const NANOTIME kTrackLaneLength = 0x7FFFFFFFFFFFFFFFLL;
const DWORD kMaxBlob = 64u << 20;  // a chain entry's state is far smaller

// ProjStream_ReadTrack asks this before it touches the project, so a record with another type
// value fails the read and changes nothing.
bool knownMediaType(LONG type)
{
    return type == YQMT_NONE || type == YQMT_AUDIO || type == YQMT_VIDEO || type == YQMT_MIDI || type == YQMT_TEXT;
}

}  // namespace

namespace project {

// The count goes first because readFxList takes it as its loop limit. The first effect that fails
// to write ends the list, leaving fewer effects behind the count than it states.
HRESULT writeFxList(HYQLIST list, IStream* s)
{
    HRESULT hr = writeDword(s, (DWORD)count(list));
    for (LONG i = 0; SUCCEEDED(hr) && i < count(list); ++i)
        hr = VideoFx_Persist(at<void>(list, i), s, TRUE);
    return hr;
}

// Adds to the owner's list that kind selects and does not empty it first; a caller that wants to
// replace the effects has to destroy the old list beforehand, as ProjStream_ReadTrackVideo does.
HRESULT readFxList(void* owner, LONG kind, IStream* s)
{
    DWORD n = 0;
    HRESULT hr = readCount(s, &n, 4);
    for (DWORD i = 0; SUCCEEDED(hr) && i < n; ++i)
        hr = ProjStream_ReadVideoFx(owner, kind, s, TRUE);
    return hr;
}

}  // namespace project

// ---- the track (kind 32) ----
HRESULT Track_Persist(YQTRACK* track, IStream* stream, BOOL fDeep, BOOL fRuler)
{
    TrackRecord r{};
    r.cbRecord = sizeof(r);
    // Arming is not stored, so a track made anew from this record does not come back armed.
    r.fdwState = track->fdwState & ~YQTS_ARMED;
    r.cvSize = track->cvSize;
    r.eMediaType = track->eMediaType;
    // The same byte count sits in the header and limits the text written behind it; the reader
    // learns the name's length only from here.
    r.cbName = ProjStream_TextBytes(track->pszName);
    r.ixColor = track->ixColor;
    r.fRuler = fRuler ? 1 : 0;
    HRESULT hr = write(stream, &r, sizeof(r));
    if (SUCCEEDED(hr))
        hr = ProjStream_WriteText(stream, track->pszName, r.cbName);
    // The depth is not stored in the record. Writer and reader must be called with the same fDeep,
    // or the reader stops too early or takes following data for events.
    if (FAILED(hr) || !fDeep)
        return hr;
    hr = writeDword(stream, (DWORD)count(track->hEvents));
    for (LONG i = 0; SUCCEEDED(hr) && i < count(track->hEvents); ++i)
        hr = Event_Persist(at<YQTRACKEVENT>(track->hEvents, i), stream, TRUE);
    if (SUCCEEDED(hr))
        hr = EnvelopeSet_Persist(&track->Envelopes, stream, TRUE);
    // The media type in the header tells the reader which part follows. A track that is neither
    // audio nor video ends after its envelopes.
    if (SUCCEEDED(hr) && track->eMediaType == YQMT_AUDIO)
        hr = TrackAudio_Persist(track, stream, TRUE);
    if (SUCCEEDED(hr) && track->eMediaType == YQMT_VIDEO)
        hr = TrackVideo_Persist(track, stream, TRUE);
    return hr;
}

// Finds the track in one of three ways: the project's video ruler, the track already at index when
// fInPlace is set, or a newly inserted one. It then applies the header and, if deep, reads events,
// envelopes and the media part in the order Track_Persist wrote them.
HRESULT ProjStream_ReadTrack(YQPROJECT* doc, BOOL fInPlace, LONG index, IStream* stream, BOOL fDeep,
                             YQTRACK** out)
{
    if (out)
        *out = nullptr;
    static const DWORD kLengths[] = {YQREC_TRACK, YQREC_TRACK_OLD};
    TrackRecord r{};
    DWORD cb = 0;
    HRESULT hr = readRecord(stream, &r, kLengths, 2, &cb);
    if (FAILED(hr))
        return hr;
    // The shorter, older record has no ruler flag, so such a track is taken as an ordinary one.
    if (cb < YQREC_TRACK)
        r.fRuler = 0;
    // Only 0 and 1 are valid: a stored 2 ends here with E_UNEXPECTED, while an unknown media type
    // or a ruler that is not video gives YQ_E_READ below.
    if (r.fRuler > 1)
        return E_UNEXPECTED;
    if (!knownMediaType(r.eMediaType) || (r.fRuler && r.eMediaType != YQMT_VIDEO))
        return YQ_E_READ;
    // The name is read before the lock is taken and the project changed, so a stream that ends
    // inside it leaves the project as it was.
    LPSTR name = nullptr;
    hr = readTextString(stream, r.cbName, YQ_TRACK_NAME_MAX, &name);
    if (FAILED(hr))
        return hr;

    // Held until the function returns, deep part included. The audio and video readers take the
    // project's lock again inside it, so it has to allow nested entry by the same thread.
    Exclusive lock(doc);
    YQTRACK* track = nullptr;
    bool fresh = false;
    // A project has one ruler, so an existing one is reused; fInPlace and index play no part here.
    if (r.fRuler) {
        track = doc->pVideoRuler;
        if (!track) {
            hr = Project_InsertTrack(&track, doc, YQMT_VIDEO, nullptr, -1, "Video Ruler");
            if (SUCCEEDED(hr)) {
                track->nNumber = YQ_TRACK_RULER;
                track->ixTrack = YQ_TRACK_RULER;
                doc->pVideoRuler = track;
            } else {
                Track_Free(doc, track);
                track = nullptr;
            }
        }
        if (track)
            track->fdwState |= YQTS_VIDEORULERREF;
    } else if (fInPlace && (track = at<YQTRACK>(doc->hTracks, index)) != nullptr) {
        // The types must match because the deep part below is chosen by the track's type, not the
        // record's. If no track exists at index, control goes to the insert branch instead.
        if (track->eMediaType != r.eMediaType)
            hr = YQ_E_READ;
        else
            hr = Track_SetName(doc, track, name);
        // The header's own switches come back with it: solo, mute, hidden, locked.
        if (SUCCEEDED(hr))
            hr = Track_SetStateBits(track, r.fdwState, kHeaderSwitches);
    } else {
        // Its chain is what the stream or file holds: the plug-ins a new
        // track starts with are not made.
        hr = insertTrack(&track, doc, r.eMediaType, doc->hTracks, index, name, false);
        // A failed insert can still hand back a track that is already in the list. It is taken out
        // before it is freed, so that the list keeps no dangling pointer.
        if (FAILED(hr) && track) {
            LONG at = findPtr(doc->hTracks, track);
            if (at >= 0)
                deleteAt(doc->hTracks, at);
            Track_Free(doc, track);
            track = nullptr;
        }
        fresh = track != nullptr;
    }
    free(name);
    if (FAILED(hr))
        return hr;
    // Only a new track takes the whole stored state and its size. One read in place gets just the
    // header switches, and the ruler gets neither.
    if (fresh) {
        track->fdwState = r.fdwState | YQTS_REBUILD;
        track->cvSize = r.cvSize;
        Project_RenumberTracks(doc);
    }
    track->ixColor = r.ixColor;
    refresh(doc, YQPR_TRACKLIST | YQPR_TRACKSTATE | YQPR_TRACKNAME);
    // Set before the deep part is read, so a caller can receive a failure code together with a
    // track that is already in the project.
    if (out)
        *out = track;
    if (!fDeep)
        return S_OK;

    DWORD events = 0;
    hr = readCount(stream, &events, YQREC_EVENT_OLD);
    for (DWORD i = 0; SUCCEEDED(hr) && i < events; ++i)
        hr = ProjStream_ReadEvent(doc, track, (LONG)i, stream, TRUE, nullptr, nullptr);
    if (SUCCEEDED(hr))
        hr = ProjStream_ReadEnvelopeSet(&track->Envelopes, track, stream, TRUE);
    if (SUCCEEDED(hr) && track->eMediaType == YQMT_AUDIO)
        hr = ProjStream_ReadTrackAudio(track, stream, TRUE);
    if (SUCCEEDED(hr) && track->eMediaType == YQMT_VIDEO)
        hr = ProjStream_ReadTrackVideo(track, stream, TRUE);
    return hr;
}

// ---- the audio part (kind 33) and the chain entries (kind 43) ----
HRESULT TrackAudio_Persist(YQTRACK* track, IStream* stream, BOOL fDeep)
{
    if (track->eMediaType != YQMT_AUDIO)
        return E_INVALIDARG;
    const YQTRACKAUDIO& a = track->Audio;
    TrackAudioRecord r{};
    r.cbRecord = sizeof(r);
    r.ixIn = a.ixIn;
    r.ixOut = a.ixOut;
    r.flLevel = a.flLevel;
    memcpy(r.adwMix, a.adwMix, sizeof(a.adwMix));
    memcpy(r.aFxSends, a.aFxSends, sizeof(r.aFxSends));
    memcpy(r.aBusSends, a.aBusSends, sizeof(r.aBusSends));
    r.lMixLast = a.lMixLast;
    r.lSecond = a.lSecond;
    HRESULT hr = write(stream, &r, sizeof(r));
    if (FAILED(hr) || !fDeep)
        return hr;
    const LONG n = TrackChain_GetCount(track);
    // A negative count is stored as 0, and the loop below then writes nothing.
    hr = writeDword(stream, (DWORD)(n > 0 ? n : 0));
    // An entry without a record makes ChainEntry_Persist return E_INVALIDARG, which ends the write
    // rather than leaving a hole the stored count would not show.
    for (LONG i = 0; SUCCEEDED(hr) && i < n; ++i)
        hr = ChainEntry_Persist(TrackChain_GetEntryRecord(track, i), stream);
    return hr;
}

HRESULT ProjStream_ReadTrackAudio(YQTRACK* track, IStream* stream, BOOL fDeep)
{
    if (track->eMediaType != YQMT_AUDIO)
        return E_INVALIDARG;
    static const DWORD kLengths[] = {YQREC_TRACKAUDIO, YQREC_TRACKAUDIO_OLD};
    TrackAudioRecord r{};
    r.lSecond = track->Audio.lSecond;  // the older record lacks it
    HRESULT hr = readRecord(stream, &r, kLengths, 2, nullptr);
    if (FAILED(hr))
        return hr;
    {
        // Covers only the copying of the fields; the chain below is read after this scope ends.
        Exclusive lock(track->pProject);
        YQTRACKAUDIO& a = track->Audio;
        a.dwKindTag = YQTAG_TRACKAUDIO;
        a.ixIn = r.ixIn;
        // The output indexes the 26 bus render lists.
        a.ixOut = r.ixOut >= 0 && r.ixOut < YQ_BUSES ? r.ixOut : 0;
        a.flLevel = r.flLevel;
        memcpy(a.adwMix, r.adwMix, sizeof(a.adwMix));
        memcpy(a.aFxSends, r.aFxSends, sizeof(a.aFxSends));
        memcpy(a.aBusSends, r.aBusSends, sizeof(a.aBusSends));
        a.lMixLast = r.lMixLast;
        a.lSecond = r.lSecond;
        flagTrack(track);
    }
    if (!fDeep)
        return S_OK;
    // The count is read before the old chain is freed, so a count that cannot be read leaves the
    // present chain in place.
    DWORD n = 0;
    hr = readCount(stream, &n, YQREC_FXENTRY);
    if (SUCCEEDED(hr))
        hr = TrackChain_FreeChain(track);
    if (SUCCEEDED(hr))
        hr = TrackChain_EnsureChain(track);
    // Index -1 appends, which keeps the stored order. The first entry that fails ends the loop.
    for (DWORD i = 0; SUCCEEDED(hr) && i < n; ++i)
        hr = ProjStream_ReadChainEntry(track, -1, stream, nullptr, 0);
    // An entry may return a success code other than S_OK; that is folded into S_OK here.
    return FAILED(hr) ? hr : S_OK;
}

HRESULT ChainEntry_Persist(const YQCHAINENTRY* entry, IStream* stream)
{
    if (!entry)
        return E_INVALIDARG;
    HGLOBAL blob = nullptr;
    FxEntryRecord r{};
    r.cbRecord = sizeof(r);
    // Fills in the blob and its size, so it must run before the record that carries the size is
    // written.
    HRESULT hr = TrackChain_SaveEntry(entry, &blob, &r.cbBlob);
    if (FAILED(hr))
        return hr;
    hr = write(stream, &r, sizeof(r));
    if (SUCCEEDED(hr) && r.cbBlob) {
        const void* p = GlobalLock(blob);
        hr = p ? write(stream, p, r.cbBlob) : E_OUTOFMEMORY;
        GlobalUnlock(blob);
    }
    GlobalFree(blob);
    return hr;
}

// Either reloads the entry already at index, or builds a new one, appends it and moves it to
// index. A negative index skips the lookup and leaves the new entry last.
HRESULT ProjStream_ReadChainEntry(YQTRACK* track, LONG index, IStream* stream, LPSTR name, DWORD cbName)
{
    if (track->eMediaType != YQMT_AUDIO)
        return E_INVALIDARG;
    static const DWORD kLengths[] = {YQREC_FXENTRY};
    FxEntryRecord r{};
    HRESULT hr = readRecord(stream, &r, kLengths, 1, nullptr);
    // The size comes from the stream, so it is checked before the buffer is made: more than
    // 67,108,864 bytes gives YQ_E_READ.
    if (SUCCEEDED(hr) && r.cbBlob > kMaxBlob)
        hr = YQ_E_READ;
    if (SUCCEEDED(hr))
        hr = checkRoom(stream, r.cbBlob, 1);
    if (FAILED(hr))
        return hr;
    // At least one byte, so that data() is a real pointer even for an entry with no state.
    std::vector<BYTE> blob(r.cbBlob ? r.cbBlob : 1);
    hr = read(stream, blob.data(), r.cbBlob);
    if (FAILED(hr))
        return hr;
    char scratch[MAX_PATH];
    // The caller's buffer is used only if it has both an address and a size. It is emptied at
    // once, so it holds a valid string even when loading fails.
    LPSTR nameOut = name && cbName ? name : scratch;
    const DWORD nameSize = name && cbName ? cbName : (DWORD)sizeof(scratch);
    nameOut[0] = 0;

    YQCHAINENTRY* existing = index >= 0 ? TrackChain_GetEntryRecord(track, index) : nullptr;
    if (existing) {
        hr = TrackChain_LoadEntry(existing, blob.data(), r.cbBlob, nameOut, nameSize, TRUE);
        if (FAILED(hr))
            return YQ_E_PLUGINNOTCREATED;
        // A reused plug-in keeps its entry's flags, but a stored entry read
        // back in place (an undo step) brings its bypass switch with it.
        DWORD head[3] = {};
        // The third word holds the flags, and they count only when the first is 0. A head of 0, x,
        // YQFX_BYPASSED turns bypass on; a blob under 12 bytes leaves the switch alone.
        if (r.cbBlob >= sizeof(head)) {
            memcpy(head, blob.data(), sizeof(head));
            if (head[0] == 0)
                TrackChain_SetBypass(track, index, (head[2] & YQFX_BYPASSED) != 0);
        }
        return hr;
    }
    YQCHAINENTRY entry{};
    hr = TrackChain_LoadEntry(&entry, blob.data(), r.cbBlob, nameOut, nameSize, FALSE);
    // A load that reports success but yields no pProcess counts as a failure too.
    if (FAILED(hr) || !entry.pProcess) {
        // A half-built entry is discarded.
        TrackChain_ClearEntry(&entry);
        return YQ_E_PLUGINNOTCREATED;
    }
    // Kept because hr is reused below; the caller gets the loader's own success code at the end.
    const HRESULT loaded = hr;
    hr = TrackChain_AppendEntry(track->pProject, track, &entry);
    if (FAILED(hr))
        return hr;
    // With three entries and index 1, the new one lands at 3 and is moved to 1. With index 3 or
    // more it is already in place.
    const LONG last = TrackChain_GetCount(track) - 1;
    if (index >= 0 && index < last)
        hr = TrackChain_MoveRange(track, last, index);
    return FAILED(hr) ? hr : loaded;
}

// ---- the video part of a track (kind 34) ----
HRESULT TrackVideo_Persist(YQTRACK* track, IStream* stream, BOOL fDeep)
{
    if (track->eMediaType != YQMT_VIDEO)
        return E_INVALIDARG;
    const YQTRACKVIDEO& v = track->Video;
    TrackVideoRecord r{};
    r.cbRecord = sizeof(r);
    r.ixIn = v.ixIn;
    r.ixOut = v.ixOut;
    r.fdwVideo = v.fdwVideo;
    memcpy(r.aColors, v.aColors, sizeof(r.aColors));
    HRESULT hr = write(stream, &r, sizeof(r));
    if (FAILED(hr) || !fDeep)
        return hr;
    // The first list, the second list, then pan/crop: ProjStream_ReadTrackVideo relies on this
    // order, as nothing in between names the parts.
    hr = writeFxList(v.hEffects[0], stream);
    if (SUCCEEDED(hr))
        hr = writeFxList(v.hEffects[1], stream);
    if (SUCCEEDED(hr))
        hr = VideoMotion_Write(&track->Video.PanCrop, stream, TRUE);
    return hr;
}

HRESULT ProjStream_ReadTrackVideo(YQTRACK* track, IStream* stream, BOOL fDeep)
{
    if (track->eMediaType != YQMT_VIDEO)
        return E_INVALIDARG;
    static const DWORD kLengths[] = {YQREC_TRACKVIDEO};
    TrackVideoRecord r{};
    HRESULT hr = readRecord(stream, &r, kLengths, 1, nullptr);
    if (FAILED(hr))
        return hr;
    YQTRACKVIDEO& v = track->Video;
    {
        Exclusive lock(track->pProject);
        v.dwKindTag = YQTAG_TRACKVIDEO;
        v.ixIn = r.ixIn;
        v.ixOut = r.ixOut;
        v.fdwVideo = r.fdwVideo;
        memcpy(v.aColors, r.aColors, sizeof(v.aColors));
        refresh(track->pProject, YQPR_TRACKSTATE);
    }
    // A shallow read leaves the effects, their lanes and pan/crop untouched.
    if (!fDeep)
        return S_OK;
    // The lists read replace the track's own, and their keyframe lanes go
    // with them: the effects read bring theirs back under their new cookies.
    EnvelopeSet_RemoveEffectEnvelopes(&track->Envelopes);
    // Needed because reading an effect adds to the list. From here on a failing read no longer has
    // the old effects to fall back on.
    destroyVideoFxList(&v.hEffects[0]);
    destroyVideoFxList(&v.hEffects[1]);
    hr = readFxList(track, YQKIND_VIDEOFX, stream);
    if (SUCCEEDED(hr))
        hr = readFxList(track, YQKIND_VIDEOFX2, stream);
    if (SUCCEEDED(hr))
        hr = VideoMotion_Read(stream, TRUE, &v.PanCrop, track);
    return hr;
}

// ---- video effects (kinds 67 and 68) ----
HRESULT ProjStream_ReadVideoFx(void* owner, LONG kind, IStream* stream, BOOL fDeep)
{
    HYQLIST* list = nullptr;
    int laneKind = 1;
    NANOTIME laneLength = kTrackLaneLength;
    tENVELOPESET* set = envelopeSetOf(owner);
    // The owner's first word tells its type. Anything but YQTAG_TRACK is treated as an event, so
    // callers must pass one of these two.
    if (*static_cast<DWORD*>(owner) == YQTAG_TRACK) {
        YQTRACK* track = static_cast<YQTRACK*>(owner);
        if (track->eMediaType != YQMT_VIDEO)
            return E_INVALIDARG;
        list = &track->Video.hEffects[kind == YQKIND_VIDEOFX2 ? 1 : 0];
        laneKind = kind == YQKIND_VIDEOFX2 ? 3 : 2;
    } else {
        YQTRACKEVENT* event = static_cast<YQTRACKEVENT*>(owner);
        // An event has a single effect list, so the second track list's kind is refused.
        if (event->eMediaType != YQMT_VIDEO || kind != YQKIND_VIDEOFX)
            return E_INVALIDARG;
        list = &event->Video.hEffects;
        laneLength = event->ntLength;
    }
    HRESULT hr = VideoFx_Create(stream, fDeep, list);
    if (FAILED(hr))
        return hr;
    // The next step takes the last element; with an empty list its index would be -1.
    if (!*list || count(*list) == 0)
        return YQ_E_READ;
    // Relies on VideoFx_Create having put the new effect at the end of the list. The lane kind is
    // 1 for an event, 2 for a track's first list and 3 for its second.
    return VideoFx_RestoreKeyframeLane(set, at<void>(*list, count(*list) - 1), owner, laneKind, laneLength);
}

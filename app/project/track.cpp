// track.cpp - tracks: creation, deletion and duplication, names, numbering
// and state, media type and the media-specific parts.
#include <stdio.h>
#include "projectinternal.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"
#include "talunk/printf.h"
#include "talun/trackchain.h"
#include "talun/recording.h"

using namespace project;

namespace {

const LONG kDefaultRecordPort = 10271;
// prepareMediaPart reads this setting and the three that follow it, 10135 to 10138.
const LONG kFirstInsertEffect = 10135;

// Color kinds count from 1 while the array counts from 0, so kind 5 lands in colors[4].
void videoColorsFromDoc(YQPROJECT* doc, YQRGBAFLOAT colors[5])
{
    for (int kind = 1; kind <= 5; ++kind)
        Project_GetVideoColor(doc, kind, &colors[kind - 1]);
}

// The class id an "Insert Effect" preference names: its text is a class id
// in braces ("{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}"); the null id, an
// empty text and a text of any other form name no plug-in.
bool insertEffectClass(LONG setting, CLSID* clsid)
{
    char text[64] = "";
    const DWORD n = Prefs_Read(setting, text, sizeof(text));
    // A count of zero or one larger than the buffer is taken as no usable text. The terminator set
    // next keeps strlen inside the buffer.
    if (n == 0 || n > sizeof(text))
        return false;
    text[sizeof(text) - 1] = 0;
    static const char kForm[] = "{xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx}";
    // sizeof counts the terminating zero as well, so the text has to be exactly 38 characters
    // long. This also keeps the loop below from reading past its end.
    if (strlen(text) != sizeof(kForm) - 1)
        return false;
    for (size_t i = 0; kForm[i]; ++i) {
        const char c = text[i];
        const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
        // Where the form has an x, any hex digit of either case will do; braces and hyphens have
        // to match exactly.
        if (kForm[i] == 'x' ? !hex : c != kForm[i])
            return false;
    }
    WCHAR wide[64];
    // The length of -1 converts the terminating zero too, which CLSIDFromString needs to find the
    // end of the text.
    if (!MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 64) || FAILED(CLSIDFromString(wide, clsid)))
        return false;
    return !IsEqualCLSID(*clsid, GUID_NULL);
}

// Can be called on a part that was never set up or only partly: the list is tested for null, and
// the flag tells whether the critical section exists. Clearing the flag keeps the section from
// being deleted twice.
void destroyRenderRequests(YQTRACKAUDIO& audio)
{
    if (audio.hRenderRequests) {
        // The list belongs to the track render thread; this thread takes it over to free it.
        YqList_SetThreadOwner(audio.hRenderRequests, GetCurrentThreadId());
        destroyList(&audio.hRenderRequests);
    }
    if (audio.fRenderCsInit) {
        DeleteCriticalSection(&audio.csRenderRequests);
        audio.fRenderCsInit = FALSE;
    }
}

// Releases what prepareMediaPart and later use attached to the track, chosen by the track's
// current media type. Track_Free uses it for the final cleanup and prepareMediaPart to start
// afresh.
void freeMediaPart(YQTRACK* track)
{
    switch (track->eMediaType) {
    case YQMT_AUDIO:
        TrackChain_FreeChain(track);
        destroyRenderRequests(track->Audio);
        destroyList(&track->hSegments);
        Playback_RecordTrackFreeState(track);
        break;
    case YQMT_VIDEO:
        destroyVideoFxList(&track->Video.hEffects[0]);
        destroyVideoFxList(&track->Video.hEffects[1]);
        VideoMotion_FreeData(&track->Video.PanCrop, 0);
        break;
    default:
        break;
    }
}

}  // namespace

namespace project {

// The pointer is cleared after the list is destroyed, so calling this again for the same slot does
// nothing.
void destroyVideoFxList(HYQLIST* list)
{
    if (*list)
        VideoFx_DestroyList(*list);
    *list = nullptr;
}

}  // namespace project

// ---- creation ----
HRESULT Track_Create(YQTRACK** out, YQPROJECT* doc, LONG eMediaType, HYQLIST list, LONG index, LPCSTR name)
{
    if (out)
        *out = nullptr;
    Exclusive lock(doc);
    // The extension lies in the same block right behind the track, so one free releases both. The
    // block starts zeroed, which means no owner callback until one is stored there.
    YQTRACK* track = static_cast<YQTRACK*>(allocZero(sizeof(YQTRACK) + YQ_TRACK_EXTENSION));
    if (!track)
        return E_OUTOFMEMORY;
    track->dwTag = YQTAG_TRACK;
    track->Envelopes.setTag = YQTAG_ENVELOPESET;
    track->Envelopes.length = 1LL << 61;
    track->Envelopes.owner = track;
    track->pProject = doc;
    track->eMediaType = eMediaType;
    track->cvSize = 100;
    // Taken before the insertion, so it is the number of tracks already present. The index stays
    // within 0..254: the 255th track gets 254 and the next one 0 again.
    track->ixColor = (list ? count(list) : 0) % 255;
    track->pExtension = reinterpret_cast<BYTE*>(track) + sizeof(YQTRACK);
    HRESULT hr = createPtrList(&track->hEvents);
    if (FAILED(hr)) {
        free(track);
        return hr;
    }
    if (list) {
        hr = insertPtr(list, index, track);
        // The track is in no list at this point, so its event list and its memory can simply be
        // released again.
        if (FAILED(hr)) {
            destroyList(&track->hEvents);
            free(track);
            return hr;
        }
    }
    Track_SetName(doc, track, name);
    // Inserting in the middle shifts the tracks behind it, so the numbers are renewed once the
    // track is in its list.
    Project_RenumberTracks(doc);
    refresh(doc, YQPR_TRACKLIST | YQPR_AUDIBILITY);
    flagTrack(track);
    if (out)
        *out = track;
    return S_OK;
}

HRESULT Project_CreateTrack(YQTRACK** out, YQPROJECT* doc, LONG eMediaType, LONG index, LPCSTR name)
{
    return Track_Create(out, doc, eMediaType, doc->hTracks, index, name);
}

namespace project {

// Builds the part that belongs to the track's media type, releasing an earlier one first so that a
// repeated call does not leak it. On failure the track remains with the pieces made so far, which
// freeMediaPart can release.
HRESULT prepareMediaPart(YQTRACK* track, bool insertEffects)
{
    YQPROJECT* doc = track->pProject;
    Exclusive lock(doc);
    freeMediaPart(track);
    switch (track->eMediaType) {
    case YQMT_AUDIO: {
        YQTRACKAUDIO& a = track->Audio;
        a.dwKindTag = YQTAG_TRACKAUDIO;
        a.flLevel = 1.0f;
        a.ixIn = Prefs_Long(kDefaultRecordPort, 0);
        a.lMixLast = -1;
        InitializeCriticalSection(&a.csRenderRequests);
        // Set directly after the critical section is initialized, so that a failure in the steps
        // below still lets destroyRenderRequests delete it.
        a.fRenderCsInit = TRUE;
        HRESULT hr = createPtrList(&a.hRenderRequests);
        if (FAILED(hr))
            return hr;
        for (auto& send : a.aFxSends)
            send = {YQSEND_POSTFADER, 0.0f};
        for (auto& send : a.aBusSends)
            send = {0x1, 0.0f};
        hr = TrackChain_EnsureChain(track);
        if (FAILED(hr))
            return hr;
        // The "Insert Effect" preferences name the plug-ins a new audio
        // track starts with; one that cannot be made is left out.
        for (LONG setting = kFirstInsertEffect; insertEffects && setting < kFirstInsertEffect + 4; ++setting) {
            CLSID clsid;
            if (insertEffectClass(setting, &clsid))
                TrackChain_InsertPlugin(doc, track, clsid);
        }
        return S_OK;
    }
    case YQMT_VIDEO:
        track->fdwState |= YQTS_NOTNUMBERED;
        track->Video.dwKindTag = YQTAG_TRACKVIDEO;
        videoColorsFromDoc(doc, track->Video.aColors);
        // freeMediaPart has released the old pan and crop data, so the structure is reset before
        // it gets its tag.
        memset(&track->Video.PanCrop, 0, sizeof(track->Video.PanCrop));
        track->Video.PanCrop.dwTag = YQTAG_PANCROP;
        // YQTS_NOTNUMBERED was set just above, after Track_Create had already numbered the tracks,
        // so the numbers have to be worked out once more.
        Project_RenumberTracks(doc);
        return S_OK;
    case YQMT_MIDI:
        track->MIDI.dwKindTag = YQTAG_TRACKMIDI;
        return S_OK;
    case YQMT_TEXT:
        track->Text.dwKindTag = YQTAG_TRACKTEXT;
        return S_OK;
    default:
        return S_OK;
    }
}

HRESULT insertTrack(YQTRACK** out, YQPROJECT* doc, LONG eMediaType, HYQLIST list, LONG index, LPCSTR name,
                    bool insertEffects)
{
    YQTRACK* track = nullptr;
    HRESULT hr = Track_Create(&track, doc, eMediaType, list, index, name);
    // The track is handed out even if preparing its media part fails below, because it already
    // stands in the list. A failed result therefore does not mean that *out is null.
    if (out)
        *out = track;
    if (FAILED(hr))
        return hr;
    return prepareMediaPart(track, insertEffects);
}

}  // namespace project

// For a track that already exists, such as one whose type was set with Track_SetMediaType. An
// audio track gets its preferred insert effects here too.
HRESULT Track_PrepareMediaPart(YQTRACK* track) { return prepareMediaPart(track, true); }

HRESULT Project_InsertTrack(YQTRACK** out, YQPROJECT* doc, LONG eMediaType, HYQLIST list, LONG index,
                            LPCSTR name)
{
    return insertTrack(out, doc, eMediaType, list, index, name, true);
}

HRESULT Project_AddTrack(YQTRACK** out, YQPROJECT* doc, LONG eMediaType, LONG index, LPCSTR name)
{
    return Project_InsertTrack(out, doc, eMediaType, doc->hTracks, index, name);
}

// ---- deletion ----
HRESULT Project_DeleteTrack(YQPROJECT* doc, YQTRACK* track, BOOL fFree)
{
    (void)fFree;  // the track list does not own its tracks
    Exclusive lock(doc);
    LONG index = findPtr(doc->hTracks, track);
    if (index < 0)
        return E_UNEXPECTED;
    // The events leave their groups first, so no group goes on holding events of a deleted track.
    // The events themselves stay on the track.
    for (LONG i = 0; i < count(track->hEvents); ++i) {
        YQTRACKEVENT* event = at<YQTRACKEVENT>(track->hEvents, i);
        if (event->pGroup)
            Group_RemoveEvent(doc, event, FALSE, FALSE);
    }
    deleteAt(doc->hTracks, index);
    HRESULT hr = Project_AddDeletedTrack(doc, track);
    Project_RenumberTracks(doc);
    refresh(doc, YQPR_TRACKLIST);
    return hr;
}

// The deleted flag is set only after the insertion has succeeded, so a track never carries it
// without being in the list.
HRESULT Project_AddDeletedTrack(YQPROJECT* doc, YQTRACK* track)
{
    Exclusive lock(doc);
    HRESULT hr = insertPtr(doc->hDeletedTracks, -1, track);
    if (FAILED(hr))
        return hr;
    track->fdwState |= YQTS_DELETED;
    refresh(doc, YQPR_DELETEDTRACK);
    return S_OK;
}

HRESULT Project_PurgeDeletedTracks(YQPROJECT* doc)
{
    Exclusive lock(doc);
    // Counting down keeps the remaining indexes valid while entries are removed. Each track leaves
    // the list before it is freed, so the list never points to freed memory.
    for (LONG i = count(doc->hDeletedTracks) - 1; i >= 0; --i) {
        YQTRACK* track = at<YQTRACK>(doc->hDeletedTracks, i);
        deleteAt(doc->hDeletedTracks, i);
        Track_Free(doc, track);
    }
    return S_OK;
}

// Does not take the track out of any list; the caller has to do that first, as
// Project_PurgeDeletedTracks does. A null track counts as success.
HRESULT Track_Free(YQPROJECT* doc, YQTRACK* track)
{
    if (!track)
        return S_OK;
    Exclusive lock(doc);
    // The owner hears about it while the track is still whole. The events go next, then the list
    // that held them, and the media part before the block that contains it.
    YQOWNERCALLBACK owner = *static_cast<YQOWNERCALLBACK*>(track->pExtension);
    if (owner)
        owner(track);
    Track_DeleteAllEvents(doc, track);
    destroyList(&track->hEvents);
    EnvelopeSet_DestroyAll(&track->Envelopes);
    freeMediaPart(track);
    free(track->pszName);
    free(track);
    return S_OK;
}

// ---- duplication ----
HRESULT Project_DuplicateTrack(YQPROJECT* doc, YQTRACK* track, YQTRACK** out, LONG index)
{
    *out = nullptr;
    Exclusive lock(doc);
    LPSTR name = nullptr;
    if (track->pszName) {
        char prefix[128];
        loadText(IDS_COPY_OF, prefix, sizeof(prefix));
        // Room for both texts and the terminating zero: a prefix of 8 characters and a name of 5
        // need 14 bytes.
        const size_t n = strlen(prefix) + strlen(track->pszName) + 1;
        name = static_cast<LPSTR>(malloc(n));
        if (!name)
            return E_OUTOFMEMORY;
        snprintf(name, n, "%s%s", prefix, track->pszName);
    }
    YQTRACK* copy = nullptr;
    // The copy starts without a name and keeps none if the original has none, so
    // Track_GetDisplayName shows its own track number.
    HRESULT hr = Project_InsertTrack(&copy, doc, track->eMediaType, doc->hTracks, index, nullptr);
    *out = copy;
    if (SUCCEEDED(hr))
        hr = copyTrackContents(copy, track);
    // Done even when copying the contents failed, because the copy is then already in the track
    // list and is also handed out through *out.
    if (copy && name)
        Track_SetName(doc, copy, name);
    free(name);
    return hr;
}

// ---- names and numbers ----
HRESULT Track_SetName(YQPROJECT* doc, YQTRACK* track, LPCSTR name)
{
    Exclusive lock(doc);
    HRESULT hr = replaceName(&track->pszName, name, YQ_TRACK_NAME_MAX);
    if (hr != S_OK)
        return FAILED(hr) ? hr : S_OK;
    refresh(doc, YQPR_TRACKNAME);
    return S_OK;
}

// An unnamed track gets its text from the number, counted from 1 for display: ixTrack 0 shows as
// 1. That text sits in one static buffer which the next call for an unnamed track overwrites, so
// copy it if it has to last.
LPCSTR Track_GetDisplayName(YQTRACK* track)
{
    static char s_name[MAX_PATH];
    if (track->pszName && track->pszName[0])
        return track->pszName;
    char format[64];
    loadText(IDS_TRACK_N, format, sizeof(format));
    YqPrintF(s_name, format, (int)(track->ixTrack + 1));
    return s_name;
}

// A lock that could not be had also gives -1, so a negative result does not prove that the track
// is missing from the project.
LONG Project_GetTrackIndex(YQPROJECT* doc, YQTRACK* track)
{
    Shared lock(doc);
    if (!lock.held())
        return -1;
    return findPtr(doc->hTracks, track);
}

// A track that has a type and holds events cannot change it; an untyped one can, even with events.
// Only the type is stored here, and the matching part is built by Track_PrepareMediaPart.
HRESULT Track_SetMediaType(YQTRACK* track, LONG eMediaType)
{
    if (track->eMediaType != YQMT_NONE && count(track->hEvents) > 0)
        return E_FAIL;
    track->eMediaType = eMediaType;
    if (eMediaType == YQMT_VIDEO)
        track->fdwState |= YQTS_NOTNUMBERED;
    return S_OK;
}

// Replaces only the bits in the mask: state 0110 with value 0001 and mask 0011 becomes 0101.
// Unlike Track_SetStateBits it takes no lock and triggers neither a refresh nor renumbering.
DWORD Track_MarkStateBits(YQTRACK* track, DWORD value, DWORD mask)
{
    if (!track)
        return 0;
    track->fdwState = (value & mask) | (track->fdwState & ~mask);
    return track->fdwState;
}

void Track_FlagRebuild(YQTRACK* track)
{
    if (!track)
        return;
    track->fdwState |= YQTS_REBUILD;
    Project_AddRefresh(track->pProject, YQPR_REBUILD);
}

// Returns 1 when the masked bits already have the wanted values, and then does nothing else.
HRESULT Track_SetStateBits(YQTRACK* track, DWORD value, DWORD mask)
{
    if ((value & mask) == (track->fdwState & mask))
        return 1;
    YQPROJECT* doc = track->pProject;
    Exclusive lock(doc);
    const DWORD old = track->fdwState;
    track->fdwState = (value & mask) | (old & ~mask);
    // The exclusive or leaves just the bits that flipped, so audibility and numbering are renewed
    // only when their own bits changed, not whenever the mask includes them.
    const DWORD changed = old ^ track->fdwState;
    refresh(doc, YQPR_TRACKSTATE);
    if (changed & (YQTS_SOLO | YQTS_MUTE))
        refresh(doc, YQPR_AUDIBILITY);
    if (changed & YQTS_NOTNUMBERED) {
        Project_RenumberTracks(doc);
        refresh(doc, YQPR_TRACKLIST);
    }
    return S_OK;
}

HRESULT Track_SetVideoSwitch(YQPROJECT* doc, YQTRACK* track, int kind, BOOL on)
{
    if (track->eMediaType != YQMT_VIDEO)
        return 1;
    // Maps the caller's kind to a bit position: kind 0 is bit 1 (value 2), kind 2 is bit 0 (value
    // 1) and kind 3 is bit 3 (value 8). The range check has to come before the table is read.
    static const int kBits[6] = {1, 2, 0, 3, 4, 5};
    if (kind < 0 || kind > 5)
        return E_NOTIMPL;
    Exclusive lock(doc);
    HRESULT hr = setSwitch(&track->Video.fdwVideo, 1u << kBits[kind], on);
    if (hr == S_OK)
        refresh(doc, YQPR_TRACKSTATE);
    return hr;
}

HRESULT Track_SetVideoColor(YQPROJECT* doc, YQTRACK* track, int kind, const YQRGBAFLOAT* color)
{
    (void)doc;
    return setVideoColor(track->eMediaType, track->Video.aColors, kind, color);
}

// The caller's array needs six words even though the fourth is not read. Tracks that are not audio
// return 1 and stay unchanged.
HRESULT Track_SetMixSettings(YQTRACK* track, const DWORD* in)
{
    if (track->eMediaType != YQMT_AUDIO)
        return 1;
    // Five words: the first three in order, then the caller's fifth and
    // sixth (its fourth is not used). The sixth is kept in the fourth mix
    // word, never in the part's second field, which the record arming owns.
    Exclusive lock(track->pProject);
    memcpy(track->Audio.adwMix, in, 3 * sizeof(DWORD));
    track->Audio.lMixLast = (LONG)in[4];
    track->Audio.adwMix[3] = in[5];
    return S_OK;
}

// Mirrors Track_SetMixSettings, so the array needs room for six words. out[3] is not written and
// keeps whatever the caller had there.
HRESULT Track_GetMixSettings(YQTRACK* track, DWORD* out)
{
    if (track->eMediaType != YQMT_AUDIO)
        return 1;
    Exclusive lock(track->pProject);
    memcpy(out, track->Audio.adwMix, 3 * sizeof(DWORD));
    out[4] = (DWORD)track->Audio.lMixLast;
    out[5] = track->Audio.adwMix[3];
    return S_OK;
}

// ---- lists of objects ----
HRESULT Project_SetObjectsStateBits(YQPROJECT* doc, HYQLIST list, DWORD value, DWORD mask)
{
    Exclusive lock(doc);
    for (LONG i = 0; i < count(list); ++i) {
        // The first word of each object is its tag, which tells tracks and events apart. This
        // relies on dwTag being the first field of both structures; entries with other tags are
        // passed over.
        DWORD* object = at<DWORD>(list, i);
        if (!object)
            continue;
        if (*object == YQTAG_TRACK)
            Track_SetStateBits(reinterpret_cast<YQTRACK*>(object), value, mask);
        else if (*object == YQTAG_EVENT)
            Event_SetStateBits(reinterpret_cast<YQTRACKEVENT*>(object), value, mask);
    }
    return S_OK;
}

// Goes on after a failure and returns the last error, so some objects may be gone even when the
// result is a failure. The list must not be the project's own track list, which shrinks as tracks
// are deleted.
HRESULT Project_DeleteObjects(YQPROJECT* doc, HYQLIST list)
{
    Exclusive lock(doc);
    HRESULT result = S_OK;
    for (LONG i = 0; i < count(list); ++i) {
        DWORD* object = at<DWORD>(list, i);
        if (!object)
            continue;
        HRESULT hr = S_OK;
        if (*object == YQTAG_TRACK) {
            YQTRACK* track = reinterpret_cast<YQTRACK*>(object);
            // Kept tracks, and events that are locked or recorded, are skipped without an error,
            // so S_OK does not mean that everything in the list was deleted.
            if (!(track->fdwState & YQTS_KEPT))
                hr = Project_DeleteTrack(doc, track, FALSE);
        } else if (*object == YQTAG_EVENT) {
            YQTRACKEVENT* event = reinterpret_cast<YQTRACKEVENT*>(object);
            if (!(event->fdwState & (YQES_LOCKED | YQES_RECORDED)))
                hr = Event_Delete(doc, event, TRUE);
        }
        if (FAILED(hr))
            result = hr;
    }
    return result;
}

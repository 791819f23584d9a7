// trackenvelopes.cpp - the automation envelopes of tracks by kind: the range
// and default of every kind, which kinds are shown, and inserting or
// removing an envelope of a kind on the selected tracks as one undo action.
#include "trackheaderinternal.h"
#include "talun/envelope.h"

using namespace timeline;

namespace {

// The shown kinds are the program's settings 10156 (bit k for kinds 0..30)
// and 10157 (bit k - 64 for kinds 64..95), which the View menu toggles;
// without the program's settings, words of this module's own.
constexpr LONG kShownSettings[2] = {10156, 10157};
// All bits start set, so every kind is shown until a setting says otherwise.
DWORD g_visible[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};

DWORD shownWord(int i) { return Prefs_Dword(kShownSettings[i], g_visible[i]); }
void setShownWord(int i, DWORD value)
{
    // Kept here as well as in the settings, because shownWord falls back on this word.
    g_visible[i] = value;
    Prefs_Write(kShownSettings[i], &value, sizeof value);
}

// One row covers the kinds from first to last, both included.
struct KindRow {
    LONG first, last, mediaType;
    float lower, upper, defaultValue;
};
// Kinds 1 and 2 are the pan, 3 to 28 the aux buses by letter, 64 to 95 the effects by number, and
// 29 and 30 belong to video tracks. Kinds 31 to 63 have no row, so TrackEnvelope_KindInfo refuses
// them.
const KindRow kKinds[] = {
    {0, 0, YQMT_AUDIO, 0.0f, 2.0f, 1.0f},    {1, 2, YQMT_AUDIO, -1.0f, 1.0f, 0.0f},
    {3, 28, YQMT_AUDIO, 0.0f, 2.0f, 1.0f},   {29, 29, YQMT_VIDEO, 0.0f, 1.0f, 1.0f},
    {30, 30, YQMT_VIDEO, -1.0f, 1.0f, 0.0f}, {64, 95, YQMT_AUDIO, 0.0f, 2.0f, 1.0f},
};

bool hasKind(YQTRACK* t, LONG kind) { return EnvelopeSet_Find(&t->Envelopes, kind) != nullptr; }

// False for an unknown kind as well as for a track of the other media type.
bool canCarry(YQTRACK* t, LONG kind)
{
    LONG type = 0;
    return TrackEnvelope_KindInfo(kind, &type, nullptr, nullptr, nullptr) && t->eMediaType == type;
}

std::vector<YQTRACK*> selectedTracks(YQPROJECT* p)
{
    std::vector<YQTRACK*> out;
    HYQLIST list = Project_GetTrackList(p);
    for (LONG i = 0; i < count(list); ++i) {
        YQTRACK* t = ptrAt<YQTRACK>(list, i);
        if (t && (t->fdwState & YQTS_SELECTED))
            out.push_back(t);
    }
    return out;
}

HRESULT removeFrom(YQPROJECT* p, YQTRACK* t, LONG kind)
{
    // The track is saved before the envelope goes, as the undo needs the state that still has it.
    HRESULT hr = Undo_SaveTrack(p, nullptr, t, 14, FALSE);
    Project_Lock(p, TRUE);
    EnvelopeSet_Remove(&t->Envelopes, kind);
    Project_Unlock(p, TRUE);
    refreshTrackBus(t);
    // Any success code becomes S_OK; a failure to save is passed on.
    return FAILED(hr) ? hr : S_OK;
}

}  // namespace

// Each out pointer may be null. For an unknown kind none of them is written.
BOOL TrackEnvelope_KindInfo(LONG kind, LONG* mediaType, float* lower, float* upper, float* defaultValue)
{
    for (const KindRow& k : kKinds)
        if (kind >= k.first && kind <= k.last) {
            if (mediaType)
                *mediaType = k.mediaType;
            if (lower)
                *lower = k.lower;
            if (upper)
                *upper = k.upper;
            if (defaultValue)
                *defaultValue = k.defaultValue;
            return TRUE;
        }
    return FALSE;
}

BOOL TrackEnvelope_IsKindVisible(LONG kind)
{
    if (kind >= 0 && kind <= 30)
        return (shownWord(0) >> kind) & 1;
    if (kind >= 64 && kind <= 95)
        return (shownWord(1) >> (kind - 64)) & 1;
    // Kinds outside both ranges have no setting and count as shown.
    return TRUE;
}

void TrackEnvelope_SetKindVisible(LONG kind, BOOL visible)
{
    const int i = kind >= 0 && kind <= 30 ? 0 : (kind >= 64 && kind <= 95 ? 1 : -1);
    if (i < 0)
        return;
    // For example kind 66 is bit 2 of the second word.
    const DWORD bit = 1u << (i == 0 ? kind : kind - 64);
    const DWORD word = shownWord(i);
    setShownWord(i, visible ? (word | bit) : (word & ~bit));
}

BOOL TrackEnvelope_AllHave(YQPROJECT* project, YQTRACK* track, LONG kind)
{
    // This rule is shared with insert and remove: an unselected track is handled alone, while a
    // selected or null track stands for the whole selection.
    if (track && !(track->fdwState & YQTS_SELECTED))
        return hasKind(track, kind);
    HYQLIST list = project ? Project_GetTrackList(project) : nullptr;
    if (count(list) == 0)
        return FALSE;
    // A selected track that cannot carry the kind does not count against it: two audio tracks with
    // a volume envelope and a video track without one give TRUE for kind 0.
    for (YQTRACK* t : selectedTracks(project))
        if (!hasKind(t, kind) && canCarry(t, kind))
            return FALSE;
    return TRUE;
}

HRESULT TrackEnvelope_AddToTrack(YQPROJECT* project, YQTRACK* track, LONG kind)
{
    LONG type = 0;
    float lower = 0, upper = 0, value = 0;
    if (!TrackEnvelope_KindInfo(kind, &type, &lower, &upper, &value))
        return E_INVALIDARG;
    // The result 1 is a success code meaning nothing was done, so callers do not treat a track of
    // the other media type as a failure.
    if (track->eMediaType != type)
        return 1;
    Project_Lock(project, TRUE);
    const HRESULT hr = EnvelopeSet_AddEnvelope(&track->Envelopes, track, 0, 0x20000000, lower, upper, value, kind, 0,
                                               nullptr);
    Project_Unlock(project, TRUE);
    // A new aux or effect envelope also brings its slider up in the header, if there is a main
    // view. Volume, pan and the video kinds do not.
    if (SUCCEEDED(hr) && ((kind >= 3 && kind <= 28) || (kind >= 64 && kind <= 95)))
        if (tTRACKVIEW* v = Timeline_GetMainView())
            TrackHeader_ShowSliderForEnvelope(v, track, kind);
    return hr;
}

HRESULT TrackEnvelope_Insert(YQPROJECT* project, YQTRACK* track, LONG kind)
{
    if (!project)
        return E_POINTER;
    if (track && !(track->fdwState & YQTS_SELECTED)) {
        if (hasKind(track, kind))
            return 1;
        HRESULT hr = Undo_BeginAction(project, THU_ADDENVELOPE);
        if (FAILED(hr))
            return hr;
        // Saved before the envelope is added, so that undo returns to the track without it.
        Undo_SaveTrack(project, nullptr, track, 24, FALSE);
        hr = TrackEnvelope_AddToTrack(project, track, kind);
        // On failure the action is closed without being marked as a change.
        if (SUCCEEDED(hr))
            Undo_MarkChanged(project);
        Undo_EndAction(project, FALSE);
        return hr;
    }
    if (count(Project_GetTrackList(project)) == 0)
        return 1;
    HRESULT hr = Undo_BeginAction(project, THU_ADDENVELOPES);
    if (FAILED(hr))
        return hr;
    // Stays 1, a success code, if no selected track needs the envelope.
    HRESULT last = 1;
    for (YQTRACK* t : selectedTracks(project)) {
        if (hasKind(t, kind) || !canCarry(t, kind))
            continue;
        Undo_SaveTrack(project, nullptr, t, 24, FALSE);
        last = TrackEnvelope_AddToTrack(project, t, kind);
        // The first failure ends the loop, and the action is then closed unmarked.
        if (FAILED(last))
            break;
    }
    if (SUCCEEDED(last))
        Undo_MarkChanged(project);
    Undo_EndAction(project, FALSE);
    return last;
}

HRESULT TrackEnvelope_Remove(YQPROJECT* project, YQTRACK* track, LONG kind)
{
    if (!project)
        return E_POINTER;
    if (track && !(track->fdwState & YQTS_SELECTED)) {
        if (!hasKind(track, kind))
            return 1;
        HRESULT hr = Undo_BeginAction(project, THU_DELENVELOPE);
        if (FAILED(hr))
            return hr;
        hr = removeFrom(project, track, kind);
        Undo_MarkChanged(project);
        Undo_EndAction(project, FALSE);
        return hr;
    }
    if (count(Project_GetTrackList(project)) == 0)
        return 1;
    HRESULT hr = Undo_BeginAction(project, THU_DELENVELOPES);
    if (FAILED(hr))
        return hr;
    // Unlike inserting, removing carries on after a failure, and the result is that of the last
    // track handled.
    HRESULT last = 1;
    for (YQTRACK* t : selectedTracks(project))
        if (hasKind(t, kind))
            last = removeFrom(project, t, kind);
    Undo_MarkChanged(project);
    Undo_EndAction(project, FALSE);
    return last;
}

HRESULT TrackEnvelope_Toggle(YQPROJECT* project, YQTRACK* track, LONG kind)
{
    // Read before the kind is made visible, because it decides the last step. A hidden kind that
    // all the tracks have is just shown, and the envelopes stay; a second toggle then removes
    // them. If some track lacks the kind, it is inserted there whether it was hidden or not.
    const BOOL wasVisible = TrackEnvelope_IsKindVisible(kind);
    if (!wasVisible) {
        TrackEnvelope_SetKindVisible(kind, TRUE);
        addRefresh(YQPR_TOOLBAR);
    }
    if (!TrackEnvelope_AllHave(project, track, kind))
        return TrackEnvelope_Insert(project, track, kind);
    if (wasVisible)
        return TrackEnvelope_Remove(project, track, kind);
    return 0;
}

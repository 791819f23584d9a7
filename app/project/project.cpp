// project.cpp - creation and destruction of the project document, its
// lists, settings, video format and the queries over its tracks.
#include "projectinternal.h"
#include "talun/engine.h"
#include "talun/mediapool.h"
#include "talun/viewservices.h"
#include "talun/envelope.h"
#include "talun/undo.h"
#include "talunk/summary.h"
#include "yqfileio/markers.h"

using namespace project;

namespace {

// Settings the document takes its defaults from.
enum : LONG {
    PREF_TIME_FORMAT = 10013, PREF_TEMPO = 10014, PREF_TIME_SIGNATURE = 10015, PREF_SAMPLE_RATE = 10016,
    PREF_FRAME_RATE = 10017, PREF_RULER_OFFSET = 10235,
    PREF_AUDIO_BITS = 10113, PREF_AUDIO_RATE = 10114, PREF_MIXER_CONFIG = 10149, PREF_BUSES = 10150,
    PREF_VIDEO_OPTION = 10153, PREF_RENDER_WIDTH = 10167, PREF_RENDER_HEIGHT = 10168, PREF_RENDER_TYPE = 10169,
    PREF_VEX_BITS = 10170, PREF_VEX_INTERLACE = 10171, PREF_SUBPIXEL_SRC = 10174, PREF_SUBPIXEL_DST = 10175,
    PREF_SUBPIXEL_COMPOSITE = 10176, PREF_CONSERVATIVE_ALPHA = 10177, PREF_PREVIEW_X = 10178,
    PREF_PREVIEW_Y = 10179, PREF_PIXEL_ASPECT = 10182, PREF_GAMMA = 10183, PREF_RECORD_PATH = 10193,
    // First of five consecutive settings: applyDefaults adds 0 to 4, so 10099 to 10103 are read in
    // the order of kSummary.
    PREF_OVERRIDE_RATE = 10285, PREF_SUMMARY_FIRST = 10099,
};

// In the order of the quality fields that start at eQualityBlend. The last number does not follow
// on from the others, so a table is used instead of a first number plus an index.
const LONG kQualityPrefs[5] = {10142, 10143, 10144, 10145, 10180};

// Reads four consecutive settings as r, g, b and a; the floats are the fallbacks. The colour at
// 10119 therefore takes 10119 to 10122, and the next one can start at 10123.
YQRGBAFLOAT prefColor(LONG first, float r, float g, float b, float a)
{
    YQRGBAFLOAT c;
    c.r = Prefs_Float(first, r);
    c.g = Prefs_Float(first + 1, g);
    c.b = Prefs_Float(first + 2, b);
    c.a = Prefs_Float(first + 3, a);
    return c;
}

// Fills the plain settings of a zeroed document and touches none of its lists, so Project_Create
// can call it even after a list could not be made.
void applyDefaults(YQPROJECT* doc)
{
    doc->ntLength = 0;
    // The five quality fields are written as an array from here, so they must stay adjacent, 32
    // bits wide and in the order of kQualityPrefs.
    DWORD* quality = &doc->Video.eQualityBlend;
    for (int i = 0; i < 5; ++i)
        quality[i] = (DWORD)Prefs_Long(kQualityPrefs[i], 3);
    doc->fVideoOption = Prefs_Long(PREF_VIDEO_OPTION, 1);
    doc->Video.cxRender = Prefs_Long(PREF_RENDER_WIDTH, 320);
    doc->Video.cyRender = Prefs_Long(PREF_RENDER_HEIGHT, 240);
    doc->Video.eptRender = Prefs_Long(PREF_RENDER_TYPE, 28);
    doc->Video.cxPreviewFactor = Prefs_Long(PREF_PREVIEW_X, 1);
    doc->Video.cyPreviewFactor = Prefs_Long(PREF_PREVIEW_Y, 1);
    doc->Video.fSubPixelSrc = Prefs_Long(PREF_SUBPIXEL_SRC, 1);
    doc->Video.fSubPixelDst = Prefs_Long(PREF_SUBPIXEL_DST, 1);
    doc->Video.fSubPixelComposite = Prefs_Long(PREF_SUBPIXEL_COMPOSITE, 1);
    doc->Video.fConservativeAlpha = Prefs_Long(PREF_CONSERVATIVE_ALPHA, 0);

    // Read once and stored in three places: the video format, the ruler's time settings and the
    // override rate, which start out equal.
    const double frameRate = Prefs_Double(PREF_FRAME_RATE, 15.0);
    YQVIDEOEXTENSION& vex = doc->Video.vex;
    memset(&vex, 0, sizeof(vex));
    vex.cbSize = sizeof(YQVIDEOEXTENSION);
    vex.eSpace = 1;
    vex.fdwBits = (DWORD)Prefs_Long(PREF_VEX_BITS, 0);
    vex.eInterlace = Prefs_Long(PREF_VEX_INTERLACE, 0);
    vex.dFPS = frameRate;
    vex.dPixelAspect = Prefs_Double(PREF_PIXEL_ASPECT, 1.0);
    // Written as a negated comparison so that a NaN is replaced as well as zero and negative
    // values.
    if (!(vex.dPixelAspect > 0))
        vex.dPixelAspect = 1.0;
    vex.dGamma = Prefs_Double(PREF_GAMMA, 1.0);

    doc->Audio.dwMixerConfig = (DWORD)Prefs_Long(PREF_MIXER_CONFIG, 1);
    doc->Audio.cBuses = (DWORD)Prefs_Long(PREF_BUSES, 1);
    doc->Audio.cFxChains = 0;
    doc->Audio.dwReserved = 0;
    doc->Audio.nSampleRate = (DWORD)Prefs_Long(PREF_AUDIO_RATE, 44100);
    doc->Audio.nBitsPerSample = (DWORD)Prefs_Long(PREF_AUDIO_BITS, 16);

    auto& c = doc->Video;
    c.pxlSurface = prefColor(10163, 0, 0, 0, 1);
    c.pxlBackground = prefColor(10115, 0, 0, 0, 1);
    c.pxlForeground = prefColor(10159, 0, 0, 0, 1);
    c.pxlFadeTop = prefColor(10119, 1, 1, 1, 1);
    c.pxlFadeBottom = prefColor(10123, 0, 0, 0, 1);
    c.pxlErrFill = prefColor(10127, 0, 0, 0, 1);

    doc->Time.eFormat = Prefs_Long(PREF_TIME_FORMAT, 1);
    doc->Time.nSampleRate = (DWORD)Prefs_Long(PREF_SAMPLE_RATE, 44100);
    doc->Time.dFrameRate = frameRate;
    doc->Time.dTempo = Prefs_Double(PREF_TEMPO, 120.0);
    doc->Time.ntRulerOffset = Prefs_Time(PREF_RULER_OFFSET, 0);
    doc->Time.dwTimeSignature = (DWORD)Prefs_Long(PREF_TIME_SIGNATURE, 0x00040004);
    doc->Time.dwReserved = 64;

    prefText(PREF_RECORD_PATH, doc->szRecordFolder, MAX_PATH);
    App_SetRecordPath(doc->szRecordFolder);
    doc->fOverrideFrameRate = Prefs_Long(PREF_OVERRIDE_RATE, 0);
    doc->dOverrideFrameRate = frameRate;

    // Four characters and a terminator each. Setting 10099 supplies IENG, 10100 INAM, and so on to
    // 10103 for ICMT.
    static const char kSummary[5][5] = {"IENG", "INAM", "IART", "ICOP", "ICMT"};
    for (int i = 0; i < 5; ++i) {
        char text[1024];
        // An empty setting adds no item, so a document without any of the five keeps a summary
        // count of 0.
        if (prefText(PREF_SUMMARY_FIRST + i, text, sizeof(text)) > 0)
            YqSummary_SetItem(&doc->Summary, mmioFOURCC(kSummary[i][0], kSummary[i][1], kSummary[i][2],
                                                        kSummary[i][3]),
                              text);
    }
}

// For lists whose records belong to the list: Project_Destroy frees only the comment text of each
// record and leaves the record itself to the list's destruction.
HRESULT createOwnedList(HYQLIST* out)
{
    return YqList_CreateExZ(out, (LONG)sizeof(void*), 0, 16, YQLIST_OPT_OWNSITEMS, nullptr, nullptr, nullptr);
}

// The text is the address of a locked global block, so the handle has to be recovered from it
// before the block can be unlocked and freed. Null is ignored.
void freeGlobalText(LPSTR text)
{
    if (!text)
        return;
    HGLOBAL block = GlobalHandle(text);
    if (block) {
        GlobalUnlock(block);
        GlobalFree(block);
    }
}

}  // namespace

// Builds the document in steps that share one flag, ok. A failed step skips the later ones that
// depend on it, and a single exit hands the partly built record to Project_Destroy. The caller
// gets a complete document or null.
YQPROJECT* Project_Create(void)
{
    YQPROJECT* doc = static_cast<YQPROJECT*>(allocZero(sizeof(YQPROJECT)));
    if (!doc)
        return nullptr;
    doc->idLockFreeThread = GetCurrentThreadId();
    doc->cLockRetries = 10000;
    doc->msLockSleep = 10;
    InitializeCriticalSection(&doc->csLock);
    // Points into the record itself, so a bytewise copy of the document would still refer to the
    // original's refresh bits.
    doc->pfdwRefresh = &doc->fdwRefresh;
    doc->idVideoInput = 0;
    doc->idVideoOutput = 0;

    // The chain stops at the first failure. The handles after it keep the null from allocZero,
    // which count and destroyList accept.
    bool ok = SUCCEEDED(createPtrList(&doc->hMediaPool)) && SUCCEEDED(createPtrList(&doc->hTracks)) &&
              SUCCEEDED(createPtrList(&doc->hDeletedTracks)) && SUCCEEDED(createOwnedList(&doc->hMarkers)) &&
              SUCCEEDED(createOwnedList(&doc->hCommands)) && SUCCEEDED(createOwnedList(&doc->hKeyFrames)) &&
              SUCCEEDED(createPtrList(&doc->hGroups)) && SUCCEEDED(createPtrList(&doc->hVideoOutputs));
    applyDefaults(doc);
    if (ok) {
        YQTRACK* ruler = nullptr;
        // No list is passed: the ruler is reached through pVideoRuler, and Project_Destroy frees
        // it through that pointer, separately from the loop over hTracks.
        ok = SUCCEEDED(Project_InsertTrack(&ruler, doc, YQMT_VIDEO, nullptr, -1, "Video Ruler"));
        if (ok) {
            ruler->nNumber = YQ_TRACK_RULER;
            ruler->ixTrack = YQ_TRACK_RULER;
            doc->pVideoRuler = ruler;
        }
    }
    if (ok) {
        LONG outputs = VideoDevices_GetCount(0);
        for (LONG i = 0; ok && i < outputs; ++i) {
            YQVIDEOOUTPUT* slot = static_cast<YQVIDEOOUTPUT*>(allocZero(sizeof(YQVIDEOOUTPUT)));
            ok = slot && SUCCEEDED(insertPtr(doc->hVideoOutputs, -1, slot));
            // A slot that did not get into the list is out of Project_Destroy's reach, so it is
            // freed here.
            if (slot && !ok)
                free(slot);
            if (ok) {
                slot->pProject = doc;
                slot->ixSlot = i;
            }
        }
    }
    if (!ok) {
        Project_Destroy(doc);
        return nullptr;
    }
    // A project without history files still edits; it records nothing.
    char tempFolder[MAX_PATH] = "";
    prefText(10061 /* Temporary folder */, tempFolder, sizeof(tempFolder));
    UndoHist_Create(doc, tempFolder);
    // Drops any refresh bits raised while the document was being built; a new document starts with
    // none pending.
    doc->fdwRefresh = 0;
    // While this is set, Project_PublishFilePath passes an empty path, although szFilePath holds
    // the "Untitled" text loaded next.
    doc->fUntitled = 1;
    loadText(IDS_UNTITLED, doc->szFilePath, MAX_PATH);
    return doc;
}

// Also takes a half-built document from Project_Create, so every handle may still be null. It
// takes no document lock: the caller must see to it that no other thread is using the document.
// The result is S_OK in every case.
HRESULT Project_Destroy(YQPROJECT* doc)
{
    if (!doc)
        return S_OK;
    Timeline_FreeClipboardItems(nullptr);
    Trimmer_ShowMediaFile(doc, nullptr);
    UndoHist_Destroy(doc);

    // Two passes: every output is released while all slot records still exist, and only then are
    // the records freed. The list keeps the stale pointers until destroyList, so nothing may read
    // it in between.
    for (LONG i = 0; i < count(doc->hVideoOutputs); ++i)
        Project_ReleaseVideoOutput(doc, i);
    for (LONG i = count(doc->hVideoOutputs) - 1; i >= 0; --i) {
        YQVIDEOOUTPUT* slot = at<YQVIDEOOUTPUT>(doc->hVideoOutputs, i);
        if (slot) {
            destroyVideoFxList(&slot->hVideoFilterCache);
            free(slot);
        }
    }
    destroyList(&doc->hVideoOutputs);
    destroyVideoFxList(&doc->hVideoFilterCache);

    free(doc->pRecordFiles);
    doc->pRecordFiles = nullptr;
    doc->cRecordFiles = 0;

    if (doc->pVideoRuler) {
        Track_Free(doc, doc->pVideoRuler);
        doc->pVideoRuler = nullptr;
    }
    for (LONG i = count(doc->hGroups) - 1; i >= 0; --i)
        Project_DeleteGroup(doc, i, TRUE);
    destroyList(&doc->hGroups);
    Project_PurgeDeletedTracks(doc);
    destroyList(&doc->hDeletedTracks);
    // Goes from the back so that a removal does not shift the indexes still to come: three tracks
    // go as 2, 1, 0. Each track leaves the list before it is freed, so hTracks never holds a freed
    // track.
    for (LONG i = count(doc->hTracks) - 1; i >= 0; --i) {
        YQTRACK* track = at<YQTRACK>(doc->hTracks, i);
        deleteAt(doc->hTracks, i);
        Track_Free(doc, track);
    }
    destroyList(&doc->hTracks);
    // The comments are separate global blocks and can only be found through the records, so they
    // must go before the list is destroyed. Commands and key frames follow the same order.
    for (LONG i = 0; i < count(doc->hMarkers); ++i)
        freeGlobalText(at<_yqmarker>(doc->hMarkers, i)->comment);
    destroyList(&doc->hMarkers);
    for (LONG i = 0; i < count(doc->hCommands); ++i)
        freeGlobalText(at<_yqmarker>(doc->hCommands, i)->comment);
    destroyList(&doc->hCommands);
    for (LONG i = 0; i < count(doc->hKeyFrames); ++i)
        freeGlobalText(at<_yqmarker>(doc->hKeyFrames, i)->comment);
    destroyList(&doc->hKeyFrames);

    // The pool is emptied after the ruler, groups and tracks are gone, so none of their records
    // outlives the media.
    if (doc->hMediaPool)
        MediaPool_RemoveAll(doc);
    destroyList(&doc->hMediaPool);
    YqSummary_Free(&doc->Summary);
    if (doc->pCartInfo)
        GlobalFree(doc->pCartInfo);
    doc->pCartInfo = nullptr;

    // csLock is gone after this line, so nothing below may take the document lock.
    DeleteCriticalSection(&doc->csLock);
    doc->cSharedHolders = 0;
    doc->cExclusive = 0;
    doc->idExclusiveOwner = 0;
    // Still reads fUntitled and szFilePath, so it has to come before the record is freed.
    Project_PublishFilePath(doc);
    free(doc);
    return S_OK;
}

void Project_PublishFilePath(YQPROJECT* doc)
{
    if (doc)
        App_SetTitlePath(doc->fUntitled ? "" : doc->szFilePath);
}

// ---- plain reads and writes ----
HYQLIST Project_GetTrackList(YQPROJECT* doc) { return doc ? doc->hTracks : nullptr; }
// These reads accept a null document and then give a null list, which count and at treat as empty.
// The handle is the document's own list, not a copy.
HYQLIST Project_GetDeletedTrackList(YQPROJECT* doc) { return doc ? doc->hDeletedTracks : nullptr; }
HYQLIST Project_GetMediaPool(YQPROJECT* doc) { return doc ? doc->hMediaPool : nullptr; }
HYQLIST Project_GetGroupList(YQPROJECT* doc) { return doc ? doc->hGroups : nullptr; }
HYQLIST Project_GetMarkerList(YQPROJECT* doc) { return doc ? doc->hMarkers : nullptr; }
HYQLIST Project_GetCommandList(YQPROJECT* doc) { return doc ? doc->hCommands : nullptr; }
HYQLIST Project_GetKeyFrameList(YQPROJECT* doc) { return doc ? doc->hKeyFrames : nullptr; }
YQTRACK* Project_GetVideoRulerTrack(YQPROJECT* doc) { return doc ? doc->pVideoRuler : nullptr; }
NANOTIME Project_GetLength(YQPROJECT* doc) { return doc ? doc->ntLength : 0; }

BOOL Project_GetVideoRulerFirstEvent(YQPROJECT* doc, YQTRACKEVENT** out)
{
    *out = nullptr;
    // With an empty event list, at gives null, so the caller gets FALSE and a null event just as
    // it does without a ruler.
    if (!doc || !doc->pVideoRuler)
        return FALSE;
    *out = at<YQTRACKEVENT>(doc->pVideoRuler->hEvents, 0);
    return *out != nullptr;
}

// The accessors for trimmer state, filter cache and preview flags use doc without a null check.
// The setters return the old value so that the caller can restore or release it.
void* Project_GetTrimmerState(YQPROJECT* doc) { return doc->pTrimmerState; }
void* Project_SetTrimmerState(YQPROJECT* doc, void* state)
{
    void* previous = doc->pTrimmerState;
    doc->pTrimmerState = state;
    return previous;
}
HYQLIST Project_GetVideoFilterCache(YQPROJECT* doc) { return doc->hVideoFilterCache; }
// The previous list is handed back, not destroyed. The new one becomes the document's:
// Project_Destroy destroys whichever list is set at that time.
HYQLIST Project_SetVideoFilterCache(YQPROJECT* doc, HYQLIST list)
{
    HYQLIST previous = doc->hVideoFilterCache;
    doc->hVideoFilterCache = list;
    return previous;
}
DWORD Project_GetVideoPreviewFlags(YQPROJECT* doc) { return doc->fdwVideoPreview; }
// Raises no refresh bit, unlike Project_SetVideoOption.
DWORD Project_SetVideoPreviewFlags(YQPROJECT* doc, DWORD flags)
{
    DWORD previous = doc->fdwVideoPreview;
    doc->fdwVideoPreview = flags;
    return previous;
}

// Kind 3 has no case of its own: it and any unknown kind give the copy quality, while 4 gives the
// fill quality.
DWORD Project_GetVideoQuality(YQPROJECT* doc, int kind)
{
    switch (kind) {
    case 0: return doc->Video.eQualityBlend;
    case 1: return doc->Video.eQualityTrans;
    case 2: return doc->Video.eQualityEffect;
    case 4: return doc->Video.eQualityFill;
    default: return doc->Video.eQualityCopy;
    }
}

LONG Project_GetVideoOption(YQPROJECT* doc) { return doc->fVideoOption; }
LONG Project_SetVideoOption(YQPROJECT* doc, LONG value)
{
    // Held over both the comparison and the write, so the returned value is the one replaced.
    // Setting an equal value raises no refresh.
    Exclusive lock(doc);
    LONG previous = doc->fVideoOption;
    if (previous != value) {
        doc->fVideoOption = value;
        refresh(doc, YQPR_SETTINGS);
    }
    return previous;
}

// ---- audio and time ----
void Project_GetAudioSettings(YQPROJECT* doc, YQAUDIOSETTINGS* out) { *out = doc->Audio; }
// Replaces the whole record, including cFxChains and dwReserved. To change one field, start from
// Project_GetAudioSettings. The refresh bit is raised even when nothing differs.
void Project_SetAudioSettings(YQPROJECT* doc, const YQAUDIOSETTINGS* in)
{
    doc->Audio = *in;
    refresh(doc, YQPR_AUDIOSETTINGS);
}
// Changes only the ruler's rate; Project_GetFrameRate works from the video format and the override
// and does not see it.
void Project_SetRulerFrameRate(YQPROJECT* doc, double rate) { doc->Time.dFrameRate = rate; }
double Project_GetTempo(YQPROJECT* doc) { return doc->Time.dTempo; }

// The override wins while it is on. Otherwise this read can write: a stored rate that is not above
// 0 is replaced in the document by the preference, so with 0 stored and a preference of 25, 25 is
// both kept and returned.
double Project_GetFrameRate(YQPROJECT* doc)
{
    if (doc->fOverrideFrameRate)
        return doc->dOverrideFrameRate;
    if (!(doc->Video.vex.dFPS > 0))
        doc->Video.vex.dFPS = Prefs_Double(10017, 15.0);
    return doc->Video.vex.dFPS;
}
double Project_GetOverrideFrameRate(YQPROJECT* doc) { return doc->dOverrideFrameRate; }
// The rate is stored even when the override is switched off; Project_GetOverrideFrameRate still
// reports it, while Project_GetFrameRate ignores it.
void Project_SetOverrideFrameRate(YQPROJECT* doc, BOOL on, double rate)
{
    doc->fOverrideFrameRate = on ? 1 : 0;
    doc->dOverrideFrameRate = rate;
}
BOOL Project_IsFrameRateOverridden(YQPROJECT* doc) { return doc->fOverrideFrameRate != 0; }

// ---- video format ----
double Project_GetVideoFormat(YQPROJECT* doc, LONG* ept, YQVIDEOEXTENSION* vex, SIZE* size)
{
    // Each output pointer may be null when the caller does not need that part.
    if (ept)
        *ept = doc->Video.eptRender;
    if (vex)
        *vex = doc->Video.vex;
    if (size) {
        size->cx = doc->Video.cxRender;
        size->cy = doc->Video.cyRender;
    }
    // This can differ from vex->dFPS: with 25 in the format and an override of 30 switched on, the
    // extension says 25 and the function returns 30.
    return Project_GetFrameRate(doc);
}

// Changes only the parts given: an ept of 0, a null pointer or a rate not above 0 leaves its part
// as it was. During playback nothing changes and E_FAIL comes back.
HRESULT Project_SetVideoFormat(YQPROJECT* doc, LONG ept, const YQVIDEOEXTENSION* vex, const SIZE* size,
                               double frameRate)
{
    if (TransportCtl_IsPlaying())
        return E_FAIL;
    Exclusive lock(doc);
    if (ept)
        doc->Video.eptRender = ept;
    if (size) {
        doc->Video.cxRender = size->cx;
        doc->Video.cyRender = size->cy;
    }
    if (vex)
        doc->Video.vex = *vex;
    // Comes after the copy of vex so that an explicit rate wins: a vex at 25 with frameRate 30
    // stores 30, with frameRate 0 it stores 25.
    if (frameRate > 0)
        doc->Video.vex.dFPS = frameRate;
    refresh(doc, YQPR_SETTINGS);
    return S_OK;
}

// Any kind outside 0 to 4 gives pxlErrFill, so *out is always written.
void Project_GetVideoColor(YQPROJECT* doc, int kind, YQRGBAFLOAT* out)
{
    const auto& c = doc->Video;
    switch (kind) {
    case 0: *out = c.pxlSurface; break;
    case 1: *out = c.pxlBackground; break;
    case 2: *out = c.pxlForeground; break;
    case 3: *out = c.pxlFadeTop; break;
    case 4: *out = c.pxlFadeBottom; break;
    default: *out = c.pxlErrFill; break;
    }
}

// ---- queries over tracks ----
HRESULT Project_CollectEventsByState(YQPROJECT* doc, HYQLIST hOut, DWORD mask, DWORD value, BOOL fSkipVideo)
{
    if (!doc)
        return E_INVALIDARG;
    // Earlier contents of hOut are dropped. It receives pointers to the document's own events,
    // which stay valid only as long as those events do.
    YqList_DeleteList(hOut, 0, -1, FALSE);
    for (LONG t = 0; t < count(doc->hTracks); ++t) {
        YQTRACK* track = at<YQTRACK>(doc->hTracks, t);
        if (!track || (fSkipVideo && track->eMediaType == YQMT_VIDEO))
            continue;
        for (LONG e = 0; e < count(track->hEvents); ++e) {
            YQTRACKEVENT* event = at<YQTRACKEVENT>(track->hEvents, e);
            // Only the bits in mask count. With mask 6 and value 2, state 3 matches (3 & 6 is 2)
            // and state 7 does not (7 & 6 is 6). A mask of 0 matches every event.
            if ((event->fdwState & mask) == (value & mask)) {
                HRESULT hr = insertPtr(hOut, -1, event);
                // The events found so far stay in hOut, so after a failure the list is incomplete.
                if (FAILED(hr))
                    return hr;
            }
        }
    }
    return S_OK;
}

// Looks at tracks of the given media type only, since port numbers are counted per type here: an
// audio track on port 2 does not occupy video port 2. Deleted tracks and the ruler are not
// searched.
BOOL Project_IsTrackPortInUse(YQPROJECT* doc, LONG eMediaType, LONG index, BOOL fInput)
{
    for (LONG t = 0; t < count(doc->hTracks); ++t) {
        YQTRACK* track = at<YQTRACK>(doc->hTracks, t);
        if (!track || track->eMediaType != eMediaType)
            continue;
        LONG in, out;
        switch (track->eMediaType) {
        case YQMT_AUDIO: in = track->Audio.ixIn; out = track->Audio.ixOut; break;
        case YQMT_VIDEO: in = track->Video.ixIn; out = track->Video.ixOut; break;
        default: in = track->MIDI.ixIn; out = track->MIDI.ixOut; break;
        }
        if ((fInput ? in : out) == index)
            return TRUE;
    }
    return FALSE;
}

HRESULT Project_CheckTracks(YQPROJECT* doc)
{
    Shared lock(doc);
    if (!lock.held())
        return YQ_E_CANCELLED;
    // The index stays below the count, so a null from at can only mean a null entry in the list.
    // The shared lock is released on either return.
    for (LONG t = 0; t < count(doc->hTracks); ++t)
        if (!at<YQTRACK>(doc->hTracks, t))
            return YQ_E_NULLTRACK;
    return S_OK;
}

namespace {

// One {id, text} record of a named-entry list, in movable global memory.
struct NamedEntry {
    FOURCC id;
    char text[1];
};

// The caller owns the returned block, which is unlocked; null means it could not be allocated.
HGLOBAL globalCopy(const void* data, SIZE_T bytes)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    if (!block)
        return nullptr;
    void* p = GlobalLock(block);
    memcpy(p, data, bytes);
    GlobalUnlock(block);
    return block;
}

// The entries are global handles, not addresses, and are freed before the list that holds them. A
// null list is accepted.
void freeGlobalList(HYQLIST list)
{
    for (LONG i = 0; i < count(list); ++i)
        GlobalFree(at<void>(list, i));
    if (list)
        YqList_Destroy(list);
}

}  // namespace

// Null means either an empty summary or a failed allocation. A list that is returned belongs to
// the caller, who gives it back through Project_FreeNamedEntries.
HYQLIST Project_CopyNamedEntries(YQPROJECT* doc)
{
    if (doc->Summary.count == 0)
        return nullptr;
    HYQLIST list = nullptr;
    if (FAILED(createPtrList(&list)))
        return nullptr;
    for (DWORD i = 0; i < doc->Summary.count; ++i) {
        const _summaryitemtag& item = doc->Summary.items[i];
        const char* text = item.text ? item.text : "";
        const size_t len = strlen(text);
        // Sized from the offset of text, because the one-character array only marks where the text
        // begins. "Demo" takes 4 + 4 + 1 = 9 bytes.
        HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, offsetof(NamedEntry, text) + len + 1);
        // A block that could not be inserted is not in the list, so it is freed on its own before
        // freeGlobalList releases the earlier ones.
        if (!block || FAILED(insertPtr(list, -1, block))) {
            if (block)
                GlobalFree(block);
            freeGlobalList(list);
            return nullptr;
        }
        NamedEntry* entry = static_cast<NamedEntry*>(GlobalLock(block));
        entry->id = item.id;
        memcpy(entry->text, text, len + 1);
        GlobalUnlock(block);
    }
    return list;
}

void Project_FreeNamedEntries(HYQLIST list) { freeGlobalList(list); }

HYQLIST Project_CopyBroadcastInfoList(YQPROJECT* doc)
{
    // Both the flag and the block are required; either one missing counts as no information.
    if (!doc->fCartInfo || !doc->pCartInfo)
        return nullptr;
    const void* cart = GlobalLock(doc->pCartInfo);
    // Copies a fixed 424 bytes, so the block in pCartInfo must be at least that large.
    HGLOBAL copy = cart ? globalCopy(cart, 424) : nullptr;
    if (cart)
        GlobalUnlock(doc->pCartInfo);
    HYQLIST list = nullptr;
    // The insertion comes last, so on any failure the list is still empty and the copy has to be
    // freed separately.
    if (!copy || FAILED(createPtrList(&list)) || FAILED(insertPtr(list, -1, copy))) {
        if (copy)
            GlobalFree(copy);
        if (list)
            YqList_Destroy(list);
        return nullptr;
    }
    return list;
}

void Project_FreeBroadcastInfoList(HYQLIST list) { freeGlobalList(list); }

// ---- memory streams ----
HRESULT Stream_CreateOnHGlobal(HGLOBAL block, BOOL fDeleteOnRelease, IStream** out)
{
    *out = nullptr;
    // With fDeleteOnRelease set, the final release of the stream frees the block, and the caller
    // must not free it again; otherwise the block stays the caller's.
    return CreateStreamOnHGlobal(block, fDeleteOnRelease, out);
}

void Stream_Release(IStream* stream)
{
    if (stream)
        stream->Release();
}

HRESULT Stream_GetPosition(IStream* stream, ULONGLONG* position)
{
    // Seeking by zero from the current place reports the position without moving it.
    LARGE_INTEGER zero{};
    ULARGE_INTEGER pos{};
    HRESULT hr = stream->Seek(zero, STREAM_SEEK_CUR, &pos);
    *position = pos.QuadPart;
    return hr;
}

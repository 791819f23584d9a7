// projprops.cpp - the project properties sheet: running it over a project
// (one undoable action) or over the settings of a new project, the routines
// that fill its working copies and apply them page by page, and storing
// them as the defaults of new projects.  UI thread.
#include <windows.h>
#include <commctrl.h>
#include <prsht.h>
#include <string.h>
#include "talunk.h"
#include "talun/projprops.h"
#include "talun/project.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "projpropsinternal.h"
#include "projpropsids.h"

namespace {

// Undo items saved by the open sheet, each once.
enum : DWORD { kSavedSummary = 1, kSavedMixerDeep = 2, kSavedMixerShallow = 4, kSavedSettings = 8 };
// The item codes passed to Undo_SaveProjectItem. Each is used together with one bit of the enum
// above, which records that the item is already in the open action.
enum : LONG { kUndoSettings = 15, kUndoSummary = 16, kUndoMixerDeep = 17, kUndoMixerShallow = 18 };
constexpr LONG kActionCode = 503;
constexpr int kErrorContextEdit = 21;

// Points at the record on ProjProps_ShowSheet's stack and is set just while PropertySheetA runs.
// It also keeps a second sheet from being opened over the first.
tPROJPROPSHEET* g_open = nullptr;
HWND g_sheetWindow = nullptr;
DWORD g_saved = 0;
bool g_actionOpen = false;
// Taken together with the shallow mixer save. applyAudio needs it if a later Apply in the same
// sheet turns out to need the deep save after all.
YQAUDIOSETTINGS g_shallowAudio{};  // the project's audio settings when the mixer was saved shallow

const FOURCC kSummaryIds[] = {YQRIFF_FOURCC('I', 'N', 'A', 'M'), YQRIFF_FOURCC('I', 'A', 'R', 'T'),
                              YQRIFF_FOURCC('I', 'E', 'N', 'G'), YQRIFF_FOURCC('I', 'C', 'O', 'P'),
                              YQRIFF_FOURCC('I', 'C', 'M', 'T')};

// Must run before the project is changed, since it saves the state found at that moment. A second
// Apply finds the bit set and saves nothing, so undo goes back to the state before the first.
// Without an open action, as for a project that is not the current one, nothing is saved.
void saveOnce(YQPROJECT* doc, DWORD bit, LONG what)
{
    if (!g_actionOpen || (g_saved & bit))
        return;
    Undo_SaveProjectItem(doc, nullptr, nullptr, what, TRUE);
    g_saved |= bit;
}

// Compares the bytes of the whole structure, so a difference in any field counts as a change,
// whether or not a page shows that field.
bool sameAudio(const YQAUDIOSETTINGS& a, const YQAUDIOSETTINGS& b) { return memcmp(&a, &b, sizeof(a)) == 0; }
bool sameTime(const YQTIMESETTINGS& a, const YQTIMESETTINGS& b) { return memcmp(&a, &b, sizeof(a)) == 0; }

// The stereo PCM format for recording. At 48000 Hz and 24 bits a block is 24 / 8 * 2 = 6 bytes,
// which makes 288000 bytes per second.
WAVEFORMATEX pcmFormat(const YQAUDIOSETTINGS& a)
{
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = 2;
    f.nSamplesPerSec = a.nSampleRate;
    f.wBitsPerSample = (WORD)a.nBitsPerSample;
    f.nBlockAlign = (WORD)(f.wBitsPerSample / 8 * f.nChannels);
    f.nAvgBytesPerSec = f.nSamplesPerSec * f.nBlockAlign;
    return f;
}

// The tracks that played into buses the new count removes go to the first bus.
void rerouteRemovedBuses(YQPROJECT* doc, DWORD newCount)
{
    HYQLIST tracks = Project_GetTrackList(doc);
    for (LONG i = 0; tracks && i < tracks->count; ++i) {
        YQTRACK* t = reinterpret_cast<YQTRACK**>(tracks->storage)[i];
        // Bus indexes start at 0: going from 4 buses to 2 moves the tracks on 2 and 3 and leaves
        // those on 0 and 1.
        if (t && t->eMediaType == YQMT_AUDIO && t->Audio.ixOut >= (LONG)newCount) {
            t->Audio.ixOut = 0;
            t->fdwState |= YQTS_REBUILD;
        }
    }
}

// Tries the new format on the engine first, then stores the settings and the record folder in the
// project. Playback stays suspended for the whole change, and there is no early return, so each
// suspend is matched by the resume at the end.
bool applyAudio(tPROJPROPSHEET* sheet, YQPROJECT* doc, bool current)
{
    bool changed = false;
    Playback_TransportCtlSuspendAll();
    YqErrorHandler_DetailsInit();
    bool restart = true;
    if (Engine_GetMixer()) {
        HRESULT hr = Engine_SetOutputFormat(&sheet->Audio);
        WAVEFORMATEX record = pcmFormat(sheet->Audio);
        const HRESULT hrIn = Playback_EngineSetInputFormats(doc, &record);
        if (SUCCEEDED(hr))
            hr = hrIn;
        // A refused format is reported and changes the argument of the final resume, but the
        // settings below are still stored in the project.
        if (FAILED(hr)) {
            MainFrame_ErrorBox(MB_OK | MB_ICONEXCLAMATION, kErrorContextEdit, hr, nullptr);
            restart = false;
        }
    }
    YQAUDIOSETTINGS now{};
    Project_GetAudioSettings(doc, &now);
    if (!sameAudio(now, sheet->Audio)) {
        // A new bus count needs the deep mixer save; other audio changes, such as the sample rate,
        // need the shallow one. Either is skipped when the action already holds a save that covers
        // it.
        if (now.cBuses != sheet->Audio.cBuses) {
            if (!(g_saved & kSavedMixerDeep)) {
                // Example: a first Apply changes 44100 to 48000 and saves shallow, a second
                // changes 2 buses to 4. The settings with 44100 are put back while the deep save
                // is made, then those with 48000 return before the new ones are set.
                if (g_saved & kSavedMixerShallow) {
                    // The deep copy describes the mixer as the shallow one found it.
                    Project_SetAudioSettings(doc, &g_shallowAudio);
                    saveOnce(doc, kSavedMixerDeep, kUndoMixerDeep);
                    Project_SetAudioSettings(doc, &now);
                } else {
                    saveOnce(doc, kSavedMixerDeep, kUndoMixerDeep);
                }
            }
            // Comes after the save, because it changes the tracks. A count of 0 is treated as 1,
            // so that bus 0 remains as a target.
            if (sheet->Audio.cBuses < now.cBuses)
                rerouteRemovedBuses(doc, sheet->Audio.cBuses ? sheet->Audio.cBuses : 1);
        } else if (!(g_saved & (kSavedMixerDeep | kSavedMixerShallow))) {
            saveOnce(doc, kSavedMixerShallow, kUndoMixerShallow);
            g_shallowAudio = now;
        }
        Project_AddRefresh(doc, YQPR_TIMESETTINGS);
        Project_SetAudioSettings(doc, &sheet->Audio);
        if (current)
            Engine_ApplyBusCount(&sheet->Audio, FALSE, TRUE);
        changed = true;
    }
    if (strcmp(sheet->szRecordFolder, doc->szRecordFolder) != 0) {
        saveOnce(doc, kSavedSettings, kUndoSettings);
        lstrcpynA(doc->szRecordFolder, sheet->szRecordFolder, sizeof(doc->szRecordFolder));
        changed = true;
    }
    Playback_TransportCtlResumeAll(restart ? FALSE : TRUE);
    return changed;
}

// The rate is compared even when the override is off, so a new rate typed before the box was
// cleared is stored as well.
bool applyVideo(tPROJPROPSHEET* sheet, YQPROJECT* doc, bool current)
{
    const bool on = sheet->fOverride != 0;
    if ((Project_IsFrameRateOverridden(doc) != FALSE) == on &&
        Project_GetOverrideFrameRate(doc) == sheet->dOverrideRate)
        return false;
    saveOnce(doc, kSavedSettings, kUndoSettings);
    Project_SetOverrideFrameRate(doc, on ? TRUE : FALSE, sheet->dOverrideRate);
    // Read back after the override is set, so the ruler gets the rate now in force, which need not
    // be the one in the sheet when the override is off.
    const double rate = Project_GetFrameRate(doc);
    Project_SetRulerFrameRate(doc, rate);
    if (current)
        Project_AddRefresh(doc, YQPR_TIMESETTINGS);
    return true;
}

bool applyRuler(tPROJPROPSHEET* sheet, YQPROJECT* doc, bool current)
{
    if (sameTime(sheet->Time, doc->Time))
        return false;
    saveOnce(doc, kSavedSettings, kUndoSettings);
    doc->Time = sheet->Time;
    if (current)
        Project_AddRefresh(doc, YQPR_TIMESETTINGS);
    return true;
}

bool applySummary(tPROJPROPSHEET* sheet, YQPROJECT* doc)
{
    // A nonzero result means that the two summaries are equal.
    if (YqSummary_Compare(&sheet->Summary, &doc->Summary))
        return false;
    // The order matters: the undo item needs the old texts, so it is saved before they are freed,
    // and they are freed before the copy takes their place.
    saveOnce(doc, kSavedSummary, kUndoSummary);
    YqSummary_Free(&doc->Summary);
    YqSummary_Copy(&doc->Summary, &sheet->Summary);
    return true;
}

void storeText(LONG setting, const char* text)
{
    // The length includes the terminating zero, so an empty text is written as one byte.
    Prefs_Write(setting, text, (DWORD)strlen(text) + 1);
}

}  // namespace

// ---- Shared with the pages ----

namespace project {

void markChanged(HWND page, tPROJPROPSHEET* sheet)
{
    // Filling a control sends the same change notifications as typing does; without this test,
    // opening a page would already count as an edit.
    if (sheet->fInitialising)
        return;
    sheet->fChangedSinceApply = 1;
    // A new project's sheet has no Apply button (PSH_NOAPPLYNOW), so there is nothing to enable.
    if (!sheet->fNewProject)
        PropSheet_Changed(GetParent(page), page);
}

void pageOpened(HWND page, tPROJPROPSHEET* sheet)
{
    g_sheetWindow = GetParent(page);
    // Visits direct children of the page; the edit field inside a combo box is a child of that box
    // and is not reached.
    for (HWND c = GetWindow(page, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
        char cls[16] = "";
        GetClassNameA(c, cls, sizeof(cls));
        if (!lstrcmpiA(cls, "Edit"))
            YqSetEditCtrlFont(c, nullptr);
    }
    // Whichever page opens first does this, as the sheet's window does not exist before
    // PropertySheetA runs.
    if (sheet->fCenterPending) {
        YqWndCenter(GetParent(page), sheet->hwndOwner, nullptr, YQWC_CENTER);
        sheet->fCenterPending = 0;
    }
}

const FOURCC* summaryIds() { return kSummaryIds; }

}  // namespace project

// ---- Initialising ----

void ProjProps_InitFromProject(tPROJPROPSHEET* sheet, void* target)
{
    YQPROJECT* doc = static_cast<YQPROJECT*>(target);
    Project_GetAudioSettings(doc, &sheet->Audio);
    // Stays as it was when the sheet opened, so the audio page can keep offering the original
    // sample rate after another is chosen.
    sheet->InitialAudio = sheet->Audio;
    YqSummary_Copy(&sheet->Summary, &doc->Summary);
    sheet->Time = doc->Time;
    lstrcpynA(sheet->szRecordFolder, doc->szRecordFolder, sizeof(sheet->szRecordFolder));
    YQTRACKEVENT* first = nullptr;
    sheet->pRulerEvent = Project_GetVideoRulerFirstEvent(doc, &first) ? first : nullptr;
    sheet->dOverrideRate = Project_GetOverrideFrameRate(doc);
    sheet->fOverride = Project_IsFrameRateOverridden(doc) ? 1 : 0;
    // Tells the pages that pTarget is a YQPROJECT; the summary page casts it on the strength of
    // this flag.
    sheet->fNewProject = 0;
    YqLoadString(App_GetLanguage(), IDS_PP_PROJECT, sheet->szCaption, sizeof(sheet->szCaption));
}

void ProjProps_InitFromDefaults(tPROJPROPSHEET* sheet, void* target)
{
    tNEWPROJECTRECORD* r = static_cast<tNEWPROJECTRECORD*>(target);
    // Stays set if the sheet is cancelled; ProjProps_ApplyToDefaults clears it.
    r->fUnconfirmed = 1;
    YqSummary_Copy(&sheet->Summary, &r->Summary);
    sheet->Audio = sheet->InitialAudio = r->Audio;
    sheet->Time = r->Time;
    lstrcpynA(sheet->szRecordFolder, r->szRecordFolder, sizeof(sheet->szRecordFolder));
    sheet->dOverrideRate = r->dOverrideRate;
    sheet->fOverride = r->fOverride;
    sheet->fNewProject = 1;
    YqLoadString(App_GetLanguage(), IDS_PP_NEWPROJECT, sheet->szCaption, sizeof(sheet->szCaption));
}

// ---- Applying ----

BOOL ProjProps_ApplyToProject(tPROJPROPSHEET* sheet)
{
    // fApplied is tested too because the pages apply one after another. Once the first has stored
    // its change, fChangedSinceApply is 0, and the following pages would otherwise be turned away.
    if (!sheet || (!sheet->fChangedSinceApply && !sheet->fApplied))
        return FALSE;
    YQPROJECT* doc = static_cast<YQPROJECT*>(sheet->pTarget);
    const bool current = doc == App_GetCurrentProject();
    bool changed = false;
    // Each call serves one page. The page sets its own flag just before calling, and the flag is
    // cleared here so that the next page's call reaches its own branch.
    if (sheet->fAudioApplied) {
        sheet->fAudioApplied = 0;
        changed = applyAudio(sheet, doc, current);
    } else if (sheet->fVideoApplied) {
        sheet->fVideoApplied = 0;
        changed = applyVideo(sheet, doc, current);
    } else if (sheet->fRulerApplied) {
        sheet->fRulerApplied = 0;
        changed = applyRuler(sheet, doc, current);
    } else if (sheet->fSummaryApplied) {
        sheet->fSummaryApplied = 0;
        changed = applySummary(sheet, doc);
    }
    if (changed) {
        sheet->fChangedSinceApply = 0;
        sheet->fApplied = 1;
        if (current)
            MainFrame_FlushPendingRefresh();
    }
    return changed ? TRUE : FALSE;
}

// Counts a page as applied even when its values equal those in the record, so OK on an untouched
// sheet also returns TRUE and confirms the new project.
BOOL ProjProps_ApplyToDefaults(tPROJPROPSHEET* sheet)
{
    if (!sheet)
        return FALSE;
    tNEWPROJECTRECORD* r = static_cast<tNEWPROJECTRECORD*>(sheet->pTarget);
    r->fUnconfirmed = 0;
    bool applied = true;
    if (sheet->fAudioApplied) {
        sheet->fAudioApplied = 0;
        if (!sameAudio(r->Audio, sheet->Audio))
            r->Audio = sheet->Audio;
        if (strcmp(r->szRecordFolder, sheet->szRecordFolder) != 0)
            lstrcpynA(r->szRecordFolder, sheet->szRecordFolder, sizeof(r->szRecordFolder));
    } else if (sheet->fVideoApplied) {
        sheet->fVideoApplied = 0;
        r->dOverrideRate = sheet->dOverrideRate;
        r->fOverride = sheet->fOverride;
        // The rate goes into the sheet's Time as well: the ruler page applies after this one and
        // copies that whole structure, which would bring the old frame rate back.
        if (r->fOverride) {
            r->Time.dFrameRate = sheet->dOverrideRate;
            sheet->Time.dFrameRate = sheet->dOverrideRate;
        }
    } else if (sheet->fRulerApplied) {
        sheet->fRulerApplied = 0;
        if (!sameTime(r->Time, sheet->Time))
            r->Time = sheet->Time;
    } else if (sheet->fSummaryApplied) {
        sheet->fSummaryApplied = 0;
        if (!YqSummary_Compare(&r->Summary, &sheet->Summary)) {
            YqSummary_Free(&r->Summary);
            YqSummary_Copy(&r->Summary, &sheet->Summary);
        }
    } else {
        applied = false;
    }
    if (applied) {
        sheet->fApplied = 1;
        sheet->fChangedSinceApply = 0;
    }
    return applied ? TRUE : FALSE;
}

void ProjProps_StoreAsDefaults(tPROJPROPSHEET* sheet)
{
    if (!sheet)
        return;
    const LONG rate = (LONG)sheet->Audio.nSampleRate, bits = (LONG)sheet->Audio.nBitsPerSample;
    const LONG layout = (LONG)sheet->Audio.dwMixerConfig, buses = (LONG)sheet->Audio.cBuses;
    const LONG signature = (LONG)sheet->Time.dwTimeSignature, format = sheet->Time.eFormat;
    Prefs_Write(10114, &rate, sizeof(rate));
    Prefs_Write(10113, &bits, sizeof(bits));
    Prefs_Write(10149, &layout, sizeof(layout));
    Prefs_Write(10150, &buses, sizeof(buses));
    Prefs_Write(10014, &sheet->Time.dTempo, sizeof(double));
    Prefs_Write(10015, &signature, sizeof(signature));
    Prefs_Write(10013, &format, sizeof(format));
    Prefs_Write(10235, &sheet->Time.ntRulerOffset, sizeof(LONGLONG));
    Prefs_Write(10017, &sheet->dOverrideRate, sizeof(double));
    Prefs_Write(10285, &sheet->fOverride, sizeof(LONG));
    storeText(10193, sheet->szRecordFolder);
    // Engineer, title, artist, copyright and comments.
    const struct {
        LONG setting;
        FOURCC id;
    } texts[] = {{10099, kSummaryIds[2]}, {10100, kSummaryIds[0]}, {10101, kSummaryIds[1]},
                 {10102, kSummaryIds[3]}, {10103, kSummaryIds[4]}};
    // An item without text is skipped, which leaves the stored default as it was.
    for (const auto& t : texts)
        if (const char* text = YqSummary_GetItemText(&sheet->Summary, t.id))
            storeText(t.setting, text);
}

// ---- Running the sheet ----

HWND ProjProps_GetSheetWindow(void) { return g_open ? g_sheetWindow : nullptr; }

BOOL ProjProps_ShowSheet(HWND owner, int startPage, PROJPROPS_INIT init, PROJPROPS_APPLY apply,
                         PROJPROPS_AFTER after, void* target)
{
    // Recording blocks the sheet, since applying audio settings suspends playback and changes the
    // engine's formats.
    if (g_open || TransportCtl_IsRecording() || !init || !apply || !target)
        return FALSE;
    // The pages keep this record's address. It can live on the stack because PropertySheetA
    // returns after the sheet has closed.
    tPROJPROPSHEET sheet;
    memset(&sheet, 0, sizeof(sheet));
    sheet.hwndOwner = owner;
    sheet.pTarget = target;
    sheet.pfnApply = apply;
    init(&sheet, target);
    sheet.fCenterPending = 1;

    HYQLANG lang = App_GetLanguage();
    HPROPSHEETPAGE pages[4];
    UINT count = 0;
    for (int i = 0; i < 4; ++i) {
        const project::PageInfo& info = project::pageInfo(i);
        PROPSHEETPAGEA p{};
        p.dwSize = sizeof(p);
        p.dwFlags = PSP_DEFAULT;
        p.hInstance = YqFindResInstance(lang, MAKEINTRESOURCEA(info.dialog), (LPCSTR)RT_DIALOG);
        p.pszTemplate = MAKEINTRESOURCEA(info.dialog);
        p.pfnDlgProc = info.proc;
        p.lParam = reinterpret_cast<LPARAM>(&sheet);
        // A page whose dialog is not found or cannot be created is left out, and the sheet opens
        // with the rest.
        if (!p.hInstance)
            continue;
        if (HPROPSHEETPAGE page = CreatePropertySheetPageA(&p))
            pages[count++] = page;
    }
    // init has already copied the summary into the record, so it has to be freed on this way out
    // too.
    if (!count) {
        YqSummary_Free(&sheet.Summary);
        return FALSE;
    }
    PROPSHEETHEADERA header{};
    header.dwSize = sizeof(header);
    header.dwFlags = sheet.fNewProject ? PSH_NOAPPLYNOW : 0;
    header.hwndParent = owner;
    header.pszCaption = sheet.szCaption;
    header.nPages = count;
    // Clamped to the pages really created: with 4 pages, -1 opens page 0 and 9 opens page 3.
    header.nStartPage = startPage < 0 ? 0 : (UINT)startPage >= count ? count - 1 : (UINT)startPage;
    header.phpage = pages;

    YQPROJECT* doc = sheet.fNewProject ? nullptr : static_cast<YQPROJECT*>(target);
    const bool current = doc && doc == App_GetCurrentProject();
    // The action opens before the sheet and ends after it, so any number of Apply clicks and the
    // final OK are undone as one step.
    if (current) {
        g_saved = 0;
        g_actionOpen = SUCCEEDED(Undo_BeginProjectAction(doc, kActionCode));
    }
    g_open = &sheet;
    PropertySheetA(&header);
    g_open = nullptr;
    g_sheetWindow = nullptr;
    if (current && sheet.fApplied)
        Undo_MarkProjectActionChanged(doc);
    // Runs with the sheet closed and g_open cleared, but before the undo action ends and while the
    // summary texts still exist.
    if (sheet.fDefaultsBox && after)
        after(&sheet);
    if (current && g_actionOpen)
        Undo_EndProjectAction(doc, FALSE);
    g_actionOpen = false;
    YqSummary_Free(&sheet.Summary);
    StatusBar_UpdateResourceInfo();
    // TRUE also when Apply was used and the sheet was then cancelled, as the applied changes stay.
    return sheet.fApplied ? TRUE : FALSE;
}

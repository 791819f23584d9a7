// projectcmd.cpp - the current project: making a project current, its
// window title, New and Close with the settings a new project starts with,
// and the record folder a project records into.  UI thread.
#include <windows.h>
#include <string.h>
#include "talunk.h"
#include "talun/projectcmd.h"
#include "talun/mainframe.h"
#include "talun/engine.h"
#include "talun/job.h"
#include "talun/mediapool.h"
#include "talun/project.h"
#include "talun/prefs.h"
#include "talun/projprops.h"
#include "talun/undo.h"

namespace {

// The summary items of a new project, from settings 10099 to 10103.
struct SummaryDefault {
    FOURCC id;
    const char* text;
};

// A null source gives an empty string, and a text longer than the buffer is cut, still terminated.
void copyText(char* out, const char* in, size_t size)
{
    lstrcpynA(out, in ? in : "", (int)size);
}

}  // namespace

// Hands the replaced project back to the caller, who then owns it: ProjectCmd_New and the load's
// completion destroy it. When the project was already current the result is null, so that a caller
// cannot destroy the one still in use.
YQPROJECT* Project_MakeCurrent(YQPROJECT* project)
{
    YQPROJECT* previous = App_GetCurrentProject();
    // Every view shows the new project from scratch.
    InterlockedOr(reinterpret_cast<volatile LONG*>(MainFrame_GetPendingRefreshWord()), (LONG)0xFFFFFFFF);
    App_SetCurrentProject(project);
    if (project) {
        if (Engine_GetTransport()) {
            // The engine is given a copy of the layout, so nothing it changes there reaches the
            // project's own audio block.
            YQMIXLAYOUT layout = project->Audio;
            Engine_ApplyBusCount(&layout, TRUE, TRUE);
        }
        Project_UpdateTitle(project);
        MainFrame_AddRefresh(YQPR_AUDIBILITY | YQPR_TRACKLIST);
        // The video ruler's render segments are built again for the new current project.
        if (YQTRACK* ruler = Project_GetVideoRulerTrack(project)) {
            Track_MarkStateBits(ruler, YQTS_REBUILD, YQTS_REBUILD);
            MainFrame_AddRefresh(YQPR_REBUILD);
        }
        if (previous && previous != project)
            StatusBar_UpdateResourceInfo();
    }
    return previous == project ? nullptr : previous;
}

void Project_UpdateTitle(YQPROJECT* project)
{
    HWND frame = MainFrame_GetWindow();
    if (!frame || !project)
        return;
    // The file name; an untitled project shows its whole name, or "Untitled".
    char untitled[64] = "";
    // A project with a path that is still marked untitled, such as a damaged file that was opened,
    // matches neither branch below and keeps this full path as its title.
    const char* name = project->szFilePath;
    if (!project->szFilePath[0]) {
        YqLoadString(App_GetLanguage(), IDS_PROJ_UNTITLED, untitled, sizeof(untitled));
        name = untitled;
    } else if (!project->fUntitled) {
        name = YqGetFileNamePtr(project->szFilePath);
    }
    YqSetWindowText(frame, "$(AppName.Full) - %s%s", name, Project_IsModified(project) ? " *" : "");
}

// Clears the record without freeing anything, so it must not hold summary items on entry. The
// items added here belong to the caller, who releases them with YqSummary_Free.
void ProjectCmd_NewProjectDefaults(YQNEWPROJECT* s)
{
    if (!s)
        return;
    memset(s, 0, sizeof(*s));
    s->Time.eFormat = g_Prefs.DefaultTimeFormat;
    s->Time.dTempo = g_Prefs.DefaultTempo;
    s->Time.nSampleRate = (DWORD)g_Prefs.DefaultSampleRate;
    s->Time.dFrameRate = g_Prefs.DefaultFrameRate;
    s->Time.ntRulerOffset = g_Prefs.DefaultRulerOffset;
    // Stands only when no model project can be created below; otherwise the model's own time
    // signature replaces it.
    s->Time.dwTimeSignature = 0x00040004;
    s->dFrameRate = g_Prefs.DefaultFrameRate;
    s->fOverride = g_Prefs.OverrideFrameRate;
    // The audio block of a new document, with the preferences' rate.
    if (YQPROJECT* model = Project_Create()) {
        // The model project exists just to supply these values, which are copied out before it is
        // destroyed.
        s->Audio = model->Audio;
        s->Time.dwTimeSignature = model->Time.dwTimeSignature;
        Project_Destroy(model);
    }
    // Has to follow the copy of the model's audio block, which would otherwise overwrite the
    // preferred rate.
    s->Audio.nSampleRate = (DWORD)g_Prefs.DefaultSampleRate;
    copyText(s->szRecordFolder, g_Prefs.RecordPath, sizeof(s->szRecordFolder));
    const SummaryDefault items[] = {{YQRIFF_FOURCC('I', 'E', 'N', 'G'), g_Prefs.SummaryEngineer},
                                    {YQRIFF_FOURCC('I', 'N', 'A', 'M'), g_Prefs.SummaryTitle},
                                    {YQRIFF_FOURCC('I', 'A', 'R', 'T'), g_Prefs.SummaryArtist},
                                    {YQRIFF_FOURCC('I', 'C', 'O', 'P'), g_Prefs.SummaryCopyright},
                                    {YQRIFF_FOURCC('I', 'C', 'M', 'T'), g_Prefs.SummaryComments}};
    for (const SummaryDefault& item : items)
        if (item.text[0])
            YqSummary_SetItem(&s->Summary, item.id, item.text);
}

// Cancelling the sheet still returns S_OK; the caller has to look at fCancelled as well as the
// result. Either way the summary is filled and must be freed by the caller.
HRESULT ProjectCmd_NewProjectSettings(BOOL showSheet, YQNEWPROJECT* settings)
{
    if (!settings)
        return E_POINTER;
    ProjectCmd_NewProjectDefaults(settings);
    if (!showSheet)
        return S_OK;
    // The sheet edits a record of the defaults; an unconfirmed record
    // (no page applied: cancelled) makes no project.
    tNEWPROJECTRECORD record;
    memset(&record, 0, sizeof(record));
    record.Audio = settings->Audio;
    record.Time = settings->Time;
    YqSummary_Copy(&record.Summary, &settings->Summary);
    copyText(record.szRecordFolder, settings->szRecordFolder, sizeof(record.szRecordFolder));
    record.fOverride = settings->fOverride;
    record.dOverrideRate = settings->dFrameRate;
    ProjProps_ShowSheet(MainFrame_GetWindow(), PROJPROPS_PAGE_SUMMARY, ProjProps_InitFromDefaults,
                        ProjProps_ApplyToDefaults, ProjProps_StoreAsDefaults, &record);
    settings->fCancelled = record.fUnconfirmed;
    settings->Audio = record.Audio;
    settings->Time = record.Time;
    // The old items are released before the copy replaces them, and the sheet's own set after it,
    // which leaves settings holding the one set the caller has to free.
    YqSummary_Free(&settings->Summary);
    YqSummary_Copy(&settings->Summary, &record.Summary);
    YqSummary_Free(&record.Summary);
    copyText(settings->szRecordFolder, record.szRecordFolder, sizeof(settings->szRecordFolder));
    settings->fOverride = record.fOverride;
    settings->dFrameRate = record.dOverrideRate;
    return S_OK;
}

// The sheet works on the current project itself, not on a record as for a new project, so the
// title is drawn again afterwards to follow any change.
HRESULT ProjectCmd_ShowProperties(HWND owner, int startPage)
{
    YQPROJECT* project = App_GetCurrentProject();
    if (!project)
        return E_UNEXPECTED;
    ProjProps_ShowSheet(owner, startPage, ProjProps_InitFromProject, ProjProps_ApplyToProject,
                        ProjProps_StoreAsDefaults, project);
    Project_UpdateTitle(project);
    return S_OK;
}

// Builds the new project completely before it replaces the current one, so a cancel or a failure
// on the way leaves the current project in place. A cancelled sheet returns 1, which passes
// SUCCEEDED; only S_OK means that a project was made.
HRESULT ProjectCmd_New(BOOL showSheet)
{
    TransportCtl_StopAll(TRUE);
    if (!Job_ConfirmCancelAtExit())
        return YQ_E_CANCELLED;
    YQNEWPROJECT settings;
    HRESULT hr = ProjectCmd_NewProjectSettings(showSheet, &settings);
    if (FAILED(hr) || settings.fCancelled) {
        YqSummary_Free(&settings.Summary);
        return FAILED(hr) ? hr : 1;
    }
    YQPROJECT* project = Project_Create();
    if (!project) {
        YqSummary_Free(&settings.Summary);
        return E_OUTOFMEMORY;
    }
    project->Audio = settings.Audio;
    project->Time = settings.Time;
    // The frame rate's two places: the time block's and the video format's.
    Project_SetRulerFrameRate(project, settings.dFrameRate);
    project->Video.vex.dFPS = settings.dFrameRate;
    Project_SetOverrideFrameRate(project, settings.fOverride, settings.dFrameRate);
    copyText(project->szRecordFolder, settings.szRecordFolder, sizeof(project->szRecordFolder));
    if (!YqSummary_Compare(&project->Summary, &settings.Summary)) {
        YqSummary_Free(&project->Summary);
        // The project takes its own copy, because the items in settings are freed just below on
        // every path.
        YqSummary_Copy(&project->Summary, &settings.Summary);
    }
    YqSummary_Free(&settings.Summary);
    YQPROJECT* previous = Project_MakeCurrent(project);
    // Destroyed only now that the new project is current, so that App_GetCurrentProject does not
    // return a project already gone.
    if (previous)
        Project_Destroy(previous);
    Project_SaveCleanState(project);
    // Project_MakeCurrent drew the title before the clean state was saved; drawing it again brings
    // the modified mark up to date.
    Project_UpdateTitle(project);
    return S_OK;
}

// Returns 1, a success code, when playback or a preview keeps the pool from being purged; the
// unused media then stay until a later call.
HRESULT ProjectCmd_RefreshChangedMedia(YQPROJECT* project)
{
    if (!project)
        return E_POINTER;
    // Media that no event uses leave the pool, unless something plays.
    if (TransportCtl_IsPlayingOrPreviewing())
        return 1;
    return MediaPool_PurgeUnused(project, nullptr, nullptr);
}

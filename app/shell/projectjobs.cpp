// projectjobs.cpp - the project's background jobs: loading a project file,
// saving the project, exporting and importing the edit list.
//
// Threads: the commands queue the jobs on the UI thread; their work runs on
// the job thread (the load reads the new, not yet current, document with
// the job thread as its lock-free reader); their completion runs on the UI
// thread, where the loaded project becomes current with the mixer layout
// and the assignable effects its file holds.
#include <windows.h>
#include <string.h>
#include <string>
#include "talunk.h"
#include "talun/projectcmd.h"
#include "talun/edltext.h"
#include "talun/engine.h"
#include "talun/fileopen.h"
#include "talun/job.h"
#include "talun/mainframe.h"
#include "talun/mediapool.h"
#include "talun/mixerstate.h"
#include "talun/project.h"
#include "talun/projfile.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"
#include "talun/undo.h"
#include "frameimpl.h"
#include "recentfiles.h"

namespace {

constexpr DWORD kDocumentJob = YQJOB_BUSYOVERLAY | YQJOB_SYNC | YQJOB_HASPATH;  // 0x32

bool cancelRequested(const tJOB* job) { return (job->fdwFlags & YQJOB_CANCEL) != 0; }

// The project file's progress steps: the job's progress, and the job's
// cancel request handed on to the reader or writer.
void CALLBACK fileProgress(YQPROJFILEJOB* file, LONG percent)
{
    Job_SetProgress(0, percent);
    if (cancelRequested(static_cast<const tJOB*>(file->pvUser)))
        InterlockedExchange(&file->fCancel, 1);
}

void CALLBACK edlProgress(YQEDLJOB* edl, LONG percent)
{
    Job_SetProgress(0, percent);
    if (cancelRequested(static_cast<const tJOB*>(edl->pvUser)))
        InterlockedExchange(&edl->fCancel, 1);
}

void prepare(tJOB* job, YQJOBPROC routine, UINT text, int context, LPCSTR path)
{
    job->pfnRoutine = routine;
    job->idsStatus = text;
    job->fdwFlags |= kDocumentJob;
    job->iErrorContext = context;
    lstrcpynA(job->szFilePath, path ? path : "", MAX_PATH);
}

// A project that was made current is saved as it stands.
void takeAsSaved(YQPROJECT* project)
{
    Project_AdjustEditCount(project, 0);
    project->Undo.fForceModified = 0;
    Project_UpdateTitle(project);
}

// ---- Loading ---------------------------------------------------------------------------

struct LoadJob {
    tJOB common;
    YQPROJECT* project;  // the new document; the job owns it until it is current
    DWORD value;         // handed to the reader
    DWORD uiThread;      // the document's lock-free reader before the load
    YQPROJFILEJOB file;
};

HRESULT loadWork(LoadJob* job)
{
    YQPROJECT* project = job->project;
    if (project->fUntitled)
        return S_OK;
    HANDLE file = CreateFileA(job->common.szFilePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    // The new document is no one else's yet: the job thread reads into it
    // without its lock until the completion gives it back.
    job->uiThread = Project_SetLockFreeThread(project, GetCurrentThreadId());
    IStream* stream = nullptr;
    HRESULT hr = FileStream_Init(&stream, file);
    if (SUCCEEDED(hr))
        hr = ProjFile_Open(file, stream, project, job->value, &job->file);
    FileStream_Uninit(stream);
    CloseHandle(file);
    if (SUCCEEDED(hr)) {
        lstrcpynA(project->szFilePath, job->common.szFilePath, MAX_PATH);
        // A damaged file opens untitled: its next save asks for a new name.
        if (hr == S_OK)
            project->fUntitled = 0;
    }
    return hr;
}

// The mixer layout and the assignable effects the file held go to the
// program's mixer; the blocks are freed whatever happens.
HRESULT applyMixerResults(YQPROJFILEJOB* file)
{
    HRESULT hr = S_OK;
    if (file->hBusTable) {
        if (const void* table = GlobalLock(file->hBusTable)) {
            hr = MixerState_ApplyLayout(table, file->cbBusTable, 1);
            GlobalUnlock(file->hBusTable);
        } else {
            hr = E_OUTOFMEMORY;
        }
    }
    if (SUCCEEDED(hr) && file->hChains) {
        const tASSIGNABLEFXRECORD* chains = static_cast<const tASSIGNABLEFXRECORD*>(GlobalLock(file->hChains));
        for (LONG i = 0; chains && i < file->cChains; ++i) {
            const HRESULT one = AssignableFx_LoadFromRecord(&chains[i], i);
            if (FAILED(one) && SUCCEEDED(hr))
                hr = one;
        }
        if (chains)
            GlobalUnlock(file->hChains);
    }
    ProjFile_FreeJobResults(file);
    return hr;
}

// Files that were found but cannot be read are named as missing too; the
// search for missing media names the ones it did not find.
HRESULT reportUnreadableMedia(YQPROJECT* project)
{
    char format[256] = "";
    YqLoadString(App_GetLanguage(), IDS_PROJ_MEDIAMISSING, format, sizeof(format));
    HRESULT hr = S_OK;
    HYQLIST pool = project->hMediaPool;
    for (LONG i = 0; pool && i < pool->count; ++i) {
        const YQMEDIA* m = reinterpret_cast<YQMEDIA**>(pool->storage)[i];
        if (!m || !(m->fdwMedia & YQMF_REPORTED) || !m->hStreams || !m->hStreams->count)
            continue;
        if (format[0])
            YqErrorHandler_DetailsAddString(YQ_S_MEDIAOFFLINE, format, m->szFilePath);
        hr = YQ_S_MEDIAOFFLINE;
    }
    return hr;
}

// The media the file names that were not found: asked for in the window,
// named without one.  Missing media never stop the load; a cancelled
// search leaves the rest missing.  S_OK when every file is there now.
HRESULT locateMissingMedia(YQPROJECT* project)
{
    HRESULT hr = ProjectCmd_LocateMissingMedia(project);
    if (hr == YQ_E_CANCELLED || (FAILED(hr) && hr != E_OUTOFMEMORY))
        hr = YQ_S_MEDIAOFFLINE;
    const HRESULT unreadable = reportUnreadableMedia(project);
    return hr == S_OK ? unreadable : hr;
}

HRESULT loadComplete(LoadJob* job)
{
    YQPROJECT* project = job->project;
    job->project = nullptr;
    if (job->uiThread)
        Project_SetLockFreeThread(project, job->uiThread);
    HRESULT hr = job->common.hrResult;
    if (FAILED(hr)) {
        ProjFile_FreeJobResults(&job->file);
        Project_Destroy(project);
        return hr;
    }
    // Media files that could not be found anywhere are asked for first (a
    // question's modal loop may run commands, which start the error details
    // anew), and those still missing named, one line each; the project
    // opens without them.
    bool relinked = false;
    HRESULT missing = S_OK;
    if (job->file.fMediaMissing) {
        const LONG wasModified = project->Undo.fForceModified;
        missing = locateMissingMedia(project);
        relinked = project->Undo.fForceModified != wasModified;
    }
    char old[MAX_PATH];
    lstrcpynA(old, project->szRecordFolder, MAX_PATH);
    // A project that names no record folder takes the default one silently.
    if (ProjectCmd_EnsureRecordFolder(project->szRecordFolder, sizeof(project->szRecordFolder)) && old[0]) {
        char format[256] = "";
        YqLoadString(App_GetLanguage(), IDS_PROJ_RECORDMOVED, format, sizeof(format));
        if (format[0])
            YqErrorHandler_DetailsAddString(E_UNEXPECTED, format, old, project->szRecordFolder);
    }
    // What the reader met on the job thread joins the error details here.
    for (char* line = job->file.szDetails; *line;) {
        char* end = strstr(line, "\r\n");
        if (end)
            *end = 0;
        if (*line)
            YqErrorHandler_DetailsAddText(hr == S_OK ? S_FALSE : hr, line);
        if (!end)
            break;
        line = end + 2;
    }
    job->file.szDetails[0] = 0;
    if (hr == S_OK || FAILED(missing))
        hr = missing;
    YQPROJECT* previous = Project_MakeCurrent(project);
    // The file holds no length: the loaded project's end is computed now,
    // before any job (a batch render) or the transport asks for it.
    Project_UpdateLength(project);
    Project_RefreshVideoOutput(project);
    const HRESULT mixer = applyMixerResults(&job->file);
    if (FAILED(mixer))
        hr = mixer;
    if (previous)
        Project_Destroy(previous);
    if (!project->fUntitled && !(App_GetFlags() & APPF_NOWINDOW))
        RecentFiles_Add(MainFrame_GetWindow(), project->szFilePath, RecentFiles_Get());
    takeAsSaved(project);
    // The media found elsewhere are saved with their new paths.
    if (relinked) {
        project->Undo.fForceModified = 1;
        Project_UpdateTitle(project);
    }
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    return hr;
}

HRESULT CALLBACK loadJobProc(tJOB* common, int mode)
{
    LoadJob* job = reinterpret_cast<LoadJob*>(common);
    if (mode == 0)
        return loadWork(job);
    if (!job->project)
        return common->hrResult;
    return loadComplete(job);
}

// ---- Saving ----------------------------------------------------------------------------

struct SaveJob {
    tJOB common;
    YQPROJECT* project;  // null: the project current when the job runs
    YQPROJFILEJOB file;
    bool closeAfter;     // the main frame is asked to close once the file is written
};

HRESULT CALLBACK saveJobProc(tJOB* common, int mode)
{
    SaveJob* job = reinterpret_cast<SaveJob*>(common);
    if (mode == 0) {
        // A save queued behind a load saves what the load made current.
        if (!job->project)
            job->project = App_GetCurrentProject();
        if (!job->project)
            return E_UNEXPECTED;
        return ProjFile_SaveAs(job->project, common->szFilePath, 0, &job->file);
    }
    if (!job->project)
        return common->hrResult;
    // Only a save that wrote the file leaves the project saved, and only
    // when it is the project that was saved.
    if (SUCCEEDED(common->hrResult) && job->project == App_GetCurrentProject()) {
        takeAsSaved(job->project);
        if (!(App_GetFlags() & APPF_NOWINDOW))
            RecentFiles_Add(MainFrame_GetWindow(), job->project->szFilePath, RecentFiles_Get());
    }
    if (SUCCEEDED(common->hrResult) && job->closeAfter)
        if (HWND frame = MainFrame_GetWindow())
            PostMessageA(frame, WM_CLOSE, 0, 0);
    return common->hrResult;
}

// ---- Edit lists ------------------------------------------------------------------------

struct EdlJob {
    tJOB common;
    YQPROJECT* project;
    YQEDLJOB edl;
};

// The export writes a temporary file beside the target and replaces the
// target only once the whole list is written.
HRESULT edlExportWork(EdlJob* job)
{
    const std::string target = job->common.szFilePath;
    std::string folder = target.substr(0, target.find_last_of("\\/") + 1);
    if (folder.empty())
        folder = ".\\";
    char temp[MAX_PATH];
    if (!GetTempFileNameA(folder.c_str(), "edl", 0, temp))
        return YQ_E_CANTCREATE;
    HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_FLAG_RANDOM_ACCESS, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        DeleteFileA(temp);
        return YQ_E_CANTCREATE;
    }
    HRESULT hr = Edl_Export(file, job->project, FALSE, &job->edl);
    if (SUCCEEDED(hr) && !FlushFileBuffers(file))
        hr = YQ_E_WRITE;
    CloseHandle(file);
    if (SUCCEEDED(hr) && !MoveFileExA(temp, target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        hr = YQ_E_CANTCREATE;
    if (FAILED(hr) || hr == YQ_S_NOTHINGDONE)
        DeleteFileA(temp);
    return hr;
}

HRESULT CALLBACK edlExportProc(tJOB* common, int mode)
{
    EdlJob* job = reinterpret_cast<EdlJob*>(common);
    if (mode == 0)
        return edlExportWork(job);
    TrackView_UnfreezeDisplay();
    return common->hrResult;
}

// The import reads the file into the current project on the UI thread,
// once every job before it has finished.
HRESULT CALLBACK edlImportProc(tJOB* common, int mode)
{
    EdlJob* job = reinterpret_cast<EdlJob*>(common);
    if (mode == 0)
        return cancelRequested(common) ? YQ_E_CANCELLED : S_OK;
    if (FAILED(common->hrResult))
        return common->hrResult;
    YQPROJECT* project = App_GetCurrentProject();
    if (!project)
        return E_UNEXPECTED;
    HANDLE file = CreateFileA(common->szFilePath, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return YQ_E_CANTOPEN;
    HRESULT hr = Edl_Import(project, file, &job->edl);
    CloseHandle(file);
    if (SUCCEEDED(hr)) {
        MainFrame_FlushPendingRefreshNow();
        // The list's media that are not where it says are looked for.
        const HRESULT missing = ProjectCmd_LocateMissingMedia(project);
        if (missing != S_OK && hr == S_OK)
            hr = missing;
        MainFrame_FlushPendingRefreshNow();
        Project_UpdateTitle(project);
    }
    return hr;
}

HRESULT openProjectRequest(const tOPENREQUEST* request, DWORD flags)
{
    return ProjectCmd_OpenProject(request, nullptr, flags);
}

HRESULT importEdlRequest(const tOPENREQUEST* request, YQPROJECT* project)
{
    return ProjectCmd_ImportEdl(request, nullptr, project);
}

template <typename T>
T* allocJob()
{
    return reinterpret_cast<T*>(Job_Alloc(sizeof(T)));
}

HRESULT submit(tJOB* job)
{
    const HRESULT hr = Job_Submit(job);
    if (FAILED(hr))
        Job_Free(job);
    return hr;
}

}  // namespace

// ---- Commands --------------------------------------------------------------------------

HRESULT ProjectCmd_OpenProject(const tOPENREQUEST* request, LPCSTR path, DWORD value)
{
    if (request)
        path = request->szPath;
    if (!Project_QuerySaveChanges(TRUE))
        return YQ_E_CANCELLED;
    YQPROJECT* project = Project_Create();
    if (!project)
        return E_OUTOFMEMORY;
    YqSummary_Free(&project->Summary);
    TransportCtl_StopAll(TRUE);
    LoadJob* job = allocJob<LoadJob>();
    if (!job) {
        Project_Destroy(project);
        return E_OUTOFMEMORY;
    }
    if (path && *path) {
        project->fUntitled = 0;
        lstrcpynA(project->szFilePath, path, MAX_PATH);
    }
    prepare(&job->common, loadJobProc, IDS_PROJ_LOADING, YQERR_CTX_PROJECTLOAD, path);
    job->project = project;
    job->value = value;
    job->file.pvUser = job;
    job->file.pfnProgress = fileProgress;
    lstrcpynA(job->file.szPath, path ? path : "", MAX_PATH);
    const HRESULT hr = Job_Submit(&job->common);
    if (FAILED(hr)) {
        Project_Destroy(project);
        Job_Free(&job->common);
    }
    return hr;
}

HRESULT shell::queueProjectSave(YQPROJECT* project, LPCSTR path, LONG saveKind)
{
    if (!path || !*path)
        return E_INVALIDARG;
    if (saveKind == YQSAVE_EDL)
        return ProjectCmd_QueueRenderToFile(project, path);
    SaveJob* job = allocJob<SaveJob>();
    if (!job)
        return E_OUTOFMEMORY;
    prepare(&job->common, saveJobProc, IDS_PROJ_SAVING, YQERR_CTX_PROJECTSAVE, path);
    job->project = project;
    job->file.pvUser = job;
    job->file.pfnProgress = fileProgress;
    job->file.fCopyMedia = (saveKind & ~YQSAVE_CLOSEAFTER) == YQSAVE_COPYMEDIA;
    job->closeAfter = (saveKind & YQSAVE_CLOSEAFTER) != 0;
    return submit(&job->common);
}

HRESULT ProjectCmd_QueueRenderToFile(YQPROJECT* project, LPCSTR path)
{
    if (!project || !path || !*path)
        return E_INVALIDARG;
    EdlJob* job = allocJob<EdlJob>();
    if (!job)
        return E_OUTOFMEMORY;
    TransportCtl_StopAll(TRUE);
    prepare(&job->common, edlExportProc, IDS_PROJ_EXPORTINGEDL, YQERR_CTX_EDLEXPORT, path);
    job->project = project;
    job->edl.pvUser = job;
    job->edl.pfnProgress = edlProgress;
    TrackView_FreezeDisplay();
    const HRESULT hr = submit(&job->common);
    if (FAILED(hr))
        TrackView_UnfreezeDisplay();
    return hr;
}

HRESULT ProjectCmd_ImportEdl(const tOPENREQUEST* request, LPCSTR path, YQPROJECT* project)
{
    if (request)
        path = request->szPath;
    if (!path || !*path)
        return E_INVALIDARG;
    EdlJob* job = allocJob<EdlJob>();
    if (!job)
        return E_OUTOFMEMORY;
    prepare(&job->common, edlImportProc, IDS_PROJ_IMPORTINGEDL, YQERR_CTX_EDLIMPORT, path);
    job->project = project;
    job->edl.pvUser = job;
    job->edl.pfnProgress = edlProgress;
    return submit(&job->common);
}

void ProjectCmd_InstallOpenHandlers(void)
{
    YQOPENHANDLERS handlers;
    FileOpen_GetHandlers(&handlers);
    handlers.openProject = openProjectRequest;
    handlers.importEdl = importEdlRequest;
    FileOpen_SetHandlers(&handlers);
}

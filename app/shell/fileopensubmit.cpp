// fileopensubmit.cpp - submitting open requests: projects and edit lists to
// the project commands, media to the timeline (after a project has loaded,
// through a queued job), plug-in libraries to registration once the user
// has confirmed it.  UI thread.
#include <string.h>
#include "talun/fileopen.h"
#include "talun/engine.h"
#include "talun/job.h"
#include "talun/viewservices.h"
#include "talunk/printf.h"
#include "fileopensubmit.h"

namespace {

// The handlers that the file list's owners registered (FileOpen_SetHandlers).
YQOPENHANDLERS handlers()
{
    // Each call takes a fresh copy, so a handler registered later is seen by the next call. A
    // member may be null, and callers test it before use.
    YQOPENHANDLERS h;
    FileOpen_GetHandlers(&h);
    return h;
}

// The job header must stay the first member: Job_Alloc's block and the routine's job pointer are
// both cast to this type.
struct MediaJob {
    tJOB job;
    tOPENREQUEST request;
};

// Mode 0 opens nothing and only answers whether the job was cancelled; any other mode places the
// media. It dispatches with afterProject FALSE, since TRUE would queue the same request again
// instead of opening it.
HRESULT CALLBACK mediaJobRoutine(tJOB* job, int mode)
{
    if (mode == 0)
        return (job->fdwFlags & YQJOB_CANCEL) ? YQ_E_CANCELLED : S_OK;
    if (job->hrResult == YQ_E_CANCELLED)
        return YQ_E_CANCELLED;
    MediaJob* media = reinterpret_cast<MediaJob*>(job);
    HRESULT hr = FileOpen_Dispatch(&media->request, FALSE);
    // When the dispatch succeeds, the result already stored in the job is returned, so an earlier
    // failure is not hidden.
    return FAILED(hr) ? hr : job->hrResult;
}

class WaitCursor {
public:
    WaitCursor() : old_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(old_); }

private:
    HCURSOR old_;
};

// The line of the last file a list could not open (UI thread).
char g_refusal[MAX_PATH + 128];

void text(UINT id, char* out, int size)
{
    out[0] = 0;
    YqLoadString(App_GetLanguage(), id, out, size);
}

}  // namespace

void FileOpen_TakeRefusal(LPSTR line, int size)
{
    if (line && size > 0)
        lstrcpynA(line, g_refusal, size);
    // The text is cleared even when line is null or size is 0, so such a call simply drops an old
    // refusal.
    g_refusal[0] = 0;
}

HRESULT FileOpen_QueueMediaJob(const tOPENREQUEST* request)
{
    MediaJob* media = reinterpret_cast<MediaJob*>(Job_Alloc(sizeof(MediaJob)));
    if (!media)
        return E_OUTOFMEMORY;
    media->job.pfnRoutine = mediaJobRoutine;
    media->job.idsStatus = 194;
    media->job.fdwFlags = 0x30;
    media->job.iErrorContext = YQERR_CTX_PROJECTMEDIA;
    lstrcpynA(media->job.szFilePath, request->szPath, sizeof(media->job.szFilePath));
    // The request is copied whole because the job may run after the caller has freed its list, as
    // FileOpen_OpenFile does right after submitting.
    media->request = *request;
    return Job_Submit(&media->job);
}

HRESULT FileOpen_Dispatch(tOPENREQUEST* request, BOOL afterProject)
{
    WaitCursor wait;
    const YQOPENHANDLERS h = handlers();
    switch (request->eKind) {
    case YQOPEN_MEDIA:
    case YQOPEN_AUDIO:
    case YQOPEN_VIDEO:
    case YQOPEN_AUDIOVIDEO:
        if (afterProject)
            return FileOpen_QueueMediaJob(request);
        return h.placeMedia ? h.placeMedia(request, 1) : YQ_E_BADFILEKIND;
    case YQOPEN_PROJECT:
        return h.openProject ? h.openProject(request, 0) : YQ_E_BADFILEKIND;
    case YQOPEN_EDL:
        return h.importEdl ? h.importEdl(request, App_GetCurrentProject()) : YQ_E_BADFILEKIND;
    default:
        return YQ_E_BADFILEKIND;
    }
}

// Works in passes whose order matters: report failures, let FileOpen_ClassifyList drop and sort,
// flag the remaining requests by position, then dispatch them. A list left with no requests still
// returns 1.
HRESULT FileOpen_SubmitList(HYQLIST list, BOOL projectFirst)
{
    if (!list || !list->count)
        return 1;
    // Files that could not be classified are reported before the list drops them.
    for (LONG i = 0; i < list->count; ++i) {
        tOPENREQUEST* r = FileOpen_GetRequest(list, i);
        if (r->eKind == YQOPEN_UNCLASSIFIED) {
            LONG kind = YQOPEN_UNKNOWN;
            r->hrClassify = FileOpen_Classify(r->szPath, &kind, r);
            r->eKind = kind;
        }
        // This test also catches requests that arrived already classified with a failure. Each
        // failure adds a line to the error details, but g_refusal keeps only the last.
        if (FAILED(r->hrClassify)) {
            char format[128];
            text(22000, format, sizeof(format));
            YqErrorHandler_DetailsAddString(r->hrClassify, format, r->szPath);
            char line[2048];  // the size the token printf writes into
            YqPrintF(line, format, r->szPath);
            lstrcpynA(g_refusal, line, sizeof(g_refusal));
        }
    }
    FileOpen_ClassifyList(list, projectFirst, nullptr);
    // The count is read only now because classification may have shortened the list. Of three
    // requests the first gets SEVERAL and FIRST, the second SEVERAL, the third SEVERAL and LAST; a
    // single request gets none of them.
    const LONG n = list->count;
    if (n > 1)
        for (LONG i = 0; i < n; ++i)
            FileOpen_GetRequest(list, i)->fdwFlags |=
                YQOPENF_SEVERAL | (i == 0 ? YQOPENF_FIRST : 0) | (i == n - 1 ? YQOPENF_LAST : 0);
    HRESULT result = 1;
    BOOL afterProject = FALSE;
    for (LONG i = 0; i < n; ++i) {
        tOPENREQUEST* r = FileOpen_GetRequest(list, i);
        // Stays set for the rest of the list, so a project followed by two media files opens the
        // project directly and queues both files.
        if (r->eKind == YQOPEN_PROJECT)
            afterProject = TRUE;
        if (SUCCEEDED(r->hrClassify))
            result = FileOpen_Dispatch(r, afterProject);
    }
    return result;
}

HRESULT FileOpen_OpenFile(LPCSTR path, DWORD flags, LONG callerValue)
{
    HYQLIST list = nullptr;
    HRESULT hr = FileOpen_AddFile(&list, path, flags, callerValue, 0, nullptr);
    if (SUCCEEDED(hr))
        hr = FileOpen_SubmitList(list, FALSE);
    // Freed on success and failure alike; a queued media job holds its own copy of the request.
    FileOpen_FreeList(list);
    return hr;
}

HRESULT FileOpen_RegisterPlugIn(HWND owner, LPCSTR path)
{
    HYQLANG lang = App_GetLanguage();
    const HRESULT supported = YqSelfRegister_IsSupported(path);
    if (supported == E_NOTIMPL) {
        YqMsgBoxId(lang, owner, MB_OK | MB_ICONINFORMATION, 48, path);
        return E_NOTIMPL;
    }
    if (supported != S_OK)
        return 1;
    // The library's code runs only after the user has said so.
    const int answer =
        YqMsgBoxId(lang, owner, MB_YESNOCANCEL | MB_ICONQUESTION, 43, path);
    // Any answer but yes or no, including the 0 of a box that could not be shown, counts as
    // cancel.
    if (answer == IDCANCEL || (answer != IDYES && answer != IDNO))
        return 0;
    const BOOL unregister = answer == IDNO;
    // Cleared so that a nonzero last error after a failed registration stems from that attempt; if
    // it is still 0, the message is looked up from hr instead.
    SetLastError(0);
    const HRESULT hr = YqSelfRegister_Register(path, unregister);
    if (FAILED(hr)) {
        char message[512] = "";
        FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                       GetLastError() ? GetLastError() : (DWORD)hr, 0, message, sizeof(message), nullptr);
        if (message[0])
            YqErrorHandler_DetailsAddText(hr, message);
        YqErrorHandler_MsgBox(owner, 0x30, unregister ? YQERR_CTX_PLUGINUNREGISTER : YQERR_CTX_PLUGINREGISTER, hr,
                              path, FALSE);
    }
    return 0;
}

// The index advances only past entries that stay, because a deletion moves the next one into
// place. From plug-in, media, plug-in, both libraries go and the media request remains at index 0.
HRESULT FileOpen_RegisterPlugIns(HYQLIST list, HWND owner)
{
    bool handled = false;
    for (LONG i = 0; list && i < list->count;) {
        tOPENREQUEST* r = FileOpen_GetRequest(list, i);
        if (r->eKind != YQOPEN_PLUGIN) {
            ++i;
            continue;
        }
        // Playback is stopped once, before the first library is handled.
        if (!handled)
            TransportCtl_StopAll(TRUE);
        handled = true;
        FileOpen_RegisterPlugIn(owner, r->szPath);
        YqList_DeleteList(list, i, 1, FALSE);
    }
    const YQOPENHANDLERS h = handlers();
    // The rescan also follows a cancelled or failed registration, since handled only says that a
    // library was met.
    if (handled && h.rescanPlugIns)
        h.rescanPlugIns();
    return S_OK;
}

HRESULT FileOpen_OpenDocuments(HYQLIST list, HWND)
{
    for (LONG i = 0; list && i < list->count; ++i) {
        tOPENREQUEST* r = FileOpen_GetRequest(list, i);
        if (r->eKind != YQOPEN_PROJECT && r->eKind != YQOPEN_EDL)
            continue;
        // Copied before the deletion, because the dispatch comes after the entry has left the
        // list.
        tOPENREQUEST copy = *r;
        YqList_DeleteList(list, i, 1, FALSE);
        const HRESULT hr = FileOpen_Dispatch(&copy, FALSE);
        // The jobs run even when the dispatch failed, and the value returned is the dispatch's,
        // not that of a job.
        Job_RunModalLoop();
        return hr;
    }
    return S_OK;
}

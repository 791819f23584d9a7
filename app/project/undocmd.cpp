// undocmd.cpp - the Undo, Redo, Undo All and Clear Edit History commands,
// the undo/redo job, the Edit menu texts and toolbar states, and the
// question whether to save changes.
//
// Threads: commands, menus and the job's completion run on the UI thread;
// the job's work runs on the job thread with the UI behind the busy overlay.
// Transport stops and resumes are asked of the UI thread through
// continuations, never done on the job thread.
#include "projectinternal.h"
#include <commctrl.h>
#include <stdio.h>
#include <initializer_list>
#include "talun/engine.h"
#include "talun/job.h"
#include "talun/viewservices.h"
#include "talun/projfile.h"
#include "talun/envelope.h"
#include "talun/undo.h"
#include "talunk/base.h"
#include "talunk/errorhandler.h"
#include "talunk/msgbox.h"
#include "talunk/printf.h"

using namespace project;

namespace {

// The two "can't" texts are shown as they stand; the undo and redo menu texts are formats that
// take an action's name.
enum : UINT {
    IDS_HIST_EMPTY = 28300,
    IDS_HIST_CLEARASK = 28301,
    IDS_UNDOING = 28302,
    IDS_REDOING = 28303,
    IDS_MENU_UNDO = 28304,
    IDS_MENU_CANTUNDO = 28305,
    IDS_MENU_REDO = 28306,
    IDS_MENU_CANTREDO = 28307,
    IDS_SAVECHANGES = 28312,
    IDS_UNDOBUFFER = 28313,
    IDS_REDOBUFFER = 28314,
    IDS_SAVEUNTITLED = 28316,
};

using UndoJob = tUNDOJOB;

tUNDOHISTORY* historyOf(YQPROJECT* doc)
{
    return doc ? static_cast<tUNDOHISTORY*>(doc->Undo.pHistory) : nullptr;
}

// Which is 0 for the undo file and 2 for the redo file. A missing document or history counts as 0
// actions, so callers need no test of their own.
LONG actionCount(YQPROJECT* doc, LONG which)
{
    DWORD n = 0;
    return SUCCEEDED(UndoHist_GetActionInfo(doc, which, 0, &n)) ? (LONG)n : 0;
}

HRESULT CALLBACK undoJobProc(tJOB* job, int mode);

void CALLBACK undoJobStatus(tJOB* job, LPSTR buffer, int size) { Undo_JobStatusText(job, buffer, size); }

// Submits a job that undoes or redoes the given number of actions. The caller has already limited
// steps to the actions present, as Undo_OnCommand does.
HRESULT startJob(YQPROJECT* doc, LONG command, LONG steps)
{
    UndoJob* job = reinterpret_cast<UndoJob*>(Job_Alloc(sizeof(UndoJob)));
    if (!job)
        return E_OUTOFMEMORY;
    job->common.fdwFlags = (job->common.fdwFlags | YQJOB_BUSYOVERLAY | YQJOB_SYNC) & ~YQJOB_HASPATH;
    job->common.pfnRoutine = undoJobProc;
    job->common.pfnStatus = undoJobStatus;
    job->doc = doc;
    job->command = command;
    job->steps = steps;
    job->currentStep = 0;
    job->stepsDone = 0;
    // The frame keeps the media readers while the job restores events.
    App_ChangeFlags(0, APPF_UNDOJOB);
    // The freeze and the job flag are set before the submit, because complete() takes both back; a
    // failed submit undoes them below.
    TrackView_FreezeDisplay();
    HRESULT hr = Job_Submit(&job->common);
    if (FAILED(hr)) {
        TrackView_UnfreezeDisplay();
        App_ChangeFlags(APPF_UNDOJOB, 0);
    }
    return hr;
}

// Runs on the job thread and may run several times for one job. Each time it asks for
// YQ_S_CONTINUEONUI it leaves stepsDone where the next pass has to go on.
HRESULT work(UndoJob* job)
{
    YQPROJECT* doc = job->doc;
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return E_UNEXPECTED;
    // From here there is no early return: the previous lock-free thread is put back at the end on
    // success and on failure alike.
    const DWORD uiThread = Project_SetLockFreeThread(doc, GetCurrentThreadId());
    tUNDOFILE* source = job->command == IDM_EDIT_UNDO ? &hist->Undo : &hist->Redo;
    HRESULT hr = UndoHist_OpenFile(&hist->Undo, TRUE);
    // Both files stay open across all steps. The held-open flag also makes a reset of either file
    // open it again.
    if (SUCCEEDED(hr)) {
        hist->Undo.fdwFlags |= YQUNDOF_HELDOPEN;
        hr = UndoHist_OpenFile(&hist->Redo, TRUE);
        if (SUCCEEDED(hr))
            hist->Redo.fdwFlags |= YQUNDOF_HELDOPEN;
    }
    if (SUCCEEDED(hr)) {
        // Read afresh on each pass, so once the UI thread has stopped a recording the repeated
        // step no longer asks for the stop.
        hist->fRecording = TransportCtl_IsRecording() ? 1 : 0;
        Job_SetProgress(0, 0);
        for (LONG k = job->stepsDone; k < job->steps; ++k) {
            job->currentStep = k + 1;
            // The name is copied before the step, since the step removes this action and Newest
            // then describes the next older one.
            lstrcpynA(job->name, source->Newest.szName, sizeof(job->name));
            DWORD bits = 0;
            hr = UndoHist_UndoRedoStep(doc, job->command, &bits);
            if (hr == YQ_S_CONTINUEONUI) {
                // A resume request comes after the step was applied, the other requests before it
                // changed anything. At k = 1, a resume stores 2 and goes on with the next action,
                // while a stop stores 1 and runs the same action again.
                job->stepsDone = (source->fdwFlags & YQUNDOF_RESUME) ? k + 1 : k;
                job->stepBits |= bits;
                break;
            }
            job->stepBits |= bits;
            if (FAILED(hr))
                break;
            Job_SetProgress(0, job->currentStep * 100 / job->steps);
            // Cancelling is looked at between steps, so it never leaves an action half applied.
            if (job->common.fdwFlags & YQJOB_CANCEL) {
                hr = YQ_E_CANCELLED;
                break;
            }
            job->stepsDone = k + 1;
        }
    }
    hist->fRecording = 0;
    // The held-open flag goes before the close; left set, it would make a later UndoHist_ResetFile
    // leave the file open.
    for (tUNDOFILE* f : {&hist->Undo, &hist->Redo}) {
        f->fdwFlags &= ~YQUNDOF_HELDOPEN;
        UndoHist_CloseFile(f);
    }
    Project_SetLockFreeThread(doc, uiThread);
    return hr;
}

// The continuations the work asked for; FALSE when the job has ended.
bool serveContinuation(UndoJob* job, HRESULT* result)
{
    tUNDOHISTORY* hist = historyOf(job->doc);
    if (!hist || job->common.hrResult != YQ_S_CONTINUEONUI)
        return false;
    tUNDOFILE* source = job->command == IDM_EDIT_UNDO ? &hist->Undo : &hist->Redo;
    *result = S_OK;
    // One request is served at a time. The recording and resume flags are cleared as they are
    // served, so the next pass doesn't find them again.
    if (source->fdwFlags & YQUNDOF_RECORDING) {
        source->fdwFlags &= ~YQUNDOF_RECORDING;
        Playback_TransportCtlStopAll(TRUE);
    } else if (source->fdwFlags & YQUNDOF_RESUME) {
        source->fdwFlags &= ~YQUNDOF_RESUME;
        // After a resume on the last step, work() has nothing left to do and ends the job with
        // success.
        Playback_TransportCtlResumeAll(FALSE);
        if (job->stepsDone >= job->steps)
            job->stepsDone = job->steps;
    } else if (source->fdwFlags & YQUNDOF_BUSY) {
        // The busy flag stays set here: it tells the repeated step that the transport was already
        // suspended, and the step later turns it into the resume request.
        Playback_TransportCtlSuspendAll();
    }
    return true;
}

HRESULT complete(UndoJob* job)
{
    YQPROJECT* doc = job->doc;
    HRESULT hr = job->common.hrResult;
    tUNDOHISTORY* hist = historyOf(doc);
    // A step that failed may have changed part of the document, so the stored actions may no
    // longer fit it and both files are emptied. Cancelling stops between whole actions and keeps
    // them.
    if (FAILED(hr) && hr != YQ_E_CANCELLED && hist) {
        Undo_ClearAfterFailure(doc, hr);
        job->common.iErrorContext = YQERR_CTX_UNDO;
    }
    TrackView_UnfreezeDisplay();
    App_ChangeFlags(APPF_UNDOJOB, 0);
    // The bits were gathered over all steps and passes, so an undo of twenty actions refreshes the
    // views once.
    const DWORD bits = job->stepBits;
    DWORD refreshBits = 0;
    if (bits & YQUS_TRACKHEADER) {
        TrackHeader_SyncFaders();
        refreshBits |= YQPR_TRACKNAME;
    }
    // A change of track headers alone also renumbers the tracks; with the block above it asks for
    // both the name and the settings refresh.
    if (bits & (YQUS_TRACKLIST | YQUS_TRACKHEADER)) {
        Project_RenumberTracks(doc);
        refreshBits |= YQPR_SETTINGS;
    }
    if (bits & YQUS_MARKERS) {
        Timeline_RebuildSnapPoints();
        refreshBits |= YQPR_MARKERS;
    }
    if (bits & YQUS_SETTINGS)
        refreshBits |= YQPR_TIMESETTINGS | YQPR_SETTINGS;
    if (bits & (YQUS_MIXERFX | YQUS_MIXERGRAPH))
        refreshBits |= YQPR_MIXERSTATE;
    if (bits & (YQUS_TRACKCHAIN | YQUS_TRACKFX))
        refreshBits |= YQPR_TRACKSTATE;
    if (bits & YQUS_GROUPS)
        refreshBits |= YQPR_SETTINGS;
    if (bits & YQUS_MIXERNODE)
        refreshBits |= YQPR_AUDIOSETTINGS;
    refresh(doc, refreshBits);
    Timeline_OnEventSelectionChanged();
    TrackView_InvalidateAndRelayout(0);
    return hr;
}

// Mode 0 is the work on the job thread, any other mode the completion on the UI thread, which
// first serves a pending request and finishes the job only when there is none.
HRESULT CALLBACK undoJobProc(tJOB* common, int mode)
{
    UndoJob* job = reinterpret_cast<UndoJob*>(common);
    if (mode == 0)
        return work(job);
    HRESULT result = S_OK;
    if (serveContinuation(job, &result))
        return result;
    return complete(job);
}

void clearHistory(YQPROJECT* doc)
{
    HWND owner = MainFrame_GetWindow();
    HYQLANG lang = App_GetLanguage();
    if (actionCount(doc, 0) + actionCount(doc, 2) == 0) {
        YqMsgBoxId(lang, owner, MB_OK | MB_ICONINFORMATION, IDS_HIST_EMPTY);
        return;
    }
    if (YqMsgBoxId(lang, owner, MB_YESNO | MB_DEFBUTTON2 | MB_ICONQUESTION, IDS_HIST_CLEARASK) == IDYES)
        UndoHist_Clear(doc);
}

}  // namespace

// Puts the paths of both files into the error details, then empties both files. Without a history
// it does nothing.
void Undo_ClearAfterFailure(YQPROJECT* doc, HRESULT hr)
{
    tUNDOHISTORY* hist = historyOf(doc);
    if (!hist)
        return;
    char format[256];
    loadText(IDS_UNDOBUFFER, format, sizeof(format));
    YqErrorHandler_DetailsAddString(hr, format, hist->Undo.szPath);
    loadText(IDS_REDOBUFFER, format, sizeof(format));
    YqErrorHandler_DetailsAddString(hr, format, hist->Redo.szPath);
    UndoHist_Clear(doc);
}

// Undo All is an ordinary undo job with as many steps as there are undo actions. With nothing to
// undo or redo no job is started and the result is S_OK.
HRESULT Undo_OnCommand(LONG command, LONG steps)
{
    YQPROJECT* doc = App_GetCurrentProject();
    if (!historyOf(doc))
        return E_UNEXPECTED;
    switch (command) {
    case IDM_EDIT_UNDO:
    case IDM_EDIT_REDO: {
        const LONG n = actionCount(doc, command == IDM_EDIT_UNDO ? 0 : 2);
        if (n == 0)
            return S_OK;
        // Zero or a negative number means one step, and too many are cut to what is there: 5 asked
        // with 3 present runs 3.
        if (steps <= 0)
            steps = 1;
        return startJob(doc, command, steps < n ? steps : n);
    }
    case IDM_EDIT_UNDOALL: {
        const LONG n = actionCount(doc, 0);
        return n ? startJob(doc, IDM_EDIT_UNDO, n) : S_OK;
    }
    case IDM_EDIT_CLEARHIST: clearHistory(doc); return S_OK;
    default: return E_INVALIDARG;
    }
}

// Returns the length of the text without its terminator, or 0 with an empty buffer until the first
// step has begun. Longer texts are cut to the buffer.
int Undo_JobStatusText(tJOB* common, LPSTR buffer, int size)
{
    if (!buffer || size <= 0)
        return 0;
    buffer[0] = 0;
    UndoJob* job = reinterpret_cast<UndoJob*>(common);
    if (!job || job->currentStep <= 0)
        return 0;
    char format[128];
    char text[2048];
    loadText(job->command == IDM_EDIT_UNDO ? IDS_UNDOING : IDS_REDOING, format, sizeof(format));
    YqPrintF(text, format, job->name, job->currentStep, job->steps);
    lstrcpynA(buffer, text, size);
    return lstrlenA(buffer);
}

namespace {

void setMenuText(HMENU menu, UINT id, UINT idsFormat, LPCSTR name, bool enabled)
{
    char format[128];
    char text[2048];
    loadText(idsFormat, format, sizeof(format));
    for (char* p = format; *p; ++p)
        if (*p == '\t')
            *p = '\b';  // right-aligned accelerator
    // The name is passed as an argument and not as the format, so a percent sign in it is not
    // interpreted.
    if (name)
        YqPrintF(text, format, name);
    else
        lstrcpynA(text, format, sizeof(text));
    ModifyMenuA(menu, id, MF_BYCOMMAND | MF_STRING | (enabled ? MF_ENABLED : MF_GRAYED), id, text);
}

}  // namespace

HRESULT Undo_UpdateEditMenu(HMENU menu)
{
    if (!menu)
        return E_INVALIDARG;
    YQPROJECT* doc = App_GetCurrentProject();
    const LONG undo = actionCount(doc, 0);
    const LONG redo = actionCount(doc, 2);
    tUNDOACTIONHEADER h{};
    // Index -1 takes the header kept in memory without opening the file. Its code is -1 once the
    // present state was marked clean; then the header is read from the file. If that fails too,
    // the item is greyed although actions exist.
    if (undo > 0 && SUCCEEDED(UndoHist_GetActionInfo(doc, 1, -1, &h)) && h.lCode != -1)
        setMenuText(menu, IDM_EDIT_UNDO, IDS_MENU_UNDO, h.szName, true);
    else if (undo > 0 && SUCCEEDED(UndoHist_GetActionInfo(doc, 1, 0, &h)))
        setMenuText(menu, IDM_EDIT_UNDO, IDS_MENU_UNDO, h.szName, true);
    else
        setMenuText(menu, IDM_EDIT_UNDO, IDS_MENU_CANTUNDO, nullptr, false);
    if (redo > 0 && SUCCEEDED(UndoHist_GetActionInfo(doc, 3, -1, &h)))
        setMenuText(menu, IDM_EDIT_REDO, IDS_MENU_REDO, h.szName, true);
    else
        setMenuText(menu, IDM_EDIT_REDO, IDS_MENU_CANTREDO, nullptr, false);
    EnableMenuItem(menu, IDM_EDIT_UNDOALL, MF_BYCOMMAND | (undo > 0 ? MF_ENABLED : MF_GRAYED));
    EnableMenuItem(menu, IDM_EDIT_CLEARHIST, MF_BYCOMMAND | (undo + redo > 0 ? MF_ENABLED : MF_GRAYED));
    return S_OK;
}

void Undo_UpdateToolbarButtons(HWND toolbar, YQPROJECT* doc)
{
    if (!toolbar)
        return;
    const LONG counts[2] = {actionCount(doc, 0), actionCount(doc, 2)};
    const UINT ids[2] = {IDM_EDIT_UNDO, IDM_EDIT_REDO};
    for (int i = 0; i < 2; ++i) {
        LRESULT state = SendMessageA(toolbar, TB_GETSTATE, ids[i], 0);
        // The toolbar answers -1 for a button it doesn't have.
        if (state == -1)
            continue;
        // The pressed bit is carried over, so a button held down during the update stays down.
        state = (state & TBSTATE_PRESSED) | (counts[i] > 0 ? TBSTATE_ENABLED : 0);
        SendMessageA(toolbar, TB_SETSTATE, ids[i], MAKELONG(state, 0));
    }
}

namespace {

// The save's result, shared by the waiting caller and the job: the job may
// still end after the wait gave up (the program is quitting).
struct SaveResult {
    // Counts the waiting caller and the job; whichever lets go last frees the block.
    volatile LONG refs;
    volatile LONG done;
    HRESULT hr;
};

void releaseResult(SaveResult* r)
{
    if (InterlockedDecrement(&r->refs) == 0)
        free(r);
}

struct SaveJob {
    tJOB common;
    YQPROJECT* doc;
    SaveResult* result;
    YQPROJFILEJOB file;
};

// Mode 0 saves on the job thread; the completion hands the result to the waiting caller.
HRESULT CALLBACK saveJobProc(tJOB* common, int mode)
{
    SaveJob* job = reinterpret_cast<SaveJob*>(common);
    if (mode == 0)
        return ProjFile_SaveAs(job->doc, job->doc->szFilePath, 0, &job->file);
    // The result is stored before done is set, so whoever sees done as 1 finds a valid result.
    job->result->hr = job->common.hrResult;
    InterlockedExchange(&job->result->done, 1);
    // The block may be gone after this call, so the return value comes from the job.
    releaseResult(job->result);
    return job->common.hrResult;
}

// Saves the project under its own path and waits for the save: its result.
HRESULT saveAndWait(YQPROJECT* doc)
{
    SaveResult* result = static_cast<SaveResult*>(calloc(1, sizeof(SaveResult)));
    if (!result)
        return E_OUTOFMEMORY;
    SaveJob* job = reinterpret_cast<SaveJob*>(Job_Alloc(sizeof(SaveJob)));
    if (!job) {
        free(result);
        return E_OUTOFMEMORY;
    }
    result->refs = 2;
    result->hr = E_PENDING;
    // Completed synchronously: the wait ends only after the completion.
    job->common.fdwFlags |= YQJOB_BUSYOVERLAY | YQJOB_HASPATH | YQJOB_SYNC;
    lstrcpynA(job->common.szFilePath, doc->szFilePath, MAX_PATH);
    job->common.iErrorContext = YQERR_CTX_PROJECTSAVE;
    job->common.pfnRoutine = saveJobProc;
    job->doc = doc;
    job->result = result;
    HRESULT hr = Job_Submit(&job->common);
    if (FAILED(hr)) {
        free(result);
        return hr;
    }
    Job_RunModalLoop();
    // If the loop ended before the completion ran, the result is E_PENDING, a failure code, and
    // the project counts as not saved.
    hr = result->done ? result->hr : E_PENDING;
    releaseResult(result);
    return hr;
}

}  // namespace

// Returns 1 when the caller may let the project go and 0 when it must stay open.
int Project_QuerySaveChanges(BOOL allowCancel)
{
    // Called before the modified test, so that an edit it records is counted by that test.
    FxChainWindow_RecordUndo();
    YQPROJECT* doc = App_GetCurrentProject();
    if (!doc || !Project_IsModified(doc))
        return 1;
    const int answer = YqMsgBoxId(App_GetLanguage(), MainFrame_GetWindow(),
                                  (allowCancel ? MB_YESNOCANCEL : MB_YESNO) | MB_ICONQUESTION, IDS_SAVECHANGES,
                                  doc->szFilePath);
    if (answer == IDNO)
        return 1;
    // Cancel, or a message box that could not be shown, keeps the project open.
    if (answer != IDYES)
        return 0;
    // Only a save that really succeeded lets the edits go; a failed save
    // has shown its error and the project stays open and modified.
    if (doc->fUntitled) {
        // An untitled project is saved by Save As, which asks for its name.
        YqMsgBoxId(App_GetLanguage(), MainFrame_GetWindow(), MB_OK | MB_ICONINFORMATION, IDS_SAVEUNTITLED);
        return 0;
    }
    const HRESULT hr = saveAndWait(doc);
    if (FAILED(hr) || hr == E_PENDING)
        return 0;
    // The saved state becomes the clean one. The forced flag is cleared on its own because
    // Project_AdjustEditCount doesn't touch it.
    Project_AdjustEditCount(doc, 0);
    doc->Undo.fForceModified = 0;
    // Asked again instead of taken for granted: a project that still counts as modified is not let
    // go.
    return Project_IsModified(doc) ? 0 : 1;
}

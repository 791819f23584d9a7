// mainframe.cpp - the main frame window: its record and class, creation and
// destruction, the window procedure with the private messages that other
// threads and parts send it, the post-start work and the view refresh.
#include <windows.h>
#include <commctrl.h>
#include <string.h>
#include "talunk.h"
#include "talun/trimmer.h"
#include "talun/editdetails.h"
#include "talun/explorerwnd.h"
#include "talun/mainframe.h"
#include "talun/dispatcher.h"
#include "talun/engine.h"
#include "talun/job.h"
#include "talun/project.h"
#include "talun/mediapool.h"
#include "talun/commandline.h"
#include "talun/fileopen.h"
#include "talun/prefs.h"
#include "prefsheet.h"
#include "talun/shortcuts.h"
#include "talun/playengine.h"
#include "talun/skin.h"
#include "talun/projectcmd.h"
#include "talun/render.h"
#include "frameimpl.h"
#include "talun/undo.h"
#include "talun/docpane.h"
#include "paneimpl.h"
#include "talun/fxchain.h"
#include "talun/mixerwindow.h"
#include "talun/droptarget.h"
#include "talun/timelinedrop.h"
#include "talun/timeline.h"
#include "talun/toolbarpane.h"
#include "talun/statusbar.h"
#include "talun/timedisplay.h"
#include "talun/shellextras.h"
#include "recentfiles.h"
#include "fileopensubmit.h"

namespace {

tMAINFRAME* g_frame = nullptr;  // the record, from MainFrame_Create to MainFrame_Destroy
HWND g_frameWindow = nullptr;   // the window, from WM_CREATE to WM_DESTROY
bool g_classRegistered = false;
BOOL g_highColor = FALSE;       // the colour depth class the skin was loaded for
bool g_skinDeferred = false;    // a frame without a window left the skin to its first user

// Settings of the frame's layout.
constexpr LONG kSetLeftWidth = 10084;
constexpr LONG kSetRightWidth = 10086;
constexpr LONG kSetDockerHeight = 10087;
constexpr LONG kDockerRestoreHeight = 21;
// The thickness of the frame's splitters.
constexpr LONG kSplitterThickness = 6;
constexpr LONG kSetReopenStreams = 10229;

// Icon 100 of the language resources; UI cursor 109 is the splitter's.
constexpr int kFrameIcon = 100;

bool noWindow() { return (App_GetFlags() & APPF_NOWINDOW) != 0; }

void loadSkin()
{
    g_highColor = YqIsHighColor();
    Skin_Load(&g_Skin, g_Prefs.SkinID0To9);
    g_skinDeferred = false;
}

void reportCreateFailure(HRESULT hr) { App_ReportStartupFailure(hr); }

// WM_CREATE: the menu, the tooltip window.
// The Tracks window, a plain child of the frame that the frame's layout
// keeps in the main view's rectangle.
void openTracksWindow(tMAINFRAME* frame)
{
    char title[64] = "";
    Timeline_TracksPaneTitle(title, sizeof(title));
    WINDOWPLACEMENT placement;
    Timeline_TracksPanePlacement(&placement);
    tDOCPANE* pane = DocPane_Create(DPF_CHILD | DPF_HREDRAW | DPF_VREDRAW, 0, Timeline_TracksPaneClass(), title,
                                    &placement, DPID_TRACKS, 0, Timeline_TracksPaneExtra(), 0);
    if (!pane || !pane->hwnd)
        return;
    frame->pTracksPane = pane;
    frame->hwndMainView = pane->hwnd;
    ShowWindow(pane->hwnd, SW_SHOWNORMAL);
    MainFrame_Layout(frame, SIZE_RESTORED);
}

BOOL onCreate(tMAINFRAME* frame)
{
    if (!noWindow()) {
        HMENU menu = YqLoadMenu(App_GetLanguage(), MAKEINTRESOURCEA(TALUN_MAINMENU));
        if (menu)
            SetMenu(frame->hwnd, menu);
        // The keyboard shortcut tables write their key texts into the menu
        // and build the accelerators the message loops translate.
        Keys_Apply(YQKEYS_RESET | YQKEYS_LOAD | YQKEYS_BUILD);
        App_SetAccelerators(Keys_GetAccelerators(YQKEYCTX_MAIN));
    }
    Prefs_LoadCheckLabels();
    frame->hwndTooltip = CreateWindowExA(WS_EX_TOPMOST, TOOLTIPS_CLASSA, nullptr, WS_POPUP | TTS_ALWAYSTIP,
                                         CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, frame->hwnd,
                                         nullptr, App_GetInstance(), nullptr);
    if (frame->hwndTooltip)
        SendMessageA(frame->hwndTooltip, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
    // The status bar along the bottom.
    frame->hwndStatusBar = StatusBar_Create(frame->hwnd, STATUSBAR_ID);
    frame->cyStatusBar = frame->hwndStatusBar ? StatusBar_GetHeight() : 0;
    // The Edit Details list's check-box pictures and clipboard format.
    EditDetails_Startup();
    // The docker: the parent of every docked pane that is not a bar.
    if (!Docker_Create(frame, DPID_DOCKER))
        return FALSE;
    // The time display's record, without a window until the user opens it.
    TimeDisplay_Toggle(frame->hwnd, FALSE, TRUE);
    TimeDisplay_Install(TRUE);
    // The Tracks window: the frame's main view between its margins.
    if (!noWindow())
        openTracksWindow(frame);
    return TRUE;
}

void onDestroy(tMAINFRAME* frame)
{
    StatusBar_Destroy(frame->hwndStatusBar);
    frame->hwndStatusBar = nullptr;
    YqHelp_ContextPopupHelp(0, nullptr, 0, 0, nullptr, nullptr);
    if (!noWindow())
        YqWindowPlacement(frame->hwnd, App_GetMetrics(), YQSET_MAINPLACEMENT, YQWP_SAVE);
    if (frame->hwndTooltip)
        DestroyWindow(frame->hwndTooltip);
    frame->hwndTooltip = nullptr;
    EditDetails_Shutdown();
    SetWindowLongPtrA(frame->hwnd, GWLP_USERDATA, 0);
    frame->hwnd = nullptr;
    g_frameWindow = nullptr;
    PostQuitMessage(Job_GetExitCode());
}

// A batch run closes by itself once its jobs are done: nobody is there to
// answer a question, and what it was to write is written.
bool askBeforeClosing() { return !(App_GetFlags() & APPF_BATCH); }

// WM_CLOSE: a running job may be cancelled, the transport stops, the
// changes of the project may be saved (or the close cancelled); then the
// frame closes.
void onClose(tMAINFRAME* frame)
{
    if (!Job_ConfirmCancelAtExit())
        return;
    TransportCtl_StopAll(TRUE);
    if (askBeforeClosing() && !Project_QuerySaveChanges(TRUE))
        return;
    MainFrame_Close(frame);
}

// WM_QUERYENDSESSION: a busy job is cancelled, and waited for, only when
// the user agrees; then the changes of the project may be saved.  Else the
// session may not end.
LRESULT onQueryEndSession()
{
    if (Job_IsBusy() && !Job_ConfirmCancelAtExit())
        return 0;
    Job_RunModalLoop();
    const LRESULT agreed = !askBeforeClosing() || Project_QuerySaveChanges(FALSE) ? 1 : 0;
    Job_RunModalLoop();
    return agreed;
}

void onEndSession(BOOL ending)
{
    if (!ending)
        return;
    if (IYQTransport* transport = Engine_GetTransport())
        transport->SaveSyncSettings();
    if (noWindow())
        return;
    if (YQPROJECT* project = App_GetCurrentProject())
        Project_PublishFilePath(project);
    Prefs_Save(&g_Prefs);
    App_SetAccelerators(nullptr);
    Keys_Save();
    ExplorerWnd_SaveState();
}

void onActivateApp(tMAINFRAME* frame, BOOL active)
{
    if (App_GetFlags() & APPF_STARTED) {
        if (active) {
            PostMessageA(frame->hwnd, UM_APPACTIVATED, 1, 0);
        } else {
            // A popup that closes on outside clicks closes when the
            // program loses the activation.
            HWND popup = ModalLoop_GetPopup();
            if (popup && (App_GetFlags() & APPF_POPUP) && IsWindowEnabled(popup))
                ModalLoop_EndDialog(popup, IDOK);
            frame->hwndFocusRestore = GetFocus();
            YQPROJECT* project = App_GetCurrentProject();
            // Media readers are let go while the program is in the background,
            // unless something uses them.  A batch run keeps them: its renders
            // are queued behind the command line's opens, and a render does
            // not open a reader that was let go (it would play silence).
            if (project && !TransportCtl_IsBusy() && !Engine_IsRenderingToFile() && !TrackRender_IsActive() &&
                !(App_GetFlags() & (APPF_UNDOJOB | APPF_BATCH)))
                MediaPool_ReleaseAllReaders(project);
        }
    }
    if (frame->hwndTooltip)
        SendMessageA(frame->hwndTooltip, TTM_ACTIVATE, active, 0);
    App_ChangeFlags(APPF_APPACTIVE, active ? APPF_APPACTIVE : 0);
}

void onAppActivated(tMAINFRAME* frame, WPARAM wParam)
{
    if (!wParam || !(App_GetFlags() & APPF_APPACTIVE))
        return;
    static bool checking = false;
    YQPROJECT* project = App_GetCurrentProject();
    if (!checking && !(frame->dwState & MFS_NOMEDIACHECK) && project) {
        checking = true;
        MediaPool_CheckChangedFiles(project);
        checking = false;
    }
    // Setting 10229: the engine's mix streams open again on activation.
    if (Prefs_Long(kSetReopenStreams, 0) && !TransportCtl_IsBusy())
        Engine_ReopenStreamsIfIdle();
}

// A batch job of the command line that could not be queued fails as a job
// of its own: it names its file, and the batch run ends with the code of a
// failure instead of passing over it.
struct UnqueuedJob {
    tJOB job;
    HRESULT hrQueue;
    char detail[MAX_PATH + 128];  // a line for the error details, or ""
};

HRESULT CALLBACK unqueuedBatchJob(tJOB* job, int mode)
{
    UnqueuedJob* failed = reinterpret_cast<UnqueuedJob*>(job);
    if (mode == 0)
        return failed->hrQueue;
    // The completion's box (or standard error) shows the line with the reason.
    if (failed->detail[0])
        YqErrorHandler_DetailsAddText(failed->hrQueue, failed->detail);
    return job->hrResult;
}

// Fails the batch run as a job: its text (with the error details) is shown,
// or written to the standard error without a window, and the run ends with
// the exit code of a failure.
void queueFailure(HRESULT hr, int context, LPCSTR path, LPCSTR detail = nullptr)
{
    UnqueuedJob* failed = reinterpret_cast<UnqueuedJob*>(Job_Alloc(sizeof(UnqueuedJob)));
    if (!failed)
        return;
    failed->hrQueue = hr;
    lstrcpynA(failed->detail, detail ? detail : "", sizeof(failed->detail));
    failed->job.pfnRoutine = unqueuedBatchJob;
    failed->job.iErrorContext = context;
    if (path) {
        failed->job.fdwFlags |= YQJOB_HASPATH;
        lstrcpynA(failed->job.szFilePath, path, MAX_PATH);
    }
    if (FAILED(Job_Submit(&failed->job)))
        Job_Free(&failed->job);
}

void queueBatchJobs(const YQCMDLINE& state)
{
    for (LONG i = 0; i < state.cJobs; ++i) {
        const YQCMDBATCHJOB& batch = state.pJobs[i];
        char path[MAX_PATH];
        if (!App_MakeWholePath(batch.szPath, path, sizeof(path)))
            lstrcpynA(path, batch.szPath, sizeof(path));
        HRESULT hr;
        if (batch.code == YQCMD_RENDERAS)
            hr = Render_QueueCommandLineRegion(path, batch.fTemplate ? batch.szTemplate : nullptr,
                                               batch.fRegion ? batch.szRegion : nullptr);
        else  // SAVEAS saves the project current when its job runs (the one the command line's OPEN loaded).
            hr = ProjectCmd_QueueSave(nullptr, path, YQSAVE_PROJECT);
        if (FAILED(hr))
            queueFailure(hr, batch.code == YQCMD_SAVEAS ? YQERR_CTX_PROJECTSAVE : YQERR_CTX_MEDIACREATE, path);
    }
}

// The process command line without the program name: files opened,
// switches applied, batch work queued.  1 when it did nothing; a refusal's
// line goes to problem when given.
HRESULT runCommandLine(LPSTR problem = nullptr, int problemSize = 0)
{
    YQCMDLINE state;
    memset(&state, 0, sizeof(state));
    state.dwAppFlags = App_GetFlags();
    Job_SetQuiet(noWindow());
    HRESULT hr = CommandLine_RunString(GetCommandLineA(), TRUE, &state);
    const DWORD switches = APPF_NOWINDOW | APPF_EXIT | APPF_SPLASH | APPF_LOGODECIDED;
    App_ChangeFlags(switches, state.dwAppFlags & switches);
    if (SUCCEEDED(hr)) {
        // A file of the command line that could not be opened (its line is
        // in the error details) leaves nothing for the saves and renders.
        // A batch run fails with it, with saves and renders or without:
        // the file named is not there to work on.  The refusal's line stays
        // when a project's load has since cleared the error details.
        HRESULT opened = YqErrorHandler_GetLastError();
        char refusal[MAX_PATH + 128];
        FileOpen_TakeRefusal(refusal, sizeof(refusal));
        if (refusal[0] && !FAILED(opened))
            opened = YQ_E_CANTOPEN;
        // A video without a codec, the only thing said: a warning, not a failure.
        const bool blackVideoOnly = opened == YQ_E_VIDEOBLACK && !refusal[0];
        // Without a refusal the error details name the file: their lines go
        // with the failure, as the job that reports it starts with none.
        if (!blackVideoOnly && !refusal[0] && FAILED(opened) && (App_GetFlags() & APPF_BATCH)) {
            char text[4096];
            YqErrorHandler_GetText(YQERR_CTX_GENERAL, opened, nullptr, FALSE, text, sizeof(text));
            if (const char* lines = strstr(text, "\r\n\r\n"))
                lstrcpynA(refusal, lines + 4, sizeof(refusal));
            for (int n = lstrlenA(refusal); n > 0 && (refusal[n - 1] == '\r' || refusal[n - 1] == '\n');)
                refusal[--n] = 0;
        }
        if ((App_GetFlags() & APPF_BATCH) && blackVideoOnly) {
            // A video without a codec plays as black frames: the run says
            // so and does what it was asked (the sound needs no codec).
            char text[4096];
            YqErrorHandler_GetText(YQERR_CTX_OPENFILES, opened, nullptr, TRUE, text, (int)sizeof(text) - 2);
            HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
            DWORD written = 0;
            lstrcatA(text, "\r\n");
            if (out && out != INVALID_HANDLE_VALUE)
                WriteFile(out, text, (DWORD)lstrlenA(text), &written, nullptr);
            YqErrorHandler_DetailsInit();
            queueBatchJobs(state);
        } else if ((App_GetFlags() & APPF_BATCH) && FAILED(opened))
            queueFailure(opened, YQERR_CTX_OPENFILES, nullptr, refusal);
        else
            queueBatchJobs(state);
    }
    if (FAILED(hr) && problem)
        CommandLine_ProblemText(&state.problem, problem, problemSize);
    CommandLine_FreeResult(&state);
    return hr;
}

void showStartupError(tMAINFRAME* frame, HRESULT hr, LPCSTR detail)
{
    if (!noWindow())
        YqErrorHandler_MsgBox(frame->hwnd, MB_ICONEXCLAMATION, YQERR_CTX_PROJECTLOAD, hr, detail, TRUE);
}

// After start-up without batch mode: the command line, else the last
// project when the preferences ask for it.
void runStartupCommands(tMAINFRAME* frame)
{
    HRESULT hr = runCommandLine();
    if (FAILED(hr)) {
        showStartupError(frame, hr, nullptr);
        hr = S_OK;
    }
    bool reopened = false;
    if (hr == 1 && g_Prefs.ReopenLastProject && g_Prefs.LastOpenProject[0]) {
        hr = FileOpen_OpenFile(g_Prefs.LastOpenProject, 0, 0);
        reopened = true;
    }
    if (SUCCEEDED(hr))
        hr = YqErrorHandler_GetLastError();
    if (FAILED(hr))
        showStartupError(frame, hr, reopened ? g_Prefs.LastOpenProject : nullptr);
    App_SetCurrentProject(App_GetCurrentProject());
}

// The post-start message: start-up has finished.  In batch mode the
// program waits for its jobs and closes.
void onPostStart(tMAINFRAME* frame)
{
    // The main view takes the keys, unless a window of its own (a popup or
    // a dialog opened before start-up ended) has them: taking the focus
    // from a popup would end it.
    HWND focus = GetFocus();
    if (frame->hwndMainView && (!focus || focus == frame->hwnd || IsChild(frame->hwnd, focus)))
        SetFocus(frame->hwndMainView);
    App_ChangeFlags(0, APPF_STARTED);
    if (App_GetFlags() & APPF_BATCH) {
        // A run without a window left the engine's buses for work to come.
        if (CommandLine_HasWork(nullptr))
            App_SetUpPendingBuses();
        UpdateWindow(frame->hwnd);
        // What the error details hold comes from this run's command line.
        YqErrorHandler_DetailsInit();
        char problem[MAX_PATH + 256] = "";
        App_NotePhase("post-start");
        const HRESULT hr = runCommandLine(problem, sizeof(problem));
        // A command line that cannot run fails the batch run with its reason.
        if (FAILED(hr))
            queueFailure(hr, YQERR_CTX_GENERAL, nullptr, problem);
        Job_RunModalLoop();
        App_NotePhase("batch jobs");
        if (g_frame && g_frame->hwnd)
            PostMessageA(frame->hwnd, WM_CLOSE, 0, 0);
        else
            PostQuitMessage(Job_GetExitCode());
        return;
    }
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    runStartupCommands(frame);
    MainFrame_AddRefresh(YQPR_TOOLBAR);
    StatusBar_UpdateResourceInfo();
    TipOfDay_Show(nullptr, FALSE);
    if (frame->hwndTooltip)
        SendMessageA(frame->hwndTooltip, TTM_ACTIVATE, TRUE, 0);
}

// WM_SYSCOLORCHANGE and WM_WININICHANGE: the kernel takes the new system
// settings; the skin follows the new colours, and is loaded again when the
// colour depth changed class.
LRESULT onUserPrefChange(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = YqKernel_UserPrefChanges(window, message, wParam, lParam);
    const BOOL highColor = YqIsHighColor();
    if (g_skinDeferred) {
        // Nothing has drawn with the skin yet: it loads in the new colours
        // when something does.
    } else if (highColor == g_highColor) {
        Skin_Recolor(&g_Skin);
    } else {
        loadSkin();
        MainFrame_OnColorChange(0);
        EditDetails_OnSkinReloaded();
        Trimmer_ApplyTimeFieldColors();
    }
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    return result;
}

// WM_HELP for a menu command: the topic of its range, or popup help.
void onHelp(tMAINFRAME* frame, const HELPINFO* info)
{
    if (!info)
        return;
    static const struct {
        int first, last;
        DWORD topic;
    } ranges[] = {{40118, 40127, 1450}, {41475, 41506, 3150}, {41550, 41575, 3200}, {41675, 41706, 3801},
                  {41750, 41775, 3802}, {20100, 20109, 11150}, {7027, 7282, 11200}, {6768, 7023, 11400},
                  {6512, 6767, 11450},  {7795, 8050, 11600},  {7539, 7794, 11550}, {8300, 8499, 11950}};
    const int id = info->iCtrlId;
    for (const auto& r : ranges)
        if (id >= r.first && id <= r.last) {
            YqHelp_ContextHelp(0, frame->hwnd, r.topic, HELP_CONTEXT, nullptr);
            return;
        }
    YqHelp_ContextPopupHelp(0, frame->hwnd, (DWORD)info->dwContextId, id, nullptr, nullptr);
}

void eraseBackground(tMAINFRAME* frame, HDC dc)
{
    MainFrame_ComputeLayout(frame);
    RECT r;
    GetClientRect(frame->hwnd, &r);
    if (frame->hwndMainView && IsWindowVisible(frame->hwndMainView))
        ExcludeClipRect(dc, frame->rcMainView.left, frame->rcMainView.top, frame->rcMainView.right,
                        frame->rcMainView.bottom);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
}

}  // namespace

// ---- Access ---------------------------------------------------------------------

HWND shell::getWindow(void) { return g_frameWindow; }
tMAINFRAME* MainFrame_GetRecord(void) { return g_frame; }

int shell::errorBox(UINT flags, int context, HRESULT hr, LPCSTR detail)
{
    return YqErrorHandler_MsgBox(getWindow(), flags, context, hr, detail, FALSE);
}

HTRACKVIEW shell::getTracksView(void)
{
    // The Tracks window's view while the window exists.
    return Timeline_GetMainView();
}

SIZE MainFrame_NoWindowSize(void)
{
    const SIZE* font = YqGetUIFontSize(100);
    SIZE size;
    size.cx = 60 * (font && font->cx > 0 ? font->cx : 8);
    size.cy = (g_frame ? g_frame->cyStatusBar : 0) + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFRAME);
    return size;
}

// ---- Creation and destruction -----------------------------------------------------

const tSKIN* MainFrame_GetSkin(void)
{
    if (g_skinDeferred)
        loadSkin();
    return &g_Skin;
}

HWND MainFrame_Create(HINSTANCE instance, const WINDOWPLACEMENT* placement)
{
    // The skin's fonts and images, which every window of the frame draws with.
    // A frame without a window draws no skin: the skin loads when something
    // first asks for it (MainFrame_GetSkin).
    Fonts_Install();
    if (noWindow())
        g_skinDeferred = true;
    else
        loadSkin();
    if (!g_classRegistered) {
        WNDCLASSA wc;
        memset(&wc, 0, sizeof(wc));
        wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
        wc.lpfnWndProc = MainFrame_WndProc;
        wc.hInstance = instance;
        wc.hIcon = YqLoadIcon(App_GetLanguage(), MAKEINTRESOURCEA(kFrameIcon));
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = (HBRUSH)(COLOR_BTNFACE + 1);
        wc.lpszClassName = TALUN_FRAME_CLASS;
        if (!YqRegisterClass(&wc)) {
            reportCreateFailure(E_OUTOFMEMORY);
            return nullptr;
        }
        g_classRegistered = true;
    }
    if (!DocPane_RegisterClass(instance)) {
        reportCreateFailure(E_OUTOFMEMORY);
        return nullptr;
    }
    tMAINFRAME* frame = static_cast<tMAINFRAME*>(calloc(1, sizeof(tMAINFRAME)));
    if (frame && (FAILED(YqList_CreateExZ(&frame->hPanes, sizeof(void*), 32, 16, 0, nullptr, nullptr, nullptr)) ||
                  FAILED(YqList_CreateExZ(&frame->hDockedPanes, sizeof(void*), 16, 16, 0, nullptr, nullptr,
                                          nullptr)))) {
        YqList_Destroy(frame->hPanes);
        free(frame);
        frame = nullptr;
    }
    if (!frame) {
        reportCreateFailure(E_OUTOFMEMORY);
        return nullptr;
    }
    frame->cyDocker = Prefs_Long(kSetDockerHeight, 0);
    frame->cxLeft = Prefs_Long(kSetLeftWidth, 0);
    frame->cxRight = Prefs_Long(kSetRightWidth, 0);
    frame->cyDockerRestore = kDockerRestoreHeight;
    frame->cxSplitter = frame->cySplitter = kSplitterThickness;
    g_frame = frame;
    // The standard panes' placement table: the last run's, or the layout of
    // a first start across the placement's width.
    {
        const LONG width = placement && placement->rcNormalPosition.right > placement->rcNormalPosition.left
                               ? placement->rcNormalPosition.right - placement->rcNormalPosition.left
                               : 640;
        DocPane_ReadSavedPanes(width, frame->cyDocker);
    }

    HWND window = CreateWindowExA(WS_EX_ACCEPTFILES, TALUN_FRAME_CLASS, App_GetFullTitle(),
                                  WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT,
                                  CW_USEDEFAULT, nullptr, nullptr, instance, frame);
    if (!window) {
        MainFrame_Destroy(instance);
        reportCreateFailure(YQ_E_NODIALOG);
        return nullptr;
    }
    g_frameWindow = window;
    // Projects and edit lists that files open go to the project commands,
    // media files to the timeline.
    ProjectCmd_InstallOpenHandlers();
    TimelineDrop_InstallOpenHandler();
    if (!noWindow())
        RecentFiles_Load(window, RecentFiles_Get());
    YqMsgBoxSetAppData(instance, window, App_GetFullTitle());
    for (int index = 0; index < 2; ++index) {
        char path[MAX_PATH] = "";
        if (YqHelp_CreateHelpFilePath(index, instance, path, sizeof(path)))
            YqHelp_SetHelpFilePath(index, path);
    }
    return window;
}

BOOL MainFrame_Destroy(HINSTANCE instance)
{
    tMAINFRAME* frame = g_frame;
    if (frame && frame->hwnd && IsWindow(frame->hwnd)) {
        // The panes still open are noted as open at shut-down.
        frame->dwState |= MFS_CLOSING;
        if (!noWindow())
            DocPane_SaveSavedPanes(frame);
        DestroyWindow(frame->hwnd);
    }
    // The closed windows have left their state in the placement table.
    if (frame && !noWindow()) {
        DocPane_SaveSavedPanes(nullptr);
        RecentFiles_Save(RecentFiles_Get());
    }
    TimeDisplay_Install(FALSE);
    TimeDisplay_Toggle(nullptr, TRUE, TRUE);
    g_frame = nullptr;
    if (frame) {
        YqList_Destroy(frame->hPanes);
        YqList_Destroy(frame->hDockedPanes);
        free(frame);
    }
    Prefs_FreeCheckLabels();
    Skin_Free(&g_Skin);
    g_skinDeferred = false;
    Fonts_Remove();
    if (g_classRegistered)
        UnregisterClassA(TALUN_FRAME_CLASS, instance);
    g_classRegistered = false;
    DocPane_UnregisterClass(instance);
    return TRUE;
}

void MainFrame_Close(tMAINFRAME* frame)
{
    frame->dwState |= MFS_CLOSING;
    if (!noWindow())
        TimeDisplay_SavePlacement();
    // Which standard panes are open, as their windows close with the frame.
    if (!noWindow())
        DocPane_SaveSavedPanes(frame);
    DestroyWindow(frame->hwnd);
}

// ---- Colours ----------------------------------------------------------------------

void MainFrame_OnColorChange(LPARAM)
{
    // The frame's child windows draw with the skin and the system colours.
    if (HWND frame = MainFrame_GetWindow()) {
        for (HWND child = GetWindow(frame, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT))
            SendMessageA(child, WM_SYSCOLORCHANGE, 0, 0);
        RedrawWindow(frame, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
}

// ---- View refresh ------------------------------------------------------------------

void MainFrame_ApplyRefresh(tMAINFRAME* frame, DWORD bits, BOOL force)
{
    if (frame && frame->hwndBusyOverlay && !force) {
        frame->dwDeferredRefresh |= bits;
        return;
    }
    if (frame) {
        bits |= frame->dwDeferredRefresh;
        frame->dwDeferredRefresh = 0;
    }
    YQPROJECT* project = App_GetCurrentProject();
    if (!project)
        return;
    if (tTRACKVIEW* view = Timeline_GetMainView())
        Timeline_OnProjectChange(view, bits);
    // Media that no event uses any more leave the pool.
    if (bits & YQPR_MEDIAPOOL)
        ProjectCmd_RefreshChangedMedia(project);
    if (bits & YQPR_TIMESETTINGS) {
        // A format the user chose in the Tracks window is the project's,
        // saved with it; the time display follows.
        if (tTRACKVIEW* view = Timeline_GetMainView()) {
            const _yqposfmt* shown = TimeDisplay_GetTimeFormat();
            if (view->timeFormat.type != shown->type || view->timeFormat.offset != shown->offset) {
                project->Time.eFormat = view->timeFormat.type;
                project->Time.ntRulerOffset = view->timeFormat.offset;
            }
        }
        TimeDisplay_Refresh(TimeDisplay_GetPane());
        TransportCtl_SetTempo(project);
        TransportCtl_SetBeatParams(project);
    }
    // Deleted tracks are forgotten by the Tracks view and freed once nothing
    // plays from them.
    if (bits & YQPR_DELETEDTRACK)
        TrackCmd_ForgetDeletedTracks(MainFrame_GetTracksView());
    if ((bits & YQPR_DELETEDTRACK) && !TransportCtl_IsPlayingOrPreviewing())
        Project_PurgeDeletedTracks(project);
    // A save, a new name or an edit that changes whether the project is
    // modified shows in the caption.
    if (bits & YQPR_TITLE)
        Project_UpdateTitle(project);
    MixerWindow_Rebuild(bits);
    FxChainWindow_OnNotify(bits);
    EditDetails_OnFrameNotify(bits);
    Toolbar_UpdateMainButtons(Toolbar_GetMainPane(), bits);
}

// ---- The window procedure -----------------------------------------------------------

LRESULT CALLBACK MainFrame_WndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    tMAINFRAME* frame = reinterpret_cast<tMAINFRAME*>(GetWindowLongPtrA(window, GWLP_USERDATA));
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lParam);
        frame = static_cast<tMAINFRAME*>(create->lpCreateParams);
        if (frame) {
            frame->hwnd = window;
            SetWindowLongPtrA(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(frame));
            g_frameWindow = window;  // the frame's creation already names it
        }
        return DefWindowProcA(window, message, wParam, lParam);
    }
    if (!frame)
        return DefWindowProcA(window, message, wParam, lParam);

    // What's This? sees the frame's messages first while it is on.
    if (frame->fContextHelp && ContextHelp_HandleMessage(frame, message, wParam, lParam))
        return 0;
    if (message >= WM_MOUSEFIRST && message <= WM_MOUSEWHEEL)
        return MainFrame_OnSplitterMouse(frame, message, wParam, lParam);
    switch (message) {
    case WM_CREATE:
        return onCreate(frame) ? 0 : -1;
    case WM_DESTROY:
        onDestroy(frame);
        return 0;
    case WM_ACTIVATE:
        App_ChangeFlags(APPF_FRAMEACTIVE, LOWORD(wParam) ? APPF_FRAMEACTIVE : 0);
        return 0;
    case WM_SETFOCUS: {
        HWND focus = GetFocus();
        if (focus && focus != window)
            return 0;
        if (frame->hwndBusyOverlay)
            SetFocus(frame->hwndBusyOverlay);
        else if (frame->hwndFocusRestore && IsWindow(frame->hwndFocusRestore)) {
            SetFocus(frame->hwndFocusRestore);
            frame->hwndFocusRestore = nullptr;
        } else if (frame->hwndMainView)
            SetFocus(frame->hwndMainView);
        return 0;
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(window, &ps);
        EndPaint(window, &ps);
        return 0;
    }
    case WM_SIZE:
        MainFrame_Layout(frame, wParam);
        break;
    case WM_ENABLE:
        DocPane_EnableAll(frame, (BOOL)wParam);
        return 0;
    case WM_CLOSE:
        onClose(frame);
        return 0;
    case WM_DROPFILES:
        return MainFrame_OnDropFiles(frame, (HDROP)wParam);
    case WM_QUERYENDSESSION:
        return onQueryEndSession();
    case WM_ENDSESSION:
        onEndSession((BOOL)wParam);
        return 0;
    case WM_ERASEBKGND:
        eraseBackground(frame, (HDC)wParam);
        return 1;
    case WM_SYSCOLORCHANGE:
    case WM_WININICHANGE:
        return onUserPrefChange(window, message, wParam, lParam);
    case WM_ACTIVATEAPP:
        onActivateApp(frame, (BOOL)wParam);
        return 0;
    case WM_SETCURSOR:
        if ((HWND)wParam == window && LOWORD(lParam) == HTCLIENT) {
            HCURSOR splitter = frame->iSplitHit == 4 ? YqGetUICursor(109) : nullptr;
            SetCursor(splitter ? splitter : LoadCursor(nullptr, IDC_ARROW));
            return TRUE;
        }
        break;
    case WM_MOUSEACTIVATE:
        frame->hwndFocusRestore = nullptr;
        break;
    case WM_NOTIFY:
        return 0;
    case WM_HELP:
        onHelp(frame, reinterpret_cast<const HELPINFO*>(lParam));
        return 1;
    case WM_CONTEXTMENU:
        if ((HWND)wParam != window && !frame->hwndBusyOverlay)
            return DefWindowProcA((HWND)wParam, WM_SYSCOMMAND, SC_CONTEXTHELP, 0);
        return 0;
    case WM_NCHITTEST: {
        LRESULT hit = DefWindowProcA(window, message, wParam, lParam);
        if (hit == HTCLIENT) {
            POINT pt = {(SHORT)LOWORD(lParam), (SHORT)HIWORD(lParam)};
            ScreenToClient(window, &pt);
            MainFrame_SetSplitterHit(frame, pt);
        }
        if (frame->hwndBusyOverlay && hit == HTMENU)
            return HTERROR;
        return hit;
    }
    case WM_SYSCHAR:
        if (wParam == 8) {  // Alt+Backspace
            Command_Dispatch(frame, TALUN_CMD_UNDO, nullptr, 0);
            return 0;
        }
        break;
    case WM_COMMAND:
        Command_Dispatch(frame, LOWORD(wParam), (HWND)lParam, HIWORD(wParam));
        return 0;
    case WM_TIMER:
        if (wParam == YQ_JOB_TIMER)
            Job_OnTimer();
        return 0;
    case WM_MENUSELECT:
        MainFrame_OnMenuSelect(frame, (HMENU)lParam, LOWORD(wParam), HIWORD(wParam));
        return 0;
    case WM_INITMENUPOPUP:
        Menu_UpdatePopup(frame, (HMENU)wParam, LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_ENTERIDLE:
        return App_IdleDuringSystemModal(window, wParam, lParam);
    case WM_QUERYNEWPALETTE:
    case WM_PALETTEISCHANGING:
    case WM_PALETTECHANGED:
        return Palette_HandleMessage(window, message, wParam, lParam);
    case UM_POSTSTART:
        onPostStart(frame);
        return 0;
    case UM_APPACTIVATED:
        onAppActivated(frame, wParam);
        return 0;
    case UM_JOBDONE:
        if (lParam)
            Job_OnJobDone(reinterpret_cast<tJOB*>(lParam));
        return 0;
    case UM_JOBCONTINUE:
        return lParam ? Job_OnJobContinue(reinterpret_cast<tJOB*>(lParam)) : 0;
    case UM_JOBFINISHSYNC:
        if (lParam) {
            Job_OnJobFinishSync(reinterpret_cast<tJOB*>(lParam));
            MainFrame_FlushPendingRefreshNow();
            UpdateWindow(window);
        }
        return 0;
    case UM_JOBQUEUEEMPTY:
        Job_OnQueueEmpty();
        return 0;
    default:
        break;
    }
    LRESULT result = 0;
    if (message >= WMU_TRANSPORT_STOPREQUEST && message <= WMU_TRANSPORT_RECORDSTART &&
        TransportCtl_HandleMessage(message, wParam, lParam, &result))
        return 0;
    if (message >= WMU_TRANSPORT_STOPREQUEST && message <= UM_RECORDFILESCLOSE)
        return 0;
    if (message >= 0x664 && message <= 0x6C8)
        return 0;
    return DefWindowProcA(window, message, wParam, lParam);
}

// startup.cpp - the program's start-up and shut-down, the application state
// and the exception filter around calls into plug-ins.
//
// Start-up brings the subsystems up in one order and shut-down takes them
// down in the reverse order; every shut-down step tolerates a part that was
// never made, so a start-up that ends early is undone by the same code.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>
#include <string.h>
#include "talunk.h"
#include "yqfileio.h"
#include "prefsprogram.h"
#include "talun/mainframe.h"
#include "talun/docpane.h"
#include "talun/project.h"
#include "talun/engine.h"
#include "talun/faderamps.h"
#include "talun/fxchain.h"
#include "talun/pluginchooser.h"
#include "talun/job.h"
#include "talun/playengine.h"
#include "talun/commandline.h"
#include "talun/prefs.h"
#include "talun/render.h"
#include "prefsheet.h"
#include "talun/routingpage.h"
#include "talun/shellextras.h"
#include "talun/shortcuts.h"
#include "talun/tabcontrol.h"
#include "talun/undo.h"
#include "talun/timeline.h"
#include "talun/videosubsystem.h"
#include "talun/trimmer.h"
#include "frameimpl.h"

namespace {

// The file types of the program: the project placeholder and the edit
// decision list, without the DirectShow-cache filters.
constexpr DWORD YQFT_STARTUP = YQFILETYPES_PROJECT | YQFILETYPES_NODSCACHE;

struct AppState {
    HINSTANCE instance;
    BOOL win95;
    DWORD uiThread;
    BOOL highColor;
    SYSTEM_INFO systemInfo;
    HYQMETRIC metrics;
    HYQLANG language;
    volatile LONG flags;
    char fullTitle[128];
    YQPROJECT* currentProject;
    IYqFileFilterManager* fileIO;
    BOOL restart;
    BOOL oleUp;
    BOOL fileTypes;
    BOOL transport;
    BOOL frameMade;
    BOOL busesPending;  // the start-up project's buses wait for work (App_SetUpPendingBuses)
    HANDLE audioWarmUp;  // the thread that first asks the system for its wave devices
    APPENUMMONITORSPROC enumMonitors;
};

AppState g_app;

// The single-monitor form of EnumDisplayMonitors: the callback once, with
// monitor 0 and the caller's device context, clip rectangle and data.
BOOL WINAPI enumOneMonitor(HDC dc, LPCRECT clip, MONITORENUMPROC callback, LPARAM data)
{
    return callback ? callback(nullptr, dc, const_cast<LPRECT>(clip), data) : FALSE;
}

// A run without a window that has work builds the engine's buses on the
// audio devices as its command line starts (App_SetUpPendingBuses).  The
// system's first answer about its wave devices loads its audio drivers,
// tens of milliseconds; it is asked for here on a thread of its own while
// start-up goes on.  The system's wave functions must not be called by two
// threads while that first answer is made (the list is filled after its
// count is set), so every other use of them waits for the thread to end
// first (waitForAudioWarmUp: the buses' set-up, shut-down); nothing of the
// program is touched, and the answers are the system's either way.
DWORD WINAPI askForWaveDevices(void*)
{
    waveOutGetNumDevs();
    waveInGetNumDevs();
    return 0;
}

void startAudioWarmUp()
{
    if ((App_GetFlags() & APPF_NOWINDOW) && CommandLine_HasWork(nullptr))
        g_app.audioWarmUp = CreateThread(nullptr, 0, askForWaveDevices, nullptr, 0, nullptr);
}

void waitForAudioWarmUp()
{
    if (!g_app.audioWarmUp)
        return;
    WaitForSingleObject(g_app.audioWarmUp, INFINITE);
    CloseHandle(g_app.audioWarmUp);
    g_app.audioWarmUp = nullptr;
}

// The failure of a start-up step, shown once: context 26 and the code.
void reportStartupFailure(HRESULT hr) { App_ReportStartupFailure(hr); }

}  // namespace

// The phases of start-up and shut-down are told to the system's debug
// output as they end ("Talun phase: NAME"), so that their times can be taken
// from outside (bench/startup.sh); nothing listens in a plain run.
void App_NotePhase(LPCSTR phase)
{
    char line[96];
    lstrcpyA(line, "Talun phase: ");
    lstrcpynA(line + 13, phase, (int)sizeof(line) - 15);
    lstrcatA(line, "\n");
    OutputDebugStringA(line);
}

namespace {

bool prefOn(LONG setting)
{
    return Prefs_Dword(setting, 0) != 0;
}

// The frame takes its place.  Without a window it is a caption and
// a status bar 60 character widths of UI font 100 wide, kept on the desktop.
void showFrame(HWND frame, WINDOWPLACEMENT* placement)
{
    if (App_GetFlags() & APPF_NOWINDOW) {
        SIZE size = MainFrame_NoWindowSize();
        RECT& r = placement->rcNormalPosition;
        r.right = r.left + size.cx;
        r.bottom = r.top + size.cy;
        YqForceRectOntoDesktop(&r, 80, 80);
        placement->showCmd = SW_HIDE;
        placement->length = sizeof(*placement);
        SetWindowPlacement(frame, placement);
        ShowWindow(frame, SW_SHOWNORMAL);
        return;
    }
    UINT show = placement->showCmd ? placement->showCmd : SW_SHOWNORMAL;
    placement->showCmd = SW_HIDE;
    placement->length = sizeof(*placement);
    SetWindowPlacement(frame, placement);
    // The standard panes open at the last shut-down open again.
    DocPane_RestoreSavedPanes(MainFrame_GetRecord());
    ShowWindow(frame, (int)show);
}

}  // namespace

// ---- The application state ---------------------------------------------------

DWORD shell::getFlags(void) { return (DWORD)g_app.flags; }

void shell::changeFlags(DWORD clear, DWORD set)
{
    LONG old, now;
    do {
        old = g_app.flags;
        now = (LONG)(((DWORD)old & ~clear) | set);
    } while (InterlockedCompareExchange(&g_app.flags, now, old) != old);
}

HINSTANCE App_GetInstance(void) { return g_app.instance; }
HYQMETRIC App_GetMetrics(void) { return g_app.metrics; }
HYQLANG shell::getLanguage(void) { return g_app.language; }
LPCSTR App_GetFullTitle(void) { return g_app.fullTitle; }
DWORD shell::getUIThreadId(void) { return g_app.uiThread; }
IYqFileFilterManager* App_GetFileIOManager(void) { return g_app.fileIO; }
YQPROJECT* shell::getCurrentProject(void) { return g_app.currentProject; }
void App_RequestRestart(void) { g_app.restart = TRUE; }

APPENUMMONITORSPROC App_GetEnumDisplayMonitors(void)
{
    return g_app.enumMonitors ? g_app.enumMonitors : enumOneMonitor;
}

void App_SetCurrentProject(YQPROJECT* project)
{
    YQPROJECT* old = g_app.currentProject;
    if (old && old->pfdwRefresh == MainFrame_GetPendingRefreshWord())
        old->pfdwRefresh = &old->fdwRefresh;
    g_app.currentProject = project;
    Trimmer_OnCurrentProjectChanged(old, project);
    if (project) {
        // Bits the document gathered while it was not current come along.
        // The pointer moves first, so that a bit another thread ORs meanwhile
        // lands in one of the two words and is taken.
        project->pfdwRefresh = MainFrame_GetPendingRefreshWord();
        const DWORD gathered = (DWORD)InterlockedExchange(reinterpret_cast<volatile LONG*>(&project->fdwRefresh), 0);
        InterlockedOr(reinterpret_cast<volatile LONG*>(project->pfdwRefresh), (LONG)(gathered | YQPR_TITLE));
    }
    if (tTRACKVIEW* view = Timeline_GetMainView())
        Timeline_BindProject(view, project);
    if (Engine_GetTransport())
        TransportCtl_SetProject(project);
    if (project != old)
        FxChainWindow_SetProject(project);
}

// ---- Start-up ------------------------------------------------------------------

void App_InitDisplay(HINSTANCE)
{
    // A run without a window has nobody to greet: it shows the splash only
    // when its command line asks for it (LOGO).
    if (!(App_GetFlags() & (APPF_LOGODECIDED | APPF_NOWINDOW)) && !prefOn(YQPREF_NOSPLASH))
        App_ChangeFlags(0, APPF_SPLASH);
    g_app.enumMonitors = enumOneMonitor;
    if (prefOn(YQPREF_MULTIMONITOR)) {
        if (HMODULE user = GetModuleHandleA("user32.dll"))
            if (FARPROC f = GetProcAddress(user, "EnumDisplayMonitors"))
                g_app.enumMonitors = reinterpret_cast<APPENUMMONITORSPROC>(reinterpret_cast<void*>(f));
    }
    IYqFileFilterManager* manager = nullptr;
    if (SUCCEEDED(YqGetFileIOManager(&manager, YQFT_STARTUP)))
        g_app.fileIO = manager;
    // The splash over the place the frame will take.
    if (App_GetFlags() & APPF_SPLASH) {
        WINDOWPLACEMENT placement;
        memset(&placement, 0, sizeof(placement));
        placement.length = sizeof(placement);
        const bool known =
            SUCCEEDED(YqLoadWindowPlacement(g_app.metrics, YQSET_MAINPLACEMENT, YQWP_LOADDEFAULT, &placement));
        Splash_Show(known ? &placement : nullptr);
    }
    Palette_Open();
    // The fade ramps the timeline and the keyframe strip stretch; without
    // them those shapes are left out.
    FadeRamps_Create(&g_FadeRamps, Palette_GetCurrent());
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_WIN95_CLASSES | ICC_PAGESCROLLER_CLASS | ICC_USEREX_CLASSES};
    InitCommonControlsEx(&icc);
}

void App_SetUpPendingBuses(void)
{
    waitForAudioWarmUp();
    if (!g_app.busesPending)
        return;
    g_app.busesPending = FALSE;
    if (YQPROJECT* project = App_GetCurrentProject()) {
        // The buses are the project's own set-up, not an edit: a project
        // that asked for no save still asks for none.
        const BOOL modified = Project_IsModified(project);
        YQMIXLAYOUT layout = project->Audio;
        Engine_ApplyBusCount(&layout, TRUE, TRUE);
        if (!modified)
            Project_SaveCleanState(project);
    }
}

void App_ReportStartupFailure(HRESULT hr)
{
    if (!FAILED(hr))
        return;
    // A run without a window shows no box; a box that cannot be shown (no
    // display) leaves its text on the standard error stream instead.
    if (!(App_GetFlags() & APPF_NOWINDOW) &&
        YqErrorHandler_MsgBox(nullptr, MB_ICONEXCLAMATION, YQERR_CTX_STARTUP, hr, nullptr, FALSE) > 0)
        return;
    char text[4096];
    YqErrorHandler_GetText(YQERR_CTX_STARTUP, hr, nullptr, FALSE, text, (int)sizeof(text) - 2);
    HANDLE out = GetStdHandle(STD_ERROR_HANDLE);
    if (out && out != INVALID_HANDLE_VALUE) {
        DWORD written = 0;
        lstrcatA(text, "\r\n");
        WriteFile(out, text, (DWORD)lstrlenA(text), &written, nullptr);
    }
}

HWND App_Init(HINSTANCE instance)
{
    memset(&g_app, 0, sizeof(g_app));
    App_NotePhase("libraries");
    g_app.instance = instance;
    g_app.win95 = YqIsWin95();
    g_app.uiThread = GetCurrentThreadId();
    g_app.highColor = YqIsHighColor();
    GetSystemInfo(&g_app.systemInfo);
    Shell_RegisterFrameServices();
    Splash_RegisterOwnServices();
    Playback_RegisterOwnServices();
    Video_RegisterOwnServices();
    FxChainWindow_RegisterServices();
    PlugInChooser_InstallServices();
    Trimmer_RegisterWindowServices();
    {
        const tPREFSPAGESOURCE* routing = RoutingPage_PreferencesSource();
        Prefs_RemovePageSource(routing->add);
        Prefs_AddPageSource(routing);
    }
    TabControl_Register(instance);

    HWND frame = nullptr;
    HRESULT hr = S_OK;
    // The kernel shows its own message when it refuses.
    if (YqKernel_CheckVersion(nullptr, TALUN_PRODUCT_TITLE, TALUN_VERSION, 2, 0) != 0)
        goto done;
    strcpy(g_app.fullTitle, TALUN_PRODUCT_TITLE);
    YqMsgBoxSetAppData(instance, nullptr, g_app.fullTitle);
    App_ChangeFlags(0, CommandLine_PreScan(nullptr, App_GetFlags()));
    startAudioWarmUp();
    YqPrintF_AddToken("AppName", TALUN_PRODUCT_NAME);
    YqPrintF_AddToken("AppName.Full", g_app.fullTitle);
    YqPrintF_AddToken("AppName.Title", g_app.fullTitle);

    if (!YqOleInit(TRUE)) {
        hr = E_UNEXPECTED;
        goto failed;
    }
    g_app.oleUp = TRUE;
    hr = YqMetric_Open(&g_app.metrics, TALUN_PRODUCT_NAME, TALUN_VERSION, nullptr);
    if (hr != S_OK)
        goto failed;
    Settings_SetStore(g_app.metrics);
    Trimmer_SetSettingsStore(g_app.metrics);
    hr = YqLang_Open(&g_app.language, instance, 2, 0);
    if (hr != S_OK)
        goto failed;

    g_app.fileTypes = SUCCEEDED(YqFindFileTypes(YQFT_STARTUP));
    Prefs_Load(&g_Prefs);
    // A preference change that needs a new start asks for one at shut-down.
    Prefs_SetRestartRequest(App_RequestRestart);
    App_NotePhase("settings");
    App_InitDisplay(instance);
    App_NotePhase("display");

    Job_StartThread(0);
    hr = Video_Start();
    if (FAILED(hr))
        goto failed;
    hr = TransportCtl_Create();
    if (hr != S_OK)
        goto failed;
    g_app.transport = TRUE;
    App_NotePhase("devices");
    {
        YQPROJECT* project = Project_Create();
        if (!project) {
            hr = E_OUTOFMEMORY;
            goto failed;
        }
        App_SetCurrentProject(project);
        // The engine's buses follow the start-up project, as they follow
        // every project made current, so that media placed in it play and
        // render.  A run without a window sets them up when its command
        // line has work: one with nothing to do makes no mixer, and so
        // never looks for the audio devices.
        if (App_GetFlags() & APPF_NOWINDOW) {
            g_app.busesPending = TRUE;
        } else {
            YQMIXLAYOUT layout = project->Audio;
            Engine_ApplyBusCount(&layout, TRUE, TRUE);
        }
    }
    App_NotePhase("project");
    {
        WINDOWPLACEMENT placement;
        memset(&placement, 0, sizeof(placement));
        placement.length = sizeof(placement);
        if (!(App_GetFlags() & APPF_NOWINDOW))
            YqLoadWindowPlacement(g_app.metrics, YQSET_MAINPLACEMENT, YQWP_LOADDEFAULT, &placement);
        YqFixWindowPlacement(&placement);

        // The engine's threads: track render and disk read-ahead.
        PlayEngine_StartThreads();
        App_NotePhase("engine threads");

        frame = MainFrame_Create(instance, &placement);
        if (!frame)
            goto done;  // the frame reported its failure
        g_app.frameMade = TRUE;
        App_NotePhase("frame");
        showFrame(frame, &placement);
        App_NotePhase("shown");
    }
    PostMessageA(frame, UM_POSTSTART, 0, 0);
    // The empty project as it starts is its saved state: it asks for no save.
    Project_SaveCleanState(App_GetCurrentProject());
    goto done;

failed:
    reportStartupFailure(hr);
done:
    CreateDummyPluginMeter(frame);
    return frame;
}

// ---- Shut-down -----------------------------------------------------------------

namespace {

// One shut-down step: what start-up made (a handle, or a flag that it was
// made) is undone and forgotten; a part never made is skipped.
template <typename T, typename F>
void takeDown(T& part, F undo)
{
    if (part)
        undo(part);
    part = T();
}

}  // namespace

int App_Shutdown(int exitCode)
{
    App_NotePhase("close");
    // The warm-up ends before anything is taken down: a run that fails early
    // may end while it still loads the audio drivers.
    waitForAudioWarmUp();
    DestroyDummyPluginMeter();
    if (MainFrame_GetRecord())
        MainFrame_Destroy(g_app.instance);
    TabControl_Unregister(g_app.instance);
    PlayEngine_StopThreads();
    if (YQPROJECT* project = g_app.currentProject) {
        App_SetCurrentProject(nullptr);
        Project_Destroy(project);
    }
    Video_Stop();
    takeDown(g_app.transport, [](BOOL) { TransportCtl_Destroy(); });
    Job_StopThread(0);
    FadeRamps_Destroy(&g_FadeRamps);
    Palette_Close();
    // The preferences and the keyboard shortcuts of a run with a window.
    if (g_app.frameMade && !(App_GetFlags() & APPF_NOWINDOW)) {
        Prefs_Save(&g_Prefs);
        App_SetAccelerators(nullptr);
        Keys_Save();
    }
    g_app.frameMade = FALSE;
    takeDown(g_app.language, [](HYQLANG l) { YqLang_Close(l); });
    Settings_SetStore(nullptr);
    Trimmer_SetSettingsStore(nullptr);
    takeDown(g_app.metrics, [](HYQMETRIC m) { YqMetric_Close(m); });
    takeDown(g_app.fileIO, [](IYqFileFilterManager* m) { m->Release(); });
    takeDown(g_app.fileTypes, [](BOOL) { YqReleaseFileTypes(); });
    // The shell is told of the last render's files before OLE ends.
    Render_EndNotices();
    takeDown(g_app.oleUp, [](BOOL) { YqOleInit(FALSE); });
    App_NotePhase("shut-down");
    if (g_app.restart) {
        char self[MAX_PATH];
        if (GetModuleFileNameA(nullptr, self, sizeof(self)))
            ShellExecuteA(nullptr, nullptr, self, "", nullptr, SW_SHOW);
    }
    return exitCode;
}

int App_Run(HINSTANCE instance)
{
    // A start-up that ended without a window has reported why; its exit
    // code says it failed, so that a batch run's caller does not take it for
    // work done.
    int code = 2;
    // A fault nothing handles is reported and ends the run with its code:
    // a crash is never taken for a clean exit.
    App_InstallFaultReport();
    if (App_Init(instance))
        code = App_MessageLoop();
    return App_Shutdown(code);
}

// transportevents.cpp - the transport's event callback, the UI thread's
// handlers of the private messages it posts, and the position poll that
// keeps the play cursors moving.
//
// Threads: the callback runs on the transport's clock, device and time-code
// threads and inside the program's own transport calls.  Off the UI thread
// it does only mixer work (stop, unprepare, record ports) and posts the
// messages 0x614 to 0x619 to the main frame; the UI thread's handlers read
// the transport state again before they act.  The poll runs on the UI
// thread from the message loop's idle step.
#include <cstring>

#include "transportinternal.h"
#include "talunk/help.h"
#include "talun/viewservices.h"
#include "talun/playengine.h"
#include "talun/envelope.h"

using namespace playback;

namespace {

void post(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (HWND frame = MainFrame_GetWindow())
        PostMessageA(frame, message, wParam, lParam);
}

// An engine page's help request: the position argument points to two
// pointers, the page's HELPINFO and its table of {control id, help id}
// pairs; the control's pop-up help shows over the main frame.
void showPageHelp(const LONGLONG* request)
{
    if (!request)
        return;
    void* pair[2];
    memcpy(pair, request, sizeof pair);
    const HELPINFO* info = static_cast<const HELPINFO*>(pair[0]);
    if (!info)
        return;
    YqHelp_ContextPopupHelp(YQHELP_WINHELP, MainFrame_GetWindow(), 0, info->iCtrlId,
                            static_cast<const YQHELPMAP*>(pair[1]), nullptr);
}

// A started notice: on the UI thread the view enters playback mode and the
// poll follows it; elsewhere the UI thread is told by the message.
void started(HTRACKVIEW view, UINT message, DWORD flags, NANOTIME pos)
{
    if (!onUiThread()) {
        post(message, flags, 0);
        return;
    }
    if (view)
        TrackView_OnPlayStarted(view, pos);
    installPoll();
}

// The play-started notice (events 1 and 0x4001).
void playStarted(DWORD flags, NANOTIME pos) { started(g_context.pPlayView, WMU_TRANSPORT_PLAYPOSITION, flags, pos); }

// The UI side of a play stop.
void playStoppedOnUi(NANOTIME pos)
{
    if (g_context.pPlayView)
        TrackView_OnPlayStopped(g_context.pPlayView);
    MixerWindow_UpdateMeters(pos, 0);
    StatusBar_UpdateResourceInfo();
    refreshProject(YQPR_TOOLBAR);
}

// The play-stopped notice (events 7 and 0x4007): the mixer at once, the views later.
void playStopped(DWORD flags, HRESULT result)
{
    if (flags & YQRUN_MIXPLAY) {
        Engine_StopPlay();
        Engine_UnpreparePlay();
    }
    if (flags & YQRUN_MIXRECORD)
        Engine_CloseRecordPorts();
    if (onUiThread())
        playStoppedOnUi(position(0));
    else
        post(WMU_TRANSPORT_PLAYSTOPPED, flags, (LPARAM)result);
}

void previewStarted(DWORD flags, NANOTIME pos)
{
    started(g_context.pPreviewView, WMU_TRANSPORT_PREVIEWPOS, flags, pos);
}

void previewStoppedOnUi(NANOTIME pos)
{
    if (g_context.pPreviewView)
        TrackView_OnPlayStopped(g_context.pPreviewView);
    MixerWindow_UpdateMeters(0, pos);
}

void previewStopped(DWORD flags, HRESULT result)
{
    Engine_StopPreview();
    Engine_UnpreparePreview();
    if (onUiThread())
        previewStoppedOnUi(position(16));
    else
        post(WMU_TRANSPORT_PREVIEWSTOP, flags, (LPARAM)result);
}

// Event 1024: time code arrived and the transport is about to start by itself.
HRESULT chaseStart(DWORD* flags, NANOTIME pos)
{
    IYQTransport* t = Engine_GetTransport();
    g_context.pPlayView = MainFrame_GetTracksView();
    if (t)
        t->SetEndPosition(YQ_NT_NOEND);
    Engine_SetRenderProject(g_context.pProject);
    DWORD run = flags ? *flags : 0;
    const bool monitored = (state() & YQTS_MONITORING) != 0;
    if (monitored) {
        TransportCtl_StopInputMonitor(-1);
        run |= YQRUN_MIXRECORD;
    }
    run |= YQRUN_PLAY;
    if (monitored && !g_simultaneous)
        run &= ~YQRUN_MIXPLAY;
    HRESULT hr = S_OK;
    if (run & YQRUN_MIXRECORD) {
        hr = Engine_OpenRecordPorts(FALSE);
        if (FAILED(hr)) {
            run &= ~YQRUN_MIXRECORD;
        } else {
            g_context.ntRecordStart = pos;
            g_context.ntRecordEnd = -1;
            post(WMU_TRANSPORT_RECORDSTART, run, 0);
        }
    }
    if (SUCCEEDED(hr) && (run & YQRUN_MIXPLAY)) {
        hr = Engine_PreparePlay(pos);
        if (SUCCEEDED(hr)) {
            hr = Engine_StartPlay(pos);
            if (FAILED(hr))
                Engine_UnpreparePlay();
        }
        if (FAILED(hr))
            run &= ~YQRUN_MIXPLAY;
    }
    if (flags)
        *flags = run;
    return hr;
}

}  // namespace

HRESULT CALLBACK TransportCtl_EventCallback(IYQTransport*, DWORD event, DWORD* runFlags, DWORD_PTR context,
                                            LONGLONG* position, HRESULT value)
{
    tTRANSPORTCONTEXT* ctx = context ? reinterpret_cast<tTRANSPORTCONTEXT*>(context) : &g_context;
    const DWORD flags = runFlags ? *runFlags : 0;
    const NANOTIME pos = position ? *position : -1;
    switch (event) {
    case YQTE_PREPARE:
    case YQTE_CHASEPREPARE:
        return ctx->pProject ? S_OK : YQ_E_REFUSED;
    case YQTE_STARTED:
    case YQTE_CHASESTARTED:
        playStarted(flags, pos);
        return S_OK;
    case 3: case 4: case 5: case YQTE_STOPPING: case 10: case 12: case 16: case 48: case 240:
    case YQTE_CHASESTOPPING:
        return S_OK;
    case YQTE_STOPPED:
        playStopped(flags, value);
        return S_OK;
    case YQTE_CHASESTOPPED:
        playStopped(flags | YQRUN_CHASESTOP, value);
        return S_OK;
    case 8:
        post(WMU_TRANSPORT_STOPREQUEST, 0, 0);
        return E_NOTIMPL;
    case YQTE_MONITORON:
        if (onUiThread()) {
            installPoll();  // in place of any other idle callback
            StatusBar_UpdateResourceInfo();
        }
        return S_OK;
    case YQTE_MONITOROFF:
        Engine_CloseRecordPorts();
        if (onUiThread()) {
            removePoll();
            StatusBar_UpdateResourceInfo();
        }
        return S_OK;
    case YQTE_HELP:
        showPageHelp(position);
        return E_NOTIMPL;
    case YQTE_CHASEREQUEST:
        return chaseStart(runFlags, pos);
    case YQTE_PREVIEWPREPARE:
        return S_OK;
    case YQTE_PREVIEWSTARTED:
        previewStarted(flags, pos);
        return S_OK;
    case YQTE_PREVIEWSTOPPING:
        g_previewStream = nullptr;
        return S_OK;
    case YQTE_PREVIEWSTOPPED:
        previewStopped(flags, value);
        return S_OK;
    default:
        return E_NOTIMPL;
    }
}

// ---- the UI thread's handlers ----
HRESULT TransportCtl_OnPlayPosition(DWORD runFlags)
{
    if (!TransportCtl_IsPlaying())
        return 1;
    playStarted(runFlags, position(0));
    refreshProject(YQPR_TOOLBAR);
    return S_OK;
}

HRESULT TransportCtl_OnPlaybackStopped(DWORD runFlags, HRESULT stopResult)
{
    if (!TransportCtl_IsPlaying()) {
        playStoppedOnUi(position(0));
        if (FAILED(stopResult)) {
            if (PlayEngine_IsRecordFailed())
                errorBox(YQ_ERRCTX_RECORD, YQ_E_TAKEWRITE);
            else
                errorBox(YQ_ERRCTX_PLAYBACK, stopResult);
        }
        refreshProject(YQPR_TOOLBAR);
    }
    if (g_context.pProject && (runFlags & YQRUN_MIXRECORD) && !(runFlags & YQRUN_MONITOR))
        RecordTrack_CloseAll(g_context.pProject, TRUE, (runFlags >> 15) & 1);
    TrackRender_Stop();
    if (runFlags & YQRUN_MIXRECORD)
        TransportCtl_StartInputMonitor(-1);
    if (runFlags & YQRUN_CHASESTOP)
        if (IYQTransport* t = Engine_GetTransport())
            t->ResetChase();
    return S_OK;
}

HRESULT TransportCtl_OnPreviewPosition(DWORD runFlags)
{
    if (!TransportCtl_IsPreviewing())
        return 1;
    previewStarted(runFlags, position(16));
    return S_OK;
}

HRESULT TransportCtl_OnPreviewStopped(DWORD, HRESULT)
{
    if (TransportCtl_IsPreviewing())
        return 1;
    previewStoppedOnUi(position(16));
    return S_OK;
}

HRESULT TransportCtl_OpenRecordFiles(DWORD)
{
    HRESULT hr = RecordTrack_OpenAll(g_context.pProject, g_context.ntRecordStart, -1, 0);
    if (IYQTransport* t = Engine_GetTransport())
        t->SetEndPosition(YQ_NT_NOEND);
    refreshProject(YQPR_TOOLBAR);
    return hr;
}

BOOL TransportCtl_HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    HRESULT hr;
    switch (message) {
    case WMU_TRANSPORT_STOPREQUEST:
        hr = TransportCtl_StopPlayback(g_context.pProject, -1);
        break;
    case WMU_TRANSPORT_PLAYPOSITION:
        hr = TransportCtl_OnPlayPosition((DWORD)wParam);
        break;
    case WMU_TRANSPORT_PLAYSTOPPED:
        hr = TransportCtl_OnPlaybackStopped((DWORD)wParam, (HRESULT)lParam);
        break;
    case WMU_TRANSPORT_PREVIEWPOS:
        hr = TransportCtl_OnPreviewPosition((DWORD)wParam);
        break;
    case WMU_TRANSPORT_PREVIEWSTOP:
        hr = TransportCtl_OnPreviewStopped((DWORD)wParam, (HRESULT)lParam);
        break;
    case WMU_TRANSPORT_RECORDSTART:
        hr = TransportCtl_OpenRecordFiles((DWORD)wParam);
        break;
    default:
        return FALSE;
    }
    if (result)
        *result = hr;
    return TRUE;
}

// ---- the position poll ----
BOOL CALLBACK TransportCtl_PositionPoll(void* context)
{
    tTRANSPORTCONTEXT* ctx = context ? static_cast<tTRANSPORTCONTEXT*>(context) : &g_context;
    IYQTransport* t = Engine_GetTransport();
    constexpr DWORD kPolled = YQTS_PLAYING | YQTS_MONITORING | YQTS_RECORDING | YQTS_PREVIEWING | YQTS_CHASEBITS;
    DWORD s = 0;
    if (!t || FAILED(t->GetState(&s)) || !(s & kPolled)) {
        App_SetTimedIdleCallback(nullptr, 0, nullptr);
        return FALSE;
    }
    NANOTIME play = 0, preview = 0;
    if ((s & (YQTS_PLAYING | YQTS_RECORDING)) && ctx->pPlayView && ctx->pProject) {
        play = position(0);
        TrackView_SetPlayPosition(ctx->pPlayView, play);
        TrackView_ClearPositionBox(ctx->pPlayView);
        TrackView_RefreshVideoRuler(ctx->pPlayView, play);
        VideoPreview_Invalidate(2, 0);
        TimeDisplay_Update();
    } else if (s & YQTS_CHASEBITS) {
        TimeDisplay_Update();
    }
    if (s & YQTS_PREVIEWING) {
        preview = position(16);
        if (ctx->pPreviewView) {
            TrackView_RefreshVideoRuler(ctx->pPreviewView, preview);
            TrackView_SetPlayPosition(ctx->pPreviewView, preview);
            TrackView_ClearPositionBox(ctx->pPreviewView);
        }
    }
    if (s & (YQTS_PLAYING | YQTS_PREVIEWING))
        MixerWindow_UpdateMeters((s & YQTS_PLAYING) ? position(0) : 0, (s & YQTS_PREVIEWING) ? preview : 0);
    if ((s & (YQTS_MONITORING | YQTS_RECORDING)) && ctx->pPlayView && ctx->pProject)
        TrackHeader_UpdateInputMeters(ctx->pPlayView, Engine_GetMixer());
    if (ctx->pProject && RecordFile_TakeGrownFlag())
        Project_AddRefresh(ctx->pProject, YQPR_EVENTBODY | YQPR_TAKESGROWN | YQPR_REBUILD);
    return TRUE;
}

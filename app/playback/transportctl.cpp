// transportctl.cpp - the transport wrapper's commands: creating and
// closing the transport, timeline playback, recording, input monitoring,
// media preview, suspend and resume, chase and the two sync outputs.
//
// Threads: all of it runs on the UI thread (transportinternal.h has the
// state and its rules).  Every start that fails undoes the mixer steps it
// took, in reverse order, and stops the track render, leaving the engine
// idle; the failure is shown once in the kernel's error box.
#include <string.h>
#include <windows.h>
#include <commctrl.h>
#include "transportinternal.h"
#include "talun/playengine.h"
#include "talun/project.h"
#include "talun/viewservices.h"
#include "talun/envelope.h"
#include "talunk/errorhandler.h"
#include "talunk/kernelobject.h"
#include "talunk/language.h"

namespace playback {

// Binds to the one shared context at static initialization. Its address goes to the transport's
// event callback and to the position poll, so TransportCtl_Destroy clears the record in place and
// never replaces it.
tTRANSPORTCONTEXT& g_context = *TransportCtl_GetContext();
// Holds what a resume needs: the arguments of the last timeline and preview starts, the suspend
// depth in cDepth and, in fdwRan, the bits of what ran when the first suspend came.
tTRANSPORTRESUME g_resume = {};
// TRUE from a successful switch-on in TransportCtl_SetChase until the switch-off or
// TransportCtl_Destroy. StopAll and SuspendAll test this word, not the transport's state bits, to
// decide whether chase must be turned off.
BOOL g_chase = FALSE;
BOOL g_simultaneous = TRUE;
YQMEDIASTREAM* volatile g_previewStream = nullptr;

// Answers 0 both without a transport and when the query fails, so a caller that tests a bit sees
// "not running". It can't tell the two cases apart, which is why the commands check the transport
// pointer themselves.
DWORD state()
{
    IYQTransport* t = Engine_GetTransport();
    DWORD s = 0;
    if (!t || FAILED(t->GetState(&s)))
        return 0;
    return s;
}

// Gives -1 when there is no transport or no position. SuspendAll hands that value on as the park
// position, and StopPlayback then skips its locate because the value is negative.
NANOTIME position(DWORD source)
{
    IYQTransport* t = Engine_GetTransport();
    LONGLONG p = -1;
    if (!t || FAILED(t->GetPosition(&p, source)))
        return -1;
    return p;
}

bool onUiThread() { return GetCurrentThreadId() == App_GetUIThreadId(); }

void refreshProject(DWORD bits)
{
    Project_AddRefresh(g_context.pProject, bits);
}

// Shows one box for a failed start. With detailText 0, or a string that loads empty, the box gets
// a null detail pointer instead of an empty text.
void errorBox(int context, HRESULT hr, UINT detailText)
{
    char detail[256] = "";
    if (detailText)
        YqLoadString(App_GetLanguage(), detailText, detail, sizeof(detail));
    MainFrame_ErrorBox(MB_ICONEXCLAMATION, context, hr, detail[0] ? detail : nullptr);
}

tPLAYREGION playParams(NANOTIME loopStart, NANOTIME loopLength, BOOL loop)
{
    tPLAYREGION r{};
    r.llStart = loopStart;
    r.llLength = loopLength;
    r.dwLoopLimit = (DWORD)-1;
    r.lLoop = loop;
    r.dwReserved1 = 0;
    return r;
}

// Does nothing when the poll is already in place, so a changed refresh preference takes effect at
// the next install after a removal.
void installPoll()
{
    if (App_GetTimedIdleCallback() == TransportCtl_PositionPoll)
        return;
    // "Meter Refresh Rate (ms)"; 0 keeps the usual 33 ms.
    const DWORD setting = Prefs_Dword(10008, 0);
    const DWORD period = setting ? setting : 33;
    App_SetTimedIdleCallback(TransportCtl_PositionPoll, period, &g_context);
}

// Clears the timed idle callback only while it is this poll, so that a callback another part of
// the program has installed since then stays.
void removePoll()
{
    if (App_GetTimedIdleCallback() == TransportCtl_PositionPoll)
        App_SetTimedIdleCallback(nullptr, 0, nullptr);
}

}  // namespace playback

using namespace playback;

namespace {

enum : UINT {
    IDS_NO_RECORD_MEDIA = 22012,
    IDS_RECORD_ONLY = 22013,
    IDS_NO_RECORD_START = 22014,
    IDS_SYNC_NOT_SET = 22015,
};

constexpr DWORD kPlaying = YQTS_PLAYING;
constexpr DWORD kRecording = YQTS_RECORDING;
constexpr DWORD kMonitoring = YQTS_MONITORING;
constexpr DWORD kPreviewing = YQTS_PREVIEWING;

// Turns any negative end, such as the -1 of a caller without one, into the transport's no-end
// value; 0 and above pass unchanged.
NANOTIME endOrNone(NANOTIME end) { return end < 0 ? YQ_NT_NOEND : end; }

// Adds the explanation to the error handler's details and shows no box itself. The callers answer
// 1 after it, so the user's command ends as "nothing done" and not as a failure.
void noteSyncNotConfigured()
{
    char text[256] = "";
    YqLoadString(App_GetLanguage(), IDS_SYNC_NOT_SET, text, sizeof(text));
    YqErrorHandler_DetailsAddString(YQ_S_NOTCONFIGURED, "%s", text);
}

}  // namespace

// ---- creation and destruction ----
HRESULT TransportCtl_Attach(IYQTransport* transport)
{
    if (!transport)
        return E_POINTER;
    // Open takes the address of this variable, so it must be a variable and not a literal.
    DWORD period = 4;
    HRESULT hr = transport->Open(&period, 20, 0xFF000000, TransportCtl_EventCallback,
                                 reinterpret_cast<DWORD_PTR>(&g_context));
    if (FAILED(hr))
        return hr;
    // The engine learns of the transport only after Open succeeded. After a failed open
    // Engine_GetTransport still gives what it gave before, and the mixer manager is not bound.
    Engine_SetTransport(transport);
    Engine_BindMixerManager();
    transport->LoadSyncSettings();
    // A run without a window lists the video devices when something first
    // asks for them: a render to a file asks for none.
    if (App_GetFlags() & APPF_NOWINDOW)
        return S_OK;
    return VideoDevices_Enumerate();
}

HRESULT TransportCtl_Create(void)
{
    IYQTransport* t = nullptr;
    HRESULT hr = YqAudio_CreateTransport(reinterpret_cast<void**>(&t));
    // A success code with a null pointer counts as E_FAIL, so Attach never gets a null transport
    // from here.
    if (FAILED(hr) || !t)
        return FAILED(hr) ? hr : E_FAIL;
    hr = TransportCtl_Attach(t);
    // Drops the reference from the creation on both paths, after a failed attach too.
    t->Release();
    return hr;
}

// Undoes Attach. The sync settings are saved and the mixer is released while the transport is
// still open. The pointer is used without a reference of its own, so the engine is told to let go
// of it after the last call through it. The module's state is cleared even when Close fails, and
// the caller gets Close's result.
HRESULT TransportCtl_Destroy(void)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    VideoDevices_Free();
    t->SaveSyncSettings();
    Engine_ReleaseMixer();
    HRESULT hr = t->Close();
    Engine_SetTransport(nullptr);
    g_context = {};
    g_resume = {};
    g_chase = FALSE;
    g_previewStream = nullptr;
    return hr;
}

HRESULT TransportCtl_SetProject(YQPROJECT* project)
{
    g_context.pProject = project;
    g_context.pPlayView = MainFrame_GetTracksView();
    Engine_SetRenderProject(project);
    VideoPreview_AttachProject(project);
    return S_OK;
}

const tTRANSPORTRESUME* TransportCtl_GetResumeRecord(void) { return &g_resume; }

// FALSE has two meanings here: a preview is running, or there is no transport at all.
BOOL TransportCtl_IsPreviewIdle(void) { return Engine_GetTransport() && !TransportCtl_IsPreviewing(); }

BOOL TransportCtl_GetSimultaneousPlayRecord(void) { return g_simultaneous; }
void TransportCtl_SetSimultaneousPlayRecord(BOOL on) { g_simultaneous = on ? TRUE : FALSE; }

// ---- rate, position, tempo ----
double TransportCtl_GetPlayRate(void)
{
    // Falls back to 1.0, the normal rate, when there is no transport or the query fails.
    IYQTransport* t = Engine_GetTransport();
    double rate = 1.0;
    if (!t || FAILED(t->GetPlayRate(&rate)))
        return 1.0;
    return rate;
}

HRESULT TransportCtl_SetPlayRate(double rate, DWORD flag)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    // Compares exactly, without a tolerance, and answers 1 when the rate is already set. Because a
    // failed query reads as 1.0, a request for 1.0 is then answered with 1 as well and does not
    // reach the transport.
    if (rate == TransportCtl_GetPlayRate())
        return 1;
    return t->SetPlayRate(rate, flag);
}

HRESULT TransportCtl_Locate(NANOTIME position)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    // The time display is refreshed whether or not the locate succeeded; the caller gets the
    // locate's own result.
    HRESULT hr = t->Locate(position, -1);
    TimeDisplay_Update();
    return hr;
}

HRESULT TransportCtl_SetTempo(YQPROJECT* project)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t || !project)
        return E_UNEXPECTED;
    const double bpm = Project_GetTempo(project);
    // A tempo read from a damaged project may be 0: it would divide by zero.
    if (!(bpm > 0.0))
        return E_INVALIDARG;
    // The transport takes microseconds per beat: a tempo of 120 gives 60000000 / 120 = 500000. The
    // fraction is cut off by the cast.
    HRESULT hr = t->SetTempo((DWORD)(60000000.0 / bpm), -1, TRUE);
    TimeDisplay_Update();
    return hr;
}

HRESULT TransportCtl_SetBeatParams(YQPROJECT* project)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t || !project)
        return E_UNEXPECTED;
    const double bpm = Project_GetTempo(project);
    // The note that gets one beat: 4 a quarter note, 8 an eighth; a value
    // that is no note (a damaged project) counts as a quarter note.
    DWORD note = LOWORD(project->Time.dwTimeSignature);
    // A power of two has a single bit set, so note & (note - 1) is 0 for it: 8 & 7 = 0 passes,
    // while 6 & 5 = 4 does not and falls back to 4. Zero needs its own test, since it would pass
    // the bit test.
    if (note == 0 || note > 64 || (note & (note - 1)) != 0)
        note = 4;
    // Written as a negated comparison so that a NaN is refused along with zero and negative
    // tempos.
    if (!(bpm > 0.0))
        return E_INVALIDARG;
    // Converts the length of a beat to that of a quarter note. At 120 beats a minute a beat lasts
    // 500000 microseconds; with an eighth as the beat (note 8) the quarter is 500000 * 8 / 4 =
    // 1000000, and with note 4 it stays 500000.
    const DWORD quarter = (DWORD)(60000000.0 / bpm * (double)note / 4.0);
    return t->SetParam(YQTP_TEMPO, &quarter);
}

HRESULT TransportCtl_SetTimeOffset(YQPROJECT* project)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t || !project)
        return E_UNEXPECTED;
    HRESULT hr = t->SetTimecodeOffset(0, project->Time.ntRulerOffset);
    TimeDisplay_Update();
    return hr;
}

// ---- timeline playback ----
HRESULT TransportCtl_StartPlayback(YQPROJECT* project, NANOTIME start, NANOTIME end, NANOTIME loopStart,
                                   NANOTIME loopLength, BOOL fLoop, double rate)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    // Refused while recording, before anything is stored, so the resume record and the context
    // keep the values of the running session.
    if (state() & kRecording)
        return YQ_S_NOTHINGDONE;
    // Recorded before the start is tried. ResumeAll later repeats the start from this record, with
    // the position and the rate that SuspendAll writes over it.
    g_resume.Play = {project, start, end, loopStart, loopLength, fLoop, rate};
    g_context.pProject = project;
    g_context.pPlayView = MainFrame_GetTracksView();
    g_context.ntLoopLength = loopLength;
    g_context.ntLoopStart = loopStart;
    g_context.ntPlayStart = start;

    const tPLAYREGION params = playParams(loopStart, loopLength, fLoop);
    t->SetLoop(&params);
    t->SetPlayRate(rate, 0);
    t->SetEndPosition(endOrNone(end));
    Engine_SetRenderProject(project);

    DWORD flags = YQRUN_PLAY;
    bool reopened = false;
    // Running monitoring is folded into the playback run: its own run stops, the record ports are
    // opened again and the transport is started with the combined flag. StopPlayback takes the
    // same combination apart.
    if (state() & kMonitoring) {
        TransportCtl_StopInputMonitor(-1);
        Engine_OpenRecordPorts(TRUE);
        reopened = true;
        flags = YQRUN_PLAYMONITOR;
    }
    // Closes the record ports only when this call opened them, so each way out below can call it
    // without asking.
    auto closeReopened = [&] {
        if (reopened)
            Engine_CloseRecordPorts();
    };
    // Three steps follow, prepare, start of the engine and run of the transport, and each failure
    // undoes the steps that had succeeded before it. A new step needs its undo added to every
    // later failure branch.
    HRESULT hr = Engine_PreparePlay(start);
    if (FAILED(hr)) {
        errorBox(YQ_ERRCTX_PLAYBACK, hr);
        closeReopened();
        TrackRender_Stop();
        return hr;
    }
    hr = Engine_StartPlay(start);
    if (FAILED(hr)) {
        Splash_Close();
        errorBox(YQ_ERRCTX_PLAYBACK, hr);
        Engine_UnpreparePlay();
        TrackRender_Stop();
        closeReopened();
        return hr;
    }
    hr = t->Play(flags, start);
    if (FAILED(hr)) {
        errorBox(YQ_ERRCTX_PLAYBACK, hr);
        Engine_StopPlay();
        Engine_UnpreparePlay();
        TrackRender_Stop();
        // The transport can also decline without failing. The engine's start is then taken back in
        // the same way, but no error box appears and the caller sees the code itself.
        closeReopened();
    } else if (hr == YQ_S_NOTHINGDONE) {
        Engine_StopPlay();
        Engine_UnpreparePlay();
        closeReopened();
    }
    return hr;
}

HRESULT TransportCtl_StopPlayback(YQPROJECT* project, NANOTIME park)
{
    (void)project;
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    HRESULT hr;
    // The flags must match those StartPlayback ran with. While monitoring runs, the combined run
    // is stopped and then, on S_OK, monitoring is started again alone, so the inputs stay audible
    // after playback ends.
    if (state() & kMonitoring) {
        hr = t->Stop(YQRUN_PLAYMONITOR);
        if (hr == S_OK)
            TransportCtl_StartInputMonitor(-1);
    } else {
        hr = t->Stop(YQRUN_PLAY);
    }
    // A negative park leaves the position where the stop left it. The result of the locate is
    // dropped; the caller gets that of the stop.
    if (park >= 0)
        TransportCtl_Locate(park);
    return hr;
}

HRESULT TransportCtl_UpdatePlayback(YQPROJECT* project, NANOTIME position, NANOTIME end, NANOTIME loopStart,
                                    NANOTIME loopLength, BOOL fLoop)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    if (state() & kRecording)
        return 1;
    // Keeps the resume record in step with the running playback, so that a suspend after this call
    // resumes with the new end and loop. A value of -1 leaves the recorded one as it was, but is
    // still passed to the transport as given. The position is not recorded, since SuspendAll reads
    // the current one.
    g_resume.Play.pProject = project;
    if (end != -1)
        g_resume.Play.ntEnd = end;
    if (loopStart != -1)
        g_resume.Play.ntLoopStart = loopStart;
    if (loopLength != -1)
        g_resume.Play.ntLoopLength = loopLength;
    g_resume.Play.fLoop = fLoop;
    const bool atCursor = position < 0 || (g_context.pPlayView && position == TrackView_GetCursor(g_context.pPlayView));
    // The two values differ in their top bit alone: it is set when the position is negative or
    // equals the edit cursor of the view, and clear for a position elsewhere.
    const DWORD flags = atCursor ? 0xB0000000u : 0x30000000u;
    const tPLAYREGION params = playParams(loopStart, loopLength, fLoop);
    return t->UpdatePlay(flags, position, end, &params);
}

// ---- recording ----
HRESULT TransportCtl_StartRecording(YQPROJECT* project, NANOTIME start, NANOTIME end, NANOTIME loopStart,
                                    NANOTIME loopLength, BOOL fLoop, DWORD)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    // Read once, so that the flags and the decision to play below agree within this start.
    const BOOL simultaneous = g_simultaneous;
    g_context.pProject = project;
    g_context.pPlayView = MainFrame_GetTracksView();
    const tPLAYREGION params = playParams(loopStart, loopLength, fLoop);
    t->SetLoop(&params);
    // Recording runs at the normal rate, whatever rate the last playback used.
    t->SetPlayRate(1.0, 0);
    t->SetEndPosition(endOrNone(end));
    Engine_SetRenderProject(project);

    DWORD flags = simultaneous ? YQRUN_PLAYRECORD : YQRUN_RECORD;
    // Monitoring is stopped first, because its run holds the record ports that are opened next for
    // recording. FALSE asks for them for recording, where the monitoring paths pass TRUE.
    TransportCtl_StopInputMonitor(-1);
    HRESULT hr = Engine_OpenRecordPorts(FALSE);
    if (FAILED(hr)) {
        errorBox(YQ_ERRCTX_RECORD, hr);
        return hr;
    }
    // Needs the ports open. If the tracks can't be opened the ports are closed again before the
    // error is shown.
    hr = RecordTrack_OpenAll(project, start, end, fLoop);
    if (FAILED(hr)) {
        Engine_CloseRecordPorts();
        errorBox(YQ_ERRCTX_RECORD, hr, IDS_NO_RECORD_MEDIA);
        return hr;
    }
    t->SetEndPosition(endOrNone(end));
    bool played = false;
    // Playback beside the recording is optional: if it can't be prepared or started, the user is
    // told and the recording goes on alone. The flag `played` remembers whether the engine has to
    // be stopped should the input start fail.
    if (simultaneous) {
        hr = Engine_PreparePlay(start);
        if (SUCCEEDED(hr)) {
            hr = Engine_StartPlay(start);
            // Undoes the prepare only when the prepare had succeeded; a failed prepare skips this
            // block and is handled below with the same message.
            if (FAILED(hr))
                Engine_UnpreparePlay();
        }
        if (FAILED(hr)) {
            errorBox(YQ_ERRCTX_RECORD, hr, IDS_RECORD_ONLY);
            flags &= ~YQRUN_PLAY;  // recording only: neither audio nor video plays
        } else {
            played = true;
        }
    }
    hr = t->StartInput(flags, start, (DWORD_PTR)-1);
    if (SUCCEEDED(hr))
        return hr;
    Engine_CloseRecordPorts();
    if (played) {
        Engine_StopPlay();
        Engine_UnpreparePlay();
    }
    errorBox(YQ_ERRCTX_RECORD, hr, IDS_NO_RECORD_START);
    return hr;
}

HRESULT TransportCtl_StopRecording(YQPROJECT* project, BOOL fWithPlayback, BOOL fRestartMonitor)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    // Playback is included only if the caller asks for it and simultaneous play and record is on,
    // the same setting that chose the flags at the start.
    const DWORD flags = (fWithPlayback && g_simultaneous) ? YQRUN_PLAYRECORD : YQRUN_RECORD;
    HRESULT hr = t->StopInput(flags, (DWORD_PTR)-1);
    // The input is stopped before the record tracks are closed, and they are closed even when the
    // stop reports a failure. Monitoring comes back last, once recording has let go of its tracks.
    RecordTrack_CloseAll(project, TRUE, 0);
    if (fRestartMonitor)
        TransportCtl_StartInputMonitor(-1);
    return hr;
}

// ---- input monitoring ----
HRESULT TransportCtl_StartInputMonitor(LONG count)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    // A restart is allowed: what already uses the inputs is stopped first. A preview is stopped
    // with FALSE, since TRUE could make StopPreview call back into this function.
    const DWORD s = state();
    if (s & kPreviewing)
        TransportCtl_StopPreview(FALSE);
    else if (s & kMonitoring)
        t->StopInput(YQRUN_INPUTMONITOR, (DWORD_PTR)count);
    HRESULT hr = Engine_OpenRecordPorts(TRUE);
    // S_FALSE is a success code, so it must be caught before the SUCCEEDED test; otherwise the
    // input would be started without an armed track.
    if (hr == S_FALSE)
        return hr;  // no armed input
    if (SUCCEEDED(hr)) {
        hr = t->StartInput(YQRUN_INPUTMONITOR, 0, (DWORD_PTR)count);
        if (FAILED(hr))
            Engine_CloseRecordPorts();
    }
    if (FAILED(hr))
        errorBox(YQ_ERRCTX_RECORD, hr);
    return hr;
}

HRESULT TransportCtl_StopInputMonitor(LONG count)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    // Any running preview is stopped by this call, and FALSE keeps StopPreview from starting the
    // monitoring again.
    if (state() & kPreviewing)
        return TransportCtl_StopPreview(FALSE);  // the monitoring rides on the preview
    return t->StopInput(YQRUN_INPUTMONITOR, (DWORD_PTR)count);
}

HRESULT TransportCtl_OnTrackArmed(DWORD) { return TransportCtl_StartInputMonitor(-1); }

// Stops and starts again so that the ports are opened for the tracks armed now. If none is left,
// the start answers S_FALSE and monitoring stays off. The result is that of the stop.
HRESULT TransportCtl_OnTrackArmChanged(DWORD)
{
    HRESULT hr = TransportCtl_StopInputMonitor(-1);
    TransportCtl_StartInputMonitor(-1);
    return hr;
}

// ---- preview ----
HRESULT TransportCtl_StartPreview(const YQREGION* take, HTRACKVIEW view, NANOTIME loopStart, NANOTIME loopLength,
                                  BOOL fLoop, double rate)
{
    // The settings are recorded before any check, so a call that ends early, for instance because
    // a preview already runs, still changes what a resume would use. A null take keeps the stored
    // one and ends in E_FAIL below. A caller that passes the stored take itself needs no copy.
    if (take && take != &g_resume.Preview.Take)
        g_resume.Preview.Take = *take;
    g_resume.Preview.pView = view;
    g_resume.Preview.ntLoopStart = loopStart;
    g_resume.Preview.ntLoopLength = loopLength;
    g_resume.Preview.fLoop = fLoop;
    g_resume.Preview.dRate = rate;
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_FAIL;
    if (state() & kPreviewing)
        return 1;
    if (!take)
        return E_FAIL;
    g_context.pPreviewView = view;
    YQMEDIASTREAM* stream = Take_GetStream(const_cast<YQREGION*>(take), YQMT_AUDIO);
    // A take without audio or without an open reader has nothing to play; this is answered with 1
    // and without an error box.
    if (!stream || !stream->pReader)
        return 1;
    g_previewStream = stream;
    const NANOTIME start = take->ntStrmStart > 0 ? take->ntStrmStart : 0;
    // A negative length means the rest of the stream: with a stream of 100 and a start of 30 the
    // length is 70 and the end 100. A start beyond the stream, say 130, gives -30, which the end
    // position below counts as 0, so the end never lies before the start.
    const NANOTIME length = take->ntStrmLength >= 0 ? take->ntStrmLength : stream->ntLength - start;

    const tPLAYREGION params = playParams(loopStart, loopLength, fLoop);
    t->SetPreviewLoop(&params);
    t->SetPlayRate(rate, 0);
    t->SetPreviewEndPosition(start + (length > 0 ? length : 0));

    DWORD flags = YQRUN_PREVIEW;
    bool moved = false;
    const DWORD s = state();
    // Monitoring that runs without playback is merged into the preview run, as StartPlayback does
    // for its own run. Monitoring beside playback belongs to that run and is left alone. `moved`
    // tells the failure paths that the ports were opened here.
    if ((s & kMonitoring) && !(s & kPlaying)) {
        t->StopInput(YQRUN_INPUTMONITOR, (DWORD_PTR)-1);
        Engine_OpenRecordPorts(TRUE);
        flags = YQRUN_PREVIEWMON;
        moved = true;
    }
    HRESULT hr = Engine_PreparePreview(start, stream);
    if (FAILED(hr)) {
        errorBox(YQ_ERRCTX_PLAYBACK, hr);
        if (moved)
            Engine_CloseRecordPorts();
        TrackRender_Stop();
        return hr;
    }
    hr = Engine_StartPreview(start);
    if (FAILED(hr)) {
        Engine_UnpreparePreview();
        errorBox(YQ_ERRCTX_PLAYBACK, hr);
        if (moved)
            Engine_CloseRecordPorts();
        TrackRender_Stop();
        return hr;
    }
    hr = t->StartPreview(flags, start);
    if (FAILED(hr)) {
        Engine_StopPreview();
        Engine_UnpreparePreview();
        errorBox(YQ_ERRCTX_PLAYBACK, hr);
        if (moved) {
            Engine_CloseRecordPorts();
            // The ports are closed first because StartInputMonitor opens them itself; the inputs
            // are then monitored again as before the preview.
            TransportCtl_StartInputMonitor(-1);
        }
    }
    return hr;
}

HRESULT TransportCtl_StopPreview(BOOL fRestartMonitor)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    const DWORD s = state();
    DWORD flags = YQRUN_PREVIEW;
    // Repeats the test of StartPreview to stop with the flags the preview was started with.
    // Without merged monitoring there is nothing to bring back, so the caller's wish to restart it
    // is overruled.
    if ((s & kMonitoring) && !(s & kPlaying))
        flags = YQRUN_PREVIEWMON;
    else
        fRestartMonitor = FALSE;
    HRESULT hr = t->StopPreview(flags);
    if (hr == S_OK && fRestartMonitor)
        TransportCtl_StartInputMonitor(-1);
    return hr;
}

// Stops the preview only if it was started from this view, so that a view can call it freely
// without ending another view's preview; otherwise it answers 1.
HRESULT TransportCtl_StopPreviewOf(HTRACKVIEW view)
{
    if (view && view == g_context.pPreviewView && TransportCtl_IsPreviewing())
        return TransportCtl_StopPreview(TRUE);
    return 1;
}

HRESULT TransportCtl_UpdatePreview(NANOTIME position, NANOTIME end, NANOTIME loopStart, NANOTIME loopLength,
                                   BOOL fLoop)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    const tPLAYREGION params = playParams(loopStart, loopLength, fLoop);
    return t->UpdatePreview(position, end, &params);
}

// ---- stop everything, suspend and resume ----
HRESULT TransportCtl_StopAll(BOOL fRefreshArmed)
{
    if (!Engine_GetTransport())
        return 1;
    // All four states are read before anything is stopped, because stopping playback or a preview
    // can start monitoring again. The saved value then makes the last step stop that monitoring
    // too.
    const BOOL playing = TransportCtl_IsPlaying();
    const BOOL previewing = TransportCtl_IsPreviewing();
    const BOOL recording = TransportCtl_IsRecording();
    const BOOL monitoring = TransportCtl_IsMonitoring();
    HRESULT hr = S_OK;
    // Stopping the recording also ends the playback that ran with it, so the single stops are left
    // to the other branch.
    if (recording) {
        hr = TransportCtl_StopRecording(g_context.pProject, TRUE, FALSE);
        if (fRefreshArmed)
            TrackHeader_RefreshRecordArmed(g_context.pPlayView);
    } else {
        if (playing)
            hr = TransportCtl_StopPlayback(g_context.pProject, -1);
        if (previewing)
            hr = TransportCtl_StopPreview(TRUE);
        if (monitoring) {
            hr = TransportCtl_StopInputMonitor(-1);
            if (fRefreshArmed)
                TrackHeader_RefreshRecordArmed(g_context.pPlayView);
        }
    }
    // TRUE forces chase off; FALSE would toggle it.
    if (g_chase)
        TransportCtl_SetChase(TRUE);
    return hr;
}

HRESULT TransportCtl_SuspendAll(void)
{
    HRESULT hr = S_OK;
    // Suspends nest: the first one records and stops, the later ones just count. With two suspends
    // the depth goes 0, 1, 2 and back over 1 to 0, and only the resume that reaches 0 restarts
    // anything.
    if (g_resume.cDepth == 0 && Engine_GetTransport()) {
        DWORD ran = 0;
        if (TransportCtl_IsPlaying())
            ran |= YQ_RAN_PLAYBACK;
        if (TransportCtl_IsPreviewing())
            ran |= YQ_RAN_PREVIEW;
        if (TransportCtl_IsRecording())
            ran |= YQ_RAN_RECORD;
        if (TransportCtl_IsMonitoring())
            ran |= YQ_RAN_MONITOR;
        if (g_chase)
            ran |= YQ_RAN_CHASE;
        g_resume.fdwRan = ran;
        // The positions are read while the transport still runs, so that the resume continues from
        // where it stopped and not from the original start.
        if (ran & YQ_RAN_PLAYBACK)
            g_resume.Play.ntStart = position(0);
        if (ran & YQ_RAN_PREVIEW)
            g_resume.Preview.Take.ntStrmStart = position(16);
        const double rate = TransportCtl_GetPlayRate();
        g_resume.Play.dRate = rate;
        g_resume.Preview.dRate = rate;
        if (ran & YQ_RAN_RECORD) {
            hr = TransportCtl_StopRecording(g_context.pProject, TRUE, FALSE);
        } else {
            if (ran & YQ_RAN_PLAYBACK)
                hr = TransportCtl_StopPlayback(g_context.pProject, g_resume.Play.ntStart);
            if (ran & YQ_RAN_PREVIEW)
                hr = TransportCtl_StopPreview(TRUE);
            if (ran & YQ_RAN_MONITOR)
                hr = TransportCtl_StopInputMonitor(-1);
        }
        if (ran & YQ_RAN_CHASE)
            TransportCtl_SetChase(TRUE);
    }
    // Counted even without a transport or after a failed stop, so that every suspend can be paired
    // with one resume.
    ++g_resume.cDepth;
    return hr;
}

HRESULT TransportCtl_ResumeAll(BOOL fAbandon)
{
    if (g_resume.cDepth == 0)
        return 1;
    if (--g_resume.cDepth > 0)
        return 1;
    const DWORD ran = g_resume.fdwRan;
    // Cleared before the restarts and also when the resume is abandoned, so that no later resume
    // acts on old bits.
    g_resume.fdwRan = 0;
    if (fAbandon) {
        if (ran & (YQ_RAN_MONITOR | YQ_RAN_RECORD))
            TrackHeader_RefreshRecordArmed(g_context.pPlayView);
        return 1;
    }
    Engine_SetRenderProject(g_context.pProject);
    HRESULT hr = 1;
    // The chase restarts a transport that followed time code by itself.
    const bool chaseRestarts = (ran & YQ_RAN_CHASE) && (ran & (YQ_RAN_PLAYBACK | YQ_RAN_RECORD));
    if (!chaseRestarts) {
        // Monitoring must come first: StartPlayback and StartPreview look at the monitoring state
        // to choose their combined run. A recording is not started again; its inputs return to
        // monitoring, and the playback that ran with it stays stopped.
        if (ran & (YQ_RAN_MONITOR | YQ_RAN_RECORD))
            hr = TransportCtl_StartInputMonitor(-1);
        if ((ran & YQ_RAN_PLAYBACK) && !(ran & YQ_RAN_RECORD)) {
            const auto p = g_resume.Play;
            hr = TransportCtl_StartPlayback(p.pProject, p.ntStart, p.ntEnd, p.ntLoopStart, p.ntLoopLength, p.fLoop,
                                            p.dRate);
        }
        if (ran & YQ_RAN_PREVIEW) {
            // The start writes its arguments back into the resume record, so it is given a copy
            // and not the record it is about to change.
            const auto v = g_resume.Preview;
            hr = TransportCtl_StartPreview(&v.Take, v.pView, v.ntLoopStart, v.ntLoopLength, v.fLoop, v.dRate);
        }
    }
    // FALSE toggles, and as SuspendAll had turned chase off, the toggle turns it on again.
    if (ran & YQ_RAN_CHASE)
        hr = TransportCtl_SetChase(FALSE);
    return hr;
}

// ---- chase and sync outputs ----
HRESULT TransportCtl_SetChase(BOOL fForceOff)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    // Refused with 1 during playback or recording, even when the caller wants to force chase off.
    if (TransportCtl_IsPlaying() || TransportCtl_IsRecording())
        return 1;
    const DWORD s = state();
    HRESULT ready = t->CanChase(1);
    if (ready == S_OK) {
        // Without fForceOff this is a toggle: chase goes on only if none of its state bits is set.
        // g_chase changes only after the transport accepted the switch.
        const BOOL on = !fForceOff && !(s & YQTS_CHASEBITS);
        HRESULT hr = t->EnableChase(on, 1);
        if (FAILED(hr))
            return hr;
        if (on) {
            // Chase lets the transport start by itself later, without passing through
            // StartPlayback. The view, rate, end and render project are therefore set now, and the
            // poll is installed before anything runs.
            g_context.pPlayView = MainFrame_GetTracksView();
            t->SetPlayRate(1.0, 0);
            t->SetEndPosition(YQ_NT_NOEND);
            Engine_SetRenderProject(g_context.pProject);
            g_chase = TRUE;
            installPoll();
        } else {
            // The poll stays while the transport is busy with something else.
            if (!TransportCtl_IsBusy())
                removePoll();
            g_chase = FALSE;
        }
        TimeDisplay_Update();
        return hr;
    }
    if (ready == YQ_S_NOTCONFIGURED) {
        noteSyncNotConfigured();
        return 1;
    }
    return ready;
}

namespace {

// Switches one sync output over: it goes off when any bit of the mask is set, so an output that is
// armed but not yet running counts as on. The transport is then located to the edit cursor (0
// without a view) even if the switch failed, and the caller gets the result of the switch.
HRESULT toggleSyncOutput(DWORD kind, DWORD mask)
{
    IYQTransport* t = Engine_GetTransport();
    if (!t)
        return E_UNEXPECTED;
    if (TransportCtl_IsPlaying() || TransportCtl_IsRecording())
        return 1;
    HRESULT hr = t->CanGenerateSync(kind);
    if (hr == S_OK) {
        hr = t->EnableSyncOutput((state() & mask) ? FALSE : TRUE, kind);
    } else if (hr == YQ_S_NOTCONFIGURED) {
        noteSyncNotConfigured();
        hr = 1;
    }
    HTRACKVIEW view = MainFrame_GetTracksView();
    TransportCtl_Locate(view ? TrackView_GetCursor(view) : 0);
    return hr;
}

}  // namespace

HRESULT TransportCtl_ToggleMtcOutput(void) { return toggleSyncOutput(1, YQTS_MTCARMED | YQTS_MTCRUNNING); }

HRESULT TransportCtl_ToggleMidiClockOutput(void)
{
    // The project's tempo is sent before the clock is switched, so that the clock starts at that
    // tempo. A tempo that can't be set does not keep the output from being switched.
    if (g_context.pProject)
        TransportCtl_SetTempo(g_context.pProject);
    return toggleSyncOutput(2, YQTS_CLOCKARMED | YQTS_CLOCKRUNNING);
}

namespace {

struct SyncView {
    bool busy, mtcOn, clockOn, chaseOn, chaseLocked;
};

// Gathers one picture for the menu and the toolbar. An item counts as on only if its state bit is
// set and the transport still reports the function as available. Without a transport every field
// is false. A preview or monitoring does not count as busy.
SyncView syncView()
{
    IYQTransport* t = Engine_GetTransport();
    const DWORD s = state();
    SyncView v{};
    v.busy = TransportCtl_IsPlaying() || TransportCtl_IsRecording();
    v.mtcOn = (s & (YQTS_MTCARMED | YQTS_MTCRUNNING)) && t && t->CanGenerateSync(1) == S_OK;
    v.clockOn = (s & (YQTS_CLOCKARMED | YQTS_CLOCKRUNNING)) && t && t->CanGenerateSync(2) == S_OK;
    const bool chaseReady = t && t->CanChase(1) == S_OK;
    v.chaseOn = (s & YQTS_CHASEBITS) && chaseReady;
    v.chaseLocked = (s & YQTS_CHASELOCKED) && chaseReady;
    return v;
}

}  // namespace

void TransportCtl_UpdateSyncMenu(HMENU menu, UINT idMtc, UINT idClock, UINT idChase)
{
    if (!menu)
        return;
    const SyncView v = syncView();
    const bool chaseReady = Engine_GetTransport() && Engine_GetTransport()->CanChase(1) == S_OK;
    auto set = [&](UINT id, bool grayed, bool checked) {
        // An id of 0 means the menu has no such item.
        if (!id)
            return;
        EnableMenuItem(menu, id, MF_BYCOMMAND | (grayed ? MF_GRAYED : MF_ENABLED));
        CheckMenuItem(menu, id, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
    };
    set(idMtc, v.busy, v.mtcOn);
    set(idClock, v.busy, v.clockOn);
    // The chase item stays usable during a run if chase is locked and available, so a run that
    // follows time code does not gray it. In any other run it is grayed like the two outputs.
    const bool chaseLockedState = (state() & YQTS_CHASELOCKED) != 0;
    set(idChase, v.busy && (!chaseLockedState || !chaseReady), v.chaseOn);
}

void TransportCtl_UpdateSyncButtons(HWND toolbar, UINT idMtc, UINT idClock, UINT idChase, BYTE* states)
{
    const SyncView v = syncView();
    BYTE s[3];
    // Toolbar state bits: 4 is TBSTATE_ENABLED and 1 is TBSTATE_CHECKED. An idle transport with
    // the output on gives 5, a busy one with it on gives 1, checked but not clickable.
    s[0] = (BYTE)((v.busy ? 0 : 4) | (v.mtcOn ? 1 : 0));
    s[1] = (BYTE)((v.busy ? 0 : 4) | (v.clockOn ? 1 : 0));
    if (v.busy)
        s[2] = v.chaseLocked ? 5 : (BYTE)(v.chaseOn ? 1 : 0);
    else
        s[2] = (BYTE)(4 | (v.chaseOn ? 1 : 0));
    const UINT ids[3] = {idMtc, idClock, idChase};
    for (int i = 0; i < 3; ++i) {
        // The caller's array needs room for three bytes, in the order of the ids. It is filled
        // even without a toolbar or when an id is 0.
        if (states)
            states[i] = s[i];
        if (toolbar && ids[i])
            SendMessageA(toolbar, TB_SETSTATE, ids[i], MAKELONG(s[i], 0));
    }
}

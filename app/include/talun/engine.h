/* talun/engine.h - the program's side of the engine: its one transport and
 * current mixer, the engine connection (mixer manager, mix streams, bus
 * layouts, output devices, node helpers, render to file) and the transport
 * wrapper (play, record, monitor, preview, suspend and resume, chase and
 * sync outputs, the event callback and the position poll).
 *
 * Everything runs on the UI thread unless said otherwise.  Results: 0
 * success, 1 nothing changed or the request does not apply, a negative
 * HRESULT on failure.  Positions are 100 ns times; -1 is "none".
 */
#ifndef TALUN_ENGINE_H
#define TALUN_ENGINE_H

#include "talunk/transport.h"
#include "talunk/mixer.h"
#include "talunk/mixermanager.h"
#include "talun/records.h"
#include "talun/results.h"

/* The program's transport (no reference added); null while there is none. */
IYQTransport* Engine_GetTransport(void);
/* Makes the transport the program's (a reference is kept; null releases it). */
void          Engine_SetTransport(IYQTransport* transport);
/* The current mixer (no reference added); null until a project is current. */
IYQMixer*     Engine_GetMixer(void);
void          Engine_SetMixer(IYQMixer* mixer);

/* The transport state word, 0 without a transport or when it cannot be read. */
BOOL TransportCtl_IsPlaying(void);
BOOL TransportCtl_IsStopped(void);
BOOL TransportCtl_IsRecording(void);
BOOL TransportCtl_IsMonitoring(void);
BOOL TransportCtl_IsPreviewing(void);
BOOL TransportCtl_IsPlayingOrPreviewing(void);
BOOL TransportCtl_IsBusy(void);

/* ------------------------------------------------------------------ */
/* Engine connection. */

/* The record the mixer hands to the mix and record callbacks. */
typedef struct tMIXUSERVALUE {
    YQPROJECT*     pProject;        /* the project the callbacks render */
    YQMEDIASTREAM* pPreviewStream;  /* the media stream the preview plays, or null */
} tMIXUSERVALUE;

/* What the engine connection calls in the play engine above it: the mix
 * and record callbacks it opens the mixer's streams with (and renders to
 * files with), and the transport wrapper's suspend and resume around a
 * change of the audio preferences or of an output device.  The playback
 * library gives them when a program starts (Playback_RegisterOwnServices);
 * until then no stream opens and no render to a file starts (E_UNEXPECTED)
 * and nothing is suspended.  A copy is kept; null takes them away. */
typedef struct tENGINECALLBACKS {
    YQMIXERRENDERCALLBACK pfnMix;
    YQMIXERRECORDCALLBACK pfnRecord;
    HRESULT (*pfnSuspendAll)(void);
    HRESULT (*pfnResumeAll)(BOOL fAbandon);
} tENGINECALLBACKS;
void Engine_SetCallbacks(const tENGINECALLBACKS* callbacks);
/* The program's own notice to both callbacks, answered with 0. */
#define YQPE_MIXRENAMED 256 /* the engine's nodes were renamed or renumbered */

/* The layout record of Engine_ApplyBusCount: the project's audio settings. */
typedef YQAUDIOSETTINGS YQMIXLAYOUT;

/* Node kinds of the program's node helpers (IYQMixer kind numbers). */
#define YQ_NODES_BUS    1
#define YQ_NODES_FX     4
#define YQ_NODES_INPUT  256

/* Renumbering bits of Engine_RenumberNodes. */
#define YQ_RENUMBER_BUSES   0x001
#define YQ_RENUMBER_SECOND  0x002
#define YQ_RENUMBER_FX      0x004
#define YQ_RENUMBER_INPUTS  0x100
#define YQ_RENUMBER_ALL     0x107

/* Error box contexts of playback and recording. */
#define YQ_ERRCTX_PLAYBACK  11
#define YQ_ERRCTX_RECORD    12

HRESULT Engine_BindMixerManager(void);
HRESULT Engine_ReleaseMixer(void);
IYQMixerManager* Engine_GetMixerManager(void);
HRESULT Engine_UseMixer(IYQMixer* mixer, BOOL fReset, BOOL fChainWindows);
HRESULT Engine_GetMixerForConfig(IYQMixer** out, DWORD key, DWORD buses);
HRESULT Engine_ApplyBusCount(const YQMIXLAYOUT* layout, BOOL fReset, BOOL fChainWindows);
HRESULT Engine_ApplyAudioPreferences(void);
HRESULT Engine_OpenStreams(void);
HRESULT Engine_CloseStreams(void);
BOOL    Engine_AreStreamsOpen(void);
BOOL    Engine_IsRenderingToFile(void);
BOOL    Engine_IsMixerBusy(void);
HRESULT Engine_ReopenStreamsIfIdle(void);
HRESULT Engine_SetRenderProject(YQPROJECT* project);
/* The record the mixer holds (the process-wide one when it holds none). */
tMIXUSERVALUE* Engine_GetUserValue(void);
HRESULT Engine_PreparePreview(NANOTIME start, YQMEDIASTREAM* stream);
HRESULT Engine_PreparePlay(NANOTIME start);
HRESULT Engine_UnpreparePlay(void);
HRESULT Engine_UnpreparePreview(void);
HRESULT Engine_StartPlay(NANOTIME start);
HRESULT Engine_StopPlay(void);
HRESULT Engine_StartPreview(NANOTIME start);
HRESULT Engine_StopPreview(void);
HRESULT Engine_OpenRecordPorts(BOOL fMonitor);
HRESULT Engine_CloseRecordPorts(void);
HRESULT Engine_StartRenderToFile(YQPROJECT* project, WAVEFORMATEX* format, NANOTIME start, NANOTIME length,
                                 DWORD value);
HRESULT Engine_StopRenderToFile(DWORD unused);
HRESULT Engine_RefreshMix(void);
HRESULT Engine_NameNodes(void);
HRESULT Engine_RenumberNodes(IYQMixer* mixer, DWORD which);
HRESULT Engine_SetOutputFormat(const YQMIXLAYOUT* format);
HRESULT Engine_SetDevicePortFormat(LONG deviceId);
HRESULT Engine_SetDevicePortFormats(const LONG* deviceIds, DWORD count);
HRESULT Engine_SetPreviewPortFormat(WAVEFORMATEX* format);
HRESULT Engine_SetInputFormats(YQPROJECT* project, WAVEFORMATEX* format);
/* The current project's properties sheet at its Audio page, modal over the
 * owner: 0 when something was applied, else 1. */
LONG    Engine_ShowProjectProperties(HWND owner, DWORD unused);
HRESULT Project_SetTrackInputDevice(YQPROJECT* project, LONG input);
HRESULT Engine_GetOutputDevice(LONG output, LONG* device);
HRESULT Engine_SetOutputDevice(LONG output, LONG device);
HRESULT Engine_SetConfigOutputs(DWORD key, const LONG* devices, DWORD count);
LONG    Engine_CountNodes(LONG kind);
LONG    Engine_GetBusCount(IYQMixer* mixer);
LONG    Engine_GetMixerConfigKey(IYQMixer* mixer);
HRESULT Engine_GetNode(IMixerNode** out, LONG kind, LONG index);
HRESULT Engine_GetInputPort(IUnknown** out, LONG kind, LONG index);
HRESULT Engine_GetNodeGraph(IUnknown** out, LONG kind, LONG index);
HRESULT Engine_SetNodeGraph(IUnknown* graph, LONG kind, LONG index);
HRESULT Engine_SetBusGraph(LONG bus, IUnknown* graph);
HRESULT Engine_FindBus(IMixerNode** out, LONG number, IYQMixer* mixer);
HRESULT Engine_FindDevicePort(IMixerNode** out, LONG deviceId, IYQMixer* mixer);
HRESULT Engine_FindPreviewPort(IMixerNode** out, LPSTR name, DWORD size);
LONG    Engine_CountDevicePorts(IYQMixer* mixer);
LONG    Engine_CountOutputs(IYQMixer* mixer);
HRESULT Engine_FindOutput(IMixerNode** out, LONG number, IYQMixer* mixer);
HRESULT Engine_GetOutputName(LPSTR buffer, DWORD size, LONG number, IYQMixer* mixer);
BOOL    Engine_IsBusSilenced(LONG number);
HRESULT Engine_GetNodeNameByIndex(LPSTR buffer, DWORD size, LONG kind, LONG index);
HRESULT MixerState_GetNodeWideName(LPSTR buffer, DWORD size, LONG kind, LONG index);
HRESULT Engine_GetNodeDisplayName(LPSTR buffer, DWORD size, LONG kind, LONG index, BOOL fFallBack);
HRESULT Engine_CreateNode(IYQMixer* mixer, LONG bus, LONG chain);
HRESULT Engine_DeleteNode(IYQMixer* mixer, LONG id);
HRESULT Engine_DeleteAssignableFx(IYQMixer* mixer, LONG index, BOOL fCloseWindow);
HRESULT Engine_DeleteAllAssignableFx(IYQMixer* mixer, BOOL fCloseWindows);
HRESULT Engine_ResetBuses(IYQMixer* mixer);

/* ------------------------------------------------------------------ */
/* Transport wrapper. */

/* Private messages the event callback posts to the main frame. */
#define WMU_TRANSPORT_STOPREQUEST   0x614
#define WMU_TRANSPORT_PLAYPOSITION  0x615
#define WMU_TRANSPORT_PLAYSTOPPED   0x616
#define WMU_TRANSPORT_PREVIEWPOS    0x617
#define WMU_TRANSPORT_PREVIEWSTOP   0x618
#define WMU_TRANSPORT_RECORDSTART   0x619

/* Run flags the wrapper uses. */
#define YQRUN_PLAY          0xA0000000u
#define YQRUN_PLAYMONITOR   0xB0800000u
#define YQRUN_PLAYRECORD    0xB0000000u
#define YQRUN_RECORD        0x10000000u
#define YQRUN_INPUTMONITOR  0x10800000u
#define YQRUN_PREVIEW       0x20000000u
#define YQRUN_PREVIEWMON    0x30800000u
#define YQRUN_CHASESTOP     0x00008000u

#define YQ_NT_NOEND         0x0FFFFFFFFFFFFFFFLL

/* The context handed to the transport as the callback's user value. */
typedef struct tTRANSPORTCONTEXT {
    YQPROJECT* pProject;       /* the project that plays or records */
    struct tTRACKVIEW* pPlayView;    /* the track view that shows playback */
    struct tTRACKVIEW* pPreviewView; /* the track view that shows the running preview */
    DWORD      dwIgnored;
    NANOTIME   ntLoopLength;
    NANOTIME   ntLoopStart;
    NANOTIME   ntPlayStart;
    NANOTIME   ntRecordStart;  /* left by a chase-driven record start */
    NANOTIME   ntRecordEnd;
} tTRANSPORTCONTEXT;

/* What the outermost suspend stopped, for the outermost resume. */
#define YQ_RAN_PLAYBACK  0x01
#define YQ_RAN_PREVIEW   0x02
#define YQ_RAN_RECORD    0x04
#define YQ_RAN_MONITOR   0x08
#define YQ_RAN_CHASE     0x10

typedef struct tTRANSPORTRESUME {
    LONG  cDepth;
    DWORD fdwRan;
    struct {
        YQPROJECT* pProject;
        NANOTIME   ntStart, ntEnd, ntLoopStart, ntLoopLength;
        BOOL       fLoop;
        double     dRate;
    } Play;
    struct {
        YQREGION   Take;            /* a copy of the take the preview plays */
        struct tTRACKVIEW* pView;
        NANOTIME   ntLoopStart, ntLoopLength;
        BOOL       fLoop;
        double     dRate;
    } Preview;
} tTRANSPORTRESUME;

HRESULT TransportCtl_Create(void);
/* Opens the given transport and makes it the program's (TransportCtl_Create
 * does so with the kernel's); on failure nothing is kept. */
HRESULT TransportCtl_Attach(IYQTransport* transport);
HRESULT TransportCtl_Destroy(void);
HRESULT TransportCtl_SetProject(YQPROJECT* project);
tTRANSPORTCONTEXT* TransportCtl_GetContext(void);
BOOL    TransportCtl_IsPreviewIdle(void);
double  TransportCtl_GetPlayRate(void);
HRESULT TransportCtl_SetPlayRate(double rate, DWORD flag);
HRESULT TransportCtl_Locate(NANOTIME position);
HRESULT TransportCtl_SetTempo(YQPROJECT* project);
/* The project's beat goes to the transport's MIDI clock: its tempo counted
 * in quarter notes, by the note value that gets one beat. */
HRESULT TransportCtl_SetBeatParams(YQPROJECT* project);
HRESULT TransportCtl_SetTimeOffset(YQPROJECT* project);
/* The "Simultaneous Play & Record" switch (on at start). */
BOOL    TransportCtl_GetSimultaneousPlayRecord(void);
void    TransportCtl_SetSimultaneousPlayRecord(BOOL on);
HRESULT TransportCtl_StartPlayback(YQPROJECT* project, NANOTIME start, NANOTIME end, NANOTIME loopStart,
                                   NANOTIME loopLength, BOOL fLoop, double rate);
HRESULT TransportCtl_StopPlayback(YQPROJECT* project, NANOTIME park);
HRESULT TransportCtl_UpdatePlayback(YQPROJECT* project, NANOTIME position, NANOTIME end, NANOTIME loopStart,
                                    NANOTIME loopLength, BOOL fLoop);
HRESULT TransportCtl_StartRecording(YQPROJECT* project, NANOTIME start, NANOTIME end, NANOTIME loopStart,
                                    NANOTIME loopLength, BOOL fLoop, DWORD unused);
HRESULT TransportCtl_StopRecording(YQPROJECT* project, BOOL fWithPlayback, BOOL fRestartMonitor);
HRESULT TransportCtl_StartInputMonitor(LONG count);
HRESULT TransportCtl_StopInputMonitor(LONG count);
HRESULT TransportCtl_OnTrackArmed(DWORD unused);
HRESULT TransportCtl_OnTrackArmChanged(DWORD unused);
HRESULT TransportCtl_StartPreview(const YQREGION* take, struct tTRACKVIEW* view, NANOTIME loopStart, NANOTIME loopLength,
                                  BOOL fLoop, double rate);
HRESULT TransportCtl_StopPreview(BOOL fRestartMonitor);
HRESULT TransportCtl_StopPreviewOf(struct tTRACKVIEW* view);
HRESULT TransportCtl_UpdatePreview(NANOTIME position, NANOTIME end, NANOTIME loopStart, NANOTIME loopLength,
                                   BOOL fLoop);
HRESULT TransportCtl_StopAll(BOOL fRefreshArmed);
HRESULT TransportCtl_SuspendAll(void);
HRESULT TransportCtl_ResumeAll(BOOL fAbandon);
HRESULT TransportCtl_SetChase(BOOL fForceOff);
HRESULT TransportCtl_ToggleMtcOutput(void);
HRESULT TransportCtl_ToggleMidiClockOutput(void);
void    TransportCtl_UpdateSyncMenu(HMENU menu, UINT idMtc, UINT idClock, UINT idChase);
/* Button states (checked 1, enabled 4) of the three sync buttons; a toolbar
 * window gets them through TB_SETSTATE, the out array (may be null) too. */
void    TransportCtl_UpdateSyncButtons(HWND toolbar, UINT idMtc, UINT idClock, UINT idChase, BYTE* states);
HRESULT TransportCtl_OnPlayPosition(DWORD runFlags);
HRESULT TransportCtl_OnPlaybackStopped(DWORD runFlags, HRESULT stopResult);
HRESULT TransportCtl_OnPreviewPosition(DWORD runFlags);
HRESULT TransportCtl_OnPreviewStopped(DWORD runFlags, HRESULT stopResult);
HRESULT TransportCtl_OpenRecordFiles(DWORD runFlags);
HRESULT CALLBACK TransportCtl_EventCallback(IYQTransport* transport, DWORD event, DWORD* runFlags, DWORD_PTR context,
                                            LONGLONG* position, HRESULT value);
/* The main frame's handling of the private messages 0x614 to 0x619: TRUE
 * when the message is one of them (its answer in *result). */
BOOL    TransportCtl_HandleMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
/* The position poll the wrapper installs as the message loop's timed idle callback. */
BOOL CALLBACK TransportCtl_PositionPoll(void* context);

#endif

/* talunk/transport.h - the engine's transport, its clocks and chase links.
 *
 * Times are 64-bit signed values in 100 ns units (10,000 per millisecond);
 * -1 means "not given" wherever a caller may leave a position, end or
 * length out.  User values are pointer-sized.
 */
#ifndef TALUNK_TRANSPORT_H
#define TALUNK_TRANSPORT_H

#include "base.h"
#include <objbase.h>
#include <strmif.h>
#include <prsht.h>
#include <mmsystem.h>
#include "audiodevice.h"
#include "guids.h"
#include "kernelobject.h"

/* Success codes of the transport. */
#define YQ_S_NOTCONFIGURED    YQ_S_NOSYNC                 /* a sync device or the chase reader has no device */
#define YQ_E_MIXERABORT       ((HRESULT)0x8004E0A2L)      /* stop status after a mixer abort */

/* State word (GetState answers it OR the sync-state word). */
#define YQTS_OPEN          0x00000001 /* open */
#define YQTS_PLAYING       0x00000002 /* a run with audio play, MIDI or video is started */
#define YQTS_STOPPING      0x00000004 /* a stop of the play run is in progress */
#define YQTS_MONITORING    0x00000010 /* monitoring inputs */
#define YQTS_RECORDING     0x00000020 /* recording without monitoring */
#define YQTS_PREVIEWING    0x00000400 /* previewing */
#define YQTS_PREVIEWSTOP   0x00000800 /* a stop of the preview is in progress */
#define YQTS_FREERUN       0x00004000 /* the play run was started with the free-run flag */
#define YQTS_CHASERUN      0x00008000 /* the play run was started by the chase reader */
/* Sync-state word. */
#define YQTS_CHASEWAITING  0x00010000 /* chase on and waiting */
#define YQTS_CHASEOTHER    0x00020000 /* time code at another frame rate, or reader state 4 */
#define YQTS_CHASELOCKED   0x00040000 /* time code arrives at the configured rate */
#define YQTS_CHASEBITS     0x00070000
#define YQTS_MTCARMED      0x00100000 /* time code generator armed */
#define YQTS_MTCRUNNING    0x00200000 /* time code generator running */
#define YQTS_CLOCKARMED    0x00400000 /* MIDI clock generator armed */
#define YQTS_CLOCKRUNNING  0x00800000 /* MIDI clock generator running */

/* Run flags (also the device bits of the open flags). */
#define YQRUN_HOSTOPTIONS  0x0000FFFF /* options of the host, carried unchanged */
#define YQRUN_RESTART      0x00100000 /* a run already active is stopped and started anew */
#define YQRUN_REVERSE      0x00200000
#define YQRUN_FREERUN      0x00400000 /* no stop at the end position */
#define YQRUN_MONITOR      0x00800000 /* monitor inputs (with YQRUN_MIXRECORD) */
#define YQRUN_AUDIORECORD  0x01000000 /* audio record, audio classes directly */
#define YQRUN_AUDIOPLAY    0x02000000 /* audio play, audio classes directly */
#define YQRUN_MIDIIN       0x04000000
#define YQRUN_MIDIOUT      0x08000000
#define YQRUN_MIXRECORD    0x10000000 /* audio record through the mixer */
#define YQRUN_MIXPLAY      0x20000000 /* audio play through the mixer */
#define YQRUN_VIDEOIN      0x40000000
#define YQRUN_VIDEOOUT     0x80000000

/* Transport events. */
#define YQTE_PREPARE        0x0000 /* a play run is about to prepare its devices */
#define YQTE_STARTED        0x0001 /* a play, record or monitor run has started */
#define YQTE_STOPPING       0x0006 /* a play run's devices are about to stop */
#define YQTE_STOPPED        0x0007 /* a play or record run has stopped */
#define YQTE_OPENED         0x0009 /* the transport has opened */
#define YQTE_MONITORON      0x000B /* the monitor count went above 0 */
#define YQTE_MONITOROFF     0x000D /* the monitor count went back to 0 */
#define YQTE_HELP           0x0040 /* an audio device page asked for context help */
#define YQTE_CHASEREQUEST   0x0400 /* the chase reader wants to start a run */
#define YQTE_CHASEPREPARE   0x4000
#define YQTE_CHASESTARTED   0x4001
#define YQTE_CHASESTOPPING  0x4006
#define YQTE_CHASESTOPPED   0x4007
#define YQTE_PREVIEWPREPARE 0x8000
#define YQTE_PREVIEWSTARTED 0x8001
#define YQTE_PREVIEWSTOPPING 0x8006
#define YQTE_PREVIEWSTOPPED 0x8007

/* Sources of GetPosition, GetTime and GetSyncStatus, and the kinds of
 * CanGenerateSync and EnableSyncOutput. */
#define YQTSRC_PLAY        0  /* the play position */
#define YQTSRC_CHASE       1  /* the time code reader (chase) */
#define YQTSRC_MTCOUT      2  /* the time code generator */
#define YQTSRC_MIDICLOCK   8  /* the MIDI clock generator */
#define YQTSRC_PREVIEW     16 /* the preview position */
#define YQTSYNC_MTC        1  /* time code output */
#define YQTSYNC_MIDICLOCK  2  /* MIDI clock output */

/* Transport parameters (GetParam/SetParam). */
#define YQTP_PARAM1        1    /* 64-bit, stored and returned */
#define YQTP_TEMPO         2    /* base tempo, microseconds per quarter note (set) */
#define YQTP_CLOCKPPQN     3    /* MIDI clock ticks per quarter note, 24 or more */
#define YQTP_RESERVED4     4    /* E_NOTIMPL */
#define YQTP_ENDPOSITION   5    /* 64-bit end position */
#define YQTP_TUNING        4096 /* kept, without effect */

/* States the time code reader reports to the chase notification. */
#define YQCHASE_LOCKED     2  /* time code at the configured frame rate */
#define YQCHASE_WAITING    3  /* the chase run ended, no time code */
#define YQCHASE_OTHER      4
#define YQCHASE_OTHERRATE  5  /* time code at another frame rate */

/* The loop region passed between the program, the transport and the mixer. */
#pragma pack(push, 4)
typedef struct tPLAYREGION {
    LONGLONG llStart;          /* 100 ns; -1 keeps the value in force */
    LONGLONG llStartSamples;   /* filled by each receiver at its rate */
    LONGLONG llLength;         /* 100 ns; -1 keeps */
    LONGLONG llLengthSamples;  /* filled by the receiver */
    DWORD dwLoopLimit;         /* loops allowed; -1 no limit */
    LONG lLoop;                /* non-zero wraps from the region end to its start; -1 keeps */
    DWORD dwReserved1;         /* cleared by receivers */
    DWORD dwReserved2;
} tPLAYREGION;
#pragma pack(pop)
#ifdef __cplusplus
static_assert(sizeof(tPLAYREGION) == 48, "tPLAYREGION is 48 bytes");
#endif

#ifdef __cplusplus
struct IYQTransport;

/* The host's event callback: (transport, event code, run flags or null, user
   value, position or null, status). */
typedef HRESULT (CALLBACK* YQTRANSPORTCALLBACK)(IYQTransport* transport, DWORD event, DWORD* runFlags,
                                                DWORD_PTR user, LONGLONG* position, HRESULT status);

/* A clock that may drive the transport. */
struct IClockSource : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTime(INT64* time) = 0;     /* 100 ns */
    virtual HRESULT STDMETHODCALLTYPE GetTimeMs(DWORD* time) = 0;   /* milliseconds */
    virtual HRESULT STDMETHODCALLTYPE IsPreferred() = 0;            /* S_OK: this source should drive the transport */
};

struct IEnumClockSources : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IClock** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumClockSources** out) = 0;  /* E_NOTIMPL */
};

/* The transport's clock sources, in the order added. */
struct IClockList : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Add(IUnknown* source) = 0;       /* appended with a reference */
    virtual HRESULT STDMETHODCALLTYPE Remove(IUnknown* item) = 0;      /* taken out and released */
    virtual HRESULT STDMETHODCALLTYPE GetDefault(IClock** out) = 0;    /* the default clock, with a reference */
    virtual HRESULT STDMETHODCALLTYPE SetCurrent(IUnknown* item) = 0;  /* no reference */
    virtual HRESULT STDMETHODCALLTYPE GetCurrent(IUnknown** out) = 0;  /* no reference */
    virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;                 /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Reserved2() = 0;                 /* E_NOTIMPL */
};

/* Calls of the chase reader into the transport. */
struct IChaseNotify : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnChaseStart(LONGLONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnChaseRequest(LONGLONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnChasePrepare(LONGLONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnChaseStop() = 0;
    virtual HRESULT STDMETHODCALLTYPE OnChaseState(DWORD_PTR unused1, DWORD_PTR unused2, DWORD state) = 0;
};

/* The chase reader's switch. */
struct IChaseControl : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetNotify(IChaseNotify* notify) = 0;
    virtual HRESULT STDMETHODCALLTYPE Enable(BOOL on) = 0;
};

/* The transport. */
struct IYQTransport : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) = 0;   /* mixer manager, mixer, classes */
    virtual HRESULT STDMETHODCALLTYPE SetMixer(IUnknown* mixer) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPropertyPages(LPFNADDPROPSHEETPAGE add, LPARAM value, DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveSyncSettings() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadSyncSettings() = 0;
    virtual HRESULT STDMETHODCALLTYPE Open(DWORD* periodMs, DWORD unused, DWORD openFlags,
                                           YQTRANSPORTCALLBACK callback, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSyncStatus(DWORD source, DWORD* rateCode, BOOL* active,
                                                    LONGLONG* offset) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClock(IClock* clock, BOOL passToAudio) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetClock(IClock** out) = 0;                  /* S_FALSE and null without one */
    virtual HRESULT STDMETHODCALLTYPE GetReferenceClock(IReferenceClock** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetChase() = 0;
    virtual HRESULT STDMETHODCALLTYPE CanChase(DWORD source) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableChase(BOOL on, DWORD source) = 0;
    virtual HRESULT STDMETHODCALLTYPE CanGenerateSync(DWORD kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableSyncOutput(BOOL on, DWORD kind) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChaseStart(LONGLONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChaseRequest(LONGLONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChasePrepare(LONGLONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE ChaseStop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Play(DWORD runFlags, LONGLONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR, DWORD_PTR) = 0; /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR) = 0;                    /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Stop(DWORD runFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdatePlay(DWORD runFlags, LONGLONG position, LONGLONG end,
                                                 const tPLAYREGION* loop) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartInput(DWORD runFlags, LONGLONG position, DWORD_PTR unused) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopInput(DWORD runFlags, DWORD_PTR unused) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD flag) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPlayRate(double* rate) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartPreview(DWORD runFlags, LONGLONG position) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR) = 0;                    /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE StopPreview(DWORD runFlags) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdatePreview(LONGLONG position, LONGLONG end, const tPLAYREGION* loop) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4(DWORD_PTR) = 0;                    /* S_OK, nothing done */
    virtual HRESULT STDMETHODCALLTYPE GetTime(MMTIME* time, DWORD source) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* position, DWORD source) = 0; /* 0 play, 16 preview */
    virtual HRESULT STDMETHODCALLTYPE GetState(DWORD* state) = 0;                  /* state OR sync state */
    virtual HRESULT STDMETHODCALLTYPE SyncState(DWORD_PTR unused) = 0;             /* waits for a run operation */
    virtual HRESULT STDMETHODCALLTYPE GetClientValue(DWORD_PTR* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClientValue(DWORD_PTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParam(DWORD id, const void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTempo(DWORD tempo, LONGLONG position, BOOL clearMap) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimecodeOffset(DWORD_PTR unused, LONGLONG offset) = 0; /* S_FALSE */
    virtual HRESULT STDMETHODCALLTYPE Locate(LONGLONG position, LONGLONG end) = 0; /* end must be -1 */
    virtual HRESULT STDMETHODCALLTYPE SetEndPosition(LONGLONG end) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEndPosition(LONGLONG* end) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLoop(const tPLAYREGION* loop) = 0;       /* S_FALSE */
    virtual HRESULT STDMETHODCALLTYPE SetPreviewEndPosition(LONGLONG end) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5(DWORD_PTR) = 0;                    /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE SetPreviewLoop(const tPLAYREGION* loop) = 0; /* S_FALSE */
    virtual HRESULT STDMETHODCALLTYPE EnumAudioOutputs(IEnumAudioOutputDevices** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumAudioInputs(IEnumAudioInputDevices** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMIDIOutputs(IUnknown** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMIDIInputs(IUnknown** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumVideoInputs(IUnknown** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumVideoOutputs(IUnknown** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMixerNodes(IUnknown** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMixerInputs(IUnknown** out) = 0;
    virtual void STDMETHODCALLTYPE Destruct(DWORD flags) = 0;                      /* bit 0: free the memory */
};
#endif

/* Creates a transport (IUnknown or IYQTransport); the release callback, when
   given, is told of the final Release. */
YQEXPORT HRESULT YQAPI Transport_CreateInstance(IUnknown* outer, REFIID riid, void** out, YQOBJECTRELEASED released);

#endif

/* talunk/mixer.h - the mixer, its nodes and their callbacks.
 *
 * The mixer pulls the program's audio through its nodes (output device
 * ports, buses, aux sends, assignable effects, the preview port) into the
 * sound cards.  Times are signed 64-bit counts of 100 ns; -1 means "keep" or
 * "none".  A time t becomes a sample position as trunc(t * 1e-7 * rate + 0.5).
 * User values are pointer-sized.
 */
#ifndef TALUNK_MIXER_H
#define TALUNK_MIXER_H

#include "base.h"
#include <objbase.h>
#include <strmif.h>
#include <mmsystem.h>
#include <mmreg.h>
#include "audiodevice.h"
#include "transport.h"
#include "guids.h"

#ifdef __cplusplus

inline constexpr IID IID_IMixerNode        = {0xCBBB1D75, 0x20B9, 0x11D1, {0x82, 0x6D, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
inline constexpr IID IID_IEnumMixerNodes   = {0xCBBB1D77, 0x20B9, 0x11D1, {0x82, 0x6D, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
inline constexpr IID IID_IEnumMixerInputs  = {0x73B1E751, 0x1951, 0x11D2, {0x96, 0x4C, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};
inline constexpr IID IID_IMixerClock       = {0xA5DCAFE7, 0x383C, 0x11D2, {0x86, 0xC2, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};

/* Mixer property ids (IYQMixer::GetProperty and SetProperty).  Ids marked
   "every node" are passed on to the nodes. */
#define YQMXP_LATENCYTIME        6    /* 64-bit device latency time, every node */
#define YQMXP_NODETIME           7    /* 64-bit node time (node property 7), every node */
#define YQMXP_UNUSED8            8    /* accepted, no effect */
#define YQMXP_NODEWORD           9    /* node property 9, every node */
#define YQMXP_RECORDBUFFERTIME   10   /* 64-bit buffer time of an input port that records */
#define YQMXP_MONITORBUFFERTIME  11   /* 64-bit buffer time of an input port that monitors */
#define YQMXP_FOCUS              12   /* the node whose entry has the focus */
#define YQMXP_LAYOUT             15   /* layout word */
#define YQMXP_CALLBACKTAG        16   /* callback format tag */
#define YQMXP_CALLBACKBITS       17   /* callback format bits per sample */
#define YQMXP_CALLBACKRATE       18   /* sample rate of the callback format (read only) */
#define YQMXP_ID                 48   /* mixer id */
#define YQMXP_RENDERSETUP        49   /* read by the render set-up, at most 3 */
#define YQMXP_CHAINBLOCK         64   /* effect-chain block word, every node */
#define YQMXP_METERCAPACITY      96   /* meter ring capacity, every node */
#define YQMXP_METERFRAMES        97   /* frames per meter entry, every node */
#define YQMXP_RESAMPLEFLAGS      112  /* play-rate resampler flags of the device ports */
#define YQMXP_RESAMPLEFLAGS2     113
#define YQMXP_DEVICEPARAM67      114  /* device parameter 67, every node */
#define YQMXP_DEVICEPARAM68      115  /* device parameter 68, every node and input port */
#define YQMXP_INPUTPORTPARAM     116  /* input port property */
#define YQMXP_INPUTPORT128       128  /* input port properties */
#define YQMXP_INPUTPORT129       129
#define YQMXP_KEEPOPEN           130  /* keep-open switch of the device ports, every node */
#define YQMXP_EFFECTOUTPUT       131  /* assignable effect output mode */
#define YQMXP_NOINVALIDATE       132  /* invalidation-disabled word, every device port */
#define YQMXP_NOMAPPER           133  /* leave out mapper devices */
#define YQMXP_TUNING             4096 /* tuning word, every node */

/* Node property ids (IMixerNode::GetProperty and SetProperty) on which the
   mixer and the program rely. */
#define YQNP_KIND        15   /* node kind (YQNK_) */
#define YQNP_ID          48   /* node id, unique within the mixer */
#define YQNP_ASSIGNED    49   /* 0 on nodes in the mixer's rate, position and render-time control */
#define YQNP_INDEX       50   /* index of the node within its kind */
#define YQNP_BUSNUMBER   51   /* bus number */
#define YQNP_SPEAKERMASK 80   /* speaker mask */
/* Further node property ids of the node classes. */
#define YQNP_MINCHANNELS   1     /* minimum channel count */
#define YQNP_MAXCHANNELS   2     /* maximum channel count */
#define YQNP_ASSIGNEDCOPY  3     /* the same word as YQNP_ASSIGNED */
#define YQNP_LATENCYTIME   6     /* device port: the device's pre-roll time while open */
#define YQNP_NODETIME      7     /* 64-bit node time */
#define YQNP_PREROLLTIME   8     /* device port: sets the open device's pre-roll time */
#define YQNP_NODEWORD      9
#define YQNP_DEVICENAMEW   35    /* device port: the device's wide name */
#define YQNP_CHAINBLOCK    64    /* effect-chain block word */
#define YQNP_PORTWORD      81    /* device port word, 2 at creation */
#define YQNP_METERCAPACITY 96    /* meter ring capacity */
#define YQNP_METERFRAMES   97    /* frames per meter entry */
#define YQNP_DEVICEPARAM67 114   /* device parameter 67 */
#define YQNP_DEVICEPARAM68 115   /* device parameter 68 */
#define YQNP_KEEPOPEN      130   /* device port keep-open switch */
#define YQNP_NOINVALIDATE  132   /* device port invalidation-disabled word */
#define YQNP_TUNING        4096  /* tuning word */

/* Mixer state word (GetStatus answers it masked with 0x8000FFFF). */
#define YQMX_RENDER        0x00000001 /* render callback registered, nodes attached */
#define YQMX_PREPARED      0x00000002 /* device ports prepared */
#define YQMX_OPEN          0x00000004 /* device ports open */
#define YQMX_PREROLLED     0x00000008 /* play prerolled */
#define YQMX_PLAYING       0x00000010 /* playing */
#define YQMX_RECORDCB      0x00000020 /* record callback registered */
#define YQMX_INPUTSOPEN    0x00000040 /* input ports open */
#define YQMX_RECORDING     0x00000080
#define YQMX_MONITORING    0x00000100
#define YQMX_ATTACHED      0x00000200 /* attachment complete, preview port attached too */
#define YQMX_PREVIEWPREP   0x00000400
#define YQMX_PREVIEWOPEN   0x00000800
#define YQMX_PREVIEWROLLED 0x00001000
#define YQMX_PREVIEWING    0x00002000
#define YQMX_OFFLINE       0x00004000 /* offline rendering */
#define YQMX_ABORT         0x80000000 /* the program's render callback asked to abort */
#define YQMX_BUSY          (YQMX_PREPARED | YQMX_OPEN | YQMX_PLAYING)

/* Node kinds (node property 15). */
#define YQNK_DEVICEPORT  0x0000
#define YQNK_BUS         0x0081
#define YQNK_AUXSEND     0x0082
#define YQNK_EFFECT      0x0084
#define YQNK_PREVIEW     0x0090
#define YQNK_INPUTPORT   0x1100
/* Bits and fields of a node kind. */
#define YQNK_MIXNODE     0x0080 /* a node the program saves and shows */
#define YQNK_PREVIEWBIT  0x0010 /* the preview port: left out of the play fan-out */
#define YQNK_CLASSMASK   0x007F /* with YQNK_MIXNODE: the class bits below */
#define YQNK_BUSBIT      0x0001
#define YQNK_AUXBIT      0x0002
#define YQNK_EFFECTBIT   0x0004
#define YQNK_INPUTBIT    0x1000 /* a record input port ... */
#define YQNK_INPUTCLASS  0x0100 /* ... whose kind is this once YQNK_INPUTBIT is cleared */

/* Node state bits. */
#define YQNS_ATTACHED    0x00000001 /* attached to the mixer's render source */
#define YQNS_HASINPUTS   0x00000002 /* has at least one upstream input */
#define YQNS_PREPARED    0x00000004 /* prepared by the mixer */
#define YQNS_UPPREPARED  0x00000008 /* prepared by an upstream node */
#define YQNS_OPEN        0x00000010
#define YQNS_PREROLLED   0x00000020
#define YQNS_RUNNING     0x00000040
#define YQNS_PREVIEWBITS 0x00003F00 /* preview channel of a device port: */
#define YQNS_PVATTACHED  0x00000100
#define YQNS_PVPREPARED  0x00000200
#define YQNS_PVOPEN      0x00000400
#define YQNS_PVPREROLLED 0x00000800
#define YQNS_PVRUNNING   0x00001000
#define YQNS_PVSTOPPED   0x00002000 /* stopped while the port itself kept running */
#define YQNS_MIRRORED    0x00003F7F /* the bits the mixer's node list copies */
#define YQNS_ENDREACHED  0x00004000 /* the render position passed the end of the play range */
#define YQNS_BIT15       0x00008000
#define YQNS_ABORT       0x80000000

/* Program render callback codes. */
#define YQRC_CLOSED          0  /* CloseStreams ended */
#define YQRC_STOPPED         1  /* StopPlay ended */
#define YQRC_OPENED          2  /* OpenStreams ended */
#define YQRC_PREPARING       3  /* PrepareStreams begins; an answer below 0 ends the stage */
#define YQRC_PREPARED        4  /* PrepareStreams ended */
#define YQRC_MOVED           5  /* UpdatePlay moved the play position */
#define YQRC_LOOP            6  /* SetLoop took a loop */
#define YQRC_PREVIEWCLOSED   9
#define YQRC_PREVIEWSTOPPED  10
#define YQRC_PREVIEWOPENED   11
#define YQRC_PREVIEWPREPARING 12
#define YQRC_PREVIEWPREPARED 13
#define YQRC_PREVIEWMOVED    14
#define YQRC_PREVIEWLOOP     15
#define YQRC_RENDERBUS       16 /* a bus wants a block */
#define YQRC_RENDERAUX       17 /* an aux send wants a block */
#define YQRC_RENDEREFFECT    18 /* an assignable effect wants a block */
#define YQRC_RENDERPREVIEW   19 /* the preview port wants a block */

/* Render results besides a frame count. */
#define YQRENDER_NOCALLBACK  (-1) /* no program callback registered */
#define YQRENDER_SILENCE     (-2) /* nothing to render: silence */
#define YQRENDER_ABORT       (-3) /* abort the run */

/* Render request flags. */
#define YQRF_DISCONTINUITY   0x10000000 /* the block does not follow the previous one */
#define YQRF_RELOCATE        0x20000000 /* the render position was moved */
#define YQRF_MUTEDB          0x04000000 /* the node is implicitly muted in group B */
#define YQRF_MUTED           0x08000000 /* the node is muted */
#define YQRF_PREVIEW         0x01000000 /* the request is the preview's */
#define YQRF_INDEXED         0x02000000 /* index carries the node's index within its kind */
#define YQRF_VARISPEED       0x00020000

struct IYQMixer;

/* The program's render callback: (caller, code, user value, format or request,
   buffer, node index, flags, play rate, sample position, frame count, pointer,
   value) -> frames rendered, or a YQRENDER_ result.  In the mixer's own notices
   caller is the mixer, buffer null, index and flags -1, frames 0, pointer
   null, value -1. */
typedef LONG (CALLBACK* YQMIXERRENDERCALLBACK)(IUnknown* caller, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format,
                                               void* buffer, LONG index, DWORD flags, double rate, LONGLONG position,
                                               LONG frames, void* pointer, LONG value);
/* The program's record callback: (mixer, code, user value, record format,
   frames, port index, flags, record position, frame count). */
typedef LONG (CALLBACK* YQMIXERRECORDCALLBACK)(IUnknown* mixer, DWORD code, DWORD_PTR user, const WAVEFORMATEX* format,
                                               void* frames, LONG index, DWORD flags, LONGLONG position, LONG count);


/* A record input port: one audio input device, its Windows mixer line
 * (volume, mute, hardware peak meter) and its software meter. */
inline constexpr IID IID_IHardwareMixer = {0xCBBB1D76, 0x20B9, 0x11D1, {0x82, 0x6D, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
struct IHardwareMixer;
/* The port's record callback: (port, code, context, frames, flags, record
 * position, frame count, 0).  Codes YQRPC_. */
typedef LONG (CALLBACK* YQRECORDPORTCALLBACK)(IHardwareMixer* port, DWORD code, void* context, void* frames,
                                              DWORD flags, LONGLONG position, LONG count, LONG reserved);
#define YQRPC_CLOSED    0
#define YQRPC_STOPPED   1
#define YQRPC_OPENED    2
#define YQRPC_WANTED    16  /* is the port wanted?  flags 0x80000000 for a record open, 0 for a monitor open */
#define YQRPC_LATENCY   17
#define YQRPC_MONITOR   18  /* a captured buffer while monitoring (flags 0x80000000) */
#define YQRPC_RECORD    19  /* a captured buffer while recording */
/* Port state bits (property 15 aside), mirrored by the mixer. */
#define YQRPS_ATTACHED  0x01
#define YQRPS_MONITOR   0x04
#define YQRPS_OPEN      0x10
/* Port properties. */
#define YQRPP_HWMETER   128 /* use the hardware peak meter */
#define YQRPP_DECIBELS  129 /* the hardware meter reads decibels */
struct IHardwareMixer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetName(char* buffer, DWORD size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetName(LPCSTR text) = 0;                       /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE SetInputMute(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsInputMuted() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMaxGain(double* gain) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetVolume(const double* gains) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetVolume(double* gains) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR a, DWORD_PTR b) = 0;        /* 0 */
    virtual HRESULT STDMETHODCALLTYPE ReadInputMeter(float* peaks, DWORD* flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRecordFormat(WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRecordFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, DWORD* value) = 0;        /* E_NOTIMPL; the value is written */
    virtual HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const DWORD* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFormat(WAVEFORMATEX* format, BOOL report) = 0;
    virtual HRESULT STDMETHODCALLTYPE AttachRecord(const WAVEFORMATEX* format, YQRECORDPORTCALLBACK callback,
                                                   void* context) = 0;
    virtual HRESULT STDMETHODCALLTYPE DetachRecord() = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenRecord(BOOL monitor) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseRecord(DWORD_PTR unused) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartMonitor() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopMonitor() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartStream(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopStream() = 0;
    virtual HRESULT STDMETHODCALLTYPE SeekStream(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0; /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE SetRecordRegion(DWORD_PTR a, DWORD_PTR b, const tPLAYREGION* region) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSamplePosition(LONGLONG* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR a, DWORD_PTR b) = 0;        /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Destroy(DWORD flags) = 0;
};

struct IEnumMixerNodes;

/* One node of the mixer. */
struct IMixerNode : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetName(char* buffer, DWORD size) = 0;            /* always terminated */
    virtual HRESULT STDMETHODCALLTYPE SetName(LPCSTR text) = 0;                          /* 259 characters; E_POINTER */
    virtual HRESULT STDMETHODCALLTYPE GetLabel(char* buffer, DWORD size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLabel(LPCSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD value) = 0;         /* sign: direction */
    virtual HRESULT STDMETHODCALLTYPE GetPlayRate(double* rate) = 0;                    /* the magnitude */
    virtual HRESULT STDMETHODCALLTYPE SetReverse(BOOL reverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetReverse(BOOL* reverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE NegotiateFormat(WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDeviceFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSolo(BOOL on) = 0;                              /* group A */
    virtual HRESULT STDMETHODCALLTYPE IsSoloed() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsSilenced() = 0;                                  /* muted or silenced by a solo */
    virtual HRESULT STDMETHODCALLTYPE SetMute(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMuted() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChannelLevels(const double* levels) = 0;        /* one per channel */
    virtual HRESULT STDMETHODCALLTYPE GetChannelLevels(double* levels) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSoloB(BOOL on) = 0;                             /* group B */
    virtual HRESULT STDMETHODCALLTYPE IsSoloedB() = 0;
    virtual HRESULT STDMETHODCALLTYPE IsSilencedB() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMuteB(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMutedB() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetChannelLevelsB(const double* levels) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetChannelLevelsB(double* levels) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPan(float x, float y, float a, float b, DWORD word) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPan(float* x, float* y, float* a, float* b, DWORD* word) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMono(BOOL on) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsMono() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) = 0;           /* 32-bit cell, 64-bit where said */
    virtual HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEndTime(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEndTime(LONGLONG* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableMeter(BOOL on) = 0;                          /* meter A */
    virtual HRESULT STDMETHODCALLTYPE WriteMeter(LONGLONG position, const void* frames, LONGLONG count, double rate,
                                                 BOOL reverse, BOOL discontinuity, BOOL clear) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadMeter(LONGLONG time, float* peaks, DWORD* clips) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnableMeterB(BOOL on) = 0;                         /* meter B */
    virtual HRESULT STDMETHODCALLTYPE WriteMeterB(LONGLONG position, const void* frames, LONGLONG count, double rate,
                                                  BOOL reverse, BOOL discontinuity, BOOL clear) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReadMeterB(LONGLONG time, float* peaks, DWORD* clips) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFormat(WAVEFORMATEX* format, BOOL report) = 0; /* format of the device behind */
    virtual HRESULT STDMETHODCALLTYPE AttachSource(const WAVEFORMATEX* format, YQMIXERRENDERCALLBACK callback,
                                                   void* context, BOOL offline) = 0;
    virtual HRESULT STDMETHODCALLTYPE DetachSource(DWORD value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Prepare(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unprepare() = 0;
    virtual HRESULT STDMETHODCALLTYPE Invalidate(LONGLONG time, DWORD value1, DWORD value2) = 0;
    virtual HRESULT STDMETHODCALLTYPE Open(LONGLONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE Start(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Preroll(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE Seek(LONGLONG time, LONGLONG end, const tPLAYREGION* region) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRegion(LONGLONG value, const tPLAYREGION* region) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetRegion(tPLAYREGION* region) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSamplePosition(LONGLONG* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetGraph(IUnknown** graph) = 0;                  /* the effect chain */
    virtual HRESULT STDMETHODCALLTYPE GetGraphState(DWORD* state) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReservedGraph(DWORD* value) = 0;                 /* writes 0, E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE SetGraph(IUnknown* graph) = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadGraph(const BYTE* bytes, DWORD length) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumMixerNodes** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBufferFill(double* fill) = 0;                /* 0.0 to 1.0 */
};

/* Enumerator over a node list; each node handed out carries one reference. */
struct IEnumMixerNodes : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IMixerNode** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMixerNodes** out) = 0;
};

/* Enumerator over the record input ports (answered as IUnknown until the
   input ports carry their own interface). */
struct IEnumMixerInputs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IUnknown** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMixerInputs** out) = 0;
};

/* The mixer: 100 operations. */
struct IYQMixer : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) = 0;       /* IAudioClasses */
    virtual HRESULT STDMETHODCALLTYPE GetStatus(DWORD* status) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetName(char* buffer, DWORD size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetName(LPCSTR text) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLayout(DWORD* layout, DWORD* channels, DWORD* buses, DWORD* auxSends,
                                                DWORD* effects) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputMeter(LONG index, float* peaks, DWORD* clips) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputLevelScale(LONG index, double* scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetInputLevels(LONG index, const double* levels) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputLevels(LONG index, double* levels) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPlayRate(double rate, DWORD value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD_PTR a, DWORD_PTR b) = 0;          /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE SetReverse(BOOL reverse) = 0;                     /* E_NOTIMPL after storing */
    virtual HRESULT STDMETHODCALLTYPE GetReverse(BOOL* reverse) = 0;
    virtual HRESULT STDMETHODCALLTYPE CountUnassignedPorts(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE CountBuses(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBusOutputs(LONG* ids, DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetBusOutputs(const LONG* ids, DWORD count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetNodeFormats(WAVEFORMATEX* format, BOOL inputSide, BOOL report) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFormat(WAVEFORMATEX* format, BOOL output) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFormat(const WAVEFORMATEX* format, BOOL input) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEndPosition(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD_PTR a, DWORD_PTR b) = 0;          /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE SetPreviewEndPosition(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreviewEndPosition(LONGLONG* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved3(DWORD_PTR a, DWORD_PTR b) = 0;          /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE CreateAuxSend(DWORD channels, LONG devicePortId, LONG index) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateEffect(LONG index, LONG sourceBus) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetEffectSource(LONG effect, LONG* bus) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetEffectSource(LONG effect, LONG bus) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateBus(LONG index, LONG devicePortId) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved4(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c, DWORD_PTR d) = 0; /* S_FALSE */
    virtual HRESULT STDMETHODCALLTYPE SetPreviewOutput(LONG devicePortId) = 0;
    virtual HRESULT STDMETHODCALLTYPE RerouteNode(LONG id, DWORD value1, DWORD count, DWORD value2, DWORD value3,
                                                  const LONG* ids) = 0;
    virtual HRESULT STDMETHODCALLTYPE DeleteNode(LONG id) = 0;
    virtual HRESULT STDMETHODCALLTYPE InvalidateNode(LONG kind, LONG index, LONGLONG time, DWORD value1,
                                                     DWORD value2) = 0;
    virtual HRESULT STDMETHODCALLTYPE Invalidate(LONGLONG time, DWORD value1, DWORD value2) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRenderCallback(YQMIXERRENDERCALLBACK callback, WAVEFORMATEX* format,
                                                        DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearRenderCallback() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRecordCallback(YQMIXERRECORDCALLBACK callback, const WAVEFORMATEX* format,
                                                        DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClearRecordCallback() = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareStreams(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnprepareStreams() = 0;
    virtual HRESULT STDMETHODCALLTYPE PreparePreviewPort(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnpreparePreviewPort() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetUserValue(DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetUserValue(DWORD_PTR* user) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenStreams(LONGLONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseStreams() = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenPreview(LONGLONG value) = 0;
    virtual HRESULT STDMETHODCALLTYPE ClosePreview() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved5(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0; /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE GetChannelTarget(IMixerNode* node, LONG channel, LONG* deviceChannel,
                                                       IMixerNode** devicePort) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartPlay(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopPlay() = 0;
    virtual HRESULT STDMETHODCALLTYPE PreparePlay(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdatePlay(LONGLONG time, LONGLONG end, tPLAYREGION* region) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartPreview(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopPreview() = 0;
    virtual HRESULT STDMETHODCALLTYPE PreparePreview(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdatePreview(LONGLONG time, LONGLONG end, tPLAYREGION* region) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenRecordPorts(BOOL monitor) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseRecordPorts() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartRecord(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopRecord() = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareRecord(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartMonitor(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopMonitor(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareMonitor() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartPlayRecord(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopPlayRecord() = 0;
    virtual HRESULT STDMETHODCALLTYPE PreparePlayRecord(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartPlayMonitor(LONGLONG time, DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopPlayMonitor(DWORD* count) = 0;
    virtual HRESULT STDMETHODCALLTYPE PreparePlayMonitor(LONGLONG time) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateClock(IUnknown** clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPosition(LONGLONG* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved6(DWORD_PTR a, DWORD_PTR b) = 0;          /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE GetLastPosition(LONGLONG* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetReferenceClock(IReferenceClock* clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetLoop(LONGLONG value, tPLAYREGION* region) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetLoop(tPLAYREGION* region) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreviewLoop(LONGLONG value, tPLAYREGION* region) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPreviewLoop(tPLAYREGION* region) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRenderStream(IStream** out, LONG output, DWORD flags, LONGLONG start,
                                                         LONGLONG length, YQMIXERRENDERCALLBACK callback,
                                                         const WAVEFORMATEX* format, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateRenderStreamAgain(IStream** out, LONG output, DWORD flags, LONGLONG start,
                                                              LONGLONG length, YQMIXERRENDERCALLBACK callback,
                                                              const WAVEFORMATEX* format, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE BeginOfflineRender(YQMIXERRENDERCALLBACK callback, WAVEFORMATEX* format,
                                                         DWORD_PTR user, DWORD mask) = 0;
    virtual HRESULT STDMETHODCALLTYPE EndOfflineRender() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNode(IMixerNode** out, LONG kind, LONG index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputPort(IUnknown** out, LONG kind, LONG index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetNodeGraph(IUnknown** graph, LONG kind, LONG index) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetInputPortName(char* buffer, DWORD size, DWORD value, LONG index) = 0;
    virtual HRESULT STDMETHODCALLTYPE CountNodes(LONG kind) = 0;                       /* answers the count */
    virtual HRESULT STDMETHODCALLTYPE EnumNodes(IEnumMixerNodes** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumInputPorts(IEnumMixerInputs** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPortRatios(double* ratios, DWORD* count) = 0;
};

extern "C" {
#endif

/* The mixer's creator behind YqAudio_CreateMixer and the kernel's class:
   a mixer without nodes (layouts are built by the mixer manager). */
YQEXPORT HRESULT YQAPI Mixer_CreateInstance(IUnknown* outer, REFIID riid, void** out);
#ifdef __cplusplus
}
#endif

#endif

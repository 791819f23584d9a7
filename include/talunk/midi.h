/* talunk/midi.h - the engine's MIDI devices: the MIDI classes object, the
 * MIDI device classes (the built-in one over the system's MIDI services and
 * the driver classes registered under HKCU "Software\Halvorn Ostrel\Drivers"
 * with Type 2), their input devices and their stream output devices.
 *
 * A driver class is an in-process COM class that implements IMIDIClass and
 * hands out devices implementing IMIDIInputDevice and IMIDIOutputDevice with
 * the meanings given here.  Times are 100 ns units; user values pointer-sized.
 */
#ifndef TALUNK_MIDI_H
#define TALUNK_MIDI_H

#include "base.h"
#include <objbase.h>
#include <mmsystem.h>
#include "audiodevice.h"

#ifdef __cplusplus
inline constexpr IID IID_IMIDIClass             = {0x1405EADB, 0xCBE9, 0x11D0, {0x96, 0xC6, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
inline constexpr IID IID_IMIDIOutputDevice      = {0x898650FB, 0xC878, 0x11D0, {0x96, 0xB5, 0xA0, 0xF6, 0x57, 0x00, 0x00, 0x00}};
inline constexpr IID IID_IMIDIInputDevice       = {0x898650FC, 0xC878, 0x11D0, {0x96, 0xB5, 0xA0, 0xF6, 0x57, 0x00, 0x00, 0x00}};
inline constexpr IID IID_IEnumMIDIOutputDevices = {0x898650FD, 0xC878, 0x11D0, {0x96, 0xB5, 0xA0, 0xF6, 0x57, 0x00, 0x00, 0x00}};
inline constexpr IID IID_IEnumMIDIInputDevices  = {0x898650FE, 0xC878, 0x11D0, {0x96, 0xB5, 0xA0, 0xF6, 0x57, 0x00, 0x00, 0x00}};

/* Device parameters shared by both kinds (the value always points to the value). */
#define YQMIDI_PARAM_DEVICEID   0    /* LONG, -1 for the mapper entry; not settable */
#define YQMIDI_PARAM_TEMPOSCALE 3    /* outputs: DWORD, non-zero divides tempos by the tempo scale */
#define YQMIDI_PARAM_BLOCK      256  /* YQDEVICEBLOCK, the caller's data block */
#define YQMIDI_PARAM_EXCLUDE    257  /* DWORD, bit 0x1000: left out of the group operations */
#define YQMIDI_EXCLUDED         0x1000

/* Client callback messages of both kinds. */
#define YQMIDI_OPENED        0      /* end of a successful Open: non-zero accepts */
#define YQMIDI_CLOSING       1      /* start of Close: non-zero accepts */
/* Input client messages. */
#define YQMIDIIN_ARMEDDONE   2      /* a3 buffer index, a4 buffer data, a5 record count */
#define YQMIDIIN_PORTOPEN    0x3C1
#define YQMIDIIN_PORTCLOSE   0x3C2
#define YQMIDIIN_DATA        0x3C3  /* a1 message, a2 driver ms, a5 kernel ms since Start */
#define YQMIDIIN_LONGDATA    0x3C4  /* a1 buffer index, a3 driver ms, a4 data, a5 bytes recorded */
#define YQMIDIIN_ERROR       0x3C5  /* a1 message, a2 driver ms */
#define YQMIDIIN_LONGERROR   0x3C6  /* as YQMIDIIN_LONGDATA */
#define YQMIDIIN_MOREDATA    0x3CC  /* as YQMIDIIN_DATA: the client is behind */
/* Output client messages. */
#define YQMIDIOUT_CLIENTDONE 3      /* p1 client buffer data, p3 its index */
#define YQMIDIOUT_FILL       0x3C9  /* p1 buffer, p2 LONGLONG* duration (in: share, out: covered), p3 capacity; answer bytes */
#define YQMIDIOUT_POSITION   0x3CA  /* an event asked for a position callback */

/* The armed-recording record of an input buffer, 16 bytes. */
#pragma pack(push, 4)
typedef struct tYQMIDIRECORD {
    DWORD dwTime;     /* driver time stamp, ms */
    DWORD dwIndex;    /* buffer index */
    DWORD dwMessage;  /* short message, status byte lowest */
    DWORD dwReserved; /* zero */
} YQMIDIRECORD;
#pragma pack(pop)
static_assert(sizeof(YQMIDIRECORD) == 16, "armed record is 16 bytes");

/* Events of the stream output buffers: the system's MIDIEVENT without
   parameters, 12 bytes (delta ticks, stream id 0, event word). */
#pragma pack(push, 4)
typedef struct tYQMIDISTREAMEVENT {
    DWORD dwDeltaTime;
    DWORD dwStreamID;
    DWORD dwEvent;
} YQMIDISTREAMEVENT;
#pragma pack(pop)
static_assert(sizeof(YQMIDISTREAMEVENT) == 12, "stream event is 12 bytes");

struct IMIDIInputDevice;
struct IMIDIOutputDevice;
struct IMIDIClasses;

/* Input client callback: (device, message, client value, a1 .. a5). */
typedef LONG_PTR (CALLBACK* YQMIDIINCALLBACK)(IMIDIInputDevice* device, DWORD message, DWORD_PTR user,
                                              DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5);
/* Output client callback: (device, message, client value, p1 .. p3). */
typedef LONG_PTR (CALLBACK* YQMIDIOUTCALLBACK)(IMIDIOutputDevice* device, DWORD message, DWORD_PTR user,
                                               DWORD_PTR p1, DWORD_PTR p2, DWORD_PTR p3);

#define YQ_MIDIDEVICE_COMMON                                                                                    \
    virtual HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie) = 0;        \
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;           /* S_OK also when unknown */        \
    virtual HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) = 0;                                      \
    virtual HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) = 0;                                      \
    virtual HRESULT STDMETHODCALLTYPE ReservedA(DWORD) = 0;                 /* S_OK */                          \
    virtual HRESULT STDMETHODCALLTYPE ReservedB(DWORD) = 0;                 /* E_NOTIMPL */                     \
    virtual HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) = 0;             /* 32 characters with the terminator */

/* One MIDI input port. */
struct IMIDIInputDevice : public IUnknown {
    YQ_MIDIDEVICE_COMMON
    /* Allocates count buffers of size bytes into buffers[] (count >= 2; a
       shortage from the third buffer on lowers the count written back). */
    virtual HRESULT STDMETHODCALLTYPE Open(void** buffers, DWORD* size, DWORD* count, YQMIDIINCALLBACK callback,
                                           DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close(void** buffers) = 0;
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;    /* every buffer comes back */
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE ArmBuffer(void* data, DWORD length) = 0;   /* short messages recorded into it */
    virtual HRESULT STDMETHODCALLTYPE AddBuffer(void* data, DWORD length) = 0;   /* handed to the driver for SysEx */
    virtual HRESULT STDMETHODCALLTYPE SetThruDevice(IMIDIOutputDevice* device) = 0;
};

/* One MIDI output port driven as a stream of timed events. */
struct IMIDIOutputDevice : public IUnknown {
    YQ_MIDIDEVICE_COMMON
    virtual HRESULT STDMETHODCALLTYPE Open(void** buffers, DWORD* size, DWORD* count, const LONGLONG* preroll,
                                           YQMIDIOUTCALLBACK callback, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close(void** buffers) = 0;
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;   /* returns once the pre-roll is queued */
    virtual HRESULT STDMETHODCALLTYPE QueueBuffer(void* data, DWORD bytes, LONGLONG duration) = 0;
    virtual HRESULT STDMETHODCALLTYPE SendLongMessage(void* data, DWORD length) = 0;  /* a client buffer */
    virtual HRESULT STDMETHODCALLTYPE SendShortMessage(DWORD message) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTime(LONGLONG* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTicks(DWORD* ticks) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTempoBPM(double* bpm) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTempo(DWORD* tempo) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTempoBPM(double bpm) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTempo(DWORD tempo) = 0;              /* microseconds per quarter */
    virtual HRESULT STDMETHODCALLTYPE GetTimeDivision(DWORD* division) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeDivision(DWORD division) = 0;    /* S_FALSE while running */
    virtual HRESULT STDMETHODCALLTYPE SetTempoScale(double scale) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD) = 0;                   /* E_NOTIMPL */
};

struct IEnumMIDIInputDevices : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IMIDIInputDevice** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMIDIInputDevices** out) = 0;  /* E_NOTIMPL */
};

struct IEnumMIDIOutputDevices : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IMIDIOutputDevice** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMIDIOutputDevices** out) = 0;  /* E_NOTIMPL */
};

/* One class of MIDI devices. */
struct IMIDIClass : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Initialize(IMIDIClasses* classes, IUnknown* kernel) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE PauseOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE PauseAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTempoAll(DWORD tempo) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeDivisionAll(DWORD division) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumInputDevices(IEnumMIDIInputDevices** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumOutputDevices(IEnumMIDIOutputDevices** out) = 0;
};

/* Every MIDI class behind one object. */
struct IMIDIClasses : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE StartOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE PauseOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE PauseAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTempoAll(DWORD tempo) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTimeDivisionAll(DWORD division) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1() = 0;                            /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD, DWORD, DWORD) = 0;         /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE EnumInputDevices(IEnumMIDIInputDevices** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumOutputDevices(IEnumMIDIOutputDevices** out) = 0;
};

/* Creates the MIDI classes object (IUnknown or IMIDIClasses; no outer object). */
YQEXPORT HRESULT YQAPI MIDIClasses_CreateInstance(IUnknown* outer, REFIID riid, void** out, DWORD_PTR reserved);
/* The MIDI classes object with one reference (IMIDIClasses). */
YQEXPORT HRESULT YQAPI YqAudio_CreateMIDIObject(void** out);
#endif

#endif

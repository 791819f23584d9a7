/* talunk/audiodevice.h - the engine's audio devices and audio device classes.
 *
 * Every audio device (wave output, wave input, null output) is a COM-style
 * object; the device classes group them.  User values are pointer-sized and
 * 64-bit times and positions are passed as INT64.  Times are in 100 ns
 * units unless the name says milliseconds.
 */
#ifndef TALUNK_AUDIODEVICE_H
#define TALUNK_AUDIODEVICE_H
#include "base.h"
#include <objbase.h>
#include <prsht.h>
#include <mmsystem.h>
#include <mmreg.h>

#ifdef __cplusplus

/* Interface ids of the audio devices and classes. */
inline constexpr IID IID_IAudioDeviceSink        = {0x0A0659D4, 0x65B8, 0x11D1, {0x82, 0xDB, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
inline constexpr IID IID_IAudioOutputDevice      = {0x9F5A3689, 0xBC04, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
inline constexpr IID IID_IAudioInputDevice       = {0x9F5A3688, 0xBC04, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
inline constexpr IID IID_IAudioClass             = {0x9F5A368A, 0xBC04, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
inline constexpr IID IID_IAudioClasses           = {0x9F5A368D, 0xBC04, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
inline constexpr IID IID_IEnumAudioOutputDevices = {0x7B72AFB3, 0xBC12, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
inline constexpr IID IID_IEnumAudioInputDevices  = {0x2D47F8CD, 0xBCB9, 0x11D0, {0x96, 0x5E, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
inline constexpr IID IID_IEnumDriverClasses      = {0xAB1672A5, 0x21DC, 0x11D2, {0x86, 0xB0, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};
#ifndef TALUNK_ICLOCK_DECLARED
inline constexpr IID IID_IClock                  = {0xA15EB1FF, 0x9A82, 0x11D1, {0x83, 0x2D, 0x08, 0x00, 0x2B, 0xE5, 0xD6, 0x09}};
#endif

/* Result codes of the devices. */
#define YQ_E_DEVICENOTOPEN    ((HRESULT)0x8004E001L) /* the device is not open */
#define YQ_E_DEVICEOPEN       ((HRESULT)0x8004E004L) /* the output is already open */
#define YQ_E_INPUTOPEN        ((HRESULT)0x80040964L) /* the input is already open, or the device is in use */
#define YQ_E_BADDEVICEID      ((HRESULT)0x800404B0L) /* no device of that number */
#define YQ_E_NODRIVER         ((HRESULT)0x80040037L) /* no driver */
#define YQ_E_FORMATREFUSED    ((HRESULT)0x8004E000L) /* the format is not supported */
#define YQ_E_PREROLLABANDONED ((HRESULT)0x8004E0A1L) /* the client abandoned the pre-roll */

/* Audio device parameters (GetParam/SetParam of the wave devices). */
#define YQADP_DEVICEID        0   /* device number; -1 the mapper */
#define YQADP_MANUFACTURER    1
#define YQADP_PRODUCT         2
#define YQADP_VERSIONMAJOR    3
#define YQADP_VERSIONMINOR    4
#define YQADP_FORMATS         5   /* standard formats mask */
#define YQADP_MAXCHANNELS     11
#define YQADP_MEASUREDRATE    18  /* double */
#define YQADP_SAMPLEACCURATE  22
#define YQADP_INTERPOLATE     23
#define YQADP_MINREQUEST      24  /* bytes */
#define YQADP_GRANULARITY     25  /* frames */
#define YQADP_BUFFERS         26  /* buffers while open */
#define YQADP_BUFFERFRAMES    27  /* frames per buffer while open */
#define YQADP_BUFFERCOUNT     28  /* buffer-count setting for the next open */
#define YQADP_FLAGS           48  /* state flags (YQWAVE_) */
#define YQADP_NOPREROLL       64
#define YQADP_BIAS            65  /* position bias, signed */
#define YQADP_CAPTUREBUFFERS  66
#define YQADP_PACKED24        67
#define YQADP_PARAM68         68  /* stored, no effect */
#define YQADP_SETTINGS        256 /* opaque settings block {pointer, size} */

/* Device state flags (parameter 48). */
#define YQWAVE_OPEN    0x01
#define YQWAVE_RUNNING 0x02
#define YQWAVE_CUED    0x04
#define YQWAVE_ENDED   0x80

/* Parameter 256: a caller-defined settings block. */
typedef struct tYQDEVICEBLOCK {
    void* data;  /* the block (get: the caller's buffer) */
    DWORD size;  /* its size in bytes (get: in the caller's capacity, out the stored size) */
} YQDEVICEBLOCK;

#ifndef TALUNK_ICLOCK_DECLARED
#define TALUNK_ICLOCK_DECLARED
/* A time source. */
struct IClock : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTime(INT64* time) = 0;    /* the time in 100 ns units */
    virtual HRESULT STDMETHODCALLTYPE GetTimeMs(DWORD* time) = 0;  /* the time in milliseconds */
};
#endif

/* Notices of a device to its clients, advised with a cookie. */
struct IAudioDeviceSink : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE OnOpened(IUnknown* device, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnClosed(IUnknown* device, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStarted(IUnknown* device, INT64 startTime, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnCued(IUnknown* device, INT64 zero, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnStopped(IUnknown* device, INT64 zero, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnSettingsChanged(IUnknown* device, DWORD zero, INT64 zero64, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE OnServiced(IUnknown* device, DWORD_PTR user, DWORD command) = 0; /* outputs only */
};

struct IAudioOutputDevice;
struct IAudioInputDevice;

/* Fill callback of an output: message 0 opened, 1 closing, 2 audio wanted,
   4 started, 5 stopped.  For message 2 it answers the frames written, -2
   for no audio now, any other negative value for the end of the data. */
typedef LONG (CALLBACK* YQWAVEOUTCALLBACK)(IAudioOutputDevice* device, DWORD message, DWORD_PTR user,
                                           DWORD index, void* write, DWORD framesWanted, DWORD framesFree);
/* Record callback of an input: message 0 opened, 1 closing, 960 buffer filled
   (answer 2 to have the same buffer queued again at once). */
typedef LONG (CALLBACK* YQWAVEINCALLBACK)(IAudioInputDevice* device, DWORD message, DWORD_PTR user,
                                          DWORD index, void* data, DWORD frames);

/* The operations every wave device begins with. */
#define YQ_AUDIODEVICE_COMMON                                                                           \
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;          /* the kernel's class id */ \
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;                         /* S_OK */                  \
    virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;             /* reads the device record */ \
    virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0; /* writes it */        \
    virtual HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) = 0;          /* 80 outputs, 68 inputs */ \
    virtual HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie) = 0; \
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;            /* S_OK also when unknown */ \
    virtual HRESULT STDMETHODCALLTYPE ReservedA(DWORD) = 0;                  /* S_OK */                  \
    virtual HRESULT STDMETHODCALLTYPE ReservedB(DWORD) = 0;                  /* E_NOTIMPL */             \
    virtual HRESULT STDMETHODCALLTYPE GetName(WCHAR* name) = 0;              /* 32 characters with the terminator */

/* One wave output (or a null output). */
struct IAudioOutputDevice : public IUnknown {
    YQ_AUDIODEVICE_COMMON
    virtual HRESULT STDMETHODCALLTYPE TestFormat(const WAVEFORMATEX* format) = 0;   /* whether the driver takes it */
    virtual HRESULT STDMETHODCALLTYPE GetNearestFormat(WAVEFORMATEX* out, const WAVEFORMATEX* in) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenForDuration(WAVEFORMATEX* format, INT64 duration, void* callback,
                                                      DWORD_PTR user) = 0;            /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Open(WAVEFORMATEX* format, void** buffers, DWORD* frames, DWORD* count,
                                           INT64* latency, YQWAVEOUTCALLBACK callback, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReservedC() = 0;                               /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE Start(DWORD startMs) = 0;                      /* start, or pre-roll then start */
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                    /* stops, drops queued audio */
    virtual HRESULT STDMETHODCALLTYPE Cue() = 0;                                     /* pauses and pre-rolls */
    virtual HRESULT STDMETHODCALLTYPE ReservedD() = 0;                               /* S_OK */
    virtual HRESULT STDMETHODCALLTYPE Write(void* data, DWORD frames) = 0;           /* queues one of the buffers */
    virtual HRESULT STDMETHODCALLTYPE SetSkipTime(INT64 time) = 0;                   /* audio to drop before queueing */
    virtual HRESULT STDMETHODCALLTYPE GetPlayedTime(INT64* time) = 0;                /* played frames as time */
    virtual HRESULT STDMETHODCALLTYPE GetPosition(INT64* time) = 0;                  /* position with ratio changes */
    virtual HRESULT STDMETHODCALLTYPE GetPlayedFrames(INT64* frames) = 0;            /* S_FALSE and 0 when closed */
    virtual HRESULT STDMETHODCALLTYPE SetRate(double ratio) = 0;                     /* playback ratio */
    virtual HRESULT STDMETHODCALLTYPE MeasureRate(double* rate, INT64* position) = 0; /* frames per second, position */
    virtual HRESULT STDMETHODCALLTYPE SetPrerollTime(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPrerollTime(INT64* time) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaster(IUnknown* device) = 0;               /* rate-matching master or null */
    virtual HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) = 0;                   /* reference clock or null */
    virtual HRESULT STDMETHODCALLTYPE SaveSettings() = 0;                            /* registry settings */
    virtual HRESULT STDMETHODCALLTYPE LoadSettings() = 0;
};

/* One wave input. */
struct IAudioInputDevice : public IUnknown {
    YQ_AUDIODEVICE_COMMON
    virtual HRESULT STDMETHODCALLTYPE TestFormat(const WAVEFORMATEX* format) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenWithBuffers(WAVEFORMATEX* format, void** buffers, DWORD* frames,
                                                      DWORD* count, YQWAVEINCALLBACK callback, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenForDuration(WAVEFORMATEX* format, INT64 duration,
                                                      YQWAVEINCALLBACK callback, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE CloseWithBuffers(void** buffers) = 0;           /* clears the caller's pointers */
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;                                   /* every buffer back */
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                                    /* stops, requeues the buffers */
    virtual HRESULT STDMETHODCALLTYPE AddBuffer(void* data, DWORD frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetPosition(INT64* time) = 0;                  /* record position as time */
    virtual HRESULT STDMETHODCALLTYPE GetPositionSamples(INT64* frames) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetRate(double ratio) = 0;
    virtual HRESULT STDMETHODCALLTYPE MeasureRate(double* rate, INT64* position) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDuration(INT64 duration) = 0;               /* shortens a duration open */
    virtual HRESULT STDMETHODCALLTYPE GetDuration(INT64* duration) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetParam(DWORD id, void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetParam(DWORD id, void* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaster(IUnknown* device) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveSettings() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadSettings() = 0;
};

/* Device enumerators: each device handed out carries one reference. */
struct IEnumAudioOutputDevices : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IAudioOutputDevice** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumAudioOutputDevices** out) = 0;  /* E_NOTIMPL */
};
struct IEnumAudioInputDevices : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IAudioInputDevice** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumAudioInputDevices** out) = 0;   /* E_NOTIMPL */
};

/* The class ids of the registered driver classes. */
struct IEnumDriverClasses : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, CLSID* out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;                     /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumDriverClasses** out) = 0;       /* E_NOTIMPL */
};

/* One class of audio devices: the built-in wave class or a driver class. */
struct IAudioClass : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;                  /* persisted device states */
    virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOwner(IUnknown* owner, IUnknown* kernel) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved() = 0;                             /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE AddPropertyPages(LPFNADDPROPSHEETPAGE collector, LPARAM user,
                                                       DWORD_PTR reserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaster(IUnknown* device, DWORD reserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSelfMaster(BOOL self) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartOutputs(DWORD startMs) = 0;
    virtual HRESULT STDMETHODCALLTYPE CueOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartAll(DWORD startMs) = 0;
    virtual HRESULT STDMETHODCALLTYPE CueAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE ReservedEx(DWORD) = 0;                      /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE EnumInputs(IEnumAudioInputDevices** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumAudioOutputDevices** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveSettings() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadSettings() = 0;
};

/* Master configuration exchanged with Get/SetSyncConfig for kind 6. */
typedef struct tYQAUDIOMASTERCONFIG {
    IUnknown* pDevice;  /* the device whose clock is to be the master, or null */
    BOOL bResult;       /* non-zero: SetSyncConfig answers S_OK, else S_FALSE */
    BOOL bEnable;       /* non-zero: the device becomes the master of all classes */
    DWORD dwReserved1;
    DWORD dwReserved2;
} YQAUDIOMASTERCONFIG;

struct IAudioClasses;
/* Callback of the audio classes object; event 16 asks for help (data: the help request). */
typedef LRESULT (CALLBACK* YQAUDIOCLASSESCALLBACK)(IAudioClasses* classes, DWORD event, DWORD_PTR user, void* data);

/* Every audio device class of the system, driven as one. */
struct IAudioClasses : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetClassID(CLSID* clsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDirty() = 0;
    virtual HRESULT STDMETHODCALLTYPE Load(IStream* stream) = 0;                  /* S_FALSE, reads nothing */
    virtual HRESULT STDMETHODCALLTYPE Save(IStream* stream, BOOL clearDirty) = 0; /* S_FALSE, writes nothing */
    virtual HRESULT STDMETHODCALLTYPE GetSizeMax(UINT64* size) = 0;               /* 0 */
    virtual HRESULT STDMETHODCALLTYPE StartOutputs(DWORD startMs) = 0;
    virtual HRESULT STDMETHODCALLTYPE CueOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE ResetInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StartAll(DWORD startMs) = 0;
    virtual HRESULT STDMETHODCALLTYPE CueAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSyncConfig(DWORD kind, YQAUDIOMASTERCONFIG* config) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSyncConfig(DWORD kind, const YQAUDIOMASTERCONFIG* config) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowPropertySheet(HWND parent) = 0;
    virtual HRESULT STDMETHODCALLTYPE AddPropertyPages(LPFNADDPROPSHEETPAGE collector, LPARAM user,
                                                       DWORD_PTR reserved) = 0;
    virtual HRESULT STDMETHODCALLTYPE SaveSettings() = 0;
    virtual HRESULT STDMETHODCALLTYPE LoadSettings() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMaster(IUnknown* device, DWORD reserved) = 0;  /* S_OK */
    virtual HRESULT STDMETHODCALLTYPE SetSelfMaster(BOOL self) = 0;                      /* S_OK */
    virtual HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) = 0;                       /* S_OK */
    virtual HRESULT STDMETHODCALLTYPE SetCallback(YQAUDIOCLASSESCALLBACK callback, DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved1(DWORD) = 0;                              /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Reserved2(DWORD) = 0;                              /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE EnumInputs(IEnumAudioInputDevices** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumOutputs(IEnumAudioOutputDevices** out) = 0;
};

/* Creates the audio classes object (IUnknown or IAudioClasses only); the
   reserved word is not used. */
YQEXPORT HRESULT YQAPI AudioClasses_CreateInstance(IUnknown* outer, REFIID riid, void** out, DWORD_PTR reserved);

#endif /* __cplusplus */

#endif

/* talunk/video.h - the engine's video devices and video device classes, and
 * the preview player a screen output drives.
 *
 * The video classes object lists the built-in class (three screen outputs
 * and the system's video capture devices) and the registered video driver
 * classes, and fans the transport's commands out to them.  A screen output
 * draws nothing itself: the host opens it with a window and a preview
 * player, and the output forwards the transport's commands and its clock to
 * the player.  Times are signed 64-bit transport positions in 100 ns units.
 */
#ifndef TALUNK_VIDEO_H
#define TALUNK_VIDEO_H

#include "base.h"
#include <objbase.h>
#include "audiodevice.h"
#include "guids.h"

#ifdef __cplusplus

/* Interface ids (IID_IVideoClasses is in guids.h). */
inline constexpr IID IID_IVideoClass             = {0xF4DFBC72, 0x0331, 0x11D2, {0x96, 0x3E, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};
inline constexpr IID IID_IVideoOutputDevice      = {0xF4DFBC73, 0x0331, 0x11D2, {0x96, 0x3E, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};
inline constexpr IID IID_IVideoInputDevice       = {0xF4DFBC74, 0x0331, 0x11D2, {0x96, 0x3E, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};
inline constexpr IID IID_IEnumVideoInputDevices  = {0xF4DFBC77, 0x0331, 0x11D2, {0x96, 0x3E, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};
inline constexpr IID IID_IEnumVideoOutputDevices = {0xF4DFBC78, 0x0331, 0x11D2, {0x96, 0x3E, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};
inline constexpr IID IID_IYqAXVideoPreview       = {0xFF70CB11, 0x5891, 0x11D2, {0x89, 0xED, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x56}};

/* The record a host fills (zero-filled) before opening a screen output with
   a player; the output writes the clock before it opens the player. */
typedef struct tYQVIDEOPLAYEROPEN {
    const BITMAPINFOHEADER* frameFormat; /* the frames' format */
    void* host;                          /* a second pointer of the host */
    double frameRate;                    /* frames per second */
    void* renderFrame;                   /* the host's frame render callback */
    void* fetchFrame;                    /* the host's frame fetch callback */
    void* releaseFrame;                  /* the host's frame release callback */
    void* outputSlot;                    /* the host's video output slot */
    IClock* clock;                /* the output's play clock, not counted */
    DWORD reserved;                      /* 0 */
} YQVIDEOPLAYEROPEN;

/* What SetOverlay takes: the overlay's record and its size in bytes. */
typedef struct tYQPREVIEWOVERLAY {
    const void* data;
    DWORD size;
} YQPREVIEWOVERLAY;

/* The preview player that a screen output drives, in slot order.  The
   outputs call Open, Play, Stop, Pause, Seek, the four preview operations,
   SetDestRect and SetClock; the other slots keep their places. */
struct IYqAXVideoPreview : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Open(HWND window, YQVIDEOPLAYEROPEN* record) = 0; /* starts the drawing thread */
    virtual HRESULT STDMETHODCALLTYPE Play() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                    /* halts and waits for the drawing thread */
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;                   /* E_FAIL when not open */
    virtual HRESULT STDMETHODCALLTYPE Seek(INT64 time) = 0;          /* E_FAIL when not open */
    virtual HRESULT STDMETHODCALLTYPE Cue(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE OpenFile(LPCWSTR path, IUnknown* stream, const RECT* placement) = 0;
    virtual HRESULT STDMETHODCALLTYPE PlayPreview() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopPreview() = 0;
    virtual HRESULT STDMETHODCALLTYPE PausePreview() = 0;
    virtual HRESULT STDMETHODCALLTYPE SeekPreview(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFileRect(const RECT* rect) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFileOwner(HWND window) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFileObject(IUnknown* object) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFormat(const BITMAPINFOHEADER* header, DWORD_PTR values) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetFrameRate(double framesPerSecond) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDestRect(const RECT* rect, DWORD flag) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetOwner(HWND window) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) = 0;
    /* rates[0] the nominal frames per second, rates[1] the measured one. */
    virtual HRESULT STDMETHODCALLTYPE GetFrameRate(double rates[2]) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved23(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0; /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE SetOverlay(DWORD kind, BOOL enable, const YQPREVIEWOVERLAY* data) = 0;
    virtual HRESULT STDMETHODCALLTYPE ShowVideo(BOOL visible) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPalette(DWORD first, DWORD count, const PALETTEENTRY* entries) = 0;
    /* Tears the player down; bit 1 of flags also frees it.  Callers use
       Release, which ends here. */
    virtual void STDMETHODCALLTYPE Destroy(DWORD flags) = 0;
};

/* One screen output (or an output of a driver class). */
struct IVideoOutputDevice : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReservedA(DWORD_PTR value, void** out) = 0;  /* E_NOTIMPL (E_POINTER) */
    virtual HRESULT STDMETHODCALLTYPE ReservedB(DWORD_PTR value, void** out) = 0;  /* E_NOTIMPL (E_POINTER) */
    virtual HRESULT STDMETHODCALLTYPE GetName(WCHAR* name, DWORD length) = 0;      /* length in characters */
    virtual HRESULT STDMETHODCALLTYPE Open(HWND window, IYqAXVideoPreview* player, YQVIDEOPLAYEROPEN* record) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE Start(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Prepare(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE Locate(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartPreview(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopPreview() = 0;
    virtual HRESULT STDMETHODCALLTYPE PreparePreview(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE LocatePreview(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReservedC(DWORD_PTR a, DWORD_PTR b) = 0;     /* S_OK */
    virtual HRESULT STDMETHODCALLTYPE ReservedD(DWORD_PTR a, DWORD_PTR b) = 0;     /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE ReservedE(INT64* out) = 0;                   /* writes 0; E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE SetPlayClock(IClock* clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreviewClock(IClock* clock) = 0;  /* E_FAIL */
    virtual void STDMETHODCALLTYPE Destruct(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Init() = 0;
    /* Calls every sink for an event: 0 opened, 1 closed, 2 started, 3 cued,
       4 stopped, 5 settings changed. */
    virtual HRESULT STDMETHODCALLTYPE Notify(DWORD event, DWORD a, INT64 time) = 0;
};

struct IVideoInputDevice;
/* Host callback of a capture device: (device, 0, user value, the time's low
   32 bits, 0, the first 32-bit word of the open record, 0). */
typedef LONG (CALLBACK* YQVIDEOINCALLBACK)(IVideoInputDevice* device, DWORD zero, DWORD_PTR user, DWORD timeLow,
                                           DWORD zero2, DWORD recordWord, DWORD zero3);

/* One video capture device: named, with open, run and pause state; it
   delivers no frames. */
struct IVideoInputDevice : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Advise(IAudioDeviceSink* sink, DWORD_PTR user, DWORD* cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD cookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReservedA(DWORD_PTR value, void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE ReservedB(DWORD_PTR value, void** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetName(WCHAR* name, DWORD length) = 0;
    virtual HRESULT STDMETHODCALLTYPE Open(void* record, DWORD_PTR a, DWORD_PTR b, YQVIDEOINCALLBACK callback,
                                           DWORD_PTR user) = 0;
    virtual HRESULT STDMETHODCALLTYPE Close() = 0;
    virtual HRESULT STDMETHODCALLTYPE Start() = 0;
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;                    /* E_NOTIMPL after stopping */
    virtual HRESULT STDMETHODCALLTYPE Prepare() = 0;
    virtual HRESULT STDMETHODCALLTYPE Locate(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetClock(IClock* clock) = 0;
    virtual void STDMETHODCALLTYPE Destruct(DWORD flags) = 0;
    virtual HRESULT STDMETHODCALLTYPE Init() = 0;
    virtual HRESULT STDMETHODCALLTYPE Notify(DWORD event, DWORD a, INT64 time) = 0;
};

/* Device enumerators: each device handed out carries one reference. */
struct IEnumVideoOutputDevices : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IVideoOutputDevice** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumVideoOutputDevices** out) = 0;  /* E_NOTIMPL */
};
struct IEnumVideoInputDevices : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IVideoInputDevice** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumVideoInputDevices** out) = 0;   /* E_NOTIMPL */
};

/* One class of video devices: the built-in class or a driver class. */
struct IVideoClass : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetOwner(IUnknown* owner, IUnknown* kernel) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPlayClock(IClock* clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreviewClock(IClock* clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE Control(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartOutputs(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareOutputs(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE LocateOutputs(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartPreview(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE PreparePreview(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopPreview() = 0;
    virtual HRESULT STDMETHODCALLTYPE LocatePreview(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE LocateInputs(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE LocateAll(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved(DWORD_PTR value) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumInputDevices(IEnumVideoInputDevices** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumOutputDevices(IEnumVideoOutputDevices** out) = 0;
    virtual void STDMETHODCALLTYPE Destruct(DWORD flags) = 0;
};

/* Every video device class of the system, driven as one by the transport. */
struct IVideoClasses : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetPlayClock(IClock* clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreviewClock(IClock* clock) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartOutputs(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareOutputs(INT64 time) = 0;  /* a failing class is stopped */
    virtual HRESULT STDMETHODCALLTYPE StopOutputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE LocateOutputs(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopInputs() = 0;
    virtual HRESULT STDMETHODCALLTYPE LocateInputs(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StartPreview(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE PreparePreview(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE StopPreview() = 0;               /* the classes' StopOutputs */
    virtual HRESULT STDMETHODCALLTYPE LocatePreview(INT64 time) = 0;   /* the classes' LocateOutputs */
    virtual HRESULT STDMETHODCALLTYPE StartAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE PrepareAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE StopAll() = 0;
    virtual HRESULT STDMETHODCALLTYPE LocateAll(INT64 time) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved(DWORD_PTR value) = 0;   /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE Control(DWORD_PTR a, DWORD_PTR b, DWORD_PTR c) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumInputDevices(IEnumVideoInputDevices** out) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumOutputDevices(IEnumVideoOutputDevices** out) = 0;
    virtual void STDMETHODCALLTYPE Destruct(DWORD flags) = 0;
};

/* Creates the video classes object (IUnknown or IVideoClasses only); S_FALSE
   when no driver class is registered. */
YQEXPORT HRESULT YQAPI VideoClasses_CreateInstance(IUnknown* outer, REFIID riid, void** out, DWORD_PTR reserved);
/* The kernel's creator of the video classes object: one reference in *out. */
YQEXPORT HRESULT YQAPI YqCreateVideoObject(void** out);

#endif /* __cplusplus */

#endif

/* talunk/mixermanager.h - the factory of mixers and keeper of the user's
 * output assignments.
 *
 * For every layout word the manager keeps a configuration: the output device
 * (the position of the device among the audio classes' outputs, which is the
 * id of its device port) that each bus or surround pair plays through.  It
 * loads them from the metrics key "Kernel\Mixers" of the application and
 * saves them there on request.
 */
#ifndef TALUNK_MIXERMANAGER_H
#define TALUNK_MIXERMANAGER_H

#include "mixer.h"

#ifdef __cplusplus

inline constexpr IID IID_IEnumMixerConfigs = {0xDE250457, 0x4722, 0x11D2, {0x86, 0xC9, 0x00, 0xC0, 0x4F, 0x8E, 0xF3, 0x5F}};

/* Enumerator over the manager's registered mixers. */
struct IEnumMixerConfigs : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG count, IYQMixer** out, ULONG* fetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMixerConfigs** out) = 0;
};

struct IYQMixerManager : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetInterface(REFIID riid, void** out) = 0;     /* IAudioClasses */
    virtual HRESULT STDMETHODCALLTYPE SetProperty(DWORD id, const DWORD* value) = 0; /* 16 bus count, 133 mapper */
    virtual HRESULT STDMETHODCALLTYPE GetProperty(DWORD id, DWORD* value) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetConfigData(DWORD layout, LONG* values, DWORD count) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetConfigData(DWORD layout, const LONG* values, DWORD count) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reserved(DWORD_PTR a, DWORD_PTR b) = 0;         /* E_NOTIMPL */
    virtual HRESULT STDMETHODCALLTYPE GetPreviewDevice(LONG* id) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreviewDevice(LONG id) = 0;
    virtual HRESULT STDMETHODCALLTYPE CreateMixer(IYQMixer** out, DWORD channels, DWORD buses, DWORD layout) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveMixer(IYQMixer* mixer) = 0;
    virtual HRESULT STDMETHODCALLTYPE Load() = 0;                                       /* S_FALSE: no valid data */
    virtual HRESULT STDMETHODCALLTYPE Save() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMixer(IYQMixer** out, DWORD layout, DWORD channels, DWORD buses) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMixers(IEnumMixerConfigs** out) = 0;
};

extern "C" {
#endif

/* The manager's creator: loads the stored configurations (or makes the
   defaults); E_NOINTERFACE unless IUnknown or IYQMixerManager is asked. */
YQEXPORT HRESULT YQAPI MixerManager_CreateInstance(IUnknown* outer, REFIID riid, void** out);
/* MixerManager_CreateInstance for IYQMixerManager. */
YQEXPORT HRESULT YQAPI YqAudio_CreateMixerManager(void** out);

#ifdef __cplusplus
}
#endif

#endif

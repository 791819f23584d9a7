/* yqplugincontract.h - the plug-in contract between the hosts of the system
 * and audio plug-ins: built-in presets and processing of 32-bit float
 * buffers without a filter graph.
 *
 * In C++ the interface ids are inline constants; C units declare them with
 * DEFINE_GUID, and one of them includes <initguid.h> first to define them.
 */
#ifndef YQPLUGINCONTRACT_H
#define YQPLUGINCONTRACT_H

#include <objbase.h>

#ifdef __cplusplus
inline constexpr IID IID_IYqPresetList = {0x36A22460, 0x0CC9, 0x11D0, {0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12}};
inline constexpr IID IID_IYqFloatProcess = {0x8568D2A1, 0x2A86, 0x11D3, {0x9E, 0x94, 0x00, 0xC0, 0x4F, 0x68, 0xBE, 0x44}};
#else
DEFINE_GUID(IID_IYqPresetList, 0x36A22460, 0x0CC9, 0x11D0, 0x85, 0x74, 0x00, 0xA0, 0xC9, 0x05, 0x39, 0x12);
DEFINE_GUID(IID_IYqFloatProcess, 0x8568D2A1, 0x2A86, 0x11D3, 0x9E, 0x94, 0x00, 0xC0, 0x4F, 0x68, 0xBE, 0x44);
#endif

#ifdef __cplusplus

/* The plug-in's built-in presets. */
struct IYqPresetList : public IUnknown {
    /* 3: the number of presets; S_OK. */
    virtual HRESULT STDMETHODCALLTYPE GetPresetCount(LONG* count) = 0;
    /* 4: the name of preset index into a buffer of length characters;
     * E_INVALIDARG outside 0..count-1. */
    virtual HRESULT STDMETHODCALLTYPE GetPresetName(LONG index, WCHAR* name, LONG length) = 0;
    /* 5: applies preset index; E_INVALIDARG outside 0..count-1. */
    virtual HRESULT STDMETHODCALLTYPE ApplyPreset(LONG index) = 0;
};

/* Processing of interleaved 32-bit float frames in place, without a graph. */
struct IYqFloatProcess : public IUnknown {
    /* 3: float format of channels at rate; starts streaming.  E_INVALIDARG
     * for 0 channels or a rate below 50 Hz. */
    virtual HRESULT STDMETHODCALLTYPE SetFormat(LONG channels, LONG rate) = 0;
    /* 4: processes *frames frames in place.  *frames is in and out: a
     * plug-in may report fewer frames (0 for a tail it does not have).
     * tailOnly nonzero asks only for the plug-in's tail after the input has
     * ended.  S_FALSE: nothing was produced (the output is silent). */
    virtual HRESULT STDMETHODCALLTYPE Process(float* buffer, LONG* frames, LONG tailOnly) = 0;
    /* 5: the tail length for value into *out; S_FALSE when there is none. */
    virtual HRESULT STDMETHODCALLTYPE GetTail(LONG value, LONG* out) = 0;
    /* 6: stops streaming (the host's reset). */
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    /* 7: 1 (S_FALSE) when no parameter changed since the last copy, else 0. */
    virtual HRESULT STDMETHODCALLTYPE IsUnchanged() = 0;
    /* 8: takes the parameters in before a block; force recomputes even
     * without a change.  value is a host value (the tempo) that the
     * plug-ins of this system ignore.  S_FALSE when nothing changed. */
    virtual HRESULT STDMETHODCALLTYPE UpdateParams(LONG force, double value) = 0;
};

#endif
#endif

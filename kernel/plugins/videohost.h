// videohost.h - the video plug-in host (internal): the DIB surfaces that
// hosted image transforms read and write, their pixel pointers, the
// transform factory host with its surface factory and task manager.
//
// Threads: everything runs on the caller's thread (the program's frame
// rendering threads or its user-interface thread); a surface, its pointers
// and a host made for one call are released before that call returns.
// Nothing is shared between calls but interlocked reference counts; there
// are no locks.
#pragma once
#include <windows.h>
#include <objbase.h>
#include <ocidl.h>
#include <new>

#include "common/comobject.h"
#include "talunk.h"
#include "talunk/videoplugin.h"

namespace talunk::plugins {

// Pixel layouts of the surfaces (the pixel type codes).
const int kLayoutArgb = YQPIXEL_RGB32;
const int kLayoutFloat = YQPIXEL_RGBA128;
const DXSAMPLEFORMATENUM kSampleArgb = DXPF_ARGB32 | DXPF_NONPREMULT | DXPF_TRANSPARENCY | DXPF_TRANSLUCENCY;

class CYqDibSurface final : public IDXSurface, public IYqDibSurface, public talun::GlobalObject {
public:
    // A surface over a DIB in the call shape; one reference.  E_POINTER for
    // a null header, E_INVALIDARG for a rectangle outside the image.
    static HRESULT create(const BITMAPINFOHEADER* header, void* bits, const RECT* rect, const tYQDIBINFOEXT* ext,
                          bool floatLayout, CYqDibSurface** out);
    // An empty surface of the bounds in ARGB32 or the float format.
    static HRESULT createEmpty(const DXBNDS* bounds, const GUID* format, CYqDibSurface** out);

    // IUnknown (through IDXSurface)
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override;
    // IDXBaseObject
    HRESULT STDMETHODCALLTYPE GetGenerationId(ULONG*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE IncrementGenerationId(BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE GetObjectSize(ULONG*) override { return S_OK; }
    // IDXSurface
    HRESULT STDMETHODCALLTYPE GetPixelFormat(GUID* format, DXSAMPLEFORMATENUM* sampleFormat) override;
    HRESULT STDMETHODCALLTYPE GetBounds(DXBNDS* bounds) override;
    HRESULT STDMETHODCALLTYPE GetStatusFlags(DWORD*) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetStatusFlags(DWORD) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE LockSurface(const DXBNDS*, ULONG, DWORD, REFIID riid, void** pointer, ULONG*) override;
    HRESULT STDMETHODCALLTYPE GetDirectDrawSurface(REFIID, void** out) override
    {
        if (out)
            *out = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetColorKey(DXSAMPLE*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetColorKey(DXSAMPLE) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE LockSurfaceDC(const DXBNDS*, ULONG, DWORD, IDXDCLock**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE SetAppData(DWORD_PTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetAppData(DWORD_PTR*) override { return E_NOTIMPL; }
    // IYqDibSurface
    HRESULT STDMETHODCALLTYPE GetDescription(void* destination, DWORD bytes) override;
    HRESULT STDMETHODCALLTYPE SetDescription(const void* source, DWORD bytes) override;

    // Fills the frame description from a video extension (or its reset
    // values) and a frame time.
    void describeFrame(const tYQDIBINFOEXT* ext, LONGLONG time);

    bool ownsDib() const { return ownsDib_; }
    const BITMAPINFOHEADER* header() const { return header_; }
    BYTE* bits() const { return bits_; }
    LONG pitch() const;
    int layout() const { return layout_; }
    LONG width() const { return bounds_.u.D[0].Max; }
    LONG height() const { return bounds_.u.D[1].Max; }
    DXSAMPLEFORMATENUM sampleFormat() const { return sampleFormat_; }

private:
    CYqDibSurface() = default;
    ~CYqDibSurface() = default;
    HRESULT attach(const BITMAPINFOHEADER* h, void* b, const RECT* r, const tYQDIBINFOEXT* x, bool floatLayout);
    HRESULT allocate(LONG w, LONG h, int layout);

    const BITMAPINFOHEADER* header_ = nullptr;
    BYTE* bits_ = nullptr;
    tYQDIBINFOEXT extCopy_ = {};
    tYQDIBINFOEXT* ext_ = nullptr;
    BITMAPINFOHEADER headerCopy_ = {};
    DXBNDS bounds_ = {};
    DXSAMPLEFORMATENUM sampleFormat_ = 0;
    LONG refs_ = 0;
    bool ownsDib_ = false;
    tYQVIDEOFRAMEDESC desc_ = {};
    int layout_ = 0;
};

// Makes the pointer object that LockSurface hands out for the interface id:
// the ARGB pair or the float pair; E_NOINTERFACE for other ids.
HRESULT createPixelPointer(CYqDibSurface* surface, REFIID riid, void** out);

// The transform factory host, one reference; E_OUTOFMEMORY.
HRESULT createTransformHost(IDXTransformFactory** out, YQOBJECTRELEASED released = nullptr);
// The class factory's branch for the host: only IYqVideoPluginHost.
HRESULT createVideoPluginHost(REFIID riid, void** out, YQOBJECTRELEASED released);

// The host of a call: the caller's factory with a reference, or a new
// kernel host created through the kernel's class.
HRESULT hostForCall(IUnknown* given, IUnknown** out);

// Keyframes of an effect record: the list, freeing every state with it,
// and handing the plug-in its keyframed states for a time relative to the
// effect's start (nothing for a record without keyframes or blending).
HRESULT createKeyframeList(HYQLIST* out);
void freeKeyframes(tYQVIDEOFILTERCACHE* record);
void applyKeyframedState(tYQVIDEOFILTERCACHE* record, LONGLONG time);

}  // namespace talunk::plugins

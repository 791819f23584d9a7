// videoapply.cpp - running one video effect or transition once over packed
// DIBs: the DIBs wrapped in surfaces, connected to the transform, the
// progress set, executed, and a working copy of the destination copied back.
#include <string.h>
#include "videohost.h"

namespace talunk::plugins {

namespace {

// Runs a transform once over the caller's DIBs for three exported calls. Each call packs its
// arguments into DibArg records, lets ApplyCall::start find the host and the transform, wraps the
// pictures in surfaces, and then goes through Setup, progress and Execute in that order. Where the
// output surface has a DIB of its own, the result is copied back to the destination. The filter
// calls share applyFilter, while the transition has its own sequence with two inputs. ApplyCall's
// destructor undoes everything on every return path, so early returns need no cleanup.
const LONG kUnits = 16384;

// The low half is unsigned and the high half carries the sign: high 1 with low 0 gives 4294967296,
// and high -1 with low 0xFFFFFFFF gives -1.
inline LONGLONG joinTime(DWORD low, LONG high) { return (LONGLONG)(((ULONGLONG)(DWORD)high << 32) | low); }

// Sub-pixel coordinates count 16384 units to a pixel. Plain division rounds toward zero, which is
// wrong for a floor below zero, so negatives are rounded away from it: -1 gives -1, -16384 gives
// -1 and -16385 gives -2. ceilDiv mirrors this, so 1 gives 1 and -1 gives 0.
LONG floorDiv(LONG v) { return v >= 0 ? v / kUnits : -((-v + kUnits - 1) / kUnits); }
LONG ceilDiv(LONG v) { return -floorDiv(-v); }

// A given rectangle is returned as it is and must already be in the caller's units; only the
// default one is scaled. A width of 720 becomes 11796480, and the product fits a LONG for sizes
// below 131072 pixels.
RECT wholeRect(const BITMAPINFOHEADER* h, const RECT* given, bool subPixel)
{
    if (given)
        return *given;
    RECT r = {0, 0, h->biWidth, h->biHeight};
    if (subPixel) {
        r.right *= kUnits;
        r.bottom *= kUnits;
    }
    return r;
}

// The smallest whole-pixel rectangle that contains r. Edges at 24576 and 57344 units, which are
// 1.5 and 3.5 pixels, give 1 and 4.
RECT pixelCover(const RECT& r)
{
    RECT c = {floorDiv(r.left), floorDiv(r.top), ceilDiv(r.right), ceilDiv(r.bottom)};
    return c;
}

template <class T>
void release(T*& p)
{
    if (p) {
        p->Release();
        p = nullptr;
    }
}

// One DIB argument of an apply call.
struct DibArg {
    const BITMAPINFOHEADER* h;
    void* bits;
    const RECT* rect;
    const tYQDIBINFOEXT* ext;
    LONGLONG time;
};

// What an apply call makes and lets go of.
struct ApplyCall {
    IUnknown* host = nullptr;
    IDXSurfaceFactory* surfaces = nullptr;
    IDXTransform* transform = nullptr;
    // True only when start created the transform. One passed in by the caller gets no added
    // reference and must not be released here.
    bool ownTransform = false;
    IDXEffect* effect = nullptr;
    CYqDibSurface* out = nullptr;
    CYqDibSurface* in[2] = {};
    // Set after every Setup attempt, even a failed one, since the transform may have taken some
    // surfaces before failing.
    bool setUp = false;
    ~ApplyCall()
    {
        // The surfaces address the caller's pictures: the transform lets
        // go of them before the call returns.
        if (setUp)
            transform->Setup(nullptr, 0, nullptr, 0, 0);
        // The surfaces go after the disconnecting Setup and before the transform. The host is
        // released last, as the others came from it or may use it.
        release(in[0]);
        release(in[1]);
        release(out);
        release(effect);
        if (ownTransform)
            release(transform);
        release(surfaces);
        release(host);
    }
    // Finds the host and then the transform: the given one if there is one, otherwise a new one
    // made from clsid. A null clsid without a transform gives E_POINTER. Whatever was acquired
    // before a failure stays in the members for the destructor.
    HRESULT start(IUnknown* factory, IDXTransform* given, const CLSID* clsid)
    {
        HRESULT hr = hostForCall(factory, &host);
        if (FAILED(hr))
            return hr;
        hr = host->QueryInterface(IID_IDXSurfaceFactory, (void**)&surfaces);
        if (FAILED(hr))
            return hr;
        if (given) {
            transform = given;
            return S_OK;
        }
        IDXTransformFactory* f = nullptr;
        hr = host->QueryInterface(IID_IDXTransformFactory, (void**)&f);
        if (FAILED(hr))
            return hr;
        hr = clsid ? f->CreateTransform(nullptr, 0, nullptr, 0, nullptr, nullptr, *clsid, IID_IDXTransform,
                                        (void**)&transform)
                   : E_POINTER;
        f->Release();
        ownTransform = SUCCEEDED(hr);
        return hr;
    }
};

// Wraps one DIB and tells the surface the frame's extra info and time. The layout flag follows the
// destination's pixel type for inputs as well, so all surfaces of a call agree.
HRESULT surfaceOver(const DibArg& a, const RECT* rect, bool floatLayout, CYqDibSurface** s)
{
    HRESULT hr = CYqDibSurface::create(a.h, a.bits, rect, a.ext, floatLayout, s);
    if (SUCCEEDED(hr))
        (*s)->describeFrame(a.ext, a.time);
    return hr;
}

// Copies the rendered working copy of the destination back into it.
HRESULT copyBack(const DibArg& dst, const RECT* dstRect, CYqDibSurface* out)
{
    return YqDibCopy(dst.h, dst.bits, dstRect, dst.ext, out->header(), out->bits(), nullptr, nullptr, 3);
}

// Handles two kinds of plug-in. One with IDXEffect gets source, progress and a placement; one
// without it must expose IDXSurface and draws into the destination with no input. A source header
// is required in both cases, because the rectangles are computed before the kind is known.
HRESULT applyFilter(const DibArg& dst, const DibArg& src, IDXTransform* transform, tYQVIDEOFILTERCACHE* record,
                    IUnknown* factory, double progress, const CLSID* clsid, BOOL subPixel, LONGLONG start)
{
    if (!dst.h || !src.h)
        return E_POINTER;
    RECT dr = wholeRect(dst.h, dst.rect, subPixel != 0);
    RECT sr = wholeRect(src.h, src.rect, subPixel != 0);
    const bool floatLayout = YqGetPixelType(dst.h) == YQPIXEL_RGBA128;
    ApplyCall c;
    HRESULT hr = c.start(factory, transform, clsid);
    if (FAILED(hr))
        return hr;
    IUnknown* outUnknown = nullptr;
    if (SUCCEEDED(c.transform->QueryInterface(IID_IDXEffect, (void**)&c.effect)) && c.effect) {
        if (subPixel) {
            RECT cover = pixelCover(sr);
            IYqSubPixelPlacement* place = nullptr;
            if (SUCCEEDED(c.transform->QueryInterface(IID_IYqSubPixelPlacement, (void**)&place)) && place) {
                RECT shifted = sr;
                // The source surface will begin at the covering pixel, so the fractional rectangle
                // is restated relative to it. A left edge of 24576 units has cover.left 1 and
                // becomes 24576 - 16384 = 8192, half a pixel into the surface.
                OffsetRect(&shifted, -kUnits * cover.left, -kUnits * cover.top);
                place->SetPlacement(&dr, 1, &shifted, 1, kUnits);
                place->Release();
            }
            // The rounding comes after SetPlacement, which needs the fractional dr. A plug-in
            // without the placement interface simply works with the whole-pixel rectangles.
            dr = pixelCover(dr);
            sr = cover;
        }
        // The output surface spans the whole destination; dr takes effect through the placement
        // passed to Execute. The copy back is therefore done without a rectangle too.
        hr = surfaceOver(dst, nullptr, floatLayout, &c.out);
        if (SUCCEEDED(hr))
            hr = surfaceOver(src, &sr, floatLayout, &c.in[0]);
        if (FAILED(hr))
            return hr;
        IUnknown* ins[1] = {static_cast<IDXSurface*>(c.in[0])};
        outUnknown = static_cast<IDXSurface*>(c.out);
        hr = c.transform->Setup(ins, 1, &outUnknown, 1, 0);
        c.setUp = true;
        if (FAILED(hr))
            return hr;
        // Keyframes are evaluated at the time since the effect's start: a destination time of 500
        // with a start of 200 uses 300. This comes before Execute so that the frame is drawn with
        // those values.
        if (record)
            applyKeyframedState(record, dst.time - start);
        hr = c.effect->put_Progress((float)progress);
        if (FAILED(hr))
            return hr;
        DXVEC place = {};
        place.eType = DXBT_DISCRETE;
        // Only the upper left corner is passed on; the extent comes from the source surface, so no
        // scaling to dr is requested here.
        place.u.D[0] = dr.left;
        place.u.D[1] = dr.top;
        hr = c.transform->Execute(nullptr, nullptr, &place);
        // A surface without its own DIB drew straight into the caller's bits, and there is nothing
        // to copy.
        if (SUCCEEDED(hr) && c.out->ownsDib())
            hr = copyBack(dst, nullptr, c.out);
        return hr;
    }
    // A plug-in that makes a picture of its own (a surface-type plug-in).
    IDXSurface* self = nullptr;
    // The query only tests for the interface; the pointer is released at once and the transform
    // itself does the drawing.
    hr = c.transform->QueryInterface(IID_IDXSurface, (void**)&self);
    if (FAILED(hr) || !self)
        return FAILED(hr) ? hr : E_NOINTERFACE;
    self->Release();
    hr = surfaceOver(dst, nullptr, floatLayout, &c.out);
    if (FAILED(hr))
        return hr;
    outUnknown = static_cast<IDXSurface*>(c.out);
    hr = c.transform->Setup(nullptr, 0, &outUnknown, 1, 0);
    c.setUp = true;
    if (FAILED(hr))
        return hr;
    if (record)
        applyKeyframedState(record, dst.time - start);
    // Neither progress nor a placement reaches this kind of plug-in; its changes over time come
    // from the keyframed state when a record is given.
    hr = c.transform->Execute(nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr) && c.out->ownsDib())
        hr = copyBack(dst, nullptr, c.out);
    return hr;
}

}  // namespace

}  // namespace talunk::plugins

using namespace talunk::plugins;

YQEXPORT HRESULT YQAPI YqVideoPlugin_ApplyFilter(const BITMAPINFOHEADER* dst, void* dstBits, const RECT* dstRect,
                                                 const tYQDIBINFOEXT* dstExt, DWORD dstTimeLow, LONG dstTimeHigh,
                                                 const BITMAPINFOHEADER* src, void* srcBits, const RECT* srcRect,
                                                 const tYQDIBINFOEXT* srcExt, DWORD srcTimeLow, LONG srcTimeHigh,
                                                 IDXTransform* transform, IUnknown* factory, double progress,
                                                 const CLSID* clsid, BOOL subPixel, DWORD)
{
    DibArg d = {dst, dstBits, dstRect, dstExt, joinTime(dstTimeLow, dstTimeHigh)};
    DibArg s = {src, srcBits, srcRect, srcExt, joinTime(srcTimeLow, srcTimeHigh)};
    // No record is passed, so no keyframes are applied and the start time of 0 has no effect.
    return applyFilter(d, s, transform, nullptr, factory, progress, clsid, subPixel, 0);
}

YQEXPORT HRESULT YQAPI YqVideoPlugin_ApplyFilterAuto(const BITMAPINFOHEADER* dst, void* dstBits, const RECT* dstRect,
                                                     const tYQDIBINFOEXT* dstExt, DWORD dstTimeLow, LONG dstTimeHigh,
                                                     const BITMAPINFOHEADER* src, void* srcBits, const RECT* srcRect,
                                                     const tYQDIBINFOEXT* srcExt, DWORD srcTimeLow, LONG srcTimeHigh,
                                                     tYQVIDEOFILTERCACHE* record, IUnknown* factory, double progress,
                                                     BOOL subPixel, DWORD startLow, LONG startHigh, DWORD)
{
    // The transform comes from the record and stays owned by it, which is why no class id is
    // needed below.
    if (!record || !record->transform)
        return E_POINTER;
    DibArg d = {dst, dstBits, dstRect, dstExt, joinTime(dstTimeLow, dstTimeHigh)};
    DibArg s = {src, srcBits, srcRect, srcExt, joinTime(srcTimeLow, srcTimeHigh)};
    return applyFilter(d, s, record->transform, record, factory, progress, nullptr, subPixel,
                       joinTime(startLow, startHigh));
}

YQEXPORT HRESULT YQAPI YqVideoPlugin_ApplyTransition(
    const BITMAPINFOHEADER* dst, void* dstBits, const RECT* dstRect, const tYQDIBINFOEXT* dstExt, DWORD dstTimeLow,
    LONG dstTimeHigh, const BITMAPINFOHEADER* src1, void* src1Bits, const RECT* src1Rect, const tYQDIBINFOEXT* src1Ext,
    DWORD src1TimeLow, LONG src1TimeHigh, const BITMAPINFOHEADER* src2, void* src2Bits, const RECT* src2Rect,
    const tYQDIBINFOEXT* src2Ext, DWORD src2TimeLow, LONG src2TimeHigh, IDXTransform* transform, IUnknown* factory,
    double progress, const CLSID* clsid, DWORD)
{
    if (!dst || !src1 || !src2)
        return E_POINTER;
    DibArg d = {dst, dstBits, dstRect, dstExt, joinTime(dstTimeLow, dstTimeHigh)};
    DibArg a = {src1, src1Bits, src1Rect, src1Ext, joinTime(src1TimeLow, src1TimeHigh)};
    DibArg b = {src2, src2Bits, src2Rect, src2Ext, joinTime(src2TimeLow, src2TimeHigh)};
    const bool floatLayout = YqGetPixelType(dst) == YQPIXEL_RGBA128;
    ApplyCall c;
    HRESULT hr = c.start(factory, transform, clsid);
    if (FAILED(hr))
        return hr;
    // A transition must have IDXEffect; there is no second path as for filters, because progress
    // is what mixes the two inputs.
    hr = c.transform->QueryInterface(IID_IDXEffect, (void**)&c.effect);
    if (FAILED(hr))
        return hr;
    // Here the output surface covers just dstRect, unlike the filter's, so the placement below
    // stays at 0, 0 and the copy back names dstRect again.
    hr = surfaceOver(d, dstRect, floatLayout, &c.out);
    if (SUCCEEDED(hr))
        hr = surfaceOver(a, src1Rect, floatLayout, &c.in[0]);
    if (SUCCEEDED(hr))
        hr = surfaceOver(b, src2Rect, floatLayout, &c.in[1]);
    if (FAILED(hr))
        return hr;
    // The order is fixed: src1 is input 0 and src2 is input 1. Swapping them would exchange the
    // two pictures' roles in the transition.
    IUnknown* ins[2] = {static_cast<IDXSurface*>(c.in[0]), static_cast<IDXSurface*>(c.in[1])};
    IUnknown* outUnknown = static_cast<IDXSurface*>(c.out);
    hr = c.transform->Setup(ins, 2, &outUnknown, 1, 0);
    c.setUp = true;
    if (SUCCEEDED(hr))
        hr = c.effect->put_Progress((float)progress);
    if (FAILED(hr))
        return hr;
    DXVEC place = {};
    place.eType = DXBT_DISCRETE;
    hr = c.transform->Execute(nullptr, nullptr, &place);
    if (SUCCEEDED(hr) && c.out->ownsDib())
        hr = YqDibCopy(dst, dstBits, dstRect, dstExt, c.out->header(), c.out->bits(), nullptr, nullptr, 3);
    return hr;
}

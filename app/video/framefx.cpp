// framefx.cpp - effects in the frame path: an event's effect chain, the
// transition of a carrier between the base and the overlay event, the video
// track's chain and the project's output effects, run over a rendered
// picture through the kernel's video plug-in host; an overlay event without
// a transition goes over the picture where it is placed, through the
// track's compositor or copied.
#include <mutex>
#include "common/threadobject.h"
#include "talun/envelope.h"
#include "talun/framerender.h"
#include "talun/project.h"
#include "talunk.h"
#include "videointernal.h"

namespace {

// One effect transform runs for one caller at a time: the preview's drawing
// thread and a render job may show the same chain at once.  A leaf lock,
// taken under the document lock.
std::mutex& applyLock()
{
    static std::mutex lock;
    return lock;
}

LONG dibHeight(const BITMAPINFOHEADER* h) { return h->biHeight < 0 ? -h->biHeight : h->biHeight; }

// A picture of another's type and size, kept per thread between frames.
class Scratch {
public:
    Scratch() = default;
    ~Scratch()
    {
        if (dib_)
            YqDibFree(dib_, 0);
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    BITMAPINFOHEADER* like(const BITMAPINFOHEADER* model)
    {
        return sized(YqGetPixelType(model), model->biWidth, dibHeight(model));
    }
    BITMAPINFOHEADER* sized(int type, LONG width, LONG height)
    {
        if (dib_ && (dib_->biWidth != width || dib_->biHeight != height || YqGetPixelType(dib_) != type)) {
            YqDibFree(dib_, 0);
            dib_ = nullptr;
        }
        if (!dib_ && (width <= 0 || height <= 0 || FAILED(YqDibAlloc(&dib_, type, width, height, nullptr, 0, 1))))
            dib_ = nullptr;
        return dib_;
    }

private:
    BITMAPINFOHEADER* dib_ = nullptr;
};

struct ThreadScratch {
    Scratch chain, a, b, overlay, composite;
};

// Null when the thread has none and none can be made.
ThreadScratch* scratchOfThread()
{
    static talun::ThreadObject<ThreadScratch> scratch;
    return scratch.get();
}

// The caller's scratch bitmap, or else the one kept per thread made like
// the destination; false without one.
bool scratchFor(Scratch ThreadScratch::*kept, const BITMAPINFOHEADER* dst, const BITMAPINFOHEADER*& scratch,
                void*& bits, const tYQDIBINFOEXT*& ext)
{
    if (!scratch) {
        ThreadScratch* own = scratchOfThread();
        scratch = own ? (own->*kept).like(dst) : nullptr;
        bits = scratch ? Video_DibBits(scratch) : nullptr;
        ext = nullptr;
    }
    return scratch && bits;
}

// A picture's extension: the given one, or one made for it carrying the
// caller's value.
tYQDIBINFOEXT extensionOf(const tYQDIBINFOEXT* given, const BITMAPINFOHEADER* dib, DWORD user)
{
    tYQDIBINFOEXT e{};
    if (given)
        e = *given;
    else
        YqInitDibInfoExtension(&e, dib, user, 0);
    return e;
}

double progressOf(NANOTIME time, NANOTIME start, NANOTIME length)
{
    if (length <= 0)
        return 0;
    const double p = (double)(time - start) / (double)length;
    if (!(p >= 0))
        return 0;
    return p > 1 ? 1 : p;
}

LONG chainCount(HYQLIST chain) { return chain ? chain->count : 0; }
tYQVIDEOFILTERCACHE* chainAt(HYQLIST chain, LONG i) { return reinterpret_cast<tYQVIDEOFILTERCACHE**>(chain->storage)[i]; }

DWORD low(NANOTIME t) { return (DWORD)((ULONGLONG)t & 0xFFFFFFFFu); }
LONG high(NANOTIME t) { return (LONG)((ULONGLONG)t >> 32); }

constexpr DWORD kSubPixel = 0x1000000;
constexpr LONG kUnits = 16384;
constexpr LONG kCompositeEnvelope = 29;

LONG floorUnits(LONG v) { return v >= 0 ? v / kUnits : -((-v + kUnits - 1) / kUnits); }
LONG ceilUnits(LONG v) { return -floorUnits(-v); }

bool placesInSubPixels(tYQVIDEOFILTERCACHE* fx)
{
    IUnknown* place = nullptr;
    if (!fx->transform || FAILED(fx->transform->QueryInterface(IID_IYqSubPixelPlacement, (void**)&place)) || !place)
        return false;
    place->Release();
    return true;
}

// How much of the picture above the track's compositor lets through at a
// time: the track's Composite envelope, fully without one.
double compositeAmount(YQTRACK* track, NANOTIME time)
{
    const tENVELOPE* e = EnvelopeSet_Find(&track->Envelopes, kCompositeEnvelope);
    return e ? Envelope_ValueAt(e, time, -1) : 1.0;
}

// The overlay event's picture at the frame, its own effects run over it,
// where it is placed in the frame.
HRESULT compositeOverlay(YQPROJECT* doc, YQTRACK* track, YQTRACKEVENT* overlay, LONGLONG frame, double rate,
                         NANOTIME time, const BITMAPINFOHEADER* dst, void* dstBits, const tYQDIBINFOEXT* dstExt,
                         const YQVIDEOEXTENSION* out, DWORD copyFlags)
{
    YQVIDEOEXTENSION media{};
    SIZE size{};
    Event_GetVideoFrameFormat(doc, overlay, nullptr, &media, &size);
    if (size.cx <= 0 || size.cy <= 0)
        size = SIZE{dst->biWidth, dibHeight(dst)};  // a generated event: the frame's size
    ThreadScratch* s = scratchOfThread();
    BITMAPINFOHEADER* picture = s ? s->overlay.sized(YqGetPixelType(dst), size.cx, size.cy) : nullptr;
    if (!picture)
        return E_OUTOFMEMORY;
    void* bits = Video_DibBits(picture);
    HRESULT hr = VideoRender_GetEventFrame(doc, overlay, frame, rate, picture, bits, nullptr, nullptr, nullptr, 0,
                                           copyFlags & ~kSubPixel, FALSE);
    if (FAILED(hr))
        return hr;  // the picture beneath stays
    VideoRender_ApplyEventEffects(doc, 0, overlay, nullptr, time, picture, bits, nullptr, 0, nullptr, nullptr,
                                  nullptr, copyFlags);
    RECT placed{};
    const bool sub = (copyFlags & kSubPixel) != 0;
    if (!VideoRender_PlacementRect(overlay, dst, out, picture, nullptr, &media, copyFlags, &placed)) {
        const LONG u = sub ? kUnits : 1;
        placed = RECT{0, 0, dst->biWidth * u, dibHeight(dst) * u};
    }
    return VideoRender_ApplyTrackCompositor(track, time, dst, dstBits, dstExt, &placed, picture, bits, nullptr,
                                            nullptr, nullptr, nullptr, copyFlags);
}

}  // namespace

HRESULT VideoRender_ApplyTrackCompositor(YQTRACK* track, NANOTIME time, const BITMAPINFOHEADER* dst, void* dstBits,
                                         const tYQDIBINFOEXT* dstExt, const RECT* rect, const BITMAPINFOHEADER* src,
                                         void* srcBits, const tYQDIBINFOEXT* srcExt, const BITMAPINFOHEADER* scratch,
                                         void* scratchBits, const tYQDIBINFOEXT* scratchExt, DWORD copyFlags)
{
    if (!dst || !dstBits || !src || !srcBits)
        return E_INVALIDARG;
    const bool sub = (copyFlags & kSubPixel) != 0;
    const LONG u = sub ? kUnits : 1;
    const LONG W = dst->biWidth, H = dibHeight(dst);
    RECT to = rect ? *rect : RECT{0, 0, W * u, H * u};
    HYQLIST chain = track && track->eMediaType == YQMT_VIDEO ? track->Video.hEffects[1] : nullptr;
    tYQVIDEOFILTERCACHE* fx = chainCount(chain) > 0 ? chainAt(chain, 0) : nullptr;
    if (!fx || !fx->transform) {
        // The source rectangle is given, so that a rectangle reaching past
        // the frame cuts the source with it.
        const RECT whole{0, 0, src->biWidth * u, dibHeight(src) * u};
        return YqDibCopy(dst, dstBits, &to, dstExt, src, srcBits, &whole, srcExt, copyFlags);
    }
    DWORD flags = copyFlags;
    bool subPixel = sub && placesInSubPixels(fx);
    if (sub && !subPixel) {
        // The whole pixels inside the rectangle.
        to = RECT{ceilUnits(to.left), ceilUnits(to.top), floorUnits(to.right), floorUnits(to.bottom)};
        flags &= ~kSubPixel;
    }
    const LONG su = subPixel ? kUnits : 1;
    const LONG srcH = dibHeight(src);
    RECT from{0, 0, src->biWidth * su, srcH * su};
    const BITMAPINFOHEADER* in = src;
    void* inBits = srcBits;
    const tYQDIBINFOEXT* inExt = srcExt;
    const bool reshape = (track->Video.fdwVideo & YQVF_REVERSE) || !subPixel;
    const LONG tw = (to.right - to.left) / su, th = (to.bottom - to.top) / su;
    if (tw <= 0 || th <= 0)
        return S_OK;
    const bool inside = to.left >= 0 && to.top >= 0 && to.right <= W * su && to.bottom <= H * su;
    if ((reshape && (tw != src->biWidth || th != srcH)) || !inside) {
        // The plug-in takes a picture of the rectangle's size: the source
        // scaled into the scratch first, as far as it lies in the frame and
        // fits the scratch.
        if (!scratchFor(&ThreadScratch::composite, dst, scratch, scratchBits, scratchExt))
            return E_OUTOFMEMORY;
        const LONG left = to.left / su, top = to.top / su;
        const LONG x0 = left > 0 ? left : 0, y0 = top > 0 ? top : 0;
        LONG x1 = left + tw < W ? left + tw : W, y1 = top + th < H ? top + th : H;
        if (x1 - x0 > scratch->biWidth)
            x1 = x0 + scratch->biWidth;
        if (y1 - y0 > dibHeight(scratch))
            y1 = y0 + dibHeight(scratch);
        if (x1 <= x0 || y1 <= y0)
            return S_OK;
        // The part of the source that maps onto [x0, x1) x [y0, y1).
        const double kx = (double)src->biWidth / tw, ky = (double)srcH / th;
        const RECT part{(LONG)((x0 - left) * kx * kUnits + 0.5), (LONG)((y0 - top) * ky * kUnits + 0.5),
                        (LONG)((x1 - left) * kx * kUnits + 0.5), (LONG)((y1 - top) * ky * kUnits + 0.5)};
        const RECT into{0, 0, (x1 - x0) * kUnits, (y1 - y0) * kUnits};
        HRESULT hr = YqDibCopy(scratch, scratchBits, &into, scratchExt, src, srcBits, &part, srcExt,
                               (flags & ~0xFFu) | kSubPixel | (copyFlags & 0xFFu));
        if (FAILED(hr))
            return hr;
        in = scratch;
        inBits = scratchBits;
        inExt = scratchExt;
        from = RECT{0, 0, (x1 - x0) * su, (y1 - y0) * su};
        to = RECT{x0 * su, y0 * su, x1 * su, y1 * su};
    }
    const tYQDIBINFOEXT de = extensionOf(dstExt, dst, 0), se = extensionOf(inExt, in, 0);
    std::lock_guard<std::mutex> guard(applyLock());
    return YqVideoPlugin_ApplyFilterAuto(dst, dstBits, &to, &de, low(time), high(time), in, inBits, &from, &se,
                                         low(time), high(time), fx, nullptr, compositeAmount(track, time), subPixel,
                                         0, 0, 0);
}

HRESULT VideoRender_ApplyEventEffects(YQPROJECT* doc, LONG, YQTRACKEVENT* event, HYQLIST chain, NANOTIME time,
                                      const BITMAPINFOHEADER* dst, void* dstBits, const tYQDIBINFOEXT* dstExt,
                                      DWORD user, const BITMAPINFOHEADER* scratch, void* scratchBits,
                                      const tYQDIBINFOEXT* scratchExt, DWORD copyFlags)
{
    if (!dst || !dstBits)
        return E_INVALIDARG;
    if (!chain)
        chain = event ? event->Video.hEffects : (doc ? Project_GetVideoFilterCache(doc) : nullptr);
    if (chainCount(chain) < 1 || !chainAt(chain, 0))
        return S_OK;
    NANOTIME start = 0, length = 0;
    double rate = 0;
    if (event) {
        start = event->ntStart;
        length = event->ntLength;
        rate = doc ? Event_GetVideoFrameFormat(doc, event, nullptr, nullptr, nullptr) : 0;
    } else if (doc) {
        length = Project_GetLength(doc);
        YQVIDEOEXTENSION vex{};
        Project_GetVideoFormat(doc, nullptr, &vex, nullptr);
        rate = vex.dFPS;
    }
    const double progress = progressOf(time, start, length);
    // The effects see the time of the frame the picture shows.
    const NANOTIME snapped =
        rate > 0 ? start + Video_TimeFromFrames(Video_FramesFromTime(time - start, rate), rate) : time;
    if (!scratchFor(&ThreadScratch::chain, dst, scratch, scratchBits, scratchExt))
        return E_OUTOFMEMORY;
    const tYQDIBINFOEXT de = extensionOf(dstExt, dst, user), se = extensionOf(scratchExt, scratch, user);
    const BOOL subPixel = (copyFlags & 0x1000000) != 0;
    std::lock_guard<std::mutex> guard(applyLock());
    bool inScratch = false;
    HRESULT hr = S_OK;
    for (LONG i = 0; i < chainCount(chain); ++i) {
        tYQVIDEOFILTERCACHE* fx = chainAt(chain, i);
        if (!fx)
            break;
        const BITMAPINFOHEADER* to = inScratch ? dst : scratch;
        void* toBits = inScratch ? dstBits : scratchBits;
        const tYQDIBINFOEXT* toExt = inScratch ? &de : &se;
        const BITMAPINFOHEADER* from = inScratch ? scratch : dst;
        void* fromBits = inScratch ? scratchBits : dstBits;
        const tYQDIBINFOEXT* fromExt = inScratch ? &se : &de;
        hr = YqVideoPlugin_ApplyFilterAuto(to, toBits, nullptr, toExt, low(snapped), high(snapped), from, fromBits,
                                           nullptr, fromExt, low(snapped), high(snapped), fx, nullptr, progress,
                                           subPixel, low(start), high(start), 0);
        if (FAILED(hr))
            break;  // the picture stays as the effects before made it
        inScratch = !inScratch;
    }
    if (inScratch)
        YqDibCopy(dst, dstBits, nullptr, &de, scratch, scratchBits, nullptr, &se, 3);
    return hr;
}

HRESULT VideoRender_ApplyTransition(YQTRACKEVENT* carrier, NANOTIME time, const BITMAPINFOHEADER* dst, void* dstBits,
                                    const tYQDIBINFOEXT* dstExt, const BITMAPINFOHEADER* a, void* aBits,
                                    const tYQDIBINFOEXT* aExt, const BITMAPINFOHEADER* b, void* bBits,
                                    const tYQDIBINFOEXT* bExt, DWORD copyFlags)
{
    if (!dst || !dstBits || !a || !aBits || !b || !bBits)
        return E_INVALIDARG;
    HYQLIST chain = carrier ? carrier->Video.hEffects : nullptr;
    tYQVIDEOFILTERCACHE* fx = chainCount(chain) > 0 ? chainAt(chain, 0) : nullptr;
    if (!fx || !fx->transform)
        return YqDibCopy(dst, dstBits, nullptr, dstExt, b, bBits, nullptr, bExt, copyFlags);
    double progress = progressOf(time, carrier->ntStart, carrier->ntLength);
    if (carrier->fdwState & YQES_BACKWARDS)
        progress = 1 - progress;
    if (carrier->Video.fdwVideo & YQVF_REVERSE) {
        const BITMAPINFOHEADER* h = a;
        a = b;
        b = h;
        void* bits = aBits;
        aBits = bBits;
        bBits = bits;
        const tYQDIBINFOEXT* e = aExt;
        aExt = bExt;
        bExt = e;
    }
    std::lock_guard<std::mutex> guard(applyLock());
    return YqVideoPlugin_ApplyTransition(dst, dstBits, nullptr, dstExt, low(time), high(time), a, aBits, nullptr, aExt,
                                         low(time), high(time), b, bBits, nullptr, bExt, low(time), high(time),
                                         fx->transform, nullptr, progress, nullptr, 0);
}

HRESULT VideoRender_ApplyFrameEffects(YQPROJECT* doc, YQTRACK* track, YQTRACKEVENT* base, YQTRACKEVENT* overlay,
                                      YQTRACKEVENT* carrier, LONGLONG frame, double rate,
                                      const BITMAPINFOHEADER* dst, void* dstBits, const tYQDIBINFOEXT* dstExt,
                                      const YQVIDEOEXTENSION* out, DWORD copyFlags)
{
    if (!doc || !dst || !dstBits || rate <= 0)
        return E_INVALIDARG;
    const NANOTIME time = Video_TimeFromFrames(frame, rate);
    HRESULT hr = S_OK;
    auto keep = [&hr](HRESULT t) {
        if (SUCCEEDED(hr))
            hr = t;
    };
    if (base)
        hr = VideoRender_ApplyEventEffects(doc, 0, base, nullptr, time, dst, dstBits, dstExt, 0, nullptr, nullptr,
                                           nullptr, copyFlags);
    if (base && carrier && overlay) {
        ThreadScratch* s = scratchOfThread();
        BITMAPINFOHEADER* a = s ? s->a.like(dst) : nullptr;
        BITMAPINFOHEADER* b = s ? s->b.like(dst) : nullptr;
        if (!a || !b)
            return E_OUTOFMEMORY;
        void* aBits = Video_DibBits(a);
        void* bBits = Video_DibBits(b);
        YqDibCopy(a, aBits, nullptr, nullptr, dst, dstBits, nullptr, dstExt, 3);
        VideoRender_GetEventFrame(doc, overlay, frame, rate, b, bBits, nullptr, nullptr, out, 0, copyFlags, TRUE);
        VideoRender_ApplyEventEffects(doc, 0, overlay, nullptr, time, b, bBits, nullptr, 0, nullptr, nullptr,
                                      nullptr, copyFlags);
        keep(VideoRender_ApplyTransition(carrier, time, dst, dstBits, dstExt, a, aBits, nullptr, b, bBits, nullptr,
                                         copyFlags));
    } else if (overlay) {
        // Without a transition the overlay stands over the base event (or
        // the background) where it is placed.
        keep(compositeOverlay(doc, track, overlay, frame, rate, time, dst, dstBits, dstExt, out, copyFlags));
    }
    if ((base || overlay) && track && track->eMediaType == YQMT_VIDEO && track->Video.hEffects[0])
        keep(VideoRender_ApplyEventEffects(doc, 0, nullptr, track->Video.hEffects[0], time, dst, dstBits, dstExt, 0,
                                           nullptr, nullptr, nullptr, copyFlags));
    if (HYQLIST final = Project_GetVideoFilterCache(doc))
        keep(VideoRender_ApplyEventEffects(doc, 0, nullptr, final, time, dst, dstBits, dstExt, 0, nullptr, nullptr,
                                           nullptr, copyFlags));
    return hr;
}

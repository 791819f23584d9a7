// framefx.cpp - effects in the frame path: an event's effect chain, the
// transition of a carrier between the base and the overlay event, the video
// track's chain and the project's output effects, run over a rendered
// picture through the kernel's video plug-in host.
#include <mutex>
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
        const int type = YqGetPixelType(model);
        if (dib_ && (dib_->biWidth != model->biWidth || dib_->biHeight != dibHeight(model) ||
                     YqGetPixelType(dib_) != type)) {
            YqDibFree(dib_, 0);
            dib_ = nullptr;
        }
        if (!dib_ && FAILED(YqDibAlloc(&dib_, type, model->biWidth, dibHeight(model), nullptr, 0, 1)))
            dib_ = nullptr;
        return dib_;
    }

private:
    BITMAPINFOHEADER* dib_ = nullptr;
};

struct ThreadScratch {
    Scratch chain, a, b;
};

ThreadScratch& scratchOfThread()
{
    thread_local ThreadScratch s;
    return s;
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

}  // namespace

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
    if (!scratch) {
        scratch = scratchOfThread().chain.like(dst);
        scratchBits = scratch ? Video_DibBits(scratch) : nullptr;
        scratchExt = nullptr;
    }
    if (!scratch || !scratchBits)
        return E_OUTOFMEMORY;
    // Pictures without an extension get one carrying the caller's value.
    tYQDIBINFOEXT de{}, se{};
    if (dstExt)
        de = *dstExt;
    else
        YqInitDibInfoExtension(&de, dst, user, 0);
    if (scratchExt)
        se = *scratchExt;
    else
        YqInitDibInfoExtension(&se, scratch, user, 0);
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
    if (base) {
        hr = VideoRender_ApplyEventEffects(doc, 0, base, nullptr, time, dst, dstBits, dstExt, 0, nullptr, nullptr,
                                           nullptr, copyFlags);
        if (carrier && overlay) {
            ThreadScratch& s = scratchOfThread();
            BITMAPINFOHEADER* a = s.a.like(dst);
            BITMAPINFOHEADER* b = s.b.like(dst);
            if (!a || !b)
                return E_OUTOFMEMORY;
            void* aBits = Video_DibBits(a);
            void* bBits = Video_DibBits(b);
            YqDibCopy(a, aBits, nullptr, nullptr, dst, dstBits, nullptr, dstExt, 3);
            VideoRender_GetEventFrame(doc, overlay, frame, rate, b, bBits, nullptr, nullptr, out, 0, copyFlags, TRUE);
            VideoRender_ApplyEventEffects(doc, 0, overlay, nullptr, time, b, bBits, nullptr, 0, nullptr, nullptr,
                                          nullptr, copyFlags);
            const HRESULT t = VideoRender_ApplyTransition(carrier, time, dst, dstBits, dstExt, a, aBits, nullptr, b,
                                                          bBits, nullptr, copyFlags);
            if (SUCCEEDED(hr))
                hr = t;
        }
        if (track && track->eMediaType == YQMT_VIDEO && track->Video.hEffects[0]) {
            const HRESULT t = VideoRender_ApplyEventEffects(doc, 0, nullptr, track->Video.hEffects[0], time, dst,
                                                            dstBits, dstExt, 0, nullptr, nullptr, nullptr, copyFlags);
            if (SUCCEEDED(hr))
                hr = t;
        }
    }
    if (HYQLIST final = Project_GetVideoFilterCache(doc)) {
        const HRESULT t = VideoRender_ApplyEventEffects(doc, 0, nullptr, final, time, dst, dstBits, dstExt, 0,
                                                        nullptr, nullptr, nullptr, copyFlags);
        if (SUCCEEDED(hr))
            hr = t;
    }
    return hr;
}

// pixelpointers.cpp - the pixel pointers of the DIB surfaces: the ARGB pair
// (4-byte samples, rows top-down) and the float pair (four floats a sample,
// rows in storage order), each over both pixel layouts of the surfaces.
#include <string.h>
#include "videohost.h"

namespace talunk::plugins {

namespace {

// Gives callers a movable read-write position over a DIB surface, in byte or float samples,
// converting whenever the surface stores the other kind. createPixelPointer picks the class from
// the requested interface id, and init then fills the shared PointerState from the surface. From
// there the Move calls set the position, and the pack and unpack calls work at it, converting or
// copying directly according to the surface's layout. The surface is not kept alive by its
// pointers, so it must outlive them.
inline float byteToFloat(BYTE v) { return (float)v * (1.0f / 255.0f); }
// Clamps to 0..255 and drops the fraction: 0.5 gives 127.5 and so 127, while 1.5 gives 255. The
// negated test also sends NaN to 0, which a plain "s <= 0" would let through to the cast.
inline BYTE floatToByte(float v)
{
    float s = v * 255.0f;
    if (!(s > 0.0f))
        return 0;
    if (s > 255.0f)
        return 255;
    return (BYTE)s;
}

// The count is in samples of four channels. Channels keep their order, so byte i always becomes
// float i.
void bytesToFloats(float* d, const BYTE* s, ULONG samples)
{
    for (ULONG i = 0; i < samples * 4; ++i)
        d[i] = byteToFloat(s[i]);
}
void floatsToBytes(BYTE* d, const float* s, ULONG samples)
{
    for (ULONG i = 0; i < samples * 4; ++i)
        d[i] = floatToByte(s[i]);
}

// What both families keep: the surface (not referenced), the row start, the
// position, the signed pitch and the place in the image.
struct PointerState {
    // Must be set by init before any other member is used, as floatLayout and nativeType go
    // through it.
    CYqDibSurface* surface = nullptr;
    BYTE* rowStart = nullptr;
    BYTE* pos = nullptr;
    // Bytes from one row to the next as the caller counts rows; negative when the image is walked
    // against storage order.
    LONG pitch = 0;
    LONG x = 0, y = 0;
    // Bytes per stored sample, 4 or 16. It follows the surface's layout, not the kind of sample
    // the caller sees.
    LONG bpp = 4;
    bool floatLayout() const { return surface->layout() == kLayoutFloat; }
    // Goes along the row only: y stays and nothing wraps at the row's end, so the caller has to
    // keep the position within the image.
    void move(LONG n) { pos += (LONG_PTR)n * bpp; x += n; }
    // The product is formed in signed pointer width, so a negative pitch steps backwards. With a
    // surface pitch of 400 and 50 rows, the ARGB pointer starts at byte 19600, and its row 2 lies
    // at 19600 - 800 = 18800.
    void moveToRow(ULONG row) { pos = rowStart + (LONG_PTR)(LONG)row * pitch; x = 0; y = (LONG)row; }
    void moveToXY(ULONG cx, ULONG cy)
    {
        pos = rowStart + (LONG_PTR)(LONG)cx * bpp + (LONG_PTR)(LONG)cy * pitch;
        x = (LONG)cx;
        y = (LONG)cy;
    }
    // Describes the memory as stored: the format is the surface's own, even when the pointer
    // converts, and first byte and pitch follow this pointer's row order.
    DXSAMPLEFORMATENUM nativeType(DXNATIVETYPEINFO* info) const
    {
        if (info) {
            info->pCurrentData = pos;
            info->pFirstByte = rowStart;
            info->lPitch = pitch;
            info->dwColorKey = 0;
        }
        return surface->sampleFormat();
    }
    // Works from the surface's header and bits, so it neither uses nor changes the current
    // position.
    void fill(const RECT* rect, float r, float g, float b, float a) const
    {
        YqDibSet(surface->header(), surface->bits(), rect, nullptr, r, g, b, a, 3);
    }
};

// A reference-counted object answering the read and read-write ids of its family.
template <class Iface>
class PointerBase : public Iface, public talun::GlobalObject {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // The read and the read-write id lead to the same object, so both share one position and
        // one reference count.
        if (!IsEqualIID(riid, IID_IUnknown) && !IsEqualIID(riid, readId()) && !IsEqualIID(riid, writeId()))
            return E_NOINTERFACE;
        *out = static_cast<Iface*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return (ULONG)InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The decremented value is kept in a local because the object may be gone by the time it
        // is returned.
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return (ULONG)n;
    }
    HRESULT STDMETHODCALLTYPE GetSurface(REFIID riid, void** out) override
    {
        return s_.surface->QueryInterface(riid, out);
    }
    DXSAMPLEFORMATENUM STDMETHODCALLTYPE GetNativeType(DXNATIVETYPEINFO* info) override { return s_.nativeType(info); }
    void STDMETHODCALLTYPE Move(LONG n) override { s_.move(n); }
    void STDMETHODCALLTYPE MoveToRow(ULONG row) override { s_.moveToRow(row); }
    void STDMETHODCALLTYPE MoveToXY(ULONG cx, ULONG cy) override { s_.moveToXY(cx, cy); }
    virtual ~PointerBase() = default;

    PointerState s_;

protected:
    virtual REFIID readId() const = 0;
    virtual REFIID writeId() const = 0;
    // Starts at one: that is the reference makePointer passes to its caller.
    LONG refs_ = 1;
};

// Presents the surface as 4-byte samples with row 0 at the top of the image. Byte surfaces are
// copied directly; float surfaces are converted in each call.
class ArgbPointer final : public PointerBase<IDXARGBReadWritePtr> {
public:
    ~ArgbPointer() override
    {
        if (runs_)
            GlobalFree(runs_);
    }
    bool init(CYqDibSurface* surface)
    {
        s_.surface = surface;
        s_.bpp = surface->layout() == kLayoutFloat ? 16 : 4;
        const LONG p = surface->pitch();
        // Row 0 is the last row in storage, and the negated pitch walks from there towards the
        // start of the bits.
        s_.rowStart = surface->bits() + (LONG_PTR)(surface->height() - 1) * p;
        s_.pitch = -p;
        s_.pos = s_.rowStart;
        // One entry per column, each a run of one sample: the type sits in the low two bits and
        // the length above them. If the allocation fails the pointer still works, and
        // MoveAndGetRunInfo then reports no runs.
        runs_ = (DXRUNINFO*)GlobalAlloc(GMEM_FIXED, sizeof(DXRUNINFO) * (SIZE_T)surface->width());
        if (runs_) {
            runCount_ = (ULONG)surface->width();
            for (ULONG i = 0; i < runCount_; ++i)
                runs_[i].Bitfields = DXRUNTYPE_TRANS | (1u << 2);
        }
        return true;
    }

    // Every row gets the same prepared array; the pixels are not examined. The array belongs to
    // this object and goes with it.
    ULONG STDMETHODCALLTYPE MoveAndGetRunInfo(ULONG row, const DXRUNINFO** info) override
    {
        s_.moveToRow(row);
        if (info)
            *info = runs_;
        return runCount_;
    }
    DXSAMPLE* STDMETHODCALLTYPE Unpack(DXSAMPLE* samples, ULONG count, BOOL move) override
    {
        // Without a buffer the caller gets the address of the current position itself; count and
        // move are then ignored.
        if (!samples)
            return (DXSAMPLE*)s_.pos;
        if (s_.floatLayout())
            floatsToBytes((BYTE*)samples, (const float*)s_.pos, count);
        else
            memcpy(samples, s_.pos, (SIZE_T)count * 4);
        if (move)
            s_.move((LONG)count);
        return samples;
    }
    DXPMSAMPLE* STDMETHODCALLTYPE UnpackPremult(DXPMSAMPLE* samples, ULONG count, BOOL move) override
    {
        return Unpack(samples, count, move);
    }
    void STDMETHODCALLTYPE UnpackRect(const DXPACKEDRECTDESC* d) override
    {
        if (!d || !d->pSamples)
            return;
        DXSAMPLE* out = d->pSamples;
        const LONG w = d->rect.right - d->rect.left;
        for (LONG row = d->rect.top; row < d->rect.bottom; ++row) {
            // Each row is addressed afresh, so Unpack need not move. The padding is counted in
            // samples: a width of 10 with a padding of 2 puts the rows 12 samples apart in the
            // buffer.
            s_.moveToXY((ULONG)d->rect.left, (ULONG)row);
            Unpack(out, (ULONG)w, FALSE);
            out += w + (LONG)d->lRowPadding;
        }
    }
    void STDMETHODCALLTYPE PackAndMove(const DXSAMPLE* samples, ULONG count) override
    {
        if (!samples)
            return;
        if (s_.floatLayout())
            bytesToFloats((float*)s_.pos, (const BYTE*)samples, count);
        else
            memcpy(s_.pos, samples, (SIZE_T)count * 4);
        s_.move((LONG)count);
    }
    void STDMETHODCALLTYPE PackPremultAndMove(const DXPMSAMPLE* samples, ULONG count) override
    {
        PackAndMove(samples, count);
    }
    void STDMETHODCALLTYPE PackRect(const DXPACKEDRECTDESC* d) override
    {
        if (!d || !d->pSamples)
            return;
        const DXSAMPLE* in = d->pSamples;
        const LONG w = d->rect.right - d->rect.left;
        for (LONG row = d->rect.top; row < d->rect.bottom; ++row) {
            // PackAndMove leaves the position at the end of the span just written, so every row
            // has to be positioned again.
            s_.moveToXY((ULONG)d->rect.left, (ULONG)row);
            PackAndMove(in, (ULONG)w);
            in += w + (LONG)d->lRowPadding;
        }
    }
    void STDMETHODCALLTYPE CopyAndMoveBoth(DXBASESAMPLE*, IDXARGBReadPtr* source, ULONG count, BOOL) override
    {
        if (!source)
            return;
        // With byte storage the source can write straight into this surface. Float storage needs
        // the detour below, one sample at a time through a local. Either way both pointers advance
        // by count.
        if (!s_.floatLayout()) {
            source->Unpack((DXSAMPLE*)s_.pos, count, TRUE);
            s_.move((LONG)count);
            return;
        }
        for (ULONG i = 0; i < count; ++i) {
            DXSAMPLE one;
            source->Unpack(&one, 1, TRUE);
            bytesToFloats((float*)s_.pos, (const BYTE*)&one, 1);
            s_.move(1);
        }
    }
    void STDMETHODCALLTYPE CopyRect(DXBASESAMPLE*, const RECT* dst, IDXARGBReadPtr* source, const POINT* origin,
                                    BOOL) override
    {
        if (s_.floatLayout() || !dst || !source)
            return;
        IDXSurface* other = nullptr;
        if (FAILED(source->GetSurface(IID_IDXSurface, (void**)&other)) || !other)
            return;
        DXBNDS b = {};
        HRESULT hr = other->GetBounds(&b);
        // Only the bounds are needed, so the reference is given back before the result is checked
        // and no exit can leak it.
        other->Release();
        if (FAILED(hr))
            return;
        const LONG ox = origin ? origin->x : 0, oy = origin ? origin->y : 0;
        LONG w = dst->right - dst->left, h = dst->bottom - dst->top;
        // What the source still has to the right of and below the origin. A 100 wide source read
        // from x = 30 leaves 70, so a 100 wide target at x = 10 on a 60 wide surface shrinks to 70
        // and then to 50.
        const LONG sw = b.u.D[0].Max - b.u.D[0].Min - ox, sh = b.u.D[1].Max - b.u.D[1].Min - oy;
        if (w > sw) w = sw;
        if (h > sh) h = sh;
        if (w > s_.surface->width() - dst->left) w = s_.surface->width() - dst->left;
        if (h > s_.surface->height() - dst->top) h = s_.surface->height() - dst->top;
        // Negative corners are refused outright, not clipped, and this must come before the casts
        // to ULONG below.
        if (w <= 0 || h <= 0 || dst->left < 0 || dst->top < 0 || ox < 0 || oy < 0)
            return;
        for (LONG row = 0; row < h; ++row) {
            // Both pointers are positioned for each row, so each applies its own pitch and row
            // order.
            source->MoveToXY((ULONG)ox, (ULONG)(oy + row));
            s_.moveToXY((ULONG)dst->left, (ULONG)(dst->top + row));
            source->Unpack((DXSAMPLE*)s_.pos, (ULONG)w, FALSE);
        }
    }
    void STDMETHODCALLTYPE FillAndMove(DXBASESAMPLE*, DXPMSAMPLE, ULONG, BOOL) override {}
    void STDMETHODCALLTYPE FillRect(const RECT* rect, DXPMSAMPLE v, BOOL) override
    {
        // The fill takes channels as 0..1 floats, so 255 becomes 1.0.
        s_.fill(rect, v.Red / 255.0f, v.Green / 255.0f, v.Blue / 255.0f, v.Alpha / 255.0f);
    }
    void STDMETHODCALLTYPE OverSample(const DXOVERSAMPLEDESC*) override {}
    void STDMETHODCALLTYPE OverArrayAndMove(DXBASESAMPLE*, const DXPMSAMPLE* samples, ULONG count) override
    {
        if (samples && !s_.floatLayout()) {
            BYTE* d = s_.pos;
            for (ULONG i = 0; i < count; ++i, d += 4) {
                const BYTE* sp = (const BYTE*)&samples[i];
                const int a = sp[3];
                // Mixes towards the source by alpha: 200 over 100 at alpha 128 gives 100 + 100 *
                // 128 / 256 = 150. The arithmetic is in int because the difference can be
                // negative. The destination's own alpha byte is left as it is.
                for (int c = 0; c < 3; ++c)
                    d[c] = (BYTE)(d[c] + ((int)sp[c] - (int)d[c]) * a / 256);
            }
        }
        s_.move((LONG)count);
    }

protected:
    REFIID readId() const override { return IID_IDXARGBReadPtr; }
    REFIID writeId() const override { return IID_IDXARGBReadWritePtr; }

private:
    // Owned here and freed in the destructor; null when the allocation failed.
    DXRUNINFO* runs_ = nullptr;
    ULONG runCount_ = 0;
};

// Presents the surface as four floats a sample. Float surfaces are copied directly; byte surfaces
// are converted in each call.
class FloatPointer final : public PointerBase<IYqFloatReadWritePtr> {
public:
    bool init(CYqDibSurface* surface)
    {
        s_.surface = surface;
        s_.bpp = surface->layout() == kLayoutFloat ? 16 : 4;
        // Row 0 is the first row in storage. On a surface of 50 rows that is the row the ARGB
        // pointer calls 49, so row numbers cannot be passed between the two kinds unchanged.
        s_.rowStart = surface->bits();
        s_.pitch = surface->pitch();
        s_.pos = s_.rowStart;
        run_.Bitfields = DXRUNTYPE_UNKNOWN | (1u << 2);
        return true;
    }
    ULONG STDMETHODCALLTYPE MoveAndGetRunInfo(ULONG, const DXRUNINFO** info) override
    {
        if (!info)
            return (ULONG)E_POINTER;
        *info = &run_;
        s_.move(1);
        return 0;
    }
    YQRGBAFLOAT* STDMETHODCALLTYPE Unpack(YQRGBAFLOAT* samples, ULONG count, BOOL move) override
    {
        if (!samples)
            return (YQRGBAFLOAT*)s_.pos;
        // A sample takes 16 bytes in the caller's buffer under either layout; only the amount read
        // from the surface differs.
        if (s_.floatLayout())
            memcpy(samples, s_.pos, (SIZE_T)count * 16);
        else
            bytesToFloats((float*)samples, s_.pos, count);
        if (move)
            s_.move((LONG)count);
        return samples;
    }
    YQRGBAFLOAT* STDMETHODCALLTYPE UnpackPremult(YQRGBAFLOAT* samples, ULONG count, BOOL move) override
    {
        return Unpack(samples, count, move);
    }
    void STDMETHODCALLTYPE UnpackRect(const DXPACKEDRECTDESC* d) override
    {
        if (!d || !d->pSamples)
            return;
        // The descriptor's sample pointer is typed for 4-byte samples, but here it must lead to
        // room for 16 bytes a sample.
        YQRGBAFLOAT* out = (YQRGBAFLOAT*)d->pSamples;
        const LONG w = d->rect.right - d->rect.left;
        for (LONG row = d->rect.top; row < d->rect.bottom; ++row) {
            s_.moveToXY((ULONG)d->rect.left, (ULONG)row);
            Unpack(out, (ULONG)w, FALSE);
            out += w;
        }
    }
    void STDMETHODCALLTYPE PackAndMove(const YQRGBAFLOAT* samples, ULONG count) override
    {
        if (!samples)
            return;
        if (s_.floatLayout())
            memcpy(s_.pos, samples, (SIZE_T)count * 16);
        else
            floatsToBytes(s_.pos, (const float*)samples, count);
        s_.move((LONG)count);
    }
    void STDMETHODCALLTYPE PackPremultAndMove(const YQRGBAFLOAT* samples, ULONG count) override
    {
        PackAndMove(samples, count);
    }
    void STDMETHODCALLTYPE PackRect(const DXPACKEDRECTDESC*) override {}
    void STDMETHODCALLTYPE CopyAndMoveBoth(YQRGBAFLOAT*, IYqFloatReadPtr*, ULONG, BOOL) override {}
    void STDMETHODCALLTYPE CopyRect(YQRGBAFLOAT*, const RECT*, IYqFloatReadPtr*, const POINT*, BOOL) override {}
    void STDMETHODCALLTYPE FillAndMove(YQRGBAFLOAT*, YQRGBAFLOAT, ULONG, BOOL) override {}
    // The channels are floats already and go to the fill unscaled, unlike in the ARGB pointer.
    void STDMETHODCALLTYPE FillRect(const RECT* rect, YQRGBAFLOAT v, BOOL) override { s_.fill(rect, v.r, v.g, v.b, v.a); }
    void STDMETHODCALLTYPE OverSample(const DXOVERSAMPLEDESC*) override {}
    void STDMETHODCALLTYPE OverArrayAndMove(YQRGBAFLOAT*, const YQRGBAFLOAT*, ULONG) override {}

protected:
    REFIID readId() const override { return IID_IYqFloatReadPtr; }
    REFIID writeId() const override { return IID_IYqFloatReadWritePtr; }

private:
    DXRUNINFO run_ = {};
};

// Creates the object, binds it to the surface and hands its first reference to the caller, with no
// further AddRef. The non-throwing new lets a lack of memory come back as E_OUTOFMEMORY.
template <class P>
HRESULT makePointer(CYqDibSurface* surface, void** out)
{
    P* p = new (std::nothrow) P();
    if (!p)
        return E_OUTOFMEMORY;
    p->init(surface);
    *out = static_cast<IUnknown*>(p);
    return S_OK;
}

}  // namespace

HRESULT createPixelPointer(CYqDibSurface* surface, REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!surface || !surface->header())
        return E_POINTER;
    // The id alone chooses the class. The surface's layout plays no part, because both classes
    // handle both layouts.
    if (IsEqualIID(riid, IID_IDXARGBReadPtr) || IsEqualIID(riid, IID_IDXARGBReadWritePtr))
        return makePointer<ArgbPointer>(surface, out);
    if (IsEqualIID(riid, IID_IYqFloatReadPtr) || IsEqualIID(riid, IID_IYqFloatReadWritePtr))
        return makePointer<FloatPointer>(surface, out);
    return E_NOINTERFACE;
}

}  // namespace talunk::plugins

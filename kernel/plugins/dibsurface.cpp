// dibsurface.cpp - the DIB surface of hosted video plug-ins: a packed DIB,
// or a rectangle of one, presented as an image surface in 32-bit ARGB or
// 128-bit float ARGB, with a working copy when the DIB has another pixel
// type, and the frame description that plug-ins read.
#include <string.h>
#include "videohost.h"
#include "../image/dibshape.h"

namespace talunk::plugins {

namespace {

// Four channels of 4 bytes each make 16 for the float layout, and four of one byte make 4 for
// ARGB.
LONG bytesPerPixel(int layout) { return layout == kLayoutFloat ? 16 : 4; }

// The first byte after the colour table of a packed DIB.
BYTE* bitsAfterColours(const BITMAPINFOHEADER* h)
{
    DWORD entries = h->biClrUsed;
    // A 40-byte header followed by three 4-byte colour masks ends at byte 52.
    if (h->biCompression == BI_BITFIELDS)
        return (BYTE*)h + 52;
    // A biClrUsed of 0 means a full table at these depths: 8 bits give 256 entries, so with a
    // 40-byte header the pixels start at 40 + 256 * 4 = 1064.
    if (h->biCompression == BI_RGB && entries == 0 && h->biBitCount >= 1 && h->biBitCount <= 8)
        entries = 1u << h->biBitCount;
    return (BYTE*)h + h->biSize + (SIZE_T)entries * 4;
}

// Zeroes the description except for the fields whose neutral value is not 0, such as a pixel
// aspect of 1.0.
void resetDescription(tYQVIDEOFRAMEDESC* d)
{
    memset(d, 0, sizeof *d);
    d->pixelAspect = 1.0;
    d->alphaType = 1;
    d->matte[3] = 1.0;
    d->color[3] = 1.0;
}

}  // namespace

// Wraps a caller's DIB, or the part inside rect. Unless attach has to convert, the surface refers
// to the caller's pixels, and without rect to its header too, so both must stay valid as long as
// the surface. On failure out is null.
HRESULT CYqDibSurface::create(const BITMAPINFOHEADER* header, void* bits, const RECT* rect, const tYQDIBINFOEXT* ext,
                              bool floatLayout, CYqDibSurface** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!header)
        return E_POINTER;
    CYqDibSurface* s = new (std::nothrow) CYqDibSurface();
    if (!s)
        return E_OUTOFMEMORY;
    // The count starts at 1 for the caller. On failure Release then drops it to 0 and also frees a
    // DIB that attach may already have allocated.
    s->refs_ = 1;
    resetDescription(&s->desc_);
    HRESULT hr = s->attach(header, bits, rect, ext, floatLayout);
    if (FAILED(hr)) {
        s->Release();
        return hr;
    }
    *out = s;
    return S_OK;
}

// Makes a surface with its own DIB, sized by the extent of the first two dimensions of bounds: a
// Min of 10 and a Max of 110 give 100 pixels. Formats other than the two listed return E_NOTIMPL.
HRESULT CYqDibSurface::createEmpty(const DXBNDS* bounds, const GUID* format, CYqDibSurface** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!bounds || !format)
        return E_POINTER;
    int layout;
    if (IsEqualGUID(*format, YQ_PIXELFORMAT_ARGB32))
        layout = kLayoutArgb;
    else if (IsEqualGUID(*format, YQ_PIXELFORMAT_ARGBFLOAT))
        layout = kLayoutFloat;
    else
        return E_NOTIMPL;
    const LONG w = bounds->u.D[0].Max - bounds->u.D[0].Min;
    const LONG h = bounds->u.D[1].Max - bounds->u.D[1].Min;
    CYqDibSurface* s = new (std::nothrow) CYqDibSurface();
    if (!s)
        return E_OUTOFMEMORY;
    s->refs_ = 1;
    resetDescription(&s->desc_);
    HRESULT hr = s->allocate(w, h, layout);
    if (FAILED(hr)) {
        s->Release();
        return hr;
    }
    // allocate has set bounds that start at 0, so the caller's are stored after it to keep their
    // origin.
    s->bounds_ = *bounds;
    *out = s;
    return S_OK;
}

// Gives the surface a DIB of its own, which Release frees, and bounds from 0 to w and 0 to h with
// a depth and time extent of 1.
HRESULT CYqDibSurface::allocate(LONG w, LONG h, int layout)
{
    if (w <= 0 || h <= 0)
        return E_INVALIDARG;
    BITMAPINFOHEADER* dib = nullptr;
    HRESULT hr = YqDibAlloc(&dib, layout, w, h, nullptr, 0, 1);
    if (FAILED(hr))
        return hr;
    header_ = dib;
    bits_ = bitsAfterColours(dib);
    ownsDib_ = true;
    layout_ = layout;
    sampleFormat_ = layout == kLayoutArgb ? kSampleArgb : 0;
    bounds_ = {};
    bounds_.eType = DXBT_DISCRETE;
    bounds_.u.D[0].Max = w;
    bounds_.u.D[1].Max = h;
    bounds_.u.D[2].Max = 1;
    bounds_.u.D[3].Max = 1;
    return S_OK;
}

// Decides between sharing the caller's pixels and converting them. An ARGB surface shares 32-bit
// RGB and RGBA DIBs, a float surface only DIBs that already have the float layout. Anything else
// of a known pixel type is copied into a DIB allocated for the purpose, so later drawing does not
// reach the caller's picture.
HRESULT CYqDibSurface::attach(const BITMAPINFOHEADER* h, void* b, const RECT* r, const tYQDIBINFOEXT* x,
                              bool floatLayout)
{
    if (x) {
        extCopy_ = *x;
        ext_ = &extCopy_;
    }
    // Top-down and empty images are not addressed: rows and rectangles
    // would be found outside them.
    if (h->biWidth <= 0 || h->biHeight <= 0)
        return E_INVALIDARG;
    const int type = YqGetPixelType(h);
    // The rectangle must be non-empty and lie wholly inside the image, because the address
    // computed from it below is not checked again.
    if (r && (r->left < 0 || r->top < 0 || r->right > h->biWidth || r->bottom > h->biHeight || r->left >= r->right ||
              r->top >= r->bottom))
        return E_INVALIDARG;
    const LONG w = r ? r->right - r->left : h->biWidth;
    const LONG ht = r ? r->bottom - r->top : h->biHeight;
    const bool copy = floatLayout ? type != kLayoutFloat : (type != YQPIXEL_RGB32 && type != YQPIXEL_RGBA32);
    if (copy) {
        if (type == 0)
            return E_INVALIDARG;
        HRESULT hr = allocate(w, ht, floatLayout ? kLayoutFloat : kLayoutArgb);
        if (FAILED(hr))
            return hr;
        // The caller's pitch is that of its own picture, not of the copy.
        extCopy_.lPitch = 0;
        return YqDibCopy(header_, bits_, nullptr, nullptr, h, b, r, x, 3);
    }
    layout_ = floatLayout ? kLayoutFloat : kLayoutArgb;
    sampleFormat_ = floatLayout ? 0 : kSampleArgb;
    bounds_ = {};
    bounds_.eType = DXBT_DISCRETE;
    bounds_.u.D[0].Max = w;
    bounds_.u.D[1].Max = ht;
    bounds_.u.D[2].Max = 1;
    bounds_.u.D[3].Max = 1;
    header_ = h;
    bits_ = b ? (BYTE*)b : bitsAfterColours(h);
    ownsDib_ = false;
    if (r) {
        // A cut-out keeps the row distance of the whole picture. Its narrower header would give a
        // smaller one, so the pitch is stored in the extension, where pitch() looks first.
        const LONG p = (x && x->lPitch) ? x->lPitch : image::headerPitch(h);
        if (p < 0)
            return E_INVALIDARG;
        extCopy_.lPitch = p;
        ext_ = &extCopy_;
        // Rows are stored bottom-up, so the cut-out's first row is the one at its bottom edge. For
        // a height of 100, a bottom of 30, a left of 5, a pitch of 400 and 4 bytes per pixel the
        // offset is 70 * 400 + 5 * 4 = 28020.
        bits_ += (LONG_PTR)(h->biHeight - r->bottom) * p + (LONG_PTR)r->left * bytesPerPixel(layout_);
        // The copy describes the cut-out and leaves the caller's header unchanged. It holds no
        // colour table, so the pixels have to be reached through bits_.
        headerCopy_ = *h;
        headerCopy_.biSize = sizeof(BITMAPINFOHEADER);
        headerCopy_.biWidth = w;
        headerCopy_.biHeight = ht;
        header_ = &headerCopy_;
    }
    return S_OK;
}

// An explicit pitch in the extension wins over the one computed from the header. Without a header
// the result is 0.
LONG CYqDibSurface::pitch() const
{
    if (ext_ && ext_->lPitch)
        return ext_->lPitch;
    return header_ ? image::headerPitch(header_) : 0;
}

HRESULT CYqDibSurface::QueryInterface(REFIID riid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // IUnknown is answered with the IDXSurface pointer, so that a caller comparing identities gets
    // the same address each time.
    if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDXSurface))
        *out = static_cast<IDXSurface*>(this);
    else if (IsEqualIID(riid, IID_IYqDibSurface))
        *out = static_cast<IYqDibSurface*>(this);
    else
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG CYqDibSurface::Release()
{
    LONG n = InterlockedDecrement(&refs_);
    if (n == 0) {
        // Only a DIB from allocate belongs to the surface; a shared one is left to the caller.
        if (ownsDib_)
            YqDibFree(const_cast<BITMAPINFOHEADER*>(header_), 0);
        delete this;
    }
    return (ULONG)n;
}

// Either output may be null if the caller does not need it.
HRESULT CYqDibSurface::GetPixelFormat(GUID* format, DXSAMPLEFORMATENUM* sampleFormat)
{
    const GUID* id;
    if (layout_ == kLayoutFloat)
        id = &YQ_PIXELFORMAT_ARGBFLOAT;
    else if (layout_ == kLayoutArgb)
        id = &YQ_PIXELFORMAT_ARGB32;
    else
        return E_NOTIMPL;
    if (format)
        *format = *id;
    if (sampleFormat)
        *sampleFormat = sampleFormat_;
    return S_OK;
}

HRESULT CYqDibSurface::GetBounds(DXBNDS* bounds)
{
    if (!header_ || !bounds)
        return E_POINTER;
    *bounds = bounds_;
    return S_OK;
}

// The bounds and flags are ignored: the pointer object is created for the surface as a whole.
HRESULT CYqDibSurface::LockSurface(const DXBNDS*, ULONG, DWORD, REFIID riid, void** pointer, ULONG*)
{
    return createPixelPointer(this, riid, pointer);
}

HRESULT CYqDibSurface::GetDescription(void* destination, DWORD bytes)
{
    if (!destination)
        return E_POINTER;
    // The size is clamped to the structure, so a caller with a shorter one gets just its leading
    // fields, and for a larger one the remaining bytes stay untouched.
    memcpy(destination, &desc_, bytes < sizeof desc_ ? bytes : sizeof desc_);
    return S_OK;
}

// A null source restores the reset values. A source shorter than the structure replaces the
// leading fields and leaves the others as they were.
HRESULT CYqDibSurface::SetDescription(const void* source, DWORD bytes)
{
    if (!source)
        resetDescription(&desc_);
    else
        memcpy(&desc_, source, bytes < sizeof desc_ ? bytes : sizeof desc_);
    return S_OK;
}

void CYqDibSurface::describeFrame(const tYQDIBINFOEXT* ext, LONGLONG time)
{
    // The caller value of an info extension is 32 bits wide: on a 64-bit
    // system it cannot point to a video extension, so the fields taken from
    // one keep their reset values.
    resetDescription(&desc_);
    if (ext)
        desc_.extReserved = (LONG)ext->dwReserved;
    desc_.time = time;
}

}  // namespace talunk::plugins

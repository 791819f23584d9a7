// rawwalk.h - the row walks of the raw-buffer operations: both images
// clipped by the preparers, then every row of the region visited once.
// Internal to the image code.
#pragma once
#include "talunk/subpixel.h"

namespace talunk::image {

// Bytes of one pixel: 4, or 16 for every other pixel size (floats).
inline int rawPixelBytes(int size) { return size == 4 ? 4 : 16; }

// The region of a two-image operation after clipping.
struct RawPair {
    LONG w = 0, h = 0;
    BYTE* d = nullptr;        // first pixel of the destination region
    const BYTE* s = nullptr;  // first pixel of the source region
    LONG ds = 0, ss = 0;      // strides
    bool empty() const { return w <= 0 || h <= 0; }
};

inline HRESULT prepareRawPair(RawPair& p, BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                              const RECT* sb, LONG ss, const RECT* sr, int pixelBytes)
{
    BYTE* sp = nullptr;
    BYTE* dp = nullptr;
    HRESULT hr = YqDibPrepareCopy(&p.w, &p.h, &sp, &dp, d, db, ds, dr, (BYTE*)s, sb, ss, sr, pixelBytes);
    p.d = dp;
    p.s = sp;
    p.ds = ds;
    p.ss = ss;
    if (FAILED(hr))
        p.w = p.h = 0;
    return hr;
}

// The region of a one-image operation (or of one side prepared alone).
struct RawOne {
    LONG w = 0, h = 0;
    BYTE* p = nullptr;
    LONG stride = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    BYTE* row(LONG y) const { return p + (LONG_PTR)y * stride; }
};

inline HRESULT prepareRawOne(RawOne& o, BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect,
                             int pixelBytes)
{
    o.stride = stride;
    HRESULT hr = YqDibPrepareSet(&o.w, &o.h, &o.p, bits, bounds, stride, rect, pixelBytes);
    if (FAILED(hr))
        o.w = o.h = 0;
    return hr;
}

// Two-image walk: row(destination row, source row, width) for every row.
template <class Row>
HRESULT walkTwo(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s, const RECT* sb, LONG ss,
                const RECT* sr, int pixelBytes, Row row)
{
    RawPair p;
    HRESULT hr = prepareRawPair(p, d, db, ds, dr, s, sb, ss, sr, pixelBytes);
    if (FAILED(hr))
        return hr;
    if (p.empty())
        return S_OK;
    BYTE* dp = p.d;
    const BYTE* sp = p.s;
    for (LONG y = 0; y < p.h; ++y, dp += ds, sp += ss)
        row(dp, sp, p.w);
    return S_OK;
}

// One-image walk: row(row, width) for every row.
template <class Row>
HRESULT walkOne(BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect, int pixelBytes, Row row)
{
    RawOne o;
    HRESULT hr = prepareRawOne(o, bits, bounds, stride, rect, pixelBytes);
    if (FAILED(hr))
        return hr;
    for (LONG y = 0; y < o.h && o.w > 0; ++y)
        row(o.row(y), o.w);
    return S_OK;
}

// A double as a byte: x 255 clamped to 0..255 and truncated (NaN gives 0).
inline int unitToByte(double v)
{
    v *= 255.0;
    if (!(v > 0.0))
        return 0;
    return v >= 255.0 ? 255 : (int)v;
}

// A float clamped to 0..1 (NaN gives 0).
inline float clampUnit(float v)
{
    if (!(v > 0.0f))
        return 0.0f;
    return v > 1.0f ? 1.0f : v;
}

inline int clampByte(LONGLONG v) { return v < 0 ? 0 : v > 255 ? 255 : (int)v; }

}  // namespace talunk::image

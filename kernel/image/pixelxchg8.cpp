// pixelxchg8.cpp - fetch, store and sampling handlers of the 8-bit channel
// path (types 24, 27, 28, 29): pixels stay four bytes blue, green, red, alpha.
#include <string.h>
#include "xchgsel.h"

namespace talunk::image {
namespace {

template <int T> constexpr int bytesOf() { return T == 24 ? 1 : T == 27 ? 3 : 4; }

template <int T>
inline void read8(const BYTE* p, const RGBQUAD* pal, BYTE o[4])
{
    if constexpr (T == 24) {
        memcpy(o, &pal[*p], 4);
        o[3] = 255;
    } else if constexpr (T == 27) {
        o[0] = p[0]; o[1] = p[1]; o[2] = p[2]; o[3] = 255;
    } else {
        memcpy(o, p, 4);
    }
}

template <int T>
inline void write8(BYTE* p, const BYTE* inv, const BYTE s[4])
{
    // The inverse map is indexed by 15 bits with red on top, so it needs 32768 entries. Blue 255,
    // green 128, red 8 give (1 << 10) | (16 << 5) | 31 = 1567.
    if constexpr (T == 24) {
        *p = inv[((s[2] >> 3) << 10) | ((s[1] >> 3) << 5) | (s[0] >> 3)];
    } else if constexpr (T == 27) {
        p[0] = s[0]; p[1] = s[1]; p[2] = s[2];
    } else {
        memcpy(p, s, 4);
    }
}

template <int T>
void YQAPI fetch1(tYQDIBXCHGPARAMS* r)
{
    // pixA is eight bytes wide and read8 fills only the first four; clearing keeps an earlier
    // pixel out of the rest.
    memset(&r->pixA, 0, 8);
    read8<T>(r->pbSrc, r->pSrcColors, bytes(r->pixA));
    r->pbSrc += bytesOf<T>();
}

template <int T>
void YQAPI fetch4(tYQDIBXCHGPARAMS* r)
{
    tYQPIXEL64* o = slots(r);
    for (int i = 0; i < 4; ++i) {
        memset(&o[i], 0, 8);
        read8<T>(r->pbSrc, r->pSrcColors, bytes(o[i]));
        r->pbSrc += bytesOf<T>();
    }
}

template <int T>
void YQAPI store1(tYQDIBXCHGPARAMS* r)
{
    write8<T>(r->pbDst, r->pInverseMap, bytes(r->pixA));
    r->pbDst += bytesOf<T>();
}

template <int T>
void YQAPI store4(tYQDIBXCHGPARAMS* r)
{
    tYQPIXEL64* s = slots(r);
    for (int i = 0; i < 4; ++i) {
        write8<T>(r->pbDst, r->pInverseMap, bytes(s[i]));
        r->pbDst += bytesOf<T>();
    }
}

// Fills q with left and right of the cursor's row, then of the next row. The cursor stays put, and
// all four pixels must be readable even where their weight is zero.
template <int T>
inline void quadSamples(const tYQDIBXCHGPARAMS* r, BYTE q[4][4])
{
    const BYTE* p = r->pbSrc;
    read8<T>(p, r->pSrcColors, q[0]);
    read8<T>(p + bytesOf<T>(), r->pSrcColors, q[1]);
    read8<T>(p + r->nSrcRowStep, r->pSrcColors, q[2]);
    read8<T>(p + r->nSrcRowStep + bytesOf<T>(), r->pSrcColors, q[3]);
}

template <int T>
void YQAPI bilinear8(tYQDIBXCHGPARAMS* r)
{
    BYTE q[4][4];
    quadSamples<T>(r, q);
    const LONG x = r->nFracX, y = r->nFracY;
    // Fractions run 0..16384, with 16384 as one. Each weight is truncated separately, so their sum
    // can fall short: x = y = 1 gives 16382, 0, 0, 0, and four samples of 255 blend to 254.
    unsigned w0 = (unsigned)(((16384 - x) * (16384 - y)) / 16384), w1 = (unsigned)((x * (16384 - y)) / 16384);
    unsigned w2 = (unsigned)(((16384 - x) * y) / 16384), w3 = (unsigned)((x * y) / 16384);
    BYTE* o = bytes(r->pixA);
    for (int k = 0; k < 4; ++k)
        o[k] = (BYTE)((w0 * q[0][k] + w1 * q[1][k] + w2 * q[2][k] + w3 * q[3][k]) >> 14);
    // Puts back the opacity that the truncated weights may have lowered to 254.
    if (T == 24 || T == 27)
        o[3] = 255;
    memset(o + 4, 0, 4);
}

template <int T>
void YQAPI vertical8(tYQDIBXCHGPARAMS* r)
{
    BYTE a[4], b[4];
    read8<T>(r->pbSrc, r->pSrcColors, a);
    read8<T>(r->pbSrc + r->nSrcRowStep, r->pSrcColors, b);
    // These two weights add up to exactly 16384, so equal samples keep their value. a = 100, b =
    // 200, y = 4096 give (100 x 12288 + 200 x 4096) / 16384 = 125.
    const unsigned y = (unsigned)r->nFracY;
    BYTE* o = bytes(r->pixA);
    for (int k = 0; k < 4; ++k)
        o[k] = (BYTE)((a[k] * (16384 - y) + b[k] * y) / 16384);
    if (T == 24 || T == 27)
        o[3] = 255;
    memset(o + 4, 0, 4);
}

template <int T>
void YQAPI quad8(tYQDIBXCHGPARAMS* r)
{
    BYTE q[4][4];
    quadSamples<T>(r, q);
    tYQPIXEL64* o = slots(r);
    for (int i = 0; i < 4; ++i) {
        memset(&o[i], 0, 8);
        memcpy(bytes(o[i]), q[i], 4);
    }
    if (T != 24)
        r->pbSrc += r->nSrcRowStep;
}

// Average of the whole 24-bit pixels inside the area (nFracX, nFracY) with
// extent (nAreaWidth, nAreaHeight) from the cursor.  nSrcRowStep is the
// byte offset between rows here as in every other fetch: a padded 24-bit
// row cannot be stepped in whole pixels.
void YQAPI area27(tYQDIBXCHGPARAMS* r)
{
    const LONG X = r->nFracX, Y = r->nFracY;
    // The start rounds up and the end rounds down, so partly covered pixels drop out: X = 8192
    // with width 40960 gives c0 = 1, c1 = 3, that is columns 1 and 2. The 64-bit sum keeps start
    // plus extent from overflowing.
    const LONG c0 = (X + 16383) / 16384, c1 = (LONG)(((LONGLONG)X + r->nAreaWidth) / 16384);
    const LONG r0 = (Y + 16383) / 16384, r1 = (LONG)(((LONGLONG)Y + r->nAreaHeight) / 16384);
    memset(&r->pixA, 0, 8);
    // With no whole pixel inside, as for X = 1 and width 16384 (c0 = c1 = 1), pixA stays zero and
    // the division by n is never reached.
    if (c1 <= c0 || r1 <= r0)
        return;
    unsigned sum[3] = {0, 0, 0};
    for (LONG y = r0; y < r1; ++y) {
        const BYTE* row = r->pbSrc + (LONG_PTR)y * r->nSrcRowStep;
        for (LONG x = c0; x < c1; ++x)
            for (int k = 0; k < 3; ++k)
                sum[k] += row[3 * x + k];
    }
    unsigned n = (unsigned)((c1 - c0) * (r1 - r0));
    BYTE* o = bytes(r->pixA);
    for (int k = 0; k < 3; ++k)
        o[k] = (BYTE)(sum[k] / n);
}

// Without precise, the three sampling slots fall back to fetch1, which takes the pixel at the
// cursor and steps past it; quad is the same in both modes.
template <int T>
void fill8(bool precise, FetchSlots& f, StoreSlots& s)
{
    f.fetch = fetch1<T>;
    f.fetch4 = fetch4<T>;
    f.bilinear = precise ? bilinear8<T> : fetch1<T>;
    f.area = precise ? (T == 27 ? area27 : bilinear8<T>) : fetch1<T>;
    f.vertical = precise ? vertical8<T> : fetch1<T>;
    f.quad = quad8<T>;
    s.store = store1<T>;
    s.store4 = store4<T>;
}

}  // namespace

bool select8(int type, bool precise, FetchSlots& f, StoreSlots& s)
{
    switch (type) {
    case 24: fill8<24>(precise, f, s); return true;
    case 27: fill8<27>(precise, f, s); return true;
    case 28: case 29: fill8<29>(precise, f, s); return true;
    // Overwriting both sets leaves no handler of an earlier type behind.
    default: f = FetchSlots(); s = StoreSlots(); return false;
    }
}

}  // namespace talunk::image

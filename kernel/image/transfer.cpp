// transfer.cpp - transfer curves between video code values and linear
// light on float bitmaps, and gamma correction through look-up tables.
#include <math.h>
#include <string.h>
#include "talunk/dibcopy.h"
#include "talunk/pixelxchg.h"
#include "talunk/transfer.h"
#include "dibshape.h"

using namespace talunk::image;

namespace {

// A power of a value that may lie below 0: the curves are defined on 0..1,
// and a negative base gives 0 instead of an undefined result.
inline double power(double x, double e) { return x > 0 ? pow(x, e) : x == 0 ? pow(0.0, e) : 0.0; }

// A gamma of 0 stands for exponent 1, which avoids a division by zero. Curve 5 uses this exponent
// in both directions, so a pass with gamma 2 is undone by one with gamma 0.5.
inline double exponentOf(double gamma) { return gamma == 0 ? 1.0 : 1.0 / gamma; }

// Code value to linear light. Curves 2 and 3 are straight lines near black and powers above it, so
// negative input stays negative there, while power() turns it into 0 for curves 0, 1 and 5. With
// curve 2, 0.081 gives 0.018 and 0.5 gives about 0.26. Curve 4 takes the default and changes
// nothing.
double linearise(int curve, double x, double gamma)
{
    switch (curve) {
    case 0: return power(x, 2.2222222222222223);
    case 1: return power(x, 2.8);
    case 2: return x > 0.081 ? power((x + 0.099) * 0.9099181073703367, 2.2222222222222223) : x * 0.2222222222222222;
    case 3: return x > 0.0912 ? power((x + 0.1115) * 0.899685110211426, 2.2222222222222223) : x * 0.25;
    case 5: return power(x, exponentOf(gamma));
    default: return x;
    }
}

// Inverse of linearise for curves 0 to 3. The switch points must match in both functions: 0.018 *
// 4.5 = 0.081 and 0.0228 * 4 = 0.0912, so a value takes the same branch on the way back.
double apply(int curve, double x, double gamma)
{
    switch (curve) {
    case 0: return power(x, 0.45);
    case 1: return power(x, 0.35714285714285715);
    case 2: return x > 0.018 ? 1.099 * power(x, 0.45) - 0.099 : 4.5 * x;
    case 3: return x > 0.0228 ? 1.1115 * power(x, 0.45) - 0.1115 : 4 * x;
    case 5: return power(x, exponentOf(gamma));
    default: return x;
    }
}

void curveTable(float table[256], bool lin, int curve, double gamma)
{
    for (int i = 0; i < 256; ++i) {
        // The factor is 1/255, so entry 0 is the curve at 0 and entry 255 the curve at 1.
        const double x = i * 0.00392156862745098;
        table[i] = (float)(lin ? linearise(curve, x, gamma) : apply(curve, x, gamma));
    }
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDibLinearize_YQRGBAFLOAT_From_RGBA(const BITMAPINFOHEADER* dh, void* dBits,
                                                            const RECT* dRect, const tYQDIBINFOEXT* dExt,
                                                            const BITMAPINFOHEADER* sh, const void* sBits,
                                                            const RECT* sRect, const tYQDIBINFOEXT* sExt,
                                                            int curve, double gamma)
{
    if (curve < 0 || curve > 5)
        return E_INVALIDARG;
    float table[256];
    curveTable(table, true, curve, gamma);
    tYQDIBGENERICPARAMS g;
    // Once this succeeds, every way out must pass DibCleanupCopyParam, which is why later errors
    // are carried in hr instead of returned at once.
    if (!DibPrepareCopyParam(&g, dh, dBits, dRect, dExt, sh, sBits, sRect, sExt, 3))
        return 0;
    const int st = YqGetPixelType(sh), dt = YqGetPixelType(dh);
    HRESULT hr = S_OK;
    // The loop pairs one source pixel with one target pixel, so scaling is refused, and it reads
    // four bytes and writes four floats per pixel.
    if ((st != 28 && st != 29) || dt != 32 || g.fScaled) {
        hr = E_INVALIDARG;
    } else {
        const BYTE* srow = g.Src.pFirstRow;
        BYTE* drow = g.Dst.pFirstRow;
        for (LONG y = 0; y < g.Dst.nHeight; ++y, srow += g.Src.lPitch, drow += g.Dst.lPitch) {
            float* o = (float*)drow;
            // All four channels go through the table, the fourth included. A byte index cannot
            // leave the 256 entries, so no clamp is needed.
            for (LONG i = 0; i < 4 * g.Dst.nWidth; ++i)
                o[i] = table[srow[i]];
        }
    }
    DibCleanupCopyParam(&g);
    return hr;
}

// Works in place, with the same bitmap as source and target. An unknown curve or a pixel type
// other than 32 leaves the pixels alone and still returns 0.
YQEXPORT HRESULT YQAPI YqDibApplyTransferFunc_YQRGBAFLOAT(const BITMAPINFOHEADER* h, void* bits, const RECT* rect,
                                                          const tYQDIBINFOEXT* ext, int curve, double gamma,
                                                          BOOL useTable)
{
    if (curve < 0 || curve > 5)
        return 0;
    float table[256];
    if (useTable)
        curveTable(table, false, curve, gamma);
    tYQDIBGENERICPARAMS g;
    if (!DibPrepareCopyParam(&g, h, bits, rect, ext, h, bits, rect, ext, 3))
        return 0;
    if (YqGetPixelType(h) == 32) {
        BYTE* row = g.Dst.pFirstRow;
        for (LONG y = 0; y < g.Dst.nHeight; ++y, row += g.Dst.lPitch) {
            float* v = (float*)row;
            for (LONG i = 0; i < 4 * g.Dst.nWidth; ++i) {
                if (useTable) {
                    float x = v[i] * 255.0f;
                    // The index is truncated and clamped: 0.5 becomes 127.5 and reads entry 127,
                    // 1.7 reads entry 255. The negated test also sends NaN to entry 0.
                    int idx = !(x > 0.0f) ? 0 : x >= 255.0f ? 255 : (int)x;
                    v[i] = table[idx];
                } else {
                    // Without the table there is no clamp, so values above 1 stay on the curve.
                    v[i] = (float)apply(curve, v[i], gamma);
                }
            }
        }
    }
    DibCleanupCopyParam(&g);
    return 0;
}

namespace {

// Fills t[i] with (i / max) to the power p, scaled back to max and truncated. With n = 256 and p =
// 0.45, entry 64 is 136.89 and is stored as 136.
template <class T>
void gammaTable(T* t, int n, double p)
{
    const double max = n - 1, step = 1.0 / max;
    for (int i = 0; i < n; ++i) {
        const double v = pow(i * step, p) * max;
        // The bounds are tested before the cast, since a negative p makes pow(0, p) infinite; that
        // entry becomes max.
        t[i] = (T)(!(v > 0) ? 0 : v >= max ? max : v);
    }
}

}  // namespace

YQEXPORT int YQAPI YqBuildGammaTables(BYTE* t8, WORD* t16, double gamma)
{
    if (!t8 || !t16)
        return 0;
    // Gamma 1 gives the exponent 0.45; a gamma of about 2.222 gives exponent 1.
    const double p = gamma * 0.45;
    gammaTable(t8, 256, p);
    gammaTable(t16, 65536, p);
    return 1;
}

YQEXPORT HRESULT YQAPI YqDibGammaCorrect(const BITMAPINFOHEADER* h, void* bits, const RECT* rect,
                                         const tYQDIBINFOEXT* ext, const BYTE* t8, const WORD* t16, DWORD flags)
{
    if (!t8 || !t16)
        return E_INVALIDARG;
    tYQDIBGENERICPARAMS g;
    if (!DibPrepareCopyParam(&g, h, bits, rect, ext, h, bits, rect, ext, flags))
        return 1;
    const int t = YqGetPixelType(h);
    XchgRecord x;
    // Source and target type are the same, so each pixel returns to the format it came from. The
    // copy parameters are already prepared here and need their cleanup on failure.
    if (FAILED(DibPrepareXchgParam(t, t, flags & 0x00FF01FF, &x, nullptr))) {
        DibCleanupCopyParam(&g);
        return 1;
    }
    if (t == 23 || t == 24)
        setSourceColours(&x, h);
    x.pInverseMap = g.pQuantizer;
    const bool wide = (x.fdwMode & YQXCHG_16BIT) != 0;
    BYTE* row = g.Dst.pFirstRow;
    for (LONG y = 0; y < g.Dst.nHeight; ++y, row += g.Dst.lPitch) {
        x.pbSrc = x.pbDst = row;
        // Both ends start at the same byte and bit. The loop never moves them itself; stepping
        // along the row is left to the fetch and store handlers.
        x.nSrcBit = x.nDstBit = g.Dst.nBitOffset;
        for (LONG i = 0; i < g.Dst.nWidth; ++i) {
            x.pfnFetch(&x);
            if (wide) {
                x.pixA.b = t16[x.pixA.b];
                x.pixA.g = t16[x.pixA.g];
                x.pixA.r = t16[x.pixA.r];
            } else {
                // Only the first three bytes are looked up; the fourth goes back as fetched.
                BYTE* c = (BYTE*)&x.pixA;
                c[0] = t8[c[0]];
                c[1] = t8[c[1]];
                c[2] = t8[c[2]];
            }
            x.pfnStore(&x);
        }
    }
    DibCleanupCopyParam(&g);
    return 0;
}

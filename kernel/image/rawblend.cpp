// rawblend.cpp - raw copy, over and under, the alpha and colour blends, the
// look-up tables and the custom blend on 4-byte and float pixels.
#include <string.h>
#include "talunk/rawops.h"
#include "../runtime/cpulevel.h"
#include "rawkernels.h"
#include "rawwalk.h"

using namespace talunk::image;

namespace {

typedef void (*PFNMIXROW8)(BYTE*, const BYTE*, LONG, const MixSpec&);
typedef void (*PFNLUTROW)(float*, LONG, const void* const[4], bool);
typedef void (*PFNMIXROWF)(float*, const float*, LONG, MixKind, float, const float[4]);

// The SSE2 kernel sits in the last slot only; both kernels give the same bits, so the choice
// affects speed alone.
PFNMIXROW8 mixRow8()
{
    static const PFNMIXROW8 table[] = {mixRow8Plain, mixRow8Plain, mixRow8Plain, mixRow8Plain, mixRow8Plain,
                                       mixRow8Sse2};
    return talunk::audio::pickByLevel(table, talunk::audio::processorLevel());
}

PFNMIXROWF mixRowFloat()
{
    static const PFNMIXROWF table[] = {mixRowFloatPlain, mixRowFloatPlain, mixRowFloatPlain, mixRowFloatPlain,
                                       mixRowFloatPlain, mixRowFloatSse2};
    return talunk::audio::pickByLevel(table, talunk::audio::processorLevel());
}

PFNLUTROW lutRowFloat()
{
    static const PFNLUTROW table[] = {lutRowFloatPlain, lutRowFloatPlain, lutRowFloatPlain, lutRowFloatPlain,
                                      lutRowFloatPlain, lutRowFloatSse2};
    return talunk::audio::pickByLevel(table, talunk::audio::processorLevel());
}

// An alpha argument as the 8-bit weight: x 255, truncated, kept to 0..255.
inline int alphaWeight(double a) { return unitToByte(a); }

// The test is written as !(a > 0.0) so that NaN also becomes 0.
inline float unitFloat(double a)
{
    return !(a > 0.0) ? 0.0f : a > 1.0 ? 1.0f : (float)a;
}

// size 4 means 8-bit pixels; any other value is walked as four floats, 16 bytes. The byte kernels
// take their weight from m, the float kernels take only the kind from m and the weight from fixed,
// so a caller has to fill in both.
HRESULT mix8OrFloat(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s, const RECT* sb, LONG ss,
                    const RECT* sr, int size, const MixSpec& m, float fixed)
{
    if (size == 4) {
        PFNMIXROW8 row = mixRow8();
        return walkTwo(d, db, ds, dr, s, sb, ss, sr, 4, [&](BYTE* dp, const BYTE* sp, LONG w) { row(dp, sp, w, m); });
    }
    PFNMIXROWF row = mixRowFloat();
    // The SSE2 row loads the colour for every kind, so a null pointer will not do even where
    // colour plays no part.
    const float none[4] = {0, 0, 0, 0};
    return walkTwo(d, db, ds, dr, s, sb, ss, sr, 16, [&](BYTE* dp, const BYTE* sp, LONG w) {
        row((float*)dp, (const float*)sp, w, m.kind, fixed, none);
    });
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDibCopyUnscaled(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                                         const RECT* sb, LONG ss, const RECT* sr, int size)
{
    // Here size is the plain byte count of a pixel. A negative one would turn into a huge size_t
    // length in memmove.
    if (size <= 0)
        return E_INVALIDARG;
    return walkTwo(d, db, ds, dr, s, sb, ss, sr, size,
                   [&](BYTE* dp, const BYTE* sp, LONG w) { memmove(dp, sp, (size_t)w * (size_t)size); });
}

YQEXPORT HRESULT YQAPI YqDibOver(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s, const RECT* sb,
                                 LONG ss, const RECT* sr, int size, const double* matte)
{
    // Without a matte the destination alpha is mixed along with the colours; the matte branches
    // below write only blue, green and red.
    if (!matte) {
        MixSpec m = {kMixOver, 0, {0, 0, 0, 0}};
        return mix8OrFloat(d, db, ds, dr, s, sb, ss, sr, size, m, 0.0f);
    }
    if (size == 4) {
        const int M[3] = {unitToByte(matte[0]), unitToByte(matte[1]), unitToByte(matte[2])};
        return walkTwo(d, db, ds, dr, s, sb, ss, sr, 4, [&](BYTE* dp, const BYTE* sp, LONG w) {
            for (LONG i = 0; i < w; ++i, dp += 4, sp += 4)
                for (int k = 0; k < 3; ++k) {
                    // Treats the source as already blended with the matte and swaps the matte's
                    // share for the destination's. s = 150, M = 100, d = 200, alpha 128 give 150 +
                    // 100 - 50 = 200. A source that does not match the matte can leave 0..255 (s =
                    // 255 with alpha 0 gives 355), hence the clamp.
                    const int v = sp[k] + (dp[k] - M[k]) + ((M[k] - dp[k]) * sp[3]) / 256;
                    dp[k] = (BYTE)clampByte(v);
                }
        });
    }
    const float M[3] = {(float)matte[0], (float)matte[1], (float)matte[2]};
    return walkTwo(d, db, ds, dr, s, sb, ss, sr, 16, [&](BYTE* dp, const BYTE* sp, LONG w) {
        float* D = (float*)dp;
        const float* S = (const float*)sp;
        for (LONG i = 0; i < w; ++i, D += 4, S += 4)
            for (int k = 0; k < 3; ++k) {
                const float dm = D[k] - M[k];
                D[k] = clampUnit(S[k] + dm - dm * S[3]);
            }
    });
}

YQEXPORT HRESULT YQAPI YqDibUnder(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s, const RECT* sb,
                                  LONG ss, const RECT* sr, int size)
{
    // The weight is the destination's own alpha, read before that alpha is mixed too. Destination
    // 200 with alpha 255 and source 0 give 200 x 255 / 256 = 199.
    MixSpec m = {kMixUnder, 0, {0, 0, 0, 0}};
    return mix8OrFloat(d, db, ds, dr, s, sb, ss, sr, size, m, 0.0f);
}

YQEXPORT HRESULT YQAPI YqDibAbsoluteAlphaValueBlend(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                                                    const RECT* sb, LONG ss, const RECT* sr, int size, double alpha)
{
    // Source alpha is mixed like a colour but has no say in the weight. For bytes 0.5 becomes 127,
    // so 0 moves toward 200 as 200 x 127 / 256 = 99; floats use 0.5 itself.
    MixSpec m = {kMixAbsolute, alphaWeight(alpha), {0, 0, 0, 0}};
    return mix8OrFloat(d, db, ds, dr, s, sb, ss, sr, size, m, unitFloat(alpha));
}

YQEXPORT HRESULT YQAPI YqDibRelativeAlphaValueBlend(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                                                    const RECT* sb, LONG ss, const RECT* sr, int size, double alpha)
{
    // For bytes, 0.5 with source alpha 255 gives the weight (127 x 255) >> 8 = 126; source alpha 0
    // leaves the pixel as it was.
    MixSpec m = {kMixRelative, alphaWeight(alpha), {0, 0, 0, 0}};
    return mix8OrFloat(d, db, ds, dr, s, sb, ss, sr, size, m, unitFloat(alpha));
}

YQEXPORT HRESULT YQAPI YqDibBlendWithColor(BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect, int size,
                                           const double* colour)
{
    if (!colour)
        return E_POINTER;
    if (size == 4) {
        // The fourth entry of colour is the blend weight, not an alpha to store.
        MixSpec m = {kMixColour, unitToByte(colour[3]),
                     {(BYTE)unitToByte(colour[0]), (BYTE)unitToByte(colour[1]), (BYTE)unitToByte(colour[2]), 0}};
        PFNMIXROW8 row = mixRow8();
        // A null source row is fine because the colour kind never reads it.
        return walkOne(bits, bounds, stride, rect, 4, [&](BYTE* p, LONG w) { row(p, nullptr, w, m); });
    }
    // The last value is padding: the SSE2 row loads four floats and then masks alpha out.
    const float C[4] = {unitFloat(colour[0]), unitFloat(colour[1]), unitFloat(colour[2]), 0.0f};
    const float W = unitFloat(colour[3]);
    PFNMIXROWF row = mixRowFloat();
    return walkOne(bits, bounds, stride, rect, 16,
                   [&](BYTE* p, LONG w) { row((float*)p, nullptr, w, kMixColour, W, C); });
}

namespace {

// Tables in channel order blue, green, red, alpha.
HRESULT applyTables(BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect, int size,
                    const void* const tables[4], bool byteTables)
{
    // Byte pixels index the tables directly, so each table needs 256 byte entries and byteTables
    // is not consulted.
    if (size == 4) {
        return walkOne(bits, bounds, stride, rect, 4, [&](BYTE* p, LONG w) {
            for (LONG i = 0; i < w; ++i, p += 4)
                for (int k = 0; k < 4; ++k)
                    if (tables[k])
                        p[k] = ((const BYTE*)tables[k])[p[k]];
        });
    }
    // Float channels are scaled to an index and the entry is scaled back: 0.5 with a byte table
    // reads entry 127, and a 51 there gives 51 / 255 = 0.2. Tables of 16-bit entries need 65536 of
    // them.
    PFNLUTROW row = lutRowFloat();
    return walkOne(bits, bounds, stride, rect, 16,
                   [&](BYTE* p, LONG w) { row((float*)p, w, tables, byteTables); });
}

}  // namespace

YQEXPORT HRESULT YQAPI YqDibSingleLUT(BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect, int size,
                                      const void* table, BOOL f8Bit, BOOL fAlpha)
{
    if (!table)
        return E_POINTER;
    const void* const tables[4] = {table, table, table, fAlpha ? table : nullptr};
    return applyTables(bits, bounds, stride, rect, size, tables, size == 4 || f8Bit);
}

YQEXPORT HRESULT YQAPI YqDibPerChannelLUT(BYTE* bits, const RECT* bounds, LONG stride, const RECT* rect, int size,
                                          const void* red, const void* green, const void* blue, const void* alpha,
                                          BOOL f8Bit)
{
    // The parameters come red first, but the tables must follow the blue-first order of the pixel.
    // A null one leaves its channel alone.
    const void* const tables[4] = {blue, green, red, alpha};
    return applyTables(bits, bounds, stride, rect, size, tables, size == 4 || f8Bit);
}

YQEXPORT HRESULT YQAPI YqDibCustomBlend(BYTE* d, const RECT* db, LONG ds, const RECT* dr, const BYTE* s,
                                        const RECT* sb, LONG ss, const RECT* sr, int size, PFNYQCUSTOMBLEND pfn,
                                        LPVOID user)
{
    if (!pfn)
        return E_POINTER;
    const int px = rawPixelBytes(size);
    // Nothing is stored here: the callback runs once for each pixel and has to write its result
    // through dp.
    return walkTwo(d, db, ds, dr, s, sb, ss, sr, px, [&](BYTE* dp, const BYTE* sp, LONG w) {
        for (LONG i = 0; i < w; ++i, dp += px, sp += px)
            pfn(dp, sp, user);
    });
}

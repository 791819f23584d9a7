// composite.cpp - the composite operators, key matte and key-aware sampler
// of the pixel exchange, on 16-bit channels and on bytes.
#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <utility>
#include "xchgsel.h"

namespace talunk::image {
namespace {

// ---- 16-bit channels (b, g, r, a) --------------------------------------

inline unsigned mix16(unsigned a, unsigned b, unsigned w)
{
    // a + floor((b - a) w / 65536); the product fits 64 bits, the shift floors.
    return (unsigned)((LONGLONG)a + (((LONGLONG)b - (LONGLONG)a) * (LONGLONG)w >> 16));
}

// Distance is the sum of the absolute blue, green and red differences; alpha is ignored and the
// limit is inclusive. With a key of (100, 100, 100) the pixel (110, 95, 100) lies 15 away and
// matches from a tolerance of 15 upward.
inline bool matches16(const WORD* p, const tYQCOMPOSEPARAMS& c)
{
    LONG d = labs((LONG)p[2] - c.Key16[2]) + labs((LONG)p[1] - c.Key16[1]) + labs((LONG)p[0] - c.Key16[0]);
    return d <= c.nTolerance;
}

inline unsigned max3(const WORD* p) { unsigned m = p[0] > p[1] ? p[0] : p[1]; return m > p[2] ? m : p[2]; }

// Threshold matte value on a scale of full (65535 or 255): 0 below lo, full
// above lo + T, a ramp of width T in between; with T of 0 or less a hard
// threshold at lo (no division by zero).
inline unsigned threshold(double m, double lo, LONG T, unsigned full)
{
    // The order of the tests matters: below lo the answer is 0 whatever T is, and the ramp further
    // down is reached only with a positive T.
    if (m < lo)
        return 0;
    // In the hard case a value equal to lo still gives 0; only values above it give full.
    if (T <= 0)
        return m > lo ? full : 0;
    if (m > lo + T)
        return full;
    // Ramp example: lo 100, T 50, full 255 and m 125 give 25 * 255 / 50 = 127.5, cut to 127.
    double v = (m - lo) * full / T;
    return v >= full ? full : (unsigned)v;
}

// Applies operator OP to one pixel in place: A is the base and receives the result, B is the layer
// and is only read. The choice is made at compile time, so each operator number becomes its own
// function without run-time branches. The table lut is used by operators 15 and 17 only and may be
// null.
template <int OP>
inline void op16(WORD* A, const WORD* B, const tYQCOMPOSEPARAMS& c, const WORD* lut)
{
    // Amounts count on a scale of 65536, so 65535 stops just short of the target: mixing 0 toward
    // 65535 gives 65534.
    const unsigned t = c.wAmount, u = c.wAmount2;
    if constexpr (OP == 0 || OP == 9 || OP == 10) {
        memcpy(A, B, 8);
    } else if constexpr (OP == 1) {
        // The layer's alpha as a weight of 0..65536, so that an opaque layer
        // pixel replaces the base exactly.
        const unsigned w = B[3] + (B[3] >> 15);
        // The alpha is handled after the colours with the same weight, not with a fresh one.
        for (int k = 0; k < 3; ++k)
            A[k] = (WORD)mix16(A[k], B[k], w);
        A[3] = (WORD)mix16(A[3], B[3], w);
    } else if constexpr (OP == 2) {
        for (int k = 0; k < 4; ++k)
            A[k] = (WORD)(((ULONGLONG)A[k] * (65536 - B[3]) + B[k]) >> 16);
    } else if constexpr (OP == 3) {
        // The layer's own alpha is mixed like a colour here and does not act as a weight. Halfway,
        // with t 32768, 1000 and 3000 give 2000.
        for (int k = 0; k < 4; ++k)
            A[k] = (WORD)mix16(A[k], B[k], t);
    } else if constexpr (OP == 4) {
        // Layer pixels that match the key let the base show through untouched, alpha included.
        if (!matches16(B, c))
            memcpy(A, B, 8);
    } else if constexpr (OP == 5) {
        if (!matches16(B, c))
            for (int k = 0; k < 4; ++k)
                A[k] = (WORD)mix16(A[k], B[k], t);
    } else if constexpr (OP == 6) {
        if (!matches16(B, c)) {
            for (int k = 0; k < 4; ++k)
                A[k] = (WORD)mix16(A[k], B[k], t);
        } else {
            // A key pixel in the layer acts as a shade on the base: its brightest channel plus
            // one, 1 to 65536, scales the base colours. A brightness of 32767 turns a base value
            // of 65535 into 32768. Base alpha is kept.
            ULONGLONG m = max3(B) + 1;
            for (int k = 0; k < 3; ++k) {
                unsigned X = (unsigned)((A[k] * m) / 65535);  // may be 65536
                // X can exceed A[k] by one only at the very top, and a weight below 65536 floors
                // that step to 0, so 65535 does not wrap.
                A[k] = (WORD)mix16(A[k], X, u);
            }
        }
    } else if constexpr (OP == 7) {
        if (!matches16(B, c)) {
            // Both maxima are taken before the loop because the loop overwrites A. The added one
            // also keeps mB from being zero for a black layer pixel.
            ULONGLONG mA = max3(A) + 1, mB = max3(B) + 1;
            for (int k = 0; k < 3; ++k) {
                // Scales the base by the ratio of the two brightnesses: A[k] 20000 with maxima of
                // 39999 and 19999 gives 20000 * 40000 / 20000 = 40000.
                ULONGLONG Y = (A[k] * mA) / mB;
                if (Y > 65535)
                    Y = 65535;  // a base brighter than the layer saturates
                // The mix starts from the layer, so an amount u of 0 yields the layer's colour and
                // not the base's.
                A[k] = (WORD)mix16(B[k], (unsigned)Y, u);
            }
        }
    } else if constexpr (OP == 8) {
        // Alpha is subtracted as well, so two opaque pixels leave an alpha of 0.
        for (int k = 0; k < 4; ++k)
            A[k] = (WORD)abs((int)A[k] - (int)B[k]);
    } else if constexpr (OP == 11) {
        // Draws the layer tinted toward the key colour. The base's colours do not enter the
        // result, but its alpha stays.
        for (int k = 0; k < 3; ++k)
            A[k] = (WORD)mix16(B[k], c.Key16[k], t);
    } else if constexpr (OP == 12) {
        for (int k = 0; k < 4; ++k)
            A[k] = (WORD)mix16(A[k], 65535u - B[k], t);
    } else if constexpr (OP == 13) {
        // Plain average of the three channels, rounded down; unlike the colours, the alpha moves
        // toward the layer's own alpha.
        unsigned g = ((unsigned)B[0] + B[1] + B[2]) / 3;
        for (int k = 0; k < 3; ++k)
            A[k] = (WORD)mix16(A[k], g, t);
        A[3] = (WORD)mix16(A[3], B[3], t);
    } else if constexpr (OP == 14) {
        for (int k = 0; k < 3; ++k) {
            LONGLONG K = c.Key16[k];
            // Adds the base's deviation from the key to the layer, fading as the layer's alpha
            // rises. A 30000, K 20000, B 10000 and alpha 32768 give 10000 + 10000 - 5000 = 15000.
            // Signed 64-bit arithmetic lets the value go below zero before it is clamped.
            LONGLONG v = (LONGLONG)B[k] + A[k] - K + ((K - A[k]) * B[3]) / 65536;
            A[k] = (WORD)(v < 0 ? 0 : v > 65535 ? 65535 : v);
        }
    } else if constexpr (OP == 15) {
        // Root of the mean squared distance between the base and the key; the layer is not read.
        // Dividing by the root of 3 brings the greatest distance back to the channel range: a
        // difference of 300 in one channel alone gives 173.
        double s = 0;
        for (int k = 0; k < 3; ++k) {
            double d = (double)A[k] - c.Key16[k];
            s += d * d;
        }
        unsigned d = (unsigned)(sqrt(s) / sqrt(3.0));
        if (d > 65535)
            d = 65535;
        // The clamp above keeps d a valid index for a table of 65536 entries; without a table the
        // distance itself is the matte.
        if (lut)
            d = lut[d];
        A[0] = A[1] = A[2] = (WORD)d;
    } else if constexpr (OP == 17) {
        double m = ((double)A[0] + A[1] + A[2]) / 3.0;
        // Here u is the lower edge of the ramp and the tolerance its width, not a distance from
        // the key.
        unsigned v = threshold(m, u, c.nTolerance, 65535);
        if (lut)
            v = lut[v];
        A[0] = A[1] = A[2] = (WORD)v;
    } else if constexpr (OP == 19) {
        for (int k = 0; k < 4; ++k)
            A[k] = (WORD)(A[k] + (((ULONGLONG)t * B[k]) >> 16));
    }
    // 16 and 18 leave the pixel unchanged.
}

template <int OP>
void YQAPI compose16(tYQDIBXCHGPARAMS* r)
{
    op16<OP>(&r->pixA.b, &r->pixB.b, r->Compose, r->pMatteLut16);
}

// Works on the four slots of two records. Parameters and table come from the layer's record, while
// the results land in the base's slots.
template <int OP>
void YQAPI compose16x4(tYQDIBXCHGPARAMS* base, tYQDIBXCHGPARAMS* layer)
{
    if constexpr (OP >= 15 && OP <= 18)
        return;  // the matte operators work through the single-pixel slot
    for (int i = 0; i < 4; ++i)
        op16<OP>(&slots(base)[i].b, &slots(layer)[i].b, layer->Compose, layer->pMatteLut16);
}

// Writes a marker into pixA: blue and green full where the layer pixel in pixB differs from the
// key, all zero where it matches. Alpha is 0 in both cases, so the colour channels carry the
// answer.
void YQAPI keyMask16(tYQDIBXCHGPARAMS* r)
{
    if (!matches16(&r->pixB.b, r->Compose)) {
        r->pixA.b = 65535; r->pixA.g = 65535; r->pixA.r = 0; r->pixA.a = 0;
    } else {
        memset(&r->pixA, 0, 8);
    }
}

// Samples between four neighbouring pixels and leaves the result in slot 0. If one of them matches
// the key, no blending takes place, since a mix of key and picture colours could fall outside the
// tolerance and show as a fringe.
void YQAPI keySample16(tYQDIBXCHGPARAMS* r)
{
    tYQPIXEL64* q = slots(r);
    if (matches16(&q[0].b, r->Compose))
        return;
    for (int i = 1; i < 4; ++i)
        if (matches16(&q[i].b, r->Compose)) {
            // Slots 1 to 3 are tried in order and the first match wins. The neighbour itself is
            // copied, so its exact value within the tolerance survives.
            q[0] = q[i];
            return;
        }
    unsigned w[4];
    bilinearWeights16(r->nFracX, r->nFracY, w);
    WORD out[4];
    // The shift removes the weights' scale of 16384. With weights adding up to no more than that,
    // the sum stays at or below 16384 * 65535 and fits 32 bits.
    for (int k = 0; k < 4; ++k)
        out[k] = (WORD)((w[0] * (&q[0].b)[k] + w[1] * (&q[1].b)[k] + w[2] * (&q[2].b)[k] + w[3] * (&q[3].b)[k]) >> 14);
    memcpy(&q[0], out, 8);
}

// ---- bytes (b, g, r, a) -------------------------------------------------

inline int tmix(int a, int b, int w) { return a + ((b - a) * w) / 256; }
// Differs from tmix for falling values: from 10 to 5 with weight 128 the step is -2.5, which tmix
// cuts to -2 (result 8) and the shift floors to -3 (result 7).
inline int fmix(int a, int b, int w) { return a + (((b - a) * w) >> 8); }

inline bool matches8(const BYTE* p, const tYQCOMPOSEPARAMS& c)
{
    int d = abs(p[2] - c.Key8[2]) + abs(p[1] - c.Key8[1]) + abs(p[0] - c.Key8[0]);
    return d <= c.sTolerance8;
}

inline int max3b(const BYTE* p) { int m = p[0] > p[1] ? p[0] : p[1]; return m > p[2] ? m : p[2]; }

// V selects the mix of operator 3: 0 fast four-bit mix, 1 rounded toward
// zero, 2 floored.
template <int OP, int V>
inline void op8(BYTE* A, const BYTE* B, const tYQCOMPOSEPARAMS& c, const BYTE* lut)
{
    const int t = c.bAmount8, u = c.bAmount2_8;
    if constexpr (OP == 0 || OP == 9 || OP == 10) {
        memcpy(A, B, 4);
    } else if constexpr (OP == 1) {
        for (int k = 0; k < 3; ++k)
            A[k] = (BYTE)tmix(A[k], B[k], B[3]);
        A[3] = (BYTE)tmix(A[3], B[3], B[3]);
    } else if constexpr (OP == 2) {
        for (int k = 0; k < 4; ++k)
            A[k] = (BYTE)((A[k] * (256 - B[3]) + B[k]) >> 8);
    } else if constexpr (OP == 3) {
        for (int k = 0; k < 4; ++k) {
            // The fast mix works on the upper four bits and splits a weight of 15 between them, so
            // results run from 0 to 225. With an amount of 0 a base of 240 becomes 15 * 15 = 225.
            if constexpr (V == 0)
                A[k] = (BYTE)((A[k] >> 4) * (15 - (t >> 4)) + (B[k] >> 4) * (t >> 4));
            else if constexpr (V == 1)
                A[k] = (BYTE)tmix(A[k], B[k], t);
            else
                A[k] = (BYTE)fmix(A[k], B[k], t);
        }
    } else if constexpr (OP == 4) {
        if (!matches8(B, c))
            memcpy(A, B, 4);
    } else if constexpr (OP == 5) {
        if (!matches8(B, c))
            for (int k = 0; k < 4; ++k)
                A[k] = (BYTE)tmix(A[k], B[k], t);
    } else if constexpr (OP == 6) {
        if (!matches8(B, c)) {
            for (int k = 0; k < 4; ++k)
                A[k] = (BYTE)tmix(A[k], B[k], t);
        } else {
            // At most 256, so the scaled value can reach 256 for a base of 255; tmix with a byte
            // amount drops that last step and stays at 255.
            int m = max3b(B) + 1;
            for (int k = 0; k < 3; ++k)
                A[k] = (BYTE)tmix(A[k], (A[k] * m) / 255, u);
        }
    } else if constexpr (OP == 7) {
        if (!matches8(B, c)) {
            int mA = max3b(A) + 1, mB = max3b(B) + 1;
            for (int k = 0; k < 3; ++k) {
                // Limited to 255 before the mix, because a bright base over a dark layer can scale
                // far beyond a byte.
                int Y = (A[k] * mA) / mB;
                A[k] = (BYTE)tmix(B[k], Y > 255 ? 255 : Y, u);
            }
        }
    } else if constexpr (OP == 8) {
        for (int k = 0; k < 4; ++k)
            A[k] = (BYTE)abs(A[k] - B[k]);
    } else if constexpr (OP == 11) {
        for (int k = 0; k < 3; ++k)
            A[k] = (BYTE)tmix(B[k], c.Key8[k], t);
    } else if constexpr (OP == 12) {
        for (int k = 0; k < 4; ++k)
            A[k] = (BYTE)tmix(A[k], 255 - B[k], t);
    } else if constexpr (OP == 13) {
        int g = (B[0] + B[1] + B[2]) / 3;
        for (int k = 0; k < 3; ++k)
            A[k] = (BYTE)tmix(A[k], g, t);
        A[3] = (BYTE)tmix(A[3], B[3], t);
    } else if constexpr (OP == 14) {
        for (int k = 0; k < 3; ++k) {
            int K = c.Key8[k];
            int v = B[k] + A[k] - K + ((K - A[k]) * B[3]) / 256;
            A[k] = (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
    } else if constexpr (OP == 15) {
        double s = 0;
        for (int k = 0; k < 3; ++k) {
            double d = (double)A[k] - c.Key8[k];
            s += d * d;
        }
        unsigned d = (unsigned)(sqrt(s) / sqrt(3.0));
        if (d > 255)
            d = 255;
        if (lut)
            d = lut[d];
        A[0] = A[1] = A[2] = (BYTE)d;
    } else if constexpr (OP == 17) {
        double m = ((double)A[0] + A[1] + A[2]) / 3.0;
        // Same ramp as for 16 bits but ending at 255, which keeps v a valid index for a table of
        // 256 entries.
        unsigned v = threshold(m, u, c.sTolerance8, 255);
        if (lut)
            v = lut[v];
        A[0] = A[1] = A[2] = (BYTE)v;
    } else if constexpr (OP == 19) {
        for (int k = 0; k < 4; ++k)
            A[k] = (BYTE)(A[k] + ((B[k] * t) >> 8));
    }
}

template <int OP, int V>
void YQAPI compose8(tYQDIBXCHGPARAMS* r)
{
    op8<OP, V>(bytes(r->pixA), bytes(r->pixB), r->Compose, r->pMatteLut8);
}

template <int OP, int V>
void YQAPI compose8x4(tYQDIBXCHGPARAMS* base, tYQDIBXCHGPARAMS* layer)
{
    if constexpr (OP >= 15 && OP <= 18)
        return;
    for (int i = 0; i < 4; ++i)
        op8<OP, V>(bytes(slots(base)[i]), bytes(slots(layer)[i]), layer->Compose, layer->pMatteLut8);
}

void YQAPI keyMask8(tYQDIBXCHGPARAMS* r)
{
    BYTE* a = bytes(r->pixA);
    if (!matches8(bytes(r->pixB), r->Compose)) {
        a[0] = 255; a[1] = 255; a[2] = 0; a[3] = 0;
    } else {
        memset(a, 0, 4);
    }
}

void YQAPI keySample8(tYQDIBXCHGPARAMS* r)
{
    tYQPIXEL64* q = slots(r);
    if (matches8(bytes(q[0]), r->Compose))
        return;
    for (int i = 1; i < 4; ++i)
        if (matches8(bytes(q[i]), r->Compose)) {
            q[0] = q[i];
            return;
        }
    const LONG x = r->nFracX, y = r->nFracY;
    // Weights for the upper and lower pairs of neighbours. Each is cut downward, so their sum may
    // fall a few units short of 16384 but cannot exceed it: fractions of 1 and 1 give 16382, 0, 0
    // and 0.
    unsigned w[4] = {(unsigned)(((16384 - x) * (16384 - y)) / 16384), (unsigned)((x * (16384 - y)) / 16384),
                     (unsigned)(((16384 - x) * y) / 16384), (unsigned)((x * y) / 16384)};
    BYTE out[4];
    for (int k = 0; k < 4; ++k)
        out[k] = (BYTE)((w[0] * bytes(q[0])[k] + w[1] * bytes(q[1])[k] + w[2] * bytes(q[2])[k] +
                         w[3] * bytes(q[3])[k]) >> 14);
    memcpy(bytes(q[0]), out, 4);
}

// Stores the functions for one operator in c. The variant is looked at only on the byte path; the
// 16-bit path has a single form.
template <int OP>
void fillOp(bool path16, int variant, ComposeSlots& c)
{
    if (path16) {
        c.compose = compose16<OP>;
        c.compose4 = compose16x4<OP>;
    } else if (variant == 0) {
        c.compose = compose8<OP, 0>;
        c.compose4 = compose8x4<OP, 0>;
    } else if (variant == 1) {
        c.compose = compose8<OP, 1>;
        c.compose4 = compose8x4<OP, 1>;
    } else {
        c.compose = compose8<OP, 2>;
        c.compose4 = compose8x4<OP, 2>;
    }
    // Only the two keyed copies get a mask and a sampler. Operators 6 and 7 also test the key but
    // leave these two slots as selectCompose reset them.
    if (OP == 4 || OP == 5) {
        c.keyMask = path16 ? keyMask16 : keyMask8;
        c.keySample = path16 ? keySample16 : keySample8;
    }
}

// Turns the run-time number op into a template argument by comparing it with each number in the
// sequence. Without a match c is left alone and the result is false.
template <int... OPS>
bool dispatch(int op, bool path16, int variant, ComposeSlots& c, std::integer_sequence<int, OPS...>)
{
    bool found = false;
    ((op == OPS ? (fillOp<OPS>(path16, variant, c), found = true) : false), ...);
    return found;
}

}  // namespace

// The slots are reset first, so an unknown operator returns false with a freshly initialised
// record and not with functions of an earlier choice.
bool selectCompose(int op, DWORD mode, ComposeSlots& c)
{
    c = ComposeSlots();
    const bool path16 = (mode & YQXCHG_16BIT) != 0;
    int variant = 0;
    // The variant concerns operator 3 on bytes only. The precise flag alone selects 1 and together
    // with the alternative flag 2; the alternative flag by itself changes nothing.
    if (!path16 && op == 3 && (mode & YQXCHG_PRECISEMIX))
        variant = (mode & YQXCHG_ALTOPS) ? 2 : 1;
    // The sequence covers 0 to 19; an operator added to op16 and op8 can be selected only if this
    // length grows with it.
    return dispatch(op, path16, variant, c, std::make_integer_sequence<int, 20>());
}

}  // namespace talunk::image

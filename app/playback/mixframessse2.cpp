// mixframessse2.cpp - the SSE2 frame kernels: four float samples (two
// frames) per step, products formed in the precision and the operand order
// of the plain loops, and the last odd frame done by the plain loop.
#include <emmintrin.h>
#include "mixframes.h"

namespace {

using namespace playback;

// Frames of ramp gains evaluated ahead of the samples they scale.
const LONG kGainRun = 256;

template <bool Add>
inline void store4(float* d, __m128 v)
{
    if (Add)
        v = _mm_add_ps(_mm_loadu_ps(d), v);
    _mm_storeu_ps(d, v);
}

// Two frames from two double pairs (lane 0 left), rounded to float.
inline __m128 roundFrames(__m128d f0, __m128d f1)
{
    return _mm_movelh_ps(_mm_cvtpd_ps(f0), _mm_cvtpd_ps(f1));
}

// Left: (L x + R b, R a).
inline __m128d panLeftFrame(__m128d s, __m128d x, double ga, double gb)
{
    const __m128d p = _mm_mul_pd(s, _mm_unpacklo_pd(x, _mm_set_sd(ga)));
    const __m128d q = _mm_mul_pd(_mm_unpackhi_pd(s, s), _mm_set_sd(gb));
    return _mm_add_sd(p, q);
}

// Right: (L a, L b + R x).
inline __m128d panRightFrame(__m128d s, __m128d x, double ga, double gb)
{
    const __m128d p = _mm_mul_pd(_mm_unpacklo_pd(s, s), _mm_setr_pd(ga, gb));
    const __m128d q = _mm_mul_pd(s, x);
    return _mm_move_sd(_mm_add_pd(p, q), p);
}

// The product plus what the destination holds, with the product as the
// instruction's first operand: where both are NaN the sum is the product's
// NaN, as the one-source loop's compiled add gives it (it adds the
// destination from memory onto the product).  The compiler may swap the
// operands of an intrinsic add, so the instruction is given here.
inline __m128 addToProduct(__m128 product, __m128 held)
{
    __asm__("addps %1, %0" : "+x"(product) : "x"(held));
    return product;
}

// The SSE2 loops; Sse2Loops<true> adds, Sse2Loops<false> stores.
template <bool Add>
struct Sse2Loops {
    static void gain(float* dest, const float* src, LONG frames, float g)
    {
        const __m128 gv = _mm_set1_ps(g);
        LONG i = 0;
        for (; i + 2 <= frames; i += 2)
            store4<Add>(dest + 2 * i, _mm_mul_ps(_mm_loadu_ps(src + 2 * i), gv));
        PlainLoops<Add>::gain(dest + 2 * i, src + 2 * i, frames - i, g);
    }

    static void matrix(float* dest, const float* src, LONG frames, MixPanMatrix m)
    {
        LONG i = 0;
        if (m.lr == 0.0f && m.rl == 0.0f) {
            const __m128 direct = _mm_setr_ps(m.ll, m.rr, m.ll, m.rr);
            for (; i + 2 <= frames; i += 2)
                store4<Add>(dest + 2 * i, _mm_mul_ps(_mm_loadu_ps(src + 2 * i), direct));
        } else {
            // (L ll + R rl, L lr + R rr): the left samples against (ll, lr),
            // the right ones against (rl, rr), summed left product first.
            const __m128 fromLeft = _mm_setr_ps(m.ll, m.lr, m.ll, m.lr);
            const __m128 fromRight = _mm_setr_ps(m.rl, m.rr, m.rl, m.rr);
            for (; i + 2 <= frames; i += 2) {
                const __m128 s = _mm_loadu_ps(src + 2 * i);
                const __m128 l = _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 2, 0, 0));
                const __m128 r = _mm_shuffle_ps(s, s, _MM_SHUFFLE(3, 3, 1, 1));
                store4<Add>(dest + 2 * i, _mm_add_ps(_mm_mul_ps(l, fromLeft), _mm_mul_ps(r, fromRight)));
            }
        }
        PlainLoops<Add>::matrix(dest + 2 * i, src + 2 * i, frames - i, m);
    }

    static void ramp(float* dest, const float* src, LONG frames, RampStepper& r)
    {
        double g[kGainRun];
        LONG i = 0;
        while (frames - i >= 2) {
            const LONG n = (frames - i < kGainRun ? frames - i : kGainRun) & ~1L;
            r.fill(g, n);
            for (LONG k = 0; k < n; k += 2, i += 2) {
                const __m128 s = _mm_loadu_ps(src + 2 * i);
                const __m128d f0 = _mm_mul_pd(_mm_cvtps_pd(s), _mm_set1_pd(g[k]));
                const __m128d f1 = _mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(s, s)), _mm_set1_pd(g[k + 1]));
                store4<Add>(dest + 2 * i, roundFrames(f0, f1));
            }
        }
        PlainLoops<Add>::ramp(dest + 2 * i, src + 2 * i, frames - i, r);
    }

    template <bool Left>
    static void pan(float* dest, const float* src, LONG frames, double x, RampStepper& a, RampStepper& b)
    {
        double ga[kGainRun], gb[kGainRun];
        const __m128d xv = _mm_set1_pd(x);
        LONG i = 0;
        while (frames - i >= 2) {
            const LONG n = (frames - i < kGainRun ? frames - i : kGainRun) & ~1L;
            a.fill(ga, n);
            b.fill(gb, n);
            for (LONG k = 0; k < n; k += 2, i += 2) {
                const __m128 s = _mm_loadu_ps(src + 2 * i);
                const __m128d s0 = _mm_cvtps_pd(s), s1 = _mm_cvtps_pd(_mm_movehl_ps(s, s));
                const __m128d f0 = Left ? panLeftFrame(s0, xv, ga[k], gb[k]) : panRightFrame(s0, xv, ga[k], gb[k]);
                const __m128d f1 = Left ? panLeftFrame(s1, xv, ga[k + 1], gb[k + 1])
                                        : panRightFrame(s1, xv, ga[k + 1], gb[k + 1]);
                store4<Add>(dest + 2 * i, roundFrames(f0, f1));
            }
        }
        if (Left)
            PlainLoops<Add>::panLeft(dest + 2 * i, src + 2 * i, frames - i, x, a, b);
        else
            PlainLoops<Add>::panRight(dest + 2 * i, src + 2 * i, frames - i, x, a, b);
    }

    // Two frames of every source per step: one load and one store of the
    // destination for all of them, the sums in the sources' order.
    static void gains(float* dest, const float* const* src, const float* g, int sources, LONG frames)
    {
        __m128 gv[kMaxGainSources];
        for (int k = 0; k < sources; ++k)
            gv[k] = _mm_set1_ps(g[k]);
        LONG i = 0;
        for (; i + 2 <= frames; i += 2) {
            __m128 v = _mm_mul_ps(_mm_loadu_ps(src[0] + 2 * i), gv[0]);
            if (Add)
                v = addToProduct(v, _mm_loadu_ps(dest + 2 * i));
            for (int k = 1; k < sources; ++k)
                v = addToProduct(_mm_mul_ps(_mm_loadu_ps(src[k] + 2 * i), gv[k]), v);
            _mm_storeu_ps(dest + 2 * i, v);
        }
        if (i < frames) {
            const float* rest[kMaxGainSources];
            for (int k = 0; k < sources; ++k)
                rest[k] = src[k] + 2 * i;
            PlainLoops<Add>::gains(dest + 2 * i, rest, g, sources, frames - i);
        }
    }

    static void panLeft(float* d, const float* s, LONG n, double x, RampStepper& a, RampStepper& b)
    {
        pan<true>(d, s, n, x, a, b);
    }
    static void panRight(float* d, const float* s, LONG n, double x, RampStepper& a, RampStepper& b)
    {
        pan<false>(d, s, n, x, a, b);
    }
};

} // namespace

namespace playback {

const FrameKernels kSse2 = KernelSet<Sse2Loops>::table();

} // namespace playback

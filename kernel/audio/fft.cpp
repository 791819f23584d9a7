// fft.cpp - in-place transforms of power-of-two length: complex, real with
// a packed spectrum, and two interleaved real channels, with a rate-limited
// progress callback that can cancel.
//
// The transforms run from tables built once per size and kept for the
// process (fftplan.h): the bit-reversal swaps and the twiddles of every
// pass, so that no twiddle is formed by a recurrence during a transform.
// Two radix-2 stages are done in one pass over the data; the scale is
// applied in the first pass; single floats are transformed in single
// precision, contiguous points two per SSE2 register, the split step of the
// real transforms included.  Where a size's tables cannot be had the
// recurrence transforms below serve.
#include "talunk/fft.h"
#include "fftplan.h"

#include <mmsystem.h>
#include <cmath>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

using talunk::audio::FftPlan;

namespace {

constexpr double kPi = 3.14159265358979323846;

bool powerOfTwo(unsigned long n, unsigned long least) { return n >= least && (n & (n - 1)) == 0; }

DWORD expectedSteps(unsigned long size)
{
    DWORD steps = 1;
    while (size > 1) {
        size >>= 1;
        ++steps;
    }
    return steps;
}

// One progress step of the given units; false when the callback cancels.
bool progress(HYQFFT h, DWORD units)
{
    if (!h->progress)
        return true;
    h->stepsDone += units;
    DWORD now = timeGetTime();
    if ((LONG)(now - h->nextCall) < 0)
        return true;
    h->nextCall = now + h->interval;
    return h->progress(h->instance, h, h->stepsDone, h->stepsExpected) != 0;
}

// Complex points m at (re[m * stride], im[m * stride]).
template <typename T>
struct Points {
    T* re;
    T* im;
    size_t stride;
    T& r(size_t m) const { return re[m * stride]; }
    T& i(size_t m) const { return im[m * stride]; }
};

// Complex transform of N points by the twiddle recurrence: forward
// X(k) = s/(2N) sum x(m) e^(+2 pi i mk/N), inverse x(m) = 2s sum X(k) e^(-2 pi i mk/N).
template <typename T>
bool recurrenceTransform(HYQFFT h, const Points<T>& p, size_t N, double scale, bool inverse)
{
    if (inverse && !progress(h, 1))
        return false;
    for (size_t i = 0, j = 0; i < N; ++i) {
        if (i < j) {
            T tr = p.r(i), ti = p.i(i);
            p.r(i) = p.r(j);
            p.i(i) = p.i(j);
            p.r(j) = tr;
            p.i(j) = ti;
        }
        size_t bit = N >> 1;
        while (bit && (j & bit)) {
            j ^= bit;
            bit >>= 1;
        }
        j |= bit;
    }
    if (!progress(h, 1))
        return false;
    const double sign = inverse ? -1.0 : 1.0;
    for (size_t span = 1; span < N; span <<= 1) {
        double theta = sign * kPi / (double)span;
        double half = std::sin(0.5 * theta);
        double wpr = -2.0 * half * half, wpi = std::sin(theta);
        double wr = 1.0, wi = 0.0;
        for (size_t m = 0; m < span; ++m) {
            for (size_t a = m; a < N; a += 2 * span) {
                size_t b = a + span;
                double xr = p.r(b), xi = p.i(b);
                double tr = wr * xr - wi * xi, ti = wr * xi + wi * xr;
                double ar = p.r(a), ai = p.i(a);
                p.r(b) = (T)(ar - tr);
                p.i(b) = (T)(ai - ti);
                p.r(a) = (T)(ar + tr);
                p.i(a) = (T)(ai + ti);
            }
            double t = wr;
            wr += t * wpr - wi * wpi;
            wi += wi * wpr + t * wpi;
        }
        if (!progress(h, 1))
            return false;
    }
    double f = inverse ? 2.0 * scale : scale / (2.0 * (double)N);
    for (size_t m = 0; m < N; ++m) {
        p.r(m) = (T)(p.r(m) * f);
        p.i(m) = (T)(p.i(m) * f);
    }
    return inverse || progress(h, 1);
}

// ---- Table transforms, any layout (scalar) ------------------------------

// The arithmetic type of a sample type: doubles in double, floats in float.
template <typename T>
struct Cx {
    T r, i;
};
template <typename T>
inline Cx<T> cmul(Cx<T> a, T wr, T wi) { return {a.r * wr - a.i * wi, a.r * wi + a.i * wr}; }

// Whether a layout is contiguous single-float points (re, im, re, im, ...).
template <typename T>
inline bool contiguousFloats(const Points<T>& p)
{
    if constexpr (sizeof(T) == 4)
        return p.stride == 2 && p.im == p.re + 1;
    else
        return false;
}

template <typename T>
void permute(const Points<T>& p, const FftPlan& plan)
{
    const uint32_t* s = plan.swaps;
    if (contiguousFloats(p)) {
        // A point is 8 bytes: swapped as one 64-bit word.
        uint64_t* q = (uint64_t*)(void*)p.re;
        for (size_t k = 0; k < 2 * plan.swapCount; k += 2) {
            const uint64_t t = q[s[k]];
            q[s[k]] = q[s[k + 1]];
            q[s[k + 1]] = t;
        }
        return;
    }
    for (size_t k = 0; k < 2 * plan.swapCount; k += 2) {
        const size_t a = s[k], b = s[k + 1];
        T tr = p.r(a), ti = p.i(a);
        p.r(a) = p.r(b);
        p.i(a) = p.i(b);
        p.r(b) = tr;
        p.i(b) = ti;
    }
}

// The twiddles of the plan in the arithmetic type.
template <typename T>
const T* twiddles(const FftPlan& plan);
template <>
const double* twiddles<double>(const FftPlan& plan) { return plan.twiddles; }
template <>
const float* twiddles<float>(const FftPlan& plan) { return plan.twiddlesF; }

// Stage of span s with the points multiplied by f first (s = 1 only).
template <typename T>
void firstRadix2(const Points<T>& p, size_t N, T f)
{
    for (size_t a = 0; a < N; a += 2) {
        const Cx<T> x0 = {p.r(a) * f, p.i(a) * f}, x1 = {p.r(a + 1) * f, p.i(a + 1) * f};
        p.r(a) = x0.r + x1.r;
        p.i(a) = x0.i + x1.i;
        p.r(a + 1) = x0.r - x1.r;
        p.i(a + 1) = x0.i - x1.i;
    }
}

// Stages s and 2s in one pass: points m, m + s, m + 2s, m + 3s of every
// group of 4s; the twiddle of m + s at stage 2s is that of m turned by a
// quarter (sigma i).  The points are multiplied by f first.
template <typename T>
void radix4Pass(const Points<T>& p, size_t N, size_t s, const T* tw, double sigma, T f)
{
    const T* w1 = tw + 2 * s;       // stage s: e^(i pi m / s), m < s
    const T* w2 = tw + 4 * s;       // stage 2s: e^(i pi m / 2s), m < 2s
    const T sg = (T)sigma;
    for (size_t g = 0; g < N; g += 4 * s)
        for (size_t m = 0; m < s; ++m) {
            const size_t a = g + m;
            Cx<T> x0 = {p.r(a), p.i(a)}, x1 = {p.r(a + s), p.i(a + s)};
            Cx<T> x2 = {p.r(a + 2 * s), p.i(a + 2 * s)}, x3 = {p.r(a + 3 * s), p.i(a + 3 * s)};
            if (f != (T)1) {
                x0 = {x0.r * f, x0.i * f};
                x1 = {x1.r * f, x1.i * f};
                x2 = {x2.r * f, x2.i * f};
                x3 = {x3.r * f, x3.i * f};
            }
            const T ar = w1[2 * m], ai = sg * w1[2 * m + 1];
            const T br = w2[2 * m], bi = sg * w2[2 * m + 1];
            const Cx<T> t1 = cmul(x1, ar, ai), t3 = cmul(x3, ar, ai);
            const Cx<T> y0 = {x0.r + t1.r, x0.i + t1.i}, y1 = {x0.r - t1.r, x0.i - t1.i};
            const Cx<T> y2 = {x2.r + t3.r, x2.i + t3.i}, y3 = {x2.r - t3.r, x2.i - t3.i};
            const Cx<T> u2 = cmul(y2, br, bi);
            const Cx<T> v3 = cmul(y3, br, bi);
            const Cx<T> u3 = {-sg * v3.i, sg * v3.r};
            p.r(a) = y0.r + u2.r;
            p.i(a) = y0.i + u2.i;
            p.r(a + 2 * s) = y0.r - u2.r;
            p.i(a + 2 * s) = y0.i - u2.i;
            p.r(a + s) = y1.r + u3.r;
            p.i(a + s) = y1.i + u3.i;
            p.r(a + 3 * s) = y1.r - u3.r;
            p.i(a + 3 * s) = y1.i - u3.i;
        }
}

// ---- Table transforms, contiguous single-float points (SSE2) ------------

#ifdef __SSE2__

inline __m128 cmul2(__m128 b, __m128 w, __m128 sign)
{
    const __m128 wr = _mm_shuffle_ps(w, w, _MM_SHUFFLE(2, 2, 0, 0));
    const __m128 wi = _mm_shuffle_ps(w, w, _MM_SHUFFLE(3, 3, 1, 1));
    const __m128 sw = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(_mm_mul_ps(b, wr), _mm_mul_ps(_mm_mul_ps(sw, wi), sign));
}

void firstRadix2Sse2(float* d, size_t N, float f)
{
    const __m128 fv = _mm_set1_ps(f), sign = _mm_setr_ps(1, 1, -1, -1);
    for (size_t a = 0; a < N; a += 2) {
        const __m128 x = _mm_mul_ps(_mm_loadu_ps(d + 2 * a), fv);
        _mm_storeu_ps(d + 2 * a, _mm_add_ps(_mm_movelh_ps(x, x), _mm_mul_ps(_mm_movehl_ps(x, x), sign)));
    }
}

// Stages 1 and 2: twiddles 1 and sigma i.
void firstRadix4Sse2(float* d, size_t N, double sigma, float f)
{
    const __m128 fv = _mm_set1_ps(f), sign = _mm_setr_ps(1, 1, -1, -1);
    const __m128 sigmaTurn = _mm_setr_ps(1, 1, (float)-sigma, (float)sigma);
    for (size_t a = 0; a < N; a += 4) {
        const __m128 x01 = _mm_mul_ps(_mm_loadu_ps(d + 2 * a), fv);
        const __m128 x23 = _mm_mul_ps(_mm_loadu_ps(d + 2 * a + 4), fv);
        const __m128 y01 = _mm_add_ps(_mm_movelh_ps(x01, x01), _mm_mul_ps(_mm_movehl_ps(x01, x01), sign));
        const __m128 y23 = _mm_add_ps(_mm_movelh_ps(x23, x23), _mm_mul_ps(_mm_movehl_ps(x23, x23), sign));
        // (y2, sigma i y3)
        const __m128 t = _mm_mul_ps(_mm_shuffle_ps(y23, y23, _MM_SHUFFLE(2, 3, 1, 0)), sigmaTurn);
        _mm_storeu_ps(d + 2 * a, _mm_add_ps(y01, t));
        _mm_storeu_ps(d + 2 * a + 4, _mm_sub_ps(y01, t));
    }
}

// b times the twiddles (wr, wr, wr', wr') and (-wi, wi, -wi', wi').
inline __m128 cmulSplit(__m128 b, const float* w)
{
    const __m128 sw = _mm_shuffle_ps(b, b, _MM_SHUFFLE(2, 3, 0, 1));
    return _mm_add_ps(_mm_mul_ps(b, _mm_loadu_ps(w)), _mm_mul_ps(sw, _mm_loadu_ps(w + 4)));
}

// Stages s and 2s (s >= 2), two values of m per step, from the direction's
// stage tables; the twiddle of m + s at stage 2s is the table's own.
void radix4PassSse2(float* d, size_t N, size_t s, const float* stages, float f)
{
    const float* w1 = stages + 4 * s;
    const float* w2 = stages + 8 * s;
    const __m128 fv = _mm_set1_ps(f);
    const bool scaled = f != 1.0f;
    for (size_t g = 0; g < N; g += 4 * s)
        for (size_t m = 0; m < s; m += 2) {
            float* p0 = d + 2 * (g + m);
            float* p1 = p0 + 2 * s;
            float* p2 = p1 + 2 * s;
            float* p3 = p2 + 2 * s;
            __m128 x0 = _mm_loadu_ps(p0), x1 = _mm_loadu_ps(p1), x2 = _mm_loadu_ps(p2), x3 = _mm_loadu_ps(p3);
            if (scaled) {
                x0 = _mm_mul_ps(x0, fv);
                x1 = _mm_mul_ps(x1, fv);
                x2 = _mm_mul_ps(x2, fv);
                x3 = _mm_mul_ps(x3, fv);
            }
            const __m128 t1 = cmulSplit(x1, w1 + 4 * m), t3 = cmulSplit(x3, w1 + 4 * m);
            const __m128 y0 = _mm_add_ps(x0, t1), y1 = _mm_sub_ps(x0, t1);
            const __m128 y2 = _mm_add_ps(x2, t3), y3 = _mm_sub_ps(x2, t3);
            const __m128 u2 = cmulSplit(y2, w2 + 4 * m);
            const __m128 u3 = cmulSplit(y3, w2 + 4 * (m + s));
            _mm_storeu_ps(p0, _mm_add_ps(y0, u2));
            _mm_storeu_ps(p2, _mm_sub_ps(y0, u2));
            _mm_storeu_ps(p1, _mm_add_ps(y1, u3));
            _mm_storeu_ps(p3, _mm_sub_ps(y1, u3));
        }
}

// The split step of a real forward (or inverse) transform on contiguous
// float points, pairs k, k + 1 against N - k, N - k - 1 while both halves
// stay apart; the rest by the scalar step.  Returns the first k not done.
size_t splitSse2(float* d, size_t N, bool inverse, const float* w)
{
    const __m128 half = _mm_set1_ps(0.5f), conj = _mm_setr_ps(1, -1, 1, -1);
    const __m128 wconj = inverse ? conj : _mm_set1_ps(1.0f);
    const __m128 tsign = _mm_set1_ps(inverse ? -1.0f : 1.0f);
    const __m128 sign = _mm_setr_ps(-1, 1, -1, 1);
    size_t k = 1;
    for (; k + 1 < N / 2; k += 2) {
        float* pk = d + 2 * k;
        float* pq = d + 2 * (N - k - 1);
        const __m128 a = _mm_loadu_ps(pk);
        const __m128 bq = _mm_loadu_ps(pq);
        const __m128 b = _mm_shuffle_ps(bq, bq, _MM_SHUFFLE(1, 0, 3, 2));  // points N-k, N-k-1
        const __m128 bc = _mm_mul_ps(b, conj);
        const __m128 e = _mm_mul_ps(half, _mm_add_ps(a, bc));
        const __m128 o = _mm_mul_ps(half, _mm_sub_ps(a, bc));
        // O / i = (oi, -or)
        const __m128 odiv = _mm_mul_ps(_mm_shuffle_ps(o, o, _MM_SHUFFLE(2, 3, 0, 1)), conj);
        const __m128 wv = _mm_mul_ps(_mm_loadu_ps(w + 2 * k), wconj);
        const __m128 t = _mm_mul_ps(cmul2(odiv, wv, sign), tsign);
        _mm_storeu_ps(pk, _mm_add_ps(e, t));
        const __m128 xq = _mm_mul_ps(_mm_sub_ps(e, t), conj);
        _mm_storeu_ps(pq, _mm_shuffle_ps(xq, xq, _MM_SHUFFLE(1, 0, 3, 2)));
    }
    return k;
}

#endif

// The complex transform through the plan's tables, with the progress steps
// of the recurrence transform (the passes that do two stages count 2).
template <typename T>
bool tableTransform(HYQFFT h, const Points<T>& p, size_t N, const FftPlan& plan, double scale, bool inverse)
{
    if (inverse && !progress(h, 1))
        return false;
    permute(p, plan);
    if (!progress(h, 1))
        return false;
    const double sigma = inverse ? -1.0 : 1.0;
    const T f = (T)(inverse ? 2.0 * scale : scale / (2.0 * (double)N));
    const T* tw = twiddles<T>(plan);
#ifdef __SSE2__
    const bool simd = contiguousFloats(p) && N >= 4;
#else
    const bool simd = false;
#endif
    int stages = 0;
    for (size_t n = N; n > 1; n >>= 1)
        ++stages;
    size_t s = 1;
    if (stages & 1) {
#ifdef __SSE2__
        if (simd)
            firstRadix2Sse2((float*)p.re, N, (float)f);
        else
#endif
            firstRadix2(p, N, f);
        s = 2;
        if (!progress(h, 1))
            return false;
    }
    bool first = s == 1;
    for (; s < N; s <<= 2) {
        const T pf = first ? f : (T)1;
#ifdef __SSE2__
        if (simd && s == 1)
            firstRadix4Sse2((float*)p.re, N, sigma, (float)pf);
        else if (simd)
            radix4PassSse2((float*)p.re, N, s, plan.stages[inverse ? 1 : 0], (float)pf);
        else
#endif
            radix4Pass(p, N, s, tw, sigma, pf);
        first = false;
        if (!progress(h, 2))
            return false;
    }
    return inverse || progress(h, 1);
}

template <typename T>
bool complexTransform(HYQFFT h, const Points<T>& p, size_t N, double scale, bool inverse)
{
    const FftPlan* plan = talunk::audio::fftPlan(N);
    if (!plan)
        return recurrenceTransform(h, p, N, scale, inverse);
    return tableTransform(h, p, N, *plan, scale, inverse);
}

// The split step between the N-point complex transform of the pairs
// (x(2m), x(2m+1)) and the packed spectrum of the n = 2N real values, in
// the arithmetic of the sample type, with the twiddles w[k] = e^(+i pi k/N).
template <typename T>
void split(const Points<T>& p, size_t N, bool inverse, const T* w, size_t from = 1)
{
    const T half = (T)0.5;
    const T sg = inverse ? (T)-1 : (T)1;
    for (size_t k = from; k <= N / 2; ++k) {
        const size_t q = N - k;
        const T wr = w[2 * k], wi = sg * w[2 * k + 1];
        const T ar = p.r(k), ai = p.i(k), br = p.r(q), bi = p.i(q);
        // Even part E = (A + conj B) / 2, odd part O = (A - conj B) / 2.
        const T er = half * (ar + br), ei = half * (ai - bi);
        const T or_ = half * (ar - br), oi = half * (ai + bi);
        T tr, ti;
        if (!inverse) {
            // X(k) = E + w O / i, w = e^(+i pi k/N); X(N-k) = conj(E - w O / i).
            tr = wr * oi + wi * or_;
            ti = wi * oi - wr * or_;
        } else {
            // F(k) = E + i w' O, w' = e^(-i pi k/N); F(N-k) = conj(E - i w' O).
            tr = -(wr * oi + wi * or_);
            ti = wr * or_ - wi * oi;
        }
        p.r(k) = er + tr;
        p.i(k) = ei + ti;
        if (q != k) {
            p.r(q) = er - tr;
            p.i(q) = -(ei - ti);
        }
    }
    const T a = p.r(0), b = p.i(0);
    if (!inverse) {
        p.r(0) = a + b;
        p.i(0) = a - b;
    } else {
        p.r(0) = half * (a + b);
        p.i(0) = half * (a - b);
    }
}

// The split step by the recurrence, for sizes without tables.
template <typename T>
void recurrenceSplit(const Points<T>& p, size_t N, bool inverse)
{
    const double theta = (inverse ? -1.0 : 1.0) * kPi / (double)N;
    const double half = std::sin(0.5 * theta);
    const double wpr = -2.0 * half * half, wpi = std::sin(theta);
    double wr = 1.0 + wpr, wi = wpi;
    for (size_t k = 1; k <= N / 2; ++k) {
        size_t q = N - k;
        double ar = p.r(k), ai = p.i(k), br = p.r(q), bi = p.i(q);
        double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
        double or_ = 0.5 * (ar - br), oi = 0.5 * (ai + bi);
        double xr, xi, yr, yi;
        if (!inverse) {
            double tr = wr * oi + wi * or_;
            double ti = wi * oi - wr * or_;
            xr = er + tr; xi = ei + ti;
            yr = er - tr; yi = -(ei - ti);
        } else {
            double tr = -(wr * oi + wi * or_);
            double ti = wr * or_ - wi * oi;
            xr = er + tr; xi = ei + ti;
            yr = er - tr; yi = -(ei - ti);
        }
        p.r(k) = (T)xr;
        p.i(k) = (T)xi;
        if (q != k) {
            p.r(q) = (T)yr;
            p.i(q) = (T)yi;
        }
        double t = wr;
        wr += t * wpr - wi * wpi;
        wi += wi * wpr + t * wpi;
    }
    double a = p.r(0), b = p.i(0);
    if (!inverse) {
        p.r(0) = (T)(a + b);
        p.i(0) = (T)(a - b);
    } else {
        p.r(0) = (T)(0.5 * (a + b));
        p.i(0) = (T)(0.5 * (a - b));
    }
}

template <typename T>
void splitStep(const Points<T>& p, size_t N, bool inverse)
{
    // The twiddles e^(i pi k/N), k <= N/2, follow those of the last stage.
    const FftPlan* plan = talunk::audio::fftPlan(N);
    if (!plan) {
        recurrenceSplit(p, N, inverse);
        return;
    }
    size_t from = 1;
#ifdef __SSE2__
    if (contiguousFloats(p))
        from = splitSse2((float*)p.re, N, inverse, (const float*)twiddles<T>(*plan) + 2 * N);
#endif
    split(p, N, inverse, twiddles<T>(*plan) + 2 * N, from);
}

template <typename T>
bool realTransform(HYQFFT h, const Points<T>& p, size_t N, double scale, bool inverse)
{
    if (!inverse) {
        if (!complexTransform(h, p, N, scale, false))
            return false;
        splitStep(p, N, false);
        return true;
    }
    splitStep(p, N, true);
    return complexTransform(h, p, N, scale, true);
}

template <typename T>
int realCall(HYQFFT h, T* data, unsigned long n, double scale, bool inverse)
{
    if (!h || !data || !powerOfTwo(n, 4))
        return 0;
    return realTransform(h, Points<T>{data, data + 1, 2}, n / 2, scale, inverse) ? 1 : 0;
}

int interleavedCall(HYQFFT h, float* data, unsigned long n, float scale, int channels, bool inverse)
{
    if (channels == 1)
        return realCall(h, data, n, scale, inverse);
    if (!h || !data || !powerOfTwo(n, 4))
        return 0;
    // Record m holds L(2m), R(2m), L(2m+1), R(2m+1): each channel is a
    // complex sequence with a stride of four floats.
    for (int c = 0; c < 2; ++c)
        if (!realTransform(h, Points<float>{data + c, data + c + 2, 4}, n / 2, scale, inverse))
            return 0;
    return 1;
}

int complexCall(HYQFFT h, float* data, unsigned long n, float scale, bool inverse)
{
    if (!h || !data || !powerOfTwo(n, 2))
        return 0;
    return complexTransform(h, Points<float>{data, data + 1, 2}, n, scale, inverse) ? 1 : 0;
}

void initHandle(HYQFFT h, HINSTANCE instance, unsigned long size, YQFFTPROGRESS cb)
{
    h->instance = instance;
    h->size = size;
    h->progress = cb;
    h->interval = 128;
    h->stepsDone = 0;
    h->stepsExpected = expectedSteps(size);
    h->nextCall = timeGetTime() + 128;
    // The tables of the size's transforms: complex ones of size points,
    // real ones of size values.
    if (powerOfTwo(size, 2)) {
        talunk::audio::fftPlan(size);
        if (size >= 4)
            talunk::audio::fftPlan(size / 2);
    }
}

} // namespace

YQEXPORT HYQFFT YQAPI YqSig_PrepareFFT(HINSTANCE instance, unsigned long size, YQFFTPROGRESS cb)
{
    return YqSig_ReprepareFFT(nullptr, instance, size, cb);
}

YQEXPORT HYQFFT YQAPI YqSig_ReprepareFFT(HYQFFT h, HINSTANCE instance, unsigned long size, YQFFTPROGRESS cb)
{
    if (!h)
        h = (HYQFFT)LocalAlloc(LPTR, sizeof(tYQFFT));
    if (!h)
        return nullptr;
    initHandle(h, instance, size, cb);
    return h;
}

YQEXPORT int YQAPI YqSig_UnprepareFFT(HYQFFT h)
{
    if (!h)
        return 0;
    LocalFree(h);
    return 1;
}

YQEXPORT int YQAPI YqSig_FFT(HYQFFT h, double* d, unsigned long n, double s) { return realCall(h, d, n, s, false); }
YQEXPORT int YQAPI YqSig_InverseFFT(HYQFFT h, double* d, unsigned long n, double s) { return realCall(h, d, n, s, true); }
YQEXPORT int YQAPI YqSig_FFT_Float(HYQFFT h, float* d, unsigned long n, float s) { return realCall(h, d, n, s, false); }
YQEXPORT int YQAPI YqSig_InverseFFT_Float(HYQFFT h, float* d, unsigned long n, float s) { return realCall(h, d, n, s, true); }

YQEXPORT int YQAPI YqSig_FFT_Interleaved_Float(HYQFFT h, float* d, unsigned long n, float s, int channels)
{
    return interleavedCall(h, d, n, s, channels, false);
}

YQEXPORT int YQAPI YqSig_InverseFFT_Interleaved_Float(HYQFFT h, float* d, unsigned long n, float s, int channels)
{
    return interleavedCall(h, d, n, s, channels, true);
}

YQEXPORT int YQAPI YqSig_FFT_Complex_Float(HYQFFT h, float* d, unsigned long n, float s) { return complexCall(h, d, n, s, false); }
YQEXPORT int YQAPI YqSig_InverseFFT_Complex_Float(HYQFFT h, float* d, unsigned long n, float s) { return complexCall(h, d, n, s, true); }

YQEXPORT int YQAPI YqSig_FFTProcess(HYQFFT h, double* d, unsigned long n, double fs, double is, YQFFTFUNCTION fn,
                                    void* user)
{
    if (!realCall(h, d, n, fs, false) || !progress(h, 1))
        return 0;
    if (fn && !fn(h, d, n, user))
        return 0;
    if (!progress(h, 1))
        return 0;
    return realCall(h, d, n, is, true);
}

YQEXPORT int YQAPI YqSig_FFTProcess_Float(HYQFFT h, float* d, unsigned long n, float fs, float is,
                                          YQFFTFUNCTION_FLOAT fn, void* user)
{
    return YqSig_FFTProcess_Interleaved_Float(h, d, n, fs, is, fn, 1, user);
}

YQEXPORT int YQAPI YqSig_FFTProcess_Interleaved_Float(HYQFFT h, float* d, unsigned long n, float fs, float is,
                                                      YQFFTFUNCTION_FLOAT fn, int channels, void* user)
{
    if (!interleavedCall(h, d, n, fs, channels, false))
        return 0;
    if (fn && !fn(h, d, n, user))
        return 0;
    return interleavedCall(h, d, n, is, channels, true);
}

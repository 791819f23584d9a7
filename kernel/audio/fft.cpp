// fft.cpp - in-place radix-2 transforms: complex, real with a packed
// spectrum, and two interleaved real channels, with a rate-limited
// progress callback that can cancel.
#include "talunk/fft.h"

#include <mmsystem.h>
#include <cmath>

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

// Complex transform of N points: forward X(k) = s/(2N) sum x(m) e^(+2 pi i mk/N),
// inverse x(m) = 2s sum X(k) e^(-2 pi i mk/N).
template <typename T>
bool complexTransform(HYQFFT h, const Points<T>& p, size_t N, double scale, bool inverse)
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

// The split step between the N-point complex transform of the pairs
// (x(2m), x(2m+1)) and the packed spectrum of the n = 2N real values.
template <typename T>
void split(const Points<T>& p, size_t N, bool inverse)
{
    const double theta = (inverse ? -1.0 : 1.0) * kPi / (double)N;
    const double half = std::sin(0.5 * theta);
    const double wpr = -2.0 * half * half, wpi = std::sin(theta);
    double wr = 1.0 + wpr, wi = wpi;
    for (size_t k = 1; k <= N / 2; ++k) {
        size_t q = N - k;
        double ar = p.r(k), ai = p.i(k), br = p.r(q), bi = p.i(q);
        // Even part E = (A + conj B) / 2, odd part O = (A - conj B) / 2.
        double er = 0.5 * (ar + br), ei = 0.5 * (ai - bi);
        double or_ = 0.5 * (ar - br), oi = 0.5 * (ai + bi);
        double xr, xi, yr, yi;
        if (!inverse) {
            // X(k) = E + w O / i, w = e^(+i pi k/N); X(N-k) = conj(E - w O / i).
            double tr = wr * oi + wi * or_;   // Re(w O / i)
            double ti = wi * oi - wr * or_;   // Im(w O / i)
            xr = er + tr; xi = ei + ti;
            yr = er - tr; yi = -(ei - ti);
        } else {
            // F(k) = E + i w' O, w' = e^(-i pi k/N); F(N-k) = conj(E - i w' O).
            double tr = -(wr * oi + wi * or_);  // Re(i w' O)
            double ti = wr * or_ - wi * oi;     // Im(i w' O)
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
bool realTransform(HYQFFT h, const Points<T>& p, size_t N, double scale, bool inverse)
{
    if (!inverse) {
        if (!complexTransform(h, p, N, scale, false))
            return false;
        split(p, N, false);
        return true;
    }
    split(p, N, true);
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

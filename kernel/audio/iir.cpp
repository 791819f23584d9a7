// iir.cpp - recursive filter design (analogue prototype, frequency
// transformation, bilinear transform) and per-channel filtering.
#include "talunk/iir.h"
#include "iirdesign.h"

#include <cmath>
#include <complex>

namespace {

using cplx = std::complex<double>;

// Sizes the local arrays, doubled because the band shapes turn each prototype pole into two.
constexpr int kMaxOrder = 10;
constexpr double kPi = 3.14159265358979323846;

// Bessel prototype poles; the rows of order n start at floor(n*n/4).  Rows
// with a non-zero imaginary part stand for the pole and its conjugate.
const double kBessel[30][2] = {
    {-1.0, 0.0},
    {-0.8660254, -0.5},
    {-0.9416, 0.0}, {-0.7456404, -0.7113666},
    {-0.9047588, -0.2709187}, {-0.6572112, -0.8301614},
    {-0.9264421, 0.0}, {-0.8515536, -0.4427175}, {-0.5905759, -0.9072068},
    {-0.9093907, -0.1856964}, {-0.7996542, -0.5621717}, {-0.5385527, -0.9616877},
    {-0.9194872, 0.0}, {-0.8800029, -0.3216653}, {-0.7527355, -0.6504696}, {-0.4966917, -1.002509},
    {-0.9096832, -0.1412438}, {-0.8473251, -0.4259018}, {-0.7111382, -0.7186517}, {-0.462174, -1.034389},
    {-0.9154958, 0.0}, {-0.8911217, -0.2526581}, {-0.8148021, -0.5085816}, {-0.6743623, -0.7730546},
    {-0.4331416, -1.060074},
    {-0.9091347, -0.1139583}, {-0.868846, -0.3430008}, {-0.7837694, -0.5759148}, {-0.6417514, -0.8175836},
    {-0.4083221, -1.081275},
};

enum FilterShape { LowPass, HighPass, BandPass, BandStop };

// Left-half-plane poles of the low-pass prototype of order n.
int prototypePoles(int response, int n, cplx* poles)
{
    int m = 0;
    // Drops points in the right half plane. The circle formula below yields 2n points, and the n
    // kept are the stable ones.
    auto add = [&](cplx p) {
        if (p.real() < 0.0)
            poles[m++] = p;
    };
    if (response == 2) {
        // For n = 3 the rows start at 2: first the real pole -0.9416, then one row that gives a
        // conjugate pair.
        int row = n * n / 4;
        if (n & 1)
            add(cplx(kBessel[row++][0], 0.0));
        for (int i = 0; i < n / 2; ++i, ++row) {
            add(cplx(kBessel[row][0], kBessel[row][1]));
            add(cplx(kBessel[row][0], -kBessel[row][1]));
        }
        return m;
    }
    double sh = 1.0, ch = 1.0;
    // A Chebyshev prototype with 1 dB of pass-band ripple: the circle of poles is squeezed into an
    // ellipse by sinh and cosh. Otherwise both factors stay 1, which gives Butterworth poles.
    if (response == 1) {
        double eps = std::sqrt(std::pow(10.0, 0.1) - 1.0);
        double y = std::asinh(1.0 / eps) / n;
        sh = std::sinh(y);
        ch = std::cosh(y);
    }
    for (int i = 0; i < 2 * n; ++i) {
        // Odd orders include the angle pi and so a real pole; even orders are offset by half a
        // step. Order 2 keeps 135 and 225 degrees, order 3 keeps 120, 180 and 240.
        double a = (n & 1) ? i * kPi / n : (i + 0.5) * kPi / n;
        add(cplx(std::cos(a) * sh, std::sin(a) * ch));
    }
    return m;
}

// Coefficients of prod (z - root), constant term first, leading term 1.
void expand(const cplx* roots, int d, cplx* c)
{
    c[0] = 1.0;
    for (int i = 1; i <= d; ++i)
        c[i] = 0.0;
    for (int k = 0; k < d; ++k) {
        // Runs downwards so that c[i - 1] still holds the value from before this root. Roots 1 and
        // 2 give 2, -3, 1.
        for (int i = k + 1; i >= 1; --i)
            c[i] = c[i - 1] - roots[k] * c[i];
        c[0] = -roots[k] * c[0];
    }
}

cplx horner(const cplx* c, int d, cplx z)
{
    cplx v = c[d];
    for (int i = d - 1; i >= 0; --i)
        v = v * z + c[i];
    return v;
}

} // namespace

std::complex<double> YqIirPrincipalSqrt(std::complex<double> v)
{
    double mag = std::abs(v);
    double re = (mag + v.real()) * 0.5;
    double im = (mag - v.real()) * 0.5;
    // Rounding can push either half slightly below zero, so it is clamped before the root. For -4
    // the halves are 0 and 4, giving 2i.
    re = re > 0.0 ? std::sqrt(re) : 0.0;
    im = im > 0.0 ? std::sqrt(im) : 0.0;
    if (v.imag() < 0.0)
        im = -im;
    return cplx(re, im);
}

// Moves the prototype poles to the wanted band, maps them to the z plane, multiplies them out and
// scales the result. Returns -1 before touching out if the order is refused. The history is not
// written here, so a new record must have it cleared before filtering.
YQEXPORT int YQAPI YqMakeIIR(tDESIGNIIR* req, tYQIIR_COEFFS* out)
{
    FilterShape shape;
    int kind = req->filterKind;
    switch (kind) {
    case 1: case 6: shape = HighPass; break;
    case 2: shape = BandStop; break;
    case 3: shape = BandPass; break;
    case 4: shape = req->gain == -100.0 ? BandStop : BandPass; break;
    default: shape = LowPass; break;
    }

    double f1 = req->frequency, f2 = req->frequency;
    if (shape == BandPass || shape == BandStop) {
        double r = std::sqrt(std::pow(2.0, req->bandwidth));
        req->bandwidth = r;
        // The band lies evenly around the centre on a logarithmic scale: a width of 1 octave gives
        // r = 1.414 and edges at a ratio of 2. Frequencies are fractions of the sample rate.
        f1 = req->frequency / r;
        f2 = req->frequency * r;
        if (f2 > 0.5)
            f2 = 0.5;
    }

    int n = kind == 4 ? 1 : req->order;
    if (n < 1 || n > kMaxOrder)
        return -1;  // "pIIRParam->order must be in range 1 .. 10"
    // The record has room for 8 poles; band shapes double the order.
    int d = (shape == BandPass || shape == BandStop) ? 2 * n : n;
    // Band shapes are therefore limited to order 4, and the others to order 8.
    if (d > YQIIR_MAXPOLES)
        return -1;

    cplx proto[2 * kMaxOrder];
    int m = prototypePoles(req->response, n, proto);

    // The tangent compensates for the frequency warping of the bilinear transform, so the edges
    // land exactly where requested.
    double W1 = 2.0 * std::tan(kPi * f1);
    double W2 = 2.0 * std::tan(kPi * f2);
    cplx sp[2 * kMaxOrder], sz[2 * kMaxOrder];
    int np = 0, nz = 0;
    switch (shape) {
    case LowPass:
        for (int i = 0; i < m; ++i)
            sp[np++] = proto[i] * W1;
        break;
    case HighPass:
        for (int i = 0; i < m; ++i) {
            sp[np++] = W1 / proto[i];
            sz[nz++] = 0.0;
        }
        break;
    case BandPass:
    case BandStop: {
        double W0 = std::sqrt(W1 * W2), B = W2 - W1;
        // Each prototype pole becomes the two roots h(1 + t) and h(1 - t), whose product is W0
        // squared.
        for (int i = 0; i < m; ++i) {
            cplx h = shape == BandPass ? 0.5 * proto[i] * B : 0.5 * B / proto[i];
            cplx q = W0 / h;
            cplx t = YqIirPrincipalSqrt(1.0 - q * q);
            sp[i] = h * (1.0 + t);
            sp[m + i] = h * (1.0 - t);
        }
        np = 2 * m;
        for (int i = 0; i < m; ++i) {
            if (shape == BandPass) {
                sz[nz++] = 0.0;
            } else {
                sz[i] = cplx(0.0, W0);
                sz[m + i] = cplx(0.0, -W0);
            }
        }
        if (shape == BandStop)
            nz = 2 * m;
        break;
    }
    }

    cplx zp[2 * kMaxOrder], zz[2 * kMaxOrder];
    for (int i = 0; i < np; ++i)
        zp[i] = (2.0 + sp[i]) / (2.0 - sp[i]);
    for (int i = 0; i < nz; ++i)
        zz[i] = (2.0 + sz[i]) / (2.0 - sz[i]);
    // Zeros at infinity in the s plane map to z = -1. Filling them in gives numerator and
    // denominator the same degree, which the shared d below relies on.
    while (nz < np)
        zz[nz++] = -1.0;
    d = np;

    cplx N[2 * kMaxOrder + 1], D[2 * kMaxOrder + 1];
    expand(zz, d, N);
    expand(zp, d, D);

    auto H = [&](cplx z) { return horner(N, d, z) / horner(D, d, z); };
    cplx G;
    // The response is measured where the shape should pass: at zero frequency, Nyquist or the band
    // centre. Band stop uses the geometric mean of its two outer ends.
    switch (shape) {
    case LowPass: G = H(1.0); break;
    case HighPass: G = H(-1.0); break;
    case BandPass: G = H(std::polar(1.0, kPi * (f1 + f2))); break;
    case BandStop: G = YqIirPrincipalSqrt(H(1.0) * H(-1.0)); break;
    }

    double lead = D[d].real();
    double x[2 * kMaxOrder + 1], y[2 * kMaxOrder + 1];
    for (int i = 0; i <= d; ++i) {
        x[i] = N[i].real() / lead;
        // The sign is turned here so that the filter loop can add the feedback terms.
        y[i] = -D[i].real() / lead;
    }
    // The order is reversed because history[0] holds the newest value and needs the coefficient
    // next to the leading one.
    for (int k = 0; k < d; ++k) {
        out->feedback[k] = y[d - 1 - k];
        out->feedforward[k] = x[d - 1 - k];
    }
    out->direct = x[d];
    out->poles = d;
    double g = std::abs(G);
    out->gain = 1.0 / g;
    out->dry = 0.0;
    // These kinds add the filtered band to the untouched signal. For a gain factor of 2 the filter
    // contributes 2 - 1 = 1 at its reference point, so the sum is 2; at -100 dB or below it
    // cancels the signal there.
    if (kind == 5 || kind == 6) {
        out->dry = 1.0;
        out->gain = req->gain > -100.0 ? (std::pow(10.0, req->gain / 20.0) - 1.0) / g : -1.0 / g;
    }
    return 0;
}

// One channel of interleaved frames with P poles: coefficients and state
// in locals so that the recursion stays in registers.  The sums are formed
// in the same order for every P.
template <int P, typename T>
void runChannel(T* dst, const T* src, int frames, int channels, tYQIIR_COEFFS& R)
{
    // Arrays of length zero are not allowed, so P = 0 still gets one unused element.
    double fb[P > 0 ? P : 1], ff[P > 0 ? P : 1], h[P > 0 ? P : 1];
    for (int k = 0; k < P; ++k) {
        fb[k] = R.feedback[k];
        ff[k] = R.feedforward[k];
        h[k] = R.history[k];
    }
    const double gain = R.gain, dry = R.dry, direct = R.direct;
    for (int i = 0; i < frames; ++i, src += channels, dst += channels) {
        double x = *src;
        double w = gain * x;
        double y = dry * x;
        for (int k = 0; k < P; ++k) {
            // h[k] is the w of k + 1 frames ago, and both sums share this one delay line.
            w += fb[k] * h[k];
            y += ff[k] * h[k];
        }
        y += direct * w;
        // Shifts from the oldest entry down; the other direction would copy the newest value into
        // every slot.
        for (int k = P - 1; k > 0; --k)
            h[k] = h[k - 1];
        if (P > 0)
            h[0] = w;
        *dst = (T)y;
    }
    // Saving the delay line lets the next block continue without a break, so one record must not
    // serve two streams.
    for (int k = 0; k < P; ++k)
        R.history[k] = h[k];
}

template <typename T>
static void runIIR(T* dst, const T* src, int frames, int channels, tYQIIR_COEFFS* coeffs)
{
    if (frames <= 0 || channels <= 0)
        return;
    // Channels are independent: each runs over all frames in turn (this
    // also holds in place, every sample being read before it is written).
    for (int c = 0; c < channels; ++c) {
        // One record per channel is required, since each carries its own history.
        tYQIIR_COEFFS& R = coeffs[c];
        // The pole count is clamped to the range of the templates; a negative count runs as 0,
        // which applies just the gain terms.
        switch (R.poles < 0 ? 0 : R.poles > YQIIR_MAXPOLES ? YQIIR_MAXPOLES : R.poles) {
        case 0: runChannel<0>(dst + c, src + c, frames, channels, R); break;
        case 1: runChannel<1>(dst + c, src + c, frames, channels, R); break;
        case 2: runChannel<2>(dst + c, src + c, frames, channels, R); break;
        case 3: runChannel<3>(dst + c, src + c, frames, channels, R); break;
        case 4: runChannel<4>(dst + c, src + c, frames, channels, R); break;
        case 5: runChannel<5>(dst + c, src + c, frames, channels, R); break;
        case 6: runChannel<6>(dst + c, src + c, frames, channels, R); break;
        case 7: runChannel<7>(dst + c, src + c, frames, channels, R); break;
        default: runChannel<8>(dst + c, src + c, frames, channels, R); break;
        }
    }
}

YQEXPORT void YQAPI YqIIR(float* dst, const float* src, int frames, int channels, tYQIIR_COEFFS* coeffs)
{
    runIIR(dst, src, frames, channels, coeffs);
}

void YQAPI YqIIR(double* dst, const double* src, int frames, int channels, tYQIIR_COEFFS* coeffs)
{
    runIIR(dst, src, frames, channels, coeffs);
}

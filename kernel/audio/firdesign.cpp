// firdesign.cpp - the FIR designer: Parks-McClellan band filters with an
// estimated length, and graphic-equaliser responses by frequency sampling
// with an inverse FFT and a half Hamming window.  Every call works on its
// own state, so designs may run on several threads.
#include "firdesign.h"
#include "talunk/fft.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// These values leave FirDesign unchanged as its return codes, so callers depend on the numbers;
// renumbering an entry changes the interface.
enum {
    kOutOfMemory = 8, kNarrowTransition = 11, kAllZero = 12, kBadProduct = 16, kBadCount = 17,
    kBadLength = 18, kNoConvergence = 19, kConflict = 20, kNothing = 30, kEdgeOrder = 31, kNyquist = 32,
    kRipple = 33, kStopLevel = 34, kGain = 35, kBandType = 36, kSets = 37,
};

// Graphic breakpoints: 0, 0, then five points around each octave centre.
const double kShapes[3][50] = {
    {24.5945, 29.9643, 31.5, 33.1144, 40.3445, 49.1889, 59.9287, 63, 66.2287, 80.6889, 97.597, 118.9062, 125,
     131.4062, 160.097, 195.1941, 237.8123, 250, 262.8123, 320.1941, 390.3882, 475.6246, 500, 525.6246, 640.3882,
     780.7764, 951.2493, 1000, 1051.2493, 1280.7764, 1561.5529, 1902.4985, 2000, 2102.4985, 2561.5527, 3123.1057,
     3804.9971, 4000, 4204.9971, 5123.1055, 6246.2114, 7609.9941, 8000, 8409.9941, 10246.2109, 12492.4229,
     15219.9883, 16000, 16819.9883, 20492.4219},
    {24.5945, 28.35, 31.5, 35.1144, 40.3445, 49.1889, 52.9287, 63, 68.2287, 80.6889, 97.597, 110.9062, 125,
     145.4062, 160.097, 195.1941, 214.8123, 250, 305.8123, 320.1941, 390.3882, 415.6246, 500, 585.6246, 640.3882,
     780.7764, 860.2493, 1000, 1181.2493, 1280.7764, 1561.5529, 1702.4985, 2000, 2302.4985, 2561.5527, 3123.1057,
     3304.9971, 4000, 4804.9971, 5123.1055, 6246.2114, 6609.9941, 8000, 9009.9941, 10246.2109, 12492.4229,
     14219.9883, 16000, 17819.9883, 20492.4219},
    {15.5945, 20.35, 31.5, 38.1144, 40.3445, 45.1889, 50.9287, 63, 75.2287, 80.6889, 85.597, 98.9062, 125,
     151.4062, 160.097, 170.1941, 180.8123, 250, 312.8123, 320.1941, 330.3882, 360.6246, 500, 625.6246, 640.3882,
     650.7764, 751.2493, 1000, 1181.2493, 1280.7764, 1200.5529, 1302.4985, 2000, 2402.4985, 2561.5527, 2600.1057,
     2704.9971, 4000, 5004.9971, 5123.1055, 5246.2114, 5409.9941, 8000, 9809.9941, 10246.2109, 11492.4229,
     12219.9883, 16000, 19819.9883, 20492.4219},
};

// Ties go away from zero on both sides: 2.5 becomes 3 and -2.5 becomes -3, so mirrored
// coefficients of opposite sign stay mirrored after rounding.
double roundHalfAway(double v) { return v < 0.0 ? -std::floor(-v + 0.5) : std::floor(v + 0.5); }

// --- Parks-McClellan exchange ------------------------------------------------

struct Interp {
    // The three arrays run in parallel, and at() takes its length from x, so y and w must be at
    // least as long.
    std::vector<double> x, y, w;  // nodes, values, barycentric weights
    double at(double xv) const
    {
        double num = 0.0, den = 0.0;
        for (size_t k = 0; k < x.size(); ++k) {
            double d = xv - x[k];
            // On a node the formula would divide by zero, so the stored value is returned
            // directly. The exchange hits this on every pass, because its nodes are themselves
            // grid points.
            if (d == 0.0)
                return y[k];
            double t = w[k] / d;
            num += t * y[k];
            den += t;
        }
        return num / den;
    }
};

std::vector<double> baryWeights(const std::vector<double>& x, size_t n)
{
    std::vector<double> w(n);
    for (size_t k = 0; k < n; ++k) {
        double p = 1.0;
        // The factor 2 scales the differences of nodes in -1..1 so that a product over hundreds of
        // them does not shrink towards underflow. It is common to all weights and cancels in the
        // quotients formed from them. Two equal nodes would make the product zero, so the nodes
        // must be distinct.
        for (size_t j = 0; j < n; ++j)
            if (j != k)
                p *= 2.0 * (x[k] - x[j]);
        w[k] = 1.0 / p;
    }
    return w;
}

// The alternating extrema of the error of at least floorDev, trimmed from
// the ends to want points.
std::vector<size_t> extrema(const std::vector<double>& E, const std::vector<char>& start, double floorDev,
                            int want)
{
    std::vector<size_t> cand;
    const size_t n = E.size();
    for (size_t i = 0; i < n; ++i) {
        // A band's first and last points count as edges and are compared on their inner side
        // alone, since the neighbour across the gap belongs to another band. The first entry of
        // start must be set, or E[i - 1] would be read before the array.
        bool leftEdge = start[i], rightEdge = i + 1 == n || start[i + 1];
        double e = E[i];
        if (std::fabs(e) < floorDev || e == 0.0)
            continue;
        bool peak = e > 0 ? (leftEdge || e >= E[i - 1]) && (rightEdge || e >= E[i + 1])
                          : (leftEdge || e <= E[i - 1]) && (rightEdge || e <= E[i + 1]);
        if (!peak)
            continue;
        // Two neighbouring candidates of the same sign are merged into the larger, which keeps the
        // signs alternating. Errors 0.2, 0.1, 0.5, -0.3 in one band give peaks at 0, 2 and 3;
        // index 2 replaces index 0, leaving 2 and 3.
        if (!cand.empty() && (E[cand.back()] > 0) == (e > 0)) {
            if (std::fabs(e) > std::fabs(E[cand.back()]))
                cand.back() = i;
            continue;
        }
        cand.push_back(i);
    }
    // Removing from an end, the smaller of the two first, preserves the alternation; taking a
    // point out of the middle would put two equal signs side by side.
    while ((int)cand.size() > want) {
        if (std::fabs(E[cand.front()]) < std::fabs(E[cand.back()]))
            cand.erase(cand.begin());
        else
            cand.pop_back();
    }
    return cand;
}

} // namespace

// Finds the weighted minimax fit by repeated exchange: solve for an equal-ripple error on r + 1
// trial points, interpolate the response through them, move the points to the real error peaks,
// and stop once they no longer move. The caller provides room for numtaps values in h, which is
// written only on success.
int FirRemez(int numtaps, const double* edges, const double* desired, const double* weight, int bands,
             int density, int maxIterations, double* h)
{
    const bool odd = numtaps & 1;
    // r is the number of free cosine coefficients of a symmetric filter: 8 for both 15 and 16
    // taps. The optimum error then alternates on r + 1 points, which sets the size of ext.
    const int r = numtaps / 2 + (odd ? 1 : 0);
    const double delf = 0.5 / (density * r);
    std::vector<double> gf, gd, gw;
    std::vector<char> start;
    for (int b = 0; b < bands; ++b) {
        double lo = edges[2 * b], hi = edges[2 * b + 1];
        // An even-length symmetric filter has a factor cos(pi f) that vanishes at 0.5. The grid
        // stops one step short, because that factor is divided out of the desired values below.
        if (!odd && hi > 0.5 - delf)
            hi = 0.5 - delf;
        bool first = true;
        for (double f = lo; f < hi - 1e-12; f += delf) {
            gf.push_back(f);
            start.push_back(first);
            first = false;
        }
        // The upper edge is always added exactly, whatever the step leaves over. If the loop added
        // nothing, this point is also the band's start, which is why first is passed on.
        gf.push_back(hi);
        start.push_back(first);
        gd.resize(gf.size(), desired[b]);
        gw.resize(gf.size(), weight[b]);
    }
    const size_t n = gf.size();
    // With at least r + 1 grid points the initial spacing (n - 1) / r is 1 or more, so the trial
    // points are distinct.
    if ((int)n < r + 1)
        return kNoConvergence;
    if (!odd)
        for (size_t i = 0; i < n; ++i) {
            // For even lengths the response is cos(pi f) times a cosine polynomial. Dividing the
            // target and multiplying the weight by c leaves the weighted error unchanged, so the
            // same exchange serves both parities.
            double c = std::cos(kPi * gf[i]);
            gd[i] /= c;
            gw[i] *= c;
        }
    // In x = cos(2 pi f) the cosine sum becomes an ordinary polynomial of degree r - 1, which r
    // nodes determine completely.
    std::vector<double> gx(n);
    for (size_t i = 0; i < n; ++i)
        gx[i] = std::cos(2.0 * kPi * gf[i]);

    std::vector<size_t> ext(r + 1);
    for (int k = 0; k <= r; ++k)
        ext[k] = (size_t)((double)k * (n - 1) / r);

    Interp P;
    double prevDev = 0.0;
    std::vector<double> E(n);
    for (int iter = 0; iter < maxIterations; ++iter) {
        std::vector<double> x(r + 1);
        for (int k = 0; k <= r; ++k)
            x[k] = gx[ext[k]];
        std::vector<double> ad = baryWeights(x, r + 1);
        double num = 0.0, den = 0.0;
        // The deviation for which a polynomial of degree r - 1 can pass through all r + 1 points
        // with errors of alternating sign. The barycentric weights cancel every such polynomial,
        // so dev follows without solving for the coefficients.
        for (int k = 0; k <= r; ++k) {
            num += ad[k] * gd[ext[k]];
            den += ad[k] * ((k & 1) ? -1.0 : 1.0) / gw[ext[k]];
        }
        if (den == 0.0 || !std::isfinite(num / den))
            return kNoConvergence;
        double dev = num / den;
        // The tolerance of 1e-9 lets a deviation that has settled pass despite rounding. The first
        // pass compares with zero and cannot fail here.
        if (std::fabs(dev) < std::fabs(prevDev) * (1.0 - 1e-9))
            return kNoConvergence;  // the deviation must grow
        prevDev = dev;
        // The first r points are enough to fix the polynomial; the choice of dev makes it meet the
        // last one as well.
        P.x.assign(x.begin(), x.begin() + r);
        P.y.resize(r);
        for (int k = 0; k < r; ++k)
            P.y[k] = gd[ext[k]] - ((k & 1) ? -1.0 : 1.0) * dev / gw[ext[k]];
        P.w = baryWeights(P.x, r);
        for (size_t i = 0; i < n; ++i)
            E[i] = gw[i] * (gd[i] - P.at(gx[i]));

        // Local extrema of the error, signs alternating: those of at least
        // |dev| first, all of them when those are too few.
        std::vector<size_t> cand = extrema(E, start, std::fabs(dev) * (1.0 - 1e-9), r + 1);
        if ((int)cand.size() < r + 1)
            cand = extrema(E, start, 0.0, r + 1);
        if ((int)cand.size() < r + 1)
            return kNoConvergence;
        // Unchanged trial points mean the fit is already optimal. When the iteration limit ends
        // the loop instead, the latest interpolant is used and the call still returns 0.
        if (cand == ext)
            break;
        ext = cand;
    }

    // The response at N frequency samples, then the symmetric impulse response.
    auto response = [&](double f) {
        double a = P.at(std::cos(2.0 * kPi * f));
        return odd ? a : a * std::cos(kPi * f);
    };
    const int N = numtaps;
    std::vector<double> A(N / 2 + 1);
    for (int j = 0; j <= N / 2; ++j)
        A[j] = (!odd && 2 * j == N) ? 0.0 : response((double)j / N);
    const double centre = (N - 1) / 2.0;
    // Sums the samples below Nyquist, doubling each for its mirror image. For both 15 and 16 taps
    // last is 7; with 16 the sample at j = 8 is the forced zero and drops out.
    const int last = odd ? (N - 1) / 2 : N / 2 - 1;
    for (int i = 0; i < N; ++i) {
        double s = A[0];
        for (int j = 1; j <= last; ++j)
            s += 2.0 * A[j] * std::cos(2.0 * kPi * j * (i - centre) / N);
        h[i] = s / N;
    }
    return 0;
}

namespace {

struct Design {
    int maxLength = 512;
    int minEstimate = 15;
};

// Scales the double coefficients and makes the 12-bit ones.
int finish(FirDesignResult* res, std::vector<double>& c, double g)
{
    const int bits = 12;
    if (c.empty() || bits < 1 || bits > 12)
        return kBadCount;
    // The negated comparison below also catches a NaN product. On a later allocation failure a
    // buffer already obtained stays in res, and the caller must release it through
    // FirDesign_FreeResult.
    double peak = 0.0;
    for (double v : c)
        peak = std::fmax(peak, std::fabs(v));
    double M = g * peak;
    if (!(M > 0.0))
        return kAllZero;
    res->intCoeffs = (INT32*)GlobalAlloc(GPTR, c.size() * sizeof(INT32));
    res->coeffs = (double*)GlobalAlloc(GPTR, c.size() * sizeof(double));
    if (!res->intCoeffs || !res->coeffs)
        return kOutOfMemory;
    const double top = (double)((1 << bits) - 1);
    // With g = 1 a peak of 0.25 leaves the doubles as they are, while a peak of 2 halves them so
    // that the largest becomes 1. The integers are stretched to 4095 at the peak in both cases.
    const double scale = M > 1.0 ? g / M : g;
    for (size_t j = 0; j < c.size(); ++j) {
        res->intCoeffs[j] = (INT32)roundHalfAway(top * c[j] / M);
        res->coeffs[j] = c[j] * scale;
    }
    res->count = (INT32)c.size();
    res->bits = bits;
    return 0;
}

int validateBands(const FirBand* bands, double rate)
{
    for (int k = 0; k < 10; ++k) {
        if (bands[k].gain < -60.0 || bands[k].gain > 20.0)
            return kGain;
        if (bands[k].frequency < 0.0 || bands[k].frequency >= rate / 2)
            return kNyquist;
    }
    return 0;
}

// Low pass and high pass have a single transition and so read two edges; the band shapes read
// four. Edges beyond this count are not validated.
int usedEdges(int bandType) { return bandType >= 2 ? 2 : 4; }

// Returns the first failing check, so the order of the tests decides which code a request with
// several errors gets. The graphic method leaves early and never looks at the band filter fields.
int validate(const FirDesignRequest* q, int sets, double rate)
{
    if (q->channelSets != 1 && q->channelSets != 2)
        return kSets;
    if (q->method == 0) {
        if (int e = validateBands(q->bandsLeft, rate))
            return e;
        if (sets != 1)
            if (int e = validateBands(q->bandsRight, rate))
                return e;
        if (q->shape < 0 || q->shape > 2)
            return kBandType;
        if (q->lengthSel < 0 || q->lengthSel > 2)
            return kBadLength;
        // A graphic request needs at least one enabled left band with a non-zero gain; otherwise
        // there is nothing to design.
        int active = 0;
        for (const FirBand& b : q->bandsLeft)
            active += b.enabled && b.gain != 0.0;
        return active ? 0 : kNothing;
    }
    if (q->ripple < 0.3 || q->ripple > 0.5)
        return kRipple;
    if (q->stopLevel < -60.0)
        return kStopLevel;
    if (q->passGain < -60.0 || q->passGain > 20.0)
        return kGain;
    if (q->bandType < 0 || q->bandType > 3)
        return kBandType;
    if (q->lengthSel <= 0)
        return kBadLength;  // the divisor of the estimated length
    int m = usedEdges(q->bandType);
    for (int i = 0; i < m; ++i) {
        if (q->edges[i] >= rate / 2)
            return kNyquist;
        // Equal edges are refused too, so the edges used are strictly rising.
        if (i && q->edges[i] <= q->edges[i - 1])
            return kEdgeOrder;
    }
    // The step of 2 visits the transitions, edges 0 to 1 and 2 to 3, and skips the band between
    // them. From 1000 Hz, a 50 Hz transition is refused because at least 100 Hz is needed; low
    // edges need more than 9 Hz.
    for (int i = 0; i + 1 < m; i += 2) {
        double width = q->edges[i + 1] - q->edges[i];
        if (width <= 9.0 || width < 0.1 * q->edges[i])
            return kNarrowTransition;
    }
    if (q->passGain == 0.0 && q->stopLevel == 0.0)
        return kNothing;
    return 0;
}

// Estimates the length from the ripples d1 and d2 and the transition width dF as a fraction of the
// rate. A low pass with d1 = 0.02837, d2 = 0.001 and dF = 0.02 gives D = 2.2053 and f = 11.757, so
// 110.27 - 0.24 + 1 is cut to 111.
int estimateLength(int type, double d1, double d2, double dF)
{
    double L1 = std::log10(d1), L2 = std::log10(d2), D, f;
    if (type >= 2) {
        D = (0.005309 * L1 * L1 + 0.07114 * L1 - 0.4761) * L2 - (0.00266 * L1 * L1 + 0.5941 * L1 + 0.4278);
        f = 11.01217 + 0.51244 * std::log10(d1 / d2);
    } else {
        D = (0.01201 * L1 * L1 + 0.09664 * L1 - 0.51325) * L2 - (0.57054 * L1 - 0.00203 * L1 * L1 + 0.44314);
        f = -14.6 * std::log10(d1 / d2) - 16.9;
    }
    return (int)((D - f * dF * dF) / dF + 1.0);
}

int designBand(FirDesignRequest* q, double rate, const Design& st, FirDesignResult* res)
{
    q->ripple = 0.5;
    double d1 = 1.0 - std::pow(10.0, -0.025 * q->ripple);
    double d2 = std::pow(10.0, q->stopLevel / 20.0);
    double A = std::pow(10.0, q->passGain / 20.0);
    if (!(d1 * d2 > 0.0))
        return kBadProduct;
    double F[4];
    for (int i = 0; i < 4; ++i)
        F[i] = q->edges[i] / rate;
    // Weighting the stop bands by d1 / d2 makes a stop error of d2 count as much as a pass error
    // of d1. With 0.02837 and 0.001 the weight is about 28.4.
    const double sw = d1 / d2;
    double e[6], dv[3], wt[3];
    int bands;
    double dF;
    switch (q->bandType) {
    case 2:  // low pass
        e[0] = 0; e[1] = F[0]; e[2] = F[1]; e[3] = 0.5;
        dv[0] = A; dv[1] = 0; wt[0] = 1; wt[1] = sw; bands = 2; dF = F[1] - F[0];
        break;
    case 3:  // high pass
        e[0] = 0; e[1] = F[0]; e[2] = F[1]; e[3] = 0.5;
        dv[0] = 0; dv[1] = A; wt[0] = sw; wt[1] = 1; bands = 2; dF = F[1] - F[0];
        break;
    case 0:  // band pass
    case 1:  // band stop
    default: {
        bool pass = q->bandType == 0;
        e[0] = 0; e[1] = F[0]; e[2] = F[1]; e[3] = F[2]; e[4] = F[3]; e[5] = 0.5;
        dv[0] = pass ? 0 : A; dv[1] = pass ? A : 0; dv[2] = dv[0];
        wt[0] = pass ? sw : 1; wt[1] = pass ? 1 : sw; wt[2] = wt[0];
        bands = 3;
        // The narrower transition governs the length, since the wider one is then easier to meet.
        dF = std::fmin(F[1] - F[0], F[3] - F[2]);
        break;
    }
    }
    if (!(dF > 0.0))
        return kBadProduct;
    // High pass and band stop must pass Nyquist, where an even-length symmetric filter is always
    // zero, so their length is kept odd through the rounding, the cap and the retry.
    const bool mustBeOdd = q->bandType == 1 || q->bandType == 3;
    int N = estimateLength(q->bandType, d1, d2, dF) / q->lengthSel;
    if (mustBeOdd && !(N & 1))
        ++N;
    if (N < st.minEstimate)
        N = st.minEstimate;
    // With the limit at 512, an estimate of 600 becomes 512, or 511 where the length must be odd.
    if (N > st.maxLength)
        N = st.maxLength - (mustBeOdd && !(st.maxLength & 1) ? 1 : 0);
    if (N < 3 || N > st.maxLength)
        return kBadLength;
    std::vector<double> h(N);
    int rc = FirRemez(N, e, dv, wt, bands, 16, 25, h.data());
    // A failed exchange gets one second attempt about a tenth longer: 111 becomes 122, or 123 if
    // it must be odd. The buffer has to be resized first because FirRemez writes N values.
    if (rc == kNoConvergence) {
        N += (int)(0.1 * N);
        if (mustBeOdd && !(N & 1))
            ++N;
        if (N > st.maxLength)
            return kBadLength;
        h.assign(N, 0.0);
        rc = FirRemez(N, e, dv, wt, bands, 16, 25, h.data());
    }
    if (rc)
        return rc;
    return finish(res, h, A);
}

int designGraphic(FirDesignRequest* q, double rate, FirDesignResult* res)
{
    const int W = q->lengthSel == 0 ? 500 : q->lengthSel == 1 ? 1000 : 2000;
    const int M = rate > 16000.0 ? 4096 : 2048;
    double bf[52];
    // The breakpoints of band k occupy entries 2 + 5k to 6 + 5k, with its centre at 4 + 5k; G uses
    // the same indices. The final entry is replaced by 0.5 so that the last segment ends at
    // Nyquist.
    bf[0] = bf[1] = 0.0;
    for (int i = 0; i < 50; ++i)
        bf[2 + i] = kShapes[q->shape][i] / rate;
    bf[51] = 0.5;

    // The design works on a copy of the gains: the caller's request is not
    // changed by it, so a repeated design gives the same filter.
    double gain[10];
    int count = 0;
    for (int k = 0; k < 10; ++k) {
        gain[k] = q->bandsLeft[k].gain;
        if (q->bandsLeft[k].enabled && q->bandsLeft[k].frequency < rate / 2)
            ++count;
    }
    // Cuts in the two lowest bands are doubled in dB, so -6 acts as -12; boosts there are left
    // alone.
    for (int k = 0; k < 2; ++k)
        if (gain[k] < 0.0)
            gain[k] *= 2.0;
    double G[53];
    for (double& g : G)
        g = 1.0;
    // Each band holds its gain on three points around the centre and blends at the sides. For
    // factors 1 and then 2 the curve runs 1, 1.5, 1.75, 2. The bands must be handled in rising
    // order, because G[1 + 5k] comes from the previous pass.
    for (int k = 0; k < count; ++k) {
        double Ak = std::pow(10.0, gain[k] / 20.0);
        G[2 + 5 * k] = (Ak + G[1 + 5 * k]) / 2.0;
        G[3 + 5 * k] = G[4 + 5 * k] = G[5 + 5 * k] = Ak;
        G[6 + 5 * k] = k + 1 < count ? (std::pow(10.0, gain[k + 1] / 20.0) + Ak) / 2.0 : Ak;
    }
    G[0] = G[1] = G[2] = G[3];
    // Beyond the last counted band its gain is held to the end of the curve.
    if (count > 0)
        for (int i = 6 + 5 * (count - 1) + 1; i < 53; ++i)
            G[i] = G[5 + 5 * (count - 1)];

    // Desired magnitude on M points up to Nyquist, linear between breakpoints.
    std::vector<double> magnitude(2 * M, 0.0);
    int seg = 0;
    for (int i = 0; i < M - 1; ++i) {
        double f = i * 0.5 / M;
        // The frequency only rises, so seg never has to move back. The limit of 50 keeps seg + 1
        // inside the breakpoints.
        while (seg < 50 && f > bf[seg + 1])
            ++seg;
        double lo = bf[seg], hi = bf[seg + 1];
        // A segment without positive width takes its end gain and avoids a division by zero. This
        // happens at i = 0, where both leading breakpoints are 0.
        double v = hi > lo ? G[seg] + (G[seg + 1] - G[seg]) * (f - lo) / (hi - lo) : G[seg + 1];
        double top = G[seg + 1];
        if ((G[seg + 1] >= G[seg] && v > top) || (G[seg + 1] < G[seg] && v < top))
            v = top;
        magnitude[i] = v;
    }
    // Packed zero-phase spectrum of 2M real values: [0] DC, [1] Nyquist, then (Re, Im) pairs.
    std::vector<double> packed(2 * M, 0.0);
    packed[0] = magnitude[0];
    packed[1] = 0.0;
    // The imaginary parts stay zero, which makes the inverse transform symmetric about index 0.
    for (int k = 1; k < M; ++k)
        packed[2 * k] = magnitude[k];
    HYQFFT fft = YqSig_PrepareFFT(nullptr, 2 * M, nullptr);
    if (!fft)
        return kOutOfMemory;
    int ok = YqSig_InverseFFT(fft, packed.data(), 2 * M, 1.0 / (2.0 * M));
    // Released before the result is tested, so the handle is freed on both paths.
    YqSig_UnprepareFFT(fft);
    if (!ok)
        return kAllZero;
    std::vector<double> c(2 * M);
    for (int i = 0; i < 2 * M; ++i)
        c[i] = (i == 0 || i == 2 * M - 1) ? packed[i] : 2.0 * packed[i];
    // The weight is 1 at j = 0 and falls to 0.08 at j = W.
    for (int j = 0; j <= W; ++j)
        c[j] *= 0.54 - 0.46 * std::cos(kPi * (W - j) / W);
    return finish(res, c, 1.0);
}

} // namespace

// Takes null and partly filled results. The record must come from FirDesign: it is locked movable
// memory, so its handle has to be looked up from the address, unlocked and then freed.
void FirDesign_FreeResult(FirDesignResult* res)
{
    if (!res)
        return;
    if (res->intCoeffs)
        GlobalFree(res->intCoeffs);
    if (res->coeffs)
        GlobalFree(res->coeffs);
    HGLOBAL h = GlobalHandle(res);
    GlobalUnlock(h);
    GlobalFree(h);
}

// Validates on every call, then designs, reports and releases as the flags ask. A validation run
// cannot be combined with a design or with writing the rate.
int FirDesign(FirDesignRequest* q, int /*a*/, int sets, double rate, double* out, int flags, FirDesignResult** result)
{
    if (!q)
        return kNothing;
    if ((flags & FIRDESIGN_VALIDATE) && (flags & (FIRDESIGN_DESIGN | FIRDESIGN_WRITERATE)))
        return kConflict;
    Design st;
    if (flags & FIRDESIGN_VALIDATE)
        st.maxLength = 8192;
    // Cleared before validation, so a refused design leaves the caller with null rather than a
    // stale pointer.
    if ((flags & FIRDESIGN_DESIGN) && result)
        *result = nullptr;
    if (int e = validate(q, sets, rate))
        return e;
    FirDesignResult* res = nullptr;
    if (flags & FIRDESIGN_DESIGN) {
        // The memory comes zeroed, which lets FirDesign_FreeResult work after a failure at any
        // stage of the design. The block stays locked while the caller holds it.
        res = (FirDesignResult*)GlobalLock(GlobalAlloc(GHND, sizeof(FirDesignResult)));
        if (!res)
            return kOutOfMemory;
        int rc = q->method == 0 ? designGraphic(q, rate, res) : designBand(q, rate, st, res);
        if (rc) {
            FirDesign_FreeResult(res);
            if (result)
                *result = nullptr;
            return rc;
        }
    }
    // Room for three doubles is needed at out. Without a design the count, bits and spare field
    // are written as zeros.
    if ((flags & FIRDESIGN_WRITERATE) && out) {
        // The rate, then the result's count, bits and spare field (16 bytes).
        out[0] = rate;
        INT32 fields[4] = {res ? res->count : 0, res ? res->bits : 0, res ? res->unused : 0, 0};
        memcpy(out + 1, fields, sizeof fields);
    }
    if (flags & FIRDESIGN_FREE) {
        FirDesign_FreeResult(res);
        res = nullptr;
    }
    // Ownership passes to the caller, who releases the record with FirDesign_FreeResult. If the
    // free flag was set the caller receives null, and if no result pointer was given the record is
    // released here.
    if (result && (flags & FIRDESIGN_DESIGN))
        *result = res;
    else if (res && !(flags & FIRDESIGN_FREE))
        FirDesign_FreeResult(res);
    return 0;
}

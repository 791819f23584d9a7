// eqdesign.cpp - EQ section design (first-order shelves, stacked, and a
// second-order band from an analogue band-pass prototype) and the
// per-format processing loops.
#include "eqdesign.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "complex.h"
#include "textformat.h"

namespace corv {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Single-precision 0.8 of the stage division.
constexpr double kStageShare = 0.800000011920929;

// Corner correction of stacked shelves, rows by 8 x normalised frequency,
// columns 2, 3 and 4 stages.
const double kStageTable[5][3] = {
    {1.67, 2.035, 2.385},     {1.4944, 1.7751, 1.9735}, {1.2882, 1.4132, 1.4891},
    {1.1176, 1.1609, 1.1854}, {1.0, 1.0, 1.0},
};

// Decibels to a linear factor: 6 dB gives about 1.995 and -6 dB about 0.501. From -15 dB down the
// result is 0, which makes the section cancel its band completely.
double gainFactor(double gainDb) { return gainDb > -15 ? std::pow(10.0, gainDb * 0.05) : 0.0; }

// The corner frequency of a stack of n shelves.
double stackedCorner(double f, int n, bool low)
{
    if (n <= 1)
        return f;
    // f is a fraction of the sample rate, so 0.3 falls in row 2 and 0.5 in row 4. Row 4 has no row
    // after it, which is why it is handled apart from the lookup below.
    int r = std::min(4, std::max(0, int(8 * f)));
    // Two, three and four stages map to columns 0, 1 and 2; larger counts share the last one.
    int col = std::min(4, n) - 2;
    // The top row is the last: at half the rate the factor is 1.
    double F = r >= 4 ? 1.0
                      : kStageTable[r][col] + (f - r / 8.0) * (kStageTable[r + 1][col] - kStageTable[r][col]);
    // F is at least 1, so a low shelf's corner moves down and a high shelf's moves up.
    f = low ? f / F : f * F;
    // tan(pi f) in designShelf has its pole at 0.5, so a moved corner must stay below it. A
    // three-stage high shelf at 0.45 comes out near 0.517 and is held at 0.4999.
    return f >= 0.5 ? 0.4999 : f;
}

void designShelf(EqSectionCoeffs& s, double f, double gainDb, int stages, bool low)
{
    f = stackedCorner(f, stages, low);
    double t = std::tan(kPi * f);
    double c = (1 - t) / (1 + t);
    // L makes the shelf reach its gain exactly at the far end. For a low shelf at 0 Hz, w settles
    // at k x / (1 - c) and y = x + 2w, which with this k is gainFactor times x. The high shelf
    // gives the same at half the rate, with 1 + c.
    double L = low ? (1 - c) / 2 : (1 + c) / 2;
    s.c1 = c;
    s.c2 = 0;
    s.k = (gainFactor(gainDb) - 1) * L;
    // All stages share one set of coefficients; run repeats the section this many times. The
    // states in s.w are left alone, so a new design does not restart the filter.
    s.nStacked = stages;
}

}  // namespace

// f is the corner as a fraction of the sample rate, and gainDb is the gain of each stage, not of
// the whole stack.
void EqDesignLowShelf(EqSectionCoeffs& s, double f, double gainDb, int stages)
{
    designShelf(s, f, gainDb, stages, true);
}

void EqDesignHighShelf(EqSectionCoeffs& s, double f, double gainDb, int stages)
{
    designShelf(s, f, gainDb, stages, false);
}

void EqDesignBand(EqSectionCoeffs& s, double f, double b, double gainDb)
{
    // The edges lie half the width to each side: f = 0.1 with two octaves gives 0.05 and 0.2.
    double fl = f / std::pow(2.0, b / 2);
    double fh = f * std::pow(2.0, b / 2);
    // Keeps the upper edge off half the rate, where the tangent below would run away.
    if (fh > 0.49)
        fh = 0.49;
    // Edges are bent by the tangent so that they land on the wanted frequencies after the bilinear
    // step z = (2 + s) / (2 - s).
    double A = 2 * std::tan(kPi * fl), B = 2 * std::tan(kPi * fh);
    double w0 = std::sqrt(A * B);
    double h = -(B - A) / 2;
    tCOMPLEX q = ComplexDiv({w0, 0}, {h, 0});
    // The poles are the roots of s^2 - 2hs + w0^2. A narrow band makes them a conjugate pair and a
    // wide one can make them real, hence the complex arithmetic.
    tCOMPLEX r = ComplexSqrt(ComplexSub({1, 0}, ComplexSquare(q)));
    tCOMPLEX s1 = ComplexMul({h, 0}, ComplexAdd({1, 0}, r));
    tCOMPLEX s2 = ComplexMul({h, 0}, ComplexSub({1, 0}, r));
    tCOMPLEX z1 = ComplexDiv(ComplexAdd({2, 0}, s1), ComplexSub({2, 0}, s1));
    tCOMPLEX z2 = ComplexDiv(ComplexAdd({2, 0}, s2), ComplexSub({2, 0}, s2));
    // Only the real parts are needed: the imaginary parts cancel for a conjugate pair and are zero
    // for real poles.
    double a1 = ComplexNeg(ComplexAdd(z1, z2)).re;
    double a2 = ComplexMul(z1, z2).re;
    // The band-pass response is measured midway between the edges, and N scales it to magnitude 1
    // there. A response of exactly 0 would divide by zero, so N is then 1.
    tCOMPLEX e = ComplexUnit(kPi * (fl + fh));
    tCOMPLEX e2 = ComplexSquare(e);
    tCOMPLEX num = ComplexSub(e2, {1, 0});
    tCOMPLEX den = ComplexAdd(ComplexAdd(e2, ComplexMul({a1, 0}, e)), {a2, 0});
    tCOMPLEX H = ComplexDiv(num, den);
    double N = ComplexEqual(H, {0, 0}) ? 1.0 : 1.0 / ComplexAbs(H);
    // Signs are turned because runBand adds the feedback terms. nStacked is not set, as run gives
    // a band one stage whatever it holds.
    s.c1 = -a1;
    s.c2 = -a2;
    s.k = (gainFactor(gainDb) - 1) * N;
}

HRESULT EqSections::prepare(const WAVEFORMATEX& wfx)
{
    // Freeing first means that every failure below leaves prepared() false.
    free();
    if (sampleKind(wfx) == SampleKind::None || wfx.nChannels < 1)
        return E_OUTOFMEMORY;
    try {
        // Zeroed entries have no active slot, so a block passes unchanged until design has run.
        channels_.assign(wfx.nChannels, EqChannelSections{});
    } catch (const std::bad_alloc&) {
        channels_.clear();
        return E_OUTOFMEMORY;
    }
    settled_ = true;
    return S_OK;
}

void EqSections::free()
{
    channels_.clear();
    channels_.shrink_to_fit();
}

HRESULT EqSections::design(const EqParams& p, double sampleRate)
{
    if (sampleRate <= 0)
        return E_UNEXPECTED;
    for (int b = 0; b < 4; ++b) {
        EqBandDesign& d = bands_[b];
        // A disabled band and a gain of 0 both become exactly 0.0, the value the loop below skips.
        d.gainDb = (p.enabled[b] && p.gain[b] != 0) ? p.gain[b] * 0.1 : 0.0;
        // 20000 Hz at a rate of 32000 would be 0.625, and is held at 0.5.
        d.frequency = std::min(0.5, p.frequency[b] / sampleRate);
        d.width = p.width[b] * 0.1;
        d.type = p.bandType[b];
        d.stages = p.stages[b];
        // Shares a shelf's gain among its stages: 12 dB over three stages becomes 12 / (3 x 0.8) =
        // 5 dB each. Full cuts are not divided, since a smaller share would no longer give the
        // factor 0.
        if (d.type != 2 && d.gainDb > -15 && d.stages > 1)
            d.gainDb = d.gainDb / (d.stages * kStageShare);
    }
    // Every channel gets its own copy, because the recursion states live beside the coefficients.
    for (EqChannelSections& ch : channels_) {
        // Sections are packed: with only bands 0 and 2 in use they fill slots 0 and 1. run stops
        // at the first inactive slot, so a gap would hide what follows it.
        int k = 0;
        for (int b = 0; b < 4; ++b) {
            const EqBandDesign& d = bands_[b];
            if (d.gainDb == 0)
                continue;
            EqSectionCoeffs& s = ch.sections[k];
            if (d.type == 1)
                EqDesignLowShelf(s, d.frequency, d.gainDb, d.stages);
            else if (d.type == 3)
                EqDesignHighShelf(s, d.frequency, d.gainDb, d.stages);
            else
                EqDesignBand(s, d.frequency, d.width, d.gainDb);
            ch.type[k] = d.type;
            ch.active[k] = 1;
            ++k;
        }
        for (; k < 4; ++k)
            ch.active[k] = 0;
        ch.active[4] = 0;
    }
    return S_OK;
}

namespace {

// One band section over a channel of the block: w = k x + c1 w1 + c2 w2,
// y = x + w - w2.
template <class S>
void runBand(typename S::T* p, long frames, int stride, const EqSectionCoeffs& s, double& w1, double& w2)
{
    const double k = s.k, c1 = s.c1, c2 = s.c2;
    // The states continue from the previous block and are written back after the loop; restarting
    // them at 0 would be heard as a click at block borders.
    double a = w1, b = w2;
    for (long f = 0; f < frames; ++f, p += stride) {
        double x = S::in(*p);
        double w = k * x + c1 * a + c2 * b;
        *p = S::out(x + w - b);
        // The order matters: the older state takes the newer one before that is overwritten.
        b = a;
        a = w;
    }
    w1 = a;
    w2 = b;
}

// One stage of a shelf: w = k x + c1 w1, y = x + w + w1 (low) or x + w - w1
// (high).
template <class S, bool Low>
void runShelf(typename S::T* p, long frames, int stride, const EqSectionCoeffs& s, double& w1, double& w2)
{
    const double k = s.k, c1 = s.c1;
    double a = w1, b = w2;
    for (long f = 0; f < frames; ++f, p += stride) {
        double x = S::in(*p);
        double w = k * x + c1 * a;
        *p = S::out(Low ? x + w + a : x + w - a);
        // The shelf's output does not use w2, but computeSettled looks at it, so it is kept up to
        // date.
        b = a;
        a = w;
    }
    w1 = a;
    w2 = b;
}

}  // namespace

template <class S>
void EqSections::run(BYTE* data, long frames, int channels)
{
    using T = typename S::T;
    // The smaller count limits the channels filtered, while the buffer's own count remains the
    // step between frames. Surplus channels pass unchanged.
    const int count = std::min<int>(channels, int(channels_.size()));
    for (int c = 0; c < count; ++c) {
        EqChannelSections& ch = channels_[c];
        for (int i = 0; i < 4 && ch.active[i]; ++i) {
            EqSectionCoeffs& s = ch.sections[i];
            const bool band = ch.type[i] == 2;
            if (!band && (s.nStacked < 1 || s.nStacked > 4)) {
                // Each stage of a shelf keeps its own state pair: there are four.
                YqDebugTraceSetSource("yqteq", 421);
                YqDebugTrace(0, "!assert failed: pCoeffs->nStacked > 1");
            }
            const int stages = band ? 1 : std::max(1, std::min(4, s.nStacked));
            // Stages and sections work in series: each pass filters in place what the one before
            // it left in the buffer.
            for (int st = 0; st < stages; ++st) {
                double& w1 = s.w[st][0];
                double& w2 = s.w[st][1];
                flushTiny(w1);
                flushTiny(w2);
                T* p = reinterpret_cast<T*>(data) + c;
                if (band)
                    runBand<S>(p, frames, channels, s, w1, w2);
                else if (ch.type[i] == 1)
                    runShelf<S, true>(p, frames, channels, s, w1, w2);
                else
                    runShelf<S, false>(p, frames, channels, s, w1, w2);
            }
        }
    }
}

bool EqSections::computeSettled() const
{
    for (const EqChannelSections& ch : channels_)
        for (int i = 0; i < 4 && ch.active[i]; ++i)
            if (std::fabs(ch.sections[i].w[0][0]) > 0.00001 || std::fabs(ch.sections[i].w[0][1]) > 0.00001)
                return false;
    return true;
}

void EqSections::process(SampleKind kind, BYTE* data, long frames, int channels)
{
    if (channels_.empty() || frames <= 0)
        return;
    withSampleFormat(kind, [&](auto fmt) { run<decltype(fmt)>(data, frames, channels); });
    // Other formats leave the flag as it was, so a 16-bit stream keeps the true set by prepare.
    if (kind == SampleKind::Float32)
        settled_ = computeSettled();
}

}  // namespace corv

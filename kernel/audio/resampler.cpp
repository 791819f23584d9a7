// resampler.cpp - streaming sample-rate conversion: linear interpolation
// (integer kernels on a rational position, float kernels on a double
// position taken from each frame's place in the stream) with an optional
// Chebyshev low-pass, and a windowed-sinc converter for float streams.  An
// instance carries everything a stream needs to continue seamlessly with
// its next block.
#include "talunk/resampler.h"
#include "cpulevel.h"
#include "dspsampleio.h"
#include "sinckernels.h"

#include <cmath>
#include <cstddef>
#include <cstring>
#include <new>

using namespace talunk::audio;
using namespace talunk::audio::sinc;

namespace {

constexpr int kRing = YQRESAMPLE_SINCTAPS;
constexpr int kTable = 1000;
// The tap weights are linear in the output position between thousandths of
// a source frame (the table's steps are 13/1000 of a zero crossing apart).
constexpr int kPhaseSteps = 1000;

// The shared half of a Blackman-Harris windowed sinc over 13 zero crossings,
// and the converter's 25 weights at every thousandth of a frame
// (kPhaseSteps + 1 rows of kSincRow doubles, oldest tap first).
SRWLOCK g_tableLock = SRWLOCK_INIT;
double* g_sincTable = nullptr;
double* g_phaseRows = nullptr;
int g_sincUsers = 0;

// Weight of tap j (0 = the newest frame) when the output lies f source
// frames past the newest frame minus 12: the table entry below
// |12 - f - j| x density, interpolated towards the next one.
double sincWeight(const double* table, double density, double f, int j)
{
    const double d = 12.0 - f;
    const double u = std::fabs(d - j) * density;
    const int e = u < (double)(kTable - 2) ? (int)u : kTable - 2;
    return table[e] + (table[e + 1] - table[e]) * (u - e);
}

// One row of weights at fraction f, oldest tap first, zero-padded.
template <typename T>
void fillRow(T* row, const double* table, double density, double f)
{
    for (int i = 0; i < kRing; ++i)
        row[i] = (T)sincWeight(table, density, f, kRing - 1 - i);
    for (int i = kRing; i < kSincRow; ++i)
        row[i] = 0;
}

bool acquireSincTable()
{
    AcquireSRWLockExclusive(&g_tableLock);
    bool ok = true;
    if (!g_sincTable) {
        g_sincTable = (double*)GlobalAlloc(GMEM_FIXED, kTable * sizeof(double));
        g_phaseRows = (double*)GlobalAlloc(GMEM_FIXED, (kPhaseSteps + 1) * kSincRow * sizeof(double));
        if (g_sincTable && g_phaseRows) {
            const double pi = 3.141592653589793;
            g_sincTable[0] = 1.0;
            for (int k = 1; k < kTable; ++k) {
                double x = (13.0 * k * 0.001) * pi;
                double a = x * (1.0 / 13.0) + pi;
                double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
                g_sincTable[k] = w * std::sin(x) / x;
            }
            for (int m = 0; m <= kPhaseSteps; ++m)
                fillRow(g_phaseRows + m * kSincRow, g_sincTable, 1000.0 / 13.0, (double)m / kPhaseSteps);
        } else {
            GlobalFree(g_sincTable);
            GlobalFree(g_phaseRows);
            g_sincTable = g_phaseRows = nullptr;
            ok = false;
        }
    }
    if (ok)
        ++g_sincUsers;
    ReleaseSRWLockExclusive(&g_tableLock);
    return ok;
}

void releaseSincTable()
{
    AcquireSRWLockExclusive(&g_tableLock);
    if (g_sincUsers > 0 && --g_sincUsers == 0) {
        GlobalFree(g_sincTable);
        GlobalFree(g_phaseRows);
        g_sincTable = g_phaseRows = nullptr;
    }
    ReleaseSRWLockExclusive(&g_tableLock);
}

bool supportedType(int type) { return convertibleSampleBytes(type) != 0; }

int filterOrder(int quality)
{
    switch (quality) {
    case 0x10: return 2;
    case 0x20: return 4;
    case 0x30: return 6;
    default: return 0;
    }
}

bool filterOn(const tYQRESAMPLEINSTANCE* in)
{
    return isFloatType(in->type) && filterOrder(in->quality) > 0 && in->filters[0].poles > 0;
}

// Designs the anti-alias low-pass for the ratio into rec, or clears it.
void designFilter(tYQIIR_COEFFS* rec, int quality, double ratio)
{
    int order = filterOrder(quality);
    if (!order) {
        memset(rec, 0, sizeof *rec);
        return;
    }
    tDESIGNIIR r{};
    r.filterKind = 0;
    r.response = 1;
    r.order = order;
    r.frequency = ratio >= 1.0 ? 0.5 / ratio : 0.5 * ratio;
    r.gain = 0.0;
    YqMakeIIR(&r, rec);
}

// --- windowed-sinc state ------------------------------------------------------
//
// The converter keeps its position exactly: q / den source frames from the
// newest ring frame minus 12 to the next output frame (so the sinc counter
// is -q / den).  An output frame first takes source frames while q >= den
// (each lowering q by den), then q grows by the step's numerator.  Steps are
// fractions num / den: a call's own b / a, or the instance's step as the
// fraction it stands for when that has a denominator up to 2^20, else in
// units of 2^-40 frame.  A stream cut into any blocks meets the same
// positions, and so the same weights, as in one call.

constexpr int kChunk = 1024;               // source frames a line takes at a time
constexpr int kLine = kRing + kChunk;       // history frames and a chunk
constexpr int kGroup = 128;                // output frames scheduled at a time
constexpr int64_t kMaxTableDen = 1024;     // phases precomputed per instance
constexpr int64_t kMaxCommonDen = (int64_t)1 << 42;
constexpr int64_t kFixedDen = (int64_t)1 << 40;

struct Fraction {
    int64_t num, den;
};

// A block of GlobalAlloc memory with a 32-byte aligned start.
struct Aligned {
    void* raw;
    uint8_t* p;
};

bool allocAligned(Aligned& b, size_t bytes)
{
    b.raw = GlobalAlloc(GMEM_FIXED, bytes + 32);
    b.p = b.raw ? (uint8_t*)(((uintptr_t)b.raw + 31) & ~(uintptr_t)31) : nullptr;
    return b.raw != nullptr;
}

void freeAligned(Aligned& b)
{
    if (b.raw)
        GlobalFree(b.raw);
    b = Aligned{};
}

// The private part of a sinc instance.  The instance's wrap table is its
// first member, so the instance's wrap-table pointer is also this record.
struct SincWork {
    INT32 wrap[kRing + 2];
    int64_t q, den;                 // the exact position (den 0: not set)
    double cachedStep;              // the instance step last turned into a fraction
    Fraction cachedFraction;
    Aligned rows;                   // rowsDen phase rows of the element type rowsSize
    int64_t rowsDen, rowsCapacity;
    int rowsSize;
    uint8_t* lines;                 // channels lines of kLine elements (of either float type)
    SincTap<double>* taps;          // kGroup scheduled output frames
    Aligned scratch;                // kGroup rows of weights computed per frame
};
static_assert(offsetof(SincWork, wrap) == 0, "the wrap table opens the record");
static_assert(sizeof(SincTap<float>) == sizeof(SincTap<double>), "one schedule serves both types");

SincWork* workOf(const tYQRESAMPLEINSTANCE* in) { return (SincWork*)in->wrapTable; }

void freeSinc(double** rings, INT32* wrap, int channels)
{
    if (rings) {
        for (int c = 0; c < channels; ++c)
            if (rings[c])
                GlobalFree(rings[c]);
        GlobalFree(rings);
    }
    if (wrap) {
        SincWork* w = (SincWork*)wrap;
        freeAligned(w->rows);
        freeAligned(w->scratch);
        if (w->lines)
            GlobalFree(w->lines);
        if (w->taps)
            GlobalFree(w->taps);
        GlobalFree(w);
    }
}

// The sinc state of an instance: rings and wrap table (with the work record).
struct SincState {
    double** rings = nullptr;
    INT32* wrap = nullptr;
};

bool allocSinc(SincState& s, int channels)
{
    s.rings = (double**)GlobalAlloc(GPTR, channels * sizeof(double*));
    SincWork* w = (SincWork*)GlobalAlloc(GPTR, sizeof(SincWork));
    s.wrap = w ? w->wrap : nullptr;
    bool ok = s.rings && w;
    for (int c = 0; ok && c < channels; ++c) {
        s.rings[c] = (double*)GlobalAlloc(GPTR, kRing * sizeof(double));
        ok = s.rings[c] != nullptr;
    }
    if (ok) {
        w->lines = (uint8_t*)GlobalAlloc(GMEM_FIXED, (size_t)channels * kLine * sizeof(double));
        w->taps = (SincTap<double>*)GlobalAlloc(GMEM_FIXED, kGroup * sizeof(SincTap<double>));
        ok = w->lines && w->taps && allocAligned(w->scratch, (size_t)kGroup * kSincRow * sizeof(double));
    }
    if (!ok) {
        freeSinc(s.rings, s.wrap, channels);
        s = SincState();
        return false;
    }
    for (int i = -1; i <= kRing; ++i)
        s.wrap[i + 1] = (i + kRing) % kRing;
    return true;
}

bool wantsSinc(const tYQRESAMPLEINSTANCE* in) { return in->kind == 3 && isFloatType(in->type); }

void restartStream(tYQRESAMPLEINSTANCE* in, const tYQIIR_COEFFS& design)
{
    for (int c = 0; c < YQRESAMPLE_MAXCHANNELS; ++c) {
        in->filters[c] = design;
        memset(in->filters[c].history, 0, sizeof in->filters[c].history);
    }
    if (in->sincRings)
        for (int c = 0; c < in->channels; ++c)
            memset(in->sincRings[c], 0, kRing * sizeof(double));
    memset(in->history, 0, sizeof in->history);
    in->phase = 0.0;
    in->intPhase = 0;
    in->srcPos = in->dstPos = 0;
    in->srcOffset = in->dstOffset = 0;
    in->sincPrimed = 1;
}

// --- linear converter -----------------------------------------------------

// Fixed-point base for integer streams whose rates do not carry the ratio
// (opened or reset by ratio).
constexpr int64_t kFixedBase = 1 << 24;

// Walks the output frames of a block: upsampling from the last frame down
// (each frame reads source frames at or below its own index), downsampling
// from the first up; in place, the source frame about to be overwritten is
// saved first, since the next output frame may still read it.
template <bool InPlace, class Frame, class Save>
void walkFrames(bool up, long a, Frame&& frame, Save&& save)
{
    if (up) {
        for (long k = a - 1; k >= 0; --k)
            frame(k);
        return;
    }
    for (long k = 0; k < a; ++k) {
        if (InPlace)
            save(k);
        frame(k);
    }
}

// Where the float kernels' output frames lie.  Carried from block to block
// as a double, the phase would round a little differently for every way a
// stream is cut into blocks, and so would the frames' last bits.  While the
// phase is the one the two positions give (as after a restart, and after
// every block made so since), output frame k of a block lies at
// (destination position + k) x step, counted from the first source frame
// of the stream; its frame and fraction are taken from that product, so
// that they depend on its place in the stream alone.  A phase set otherwise
// (by hand, or kept over a ratio change) is carried and stepped as it is.
double anchoredPhase(int64_t dstPos, int64_t srcPos, double step)
{
    return (double)dstPos * step - (double)srcPos;
}

struct LinearPositions {
    double x, r;       // phase and step of the block
    int64_t d, n;      // positions at its start, when anchored
    bool anchored;

    explicit LinearPositions(const tYQRESAMPLEINSTANCE* in)
        : x(in->phase), r(in->step), d(in->dstPos), n(in->srcPos),
          anchored(isFloatType(in->type) && in->phase == anchoredPhase(in->dstPos, in->srcPos, in->step))
    {
    }

    // Output frame k lies between source frames i and i + 1 of the block at
    // fraction f; i is -1 between the history and frame 0.
    void at(long k, long* i, double* f) const
    {
        if (anchored) {
            // y is never negative: truncation is its floor, and y - w is exact.
            const double y = (double)(d + k) * r;
            const int64_t w = (int64_t)y;
            *i = (long)(w - n);
            *f = y - (double)w;
            return;
        }
        const double p = x + k * r;
        if (p < 0.0) {
            *i = -1;
            *f = p + 1.0;
            return;
        }
        *i = (long)p;
        *f = p - *i;
    }

    // Whether output frame k lies at or before source frame j of the block.
    bool atOrBefore(long k, long j) const
    {
        if (anchored)
            return (double)(d + k) * r <= (double)(n + j);
        return x + k * r <= j;
    }

    // Source frames a fixed-output block of a frames reads (before the
    // extra frame of upsampling): up to the one at or after frame a.
    long long sourceFramesFor(long a) const
    {
        if (anchored)
            return (long long)std::ceil((double)(d + a) * r) - n;
        double y = std::ceil(x + a * r);
        return (long long)y;
    }

    // The phase after a frames made and c source frames consumed.
    double after(long a, long c) const
    {
        if (anchored)
            return anchoredPhase(d + a, n + c, r);
        return x + a * r - c;
    }
};

template <class IO, bool InPlace>
void linearInt(tYQRESAMPLEINSTANCE* in, uint8_t* dst, const uint8_t* src, long a, long b,
               int64_t v, int64_t S, int64_t D, bool up)
{
    const int ch = in->channels;
    const size_t fs = (size_t)ch * IO::size;
    int32_t h[YQRESAMPLE_MAXCHANNELS], saved[YQRESAMPLE_MAXCHANNELS];
    for (int c = 0; c < ch; ++c)
        h[c] = (int32_t)in->history[c];
    long kept = up ? b - 1 - in->fixedOutput : b - 1;
    if (kept < 0)
        kept = 0;
    for (int c = 0; c < ch; ++c)
        in->history[c] = IO::load(src + kept * fs + c * IO::size);

    long savedIdx = -1;
    auto at = [&](long i, int c) -> int64_t {
        if (InPlace && i == savedIdx)
            return saved[c];
        return IO::load(src + i * fs + c * IO::size);
    };
    auto frame = [&](long k) {
        int64_t m = v + k * S;
        uint8_t* o = dst + k * fs;
        if (m < 0) {
            for (int c = 0; c < ch; ++c)
                IO::store(o + c * IO::size, h[c] + ((at(0, c) - h[c]) * (m + D)) / D);
            return;
        }
        long i = (long)(m / D);
        int64_t f = m % D;
        if (i >= b - 1) {
            i = b - 1;
            f = 0;
        }
        for (int c = 0; c < ch; ++c) {
            int64_t s0 = at(i, c);
            IO::store(o + c * IO::size, f ? s0 + ((at(i + 1, c) - s0) * f) / D : s0);
        }
    };
    walkFrames<InPlace>(up, a, frame, [&](long k) {
        for (int c = 0; c < ch; ++c)
            saved[c] = IO::load(src + k * fs + c * IO::size);
        savedIdx = k;
    });
}

template <typename T, bool InPlace>
void linearFloat(tYQRESAMPLEINSTANCE* in, T* dst, const T* src, long a, long b, const LinearPositions& pos,
                 bool up)
{
    const int ch = in->channels;
    double h[YQRESAMPLE_MAXCHANNELS], saved[YQRESAMPLE_MAXCHANNELS];
    for (int c = 0; c < ch; ++c)
        h[c] = in->history[c];
    // A block that consumes no source frame (its frames all lie before
    // frame 0, which the next block is given again) keeps the history.
    const long kept = up ? b - 1 - in->fixedOutput : b - 1;
    if (kept >= 0)
        for (int c = 0; c < ch; ++c)
            in->history[c] = src[kept * ch + c];

    long savedIdx = -1;
    auto at = [&](long i, int c) -> double {
        if (InPlace && i == savedIdx)
            return saved[c];
        return src[i * ch + c];
    };
    auto frame = [&](long k) {
        long i;
        double f;
        pos.at(k, &i, &f);
        T* o = dst + (size_t)k * ch;
        if (i < 0) {
            for (int c = 0; c < ch; ++c)
                o[c] = (T)(h[c] + (at(0, c) - h[c]) * f);
            return;
        }
        if (i >= b - 1) {
            i = b - 1;
            f = 0.0;
        }
        if (f == 0.0) {
            for (int c = 0; c < ch; ++c)
                o[c] = (T)at(i, c);
        } else {
            for (int c = 0; c < ch; ++c) {
                double s0 = at(i, c);
                o[c] = (T)(s0 + f * (at(i + 1, c) - s0));
            }
        }
    };
    walkFrames<InPlace>(up, a, frame, [&](long k) {
        for (int c = 0; c < ch; ++c)
            saved[c] = src[(size_t)k * ch + c];
        savedIdx = k;
    });
}

template <typename T>
void runLinearFloat(tYQRESAMPLEINSTANCE* in, T* dst, T* src, long a, long b, const LinearPositions& pos, bool up)
{
    bool filt = filterOn(in);
    if (!up && filt && !(in->readOnlySource && dst != src))
        YqIIR(src, src, (int)b, in->channels, in->filters);
    if (dst == src)
        linearFloat<T, true>(in, dst, src, a, b, pos, up);
    else
        linearFloat<T, false>(in, dst, src, a, b, pos, up);
    if (up && filt)
        YqIIR(dst, dst, (int)a, in->channels, in->filters);
}

// Converts a frames from b source frames and carries the phase.
void linearConvert(tYQRESAMPLEINSTANCE* in, void* dst, const void* src, long a, long b)
{
    const bool up = in->step < 1.0;
    const int consumed = up ? (int)(b - in->fixedOutput) : (int)b;
    const LinearPositions pos(in);
    if (in->type == YQST_FLOAT32) {
        runLinearFloat(in, (float*)dst, (float*)const_cast<void*>(src), a, b, pos, up);
    } else if (in->type == YQST_FLOAT64) {
        runLinearFloat(in, (double*)dst, (double*)const_cast<void*>(src), a, b, pos, up);
    } else {
        // Integer streams step on a rational position: the two rates when
        // they carry the ratio, else a fixed-point base.
        int64_t S, D, v;
        bool rates = in->srcRate > 0 && in->dstRate > 0 &&
                     (double)in->dstRate / (double)in->srcRate == in->ratio;
        if (rates) {
            S = in->srcRate;
            D = in->dstRate;
            v = in->intPhase;
        } else {
            D = kFixedBase;
            S = (int64_t)std::llround(in->step * (double)kFixedBase);
            v = (int64_t)std::llround(in->phase * (double)kFixedBase);
        }
        withIntegerIO(in->type, [&](auto io) {
            using IO = decltype(io);
            if (dst == src)
                linearInt<IO, true>(in, (uint8_t*)dst, (const uint8_t*)src, a, b, v, S, D, up);
            else
                linearInt<IO, false>(in, (uint8_t*)dst, (const uint8_t*)src, a, b, v, S, D, up);
        });
        int64_t nv = v + (int64_t)a * S - (int64_t)consumed * D;
        if (rates)
            in->intPhase = (INT32)nv;
        in->phase = (double)nv / (double)D;
        return;
    }
    in->phase = pos.after(a, consumed);
}

// --- windowed-sinc converter ------------------------------------------------

int64_t gcd64(int64_t a, int64_t b)
{
    while (b) {
        int64_t t = a % b;
        a = b;
        b = t;
    }
    return a;
}

// floor(a / d) for d > 0.
__int128 floorDiv(__int128 a, int64_t d)
{
    __int128 r = a / d;
    return (a % d != 0 && a < 0) ? r - 1 : r;
}

bool fitsPosition(__int128 v) { return v < ((__int128)1 << 62) && v > -((__int128)1 << 62); }

// The fraction a double step stands for: the first continued-fraction
// convergent within four units of its last place with a denominator up to
// 2^20, else the step in units of 2^-40 (fewer for very large steps).
Fraction fractionOf(double step)
{
    const double ulp = std::nextafter(step, INFINITY) - step;
    int64_t h0 = 0, h1 = 1, k0 = 1, k1 = 0;
    double x = step;
    for (int i = 0; i < 64 && x < 1e15; ++i) {
        const double a = std::floor(x);
        const int64_t ai = (int64_t)a;
        const __int128 h2 = (__int128)ai * h1 + h0, k2 = (__int128)ai * k1 + k0;
        if (k2 > (1 << 20) || h2 > ((int64_t)1 << 50))
            break;
        h0 = h1;
        h1 = (int64_t)h2;
        k0 = k1;
        k1 = (int64_t)k2;
        if (std::fabs((double)h1 / (double)k1 - step) <= 4 * ulp)
            return {h1, k1};
        const double frac = x - a;
        if (!(frac > 0.0))
            break;
        x = 1.0 / frac;
    }
    int64_t den = kFixedDen;
    while (den > 1 && step * (double)den >= 0x1p52)
        den >>= 1;
    int64_t num = (int64_t)std::llround(step * (double)den);
    return {num > 0 ? num : 1, den};
}

// The instance's own step as a fraction (kept for the step last asked).
Fraction stepFraction(const tYQRESAMPLEINSTANCE* in)
{
    SincWork* w = workOf(in);
    if (w->cachedFraction.den == 0 || w->cachedStep != in->step) {
        w->cachedFraction = fractionOf(in->step);
        w->cachedStep = in->step;
    }
    return w->cachedFraction;
}

// A position and a step over one denominator.
struct StepPosition {
    int64_t q, num, den;
};

// The position q / den in the step's terms: over the step's denominator when
// the position has an exact form there, else over a common denominator
// while one fits, else rounded to the step's denominator.
StepPosition alignPosition(int64_t q, int64_t den, Fraction step)
{
    if (den == step.den || den == 0)
        return {den == 0 ? 0 : q, step.num, step.den};
    const __int128 x = (__int128)q * step.den;
    if (x % den == 0)
        return {(int64_t)(x / den), step.num, step.den};
    const int64_t g = gcd64(den, step.den);
    const __int128 common = (__int128)(den / g) * step.den;
    if (common <= kMaxCommonDen) {
        const __int128 cq = (__int128)q * (common / den), cn = (__int128)step.num * (common / step.den);
        if (fitsPosition(cq) && fitsPosition(cn))
            return {(int64_t)cq, (int64_t)cn, (int64_t)common};
    }
    const __int128 rounded = floorDiv(2 * x + den, 2 * den);
    return {(int64_t)rounded, step.num, step.den};
}

// The position of the instance's stream for the step: at priming the first
// output lies 13 frames past the silence before the stream.
StepPosition streamPosition(const tYQRESAMPLEINSTANCE* in, Fraction step)
{
    if (in->sincPrimed)
        return {13 * step.den, step.num, step.den};
    const SincWork* w = workOf(in);
    return alignPosition(w->q, w->den, step);
}

// Source frames an output frame k frames on from position q has taken.
__int128 pushesBefore(const StepPosition& s, __int128 k)
{
    __int128 n = floorDiv(s.q + k * s.num, s.den);
    return n > 0 ? n : 0;
}

// The instance's rows for den phases of the element type, or null when den
// is not small or memory is short.
template <typename T>
const T* phaseRows(SincWork* w, int64_t den, double density)
{
    if (den > kMaxTableDen || den <= 0)
        return nullptr;
    if (w->rowsDen == den && w->rowsSize == (int)sizeof(T))
        return (const T*)w->rows.p;
    const int64_t need = den * kSincRow * (int64_t)sizeof(T);
    if (need > w->rowsCapacity) {
        freeAligned(w->rows);
        w->rowsCapacity = 0;
        w->rowsDen = 0;
        if (!allocAligned(w->rows, (size_t)need))
            return nullptr;
        w->rowsCapacity = need;
    }
    T* rows = (T*)w->rows.p;
    for (int64_t p = 0; p < den; ++p)
        fillRow(rows + p * kSincRow, g_sincTable, density, (double)p / (double)den);
    w->rowsDen = den;
    w->rowsSize = (int)sizeof(T);
    return rows;
}

// The weights at fraction f between the shared thousandth rows (the same
// straight line the table gives there), or from the table directly outside
// one frame.
template <typename T>
void interpolatedRow(T* row, double f, double density)
{
    if (!(f >= 0.0 && f < 1.0) || density != 1000.0 / 13.0) {
        fillRow(row, g_sincTable, density, f);
        return;
    }
    const double x = f * kPhaseSteps;
    int m = (int)x;
    if (m > kPhaseSteps - 1)
        m = kPhaseSteps - 1;
    const double g = x - m;
    const double* a = g_phaseRows + m * kSincRow;
    const double* b = a + kSincRow;
    for (int i = 0; i < kSincRow; ++i)
        row[i] = (T)(a[i] + (b[i] - a[i]) * g);
}

template <typename T>
using SincRun = void (*)(const SincTap<T>*, int, const T*, T*, int);

SincRun<float> sincRun(float*)
{
    static const SincRun<float> run = avx2Usable() ? runAvx2
                                      : processorLevel() >= 2 ? runSse2<float>
                                                              : runPlain<float>;
    return run;
}

SincRun<double> sincRun(double*)
{
    static const SincRun<double> run = processorLevel() >= 2 ? runSse2<double> : runPlain<double>;
    return run;
}

// Converts up to a frames from b source frames at the given step; returns
// the frames produced.  A flushing call (given no source frames) takes
// silence; a streaming block that needs no new source frame is no flush.
template <typename T>
long sincConvert(tYQRESAMPLEINSTANCE* in, int ch, T* dst, long a, T* src, long b, double r, Fraction step,
                 bool mayFlush)
{
    SincWork* w = workOf(in);
    double** rings = in->sincRings;

    // Downsampling filters the source in place, unless the caller gave it
    // as read-only (as the linear converter does).
    if (a > 0 && r > 1.0 && filterOn(in) && !in->readOnlySource)
        YqIIR(src, src, (int)b, ch, in->filters);

    if (in->sincPrimed) {
        // Silence before the stream; its first 13 frames are taken by the
        // first output frame as any other source frames.
        for (int c = 0; c < in->channels; ++c)
            memset(rings[c], 0, kRing * sizeof(double));
        in->ringIndex = 13;
        in->primeCount = (int)(b < 13 ? b : 13);
    }
    StepPosition pos = streamPosition(in, step);
    in->sincPrimed = 0;
    const int64_t S = pos.num, D = pos.den;

    // A flushing call takes silence for the frames the look-ahead held back
    // at priming, and stops at the first frame beyond them.
    const bool flushing = b == 0 && mayFlush;
    long limit = a, total = b;
    if (flushing) {
        long allowed = in->primeCount > 0 ? in->primeCount : 0;
        if (allowed > a)
            allowed = a;
        limit = allowed;
        __int128 n = a > allowed ? pushesBefore(pos, allowed) : allowed > 0 ? pushesBefore(pos, allowed - 1) : 0;
        total = n < (1 << 30) ? (long)n : 1 << 30;
    }

    const T* table = phaseRows<T>(w, D, in->tableDensity);
    T* lines = (T*)w->lines;
    SincTap<T>* taps = (SincTap<T>*)w->taps;
    T* scratch = (T*)w->scratch.p;
    const SincRun<T> run = sincRun((T*)nullptr);

    // Each line starts with the ring's 25 frames, oldest first.
    for (int c = 0; c < ch; ++c)
        for (int i = 0; i < kRing; ++i)
            lines[c * kLine + i] = (T)rings[c][(in->ringIndex + kRing - 1 - i) % kRing];

    long p = 0;       // frames produced
    long next = 0;    // source frames copied into the lines
    long filled = 0;  // frames of the current chunk in the lines
    long used = 0;    // of those, frames taken by output frames
    int64_t q = pos.q;
    while (p < limit) {
        int g = 0;
        bool starved = false;
        while (g < kGroup && p + g < limit) {
            const int64_t need = q >= D ? q / D : 0;
            if (need > filled - used) {
                starved = true;
                break;
            }
            used += (long)need;
            q -= need * D;
            const T* row;
            if (table && q >= 0) {
                row = table + q * kSincRow;
            } else {
                T* own = scratch + g * kSincRow;
                interpolatedRow(own, (double)q / (double)D, in->tableDensity);
                row = own;
            }
            taps[g].row = row;
            taps[g].start = (int32_t)used;
            q += S;
            ++g;
        }
        if (g) {
            for (int c = 0; c < ch; ++c)
                run(taps, g, lines + c * kLine, dst + (size_t)p * ch + c, ch);
            p += g;
        }
        if (!starved)
            continue;
        if (next >= total)
            break;
        // The chunk is taken: its newest 25 frames become the history of the
        // next one.
        q -= (int64_t)(filled - used) * D;
        const long n = total - next < kChunk ? total - next : kChunk;
        for (int c = 0; c < ch; ++c) {
            T* line = lines + c * kLine;
            memmove(line, line + filled, kRing * sizeof(T));
            if (src) {
                const T* s = src + (size_t)next * ch + c;
                for (long i = 0; i < n; ++i)
                    line[kRing + i] = s[(size_t)i * ch];
            } else {
                memset(line + kRing, 0, (size_t)n * sizeof(T));
            }
        }
        next += n;
        filled = n;
        used = 0;
    }

    // Every source frame goes into the rings; only the newest 25 remain.
    const long taken = next - (filled - used);
    __int128 rest = (__int128)q - (__int128)(total - taken) * D;
    const __int128 lowest = -((__int128)1 << 62);
    q = (int64_t)(rest < lowest ? lowest : rest);
    const long kept = total < kRing ? total : kRing;
    in->ringIndex = (int)((in->ringIndex + kRing - (total - kept) % kRing) % kRing);
    for (long i = total - kept; i < total; ++i) {
        in->ringIndex = (in->ringIndex + kRing - 1) % kRing;
        for (int c = 0; c < ch; ++c)
            rings[c][in->ringIndex] = src ? (double)src[(size_t)i * ch + c] : 0.0;
    }
    if (flushing)
        in->primeCount -= (int)p;
    w->q = q;
    w->den = D;
    in->sincCounter = -(double)q / (double)D;

    if (p > 0 && r < 1.0 && filterOn(in))
        YqIIR(dst, dst, (int)p, ch, in->filters);
    return p;
}

long sincDispatch(tYQRESAMPLEINSTANCE* in, int ch, void* dst, long a, const void* src, long b, double r,
                  Fraction step, bool mayFlush)
{
    if (in->type == YQST_FLOAT32)
        return sincConvert(in, ch, (float*)dst, a, (float*)const_cast<void*>(src), b, r, step, mayFlush);
    return sincConvert(in, ch, (double*)dst, a, (double*)const_cast<void*>(src), b, r, step, mayFlush);
}

// The windowed-sinc converter looks 12 frames ahead of each output frame;
// its counts follow its own rule on the exact position.  Source frames it
// takes for a output frames at the instance's step:
long sincSourceCount(const tYQRESAMPLEINSTANCE* in, long a)
{
    if (a <= 0)
        return 0;
    __int128 n = pushesBefore(streamPosition(in, stepFraction(in)), a - 1);
    return n < 0x7FFFFFFF ? (long)n : 0x7FFFFFFF;
}

// Output frames it can make from b source frames at the instance's step:
// every frame k whose frames taken, floor((q + k num) / den), stay within b.
long sincDestCount(const tYQRESAMPLEINSTANCE* in, long b)
{
    const StepPosition s = streamPosition(in, stepFraction(in));
    const __int128 x = (__int128)(b + 1) * s.den - s.q;
    if (x <= 0)
        return 0;
    const __int128 n = (x + s.num - 1) / s.num;
    return n < 0x7FFFFFFF ? (long)n : 0x7FFFFFFF;
}

// Source frames read in fixed-output mode for a destination frames.
long fixedSourceCount(const tYQRESAMPLEINSTANCE* in, long a)
{
    long long b = LinearPositions(in).sourceFramesFor(a);
    if (b < 0)
        b = 0;
    if (in->step < 1.0)
        b += 1;
    return (long)b;
}

// Destination frames made from b source frames in source-count mode.
long sourceModeCount(const tYQRESAMPLEINSTANCE* in, long b)
{
    if (b <= 0)
        return 0;
    const LinearPositions pos(in);
    long k = (long)(b * in->ratio - in->phase);
    if (in->step <= 1.0) {
        // Every frame whose position lies at or before the last source frame.
        while (k > 0 && !pos.atOrBefore(k, b - 1))
            --k;
        while (pos.atOrBefore(k + 1, b - 1))
            ++k;
        return k + 1 > 0 ? k + 1 : 0;
    }
    // Every frame that lies before the last source frame.
    while (k > 0 && !pos.atOrBefore(k - 1, b - 1))
        --k;
    for (;;) {
        long i;
        double f;
        pos.at(k, &i, &f);
        if (i >= b - 1)
            break;
        ++k;
    }
    return k > 0 ? k : 0;
}

long resampleBlock(tYQRESAMPLEINSTANCE* in, void* dst, const void* src, long count, long maxOut)
{
    if (count <= 0)
        return 0;
    long a, b;
    const bool sinc = wantsSinc(in) && in->sincRings && in->ratio != 1.0;
    if (sinc) {
        if (dst == src)
            return 0;
        if (in->fixedOutput) {
            a = count;
            b = sincSourceCount(in, a);
        } else {
            b = count;
            a = sincDestCount(in, b);
            if (maxOut >= 0 && a > maxOut)
                a = maxOut;
        }
        // Blocks of a stream never flush: a block that needs no new source
        // frame makes its frames from the look-ahead alone.
        long produced = sincDispatch(in, in->channels, dst, a, src, b, in->step, stepFraction(in), false);
        in->srcPos += b;
        in->dstPos += produced;
        return produced;
    }
    if (in->fixedOutput) {
        a = count;
        b = fixedSourceCount(in, a);
    } else {
        b = count;
        a = sourceModeCount(in, b);
        if (in->ratio == 1.0)
            a = b;
        if (maxOut >= 0 && a > maxOut)
            a = maxOut;
    }
    if (in->kind <= 1)
        in->quality = 0;

    long produced, consumed;
    if (in->ratio == 1.0) {
        // Equal rates: the block is copied whole and continues the stream.
        b = a;
        size_t bytes = (size_t)convertibleSampleBytes(in->type) * in->channels * a;
        if (dst != src && bytes)
            memcpy(dst, src, bytes);
        if (isFloatType(in->type)) {
            for (int c = 0; c < in->channels && a > 0; ++c)
                in->history[c] = in->type == YQST_FLOAT32
                    ? ((const float*)src)[(size_t)(a - 1) * in->channels + c]
                    : ((const double*)src)[(size_t)(a - 1) * in->channels + c];
        } else {
            withIntegerIO(in->type, [&](auto io) {
                using IO = decltype(io);
                const uint8_t* last = (const uint8_t*)src + (size_t)(a - 1) * in->channels * IO::size;
                for (int c = 0; c < in->channels; ++c)
                    in->history[c] = IO::load(last + c * IO::size);
            });
        }
        produced = consumed = a;
    } else {
        const bool up = in->step < 1.0;
        consumed = up ? b - in->fixedOutput : b;
        linearConvert(in, dst, src, a, b);
        produced = a;
    }
    in->srcPos += consumed;
    in->dstPos += produced;
    return produced;
}

HRESULT openInstance(HYQRESAMPLEINSTANCE* out, YQSAMPLETYPE type, int srcRate, int dstRate, double ratio,
                     int channels, unsigned flags)
{
    tYQRESAMPLEINSTANCE* in = (tYQRESAMPLEINSTANCE*)GlobalLock(GlobalAlloc(GHND, sizeof(tYQRESAMPLEINSTANCE)));
    if (!in)
        return E_OUTOFMEMORY;
    in->type = type;
    in->channels = channels;
    in->srcRate = srcRate;
    in->dstRate = dstRate;
    in->phase = 0.0;
    in->kind = flags & YQRESAMPLE_KINDMASK;
    in->quality = flags & YQRESAMPLE_QUALITYMASK;
    in->reservedBits = flags & YQRESAMPLE_RESERVED;
    in->fixedOutput = (flags & YQRESAMPLE_FIXEDOUTPUT) ? 1 : 0;
    in->readOnlySource = (flags & YQRESAMPLE_READONLYSRC) ? 1 : 0;
    in->ratio = ratio;
    in->step = 1.0 / ratio;
    if (!isFloatType(type)) {
        if (in->kind == 3 || in->quality != 0) {
            in->kind = 2;
            in->quality = 0;
        }
    } else {
        designFilter(&in->filters[0], in->quality, in->ratio);
        for (int c = 1; c < channels; ++c)
            in->filters[c] = in->filters[0];
    }
    if (wantsSinc(in)) {
        in->tableDensity = 1000.0 / 13.0;
        in->sincPrimed = 1;
        SincState s;
        if (!acquireSincTable()) {
            YqAudio_ResampleClose(in);
            return E_OUTOFMEMORY;
        }
        if (!allocSinc(s, channels)) {
            releaseSincTable();
            YqAudio_ResampleClose(in);
            return E_OUTOFMEMORY;
        }
        in->sincRings = s.rings;
        in->wrapTable = s.wrap;
    }
    *out = in;
    return S_OK;
}

bool validKind(unsigned flags) { return (flags & YQRESAMPLE_KINDMASK) <= 3; }

// The common part of Reset and ResetEx.  newRatio > 0 asks for that ratio
// (with the rates when rates is true); everything that can fail is done
// before the instance is touched.
HRESULT resetInstance(tYQRESAMPLEINSTANCE* in, YQSAMPLETYPE type, bool byRates, int srcRate, int dstRate,
                      double newRatio, int channels, int restart)
{
    if (!in)
        return E_POINTER;
    if (type != YQST_UNSUPPORTED && !supportedType(type))
        return E_NOTIMPL;
    if (channels > YQRESAMPLE_MAXCHANNELS)
        return E_INVALIDARG;

    tYQIIR_COEFFS design = in->filters[0];
    YQSAMPLETYPE oldType = in->type;
    YQSAMPLETYPE newType = type != YQST_UNSUPPORTED ? type : in->type;
    int newChannels = channels > 0 ? channels : in->channels;
    bool channelChange = newChannels != in->channels;

    // Rings for the new layout, made before anything changes.
    bool hadSinc = in->sincRings != nullptr;
    bool needSinc = in->kind == 3 && isFloatType(newType);
    SincState fresh;
    bool makeRings = needSinc && (!hadSinc || channelChange);
    if (makeRings) {
        if (!hadSinc && !acquireSincTable())
            return E_OUTOFMEMORY;
        if (!allocSinc(fresh, newChannels)) {
            if (!hadSinc)
                releaseSincTable();
            return E_OUTOFMEMORY;
        }
    }

    if (!byRates && !isFloatType(oldType) && in->quality != 0) {
        in->quality = 0;
        memset(&design, 0, sizeof design);
    }
    in->type = newType;
    if (makeRings || (hadSinc && !needSinc)) {
        freeSinc(in->sincRings, in->wrapTable, in->channels);
        in->sincRings = fresh.rings;
        in->wrapTable = fresh.wrap;
        if (hadSinc && !needSinc)
            releaseSincTable();
        if (makeRings) {
            in->tableDensity = 1000.0 / 13.0;
            in->sincPrimed = 1;
        }
    }
    if (channelChange) {
        in->channels = newChannels;
        restart = 1;
    }

    if (byRates) {
        bool changed = false;
        if (srcRate > 0) { in->srcRate = srcRate; changed = true; }
        if (dstRate > 0) { in->dstRate = dstRate; changed = true; }
        if (changed) {
            in->ratio = (double)in->dstRate / (double)in->srcRate;
            in->step = 1.0 / in->ratio;
            if (isFloatType(in->type))
                designFilter(&design, in->quality, in->ratio);
            in->srcPos = in->dstPos = 0;
        }
    } else if (newRatio > 0.0 && newRatio != in->ratio) {
        in->ratio = newRatio;
        in->step = 1.0 / newRatio;
        designFilter(&design, in->quality, in->ratio);
        in->srcPos = in->dstPos = 0;
    }

    if (restart) {
        restartStream(in, design);
    } else {
        for (int c = 0; c < YQRESAMPLE_MAXCHANNELS; ++c) {
            double keep[YQIIR_MAXPOLES];
            memcpy(keep, in->filters[c].history, sizeof keep);
            in->filters[c] = design;
            memcpy(in->filters[c].history, keep, sizeof keep);
        }
    }
    return S_OK;
}

} // namespace

YQEXPORT HRESULT YQAPI YqAudio_ResampleOpen(HYQRESAMPLEINSTANCE* out, YQSAMPLETYPE type, int srcRate, int dstRate,
                                            int channels, unsigned flags)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (channels < 1 || channels > YQRESAMPLE_MAXCHANNELS || srcRate <= 0 || dstRate <= 0)
        return E_INVALIDARG;
    if (!supportedType(type) || !validKind(flags))
        return E_NOTIMPL;
    return openInstance(out, type, srcRate, dstRate, (double)dstRate / (double)srcRate, channels, flags);
}

YQEXPORT HRESULT YQAPI YqAudio_ResampleOpenEx(HYQRESAMPLEINSTANCE* out, YQSAMPLETYPE type, int channels, double ratio,
                                              unsigned flags)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (channels < 1 || channels > YQRESAMPLE_MAXCHANNELS || !(ratio > 0.0) || !std::isfinite(ratio))
        return E_INVALIDARG;
    if (!supportedType(type) || !validKind(flags))
        return E_NOTIMPL;
    HRESULT hr = openInstance(out, type, 1, 1, 1.0, channels, flags);
    if (FAILED(hr))
        return hr;
    (*out)->phase = 0.0;
    (*out)->step = 1.0 / ratio;
    return YqAudio_ResampleResetEx(*out, YQST_UNSUPPORTED, ratio, 0, 1);
}

YQEXPORT HRESULT YQAPI YqAudio_ResampleReset(HYQRESAMPLEINSTANCE h, YQSAMPLETYPE type, int srcRate, int dstRate,
                                             int channels, int restart)
{
    return resetInstance(h, type, true, srcRate, dstRate, 0.0, channels, restart);
}

YQEXPORT HRESULT YQAPI YqAudio_ResampleResetEx(HYQRESAMPLEINSTANCE h, YQSAMPLETYPE type, double ratio, int channels,
                                               int restart)
{
    if (!std::isfinite(ratio))
        return E_INVALIDARG;
    return resetInstance(h, type, false, 0, 0, ratio, channels, restart);
}

YQEXPORT HRESULT YQAPI YqAudio_ResampleClose(HYQRESAMPLEINSTANCE h)
{
    if (!h)
        return S_OK;
    if (h->sincRings) {
        freeSinc(h->sincRings, h->wrapTable, h->channels);
        releaseSincTable();
    } else if (h->wrapTable) {
        freeSinc(nullptr, h->wrapTable, 0);
    }
    HGLOBAL mem = GlobalHandle(h);
    GlobalUnlock(mem);
    GlobalFree(mem);
    return S_OK;
}

YQEXPORT long YQAPI YqAudio_ResampleEx(HYQRESAMPLEINSTANCE h, void* dst, const void* src, long count)
{
    if (!h || !dst || !src)
        return 0;
    return resampleBlock(h, dst, src, count, -1);
}

YQEXPORT long YQAPI YqAudio_Resample_Sinc(YQSAMPLETYPE type, int channels, void* dst, long a, const void* src,
                                          long b, tYQRESAMPLEINSTANCE* in)
{
    if (!isFloatType(type) || dst == src || !in || !in->sincRings || in->type != type)
        return 0;
    if (channels < 1 || channels > in->channels || a < 0 || b < 0)
        return 0;
    // The call's own step b / a; a flushing call (no source frames) steps at
    // the stream's own ratio.
    if (a > 0 && b > 0) {
        const int64_t g = gcd64(b, a);
        return sincDispatch(in, channels, dst, a, src, b, (double)b / (double)a, Fraction{b / g, a / g}, false);
    }
    return sincDispatch(in, channels, dst, a, src, b, in->step, stepFraction(in), true);
}

YQEXPORT INT64 YQAPI YqAudio_ResampleGetSrcFromDst(HYQRESAMPLEINSTANCE h, INT64 n)
{
    if (!h)
        return 0;
    if (wantsSinc(h) && h->sincRings && h->ratio != 1.0)
        return sincSourceCount(h, (long)n);
    return fixedSourceCount(h, (long)n);
}

YQEXPORT INT64 YQAPI YqAudio_ResampleGetDstFromSrc(HYQRESAMPLEINSTANCE h, INT64 n)
{
    return h ? (INT64)((double)n * h->ratio - h->phase) : 0;
}

YQEXPORT INT64 YQAPI YqAudio_ResampleGetSrcPos(HYQRESAMPLEINSTANCE h) { return h ? h->srcPos + h->srcOffset : 0; }
YQEXPORT INT64 YQAPI YqAudio_ResampleGetDstPos(HYQRESAMPLEINSTANCE h) { return h ? h->dstPos + h->dstOffset : 0; }
YQEXPORT void YQAPI YqAudio_ResampleSetSrcPos(HYQRESAMPLEINSTANCE h, INT64 v) { if (h) h->srcPos = v; }
YQEXPORT void YQAPI YqAudio_ResampleSetDstPos(HYQRESAMPLEINSTANCE h, INT64 v) { if (h) h->dstPos = v; }
YQEXPORT void YQAPI YqAudio_ResampleSetSrcOffset(HYQRESAMPLEINSTANCE h, INT64 v) { if (h) h->srcOffset = v; }
YQEXPORT void YQAPI YqAudio_ResampleSetDstOffset(HYQRESAMPLEINSTANCE h, INT64 v) { if (h) h->dstOffset = v; }

YQEXPORT HRESULT YQAPI YqAudio_Resample(const WAVEFORMATEX* wfx, void* dst, long dstFrames, const void* src,
                                        long srcFrames)
{
    if (!wfx || !dst || !src || dstFrames <= 0 || srcFrames <= 0 || (int)wfx->nSamplesPerSec <= 0)
        return S_OK;
    int dstRate = (int)(wfx->nSamplesPerSec * ((double)dstFrames / (double)srcFrames));
    YQSAMPLETYPE type = talunk::audio::sampleTypeOf(wfx);
    HYQRESAMPLEINSTANCE h = nullptr;
    if (FAILED(YqAudio_ResampleOpen(&h, type, (int)wfx->nSamplesPerSec, dstRate, wfx->nChannels, 0x222)))
        return S_OK;
    resampleBlock(h, dst, src, srcFrames, dstFrames);
    YqAudio_ResampleClose(h);
    return S_OK;
}

// resampler.cpp - streaming sample-rate conversion: linear interpolation
// (integer kernels on a rational position, float kernels on a double
// position) with an optional Chebyshev low-pass, and a windowed-sinc
// converter for float streams.  An instance carries everything a stream
// needs to continue seamlessly with its next block.
#include "talunk/resampler.h"
#include "dspsampleio.h"

#include <cmath>
#include <cstring>
#include <new>

using namespace talunk::audio;

namespace {

constexpr int kRing = YQRESAMPLE_SINCTAPS;
constexpr int kTable = 1000;

// The shared half of a Blackman-Harris windowed sinc over 13 zero crossings.
SRWLOCK g_tableLock = SRWLOCK_INIT;
double* g_sincTable = nullptr;
int g_sincUsers = 0;

bool acquireSincTable()
{
    AcquireSRWLockExclusive(&g_tableLock);
    bool ok = true;
    if (!g_sincTable) {
        g_sincTable = (double*)GlobalAlloc(GMEM_FIXED, kTable * sizeof(double));
        if (g_sincTable) {
            const double pi = 3.141592653589793;
            g_sincTable[0] = 1.0;
            for (int k = 1; k < kTable; ++k) {
                double x = (13.0 * k * 0.001) * pi;
                double a = x * (1.0 / 13.0) + pi;
                double w = 0.35875 - 0.48829 * std::cos(a) + 0.14128 * std::cos(2 * a) - 0.01168 * std::cos(3 * a);
                g_sincTable[k] = w * std::sin(x) / x;
            }
        } else {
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
        g_sincTable = nullptr;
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

// The sinc state of an instance: rings and wrap table.
struct SincState {
    double** rings = nullptr;
    INT32* wrap = nullptr;
};

void freeSinc(double** rings, INT32* wrap, int channels)
{
    if (rings) {
        for (int c = 0; c < channels; ++c)
            if (rings[c])
                GlobalFree(rings[c]);
        GlobalFree(rings);
    }
    if (wrap)
        GlobalFree(wrap);
}

bool allocSinc(SincState& s, int channels)
{
    s.rings = (double**)GlobalAlloc(GPTR, channels * sizeof(double*));
    s.wrap = (INT32*)GlobalAlloc(GPTR, (kRing + 2) * sizeof(INT32));
    bool ok = s.rings && s.wrap;
    for (int c = 0; ok && c < channels; ++c) {
        s.rings[c] = (double*)GlobalAlloc(GPTR, kRing * sizeof(double));
        ok = s.rings[c] != nullptr;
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
void linearFloat(tYQRESAMPLEINSTANCE* in, T* dst, const T* src, long a, long b, double x, double r, bool up)
{
    const int ch = in->channels;
    double h[YQRESAMPLE_MAXCHANNELS], saved[YQRESAMPLE_MAXCHANNELS];
    for (int c = 0; c < ch; ++c)
        h[c] = in->history[c];
    long kept = up ? b - 1 - in->fixedOutput : b - 1;
    if (kept < 0)
        kept = 0;
    for (int c = 0; c < ch; ++c)
        in->history[c] = src[kept * ch + c];

    long savedIdx = -1;
    auto at = [&](long i, int c) -> double {
        if (InPlace && i == savedIdx)
            return saved[c];
        return src[i * ch + c];
    };
    auto frame = [&](long k) {
        double p = x + k * r;
        T* o = dst + (size_t)k * ch;
        if (p < 0.0) {
            for (int c = 0; c < ch; ++c)
                o[c] = (T)(h[c] + (at(0, c) - h[c]) * (p + 1.0));
            return;
        }
        long i = (long)p;
        double f = p - i;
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
void runLinearFloat(tYQRESAMPLEINSTANCE* in, T* dst, T* src, long a, long b, bool up)
{
    bool filt = filterOn(in);
    if (!up && filt && !(in->readOnlySource && dst != src))
        YqIIR(src, src, (int)b, in->channels, in->filters);
    if (dst == src)
        linearFloat<T, true>(in, dst, src, a, b, in->phase, in->step, up);
    else
        linearFloat<T, false>(in, dst, src, a, b, in->phase, in->step, up);
    if (up && filt)
        YqIIR(dst, dst, (int)a, in->channels, in->filters);
}

// Converts a frames from b source frames and carries the phase.
void linearConvert(tYQRESAMPLEINSTANCE* in, void* dst, const void* src, long a, long b)
{
    const bool up = in->step < 1.0;
    const int consumed = up ? (int)(b - in->fixedOutput) : (int)b;
    if (in->type == YQST_FLOAT32) {
        runLinearFloat(in, (float*)dst, (float*)const_cast<void*>(src), a, b, up);
    } else if (in->type == YQST_FLOAT64) {
        runLinearFloat(in, (double*)dst, (double*)const_cast<void*>(src), a, b, up);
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
    in->phase = in->phase + a * in->step - consumed;
}

// --- windowed-sinc converter ------------------------------------------------

template <typename T>
long sincConvert(tYQRESAMPLEINSTANCE* in, int ch, T* dst, long a, T* src, long b, double r)
{
    const double* table = g_sincTable;
    double** rings = in->sincRings;
    const INT32* wrap = in->wrapTable + 1;  // wrap[i] = i mod 25 for i = -1..25
    long next = 0;  // next source frame to push

    auto push = [&](bool zero) {
        in->ringIndex = wrap[in->ringIndex - 1];
        in->sincCounter += 1.0;
        for (int c = 0; c < ch; ++c)
            rings[c][in->ringIndex] = zero ? 0.0 : (double)src[(size_t)next * ch + c];
        if (!zero)
            ++next;
    };

    // Downsampling filters the source in place, unless the caller gave it
    // as read-only (as the linear converter does).
    if (a > 0 && r > 1.0 && filterOn(in) && !in->readOnlySource)
        YqIIR(src, src, (int)b, ch, in->filters);

    if (in->sincPrimed) {
        // Frame k of the stream goes to slot 12 - k; slots of frames before
        // the stream hold silence.  A first block shorter than 13 frames
        // primes only what it has.
        long primed = b < 13 ? b : 13;
        for (int c = 0; c < ch; ++c)
            memset(rings[c], 0, kRing * sizeof(double));
        for (long k = 0; k < primed; ++k)
            for (int c = 0; c < ch; ++c)
                rings[c][12 - k] = (double)src[(size_t)k * ch + c];
        next = primed;
        in->ringIndex = (int)((13 - primed) % kRing);
        in->sincCounter = (double)(primed - 13);
        in->primeCount = (int)primed;
        in->sincPrimed = 0;
    }

    const bool flushing = b == 0;
    const double density = in->tableDensity;
    long p = 0;
    for (; p < a; ++p) {
        const double t = p * r;
        bool stop = false;
        while (t - in->sincCounter - 1.0 >= 0.0) {
            if (next >= b && !flushing) {
                stop = true;
                break;
            }
            push(next >= b);
        }
        if (stop)
            break;
        if (flushing) {
            if (in->primeCount <= 0)
                break;
            --in->primeCount;
        }
        // Weights of the 25 taps, newest frame first.
        double w[kRing];
        const double d = 12.0 - (t - in->sincCounter);
        for (int j = 0; j < kRing; ++j) {
            // Linear interpolation between the two table entries around u
            // (continuous in the position).
            double u = std::fabs(d - j) * density;
            int e = (int)u;
            if (e > kTable - 2)
                e = kTable - 2;
            w[j] = table[e] + (table[e + 1] - table[e]) * (u - e);
        }
        // Tap j reads slot (ringIndex + j) mod 25: two contiguous runs.
        const int first = kRing - in->ringIndex;
        double acc[YQRESAMPLE_MAXCHANNELS];
        for (int c = 0; c < ch; ++c) {
            const double* ring = rings[c];
            const double* a0 = ring + in->ringIndex;
            double sum = 0.0;
            for (int j = 0; j < first; ++j)
                sum += w[j] * a0[j];
            for (int j = first; j < kRing; ++j)
                sum += w[j] * ring[j - first];
            acc[c] = sum;
        }
        T* o = dst + (size_t)p * ch;
        for (int c = 0; c < ch; ++c)
            o[c] = (T)acc[c];
    }
    while (next < b)
        push(false);
    in->sincCounter -= p * r;

    if (p > 0 && r < 1.0 && filterOn(in))
        YqIIR(dst, dst, (int)p, ch, in->filters);
    return p;
}

long sincDispatch(tYQRESAMPLEINSTANCE* in, int ch, void* dst, long a, const void* src, long b, double r)
{
    if (in->type == YQST_FLOAT32)
        return sincConvert(in, ch, (float*)dst, a, (float*)const_cast<void*>(src), b, r);
    return sincConvert(in, ch, (double*)dst, a, (double*)const_cast<void*>(src), b, r);
}

// The windowed-sinc converter looks 12 frames ahead of each output frame.
// Its counts come from running its own push rule without the taps, so they
// agree with the conversion to the last bit.  Source frames it takes for a
// output frames at step r:
long sincSourceCount(const tYQRESAMPLEINSTANCE* in, long a, double r)
{
    if (a <= 0)
        return 0;
    long b = in->sincPrimed ? 13 : 0;
    double counter = in->sincPrimed ? 0.0 : in->sincCounter;
    for (long k = 0; k < a; ++k) {
        const double t = k * r;
        while (t - counter - 1.0 >= 0.0) {
            counter += 1.0;
            ++b;
        }
    }
    return b;
}

// Output frames it can make from b source frames at step r.
long sincDestCount(const tYQRESAMPLEINSTANCE* in, long b, double r)
{
    long avail = b;
    double counter = in->sincCounter;
    if (in->sincPrimed) {
        long primed = b < 13 ? b : 13;
        avail -= primed;
        counter = (double)(primed - 13);
    }
    for (long k = 0;; ++k) {
        const double t = k * r;
        while (t - counter - 1.0 >= 0.0) {
            if (avail == 0)
                return k;
            counter += 1.0;
            --avail;
        }
    }
}

// Source frames read in fixed-output mode for a destination frames.
long fixedSourceCount(const tYQRESAMPLEINSTANCE* in, long a)
{
    double y = in->phase + a * in->step;
    double b = std::ceil(y);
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
    const double r = in->step, x = in->phase;
    long k = (long)(b * in->ratio - x);
    if (r <= 1.0) {
        // Every frame whose position lies at or before the last source frame.
        while (k > 0 && x + k * r > b - 1)
            --k;
        while (x + (k + 1) * r <= b - 1)
            ++k;
        return k + 1 > 0 ? k + 1 : 0;
    }
    while (k > 0 && x + (k - 1) * r > b - 1)
        --k;
    while ((long)std::floor(x + k * r) < b - 1)
        ++k;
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
            b = sincSourceCount(in, a, in->step);
        } else {
            b = count;
            a = sincDestCount(in, b, in->step);
            if (maxOut >= 0 && a > maxOut)
                a = maxOut;
        }
        long produced = sincDispatch(in, in->channels, dst, a, src, b, in->step);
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
        GlobalFree(h->wrapTable);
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
    // A flushing call (no source frames) steps at the stream's own ratio.
    double r = (a > 0 && b > 0) ? (double)b / (double)a : in->step;
    return sincDispatch(in, channels, dst, a, src, b, r);
}

YQEXPORT INT64 YQAPI YqAudio_ResampleGetSrcFromDst(HYQRESAMPLEINSTANCE h, INT64 n)
{
    if (!h)
        return 0;
    if (wantsSinc(h) && h->sincRings && h->ratio != 1.0)
        return sincSourceCount(h, (long)n, h->step);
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

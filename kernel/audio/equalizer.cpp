// equalizer.cpp - shelving and peak bands of first and second order run in
// series per channel, with an optional one-block crossfade after a change.
#include "talunk/equalizer.h"
#include "iirdesign.h"

#include <cmath>
#include <complex>
#include <cstring>

namespace {

// Equalises interleaved float or double audio by adding a filtered, gain-scaled copy of the signal
// to itself, band after band. A reset clamps the settings, designs each active band once and
// shares the coefficients between channels, while every channel keeps its own history. Processing
// then runs the bands in place on the output. If smoothing was requested at creation, a reset
// first saves the old filters, and the next block blends from their output to the new one.
constexpr double kPi = 3.14159265358979323846;

// Memory comes back zeroed, which the filter histories and the cleanup of half-built objects rely
// on. An empty request still asks for one byte, so an equalizer with no bands passes the null
// checks.
void* zalloc(size_t bytes) { return GlobalAlloc(GPTR, bytes ? bytes : 1); }
void zfree(void* p) { if (p) GlobalFree(p); }

void freeFilterSets(tYQIIR_COEFFS** sets, int channels)
{
    if (!sets)
        return;
    for (int c = 0; c < channels; ++c)
        zfree(sets[c]);
    zfree(sets);
}

tYQIIR_COEFFS** allocFilterSets(int channels, UINT32 bands)
{
    auto sets = (tYQIIR_COEFFS**)zalloc(channels * sizeof(tYQIIR_COEFFS*));
    if (!sets)
        return nullptr;
    for (int c = 0; c < channels; ++c) {
        sets[c] = (tYQIIR_COEFFS*)zalloc(bands * sizeof(tYQIIR_COEFFS));
        if (!sets[c]) {
            // Channels not reached yet are still null from the zeroed allocation, and zfree skips
            // them.
            freeFilterSets(sets, channels);
            return nullptr;
        }
    }
    return sets;
}

// Edits the band in place, so the caller of YqEqReset finds the limited values in its own array.
void clampBand(tYQFILTER_PARAMS& b, UINT32 rate)
{
    // Stays 1 Hz below half the rate: 44100 gives 22049. This keeps the tangent in designBand
    // finite.
    double top = (double)(rate / 2) - 1.0;
    if (b.frequency < 1.0) b.frequency = 1.0;
    if (b.frequency > top) b.frequency = top;
    const double minWidth = (double)0.1f;
    if (b.bandwidth < minWidth) b.bandwidth = minWidth;
    if (b.bandwidth > 5.0) b.bandwidth = 5.0;
    if (b.gain < -100.0) b.gain = -100.0;
    if (b.gain > 25.0) b.gain = 25.0;
    if (b.type < YQEQ_LOWSHELF) b.type = YQEQ_LOWSHELF;
    if (b.type > YQEQ_HIGHSHELF) b.type = YQEQ_HIGHSHELF;
}

// Coefficients of one band: a1, a2 in feedback[0..1], the band gain G in gain.
void designBand(const tYQFILTER_PARAMS& b, double f, tYQIIR_COEFFS& r)
{
    // Linear gain: 6 dB gives about 1.995. At the lower limit it is exactly 0, so the band can
    // cancel the signal fully. The filters use A - 1 because the dry signal is added back.
    double A = b.gain > -100.0 ? std::pow(10.0, b.gain / 20.0) : 0.0;
    if (b.type != YQEQ_PEAK) {
        double t = std::tan(kPi * f);
        double a1 = (1.0 - t) / (1.0 + t);
        // Scales the filtered path to 1 at DC for the low shelf and at half the sample rate for
        // the high shelf, so the total gain there is A. With f = 0.25, t is 1, a1 is 0 and c is
        // 0.5.
        double c = b.type == YQEQ_LOWSHELF ? (1.0 - a1) / 2.0 : (1.0 + a1) / 2.0;
        r.feedback[0] = a1;
        r.feedback[1] = 0.0;
        r.gain = (A - 1.0) * c;
        return;
    }
    using cplx = std::complex<double>;
    // Bandwidth is in octaves, split evenly about the centre: 2 octaves give a ratio of 2, so the
    // edges lie at f / 2 and 2f.
    double ratio = std::sqrt(std::pow(2.0, b.bandwidth));
    double f1 = f / ratio, f2 = f * ratio;
    // The tangent below grows without bound as f2 nears 0.5.
    if (f2 > 0.49)
        f2 = 0.49;
    double W1 = 2.0 * std::tan(kPi * f1), W2 = 2.0 * std::tan(kPi * f2), W0 = std::sqrt(W1 * W2);
    double h = -0.5 * (W2 - W1);
    double q = W0 / h;
    // A narrow band has q * q above 1, so the root is imaginary and the poles form a conjugate
    // pair; a wide band gives two real poles. Either way a1 and a2 come out real.
    cplx t = YqIirPrincipalSqrt(cplx(1.0 - q * q, 0.0));
    cplx s1 = h * (1.0 + t), s2 = h * (1.0 - t);
    // Bilinear transform of the analogue poles; the edges were prewarped by the tangent above to
    // land on their intended frequencies.
    cplx z1 = (2.0 + s1) / (2.0 - s1), z2 = (2.0 + s2) / (2.0 - s2);
    double a1 = (z1 + z2).real(), a2 = -(z1 * z2).real();
    // Unity band-pass gain at the band's centre: the image of s = j*W0,
    // where the band-pass is real and largest, so that the band shows its
    // gain there and -100 dB is a true notch.
    cplx z = (2.0 + cplx(0.0, W0)) / (2.0 - cplx(0.0, W0));
    cplx H = (z * z - 1.0) / (z * z - a1 * z - a2);
    double g0 = std::abs(H) == 0.0 ? 1.0 : 1.0 / std::abs(H);
    r.feedback[0] = a1;
    r.feedback[1] = a2;
    r.gain = (A - 1.0) * g0;
}

// Runs one band filter over frames samples of one channel (stride ch), in place.
template <typename T>
void runBand(tYQIIR_COEFFS& r, int type, T* p, DWORD frames, int ch)
{
    const double a1 = r.feedback[0], a2 = r.feedback[1], G = r.gain;
    const double tiny = 1.0 / 1099511627776.0;  // 2^-40
    // Clears a nearly dead filter tail at the start of each block, so that in silence it does not
    // decay into slow denormal numbers.
    double u1 = std::fabs(r.history[0]) < tiny ? 0.0 : r.history[0];
    double u2 = std::fabs(r.history[1]) < tiny ? 0.0 : r.history[1];
    for (DWORD i = 0; i < frames; ++i, p += ch) {
        double x = *p, u, y;
        if (type == YQEQ_PEAK) {
            u = G * x + a1 * u1 + a2 * u2;
            y = x + u - u2;
        } else {
            u = G * x + a1 * u1;
            y = type == YQEQ_LOWSHELF ? x + u + u1 : x + u - u1;
        }
        // Shift only after y is formed, since y needs the older values.
        u2 = u1;
        u1 = u;
        *p = (T)y;
    }
    r.history[0] = u1;
    r.history[1] = u2;
}

// Blends only when a change is pending and the block holds at least the fade length.
template <typename T>
void process(HYQEQ eq, T* dst, const T* src, DWORD frames)
{
    if (!eq || !dst || !src || !frames)
        return;
    const int ch = eq->channels;
    const DWORD F = YQEQ_FADEFRAMES;
    bool fade = false;
    if (eq->fadePending && frames >= F && eq->previous && eq->fadeBuffer) {
        // Taken before the main pass, because dst may be the same buffer as src and would
        // overwrite the input.
        for (DWORD i = 0; i < F * ch; ++i)
            eq->fadeBuffer[i] = (float)src[i];
        for (int c = 0; c < ch; ++c)
            for (UINT32 k = 0; k < eq->bandCount; ++k)
                if (eq->bandActive[k])
                    runBand(eq->previous[c][k], eq->bands[k].type, eq->fadeBuffer + c, F, ch);
        fade = true;
    }
    // memmove, so partly overlapping buffers are copied correctly.
    if (dst != src)
        memmove(dst, src, (size_t)frames * ch * sizeof(T));
    for (int c = 0; c < ch; ++c)
        for (UINT32 k = 0; k < eq->bandCount; ++k)
            if (eq->bandActive[k])
                runBand(eq->current[c][k], eq->bands[k].type, dst + c, frames, ch);
    if (fade) {
        for (DWORD j = 0; j < F; ++j) {
            // Weight of the new sound: frame 0 is all old, frame 8 is 0.25 new and 0.75 old.
            float w = (float)j / 32.0f;
            for (int c = 0; c < ch; ++c) {
                T& y = dst[(size_t)j * ch + c];
                y = (T)((1.0f - w) * (double)eq->fadeBuffer[j * ch + c] + (double)w * (double)y);
            }
        }
    }
    // Cleared even when the block was too short to blend; the change then takes effect at once.
    eq->fadePending = 0;
}

} // namespace

// Also serves to undo a failed YqEqInit, so members may still be null. The band array belongs to
// the caller and is not freed.
YQEXPORT void YQAPI YqEqClose(HYQEQ eq)
{
    if (!eq)
        return;
    freeFilterSets(eq->current, eq->channels);
    freeFilterSets(eq->previous, eq->channels);
    zfree(eq->bandActive);
    zfree(eq->fadeBuffer);
    GlobalFree(eq);
}

// Keeps the caller's band pointer rather than a copy, so the array must outlive its use here. A
// format other than 32- or 64-bit float is refused before *out is touched; later failures leave it
// null.
YQEXPORT HRESULT YQAPI YqEqInit(HYQEQ* out, const WAVEFORMATEX* w, tYQFILTER_PARAMS* bands, DWORD count, int smooth)
{
    if (!out || !w)
        return E_POINTER;
    if (w->wFormatTag != WAVE_FORMAT_IEEE_FLOAT || (w->wBitsPerSample != 32 && w->wBitsPerSample != 64))
        return E_NOTIMPL;
    *out = nullptr;
    if (w->nChannels < 1 || !w->nSamplesPerSec || (count && !bands))
        return E_INVALIDARG;
    HYQEQ eq = (HYQEQ)zalloc(sizeof(tYQEQ));
    if (!eq)
        return E_OUTOFMEMORY;
    eq->sampleRate = w->nSamplesPerSec;
    eq->bitsPerSample = w->wBitsPerSample;
    eq->channels = w->nChannels;
    eq->bandCount = count;
    eq->bands = bands;
    eq->bandActive = (INT32*)zalloc(count * sizeof(INT32));
    eq->current = allocFilterSets(eq->channels, count);
    bool ok = eq->bandActive && eq->current;
    if (ok && smooth) {
        eq->previous = allocFilterSets(eq->channels, count);
        eq->fadeBuffer = (float*)zalloc(YQEQ_FADEFRAMES * eq->channels * sizeof(float));
        ok = eq->previous && eq->fadeBuffer;
    }
    if (!ok) {
        YqEqClose(eq);
        return E_OUTOFMEMORY;
    }
    // With smoothing, this saves the still zeroed filters as the previous set. They pass the input
    // unchanged, so the first block fades from dry to equalised sound.
    YqEqReset(eq, bands);
    *out = eq;
    return S_OK;
}

YQEXPORT void YQAPI YqEqReset(HYQEQ eq, tYQFILTER_PARAMS* bands)
{
    if (!eq || (eq->bandCount && !bands))
        return;
    // The processing reads the band types from the array of the latest
    // settings, so that they always match the coefficients.
    eq->bands = bands;
    // The copy must precede the redesign below. It includes the histories, so the old filters
    // continue where they stopped.
    if (eq->previous) {
        eq->fadePending = 1;
        for (int c = 0; c < eq->channels; ++c)
            memcpy(eq->previous[c], eq->current[c], eq->bandCount * sizeof(tYQIIR_COEFFS));
    }
    for (UINT32 k = 0; k < eq->bandCount; ++k) {
        tYQFILTER_PARAMS& b = bands[k];
        clampBand(b, eq->sampleRate);
        // A gain of 0 dB makes A - 1 zero, so the band would add nothing and is skipped.
        eq->bandActive[k] = (b.enabled && b.gain != 0.0) ? 1 : 0;
        if (!eq->bandActive[k])
            continue;
        tYQIIR_COEFFS& first = eq->current[0][k];
        designBand(b, b.frequency / eq->sampleRate, first);
        for (int c = 1; c < eq->channels; ++c) {
            // Copies only feedback and gain: copying the whole struct would overwrite this
            // channel's history with that of channel 0.
            memcpy(eq->current[c][k].feedback, first.feedback, sizeof first.feedback);
            eq->current[c][k].gain = first.gain;
        }
    }
}

// Does nothing if the equalizer was created for 64-bit samples; the double overload likewise
// ignores a 32-bit one.
YQEXPORT void YQAPI YqEqProcess(HYQEQ eq, float* dst, const float* src, DWORD frames)
{
    if (eq && eq->bitsPerSample == 32)
        process(eq, dst, src, frames);
}

void YQAPI YqEqProcess(HYQEQ eq, double* dst, const double* src, DWORD frames)
{
    if (eq && eq->bitsPerSample == 64)
        process(eq, dst, src, frames);
}

// reverb.cpp - parallel damped feedback combs (the tail, behind a
// pre-delay) and a three-tap early-reflection line, mixed with the dry
// signal; one-pole high-cut and two-pole low-cut on the comb input.
#include "talunk/reverb.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kPi = 3.14159265358979323846;

// One row per room: the number of combs in use and their delays in milliseconds. Entries past
// combs are zero-filled. The first two delays also feed the stereo twins, so their position in the
// row matters.
struct RoomPreset {
    int combs;
    double delays[10];
};

const RoomPreset kRooms[YQREVERB_ROOMS] = {
    {10, {23.583, 47.049, 25.481, 27.493, 29.67, 34.518, 32.056, 37.317, 40.358, 19.941}},
    {8, {23.161, 18.481, 20.611, 16.035, 26.45, 29.281, 12.957, 33.46, 8.812, 9.9256}},
    {10, {53.703, 67.624, 41.051, 72.937, 84.262, 49.613, 45.85, 57.837, 62.5, 78.724}},
    {10, {13.453, 24.966, 28.415, 12.028, 15.817, 17.836, 10.72, 19.719, 9.439, 22.011}},
    {10, {54.208, 28.707, 21.029, 49.33, 44.418, 35.918, 12.332, 66.457, 40.313, 60.051}},
    {10, {70.539, 46.457, 52.802, 39.727, 76.939, 58.518, 64.33, 31.62, 90.769, 83.537}},
    {10, {46.463, 89.887, 53.024, 58.824, 83.067, 70.527, 3901.707, 76.433, 64.719, 31.627}},
    {9, {25.037, 34.831, 29.502, 37.527, 32.139, 22.731, 40.532, 43.812, 47.07, 9.958}},
    {10, {32.963, 35.329, 44.227, 38.224, 62.813, 30.368, 41.467, 47.525, 51.611, 56.539}},
    {10, {13.407, 24.354, 11.88, 10.291, 4.527, 15.213, 20.313, 8.519, 17.221, 6.513}},
    {10, {31.71, 21.921, 5.019, 27.327, 11.403, 16.029, 6.604, 9.733, 8.169, 13.309}},
    {10, {13.319, 20.32, 12.034, 10.609, 4.697, 14.75, 17.036, 9.106, 6.564, 7.949}},
    {10, {21.096, 66.413, 28.715, 49.337, 44.433, 35.993, 12.339, 40.301, 54.257, 60.013}},
    {10, {41.005, 45.815, 49.637, 53.795, 57.812, 62.504, 67.637, 72.921, 78.721, 84.212}},
    {10, {37.051, 45.853, 62.817, 53.717, 57.815, 17.296, 67.611, 72.953, 78.716, 84.214}},
    {9, {50.139, 62.811, 53.916, 25.834, 17.235, 67.81, 73.626, 93.927, 84.219, 84.295}},
    {9, {31.737, 15.013, 11.528, 36.037, 19.131, 5.439, 9.41, 26.433, 7.437, 9.904}},
    {10, {3.101, 18.37, 12.86, 11.063, 5.027, 15.513, 6.544, 9.539, 21.734, 7.924}},
    {10, {29.809, 12.764, 49.653, 20.817, 25.333, 43.015, 15.957, 4.613, 9.111, 36.519}},
};

// Tap times are in milliseconds, gains in percent with the sign giving the polarity, and pans run
// from -100 (left) to 100 (right).
struct EarlyPreset {
    double times[3];
    int gains[3];
    int pans[3];
};

const EarlyPreset kPatterns[YQREVERB_PATTERNS] = {
    {{6.113, 17.041, 29.231}, {46, -60, 21}, {-72, 71, -6}},
    {{8.213, 20.043, 53.213}, {56, -60, 18}, {70, -70, 16}},
    {{11.057, 17.049, 29.455}, {-47, 60, 28}, {-76, 100, 35}},
    {{16.011, 30.058, 55.013}, {79, -80, 40}, {64, -100, -26}},
    {{20.013, 29.021, 49.014}, {100, -50, 40}, {25, -29, -25}},
    {{36.501, 47.132, 62.022}, {100, -50, 40}, {25, -29, -25}},
    {{8.213, 20.043, 53.213}, {56, -60, 18}, {50, 70, 26}},
    {{8.213, 20.043, 53.213}, {56, -60, 18}, {-50, -70, -26}},
    {{16.011, 30.058, 55.013}, {79, -80, 40}, {80, 90, 25}},
    {{16.011, 30.058, 55.013}, {79, -80, 40}, {-80, -90, -25}},
};

// Stretches the first two comb delays for the right channel so that its tail differs from the left
// one. At 44100 Hz a 23.583 ms delay gives 1040 samples on the left and, times 0.93, 967 on the
// right.
const double kTwin[2] = {0.93, 1.06};
const double kTapOffset[3] = {0.051, 0.151, 0.078};

// A delay line of doubles in locked movable global memory.
struct Line {
    double* start = nullptr;
    double* pos = nullptr;
    double* end = nullptr;

    bool alloc(long n)
    {
        // At least one cell, since exchange reads and writes a cell before it checks for the wrap.
        if (n < 1)
            n = 1;
        // Zeroed memory makes a new line play silence until the first written samples come round.
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, (SIZE_T)n * sizeof(double));
        start = h ? (double*)GlobalLock(h) : nullptr;
        if (!start) {
            if (h)
                GlobalFree(h);
            return false;
        }
        pos = start;
        end = start + n;
        return true;
    }
    void release()
    {
        if (start) {
            // The handle is not stored; it is recovered from the locked pointer, so start must
            // stay exactly what GlobalLock returned.
            HGLOBAL h = GlobalHandle(start);
            GlobalUnlock(h);
            GlobalFree(h);
        }
        // Clearing the pointers makes a second release harmless.
        start = pos = end = nullptr;
    }
    long size() const { return (long)(end - start); }
    // The oldest sample, replaced by v.
    double exchange(double v)
    {
        // Read before write: the cell at pos holds the value stored size() calls ago, so a line of
        // one cell still delays by one sample.
        double y = *pos;
        *pos = v;
        if (++pos == end)
            pos = start;
        return y;
    }
};

struct Comb {
    Line line;
    double feedback = 0.0;
    double damp = 0.0;
    long delay = 0;
};

// Flushes tiny values to zero so that a decaying recursive state ends in true silence instead of
// drifting into slow denormal numbers.
double below(double v) { return std::fabs(v) < 1e-8 ? 0.0 : v; }

} // namespace

// Each frame is filtered into one mono comb input, the comb outputs are summed and sent through
// preDelay, and the early taps and the dry signal are added at the end. The instance comes from
// calloc, which runs no constructors or member initialisers, so every member must be valid as zero
// bytes. build sizes the lines, applySettings fills in levels and coefficients, and process
// advances the filter states and positions.
struct tYQREVERB {
    long rate;
    int channels;
    int combCount;
    double inputGain;
    double hcB, hcO, hcState;
    Comb combs[10];
    Comb twins[2];
    Line preDelay[2];
    Line early[2];
    // Shared write index of both early lines. They are addressed through start and this index, not
    // through pos, because three taps read the same line at different distances.
    long earlyWrite;
    long tapDelay[3];
    double tapGain[2][3];
    double dryLevel, reverbLevel, earlyLevel;
    double lcA1, lcA2, lcG, lcM1, lcM2;
    int lowCutOn;
};

namespace {

// Converts tenths of a decibel to a linear factor: -200 is -20 dB and gives 0.1. Values of -8000
// and below mute completely.
double level(INT32 v)
{
    if (v == 0)
        return 1.0;
    if (v <= -8000)
        return 0.0;
    return std::pow(10.0, v / 200.0);
}

// Gain per pass that brings a comb down by 60 dB after decaySeconds. With a 0.05 s delay and 1 s
// decay it is 10^-0.15, about 0.708, and 20 passes give 0.001. Longer delays get a smaller gain,
// so all combs fade at the same speed.
double combGain(double delaySeconds, double decaySeconds)
{
    return decaySeconds > 0.0 ? std::pow(10.0, -3.0 * delaySeconds / decaySeconds) : 0.0;
}

long samples(double rate, double seconds) { return (long)(rate * seconds + 0.5); }

// The settings that both creation and re-parameterisation apply.
void applySettings(tYQREVERB* r, const _reverb_props* p)
{
    const double R = (double)r->rate;
    r->dryLevel = level(p->dryLevel);
    r->reverbLevel = level(p->reverbLevel);
    // The factor 0.01 turns the percent gains of the pattern table into plain factors: at level 0
    // a gain of 46 counts as 0.46.
    r->earlyLevel = p->earlyLevel == -800 ? 0.0 : std::pow(10.0, p->earlyLevel / 200.0) * 0.01;
    // hcB and hcO add up to 1, so the one-pole filter leaves a constant signal unchanged. The same
    // pair also damps the feedback in runComb. With the cut off, or at a frequency not below the
    // rate, 0 and 1 make both filters pass-throughs.
    if (p->highCut && p->highCutFreq < R) {
        r->hcO = std::exp(-4.0 * kPi * p->highCutFreq / R);
        r->hcB = 1.0 - r->hcO;
    } else {
        r->hcO = 0.0;
        r->hcB = 1.0;
    }
    if (p->lowCut) {
        double t = p->lowCutFreq / R;
        t = t < 500.0 / 44100.0 ? t * 5.0 / 11.0 : t * 10.0 / 33.0;
        // Keeps the normalised frequency above zero and below half the sample rate, so the pole
        // radius stays under 1 and the filter remains stable.
        t = t < 0.0004 ? 0.0004 : t > 0.49 ? 0.49 : t;
        double rr = std::exp(-kPi * t / 0.1);
        r->lcA1 = 2.0 * rr * std::cos(2.0 * kPi * t);
        r->lcA2 = std::exp(-2.0 * kPi * t / 0.1);
        // Scales the two-pole low-pass to unity gain at 0 Hz. combInput subtracts its output, so a
        // constant input cancels out and only the higher frequencies remain.
        r->lcG = 1.0 - r->lcA1 + r->lcA2;
    }
    const double T = p->decayTime / 10.0;
    const RoomPreset& room = kRooms[p->room];
    // Relies on combCount, which build sets, so on creation this must run after build.
    for (int i = 0; i < r->combCount; ++i)
        r->combs[i].feedback = combGain(room.delays[i] / 1000.0, T);
    for (int k = 0; k < 2; ++k)
        r->twins[k].feedback = combGain(room.delays[k] / 1000.0 * kTwin[k], T);
}

bool makeComb(Comb& c, long delay)
{
    c.delay = delay < 1 ? 1 : delay;
    return c.line.alloc(c.delay);
}

// Also cleans up after a build that stopped halfway: lines not yet allocated still have a null
// start, and release skips them.
void freeAll(tYQREVERB* r)
{
    for (auto& c : r->combs)
        c.line.release();
    for (auto& c : r->twins)
        c.line.release();
    for (auto& l : r->preDelay)
        l.release();
    for (auto& l : r->early)
        l.release();
}

bool build(tYQREVERB* r, const _reverb_props* p)
{
    const double R = (double)r->rate;
    const RoomPreset& room = kRooms[p->room];
    r->combCount = room.combs;
    for (int i = 0; i < r->combCount; ++i)
        if (!makeComb(r->combs[i], samples(R, room.delays[i] / 1000.0)))
            return false;
    const int sides = r->channels == 2 ? 2 : 1;
    if (sides == 2)
        for (int k = 0; k < 2; ++k)
            if (!makeComb(r->twins[k], samples(R, room.delays[k] / 1000.0 * kTwin[k])))
                return false;
    long pre = (long)(p->preDelay * R / 1000.0);
    // A pre-delay of zero still takes one cell and so delays the tail by one sample.
    for (int s = 0; s < sides; ++s)
        if (!r->preDelay[s].alloc(pre < 1 ? 1 : pre))
            return false;

    const EarlyPreset& e = kPatterns[p->earlyPattern];
    long n[3];
    double g[2][3];
    for (int k = 0; k < 3; ++k) {
        n[k] = (long)((e.times[k] + kTapOffset[k]) * R / 1000.0);
        if (sides == 2) {
            // Linear panning: pan -72 gives P = 0.14, so a gain of 46 splits into 39.56 left and
            // 6.44 right. The two parts add up to the table gain.
            double P = (e.pans[k] + 100) * 0.005;
            g[0][k] = (1.0 - P) * e.gains[k];
            g[1][k] = P * e.gains[k];
        } else {
            g[0][k] = g[1][k] = e.gains[k];
        }
    }
    // Times and gains move together. The two swaps below only guarantee that the longest delay
    // ends up in n[2], which sizes the early lines; the order of the other two does not matter.
    auto swapTaps = [&](int a, int b) {
        if (n[a] > n[b]) {
            std::swap(n[a], n[b]);
            for (int s = 0; s < 2; ++s)
                std::swap(g[s][a], g[s][b]);
        }
    };
    swapTaps(0, 1);
    swapTaps(1, 2);
    memcpy(r->tapDelay, n, sizeof n);
    memcpy(r->tapGain, g, sizeof g);
    for (int s = 0; s < sides; ++s)
        if (!r->early[s].alloc(n[2]))
            return false;
    r->earlyWrite = 0;
    r->inputGain = 1.0;
    r->hcState = 0.0;
    r->lowCutOn = p->lowCut ? 1 : 0;
    return true;
}

// Tap k of an early line: the sample written tapDelay[k] samples ago (the
// current input when the delay rounds to 0).
double tap(const tYQREVERB* r, const Line& l, int k, double current)
{
    long d = r->tapDelay[k];
    if (d == 0)
        return current;
    long n = l.size();
    // The delay never exceeds the line length, as that is the longest tap. A delay equal to the
    // length lands on earlyWrite itself, which holds the oldest sample until process overwrites
    // it.
    long i = r->earlyWrite - d;
    while (i < 0)
        i += n;
    return l.start[i];
}

// Advances the filter states, so it must be called exactly once per frame, before the combs run.
double combInput(tYQREVERB* r, double x)
{
    double h = below(r->hcB * x + r->hcO * r->hcState);
    r->hcState = h;
    if (r->lowCutOn) {
        double m = below(r->lcA1 * r->lcM1 - r->lcA2 * r->lcM2 + r->lcG * h);
        r->lcM2 = r->lcM1;
        r->lcM1 = m;
        h -= m;
    }
    return h;
}

double runComb(Comb& c, double h, double b, double o, bool clampDamp)
{
    // Peeks at the oldest sample without moving on; the exchange below overwrites that cell and
    // steps. The comb returns the undamped y, while the damped value goes back into the line. The
    // new input is scaled by feedback too, so a feedback of 0 silences the comb entirely.
    double y = *c.line.pos;
    c.damp = b * y + o * c.damp;
    if (clampDamp)
        c.damp = below(c.damp);
    c.line.exchange((h + c.damp) * c.feedback);
    return y;
}

// frames counts sample frames, so stereo buffers hold 2 * frames interleaved values. Each frame's
// input is read before its output is written, which lets dst equal src. The result is not clipped.
template <typename T>
void process(tYQREVERB* r, T* dst, const T* src, DWORD frames)
{
    if (!r || !dst || !src || (r->channels != 1 && r->channels != 2))
        return;
    const double b = r->hcB, o = r->hcO, gain = r->inputGain, E = r->earlyLevel;
    const long earlyLen = r->early[0].size();
    for (DWORD i = 0; i < frames; ++i) {
        if (r->channels == 1) {
            double x = gain * src[i];
            double h = combInput(r, x);
            double tail = 0.0;
            for (int c = 0; c < r->combCount; ++c)
                tail += runComb(r->combs[c], h, b, o, false);
            double delayed = r->preDelay[0].exchange(tail);
            double er = 0.0;
            for (int k = 0; k < 3; ++k)
                er += tap(r, r->early[0], k, x) * r->tapGain[0][k];
            dst[i] = (T)(er * E + delayed * r->reverbLevel + r->dryLevel * x);
            // Stored only after the taps were read, because the longest tap still needs the old
            // value of this cell.
            r->early[0].start[r->earlyWrite] = x;
        } else {
            double xl = gain * src[2 * i], xr = gain * src[2 * i + 1];
            double h = combInput(r, (xl + xr) * 0.5);
            double shared = 0.0;
            // Combs from index 2 up run once and go to both sides. Only the first two differ, with
            // combs feeding the left and twins the right.
            for (int c = 2; c < r->combCount; ++c)
                shared += runComb(r->combs[c], h, b, o, false);
            double left = shared, right = shared;
            for (int k = 0; k < 2 && k < r->combCount; ++k) {
                left += runComb(r->combs[k], h, b, o, true);
                right += runComb(r->twins[k], h, b, o, true);
            }
            double dl = r->preDelay[0].exchange(left), dr = r->preDelay[1].exchange(right);
            double erl = 0.0, err = 0.0;
            for (int k = 0; k < 3; ++k) {
                // Both channels are summed before the tap gains apply, so an early reflection's
                // position comes from the pattern's pan and not from the input's.
                double both = tap(r, r->early[0], k, xl) + tap(r, r->early[1], k, xr);
                erl += both * r->tapGain[0][k];
                err += both * r->tapGain[1][k];
            }
            dst[2 * i] = (T)(erl * E + dl * r->reverbLevel + r->dryLevel * xl);
            dst[2 * i + 1] = (T)(err * E + dr * r->reverbLevel + r->dryLevel * xr);
            r->early[0].start[r->earlyWrite] = xl;
            r->early[1].start[r->earlyWrite] = xr;
        }
        if (++r->earlyWrite >= earlyLen)
            r->earlyWrite = 0;
    }
}

} // namespace

YQEXPORT HRESULT YQAPI YqReverbInit(HYQREVERB* handle, int create, const _reverb_props* p, long rate, UINT channels)
{
    if (!handle || !p)
        return E_POINTER;
    // Rooms and patterns outside the preset tables have no row to read.
    if (p->room < 0 || p->room >= YQREVERB_ROOMS || p->earlyPattern < 0 || p->earlyPattern >= YQREVERB_PATTERNS)
        return E_INVALIDARG;
    // Changes the settings of a running instance: rate and channels are ignored, and the delay
    // lines keep their length and contents, so the tail is not cut off.
    if (!create) {
        if (!*handle)
            return E_POINTER;
        applySettings(*handle, p);
        return S_OK;
    }
    *handle = nullptr;
    if (rate <= 0)
        return E_INVALIDARG;
    // Zeroed memory stands in for construction: null line pointers and silent filter states.
    tYQREVERB* r = (tYQREVERB*)calloc(1, sizeof(tYQREVERB));
    if (!r)
        return E_OUTOFMEMORY;
    r->rate = rate;
    r->channels = (int)channels;
    // The handle is still null here, so a failed creation never hands out a partly built instance.
    if (!build(r, p)) {
        freeAll(r);
        free(r);
        return E_OUTOFMEMORY;
    }
    applySettings(r, p);
    *handle = r;
    return S_OK;
}

YQEXPORT void YQAPI YqReverbClose(HYQREVERB r)
{
    if (!r)
        return;
    freeAll(r);
    free(r);
}

YQEXPORT void YQAPI YqReverbProcess(HYQREVERB r, float* dst, const float* src, DWORD frames)
{
    process(r, dst, src, frames);
}

void YQAPI YqReverbProcess(HYQREVERB r, double* dst, const double* src, DWORD frames)
{
    process(r, dst, src, frames);
}

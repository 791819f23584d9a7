// mixkernels.cpp - gain ramps, the pan matrix and the frame kernels that mix
// interleaved float stereo frames with them.
#include "talun/mixkernels.h"
#include "mixramp.h"

double MixRamp_Value(const MixRamp* ramp, LONGLONG p)
{
    const double first = ramp->first, second = ramp->second;
    const double length = (double)ramp->length;
    if (ramp->curve == 0 || ramp->length == 0)
        return second;
    if (p <= 0)
        return first;
    if (p >= (LONGLONG)ramp->length)
        return second;
    const double t = (double)p / length;
    if (ramp->curve <= -2)
        return first + (second - first) * t * t;
    if (ramp->curve >= 2)
        return second - (second - first) * (1.0 - t) * (1.0 - t);
    return first + (second - first) * t;
}

void MixPanMatrix_Make(MixPanMatrix* m, float gain, float pan)
{
    if (pan > 1.0f)
        pan = 1.0f;
    if (pan < -1.0f)
        pan = -1.0f;
    if (pan >= 0.0f) {
        m->ll = (1.0f - pan) * gain;
        m->rr = gain;
        m->lr = pan * gain;
        m->rl = 0.0f;
    } else {
        m->rr = (1.0f + pan) * gain;
        m->ll = gain;
        m->rl = -pan * gain;
        m->lr = 0.0f;
    }
}

void RampStepper::reset()
{
    v = MixRamp_Value(&ramp, p);
    if (ramp.curve == 0 || p < 0 || p >= L) {
        d1 = d2 = 0.0;
        return;
    }
    d1 = MixRamp_Value(&ramp, p + 1) - v;
    const double span = (double)ramp.second - (double)ramp.first;
    const double l2 = (double)L * (double)L;
    if (ramp.curve <= -2)
        d2 = 2.0 * span / l2;
    else if (ramp.curve >= 2)
        d2 = -2.0 * span / l2;
    else
        d2 = 0.0;
}

namespace {

// Stores or adds one frame (float products pass through unchanged: a
// float is exact in double).
template <bool Add>
inline void put(float* d, double l, double r)
{
    if (Add) {
        d[0] += (float)l;
        d[1] += (float)r;
    } else {
        d[0] = (float)l;
        d[1] = (float)r;
    }
}

template <bool Add>
void gainLoop(float* dest, const float* src, LONG frames, float g)
{
    for (LONG i = 0; i < frames; ++i, dest += 2, src += 2)
        put<Add>(dest, src[0] * g, src[1] * g);
}

template <bool Add>
void matrixLoop(float* dest, const float* src, LONG frames, MixPanMatrix m)
{
    if (m.lr == 0.0f && m.rl == 0.0f) {
        for (LONG i = 0; i < frames; ++i, dest += 2, src += 2)
            put<Add>(dest, src[0] * m.ll, src[1] * m.rr);
        return;
    }
    for (LONG i = 0; i < frames; ++i, dest += 2, src += 2) {
        const float sl = src[0], sr = src[1];
        put<Add>(dest, sl * m.ll + sr * m.rl, sl * m.lr + sr * m.rr);
    }
}

template <bool Add>
void rampLoop(float* dest, const float* src, LONG frames, RampStepper& r)
{
    for (LONG i = 0; i < frames; ++i, dest += 2, src += 2) {
        const double g = r.next();
        put<Add>(dest, src[0] * g, src[1] * g);
    }
}

// Left: the right channel's share b moves into the left, the right keeps a.
template <bool Add>
void panLeftLoop(float* dest, const float* src, LONG frames, double x, RampStepper& a, RampStepper& b)
{
    for (LONG i = 0; i < frames; ++i, dest += 2, src += 2) {
        const double ga = a.next(), gb = b.next();
        const double sl = src[0], sr = src[1];
        put<Add>(dest, sl * x + sr * gb, sr * ga);
    }
}

template <bool Add>
void panRightLoop(float* dest, const float* src, LONG frames, double x, RampStepper& a, RampStepper& b)
{
    for (LONG i = 0; i < frames; ++i, dest += 2, src += 2) {
        const double ga = a.next(), gb = b.next();
        const double sl = src[0], sr = src[1];
        put<Add>(dest, sl * ga, sl * gb + sr * x);
    }
}

// Both pan-ramp kernels: the two ramps run side by side and move on together.
void panRamps(bool left, float* dest, const float* src, LONG frames, float x, MixRamp* a, MixRamp* b, BOOL add)
{
    if (frames <= 0)
        return;
    RampStepper ra(*a), rb(*b);
    if (left && add)
        panLeftLoop<true>(dest, src, frames, x, ra, rb);
    else if (left)
        panLeftLoop<false>(dest, src, frames, x, ra, rb);
    else if (add)
        panRightLoop<true>(dest, src, frames, x, ra, rb);
    else
        panRightLoop<false>(dest, src, frames, x, ra, rb);
    a->position += frames;
    b->position += frames;
}

} // namespace

void MixKernel_Gain(float* dest, const float* src, LONG frames, float gain, BOOL add)
{
    if (add)
        gainLoop<true>(dest, src, frames, gain);
    else
        gainLoop<false>(dest, src, frames, gain);
}

void MixKernel_Matrix(float* dest, const float* src, LONG frames, const MixPanMatrix* matrix, BOOL add)
{
    if (add)
        matrixLoop<true>(dest, src, frames, *matrix);
    else
        matrixLoop<false>(dest, src, frames, *matrix);
}

void MixKernel_Ramp(float* dest, const float* src, LONG frames, MixRamp* ramp, BOOL add)
{
    if (frames <= 0)
        return;
    RampStepper r(*ramp);
    if (add)
        rampLoop<true>(dest, src, frames, r);
    else
        rampLoop<false>(dest, src, frames, r);
    ramp->position += frames;
}

void MixKernel_PanRampLeft(float* dest, const float* src, LONG frames, float x, MixRamp* a, MixRamp* b, BOOL add)
{
    panRamps(true, dest, src, frames, x, a, b, add);
}

void MixKernel_PanRampRight(float* dest, const float* src, LONG frames, float x, MixRamp* a, MixRamp* b, BOOL add)
{
    panRamps(false, dest, src, frames, x, a, b, add);
}

// mixkernels.cpp - gain ramps, the pan matrix, the plain frame kernels that
// mix interleaved float stereo frames with them and the choice between the
// plain and the SSE2 kernels.
#include "talun/mixkernels.h"
#include "mixframes.h"
#include "talunk.h"

// Computes gain ramps and pan matrices and passes the mixing calls to the kernel set chosen for
// the processor. MixRamp_Value is the reference for a ramp's shape: for a ramp from 0 to 1,
// halfway gives 0.25 with curve -2, 0.5 with curve 1 and 0.75 with curve 2. RampStepper::reset
// takes its starting value and differences from it, so the two must change together.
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

// The side panned away from fades and its lost share moves to the other channel. Gain 1 and pan
// -0.25 give rr 0.75, rl 0.25 and ll 1.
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
    // Outside the ramp, or with curve 0, the value is flat and both differences are zero.
    if (ramp.curve == 0 || p < 0 || p >= L) {
        d1 = d2 = 0.0;
        return;
    }
    d1 = MixRamp_Value(&ramp, p + 1) - v;
    // A quadratic has a constant second difference. From 0 to 1 over 10 frames with curve -2,
    // position 3 gives v 0.09, d1 0.07 and d2 0.02.
    const double span = (double)ramp.second - (double)ramp.first;
    const double l2 = (double)L * (double)L;
    if (ramp.curve <= -2)
        d2 = 2.0 * span / l2;
    else if (ramp.curve >= 2)
        d2 = -2.0 * span / l2;
    else
        d2 = 0.0;
}

namespace playback {

const FrameKernels kPlain = KernelSet<PlainLoops>::table();

const FrameKernels& forLevel(int level)
{
    return level >= 2 ? kSse2 : kPlain;
}

const FrameKernels& current()
{
    static const FrameKernels& kernels = forLevel((int)(YqGetCPUSupport(15) & 7));
    return kernels;
}

} // namespace playback

void MixKernel_Gain(float* dest, const float* src, LONG frames, float gain, BOOL add)
{
    playback::current().gain(dest, src, frames, gain, add);
}

void MixKernel_Matrix(float* dest, const float* src, LONG frames, const MixPanMatrix* matrix, BOOL add)
{
    playback::current().matrix(dest, src, frames, matrix, add);
}

// Moves ramp->position on by the frames done, so the next block can continue with the same record.
void MixKernel_Ramp(float* dest, const float* src, LONG frames, MixRamp* ramp, BOOL add)
{
    playback::current().ramp(dest, src, frames, ramp, add);
}

void MixKernel_PanRampLeft(float* dest, const float* src, LONG frames, float x, MixRamp* a, MixRamp* b, BOOL add)
{
    playback::current().panRampLeft(dest, src, frames, x, a, b, add);
}

void MixKernel_PanRampRight(float* dest, const float* src, LONG frames, float x, MixRamp* a, MixRamp* b, BOOL add)
{
    playback::current().panRampRight(dest, src, frames, x, a, b, add);
}

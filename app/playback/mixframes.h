// mixframes.h - the frame kernels under the track mixing routines, in two
// sets with the same signatures: the plain loops, which are the reference,
// and SSE2 loops that give the same bits.  The routines of mixkernels.h
// call the set the kernel's processor level picks, chosen once.
//
// Every loop forms its products exactly as the plain one does: the static
// gains and the pan matrix in float, the ramps in double rounded to float,
// and an add mode adds the rounded float to the destination.  Loads of a
// step precede its stores, so src and dest may be the same buffer.
#pragma once
#include "talun/mixkernels.h"
#include "mixramp.h"

namespace playback {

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

// The plain loops; PlainLoops<true> adds, PlainLoops<false> stores.
template <bool Add>
struct PlainLoops {
    static void gain(float* dest, const float* src, LONG frames, float g)
    {
        for (LONG i = 0; i < frames; ++i, dest += 2, src += 2)
            put<Add>(dest, src[0] * g, src[1] * g);
    }

    static void matrix(float* dest, const float* src, LONG frames, MixPanMatrix m)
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

    static void ramp(float* dest, const float* src, LONG frames, RampStepper& r)
    {
        for (LONG i = 0; i < frames; ++i, dest += 2, src += 2) {
            const double g = r.next();
            put<Add>(dest, src[0] * g, src[1] * g);
        }
    }

    // Left: the right channel's share b moves into the left, the right keeps a.
    static void panLeft(float* dest, const float* src, LONG frames, double x, RampStepper& a, RampStepper& b)
    {
        for (LONG i = 0; i < frames; ++i, dest += 2, src += 2) {
            const double ga = a.next(), gb = b.next();
            const double sl = src[0], sr = src[1];
            put<Add>(dest, sl * x + sr * gb, sr * ga);
        }
    }

    static void panRight(float* dest, const float* src, LONG frames, double x, RampStepper& a, RampStepper& b)
    {
        for (LONG i = 0; i < frames; ++i, dest += 2, src += 2) {
            const double ga = a.next(), gb = b.next();
            const double sl = src[0], sr = src[1];
            put<Add>(dest, sl * ga, sl * gb + sr * x);
        }
    }

    // The sources one after another, each over every frame: the first
    // stored or added, the later ones added.
    static void gains(float* dest, const float* const* src, const float* g, int sources, LONG frames)
    {
        for (int k = 0; k < sources; ++k) {
            if (k == 0)
                PlainLoops<Add>::gain(dest, src[0], frames, g[0]);
            else
                PlainLoops<true>::gain(dest, src[k], frames, g[k]);
        }
    }
};

// Sources of one call of the gains kernel at most.
constexpr int kMaxGainSources = 8;

// One set of frame kernels, with the signatures and the duties of the
// MixKernel_ routines of the same names (the ramp kernels advance the
// ramps' positions).
struct FrameKernels {
    void (*gain)(float* dest, const float* src, LONG frames, float gain, BOOL add);
    void (*matrix)(float* dest, const float* src, LONG frames, const MixPanMatrix* matrix, BOOL add);
    void (*ramp)(float* dest, const float* src, LONG frames, MixRamp* ramp, BOOL add);
    void (*panRampLeft)(float* dest, const float* src, LONG frames, float x, MixRamp* a, MixRamp* b, BOOL add);
    void (*panRampRight)(float* dest, const float* src, LONG frames, float x, MixRamp* a, MixRamp* b, BOOL add);
    // Several sources, each times its gain, into dest in their order, the
    // first stored (add 0) or added and the later ones added: the frames of
    // gain() called once per source, every frame read and written once.
    // 1 to kMaxGainSources sources, none of them overlapping dest.
    void (*gains)(float* dest, const float* const* src, const float* g, int sources, LONG frames, BOOL add);
};

// The kernels of a family of loops: Loops<Add> has gain, matrix, ramp,
// panLeft and panRight with the arguments of the plain loops above.  The ramp
// kernels step their ramps from the records and move the records on.
template <template <bool> class Loops>
struct KernelSet {
    static void gain(float* dest, const float* src, LONG frames, float g, BOOL add)
    {
        if (add)
            Loops<true>::gain(dest, src, frames, g);
        else
            Loops<false>::gain(dest, src, frames, g);
    }
    static void matrix(float* dest, const float* src, LONG frames, const MixPanMatrix* m, BOOL add)
    {
        if (add)
            Loops<true>::matrix(dest, src, frames, *m);
        else
            Loops<false>::matrix(dest, src, frames, *m);
    }
    static void ramp(float* dest, const float* src, LONG frames, MixRamp* ramp, BOOL add)
    {
        if (frames <= 0)
            return;
        RampStepper r(*ramp);
        if (add)
            Loops<true>::ramp(dest, src, frames, r);
        else
            Loops<false>::ramp(dest, src, frames, r);
        ramp->position += frames;
    }
    // Both pan-ramp kernels: the two ramps run side by side and move on together.
    template <bool Left>
    static void panRamp(float* dest, const float* src, LONG frames, float x, MixRamp* a, MixRamp* b, BOOL add)
    {
        if (frames <= 0)
            return;
        RampStepper ra(*a), rb(*b);
        if (add)
            (Left ? Loops<true>::panLeft : Loops<true>::panRight)(dest, src, frames, x, ra, rb);
        else
            (Left ? Loops<false>::panLeft : Loops<false>::panRight)(dest, src, frames, x, ra, rb);
        a->position += frames;
        b->position += frames;
    }
    static void gains(float* dest, const float* const* src, const float* g, int sources, LONG frames, BOOL add)
    {
        if (add)
            Loops<true>::gains(dest, src, g, sources, frames);
        else
            Loops<false>::gains(dest, src, g, sources, frames);
    }
    static constexpr FrameKernels table() { return {gain, matrix, ramp, panRamp<true>, panRamp<false>, gains}; }
};

extern const FrameKernels kPlain;
extern const FrameKernels kSse2;

// The set for a processor level: the plain loops below level 2, the SSE2
// loops from level 2 on.
const FrameKernels& forLevel(int level);

// The set of this processor (the kernel's processor level), read once.
const FrameKernels& current();

} // namespace playback

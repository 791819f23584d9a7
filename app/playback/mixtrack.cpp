// mixtrack.cpp - the per-block routines that put one track's block into a
// mixer buffer: static gain, static pan, one or two gain envelopes and the
// pan envelope, in the combinations the render callback chooses between.
#include <string.h>
#include "talun/mixkernels.h"

namespace {

// The frames of the block available at the position (at most wanted), and
// the block's first source frame (null for a block of silence).  0 when
// the request cannot be served.
LONG blockFrames(const WAVEFORMATEX* format, const MixTrackBlock* block, LONGLONG position,
                 LONG wanted, const float** src)
{
    *src = nullptr;
    if (!format || format->nChannels != 2 || format->wBitsPerSample != 32 || !block || wanted <= 0)
        return 0;
    const LONGLONG at = position - block->start;
    if (at < 0 || at >= block->frames)
        return 0;
    const LONGLONG left = block->frames - at;
    if (block->buffer)
        *src = block->buffer + at * 2;
    return (LONG)(left < wanted ? left : wanted);
}

LONG limitTo(LONG n, LONGLONG framesLeft)
{
    return framesLeft < n ? (LONG)framesLeft : n;
}

// Everything a routine needs once the block was checked.
struct Request {
    LONG         frames;      // 0: nothing to do
    const float* src;         // null: silence already handled
    float*       dest;
    LONGLONG     timeline;    // timeline frame for the envelopes
    DWORD        rate;
};

Request begin(const WAVEFORMATEX* format, float* dest, LONG destFrame, const MixTrackBlock* block,
              LONGLONG position, LONGLONG offset, LONG frames, BOOL add)
{
    Request r;
    r.frames = blockFrames(format, block, position, frames, &r.src);
    r.dest = dest ? dest + (LONGLONG)destFrame * 2 : nullptr;
    r.timeline = position - offset;
    r.rate = format ? format->nSamplesPerSec : 0;
    if (!r.dest)
        r.frames = 0;
    if (r.frames > 0 && !r.src && !add)
        memset(r.dest, 0, (size_t)r.frames * 2 * sizeof(float));
    return r;
}

// What a routine applies, in this order: the static pan matrix, the first
// and the second gain envelope, the pan envelope.  The static gain goes
// into the first gain envelope where there is one, else into the pan; a
// routine with none of them applies the plain gain.  Every stage but the
// last writes the scratch buffer; the last stores or adds into dest.
enum : unsigned { kStaticPan = 1, kEnvelope1 = 2, kEnvelope2 = 4, kPanEnvelope = 8 };

LONG mixTrack(unsigned kind, MIXTRACK_ARGS)
{
    const Request r = begin(format, dest, destFrame, block, position, offset, frames, add);
    if (!r.src)
        return r.frames;
    LONG n = r.frames;
    MixRamp first, second;
    if (kind & kEnvelope1)
        n = limitTo(n, MixEnvelope_GainRamp(envelope1, r.rate, r.timeline, gain, &first));
    if (kind & kEnvelope2)
        n = limitTo(n, MixEnvelope_GainRamp(envelope2, r.rate, r.timeline, 1.0f, &second));
    const float panGain = (kind & kEnvelope1) ? 1.0f : gain;

    int stages = 0;
    for (unsigned bit = kStaticPan; bit <= kPanEnvelope; bit <<= 1)
        stages += (kind & bit) ? 1 : 0;
    if (stages == 0) {
        MixKernel_Gain(r.dest, r.src, n, gain, add);
        return n;
    }
    const float* in = r.src;
    float* out = nullptr;
    BOOL mode = FALSE;
    auto next = [&] {
        const bool last = --stages == 0;
        out = last ? r.dest : scratch;
        mode = last ? add : FALSE;
    };
    if (kind & kStaticPan) {
        MixPanMatrix m;
        MixPanMatrix_Make(&m, panGain, pan);
        next();
        MixKernel_Matrix(out, in, n, &m, mode);
        in = out;
    }
    if (kind & kEnvelope1) {
        next();
        MixKernel_Ramp(out, in, n, &first, mode);
        in = out;
    }
    if (kind & kEnvelope2) {
        next();
        MixKernel_Ramp(out, in, n, &second, mode);
        in = out;
    }
    if (kind & kPanEnvelope) {
        next();
        n = MixKernel_PanEnvelope(out, in, n, panEnvelope, r.rate, r.timeline, panGain, pan, mode);
    }
    return n;
}

} // namespace

#define MIXTRACK_PASS format, dest, destFrame, scratch, block, position, offset, frames, gain, pan, \
    envelope1, envelope2, panEnvelope, add

LONG MixTrack_Gain(MIXTRACK_ARGS) { return mixTrack(0, MIXTRACK_PASS); }
LONG MixTrack_GainPan(MIXTRACK_ARGS) { return mixTrack(kStaticPan, MIXTRACK_PASS); }
LONG MixTrack_Env(MIXTRACK_ARGS) { return mixTrack(kEnvelope1, MIXTRACK_PASS); }
LONG MixTrack_EnvPan(MIXTRACK_ARGS) { return mixTrack(kStaticPan | kEnvelope1, MIXTRACK_PASS); }
LONG MixTrack_Env2(MIXTRACK_ARGS) { return mixTrack(kEnvelope1 | kEnvelope2, MIXTRACK_PASS); }
LONG MixTrack_Env2Pan(MIXTRACK_ARGS) { return mixTrack(kStaticPan | kEnvelope1 | kEnvelope2, MIXTRACK_PASS); }
LONG MixTrack_PanEnv(MIXTRACK_ARGS) { return mixTrack(kPanEnvelope, MIXTRACK_PASS); }
LONG MixTrack_EnvPanEnv(MIXTRACK_ARGS) { return mixTrack(kEnvelope1 | kPanEnvelope, MIXTRACK_PASS); }
LONG MixTrack_Env2PanEnv(MIXTRACK_ARGS)
{
    return mixTrack(kEnvelope1 | kEnvelope2 | kPanEnvelope, MIXTRACK_PASS);
}

/* talun/mixkernels.h - the track mixing kernels: one track's rendered block
 * put into a bus or assignable-effect buffer with the track's gain, pan and
 * envelopes, and the gain ramps that fades and crossfades use inside blocks.
 *
 * Every buffer is interleaved 32-bit float stereo.  Ramps are evaluated
 * incrementally per frame in double precision.  Nothing here allocates or
 * locks: the routines run on the engine's render threads (app/threads.md) for every buffer and
 * every track, and read the envelopes they are given without a lock (the
 * caller holds the project lock in shared mode around the mix).
 */
#ifndef TALUN_MIXKERNELS_H
#define TALUN_MIXKERNELS_H

#include "talun/records.h"

/* A gain ramp: curve code, first and second value, the position within the
 * ramp and its length in frames.
 *   0            the second value, constant
 *   -1, 1        linear from the first value at 0 to the second at length
 *   -2 and below first + (second - first) * (p / length)^2   (starts flat)
 *   2 and above  second - (second - first) * ((length - p) / length)^2
 *                                                            (ends flat)
 * A ramp of length 0 holds the second value. */
typedef struct MixRamp {
    LONG     curve;
    float    first;
    float    second;
    LONGLONG position;
    DWORD    length;
} MixRamp;

/* The four gains of a stereo pan: left to left, right to right, left to
 * right, right to left. */
typedef struct MixPanMatrix {
    float ll;
    float rr;
    float lr;
    float rl;
} MixPanMatrix;

/* What the mixing routines read of a track's rendered block: its buffer
 * (null for a block of silence), its first frame on the play position's
 * scale and the frames rendered into it. */
typedef struct MixTrackBlock {
    float*   buffer;
    LONGLONG start;
    LONG     frames;
} MixTrackBlock;

#ifdef __cplusplus
extern "C" {
#endif

/* The ramp's value at position p, from its closed form. */
double MixRamp_Value(const MixRamp* ramp, LONGLONG p);

/* The pan matrix of gain g and pan p (clamped to -1..1): a positive pan
 * moves part of the left channel into the right, a negative one part of the
 * right into the left; the channel the pan moves towards keeps full gain. */
void MixPanMatrix_Make(MixPanMatrix* matrix, float gain, float pan);

/* Frame kernels: frames of src (L, R) stored (add 0) or added (add 1) into
 * dest.  src and dest may be the same buffer.  The ramp kernels advance the
 * ramps' positions by the frames done. */
void MixKernel_Gain(float* dest, const float* src, LONG frames, float gain, BOOL add);
/* L*ll + R*rl, L*lr + R*rr; only the direct gains when both cross gains are 0. */
void MixKernel_Matrix(float* dest, const float* src, LONG frames, const MixPanMatrix* matrix, BOOL add);
void MixKernel_Ramp(float* dest, const float* src, LONG frames, MixRamp* ramp, BOOL add);
/* left: L*x + R*b(t); right: R*a(t). */
void MixKernel_PanRampLeft(float* dest, const float* src, LONG frames, float x,
                           MixRamp* a, MixRamp* b, BOOL add);
/* left: L*a(t); right: L*b(t) + R*x. */
void MixKernel_PanRampRight(float* dest, const float* src, LONG frames, float x,
                            MixRamp* a, MixRamp* b, BOOL add);

/* The frame of an envelope point's time at the rate: time * 1e-7 * rate + 0.5,
 * truncated. */
LONGLONG MixEnvelope_PointFrame(LONGLONG time, DWORD rate);
/* The envelope's gain ramp for the timeline frame, scaled by gain, and the
 * frames up to the end of the segment in force (a large count where the value
 * stays constant).  A null or empty envelope is the constant gain. */
LONGLONG MixEnvelope_GainRamp(const tENVELOPE* envelope, DWORD rate, LONGLONG frame,
                              float gain, MixRamp* ramp);

/* Pans src by the pan envelope (stored with the opposite sign) around the
 * static pan, with gain x, from the timeline frame on.  Returns the frames
 * done: at most frames, never past the envelope segment's end and never
 * across a change of the pan's sign. */
LONG MixKernel_PanEnvelope(float* dest, const float* src, LONG frames, const tENVELOPE* panEnvelope,
                           DWORD rate, LONGLONG frame, float x, float staticPan, BOOL add);

/* The per-block routines.  Each one puts frames of the track's block at
 * play position `position` into dest from frame destFrame on (the timeline
 * frame for envelopes is position - offset), with the track's static gain,
 * and, where the routine uses them, its static pan, its one or two gain
 * envelopes and its pan envelope; scratch holds at least `frames` frames.
 * add 0 stores, 1 adds.  They return the frames done, which may be fewer
 * than wanted: never more than remain in the block, nor past the end of an
 * envelope segment in force; 0 when the position is outside the block or the
 * format is not stereo float.  A block without buffer is silence: nothing
 * is added, and in store mode the frames are filled with zeros. */
#define MIXTRACK_ARGS const WAVEFORMATEX* format, float* dest, LONG destFrame, float* scratch, \
    const MixTrackBlock* block, LONGLONG position, LONGLONG offset, LONG frames, float gain, \
    float pan, const tENVELOPE* envelope1, const tENVELOPE* envelope2, \
    const tENVELOPE* panEnvelope, BOOL add
typedef LONG (*MIXTRACKPROC)(MIXTRACK_ARGS);

LONG MixTrack_Gain(MIXTRACK_ARGS);
LONG MixTrack_GainPan(MIXTRACK_ARGS);
LONG MixTrack_Env(MIXTRACK_ARGS);
LONG MixTrack_EnvPan(MIXTRACK_ARGS);
LONG MixTrack_Env2(MIXTRACK_ARGS);
LONG MixTrack_Env2Pan(MIXTRACK_ARGS);
LONG MixTrack_PanEnv(MIXTRACK_ARGS);
LONG MixTrack_EnvPanEnv(MIXTRACK_ARGS);
LONG MixTrack_Env2PanEnv(MIXTRACK_ARGS);

#ifdef __cplusplus
}
#endif

#endif

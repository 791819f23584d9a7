// mixenvelope.cpp - envelopes read as gain ramps, and the pan-envelope
// kernel that pans a track's frames along its pan envelope.
#include <math.h>
#include "talun/mixkernels.h"

namespace {

// Frames to report where an envelope's value no longer changes.
const LONGLONG kConstantFrames = 0x7FFFFFFF;

// The segment in force at a frame: point i to point i + 1, or a constant.
struct Segment {
    bool     constant;
    float    first, second;   // point values (second alone when constant)
    LONG     curve;
    LONGLONG position;        // frame - start of the segment
    LONGLONG length;
    LONGLONG framesLeft;      // up to the segment's end
};

// False for a null envelope or one without points.
bool findSegment(const tENVELOPE* env, DWORD rate, LONGLONG frame, Segment* s)
{
    if (!env || !env->points || env->points->count <= 0)
        return false;
    const LONG count = env->points->count;
    const tENVPOINT* pts = (const tENVPOINT*)env->points->storage;
    // The first i with frame below the frame of point i + 1.
    LONG lo = 1, hi = count;
    while (lo < hi) {
        const LONG mid = lo + (hi - lo) / 2;
        if (frame < MixEnvelope_PointFrame(pts[mid].time, rate))
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo >= count) {
        s->constant = true;
        s->first = s->second = pts[count - 1].value;
        s->curve = 0;
        s->position = s->length = 0;
        s->framesLeft = kConstantFrames;
        return true;
    }
    const LONG i = lo - 1;
    const LONGLONG start = MixEnvelope_PointFrame(pts[i].time, rate);
    const LONGLONG end = MixEnvelope_PointFrame(pts[lo].time, rate);
    s->constant = false;
    s->first = pts[i].value;
    s->second = pts[lo].value;
    s->curve = pts[i].curve;
    s->position = frame - start;
    s->length = end - start;
    s->framesLeft = end - frame;
    return true;
}

float clampPan(double p)
{
    return (float)(p > 1.0 ? 1.0 : p < -1.0 ? -1.0 : p);
}

MixRamp makeRamp(LONG curve, double first, double second, LONGLONG position, LONGLONG length)
{
    MixRamp r;
    r.curve = curve;
    r.first = (float)first;
    r.second = (float)second;
    r.position = position;
    r.length = (DWORD)length;
    return r;
}

// The relative position (0..length) where a pan from w to v along the
// curve passes 0; w and v have opposite signs.
double zeroCrossing(LONG curve, double w, double v, double length)
{
    double t;
    if (curve <= -2)
        t = sqrt(w / (w - v));
    else if (curve >= 2)
        t = 1.0 - sqrt(v / (v - w));
    else
        t = w / (w - v);
    return t * length;
}

void constantPan(float* dest, const float* src, LONG frames, float x, float pan, BOOL add)
{
    if (pan != 0.0f) {
        MixPanMatrix m;
        MixPanMatrix_Make(&m, x, pan);
        MixKernel_Matrix(dest, src, frames, &m, add);
    } else {
        MixKernel_Gain(dest, src, frames, x, add);
    }
}

} // namespace

LONGLONG MixEnvelope_PointFrame(LONGLONG time, DWORD rate)
{
    return (LONGLONG)((double)time * 1e-7 * (double)rate + 0.5);
}

LONGLONG MixEnvelope_GainRamp(const tENVELOPE* envelope, DWORD rate, LONGLONG frame, float gain, MixRamp* ramp)
{
    Segment s;
    if (!findSegment(envelope, rate, frame, &s)) {
        *ramp = makeRamp(0, gain, gain, 0, 0);
        return kConstantFrames;
    }
    if (s.constant) {
        *ramp = makeRamp(0, (double)gain * s.second, (double)gain * s.second, 0, 0);
        return s.framesLeft;
    }
    *ramp = makeRamp(s.curve, (double)gain * s.first, (double)gain * s.second, s.position, s.length);
    return s.framesLeft;
}

LONG MixKernel_PanEnvelope(float* dest, const float* src, LONG frames, const tENVELOPE* panEnvelope,
                           DWORD rate, LONGLONG frame, float x, float staticPan, BOOL add)
{
    if (frames <= 0)
        return 0;
    Segment s;
    if (!findSegment(panEnvelope, rate, frame, &s)) {
        constantPan(dest, src, frames, x, clampPan(staticPan), add);
        return frames;
    }
    LONG n = (LONG)(s.framesLeft < frames ? s.framesLeft : frames);
    const double w = clampPan(-(double)s.first + staticPan);
    const double v = clampPan(-(double)s.second + staticPan);
    if (s.constant || w == v || s.curve == 0) {
        // Curve 0 holds the end's pan over the whole segment.
        constantPan(dest, src, n, x, (float)(s.constant ? w : v), add);
        return n;
    }
    const MixRamp panRamp = makeRamp(s.curve, w, v, s.position, s.length);
    const double pan0 = MixRamp_Value(&panRamp, s.position);
    // At a pan of 0 both kernels agree; the side is the one the pan moves to.
    const bool right = pan0 > 0.0 || (pan0 == 0.0 && v >= 0.0);
    if ((w > 0.0 && v < 0.0) || (w < 0.0 && v > 0.0)) {
        // One call never spans both signs: stop where the pan passes 0.
        const double c = zeroCrossing(s.curve, w, v, (double)s.length);
        LONGLONG limit = 0x7FFFFFFFFFFFFFFFLL;
        if (right && w > 0.0)
            limit = (LONGLONG)floor(c) + 1;   // frames with a pan of 0 or above
        else if (!right && w < 0.0)
            limit = (LONGLONG)ceil(c);        // frames with a pan below 0
        if (limit <= s.position)
            limit = s.position + 1;
        if (limit - s.position < n)
            n = (LONG)(limit - s.position);
    }
    const double xd = x;
    MixRamp a, b;
    if (right) {
        a = makeRamp(s.curve, xd * (1.0 - w), xd * (1.0 - v), s.position, s.length);
        b = makeRamp(s.curve, xd * w, xd * v, s.position, s.length);
        MixKernel_PanRampRight(dest, src, n, x, &a, &b, add);
    } else {
        a = makeRamp(s.curve, xd * (w + 1.0), xd * (v + 1.0), s.position, s.length);
        b = makeRamp(s.curve, -xd * w, -xd * v, s.position, s.length);
        MixKernel_PanRampLeft(dest, src, n, x, &a, &b, add);
    }
    return n;
}

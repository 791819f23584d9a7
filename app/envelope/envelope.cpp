// envelope.cpp - one envelope: its record and point list, its values along
// time, and the binding of an effect-parameter envelope to the keyframes of
// its video effect.
#include <stdlib.h>
#include <string.h>
#include "talun/envelope.h"
#include "talun/viewservices.h"
#include "envelopeinternal.h"

using namespace envelope;

namespace {

// Room the point list grows by.
const LONG kPointGrowth = 8;

// Envelope_Create receives its range and default as raw 32-bit words holding float bit patterns.
// Copying the bytes keeps the pattern, where a cast would convert the integer's value.
float wordFloat(DWORD word)
{
    float f;
    memcpy(&f, &word, sizeof(f));
    return f;
}

// Interpolation runs in extended precision on the integer times.
long double segmentValue(const tENVPOINT* p, LONGLONG t, LONGLONG t1)
{
    const long double m = (long double)(t - p[0].time);
    const long double d = (long double)(t1 - p[0].time);
    return shapeValue(p[0].curve, p[0].value, p[1].value, m, d, d * d);
}

}  // namespace

namespace envelope {

// Takes the squared length dd apart from d so that a caller can replace a zero square. With a = 0,
// b = 1, m = 1 and d = 4, slow gives 1/16 = 0.0625, linear 0.25 and fast 1 - 9/16 = 0.4375. Any
// curve word other than 2 and -2 is linear.
long double shapeValue(LONG curve, long double a, long double b, long double m, long double d, long double dd)
{
    switch (curve) {
    case -2:  // slow: starts flat and ends steep
        return a + (b - a) * m * m / dd;
    case 2:   // fast: starts steep and ends flat
        return b - (b - a) * (d - m) * (d - m) / dd;
    default:
        return a + (b - a) * m / d;
    }
}

}  // namespace envelope

// On failure *out stays null and everything allocated here is released. On success the caller owns
// the envelope, which is in no set yet and bound to no effect.
HRESULT Envelope_Create(tENVELOPE** out, DWORD word1, DWORD word2, DWORD word3, LONG key, LONG count,
                        const tENVPOINT* points)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    // Zeroed memory matters: the cleanup below tests points for null, and a null effect keeps the
    // envelope unbound.
    tENVELOPE* e = static_cast<tENVELOPE*>(calloc(1, sizeof(tENVELOPE)));
    if (!e)
        return E_OUTOFMEMORY;
    e->tag = YQTAG_ENVELOPE;
    e->envType = kOrdinaryType;
    e->key = key;
    e->minValue = wordFloat(word1);
    e->maxValue = wordFloat(word2);
    e->defaultValue = wordFloat(word3);
    const bool given = points && count > 0;
    HRESULT hr = YqList_CreateExZ(&e->points, sizeof(tENVPOINT), given ? count : 1, kPointGrowth,
                                  YQLIST_OPT_FREETHREADED | YQLIST_OPT_FIXEDSIZE, nullptr, nullptr, nullptr);
    if (SUCCEEDED(hr)) {
        // Without given points the envelope still gets one, at time 0 with the default value, so
        // it evaluates to its default at every time.
        const tENVPOINT reset = {0, e->defaultValue, 1};
        hr = given ? YqList_InsertList(e->points, -1, points, count) : YqList_InsertList(e->points, -1, &reset, 1);
    }
    if (FAILED(hr)) {
        if (e->points)
            YqList_Destroy(e->points);
        free(e);
        return hr;
    }
    *out = e;
    return S_OK;
}

// Does not take the envelope out of its set; the caller must drop that list entry itself.
void Envelope_Free(tENVELOPE* envelope)
{
    if (!envelope)
        return;
    // Keyframes go first, because they are found through the times in the point list.
    if (boundToEffect(envelope))
        Envelope_DeleteEffectKeyframes(envelope, 0, -1);
    if (envelope->points)
        YqList_Destroy(envelope->points);
    free(envelope);
}

// The set takes the envelope over only on S_OK. A key already present gives 1, which SUCCEEDED
// accepts, so callers compare with S_OK and otherwise still own the envelope.
HRESULT Envelope_AddToSet(tENVELOPESET* set, tENVELOPE* envelope, LONG index)
{
    if (!set || !envelope)
        return E_POINTER;
    if (!set->envelopes) {
        HRESULT hr = YqList_CreateExZ(&set->envelopes, sizeof(void*), 10, 4, YQLIST_OPT_FREETHREADED, nullptr,
                                      nullptr, nullptr);
        if (FAILED(hr))
            return hr;
    }
    if (EnvelopeSet_Find(set, envelope->key))
        return 1;
    envelope->set = set;
    HRESULT hr = YqList_InsertList(set->envelopes, index, &envelope, 1);
    if (FAILED(hr)) {
        envelope->set = nullptr;
        // A list that holds nothing after the failed insert is dropped, returning the set to its
        // state without a list.
        if (set->envelopes->count == 0) {
            YqList_Destroy(set->envelopes);
            set->envelopes = nullptr;
        }
    }
    return hr;
}

// The result is not clamped to the envelope's range, unlike Envelope_ValueInSegment. A negative
// limit means none.
float Envelope_ValueAt(const tENVELOPE* envelope, NANOTIME time, NANOTIME limit)
{
    const LONG n = pointCount(envelope);
    if (n == 0)
        return envelope ? envelope->defaultValue : 0.0f;
    const tENVPOINT* p = points(envelope);
    // The first point later than the time: points are in time order.
    LONG lo = 0, hi = n;
    // Equal times count as not later, so the last of several points at one time wins: with times
    // 0, 10, 10, 20 and time 10, lo ends at 3 and the segment starts at point 2.
    while (lo < hi) {
        const LONG mid = lo + (hi - lo) / 2;
        if (p[mid].time > time)
            hi = mid;
        else
            lo = mid + 1;
    }
    if (lo == 0)
        return p[0].value;  // before the first point its value holds
    if (lo == n)
        return p[n - 1].value;
    const tENVPOINT* s = p + lo - 1;
    LONGLONG t1 = s[1].time;
    if (s[0].time == t1)
        return s[0].value;
    // The limit shortens the segment, so its end value is reached sooner: for 0 to 100 with limit
    // 50, time 25 is halfway.
    if (limit >= 0 && t1 > limit)
        t1 = limit;
    // A limit at or before the segment's start leaves nothing to interpolate.
    if (t1 <= s[0].time)
        return s[0].value;
    return (float)segmentValue(s, time, t1);
}

// The caller picks the segment, so time may lie outside it; the final clamp bounds what
// extrapolation gives.
float Envelope_ValueInSegment(const tENVELOPE* envelope, LONG index, NANOTIME time)
{
    const LONG n = pointCount(envelope);
    if (!envelope)
        return 0.0f;
    if (index < 0 || index >= n)
        return envelope->defaultValue;
    const tENVPOINT* s = points(envelope) + index;
    long double v;
    if (index == n - 1) {
        v = s[0].value;
    } else {
        const long double m = (long double)(time - s[0].time);
        const long double d = (long double)(s[1].time - s[0].time);
        const bool shaped = s[0].curve == 2 || s[0].curve == -2;
        // Linear shapes divide by d, so zero length is caught here. Slow and fast divide only by
        // the square, which is raised to 1 instead.
        if (!shaped && d == 0)
            v = s[0].value;
        else
            v = shapeValue(s[0].curve, s[0].value, s[1].value, m, d, d * d < 1 ? 1 : d * d);
    }
    if (v < envelope->minValue)
        v = envelope->minValue;
    if (v > envelope->maxValue)
        v = envelope->maxValue;
    return (float)v;
}

// Leaves one point at time 0. For a bound envelope its keyframe is made anew, which also sets that
// point's value and curve to 0.
HRESULT Envelope_Reset(tENVELOPE* envelope)
{
    if (!envelope || !envelope->points)
        return E_POINTER;
    if (boundToEffect(envelope))
        Envelope_DeleteEffectKeyframes(envelope, 0, -1);
    tENVPOINT reset = {0, envelope->defaultValue, 1};
    HRESULT hr = YqList_DeleteList(envelope->points, 0, -1, FALSE);
    if (SUCCEEDED(hr))
        hr = YqList_InsertList(envelope->points, -1, &reset, 1);
    if (SUCCEEDED(hr) && boundToEffect(envelope))
        Envelope_InsertEffectKeyframe(envelope, points(envelope));
    return hr;
}

tENVELOPE* Envelope_BindEffect(tENVELOPE* envelope, void* effect, DWORD param, DWORD type)
{
    envelope->effect = effect;
    envelope->effectParam = param;
    envelope->envType = type;
    return envelope;
}

// Writes to the point passed in, so callers hand over the one stored in the list, not a local
// copy.
LONG Envelope_InsertEffectKeyframe(tENVELOPE* envelope, tENVPOINT* point)
{
    const LONG index = VideoFx_InsertKeyframe(point->time, envelope->effect, envelope->set, FALSE, TRUE, FALSE, FALSE);
    point->value = 0.0f;
    point->curve = 0;
    return index;
}

// Removes keyframes only; the points stay, with curve 0, for the caller to delete. A negative
// count means through the last point.
void Envelope_DeleteEffectKeyframes(tENVELOPE* envelope, LONG first, LONG count)
{
    const LONG n = pointCount(envelope);
    if (first < 0 || first >= n)
        return;
    // Comparing with n - first avoids overflow in first + count: of 5 points, first 3 and count 4
    // end at 5.
    const LONG end = count < 0 || count > n - first ? n : first + count;
    tENVPOINT* p = points(envelope);
    for (LONG i = first; i < end; ++i) {
        VideoFx_DeleteKeyframe(p[i].time, envelope->effect, envelope->set, FALSE, TRUE, FALSE);
        p[i].curve = 0;
    }
}

void Envelope_EffectKeyframeChanged(tENVELOPE* envelope, LONG index)
{
    VideoFx_KeyframeChanged(index, envelope->effect, envelope->set, TRUE, FALSE);
}

// Pairs point i with keyframe i, so nothing is moved unless both counts agree. The change is
// announced once, after all times are set.
void Envelope_SyncEffectKeyframes(tENVELOPE* envelope)
{
    const LONG n = pointCount(envelope);
    if (!envelope || !envelope->effect || VideoFx_GetKeyframeCount(envelope->effect) != n)
        return;
    const tENVPOINT* p = points(envelope);
    for (LONG i = 0; i < n; ++i)
        VideoFx_SetKeyframeTime(envelope->effect, i, p[i].time);
    VideoFx_KeyframeChanged(-1, envelope->effect, envelope->set, TRUE, FALSE);
}

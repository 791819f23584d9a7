// envelopeset.cpp - the envelope set of a track or an event: adding,
// finding and removing its envelopes by kind, copying them to another owner,
// and cutting and shifting their points when the owner is trimmed or split.
#include <string.h>
#include "talun/envelope.h"
#include "talun/viewservices.h"
#include "envelopeinternal.h"

using namespace envelope;

namespace {

LONG indexOf(const tENVELOPESET* set, const tENVELOPE* e)
{
    for (LONG i = 0; i < envelopeCount(set); ++i)
        if (envelopeAt(set, i) == e)
            return i;
    return -1;
}

bool isCurrent(const tENVELOPESET* set, const tENVELOPE* e) { return indexOf(set, e) == set->currentEnvelope; }

// Index of the first point later than the time, or the count.
LONG firstAfter(const tENVELOPE* e, LONGLONG time)
{
    const tENVPOINT* p = points(e);
    LONG i = 0;
    while (i < pointCount(e) && p[i].time <= time)
        ++i;
    return i;
}

// Deletes points [first, first + count), with their keyframes when the
// envelope stands for a video effect's keyframes.
void deletePoints(tENVELOPE* e, LONG first, LONG count)
{
    if (count <= 0)
        return;
    if (boundToEffect(e))
        Envelope_DeleteEffectKeyframes(e, first, count);
    YqList_DeleteList(e->points, first, count, FALSE);
}

// Points moved later by the shift: the value before the old first point
// stays that point's, from a new point at time 0.
HRESULT shiftLater(tENVELOPESET* set, tENVELOPE* e, LONGLONG dt)
{
    tENVPOINT* p = points(e);
    const LONG n = pointCount(e);
    tENVPOINT first = p[0];
    for (LONG i = 0; i < n; ++i)
        p[i].time -= dt;
    first.time = 0;
    HRESULT hr = YqList_InsertList(e->points, 0, &first, 1);
    if (FAILED(hr)) {
        // Without room for the new point the envelope keeps its old times.
        for (LONG i = 0; i < n; ++i)
            p[i].time += dt;
        return hr;
    }
    // The new point keeps point i and keyframe i of a bound effect in step.
    if (boundToEffect(e))
        Envelope_InsertEffectKeyframe(e, points(e));
    if (isCurrent(set, e) && set->selStart >= 0)
        ++set->selStart;
    return S_OK;
}

// Points moved earlier by the shift: those that fall before time 0 go, the
// last of them standing at 0 with the envelope's value there.
void shiftEarlier(tENVELOPESET* set, tENVELOPE* e, LONGLONG dt)
{
    const LONG n = pointCount(e);
    LONG k = 0;
    while (k + 1 < n && points(e)[k + 1].time - dt < 0)
        ++k;
    const bool current = isCurrent(set, e);
    if (k + 1 < n) {
        // The keyframes go at the times they have, before the points move.
        deletePoints(e, 0, k);
        tENVPOINT* p = points(e);
        for (LONG i = 0; i < pointCount(e); ++i)
            p[i].time -= dt;
        p[0].value = Envelope_ValueAt(e, 0, -1);
        p[0].time = 0;
        if (current && set->selStart >= 0) {
            set->selStart -= k;
            if (set->selStart < 0) {
                const LONG count = (LONG)set->selCount + set->selStart;
                set->selCount = count > 0 ? (DWORD)count : 0;
                set->selStart = 0;
            }
        }
        return;
    }
    // Every point falls before 0: one point keeps the last value and shape.
    const tENVPOINT last = points(e)[n - 1];
    if (boundToEffect(e))
        Envelope_DeleteEffectKeyframes(e, 0, -1);
    YqList_DeleteList(e->points, 1, -1, FALSE);
    tENVPOINT* p = points(e);
    p[0].time = 0;
    p[0].value = last.value;
    p[0].curve = last.curve;
    if (boundToEffect(e))
        Envelope_InsertEffectKeyframe(e, p);
    if (current) {
        set->selStart = 0;
        set->selCount = 0;
    }
}

}  // namespace

HRESULT EnvelopeSet_AddEnvelope(tENVELOPESET* set, void* owner, NANOTIME start, NANOTIME length, float minValue,
                                float maxValue, float defaultValue, LONG key, LONG count, const tENVPOINT* points)
{
    if (!set)
        return E_POINTER;
    set->owner = owner;
    set->startTime = start;
    set->length = length;
    DWORD w[3];
    memcpy(&w[0], &minValue, 4);
    memcpy(&w[1], &maxValue, 4);
    memcpy(&w[2], &defaultValue, 4);
    tENVELOPE* e = nullptr;
    HRESULT hr = Envelope_Create(&e, w[0], w[1], w[2], key, count, points);
    if (FAILED(hr))
        return hr;
    hr = Envelope_AddToSet(set, e, -1);
    if (hr != S_OK) {
        Envelope_Free(e);
        return hr;
    }
    set->currentEnvelope = envelopeCount(set) - 1;
    return S_OK;
}

tENVELOPE* EnvelopeSet_Find(const tENVELOPESET* set, LONG key)
{
    for (LONG i = 0; i < envelopeCount(set); ++i)
        if (envelopeAt(set, i)->key == key)
            return envelopeAt(set, i);
    return nullptr;
}

LONG EnvelopeSet_Remove(tENVELOPESET* set, LONG key)
{
    for (LONG i = 0; i < envelopeCount(set); ++i) {
        tENVELOPE* e = envelopeAt(set, i);
        if (e->key == key) {
            Envelope_Free(e);
            YqList_DeleteList(set->envelopes, i, 1, FALSE);
            return 1;
        }
    }
    return 0;
}

void EnvelopeSet_DestroyAll(tENVELOPESET* set)
{
    if (!set || !set->envelopes)
        return;
    for (LONG i = envelopeCount(set) - 1; i >= 0; --i)
        Envelope_Free(envelopeAt(set, i));
    YqList_Destroy(set->envelopes);
    set->envelopes = nullptr;
}

HRESULT EnvelopeSet_Copy(tENVELOPESET* dest, const tENVELOPESET* source, void* owner, NANOTIME offset, LONG key)
{
    if (!dest || !source)
        return E_POINTER;
    if (!source->envelopes) {
        dest->startTime = source->startTime;
        dest->length = source->length;
        dest->owner = owner;
        return S_OK;
    }
    HRESULT hr = S_OK;
    for (LONG i = 0; i < envelopeCount(source); ++i) {
        const tENVELOPE* e = envelopeAt(source, i);
        if ((key != -1 && e->key != key) || pointCount(e) == 0)
            continue;
        EnvelopeSet_Remove(dest, e->key);
        hr = EnvelopeSet_AddEnvelope(dest, owner, source->startTime, source->length, e->minValue, e->maxValue,
                                     e->defaultValue, e->key, pointCount(e), envelope::points(e));
        if (FAILED(hr))
            return hr;
    }
    if (offset != 0)
        EnvelopeSet_ShiftPoints(dest, offset, key);
    return hr;
}

HRESULT EnvelopeSet_TruncateAt(tENVELOPESET* set, NANOTIME time)
{
    // Nothing of an owner lies before its start.
    if (time < 0)
        return S_OK;
    for (LONG i = 0; i < envelopeCount(set); ++i) {
        tENVELOPE* e = envelopeAt(set, i);
        const LONG n = pointCount(e);
        if (n < 2)
            continue;
        const LONG j = firstAfter(e, time);
        if (j == n)
            continue;
        const float value = Envelope_ValueAt(e, time, -1);
        tENVPOINT* p = points(e);
        p[j].time = time;
        p[j].value = value;
        deletePoints(e, j + 1, n - j - 1);
        if (i == set->currentEnvelope && set->selCount > 0 && set->selStart + (LONG)set->selCount - 1 > j) {
            const LONG count = j - set->selStart;
            set->selCount = count > 0 ? (DWORD)count : 0;
        }
    }
    return S_OK;
}

HRESULT EnvelopeSet_ShiftPoints(tENVELOPESET* set, NANOTIME offset, LONG key)
{
    if (offset == 0)
        return S_OK;
    HRESULT result = S_OK;
    for (LONG i = 0; i < envelopeCount(set); ++i) {
        tENVELOPE* e = envelopeAt(set, i);
        if ((key != -1 && e->key != key) || pointCount(e) < 2)
            continue;
        if (offset < 0) {
            const HRESULT hr = shiftLater(set, e, offset);
            if (FAILED(hr))
                result = hr;
        } else {
            shiftEarlier(set, e, offset);
        }
    }
    return result;
}

void EnvelopeSet_RemoveEffectEnvelopes(tENVELOPESET* set)
{
    for (LONG i = 0; i < envelopeCount(set);) {
        tENVELOPE* e = envelopeAt(set, i);
        if (e->envType == kEffectType)
            EnvelopeSet_Remove(set, e->key);  // the same index holds the next one
        else
            ++i;
    }
}

void EnvelopeSet_HideEffectEnvelopes(tENVELOPESET* set)
{
    for (LONG i = 0; i < envelopeCount(set); ++i)
        if (envelopeAt(set, i)->envType == kEffectType)
            envelopeAt(set, i)->envFlags |= kHidden;
}

tENVELOPE* EnvelopeSet_FindVisibleEffectEnvelope(const tENVELOPESET* set)
{
    for (LONG i = 0; i < envelopeCount(set); ++i) {
        tENVELOPE* e = envelopeAt(set, i);
        if (e->envType == kEffectType && !(e->envFlags & kHidden))
            return e;
    }
    return nullptr;
}

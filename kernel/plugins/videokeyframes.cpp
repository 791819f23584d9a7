// videokeyframes.cpp - the keyframes of a video effect: parameter states at
// times, kept sorted, and the state at any time as a stored one or as the
// plug-in's blend of two neighbours along the earlier one's curve.
#include <string.h>
#include "videohost.h"

namespace talunk::plugins {

namespace {

// Keeps the parameter states of an effect record in a list sorted by time and works out the state
// at a given time. Times arrive as two 32-bit halves and are joined into one signed 64-bit value.
// A lookup finds an exact keyframe or the neighbours on both sides; outside the keyframed range
// the nearest end state holds, and between two neighbours the plug-in blends their states, which
// are passed in memory streams. Each entry owns a locked global memory block with its state, so
// the list must be freed through freeKeyframes.
inline LONGLONG joinTime(DWORD low, LONG high) { return (LONGLONG)(((ULONGLONG)(DWORD)high << 32) | low); }

tYQVIDEOKEYFRAME* entryAt(HYQLIST list, LONG i) { return (tYQVIDEOKEYFRAME*)(list->storage + (SIZE_T)i * list->itemSize); }

// A record without a list counts as one with no keyframes.
LONG entryCount(const tYQVIDEOFILTERCACHE* r) { return r->keyframes ? r->keyframes->count : 0; }

// An empty state writes nothing and succeeds.
HRESULT writeState(IStream* s, const tYQVIDEOKEYFRAME* k)
{
    ULONG done = 0;
    return k->size ? s->Write(k->data, k->size, &done) : S_OK;
}

// The blend position between the neighbours of t (before valid, after valid).
double positionBetween(const tYQVIDEOKEYFRAME* a, const tYQVIDEOKEYFRAME* b, LONGLONG t)
{
    // For neighbours at 100 and 300 and a time of 150 the linear position is 50 / 200 = 0.25,
    // which a slow-in curve turns into 0.0625. The earlier keyframe's curve rules the whole span.
    const long double span = (long double)(b->time - a->time);
    const long double p = span != 0 ? (long double)(t - a->time) / span : 0.0L;
    return YqVideoKeyframe_CurvePosition(a->curve, (double)p);
}

IStream* newMemoryStream()
{
    // The stream owns its memory and frees it with the last release.
    IStream* s = nullptr;
    if (FAILED(CreateStreamOnHGlobal(nullptr, TRUE, &s)))
        return nullptr;
    return s;
}

// Needed between writing and reading, since both use the same position.
void rewind(IStream* s)
{
    LARGE_INTEGER zero = {};
    s->Seek(zero, STREAM_SEEK_SET, nullptr);
}

}  // namespace

// No clean-up callback is given to the list, so destroying it alone would leak the states.
HRESULT createKeyframeList(HYQLIST* out)
{
    return YqList_CreateExZ(out, sizeof(tYQVIDEOKEYFRAME), 0, 0, YQLIST_OPT_FREETHREADED | YQLIST_OPT_FIXEDSIZE,
                            nullptr, nullptr, nullptr);
}

void freeKeyframes(tYQVIDEOFILTERCACHE* r)
{
    if (!r->keyframes)
        return;
    for (LONG i = 0; i < r->keyframes->count; ++i) {
        tYQVIDEOKEYFRAME* k = entryAt(r->keyframes, i);
        if (k->data) {
            // Only the locked address is stored in the entry; the handle has to be recovered from
            // it to unlock and free the block.
            HGLOBAL g = GlobalHandle(k->data);
            GlobalUnlock(g);
            GlobalFree(g);
        }
    }
    YqList_Destroy(r->keyframes);
    r->keyframes = nullptr;
}

// Hands the plug-in two states and a position between them. Does nothing for a record without
// blending or keyframes.
void applyKeyframedState(tYQVIDEOFILTERCACHE* r, LONGLONG t)
{
    if (!r->blend || entryCount(r) == 0)
        return;
    LONG before = -1, after = -1;
    YqVideoKeyframe_FindNeighbors(r, &before, &after, (DWORD)t, (LONG)(t >> 32));
    const tYQVIDEOKEYFRAME* from;
    const tYQVIDEOKEYFRAME* to;
    double position = 0.0;
    // An exact hit or a time outside the range uses one state for both ends at position 0. With
    // keyframes at 10 and 20, time 5 takes the first, times 20 and 25 the second, and only 15 is
    // blended.
    if (YqVideoKeyframe_Find(r, nullptr, (DWORD)t, (LONG)(t >> 32)) >= 0 || before < 0 || after < 0) {
        const LONG i = before < 0 ? 0 : before;
        from = to = entryAt(r->keyframes, i);
    } else {
        from = entryAt(r->keyframes, before);
        to = entryAt(r->keyframes, after);
        position = positionBetween(from, to, t);
    }
    IStream* a = newMemoryStream();
    IStream* b = newMemoryStream();
    if (!a || !b) {
        // Without both streams there are no states to hand over, so keyframing is switched off in
        // the plug-in.
        r->blend->EnableKeyframes(FALSE);
    } else {
        r->blend->EnableKeyframes(TRUE);
        writeState(a, from);
        writeState(b, to);
        rewind(a);
        rewind(b);
        r->blend->SetStates(a, b);
        r->blend->SetPosition(position);
    }
    if (a)
        a->Release();
    if (b)
        b->Release();
}

}  // namespace talunk::plugins

using namespace talunk::plugins;

YQEXPORT double YQAPI YqVideoKeyframe_CurvePosition(LONG curve, double p)
{
    switch (curve) {
    case YQVFX_CURVE_HOLD: return 0.0;
    case YQVFX_CURVE_SLOWIN: return p * p;
    case YQVFX_CURVE_SLOWOUT: return 1.0 - (1.0 - p) * (1.0 - p);
    default: return p;
    }
}

// Copies the state into a new block, from the stream if one is given, otherwise from memory, and
// inserts it in time order. With neither source the state is zero bytes. *index is -1 unless the
// insertion succeeds.
YQEXPORT HRESULT YQAPI YqVideoKeyframe_Insert(tYQVIDEOFILTERCACHE* r, DWORD timeLow, LONG timeHigh, LONG curve,
                                              IStream* source, const void* memory, DWORD size, LONG* index)
{
    if (index)
        *index = -1;
    if (!r)
        return E_POINTER;
    if (!r->keyframes) {
        HRESULT hr = createKeyframeList(&r->keyframes);
        if (FAILED(hr))
            return hr;
    }
    // At least one byte, because a movable block of size 0 cannot be locked and would look like a
    // lack of memory.
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size ? size : 1);
    void* data = g ? GlobalLock(g) : nullptr;
    if (!data) {
        if (g)
            GlobalFree(g);
        return E_OUTOFMEMORY;
    }
    if (size) {
        if (source) {
            ULONG got = 0;
            source->Read(data, size, &got);
        } else if (memory) {
            memcpy(data, memory, size);
        }
    }
    const LONGLONG t = joinTime(timeLow, timeHigh);
    LONG at = 0;
    // Equal times are passed over, so a duplicate goes after the ones already there: with 10, 20
    // and 20, a new 20 gets index 3 and a 15 gets index 1.
    while (at < r->keyframes->count && entryAt(r->keyframes, at)->time <= t)
        ++at;
    tYQVIDEOKEYFRAME k = {};
    k.time = t;
    k.size = size;
    // The block stays locked while the entry lives, which keeps this address valid; freeKeyframes
    // unlocks it.
    k.data = data;
    // The "previous" curve is resolved now and stored as a real one: that of the entry just
    // before, or 0 for the first keyframe.
    k.curve = curve == YQVFX_CURVE_PREVIOUS ? (at > 0 ? entryAt(r->keyframes, at - 1)->curve : 0) : curve;
    HRESULT hr = YqList_InsertList(r->keyframes, at, &k, 1);
    if (FAILED(hr)) {
        GlobalUnlock(g);
        GlobalFree(g);
        return hr;
    }
    if (index)
        *index = at;
    return S_OK;
}

// Matches the exact time only and returns the first of several equal ones, or -1. *entry points
// into the list, not to a copy.
YQEXPORT LONG YQAPI YqVideoKeyframe_Find(tYQVIDEOFILTERCACHE* r, tYQVIDEOKEYFRAME** entry, DWORD timeLow,
                                         LONG timeHigh)
{
    if (entry)
        *entry = nullptr;
    if (!r || !r->keyframes)
        return -1;
    const LONGLONG t = joinTime(timeLow, timeHigh);
    for (LONG i = 0; i < r->keyframes->count; ++i) {
        if (entryAt(r->keyframes, i)->time == t) {
            if (entry)
                *entry = entryAt(r->keyframes, i);
            return i;
        }
    }
    return -1;
}

// before is the last keyframe at or before the time, after the first one later than it; -1 stands
// for none. With 10, 20 and 30, time 20 gives 1 and 2, time 5 gives -1 and 0, and time 30 gives 2
// and -1.
YQEXPORT HRESULT YQAPI YqVideoKeyframe_FindNeighbors(tYQVIDEOFILTERCACHE* r, LONG* before, LONG* after,
                                                     DWORD timeLow, LONG timeHigh)
{
    LONG b = -1, a = -1;
    const LONG n = r ? entryCount(r) : 0;
    if (n > 0) {
        const LONGLONG t = joinTime(timeLow, timeHigh);
        for (LONG i = 0; i < n; ++i) {
            if (entryAt(r->keyframes, i)->time > t) {
                a = i;
                break;
            }
        }
        b = (a < 0 ? n : a) - 1;
    }
    if (before)
        *before = b;
    if (after)
        *after = a;
    return S_OK;
}

YQEXPORT HRESULT YQAPI YqVideoKeyframe_GetValueAt(tYQVIDEOFILTERCACHE* r, IStream* dst, DWORD timeLow, LONG timeHigh)
{
    if (!r || !dst)
        return E_POINTER;
    tYQVIDEOKEYFRAME* exact = nullptr;
    if (YqVideoKeyframe_Find(r, &exact, timeLow, timeHigh) >= 0) {
        writeState(dst, exact);
        return S_OK;
    }
    LONG before = -1, after = -1;
    YqVideoKeyframe_FindNeighbors(r, &before, &after, timeLow, timeHigh);
    // Both missing means there are no keyframes, so the plug-in's current parameters are the
    // value.
    if (before < 0 && after < 0)
        return r->blend ? r->blend->SaveParameters(dst) : E_NOINTERFACE;
    // Before the first keyframe the first state holds, after the last one the last.
    if (before < 0 || after < 0) {
        writeState(dst, entryAt(r->keyframes, before < 0 ? 0 : before));
        return S_OK;
    }
    // Stored states can be returned without the plug-in's help, but a time between two of them
    // needs its blending.
    if (!r->blend)
        return E_NOINTERFACE;
    const tYQVIDEOKEYFRAME* a = entryAt(r->keyframes, before);
    const tYQVIDEOKEYFRAME* b = entryAt(r->keyframes, after);
    IStream* s1 = newMemoryStream();
    IStream* s2 = newMemoryStream();
    HRESULT hr = S_OK;
    if (s1 && s2) {
        writeState(s1, a);
        writeState(s2, b);
        rewind(s1);
        rewind(s2);
        hr = r->blend->Blend(dst, s1, s2, positionBetween(a, b, joinTime(timeLow, timeHigh)));
    }
    if (s1)
        s1->Release();
    if (s2)
        s2->Release();
    return hr;
}

// Adds a keyframe holding the state the effect already has at that time. Returns its index, or -1
// when blending is missing, the time already has a keyframe, or a step fails.
YQEXPORT LONG YQAPI YqVideoKeyframe_InsertSmart(tYQVIDEOFILTERCACHE* r, DWORD timeLow, LONG timeHigh)
{
    if (!r || !r->blend || YqVideoKeyframe_Find(r, nullptr, timeLow, timeHigh) >= 0)
        return -1;
    IStream* s = newMemoryStream();
    if (!s)
        return -1;
    LONG index = -1;
    if (SUCCEEDED(YqVideoKeyframe_GetValueAt(r, s, timeLow, timeHigh))) {
        LARGE_INTEGER zero = {};
        ULARGE_INTEGER size = {};
        // The stream was new, so its position after the write is the length of the state. It must
        // fit the 32-bit size that the insertion takes.
        if (SUCCEEDED(s->Seek(zero, STREAM_SEEK_CUR, &size)) && size.QuadPart <= 0xFFFFFFFFull) {
            rewind(s);
            // Taking over the previous curve gives both halves of the divided span the curve that
            // the whole had.
            if (FAILED(YqVideoKeyframe_Insert(r, timeLow, timeHigh, YQVFX_CURVE_PREVIOUS, s, nullptr,
                                              (DWORD)size.QuadPart, &index)))
                index = -1;
        }
    }
    s->Release();
    return index;
}

// envelope_test.cpp - envelopes and envelope sets: values along the segment
// shapes, creation with its failures, adding and removing by kind, copying
// with an offset and a key, cutting at a time, shifting with a point kept at
// time 0, and the keyframes of an effect-parameter envelope.
#include <gtest/gtest.h>
#include <math.h>
#include <random>
#include <string.h>
#include <vector>
#include "appdoubles.h"
#include "talun/envelope.h"
#include "talun/viewservices.h"
#include "talunk/list.h"

namespace {

const NANOTIME kSec = YQ_NT_SECOND;

DWORD word(float f)
{
    DWORD w;
    memcpy(&w, &f, 4);
    return w;
}

std::vector<tENVPOINT> pointsOf(const tENVELOPE* e)
{
    const tENVPOINT* p = reinterpret_cast<const tENVPOINT*>(e->points->storage);
    return std::vector<tENVPOINT>(p, p + e->points->count);
}

// An envelope of range min..max with default def and the points given.
tENVELOPE* make(std::vector<tENVPOINT> points, LONG key = 0, float lo = 0.0f, float hi = 2.0f, float def = 1.0f)
{
    tENVELOPE* e = nullptr;
    EXPECT_EQ(S_OK, Envelope_Create(&e, word(lo), word(hi), word(def), key, (LONG)points.size(),
                                    points.empty() ? nullptr : points.data()));
    return e;
}

// A set of a track-like owner, freed after the test.
struct Set {
    tENVELOPESET set{};
    int owner = 0;
    Set()
    {
        set.setTag = YQTAG_ENVELOPESET;
        set.selStart = -1;
    }
    ~Set() { EnvelopeSet_DestroyAll(&set); }
    tENVELOPE* add(LONG key, std::vector<tENVPOINT> points)
    {
        EXPECT_EQ(S_OK, EnvelopeSet_AddEnvelope(&set, &owner, 0, 10 * kSec, 0.0f, 2.0f, 1.0f, key,
                                                (LONG)points.size(), points.data()));
        return EnvelopeSet_Find(&set, key);
    }
    LONG count() const { return set.envelopes ? set.envelopes->count : 0; }
    tENVELOPE* at(LONG i) const { return reinterpret_cast<tENVELOPE**>(set.envelopes->storage)[i]; }
};

void expectPoints(const tENVELOPE* e, std::vector<tENVPOINT> want)
{
    const std::vector<tENVPOINT> got = pointsOf(e);
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(want[i].time, got[i].time) << "point " << i;
        EXPECT_NEAR(want[i].value, got[i].value, 1e-6) << "point " << i;
        EXPECT_EQ(want[i].curve, got[i].curve) << "point " << i;
    }
}

// Every envelope starts at 0, keeps its times in order and has a point.
void expectInvariants(const tENVELOPESET& set)
{
    for (LONG i = 0; set.envelopes && i < set.envelopes->count; ++i) {
        const tENVELOPE* e = reinterpret_cast<tENVELOPE**>(set.envelopes->storage)[i];
        const std::vector<tENVPOINT> p = pointsOf(e);
        ASSERT_FALSE(p.empty());
        EXPECT_EQ(0, p[0].time);
        for (size_t k = 1; k < p.size(); ++k)
            EXPECT_LE(p[k - 1].time, p[k].time) << "envelope " << e->key << " point " << k;
        EXPECT_EQ(&set, e->set);
    }
}

}  // namespace

// ---- values ----

TEST(EnvelopeValues, SegmentShapesAtQuarterPoints)
{
    // A segment from 0.0 at 0 to 1.0 at 4 s; m/d is the fraction of the way.
    struct Case {
        LONG curve;
        double fraction;
        double value;
    } cases[] = {
        {1, 0.5, 0.5},      {1, 0.25, 0.25},     {-2, 0.5, 0.25},   {-2, 0.25, 0.0625}, {-2, 0.75, 0.5625},
        {2, 0.5, 0.75},     {2, 0.25, 0.4375},   {2, 0.75, 0.9375}, {0, 0.5, 0.5},      {3, 0.25, 0.25},
        {-1, 0.75, 0.75},   {1000, 0.5, 0.5},
    };
    for (const Case& c : cases) {
        tENVELOPE* e = make({{0, 0.0f, c.curve}, {4 * kSec, 1.0f, 1}});
        const NANOTIME t = (NANOTIME)(c.fraction * 4 * kSec);
        EXPECT_NEAR(c.value, Envelope_ValueAt(e, t, -1), 1e-6) << "curve " << c.curve << " at " << c.fraction;
        EXPECT_NEAR(c.value, Envelope_ValueInSegment(e, 0, t), 1e-6) << "curve " << c.curve;
        Envelope_Free(e);
    }
}

TEST(EnvelopeValues, PointsHoldTheirValues)
{
    tENVELOPE* e = make({{0, 0.5f, 2}, {kSec, 1.5f, -2}, {3 * kSec, 0.25f, 1}});
    EXPECT_FLOAT_EQ(0.5f, Envelope_ValueAt(e, 0, -1));
    EXPECT_FLOAT_EQ(1.5f, Envelope_ValueAt(e, kSec, -1));
    EXPECT_FLOAT_EQ(0.25f, Envelope_ValueAt(e, 3 * kSec, -1));
    EXPECT_FLOAT_EQ(0.25f, Envelope_ValueAt(e, 100 * kSec, -1));  // after the last point its value holds
    EXPECT_FLOAT_EQ(0.5f, Envelope_ValueAt(e, -kSec, -1));        // and before the first the first's
    // The second segment is slow from 1.5 to 0.25 over 2 s.
    EXPECT_NEAR(1.5 - 1.25 * 0.25, Envelope_ValueAt(e, 2 * kSec, -1), 1e-6);
    Envelope_Free(e);

    tENVELOPE* one = make({{0, 0.7f, 2}});
    for (NANOTIME t : {(NANOTIME)0, kSec, 1000 * kSec})
        EXPECT_FLOAT_EQ(0.7f, Envelope_ValueAt(one, t, -1));
    Envelope_Free(one);

    tENVELOPE* none = make({}, 0, 0.0f, 2.0f, 1.25f);
    YqList_DeleteList(none->points, 0, -1, FALSE);
    EXPECT_FLOAT_EQ(1.25f, Envelope_ValueAt(none, kSec, -1));
    Envelope_Free(none);
}

TEST(EnvelopeValues, LimitStandsForALaterEnd)
{
    tENVELOPE* e = make({{0, 0.0f, 1}, {4 * kSec, 1.0f, 1}, {8 * kSec, 0.0f, 1}});
    // Ending at 2 s instead of 4 s, the segment is half way at 1 s.
    EXPECT_NEAR(0.5, Envelope_ValueAt(e, kSec, 2 * kSec), 1e-6);
    EXPECT_NEAR(0.25, Envelope_ValueAt(e, kSec, -1), 1e-6);
    // A limit beyond the segment's end changes nothing.
    EXPECT_NEAR(0.25, Envelope_ValueAt(e, kSec, 6 * kSec), 1e-6);
    // A limit at the segment's start leaves its first value, never a division by zero.
    const float v = Envelope_ValueAt(e, 5 * kSec, 4 * kSec);
    EXPECT_TRUE(isfinite(v));
    EXPECT_FLOAT_EQ(1.0f, v);
    Envelope_Free(e);
}

TEST(EnvelopeValues, SegmentValuesAreClampedAndDegenerateSegmentsFinite)
{
    // Range 0..2: a linear rise from 0 to 3 is cut at 2.
    tENVELOPE* e = make({{0, 0.0f, 1}, {kSec, 3.0f, 1}, {kSec, 1.0f, 2}, {kSec, 0.5f, -2}, {2 * kSec, 0.0f, 1}});
    EXPECT_FLOAT_EQ(2.0f, Envelope_ValueInSegment(e, 0, kSec - 1));
    EXPECT_NEAR(1.5, Envelope_ValueInSegment(e, 0, kSec / 2), 1e-6);
    // A zero-length linear segment gives its first value; the shaped ones
    // divide by 1 instead of 0 and stay finite.
    EXPECT_FLOAT_EQ(2.0f, Envelope_ValueInSegment(e, 1, kSec));  // 3.0 clamped
    EXPECT_FLOAT_EQ(0.5f, Envelope_ValueInSegment(e, 2, kSec));  // fast: B at its start
    // The last point gives its own value, an index beyond the points the default.
    EXPECT_FLOAT_EQ(0.0f, Envelope_ValueInSegment(e, 4, 5 * kSec));
    EXPECT_FLOAT_EQ(1.0f, Envelope_ValueInSegment(e, 5, 0));
    EXPECT_FLOAT_EQ(1.0f, Envelope_ValueInSegment(e, -1, 0));
    Envelope_Free(e);

    // Range -1..1: a slow fall below the range is cut at -1.
    tENVELOPE* pan = make({{0, 1.0f, -2}, {kSec, -3.0f, 1}}, 1, -1.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(-1.0f, Envelope_ValueInSegment(pan, 0, kSec * 9 / 10));
    EXPECT_NEAR(0.0, Envelope_ValueInSegment(pan, 0, (NANOTIME)(kSec * sqrt(0.25))), 1e-6);
    Envelope_Free(pan);
}

// ---- records ----

TEST(EnvelopeSets, CreateMakesAResetPointOrCopiesThePoints)
{
    tENVELOPE* e = make({}, 29, 0.0f, 1.0f, 0.75f);
    ASSERT_NE(nullptr, e);
    EXPECT_EQ(64u, e->tag);
    EXPECT_EQ(7u, e->envType);
    EXPECT_EQ(0u, e->envFlags);
    EXPECT_EQ(29, e->key);
    EXPECT_EQ(nullptr, e->effect);
    EXPECT_EQ(nullptr, e->set);
    EXPECT_FLOAT_EQ(1.0f, e->maxValue);
    expectPoints(e, {{0, 0.75f, 1}});
    EXPECT_EQ(0x40000004u, YqList_GetCreateOptions(e->points));
    Envelope_Free(e);

    const std::vector<tENVPOINT> given = {{0, 0.1f, 2}, {5, 0.2f, -2}, {9, 0.3f, 7}};
    e = make(given);
    expectPoints(e, given);
    Envelope_Free(e);
}

TEST(EnvelopeSets, FailuresLeaveNullAndTheSetAsItWas)
{
    // A point count no list can hold is refused before any point is read.
    const tENVPOINT one = {0, 1.0f, 1};
    tENVELOPE* e = reinterpret_cast<tENVELOPE*>(1);
    HRESULT hr = Envelope_Create(&e, word(0.0f), word(2.0f), word(1.0f), 0, 0x7FFFFFFF, &one);
    EXPECT_TRUE(FAILED(hr)) << std::hex << hr;
    EXPECT_EQ(nullptr, e);
    EXPECT_EQ(E_POINTER, Envelope_Create(nullptr, 0, 0, 0, 0, 1, &one));

    Set s;
    s.add(0, {{0, 1.0f, 1}, {kSec, 0.5f, 1}});
    s.add(1, {{0, 0.0f, 1}});
    ASSERT_EQ(1, s.set.currentEnvelope);
    int other = 0;
    hr = EnvelopeSet_AddEnvelope(&s.set, &other, 3 * kSec, 4 * kSec, 0.0f, 1.0f, 0.0f, 2, 0x7FFFFFFF, &one);
    EXPECT_TRUE(FAILED(hr));
    EXPECT_EQ(2, s.count());
    EXPECT_EQ(1, s.set.currentEnvelope);
    EXPECT_EQ(nullptr, EnvelopeSet_Find(&s.set, 2));
    // The owner, start and length are stored whatever happens to the envelope.
    EXPECT_EQ(&other, s.set.owner);
    EXPECT_EQ(3 * kSec, s.set.startTime);
    EXPECT_EQ(4 * kSec, s.set.length);
    expectInvariants(s.set);
}

TEST(EnvelopeSets, KeysAreUniqueAndTheLastAddedIsCurrent)
{
    Set s;
    EXPECT_EQ(nullptr, EnvelopeSet_Find(&s.set, 0));
    EXPECT_EQ(0, EnvelopeSet_Remove(&s.set, 0));
    EnvelopeSet_DestroyAll(&s.set);  // nothing to free

    tENVELOPE* vol = s.add(0, {{0, 1.0f, 1}});
    EXPECT_EQ(0, s.set.currentEnvelope);
    ASSERT_NE(nullptr, vol);
    EXPECT_EQ(&s.set, vol->set);
    EXPECT_EQ(&s.owner, s.set.owner);
    EXPECT_EQ(10 * kSec, s.set.length);
    s.add(64, {{0, 0.5f, 1}});
    EXPECT_EQ(1, s.set.currentEnvelope);
    s.add(29, {{0, 0.5f, 1}});
    EXPECT_EQ(2, s.set.currentEnvelope);

    // A second volume envelope is refused with 1, the set keeps the first;
    // the owner, start and length are the new ones all the same.
    int other = 0;
    const tENVPOINT p = {0, 0.25f, 1};
    EXPECT_EQ(1, EnvelopeSet_AddEnvelope(&s.set, &other, kSec, 2 * kSec, 0.0f, 2.0f, 1.0f, 0, 1, &p));
    EXPECT_EQ(3, s.count());
    EXPECT_EQ(vol, EnvelopeSet_Find(&s.set, 0));
    EXPECT_EQ(2, s.set.currentEnvelope);
    EXPECT_EQ(&other, s.set.owner);
    EXPECT_EQ(kSec, s.set.startTime);
    EXPECT_EQ(2 * kSec, s.set.length);
    tENVELOPE* dup = make({{0, 0.3f, 1}}, 64);
    EXPECT_EQ(1, Envelope_AddToSet(&s.set, dup, -1));
    EXPECT_EQ(nullptr, dup->set);
    Envelope_Free(dup);

    // Inserting at an index keeps the drawing order.
    tENVELOPE* pan = make({{0, 0.0f, 1}}, 1, -1.0f, 1.0f, 0.0f);
    EXPECT_EQ(S_OK, Envelope_AddToSet(&s.set, pan, 1));
    EXPECT_EQ(pan, s.at(1));
    EXPECT_EQ(64, s.at(2)->key);

    EXPECT_EQ(1, EnvelopeSet_Remove(&s.set, 64));
    EXPECT_EQ(0, EnvelopeSet_Remove(&s.set, 64));
    EXPECT_EQ(3, s.count());
    EXPECT_EQ(29, s.at(2)->key);

    EnvelopeSet_DestroyAll(&s.set);
    EXPECT_EQ(nullptr, s.set.envelopes);
    EXPECT_EQ(nullptr, EnvelopeSet_Find(&s.set, 0));
}

// ---- copying ----

TEST(EnvelopeSets, CopyGivesOrdinaryEnvelopesShiftedForTheirOwner)
{
    Set src;
    src.add(0, {{0, 1.0f, 1}, {2 * kSec, 0.0f, 2}, {4 * kSec, 2.0f, 1}});
    tENVELOPE* fx = src.add(70, {{0, 0.0f, 0}, {3 * kSec, 0.0f, 0}});
    fx->envFlags = 0x4;
    int effect = 0;
    Envelope_BindEffect(fx, &effect, 0, 6);
    src.set.startTime = 5 * kSec;

    Set dst;
    dst.add(0, {{0, 0.3f, 1}});  // replaced by the copy
    dst.add(1, {{0, 0.1f, 1}});  // not in the source: kept
    int copyOwner = 0;
    EXPECT_EQ(S_OK, EnvelopeSet_Copy(&dst.set, &src.set, &copyOwner, 0, -1));
    EXPECT_EQ(&copyOwner, dst.set.owner);
    EXPECT_EQ(5 * kSec, dst.set.startTime);
    EXPECT_EQ(10 * kSec, dst.set.length);
    ASSERT_EQ(3, dst.count());
    EXPECT_EQ(1, dst.at(0)->key);
    expectPoints(EnvelopeSet_Find(&dst.set, 0), pointsOf(EnvelopeSet_Find(&src.set, 0)));
    const tENVELOPE* fxCopy = EnvelopeSet_Find(&dst.set, 70);
    ASSERT_NE(nullptr, fxCopy);
    expectPoints(fxCopy, pointsOf(fx));
    EXPECT_EQ(7u, fxCopy->envType);
    EXPECT_EQ(nullptr, fxCopy->effect);
    EXPECT_EQ(0u, fxCopy->envFlags);
    EXPECT_NE(fx->points, fxCopy->points);

    // One key, shifted: the right half of a split at 1 s.
    Set right;
    EXPECT_EQ(S_OK, EnvelopeSet_Copy(&right.set, &src.set, &copyOwner, kSec, 0));
    ASSERT_EQ(1, right.count());
    // The first point keeps its linear shape and takes the value at the cut.
    expectPoints(right.at(0), {{0, 0.5f, 1}, {kSec, 0.0f, 2}, {3 * kSec, 2.0f, 1}});

    // A source that never held an envelope passes its times and the owner on.
    Set empty, into;
    empty.set.startTime = 7;
    empty.set.length = 9;
    EXPECT_EQ(S_OK, EnvelopeSet_Copy(&into.set, &empty.set, &copyOwner, kSec, -1));
    EXPECT_EQ(7, into.set.startTime);
    EXPECT_EQ(9, into.set.length);
    EXPECT_EQ(&copyOwner, into.set.owner);
    EXPECT_EQ(nullptr, into.set.envelopes);
    expectInvariants(dst.set);
    expectInvariants(right.set);
}

// ---- cutting and shifting ----

TEST(EnvelopeSets, TruncateEndsEveryEnvelopeAtTheCut)
{
    Set s;
    tENVELOPE* a = s.add(0, {{0, 0.0f, 1}, {4 * kSec, 2.0f, 1}});
    tENVELOPE* b = s.add(1, {{0, 1.0f, 1}, {kSec, 0.0f, -2}, {3 * kSec, 1.0f, 1}, {5 * kSec, 0.0f, 1}});
    tENVELOPE* c = s.add(2, {{0, 1.0f, 1}, {kSec, 0.5f, 1}});
    tENVELOPE* d = s.add(3, {{0, 0.4f, 1}});
    s.set.currentEnvelope = 1;
    s.set.selStart = 1;
    s.set.selCount = 3;
    EXPECT_EQ(S_OK, EnvelopeSet_TruncateAt(&s.set, 2 * kSec));
    // Before the second point: the first point and one at the cut.
    expectPoints(a, {{0, 0.0f, 1}, {2 * kSec, 1.0f, 1}});
    // The point after the cut takes its time and the slow curve's value
    // there; the ones after it go.
    expectPoints(b, {{0, 1.0f, 1}, {kSec, 0.0f, -2}, {2 * kSec, 0.25f, 1}});
    // An envelope that ends before the cut, or has one point, stays.
    expectPoints(c, {{0, 1.0f, 1}, {kSec, 0.5f, 1}});
    expectPoints(d, {{0, 0.4f, 1}});
    // The selection reached past the cut point: it keeps the points before it.
    EXPECT_EQ(1, s.set.selStart);
    EXPECT_EQ(1u, s.set.selCount);
    expectInvariants(s.set);
}

TEST(EnvelopeSets, ShiftLaterAddsTheFirstValueAtZero)
{
    Set s;
    tENVELOPE* a = s.add(0, {{0, 0.5f, 2}, {2 * kSec, 1.5f, 1}});
    tENVELOPE* one = s.add(1, {{0, 0.3f, 1}});
    s.set.currentEnvelope = 0;
    s.set.selStart = 1;
    s.set.selCount = 1;
    EXPECT_EQ(S_OK, EnvelopeSet_ShiftPoints(&s.set, -kSec, -1));
    expectPoints(a, {{0, 0.5f, 2}, {kSec, 0.5f, 2}, {3 * kSec, 1.5f, 1}});
    expectPoints(one, {{0, 0.3f, 1}});
    EXPECT_EQ(2, s.set.selStart);  // still the same point
    EXPECT_EQ(1u, s.set.selCount);
    // Before the old first point the value stays constant.
    EXPECT_FLOAT_EQ(0.5f, Envelope_ValueAt(a, kSec / 2, -1));
    EXPECT_EQ(S_OK, EnvelopeSet_ShiftPoints(&s.set, 0, -1));
    EXPECT_EQ(3, a->points->count);
}

TEST(EnvelopeSets, ShiftEarlierKeepsAPointAtZero)
{
    Set s;
    // Points at 0, 1, 2, 4 s: shifted by 1.5 s the first two fall before 0
    // and the second takes the value at 0.
    tENVELOPE* a = s.add(0, {{0, 0.0f, 1}, {kSec, 1.0f, 1}, {2 * kSec, 2.0f, -2}, {4 * kSec, 0.0f, 1}});
    // Shifted past every point: one point with the last value and curve.
    tENVELOPE* b = s.add(1, {{0, 0.0f, 1}, {kSec, 0.6f, 2}});
    // Only the first point falls before 0.
    tENVELOPE* c = s.add(2, {{0, 0.0f, 1}, {2 * kSec, 1.0f, 1}});
    s.set.currentEnvelope = 0;
    s.set.selStart = 0;
    s.set.selCount = 3;
    EXPECT_EQ(S_OK, EnvelopeSet_ShiftPoints(&s.set, kSec + kSec / 2, -1));
    expectPoints(a, {{0, 1.5f, 1}, {kSec / 2, 2.0f, -2}, {2 * kSec + kSec / 2, 0.0f, 1}});
    expectPoints(b, {{0, 0.6f, 2}});
    expectPoints(c, {{0, 0.75f, 1}, {kSec / 2, 1.0f, 1}});
    // Of the selected points 0..2 the first went: the other two are now 0..1.
    EXPECT_EQ(0, s.set.selStart);
    EXPECT_EQ(2u, s.set.selCount);

    tENVELOPE* b2 = s.add(4, {{0, 0.0f, 1}, {kSec, 0.9f, -2}});
    s.set.currentEnvelope = 3;
    s.set.selStart = 1;
    s.set.selCount = 1;
    EXPECT_EQ(S_OK, EnvelopeSet_ShiftPoints(&s.set, 5 * kSec, 4));
    expectPoints(b2, {{0, 0.9f, -2}});
    EXPECT_EQ(0, s.set.selStart);
    EXPECT_EQ(0u, s.set.selCount);
    // The key chose one envelope: the others kept their points.
    expectPoints(b, {{0, 0.6f, 2}});
    expectInvariants(s.set);
}

// Random linear envelopes under random cuts and shifts: the invariants hold
// and the values along time are the old ones moved by the shift.
TEST(EnvelopeSets, CutsAndShiftsKeepValuesAndInvariants)
{
    std::mt19937 rng(20261219);
    for (int round = 0; round < 200; ++round) {
        std::vector<tENVPOINT> pts = {{0, 0.0f, 1}};
        const int n = 1 + (int)(rng() % 6);
        NANOTIME t = 0;
        for (int i = 0; i < n; ++i) {
            t += (NANOTIME)(1 + rng() % 2000) * 10000;
            pts.push_back({t, (float)(rng() % 200) / 100.0f, 1});
        }
        pts[0].value = (float)(rng() % 200) / 100.0f;
        Set s;
        tENVELOPE* e = s.add(0, pts);
        tENVELOPE* before = make(pts);
        const NANOTIME span = t + 5000000;
        const NANOTIME dt = (NANOTIME)(rng() % (2 * span)) - span;
        const int op = (int)(rng() % 2);
        const NANOTIME cut = (NANOTIME)(rng() % span);
        if (op == 0)
            EnvelopeSet_ShiftPoints(&s.set, dt, -1);
        else
            EnvelopeSet_TruncateAt(&s.set, cut);
        expectInvariants(s.set);
        for (int k = 0; k < 20; ++k) {
            const NANOTIME x = (NANOTIME)(rng() % span);
            if (op == 0) {
                const NANOTIME old = x + dt;
                const float want = Envelope_ValueAt(before, old < 0 ? 0 : old, -1);
                ASSERT_NEAR(want, Envelope_ValueAt(e, x, -1), 2e-5)
                    << "round " << round << " shift " << dt << " at " << x;
            } else if (x <= cut) {
                ASSERT_NEAR(Envelope_ValueAt(before, x, -1), Envelope_ValueAt(e, x, -1), 2e-5)
                    << "round " << round << " cut " << cut << " at " << x;
            }
        }
        if (op == 1 && n >= 1 && cut < t) {
            EXPECT_EQ(cut, pointsOf(e).back().time);
        }
        Envelope_Free(before);
    }
}

// ---- effect-parameter envelopes ----

class EffectEnvelopes : public ::testing::Test {
protected:
    void SetUp() override
    {
        appdoubles::shell().keyframes.clear();
        appdoubles::shell().keyframeCalls.clear();
    }
    void TearDown() override
    {
        appdoubles::shell().keyframes.clear();
        appdoubles::shell().keyframeCalls.clear();
    }
    // An effect with keyframes at the times, mirrored by an envelope of
    // the effect's id in the set.
    tENVELOPE* bound(Set& s, LONG id, void* effect, std::vector<NANOTIME> times)
    {
        appdoubles::shell().keyframes[effect] = times;
        std::vector<tENVPOINT> pts;
        for (NANOTIME t : times)
            pts.push_back({t, 0.0f, 0});
        tENVELOPE* e = s.add(id, pts);
        Envelope_BindEffect(e, effect, 0, 6);
        return e;
    }
    std::vector<NANOTIME>& keys(void* effect) { return appdoubles::shell().keyframes[effect]; }
    std::vector<NANOTIME> deleted(void* effect)
    {
        std::vector<NANOTIME> out;
        for (const appdoubles::KeyframeCall& c : appdoubles::shell().keyframeCalls)
            if (c.op == "delete" && c.effect == effect)
                out.push_back(c.time);
        return out;
    }
    int fx1 = 0, fx2 = 0;
};

TEST_F(EffectEnvelopes, FreeAndResetDeleteTheKeyframes)
{
    Set s;
    tENVELOPE* e = bound(s, 100, &fx1, {0, kSec, 2 * kSec});
    EXPECT_EQ(e, Envelope_BindEffect(e, &fx1, 0, 6));
    EXPECT_EQ(6u, e->envType);
    EXPECT_EQ(S_OK, Envelope_Reset(e));
    EXPECT_EQ((std::vector<NANOTIME>{0, kSec, 2 * kSec}), deleted(&fx1));
    EXPECT_EQ((std::vector<NANOTIME>{0}), keys(&fx1));
    expectPoints(e, {{0, 0.0f, 0}});

    bound(s, 101, &fx2, {0, 3 * kSec});
    EXPECT_EQ(1, EnvelopeSet_Remove(&s.set, 101));
    EXPECT_EQ((std::vector<NANOTIME>{0, 3 * kSec}), deleted(&fx2));
    EXPECT_EQ((std::vector<NANOTIME>{0}), keys(&fx2));

    // An ordinary envelope resets to its default with a linear point.
    tENVELOPE* vol = s.add(0, {{0, 0.2f, 2}, {kSec, 0.4f, 1}});
    EXPECT_EQ(S_OK, Envelope_Reset(vol));
    expectPoints(vol, {{0, 1.0f, 1}});
}

TEST_F(EffectEnvelopes, CutsAndShiftsKeepPointsAndKeyframesInStep)
{
    Set s;
    tENVELOPE* e = bound(s, 100, &fx1, {0, kSec, 2 * kSec, 3 * kSec});
    EXPECT_EQ(S_OK, EnvelopeSet_TruncateAt(&s.set, kSec + kSec / 2));
    EXPECT_EQ((std::vector<NANOTIME>{3 * kSec}), deleted(&fx1));
    EXPECT_EQ(3, e->points->count);

    appdoubles::shell().keyframeCalls.clear();
    keys(&fx1) = {0, kSec, 2 * kSec, 3 * kSec};
    tENVELOPE* g = bound(s, 101, &fx2, {0, kSec, 2 * kSec, 3 * kSec});
    EXPECT_EQ(S_OK, EnvelopeSet_ShiftPoints(&s.set, kSec + kSec / 2, 101));
    // The keyframe before the new start went at its own time.
    EXPECT_EQ((std::vector<NANOTIME>{0}), deleted(&fx2));
    EXPECT_EQ(3, g->points->count);

    // Moved later: a new point at 0 and a keyframe for it.
    tENVELOPE* h = bound(s, 102, &fx1, {0, kSec});
    appdoubles::shell().keyframeCalls.clear();
    EXPECT_EQ(S_OK, EnvelopeSet_ShiftPoints(&s.set, -kSec, 102));
    expectPoints(h, {{0, 0.0f, 0}, {kSec, 0.0f, 0}, {2 * kSec, 0.0f, 0}});
    ASSERT_EQ(1u, appdoubles::shell().keyframeCalls.size());
    EXPECT_EQ("insert", appdoubles::shell().keyframeCalls[0].op);
    EXPECT_EQ(0, appdoubles::shell().keyframeCalls[0].time);
    expectInvariants(s.set);
}

TEST_F(EffectEnvelopes, HideFindRemoveAndSync)
{
    Set s;
    s.add(0, {{0, 1.0f, 1}});
    tENVELOPE* a = bound(s, 100, &fx1, {0, kSec});
    tENVELOPE* b = bound(s, 101, &fx2, {0});
    EXPECT_EQ(a, EnvelopeSet_FindVisibleEffectEnvelope(&s.set));
    EnvelopeSet_HideEffectEnvelopes(&s.set);
    EXPECT_EQ(nullptr, EnvelopeSet_FindVisibleEffectEnvelope(&s.set));
    EXPECT_EQ(0u, EnvelopeSet_Find(&s.set, 0)->envFlags);
    b->envFlags &= ~0x4u;
    EXPECT_EQ(b, EnvelopeSet_FindVisibleEffectEnvelope(&s.set));

    // The keyframe times follow the points while the counts agree.
    reinterpret_cast<tENVPOINT*>(a->points->storage)[1].time = 2 * kSec;
    Envelope_SyncEffectKeyframes(a);
    EXPECT_EQ((std::vector<NANOTIME>{0, 2 * kSec}), keys(&fx1));
    ASSERT_FALSE(appdoubles::shell().keyframeCalls.empty());
    EXPECT_EQ("changed", appdoubles::shell().keyframeCalls.back().op);
    EXPECT_EQ(-1, appdoubles::shell().keyframeCalls.back().index);
    keys(&fx1).push_back(5 * kSec);
    appdoubles::shell().keyframeCalls.clear();
    reinterpret_cast<tENVPOINT*>(a->points->storage)[1].time = 3 * kSec;
    Envelope_SyncEffectKeyframes(a);
    EXPECT_EQ((std::vector<NANOTIME>{0, 2 * kSec, 5 * kSec}), keys(&fx1));
    EXPECT_TRUE(appdoubles::shell().keyframeCalls.empty());

    // Every effect envelope goes, the volume envelope stays.
    EnvelopeSet_RemoveEffectEnvelopes(&s.set);
    EXPECT_EQ(1, s.count());
    EXPECT_EQ(0, s.at(0)->key);
}

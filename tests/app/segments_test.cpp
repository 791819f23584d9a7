// segments_test.cpp - render segments of audio tracks as text dumps: an
// event with fades, a gap before an event, automatic crossfades on and off
// with the saved fade-in coming back, nested events with quick fades, and
// the rebuild through the project's length update.
#include <sstream>
#include "appfixture.h"
#include "talun/segments.h"

namespace {

// Most tests place events on the fixture's audio track, rebuild it and compare the segment list
// with expected text. Times go in through sec and come back out through secs, so the expected
// strings read as a timeline in seconds. dump writes out both sides of each segment, with levels
// and curves, while expectGapless holds the rules that apply to the list whatever the events are.
// Events and preferences have to be in place before the rebuild, since its result is what the
// tests look at.
std::string secs(NANOTIME t)
{
    // The end mark is tested before the division because it is no real time. The open stretch
    // after the last event has a length that reaches exactly to the mark, so it prints as
    // "10-END", and the closing entry of length 0 prints as "END-END".
    if (t == YQ_SEGMENT_END)
        return "END";
    std::ostringstream s;
    // Default stream formatting drops trailing zeros, so 12.5 s gives "12.5" and 10 s gives "10".
    s << (double)t / YQ_NT_SECOND;
    return s.str();
}

}  // namespace

class Segments : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        track = addTrack(YQMT_AUDIO);
    }
    // One line per segment: "start-end A[event level>level curve] B[... ramp length]".
    std::string dump()
    {
        std::ostringstream out;
        for (LONG i = 0; i < Track_GetSegmentCount(track); ++i) {
            const YQRENDERSEGMENT* s = Track_GetSegment(track, i);
            out << secs(s->ntStart) << "-" << secs(s->ntStart + s->ntLength);
            for (const YQSEGSIDE* side : {&s->A, &s->B}) {
                // A gap has no event on either side and so prints as its times alone, such as
                // "0-5".
                if (!side->pEvent)
                    continue;
                out << " " << (side == &s->A ? "A" : "B") << "[e" << Event_GetIndex(doc, side->pEvent) << " "
                    << side->flStartLevel << ">" << side->flEndLevel << " c" << side->iCurve;
                // The ramp length is written for side B only; EventWithFades checks the one of
                // side A directly.
                if (side == &s->B)
                    out << " r" << secs(side->ntRampLength);
                out << "]";
            }
            out << "\n";
        }
        return out.str();
    }
    // The list runs from 0 without holes, in time order, and ends with the closing entry.
    void expectGapless()
    {
        const LONG n = Track_GetSegmentCount(track);
        // A track without events has no closing entry either, so an empty list passes here.
        if (n == 0)
            return;
        // Holds the end of the previous segment, which must be the start of the next one. After
        // the open stretch it equals the end mark, so the closing entry fits the same check.
        NANOTIME at = 0;
        for (LONG i = 0; i < n; ++i) {
            const YQRENDERSEGMENT* s = Track_GetSegment(track, i);
            EXPECT_EQ(s->ntStart, at) << "segment " << i;
            // Zero has to be allowed because the closing entry has no length.
            EXPECT_GE(s->ntLength, 0);
            if (s->B.pEvent) {
                EXPECT_NE(s->A.pEvent, nullptr) << "B only fades out under A";
            }
            at = s->ntStart + s->ntLength;
        }
        // Side B needs no check here: with no event on A, the loop above has already failed an
        // event on B.
        const YQRENDERSEGMENT* last = Track_GetSegment(track, n - 1);
        EXPECT_EQ(last->ntStart, YQ_SEGMENT_END);
        EXPECT_EQ(last->A.pEvent, nullptr);
        EXPECT_EQ(last->A.pStream, nullptr);
    }
    // The fade lengths are written straight into the new event, and the returned pointer lets a
    // test change curves or gain before it rebuilds.
    YQTRACKEVENT* event(NANOTIME start, NANOTIME length, NANOTIME in = 0, NANOTIME out = 0)
    {
        YQTRACKEVENT* e = addEvent(track, start, length);
        e->Fade.ntIn = in;
        e->Fade.ntOut = out;
        return e;
    }
    YQTRACK* track = nullptr;
};

TEST_F(Segments, EventWithFades)
{
    TestMedia m(YQMT_AUDIO, sec(30));
    YQTRACKEVENT* e = event(0, sec(10), sec(1), sec(2));
    addTake(e, m, sec(4), sec(10));
    ASSERT_EQ(Track_RebuildSegments(track), S_OK);
    // New events fade in fast (curve 2) and out slow (curve -2).
    EXPECT_EQ(dump(), "0-1 A[e0 0>1 c2]\n"
                      "1-8 A[e0 1>1 c0]\n"
                      "8-10 A[e0 1>0 c-2]\n"
                      "10-END\n"
                      "END-END\n");
    expectGapless();
    EXPECT_EQ(track->ntEnd, sec(10));
    EXPECT_EQ(track->fdwState & YQTS_REBUILD, 0u);
    // Stream positions follow the take's start, and the stream is the take's.
    const YQRENDERSEGMENT* body = Track_GetSegment(track, 1);
    // The body starts 1 s into the event, after the fade-in, and the take starts at 4 s in its
    // media, so the stream is read from 5 s.
    EXPECT_EQ(body->A.ntPosition, sec(4) + sec(1));
    EXPECT_EQ(body->A.pStream, &m.stream);
    // The steady part from 1 s to 8 s counts as one ramp of 7 s, though its level doesn't change.
    EXPECT_EQ(body->A.ntRampLength, sec(7));
    EXPECT_EQ(body->A.dRate, 1.0);
}

TEST_F(Segments, EventLaterOnTheTrackStartsWithAGap)
{
    event(sec(5), sec(3));
    ASSERT_EQ(Track_RebuildSegments(track), S_OK);
    EXPECT_EQ(dump(), "0-5\n5-8 A[e0 1>1 c0]\n8-END\nEND-END\n");
    expectGapless();
    EXPECT_EQ(track->ntEnd, sec(8));
}

TEST_F(Segments, EmptyTrackHasNoSegments)
{
    ASSERT_EQ(Track_RebuildSegments(track), S_OK);
    EXPECT_EQ(Track_GetSegmentCount(track), 0);
    EXPECT_EQ(track->ntEnd, 0);
}

TEST_F(Segments, AutomaticCrossfadeAndItsSavedFadeIn)
{
    YQTRACKEVENT* first = event(0, sec(10));
    // The first event is built alone, so the second one arrives beside an event that has already
    // been through a rebuild.
    ASSERT_EQ(Track_RebuildSegments(track), S_OK);
    YQTRACKEVENT* second = event(sec(8), sec(12), sec(0.5));
    ASSERT_EQ(Track_RebuildSegments(track), S_OK);
    // The first event ends at 10 s and the second starts at 8 s, which makes 2 s; the 0.5 s it had
    // before goes to ntSavedIn.
    EXPECT_EQ(second->Fade.ntIn, sec(2)) << "the overlap becomes the fade-in";
    EXPECT_EQ(second->Fade.ntSavedIn, sec(0.5));
    EXPECT_EQ(second->Fade.fdwState & (YQFS_AUTOXFADE | YQFS_SAVEDIN), (DWORD)(YQFS_AUTOXFADE | YQFS_SAVEDIN));
    // In the overlap the later event is on side A and the earlier one fades out on side B.
    EXPECT_EQ(dump(), "0-8 A[e0 1>1 c0]\n"
                      "8-10 A[e1 0>1 c2] B[e0 1>0 c-2 r2]\n"
                      "10-20 A[e1 1>1 c0]\n"
                      "20-END\n"
                      "END-END\n");
    expectGapless();
    EXPECT_EQ(first->Fade.fdwState & (YQFS_NEWLEFT | YQFS_NEWRIGHT), 0u);
    EXPECT_EQ(second->Fade.fdwState & (YQFS_NEWLEFT | YQFS_NEWRIGHT), 0u);

    // Rebuilt again, the two built events keep their crossfade.
    ASSERT_EQ(Track_RebuildSegments(track), S_OK);
    // The saved 0.5 s must also survive this second rebuild and not be replaced by the 2 s now in
    // ntIn; the move below shows that it does.
    EXPECT_EQ(second->Fade.ntIn, sec(2));

    // Moved apart, the saved fade-in comes back.
    ASSERT_EQ(Event_SetStart(doc, second, sec(12), nullptr), S_OK);
    // The second event now starts 2 s after the first one ends, so there is no overlap left to
    // keep the crossfade.
    ASSERT_EQ(Track_RebuildSegments(track), S_OK);
    EXPECT_EQ(second->Fade.ntIn, sec(0.5));
    EXPECT_EQ(second->Fade.fdwState & YQFS_AUTOXFADE, 0u);
    EXPECT_EQ(dump(), "0-10 A[e0 1>1 c0]\n"
                      "10-12\n"
                      "12-12.5 A[e1 0>1 c2]\n"
                      "12.5-24 A[e1 1>1 c0]\n"
                      "24-END\n"
                      "END-END\n");
    expectGapless();
}

TEST_F(Segments, CrossfadesOffKeepOwnFadeIns)
{
    appdoubles::setPref<LONG>(YQPREF_AUTOCROSSFADE, 0);
    struct Case {
        double fadeIn;
        const char* overlap;  // the segments from 8 s
    } cases[] = {
        {0.5, "8-8.5 A[e1 0>1 c2] B[e0 1>0 c-2 r0.5]\n8.5-20 A[e1 1>1 c0]\n"},
        {0.0, "8-20 A[e1 1>1 c0]\n"},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty track, so the events are e0 and e1 again in the text.
        Track_DeleteAllEvents(doc, track);
        event(0, sec(10));
        YQTRACKEVENT* second = event(sec(8), sec(12), sec(c.fadeIn));
        ASSERT_EQ(Track_RebuildSegments(track), S_OK);
        EXPECT_EQ(second->Fade.ntIn, sec(c.fadeIn));
        EXPECT_EQ(second->Fade.fdwState & YQFS_AUTOXFADE, 0u);
        // Though the first event runs to 10 s, it is heard only as long as the second one fades
        // in: to 8.5 s in the first case, and only to 8 s in the second, where there is no
        // fade-in.
        EXPECT_EQ(dump(), std::string("0-8 A[e0 1>1 c0]\n") + c.overlap + "20-END\nEND-END\n")
            << "fade-in " << c.fadeIn;
        expectGapless();
    }
}

// A fade-out that the next event cuts short ends at the level the curve has there.
TEST_F(Segments, FadeOutCutByTheNextEvent)
{
    // With automatic crossfades on, the overlap of 2 s would become the fade-in in place of the 1
    // s set below.
    appdoubles::setPref<LONG>(YQPREF_AUTOCROSSFADE, 0);
    event(0, sec(10), 0, sec(4));
    YQTRACKEVENT* next = event(sec(8), sec(4));
    next->Fade.ntIn = sec(1);
    // This curve shapes the event being faded out, so it appears as c1 on side B, while side A
    // keeps the fade-in's own c2.
    next->Fade.iCurveCrossIn = 1;
    ASSERT_EQ(Track_RebuildSegments(track), S_OK);
    // Slow curve from 1 at 6 s to 0 at 10 s: 1 - (2/4)^2 at 8 s.  The next
    // event's fade-in takes the first event from there to 0 over 1 s.
    EXPECT_EQ(dump(), "0-6 A[e0 1>1 c0]\n"
                      "6-8 A[e0 1>0.75 c-2]\n"
                      "8-9 A[e1 0>1 c2] B[e0 0.75>0 c1 r1]\n"
                      "9-12 A[e1 1>1 c0]\n"
                      "12-END\n"
                      "END-END\n");
    expectGapless();
}

TEST_F(Segments, NestedEventFadesInAndOutOfItsContainer)
{
    appdoubles::setPref<LONGLONG>(YQPREF_QUICKFADELEN, sec(0.25));
    YQTRACKEVENT* outer = event(0, sec(10));
    // A gain other than 1 shows that the container's ramps start from and return to its own level,
    // 0.5, and not full level.
    outer->Fade.dGain = 0.5f;
    YQTRACKEVENT* inner = event(sec(3), sec(2));
    // Four different curves tell the four ramps apart in the text. The fade-out curve 0 comes out
    // as c1 in the segment; c0 is seen there only where the level stays the same.
    inner->Fade.iCurveIn = -2;
    inner->Fade.iCurveCrossIn = 2;
    inner->Fade.iCurveOut = 0;
    inner->Fade.iCurveCrossOut = -2;
    ASSERT_EQ(Track_RebuildSegments(track), S_OK);
    EXPECT_EQ(inner->Fade.ntIn, sec(0.25)) << "quick fades reach the nested event";
    EXPECT_EQ(inner->Fade.ntOut, sec(0.25));
    EXPECT_NE(inner->Fade.fdwState & YQFS_TRANSIENT, 0u);
    EXPECT_EQ(outer->Fade.ntIn, 0) << "a nested event is no crossfade of its container";
    EXPECT_EQ(dump(), "0-3 A[e0 0.5>0.5 c0]\n"
                      "3-3.25 A[e1 0>1 c-2] B[e0 0.5>0 c2 r0.25]\n"
                      "3.25-4.75 A[e1 1>1 c0]\n"
                      "4.75-5 A[e1 1>0 c1] B[e0 0>0.5 c-2 r0.25]\n"
                      "5-10 A[e0 0.5>0.5 c0]\n"
                      "10-END\n"
                      "END-END\n");
    expectGapless();
}

TEST_F(Segments, LengthUpdateRebuildsFlaggedTracks)
{
    event(0, sec(4));
    // The flag is set by hand, so the rebuild seen below comes from the length update and not from
    // a direct call.
    track->fdwState |= YQTS_REBUILD;
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    EXPECT_EQ(track->fdwState & YQTS_REBUILD, 0u);
    // The event, the open stretch after it and the closing entry.
    EXPECT_EQ(Track_GetSegmentCount(track), 3);
    EXPECT_EQ(track->ntEnd, sec(4));
    YQTRACK* video = addTrack(YQMT_VIDEO);
    TestMedia vm(YQMT_VIDEO, sec(6), 60);
    YQTRACKEVENT* v = addEvent(video, sec(1), sec(6));
    addTake(v, vm, 0, sec(6));
    // Cleared first, so that a stream found after the rebuild must have been opened by it.
    v->hVideoStream = nullptr;
    ASSERT_EQ(Track_RebuildSegments(video), S_OK);
    EXPECT_EQ(video->ntEnd, sec(7));
    EXPECT_NE(v->hVideoStream, nullptr) << "the video end build opens the events' streams";
    // The rebuild gives a video track its end, 1 s + 6 s, but no segment list.
    EXPECT_EQ(Track_GetSegmentCount(video), 0);
}

// Events with gaps and fades give four segments each, more than the list's
// first room of one per event: the list grows as the segments are made, and
// a rebuild with fewer events, then with more again, reuses it whole.
TEST_F(Segments, ManyFadedEventsGrowTheListAndRebuildsReuseIt)
{
    const int kEvents = 40;
    for (int i = 0; i < kEvents; ++i)
        event(sec(10 * i + 1), sec(6), sec(1), sec(2));
    auto expectFourEach = [&](int events) {
        ASSERT_EQ(Track_RebuildSegments(track), S_OK);
        // Gap, fade-in, body and fade-out for each event, then the open stretch and the closing
        // entry: 162 entries for 40 events.
        ASSERT_EQ(Track_GetSegmentCount(track), 4 * events + 2);
        expectGapless();
        for (int i = 0; i < events; ++i) {
            const YQRENDERSEGMENT* gap = Track_GetSegment(track, 4 * i);
            EXPECT_EQ(gap->A.pEvent, nullptr) << "event " << i;
            // A gap starts where the event before it ends: for i = 1 that is 1 s + 6 s = 7 s, or
            // 10 * 1 - 3.
            EXPECT_EQ(gap->ntStart, i == 0 ? 0 : sec(10 * i - 3)) << "event " << i;
            const LONG curves[] = {2, 0, -2};
            for (int k = 0; k < 3; ++k) {
                const YQRENDERSEGMENT* s = Track_GetSegment(track, 4 * i + 1 + k);
                EXPECT_EQ(s->A.pEvent, reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[i]) << "event " << i << " part " << k;
                EXPECT_EQ(s->A.iCurve, curves[k]) << "event " << i << " part " << k;
            }
        }
        // The last event starts at 10 * (events - 1) + 1 and lasts 6 s, so 40 events end at 397 s.
        EXPECT_EQ(track->ntEnd, sec(10 * (events - 1) + 7));
    };
    expectFourEach(kEvents);
    const std::string whole = dump();
    // Deleting from the back keeps the remaining indexes valid and leaves the first ten events.
    for (int i = kEvents - 1; i >= kEvents / 4; --i)
        ASSERT_EQ(Track_DeleteEventAt(doc, track, i, TRUE), S_OK);
    expectFourEach(kEvents / 4);
    for (int i = kEvents / 4; i < kEvents; ++i)
        event(sec(10 * i + 1), sec(6), sec(1), sec(2));
    expectFourEach(kEvents);
    // The same text as before shows that nothing of the shorter list is left in the regrown one.
    EXPECT_EQ(dump(), whole);
}

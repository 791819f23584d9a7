// event_test.cpp - events, fades, takes and their offsets.
#include <malloc.h>
#include <string>
#include "appfixture.h"
#include "projectreach.h"

using Events = AppDocument;
using Takes = AppDocument;

// Fades longer than their event are scaled down in proportion, not cut one after the other: 6 s
// and 2 s want 8 s of a 4 s event, so both are halved to 3 s and 1 s. Fades that fit stay as they
// are, a negative length counts as 0, and an event of length 0 leaves no fade at all. In the huge
// case the sum of the fades still fits a signed 64-bit value, but fade times length would not.
TEST(Fades, ClampFitsFadesIntoTheEvent)
{
    struct Case {
        NANOTIME in, out, length, wantIn, wantOut;
    } cases[] = {
        {sec(6), sec(2), sec(4), sec(3), sec(1)},
        {0, sec(6), sec(4), 0, sec(4)},
        {sec(5), 0, sec(4), sec(4), 0},
        {sec(1), sec(1), sec(4), sec(1), sec(1)},
        {-5, sec(1), sec(4), 0, sec(1)},
        {sec(1), sec(1), 0, 0, 0},
        // Huge lengths do not overflow.
        {0x3FFFFFFFFFFFFFFFLL, 0x3FFFFFFFFFFFFFFFLL, 0x1000000000000000LL, 0x0800000000000000LL,
         0x0800000000000000LL},
    };
    for (const Case& c : cases) {
        // Value-initialised, so that the two lengths set below are the only fields that are not
        // zero.
        YQFADE f{};
        f.ntIn = c.in;
        f.ntOut = c.out;
        Fade_Clamp(&f, c.length);
        EXPECT_EQ(f.ntIn, c.wantIn) << c.in << " + " << c.out << " in " << c.length;
        EXPECT_EQ(f.ntOut, c.wantOut) << c.in << " + " << c.out << " in " << c.length;
    }
}

// Curve 2 rises fast and then flattens, curve -2 is its mirror image and curve 1 is linear.
// Halfway from 0 to 1 they give 1 - 0.5 * 0.5 = 0.75, 0.5 * 0.5 = 0.25 and 0.5.
TEST(Fades, CurvesAreSafeForEmptyAndLongFades)
{
    // A fade of no length gives its end level.
    EXPECT_DOUBLE_EQ(Fade_GetLevel(2, 0.0, sec(5), 1.0, sec(5), sec(5)), 1.0);
    // Here the end, 4 s, lies before the start, 5 s; such a fade also gives its end level.
    EXPECT_DOUBLE_EQ(Fade_GetLevel(0, 1.0, sec(5), 0.25, sec(4), sec(6)), 0.25);
    // A 400 s fade, where D squared is beyond 64-bit integers.
    const NANOTIME t0 = sec(10), t1 = sec(410), mid = sec(210);
    EXPECT_NEAR(Fade_GetLevel(2, 0.0, t0, 1.0, t1, mid), 0.75, 1e-12);
    EXPECT_NEAR(Fade_GetLevel(-2, 0.0, t0, 1.0, t1, mid), 0.25, 1e-12);
    EXPECT_NEAR(Fade_GetLevel(1, 0.0, t0, 1.0, t1, mid), 0.5, 1e-12);
    // At the two ends of a fade the level must meet the given end levels, whatever the curve, or
    // the sound would jump there.
    EXPECT_NEAR(Fade_GetLevel(2, 1.0, t0, 0.0, t1, t1), 0.0, 1e-12);
    EXPECT_NEAR(Fade_GetLevel(-2, 1.0, t0, 0.0, t1, t0), 1.0, 1e-12);
}

// Event_SetFades fits the fades itself, so a caller may pass any lengths: 6 s and 2 s are stored
// as 3 s and 1 s on this 4 s event.
TEST_F(Events, FadesOnAFourSecondEvent)
{
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = addEvent(t, 0, sec(4));
    YQFADE f = e->Fade;
    f.ntIn = sec(6);
    f.ntOut = sec(2);
    // These two bits are set only in the copy handed in; the check after the call shows that the
    // event does not keep them.
    f.fdwState |= YQFS_AUTOXFADE | YQFS_SAVEDIN;
    // Both sets of flags are cleared first, because creating the track and event may have raised
    // them already and the checks below would then prove nothing.
    t->fdwState &= ~YQTS_REBUILD;
    doc->fdwRefresh = 0;
    EXPECT_EQ(Event_SetFades(e, &f), S_OK);
    EXPECT_EQ(e->Fade.ntIn, sec(3));
    EXPECT_EQ(e->Fade.ntOut, sec(1));
    EXPECT_EQ(e->Fade.fdwState & (YQFS_AUTOXFADE | YQFS_SAVEDIN), 0u);
    EXPECT_TRUE(t->fdwState & YQTS_REBUILD);
    EXPECT_TRUE(doc->fdwRefresh & YQPR_EVENTBODY);
    EXPECT_TRUE(doc->fdwRefresh & YQPR_REBUILD);
    // A copy of the stored, already fitted fades changes nothing, and the call says so with 1
    // (S_FALSE) instead of S_OK. The curve setter answers the same way.
    YQFADE same = e->Fade;
    EXPECT_EQ(Event_SetFades(e, &same), 1);
    same.iCurveIn = 0;
    EXPECT_EQ(Event_SetFadeCurves(e, &same), S_OK);
    EXPECT_EQ(e->Fade.iCurveIn, 0);
    EXPECT_EQ(Event_SetFadeCurves(e, &same), 1);
}

TEST_F(Events, CreationDefaultsRateAndGain)
{
    YQTRACK* t = addTrack(YQMT_AUDIO);
    // A length of 0 asks for the default, which is 5 s here.
    YQTRACKEVENT* e = addEvent(t, sec(2), 0);
    EXPECT_EQ(e->ntLength, sec(5)) << "no length takes the still length setting";
    EXPECT_EQ(e->dwTag, (DWORD)YQTAG_EVENT);
    EXPECT_EQ(e->dwKindTag, (DWORD)YQTAG_EVENTAUDIO);
    EXPECT_EQ(e->iColor, -1);
    EXPECT_EQ(e->Fade.dGain, 1.0f);
    EXPECT_EQ(e->Fade.iCurveIn, 2);
    EXPECT_EQ(e->Fade.iCurveOut, -2);
    EXPECT_EQ(e->Fade.fdwState, (DWORD)(YQFS_NEWLEFT | YQFS_NEWRIGHT));
    EXPECT_TRUE(e->fdwState & YQES_QUICKFADES);
    // The play rate is limited to 0.25 through 4, so 5 becomes 4 and 0.1 becomes 0.25.
    Event_SetPlayRate(e, 5);
    EXPECT_EQ(e->dRate, 4.0);
    Event_SetPlayRate(e, 0.1);
    EXPECT_EQ(e->dRate, 0.25);
    // With TRUE the value goes to the normalize gain and sets its state bit; setting the same
    // value again returns 1.
    EXPECT_EQ(Event_SetGain(e, TRUE, 0.5), S_OK);
    EXPECT_TRUE(e->fdwState & YQES_NORMALIZE);
    EXPECT_EQ(e->Fade.flNormalizeGain, 0.5f);
    EXPECT_EQ(Event_SetGain(e, TRUE, 0.5), 1);

    // Video events alternate their layers.
    YQTRACK* v = addTrack(YQMT_VIDEO);
    // Each new event takes the other layer than the one before it, which gives 0, 1, 0 for three
    // events in a row.
    YQTRACKEVENT* v1 = addEvent(v, 0, sec(1));
    YQTRACKEVENT* v2 = addEvent(v, sec(1), sec(1));
    YQTRACKEVENT* v3 = addEvent(v, sec(2), sec(1));
    EXPECT_EQ(v1->ixLayer, 0);
    EXPECT_EQ(v2->ixLayer, 1);
    EXPECT_EQ(v3->ixLayer, 0);
    EXPECT_FALSE(v1->fdwState & YQES_QUICKFADES);
    // An event on the project's video ruler is marked as such by the track it is added to, and is
    // then found as the ruler's first event.
    YQTRACKEVENT* onRuler = addEvent(doc->pVideoRuler, 0, sec(1));
    EXPECT_TRUE(onRuler->fdwState & YQES_VIDEORULER);
    YQTRACKEVENT* first = nullptr;
    EXPECT_TRUE(Project_GetVideoRulerFirstEvent(doc, &first));
    EXPECT_EQ(first, onRuler);
}

// A name is kept in a block of its own length: a project holds a name or
// two for each of its events.  Longer names are cut at the limit.
TEST_F(Events, NamesTakeTheMemoryOfTheirLength)
{
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = addEvent(t, 0, sec(4));
    const std::string limit(YQ_EVENT_NAME_MAX, 'n');
    // A short name, one of exactly the limit and one three characters over it, which must come
    // back as the limit's name.
    const struct {
        std::string name, kept;
    } cases[] = {{"Intro", "Intro"}, {limit, limit}, {limit + "cut", limit}};
    for (const auto& c : cases) {
        ASSERT_EQ(Event_SetName(doc, t, e, c.name.c_str()), S_OK);
        ASSERT_NE(e->pszName, nullptr);
        EXPECT_EQ(std::string(e->pszName), c.kept);
        // _msize gives the size that was asked of the C heap, so a fixed-size buffer would fail
        // here. "Intro" needs 5 characters and the terminator, 6 bytes.
        EXPECT_EQ(_msize(e->pszName), c.kept.size() + 1) << c.kept.size();
    }
    YQREGION* take = nullptr;
    ASSERT_EQ(Take_Create(e, nullptr, nullptr, 0, &take), S_OK);
    ASSERT_EQ(Take_SetName(take, "Take 2"), S_OK);
    EXPECT_STREQ(take->pszName, "Take 2");
    EXPECT_EQ(_msize(take->pszName), 7u);
    Take_Free(take);
}

TEST_F(Events, SplitGivesQuickEdgeFades)
{
    TestMedia media(YQMT_AUDIO, sec(30));
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = addEvent(t, sec(1), sec(10));
    addTake(e, media, sec(2), sec(10));
    // Fades of 1 s differ from the quick fades, so the checks after the split can tell an outer
    // edge that was kept from a new edge at the cut.
    YQFADE f = e->Fade;
    f.ntIn = sec(1);
    f.ntOut = sec(1);
    Event_SetFades(e, &f);
    ASSERT_EQ(e->Fade.ntIn, sec(1));

    YQTRACKEVENT* right = nullptr;
    // The event runs from 1 s to 11 s. A cut at either edge would leave an empty half, so it
    // returns 1, leaves the out pointer null and adds no event.
    EXPECT_EQ(Event_Split(doc, e, sec(1), 0, FALSE, &right), 1);
    EXPECT_EQ(Event_Split(doc, e, sec(11), 0, FALSE, &right), 1);
    EXPECT_EQ(right, nullptr);
    EXPECT_EQ(eventCount(t), 1);

    // The cut at 5 s leaves 4 s on the left and 6 s on the right. The old event stays as the left
    // half with its own fade-in, the new one takes over the fade-out, and both get a quick fade at
    // the cut.
    ASSERT_EQ(Event_Split(doc, e, sec(5), 0, FALSE, &right), S_OK);
    ASSERT_NE(right, nullptr);
    const NANOTIME quick = 100000;
    EXPECT_EQ(e->ntLength, sec(4));
    EXPECT_EQ(e->Fade.ntIn, sec(1));
    EXPECT_EQ(e->Fade.ntOut, quick);
    EXPECT_TRUE(e->Fade.fdwState & YQFS_NEWLEFT);
    EXPECT_EQ(right->ntStart, sec(5));
    EXPECT_EQ(right->ntLength, sec(6));
    EXPECT_EQ(right->Fade.ntIn, quick);
    EXPECT_EQ(right->Fade.ntOut, sec(1));
    EXPECT_TRUE(right->Fade.fdwState & YQFS_NEWRIGHT);
    ASSERT_NE(right->pActiveTake, nullptr);
    EXPECT_EQ(e->pActiveTake->ntStrmStart, sec(2));
    EXPECT_EQ(e->pActiveTake->ntStrmLength, sec(4));
    // The right half starts 4 s into the event, so its take starts at 2 s + 4 s = 6 s of the
    // stream and plays on without a gap. It is a take of its own, whose pEvent names the new
    // event.
    EXPECT_EQ(right->pActiveTake->ntStrmStart, sec(6));
    EXPECT_EQ(right->pActiveTake->ntStrmLength, sec(6));
    EXPECT_EQ(right->pActiveTake->pEvent, right);
    ASSERT_EQ(eventCount(t), 2);
    EXPECT_EQ(eventAt(t, 0), e);
    EXPECT_EQ(eventAt(t, 1), right);

    // With the quick fades switched off the cut gets none.
    appdoubles::setPref(10249, (LONG)0);
    // The right half had a 1 s fade-out, which moves on to the new piece; the cut edge is left at
    // 0 instead of keeping the old length.
    YQTRACKEVENT* right2 = nullptr;
    ASSERT_EQ(Event_Split(doc, right, sec(8), 0, FALSE, &right2), S_OK);
    EXPECT_EQ(right->Fade.ntOut, 0);
    EXPECT_EQ(right2->Fade.ntIn, 0);
}

TEST_F(Events, TrimMoveAndSnapOffset)
{
    TestMedia media(YQMT_AUDIO, sec(30));
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = addEvent(t, sec(10), sec(10));
    addTake(e, media, 0, sec(10));
    // The snap offset counts from the event's start, so this point lies at 13 s on the timeline.
    // It must stay there through the moves of the start below: offset 2 s for a start at 11 s, 1 s
    // for 12 s.
    e->ntSnapOffset = sec(3);

    NANOTIME start = sec(11);
    // A null length keeps the 10 s, so the event now runs from 11 s to 21 s. The take's start in
    // the stream stays at 0.
    EXPECT_EQ(Event_SetPositionAndLength(e, &start, nullptr, 0, nullptr), S_OK);
    EXPECT_EQ(e->ntSnapOffset, sec(2)) << "the snap point keeps its timeline position";

    EXPECT_EQ(Event_TrimStart(doc, e, sec(9)), S_OK) << "a time before the start changes nothing";
    // A time past the end would leave nothing of the event, so it is refused with 1.
    EXPECT_EQ(Event_TrimStart(doc, e, sec(30)), 1);
    // Trimming keeps the end at 21 s, so the length falls to 9 s, and the take's start moves on by
    // the second that was cut.
    EXPECT_EQ(Event_TrimStart(doc, e, sec(12)), S_OK);
    EXPECT_EQ(e->ntStart, sec(12));
    EXPECT_EQ(e->ntLength, sec(9));
    EXPECT_EQ(e->pActiveTake->ntStrmStart, sec(1));
    EXPECT_EQ(e->pActiveTake->ntStrmLength, sec(9));
    EXPECT_EQ(e->ntSnapOffset, sec(1));
    EXPECT_EQ(e->Fade.ntIn, 100000) << "the cut into the media gets a quick fade-in";

    // An end at the event's own start would leave no length and is refused, as above.
    EXPECT_EQ(Event_TrimEnd(doc, e, sec(12)), 1);
    EXPECT_EQ(Event_TrimEnd(doc, e, sec(16)), S_OK);
    EXPECT_EQ(e->ntLength, sec(4));
    EXPECT_EQ(e->Fade.ntOut, 100000);

    // Moving to another track of the same type.
    YQTRACK* other = addTrack(YQMT_AUDIO);
    EXPECT_EQ(Event_MoveToTrack(doc, other, e, sec(1), FALSE), S_OK);
    EXPECT_EQ(eventCount(t), 0);
    ASSERT_EQ(eventCount(other), 1);
    EXPECT_EQ(e->pTrack, other);
    EXPECT_EQ(e->ntStart, sec(1));
    // The same track and the same start again are no move, so the call returns 1.
    EXPECT_EQ(Event_MoveToTrack(doc, other, e, sec(1), FALSE), 1);
    // A track of another type refuses and the event stays where it was.
    YQTRACK* video = addTrack(YQMT_VIDEO);
    addEvent(video, 0, sec(1));
    EXPECT_EQ(Event_MoveToTrack(doc, video, e, 0, FALSE), E_FAIL);
    EXPECT_EQ(e->pTrack, other);
    EXPECT_EQ(eventCount(other), 1);
}

TEST_F(Takes, LoopingTakeWrapsInsideItsStream)
{
    TestMedia media(YQMT_AUDIO, sec(5));
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = addEvent(t, 0, sec(8));
    addTake(e, media, 0, sec(5));
    Event_SetStateBits(e, YQES_LOOP, YQES_LOOP);
    // Both are read and written back. In a 5 s stream a start of 12 s wraps to 12 - 10 = 2 s, and
    // the 8 s asked for are cut to the 3 s left before the stream's end.
    NANOTIME start = sec(12), length = sec(8);
    EXPECT_EQ(Event_SetTakeOffset(e, &start, &length), S_OK);
    EXPECT_EQ(e->pActiveTake->ntStrmStart, sec(2));
    EXPECT_EQ(e->pActiveTake->ntStrmLength, sec(3));
    EXPECT_EQ(start, sec(2));
    EXPECT_EQ(length, sec(3));
    // Negative starts wrap too: -1 s becomes 4 s. The length may be null.
    start = sec(-1);
    Event_SetTakeOffset(e, &start, nullptr);
    EXPECT_EQ(e->pActiveTake->ntStrmStart, sec(4));

    // Without loop the offsets are clamped into the stream.
    Event_SetStateBits(e, 0, YQES_LOOP);
    start = sec(12);
    length = sec(8);
    Event_SetTakeOffset(e, &start, &length);
    // The start stops one time unit short of the stream's end, so that a length of 1 is left
    // rather than 0.
    EXPECT_EQ(e->pActiveTake->ntStrmStart, sec(5) - 1);
    EXPECT_EQ(e->pActiveTake->ntStrmLength, 1);

    // A play rate of 2 halves the stream's length in event time.
    e->dRate = 2.0;
    start = 0;
    // At this rate the 5 s stream lasts 2.5 s, which is what remains of the 10 s asked for.
    length = sec(10);
    Event_SetTakeOffset(e, &start, &length);
    EXPECT_EQ(e->pActiveTake->ntStrmLength, sec(2.5));
}

TEST_F(Takes, TakeListAndActiveTake)
{
    TestMedia media(YQMT_AUDIO, sec(30));
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = nullptr;
    // Event_Create is called directly, since an event made by addEvent with length 0 ends up with
    // the default length.
    ASSERT_EQ(Event_Create(&e, doc, t, YQMT_AUDIO, 0, nullptr), S_OK);
    EXPECT_EQ(e->ntLength, 0);
    YQREGION* first = addTake(e, media, 0, sec(7));
    EXPECT_EQ(e->ntLength, sec(7)) << "an event of length 0 takes its first take's length";
    EXPECT_EQ(e->hTakes, nullptr) << "one active take needs no list";
    EXPECT_EQ(Event_GetTakeCount(e), 1);
    EXPECT_EQ(Event_GetActiveTakeIndex(e), 0);
    // The last argument false adds the take without making it active, so the first one stays
    // active.
    YQREGION* second = addTake(e, media, sec(1), sec(7), false);
    YQREGION* third = addTake(e, media, sec(2), sec(7), false);
    EXPECT_EQ(Event_GetTakeCount(e), 3);
    EXPECT_EQ(e->pActiveTake, first);
    EXPECT_EQ(Event_SelectTake(doc, e, 2), S_OK);
    EXPECT_EQ(e->pActiveTake, third);
    EXPECT_EQ(Event_SelectTake(doc, e, 5), E_FAIL);
    // Deleting the active take leaves the event without one; no neighbour moves up until a take is
    // selected.
    EXPECT_EQ(Event_DeleteTake(doc, e, third), S_OK);
    EXPECT_EQ(e->pActiveTake, nullptr);
    EXPECT_EQ(Event_GetTakeCount(e), 2);
    EXPECT_EQ(Event_DeleteTake(doc, e, third), E_FAIL) << "a take that is not the event's";
    // After the third take is gone the list holds first and second, so index 1 is the second.
    EXPECT_EQ(Event_SelectTake(doc, e, 1), S_OK);
    EXPECT_EQ(e->pActiveTake, second);
    EXPECT_EQ(Event_DeleteTake(doc, e, first), S_OK);
    EXPECT_EQ(e->hTakes, nullptr) << "the list goes once the active take stands alone";
    EXPECT_EQ(Event_GetTakeCount(e), 1);

    // Cleared so that the check below can only pass if the deletion sets the bit.
    e->fdwState &= ~YQES_QUICKFADES;
    EXPECT_EQ(Event_DeleteTake(doc, e, second), S_OK);
    EXPECT_EQ(Event_GetTakeCount(e), 0);
    EXPECT_EQ(e->pActiveTake, nullptr);
    EXPECT_TRUE(e->fdwState & YQES_QUICKFADES) << "deleting the active take sets the quick fades bit";
    NANOTIME s, l;
    EXPECT_EQ(Event_GetTakeRange(doc, e, &s, &l, FALSE), E_FAIL);
}

TEST_F(Takes, VideoFrameOfATake)
{
    TestMedia media(YQMT_VIDEO, sec(10), 100);
    YQTRACK* v = addTrack(YQMT_VIDEO);
    YQTRACKEVENT* e = addEvent(v, sec(1), sec(4));
    addTake(e, media, sec(2), sec(4));
    SIZE size{};
    EXPECT_DOUBLE_EQ(Event_GetVideoFrameFormat(doc, e, nullptr, nullptr, &size), 10.0);
    EXPECT_EQ(size.cx, 64);
    // One second into the event is 3 s into the stream, as the take starts at 2 s; at 10 frames a
    // second that is frame 30.
    EXPECT_EQ(Event_TimeToTakeFrame(doc, e, sec(1)), 30);
    // The take wraps at its end (start + length = 6 s).
    EXPECT_EQ(Event_TimeToTakeFrame(doc, e, sec(5)), 10);
    e->fdwState |= YQES_NOFRAMEWRAP;
    // Without the wrap the frame stays at the last one before the take's end: 6 s would be frame
    // 60, so it is 59.
    EXPECT_EQ(Event_TimeToTakeFrame(doc, e, sec(5)), 59);
    e->fdwState &= ~YQES_NOFRAMEWRAP;
    // Project time 1 s is the event's own start, hence the take's start at 2 s, frame 20.
    EXPECT_EQ(Event_ProjectTimeToTakeFrame(doc, e, sec(1)), 20);

    // A take of start 0 and length 0 gives the first frame, without a division by zero.
    e->pActiveTake->ntStrmStart = 0;
    e->pActiveTake->ntStrmLength = 0;
    EXPECT_EQ(Event_TimeToTakeFrame(doc, e, sec(2)), 0);
    // An event without length has no frame to show, which -1 tells apart from frame 0.
    e->ntLength = 0;
    EXPECT_EQ(Event_TimeToTakeFrame(doc, e, sec(2)), -1);
}

TEST_F(Takes, NormalizeGainFromTheTakesPeaks)
{
    TestMedia media(YQMT_AUDIO, sec(2));
    WAVEFORMATEX wfx{};
    wfx.wFormatTag = WAVE_FORMAT_PCM;
    wfx.nChannels = 2;
    wfx.nSamplesPerSec = 44100;
    wfx.wBitsPerSample = 16;
    wfx.nBlockAlign = 4;
    wfx.nAvgBytesPerSec = 44100 * 4;
    std::vector<short> samples(2 * 88200);
    for (size_t f = 0; f < 88200; ++f)
        samples[2 * f] = (short)(f % 2 ? 8000 : -8000);
    // The take covers 0.5 s to 1.5 s, frames 22050 to 66150, so of the two single peaks only this
    // one counts at first. Both lie in the second channel, which shows that the gain looks at all
    // channels.
    samples[2 * 30000 + 1] = -16384;  // inside the take
    samples[2 * 5000 + 1] = -28672;   // before it (peaks at whole steps of 256 are exact)
    media.stream.Audio.Format.pwfx = &wfx;
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = addEvent(t, 0, sec(1));
    addTake(e, media, sec(0.5), sec(1));
    EXPECT_EQ(Event_GetNormalizeGain(e), 0) << "no peaks yet";

    IAudioPeak* peaks = nullptr;
    HRESULT hr = YqAudioPeak_CreateMemoryInstance(&peaks, nullptr, &wfx, samples.data(), 88200, 256, 0);
    ASSERT_TRUE(SUCCEEDED(hr));
    // A result of 1 means the peaks are not there yet and have to be built before they are read.
    if (hr == 1) {
        ASSERT_TRUE(SUCCEEDED(peaks->Build(1, nullptr)));
    }
    media.stream.Audio.pPeaks = peaks;
    EXPECT_NEAR(Event_GetNormalizeGain(e), 32111.0 / 16384.0, 1e-9);
    // Now the take covers frames 0 to 44100 and so includes the louder peak at frame 5000; the
    // gain falls from about 1.96 to 1.12.
    e->pActiveTake->ntStrmStart = 0;
    EXPECT_NEAR(Event_GetNormalizeGain(e), 32111.0 / 28672.0, 1e-9);
    // The stream must let go of the pointer before the reference is released, or it would be left
    // pointing at freed peaks.
    media.stream.Audio.pPeaks = nullptr;
    peaks->Release();
}

// track_test.cpp - the document's defaults, tracks, numbering, audibility,
// the play limit handed to the transport, and duplication.
#include <algorithm>
#include <vector>
#include <string>
#include "appfixture.h"
#include "testtransport.h"
#include "talun/engine.h"
#include "../kernel/fakemixer.h"
#include "projectreach.h"

using ProjectDocument = AppDocument;
using Tracks = AppDocument;

// The checks up to the frame rate override read the document as the fixture made it, so they pin
// the defaults that the other tests here start from, such as 15 frames per second and a video
// width of 320.
TEST_F(ProjectDocument, NewDocumentHasItsListsDefaultsAndRuler)
{
    EXPECT_STREQ(doc->szFilePath, "Untitled");
    EXPECT_EQ(doc->fUntitled, 1);
    EXPECT_EQ(doc->pfdwRefresh, &doc->fdwRefresh);
    EXPECT_EQ(doc->idLockFreeThread, GetCurrentThreadId());
    EXPECT_EQ(doc->cLockRetries, 10000);
    EXPECT_EQ(doc->msLockSleep, 10);
    // A missing list ends the test here, because the lines below read hTracks->count without a
    // check of their own.
    for (HYQLIST l : {doc->hTracks, doc->hDeletedTracks, doc->hMediaPool, doc->hGroups, doc->hMarkers,
                      doc->hCommands, doc->hKeyFrames})
        ASSERT_NE(l, nullptr);
    ASSERT_NE(doc->pVideoRuler, nullptr);
    EXPECT_EQ(doc->pVideoRuler->eMediaType, YQMT_VIDEO);
    // The ruler's number is the lowest value a LONG can hold, well apart from the 1, 2, 3 of
    // numbered tracks and from the -2 of tracks left out of the numbering.
    EXPECT_EQ(doc->pVideoRuler->nNumber, (LONG)0x80000000);
    EXPECT_STREQ(doc->pVideoRuler->pszName, "Video Ruler");
    EXPECT_EQ(doc->hTracks->count, 0);
    EXPECT_DOUBLE_EQ(Project_GetFrameRate(doc), 15.0);
    EXPECT_EQ(doc->Time.nSampleRate, 44100u);
    EXPECT_DOUBLE_EQ(doc->Time.dTempo, 120.0);
    EXPECT_EQ(doc->Time.dwTimeSignature, 0x00040004u);
    EXPECT_EQ(doc->Time.dwReserved, 64u);
    YQAUDIOSETTINGS audio;
    Project_GetAudioSettings(doc, &audio);
    EXPECT_EQ(audio.dwMixerConfig, 1u);
    EXPECT_EQ(audio.cBuses, 1u);
    EXPECT_EQ(audio.nSampleRate, 44100u);
    EXPECT_EQ(audio.nBitsPerSample, 16u);
    EXPECT_EQ(doc->Video.cxRender, 320);
    EXPECT_EQ(doc->Video.eptRender, 28);
    YQRGBAFLOAT top;
    Project_GetVideoColor(doc, 3, &top);
    EXPECT_EQ(top.r, 1.0f);
    EXPECT_EQ(top.a, 1.0f);

    // A preference changes the default; the override replaces the frame rate.
    Project_SetOverrideFrameRate(doc, TRUE, 29.97);
    EXPECT_DOUBLE_EQ(Project_GetFrameRate(doc), 29.97);
    // The preference has to be in place before the second project is created. That project then
    // reports 25, which also shows that the 29.97 override belongs to doc alone and does not reach
    // other projects.
    appdoubles::setPref(10017, 25.0);
    YQPROJECT* other = Project_Create();
    ASSERT_NE(other, nullptr);
    EXPECT_DOUBLE_EQ(Project_GetFrameRate(other), 25.0);
    Project_Destroy(other);
}

TEST_F(ProjectDocument, SettingsReportTheirRefreshBits)
{
    // The refresh bits are cleared before each setter and compared whole afterwards, so a setter
    // that raised a further bit would fail as surely as one that raised none.
    doc->fdwRefresh = 0;
    YQAUDIOSETTINGS audio;
    // The setter takes the whole structure, so the current settings are read first and one field
    // is changed; a structure filled from scratch would overwrite the other settings too.
    Project_GetAudioSettings(doc, &audio);
    audio.cBuses = 4;
    Project_SetAudioSettings(doc, &audio);
    EXPECT_EQ(doc->fdwRefresh, (DWORD)YQPR_AUDIOSETTINGS);
    doc->fdwRefresh = 0;
    SIZE size{640, 480};
    EXPECT_EQ(Project_SetVideoFormat(doc, 0, nullptr, &size, 0), S_OK);
    EXPECT_EQ(doc->fdwRefresh, (DWORD)YQPR_SETTINGS);
    EXPECT_EQ(doc->Video.cxRender, 640);
    EXPECT_DOUBLE_EQ(doc->Video.vex.dFPS, 15.0) << "a frame rate of 0 is not taken";

    TestTransport transport;
    transport.state = 0x3;  // open and playing
    Engine_SetTransport(&transport);
    // The same size is passed with a real rate of 30, and the call has to fail as a whole while
    // the transport plays: dFPS is still 15 below.
    EXPECT_EQ(Project_SetVideoFormat(doc, 0, nullptr, &size, 30.0), E_FAIL);
    // The engine was given the address of a local object, so it must let go of it before the test
    // returns.
    Engine_SetTransport(nullptr);
    EXPECT_DOUBLE_EQ(doc->Video.vex.dFPS, 15.0);
}

TEST_F(Tracks, NamesAreCutTrimmedAndShownByPosition)
{
    YQTRACK* a = addTrack(YQMT_AUDIO);
    YQTRACK* b = addTrack(YQMT_AUDIO);
    YQTRACK* c = addTrack(YQMT_AUDIO);
    (void)a;
    std::string longName(300, 'x');
    doc->fdwRefresh = 0;
    // Of the 300 characters 127 are kept. The cut is silent: the answer is S_OK, as for a name
    // that fits.
    EXPECT_EQ(Track_SetName(doc, b, longName.c_str()), S_OK);
    EXPECT_EQ(strlen(b->pszName), 127u);
    EXPECT_TRUE(doc->fdwRefresh & YQPR_TRACKNAME);
    // A name of blanks trims down to nothing and is stored as a null pointer, not as an empty
    // string. Code that shows a name therefore goes through Track_GetDisplayName, which falls back
    // to the position, here the third track.
    EXPECT_EQ(Track_SetName(doc, c, "   \t  "), S_OK);
    EXPECT_EQ(c->pszName, nullptr);
    EXPECT_STREQ(Track_GetDisplayName(c), "Track 3");
    Track_SetName(doc, c, "  Drums ");
    EXPECT_STREQ(Track_GetDisplayName(c), "Drums");
}

TEST_F(Tracks, HiddenNumberingAndColourIndex)
{
    YQTRACK* a = addTrack(YQMT_AUDIO);
    YQTRACK* b = addTrack(YQMT_AUDIO);
    YQTRACK* c = addTrack(YQMT_AUDIO);
    doc->fdwRefresh = 0;
    // The second argument holds the new bit values and the third the mask of bits to change.
    // Hiding b closes the gap in the numbers at once: a stays 1, b becomes -2 and c moves from 3
    // to 2.
    EXPECT_EQ(Track_SetStateBits(b, YQTS_NOTNUMBERED, YQTS_NOTNUMBERED), S_OK);
    EXPECT_EQ(a->nNumber, 1);
    EXPECT_EQ(b->nNumber, -2);
    EXPECT_EQ(c->nNumber, 2);
    EXPECT_TRUE(doc->fdwRefresh & YQPR_TRACKLIST);
    EXPECT_EQ(Track_SetStateBits(b, YQTS_NOTNUMBERED, YQTS_NOTNUMBERED), 1) << "an unchanged state answers 1";
    // A value of 0 under the same mask clears the bit, and c goes back to 3.
    EXPECT_EQ(Track_SetStateBits(b, 0, YQTS_NOTNUMBERED), S_OK);
    EXPECT_EQ(c->nNumber, 3);

    // A video track is never numbered; the 256th track's colour index wraps.
    YQTRACK* v = addTrack(YQMT_VIDEO);
    EXPECT_EQ(v->nNumber, -2);
    // Four tracks exist by now; the loop fills the list to 255, so the next track sits at index
    // 255. Index 254 still has colour 254 while index 255 gets colour 0, so the colours wrap after
    // 255 values, not after 256.
    while (doc->hTracks->count < 255)
        addTrack(YQMT_MIDI);
    YQTRACK* last = addTrack(YQMT_TEXT);
    EXPECT_EQ(last->ixColor, 0);
    EXPECT_EQ(trackAt(254)->ixColor, 254);
}

TEST_F(Tracks, NewTracksOfEachTypeGetTheirParts)
{
    YQTRACK* audio = addTrack(YQMT_AUDIO);
    EXPECT_EQ(audio->Audio.dwKindTag, (DWORD)YQTAG_TRACKAUDIO);
    EXPECT_EQ(audio->Audio.flLevel, 1.0f);
    EXPECT_EQ(audio->Audio.lMixLast, -1);
    EXPECT_EQ(audio->Audio.aFxSends[31].fdwSend, (DWORD)YQSEND_POSTFADER);
    EXPECT_EQ(audio->Audio.aBusSends[25].fdwSend, 1u);
    EXPECT_NE(audio->Audio.hChain, nullptr);
    EXPECT_NE(audio->Audio.hRenderRequests, nullptr);
    EXPECT_EQ(audio->cvSize, 100);
    // A new audio track starts with the rebuild flag set. A test that wants to see an operation
    // raise it has to clear it first, as the test of Track_DeleteAllEvents does.
    EXPECT_TRUE(audio->fdwState & YQTS_REBUILD);
    YQTRACK* video = addTrack(YQMT_VIDEO);
    EXPECT_EQ(video->Video.dwKindTag, (DWORD)YQTAG_TRACKVIDEO);
    EXPECT_EQ(video->Video.PanCrop.dwTag, (DWORD)YQTAG_PANCROP);
    EXPECT_EQ(video->Video.aColors[2].r, 1.0f) << "fade top colour copied from the document";
    EXPECT_EQ(addTrack(YQMT_MIDI)->MIDI.dwKindTag, (DWORD)YQTAG_TRACKMIDI);
    EXPECT_EQ(addTrack(YQMT_TEXT)->Text.dwKindTag, (DWORD)YQTAG_TRACKTEXT);

    // Video-only operations refuse other types.
    EXPECT_EQ(Track_SetVideoSwitch(doc, audio, 0, TRUE), 1);
    EXPECT_EQ(Track_SetVideoSwitch(doc, video, 9, TRUE), E_NOTIMPL);
    // The switch number is not a bit position: switch 2 sets bit 0x1 of fdwVideo. Setting it again
    // answers 1, the same answer a track of another type gets, so 1 means that nothing was changed
    // and not why.
    EXPECT_EQ(Track_SetVideoSwitch(doc, video, 2, TRUE), S_OK);
    EXPECT_EQ(video->Video.fdwVideo, 0x1u);
    EXPECT_EQ(Track_SetVideoSwitch(doc, video, 2, TRUE), 1);
    YQRGBAFLOAT red{0, 0, 1, 1};
    // The colour setter differs from the switch setter on a track of the wrong type: it fails with
    // E_FAIL where the other answers 1. Both answer E_NOTIMPL for an index they do not know and 1
    // for an unchanged value.
    EXPECT_EQ(Track_SetVideoColor(doc, audio, 1, &red), E_FAIL);
    EXPECT_EQ(Track_SetVideoColor(doc, video, 6, &red), E_NOTIMPL);
    EXPECT_EQ(Track_SetVideoColor(doc, video, 1, &red), S_OK);
    EXPECT_EQ(Track_SetVideoColor(doc, video, 1, &red), 1);
}

TEST_F(Tracks, MediaTypeIsFixedOnceTheTrackHoldsEvents)
{
    YQTRACK* t = nullptr;
    ASSERT_EQ(Project_AddTrack(&t, doc, YQMT_NONE, -1, nullptr), S_OK);
    YQTRACKEVENT* first = nullptr;
    // The track starts as YQMT_NONE and the event settles its type. From then on the type is held
    // by the event, so the change to video below is refused.
    ASSERT_EQ(Event_Create(&first, doc, t, YQMT_AUDIO, 0, nullptr), S_OK);
    EXPECT_EQ(t->eMediaType, YQMT_AUDIO) << "a track without type takes its first event's";
    EXPECT_EQ(Track_SetMediaType(t, YQMT_VIDEO), E_FAIL);
    YQTRACK* audio = addTrack(YQMT_AUDIO);
    addEvent(audio, 0, sec(1));
    YQTRACKEVENT* e = nullptr;
    EXPECT_EQ(Event_Create(&e, doc, audio, YQMT_VIDEO, 0, nullptr), E_FAIL);
    // The refused event must leave no trace in the track, so the count is still that of the one
    // audio event.
    EXPECT_EQ(eventCount(audio), 1);
}

// One row of the audibility table. Entry i of types, states and silenced describes the same track,
// in the order the tracks are added.
struct AudibilityCase {
    const char* name;
    LONG types[4];
    DWORD states[4];   // solo 0x1, mute 0x2
    LONG soloType;     // Project_SetSoloMediaType argument, 0 none
    bool silenced[4];
};

class TrackAudibility : public AppDocument, public ::testing::WithParamInterface<AudibilityCase> {
protected:
    // Asking for the type that is already set switches it off, so the loop passes the current type
    // back until none is left. This needs a live document and therefore comes before the base
    // class's TearDown.
    void TearDown() override
    {
        // The solo media type is program-wide: clear it for the next case.
        while (Project_GetSoloMediaType() != 0)
            Project_SetSoloMediaType(doc, Project_GetSoloMediaType());
        AppDocument::TearDown();
    }
};

TEST_P(TrackAudibility, SoloAndMuteSilenceTheRightTracks)
{
    const AudibilityCase& c = GetParam();
    FakeMixer mixer;
    Engine_SetMixer(&mixer);
    YQTRACK* t[4];
    for (int i = 0; i < 4; ++i) {
        t[i] = addTrack(c.types[i]);
        // The mask covers both bits, so a state of 0 in the table clears solo and mute instead of
        // leaving them as they were.
        Track_SetStateBits(t[i], c.states[i], YQTS_SOLO | YQTS_MUTE);
    }
    if (c.soloType)
        Project_SetSoloMediaType(doc, c.soloType);
    // The returned calls are dropped on purpose: this empties the log of what the setup caused, so
    // that the single call counted below belongs to the update.
    mixer.log();
    Project_UpdateTrackAudibility(doc);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((t[i]->fdwState & YQTS_SILENCED) != 0, c.silenced[i]) << c.name << ", track " << i;
    std::vector<std::string> calls = mixer.log();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "InvalidateNode") << "the mixer re-reads the routing";
    // Here 0 is the answer for a pass without changes, unlike Track_SetStateBits, which answers 1
    // when nothing changes.
    EXPECT_EQ(Project_UpdateTrackAudibility(doc), 0) << "a second pass changes nothing";
    Engine_SetMixer(nullptr);
}

const LONG A = YQMT_AUDIO, V = YQMT_VIDEO;
// Solo works within a media type: in "one audio solo" the other audio track falls silent, the
// muted video track is silent by its mute and the last video track still plays. Solo wins over
// mute on the same track. A solo media type silences the tracks of other types even when they are
// soloed, as track 1 of "solo audio type" shows, and the solo and mute rules still hold inside the
// chosen type.
INSTANTIATE_TEST_SUITE_P(
    Table, TrackAudibility,
    ::testing::Values(
        AudibilityCase{"nothing set", {A, A, V, V}, {0, 0, 0, 0}, 0, {false, false, false, false}},
        AudibilityCase{"all muted", {A, A, V, V}, {2, 2, 2, 2}, 0, {true, true, true, true}},
        AudibilityCase{"one audio solo", {A, A, V, V}, {1, 0, 2, 0}, 0, {false, true, true, false}},
        AudibilityCase{"solo beats mute", {A, A, A, V}, {3, 2, 0, 0}, 0, {false, true, true, false}},
        AudibilityCase{"two solos", {A, A, A, A}, {1, 1, 0, 2}, 0, {false, false, true, true}},
        AudibilityCase{"solo video type", {A, A, V, V}, {0, 0, 0, 2}, V, {true, true, false, true}},
        AudibilityCase{"solo audio type", {A, V, V, A}, {0, 1, 0, 1}, A, {true, true, true, false}}),
    [](const ::testing::TestParamInfo<AudibilityCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in the name of a parameterised
        // case, and the names must differ. "one audio solo" becomes "one_audio_solo".
        std::string n = info.param.name;
        for (char& ch : n)
            if (!isalnum((unsigned char)ch))
                ch = '_';
        return n;
    });

TEST_F(Tracks, SoloMediaTypeTogglesAndIgnoresOtherTypes)
{
    doc->fdwRefresh = 0;
    EXPECT_EQ(Project_SetSoloMediaType(doc, YQMT_VIDEO), S_OK);
    EXPECT_EQ(Project_GetSoloMediaType(), YQMT_VIDEO);
    EXPECT_TRUE(doc->fdwRefresh & YQPR_AUDIBILITY);
    Project_SetSoloMediaType(doc, YQMT_VIDEO);
    EXPECT_EQ(Project_GetSoloMediaType(), 0) << "a second request for the same type clears it";
    Project_SetSoloMediaType(doc, YQMT_AUDIO);
    // Audio is set at this point, so a request for 7 clears the current type instead of being
    // ignored. With nothing set, the same request further down raises no refresh bit.
    Project_SetSoloMediaType(doc, 7);
    EXPECT_EQ(Project_GetSoloMediaType(), 0) << "7 counts as none";
    doc->fdwRefresh = 0;
    EXPECT_EQ(Project_SetSoloMediaType(doc, 7), S_OK);
    EXPECT_EQ(doc->fdwRefresh, 0u) << "nothing set and nothing asked changes nothing";
}

TEST_F(Tracks, PlayLimitGoesToTheTransport)
{
    TestTransport transport;
    FakeMixer mixer;
    Engine_SetTransport(&transport);
    Engine_SetMixer(&mixer);
    YQTRACK* t = addTrack(YQMT_AUDIO);
    YQTRACKEVENT* e = addEvent(t, 0, sec(10));
    // The length comes from the end of the last event, 10 s. The limit for the transport is worked
    // out from it by adding 2 s and taking the larger of that and 120 s.
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    EXPECT_EQ(doc->ntLength, sec(10));
    EXPECT_EQ(transport.end, sec(120)) << "the minimum display length wins over 10 s + 2 s";
    EXPECT_TRUE(doc->fdwRefresh & YQPR_LENGTH);

    NANOTIME length = sec(200);
    Event_SetPositionAndLength(e, nullptr, &length, 0, nullptr);
    Project_UpdateLength(doc);
    // 200 s plus the 2 s margin is now past the 120 s minimum, so the sum itself reaches the
    // transport.
    EXPECT_EQ(transport.end, sec(202));
    // Unchanged length: the transport is not told again.
    const LONG calls = transport.endCalls;
    Project_UpdateLength(doc);
    EXPECT_EQ(transport.endCalls, calls);
    // A longer track view wins.
    int tracksView = 0;
    appdoubles::setTracksView(&tracksView);
    // The local int merely gives the view a non-null address; the length it shows comes from the
    // shell double. 300 s plus 2 s is 302 s, and the 500 s shown in the view is larger.
    appdoubles::shell().shownProjectLength = sec(500);
    length = sec(300);
    Event_SetPositionAndLength(e, nullptr, &length, 0, nullptr);
    Project_UpdateLength(doc);
    EXPECT_EQ(transport.end, sec(500));
    // The doubles are shared beyond this test, so the shown length goes back to 0 and the pointer
    // to the local is taken out before it dies.
    appdoubles::shell().shownProjectLength = 0;
    appdoubles::setTracksView(nullptr);

    // While recording only the length is kept.
    transport.state = 0x21;
    length = sec(50);
    Event_SetPositionAndLength(e, nullptr, &length, 0, nullptr);
    // The call count is compared because the old end value alone could not tell a repeated call
    // from no call.
    const LONG before = transport.endCalls;
    Project_UpdateLength(doc);
    EXPECT_EQ(doc->ntLength, sec(50));
    EXPECT_EQ(transport.endCalls, before);
    Engine_SetTransport(nullptr);
    Engine_SetMixer(nullptr);
}

TEST_F(Tracks, EventOrderShiftAndSearch)
{
    YQTRACK* t = addTrack(YQMT_AUDIO);
    // The events are added out of order, so their places in the list come from sorting: early
    // covers 2 to 3 s, longOne 5 to 9 s and shortOne 5 to 6 s.
    YQTRACKEVENT* shortOne = addEvent(t, sec(5), sec(1));
    YQTRACKEVENT* longOne = addEvent(t, sec(5), sec(4));
    YQTRACKEVENT* early = addEvent(t, sec(2), sec(1));
    ASSERT_EQ(eventCount(t), 3);
    EXPECT_EQ(eventAt(t, 0), early);
    EXPECT_EQ(eventAt(t, 1), longOne) << "for equal starts the longer event comes first";
    EXPECT_EQ(eventAt(t, 2), shortOne);
    // The end is the latest end of the events, not the end of the last one in the list: shortOne
    // comes last but stops at 6 s, while longOne runs to 9 s.
    EXPECT_EQ(Track_GetEventsEnd(doc, t), sec(9));

    YQLLREGION range{};
    // The range is 3 to 6 s. The early event ends exactly at 3 s and does not count as a hit, so
    // longOne at index 1 is found. The region returned is the overlap, 5 to 6 s, not the event's
    // full 4 s.
    EXPECT_EQ(Track_FindEventInRange(doc, t, 0, sec(3), sec(3), &range), 1);
    EXPECT_EQ(range.start, sec(5));
    EXPECT_EQ(range.length, sec(1));
    // 3.5 to 4.5 s lies in the gap between the events, which gives -1. The region pointer may be
    // null.
    EXPECT_EQ(Track_FindEventInRange(doc, t, 0, sec(3.5), sec(1), nullptr), -1);
    // With a length of -1 the search from 8 s still finds longOne, which lasts until 9 s.
    EXPECT_EQ(Track_FindEventInRange(doc, t, 0, sec(8), -1, nullptr), 1);

    // Shifting by -10 s clamps starts at 0 and keeps the order.
    shortOne->fdwState |= YQES_LOCKED;
    EXPECT_EQ(Track_ShiftEvents(doc, t, 0, sec(-10)), S_OK);
    EXPECT_EQ(early->ntStart, 0);
    EXPECT_EQ(longOne->ntStart, 0);
    EXPECT_EQ(shortOne->ntStart, sec(5)) << "a kept event does not move";
    // Both moved events now start at 0, so the rule for equal starts applies and the longer one
    // goes in front. The two have changed places, and an index taken before a shift may name
    // another event after it.
    EXPECT_EQ(eventAt(t, 0), longOne);
    EXPECT_EQ(eventAt(t, 1), early);
    EXPECT_EQ(eventAt(t, 2), shortOne);
    // Counting from index 2 leaves just the locked event, so the answer is 1 and not S_OK.
    EXPECT_EQ(Track_ShiftEvents(doc, t, 2, sec(-1)), 1) << "nothing moved";
}

TEST_F(Tracks, DeletedTracksWaitForThePurge)
{
    YQTRACK* a = addTrack(YQMT_AUDIO);
    YQTRACK* b = addTrack(YQMT_AUDIO);
    addEvent(b, 0, sec(1));
    doc->fdwRefresh = 0;
    // The delete moves the track from hTracks to hDeletedTracks without freeing it, which is why b
    // can still be read below. After the purge the test no longer touches b.
    EXPECT_EQ(Project_DeleteTrack(doc, b, FALSE), S_OK);
    EXPECT_EQ(doc->hTracks->count, 1);
    EXPECT_EQ(doc->hDeletedTracks->count, 1);
    EXPECT_TRUE(b->fdwState & YQTS_DELETED);
    EXPECT_EQ(eventCount(b), 1) << "a deleted track keeps its events for undo";
    EXPECT_TRUE(doc->fdwRefresh & YQPR_DELETEDTRACK);
    EXPECT_EQ(Project_DeleteTrack(doc, b, FALSE), E_UNEXPECTED);
    EXPECT_EQ(a->nNumber, 1);
    Project_PurgeDeletedTracks(doc);
    EXPECT_EQ(doc->hDeletedTracks->count, 0);

    // Kept tracks and events survive a delete of a list of objects.
    YQTRACK* kept = addTrack(YQMT_AUDIO);
    Track_SetStateBits(kept, YQTS_KEPT, YQTS_KEPT);
    YQTRACKEVENT* e1 = addEvent(a, 0, sec(1));
    YQTRACKEVENT* e2 = addEvent(a, sec(2), sec(1));
    e2->fdwState |= YQES_RECORDED;
    HYQLIST objects = nullptr;
    YqList_CreateExZ(&objects, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr);
    // The list stores pointers, so the insert is given the address of the pointer. The casts give
    // the braced list one common element type.
    for (void* o : {(void*)kept, (void*)e1, (void*)e2})
        YqList_InsertList(objects, -1, &o, 1);
    // Two of the three objects are passed over, and the call still answers S_OK. Callers cannot
    // tell from the result that everything in the list is gone.
    EXPECT_EQ(Project_DeleteObjects(doc, objects), S_OK);
    YqList_Destroy(objects);
    EXPECT_EQ(doc->hTracks->count, 2);
    ASSERT_EQ(eventCount(a), 1);
    EXPECT_EQ(eventAt(a, 0), e2);
}

TEST_F(Tracks, DuplicateCopiesEventsAndTakes)
{
    TestMedia media(YQMT_AUDIO, sec(30));
    YQTRACK* t = addTrack(YQMT_AUDIO, "Vocals");
    t->Audio.ixOut = 3;
    t->Audio.aBusSends[3].flLevel = 0.5f;
    YQTRACKEVENT* e1 = addEvent(t, sec(1), sec(4));
    addTake(e1, media, sec(2), sec(4));
    addTake(e1, media, sec(5), sec(4), false);
    YQTRACKEVENT* e2 = addEvent(t, sec(8), sec(2));
    e2->Fade.ntIn = sec(0.5);
    addTake(e2, media, 0, sec(2));

    YQTRACK* copy = nullptr;
    // The last argument is the index for the copy. It lands right behind its source at index 1,
    // and its number follows from that place.
    ASSERT_EQ(Project_DuplicateTrack(doc, t, &copy, 1), S_OK);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->pszName, "Copy of Vocals");
    EXPECT_EQ(trackAt(1), copy);
    EXPECT_EQ(copy->nNumber, 2);
    EXPECT_EQ(copy->Audio.ixOut, 3);
    EXPECT_EQ(copy->Audio.aBusSends[3].flLevel, 0.5f);
    // Plain values such as the bus levels are copied, but the chain must be a new object and not
    // the source's pointer, or the two tracks would share one chain.
    EXPECT_NE(copy->Audio.hChain, t->Audio.hChain);
    ASSERT_EQ(eventCount(copy), 2);
    for (LONG i = 0; i < 2; ++i) {
        YQTRACKEVENT* a = eventAt(t, i);
        YQTRACKEVENT* b = eventAt(copy, i);
        EXPECT_NE(a, b);
        EXPECT_EQ(b->pTrack, copy);
        EXPECT_EQ(b->ntStart, a->ntStart);
        EXPECT_EQ(b->ntLength, a->ntLength);
        EXPECT_EQ(b->Fade.ntIn, a->Fade.ntIn);
        // The counts must match before the inner loop runs, since it uses the source's take index
        // on the copy as well.
        ASSERT_EQ(Event_GetTakeCount(b), Event_GetTakeCount(a));
        EXPECT_EQ(Event_GetActiveTakeIndex(b), Event_GetActiveTakeIndex(a));
        for (LONG k = 0; k < Event_GetTakeCount(a); ++k) {
            YQREGION* ta = Event_GetTake(a, k);
            YQREGION* tb = Event_GetTake(b, k);
            EXPECT_NE(ta, tb);
            EXPECT_EQ(tb->pEvent, b);
            // The media is shared between source and copy, while the takes are new objects that
            // point back to the copy's event.
            EXPECT_EQ(tb->pMedia, &media.media);
            EXPECT_EQ(tb->ntStrmStart, ta->ntStrmStart);
            EXPECT_EQ(tb->ntStrmLength, ta->ntStrmLength);
        }
    }
    // Without a name the copy has none.
    YQTRACK* unnamed = addTrack(YQMT_VIDEO);
    YQTRACK* copy2 = nullptr;
    ASSERT_EQ(Project_DuplicateTrack(doc, unnamed, &copy2, -1), S_OK);
    EXPECT_EQ(copy2->pszName, nullptr);
    EXPECT_EQ(copy2->eMediaType, YQMT_VIDEO);
}

TEST_F(ProjectDocument, VideoOutputSlotsOpenWithTheProjectFormat)
{
    appdoubles::shell().videoOutputs = 2;
    YQPROJECT* d = Project_Create();
    // The slot count matters while the project is created. It is reset before the assertion, so
    // that a failed create does not leave two outputs set for later tests.
    appdoubles::shell().videoOutputs = 0;
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(Project_GetVideoOutputCount(d, FALSE), 2);
    EXPECT_EQ(Project_GetVideoOutputCount(d, TRUE), 0);
    LONG last = 0;
    // Two slots have the indexes 0 and 1, so the highest index returned through last is 1, and
    // index 2 is the first one out of range.
    YQVIDEOOUTPUT* slot = Project_GetVideoOutput(d, 1, &last);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(last, 1);
    EXPECT_EQ(slot->ixSlot, 1);
    EXPECT_EQ(slot->pProject, d);
    EXPECT_EQ(Project_GetVideoOutput(d, 2, nullptr), nullptr);
    EXPECT_EQ(Project_ReleaseVideoOutput(d, 2), YQ_E_VIDEOSLOT);
    EXPECT_EQ(Project_InitVideoOutput(d, nullptr, -1), YQ_E_VIDEOSLOT);

    // Selecting a slot also opens it: 7 is brought down to 1, and slot 1 then has its format and
    // overlay filled in.
    EXPECT_EQ(Project_SelectVideoOutput(d, 7, FALSE), S_OK);
    EXPECT_EQ(Project_GetSelectedVideoOutput(d, FALSE), 1) << "the index is clamped to the slots";
    EXPECT_EQ(slot->fOpened, 1);
    EXPECT_EQ(slot->alState[0], -1);
    EXPECT_EQ(slot->Format.cxFrame, 320);
    EXPECT_EQ(slot->Format.cyFrame, 240);
    EXPECT_EQ(slot->Format.lTwo, 2);
    EXPECT_EQ(slot->Format.fdwOptions & 0x1F, 14u);
    EXPECT_DOUBLE_EQ(slot->Format.dFrameRate, 15.0);
    EXPECT_EQ(slot->Format.aColors[3].r, 1.0f) << "fade top colour";
    EXPECT_NE(slot->Overlay.hdc, nullptr);
    EXPECT_NE(slot->Overlay.pBits, nullptr);
    EXPECT_GT(slot->Overlay.cyText, 0);
    EXPECT_EQ(Project_RefreshVideoOutput(d), S_OK);
    EXPECT_EQ(slot->fOpened, 1);
    // Releasing closes the slot and drops its overlay, but the record stays with the project and
    // can still be read.
    EXPECT_EQ(Project_ReleaseVideoOutput(d, 1), S_OK);
    EXPECT_EQ(slot->fOpened, 0);
    EXPECT_EQ(slot->Overlay.hdc, nullptr);
    // At the lower end the clamp stops at -1, no selection, and not at slot 0.
    EXPECT_EQ(Project_SelectVideoOutput(d, -5, FALSE), S_OK);
    EXPECT_EQ(Project_GetSelectedVideoOutput(d, FALSE), -1);
    Project_SelectVideoOutput(d, 0, FALSE);
    EXPECT_EQ(Project_Destroy(d), S_OK);  // releases the opened slot
}

TEST_F(ProjectDocument, QueriesOverTracksAndCopies)
{
    YQTRACK* a = addTrack(YQMT_AUDIO);
    YQTRACK* v = addTrack(YQMT_VIDEO);
    a->Audio.ixIn = 2;
    a->Audio.ixOut = 5;
    v->Video.ixOut = 1;
    YQTRACKEVENT* e1 = addEvent(a, 0, sec(1));
    YQTRACKEVENT* e2 = addEvent(a, sec(2), sec(1));
    YQTRACKEVENT* e3 = addEvent(v, 0, sec(1));
    e1->fdwState |= YQES_LOOP;
    e3->fdwState |= YQES_LOOP;
    (void)e2;
    HYQLIST out = nullptr;
    YqList_CreateExZ(&out, sizeof(void*), 0, 4, 0, nullptr, nullptr, nullptr);
    EXPECT_EQ(Project_CollectEventsByState(doc, out, YQES_LOOP, YQES_LOOP, FALSE), S_OK);
    EXPECT_EQ(out->count, 2);
    EXPECT_EQ(Project_CollectEventsByState(doc, out, YQES_LOOP, YQES_LOOP, TRUE), S_OK);
    // The count is 1 and not 3, so each collection empties the list before filling it. With TRUE
    // the video event e3 is left out.
    ASSERT_EQ(out->count, 1);
    EXPECT_EQ(reinterpret_cast<YQTRACKEVENT**>(out->storage)[0], e1);
    EXPECT_EQ(Project_CollectEventsByState(nullptr, out, 0, 0, FALSE), E_INVALIDARG);
    YqList_Destroy(out);

    // The last argument picks the side: TRUE looks at the input port, FALSE at the output port.
    // Port 5 is the audio track's output, so it is in use with FALSE and free with TRUE.
    EXPECT_TRUE(Project_IsTrackPortInUse(doc, YQMT_AUDIO, 2, TRUE));
    EXPECT_TRUE(Project_IsTrackPortInUse(doc, YQMT_AUDIO, 5, FALSE));
    EXPECT_FALSE(Project_IsTrackPortInUse(doc, YQMT_AUDIO, 5, TRUE));
    EXPECT_TRUE(Project_IsTrackPortInUse(doc, YQMT_VIDEO, 1, FALSE));
    EXPECT_EQ(Project_CheckTracks(doc), S_OK);
    EXPECT_EQ(Project_GetTrackIndex(doc, v), 1);

    // The pan window's zone (the sixth word) must not land in the track's
    // record channel mode.
    a->Audio.lSecond = 2;
    // The fourth word is a marker that is not compared after reading back. The sixth, 12, must
    // return in back[5] while lSecond keeps the 2 set above.
    DWORD mix[6] = {7, 8, 9, 0xDEAD, 11, 12}, back[6] = {};
    EXPECT_EQ(Track_SetMixSettings(a, mix), S_OK);
    EXPECT_EQ(a->Audio.lSecond, 2);
    EXPECT_EQ(Track_GetMixSettings(a, back), S_OK);
    EXPECT_EQ(back[0], 7u);
    EXPECT_EQ(back[2], 9u);
    EXPECT_EQ(back[4], 11u);
    EXPECT_EQ(back[5], 12u);

    // Summary entries and the cart record are copied into global memory.
    EXPECT_EQ(Project_CopyNamedEntries(doc), nullptr) << "an empty summary gives no list";
    YqSummary_SetItem(&doc->Summary, mmioFOURCC('I', 'N', 'A', 'M'), "Evening Song");
    HYQLIST named = Project_CopyNamedEntries(doc);
    ASSERT_NE(named, nullptr);
    ASSERT_EQ(named->count, 1);
    HGLOBAL block = reinterpret_cast<HGLOBAL*>(named->storage)[0];
    // The block is a movable global handle, so it has to be locked for a pointer and unlocked
    // before the list is freed. It holds the four-byte code first and the zero-terminated text
    // from offset 4.
    const BYTE* entry = static_cast<const BYTE*>(GlobalLock(block));
    EXPECT_EQ(*reinterpret_cast<const FOURCC*>(entry), mmioFOURCC('I', 'N', 'A', 'M'));
    EXPECT_STREQ(reinterpret_cast<const char*>(entry + sizeof(FOURCC)), "Evening Song");
    GlobalUnlock(block);
    Project_FreeNamedEntries(named);
    EXPECT_EQ(Project_CopyBroadcastInfoList(doc), nullptr);
    doc->pCartInfo = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 424);
    doc->fCartInfo = 1;
    HYQLIST cart = Project_CopyBroadcastInfoList(doc);
    ASSERT_NE(cart, nullptr);
    EXPECT_EQ(GlobalSize(reinterpret_cast<HGLOBAL*>(cart->storage)[0]), 424u);
    Project_FreeBroadcastInfoList(cart);

    IStream* stream = nullptr;
    ASSERT_EQ(Stream_CreateOnHGlobal(nullptr, TRUE, &stream), S_OK);
    ULONG written = 0;
    stream->Write("abcdef", 6, &written);
    ULONGLONG position = 0;
    EXPECT_EQ(Stream_GetPosition(stream, &position), S_OK);
    EXPECT_EQ(position, 6u);
    Stream_Release(stream);
    // A null stream must be accepted; the line passes simply by returning.
    Stream_Release(nullptr);
}

namespace {
// The callback receives the record and no context of its own, so its results go into a global.
// Only the addresses are kept and compared, because the events are gone by the time the list is
// checked.
std::vector<YQTRACKEVENT*> g_released;
void CALLBACK noteRelease(void* record) { g_released.push_back(static_cast<YQTRACKEVENT*>(record)); }
}  // namespace

// Emptying a track frees each event once, whole: its owner (a view's cache)
// is told, its group loses it while a member on another track stays, and
// the track is left empty and flagged for its segments.
TEST_F(Tracks, DeletingAllEventsFreesEachOnceAndLeavesTheGroups)
{
    TestMedia m(YQMT_AUDIO, sec(60));
    YQTRACK* a = addTrack(YQMT_AUDIO);
    YQTRACK* b = addTrack(YQMT_AUDIO);
    std::vector<YQTRACKEVENT*> made;
    for (int i = 0; i < 6; ++i) {
        YQTRACKEVENT* e = addEvent(a, sec(2 * i), sec(1));
        addTake(e, m, 0, sec(1));
        *static_cast<YQOWNERCALLBACK*>(e->pExtension) = noteRelease;
        made.push_back(e);
    }
    YQTRACKEVENT* other = addEvent(b, 0, sec(1));
    YQEVENTGROUP* group = nullptr;
    ASSERT_EQ(Group_Create(&group, doc, doc->hGroups, -1, nullptr), S_OK);
    // Two members come from the track to be emptied and one from the other track, so the group
    // must shrink from three members to one and still exist.
    for (YQTRACKEVENT* e : {made[1], made[4], other})
        ASSERT_EQ(Group_AddEvent(doc, group, e), S_OK);
    g_released.clear();
    // A new track already has this flag set, so without clearing it the check below would pass
    // even if the delete did nothing to it.
    a->fdwState &= ~YQTS_REBUILD;
    doc->fdwRefresh = 0;
    EXPECT_EQ(Track_DeleteAllEvents(doc, a), S_OK);
    EXPECT_EQ(eventCount(a), 0);
    // Both lists are sorted because the order of the releases does not matter here. A double
    // release would still show, as seven entries against six.
    std::sort(g_released.begin(), g_released.end());
    std::sort(made.begin(), made.end());
    EXPECT_EQ(g_released, made) << "each event's owner is told once";
    ASSERT_EQ(group->hMembers->count, 1);
    EXPECT_EQ(reinterpret_cast<YQTRACKEVENT**>(group->hMembers->storage)[0], other);
    EXPECT_EQ(other->pGroup, group);
    EXPECT_TRUE(a->fdwState & YQTS_REBUILD);
    EXPECT_TRUE(doc->fdwRefresh & YQPR_EVENTLIST);
    EXPECT_EQ(Track_DeleteAllEvents(doc, a), S_OK) << "an empty track empties again";
    EXPECT_EQ(eventCount(b), 1);
}

// Tests of the project stream: every kind written and read back deep and
// shallow (compared as deep dumps), the byte counts reported, the older and
// shorter record layouts, and damaged streams, which give an error without
// harm and without reading beyond their data.
#include <gtest/gtest.h>
#include <math.h>
#include <string.h>
#include "persistfixture.h"
#include "talun/mediapool.h"
#include "yqfileio.h"
#include "talun/viewservices.h"
#include "projectreach.h"

namespace {

// Little-endian record bytes built from the record tables.
struct Rec {
    // The record so far. Each method appends to it and returns the object itself, so a record can
    // be written as one chain in the order of its fields.
    std::vector<BYTE> b;
    Rec& u32(DWORD v) { return raw(&v, 4); }
    Rec& i64(LONGLONG v) { return raw(&v, 8); }
    Rec& f32(float v) { return raw(&v, 4); }
    Rec& f64(double v) { return raw(&v, 8); }
    Rec& zeros(size_t n) { b.insert(b.end(), n, 0); return *this; }
    // Copies the value's memory as it lies, which is little-endian on Windows. No padding is
    // added, so the caller has to supply every gap of the layout with zeros().
    Rec& raw(const void* p, size_t n)
    {
        b.insert(b.end(), (const BYTE*)p, (const BYTE*)p + n);
        return *this;
    }
    // A text: its UTF-16 characters and terminator, as 2 x (length + 1) bytes.
    Rec& text(const char* s)
    {
        const size_t n = strlen(s);
        // Runs up to and including n, and the last round writes the terminator: "Old" gives 4
        // characters or 8 bytes. The cast to BYTE keeps a character above 0x7F from being
        // sign-extended into a wrong 16-bit value.
        for (size_t i = 0; i <= n; ++i)
            u16(i < n ? (BYTE)s[i] : 0);
        return *this;
    }
    Rec& u16(WORD v) { return raw(&v, 2); }
    // The size a record states for a text that follows it, terminator included: 2 x (5 + 1) = 12
    // for "Voice".
    static DWORD textBytes(const char* s) { return (DWORD)(2 * (strlen(s) + 1)); }
};

// Reads a field out of written bytes. It copies with memcpy because the offset need not be
// aligned, and it does not check the length: at + 4 must not exceed the size.
DWORD dwordAt(const std::vector<BYTE>& b, size_t at)
{
    DWORD v = 0;
    memcpy(&v, b.data() + at, 4);
    return v;
}

// The two helpers wrap the stream's entry points and hold each call to one more rule: the byte
// count reported must agree with what really went into or came out of the stream.
class ProjStream : public PersistDocument {
protected:
    // Writes one object into a fresh stream and returns its bytes. It expects S_OK, so tests of
    // refused writes call ProjStream_Write themselves.
    std::vector<BYTE> written(void* object, LONG kind, void* parent, BOOL deep)
    {
        MemStream m;
        ULONG n = 0;
        EXPECT_EQ(S_OK, ProjStream_Write(object, kind, parent, m.s, deep, &n)) << kind;
        std::vector<BYTE> bytes = m.bytes();
        EXPECT_EQ(bytes.size(), n) << "written count of kind " << kind;
        return bytes;
    }
    // Reads one record from the bytes and hands back the result unchecked, so that it serves
    // damaged data too. What parent must be depends on the kind: a track for an event, an event
    // for a take, the list for a marker, and null for a track that is to be added.
    HRESULT readBack(const std::vector<BYTE>& bytes, LONG kind, YQPROJECT* into, void* parent, LONG index,
                     BOOL deep, ULONG* consumed = nullptr)
    {
        MemStream m(bytes);
        ULONG n = 0;
        HRESULT hr = ProjStream_Read(kind, into, parent, index, m.s, deep, &n);
        // Also holds when the read fails: the count reported is the place where the stream stands,
        // not the length the record should have had.
        EXPECT_EQ(m.pos(), n) << "read count of kind " << kind;
        if (consumed)
            *consumed = n;
        return hr;
    }
};

TEST_F(ProjStream, TracksWrittenDeepReadBackEqualIntoAnotherProject)
{
    YQTRACK* audio = audioTrack("Voice");
    YQTRACK* video = videoTrack();
    YQTRACK* midi = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&midi, doc, YQMT_MIDI, -1, nullptr));
    YQPROJECT* other = newDoc();
    // Index -1 appends, so the copies stand in the other project in the order of this list, and
    // they can be compared index by index below.
    for (YQTRACK* t : {audio, video, midi}) {
        const std::vector<BYTE> bytes = written(t, YQTAG_TRACK, nullptr, TRUE);
        ULONG consumed = 0;
        ASSERT_EQ(S_OK, readBack(bytes, YQTAG_TRACK, other, nullptr, -1, TRUE, &consumed));
        EXPECT_EQ(bytes.size(), consumed);
    }
    ASSERT_EQ(3, dump::count(other->hTracks));
    for (LONG i = 0; i < 3; ++i)
        EXPECT_EQ(dump::track(doc, trackOf(doc, i)), dump::track(other, trackOf(other, i)));
    // The effect-parameter envelope stays behind; a new track is flagged for its segments.
    EXPECT_EQ(2, dump::count(eventOf(trackOf(other, 0), 0)->Envelopes.envelopes));
    // The flag is set by reading and does not depend on the stored state; the older track record
    // further down gets it too, although its own state word holds just the solo flag.
    EXPECT_TRUE(trackOf(other, 0)->fdwState & YQTS_REBUILD);
    EXPECT_FALSE(trackOf(other, 0)->fdwState & 0x80);
    // The takes found their media through their paths.
    EXPECT_EQ(2, dump::count(other->hMediaPool));
    EXPECT_TRUE(appdoubles::shell().keyframeLanes.empty()) << "no video effect was stored";
}

TEST_F(ProjStream, ShallowRecordsHoldTheFixedRecordAndTextsOnly)
{
    YQTRACK* audio = audioTrack("Voice");
    YQTRACKEVENT* e = eventOf(audio, 0);
    // Expected sizes are the fixed record plus its texts: 12 bytes for "Voice" and 24 for "First
    // event". The last two rows ask for a part that an audio track or its event has nothing to
    // store for, and a successful write of 0 bytes is expected.
    struct Case {
        void* object;
        LONG kind;
        void* parent;
        size_t bytes;
    } cases[] = {
        {audio, YQTAG_TRACK, nullptr, YQREC_TRACK + Rec::textBytes("Voice")},
        {e, YQTAG_EVENT, nullptr, YQREC_EVENT + Rec::textBytes("First event")},
        {&audio->Audio, YQTAG_TRACKAUDIO, audio, YQREC_TRACKAUDIO},
        {&e->Envelopes, YQTAG_ENVELOPESET, nullptr, YQREC_ENVELOPESET},
        {doc, YQKIND_SETTINGS, nullptr,
         YQREC_SETTINGS + ProjStream_TextBytes(doc->szFilePath) + ProjStream_TextBytes(doc->szRecordFolder) +
             YQREC_VIDEOSET},
        {&audio->dwTag, YQTAG_TRACKMIDI, audio, 0},
        {e, YQTAG_EVENTAUDIO, nullptr, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.bytes, written(c.object, c.kind, c.parent, FALSE).size()) << c.kind;
    // The record lengths lead the records; an event without a name has no text.
    const std::vector<BYTE> track = written(audio, YQTAG_TRACK, nullptr, FALSE);
    EXPECT_EQ((DWORD)YQREC_TRACK, dwordAt(track, 0));
    EXPECT_EQ(0u, dwordAt(track, 4) & 0x80);
    Event_SetName(doc, audio, e, nullptr);
    const std::vector<BYTE> unnamed = written(e, YQTAG_EVENT, nullptr, FALSE);
    ASSERT_EQ((size_t)YQREC_EVENT, unnamed.size());
    // Offset 36 holds the byte count of the name and offset 40 the fade state. Without a name the
    // count is 0 and no text follows, so the record is exactly YQREC_EVENT long.
    EXPECT_EQ(0u, dwordAt(unnamed, 36));
    EXPECT_EQ(0u, dwordAt(unnamed, 40) & ~7u) << "only fade bits 0 to 2 are stored";
    // A shallow track reads back without events.
    YQPROJECT* other = newDoc();
    ASSERT_EQ(S_OK, readBack(track, YQTAG_TRACK, other, nullptr, -1, FALSE));
    EXPECT_EQ(0, dump::count(trackOf(other, 0)->hEvents));
    EXPECT_STREQ("Voice", trackOf(other, 0)->pszName);
}

TEST_F(ProjStream, EveryKindRoundTripsThroughTheEntryPoints)
{
    YQTRACK* audio = audioTrack("Voice");
    YQTRACK* video = videoTrack();
    YQTRACKEVENT* ae = eventOf(audio, 0);
    YQTRACKEVENT* ve = eventOf(video, 0);
    YQPROJECT* other = newDoc();
    YQTRACK* oa = nullptr;
    YQTRACK* ov = nullptr;
    // The targets are an audio and a video track because the parts read later are accepted by a
    // track of their own media type alone.
    ASSERT_EQ(S_OK, Project_AddTrack(&oa, other, YQMT_AUDIO, -1, nullptr));
    ASSERT_EQ(S_OK, Project_AddTrack(&ov, other, YQMT_VIDEO, -1, nullptr));

    // Settings.
    doc->Time.dTempo = 97.5;
    lstrcpyA(doc->szRecordFolder, "C:\\records\\");
    doc->Video.cxRender = 640;
    doc->fOverrideFrameRate = 1;
    doc->dOverrideFrameRate = 25.0;
    ASSERT_EQ(S_OK, readBack(written(doc, YQKIND_SETTINGS, nullptr, TRUE), YQKIND_SETTINGS, other, nullptr, 0, TRUE));
    // The tracks of the two projects still differ at this point, so whole dumps cannot match. The
    // text up to "audio" and 200 characters from "video" are the pieces the settings record fills.
    EXPECT_EQ(dump::project(doc).substr(0, dump::project(doc).find("audio")),
              dump::project(other).substr(0, dump::project(other).find("audio")));
    EXPECT_EQ(dump::project(doc).substr(dump::project(doc).find("video"), 200),
              dump::project(other).substr(dump::project(other).find("video"), 200));
    // An event deep into an existing track, then its parts one by one.
    ASSERT_EQ(S_OK, readBack(written(ae, YQTAG_EVENT, nullptr, TRUE), YQTAG_EVENT, other, oa, 0, TRUE));
    std::ostringstream a, b;
    dump::event(a, doc, ae);
    dump::event(b, other, eventOf(oa, 0));
    EXPECT_EQ(a.str(), b.str());
    // The record holds the low half of the state word; the event read keeps
    // the quick-fade bit an audio event is made with, so that its later
    // splits and trims get their quick fades.
    ASSERT_TRUE(ae->fdwState & YQES_QUICKFADES);
    const std::vector<BYTE> record = written(ae, YQTAG_EVENT, nullptr, FALSE);
    ASSERT_GE(record.size(), 8u);
    // The state word is the DWORD at offset 4, so in little-endian order bytes 6 and 7 are its
    // high half. The length is asserted first so that these indexes exist.
    EXPECT_EQ(0, record[6] | record[7]) << "the high half of the state word is written as 0";
    EXPECT_TRUE(eventOf(oa, 0)->fdwState & YQES_QUICKFADES);
    ASSERT_EQ(S_OK, readBack(written(&audio->Audio, YQTAG_TRACKAUDIO, audio, TRUE), YQTAG_TRACKAUDIO, other, oa, 0,
                             TRUE));
    EXPECT_EQ(2, TrackChain_GetCount(oa));
    EXPECT_FLOAT_EQ(2.0f, gainValue(TrackChain_GetEntryRecord(oa, 1)));
    // One chain entry into the chain at index 0: its plug-in takes the state.
    ASSERT_EQ(S_OK, readBack(written(TrackChain_GetEntryRecord(audio, 1), YQTAG_FXENTRY, nullptr, FALSE),
                             YQTAG_FXENTRY, other, oa, 0, FALSE));
    // The count stays at 2: the entry at index 0 was filled in place, and no third one was
    // inserted. Its gain is now that of the source's entry 1, the one that was written.
    EXPECT_EQ(2, TrackChain_GetCount(oa));
    EXPECT_FLOAT_EQ(2.0f, gainValue(TrackChain_GetEntryRecord(oa, 0)));
    // A take into the event, made active by its index.
    ASSERT_EQ(S_OK, readBack(written(Event_GetTake(ae, 0), YQTAG_TAKE, nullptr, FALSE), YQTAG_TAKE, other,
                             eventOf(oa, 0), Event_GetActiveTakeIndex(eventOf(oa, 0)), FALSE));
    EXPECT_EQ(3, Event_GetTakeCount(eventOf(oa, 0)));
    // Envelope sets and envelopes.
    tENVELOPE* env = dump::item<tENVELOPE>(ae->Envelopes.envelopes, 0);
    // The expected 1 is S_FALSE, a success code: a caller that tests with FAILED goes on and gets
    // no new envelope.
    EXPECT_EQ(1, readBack(written(env, YQTAG_ENVELOPE, nullptr, FALSE), YQTAG_ENVELOPE, other,
                          &eventOf(oa, 0)->Envelopes, -1, FALSE))
        << "the set holds that key already";
    ASSERT_EQ(S_OK, readBack(written(&audio->Envelopes, YQTAG_ENVELOPESET, nullptr, TRUE), YQTAG_ENVELOPESET, other,
                             oa, 0, TRUE));
    std::ostringstream c, d;
    dump::envelopeSet(c, audio->Envelopes, "");
    dump::envelopeSet(d, oa->Envelopes, "");
    EXPECT_EQ(c.str(), d.str());
    // Video parts, effects and pan/crop.
    ASSERT_EQ(S_OK, readBack(written(&video->Video, YQTAG_TRACKVIDEO, video, TRUE), YQTAG_TRACKVIDEO, other, ov, 0,
                             TRUE));
    // The event goes first, shallow, because its video part and its pan/crop are read into an
    // event that has to exist already.
    ASSERT_EQ(S_OK, readBack(written(ve, YQTAG_EVENT, nullptr, FALSE), YQTAG_EVENT, other, ov, 0, FALSE));
    YQTRACKEVENT* ove = eventOf(ov, 0);
    EXPECT_FALSE(ove->fdwState & YQES_QUICKFADES) << "a video event gets no quick fades";
    // The video part is named by the address of its tag field inside the event, with the event
    // itself as the parent on writing.
    ASSERT_EQ(S_OK, readBack(written(&ve->dwKindTag, YQTAG_EVENTVIDEO, ve, TRUE), YQTAG_EVENTVIDEO, other, ove, 0,
                             TRUE));
    ASSERT_EQ(S_OK, readBack(written(&ve->Video.PanCrop, YQTAG_PANCROP, nullptr, FALSE), YQTAG_PANCROP, other, ove,
                             0, FALSE));
    // Compared from " video in=" onwards, because the video track's own record was not read into
    // this target; its name and state may differ.
    EXPECT_EQ(dump::track(doc, video).substr(dump::track(doc, video).find(" video in=")),
              dump::track(other, ov).substr(dump::track(other, ov).find(" video in=")));
    // A video effect or pan/crop keyframes, which the program cannot keep
    // without its video subsystem, are refused rather than written empty.
    ve->Video.PanCrop.abData[5] = 1;
    {
        // Called directly, since the written() helper expects S_OK. The result must be an error,
        // as an empty record would lose the data without a word.
        MemStream m;
        ULONG n = 0;
        EXPECT_EQ(YQ_E_UNSUPPORTED, ProjStream_Write(&ve->Video.PanCrop, YQTAG_PANCROP, nullptr, m.s, FALSE, &n));
    }
    ve->Video.PanCrop.abData[5] = 0;
    // Markers and the summary go through their owners' readers.
    addMarker(doc->hMarkers, sec(3), sec(1), YQMARKER_REGION, "Chorus");
    ASSERT_EQ(S_OK, readBack(written(dump::item<_yqmarker>(doc->hMarkers, 0), YQKIND_MARKER, nullptr, FALSE),
                             YQKIND_MARKER, other, &other->hMarkers, -1, FALSE));
    YqSummary_SetItem(&doc->Summary, mmioFOURCC('I', 'N', 'A', 'M'), "A title");
    ASSERT_EQ(S_OK, readBack(written(&doc->Summary, YQKIND_SUMMARY, nullptr, TRUE), YQKIND_SUMMARY, other, nullptr,
                             0, TRUE));
    const std::string whole = dump::project(other);
    // The dump gives times in units of 100 ns: a start of 3 seconds is 30000000 and a length of 1
    // second is 10000000.
    EXPECT_NE(std::string::npos, whole.find("marker 30000000/10000000 #1 flags=1 \"Chorus\""));
    EXPECT_NE(std::string::npos, whole.find("\"A title\""));
}

TEST_F(ProjStream, KindsAndParentsAreChecked)
{
    YQTRACK* audio = audioTrack("Voice");
    YQTRACKEVENT* e = eventOf(audio, 0);
    // One stream serves all the refused calls, so its being empty after the last of them shows
    // that none of them wrote a byte.
    MemStream m;
    for (LONG kind : {0L, 7L, 8L, 10L, 44L, 63L, 70L, -1L})
        EXPECT_EQ(E_INVALIDARG, ProjStream_Write(audio, kind, nullptr, m.s, TRUE, nullptr)) << kind;
    for (LONG kind : {3L, 4L, 5L, 6L})
        EXPECT_EQ(E_INVALIDARG, ProjStream_Write(doc, kind, nullptr, m.s, TRUE, nullptr)) << kind;
    EXPECT_EQ(E_INVALIDARG, ProjStream_Write(&audio->Audio, YQTAG_TRACKAUDIO, nullptr, m.s, TRUE, nullptr));
    EXPECT_EQ(0u, m.bytes().size()) << "nothing is written for a refused call";

    // A valid event record is used for every wrong pairing. The refusal therefore comes from the
    // kind and the parent, not from damage in the data.
    const std::vector<BYTE> event = written(e, YQTAG_EVENT, nullptr, FALSE);
    struct Case {
        LONG kind;
        void* parent;
    } wrong[] = {
        {YQTAG_EVENT, e},              {YQTAG_EVENT, nullptr},       {YQTAG_TAKE, audio},
        {YQTAG_TRACKAUDIO, e},         {YQTAG_ENVELOPE, audio},      {YQTAG_ENVELOPESET, nullptr},
        {YQKIND_VIDEOFX2, e},          {YQTAG_EVENTVIDEO, audio},    {YQKIND_MARKER, nullptr},
        {YQTAG_FXENTRY, e},            {YQKIND_NODE, nullptr},       {YQKIND_NODEPERSIST, nullptr},
        {YQTAG_TRACKVIDEO, audio} /* an audio track has no video part */,
    };
    for (const Case& c : wrong)
        EXPECT_EQ(E_INVALIDARG, readBack(event, c.kind, doc, c.parent, 0, FALSE)) << c.kind;
    MemStream s(event);
    EXPECT_EQ(E_INVALIDARG, ProjStream_Read(YQTAG_EVENT, nullptr, audio, 0, s.s, FALSE, nullptr));
    EXPECT_EQ(2, dump::count(audio->hEvents)) << "nothing was added";
}

TEST_F(ProjStream, OlderShorterRecordsRead)
{
    YQPROJECT* other = newDoc();
    YQTRACK* target = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&target, other, YQMT_AUDIO, -1, "Target"));

    // A 72-byte settings record without the record folder, and a 168-byte video part.
    lstrcpyA(other->szRecordFolder, "D:\\kept\\");
    // Starts from the project's present settings so that the other fields hold valid values and
    // the tempo is the one that differs.
    YQTIMESETTINGS time = other->Time;
    time.dTempo = 133.0;
    Rec s72;
    // The fields add up to the stated length: 4 + 4 + 40 + 16 + 4 + 4 = 72. The path's text
    // follows the record and is not part of the 72 bytes.
    s72.u32(72).u32(0x10000).raw(&time, 40).zeros(16).u32(1).u32(Rec::textBytes("C:\\old.prj"));
    s72.text("C:\\old.prj");
    Rec v168;
    v168.u32(168).u32(720).u32(480).u32(28).u32(1).u32(2).u32(3).u32(4);
    // The 168 bytes are eight DWORDs (32), this extension (64), two DWORDs (8) and 64 zeros. The
    // video part follows the path directly in the same stream.
    YQVIDEOEXTENSION vex = other->Video.vex;
    vex.dFPS = 29.97;
    v168.raw(&vex, 64).u32(0).u32(0).zeros(64);
    s72.raw(v168.b.data(), v168.b.size());
    // Set beforehand, like the record folder above, to a value that differs from an empty one. A
    // reader that filled the fields an older record lacks with zeros would be noticed.
    other->fOverrideFrameRate = 1;
    ASSERT_EQ(S_OK, readBack(s72.b, YQKIND_SETTINGS, other, nullptr, 0, FALSE));
    EXPECT_DOUBLE_EQ(133.0, other->Time.dTempo);
    EXPECT_STREQ("C:\\old.prj", other->szFilePath);
    EXPECT_STREQ("D:\\kept\\", other->szRecordFolder);
    EXPECT_EQ(720, other->Video.cxRender);
    EXPECT_DOUBLE_EQ(29.97, other->Video.vex.dFPS);
    EXPECT_EQ(1, other->fOverrideFrameRate) << "the 168-byte part has no override flag";

    // A 24-byte track record reads with the ruler flag 0.
    Rec t24;
    // Six DWORDs make the 24 bytes. The current layout has the ruler flag at offset 24, just where
    // this record ends, and the 8 bytes of "Old" follow it.
    t24.u32(24).u32(YQTS_SOLO).u32(55).u32(YQMT_AUDIO).u32(Rec::textBytes("Old")).u32(9).text("Old");
    ASSERT_EQ(S_OK, readBack(t24.b, YQTAG_TRACK, other, nullptr, -1, FALSE));
    YQTRACK* old = trackOf(other, 1);
    EXPECT_STREQ("Old", old->pszName);
    // The solo flag comes from the record; the rebuild flag is added by the reader.
    EXPECT_EQ((DWORD)(YQTS_SOLO | YQTS_REBUILD), old->fdwState);
    EXPECT_EQ(55, old->cvSize);
    EXPECT_NE(old, other->pVideoRuler);

    // A 500-byte audio part leaves the second field as it was.
    target->Audio.lSecond = 4321;
    Rec a500;
    // 16 bytes of leading fields, 16 zeros, 58 x 8 = 464 zeros and the last DWORD make 500. The
    // values 7 and 99 near both ends show that the fields between them were stepped over by the
    // right amount.
    a500.u32(500).u32(3).u32(7).f32(0.5f).zeros(16).zeros(58 * 8).u32(99);
    ASSERT_EQ(S_OK, readBack(a500.b, YQTAG_TRACKAUDIO, other, target, 0, FALSE));
    EXPECT_EQ(4321, target->Audio.lSecond);
    EXPECT_EQ(7, target->Audio.ixOut);
    EXPECT_EQ(99, target->Audio.lMixLast);

    // A 112-byte event: fade state cleared, normalise gain 1, cross curves
    // from the curves (1 stays 1, others negated), the full state kept.
    Rec e112;
    e112.u32(112).u32(0x10200).u32(YQMT_AUDIO).u32(0).i64(sec(2)).i64(sec(3)).u32((DWORD)-1);
    e112.u32(Rec::textBytes("Legacy")).u32(0).f32(0.5f).i64(sec(0.5)).i64(sec(1)).u32(2).u32(0);
    e112.u32(1).u32(0).f64(2.0).i64(77).u32(1).u32(12).u32(0).u32(0).text("Legacy");
    // Guards the hand-built record itself: 112 bytes of fields and 2 x (6 + 1) = 14 for "Legacy".
    // A field left out above would stop the test here and not show up as a wrong value further
    // down.
    ASSERT_EQ((size_t)112 + 14, e112.b.size());
    ASSERT_EQ(S_OK, readBack(e112.b, YQTAG_EVENT, other, target, 0, FALSE));
    YQTRACKEVENT* e = eventOf(target, 0);
    EXPECT_STREQ("Legacy", e->pszName);
    // The value has a bit above the low 16. The current layout stores the high half as 0, so this
    // older record is the one that can carry such a bit through.
    EXPECT_EQ(0x10200u, e->fdwState);
    EXPECT_EQ(sec(2), e->ntStart);
    EXPECT_EQ(sec(3), e->ntLength);
    EXPECT_EQ(0u, e->Fade.fdwState);
    EXPECT_FLOAT_EQ(0.5f, e->Fade.dGain);
    EXPECT_FLOAT_EQ(1.0f, e->Fade.flNormalizeGain);
    EXPECT_EQ(sec(0.5), e->Fade.ntIn);
    EXPECT_EQ(sec(1), e->Fade.ntOut);
    EXPECT_EQ(2, e->Fade.iCurveIn);
    EXPECT_EQ(-2, e->Fade.iCurveCrossIn);
    EXPECT_EQ(1, e->Fade.iCurveOut);
    EXPECT_EQ(1, e->Fade.iCurveCrossOut);
    EXPECT_DOUBLE_EQ(2.0, e->dRate);
    EXPECT_EQ(77, e->ntSnapOffset);
    EXPECT_EQ(1, e->ixLayer);
    EXPECT_EQ(12, e->iColor);

    // A 40-byte take names its media by pool index.
    YQMEDIA* m = nullptr;
    // The first file in this project's pool, so its index is 0, the number the take record below
    // holds at offset 4.
    ASSERT_TRUE(SUCCEEDED(MediaPool_AddFile(other, wavA->path().c_str(), nullptr, &m)));
    Rec t40;
    t40.u32(40).u32(0).u32(0).u32(0).i64(sec(1)).i64(sec(2)).u32(Rec::textBytes("T")).u32(0).text("T");
    ASSERT_EQ(S_OK, readBack(t40.b, YQTAG_TAKE, other, e, -1, FALSE));
    ASSERT_EQ(1, Event_GetTakeCount(e));
    EXPECT_EQ(m, Event_GetTake(e, 0)->pMedia);
    EXPECT_STREQ("T", Event_GetTake(e, 0)->pszName);
    // Overwrites the media index with 5, which the pool does not have. The read must fail without
    // leaving a half-made take behind, so the count stays at 1.
    memcpy(t40.b.data() + 4, "\x05\0\0\0", 4);
    EXPECT_EQ(YQ_E_READ, readBack(t40.b, YQTAG_TAKE, other, e, -1, FALSE)) << "no media of that index";
    EXPECT_EQ(1, Event_GetTakeCount(e));
}

TEST_F(ProjStream, DamagedStreamsFailWithoutHarm)
{
    YQTRACK* audio = audioTrack("Voice");
    const std::vector<BYTE> track = written(audio, YQTAG_TRACK, nullptr, TRUE);
    // Every truncation gives a failure (never a crash, never a success).
    YQPROJECT* other = newDoc();
    // Cuts 0 to 199 are tried one by one, which covers the leading records densely, and later ones
    // 37 bytes apart. The full length is left out, since the whole stream would read well.
    for (size_t cut = 0; cut < track.size(); cut += (cut < 200 ? 1 : 37)) {
        std::vector<BYTE> part(track.begin(), track.begin() + cut);
        EXPECT_TRUE(FAILED(readBack(part, YQTAG_TRACK, other, nullptr, -1, TRUE))) << cut;
    }
    // Unknown lengths, counts and sizes beyond the data.
    struct Case {
        const char* what;
        // Counted from the start of the deep track stream. YQREC_TRACK + 12 steps over the fixed
        // record and the 12 bytes of "Voice" to the event count; 4 bytes further the first event's
        // record begins with its length.
        size_t offset;
        DWORD value;
        // The kind of damage decides the error: a record length that no layout has gives
        // YQ_E_BADCHUNK, while a size or count that the data cannot fill gives YQ_E_READ.
        HRESULT hr;
    } cases[] = {
        {"track length", 0, 26, YQ_E_BADCHUNK},
        {"track media type", 12, 9, YQ_E_READ},
        {"ruler flag", 24, 2, E_UNEXPECTED},
        {"name bytes", 16, 0xFFFFFFF0, YQ_E_READ},
        {"event count", YQREC_TRACK + 12, 0xFFFFFFFF, YQ_E_READ},
        {"event length", YQREC_TRACK + 12 + 4, 120, YQ_E_BADCHUNK},
    };
    for (const Case& c : cases) {
        std::vector<BYTE> bad = track;
        memcpy(bad.data() + c.offset, &c.value, 4);
        // Each case gets the intact bytes with one field changed and a new project, so what a
        // failed read leaves behind cannot influence the next case.
        EXPECT_EQ(c.hr, readBack(bad, YQTAG_TRACK, newDoc(), nullptr, -1, TRUE)) << c.what;
    }
    // An envelope without points, and one whose count runs past the data.
    tENVELOPE* env = dump::item<tENVELOPE>(audio->Envelopes.envelopes, 0);
    std::vector<BYTE> e = written(env, YQTAG_ENVELOPE, nullptr, FALSE);
    for (DWORD points : {0u, 0x7FFFFFFFu}) {
        // Offset 24 of an envelope record is its point count. 0 is refused because an envelope
        // needs a point, and 0x7FFFFFFF because the stream ends long before that many.
        memcpy(e.data() + 24, &points, 4);
        tENVELOPESET set{};
        set.setTag = YQTAG_ENVELOPESET;
        EXPECT_EQ(YQ_E_READ, readBack(e, YQTAG_ENVELOPE, doc, &set, -1, FALSE)) << points;
        // After a failed read the set has not even been given a list, so there is nothing for the
        // caller to free.
        EXPECT_EQ(nullptr, set.envelopes);
    }
    // An envelope with no points is refused by the writer, which writes nothing.
    tENVELOPE empty{};
    // With just the tag filled in, the envelope passes as the right kind and is refused for its
    // lack of points.
    empty.tag = YQTAG_ENVELOPE;
    MemStream m;
    EXPECT_EQ(E_UNEXPECTED, ProjStream_Write(&empty, YQTAG_ENVELOPE, nullptr, m.s, FALSE, nullptr));
    EXPECT_EQ(0u, m.bytes().size());
}

TEST_F(ProjStream, ValuesOthersDivideByAreClampedOnReading)
{
    struct Case {
        double tempo, frameRate;
        DWORD rate, signature;
        // A wanted value of -1 means that the project keeps the one it had before reading. So a
        // tempo of 0 becomes 1 and 1e9 becomes 240, but NaN, which has no nearest limit, leaves
        // the old tempo; a sample rate is brought into 2000 to 192000.
        double wantTempo, wantFrameRate;
        DWORD wantRate;
        bool signatureKept;
    } cases[] = {
        {0.0, 0.0, 0, 0, 1.0, -1, 2000, false},
        {1e9, NAN, 1000000, 0x00040004, 240.0, -1, 192000, true},
        {NAN, -5.0, 48000, 0x00FF0003, -1, -1, 48000, false},
        {120.0, 25.0, 44100, 0x00080006, 120.0, 25.0, 44100, true},
    };
    for (const Case& c : cases) {
        YQPROJECT* other = newDoc();
        // Copied before the read, because the read overwrites other->Time and the kept values
        // could not be told afterwards.
        const YQTIMESETTINGS before = other->Time;
        // Put straight into the fields, past any setter, so that the record really holds the
        // values out of range and the reader is what corrects them.
        doc->Time.dTempo = c.tempo;
        doc->Time.dFrameRate = c.frameRate;
        doc->Time.nSampleRate = c.rate;
        doc->Time.dwTimeSignature = c.signature;
        ASSERT_EQ(S_OK, readBack(written(doc, YQKIND_SETTINGS, nullptr, FALSE), YQKIND_SETTINGS, other, nullptr, 0,
                                 FALSE));
        EXPECT_DOUBLE_EQ(c.wantTempo < 0 ? before.dTempo : c.wantTempo, other->Time.dTempo) << c.tempo;
        EXPECT_DOUBLE_EQ(c.wantFrameRate < 0 ? before.dFrameRate : c.wantFrameRate, other->Time.dFrameRate);
        EXPECT_EQ(c.wantRate, other->Time.nSampleRate);
        EXPECT_EQ(c.signatureKept ? c.signature : before.dwTimeSignature, other->Time.dwTimeSignature);
    }
}

TEST_F(ProjStream, TextsLongerThanTheirDestinationAreCutAndSkipped)
{
    std::string longName(400, 'n');
    MemStream m;
    // 400 characters and the terminator at 2 bytes each: 401 x 2 = 802.
    const DWORD cb = ProjStream_TextBytes(longName.c_str());
    ASSERT_EQ(802u, cb);
    ASSERT_EQ(S_OK, ProjStream_WriteText(m.s, longName.c_str(), cb));
    // A recognisable value behind the text. It reads back whole just when the text reader has
    // consumed all 802 bytes, although the destination takes 15 characters and a terminator.
    const DWORD next = 0x5A5A5A5A;
    ULONG put = 0;
    ASSERT_EQ(S_OK, m.s->Write(&next, 4, &put));
    m.rewind();
    char dest[16];
    ASSERT_EQ(S_OK, ProjStream_ReadText(m.s, dest, sizeof(dest), cb));
    EXPECT_EQ(std::string(15, 'n'), dest);
    DWORD after = 0;
    ULONG got = 0;
    m.s->Read(&after, 4, &got);
    EXPECT_EQ(0x5A5A5A5Au, after) << "the next record reads in place";
}

TEST_F(ProjStream, GroupsKeepTheirMembersAndSkipMembersOfMissingTracks)
{
    YQTRACK* audio = audioTrack("Voice");
    YQEVENTGROUP* group = groupFirstEvents(audio, 2);
    ASSERT_NE(group, nullptr);
    Group_SetName(doc, group, "Pair");
    std::vector<BYTE> bytes = written(group, YQTAG_GROUP, nullptr, TRUE);
    // Read into a project with the same track: the events join the group.
    YQPROJECT* other = newDoc();
    // The track is read shallow and so arrives without events. The two events counted at the end
    // therefore come out of the group's stream, which carries its members when written deep.
    ASSERT_EQ(S_OK, readBack(written(audio, YQTAG_TRACK, nullptr, FALSE), YQTAG_TRACK, other, nullptr, -1, FALSE));
    ASSERT_EQ(S_OK, readBack(bytes, YQTAG_GROUP, other, nullptr, -1, TRUE));
    ASSERT_EQ(1, dump::count(other->hGroups));
    YQEVENTGROUP* read = dump::item<YQEVENTGROUP>(other->hGroups, 0);
    EXPECT_STREQ("Pair", read->pszName);
    EXPECT_EQ(2, dump::count(read->hMembers));
    EXPECT_EQ(2, dump::count(trackOf(other, 0)->hEvents));
    // Into a project without that track: the members are read into scratch
    // tracks and dropped; the group stays, empty.
    YQPROJECT* bare = newDoc();
    ASSERT_EQ(S_OK, readBack(bytes, YQTAG_GROUP, bare, nullptr, -1, TRUE));
    ASSERT_EQ(1, dump::count(bare->hGroups));
    EXPECT_EQ(0, dump::count(dump::item<YQEVENTGROUP>(bare->hGroups, 0)->hMembers));
    EXPECT_EQ(0, dump::count(bare->hTracks));
    // An event whose group number addresses no group reads ungrouped.
    std::vector<BYTE> event = written(eventOf(audio, 0), YQTAG_EVENT, nullptr, FALSE);
    // Offset 120 holds the event's group number, and the project's first group has the number 1.
    // It is checked before the change to 9 so that the right field is overwritten.
    EXPECT_EQ(1u, dwordAt(event, 120));
    const DWORD nine = 9;
    memcpy(event.data() + 120, &nine, 4);
    YQTRACK* t = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&t, bare, YQMT_AUDIO, -1, nullptr));
    ASSERT_EQ(S_OK, readBack(event, YQTAG_EVENT, bare, t, 0, FALSE));
    EXPECT_EQ(nullptr, eventOf(t, 0)->pGroup);
}

TEST_F(ProjStream, ATrackRestoredInPlaceKeepsItsIdentity)
{
    YQTRACK* audio = audioTrack("Voice");
    // The dump and the stream are both taken before the changes, so the last comparison is with
    // the state that was stored.
    const std::string before = dump::track(doc, audio);
    const std::vector<BYTE> bytes = written(audio, YQTAG_TRACK, nullptr, TRUE);
    YQTRACKEVENT* first = eventOf(audio, 0);
    Event_SetName(doc, audio, first, "Changed");
    first->ntLength = sec(1);
    Track_SetName(doc, audio, "Renamed");
    TrackChain_RemoveEntry(doc, audio, 0);
    const DWORD inPlace = 1;
    // For a track, a parent that points to a DWORD of 1 asks for the track at the given index to
    // be refilled, where null adds a new one. The cast is needed because the parameter is a plain
    // void pointer.
    ASSERT_EQ(S_OK, readBack(bytes, YQTAG_TRACK, doc, const_cast<DWORD*>(&inPlace), 0, TRUE));
    ASSERT_EQ(1, dump::count(doc->hTracks));
    // The same addresses as before: pointers held elsewhere to the track and its first event stay
    // valid through the restore.
    EXPECT_EQ(audio, trackOf(doc, 0));
    EXPECT_EQ(first, eventOf(audio, 0)) << "the event is refilled in place";
    // Covers the names, the length and the effect chain at once, so the removed entry has to be
    // back in its place as well.
    EXPECT_EQ(before, dump::track(doc, audio));
}

}  // namespace

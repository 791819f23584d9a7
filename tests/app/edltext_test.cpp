// Tests of the edit decision list: a project exported and imported into an
// empty project gives the same tracks, events and takes (ANSI and UTF-16),
// hand-written lines with quotes, comments and empty lines read as written,
// missing tracks are appended, and bad lines give the parse error with
// their line number and leave the project as it was.
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>
#include "mediafixture.h"
#include "talun/edltext.h"
#include "talun/undo.h"
#include "test_paths.h"

namespace {

// The mask serves both when a spec's state is written to an event and when two events are
// compared, so state bits outside these five never decide a test.
constexpr DWORD kSwitches = YQES_LOCKED | YQES_NORMALIZE | YQES_NOFRAMEWRAP | YQES_LOOP | YQES_VIDEORULER;

// Filled by position in braces, so a field moved or inserted here silently shifts the values of
// the specs below. Times count 10000 to the millisecond: 15000000 is 1500 ms in the list's text.
struct EventSpec {
    NANOTIME start, length;
    double rate;
    DWORD state;
    NANOTIME fadeIn, fadeOut;
    float gain;
    LONG curveIn, curveOut, layer, color;
    const char* file;  // null: no take
    LONG stream;
    NANOTIME strmStart, strmLength;
};

// Binary mode keeps carriage returns and zero bytes as they are. A file that cannot be opened
// gives the same empty string as an empty file.
std::string readText(const std::string& path)
{
    std::string out;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return out;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof(buf), f)) > 0)
        out.append(buf, n);
    fclose(f);
    return out;
}

// Puts a zero byte after each character, which is little-endian UTF-16 for plain ASCII: "1;"
// becomes 31 00 3B 00. No byte-order mark is added, and a character above 7F would come out wrong.
std::string widen(const std::string& ansi)
{
    std::string out;
    for (char c : ansi) {
        out += c;
        out += '\0';
    }
    return out;
}

// Owns the second projects and the scratch files a test asks for, so a test that stops at a failed
// assertion still has them removed.
class EdlText : public MediaDocument {
protected:
    void TearDown() override
    {
        // The extra projects go first, while the base fixture still stands. The files go last; a
        // test must have closed its handles by then, since an open one without delete sharing
        // makes DeleteFileA fail, and that result is not looked at.
        for (YQPROJECT* d : others)
            Project_Destroy(d);
        MediaDocument::TearDown();
        for (const std::string& p : files)
            DeleteFileA(p.c_str());
    }
    // The fixture keeps the project and destroys it in TearDown; a test must not destroy it
    // itself.
    YQPROJECT* newDoc()
    {
        YQPROJECT* d = Project_Create();
        EXPECT_NE(d, nullptr);
        others.push_back(d);
        return d;
    }
    std::string scratch(const std::string& name)
    {
        // The path is noted before the file exists, so the file is removed even if the test ends
        // right after creating it.
        files.push_back(scratchPath(name));
        return files.back();
    }
    // The storage is read as an array of pointers with no check of the index; callers assert the
    // count first, or built the tracks themselves.
    static YQTRACK* track(YQPROJECT* d, LONG i) { return reinterpret_cast<YQTRACK**>(d->hTracks->storage)[i]; }
    static YQTRACKEVENT* event(YQTRACK* t, LONG i) { return reinterpret_cast<YQTRACKEVENT**>(t->hEvents->storage)[i]; }

    YQTRACK* addTrack(YQPROJECT* d, LONG type, LPCSTR name)
    {
        YQTRACK* t = nullptr;
        // The tests count on tracks standing in the order they were added: in buildProject "Voice"
        // is 0, "Keys" 1, "Pictures" 2 and "Music" 3.
        EXPECT_EQ(S_OK, Project_AddTrack(&t, d, type, -1, name));
        return t;
    }
    // Returns null only when the event could not be created; a later step that fails is reported,
    // but the event is still returned.
    YQTRACKEVENT* addEvent(YQPROJECT* d, YQTRACK* t, const EventSpec& s)
    {
        YQTRACKEVENT* e = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&e, d, t, s.start, s.length));
        if (!e)
            return nullptr;
        Event_SetPlayRate(e, s.rate);
        Event_SetStateBits(e, s.state, kSwitches);
        // Starts from the event's own fades, so that members the spec does not name keep their
        // values when the whole structure is set back.
        YQFADE f = e->Fade;
        f.ntIn = s.fadeIn;
        f.ntOut = s.fadeOut;
        f.dGain = s.gain;
        f.iCurveIn = s.curveIn;
        f.iCurveOut = s.curveOut;
        Event_SetFades(e, &f);
        e->ixLayer = s.layer;
        e->iColor = s.color;
        // A spec without a file leaves the event with no take; the round trip uses such an event
        // to show that the export passes over it.
        if (s.file) {
            YQMEDIA* m = nullptr;
            EXPECT_TRUE(SUCCEEDED(MediaPool_AddFile(d, s.file, nullptr, &m)));
            // Only the start and length of the template are given; the rest stays zero.
            YQREGION templ{};
            templ.ntStrmStart = s.strmStart;
            templ.ntStrmLength = s.strmLength;
            EXPECT_EQ(S_OK, Event_CreateAndAddTake(d, e, m, &templ, s.stream, TRUE, TRUE));
        }
        return e;
    }

    // The project the export test and its python judge share: the ruler
    // with one event, an audio track with three events (one without a
    // take), a MIDI track (skipped), a video track and a second audio track.
    void buildProject(YQPROJECT* d)
    {
        addEvent(d, d->pVideoRuler, {0, 20000000, 1.0, YQES_VIDEORULER, 0, 0, 1.0f, 2, -2, 0, -1,
                                     "C:\\media\\title card.avi", 0, 0, 20000000});
        YQTRACK* a = addTrack(d, YQMT_AUDIO, "Voice");
        // The semicolon and the quotes in the file name are the separator and the quoting mark of
        // the list itself, so this name comes back whole only if the export quotes it and doubles
        // its inner quotes.
        addEvent(d, a, {15000000, 30000000, 1.0, YQES_LOCKED | YQES_LOOP, 1000000, 2000000, 0.5f, 1, 4, 0, 12,
                        "C:\\media\\voice;take \"1\".wav", 0, 2500000, 30000000});
        addEvent(d, a, {60000000, 10000000, 1.0, 0, 0, 0, 1.0f, 2, -2, 0, -1, nullptr, 0, 0, 0});
        // Differs from the plain events in rate, gain, curves, stream, layer and colour, so a
        // column lost or swapped on the way shows up in the comparison.
        addEvent(d, a, {80000000, 5000000, 2.0, YQES_NORMALIZE, 0, 1250000, 0.25f, -4, 2, 3, 7,
                        "C:\\media\\b.wav", 1, 0, 5000000});
        YQTRACK* midi = addTrack(d, YQMT_MIDI, "Keys");
        YQTRACKEVENT* me = nullptr;
        EXPECT_EQ(S_OK, Event_CreateWithLength(&me, d, midi, 0, 10000000));
        YQMEDIA* mm = nullptr;
        EXPECT_TRUE(SUCCEEDED(MediaPool_AddFile(d, "C:\\media\\song.mid", nullptr, &mm)));
        YQREGION templ{};
        EXPECT_EQ(S_OK, Event_CreateAndAddTake(d, me, mm, &templ, 0, TRUE, TRUE));
        YQTRACK* v = addTrack(d, YQMT_VIDEO, "Pictures");
        addEvent(d, v, {5000000, 10000000, 1.0, YQES_NOFRAMEWRAP, 0, 0, 1.0f, 2, -2, 1, -1,
                        "C:\\media\\title card.avi", 0, 0, 10000000});
        YQTRACK* b = addTrack(d, YQMT_AUDIO, "Music");
        // These times are no whole milliseconds: 1234567 is 123.4567 ms and 98765 is 9.8765 ms.
        // They survive the trip only if the text keeps four decimals.
        addEvent(d, b, {1234567, 7654321, 1.0, 0, 0, 0, 0.75f, 2, -2, 0, -1, "C:\\media\\b.wav", 0, 98765, 7654321});
    }

    HRESULT exportTo(YQPROJECT* d, const std::string& path, BOOL wide)
    {
        HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        YQEDLJOB job{};
        HRESULT hr = Edl_Export(h, d, wide, &job);
        // The file was opened without sharing, so it has to be closed here before a caller can
        // open it again to read or import it.
        CloseHandle(h);
        return hr;
    }
    HRESULT importText(YQPROJECT* d, const std::string& text, YQEDLJOB* job)
    {
        // The length is in bytes and comes from the string's size, since widened text is full of
        // zero bytes and would end at the first one if measured as a C string.
        return Edl_ImportText(d, text.data(), text.size(), job);
    }

    std::vector<YQPROJECT*> others;
    std::vector<std::string> files;
};

// The picked events of one track against the first events of another, as
// the list carries them: times, switches, fades, layer, colour, one take.
void expectSameEvents(YQTRACK* want, YQTRACK* got, const std::vector<LONG>& pick)
{
    // pick[i] is the index in the wanted track, i the index in the imported one: {0, 2} compares
    // source event 0 with imported 0 and source 2 with imported 1. A failed assertion here ends
    // this helper, not the test that called it.
    ASSERT_LE((LONG)pick.size(), got->hEvents->count);
    for (size_t i = 0; i < pick.size(); ++i) {
        SCOPED_TRACE(i);
        YQTRACKEVENT* w = reinterpret_cast<YQTRACKEVENT**>(want->hEvents->storage)[pick[i]];
        YQTRACKEVENT* g = reinterpret_cast<YQTRACKEVENT**>(got->hEvents->storage)[i];
        EXPECT_EQ(w->ntStart, g->ntStart);
        EXPECT_EQ(w->ntLength, g->ntLength);
        EXPECT_DOUBLE_EQ(w->dRate, g->dRate);
        EXPECT_EQ(w->fdwState & kSwitches, g->fdwState & kSwitches);
        EXPECT_EQ(w->Fade.ntIn, g->Fade.ntIn);
        EXPECT_EQ(w->Fade.ntOut, g->Fade.ntOut);
        EXPECT_FLOAT_EQ(w->Fade.dGain, g->Fade.dGain);
        EXPECT_EQ(w->Fade.iCurveIn, g->Fade.iCurveIn);
        EXPECT_EQ(w->Fade.iCurveOut, g->Fade.iCurveOut);
        EXPECT_EQ(w->ixLayer, g->ixLayer);
        EXPECT_EQ(w->iColor, g->iColor);
        // The take is read through pointers below, so its presence is asserted, not just expected.
        ASSERT_EQ(1, Event_GetTakeCount(g));
        ASSERT_NE(nullptr, g->pActiveTake);
        EXPECT_EQ(w->pActiveTake->ntStrmStart, g->pActiveTake->ntStrmStart);
        EXPECT_EQ(w->pActiveTake->ntStrmLength, g->pActiveTake->ntStrmLength);
        EXPECT_EQ(w->pActiveTake->ixStream, g->pActiveTake->ixStream);
        EXPECT_STREQ(w->pActiveTake->pMedia->szFilePath, g->pActiveTake->pMedia->szFilePath);
    }
}

TEST_F(EdlText, RoundTripReproducesEventsInAnsiAndUtf16)
{
    buildProject(doc);
    for (BOOL wide : {FALSE, TRUE}) {
        SCOPED_TRACE(wide ? "UTF-16" : "ANSI");
        const std::string path = scratch(wide ? "roundtrip16.edl" : "roundtrip.edl");
        ASSERT_EQ(S_OK, exportTo(doc, path, wide));
        YQPROJECT* d = newDoc();
        // The project being imported into is made the shell's current one for the call. The
        // fixture's own is put back before the result is asserted, so a failed import does not
        // leave the shell pointing at a project that TearDown destroys.
        appdoubles::shell().currentProject = d;
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        YQEDLJOB job{};
        const HRESULT hr = Edl_Import(d, h, &job);
        CloseHandle(h);
        appdoubles::shell().currentProject = doc;
        ASSERT_EQ(S_OK, hr) << job.szDetail;
        EXPECT_EQ(100, job.nProgress);
        // Two audio tracks; the VIDEO lines all land on the ruler track.
        ASSERT_EQ(2, d->hTracks->count);
        EXPECT_EQ(YQMT_AUDIO, track(d, 0)->eMediaType);
        EXPECT_EQ(YQMT_AUDIO, track(d, 1)->eMediaType);
        ASSERT_EQ(2, track(d, 0)->hEvents->count);
        ASSERT_EQ(1, track(d, 1)->hEvents->count);
        // Event 1 of "Voice" has no take and is not in the list, so source event 2 arrives as
        // event 1.
        expectSameEvents(track(doc, 0), track(d, 0), {0, 2});
        // "Music" is track 3 in the source but track 1 here, because the MIDI and video tracks do
        // not come back as tracks of their own.
        expectSameEvents(track(doc, 3), track(d, 1), {0});
        ASSERT_EQ(2, d->pVideoRuler->hEvents->count);
        expectSameEvents(doc->pVideoRuler, d->pVideoRuler, {0});
        // The event from "Pictures" gains the ruler switch on the way, so its state no longer
        // equals the source's; it is checked by single fields instead of expectSameEvents.
        YQTRACKEVENT* moved = event(d->pVideoRuler, 1);
        EXPECT_EQ(5000000, moved->ntStart);
        EXPECT_TRUE(moved->fdwState & YQES_VIDEORULER) << "events on the ruler track are marked";
        // The take is named after the file without folder and extension.
        EXPECT_STREQ("title card", moved->pActiveTake->pszName);
        EXPECT_STREQ("voice;take \"1\"", event(track(d, 0), 0)->pActiveTake->pszName);
    }
}

TEST_F(EdlText, ExportOfEmptyProjectWritesNothing)
{
    const std::string path = scratch("empty.edl");
    // The project has its ruler but no events, and not even the header line is written.
    EXPECT_EQ(YQ_S_NOTHINGDONE, exportTo(doc, path, FALSE));
    EXPECT_EQ("", readText(path));
}

TEST_F(EdlText, ExportStopsWhenCancelled)
{
    buildProject(doc);
    const std::string path = scratch("cancel.edl");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    YQEDLJOB job{};
    // The flag is set before the call, which is why the export is called directly: exportTo makes
    // its own job with the flag cleared.
    job.fCancel = 1;
    EXPECT_EQ(YQ_E_CANCELLED, Edl_Export(h, doc, FALSE, &job));
    CloseHandle(h);
}

TEST_F(EdlText, ExportReportsWriteFailure)
{
    buildProject(doc);
    const std::string path = scratch("readonly.edl");
    HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(h);
    // The file has just been created so that it can be opened as an existing one; the read-only
    // handle then makes the writing fail. The export is also given no job here.
    h = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(YQ_E_WRITE, Edl_Export(h, doc, FALSE, nullptr));
    CloseHandle(h);
}

const char* const kHeader =
    "\"ID\";\"Track\";\"StartTime\";\"Length\";\"PlayRate\";\"Locked\";\"Normalized\";\"Stretched\";"
    "\"Looped\";\"OnRuler\";\"MediaType\";\"FileName\";\"Stream\";\"StreamStart\";\"StreamLength\";"
    "\"FadeTimeIn\";\"FadeTimeOut\";\"SustainGain\";\"CurveIn\";\"GainIn\";\"CurveOut\";\"GainOut\";"
    "\"Layer\";\"Color\"\r\n";

// The arguments go in raw, so a test can pass text that is no number, and a file name has to bring
// its own quotes. The result has 24 fields and no line end. A start of "500" is 500 ms, read back
// as 5000000.
std::string line(const std::string& track, const std::string& start, const std::string& file = "\"C:\\x.wav\"")
{
    return "1; " + track + "; " + start + "; 1000; 1; FALSE; FALSE; FALSE; FALSE; FALSE; AUDIO; " + file +
           "; 0; 0; 1000; 0; 0; 1; 2; 0; -2; 0; 0; -1";
}

TEST_F(EdlText, HandWrittenLinesReadAsWritten)
{
    // Mixes CR LF, a bare LF and a final bare CR as line ends, and puts a tab and a space around
    // the length. "TRUEst" still counts as true and "AUDIOx" as audio.
    const std::string text = std::string(kHeader) + "\r\n\n# a comment\r\n   \r\n" +
                             "7;3;250.5;\t1000 ;1;TRUE;FALSE;TRUE;TRUEst;false;AUDIOx;"
                             "\"C:\\my media\\a;b \"\"c\"\".wav\";0;10;990;5;6;0.5;1;9;4;9;2;33\n" +
                             line("0", "0") + "\r";
    YQEDLJOB job{};
    ASSERT_EQ(S_OK, importText(doc, text, &job)) << job.szDetail;
    // Track 3 of a project without audio tracks appends four.
    ASSERT_EQ(4, doc->hTracks->count);
    EXPECT_EQ(1, track(doc, 0)->hEvents->count);
    EXPECT_EQ(0, track(doc, 1)->hEvents->count);
    EXPECT_EQ(0, track(doc, 2)->hEvents->count);
    ASSERT_EQ(1, track(doc, 3)->hEvents->count);
    YQTRACKEVENT* e = event(track(doc, 3), 0);
    // 250.5 ms times 10000.
    EXPECT_EQ(2505000, e->ntStart);
    EXPECT_EQ(10000000, e->ntLength);
    // The "Stretched" column is what sets YQES_NOFRAMEWRAP; "Normalized" is FALSE, so that switch
    // stays off.
    EXPECT_EQ((DWORD)(YQES_LOCKED | YQES_NOFRAMEWRAP | YQES_LOOP), e->fdwState & kSwitches);
    EXPECT_EQ(YQMT_AUDIO, e->eMediaType);
    EXPECT_STREQ("C:\\my media\\a;b \"c\".wav", e->pActiveTake->pMedia->szFilePath);
    EXPECT_STREQ("a;b \"c\"", e->pActiveTake->pszName);
    EXPECT_EQ(100000, e->pActiveTake->ntStrmStart);
    EXPECT_EQ(9900000, e->pActiveTake->ntStrmLength);
    EXPECT_EQ(50000, e->Fade.ntIn);
    EXPECT_EQ(60000, e->Fade.ntOut);
    EXPECT_FLOAT_EQ(0.5f, e->Fade.dGain);
    // The curves are the 1 and the 4; the 9 after each is the GainIn and GainOut column, which no
    // check here looks at.
    EXPECT_EQ(1, e->Fade.iCurveIn);
    EXPECT_EQ(4, e->Fade.iCurveOut);
    EXPECT_EQ(2, e->ixLayer);
    EXPECT_EQ(33, e->iColor);

    // The UTF-16 twin, without a byte-order mark, gives the same events.
    YQPROJECT* d = newDoc();
    appdoubles::shell().currentProject = d;
    const HRESULT hr = importText(d, widen(text), &job);
    appdoubles::shell().currentProject = doc;
    ASSERT_EQ(S_OK, hr) << job.szDetail;
    ASSERT_EQ(4, d->hTracks->count);
    ASSERT_EQ(1, track(d, 3)->hEvents->count);
    ASSERT_EQ(1, track(d, 0)->hEvents->count);
    expectSameEvents(track(doc, 3), track(d, 3), {0});
    expectSameEvents(track(doc, 0), track(d, 0), {0});
}

TEST_F(EdlText, ImportReplacesTheProjectsEvents)
{
    YQTRACK* a = addTrack(doc, YQMT_AUDIO, "Old");
    addEvent(doc, a, {0, 10000000, 1.0, 0, 0, 0, 1.0f, 2, -2, 0, -1, "C:\\old.wav", 0, 0, 10000000});
    addEvent(doc, doc->pVideoRuler, {0, 10000000, 1.0, 0, 0, 0, 1.0f, 2, -2, 0, -1, "C:\\old.avi", 0, 0, 10000000});
    YQEDLJOB job{};
    ASSERT_EQ(S_OK, importText(doc, std::string(kHeader) + line("0", "500"), &job)) << job.szDetail;
    ASSERT_EQ(1, doc->hTracks->count);
    ASSERT_EQ(1, a->hEvents->count);
    EXPECT_EQ(5000000, event(a, 0)->ntStart);
    EXPECT_EQ(0, doc->pVideoRuler->hEvents->count);
    // Empty text is no error and does not clear the project: the event imported just before stays.
    EXPECT_EQ(1, Edl_ImportText(doc, "", 0, &job)) << "an empty file";
    EXPECT_EQ(1, a->hEvents->count);
}

TEST_F(EdlText, ImportUndoesInOneStep)
{
    ASSERT_NE(nullptr, doc->Undo.pHistory);
    YQTRACK* a = addTrack(doc, YQMT_AUDIO, "Old");
    addEvent(doc, a, {30000000, 10000000, 1.0, 0, 0, 0, 1.0f, 2, -2, 0, -1, "C:\\old.wav", 0, 0, 10000000});
    // Drops the actions of the setup, so that the count of 1 below is the import's alone.
    UndoHist_Clear(doc);
    YQEDLJOB job{};
    // Track 2 in a project with one audio track makes the import append two, giving three.
    ASSERT_EQ(S_OK, importText(doc, std::string(kHeader) + line("2", "500"), &job)) << job.szDetail;
    ASSERT_EQ(3, doc->hTracks->count);
    EXPECT_EQ(0, a->hEvents->count);
    DWORD actions = 0;
    UndoHist_GetActionInfo(doc, 0, 0, &actions);
    EXPECT_EQ(1u, actions);
    DWORD bits = 0;
    ASSERT_EQ(S_OK, UndoHist_UndoRedoStep(doc, IDM_EDIT_UNDO, &bits));
    // The old event is back and the appended tracks are gone.
    ASSERT_EQ(1, doc->hTracks->count);
    // Looked up afresh, so the test does not depend on undo keeping the same track object.
    YQTRACK* back = track(doc, 0);
    ASSERT_EQ(1, back->hEvents->count);
    EXPECT_EQ(30000000, event(back, 0)->ntStart);
    ASSERT_NE(nullptr, event(back, 0)->pActiveTake);
    EXPECT_STREQ("C:\\old.wav", event(back, 0)->pActiveTake->pMedia->szFilePath);
}

struct BadLine {
    const char* what;
    std::string text;
};

TEST_F(EdlText, BadLinesGiveTheParseErrorAndChangeNothing)
{
    // The pattern the cases spoil. Its first character is the ID, so substr(1) lets another ID
    // take its place; cutting at the last semicolon drops the colour and leaves 23 fields; its
    // first 20 characters end after the play rate.
    const std::string good = line("0", "100");
    const std::vector<BadLine> cases = {
        {"track below 0", line("-1", "100")},
        {"track above 1000", line("1001", "100")},
        {"track far beyond", line("99999999999999", "100")},
        {"track not a number", line("two", "100")},
        {"start beyond the time range", line("0", "1e300")},
        {"start overflowing a double", line("0", "1e999")},
        {"start not a number", line("0", "soon")},
        {"start nan", line("0", "nan")},
        {"negative length", "1;0;0;-5;1;FALSE;FALSE;FALSE;FALSE;FALSE;AUDIO;\"C:\\x.wav\";0;0;1;0;0;1;2;0;-2;0;0;-1"},
        {"id 0", "0" + good.substr(1)},
        {"id not a number", "x" + good.substr(1)},
        {"23 fields", good.substr(0, good.rfind(';'))},
        {"a lone id", "5"},
        {"empty file name", line("0", "100", "\"\"")},
        {"file name too long", line("0", "100", std::string(400, 'n'))},
        {"huge line", good + std::string(1 << 20, 'x') + ";"},
        {"huge number field", line("0", std::string(5000, '9'))},
        {"truncated line", good.substr(0, 20)},
    };
    YQTRACK* a = addTrack(doc, YQMT_AUDIO, "Kept");
    addEvent(doc, a, {0, 10000000, 1.0, 0, 0, 0, 1.0f, 2, -2, 0, -1, "C:\\kept.wav", 0, 0, 10000000});
    for (const BadLine& c : cases) {
        SCOPED_TRACE(c.what);
        for (bool wide : {false, true}) {
            // A good line stands on each side of the bad one, so an import that applied lines as
            // it read them would be caught. The bad line is the fifth in the text but is reported
            // as 4: of the note and the empty line, just one is counted.
            const std::string text = std::string(kHeader) + "# note\r\n" + good + "\r\n\r\n" + c.text + "\r\n" + good;
            YQEDLJOB job{};
            EXPECT_EQ(YQ_S_EDLPARSE, importText(doc, wide ? widen(text) : text, &job));
            EXPECT_EQ(4, job.nErrorLine);
            // The first 26 characters run up to and including the opening quote; what is quoted
            // after it is not compared.
            EXPECT_EQ(0, strncmp(job.szDetail, "Unable to parse line #4: \"", 26)) << job.szDetail;
            ASSERT_EQ(1, doc->hTracks->count);
            ASSERT_EQ(1, a->hEvents->count);
            // The good line starts at 100 ms, so a start of 0 shows this is the old event and not
            // an imported one.
            EXPECT_EQ(0, event(a, 0)->ntStart);
            EXPECT_STREQ("C:\\kept.wav", event(a, 0)->pActiveTake->pMedia->szFilePath);
        }
    }
    // A UTF-16 text cut inside its last line: that line misses fields.
    std::string cut = widen(std::string(kHeader) + good + "\r\n" + good);
    // An odd number of bytes: 15 whole characters and half of the one before. The text now ends
    // after CurveIn, so the last five fields are gone.
    cut.resize(cut.size() - 31);
    YQEDLJOB job{};
    EXPECT_EQ(YQ_S_EDLPARSE, importText(doc, cut, &job));
    EXPECT_EQ(3, job.nErrorLine);
    EXPECT_EQ(1, a->hEvents->count);
}

TEST_F(EdlText, ImportStopsWhenCancelledBeforeChangingAnything)
{
    YQTRACK* a = addTrack(doc, YQMT_AUDIO, "Kept");
    addEvent(doc, a, {0, 10000000, 1.0, 0, 0, 0, 1.0f, 2, -2, 0, -1, "C:\\kept.wav", 0, 0, 10000000});
    YQEDLJOB job{};
    job.fCancel = 1;
    // The line is valid and names track 2, so an import that went ahead would have appended two
    // tracks and taken the old event away.
    EXPECT_EQ(YQ_E_CANCELLED, importText(doc, std::string(kHeader) + line("2", "0"), &job));
    EXPECT_EQ(1, doc->hTracks->count);
    EXPECT_EQ(1, a->hEvents->count);
}

// The interop script's half: the project exported as ANSI and as UTF-16.
TEST_F(EdlText, DISABLED_ExportForJudge)
{
    // Without a folder the paths below would begin with a backslash and point to the root of the
    // drive. The files are not registered through scratch(), so TearDown leaves them for the
    // script.
    const std::string out = interopOutDir();
    ASSERT_FALSE(out.empty());
    buildProject(doc);
    ASSERT_EQ(S_OK, exportTo(doc, out + "\\project.edl", FALSE));
    ASSERT_EQ(S_OK, exportTo(doc, out + "\\project16.edl", TRUE));
}

}  // namespace

// The example project of the repository (examples/demo.tal and its media),
// written by the project's own code, and its render through the play
// engine.  Both are the Windows halves of scripts: examples/make-example.sh
// writes the example with the first, tests/exe/interop/render_test.py
// compares the program's batch render of it with the second.  A project of
// three tracks is the Windows half of tests/exe/interop/tracks_test.py, an
// event of three takes that of tests/exe/interop/activetake_test.py.
//
// The example: "demo-tone.wav", 1.5 s of 16-bit stereo at 44.1 kHz (a
// 440 Hz sine left, 660 Hz right, each at 0.4), on two audio tracks: "Tone"
// plays it from 0 with a 0.2 s fade in and a 0.5 s fade out; "Echo" plays
// 1 s of it from 0.25 s into the file, at 0.75 s on the timeline, at half
// gain.  The project is 1.75 s long and records into C:\.
#include <math.h>
#include <stdlib.h>
#include <string>
#include <vector>
#include "playrender.h"
#include "talun/projfile.h"

#include "projfilereach.h"
namespace {

constexpr NANOTIME kSecond = 10000000;
constexpr DWORD kRate = 44100;

std::vector<unsigned char> toneData()
{
    const size_t frames = kRate * 3 / 2;
    std::vector<short> samples(frames * 2);
    const double pi = 3.14159265358979323846;
    for (size_t i = 0; i < frames; ++i) {
        samples[2 * i] = (short)lrint(0.4 * 32767.0 * sin(2 * pi * 440.0 * (double)i / kRate));
        samples[2 * i + 1] = (short)lrint(0.4 * 32767.0 * sin(2 * pi * 660.0 * (double)i / kRate));
    }
    return pcm16Bytes(samples);
}

}  // namespace

class DISABLED_ExampleProject : public PlayRenderDocument {};

TEST_F(DISABLED_ExampleProject, WritesTheDemo)
{
    const std::string folder = outFolder();
    ASSERT_FALSE(folder.empty()) << "TALUN_OUT names the folder of the example";
    const std::string wav = folder + "demo-tone.wav";
    {
        WavBuilder b;
        b.fmt(waveFormat(WAVE_FORMAT_PCM, 2, kRate, 16)).chunk("data", toneData());
        const std::vector<unsigned char> bytes = b.bytes();
        ASSERT_TRUE(writeWholeFile(wav, bytes.data(), bytes.size()));
    }
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, wav.c_str(), nullptr, &m), S_OK);

    YQTRACK* tone = addTrack();
    YQTRACK* echo = addTrack();
    ASSERT_EQ(Track_SetName(doc, tone, "Tone"), S_OK);
    ASSERT_EQ(Track_SetName(doc, echo, "Echo"), S_OK);
    YQTRACKEVENT* first = addEvent(tone, m, 0, kSecond * 3 / 2);
    YQTRACKEVENT* second = addEvent(echo, m, kSecond * 3 / 4, kSecond, kSecond / 4);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    YQFADE fade = first->Fade;
    fade.ntIn = kSecond / 5;
    fade.ntOut = kSecond / 2;
    ASSERT_EQ(Event_SetFades(first, &fade), S_OK);
    fade = second->Fade;
    fade.dGain = 0.5f;
    ASSERT_EQ(Event_SetFades(second, &fade), S_OK);
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    EXPECT_EQ(Project_GetLength(doc), kSecond * 7 / 4);

    // It records into a folder every system has, so that opening it moves
    // no record folder.
    lstrcpyA(doc->szRecordFolder, "C:\\");
    ASSERT_EQ(ProjFile_SaveAs(doc, (folder + "demo.tal").c_str(), 0, nullptr), S_OK);
}

// The frames the play engine mixes on bus 0 for the whole project, written
// as float stereo to TALUN_OUT\reference.wav.
TEST_F(DISABLED_ExampleProject, RendersThroughThePlayEngine)
{
    const char* example = getenv("TALUN_EXAMPLE");
    ASSERT_NE(example, nullptr) << "TALUN_EXAMPLE names the project";
    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, example, MAX_PATH);
    YQPROJECT* loaded = nullptr;
    ASSERT_EQ(ProjFile_OpenPath(&job, &loaded), S_OK) << job.szDetails;
    ProjFile_FreeJobResults(&job);
    ASSERT_NE(loaded, nullptr);
    EXPECT_FALSE(job.fMediaMissing) << "the example's media sit beside it";

    // The program's defaults: quick fades at the edges of events.
    appdoubles::setPref<LONG>(YQPREF_QUICKFADES, 1);
    // The loaded document takes the place of the fixture's.
    appdoubles::shell().currentProject = loaded;
    user.pProject = loaded;
    for (LONG i = 0; i < loaded->hTracks->count; ++i)
        Track_RebuildSegments(reinterpret_cast<YQTRACK**>(loaded->hTracks->storage)[i]);
    // The length the UI loop computes before it paints.
    ASSERT_EQ(Project_UpdateLength(loaded), S_OK);
    const LONG frames = (LONG)(Project_GetLength(loaded) * kRate / kSecond);
    EXPECT_EQ(frames, (LONG)(kRate * 7 / 4));
    const std::vector<float> mixed = render(0, frames);
    stop();
    writeFloatWav(outFolder() + "reference.wav", mixed);

    appdoubles::shell().currentProject = doc;
    Project_Destroy(loaded);
}

// The Windows half of tests/exe/interop/tracks_test.py: a project of three
// audio tracks 80, 100 and 120 units high, each with one event playing the
// whole of the folder's "tone1.wav", "tone2.wav" and "tone3.wav" from 0 s,
// 0.5 s and 1 s, saved as "tracks.tal" beside them.
TEST_F(DISABLED_ExampleProject, WritesThreeTracks)
{
    const std::string folder = outFolder();
    ASSERT_FALSE(folder.empty()) << "TALUN_OUT names the folder of the project";
    const LONG heights[3] = {80, 100, 120};
    const NANOTIME starts[3] = {0, kSecond / 2, kSecond};
    for (int i = 0; i < 3; ++i) {
        YQMEDIA* m = nullptr;
        const std::string wav = folder + "tone" + std::to_string(i + 1) + ".wav";
        ASSERT_EQ(MediaPool_AddFile(doc, wav.c_str(), nullptr, &m), S_OK) << wav;
        YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
        ASSERT_NE(s, nullptr);
        YQTRACK* t = addTrack();
        t->cvSize = heights[i];
        ASSERT_NE(addEvent(t, m, starts[i], s->ntLength), nullptr);
    }
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    lstrcpyA(doc->szRecordFolder, "C:\\");
    ASSERT_EQ(ProjFile_SaveAs(doc, (folder + "tracks.tal").c_str(), 0, nullptr), S_OK);
}

// The Windows half of tests/exe/interop/headerrows_test.py: more tracks
// than the Tracks window shows at once, TALUN_TRACKS of them (12 unless
// given), each 80 units high, named "Row 1", "Row 2", ..., with colour
// swatch k for track k (from 0) and one event playing the whole of the
// folder's "tone<k + 1>.wav" from k quarter seconds; saved as "rows.tal"
// beside them.
TEST_F(DISABLED_ExampleProject, WritesManyTracks)
{
    const std::string folder = outFolder();
    ASSERT_FALSE(folder.empty()) << "TALUN_OUT names the folder of the project";
    const char* count = getenv("TALUN_TRACKS");
    const int n = count ? atoi(count) : 12;
    for (int k = 0; k < n; ++k) {
        YQMEDIA* m = nullptr;
        const std::string wav = folder + "tone" + std::to_string(k + 1) + ".wav";
        ASSERT_EQ(MediaPool_AddFile(doc, wav.c_str(), nullptr, &m), S_OK) << wav;
        YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
        ASSERT_NE(s, nullptr);
        YQTRACK* t = addTrack();
        t->cvSize = 80;
        t->ixColor = k;
        ASSERT_EQ(Track_SetName(doc, t, ("Row " + std::to_string(k + 1)).c_str()), S_OK);
        ASSERT_NE(addEvent(t, m, k * kSecond / 4, s->ntLength), nullptr);
    }
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    lstrcpyA(doc->szRecordFolder, "C:\\");
    ASSERT_EQ(ProjFile_SaveAs(doc, (folder + "rows.tal").c_str(), 0, nullptr), S_OK);
}

// The Windows half of tests/exe/interop/activetake_test.py: one audio track
// with one event, 1 s at 0 s, of three takes: the first second of the
// folder's "tone1.wav", "tone2.wav" and "tone3.wav" from 0 s, 0.25 s and
// 0.5 s into each, in that order, the first active; saved as "takes.tal"
// beside them.
TEST_F(DISABLED_ExampleProject, WritesAnEventOfThreeTakes)
{
    const std::string folder = outFolder();
    ASSERT_FALSE(folder.empty()) << "TALUN_OUT names the folder of the project";
    YQTRACK* t = addTrack();
    YQTRACKEVENT* e = nullptr;
    for (int i = 0; i < 3; ++i) {
        YQMEDIA* m = nullptr;
        const std::string wav = folder + "tone" + std::to_string(i + 1) + ".wav";
        ASSERT_EQ(MediaPool_AddFile(doc, wav.c_str(), nullptr, &m), S_OK) << wav;
        if (i == 0) {
            e = addEvent(t, m, 0, kSecond);
            ASSERT_NE(e, nullptr);
            continue;
        }
        YQREGION templ{};
        templ.ntStrmStart = i * kSecond / 4;
        templ.ntStrmLength = kSecond;
        ASSERT_EQ(Event_CreateAndAddTake(doc, e, m, &templ, 0, TRUE, FALSE), S_OK);
    }
    ASSERT_EQ(Event_GetTakeCount(e), 3);
    ASSERT_EQ(Event_GetActiveTakeIndex(e), 0);
    ASSERT_EQ(Project_UpdateLength(doc), S_OK);
    lstrcpyA(doc->szRecordFolder, "C:\\");
    ASSERT_EQ(ProjFile_SaveAs(doc, (folder + "takes.tal").c_str(), 0, nullptr), S_OK);
}

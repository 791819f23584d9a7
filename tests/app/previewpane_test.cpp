// The Video Preview's frame format under the preview divisors, and the
// project the program's Video Preview script opens in talun.exe
// (tests/exe/interop/videopreview_test.py): a test AVI on the video ruler
// and a tone under it on an audio track, both 8 s from 0.
#include <gtest/gtest.h>
#include <string>
#include "appdoubles.h"
#include "talun/projfile.h"
#include "talun/videofx.h"
#include "videofixture.h"
#include "videotestfx.h"
#include "vfxsetup.h"

#include "projfilereach.h"
namespace {

constexpr NANOTIME kSecond = 10000000;
constexpr LONG kDivisorX = 10178, kDivisorY = 10179;

class PreviewFormat : public VideoDocument {};

}  // namespace

TEST_F(PreviewFormat, FrameSizeUnderTheDivisors)
{
    struct Case {
        LONG w, h, dx, dy, ew, eh;
    } const cases[] = {
        {720, 480, 1, 1, 720, 480},   // no divisor
        {720, 480, 0, -3, 720, 480},  // 1 or less is none
        {720, 480, 4, 4, 180, 120},
        {720, 480, 200, 200, 4, 4},  // 3 x 2, then at least 4
        {720, 480, 2, 1, 360, 480},
        {320, 240, 80, 60, 4, 4},  // exactly 4
    };
    for (const Case& c : cases) {
        setFormat(c.w, c.h, 29.97);
        appdoubles::setPref<LONG>(kDivisorX, c.dx);
        appdoubles::setPref<LONG>(kDivisorY, c.dy);
        LONG ept = -1;
        YQVIDEOEXTENSION vex{};
        SIZE size{};
        const double rate = VideoPreview_GetFrameFormat(doc, 0, &ept, &vex, &size, 0);
        EXPECT_EQ(c.ew, size.cx) << c.w << "x" << c.h << " / " << c.dx << "," << c.dy;
        EXPECT_EQ(c.eh, size.cy) << c.w << "x" << c.h << " / " << c.dx << "," << c.dy;
        EXPECT_DOUBLE_EQ(29.97, rate);
        EXPECT_EQ(YQPIXEL_RGB24, ept);
    }
}

TEST_F(PreviewFormat, AResetFormatHasNoFrame)
{
    // A project whose format was reset (no pixel type, no size) previews
    // nothing, whatever the divisors.
    YQVIDEOEXTENSION vex{};
    vex.cbSize = sizeof(vex);
    const SIZE none{0, 0};
    ASSERT_EQ(S_OK, Project_SetVideoFormat(doc, 0, &vex, &none, 15.0));
    appdoubles::setPref<LONG>(kDivisorX, 4);
    appdoubles::setPref<LONG>(kDivisorY, 4);
    SIZE size{1, 1};
    VideoPreview_GetFrameFormat(doc, 0, nullptr, nullptr, &size, 0);
    EXPECT_EQ(0, size.cx);
    EXPECT_EQ(0, size.cy);
}

class DISABLED_PreviewProgram : public VideoDocument {
protected:
    // A file of the folder on a new track of the type, from 0 for the length.
    void addOnNewTrack(const std::string& path, LONG type, NANOTIME length)
    {
        YQMEDIA* media = addMedia(path);
        ASSERT_NE(nullptr, media);
        YQTRACK* t = nullptr;
        ASSERT_EQ(S_OK, Project_AddTrack(&t, doc, type, -1, nullptr));
        YQTRACKEVENT* e = nullptr;
        ASSERT_EQ(S_OK, Event_CreateWithLength(&e, doc, t, 0, length));
        YQREGION templ{};
        templ.ntStrmLength = length;
        ASSERT_EQ(S_OK, Event_CreateAndAddTake(doc, e, media, &templ, 0, TRUE, TRUE));
    }
    // The tone of the folder on an audio track, 8 s from 0.
    void addTone(const std::string& out) { addOnNewTrack(out + "tone.wav", YQMT_AUDIO, 8 * kSecond); }
    void save(const std::string& path)
    {
        ASSERT_EQ(S_OK, Project_UpdateLength(doc));
        lstrcpyA(doc->szRecordFolder, "C:\\");
        ASSERT_EQ(S_OK, ProjFile_SaveAs(doc, path.c_str(), 0, nullptr));
    }
};

TEST_F(DISABLED_PreviewProgram, WritesRulerVideo)
{
    const std::string out = videoOutDir();
    ASSERT_FALSE(out.empty()) << "TALUN_OUT names the folder";
    setFormat(320, 240, 25);
    YQMEDIA* clip = addMedia(out + "clip.avi");
    ASSERT_NE(nullptr, clip);
    YQTRACKEVENT* e = addRulerEvent(clip, 0, 8 * kSecond, 0, 8 * kSecond);
    ASSERT_NE(nullptr, e);
    ASSERT_NO_FATAL_FAILURE(addTone(out));
    save(out + "preview.tal");
}

// The project of the program's video ruler script
// (tests/exe/interop/videoruler_test.py): an 8 s tone on an audio track and
// nothing on the ruler, which the program's command line fills.
TEST_F(DISABLED_PreviewProgram, WritesAToneProject)
{
    const std::string out = videoOutDir();
    ASSERT_FALSE(out.empty()) << "TALUN_OUT names the folder";
    ASSERT_NO_FATAL_FAILURE(addTone(out));
    save(out + "ruler.tal");
}

// The project of the program's video track script
// (tests/exe/interop/videotrack_test.py): the 8 s tone on an audio track
// and, below it, a video track holding the folder's clip.avi for 4 s.
TEST_F(DISABLED_PreviewProgram, WritesAVideoTrackProject)
{
    const std::string out = videoOutDir();
    ASSERT_FALSE(out.empty()) << "TALUN_OUT names the folder";
    setFormat(320, 240, 25);
    ASSERT_NO_FATAL_FAILURE(addTone(out));
    ASSERT_NO_FATAL_FAILURE(addOnNewTrack(out + "clip.avi", YQMT_VIDEO, 4 * kSecond));
    save(out + "videotrack.tal");
}

// The project of the program's effect-chain pane script
// (tests/exe/interop/fxpane_test.py): the folder's clip.avi on the video
// ruler for 4 s with two test inverts in its chain (amounts 0.25 and 0.75,
// each held by its first and only keyframe), and the 8 s tone on an audio
// track.
TEST_F(DISABLED_PreviewProgram, WritesARulerEffectsProject)
{
    const std::string out = videoOutDir();
    ASSERT_FALSE(out.empty()) << "TALUN_OUT names the folder";
    ASSERT_TRUE(testVideoPluginsReady()) << "test video plug-ins not registered";
    setFormat(320, 240, 25);
    YQMEDIA* clip = addMedia(out + "clip.avi");
    ASSERT_NE(nullptr, clip);
    YQTRACKEVENT* e = addRulerEvent(clip, 0, 4 * kSecond, 0, 4 * kSecond);
    ASSERT_NE(nullptr, e);
    const tYQVIDEOPLUGINENTRY invert = testPluginEntry(CLSID_TalunTestInvert, 1);
    for (float amount : {0.25f, 0.75f}) {
        ASSERT_EQ(S_OK, VideoFx_AddEffectToEvent(e, &invert, 0));
        tYQVIDEOFILTERCACHE* fx =
            reinterpret_cast<tYQVIDEOFILTERCACHE**>(e->Video.hEffects->storage)[e->Video.hEffects->count - 1];
        IPersistStreamInit* persist = nullptr;
        ASSERT_EQ(S_OK, reinterpret_cast<IUnknown*>(fx->transform)
                            ->QueryInterface(IID_IPersistStreamInit, reinterpret_cast<void**>(&persist)));
        IStream* s = nullptr;
        ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &s));
        s->Write(&amount, sizeof amount, nullptr);
        const LARGE_INTEGER zero{};
        s->Seek(zero, STREAM_SEEK_SET, nullptr);
        EXPECT_EQ(S_OK, persist->Load(s));
        s->Release();
        persist->Release();
        // The change recorded, as the plug-in's page records it: the first
        // keyframe holds the amount.
        ASSERT_NE(nullptr, fx->ownerSink);
        ASSERT_EQ(S_OK, VideoFxSink_OnChange(fx->ownerSink));
    }
    ASSERT_EQ(2, e->Video.hEffects->count);
    ASSERT_NO_FATAL_FAILURE(addTone(out));
    save(out + "fxpane.tal");
}

// The ruler events of the project TALUN_PROJECT, a line each: start,
// length, take offset, state and media file name, into TALUN_OUT\ruler.txt.
TEST(DISABLED_PreviewProgramProject, ListsTheRuler)
{
    const char* project = getenv("TALUN_PROJECT");
    const std::string out = videoOutDir();
    ASSERT_NE(project, nullptr);
    ASSERT_FALSE(out.empty());
    YQPROJFILEJOB job{};
    lstrcpynA(job.szPath, project, MAX_PATH);
    YQPROJECT* loaded = nullptr;
    ASSERT_EQ(ProjFile_OpenPath(&job, &loaded), S_OK) << job.szDetails;
    ProjFile_FreeJobResults(&job);
    ASSERT_NE(loaded, nullptr);
    FILE* f = fopen((out + "ruler.txt").c_str(), "w");
    ASSERT_NE(f, nullptr);
    YQTRACK* ruler = Project_GetVideoRulerTrack(loaded);
    for (LONG i = 0; ruler && ruler->hEvents && i < ruler->hEvents->count; ++i) {
        YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(ruler->hEvents->storage)[i];
        const YQREGION* take = e->pActiveTake;
        const char* path = take && take->pMedia ? take->pMedia->szFilePath : "";
        const char* name = strrchr(path, '\\') ? strrchr(path, '\\') + 1 : path;
        fprintf(f, "%lld %lld %lld %lu %s\n", (long long)e->ntStart, (long long)e->ntLength,
                (long long)(take ? take->ntStrmStart : -1), (unsigned long)e->fdwState, name[0] ? name : "-");
    }
    fclose(f);
    Project_Destroy(loaded);
}

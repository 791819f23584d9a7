// Projects that hold video: a ruler event on a media file with pan/crop
// keyframes on the event and the track, saved and opened again equal; the
// Windows half of interop/videoproject_test.py, which renders the saved
// project to AVI with talun.exe and compares its frames with the renderer's.
#include <gtest/gtest.h>
#include <fstream>
#include "projectdump.h"
#include "talun/projfile.h"
#include "talun/videomotion.h"
#include "videofixture.h"

#include "projfilereach.h"
namespace {

// The cast cuts off any fraction of a unit.
NANOTIME at(double s) { return (NANOTIME)(s * YQ_NT_SECOND); }

class VideoProject : public VideoDocument {
protected:
    // Three keyframes on a fresh record of the owner.
    void keyframes(tVIDEOMOTION* m, void* owner, int level)
    {
        // Initialising comes first: it makes the keyframe at time 0, and the two added below
        // become 1 and 2. A failed ASSERT leaves this helper but not the test that called it.
        ASSERT_EQ(S_OK, VideoMotion_InitData(m, owner, level, TRUE));
        // The target must name the owner that holds m, because keyframes are added through the
        // target while the lines below edit m directly. Level 1 means the track, and other levels
        // the event.
        tKEYFRAMETARGET target{level == 1 ? KEYFRAMETARGET_TRACK : KEYFRAMETARGET_EVENT, owner, 0, 401};
        ASSERT_EQ(S_OK, VideoMotion_AddKeyframeAt(&target, at(0.4)));
        ASSERT_EQ(S_OK, VideoMotion_AddKeyframeAt(&target, at(0.8)));
        // A keyframe added after the last one copies its shape, so without these two lines all
        // three would be equal and a mix-up in the file would go unseen.
        MotionShape_FromRect(&VideoMotion_Keyframe(m, 1)->shape, 8, 6, 56, 42);
        MotionShape_FromRect(&VideoMotion_Keyframe(m, 2)->shape, 16.5f, 12.25f, 48, 36);
        m->currentTime = at(0.6);
        // Added to the flags set by the initialising call, which must stay for the record to count
        // as valid.
        m->flags |= MOTION_LOCKASPECT;
    }
    // Reopens the saved file.
    YQPROJECT* reopen(const std::string& path)
    {
        YQPROJFILEJOB job{};
        lstrcpynA(job.szPath, path.c_str(), MAX_PATH);
        YQPROJECT* back = nullptr;
        const HRESULT hr = ProjFile_OpenPath(&job, &back);
        // The details must be read before the job's results are freed below. On failure the
        // project returned stays null, and on success the caller has to destroy it.
        EXPECT_EQ(S_OK, hr) << job.szDetails;
        EXPECT_FALSE(job.fDamaged);
        ProjFile_FreeJobResults(&job);
        return back;
    }
};

TEST_F(VideoProject, PanCropRecordsSurviveTheProjectFile)
{
    setFormat(64, 48, 25);
    // The event has no media, so the records are tested without any file to find again on opening.
    YQTRACKEVENT* e = addRulerEvent(nullptr, 0, at(2), 0, 0);
    ASSERT_NE(nullptr, e);
    keyframes(VideoMotion_Of(&e->Video.PanCrop), e, 0);
    keyframes(VideoMotion_Of(&Project_GetVideoRulerTrack(doc)->Video.PanCrop), Project_GetVideoRulerTrack(doc), 1);
    char dir[MAX_PATH];
    GetTempPathA(MAX_PATH, dir);
    // The process id keeps test runs going on at the same time from sharing a file. GetTempPathA
    // ends the folder with a backslash.
    const std::string path = std::string(dir) + "talun_videoproject_" + std::to_string(GetCurrentProcessId()) + ".tal";
    ASSERT_EQ(S_OK, ProjFile_SaveAs(doc, path.c_str(), 0, nullptr));
    YQPROJECT* back = reopen(path);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(dump::project(doc), dump::project(back));
    YQTRACKEVENT* e2 = dump::item<YQTRACKEVENT>(Project_GetVideoRulerTrack(back)->hEvents, 0);
    const tVIDEOMOTION* m2 = VideoMotion_Of(&e2->Video.PanCrop);
    // The owner is a pointer and has to be set anew on opening, to the event of the reopened
    // project.
    EXPECT_EQ(e2, m2->owner);
    EXPECT_EQ(3, VideoMotion_KeyframeCount(m2));
    EXPECT_FLOAT_EQ(16.5f, VideoMotion_Keyframe(m2, 2)->shape.corner[0].x);
    Project_Destroy(back);
    DeleteFileA(path.c_str());
}

class DISABLED_VideoProjectInterop : public VideoProject {};

TEST_F(DISABLED_VideoProjectInterop, SaveReopenAndRenderFrames)
{
    const std::string out = videoOutDir();
    ASSERT_FALSE(out.empty());
    setFormat(64, 48, 25);
    YQMEDIA* video = addMedia(out + "src25.avi");
    YQMEDIA* tone = addMedia(out + "tone.wav");
    ASSERT_TRUE(video && tone);
    // A take of 0.6 s looping over a 1.6 s event.
    YQTRACKEVENT* e = addRulerEvent(video, at(0.2), at(1.6), at(0.2), at(0.6));
    ASSERT_NE(nullptr, e);
    keyframes(VideoMotion_Of(&e->Video.PanCrop), e, 0);
    YQTRACK* audio = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&audio, doc, YQMT_AUDIO, -1, "Tone"));
    YQTRACKEVENT* a = nullptr;
    ASSERT_EQ(S_OK, Event_CreateWithLength(&a, doc, audio, 0, at(2)));
    YQREGION take{};
    take.ntStrmLength = at(2);
    ASSERT_EQ(S_OK, Event_CreateAndAddTake(doc, a, tone, &take, 0, TRUE, TRUE));
    // Brings the project's length up to date with the events added, before it is saved and before
    // the frame count is worked out from it.
    Project_UpdateLength(doc);
    ASSERT_EQ(S_OK, ProjFile_SaveAs(doc, (out + "video.tal").c_str(), 0, nullptr));
    YQPROJECT* back = reopen(out + "video.tal");
    ASSERT_NE(nullptr, back);
    const std::string before = dump::project(doc), after = dump::project(back);
    EXPECT_EQ(before, after);
    // Written even when the comparison above fails, since EXPECT carries on, so the two dumps can
    // be compared by hand.
    std::ofstream(out + "saved.dump") << before;
    std::ofstream(out + "reopened.dump") << after;
    Project_Destroy(back);
    // The renderer's frames of the whole project.
    YQVIDEOEXTENSION format{};
    const double fps = Project_GetVideoFormat(doc, nullptr, &format, nullptr);
    YQRGBAFLOAT black{0, 0, 0, 1};
    Dib dst(64, 48);
    // Times count 1e7 to the second, so 2 s at 25 frames per second give 50. The small addition
    // keeps a product such as 49.9999999 from being cut to 49, and a frame begun but not filled is
    // dropped.
    const LONGLONG frames = (LONGLONG)((double)Project_GetLength(doc) * fps / 1e7 + 0.00001);
    std::ofstream(out + "frames.txt") << frames << "\n";
    for (LONGLONG f = 0; f < frames; ++f) {
        // The frames come from the project in memory, not the reopened one, which is already
        // destroyed.
        ASSERT_EQ(S_OK, VideoRender_RenderProjectFrameAt(doc, &black, fps, f, dst.h, dst.bits(), nullptr, &format, 3));
        ASSERT_TRUE(dst.save(out + "rend_" + std::to_string(f) + ".bmp"));
    }
}

}  // namespace

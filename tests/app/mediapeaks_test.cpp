// mediapeaks_test.cpp - peak files of the pool's audio streams, built by a
// job on the background job thread with a message-only window as the main
// frame: the peak file's resolution by setting, its values against the
// signal written, discarding and rebuilding, and removal while a build runs.
#include <math.h>
#include <functional>
#include "mediafixture.h"
#include "jobframe.h"
#include "talunk/paths.h"

namespace {

// A stereo sine: left at amplitude 20000, right at 7000.
std::vector<unsigned char> sine(LONGLONG frames)
{
    std::vector<unsigned char> v((size_t)frames * 4);
    short* p = reinterpret_cast<short*>(v.data());
    for (LONGLONG i = 0; i < frames; ++i) {
        const double x = sin(2 * 3.14159265358979 * 441.0 * (double)i / 44100.0);
        p[2 * i] = (short)lround(20000 * x);
        p[2 * i + 1] = (short)lround(-7000 * x);
    }
    return v;
}

}  // namespace

class MediaPeaks : public MediaDocument {
protected:
    void SetUp() override
    {
        MediaDocument::SetUp();
        frame = createJobFrame("TalunMediaPeaksFrame");
        ASSERT_NE(frame, nullptr);
        appdoubles::shell().mainFrame = frame;
        ASSERT_TRUE(Job_StartThread(0));
    }
    void TearDown() override
    {
        pump([] { return !Job_IsBusy(); });
        Job_StopThread(0);
        appdoubles::shell().mainFrame = nullptr;
        DestroyWindow(frame);
        MediaDocument::TearDown();
    }
    bool pump(const std::function<bool()>& done) { return pumpUntil(done); }
    HWND frame = nullptr;
};

TEST_F(MediaPeaks, JobBuildsThePeakFileAtTheSetResolution)
{
    const LONGLONG frames = 44100 * 3;
    for (LONG eightBit : {0, 1}) {
        appdoubles::setPref<LONG>(YQPREF_PEAKS8BIT, eightBit);
        WavFile wav(scratchPath(eightBit ? "peaks8.wav" : "peaks16.wav"), waveFormat(1, 2, 44100, 16), sine(frames));
        const std::string peakFile = wav.path().substr(0, wav.path().size() - 4) + ".yqk";
        DeleteFileA(peakFile.c_str());
        YQMEDIA* m = nullptr;
        ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK);
        YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
        ASSERT_EQ(MediaStream_CreatePeaks(s), S_OK);
        ASSERT_NE(s->Audio.pPeakJob, nullptr);
        // The job stays until its completion, which runs only when the frame's messages are.
        tJOB* job = static_cast<tJOB*>(s->Audio.pPeakJob);
        char status[YQ_JOB_STATUS_SIZE] = {};
        job->pfnStatus(job, status, sizeof(status));
        EXPECT_EQ(std::string(status), std::string("Building Peaks for ") + YqGetFileNamePtr(wav.path().c_str()));
        EXPECT_EQ(MediaStream_CreatePeaks(s), S_OK) << "a running job is not started twice";
        ASSERT_TRUE(pump([&] { return s->Audio.pPeakJob == nullptr; })) << "the peak job did not complete";
        ASSERT_NE(s->Audio.pPeaks, nullptr);
        EXPECT_NE(appdoubles::shell().pendingRefresh & YQPR_PEAKS, 0u);
        EXPECT_EQ(s->Audio.pPeaks->IsValid(), 1);
        char name[MAX_PATH] = {};
        EXPECT_EQ(Media_GetPeakFileName(m, name, sizeof(name)), S_OK);
        EXPECT_EQ(lstrcmpiA(name, peakFile.c_str()), 0) << name;
        EXPECT_NE(GetFileAttributesA(peakFile.c_str()), INVALID_FILE_ATTRIBUTES) << "the peak file lies beside the media";
        tYQPEAKFILEHEADER header{};
        ASSERT_EQ(s->Audio.pPeaks->GetHeader(&header, sizeof(header)), S_OK);
        EXPECT_EQ(header.nBitsPerValue, eightBit ? 8u : 16u);
        EXPECT_EQ(header.nChannels, 2u);
        EXPECT_EQ(header.nSourceFrames, frames);
        short pair[2] = {};
        int made = 0;
        ASSERT_EQ(s->Audio.pPeaks->GetChannelPeaks16(0, frames, 0, pair, 1, &made), S_OK);
        ASSERT_EQ(made, 1);
        // The whole-file answer comes from the coarse level: within one 8-bit step.
        const int tolerance = 256;
        EXPECT_NEAR(pair[0], -20000, tolerance);
        EXPECT_NEAR(pair[1], 20000, tolerance);
        ASSERT_EQ(s->Audio.pPeaks->GetChannelPeaks16(0, frames, 1, pair, 1, &made), S_OK);
        EXPECT_NEAR(pair[0], -7000, tolerance);
        EXPECT_NEAR(pair[1], 7000, tolerance);

        // Discarded peaks are built again on demand.
        ASSERT_EQ(MediaPool_ResetPeaks(doc, m, TRUE), S_OK);
        EXPECT_EQ(s->Audio.pPeaks, nullptr);
        EXPECT_EQ(s->Audio.fNoPeaks, 0);
        ASSERT_EQ(MediaPool_RemoveAll(doc), S_OK);
        DeleteFileA(peakFile.c_str());
    }
}

TEST_F(MediaPeaks, RemovingMediaWhileItsPeaksBuildIsSafe)
{
    WavFile wav(scratchPath("peaksremoved.wav"), waveFormat(1, 2, 44100, 16), sine(44100 * 20));
    const std::string peakFile = wav.path().substr(0, wav.path().size() - 4) + ".yqk";
    DeleteFileA(peakFile.c_str());
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK);
    ASSERT_EQ(MediaStream_CreatePeaks(Media_FindStream(m, YQMT_AUDIO)), S_OK);
    ASSERT_EQ(MediaPool_RemoveAll(doc), S_OK);
    EXPECT_EQ(poolCount(), 0);
    EXPECT_TRUE(pump([] { return !Job_IsBusy(); })) << "the cut-off job did not end";
    DeleteFileA(peakFile.c_str());
}

TEST_F(MediaPeaks, NegativeRatioRefusesAndFailedSourcesMarkTheStream)
{
    WavFile wav(scratchPath("peaksratio.wav"), waveFormat(1, 1, 8000, 16), rampBytes(2 * 8000));
    YQMEDIA* m = nullptr;
    ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK);
    YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
    appdoubles::setPref<LONG>(YQPREF_PEAKRATIO, -1);
    EXPECT_EQ(MediaStream_CreatePeaks(s), E_ABORT);
    EXPECT_EQ(s->Audio.pPeakJob, nullptr);
    appdoubles::clearPrefs();
    s->Audio.fNoPeaks = 1;
    EXPECT_EQ(MediaStream_CreatePeaks(s), 1) << "a stream marked without peaks waits for a reset";
    ASSERT_EQ(MediaPool_ResetPeaks(doc, nullptr, FALSE), S_OK);
    EXPECT_EQ(s->Audio.fNoPeaks, 0);
}

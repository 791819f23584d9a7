// mediapeaks_test.cpp - peak files of the pool's audio streams, built by a
// job on the background job thread with a message-only window as the main
// frame: the peak file's resolution by setting, its values against the
// signal written, discarding and rebuilding, and removal while a build runs.
#include <math.h>
#include <functional>
#include "mediafixture.h"
#include "jobframe.h"
#include "talunk/paths.h"
#include "mediapoolreach.h"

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

// Each way of letting the media go while the job is inside the build,
// reading the file: the build's own reader must let go of the file before
// the pool closes it (the pool's close used to come first, and the build's
// last release of its reader, or its next read, then reached a closed file).
// A half-built peak file is not left behind, no failure is shown, and where
// the media stays, its peaks are built again on demand.
TEST_F(MediaPeaks, LettingMediaGoWhileTheBuildReadsItIsSafe)
{
    const LONGLONG frames = 44100 * 90;
    const std::vector<unsigned char> samples = sine(frames);
    struct Case {
        const char* name;
        std::function<void(YQMEDIA*)> letGo;
        bool stays;
    } cases[] = {
        {"remove all", [&](YQMEDIA*) { ASSERT_EQ(MediaPool_RemoveAll(doc), S_OK); }, false},
        {"remove one", [&](YQMEDIA*) { ASSERT_EQ(MediaPool_RemoveAt(doc, 0, TRUE), S_OK); }, false},
        {"close the audio",
         [&](YQMEDIA* m) {
             ASSERT_EQ(Media_CloseAudio(m), S_OK);
             ASSERT_EQ(Media_Reopen(m), S_OK);
         },
         true},
        {"discard the peaks", [&](YQMEDIA* m) { ASSERT_EQ(Media_DiscardPeaks(m, FALSE), S_OK); }, true},
    };
    tJOBSYSTEM* jobs = Job_GetSystem();
    ASSERT_NE(jobs, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WavFile wav(scratchPath("peaksletgo.wav"), waveFormat(1, 2, 44100, 16), samples);
        const std::string peakFile = wav.path().substr(0, wav.path().size() - 4) + ".yqk";
        // The build is caught between its first read and its last: a loaded
        // machine may run it past the window, so a few tries are allowed.
        bool caught = false;
        for (int attempt = 0; attempt < 5 && !caught; ++attempt) {
            DeleteFileA(peakFile.c_str());
            appdoubles::shell().errorBoxes.clear();
            YQMEDIA* m = nullptr;
            ASSERT_EQ(MediaPool_AddFile(doc, wav.path().c_str(), nullptr, &m), S_OK);
            YQMEDIASTREAM* s = Media_FindStream(m, YQMT_AUDIO);
            ASSERT_EQ(MediaStream_CreatePeaks(s), S_OK);
            tJOB* job = static_cast<tJOB*>(s->Audio.pPeakJob);
            ASSERT_NE(job, nullptr);
            const DWORD until = GetTickCount() + 30000;
            LONG percent = 0;
            for (;;) {
                percent = *static_cast<volatile LONG*>(&jobs->nProgress);
                const bool running = *static_cast<tJOB* volatile*>(&jobs->pRunning) == job;
                if ((running && percent >= 1 && percent <= 60) || !Job_IsBusy() ||
                    (LONG)(until - GetTickCount()) <= 0)
                    break;
                Sleep(0);
            }
            caught = percent >= 1 && percent <= 60 && Job_IsBusy();
            c.letGo(m);
            ASSERT_TRUE(pump([] { return !Job_IsBusy(); })) << "the cut-off job did not end";
            pump([] { return true; });  // its completion
            EXPECT_TRUE(appdoubles::shell().errorBoxes.empty()) << "a cut-off build is no failure";
            if (caught) {
                EXPECT_EQ(GetFileAttributesA(peakFile.c_str()), INVALID_FILE_ATTRIBUTES)
                    << "a half-built peak file is left behind";
            }
            if (c.stays) {
                EXPECT_EQ(s->Audio.pPeakJob, nullptr);
                EXPECT_EQ(s->Audio.pPeaks, nullptr);
                EXPECT_EQ(s->Audio.fNoPeaks, 0) << "the peaks may be built again";
                ASSERT_EQ(MediaStream_CreatePeaks(s), S_OK);
                ASSERT_TRUE(pump([&] { return s->Audio.pPeakJob == nullptr; })) << "the new build did not end";
                ASSERT_NE(s->Audio.pPeaks, nullptr);
                tYQPEAKFILEHEADER header{};
                ASSERT_EQ(s->Audio.pPeaks->GetHeader(&header, sizeof(header)), S_OK);
                EXPECT_EQ(header.nSourceFrames, frames) << "the new build is whole";
                short pair[2] = {};
                int made = 0;
                ASSERT_EQ(s->Audio.pPeaks->GetChannelPeaks16(0, frames, 0, pair, 1, &made), S_OK);
                EXPECT_NEAR(pair[1], 20000, 256);
            }
            ASSERT_EQ(MediaPool_RemoveAll(doc), S_OK);
            ASSERT_TRUE(pump([] { return !Job_IsBusy(); }));
            pump([] { return true; });
        }
        EXPECT_TRUE(caught) << "the build was never caught while it read";
        DeleteFileA(peakFile.c_str());
    }
}

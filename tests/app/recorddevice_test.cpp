// Recording from the test driver class's input through the kernel's
// transport and mixer into take files: the mixer's record codes reach the
// program's record callback, the take holds what the device delivered, and
// a device that goes away mid-take ends it with what was captured in a
// valid file.  tests/app/interop/recordtake_test.py reads the takes with
// python's wave module, sox and numpy.
#include <gtest/gtest.h>
#include <stdio.h>
#include "devicerecordfixture.h"
#include "recordingreach.h"

namespace {

class RecordDevice : public DeviceRecordDocument {
protected:
    // Opens the record ports and the take files, and starts the record run.
    void start()
    {
        ASSERT_EQ(S_OK, m->OpenRecordPorts(FALSE));
        ASSERT_EQ(S_OK, RecordTrack_OpenAll(doc, 0, -1, 0));
        path = RecordTrack_GetFilePath(track);
        ASSERT_EQ(S_OK, t->Play(YQRUN_MIXRECORD, 0));
    }
    // Polls the transport's position as a host does, until the time passed or the run ended.
    void runFor(DWORD ms)
    {
        const DWORD t0 = GetTickCount();
        while (GetTickCount() - t0 < ms) {
            LONGLONG p = 0;
            t->GetPosition(&p, YQTSRC_PLAY);
            DWORD state = 0;
            t->GetState(&state);
            if (!(state & YQTS_RECORDING))
                return;
            Sleep(20);
        }
    }
    // Polls the transport until the take's event shows that the seconds of
    // frames reached the file (it runs a little ahead of the data), up to a
    // generous limit for a loaded machine.
    bool runUntilWritten(double seconds)
    {
        const NANOTIME want = (NANOTIME)((seconds + 0.25) * YQ_NT_SECOND);
        const DWORD t0 = GetTickCount();
        while (GetTickCount() - t0 < 20000) {
            LONGLONG p = 0;
            t->GetPosition(&p, YQTSRC_PLAY);
            if (track->hEvents->count > 0 &&
                reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0]->ntLength >= want)
                return true;
            Sleep(20);
        }
        return false;
    }
    // Stops the run and the ports, then closes the take files as the transport wrapper does.
    void finish()
    {
        t->Stop(0);
        m->CloseRecordPorts();
        ASSERT_EQ(S_OK, RecordTrack_CloseAll(doc, FALSE, 0));
    }
    // The take's WAV header agrees with the file: its data size is the bytes behind it.
    void expectValidTake(LONGLONG minFrames)
    {
        const std::vector<BYTE> file = readFile(path);
        ASSERT_GT(file.size(), 512u);
        DWORD riff = 0, data = 0;
        memcpy(&riff, &file[4], 4);
        memcpy(&data, &file[508], 4);
        EXPECT_EQ(file.size() - 512, data);
        EXPECT_EQ(data + 504, riff);
        EXPECT_EQ(0u, data % 4);
        EXPECT_GE((LONGLONG)data / 4, minFrames);
        EXPECT_EQ(1, peaksValid(path));
        if (!out.empty()) {
            FILE* f = fopen((out + "\\takes.txt").c_str(), "a");
            ASSERT_NE(nullptr, f);
            fprintf(f, "%s\n", path.c_str());
            fclose(f);
        }
    }

    std::string path;
};

}  // namespace

// A record run of about a second: the take holds the device's frames from
// the source's first one, and its event plays it from the run's start.
TEST_F(RecordDevice, RecordsTheTestInput)
{
    start();
    EXPECT_TRUE(runUntilWritten(1.0));
    finish();
    expectValidTake(44100);
    const std::vector<BYTE> data = takeData(path);
    const std::vector<BYTE> ramp = readFile(source);
    ASSERT_GT(ramp.size(), 44u + data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), ramp.begin() + 44)) << "the source's frames from its first";
    ASSERT_EQ(1, track->hEvents->count);
    YQTRACKEVENT* e = reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0];
    EXPECT_EQ(0, e->ntStart);
    EXPECT_NEAR((double)data.size() / 4 / 44100 * 1e7, (double)e->ntLength, 1.0);
}

// The input goes away mid-take: the run ends and the take keeps the frames
// that came before, in a valid file with its peaks.
TEST_F(RecordDevice, AVanishedDeviceEndsTheTakeWithWhatWasCaptured)
{
    start();
    EXPECT_TRUE(runUntilWritten(0.5));
    disappear(TRUE);
    runFor(10000);
    DWORD state = 0;
    t->GetState(&state);
    EXPECT_FALSE(state & YQTS_RECORDING) << "the run ended with the device";
    finish();
    expectValidTake(44100 / 2);
    const std::vector<BYTE> data = takeData(path);
    const std::vector<BYTE> ramp = readFile(source);
    ASSERT_GT(ramp.size(), 44u + data.size());
    EXPECT_TRUE(std::equal(data.begin(), data.end(), ramp.begin() + 44));
}

// The Windows half of recordtake_test.py: both recordings above into the
// script's folder, from the script's source.
TEST_F(RecordDevice, DISABLED_WritesTheTakes)
{
    if (out.empty())
        GTEST_FAIL() << "run from recordtake_test.py";
    start();
    EXPECT_TRUE(runUntilWritten(1.25));
    finish();
    expectValidTake(44100);
    RecordTrack_Arm(track, FALSE);
    YQTRACK* second = addArmedTrack("Cut", 0);
    track = second;
    start();
    EXPECT_TRUE(runUntilWritten(0.5));
    disappear(TRUE);
    runFor(10000);
    finish();
    expectValidTake(44100 / 2);
}

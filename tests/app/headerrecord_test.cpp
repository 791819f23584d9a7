// A recording armed from a track header on the kernel's transport and mixer,
// recording from the test driver class's input: arming starts the input
// monitor and the header's input meter moves, the program's record command
// writes a take that holds the device's frames, and the meter keeps moving
// while it runs.  With three inputs of which the track's refuses every
// format, arming moves the track to the next input that takes the format
// and records from there.  tests/app/interop/headerrecord_test.py reads the
// takes with python's wave module and sox and judges the meter readings
// against its source with numpy.
#include <gtest/gtest.h>
#include <stdio.h>
#include <algorithm>
#include <set>
#include <vector>
#include "devicerecordfixture.h"
#include "headerview.h"
#include "talun/timeline.h"
#include "talun/trackheaders.h"

#include "timelinereach.h"
#include "recordingreach.h"
#include "trackheadersreach.h"
namespace {

struct Reading {
    double seconds;  // of the take written when read
    float levels[2];
};

class HeaderRecord : public DeviceRecordDocument {
protected:
    void SetUp() override
    {
        DeviceRecordDocument::SetUp();
        if (HasFatalFailure())
            return;
        Engine_SetTransport(t);
        Engine_SetMixer(m);
        TransportCtl_SetSimultaneousPlayRecord(FALSE);
        // The fixture's track is armed by hand: here the header arms it.
        RecordTrack_Arm(track, FALSE);
        track->cvSize = 160;
        viewOpen = true;
        v = openHeaderView(window, doc);
        ASSERT_NE(v, nullptr);
    }
    void TearDown() override
    {
        if (v)
            TrackHeader_DisarmAll(v);
        TransportCtl_StopInputMonitor(-1);
        if (viewOpen)
            Timeline_FreeTracksView(&window);
        Engine_SetMixer(nullptr);
        Engine_SetTransport(nullptr);
        TransportCtl_SetSimultaneousPlayRecord(TRUE);
        DeviceRecordDocument::TearDown();
    }
    // The header's meter levels after an update from the mixer.
    bool readMeter(float levels[2])
    {
        TrackHeader_UpdateMeters(v, m);
        return TrackHeader_GetMeterLevels(v, track, levels) != FALSE;
    }
    double writtenSeconds() const
    {
        if (track->hEvents->count == 0)
            return 0;
        return (double)reinterpret_cast<YQTRACKEVENT**>(track->hEvents->storage)[0]->ntLength / YQ_NT_SECOND;
    }
    // Polls the transport and the header's meter as the program's timer
    // does, until the take holds the seconds of frames (the event runs a
    // little ahead of the data) or a generous limit for a loaded machine.
    bool recordUntil(double seconds)
    {
        const DWORD t0 = GetTickCount();
        while (GetTickCount() - t0 < 20000) {
            LONGLONG p = 0;
            t->GetPosition(&p, YQTSRC_PLAY);
            Reading r{writtenSeconds(), {0, 0}};
            if (readMeter(r.levels))
                readings.push_back(r);
            if (r.seconds >= seconds + 0.25)
                return true;
            Sleep(15);
        }
        return false;
    }

    void recordFromTheArmedTrack();

    std::string path;
    tTRACKSWINDOW window;
    tTRACKVIEW* v = nullptr;
    bool viewOpen = false;
    std::vector<Reading> readings;
};

}  // namespace

// Record with the program's record command from the armed track, stop:
// the take holds the device's frames in a valid file, and the input meter
// moved while monitoring and while recording.  With the script's folder
// and source, the take's path and the meter readings go to the script.
void HeaderRecord::recordFromTheArmedTrack()
{
    EXPECT_TRUE(RecordTrack_IsArmed(track));
    EXPECT_TRUE(TransportCtl_IsMonitoring()) << "arming starts the input monitor";
    TrackHeader_LayoutRows(v);
    tHEADERCONTROLS* c = TrackHeader_GetControls(v, track);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->meterInst, nullptr) << "the armed row has its input meter";

    // Monitoring: the meter shows the input before anything records.
    float levels[2] = {0, 0};
    bool monitored = false;
    for (DWORD t0 = GetTickCount(); !monitored && GetTickCount() - t0 < 5000; Sleep(15))
        monitored = readMeter(levels) && (levels[0] > 0 || levels[1] > 0);
    EXPECT_TRUE(monitored) << "the input meter moves while monitoring";

    ASSERT_EQ(S_OK, TransportCtl_StartRecording(doc, 0, -1, 0, 0, FALSE, 0));
    EXPECT_TRUE(TransportCtl_IsRecording());
    path = RecordTrack_GetFilePath(track);
    EXPECT_TRUE(recordUntil(1.25)) << "the take reached 1.25 s";
    TransportCtl_StopRecording(doc, FALSE, FALSE);
    EXPECT_FALSE(TransportCtl_IsRecording());

    // The take: its header agrees with the file, its frames are a run of the source's.
    const std::vector<BYTE> file = readFile(path);
    ASSERT_GT(file.size(), 512u);
    DWORD riff = 0, data = 0;
    memcpy(&riff, &file[4], 4);
    memcpy(&data, &file[508], 4);
    EXPECT_EQ(file.size() - 512, data);
    EXPECT_EQ(data + 504, riff);
    EXPECT_GE(data / 4, 44100u);
    EXPECT_EQ(1, peaksValid(path));
    const std::vector<BYTE> taken = takeData(path);
    const std::vector<BYTE> wav = readFile(source);
    ASSERT_GT(wav.size(), 44u + 4096);
    const auto at = std::search(wav.begin() + 44, wav.end(), taken.begin(), taken.begin() + 4096);
    EXPECT_TRUE(at != wav.end() && (at - wav.begin() - 44) % 4 == 0) << "the take starts at a frame of the source";
    if (at != wav.end() && (size_t)(wav.end() - at) >= taken.size()) {
        EXPECT_TRUE(std::equal(taken.begin(), taken.end(), at)) << "and holds the source's frames from there";
    }

    // The meter moved while recording: many readings, of many levels, none over full scale.
    std::set<float> distinct;
    for (const Reading& r : readings)
        for (float l : r.levels) {
            EXPECT_GE(l, 0.0f);
            EXPECT_LE(l, 1.0f);
            if (l > 0)
                distinct.insert(l);
        }
    EXPECT_GE(readings.size(), 20u);
    EXPECT_GE(distinct.size(), 5u) << "the input meter follows the input";

    if (!out.empty()) {
        FILE* f = fopen((out + "\\take.txt").c_str(), "w");
        ASSERT_NE(nullptr, f);
        fprintf(f, "%s\n", path.c_str());
        fclose(f);
        f = fopen((out + "\\meters.txt").c_str(), "w");
        ASSERT_NE(nullptr, f);
        for (const Reading& r : readings)
            fprintf(f, "%.4f %.6f %.6f\n", r.seconds, r.levels[0], r.levels[1]);
        fclose(f);
    }
}

TEST_F(HeaderRecord, ARecordingArmedFromTheHeaderWritesTheTakeWithTheMetersMoving)
{
    ASSERT_EQ(S_OK, TrackHeader_SetRecordArm(v, track, TRUE));
    recordFromTheArmedTrack();
}

// The driver class with three inputs: "Test Input" (port 0, never offered),
// "Test Input 2" (port 1), which refuses every format, and "Test Input 3"
// (port 2).  A track on port 1 is armed on port 2 and records from it.
class HeaderRecordNextPort : public HeaderRecord {
protected:
    HeaderRecordNextPort()
    {
        inputs = 3;
        refusing = 1u << 1;
    }
};

TEST_F(HeaderRecordNextPort, ArmingOnAnInputThatRefusesTheFormatRecordsFromTheNextInput)
{
    ASSERT_GE(Engine_CountNodes(YQ_NODES_INPUT), 3);
    track->Audio.ixIn = 1;
    ASSERT_EQ(S_OK, TrackHeader_SetRecordArm(v, track, TRUE));
    EXPECT_EQ(track->Audio.ixIn, 2) << "the track moved to the first input after it that takes the format";
    ASSERT_TRUE(RecordTrack_IsArmed(track));
    EXPECT_TRUE(RecordTrack_IsPortUsed(doc, 2));
    EXPECT_FALSE(RecordTrack_IsPortUsed(doc, 1));

    // The armed track's channel menu: the inputs by the drivers' names, the
    // refusing one greyed, the track's new input checked.
    HMENU menu = TrackHeader_BuildChannelMenu(v, track);
    ASSERT_NE(menu, nullptr);
    char text[80] = "";
    GetMenuStringA(menu, 6768 + 2, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Input  &2 (Test Input 3)");
    EXPECT_EQ(GetMenuState(menu, 6768 + 2, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), (UINT)MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, 6768 + 1, MF_BYCOMMAND) & (MF_CHECKED | MF_GRAYED), (UINT)MF_GRAYED);
    EXPECT_EQ(GetMenuState(menu, 6768, MF_BYCOMMAND), (UINT)-1) << "no item for port 0";
    DestroyMenu(menu);

    recordFromTheArmedTrack();
}

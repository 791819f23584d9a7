// mixerplay_test.cpp - the Windows half of interop/mixerplay_test.py: a
// project of one stereo WAV file (the script's "source.wav") on a track
// into bus A, played through the sound card with the Mixer window open
// while the transport's timed callback feeds its meters; then bus A's
// fader is dragged twice and the project rendered offline before and
// after.  It writes what the script judges: "meter.txt" (the largest level
// bus A's meter showed while playing, and the level after the stop),
// "level.txt" (bus A's gain and the undo steps after the drags),
// "before.raw" and "after.raw" (the renders, 16-bit stereo).
#include <gtest/gtest.h>
#include <stdio.h>
#include <string>
#include <vector>

#include "appfixture.h"
#include "mediafixture.h"
#include "mixerhost.h"
#include "playdoubles.h"
#include "talun/engine.h"
#include "talun/mediapool.h"
#include "talun/mixerwindow.h"
#include "mixerwindowreach.h"
#include "talun/playengine.h"
#include "talun/segments.h"
#include "talun/undo.h"
#include "talun/viewservices.h"
#include "talunk.h"
#include "windowcapture.h"
#include "enginereach.h"

namespace {

// Length of the event, its take and both renders. render() sizes its buffer for two seconds on its
// own, so the two must change together.
constexpr NANOTIME kRun = 2 * YQ_NT_SECOND;

// The DISABLED_ prefix makes googletest skip this suite unless disabled tests are asked for, since
// it needs a sound card and the script's folder. The fixture creates the kernel transport itself
// and attaches it to the transport control.
class DISABLED_MixerPlay : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        CoInitialize(nullptr);
        playdoubles::reset();
        appdoubles::shell() = appdoubles::Shell();
        appdoubles::shell().currentProject = doc;
        ASSERT_EQ(S_OK, YqAudio_CreateTransport(reinterpret_cast<void**>(&kernel)));
        ASSERT_EQ(S_OK, TransportCtl_Attach(kernel));
        TransportCtl_SetProject(doc);
    }
    void TearDown() override
    {
        // Closes the window first, while the transport still exists. After a test that ran to its
        // end this does nothing, because close() clears its handles.
        host.close();
        EXPECT_EQ(S_OK, TransportCtl_Destroy());
        // The fixture's own reference goes last, after the transport control has been destroyed.
        if (kernel)
            kernel->Release();
        AppDocument::TearDown();
    }
    // The offline render of the project's first two seconds, 16-bit stereo.
    std::vector<unsigned char> render()
    {
        WAVEFORMATEX device = waveFormat(WAVE_FORMAT_PCM, 2, 44100, 16);
        // Two seconds of 44100 frames at 4 bytes each, 352800 bytes in all.
        std::vector<unsigned char> bytes((size_t)2 * 44100 * 4);
        EXPECT_EQ(S_OK, Engine_StartRenderToFile(doc, &device, 0, kRun, 0xFFFFFFFF));
        IStream* stream = nullptr;
        EXPECT_EQ(S_OK, Engine_GetMixer()->CreateRenderStream(&stream, -1, 0x10000000, 0, kRun, PlayEngine_MixCallback,
                                                              &device,
                                                              reinterpret_cast<DWORD_PTR>(Engine_GetUserValue())));
        ULONG total = 0, got = 0;
        // A read may return less than was asked for, so it goes on until the buffer is full, a
        // read fails or nothing more comes.
        while (stream && total < bytes.size() &&
               SUCCEEDED(stream->Read(bytes.data() + total, (ULONG)(bytes.size() - total), &got)) && got)
            total += got;
        if (stream)
            stream->Release();
        EXPECT_EQ(S_OK, Engine_StopRenderToFile(0));
        // Cut to what was really read, so a short render gives a short file instead of one padded
        // with silence.
        bytes.resize(total);
        return bytes;
    }
    static void save(const std::string& path, const std::vector<unsigned char>& bytes)
    {
        // Binary mode, or the C runtime would put a carriage return before each sample byte that
        // equals a line feed.
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(nullptr, f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    IYQTransport* kernel = nullptr;
    MixerHost host;
};

TEST_F(DISABLED_MixerPlay, MetersFollowThePlayAndTheFaderSetsTheRender)
{
    // TALUN_OUT names the folder that holds source.wav and receives the results.
    const char* outDir = getenv("TALUN_OUT");
    ASSERT_NE(nullptr, outDir);
    const std::string base = std::string(outDir) + "\\";
    YqFindFileTypes(0x101);
    ASSERT_EQ(S_OK, PlayEngine_StartThreads());
    YQAUDIOSETTINGS layout{1, 2, 0, 0, 44100, 16};
    Project_SetAudioSettings(doc, &layout);
    ASSERT_EQ(S_OK, Engine_ApplyBusCount(&layout, FALSE, FALSE));
    while (Engine_CountNodes(YQ_NODES_FX) > 0)
        Engine_DeleteAssignableFx(nullptr, 0, FALSE);
    ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 0, 0));
    YQMEDIA* media = nullptr;
    ASSERT_EQ(S_OK, MediaPool_AddFile(doc, (base + "source.wav").c_str(), nullptr, &media));
    YQTRACK* track = addTrack(YQMT_AUDIO);
    // Output index 0 is bus A, the bus whose strip is looked up and whose gain is read below.
    track->Audio.ixOut = 0;
    YQTRACKEVENT* e = addEvent(track, 0, kRun);
    YQREGION templ{};
    templ.ntStrmLength = kRun;
    ASSERT_EQ(S_OK, Event_CreateAndAddTake(doc, e, media, &templ, 0, TRUE, TRUE));
    Track_RebuildSegments(track);
    // Cleared once the project is built, so the step count written later covers the fader drags
    // alone.
    UndoHist_Clear(doc);

    // A message-only window plays the main frame. It is never shown and gives the transport's
    // messages a queue to arrive in.
    HWND frame = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    appdoubles::shell().mainFrame = frame;
    Engine_SetCallbackProject(doc);
    ASSERT_TRUE(host.open(520, 420));
    // Strips are numbered in the order of the view, not by bus, so bus A is found by its kind and
    // index; -1 means it was not found.
    LONG busA = -1;
    for (LONG i = 0; i < MixerWindow_StripCount(); ++i) {
        if (MixerWindow_StripKind(i) == 4 && MixerWindow_StripIndex(i) == 0)
            busA = i;
    }
    ASSERT_GE(busA, 0);

    // Play, feeding the meters from the transport's timed callback as the
    // program's message loop runs it.
    ASSERT_EQ(S_OK, TransportCtl_StartPlayback(doc, 0, kRun + YQ_NT_SECOND / 10, -1, -1, FALSE, 1.0));
    double loudest = 0.0;
    bool stopped = false, shot = false;
    // If the stop message never comes, the loop gives up after 30 seconds and the check on stopped
    // fails instead of the run hanging. The unsigned difference stays right when the tick count
    // wraps.
    const DWORD t0 = GetTickCount();
    while (!stopped && GetTickCount() - t0 < 30000) {
        MSG msg;
        // Only the frame's messages are taken here, and they go to the transport control by hand.
        // This comes before MixerHost::pump, which takes messages for every window of the thread
        // and dispatches them to the window procedures.
        while (PeekMessageA(&msg, frame, 0, 0, PM_REMOVE)) {
            LRESULT result;
            TransportCtl_HandleMessage(msg.message, msg.wParam, msg.lParam, &result);
            stopped = stopped || msg.message == WMU_TRANSPORT_PLAYSTOPPED;
        }
        appdoubles::Shell& sh = appdoubles::shell();
        // Runs the timed callback the transport registered with the shell double and drops it once
        // it returns zero, as it then wants no more calls.
        if (sh.idle && !sh.idle(sh.idleArgument))
            sh.idle = nullptr;
        // Read after the callback, which is what feeds the meters, so each pass sees the newest
        // level.
        const double peak = MixerWindow_MeterPeak(busA, FALSE);
        if (peak > loudest)
            loudest = peak;
        // One picture is enough, taken at the first level above 0.1 so that the meter is visibly
        // up.
        if (!shot && peak > 0.1) {
            EXPECT_EQ(guitest::shoot(host.window(), "mixer_playing"), "");
            shot = true;
        }
        MixerHost::pump();
        Sleep(sh.idlePeriod ? sh.idlePeriod : 10);
    }
    EXPECT_TRUE(stopped);
    EXPECT_FALSE(PlayEngine_IsRenderFailed());
    EXPECT_TRUE(shot) << "the meters moved while playing: loudest " << loudest << " after "
                      << GetTickCount() - t0 << " ms";
    const double afterStop = MixerWindow_MeterPeak(busA, FALSE);
    MixerWindow_ClearMeters();
    const double cleared = MixerWindow_MeterPeak(busA, FALSE);
    FILE* f = fopen((base + "meter.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    // Three numbers on one line: the loudest level while playing, the level after the stop and the
    // level after clearing.
    fprintf(f, "%.9f %.9f %.9f\n", loudest, afterStop, cleared);
    fclose(f);

    // Has to come before the drags, since it is the reference the second render is compared with.
    const std::vector<unsigned char> before = render();
    RECT fader{0, 0, 0, 0};
    ASSERT_TRUE(MixerWindow_StripPartRect(busA, 65, &fader));
    // Two separate presses and releases. On a fader from y 100 to 300 the first goes from 210 to
    // 240 and the second from 244 to 260, starting close to where the first let go.
    host.drag(downIn(fader, 0.55), downIn(fader, 0.7));
    host.drag(downIn(fader, 0.72), downIn(fader, 0.8));
    IMixerNode* node = nullptr;
    ASSERT_EQ(S_OK, Engine_FindBus(&node, 0, nullptr));
    // Room for eight channels, though only the first two, the stereo pair, are written out.
    double gains[8] = {0};
    node->GetChannelLevels(gains);
    node->Release();
    const std::vector<unsigned char> after = render();
    DWORD steps = 0;
    UndoHist_GetActionInfo(doc, 0, 0, &steps);
    LONG code = 0;
    UndoHist_GetNewestActionCode(doc, &code);
    char name[128] = "";
    UndoHist_GetActionName(code, name, sizeof(name));
    // The action name ends the line, so spaces in it cannot shift the numbers before it.
    f = fopen((base + "level.txt").c_str(), "w");
    ASSERT_NE(nullptr, f);
    fprintf(f, "%.12f %.12f %lu %s\n", gains[0], gains[1], (unsigned long)steps, name);
    fclose(f);
    save(base + "before.raw", before);
    save(base + "after.raw", after);

    // The Mixer window goes before the frame, and the shell double forgets the frame's handle
    // before it is destroyed. The play threads started at the top stop last.
    host.close();
    appdoubles::shell().mainFrame = nullptr;
    DestroyWindow(frame);
    PlayEngine_StopThreads();
}

}  // namespace

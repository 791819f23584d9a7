// Tests of the transport wrapper against a logged transport and mixer: the
// order of the engine calls of play, stop, record, monitoring and preview,
// the undoing of a failed start, the nesting of suspend and resume, chase,
// and the event callback's work on and off the UI thread.
#include <gtest/gtest.h>
#include <thread>

#include "loggedfixture.h"
#include "talun/engine.h"
#include "talun/playengine.h"
#include "talun/project.h"
#include "talun/recording.h"
#include "talun/viewservices.h"
#include "talunk/errorhandler.h"
#include "enginereach.h"

using playdoubles::takeCalls;

namespace {

// Times count ten million units to the second: 5 * kSecond comes back in the logs below as
// SetEndPosition(50000000).
const NANOTIME kSecond = YQ_NT_SECOND;

// Transport and mixer doubles write into one log, "t." for the transport and "m." for the mixer,
// so a single list can check the order of calls across both.
class Transport : public LoggedEngine {
protected:
    // The tests here leave start at 0, so each run they begin goes from 0 to 5 s at rate 1.0.
    HRESULT play(NANOTIME start = 0)
    {
        return TransportCtl_StartPlayback(doc, start, 5 * kSecond, -1, -1, FALSE, 1.0);
    }
};

using Calls = LoggedEngine::Calls;

// The whole log of a start from 0. Loop, rate and end position are set before the mixer prepares
// and opens its streams, and t.Play comes last, so the streams are open by the time the engine
// runs.
const Calls kPlayCalls = {
    "t.SetLoop()",  "t.SetPlayRate(1,0)", "t.SetEndPosition(50000000)", "m.SetUserValue",
    "m.PrepareStreams(0)", "m.OpenStreams(0)", "t.Play(0xA0000000,0)", "event 0", "event 1",
};

}  // namespace

TEST_F(Transport, PlayThenStopInThePartsOrder)
{
    ASSERT_EQ(S_OK, play());
    // takeCalls also empties the log, so each comparison covers just the calls since the one
    // before it.
    EXPECT_EQ(kPlayCalls, takeCalls());
    EXPECT_TRUE(TransportCtl_IsPlaying());
    EXPECT_EQ(TransportCtl_PositionPoll, appdoubles::shell().idle) << "the started notice installs the poll";
    // An ASSERT, because the next line indexes the first entry and must not run on an empty list.
    ASSERT_EQ(1u, appdoubles::shell().viewCalls.size());
    // find() returning 0 means the text begins with the word; whatever follows it is left
    // unchecked.
    EXPECT_EQ(0u, appdoubles::shell().viewCalls[0].find("started")) << "the play view enters playback mode";

    ASSERT_EQ(S_OK, TransportCtl_StopPlayback(doc, 2 * kSecond));
    // The streams are closed and then unprepared, the reverse of the start. The requested 2 s
    // arrives as Locate(20000000), after the mixer has let go.
    const Calls stop = {"t.Stop(0xA0000000)", "event 6", "event 7", "m.CloseStreams()", "m.UnprepareStreams()",
                        "t.Locate(20000000,-1)"};
    EXPECT_EQ(stop, takeCalls());
    EXPECT_EQ(0u, appdoubles::shell().viewCalls.back().find("stopped")) << "a stop on the UI thread is handled at once";

    // Nothing runs: the poll removes itself.
    EXPECT_FALSE(TransportCtl_PositionPoll(TransportCtl_GetContext()));
    EXPECT_EQ(nullptr, appdoubles::shell().idle);
}

TEST_F(Transport, AFailedStartUndoesItsStepsAndLeavesTheEngineIdle)
{
    // Each tail shows that only completed steps are undone: a failed PrepareStreams needs no
    // unprepare, a failed OpenStreams is unprepared but not closed, and a failed Play is both
    // closed and unprepared. Event 1 appears in none of them.
    struct Case {
        const char* failing;
        Calls tail;  // the calls from the mixer's preparation on
    } cases[] = {
        {"PrepareStreams", {"m.PrepareStreams(0)", "TrackRender_Stop"}},
        {"OpenStreams", {"m.PrepareStreams(0)", "m.OpenStreams(0)", "m.UnprepareStreams()", "TrackRender_Stop"}},
        {"Play", {"m.PrepareStreams(0)", "m.OpenStreams(0)", "t.Play(0xA0000000,0)", "event 0", "m.CloseStreams()",
                  "m.UnprepareStreams()", "TrackRender_Stop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        // Answers stay set until cleared. Without this the PrepareStreams failure of the first
        // case would also end the second one before it reached OpenStreams.
        mixer.answers.clear();
        transport.answers.clear();
        (std::string(c.failing) == "Play" ? transport.answers : mixer.answers)[c.failing] = E_FAIL;
        // Emptied for each case, so that the count of one below means one box for this failure.
        appdoubles::shell().errorBoxes.clear();
        EXPECT_EQ(E_FAIL, play());
        EXPECT_EQ(c.tail, from("m.PrepareStreams(0)", takeCalls()));
        ASSERT_EQ(1u, appdoubles::shell().errorBoxes.size()) << "shown once";
        EXPECT_EQ(YQ_ERRCTX_PLAYBACK, appdoubles::shell().errorBoxes[0].context);
        EXPECT_EQ(E_FAIL, appdoubles::shell().errorBoxes[0].hr);
        EXPECT_FALSE(TransportCtl_IsPlaying());
    }

    // Without a project the transport's prepare event refuses the run.
    mixer.answers.clear();
    transport.answers.clear();
    // The context's project is cleared and the argument is null too, so neither can supply one.
    TransportCtl_GetContext()->pProject = nullptr;
    EXPECT_EQ(YQ_E_REFUSED, TransportCtl_StartPlayback(nullptr, 0, kSecond, -1, -1, FALSE, 1.0));
    EXPECT_FALSE(TransportCtl_IsPlaying());

    // While recording nothing is touched.
    takeCalls();
    // The bit is set straight in the double's state; no recording is started, so the empty log
    // below proves that play() returned before its first engine call.
    transport.state |= YQTS_RECORDING;
    EXPECT_EQ(YQ_S_NOTHINGDONE, play());
    EXPECT_EQ(Calls(), takeCalls());
}

TEST_F(Transport, PlaybackDuringMonitoringKeepsTheMonitorAndRestartsIt)
{
    transport.state |= YQTS_MONITORING;
    ASSERT_EQ(S_OK, play());
    // The monitoring input is stopped and its ports reopened before playback. The run then carries
    // both sets of flags: 0xA0000000 of plain playback with 0x10800000 of monitoring gives
    // 0xB0800000.
    const Calls start = {"t.StopInput(0x10800000)", "event 13", "m.CloseRecordPorts()", "m.OpenRecordPorts(1)",
                         "m.PrepareStreams(0)", "m.OpenStreams(0)", "t.Play(0xB0800000,0)", "event 0", "event 1"};
    EXPECT_EQ(start, from("t.StopInput(0x10800000)", takeCalls()));

    // With -1 as the position the expected log has no t.Locate, unlike the stop at 2 s in the
    // first test.
    ASSERT_EQ(S_OK, TransportCtl_StopPlayback(doc, -1));
    // The record ports are closed twice: between events 13 and 7 as the run ends, and again after
    // the streams, just before monitoring opens them anew.
    const Calls stop = {"t.Stop(0xB0800000)", "event 6", "event 13", "m.CloseRecordPorts()", "event 7",
                        "m.CloseStreams()", "m.UnprepareStreams()", "m.CloseRecordPorts()",
                        // plain monitoring again
                        "m.OpenRecordPorts(1)", "t.StartInput(0x10800000,0)", "event 0", "event 11"};
    EXPECT_EQ(stop, takeCalls());
    EXPECT_TRUE(TransportCtl_IsMonitoring());
}

TEST_F(Transport, NestedSuspendsStopOnceAndOnlyTheOutermostResumeRestarts)
{
    ASSERT_EQ(S_OK, play());
    // The double's position does not advance by itself. Set to 2 s, it is where the suspend
    // locates to and where the resume must start, both 20000000.
    transport.playPosition = 2 * kSecond;
    takeCalls();

    EXPECT_EQ(S_OK, TransportCtl_SuspendAll());
    const Calls stop = {"t.Stop(0xA0000000)", "event 6", "event 7", "m.CloseStreams()", "m.UnprepareStreams()",
                        "t.Locate(20000000,-1)"};
    EXPECT_EQ(stop, takeCalls());
    EXPECT_EQ(S_OK, TransportCtl_SuspendAll());
    EXPECT_EQ(Calls(), takeCalls()) << "a nested suspend stops nothing more";
    EXPECT_EQ(2, TransportCtl_GetResumeRecord()->cDepth);

    // ResumeAll returns 1 when it restarts nothing, as for an inner level here, and S_OK when the
    // outermost level restarts the run.
    EXPECT_EQ(1, TransportCtl_ResumeAll(FALSE));
    EXPECT_EQ(Calls(), takeCalls()) << "an inner resume restarts nothing";
    EXPECT_EQ(S_OK, TransportCtl_ResumeAll(FALSE));
    // Only the start moves to 20000000; the end stays at 50000000, so the resumed run plays the
    // remaining 3 s.
    Calls restart = {"m.SetUserValue", "t.SetLoop()", "t.SetPlayRate(1,0)", "t.SetEndPosition(50000000)",
                     "m.SetUserValue", "m.PrepareStreams(20000000)", "m.OpenStreams(20000000)",
                     "t.Play(0xA0000000,20000000)", "event 0", "event 1"};
    EXPECT_EQ(restart, takeCalls()) << "playback again from where it was suspended";
    EXPECT_EQ(1, TransportCtl_ResumeAll(FALSE)) << "a resume without a suspend";

    // Abandoned, nothing restarts.
    TransportCtl_SuspendAll();
    takeCalls();
    // TRUE ends the suspend without a restart. The run was stopped by the suspend just before,
    // which shows that the surplus resume above did not upset the depth count.
    EXPECT_EQ(1, TransportCtl_ResumeAll(TRUE));
    EXPECT_EQ(Calls(), takeCalls());
    EXPECT_FALSE(TransportCtl_IsPlaying());
}

TEST_F(Transport, ASuspendedRecordingResumesAsMonitoring)
{
    // A recording that also plays is set up through the state bits alone, so the log begins with
    // the suspend's own StopInput.
    transport.state |= YQTS_RECORDING | YQTS_PLAYING;
    EXPECT_EQ(S_OK, TransportCtl_SuspendAll());
    const Calls stop = {"t.StopInput(0xB0000000)", "event 6", "event 7", "m.CloseStreams()", "m.UnprepareStreams()",
                        "m.CloseRecordPorts()", "RecordTrack_CloseAll 0"};
    EXPECT_EQ(stop, takeCalls());
    EXPECT_EQ(S_OK, TransportCtl_ResumeAll(FALSE));
    // The flags change from 0xB0000000 to 0x10800000 and neither RecordTrack_OpenAll nor
    // PrepareStreams appears: input runs again, but no takes are opened and no streams play.
    const Calls resume = {"m.SetUserValue", "m.OpenRecordPorts(1)", "t.StartInput(0x10800000,0)", "event 0",
                          "event 11"};
    EXPECT_EQ(resume, takeCalls());
    EXPECT_TRUE(TransportCtl_IsMonitoring());
    EXPECT_FALSE(TransportCtl_IsRecording());
}

TEST_F(Transport, WithChaseOnTheResumeOnlySwitchesChaseOnAgain)
{
    transport.chaseReady = S_OK;
    // FALSE is the argument that switches chase on here; the suspend below has to switch it off
    // again with EnableChase(0,1).
    ASSERT_EQ(S_OK, TransportCtl_SetChase(FALSE));
    EXPECT_EQ(TransportCtl_PositionPoll, appdoubles::shell().idle);
    transport.state |= YQTS_PLAYING;  // the chase started a run
    takeCalls();
    TransportCtl_SuspendAll();
    const Calls stop = {"t.Stop(0xA0000000)", "event 6", "event 7", "m.CloseStreams()", "m.UnprepareStreams()",
                        "t.Locate(0,-1)", "t.EnableChase(0,1)"};
    EXPECT_EQ(stop, takeCalls());
    TransportCtl_ResumeAll(FALSE);
    // No t.Play is expected, since starting the run is left to the chase. The end position is 2^60
    // - 1, not the end of the earlier run. The parentheses around Calls keep the macro from
    // splitting the braced list at its commas.
    EXPECT_EQ((Calls{"m.SetUserValue", "t.EnableChase(1,1)", "t.SetPlayRate(1,0)",
                     "t.SetEndPosition(1152921504606846975)", "m.SetUserValue"}),
              takeCalls());

    // Not configured: the detail text goes to the kernel's error details.
    TransportCtl_SetChase(TRUE);
    transport.chaseReady = YQ_S_NOSYNC;
    // Reset first, so that the last error read below comes from this SetChase call.
    YqErrorHandler_DetailsInit();
    EXPECT_EQ(1, TransportCtl_SetChase(FALSE));
    EXPECT_EQ(YQ_S_NOSYNC, YqErrorHandler_GetLastError());
    EXPECT_EQ(1, TransportCtl_ToggleMtcOutput());
    YqErrorHandler_DetailsInit();
}

TEST_F(Transport, RecordingOpensPortsAndTakesAndFallsBackToRecordOnly)
{
    ASSERT_EQ(S_OK, TransportCtl_StartRecording(doc, kSecond, 3 * kSecond, -1, -1, FALSE, 0));
    // The third argument is an end position, not a length: 1 s and 3 s give
    // SetEndPosition(30000000), where a length would give 40000000. Ports and takes are opened
    // before any stream.
    const Calls start = {"m.OpenRecordPorts(0)", "RecordTrack_OpenAll 10000000 30000000", "t.SetEndPosition(30000000)",
                         "m.PrepareStreams(10000000)", "m.OpenStreams(10000000)", "t.StartInput(0xB0000000,10000000)",
                         "event 0", "event 1"};
    EXPECT_EQ(start, from("m.OpenRecordPorts(0)", takeCalls()));
    EXPECT_TRUE(TransportCtl_IsRecording());
    ASSERT_EQ(S_OK, TransportCtl_StopRecording(doc, TRUE, FALSE));
    EXPECT_EQ((Calls{"t.StopInput(0xB0000000)", "event 6", "event 7", "m.CloseStreams()", "m.UnprepareStreams()",
                     "m.CloseRecordPorts()", "RecordTrack_CloseAll 0"}),
              takeCalls());

    // Playback cannot start: recording goes on alone, after one error box.
    mixer.answers["OpenStreams"] = E_FAIL;
    // The call still succeeds when the streams fail to open. The input then starts with
    // 0x10000000, which is 0xB0000000 without the playback flags 0xA0000000.
    ASSERT_EQ(S_OK, TransportCtl_StartRecording(doc, 0, -1, -1, -1, FALSE, 0));
    const Calls alone = {"m.PrepareStreams(0)", "m.OpenStreams(0)", "m.UnprepareStreams()",
                         "t.StartInput(0x10000000,0)", "event 0", "event 1"};
    EXPECT_EQ(alone, from("m.PrepareStreams(0)", takeCalls()));
    ASSERT_EQ(1u, appdoubles::shell().errorBoxes.size());
    EXPECT_EQ(YQ_ERRCTX_RECORD, appdoubles::shell().errorBoxes[0].context);
    EXPECT_EQ("Unable to Open for Record and Playback. Will only record.", appdoubles::shell().errorBoxes[0].detail);
    TransportCtl_StopRecording(doc, FALSE, FALSE);

    // No take files (an armed track whose record folder is not there): the
    // record ports close again.
    mixer.answers.clear();
    YQTRACK* armed = nullptr;
    ASSERT_EQ(S_OK, Project_AddTrack(&armed, doc, YQMT_AUDIO, -1, "Vox"));
    ASSERT_EQ(S_OK, RecordTrack_Arm(armed, TRUE));
    lstrcpyA(doc->szRecordFolder, "Z:\\no such folder\\takes");
    // Drops whatever the previous stop and the arming logged.
    takeCalls();
    EXPECT_EQ(YQ_E_TAKEOPEN, TransportCtl_StartRecording(doc, 0, -1, -1, -1, FALSE, 0));
    EXPECT_TRUE(PlayEngine_IsRecordFailed());
    EXPECT_EQ((Calls{"m.OpenRecordPorts(0)", "RecordTrack_OpenAll 0 -1", "m.CloseRecordPorts()"}),
              from("m.OpenRecordPorts(0)", takeCalls()));
    // back() is needed because the box from the record-only fallback is still first in the list.
    EXPECT_EQ("Unable to Open Record Media.", appdoubles::shell().errorBoxes.back().detail);
    EXPECT_FALSE(TransportCtl_IsRecording());
}

TEST_F(Transport, APreviewPlaysTheTakesStreamFromItsStart)
{
    TestMedia media(YQMT_AUDIO, 7 * kSecond);
    // Only the address is used, to make pReader non-null. There is no COM object behind it, so a
    // call through the pointer on this path would crash.
    int reader = 0;
    media.stream.pReader = reinterpret_cast<IUnknown*>(&reader);
    YQREGION take{};
    take.dwTag = YQTAG_TAKE;
    take.pMedia = &media.media;
    // The start of -1 s is raised to 0, and the length of -1 runs to the end of the 7 s stream,
    // hence the end position 70000000 below.
    take.ntStrmStart = -kSecond;  // before the stream: starts at 0
    take.ntStrmLength = -1;       // to the end of the stream
    int previewTag = 0;
    HTRACKVIEW previewView = reinterpret_cast<HTRACKVIEW>(&previewTag);
    ASSERT_EQ(S_OK, TransportCtl_StartPreview(&take, previewView, -1, -1, FALSE, 1.0));
    // The preview has its own port and its own events: those of a run with 32768 added, so 0 and 1
    // become 32768 and 32769, and 6 and 7 at the stop become 32774 and 32775.
    const Calls start = {"t.SetPreviewLoop()", "t.SetPlayRate(1,0)", "t.SetPreviewEndPosition(70000000)",
                         "m.PreparePreviewPort(0)", "m.OpenPreview(0)", "t.StartPreview(0x20000000,0)", "event 32768",
                         "event 32769"};
    EXPECT_EQ(start, takeCalls());
    EXPECT_EQ(&media.stream, Engine_GetUserValue()->pPreviewStream) << "the mix callbacks see the preview's stream";
    EXPECT_EQ(1, TransportCtl_StartPreview(&take, previewView, -1, -1, FALSE, 1.0)) << "one preview at a time";

    EXPECT_EQ(1, TransportCtl_StopPreviewOf(reinterpret_cast<HTRACKVIEW>(&view))) << "another view's preview";
    ASSERT_EQ(S_OK, TransportCtl_StopPreviewOf(previewView));
    EXPECT_EQ((Calls{"t.StopPreview(0x20000000)", "event 32774", "event 32775", "m.ClosePreview()",
                     "m.UnpreparePreviewPort()"}),
              takeCalls());

    // Done after the preview has stopped, so the 1 returned next is due to the reader and not to a
    // preview still running.
    media.stream.pReader = nullptr;
    EXPECT_EQ(1, TransportCtl_StartPreview(&take, previewView, -1, -1, FALSE, 1.0)) << "no reader";
    EXPECT_EQ(E_FAIL, TransportCtl_StartPreview(nullptr, previewView, -1, -1, FALSE, 1.0));
}

TEST_F(Transport, AStopOffTheUiThreadDoesMixerWorkThereAndPostsTheRest)
{
    // A message-only window owned by the test's thread: what the other thread posts to it waits in
    // this thread's queue until the loop below takes it out.
    HWND frame = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    appdoubles::shell().mainFrame = frame;
    ASSERT_EQ(S_OK, play());
    takeCalls();
    appdoubles::shell().viewCalls.clear();

    DWORD engineThread = 0;
    std::thread clock([&] {
        engineThread = GetCurrentThreadId();
        // Stops the transport itself, not through TransportCtl, so its events 6 and 7 reach the
        // callback on the clock thread.
        transport.Stop(YQRUN_PLAY);  // the engine ends the run at its end position
    });
    // Joined before the log and engineThread are read, so neither is touched by two threads at
    // once.
    clock.join();
    EXPECT_EQ((Calls{"t.Stop(0xA0000000)", "event 6", "event 7", "m.CloseStreams()", "m.UnprepareStreams()"}),
              takeCalls())
        << "the mixer is stopped on the engine's thread";
    EXPECT_TRUE(appdoubles::shell().viewCalls.empty()) << "no window work off the UI thread";

    MSG msg;
    int handled = 0;
    while (PeekMessageA(&msg, frame, 0, 0, PM_REMOVE)) {
        LRESULT result = 0;
        // Only messages the wrapper claims are counted. Exactly one is expected, and handling it
        // does the remaining work: TrackRender_Stop and the view's "stopped" notice.
        if (TransportCtl_HandleMessage(msg.message, msg.wParam, msg.lParam, &result)) {
            EXPECT_EQ((UINT)WMU_TRANSPORT_PLAYSTOPPED, msg.message);
            EXPECT_EQ((WPARAM)YQRUN_PLAY, msg.wParam);
            ++handled;
        }
    }
    EXPECT_EQ(1, handled);
    EXPECT_EQ((Calls{"TrackRender_Stop"}), takeCalls());
    ASSERT_FALSE(appdoubles::shell().viewCalls.empty());
    EXPECT_EQ(0u, appdoubles::shell().viewCalls[0].find("stopped"));
    EXPECT_NE(engineThread, GetCurrentThreadId());
    // Cleared before the window is destroyed, so the shared shell double does not keep a dead
    // handle for later tests.
    appdoubles::shell().mainFrame = nullptr;
    DestroyWindow(frame);
}

// An engine page's help request (event 64) carries a pointer to two full
// pointers, the page's HELPINFO and its help table: the control's pop-up
// help shows over the main frame.
TEST_F(Transport, AnEnginePagesHelpRequestShowsTheControlsPopupHelpOverTheFrame)
{
    HWND frame = CreateWindowExA(0, "STATIC", "", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(frame, nullptr);
    appdoubles::shell().mainFrame = frame;
    takeCalls();

    // Pairs of control id and help id, ended by a pair of zeros. Control 1099 is the second pair,
    // so its help id is 101.
    const DWORD table[] = {1134, 100, 1099, 101, 1163, 104, 0, 0};
    HELPINFO info{};
    info.cbSize = sizeof info;
    info.iContextType = HELPINFO_WINDOW;
    info.iCtrlId = 1099;
    // Differs from every id in the table, so the 101 in the log can only come from the table
    // lookup.
    info.dwContextId = 77;
    void* request[2] = {&info, const_cast<DWORD*>(table)};
    // The two pointers travel through the callback's LONGLONG* parameter, hence the cast.
    // E_NOTIMPL is returned whether or not help was shown, so only the log tells the two cases
    // apart.
    EXPECT_EQ(E_NOTIMPL, TransportCtl_EventCallback(nullptr, YQTE_HELP, nullptr, 0,
                                                    reinterpret_cast<LONGLONG*>(request), S_OK));
    EXPECT_EQ((Calls{"YqHelp_ContextPopupHelp 0 frame 0 1099 101"}), takeCalls());

    // Without the request nothing is shown.
    EXPECT_EQ(E_NOTIMPL, TransportCtl_EventCallback(nullptr, YQTE_HELP, nullptr, 0, nullptr, S_OK));
    EXPECT_TRUE(takeCalls().empty());
    appdoubles::shell().mainFrame = nullptr;
    DestroyWindow(frame);
}

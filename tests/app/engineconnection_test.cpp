// Tests of the engine connection against the logged transport, mixer and
// mixer manager: the mix streams and their user value record, the audio
// preferences pushed to the mixer, render to file with its output devices,
// and an engine operation that cannot be done reported through the
// program's error details.
#include <gtest/gtest.h>

#include "loggedfixture.h"
#include "talun/playengine.h"
#include "talun/viewservices.h"
#include "talunk/errorhandler.h"

using playdoubles::takeCalls;

namespace {

// The tests drive the engine's functions against doubles that log the calls they receive.
// takeCalls hands over the log and empties it, so a bare takeCalls() drops what the setup caused
// and the next one shows the step under test alone. Where a whole list is compared, the order of
// the calls counts as much as their arguments. An entry in mixer.answers makes the mixer method of
// that name return the given code, which is how the failure and undo paths are reached.
class EngineConnection : public LoggedEngine {};

}  // namespace

TEST_F(EngineConnection, StreamsOpenAtTheProjectsRateWithTheUserValueRecord)
{
    ASSERT_EQ(S_OK, Engine_OpenStreams());
    EXPECT_EQ((Calls{"m.SetRenderCallback(44100,32)", "m.SetRecordCallback()"}), takeCalls());
    ASSERT_NE(0u, mixer.user);
    // The user value is an integer holding the record's address; the check for zero above has to
    // stop the test first, because the next lines read through the pointer.
    tMIXUSERVALUE* record = reinterpret_cast<tMIXUSERVALUE*>(mixer.user);
    EXPECT_EQ(doc, record->pProject) << "the callbacks render the current project";
    EXPECT_EQ(nullptr, record->pPreviewStream);
    EXPECT_TRUE(Engine_AreStreamsOpen());
    EXPECT_EQ(S_OK, Engine_OpenStreams());
    EXPECT_EQ(Calls(), takeCalls()) << "already open";

    ASSERT_EQ(S_OK, Engine_CloseStreams());
    // Both callbacks are cleared before the user value is zeroed, so neither is still set when the
    // record's address leaves the mixer.
    EXPECT_EQ((Calls{"m.ClearRenderCallback()", "m.ClearRecordCallback()", "m.SetUserValue"}), takeCalls());
    EXPECT_EQ(0u, mixer.user);
    EXPECT_FALSE(Engine_AreStreamsOpen());

    // A record stream that cannot open takes the render stream with it.
    mixer.answers["SetRecordCallback"] = E_OUTOFMEMORY;
    // The mixer's own code is returned. The record callback was never set, so the undo clears the
    // render callback alone.
    EXPECT_EQ(E_OUTOFMEMORY, Engine_OpenStreams());
    EXPECT_EQ((Calls{"m.SetRenderCallback(44100,32)", "m.SetRecordCallback()", "m.ClearRenderCallback()"}),
              takeCalls());
    EXPECT_FALSE(Engine_AreStreamsOpen());
}

// The play engine above gives the connection its callbacks at start-up:
// without them no stream opens and no render to a file starts, and the
// mixer is not asked.
TEST_F(EngineConnection, WithoutThePlayEnginesCallbacksNoStreamOpens)
{
    Engine_SetCallbacks(nullptr);
    EXPECT_EQ(E_UNEXPECTED, Engine_OpenStreams());
    // Two channels of 16 bits make 4 bytes a frame, and 44100 * 4 = 176400 bytes a second.
    WAVEFORMATEX format{WAVE_FORMAT_PCM, 2, 44100, 44100 * 4, 4, 16, 0};
    EXPECT_EQ(E_UNEXPECTED, Engine_StartRenderToFile(doc, &format, 0, 10000000, 0));
    EXPECT_EQ(S_OK, Engine_RefreshMix()) << "the notice goes to nobody";
    // Drops whatever the calls above logged, so the empty log below speaks for Engine_OpenStreams
    // alone.
    takeCalls();
    EXPECT_EQ(E_UNEXPECTED, Engine_OpenStreams());
    EXPECT_EQ(Calls(), takeCalls());
    EXPECT_FALSE(Engine_AreStreamsOpen());

    // Registers the callbacks again; the same open call now succeeds.
    Playback_RegisterOwnServices();
    ASSERT_EQ(S_OK, Engine_OpenStreams());
    EXPECT_EQ((Calls{"m.SetRenderCallback(44100,32)", "m.SetRecordCallback()"}), takeCalls());
    EXPECT_EQ(S_OK, Engine_CloseStreams());
}

TEST_F(EngineConnection, AudioPreferencesReopenTheStreamsOnlyWhenOneChanged)
{
    Engine_OpenStreams();
    takeCalls();
    // The output and input format of the project, the streams again, the
    // render project (and once more by the resume of the suspended transport).
    const Calls reopen = {"m.ClearRenderCallback()", "m.ClearRecordCallback()", "m.SetUserValue",
                          "m.SetFormat(0)",          "m.SetFormat(1)",          "m.SetRenderCallback(44100,32)",
                          "m.SetRecordCallback()",   "m.SetUserValue",          "m.SetUserValue"};
    // The mixer starts with none of the preferences' values.
    ASSERT_EQ(S_OK, Engine_ApplyAudioPreferences());
    EXPECT_EQ(reopen, withoutProperties(takeCalls()));
    // withoutProperties leaves the property calls out of the compared list, so their values are
    // read from the mixer here.
    EXPECT_EQ(2500000, mixer.properties[6]);
    EXPECT_EQ(20000000, mixer.properties[10]);
    EXPECT_EQ(32, mixer.properties[64]);

    ASSERT_EQ(S_OK, Engine_ApplyAudioPreferences());
    EXPECT_EQ((Calls{"m.SetUserValue"}), withoutProperties(takeCalls())) << "nothing changed: the streams stay open";

    // This preference reaches property 6 unscaled: 5000000 goes in and 5000000 is expected below.
    // One changed value is enough for the whole reopen sequence.
    appdoubles::setPref<LONGLONG>(10081, 5000000);
    ASSERT_EQ(S_OK, Engine_ApplyAudioPreferences());
    EXPECT_EQ(reopen, withoutProperties(takeCalls()));
    EXPECT_EQ(5000000, mixer.properties[6]);
}

TEST_F(EngineConnection, RenderToFileSilencesTheOutputsAndRestoresTheStoredOnes)
{
    mixer.outputs = {1, 2};
    // The stored list differs from the current outputs {1, 2}, so the outputs after the render
    // show which of the two was restored.
    manager.stored[1] = {3, 4};
    Engine_OpenStreams();
    takeCalls();
    WAVEFORMATEX f{WAVE_FORMAT_IEEE_FLOAT, 2, 48000, 384000, 8, 32, 0};
    // The fourth argument is the start and the fifth a length: 10000000 + 40000000 gives the end
    // position 50000000. The 7 is passed on to BeginOfflineRender.
    ASSERT_EQ(S_OK, Engine_StartRenderToFile(doc, &f, YQ_NT_SECOND, 4 * YQ_NT_SECOND, 7));
    EXPECT_EQ((Calls{"m.ClearRenderCallback()", "m.ClearRecordCallback()", "m.SetUserValue", "m.SetBusOutputs(0,0)",
                     "m.BeginOfflineRender(7)", "m.SetEndPosition(50000000)", "m.GetLoop()", "m.SetLoop(-1)",
                     "m.PrepareStreams(10000000)", "m.OpenStreams(10000000)", "m.PreparePlay(10000000)",
                     "m.StartPlay(10000000)"}),
              takeCalls());
    EXPECT_TRUE(Engine_IsRenderingToFile());
    ASSERT_EQ(S_OK, Engine_StopRenderToFile(0));
    // The stop unwinds the start in reverse. The outputs come back after the offline render has
    // ended and before the live callbacks are set again.
    EXPECT_EQ((Calls{"m.StopPlay()", "m.CloseStreams()", "m.UnprepareStreams()", "m.EndOfflineRender()",
                     "m.SetBusOutputs(3,4)", "m.SetRenderCallback(44100,32)", "m.SetRecordCallback()"}),
              takeCalls());
    EXPECT_EQ((std::vector<LONG>{3, 4}), mixer.outputs) << "the configuration's list, not the one before";

    // A failed start undoes its steps and gives the outputs back.
    mixer.answers["PreparePlay"] = E_FAIL;
    EXPECT_EQ(E_FAIL, Engine_StartRenderToFile(doc, &f, 0, YQ_NT_SECOND, 0));
    // The log is cut to begin at the failing call. Playback never started, so there is no
    // StopPlay, but the streams were already prepared and opened and both steps are undone.
    EXPECT_EQ((Calls{"m.PreparePlay(0)", "m.CloseStreams()", "m.UnprepareStreams()", "m.EndOfflineRender()",
                     "m.SetBusOutputs(3,4)", "m.SetRenderCallback(44100,32)", "m.SetRecordCallback()"}),
              from("m.PreparePlay(0)", takeCalls()));
    EXPECT_FALSE(Engine_IsRenderingToFile());
}

TEST_F(EngineConnection, AnAssignableEffectTheMixerCannotMakeIsReported)
{
    mixer.answers["CreateEffect"] = E_NOTIMPL;
    YqErrorHandler_DetailsInit();
    // The chain number 3 is the last argument here and the first in the mixer's CreateEffect(3,0).
    EXPECT_EQ(E_NOTIMPL, Engine_CreateNode(nullptr, 0, 3));
    EXPECT_EQ(E_NOTIMPL, YqErrorHandler_GetLastError()) << "the detail waits for the command's error box";
    EXPECT_EQ((Calls{"m.CreateEffect(3,0)"}), takeCalls()) << "no refresh of a mix that did not change";
    YqErrorHandler_DetailsInit();
}

TEST_F(EngineConnection, TheMixerManagerIsSavedWhenTheMixerIsReleased)
{
    ASSERT_EQ(&manager, Engine_GetMixerManager());
    EXPECT_EQ(S_OK, Engine_ReleaseMixer());
    const Calls calls = takeCalls();
    // Just the two ends of the log are fixed: the transport's SetMixer call comes first and the
    // manager's save last. The calls between them are not checked.
    EXPECT_EQ("t.SetMixer()", calls.front());
    EXPECT_EQ("manager.Save()", calls.back());
    EXPECT_EQ(nullptr, Engine_GetMixerManager());
    EXPECT_EQ(nullptr, Engine_GetMixer());
    EXPECT_EQ(1, manager.refs) << "its reference given back";
}

TEST_F(EngineConnection, EffectChainNumbersStayDenseInTheirOldOrder)
{
    // The arguments are the node's kind, its id and its old number; the id is what DeleteNode(20)
    // names further down.
    FakeNode port(YQNK_DEVICEPORT, 0, 0), busA(YQNK_BUS, 10, 7), busB(YQNK_BUS, 11, 3);
    FakeNode fx5(YQNK_EFFECT, 20, 5), fx1(YQNK_EFFECT, 21, 1), fx9(YQNK_EFFECT, 22, 9), preview(YQNK_PREVIEW, 30, 0);
    mixer.nodes = {&port, &busA, &fx5, &busB, &fx1, &fx9, &preview};
    mixer.outputs = {0, 0};
    ASSERT_EQ(S_OK, Engine_RenumberNodes(nullptr, YQ_RENUMBER_ALL));
    // Old bus numbers play no part: 7 and 3 become 0 and 1 by list position. The chains, listed as
    // 5, 1, 9, are ranked by those numbers and become 1, 0, 2.
    EXPECT_EQ(0u, busA.number()) << "buses by their place in the list";
    EXPECT_EQ(1u, busB.number());
    EXPECT_EQ(0u, fx1.number()) << "chains in the order of their old numbers";
    EXPECT_EQ(1u, fx5.number());
    EXPECT_EQ(2u, fx9.number());
    // Names follow the new numbers, so renumbering has to come first. Chain names count from one:
    // number 2 is "FX 3".
    ASSERT_EQ(S_OK, Engine_NameNodes());
    EXPECT_EQ("Bus A", busA.name);
    EXPECT_EQ("Bus B", busB.name);
    EXPECT_EQ("Preview", preview.name);
    EXPECT_EQ("FX 1", fx1.name);
    EXPECT_EQ("FX 3", fx9.name);

    takeCalls();
    // Chain number 1 is now fx5, whose id is 20. Removing it moves fx9 from number 2 to 1.
    ASSERT_EQ(S_OK, Engine_DeleteAssignableFx(nullptr, 1, TRUE));
    EXPECT_EQ("m.DeleteNode(20)", takeCalls().front());
    EXPECT_EQ(0u, fx1.number());
    EXPECT_EQ(1u, fx9.number()) << "dense again";
    EXPECT_EQ("FX 2", fx9.name);
    const std::string& closed = appdoubles::shell().viewCalls.back();
    EXPECT_EQ(0u, closed.find("close fx window"));
    // An "ends with" check: the text closes with the number the deleted chain had. The reference
    // points into the shell's list, so it is read before the next deletion adds an entry.
    EXPECT_EQ(closed.size() - 2, closed.rfind(" 1")) << closed;

    ASSERT_EQ(S_OK, Engine_DeleteAllAssignableFx(nullptr, TRUE));
    EXPECT_EQ(0, Engine_CountNodes(YQ_NODES_FX));
    // Deleting all chains is reported with -1 in place of a chain number; " -1" is three
    // characters long, hence size() - 3.
    EXPECT_EQ(appdoubles::shell().viewCalls.back().size() - 3, appdoubles::shell().viewCalls.back().rfind(" -1"));
    // Seven nodes less the three effects.
    EXPECT_EQ(4u, mixer.nodes.size()) << "the port, the buses and the preview port stay";
}

TEST_F(EngineConnection, SurroundLayoutsNameTheirBusesAfterSpeakerGroups)
{
    FakeNode a(YQNK_BUS, 1, 0), b(YQNK_BUS, 2, 1), c(YQNK_BUS, 3, 2), d(YQNK_BUS, 4, 3);
    mixer.nodes = {&a, &b, &c, &d};
    mixer.outputs = {0, 0, 0, 0};
    // One row per layout key, with the name expected for each of the four buses. A bus beyond the
    // layout's speaker groups falls back to the letter of its own number, so the third bus under
    // key 3 is "Bus C", not "Bus A".
    struct Case {
        DWORD key;
        const char* names[4];
    } cases[] = {
        {1, {"Bus A", "Bus B", "Bus C", "Bus D"}},
        {3, {"Front", "Rear", "Bus C", "Bus D"}},
        {4, {"Front", "Center,LFE", "Rear", "Bus D"}},
        {9, {"Bus A", "Bus B", "Bus C", "Bus D"}},
    };
    // The same nodes serve every row, so each pass also shows that names left by the previous
    // layout are replaced: key 9 turns "Front" back into "Bus A".
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        mixer.layout = k.key;
        ASSERT_EQ(S_OK, Engine_NameNodes());
        EXPECT_EQ(k.names[0], a.name);
        EXPECT_EQ(k.names[1], b.name);
        EXPECT_EQ(k.names[2], c.name);
        EXPECT_EQ(k.names[3], d.name);
    }
    IMixerNode* missing = nullptr;
    // The buses are numbered 0 to 3, so 4 is the first number past the end; the lookup fails and
    // leaves the pointer null.
    EXPECT_EQ(YQ_E_NODENOTFOUND, Engine_FindBus(&missing, 4, nullptr));
    EXPECT_EQ(nullptr, missing);
}

// undomixer_test.cpp - undo and redo of the mixer's nodes with the kernel's
// own transport, mixer and plug-in graphs: a bus's or an assignable chain's
// settings, a node's effect graph and one plug-in's state come back exactly
// (the whole mixer state record before the edit equals the one after the
// undo); effect edits recorded after the fact from a snapshot; and the
// saved state that covers the switches of the buses and chains.
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include <vector>

#include "appfixture.h"
#include "playdoubles.h"
#include "talun/engine.h"
#include "talun/mixerstate.h"
#include "talun/trackchain.h"
#include "talun/undo.h"
#include "../kernel/pluginhost_fixture.h"
#include "mixernodes.h"
#include "testplugins.h"
#include "undofiles.h"

#include "trackchainreach.h"
using pluginhost::memoryStream;
using pluginhost::streamBytes;

namespace {

// The project keeps its history as an untyped pointer. The tests need the real type to get the
// path of the history file.
tUNDOHISTORY* hist(YQPROJECT* doc) { return static_cast<tUNDOHISTORY*>(doc->Undo.pHistory); }

using mixernodes::gains;

// Sets the gain of the node's plug-in at that position.
void setGain(IMixerNode* node, LONG index, float gain)
{
    // The gain interface holds a reference of its own, so the wrapper can be released before the
    // result is checked, and a failed check leaks nothing. The ASSERTs leave this helper alone,
    // not the calling test.
    IYQFilterWrapper* w = mixernodes::pluginAt(node, index);
    ASSERT_NE(w, nullptr);
    ITalunTestGain* t = mixernodes::testGainOf(w);
    w->Release();
    ASSERT_NE(t, nullptr);
    t->SetGain(gain);
    t->Release();
}

// Builds a small mixer whose values the tests count on: bus 1 with two gain plug-ins at 0.5 and
// 0.25, assignable chain 0 with one at 0.75, and an audio track with one test plug-in.
class UndoMixer : public AppDocument {
protected:
    void SetUp() override
    {
        AppDocument::SetUp();
        NEED_TEST_FILTERS();
        ASSERT_TRUE(filtersListed()) << "test filters not listed";
        PluginCatalogue_Reset();
        playdoubles::reset();
        appdoubles::shell() = appdoubles::Shell();
        // The transport has to exist before it is given the project, and the bus count is applied
        // before bus(1) is asked for. The tests use buses 0 to 2.
        ASSERT_EQ(S_OK, TransportCtl_Create());
        TransportCtl_SetProject(doc);
        YQAUDIOSETTINGS a{1, 3, 0, 0, 44100, 16};
        Project_SetAudioSettings(doc, &a);
        ASSERT_EQ(S_OK, Engine_ApplyBusCount(&a, FALSE, FALSE));
        IMixerNode* b1 = bus(1);
        ASSERT_NE(b1, nullptr);
        ASSERT_EQ(S_OK, mixernodes::addFloatPlugin(b1, 0.5f));
        ASSERT_EQ(S_OK, mixernodes::addFloatPlugin(b1, 0.25f));
        // The node getters hand out a reference that the caller must release, here and in the
        // tests.
        b1->Release();
        ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 0, 0));
        IMixerNode* c0 = chain(0);
        ASSERT_NE(c0, nullptr);
        ASSERT_EQ(S_OK, mixernodes::addFloatPlugin(c0, 0.75f));
        c0->Release();
        track = addTrack(YQMT_AUDIO, "T");
        ASSERT_EQ(S_OK, TrackChain_InsertPlugin(doc, track, CLSID_TalunTestFloat));
        UndoHist_Clear(doc);  // the saved state is the one built here
    }
    void TearDown() override
    {
        // The document is torn down while the transport still exists; the transport goes last.
        AppDocument::TearDown();
        EXPECT_EQ(S_OK, TransportCtl_Destroy());
    }
    static IMixerNode* bus(LONG i) { return mixernodes::bus(i); }
    static IMixerNode* chain(LONG i) { return mixernodes::chain(i); }
    // The whole mixer state record, with every bus's and chain's plug-ins.
    std::vector<BYTE> mixerDump()
    {
        // Two dumps compared byte for byte show any difference in the saved state, including
        // plug-in data that no single getter covers. The checks are EXPECTs because an ASSERT
        // cannot be used in a function that returns a value.
        YQAUDIOSETTINGS block{};
        Project_GetAudioSettings(doc, &block);
        IStream* s = memoryStream();
        EXPECT_EQ(S_OK, MixerState_Save(&block, s, TRUE));
        std::vector<BYTE> bytes = streamBytes(s);
        s->Release();
        return bytes;
    }
    LONG undoCount()
    {
        DWORD n = 0;
        UndoHist_GetActionInfo(doc, 0, 0, &n);
        return (LONG)n;
    }
    // Undoes or redoes one step directly, without a job. The refresh bits are kept in lastBits so
    // that a test can check them after the result.
    HRESULT step(LONG command)
    {
        DWORD bits = 0;
        HRESULT hr = UndoHist_UndoRedoStep(doc, command, &bits);
        lastBits = bits;
        return hr;
    }
    YQTRACK* track = nullptr;
    DWORD lastBits = 0;
};

// One edit for the table: save stores the old state and must run before change, which makes the
// edit. save is handed the project because the table exists before the fixture does, and change
// looks up its node itself for the same reason.
struct MixerEdit {
    const char* name;
    LONG code;          // the action's code
    DWORD stepBits;     // what the undo step reports
    std::function<void(YQPROJECT*)> save;
    std::function<void()> change;
};

// The number after the node index picks what is stored: 20 goes with the settings and the step
// bits 0x40, 21 with the effect graph and 0x100. The last case both adds a plug-in and alters the
// gain of an existing one, so the undo has to restore the graph's make-up as well as its data.
const MixerEdit kMixerEdits[] = {
    {"a bus's level, label and channel switch", 521, 0x40,
     [](YQPROJECT* doc) { EXPECT_EQ(S_OK, Undo_SaveBusState(doc, nullptr, YQ_NODES_BUS, 0, 20, FALSE)); },
     [] {
         IMixerNode* b = mixernodes::bus(0);
         const double l[2] = {0.125, 0.5};
         b->SetChannelLevels(l);
         b->SetLabel("Drums");
         b->SetMono(TRUE);
         b->Release();
     }},
    {"an assignable chain's settings", 864, 0x40,
     [](YQPROJECT* doc) { EXPECT_EQ(S_OK, Undo_SaveBusState(doc, nullptr, YQ_NODES_FX, 0, 20, FALSE)); },
     [] {
         IMixerNode* c = mixernodes::chain(0);
         c->SetLabel("Hall");
         const double l[2] = {0.3, 0.9};
         c->SetChannelLevels(l);
         c->Release();
     }},
    {"a bus's effect graph", 602, 0x100,
     [](YQPROJECT* doc) { EXPECT_EQ(S_OK, Undo_SaveBusState(doc, nullptr, YQ_NODES_BUS, 1, 21, FALSE)); },
     [] {
         IMixerNode* b = mixernodes::bus(1);
         EXPECT_EQ(S_OK, mixernodes::addFloatPlugin(b, 2.0f, true));
         setGain(b, 0, 0.0625f);
         b->Release();
     }},
};

}  // namespace

TEST_F(UndoMixer, NodeSettingsAndGraphsComeBackExactly)
{
    for (const MixerEdit& e : kMixerEdits) {
        SCOPED_TRACE(e.name);
        const std::vector<BYTE> before = mixerDump();
        Undo_BeginAction(doc, e.code);
        e.save(doc);
        e.change();
        Undo_MarkChanged(doc);
        ASSERT_EQ(S_OK, Undo_EndAction(doc, FALSE));
        const std::vector<BYTE> after = mixerDump();
        // Guards the comparisons below: if the edit had changed nothing, they would hold even with
        // an undo that does nothing.
        ASSERT_NE(before, after);
        ASSERT_EQ(undoCount(), 1);
        // The bits can be asked for before the step is taken and must match what the step itself
        // reports below.
        EXPECT_EQ(UndoHist_GetStepRefreshBits(doc, IDM_EDIT_UNDO), e.stepBits);

        ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
        EXPECT_EQ(lastBits, e.stepBits);
        EXPECT_EQ(before, mixerDump());
        EXPECT_EQ(doc->Undo.cEdits, 0);
        ASSERT_EQ(S_OK, step(IDM_EDIT_REDO));
        EXPECT_EQ(after, mixerDump());
        // A second undo after the redo proves that the stored state survives being swapped back
        // and forth. It also returns the mixer to where the next case starts.
        ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
        EXPECT_EQ(before, mixerDump());
        // Without this the redo step of this case would stay behind in the history of the next
        // one.
        UndoHist_Clear(doc);
    }
}

TEST_F(UndoMixer, AssignableChainsAddedAndDeletedComeBackAtTheirNumbers)
{
    // a second chain, whose number is not the first one's
    ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 2, 1));
    IMixerNode* c1 = chain(1);
    ASSERT_NE(c1, nullptr);
    ASSERT_EQ(S_OK, mixernodes::addFloatPlugin(c1, 1.5f));
    c1->SetLabel("Plate");
    c1->Release();
    UndoHist_Clear(doc);
    // what is the kind of part that is stored, 26 for a deletion and 25 for an addition, and chain
    // is the number it concerns.
    struct Case {
        const char* name;
        LONG code, what, chain;
        std::function<void()> change;
    } cases[] = {
        {"delete the second chain", 752, 26, 1,
         [] { ASSERT_EQ(S_OK, Engine_DeleteAssignableFx(Engine_GetMixer(), 1, TRUE)); }},
        {"add a third chain", 751, 25, 2,
         [] {
             ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 0, 2));
             IMixerNode* added = mixernodes::chain(2);
             ASSERT_NE(added, nullptr);
             added->SetLabel("Added");
             added->Release();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<BYTE> before = mixerDump();
        // Two chains at the start of both cases, since each ends on an undo: the deletion goes 2,
        // 1, 2 and the addition 2, 3, 2.
        const LONG chains = Engine_CountNodes(YQ_NODES_FX);
        Undo_BeginEventAction(doc, c.code);
        // A chain to be deleted has to be saved while it still exists. An added one can be saved
        // only after the change, because chain 2 is not there before.
        if (c.what == 26) {
            EXPECT_EQ(S_OK, Undo_SaveTrackPart(doc, nullptr, c.chain, c.what));
        }
        c.change();
        if (c.what == 25) {
            EXPECT_EQ(S_OK, Undo_SaveTrackPart(doc, nullptr, c.chain, c.what));
        }
        Undo_MarkEventActionChanged(doc);
        ASSERT_EQ(S_OK, Undo_EndEventAction(doc, FALSE, FALSE));
        const std::vector<BYTE> after = mixerDump();
        ASSERT_NE(before, after);
        ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
        EXPECT_EQ(lastBits, 0x200u);
        EXPECT_EQ(Engine_CountNodes(YQ_NODES_FX), chains);
        // The dump holds the chains in order, so a chain that came back under another number, or
        // without its label or plug-in, would show up here.
        EXPECT_EQ(before, mixerDump());
        ASSERT_EQ(S_OK, step(IDM_EDIT_REDO));
        EXPECT_EQ(after, mixerDump());
        ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
        EXPECT_EQ(before, mixerDump());
        UndoHist_Clear(doc);
    }
}

TEST_F(UndoMixer, OnePluginOfANodeDeepAndShallow)
{
    IMixerNode* b1 = bus(1);
    ASSERT_NE(b1, nullptr);
    // deep: the plug-in's data (its gain) and its switch
    Undo_BeginEventAction(doc, 652);
    // The arguments are the node kind, the node's number, the plug-in's position and the item
    // kind: the second plug-in of bus 1, with its data.
    EXPECT_EQ(S_OK, Undo_SaveEventItem(doc, YQ_NODES_BUS, 1, 1, 22));
    // The result 1 means that nothing was added. The first save holds the state before the action,
    // which is the one an undo needs.
    EXPECT_EQ(1, Undo_SaveEventItem(doc, YQ_NODES_BUS, 1, 1, 22)) << "noted once per action";
    setGain(b1, 1, 4.0f);
    Undo_MarkEventActionChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndEventAction(doc, FALSE, FALSE));
    // Only the second gain moved. The undo below must bring back the 0.25 from SetUp and leave the
    // 0.5 alone.
    EXPECT_EQ(gains(b1), (std::vector<float>{0.5f, 4.0f}));
    ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
    EXPECT_EQ(lastBits, 0x80u);
    EXPECT_EQ(gains(b1), (std::vector<float>{0.5f, 0.25f}));
    ASSERT_EQ(S_OK, step(IDM_EDIT_REDO));
    EXPECT_EQ(gains(b1), (std::vector<float>{0.5f, 4.0f}));

    // shallow (mode 4): the switch only, the data stays as it is
    UndoHist_Clear(doc);
    Undo_BeginEventAction(doc, 704);
    EXPECT_EQ(S_OK, Undo_SaveEventItem(doc, YQ_NODES_BUS, 1, 0, 23));
    // The gain is changed inside the same action on purpose. After the undo it must still be 8,
    // which shows that item kind 23 does not carry the plug-in's data.
    setGain(b1, 0, 8.0f);
    // This reference is held across the undo, so the check afterwards looks at the same object. An
    // undo that put a new plug-in in its place would leave this one bypassed and fail.
    IYQFilterWrapper* first = mixernodes::pluginAt(b1, 0);
    ASSERT_NE(first, nullptr);
    first->SetBypassed(TRUE);
    Undo_MarkEventActionChanged(doc);
    ASSERT_EQ(S_OK, Undo_EndEventAction(doc, FALSE, FALSE));
    tUNDOACTIONHEADER h{};
    ASSERT_EQ(S_OK, UndoHist_GetActionInfo(doc, 1, 0, &h));
    // Buses are named by letter, so number 1 reads as B.
    EXPECT_STREQ(h.szName, "Bus B FX Bypass/Enable");
    ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
    // back on, and its data was not part of the item
    EXPECT_EQ(first->IsBypassed(), S_FALSE);
    EXPECT_EQ(gains(b1), (std::vector<float>{8.0f, 4.0f}));
    first->Release();
    b1->Release();
}

TEST_F(UndoMixer, AMissingNodeFailsTheSaveAndLeavesNothingHalfWritten)
{
    Undo_BeginAction(doc, 521);
    // SetUp makes far fewer buses than 21, so number 20 does not exist and the save reports the
    // error.
    EXPECT_EQ((HRESULT)0x8004E00AL, Undo_SaveBusState(doc, nullptr, YQ_NODES_BUS, 20, 20, FALSE));
    // The action is still marked and ended as usual, so it is committed even though its one item
    // failed.
    Undo_MarkChanged(doc);
    EXPECT_EQ(S_OK, Undo_EndAction(doc, FALSE));
    // the failed item was not added: the committed action holds no item
    tUNDOACTIONHEADER h{};
    ASSERT_EQ(S_OK, UndoHist_GetActionInfo(doc, 1, 0, &h));
    EXPECT_EQ(h.cItems, 0);
    // Read while the history still has the file; fileBytes opens it with read and write sharing
    // for that.
    const std::vector<BYTE> b = undofiles::fileBytes(hist(doc)->Undo.szPath);
    // 4 + 172 is 176, and with the eight bytes up to the end of this word the data ends at 184.
    // That is the offset where the next test finds its first item, so nothing was written for the
    // failed one.
    EXPECT_EQ(undofiles::u32(b, 4), 4u + 172u);
}

// ---- effect edits recorded after the fact ----

struct EffectCase {
    const char* name;
    // Kind and number stay 0 for a track's effect; onTrack then makes the test pass the track
    // pointer instead.
    LONG nodeKind, nodeIndex, fxIndex;
    bool onTrack;
    LONG code;
    const char* actionName;
    FOURCC tag;
};

// The names count differently: bus 1 becomes "Bus B", while chain 0 becomes "Assignable FX 1". Bus
// and chain items share one tag and are told apart by the node kind stored in them.
const EffectCase kEffects[] = {
    {"a track's effect", 0, 0, 0, true, 1102, "Track Insert FX Change", mmioFOURCC('t', 'k', 'f', 'x')},
    {"a bus's effect", YQ_NODES_BUS, 1, 1, false, 652, "Bus B FX Change", mmioFOURCC('m', 'x', 'r', 'f')},
    {"an assignable chain's effect", YQ_NODES_FX, 0, 0, false, 1000, "Assignable FX 1 FX Change",
     mmioFOURCC('m', 'x', 'r', 'f')},
};

TEST_F(UndoMixer, EffectEditsRecordedFromTheSnapshot)
{
    for (const EffectCase& c : kEffects) {
        SCOPED_TRACE(c.name);
        YQTRACK* t = c.onTrack ? track : nullptr;
        // The reference is held for the whole pass and released at its end; it stays null for the
        // track, which has no mixer node here.
        IMixerNode* node = c.onTrack ? nullptr : c.nodeKind == YQ_NODES_BUS ? bus(c.nodeIndex) : chain(c.nodeIndex);
        // Both lambdas hide whether the plug-in sits on the track or on a node, so the steps below
        // are the same for the three cases. The chain is looked up anew on each call, so no
        // pointer has to outlive an undo.
        auto gain = [&]() {
            return c.onTrack ? gainValue(TrackChain_GetEntryRecord(track, c.fxIndex))
                             : gains(node)[(size_t)c.fxIndex];
        };
        auto set = [&](float v) {
            if (c.onTrack) {
                ITalunTestGain* g = gainOf(TrackChain_GetEntryRecord(track, c.fxIndex));
                ASSERT_NE(g, nullptr);
                g->SetGain(v);
                g->Release();
            } else {
                setGain(node, c.fxIndex, v);
            }
        };
        const float original = gain();
        // Must come before the edit: the recorded step takes its old state from this snapshot,
        // since nothing was saved when the gain changed.
        ASSERT_EQ(S_OK, Undo_SnapshotPluginState(doc, c.nodeKind, c.nodeIndex, c.fxIndex, t));
        // nothing changed: nothing is recorded
        EXPECT_EQ(1, Undo_RecordPluginStateChange(doc, c.nodeKind, c.nodeIndex, c.fxIndex, t));
        EXPECT_EQ(undoCount(), 0);
        set(3.0f);
        // No position is given here, just -1. The check of the stored index further down shows
        // that the changed plug-in was found by comparing with the snapshot, position 1 in the
        // case of the bus.
        ASSERT_EQ(S_OK, Undo_RecordPluginStateChange(doc, c.nodeKind, c.nodeIndex, -1, t));
        EXPECT_EQ(undoCount(), 1);
        EXPECT_EQ(doc->Undo.cEdits, 1);
        EXPECT_EQ(doc->Undo.fFxFromSnapshot, 0);
        tUNDOACTIONHEADER h{};
        ASSERT_EQ(S_OK, UndoHist_GetActionInfo(doc, 1, 0, &h));
        EXPECT_EQ(h.lCode, c.code);
        EXPECT_STREQ(h.szName, c.actionName);
        const std::vector<BYTE> b = undofiles::fileBytes(hist(doc)->Undo.szPath);
        // The first item starts at byte 184 with its tag. The key follows at 192, the node kind at
        // 200 and the plug-in's index at 208.
        EXPECT_EQ(undofiles::u32(b, 184), c.tag);
        EXPECT_EQ((LONG)undofiles::u32(b, 184 + 8), c.onTrack ? 0 : c.nodeIndex);  // key
        EXPECT_EQ((LONG)undofiles::u32(b, 184 + 16), c.onTrack ? 0 : c.nodeKind);  // node kind
        EXPECT_EQ((LONG)undofiles::u32(b, 184 + 24), c.fxIndex);                   // index
        // the snapshot moved on with the edit: the next change starts from 3
        set(5.0f);
        ASSERT_EQ(S_OK, Undo_RecordPluginStateChange(doc, c.nodeKind, c.nodeIndex, -1, t));
        EXPECT_EQ(undoCount(), 2);

        // The two steps must go from 5 to 3 and then to the original gain. Had the snapshot not
        // moved on, the first undo would jump straight back to the original.
        ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
        EXPECT_EQ(gain(), 3.0f);
        ASSERT_EQ(S_OK, step(IDM_EDIT_UNDO));
        EXPECT_EQ(gain(), original);
        EXPECT_EQ(doc->Undo.cEdits, 0);
        ASSERT_EQ(S_OK, step(IDM_EDIT_REDO));
        ASSERT_EQ(S_OK, step(IDM_EDIT_REDO));
        // The two redos run forward over 3 to 5.
        EXPECT_EQ(gain(), 5.0f);
        set(original);
        if (node)
            node->Release();
        UndoHist_Clear(doc);
    }
}

TEST_F(UndoMixer, EffectRecordingNeedsASnapshotAndItsSetting)
{
    // Must stay the first call, because it checks the error given while there is no snapshot at
    // all.
    EXPECT_EQ(E_POINTER, Undo_RecordPluginStateChange(doc, YQ_NODES_BUS, 1, 0, nullptr));
    EXPECT_EQ(E_INVALIDARG, Undo_SnapshotPluginState(doc, 0, 0, 0, nullptr)) << "a track's effect needs the track";
    EXPECT_EQ(E_INVALIDARG, Undo_SnapshotPluginState(doc, 2, 0, 0, nullptr)) << "not a bus or a chain";
    ASSERT_EQ(S_OK, Undo_SnapshotPluginState(doc, YQ_NODES_BUS, 1, 0, nullptr));
    const LONG off = 0;
    // Turns the recording off after a valid snapshot was taken, so the result below depends on the
    // setting and not on a missing snapshot.
    appdoubles::setPref(10289, &off, sizeof(off));
    IMixerNode* b1 = bus(1);
    setGain(b1, 0, 7.0f);
    // The gain really did change to 7, yet the result is 1, the same as when there is nothing to
    // record, and neither the history nor the edit count moves.
    EXPECT_EQ(1, Undo_RecordPluginStateChange(doc, YQ_NODES_BUS, 1, 0, nullptr));
    EXPECT_EQ(undoCount(), 0);
    EXPECT_EQ(doc->Undo.cEdits, 0);
    b1->Release();
}

// These switches are flipped without recording an action, so the edit count cannot show the
// change. The modified state has to come from comparing the present switches with those noted at
// the last save.
TEST_F(UndoMixer, SavedStateCoversTheSwitchesOfBusesAndChains)
{
    ASSERT_FALSE(Project_IsModified(doc));
    struct Switch {
        const char* name;
        LONG kind, index;
        bool solo;
    } cases[] = {
        {"bus mute", YQ_NODES_BUS, 2, false},
        {"bus solo", YQ_NODES_BUS, 0, true},
        {"chain mute", YQ_NODES_FX, 0, false},
        {"chain solo", YQ_NODES_FX, 0, true},
    };
    for (const Switch& s : cases) {
        SCOPED_TRACE(s.name);
        IMixerNode* n = nullptr;
        ASSERT_EQ(S_OK, Engine_GetNode(&n, s.kind, s.index));
        if (s.solo)
            n->SetSolo(TRUE);
        else
            n->SetMute(TRUE);
        EXPECT_TRUE(Project_IsModified(doc));
        if (s.solo)
            n->SetSolo(FALSE);
        else
            n->SetMute(FALSE);
        EXPECT_FALSE(Project_IsModified(doc)) << "back as saved";
        // saved with the switch on: that is the clean state now
        n->SetMute(TRUE);
        // Stands in for a save: an adjustment of 0 makes the present state the clean one. The solo
        // rows use the mute switch for this part as well.
        Project_AdjustEditCount(doc, 0);
        EXPECT_FALSE(Project_IsModified(doc));
        n->SetMute(FALSE);
        // The comparison works both ways: switching off what was on in the clean state is a change
        // too.
        EXPECT_TRUE(Project_IsModified(doc));
        // Makes the state with the switch off the clean one again, so the next row starts
        // unmodified.
        Project_AdjustEditCount(doc, 0);
        n->Release();
    }
    // a chain added since the save counts as a change too
    ASSERT_EQ(S_OK, Engine_CreateNode(nullptr, 1, 1));
    EXPECT_TRUE(Project_IsModified(doc));
}

// The node base and the node meters (kernel-internal blocks, built into the
// test program from their sources) with a small mixer host of the test's own.
#include <gtest/gtest.h>
#include <cmath>
#include <string>
#include <vector>
#include "../../kernel/engine/nodebase.cpp"
#include "../../kernel/engine/nodemeter.cpp"
#include "audiowfx.h"

using namespace talunk::engine;

namespace {

// One soloChanged call as the host received it, in argument order, so a test can check how many
// calls came and what each one said.
struct SoloCall {
    DWORD kind;
    LONG id;
    BOOL value;
    int group;
};

// Answers what the nodes ask of their mixer from settable fields, and records what they report
// back: solo changes, mix invalidations and the entry's state bits. The nodes get it by pointer
// and call back into it, so it has to live until their last Release.
class TestHost final : public MixerHost {
public:
    DWORD state() override { return 0; }
    void setAbort() override {}
    DWORD layoutKey() override { return key; }
    // Property 7 is the buffer time in units of 100 ns; the default of 20000000 is 2 s. A test
    // that checks a link's buffer length sets bufferTime first.
    LONGLONG property64(DWORD id) override { return id == 7 ? bufferTime : 10000000; }
    DWORD property32(DWORD) override { return 0; }
    // Counts up from 0, so with a fresh host the first node made gets id 0 and the second id 1.
    LONG takeNodeId() override { return nextId++; }
    // The node argument is ignored: all nodes of one host share a single entry word. A test that
    // reads it should attach one node per host, or the bits of two nodes overwrite each other.
    DWORD entryState(MixerNode*) override { return entry; }
    void setEntryState(MixerNode*, DWORD bits) override { entry = bits; }
    void addWait(HANDLE) override {}
    void addPortEvent(HANDLE) override {}
    void removePortEvent(HANDLE) override {}
    void soloChanged(DWORD kind, LONG id, BOOL value, int group) override { solos.push_back({kind, id, value, group}); }
    HRESULT invalidateMix() override
    {
        mixInvalidations++;
        return S_OK;
    }
    // There is no lock to hand out; the tests call the nodes from one thread.
    CRITICAL_SECTION* mixerLock() override { return nullptr; }
    void rateShare(MixerNode*, double*, BOOL*) override {}
    void syncPorts(MixerNode*, LONGLONG) override {}
    IReferenceClock* referenceClock() override { return nullptr; }
    BOOL hasPreviewOn(MixerNode*) override { return FALSE; }

    DWORD key = 0;
    LONGLONG bufferTime = 20000000;
    LONG nextId = 0;
    DWORD entry = 0;
    int mixInvalidations = 0;
    std::vector<SoloCall> solos;
};

// A node class that only counts its workers.
class CountingNode final : public NodeBase {
public:
    explicit CountingNode(MixerHost* host) : NodeBase(host) {}
    // Stores the flag in the base's own member, as the worker gets it from the public attach call.
    HRESULT DoAttach(BOOL, BOOL offline) override
    {
        offline_ = offline;
        return S_OK;
    }
    HRESULT DoDetach(BOOL, DWORD) override { return S_OK; }
    // Counts the call before answering, so failed opens count too. Setting openResult makes the
    // next Open that gets here fail.
    HRESULT DoOpen(BOOL) override
    {
        opens++;
        return openResult;
    }
    HRESULT DoClose(BOOL) override { return S_OK; }
    HRESULT DoStart(LONGLONG, BOOL) override { return S_OK; }
    // Sets no state bit and clears the running and prerolled ones, so the node counts as stopped
    // when the public Stop returns.
    HRESULT DoStop(BOOL) override
    {
        changeState(0, YQNS_RUNNING | YQNS_PREROLLED);
        return S_OK;
    }
    HRESULT DoPrepare(LONGLONG, BOOL) override { return S_OK; }
    HRESULT DoInvalidate(LONGLONG, DWORD, DWORD) override
    {
        invalidations++;
        return S_OK;
    }
    // These two expose the base's sample positions, which a test could not reach from outside the
    // class.
    LONGLONG start() const { return startSample_; }
    LONGLONG current() const { return currentSample_; }
    int opens = 0;
    int invalidations = 0;
    HRESULT openResult = S_OK;
};

TEST(MixerNodeBase, NamesAreCutAndAlwaysTerminated)
{
    TestHost host;
    auto* node = new (std::nothrow) CountingNode(&host);
    ASSERT_NE(node, nullptr);
    // A new node starts with a count of zero. This AddRef makes the test its one owner, and the
    // Release at the end must bring the count back to 0. Nodes are given up through Release, not
    // delete.
    node->AddRef();
    std::string longName(300, 'x');
    EXPECT_EQ(node->SetName(longName.c_str()), S_OK);
    char buf[400];
    node->GetName(buf, sizeof buf);
    // The buffer has room for all 300 characters, so the cut comes from the name's own limit: 259
    // characters and the terminator. SetName still reports S_OK for a name it cuts.
    EXPECT_EQ(std::string(buf), std::string(259, 'x'));
    // A buffer of one byte has room for nothing but the terminator. The 'z' shows that it really
    // gets written.
    char one[1] = {'z'};
    EXPECT_EQ(node->GetName(one, 1), S_OK);
    EXPECT_EQ(one[0], 0);
    EXPECT_EQ(node->SetName(nullptr), E_POINTER);
    // Size 4 gives three characters and the terminator. The text still being there shows that the
    // refused null name did not clear it.
    node->GetName(buf, 4);
    EXPECT_STREQ(buf, "xxx"); // the old text stays
    EXPECT_EQ(node->Release(), 0u);
}

TEST(MixerNodeBase, IdsComeFromTheMixerCounter)
{
    TestHost host;
    auto* a = new (std::nothrow) CountingNode(&host);
    auto* b = new (std::nothrow) CountingNode(&host);
    // 99 is neither of the expected ids, so a read that succeeds without writing would be noticed.
    DWORD v = 99;
    a->GetProperty(48, &v);
    EXPECT_EQ(v, 0u);
    b->GetProperty(48, &v);
    EXPECT_EQ(v, 1u);
    // The property reads above work while the count is still zero. Taking and dropping one
    // reference then gives each node up.
    a->AddRef();
    b->AddRef();
    a->Release();
    b->Release();
}

TEST(MixerNodeBase, PropertyTable)
{
    TestHost host;
    auto* node = new (std::nothrow) CountingNode(&host);
    ASSERT_NE(node, nullptr);
    node->AddRef();
    // The rows cover four kinds of property: readable and writable, read-only such as 2,
    // write-only such as 96, and ids refused both ways such as 35 and 12345.
    struct Case {
        DWORD id;
        HRESULT get;
        HRESULT set;
    } cases[] = {
        {1, S_OK, S_OK},      {2, S_OK, E_NOTIMPL}, {3, S_OK, E_NOTIMPL},   {15, S_OK, S_OK},
        {35, E_NOTIMPL, E_NOTIMPL}, {48, S_OK, S_OK}, {49, S_OK, E_NOTIMPL}, {50, S_OK, S_OK},
        {51, S_OK, S_OK},     {64, S_OK, S_OK},     {80, S_OK, S_OK},       {96, E_NOTIMPL, S_OK},
        {97, E_NOTIMPL, S_OK}, {4096, E_NOTIMPL, S_OK}, {7, E_NOTIMPL, E_NOTIMPL}, {12345, E_NOTIMPL, E_NOTIMPL},
    };
    // All rows use the same node, and each accepted set leaves a 3 behind for the rows after it.
    // The get runs before the set, so a row does not see its own write.
    for (const Case& c : cases) {
        DWORD v = 7;
        EXPECT_EQ(node->GetProperty(c.id, &v), c.get) << "get " << c.id;
        DWORD w = 3;
        EXPECT_EQ(node->SetProperty(c.id, &w), c.set) << "set " << c.id;
    }
    // Property 3 reads the same word as 49; a read of 64 never stores the caller's word.
    DWORD chain = 5;
    node->SetProperty(64, &chain);
    // Reading twice is the point. A read that stored the caller's word would still return 5 the
    // first time, but 77 the second time.
    DWORD junk = 77;
    node->GetProperty(64, &junk);
    EXPECT_EQ(junk, 5u);
    junk = 77;
    node->GetProperty(64, &junk);
    EXPECT_EQ(junk, 5u);
    // The starting values differ, so two reads that write nothing cannot pass as equal.
    DWORD p3 = 1, p49 = 2;
    node->GetProperty(3, &p3);
    node->GetProperty(49, &p49);
    EXPECT_EQ(p3, p49);
    EXPECT_EQ(node->GetProperty(15, nullptr), E_POINTER);
    node->Release();
}

TEST(MixerNodeBase, SoloTellsTheMixerOnlyOnChange)
{
    TestHost host;
    auto* node = new (std::nothrow) CountingNode(&host);
    ASSERT_NE(node, nullptr);
    node->AddRef();
    // The node's kind is set through property 15 and comes back as the first argument of
    // soloChanged.
    DWORD kind = 0x81;
    node->SetProperty(15, &kind);
    node->SetMute(TRUE);
    // Adds a second reason for silence next to the node's own mute. Turning solo on has to remove
    // both, or IsSilenced would still answer S_OK further down.
    node->AddImplicitMute(TRUE);
    EXPECT_EQ(node->IsSilenced(), S_OK);
    EXPECT_EQ(node->SetSolo(TRUE), S_OK);
    // A fatal check, because the next lines index the vector.
    ASSERT_EQ(host.solos.size(), 1u);
    EXPECT_EQ(host.solos[0].kind, 0x81u);
    EXPECT_EQ(host.solos[0].id, node->nodeId());
    EXPECT_EQ(host.solos[0].value, TRUE);
    EXPECT_EQ(host.solos[0].group, 0);
    // Turning solo on cleared mute A and the implicit mutes.
    EXPECT_EQ(node->IsMuted(), S_FALSE);
    EXPECT_EQ(node->IsSilenced(), S_FALSE);
    EXPECT_EQ(node->SetSolo(TRUE), S_OK);
    EXPECT_EQ(host.solos.size(), 1u); // same value: nothing
    // Group B: turning solo B on clears mute B; turning it off leaves it.
    node->SetMuteB(TRUE);
    node->SetSoloB(TRUE);
    EXPECT_EQ(node->IsMutedB(), S_FALSE);
    // Solo B has just cleared this mute. It is set again so that turning solo off has something it
    // must leave alone.
    node->SetMuteB(TRUE);
    node->AddImplicitMuteB(TRUE);
    node->SetSoloB(FALSE);
    EXPECT_EQ(node->IsMutedB(), S_OK);
    // The three records are solo A on, solo B on and solo B off. The repeated SetSolo(TRUE) added
    // none, so index 2 is the switch-off in group 1.
    ASSERT_EQ(host.solos.size(), 3u);
    EXPECT_EQ(host.solos[2].group, 1);
    node->Release();
}

TEST(MixerNodeBase, SilencedBBySoloOfGroupA)
{
    TestHost host;
    auto* node = new (std::nothrow) CountingNode(&host);
    ASSERT_NE(node, nullptr);
    node->AddRef();
    EXPECT_EQ(node->IsSilencedB(), S_FALSE);
    node->AddImplicitMute(TRUE); // another node of the kind is soloed in group A
    // A node can be silenced in group B without being muted there: the implicit mute of group A
    // counts for both, while IsMutedB reports the node's own switch.
    EXPECT_EQ(node->IsSilencedB(), S_OK);
    EXPECT_EQ(node->IsMutedB(), S_FALSE);
    node->AddImplicitMute(FALSE);
    node->AddImplicitMute(FALSE); // never below zero
    EXPECT_EQ(node->IsSilenced(), S_FALSE);
    // Shows that the count stopped at zero. Had the second removal taken it to -1, this call would
    // bring it to 0 and the node would not be silenced.
    node->AddImplicitMute(TRUE);
    EXPECT_EQ(node->IsSilenced(), S_OK);
    node->Release();
}

TEST(MixerNodeBase, ChangesOfAnAttachedNodeReRender)
{
    // The layout key decides who is told of a change: with 4 and 7 the host's invalidateMix, with
    // 0 and 1 the node's own DoInvalidate. Each key gets a fresh host, so the counters start at
    // zero.
    for (DWORD key : {0u, 1u, 4u, 7u}) {
        TestHost host;
        host.key = key;
        auto* node = new (std::nothrow) CountingNode(&host);
        ASSERT_NE(node, nullptr);
        node->AddRef();
        node->SetMute(TRUE); // not attached: nothing re-renders
        EXPECT_EQ(node->invalidations + host.mixInvalidations, 0);
        WAVEFORMATEX f = wfxOfType(YQST_S16, 2, 44100);
        ASSERT_EQ(node->AttachSource(&f, nullptr, nullptr, FALSE), S_OK);
        EXPECT_EQ(host.entry & YQNS_ATTACHED, YQNS_ATTACHED);
        // One level for each of the two channels of the attached format. No count is passed, so
        // the array has to match the format.
        const double levels[2] = {0.5, 0.25};
        node->SetChannelLevels(levels);
        // This is a real change, because the mute was set before the attach. Together with the new
        // levels it makes the two invalidations expected below.
        node->SetMute(FALSE);
        if (key == 4 || key == 7) {
            EXPECT_EQ(host.mixInvalidations, 2) << key;
            EXPECT_EQ(node->invalidations, 0) << key;
        } else {
            EXPECT_EQ(node->invalidations, 2) << key;
            EXPECT_EQ(host.mixInvalidations, 0) << key;
        }
        double back[2] = {};
        node->GetChannelLevels(back);
        EXPECT_EQ(back[0], 0.5);
        EXPECT_EQ(back[1], 0.25);
        node->Release();
    }
}

TEST(MixerNodeBase, FormatsBeyondSixteenChannelsAreRefused)
{
    TestHost host;
    auto* node = new (std::nothrow) CountingNode(&host);
    ASSERT_NE(node, nullptr);
    node->AddRef();
    WAVEFORMATEX f = wfxOfType(YQST_S16, 18, 48000);
    EXPECT_EQ(node->AttachSource(&f, nullptr, nullptr, FALSE), E_INVALIDARG);
    EXPECT_EQ(node->nodeState() & YQNS_ATTACHED, 0u);
    // A format without channels is refused as well. The node stayed detached after the first
    // refusal, so this call is judged on its format alone.
    f = wfxOfType(YQST_S16, 0, 48000);
    EXPECT_EQ(node->AttachSource(&f, nullptr, nullptr, FALSE), E_INVALIDARG);
    node->Release();
}

TEST(MixerNodeBase, PublicStagesCheckTheState)
{
    TestHost host;
    auto* node = new (std::nothrow) CountingNode(&host);
    ASSERT_NE(node, nullptr);
    node->AddRef();
    WAVEFORMATEX f = wfxOfType(YQST_S16, 2, 44100);
    node->AttachSource(&f, nullptr, nullptr, FALSE);
    // The node is attached but not open yet: starting, stopping and prerolling are refused, while
    // closing it is accepted and does nothing harmful to the state.
    EXPECT_EQ(node->Start(0), E_UNEXPECTED);
    EXPECT_EQ(node->Stop(), E_UNEXPECTED);
    EXPECT_EQ(node->Preroll(0), E_UNEXPECTED);
    EXPECT_EQ(node->Close(), S_OK);
    EXPECT_EQ(node->Prepare(10000000), S_OK);
    // 10000000 units of 100 ns are 1 s, which at 44100 Hz is sample 44100.
    EXPECT_EQ(node->start(), 44100);
    EXPECT_EQ(node->Prepare(-1), S_OK); // -1 keeps the positions
    EXPECT_EQ(node->current(), 44100);
    EXPECT_EQ(node->Open(0), S_OK);
    EXPECT_EQ(node->Open(0), S_OK);
    EXPECT_EQ(node->opens, 1); // the second open does not reach the worker
    EXPECT_EQ(node->Start(0), S_OK);
    // The node copies its state bits to the mixer's entry. The prepared bit is among them although
    // Prepare ran before Open.
    EXPECT_EQ(host.entry & (YQNS_OPEN | YQNS_RUNNING | YQNS_PREPARED), YQNS_OPEN | YQNS_RUNNING | YQNS_PREPARED);
    EXPECT_EQ(node->Stop(), S_OK);
    EXPECT_EQ(node->Close(), S_OK);
    EXPECT_EQ(node->nodeState() & YQNS_OPEN, 0u);
    // The node is closed again, so this Open does reach the worker. When the worker fails, its
    // result is passed on and the open bit must stay clear.
    node->openResult = E_FAIL;
    EXPECT_EQ(node->Open(0), E_FAIL);
    EXPECT_EQ(node->nodeState() & YQNS_OPEN, 0u);
    node->Release();
}

TEST(MixerNodeBase, EndTimeBecomesASamplePosition)
{
    TestHost host;
    auto* node = new (std::nothrow) CountingNode(&host);
    ASSERT_NE(node, nullptr);
    node->AddRef();
    WAVEFORMATEX f = wfxOfType(YQST_S16, 2, 48000);
    node->AttachSource(&f, nullptr, nullptr, FALSE);
    // Half a second is exactly 24000 samples at 48000 Hz, so the way to a sample position and back
    // loses nothing.
    node->SetEndTime(5000000);
    LONGLONG t = 0;
    node->GetEndTime(&t);
    EXPECT_EQ(t, 5000000);
    node->Release();
}

TEST(MixerNodeBase, InputLinksCopyTheSource)
{
    TestHost host;
    host.bufferTime = 5000000; // 0.5 s
    auto* src = new (std::nothrow) CountingNode(&host);
    auto* dst = new (std::nothrow) CountingNode(&host);
    src->AddRef();
    dst->AddRef();
    WAVEFORMATEX f = wfxOfType(YQST_S16, 2, 44100);
    src->AttachSource(&f, nullptr, nullptr, FALSE);
    const double levels[2] = {0.5, 2.0};
    src->SetChannelLevels(levels);
    src->SetMute(TRUE);
    NodeLink* link = dst->CreateInputLink(src, &f, nullptr, nullptr, 42);
    ASSERT_NE(link, nullptr);
    // 0.5 s at 44100 Hz gives 22050 frames. The length follows the host's buffer time, the other
    // values follow the source node.
    EXPECT_EQ(link->bufferFrames, 22050);
    EXPECT_EQ(link->levels[0], 0.5);
    EXPECT_EQ(link->levels[1], 2.0);
    // The source has two channels; a level beyond them stays at 1.0, which is unity gain.
    EXPECT_EQ(link->levels[2], 1.0);
    EXPECT_TRUE(link->muted);
    EXPECT_EQ(link->value, 42u);
    const short* s = reinterpret_cast<const short*>(link->buffer);
    EXPECT_EQ(s[0], 0);
    // Index 44099 is the last sample of 22050 stereo frames, so the first and last samples are
    // both checked for silence.
    EXPECT_EQ(s[22050 * 2 - 1], 0);
    // Has to come before the source's Release: the link holds a reference on its source, and the
    // count would otherwise not reach 0.
    NodeBase::freeLink(link);
    dst->Release();
    EXPECT_EQ(src->Release(), 0u); // the link gave its reference back
}

// ---- Meters ---------------------------------------------------------------------

std::vector<float> ramp(int frames, float peakLeft, float peakRight)
{
    std::vector<float> v((size_t)frames * 2);
    for (int i = 0; i < frames; i++) {
        // The left channel rises to its peak in the last frame, so each block of a run has a
        // different peak: with 1024 frames and a peak of 0.2, the first 512 frames reach 0.1.
        v[2 * i] = peakLeft * (float)(i + 1) / (float)frames;
        // Constant and negative, so a meter that forgot to take the absolute value would fail on
        // the right channel.
        v[2 * i + 1] = -peakRight;
    }
    return v;
}

// Gives each test an empty, enabled meter with room for 1024 entries, and stereo float data at
// 48000 Hz to feed it.
struct MixerNodeMeter : ::testing::Test {
    void SetUp() override
    {
        fmt = wfxOfType(YQST_F32, 2, 48000);
        ASSERT_EQ(meter.build(1024), S_OK);
        ASSERT_EQ(meter.enable(TRUE), S_OK);
    }
    WAVEFORMATEX fmt{};
    NodeMeter meter;
    float peaks[2] = {};
    DWORD clips[2] = {};
};

TEST_F(MixerNodeMeter, OffMeterAnswersSFalse)
{
    // Enabling a meter that is already on changes nothing and says so with S_FALSE; SetUp got S_OK
    // for the real change.
    EXPECT_EQ(meter.enable(TRUE), S_FALSE);
    meter.enable(FALSE);
    auto v = ramp(512, 0.5f, 0.25f);
    EXPECT_EQ(meter.write(&fmt, 512, 0, v.data(), 512, 1.0, FALSE, FALSE, FALSE), S_FALSE);
    EXPECT_EQ(meter.read(512, FALSE, 2, peaks, clips, FALSE), S_FALSE);
}

TEST_F(MixerNodeMeter, ReadsCollectEntriesUpToTheTarget)
{
    auto loud = ramp(1024, 0.8f, 0.4f);
    auto soft = ramp(1024, 0.1f, 0.05f);
    // The arguments after the format are the block size, the run's position, its samples and
    // length, and the rate. The three flags mark a reverse run, a locate and a run of silence.
    meter.write(&fmt, 512, 0, loud.data(), 1024, 1.0, FALSE, FALSE, FALSE);   // entries ending at 512, 1024
    meter.write(&fmt, 512, 1024, soft.data(), 1024, 1.0, FALSE, FALSE, FALSE); // 1536, 2048
    EXPECT_EQ(meter.read(100, FALSE, 2, peaks, clips, FALSE), E_NOTIMPL); // nothing heard yet: held values (0)
    EXPECT_EQ(peaks[0], 0.0f);
    // Takes both entries, with left peaks of 0.4 and 0.8, and reports the larger one.
    EXPECT_EQ(meter.read(1024, FALSE, 2, peaks, clips, FALSE), S_OK);
    EXPECT_NEAR(peaks[0], 0.8f, 1e-6);
    EXPECT_NEAR(peaks[1], 0.4f, 1e-6);
    // Before the next entry the held peak is reported again.
    EXPECT_EQ(meter.read(1100, FALSE, 2, peaks, clips, FALSE), E_NOTIMPL);
    EXPECT_NEAR(peaks[0], 0.8f, 1e-6);
    // The new peak is lower than the held one and replaces it: 0.1 comes from the soft entries
    // alone.
    EXPECT_EQ(meter.read(2048, FALSE, 2, peaks, clips, FALSE), S_OK);
    EXPECT_NEAR(peaks[0], 0.1f, 1e-6);
}

TEST_F(MixerNodeMeter, ClearRunsKeepTheTimelineMoving)
{
    // A silent run needs no samples, so the data pointer may be null. It still makes four entries,
    // ending at 512, 1024, 1536 and 2048.
    meter.write(&fmt, 512, 0, nullptr, 2048, 1.0, FALSE, FALSE, TRUE);
    EXPECT_EQ(meter.read(1536, FALSE, 2, peaks, clips, FALSE), S_OK);
    EXPECT_EQ(peaks[0], 0.0f);
    EXPECT_EQ(meter.read(1600, FALSE, 2, peaks, clips, FALSE), E_NOTIMPL); // entry ending at 2048 not reached
    EXPECT_EQ(meter.read(2048, FALSE, 2, peaks, clips, FALSE), S_OK);
}

TEST_F(MixerNodeMeter, RateStretchesAnEntry)
{
    auto v = ramp(1024, 0.5f, 0.5f);
    // At rate 2 a block of 512 covers 512 x 2 = 1024 frames of the run.
    meter.write(&fmt, 512, 0, v.data(), 1024, 2.0, FALSE, FALSE, FALSE); // one entry of 1024 frames
    EXPECT_EQ(meter.read(1023, FALSE, 2, peaks, clips, FALSE), E_NOTIMPL);
    EXPECT_EQ(meter.read(1024, FALSE, 2, peaks, clips, FALSE), S_OK);
    EXPECT_EQ(meter.read(5000, FALSE, 2, peaks, clips, FALSE), E_NOTIMPL);
    // A rate so small that an entry would cover no frame still advances.
    meter.write(&fmt, 512, 2000, v.data(), 16, 0.0001, FALSE, FALSE, FALSE);
    // 512 x 0.0001 is about 0.05 frames. Without a smallest step the write would not get through
    // its 16 frames.
    EXPECT_EQ(meter.read(2016, FALSE, 2, peaks, clips, FALSE), S_OK);
}

TEST_F(MixerNodeMeter, AFullRingDropsTheRestOfARun)
{
    NodeMeter small;
    small.build(4);
    small.enable(TRUE);
    auto v = ramp(512 * 6, 0.5f, 0.5f);
    // Six blocks meet a ring of four entries. The four oldest stay, ending at 512 to 2048.
    small.write(&fmt, 512, 0, v.data(), 512 * 6, 1.0, FALSE, FALSE, FALSE);
    EXPECT_EQ(small.read(512 * 4, FALSE, 2, peaks, clips, FALSE), S_OK);
    EXPECT_EQ(small.read(512 * 6, FALSE, 2, peaks, clips, FALSE), E_NOTIMPL); // blocks 5 and 6 were dropped
}

TEST_F(MixerNodeMeter, ALocateDiscardsTheUnheardOldRun)
{
    auto old = ramp(4096, 0.9f, 0.9f);
    meter.write(&fmt, 512, 10000, old.data(), 4096, 1.0, FALSE, FALSE, FALSE);
    auto fresh = ramp(1024, 0.2f, 0.2f);
    meter.write(&fmt, 512, 0, fresh.data(), 1024, 1.0, FALSE, TRUE, FALSE); // the locate back to 0
    // Position 600 takes in the entry ending at 512 but not the one ending at 1024, hence 0.2 x
    // 512 / 1024 = 0.1.
    EXPECT_EQ(meter.read(600, FALSE, 2, peaks, clips, FALSE), S_OK);
    EXPECT_NEAR(peaks[0], 0.1f, 0.01f); // the first block of the new run, not the old 0.9
}

TEST_F(MixerNodeMeter, ReverseRunsAreWrittenFromTheirEnd)
{
    std::vector<float> v(1000 * 2, 0.0f);
    v[0] = 0.7f; // the run's first frame lies in the last entry written
    // Cutting from the end gives a full block for frames 488 to 999 and a rest of 488 frames,
    // which holds the 0.7 of frame 0.
    meter.write(&fmt, 512, 0, v.data(), 1000, 1.0, TRUE, FALSE, FALSE); // entries end at 1000, then 488
    EXPECT_EQ(meter.read(900, TRUE, 2, peaks, clips, FALSE), S_OK);       // the entry ending at 1000
    EXPECT_EQ(peaks[0], 0.0f);
    // A reverse reader moves downwards and reaches an entry once its target falls below the
    // entry's end: 900 is below 1000 but not below 488, and 400 is below both.
    EXPECT_EQ(meter.read(400, TRUE, 2, peaks, clips, FALSE), S_OK);
    EXPECT_NEAR(peaks[0], 0.7f, 1e-6);
    // A forward reader drops reverse entries.
    meter.write(&fmt, 512, 0, v.data(), 1000, 1.0, TRUE, FALSE, FALSE);
    // The target lies beyond both ends, so it is the direction alone that keeps the entries out.
    EXPECT_EQ(meter.read(5000, FALSE, 2, peaks, clips, FALSE), E_NOTIMPL);
}

} // namespace

/*
 * Tests the syncout calls, which send MIDI time code as quarter-frame and full-frame messages,
 * mostly against a fake port whose clock moves only when a test moves it. The fixture hooks the
 * port's three callbacks into a handle; a test sets a start code, starts the sender, adds
 * milliseconds to the clock and waits in real time for the messages they are worth. A mutex guards
 * the recorded messages while they arrive, and tests read the vectors directly only after stopping
 * or closing the sender.
 */
#include <gtest/gtest.h>
#include <atomic>
#include <mutex>
#include <vector>
#include "talunk.h"

namespace {

// A port that records what the sender sends and lets the test move the clock.
struct FakePort {
    std::mutex lock;
    std::vector<DWORD> shorts;
    std::vector<std::vector<BYTE>> longs;
    std::atomic<DWORD> now{5000};

    static void onShort(void* ctx, DWORD msg)
    {
        // The context is the port address given in SetUp. The lock lets the sender deliver from a
        // thread of its own while the test counts.
        auto* p = static_cast<FakePort*>(ctx);
        std::lock_guard<std::mutex> g(p->lock);
        p->shorts.push_back(msg);
    }
    static void onLong(void* ctx, const BYTE* data, DWORD n)
    {
        auto* p = static_cast<FakePort*>(ctx);
        std::lock_guard<std::mutex> g(p->lock);
        p->longs.emplace_back(data, data + n);
    }
    static DWORD clock(void* ctx) { return static_cast<FakePort*>(ctx)->now.load(); }

    size_t shortCount()
    {
        std::lock_guard<std::mutex> g(lock);
        return shorts.size();
    }
    // Waits until at least n short messages arrived, then a little longer so
    // that extra messages would show.
    size_t waitFor(size_t n)
    {
        // Gives up after 400 waits of 5 ms, about two seconds, and returns whatever count was
        // reached, so the caller's comparison reports the shortfall.
        for (int i = 0; i < 400 && shortCount() < n; ++i)
            Sleep(5);
        Sleep(60);
        return shortCount();
    }
};

class SyncOutTest : public ::testing::Test {
protected:
    FakePort port;
    HYQSYNCOUT h = nullptr;

    void SetUp() override
    {
        h = syncoutAllocHandle();
        ASSERT_NE(h, nullptr);
        YQSYNCOUTPORT p = {FakePort::onShort, FakePort::onLong, FakePort::clock, &port};
        ASSERT_TRUE(syncoutTestSetPort(h, &p));
        ASSERT_EQ(syncoutOpen(h, 0), 0u);
        syncoutSetParam(h, YQSYNCOUT_PERIOD, 2);
        syncoutSetParam(h, YQSYNCOUT_RESOLUTION, 1);
    }
    // Runs before the port member is destroyed, so the handle goes first and its callbacks never
    // outlive their context.
    void TearDown() override { syncoutFreeHandle(h); }

    void setCode(DWORD rate, DWORD hh, DWORD mm, DWORD ss, DWORD ff)
    {
        syncoutSetParam(h, YQSYNCOUT_RATE, rate);
        syncoutSetParam(h, YQSYNCOUT_HOURS, hh);
        syncoutSetParam(h, YQSYNCOUT_MINUTES, mm);
        syncoutSetParam(h, YQSYNCOUT_SECONDS, ss);
        syncoutSetParam(h, YQSYNCOUT_FRAMES, ff);
    }
};

// The eight quarter-frame messages of one time code.
std::vector<DWORD> cycle(DWORD hh, DWORD mm, DWORD ss, DWORD ff, DWORD rateBits)
{
    // Low nibble before high for frames, seconds, minutes and hours; the rate sits in the last one
    // above the hour's top bit. For hour 1 with rateBits 2 the last nibble is 2, giving the
    // message 0x72F1.
    DWORD nib[8] = {ff & 15, ff >> 4, ss & 15, ss >> 4, mm & 15, mm >> 4, hh & 15, (hh >> 4) | rateBits};
    std::vector<DWORD> v;
    for (DWORD i = 0; i < 8; ++i)
        v.push_back(0xF1 | ((i * 16 + nib[i]) << 8));
    return v;
}

}  // namespace

TEST_F(SyncOutTest, OneSecondAt25FpsIs100QuarterFramesWithTheRightNibbles)
{
    setCode(YQSMPTE_25, 1, 2, 3, 0);
    ASSERT_EQ(syncoutStartSmpte(h, 0, FALSE), 0);
    Sleep(40);
    EXPECT_EQ(port.shortCount(), 0u) << "nothing is due while the clock stands";
    port.now += 1000;
    ASSERT_EQ(port.waitFor(100), 100u);
    EXPECT_EQ(syncoutStopSmpte(h), 0);

    std::vector<DWORD> expect;
    // Eight messages span two frames, so cycle k carries frame 2 * k. Thirteen cycles make 104
    // messages; cut to 100, the list ends halfway through the cycle for frame 24.
    for (DWORD k = 0; k < 13; ++k) {
        auto c = cycle(1, 2, 3, 2 * k, 2);
        expect.insert(expect.end(), c.begin(), c.end());
    }
    expect.resize(100);
    EXPECT_EQ(port.shorts, expect);

    // Twelve full cycles moved the code on by 24 frames.
    MMTIME t = {};
    ASSERT_TRUE(syncoutGetPosition(h, &t));
    EXPECT_EQ(t.wType, (UINT)TIME_SMPTE);
    EXPECT_EQ(t.u.smpte.fps, 25);
    EXPECT_EQ(t.u.smpte.frame, 24);
    EXPECT_EQ(t.u.smpte.sec, 3);

    syncoutSendFFrameMsg(h);
    ASSERT_EQ(port.longs.size(), 1u);
    // The rate shares the hour byte: 0x21 is 0x20 for 25 fps plus hour 1.
    std::vector<BYTE> ff = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 0x21, 0x02, 0x03, 24, 0xF7};
    EXPECT_EQ(port.longs[0], ff);
}

TEST_F(SyncOutTest, DropFrameCycleSkipsTheDroppedLabels)
{
    setCode(YQSMPTE_30DROP, 0, 0, 59, 28);
    ASSERT_EQ(syncoutStartSmpte(h, 0, FALSE), 0);
    // 2997/25000 per ms: 67 ms give 8 messages.
    port.now += 67;
    ASSERT_EQ(port.waitFor(8), 8u);
    syncoutStopSmpte(h);
    EXPECT_EQ(port.shorts, cycle(0, 0, 59, 28, 4));
    MMTIME t = {};
    syncoutGetPosition(h, &t);
    EXPECT_EQ(t.u.smpte.fps, 29);
    // Frame 28 goes to 29, then the minute turns. Drop-frame counting leaves out labels 0 and 1
    // there, so two frames on from 0:00:59:28 is 0:01:00:02.
    EXPECT_EQ(t.u.smpte.min, 1);
    EXPECT_EQ(t.u.smpte.sec, 0);
    EXPECT_EQ(t.u.smpte.frame, 2);
}

TEST_F(SyncOutTest, ClockJumpsHoldAndLimitKeepThePosition)
{
    setCode(YQSMPTE_30, 0, 0, 0, 0);
    syncoutUpdatePosition(h, 0, 60LL * 10000000);   // largest step 60 s
    ASSERT_EQ(syncoutStartSmpte(h, 0, TRUE), 0);
    syncoutSetParam(h, YQSYNCOUT_MAXSTEP, 60000);
    port.now += 70000;                               // a jump of the clock is ignored
    Sleep(60);
    EXPECT_EQ(port.shortCount(), 0u);

    syncoutSetParam(h, YQSYNCOUT_HOLD, 1);
    port.now += 1000;
    Sleep(60);
    EXPECT_EQ(port.shortCount(), 0u);
    // Set while the hold is still on, so the sender is never free of both.
    syncoutSetParam(h, YQSYNCOUT_LIMIT, 0);          // a limit below the position
    syncoutSetParam(h, YQSYNCOUT_HOLD, 0);
    port.now += 1000;
    Sleep(60);
    EXPECT_EQ(port.shortCount(), 0u);

    syncoutSetParam(h, YQSYNCOUT_LIMIT, 0xFFFFFFFF);
    port.now += 100;                                 // exact 30: 120 a second
    // Had the sender made up either 1000 ms stretch spent under hold or limit, 120 more messages
    // would have come.
    EXPECT_EQ(port.waitFor(12), 12u);
    syncoutStopSmpte(h);
}

TEST_F(SyncOutTest, CloseSendsAFullFrameAndNullHandlesAreRefused)
{
    setCode(YQSMPTE_24, 10, 20, 30, 12);
    EXPECT_EQ(syncoutClose(h), 0u);
    ASSERT_EQ(port.longs.size(), 1u);
    std::vector<BYTE> ff = {0xF0, 0x7F, 0x7F, 0x01, 0x01, 10, 20, 30, 12, 0xF7};
    EXPECT_EQ(port.longs[0], ff);

    EXPECT_EQ(syncoutStopSmpte(nullptr), -1);
    EXPECT_EQ(syncoutSetParam(nullptr, 3, 1), nullptr);
    MMTIME t;
    EXPECT_FALSE(syncoutGetPosition(nullptr, &t));
    syncoutFreeHandle(nullptr);
}

TEST(SyncOutDevice, OpeningAMissingMidiDeviceFailsCleanly)
{
    HYQSYNCOUT h = syncoutAllocHandle();
    ASSERT_NE(h, nullptr);
    UINT devices = midiOutGetNumDevs();
    // Device numbers run from 0 to devices - 1, so this one is out of range on every machine.
    MMRESULT r = syncoutOpen(h, devices + 5);
    EXPECT_NE(r, 0u);
    // Nothing is open: a full frame is not sent and the handle comes back.
    EXPECT_EQ(syncoutSendFFrameMsg(h), reinterpret_cast<DWORD_PTR>(h));
    EXPECT_EQ(syncoutClose(h), 0u);
    syncoutFreeHandle(h);
}

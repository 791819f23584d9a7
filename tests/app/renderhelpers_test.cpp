// renderhelpers_test.cpp - the render helpers: a run makes only the helper
// threads it asks for (up to the set's cap), every item of a run is done
// once whichever threads take part, and a stopped set's runs work alone.
#include <vector>
#include <windows.h>
#include <gtest/gtest.h>
#include "process_counts.h"
#include "trackrender.h"

using namespace playback;

namespace {

struct Tally {
    std::vector<LONG> done;
    std::vector<DWORD> by;
    DWORD sleepMs = 0;
    volatile LONG bare = 0;
};

void countItem(LONG item, RenderScratch* scratch, void* context)
{
    Tally& t = *static_cast<Tally*>(context);
    InterlockedIncrement(&t.done[item]);
    t.by[item] = GetCurrentThreadId();
    // Every thread's scratch has its conversion buffer.
    if (!scratch || !scratch->conversion || scratch->conversionBytes < 0x60000)
        InterlockedIncrement(&t.bare);
    if (t.sleepMs)
        Sleep(t.sleepMs);
}

void expectEachOnce(const Tally& t)
{
    for (size_t i = 0; i < t.done.size(); ++i)
        EXPECT_EQ(t.done[i], 1) << "item " << i;
    EXPECT_EQ(t.bare, 0);
}

}  // namespace

TEST(RenderHelpers, ARunMakesOnlyTheHelpersItAsksForAndDoesEachItemOnce)
{
    const int before = threadCount();
    ASSERT_GT(before, 0);
    // The cap (one fewer than the processors, at most 15) is told without
    // a thread made for it.
    SYSTEM_INFO si{};
    GetSystemInfo(&si);
    const LONG cap = RenderHelpers_Count(kHelperSetBlocks);
    EXPECT_LE(cap, 15);
    EXPECT_LE(cap, (LONG)si.dwNumberOfProcessors - 1);
    EXPECT_GE(cap, si.dwNumberOfProcessors > 1 ? 1 : 0);
    EXPECT_EQ(threadCount(), before);

    RenderScratch own{};
    std::vector<BYTE> conversion(0x60000);
    own.conversion = conversion.data();
    own.conversionBytes = (DWORD)conversion.size();
    // Two items: the caller and at most one helper.
    Tally two{std::vector<LONG>(2), std::vector<DWORD>(2), 2};
    RenderHelpers_Run(kHelperSetBlocks, 2, countItem, &two, &own, 1);
    expectEachOnce(two);
    EXPECT_LE(threadCount() - before, 1);

    // Many items, every helper asked: the set grows, never past its cap.
    for (int round = 0; round < 3; ++round) {
        Tally many{std::vector<LONG>(200), std::vector<DWORD>(200), 1};
        RenderHelpers_Run(kHelperSetBlocks, 200, countItem, &many, &own, 200);
        expectEachOnce(many);
        EXPECT_LE(threadCount() - before, cap);
    }
    // The other set grows on its own.
    Tally mix{std::vector<LONG>(50), std::vector<DWORD>(50), 1};
    RenderHelpers_Run(kHelperSetMix, 50, countItem, &mix, &own, 50);
    expectEachOnce(mix);
    EXPECT_LE(threadCount() - before, 2 * cap);

    // Stopped: the threads are gone and runs are done by the caller alone.
    RenderHelpers_Stop();
    EXPECT_EQ(threadCount(), before);
    EXPECT_EQ(RenderHelpers_Count(kHelperSetBlocks), 0);
    Tally alone{std::vector<LONG>(20), std::vector<DWORD>(20), 0};
    RenderHelpers_Run(kHelperSetBlocks, 20, countItem, &alone, &own, 20);
    expectEachOnce(alone);
    for (DWORD id : alone.by)
        EXPECT_EQ(id, GetCurrentThreadId());
    EXPECT_EQ(threadCount(), before);
}

// Tests of the pending-refresh word under threads: any thread ORs bits into
// the word a document designates while the UI loop exchanges it with 0,
// and no bit is lost or taken twice.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <thread>
#include <vector>
#include "talun/project.h"

namespace {

constexpr int kProducers = 4;
constexpr LONG kRounds = 20000;

struct Race {
    YQPROJECT* doc = nullptr;
    volatile LONG seen[kProducers] = {};
    std::atomic<int> lost{0};
    std::atomic<int> running{kProducers};
};

// One producer: ORs its bit, then waits until the consumer has taken it,
// so that its bit is pending at most once; a bit that never arrives was
// lost by the OR.
void produce(Race* race, int index)
{
    const DWORD bit = 1u << index;
    for (LONG round = 0; round < kRounds; ++round) {
        Project_AddRefresh(race->doc, bit);
        const DWORD deadline = GetTickCount() + 2000;
        while (race->seen[index] <= round) {
            if ((LONG)(GetTickCount() - deadline) > 0) {
                ++race->lost;
                --race->running;
                return;
            }
            SwitchToThread();
        }
    }
    --race->running;
}

}  // namespace

TEST(RefreshBits, BitsOredFromManyThreadsAreTakenOnceEach)
{
    Race race;
    race.doc = Project_Create();
    ASSERT_NE(nullptr, race.doc);
    LONG word = 0;
    race.doc->pfdwRefresh = reinterpret_cast<DWORD*>(&word);
    std::vector<std::thread> producers;
    for (int i = 0; i < kProducers; ++i)
        producers.emplace_back(produce, &race, i);
    // The UI loop's side: exchange with 0 and hand the bits on.
    while (race.running.load() > 0) {
        const DWORD bits = (DWORD)InterlockedExchange(&word, 0);
        for (int i = 0; i < kProducers; ++i)
            if (bits & (1u << i))
                InterlockedIncrement(&race.seen[i]);
    }
    for (std::thread& t : producers)
        t.join();
    EXPECT_EQ(0, race.lost.load()) << "a bit ORed while the word was exchanged was lost";
    for (int i = 0; i < kProducers; ++i)
        EXPECT_EQ(kRounds, race.seen[i]) << "producer " << i << ": a bit was lost or taken twice";
    EXPECT_EQ(0, word);
    race.doc->pfdwRefresh = &race.doc->fdwRefresh;
    Project_Destroy(race.doc);
}

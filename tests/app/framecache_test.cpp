// The frame caches and their worker thread: capacity after a commit,
// eviction order, exact and nearest lookups, stale pictures after a
// resize, synchronous waits, and stores racing a destruction.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <set>
#include <thread>
#include <vector>
#include "talun/framecache.h"
#include "talunk.h"

#include "framecachereach.h"
namespace {

// The render callback of the tests: paints the key into the first pixel
// (5:5:5, blue field) and fails for keys in the fail set.
struct Painter {
    // A plain set beside atomic counters: a key has to be inserted before the request that is
    // meant to fail, since render may read the set on the worker thread.
    std::set<LONGLONG> fail;
    std::atomic<int> calls{0};
    std::atomic<int> ready{0};
    static BOOL render(void* user, LONGLONG key, BITMAPINFOHEADER*, void* bits, DWORD)
    {
        Painter* p = static_cast<Painter*>(user);
        ++p->calls;
        // The call is counted before this check, so calls includes the failed renders.
        if (p->fail.count(key))
            return FALSE;
        // Only five bits of the key survive: 40 to 43 give 8 to 11, but keys 32 apart would paint
        // the same value.
        static_cast<WORD*>(bits)[0] = (WORD)(key & 0x1F);
        return TRUE;
    }
    static void onReady(void* user) { ++static_cast<Painter*>(user)->ready; }
};

tFRAMEREQUEST request(LONGLONG key, LONG mode = FRAMECACHE_EXACT, LONG preload = 0)
{
    tFRAMEREQUEST r{};
    r.key = key;
    r.mode = mode;
    r.preload = preload;
    return r;
}

// A 4 x 4 24-bit picture of one grey.
struct Picture {
    BITMAPINFOHEADER h{};
    // 4 pixels of 3 bytes make a 12-byte row, already a multiple of four, so the rows need no
    // padding and 4 x 12 = 48 bytes hold the picture.
    BYTE bits[48];
    explicit Picture(BYTE grey)
    {
        h.biSize = sizeof(h);
        h.biWidth = 4;
        h.biHeight = 4;
        h.biPlanes = 1;
        h.biBitCount = 24;
        memset(bits, grey, sizeof(bits));
    }
};

// Each test gets a fresh worker and calls make for its cache. Tests that compare rendered pictures
// or count render calls use settle to let the worker finish first.
class FrameCache : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(S_OK, FrameCacheThread_Start()); }
    void TearDown() override
    {
        // The cache goes before the worker stops. It is null when a test made none or has
        // destroyed it already.
        if (cache)
            FrameCache_Destroy(cache, &busy);
        FrameCacheThread_Stop();
    }
    void make(LONG capacity)
    {
        ASSERT_EQ(S_OK, FrameCache_Create(&cache, capacity));
        FrameCache_SetCallbacks(cache, Painter::render, &painter, Painter::onReady, &painter, 0);
        FrameCache_SetFrameSize(cache, SIZE{8, 6});
    }
    // Waits until the worker has emptied the queue and rendered nothing for a while.
    void settle()
    {
        // Gives up after about 2.5 s without failing; the caller's own checks then show what is
        // missing.
        for (int i = 0; i < 500 && FrameCache_GetQueuedCount(cache) > 0; ++i)
            Sleep(5);
        // An empty queue doesn't prove that the last request taken from it has been rendered,
        // hence the extra pause.
        Sleep(30);
    }
    void store(LONGLONG key, BYTE grey = 100)
    {
        Picture p(grey);
        // A failed ASSERT returns from this helper only; the calling test goes on.
        ASSERT_EQ(S_OK, FrameCache_StoreFrame(cache, &busy, key, &p.h, p.bits, nullptr, FALSE)) << key;
    }
    std::set<LONGLONG> keys()
    {
        std::set<LONGLONG> k;
        for (LONG i = 0;; ++i) {
            BOOL stale = FALSE;
            const LONGLONG key = FrameCache_GetSlotKey(cache, i, &stale);
            tFRAMECACHESTATS st{};
            FrameCache_GetStats(cache, &st);
            // The slot count ends the loop, not the key, so an out-of-range key is never inserted.
            // Being a set, the result doesn't show whether two slots hold the same key.
            if (i >= st.slots)
                break;
            k.insert(key);
        }
        return k;
    }
    LONGLONG lookup(LONGLONG key, LONG mode)
    {
        tFRAMEREQUEST r = request(key, mode);
        tFRAMESLOT* slot = nullptr;
        const HRESULT hr = FrameCache_GetFrame(cache, &r, &slot, FALSE);
        // Results other than S_OK are moved away from the small keys used here: a lookup that
        // finds nothing returns 1, which becomes -100 - 1 = -101.
        if (hr != S_OK)
            return -100 - hr;
        // The key is read while the slot is still held; once released, the slot may be reused for
        // another picture.
        const LONGLONG found = slot->key;
        EXPECT_EQ(S_OK, FrameCache_ReleaseFrame(cache, slot));
        return found;
    }

    // The cache keeps a pointer to this through its callbacks, so it has to outlive the cache.
    Painter painter;
    tFRAMECACHE* cache = nullptr;
    // Shared by the stores and the destruction. A store is accepted only while it is free, and a
    // destruction leaves it closed.
    volatile LONG busy = FRAMECACHE_FREE;
};

TEST_F(FrameCache, CommitRaisesTheCapacityAndTheWorkerRendersTheWantedKeys)
{
    make(3);
    for (LONGLONG k : {40, 41, 42, 43}) {
        tFRAMEREQUEST r = request(k);
        ASSERT_EQ(S_OK, FrameCache_AddWanted(cache, &r));
    }
    ASSERT_EQ(S_OK, FrameCache_CommitWanted(cache));
    tFRAMECACHESTATS st{};
    FrameCache_GetStats(cache, &st);
    // Read before settle: the commit itself raises the capacity, without waiting for the renders.
    EXPECT_EQ(12, st.capacity);
    settle();
    EXPECT_EQ((std::set<LONGLONG>{40, 41, 42, 43}), keys());
    for (LONGLONG k : {40, 41, 42, 43}) {
        tFRAMEREQUEST r = request(k);
        tFRAMESLOT* slot = nullptr;
        ASSERT_EQ(S_OK, FrameCache_GetFrame(cache, &r, &slot, FALSE)) << k;
        EXPECT_EQ((WORD)(k & 0x1F), static_cast<WORD*>(slot->bits)[0]) << "the picture rendered for " << k;
        EXPECT_EQ(S_OK, FrameCache_ReleaseFrame(cache, slot));
    }
    // One render per key: the exact lookups above were served from the slots.
    EXPECT_EQ(4, painter.calls.load());
    EXPECT_GE(painter.ready.load(), 1) << "the last request of the batch sends a frame-ready notice";
    // A second commit of keys already held renders nothing again.
    for (LONGLONG k : {40, 41}) {
        tFRAMEREQUEST r = request(k);
        FrameCache_AddWanted(cache, &r);
    }
    FrameCache_CommitWanted(cache);
    settle();
    EXPECT_EQ(4, painter.calls.load());
}

TEST_F(FrameCache, EvictsTheSlotFarthestFromTheFocus)
{
    make(3);
    store(10);
    store(20);
    store(30);
    const struct Case {
        LONGLONG focus, key;
        std::set<LONGLONG> after;
    } cases[] = {
        {28, 40, {40, 20, 30}},  // 10 is 18 away, 20 is 8, 30 is 2
        {12, 50, {50, 20, 30}},  // 40 is 28 away, 30 is 18, 20 is 8
        {45, 60, {50, 60, 30}},  // 20 is 25 away, 30 is 15, 50 is 5
    };
    // The cases run in order on one cache, each starting from the slots the one before left.
    for (const Case& c : cases) {
        tFRAMEREQUEST focus = request(c.focus);
        // The focus is added but not committed. A commit can raise the capacity, and with room to
        // spare the store would evict nothing.
        FrameCache_AddWanted(cache, &focus);
        store(c.key);
        EXPECT_EQ(c.after, keys()) << "focus " << c.focus;
    }
    tFRAMECACHESTATS st{};
    FrameCache_GetStats(cache, &st);
    EXPECT_EQ(3, st.capacity);
    // The first three stores create the slots and the three cases reuse one each.
    EXPECT_EQ(3, st.creations);
    EXPECT_EQ(3, st.reuses);
}

TEST_F(FrameCache, GrowsWhenEverySlotIsHeld)
{
    make(2);
    store(1);
    store(2);
    tFRAMEREQUEST a = request(1), b = request(2);
    tFRAMESLOT *sa = nullptr, *sb = nullptr;
    ASSERT_EQ(S_OK, FrameCache_GetFrame(cache, &a, &sa, FALSE));
    ASSERT_EQ(S_OK, FrameCache_GetFrame(cache, &b, &sb, FALSE));
    // Both slots are held, so neither may be evicted and the capacity has to go from 2 to 3.
    store(3);
    tFRAMECACHESTATS st{};
    FrameCache_GetStats(cache, &st);
    EXPECT_EQ(3, st.capacity);
    EXPECT_EQ(3, st.slots);
    EXPECT_EQ((std::set<LONGLONG>{1, 2, 3}), keys());
    EXPECT_EQ(S_OK, FrameCache_ReleaseFrame(cache, sa));
    EXPECT_EQ(S_OK, FrameCache_ReleaseFrame(cache, sb));
    EXPECT_EQ(E_INVALIDARG, FrameCache_ReleaseFrame(cache, sb)) << "a slot released twice";
}

TEST_F(FrameCache, NearestLookupModes)
{
    make(4);
    store(10);
    store(20);
    struct Case {
        LONGLONG key;
        LONG mode;
        // For key 15 both slots are 5 away and the earlier one, 10, is expected. Key 5 has no
        // earlier slot, so BEFORE falls back to 10.
        LONGLONG want;
    } cases[] = {
        {15, FRAMECACHE_BEFORE, 10}, {15, FRAMECACHE_AFTER, 20}, {15, FRAMECACHE_NEAREST, 10},
        {18, FRAMECACHE_NEAREST, 20}, {25, FRAMECACHE_AFTER, 20},  // no later slot: the nearest either way
        {5, FRAMECACHE_BEFORE, 10},   {20, FRAMECACHE_EXACT, 20},  {15, FRAMECACHE_EXACT, -101},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.want, lookup(c.key, c.mode)) << c.key << " mode " << c.mode;
}

TEST_F(FrameCache, AResizeKeepsScaledStalePictures)
{
    make(1);
    store(7, 200);
    FrameCache_SetFrameSize(cache, SIZE{16, 12});
    SIZE size{};
    FrameCache_GetFrameSize(cache, &size);
    EXPECT_EQ(16, size.cx);
    BOOL stale = FALSE;
    EXPECT_EQ(7, FrameCache_GetSlotKey(cache, 0, &stale));
    EXPECT_TRUE(stale);
    EXPECT_EQ(-101, lookup(7, FRAMECACHE_EXACT)) << "an exact lookup ignores a stale picture";
    tFRAMEREQUEST r = request(7, FRAMECACHE_NEAREST);
    tFRAMESLOT* slot = nullptr;
    ASSERT_EQ(S_OK, FrameCache_GetFrame(cache, &r, &slot, FALSE)) << "a nearest lookup takes it";
    EXPECT_EQ(16, slot->dib->biWidth);
    const WORD px = static_cast<WORD*>(slot->bits)[0];
    // 200 >> 3 is 25 in a five-bit field; the tolerance of 1 allows for rounding in the scaling.
    EXPECT_NEAR(200 >> 3, px & 0x1F, 1) << "the old picture, scaled";
    FrameCache_ReleaseFrame(cache, slot);
    // A store takes the stale slot first.
    store(8);
    EXPECT_EQ((std::set<LONGLONG>{8}), keys());
}

TEST_F(FrameCache, StoringAKeyHeldAlreadyLeavesItsPicture)
{
    make(4);
    store(5, 40);
    Picture other(250);
    // The store reports S_OK although it changes nothing. The greys tell the pictures apart: 40 >>
    // 3 is 5, 250 >> 3 would be 31.
    EXPECT_EQ(S_OK, FrameCache_StoreFrame(cache, &busy, 5, &other.h, other.bits, nullptr, FALSE));
    tFRAMEREQUEST r = request(5);
    tFRAMESLOT* slot = nullptr;
    ASSERT_EQ(S_OK, FrameCache_GetFrame(cache, &r, &slot, FALSE));
    EXPECT_EQ(40 >> 3, static_cast<WORD*>(slot->bits)[0] & 0x1F);
    FrameCache_ReleaseFrame(cache, slot);
    // A closed or busy word refuses the store.
    for (LONG word : {FRAMECACHE_CLOSED, FRAMECACHE_STORING}) {
        busy = word;
        EXPECT_EQ(1, FrameCache_StoreFrame(cache, &busy, 6, &other.h, other.bits, nullptr, FALSE));
        EXPECT_EQ(word, busy) << "the word keeps its value";
    }
    // Freed first, so that the next refusal comes from the null cache and not from the word.
    busy = FRAMECACHE_FREE;
    EXPECT_EQ(1, FrameCache_StoreFrame(nullptr, &busy, 6, &other.h, other.bits, nullptr, FALSE));
    EXPECT_EQ(FRAMECACHE_FREE, busy);
}

TEST_F(FrameCache, AWaitEndsWithThePictureOrWithTheFailedRender)
{
    make(4);
    tFRAMEREQUEST r = request(9);
    tFRAMESLOT* slot = nullptr;
    // Nothing stored or committed key 9; the waiting lookup itself gets it rendered.
    ASSERT_EQ(S_OK, FrameCache_GetFrame(cache, &r, &slot, TRUE));
    EXPECT_EQ(9, slot->key);
    FrameCache_ReleaseFrame(cache, slot);
    painter.fail.insert(13);
    r = request(13);
    const DWORD start = GetTickCount();
    EXPECT_EQ(1, FrameCache_GetFrame(cache, &r, &slot, TRUE));
    // The unsigned difference stays right even if the tick count wraps in between.
    EXPECT_LT(GetTickCount() - start, 2000u) << "the failed render ends the wait";
    // slot still held the pointer from the lookup of key 9, so the failed lookup must have cleared
    // it.
    EXPECT_EQ(nullptr, slot);
}

TEST_F(FrameCache, StoresRacingADestructionStayConsistent)
{
    for (int round = 0; round < 20; ++round) {
        make(6);
        // The threads use this copy because the fixture's pointer is set to null while they may
        // still be running.
        tFRAMECACHE* const c = cache;
        std::atomic<bool> go{false};
        std::atomic<int> stored{0}, refused{0}, other{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&, t] {
                Picture p((BYTE)(t * 40));
                while (!go)
                    Sleep(0);
                for (LONGLONG k = 0;; ++k) {
                    // Each thread has its own keys: thread 1 stores 1, 5, 9 and so on. All four
                    // share one busy word, so a refusal is normal even before the destruction.
                    const HRESULT hr = FrameCache_StoreFrame(c, &busy, k * 4 + t, &p.h, p.bits, nullptr, FALSE);
                    if (hr == S_OK)
                        ++stored;
                    else if (hr == 1)
                        ++refused;
                    else
                        ++other;
                    // Closed for good: the destruction has begun.
                    if (busy == FRAMECACHE_CLOSED)
                        return;
                }
            });
        // The worker serves the same cache meanwhile.
        for (LONGLONG k = 0; k < 6; ++k) {
            tFRAMEREQUEST r = request(1000 + k);
            FrameCache_AddWanted(cache, &r);
        }
        FrameCache_CommitWanted(cache);
        go = true;
        // Sleeps of 0 to 4 ms let the destruction start at different points of the stores.
        Sleep(round % 5);
        // This has to come before the joins: the threads leave their loops only when they see the
        // closed word.
        FrameCache_Destroy(cache, &busy);
        cache = nullptr;
        for (std::thread& th : threads)
            th.join();
        EXPECT_EQ(FRAMECACHE_CLOSED, busy);
        // How many stores succeed or are refused depends on timing; only a third kind of result is
        // an error.
        EXPECT_EQ(0, other.load());
        // Freed for the next round only after the joins. A thread still running would miss the
        // closed word and go on storing into the destroyed cache.
        busy = FRAMECACHE_FREE;
    }
}

}  // namespace

// projectlock_test.cpp - the document's reader/writer lock between threads.
#include <gtest/gtest.h>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>
#include "talun/project.h"
#include "projectreach.h"

namespace {

// Waits up to ms for the condition.
template <typename F> bool waitUntil(F cond, int ms = 10000)
{
    // Adds up the sleeps, not the clock, so the real wait can last longer than ms.
    for (int waited = 0; waited < ms; waited += 5) {
        if (cond())
            return true;
        Sleep(5);
    }
    // One last look, for a condition that came true during the final sleep.
    return cond();
}

// A thread that takes the lock, holds it until released, and unlocks.
struct Holder {
    YQPROJECT* doc;
    BOOL exclusive;
    std::atomic<int> state{0};  // 0 waiting, 1 holds, 2 done
    std::atomic<bool> release{false};
    HRESULT result = E_PENDING;
    // Started in the constructor's body, when the flags above are already initialised. The thread
    // keeps the holder's address, so a holder must not move; the tests that need many keep them
    // behind unique_ptr.
    std::thread thread;

    Holder(YQPROJECT* d, BOOL ex) : doc(d), exclusive(ex)
    {
        thread = std::thread([this] {
            // The result is stored before state becomes 1, so a test that has seen state 1 may
            // read it. State 1 also follows a failed lock, hence the separate check of the result.
            result = Project_Lock(doc, exclusive);
            state = 1;
            while (SUCCEEDED(result) && !release)
                Sleep(2);
            if (SUCCEEDED(result))
                Project_Unlock(doc, exclusive);
            state = 2;
        });
    }
    // Can be called again, as the destructor does after a test's own call. It blocks while the
    // thread is still waiting for the lock, so whoever stands in its way must let go first.
    void finish()
    {
        release = true;
        if (thread.joinable())
            thread.join();
    }
    ~Holder() { finish(); }
};

// The main test thread counts as lock-free for the document and its shared lock takes no slot, so
// readers must run on threads of their own to be counted.
class ProjectLock : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc = Project_Create();
        ASSERT_NE(doc, nullptr);
    }
    void TearDown() override { Project_Destroy(doc); }
    YQPROJECT* doc = nullptr;
};

TEST_F(ProjectLock, SeventeenthReaderWaitsForAFreeSlot)
{
    std::vector<std::unique_ptr<Holder>> readers;
    for (int i = 0; i < 16; ++i)
        readers.emplace_back(new Holder(doc, FALSE));
    // All sixteen must hold before the next one starts, or it could take a slot meant for one of
    // them.
    for (auto& r : readers)
        ASSERT_TRUE(waitUntil([&] { return r->state == 1; }));
    EXPECT_EQ(doc->cSharedHolders, 16);

    Holder seventeenth(doc, FALSE);
    Sleep(300);
    EXPECT_EQ(seventeenth.state, 0) << "a seventeenth reader got in while 16 slots are taken";
    // Frees a slot in the middle, so the waiting reader has to find a gap and not just the end of
    // the table.
    readers[5]->finish();
    ASSERT_TRUE(waitUntil([&] { return seventeenth.state == 1; }));
    EXPECT_EQ(seventeenth.result, S_OK);
    seventeenth.finish();
    // Destroying the holders joins their threads, so all unlocks are done before the counts are
    // read.
    readers.clear();
    EXPECT_EQ(doc->cSharedHolders, 0);
    for (auto& slot : doc->aSharedSlots) {
        EXPECT_EQ(slot.idThread, 0u);
        EXPECT_EQ(slot.cCount, 0);
    }
}

TEST_F(ProjectLock, ReaderThatGivesUpReportsFailureAndItsUnlockChangesNothing)
{
    std::vector<std::unique_ptr<Holder>> readers;
    for (int i = 0; i < 16; ++i)
        readers.emplace_back(new Holder(doc, FALSE));
    for (auto& r : readers)
        ASSERT_TRUE(waitUntil([&] { return r->state == 1; }));
    // Shortened only once the sixteen readers are in, so that the late reader gives up quickly and
    // the others are not hurried.
    doc->cLockRetries = 3;
    doc->msLockSleep = 1;
    HRESULT hr = S_OK, unlock = S_OK;
    std::thread late([&] {
        hr = Project_Lock(doc, FALSE);
        unlock = Project_Unlock(doc, FALSE);  // a caller that ignored the failure
    });
    late.join();
    EXPECT_EQ(hr, YQ_E_CANCELLED);
    EXPECT_EQ(unlock, S_FALSE);
    EXPECT_EQ(doc->cSharedHolders, 16) << "an unlock without a hold took a real reader's count";
}

TEST_F(ProjectLock, HeldReaderNestsWhileWriterWaitsNewReaderDoesNot)
{
    // Passes the turns between the two threads: 1 the reader holds, 2 the writer is waiting, 3 the
    // nested lock has returned, 4 the reader may leave.
    std::atomic<int> step{0};
    HRESULT nested = E_PENDING;
    std::thread reader([&] {
        Project_Lock(doc, FALSE);
        step = 1;
        while (step < 2)
            Sleep(2);
        // Must be granted at once. If it queued behind the writer, which itself waits for this
        // reader, neither could go on.
        nested = Project_Lock(doc, FALSE);  // the writer waits meanwhile
        step = 3;
        while (step < 4)
            Sleep(2);
        Project_Unlock(doc, FALSE);
        Project_Unlock(doc, FALSE);
    });
    ASSERT_TRUE(waitUntil([&] { return step == 1; }));
    Holder writer(doc, TRUE);
    // The exclusive count rises to 1 while the writer is still waiting, which is how the test
    // knows that it has arrived.
    ASSERT_TRUE(waitUntil([&] { return doc->cExclusive == 1; }));
    Sleep(50);
    EXPECT_EQ(writer.state, 0) << "the writer entered while a reader holds the lock";

    step = 2;
    ASSERT_TRUE(waitUntil([&] { return step == 3; }));
    EXPECT_EQ(nested, S_OK);

    // A thread that holds nothing is kept out while the writer waits.
    doc->cLockRetries = 5;
    doc->msLockSleep = 1;
    HRESULT fresh = S_OK;
    std::thread newcomer([&] { fresh = Project_Lock(doc, FALSE); });
    newcomer.join();
    EXPECT_EQ(fresh, YQ_E_CANCELLED);
    EXPECT_EQ(writer.state, 0);

    step = 4;
    // The reader unlocks twice, once for each lock, and only then can the writer get in.
    reader.join();
    ASSERT_TRUE(waitUntil([&] { return writer.state == 1; }));
    writer.finish();
    EXPECT_EQ(doc->cExclusive, 0);
    EXPECT_EQ(doc->idExclusiveOwner, 0u);
}

TEST_F(ProjectLock, WriterWaitsForTheLastReader)
{
    Holder a(doc, FALSE), b(doc, FALSE);
    ASSERT_TRUE(waitUntil([&] { return a.state == 1 && b.state == 1; }));
    // The writer starts after both readers hold, so it has to outwait each of them in turn.
    Holder writer(doc, TRUE);
    Sleep(100);
    EXPECT_EQ(writer.state, 0);
    a.finish();
    Sleep(100);
    EXPECT_EQ(writer.state, 0) << "the writer entered while one reader still holds the lock";
    b.finish();
    ASSERT_TRUE(waitUntil([&] { return writer.state == 1; }));
    EXPECT_EQ(doc->cSharedHolders, 0);
}

TEST_F(ProjectLock, WritersTakeTurns)
{
    Holder first(doc, TRUE);
    ASSERT_TRUE(waitUntil([&] { return first.state == 1; }));
    Holder second(doc, TRUE);
    Sleep(100);
    EXPECT_EQ(second.state, 0) << "two threads hold the exclusive lock at once";
    first.finish();
    ASSERT_TRUE(waitUntil([&] { return second.state == 1; }));
}

TEST_F(ProjectLock, WritersExcludeEachOtherUnderLoad)
{
    volatile LONG inside = 0;
    LONG overlaps = 0, total = 0;
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w)
        writers.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                Project_Lock(doc, TRUE);
                // With the nested lock, the first unlock below must leave the lock held.
                Project_Lock(doc, TRUE);  // nested
                // A result other than 1 means that another writer is inside at the same moment.
                if (InterlockedIncrement(&inside) != 1)
                    InterlockedIncrement(&overlaps);
                // A plain increment: if two writers overlapped, updates could be lost and the sum
                // fall short of 4 x 2000 = 8000.
                ++total;  // guarded by the lock alone
                if (i % 8 == 0)
                    SwitchToThread();  // let the other writers press on the lock
                // Must come before the unlocks, or the next writer could enter and count this one
                // as an overlap.
                InterlockedDecrement(&inside);
                Project_Unlock(doc, TRUE);
                Project_Unlock(doc, TRUE);
            }
        });
    for (auto& t : writers)
        t.join();
    EXPECT_EQ(overlaps, 0);
    EXPECT_EQ(total, 8000);
    EXPECT_EQ(doc->cExclusive, 0);
    EXPECT_EQ(doc->idExclusiveOwner, 0u);
}

TEST_F(ProjectLock, LockFreeThreadAndStrayUnlocksChangeNothing)
{
    ASSERT_TRUE(Project_IsLockFreeThread(doc));
    // A plain copy of the record, used only to show that the shared lock of a lock-free thread
    // leaves the slots untouched.
    YQPROJECT before = *doc;
    EXPECT_EQ(Project_Lock(doc, FALSE), S_OK);
    EXPECT_EQ(memcmp(doc->aSharedSlots, before.aSharedSlots, sizeof(doc->aSharedSlots)), 0);
    EXPECT_EQ(doc->cSharedHolders, 0);
    EXPECT_EQ(Project_Unlock(doc, FALSE), S_OK);
    EXPECT_EQ(doc->cSharedHolders, 0);

    // An exclusive unlock without a lock leaves the count at 0.
    Project_Unlock(doc, TRUE);
    EXPECT_EQ(doc->cExclusive, 0);
    // Nested exclusive acquisitions count.
    Project_Lock(doc, TRUE);
    Project_Lock(doc, TRUE);
    EXPECT_EQ(doc->cExclusive, 2);
    // The writer may read under its own shared lock from another code path.
    std::thread other([&] { EXPECT_FALSE(Project_IsLockFreeThread(doc)); });
    other.join();
    Project_Unlock(doc, TRUE);
    Project_Unlock(doc, TRUE);
    EXPECT_EQ(doc->cExclusive, 0);
    EXPECT_EQ(doc->idExclusiveOwner, 0u);

    // Null documents are ignored.
    EXPECT_EQ(Project_Lock(nullptr, TRUE), S_OK);
    EXPECT_EQ(Project_Unlock(nullptr, FALSE), S_OK);
}

TEST_F(ProjectLock, WriterOnAnotherThreadReadsUnderItsOwnLock)
{
    HRESULT shared = E_PENDING;
    // Runs on its own thread because the main one is lock-free and would not show how a real
    // exclusive owner is treated. The shared request must not wait for the owner's own exclusive
    // lock, and both counts must be back at 0 afterwards.
    std::thread editor([&] {
        Project_Lock(doc, TRUE);
        shared = Project_Lock(doc, FALSE);
        if (SUCCEEDED(shared))
            Project_Unlock(doc, FALSE);
        Project_Unlock(doc, TRUE);
    });
    editor.join();
    EXPECT_EQ(shared, S_OK);
    EXPECT_EQ(doc->cSharedHolders, 0);
    EXPECT_EQ(doc->cExclusive, 0);
}

}  // namespace

#include <gtest/gtest.h>
#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

#include "talunk.h"

namespace {

struct Job {
    tYQQELM link;  // first, as the queue expects
    int id;
    int producer;
};

Job* asJob(tYQQELM* e) { return reinterpret_cast<Job*>(e); }

std::string order(tYQQHEAD* q)
{
    std::string s;
    for (tYQQELM* e = q->first; e != reinterpret_cast<tYQQELM*>(q); e = e->next)
        s += char('A' + asJob(e)->id);
    return s;
}

bool signalled(tYQQHEAD* q) { return WaitForSingleObject(q->event, 0) == WAIT_OBJECT_0; }

class KernelQueue : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(YqQueueInitialize(&q));
        for (int i = 0; i < 8; ++i)
            jobs[i].id = i;
    }
    void TearDown() override { YqQueueDelete(&q); }

    tYQQHEAD q = {};
    Job jobs[8] = {};
};

BOOL WINAPI idIs(tYQQELM* e, LONG_PTR user) { return asJob(e)->id == int(user); }
BOOL WINAPI idAtLeast(tYQQELM* e, LONG_PTR user) { return asJob(e)->id >= int(user); }

}  // namespace

TEST_F(KernelQueue, OrderAtBothEnds)
{
    EXPECT_EQ(q.first, reinterpret_cast<tYQQELM*>(&q));
    EXPECT_EQ(q.last, reinterpret_cast<tYQQELM*>(&q));
    YqQueueInsert(&q, &jobs[1].link);
    YqQueueInsert(&q, &jobs[2].link);
    YqQueueInsertHead(&q, &jobs[0].link);
    YqQueueInsert(&q, &jobs[3].link);
    EXPECT_EQ(order(&q), "ABCD");
    EXPECT_EQ(q.last, &jobs[3].link);
    EXPECT_EQ(jobs[3].link.next, reinterpret_cast<tYQQELM*>(&q));  // the ring closes through the head
    EXPECT_EQ(jobs[0].link.prev, reinterpret_cast<tYQQELM*>(&q));

    EXPECT_EQ(YqQueueRemove(&q, 0), &jobs[0].link);
    EXPECT_EQ(jobs[0].link.next, nullptr);
    EXPECT_EQ(jobs[0].link.prev, nullptr);
    EXPECT_EQ(YqQueueRemoveTail(&q, 0), &jobs[3].link);
    EXPECT_EQ(order(&q), "BC");
    EXPECT_EQ(YqQueueRemoveTail(&q, 0), &jobs[2].link);
    EXPECT_EQ(YqQueueRemove(&q, 0), &jobs[1].link);
    EXPECT_EQ(YqQueueRemove(&q, 0), nullptr);
    EXPECT_EQ(YqQueueRemoveTail(&q, 0), nullptr);
    EXPECT_EQ(order(&q), "");
}

TEST_F(KernelQueue, EventFollowsTheContents)
{
    EXPECT_FALSE(signalled(&q));
    YqQueueInsert(&q, &jobs[0].link);
    EXPECT_TRUE(signalled(&q));
    YqQueueInsertHead(&q, &jobs[1].link);
    EXPECT_EQ(YqQueueRemove(&q, 0), &jobs[1].link);
    EXPECT_TRUE(signalled(&q));  // one left
    EXPECT_EQ(YqQueueRemove(&q, 0), &jobs[0].link);
    EXPECT_FALSE(signalled(&q));

    YqQueueInsertHead(&q, &jobs[2].link);
    EXPECT_TRUE(signalled(&q));
    EXPECT_EQ(YqQueueFindAndRemove(&q, idIs, 2), &jobs[2].link);
    EXPECT_FALSE(signalled(&q));
    EXPECT_FALSE(YqQueueWait(&q, 0));

    // An empty queue with a time-out waits that long, then gives nothing.
    DWORD t0 = GetTickCount();
    EXPECT_EQ(YqQueueRemove(&q, 100), nullptr);
    EXPECT_GE(GetTickCount() - t0, 80u);
    t0 = GetTickCount();
    EXPECT_EQ(YqQueueRemove(&q, 0), nullptr);
    EXPECT_FALSE(YqQueueWait(&q, 60));
    EXPECT_LT(GetTickCount() - t0, 1000u);
}

TEST_F(KernelQueue, FlushWakesWaitersAndLeavesElements)
{
    YqQueueInsert(&q, &jobs[0].link);
    YqQueueInsert(&q, &jobs[1].link);
    tYQQELM before = jobs[0].link;
    YqQueueFlush(&q);
    EXPECT_EQ(order(&q), "");
    EXPECT_EQ(jobs[0].link.next, before.next);  // links left as they were
    EXPECT_FALSE(IsInYqQueue(&q, &jobs[0].link));
    EXPECT_TRUE(signalled(&q));
    DWORD t0 = GetTickCount();
    EXPECT_FALSE(YqQueueWait(&q, 5000));
    EXPECT_EQ(YqQueueRemove(&q, 5000), nullptr);
    EXPECT_LT(GetTickCount() - t0, 1000u);
    // The next removal that empties the queue resets the event.
    YqQueueInsert(&q, &jobs[2].link);
    EXPECT_EQ(YqQueueRemove(&q, 0), &jobs[2].link);
    EXPECT_FALSE(signalled(&q));
}

TEST_F(KernelQueue, FindAndRemoveFromEitherEnd)
{
    for (int i = 0; i < 6; ++i)
        YqQueueInsert(&q, &jobs[i].link);
    EXPECT_EQ(YqQueueFindAndRemove(&q, idAtLeast, 3), &jobs[3].link);
    EXPECT_EQ(YqQueueFindAndRemoveRev(&q, idAtLeast, 1), &jobs[5].link);
    EXPECT_EQ(YqQueueFindAndRemove(&q, idIs, 7), nullptr);
    EXPECT_EQ(YqQueueFindAndRemoveRev(&q, idIs, 3), nullptr);
    EXPECT_EQ(YqQueueFindAndRemove(&q, nullptr, 0), nullptr);
    EXPECT_EQ(order(&q), "ABCE");
    EXPECT_EQ(jobs[3].link.next, nullptr);
    EXPECT_FALSE(IsInYqQueue(&q, &jobs[3].link));
    EXPECT_TRUE(IsInYqQueue(&q, &jobs[4].link));
    EXPECT_FALSE(IsInYqQueue(&q, &jobs[7].link));

    // An element of another queue is not in this one.
    tYQQHEAD other = {};
    ASSERT_TRUE(YqQueueInitialize(&other));
    YqQueueInsert(&other, &jobs[7].link);
    EXPECT_FALSE(IsInYqQueue(&q, &jobs[7].link));
    EXPECT_TRUE(IsInYqQueue(&other, &jobs[7].link));
    YqQueueDelete(&other);
}

TEST_F(KernelQueue, MoveToEitherEnd)
{
    for (int i = 0; i < 4; ++i)
        YqQueueInsert(&q, &jobs[i].link);
    EXPECT_FALSE(YqQueueMoveToTail(&q, &jobs[3].link));
    EXPECT_FALSE(YqQueueMoveToHead(&q, &jobs[0].link));
    EXPECT_FALSE(YqQueueMoveToTail(&q, &jobs[6].link));
    EXPECT_FALSE(YqQueueMoveToHead(&q, &jobs[6].link));
    EXPECT_EQ(order(&q), "ABCD");
    EXPECT_TRUE(YqQueueMoveToTail(&q, &jobs[1].link));
    EXPECT_EQ(order(&q), "ACDB");
    EXPECT_TRUE(YqQueueMoveToHead(&q, &jobs[3].link));
    EXPECT_EQ(order(&q), "DACB");
    EXPECT_EQ(q.last, &jobs[1].link);
    EXPECT_EQ(jobs[1].link.next, reinterpret_cast<tYQQELM*>(&q));
    EXPECT_EQ(jobs[3].link.prev, reinterpret_cast<tYQQELM*>(&q));
    EXPECT_TRUE(signalled(&q));
}

TEST_F(KernelQueue, InitialiseAgainEmptiesAndDeleteRetires)
{
    YqQueueInsert(&q, &jobs[0].link);
    HANDLE ev = q.event;
    EXPECT_TRUE(YqQueueInitialize(&q));
    EXPECT_EQ(q.event, ev);  // the same event and lock
    EXPECT_EQ(order(&q), "");

    YqQueueDelete(&q);
    EXPECT_EQ(q.event, nullptr);
    YqQueueDelete(&q);  // a second delete does nothing
    EXPECT_EQ(YqQueueRemove(&q, 1000), nullptr);
    EXPECT_FALSE(YqQueueWait(&q, 1000));

    EXPECT_TRUE(YqQueueInitialize(&q));
    YqQueueInsert(&q, &jobs[1].link);
    EXPECT_EQ(YqQueueRemove(&q, 0), &jobs[1].link);
}

namespace {

struct Waiter {
    tYQQHEAD* q;
    bool tail;
    tYQQELM* got;
    HANDLE started;
};

DWORD WINAPI waitForever(LPVOID arg)
{
    Waiter* w = static_cast<Waiter*>(arg);
    SetEvent(w->started);
    w->got = w->tail ? YqQueueRemoveTail(w->q, INFINITE) : YqQueueRemove(w->q, INFINITE);
    return 0;
}

}  // namespace

TEST_F(KernelQueue, DeleteWakesEveryWaiter)
{
    Waiter w[3];
    HANDLE threads[3];
    for (int i = 0; i < 3; ++i) {
        w[i] = {&q, i == 1, reinterpret_cast<tYQQELM*>(1), CreateEventA(nullptr, TRUE, FALSE, nullptr)};
        threads[i] = CreateThread(nullptr, 0, waitForever, &w[i], 0, nullptr);
        WaitForSingleObject(w[i].started, INFINITE);
    }
    Sleep(100);  // let them block on the event
    EXPECT_EQ(WaitForMultipleObjects(3, threads, FALSE, 0), DWORD(WAIT_TIMEOUT));
    YqQueueDelete(&q);
    EXPECT_EQ(WaitForMultipleObjects(3, threads, TRUE, 5000), DWORD(WAIT_OBJECT_0));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w[i].got, nullptr);
        CloseHandle(threads[i]);
        CloseHandle(w[i].started);
    }
}

TEST_F(KernelQueue, WaiterWakesWhenAnElementArrives)
{
    Waiter w = {&q, false, nullptr, CreateEventA(nullptr, TRUE, FALSE, nullptr)};
    HANDLE t = CreateThread(nullptr, 0, waitForever, &w, 0, nullptr);
    WaitForSingleObject(w.started, INFINITE);
    Sleep(50);
    EXPECT_EQ(WaitForSingleObject(t, 0), DWORD(WAIT_TIMEOUT));
    YqQueueInsert(&q, &jobs[4].link);
    EXPECT_EQ(WaitForSingleObject(t, 5000), DWORD(WAIT_OBJECT_0));
    EXPECT_EQ(w.got, &jobs[4].link);
    EXPECT_FALSE(signalled(&q));
    CloseHandle(t);
    CloseHandle(w.started);
}

namespace {

constexpr int kProducers = 3;
constexpr int kPerProducer = 3000;

struct Traffic {
    tYQQHEAD* q;
    std::vector<Job>* jobs;
    int producer;
    std::vector<int>* received;  // per consumer: job ids in order of arrival
};

DWORD WINAPI produce(LPVOID arg)
{
    Traffic* t = static_cast<Traffic*>(arg);
    for (int i = 0; i < kPerProducer; ++i) {
        YqQueueInsert(t->q, &(*t->jobs)[size_t(t->producer) * kPerProducer + i].link);
        if (i % 256 == 0)
            Sleep(1);
    }
    return 0;
}

DWORD WINAPI consume(LPVOID arg)
{
    Traffic* t = static_cast<Traffic*>(arg);
    for (;;) {
        tYQQELM* e = YqQueueRemove(t->q, INFINITE);
        if (!e)
            continue;  // woken by another consumer's catch
        Job* j = asJob(e);
        if (j->id < 0)
            return 0;  // stop mark
        t->received->push_back(j->id);
    }
}

}  // namespace

TEST_F(KernelQueue, ProducersAndConsumersAcrossThreads)
{
    std::vector<Job> work(size_t(kProducers) * kPerProducer);
    for (size_t i = 0; i < work.size(); ++i)
        work[i] = {{nullptr, nullptr}, int(i), int(i / kPerProducer)};
    const int consumers = 4;
    std::vector<std::vector<int>> received(consumers);
    std::vector<Traffic> traffic;
    for (int p = 0; p < kProducers; ++p)
        traffic.push_back({&q, &work, p, nullptr});
    for (int c = 0; c < consumers; ++c)
        traffic.push_back({&q, &work, -1, &received[c]});
    std::vector<HANDLE> producers, consumerThreads;
    for (int c = 0; c < consumers; ++c)
        consumerThreads.push_back(CreateThread(nullptr, 0, consume, &traffic[kProducers + c], 0, nullptr));
    for (int p = 0; p < kProducers; ++p)
        producers.push_back(CreateThread(nullptr, 0, produce, &traffic[p], 0, nullptr));
    ASSERT_EQ(WaitForMultipleObjects(DWORD(producers.size()), producers.data(), TRUE, 60000),
              DWORD(WAIT_OBJECT_0));
    std::vector<Job> stops(consumers);
    for (Job& s : stops) {
        s.id = -1;
        YqQueueInsert(&q, &s.link);
    }
    ASSERT_EQ(WaitForMultipleObjects(DWORD(consumerThreads.size()), consumerThreads.data(), TRUE, 60000),
              DWORD(WAIT_OBJECT_0));
    for (HANDLE h : producers)
        CloseHandle(h);
    for (HANDLE h : consumerThreads)
        CloseHandle(h);

    // Every job arrived exactly once, and each consumer saw each producer's
    // jobs in the order they were queued.
    std::vector<int> seen(work.size(), 0);
    for (const std::vector<int>& r : received) {
        std::vector<int> lastOf(kProducers, -1);
        for (int id : r) {
            ++seen[size_t(id)];
            int p = id / kPerProducer;
            EXPECT_GT(id, lastOf[p]);
            lastOf[p] = id;
        }
    }
    for (size_t i = 0; i < seen.size(); ++i)
        ASSERT_EQ(seen[i], 1) << "job " << i;
    EXPECT_EQ(order(&q), "");
    EXPECT_FALSE(signalled(&q));
}

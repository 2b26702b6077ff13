#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "platform/runtime/blocking_pool.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"
#include "tests/support/qt_app.h"

namespace {

std::string osThreadName() {
    char name[32] = {};
    prctl(PR_GET_NAME, name);
    return name;
}

class Dispatch : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp();
    }
    void SetUp() override { resetQuitForTesting(); }
};

TEST_F(Dispatch, SerialQueueRunsInOrderOnOneNamedThread) {
    SerialQueue q("telvin.test");
    std::vector<int> order;
    std::set<QThread*> threads;
    std::string name;
    for (int i = 0; i < 200; ++i)
        q.async([&, i] {
            order.push_back(i);
            threads.insert(QThread::currentThread());
            if (i == 0) name = osThreadName();
        });
    q.drain();
    ASSERT_EQ(order.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(order[i], i);
    EXPECT_EQ(threads.size(), 1u);
    EXPECT_EQ(name, "telvin.test");
    EXPECT_EQ(q.sync([] { return 42; }), 42);
}

TEST_F(Dispatch, DestroyingASerialQueueRunsWhatWasQueued) {
    std::atomic<int> ran{0};
    {
        SerialQueue q("drain");
        for (int i = 0; i < 50; ++i) q.async([&] { ++ran; });
    }
    EXPECT_EQ(ran.load(), 50);
}

TEST_F(Dispatch, DestroyingASerialQueueWaitsForAnItemBeingHandedOver) {
    // Here this thread plays the timer thread: it found the queue alive and holds the
    // token while it hands an item over.
    auto* q = new SerialQueue("handover");
    std::weak_ptr<void> token = q->aliveToken();
    auto held = token.lock();
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        delete q;
        destroyed = true;
    });
    // Marked dead: only this thread's hold is left.
    while (token.use_count() > 1) std::this_thread::yield();
    // Room for a destructor that does not wait to run to its end.
    for (int i = 0; i < 200 && !destroyed.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const bool endedDuringHandOver = destroyed.load();
    std::atomic<bool> ran{false};
    if (!endedDuringHandOver) q->async([&] { ran = true; });
    held.reset();
    destroyer.join();
    EXPECT_FALSE(endedDuringHandOver);
    EXPECT_TRUE(ran.load());
}

TEST_F(Dispatch, MainSyncReturnsValueFromWorkerAndRefusesAfterQuit) {
    std::optional<std::optional<int>> got;
    std::thread worker([&] { got = mainQueue().sync([] { return QThread::currentThread() == qApp->thread() ? 7 : -1; }); });
    while (!got) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker.join();
    ASSERT_TRUE(got->has_value());
    EXPECT_EQ(**got, 7);

    // A worker blocked in sync while quit begins is released without running its block.
    std::atomic<bool> ran{false};
    std::optional<std::optional<bool>> refused;
    std::thread blocked([&] { refused = mainQueue().sync([&] { ran = true; }); });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));  // the main thread is not serving events
    beginQuit();
    blocked.join();
    ASSERT_TRUE(refused.has_value());
    EXPECT_FALSE(refused->has_value());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.load());

    // And from then on it refuses at once.
    std::optional<int> after;
    std::thread late([&] { after = mainQueue().sync([] { return 1; }); });
    late.join();
    EXPECT_FALSE(after.has_value());
}

TEST_F(Dispatch, MainSyncGivesUpWhenItsOwnerGoes) {
    // The main thread is busy (as in an owner's destructor draining its queue): the
    // worker's hop must give up when the owner says so, without running its block.
    std::atomic<bool> giveUp{false};
    std::atomic<bool> ran{false};
    std::optional<std::optional<int>> got;
    std::thread worker([&] { got = mainQueue().sync([&] { ran = true; return 1; }, &giveUp); });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    giveUp = true;
    worker.join();
    ASSERT_TRUE(got.has_value());
    EXPECT_FALSE(got->has_value());
    QCoreApplication::processEvents();
    EXPECT_FALSE(ran.load());
    EXPECT_FALSE(quitBegun());
}

TEST_F(Dispatch, CancelledWorkItemNeverRuns) {
    SerialQueue q("cancel");
    std::atomic<bool> ran{false};
    auto item = std::make_shared<WorkItem>([&] { ran = true; });
    q.async([] { std::this_thread::sleep_for(std::chrono::milliseconds(20)); });
    q.async(item);
    item->cancel();
    q.drain();
    EXPECT_FALSE(ran.load());

    ManualClock clock;
    auto delayed = after(5, q, [&] { ran = true; }, clock);
    delayed->cancel();
    clock.advance(10);
    EXPECT_FALSE(ran.load());
}

TEST_F(Dispatch, NestedConcurrentPerformCompletesInTwoThreadArena) {
    setConcurrency(2);
    EXPECT_EQ(concurrency(), 2);
    std::atomic<int> leaves{0};
    concurrentPerform(10, [&](size_t) {
        concurrentPerform(10, [&](size_t) {
            concurrentPerform(10, [&](size_t) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                ++leaves;
            });
        });
    });
    EXPECT_EQ(leaves.load(), 1000);
    setConcurrency(0);
    EXPECT_EQ(concurrency(), affinityCpuCount());
}

TEST_F(Dispatch, ConcurrentPerformCallerParticipates) {
    setConcurrency(1);
    const auto caller = std::this_thread::get_id();
    std::atomic<int> onCaller{0};
    concurrentPerform(20, [&](size_t) {
        if (std::this_thread::get_id() == caller) ++onCaller;
    });
    EXPECT_EQ(onCaller.load(), 20);  // one thread: the caller does all of it
    setConcurrency(0);
}

TEST_F(Dispatch, BlockingThreadsPerCpu) {
    struct Case {
        int cpus, threads;
    } cases[] = {{1, 8}, {2, 16}, {8, 64}, {16, 64}, {100, 100}};
    for (const Case& c : cases) EXPECT_EQ(blockingThreadsFor(c.cpus), c.threads) << c.cpus;
}

// Every iteration waits until all of its fan-out have started: that only ends when the
// blocking arena really runs more of them at once than the shared arena has threads,
// also when entered from inside a fan-out of the shared arena.
TEST_F(Dispatch, BlockingWorkRunsOnMoreThreadsThanCpus) {
    setConcurrency(1);
    ASSERT_EQ(blockingConcurrency(), blockingThreadsFor(1));
    const size_t n = size_t(blockingConcurrency());
    for (size_t outer : {1, 2}) {
        std::vector<std::atomic<size_t>> started(outer);
        std::atomic<int> missed{0};
        concurrentPerform(outer, [&](size_t o) {
            concurrentPerformBlocking(n, [&](size_t) {
                ++started[o];
                // A bound only so that a failure ends: the iterations meet at once when they can.
                const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                while (started[o].load() < n && std::chrono::steady_clock::now() < giveUp)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                if (started[o].load() < n) ++missed;
            });
        });
        EXPECT_EQ(missed.load(), 0) << outer;
    }
    setConcurrency(0);
    EXPECT_EQ(blockingConcurrency(), blockingThreadsFor(affinityCpuCount()));
}

// Fan-outs inside fan-outs, more of them at once than the pool has threads: every
// iteration runs once, and each call returns only when its own are all done.
// The arena's only thread waits on the blocking pool, whose threads fan out again: they
// must not wait for the arena in turn.
TEST_F(Dispatch, FanOutsAlternatingBetweenArenaAndBlockingPoolEnd) {
    setConcurrency(2);
    std::atomic<int> runs{0};
    auto finished = std::async(std::launch::async, [&] {
        concurrentPerform(8, [&](size_t) {
            concurrentPerformBlocking(8, [&](size_t) {
                // Long enough for every thread of the arena to be waiting on the pool.
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
                concurrentPerform(3, [&](size_t) { ++runs; });
            });
        });
    });
    if (finished.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        std::fprintf(stderr, "fan-outs between the arena and the blocking pool never ended\n");
        std::_Exit(1);  // the stuck threads cannot be joined
    }
    EXPECT_EQ(runs.load(), 8 * 8 * 3);
    setConcurrency(0);
}

TEST_F(Dispatch, BlockingPoolRunsNestedIterationsOnceEach) {
    BlockingPool pool(4);
    constexpr size_t n = 12;
    std::vector<std::atomic<int>> runs(n * n * n);
    std::atomic<int> returnedEarly{0};
    pool.forEach(n, [&](size_t i) {
        pool.forEach(n, [&](size_t j) {
            std::atomic<int> inner{0};
            pool.forEach(n, [&](size_t k) {
                ++runs[(i * n + j) * n + k];
                ++inner;
            });
            if (inner.load() != int(n)) ++returnedEarly;
        });
    });
    for (size_t x = 0; x < runs.size(); ++x) ASSERT_EQ(runs[x].load(), 1) << x;
    EXPECT_EQ(returnedEarly.load(), 0);
    EXPECT_LE(pool.liveThreads(), pool.maxThreads());
}

TEST_F(Dispatch, BlockingPoolHandsTheFirstErrorBackAfterEveryIteration) {
    BlockingPool pool(8);
    std::atomic<int> finished{0};
    try {
        pool.forEach(64, [&](size_t i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (i == 5) throw std::runtime_error("five");
            ++finished;
        });
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "five");
    }
    EXPECT_EQ(finished.load(), 63) << "the other iterations all ran, and had ended";
}

// Idle threads sleep and then end; the pool starts them again for new work.
TEST_F(Dispatch, BlockingPoolThreadsEndWhenIdle) {
    BlockingPool pool(8, std::chrono::milliseconds(50));
    for (int round = 0; round < 2; ++round) {
        std::atomic<size_t> started{0};
        std::atomic<int> missed{0};
        pool.forEach(8, [&](size_t) {
            ++started;
            // A bound only so that a failure ends: the eight meet at once when they can.
            const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
            while (started.load() < 8 && std::chrono::steady_clock::now() < giveUp)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (started.load() < 8) ++missed;
        });
        EXPECT_EQ(missed.load(), 0) << round;
        EXPECT_TRUE(testsupport::waitUntil([&] { return pool.liveThreads() == 0; })) << round;
    }
}

TEST_F(Dispatch, ManualClockDrivesTimersWithoutSleeping) {
    SerialQueue q("timer");
    ManualClock clock;
    std::vector<double> ticks;
    RepeatingTimer timer(q, [&] { ticks.push_back(clock.uptime()); }, clock);
    const double t0 = clock.uptime();
    timer.start(1.0);
    clock.advance(0.5);
    EXPECT_TRUE(ticks.empty());
    clock.advance(3.0);
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_DOUBLE_EQ(ticks[0], t0 + 1);
    EXPECT_DOUBLE_EQ(ticks[2], t0 + 3);
    // A new interval restarts from now.
    timer.start(2.0);
    clock.advance(1.9);
    EXPECT_EQ(ticks.size(), 3u);
    clock.advance(0.2);
    EXPECT_EQ(ticks.size(), 4u);
    timer.stop();
    clock.advance(10);
    EXPECT_EQ(ticks.size(), 4u);
    EXPECT_EQ(clock.pendingCount(), 0u);
}

TEST_F(Dispatch, ManualClockMovesWallTimeAlong) {
    ManualClock clock;
    auto w0 = clock.wallNow();
    clock.advance(90);
    EXPECT_EQ(std::chrono::duration_cast<std::chrono::seconds>(clock.wallNow() - w0).count(), 90);
}

TEST_F(Dispatch, SystemTimerDeliversOnItsQueue) {
    SerialQueue q("systimer");
    std::atomic<int> ticks{0};
    std::atomic<bool> onQueue{true};
    RepeatingTimer timer(q, [&] {
        if (!q.isCurrent()) onQueue = false;
        ++ticks;
    });
    timer.start(0.01);
    for (int i = 0; i < 500 && ticks.load() < 3; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    timer.stop();
    q.drain();
    EXPECT_GE(ticks.load(), 3);
    EXPECT_TRUE(onQueue.load());
}

// Delays armed from the queue's own thread wait on that thread: a cancelled one never
// runs, and one still pending when the queue ends neither runs nor crashes.
TEST_F(Dispatch, SystemDelayArmedOnItsOwnQueueCanBeCalledOffAndOutlived) {
    std::atomic<int> ran{0};
    std::atomic<int> kept{0};
    {
        SerialQueue q("owndelay");
        q.runAndWait([&] {
            after(0.02, q, [&] { ran += 100; })->cancel();
            after(0.02, q, [&] { ++kept; });
            after(30, q, [&] { ran += 1; });  // still pending when the queue ends
        });
        for (int i = 0; i < 500 && kept.load() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        q.drain();
    }
    EXPECT_EQ(kept.load(), 1);
    EXPECT_EQ(ran.load(), 0);
}

TEST_F(Dispatch, GlobalQueueAndMainAsync) {
    std::atomic<bool> onMain{false};
    globalQueue(QoS::utility).async([&] {
        mainQueue().async([&] { onMain = QThread::currentThread() == qApp->thread(); });
    });
    for (int i = 0; i < 5000 && !onMain.load(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(onMain.load());
}

}  // namespace

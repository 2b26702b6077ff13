#include "platform/runtime/dispatch.h"

// oneTBB before Qt: Qt's "emit" keyword macro breaks TBB's headers.
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>
#include <tbb/task_arena.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QThreadPool>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "platform/runtime/blocking_pool.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/heap.h"

Queue::~Queue() = default;

namespace {

QThread::Priority threadPriority(QoS qos) {
    switch (qos) {
        case QoS::background: return QThread::LowestPriority;
        case QoS::utility: return QThread::LowPriority;
        case QoS::standard: return QThread::NormalPriority;
        case QoS::userInitiated: return QThread::HighPriority;
        case QoS::userInteractive: return QThread::HighestPriority;
    }
    return QThread::NormalPriority;
}

std::atomic<bool> g_quitBegun{false};

void hookAboutToQuit() {
    static std::once_flag once;
    auto* app = QCoreApplication::instance();
    if (!app) return;
    std::call_once(once, [app] { QObject::connect(app, &QCoreApplication::aboutToQuit, [] { beginQuit(); }); });
}

}  // namespace

// ---- SerialQueue

SerialQueue::SerialQueue(std::string label, QoS qos) : Queue(std::move(label)) {
    thread_ = new QThread;
    thread_->setObjectName(QString::fromStdString(this->label()));  // names the OS thread
    context_ = new QObject;
    context_->moveToThread(thread_);
    thread_->start(threadPriority(qos));
}

SerialQueue::~SerialQueue() {
    std::weak_ptr<void> token = aliveToken();
    markDead();
    QThread* t = thread_;
    if (!isCurrent()) {
        // A timer that found the queue alive may be handing it an item right now: let it
        // finish first, so that it never touches a freed queue and its item still runs.
        while (!token.expired()) std::this_thread::yield();
    }
    // Queued after everything else, so pending items still run.
    QMetaObject::invokeMethod(context_, [t] { t->quit(); }, Qt::QueuedConnection);
    if (isCurrent()) {
        // Destroyed from its own thread: let the thread end on its own.
        QObject::connect(t, &QThread::finished, context_, &QObject::deleteLater);
        QObject::connect(t, &QThread::finished, t, &QObject::deleteLater);
        return;
    }
    t->wait();
    delete context_;
    delete t;
}

void SerialQueue::async(std::function<void()> fn) {
    QMetaObject::invokeMethod(context_, std::move(fn), Qt::QueuedConnection);
}

void SerialQueue::runAndWait(std::function<void()> fn) {
    if (isCurrent()) {
        fn();
        return;
    }
    std::promise<void> done;
    auto fut = done.get_future();
    async([&] {
        fn();
        done.set_value();
    });
    fut.wait();
}

bool SerialQueue::isCurrent() const { return QThread::currentThread() == thread_; }

// ---- MainQueue

MainQueue& mainQueue() {
    static MainQueue* q = new MainQueue;  // lives as long as the process
    return *q;
}

void MainQueue::async(std::function<void()> fn) {
    auto* app = QCoreApplication::instance();
    if (!app) return;  // no application: nothing will ever run it
    hookAboutToQuit();
    QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
}

void MainQueue::runAndWait(std::function<void()> fn) {
    if (isCurrent()) {
        fn();
        return;
    }
    syncImpl(std::move(fn));
}

bool MainQueue::isCurrent() const {
    auto* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QObject* MainQueue::timerHome() const { return QCoreApplication::instance(); }

bool MainQueue::syncImpl(std::function<void()> fn, const std::atomic<bool>* giveUp) {
    auto refused = [giveUp] { return g_quitBegun.load() || (giveUp && giveUp->load()); };
    if (refused()) return false;
    if (isCurrent()) {
        fn();
        return true;
    }
    if (!QCoreApplication::instance()) return false;
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool started = false, abandoned = false, done = false;
    };
    auto shared = std::make_shared<Shared>();
    async([shared, &fn] {
        {
            std::lock_guard lock(shared->m);
            if (shared->abandoned) return;  // the caller gave up; fn's captures are gone
            shared->started = true;
        }
        fn();
        std::lock_guard lock(shared->m);
        shared->done = true;
        shared->cv.notify_all();
    });
    std::unique_lock lock(shared->m);
    while (!shared->done) {
        shared->cv.wait_for(lock, std::chrono::milliseconds(20));
        if (!shared->done && !shared->started && refused()) {
            shared->abandoned = true;
            return false;
        }
    }
    return true;
}

void beginQuit() { g_quitBegun.store(true); }
bool quitBegun() { return g_quitBegun.load(); }
void resetQuitForTesting() { g_quitBegun.store(false); }

// ---- global queues

namespace {

class PoolQueue final : public Queue {
public:
    explicit PoolQueue(QoS qos) : Queue("global") {
        pool_.setThreadPriority(threadPriority(qos));
        pool_.setMaxThreadCount(std::max(2, affinityCpuCount()));
        pool_.setExpiryTimeout(30'000);
    }
    void async(std::function<void()> fn) override { pool_.start(std::move(fn)); }
    void runAndWait(std::function<void()> fn) override { fn(); }
    bool isCurrent() const override { return false; }

private:
    QThreadPool pool_;
};

}  // namespace

Queue& globalQueue(QoS qos) {
    static std::array<PoolQueue*, 5> pools = [] {
        std::array<PoolQueue*, 5> a{};
        for (int i = 0; i < 5; ++i) a[i] = new PoolQueue(static_cast<QoS>(i));  // never destroyed
        return a;
    }();
    return *pools[static_cast<int>(qos)];
}

// ---- delayed work and timers

std::shared_ptr<WorkItem> after(double seconds, Queue& queue, std::function<void()> fn) {
    return after(seconds, queue, std::move(fn), Clock::system());
}

std::shared_ptr<WorkItem> after(double seconds, Queue& queue, std::function<void()> fn, Clock& clock) {
    auto item = std::make_shared<WorkItem>(std::move(fn));
    clock.schedule(seconds, queue, item);
    return item;
}

struct RepeatingTimer::State {
    Queue* queue;
    std::weak_ptr<void> queueAlive;
    Clock* clock;
    std::function<void()> handler;
    mutable std::mutex m;
    uint64_t generation = 0;
    bool running = false;
    double interval = 1;
    std::shared_ptr<WorkItem> pending;
};

RepeatingTimer::RepeatingTimer(Queue& queue, std::function<void()> handler)
    : RepeatingTimer(queue, std::move(handler), Clock::system()) {}

RepeatingTimer::RepeatingTimer(Queue& queue, std::function<void()> handler, Clock& clock)
    : state_(std::make_shared<State>()) {
    state_->queue = &queue;
    state_->queueAlive = queue.aliveToken();
    state_->clock = &clock;
    state_->handler = std::move(handler);
}

RepeatingTimer::~RepeatingTimer() { stop(); }

void RepeatingTimer::arm(const std::shared_ptr<State>& s, double delay, uint64_t generation) {
    // Called with s->m held.
    if (s->queueAlive.expired()) return;
    std::weak_ptr<State> weak = s;
    auto item = std::make_shared<WorkItem>([weak, generation] {
        auto st = weak.lock();
        if (!st) return;
        {
            std::lock_guard lock(st->m);
            if (!st->running || st->generation != generation) return;
            arm(st, st->interval, generation);
        }
        st->handler();
    });
    if (s->pending) s->pending->cancel();
    s->pending = item;
    s->clock->schedule(std::max(0.0, delay), *s->queue, item);
}

void RepeatingTimer::start(double interval, double firstDelay) {
    std::lock_guard lock(state_->m);
    state_->interval = interval > 0 ? interval : 1;
    state_->running = true;
    ++state_->generation;
    arm(state_, firstDelay < 0 ? state_->interval : firstDelay, state_->generation);
}

void RepeatingTimer::stop() {
    std::lock_guard lock(state_->m);
    state_->running = false;
    ++state_->generation;
    if (state_->pending) state_->pending->cancel();
    state_->pending.reset();
}

bool RepeatingTimer::isRunning() const {
    std::lock_guard lock(state_->m);
    return state_->running;
}

double RepeatingTimer::interval() const {
    std::lock_guard lock(state_->m);
    return state_->interval;
}

// ---- concurrentPerform

int affinityCpuCount() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return std::max(1, static_cast<int>(QThread::idealThreadCount()));
    return std::max(1, CPU_COUNT(&set));
}

namespace {
std::mutex g_arenaMutex;
int g_concurrency = 0;
// Read on every fan-out, so no lock on the fast path. Each fan-out holds the
// arena it runs in: a replaced arena goes once its last caller is done. The
// holders themselves are never destroyed, since fan-outs may still run at exit.
auto& g_arena = *new std::atomic<std::shared_ptr<tbb::task_arena>>();
auto& g_blockingPool = *new std::atomic<std::shared_ptr<BlockingPool>>();
// oneTBB starts no more workers than the CPUs unless told otherwise; an arena set
// larger (setConcurrency) needs more. Kept for the life of the process.
tbb::global_control* g_parallelism = nullptr;

int cpuThreads() { return g_concurrency > 0 ? g_concurrency : affinityCpuCount(); }

// Called with g_arenaMutex held.
void allowParallelism(int threads) {
    const auto current = tbb::global_control::active_value(tbb::global_control::max_allowed_parallelism);
    if (size_t(threads) <= current) return;
    delete g_parallelism;  // the lowest of several live limits would hold
    g_parallelism = new tbb::global_control(tbb::global_control::max_allowed_parallelism, size_t(threads));
}

std::shared_ptr<tbb::task_arena> arenaOf(std::atomic<std::shared_ptr<tbb::task_arena>>& slot, int (*threads)()) {
    if (auto a = slot.load(std::memory_order_acquire)) return a;
    std::lock_guard lock(g_arenaMutex);
    auto a = slot.load(std::memory_order_acquire);
    if (!a) {
        const int n = threads();
        allowParallelism(n);
        a = std::make_shared<tbb::task_arena>(n);
        slot.store(a, std::memory_order_release);
    }
    return a;
}

std::shared_ptr<tbb::task_arena> sharedArena() { return arenaOf(g_arena, cpuThreads); }

std::shared_ptr<BlockingPool> blockingPool() {
    if (auto p = g_blockingPool.load(std::memory_order_acquire)) return p;
    std::lock_guard lock(g_arenaMutex);
    auto p = g_blockingPool.load(std::memory_order_acquire);
    if (!p) {
        p = std::make_shared<BlockingPool>(blockingThreadsFor(cpuThreads()));
        g_blockingPool.store(p, std::memory_order_release);
    }
    return p;
}

// oneTBB's workers never end while an arena of ours lives: once no fan-out has run for
// a while the arena is let go, and the workers (with their stacks, deep after a folder
// walk) end as soon as the threads that used it have ended too, as the blocking pool's
// idle threads do. The next fan-out makes a new arena.
std::atomic<int> g_fanOuts{0};  // fan-outs running on the arena, nested ones too
std::mutex g_reapMutex;
std::condition_variable g_reapWake;
std::chrono::steady_clock::time_point g_lastFanOut;  // under g_reapMutex
std::chrono::milliseconds g_workersIdleExit = std::chrono::seconds(10);
bool g_reaperRunning = false;  // under g_reapMutex

// Lets the arena go once nothing ran for g_workersIdleExit; on its own short-lived thread.
void releaseIdleArena() {
    pthread_setname_np(pthread_self(), "pelorin.reaper");
    std::unique_lock lock(g_reapMutex);
    for (;;) {
        const auto now = std::chrono::steady_clock::now();
        const auto due = g_lastFanOut + g_workersIdleExit;
        if (now < due || g_fanOuts.load() != 0) {
            g_reapWake.wait_until(lock, std::max(due, now + std::chrono::milliseconds(10)));
            continue;
        }
        {
            std::lock_guard arenaLock(g_arenaMutex);
            g_arena.store(nullptr, std::memory_order_release);
            delete g_parallelism;  // it keeps the scheduler as much as an arena does
            g_parallelism = nullptr;
        }
        g_reaperRunning = false;
        lock.unlock();
        // What the fan-outs' threads freed goes back too.
        trimHeap();
        return;
    }
}

// Counts one fan-out on the arena for as long as it lives.
class FanOut {
public:
    FanOut() { g_fanOuts.fetch_add(1); }
    ~FanOut() {
        std::lock_guard lock(g_reapMutex);
        g_lastFanOut = std::chrono::steady_clock::now();
        if (g_fanOuts.fetch_sub(1) != 1 || g_reaperRunning) return;
        try {
            std::thread(releaseIdleArena).detach();
            g_reaperRunning = true;
        } catch (const std::system_error&) {
            // Out of threads: the arena stays until the next fan-out ends.
        }
    }
    FanOut(const FanOut&) = delete;
    FanOut& operator=(const FanOut&) = delete;
};

void runIn(std::shared_ptr<tbb::task_arena> (*arenaFor)(), size_t n, const std::function<void(size_t)>& fn) {
    if (n == 0) return;
    if (n == 1) {
        fn(0);
        return;
    }
    const FanOut counted;  // outlives the arena's holder below
    // A thread already in this arena runs the functor directly, so nesting is safe.
    const auto arena = arenaFor();
    arena->execute([&] { tbb::parallel_for(size_t(0), n, [&](size_t i) { fn(i); }); });
}
}  // namespace

void setWorkersIdleExit(std::chrono::milliseconds idle) {
    std::lock_guard lock(g_reapMutex);
    g_workersIdleExit = idle;
    g_reapWake.notify_all();
}

int concurrency() { return sharedArena()->max_concurrency(); }
int blockingConcurrency() { return blockingPool()->maxThreads(); }

int blockingThreadsFor(int cpus) {
    return std::max(cpus, std::min(maxBlockingThreads, blockingThreadsPerCpu * std::max(1, cpus)));
}

void setConcurrency(int threads) {
    std::lock_guard lock(g_arenaMutex);
    g_concurrency = std::max(0, threads);
    g_arena.store(nullptr, std::memory_order_release);
    g_blockingPool.store(nullptr, std::memory_order_release);
}

void concurrentPerform(size_t n, const std::function<void(size_t)>& fn) {
    // A blocking-pool thread never waits on the arena, whose threads may all be waiting
    // on that pool: its fan-outs stay on the pool, where a caller can always finish its own.
    if (BlockingPool::onPoolThread()) {
        concurrentPerformBlocking(n, fn);
        return;
    }
    runIn(sharedArena, n, fn);
}

void concurrentPerformBlocking(size_t n, const std::function<void(size_t)>& fn) {
    blockingPool()->forEach(n, fn);
}

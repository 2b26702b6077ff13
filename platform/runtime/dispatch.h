#pragma once
// Queues, timers and fan-out. Work is plain std::function; every queue runs its
// items in FIFO order. Results that a view shows are handed to mainQueue().
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <type_traits>

class QObject;
class QThread;
class Clock;

// A unit of work that can be cancelled until it starts.
class WorkItem {
public:
    explicit WorkItem(std::function<void()> fn) : fn_(std::move(fn)) {}
    void cancel() { cancelled_.store(true); }
    bool isCancelled() const { return cancelled_.load(); }
    // Runs the work unless it was cancelled.
    void perform() {
        if (!cancelled_.load()) fn_();
    }

private:
    std::function<void()> fn_;
    std::atomic<bool> cancelled_{false};
};

class Queue {
public:
    virtual ~Queue();
    virtual void async(std::function<void()> fn) = 0;
    void async(std::shared_ptr<WorkItem> item) {
        async([item] { item->perform(); });
    }
    // Runs fn on the queue and waits for it (inline when already on the queue).
    virtual void runAndWait(std::function<void()> fn) = 0;
    virtual bool isCurrent() const = 0;
    // An object on the queue's own thread that timers can live on; none for a pool.
    virtual QObject* timerHome() const { return nullptr; }
    const std::string& label() const { return label_; }
    // Lets delayed work find out that the queue is gone. Whoever holds it locked may
    // still hand the queue an item: a SerialQueue's end waits for that.
    std::weak_ptr<void> aliveToken() const { return alive_; }

protected:
    explicit Queue(std::string label) : label_(std::move(label)) {}
    void markDead() { alive_.reset(); }

private:
    std::string label_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

enum class QoS { background, utility, standard, userInitiated, userInteractive };

// One named thread with its own event loop; items run one at a time in order.
class SerialQueue final : public Queue {
public:
    explicit SerialQueue(std::string label, QoS qos = QoS::standard);
    // Runs what is already queued, then stops the thread.
    ~SerialQueue() override;
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    using Queue::async;
    void async(std::function<void()> fn) override;
    void runAndWait(std::function<void()> fn) override;
    bool isCurrent() const override;

    template <class F>
    auto sync(F&& f) -> std::invoke_result_t<F> {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            runAndWait(std::forward<F>(f));
        } else {
            std::optional<R> out;
            runAndWait([&] { out.emplace(f()); });
            return std::move(*out);
        }
    }
    // Waits until everything queued before this call has run.
    void drain() { runAndWait([] {}); }
    // An object that lives on the queue's thread (for Qt timers and connections).
    QObject* context() const { return context_; }
    QObject* timerHome() const override { return context_; }

private:
    QThread* thread_ = nullptr;
    QObject* context_ = nullptr;
};

// The application's main thread.
class MainQueue final : public Queue {
public:
    MainQueue() : Queue("main") {}
    using Queue::async;
    void async(std::function<void()> fn) override;
    void runAndWait(std::function<void()> fn) override;
    bool isCurrent() const override;
    QObject* timerHome() const override;

    // Runs f on the main thread and returns its value. Refuses (none) once the
    // application has begun to quit, so a worker can never hold up the exit; also
    // gives up when `giveUp` becomes true (an owner that is being torn down).
    template <class F>
    auto sync(F&& f, const std::atomic<bool>* giveUp = nullptr)
        -> std::optional<std::conditional_t<std::is_void_v<std::invoke_result_t<F>>, bool, std::invoke_result_t<F>>> {
        using R = std::invoke_result_t<F>;
        if constexpr (std::is_void_v<R>) {
            if (!syncImpl([&] { f(); }, giveUp)) return std::nullopt;
            return true;
        } else {
            std::optional<R> out;
            if (!syncImpl([&] { out.emplace(f()); }, giveUp)) return std::nullopt;
            return out;
        }
    }

private:
    bool syncImpl(std::function<void()> fn, const std::atomic<bool>* giveUp = nullptr);
};

MainQueue& mainQueue();

// Marks the start of application quit; main-queue sync refuses from then on.
// Also wired to QCoreApplication::aboutToQuit.
void beginQuit();
bool quitBegun();
void resetQuitForTesting();

// Shared pools, one per priority.
Queue& globalQueue(QoS qos = QoS::standard);

// Runs fn on queue after `seconds`; cancel the returned item to call it off.
std::shared_ptr<WorkItem> after(double seconds, Queue& queue, std::function<void()> fn);
std::shared_ptr<WorkItem> after(double seconds, Queue& queue, std::function<void()> fn, Clock& clock);

// A coarse repeating timer delivering to a queue. Fixed rate: the next tick is
// armed before the handler runs. Stop it (and drain its queue) before destroying
// whatever the handler touches.
class RepeatingTimer {
public:
    RepeatingTimer(Queue& queue, std::function<void()> handler);
    RepeatingTimer(Queue& queue, std::function<void()> handler, Clock& clock);
    ~RepeatingTimer();
    RepeatingTimer(const RepeatingTimer&) = delete;
    RepeatingTimer& operator=(const RepeatingTimer&) = delete;

    // (Re)starts with the given interval; the first tick comes after `firstDelay`
    // (the interval when negative).
    void start(double interval, double firstDelay = -1);
    void stop();
    bool isRunning() const;
    double interval() const;

private:
    struct State;
    std::shared_ptr<State> state_;
    static void arm(const std::shared_ptr<State>& s, double delay, uint64_t generation);
};

// Calls fn(i) for i in [0, n) in parallel on the shared arena; the caller takes
// part, and nested calls from inside fn are safe. Called on a thread of the blocking
// pool, it runs there instead.
void concurrentPerform(size_t n, const std::function<void(size_t)>& fn);
// The same for work that mostly waits on the disk (a cold directory walk): runs on a
// pool of its own with more threads than CPUs, so that more requests are in flight
// while threads wait; its idle threads sleep instead of spinning. Nesting is safe here too.
void concurrentPerformBlocking(size_t n, const std::function<void(size_t)>& fn);
// Threads of the shared arena: the CPUs this process may run on, unless set.
int concurrency();
// The arena's threads end once no fan-out has run for this long (10 s unless set).
void setWorkersIdleExit(std::chrono::milliseconds idle);
void setConcurrency(int threads);  // 0 = back to the affinity count; sizes the arena and the blocking pool
// Threads of the blocking pool at most: blockingThreadsFor(concurrency()).
int blockingConcurrency();
inline constexpr int blockingThreadsPerCpu = 8;
inline constexpr int maxBlockingThreads = 64;
// blockingThreadsPerCpu per CPU, at most maxBlockingThreads, never fewer than the CPUs.
int blockingThreadsFor(int cpus);
// CPUs in this process's affinity mask.
int affinityCpuCount();

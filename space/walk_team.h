#pragma once
// The threads of one folder walk, started for it and ended with it. Each thread has a list
// of its own tasks and takes the newest itself (depth first, so that it holds few folders
// open); one with nothing left takes the older half of another's list: the folders nearest
// the top, the largest pieces of work. A thread with nothing to do sleeps; a task does not
// wait for others to end (one that must, runs what it waits for meanwhile: runAccepted), so
// every thread is either working or idle. The walk is done when no task is queued or
// running. Threads can be added while it runs: a walk found to wait on the disk wants more
// reads in flight.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class WalkTeam {
public:
    struct Task {
        void* item = nullptr;
        uint32_t index = 0;
        uint32_t kind = 0;
    };
    // Runs one task on thread `worker`; it may queue more with push.
    using Run = void (*)(void* context, int worker, const Task& task);

    // Threads of all walks at once, the callers of run() left out: a second walk started
    // while one waits on the disk shares these rather than doubling them.
    static constexpr int maxStartedThreads = 64;

    // At most `maxWorkers` threads, the caller of run() included.
    WalkTeam(Run run, void* context, int maxWorkers);
    ~WalkTeam();
    WalkTeam(const WalkTeam&) = delete;
    WalkTeam& operator=(const WalkTeam&) = delete;

    // Runs `tasks` and everything they queue on `workers` threads, the calling one being
    // worker 0; returns once all are done and the started threads have ended.
    void run(const std::vector<Task>& tasks, int workers);
    // From a task on `worker`: queues another. A task not `shared` stays with this worker
    // (no lock) until some thread is idle.
    void push(int worker, const Task& task, bool shared);
    // From a task on `worker`: hands its unshared tasks to the others.
    void share(int worker);
    // From a task: more threads, up to the maximum and what the other walks leave.
    void grow(int workers);
    // From a task on `worker` that waits for others: runs one queued task that `accept`
    // takes, the newest of its own list first, else one from another thread's; says whether
    // it found one. Only for tasks that never wait themselves.
    bool runAccepted(int worker, bool (*accept)(const Task&));
    int workers() const { return started_.load(std::memory_order_acquire); }

private:
    struct alignas(64) Worker {
        std::mutex lock;
        std::deque<Task> shared;
        std::vector<Task> own;  // touched by its thread alone
    };
    void work(int self);
    bool take(int self, Task& out);
    bool steal(int self, Task& out);
    // Under w.lock: the tasks w kept to itself join its shared list; how many.
    static size_t publishOwn(Worker& w);
    void added(size_t count);
    void done();
    void startThreads(int upTo);

    const Run run_;
    void* const context_;
    const int maxWorkers_;
    std::vector<std::unique_ptr<Worker>> workers_;
    std::atomic<int> started_{0};
    // Tasks queued or running.
    std::atomic<int64_t> pending_{0};
    // Bumped whenever a task is shared, so that a thread about to sleep sees it.
    std::atomic<uint64_t> epoch_{0};
    std::atomic<int> sleepers_{0};
    std::mutex idleLock_;
    std::condition_variable idle_;
    std::mutex threadsLock_;
    std::vector<std::thread> threads_;
};

// Threads for a walk on `cpus` processors: one each while its folders come from memory;
// more once they come from the disk, so that more reads are in flight while threads wait.
int walkThreadsFor(int cpus, bool fromDisk);

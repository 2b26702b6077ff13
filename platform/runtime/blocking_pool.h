#pragma once
// Threads for work that mostly waits on the disk (a cold folder walk). A thread with
// nothing to do sleeps at once instead of spinning: with many more threads than CPUs,
// spinning ones would take the CPUs from those whose reads have come back.
#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>

class BlockingPool {
public:
    // Threads are started as work comes, up to `threads`, and end after `idleExit`
    // without work.
    explicit BlockingPool(int threads, std::chrono::milliseconds idleExit = std::chrono::seconds(10));
    ~BlockingPool();  // threads still sleeping end on their own
    BlockingPool(const BlockingPool&) = delete;
    BlockingPool& operator=(const BlockingPool&) = delete;

    // Calls fn(i) for i in [0, n) and returns when all are done. The caller takes part,
    // then sleeps until the iterations others took have finished. Nesting from inside
    // fn is safe: a caller can always finish its own iterations by itself. The first
    // exception thrown by fn is thrown here once every iteration has ended.
    void forEach(size_t n, const std::function<void(size_t)>& fn);

    int maxThreads() const;
    // Whether the calling thread is one of a pool's own.
    static bool onPoolThread();
    int liveThreads() const;

private:
    struct Shared;
    struct Batch;
    static void work(std::shared_ptr<Shared> shared);
    static void runOne(Batch& batch, size_t i);
    std::shared_ptr<Shared> shared_;
};

#include "platform/runtime/blocking_pool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

// One forEach call. It lives on its caller's stack: a thread touches it only while it
// is listed as open (under the pool's lock) or while it holds an unfinished iteration.
struct BlockingPool::Batch {
    const std::function<void(size_t)>* fn;
    size_t n;
    std::atomic<size_t> next{0};
    std::atomic<size_t> finished{0};
    std::mutex m;
    std::condition_variable done;
    bool complete = false;
    std::exception_ptr error;
};

struct BlockingPool::Shared {
    Shared(int max, std::chrono::milliseconds idle) : maxThreads(max), idleExit(idle) {}
    const int maxThreads;
    const std::chrono::milliseconds idleExit;
    std::mutex m;
    std::condition_variable work;
    std::vector<Batch*> open;  // with iterations left to take; the newest last
    int threads = 0;
    int idle = 0;
    bool stopping = false;

    void close(Batch* b) {
        auto it = std::find(open.begin(), open.end(), b);
        if (it != open.end()) open.erase(it);
    }
};

namespace {
thread_local bool t_onPool = false;
}

bool BlockingPool::onPoolThread() { return t_onPool; }

BlockingPool::BlockingPool(int threads, std::chrono::milliseconds idleExit)
    : shared_(std::make_shared<Shared>(std::max(1, threads), idleExit)) {}

BlockingPool::~BlockingPool() {
    std::lock_guard lock(shared_->m);
    shared_->stopping = true;
    shared_->work.notify_all();
}

int BlockingPool::maxThreads() const { return shared_->maxThreads; }

int BlockingPool::liveThreads() const {
    std::lock_guard lock(shared_->m);
    return shared_->threads;
}

void BlockingPool::runOne(Batch& b, size_t i) {
    try {
        (*b.fn)(i);
    } catch (...) {
        std::lock_guard lock(b.m);
        if (!b.error) b.error = std::current_exception();
    }
    if (b.finished.fetch_add(1, std::memory_order_acq_rel) + 1 == b.n) {
        // Under the batch's lock: its caller cannot see it complete, and free it, before
        // this thread is done with it.
        std::lock_guard lock(b.m);
        b.complete = true;
        b.done.notify_one();
    }
}

void BlockingPool::work(std::shared_ptr<Shared> s) {
    pthread_setname_np(pthread_self(), "pelorin.disk");
    t_onPool = true;
    std::unique_lock lock(s->m);
    for (;;) {
        while (!s->stopping && s->open.empty()) {
            ++s->idle;
            const bool timedOut = s->work.wait_for(lock, s->idleExit) == std::cv_status::timeout;
            --s->idle;
            if (timedOut && s->open.empty()) {
                --s->threads;
                return;
            }
        }
        if (s->stopping) {
            --s->threads;
            return;
        }
        Batch* b = s->open.back();
        const size_t i = b->next.fetch_add(1, std::memory_order_relaxed);
        if (i + 1 >= b->n) s->close(b);
        if (i >= b->n) continue;
        lock.unlock();
        runOne(*b, i);
        lock.lock();
    }
}

void BlockingPool::forEach(size_t n, const std::function<void(size_t)>& fn) {
    if (n == 0) return;
    if (n == 1) {
        fn(0);
        return;
    }
    Batch b;
    b.fn = &fn;
    b.n = n;
    Shared& s = *shared_;
    {
        std::lock_guard lock(s.m);
        s.open.push_back(&b);
        // Helpers for every iteration but the caller's own: the sleeping ones first.
        const int wanted = int(std::min<size_t>(n - 1, size_t(s.maxThreads)));
        const int woken = std::min(wanted, s.idle);
        for (int k = 0; k < woken; ++k) s.work.notify_one();
        const int started = std::min(wanted - woken, s.maxThreads - s.threads);
        for (int k = 0; k < started; ++k) {
            try {
                std::thread(work, shared_).detach();
            } catch (const std::system_error&) {
                break;  // out of threads: the caller and those running do the work
            }
            ++s.threads;
        }
    }
    for (;;) {
        const size_t i = b.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= n) break;
        runOne(b, i);
    }
    {
        std::lock_guard lock(s.m);
        s.close(&b);
    }
    std::unique_lock lock(b.m);
    b.done.wait(lock, [&] { return b.complete; });
    if (b.error) std::rethrow_exception(b.error);
}

/*
 * Runs a batch of tasks and whatever they queue, with pending_ as the test for the end: it counts
 * a task from before it is queued until its run_ has returned. run fills worker 0's list, grow
 * starts threads, and each thread loops in work: its own tasks, then its shared list, then
 * stealing, then sleep. epoch_ and sleepers_ together close the gap between finding no task and
 * falling asleep. g_startedThreads is common to all teams, so run gives its places back after
 * joining.
 */
#include "space/walk_team.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <system_error>

namespace {

// Started threads of every walk now running.
std::atomic<int> g_startedThreads{0};

// Takes up to `wanted` places for started threads; the places taken.
int reserveThreads(int wanted) {
    int now = g_startedThreads.load(std::memory_order_relaxed);
    for (;;) {
        const int take = std::min(wanted, WalkTeam::maxStartedThreads - now);
        if (take <= 0) return 0;
        // A failed exchange reloads `now`, so the share is worked out again. With 60 threads
        // started and 8 wanted, 4 are taken.
        if (g_startedThreads.compare_exchange_weak(now, now + take, std::memory_order_relaxed)) return take;
    }
}

}  // namespace

WalkTeam::WalkTeam(Run run, void* context, int maxWorkers)
    : run_(run), context_(context), maxWorkers_(std::max(1, maxWorkers)) {
    workers_.reserve(size_t(maxWorkers_));
    // All workers exist before any thread starts, so workers_ can be indexed without a lock while
    // the team grows.
    for (int i = 0; i < maxWorkers_; ++i) workers_.push_back(std::make_unique<Worker>());
}

WalkTeam::~WalkTeam() = default;

void WalkTeam::run(const std::vector<Task>& tasks, int workers) {
    if (tasks.empty()) return;
    pending_.store(int64_t(tasks.size()));
    {
        Worker& first = *workers_[0];
        std::lock_guard lock(first.lock);
        // The first task on top: it is taken first.
        first.shared.assign(tasks.rbegin(), tasks.rend());
    }
    // The caller counts as worker 0, so grow gives the first started thread index 1.
    started_.store(1, std::memory_order_release);
    grow(workers);
    work(0);
    // work(0) returns only once pending_ is zero, so no task is left that could call grow and wait
    // for this lock while the threads are joined.
    std::lock_guard lock(threadsLock_);
    for (std::thread& t : threads_) t.join();
    g_startedThreads.fetch_sub(int(threads_.size()), std::memory_order_relaxed);
    threads_.clear();
    started_.store(0, std::memory_order_release);
}

void WalkTeam::grow(int workers) {
    std::lock_guard lock(threadsLock_);
    const int target = std::min(workers, maxWorkers_);
    int have = started_.load(std::memory_order_relaxed);
    if (have >= target) return;
    const int places = reserveThreads(target - have);
    int made = 0;
    for (; made < places; ++made) {
        try {
            threads_.emplace_back(&WalkTeam::work, this, have + made);
        } catch (const std::system_error&) {
            break;  // out of threads: those running do the work
        }
        // Published one by one, so that others can steal from the new worker's list.
        started_.store(have + made + 1, std::memory_order_release);
    }
    // If 8 places were reserved and the fourth thread failed to start, the 5 unused places go back
    // to the other walks.
    if (made < places) g_startedThreads.fetch_sub(places - made, std::memory_order_relaxed);
}

void WalkTeam::push(int worker, const Task& task, bool shared) {
    Worker& w = *workers_[size_t(worker)];
    // Counted before it is queued, while the pushing task itself still counts: pending_ cannot
    // touch zero with work left.
    pending_.fetch_add(1);
    if (!shared && sleepers_.load(std::memory_order_relaxed) == 0) {
        w.own.push_back(task);
        return;
    }
    size_t count = 1;
    {
        std::lock_guard lock(w.lock);
        // A thread is idle: what this one kept to itself goes along.
        count += publishOwn(w);
        w.shared.push_back(task);
    }
    added(count);
}

void WalkTeam::share(int worker) {
    Worker& w = *workers_[size_t(worker)];
    if (w.own.empty()) return;
    size_t count;
    {
        std::lock_guard lock(w.lock);
        count = publishOwn(w);
    }
    added(count);
}

size_t WalkTeam::publishOwn(Worker& w) {
    const size_t count = w.own.size();
    w.shared.insert(w.shared.end(), w.own.begin(), w.own.end());
    w.own.clear();
    return count;
}

void WalkTeam::added(size_t count) {
    // The bump comes before the look at sleepers_, while a sleeper registers before it checks
    // epoch_. So either this thread sees the sleeper, or the sleeper sees the new epoch and does
    // not wait.
    epoch_.fetch_add(1);
    if (sleepers_.load() == 0) return;
    std::lock_guard lock(idleLock_);
    if (count == 1)
        idle_.notify_one();
    else
        idle_.notify_all();
}

void WalkTeam::done() {
    // fetch_sub returns the value before the subtraction: 1 means that nothing is queued or
    // running any more.
    if (pending_.fetch_sub(1) != 1) return;
    // The last task: every thread may leave.
    std::lock_guard lock(idleLock_);
    epoch_.fetch_add(1);
    idle_.notify_all();
}

// Searches shared lists only; a task still in a worker's `own` is not found until it is published.
// The lock is released before run_, so the task may push or share.
bool WalkTeam::runAccepted(int worker, bool (*accept)(const Task&)) {
    Task t;
    bool found = false;
    const int n = started_.load(std::memory_order_acquire);
    for (int k = 0; k <= n && !found; ++k) {
        const int v = (worker + k) % std::max(n, 1);
        if (k > 0 && v == worker) continue;
        Worker& w = *workers_[size_t(v)];
        std::lock_guard lock(w.lock);
        // Newest first on its own list, so that it goes on where it left off.
        for (auto it = w.shared.rbegin(); it != w.shared.rend(); ++it) {
            if (!accept(*it)) continue;
            t = *it;
            // A reverse iterator points one past its element, hence next(it).base() to erase the
            // one just copied.
            w.shared.erase(std::next(it).base());
            found = true;
            break;
        }
    }
    if (!found) return false;
    run_(context_, worker, t);
    done();
    return true;
}

bool WalkTeam::take(int self, Task& out) {
    Worker& w = *workers_[size_t(self)];
    if (!w.own.empty()) {
        out = w.own.back();
        w.own.pop_back();
        if (!w.own.empty() && sleepers_.load(std::memory_order_relaxed) > 0) share(self);
        return true;
    }
    {
        std::lock_guard lock(w.lock);
        if (!w.shared.empty()) {
            out = w.shared.back();
            w.shared.pop_back();
            return true;
        }
    }
    return steal(self, out);
}

bool WalkTeam::steal(int self, Task& out) {
    const int n = started_.load(std::memory_order_acquire);
    std::vector<Task> taken;
    for (int k = 1; k <= n; ++k) {
        const int v = (self + k) % n;
        if (v == self) continue;
        Worker& victim = *workers_[size_t(v)];
        {
            std::lock_guard lock(victim.lock);
            if (victim.shared.empty()) continue;
            // The older half: the folders nearest the top.
            const size_t take = (victim.shared.size() + 1) / 2;
            taken.assign(victim.shared.begin(), victim.shared.begin() + std::ptrdiff_t(take));
            victim.shared.erase(victim.shared.begin(), victim.shared.begin() + std::ptrdiff_t(take));
        }
        out = taken.front();
        if (taken.size() > 1) {
            Worker& w = *workers_[size_t(self)];
            // The victim's lock is already released: no thread holds two list locks, so two
            // thieves cannot block each other.
            std::lock_guard lock(w.lock);
            w.shared.insert(w.shared.end(), taken.begin() + 1, taken.end());
        }
        return true;
    }
    return false;
}

void WalkTeam::work(int self) {
    if (self > 0) pthread_setname_np(pthread_self(), "pelorin.walk");
    for (;;) {
        // Read before looking for tasks: one shared after a failed take changes epoch_, and the
        // wait below ends at once.
        const uint64_t seen = epoch_.load();
        Task t;
        if (take(self, t)) {
            run_(context_, self, t);
            done();
            continue;
        }
        if (pending_.load() == 0) return;
        std::unique_lock lock(idleLock_);
        sleepers_.fetch_add(1);
        // Woken when a task is shared; the timeout only bounds a wait for one kept back.
        idle_.wait_for(lock, std::chrono::milliseconds(5),
                       [&] { return pending_.load() == 0 || epoch_.load() != seen; });
        sleepers_.fetch_sub(1);
    }
}

// From disk, 4 processors give 32 threads and 16 give 64; above 64 processors the count stays at
// one each. Zero or less counts as one processor.
int walkThreadsFor(int cpus, bool fromDisk) {
    cpus = std::max(1, cpus);
    if (!fromDisk) return cpus;
    return std::max(cpus, std::min(WalkTeam::maxStartedThreads, 8 * cpus));
}

// In a process of its own: a thread that ever ran a fan-out keeps the arena's threads
// while it lives, so here only threads that end run them, as the app's scans do.
#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "platform/runtime/dispatch.h"

namespace {

pid_t threadID() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

bool alive(pid_t tid) { return ::access(("/proc/self/task/" + std::to_string(tid)).c_str(), F_OK) == 0; }

// The threads other than the caller that took part in a fan-out run from a thread
// that then ends.
std::set<pid_t> helpersOfAFanOut() {
    std::mutex m;
    std::set<pid_t> helpers;
    std::thread([&] {
        const pid_t caller = threadID();
        concurrentPerform(64, [&](size_t) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            const pid_t tid = threadID();
            std::lock_guard lock(m);
            if (tid != caller) helpers.insert(tid);
        });
    }).join();
    return helpers;
}

bool allEnd(const std::set<pid_t>& tids) {
    // A bound only so that a failure ends.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::any_of(tids.begin(), tids.end(), alive)) {
        if (std::chrono::steady_clock::now() > giveUp) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

// The arena's threads end after a quiet spell (their stacks with them), and the next
// fan-out brings them back.
TEST(ArenaIdle, ThreadsEndWhenIdleAndComeBack) {
    setConcurrency(4);
    setWorkersIdleExit(std::chrono::milliseconds(200));
    const std::set<pid_t> first = helpersOfAFanOut();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(allEnd(first));
    const std::set<pid_t> second = helpersOfAFanOut();
    EXPECT_FALSE(second.empty());  // started again
    EXPECT_TRUE(allEnd(second));
}

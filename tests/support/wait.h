#pragma once
// Waiting for a state in tests without an event loop: poll until it holds. The
// deadline only guards against a hang; a busy machine must never fail a test.
#include <chrono>
#include <thread>

namespace testsupport {

inline constexpr std::chrono::seconds kWaitDeadline{60};

template <class F>
bool eventually(F done, std::chrono::milliseconds every = std::chrono::milliseconds(10)) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(every);
    }
    return true;
}

}  // namespace testsupport

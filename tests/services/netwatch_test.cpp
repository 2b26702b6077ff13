// The 3-second debounce of network changes, on a manual clock with the path
// states fed by the test.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <utility>
#include <vector>

#include "services/watchers/net_watcher.h"
#include "tests/support/qt_app.h"

namespace {

// Steps must be listed in ascending time, because `run` stops at the first one that is not yet
// due.
struct Step {
    double at;  // seconds after the start
    bool satisfied;
};
using Reports = std::vector<std::pair<double, bool>>;  // when, what

// Feeds the states at their times and returns what was reported until `until`.
Reports run(const std::vector<Step>& steps, double until = 20) {
    testsupport::qtApp();
    ManualClock clock;
    const double start = clock.uptime();
    NetWatcher watcher(clock);
    Reports reports;
    watcher.onChange = [&](bool connected) { reports.emplace_back(clock.uptime() - start, connected); };
    size_t next = 0;
    for (double t = 0; t <= until; t += 0.5) {
        // Time moves before states are fed, so a report due at `t` goes out ahead of a state
        // arriving at `t`. The first tick advances by zero.
        clock.advance(t - (clock.uptime() - start));
        for (; next < steps.size() && steps[next].at <= t; ++next) {
            // `pathUpdated` only posts the state, and no event loop runs here, so the queue is
            // emptied by hand to have it handled at this very time.
            watcher.pathUpdated(NetPath{steps[next].satisfied, {}, steps[next].satisfied});
            QCoreApplication::sendPostedEvents();  // the main queue takes it
        }
    }
    return reports;
}

// The first state is only a baseline and is not reported. In the 2-s outage, the loss at 1 s would
// be reported at 4 s, but the return at 3 s matches the last known state and cancels it. In the
// 4-s outage, the loss goes out at 4 s and the return at 5 s follows at 8 s.
TEST(NetWatch, DebouncesChangesByThreeQuietSeconds) {
    const struct {
        const char* what;
        std::vector<Step> steps;
        Reports expected;
    } cases[] = {
        {"online at start", {{0, true}}, {}},
        {"offline at start", {{0, false}}, {}},
        {"first change after the start", {{0, false}, {2, true}}, {{5, true}}},
        {"a 2-s outage", {{0, true}, {1, false}, {3, true}}, {}},
        {"a 4-s outage", {{0, true}, {1, false}, {5, true}}, {{4, false}, {8, true}}},
        {"a repeat of the pending value restarts the wait", {{0, true}, {1, false}, {3, false}}, {{6, false}}},
        {"a flapping link reports once it settles",
         {{0, true}, {1, false}, {2, true}, {3, false}, {4, true}, {5, false}},
         {{8, false}}},
        {"a repeat of the reported state cancels", {{0, true}, {1, false}, {2, true}, {2.5, true}}, {}},
    };
    for (const auto& c : cases) EXPECT_EQ(run(c.steps), c.expected) << c.what;
}

TEST(NetWatch, StateAndPendingWork) {
    testsupport::qtApp();
    ManualClock clock;
    NetWatcher watcher(clock);
    EXPECT_FALSE(watcher.last());
    // `handle` acts directly, without the queue that `pathUpdated` goes through.
    watcher.handle(true);
    EXPECT_EQ(watcher.last(), true);
    EXPECT_FALSE(watcher.hasPending());
    watcher.handle(false);
    EXPECT_TRUE(watcher.hasPending());
    EXPECT_EQ(watcher.last(), true);  // not reported yet
    clock.advance(3);
    EXPECT_FALSE(watcher.hasPending());
    EXPECT_EQ(watcher.last(), false);  // reported without a handler set
}

TEST(NetWatch, AGoneWatcherReportsNothing) {
    testsupport::qtApp();
    ManualClock clock;
    int reports = 0;
    {
        NetWatcher watcher(clock);
        watcher.onChange = [&](bool) { ++reports; };
        watcher.handle(true);
        watcher.handle(false);
        // The watcher now dies with two things outstanding, a debounce wait and a queued path.
        // Both get their chance below, and neither may reach the handler.
        watcher.pathUpdated(NetPath{});
    }
    QCoreApplication::sendPostedEvents();
    clock.advance(10);
    EXPECT_EQ(reports, 0);
}

}  // namespace

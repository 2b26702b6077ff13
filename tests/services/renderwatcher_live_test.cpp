#include <gtest/gtest.h>

#include <QCoreApplication>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <sched.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "services/load/render_watcher.h"
#include "core/process_helpers.h"
#include "tests/support/qt_app.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

using Steady = std::chrono::steady_clock;

// Serves the main queue until `done` or the deadline; true when done.
template <class F>
bool waitFor(F done, std::chrono::seconds limit) {
    const auto deadline = Steady::now() + limit;
    while (!done()) {
        if (Steady::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// A real machine: a child with a busy thread on every CPU is found and named,
// and the end follows once it stops.
TEST(RenderWatcherLive, BusyChildIsDetectedNamedAndEnds) {
    testsupport::qtApp("test");
    // No applications: the busiest process is blamed by its own name.
    char tmpl[] = "/tmp/pelorin-live-XXXXXX";
    fs::path dir = mkdtemp(tmpl);
    setenv("XDG_DATA_DIRS", dir.c_str(), 1);
    setenv("XDG_DATA_HOME", dir.c_str(), 1);
    unsetenv("DISPLAY");

    // The watcher judges the whole machine: the test means something only when the
    // child can load every CPU and nothing else keeps the machine busy.
    cpu_set_t affinity;
    CPU_ZERO(&affinity);
    ASSERT_EQ(sched_getaffinity(0, sizeof affinity, &affinity), 0);
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    if (CPU_COUNT(&affinity) < online) GTEST_SKIP() << "limited to some of the CPUs";
    const auto before = hostCPUTicks();
    waitFor([] { return false; }, std::chrono::seconds(2));
    const auto after = hostCPUTicks();
    ASSERT_TRUE(before && after);
    uint64_t busy = 0, total = 0;
    for (int i = 0; i < 4; ++i) {
        const uint64_t d = (*after)[i] - (*before)[i];
        total += d;
        if (i != 2) busy += d;  // user, system, idle, nice
    }
    if (total > 0 && busy * 100 / total > 30) GTEST_SKIP() << "the machine is too busy for a live load test";

    std::mutex m;
    std::vector<QString> lines;
    RenderWatcher watcher(std::make_shared<LiveProcessSource>(), Clock::system(), [&](const QString& line) {
        std::lock_guard lock(m);
        lines.push_back(line);
    });
    std::vector<bool> changes;
    watcher.onChange = [&](bool on) { changes.push_back(on); };
    watcher.setEnabled(true);
    waitFor([] { return false; }, std::chrono::seconds(3));  // a few samples before the load

    pid_t child = -1;
    char* spinArgv[] = {const_cast<char*>(SPIN_PROGRAM), nullptr};
    ASSERT_EQ(posix_spawn(&child, SPIN_PROGRAM, nullptr, nullptr, spinArgv, environ), 0);
    const bool started = waitFor([&] { return watcher.activeApp().has_value(); }, std::chrono::seconds(40));
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    ASSERT_TRUE(started);
    EXPECT_EQ(watcher.activeApp(), QString("pelorin-spin"));
    {
        std::lock_guard lock(m);
        bool startLine = false;
        for (const auto& l : lines)
            if (l == QString("判定高負載開始：pelorin-spin（pid %1）").arg(child)) startLine = true;
        EXPECT_TRUE(startLine);
    }
    const bool ended = waitFor([&] { return !watcher.activeApp().has_value(); }, std::chrono::seconds(20));
    if (ended) {
        EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    } else {
        // With its root gone a load only lasts while the whole machine stays above 75 % CPU
        // (others share this machine); the latest cool-down line must show that.
        std::lock_guard lock(m);
        ASSERT_FALSE(lines.empty());
        const QString last = lines.back();
        const qsizetype at = last.indexOf("整機 CPU ");
        ASSERT_GE(at, 0) << last.toStdString();
        const int cpu = last.mid(at + 7).section('%', 0, 0).toInt();
        EXPECT_GE(cpu, 75) << "the load did not end on a quiet machine: " << last.toStdString();
        EXPECT_NE(last.indexOf("（已關閉）"), -1) << last.toStdString();
    }
    watcher.setEnabled(false);
    fs::remove_all(dir);
}

}  // namespace

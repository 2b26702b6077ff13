/*
 * Checks how CPU time, GPU time and battery power turn into a list of watts per application. The
 * ranking cases hand pairs of made-up readings straight to rankEnergy, and the battery case builds
 * a small sysfs tree in a temporary folder. The monitor cases put the same ranking behind an
 * EnergyMonitor: advancing a manual clock runs the reader, and the resulting list shows only once
 * the event loop has delivered it.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <filesystem>
#include <fstream>

#include "core/energy_monitor.h"
#include "platform/runtime/clock.h"
#include "platform/system/sysroot.h"
#include "tests/support/qt_app.h"

namespace fs = std::filesystem;

namespace {

constexpr double kTenSeconds = 10e9;

// A reading with CPU time only, one CPU, no GPU.
EnergyReading reading(std::map<int32_t, uint64_t> cpu, std::optional<double> watts = 10.0) {
    EnergyReading r;
    for (auto [pid, ns] : cpu) r.usage[pid].cpuNs = ns;
    r.dischargeWatts = watts;
    return r;
}

// Pids 10 and 11 share a name, which lets a case sum two processes. An unlisted pid such as 99
// gives nullopt, meaning no application.
std::optional<QString> appOf(int32_t pid) {
    static const std::map<int32_t, QString> apps{{10, "Editor"}, {11, "Editor"}, {20, "Browser"},
                                                  {30, "Mail"},   {40, "Chat"},   {50, "Player"}};
    auto it = apps.find(pid);
    if (it == apps.end()) return std::nullopt;
    return it->second;
}

TEST(RankEnergy, Table) {
    struct Case {
        const char* what;
        EnergyReading prev, now;
        std::vector<EnergyEntry> expected;
    };
    // With 10 W and one CPU, 5e7 ns of CPU time in 10 s is 0.5 % of the machine: 0.05 W.
    std::vector<Case> cases = {
        {"0.04 W stays out, 0.05 W is listed", reading({{20, 0}, {30, 0}}), reading({{20, 40'000'000}, {30, 50'000'000}}),
         {{"Mail", 0.05}}},
        {"only the three highest", reading({{10, 0}, {20, 0}, {30, 0}, {40, 0}}),
         reading({{10, 4e9}, {20, 3e9}, {30, 2e9}, {40, 1e9}}), {{"Editor", 4}, {"Browser", 3}, {"Mail", 2}}},
        {"processes of one application add up", reading({{10, 1e9}, {11, 0}, {20, 0}}),
         reading({{10, 2e9}, {11, 1.5e9}, {20, 2e9}}), {{"Editor", 2.5}, {"Browser", 2}}},
        {"a new process adds nothing", reading({{20, 0}}), reading({{20, 1e9}, {50, 5e9}}), {{"Browser", 1}}},
        {"a process of no application is left out", reading({{20, 0}, {99, 0}}), reading({{20, 1e9}, {99, 9e9}}),
         {{"Browser", 1}}},
        {"a counter that did not grow adds nothing", reading({{20, 5e9}}), reading({{20, 4e9}}), {}},
        {"no power figure: nothing", reading({{20, 0}}, std::nullopt), reading({{20, 5e9}}, std::nullopt), {}},
        {"the power of both ends is averaged", reading({{20, 0}}, 6.0), reading({{20, 5e9}}, 14.0), {{"Browser", 5}}},
    };
    // Each figure is the grown time / (elapsed time × CPUs) × the mean of both power readings.
    // Editor gets (1e9 + 1.5e9) / 10e9 × 10 W = 2.5 W; the averaging case gets 5e9 / 10e9 × (6 +
    // 14) / 2 = 5 W.
    for (const auto& c : cases) EXPECT_EQ(rankEnergy(c.now, c.prev, kTenSeconds, appOf), c.expected) << c.what;

    // Two CPUs and a GPU: the machine's time over 10 s is 30 s; GPU time counts like CPU time.
    EnergyReading prev = reading({{20, 0}}, 30.0), now = reading({{20, 5e9}}, 30.0);
    // The GPU counts as one more unit beside the two CPUs: (5e9 + 1e9) / 30e9 is 0.2 of the
    // machine, and 0.2 × 30 W is 6 W.
    now.cpuCount = prev.cpuCount = 2;
    now.hasGPU = true;
    now.usage[20].gpuNs = 1e9;
    EXPECT_EQ(rankEnergy(now, prev, kTenSeconds, appOf), (std::vector<EnergyEntry>{{"Browser", 6}}));
    // With no elapsed time there is no share to work out, so the list is empty.
    EXPECT_TRUE(rankEnergy(now, prev, 0, appOf).empty());
}

TEST(BatteryPower, PowerNowOrCurrentTimesVoltage) {
    // mkdtemp overwrites the X's in place, so the template must be a writable array, not a pointer
    // to a literal.
    char tmpl[] = "/tmp/pelorin-bat-XXXXXX";
    fs::path root = mkdtemp(tmpl);
    auto put = [&](const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text << "\n";
    };
    SysRoot::setPrefixForTesting(root.string());
    EXPECT_FALSE(batteryDischargeWatts());
    put("sys/class/power_supply/AC/type", "Mains");
    put("sys/class/power_supply/AC/power_now", "5000000");
    put("sys/class/power_supply/BAT0/type", "Battery");
    // The mains supply reports 5 W but is no battery, and BAT0 has no figures yet, so there is
    // still no result.
    EXPECT_FALSE(batteryDischargeWatts());
    put("sys/class/power_supply/BAT0/current_now", "-1500000");
    put("sys/class/power_supply/BAT0/voltage_now", "12000000");
    // The files count in millionths: 1.5 A × 12 V = 18 W. The sign of the current does not reach
    // the result.
    EXPECT_DOUBLE_EQ(*batteryDischargeWatts(), 18.0);
    put("sys/class/power_supply/BAT1/type", "Battery");
    put("sys/class/power_supply/BAT1/power_now", "7250000");
    // Batteries add up, whichever way each one gives its power: 18 + 7.25 = 25.25 W.
    EXPECT_DOUBLE_EQ(*batteryDischargeWatts(), 25.25);
    SysRoot::setPrefixForTesting("");
    fs::remove_all(root);
}

class Monitor : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp("test");
    }
    // Every reading adds 1e9 ns to pid 20 ("Browser"): 1 W at 10 W over 10 s.
    EnergyMonitor::Reader reader() {
        // The lambda captures the fixture, which outlives the monitors because they are locals of
        // the test bodies.
        return [this] {
            ++readings;
            return reading({{20, static_cast<uint64_t>(readings.load()) * 1'000'000'000ull}});
        };
    }
    EnergyMonitor::Ranker ranker() {
        return [](const EnergyReading& a, const EnergyReading& b, double e) { return rankEnergy(a, b, e, appOf); };
    }
    static void deliver() { QCoreApplication::processEvents(); }

    ManualClock clock;
    std::atomic<int> readings{0};
    const std::vector<EnergyEntry> oneWatt{{"Browser", 1.0}};
};

TEST_F(Monitor, FirstListComesWithTheSecondRun) {
    EnergyMonitor m(reader(), ranker(), clock);
    clock.advance(30);
    EXPECT_EQ(readings, 0);  // off until switched on
    m.setActive(true);
    clock.advance(0);
    deliver();
    EXPECT_EQ(readings, 1);
    // A single reading has no earlier one to be compared with, so there is nothing to rank yet.
    EXPECT_TRUE(m.top().empty());
    clock.advance(9.9);
    deliver();
    EXPECT_TRUE(m.top().empty());
    clock.advance(0.1);
    deliver();
    EXPECT_EQ(readings, 2);
    EXPECT_EQ(m.top(), oneWatt);
}

TEST_F(Monitor, SwitchingToTheSameStateChangesNothing) {
    EnergyMonitor m(reader(), ranker(), clock);
    m.setActive(true);
    clock.advance(0);
    m.setActive(true);  // no new timer, the previous reading is kept
    clock.advance(0);
    EXPECT_EQ(readings, 1);
    clock.advance(10);
    deliver();
    EXPECT_EQ(readings, 2);
    EXPECT_EQ(m.top(), oneWatt);

    m.setActive(false);
    EXPECT_TRUE(m.top().empty());  // at once
    m.setActive(false);
    clock.advance(30);
    EXPECT_EQ(readings, 2);
    m.setActive(true);  // starts again from no previous reading
    clock.advance(0);
    deliver();
    EXPECT_TRUE(m.top().empty());
}

TEST_F(Monitor, ARankingArrivingAfterSwitchOffIsDropped) {
    EnergyMonitor m(reader(), ranker(), clock);
    int changes = 0;
    QObject::connect(&m, &EnergyMonitor::topChanged, [&] { ++changes; });
    m.setActive(true);
    clock.advance(10);  // the second run has posted its ranking to the main thread
    m.setActive(false);
    deliver();
    EXPECT_TRUE(m.top().empty());
    EXPECT_EQ(changes, 0);
    // Nor does a ranking of an earlier switch-on land in a new one.
    m.setActive(true);
    clock.advance(10);
    // The monitor is active again when the old ranking is delivered, so a check of the active
    // state alone would let it through.
    m.setActive(false);
    m.setActive(true);
    deliver();
    EXPECT_TRUE(m.top().empty());
    EXPECT_EQ(changes, 0);
}

}  // namespace

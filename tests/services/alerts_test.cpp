// Threshold alerts over a manual clock, shown by a real AlertCenter.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <string>
#include <vector>

#include "services/alerts/alert_center.h"
#include "services/alerts/alert_monitor.h"
#include "core/formatters.h"
#include "core/l10n.h"
#include "core/low_space.h"
#include "tests/support/view_pictures.h"

namespace {

// Volume sizes in these tests are decimal and swap is binary, so the two units must not be
// interchanged in the limits.
constexpr uint64_t GB = 1'000'000'000ULL;
constexpr uint64_t GiB = 1ULL << 30;

VolumeInfo volume(QString id, uint64_t total, uint64_t free, uint64_t purgeable = 0, bool ejectable = false,
                  bool card = false, int errors = 0) {
    VolumeInfo v;
    v.id = id;
    // The name is the last part of the path, so /media/EXT is called EXT, which is the name the
    // toast details are checked for.
    v.name = id.section('/', -1);
    v.total = total;
    v.free = free;
    v.purgeable = purgeable;
    v.ejectable = ejectable;
    v.isCard = card;
    v.ioErrors = errors;
    return v;
}

// A quiet desktop: cool, no swap, one roomy disk.
Snapshot quiet() {
    // The helpers below start from this sample and change one aspect, so a toast can be put down
    // to that aspect alone.
    Snapshot s;
    s.cpuTemp = 50;
    s.volumes = {volume("/", 1000 * GB, 500 * GB)};
    return s;
}

// One sample handed to the monitor. The time is absolute within the scenario, and an empty toast
// list is a check too: that sample must raise nothing.
struct Step {
    double at;       // seconds since the scenario began
    Snapshot sample;
    std::vector<std::string> toasts;  // titles (Traditional Chinese) raised by this sample, in order
};

struct Fixture {
    Fixture() {
        // The application object has to exist before the posted toasts can be delivered by
        // processEvents.
        testsupport::guiApp();
        // The language is global state, and the expected titles in the tables are the Chinese
        // ones.
        L10n::language = 0;
    }
    // The clock comes first because the centre and the monitor are constructed with it; members
    // are built in this order and destroyed in reverse.
    ManualClock clock{1000};
    AlertCenter center{clock};
    AlertMonitor monitor{clock};
    std::vector<std::string> seen;

    // Runs the steps; each one's toasts are read from the centre after the main queue ran.
    void run(const std::vector<Step>& steps) {
        double now = 0;
        // Each call adds another connection, so a Fixture is meant for one run; a second run would
        // record every toast twice.
        QObject::connect(&center, &AlertCenter::toastShown, [this] { seen.push_back(center.shown()->title.toStdString()); });
        for (const Step& step : steps) {
            // The clock moves by the difference between steps: from 14 to 15 it advances one
            // second. Steps therefore have to be listed in order of time.
            clock.advance(step.at - now);
            now = step.at;
            seen.clear();
            monitor.check(step.sample, center);
            EXPECT_TRUE(seen.empty()) << "toasts are posted, never shown inside check";
            QCoreApplication::processEvents();
            // Comparing whole lists checks the count and the order as well as the titles.
            EXPECT_EQ(seen, step.toasts) << "at " << step.at << " s";
        }
    }
};

Snapshot withTemp(double t) {
    Snapshot s = quiet();
    s.cpuTemp = t;
    return s;
}
Snapshot withoutTemp() {
    Snapshot s = quiet();
    // No reading is different from a cool one: in the table, heat at 0 s and 15 s with this sample
    // between them still gives the toast at 15 s.
    s.cpuTemp.reset();
    return s;
}
Snapshot withMemory(int pressure, uint64_t swap) {
    Snapshot s = quiet();
    // Pressure and swap are set together because the memory rule looks at both: pressure 4 is
    // enough with no swap, while at pressure 2 it takes 10 GiB of swap.
    s.pressure = pressure;
    s.swapUsed = swap;
    return s;
}
Snapshot withVolumes(std::vector<VolumeInfo> volumes) {
    Snapshot s = quiet();
    // This replaces the roomy disk as well; rows that want to keep it pass quiet().volumes[0] back
    // in.
    s.volumes = std::move(volumes);
    return s;
}

struct Scenario {
    const char* name;
    std::vector<Step> steps;
};

// The table is built once, on first use, and the parameterised test picks rows by index. Each row
// starts with a new monitor, so holds, cooldowns and error counts do not pass from one row to the
// next.
const std::vector<Scenario>& scenarios() {
    // Heat must last 15 s, low memory 20 s and low space 5 s before a toast. A repeated heat toast
    // waits 600 s from the last one: raised at 20 s, it stays silent at 619 s and returns at 621
    // s, although the heat that began at 140 s had lasted long enough by 160 s. Error counts are
    // compared with the previous sample, so a volume's first count is only a baseline, and removal
    // forgets it. The card's toast at 2 s silences the rise at 600 s, and the one at 3603 s is
    // reported, being more than an hour later.
    static const std::vector<Scenario> all = {
        {"hot held 14 s, then 15 s, again after 10 min",
         {{0, withTemp(95), {}}, {14, withTemp(95), {}}, {15, withTemp(96), {"過熱提醒"}},
          {300, withTemp(96), {}}, {615, withTemp(95), {"過熱提醒"}}}},
        {"hot re-armed within the cooldown gives nothing",
         {{0, withTemp(95), {}}, {20, withTemp(95), {"過熱提醒"}}, {21, withTemp(90), {}},
          {140, withTemp(95), {}}, {160, withTemp(95), {}}, {619, withTemp(95), {}}, {621, withTemp(95), {"過熱提醒"}}}},
        {"a sample without temperature keeps the hold",
         {{0, withTemp(95), {}}, {10, withoutTemp(), {}}, {15, withTemp(95), {"過熱提醒"}}}},
        {"pressure 4 without swap",
         {{0, withMemory(4, 0), {}}, {19, withMemory(4, 0), {}}, {20, withMemory(4, 0), {"記憶體不足"}}}},
        {"10 GiB of swap at pressure 2",
         {{0, withMemory(2, 10 * GiB), {}}, {20, withMemory(2, 10 * GiB), {"記憶體不足"}}}},
        {"9.99 GiB of swap at pressure 2",
         {{0, withMemory(2, uint64_t(9.99 * GiB)), {}}, {30, withMemory(2, uint64_t(9.99 * GiB)), {}}}},
        {"card errors 0, 0, 3, a rise within the hour, one after it",
         {{0, withVolumes({quiet().volumes[0], volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 0)}), {}},
          {1, withVolumes({quiet().volumes[0], volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 0)}), {}},
          {2, withVolumes({quiet().volumes[0], volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 3)}), {"記憶卡讀寫錯誤"}},
          {600, withVolumes({quiet().volumes[0], volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 5)}), {}},
          {3603, withVolumes({quiet().volumes[0], volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 6)}), {"記憶卡讀寫錯誤"}}}},
        {"a card seen first with errors never alerts",
         {{0, withVolumes({volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 9)}), {}}}},
        {"an external disk's errors",
         {{0, withVolumes({volume("/media/EXT", 1000 * GB, 600 * GB, 0, true, false, 1)}), {}},
          {1, withVolumes({volume("/media/EXT", 1000 * GB, 600 * GB, 0, true, false, 2)}), {"硬碟讀寫錯誤"}}}},
        {"a non-ejectable disk's rising count",
         {{0, withVolumes({volume("/", 1000 * GB, 600 * GB, 0, false, false, 1)}), {}},
          {1, withVolumes({volume("/", 1000 * GB, 600 * GB, 0, false, false, 7)}), {}}}},
        {"a card removed, another mounted at its path with a higher count",
         {{0, withVolumes({volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 0)}), {}},
          {1, withVolumes({}), {}},
          {2, withVolumes({volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 4)}), {}},
          {3, withVolumes({volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 4)}), {}}}},
        {"1 TB with 45 GB free is low after 5 s",
         {{0, withVolumes({volume("/", 1000 * GB, 45 * GB)}), {}}, {4, withVolumes({volume("/", 1000 * GB, 45 * GB)}), {}},
          {5, withVolumes({volume("/", 1000 * GB, 45 * GB)}), {"硬碟快滿"}}}},
        {"4 TB with 150 GB free is low",
         {{0, withVolumes({volume("/", 4000 * GB, 150 * GB)}), {}}, {5, withVolumes({volume("/", 4000 * GB, 150 * GB)}), {"硬碟快滿"}}}},
        {"200 GB with 19 GB free and 2 GB purgeable is not low",
         {{0, withVolumes({volume("/", 200 * GB, 19 * GB, 2 * GB)}), {}}, {9, withVolumes({volume("/", 200 * GB, 19 * GB, 2 * GB)}), {}}}},
        {"100 GB with 9.9 GB available is low by the 20 GB floor",
         {{0, withVolumes({volume("/", 100 * GB, uint64_t(9.9 * GB))}), {}},
          {5, withVolumes({volume("/", 100 * GB, uint64_t(9.9 * GB))}), {"硬碟快滿"}}}},
        {"100 GB with 19.9 GB available is a fifth free: not low",
         {{0, withVolumes({volume("/", 100 * GB, uint64_t(19.9 * GB))}), {}},
          {9, withVolumes({volume("/", 100 * GB, uint64_t(19.9 * GB))}), {}}}},
        {"an empty 55 MB stick stays quiet for hours",
         {{0, withVolumes({volume("/media/u/STICK", 55'000'000, 53'000'000, 0, true)}), {}},
          {5, withVolumes({volume("/media/u/STICK", 55'000'000, 53'000'000, 0, true)}), {}},
          {7200, withVolumes({volume("/media/u/STICK", 55'000'000, 53'000'000, 0, true)}), {}}}},
        {"a 16 GB card at 5 % free is low, at 50 % not",
         {{0, withVolumes({volume("/media/A", 16 * GB, 800'000'000, 0, true, true), volume("/media/B", 16 * GB, 8 * GB, 0, true, true)}), {}},
          {5, withVolumes({volume("/media/A", 16 * GB, 800'000'000, 0, true, true), volume("/media/B", 16 * GB, 8 * GB, 0, true, true)}),
           {"記憶卡快滿"}}}},
        {"purgeable above the total counts as the total: not low",
         {{0, withVolumes({volume("/", 100 * GB, 1 * GB, 500 * GB)}), {}}, {9, withVolumes({volume("/", 100 * GB, 1 * GB, 500 * GB)}), {}}}},
        {"a volume of total 0 is never low",
         {{0, withVolumes({volume("/", 0, 0)}), {}}, {9, withVolumes({volume("/", 0, 0)}), {}}}},
        {"a full card has the card title",
         {{0, withVolumes({volume("/media/CARD", 64 * GB, 1 * GB, 0, true, true)}), {}},
          {5, withVolumes({volume("/media/CARD", 64 * GB, 1 * GB, 0, true, true)}), {"記憶卡快滿"}}}},
        {"two alerts in one sample: both posted, in rule order",
         {{0, [] { Snapshot s = withTemp(99); s.volumes = {volume("/", 1000 * GB, 10 * GB)}; return s; }(), {}},
          {15, [] { Snapshot s = withTemp(99); s.volumes = {volume("/", 1000 * GB, 10 * GB)}; return s; }(),
           {"過熱提醒", "硬碟快滿"}}}},
    };
    return all;
}

// The parameter is an index into scenarios(), not the row itself.
class AlertScenario : public ::testing::TestWithParam<size_t> {};

TEST_P(AlertScenario, RaisesTheExpectedToasts) {
    const Scenario& sc = scenarios()[GetParam()];
    // The row's name is added to failure messages, since the test's own name shows only the index.
    SCOPED_TRACE(sc.name);
    Fixture f;
    f.run(sc.steps);
}

// The range follows the size of the table, so a new row runs without a change here.
INSTANTIATE_TEST_SUITE_P(Table, AlertScenario, ::testing::Range<size_t>(0, scenarios().size()));

// The toast's rule (under 5 %) and the status item's (under 10 %), both with
// the 20 GB floor that only counts under a tenth of the volume.
TEST(Alerts, LowSpaceTable) {
    // Each row gives the raw figures and the expected answer of both rules, which differ only in
    // the fraction passed to isLowOnSpace.
    struct Case {
        const char* name;
        uint64_t total, free, purgeable;
        bool toast, warningColour;
    };
    // The limits are strict, so rows come in pairs around them. On 256 GB, 20 GB less one byte is
    // about 7.8 %, above the 5 % line, and only the floor makes it low; at exactly 20 GB the toast
    // stops, but the colour stays until a tenth, 25.6 GB. On 16 GB, 10 % is 1.6 GB: far below the
    // floor, yet not under a tenth, so neither rule applies. Purgeable space counts as available:
    // 10 GB plus 300 GB on 2 TB is 15.5 %.
    const Case cases[] = {
        {"55 MB empty", 55'000'000, 53'000'000, 0, false, false},
        {"55 MB full", 55'000'000, 1'000'000, 0, true, true},
        {"16 GB card at 5 %", 16 * GB, 800'000'000, 0, true, true},
        {"16 GB card at 50 %", 16 * GB, 8 * GB, 0, false, false},
        {"16 GB card at 10 %", 16 * GB, 1'600'000'000, 0, false, false},
        {"256 GB just under the 20 GB floor", 256 * GB, 20 * GB - 1, 0, true, true},
        {"256 GB at the 20 GB floor", 256 * GB, 20 * GB, 0, false, true},
        {"256 GB just under a tenth", 256 * GB, 25'600'000'000 - 1, 0, false, true},
        {"256 GB at a tenth", 256 * GB, 25'600'000'000, 0, false, false},
        {"2 TB just under 5 %", 2000 * GB, 100 * GB - 1, 0, true, true},
        {"2 TB at 5 %", 2000 * GB, 100 * GB, 0, false, true},
        {"2 TB just under a tenth", 2000 * GB, 200 * GB - 1, 0, false, true},
        {"2 TB at a tenth", 2000 * GB, 200 * GB, 0, false, false},
        {"2 TB with 10 GB free but 300 GB purgeable", 2000 * GB, 10 * GB, 300 * GB, false, false},
        {"purgeable above the total", 100 * GB, 1 * GB, UINT64_MAX, false, false},
        {"total 0", 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const VolumeInfo v = volume("/v", c.total, c.free, c.purgeable);
        EXPECT_EQ(isLowOnSpace(v, 0.05), c.toast);
        EXPECT_EQ(isLowOnSpace(v, 0.1), c.warningColour);
        // The monitor raises its toast exactly for the volumes the rule calls low.
        Fixture f;
        // Two samples 5 s apart just fill the low-space hold. The new Fixture for each row keeps
        // an earlier row's hold or cooldown from affecting this one. None of the volumes is a
        // card, so the disk title is expected.
        f.run({{0, withVolumes({v}), {}}, {5, withVolumes({v}), c.toast ? std::vector<std::string>{"硬碟快滿"} : std::vector<std::string>{}}});
    }
    // A plain 64-bit sum would wrap round to 1 GB less one byte and look low. The result is the
    // volume's total instead.
    EXPECT_EQ(availableSpace(volume("/v", 100 * GB, 1 * GB, UINT64_MAX)), 100 * GB);
}

TEST(Alerts, ToastValuesAndTheSecondOfTwoStays) {
    Fixture f;
    Snapshot s = withTemp(99);
    s.volumes = {volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 0)};
    // This sample starts the heat hold at 0 s and records the card's error count of 0 as the
    // baseline.
    f.monitor.check(s, f.center);
    f.clock.advance(15);
    s.volumes[0].ioErrors = 3;
    // The second volume appears only now, so its 5 s hold starts here. With 10 GB of 1000 GB free,
    // it is at 1 %.
    s.volumes.push_back(volume("/media/EXT", 1000 * GB, 10 * GB));
    // At 15 s the heat hold is full and the card's count has risen from 0 to 3, so two toasts are
    // posted.
    f.monitor.check(s, f.center);
    f.clock.advance(5);
    // At 20 s the low-space hold is full. Heat is within its cooldown and the error count has not
    // changed, so this adds one toast.
    f.monitor.check(s, f.center);
    // The queue runs once, after all three checks, so the toasts are delivered back to back and
    // the last one replaces the others.
    QCoreApplication::processEvents();
    // Hot and card errors came first; the low-space toast of the last sample stays.
    ASSERT_TRUE(f.center.shown());
    EXPECT_EQ(f.center.shown()->symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(f.center.shown()->detail, L10n::format(L10n::text("硬碟快滿說明"), QStringLiteral("EXT"), formatBytes(10 * GB)));
    EXPECT_TRUE(f.center.shown()->warn);
    EXPECT_DOUBLE_EQ(f.center.shown()->duration, 4.5);
}

TEST(Alerts, DetailsCarryTheirFigures) {
    Fixture f;
    std::vector<AlertCenter::Shown> shown;
    // The shown toast is copied at each signal, because the next toast replaces it in the centre.
    QObject::connect(&f.center, &AlertCenter::toastShown, [&] { shown.push_back(*f.center.shown()); });
    VolumeInfo card = volume("/media/CARD", 64 * GB, 60 * GB, 0, true, true, 0);
    // The first check only records the baseline of 0 errors; without it, the count of 3 below
    // would be a first sighting and raise nothing.
    f.monitor.check(withVolumes({card}), f.center);
    card.ioErrors = 3;
    // The two post calls go straight to the toast, without a hold to wait for. Both come before
    // the second check, which fixes the order of the three entries.
    f.monitor.postHot(95.4, f.center);
    f.monitor.postMemory(10.04, f.center);
    f.monitor.check(withVolumes({card}), f.center);
    QCoreApplication::processEvents();
    // This must stop the test on a mismatch, since the lines below index all three entries.
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].symbol, "thermometer.sun.fill");
    EXPECT_EQ(shown[0].detail, L10n::format(L10n::text("過熱說明"), 95.4));
    EXPECT_TRUE(shown[0].detail.contains("95"));
    EXPECT_EQ(shown[1].symbol, "memorychip.fill");
    // The figure 10.04 is shown with one decimal, as 10.0.
    EXPECT_TRUE(shown[1].detail.contains("10.0"));
    EXPECT_EQ(shown[2].symbol, "exclamationmark.octagon.fill");
    EXPECT_TRUE(shown[2].detail.contains("CARD"));
    // The detail carries the error count that the second check saw.
    EXPECT_TRUE(shown[2].detail.contains("3"));
}

TEST(Alerts, MonitorStateIsUntouchedBetweenChecks) {
    // The hook skips check while alerts are off: nothing here may reset the state.
    Fixture f;
    f.monitor.check(withTemp(97), f.center);
    // The copy is taken after a hot sample, so the comparison covers a monitor that has already
    // been given something to time.
    const auto since = f.monitor.since;
    f.clock.advance(300);
    // Moving the clock by 300 s must not change the stored state by itself; it is meant to change
    // in check.
    EXPECT_EQ(f.monitor.since, since);
}

}  // namespace

// The per-sample hook: what each consumer makes of one sample.
#include "tests/app/delegate_fixture.h"

#include <algorithm>

namespace {

using namespace delegatetest;

// Feeds hand-made samples to handleSnapshot and then looks at what each consumer kept: the title,
// the charge limit, alerts, the energy ranking, the histories, the disk scans and the fan check. A
// sample carries only the readings a test sets, so a missing battery, fan or volume list is itself
// a case. Time moves only through the fixture's clock, while tool runs for charging and fans end
// on their own and must be waited for before their effects are read.
BatteryInfo onBattery(double percent) {
    BatteryInfo b;
    b.percent = percent;
    b.plugged = false;
    b.health = 91.5;
    b.cycles = 120;
    b.chargeMethod = 2;
    b.chargeInhibited = 0;
    return b;
}

// Speeds are the same for every fan; only the number and the forced flag matter to these tests.
FanInfo fanInfo(int index, bool forced) {
    FanInfo f;
    f.id = index;
    f.rpm = 2000;
    f.minRPM = 1800;
    f.maxRPM = 6000;
    f.forced = forced;
    return f;
}

using HookTest = DelegateFixture;

TEST_F(HookTest, EachConsumerTakesTheSample) {
    // Stored before make(), so the delegate starts with the limit already on.
    defaults->setBool("chargeLimitOn", true);
    defaults->setInteger("chargeLimit", 80);
    make();
    // Only "/" is among the sample's volumes below, so the result for /media/gone has to be
    // dropped.
    store->setResult(scanResult("/media/gone"));
    store->setResult(scanResult("/"));

    Snapshot s;
    s.cpuTotal = 42;
    s.gpu = 10;
    s.cpuTemp = 96;
    // 85 % is above the limit of 80, which is what calls for charge-pause; running unplugged is
    // what starts the ranking.
    s.battery = onBattery(85);
    s.diskWrite = 50'000'000;
    s.volumes = {volume("/")};
    // The load history's first minute closes with this sample.
    clock.advance(60);
    d->handleSnapshot(s);

    ASSERT_TRUE(d->lastTitle);
    EXPECT_TRUE(d->lastTitle->plainText().startsWith("SSD ")) << d->lastTitle->plainText().toStdString();
    // The tool runs outside this call; reading the calls earlier could find none.
    d->charge.waitForToolRuns();
    EXPECT_EQ(chargeCalls(), QStringList{"charge-pause"});
    EXPECT_TRUE(d->alertMonitor.since.contains("hot"));
    EXPECT_TRUE(d->energy.isActive());
    ASSERT_EQ(history->minutes().size(), 1u);
    EXPECT_EQ(history->minutes()[0].cpu, 42);
    EXPECT_EQ(history->minutes()[0].gpu, 10);
    ASSERT_EQ(batteries->entries().size(), 1u);
    EXPECT_EQ(batteries->entries()[0].health, 91.5);
    EXPECT_EQ(batteries->entries()[0].cycles, 120);
    EXPECT_EQ(store->results().size(), 1u);
    EXPECT_TRUE(store->results().contains("/"));
    EXPECT_FALSE(d->fanStartupChecked) << "a sample without fans leaves the check for later";

    // The write rate held for 10 s keeps the machine awake.
    EXPECT_FALSE(awake.active());
    clock.advance(10);
    // One sample cannot show that a rate was held; the same rate 10 s later does.
    d->handleSnapshot(s);
    EXPECT_TRUE(awake.active());
    EXPECT_EQ(inhibitor.heldNames(), std::vector<std::string>{AutoAwake::assertionName});
}

TEST_F(HookTest, AlertsOffLeavesTheMonitorUntouched) {
    defaults->setBool("alertsOn", false);
    make();
    Snapshot s;
    s.cpuTemp = 99;
    s.pressure = 4;
    // Samples at 0, 30 and 60 s give a high reading time to last, so an alert that only waits for
    // its delay would show up.
    for (int i = 0; i < 3; ++i) {
        d->handleSnapshot(s);
        advance(30);
    }
    // Not even the start of a condition is noted while alerts are off.
    EXPECT_TRUE(d->alertMonitor.since.isEmpty());
    EXPECT_TRUE(d->alertMonitor.lastFired.isEmpty());
    EXPECT_TRUE(toasts.empty());
}

TEST_F(HookTest, ADesktopSampleSwitchesTheRankingOffAndRecordsNoBattery) {
    make();
    Snapshot laptop;
    laptop.battery = onBattery(60);
    d->handleSnapshot(laptop);
    ASSERT_TRUE(d->energy.isActive());
    ASSERT_EQ(batteries->entries().size(), 1u);
    // Plugged in: the ranking stops too.
    laptop.battery->plugged = true;
    d->handleSnapshot(laptop);
    EXPECT_FALSE(d->energy.isActive());

    laptop.battery = onBattery(60);
    // The ranking is started again so that the desktop sample has something to stop.
    d->handleSnapshot(laptop);
    ASSERT_TRUE(d->energy.isActive());
    Snapshot desktop;
    clock.setWall(clock.wallNow() + std::chrono::hours(48));  // another day: a battery would be recorded
    d->handleSnapshot(desktop);
    EXPECT_FALSE(d->energy.isActive());
    // Three battery samples on one day left one entry, and the desktop sample two days later adds
    // none.
    EXPECT_EQ(batteries->entries().size(), 1u);
}

// The hottest cpu reading stands in for the plain one when present, and the higher of cpu and gpu
// wins: 80 over 75, but 75 over 70. A missing reading is left out, and with none at all the result
// is empty rather than 0.
TEST(HottestTemperature, Table) {
    struct Case {
        std::optional<double> cpuMax, cpu, gpu, expected;
    };
    const Case cases[] = {
        {std::nullopt, 70, 75, 75},
        {80, 70, 75, 80},
        {std::nullopt, 70, std::nullopt, 70},
        {std::nullopt, std::nullopt, 75, 75},
        {std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        Snapshot s;
        s.cpuTempMax = c.cpuMax;
        s.cpuTemp = c.cpu;
        s.gpuTemp = c.gpu;
        EXPECT_EQ(hottestTemperature(s), c.expected);
    }
}

TEST_F(HookTest, FansLeftForcedGoBackToTheSystemOnce) {
    installKestrel(forcedFansTable());
    // A skip or a fatal failure inside a helper returns only from that helper, so the test has to
    // leave by itself.
    if (IsSkipped() || HasFatalFailure()) return;
    make();
    // Nothing in this run has asked for forced fans, so a forced one can only be left from before.
    ASSERT_EQ(d->fan.desired(), FanControl::Mode::automatic);
    const QString line = QString::fromUtf8("啟動時風扇還在強制模式（上次可能被強制結束），交還系統自動");

    d->handleSnapshot(Snapshot{});
    EXPECT_FALSE(d->fanStartupChecked) << "no fans: not used up";

    Snapshot s;
    // One forced fan among two is enough to trigger the check.
    s.fans = {fanInfo(0, true), fanInfo(1, false)};
    d->handleSnapshot(s);
    EXPECT_TRUE(d->fanStartupChecked);
    // The log and the keys are read only after the fan work has ended.
    settleFans();
    EXPECT_EQ(fanLog().filter(line).size(), 1);
    EXPECT_EQ(smcKey("F0Md"), "00");
    EXPECT_EQ(smcKey("F1Md"), "00");

    // Forced again later (by someone else): the check does not come back.
    toolsupport::writeFile(smcTable, forcedFansTable());
    d->handleSnapshot(s);
    settleFans();
    EXPECT_EQ(fanLog().filter(line).size(), 1);
    // Fan 0 keeps the forced value just written, so the second sample handed nothing back.
    EXPECT_EQ(smcKey("F0Md"), "01");
}

TEST_F(HookTest, TheForcedFanCheckWithoutAReadyToolDoesNothingAndIsUsedUp) {
    make();  // the sandbox holds no tool
    Snapshot s;
    s.fans = {fanInfo(0, true)};
    d->handleSnapshot(s);
    // Unlike a sample without fans, this one spends the check although nothing could be done.
    EXPECT_TRUE(d->fanStartupChecked);
    settleFans();
    EXPECT_TRUE(fanLog().isEmpty()) << fanLog().join('\n').toStdString();
    EXPECT_FALSE(d->fan.busy());
}

TEST_F(HookTest, ASampleWithoutVolumesLeavesTheStoreAlone) {
    make();
    store->setResult(scanResult("/"));
    store->setResult(scanResult("/media/card"));
    // No result is delivered for this scan, so it stays under way through both samples.
    store->scan(volume("/media/cam"));
    ASSERT_EQ(store->scanning().size(), 1u);

    d->handleSnapshot(Snapshot{});
    // An empty volume list is not taken to mean that every volume is gone.
    EXPECT_EQ(store->results().size(), 2u);
    EXPECT_EQ(store->scanning().size(), 1u);
    EXPECT_FALSE(scanStates.at(0)->cancelled);

    Snapshot s;
    // With a list present, anything outside it goes: the result for /media/card is dropped and the
    // scan of /media/cam cancelled.
    s.volumes = {volume("/")};
    d->handleSnapshot(s);
    EXPECT_EQ(store->results().size(), 1u);
    EXPECT_TRUE(scanStates.at(0)->cancelled);
}

}  // namespace

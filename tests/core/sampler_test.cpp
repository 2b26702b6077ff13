/*
 * Drives a Sampler with fake readers and mostly a manual clock, and checks when the groups of
 * readings run, which temperature source wins, how the histories grow and what reaches the main
 * thread. The readers answer from the fixture's Script and count their calls there, so a test sets
 * figures before a sample and reads counters after it. Calling sample or record gives its result
 * directly, while start and refreshNow queue work: the queue has to be drained and the Qt events
 * processed before the outcome can be checked.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QThread>

#include <sys/prctl.h>

#include <atomic>
#include <string>

#include "core/sampler.h"
#include "tests/support/qt_app.h"

namespace {

// What the fake readers were asked and what they answer; shared with the test.
struct Script {
    // The CPU is read in every sample, so cpuRuns counts samples. slowRuns is raised by the SMC
    // temperature reader and stands for the whole slow group.
    int cpuRuns = 0, hidRuns = 0, slowRuns = 0, starts = 0;
    double cpuTotal = 0;
    std::optional<double> gpu;
    std::optional<double> smcCpuTemp, smcCpuTempMax, smcBatteryTemp;
    std::optional<HidTemps::Die> hidDie;
    std::optional<double> hidBattery, hidSSD;
    std::optional<double> batteryOwnTemp;
    std::string cpuThread;
};

std::string threadName() {
    char name[32] = {};
    prctl(PR_GET_NAME, name);
    return name;
}

class FakeReaders : public SamplerReaders {
public:
    // Keeps a reference, so figures changed after the sampler was made take effect at its next
    // reading. The script has to outlive the sampler.
    explicit FakeReaders(Script& s) : s_(s) {}
    void start() override { ++s_.starts; }
    void readCPU(Snapshot& snap) override {
        ++s_.cpuRuns;
        s_.cpuThread = threadName();
        snap.cpuTotal = s_.cpuTotal;
    }
    std::optional<double> readGPU() override { return s_.gpu; }
    void readHIDTemps(HidTemps& hid) override {
        ++s_.hidRuns;
        hid.die = s_.hidDie;
        hid.battery = s_.hidBattery;
        hid.ssd = s_.hidSSD;
    }
    void readSMCTemps(Snapshot& snap) override {
        ++s_.slowRuns;
        snap.cpuTemp = s_.smcCpuTemp;
        snap.cpuTempMax = s_.smcCpuTempMax;
        snap.batteryTemp = s_.smcBatteryTemp;
    }
    // The fan carries the current slow count, so fans read again after another slow run would
    // differ from carried ones: 2 instead of 1.
    void readFans(Snapshot& snap) override { snap.fans = {FanInfo{0, double(s_.slowRuns), 0, 0, false}}; }
    std::optional<BatteryInfo> readBattery() override {
        BatteryInfo b;
        b.percent = 50;
        b.tempC = s_.batteryOwnTemp;
        return b;
    }

private:
    Script& s_;
};

class SamplerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp();
    }
    std::unique_ptr<Sampler> make(double interval = 1) {
        return std::make_unique<Sampler>(interval, std::make_unique<FakeReaders>(script), clock);
    }
    // Lets queued sampler work and the main-thread hand-over run.
    static void settle(Sampler& s) {
        // The order matters: the queued sample posts its hand-over while draining, and processing
        // events then delivers it. The other way round, the hand-over would still be pending on
        // return.
        s.queue().drain();
        QCoreApplication::processEvents();
    }
    static std::vector<QString> names(const Sampler& s) {
        std::vector<QString> out;
        for (const auto& t : s.timings()) out.push_back(t.name);
        return out;
    }

    Script script;
    ManualClock clock;
};

TEST_F(SamplerTest, FirstSampleRunsBothGroupsAndLaterOnesCarryTheSlowFigures) {
    auto s = make();
    script.smcCpuTemp = 60;
    Snapshot first = s->sample(false);
    EXPECT_EQ(script.hidRuns, 1);
    EXPECT_EQ(script.slowRuns, 1);
    EXPECT_EQ(names(*s), (std::vector<QString>{"CPU", "GPU", "記憶體", "硬碟容量", "硬碟讀寫", "網路", "HID溫度",
                                               "SMC溫度", "風扇", "電池"}));
    ASSERT_TRUE(first.battery);

    clock.advance(1);
    script.smcCpuTemp = 99;  // not read again this tick
    Snapshot second = s->sample(false);
    // After 1 s neither the slow nor the HID group is due, so six of the ten timings remain, those
    // from CPU to network.
    EXPECT_EQ(s->timings().size(), 6u);
    EXPECT_EQ(script.slowRuns, 1);
    EXPECT_EQ(second.fans, first.fans);
    EXPECT_EQ(second.battery, first.battery);
    EXPECT_EQ(second.cpuTemp, 60);
    EXPECT_EQ(second.timestamp - first.timestamp, std::chrono::seconds(1));
}

TEST_F(SamplerTest, GroupsRunOnTheirOwnClocks) {
    auto s = make();
    // One sample per second for 10 s: slow at 0,2,4,6,8,10; HID at 0,5,10.
    for (int t = 0; t <= 10; ++t) {
        s->sample(false);
        // The clock stays put after the last sample, so the eleven samples cover 0 to 10 s with
        // both ends included.
        if (t < 10) clock.advance(1);
    }
    EXPECT_EQ(script.cpuRuns, 11);
    EXPECT_EQ(script.slowRuns, 6);
    EXPECT_EQ(script.hidRuns, 3);
}

TEST_F(SamplerTest, ForcedSampleRunsBothGroupsAgain) {
    auto s = make();
    s->sample(false);
    // Far too soon for either group to be due by itself; the flag passed to sample is what runs
    // them.
    clock.advance(0.1);
    s->sample(true);
    EXPECT_EQ(s->timings().size(), 10u);
    EXPECT_EQ(script.slowRuns, 2);
    EXPECT_EQ(script.hidRuns, 2);
}

TEST_F(SamplerTest, RefreshNowRunsTheSlowGroupButNotAnEarlyHidGroup) {
    auto s = make();
    s->start();
    settle(*s);
    EXPECT_EQ(script.starts, 1);
    EXPECT_EQ(script.cpuRuns, 1);
    clock.advance(0.5);
    s->refreshNow();
    settle(*s);
    EXPECT_EQ(script.cpuRuns, 2);
    EXPECT_EQ(script.slowRuns, 2);
    // Half a second after the first reading, the HID group's 5 s have not passed, and a refresh
    // does not override that.
    EXPECT_EQ(script.hidRuns, 1);
    clock.advance(0.5);  // the timer's first tick, 1 s after start
    settle(*s);
    EXPECT_EQ(script.cpuRuns, 3);
    // The slow count stays at 2 because the refresh at 0.5 s restarted that group's 2 s.
    EXPECT_EQ(script.slowRuns, 2);
}

TEST_F(SamplerTest, TemperatureMergeRules) {
    using Die = HidTemps::Die;
    // The first six figures are what the sources answer, the last three what the snapshot must
    // hold. In the second case the SMC has nothing, so the die's 50 and 55 become the CPU figures
    // and 31 beats the battery's own 32.
    struct Case {
        std::optional<double> smcCpu, smcMax, smcBattery;
        std::optional<Die> die;
        std::optional<double> hidBattery, batteryOwn;
        std::optional<double> cpuTemp, cpuTempMax, batteryTemp;
    };
    const Case cases[] = {
        {70, 80, 30, Die{50, 55}, 31, 32, 70, 80, 30},                         // SMC first
        {{}, {}, {}, Die{50, 55}, 31, 32, 50, 55, 31},                         // then HID
        {{}, {}, {}, {}, {}, 32, {}, {}, 32},                                 // then the battery itself
        {{}, {}, {}, {}, {}, {}, {}, {}, {}},                                 // nothing
    };
    for (const auto& c : cases) {
        // Clears the answers and counters of the previous case. Its sampler is already destroyed
        // here, so no reader is using the script.
        Script fresh;
        script = fresh;
        script.smcCpuTemp = c.smcCpu;
        script.smcCpuTempMax = c.smcMax;
        script.smcBatteryTemp = c.smcBattery;
        script.hidDie = c.die;
        script.hidBattery = c.hidBattery;
        script.batteryOwnTemp = c.batteryOwn;
        script.hidSSD = 41;
        auto s = make();
        Snapshot snap = s->sample(false);
        EXPECT_EQ(snap.cpuTemp, c.cpuTemp);
        EXPECT_EQ(snap.cpuTempMax, c.cpuTempMax);
        EXPECT_EQ(snap.batteryTemp, c.batteryTemp);
        EXPECT_EQ(snap.ssdTemp, 41);
    }
}

TEST_F(SamplerTest, LoadHistoriesKeepTheNewestNinety) {
    auto s = make();
    for (int i = 1; i <= 91; ++i) {
        Snapshot snap = Snapshot::empty(clock);
        snap.cpuTotal = i;
        if (i != 91) snap.gpu = i;
        s->record(snap);
    }
    // Of 91 recorded values the first is dropped, which leaves 2 to 91.
    ASSERT_EQ(s->cpuHist().size(), 90u);
    EXPECT_EQ(s->cpuHist().front(), 2);
    EXPECT_EQ(s->cpuHist().back(), 91);
    EXPECT_EQ(s->gpuHist().front(), 2);
    EXPECT_EQ(s->gpuHist().back(), 0);  // no GPU figure counts as 0
    EXPECT_EQ(s->latest().cpuTotal, 91);
}

TEST_F(SamplerTest, TemperatureHistoryIsSpacedAndCapped) {
    auto s = make();
    Snapshot none = Snapshot::empty(clock);
    // A snapshot without a CPU temperature adds no point and does not start the spacing either:
    // the sample at the same moment below is still taken.
    s->record(none);
    EXPECT_TRUE(s->tempHist().empty());
    // 9 s apart: points at 0, 18, 36 of the five samples.
    for (int i = 0; i < 5; ++i) {
        Snapshot snap = Snapshot::empty(clock);
        snap.cpuTemp = 40 + i;
        s->record(snap);
        clock.advance(9);
    }
    // Gaps of 9 s are too short, so every other sample is left out: 40 at 0 s, 42 at 18 s, 44 at
    // 36 s.
    EXPECT_EQ(s->tempHist(), (std::vector<double>{40, 42, 44}));

    // A wall-clock step backwards does not freeze the history.
    clock.setWall(clock.wallNow() - std::chrono::hours(24));
    // The clock has now advanced 19 s since the last point, enough for a new one although the wall
    // time lies a day back.
    clock.advance(10);
    Snapshot after = Snapshot::empty(clock);
    after.cpuTemp = 50;
    s->record(after);
    EXPECT_EQ(s->tempHist().back(), 50);

    for (int i = 0; i < 400; ++i) {
        clock.advance(10);
        Snapshot snap = Snapshot::empty(clock);
        snap.cpuTemp = 1000 + i;
        s->record(snap);
    }
    // Steps of 10 s are long enough for every sample to count. Of the 400 values from 1000 to 1399
    // the newest 360 stay, beginning with 1040.
    ASSERT_EQ(s->tempHist().size(), 360u);
    EXPECT_EQ(s->tempHist().front(), 1040);
    EXPECT_EQ(s->tempHist().back(), 1399);
}

TEST_F(SamplerTest, PublishesOnlyWhilePublishingButTheHookAlwaysRuns) {
    auto s = make();
    QSignalSpy snapSpy(s.get(), &Sampler::snapChanged);
    std::vector<double> hookSaw;
    s->onUpdate = [&](const Snapshot& snap) {
        // The hook sees latest and the histories already updated.
        EXPECT_EQ(s->latest().cpuTotal, snap.cpuTotal);
        hookSaw.push_back(s->cpuHist().back());
    };
    script.cpuTotal = 10;
    s->refreshNow();
    settle(*s);
    EXPECT_EQ(hookSaw, std::vector<double>{10});
    EXPECT_EQ(snapSpy.count(), 0);
    // Without publishing, the sample reaches the hook and latest(), while snap() and the published
    // history keep their initial state.
    EXPECT_EQ(s->snap().cpuTotal, 0);
    EXPECT_TRUE(s->cpuHistory().empty());

    s->setPublishing(true);
    script.cpuTotal = 20;
    s->refreshNow();
    settle(*s);
    EXPECT_EQ(snapSpy.count(), 1);
    EXPECT_EQ(s->snap().cpuTotal, 20);
    // The published history includes the 10 that was sampled while publishing was off.
    EXPECT_EQ(s->cpuHistory(), (std::vector<double>{10, 20}));

    s->setPublishing(false);
    script.cpuTotal = 30;
    s->refreshNow();
    settle(*s);
    EXPECT_EQ(s->snap().cpuTotal, 20);
    EXPECT_EQ(s->latest().cpuTotal, 30);
    // Publishing by hand brings out the latest sample without another reading or hook call, so the
    // hook count below stays at 3.
    s->publish();
    EXPECT_EQ(s->snap().cpuTotal, 30);
    EXPECT_EQ(hookSaw.size(), 3u);
}

TEST_F(SamplerTest, IntervalChangeRestartsTheTimer) {
    auto s = make(1);
    s->start();
    settle(*s);
    clock.advance(1);
    settle(*s);
    EXPECT_EQ(script.cpuRuns, 2);
    clock.advance(0.5);
    s->setInterval(2);
    // Now at 3.4 s. The old 1 s timer would have ticked at 2 s and 3 s, so an unchanged count
    // shows that it was replaced.
    clock.advance(1.9);
    settle(*s);
    EXPECT_EQ(script.cpuRuns, 2);
    clock.advance(0.1);  // 2 s after the change
    settle(*s);
    EXPECT_EQ(script.cpuRuns, 3);
    clock.advance(2);
    settle(*s);
    EXPECT_EQ(script.cpuRuns, 4);
    EXPECT_EQ(s->interval(), 2);
}

TEST_F(SamplerTest, NonPositiveIntervalFallsBackToOneSecond) {
    // NaN needs its own case, as it compares false with everything and slips through a plain test
    // for zero or less.
    for (double bad : {0.0, -3.0, std::nan("")}) EXPECT_EQ(make(bad)->interval(), 1);
}

TEST_F(SamplerTest, SetIntervalBeforeStartDoesNotStartTicking) {
    auto s = make();
    s->setInterval(2);
    clock.advance(10);
    settle(*s);
    EXPECT_EQ(script.cpuRuns, 0);
}

TEST_F(SamplerTest, AHandOverAfterTheSamplerIsGoneDoesNothing) {
    // Declared outside the block because the hook refers to it and the pending call is delivered
    // after the block has ended.
    bool hookRan = false;
    {
        auto s = make();
        s->onUpdate = [&](const Snapshot&) { hookRan = true; };
        s->refreshNow();
        s->queue().drain();  // the hand-over is now waiting on the main thread
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(hookRan);
}

TEST_F(SamplerTest, TicksRunOnTheSamplerThreadAndTheHookOnTheMainThread) {
    Sampler s(1, std::make_unique<FakeReaders>(script));  // the real clock
    std::atomic<int> hooks{0};
    bool hookOnMain = true;
    s.onUpdate = [&](const Snapshot&) {
        hookOnMain = hookOnMain && QThread::currentThread() == QCoreApplication::instance()->thread();
        ++hooks;
    };
    s.start();
    // The time limit lets a timer that never ticks fail at the assertion below instead of hanging
    // the test.
    QElapsedTimer waited;
    waited.start();
    while (hooks < 2 && waited.elapsed() < 30000) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    ASSERT_GE(hooks.load(), 2);
    EXPECT_TRUE(hookOnMain);
    // The name was recorded by readCPU on the thread that ran it. Linux keeps at most 15
    // characters of a thread name, and this one has 14.
    EXPECT_EQ(script.cpuThread, "telvin.sampler");
}

}  // namespace

#include <gtest/gtest.h>

#include "core/sampler.h"
#include "core/sampler_fans.h"
#include "core/sampler_temps.h"
#include "core/smc_values.h"
#include "sensors_support.h"
#include "tests/support/qt_app.h"

namespace {

class Sensors : public ::testing::Test {
protected:
    void SetUp() override {
        devices.setKeys();
        devices.setHid();
        ASSERT_TRUE(smc.open());
    }
    SensorDevices& devices = SensorDevices::instance();
    SmcValues smc;
};

Snapshot slowSnapshot(TempReader& temps) {
    Snapshot s = Snapshot::empty();
    temps.readSMCTemps(s);
    return s;
}

TEST_F(Sensors, DiscoveryKeepsPlausibleProcessorAndGraphicsKeysInIndexOrder) {
    TempReader temps(smc);
    temps.discoverKeys();
    // Left out: TA0P (not a candidate), Te05 (4.9), Tp09 (130), Tp0Z (unreadable), Tp0F (undecodable).
    EXPECT_EQ(temps.cpuKeys(), (std::vector<std::string>{"Tp01", "Tp02", "Te0S"}));
    EXPECT_EQ(temps.gpuKeys(), (std::vector<std::string>{"Tg0f", "Tg1X"}));
    EXPECT_EQ(temps.smcSummary(), QStringLiteral("SMC=OK CPU溫度key=Tp01,Tp02,Te0S GPU溫度key=Tg0f,Tg1X"));

    Snapshot s = slowSnapshot(temps);
    EXPECT_DOUBLE_EQ(*s.cpuTemp, (45.5 + 60 + 70) / 3);
    EXPECT_DOUBLE_EQ(*s.cpuTempMax, 70);
    EXPECT_DOUBLE_EQ(*s.gpuTemp, 53);
    EXPECT_DOUBLE_EQ(*s.batteryTemp, 35);

    // A key dropped at discovery stays out however it reads later.
    devices.setKeys({{"Te05", floatKey("Te05", 100)}, {"Tp09", floatKey("Tp09", 100)}});
    s = slowSnapshot(temps);
    EXPECT_DOUBLE_EQ(*s.cpuTempMax, 70);
    EXPECT_DOUBLE_EQ(*s.cpuTemp, (45.5 + 60 + 70) / 3);
}

TEST_F(Sensors, ReadingWindowsAndStickyValues) {
    TempReader temps(smc);
    temps.discoverKeys();
    slowSnapshot(temps);

    // 135 is left out of the average and the maximum.
    devices.setKeys({{"Tp02", floatKey("Tp02", 135)}});
    Snapshot s = slowSnapshot(temps);
    EXPECT_DOUBLE_EQ(*s.cpuTemp, (45.5 + 70) / 2);
    EXPECT_DOUBLE_EQ(*s.cpuTempMax, 70);

    // Every processor key outside 20-130 and the graphics keys gone: the last good
    // figures are repeated.
    devices.setKeys({{"Tp01", "Tp01 \"sp78\" 2 1400"},  // 20.0
                     {"Tp02", floatKey("Tp02", 135)},
                     {"Te0S", floatKey("Te0S", 130)},
                     {"Tg0f", ""},
                     {"Tg1X", ""}});
    s = slowSnapshot(temps);
    EXPECT_DOUBLE_EQ(*s.cpuTemp, (45.5 + 70) / 2);
    EXPECT_DOUBLE_EQ(*s.cpuTempMax, 70);
    EXPECT_DOUBLE_EQ(*s.gpuTemp, 53);
}

TEST_F(Sensors, BatterySensorBound) {
    TempReader temps(smc);
    const struct {
        float value;
        std::optional<double> expected;
    } cases[] = {{80, std::nullopt}, {5, std::nullopt}, {79.5f, 79.5}, {5.5f, 5.5}, {-3, std::nullopt}};
    for (const auto& c : cases) {
        devices.setKeys({{"TB0T", floatKey("TB0T", c.value)}});
        EXPECT_EQ(slowSnapshot(temps).batteryTemp, c.expected) << c.value;
    }
    devices.setKeys({{"TB0T", ""}});
    EXPECT_FALSE(slowSnapshot(temps).batteryTemp);
}

TEST_F(Sensors, NothingFromTheSmcWhileItIsNotOpen) {
    SmcValues closed;  // never opened by this sampler
    TempReader temps(closed);
    temps.discoverKeys();
    Snapshot s = slowSnapshot(temps);
    FanReader(closed).readFans(s);
    EXPECT_FALSE(s.cpuTemp || s.cpuTempMax || s.gpuTemp || s.batteryTemp);
    EXPECT_TRUE(s.fans.empty());
    EXPECT_EQ(temps.smcSummary(), QStringLiteral("SMC=失敗 CPU溫度key= GPU溫度key="));
}

std::vector<FanInfo> fans(FanReader& reader) {
    Snapshot s = Snapshot::empty();
    reader.readFans(s);
    return s.fans;
}

TEST_F(Sensors, FanList) {
    FanReader reader(smc);
    // Fan 0 forced through "Md"; fan 1 without a speed key, forced through the
    // lower-case "md"; fan 2 with a negative speed and mode 2 (not forced).
    EXPECT_EQ(fans(reader), (std::vector<FanInfo>{{0, 2000, 1200, 6000, true},
                                                  {1, 0, 1000, 5000, true},
                                                  {2, 0, 0, 0, false}}));

}

TEST_F(Sensors, FanCount) {
    const struct {
        const char* what;
        std::string fnum;
        size_t count;
    } counts[] = {
        {"no count", "", 0},
        {"zero", "FNum \"ui8 \" 1 00", 0},
        {"fraction", floatKey("FNum", 2.7f), 2},
        {"beyond one digit", "FNum \"ui8 \" 1 c8", size_t(FanReader::maxFans)},
    };
    for (const auto& c : counts) {
        devices.setKeys({{"FNum", c.fnum}});
        SmcValues fresh;  // a key keeps its type for the run, so each case is a new run
        ASSERT_TRUE(fresh.open());
        FanReader reader(fresh);
        EXPECT_EQ(fans(reader).size(), c.count) << c.what;
    }
}

TEST_F(Sensors, FanModeKeyIsProbedOncePerFan) {
    FanReader reader(smc);
    devices.setKeys({{"FNum", "FNum \"ui8 \" 1 04"}});
    auto list = fans(reader);
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[3], (FanInfo{3, 0, 0, 0, false}));  // no keys at all

    // A mode key that appears later is not looked for again in this run.
    devices.setKeys({{"FNum", "FNum \"ui8 \" 1 04"}, {"F2Md", "F2Md \"ui8 \" 1 01\nF3Md \"ui8 \" 1 01"}});
    list = fans(reader);
    EXPECT_TRUE(list[2].forced);  // its key was known: the value is read anew
    EXPECT_FALSE(list[3].forced);
}

TEST_F(Sensors, HidGroupsByFirstWord) {
    HidTemps hid;
    readHIDTemps(hid);
    // "NAND battery" (70) is storage only; "PMU tdie3" (0) and "PMU tcal" are ignored.
    EXPECT_EQ(hid.ssd, 70);
    EXPECT_EQ(hid.battery, 31);
    ASSERT_TRUE(hid.die);
    EXPECT_DOUBLE_EQ(hid.die->avg, 55);
    EXPECT_DOUBLE_EQ(hid.die->max, 60);

    devices.setHid({{"PMU tdie1", "0"}, {"PMU tdie2", "none"}, {"gas gauge battery", "-1"}, {"NAND battery", "20"}});
    readHIDTemps(hid);
    EXPECT_EQ(hid.ssd, 44);
    EXPECT_FALSE(hid.battery);
    EXPECT_FALSE(hid.die);
}

class SamplerSensors : public Sensors {
protected:
    void SetUp() override {
        Sensors::SetUp();
        testsupport::qtApp();
    }
    Snapshot sampleOnce() {
        Sampler sampler(1, makeSystemReaders(clock), clock);
        sampler.prepare();
        summary = sampler.smcSummary();
        return sampler.sample(true);
    }
    // The power_supply tree is PELORIN_SYSROOT (sensors-laptop-charge).
    ManualClock clock;
    QString summary;
};

TEST_F(SamplerSensors, SmcFiguresWinOverHid) {
    Snapshot s = sampleOnce();
    EXPECT_DOUBLE_EQ(*s.cpuTemp, (45.5 + 60 + 70) / 3);
    EXPECT_DOUBLE_EQ(*s.cpuTempMax, 70);
    EXPECT_DOUBLE_EQ(*s.gpuTemp, 53);
    EXPECT_EQ(s.ssdTemp, 70);
    EXPECT_EQ(s.batteryTemp, 35);
    EXPECT_EQ(s.fans.size(), 3u);
    ASSERT_TRUE(s.battery);
    EXPECT_DOUBLE_EQ(s.battery->percent, 75);
    EXPECT_EQ(s.battery->chargeMethod, 1);
    EXPECT_EQ(s.battery->chargeInhibited, 1);
}

TEST_F(SamplerSensors, ProcessorFromHidDiesWhenTheSmcHasNone) {
    devices.setKeys({{"Tp01", ""}, {"Tp02", ""}, {"Te0S", ""}});
    Snapshot s = sampleOnce();
    EXPECT_EQ(summary, QStringLiteral("SMC=OK CPU溫度key= GPU溫度key=Tg0f,Tg1X"));
    EXPECT_DOUBLE_EQ(*s.cpuTemp, 55);
    EXPECT_DOUBLE_EQ(*s.cpuTempMax, 60);
}

TEST_F(SamplerSensors, BatteryTemperatureFallsBackToHidThenToTheBattery) {
    devices.setKeys({{"TB0T", floatKey("TB0T", 80)}});
    EXPECT_EQ(sampleOnce().batteryTemp, 31);
    devices.setHid({{"gas gauge battery", "none"}});
    EXPECT_EQ(sampleOnce().batteryTemp, 30.5);  // the supply's temp, 305 tenths
}

}  // namespace

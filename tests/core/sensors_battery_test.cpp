/*
 * Follows the battery figures from the power supply files to the finished result: batterySupply
 * picks the supply, batteryProperties turns its files into a property map, batteryInfoFrom derives
 * charge, power and health from the map, and BatteryReader adds the SMC's charge control and a
 * health report fetched in the background. The first tests pass in hand-made maps, while the later
 * ones set up a FixtureTree, which has to be in place before anything is read. The maps hold
 * charge in mAh, voltage in mV and current in mA.
 */
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>

#include "core/battery_health.h"
#include "core/sampler_battery.h"
#include "core/smc_values.h"
#include "fixture_tree.h"
#include "platform/system/battery_supply.h"
#include "sensors_support.h"
#include "tests/support/qt_app.h"

namespace {

// A battery as the registry entry describes it: 3000 of 4000 mAh, discharging.
QVariantMap entry(const QVariantMap& changes = {}) {
    QVariantMap p{{"CurrentCapacity", 3000}, {"MaxCapacity", 4000},   {"IsCharging", false},
                  {"ExternalConnected", false}, {"FullyCharged", false}, {"DesignCapacity", 5000}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        // A default-constructed QVariant is invalid, so passing one takes the property out instead
        // of storing an empty value. This lets a test tell a missing property from one that is
        // zero.
        if (it->isValid())
            p[it.key()] = *it;
        else
            p.remove(it.key());
    }
    return p;
}
const QVariant gone;  // removes a property

TEST(BatteryInfoFrom, NoBatteryWithoutUsableChargeFigures) {
    // A missing, zero or negative maximum gives no battery at all, rather than a division by zero
    // or a negative percentage. Text is refused even when it would parse as a number.
    const QVariantMap cases[] = {
        entry({{"MaxCapacity", 0}}),
        entry({{"MaxCapacity", gone}}),
        entry({{"CurrentCapacity", gone}}),
        entry({{"CurrentCapacity", "3000"}}),                   // text, not a number
        entry({{"CurrentCapacity", std::nan("")}}),
        entry({{"MaxCapacity", -4000}}),
    };
    for (const auto& c : cases) EXPECT_FALSE(batteryInfoFrom(c, std::nullopt)) << QJsonDocument::fromVariant(c).toJson().toStdString();
}

TEST(BatteryInfoFrom, PercentIsClampedToAPercentage) {
    // 4200 of 4000 would be 105 % and is cut to 100, and a negative charge becomes 0. The last
    // case shows that the two figures may be percentages themselves, as just their ratio counts.
    const struct {
        double current, max, percent;
    } cases[] = {{3000, 4000, 75}, {4200, 4000, 100}, {-5, 4000, 0}, {80, 100, 80}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(batteryInfoFrom(entry({{"CurrentCapacity", c.current}, {"MaxCapacity", c.max}}), {})->percent,
                         c.percent)
            << c.current;
}

TEST(BatteryInfoFrom, MinutesLeft) {
    // The charging flag selects the figure: time to empty while discharging, time to full while
    // charging. The other one is never a fallback, so a charging battery without a time to full
    // has no minutes even though 30 is given for emptying. On discharge 0 and 65535 both mean no
    // estimate, while 65534 is taken as it is.
    const struct {
        bool charging;
        QVariant toEmpty, toFull;
        std::optional<int> minutes;
    } cases[] = {
        {false, 65535, 10, std::nullopt}, {false, 65534, 10, 65534}, {false, 0, 10, std::nullopt},
        {false, gone, 10, std::nullopt},  {true, 30, 90, 90},        {true, 30, gone, std::nullopt},
    };
    for (const auto& c : cases) {
        auto b = batteryInfoFrom(
            entry({{"IsCharging", c.charging}, {"AvgTimeToEmpty", c.toEmpty}, {"AvgTimeToFull", c.toFull}}), {});
        EXPECT_EQ(b->minutesLeft, c.minutes) << c.charging << " " << c.toEmpty.toInt();
    }
}

TEST(BatteryInfoFrom, HealthChain) {
    const QVariantMap data{{"MaximumCapacityPercent", 85}};
    // The order of sources is the report, the property, the same key inside BatteryData, then
    // nominal and at last raw capacity against the design capacity. For example, 4000 of 5000 mAh
    // gives 80 and 4500 of 5000 gives 90. A percentage of 0 counts as missing and the search goes
    // on; a design capacity of 0 leaves nothing to divide by, so health stays empty.
    const struct {
        const char* what;
        std::optional<BatteryHealth> sys;
        QVariantMap props;
        std::optional<double> health;
    } cases[] = {
        {"report first", BatteryHealth{87, "Normal"}, entry({{"MaximumCapacityPercent", 90}}), 87},
        {"report without a figure", BatteryHealth{}, entry({{"MaximumCapacityPercent", 90}}), 90},
        {"property", std::nullopt, entry({{"MaximumCapacityPercent", 90}, {"BatteryData", data}}), 90},
        {"battery data", std::nullopt, entry({{"BatteryData", data}}), 85},
        {"zero percent: nominal", std::nullopt,
         entry({{"MaximumCapacityPercent", 0}, {"NominalChargeCapacity", 4000}}), 80},
        {"raw", std::nullopt, entry({{"AppleRawMaxCapacity", 4500}}), 90},
        {"nominal before raw", std::nullopt, entry({{"AppleRawMaxCapacity", 4500}, {"NominalChargeCapacity", 4000}}),
         80},
        {"no design", std::nullopt, entry({{"DesignCapacity", 0}, {"NominalChargeCapacity", 4000}}), std::nullopt},
        {"nothing", std::nullopt, entry(), std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(batteryInfoFrom(c.props, c.sys)->health, c.health) << c.what;
}

TEST(BatteryInfoFrom, PowerFigures) {
    // Watts are mV times mA over a million: 12000 and -1500 give -18, negative while discharging.
    // The instant current is preferred to the average one. Telemetry input is in mW and counts
    // only while external power is connected, so 45000 gives 45 W or nothing. Zero from the
    // adapter or the telemetry means unknown.
    const struct {
        const char* what;
        QVariantMap props;
        std::optional<double> watts;
        std::optional<int> adapter;
        std::optional<double> input;
    } cases[] = {
        {"instant", entry({{"Voltage", 12000}, {"InstantAmperage", -1500}, {"Amperage", -1000}}), -18.0, {}, {}},
        {"average", entry({{"Voltage", 12000}, {"Amperage", 1000}}), 12.0, {}, {}},
        {"no voltage", entry({{"InstantAmperage", -1500}}), {}, {}, {}},
        {"adapter 0", entry({{"AdapterDetails", QVariantMap{{"Watts", 0}}}}), {}, {}, {}},
        {"adapter 96", entry({{"AdapterDetails", QVariantMap{{"Watts", 96}}}}), {}, 96, {}},
        {"input plugged",
         entry({{"ExternalConnected", true}, {"PowerTelemetryData", QVariantMap{{"SystemPowerIn", 45000}}}}), {}, {}, 45.0},
        {"input unplugged", entry({{"PowerTelemetryData", QVariantMap{{"SystemPowerIn", 45000}}}}), {}, {}, {}},
        {"input zero", entry({{"ExternalConnected", true}, {"PowerTelemetryData", QVariantMap{{"SystemPowerIn", 0}}}}),
         {}, {}, {}},
    };
    for (const auto& c : cases) {
        auto b = batteryInfoFrom(c.props, {});
        EXPECT_EQ(b->watts, c.watts) << c.what;
        EXPECT_EQ(b->adapterWatts, c.adapter) << c.what;
        EXPECT_EQ(b->inputWatts, c.input) << c.what;
    }
}

TEST(BatteryInfoFrom, TemperatureCyclesFlagsAndCondition) {
    auto b = batteryInfoFrom(entry({{"Temperature", 3050}, {"CycleCount", 412}, {"IsCharging", true},
                                    {"ExternalConnected", true}, {"FullyCharged", true}}),
                             BatteryHealth{87, "Normal"});
    // The property is in hundredths of a degree.
    EXPECT_EQ(b->tempC, 30.5);
    EXPECT_EQ(b->cycles, 412);
    EXPECT_TRUE(b->charging && b->plugged && b->full);
    EXPECT_EQ(b->condition, QStringLiteral("Normal"));

    b = batteryInfoFrom(entry({{"Temperature", 0}}), BatteryHealth{});
    // A temperature of 0 is taken as no reading, and a missing cycle count stays empty instead of
    // turning into 0.
    EXPECT_FALSE(b->tempC);
    EXPECT_FALSE(b->cycles);
    EXPECT_FALSE(b->charging || b->plugged || b->full);
    EXPECT_FALSE(b->condition);
}

TEST(BatteryInfoFrom, HealthDetail) {
    // The BatteryData part of the line takes numbers with a capacity key and sorts them by name,
    // so the cycle count, state of charge and text drop out. The 87.4 and 4000.4 are shown as
    // whole numbers, while 4100.5 inside the brackets keeps its fraction.
    const QVariantMap data{{"MaximumCapacityPercent", 85}, {"DesignCapacity", 5000}, {"CycleCount", 3},
                           {"StateOfCharge", 70},          {"QmaxCapacity", 4100.5}, {"Name", "x"}};
    auto b = batteryInfoFrom(entry({{"BatteryData", data}, {"NominalChargeCapacity", 4000.4}}),
                             BatteryHealth{87.4, "Normal"});
    EXPECT_EQ(b->healthDetail,
              QStringLiteral("sysfs 定時查詢 最大容量 87%、狀態 Normal｜BatteryData[DesignCapacity=5000 "
                             "MaximumCapacityPercent=85 QmaxCapacity=4100.5]｜系統百分比 87%｜標稱 4000 mAh｜原始 無 "
                             "mAh｜設計 5000 mAh"));

    // The property's 0 % is still printed here although the health figure ignores it, so the line
    // shows what was really read. Figures that are absent get a placeholder word.
    b = batteryInfoFrom(entry({{"MaximumCapacityPercent", 0}}), std::nullopt);
    EXPECT_EQ(b->healthDetail, QStringLiteral("sysfs 定時查詢 最大容量 尚未取得、狀態 —｜BatteryData[]｜系統百分比 "
                                              "0%｜標稱 無 mAh｜原始 無 mAh｜設計 5000 mAh"));
}

TEST(PowerTelemetry, SortedNumbersOnly) {
    // Text values are dropped, while negative and fractional numbers are kept. Sorting by key
    // makes the line independent of the order in which the entries were given.
    EXPECT_EQ(powerTelemetryLine({{"SystemPowerIn", 45000}, {"AdapterEfficiencyLoss", 1.5}, {"Name", "x"},
                                  {"BatteryPower", -3}}),
              QStringLiteral("電源遙測：AdapterEfficiencyLoss=1.5 BatteryPower=-3 SystemPowerIn=45000"));
}

TEST(BatteryHealthReport, SearchOfTheReport) {
    // The search goes into nested objects and lists, and the first usable value wins: 80 before
    // 70. An unusable "n/a" does not end it, so 88 is still found. Both figures must be text: the
    // bare numbers 90 and 7 are passed over, and "nan" is no percentage. A longer key such as
    // z_battery_health matches too, but an object under such a key is no condition.
    const struct {
        const char* json;
        std::optional<double> pct;
        std::optional<QString> condition;
    } cases[] = {
        {R"({"a":[{"x":{"maximum_capacity":"90 %","battery_health":"Normal"}}]})", 90, "Normal"},
        {R"({"a_maximum_capacity":"n/a","b":{"maximum_capacity":"88%"}})", 88, std::nullopt},
        {R"({"a":{"maximum_capacity":"80%"},"b":{"maximum_capacity":"70%"}})", 80, std::nullopt},
        {R"({"maximum_capacity":90,"my_battery_health":7,"z_battery_health":"Fair"})", std::nullopt, "Fair"},
        {R"([{"battery_health_info":{"maximum_capacity":"nan"}}])", std::nullopt, std::nullopt},
        {R"("just text")", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        // Fresh for each case, since a search that finds nothing has to leave both empty.
        std::optional<double> pct;
        std::optional<QString> condition;
        // Wrapped in a list, so that a bare value parses too.
        const QJsonValue report = QJsonDocument::fromJson("[" + QByteArray(c.json) + "]").array().first();
        findBatteryHealth(report, pct, condition);
        EXPECT_EQ(pct, c.pct) << c.json;
        EXPECT_EQ(condition, c.condition) << c.json;
    }
}

TEST(BatteryHealthReport, CapacityKeys) {
    // Upper and lower case make no difference. A key about charge, such as StateOfCharge, is not a
    // capacity key.
    for (const char* key : {"DesignCapacity", "MaxCapacityPercent", "PERCENT", "qmaxcapacity"})
        EXPECT_TRUE(isCapacityKey(key)) << key;
    for (const char* key : {"CycleCount", "StateOfCharge", "Voltage", ""}) EXPECT_FALSE(isCapacityKey(key)) << key;
}

// The power_supply trees.

TEST(BatterySupply, ChargeCountingLaptop) {
    FixtureTree tree("sensors-laptop-charge");
    ASSERT_EQ(batterySupply(), "BAT0");  // the mouse's battery is not the machine's
    const QVariantMap p = batteryProperties("BAT0");
    // The maps are compared as a whole, so an additional key fails as well: while charging there
    // must be a time to full and no time to empty.
    const QVariantMap expected{
        {"CurrentCapacity", 3000.0},  {"MaxCapacity", 4000.0},    {"NominalChargeCapacity", 4000.0},
        {"DesignCapacity", 5000.0},   {"IsCharging", true},       {"ExternalConnected", true},
        {"FullyCharged", false},      {"Voltage", 12000.0},       {"InstantAmperage", 1500.0},  // charging: positive
        {"Temperature", 3050.0},      {"CycleCount", 87.0},       {"AvgTimeToFull", 40.0},  // 1000 mAh at 1500 mA
        {"AdapterDetails", QVariantMap{{"Watts", 65.0}}},                                       // 20 V × 3.25 A
    };
    EXPECT_EQ(p, expected);
}

TEST(BatterySupply, EnergyCountingLaptopWithoutCycleCount) {
    FixtureTree tree("sensors-laptop-energy");
    ASSERT_EQ(batterySupply(), "BAT1");
    const QVariantMap p = batteryProperties("BAT1");
    // Energy at the 11.4 V design voltage: 30 Wh = 2631.6 mAh; draw 9.5 W at 11 V.
    EXPECT_NEAR(p["CurrentCapacity"].toDouble(), 30.0 / 11.4 * 1000, 1e-9);
    EXPECT_DOUBLE_EQ(p["MaxCapacity"].toDouble(), 4000);
    EXPECT_DOUBLE_EQ(p["DesignCapacity"].toDouble(), 5000);
    // The current uses the present voltage instead: 9.5 W at 11 V is about 864 mA, negative
    // because the battery is discharging.
    EXPECT_NEAR(p["InstantAmperage"].toDouble(), -9.5 / 11 * 1000, 1e-9);
    EXPECT_DOUBLE_EQ(p["Voltage"].toDouble(), 11000);
    // 30 / 9.5 hours are 189.47 minutes, and the fraction is dropped.
    EXPECT_DOUBLE_EQ(p["AvgTimeToEmpty"].toDouble(), 189);  // 30 Wh at 9.5 W
    EXPECT_EQ(p["ExternalConnected"], false);
    // Figures this machine lacks must be missing from the map rather than 0, so that they arrive
    // as unknown in the result.
    for (const char* absent : {"CycleCount", "Temperature", "AdapterDetails", "AvgTimeToFull", "Amperage",
                               "AppleRawMaxCapacity", "MaximumCapacityPercent", "BatteryData", "PowerTelemetryData"})
        EXPECT_FALSE(p.contains(absent)) << absent;

    auto b = batteryInfoFrom(p, std::nullopt);
    ASSERT_TRUE(b);
    EXPECT_NEAR(b->percent, 30.0 / 45.6 * 100, 1e-9);
    // Multiplying by the same 11 V undoes the conversion above and gives the original 9.5 W again.
    EXPECT_NEAR(*b->watts, -9.5, 1e-9);
    EXPECT_EQ(b->minutesLeft, 189);
    EXPECT_NEAR(*b->health, 80, 1e-9);
    EXPECT_FALSE(b->cycles);
    EXPECT_FALSE(b->tempC);
}

TEST(BatterySupply, SupplyEdges) {
    // An online line supply, mains or USB, means plugged in. When there is no line supply at all,
    // the battery's status decides: charging and not charging count as plugged in, discharging
    // does not. A full capacity that is zero or missing, or a battery marked as not present, gives
    // no battery.
    const struct {
        const char* what;
        const char* fixture;
        std::vector<std::pair<std::string, std::string>> writes;
        std::vector<std::string> removals;
        bool battery;
        bool plugged;
    } cases[] = {
        {"zero full capacity", "sensors-laptop-charge", {{"BAT0/charge_full", "0"}}, {}, false, false},
        {"missing full capacity", "sensors-laptop-charge", {}, {"BAT0/charge_full"}, false, false},
        {"removed battery", "sensors-laptop-charge", {{"BAT0/present", "0"}}, {}, false, false},
        {"mains offline, USB online", "sensors-laptop-charge", {{"AC/online", "0"}}, {}, true, true},
        {"no line supply, charging", "sensors-laptop-charge", {}, {"AC", "ucsi-source-psy-USBC000:001"}, true, true},
        {"no line supply, not charging", "sensors-laptop-charge", {{"BAT0/status", "Not charging"}},
         {"AC", "ucsi-source-psy-USBC000:001"}, true, true},
        {"no line supply, discharging", "sensors-laptop-energy", {}, {"ADP1"}, true, false},
        {"mains online", "sensors-laptop-energy", {{"ADP1/online", "1"}}, {}, true, true},
    };
    for (const auto& c : cases) {
        // A new tree for each case, so the writes and removals of one do not carry over to the
        // next.
        FixtureTree tree(c.fixture);
        for (const auto& [file, text] : c.writes) tree.write("/sys/class/power_supply/" + file, text + "\n");
        for (const auto& file : c.removals) tree.remove("/sys/class/power_supply/" + file);
        auto b = batteryInfoFrom(batteryProperties(*batterySupply()), std::nullopt);
        ASSERT_EQ(b.has_value(), c.battery) << c.what;
        if (b) {
            EXPECT_EQ(b->plugged, c.plugged) << c.what;
        }
    }
}

TEST(BatterySupply, AdapterOnlyFromPowerDelivery) {
    FixtureTree tree("sensors-laptop-charge");
    // The word in brackets is the active type. PD and PD_PPS give a wattage, while plain C does
    // not, even though PD is listed as supported. An offline adapter has no wattage whatever its
    // type.
    const struct {
        const char* usbType;
        const char* online;
        std::optional<int> watts;
    } cases[] = {{"C [PD] PD_PPS", "1", 65}, {"C PD [PD_PPS]", "1", 65}, {"[C] PD PD_PPS", "1", std::nullopt},
                 {"C [PD] PD_PPS", "0", std::nullopt}};
    for (const auto& c : cases) {
        tree.write("/sys/class/power_supply/ucsi-source-psy-USBC000:001/usb_type", std::string(c.usbType) + "\n");
        tree.write("/sys/class/power_supply/ucsi-source-psy-USBC000:001/online", std::string(c.online) + "\n");
        EXPECT_EQ(batteryInfoFrom(batteryProperties("BAT0"), {})->adapterWatts, c.watts) << c.usbType << c.online;
    }
}

TEST(BatterySupply, HealthReport) {
    {
        FixtureTree tree("sensors-laptop-charge");
        EXPECT_EQ(powerProfileJSON(), (BatteryHealth{80, "Good"}));
    }
    {
        FixtureTree tree("sensors-laptop-energy");  // no health word
        // A missing health file leaves the condition empty, while the percentage can still be
        // worked out from the capacities.
        EXPECT_EQ(powerProfileJSON(), (BatteryHealth{80, std::nullopt}));
    }
    {
        FixtureTree tree("sensors-desktop");
        EXPECT_FALSE(batterySupply());
        // A machine without a battery gets an empty report, which is not treated as an error.
        EXPECT_EQ(powerProfileJSON(), BatteryHealth{});
    }
}

// The reader: the registry entry, the SMC's charge control and the health query.

class Reader : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::qtApp();
        // The devices are a single shared instance, so the keys another test has changed are put
        // back to their defaults here.
        devices.setKeys();
    }
    SensorDevices& devices = SensorDevices::instance();
    ManualClock clock;
    // The health query runs on this queue, and draining it is how a test makes sure that the
    // answer has arrived.
    SerialQueue healthQueue{"test.health"};
};

TEST_F(Reader, DesktopWithoutBattery) {
    FixtureTree tree("sensors-desktop");
    SmcValues smc;
    ASSERT_TRUE(smc.open());
    BatteryReader reader(smc, clock, healthQueue);
    EXPECT_FALSE(reader.readBattery());
    // Finding no battery once must not change what the next read reports.
    EXPECT_FALSE(reader.readBattery());
}

TEST_F(Reader, HealthQueryOnItsLongClock) {
    FixtureTree tree("sensors-laptop-charge");
    SmcValues smc;
    ASSERT_TRUE(smc.open());
    BatteryReader reader(smc, clock, healthQueue);

    auto b = reader.readBattery();  // starts the first query
    ASSERT_TRUE(b);
    // The report is still outstanding, so this figure comes from the nominal and design
    // capacities. The condition has no such second source and stays empty.
    EXPECT_DOUBLE_EQ(*b->health, 80);  // 4000 of 5000 mAh
    EXPECT_FALSE(b->condition);
    EXPECT_TRUE(b->healthDetail.startsWith(QStringLiteral("sysfs 定時查詢 最大容量 尚未取得、狀態 —")));
    EXPECT_EQ(reader.batteryProperty("CycleCount"), 87);
    // With the default keys the charge control is found under CH0C, which is method 1, and it is
    // set.
    EXPECT_EQ(b->chargeMethod, 1);
    EXPECT_EQ(b->chargeInhibited, 1);

    healthQueue.drain();
    b = reader.readBattery();  // the answer is used from the next read
    EXPECT_EQ(b->condition, QStringLiteral("Good"));
    EXPECT_EQ(b->healthDetail, QStringLiteral("sysfs 定時查詢 最大容量 80%、狀態 Good｜BatteryData[]｜系統百分比 "
                                              "80%｜標稱 4000 mAh｜原始 無 mAh｜設計 5000 mAh"));

    // The battery wears; the report is asked again only after 1800 s.
    tree.write("/sys/class/power_supply/BAT0/charge_full", "3600000\n");
    // Exactly 1800 s is not yet late enough. The health below stays at 80 because the old report
    // goes before the capacities, although the files already say 3600 of 5000 mAh.
    clock.advance(1800);
    reader.readBattery();
    healthQueue.drain();
    EXPECT_DOUBLE_EQ(*reader.readBattery()->health, 80);
    clock.advance(1);
    // This read, at 1801 s, starts the second query but still uses the old report. After the drain
    // the next read gets 3600 / 5000, which is 72 %.
    reader.readBattery();
    healthQueue.drain();
    EXPECT_DOUBLE_EQ(*reader.readBattery()->health, 72);
}

TEST_F(Reader, ChargeControlFromTheSmc) {
    FixtureTree tree("sensors-laptop-charge");
    // The map replaces the default line of a key: an empty text takes CH0C away, and the CHTE line
    // put in its place leaves CHTE as the one control key. Method 0 goes with -1, meaning that no
    // control was found and its state is unknown, as opposed to 0 for a control that is clear.
    const struct {
        const char* what;
        std::map<std::string, std::string> keys;
        bool open;
        int method, inhibited;
    } cases[] = {
        {"CH0C set", {}, true, 1, 1},
        {"CH0C clear", {{"CH0C", "CH0C \"ui8 \" 1 00"}}, true, 1, 0},
        {"CHTE", {{"CH0C", "CHTE \"ui32\" 4 01000000"}}, true, 2, 1},
        {"none", {{"CH0C", ""}}, true, 0, -1},
        {"SMC not open", {}, false, 0, -1},
    };
    for (const auto& c : cases) {
        devices.setKeys(c.keys);
        SmcValues smc;
        // A reader on an SMC that was never opened must still deliver the battery, just without
        // charge control.
        if (c.open) {
            ASSERT_TRUE(smc.open());
        }
        BatteryReader reader(smc, clock, healthQueue);
        auto b = reader.readBattery();
        ASSERT_TRUE(b) << c.what;
        EXPECT_EQ(b->chargeMethod, c.method) << c.what;
        EXPECT_EQ(b->chargeInhibited, c.inhibited) << c.what;
        // Lets the query started by this read finish before the reader and the SMC object go out
        // of scope at the end of the case.
        healthQueue.drain();
    }
}

}  // namespace

/*
 * Checks, inside the test process, the SMC keys and temperature sensors that are derived from a
 * sysfs tree. Each fixture is copied, the connection is opened on the copy, and the whole key
 * table is walked by index, read and decoded. The connection and the sysroot prefix are shared by
 * the whole process, so reopen() must come before smcOpen() and once more with an empty prefix at
 * the end.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "hw_fixture.h"
#include "platform/device/hid_sysfs.h"
#include "platform/device/smcdev.h"
#include "platform/system/sysroot.h"
#include "smc/smc.h"
#include "smc/smc_connection.h"

using namespace hwtest;

namespace {

void reopen(const fs::path& root) {
    // The old connection is closed and cleared first, so the next smcOpen() starts on the new
    // tree.
    smcdev::close(smcConnection);
    smcConnection = 0;
    SysRoot::setPrefixForTesting(root.string());
}

struct KeyValue {
    const char* key;
    const char* type;
    double value;
};

struct HwCase {
    const char* fixture;
    std::vector<KeyValue> keys;  // the whole table, in index order
    std::vector<std::pair<const char*, double>> hid;
};

class HwSmc : public ::testing::TestWithParam<HwCase> {};

TEST_P(HwSmc, KeyTableAndValues) {
    const HwCase& c = GetParam();
    TreeCopy tree(c.fixture);
    // This variable can select a key file instead, so it must be unset for the sysfs tree to be
    // used.
    unsetenv("PELORIN_SMC");
    reopen(tree.root);
    ASSERT_EQ(smcOpen(), 0);
    // The sizes must agree before the loop, which uses one index for both tables.
    ASSERT_EQ(smcKeyCount(), c.keys.size());
    for (uint32_t i = 0; i < c.keys.size(); ++i) {
        char key[5];
        ASSERT_TRUE(smcKeyAtIndex(i, key)) << i;
        EXPECT_STREQ(key, c.keys[i].key) << i;
        uint32_t size = 0;
        char type[5];
        uint8_t bytes[32];
        ASSERT_TRUE(smcReadKey(c.keys[i].key, &size, type, bytes)) << c.keys[i].key;
        EXPECT_STREQ(type, c.keys[i].type) << c.keys[i].key;
        double v = -1;
        ASSERT_TRUE(smcDecode(type, size, bytes, &v)) << c.keys[i].key;
        EXPECT_DOUBLE_EQ(v, c.keys[i].value) << c.keys[i].key;
    }
    char key[5];
    // The first index past the end must be refused.
    EXPECT_FALSE(smcKeyAtIndex(uint32_t(c.keys.size()), key));

    const auto sensors = hid::findSysfsSensors();
    ASSERT_EQ(sensors.size(), c.hid.size());
    for (size_t i = 0; i < sensors.size(); ++i) {
        EXPECT_EQ(sensors[i].product, c.hid[i].first);
        // No expected temperature is -1, so a sensor that cannot be read shows up as a mismatch.
        EXPECT_DOUBLE_EQ(hid::readSysfsSensor(sensors[i]).value_or(-1), c.hid[i].second) << sensors[i].product;
    }
    reopen("");
}

// An attribute the tree lacks leaves its key out of the table: the desktop's second fan has no
// minimum, so F1Mn is missing between F1Ac and F1Mx.
INSTANTIATE_TEST_SUITE_P(Fixtures, HwSmc, ::testing::Values(
    HwCase{"hw-laptop",
           {{"Tp00", "sp78", 45}, {"Tp01", "sp78", 47.5}, {"TB0T", "sp78", 29.5}, {"FNum", "ui8 ", 1},
            {"F0Ac", "flt ", 2900}, {"F0Md", "ui8 ", 0}, {"Ftst", "ui8 ", 0}, {"CHTE", "ui32", 0}},
           {{"tdie x86_pkg_temp", 52}, {"battery BAT0", 29.5}}},
    HwCase{"hw-laptop-threshold", {{"Tp00", "sp78", 51}, {"CH0C", "ui8 ", 0}}, {}},
    HwCase{"hw-desktop",
           {{"Tp00", "sp78", 55}, {"Tp01", "sp78", 50}, {"FNum", "ui8 ", 3},
            {"F0Ac", "flt ", 1100}, {"F0Mn", "flt ", 300}, {"F0Mx", "flt ", 1500}, {"F0Tg", "flt ", 588}, {"F0Md", "ui8 ", 0},
            {"F1Ac", "flt ", 900}, {"F1Mx", "flt ", 1200}, {"F1Tg", "flt ", 376}, {"F1Md", "ui8 ", 0},
            {"F2Ac", "flt ", 700}, {"F2Mx", "flt ", 2000}, {"F2Tg", "flt ", 600}, {"F2Md", "ui8 ", 1},
            {"Ftst", "ui8 ", 0}},
           {}},
    HwCase{"hw-amdgpu-nvme",
           {{"Tp00", "sp78", 61}, {"Tg00", "sp78", 48}, {"Tg01", "sp78", 50}, {"FNum", "ui8 ", 1},
            {"F0Ac", "flt ", 1500}, {"F0Mn", "flt ", 0}, {"F0Mx", "flt ", 3300}, {"F0Tg", "flt ", 1165},
            {"F0Md", "ui8 ", 0}, {"Ftst", "ui8 ", 0}},
           {{"nand nvme Composite", 38.85}, {"nand nvme Sensor 1", 40.85}}}));

TEST(HwSmcDevice, ChargeStateAndEmptyMachine) {
    TreeCopy laptop("hw-laptop");
    unsetenv("PELORIN_SMC");
    reopen(laptop.root);
    ASSERT_EQ(smcOpen(), 0);
    EXPECT_EQ(smcChargeMethod(), 2);
    EXPECT_EQ(smcChargeInhibited(), 0);
    // The brackets mark the active choice. The connection stays open across the change, so the
    // state must be read from the file again and not remembered.
    std::ofstream(laptop.root / "sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0/charge_behaviour")
        << "auto [inhibit-charge] force-discharge\n";
    EXPECT_EQ(smcChargeInhibited(), 1);

    // A machine with nothing to offer has no device.
    TreeCopy empty("");
    reopen(empty.root);
    EXPECT_EQ(smcOpen(), -1);
    EXPECT_TRUE(hid::findSysfsSensors().empty());
    reopen("");
}

}  // namespace

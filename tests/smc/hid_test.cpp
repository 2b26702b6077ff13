#include <gtest/gtest.h>

#include <string>

#include "smc/smc.h"

namespace {

// PELORIN_HID points at tests/fixtures/hid-basic/services.txt.
TEST(Hid, KeepsMatchingServicesFiltersValuesAndCapsAtSixtyFour) {
    EXPECT_STREQ(hidTemperatureName(0), "");  // nothing read yet
    ASSERT_EQ(hidReadTemperatures(), 64);
    const struct {
        int index;
        const char* name;
        double value;
    } expected[] = {
        {0, "NAND CH0 temp", 41.5},
        {1, "PMU tdie1", 0},   // 0
        {2, "PMU tdie2", 0},   // negative
        {3, "PMU tdie3", 0},   // 150
        {4, "PMU tdie4", 0},   // above 150
        {5, "PMU tdie5", 149.75},
        {6, "gas gauge battery", 0},  // no event
        {8, "tdie extra 0", 20},
        {63, "tdie extra 55", 75},
    };
    for (const auto& e : expected) {
        EXPECT_STREQ(hidTemperatureName(e.index), e.name) << e.index;
        EXPECT_EQ(hidTemperatureValue(e.index), e.value) << e.index;
    }
    // A long name keeps at most 63 bytes, cut before a split character.
    EXPECT_EQ(std::string(hidTemperatureName(7)), "battery " + std::string(54, 'x'));
    EXPECT_EQ(hidTemperatureValue(7), 30);
    for (int i : {-1, 64, 1000}) {
        EXPECT_STREQ(hidTemperatureName(i), "") << i;
        EXPECT_EQ(hidTemperatureValue(i), 0) << i;
    }
    // Later calls read the same kept sensors again.
    EXPECT_EQ(hidReadTemperatures(), 64);
    EXPECT_STREQ(hidTemperatureName(63), "tdie extra 55");
}

}  // namespace

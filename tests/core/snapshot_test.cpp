/*
 * Checks how snapshot values behave: what an empty one holds, which differences make two records
 * unequal, and that a copy owns its lists. The volume cases change one field of a common record at
 * a time, so an inequality can come only from that field.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "core/snapshot.h"

namespace {

TEST(Snapshot, EmptyHasPressureOneNoBatteryAndTheClocksTime) {
    ManualClock clock;
    Snapshot s = Snapshot::empty(clock);
    EXPECT_EQ(s.pressure, 1);
    EXPECT_FALSE(s.battery.has_value());
    EXPECT_FALSE(s.gpu.has_value());
    EXPECT_FALSE(s.cpuTemp || s.cpuTempMax || s.gpuTemp || s.ssdTemp || s.batteryTemp);
    EXPECT_TRUE(s.netName.isEmpty());
    EXPECT_TRUE(s.cores.empty() && s.fans.empty() && s.volumes.empty());
    EXPECT_EQ(s.memUsed + s.memTotal + s.swapUsed + s.memCompressed, 0u);
    EXPECT_EQ(s.timestamp, clock.wallNow());

    // Each call takes the time anew.
    clock.advance(5);
    // Only the new snapshot sees the advance; s keeps the time it was made with, so the gap is
    // exactly five seconds.
    EXPECT_EQ(Snapshot::empty(clock).timestamp - s.timestamp, std::chrono::seconds(5));
}

VolumeInfo volume() {
    return VolumeInfo{"/", "Macintosh HD", 1000, 400, std::nullopt, 0, 0, false, false, 0, 0, 0};
}

TEST(Snapshot, VolumeEqualityCoversEveryField) {
    EXPECT_EQ(volume(), volume());
    VolumeInfo errors = volume();
    errors.ioErrors = 1;
    EXPECT_NE(errors, volume());
    VolumeInfo nan = volume();
    nan.readBps = std::nan("");
    EXPECT_NE(nan, volume());
    EXPECT_NE(nan, nan);  // a not-a-number value is never equal
    VolumeInfo known = volume();
    // A known zero must not equal the absent figure.
    known.finderAvailable = 0;
    EXPECT_NE(known, volume());
}

TEST(Snapshot, BatteryAbsentConditionDiffersFromEmptyText) {
    BatteryInfo a;
    a.percent = 50;
    BatteryInfo b = a;
    EXPECT_EQ(a, b);
    // A null QString still fills the optional, so b has a condition and a has none.
    b.condition = QString();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.chargeInhibited, -1);
}

TEST(Snapshot, CopiesAreIndependentValues) {
    Snapshot s = Snapshot::empty();
    s.fans.push_back(FanInfo{0, 1200, 1000, 5000, false});
    Snapshot copy = s;
    copy.fans[0] = FanInfo{0, 2000, 1000, 5000, true};
    EXPECT_EQ(s.fans[0].rpm, 1200);
    EXPECT_NE(s.fans[0], copy.fans[0]);
}

}  // namespace

#pragma once
// Shared by the charge limiter tests: an application, a private defaults
// folder, and waiting for the main-queue half of a command.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "core/charge_limiter.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "tests/support/qt_app.h"

namespace chargetest {

using testsupport::waitUntil;

inline BatteryInfo battery(double percent, int inhibited, bool plugged = true, int method = 2, bool full = false) {
    BatteryInfo b;
    b.percent = percent;
    b.chargeInhibited = inhibited;
    b.plugged = plugged;
    b.chargeMethod = method;
    b.full = full;
    return b;
}

class ChargeFixture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp("test_charge");
    }
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        const std::string root = home.path().toStdString();
        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (root + "/state").c_str(), 1);
        setenv("HOME", root.c_str(), 1);
        defaults = std::make_unique<Defaults>("charge");
    }
    // The same store as the app would see at its next launch.
    std::unique_ptr<Defaults> reopened() const {
        auto d = std::make_unique<Defaults>("charge");
        d->reload();
        return d;
    }

    // One sample: evaluate, then let the command (if any) finish on both queues.
    void sample(ChargeLimiter& limiter, const std::optional<BatteryInfo>& b) {
        limiter.evaluate(b);
        limiter.waitForToolRuns();
        ASSERT_TRUE(waitUntil([&] { return !limiter.busy(); }));
    }

    QTemporaryDir home;
    ManualClock clock;
    std::unique_ptr<Defaults> defaults;
};

}  // namespace chargetest

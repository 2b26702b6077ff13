#pragma once
// Shared by the kit's tests: one GUI application, a private config folder
// (whose standard defaults may slow the main spring, read once per process),
// and no session bus.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>

#include "platform/runtime/defaults.h"
#include "tests/support/view_pictures.h"

namespace visualtest {

// The factor test_visual runs with.
inline constexpr double slowFactorOfThisProcess = 3.0;

class Environment : public ::testing::Environment {
public:
    explicit Environment(const char* appName, double slowFactor = 1.0) : appName_(appName), slowFactor_(slowFactor) {}
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        setenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit().constData(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        testsupport::guiApp(appName_);
        if (slowFactor_ != 1.0) Defaults::standard().setDouble("debugAnimSlow", slowFactor_);
    }

private:
    const char* appName_;
    double slowFactor_;
    QTemporaryDir dir_;
};

}  // namespace visualtest

#pragma once
// Shared by the visual foundation's tests: one GUI application, a private
// config folder whose standard defaults slow the main spring three times (so
// the once-per-process slow factor is 3 in this binary), and no session bus.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cstdlib>

#include "platform/runtime/defaults.h"
#include "tests/support/view_pictures.h"

namespace visualtest {

inline constexpr double slowFactorOfThisProcess = 3.0;

class Environment : public ::testing::Environment {
public:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        setenv("XDG_CONFIG_HOME", dir_.path().toLocal8Bit().constData(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
        testsupport::guiApp("test_visual");
        Defaults::standard().setDouble("debugAnimSlow", slowFactorOfThisProcess);
    }

private:
    QTemporaryDir dir_;
};

}  // namespace visualtest

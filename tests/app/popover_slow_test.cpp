// The popover's late shrink stretched by the standard defaults' "debugAnimSlow"
// (read once per process, so this test has a process of its own).
#include <gtest/gtest.h>

#include <QApplication>
#include <QTemporaryDir>

#include "app/app_delegate.h"
#include "app/panel_container.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "tests/app/delegate_components.h"
#include "tests/support/view_pictures.h"

namespace {

TEST(PopoverSlow, ShrinkWaitsTheSlowedDelay) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    Defaults::standard().setDouble("debugAnimSlow", 3);
    testsupport::guiApp();

    ManualClock clock;
    AppDelegate d(testsupport::delegateComponents(Defaults::standard(), clock, dir.path()));
    d.createStatusItem();
    d.togglePanel();
    ASSERT_TRUE(d.popover().isShown());
    d.panelHeightChanged(600);
    QApplication::processEvents();
    ASSERT_EQ(d.panelContainer().appliedHeight(), 600);
    d.panelHeightChanged(400);
    QApplication::processEvents();
    clock.advance(1.25);
    EXPECT_EQ(d.panelContainer().appliedHeight(), 600);
    clock.advance(0.02);
    EXPECT_EQ(d.panelContainer().appliedHeight(), 400);
}

}  // namespace

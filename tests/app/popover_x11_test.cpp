// The popover on a real X server: placed under the bar, closed by presses
// outside the application's windows and by Escape, left open while the pointer
// is inside a card, not reopened by the click that closes it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include "app/app_delegate.h"
#include "platform/desktop/popover_window.h"
#include "platform/desktop/status_item.h"
#include "platform/runtime/defaults.h"
#include "tests/support/view_pictures.h"

namespace {

// Blocks until xdotool has ended. A tool that can't be started or crashes gives a negative code,
// so it counts as failed like any nonzero exit.
bool xdotool(const QStringList& args) { return QProcess::execute(QStringLiteral("/usr/bin/xdotool"), args) == 0; }

// The point is in global screen coordinates. A failed ASSERT returns from this helper only, so the
// calling test still runs on.
void clickAt(QPoint p, int button = 1) {
    ASSERT_TRUE(xdotool({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", QString::number(button)}));
}

// Lets the events of the last action arrive and settle.
void settle(int ms = 300) {
    // A fixed wait, for checks that nothing happens: there is no condition to wait for, and a late
    // close or reopening needs time to show.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < until) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
}

class PopoverX11 : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        // Asked after guiApp(), as the platform name is known once the application exists.
        if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
        ASSERT_TRUE(dir.isValid());
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        defaults = std::make_unique<Defaults>("popover-x11");
        AppComponents c;
        c.defaults = defaults.get();
        c.loginItem = LoginItem(dir.path().toStdString() + "/a/p.desktop", "/bin/true");
        d = std::make_unique<AppDelegate>(std::move(c));
        d->createStatusItem();
        // A click on the bar reaches the popover through this connection; the tests never call
        // togglePanel() themselves.
        QObject::connect(d.get(), &AppDelegate::statusItemClicked, d.get(), &AppDelegate::togglePanel);
        bar = d->statusItem()->anchor();
        // A click sent before the bar's window is on the screen would miss it.
        ASSERT_TRUE(testsupport::waitUntil([&] { return bar->isVisible() && bar->windowHandle()->isExposed(); }));
    }
    // Returns once the popover is exposed and the outside-click monitor runs; a press sent earlier
    // could go unnoticed.
    void open() {
        clickAt(bar->mapToGlobal(bar->rect().center()));
        ASSERT_TRUE(testsupport::waitUntil([&] { return d->popover().isShown() && d->popover().windowHandle()->isExposed(); }));
        ASSERT_TRUE(testsupport::waitUntil([&] { return d->hasOutsideClickMonitor(); }));
        settle();
    }
    // A point near the lower left corner, away from the bar and the popover: (60, 939) on a 1600
    // by 1000 screen at the origin.
    QPoint outside() const {
        const QRect s = QGuiApplication::primaryScreen()->geometry();
        return {s.left() + 60, s.bottom() - 60};
    }

    QTemporaryDir dir;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<AppDelegate> d;
    QWidget* bar = nullptr;
};

TEST_F(PopoverX11, PlacedUnderTheBar) {
    open();
    const QRect a(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    // The popover's own height goes in, since the panel decides it and the position may depend on
    // it.
    const QRect expected =
        popoverFrame(a, QGuiApplication::primaryScreen()->availableGeometry(), 300, d->popover().height());
    EXPECT_EQ(d->popover().geometry().topLeft(), expected.topLeft());
    EXPECT_EQ(d->popover().width(), 300);
    EXPECT_EQ(d->popover().windowTitle(), "Pelorin panel");
}

TEST_F(PopoverX11, AnOutsidePressClosesItAndTheWheelDoesNot) {
    open();
    // X reports wheel steps as buttons 4 and 5.
    clickAt(outside(), 4);
    clickAt(outside(), 5);
    settle();
    EXPECT_TRUE(d->popover().isShown()) << "wheel steps are no presses";
    clickAt(outside());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !d->popover().isShown(); }));
}

TEST_F(PopoverX11, EscapeClosesIt) {
    open();
    // The key goes to the window with the focus, so the popover must be active first.
    ASSERT_TRUE(testsupport::waitUntil([&] { return d->popover().isActiveWindow(); }));
    ASSERT_TRUE(xdotool({"key", "Escape"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !d->popover().isShown(); }));
}

TEST_F(PopoverX11, InsideACardAnOutsidePressLeavesItOpen) {
    open();
    // Sets the state directly, since the click below moves the real pointer outside.
    d->flyoutInside(true);
    clickAt(outside());
    settle();
    EXPECT_TRUE(d->popover().isShown());
    d->flyoutInside(false);
    clickAt(outside());
    ASSERT_TRUE(testsupport::waitUntil([&] { return !d->popover().isShown(); }));
}

TEST_F(PopoverX11, AClickOnTheBarClosesWithoutReopening) {
    open();
    clickAt(bar->mapToGlobal(bar->rect().center()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !d->popover().isShown(); }));
    // Longer than the roughly 0.3 s after a close in which a toggle is ignored, so a delayed
    // reopening would show.
    settle(500);
    EXPECT_FALSE(d->popover().isShown());
}

}  // namespace

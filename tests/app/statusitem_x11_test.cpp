// The status item on a real X server with a tray host: the bar at the top right
// of the available area, clicks on bar and tray icon.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include "app/app_delegate.h"
#include "platform/desktop/status_item.h"
#include "platform/runtime/defaults.h"
#include "tests/support/view_pictures.h"

namespace {

bool xdotool(const QStringList& args) {
    return QProcess::execute(QStringLiteral("/usr/bin/xdotool"), args) == 0;
}

TEST(StatusItemX11, BarAtTopRightAndClicksRunTheAction) {
    testsupport::guiApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty()) GTEST_SKIP() << "trayer is not installed";
    QProcess tray;
    tray.start(trayer, {"--edge", "bottom", "--align", "left", "--widthtype", "pixel", "--width", "200",
                        "--height", "24", "--SetDockType", "true"});
    ASSERT_TRUE(tray.waitForStarted());
    ASSERT_TRUE(testsupport::waitUntil([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));

    QTemporaryDir dir;
    setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    Defaults defaults("statusitem-x11");
    AppComponents c;
    c.defaults = &defaults;
    c.loginItem = LoginItem(dir.path().toStdString() + "/a/p.desktop", "/bin/true");
    AppDelegate d(std::move(c));
    int clicks = 0;
    QObject::connect(&d, &AppDelegate::statusItemClicked, [&] { ++clicks; });
    d.createStatusItem();

    QWidget* bar = d.statusItem()->anchor();
    ASSERT_TRUE(testsupport::waitUntil([&] { return bar->isVisible() && bar->windowHandle()->isExposed(); }));
    EXPECT_EQ(bar->windowTitle(), "Pelorin");
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_EQ(bar->frameGeometry().right(), avail.right());
    EXPECT_EQ(bar->frameGeometry().top(), avail.top());
    EXPECT_EQ(bar->height(), StatusItem::barHeight);

    const QPoint mid = bar->mapToGlobal(bar->rect().center());
    ASSERT_TRUE(xdotool({"mousemove", QString::number(mid.x()), QString::number(mid.y()), "click", "1"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return clicks == 1; }));

    QSystemTrayIcon* icon = d.statusItem()->tray();
    ASSERT_TRUE(testsupport::waitUntil([&] { return icon->isVisible() && icon->geometry().isValid(); }));
    const QPoint t = icon->geometry().center();
    ASSERT_TRUE(xdotool({"mousemove", QString::number(t.x()), QString::number(t.y()), "click", "1"}));
    ASSERT_TRUE(testsupport::waitUntil([&] { return clicks == 2; }));
    QThread::msleep(200);
    QApplication::processEvents();
    EXPECT_EQ(clicks, 2);

    tray.terminate();
    tray.waitForFinished();
}

}  // namespace

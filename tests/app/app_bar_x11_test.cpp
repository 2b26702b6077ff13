// The real application on an X server: its status bar appears, named by the live title.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <chrono>

#include "tests/support/qt_app.h"

namespace {

// Chains two xdotool commands: the search collects the matching windows and %@ passes them all on
// to getwindowname. Several matches give several lines; no match, or a failed start, gives an
// empty string.
QString windowNamed(const QString& pattern) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/xdotool"), {"search", "--name", pattern, "getwindowname", "%@"});
    p.waitForFinished(5000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

TEST(AppBarX11, BarNamedByTheLiveTitle) {
    testsupport::qtApp("test_app_bar_x11");
    if (qgetenv("DISPLAY").isEmpty()) GTEST_SKIP() << "needs X11";
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    // Set beside HOME because inherited XDG variables would take precedence over it and lead the
    // app to existing settings.
    env.insert("XDG_CONFIG_HOME", home.path() + "/config");
    env.insert("XDG_DATA_HOME", home.path() + "/data");
    env.insert("XDG_STATE_HOME", home.path() + "/state");
    env.insert("XDG_CACHE_HOME", home.path() + "/cache");
    // An inherited platform choice could keep the app off the X server.
    env.remove("QT_QPA_PLATFORM");
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(QStringLiteral(PELORIN_EXE), {});
    ASSERT_TRUE(app.waitForStarted());

    // By default the title shows the start-up volume's free space.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    QString name;
    // The deadline is checked between polls, so a slow xdotool call can overrun it. On a timeout
    // the name stays empty and both expectations fail, yet the app is still terminated below.
    while (std::chrono::steady_clock::now() < deadline) {
        name = windowNamed(QStringLiteral("^SSD "));
        if (!name.isEmpty()) break;
        QThread::msleep(200);
    }
    EXPECT_TRUE(name.startsWith(QStringLiteral("SSD "))) << name.toStdString();
    EXPECT_TRUE(name.endsWith(QStringLiteral("B"))) << name.toStdString();
    app.terminate();
    app.waitForFinished(15000);
}

}  // namespace

// The real application on a real X server with a private home: a click on its
// status bar window opens the panel, 300 wide; the screen is saved as a picture.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QTemporaryDir>

#include <optional>

#include "tests/support/view_pictures.h"

namespace {

// xdotool's output, or none when it failed.
std::optional<QString> xdotool(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/xdotool"), args);
    // A program that cannot be started, runs past 10 seconds, crashes or exits with an error all
    // give nullopt. Success with nothing printed gives an empty string, which still counts as a
    // value; the click below relies on that.
    if (!p.waitForFinished(10000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return std::nullopt;
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

struct XWindow {
    QString id;
    QString name;
    QRect geometry;
};

// The visible windows of process `pid`, with their names and frames.
std::vector<XWindow> windowsOf(qint64 pid) {
    std::vector<XWindow> out;
    const auto ids = xdotool({"search", "--onlyvisible", "--pid", QString::number(pid)});
    if (!ids) return out;
    for (const QString& id : ids->split('\n', Qt::SkipEmptyParts)) {
        const auto name = xdotool({"getwindowname", id});
        const auto shell = xdotool({"getwindowgeometry", "--shell", id});
        // A window can close between the search and these two queries. It is then left out, and
        // the others are still returned.
        if (!name || !shell) continue;
        QRect g;
        for (const QString& line : shell->split('\n')) {
            const QString key = line.section('=', 0, 0), value = line.section('=', 1);
            // The output has one KEY=value pair per line, and other keys are ignored. Moving an
            // edge keeps the size and setting a size keeps the top left corner, so the lines may
            // come in any order.
            if (key == "X") g.moveLeft(value.toInt());
            if (key == "Y") g.moveTop(value.toInt());
            if (key == "WIDTH") g.setWidth(value.toInt());
            if (key == "HEIGHT") g.setHeight(value.toInt());
        }
        out.push_back({id, *name, g});
    }
    return out;
}

TEST(PanelLiveX11, ClickOnTheBarOpensThePanel) {
    // `ctest -L panelview` matches this test's label too: without a display it has nothing to run on.
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X display (run under xvfb-run)";
    testsupport::guiApp();
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
    if (!QFile::exists("/usr/bin/xdotool")) GTEST_SKIP() << "xdotool is not installed";

    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Settings, data, state and cache all go below the temporary directory, so the run neither
    // reads nor changes those of the user who starts it.
    env.insert("HOME", home.path());
    env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
    env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
    env.insert("XDG_STATE_HOME", home.path() + "/.local/state");
    env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
    env.insert("XDG_RUNTIME_DIR", home.path() + "/run");
    QDir().mkpath(home.path() + "/run");
    // A platform chosen for the test process must not carry over to the application, which has to
    // open real X windows.
    env.remove("QT_QPA_PLATFORM");
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(PELORIN_APP), {});
    ASSERT_TRUE(app.waitForStarted());

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    std::optional<XWindow> bar;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        // The bar is known by its place: flush with the screen's top and right edges. On a screen
        // 1280 wide, a window at x 900 and 380 wide fits. The sum is used because QRect::right()
        // is one less than x plus width.
        for (const XWindow& w : windowsOf(app.processId()))
            if (w.name != "Pelorin panel" && w.geometry.top() == screen.top() &&
                w.geometry.x() + w.geometry.width() == screen.x() + screen.width())
                bar = w;
        // Stops early when the application has quit, so the failure shows in the assertion below
        // instead of after a full timeout.
        return bar.has_value() || app.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(bar) << "no status bar window";

    const QPoint mid = bar->geometry.center();
    ASSERT_TRUE(xdotool({"mousemove", QString::number(mid.x()), QString::number(mid.y()), "click", "1"}));
    std::optional<XWindow> panel;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (const XWindow& w : windowsOf(app.processId()))
            if (w.name == "Pelorin panel" && w.geometry.height() > 100) panel = w;
        return panel.has_value() || app.state() == QProcess::NotRunning;
    }));
    ASSERT_TRUE(panel) << "the panel did not open";
    EXPECT_EQ(panel->geometry.width(), 300);

    // The entrance has played out once the panel's pixels stop changing.
    QImage last, now;
    // The first picture is compared with a null image and never matches, so at least two grabs are
    // needed. The whole screen is compared, so anything else moving on it would prolong the wait.
    ASSERT_TRUE(testsupport::waitUntil([&] {
        now = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
        const bool still = now == last;
        last = now;
        return still;
    }));
    const QString dir = QStringLiteral(PELORIN_BINARY_DIR "/pictures/panel");
    QDir().mkpath(dir);
    EXPECT_TRUE(now.save(dir + "/panel-live.png"));

    app.terminate();
    // The application gets 10 seconds to quit by itself before it is killed. The last wait makes
    // sure it is gone before its temporary home is deleted.
    if (!app.waitForFinished(10000)) app.kill();
    app.waitForFinished();
}

}  // namespace

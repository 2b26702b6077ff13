// The whole application on an X server with a tray: in a private mount
// namespace whose tmpfs over /usr/local holds kestrel at its install path (the
// host never sees it) and where a small empty volume is loop-mounted, on a key
// table with two forced fans, a hot processor and charge control, and a machine
// whose only battery is at 85 % on mains.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRect>
#include <QScreen>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <thread>

#include <xcb/xcb.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "core/low_space.h"
#include "core/sampler_volumes.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "tests/core/tool_test_support.h"
#include "tests/support/qt_app.h"
#include "tests/support/x11_marker.h"

namespace {

namespace fs = std::filesystem;
using toolsupport::writeFile;
using testsupport::readFile;

constexpr const char* kToolPath = "/usr/local/libexec/pelorin/com.tamsel.pelorin.kestrel";
const QString kForcedFanLine = QString::fromUtf8("啟動時風扇還在強制模式（上次可能被強制結束），交還系統自動");

// Polls until `done`, every 50 ms: most polls run xdotool. The deadline of
// waitUntil only guards against a hang.
bool eventually(const std::function<bool()>& done) {
    return testsupport::waitUntil([&] {
        if (done()) return true;
        QThread::msleep(50);
        return false;
    });
}

QString xdotoolOut(const QStringList& args) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/xdotool"), args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// A window's place and size on the screen, as xdotool reads them.
QRect windowGeometry(const QString& window) {
    QRect r;
    for (const QString& line : xdotoolOut({"getwindowgeometry", "--shell", window}).split('\n')) {
        const int value = line.section('=', 1).toInt();
        if (line.startsWith("X=")) r.moveLeft(value);
        if (line.startsWith("Y=")) r.moveTop(value);
        if (line.startsWith("WIDTH=")) r.setWidth(value);
        if (line.startsWith("HEIGHT=")) r.setHeight(value);
    }
    return r;
}

// The host's own volumes low on space, as the app lists them. On a nearly full
// machine the app's low-space toast about one of them is right, and its title
// cannot be told from one about the small volume.
QStringList hostVolumesLowOnSpace() {
    Snapshot s;
    VolumeReader(Clock::system()).read(s);
    QStringList low;
    for (const VolumeInfo& v : s.volumes)
        if (isLowOnSpace(v, 0.05)) low << v.id;
    return low;
}

// The first visible window whose name matches.
QString visibleWindow(const QString& pattern) {
    return xdotoolOut({"search", "--onlyvisible", "--name", pattern}).section('\n', 0, 0);
}

QByteArray windowClass(xcb_connection_t* c, xcb_window_t w) {
    auto cookie = xcb_get_property(c, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 64);
    xcb_get_property_reply_t* reply = xcb_get_property_reply(c, cookie, nullptr);
    if (!reply) return {};
    QByteArray value(static_cast<const char*>(xcb_get_property_value(reply)), xcb_get_property_value_length(reply));
    free(reply);
    return value.replace('\0', ' ');
}

std::vector<xcb_window_t> children(xcb_connection_t* c, xcb_window_t w) {
    std::vector<xcb_window_t> out;
    xcb_query_tree_reply_t* reply = xcb_query_tree_reply(c, xcb_query_tree(c, w), nullptr);
    if (!reply) return out;
    const xcb_window_t* kids = xcb_query_tree_children(reply);
    out.assign(kids, kids + xcb_query_tree_children_length(reply));
    free(reply);
    return out;
}

// Whether some window of the application sits inside the tray's window.
bool iconInTray() {
    xcb_connection_t* c = testsupport::qtConnection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    std::function<bool(xcb_window_t)> holdsIcon = [&](xcb_window_t w) {
        for (xcb_window_t kid : children(c, w))
            if (windowClass(c, kid).contains("pelorin") || holdsIcon(kid)) return true;
        return false;
    };
    for (xcb_window_t top : children(c, root))
        if (windowClass(c, top).contains("trayer") && holdsIcon(top)) return true;
    return false;
}

// The two-fan table, both fans left forced by a run that was killed, the
// processor at 99 °C and charging allowed.
std::string keyTable() {
    std::string keys = readFile(std::string(PELORIN_FIXTURES) + "/smc-tool/two-fans.txt");
    for (const char* key : {"F0Md \"ui8 \" 1 ", "F1Md \"ui8 \" 1 "}) {
        const auto at = keys.find(key);
        if (at != std::string::npos) keys.replace(at + std::string(key).size(), 2, "01");
    }
    return keys + "Tp01 \"sp78\" 2 6300\n";
}

// The real /proc and /sys, but for power_supply: one battery at 85 % on mains.
void buildSysRoot(const fs::path& root) {
    fs::create_directories(root / "sys/class/power_supply");
    fs::create_directory_symlink("/proc", root / "proc");
    for (const auto& entry : fs::directory_iterator("/sys"))
        if (entry.path().filename() != "class") fs::create_directory_symlink(entry.path(), root / "sys" / entry.path().filename());
    for (const auto& entry : fs::directory_iterator("/sys/class"))
        if (entry.path().filename() != "power_supply")
            fs::create_directory_symlink(entry.path(), root / "sys/class" / entry.path().filename());
    const fs::path bat = root / "sys/class/power_supply/BAT0";
    const std::pair<const char*, const char*> battery[] = {
        {"type", "Battery"}, {"present", "1"}, {"scope", "System"}, {"status", "Charging"},
        {"capacity", "85"}, {"charge_full", "4500000"}, {"charge_full_design", "5000000"},
        {"charge_now", "3825000"}, {"current_now", "900000"}, {"voltage_now", "12600000"}, {"cycle_count", "87"},
    };
    for (const auto& [name, value] : battery) writeFile((bat / name).string(), std::string(value) + "\n");
    writeFile((root / "sys/class/power_supply/AC/type").string(), "Mains\n");
    writeFile((root / "sys/class/power_supply/AC/online").string(), "1\n");
}

TEST(AppX11, TheWholeApplicationRuns) {
    testsupport::qtApp<QApplication>("test_app_x11");
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
    if (geteuid() != 0) GTEST_SKIP() << "needs root for the mount namespace and the tool";
    const QString trayer = QStandardPaths::findExecutable(QStringLiteral("trayer"));
    if (trayer.isEmpty()) GTEST_SKIP() << "trayer is not installed";
    struct stat hostTool;
    const bool hostHadTool = ::stat(kToolPath, &hostTool) == 0;

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const fs::path t = dir.path().toStdString();
    fs::create_directories(t / "run");
    fs::permissions(t / "run", fs::perms::owner_all, fs::perm_options::replace);
    const std::string table = (t / "smc.keys").string();
    writeFile(table, keyTable());
    buildSysRoot(t / "root");
    const std::string config = (t / "config").string(), state = (t / "state").string();

    // The settings, written where the app will read them.
    setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    {
        Defaults suite(QString::fromLatin1(Defaults::standardSuite));
        suite.setBool("onboardingDone1", true);
        suite.setBool("chargeLimitOn", true);
        suite.setInteger("chargeLimit", 80);
        suite.setInteger("language", 1);
    }
    auto pausedByUs = [] {
        Defaults suite(QString::fromLatin1(Defaults::standardSuite));
        suite.reload();
        return suite.boolean("chargePausedByUs");
    };
    auto smcKey = [&](const char* key) {
        for (const QString& line : QString::fromStdString(readFile(table)).split('\n'))
            if (line.startsWith(QLatin1String(key) + ' ')) return line.section(' ', -1).toLower().toStdString();
        return std::string("absent");
    };

    // A 55 MB volume, nearly empty: never "almost full".
    const std::string smallImage = (t / "small.img").string(), smallAt = (t / "small").string();
    fs::create_directories(smallAt);
    {
        QProcess mkfs;
        mkfs.start(QStringLiteral("/usr/sbin/mkfs.ext4"),
                   {"-q", "-F", "-L", "SMALL", QString::fromStdString(smallImage), "55M"});
        ASSERT_TRUE(mkfs.waitForFinished(60000));
        ASSERT_EQ(mkfs.exitCode(), 0) << mkfs.readAllStandardError().toStdString();
    }

    QProcess tray;
    tray.start(trayer, {"--edge", "bottom", "--align", "left", "--widthtype", "pixel", "--width", "200", "--height",
                        "24", "--SetDockType", "true"});
    ASSERT_TRUE(tray.waitForStarted());
    ASSERT_TRUE(eventually([] { return QSystemTrayIcon::isSystemTrayAvailable(); }));

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString((t / "home").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString(config));
    env.insert("XDG_STATE_HOME", QString::fromStdString(state));
    env.insert("XDG_DATA_HOME", QString::fromStdString((t / "data").string()));
    env.insert("XDG_CACHE_HOME", QString::fromStdString((t / "cache").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((t / "run").string()));
    env.insert("PELORIN_HID", "none");
    env.insert("PELORIN_SMC", QString::fromStdString("file:" + table));
    env.insert("PELORIN_SYSROOT", QString::fromStdString((t / "root").string()));
    env.remove("QT_QPA_PLATFORM");
    QProcess app;
    app.setProcessEnvironment(env);
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // unshare and sh exec: the process is the application itself.
    app.start(QStringLiteral("/usr/bin/unshare"),
              {"--mount", "--propagation", "private", "--", "/bin/sh", "-c",
               "mount -t tmpfs -o mode=0755 tmpfs /usr/local && install -D -o root -g root -m 4755 \"$1\" \"$2\" && "
               "mount -o loop \"$4\" \"$5\" && exec \"$3\"",
               "sh", QStringLiteral(PELORIN_BINARY_DIR "/tool/kestrel"), kToolPath, QStringLiteral(PELORIN_EXE),
               QString::fromStdString(smallImage), QString::fromStdString(smallAt)});
    ASSERT_TRUE(app.waitForStarted());

    // Watches for toasts from the start: a low-space toast would come 5 s after
    // the first sample, the heat toast 15 s after it.
    std::atomic<bool> watching{true}, sawLowSpace{false}, sawHeat{false};
    std::thread toastWatch([&] {
        while (watching) {
            if (!visibleWindow("almost full").isEmpty()) sawLowSpace = true;
            if (!visibleWindow("^Running hot$").isEmpty()) sawHeat = true;
            QThread::msleep(50);
        }
    });
    struct StopWatch {
        std::atomic<bool>& on;
        std::thread& t;
        ~StopWatch() {
            on = false;
            t.join();
        }
    } stopWatch{watching, toastWatch};

    EXPECT_TRUE(eventually([] { return !visibleWindow("^SSD ").isEmpty(); })) << "the bar, named by the live title";
    EXPECT_TRUE(eventually(iconInTray)) << "the tray icon";

    // A click on the bar opens the panel; the toasts that come later show above it.
    const QString bar = visibleWindow("^SSD ");
    ASSERT_FALSE(bar.isEmpty());
    const QPoint middle = windowGeometry(bar).center();
    xdotoolOut({"mousemove", QString::number(middle.x()), QString::number(middle.y()), "click", "1"});
    EXPECT_TRUE(eventually([] { return !visibleWindow("^Pelorin panel$").isEmpty(); })) << "the panel";

    EXPECT_TRUE(eventually([&] { return smcKey("F0Md") == "00" && smcKey("F1Md") == "00"; }));
    const QString fanLog = QString::fromStdString(state + "/Pelorin/fan.log");
    EXPECT_TRUE(eventually([&] { return QString::fromStdString(readFile(fanLog.toStdString())).contains(kForcedFanLine); }));

    EXPECT_TRUE(eventually([&] { return smcKey("CHTE") == "01000000"; }));
    EXPECT_TRUE(eventually(pausedByUs));

    EXPECT_TRUE(eventually([] { return !visibleWindow("^Running hot$").isEmpty(); })) << "the heat toast";
    EXPECT_TRUE(eventually([&] { return sawHeat.load(); })) << "the watch sees toasts";
    if (const QStringList low = hostVolumesLowOnSpace(); low.isEmpty())
        EXPECT_FALSE(sawLowSpace) << "a small empty volume is not almost full";
    else
        std::printf("not checked: no low-space toast, as this machine's own %s is low on space\n",
                    qPrintable(low.join(", ")));

    // The toast slides in: the picture is taken once it stands still.
    const QString toast = visibleWindow("^Running hot$");
    std::optional<QRect> last;
    eventually([&] {
        const QRect now = windowGeometry(toast);
        const bool still = last == now;
        last = now;
        return still;
    });
    QPixmap screen = QGuiApplication::primaryScreen()->grabWindow(0);
    const QString pictures = QStringLiteral(PELORIN_BINARY_DIR "/pictures/shell");
    QDir().mkpath(pictures);
    EXPECT_TRUE(screen.save(pictures + "/app-running.png"));

    xdotoolOut({"key", "ctrl+alt+m"});
    EXPECT_TRUE(eventually([] { return visibleWindow("^Pelorin panel$").isEmpty(); })) << "the hot key closes it";
    // The app ignores a toggle for 0.3 s after a close, on the monotonic clock
    // this process shares; the close came before the window left the screen.
    QThread::msleep(500);
    xdotoolOut({"key", "ctrl+alt+m"});
    EXPECT_TRUE(eventually([] { return !visibleWindow("^Pelorin panel$").isEmpty(); })) << "and opens it again";

    app.terminate();
    ASSERT_TRUE(eventually([&] { return app.state() == QProcess::NotRunning; }));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    EXPECT_EQ(smcKey("CHTE"), "00000000");
    EXPECT_FALSE(pausedByUs());
    struct stat after;
    EXPECT_EQ(::stat(kToolPath, &after) == 0, hostHadTool) << "the tool stayed inside the namespace";

    tray.terminate();
    tray.waitForFinished();
}

}  // namespace

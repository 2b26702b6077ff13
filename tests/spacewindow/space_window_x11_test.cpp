// The space window opened by the real application delegate on an X server, over
// the machine's own start-up volume and home folder: one mapped window with its
// title, size and minimum-size hints; the scan of "/" ends with the home
// folder's entries in the map; closing reports once and the application becomes
// an accessory again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QWindow>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "core/l10n.h"
#include "platform/desktop/activation_policy.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/paths.h"
#include "space/path_profile.h"
#include "space/scan_store.h"
#include "spacewindow/map_side_model.h"
#include "spacewindow/map_tab.h"
#include "spacewindow/space_view.h"
#include "spacewindow/space_window_controller.h"
#include "tests/support/view_pictures.h"

namespace {

QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// Serves the main thread until `done` holds or `seconds` have passed.
bool serveUntil(const std::function<bool()>& done, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

// The folders directly in the home folder that a scan of the start-up volume
// enters: real folders on the home folder's file system, not skipped by name.
std::vector<std::string> homeFolders() {
    const std::string home = Paths::home();
    const PathProfile profile = linuxProfile(home);
    struct stat homeStat {};
    if (lstat(home.c_str(), &homeStat) != 0) return {};
    std::vector<std::string> out;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(home, error)) {
        const std::string path = entry.path().string();
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_dev != homeStat.st_dev) continue;
        if (profile.rootSkipNames.count(entry.path().filename().string()) || profile.skipPaths.count(path)) continue;
        out.push_back(path);
    }
    return out;
}

TEST(SpaceWindowX11, OpenedByTheDelegateOverTheStartUpVolume) {
    testsupport::guiApp("test_space_window_x11");
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
    Defaults defaults("space-window-x11");
    AppComponents c;
    c.defaults = &defaults;
    c.loginItem = LoginItem(dir.path().toStdString() + "/a/p.desktop", "/bin/true");
    auto d = std::make_unique<AppDelegate>(std::move(c));
    ActivationPolicy::set(ActivationPolicy::Policy::accessory);

    // The volumes come from a sample of the real machine.
    d->sampler().refreshNow();
    ASSERT_TRUE(serveUntil([&] { return !d->sampler().latest().volumes.empty(); }, 30));

    d->openSpaceWindow(QStringLiteral("/"));
    SpaceWindowController& controller = d->spaceWindow();
    int closes = 0;
    const std::function<void()> shellClose = controller.onClose;
    controller.onClose = [&] {
        ++closes;
        shellClose();
    };
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    ASSERT_TRUE(serveUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }, 20));
    EXPECT_EQ(ActivationPolicy::current(), ActivationPolicy::Policy::regular);

    const QString title = L10n::text("空間分配");
    const QStringList ids =
        run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(ids.size(), 1) << "one mapped window named " << title.toStdString();
    EXPECT_EQ(ids[0].toULongLong(), window->winId());
    EXPECT_TRUE(run("/usr/bin/xdotool", {"getwindowgeometry", ids[0]}).contains("Geometry: 1080x680"));
    EXPECT_TRUE(run("/usr/bin/xprop", {"-id", ids[0], "WM_NORMAL_HINTS"}).contains("minimum size: 860 by 560"));
    EXPECT_EQ(run("/usr/bin/xprop", {"-id", ids[0], "-notype", "_NET_WM_NAME"}), "_NET_WM_NAME = \"" + title + "\"");

    // The whole start-up volume: give it time on a busy machine.
    ScanStore& store = ScanStore::shared();
    ASSERT_TRUE(serveUntil([&] { return store.scanning().empty() && store.result("/"); }, 900)) << "the scan of / ends";
    EXPECT_EQ(controller.view()->state().area, SpaceState::Area::result);

    // At the start-up volume's top, the map lists the home folder's own entries.
    auto* map = dynamic_cast<MapTab*>(controller.view()->content());
    ASSERT_TRUE(map);
    std::set<std::string> listed;
    for (const MapRow& row : map->side().rows) listed.insert(row.node->path());
    const std::vector<std::string> folders = homeFolders();
    ASSERT_FALSE(folders.empty()) << "a home folder with folders of its own";
    if (listed.size() < mapMaxRows) {
        for (const std::string& f : folders) EXPECT_TRUE(listed.count(f)) << f;
    } else {
        EXPECT_TRUE(std::any_of(folders.begin(), folders.end(), [&](const auto& f) { return listed.count(f); }));
    }

    window->close();
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(ActivationPolicy::current(), ActivationPolicy::Policy::regular) << "the report comes on the next turn";
    ASSERT_TRUE(serveUntil([] { return ActivationPolicy::current() == ActivationPolicy::Policy::accessory; }, 10));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace

// The space window opened by the real application delegate on an X server, over
// a fixture volume: a temporary home tree the real scanner walks. One mapped
// window with its title, size and minimum-size hints; the scan ends with the
// tree's entries in the map; closing reports once and the application becomes
// an accessory again.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QProcess>
#include <QWindow>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "core/l10n.h"
#include "platform/desktop/activation_policy.h"
#include "platform/runtime/defaults.h"
#include "space/scan_store.h"
#include "spacewindow/map_side_model.h"
#include "spacewindow/map_tab.h"
#include "spacewindow/space_view.h"
#include "spacewindow/space_window_controller.h"
#include "tests/spacewindow/space_window_fixture.h"
#include "tests/spacewindow/test_home.h"
#include "tests/support/view_pictures.h"

namespace {

using testsupport::waitUntil;

// Builds a small folder tree under a temporary home, gives it to an AppDelegate as its single
// volume, opens the window and checks it both through Qt's objects and through xdotool and xprop,
// which ask the X server. Order matters: the home exists before the application object, and a
// sample lists the volume before the window opens. The helper here waits up to ten seconds and
// returns trimmed standard output; a tool that cannot start gives an empty string, so the
// comparison using it fails.
QString run(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

// The test's home folder, made before anything reads HOME.
const spacetest::TestHome& testHome() {
    // Built on the first call, so the test decides when the home is made, and later calls return
    // the same folder.
    static const spacetest::TestHome home = spacetest::TestHome::make("space-x11");
    return home;
}

TEST(SpaceWindowX11, OpenedByTheDelegateOverAFixtureVolume) {
    const spacetest::TestHome& t = testHome();
    // Declared before the delegate and the defaults, so it is destroyed after them. It also runs
    // when an ASSERT or the skip leaves the test early.
    struct Removal {
        const spacetest::TestHome& t;
        ~Removal() { t.remove(); }
    } removal{t};
    testsupport::guiApp("test_space_window_x11");
    if (QGuiApplication::platformName() != QLatin1String("xcb")) GTEST_SKIP() << "needs X11";

    // The volume: a small tree of folders and files on a real file system.
    const std::string volumePath = t.root + "/volume";
    const std::vector<std::string> folders = {volumePath + "/Documents", volumePath + "/Videos", volumePath + "/Music"};
    for (const std::string& f : folders) std::filesystem::create_directories(f);
    trashtest::writeFile(volumePath + "/Documents/report.txt", std::string(200'000, 'r'));
    trashtest::writeFile(volumePath + "/Videos/clip.mov", std::string(900'000, 'v'));
    trashtest::writeFile(volumePath + "/Music/song.ogg", std::string(400'000, 'm'));
    trashtest::writeFile(volumePath + "/notes.txt", std::string(50'000, 'n'));
    // Total minus free leaves 4,000,000 bytes used, more than the 1,550,000 bytes the four files
    // hold.
    const VolumeInfo volume = spacetest::volume(volumePath, 64'000'000, 60'000'000);
    auto readers = std::make_shared<spacetest::VolumeReaders::Shared>();
    readers->volumes = {volume};

    Defaults defaults("space-window-x11");
    AppComponents c;
    c.defaults = &defaults;
    c.loginItem = LoginItem(t.root + "/autostart/p.desktop", "/bin/true");
    // The factory holds the shared list by value, so the list outlives this scope's own pointer
    // and each sampler made here reads the same volumes.
    c.makeSampler = [readers](double interval) {
        return std::make_unique<Sampler>(interval, std::make_unique<spacetest::VolumeReaders>(readers));
    };
    auto d = std::make_unique<AppDelegate>(std::move(c));
    // Starting as an accessory gives the later check for regular its meaning: opening the window
    // has to change the policy.
    ActivationPolicy::set(ActivationPolicy::Policy::accessory);

    d->sampler().refreshNow();
    // Opening passes only the volume's id, so the latest snapshot has to list a volume first.
    ASSERT_TRUE(waitUntil([&] { return !d->sampler().latest().volumes.empty(); }));

    d->openSpaceWindow(volume.id);
    SpaceWindowController& controller = d->spaceWindow();
    int closes = 0;
    // The delegate's own callback is kept and called from the wrapper; replacing it outright would
    // lose what the delegate does on close.
    const std::function<void()> shellClose = controller.onClose;
    controller.onClose = [&] {
        ++closes;
        shellClose();
    };
    QWidget* window = controller.window();
    ASSERT_TRUE(window);
    // The native handle can be null until the window is created, and xdotool's visible search
    // needs it mapped.
    ASSERT_TRUE(waitUntil([&] { return window->windowHandle() && window->windowHandle()->isExposed(); }));
    EXPECT_EQ(ActivationPolicy::current(), ActivationPolicy::Policy::regular);

    const QString title = L10n::text("空間分配");
    // The anchors keep longer titles that contain this one from matching. Skipping empty parts
    // makes no output count as zero ids instead of one empty id.
    const QStringList ids =
        run("/usr/bin/xdotool", {"search", "--onlyvisible", "--name", "^" + title + "$"}).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(ids.size(), 1) << "one mapped window named " << title.toStdString();
    EXPECT_EQ(ids[0].toULongLong(), window->winId());
    EXPECT_TRUE(run("/usr/bin/xdotool", {"getwindowgeometry", ids[0]}).contains("Geometry: 1080x680"));
    EXPECT_TRUE(run("/usr/bin/xprop", {"-id", ids[0], "WM_NORMAL_HINTS"}).contains("minimum size: 860 by 560"));
    EXPECT_EQ(run("/usr/bin/xprop", {"-id", ids[0], "-notype", "_NET_WM_NAME"}), "_NET_WM_NAME = \"" + title + "\"");

    // The real scanner walks the tree; the map's top lists its entries.
    ScanStore& store = ScanStore::shared();
    // Both conditions are needed, since no scan is running before the first one starts either.
    ASSERT_TRUE(waitUntil([&] { return store.scanning().empty() && store.result(volumePath); })) << "the scan ends";
    EXPECT_EQ(controller.view()->state().area, SpaceState::Area::result);
    auto* map = dynamic_cast<MapTab*>(controller.view()->content());
    ASSERT_TRUE(map);
    std::set<std::string> listed;
    for (const MapRow& row : map->side().rows) listed.insert(row.node->path());
    for (const std::string& f : folders) EXPECT_TRUE(listed.count(f)) << f;
    EXPECT_TRUE(listed.count(volumePath + "/notes.txt"));

    window->close();
    EXPECT_EQ(closes, 1);
    // The count rises within close(), but the policy changes only once the event loop runs, so it
    // is still regular here. Counting again after the wait shows that no second report followed.
    EXPECT_EQ(ActivationPolicy::current(), ActivationPolicy::Policy::regular) << "the report comes on the next turn";
    ASSERT_TRUE(waitUntil([] { return ActivationPolicy::current() == ActivationPolicy::Policy::accessory; }));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace

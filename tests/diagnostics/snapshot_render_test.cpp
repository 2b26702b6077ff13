// The snapshot pictures drawn in this process on a desktop from the fixtures:
// no scan starts, the user's own settings stay as they were, the sample scans
// are in the shared store, and a picture that cannot be written is counted.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QObject>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "diagnostics/snapshot_samples.h"
#include "diagnostics/snapshots.h"
#include "platform/runtime/defaults.h"
#include "platform/system/sysroot.h"
#include "space/scan_store.h"
#include "tests/diagnostics/snapshot_names.h"
#include "tests/space/space_fixture.h"
#include "tests/support/files.h"
#include "tests/support/view_pictures.h"

namespace {

TEST(SnapshotRender, NoScanStartsAndTheUserSettingsStay) {
    namespace fs = std::filesystem;
    TempTree tree;
    for (const char* d : {"home", "config", "data", "state", "out", "root"}) tree.dir(d);
    // A desktop without a battery: the fixture's /sys, the machine's own /proc.
    fs::copy(fs::path(PELORIN_FIXTURES) / "sensors-desktop/sys", tree.path("root/sys"),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directory_symlink("/proc", tree.path("root/proc"));
    SysRoot::setPrefixForTesting(tree.path("root"));
    // A folder in one picture's place.
    const std::string blocked = "menubar-full-light.png";
    tree.dir("out/" + blocked);
    setenv("HOME", tree.path("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", tree.path("config").c_str(), 1);
    setenv("XDG_DATA_HOME", tree.path("data").c_str(), 1);
    setenv("XDG_STATE_HOME", tree.path("state").c_str(), 1);
    testsupport::guiApp("snapshot-render");
    Defaults::standard().setBool("showCPU", true);
    Defaults::standard().setStringList("panelHidden", {"fan"});
    const std::string settingsFile = Defaults::standard().filePath();
    const std::string before = testsupport::readFile(settingsFile);

    bool everScanning = false;
    ScanStore& store = ScanStore::shared();
    QObject::connect(&store, &ScanStore::scanningChanged, [&] { everScanning |= !store.scanning().empty(); });

    EXPECT_EQ(renderSnapshots(tree.path("out")), 1);

    EXPECT_FALSE(everScanning);
    EXPECT_TRUE(store.scanning().empty());
    EXPECT_TRUE(store.result("/"));
    EXPECT_TRUE(store.isFresh(SnapshotSamples::cameraCard()));
    EXPECT_EQ(testsupport::readFile(settingsFile), before);
    std::set<std::string> written;
    for (const QString& name : QDir(QString::fromStdString(tree.path("out"))).entryList(QDir::Files)) {
        written.insert(name.toStdString());
        EXPECT_FALSE(QImage(QString::fromStdString(tree.path("out/")) + name).isNull()) << name.toStdString();
    }
    std::set<std::string> expected = snapshottest::expectedNames(false);
    expected.erase(blocked);
    EXPECT_EQ(written, expected);
    // Both suites are gone again.
    EXPECT_EQ(QDir(QString::fromStdString(tree.path("config/Pelorin"))).entryList(QDir::Files),
              QStringList{QStringLiteral("com.tamsel.pelorin.ini")});
    SysRoot::setPrefixForTesting("");
}

}  // namespace

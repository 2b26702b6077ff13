// The snapshot pictures drawn in this process: no scan starts, the user's own
// settings stay as they were, and the sample scans are in the shared store.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QObject>

#include <cstdlib>

#include "diagnostics/snapshot_samples.h"
#include "diagnostics/snapshots.h"
#include "platform/runtime/defaults.h"
#include "space/scan_store.h"
#include "tests/space/space_fixture.h"
#include "tests/support/files.h"
#include "tests/support/view_pictures.h"

namespace {

TEST(SnapshotRender, NoScanStartsAndTheUserSettingsStay) {
    TempTree tree;
    for (const char* d : {"home", "config", "data", "state", "out"}) tree.dir(d);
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

    renderSnapshots(tree.path("out"));

    EXPECT_FALSE(everScanning);
    EXPECT_TRUE(store.scanning().empty());
    EXPECT_TRUE(store.result("/"));
    EXPECT_TRUE(store.isFresh(SnapshotSamples::cameraCard()));
    EXPECT_EQ(testsupport::readFile(settingsFile), before);
    const QStringList written = QDir(QString::fromStdString(tree.path("out"))).entryList(QDir::Files);
    EXPECT_GE(written.size(), 20);
    for (const QString& name : written) EXPECT_FALSE(QImage(QString::fromStdString(tree.path("out/")) + name).isNull()) << name.toStdString();
    // Both suites are gone again.
    EXPECT_EQ(QDir(QString::fromStdString(tree.path("config/Pelorin"))).entryList(QDir::Files),
              QStringList{QStringLiteral("com.tamsel.pelorin.ini")});
}

}  // namespace

// The real program in snapshot mode with a home folder of its own: the fixed
// set of pictures, the user's settings untouched, both suites gone, a second
// run rewriting everything, a missing folder left alone, and a laptop fixture.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/defaults.h"
#include "platform/runtime/spawn.h"
#include "tests/space/space_fixture.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;

// Every picture, in the order they are drawn; the battery card only with a battery.
const std::vector<std::string> pictureNames{
    "panel.png",           "settings.png",          "panel-light.png",           "settings-light.png",
    "toast-short.png",     "toast-long.png",        "settings-panel.png",        "panel-custom.png",
    "settings-panel-custom.png", "panel-external.png", "panel-external-light.png", "panel-snapshots.png",
    "panel-snapshots-light.png", "menubar-snapshots.png", "space-map.png", "space-map-light.png",
    "space-library.png",   "space-drill.png",       "space-top.png",             "space-dups.png",
    "fly-disk.png",        "fly-card.png",          "fly-load.png",              "fly-awake.png",
    "fly-eject.png",       "onboarding.png",        "onboarding-light.png",
    "toast-card.png",      "menubar.png",           "menubar-default.png",       "menubar-full-dark.png",
    "menubar-full-blue.png", "menubar-full-light.png"};

// 33 pictures; the battery card only where the machine has a battery.
std::set<std::string> expectedNames(bool battery) {
    std::set<std::string> names(pictureNames.begin(), pictureNames.end());
    if (battery) names.insert("fly-battery.png");
    return names;
}

std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

double meanLightness(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) sum += image.pixelColor(x, y).lightnessF();
    return sum / double(image.width() * image.height());
}

class SnapshotRun : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* d : {"home", "config", "data", "state", "cache", "runtime", "out"}) tree.dir(d);
        ::chmod(tree.path("runtime").c_str(), 0700);
        // The user's own settings, written as the app writes them.
        setenv("XDG_CONFIG_HOME", tree.path("config").c_str(), 1);
        Defaults user(QString::fromLatin1(Defaults::standardSuite));
        user.setBool("showCPU", true);
        user.setInteger("language", 1);
        user.setStringList("panelHidden", {"fan"});
        settingsFile = user.filePath();
        settingsBefore = testsupport::readFile(settingsFile);
    }

    SpawnResult run(const std::string& folder, std::vector<std::string> extra = {}) const {
        SpawnOptions options;
        options.clearEnvironment = true;
        options.timeoutSeconds = 120;
        options.environment = {"HOME=" + tree.path("home"),          "XDG_CONFIG_HOME=" + tree.path("config"),
                               "XDG_DATA_HOME=" + tree.path("data"),  "XDG_STATE_HOME=" + tree.path("state"),
                               "XDG_CACHE_HOME=" + tree.path("cache"), "XDG_RUNTIME_DIR=" + tree.path("runtime"),
                               "PATH=/usr/bin:/bin",                  "LANG=C.UTF-8"};
#ifdef SNAPSHOT_PLATFORM
        options.environment.push_back("QT_QPA_PLATFORM=" SNAPSHOT_PLATFORM);
        for (const char* pass : {"DISPLAY", "XAUTHORITY"})
            if (const char* v = std::getenv(pass)) options.environment.push_back(std::string(pass) + "=" + v);
#endif
        for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = std::getenv(pass)) options.environment.push_back(std::string(pass) + "=" + v);
        for (std::string& e : extra) options.environment.push_back(std::move(e));
        return spawnRun(PELORIN_EXE, {"--snapshot", folder}, options);
    }

    // Exit 0, exactly the expected pictures, each a PNG; the settings as they were.
    void expectPictures(const SpawnResult& r, bool battery) const {
        ASSERT_TRUE(r.launched) << r.launchError;
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const std::string out = tree.path("out");
        EXPECT_EQ(entries(out), expectedNames(battery));
        for (const std::string& name : entries(out)) {
            const QImage image(QString::fromStdString(out + "/" + name));
            EXPECT_FALSE(image.isNull()) << name;
            if (name.rfind("space-", 0) == 0) {
                EXPECT_EQ(image.size(), QSize(1080, 680)) << name;
            }
        }
        EXPECT_EQ(testsupport::readFile(settingsFile), settingsBefore);
        EXPECT_EQ(entries(tree.path("config/Pelorin")), std::set<std::string>{"com.tamsel.pelorin.ini"});
    }

    TempTree tree;
    std::string settingsFile;
    std::string settingsBefore;
};

TEST_F(SnapshotRun, WritesEveryPictureAndRewritesThemOnTheNextRun) {
#ifdef SNAPSHOT_PLATFORM
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
#endif
    expectPictures(run(tree.path("out")), false);
    const QString out = QString::fromStdString(tree.path("out/"));
    EXPECT_LT(meanLightness(QImage(out + "panel.png")), meanLightness(QImage(out + "panel-light.png")));

    for (const std::string& name : entries(tree.path("out"))) {
        QFile file(out + QString::fromStdString(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a picture");
    }
    expectPictures(run(tree.path("out")), false);
}

TEST_F(SnapshotRun, MissingFolderWritesNothing) {
    const SpawnResult r = run(tree.path("absent"));
    ASSERT_TRUE(r.launched) << r.launchError;
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_FALSE(fs::exists(tree.path("absent")));
    EXPECT_EQ(testsupport::readFile(settingsFile), settingsBefore);
}

TEST_F(SnapshotRun, LaptopWithBattery) {
    // The fixture's /sys with a battery; the machine's own /proc.
    tree.dir("root");
    fs::copy(fs::path(PELORIN_FIXTURES) / "sensors-laptop-charge/sys", tree.path("root/sys"),
             fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    fs::create_directory_symlink("/proc", tree.path("root/proc"));
    expectPictures(run(tree.path("out"), {"PELORIN_SYSROOT=" + tree.path("root")}), true);
}

}  // namespace

// The real program in snapshot mode with a home folder of its own and a machine
// from the fixtures (a desktop, or a laptop with a battery, over the real
// /proc): the fixed set of pictures, the user's settings untouched, both suites
// gone, a second run rewriting everything and counting what it cannot write, a
// folder that cannot take the pictures refused at once.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/runtime/defaults.h"
#include "platform/runtime/spawn.h"
#include "tests/diagnostics/snapshot_names.h"
#include "tests/space/space_fixture.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using snapshottest::expectedNames;

// Names only, one level deep. A subfolder counts like a file, which the test with a blocked
// picture relies on.
std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

// The mean over all pixels, from 0 for black to 1 for white; one black and one white pixel give
// 0.5. An image that failed to load has no pixels and gives NaN, which makes any "less than" check
// fail.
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
        // Created after XDG_CONFIG_HOME is set, so that the settings file lies in the test's tree
        // and not in the real home. The child gets the same config folder in run() and so meets
        // these values.
        Defaults user(QString::fromLatin1(Defaults::standardSuite));
        user.setBool("showCPU", true);
        user.setInteger("language", 1);
        user.setStringList("panelHidden", {"fan"});
        settingsFile = user.filePath();
        // The raw bytes are kept, so a later comparison also notices a key that was added, dropped
        // or merely rewritten in another form.
        settingsBefore = testsupport::readFile(settingsFile);
    }

    // A machine root: the fixture's /sys, the machine's own /proc; made once.
    std::string machine(const char* fixture) const {
        const std::string root = tree.path(std::string("root-") + fixture);
        // A second call must stop here: making the /proc link again would throw, since it already
        // exists. The fixture's name is part of the folder's name, so two machines never mix.
        if (fs::exists(root)) return root;
        tree.dir(std::string("root-") + fixture);
        fs::copy(fs::path(PELORIN_FIXTURES) / fixture / "sys", root + "/sys",
                 fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        // A link and not a copy, because /proc is live and its files cannot be copied in a
        // meaningful way.
        fs::create_directory_symlink("/proc", root + "/proc");
        return root;
    }

    // A desktop without a battery unless `sysroot` names another machine.
    SpawnResult run(const std::string& folder, std::string sysroot = {}) const {
        if (sysroot.empty()) sysroot = machine("sensors-desktop");
        SpawnOptions options;
        // The child starts from nothing, and each folder it could look up through HOME or XDG is
        // named below, inside the tree.
        options.clearEnvironment = true;
        options.timeoutSeconds = 120;
        options.environment = {"HOME=" + tree.path("home"),          "XDG_CONFIG_HOME=" + tree.path("config"),
                               "XDG_DATA_HOME=" + tree.path("data"),  "XDG_STATE_HOME=" + tree.path("state"),
                               "XDG_CACHE_HOME=" + tree.path("cache"), "XDG_RUNTIME_DIR=" + tree.path("runtime"),
                               "PATH=/usr/bin:/bin",                  "LANG=C.UTF-8"};
#ifdef SNAPSHOT_PLATFORM
        // The macro has to be a string literal, since it is joined to the text before it at
        // compile time. On a real display the child also needs the variables below to reach the X
        // server and the session bus, as the environment was cleared.
        options.environment.push_back("QT_QPA_PLATFORM=" SNAPSHOT_PLATFORM);
        for (const char* pass : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS"})
            if (const char* v = std::getenv(pass)) options.environment.push_back(std::string(pass) + "=" + v);
#endif
        for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = std::getenv(pass)) options.environment.push_back(std::string(pass) + "=" + v);
        options.environment.push_back("PELORIN_SYSROOT=" + sysroot);
        return spawnRun(PELORIN_EXE, {"--snapshot", folder}, options);
    }

    // Exit 0, exactly the expected pictures, each a PNG; the settings as they were.
    void expectPictures(const SpawnResult& r, bool battery) const {
        // An ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(r.launched) << r.launchError;
        EXPECT_EQ(r.exitStatus, 0) << r.err;
        const std::string out = tree.path("out");
        // Comparing whole sets finds a missing picture as well as one too many.
        EXPECT_EQ(entries(out), expectedNames(battery));
        for (const std::string& name : entries(out)) {
            const QImage image(QString::fromStdString(out + "/" + name));
            // A file with the right name may still be empty or broken; only loading it shows that
            // it is a picture.
            EXPECT_FALSE(image.isNull()) << name;
            // The disk-space pictures have one fixed size, whatever the machine.
            if (name.rfind("space-", 0) == 0) {
                EXPECT_EQ(image.size(), QSize(1080, 680)) << name;
            }
        }
        EXPECT_EQ(testsupport::readFile(settingsFile), settingsBefore);
        // Any settings file the run made for itself and left behind would show up as a second
        // entry.
        EXPECT_EQ(entries(tree.path("config/Pelorin")), std::set<std::string>{"com.tamsel.pelorin.ini"});
    }

    TempTree tree;
    std::string settingsFile;
    std::string settingsBefore;
};

TEST_F(SnapshotRun, WritesEveryPictureRewritesThemAndCountsTheOnesItCannotWrite) {
#ifdef SNAPSHOT_PLATFORM
    // This build draws on a real X display, so without one there is nothing to test.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X display";
#endif
    const std::string desktop = machine("sensors-desktop");
    expectPictures(run(tree.path("out"), desktop), false);
    const QString out = QString::fromStdString(tree.path("out/"));
    // A dark and a light picture that came out alike would pass every check on names and loading;
    // the brightness tells them apart.
    EXPECT_LT(meanLightness(QImage(out + "panel.png")), meanLightness(QImage(out + "panel-light.png")));

    // The next run rewrites every file; one place taken by a folder is counted.
    const std::string blocked = "menubar-full-light.png";
    // Every picture is spoiled first. Otherwise a file left over from the first run would pass for
    // one written by the second.
    for (const std::string& name : entries(tree.path("out"))) {
        QFile file(out + QString::fromStdString(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a picture");
    }
    // The file has to go before a folder can take its name. A folder cannot be opened for writing,
    // so exactly this one picture fails.
    fs::remove(tree.path("out/" + blocked));
    tree.dir("out/" + blocked);
    const SpawnResult r = run(tree.path("out"), desktop);
    ASSERT_TRUE(r.launched) << r.launchError;
    // One failure is enough for exit status 1, yet the remaining pictures must still be written,
    // as the loop below checks.
    EXPECT_EQ(r.exitStatus, 1);
    EXPECT_EQ(r.err, "pelorin: 1 of the pictures could not be written into " + tree.path("out") + "\n");
    // The full set is expected, because the folder in the blocked place bears the picture's name.
    EXPECT_EQ(entries(tree.path("out")), expectedNames(false));
    for (const std::string& name : entries(tree.path("out"))) {
        if (name != blocked) {
            EXPECT_FALSE(QImage(out + QString::fromStdString(name)).isNull()) << name;
        }
    }
    EXPECT_TRUE(fs::is_directory(tree.path("out/" + blocked)));
}

TEST_F(SnapshotRun, AFolderThatCannotTakeThePicturesIsRefusedAtOnce) {
    std::ofstream(tree.path("a file")) << "not a folder";
    struct Case {
        const char* folder;
        const char* why;
    };
    // Each case pairs a target with the system's own error text, which LANG=C.UTF-8 in run() keeps
    // in English. The path with a space must also come through whole in the message.
    for (const Case& c : {Case{"absent", "No such file or directory"}, Case{"a file", "Not a directory"}}) {
        SCOPED_TRACE(c.folder);
        const SpawnResult r = run(tree.path(c.folder));
        ASSERT_TRUE(r.launched) << r.launchError;
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.err, "pelorin: cannot write the pictures into " + tree.path(c.folder) + ": " + c.why + "\n");
    }
    // The refusal must leave no trace: the missing folder is not created and the plain file is not
    // replaced.
    EXPECT_FALSE(fs::exists(tree.path("absent")));
    EXPECT_TRUE(fs::is_regular_file(tree.path("a file")));
    EXPECT_EQ(testsupport::readFile(settingsFile), settingsBefore);
}

TEST_F(SnapshotRun, LaptopWithBattery) {
    // With a battery, the expected set grows by fly-battery.png, from 33 to 34 names.
    expectPictures(run(tree.path("out"), machine("sensors-laptop-charge")), true);
}

}  // namespace

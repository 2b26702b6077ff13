// Every save on a full file system: a small tmpfs of the test's own, filled to the
// last byte, in a mount namespace that only this process sees. The old file must
// stay as it was, nothing may be left beside it, and the caller must learn of it.
#include <QApplication>
#include <QLabel>
#include <QString>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "diagnostics/snapshot_png.h"
#include "platform/desktop/login_item.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/json_file.h"
#include "platform/runtime/spawn.h"
#include "tests/space/private_mounts.h"
#include "tests/support/files.h"
#include "tests/support/qt_app.h"

namespace {

// Before gtest or Qt start a thread.
const std::string namespaceError = enterPrivateMounts();

constexpr const char* kOld = "the old file, which must survive\n";

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!namespaceError.empty()) GTEST_SKIP() << namespaceError;
        tree.dir("disk");
        disk = tree.path("disk");
        ASSERT_TRUE(mounts.tmpfs(disk, "size=256k,mode=0755")) << std::strerror(errno);
    }

    // Writes `old` at `path` (below the disk), then fills the disk.
    void oldFileThenFull(const std::string& path) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, kOld, std::strlen(kOld)), ssize_t(std::strlen(kOld)));
        ::close(fd);
        fill();
    }

    void fill() {
        const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
        ASSERT_GE(fd, 0);
        const std::string block(4096, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        while (::write(fd, "f", 1) > 0) {
        }
        ASSERT_EQ(errno, ENOSPC);
        ::close(fd);
    }

    // Every file on the disk, by path below it.
    std::set<std::string> files() const {
        std::set<std::string> out;
        for (const auto& e : std::filesystem::recursive_directory_iterator(disk))
            if (!e.is_directory()) out.insert(std::filesystem::relative(e.path(), disk).string());
        return out;
    }

    TempTree tree;
    TestMounts mounts;
    std::string disk;
};

TEST_F(FullDisk, ASaveThatDoesNotFitLeavesTheOldFile) {
    testsupport::qtApp<QApplication>("test_full_disk");
    struct Case {
        const char* name;
        const char* file;  // below the disk
        std::function<bool(const std::string& folder)> save;  // true when it says it saved
    };
    const std::string big(8192, 'n');
    const Case cases[] = {
        {"history", "Pelorin/LoadHistory.json",
         [&](const std::string& folder) {
             return JsonFile::write(folder + "/Pelorin/LoadHistory.json", QByteArray::fromStdString(big));
         }},
        {"settings suite", "config/Pelorin/suite.ini",
         [&](const std::string& folder) {
             ::setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
             Defaults defaults(QStringLiteral("suite"));
             defaults.setString(QStringLiteral("key"), QString::fromStdString(big));
             return true;  // the save happens unseen; only the file tells
         }},
        {"autostart entry", "autostart/com.tamsel.pelorin.desktop",
         [&](const std::string& folder) {
             LoginItem item(folder + "/autostart/com.tamsel.pelorin.desktop", "/usr/bin/" + big.substr(0, 200));
             return !item.registerItem().has_value();
         }},
        {"picture", "pictures/panel.png",
         [&](const std::string& folder) {
             QLabel label(QString::fromStdString(big.substr(0, 100)));
             return snapshotPNG(label, QStringLiteral("panel.png"), true, QString::fromStdString(folder + "/pictures"));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = disk + "/" + c.file;
        oldFileThenFull(path);
        const bool saved = c.save(disk);
        if (std::string(c.name) != "settings suite") {
            EXPECT_FALSE(saved);
        }
        EXPECT_EQ(testsupport::readFile(path), kOld);
        EXPECT_EQ(files(), (std::set<std::string>{"filler", c.file}));
        std::filesystem::remove(disk + "/filler");
        std::filesystem::remove(path);
    }
}

// The report mode promises one line on standard error and status 1 when its
// report cannot be written; the report from before stays.
TEST_F(FullDisk, ScanTestReportThatDoesNotFitEndsWithStatusOne) {
    const std::string report = disk + "/report.txt";
    oldFileThenFull(report);
    tree.dir("volume");
    SpawnOptions options;
    options.clearEnvironment = true;
    options.environment = {"HOME=" + tree.root(), "PATH=/usr/bin:/bin", "LANG=C.UTF-8",
                           "PELORIN_SCANTEST_VOLUMES=" + tree.path("volume") + "\tVolume\t1000000\t500000\n"};
    options.timeoutSeconds = 120;
    const SpawnResult r = spawnRun(PELORIN_EXE, {"--scantest", report}, options);
    ASSERT_TRUE(r.launched) << r.launchError;
    EXPECT_EQ(r.exitStatus, 1) << r.err;
    EXPECT_NE(r.err.find("pelorin: cannot write the scan-test report"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("No space left on device"), std::string::npos) << r.err;
    EXPECT_EQ(testsupport::readFile(report), kOld);
    EXPECT_EQ(files(), (std::set<std::string>{"filler", "report.txt"}));
}

}  // namespace

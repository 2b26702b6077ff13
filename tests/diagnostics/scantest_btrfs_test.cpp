// The real program in scan-test mode on a btrfs start-up volume whose home folder is a
// subvolume of its own: the program runs changed into a root folder made of the btrfs
// subvolume "@", with "@home" mounted at /home and the host's programs lent by bind
// mounts, all in this test's own mount namespace.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/runtime/spawn.h"
#include "tests/space/private_mounts.h"
#include "tests/space/space_fixture.h"
#include "tests/support/files.h"

namespace {

// Before main: the namespace can only be entered while the process has one thread.
const std::string g_refused = enterPrivateMounts();

// The host's folders the program needs, at the same places under `root`.
bool lendHost(const std::string& root, TestMounts& mounts) {
    for (const char* top : {"bin", "sbin", "lib", "lib32", "lib64", "libx32"}) {
        const std::string host = std::string("/") + top;
        struct stat st;
        if (::lstat(host.c_str(), &st) != 0) continue;
        if (S_ISLNK(st.st_mode)) {
            char target[4096];
            const ssize_t n = ::readlink(host.c_str(), target, sizeof target - 1);
            if (n <= 0 || ::symlink(std::string(target, size_t(n)).c_str(), (root + host).c_str()) != 0) return false;
        } else {
            ::mkdir((root + host).c_str(), 0755);
            if (!mounts.bind(host, root + host)) return false;
        }
    }
    for (const char* top : {"usr", "etc", "dev"}) {
        ::mkdir((root + "/" + top).c_str(), 0755);
        if (!mounts.bind(std::string("/") + top, root + "/" + top)) return false;
    }
    ::mkdir((root + "/proc").c_str(), 0755);
    if (!mounts.proc(root + "/proc")) return false;
    // The program and whatever it loads from its build folder.
    const std::string build = PELORIN_BUILD_DIR;
    std::string made = root;
    for (size_t at = 1; at != std::string::npos;) {
        const size_t next = build.find('/', at);
        made = root + build.substr(0, next);
        ::mkdir(made.c_str(), 0755);
        at = next == std::string::npos ? next : next + 1;
    }
    return mounts.bind(build, root + build);
}

TEST(ScanTestBtrfs, HomeSubvolumeFoldersAreOnTheStartupVolume) {
    if (!g_refused.empty()) GTEST_SKIP() << g_refused;
    TempTree t;
    TestMounts mounts;
    BtrfsVolume vol(t, mounts);
    if (!vol.error.empty()) GTEST_SKIP() << vol.error;
    const std::string r = vol.root;
    t.dir("root/tmp", 01777);
    t.dir("root/home/user");
    t.dir("root/home/user/Documents");
    t.file("root/home/user/Documents/thesis.pdf", 7 << 20);
    t.dir("root/home/user/Music");
    t.file("root/home/user/Music/album.flac", 5 << 20);
    if (!lendHost(r, mounts)) GTEST_SKIP() << "the host's folders cannot be lent: " << std::strerror(errno);
    vol.settle();

    SpawnOptions options;
    options.clearEnvironment = true;
    options.timeoutSeconds = 120;
    options.environment = {"HOME=/home/user", "PATH=/usr/bin:/bin", "LANG=C.UTF-8"};
    for (const char* pass : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
        if (const char* v = std::getenv(pass)) options.environment.push_back(std::string(pass) + "=" + v);
    const SpawnResult run = spawnRun("/usr/sbin/chroot", {r, PELORIN_EXE, "--scantest", "/tmp/report.txt"}, options);
    ASSERT_TRUE(run.launched) << run.launchError;
    EXPECT_EQ(run.exitStatus, 0) << run.err;

    const std::string report = testsupport::readFile(r + "/tmp/report.txt");
    // The start-up volume's section: its first line, then the lines up to the next volume.
    const size_t start = report.find("（/）");
    ASSERT_NE(start, std::string::npos) << report;
    const std::string section = report.substr(start, report.find("\n==", start) - start);
    // The user folders by their names on disk; the system's top-level folders by their path.
    EXPECT_NE(section.find("\n  Documents　"), std::string::npos) << section;
    EXPECT_NE(section.find("\n  Music　"), std::string::npos) << section;
    EXPECT_NE(section.find("\n  /tmp　"), std::string::npos) << section;
    EXPECT_NE(section.find("最大的檔案：thesis.pdf "), std::string::npos) << section;
    // The two files of the home folder, and the report being written into /tmp.
    EXPECT_NE(section.find("・3 個檔案・"), std::string::npos) << section;
}

}  // namespace

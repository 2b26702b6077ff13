/*
 * Checks the folders Paths derives from the environment and the way SysRoot reads below a prefix.
 * Both rest on process-wide state, the environment variables and the prefix, so the tests set it
 * before calling. The SysRoot tests put the prefix back at their end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/runtime/paths.h"
#include "platform/system/sysroot.h"

namespace fs = std::filesystem;

namespace {

fs::path tempDir() {
    char tmpl[] = "/tmp/pelorin-test-XXXXXX";
    return fs::path(mkdtemp(tmpl));
}

TEST(Paths, XdgFoldersAndAppFolders) {
    auto dir = tempDir();
    setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);
    // A relative XDG value does not count, so logs() is expected to fall back to .local/state
    // under HOME.
    setenv("XDG_STATE_HOME", "relative/ignored", 1);
    setenv("HOME", dir.c_str(), 1);
    EXPECT_EQ(Paths::appData(), (dir / "data/Pelorin").string());
    EXPECT_EQ(Paths::logs(), (dir / ".local/state/Pelorin").string());
    ASSERT_TRUE(Paths::makeDirs(Paths::appData()));
    struct stat st;
    ASSERT_EQ(stat(Paths::appData().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A regular file where a folder should be is a failure, not a crash.
    std::ofstream(dir / "blocker") << "x";
    EXPECT_FALSE(Paths::makeDirs((dir / "blocker/sub").string()));
    fs::remove_all(dir);
}

TEST(SysRoot, ReadsUnderThePrefix) {
    auto dir = tempDir();
    fs::create_directories(dir / "sys/class/x");
    std::ofstream(dir / "sys/class/x/value") << "  42\n";
    std::ofstream(dir / "sys/class/x/hex") << "0x1f\n";
    std::ofstream(dir / "sys/class/x/bad") << "12abc\n";
    // This prefix ends in a slash and the paths begin with one, so the join has to cope with both.
    SysRoot::setPrefixForTesting(dir.string() + "/");
    EXPECT_EQ(SysRoot::readInt("/sys/class/x/value"), 42);
    // In base 16 the 0x is accepted: 1 * 16 + 15 = 31.
    EXPECT_EQ(SysRoot::readInt("/sys/class/x/hex", 16), 31);
    // Trailing letters void the whole value; it is not read as 12.
    EXPECT_FALSE(SysRoot::readInt("/sys/class/x/bad"));
    EXPECT_FALSE(SysRoot::readInt("/sys/class/x/missing"));
    // The names come back sorted, not in the order of creation.
    EXPECT_EQ(SysRoot::listDir("/sys/class/x"), (std::vector<std::string>{"bad", "hex", "value"}));
    // The limit counts raw bytes, with no trimming: two spaces and the 4.
    EXPECT_EQ(SysRoot::readFile("/sys/class/x/value", 3), "  4");
    SysRoot::setPrefixForTesting("");
    fs::remove_all(dir);
}

TEST(SysRoot, APathReadOnAnotherThreadSurvivesAPrefixSwitch) {
    // A background reader (the battery-health query runs on a queue) may be mid-read when
    // the prefix changes; the sanitizer build catches a read of a freed prefix here.
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        while (!stop.load()) {
            const std::string p = SysRoot::path("/sys/class/power_supply");
            // Only the end is checked, since any of the prefixes may be current at this moment.
            ASSERT_TRUE(p.ends_with("/sys/class/power_supply"));
        }
    });
    for (int i = 0; i < 200000; ++i)
        SysRoot::setPrefixForTesting("/tmp/a-fixture-prefix-long-enough-to-live-on-the-heap-" + std::to_string(i));
    // The reader loops until it sees this, so it must be set before the join.
    stop = true;
    reader.join();
    SysRoot::setPrefixForTesting("");
    EXPECT_EQ(SysRoot::path("/proc"), "/proc");
}

}  // namespace

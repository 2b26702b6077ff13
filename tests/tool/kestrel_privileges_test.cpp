/*
 * Runs kestrel as an unprivileged user through setpriv and compares its output, its exit status
 * and the fixture table with what is expected. One test takes the binary as built: writing
 * commands must be refused and reading ones still work. The other takes a root-owned setuid copy,
 * which must ignore the table named in the environment. Both skip without root.
 */
#include <unistd.h>

#include "kestrel_support.h"

using namespace kestreltest;

namespace {

const char* kNobody = "65534";

// setpriv is the program started, and it runs kestrel in its place. Root's supplementary groups
// would survive a mere change of ids, hence --clear-groups.
SpawnResult runAsNobody(const std::string& program, const std::string& word, const std::string& smcEnv) {
    return runKestrel({"--reuid=" + std::string(kNobody), "--regid=" + std::string(kNobody), "--clear-groups", program, word},
                      smcEnv, "/usr/bin/setpriv");
}

TEST(KestrelPrivileges, WritingCommandsNeedRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
    TableCopy copy("two-fans.txt");
    const std::string before = readFile(copy.table);
    for (const char* word : {"max", "auto", "charge-pause", "charge-resume"}) {
        auto r = runAsNobody(KESTREL_PATH, word, copy.env());
        ASSERT_TRUE(r.launched) << r.launchError;
        EXPECT_EQ(r.out, "") << word;
        EXPECT_EQ(r.err, "需要 root\n") << word;
        EXPECT_EQ(r.exitStatus, 5) << word;
    }
    // The reading commands work on a table the user can only read.
    auto r = runAsNobody(KESTREL_PATH, "status", copy.env());
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    EXPECT_EQ(r.out.substr(0, 7), "fans=2\n");
    r = runAsNobody(KESTREL_PATH, "version", copy.env());
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(readFile(copy.table), before);
}

TEST(KestrelPrivileges, SetuidCopyIgnoresTheDeviceOverride) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to install a setuid copy";
    TableCopy copy("two-fans.txt");
    const fs::path tool = copy.dir / "kestrel";
    fs::copy_file(KESTREL_PATH, tool);
    // The owner comes before the mode, because chown may clear the setuid bit.
    ASSERT_EQ(::chown(tool.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(tool.c_str(), 04755), 0);
    const std::string before = readFile(copy.table);
    auto r = runAsNobody(tool.string(), "status", copy.env());
    ASSERT_TRUE(r.launched) << r.launchError;
#ifdef KESTREL_SANITIZED
    // The sanitizer runtime may refuse to run (or to check leaks) in a setuid process.
    if (r.err.find("Sanitizer") != std::string::npos) GTEST_SKIP() << "sanitizer under setuid: " << r.err;
#endif
    // Whatever this machine has, it is not the fixture's fans.
    EXPECT_EQ(r.out.find("fan0 ac=2000 min=1800"), std::string::npos) << r.out;
    EXPECT_NE(r.out.substr(0, 7), "fans=2\n");
    if (r.exitStatus == 4) {
        EXPECT_EQ(r.err, "sysfs 裡找不到風扇、溫度或充電介面\n");
    } else {
        EXPECT_EQ(r.exitStatus, 0) << r.err;
    }
    EXPECT_EQ(readFile(copy.table), before);
    // A lock file beside the table would show that the tool had opened the override after all.
    EXPECT_FALSE(fs::exists(copy.dir / "keys.txt.lock"));
}

}  // namespace

// The write test's figures on a small tmpfs of its own, mounted in a private
// mount namespace: nothing else writes there, so every figure is exact.
#include "diagnostics/selftest_freshness.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

#include "tests/space/space_fixture.h"

namespace {

constexpr uint64_t diskBytes = 8 << 20;
constexpr uint64_t page = 4096;

class SelfTestFreshnessTmpfs : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) GTEST_SKIP() << "needs root";
        // Once per process: the namespace outlives each test.
        static const bool own = ::unshare(CLONE_NEWNS) == 0 &&
                                ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
        if (!own) GTEST_SKIP() << "no private mount namespace here";
        tree.dir("disk");
        if (::mount("tmpfs", disk().c_str(), "tmpfs", 0, "size=8m,mode=0755") != 0) GTEST_SKIP() << "tmpfs refused";
        mounted = true;
    }
    void TearDown() override {
        if (mounted) ::umount2(disk().c_str(), MNT_DETACH);
    }
    std::string disk() const { return tree.path("disk"); }
    FreshnessPlan plan(int chunks, uint64_t minimumFree) const {
        FreshnessPlan p;
        p.tempFolder = disk();
        p.chunks = chunks;
        p.chunkBytes = 1'000'000;
        p.minimumFree = minimumFree;
        return p;
    }

    TempTree tree;
    bool mounted = false;
};

TEST_F(SelfTestFreshnessTmpfs, WrittenBytesShowUntilDeleted) {
    const FreshnessResult r = runFreshnessTest(plan(3, 0));
    EXPECT_EQ(r.before, diskBytes);
    EXPECT_EQ(r.after, diskBytes - (3'000'000 + page - 1) / page * page);
    EXPECT_EQ(r.afterDelete, diskBytes);
    EXPECT_TRUE(std::filesystem::is_empty(disk()));
}

// The real plan writes 300 MB; on a file system with less room than its margin it writes nothing.
TEST_F(SelfTestFreshnessTmpfs, TooLittleRoomWritesNothing) {
    const FreshnessResult r = runFreshnessTest(FreshnessPlan{disk()});
    EXPECT_EQ(r.before, diskBytes);
    EXPECT_EQ(r.after, diskBytes);
    EXPECT_EQ(r.afterDelete, diskBytes);
    EXPECT_TRUE(std::filesystem::is_empty(disk()));
}

TEST_F(SelfTestFreshnessTmpfs, FullDiskStopsTheWriteAndFreesItAgain) {
    const FreshnessResult r = runFreshnessTest(plan(20, 0));
    EXPECT_EQ(r.before, diskBytes);
    EXPECT_LT(r.after, page * 2);
    EXPECT_EQ(r.afterDelete, diskBytes);
    EXPECT_TRUE(std::filesystem::is_empty(disk()));
}

}  // namespace

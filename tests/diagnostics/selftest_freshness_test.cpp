// The write test in real temporary folders: what it leaves behind and what it
// never touches.
#include "diagnostics/selftest_freshness.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "tests/space/space_fixture.h"
#include "tests/support/files.h"

namespace {

std::set<std::string> entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.insert(e.path().filename().string());
    return names;
}

FreshnessPlan smallPlan(const std::string& folder) {
    FreshnessPlan plan;
    plan.tempFolder = folder;
    plan.chunks = 3;
    plan.chunkBytes = 1'000'000;
    plan.minimumFree = 0;
    return plan;
}

TEST(SelfTestFreshness, LeavesNothingBehind) {
    TempTree tree;
    tree.dir("tmp");
    const FreshnessResult r = runFreshnessTest(smallPlan(tree.path("tmp")));
    EXPECT_GT(r.before, 0u);
    EXPECT_GT(r.afterDelete, 0u);
    EXPECT_GE(r.seconds, 0.0);
    EXPECT_TRUE(entries(tree.path("tmp")).empty());
}

// Another user's link at the well-known name must neither be followed nor removed.
TEST(SelfTestFreshness, PlantedLinkIsLeftAlone) {
    TempTree tree;
    tree.dir("tmp");
    tree.dir("mine");
    const std::string target = tree.path("mine/precious.txt");
    std::ofstream(target) << "keep me";
    tree.symlink(target, "tmp/pelorin-selftest.bin");

    runFreshnessTest(smallPlan(tree.path("tmp")));

    EXPECT_EQ(entries(tree.path("tmp")), std::set<std::string>{"pelorin-selftest.bin"});
    struct stat st;
    ASSERT_EQ(::lstat(tree.path("tmp/pelorin-selftest.bin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(testsupport::readFile(target), "keep me");
}

TEST(SelfTestFreshness, MissingFolderGivesZeroFigures) {
    TempTree tree;
    const FreshnessResult r = runFreshnessTest(smallPlan(tree.path("absent")));
    EXPECT_EQ(r.before, 0u);
    EXPECT_EQ(r.after, 0u);
    EXPECT_EQ(r.afterDelete, 0u);
    EXPECT_FALSE(std::filesystem::exists(tree.path("absent")));
}

}  // namespace

// The write test in real temporary folders: what it leaves behind and what it
// never touches.
#include "diagnostics/selftest_freshness.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/diagnostics/selftest_support.h"

namespace {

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
    EXPECT_TRUE(selftest::entries(tree.path("tmp")).empty());
}

// Another user's link at the well-known name must neither be followed nor removed.
TEST(SelfTestFreshness, PlantedLinkIsLeftAlone) {
    TempTree tree;
    tree.dir("tmp");
    const selftest::PlantedLink link(tree);
    runFreshnessTest(smallPlan(tree.path("tmp")));
    link.expectUntouched();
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

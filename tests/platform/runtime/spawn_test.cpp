#include <gtest/gtest.h>

#include <chrono>

#include "platform/runtime/spawn.h"

namespace {

TEST(Spawn, ExitStatusAndBothStreams) {
    auto r = spawnRun("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"});
    ASSERT_TRUE(r.launched);
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(r.out, "out\n");
    EXPECT_EQ(r.err, "err\n");
    EXPECT_FALSE(r.ok());
}

TEST(Spawn, ArgumentsAreNeverInterpretedByAShell) {
    auto r = spawnRun("/bin/echo", {"$(id)", "a b", ";", "'\""});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.out, "$(id) a b ; '\"\n");
}

TEST(Spawn, MissingProgramIsNotAnExitCode) {
    auto r = spawnRun("/nonexistent/program", {});
    EXPECT_FALSE(r.launched);
    EXPECT_FALSE(r.launchError.empty());
    auto rel = spawnRun("echo", {"x"});
    EXPECT_FALSE(rel.launched);
}

TEST(Spawn, TimeoutKillsTheWholeGroup) {
    const auto start = std::chrono::steady_clock::now();
    SpawnOptions o;
    o.timeoutSeconds = 0.3;
    // The grandchild keeps the pipes open; it must die with the group.
    auto r = spawnRun("/bin/sh", {"-c", "sleep 30 & sleep 30"}, o);
    const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(r.launched);
    EXPECT_TRUE(r.timedOut);
    EXPECT_EQ(r.signal, 9);
    EXPECT_LT(took, 10.0);
}

TEST(Spawn, InputAndLargeOutput) {
    SpawnOptions o;
    o.input = std::string(200000, 'x');
    auto r = spawnRun("/bin/cat", {}, o);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.out.size(), 200000u);
    o.maxOutput = 1000;
    auto capped = spawnRun("/bin/cat", {}, o);
    EXPECT_EQ(capped.out.size(), 1000u);
    EXPECT_EQ(capped.exitStatus, 0);
}

TEST(Spawn, EnvironmentCanBeCleared) {
    SpawnOptions o;
    o.clearEnvironment = true;
    o.environment = {"ONLY=1"};
    auto r = spawnRun("/usr/bin/env", {}, o);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.out, "ONLY=1\n");
}

}  // namespace

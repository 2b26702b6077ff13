/*
 * Runs real programs through spawnRun, which waits and collects output, and spawnDetached, which
 * only starts them. The spawnRun tests read the result directly. A detached program has no output
 * to collect, so its test has it write what it sees to a file and waits for that file to appear.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

#include "platform/runtime/spawn.h"
#include "tests/support/files.h"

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
    // A shell would run id, split at the semicolon and trip over the quotes; echo just joins what
    // it is given with single spaces.
    auto r = spawnRun("/bin/echo", {"$(id)", "a b", ";", "'\""});
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.out, "$(id) a b ; '\"\n");
}

TEST(Spawn, MissingProgramIsNotAnExitCode) {
    auto r = spawnRun("/nonexistent/program", {});
    EXPECT_FALSE(r.launched);
    EXPECT_FALSE(r.launchError.empty());
    // A bare name is not looked up in PATH, so echo fails here although /bin/echo runs above.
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
    // Far above the 0.3 s limit, yet well below the 30 s that a surviving sleep would hold the
    // pipes.
    EXPECT_LT(took, 10.0);
}

TEST(Spawn, InputAndLargeOutput) {
    SpawnOptions o;
    // More than a pipe buffers by default, so input must be fed while output is drained; otherwise
    // cat and its parent would wait on each other.
    o.input = std::string(200000, 'x');
    auto r = spawnRun("/bin/cat", {}, o);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.out.size(), 200000u);
    o.maxOutput = 1000;
    auto capped = spawnRun("/bin/cat", {}, o);
    EXPECT_EQ(capped.out.size(), 1000u);
    // Output past the cap is dropped, but cat still gets to write it all and end normally.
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

// Waits for a file the detached program writes last; the deadline only guards against a hang.
std::string awaitFile(const std::string& path) {
    // 6000 waits of 10 ms make about a minute.
    for (int i = 0; i < 6000 && !std::filesystem::exists(path); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return testsupport::readFile(path);
}

TEST(SpawnDetached, RunsInItsOwnSessionOutsideOurChildren) {
    char tmpl[] = "/tmp/pelorin-detach-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string work = dir + "/work dir";
    std::filesystem::create_directory(work);
    // A descriptor without close-on-exec must not reach the program.
    const int leaked = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(leaked, 0);
    // The script takes the output path as $1 and shifts it away, leaving the arguments under test.
    // Field 6 of /proc/$$/stat is the session id. It writes to a .part file and renames it, so the
    // awaited name appears only with complete content.
    const std::string script =
        "f=\"$1\"; shift; { echo \"$$\"; cut -d' ' -f6 /proc/$$/stat; echo \"$PPID\"; pwd; readlink /proc/$$/fd/0;"
        " test -e /proc/$$/fd/" + std::to_string(leaked) + " && echo leaked || echo closed;"
        " for a in \"$@\"; do echo \"[$a]\"; done; } > \"$f.part\" && mv \"$f.part\" \"$f\"";
    const std::string out = dir + "/out";
    // With -c, the word after the script becomes $0, so out lands in $1.
    auto r = spawnDetached("/bin/sh", {"-c", script, "sh", out, "a b", "$(id)", ""}, work);
    ::close(leaked);
    ASSERT_TRUE(r.launched) << r.launchError;
    ASSERT_GT(r.pid, 0);
    const std::string text = awaitFile(out);
    std::vector<std::string> lines;
    for (size_t at = 0, nl; (nl = text.find('\n', at)) != std::string::npos; at = nl + 1)
        lines.push_back(text.substr(at, nl - at));
    // Process id, session, parent, folder, standard input and descriptor state make six; the three
    // arguments, the empty one included, make nine.
    ASSERT_EQ(lines.size(), 9u) << text;
    EXPECT_EQ(lines[0], std::to_string(r.pid));
    EXPECT_NE(lines[1], std::to_string(getsid(0)));  // a session of its own
    EXPECT_NE(lines[2], std::to_string(getpid()));   // not our child
    const std::vector<std::string> rest(lines.begin() + 3, lines.end());
    EXPECT_EQ(rest, (std::vector<std::string>{work, "/dev/null", "closed", "[a b]", "[$(id)]", "[]"}));
    std::filesystem::remove_all(dir);
}

TEST(SpawnDetached, FailuresAreReportedNotLaunched) {
    struct Case {
        const char* program;
        // In turn: a missing program, a name without a path, a missing working folder, and a file
        // that is not a program.
        const char* dir;
    } cases[] = {{"/nonexistent/program", ""}, {"true", ""}, {"/bin/true", "/nonexistent/dir"}, {"/etc/hostname", ""}};
    for (const auto& c : cases) {
        auto r = spawnDetached(c.program, {}, c.dir);
        EXPECT_FALSE(r.launched) << c.program << " in " << c.dir;
        EXPECT_FALSE(r.launchError.empty()) << c.program;
        EXPECT_EQ(r.pid, 0);
    }
}

}  // namespace

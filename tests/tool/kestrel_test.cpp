/*
 * Checks kestrel's commands from outside: each run gets a private copy of a fixture table through
 * the environment, and its output, exit status and the bytes left in the table are compared. A
 * parameterised matrix covers single commands on different tables, and separate tests cover a
 * missing device, two commands in a row and closed standard streams. State passes between runs
 * through the table file alone. Tests that write skip without root.
 */
#include <sys/wait.h>
#include <unistd.h>

#include "kestrel_support.h"

using namespace kestreltest;

namespace {

struct After {
    const char* key;
    const char* hex;
};

// One command line and all it should leave behind. In the cases below, status 0 means done, 1 a
// wrong command line, 2 no fan to control, 3 a command not fully carried out and 6 no charge
// control.
struct Case {
    const char* fixture;
    std::vector<std::string> args;
    const char* out;
    const char* err;
    int status;
    std::vector<After> after;
};

const char* kUsage = "用法：kestrel version|status|auto|max|charge-pause|charge-resume|charge-status\n";

// Only a single, exactly spelled word counts as writing. Usage errors and unknown words therefore
// run without root too, and have their table checked for changes.
bool writes(const Case& c) {
    if (c.args.size() != 1) return false;
    const std::string& w = c.args[0];
    return w == "max" || w == "auto" || w == "charge-pause" || w == "charge-resume";
}

class Kestrel : public ::testing::TestWithParam<Case> {};

TEST_P(Kestrel, Command) {
    const Case& c = GetParam();
    if (writes(c) && geteuid() != 0) GTEST_SKIP() << "writing commands need root";
    TableCopy copy(c.fixture);
    const std::string before = readFile(copy.table);
    auto r = runKestrel(c.args, copy.env());
    ASSERT_TRUE(r.launched) << r.launchError;
    EXPECT_EQ(r.out, c.out);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(r.exitStatus, c.status);
    // A missing key gives an empty optional, which equals no expected text, so a key that has
    // vanished fails here as well.
    for (const After& a : c.after) EXPECT_EQ(copy.hex(a.key), std::optional<std::string>(a.hex)) << a.key;
    // Commands that do not write must leave the file identical byte for byte, not just the keys
    // listed in the case.
    if (!writes(c)) {
        EXPECT_EQ(readFile(copy.table), before);
    }
}

// A line with the number of fans, then one line per fan. A value that cannot be read is printed as
// -1, as the case with unreadable.txt shows.
const char* kTwoFansStatus =
    "fans=2\n"
    "fan0 ac=2000 min=1800 max=6000 target=1800 mode=0\n"
    "fan1 ac=2100 min=1200 max=6500 target=1200 mode=0\n";

// Targets are stored in two encodings. "5dc0" is 24000, four times the maximum of 6000, a
// fixed-point number with two fraction bits. "0020cb45" is a little-endian float, 0x45cb2000,
// which is 6500. When "max" does not reach every fan, it prints a second line for handing fans
// back and exits with 3.
INSTANTIATE_TEST_SUITE_P(Matrix, Kestrel, ::testing::Values(
    Case{"two-fans.txt", {}, "", kUsage, 1, {}},
    Case{"two-fans.txt", {"status", "status"}, "", kUsage, 1, {}},
    Case{"two-fans.txt", {"version", "x"}, "", kUsage, 1, {}},
    Case{"two-fans.txt", {"version"}, "2\n", "", 0, {}},
    Case{"two-fans.txt", {"Status"}, "", "未知指令\n", 1, {}},
    Case{"two-fans.txt", {"status"}, kTwoFansStatus, "", 0, {}},
    Case{"two-fans.txt", {"max"}, "max ok=2/2\n", "", 0,
         {{"Ftst", "01"}, {"F0Md", "01"}, {"F1Md", "01"}, {"F0Tg", "5dc0"}, {"F1Tg", "0020cb45"}}},
    Case{"two-fans.txt", {"auto"}, "auto ok=2/2\n", "", 0, {{"Ftst", "00"}, {"F0Md", "00"}}},
    Case{"two-fans.txt", {"charge-pause"}, "charge method=2 pause ok=1 inhibited=1\n", "", 0, {{"CHTE", "01000000"}}},
    Case{"two-fans.txt", {"charge-resume"}, "charge method=2 resume ok=1 inhibited=0\n", "", 0,
         {{"CHTE", "00000000"}}},
    Case{"two-fans.txt", {"charge-status"}, "method=2 inhibited=0\n", "", 0, {}},
    // Fan 1 has no mode key at all, so it cannot be forced: "max" fails and
    // hands fan 0 (only the lower-case key) back; for "auto" fan 1 is automatic.
    Case{"old-machine.txt", {"max"}, "max ok=1/2\nauto ok=2/2\n", "", 3,
         {{"F0md", "00"}, {"F0Tg", "5dc0"}, {"F1Tg", "1c20"}, {"Ftst", "00"}}},
    Case{"old-machine.txt", {"auto"}, "auto ok=2/2\n", "", 0, {{"F0md", "00"}}},
    Case{"old-machine.txt", {"charge-pause"}, "charge method=1 pause ok=1 inhibited=1\n", "", 0, {{"CH0C", "01"}}},
    Case{"old-machine.txt", {"charge-status"}, "method=1 inhibited=0\n", "", 0, {}},
    // A mode that never confirms is not done, even though its target was written;
    // fan 1, whose target is refused, is handed back.
    Case{"stubborn.txt", {"max"}, "max ok=0/2\nauto ok=2/2\n", "", 3,
         {{"F0Md", "00"}, {"F0Tg", "5dc0"}, {"F1Md", "00"}, {"F1Tg", "1c20"}}},
    Case{"stubborn.txt", {"charge-pause"}, "charge method=1 pause ok=0 inhibited=0\n", "", 3, {{"CH0C", "00"}}},
    Case{"unreadable.txt", {"status"}, "fans=1\nfan0 ac=-1 min=-1 max=-1 target=-1 mode=1\n", "", 0, {}},
    Case{"unreadable.txt", {"charge-resume"}, "charge method=1 resume ok=1 inhibited=-1\n", "", 3, {{"CH0C", "00"}}},
    Case{"no-fans.txt", {"status"}, "fans=0\n", "", 0, {}},
    Case{"no-fans.txt", {"max"}, "", "sysfs 裡找不到可控制的風扇\n", 2, {{"Ftst", "01"}}},
    Case{"no-fans.txt", {"auto"}, "auto ok=0/0\n", "", 0, {{"Ftst", "00"}}},
    Case{"no-fans.txt", {"charge-pause"}, "", "這台電腦沒有可用的充電控制\n", 6, {}},
    Case{"no-fans.txt", {"charge-resume"}, "", "這台電腦沒有可用的充電控制\n", 6, {}},
    Case{"no-fans.txt", {"charge-status"}, "method=0 inhibited=-1\n", "", 0, {}},
    // Infinite, out-of-range and not-a-number maximums are never written as targets.
    Case{"odd-values.txt", {"max"}, "max ok=0/3\nauto ok=3/3\n", "", 3,
         {{"F0Md", "00"}, {"F0Tg", "00000000"}, {"F1Tg", "0000"}, {"F2Tg", "00000000"}}},
    // Fans 10 and 11 have no keys; what a cut key would name stays untouched.
    Case{"twelve-fans.txt", {"max"}, "max ok=10/12\nauto ok=10/12\n", "", 3,
         {{"F9Md", "00"}, {"F9Tg", "5dc0"}, {"F10M", "00"}, {"F10T", "00"}}}));

TEST(KestrelDevice, WithoutADeviceOnlyVersionWorks) {
    // "bogus" gives 4 here, though an unknown word gives 1 when there is a table: the device is
    // looked for before the word is judged. "max" gives 4 with or without root, so that search
    // also precedes the check for root.
    const struct {
        const char* word;
        const char* out;
        const char* err;
        int status;
    } cases[] = {
        {"version", "2\n", "", 0},
        {"status", "", "sysfs 裡找不到風扇、溫度或充電介面\n", 4},
        {"bogus", "", "sysfs 裡找不到風扇、溫度或充電介面\n", 4},
        {"max", "", "sysfs 裡找不到風扇、溫度或充電介面\n", 4},
    };
    // No device at all and a table file that does not exist must look the same to the caller.
    for (const char* env : {"PELORIN_SMC=none", "PELORIN_SMC=file:/nonexistent/keys.txt"}) {
        for (const auto& c : cases) {
            auto r = runKestrel({c.word}, env);
            EXPECT_EQ(r.out, c.out) << env << " " << c.word;
            EXPECT_EQ(r.err, c.err) << env << " " << c.word;
            EXPECT_EQ(r.exitStatus, c.status) << env << " " << c.word;
        }
    }
}

TEST(KestrelSequence, MaxThenAutoReturnsTheFans) {
    if (geteuid() != 0) GTEST_SKIP() << "writing commands need root";
    TableCopy copy("two-fans.txt");
    // The rest means nothing unless the fans were really forced, so a failure ends the test here.
    ASSERT_EQ(runKestrel({"max"}, copy.env()).exitStatus, 0);
    auto status = runKestrel({"status"}, copy.env());
    // Before "max" this fan had target 1800 and mode 0; a separate process now reads the new
    // values back from the file.
    EXPECT_NE(status.out.find("fan0 ac=2000 min=1800 max=6000 target=6000 mode=1\n"), std::string::npos) << status.out;
    auto r = runKestrel({"auto"}, copy.env());
    EXPECT_EQ(r.out, "auto ok=2/2\n");
    EXPECT_EQ(r.exitStatus, 0);
    EXPECT_EQ(copy.hex("F0Md"), "00");
    EXPECT_EQ(copy.hex("F1Md"), "00");
    EXPECT_EQ(copy.hex("Ftst"), "00");
}

TEST(KestrelStandardStreams, ClosedStreamsDoNotReceiveTheTable) {
    // With stdout closed, nothing the tool opens may take fd 1 and get the status lines.
    TableCopy copy("two-fans.txt");
    const std::string before = readFile(copy.table);
    const std::string env = copy.env();  // built before the fork: the child only execs
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    // New descriptors take the lowest free number, so with 0 and 1 closed the first files the tool
    // opens would land exactly there. Stderr stays open.
    if (pid == 0) {
        ::close(0);
        ::close(1);
        char* const argv[] = {const_cast<char*>(KESTREL_PATH), const_cast<char*>("status"), nullptr};
        char* const envp[] = {const_cast<char*>(env.c_str()), nullptr};
        execve(KESTREL_PATH, argv, envp);
        // Reached only if execve fails. _exit skips the test process's exit handlers and buffered
        // output, and 99 stands apart from the statuses expected of the tool.
        _exit(99);
    }
    int wstatus = 0;
    ASSERT_EQ(waitpid(pid, &wstatus, 0), pid);
    EXPECT_TRUE(WIFEXITED(wstatus));
    EXPECT_EQ(WEXITSTATUS(wstatus), 0);
    // Status lines written to fd 1 would turn up in the table or in its lock file if either had
    // been given that number.
    EXPECT_EQ(readFile(copy.table), before);
    EXPECT_EQ(readFile(copy.dir / "keys.txt.lock"), "");
}

}  // namespace

// The real kestrel's saved originals, run exactly as installed (no overrides): a
// fixture tree is mounted over /sys and an empty tmpfs over /run, in this test's
// own mount namespace. Skipped where that is refused.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/runtime/spawn.h"
#include "tests/smc/hw_fixture.h"

extern char** environ;

namespace {

using hwtest::TreeCopy;
namespace fs = std::filesystem;

const std::string kFan = "/sys/devices/platform/thinkpad_hwmon/hwmon/hwmon0/";
const std::string kEnable = kFan + "pwm1_enable";
const std::string kDuty = kFan + "pwm1";
const std::string kBat0 = "/sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0/charge_behaviour";
const std::string kEnd = "/sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT1/charge_control_end_threshold";
// A save is named after a kind and a path whose slashes and colons became underscores:
// "/sys/devices/LNXSYSTM:00" turns into "_sys_devices_LNXSYSTM_00". The fan's name covers the path
// down to the mode attribute, the threshold's stops at the battery folder.
const std::string kFanSave = "pwm_sys_devices_platform_thinkpad_hwmon_hwmon_hwmon0_pwm1_enable";
const std::string kThresholdSave = "threshold_sys_devices_LNXSYSTM_00_LNXSYBUS_00_PNP0C0A_00_power_supply_BAT1";

// Nothing else of the caller's environment is passed on, so a device override set there cannot
// reach the tool.
std::vector<std::string> kestrelEnvironment() {
    std::vector<std::string> env;
    if (const char* asan = std::getenv("ASAN_OPTIONS")) env.push_back(std::string("ASAN_OPTIONS=") + asan);
    return env;
}

// Runs kestrel to its end. With a prefix, the prefix's first word becomes the program and kestrel
// one of its arguments: {"/usr/bin/prlimit", "--fsize=0"} and "max" run prlimit with --fsize=0,
// the kestrel path and max. Without one, the front of the list is kestrel itself.
SpawnResult kestrel(const std::string& word, const std::vector<std::string>& prefix = {}) {
    SpawnOptions o;
    o.clearEnvironment = true;
    o.environment = kestrelEnvironment();
    o.timeoutSeconds = 60;
    std::vector<std::string> args = prefix;
    args.push_back(KESTREL_PATH);
    args.push_back(word);
    const std::string program = args.front();
    args.erase(args.begin());
    return spawnRun(program, args, o);
}

// Polls until `ready`; false after a generous deadline (a hang, not a speed test).
bool eventually(const std::function<bool()>& ready) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // The condition is tried before the deadline is looked at and is not called again once it
    // holds, so it may have a side effect, such as keeping the descriptor it opened.
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// A kestrel run in the background, its output in a file.
struct Background {
    // Started with posix_spawn because the tests need the pid while the run is alive, to stop it
    // and to find it in the lock table. The serial number keeps two runs of one word apart, as in
    // out-max1 and out-max2.
    Background(const std::string& word, const fs::path& dir) : outPath(dir / ("out-" + word + std::to_string(++serial))) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<std::string> env = kestrelEnvironment();
        // These pointers lead into the strings of env, so env must be complete before they are
        // taken and must stay alive until the spawn.
        std::vector<char*> envp;
        for (auto& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        char* argv[] = {const_cast<char*>(KESTREL_PATH), const_cast<char*>(word.c_str()), nullptr};
        if (posix_spawn(&pid, KESTREL_PATH, &actions, nullptr, argv, envp.data()) != 0) pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Background() {
        // The pid is -1 after a failed spawn or a finished wait. Passing that to kill would signal
        // nearly every process, since the tests run as root.
        if (pid > 0) {
            ::kill(pid, SIGKILL);
            ::kill(pid, SIGCONT);
            ::waitpid(pid, nullptr, 0);
        }
    }
    // The exit status, or 128 + the signal.
    int wait() {
        int status = 0;
        ::waitpid(pid, &status, 0);
        // Once reaped, the number may belong to another process, so the destructor must not use it
        // again.
        pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::string out() const { return testsupport::readFile(outPath); }

    static inline int serial = 0;
    fs::path outPath;
    pid_t pid = -1;
};

// Whether /proc/locks shows `pid` holding a flock, or waiting for one.
bool inLockTable(pid_t pid, bool waiting) {
    std::istringstream locks(testsupport::readFile("/proc/locks"));
    for (std::string line; std::getline(locks, line);) {
        // A holder's line reads like "1: FLOCK ADVISORY WRITE 1234 ...", a waiter's like "1: ->
        // FLOCK ADVISORY WRITE 1235 ...". The arrow moves the later words by one, so the pid is
        // word 4 for a holder and word 5 for a waiter, three after FLOCK in both.
        std::istringstream words(line);
        std::vector<std::string> w{std::istream_iterator<std::string>(words), {}};
        const size_t at = waiting ? 2 : 1;
        if (w.size() < at + 4 || (waiting && w[1] != "->")) continue;
        if (w[at] == "FLOCK" && w[at + 3] == std::to_string(pid)) return true;
    }
    return false;
}

// The names in the save folder. A missing folder and an empty one both give an empty list, so
// tests that care about the difference check for the folder themselves.
std::vector<std::string> runFolder() {
    std::vector<std::string> names;
    if (!fs::exists("/run/pelorin")) return names;
    for (const auto& e : fs::directory_iterator("/run/pelorin")) names.push_back(e.path().filename());
    return names;
}

std::string attribute(const std::string& path) {
    std::string t = testsupport::readFile(path);
    while (!t.empty() && t.back() == '\n') t.pop_back();
    return t;
}

void setAttribute(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::trunc) << text << "\n";
}

// Each test calls useFixture for every case it runs, which replaces the previous mounts. The two
// flags record what is mounted at the moment, so unmount can be called at any time and does not
// touch the machine's own /sys or /run.
class KestrelSaves : public ::testing::Test {
protected:
    // The namespace is entered once for the whole process. Making every mount private afterwards
    // keeps later mounts from propagating back to the machine. A reason left in refused makes
    // SetUp skip each test.
    static void SetUpTestSuite() {
        if (::geteuid() != 0)
            refused = "the hw backend writes only as root";
        else if (::unshare(CLONE_NEWNS) != 0 || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            refused = "no mount namespace here";
    }

    void SetUp() override {
        if (!refused.empty()) GTEST_SKIP() << refused;
    }

    void TearDown() override { unmount(); }

    void unmount() {
        // MNT_DETACH takes the mount away at once even if some process still has a file open in
        // it.
        if (sysMounted) ::umount2("/sys", MNT_DETACH);
        if (runMounted) ::umount2("/run", MNT_DETACH);
        sysMounted = runMounted = false;
    }

    // A fresh copy of the fixture's sys over /sys and a new empty /run.
    void useFixture(const std::string& name) {
        // The old bind mount goes first, because emplace destroys the copy it was made from.
        unmount();
        tree.emplace(name);
        ASSERT_EQ(::mount("tmpfs", "/run", "tmpfs", 0, "size=1m,mode=0755"), 0) << std::strerror(errno);
        runMounted = true;
        ASSERT_EQ(::mount((tree->root / "sys").c_str(), "/sys", nullptr, MS_BIND | MS_REC, nullptr), 0)
            << std::strerror(errno);
        sysMounted = true;
    }

    static inline std::string refused;
    std::optional<TreeCopy> tree;
    bool runMounted = false, sysMounted = false;
};

// Two overlapping runs of a holding command, the first stopped by SIGSTOP right
// after its save check, then the command that undoes it: the originals come back.
// The attribute read after the check is a FIFO, so the test knows where the first
// run is; it gets the original value from the test.
TEST_F(KestrelSaves, OverlappingRunsKeepTheOriginals) {
    // The fan's save holds mode and duty, so "2 100" is automatic mode with duty 100; the charge
    // save is the threshold alone. Undoing a manual fan must bring back both values, while for an
    // automatic one only the mode is compared.
    struct Case {
        const char* name;
        const char* fixture;
        std::map<std::string, std::string> before;
        std::string fifo, original;  // the attribute read after the check, and its value
        std::string word, out;
        int status;
        std::string forced;  // what each run writes to that attribute
        std::string saved;
        std::string undo, undoOut;
        std::map<std::string, std::string> after;
    } cases[] = {
        {"fan automatic", "hw-laptop", {{kEnable, "2"}}, kDuty, "100", "max", "max ok=1/1\n", 0, "255", "2 100",
         "auto", "auto ok=1/1\n", {{kEnable, "2"}}},
        {"fan manual", "hw-laptop", {{kEnable, "1"}}, kDuty, "100", "max", "max ok=1/1\n", 0, "255", "1 100", "auto",
         "auto ok=1/1\n", {{kEnable, "1"}, {kDuty, "100"}}},
        {"charge end threshold", "hw-laptop-threshold", {}, kEnd, "90", "charge-pause",
         "charge method=1 pause ok=1 inhibited=1\n", 0, "64", "90", "charge-resume",
         "charge method=1 resume ok=1 inhibited=0\n", {{kEnd, "90"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useFixture(c.fixture);
        for (const auto& [path, text] : c.before) setAttribute(path, text);
        // The path lies under the mounted copy, so the regular file of the fixture is what gets
        // replaced by the FIFO.
        fs::remove(c.fifo);
        ASSERT_EQ(::mkfifo(c.fifo.c_str(), 0644), 0);

        Background first(c.word, tree->root);
        int writer = -1;
        // A non-blocking open for writing fails while no one has the FIFO open for reading. Its
        // success therefore means that the first run has reached this attribute, and without a
        // value it gets no further.
        ASSERT_TRUE(eventually([&] { return (writer = ::open(c.fifo.c_str(), O_WRONLY | O_NONBLOCK)) >= 0; }))
            << "the first run never read " << c.fifo;
        ASSERT_EQ(::kill(first.pid, SIGSTOP), 0);
        int status = 0;
        // kill returns before the process has really stopped. The value may be written only after
        // the stop is confirmed, or the first run could read it and go on to save.
        ASSERT_EQ(::waitpid(first.pid, &status, WUNTRACED), first.pid);
        ASSERT_TRUE(WIFSTOPPED(status));
        // The stopped run still holds its read end, so the value waits in the pipe until the run
        // continues.
        ASSERT_EQ(::write(writer, (c.original + "\n").data(), c.original.size() + 1), ssize_t(c.original.size() + 1));
        ::close(writer);
        // Keeps the FIFO open for reading, so the runs' writes to it go through.
        const int reader = ::open(c.fifo.c_str(), O_RDONLY | O_NONBLOCK);
        ASSERT_GE(reader, 0);

        Background second(c.word, tree->root);
        // The second run must be seen waiting before the first one is woken; otherwise the two
        // might simply run one after the other.
        EXPECT_TRUE(eventually([&] { return inLockTable(second.pid, true); })) << "the second run does not wait";
        EXPECT_TRUE(inLockTable(first.pid, false));
        // No save and no changed attribute yet: the first run was caught between its check and its
        // first write, holding the lock.
        EXPECT_TRUE(runFolder().empty());
        for (const auto& [path, text] : c.before) EXPECT_EQ(attribute(path), text) << path;

        ASSERT_EQ(::kill(first.pid, SIGCONT), 0);
        EXPECT_EQ(first.wait(), c.status);
        EXPECT_EQ(first.out(), c.out);
        EXPECT_EQ(second.wait(), c.status);
        EXPECT_EQ(second.out(), c.out);
        char buf[64];
        const ssize_t n = ::read(reader, buf, sizeof buf);
        ::close(reader);
        // For a fan this is "255\n255\n", one write from each run. The original must have been
        // taken out by the first run, and anything read back by either run would be missing here.
        EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), c.forced + "\n" + c.forced + "\n");
        ASSERT_EQ(runFolder().size(), 1u);
        // A save made by the second run from what it found would hold the forced value, for
        // instance 64 in place of 90.
        EXPECT_EQ(attribute("/run/pelorin/" + runFolder().front()), c.saved);

        // A regular file with the forced value takes the FIFO's place, so the undoing command
        // finds the attribute as the two runs left it and its result can be read back.
        fs::remove(c.fifo);
        setAttribute(c.fifo, c.forced);
        const SpawnResult undo = kestrel(c.undo);
        EXPECT_EQ(undo.exitStatus, 0) << undo.err;
        EXPECT_EQ(undo.out, c.undoOut);
        for (const auto& [path, text] : c.after) EXPECT_EQ(attribute(path), text) << path;
        // A successful undo also removes the save, so that the next holding command records fresh
        // originals.
        EXPECT_TRUE(runFolder().empty());
    }
}

// /run/pelorin planted as a link to a folder holding saves: no command follows it,
// none writes anything.
TEST_F(KestrelSaves, LinkedSaveFolderIsRefused) {
    struct Case {
        const char* fixture;
        const char* word;
        const char* out;
        int status;
    } cases[] = {
        // Nothing could be written; the fan reads automatic all along.
        {"hw-laptop", "max", "max ok=0/1\nauto ok=1/1\n", 3},
        {"hw-laptop", "auto", "auto ok=1/1\n", 0},
        {"hw-laptop", "charge-pause", "charge method=2 pause ok=0 inhibited=0\n", 3},
        {"hw-laptop-threshold", "charge-pause", "charge method=1 pause ok=0 inhibited=0\n", 3},
        {"hw-laptop-threshold", "charge-resume", "charge method=1 resume ok=0 inhibited=0\n", 3},
        {"hw-laptop-threshold", "charge-status", "method=1 inhibited=0\n", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fixture) + " " + c.word);
        useFixture(c.fixture);
        const fs::path planted = "/run/planted";
        fs::create_directory(planted);
        ::chmod(planted.c_str(), 0711);
        // The planted values differ from the fixture's, so following the link would show: "auto"
        // could restore manual mode with duty 7, and "charge-resume" a threshold of 30.
        setAttribute(planted / kFanSave, "1 7");
        setAttribute(planted / kThresholdSave, "30");
        fs::create_directory_symlink(planted, "/run/pelorin");
        std::map<std::string, std::string> untouched;
        // The fixtures do not all have the same attributes, so those that exist are recorded,
        // before the command runs.
        for (const std::string& path : {kEnable, kDuty, kBat0, kEnd})
            if (fs::exists(path)) untouched[path] = attribute(path);

        const SpawnResult r = kestrel(c.word);
        EXPECT_EQ(r.out, c.out);
        EXPECT_EQ(r.exitStatus, c.status);
        for (const auto& [path, text] : untouched) EXPECT_EQ(attribute(path), text) << path;
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(planted)) names.push_back(e.path().filename());
        // Directory order is unspecified. Comparing the full sorted list catches added files as
        // well as removed or renamed ones.
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, (std::vector<std::string>{kFanSave, kThresholdSave}));
        EXPECT_EQ(attribute(planted / kFanSave), "1 7");
        EXPECT_EQ(attribute(planted / kThresholdSave), "30");
        // The link must not have been replaced by a real folder either.
        EXPECT_TRUE(fs::is_symlink("/run/pelorin"));
    }
}

// Runs killed at their first byte of a save (a file-size limit of 0) leave no file.
TEST_F(KestrelSaves, RunsKilledWhileSavingLeaveNothing) {
    for (const auto& [fixture, word, attr, text] :
         {std::tuple{"hw-laptop", "max", kEnable, "2"}, std::tuple{"hw-laptop-threshold", "charge-pause", kEnd, "90"}}) {
        SCOPED_TRACE(word);
        useFixture(fixture);
        for (int i = 0; i < 20; ++i) {
            // prlimit sets the limits and then becomes kestrel, so the signal is seen on the
            // spawned process itself. The first byte written to a regular file raises SIGXFSZ,
            // which kills by default; the core limit of 0 prevents a dump.
            const SpawnResult r = kestrel(word, {"/usr/bin/prlimit", "--fsize=0", "--core=0", "--"});
            ASSERT_TRUE(r.launched) << r.launchError;
            EXPECT_EQ(r.signal, SIGXFSZ) << r.out << r.err;
        }
        // The folder shows that the runs got as far as saving. The unchanged attribute shows that
        // the save comes before the write it protects.
        EXPECT_TRUE(fs::is_directory("/run/pelorin"));
        EXPECT_TRUE(runFolder().empty());
        EXPECT_EQ(attribute(attr), text);
    }
}

}  // namespace

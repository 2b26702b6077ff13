/*
 * Runs the kestrel program as a separate process on private copies of sysfs trees and checks its
 * output, its exit status and the files it leaves. Most tests are tables of steps that run in
 * order on one tree, so each step starts from the attributes and saved originals the previous one
 * left. The rule behind many of them is that the original setting is saved before a device is
 * held, and that holding again must not overwrite it. Tests that write need root and are skipped
 * otherwise. The remaining tests prepare links, locks or limits by hand before starting the
 * program.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <vector>

#include "hw_fixture.h"
#include "platform/runtime/spawn.h"

using namespace hwtest;

namespace {

// A step stores bare pointers, so strings built at run time must be kept in named variables until
// the steps have run. A path is either absolute within the tree or "saved:" followed by the start
// of a file name in the save folder.
struct Step {
    const char* word;
    const char* out;
    int status;
    std::vector<std::pair<const char*, const char*>> files;  // path -> content afterwards ("" = absent)
};

SpawnResult kestrel(const TreeCopy& tree, const char* word) {
    SpawnOptions o;
    // The child sees only the variables listed here, so settings of the calling shell cannot
    // change a result. PELORIN_SYSROOT points its device paths into the copy instead of the real
    // machine.
    o.clearEnvironment = true;
    o.environment = {"PELORIN_SYSROOT=" + tree.root.string()};
    // Sanitizer settings are the one thing passed on, so that they hold in the child too.
    if (const char* asan = std::getenv("ASAN_OPTIONS")) o.environment.push_back(std::string("ASAN_OPTIONS=") + asan);
    o.timeoutSeconds = 60;
    return spawnRun(KESTREL_PATH, {word}, o);
}

std::string savedFile(const TreeCopy& tree, const std::string& prefix) {
    // rfind() with position 0 tests whether the name begins with the prefix. Directory order is
    // unspecified, so a prefix should fit one file only. The iterator throws if the save folder
    // does not exist.
    for (const auto& e : fs::directory_iterator(tree.root / "run/pelorin"))
        if (e.path().filename().string().rfind(prefix, 0) == 0) return tree.read("/run/pelorin/" + e.path().filename().string());
    return "";
}

// Works on a tree the caller owns, so a test can prepare it first or go on with it afterwards. The
// checks do not stop the run: a failed step is reported and the next ones still execute.
void runStepsOn(const TreeCopy& tree, const std::vector<Step>& steps, const char* fixture = "") {
    for (const Step& s : steps) {
        auto r = kestrel(tree, s.word);
        EXPECT_EQ(r.out, s.out) << fixture << " " << s.word << ": " << r.err;
        EXPECT_EQ(r.exitStatus, s.status) << fixture << " " << s.word;
        for (const auto& [path, content] : s.files) {
            if (std::string(content).empty()) {
                EXPECT_FALSE(fs::exists(tree.root / (path + 1))) << s.word << " " << path;
            } else if (std::string(path).rfind("saved:", 0) == 0) {
                // Skips the six characters of "saved:", so "saved:pwm" looks for a file beginning
                // with "pwm".
                EXPECT_EQ(savedFile(tree, path + 6), content) << s.word << " " << path;
            } else {
                EXPECT_EQ(tree.read(path), content) << s.word << " " << path;
            }
        }
    }
}

void runSteps(const char* fixture, const std::vector<Step>& steps) {
    // GTEST_SKIP returns from this function only, so callers should have nothing after runSteps()
    // that relies on the steps having run.
    if (geteuid() != 0) GTEST_SKIP() << "the hw backend writes only as root";
    TreeCopy tree(fixture);
    runStepsOn(tree, steps, fixture);
}

// This one is a directory and ends in a slash for at() to append to; the two battery paths below
// name complete files.
const char* kThinkpad = "/sys/devices/platform/thinkpad_hwmon/hwmon/hwmon0/";
const char* kBat0 = "/sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT0/charge_behaviour";
const char* kBat1 = "/sys/devices/LNXSYSTM:00/LNXSYBUS:00/PNP0C0A:00/power_supply/BAT1/charge_control_end_threshold";

std::string at(const char* dir, const char* name) { return std::string(dir) + name; }

// The fan starts in mode 2 at duty 128, which is what the save "2 128" records. If the second max
// saved again it would store "1 255", and auto would then have full speed as the original.
TEST(HwKestrel, LaptopWithPwmAndChargeBehaviour) {
    const std::string enable = at(kThinkpad, "pwm1_enable"), pwm = at(kThinkpad, "pwm1");
    // No maximum is known for the fan: full duty is its maximum.
    runSteps("hw-laptop", {
        {"status", "fans=1\nfan0 ac=2900 min=-1 max=-1 target=-1 mode=0\n", 0, {}},
        {"max", "max ok=1/1\n", 0, {{enable.c_str(), "1"}, {pwm.c_str(), "255"}, {"saved:pwm", "2 128"}}},
        {"max", "max ok=1/1\n", 0, {{"saved:pwm", "2 128"}}},  // a second run keeps the first original
        {"status", "fans=1\nfan0 ac=2900 min=-1 max=-1 target=-1 mode=1\n", 0, {}},
        {"auto", "auto ok=1/1\n", 0, {{enable.c_str(), "2"}, {"saved:pwm", ""}}},
        {"charge-pause", "charge method=2 pause ok=1 inhibited=1\n", 0, {{kBat0, "inhibit-charge"}}},
        {"charge-resume", "charge method=2 resume ok=1 inhibited=0\n", 0, {{kBat0, "auto"}}},
    });
}

// The threshold starts at 90: a pause saves 90 and writes 64, and a resume writes 90 back. A
// second resume with no pause before it ends at 100 instead.
TEST(HwKestrel, LaptopWithEndThresholdOnly) {
    runSteps("hw-laptop-threshold", {
        {"status", "fans=0\n", 0, {}},
        {"charge-status", "method=1 inhibited=0\n", 0, {}},
        {"charge-pause", "charge method=1 pause ok=1 inhibited=1\n", 0, {{kBat1, "64"}, {"saved:threshold", "90"}}},
        {"charge-pause", "charge method=1 pause ok=1 inhibited=1\n", 0, {{kBat1, "64"}, {"saved:threshold", "90"}}},
        {"charge-resume", "charge method=1 resume ok=1 inhibited=0\n", 0, {{kBat1, "90"}, {"saved:threshold", ""}}},
        {"charge-resume", "charge method=1 resume ok=1 inhibited=0\n", 0, {{kBat1, "100"}}},
    });
}

// Auto returns each fan to its own earlier mode, not to a common one: 5, 2 and 1. The third was
// already under manual control, so its duty of 60 must come back too. In the status lines -1 marks
// a limit the fan does not offer. Without a charging interface, charge-pause prints nothing and
// exits with 6.
TEST(HwKestrel, DesktopWithThreeFansAndFanTable) {
    const char* nct = "/sys/devices/platform/nct6775.656/hwmon/hwmon2/";
    const std::string e1 = at(nct, "pwm1_enable"), e2 = at(nct, "pwm2_enable"), e3 = at(nct, "pwm3_enable");
    const std::string p1 = at(nct, "pwm1"), p2 = at(nct, "pwm2"), p3 = at(nct, "pwm3"), t3 = at(nct, "fan3_target");
    runSteps("hw-desktop", {
        {"max", "max ok=3/3\n", 0,
         {{e1.c_str(), "1"}, {p1.c_str(), "255"}, {e2.c_str(), "1"}, {p2.c_str(), "255"}, {e3.c_str(), "1"},
          {p3.c_str(), "255"}, {t3.c_str(), "2000"}}},
        {"status",
         "fans=3\n"
         "fan0 ac=1100 min=300 max=1500 target=1500 mode=1\n"
         "fan1 ac=900 min=-1 max=1200 target=1200 mode=1\n"
         "fan2 ac=700 min=-1 max=2000 target=2000 mode=1\n",
         0, {}},
        {"auto", "auto ok=3/3\n", 0, {{e1.c_str(), "5"}, {e2.c_str(), "2"}, {e3.c_str(), "1"}, {p3.c_str(), "60"}}},
        {"charge-pause", "", 6, {}},
    });
}

TEST(HwKestrel, GraphicsCardFan) {
    const char* gpu = "/sys/devices/pci0000:00/0000:00:03.1/0000:09:00.0/hwmon/hwmon5/";
    const std::string e = at(gpu, "pwm1_enable"), p = at(gpu, "pwm1");
    runSteps("hw-amdgpu-nvme", {
        {"max", "max ok=1/1\n", 0, {{e.c_str(), "1"}, {p.c_str(), "255"}}},
        {"auto", "auto ok=1/1\n", 0, {{e.c_str(), "2"}}},
    });
}

TEST(HwKestrel, WritesStayUnderSysDevicesAndTheSaveFolderIsPrivate) {
    if (geteuid() != 0) GTEST_SKIP() << "the hw backend writes only as root";
    TreeCopy tree("hw-laptop");
    // An attribute that leads out of /sys/devices is never written.
    const fs::path enable = tree.root / (std::string(kThinkpad) + "pwm1_enable").substr(1);
    const fs::path outside = tree.root / "victim";
    // The temporary stream closes at the end of the statement, so the content is on disk before
    // the program starts.
    std::ofstream(outside) << "2\n";
    fs::remove(enable);
    fs::create_symlink(outside, enable);
    auto r = kestrel(tree, "max");
    // A max that fails is followed by an auto within the same run, hence two lines of output and
    // status 3.
    EXPECT_EQ(r.out, "max ok=0/1\nauto ok=1/1\n");
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_EQ(tree.read("/victim"), "2");
    struct stat st;
    // lstat() does not follow links, so a link to a directory would not pass as the folder itself.
    ASSERT_EQ(::lstat((tree.root / "run/pelorin").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // With 0711 other users can open a save whose name they know but cannot list the folder.
    EXPECT_EQ(st.st_mode & 0777, 0711u);
    EXPECT_EQ(st.st_uid, 0u);

    // A save folder that is a link elsewhere is refused.
    TreeCopy other("hw-laptop-threshold");
    fs::create_directories(other.root / "run");
    fs::create_directories(other.root / "elsewhere");
    // The link is in place before the first run, so the program meets an existing save folder that
    // it did not create.
    fs::create_directory_symlink(other.root / "elsewhere", other.root / "run/pelorin");
    r = kestrel(other, "charge-pause");
    EXPECT_EQ(r.exitStatus, 3);
    EXPECT_TRUE(fs::is_empty(other.root / "elsewhere"));
    // With nowhere to save the original, the threshold must stay untouched.
    EXPECT_EQ(other.read(kBat1), "90");
}

TEST(HwKestrel, SaveFolderModeIgnoresTheCallersUmask) {
    if (geteuid() != 0) GTEST_SKIP() << "the hw backend writes only as root";
    TreeCopy tree("hw-laptop-threshold");
    // The caller chooses the umask of a setuid run; the app must still see the saves.
    const mode_t old = ::umask(077);
    // The child inherits the umask of 077, under which a plain mkdir() with 0711 would yield 0700.
    auto r = kestrel(tree, "charge-pause");
    ::umask(old);
    EXPECT_EQ(r.exitStatus, 0) << r.err;
    struct stat st;
    ASSERT_EQ(::lstat((tree.root / "run/pelorin").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0711u);
}

TEST(HwKestrel, RunStoppedWhileSavingLeavesNoSave) {
    if (geteuid() != 0) GTEST_SKIP() << "the hw backend writes only as root";
    TreeCopy tree("hw-laptop-threshold");
    // A file size limit of 0 ends the run at its first byte into the save file.
    SpawnOptions o;
    o.clearEnvironment = true;
    o.environment = {"PELORIN_SYSROOT=" + tree.root.string()};
    if (const char* asan = std::getenv("ASAN_OPTIONS")) o.environment.push_back(std::string("ASAN_OPTIONS=") + asan);
    o.timeoutSeconds = 60;
    // prlimit sets the limits and then becomes kestrel by exec, so the signal reported is
    // kestrel's own. Writing beyond the file size limit raises SIGXFSZ, and the core limit of 0
    // keeps a dump from being written.
    auto r = spawnRun("/usr/bin/prlimit", {"--fsize=0", "--core=0", "--", KESTREL_PATH, "charge-pause"}, o);
    ASSERT_TRUE(r.launched) << r.launchError;
    EXPECT_EQ(r.signal, SIGXFSZ) << r.out << r.err;
    // The original is saved before the threshold is written, so a run that dies while saving has
    // not changed the device.
    EXPECT_EQ(tree.read(kBat1), "90");
    // Nothing was held, and the next hold keeps the true original.
    runStepsOn(tree, {
        {"charge-status", "method=1 inhibited=0\n", 0, {}},
        {"charge-pause", "charge method=1 pause ok=1 inhibited=1\n", 0, {{kBat1, "64"}, {"saved:threshold", "90"}}},
        {"charge-resume", "charge method=1 resume ok=1 inhibited=0\n", 0, {{kBat1, "90"}}},
    });
}

// Any user may stop a run that holds the save folder's lock: the next run waits a
// few seconds, then fails with its own status and says why, having changed nothing.
TEST(HwKestrel, ALockHeldTooLongFailsTheCommandWithStatusSeven) {
    if (geteuid() != 0) GTEST_SKIP() << "the hw backend writes only as root";
    TreeCopy tree("hw-laptop");
    const std::string enable = at(kThinkpad, "pwm1_enable");
    const std::string folder = (tree.root / "run/pelorin").string();
    ::mkdir((tree.root / "run").c_str(), 0755);
    ASSERT_EQ(::mkdir(folder.c_str(), 0711), 0);
    // flock() locks the open file, not the process, so this descriptor has to stay open through
    // the loop; closing it releases the lock.
    const int held = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX), 0);
    for (const char* word : {"charge-pause", "max", "auto"}) {
        SCOPED_TRACE(word);
        auto r = kestrel(tree, word);
        EXPECT_EQ(r.exitStatus, 7) << r.out << r.err;
        EXPECT_NE(r.err.find("另一個 kestrel 正在使用裝置"), std::string::npos) << r.err;
        EXPECT_EQ(tree.read(kBat0), "[auto] inhibit-charge force-discharge");
        EXPECT_EQ(tree.read(enable), "2");
    }
    ::close(held);
    // The same command now succeeds on the same tree, so the lock alone caused the failures.
    runStepsOn(tree, {{"charge-pause", "charge method=2 pause ok=1 inhibited=1\n", 0, {{kBat0, "inhibit-charge"}}}});
}

// Neither status nor version writes anything, so this test needs no root. With an empty tree
// status fails with 4, while version answers without looking for a device.
TEST(HwKestrel, MachineWithoutSourcesHasNoDevice) {
    TreeCopy empty("");
    auto r = kestrel(empty, "status");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "sysfs 裡找不到風扇、溫度或充電介面\n");
    EXPECT_EQ(r.exitStatus, 4);
    r = kestrel(empty, "version");
    EXPECT_EQ(r.out, "2\n");
    EXPECT_EQ(r.exitStatus, 0);
}

}  // namespace

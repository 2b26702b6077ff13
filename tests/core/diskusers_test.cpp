/*
 * Checks how DiskUsers turns the processes that lsof reports for a path into named users. Most
 * cases start real child processes and list them through a scripted lsof, with desktop entries
 * read from a temporary folder. The search must run away from the main thread while that thread
 * serves its events, so the tests call it through a helper that does both. The last case uses the
 * real lsof on a mounted image and needs root.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "core/disk_users.h"
#include "platform/runtime/spawn.h"
#include "tests/support/qt_app.h"

extern char** environ;
namespace fs = std::filesystem;

namespace {

fs::path tempDir() {
    // A writable array, since mkdtemp puts the final name into it.
    char tmpl[] = "/tmp/pelorin-diskusers-XXXXXX";
    return fs::path(mkdtemp(tmpl));
}

// Owns one child process and its group. A pid of -1 means that there is nothing to end, either
// because the start failed or because a test has already reaped it.
struct Child {
    pid_t pid = -1;
    Child(const std::string& program, std::vector<std::string> args) {
        // The program goes in as argv[0]. This must come before pointers into args are collected,
        // because inserting may move the strings.
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // A group of its own, so that its children end with it.
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Zero makes the child's own pid the group number, which is what lets the destructor
        // signal the group as -pid.
        posix_spawnattr_setpgroup(&attr, 0);
        if (posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ) != 0) pid = -1;
        posix_spawnattr_destroy(&attr);
    }
    ~Child() {
        // With -1 the kill below would aim at process 1, and waitpid would take any child of the
        // test.
        if (pid > 0) {
            kill(-pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

// Runs find on a worker thread while this (main) thread serves the main queue.
std::vector<DiskUsers::User> findOffMain(const std::string& path, const std::string& lsof) {
    // Written by the worker and read after the join, so it needs no lock.
    std::vector<DiskUsers::User> result;
    std::atomic<bool> done{false};
    std::thread worker([&] {
        // An empty lsof path selects the default one of DiskUsers.
        result = lsof.empty() ? DiskUsers::find(path) : DiskUsers::find(path, lsof);
        done = true;
    });
    while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    worker.join();
    return result;
}

class DiskUsersTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp("test");
    }
    void SetUp() override {
        dir_ = tempDir();
        fs::create_directories(dir_ / "share/applications");
        fs::create_directories(dir_ / "data");
        // Application lookup sees the temporary folder instead of the installed desktop entries,
        // so the machine's own applications can't change the names.
        setenv("XDG_DATA_DIRS", (dir_ / "share").c_str(), 1);
        setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
        unsetenv("DISPLAY");  // the applications come from the user's processes
    }
    void TearDown() override { fs::remove_all(dir_); }

    // An lsof that records its arguments and prints `output`.
    std::string fakeLsof(const std::string& output) {
        fs::path script = dir_ / "lsof";
        std::ofstream(dir_ / "out.txt") << output;
        // The script prints to stderr and exits with 1 on purpose: the listing must be used all
        // the same. The stream closes at the end of the statement, as Linux refuses to run a file
        // still open for writing.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (dir_ / "args.txt").string()
                              << "'\ncat '" << (dir_ / "out.txt").string() << "'\necho noise >&2\nexit 1\n";
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    std::string recordedArgs() {
        std::stringstream ss;
        ss << std::ifstream(dir_ / "args.txt").rdbuf();
        return ss.str();
    }

    fs::path dir_;
};

TEST(DiskUsersParse, PidLines) {
    const std::string out =
        "p100\nccat\nf4\np\npabc\np12x\np99999999999\np200\np100\np42\n\np300\nc\n";
    EXPECT_EQ(DiskUsers::parsePids(out, 42), (std::vector<int32_t>{100, 200, 300}));
    EXPECT_TRUE(DiskUsers::parsePids("", 1).empty());
}

TEST_F(DiskUsersTest, NamesProcessesByApplicationFirstThenByName) {
    // A "terminal" application (by its desktop entry) with a shell child, and two
    // unrelated processes that share a name.
    fs::path term = dir_ / "pelorin-term";
    // A copy under its own path, so that the desktop entry's Exec matches this process and no
    // other shell.
    fs::copy_file("/bin/sh", term);
    fs::permissions(term, fs::perms::owner_all);
    std::ofstream(dir_ / "share/applications/org.example.Term.desktop")
        << "[Desktop Entry]\nType=Application\nName=Example Term\nExec=" << term.string() << "\n";
    // Running sleep in the background and waiting keeps the shell alive as its parent; a shell may
    // otherwise replace itself with its last command.
    Child app(term.string(), {"-c", "/bin/sleep 1000 & wait"});
    Child loneA("/bin/sleep", {"1001"});
    Child loneB("/bin/sleep", {"1002"});
    pid_t inner = -1;
    // Allows about 5 seconds for the child to appear.
    for (int i = 0; i < 500 && inner < 0; ++i) {  // the shell's sleep child
        std::ifstream children("/proc/" + std::to_string(app.pid) + "/task/" + std::to_string(app.pid) + "/children");
        if (!(children >> inner)) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GT(inner, 0);
    // Above the highest pid Linux gives out, yet it fits 32 bits, so it gets through parsing and
    // then matches no process.
    const int32_t gone = 2'000'000'000;

    std::ostringstream out;
    // Six pids give three users: the test's own is dropped, inner joins app, and loneB joins
    // loneA.
    out << "p" << loneA.pid << "\ncsleep\np" << getpid() << "\ncself\np" << gone << "\ncx\np" << inner
        << "\ncsleep\np" << loneB.pid << "\ncsleep\np" << app.pid << "\ncpelorin-term\n";
    auto users = findOffMain("/media/card", fakeLsof(out.str()));

    EXPECT_EQ(recordedArgs(), "-F\npc\n-w\n/media/card\n");
    ASSERT_EQ(users.size(), 3u);
    EXPECT_EQ(users[0].appName, "Example Term");  // the shell's child counts for the application
    EXPECT_EQ(users[0].pid, app.pid);
    ASSERT_TRUE(users[0].app);
    EXPECT_EQ(users[0].app->bundleIdentifier, "org.example.Term");
    EXPECT_EQ(users[1].appName, "sleep");  // two processes named sleep: the first in lsof's order
    EXPECT_EQ(users[1].pid, loneA.pid);
    EXPECT_FALSE(users[1].app);
    // The name in lsof's output, "x", isn't used for a process that can't be found.
    EXPECT_EQ(users[2].appName, QString("pid %1").arg(gone));
}

TEST_F(DiskUsersTest, NothingFoundOrNothingRun) {
    EXPECT_TRUE(findOffMain("/media/card", fakeLsof("")).empty());
    EXPECT_TRUE(findOffMain("/media/card", (dir_ / "missing-lsof").string()).empty());
    // Removes the record of the first search, so that its absence below shows the script wasn't
    // run.
    fs::remove(dir_ / "args.txt");
    // A path that lsof could read as an option is never passed on.
    EXPECT_TRUE(findOffMain("-K", fakeLsof("p1\n")).empty());
    EXPECT_FALSE(fs::exists(dir_ / "args.txt"));
    // Never on the main thread: refused at once.
    EXPECT_TRUE(DiskUsers::find("/media/card", fakeLsof("p1\n")).empty());
    EXPECT_FALSE(fs::exists(dir_ / "args.txt"));
}

// With root: a real busy file on a loop-mounted image, in a mount namespace of the
// test's own (the test re-runs itself under unshare).
TEST_F(DiskUsersTest, RealLsofOnALoopMount) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root";
    if (!fs::exists(DiskUsers::kLsof) || !fs::exists("/dev/loop-control")) GTEST_SKIP() << "no lsof or loop devices";
    if (!std::getenv("PELORIN_DISKUSERS_INNER")) {
        SpawnOptions opts;
        opts.timeoutSeconds = 120;
        opts.environment = {"PELORIN_DISKUSERS_INNER=1"};
        // Private propagation keeps the mount inside the new namespace. The link is resolved here,
        // because inside unshare it would name unshare itself.
        auto run = spawnRun("/usr/bin/unshare", {"-m", "--propagation", "private", fs::read_symlink("/proc/self/exe").string(),
                                                 "--gtest_filter=DiskUsersTest.RealLsofOnALoopMount"},
                            opts);
        ASSERT_TRUE(run.launched) << run.launchError;
        // An inner run that skips also exits with 0.
        EXPECT_EQ(run.exitStatus, 0) << run.out << run.err;
        return;
    }
    fs::path image = dir_ / "vol.img", mnt = dir_ / "mnt";
    fs::create_directories(mnt);
    { std::ofstream(image).close(); }
    fs::resize_file(image, 8 << 20);
    // -F lets mkfs work on a regular file without asking.
    auto mk = spawnRun("/sbin/mkfs.ext4", {"-q", "-F", image.string()});
    ASSERT_TRUE(mk.ok()) << mk.err;
    auto mount = spawnRun("/bin/mount", {"-o", "loop", image.string(), mnt.string()});
    if (!mount.ok()) GTEST_SKIP() << "cannot mount a loop device here: " << mount.err;

    std::ofstream(mnt / "busy") << "x";
    int own = open((mnt / "busy").c_str(), O_RDONLY | O_CLOEXEC);  // our own use is not listed
    int shared = open((mnt / "busy").c_str(), O_RDONLY);           // inherited by the child
    ASSERT_GE(own, 0);
    // Must start while shared is open, since the child gets its hold on the file by inheriting
    // that descriptor.
    Child holder("/bin/sleep", {"1000"});
    close(shared);

    auto users = findOffMain(mnt.string(), "");
    ASSERT_EQ(users.size(), 1u);
    EXPECT_EQ(users[0].pid, holder.pid);
    EXPECT_EQ(users[0].appName, "sleep");
    EXPECT_FALSE(users[0].app);

    close(own);
    kill(-holder.pid, SIGKILL);
    // Waiting makes sure that the child's descriptor is gone before the unmount, which fails while
    // the file is in use.
    waitpid(holder.pid, nullptr, 0);
    // Keeps the destructor from signalling a pid that may by then belong to another process.
    holder.pid = -1;
    spawnRun("/bin/umount", {mnt.string()});
}

}  // namespace

// One copy per user, with the real application offscreen in private XDG folders.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "platform/desktop/single_instance.h"
#include "platform/runtime/spawn.h"
#include "tests/support/files.h"
#include "tests/support/qt_app.h"

extern char** environ;

namespace {

// The application, started with the test's environment; killed if still running at the end.
class App {
public:
    // Standard error goes to `errPath` when given.
    explicit App(const std::string& errPath = "/dev/null") {
        char* argv[] = {const_cast<char*>(PELORIN_EXE), nullptr};
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_addopen(&fa, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&fa, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (posix_spawn(&pid_, PELORIN_EXE, &fa, nullptr, argv, environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
    }
    ~App() {
        if (pid_ <= 0 || status_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    pid_t pid() const { return pid_; }
    // The exit status once it has ended (-1: ended by a signal); none while it runs.
    std::optional<int> ended() {
        if (!status_) {
            int st = 0;
            if (waitpid(pid_, &st, WNOHANG) == pid_) status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        return status_;
    }
    int wait() {
        if (!status_) {
            int st = 0;
            waitpid(pid_, &st, 0);
            status_ = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
        }
        return *status_;
    }

private:
    pid_t pid_ = -1;
    std::optional<int> status_;
};

// Polls until `done`; the deadline only guards against a hang.
template <class F>
bool eventually(F done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        const std::string root = home.path().toStdString();
        runtime = root + "/run";
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        for (const char* var : {"XDG_CONFIG_HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"})
            setenv(var, (root + "/" + var).c_str(), 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("PELORIN_SMC", "none", 1);
        setenv("PELORIN_HID", "none", 1);
    }

    std::string folder() const { return runtime + "/pelorin"; }
    std::string socketPath() const { return folder() + "/instance"; }
    pid_t holder() const { return static_cast<pid_t>(std::atol(testsupport::readFile(folder() + "/instance.lock").c_str())); }
    // Holds the lock and answers on its socket (a socket file may be left from
    // a copy that ended).
    bool running(const App& app) {
        return eventually([&] { return holder() == app.pid() && peer({}, "hello") == "closed\n"; });
    }
    // What the holder does with a line from a peer: "closed" once it has dealt with it.
    // `prefix` runs the peer as another user.
    std::string peer(const std::vector<std::string>& prefix, const std::string& line, bool raw = false) {
        std::vector<std::string> args;
        if (!prefix.empty()) args.assign(prefix.begin() + 1, prefix.end()), args.push_back(INSTANCE_PEER);
        args.insert(args.end(), {socketPath(), line});
        if (raw) args.push_back("raw");
        SpawnOptions options;
        options.timeoutSeconds = 30;
        return spawnRun(prefix.empty() ? INSTANCE_PEER : prefix[0], args, options).out;
    }

    QTemporaryDir home;
    std::string runtime;
};

TEST_F(SingleInstanceTest, ASecondLaunchEndsTheFirst) {
    App first;
    ASSERT_TRUE(running(first));
    App second;
    ASSERT_TRUE(running(second));
    // The lock goes only with the first process, after its quit path.
    EXPECT_EQ(first.wait(), 0);
    EXPECT_FALSE(second.ended());
    kill(second.pid(), SIGTERM);
    EXPECT_EQ(second.wait(), 0);
}

// The holder may not have written its pid yet (or could not): it is asked all the same.
TEST_F(SingleInstanceTest, AHolderWhosePidIsNotKnownIsAskedToo) {
    App first;
    ASSERT_TRUE(running(first));
    ASSERT_EQ(truncate((folder() + "/instance.lock").c_str(), 0), 0);
    auto second = SingleInstance::acquire(60);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstance>>(second)) << std::get<QString>(second).toStdString();
    EXPECT_EQ(first.wait(), 0);
}

// A copy that gives up withdraws its request: the older copy, stopped meanwhile and
// resumed later, reads it but runs on (else no copy at all would run).
TEST_F(SingleInstanceTest, ARequestWithdrawnWhileTheHolderWasStoppedIsIgnored) {
    const std::string err = home.path().toStdString() + "/first.err";
    App first(err);
    ASSERT_TRUE(running(first));
    ASSERT_EQ(kill(first.pid(), SIGSTOP), 0);
    auto second = SingleInstance::acquire(1);
    ASSERT_TRUE(std::holds_alternative<QString>(second));
    EXPECT_EQ(std::get<QString>(second), QStringLiteral("another copy is still running and did not quit within 1 s"));
    ASSERT_EQ(kill(first.pid(), SIGCONT), 0);
    EXPECT_TRUE(eventually([&] { return testsupport::readFile(err).find("withdrawn") != std::string::npos || first.ended().has_value(); }));
    EXPECT_FALSE(first.ended());
    EXPECT_EQ(peer({}, "hello"), "closed\n");
    EXPECT_FALSE(first.ended());
    kill(first.pid(), SIGTERM);
    EXPECT_EQ(first.wait(), 0);
}

// A holder that takes no connection (stopped, no pid recorded) fills its
// backlog; the copy asking it once a second still gives up at its deadline.
TEST_F(SingleInstanceTest, AHolderThatTakesNoConnectionCannotHoldTheNextCopyPastItsDeadline) {
    ASSERT_EQ(mkdir(folder().c_str(), 0700), 0);
    const int lock = open((folder() + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(lock, 0);
    ASSERT_EQ(flock(lock, LOCK_EX | LOCK_NB), 0);
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, socketPath().c_str(), sizeof addr.sun_path - 1);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // The smallest backlog: the second request finds it full.
    ASSERT_EQ(listen(listener, 0), 0);
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto result = std::make_shared<QString>();
    std::thread asker([done, result] {
        auto r = SingleInstance::acquire(3);
        if (auto* why = std::get_if<QString>(&r)) *result = *why;
        else *result = QStringLiteral("got the lock");
        done->store(true);
    });
    const bool ended = eventually([&] { return done->load(); });
    if (!ended) {
        asker.detach();
        FAIL() << "the asking copy hangs";
    }
    asker.join();
    EXPECT_EQ(*result, QStringLiteral("another copy is still running and did not quit within 3 s"));
    close(listener);
    close(lock);
}

// Without a usable runtime folder the lock goes to the user's own cache folder,
// never to a shared one whose name another user could take first.
TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheCacheFolderHoldsTheLock) {
    const std::string file = home.path().toStdString() + "/a-file";
    std::ofstream(file) << "x";
    const std::string cache = home.path().toStdString() + "/XDG_CACHE_HOME";
    for (const char* runtimeDir : {static_cast<const char*>(nullptr), "relative/run", file.c_str()}) {
        SCOPED_TRACE(runtimeDir ? runtimeDir : "unset");
        if (runtimeDir) setenv("XDG_RUNTIME_DIR", runtimeDir, 1);
        else unsetenv("XDG_RUNTIME_DIR");
        const auto place = SingleInstance::folder();
        ASSERT_TRUE(std::holds_alternative<std::string>(place)) << std::get<QString>(place).toStdString();
        EXPECT_EQ(std::get<std::string>(place), cache + "/pelorin-instance");
        struct stat st;
        ASSERT_EQ(lstat(std::get<std::string>(place).c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0700u);
        EXPECT_EQ(st.st_uid, geteuid());
    }
    auto instance = SingleInstance::acquire(1);
    EXPECT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstance>>(instance));
}

TEST_F(SingleInstanceTest, FiveLaunchesAtOnceLeaveOne) {
    std::vector<std::unique_ptr<App>> apps;
    for (int i = 0; i < 5; ++i) apps.push_back(std::make_unique<App>());
    auto endedCount = [&] {
        int n = 0;
        for (auto& a : apps) n += a->ended().has_value();
        return n;
    };
    ASSERT_TRUE(eventually([&] { return endedCount() == 4; }));
    App* left = nullptr;
    for (auto& a : apps) {
        if (auto status = a->ended()) EXPECT_EQ(*status, 0);
        else left = a.get();
    }
    ASSERT_TRUE(left);
    ASSERT_TRUE(running(*left));
    EXPECT_FALSE(left->ended());
    kill(left->pid(), SIGTERM);
    EXPECT_EQ(left->wait(), 0);
}

// A quit that comes while a sample is being read ends the process only after
// that read: the sampler's thread never runs on while the process's statics go.
TEST_F(SingleInstanceTest, AQuitWaitsForTheSampleUnderWay) {
    // The battery's type is a pipe: the sampler's read waits for the test.
    const std::string sys = home.path().toStdString() + "/sysroot";
    const std::string supply = sys + "/sys/class/power_supply/BAT0";
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(supply)));
    const std::string type = supply + "/type";
    ASSERT_EQ(mkfifo(type.c_str(), 0600), 0);
    setenv("PELORIN_SYSROOT", sys.c_str(), 1);

    // The process may end between the test's open and write.
    signal(SIGPIPE, SIG_IGN);
    App app;
    ASSERT_TRUE(running(app));
    // Opens once the sampler has the pipe open; the read then waits for data.
    int writer = -1;
    ASSERT_TRUE(eventually([&] { return (writer = open(type.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)) >= 0; }));
    EXPECT_EQ(peer({}, "quit"), "closed\n");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    EXPECT_FALSE(app.ended());
    // Each open of the pipe gets the type until the process has ended.
    ASSERT_TRUE(eventually([&] {
        if (writer < 0) writer = open(type.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
        if (writer >= 0 && write(writer, "Battery\n", 8) == 8) close(writer), writer = -1;
        return app.ended().has_value();
    }));
    EXPECT_EQ(app.wait(), 0);
}

TEST_F(SingleInstanceTest, OnlyQuitFromThisUserEndsIt) {
    App app;
    ASSERT_TRUE(running(app));
    struct Case {
        const char* name;
        std::vector<std::string> prefix;
        std::string line;
        bool raw;
    };
    std::vector<Case> cases = {
        {"another line", {}, "quit now", false},
        {"upper case", {}, "QUIT", false},
        {"an empty line", {}, "", false},
        {"a long line without an end", {}, std::string(200, 'q'), true},
    };
    if (geteuid() == 0) {
        // Let the other user reach the socket: the peer check alone must refuse it.
        for (std::string dir = folder(); dir.size() > 1; dir = dir.substr(0, dir.find_last_of('/'))) {
            if (dir.rfind(home.path().toStdString(), 0) != 0) break;
            chmod(dir.c_str(), 0711);
        }
        chmod(socketPath().c_str(), 0777);
        cases.push_back({"another user", {"/usr/bin/setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"}, "quit",
                         false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(peer(c.prefix, c.line, c.raw), "closed\n");
        // A second exchange is served only while the loop runs on.
        EXPECT_EQ(peer({}, "hello"), "closed\n");
        EXPECT_FALSE(app.ended());
    }
    EXPECT_EQ(peer({}, "quit"), "closed\n");
    EXPECT_EQ(app.wait(), 0);
}

TEST_F(SingleInstanceTest, TerminationSignalsEndItWithStatusZero) {
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(sig);
        App app;
        ASSERT_TRUE(running(app));
        kill(app.pid(), sig);
        kill(app.pid(), sig);  // a second one during quit changes nothing
        EXPECT_EQ(app.wait(), 0);
    }
}

TEST_F(SingleInstanceTest, ASocketThatCannotBeMadeIsReportedAndLaterCopiesSaySo) {
    testsupport::qtApp();
    // A runtime folder whose socket name is longer than a local address can be.
    const std::string deep = home.path().toStdString() + "/" + std::string(120, 'r');
    ASSERT_EQ(mkdir(deep.c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", deep.c_str(), 1);
    auto first = SingleInstance::acquire(1);
    ASSERT_TRUE(std::holds_alternative<std::unique_ptr<SingleInstance>>(first));
    const std::optional<QString> error = std::get<std::unique_ptr<SingleInstance>>(first)->listen([] {});
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->contains(QString::fromStdString(deep + "/pelorin/instance"))) << error->toStdString();

    // A later copy (another lock of this process) finds nobody to ask.
    auto second = SingleInstance::acquire(0.3);
    ASSERT_TRUE(std::holds_alternative<QString>(second));
    EXPECT_EQ(std::get<QString>(second),
              QStringLiteral("another copy (pid %1) is running and takes no request to quit").arg(getpid()));
}

}  // namespace

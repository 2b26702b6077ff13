// The real application on an X server recording its demo: a laptop with two
// fans and a battery (file-backed SMC, a power_supply fixture over the real
// /proc), settings and folders of its own.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/runtime/defaults.h"
#include "tests/app/video_probe.h"
#include "tests/support/files.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A temporary home with everything the app reads and writes inside it.
class DemoHome {
public:
    DemoHome() {
        char pattern[] = "/tmp/pelorin-demorun-XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made) return;  // root stays empty: the test stops there
        root = made;
        const fs::path fixtures(PELORIN_FIXTURES);
        fs::create_directories(root + "/sysroot");
        fs::copy(fixtures / "sensors-laptop-charge", root + "/sysroot", fs::copy_options::recursive);
        fs::create_directory_symlink("/proc", root + "/sysroot/proc");
        fs::copy_file(fixtures / "smc-tool/two-fans.txt", root + "/smc.txt");
        for (const char* d : {"config", "state", "data", "cache", "runtime", "work"}) fs::create_directories(root + "/" + d);
        fs::permissions(root + "/runtime", fs::perms::owner_all, fs::perm_options::replace);

        setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
        Defaults settings(Defaults::standardSuite);
        settings.setBool("onboardingDone1", true);
    }
    ~DemoHome() {
        if (!root.empty()) fs::remove_all(root);
    }

    std::vector<std::string> environment() const {
        std::vector<std::string> env = {"HOME=" + root,
                                        "XDG_CONFIG_HOME=" + root + "/config",
                                        "XDG_STATE_HOME=" + root + "/state",
                                        "XDG_DATA_HOME=" + root + "/data",
                                        "XDG_CACHE_HOME=" + root + "/cache",
                                        "XDG_RUNTIME_DIR=" + root + "/runtime",
                                        "TMPDIR=" + root,
                                        "PELORIN_SYSROOT=" + root + "/sysroot",
                                        "PELORIN_SMC=file:" + root + "/smc.txt",
                                        "PATH=/usr/bin:/bin",
                                        "LANG=C.UTF-8"};
        for (const char* pass : {"DISPLAY", "XAUTHORITY", "DBUS_SESSION_BUS_ADDRESS", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = std::getenv(pass)) env.push_back(std::string(pass) + "=" + v);
        return env;
    }
    std::string fanLog() const { return testsupport::readFile(root + "/state/Pelorin/fan.log"); }
    // The socket through which later copies reach a running app.
    bool listening() const { return fs::exists(root + "/runtime/pelorin/instance"); }

    std::string root;
};

// The application started with `args` in `home`'s environment, working in its
// "work" folder; ended by its pid with SIGTERM when the test is done with it.
class App {
public:
    App(const DemoHome& home, std::vector<std::string> args) {
        std::vector<std::string> env = home.environment();
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        args.insert(args.begin(), PELORIN_EXE);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string previous = fs::current_path();
        fs::current_path(home.root + "/work");
        if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        fs::current_path(previous);
    }
    ~App() { stop(); }

    pid_t pid() const { return pid_; }
    // Reaps the app once it has ended; its pid is never signalled after that.
    bool running() {
        if (pid_ > 0 && !ended_ && waitpid(pid_, nullptr, WNOHANG) == pid_) ended_ = true;
        return pid_ > 0 && !ended_;
    }
    void stop() {
        if (!running()) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && running(); ++i) std::this_thread::sleep_for(100ms);
        if (running()) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
            ended_ = true;
        }
    }

private:
    pid_t pid_ = -1;
    bool ended_ = false;
};

// Polls until `done`; the deadline only guards against a hang.
template <class F>
bool eventually(F done) {
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

std::vector<fs::path> videosUnder(const std::string& root) {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied))
        if (e.path().extension() == ".mp4") found.push_back(e.path());
    return found;
}

TEST(DemoRunX11, RecordsBothVideosAndLogsTheFrameCount) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs X11";
    DemoHome home;
    ASSERT_FALSE(home.root.empty()) << "no temporary folder";
    const std::string folder = home.root + "/demo";
    App app(home, {"-recordDemo", folder});
    ASSERT_GT(app.pid(), 0);

    // 2 s before the recording, 7.4 s of it; the line says when both videos are finished.
    const QRegularExpression done(QStringLiteral("示範錄影完成：(\\d+) 張，(.*)\\n"));
    QRegularExpressionMatch line;
    eventually([&] {
        line = done.match(QString::fromStdString(home.fanLog()));
        return line.hasMatch() || !app.running();
    });
    ASSERT_TRUE(line.hasMatch()) << "fan.log: " << home.fanLog();
    EXPECT_TRUE(app.running());
    app.stop();
    EXPECT_EQ(line.captured(2).toStdString(), folder);
    // How many frames the machine drew in 7.4 s is its own affair; both videos hold each one.
    const int frames = line.captured(1).toInt();
    EXPECT_GT(frames, 0);

    const auto normal = testsupport::probeVideo(folder + "/原速.mp4");
    const auto slow = testsupport::probeVideo(folder + "/慢動作4倍.mp4");
    for (const auto& v : {normal, slow}) {
        EXPECT_EQ(v.error, QString());
        EXPECT_EQ(v.codec, "h264");
        EXPECT_EQ(v.pixelFormat, "yuv420p");
        EXPECT_EQ(v.width, 300) << "Xvfb's screen has scale 1";
        EXPECT_EQ(v.height, 760);
        EXPECT_EQ(v.frames, frames);
    }
    // The film ends at the first frame at or after 7.4 s; the slow one is four times as long.
    EXPECT_GE(normal.duration, 7.4);
    EXPECT_NEAR(slow.duration, 4 * normal.duration, 0.02);

    // The panel at the top; under it the frame's grey.
    const QImage last = testsupport::decodedFrame(folder + "/原速.mp4", frames - 1, 300, 760);
    ASSERT_FALSE(last.isNull());
    const QColor top = last.pixelColor(150, 20);
    EXPECT_GT(std::abs(top.red() - 128) + std::abs(top.green() - 128) + std::abs(top.blue() - 128), 30);
    for (int x : {0, 150, 299}) {
        const QColor c = last.pixelColor(x, 759);
        EXPECT_NEAR(c.red(), 128, 3) << x;
        EXPECT_NEAR(c.green(), 128, 3) << x;
        EXPECT_NEAR(c.blue(), 128, 3) << x;
    }
}

TEST(DemoRunX11, RecordDemoAsTheLastArgumentRecordsNothing) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs X11";
    DemoHome home, other;
    ASSERT_FALSE(home.root.empty() || other.root.empty()) << "no temporary folder";
    App app(home, {"-recordDemo"});
    ASSERT_GT(app.pid(), 0);
    ASSERT_TRUE(eventually([&] { return home.listening() || !app.running(); }));
    ASSERT_TRUE(app.running());

    // A copy that does record, started once the first one runs (in a home of
    // its own): when its film is done, a recording of the first one would
    // long have begun.
    App recorder(other, {"-recordDemo", other.root + "/demo"});
    ASSERT_GT(recorder.pid(), 0);
    ASSERT_TRUE(eventually([&] { return other.fanLog().find("示範錄影完成") != std::string::npos || !recorder.running(); }))
        << "fan.log: " << other.fanLog();
    ASSERT_NE(other.fanLog().find("示範錄影完成"), std::string::npos) << "fan.log: " << other.fanLog();
    recorder.stop();

    EXPECT_TRUE(app.running());
    app.stop();
    EXPECT_TRUE(videosUnder(home.root).empty());
    EXPECT_EQ(home.fanLog().find("示範錄影"), std::string::npos);
}

}  // namespace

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
        root = mkdtemp(pattern);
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
    ~DemoHome() { fs::remove_all(root); }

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
        for (const char* pass : {"DISPLAY", "XAUTHORITY", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
            if (const char* v = std::getenv(pass)) env.push_back(std::string(pass) + "=" + v);
        return env;
    }
    std::string fanLog() const { return testsupport::readFile(root + "/state/Pelorin/fan.log"); }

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
    bool running() const { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        for (int i = 0; i < 100 && waitpid(pid_, nullptr, WNOHANG) == 0; ++i) std::this_thread::sleep_for(100ms);
        if (kill(pid_, 0) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }

private:
    pid_t pid_ = -1;
};

std::vector<fs::path> videosUnder(const std::string& root) {
    std::vector<fs::path> found;
    for (const auto& e : fs::recursive_directory_iterator(root, fs::directory_options::skip_permission_denied))
        if (e.path().extension() == ".mp4") found.push_back(e.path());
    return found;
}

TEST(DemoRunX11, RecordsBothVideosAndLogsTheFrameCount) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs X11";
    DemoHome home;
    const std::string folder = home.root + "/demo";
    App app(home, {"-recordDemo", folder});
    ASSERT_GT(app.pid(), 0);

    // 2 s before the recording, 7.4 s of it; the line says when both videos are finished.
    const QRegularExpression done(QStringLiteral("示範錄影完成：(\\d+) 張，(.*)\\n"));
    QRegularExpressionMatch line;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < deadline && app.running()) {
        line = done.match(QString::fromStdString(home.fanLog()));
        if (line.hasMatch()) break;
        std::this_thread::sleep_for(100ms);
    }
    ASSERT_TRUE(line.hasMatch()) << "fan.log: " << home.fanLog();
    EXPECT_TRUE(app.running());
    app.stop();
    EXPECT_EQ(line.captured(2).toStdString(), folder);
    const int frames = line.captured(1).toInt();
    EXPECT_GT(frames, 150) << "about 30 frames a second for 7.4 s";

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
    EXPECT_NEAR(normal.duration, 7.4, 0.25);
    EXPECT_NEAR(slow.duration, 29.6, 1.0);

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
    DemoHome home;
    App app(home, {"-recordDemo"});
    ASSERT_GT(app.pid(), 0);
    std::this_thread::sleep_for(10s);
    EXPECT_TRUE(app.running());
    app.stop();
    EXPECT_TRUE(videosUnder(home.root).empty());
    EXPECT_EQ(home.fanLog().find("示範錄影完成"), std::string::npos);
}

}  // namespace

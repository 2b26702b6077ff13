// The power inhibitor against a fake logind and session manager on a private bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QProcess>
#include <QStringList>

#include <sys/prctl.h>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <set>

#include "services/awake/auto_awake.h"
#include "services/awake/sleep_guard.h"
#include "platform/runtime/clock.h"
#include "platform/desktop/power_inhibitor.h"
#include "tests/support/qt_app.h"

namespace fs = std::filesystem;

namespace {

// A bound for waiting on a child's output, not a measure of anything.
constexpr int kWaitMs = 20000;

// `@DIR@` is filled in by `SetUpTestSuite`, which puts the socket in the suite's own folder. The
// open policy lets the fake, run by an ordinary user, own names such as org.freedesktop.login1.
const char* kBusConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>custom</type>
  <listen>unix:path=@DIR@/bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";

// A child that dies with the test, read line by line.
class Child {
public:
    Child(const QString& program, const QStringList& args) {
        process_.setProgram(program);
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs in the child between fork and exec. The setting survives the exec, so a test that
        // crashes before its destructors run still takes its children with it.
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start();
    }
    ~Child() {
        process_.kill();
        process_.waitForFinished(kWaitMs);
    }
    // Waits for a whole line and splits it at the tabs the fake puts between fields; `chopped(1)`
    // drops the newline. Returns nullopt if the child has ended or stays silent for `kWaitMs`, so
    // a lost line fails a test instead of hanging it.
    std::optional<QStringList> nextLine() {
        while (!process_.canReadLine()) {
            if (process_.state() == QProcess::NotRunning || !process_.waitForReadyRead(kWaitMs)) return std::nullopt;
        }
        return QString::fromUtf8(process_.readLine()).chopped(1).split(QLatin1Char('\t'));
    }

private:
    QProcess process_;
};

class KeepAwakeBus : public ::testing::Test {
protected:
    // The order matters: the daemon prints its address once it listens, the environment must hold
    // that address before anything here connects, and the fake prints "ready" only after it owns
    // both service names. No test can therefore call a service that is not there yet.
    static void SetUpTestSuite() {
        app = &testsupport::qtApp("test_keepawake_dbus");
        char tmpl[] = "/tmp/pelorin-bus-XXXXXX";
        dir = mkdtemp(tmpl);
        std::string config = kBusConfig;
        config.replace(config.find("@DIR@"), 5, dir.string());
        std::ofstream(dir / "bus.conf") << config;
        // `--nofork` keeps the daemon a direct child, so the kill in `~Child` reaches it;
        // `--print-address=1` sends the address to stdout, where `nextLine` reads it.
        daemon = new Child("/usr/bin/dbus-daemon", {"--config-file=" + QString::fromStdString((dir / "bus.conf").string()),
                                                    "--nofork", "--print-address=1"});
        const auto address = daemon->nextLine();
        ASSERT_TRUE(address) << "dbus-daemon did not start";
        // Both buses of this process are the private one, before anything connects.
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address->join("").toUtf8().constData(), 1);
        setenv("DBUS_SESSION_BUS_ADDRESS", address->join("").toUtf8().constData(), 1);
        fake = new Child(FAKE_LOGIND, {address->join(""), "--session"});
        const auto ready = fake->nextLine();
        ASSERT_TRUE(ready && *ready == QStringList{"ready"}) << "the fake service did not start";
    }
    // Takes things down in reverse: the fake before its bus, the bus before the folder holding its
    // socket, and the application object last.
    static void TearDownTestSuite() {
        delete fake;
        delete daemon;
        fs::remove_all(dir);
        delete app;
    }

    // Lines up to and including the ones in `until`, in any order.
    static std::vector<QStringList> linesUntil(std::set<QStringList> until) {
        std::vector<QStringList> lines;
        // The closed descriptor and the Uninhibit call reach the fake by different routes, so
        // either may be printed first. If a line never comes, the loop ends with what it has and
        // the caller's size check fails.
        while (!until.empty()) {
            auto line = fake->nextLine();
            if (!line) break;
            until.erase(*line);
            lines.push_back(*line);
        }
        return lines;
    }

    // Shared by the whole suite, so the fake's inhibitor count runs on from one test to the next.
    static inline QCoreApplication* app = nullptr;
    static inline fs::path dir;
    static inline Child* daemon = nullptr;
    static inline Child* fake = nullptr;
};

TEST_F(KeepAwakeBus, ManualSwitchTakesOneIdleBlockInhibitorAndClosesIt) {
    const QString name = QString::fromUtf8(SleepGuard::assertionName);
    SleepGuard guard(PowerInhibitor::system());
    guard.set(true);
    ASSERT_TRUE(guard.on());
    guard.set(true);
    // A child started meanwhile must not inherit the inhibitor and keep it alive.
    Child bystander("/bin/sleep", {"600"});
    guard.set(false);
    EXPECT_FALSE(guard.on());
    // The calls are waited for, so a second Inhibit would be printed before any release.
    const std::vector<QStringList> expected = {
        {"inhibit", "idle", "Pelorin", name, "block"},
        {"Inhibit", "Pelorin", "0", name, "4"},  // suspend only: the display may still sleep
    };
    // 77 is the cookie the fake returns for each session Inhibit. Two requests and two releases
    // make four lines; another request from the second `set(true)` would raise the count.
    auto lines = linesUntil({{"closed", "1"}, {"Uninhibit", "77"}});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(std::vector<QStringList>(lines.begin(), lines.begin() + 2), expected);
}

TEST_F(KeepAwakeBus, AutomaticAssertionUsesItsOwnName) {
    ManualClock clock;
    AutoAwake awake(clock, PowerInhibitor::system());
    // Eleven samples at 0 to 10 s make a busy run of ten seconds, which is what it takes to become
    // active; 5e6 is above the upload limit.
    for (int i = 0; i <= 10; ++i) {
        awake.update(true, std::nullopt, 0, 5e6);
        clock.advance(1);
    }
    ASSERT_TRUE(awake.active());
    awake.update(false, std::nullopt, 0, 0);
    // Inhibitor 2, because the manual test before it took number 1 from the same fake; this test
    // relies on running second.
    auto lines = linesUntil({{"closed", "2"}, {"Uninhibit", "77"}});
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], (QStringList{"inhibit", "idle", "Pelorin", QString::fromUtf8(AutoAwake::assertionName), "block"}));
}

TEST_F(KeepAwakeBus, NoBusRefuses) {
    // Nothing listens at this path, so both connections are unconnected and each request has to be
    // refused.
    const QString nowhere = "unix:path=" + QString::fromStdString((dir / "no-such-bus").string());
    BusPowerInhibitor inhibitor(QDBusConnection::connectToBus(nowhere, "nowhere-system"),
                                QDBusConnection::connectToBus(nowhere, "nowhere-session"));
    SleepGuard guard(inhibitor);
    guard.set(true);
    EXPECT_FALSE(guard.on());
    ManualClock clock;
    AutoAwake awake(clock, inhibitor);
    // Asks for the assertion directly, without first building up a busy run.
    awake.activate();
    EXPECT_FALSE(awake.active());
}

}  // namespace

#pragma once
// A private dbus-daemon for tests of bus clients, and child processes (fake
// services) that die with the test and talk in lines.
#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <sys/prctl.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

namespace testsupport {

// A bound for waiting on a child's output, not a measure of anything.
inline constexpr int childWaitMs = 20000;

class ChildProcess {
public:
    ChildProcess(const QString& program, const QStringList& args) {
        process_.setProgram(program);
        process_.setArguments(args);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start();
    }
    ~ChildProcess() {
        process_.kill();
        process_.waitForFinished(childWaitMs);
    }
    // The next line of its output, without the line break; none once it has ended.
    std::optional<QString> nextLine() {
        while (!process_.canReadLine()) {
            if (process_.state() == QProcess::NotRunning || !process_.waitForReadyRead(childWaitMs)) return std::nullopt;
        }
        return QString::fromUtf8(process_.readLine()).chopped(1);
    }
    // The same while this process keeps serving its own events (a child that
    // calls back into it over the bus while the test waits).
    std::optional<QString> nextLineServingEvents() {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(childWaitMs);
        while (!process_.canReadLine()) {
            if (process_.state() == QProcess::NotRunning || std::chrono::steady_clock::now() > deadline)
                return std::nullopt;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            process_.waitForReadyRead(5);
        }
        return QString::fromUtf8(process_.readLine()).chopped(1);
    }
    void writeLine(const QString& line) {
        process_.write((line + QLatin1Char('\n')).toUtf8());
        process_.waitForBytesWritten(childWaitMs);
    }

private:
    QProcess process_;
};

// A dbus-daemon on a socket in a temporary folder; address() is empty when it
// did not start.
class PrivateBus {
public:
    PrivateBus() {
        char tmpl[] = "/tmp/pelorin-bus-XXXXXX";
        if (!::mkdtemp(tmpl)) return;
        dir_ = tmpl;
        std::ofstream(dir_ / "bus.conf") << R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>custom</type>
  <listen>unix:path=)" << (dir_ / "bus").string() << R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
        daemon_ = std::make_unique<ChildProcess>(
            "/usr/bin/dbus-daemon",
            QStringList{"--config-file=" + QString::fromStdString((dir_ / "bus.conf").string()), "--nofork",
                        "--print-address=1"});
        if (auto line = daemon_->nextLine()) address_ = *line;
    }
    ~PrivateBus() {
        daemon_.reset();
        if (!dir_.empty()) std::filesystem::remove_all(dir_);
    }
    const QString& address() const { return address_; }

private:
    std::filesystem::path dir_;
    std::unique_ptr<ChildProcess> daemon_;
    QString address_;
};

}  // namespace testsupport

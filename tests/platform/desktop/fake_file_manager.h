#pragma once
// The stand-in file manager (workspace_fake_filemanager, whose path the test
// target defines as FAKE_FILE_MANAGER) as a child of the test, on the test's
// session bus: each ShowItems call it answers comes back as a line.
#include <QByteArray>
#include <QProcess>

#include <sys/prctl.h>
#include <csignal>

#include "tests/support/qt_app.h"

namespace testsupport {

class FakeFileManager {
public:
    FakeFileManager() {
        process_.setProgram(FAKE_FILE_MANAGER);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
        process_.start();
        ready_ = nextLine() == "ready";
    }
    ~FakeFileManager() {
        process_.kill();
        process_.waitForFinished(waitMs);
    }
    // Whether it owns its name on the bus.
    bool ready() const { return ready_; }
    // Its next line without the line break, serving the main thread meanwhile; empty when none came.
    QByteArray nextLine() {
        if (!waitUntil([&] { return process_.canReadLine() || process_.waitForReadyRead(50); })) return {};
        return process_.readLine().trimmed();
    }

private:
    // A bound for waiting on the child, not a measure of anything.
    static constexpr int waitMs = 20000;
    QProcess process_;
    bool ready_ = false;
};

}  // namespace testsupport

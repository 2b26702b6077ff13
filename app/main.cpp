#include <QApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/entry_dispatch.h"
#include "diagnostics/modes.h"
#include "kit/app_icon.h"
#include "platform/desktop/single_instance.h"
#include "platform/desktop/status_item.h"
#include "platform/runtime/heap.h"
#include "platform/runtime/termination_signals.h"

int main(int argc, char** argv) {
    useFixedHeapThresholds();
    // The diagnostic modes take the process over before any application object exists.
    const EntryChoice entry = chooseEntry(std::vector<std::string>(argv, argv + argc));
    switch (entry.mode) {
    case EntryMode::scanTest: runScanTest(entry.argument);
    case EntryMode::selfTest: runSelfTest();
    case EntryMode::bench: runBench();
    case EntryMode::snapshots: runSnapshots(entry.argument);
    case EntryMode::application: break;
    }
    if (!displayUsable()) {
        std::fprintf(stderr, "%s\n", noDisplayMessage);
        return 1;
    }

    // One copy per user. An older one is asked to quit and waited for (past its
    // quit path's tool runs) before anything here reads a setting.
    auto acquired = SingleInstance::acquire(75);
    if (const QString* error = std::get_if<QString>(&acquired)) {
        std::fprintf(stderr, "pelorin: %s\n", error->toLocal8Bit().constData());
        return 1;
    }
    // Held to the end of the process: the lock goes with it.
    static SingleInstance* instance = std::get<std::unique_ptr<SingleInstance>>(acquired).release();

    // Windows placed under the status item need X11 (or XWayland).
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    app.setApplicationName("Pelorin");
    applyApplicationIdentity();
    app.setQuitOnLastWindowClosed(false);
    // Another copy, a logout or a shutdown ends the application through its quit path.
    TerminationSignals::install([] { AppDelegate::quit(); });
    if (const auto error = instance->listen([] { AppDelegate::quit(); }))
        std::fprintf(stderr, "pelorin: %s\n", error->toLocal8Bit().constData());
    auto delegate = std::make_unique<AppDelegate>();
    delegate->applicationDidFinishLaunching();
    // A start from a terminal (scripts/run) says where the app appeared.
    if (::isatty(STDOUT_FILENO)) {
        const StatusItem* item = delegate->statusItem();
        const bool inPanel = item && item->form() == StatusItem::Form::notifierItem;
        std::printf("%s\n", startedLine(inPanel, !item || item->barShown()));
        std::fflush(stdout);
    }
    const int status = app.exec();
    // Its queues' threads (a sample may be under way) end here, before the
    // process's statics go; callbacks hold it weakly.
    delegate.reset();
    return status;
}

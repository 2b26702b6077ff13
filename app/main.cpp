#include <QApplication>

#include <cstdlib>
#include <string>
#include <vector>

#include "app/app_delegate.h"
#include "app/entry_dispatch.h"
#include "diagnostics/modes.h"

int main(int argc, char** argv) {
    // The diagnostic modes take the process over before any application object exists.
    const EntryChoice entry = chooseEntry(std::vector<std::string>(argv, argv + argc));
    switch (entry.mode) {
    case EntryMode::scanTest: runScanTest(entry.argument);
    case EntryMode::selfTest: runSelfTest();
    case EntryMode::bench: runBench();
    case EntryMode::snapshots: runSnapshots(entry.argument);
    case EntryMode::application: break;
    }

    // Windows placed under the status item need X11 (or XWayland).
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    app.setApplicationName("Pelorin");
    app.setQuitOnLastWindowClosed(false);
    // Lives until the process ends: callbacks hold it weakly.
    static AppDelegate* delegate = new AppDelegate;
    delegate->applicationDidFinishLaunching();
    return app.exec();
}

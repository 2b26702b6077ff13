#include <QApplication>
#include <QLabel>

#include <cstdio>
#include <string>
#include <vector>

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
    if (!displayUsable()) {
        std::fprintf(stderr, "%s\n", noDisplayMessage);
        return 1;
    }

    QApplication app(argc, argv);
    app.setApplicationName("Pelorin");
    QLabel label("Pelorin");
    label.setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    label.show();
    return app.exec();
}

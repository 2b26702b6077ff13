#pragma once
// The Qt application object a test process needs for queued signals and the main
// queue, and a wait that serves the main thread's events meanwhile.
#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <functional>
#include <string>

#include "tests/support/wait.h"

namespace testsupport {

// Makes an `App` (QCoreApplication, QGuiApplication or QApplication) with `name`
// as its argv[0] unless the process already has an application object, and
// returns the one in force. It is left alive to the end of the process: queues
// and timers may still post to it while static objects are destroyed.
template <class App = QCoreApplication>
QCoreApplication& qtApp(const char* name = "test") {
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static std::string arg0 = name;
        static char* argv[] = {arg0.data(), nullptr};
        new App(argc, argv);
    }
    return *QCoreApplication::instance();
}

// Processes main-queue work until `done` holds; the deadline only guards against a hang.
inline bool waitUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + kWaitDeadline;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents();
        QThread::msleep(2);
    }
    return true;
}

}  // namespace testsupport

#pragma once
// SIGTERM, SIGINT and SIGHUP (a logout, a shutdown, Ctrl-C) reach the main thread
// as a call, through a self-pipe, instead of ending the process on the spot.
#include <functional>

namespace TerminationSignals {

// Once, on the main thread, with the application object in place. `onSignal`
// runs on the main thread for every signal that arrives while the loop runs.
void install(std::function<void()> onSignal);

}  // namespace TerminationSignals

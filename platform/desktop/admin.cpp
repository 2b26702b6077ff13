/*
 * Builds a shell command, runs it under a time limit and sorts the outcome into an AdminResult.
 * When the run did not start, timed out or died by a signal, exitStatus keeps its -1, so ok() is
 * false.
 */
#include "platform/desktop/admin.h"

#include <unistd.h>

#include "platform/runtime/spawn.h"

namespace {
// pkexec's own statuses: the dialog was dismissed, or no authorisation.
constexpr int pkexecDismissed = 126;
constexpr int pkexecNotAuthorised = 127;
}  // namespace

AdminResult AdminRunner::run(const std::string& script, const std::vector<std::string>& args) const {
    const bool direct = directWhenRoot && ::geteuid() == 0;
    // sh -c SCRIPT NAME ARG...: the arguments become $1... and are never parsed as script.
    std::vector<std::string> argv;
    if (!direct) argv.push_back(shell);
    // The name after the script fills $0, so that the first of args becomes $1.
    argv.insert(argv.end(), {"-c", script, "pelorin-admin"});
    argv.insert(argv.end(), args.begin(), args.end());

    SpawnOptions options;
    options.timeoutSeconds = timeoutSeconds;
    const SpawnResult r = spawnRun(direct ? shell : pkexec, argv, options);

    AdminResult result;
    result.launched = r.launched;
    result.err = r.err;
    if (!r.launched) {
        result.err = r.launchError;
        return result;
    }
    if (r.timedOut || r.signal != 0) {
        result.err = r.timedOut ? "timed out" : "ended by signal " + std::to_string(r.signal);
        return result;
    }
    result.exitStatus = r.exitStatus;
    // Both statuses carry pkexec's meaning only when pkexec ran; in a direct run 126 and 127 come
    // from the shell or the script.
    if (!direct && r.exitStatus == pkexecDismissed) result.cancelled = true;
    if (!direct && r.exitStatus == pkexecNotAuthorised && result.err.empty()) result.err = "not authorised";
    return result;
}

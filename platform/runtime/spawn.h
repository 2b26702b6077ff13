#pragma once
// Child processes: an absolute program path and an argument vector, never a shell.
#include <cstdint>
#include <string>
#include <vector>

struct SpawnOptions {
    double timeoutSeconds = 0;     // 0: wait as long as it takes
    std::string input;             // written to the child's standard input
    size_t maxOutput = 16 << 20;   // per stream; the rest is read and dropped
    bool clearEnvironment = false; // start with an empty environment (plus `environment`)
    std::vector<std::string> environment;  // extra NAME=VALUE entries
};

struct SpawnResult {
    bool launched = false;  // false: the program could not be started at all
    std::string launchError;
    int exitStatus = -1;  // when it exited normally
    int signal = 0;       // when a signal ended it
    bool timedOut = false;  // killed after the timeout
    std::string out;
    std::string err;
    bool ok() const { return launched && !timedOut && signal == 0 && exitStatus == 0; }
};

// `args` are argv[1...]; argv[0] is the program's path. The child gets its own
// process group, and a timeout kills the whole group.
SpawnResult spawnRun(const std::string& program, const std::vector<std::string>& args, const SpawnOptions& options = {});

// A program started to live on its own: in a new session, not our child (it is
// reparented at once, so it never lingers as a zombie of ours), standard input
// from /dev/null, output inherited. `workingDirectory` empty: ours.
struct DetachedSpawn {
    bool launched = false;
    int32_t pid = 0;
    std::string launchError;  // the program could not be started: why
};
DetachedSpawn spawnDetached(const std::string& program, const std::vector<std::string>& args,
                            const std::string& workingDirectory = {});

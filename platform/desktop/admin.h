#pragma once
// Runs a fixed shell script with administrator rights: through pkexec, or
// directly when this process already runs as root. The script text is a
// constant of the caller; every path goes in as a separate argument ($1...).
#include <string>
#include <vector>

struct AdminResult {
    bool launched = false;   // false: the prompt program could not be started
    bool cancelled = false;  // the user dismissed the prompt (pkexec's status 126)
    int exitStatus = -1;
    std::string err;         // the script's standard error, or why nothing ran
    bool ok() const { return launched && !cancelled && exitStatus == 0; }
};

struct AdminRunner {
    std::string pkexec = "/usr/bin/pkexec";
    std::string shell = "/bin/sh";
    bool directWhenRoot = true;
    // The prompt waits for a person; a run that never ends is still stopped.
    double timeoutSeconds = 600;

    AdminResult run(const std::string& script, const std::vector<std::string>& args) const;
};

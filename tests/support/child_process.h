#pragma once
// A helper program the test starts and ends: its first line of output is read at
// the start (a helper prints it once it is ready), and the test's end kills and
// reaps it unless it already ended.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class ChildProcess {
public:
    // `argv[0]` is the program's absolute path.
    explicit ChildProcess(std::vector<std::string> argv) {
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        std::vector<char*> args;
        for (auto& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (posix_spawn(&pid_, args[0], &fa, nullptr, args.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(out[1]);
        char ch;
        while (pid_ > 0 && read(out[0], &ch, 1) == 1 && ch != '\n') firstLine_ += ch;
        close(out[0]);
    }
    ~ChildProcess() {
        if (pid_ <= 0 || reaped_) return;
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& firstLine() const { return firstLine_; }

    // Waits for the end; the exit status, or -1 when a signal ended it.
    int wait() {
        int status = 0;
        if (pid_ <= 0 || reaped_ || waitpid(pid_, &status, 0) != pid_) return -1;
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
    bool reaped_ = false;
    std::string firstLine_;
};

}  // namespace testsupport

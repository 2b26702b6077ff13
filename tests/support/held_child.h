#pragma once
// A helper process whose standard input stays open while this object lives: the
// helper ends when it sees end of file. Its first line of output (up to the
// newline) is read before the constructor returns, so a helper can say when it is ready.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace testsupport {

class HeldChild {
public:
    HeldChild(const std::string& program, std::vector<std::string> args) {
        int in[2], out[2];
        if (pipe(in)) return;
        if (pipe(out)) {
            close(in[0]);
            close(in[1]);
            return;
        }
        posix_spawn_file_actions_t fa;
        posix_spawn_file_actions_init(&fa);
        posix_spawn_file_actions_adddup2(&fa, in[0], 0);
        posix_spawn_file_actions_adddup2(&fa, out[1], 1);
        posix_spawn_file_actions_addclose(&fa, in[1]);
        posix_spawn_file_actions_addclose(&fa, out[0]);
        args.insert(args.begin(), program);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, program.c_str(), &fa, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&fa);
        close(in[0]);
        close(out[1]);
        stdinFd_ = in[1];
        char ch;
        while (read(out[0], &ch, 1) == 1 && ch != '\n') firstLine_ += ch;
        close(out[0]);
    }
    ~HeldChild() {
        if (stdinFd_ >= 0) close(stdinFd_);
        if (pid_ > 0) waitpid(pid_, nullptr, 0);
    }
    HeldChild(const HeldChild&) = delete;
    HeldChild& operator=(const HeldChild&) = delete;

    pid_t pid() const { return pid_; }
    const std::string& firstLine() const { return firstLine_; }

private:
    pid_t pid_ = -1;
    int stdinFd_ = -1;
    std::string firstLine_;
};

}  // namespace testsupport

/*
 * Starts other programs in two ways. spawnRun stays with its child: it connects three pipes, feeds
 * the input and collects both output streams in one poll loop, then reaps the child and records
 * how it ended. spawnDetached forks twice, learns through a close-on-exec pipe whether the program
 * really started, and then leaves it running. Both block the caller meanwhile and give the reason
 * for a failed start in launchError.
 */
#include "platform/runtime/spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

extern char** environ;

namespace {

double monotonicNow() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Resets the variable to -1, so closing twice does nothing and the poll loop can tell from the
// value which streams are still open.
void closeFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

// argv for exec: the program's path, then the arguments, then a null pointer.
class ArgumentVector {
public:
    // Pointers are taken only once store_ is complete, because a growing vector would move the
    // strings. They point into this object, so it must outlive the exec call, and a copy of it
    // would still point at the strings of the source.
    ArgumentVector(const std::string& program, const std::vector<std::string>& args) {
        store_.reserve(args.size() + 1);
        store_.push_back(program);
        store_.insert(store_.end(), args.begin(), args.end());
        for (auto& a : store_) pointers_.push_back(a.data());
        pointers_.push_back(nullptr);
    }
    char* const* data() { return pointers_.data(); }

private:
    std::vector<std::string> store_;
    std::vector<char*> pointers_;
};

// What the children of a detached start tell the parent through a pipe.
struct DetachReport {
    int pid;    // the started program's pid, from the intermediate child
    int error;  // errno of a failed step, 0 for none
};

// For the forked children only. _exit skips the exit handlers and stdio buffers inherited from the
// parent, which must not run or be flushed a second time.
[[noreturn]] void reportFailure(int fd, int error) {
    DetachReport r{0, error};
    (void)!::write(fd, &r, sizeof r);
    _exit(127);
}

}  // namespace

SpawnResult spawnRun(const std::string& program, const std::vector<std::string>& args, const SpawnOptions& options) {
    SpawnResult result;
    if (program.empty() || program.front() != '/') {
        result.launchError = "not an absolute path";
        return result;
    }
    int inPipe[2] = {-1, -1}, outPipe[2] = {-1, -1}, errPipe[2] = {-1, -1};
    // A failure may come after some pipes were made; the pairs left at -1 are skipped by closeFd.
    // The error text is taken first, as closing can change errno.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 || pipe2(errPipe, O_CLOEXEC) != 0) {
        result.launchError = std::strerror(errno);
        for (int* p : {inPipe, outPipe, errPipe}) {
            closeFd(p[0]);
            closeFd(p[1]);
        }
        return result;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The copies made by dup2 do not carry close-on-exec, so the child keeps 0, 1 and 2 while the
    // original pipe ends close at the exec.
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t defaults;
    sigemptyset(&defaults);
    // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default for the
    // child.
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Group 0 makes the child the leader of a new group numbered like its pid, which is what lets
    // the timeout below signal -pid.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);

    ArgumentVector argv(program, args);

    std::vector<std::string> envStore;
    if (!options.clearEnvironment)
        for (char** e = environ; e && *e; ++e) envStore.emplace_back(*e);
    envStore.insert(envStore.end(), options.environment.begin(), options.environment.end());
    // Filled after envStore has its last entry, for the same reason as in ArgumentVector.
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    // The child's ends must be closed here: while the parent held a write end of the output pipes,
    // reading them would never reach end of file.
    closeFd(inPipe[0]);
    closeFd(outPipe[1]);
    closeFd(errPipe[1]);
    if (rc != 0) {
        result.launchError = std::strerror(rc);
        closeFd(inPipe[1]);
        closeFd(outPipe[0]);
        closeFd(errPipe[0]);
        return result;
    }
    result.launched = true;

    // Write the input without blocking, read both streams until they close.
    fcntl(inPipe[1], F_SETFL, O_NONBLOCK);
    size_t written = 0;
    // With nothing to send, the child sees end of file on its input at once.
    if (options.input.empty()) closeFd(inPipe[1]);
    const double deadline = options.timeoutSeconds > 0 ? monotonicNow() + options.timeoutSeconds : 0;
    char buf[16384];
    // Ends when both output streams are closed, not when the child exits: a grandchild that
    // inherited them keeps the loop going up to the deadline, if there is one.
    while (outPipe[0] >= 0 || errPipe[0] >= 0) {
        pollfd fds[3];
        int n = 0;
        int idxOut = -1, idxErr = -1, idxIn = -1;
        if (outPipe[0] >= 0) { fds[n] = {outPipe[0], POLLIN, 0}; idxOut = n++; }
        if (errPipe[0] >= 0) { fds[n] = {errPipe[0], POLLIN, 0}; idxErr = n++; }
        if (inPipe[1] >= 0) { fds[n] = {inPipe[1], POLLOUT, 0}; idxIn = n++; }
        int waitMs = -1;
        if (deadline > 0) {
            double left = deadline - monotonicNow();
            if (left <= 0) {
                result.timedOut = true;
                break;
            }
            // Rounded up, so that 0.0004 s left waits 1 ms instead of spinning with a wait of 0.
            waitMs = static_cast<int>(left * 1000) + 1;
        }
        int pr = ::poll(fds, static_cast<nfds_t>(n), waitMs);
        if (pr < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // One read for each poll result, so the blocking descriptors do not stall the loop. A
        // hang-up is read too, since data may still be in the pipe; only end of file or a real
        // error closes the stream.
        auto drain = [&](int idx, int& fd, std::string& into) {
            if (idx < 0 || !(fds[idx].revents & (POLLIN | POLLHUP | POLLERR))) return;
            ssize_t got = ::read(fd, buf, sizeof buf);
            if (got > 0) {
                // Output past the limit is still read, or the child would block on a full pipe.
                // With maxOutput 20000, two reads of 16384 bytes append 16384 and then 3616.
                size_t room = options.maxOutput > into.size() ? options.maxOutput - into.size() : 0;
                into.append(buf, std::min(room, static_cast<size_t>(got)));
            } else if (got == 0 || (errno != EINTR && errno != EAGAIN)) {
                closeFd(fd);
            }
        };
        drain(idxOut, outPipe[0], result.out);
        drain(idxErr, errPipe[0], result.err);
        if (idxIn >= 0 && (fds[idxIn].revents & (POLLOUT | POLLERR | POLLHUP))) {
            ssize_t w = ::write(inPipe[1], options.input.data() + written, options.input.size() - written);
            if (w > 0) written += static_cast<size_t>(w);
            // Closing after the last byte gives the child its end of file; a full pipe or an
            // interrupted call just waits for the next round.
            if ((w < 0 && errno != EAGAIN && errno != EINTR) || written >= options.input.size()) closeFd(inPipe[1]);
        }
    }
    closeFd(inPipe[1]);
    closeFd(outPipe[0]);
    closeFd(errPipe[0]);

    int status = 0;
    for (;;) {
        // The child has not been reaped yet, so its pid cannot have been reused for another
        // process.
        if (result.timedOut) ::kill(-pid, SIGKILL);
        // Blocks when there is no deadline or the group was just killed; otherwise it only looks,
        // so that the deadline can be checked between looks.
        pid_t w = ::waitpid(pid, &status, result.timedOut || deadline == 0 ? 0 : WNOHANG);
        if (w == pid) break;
        if (w < 0 && errno != EINTR) break;
        if (w == 0) {
            // Streams closed but the child lives on: wait up to the deadline.
            if (monotonicNow() >= deadline) {
                result.timedOut = true;
                continue;
            }
            usleep(2000);
        }
    }
    if (WIFEXITED(status)) result.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

DetachedSpawn spawnDetached(const std::string& program, const std::vector<std::string>& args,
                            const std::string& workingDirectory) {
    DetachedSpawn result;
    if (program.empty() || program.front() != '/') {
        result.launchError = "not an absolute path";
        return result;
    }
    // Everything the children use is made before the fork: after it they make
    // only async-signal-safe calls.
    ArgumentVector argv(program, args);
    char** envp = environ;
    const char* dir = workingDirectory.empty() ? nullptr : workingDirectory.c_str();

    int report[2] = {-1, -1};
    if (pipe2(report, O_CLOEXEC) != 0) {
        result.launchError = std::strerror(errno);
        return result;
    }
    int devNull = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (devNull < 0) {
        result.launchError = std::strerror(errno);
        closeFd(report[0]);
        closeFd(report[1]);
        return result;
    }

    const pid_t middle = ::fork();
    if (middle == 0) {
        // The intermediate child: a new session, then the program in a child
        // of its own; its exit hands the program to init (or a subreaper).
        if (::setsid() < 0) reportFailure(report[1], errno);
        // The session leader forks again, so the program itself is not a leader and cannot gain a
        // controlling terminal just by opening one.
        const pid_t pid = ::_Fork();  // no fork handlers: async-signal-safe
        if (pid == 0) {
            // The signal mask and ignored signals survive exec, so both are reset here for the
            // program.
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            struct sigaction dfl {};
            dfl.sa_handler = SIG_DFL;
            for (int sig : {SIGPIPE, SIGCHLD, SIGHUP, SIGINT, SIGQUIT, SIGTERM}) sigaction(sig, &dfl, nullptr);
            if (dir && ::chdir(dir) != 0) reportFailure(report[1], errno);
            if (::dup2(devNull, 0) < 0) reportFailure(report[1], errno);
            // No descriptor of ours leaks into the program.
            ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
            ::execve(program.c_str(), argv.data(), envp);
            reportFailure(report[1], errno);
        }
        if (pid < 0) reportFailure(report[1], errno);
        DetachReport r{pid, 0};
        (void)!::write(report[1], &r, sizeof r);
        _exit(0);
    }
    // Saved before the closes below can change errno.
    const int forkError = errno;
    // The parent's own write end has to go, or the read loop would never see the pipe close.
    closeFd(report[1]);
    ::close(devNull);
    if (middle < 0) {
        result.launchError = std::strerror(forkError);
        closeFd(report[0]);
        return result;
    }
    // The pipe closes once the program is running (close-on-exec) or a step failed.
    int error = 0;
    // The pid and an error come from different children in either order, so each is kept on its
    // own. Writes this small to a pipe are atomic, so two reports never mix.
    DetachReport r{};
    for (;;) {
        ssize_t got = ::read(report[0], &r, sizeof r);
        if (got < 0 && errno == EINTR) continue;
        if (got != static_cast<ssize_t>(sizeof r)) break;
        if (r.pid > 0) result.pid = r.pid;
        if (r.error != 0) error = r.error;
    }
    closeFd(report[0]);
    // Reaps the intermediate child, which exits right after its report.
    while (::waitpid(middle, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (error != 0 || result.pid <= 0) {
        // ECHILD serves when neither a pid nor an error arrived. The pid is cleared because a
        // failed exec can follow a report that already carried one.
        result.launchError = std::strerror(error != 0 ? error : ECHILD);
        result.pid = 0;
        return result;
    }
    result.launched = true;
    return result;
}

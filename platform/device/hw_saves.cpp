#include "platform/device/hw_saves.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "platform/runtime/fd_io.h"
#include "platform/system/sysroot.h"

namespace hwsys {
namespace {

constexpr mode_t kFolderMode = 0711;

std::string folderPath() { return SysRoot::path("/run/pelorin"); }

// A folder that nobody but its owner can change; a writer must own it.
bool trusted(int fd, bool forWriting) {
    struct stat st;
    return ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 022) == 0 &&
           (st.st_uid == ::geteuid() || (!forWriting && st.st_uid == 0));
}

int openChecked(int flags, bool forWriting) {
    int fd = ::open(folderPath().c_str(), flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    if (!trusted(fd, forWriting)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

volatile sig_atomic_t ticks = 0;
void onTick(int) { ticks = ticks + 1; }

double secondsSince(const timespec& start) {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec - start.tv_sec) + double(now.tv_nsec - start.tv_nsec) / 1e9;
}

// Locks `fd` exclusively, waiting at most `seconds`. The wait is a blocking flock (a
// waiter the kernel's lock table shows), woken every 100 ms by a timer aimed at this
// thread alone so that it can give up; without such a timer, polled instead.
bool lockWithin(int fd, double seconds, bool* busy) {
    timespec start{};
    ::clock_gettime(CLOCK_MONOTONIC, &start);
    struct sigaction tick {}, oldAction {};
    tick.sa_handler = onTick;
    sigemptyset(&tick.sa_mask);
    sigset_t alarmOnly, oldMask;
    sigemptyset(&alarmOnly);
    sigaddset(&alarmOnly, SIGALRM);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = ::gettid();
    timer_t timer{};
    const bool timed = ::sigaction(SIGALRM, &tick, &oldAction) == 0;
    const bool armed = timed && ::timer_create(CLOCK_MONOTONIC, &event, &timer) == 0;
    if (armed) {
        ::pthread_sigmask(SIG_UNBLOCK, &alarmOnly, &oldMask);
        const itimerspec every{{0, 100'000'000}, {0, 100'000'000}};
        ::timer_settime(timer, 0, &every, nullptr);
    }
    bool locked = false;
    for (;;) {
        if (::flock(fd, armed ? LOCK_EX : LOCK_EX | LOCK_NB) == 0) {
            locked = true;
            break;
        }
        if (errno != EINTR && errno != EWOULDBLOCK) break;
        if (secondsSince(start) >= seconds) {
            if (busy) *busy = true;
            break;
        }
        if (!armed) {
            timespec pause{0, 50'000'000};
            ::nanosleep(&pause, nullptr);
        }
    }
    if (armed) {
        // No tick may outlive the handler: block, stop, take any pending one, restore.
        ::pthread_sigmask(SIG_BLOCK, &alarmOnly, nullptr);
        ::timer_delete(timer);
        const timespec none{0, 0};
        while (::sigtimedwait(&alarmOnly, nullptr, &none) == SIGALRM) {
        }
    }
    if (timed) ::sigaction(SIGALRM, &oldAction, nullptr);
    if (armed) ::pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
    return locked;
}

}  // namespace

std::optional<SaveFolder> SaveFolder::openForReading() {
    // O_PATH needs only search permission: the user may not list a 0711 folder.
    int fd = openChecked(O_PATH, false);
    if (fd < 0) return std::nullopt;
    return SaveFolder(fd);
}

std::optional<SaveFolder> SaveFolder::openLocked(bool* busy) {
    if (busy) *busy = false;
    if (!SysRoot::prefix().empty()) ::mkdir(SysRoot::path("/run").c_str(), 0755);
    const bool created = ::mkdir(folderPath().c_str(), kFolderMode) == 0;
    int fd = openChecked(O_RDONLY, true);
    if (fd < 0) return std::nullopt;
    // The caller of a setuid run chooses its umask: set the mode it may have narrowed.
    if (created) ::fchmod(fd, kFolderMode);
    if (lockWithin(fd, lockWaitSeconds, busy)) return SaveFolder(fd);
    ::close(fd);
    return std::nullopt;
}

SaveFolder::SaveFolder(SaveFolder&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

SaveFolder& SaveFolder::operator=(SaveFolder&& other) noexcept {
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

SaveFolder::~SaveFolder() {
    if (fd_ >= 0) ::close(fd_);
}

bool SaveFolder::exists(const std::string& name) const {
    struct stat st;
    return ::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> SaveFolder::read(const std::string& name) const {
    int fd = ::openat(fd_, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    struct stat st;
    char buf[256];
    ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::read(fd, buf, sizeof buf - 1) : -1;
    ::close(fd);
    if (n < 0) return std::nullopt;
    std::string s(buf, size_t(n));
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

bool SaveFolder::create(const std::string& name, const std::string& value) const {
    // Written unnamed and linked in when complete: a run killed or stopped at its
    // file-size limit leaves no file, and the link never replaces a save.
    int fd = ::openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    bool ok = writeAll(fd, value + "\n");
    ok = ok && (::linkat(fd, "", fd_, name.c_str(), AT_EMPTY_PATH) == 0 || errno == EEXIST);
    return ::close(fd) == 0 && ok;
}

bool SaveFolder::remove(const std::string& name) const {
    return ::unlinkat(fd_, name.c_str(), 0) == 0 || errno == ENOENT;
}

}  // namespace hwsys

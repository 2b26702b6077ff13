#include "diagnostics/selftest_freshness.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/runtime/fd_io.h"
#include "platform/storage/mounts.h"

namespace {

// A failed statfs leaves the figure 0.
uint64_t freeBytes(const std::string& path) {
    const auto st = fsStats(path);
    return st ? st->availableBlocks * st->blockSize : 0;
}

// Paths an ending signal removes. Fixed buffers: the handler may make only
// async-signal-safe calls, and they are complete before it is installed.
char signalFolder[4096];
char signalFile[sizeof signalFolder + 32];
constexpr int endingSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void removeAndEnd(int sig) {
    ::unlink(signalFile);
    ::rmdir(signalFolder);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// The temporary folder is shared with every user: a fixed name there could be
// somebody else's symbolic link. The test works in a folder only we can enter,
// which is removed with its file on every way out, a Ctrl-C or kill included
// (300 MB must not stay behind).
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& parent) {
        std::string pattern = parent + "/pelorin-selftest.XXXXXX";
        if (!::mkdtemp(pattern.data())) return;
        path_ = std::move(pattern);
        if (file().size() < sizeof signalFolder) armSignals();
    }
    ~PrivateFolder() {
        if (!path_) return;
        for (size_t i = 0; i < std::size(endingSignals); ++i)
            if (armed_[i]) ::sigaction(endingSignals[i], &previous_[i], nullptr);
        ::unlink(file().c_str());
        ::rmdir(path_->c_str());
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::optional<std::string>& path() const { return path_; }
    std::string file() const { return *path_ + "/pelorin-selftest.bin"; }

private:
    void armSignals() {
        std::snprintf(signalFolder, sizeof signalFolder, "%s", path_->c_str());
        std::snprintf(signalFile, sizeof signalFile, "%s", file().c_str());
        struct sigaction action = {};
        action.sa_handler = removeAndEnd;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < std::size(endingSignals); ++i) {
            // A signal the caller ignores (nohup) stays ignored.
            if (::sigaction(endingSignals[i], nullptr, &previous_[i]) != 0 || previous_[i].sa_handler == SIG_IGN)
                continue;
            armed_[i] = ::sigaction(endingSignals[i], &action, nullptr) == 0;
        }
    }

    std::optional<std::string> path_;
    struct sigaction previous_[std::size(endingSignals)] = {};
    bool armed_[std::size(endingSignals)] = {};
};

// Zeros in chunks, then flushed to disk; the file is closed whatever failed.
void writeTestFile(const std::string& file, const FreshnessPlan& plan) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return;
    const std::vector<char> zeros(plan.chunkBytes, 0);
    for (int i = 0; i < plan.chunks; ++i)
        if (!writeAll(fd, std::string_view(zeros.data(), zeros.size()))) break;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

FreshnessResult runFreshnessTest(const FreshnessPlan& plan) {
    PrivateFolder folder(plan.tempFolder);
    const std::string measured = folder.path() ? *folder.path() : plan.tempFolder;

    FreshnessResult r;
    r.before = freeBytes(measured);
    const auto start = std::chrono::steady_clock::now();
    if (folder.path() && r.before >= plan.minimumFree) writeTestFile(folder.file(), plan);
    r.after = freeBytes(measured);
    r.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (folder.path()) ::unlink(folder.file().c_str());
    r.afterDelete = freeBytes(measured);
    return r;
}

#include "diagnostics/selftest_freshness.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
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

// The temporary folder is shared with every user: a fixed name there could be
// somebody else's symbolic link. The test works in a folder only we can enter,
// which is removed with its file on every way out.
class PrivateFolder {
public:
    explicit PrivateFolder(const std::string& parent) {
        std::string pattern = parent + "/pelorin-selftest.XXXXXX";
        if (::mkdtemp(pattern.data())) path_ = std::move(pattern);
    }
    ~PrivateFolder() {
        if (!path_) return;
        ::unlink(file().c_str());
        ::rmdir(path_->c_str());
    }
    PrivateFolder(const PrivateFolder&) = delete;
    PrivateFolder& operator=(const PrivateFolder&) = delete;

    const std::optional<std::string>& path() const { return path_; }
    std::string file() const { return *path_ + "/pelorin-selftest.bin"; }

private:
    std::optional<std::string> path_;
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

#include "platform/runtime/json_file.h"

#include <QFile>
#include <QSaveFile>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>

namespace JsonFile {
namespace {

// 2001-01-01 00:00:00 UTC in Unix seconds.
constexpr double referenceEpoch = 978307200.0;
// About ±3000 years around the reference: beyond it the clock's range is at risk.
constexpr double plausibleSeconds = 1.0e11;

bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link refuses an existing target just the same.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

}  // namespace

std::optional<QByteArray> read(const std::string& path) {
    struct stat st;
    if (::stat(path.c_str(), &st) != 0) {
        if (errno != ENOENT && errno != ENOTDIR) setAside(path);
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    if (st.st_size > maxBytes) {
        setAside(path);
        return std::nullopt;
    }
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        setAside(path);
        return std::nullopt;
    }
    QByteArray bytes;
    char buf[65536];
    bool failed = false;
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            failed = true;
            break;
        }
        if (n == 0) break;
        bytes.append(buf, n);
        // The file may have grown since stat.
        if (bytes.size() > maxBytes) {
            failed = true;
            break;
        }
    }
    ::close(fd);
    if (failed) {
        setAside(path);
        return std::nullopt;
    }
    return bytes;
}

bool setAside(const std::string& path) {
    return renameNoReplace(path, path + ".corrupt");
}

bool write(const std::string& path, const QByteArray& bytes) {
    QSaveFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    if (!file.open(QIODevice::WriteOnly)) return false;
    // Histories are the user's own: nobody else reads them.
    ::fchmod(file.handle(), 0600);
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

double referenceSeconds(Clock::WallTime t) {
    using namespace std::chrono;
    return duration<double>(t.time_since_epoch()).count() - referenceEpoch;
}

std::optional<Clock::WallTime> fromReferenceSeconds(double seconds) {
    using namespace std::chrono;
    if (!std::isfinite(seconds) || std::fabs(seconds) > plausibleSeconds) return std::nullopt;
    return Clock::WallTime(duration_cast<Clock::WallTime::duration>(duration<double>(seconds + referenceEpoch)));
}

}  // namespace JsonFile

/*
 * Writes go through a retry loop, and a file is replaced by filling a temporary sibling and
 * renaming it over the target, so a reader opening the path finds either the old content or the
 * new.
 */
#include "platform/runtime/fd_io.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR) continue;
        // A zero return sets no errno; without this, replaceFile could return 0, its success
        // value.
        if (n == 0) errno = ENOSPC;
        if (n <= 0) return false;
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

int replaceFile(const std::string& path, std::string_view bytes, unsigned mode) {
    std::string name = path + ".new-XXXXXX";
    std::vector<char> buffer(name.begin(), name.end());
    buffer.push_back('\0');
    const int fd = ::mkostemp(buffer.data(), O_CLOEXEC);
    if (fd < 0) return errno;
    name.assign(buffer.data());
    // Takes errno by value, before close and unlink can overwrite it.
    auto fail = [&](int error) {
        ::close(fd);
        ::unlink(name.c_str());
        return error;
    };
    if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return fail(errno);
    if (!writeAll(fd, bytes)) return fail(errno);
    // A file system may only report a lost write here (delayed allocation, NFS).
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS) return fail(errno);
    // The descriptor is given up even when close fails, so this path avoids fail(), which would
    // close it again.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(name.c_str());
        return error;
    }
    if (::rename(name.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(name.c_str());
        return error;
    }
    return 0;
}

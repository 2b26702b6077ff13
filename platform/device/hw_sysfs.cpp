/*
 * Maps a path as the program names it to the real file behind it, and writes an attribute only
 * once that real path has passed a check. Both the file and SysRoot's prefix are compared in
 * resolved form; writeAttribute puts the prefix back before it opens the file.
 */
#include "platform/device/hw_sysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "platform/runtime/fd_io.h"
#include "platform/system/sysroot.h"

namespace hwsys {
namespace {

std::optional<std::string> resolve(const std::string& full) {
    char buf[PATH_MAX];
    if (!::realpath(full.c_str(), buf)) return std::nullopt;
    return std::string(buf);
}

// Resolved as well, because a symlink inside the prefix would otherwise never match the output of
// realpath.
std::string resolvedPrefix() {
    if (SysRoot::prefix().empty()) return "";
    return resolve(SysRoot::prefix()).value_or(SysRoot::prefix());
}

}  // namespace

std::optional<std::string> realPath(const std::string& absolute) {
    auto r = resolve(SysRoot::path(absolute));
    if (!r) return std::nullopt;
    const std::string prefix = resolvedPrefix();
    if (r->compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return r->substr(prefix.size());
}

bool writeAttribute(const std::string& absolute, const std::string& text) {
    auto real = realPath(absolute);
    // Entries under /sys/class are usually symlinks into /sys/devices, so the test has to look at
    // the target.
    if (!real || real->rfind("/sys/devices/", 0) != 0) return false;
    const std::string full = resolvedPrefix() + *real;
    // An attribute with no write bit has no store: the kernel refuses it even to root.
    struct stat st;
    if (::stat(full.c_str(), &st) != 0 || (st.st_mode & 0222) == 0) return false;
    int fd = ::open(full.c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bool ok = writeAll(fd, text + "\n");
    return ::close(fd) == 0 && ok;
}

// "/sys/a b" becomes "_sys_a_b".
std::string fileNameOf(const std::string& path) {
    std::string out;
    for (char c : path) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        out.push_back(keep ? c : '_');
    }
    return out;
}

}  // namespace hwsys

#include "platform/device/hw_sysfs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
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

std::string resolvedPrefix() {
    if (SysRoot::prefix().empty()) return "";
    return resolve(SysRoot::prefix()).value_or(SysRoot::prefix());
}

// The folder of saved originals, opened without following links; none unless it
// is a folder that only its owner (us, or root for a reader) can change.
int openSavedDir(bool forWriting) {
    const std::string dir = SysRoot::path("/run/pelorin");
    bool created = false;
    if (forWriting) {
        if (!SysRoot::prefix().empty()) ::mkdir(SysRoot::path("/run").c_str(), 0755);
        created = ::mkdir(dir.c_str(), 0711) == 0;
    }
    int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    const bool trusted = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 022) == 0 &&
                         (st.st_uid == ::geteuid() || (!forWriting && st.st_uid == 0));
    if (!trusted) {
        ::close(fd);
        return -1;
    }
    // The caller of a setuid run chooses its umask: set the mode it may have narrowed.
    if (created && (st.st_mode & 07777) != 0711) ::fchmod(fd, 0711);
    return fd;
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
    if (!real || real->rfind("/sys/devices/", 0) != 0) return false;
    int fd = ::open((resolvedPrefix() + *real).c_str(), O_WRONLY | O_TRUNC | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    bool ok = writeAll(fd, text + "\n");
    return ::close(fd) == 0 && ok;
}

std::string fileNameOf(const std::string& path) {
    std::string out;
    for (char c : path) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
        out.push_back(keep ? c : '_');
    }
    return out;
}

namespace saved {

bool exists(const std::string& name) {
    struct stat st;
    return ::lstat((SysRoot::path("/run/pelorin/") + name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::optional<std::string> read(const std::string& name) {
    int dir = openSavedDir(false);
    if (dir < 0) return std::nullopt;
    int fd = ::openat(dir, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    ::close(dir);
    if (fd < 0) return std::nullopt;
    char buf[256];
    ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n < 0) return std::nullopt;
    std::string s(buf, size_t(n));
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

bool write(const std::string& name, const std::string& value) {
    int dir = openSavedDir(true);
    if (dir < 0) return false;
    // Written aside and renamed into place: a run stopped halfway (the caller may
    // kill it, or limit its file size) leaves no empty save that would stand for
    // the original.
    const std::string part = "." + std::to_string(::getpid());
    int fd = ::openat(dir, part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0 && writeAll(fd, value + "\n");
    if (fd >= 0) ok = ::close(fd) == 0 && ok;
    ok = ok && ::renameat(dir, part.c_str(), dir, name.c_str()) == 0;
    if (!ok) ::unlinkat(dir, part.c_str(), 0);
    ::close(dir);
    return ok;
}

bool remove(const std::string& name) {
    int dir = openSavedDir(false);
    if (dir < 0) return false;
    bool ok = ::unlinkat(dir, name.c_str(), 0) == 0 || errno == ENOENT;
    ::close(dir);
    return ok;
}

}  // namespace saved
}  // namespace hwsys

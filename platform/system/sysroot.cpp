/*
 * Maps absolute /proc and /sys paths under a switchable prefix and reads files, folders and links
 * there. Path lookups go through path(), which takes the prefix in force at that moment. Prefix
 * strings are added and never freed, so prefix() can hand out a reference without a lock, and
 * generation() tells holders of open files that the prefix was switched.
 */
#include "platform/system/sysroot.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <deque>
#include <mutex>

namespace SysRoot {
namespace {

// Paths are appended with their own leading '/', so "/tmp/tree/" becomes "/tmp/tree", and "/"
// becomes "", the real system.
std::string trimmedPrefix(std::string p) {
    while (!p.empty() && p.back() == '/') p.pop_back();
    return p;
}

// Every prefix ever in force, kept for the life of the process (never destroyed, not
// even at exit): a reader on another thread, such as a background query still running
// at exit or while a test switches the prefix, always holds a valid string.
const std::string* keepPrefix(std::string p) {
    static std::mutex mutex;
    // A deque does not move its elements when it grows at the end, so pointers handed out earlier
    // stay valid.
    static auto* kept = new std::deque<std::string>;
    std::lock_guard lock(mutex);
    return &kept->emplace_back(trimmedPrefix(std::move(p)));
}

std::atomic<const std::string*>& currentPrefix() {
    // The environment is read once, at first use; later changes to the variable have no effect.
    static std::atomic<const std::string*> current{[] {
        const char* v = secure_getenv("PELORIN_SYSROOT");
        return keepPrefix(v ? v : "");
    }()};
    return current;
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

std::atomic<uint64_t>& generationStorage() {
    static std::atomic<uint64_t> g{0};
    return g;
}

}  // namespace

const std::string& prefix() { return *currentPrefix().load(std::memory_order_acquire); }

void setPrefixForTesting(std::string p) {
    currentPrefix().store(keepPrefix(std::move(p)), std::memory_order_release);
    ++generationStorage();
}

uint64_t generation() { return generationStorage().load(std::memory_order_relaxed); }

std::string path(std::string_view absolute) {
    std::string out = prefix();
    out.append(absolute);
    return out;
}

std::optional<std::string> readFile(std::string_view absolute, size_t limit) {
    const std::string p = path(absolute);
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::string out;
    char buf[8192];
    while (out.size() < limit) {
        // A read may return less than asked, so the loop goes on until 0 or the limit. With a
        // limit of 10000 the second read asks for at most 1808 bytes after a full 8192. A longer
        // file is cut, not refused.
        ssize_t n = ::read(fd, buf, std::min(sizeof buf, limit - out.size()));
        if (n < 0) {
            if (errno == EINTR) continue;
            ::close(fd);
            // An error midway drops what was read so far, so callers don't take a part for the
            // whole.
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

std::optional<std::string> readLine(std::string_view absolute) {
    auto s = readFile(absolute, 64 * 1024);
    if (!s) return std::nullopt;
    std::string_view v = *s;
    // An empty file gives an empty string, not none.
    if (auto nl = v.find('\n'); nl != std::string_view::npos) v = v.substr(0, nl);
    return std::string(trim(v));
}

std::optional<int64_t> readInt(std::string_view absolute, int base) {
    auto line = readLine(absolute);
    if (!line) return std::nullopt;
    return parseInt(*line, base);
}

std::optional<int64_t> parseInt(std::string_view v, int base) {
    bool negative = false;
    if (!v.empty() && v.front() == '-') {
        negative = true;
        v.remove_prefix(1);
    }
    // The sign is already gone, so "-0x1F" with base 16 gives -31. With base 0, "010" is decimal
    // 10, not octal.
    if ((base == 0 || base == 16) && v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        v.remove_prefix(2);
        base = 16;
    }
    if (base == 0) base = 10;
    uint64_t value = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), value, base);
    if (ec != std::errc() || ptr != v.data() + v.size() || v.empty()) return std::nullopt;
    // Keeps the negation below in range; it also refuses INT64_MIN, whose magnitude is one above
    // INT64_MAX.
    if (value > static_cast<uint64_t>(INT64_MAX)) return std::nullopt;
    return negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
}

std::vector<std::string> listDir(std::string_view absolute) {
    std::vector<std::string> names;
    const std::string p = path(absolute);
    DIR* d = ::opendir(p.c_str());
    // A folder that cannot be opened looks the same to the caller as an empty one.
    if (!d) return names;
    while (dirent* e = ::readdir(d)) {
        std::string_view n = e->d_name;
        if (n == "." || n == "..") continue;
        names.emplace_back(n);
    }
    ::closedir(d);
    // Byte order, not numeric: "card10" comes before "card2".
    std::sort(names.begin(), names.end());
    return names;
}

bool exists(std::string_view absolute) {
    struct stat st;
    // stat follows links, so a dangling link counts as absent.
    return ::stat(path(absolute).c_str(), &st) == 0;
}

std::optional<std::string> readLink(std::string_view absolute) {
    char buf[4096];
    ssize_t n = ::readlink(path(absolute).c_str(), buf, sizeof buf - 1);
    if (n < 0) return std::nullopt;
    // readlink writes no terminating zero, so the length has to come from `n`.
    return std::string(buf, static_cast<size_t>(n));
}

}  // namespace SysRoot

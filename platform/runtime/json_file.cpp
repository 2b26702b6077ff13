#include "platform/runtime/json_file.h"


#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/runtime/fd_io.h"

namespace JsonFile {
namespace {

// 2001-01-01 00:00:00 UTC in Unix seconds.
constexpr double referenceEpoch = 978307200.0;
// How far ahead of now a stored date may be (a clock set back meanwhile).
constexpr double futureSlackSeconds = 86400.0;

bool renameNoReplace(const std::string& from, const std::string& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
    // File systems without the flag: a hard link refuses an existing target just the same.
    if (::link(from.c_str(), to.c_str()) != 0) return false;
    ::unlink(from.c_str());
    return true;
}

// Path bytes for a log line: control bytes and the backslash escaped.
std::string printable(const std::string& path) {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : path) {
        if (c < 0x20 || c == 0x7f || c == '\\') {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

void logLine(const std::string& text) { std::fprintf(stderr, "pelorin: %s\n", text.c_str()); }

std::string copyName(const std::string& path, int index) {
    return path + ".corrupt" + (index == 0 ? std::string() : "." + std::to_string(index));
}

bool exists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Sets the file aside; a file that stays in place must not be overwritten.
Contents unusable(const std::string& path) { return Contents{std::nullopt, setAside(path)}; }

}  // namespace

Contents read(const std::string& path) {
    // Not through a link, and never waiting on a pipe or device put in its place.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return unusable(path);
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        ::close(fd);
        return unusable(path);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        logLine(printable(path) + " is a folder; the history is kept in memory only");
        return Contents{std::nullopt, false};
    }
    if (!S_ISREG(st.st_mode) || st.st_size > maxBytes) {
        ::close(fd);
        return unusable(path);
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
    if (failed) return unusable(path);
    return Contents{std::move(bytes), true};
}

bool setAside(const std::string& path) {
    std::vector<int> kept;
    for (int i = 0; i < keptCopies; ++i)
        if (exists(copyName(path, i))) kept.push_back(i);
    auto failed = [&](const char* step) {
        logLine(printable(path) + " cannot be used and " + step + " (" + std::strerror(errno) +
                "); the history is kept in memory only");
        return false;
    };
    if (kept.size() == keptCopies) {
        if (::unlink(copyName(path, kept.front()).c_str()) != 0) return failed("the oldest copy could not be removed");
        kept.erase(kept.begin());
    }
    // Close the gaps, so the new copy is the newest name.
    for (size_t slot = 0; slot < kept.size(); ++slot) {
        const int from = kept[slot];
        if (from != static_cast<int>(slot) && !renameNoReplace(copyName(path, from), copyName(path, int(slot))))
            return failed("the copies could not be renamed");
    }
    const std::string copy = copyName(path, static_cast<int>(kept.size()));
    if (!renameNoReplace(path, copy)) return failed("could not be set aside");
    logLine(printable(path) + " cannot be used; kept as " + printable(copy));
    return true;
}

bool write(const std::string& path, const QByteArray& bytes) {
    // Histories are the user's own: nobody else reads them.
    const int error = replaceFile(path, std::string_view(bytes.constData(), size_t(bytes.size())), 0600);
    if (error == 0) return true;
    logLine(printable(path) + " could not be saved (" + std::strerror(error) + "); the file from before is kept");
    return false;
}

double referenceSeconds(Clock::WallTime t) {
    using namespace std::chrono;
    return duration<double>(t.time_since_epoch()).count() - referenceEpoch;
}

std::optional<Clock::WallTime> fromReferenceSeconds(double seconds, Clock::WallTime now) {
    using namespace std::chrono;
    if (!std::isfinite(seconds) || seconds < 0 || seconds > referenceSeconds(now) + futureSlackSeconds)
        return std::nullopt;
    return Clock::WallTime(duration_cast<Clock::WallTime::duration>(duration<double>(seconds + referenceEpoch)));
}

}  // namespace JsonFile

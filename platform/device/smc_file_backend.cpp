/*
 * Answers key calls from a table file that several processes share. A call takes the sibling lock,
 * lets reload() refresh the cached table if the file's stamp has changed, and then looks the key
 * up in that cache. A write does so under the exclusive lock, changes the cached entry and has
 * store() replace the file; the lock must span all three steps, or two writers could undo each
 * other's change. In a Reply, `kernel` carries calls that fail outright and `result` carries
 * refusals of a single key.
 */
#include "platform/device/smc_file_backend.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/device/smcdev.h"
#include "platform/runtime/fd_io.h"

namespace smcdev {
namespace {

const uint32_t kKeyCountKey = smcFourCC("#KEY");

std::string directoryOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// The limit is tested after each append, so `out` can pass it by at most one buffer before the
// read is given up.
bool readAll(int fd, std::string& out) {
    char buf[8192];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buf, size_t(n));
        if (out.size() > kMaxTableBytes) return false;
    }
}

}  // namespace

// Holds the sibling lock for one call; without a lock file (a read-only folder)
// the atomic replacement still keeps readers consistent.
class FileBackend::Lock {
public:
    // A negative descriptor makes the whole object a no-op. Only an interrupted wait is retried.
    Lock(int fd, bool exclusive) : fd_(fd) {
        if (fd_ < 0) return;
        while (::flock(fd_, exclusive ? LOCK_EX : LOCK_SH) != 0 && errno == EINTR) {
        }
    }
    // Unlocks without closing: the descriptor belongs to the FileBackend, which uses it again for
    // the next call.
    ~Lock() {
        if (fd_ >= 0) ::flock(fd_, LOCK_UN);
    }
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

private:
    int fd_;
};

std::unique_ptr<FileBackend> FileBackend::open(const std::string& path) {
    if (path.empty()) return nullptr;
    std::unique_ptr<FileBackend> b(new FileBackend(path));
    // The folder counts too, because store() creates a new file beside the table and renames it
    // into place.
    b->writable_ = ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0 &&
                   ::faccessat(AT_FDCWD, directoryOf(path).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
    const std::string lockPath = path + ".lock";
    if (b->writable_) b->lockFd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    // A shared or exclusive flock also works on a read-only descriptor, so a reader can join in
    // with a lock file it may not write.
    if (b->lockFd_ < 0) b->lockFd_ = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    Lock lock(b->lockFd_, false);
    if (!b->reload()) return nullptr;
    return b;
}

FileBackend::~FileBackend() {
    if (lockFd_ >= 0) ::close(lockFd_);
}

bool FileBackend::reload() {
    int fd = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    // Checking the open descriptor, not the path, ties the stamp to the very file that is read
    // below, even if a rename happens in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    Stamp now{st.st_dev, st.st_ino, st.st_size, (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec};
    // An inode of 0 is the empty stamp, which must never pass for a match: it means there is no
    // table to reuse.
    if (now == stamp_ && stamp_.ino != 0) {
        ::close(fd);
        return true;
    }
    std::string text;
    bool ok = readAll(fd, text);
    ::close(fd);
    if (!ok) return false;
    // Parsed aside first, so a broken file replaces neither the cached table nor its stamp.
    auto table = parseKeyTable(text);
    if (!table) return false;
    table_ = std::move(*table);
    stamp_ = now;
    return true;
}

bool FileBackend::store() {
    // The new file sits in the same folder because rename cannot cross file systems.
    std::string tmpl = path_ + ".XXXXXX";
    int fd = ::mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    // mkostemp creates the file for its owner only, so the old mode is copied to keep other users'
    // access. The fsync comes before the rename, so that the name does not point at data not yet
    // written out.
    bool ok = ::stat(path_.c_str(), &st) == 0 && ::fchmod(fd, st.st_mode & 07777) == 0 &&
              writeAll(fd, formatKeyTable(table_)) && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(tmpl.c_str(), path_.c_str()) == 0;
    if (!ok) {
        ::unlink(tmpl.c_str());
        stamp_ = {};  // reread on the next call: the cached table may no longer match
        return false;
    }
    // The next reload sees the new file's stamp and rereads it once; cheap and simple.
    return true;
}

Reply FileBackend::keyInfo(uint32_t key, uint32_t& size, uint32_t& type) {
    Lock lock(lockFd_, false);
    if (!reload()) return {kError, 0};
    const KeyEntry* e = table_.find(key);
    // An entry for the count key in the table wins; only without one is the count made up here,
    // and in read() likewise.
    if (!e && key == kKeyCountKey) {
        size = 4;
        type = smcFourCC("ui32");
        return {};
    }
    if (!e) return {kSuccess, kResultKeyNotFound};
    if (e->callFails) return {kError, 0};
    size = e->declaredSize;
    type = e->type;
    return {};
}

Reply FileBackend::read(uint32_t key, uint32_t size, uint8_t* bytes) {
    Lock lock(lockFd_, false);
    if (!reload()) return {kError, 0};
    const KeyEntry* e = table_.find(key);
    if (!e && key == kKeyCountKey) {
        if (size != 4) return {kSuccess, kResultKeySizeMismatch};
        uint32_t n = uint32_t(table_.keys.size());
        std::memset(bytes, 0, 32);
        // Most significant byte first: 258 keys give 0, 0, 1, 2.
        bytes[0] = uint8_t(n >> 24);
        bytes[1] = uint8_t(n >> 16);
        bytes[2] = uint8_t(n >> 8);
        bytes[3] = uint8_t(n);
        return {};
    }
    if (!e) return {kSuccess, kResultKeyNotFound};
    if (e->callFails) return {kError, 0};
    if (e->readRefused) return {kSuccess, kResultNotReadable};
    if (size != e->declaredSize || size > 32) return {kSuccess, kResultKeySizeMismatch};
    // Clearing all 32 bytes leaves zeros behind a shorter value.
    std::memset(bytes, 0, 32);
    std::memcpy(bytes, e->bytes.data(), e->bytes.size());
    return {};
}

Reply FileBackend::write(uint32_t key, uint32_t size, const uint8_t* bytes) {
    if (!writable_) return {kNotPrivileged, 0};
    Lock lock(lockFd_, true);
    if (!reload()) return {kError, 0};
    KeyEntry* e = table_.find(key);
    if (!e && key == kKeyCountKey) return {kSuccess, kResultNotWritable};
    if (!e) return {kSuccess, kResultKeyNotFound};
    if (e->callFails) return {kError, 0};
    if (e->writeRefused) return {kSuccess, kResultNotWritable};
    if (size != e->declaredSize || size > 32) return {kSuccess, kResultKeySizeMismatch};
    // The entry asks for a write that reports success and changes nothing.
    if (e->writeIgnored) return {};
    e->bytes.assign(bytes, bytes + size);
    if (!store()) return {kError, 0};
    return {};
}

Reply FileBackend::keyAtIndex(uint32_t index, uint32_t& key) {
    Lock lock(lockFd_, false);
    if (!reload()) return {kError, 0};
    // Indexes follow the table's order from 0; a count key that is not in the table is not listed.
    if (index >= table_.keys.size()) return {kSuccess, kResultIndexRange};
    key = table_.keys[index].key;
    return {};
}

}  // namespace smcdev

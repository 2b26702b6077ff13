// Listing one folder: getdents64 into a reused buffer, then one statx per entry
// relative to the open folder, asking only for the fields the walk uses.
#include "space/space_scanner.h"

#include "core/l10n.h"
#include "platform/storage/mounts.h"
#include "platform/runtime/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct LinuxDirent64 {
    uint64_t d_ino;
    int64_t d_off;
    unsigned short d_reclen;
    unsigned char d_type;
    char d_name[];
};

constexpr size_t listBufferBytes = 65536;
// A folder's size in bytes bounds the bytes of its names, and a tenth of it their number
// (a directory entry takes at least its name and a few bytes more); reserved, not touched.
constexpr size_t minEntryBytes = 10;
constexpr uint64_t maxReservedBytes = uint64_t(64) << 20;
// Scratch larger than this many entries is given back after the folder, not kept per thread.
constexpr size_t scratchKeepEntries = 8192;
constexpr unsigned statxMask =
    STATX_TYPE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_BTIME;

// Set once statx has been refused (ENOSYS, or a seccomp filter): every later folder uses the fallback.
std::atomic<bool> g_statxRefused{false};

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }

private:
    int fd_;
};

int openFolder(const std::string& path) {
    return ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC);
}

std::optional<uint64_t> deviceOfOpenFolder(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return std::nullopt;
    return uint64_t(st.st_dev);
}

bool isDotOrDotDot(const char* n) { return n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)); }

// Names are stored NUL-terminated (statx needs them so); views are made once the storage is final.
struct RawEntry {
    size_t offset;
    size_t length;
    unsigned char type;
};

}  // namespace

std::optional<uint64_t> fileSystemAllocatedBytes(const std::string& path) {
    struct statvfs s;
    if (::statvfs(path.c_str(), &s) != 0 || s.f_blocks < s.f_bfree) return std::nullopt;
    return uint64_t(s.f_blocks - s.f_bfree) * uint64_t(s.f_frsize);
}

std::optional<SpaceScanner::Listing> SpaceScanner::listBulk(const std::string& path) const {
    if (useReaddirListing || g_statxRefused.load(std::memory_order_relaxed)) return listReaddir(path);
    Fd fd(openFolder(path));
    if (fd.get() < 0) return std::nullopt;
    Listing out;
    if (!listInto(fd.get(), path, out)) return std::nullopt;
    return out;
}

bool SpaceScanner::listInto(int dirFd, const std::string& path, Listing& out, bool foldersByType) const {
    out.entries.clear();
    out.names.clear();
    out.dev = 0;
    if (useReaddirListing || g_statxRefused.load(std::memory_order_relaxed)) return listReaddirInto(path, out);
    // Scratch of this thread, kept between folders; the listing is not reentered on a thread.
    // Not filled in advance: a page of it is only backed once a listing reaches it.
    thread_local std::unique_ptr<char[]> buffer(new char[listBufferBytes]);
    thread_local std::vector<RawEntry> raw;
    raw.clear();
    struct statx own;
    if (foldersByType) {
        // One status call on the open folder instead of one per subfolder by name; its size
        // bounds what its listing takes, so that a large folder's lists grow once.
        if (::statx(dirFd, "", AT_EMPTY_PATH | AT_STATX_DONT_SYNC, STATX_TYPE | STATX_SIZE, &own) == 0) {
            out.dev = makedev(own.stx_dev_major, own.stx_dev_minor);
            if ((own.stx_mask & STATX_SIZE) && own.stx_size > listBufferBytes) {
                const size_t bytes = size_t(std::min<uint64_t>(own.stx_size, maxReservedBytes));
                out.names.reserve(bytes);
                raw.reserve(bytes / minEntryBytes);
            }
        } else {
            foldersByType = false;
        }
    }
    bool failed = false;
    for (;;) {
        long n = ::syscall(SYS_getdents64, dirFd, buffer.get(), listBufferBytes);
        if (n == 0) break;
        if (n < 0) {
            failed = true;
            break;
        }
        // The names of this batch take at most its bytes: room for them at once, trimmed after.
        size_t at = out.names.size();
        out.names.resize(at + size_t(n));
        for (long off = 0; off < n;) {
            auto* d = reinterpret_cast<LinuxDirent64*>(buffer.get() + off);
            off += d->d_reclen;
            if (isDotOrDotDot(d->d_name)) continue;
            size_t len = std::strlen(d->d_name);
            if (len == 0) continue;
            raw.push_back({at, len, d->d_type});
            std::memcpy(out.names.data() + at, d->d_name, len + 1);
            at += len + 1;
        }
        out.names.resize(at);
    }
    if (failed && raw.empty()) {
        out.dev = 0;
        return listReaddirInto(path, out);
    }

    out.entries.reserve(raw.size());
    std::optional<uint64_t> ownDev;
    if (out.dev) ownDev = out.dev;
    for (const RawEntry& r : raw) {
        Entry e;
        const char* name = out.names.data() + r.offset;
        e.name = std::string_view(name, r.length);
        // In a folder that cannot be searched a subfolder is known by its type alone either
        // way, and counts as unreadable once the walk fails to open it.
        if (foldersByType && r.type == DT_DIR) {
            e.isDir = true;
            e.dev = out.dev;
            e.hasStatus = false;
            out.entries.push_back(e);
            continue;
        }
        // Links and special files are ignored by every caller: no status needed.
        if (r.type != DT_DIR && r.type != DT_REG && r.type != DT_UNKNOWN) {
            out.entries.push_back(e);
            continue;
        }
        struct statx sx;
        if (::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC, statxMask, &sx) != 0) {
            if (errno == ENOSYS || errno == EPERM) {
                g_statxRefused.store(true, std::memory_order_relaxed);
                out.entries.clear();
                out.names.clear();
                return listReaddirInto(path, out);
            }
            if (errno == EACCES && r.type == DT_DIR) {
                // Readable but not searchable: a subfolder is known by its type alone, and
                // counts as unreadable once the walk fails to open it.
                if (!ownDev) ownDev = deviceOfOpenFolder(dirFd);
                e.isDir = true;
                e.dev = ownDev.value_or(0);
                e.hasStatus = false;
                out.entries.push_back(e);
            }
            continue;  // vanished meanwhile, or the folder cannot be searched
        }
        if (sx.stx_mask & STATX_TYPE) {
            e.isDir = S_ISDIR(sx.stx_mode);
            e.isFile = S_ISREG(sx.stx_mode);
        }
        e.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
        // Bytes on disk: the allocated blocks wherever the file system reports them, also
        // when there are none (a sparse file frees nothing when it goes).
        e.size = (sx.stx_mask & STATX_BLOCKS) ? sx.stx_blocks * 512 : sx.stx_size;
        e.length = (sx.stx_mask & STATX_SIZE) ? sx.stx_size : e.size;
        e.nlink = (sx.stx_mask & STATX_NLINK) ? sx.stx_nlink : 1;
        e.ino = (sx.stx_mask & STATX_INO) ? sx.stx_ino : 0;
        e.mtime = (sx.stx_mask & STATX_MTIME) ? sx.stx_mtime.tv_sec : 0;
        e.birth = birthTime(sx, e.mtime);
        out.entries.push_back(e);
    }
    if (raw.capacity() > scratchKeepEntries) std::vector<RawEntry>().swap(raw);
    return true;
}

int64_t SpaceScanner::birthTime(const struct statx& sx, int64_t mtime) {
    // ext4 inodes made without room for a creation time report exactly 0.
    const bool known = (sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0);
    return known ? sx.stx_btime.tv_sec : mtime;
}

bool SpaceScanner::statusOf(int folderFd, Entry& e) const {
    if (e.hasStatus) return true;
    // The name is NUL-terminated in the listing's storage.
    struct statx sx;
    if (::statx(folderFd, e.name.data(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_DONT_SYNC,
                STATX_TYPE | STATX_MTIME | STATX_BTIME, &sx) != 0)
        return false;
    e.isDir = (sx.stx_mask & STATX_TYPE) && S_ISDIR(sx.stx_mode);
    e.dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    e.mtime = (sx.stx_mask & STATX_MTIME) ? sx.stx_mtime.tv_sec : 0;
    e.birth = birthTime(sx, e.mtime);
    e.hasStatus = true;
    return true;
}

void SpaceScanner::prepareWalk(const std::vector<std::string>& roots) {
    mountPoints_.clear();
    auto table = readMountTable();
    foldersByType_ = table.has_value();
    if (!table) return;
    for (const std::string& root : roots) {
        char* real = ::realpath(root.c_str(), nullptr);
        if (!real) continue;
        const std::string base = real;
        std::free(real);
        // A mount point below the root, spelled with the root as given (it may be relative).
        for (const MountRecord& m : *table) {
            const std::string& mp = m.mountPath;
            if (base == "/" ? mp.size() > 1 && mp[0] == '/'
                            : mp.size() > base.size() + 1 && mp.compare(0, base.size(), base) == 0 && mp[base.size()] == '/')
                mountPoints_.insert((root == "/" ? std::string() : root) + mp.substr(base == "/" ? 0 : base.size()));
        }
    }
}

std::optional<SpaceScanner::Listing> SpaceScanner::listReaddir(const std::string& path) const {
    Listing out;
    if (!listReaddirInto(path, out)) return std::nullopt;
    return out;
}

bool SpaceScanner::listReaddirInto(const std::string& path, Listing& out) const {
    Fd fd(openFolder(path));
    if (fd.get() < 0) return false;
    DIR* dir = ::fdopendir(fd.get());
    if (!dir) return false;
    fd.release();  // the stream owns it now
    int dfd = ::dirfd(dir);

    struct Item {
        size_t offset, length;
        struct stat st;
        bool byType;  // a subfolder of a folder that cannot be searched
    };
    std::vector<Item> items;
    std::optional<uint64_t> ownDev;
    while (dirent* d = ::readdir(dir)) {
        if (isDotOrDotDot(d->d_name)) continue;
        Item it{};
        if (::fstatat(dfd, d->d_name, &it.st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != EACCES || d->d_type != DT_DIR) continue;
            if (!ownDev) ownDev = deviceOfOpenFolder(dfd);
            it.byType = true;
        }
        it.offset = out.names.size();
        it.length = std::strlen(d->d_name);
        if (it.length == 0) continue;
        out.names.insert(out.names.end(), d->d_name, d->d_name + it.length + 1);
        items.push_back(it);
    }
    ::closedir(dir);

    out.entries.reserve(items.size());
    for (const Item& it : items) {
        Entry e;
        e.name = std::string_view(out.names.data() + it.offset, it.length);
        if (it.byType) {
            e.isDir = true;
            e.dev = ownDev.value_or(0);
            e.hasStatus = false;
            out.entries.push_back(e);
            continue;
        }
        e.isDir = (it.st.st_mode & S_IFMT) == S_IFDIR;
        e.isFile = (it.st.st_mode & S_IFMT) == S_IFREG;
        e.dev = it.st.st_dev;
        e.size = it.st.st_blocks > 0 ? uint64_t(it.st.st_blocks) * 512 : 0;
        e.length = it.st.st_size > 0 ? uint64_t(it.st.st_size) : 0;
        e.nlink = uint32_t(it.st.st_nlink);
        e.ino = it.st.st_ino;
        e.mtime = it.st.st_mtim.tv_sec;
        e.birth = e.mtime;  // stat has no creation time
        out.entries.push_back(e);
    }
    return true;
}

uint64_t SpaceScanner::countedSize(const Entry& e) {
    if (e.nlink < 2) return e.size;
    InodeKey key{e.dev, e.ino};
    InodeShard& shard = inodes_[InodeHash()(key) % inodeShards];
    bool first;
    {
        std::lock_guard lock(shard.lock);
        first = shard.seen.insert(key).second;
    }
    return first ? e.size : 0;
}

void SpaceScanner::addProgress(int64_t files, uint64_t bytes) {
    if (files) files_.fetch_add(files, std::memory_order_relaxed);
    if (bytes) bytes_.fetch_add(bytes, std::memory_order_relaxed);
}

SpaceScanner::SpaceScanner() : SpaceScanner(linuxProfile(Paths::home())) {}
SpaceScanner::SpaceScanner(PathProfile profile)
    : profile_(std::move(profile)), othersFormat_(L10n::text("其他小檔案")) {}

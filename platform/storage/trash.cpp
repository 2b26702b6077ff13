/*
 * Moves a file or folder to a trash on its own file system by a rename, after writing a .trashinfo
 * that records where it came from. moveToTrash resolves and opens the item's folder, checks the
 * item, then tries the home trash and, failing that by device, the trash at the top of the mount.
 * Source carries the open folder, the entry name and the first statx result through these steps,
 * so the later lookups and the rename go through that descriptor instead of resolving the path
 * again. moveInto claims a name, compares the item with that first result and renames it.
 */
#include "platform/storage/trash.h"

#include "platform/runtime/fd_io.h"
#include "platform/runtime/paths.h"

#include <fcntl.h>
#include <linux/stat.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>
#include <utility>

namespace Trash {
namespace {

// Owns one file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    // The source is set to -1, so only one owner closes the descriptor.
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        if (this != &o) {
            if (fd_ >= 0) ::close(fd_);
            fd_ = o.fd_;
            o.fd_ = -1;
        }
        return *this;
    }
    int get() const { return fd_; }
    // Gives up ownership without closing, for a caller that needs the result of close itself.
    int release() { return std::exchange(fd_, -1); }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

Result failure(std::string why) {
    Result r;
    r.error = std::move(why);
    return r;
}

std::string errnoText(const char* what, int err) { return std::string(what) + ": " + std::strerror(err); }

// Resolves links in the whole path; empty on failure, when callers report the errno that realpath
// set.
std::string canonical(const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string out(real);
    std::free(real);
    return out;
}

// Opens a resolved folder path one component at a time, following no link: a folder
// that someone swapped for a link since the path was resolved fails the open instead
// of leading elsewhere.
int openResolvedFolder(const std::string& canonicalDir) {
    // For "/a/b" this opens "/", then "a" in it, then "b" in that. For "/" the loop does not run
    // and the root descriptor is returned.
    int fd = ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
    size_t pos = 1;
    while (fd >= 0 && pos < canonicalDir.size()) {
        size_t end = canonicalDir.find('/', pos);
        if (end == std::string::npos) end = canonicalDir.size();
        const std::string part = canonicalDir.substr(pos, end - pos);
        const int next = ::openat(fd, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // The caller reports errno from a failed openat, and close could overwrite it.
        const int err = errno;
        ::close(fd);
        errno = err;
        fd = next;
        pos = end + 1;
    }
    return fd;
}

std::string parentOf(const std::string& path) {
    auto slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0) return "/";
    return path.substr(0, slash);
}

std::string joinPath(const std::string& dir, const std::string& name) {
    return dir == "/" ? "/" + name : dir + "/" + name;
}

// a equals b or lies below it.
bool isUnder(const std::string& a, const std::string& b) {
    if (b == "/") return true;
    // The '/' test stops "/home/ab" from counting as below "/home/a".
    return a == b || (a.size() > b.size() && a.compare(0, b.size(), b) == 0 && a[b.size()] == '/');
}

bool lookup(int dirFd, const char* name, struct statx& st) {
    // Describes the entry itself: a final link is not followed and an automount point is not
    // triggered just by looking.
    return ::statx(dirFd, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_BASIC_STATS, &st) == 0;
}

bool sameItem(const struct statx& a, const struct statx& b) {
    // A freed inode number can be given to a new item, so the type is compared as well.
    return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor && a.stx_ino == b.stx_ino &&
           (a.stx_mode & S_IFMT) == (b.stx_mode & S_IFMT);
}

bool sameDevice(const struct statx& a, const struct statx& b) {
    return a.stx_dev_major == b.stx_dev_major && a.stx_dev_minor == b.stx_dev_minor;
}

bool isMountRoot(const std::string& dir, const struct statx& st) {
    // The kernel's own answer is used when the mask says that it gives one. Otherwise a device
    // number unlike the parent's marks a mount root, and a parent that cannot be read counts as
    // one too.
    if (st.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) return (st.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
    if (dir == "/") return true;
    struct statx up {};
    if (!lookup(AT_FDCWD, parentOf(dir).c_str(), up)) return true;
    return !sameDevice(st, up);
}

// Folders whose loss would break the system or the session; refused outright.
bool isProtected(const std::string& path, const std::string& home, const std::string& homeTrash) {
    static constexpr std::array<std::string_view, 22> system{
        "/",     "/bin",  "/boot", "/dev",  "/etc", "/home", "/lib",  "/lib32", "/lib64", "/libx32", "/media",
        "/mnt",  "/opt",  "/proc", "/root", "/run", "/sbin", "/srv",  "/sys",   "/tmp",   "/usr",    "/var"};
    // Whole paths only: "/etc" is refused here, while an item inside it passes this list.
    for (auto p : system) {
        if (path == p) return true;
    }
    // The home folder, its ancestors, and the trash itself.
    if (!home.empty() && isUnder(home, path)) return true;
    // The arguments run the other way from the home check: there the home folder must not lie
    // below the item, here the item must not lie below the trash. An empty homeTrash has to be
    // skipped, as isUnder would compare no characters, find '/' at index 0 and so refuse every
    // absolute path.
    return !homeTrash.empty() && isUnder(path, homeTrash);
}

// A trash folder that this user may write into: a real folder of ours, not a link.
bool usableTrashDir(const std::string& path) {
    struct stat st {};
    // Creates a missing folder, but not its parents. The second lstat inspects what is there after
    // mkdir, so a new folder passes the same type and owner test as an old one.
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT) return false;
        if (::mkdir(path.c_str(), 0700) != 0) return false;
        if (::lstat(path.c_str(), &st) != 0) return false;
    }
    return S_ISDIR(st.st_mode) && st.st_uid == ::getuid();
}

// $topdir/.Trash/<uid> when .Trash is a sticky real folder, else $topdir/.Trash-<uid>.
std::string topdirTrash(const std::string& topdir) {
    const std::string uid = std::to_string(::getuid());
    const std::string shared = joinPath(topdir, ".Trash");
    struct stat st {};
    // The sticky bit keeps users from removing or renaming each other's entries in the shared
    // folder. .Trash itself is never created here, only the user's folder in it. For uid 1000 on
    // /mnt/usb the candidates are /mnt/usb/.Trash/1000 and then /mnt/usb/.Trash-1000; the second
    // is also tried when the first turns out unusable.
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string own = shared + "/" + uid;
        if (usableTrashDir(own)) return own;
    }
    const std::string own = joinPath(topdir, ".Trash-" + uid);
    if (usableTrashDir(own)) return own;
    return {};
}

// The mount root of the file system that holds `dir` (a canonical folder path).
std::string topdirOf(std::string dir) {
    for (;;) {
        // Climbs a parent at a time: /mnt/usb/a, then /mnt/usb, where the mount root ends the
        // search. Empty when a folder on the way cannot be read.
        struct statx st {};
        if (!lookup(AT_FDCWD, dir.c_str(), st)) return {};
        if (isMountRoot(dir, st)) return dir;
        dir = parentOf(dir);
    }
}

std::string deletionDate() {
    std::time_t now = std::time(nullptr);
    std::tm local {};
    ::localtime_r(&now, &local);
    char buf[32];
    // Local time with no zone offset, as the trash layout wants it.
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S", &local);
    return buf;
}

// name, name.2, name.3 ... with the number before the extension; the stem is
// shortened so that "<name>.trashinfo" fits a file name.
std::string candidateName(const std::string& name, int n) {
    constexpr size_t maxBase = 200;
    std::string stem = name, ext;
    // A leading dot starts no extension, so ".profile" is all stem. An extension counts only up to
    // 16 bytes with its dot, which also keeps the subtraction below from wrapping.
    if (auto dot = name.rfind('.'); dot != std::string::npos && dot > 0 && name.size() - dot <= 16) {
        stem = name.substr(0, dot);
        ext = name.substr(dot);
    }
    // A 240-byte stem with ".jpg" is cut to 196, making 200 together. The number adds at most 5
    // bytes (".9999") and ".trashinfo" 10, so the longest name is 215 bytes, within the usual
    // limit of 255.
    if (stem.size() + ext.size() > maxBase) stem.resize(maxBase - ext.size());
    // "photo.jpg" with n = 2 becomes "photo.2.jpg".
    if (n > 1) stem += "." + std::to_string(n);
    return stem + ext;
}

struct Source {
    Fd parent;               // the item's folder
    std::string name;        // the item's entry in it
    std::string fullPath;    // canonical folder + name
    struct statx st {};
};

// otherDevice makes the caller try the next trash or word the error itself; failed comes with the
// reason already in the result.
enum class Outcome { moved, otherDevice, failed };

// One attempt at one trash folder: the .trashinfo first (O_EXCL picks a free
// name), then the rename that never replaces anything.
Outcome moveInto(const std::string& trashDir, const std::string& infoPathText, Source& src, Result& out) {
    const std::string filesDir = trashDir + "/files", infoDir = trashDir + "/info";
    // Creates files/ and info/ on first use; trashDir itself has to exist by now.
    if (!usableTrashDir(filesDir) || !usableTrashDir(infoDir)) {
        out.error = "cannot use the trash folder";
        return Outcome::failed;
    }
    // From here on names are created through these two descriptors, so they land in the folders
    // opened here even if the paths come to name others.
    Fd files(::open(filesDir.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    Fd info(::open(infoDir.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!files.valid() || !info.valid()) {
        out.error = errnoText("cannot open the trash folder", errno);
        return Outcome::failed;
    }
    const std::string content =
        "[Trash Info]\nPath=" + encodePath(infoPathText) + "\nDeletionDate=" + deletionDate() + "\n";

    // The same n serves both names, so an item and its .trashinfo stay a pair. A name taken in
    // either folder moves both on to the next number.
    for (int n = 1; n < 10000; ++n) {
        const std::string trashName = candidateName(src.name, n);
        const std::string infoName = trashName + ".trashinfo";
        Fd infoFd(::openat(info.get(), infoName.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFd.valid()) {
            if (errno == EEXIST) continue;
            out.error = errnoText("cannot write the trash information", errno);
            return Outcome::failed;
        }
        auto dropInfo = [&] { ::unlinkat(info.get(), infoName.c_str(), 0); };
        // Some file systems report a failed write only at close, so its result counts too.
        // release() comes first, or the destructor would close the same number again.
        if (!writeAll(infoFd.get(), content) || ::close(infoFd.release()) != 0) {
            // Saved first because unlinkat may change errno.
            int err = errno;
            dropInfo();
            out.error = errnoText("cannot write the trash information", err);
            return Outcome::failed;
        }
        // Checked again right before the move: still there, the same item, not a link.
        struct statx now {};
        if (!lookup(src.parent.get(), src.name.c_str(), now)) {
            int err = errno;
            dropInfo();
            out.error = err == ENOENT ? "no longer exists" : errnoText("cannot read", err);
            return Outcome::failed;
        }
        if (!sameItem(now, src.st)) {
            dropInfo();
            out.error = "changed before it could be moved";
            return Outcome::failed;
        }
        // A plain rename would overwrite a file of that name in files/. A folder moves with its
        // whole content in this one step.
        if (::renameat2(src.parent.get(), src.name.c_str(), files.get(), trashName.c_str(), RENAME_NOREPLACE) == 0) {
            out.trashedPath = filesDir + "/" + trashName;
            out.infoPath = infoDir + "/" + infoName;
            return Outcome::moved;
        }
        int err = errno;
        // Whatever the reason, no .trashinfo may stay behind without its item.
        dropInfo();
        if (err == EEXIST) continue;  // a stray entry in files/ without its info
        if (err == EXDEV) return Outcome::otherDevice;
        out.error = errnoText("cannot move", err);
        return Outcome::failed;
    }
    out.error = "no free name in the trash";
    return Outcome::failed;
}

}  // namespace

std::string encodePath(const std::string& path) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(path.size());
    for (unsigned char c : path) {
        bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    std::strchr("-_.!~*'()/", c) != nullptr;
        // strchr also finds the string's terminating NUL, so a zero byte would count as kept
        // without the second test. It becomes "%00"; a space becomes "%20".
        if (keep && c != 0) {
            out += char(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::optional<Identity> identify(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    // Permission bits are left out, so a chmod does not make the item look like another one.
    return Identity{uint64_t(st.st_dev), uint64_t(st.st_ino), uint32_t(st.st_mode & S_IFMT)};
}

Result moveToTrash(const std::string& path, const std::optional<Identity>& expected) {
    if (path.empty() || path[0] != '/') return failure("not an absolute path");
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    if (trimmed == "/") return failure("is a protected folder");

    Source src;
    // With trailing slashes gone the last component is never empty: "/a/b//" gives "b" here.
    src.name = trimmed.substr(trimmed.rfind('/') + 1);
    if (src.name == "." || src.name == "..") return failure("not a file or folder name");
    // Only the folder is resolved. Resolving the whole path would replace a link by its target,
    // and the target would be moved instead of the link being refused.
    const std::string folder = canonical(parentOf(trimmed));
    if (folder.empty()) return failure(errnoText("cannot read", errno));
    src.parent = Fd(openResolvedFolder(folder));
    if (!src.parent.valid()) return failure(errnoText("cannot read", errno));
    src.fullPath = joinPath(folder, src.name);

    const std::string homeTrash = Paths::dataHome() + "/Trash";
    // Empty while the trash does not exist yet; the unresolved path then stands in for the
    // protection check.
    const std::string homeTrashReal = canonical(homeTrash);
    if (isProtected(src.fullPath, canonical(Paths::home()), homeTrashReal.empty() ? homeTrash : homeTrashReal))
        return failure("is a protected folder");

    if (!lookup(src.parent.get(), src.name.c_str(), src.st))
        return failure(errno == ENOENT ? "no longer exists" : errnoText("cannot read", errno));
    // makedev packs the two statx numbers into the form of st_dev, which identify() stores.
    if (expected && (uint64_t(makedev(src.st.stx_dev_major, src.st.stx_dev_minor)) != expected->device ||
                     src.st.stx_ino != expected->inode ||
                     (expected->type != 0 && (src.st.stx_mode & S_IFMT) != expected->type))) {
        Result changed = failure("is not the item that was listed");
        changed.changed = true;
        return changed;
    }
    // Links are refused before the general type test so that they get a message of their own.
    const mode_t kind = src.st.stx_mode & S_IFMT;
    if (kind == S_IFLNK) return failure("is a symbolic link");
    if (kind != S_IFREG && kind != S_IFDIR) return failure("not a file or folder");
    if (kind == S_IFDIR && isMountRoot(src.fullPath, src.st)) return failure("is a mount point");

    // An attempt that ends in otherDevice leaves this untouched, so the second attempt can fill
    // the same object.
    Result out;
    // The home trash, when it lies on the item's file system.
    if (Paths::makeDirs(homeTrash, 0700)) {
        // Comparing devices first avoids writing a .trashinfo for a rename that would fail with
        // EXDEV.
        struct statx trashSt {};
        if (lookup(AT_FDCWD, homeTrash.c_str(), trashSt) && sameDevice(trashSt, src.st)) {
            // The same device seen through another mount (a bind mount) goes on below.
            if (moveInto(homeTrash, src.fullPath, src, out) != Outcome::otherDevice) return out;
        }
    }

    // Else the trash at the top of the item's own file system; never a copy.
    const std::string topdir = topdirOf(folder);
    if (topdir.empty()) return failure(errnoText("cannot find the file system's top folder", errno));
    const std::string trashDir = topdirTrash(topdir);
    if (trashDir.empty()) return failure("no trash on this file system");
    // Relative to the top folder, so the entry still holds when the volume is mounted elsewhere:
    // "/mnt/usb/a/b.txt" under "/mnt/usb" becomes "a/b.txt". With "/" as the top there is only the
    // leading slash to drop.
    const std::string relative = topdir == "/" ? src.fullPath.substr(1) : src.fullPath.substr(topdir.size() + 1);
    if (moveInto(trashDir, relative, src, out) == Outcome::otherDevice)
        return failure("the trash is on another file system");
    return out;
}

}  // namespace Trash

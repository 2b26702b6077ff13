/*
 * Keeps one descriptor open across repeated reads of a file or folder and decides when it has to
 * be opened again. Before each use the generation noted at opening is compared with SysRoot's
 * current one, and a plain file or folder is also checked for having been unlinked; either case
 * closes the descriptor, and the same call then reopens the name. File text is read into buf_ and
 * handed out as a view, which readLine() only narrows, so both share one lifetime. KeptFolder
 * compares the raw directory records of two successive calls.
 */
#include "platform/system/kept_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "platform/system/sysroot.h"

namespace {

constexpr size_t kFirstSize = 4096;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

}  // namespace

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

KeptFile::KeptFile(std::string absolute, size_t limit, bool oneRecord)
    : absolute_(std::move(absolute)), limit_(limit), oneRecord_(oneRecord) {}

KeptFile::~KeptFile() { close(); }

// The source is left with -1, so its destructor does not close the descriptor that now belongs to
// this object.
KeptFile::KeptFile(KeptFile&& other) noexcept
    : absolute_(std::move(other.absolute_)),
      limit_(other.limit_),
      fd_(std::exchange(other.fd_, -1)),
      plainFile_(other.plainFile_),
      sysfs_(other.sysfs_),
      oneRecord_(other.oneRecord_),
      generation_(other.generation_),
      buf_(std::move(other.buf_)) {}

KeptFile& KeptFile::operator=(KeptFile&& other) noexcept {
    if (this != &other) {
        close();
        absolute_ = std::move(other.absolute_);
        limit_ = other.limit_;
        fd_ = std::exchange(other.fd_, -1);
        plainFile_ = other.plainFile_;
        sysfs_ = other.sysfs_;
        oneRecord_ = other.oneRecord_;
        generation_ = other.generation_;
        buf_ = std::move(other.buf_);
    }
    return *this;
}

void KeptFile::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool KeptFile::open() {
    generation_ = SysRoot::generation();
    fd_ = ::open(SysRoot::path(absolute_).c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd_ < 0) return false;
    struct statfs fs {};
    const bool known = ::fstatfs(fd_, &fs) == 0;
    sysfs_ = known && fs.f_type == SYSFS_MAGIC;
    // When fstatfs fails the file counts as plain, which costs an extra fstat per read but never
    // misses a removal.
    plainFile_ = !known || (fs.f_type != PROC_SUPER_MAGIC && !sysfs_);
    if (buf_.empty()) buf_.resize(std::min(kFirstSize, limit_));
    return true;
}

std::optional<std::string_view> KeptFile::read() {
    if (fd_ >= 0 && generation_ != SysRoot::generation()) close();
    if (fd_ >= 0 && plainFile_) {
        struct stat st {};
        // A file deleted or replaced by a rename has no links left, while its old descriptor would
        // go on giving the old text.
        if (::fstat(fd_, &st) != 0 || st.st_nlink == 0) close();
    }
    if (fd_ < 0 && !open()) return std::nullopt;
    size_t got = 0;
    for (;;) {
        if (got == buf_.size()) {
            if (buf_.size() >= limit_) break;
            // The buffer doubles up to limit_, e.g. 4096, 8192, 16384, and stays grown for later
            // reads. Text beyond the limit is cut off without an error.
            buf_.resize(std::min(buf_.size() * 2, limit_));
        }
        const ssize_t n = ::pread(fd_, buf_.data() + got, buf_.size() - got, off_t(got));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            close();
            return std::nullopt;
        }
        if (n == 0) break;
        got += size_t(n);
        // A read that exactly fills the buffer may have more behind it, so only a shorter one ends
        // the loop here; other files go on until pread returns 0.
        if ((sysfs_ || oneRecord_) && got < buf_.size()) break;
    }
    return std::string_view(buf_.data(), got);
}

std::optional<std::string_view> KeptFile::readLine() {
    auto text = read();
    if (!text) return std::nullopt;
    return trimmed(text->substr(0, text->find('\n')));
}

KeptFolder::~KeptFolder() { close(); }

void KeptFolder::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

bool KeptFolder::changed() {
    if (fd_ >= 0 && generation_ != SysRoot::generation()) close();
    if (fd_ >= 0 && plainFolder_) {
        struct stat st {};
        if (::fstat(fd_, &st) != 0 || st.st_nlink == 0) close();
    }
    if (fd_ < 0) {
        generation_ = SysRoot::generation();
        fd_ = ::open(SysRoot::path(absolute_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct statfs fs {};
        plainFolder_ = fd_ >= 0 && (::fstatfs(fd_, &fs) != 0 || fs.f_type != SYSFS_MAGIC);
    }
    listing_.clear();
    // getdents64 continues from the descriptor's position, so without the rewind a second call
    // would see an empty listing.
    if (fd_ >= 0 && ::lseek(fd_, 0, SEEK_SET) == 0) {
        char buf[8192];
        for (;;) {
            const long n = ::syscall(SYS_getdents64, fd_, buf, sizeof buf);
            if (n <= 0) break;
            listing_.append(buf, size_t(n));
        }
    }
    const bool differs = first_ || listing_ != last_;
    first_ = false;
    // The swap keeps both buffers' storage in use; the older listing left in listing_ is cleared
    // by the next call.
    last_.swap(listing_);
    return differs;
}

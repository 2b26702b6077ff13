#include "space/dup_reader.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <system_error>
#include <utility>

namespace {

// How many pages of [offset, offset + length) the page cache holds; none where the
// kernel cannot say (cachestat came with Linux 6.5, its number is the same on every
// architecture the project builds for).
std::optional<uint64_t> cachedPages(int fd, uint64_t offset, uint64_t length) {
#if defined(__x86_64__) || defined(__aarch64__)
    constexpr long kCachestat = 451;
    struct {
        uint64_t offset, length;
    } range{offset, length};
    struct {
        uint64_t cache, dirty, writeback, evicted, recentlyEvicted;
    } stat{};
    if (::syscall(kCachestat, fd, &range, &stat, 0) == 0) return stat.cache;
#endif
    return std::nullopt;
}

// Remembers which pages of a range were cached before it is read, and drops the
// others again once they were read.
class CacheKeeper {
public:
    CacheKeeper(int fd, uint64_t begin, uint64_t end) : fd_(fd), page_(uint64_t(::sysconf(_SC_PAGESIZE))) {
        first_ = begin / page_;
        if (end <= begin) return;
        const uint64_t from = first_ * page_, length = end - from;
        const uint64_t pages = (length + page_ - 1) / page_;
        // All cached, the common case: nothing to drop, no page-by-page look.
        if (auto cached = cachedPages(fd, from, length); cached && *cached >= pages) return;
        void* map = ::mmap(nullptr, length, PROT_READ, MAP_SHARED, fd, off_t(from));
        if (map == MAP_FAILED) return;
        resident_.resize(pages);
        if (::mincore(map, length, resident_.data()) != 0) resident_.clear();
        ::munmap(map, length);
        cold_ = std::any_of(resident_.begin(), resident_.end(), [](unsigned char r) { return !(r & 1); });
    }
    // Called after [offset, offset + length) was read.
    void read(uint64_t offset, uint64_t length) const {
        if (!cold_ || length == 0) return;
        const uint64_t firstPage = std::max(offset / page_, first_);
        const uint64_t endPage = std::min(first_ + resident_.size(), (offset + length + page_ - 1) / page_);
        for (uint64_t p = firstPage; p < endPage;) {
            if (resident_[p - first_] & 1) {
                ++p;
                continue;
            }
            uint64_t q = p;
            while (q < endPage && !(resident_[q - first_] & 1)) ++q;
            ::posix_fadvise(fd_, off_t(p * page_), off_t((q - p) * page_), POSIX_FADV_DONTNEED);
            p = q;
        }
    }

private:
    int fd_;
    uint64_t page_;
    uint64_t first_ = 0;  // the page resident_[0] stands for
    std::vector<unsigned char> resident_;
    bool cold_ = false;
};

// Reads up to n bytes, fewer only at the end of the file; -1 on a read error.
ssize_t readUpTo(DupReader::ReadFunction read, int fd, unsigned char* buf, size_t n) {
    size_t got = 0;
    while (got < n) {
        ssize_t r = read(fd, buf + got, n - got);
        if (r < 0 && errno == EINTR) continue;
        if (r < 0) return -1;
        if (r == 0) break;
        got += size_t(r);
    }
    return ssize_t(got);
}

}  // namespace

// The file being read: its span as ranges, read in order.
class DupReader::Source {
public:
    struct Read {
        size_t size = 0;        // bytes put in the piece
        bool ended = false;     // nothing more to read of this file
        bool complete = false;  // ended with the span read exactly
    };

    Source(const std::string& path, Span span)
        : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)), span_(span) {
        struct stat st {};
        if (fd_ < 0 || ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) return;
        length_ = uint64_t(st.st_size);
        open_ = true;
        if (span == Span::whole) {
            ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
            cache_.emplace(fd_, 0, length_);
            return;
        }
        // No read-ahead past the two mebibytes: it would cache pages nobody asked for.
        ::posix_fadvise(fd_, 0, 0, POSIX_FADV_RANDOM);
        const uint64_t head = std::min<uint64_t>(length_, kMebibyte);
        if (head > 0) ranges_.push_back({0, head});
        if (length_ > 2 * kMebibyte) ranges_.push_back({length_ - kMebibyte, kMebibyte});
    }
    ~Source() {
        if (fd_ >= 0) ::close(fd_);  // a failed close changes nothing here
    }
    Source(const Source&) = delete;
    Source& operator=(const Source&) = delete;

    bool isOpen() const { return open_; }

    // Reads the next piece into `buf` (kPiece bytes).
    Read read(ReadFunction read, unsigned char* buf) {
        return span_ == Span::whole ? readOnward(read, buf) : readRange(read, buf);
    }

private:
    struct Range {
        uint64_t offset, length;
    };

    // A whole file in pieces of kPiece bytes; a short one was the last.
    Read readOnward(ReadFunction read, unsigned char* buf) {
        const ssize_t n = readUpTo(read, fd_, buf, kPiece);
        cache_->read(offset_, n < 0 ? kPiece : uint64_t(n));
        if (n < 0) return {0, true, false};
        offset_ += uint64_t(n);
        if (size_t(n) == kPiece) return {kPiece, false, false};
        // Ended: a file that came out longer or shorter than its length is not read whole.
        return {size_t(n), true, offset_ == length_};
    }

    // One range (at most a mebibyte) in one piece; every byte of it must be there.
    Read readRange(ReadFunction read, unsigned char* buf) {
        if (next_ == ranges_.size()) return {0, true, true};
        const Range range = ranges_[next_++];
        if (range.offset != offset_ && ::lseek(fd_, off_t(range.offset), SEEK_SET) < 0) return {0, true, false};
        const CacheKeeper cache(fd_, range.offset, range.offset + range.length);
        const ssize_t n = readUpTo(read, fd_, buf, size_t(range.length));
        cache.read(range.offset, range.length);
        if (n != ssize_t(range.length)) return {0, true, false};
        offset_ = range.offset + range.length;
        const bool last = next_ == ranges_.size();
        return {size_t(n), last, last};
    }

    const int fd_;
    const Span span_;
    bool open_ = false;
    uint64_t length_ = 0;
    uint64_t offset_ = 0;  // of the file descriptor
    std::optional<CacheKeeper> cache_;  // of a whole file
    std::vector<Range> ranges_;         // of the ends
    size_t next_ = 0;
};

DupReader::DupReader(ReadFunction read, const std::atomic<bool>& cancelled)
    : read_(read), cancelled_(cancelled), memory_(new unsigned char[kPieces * kPiece]) {
    for (size_t i = kPieces; i-- > 0;) free_.push_back(int(i));
    try {
        thread_ = std::thread([this] { run(); });
    } catch (const std::system_error&) {
        // No thread to be had: next() reads every piece itself.
    }
}

DupReader::~DupReader() {
    if (!thread_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void DupReader::queue(std::string path, Span span) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back({std::move(path), span});
        ++unended_;
    }
    changed_.notify_all();
}

DupReader::Piece DupReader::next() {
    std::unique_lock lock(mutex_);
    if (handedOut_ >= 0) {
        free_.push_back(handedOut_);
        handedOut_ = -1;
        changed_.notify_all();
    }
    if (unended_ == 0) return {};
    // Not read yet and nobody reading: this is the piece to read next.
    changed_.wait(lock, [&] { return !ready_.empty() || canRead(); });
    if (ready_.empty()) readNext(lock);
    const Entry entry = ready_.front();
    ready_.pop_front();
    if (entry.buffer < 0) {
        --unended_;
        return {nullptr, 0, entry.complete};
    }
    handedOut_ = entry.buffer;
    return {buffer(entry.buffer), entry.size, false};
}

bool DupReader::canRead() const { return !reading_ && !free_.empty() && (inFile_ || !jobs_.empty()); }

// Reads the next piece into a free buffer, without the lock while reading; opens
// the next queued file first when none is open.
void DupReader::readNext(std::unique_lock<std::mutex>& lock) {
    reading_ = true;
    std::optional<Job> job;
    if (!inFile_) {
        job = std::move(jobs_.front());
        jobs_.pop_front();
    }
    const int slot = free_.back();
    free_.pop_back();
    lock.unlock();

    const bool cancelled = cancelled_.load(std::memory_order_relaxed);
    if (job && !cancelled) source_ = std::make_unique<Source>(job->path, job->span);
    Source::Read got;
    if (source_ && source_->isOpen() && !cancelled) got = source_->read(read_, buffer(slot));
    else got.ended = true;
    if (got.ended) source_.reset();

    lock.lock();
    reading_ = false;
    if (got.size > 0) ready_.push_back({slot, got.size, false});
    else free_.push_back(slot);
    if (got.ended) ready_.push_back({-1, 0, got.complete});
    inFile_ = !got.ended;
    changed_.notify_all();
}

void DupReader::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [&] { return stop_ || canRead(); });
        if (stop_) return;
        readNext(lock);
    }
}

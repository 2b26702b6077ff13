#include "space/dup_finder.h"

#include "platform/runtime/dispatch.h"
#include "space/safety_rules.h"

#include <openssl/evp.h>

#include <QPointer>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <utility>

namespace {

constexpr size_t kMebibyte = 1'048'576;
constexpr size_t kPiece = 8 * kMebibyte;  // one read of the full hash
constexpr size_t kPieces = 2;             // one hashed while the next is read
// The pieces' memory, left uninitialised: every byte hashed was read first, and
// zeroing 16 MiB up front costs a page fault per page before any file is read.
class PieceBuffers {
public:
    PieceBuffers() : data_(new unsigned char[kPieces * kPiece]) {}
    unsigned char* operator[](size_t slot) const { return data_.get() + slot * kPiece; }

private:
    std::unique_ptr<unsigned char[]> data_;
};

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

std::string hexDigest(const unsigned char* digest, unsigned length) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    for (unsigned i = 0; i < length; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

class Sha256 {
public:
    Sha256() : ctx_(EVP_MD_CTX_new()) { EVP_DigestInit_ex(ctx_, EVP_sha256(), nullptr); }
    ~Sha256() { EVP_MD_CTX_free(ctx_); }
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;
    void add(const unsigned char* data, size_t n) { EVP_DigestUpdate(ctx_, data, n); }
    std::string hex() {
        unsigned char digest[EVP_MAX_MD_SIZE];
        unsigned length = 0;
        EVP_DigestFinal_ex(ctx_, digest, &length);
        return hexDigest(digest, length);
    }

private:
    EVP_MD_CTX* ctx_;
};

class File {
public:
    explicit File(const std::string& path) : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)) {
        struct stat st {};
        if (fd_ >= 0 && ::fstat(fd_, &st) == 0 && S_ISREG(st.st_mode)) length_ = uint64_t(st.st_size);
        else close();
    }
    ~File() { close(); }
    File(const File&) = delete;
    File& operator=(const File&) = delete;
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    uint64_t length() const { return length_; }

private:
    void close() {
        if (fd_ >= 0) ::close(fd_);  // a failed close changes nothing here
        fd_ = -1;
    }
    int fd_;
    uint64_t length_ = 0;
};

// Hashing gigabytes must not push the user's files out of the page cache: the
// pages that were not cached when the file was opened are dropped again once read.
// Only the part of the file that will be read is looked at.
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

// Reads up to n bytes; -1 on a read error.
ssize_t readUpTo(DupFinder::ReadFunction read, int fd, unsigned char* buf, size_t n) {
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

// SHA-256 of the first mebibyte and, for files over 2 MiB, the last one. None when
// the file cannot be opened or read as far as its length says.
std::optional<std::string> fingerprint(const std::string& path, DupFinder::ReadFunction read,
                                       unsigned char* buf) {
    File file(path);
    if (!file.isOpen()) return std::nullopt;
    Sha256 sha;
    // No read-ahead past the two mebibytes: it would cache pages nobody asked for.
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_RANDOM);
    const size_t head = size_t(std::min<uint64_t>(file.length(), kMebibyte));
    CacheKeeper headCache(file.fd(), 0, head);
    ssize_t n = readUpTo(read, file.fd(), buf, kMebibyte);
    headCache.read(0, head);
    if (n != ssize_t(head)) return std::nullopt;
    sha.add(buf, size_t(n));
    if (file.length() > 2 * kMebibyte) {
        const uint64_t tail = file.length() - kMebibyte;
        CacheKeeper tailCache(file.fd(), tail, file.length());
        if (::lseek(file.fd(), off_t(tail), SEEK_SET) < 0) return std::nullopt;
        n = readUpTo(read, file.fd(), buf, kMebibyte);
        tailCache.read(tail, kMebibyte);
        if (n != ssize_t(kMebibyte)) return std::nullopt;
        sha.add(buf, size_t(n));
    }
    return sha.hex();
}

// Reads one file in 8 MiB pieces ahead of the hashing: while one buffer is
// hashed a thread of its own fills the other. Reading copies from the page cache
// (or waits on the disk) at a few GB/s, hashing runs at about 1.5 GB/s, so
// overlapped the whole hash costs little more than the hashing. On a busy
// machine the helper may not get a processor in time: then the hashing side
// reads the piece itself rather than wait for it. One read at a time, in file
// order, whoever makes it.
class PieceReader {
public:
    struct Piece {
        const unsigned char* data = nullptr;
        ssize_t size = 0;  // 0 at the end, -1 after a failed read
    };

    PieceReader(int fd, DupFinder::ReadFunction read, const CacheKeeper& cache, const std::atomic<bool>& cancelled,
                PieceBuffers& buffers)
        : fd_(fd), read_(read), cache_(cache), cancelled_(cancelled), buffers_(buffers) {
        try {
            thread_ = std::thread([this] { run(); });
        } catch (const std::system_error&) {
            // No helper to be had: next() reads every piece itself.
        }
    }
    ~PieceReader() {
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    PieceReader(const PieceReader&) = delete;
    PieceReader& operator=(const PieceReader&) = delete;

    // The next piece in file order; hands the previous piece's buffer back for reading.
    Piece next() {
        std::unique_lock lock(mutex_);
        if (taken_ > 0) {
            filled_[(taken_ - 1) % kPieces].reset();
            changed_.notify_all();
        }
        const size_t slot = taken_ % kPieces;
        // Not read yet and nobody reading: this is the piece to read next.
        changed_.wait(lock, [&] { return filled_[slot].has_value() || !reading_; });
        if (!filled_[slot]) readNext(lock);
        ++taken_;
        return {buffers_[slot], *filled_[slot]};
    }

private:
    void run() {
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] { return stop_ || ended_ || (!reading_ && !filled_[nextRead_ % kPieces]); });
            if (stop_ || ended_) return;
            readNext(lock);
        }
    }

    // Reads piece `nextRead_` into its free buffer, without the lock while reading.
    void readNext(std::unique_lock<std::mutex>& lock) {
        const size_t slot = nextRead_ % kPieces;
        reading_ = true;
        lock.unlock();
        ssize_t n = 0;
        if (!cancelled_.load(std::memory_order_relaxed)) {
            do n = read_(fd_, buffers_[slot], kPiece);
            while (n < 0 && errno == EINTR);
        }
        // The pages that were not cached before go again once read.
        if (n > 0) {
            cache_.read(offset_, uint64_t(n));
            offset_ += uint64_t(n);
        }
        lock.lock();
        reading_ = false;
        filled_[slot] = n;
        ++nextRead_;
        if (n <= 0) ended_ = true;
        changed_.notify_all();
    }

    const int fd_;
    const DupFinder::ReadFunction read_;
    const CacheKeeper& cache_;
    const std::atomic<bool>& cancelled_;
    PieceBuffers& buffers_;
    std::mutex mutex_;
    std::condition_variable changed_;
    // Under mutex_:
    std::array<std::optional<ssize_t>, kPieces> filled_;  // bytes in each buffer, none while it is free
    size_t taken_ = 0;     // pieces handed to the hashing
    size_t nextRead_ = 0;  // the piece the next read fills
    bool reading_ = false;
    bool ended_ = false;  // a read gave the end or failed
    bool stop_ = false;
    // Only by whoever reads (one at a time):
    uint64_t offset_ = 0;
    std::thread thread_;
};

// SHA-256 of the whole file in 8 MiB chunks. None when it cannot be opened, a read
// fails, it ends before its length (a prefix must never stand for the file), or the
// search was cancelled.
std::optional<std::string> fullDigest(const std::string& path, DupFinder::ReadFunction read,
                                      PieceBuffers& buffers,
                                      const std::atomic<bool>& cancelled) {
    File file(path);
    if (!file.isOpen()) return std::nullopt;
    ::posix_fadvise(file.fd(), 0, 0, POSIX_FADV_SEQUENTIAL);
    Sha256 sha;
    CacheKeeper cache(file.fd(), 0, file.length());
    PieceReader reader(file.fd(), read, cache, cancelled, buffers);
    uint64_t done = 0;
    for (;;) {
        const PieceReader::Piece piece = reader.next();
        if (cancelled.load(std::memory_order_relaxed)) return std::nullopt;
        if (piece.size < 0) return std::nullopt;
        if (piece.size == 0) break;
        sha.add(piece.data, size_t(piece.size));
        done += uint64_t(piece.size);
    }
    if (done != file.length()) return std::nullopt;
    return sha.hex();
}

// Lists keyed by digest, in the order the digests first turned up.
class DigestLists {
public:
    void add(std::string digest, BigFile file) {
        auto [it, fresh] = index_.try_emplace(std::move(digest), lists_.size());
        if (fresh) lists_.emplace_back();
        lists_[it->second].push_back(std::move(file));
    }
    std::vector<std::vector<BigFile>>& lists() { return lists_; }

private:
    std::unordered_map<std::string, size_t> index_;
    std::vector<std::vector<BigFile>> lists_;
};

bool olderFirst(const BigFile& a, const BigFile& b) {
    if (!a.date) return false;
    return !b.date || *a.date < *b.date;
}

uint64_t extraBytes(const DupGroup& g) { return g.size * uint64_t(g.files.size() - 1); }

}  // namespace

struct DupFinder::Search {
    std::atomic<bool> cancelled{false};
};

DupFinder::DupFinder(QObject* parent) : DupFinder(SafetyRules::shared(), parent) {}

DupFinder::DupFinder(const SafetyRules& rules, QObject* parent) : QObject(parent), rules_(rules), read_(::read) {}

DupFinder::~DupFinder() {
    if (search_) search_->cancelled.store(true);
}

bool DupFinder::isCurrent(const std::shared_ptr<Search>& search) const {
    return search && search == search_ && !search->cancelled.load();
}

void DupFinder::reset() {
    if (search_) search_->cancelled.store(true);
    search_.reset();
    groups_.clear();
    running_ = false;
    done_ = false;
    checked_ = 0;
    total_ = 0;
    emit changed();
}

void DupFinder::start(const VolumeScan& scan) {
    reset();
    auto search = std::make_shared<Search>();
    search_ = search;
    volumeID_ = scan.volumeID;

    std::vector<BigFile> rated;
    std::unordered_map<uint64_t, int64_t> perSize;
    for (const auto& file : scan.dupCandidates) {
        const Safety verdict = rules_.info(file.path, file.name).safety;
        if (verdict != Safety::ok && verdict != Safety::maybe) continue;
        rated.push_back(file);
        ++perSize[file.size];
    }
    for (const auto& [size, count] : perSize) {
        if (count >= 2) total_ += count;
    }
    running_ = true;
    emit changed();

    QPointer<DupFinder> self(this);
    ReadFunction read = read_;
    globalQueue(QoS::utility).async([self, search, read, end = workerEnd_, rated = std::move(rated)]() mutable {
        // Size groups by the files' length: bytes on disk can differ between identical
        // copies (extent blocks, preallocation), so they would hide duplicates.
        struct Sized {
            BigFile file;
            struct stat st;
        };
        std::vector<std::vector<Sized>> sizeGroups;
        std::unordered_map<uint64_t, size_t> bySize;
        for (auto& file : rated) {
            struct stat st {};
            if (::lstat(file.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // A file that occupies nothing (all holes) frees nothing when it goes.
            if (st.st_blocks == 0) continue;
            auto [it, fresh] = bySize.try_emplace(uint64_t(st.st_size), sizeGroups.size());
            if (fresh) sizeGroups.emplace_back();
            sizeGroups[it->second].push_back({std::move(file), st});
        }
        std::erase_if(sizeGroups, [](const auto& g) { return g.size() < 2; });
        int64_t total = 0;
        for (const auto& g : sizeGroups) total += int64_t(g.size());
        mainQueue().async([self, search, total] {
            if (self) self->publishTotal(search, total);
        });

        PieceBuffers buffers;
        std::vector<DupGroup> found;
        for (auto& group : sizeGroups) {
            if (search->cancelled.load()) break;
            const int64_t groupFiles = int64_t(group.size());
            const uint64_t size = uint64_t(group.front().st.st_size);

            // Hard links: one name per file. Device and inode together name a file.
            std::vector<BigFile> files;
            std::set<std::pair<dev_t, ino_t>> seen;
            for (auto& [file, st] : group) {
                if (seen.emplace(st.st_dev, st.st_ino).second) files.push_back(std::move(file));
            }

            DigestLists byFingerprint;
            for (auto& file : files) {
                if (auto digest = fingerprint(file.path, read, buffers[0])) byFingerprint.add(std::move(*digest), std::move(file));
            }

            for (auto& candidates : byFingerprint.lists()) {
                if (candidates.size() < 2) continue;
                DigestLists byContent;
                for (auto& file : candidates) {
                    if (search->cancelled.load()) break;
                    if (auto digest = fullDigest(file.path, read, buffers, search->cancelled))
                        byContent.add(std::move(*digest), std::move(file));
                }
                for (auto& same : byContent.lists()) {
                    if (same.size() < 2) continue;
                    std::stable_sort(same.begin(), same.end(), olderFirst);
                    found.push_back({newRecordId(), size, std::move(same)});
                }
            }
            mainQueue().async([self, search, groupFiles] {
                if (self) self->publishProgress(search, groupFiles);
            });
        }
        std::stable_sort(found.begin(), found.end(),
                         [](const DupGroup& a, const DupGroup& b) { return extraBytes(a) > extraBytes(b); });
        mainQueue().async([self, search, found = std::move(found)]() mutable {
            if (self) self->publishResult(search, std::move(found));
        });
        if (end) end();
    });
}

void DupFinder::publishTotal(const std::shared_ptr<Search>& search, int64_t total) {
    if (!isCurrent(search) || total == total_) return;
    total_ = total;
    emit changed();
}

void DupFinder::publishProgress(const std::shared_ptr<Search>& search, int64_t files) {
    if (!isCurrent(search)) return;
    checked_ += files;
    emit changed();
}

void DupFinder::publishResult(const std::shared_ptr<Search>& search, std::vector<DupGroup> groups) {
    if (!isCurrent(search)) return;
    groups_ = std::move(groups);
    running_ = false;
    done_ = true;
    emit changed();
}

void DupFinder::remove(const std::set<std::string>& paths) {
    std::vector<DupGroup> kept;
    for (auto& group : groups_) {
        std::erase_if(group.files, [&](const BigFile& f) { return paths.count(f.path) > 0; });
        if (group.files.size() >= 2) kept.push_back(std::move(group));
    }
    groups_ = std::move(kept);
    emit changed();
}

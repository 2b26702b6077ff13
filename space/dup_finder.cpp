/*
 * Finds files with identical content among a scan's candidates by ever costlier tests. start()
 * applies the safety rules on the calling thread; a utility queue then groups by current length,
 * drops hard links, compares a digest of each file's ends and finally one of the whole file. The
 * worker uses copies and a shared Search, not the finder's members, and hands its total, progress
 * and result to the main queue, where isCurrent() drops those of a cancelled or replaced search. A
 * new start(), reset() or destruction cancels the running search through the flag in Search.
 */
#include "space/dup_finder.h"

#include "platform/runtime/dispatch.h"
#include "space/dup_reader.h"
#include "space/safety_rules.h"

#include <openssl/evp.h>

#include <QPointer>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <utility>

namespace {

// High half of each byte first, so 0xAF becomes "af".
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

// Owns its context, hence no copies: two owners would free it twice. hex() finalises the digest,
// so it is called once, after the last add().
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

// SHA-256 of the next file the reader reads: of its first and last mebibyte, or of
// all of it. None when it could not be opened or read exactly (a prefix must never
// stand for the file), or the search was cancelled.
std::optional<std::string> digestOfNext(DupReader& reader) {
    Sha256 sha;
    for (;;) {
        const DupReader::Piece piece = reader.next();
        // An empty piece marks the end of the current file; `complete` tells a full read from a
        // broken one.
        if (piece.size == 0) return piece.complete ? std::optional(sha.hex()) : std::nullopt;
        sha.add(piece.data, piece.size);
    }
}

// Lists keyed by digest, in the order the digests first turned up.
class DigestLists {
public:
    void add(std::string digest, BigFile file) {
        // A new digest is given the index of the list about to be appended; a known one keeps its
        // index and lists_ does not grow.
        auto [it, fresh] = index_.try_emplace(std::move(digest), lists_.size());
        if (fresh) lists_.emplace_back();
        lists_[it->second].push_back(std::move(file));
    }
    std::vector<std::vector<BigFile>>& lists() { return lists_; }

private:
    std::unordered_map<std::string, size_t> index_;
    std::vector<std::vector<BigFile>> lists_;
};

// Undated files sort after dated ones. Two undated files compare equal, so the stable sort leaves
// them in the order they were found.
bool olderFirst(const BigFile& a, const BigFile& b) {
    if (!a.date) return false;
    return !b.date || *a.date < *b.date;
}

// The bytes gained by keeping one copy: three files of 10 MB give 20 MB. The group must not be
// empty, or the subtraction wraps round.
uint64_t extraBytes(const DupGroup& g) { return g.size * uint64_t(g.files.size() - 1); }

struct Candidate {
    BigFile file;
    struct stat st;
};
using SizeGroup = std::vector<Candidate>;

// Hard links: one name per file. Device and inode together name a file.
std::vector<BigFile> distinctFiles(SizeGroup& group) {
    std::vector<BigFile> files;
    std::set<std::pair<dev_t, ino_t>> seen;
    for (auto& [file, st] : group) {
        // The first name met for a file is kept. Only the BigFile is moved out; the stat stays
        // behind, so the group's size and count can still be read afterwards.
        if (seen.emplace(st.st_dev, st.st_ino).second) files.push_back(std::move(file));
    }
    return files;
}

// The fingerprint and full-hash stages of every size group in turn; `groupDone`
// after each with the group's file count.
std::vector<DupGroup> findGroups(std::vector<SizeGroup>& sizeGroups, DupReader::ReadFunction read,
                                 const std::atomic<bool>& cancelled,
                                 const std::function<void(int64_t)>& groupDone) {
    std::vector<DupGroup> found;
    if (sizeGroups.empty()) return found;
    // The reader delivers files in the order they were queued, and digests are matched to files by
    // that order alone. Each queued file therefore needs exactly one digestOfNext call, in the
    // same sequence.
    DupReader reader(read, cancelled);
    auto queueEnds = [&reader](std::vector<BigFile> files) {
        for (const auto& file : files) reader.queue(file.path, DupReader::Span::ends);
        return files;
    };
    // The first group's ends are queued before the loop; each later group's are queued during the
    // round before it.
    std::vector<BigFile> files = queueEnds(distinctFiles(sizeGroups.front()));
    for (size_t i = 0; i < sizeGroups.size(); ++i) {
        if (cancelled.load()) break;
        // Includes hard links dropped by distinctFiles, so that the progress steps add up to the
        // published total.
        const int64_t groupFiles = int64_t(sizeGroups[i].size());
        const uint64_t size = uint64_t(sizeGroups[i].front().st.st_size);

        DigestLists byFingerprint;
        for (auto& file : files) {
            // A file that cannot be read is left out, but its turn in the reader is used up, so
            // the next digest still belongs to the next file.
            if (auto digest = digestOfNext(reader)) byFingerprint.add(std::move(*digest), std::move(file));
        }
        // This group's whole files, then the next group's ends: the reading runs on
        // into them while this group is hashed.
        for (const auto& candidates : byFingerprint.lists()) {
            // Must be the same test as in the hashing loop below. If one loop skipped a list the
            // other did not, digests would be credited to the wrong files.
            if (candidates.size() < 2) continue;
            for (const auto& file : candidates) reader.queue(file.path, DupReader::Span::whole);
        }
        if (i + 1 < sizeGroups.size()) files = queueEnds(distinctFiles(sizeGroups[i + 1]));

        for (auto& candidates : byFingerprint.lists()) {
            if (candidates.size() < 2) continue;
            // Equal ends do not prove equal files, so each fingerprint list is split again by the
            // digest of the whole content.
            DigestLists byContent;
            for (auto& file : candidates) {
                // Leaving early puts the reader out of step with the files, which does no harm:
                // the flag stays set, the outer loop stops before the next group, and the result
                // is not published.
                if (cancelled.load()) break;
                if (auto digest = digestOfNext(reader)) byContent.add(std::move(*digest), std::move(file));
            }
            for (auto& same : byContent.lists()) {
                if (same.size() < 2) continue;
                std::stable_sort(same.begin(), same.end(), olderFirst);
                found.push_back({newRecordId(), size, std::move(same)});
            }
        }
        groupDone(groupFiles);
    }
    return found;
}

}  // namespace

struct DupFinder::Search {
    // Set by the finder and read by the worker. The worker shares ownership of the Search, so the
    // flag outlives a destroyed finder.
    std::atomic<bool> cancelled{false};
};

DupFinder::DupFinder(QObject* parent) : DupFinder(SafetyRules::shared(), parent) {}

DupFinder::DupFinder(const SafetyRules& rules, QObject* parent) : QObject(parent), rules_(rules), read_(::read) {}

DupFinder::~DupFinder() {
    if (search_) search_->cancelled.store(true);
}

bool DupFinder::isCurrent(const std::shared_ptr<Search>& search) const {
    // Comparing pointers tells searches apart: after another start(), a late message from the
    // earlier one no longer matches search_.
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
        // The extra copies go to the Trash: none of the system's.
        if (rules_.isSystemPlace(file.path)) continue;
        rated.push_back(file);
        ++perSize[file.size];
    }
    // A provisional total from the scan's sizes: sizes 5, 5, 5 and 9 count as 3. The worker
    // replaces it once it has looked at the files themselves.
    for (const auto& [size, count] : perSize) {
        if (count >= 2) total_ += count;
    }
    running_ = true;
    emit changed();

    // The finder may be destroyed while the worker runs, so the main-queue steps test this pointer
    // before they use it.
    QPointer<DupFinder> self(this);
    ReadFunction read = read_;
    globalQueue(QoS::utility).async([self, search, read, end = workerEnd_, rated = std::move(rated)]() mutable {
        // Size groups by the files' length: bytes on disk can differ between identical
        // copies (extent blocks, preallocation), so they would hide duplicates.
        std::vector<SizeGroup> sizeGroups;
        std::unordered_map<uint64_t, size_t> bySize;
        for (auto& file : rated) {
            struct stat st {};
            // The file may have changed since the scan, so it is looked at again. lstat does not
            // follow a symbolic link, which is thus skipped like anything else that is not a
            // regular file.
            if (::lstat(file.path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
            // A file that occupies nothing (all holes) frees nothing when it goes.
            if (st.st_blocks == 0) continue;
            auto [it, fresh] = bySize.try_emplace(uint64_t(st.st_size), sizeGroups.size());
            if (fresh) sizeGroups.emplace_back();
            sizeGroups[it->second].push_back({std::move(file), st});
        }
        // A file whose length no other shares cannot have a duplicate, so it is dropped before any
        // content is read.
        std::erase_if(sizeGroups, [](const auto& g) { return g.size() < 2; });
        int64_t total = 0;
        for (const auto& g : sizeGroups) total += int64_t(g.size());
        mainQueue().async([self, search, total] {
            if (self) self->publishTotal(search, total);
        });

        std::vector<DupGroup> found = findGroups(sizeGroups, read, search->cancelled, [&](int64_t groupFiles) {
            mainQueue().async([self, search, groupFiles] {
                if (self) self->publishProgress(search, groupFiles);
            });
        });
        // Groups that would free the most come first.
        std::stable_sort(found.begin(), found.end(),
                         [](const DupGroup& a, const DupGroup& b) { return extraBytes(a) > extraBytes(b); });
        mainQueue().async([self, search, found = std::move(found)]() mutable {
            if (self) self->publishResult(search, std::move(found));
        });
        // Runs on the worker, also after a cancelled search.
        if (end) end();
    });
}

void DupFinder::publishTotal(const std::shared_ptr<Search>& search, int64_t total) {
    // An unchanged total needs no signal.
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
        // A moved folder takes the copies inside it along.
        std::erase_if(group.files, [&](const BigFile& f) {
            return std::any_of(paths.begin(), paths.end(), [&](const std::string& p) {
                // The character after the prefix must be a slash: removing /a/b takes /a/b/c along
                // but leaves /a/bc.
                return f.path == p || (f.path.size() > p.size() && f.path.starts_with(p) && f.path[p.size()] == '/');
            });
        });
        // A group left with a single file has no duplicate any more and is dropped whole.
        if (group.files.size() >= 2) kept.push_back(std::move(group));
    }
    groups_ = std::move(kept);
    emit changed();
}

// The recursive walk: one folder into a `dir` node, fanning out near the top.
#include "space/space_scanner.h"

#include "core/l10n.h"
#include "platform/runtime/dispatch.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

namespace {

std::string_view lastComponent(const std::string& path) {
    if (path == "/") return path;
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
}

// The text after the last "." when that is not the first character.
std::string_view extensionOf(std::string_view name) {
    auto dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0) return {};
    return name.substr(dot + 1);
}

struct FileItem {
    std::string_view name;
    uint64_t size;
    int64_t mtime;
};

// The filesPerDir largest files of a folder in listing order: the head of a stable sort
// by size, largest first (of equal sizes the earlier file stays).
class KeptFiles {
public:
    static constexpr int capacity = SpaceScanner::filesPerDir;

    void offer(std::string_view name, uint64_t size, int64_t mtime) {
        if (count_ < capacity) {
            items_[count_++] = {name, size, mtime};
            if (count_ == capacity) findSmallest();
            return;
        }
        if (size <= items_[smallest_].size) return;
        std::move(items_ + smallest_ + 1, items_ + count_, items_ + smallest_);
        items_[count_ - 1] = {name, size, mtime};
        findSmallest();
    }
    const FileItem* begin() const { return items_; }
    const FileItem* end() const { return items_ + count_; }
    int size() const { return count_; }

private:
    // The smallest kept file, the latest of equal ones: the one a larger file displaces.
    void findSmallest() {
        smallest_ = 0;
        for (int i = 1; i < count_; ++i)
            if (items_[i].size <= items_[smallest_].size) smallest_ = i;
    }
    FileItem items_[capacity];
    int count_ = 0;
    int smallest_ = 0;
};

// Listings reused by the folders a thread scans one after another. A folder's listing is
// released before its subfolders are walked; the pool only grows when listings nest.
class ScratchListing {
public:
    ScratchListing() {
        auto& free = pool();
        if (free.empty()) {
            listing_ = std::make_unique<SpaceScanner::Listing>();
        } else {
            listing_ = std::move(free.back());
            free.pop_back();
        }
    }
    ~ScratchListing() {
        // A very large folder's storage is given back rather than kept by the thread.
        if (listing_->entries.capacity() <= keepEntries) pool().push_back(std::move(listing_));
    }
    ScratchListing(const ScratchListing&) = delete;
    ScratchListing& operator=(const ScratchListing&) = delete;
    SpaceScanner::Listing& operator*() { return *listing_; }

private:
    static constexpr size_t keepEntries = 4096;
    static std::vector<std::unique_ptr<SpaceScanner::Listing>>& pool() {
        thread_local std::vector<std::unique_ptr<SpaceScanner::Listing>> free;
        return free;
    }
    std::unique_ptr<SpaceScanner::Listing> listing_;
};

// prefix + name, where prefix is "/" for "/" and the path followed by "/" otherwise.
std::string childPath(const std::string& path, std::string_view name) {
    std::string p;
    p.reserve(path.size() + 1 + name.size());
    p.append(path);
    if (path != "/") p.push_back('/');
    p.append(name);
    return p;
}

// A folder's descriptor, held open while its subfolders are opened from it. A held one
// counts against the scan's bound; past it a folder gives its descriptor back after
// opening each subfolder and is opened again from the nearest held ancestor for the next.
class HeldFolder {
public:
    HeldFolder() = default;
    HeldFolder(HeldFolder&& o) noexcept : fd_(std::exchange(o.fd_, -1)), budget_(std::exchange(o.budget_, nullptr)) {}
    HeldFolder& operator=(HeldFolder&& o) noexcept {
        if (this != &o) {
            close();
            fd_ = std::exchange(o.fd_, -1);
            budget_ = std::exchange(o.budget_, nullptr);
        }
        return *this;
    }
    ~HeldFolder() { close(); }

    void take(int fd) {
        close();
        fd_ = fd;
    }
    // Keeps the descriptor for the subfolders when the scan's bound allows.
    bool hold(std::atomic<int>& heldFds, int maxHeld) {
        if (budget_) return true;
        if (heldFds.fetch_add(1, std::memory_order_relaxed) < maxHeld) {
            budget_ = &heldFds;
            return true;
        }
        heldFds.fetch_sub(1, std::memory_order_relaxed);
        return false;
    }
    bool held() const { return budget_ != nullptr; }
    int get() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (budget_) budget_->fetch_sub(1, std::memory_order_relaxed);
        budget_ = nullptr;
    }

private:
    int fd_ = -1;
    std::atomic<int>* budget_ = nullptr;
};

}  // namespace

void SpaceScanner::Accum::pushTop(BigFile&& record) {
    const size_t before = top.size();
    if (top.capacity() == 0) top.reserve(16);
    top.push_back(std::move(record));
    if (before >= topTrimAt) {
        trimTop();
    } else if (before + 1 == topKeep) {
        topMin = std::min_element(top.begin(), top.end(), [](const BigFile& a, const BigFile& b) {
                     return a.size < b.size;
                 })->size;
        raiseFloor();
    }
    // Past 50 a record is only taken when larger than topMin, so the smallest stays the same.
}

void SpaceScanner::Accum::trimTop() {
    // A stable sort by size, largest first, of the record positions; then the first 50
    // records are moved into place. The head is mostly sorted already from the last trim.
    const size_t n = top.size();
    std::array<std::pair<uint64_t, uint32_t>, topTrimAt + 1> order;
    if (n > order.size()) {  // filled from outside past the usual bound
        std::stable_sort(top.begin(), top.end(), [](const BigFile& a, const BigFile& b) { return a.size > b.size; });
        top.resize(topKeep);
        topMin = top.back().size;
        raiseFloor();
        return;
    }
    for (size_t i = 0; i < n; ++i) {
        std::pair<uint64_t, uint32_t> item{top[i].size, uint32_t(i)};
        size_t j = i;
        for (; j > 0 && order[j - 1].first < item.first; --j) order[j] = order[j - 1];
        order[j] = item;
    }
    std::vector<BigFile> kept;
    kept.reserve(topTrimAt + 1);
    for (size_t i = 0; i < topKeep; ++i) kept.push_back(std::move(top[order[i].second]));
    top = std::move(kept);
    topMin = top.back().size;
    raiseFloor();
}

void SpaceScanner::Accum::raiseFloor() {
    if (!topFloor) return;
    uint64_t floor = topFloor->load(std::memory_order_relaxed);
    while (floor < topMin && !topFloor->compare_exchange_weak(floor, topMin, std::memory_order_relaxed)) {
    }
}

void SpaceScanner::Accum::merge(Accum&& other) {
    media.merge(other.media);
    for (BigFile& b : other.top) {
        if (!mayKeep(b.size)) continue;
        b.id = newRecordId();
        pushTop(std::move(b));
    }
    if (dups.empty()) {
        dups = std::move(other.dups);
    } else {
        dups.insert(dups.end(), std::make_move_iterator(other.dups.begin()), std::make_move_iterator(other.dups.end()));
    }
    denied += other.denied;
}

NodeArena* SpaceScanner::nodeArena() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer watches each node on its own only when the general allocator makes it.
    return nullptr;
#else
    return &nodeArena_;
#endif
}

SpaceNodePtr SpaceScanner::scanDirectory(const std::string& path, const SpaceNodePtr& parent, int depth, Accum& acc) {
    return scanFolder(-1, path, 0, parent, depth, acc);
}

struct SpaceScanner::Frame {
    SpaceNodePtr node;
    std::string path;
    size_t nameOffset = 0;  // where the folder's own name starts in path
    int depth = 0;
    HeldFolder fd;
    std::vector<std::string> subfolders;
    std::vector<SpaceNodePtr> subnodes;
    // The folder's own file nodes are made before the subfolders are walked, so that the
    // listing can be released first.
    std::vector<SpaceNodePtr> fileNodes;
    SpaceNodePtr others;
    size_t next = 0;  // the next subfolder to walk
    size_t slot = 0;  // this folder's slot in its parent frame

    size_t childOffset() const { return path == "/" ? 1 : path.size() + 1; }
    const char* name() const { return path.c_str() + nameOffset; }
};

namespace {

constexpr int folderFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

// The name handed to the system from one buffer of the thread rather than from the
// path's own, just made storage: where the kernel's first touch of a fresh page is
// costly (some virtual machines), that is most of an open's cost.
int openFolderIn(int folderFd, const char* name) {
    thread_local char buffer[NAME_MAX + 1];
    const size_t length = std::strlen(name);
    if (length > NAME_MAX) return ::openat(folderFd, name, folderFlags);
    std::memcpy(buffer, name, length + 1);
    return ::openat(folderFd, buffer, folderFlags);
}

int openFolderAt(int parentFd, const std::string& path, size_t nameOffset) {
    return parentFd >= 0 ? openFolderIn(parentFd, path.c_str() + nameOffset) : ::open(path.c_str(), folderFlags);
}

}  // namespace

SpaceNodePtr SpaceScanner::scanFolder(int parentFd, std::string path, size_t nameOffset, const SpaceNodePtr& parent,
                                      int depth, Accum& acc) {
    std::vector<Frame> stack;
    {
        Frame first;
        const int fd = openFolderAt(parentFd, path, nameOffset);
        if (!beginFolder(first, fd, std::move(path), nameOffset, parent, depth, acc)) return std::move(first.node);
        stack.push_back(std::move(first));
    }
    for (;;) {
        Frame& f = stack.back();
        const size_t count = f.subfolders.size();
        if (f.next == 0 && fansOut(count, f.depth)) {
            fanOut(f, acc);
            f.next = count;
        }
        if (f.next < count && !cancelled.load(std::memory_order_relaxed)) {
            const size_t i = f.next++;
            const int childFd = openSubfolder(stack, i, parentFd);
            // A folder without a held descriptor opens each subfolder afresh; the last one
            // needs it no longer.
            if (f.next == count || !f.fd.held()) f.fd.close();
            Frame child;
            child.slot = i;
            if (!beginFolder(child, childFd, std::move(f.subfolders[i]), f.childOffset(), f.node, f.depth + 1, acc)) {
                f.subnodes[i] = std::move(child.node);
            } else if (child.subfolders.empty()) {
                f.subnodes[i] = finishFolder(child);
            } else {
                stack.push_back(std::move(child));  // `f` is not used past this point
            }
            continue;
        }
        SpaceNodePtr node = finishFolder(f);
        const size_t slot = f.slot;
        stack.pop_back();
        if (stack.empty()) return node;
        stack.back().subnodes[slot] = std::move(node);
    }
}

int SpaceScanner::openSubfolder(std::vector<Frame>& stack, size_t i, int baseFd) {
    Frame& f = stack.back();
    const char* name = f.subfolders[i].c_str() + f.childOffset();
    if (f.fd.get() >= 0) return openFolderIn(f.fd.get(), name);
    // Down again from the nearest ancestor still open, one name at a time: a deep
    // folder's whole path may be longer than the system takes.
    size_t from = stack.size() - 1;
    while (from > 0 && stack[from - 1].fd.get() < 0) --from;
    int cur;
    if (from > 0) {
        cur = openFolderIn(stack[from - 1].fd.get(), stack[from].name());
    } else {
        cur = openFolderAt(baseFd, stack[0].path, stack[0].nameOffset);
    }
    for (size_t k = from + 1; k < stack.size() && cur >= 0; ++k) {
        const int next = openFolderIn(cur, stack[k].name());
        ::close(cur);
        cur = next;
    }
    if (cur < 0) return -1;
    // Kept for the next subfolder when the bound allows by now.
    f.fd.take(cur);
    f.fd.hold(heldFds_, maxHeldFolders);
    return openFolderIn(cur, name);
}

bool SpaceScanner::beginFolder(Frame& f, int fd, std::string path, size_t nameOffset, const SpaceNodePtr& parent,
                               int depth, Accum& acc) {
    f.fd.take(fd);
    if (cancelled.load(std::memory_order_relaxed)) return false;

    f.path = std::move(path);
    const std::string& here = f.path;
    // Below its parent folder the node's path is told by the parent's.
    NodePath* above = nameOffset > 0 && parent ? parent->folderPath() : nullptr;
    f.node = SpaceNode::makeFolder(nodeArena(), above, above ? std::string_view(here).substr(nameOffset) : here,
                                   displayName(here, lastComponent(here)));
    f.nameOffset = nameOffset;
    f.depth = depth;
    SpaceNode& node = *f.node;
    node.parent = parent;
    const bool atTop = depth == 0 && (!parent || !parent->parent.lock());

    ScratchListing scratch;
    SpaceScanner::Listing& listing = *scratch;
    DiskReads::countListing();
    if (fd < 0 || !listInto(fd, here, listing, foldersByType_)) {
        node.denied = true;
        acc.denied += 1;
        return false;
    }
    // On another device without having been a known mount point (a mount made during
    // the walk): left out, as mounts are. Another subvolume of the volume's file system
    // is walked.
    if (listing.dev != 0 && !onVolumeFd(listing.dev, fd)) {
        f.node = nullptr;
        return false;
    }
    // The items' paths are told by the folder's, which is not empty: it was opened.
    NodePath& folder = *node.folderPath();
    KeptFiles kept;
    uint64_t folderBytes = 0;
    int64_t folderFiles = 0;
    int64_t latest = 0;
    for (Entry& e : listing.entries) {
        if (e.isDir) {
            if (atTop && profile_.rootSkipNames.count(std::string(e.name))) continue;
            std::string full = childPath(here, e.name);
            if (profile_.skipPaths.count(full) || mountPoints_.count(full)) continue;
            const bool package = profile_.isPackage(e.name);
            // Listed by type: a package needs its date.
            if (!e.hasStatus && package && (!statusOf(fd, e) || !e.isDir)) continue;
            if (!onVolume(e.dev, fd, e.name.data())) continue;
            if (package) {
                auto [size, files] = packageSize(full, f.depth + 1);
                auto pkg =
                    SpaceNode::makeItem(nodeArena(), folder, e.name, e.name, SpaceNode::Kind::package, size, files);
                pkg->date = spaceDate(e.mtime);
                node.size += size;
                node.files += files;
                acc.addTop(e.name, [&] { return full; }, size, pkg->date);
                node.addChild(std::move(pkg));
            } else {
                f.subfolders.push_back(std::move(full));
            }
        } else if (e.isFile) {
            uint64_t size = countedSize(e);
            folderFiles += 1;
            folderBytes += size;
            latest = std::max(latest, e.mtime);
            std::string_view ext = extensionOf(e.name);
            if (!ext.empty()) acc.media.add(ext, spaceDate(e.birth), e.name, size);
            acc.addTop(e.name, [&] { return childPath(here, e.name); }, size, spaceDate(e.mtime));
            // By length, as the duplicate finder groups them: one measure for the threshold.
            // A file that occupies nothing frees nothing.
            if (e.length >= dupMinBytes && size > 0)
                acc.dups.push_back(BigFile::make(std::string(e.name), childPath(here, e.name), size, spaceDate(e.birth)));
            kept.offer(e.name, size, e.mtime);
        }
    }
    node.size += folderBytes;
    node.files += folderFiles;
    if (latest > 0) node.date = spaceDate(latest);
    addProgress(folderFiles, folderBytes);

    if (folderFiles > filesPerDir) {
        uint64_t keptBytes = 0;
        for (const FileItem& file : kept) keptBytes += file.size;
        int64_t folded = folderFiles - filesPerDir;
        QString label = L10n::format(othersFormat_, static_cast<long long>(folded));
        f.others = SpaceNode::makeItem(nodeArena(), folder, {}, label.toStdString(), SpaceNode::Kind::others,
                                       folderBytes - keptBytes, folded);
    }
    // Kept in listing order: the final sort by size puts equal sizes in the same order
    // as a sort of the file list would.
    f.fileNodes.reserve(kept.size());
    for (const FileItem& file : kept) {
        auto fn = SpaceNode::makeItem(nodeArena(), folder, file.name, file.name, SpaceNode::Kind::file, file.size, 1);
        fn->date = spaceDate(file.mtime);
        f.fileNodes.push_back(std::move(fn));
    }

    f.subnodes.resize(f.subfolders.size());
    // A folder keeps its descriptor while it has subfolders to open from it; one that can
    // hold none gives it back after each.
    if (f.subfolders.empty()) {
        f.fd.close();
    } else if (f.subfolders.size() >= 2) {
        f.fd.hold(heldFds_, maxHeldFolders);
    }
    return true;
}

void SpaceScanner::fanOut(Frame& f, Accum& acc) {
    const size_t count = f.subfolders.size();
    const int childFd = f.fd.held() ? f.fd.get() : -1;
    const size_t childOffset = f.childOffset();
    std::vector<Accum> accs(count);
    for (Accum& a : accs) a.topFloor = &topFloor_;
    inParallel(count, [&](size_t i) {
        f.subnodes[i] = scanFolder(childFd, std::move(f.subfolders[i]), childOffset, f.node, f.depth + 1, accs[i]);
    });
    f.fd.close();
    for (Accum& a : accs) acc.merge(std::move(a));
}

bool SpaceScanner::fansOut(size_t subfolders, int depth) {
    if (subfolders < 2) return false;
    if (depth < parallelDepth) return true;
    return depth < coldParallelDepth && diskReads_.coldSometimes();
}

void SpaceScanner::inParallel(size_t n, const std::function<void(size_t)>& fn) {
    // A thread's first look in a walk only marks where it starts; taken before its first
    // folder, that folder's reads count at the folder's own fan-out.
    const std::function<void(size_t)> joined = [&](size_t i) {
        diskReads_.join();
        fn(i);
    };
    // Subfolders of a folder that came from the disk start at once on the blocking pool:
    // the walk may not be known cold yet, and an iteration left waiting for a CPU thread
    // would start only when some other whole subtree is done.
    if (diskReads_.coldHere()) {
        concurrentPerformBlocking(n, joined);
    } else {
        concurrentPerform(n, joined);
    }
}

SpaceNodePtr SpaceScanner::finishFolder(Frame& f) {
    f.fd.close();
    if (cancelled.load(std::memory_order_relaxed)) return nullptr;
    SpaceNode& node = *f.node;
    node.children.reserve(node.children.size() + f.subnodes.size() + (f.others ? 1 : 0) + f.fileNodes.size());
    for (SpaceNodePtr& c : f.subnodes) {
        if (!c) continue;
        node.size += c->size;
        node.files += c->files;
        if (c->date && (!node.date || *node.date < *c->date)) node.date = c->date;
        node.children.push_back(std::move(c));
    }
    if (f.others) node.addChild(std::move(f.others));
    for (SpaceNodePtr& file : f.fileNodes) node.addChild(std::move(file));
    node.sortChildren();
    return std::move(f.node);
}

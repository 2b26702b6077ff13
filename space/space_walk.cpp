// The walk: every folder into a `dir` node, on threads of the walk's own (walk_team.h).
// A folder lives as a Folder from its listing until its last subfolder is done; then the
// thread that finished that subfolder assembles it, and so on up. No thread waits for
// another's folder, so a walk that waits on the disk keeps every thread reading.
#include "space/space_scanner.h"

#include <sys/stat.h>

#include "core/l10n.h"
#include "platform/runtime/dispatch.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>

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
    uint64_t ino;
};

// The filesPerDir largest files of a folder in listing order: the head of a stable sort
// by size, largest first (of equal sizes the earlier file stays).
class KeptFiles {
public:
    static constexpr int capacity = SpaceScanner::filesPerDir;

    void offer(std::string_view name, uint64_t size, int64_t mtime, uint64_t ino) {
        if (count_ < capacity) {
            items_[count_++] = {name, size, mtime, ino};
            if (count_ == capacity) findSmallest();
            return;
        }
        if (size <= items_[smallest_].size) return;
        std::move(items_ + smallest_ + 1, items_ + count_, items_ + smallest_);
        items_[count_ - 1] = {name, size, mtime, ino};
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

// ---- the walk

namespace {

constexpr int folderFlags = O_RDONLY | O_NOFOLLOW | O_DIRECTORY | O_CLOEXEC;

// The name handed to the system from one buffer of the thread rather than from the
// path's own, just made storage: where the kernel's first touch of a fresh page is
// costly (some virtual machines), that is most of an open's cost.
int openFolderIn(int folderFd, std::string_view name) {
    thread_local char buffer[NAME_MAX + 1];
    if (name.size() > NAME_MAX) return ::openat(folderFd, std::string(name).c_str(), folderFlags);
    std::memcpy(buffer, name.data(), name.size());
    buffer[name.size()] = 0;
    return ::openat(folderFd, buffer, folderFlags);
}

// Opens `relative` (names joined by "/") below the open folder `fd`, one name at a time:
// the whole of it may be longer than the system takes. -1 when a step fails.
int openDown(int fd, std::string_view relative) {
    int at = fd;
    for (;;) {
        const size_t slash = relative.find('/');
        const int next = openFolderIn(at, relative.substr(0, slash));
        if (at != fd) ::close(at);
        if (next < 0 || slash == std::string_view::npos) return next;
        at = next;
        relative.remove_prefix(slash + 1);
    }
}

// Where the names of a folder's items start in their paths.
size_t childOffsetOf(const std::string& path) { return path == "/" ? 1 : path.size() + 1; }

enum TaskKind : uint32_t { rootTask, folderTask, packageTask };

// Listings a thread makes with an early look at the disk's reads each: a walk that starts
// on a cold cache is found so within its first folders, not its first few hundred.
constexpr int64_t earlyLooks = 64;

// The largest sizes one thread has offered to the top list. Once it has seen 50, no file
// smaller than the least of them can be among the scan's 50 largest: that raises the floor
// below which no record is made, long before any one folder's list has 50.
class SizeFloor {
public:
    void offer(uint64_t size, std::atomic<uint64_t>& floor) {
        if (count_ < keep) {
            sizes_[count_++] = size;
            std::push_heap(sizes_.begin(), sizes_.begin() + count_, std::greater<>());
            if (count_ == keep) raise(floor);
            return;
        }
        if (size <= sizes_[0]) return;
        std::pop_heap(sizes_.begin(), sizes_.end(), std::greater<>());
        sizes_[keep - 1] = size;
        std::push_heap(sizes_.begin(), sizes_.end(), std::greater<>());
        raise(floor);
    }

private:
    static constexpr size_t keep = SpaceScanner::topKeep;
    void raise(std::atomic<uint64_t>& floor) const {
        const uint64_t least = sizes_[0];
        uint64_t now = floor.load(std::memory_order_relaxed);
        while (now < least && !floor.compare_exchange_weak(now, least, std::memory_order_relaxed)) {
        }
    }
    std::array<uint64_t, keep> sizes_{};
    size_t count_ = 0;
};

bool anything(const SpaceScanner::Accum& a) {
    return a.denied || !a.top.empty() || !a.dups.empty() || a.media.photos || a.media.videos || a.media.audios;
}

}  // namespace

struct SpaceScanner::Folder {
    Folder* up = nullptr;  // none for a root
    uint32_t slot = 0;     // this folder's place among up's subfolders
    WalkRoot* root = nullptr;
    SpaceNodePtr node;
    std::string path;
    size_t nameOffset = 0;  // where the folder's own name starts in path
    int depth = 0;
    // Its own descriptor while subfolders are still to be opened from it, and how many.
    int fd = -1;
    bool held = false;  // counts against maxHeldFolders
    std::atomic<uint32_t> fdUses{0};
    // Whose descriptor the subfolders are opened from: this folder's, the nearest held
    // ancestor's, or none (from the root's path).
    Folder* opener = nullptr;
    std::vector<std::string> subfolders;
    std::vector<SpaceNodePtr> subnodes;
    // The folder's own file nodes are made at its listing, so that the listing can be
    // released before its subfolders are walked.
    std::vector<SpaceNodePtr> fileNodes;
    SpaceNodePtr others;
    // Side results: the folder's own, then each subfolder's, merged in this order when the
    // folder is done (the order a walk of one thread would have met them in).
    std::unique_ptr<Accum> acc;
    std::vector<std::unique_ptr<Accum>> subAccs;
    std::atomic<uint32_t> left{0};  // subfolders not yet done

    size_t childOffset() const { return childOffsetOf(path); }
};

struct SpaceScanner::PackageFolder {
    struct Job {
        std::atomic<uint64_t> bytes{0};
        std::atomic<int64_t> files{0};
        std::atomic<int64_t> left{0};  // folders not yet sized
    };
    std::shared_ptr<Job> job;
    std::string path;
};

namespace {

constexpr size_t spareFoldersKept = 256;
constexpr size_t spareListKept = 4096;  // entries; a larger list's storage is given back
constexpr size_t othersNamesKept = 512;

template <class T>
void clearKeeping(std::vector<T>& v) {
    if (v.capacity() > spareListKept)
        std::vector<T>().swap(v);
    else
        v.clear();
}

}  // namespace

struct SpaceScanner::Walk {
    // What one thread of a walk keeps: cache lines of its own.
    struct alignas(64) Worker {
        SizeFloor floor;
        Accum scratch;  // the folder being listed; moved into it when not empty
        int64_t listed = 0;
        // Folders done with, kept with their lists' storage for the next ones.
        std::vector<Folder*> spareFolders;
        // The others nodes' names by the number of files they fold.
        std::vector<std::string> othersNames;
        std::string largeOthersName;  // for a count past those kept

        const std::string& othersName(int64_t folded, const QString& format) {
            auto make = [&] { return L10n::format(format, static_cast<long long>(folded)).toStdString(); };
            if (size_t(folded) >= othersNamesKept) return largeOthersName = make();
            if (othersNames.size() <= size_t(folded)) othersNames.resize(size_t(folded) + 1);
            std::string& name = othersNames[size_t(folded)];
            if (name.empty()) name = make();
            return name;
        }
    };

    Walk(SpaceScanner& s, std::vector<WalkRoot>& r, int cpus)
        : scanner(s),
          roots(r),
          coldThreads(walkThreadsFor(cpus, true)),
          team(&SpaceScanner::runTask, this, coldThreads),
          workers(size_t(coldThreads)) {
        for (Worker& ws : workers) ws.scratch.topFloor = &s.topFloor_;
    }
    ~Walk() {
        for (Worker& ws : workers)
            for (Folder* f : ws.spareFolders) delete f;
    }
    Folder* newFolder(int worker) {
        auto& spare = workers[size_t(worker)].spareFolders;
        if (spare.empty()) return new Folder;
        Folder* f = spare.back();
        spare.pop_back();
        return f;
    }
    // Takes back a folder whose node and side results have been handed on.
    void recycle(int worker, Folder* f) {
        auto& spare = workers[size_t(worker)].spareFolders;
        if (spare.size() >= spareFoldersKept) {
            delete f;
            return;
        }
        f->up = nullptr;
        f->slot = 0;
        f->root = nullptr;
        f->node.reset();
        f->path.clear();
        f->nameOffset = 0;
        f->depth = 0;
        f->fd = -1;
        f->held = false;
        f->fdUses.store(0, std::memory_order_relaxed);
        f->opener = nullptr;
        clearKeeping(f->subfolders);
        clearKeeping(f->subnodes);
        clearKeeping(f->fileNodes);
        f->others.reset();
        f->acc.reset();
        clearKeeping(f->subAccs);
        f->left.store(0, std::memory_order_relaxed);
        spare.push_back(f);
    }
    SpaceScanner& scanner;
    std::vector<WalkRoot>& roots;
    const int coldThreads;
    WalkTeam team;
    std::vector<Worker> workers;
    // Found to come from the disk: more threads, and every folder's subfolders shared.
    std::atomic<bool> fromDisk{false};
};

NodeArena* SpaceScanner::nodeArena() {
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer watches each node on its own only when the general allocator makes it.
    return nullptr;
#else
    return &nodeArena_;
#endif
}

SpaceNodePtr SpaceScanner::scanDirectory(const std::string& path, const SpaceNodePtr& parent, int depth, Accum& acc) {
    std::vector<WalkRoot> roots(1);
    roots[0].path = path;
    roots[0].parent = parent;
    roots[0].depth = depth;
    walk(roots);
    if (roots[0].acc) acc.merge(std::move(*roots[0].acc));
    return std::move(roots[0].node);
}

void SpaceScanner::walk(std::vector<WalkRoot>& roots) {
    const int cpus = concurrency();
    Walk w(*this, roots, cpus);
    std::vector<WalkTeam::Task> tasks;
    for (size_t i = 0; i < roots.size(); ++i) tasks.push_back({nullptr, uint32_t(i), rootTask});
    // A walk already known to come from the disk starts with all its threads.
    const bool cold = diskReads_.cold();
    w.fromDisk.store(cold);
    w.team.run(tasks, cold ? w.coldThreads : walkThreadsFor(cpus, false));
}

void SpaceScanner::runTask(void* context, int worker, const WalkTeam::Task& task) {
    Walk& w = *static_cast<Walk*>(context);
    SpaceScanner& s = w.scanner;
    // A thread's first look in a walk only marks where it starts.
    s.diskReads_.join();
    switch (task.kind) {
        case rootTask: s.walkFrom(w, worker, nullptr, task.index); break;
        case folderTask: s.walkFrom(w, worker, static_cast<Folder*>(task.item), task.index); break;
        case packageTask: s.sizePackageFolder(w, worker, static_cast<PackageFolder*>(task.item)); break;
    }
}

void SpaceScanner::walkFrom(Walk& w, int worker, Folder* up, uint32_t index) {
    for (;;) {
        Folder* f = w.newFolder(worker);
        f->up = up;
        f->slot = index;
        int fd = -1;
        if (up) {
            f->root = up->root;
            f->path = std::move(up->subfolders[index]);
            f->nameOffset = up->childOffset();
            f->depth = up->depth + 1;
            if (!cancelled.load(std::memory_order_relaxed)) fd = openSubfolder(*up, f->path);
        } else {
            WalkRoot& r = w.roots[index];
            f->root = &r;
            f->path = r.path;
            f->nameOffset = 0;
            f->depth = r.depth;
            if (!cancelled.load(std::memory_order_relaxed)) fd = ::open(r.path.c_str(), folderFlags);
        }
        const bool more = listFolder(w, worker, *f, fd);
        if (up) releaseOpener(*up);
        if (!w.fromDisk.load(std::memory_order_relaxed)) {
            // Checked at every listing at first, then now and then.
            Walk::Worker& ws = w.workers[size_t(worker)];
            const bool cold = ws.listed++ < earlyLooks ? diskReads_.cold() : diskReads_.coldSometimes();
            if (cold && !w.fromDisk.exchange(true)) {
                w.team.grow(w.coldThreads);
                w.team.share(worker);
            }
        }
        if (!more) {
            completeFolder(w, worker, f);
            return;
        }
        const auto n = uint32_t(f->subfolders.size());
        f->subnodes.resize(n);
        f->subAccs.resize(n);
        f->left.store(n, std::memory_order_relaxed);
        // The first subfolder next on this thread; the others for whichever thread is free,
        // at once near the top or when the walk waits on the disk.
        const bool shared = f->depth < parallelDepth || w.fromDisk.load(std::memory_order_relaxed);
        for (uint32_t k = n; k-- > 1;) w.team.push(worker, {f, k, folderTask}, shared);
        up = f;
        index = 0;
    }
}

int SpaceScanner::openSubfolder(const Folder& f, const std::string& path) const {
    const Folder* from = f.opener;
    if (from == &f) return openFolderIn(f.fd, std::string_view(path).substr(f.childOffset()));
    if (from) return openDown(from->fd, std::string_view(path).substr(from->childOffset()));
    // No folder above it is held: down again from the root's own path.
    const std::string& top = f.root->path;
    const int topFd = ::open(top.c_str(), folderFlags);
    if (topFd < 0) return -1;
    const int fd = openDown(topFd, std::string_view(path).substr(childOffsetOf(top)));
    ::close(topFd);
    return fd;
}

void SpaceScanner::releaseOpener(Folder& f) {
    Folder* from = f.opener;
    if (!from || from->fdUses.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    ::close(from->fd);
    from->fd = -1;
    if (from->held) heldFds_.fetch_sub(1, std::memory_order_relaxed);
    from->held = false;
}

bool SpaceScanner::listFolder(Walk& w, int worker, Folder& f, int fd) {
    if (cancelled.load(std::memory_order_relaxed)) {
        if (fd >= 0) ::close(fd);
        return false;
    }
    const std::string& here = f.path;
    const SpaceNodePtr& parent = f.up ? f.up->node : f.root->parent;
    // Below its parent folder the node's path is told by the parent's.
    NodePath* above = f.nameOffset > 0 && parent ? parent->folderPath() : nullptr;
    f.node = SpaceNode::makeFolder(nodeArena(), above, above ? std::string_view(here).substr(f.nameOffset) : here,
                                   displayName(here, lastComponent(here)));
    SpaceNode& node = *f.node;
    node.parent = parent;
    const bool atTop = f.depth == 0 && (!parent || !parent->parent.lock());
    Walk::Worker& ws = w.workers[size_t(worker)];
    Accum& acc = ws.scratch;

    ScratchListing scratch;
    SpaceScanner::Listing& listing = *scratch;
    DiskReads::countListing();
    if (fd < 0 || !listInto(fd, here, listing, foldersByType_)) {
        if (fd >= 0) ::close(fd);
        node.denied = true;
        f.acc = std::make_unique<Accum>();
        f.acc->topFloor = &topFloor_;
        f.acc->denied = 1;
        return false;
    }
    // On another device without having been a known mount point (a mount made during
    // the walk): left out, as mounts are. Another subvolume of the volume's file system
    // is walked.
    if (listing.dev != 0 && !onVolumeFd(listing.dev, fd)) {
        ::close(fd);
        f.node = nullptr;
        return false;
    }
    // The items' paths are told by the folder's, which is not empty: it was opened.
    NodePath& folder = *node.folderPath();
    // What the folder and its items are, for a move to the Trash to check later.
    if (struct stat own {}; ::fstat(fd, &own) == 0) {
        folder.setDevice(uint64_t(own.st_dev));
        node.inode = uint64_t(own.st_ino);
    }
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
                auto [size, files] = sizePackage(w, worker, full);
                auto pkg =
                    SpaceNode::makeItem(nodeArena(), folder, e.name, e.name, SpaceNode::Kind::package, size, files);
                pkg->date = spaceDate(e.mtime);
                pkg->inode = e.ino;
                node.size += size;
                node.files += files;
                ws.floor.offer(size, topFloor_);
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
            ws.floor.offer(size, topFloor_);
            acc.addTop(e.name, [&] { return childPath(here, e.name); }, size, spaceDate(e.mtime));
            // By length, as the duplicate finder groups them: one measure for the threshold.
            // A file that occupies nothing frees nothing.
            if (e.length >= dupMinBytes && size > 0) {
                acc.dups.push_back(BigFile::make(std::string(e.name), childPath(here, e.name), size, spaceDate(e.birth)));
                acc.dups.back().device = e.dev;
                acc.dups.back().inode = e.ino;
            }
            kept.offer(e.name, size, e.mtime, e.ino);
        }
    }
    node.size += folderBytes;
    node.files += folderFiles;
    if (latest > 0) node.date = spaceDate(latest);
    addProgress(folderFiles, folderBytes);
    if (anything(acc)) {
        f.acc = std::make_unique<Accum>(std::move(acc));
        acc = Accum();
        acc.topFloor = &topFloor_;
    }

    if (folderFiles > filesPerDir) {
        uint64_t keptBytes = 0;
        for (const FileItem& file : kept) keptBytes += file.size;
        const int64_t folded = folderFiles - filesPerDir;
        f.others = SpaceNode::makeItem(nodeArena(), folder, {}, ws.othersName(folded, othersFormat_),
                                       SpaceNode::Kind::others, folderBytes - keptBytes, folded);
    }
    // Kept in listing order: the final sort by size puts equal sizes in the same order
    // as a sort of the file list would.
    f.fileNodes.reserve(kept.size());
    for (const FileItem& file : kept) {
        auto fn = SpaceNode::makeItem(nodeArena(), folder, file.name, file.name, SpaceNode::Kind::file, file.size, 1);
        fn->date = spaceDate(file.mtime);
        fn->inode = file.ino;
        f.fileNodes.push_back(std::move(fn));
    }

    // The descriptor stays while subfolders are to be opened from it: for a single one,
    // opened next on this thread, always; for several, while the scan's bound allows.
    // Past it they are opened from the nearest held ancestor.
    const size_t n = f.subfolders.size();
    if (n == 0) {
        ::close(fd);
        return false;
    }
    bool hold = n == 1;
    if (!hold && heldFds_.fetch_add(1, std::memory_order_relaxed) < maxHeldFolders) {
        hold = true;
        f.held = true;
    } else if (!hold) {
        heldFds_.fetch_sub(1, std::memory_order_relaxed);
    }
    if (hold) {
        f.fd = fd;
        f.opener = &f;
        f.fdUses.store(uint32_t(n), std::memory_order_relaxed);
    } else {
        ::close(fd);
        f.opener = f.up ? f.up->opener : nullptr;
        // Taken before this folder gives back its own use of it (walkFrom).
        if (f.opener) f.opener->fdUses.fetch_add(uint32_t(n), std::memory_order_relaxed);
    }
    return true;
}

void SpaceScanner::completeFolder(Walk& w, int worker, Folder* f) {
    for (;;) {
        SpaceNodePtr node = finishFolder(*f);
        std::unique_ptr<Accum> acc = std::move(f->acc);
        for (std::unique_ptr<Accum>& sub : f->subAccs) {
            if (!sub) continue;
            if (acc)
                acc->merge(std::move(*sub));
            else
                acc = std::move(sub);
        }
        Folder* up = f->up;
        const uint32_t slot = f->slot;
        WalkRoot* root = f->root;
        w.recycle(worker, f);
        if (!up) {
            root->node = std::move(node);
            root->acc = std::move(acc);
            return;
        }
        up->subnodes[slot] = std::move(node);
        up->subAccs[slot] = std::move(acc);
        if (up->left.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
        f = up;
    }
}

SpaceNodePtr SpaceScanner::finishFolder(Folder& f) {
    if (!f.node || cancelled.load(std::memory_order_relaxed)) return nullptr;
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

// ---- packages

std::pair<uint64_t, int64_t> SpaceScanner::sizePackage(Walk& w, int worker, const std::string& path) {
    auto job = std::make_shared<PackageFolder::Job>();
    job->left.store(1);
    // What this thread kept to itself goes to the others while it sizes the package.
    w.team.share(worker);
    w.team.push(worker, {new PackageFolder{job, path}, 0, packageTask}, true);
    // Its folders are queued on top of this thread's list: it takes them itself, newest
    // first, while others take the oldest. Meanwhile it sizes any package's folders, its
    // own or another's (they never wait), so that two threads sizing a package each can
    // never wait on folders the other holds; with none left it waits for the last of its own.
    const auto anyPackage = [](const WalkTeam::Task& t) { return t.kind == packageTask; };
    while (job->left.load(std::memory_order_acquire) != 0) {
        if (!w.team.runAccepted(worker, anyPackage)) std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return {job->bytes.load(), job->files.load()};
}

void SpaceScanner::sizePackageFolder(Walk& w, int worker, PackageFolder* p) {
    std::unique_ptr<PackageFolder> own(p);
    PackageFolder::Job& job = *p->job;
    std::optional<Listing> listing;
    if (!cancelled.load(std::memory_order_relaxed)) listing = listBulk(p->path);
    if (listing) {
        uint64_t bytes = 0;
        int64_t files = 0;
        for (const Entry& e : listing->entries) {
            if (cancelled.load(std::memory_order_relaxed)) break;
            if (e.isDir) {
                std::string sub = childPath(p->path, e.name);
                if (mountPoints_.count(sub) || !onVolume(e.dev, AT_FDCWD, sub.c_str())) continue;
                job.left.fetch_add(1, std::memory_order_relaxed);
                w.team.push(worker, {new PackageFolder{p->job, std::move(sub)}, 0, packageTask}, true);
            } else if (e.isFile) {
                const uint64_t s = countedSize(e);
                bytes += s;
                files += 1;
            }
        }
        job.bytes.fetch_add(bytes, std::memory_order_relaxed);
        job.files.fetch_add(files, std::memory_order_relaxed);
        addProgress(files, bytes);
    }
    job.left.fetch_sub(1, std::memory_order_acq_rel);
}

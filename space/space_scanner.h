#pragma once
// One scan of a volume: the directory listing and skip rules, the parallel walk
// into a size tree with its side lists, and the assembly of the volume's result.
// A scanner is used for one scan only; `cancelled` may be set from any thread.
#include "space/big_file.h"
#include "space/disk_reads.h"
#include "space/media_summary.h"
#include "space/node_arena.h"
#include "space/path_profile.h"
#include "space/space_node.h"
#include "space/volume_scan.h"
#include "space/walk_team.h"

#include <QString>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What the assembly reads of a mounted volume (filled from the sampler's VolumeInfo).
struct SpaceVolume {
    std::string id;    // mount path; "/" is the start-up volume
    std::string name;  // UTF-8
    uint64_t total = 0;
    uint64_t free = 0;
    uint64_t purgeable = 0;
    int snapshots = 0;
    // Space the file system has handed out, (f_blocks - f_bfree) x f_frsize; unlike
    // total - free it leaves out blocks reserved for root. total - free when unknown.
    std::optional<uint64_t> allocated;
};

// (f_blocks - f_bfree) x f_frsize of the file system mounted at `path`.
std::optional<uint64_t> fileSystemAllocatedBytes(const std::string& path);

class SpaceScanner {
public:
    // One directory entry. `name` points into the listing that holds it.
    struct Entry {
        std::string_view name;
        bool isDir = false;
        bool isFile = false;
        uint64_t dev = 0;
        uint64_t size = 0;  // bytes on disk: allocated where the file system reports it (0 too), else logical
        uint64_t length = 0;  // the file's length: what duplicates are grouped and picked by
        uint32_t nlink = 1;
        uint64_t ino = 0;
        int64_t mtime = 0;  // seconds since 1970
        int64_t birth = 0;  // creation time; the modification time where the file system has none
        // False for a folder listed by its type alone (the walk's listing, or a folder that
        // cannot be searched): `dev` is the listed folder's own, and the times are unknown
        // until it is given a status.
        bool hasStatus = true;
    };
    // The entries of one folder in file-system order, with the storage of their names.
    struct Listing {
        std::vector<Entry> entries;
        std::vector<char> names;
        uint64_t dev = 0;  // the listed folder's device, when the walk's listing asked for it
    };

    // Side results of one branch of the walk.
    struct Accum {
        MediaSummary media;
        std::vector<BigFile> top;  // holds at least the 50 largest offered
        uint64_t topMin = 0;       // smallest size in `top` once it holds 50 or more
        std::vector<BigFile> dups;
        int64_t denied = 0;
        // Shared by the accumulators of one scan: the largest `topMin` any of them has
        // reached. At least 50 files of that size or more exist, so a smaller one can never
        // be among the scan's 50 largest and is not even made into a record. None: no floor.
        std::atomic<uint64_t>* topFloor = nullptr;

        // Offers one file or package to `top`; `path` is only built when it may be kept.
        template <class MakePath>
        void addTop(std::string_view name, MakePath&& makePath, uint64_t size, std::optional<SpaceDate> date) {
            if (!mayKeep(size)) return;
            pushTop(BigFile::make(std::string(name), makePath(), size, date));
        }
        bool mayKeep(uint64_t size) const {
            if (topFloor && size < topFloor->load(std::memory_order_relaxed)) return false;
            return top.size() < topKeep || size > topMin;
        }
        void merge(Accum&& other);

    private:
        void pushTop(BigFile&& record);
        // Sorts `top` by size, largest first (stable), and keeps the first 50.
        void trimTop();
        void raiseFloor();
    };

    static constexpr int filesPerDir = 12;
    static constexpr size_t topKeep = 50;
    static constexpr size_t topTrimAt = 80;
    static constexpr uint64_t dupMinBytes = 50'000'000;

    // The profile the app uses, for the current home folder.
    SpaceScanner();
    explicit SpaceScanner(PathProfile profile);
    SpaceScanner(const SpaceScanner&) = delete;
    SpaceScanner& operator=(const SpaceScanner&) = delete;

    std::atomic<bool> cancelled{false};
    // Progress: regular files and bytes counted so far.
    int64_t files() const { return files_.load(std::memory_order_relaxed); }
    uint64_t bytes() const { return bytes_.load(std::memory_order_relaxed); }

    // Device of the scan's starting folder; 0 = no device filter. Folders on other
    // subvolumes of the same file system count as on it too (see onVolume).
    uint64_t device = 0;
    // While the folders come from memory, those at depths below this hand their subfolders
    // to the other threads at once; deeper ones keep them to the thread that listed them
    // until some thread is idle. Once the walk is found to wait on the disk, all are handed
    // round at once.
    int parallelDepth = 6;
    // Folder descriptors the walk holds open for the subfolders' openat, bounded below the
    // usual descriptor limit; past it a folder is opened again from its nearest held ancestor.
    int maxHeldFolders = 256;
    // Lists every folder with readdir + fstatat (the fallback), as when statx is refused.
    bool useReaddirListing = false;

    const PathProfile& profile() const { return profile_; }
    // Whether the walk's folders come from the disk; tests feed it.
    DiskReads& diskReads() { return diskReads_; }

    // --- listing and rules
    std::optional<Listing> listBulk(const std::string& path) const;
    std::optional<Listing> listReaddir(const std::string& path) const;
    std::string displayName(const std::string& path, std::string_view lastComponent) const {
        return profile_.displayName(path, lastComponent);
    }
    // Bytes a regular file counts: its size at the first sighting of a multiply linked
    // file (keyed by device and inode), 0 at the others.
    uint64_t countedSize(const Entry& e);

    // --- walk
    // The folder's complete node, or none when cancelled. `parent` is set weakly;
    // the caller appends the node itself.
    SpaceNodePtr scanDirectory(const std::string& path, const SpaceNodePtr& parent, int depth, Accum& acc);

    // --- assembly
    // Blocks until the scan is complete; none when cancelled. `duration` is left 0.
    VolumeScanPtr scanVolume(const SpaceVolume& volume);

    // A file's creation time; its modification time where the file system has none.
    static int64_t birthTime(const struct statx& sx, int64_t mtime);

private:
    // Lists a folder already open into `out`, reusing its storage; false when it cannot be
    // listed. The descriptor stays open.
    // With `foldersByType`, subfolders get no status call of their own (see Entry::hasStatus).
    bool listInto(int fd, const std::string& path, Listing& out, bool foldersByType = false) const;
    // Fills in the status of a folder listed by type; false when it is gone.
    bool statusOf(int folderFd, Entry& e) const;
    // Before a walk from these folders: reads the mount points below them, so that only
    // those subfolders need a status call to tell their device.
    // Mount points below the roots are boundaries: another file system, or another view
    // (a bind mount) of this one that would count its files again.
    void prepareWalk(const std::vector<std::string>& roots);
    bool listReaddirInto(const std::string& path, Listing& out) const;
    // One walk: its threads and what they share (space_walk.cpp).
    struct Walk;
    // One folder between its listing and its assembly.
    struct Folder;
    struct PackageFolder;
    // A folder a walk starts from, and its result.
    struct WalkRoot {
        std::string path;
        SpaceNodePtr parent;
        int depth = 0;
        // The root's node (none when cancelled or left out) and its side results.
        SpaceNodePtr node;
        std::unique_ptr<Accum> acc;
    };
    // Walks the roots on a team of threads (as many as CPUs, more once the folders are found
    // to come from the disk); each root's node and side results are filled in.
    void walk(std::vector<WalkRoot>& roots);
    static void runTask(void* walk, int worker, const WalkTeam::Task& task);
    // Walks subfolder `index` of `up` (or root `index` of the walk when none), then, while
    // the folder has subfolders, its first one on this thread; the others are queued.
    void walkFrom(Walk& w, int worker, Folder* up, uint32_t index);
    // Lists the folder open at `fd` (taking the descriptor) into `f`: false when it is
    // finished already (a leaf, denied, left out or cancelled).
    bool listFolder(Walk& w, int worker, Folder& f, int fd);
    // Opens subfolder path `path` of `f`: from f's descriptor, the nearest held ancestor's,
    // or the root's path, one name at a time. -1 when it cannot be opened.
    int openSubfolder(const Folder& f, const std::string& path) const;
    // Lets go of one use of the descriptor `f` opens its subfolders from.
    void releaseOpener(Folder& f);
    // `f` and everything below it are done: assembles it and, in turn, every folder above
    // it whose last subfolder it was.
    void completeFolder(Walk& w, int worker, Folder* f);
    // The folder's node with its children, or none when cancelled.
    SpaceNodePtr finishFolder(Folder& f);
    // Package sizing on the walk's threads; this one helps until the package is done.
    std::pair<uint64_t, int64_t> sizePackage(Walk& w, int worker, const std::string& path);
    void sizePackageFolder(Walk& w, int worker, PackageFolder* p);
    // Where this scan's nodes and their bytes come from; none: the general heap.
    NodeArena* nodeArena();
    void addProgress(int64_t files, uint64_t bytes);
    // Whether a folder on device `dev` belongs to the scanned volume: its own device, or
    // another subvolume of the same file system. The folder is `name` relative to `atFd`
    // (opened only the first time a device is met), or the open folder `fd`.
    bool onVolume(uint64_t dev, int atFd, const char* name);
    bool onVolumeFd(uint64_t dev, int fd);
    // Sets `device` and the volume's file-system identity from its starting folder;
    // false when its status cannot be read (no device filter then).
    bool setVolumeDevice(const std::string& path);

    PathProfile profile_;
    NodeArena nodeArena_;
    // Name of a folder's `others` node, looked up once per scan.
    QString othersFormat_;
    std::atomic<uint64_t> topFloor_{0};
    DiskReads diskReads_;
    // The file system of `device` where its device number alone does not name it (btrfs),
    // and the verdict of onVolume for each other device met.
    std::optional<std::string> volumeFileSystem_;
    std::mutex devicesLock_;
    std::unordered_map<uint64_t, bool> otherDevices_;
    // Set by prepareWalk: subfolders are listed by type, and these (spelled as the walk
    // spells paths) are the mount points they may be.
    bool foldersByType_ = false;
    std::unordered_set<std::string> mountPoints_;
    std::atomic<int64_t> files_{0};
    std::atomic<uint64_t> bytes_{0};
    // Folder descriptors held open now (see maxHeldFolders).
    std::atomic<int> heldFds_{0};

    struct InodeKey {
        uint64_t dev, ino;
        bool operator==(const InodeKey&) const = default;
    };
    struct InodeHash {
        size_t operator()(const InodeKey& k) const { return std::hash<uint64_t>()(k.ino * 0x9E3779B97F4A7C15ull ^ k.dev); }
    };
    // Multiply linked files already counted, sharded to keep threads apart.
    struct alignas(64) InodeShard {
        std::mutex lock;
        std::unordered_set<InodeKey, InodeHash> seen;
    };
    static constexpr size_t inodeShards = 64;
    std::array<InodeShard, inodeShards> inodes_;
};

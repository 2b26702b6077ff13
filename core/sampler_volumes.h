#pragma once
// The mounted local volumes of a sample, with per-volume caches keyed by mount
// path.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/snapshot.h"
#include "platform/runtime/clock.h"
#include "platform/storage/disk_description.h"
#include "platform/storage/mount_watch.h"
#include "platform/storage/mounts.h"

// The comes-before test of the list: "/" first, the rest by name as plain text.
bool volumeOrder(const VolumeInfo& a, const VolumeInfo& b);

// Which mounts are volumes: "/" always; otherwise a block-device file system
// mounted whole (not a bind mount), not a boot partition, not hidden.
bool isVolumeMount(const MountRecord& m, bool isBlockDevice);

// How a volume appears in the list, shared with whoever must find it there
// again (the card watcher): the id is the mount path, the name its file-system
// label, else the last path component; sizes count fundamental blocks.
inline QString volumeId(const std::string& mountPath) { return QString::fromUtf8(mountPath); }
QString volumeName(const std::string& mountPath, const std::optional<BlockDevice>& device);
inline uint64_t volumeTotalBytes(const FsStats& s) { return s.blockSize * s.blocks; }
inline uint64_t volumeFreeBytes(const FsStats& s) { return s.blockSize * s.availableBlocks; }
// df's Used: the blocks handed out, without those the file system keeps for root.
inline std::optional<uint64_t> volumeUsedBytes(const FsStats& s) {
    if (!s.freeBlocks || *s.freeBlocks > s.blocks) return std::nullopt;
    return s.blockSize * (s.blocks - *s.freeBlocks);
}

class VolumeReader {
public:
    using StatFs = std::function<std::optional<FsStats>(const std::string&)>;
    explicit VolumeReader(const Clock& clock, StatFs statFs = fsStats) : clock_(clock), statFs_(std::move(statFs)) {}

    // Appends the volumes to the sample and sorts them. The mount table and the
    // block devices under it are read again only after the kernel reports a
    // mount change; sizes come from statvfs on every call.
    void read(Snapshot& s);

    static constexpr double importantUsePeriod = 10;  // seconds

private:
    struct IoReading {
        uint64_t r = 0, w = 0;
        double t = 0;
    };
    struct Rates {
        double read = 0, write = 0;
        int errors = 0;
    };
    // Everything kept for one mount path; dropped when the path leaves the
    // sample or a different device is mounted there.
    struct PathCache {
        unsigned major = 0, minor = 0;
        std::optional<uint64_t> finderAvail;
        uint64_t purgeable = 0;
        std::optional<QString> name;
        std::optional<bool> ejectable;
        std::optional<bool> card;
        std::optional<IoReading> prevVolIO;
        std::optional<QString> id;
        std::optional<DiskIoCounterSource> io;
        uint64_t pass = 0;  // the last read that listed the path
    };
    // A mount that is a volume, with its device, as of the last table read.
    struct Mounted {
        std::string path;
        unsigned major = 0, minor = 0;
        std::optional<BlockDevice> device;
    };
    void refreshMounts();
    std::optional<Rates> readVolumeIO(PathCache& cache, const BlockDevice& device);

    const Clock& clock_;
    StatFs statFs_;
    std::optional<double> lastFinderCheck_;  // uptime seconds
    std::map<std::string, PathCache> caches_;
    MountTableWatch mountWatch_;
    std::vector<Mounted> mounts_;
    bool tableRead_ = false;
    uint64_t pass_ = 0;
};

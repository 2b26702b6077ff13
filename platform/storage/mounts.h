#pragma once
// The mount table and file-system sizes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct MountRecord {
    unsigned major = 0, minor = 0;  // the device the mount lives on
    std::string root;               // part of that file system mounted here ("/" unless a bind mount)
    std::string mountPath;
    std::string fsType;
    std::string source;                // device path or other source text
    std::vector<std::string> options;  // per-mount and user options together
};

// /proc/self/mountinfo with octal escapes ("\040") decoded, in table order;
// user options recorded by mount(8) in /run/mount/utab (such as x-gvfs-hide)
// are added to their mounts. None when the table cannot be read.
std::optional<std::vector<MountRecord>> readMountTable();

// "\040" -> " " and the like; anything else stays as it is.
std::string decodeMountField(std::string_view field);

// Sizes from statvfs: block size is the fundamental one (f_frsize). Never call
// on the main thread: a dead network mount can block.
struct FsStats {
    uint64_t blockSize = 0;
    uint64_t blocks = 0;
    uint64_t availableBlocks = 0;  // for unprivileged users
    std::optional<uint64_t> freeBlocks = std::nullopt;  // for root too (f_bfree); none when unknown
};
std::optional<FsStats> fsStats(const std::string& mountPath);

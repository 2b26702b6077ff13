#pragma once
// Device facts from sysfs in the shape of the registry services the sampler's
// readers walk: graphics accelerators and block-storage drivers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <map>
#include <string_view>

#include "platform/system/kept_file.h"

// One graphics accelerator (a /sys/class/drm/cardN with a device).
struct AcceleratorStats {
    std::string name;
    // Load in percent as the driver reports it (amdgpu's gpu_busy_percent);
    // absent when the driver gives none or the file is malformed.
    std::optional<double> deviceUtilization;
};
// The cards of /sys/class/drm with their load files kept open; the folder is
// listed again only when its entries changed.
class AcceleratorSource {
public:
    // Valid until the next read.
    const std::vector<AcceleratorStats>& read();

private:
    struct Card {
        std::string name;
        KeptFile busy;
    };
    KeptFolder drm_{"/sys/class/drm"};
    std::vector<Card> cards_;
    std::vector<AcceleratorStats> stats_;
};

// One physical disk (an entry of /sys/block with a device link): partitions,
// loop, ram, zram, dm and md devices are left out, which would count the same
// bytes twice or count memory.
struct BlockStorageStats {
    std::string_view name;  // valid until the next read
    uint64_t bytesRead = 0;
    uint64_t bytesWritten = 0;
};
// /proc/diskstats through a descriptor kept open. Whether a name is a physical
// disk is looked up in /sys/block when the name first shows up in the list and
// kept while it stays there.
class BlockStorageDrivers {
public:
    // Into `out` (its storage reused); false when /proc/diskstats cannot be read.
    bool read(std::vector<BlockStorageStats>& out);
    // Moves whenever the set of block devices in the list changed.
    const uint64_t& listGeneration() const { return generation_; }

private:
    struct Known {
        bool physical = false;
        uint64_t pass = 0;  // the last read that listed the name
    };
    KeptFile diskstats_{"/proc/diskstats"};
    std::map<std::string, Known, std::less<>> known_;
    uint64_t pass_ = 0;
    uint64_t generation_ = 0;
};

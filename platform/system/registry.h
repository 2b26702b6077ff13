#pragma once
// Device facts from sysfs in the shape of the registry services the sampler's
// readers walk: graphics accelerators and block-storage drivers.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// One graphics accelerator (a /sys/class/drm/cardN with a device).
struct AcceleratorStats {
    std::string name;
    // Load in percent as the driver reports it (amdgpu's gpu_busy_percent);
    // absent when the driver gives none or the file is malformed.
    std::optional<double> deviceUtilization;
};
std::vector<AcceleratorStats> accelerators();

// One physical disk (an entry of /sys/block with a device link): partitions,
// loop, ram, zram, dm and md devices are left out, which would count the same
// bytes twice or count memory.
struct BlockStorageStats {
    std::string name;
    uint64_t bytesRead = 0;
    uint64_t bytesWritten = 0;
};
// None when /proc/diskstats cannot be read.
std::optional<std::vector<BlockStorageStats>> blockStorageDrivers();

#pragma once
// What sysfs and udev say about the disk behind a mounted block device: the
// facts the volume list and the memory-card tests ask of the platform.
#include <cstdint>
#include <optional>
#include <string>

#include "platform/system/kept_file.h"

// The block device of a mount, and the whole disk it belongs to (a partition's
// parent; the device itself when it is not a partition).
struct BlockDevice {
    std::string name;  // "sdb1"
    std::string disk;  // "sdb"
    unsigned major = 0, minor = 0;
};
// None when major:minor is not a block device (tmpfs, proc, overlay, network).
std::optional<BlockDevice> blockDeviceOf(unsigned major, unsigned minor);

// The disk's description; a fact the system does not give is absent.
struct DiskDescription {
    std::optional<std::string> deviceModel;
    std::optional<std::string> deviceProtocol;  // "USB", "Secure Digital", "Disk Image", "SATA", ...
    std::optional<std::string> mediaName;
    std::optional<bool> mediaRemovable;
    std::optional<bool> deviceInternal;
    std::optional<bool> mediaEjectable;
};
DiskDescription describeDisk(const BlockDevice& device);

// Cumulative bytes of the whole disk and its I/O error count (0 when the driver
// keeps none); none when its statistics cannot be read.
struct DiskIoCounters {
    uint64_t bytesRead = 0;
    uint64_t bytesWritten = 0;
    int errors = 0;
};
std::optional<DiskIoCounters> diskIoCounters(const std::string& disk);

// The same figures read again and again through the disk's files kept open.
class DiskIoCounterSource {
public:
    explicit DiskIoCounterSource(const std::string& disk);
    std::optional<DiskIoCounters> read();

private:
    bool plainName_;
    KeptFile stat_;
    KeptFile errors_;
};

// The file-system label from udev, when readable.
std::optional<std::string> fileSystemLabel(const BlockDevice& device);

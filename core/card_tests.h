#pragma once
// Whether a mounted volume is a memory card. Pure queries: nothing changes,
// nothing is kept.
#include <string>

#include "platform/storage/disk_description.h"

// Not internal (or ejectable, or removable) and holds a "DCIM" or
// "PRIVATE/M4ROOT" folder.
bool isCameraCard(const std::string& mountPath);
// A camera card, or a disk its description calls a card or a card reader.
bool isMemoryCard(const std::string& mountPath);

// The two steps over facts already read (for callers that hold them).
bool isCameraCard(const std::string& mountPath, const std::optional<DiskDescription>& volume);
bool describesMemoryCard(const DiskDescription& disk);

// The block device mounted at `mountPath` (the mount in view there), and the
// description of its disk; none when nothing is mounted there from a block device.
std::optional<BlockDevice> volumeDevice(const std::string& mountPath);
std::optional<DiskDescription> describeVolume(const std::string& mountPath);

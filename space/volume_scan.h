#pragma once
// The finished scan of one volume. After the scan returns it lives on the main thread.
#include "space/big_file.h"
#include "space/media_summary.h"
#include "space/space_node.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class VolumeScan;
using VolumeScanPtr = std::shared_ptr<VolumeScan>;

class VolumeScan {
public:
    // top, dupCandidates empty, media empty, deniedCount 0, finished now,
    // usedAtScan 0, not light, duration 0.
    VolumeScan(std::string volumeID, std::string volumeName, SpaceNodePtr root);
    static VolumeScanPtr make(std::string volumeID, std::string volumeName, SpaceNodePtr root) {
        return std::make_shared<VolumeScan>(std::move(volumeID), std::move(volumeName), std::move(root));
    }

    // Keeps the root and its direct children with their sizes and counts, and lets go of
    // everything deeper and of the duplicate candidates. The kept nodes are copies made
    // outside the scan's node storage, so that the storage and the freed heap go back to
    // the system.
    void lighten();

    const std::string volumeID;    // the volume's mount path ("/" for the start-up volume)
    const std::string volumeName;  // UTF-8
    const SpaceNodePtr root;
    std::vector<BigFile> top;            // largest first, at most 50
    MediaSummary media;
    std::vector<BigFile> dupCandidates;  // >= 50,000,000 bytes, walk order; date = creation time
    int64_t deniedCount = 0;
    std::chrono::system_clock::time_point finished;
    uint64_t usedAtScan = 0;
    // Of "System & other": blocks the file system reserves for root, which df counts
    // neither as used nor as available.
    uint64_t reservedBytes = 0;
    bool light = false;
    double duration = 0;
};

#pragma once
// Disk throughput from the byte counters of every physical disk.
#include <cstdint>
#include <optional>
#include <vector>

#include "core/snapshot.h"
#include "platform/runtime/clock.h"
#include "platform/system/registry.h"

class DiskIoReader {
public:
    explicit DiskIoReader(const Clock& clock) : clock_(clock) {}
    // Fills diskRead and diskWrite.
    void read(Snapshot& s);
    // Moves when the kernel's list of block devices changed.
    const uint64_t* blockListGeneration() const { return &drivers_.listGeneration(); }

private:
    struct Counters {
        uint64_t read = 0;
        uint64_t write = 0;
        double time = 0;
    };
    const Clock& clock_;
    std::optional<Counters> prevIO;
    BlockStorageDrivers drivers_;
    std::vector<BlockStorageStats> stats_;
};

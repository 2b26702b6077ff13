#pragma once
// Disk throughput from the byte counters of every physical disk.
#include <cstdint>
#include <optional>

#include "core/snapshot.h"
#include "platform/runtime/clock.h"

class DiskIoReader {
public:
    explicit DiskIoReader(const Clock& clock) : clock_(clock) {}
    // Fills diskRead and diskWrite.
    void read(Snapshot& s);

private:
    struct Counters {
        uint64_t read = 0;
        uint64_t write = 0;
        double time = 0;
    };
    const Clock& clock_;
    std::optional<Counters> prevIO;
};

#pragma once
// Memory in use, total, compressed and swap, and the pressure level.
#include <cstdint>

#include "core/snapshot.h"
#include "platform/system/proc_stats.h"

class MemoryReader {
public:
    // `blockListGeneration` moves when the block devices change (zram devices come and go).
    explicit MemoryReader(const uint64_t* blockListGeneration = nullptr) : zram_(blockListGeneration) {}
    // Fills memTotal, memUsed, memCompressed, swapUsed and pressure.
    void read(Snapshot& s);
    uint64_t pageSize = 16384;  // until the start job has asked the kernel

private:
    KeptFile meminfo_{"/proc/meminfo"};
    KeptFile pressure_{"/proc/pressure/memory"};
    ZramUsage zram_;
};

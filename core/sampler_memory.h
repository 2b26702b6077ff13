#pragma once
// Memory in use, total, compressed and swap, and the pressure level.
#include <cstdint>

#include "core/snapshot.h"

class MemoryReader {
public:
    // Fills memTotal, memUsed, memCompressed, swapUsed and pressure.
    void read(Snapshot& s) const;
    uint64_t pageSize = 16384;  // until the start job has asked the kernel
};

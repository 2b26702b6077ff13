#pragma once
// Processor load from per-core tick differences between two samples.
#include <vector>

#include "core/snapshot.h"
#include "platform/system/proc_stats.h"

class CpuReader {
public:
    // Fills cpuTotal, cpuUser, cpuSystem and cores.
    void read(Snapshot& s);

private:
    std::vector<CpuTicks> prevCPU;
    std::vector<CpuTicks> ticks_;
    KeptFile procStat_{"/proc/stat"};
};

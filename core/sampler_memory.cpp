#include "core/sampler_memory.h"

#include <algorithm>

#include "platform/system/proc_stats.h"

void MemoryReader::read(Snapshot& s) {
    auto info = readMemInfo(meminfo_);
    if (info) {
        s.memTotal = physicalMemory(*info).value_or(0);
        if (auto vm = vmStatistics(*info, pageSize, zram_.bytes())) {
            // Purgeable pages are not in use; the floor keeps wired + compressed
            // as the least memUsed can be.
            const uint64_t appPages = vm->internalPageCount - std::min(vm->purgeableCount, vm->internalPageCount);
            s.memUsed = (appPages + vm->wireCount + vm->compressorPageCount) * pageSize;
            s.memCompressed = vm->compressorPageCount * pageSize;
        }
        if (auto swap = swapUsed(*info)) s.swapUsed = *swap;
    }
    if (auto level = memoryPressureLevel(pressure_)) s.pressure = *level;
}

#include "core/sampler_memory.h"

#include <algorithm>

#include "platform/system/proc_stats.h"

void MemoryReader::read(Snapshot& s) const {
    auto info = readMemInfo();
    if (info) {
        s.memTotal = physicalMemory(*info).value_or(0);
        if (auto vm = vmStatistics(*info, pageSize)) {
            // Purgeable pages are not in use; the floor keeps wired + compressed
            // as the least memUsed can be.
            const uint64_t appPages = vm->internalPageCount - std::min(vm->purgeableCount, vm->internalPageCount);
            s.memUsed = (appPages + vm->wireCount + vm->compressorPageCount) * pageSize;
            s.memCompressed = vm->compressorPageCount * pageSize;
        }
        if (auto swap = swapUsed(*info)) s.swapUsed = *swap;
    }
    if (auto level = memoryPressureLevel()) s.pressure = *level;
}

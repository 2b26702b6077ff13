#include "core/sampler_cpu.h"

#include "core/sampler_readers.h"

void CpuReader::read(Snapshot& s) {
    auto ticks = readCpuTicks();
    if (!ticks) return;
    // A change of core count costs one sample.
    if (ticks->size() == prevCPU.size()) {
        uint64_t sumUser = 0, sumSys = 0, sumTotal = 0;
        s.cores.reserve(ticks->size());
        for (size_t i = 0; i < ticks->size(); ++i) {
            const CpuTicks& now = (*ticks)[i];
            const CpuTicks& was = prevCPU[i];
            const uint64_t du = counterDelta(now.user, was.user);
            const uint64_t ds = counterDelta(now.sys, was.sys);
            const uint64_t di = counterDelta(now.idle, was.idle);
            const uint64_t dn = counterDelta(now.nice, was.nice);
            const uint64_t busy = du + ds + dn;
            const uint64_t total = busy + di;
            s.cores.push_back(total > 0 ? double(busy) / double(total) * 100 : 0);
            sumUser += du + dn;
            sumSys += ds;
            sumTotal += total;
        }
        if (sumTotal > 0) {
            s.cpuUser = double(sumUser) / double(sumTotal) * 100;
            s.cpuSystem = double(sumSys) / double(sumTotal) * 100;
            s.cpuTotal = s.cpuUser + s.cpuSystem;
        }
    }
    prevCPU = std::move(*ticks);
}

/*
 * Compares each core's tick counters with those of the previous successful read and turns the
 * differences into percentages. The first read only stores a baseline, and a failed one leaves it
 * alone, so the next result spans the longer gap.
 */
#include "core/sampler_cpu.h"

#include "core/sampler_readers.h"

void CpuReader::read(Snapshot& s) {
    if (!readCpuTicks(procStat_, ticks_)) return;
    // A change of core count costs one sample.
    if (ticks_.size() == prevCPU.size()) {
        uint64_t sumUser = 0, sumSys = 0, sumTotal = 0;
        s.cores.reserve(ticks_.size());
        for (size_t i = 0; i < ticks_.size(); ++i) {
            const CpuTicks& now = ticks_[i];
            const CpuTicks& was = prevCPU[i];
            const uint64_t du = counterDelta(now.user, was.user);
            const uint64_t ds = counterDelta(now.sys, was.sys);
            const uint64_t di = counterDelta(now.idle, was.idle);
            const uint64_t dn = counterDelta(now.nice, was.nice);
            const uint64_t busy = du + ds + dn;
            const uint64_t total = busy + di;
            // Differences of 20 user, 10 system, 0 nice and 70 idle give 30 / 100 = 30 %; a core
            // without new ticks shows 0.
            s.cores.push_back(total > 0 ? double(busy) / double(total) * 100 : 0);
            // Nice time counts as user time in the overall figures.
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
    // The old counters' storage takes the next sample's.
    prevCPU.swap(ticks_);
}

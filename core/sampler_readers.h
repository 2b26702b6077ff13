#pragma once
// The sampler's seam to its readers. Each reader family keeps its own
// previous-sample state; the sampler only orders them, times them and merges
// the slow groups. Every call runs on the sampler's queue (or, for the
// diagnostic modes, on a sampler that was never started).
#include <cstdint>
#include <memory>
#include <optional>

#include "core/snapshot.h"

// Latest HID temperature readings, kept by the sampler between HID runs.
struct HidTemps {
    struct Die {
        double avg = 0;
        double max = 0;
    };
    std::optional<double> ssd;
    std::optional<double> battery;
    std::optional<Die> die;
};

class SamplerReaders {
public:
    virtual ~SamplerReaders() = default;

    // The start job's preparation: page size, SMC connection, key discovery.
    virtual void start() {}

    // Fast readers, every tick.
    virtual void readCPU(Snapshot&) {}
    virtual std::optional<double> readGPU() { return std::nullopt; }
    virtual void readMemory(Snapshot&) {}
    virtual void readVolumes(Snapshot&) {}
    virtual void readDiskIO(Snapshot&) {}
    virtual void readNetwork(Snapshot&) {}

    // HID group: updates the readings it can get.
    virtual void readHIDTemps(HidTemps&) {}

    // Slow group, filling a fresh snapshot.
    virtual void readSMCTemps(Snapshot&) {}
    virtual void readFans(Snapshot&) {}
    virtual std::optional<BatteryInfo> readBattery() { return std::nullopt; }

    // The self-test's line on the SMC and the temperature keys it found.
    virtual QString smcSummary() const { return {}; }
};

// The readers of this machine.
std::unique_ptr<SamplerReaders> makeSystemReaders(Clock& clock = Clock::system());

// Difference of two 64-bit counters; one that went backwards (device or
// interface re-created) restarted and adds nothing.
inline uint64_t counterDelta(uint64_t now, uint64_t previous) { return now >= previous ? now - previous : 0; }

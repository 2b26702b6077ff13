/*
 * Gathers one reader per kind of measurement behind the SamplerReaders interface and hands the
 * bundle out through a factory. An override forwards to a single reader or free function, which
 * fills its part of the snapshot or returns a value. The temperature, fan and battery readers
 * share one SMC connection, which start() opens.
 */
#include "core/sampler_battery.h"
#include "core/sampler_cpu.h"
#include "core/sampler_disk.h"
#include "core/sampler_fans.h"
#include "core/sampler_gpu.h"
#include "core/sampler_memory.h"
#include "core/sampler_network.h"
#include "core/sampler_readers.h"
#include "core/sampler_temps.h"
#include "core/sampler_volumes.h"
#include "core/smc_values.h"
#include "platform/system/proc_stats.h"

namespace {

// This machine's readers. Volume snapshots are not counted (Linux has none).
class SystemReaders final : public SamplerReaders {
public:
    explicit SystemReaders(Clock& clock)
        : disk_(clock),
          memory_(disk_.blockListGeneration()),
          volumes_(clock),
          network_(clock),
          temps_(smc_),
          fans_(smc_),
          battery_(smc_, clock) {}

    void start() override {
        // A failed page size query leaves the memory reader's own value in place.
        if (auto size = hostPageSize()) memory_.pageSize = *size;
        // When the open fails the key lists stay empty and the SMC temperatures absent.
        if (smc_.open()) temps_.discoverKeys();
    }
    void readCPU(Snapshot& s) override { cpu_.read(s); }
    std::optional<double> readGPU() override { return gpu_.read(); }
    void readMemory(Snapshot& s) override { memory_.read(s); }
    void readVolumes(Snapshot& s) override { volumes_.read(s); }
    void readDiskIO(Snapshot& s) override { disk_.read(s); }
    void readNetwork(Snapshot& s) override { network_.read(s); }
    // The leading :: picks the free function; without it the member would call itself.
    void readHIDTemps(HidTemps& hid) override { ::readHIDTemps(hid); }
    void readSMCTemps(Snapshot& s) override { temps_.readSMCTemps(s); }
    void readFans(Snapshot& s) override { fans_.readFans(s); }
    std::optional<BatteryInfo> readBattery() override { return battery_.readBattery(); }
    QString smcSummary() const override { return temps_.smcSummary(); }

private:
    CpuReader cpu_;
    GpuReader gpu_;
    DiskIoReader disk_;  // before memory_, which follows its list of block devices
    MemoryReader memory_;
    VolumeReader volumes_;
    NetworkReader network_;
    // Declared before the three readers that are constructed with it, since members are built in
    // declaration order.
    SmcValues smc_;
    TempReader temps_;
    FanReader fans_;
    BatteryReader battery_;
};

}  // namespace

std::unique_ptr<SamplerReaders> makeSystemReaders(Clock& clock) { return std::make_unique<SystemReaders>(clock); }

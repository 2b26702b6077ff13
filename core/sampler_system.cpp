#include "core/sampler_cpu.h"
#include "core/sampler_disk.h"
#include "core/sampler_gpu.h"
#include "core/sampler_memory.h"
#include "core/sampler_network.h"
#include "core/sampler_readers.h"
#include "core/sampler_volumes.h"
#include "platform/proc_stats.h"

namespace {

// This machine's readers. Volume snapshots are not counted (Linux has none).
// Temperatures, fans and the battery keep the empty
// values of the seam until their readers land.
class SystemReaders final : public SamplerReaders {
public:
    explicit SystemReaders(Clock& clock) : volumes_(clock), disk_(clock), network_(clock) {}

    void start() override {
        if (auto size = hostPageSize()) memory_.pageSize = *size;
    }
    void readCPU(Snapshot& s) override { cpu_.read(s); }
    std::optional<double> readGPU() override { return readGPULoad(); }
    void readMemory(Snapshot& s) override { memory_.read(s); }
    void readVolumes(Snapshot& s) override { volumes_.read(s); }
    void readDiskIO(Snapshot& s) override { disk_.read(s); }
    void readNetwork(Snapshot& s) override { network_.read(s); }

private:
    CpuReader cpu_;
    MemoryReader memory_;
    VolumeReader volumes_;
    DiskIoReader disk_;
    NetworkReader network_;
};

}  // namespace

std::unique_ptr<SamplerReaders> makeSystemReaders(Clock& clock) { return std::make_unique<SystemReaders>(clock); }

// Cost of one sample with this machine's readers: each fast reader on its own,
// a plain tick (fast readers only) and a forced one (every group). Compare the
// CPU column: the wall time includes waiting for a busy machine.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <memory>

#include "core/sampler.h"

namespace {

void BM_SamplerTick(benchmark::State& state, bool force) {
    Sampler sampler(1);
    sampler.prepare();
    sampler.sample(true);  // previous counters in place, as on every later tick
    for (auto _ : state) benchmark::DoNotOptimize(sampler.sample(force));
}

BENCHMARK_CAPTURE(BM_SamplerTick, tick, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_SamplerTick, forced, true)->Unit(benchmark::kMicrosecond);

// One reader, called as the tick calls it, on a sample of its own each time.
template <class Read>
void BM_Reader(benchmark::State& state, Read read) {
    auto readers = makeSystemReaders();
    readers->start();
    Snapshot warm = Snapshot::empty();
    read(*readers, warm);  // first call: caches filled, previous counters in place
    for (auto _ : state) {
        Snapshot s = Snapshot::empty();
        read(*readers, s);
        benchmark::DoNotOptimize(s);
    }
}

BENCHMARK_CAPTURE(BM_Reader, cpu, [](SamplerReaders& r, Snapshot& s) { r.readCPU(s); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reader, gpu, [](SamplerReaders& r, Snapshot& s) { s.gpu = r.readGPU(); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reader, memory, [](SamplerReaders& r, Snapshot& s) { r.readMemory(s); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reader, volumes, [](SamplerReaders& r, Snapshot& s) { r.readVolumes(s); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reader, diskIO, [](SamplerReaders& r, Snapshot& s) { r.readDiskIO(s); })
    ->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_Reader, network, [](SamplerReaders& r, Snapshot& s) { r.readNetwork(s); })
    ->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

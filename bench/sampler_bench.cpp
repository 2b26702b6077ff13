// Cost of one sample with this machine's readers: a plain tick (fast readers
// only) and a forced one (every group).
#include <benchmark/benchmark.h>

#include <QCoreApplication>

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

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

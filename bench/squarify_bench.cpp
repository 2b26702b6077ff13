// The squarified layout over log-normal sizes (fixed seed): the 41 cells the map
// tab lays out at most, and far larger lists.
#include <benchmark/benchmark.h>

#include <random>

#include "spacewindow/treemap_layout.h"

namespace {

std::vector<SpaceNodePtr> logNormalNodes(size_t count) {
    std::mt19937_64 rng(41);
    std::lognormal_distribution<double> size(15.0, 3.0);  // median about 3 MB
    std::vector<SpaceNodePtr> nodes;
    nodes.reserve(count);
    for (size_t i = 0; i < count; ++i)
        nodes.push_back(SpaceNode::make("n", "/n", SpaceNode::Kind::file, uint64_t(size(rng)) + 1, 1));
    return nodes;
}

void BM_Squarify(benchmark::State& state) {
    const auto nodes = logNormalNodes(size_t(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(squarify(nodes, 1200, 800));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Squarify)->Arg(41)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

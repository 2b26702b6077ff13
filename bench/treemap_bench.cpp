// The treemap's hit test (the fast index against the linear rule) and the
// painting of its cell layer, over log-normal sizes (fixed seed), offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>

#include <algorithm>
#include <cstdlib>
#include <random>

#include "kit/symbols.h"
#include "platform/runtime/paths.h"
#include "spacewindow/treemap_cells.h"
#include "spacewindow/treemap_paint.h"

namespace {

// Nodes for every benchmark here. The fixed seed gives the same sizes for the same count, so the
// index and the linear rule are timed over equal layouts. Converting a draw to an integer drops
// its fraction, so one below 1 would become 0; the added 1 keeps every size positive.
std::vector<SpaceNodePtr> logNormalNodes(size_t count) {
    std::mt19937_64 rng(41);
    std::lognormal_distribution<double> size(15.0, 3.0);
    const std::string home = Paths::home();
    std::vector<SpaceNodePtr> nodes;
    nodes.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        // Every third item is a cache (an icon when big enough).
        const std::string path = home + (i % 3 ? "/data/n" : "/.cache/n") + std::to_string(i);
        // Items 6, 13, 20 and so on are folders. The cycles of 3 and 7 overlap: item 6 is a folder
        // under the cache path, item 13 one under the data path.
        const auto kind = i % 7 == 6 ? SpaceNode::Kind::dir : SpaceNode::Kind::file;
        nodes.push_back(SpaceNode::make("item " + std::to_string(i), path, kind, uint64_t(size(rng)) + 1, 1));
    }
    return nodes;
}

std::vector<QPointF> points(double w, double h, size_t count) {
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> x(0, w), y(0, h);
    std::vector<QPointF> out(count);
    for (auto& p : out) p = QPointF(x(rng), y(rng));
    return out;
}

void BM_HitIndex(benchmark::State& state) {
    const auto nodes = logNormalNodes(size_t(state.range(0)));
    const auto boxes = squarify(nodes, 1080, 680);
    const TreemapHitIndex index(boxes);
    // After this error the timing loop below runs no iteration, so no time is reported for a
    // layout without stripes.
    if (!index.isStriped()) state.SkipWithError("layout not striped");
    const auto ps = points(1080, 680, 4096);
    size_t i = 0;
    // The mask cycles through the 4096 prepared points (index 4096 wraps to 0) and works only
    // because that count is a power of two. Drawing random points here would add to the measured
    // time.
    for (auto _ : state) benchmark::DoNotOptimize(index.hitRank(ps[i++ & 4095]));
}

void BM_HitLinear(benchmark::State& state) {
    const auto nodes = logNormalNodes(size_t(state.range(0)));
    const auto boxes = squarify(nodes, 1080, 680);
    const auto ps = points(1080, 680, 4096);
    size_t i = 0;
    // Same seeds, area and counts as in BM_HitIndex, so the two times can be compared directly.
    for (auto _ : state) benchmark::DoNotOptimize(treemapHit(boxes, ps[i++ & 4095]));
}

void BM_HitIndexBuild(benchmark::State& state) {
    const auto nodes = logNormalNodes(size_t(state.range(0)));
    const auto boxes = squarify(nodes, 1080, 680);
    for (auto _ : state) benchmark::DoNotOptimize(TreemapHitIndex(boxes));
}

// Cell descriptions and the painted layer from a layout, as the view rebuilds it.
void paintLayer(benchmark::State& state, double w, double h, bool mini) {
    const auto nodes = logNormalNodes(size_t(state.range(0)));
    const auto boxes = squarify(nodes, w, h);
    QImage layer;
    // This untimed call only feeds the counters. The loop describes the cells again, so its time
    // covers both description and painting.
    const auto cells = treemapDrawnCells(boxes, mini, true);
    state.counters["drawn"] = double(cells.size());
    state.counters["icons"] = double(std::count_if(cells.begin(), cells.end(), [](const TreemapCell& c) { return !c.icon.empty(); }));
    state.counters["labels"] = double(std::count_if(cells.begin(), cells.end(), [](const TreemapCell& c) { return c.label; }));
    for (auto _ : state) {
        paintTreemapCellLayer(layer, treemapDrawnCells(boxes, mini, true), QSizeF(w, h), 2.0, Palette::Scheme::dark);
        benchmark::DoNotOptimize(layer.constBits());
    }
}
void BM_PaintCells(benchmark::State& state) { paintLayer(state, 1080, 680, false); }
void BM_PaintCellsMini(benchmark::State& state) { paintLayer(state, 202, 88, true); }

BENCHMARK(BM_HitIndex)->Arg(41)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_HitLinear)->Arg(41)->Arg(10'000)->Arg(100'000);
BENCHMARK(BM_HitIndexBuild)->Arg(41)->Arg(10'000)->Arg(100'000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PaintCells)->Arg(41)->Arg(100'000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaintCellsMini)->Arg(41)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // The final 0 keeps a platform already set in the environment. This must come before
    // QApplication, which picks its platform when constructed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    // Loaded before the benchmarks run, so this call stays out of their times.
    Symbols::load();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// The map tab over a folder of 50,000 files, offscreen: entering it (the first
// verdicts of every child for the sums included, and the repaint), and a replay of
// 1,000 pointer moves across its cells (each move's event, outline and card
// repaint), with the cell layer's and the side panel's rebuilds counted.
//
// The tree is the scan of ${BENCH_ROOT:-${TMPDIR:-/tmp}/scanbench}/tree-1m when
// it exists (made by ../shared/bench/run.sh trees), else an in-memory tree of
// its shape around a widest folder of 50,000 files.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <random>

#include <time.h>

#include "kit/symbols.h"
#include "platform/runtime/paths.h"
#include "space/space_scanner.h"
#include "spacewindow/hover_tip.h"
#include "spacewindow/map_tab.h"
#include "spacewindow/space_model.h"
#include "spacewindow/treemap_view.h"
#include "tests/spacewindow/space_window_fixture.h"

namespace {

using Clock = std::chrono::steady_clock;

// This thread's CPU time: a shared machine's other work does not count.
double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

constexpr int wideCount = 50'000;

std::string treePath() {
    const char* root = std::getenv("BENCH_ROOT");
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = root ? root : std::string(tmp ? tmp : "/tmp") + "/scanbench";
    return base + "/tree-1m";
}

// A home folder's shape: source trees, caches, a photo library, and one mail folder of 50,000 files.
std::vector<SpaceNodePtr> memoryTree(const std::string& top) {
    std::mt19937_64 rng(17);
    std::lognormal_distribution<double> size(9.0, 2.5);
    auto files = [&](const std::string& folder, int n) {
        std::vector<SpaceNodePtr> out;
        out.reserve(size_t(n));
        for (int i = 0; i < n; ++i) out.push_back(spacetest::file(folder + "/f" + std::to_string(i), uint64_t(size(rng)) + 1));
        std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->size > b->size; });
        return out;
    };
    std::vector<SpaceNodePtr> kids;
    kids.push_back(spacetest::dir(top + "/Mail", {spacetest::dir(top + "/Mail/cur", files(top + "/Mail/cur", wideCount))}));
    kids.push_back(spacetest::dir(top + "/.cache", {spacetest::dir(top + "/.cache/shards", files(top + "/.cache/shards", 4000))}));
    kids.push_back(spacetest::dir(top + "/Pictures", files(top + "/Pictures", 8000)));
    kids.push_back(spacetest::dir(top + "/src", files(top + "/src", 3000)));
    std::stable_sort(kids.begin(), kids.end(), [](const auto& a, const auto& b) { return a->size > b->size; });
    return kids;
}

SpaceNodePtr widest(const SpaceNodePtr& root, std::vector<SpaceNodePtr>& path) {
    SpaceNodePtr best = root;
    std::vector<std::pair<SpaceNodePtr, std::vector<SpaceNodePtr>>> work{{root, {}}};
    while (!work.empty()) {
        auto [n, p] = std::move(work.back());
        work.pop_back();
        if (n->children.size() > best->children.size()) {
            best = n;
            path = p;
        }
        for (const auto& c : n->children) {
            if (c->kind != SpaceNode::Kind::dir || c->children.empty()) continue;
            auto next = p;
            next.push_back(c);
            work.emplace_back(c, std::move(next));
        }
    }
    return best;
}

// The model and tab over one result, with the tab shown at the window's map size.
struct Setup {
    explicit Setup(VolumeScanPtr scan) {
        world.mount({vol});
        // Fresh, as a scan just made: no new scan starts.
        scan->usedAtScan = vol.total - vol.free;
        scan->finished = world.clock.wallNow();
        world.store->setResult(scan);
        model.select(vol.id);
        world.settle();
        tab = std::make_unique<MapTab>(model, scan);
        tab->resize(1032, 560);
        tab->show();
        QCoreApplication::processEvents();
    }
    VolumeInfo vol = spacetest::volume("/bench");
    spacetest::SpaceWorld world;
    SpaceModel model{world.sampler, *world.store};
    std::unique_ptr<MapTab> tab;
};

VolumeScanPtr makeScan(const VolumeInfo& vol) {
    const std::string tree = treePath();
    if (std::filesystem::is_directory(tree)) {
        SpaceScanner scanner;
        SpaceVolume volume;
        volume.id = volume.name = tree;
        VolumeScanPtr scan = scanner.scanVolume(volume);
        if (scan) return VolumeScan::make(vol.id.toStdString(), "bench", scan->root);
    }
    auto scan = VolumeScan::make(vol.id.toStdString(), "bench", spacetest::dir(Paths::home(), memoryTree(Paths::home())));
    return scan;
}

// Each round on a new tree: its verdicts are not computed yet. Only the entering is
// timed, not the making or the freeing of the tree.
void BM_EnterWidestFolder(benchmark::State& state) {
    const bool scanned = std::filesystem::is_directory(treePath());
    for (auto _ : state) {
        const VolumeInfo vol = spacetest::volume("/bench");
        Setup s(makeScan(vol));
        std::vector<SpaceNodePtr> path;
        const SpaceNodePtr wide = widest(s.model.currentNode(), path);
        for (const auto& p : path) s.model.enter(p);
        QCoreApplication::processEvents();

        const auto start = Clock::now();
        s.model.enter(wide);
        s.tab->side();
        s.tab->repaint();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());

        state.counters["children"] = double(wide->children.size());
        state.counters["cells"] = double(s.tab->treemap()->boxes().size());
        state.counters["scanned_tree"] = scanned ? 1 : 0;
    }
}

void BM_PointerMoves(benchmark::State& state) {
    const VolumeInfo vol = spacetest::volume("/bench");
    Setup s(makeScan(vol));
    std::vector<SpaceNodePtr> path;
    const SpaceNodePtr wide = widest(s.model.currentNode(), path);
    for (const auto& p : path) s.model.enter(p);
    s.model.enter(wide);
    TreemapView* map = s.tab->treemap();
    QCoreApplication::processEvents();

    // A zigzag over the whole treemap: 1,000 moves, crossing many cells.
    std::vector<QPointF> points;
    for (int i = 0; i < 1000; ++i) {
        const double t = i / 999.0;
        points.emplace_back(4 + (map->width() - 8) * std::abs(std::sin(t * 9.0)), 4 + (map->height() - 8) * t);
    }
    // Over every round: the first pays for the card's first shadow.
    double worst = 0, worstCpu = 0;
    const int layers = map->cellLayerBuilds(), sides = s.tab->sideBuilds();
    for (auto _ : state) {
        double total = 0;
        int cardMoves = 0;
        for (const QPointF& p : points) {
            const auto start = Clock::now();
            const double cpuStart = threadCpuMs();
            QMouseEvent move(QEvent::MouseMove, p, map->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(map, &move);
            QCoreApplication::processEvents();  // the repaint of the outline and the card
            const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            worst = std::max(worst, ms);
            worstCpu = std::max(worstCpu, threadCpuMs() - cpuStart);
            total += ms;
            cardMoves += s.tab->hoverTip()->showsCard() ? 1 : 0;
        }
        state.counters["worst_move_ms"] = worst;
        state.counters["worst_move_cpu_ms"] = worstCpu;
        state.counters["mean_move_ms"] = total / double(points.size());
        state.counters["cell_layer_rebuilds"] = map->cellLayerBuilds() - layers;
        state.counters["side_rebuilds"] = s.tab->sideBuilds() - sides;
        state.counters["moves_with_card"] = cardMoves;
        state.counters["cells"] = double(map->boxes().size());
    }
}

BENCHMARK(BM_EnterWidestFolder)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_PointerMoves)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    Symbols::load();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

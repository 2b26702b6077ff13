// bench_maptab [TREE | --built-in] [benchmark flags]: the map tab, offscreen, over the
// folder of the tree that holds the most files directly (50,000 in the shared
// tree-1m, which the scan keeps as its largest files and one cell for the rest):
// entering it (the first verdicts of every child for the sums included, and the
// repaint), and sweeps of 1,000 pointer moves across its cells (each move's event,
// outline and card repaint), with the cell layer's and the side panel's rebuilds
// counted. Each figure is a median with its range over 20
// samples: 20 enterings, each on a tree of its own whose verdicts are not made
// yet, and 20 sweeps.
//
// TREE defaults to ${BENCH_ROOT:-${TMPDIR:-/tmp}/scanbench}/tree-1m (made by
// bench/run.sh trees in the shared bench folder) and is scanned; without it, or
// with --built-in, an in-memory tree of its shape around a folder of 50,000 files.
// Before timing anything it prints what it measures, and stops with one line and
// exit status 1 when the folder gives no cell on the map or no move shows a card.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMouseEvent>
#include <QtGlobal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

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

constexpr int samples = 20;
constexpr int wideCount = 50'000;
constexpr int movesPerSweep = 1000;

// Where the tree comes from: a folder to scan, or the built-in tree when empty.
std::string treeFolder;

std::string defaultTree() {
    const char* root = std::getenv("BENCH_ROOT");
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = root ? root : std::string(tmp ? tmp : "/tmp") + "/scanbench";
    return base + "/tree-1m";
}

// File names are outside text: control bytes are shown escaped.
std::string shown(std::string_view bytes) {
    std::string out;
    for (const unsigned char c : bytes) {
        if (c < 0x20 || c == 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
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

// Files directly in a folder: its file nodes and the files its others node folds.
int64_t directFiles(const SpaceNode& n) {
    int64_t count = 0;
    for (const SpaceNodePtr& c : n.children)
        if (c->kind == SpaceNode::Kind::file || c->kind == SpaceNode::Kind::others) count += c->files;
    return count;
}

// The folder below the top holding the most files directly; of equal ones the first
// in the map's order; none when no folder holds a file. A folder of empty subfolders
// (the widest of the shared trees) has no cells.
SpaceNodePtr fullest(const SpaceNodePtr& root) {
    SpaceNodePtr best;
    int64_t bestFiles = 0;
    std::vector<SpaceNodePtr> work;
    const auto below = [&](const SpaceNode& n) {
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c)
            if ((*c)->kind == SpaceNode::Kind::dir && !(*c)->children.empty()) work.push_back(*c);
    };
    below(*root);
    while (!work.empty()) {
        SpaceNodePtr n = std::move(work.back());
        work.pop_back();
        if (const int64_t files = directFiles(*n); files > bestFiles) {
            best = n;
            bestFiles = files;
        }
        below(*n);
    }
    return best;
}

// The folders to enter, from a child of the root down to `target`'s parent.
std::vector<SpaceNodePtr> pathAbove(const SpaceNodePtr& root, const SpaceNodePtr& target) {
    std::vector<SpaceNodePtr> path;
    for (SpaceNodePtr n = target->parent.lock(); n && n != root; n = n->parent.lock()) path.push_back(n);
    std::reverse(path.begin(), path.end());
    return path;
}

struct Scan {
    VolumeScanPtr scan;
    int64_t files = 0;  // in the whole tree
    std::string error;
};

Scan makeScan(const VolumeInfo& vol) {
    if (treeFolder.empty()) {
        auto scan = VolumeScan::make(vol.id.toStdString(), "bench", spacetest::dir(Paths::home(), memoryTree(Paths::home())));
        return {scan, scan->root->files, {}};
    }
    SpaceScanner scanner;
    SpaceVolume volume;
    volume.id = volume.name = treeFolder;
    const VolumeScanPtr scanned = scanner.scanVolume(volume);
    if (!scanned) return {nullptr, 0, "the scan of " + shown(treeFolder) + " failed"};
    return {VolumeScan::make(vol.id.toStdString(), "bench", scanned->root), scanned->root->files, {}};
}

// The model and tab over one result, with the tab shown at the window's map size,
// and the map at the folder above the chosen one.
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
        folder = fullest(scan->root);
        if (!folder) return;
        for (const SpaceNodePtr& p : pathAbove(scan->root, folder)) model.enter(p);
        QCoreApplication::processEvents();
    }
    // The chosen folder, shown on the map.
    void enter() {
        model.enter(folder);
        tab->side();
        tab->repaint();
    }
    TreemapView* map() const { return tab->treemap(); }

    VolumeInfo vol = spacetest::volume("/bench");
    spacetest::SpaceWorld world;
    SpaceModel model{world.sampler, *world.store};
    std::unique_ptr<MapTab> tab;
    SpaceNodePtr folder;
};

// The tab the sweeps run on, set up once in main.
Setup* shared = nullptr;

// A zigzag over the whole treemap, crossing many cells.
std::vector<QPointF> zigzag(const TreemapView& map) {
    std::vector<QPointF> points;
    for (int i = 0; i < movesPerSweep; ++i) {
        const double t = i / double(movesPerSweep - 1);
        points.emplace_back(4 + (map.width() - 8) * std::abs(std::sin(t * 9.0)), 4 + (map.height() - 8) * t);
    }
    return points;
}

struct Sweep {
    std::vector<double> moveMs;
    int cards = 0;  // moves after which the card shows
};

Sweep sweep(Setup& s) {
    TreemapView* map = s.map();
    Sweep out;
    out.moveMs.reserve(movesPerSweep);
    for (const QPointF& p : zigzag(*map)) {
        const auto start = Clock::now();
        QMouseEvent move(QEvent::MouseMove, p, map->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(map, &move);
        QCoreApplication::processEvents();  // the repaint of the outline and the card
        out.moveMs.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        out.cards += s.tab->hoverTip()->showsCard() ? 1 : 0;
    }
    return out;
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One sample per round: one entering, on a new tree.
void BM_EnterFolder(benchmark::State& state) {
    const VolumeInfo vol = spacetest::volume("/bench");
    Scan scan = makeScan(vol);
    if (!scan.scan) {
        state.SkipWithError(scan.error.c_str());
        return;
    }
    Setup s(scan.scan);
    if (!s.folder || s.folder->path() != shared->folder->path()) {
        state.SkipWithError("this round's tree has another folder with the most files");
        return;
    }
    for (auto _ : state) s.enter();
    state.counters["files"] = double(directFiles(*s.folder));
    state.counters["entries"] = double(s.folder->children.size());
    state.counters["cells"] = double(s.map()->boxes().size());
}

// One sample per sweep of 1,000 moves over the shared tab.
void BM_PointerMoves(benchmark::State& state) {
    Setup& s = *shared;
    TreemapView* map = s.map();
    const int layers = map->cellLayerBuilds(), sides = s.tab->sideBuilds();
    Sweep result;
    for (auto _ : state) result = sweep(s);
    state.counters["move_median_us"] = median(result.moveMs) * 1000;
    state.counters["move_max_us"] = *std::max_element(result.moveMs.begin(), result.moveMs.end()) * 1000;
    state.counters["cards"] = result.cards;
    state.counters["cells"] = double(map->boxes().size());
    state.counters["cell_layer_rebuilds"] = map->cellLayerBuilds() - layers;
    state.counters["side_rebuilds"] = s.tab->sideBuilds() - sides;
}

// The offscreen platform says of every window that it cannot do what only a screen does.
QtMessageHandler qtHandler = nullptr;
void quieter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.startsWith(QLatin1String("This plugin does not support"))) qtHandler(type, context, message);
}

double smallest(const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); }
double largest(const std::vector<double>& v) { return *std::max_element(v.begin(), v.end()); }

void registerBenchmarks() {
    for (auto* b : {benchmark::RegisterBenchmark("BM_EnterFolder", BM_EnterFolder),
                    benchmark::RegisterBenchmark("BM_PointerMoves", BM_PointerMoves)}) {
        b->Unit(benchmark::kMillisecond)
            ->Iterations(1)
            ->Repetitions(samples)
            ->UseRealTime()
            ->ReportAggregatesOnly(true)
            ->ComputeStatistics("min", smallest)
            ->ComputeStatistics("max", largest);
    }
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    qtHandler = qInstallMessageHandler(quieter);
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    Symbols::load();
    benchmark::Initialize(&argc, argv);

    bool builtIn = false;
    std::string given;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--built-in") {
            builtIn = true;
        } else if (arg.starts_with("-") || !given.empty()) {
            std::fprintf(stderr, "usage: bench_maptab [TREE | --built-in] [benchmark flags]\n");
            return 2;
        } else {
            given = arg;
        }
    }
    if (!given.empty()) {
        if (!std::filesystem::is_directory(given)) {
            std::fprintf(stderr, "bench_maptab: no folder at %s\n", shown(given).c_str());
            return 2;
        }
        treeFolder = given;
    } else if (!builtIn && std::filesystem::is_directory(defaultTree())) {
        treeFolder = defaultTree();
    }

    const VolumeInfo vol = spacetest::volume("/bench");
    const Scan scan = makeScan(vol);
    if (!scan.scan) {
        std::fprintf(stderr, "bench_maptab: %s\n", scan.error.c_str());
        return 1;
    }
    Setup setup(scan.scan);
    if (!setup.folder) {
        std::fprintf(stderr, "bench_maptab: no folder in the tree holds a file, nothing to measure\n");
        return 1;
    }
    shared = &setup;
    const std::string root = scan.scan->root->path();
    const std::string folder = setup.folder->path();
    const std::string relative = folder.starts_with(root + "/") ? folder.substr(root.size() + 1) : folder;
    setup.enter();
    const size_t cells = setup.map()->boxes().size();
    if (cells == 0) {
        std::fprintf(stderr, "bench_maptab: %s gives no cell on the map, nothing to measure\n", shown(folder).c_str());
        return 1;
    }
    // Also the warm-up: the first card pays for its shadow.
    const int cards = sweep(setup).cards;
    if (cards == 0) {
        std::fprintf(stderr, "bench_maptab: none of %d pointer moves over %s shows a card, nothing to measure\n",
                     movesPerSweep, shown(folder).c_str());
        return 1;
    }
    std::printf("tree: %s (%lld files)\n", treeFolder.empty() ? "built-in, in memory" : shown(treeFolder).c_str(),
                static_cast<long long>(scan.files));
    std::printf("folder: %s, %lld files directly in it, %zu entries, %zu cells on the %dx%d map\n",
                shown(relative).c_str(), static_cast<long long>(directFiles(*setup.folder)),
                setup.folder->children.size(), cells, setup.map()->width(), setup.map()->height());
    std::printf("warm-up sweep: %d pointer moves, %d of them show a card\n", movesPerSweep, cards);
    std::printf("samples: %d enterings (a new tree each), %d sweeps of %d moves; time = one entering, one sweep\n",
                samples, samples, movesPerSweep);
    std::fflush(stdout);

    registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    shared = nullptr;
    return 0;
}

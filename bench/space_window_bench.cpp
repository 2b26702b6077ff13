// space_window_bench [PATH]: the disk-space window over the result of scanning
// PATH (default $BENCH_ROOT/tree-1m, BENCH_ROOT defaulting to /tmp/scanbench), as
// a volume of its own, offscreen. Prints the resident memory the window adds
// while it tours the root, the folder with the most files, the widest and the
// deepest folder, the largest-files and the duplicates tab; the main thread's
// time per progress publication during a rescan; and the peak resident memory of
// that rescan (the old result plus the growing new tree).
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "core/sampler.h"
#include "core/sampler_readers.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "space/scan_store.h"
#include "spacewindow/scan_cards.h"
#include "spacewindow/space_view.h"
#include "spacewindow/text_item.h"
#include "spacewindow/space_window_controller.h"

namespace {

class FixedVolumes final : public SamplerReaders {
public:
    explicit FixedVolumes(std::vector<VolumeInfo> v) : v_(std::move(v)) {}
    void readVolumes(Snapshot& s) override { s.volumes = v_; }

private:
    std::vector<VolumeInfo> v_;
};

long long statusKB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(in, line))
        if (line.rfind(key, 0) == 0) return std::atoll(line.c_str() + key.size());
    return 0;
}

double residentMB() { return statusKB("VmRSS") / 1000.0; }

// Lets posted work, layout and painting happen.
void settle(QWidget* window) {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    window->repaint();
    QApplication::processEvents();
}

void waitScan(ScanStore& store, const std::string& id) {
    while (store.scanning().count(id)) QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
}

// The folders to enter, from a child of the root down to `target`.
std::vector<SpaceNodePtr> pathTo(const SpaceNodePtr& root, SpaceNodePtr target) {
    std::vector<SpaceNodePtr> path;
    for (SpaceNodePtr n = target; n && n != root; n = n->parent.lock()) path.push_back(n);
    std::reverse(path.begin(), path.end());
    return path;
}

// Files directly in a folder: its file nodes and the files its others node folds.
int64_t directFiles(const SpaceNode& n) {
    int64_t count = 0;
    for (const SpaceNodePtr& c : n.children)
        if (c->kind == SpaceNode::Kind::file || c->kind == SpaceNode::Kind::others) count += c->files;
    return count;
}

struct Extremes {
    SpaceNodePtr widest;   // most entries
    SpaceNodePtr fullest;  // most files directly in it
    SpaceNodePtr deepest;
    int depth = 0;
};

void visit(const SpaceNodePtr& n, int depth, Extremes& e) {
    if (n->kind != SpaceNode::Kind::dir || n->children.empty()) return;
    if (!e.widest || n->children.size() > e.widest->children.size()) e.widest = n;
    if (!e.fullest || directFiles(*n) > directFiles(*e.fullest)) e.fullest = n;
    if (depth > e.depth) {
        e.depth = depth;
        e.deepest = n;
    }
    for (const SpaceNodePtr& c : n->children) visit(c, depth + 1, e);
}

void tour(SpaceModel& model, QWidget* window, const std::vector<SpaceNodePtr>& path) {
    model.goTo(0);
    for (const SpaceNodePtr& n : path) model.enter(n);
    settle(window);
}

// What the running application has loaded before the window opens: the text
// fonts (Latin and CJK) and the symbol font, drawn once.
void warmFonts() {
    Symbols::load();
    QImage image(400, 60, QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    for (QFont::Weight w : {Fonts::regular, Fonts::medium, Fonts::semibold}) {
        p.setFont(Fonts::ui(13, w));
        p.drawText(QPointF(0, 20), QStringLiteral("Space 空間分配 0123456789"));
    }
    p.setFont(Fonts::ui(12, Fonts::regular, true));
    p.drawText(QPointF(0, 40), QStringLiteral("0123456789 GB"));
    Symbols::draw(p, "internaldrive", QRectF(0, 0, 20, 20), 11, Fonts::medium, Qt::black);
    Symbols::draw(p, "clock", QRectF(0, 0, 20, 20), 11, Fonts::regular, Qt::black);
}

double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The first and the last publication are the scan's start and end, not progress.
void report(const char* what, const std::vector<double>& publications) {
    std::vector<double> progress;
    if (publications.size() > 2) progress.assign(publications.begin() + 1, publications.end() - 1);
    std::printf("%s: %zu progress publications on the main thread, median %.3f ms, max %.3f ms\n", what,
                progress.size(), median(progress),
                progress.empty() ? 0 : *std::max_element(progress.begin(), progress.end()));
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const char* root = std::getenv("BENCH_ROOT");
    const std::string path = argc > 1 ? argv[1] : std::string(root ? root : "/tmp/scanbench") + "/tree-1m";
    if (access(path.c_str(), R_OK | X_OK) != 0) {
        std::fprintf(stderr, "space_window_bench: no tree at %s (bench/run.sh trees in ../shared/bench)\n", path.c_str());
        return 2;
    }
    VolumeInfo volume;
    volume.id = volume.name = QString::fromStdString(path);
    volume.total = 1'000'000'000'000;
    volume.free = 500'000'000'000;
    // A part of the tree as a second volume, for a first scan with the window open.
    VolumeInfo part = volume;
    part.id = part.name = QString::fromStdString(path + "/src");
    Sampler sampler(1.0, std::make_unique<FixedVolumes>(std::vector<VolumeInfo>{volume, part}));
    Snapshot snap;
    snap.volumes = {volume, part};
    sampler.record(snap);

    ScanStore store;
    store.scan(volume);
    waitScan(store, path);
    const VolumeScanPtr scan = store.result(path);
    if (!scan) return 1;
    warmFonts();
    ::malloc_trim(0);
    const double scanned = residentMB();
    std::printf("scan: %lld files, resident %.1f MB with the result kept\n", static_cast<long long>(scan->root->files),
                scanned);

    // Progress publications reach these two before and after everything the window connects.
    QElapsedTimer clock;
    std::vector<double> publications;
    QObject::connect(&store, &ScanStore::scanningChanged, [&] { clock.start(); });

    SpaceWindowController controller(std::make_unique<SpaceModel>(sampler, store));
    std::vector<double> withPaint;
    QObject::connect(&store, &ScanStore::scanningChanged, [&] {
        publications.push_back(double(clock.nsecsElapsed()) / 1e6);
        // And the relayout and repaint of what it changes: the scanning card's counts
        // (during a rescan the header's status stays as it is).
        if (QWidget* w = controller.window(); w && w->isVisible()) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            if (auto* card = qobject_cast<ScanningCard*>(controller.view()->content())) card->counts()->repaint();
            withPaint.push_back(double(clock.nsecsElapsed()) / 1e6);
        }
    });
    controller.show(volume.id);
    QWidget* window = controller.window();
    SpaceModel& model = controller.model();
    settle(window);
    std::printf("window open at the root: +%.1f MB\n", residentMB() - scanned);

    Extremes e;
    visit(scan->root, 0, e);
    tour(model, window, pathTo(scan->root, e.fullest));
    std::printf("folder of %lld files (%s): +%.1f MB\n", static_cast<long long>(directFiles(*e.fullest)),
                e.fullest->path().c_str(), residentMB() - scanned);
    tour(model, window, pathTo(scan->root, e.widest));
    std::printf("widest folder (%zu entries, %s): +%.1f MB\n", e.widest->children.size(), e.widest->path().c_str(),
                residentMB() - scanned);
    tour(model, window, pathTo(scan->root, e.deepest));
    std::printf("deepest folder (depth %d): +%.1f MB\n", e.depth, residentMB() - scanned);
    model.goTo(0);
    model.setTab(SpaceModel::Tab::top);
    settle(window);
    std::printf("largest-files tab: +%.1f MB\n", residentMB() - scanned);
    model.setTab(SpaceModel::Tab::dups);
    settle(window);
    std::printf("duplicates tab: +%.1f MB\n", residentMB() - scanned);
    model.setTab(SpaceModel::Tab::map);
    settle(window);
    ::malloc_trim(0);
    std::printf("after the tour, back at the map's root: +%.1f MB\n", residentMB() - scanned);

    // A rescan: the old result stays on screen while the new tree grows.
    std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak count
    const long long before = statusKB("VmHWM");
    publications.clear();
    controller.view()->startScan();
    waitScan(store, path);
    settle(window);
    const long long peak = statusKB("VmHWM");
    report("rescan", publications);
    std::printf("rescan: peak resident %.1f MB (%.1f MB at its start)\n", peak / 1000.0, before / 1000.0);

    // Another volume without a result: its first scan shows the scanning card's live counts.
    publications.clear();
    withPaint.clear();
    model.select(part.id);
    waitScan(store, volumeKey(part.id));
    report("first scan of another volume", publications);
    report("first scan, with the counts' relayout and repaint", withPaint);
    std::fflush(stdout);
    std::_Exit(0);
}

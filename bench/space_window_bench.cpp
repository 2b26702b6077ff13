// space_window_bench [TREE]: the disk-space window over the result of scanning TREE
// (default ${BENCH_ROOT:-${TMPDIR:-/tmp}/scanbench}/tree-1m) as a volume of its own,
// offscreen. Prints the resident memory the window adds while it tours the root,
// the folder with the most files directly in it, the widest and the deepest folder
// (each with its cells on the map), the largest-files and the duplicates tab; then
// the main thread's time per progress publication (one every 0.4 s while a scan
// runs), as a median with its range over at least 20 publications, gathered over
// as many rescans as that takes, and over as many first scans with the scanning
// card's live counts; and the peak resident memory of each rescan (the old result
// plus the growing new tree). A publication is timed from the event that makes it
// to the end of everything connected to it, whatever was connected when. Stops with
// one line and exit status 1 when the scans end before any progress publication.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QtGlobal>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "core/sampler.h"
#include "core/sampler_readers.h"
#include "kit/fonts.h"
#include "kit/symbols.h"
#include "space/scan_store.h"
#include "spacewindow/map_tab.h"
#include "spacewindow/scan_cards.h"
#include "spacewindow/space_view.h"
#include "spacewindow/text_item.h"
#include "spacewindow/space_window_controller.h"
#include "spacewindow/treemap_view.h"

namespace {

constexpr size_t wantedPublications = 20;
constexpr int maxScans = 60;
// Scans without a single progress publication before the tree is called too small.
constexpr int triesWithout = 5;

// One progress publication: its own event, and with what it left for the window to lay out and paint.
struct Publication {
    double handled = 0;  // ms
    double painted = 0;  // ms
};

// Times the main thread's events in which a progress publication happens.
class TimedApp final : public QApplication {
public:
    using QApplication::QApplication;

    // Where the publications go; none: nothing is timed.
    std::vector<Publication>* publications = nullptr;
    // Set by whatever sees a progress publication during the event being timed.
    bool published = false;
    // Called after a publication's event, inside its time for `painted`.
    std::function<void()> afterPublication;

    bool notify(QObject* receiver, QEvent* event) override {
        if (!publications || depth_ > 0 || QThread::currentThread() != thread())
            return QApplication::notify(receiver, event);
        ++depth_;
        published = false;
        QElapsedTimer clock;
        clock.start();
        const bool done = QApplication::notify(receiver, event);
        if (published) {
            Publication p;
            p.handled = double(clock.nsecsElapsed()) / 1e6;
            if (afterPublication) afterPublication();
            p.painted = double(clock.nsecsElapsed()) / 1e6;
            publications->push_back(p);
        }
        --depth_;
        return done;
    }

private:
    int depth_ = 0;
};

// The offscreen platform says of every window that it cannot do what only a screen does.
QtMessageHandler qtHandler = nullptr;
void quieter(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (!message.startsWith(QLatin1String("This plugin does not support"))) qtHandler(type, context, message);
}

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

// Locale-free: the application has called setlocale.
std::string fixed(double v, int decimals) {
    char buf[64];
    const auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return ec == std::errc() ? std::string(buf, end) : std::string("?");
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

// Lets posted work, layout and painting happen, and deletes the views replaced
// meanwhile: without a running event loop nothing else would, and a replaced tab
// keeps its result alive.
void settle(QWidget* window) {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "median 0.012 ms (0.008-0.050 ms)"
std::string spread(const std::vector<Publication>& all, double Publication::*field) {
    std::vector<double> v;
    for (const Publication& p : all) v.push_back(p.*field);
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    return "median " + fixed(median(v), 3) + " ms (" + fixed(*lo, 3) + "-" + fixed(*hi, 3) + " ms)";
}

// Runs `scan` (which starts one scan and waits for its end) until at least
// wantedPublications progress publications were timed; false when the scans end
// before the first one.
bool gather(TimedApp& app, std::vector<Publication>& into, int& scans, const std::function<void()>& scan) {
    into.clear();
    scans = 0;
    app.publications = &into;
    while (into.size() < wantedPublications && scans < maxScans) {
        scan();
        ++scans;
        if (into.empty() && scans >= triesWithout) break;
    }
    app.publications = nullptr;
    return !into.empty();
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qtHandler = qInstallMessageHandler(quieter);
    TimedApp app(argc, argv);
    const char* root = std::getenv("BENCH_ROOT");
    const char* tmp = std::getenv("TMPDIR");
    const std::string base = root ? root : std::string(tmp ? tmp : "/tmp") + "/scanbench";
    const std::string path = argc > 1 ? argv[1] : base + "/tree-1m";
    if (access(path.c_str(), R_OK | X_OK) != 0) {
        std::fprintf(stderr, "space_window_bench: no tree at %s (bench/run.sh trees in the shared bench folder)\n",
                     shown(path).c_str());
        return 2;
    }
    VolumeInfo volume;
    volume.id = volume.name = QString::fromStdString(path);
    volume.total = 1'000'000'000'000;
    volume.free = 500'000'000'000;
    Sampler sampler(1.0, std::make_unique<FixedVolumes>(std::vector<VolumeInfo>{volume}));
    Snapshot snap;
    snap.volumes = {volume};
    sampler.record(snap);

    ScanStore store;
    store.scan(volume);
    waitScan(store, path);
    VolumeScanPtr scan = store.result(path);
    if (!scan) {
        std::fprintf(stderr, "space_window_bench: the scan of %s failed\n", shown(path).c_str());
        return 1;
    }
    warmFonts();
    ::malloc_trim(0);
    const double scanned = residentMB();
    std::printf("tree: %s\n", shown(path).c_str());
    std::printf("scan: %lld files, resident %s MB with the result kept\n", static_cast<long long>(scan->root->files),
                fixed(scanned, 1).c_str());

    // Progress publications: the store's counters changed, and are announced.
    QObject::connect(&store, &ScanStore::scanningChanged, [&] {
        const auto it = store.scanning().find(path);
        if (it != store.scanning().end() && (it->second.files || it->second.bytes)) app.published = true;
    });

    SpaceWindowController controller(std::make_unique<SpaceModel>(sampler, store));
    controller.show(volume.id);
    QWidget* window = controller.window();
    SpaceModel& model = controller.model();
    settle(window);
    const auto cells = [&]() -> std::string {
        auto* map = dynamic_cast<MapTab*>(controller.view()->content());
        return map ? std::to_string(map->treemap()->boxes().size()) : std::string("no");
    };
    const auto inTree = [&](const SpaceNodePtr& n) {
        const std::string p = n->path();
        return shown(p.starts_with(path + "/") ? p.substr(path.size() + 1) : p);
    };
    std::printf("window open at the root (%s cells): +%s MB\n", cells().c_str(), fixed(residentMB() - scanned, 1).c_str());

    Extremes e;
    visit(scan->root, 0, e);
    if (!e.fullest) {
        std::fprintf(stderr, "space_window_bench: %s holds nothing to show\n", shown(path).c_str());
        return 1;
    }
    tour(model, window, pathTo(scan->root, e.fullest));
    std::printf("folder with the most files directly in it (%s: %lld files, %s cells): +%s MB\n",
                inTree(e.fullest).c_str(), static_cast<long long>(directFiles(*e.fullest)), cells().c_str(),
                fixed(residentMB() - scanned, 1).c_str());
    tour(model, window, pathTo(scan->root, e.widest));
    std::printf("widest folder (%s: %zu entries, %s cells): +%s MB\n", inTree(e.widest).c_str(),
                e.widest->children.size(), cells().c_str(), fixed(residentMB() - scanned, 1).c_str());
    tour(model, window, pathTo(scan->root, e.deepest));
    std::printf("deepest folder (depth %d, %s cells): +%s MB\n", e.depth, cells().c_str(),
                fixed(residentMB() - scanned, 1).c_str());
    model.goTo(0);
    model.setTab(SpaceModel::Tab::top);
    settle(window);
    std::printf("largest-files tab: +%s MB\n", fixed(residentMB() - scanned, 1).c_str());
    model.setTab(SpaceModel::Tab::dups);
    settle(window);
    std::printf("duplicates tab: +%s MB\n", fixed(residentMB() - scanned, 1).c_str());
    model.setTab(SpaceModel::Tab::map);
    settle(window);
    ::malloc_trim(0);
    std::printf("after the tour, back at the map's root: +%s MB\n", fixed(residentMB() - scanned, 1).c_str());
    std::fflush(stdout);
    // From here on only the store and the window hold results.
    e = {};
    scan.reset();

    // Rescans: the old result stays on screen while the new tree grows (the header's
    // status stays as it is, so a publication leaves nothing to paint). The peak of
    // each: the old result and the new tree.
    const double before = residentMB();
    std::vector<double> peaks;
    std::vector<Publication> publications;
    int scans = 0;
    const bool rescanned = gather(app, publications, scans, [&] {
        std::ofstream("/proc/self/clear_refs") << "5";  // restarts the peak count
        controller.view()->startScan();
        waitScan(store, path);
        settle(window);
        peaks.push_back(statusKB("VmHWM") / 1000.0);
    });
    if (!rescanned) {
        std::fprintf(stderr, "space_window_bench: %d rescans of %s ended before their first progress publication\n",
                     scans, shown(path).c_str());
        return 1;
    }
    const auto [lowest, highest] = std::minmax_element(peaks.begin(), peaks.end());
    std::printf("rescans: %d; peak resident of each: median %s MB (%s-%s MB), the first %s MB; resident %s MB "
                "before the first, %s MB after the last\n",
                scans, fixed(median(peaks), 1).c_str(), fixed(*lowest, 1).c_str(), fixed(*highest, 1).c_str(),
                fixed(peaks.front(), 1).c_str(), fixed(before, 1).c_str(), fixed(residentMB(), 1).c_str());
    std::printf("rescan, %zu progress publications: %s on the main thread\n", publications.size(),
                spread(publications, &Publication::handled).c_str());
    std::fflush(stdout);

    // First scans: the result is dropped and the window opened on the volume again,
    // which shows the scanning card's live counts; each publication is also timed with
    // the counts' relayout and repaint.
    app.afterPublication = [&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        if (auto* card = qobject_cast<ScanningCard*>(controller.view()->content())) card->counts()->repaint();
    };
    bool sawCard = false;
    const bool firstScanned = gather(app, publications, scans, [&] {
        store.prune(std::set<std::string>{});
        settle(window);
        model.select(volume.id);
        QApplication::processEvents();
        sawCard = sawCard || qobject_cast<ScanningCard*>(controller.view()->content());
        waitScan(store, path);
        settle(window);
    });
    app.afterPublication = nullptr;
    if (!firstScanned || !sawCard) {
        std::fprintf(stderr, "space_window_bench: %d first scans of %s %s\n", scans, shown(path).c_str(),
                     sawCard ? "ended before their first progress publication" : "showed no scanning card");
        return 1;
    }
    std::printf("first scans: %d, with the scanning card\n", scans);
    std::printf("first scan, %zu progress publications: %s on the main thread\n", publications.size(),
                spread(publications, &Publication::handled).c_str());
    std::printf("first scan, the same with the counts' relayout and repaint: %s\n",
                spread(publications, &Publication::painted).c_str());
    std::fflush(stdout);
    std::_Exit(0);
}

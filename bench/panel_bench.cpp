// The panel over the desktop machine, offscreen at one device pixel per point:
// a full repaint with the charts' drawings kept, and one sample's update (a new
// snapshot published, the models rebuilt, the changed blocks and both
// sparklines repainted); the load card's 7-day chart drawn afresh.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdlib>

#include "panel/load_card.h"
#include "tests/support/panel_fixtures.h"

namespace {

struct Stage {
    testsupport::PanelRig rig{"bench-panel"};
    std::unique_ptr<PanelView> panel;

    Stage() {
        testsupport::feed(rig.app->sampler(), rig.clock, testsupport::desktopSnapshot());
        panel = rig.makePanel();
        panel->adjustSize();
        panel->show();
        settle();
    }
    ~Stage() { panel.reset(); }
    static void settle() {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    }
};

void fullRepaint(benchmark::State& state) {
    Stage stage;
    QImage image(stage.panel->size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) stage.panel->render(&image);
}
BENCHMARK(fullRepaint)->Unit(benchmark::kMillisecond);

// Paint events inside the panel, to show that an update repaints only part of it.
struct PaintCounter : QObject {
    explicit PaintCounter(QWidget* panel) : panel(panel) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        auto* w = e->type() == QEvent::Paint ? qobject_cast<QWidget*>(o) : nullptr;
        if (w && (w == panel || panel->isAncestorOf(w))) ++paints;
        return false;
    }
    QWidget* panel;
    double paints = 0;
};

void sampleUpdate(benchmark::State& state) {
    Stage stage;
    PaintCounter counter(stage.panel.get());
    Sampler& sampler = stage.rig.app->sampler();
    Snapshot s = testsupport::desktopSnapshot();
    int i = 0;
    for (auto _ : state) {
        ++i;
        s.cpuTotal = 20 + i % 60;
        *s.gpu = 10 + i % 70;
        s.memUsed += 4096;
        sampler.record(s);
        sampler.publish();
        QCoreApplication::processEvents();  // the rebuild
        QCoreApplication::processEvents();  // the repaint of what changed
    }
    state.counters["paints"] = benchmark::Counter(counter.paints, benchmark::Counter::kAvgIterations);
}
BENCHMARK(sampleUpdate)->Unit(benchmark::kMillisecond);

// The load card's chart over seven days of five-minute buckets (2,016), drawn
// afresh at the card's 214 × 58 points: what a range step or a new bucket costs.
// Goal: at most 1.5 ms.
void dayChart7Days(benchmark::State& state) {
    const qreal dpr = qreal(state.range(0));
    const Clock::WallTime now = Clock::system().wallNow();
    std::vector<LoadHistory::Bucket> buckets;
    for (int i = 0; i < 2016; ++i) {
        LoadHistory::Bucket b;
        b.t = now - std::chrono::seconds(604800 - 300 * i);
        b.cpu = 40 + 35 * std::sin(i * 0.7) * std::cos(i * 0.013);
        b.gpu = 20 + 15 * std::cos(i * 0.21);
        b.cpuMax = b.cpu + 5;
        buckets.push_back(b);
    }
    DayChart chart;
    chart.resize(214, DayChart::chartHeight);
    chart.setData(buckets, 604800, now - std::chrono::seconds(604800));
    QImage image(QSize(214, DayChart::chartHeight) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        chart.paintChart(p, QRectF(0, 0, 214, DayChart::chartHeight), dpr);
    }
}
BENCHMARK(dayChart7Days)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans")));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

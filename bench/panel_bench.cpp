// The panel over the desktop machine, offscreen at one device pixel per point:
// a full repaint with the charts' drawings kept, and one sample's update (a new
// snapshot published, the models rebuilt, the changed blocks and both
// sparklines repainted).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QImage>

#include <cstdlib>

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

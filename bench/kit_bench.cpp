// Drawing cost of the small charts, offscreen at one device pixel per point:
// a full redraw (new values) and a paint that finds its drawing cached.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <cstdlib>

#include "kit/charts.h"
#include "kit/palette.h"

namespace {

// Values stay within base ± swing: base 50 with swing 30 runs from 20 to 80. Raising phase by 1
// shifts the curve one sample along, so two phases give lists of equal length and range but
// different values.
QList<double> wave(int n, double base, double swing, int phase) {
    QList<double> v;
    for (int i = 0; i < n; ++i) v.append(base + swing * std::sin((i + phase) / 7.0));
    return v;
}

void sparklineRedraw(benchmark::State& state) {
    QImage image(139, 34, QImage::Format_ARGB32_Premultiplied);
    const QColor color = Palette::color(Palette::graph, Palette::Scheme::dark);
    int phase = 0;
    // Both lists are built before the loop, so making them is not timed.
    const QList<double> values[2] = {wave(90, 50, 30, 0), wave(90, 50, 30, 1)};
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        // phase flips 1, 0, 1, so each pass draws other values than the pass before and cannot
        // repeat the previous drawing.
        paintSparkline(p, QRectF(0, 0, 139, 34), values[phase ^= 1], color, Palette::Scheme::dark);
    }
}
BENCHMARK(sparklineRedraw)->Unit(benchmark::kMicrosecond);

void tempChartRedraw(benchmark::State& state) {
    QImage image(284, 28, QImage::Format_ARGB32_Premultiplied);
    int phase = 0;
    const QList<double> values[2] = {wave(360, 60, 20, 0), wave(360, 60, 20, 1)};
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter p(&image);
        paintTempChart(p, QRectF(0, 0, 284, 28), values[phase ^= 1], Palette::Scheme::dark);
    }
}
BENCHMARK(tempChartRedraw)->Unit(benchmark::kMicrosecond);

// The widget's paint with unchanged inputs: one blit of the kept drawing (and its caption).
template <class Chart>
void cachedPaint(benchmark::State& state, int n, QSize size) {
    Chart chart;
    chart.resize(size);
    chart.setValues(wave(n, 60, 20, 0));
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    {
        // The block ends this painter before the loop opens its own: a QImage takes one active
        // painter at a time.
        QPainter p(&image);
        chart.paint(p);  // fills the cache
    }
    // The image is not cleared between passes; the time covers opening and closing the painter and
    // the chart's paint.
    for (auto _ : state) {
        QPainter p(&image);
        chart.paint(p);
    }
}
void sparklineCachedPaint(benchmark::State& state) { cachedPaint<Sparkline>(state, 90, QSize(139, 50)); }
void tempChartCachedPaint(benchmark::State& state) { cachedPaint<TempChart>(state, 360, QSize(284, 28)); }
BENCHMARK(sparklineCachedPaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(tempChartCachedPaint)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    // Must precede QApplication, which picks its platform when constructed. The final 0 keeps a
    // value already set in the environment.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

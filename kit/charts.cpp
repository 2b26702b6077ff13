/*
 * Draws the load and temperature charts. setValues stores the list and asks for a repaint;
 * paintEvent calls the subclass's paint, which gets its pixmap from the cache and has the chart
 * drawn again only when the key differs. Both charts lay down background, guides, then area and
 * line through paintSeries. Clearing the corners comes last, since it must also erase what the
 * other layers left there.
 */
#include "kit/charts.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

#include "kit/bundle_text.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"

void paintChartBackground(QPainter& p, const QRectF& rect, Palette::Scheme scheme) {
    p.fillPath(PaintRules::roundedRect(rect, chartRadius), PaintRules::withOpacity(Palette::color(Palette::track, scheme), 0.4));
}

// The odd-even rule fills the rectangle minus the rounded one, which is just the corners.
// DestinationOut erases where the source is opaque, so the black never shows. It erases what lay
// beneath as well, so the target should be a surface of its own with alpha, such as the cache's
// pixmap.
void clearChartCorners(QPainter& p, const QRectF& rect) {
    QPainterPath corners;
    corners.setFillRule(Qt::OddEvenFill);
    corners.addRect(rect);
    corners.addRoundedRect(rect, chartRadius, chartRadius);
    p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    p.fillPath(corners, Qt::black);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
}

// The offset ties the newest sample to the right edge however few there are: with n = 10, i = 9
// gives 89 steps, the full width, and i = 0 gives 80. With more than 90 samples the oldest get a
// negative x.
qreal sparklineX(int i, int n, qreal width) { return width / 89 * (i - n + 90); }

// Leaves 1 free at the top and bottom so that the line keeps its thickness at the limits: at
// height 34, a value of 50 gives 0.5 × 32 + 1 = 17.
qreal sparklineY(double value, qreal height) {
    if (value <= 0) return height - 1;
    return (1 - std::min(value, 100.0) / 100) * (height - 2) + 1;
}

qreal tempChartX(int i, int n, qreal width) { return (i - n + 360) * width / 359; }

// At height 28, 65 °C gives (1 − 35 / 70) × 28 = 14.
qreal tempChartY(double celsius, qreal height) {
    if (celsius <= 30) return height;
    return (1 - (std::min(celsius, 100.0) - 30) / 70) * height;
}

namespace {

constexpr qreal captionSize = 9;
constexpr qreal captionGap = 2;

// The area under the points and the line through them, drawn the cheap way:
// the area without antialiasing (its top edge lies under the line) and the line
// as separate flat-capped segments, which strokes in a fraction of the time of
// a joined polyline and looks the same at this width.
template <class X, class Y>
void paintSeries(QPainter& p, const QRectF& rect, const QList<double>& values, X x, Y y, const QColor& area,
                 const QColor& line) {
    // Needs at least one value, which both callers check. Entries 0 and n + 1 are the feet on the
    // bottom edge, so sample i sits at polygon[i + 1].
    const int n = int(values.size());
    std::vector<QPointF> polygon;
    polygon.reserve(n + 2);
    polygon.emplace_back(rect.left() + x(0, n), rect.bottom());
    for (int i = 0; i < n; ++i) polygon.emplace_back(rect.left() + x(i, n), rect.top() + y(values[i]));
    polygon.emplace_back(rect.left() + x(n - 1, n), rect.bottom());
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(area);
    p.drawPolygon(polygon.data(), int(polygon.size()));
    p.setBrush(Qt::NoBrush);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.setPen(PaintRules::pen(line, 1.2, Qt::RoundJoin));
    // One sample makes no segment, so it is drawn as a dot.
    if (n == 1) {
        p.drawPoint(polygon[1]);
        return;
    }
    std::vector<QLineF> segments;
    segments.reserve(n - 1);
    for (int i = 2; i <= n; ++i) segments.emplace_back(polygon[i - 1], polygon[i]);
    p.drawLines(segments.data(), int(segments.size()));
}

void drawGuide(QPainter& p, const QRectF& rect, qreal y) {
    p.drawLine(QPointF(rect.left(), rect.top() + y), QPointF(rect.right(), rect.top() + y));
}

}  // namespace

void paintSparkline(QPainter& p, const QRectF& rect, const QList<double>& values, const QColor& color,
                    Palette::Scheme scheme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintChartBackground(p, rect, scheme);
    p.setPen(PaintRules::dashedPen(Palette::color(Palette::track, scheme), 0.5, 2, 3));
    for (qreal f : {0.25, 0.5, 0.75}) drawGuide(p, rect, rect.height() * f);
    if (!values.isEmpty()) {
        const qreal w = rect.width(), h = rect.height();
        paintSeries(
            p, rect, values, [w](int i, int n) { return sparklineX(i, n, w); },
            [h](double v) { return sparklineY(v, h); }, PaintRules::withOpacity(color, 0.22), color);
    }
    clearChartCorners(p, rect);
    p.restore();
}

void paintTempChart(QPainter& p, const QRectF& rect, const QList<double>& values, Palette::Scheme scheme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    paintChartBackground(p, rect, scheme);
    p.setPen(PaintRules::dashedPen(PaintRules::withOpacity(Palette::color(Palette::hot, scheme), 0.6), 0.6, 3, 3));
    // The scale covers 70 degrees down from 100, so a seventh of the height marks 90 °C.
    drawGuide(p, rect, rect.height() / 7);
    if (!values.isEmpty()) {
        const qreal w = rect.width(), h = rect.height();
        const QColor graph = Palette::color(Palette::graph, scheme);
        paintSeries(
            p, rect, values, [w](int i, int n) { return tempChartX(i, n, w); },
            [h](double v) { return tempChartY(v, h); }, PaintRules::withOpacity(graph, 0.16), graph);
    }
    clearChartCorners(p, rect);
    p.restore();
}

ChartView::ChartView(QWidget* parent) : QWidget(parent) { setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed); }

void ChartView::setValues(const QList<double>& values) {
    if (values == values_) return;
    values_ = values;
    update();
}

void ChartView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    paint(p);
}

void Sparkline::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize Sparkline::sizeHint() const {
    const QFontMetricsF caption(Fonts::ui(captionSize));
    return QSize(139, qCeil(sparklineHeight + captionGap + caption.height()));
}

void Sparkline::paint(QPainter& p) {
    const Palette::Scheme scheme = Palette::scheme(this);
    const QColor color = color_.isValid() ? color_ : Palette::color(Palette::graph, scheme);
    const QSize chart(width(), int(sparklineHeight));
    // The key must hold each input of the drawing, or a stale pixmap would be shown. The lambda
    // can capture by reference because get runs it before returning.
    const QPixmap& pixmap = cache_.get({values_, chart, color, scheme, PaintRules::deviceRatio(p)},
                                       [&](QPainter& c) { paintSparkline(c, QRectF(QPointF(), chart), values_, color, scheme); });
    p.drawPixmap(0, 0, pixmap);
    p.setFont(Fonts::ui(captionSize));
    p.setPen(Palette::color(Palette::ink3, scheme));
    // The caption stays outside the pixmap, so a change of language needs no new key.
    p.drawText(QRectF(0, sparklineHeight + captionGap, width(), height() - sparklineHeight - captionGap),
               Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, BundleText::text("近 90 秒"));
}

QSize TempChart::sizeHint() const { return QSize(284, int(tempChartHeight)); }

void TempChart::paint(QPainter& p) {
    const Palette::Scheme scheme = Palette::scheme(this);
    const QSize chart(width(), int(tempChartHeight));
    // The line colour follows from the scheme, so the key's colour is left unset.
    const QPixmap& pixmap = cache_.get({values_, chart, QColor(), scheme, PaintRules::deviceRatio(p)},
                                       [&](QPainter& c) { paintTempChart(c, QRectF(QPointF(), chart), values_, scheme); });
    p.drawPixmap(0, 0, pixmap);
}

/*
 * Plain functions turn a battery reading and the daily log into texts and curve points, and the
 * widgets only show them. refresh() builds a new model and hands its parts to the rows; it runs at
 * the end of construction, once the rows exist, and again on each log change, with the same
 * battery reading. The chart's geometry is worked out only when the cache needs a new picture,
 * which is then copied to the widget.
 */
#include "panel/battery_card.h"

#include <QPainter>

#include <algorithm>

#include "core/l10n.h"
#include "kit/charts.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"

BatteryCardModel batteryCardModel(const BatteryInfo& battery, const std::vector<BatteryLog::Entry>& entries) {
    BatteryCardModel m;
    m.title = L10n::text("電池健康度");
    if (entries.size() >= 2) {
        std::vector<double> values;
        values.reserve(entries.size());
        for (const BatteryLog::Entry& e : entries) values.push_back(e.health);
        m.chart = std::move(values);
    }

    m.capacityKey = L10n::text("最大容量");
    // A health above 100, say 103.2, is shown as 100%; an unknown one becomes a dash. The chart's
    // values are not capped this way.
    m.capacity = battery.health ? L10n::format(QStringLiteral("%.0f%%"), std::min(100.0, *battery.health))
                                : QStringLiteral("—");
    if (battery.cycles)
        m.capacity += QStringLiteral("・") + L10n::format(L10n::text("循環次數"), static_cast<long long>(*battery.cycles));

    m.chargerKey = L10n::text("充電器");
    if (!battery.plugged) {
        m.charger = L10n::text("沒接");
    } else {
        const QString watts =
            battery.adapterWatts ? QString::number(*battery.adapterWatts) + QStringLiteral(" W") : QStringLiteral("—");
        // Full is tested first, so a battery reported as both full and charging reads as full.
        const char* state = battery.full ? "已充飽" : battery.charging ? "充電中" : "接電源";
        m.charger = watts + QStringLiteral("・") + L10n::text(state);
    }

    QStringList lines{L10n::text(entries.size() < 2 ? "曲線剛開始記錄" : "曲線記錄說明"), L10n::text("瓦數說明")};
    if (battery.inputWatts) lines << L10n::text("電源瓦數說明");
    m.note = lines.join(QLatin1Char('\n'));
    return m;
}

HealthChartGeometry healthChartGeometry(const std::vector<double>& values, qreal width, qreal height) {
    HealthChartGeometry g;
    if (values.empty()) {
        g.lo = 78;
        g.hi = 100;
        return g;
    }
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    // The bounds leave 2 below the lowest value and 1 above the highest, within 0 and 100. Values
    // 90 and 95 give 88 to 96, a range of 8; in a box 40 high they land at y = 30 and y = 5.
    g.lo = std::max(0.0, *lo - 2);
    g.hi = *hi + 1 < 100 ? *hi + 1 : 100;
    const double n = double(values.size());
    // At least 1, so that the division below never meets a zero or negative range.
    const double range = std::max(1.0, g.hi - g.lo);
    g.points.reserve(values.size());
    // The first point lies at x = 0 and the last at the full width. For a single value the divisor
    // is 1 instead of 0, which puts it at x = 0.
    for (size_t i = 0; i < values.size(); ++i)
        g.points.emplace_back(width * double(i) / (std::max(n, 2.0) - 1), height * (1 - (values[i] - g.lo) / range));
    return g;
}

HealthChart::HealthChart(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setFixedHeight(chartHeight + 2 * pad);
}

void HealthChart::setValues(std::vector<double> values) {
    values_ = std::move(values);
    update();
}

void HealthChart::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Palette::Scheme scheme = Palette::scheme(this);
    const QSize size(width(), chartHeight);
    // Kept until the values, the size or the scheme change. A layer of its own,
    // so clearing the corners leaves the card alone.
    const ChartCache::Key key{QList<double>(values_.begin(), values_.end()), size, QColor(), scheme,
                              PaintRules::deviceRatio(p)};
    const QPixmap& chart = cache_.get(key, [&](QPainter& c) {
        c.setRenderHint(QPainter::Antialiasing);
        const QRectF r(0, 0, size.width(), size.height());
        paintChartBackground(c, r, scheme);
        const HealthChartGeometry g = healthChartGeometry(values_, r.width(), r.height());
        if (!g.points.empty()) {
            const QColor graph = Palette::color(Palette::graph, scheme);
            QPolygonF area;
            // The area drops to the bottom edge at both ends so that the tint fills everything
            // under the curve; the line is drawn separately and so has no vertical sides.
            area << QPointF(g.points.front().x(), r.height());
            for (const QPointF& pt : g.points) area << pt;
            area << QPointF(g.points.back().x(), r.height());
            c.setPen(Qt::NoPen);
            c.setBrush(PaintRules::withOpacity(graph, 0.14));
            c.drawPolygon(area);
            c.setBrush(Qt::NoBrush);
            c.setPen(PaintRules::pen(graph, 1.3, Qt::RoundJoin));
            c.drawPolyline(g.points.data(), int(g.points.size()));
        }
        clearChartCorners(c, r);
    });
    // The picture is only chartHeight tall, so this offset leaves the padding free above and
    // below.
    p.drawPixmap(QPointF(0, pad), chart);
}

BatteryFlyout::BatteryFlyout(BatteryInfo battery, BatteryLog& log, QWidget* parent)
    : FlyCard(236, parent), battery_(std::move(battery)), log_(log) {
    title_ = new CardText(QString(), Palette::ink, false, Fonts::ui(12, Fonts::semibold));
    chart_ = new HealthChart;
    capacity_ = new KV(QString(), QString());
    charger_ = new KV(QString(), QString());
    note_ = new CardText(QString(), Palette::ink2, true, Fonts::ui(10.5));
    addRow(title_);
    addRow(chart_);
    addRow(capacity_);
    addRow(charger_);
    addRow(note_, 2);
    connect(&log_, &BatteryLog::entriesChanged, this, &BatteryFlyout::refresh);
    refresh();
}

void BatteryFlyout::refresh() {
    model_ = batteryCardModel(battery_, log_.entries());
    title_->setText(model_.title);
    chart_->setVisible(model_.chart.has_value());
    // Without a chart the hidden widget gets an empty list, so values() does not keep an older
    // curve.
    chart_->setValues(model_.chart.value_or(std::vector<double>{}));
    capacity_->set(model_.capacityKey, model_.capacity);
    charger_->set(model_.chargerKey, model_.charger);
    note_->setText(model_.note);
    updateGeometry();
}

/*
 * Turns a snapshot and the user's choices into a list of styled text runs, then measures and
 * paints those runs, and draws the two glyphs that go beside them. menuBarTitle decides which
 * figures appear and which are in their warning state; a local builder adds the separators and
 * drops calm figures in compact mode. Measuring and painting share the same two fonts and the same
 * advance per run, so the measured width fits what is painted. The glyph functions save and
 * restore the painter, so the caller's pen, brush and composition mode survive.
 */
#include "app/status_title.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "core/formatters.h"
#include "core/low_space.h"
#include "core/number_text.h"
#include "core/prefs.h"
#include "kit/fonts.h"

namespace {

// As wide as a digit, so a value keeps its width while its digits change and the title does not
// jitter.
constexpr QChar figureSpace(0x2007);

// Pads on the left up to n characters: "7%" with n = 4 gets two figure spaces, and text already
// that long stays as it is.
QString padded(const QString& text, int n) {
    return text.size() < n ? QString(n - text.size(), figureSpace) + text : text;
}

QString percentText(double v) { return fixedNumberText(v, 0) + QLatin1Char('%'); }

QFont labelFont() { return Fonts::ui(12, Fonts::semibold); }
QFont valueFont() { return Fonts::ui(12, Fonts::regular, true); }

// The result points into s.volumes, so it is valid only as long as the snapshot. It is the root
// volume, else the first one, and null when there are none.
const VolumeInfo* startupVolume(const Snapshot& s) {
    for (const VolumeInfo& v : s.volumes)
        if (v.id == QLatin1String("/")) return &v;
    return s.volumes.empty() ? nullptr : &s.volumes.front();
}

struct Builder {
    bool compact;
    StatusTitle title;

    // In compact mode only figures in their warning state appear.
    void add(bool on, const char* label, QString value, bool warning) {
        if (!on || (compact && !warning)) return;
        // The separator goes before a figure only if another came first, so skipped figures leave
        // no gap at either end.
        if (!title.runs.isEmpty()) title.runs.append({QStringLiteral("   "), StatusRun::value, false});
        if (label) title.runs.append({QString::fromUtf8(label), StatusRun::label, false});
        title.runs.append({std::move(value), StatusRun::value, warning});
    }
};

}  // namespace

QString StatusTitle::plainText() const {
    QString s;
    for (const StatusRun& r : runs) s += r.text;
    return s;
}

StatusTitle menuBarTitle(const Snapshot& s, const Prefs& prefs, bool compact) {
    Builder b{compact, {}};
    b.add(prefs.showCPU(), "CPU ", padded(percentText(s.cpuTotal), 4), s.cpuTotal >= 90);
    if (s.gpu) b.add(prefs.showGPU(), "GPU ", padded(percentText(*s.gpu), 4), *s.gpu >= 90);
    else b.add(prefs.showGPU(), "GPU ", padded(QStringLiteral("—"), 4), false);
    if (s.cpuTemp) b.add(prefs.showTemp(), nullptr, padded(fixedNumberText(*s.cpuTemp, 0) + QStringLiteral("°"), 3), *s.cpuTemp >= 90);
    else b.add(prefs.showTemp(), nullptr, padded(QStringLiteral("—"), 3), false);
    // Without a total there is nothing to divide by, and the figure is left out.
    if (s.memTotal > 0) {
        const double pct = double(s.memUsed) / double(s.memTotal) * 100;
        // Memory warns at 90% used or at pressure 4 and above, so it can show in compact mode with
        // a low percentage.
        b.add(prefs.showRAM(), "RAM ", padded(percentText(pct), 4), pct >= 90 || s.pressure >= 4);
    }
    if (const VolumeInfo* v = startupVolume(s)) {
        // Decimal units: 42,000,000,000 bytes free is padded to three places in GB, and from
        // 1,000,000,000,000 bytes the text changes to TB with two decimals.
        const QString text = v->free >= 1'000'000'000'000ULL
                                 ? fixedNumberText(double(v->free) / 1e12, 2) + QStringLiteral(" TB")
                                 : padded(fixedNumberText(double(v->free) / 1e9, 0), 3) + QStringLiteral(" GB");
        b.add(prefs.showDisk(), "SSD ", text, isLowOnSpace(*v, 0.1));
    }
    b.add(prefs.showNet(), nullptr,
          QStringLiteral("↓") + padded(formatCompactRate(s.netDown), 4) + QStringLiteral(" ↑") +
              padded(formatCompactRate(s.netUp), 4),
          false);
    // Being plugged in cancels the warning: 15% on mains power stays out of the compact title.
    if (s.battery)
        b.add(prefs.showBattery(), nullptr, percentText(s.battery->percent),
              s.battery->percent <= 20 && !s.battery->plugged);

    // With every figure off, the full title would have no width; a compact title may stay empty,
    // which means nothing is in its warning state.
    if (b.title.runs.isEmpty() && !compact)
        b.title.runs.append({QStringLiteral("Pelorin"), StatusRun::value, false});
    return b.title;
}

QSizeF statusTitleSize(const StatusTitle& title) {
    const QFontMetricsF label(labelFont()), value(valueFont());
    qreal w = 0;
    for (const StatusRun& r : title.runs) w += (r.kind == StatusRun::label ? label : value).horizontalAdvance(r.text);
    return QSizeF(std::ceil(w), std::ceil(std::max(label.height(), value.height())));
}

void paintStatusTitle(QPainter& painter, const StatusTitle& title, QPointF origin, const QColor& ink) {
    const QFont lf = labelFont(), vf = valueFont();
    const QFontMetricsF label(lf), value(vf);
    // Both fonts share one baseline, set by the taller ascent, so labels and values line up.
    const qreal baseline = origin.y() + std::max(label.ascent(), value.ascent());
    qreal x = origin.x();
    for (const StatusRun& r : title.runs) {
        const bool isLabel = r.kind == StatusRun::label;
        painter.setFont(isLabel ? lf : vf);
        painter.setPen(r.warning ? statusWarningColor : ink);
        painter.drawText(QPointF(x, baseline), r.text);
        x += (isLabel ? label : value).horizontalAdvance(r.text);
    }
}

QString batteryIconKey(const BatteryInfo& battery) {
    // Clamping passes NaN through, and converting that to an integer is undefined, so it is
    // replaced first. The cast then truncates: 79.9 gives 79.
    double p = std::isfinite(battery.percent) ? battery.percent : 0;
    p = std::clamp(p, 0.0, 100.0);
    return QString::number(static_cast<long long>(p)) + (battery.charging ? QStringLiteral("-true") : QStringLiteral("-false"));
}

namespace {

// The glyphs are designed with the origin at the bottom left.
QPointF up(qreal x, qreal y, qreal height) { return QPointF(x, height - y); }
// A rectangle's top edge is its y plus its height in the design: y 2.4 and height 3.2 in a glyph
// 14 high become a top of 8.4.
QRectF upRect(qreal x, qreal y, qreal w, qreal h, qreal height) { return QRectF(x, height - y - h, w, h); }

}  // namespace

bool drawBatteryGlyph(QPainter& p, Charging charging, double percent) {
    const qreal H = batteryGlyphSize.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 102), 1.0));
    p.setBrush(Qt::NoBrush);
    // The pen straddles the path, so the half-point inset puts the outer edge of the line exactly
    // on the glyph's border.
    p.drawRoundedRect(upRect(0.5, 0.5, 21.5, 11, H), 3.2, 3.2);

    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 102));
    p.drawRoundedRect(upRect(23, 4, 1.6, 4, H), 0.8, 0.8);

    // Written as a negation so that NaN also counts as empty.
    const double fraction = (!(percent > 0)) ? 0.0 : std::min(percent, 100.0) / 100.0;
    // 50% gives 8.75 points and 100% the full 17.5; below about 8.6% the bar stays at 1.5 so that
    // it remains visible.
    const qreal fillW = std::max(1.5, fraction * 17.5);
    p.setBrush(Qt::black);
    p.drawRoundedRect(upRect(2.5, 2.5, fillW, 7, H), 1.6, 1.6);

    if (charging == Charging::yes) {
        QPainterPath bolt;
        const qreal pts[][2] = {{12.6, 11.2}, {8.2, 5.3}, {10.9, 5.3}, {9.9, 0.8}, {14.3, 6.7}, {11.6, 6.7}};
        bolt.moveTo(up(pts[0][0], pts[0][1], H));
        for (int i = 1; i < 6; ++i) bolt.lineTo(up(pts[i][0], pts[i][1], H));
        bolt.closeSubpath();
        // Cut a clear margin around the bolt out of fill and outline (needs an
        // alpha channel in the target), then fill the bolt.
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        // Half of the 1.6 pen falls outside the bolt's edge, which makes the margin 0.8 points
        // wide.
        p.setPen(QPen(Qt::black, 1.6));
        p.setBrush(Qt::black);
        p.drawPath(bolt);
        // Without this switch back, the second drawing would erase the bolt instead of filling it.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(Qt::NoPen);
        p.drawPath(bolt);
    }
    p.restore();
    return true;
}

bool drawGaugeGlyph(QPainter& p) {
    const qreal H = gaugeGlyphSize.height();
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::black, 2.0, Qt::SolidLine, Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    QPainterPath arc;
    const QPointF centre = up(9, 4, H);
    // The centre lands at (9, 10) from the top left, and the arc of radius 7 runs from 10 to 170
    // degrees.
    const QRectF box(centre.x() - 7, centre.y() - 7, 14, 14);
    arc.arcMoveTo(box, 10);
    arc.arcTo(box, 10, 160);  // counter-clockwise on screen, the upper arc
    p.drawPath(arc);
    pen.setWidthF(1.8);
    p.setPen(pen);
    p.drawLine(centre, up(13, 8.5, H));
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    p.drawEllipse(upRect(7.4, 2.4, 3.2, 3.2, H));
    p.restore();
    return true;
}

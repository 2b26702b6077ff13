#include "app/status_icon.h"

#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Shapes are built at 100 units a point: Qt flattens curves for strokes and
// boolean operations at a fixed tolerance in units, too coarse for a glyph a
// few points wide.
constexpr qreal unit = 100;

// The glyphs are specified with the origin at the bottom left.
QPointF up(qreal x, qreal y, qreal h) { return QPointF(x, h - y) * unit; }
QRectF upRect(qreal x, qreal y, qreal w, qreal hh, qreal h) { return {x * unit, (h - y - hh) * unit, w * unit, hh * unit}; }

struct Shape {
    QPainterPath path;
    double alpha = 1;
};

QPainterPath stroked(const QPainterPath& line, qreal width, Qt::PenCapStyle cap = Qt::FlatCap) {
    QPainterPathStroker s;
    s.setWidth(width * unit);
    s.setCapStyle(cap);
    s.setJoinStyle(Qt::BevelJoin);  // a pen's default, as the glyphs are painted
    // Its curves stay curves; its overlaps fill under the nonzero rule.
    QPainterPath out = s.createStroke(line);
    out.setFillRule(Qt::WindingFill);
    return out;
}

QPainterPath rounded(const QRectF& r, qreal radius) {
    QPainterPath p;
    p.addRoundedRect(r, radius * unit, radius * unit);
    return p;
}

// The same shapes drawGaugeGlyph and drawBatteryGlyph paint, as filled areas.
std::vector<Shape> glyphShapes(const StatusImage& image) {
    std::vector<Shape> shapes;
    if (image.kind == StatusImage::battery) {
        const qreal H = batteryGlyphSize.height();
        QPainterPath outline = stroked(rounded(upRect(0.5, 0.5, 21.5, 11, H), 3.2), 1.0);
        QPainterPath nub = rounded(upRect(23, 4, 1.6, 4, H), 0.8);
        const double fraction = (!(image.percent > 0)) ? 0.0 : std::min(image.percent, 100.0) / 100.0;
        QPainterPath fill = rounded(upRect(2.5, 2.5, std::max(1.5, fraction * 17.5), 7, H), 1.6);
        QPainterPath bolt;
        if (image.charging == Charging::yes) {
            const qreal pts[][2] = {{12.6, 11.2}, {8.2, 5.3}, {10.9, 5.3}, {9.9, 0.8}, {14.3, 6.7}, {11.6, 6.7}};
            bolt.moveTo(up(pts[0][0], pts[0][1], H));
            for (int i = 1; i < 6; ++i) bolt.lineTo(up(pts[i][0], pts[i][1], H));
            bolt.closeSubpath();
            // The clear margin around the bolt.
            const QPainterPath margin = stroked(bolt, 1.6).united(bolt);
            // Only where they meet: Qt's subtraction can lose a shape the margin misses.
            for (QPainterPath* shape : {&outline, &nub, &fill})
                if (shape->intersects(margin)) *shape = shape->subtracted(margin);
        }
        shapes.push_back({outline, 0.4});
        shapes.push_back({nub, 0.4});
        shapes.push_back({fill, 1});
        if (!bolt.isEmpty()) shapes.push_back({bolt, 1});
    } else {
        const qreal H = gaugeGlyphSize.height();
        const QPointF centre = up(9, 4, H);
        const QRectF box(centre.x() - 7 * unit, centre.y() - 7 * unit, 14 * unit, 14 * unit);
        QPainterPath arc;
        arc.arcMoveTo(box, 10);
        arc.arcTo(box, 10, 160);
        QPainterPath needle;
        needle.moveTo(centre);
        needle.lineTo(up(13, 8.5, H));
        QPainterPath hub;
        hub.addEllipse(upRect(7.4, 2.4, 3.2, 3.2, H));
        // Opaque, so they may overlap.
        shapes.push_back({stroked(arc, 2.0, Qt::RoundCap), 1});
        shapes.push_back({stroked(needle, 1.8, Qt::RoundCap), 1});
        shapes.push_back({hub, 1});
    }
    return shapes;
}

QString number(qreal v) {
    // Three decimals are finer than any panel's pixel; no "-0".
    const qreal r = std::round(v * 1000) / 1000;
    return QString::number(r == 0 ? 0.0 : r, 'g', 8);
}

QString pathData(const QPainterPath& path, QPointF offset) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QPointF p = QPointF(e.x, e.y) / unit + offset;
        if (e.type == QPainterPath::MoveToElement) {
            if (!d.isEmpty()) d += QLatin1String("Z ");
            d += QLatin1String("M") + number(p.x()) + QLatin1Char(' ') + number(p.y()) + QLatin1Char(' ');
        } else if (e.type == QPainterPath::LineToElement) {
            d += QLatin1String("L") + number(p.x()) + QLatin1Char(' ') + number(p.y()) + QLatin1Char(' ');
        } else if (e.type == QPainterPath::CurveToElement && i + 2 < path.elementCount()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1), end = path.elementAt(i + 2);
            d += QLatin1String("C") + number(p.x()) + QLatin1Char(' ') + number(p.y()) + QLatin1Char(' ') +
                 number(c2.x / unit + offset.x()) + QLatin1Char(' ') + number(c2.y / unit + offset.y()) +
                 QLatin1Char(' ') + number(end.x / unit + offset.x()) + QLatin1Char(' ') +
                 number(end.y / unit + offset.y()) + QLatin1Char(' ');
            i += 2;
        }
    }
    if (!d.isEmpty()) d += QLatin1Char('Z');
    return d;
}

}  // namespace

QString symbolicStatusIconName(const StatusImage& image) {
    if (image.kind != StatusImage::battery) return QStringLiteral("com.tamsel.pelorin-symbolic");
    BatteryInfo b;
    b.percent = image.percent;
    b.charging = image.charging == Charging::yes;
    return QStringLiteral("pelorin-battery-%1-symbolic").arg(batteryIconKey(b));
}

QByteArray symbolicStatusIcon(const StatusImage& image) {
    const QSizeF size = image.kind == StatusImage::battery ? batteryGlyphSize : gaugeGlyphSize;
    const qreal side = std::max(size.width(), size.height());
    const QPointF offset((side - size.width()) / 2, (side - size.height()) / 2);
    QString svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%1\" viewBox=\"0 0 %1 %1\">\n")
                      .arg(number(side));
    // GTK and GNOME Shell recolour the fills of a "-symbolic" icon; Plasma
    // recolours the ColorScheme-Text class through this style sheet.
    svg += QStringLiteral("  <style id=\"current-color-scheme\" type=\"text/css\">.ColorScheme-Text { color:#000000; }</style>\n");
    for (const Shape& s : glyphShapes(image)) {
        if (s.path.isEmpty()) continue;
        svg += QStringLiteral("  <path class=\"ColorScheme-Text\" fill=\"currentColor\"");
        if (s.alpha < 1) svg += QStringLiteral(" fill-opacity=\"%1\"").arg(number(s.alpha));
        if (s.path.fillRule() == Qt::OddEvenFill) svg += QStringLiteral(" fill-rule=\"evenodd\"");
        svg += QStringLiteral(" d=\"%1\"/>\n").arg(pathData(s.path, offset));
    }
    svg += QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

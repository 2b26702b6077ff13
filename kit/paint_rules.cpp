/*
 * Builds the paths, pens and colours that painting code shares, and paints the knob. The helpers
 * build on each other: capsule is roundedRect at its largest radius, and dashedPen adds a pattern
 * to pen. The colour helpers work on floating-point channels and return a new colour.
 */
#include "kit/paint_rules.h"

#include <QPaintEngine>
#include <QPainter>

#include <algorithm>

namespace PaintRules {

QPainterPath roundedRect(const QRectF& rect, qreal radius) {
    // A radius of 9 on a rectangle 40 by 12 becomes 6.
    const qreal r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath p;
    p.addRoundedRect(rect, r, r);
    return p;
}

QPainterPath capsule(const QRectF& rect) { return roundedRect(rect, std::min(rect.width(), rect.height()) / 2); }

QPen pen(const QColor& color, qreal width, Qt::PenJoinStyle join) {
    QPen p(color, width, Qt::SolidLine, Qt::FlatCap, join);
    p.setMiterLimit(miterLimit);
    return p;
}

// Two faint discs, 1 and 0.5 larger on each side, overlap into a shadow that fades outwards. The
// white disc must come last to cover their middle. The painter is left with no pen and a white
// brush.
void knob(QPainter& p, const QRectF& rect) {
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 20));
    p.drawEllipse(rect.translated(0, 0.5).adjusted(-1, -1, 1, 1));
    p.setBrush(QColor(0, 0, 0, 38));
    p.drawEllipse(rect.translated(0, 0.5).adjusted(-0.5, -0.5, 0.5, 0.5));
    p.setBrush(Qt::white);
    p.drawEllipse(rect);
}

QPen dashedPen(const QColor& color, qreal width, qreal on, qreal off) {
    QPen p = pen(color, width);
    // Qt measures dashes in pen widths, but those of pens thinner than 1 in units of 1.
    const qreal unit = std::max(width, 1.0);
    // "2 on 3 off" becomes {1, 1.5} at width 2 and stays {2, 3} at width 0.5.
    p.setDashPattern({on / unit, off / unit});
    return p;
}

qreal deviceRatio(QPainter& painter) {
    const QPaintDevice* device = painter.paintEngine() ? painter.paintEngine()->paintDevice() : painter.device();
    return device ? device->devicePixelRatioF() : 1.0;
}

// Factors come from springs that overshoot; a colour takes only 0 to 1.
QColor withOpacity(QColor color, qreal opacity) {
    color.setAlphaF(std::clamp(float(color.alphaF() * opacity), 0.0f, 1.0f));
    return color;
}

QColor darker(const QColor& color, qreal amount) {
    // Subtracts instead of scaling: an amount of 0.1 takes 0.5 to 0.4 and 0.05 to 0. Alpha is
    // kept.
    auto lower = [amount](float c) { return std::clamp(c - float(amount), 0.0f, 1.0f); };
    return QColor::fromRgbF(lower(color.redF()), lower(color.greenF()), lower(color.blueF()), color.alphaF());
}

QColor mix(const QColor& a, const QColor& b, qreal t) {
    t = std::clamp<qreal>(t, 0, 1);
    // Channels are not weighted by alpha, so a fully transparent end still contributes its red,
    // green and blue.
    auto lerp = [t](float x, float y) { return float(x + (y - x) * t); };
    return QColor::fromRgbF(lerp(a.redF(), b.redF()), lerp(a.greenF(), b.greenF()), lerp(a.blueF(), b.blueF()),
                            lerp(a.alphaF(), b.alphaF()));
}

}  // namespace PaintRules

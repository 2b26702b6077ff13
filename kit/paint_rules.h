#pragma once
// Drawing rules every view follows, so that shapes look the same everywhere:
// continuous corners are drawn circular, dash patterns are given in points
// ("2 on 3 off") and turned into Qt's units (pen widths, but at least 1), butt caps are flat caps,
// and the miter limit is 10 (Qt's default is 2).
#include <QColor>
#include <QPainterPath>
#include <QPen>
#include <QRectF>

class QPainter;

namespace PaintRules {

inline constexpr qreal miterLimit = 10.0;

// A rounded rectangle with circular corners of `radius` (clamped to half the
// shorter side).
QPainterPath roundedRect(const QRectF& rect, qreal radius);
// A capsule: fully rounded ends on the shorter side.
QPainterPath capsule(const QRectF& rect);
// The switch's knob: white on a soft shadow 0.5 pt below.
void knob(QPainter& p, const QRectF& rect);

// A solid pen: flat (butt) caps, the given join, miter limit 10.
QPen pen(const QColor& color, qreal width, Qt::PenJoinStyle join = Qt::MiterJoin);
// A dashed pen of `on` and `off` points at `width`, flat caps, miter joins.
QPen dashedPen(const QColor& color, qreal width, qreal on, qreal off);

// The device pixel ratio of what `painter` really paints on: a widget rendered
// into an image paints through a painter whose device() is still the widget.
qreal deviceRatio(QPainter& painter);

// `color` with its alpha multiplied by `opacity` (clamped to 0 to 1).
QColor withOpacity(QColor color, qreal opacity);
// `color` with each channel lowered by `amount` (0 to 1): a brightness change.
QColor darker(const QColor& color, qreal amount);
// The colour `t` of the way from `a` to `b`; `t` is clamped to 0 to 1.
QColor mix(const QColor& a, const QColor& b, qreal t);

}  // namespace PaintRules

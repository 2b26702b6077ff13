/*
 * Draws two capsule bars with plain functions that take any painter, and wraps each in a widget
 * whose setters store values for paintEvent to pass on. Fractions are clamped at drawing time, not
 * when stored. HBar can animate its fraction through a Tween but applies the reclaim at once;
 * LimitBar does the reverse, moving its mark through a Tween while the fill jumps.
 */
#include "kit/bars.h"

#include <QPainter>

#include <algorithm>

#include "kit/animate_numbers.h"
#include "kit/paint_rules.h"
#include "kit/tween.h"

using PaintRules::capsule;

HBarSegments hbarSegments(double fraction, double reclaim, qreal width) {
    const double f = std::clamp(fraction, 0.0, 1.0);
    const double r = std::min(f, std::max(reclaim, 0.0));
    // The light width covers the whole usage, not just the reclaimable tail. With width 100,
    // fraction 0.6 and reclaim 0.2, light is 60 and solid 40.
    if (r > 0) return {std::max(width * f, 2.0), std::max((f - r) * width, 2.0)};
    return {0, std::max(width * f, 2.0)};
}

void paintHBar(QPainter& p, const QRectF& bar, double fraction, const QColor& color, double reclaim,
               Palette::Scheme scheme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.fillPath(capsule(bar), Palette::color(Palette::track, scheme));
    const HBarSegments s = hbarSegments(fraction, reclaim, bar.width());
    if (s.light > 0)
        p.fillPath(capsule(QRectF(bar.left(), bar.top(), s.light, bar.height())),
                   PaintRules::withOpacity(Palette::color(Palette::ink2, scheme), 0.45));
    // Must come after the lighter capsule: both start at the left edge, so the solid one covers
    // its beginning and only the reclaimable end stays visible.
    p.fillPath(capsule(QRectF(bar.left(), bar.top(), s.solid, bar.height())), color);
    p.restore();
}

// On a bar 200 wide with limit 0.8 this gives 159, so the mark covers 159 to 161.
qreal limitMarkX(qreal width, double limit) { return width * limit - 1; }

void paintLimitBar(QPainter& p, const QRectF& rect, double fraction, std::optional<qreal> markX,
                   const QColor& color, Palette::Scheme scheme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar(rect.left(), rect.center().y() - limitBarHeight / 2, rect.width(), limitBarHeight);
    p.fillPath(capsule(bar), Palette::color(Palette::track, scheme));
    const double f = std::clamp(fraction, 0.0, 1.0);
    p.fillPath(capsule(QRectF(bar.left(), bar.top(), std::max(bar.width() * f, 2.0), bar.height())), color);
    if (markX) {
        // The mark is a plain rectangle, drawn without smoothing to keep its edges sharp; the
        // restore below brings the caller's hints back.
        p.setRenderHint(QPainter::Antialiasing, false);
        p.fillRect(QRectF(rect.left() + *markX, bar.top() - 2, 2, limitMarkHeight), Palette::color(Palette::hot, scheme));
    }
    p.restore();
}

HBar::HBar(QWidget* parent, qreal height) : QWidget(parent), height_(height), shown_(new Tween(this, 0)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void HBar::setFraction(double fraction) {
    fraction_ = fraction;
    // paintEvent draws the Tween's value, so fraction() already reports the new number while the
    // bar is still moving.
    shown_->setTarget(fraction, animateNumbers ? &Motion::value() : nullptr);
}

void HBar::setReclaim(double reclaim) {
    reclaim_ = reclaim;
    update();
}

void HBar::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize HBar::sizeHint() const { return QSize(100, qCeil(height_)); }

void HBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor color = color_.isValid() ? color_ : Palette::color(Palette::graph, this);
    paintHBar(p, QRectF(0, 0, width(), height_), shown_->value(), color, reclaim_, Palette::scheme(this));
}

LimitBar::LimitBar(QWidget* parent) : QWidget(parent), mark_(new Tween(this, 0)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void LimitBar::setFraction(double fraction) {
    fraction_ = fraction;
    update();
}

void LimitBar::setLimit(std::optional<double> limit) {
    // The mark appears in place and slides only between two limits.
    const bool slide = limit_ && limit;
    // Overwritten only after `slide` has looked at the old limit. Clearing the limit leaves the
    // Tween where it was, and paintEvent then draws no mark.
    limit_ = limit;
    if (limit) mark_->setTarget(*limit, slide ? &Motion::spring() : nullptr);
    update();
}

void LimitBar::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize LimitBar::sizeHint() const { return QSize(100, int(limitMarkHeight)); }

void LimitBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor color = color_.isValid() ? color_ : Palette::color(Palette::graph, this);
    std::optional<qreal> markX;
    if (limit_) markX = limitMarkX(width(), mark_->value());
    paintLimitBar(p, QRectF(0, 0, width(), limitMarkHeight), fraction_, markX, color, Palette::scheme(this));
}

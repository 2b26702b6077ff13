/*
 * Paints a value and its unit on a shared baseline. setValue keeps the outgoing text and runs a
 * Tween from 0 to 1, which paintEvent reads as the opacity of the new text and, inverted, of the
 * old. The size follows the new value at once, so the layout does not wait for the fade.
 */
#include "kit/big_number.h"

#include <QFontMetricsF>
#include <QPainter>

#include "kit/animate_numbers.h"
#include "kit/fonts.h"
#include "kit/motion.h"
#include "kit/palette.h"
#include "kit/tween.h"

namespace {

constexpr qreal unitSpacing = 2;
QFont valueFont() { return Fonts::ui(21, Fonts::semibold, true); }
QFont unitFont() { return Fonts::ui(11); }

}  // namespace

BigNumber::BigNumber(QWidget* parent) : QWidget(parent), fade_(new Tween(this, 1)) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void BigNumber::setValue(const QString& value) {
    // A repeated value must stop here, or it would become its own predecessor and restart the
    // fade.
    if (value == value_) return;
    previous_ = value_;
    value_ = value;
    if (animateNumbers) {
        // The jump to 0 without a curve comes first, so that the fade starts from the old text
        // even if an earlier one is unfinished.
        fade_->setTarget(0, nullptr);
        fade_->setTarget(1, &Motion::value());
    }
    updateGeometry();
    update();
}

void BigNumber::setUnit(const QString& unit) {
    unit_ = unit;
    updateGeometry();
    update();
}

void BigNumber::setColor(const QColor& color) {
    color_ = color;
    update();
}

QSize BigNumber::sizeHint() const {
    const QFontMetricsF v(valueFont()), u(unitFont());
    const qreal w = v.horizontalAdvance(value_) + (unit_.isEmpty() ? 0 : unitSpacing + u.horizontalAdvance(unit_));
    return QSize(qCeil(w), qCeil(v.height()));
}

void BigNumber::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetricsF v(valueFont());
    const qreal baseline = v.ascent();
    const QColor color = color_.isValid() ? color_ : Palette::color(Palette::ink, this);
    p.setFont(valueFont());
    p.setPen(color);
    const qreal t = fade_->value();
    if (t < 1 && !previous_.isEmpty()) {
        p.setOpacity(1 - t);
        p.drawText(QPointF(0, baseline), previous_);
    }
    p.setOpacity(t);
    p.drawText(QPointF(0, baseline), value_);
    // The unit takes no part in the fade and is drawn at full opacity.
    p.setOpacity(1);
    if (unit_.isEmpty()) return;
    p.setFont(unitFont());
    p.setPen(Palette::color(Palette::ink2, this));
    p.drawText(QPointF(v.horizontalAdvance(value_) + unitSpacing, baseline), unit_);
}

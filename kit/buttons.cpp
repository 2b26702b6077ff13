/*
 * Draws the application's buttons on top of QAbstractButton, with tweens carrying the changes.
 * Qt's pressed and released signals retarget the scale tween; paintEvent applies that scale and
 * hands the painter to the virtual paintLabel, which the chip and the switch override and which
 * otherwise runs the supplied painter, if there is one. Flags such as filled or checked change at
 * once while the drawing follows the tween, so painting reads the tween's value and not the flag.
 */
#include "kit/buttons.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include "kit/chip.h"
#include "kit/motion.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/symbols.h"
#include "kit/tween.h"

PressButton::PressButton(QWidget* parent, qreal pressedScale)
    : QAbstractButton(parent), pressedScale_(pressedScale), scale_(new Tween(this, 1)) {
    connect(this, &QAbstractButton::pressed, this, [this] { scale_->setTarget(pressedScale_, &Motion::press()); });
    connect(this, &QAbstractButton::released, this, [this] { scale_->setTarget(1, &Motion::press()); });
}

void PressButton::setLabelPainter(LabelPainter painter) {
    labelPainter_ = std::move(painter);
    update();
}

qreal PressButton::scale() const { return scale_->value(); }

// setDown emits no released signal, so the connection that grows the label back does not run and
// the target has to be set here as well.
void PressButton::cancelPress() {
    setDown(false);
    scale_->setTarget(1, &Motion::press());
}

void PressButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QPointF c = QRectF(rect()).center();
    // Moving the centre to the origin and back holds it still while scaling: at 0.9 a 100-wide
    // label is drawn from 5 to 95. The widget's own geometry does not change, so the layout stays
    // put.
    p.translate(c);
    p.scale(scale(), scale());
    p.translate(-c);
    paintLabel(p, rect());
}

void PressButton::paintLabel(QPainter& p, const QRectF& rect) {
    if (labelPainter_) labelPainter_(p, rect);
}

namespace {

// Between a chip's symbol and its text.
constexpr qreal gap = 2;

}  // namespace

// The fill tween starts at its end value, so a chip created filled does not fade in.
ChipButton::ChipButton(const QString& text, bool filled, QWidget* parent)
    : PressButton(parent, 0.9), filled_(filled), fill_(new Tween(this, filled ? 1 : 0)) {
    setText(text);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setCursor(Qt::ArrowCursor);
}

void ChipButton::setFilled(bool filled) {
    if (filled == filled_) return;
    filled_ = filled;
    fill_->setTarget(filled ? 1 : 0, &Motion::fade());
}

void ChipButton::setSymbol(const QString& name, qreal size, QFont::Weight weight) {
    symbol_ = name;
    symbolSize_ = size;
    symbolWeight_ = weight;
    updateGeometry();
    update();
}

void ChipButton::setInset(qreal inset) {
    inset_ = inset;
    updateGeometry();
    update();
}

void ChipButton::setDisabledOpacity(qreal opacity) {
    disabledOpacity_ = opacity;
    update();
}

// With a symbol, the width is padding, symbol, gap and words, each measured width rounded up: a
// 10.4-wide symbol and 30.2-wide text give 18 + 11 + 2 + 31 = 62. Empty text drops the gap too,
// leaving 29. paintLabel lays out the same parts, so the two must change together.
QSizeF ChipButton::idealSize(const QString& text, const QString& symbol, qreal symbolSize, QFont::Weight symbolWeight,
                             qreal inset) {
    QSizeF size = Chip::size(text);
    if (!symbol.isEmpty()) {
        const QSizeF mark = Symbols::size(symbol.toStdString(), symbolSize, symbolWeight);
        const qreal words = text.isEmpty() ? 0 : gap + std::ceil(QFontMetricsF(Chip::font()).horizontalAdvance(text));
        size = QSizeF(2 * Chip::paddingX + std::ceil(mark.width()) + words,
                      std::max(size.height(), std::ceil(mark.height()) + 2 * Chip::paddingY));
    }
    // The inset changes both sides and leaves the height alone: −3 takes 6 off the width.
    size.rwidth() += 2 * inset;
    return size;
}

QSize ChipButton::sizeHint() const {
    return idealSize(text(), symbol_, symbolSize_, symbolWeight_, inset_).toSize();
}

// Tests the unscaled rectangle, so the shrinking label does not lose a press near the edge.
bool ChipButton::hitButton(const QPoint& pos) const { return PaintRules::capsule(QRectF(rect())).contains(QPointF(pos)); }

void ChipButton::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::LanguageChange) updateGeometry();
    PressButton::changeEvent(event);
}

void ChipButton::paintLabel(QPainter& p, const QRectF& rect) {
    if (!isEnabled()) p.setOpacity(p.opacity() * disabledOpacity_);
    const Palette::Scheme scheme = Palette::scheme(this);
    const qreal t = fill_->value();
    const bool down = isDown();
    QColor plain = Palette::color(down ? Palette::chipPressed : Palette::chip, scheme);
    QColor accent = Palette::color(Palette::accent, scheme);
    if (down) accent = PaintRules::darker(accent, 0.08);
    const QColor fill = PaintRules::mix(plain, accent, t);
    const QColor line = PaintRules::withOpacity(Palette::color(Palette::chipLine, scheme), 1 - t);
    const QColor text = PaintRules::mix(Palette::color(Palette::ink, scheme), Qt::white, t);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = PaintRules::capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(shape, fill);
    p.strokePath(shape, PaintRules::pen(line, 1));
    if (symbol_.isEmpty()) {
        p.setFont(Chip::font());
        p.setPen(text);
        p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, this->text());
        return;
    }
    // Symbol and text centred together.
    const QSizeF mark = Symbols::size(symbol_.toStdString(), symbolSize_, symbolWeight_);
    // Not rounded up as in idealSize, so that the pair is centred by its true width.
    const qreal words = this->text().isEmpty() ? 0 : gap + QFontMetricsF(Chip::font()).horizontalAdvance(this->text());
    qreal x = rect.center().x() - (mark.width() + words) / 2;
    Symbols::draw(p, symbol_.toStdString(), QRectF(x, rect.top(), mark.width(), rect.height()), symbolSize_,
                  symbolWeight_, text);
    if (this->text().isEmpty()) return;
    x += mark.width() + gap;
    p.setFont(Chip::font());
    p.setPen(text);
    p.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               this->text());
}

DSSwitch::DSSwitch(QWidget* parent) : PressButton(parent), knob_(new Tween(this, 0)) {
    setCheckable(true);
    setFixedSize(switchWidth, switchHeight);
    // toggled fires for clicks and for setChecked alike, so the knob follows both.
    connect(this, &QAbstractButton::toggled, this, [this](bool on) { knob_->setTarget(on ? 1 : 0, &Motion::spring()); });
}

qreal DSSwitch::knobPosition() const { return knob_->value(); }

void DSSwitch::paintLabel(QPainter& p, const QRectF& rect) {
    const Palette::Scheme scheme = Palette::scheme(this);
    const qreal t = knob_->value();
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF track(rect.left(), rect.top(), switchWidth, switchHeight);
    p.fillPath(PaintRules::capsule(track),
               PaintRules::mix(Palette::color(Palette::track, scheme), Palette::color(Palette::accent, scheme), t));
    const qreal d = switchHeight - 4;
    // The knob is 18 − 4 = 14 across with a margin of 2, so it travels 32 − 4 − 14 = 14: its left
    // edge runs from 2 to 16, passing 9 at t = 0.5.
    const QRectF knob(track.left() + 2 + t * (switchWidth - 4 - d), track.top() + 2, d, d);
    PaintRules::knob(p, knob);
}

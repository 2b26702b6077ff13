/*
 * Draws a row of symbol segments with a sliding knob and turns clicks into writes through the
 * binding. selection_ is a cached copy of the bound value: refresh() reads it again, aims the knob
 * tween and asks for a repaint, and a click ends in the same refresh() after its write. Drawing,
 * hit testing and tooltips all take their geometry from segmentRects() at the current size, so
 * they agree after a resize. A bound value outside the segments is kept but shows no knob.
 */
#include "settings/icon_segmented.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "kit/fonts.h"
#include "kit/motion.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/segmented.h"
#include "kit/symbols.h"
#include "kit/tween.h"

IconSegmented::IconSegmented(QStringList symbols, QStringList tips, Binding<int> selection, QWidget* parent)
    : QWidget(parent),
      symbols_(std::move(symbols)),
      tips_(std::move(tips)),
      binding_(std::move(selection)),
      knob_(new Tween(this, 0)),
      press_(new Tween(this, 1)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    selection_ = binding_.get ? binding_.get() : 0;
    // No animation here, so the knob starts on the bound segment instead of sliding there from 0.
    if (auto i = selectedIndex()) knob_->setTarget(*i, nullptr);
}

void IconSegmented::setTips(QStringList tips) { tips_ = std::move(tips); }

std::optional<int> IconSegmented::selectedIndex() const {
    if (selection_ >= 0 && selection_ < symbols_.size()) return selection_;
    return std::nullopt;
}

void IconSegmented::refresh() {
    // Asked before selection_ is overwritten: going from -1 to 2 places the knob at once, going
    // from 0 to 2 lets it slide.
    const bool hadKnob = selectedIndex().has_value();
    selection_ = binding_.get ? binding_.get() : selection_;
    // The knob slides between segments and appears in place.
    if (auto i = selectedIndex()) knob_->setTarget(*i, hadKnob ? &Motion::spring() : nullptr);
    update();
}

std::optional<QRectF> IconSegmented::knobRect() const {
    if (!selectedIndex()) return std::nullopt;
    const QList<QRectF> rects = segmentRects(size(), int(symbols_.size()));
    // The knob's value may lie between two segments: with a step of 38, a value of 0.5 moves the
    // first rectangle 19 to the right.
    const qreal step = rects.size() > 1 ? rects[1].left() - rects[0].left() : 0;
    return rects[0].translated(knob_->value() * step, 0);
}

QString IconSegmented::tipAt(int index) const {
    return index >= 0 && index < tips_.size() ? tips_[index] : QString();
}

std::optional<int> IconSegmented::segmentAt(const QPointF& pos) const {
    const QList<QRectF> rects = segmentRects(size(), int(symbols_.size()));
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].adjusted(-1, -2, 1, 2).contains(pos)) return i;
    return std::nullopt;
}

QSize IconSegmented::sizeHint() const {
    // Three segments give 4 + 108 + 4 = 116 in width; an empty list is sized as one segment.
    const int n = std::max<int>(1, int(symbols_.size()));
    return QSize(4 + n * 36 + 2 * (n - 1), int(Segmented::minSegmentHeight) + 4);
}

bool IconSegmented::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const auto i = segmentAt(help->pos());
        const QString tip = i ? tipAt(*i) : QString();
        if (tip.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            // The segment's rectangle bounds the tooltip, so moving to a neighbour ends it. The
            // index is set here, since no segment means an empty tip.
            QToolTip::showText(help->globalPos(), tip, this, segmentRects(size(), int(symbols_.size()))[*i].toRect());
        }
        return true;
    }
    return QWidget::event(event);
}

void IconSegmented::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = segmentAt(event->position());
    if (pressed_) press_->setTarget(0.95, &Motion::press());
}

void IconSegmented::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return;
    const int pressed = *pressed_;
    press_->setTarget(1, &Motion::press());
    // Letting go outside the pressed segment cancels the choice; the scale is already on its way
    // back to 1.
    if (segmentAt(event->position()) != pressed) return;
    if (binding_.set) binding_.set(pressed);
    // Read back rather than assumed, so the knob shows what the binding reports after the write.
    refresh();
}

void IconSegmented::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette::Scheme scheme = Palette::scheme(this);
    p.fillPath(PaintRules::roundedRect(rect(), 9), Palette::color(Palette::segTrack, scheme));
    if (auto knob = knobRect()) p.fillPath(PaintRules::roundedRect(*knob, 7), Palette::color(Palette::segKnob, scheme));
    const std::optional<int> selected = selectedIndex();
    const QList<QRectF> rects = segmentRects(size(), int(symbols_.size()));
    for (int i = 0; i < rects.size(); ++i) {
        p.save();
        if (pressed_ == i) {
            // Scaling around the segment's centre makes the symbol shrink in place instead of
            // drifting towards the widget's corner.
            const QPointF c = rects[i].center();
            p.translate(c);
            p.scale(press_->value(), press_->value());
            p.translate(-c);
        }
        const QColor color = Palette::color(selected == i ? Palette::ink : Palette::ink2, scheme);
        Symbols::draw(p, symbols_[i].toStdString(), rects[i], 12, Fonts::medium, color);
        p.restore();
    }
}

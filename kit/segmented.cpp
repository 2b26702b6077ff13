/*
 * Lays out, paints and hit-tests a row of equal segments, with segmentRects as the one geometry
 * for knob, labels and clicks. The selection is kept as a value and looked up as an index when
 * needed, so it can outlive a change of options. That index is the target of knob_, whose running
 * value knobRect turns into a position. A release on the pressed segment reports its value through
 * onSelect_; the knob moves once the caller answers with setSelection.
 */
#include "kit/segmented.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/palette.h"
#include "kit/tween.h"

QList<QRectF> segmentRects(const QSizeF& size, int n) {
    QList<QRectF> rects;
    if (n <= 0) return rects;
    // Takes off the padding at both ends and the n - 1 gaps: a width of 200 with 3 segments leaves
    // (200 - 4 - 4) / 3 = 64 each, at x 2, 68 and 134.
    const qreal w = (size.width() - 4 - 2 * (n - 1)) / n;
    for (int i = 0; i < n; ++i) rects.append(QRectF(2 + i * (w + 2), 2, w, size.height() - 4));
    return rects;
}

Segmented::Segmented(QWidget* parent) : QWidget(parent), knob_(new Tween(this, 0)), press_(new Tween(this, 1)) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void Segmented::setOptions(const QList<Option>& options) {
    options_ = options;
    // New options put the knob in its place without a slide.
    if (auto i = selectedIndex()) knob_->setTarget(*i, nullptr);
    updateGeometry();
    update();
}

std::optional<int> Segmented::selectedIndex() const {
    for (int i = 0; i < options_.size(); ++i)
        if (options_[i].second == selection_) return i;
    return std::nullopt;
}

void Segmented::setSelection(const QVariant& selection) {
    // Must be read before selection_ is replaced, as it asks about the old selection.
    const bool hadKnob = selectedIndex().has_value();
    selection_ = selection;
    // The knob slides between two segments and appears in place otherwise.
    if (auto i = selectedIndex()) knob_->setTarget(*i, hadKnob ? &Motion::spring() : nullptr);
    update();
}

std::optional<QRectF> Segmented::knobRect() const {
    if (!selectedIndex()) return std::nullopt;
    const QList<QRectF> rects = segmentRects(size(), int(options_.size()));
    const qreal step = rects.size() > 1 ? rects[1].left() - rects[0].left() : 0;
    // The tween counts in segments and is fractional during a slide: 0.5 with a step of 66 puts
    // the knob at x 35.
    return rects[0].translated(knob_->value() * step, 0);
}

QSize Segmented::sizeHint() const {
    const QFontMetricsF m(Fonts::ui(12, Fonts::semibold));
    qreal widest = 0;
    for (const Option& o : options_) widest = std::max(widest, m.horizontalAdvance(o.first));
    const int n = std::max<int>(1, int(options_.size()));
    // Each segment gets the widest label plus 16. Labels are measured in semibold, the weight of
    // the selected one, so selecting does not outgrow the hint. Two options with a widest label of
    // 40 give 4 + 2 * 56 + 2 = 118.
    return QSize(qCeil(4 + n * (widest + 16) + 2 * (n - 1)), qCeil(minSegmentHeight + 4));
}

std::optional<int> Segmented::segmentAt(const QPointF& pos) const {
    const QList<QRectF> rects = segmentRects(size(), int(options_.size()));
    for (int i = 0; i < rects.size(); ++i)
        if (rects[i].adjusted(-1, -2, 1, 2).contains(pos)) return i;
    return std::nullopt;
}

void Segmented::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    pressed_ = segmentAt(event->position());
    if (pressed_) press_->setTarget(0.95, &Motion::press());
}

void Segmented::mouseReleaseEvent(QMouseEvent* event) {
    if (!pressed_) return;
    const int pressed = *pressed_;
    // Comes before the returns below, so the label grows back even when the click is dropped for
    // ending elsewhere or on the selected segment.
    press_->setTarget(1, &Motion::press());
    if (segmentAt(event->position()) != pressed) return;
    if (selectedIndex() == pressed) return;
    if (onSelect_) onSelect_(options_[pressed].second);
}

void Segmented::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Palette::Scheme scheme = Palette::scheme(this);
    if (!isEnabled()) p.setOpacity(0.5);
    p.fillPath(PaintRules::roundedRect(rect(), 9), Palette::color(Palette::segTrack, scheme));
    // The radius is the track's 9 less the padding of 2, which keeps the two corners concentric.
    if (auto knob = knobRect()) p.fillPath(PaintRules::roundedRect(*knob, 7), Palette::color(Palette::segKnob, scheme));
    const std::optional<int> selected = selectedIndex();
    const QList<QRectF> rects = segmentRects(size(), int(options_.size()));
    for (int i = 0; i < rects.size(); ++i) {
        const bool on = selected == i;
        p.save();
        if (pressed_ == i) {
            const QPointF c = rects[i].center();
            // Scaling works about the origin, so the label's centre is moved there and back. save
            // and restore keep this to the one label.
            p.translate(c);
            p.scale(press_->value(), press_->value());
            p.translate(-c);
        }
        p.setFont(Fonts::ui(12, on ? Fonts::semibold : Fonts::regular));
        p.setPen(Palette::color(on ? Palette::ink : Palette::ink2, scheme));
        p.drawText(rects[i], Qt::AlignCenter | Qt::TextSingleLine, options_[i].first);
        p.restore();
    }
}

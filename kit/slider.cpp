/*
 * Gives a QSlider its own painting and mouse handling, while range and value stay with the base
 * class. knobCentreX maps a value to a position and valueAt maps back; both keep half a knob free
 * at each end, so the knob stays inside and a click lands where the paint shows it. A drag is
 * marked by sliderDown from press to release, and painting follows sliderPosition, which can run
 * ahead of the value when tracking is off.
 */
#include "kit/slider.h"

#include <QFocusEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "kit/paint_rules.h"

Slider::Slider(QWidget* parent) : QSlider(Qt::Horizontal, parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_Hover, false);  // the style's hover tracking has nothing to light up here
}

void Slider::setFillRole(Palette::Role role) {
    if (fill_ == role) return;
    fill_ = role;
    update();
}

QSize Slider::sizeHint() const { return QSize(120, controlHeight); }

QSize Slider::minimumSizeHint() const { return QSize(int(knobSize) * 3, controlHeight); }

QRectF Slider::trackRect() const {
    return QRectF(0, (height() - trackHeight) / 2, width(), trackHeight);
}

qreal Slider::knobCentreX(int v) const {
    const qreal r = knobSize / 2;
    const int span = maximum() - minimum();
    // An empty range puts the knob at the left end. For a knob 20 wide in a width of 120 and a
    // range of 0 to 100, the value 25 lands at 10 + 0.25 * 100 = 35.
    const qreal t = span > 0 ? qreal(std::clamp(v, minimum(), maximum()) - minimum()) / span : 0;
    return r + t * std::max<qreal>(0, width() - knobSize);
}

QRectF Slider::knobRect() const {
    const qreal x = knobCentreX(sliderPosition());
    return QRectF(x - knobSize / 2, (height() - knobSize) / 2, knobSize, knobSize);
}

int Slider::valueAt(qreal x) const {
    const int span = maximum() - minimum();
    const qreal room = width() - knobSize;
    // Keeps the division below from a zero or negative divisor when the widget is no wider than
    // its knob.
    if (span <= 0 || room <= 0) return minimum();
    const qreal t = std::clamp((x - knobSize / 2) / room, 0.0, 1.0);
    // Rounds to the nearest value, so each position snaps to the closer step.
    return minimum() + int(std::lround(t * span));
}

void Slider::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled()) p.setOpacity(0.5);
    const Palette::Scheme scheme = Palette::scheme(this);
    const QRectF track = trackRect();
    const QRectF knob = knobRect();
    // One capsule split at the knob: the fill does not lie over the track, so
    // a fill colour with alpha keeps its own value.
    const QPainterPath whole = PaintRules::capsule(track);
    const qreal split = knob.center().x();
    // The two halves meet at the knob's centre, where the knob, painted last, hides the seam.
    QPainterPath before, after;
    before.addRect(QRectF(track.left(), track.top(), split - track.left(), track.height()));
    after.addRect(QRectF(split, track.top(), track.right() - split, track.height()));
    p.fillPath(whole.intersected(after), Palette::color(Palette::track, scheme));
    p.fillPath(whole.intersected(before), Palette::color(fill_, scheme));

    if (keyFocus_ && hasFocus()) {
        p.setPen(PaintRules::pen(PaintRules::withOpacity(Palette::color(Palette::accent, scheme), 0.5), 3));
        p.setBrush(Qt::NoBrush);
        // The 3-wide stroke runs from 0.5 inside the knob's edge to 2.5 outside it; the knob then
        // covers the inner part.
        p.drawEllipse(knob.adjusted(-1, -1, 1, 1));
    }
    PaintRules::knob(p, knob);
}

void Slider::mousePressEvent(QMouseEvent* event) {
    // An ignored event goes on to the parent widget.
    if (event->button() != Qt::LeftButton || maximum() <= minimum()) {
        event->ignore();
        return;
    }
    event->accept();
    // Must precede the new position: only while the slider is down does setSliderPosition emit
    // sliderMoved.
    setSliderDown(true);
    setSliderPosition(valueAt(event->position().x()));
}

void Slider::mouseMoveEvent(QMouseEvent* event) {
    if (!isSliderDown()) {
        event->ignore();
        return;
    }
    event->accept();
    setSliderPosition(valueAt(event->position().x()));
}

void Slider::mouseReleaseEvent(QMouseEvent* event) {
    // Releasing another button during a drag does not end it.
    if (!isSliderDown() || event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    // Set before the slider is let up, because setSliderDown(false) commits a position that still
    // differs from the value, as it can with tracking off.
    setSliderPosition(valueAt(event->position().x()));
    setSliderDown(false);
}

void Slider::focusInEvent(QFocusEvent* event) {
    // The ring is for focus that came by keyboard. Any other reason, such as a click or the window
    // becoming active again, clears the flag.
    keyFocus_ = event->reason() == Qt::TabFocusReason || event->reason() == Qt::BacktabFocusReason ||
                event->reason() == Qt::ShortcutFocusReason;
    QSlider::focusInEvent(event);
    update();
}

void Slider::focusOutEvent(QFocusEvent* event) {
    keyFocus_ = false;
    QSlider::focusOutEvent(event);
    update();
}

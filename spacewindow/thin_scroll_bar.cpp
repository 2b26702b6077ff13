/*
 * Draws a vertical scroll bar as one capsule and lets the left button drag it or page past it.
 * Painting and mouse handling both take the thumb from thumbRect(), so the drawn and the clickable
 * shape agree. A press on the thumb stores its offset in grab_, moves apply that offset, and a
 * release clears it.
 */
#include "spacewindow/thin_scroll_bar.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "kit/paint_rules.h"
#include "kit/palette.h"

namespace {
constexpr qreal thumbMin = 20;
constexpr qreal thumbInset = 1.5;
}  // namespace

ThinScrollBar::ThinScrollBar(QWidget* parent) : QScrollBar(Qt::Vertical, parent) {
    setFixedWidth(sizeHint().width());
}

QRectF ThinScrollBar::thumbRect() const {
    const qreal range = maximum() - minimum();
    if (range <= 0) return {};
    // At height 400, range 900 and page 100 the thumb is 40 long; thumbMin keeps it grabbable in
    // long lists.
    const qreal length = std::max(thumbMin, height() * pageStep() / (range + pageStep()));
    const qreal top = (value() - minimum()) / range * (height() - length);
    return QRectF(thumbInset, top, width() - 2 * thumbInset, length);
}

void ThinScrollBar::paintEvent(QPaintEvent*) {
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(PaintRules::capsule(thumb), Palette::color(Palette::ink3, this));
}

void ThinScrollBar::mousePressEvent(QMouseEvent* event) {
    const QRectF thumb = thumbRect();
    if (thumb.isEmpty() || event->button() != Qt::LeftButton) return;
    const qreal y = event->position().y();
    if (thumb.contains(QPointF(thumb.center().x(), y))) grab_ = y - thumb.top();
    else setValue(value() + (y < thumb.top() ? -pageStep() : pageStep()));
}

void ThinScrollBar::mouseMoveEvent(QMouseEvent* event) {
    const QRectF thumb = thumbRect();
    // Also keeps the division below from meeting a zero track length.
    if (!grab_ || thumb.isEmpty() || height() <= thumb.height()) return;
    const qreal top = event->position().y() - *grab_;
    setValue(minimum() + int(std::round(top / (height() - thumb.height()) * (maximum() - minimum()))));
}

void ThinScrollBar::mouseReleaseEvent(QMouseEvent*) { grab_.reset(); }

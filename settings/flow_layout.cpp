/*
 * Lays children out in wrapping rows. The arithmetic is in two free functions with the same break
 * rule: flowMeasure answers the size questions and flowPlace yields the rectangles setGeometry
 * applies. Both work on idealSizes(), which leaves out empty items such as hidden widgets.
 */
#include "settings/flow_layout.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

QSizeF flowMeasure(const QList<QSizeF>& sizes, qreal limit, qreal spacing) {
    qreal x = 0, y = 0, rowHeight = 0, widest = 0;
    for (const QSizeF& s : sizes) {
        // x > 0 keeps a too-wide first child from opening an empty row. Widths 40, 40, 40 at
        // height 20, limit 100 and spacing 5: the second ends at 85, the third would end at 130
        // and wraps to y = 25, giving 85 × 45.
        if (x > 0 && x + s.width() > limit) {
            y += rowHeight + spacing;
            x = 0;
            rowHeight = 0;
        }
        rowHeight = std::max(rowHeight, s.height());
        // Taken before the spacing is added, so the gap after a row's last child does not count.
        widest = std::max(widest, x + s.width());
        x += s.width() + spacing;
    }
    // The minimum caps an overlong child at the limit. No children give 0 × 0.
    return QSizeF(std::min(limit, widest), y + rowHeight);
}

QList<QRectF> flowPlace(const QList<QSizeF>& sizes, const QRectF& bounds, qreal spacing) {
    QList<QRectF> rects;
    rects.reserve(sizes.size());
    qreal x = bounds.left(), y = bounds.top(), rowHeight = 0;
    for (const QSizeF& s : sizes) {
        // The strict comparison matters: at the measured width of 85 from the example above, the
        // second child ends exactly at the edge and stays on its row.
        if (x > bounds.left() && x + s.width() > bounds.right()) {
            x = bounds.left();
            y += rowHeight + spacing;
            rowHeight = 0;
        }
        rects.append(QRectF(QPointF(x, y), s));
        x += s.width() + spacing;
        rowHeight = std::max(rowHeight, s.height());
    }
    return rects;
}

FlowLayout::FlowLayout(qreal spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items, but not the widgets they wrap. An item handed out by takeAt
    // belongs to the caller.
    qDeleteAll(items_);
}

void FlowLayout::addItem(QLayoutItem* item) { items_.append(item); }

QLayoutItem* FlowLayout::itemAt(int index) const {
    // Qt walks a layout by raising the index until null comes back, so out of range is a normal
    // request.
    return index >= 0 && index < items_.size() ? items_[index] : nullptr;
}

QLayoutItem* FlowLayout::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// Asked again on every pass: a chip's text follows the language.
QList<QSizeF> FlowLayout::idealSizes() const {
    QList<QSizeF> sizes;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) sizes.append(QSizeF(item->sizeHint()));
    return sizes;
}

int FlowLayout::heightForWidth(int width) const {
    const QMargins m = contentsMargins();
    const qreal inner = std::max(0, width - m.left() - m.right());
    // Rounded up so that a fractional row height is not cut off.
    return int(std::ceil(flowMeasure(idealSizes(), inner, spacing_).height())) + m.top() + m.bottom();
}

// Once placed, the rows at the width it was given; before that, one row.
QSize FlowLayout::sizeHint() const {
    const QMargins m = contentsMargins();
    const qreal limit = placedWidth_ >= 0 ? qreal(std::max(0, placedWidth_ - m.left() - m.right())) : flowNoLimit;
    const QSizeF s = flowMeasure(idealSizes(), limit, spacing_);
    return QSize(int(std::ceil(s.width())) + m.left() + m.right(), int(std::ceil(s.height())) + m.top() + m.bottom());
}

// The width is the container's to give: any width works, rows just wrap.
QSize FlowLayout::minimumSize() const {
    const QMargins m = contentsMargins();
    return QSize(m.left() + m.right(), m.top() + m.bottom());
}

void FlowLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    // Kept with the margins included, since sizeHint() subtracts them itself.
    placedWidth_ = rect.width();
    const QRectF bounds = QRectF(rect.marginsRemoved(contentsMargins()));
    // Filtered by the same test as idealSizes(), so that index i means the same child in both
    // lists; a different filter would give children their neighbours' rectangles.
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_)
        if (!item->isEmpty()) shown.append(item);
    const QList<QRectF> rects = flowPlace(idealSizes(), bounds, spacing_);
    for (int i = 0; i < shown.size(); ++i) shown[i]->setGeometry(rects[i].toRect());
}

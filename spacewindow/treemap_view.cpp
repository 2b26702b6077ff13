/*
 * Shows the treemap through two caches, the layout (boxes and hit index) and the painted cell
 * image. Setters only mark a cache stale and ask for a repaint; painting then refreshes the layout
 * first, since a new layout also makes the image stale, and draws the hover outline last. Pointer
 * handlers find their node through nodeAt, which refreshes the layout on demand, so hits work
 * before the first paint. A tap needs a left press and release on the same node.
 */
#include "spacewindow/treemap_view.h"

#include <QContextMenuEvent>
#include <QEnterEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include "spacewindow/selection_outline.h"
#include "spacewindow/treemap_paint.h"

TreemapView::TreemapView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // Without tracking, Qt sends move events only while a button is held, and hovering would go
    // unnoticed.
    setMouseTracking(true);
}

void TreemapView::setNodes(std::vector<SpaceNodePtr> nodes) {
    nodes_ = std::move(nodes);
    layoutStale_ = true;
    // The old layout holds the old nodes: they go now, not at a paint a hidden
    // window never gets.
    boxes_.clear();
    index_ = TreemapHitIndex(boxes_);
    // The next paint draws every cell anew anyway: the old picture's pixels need not wait for it.
    layer_ = QImage();
    update();
}

void TreemapView::setHover(HoverModel* hover) {
    // Drops the link to the previous model first, or its changes would go on repainting this view.
    disconnect(hoverConnection_);
    hover_ = hover;
    if (hover) hoverConnection_ = connect(hover, &HoverModel::nodeChanged, this, qOverload<>(&QWidget::update));
    update();
}

void TreemapView::setLabels(bool on) {
    if (labels_ == on) return;
    labels_ = on;
    // Labels do not affect the boxes, so only the image is redone.
    layerStale_ = true;
    update();
}

void TreemapView::setMini(bool on) {
    if (mini_ == on) return;
    mini_ = on;
    layerStale_ = true;
    update();
}

// Painting passes true and compares the sizes node by node. Pointer queries pass false, which
// keeps them cheap and leaves hits matching the boxes last painted even if a size has changed
// since.
void TreemapView::ensureLayout(bool checkSizes) {
    bool stale = layoutStale_ || layoutSize_ != size();
    // Sizes may change in place while a scan store updates its tree.
    if (!stale && checkSizes) {
        // The two vectors have equal length here: setNodes marks the layout stale, which skips
        // this loop until layoutSizes_ has been resized.
        for (size_t i = 0; i < nodes_.size() && !stale; ++i) stale = nodes_[i]->size != layoutSizes_[i];
    }
    if (!stale) return;
    layoutSizes_.resize(nodes_.size());
    for (size_t i = 0; i < nodes_.size(); ++i) layoutSizes_[i] = nodes_[i]->size;
    layoutSize_ = size();
    boxes_ = squarify(nodes_, width(), height());
    index_ = TreemapHitIndex(boxes_);
    layoutStale_ = false;
    layerStale_ = true;
}

const std::vector<Treemap::Box>& TreemapView::boxes() {
    ensureLayout(false);
    return boxes_;
}

SpaceNodePtr TreemapView::nodeAt(QPointF point) {
    ensureLayout(false);
    return index_.hit(point);
}

void TreemapView::paintEvent(QPaintEvent*) {
    ensureLayout(true);
    QPainter p(this);
    const Palette::Scheme scheme = Palette::scheme(this);
    const qreal dpr = p.device()->devicePixelRatioF();
    // A resize needs no test of its own, because ensureLayout has already set layerStale_ for it.
    if (layerStale_ || layerScheme_ != scheme || layer_.devicePixelRatio() != dpr) {
        paintTreemapCellLayer(layer_, treemapDrawnCells(boxes_, mini_, labels_), QSizeF(size()), dpr, scheme);
        layerScheme_ = scheme;
        layerStale_ = false;
        ++builds_;
    }
    p.drawImage(QPointF(0, 0), layer_);
    if (hover_) {
        const Treemap::Geometry g = Treemap::geometry(mini_);
        SelectionOutline{boxes_, g.gap, g.radius, hover_}.paint(p, scheme);
    }
}

void TreemapView::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    pointer_ = at;
    if (!onHover_) return;
    // A point that hits no node makes no call; the null node is sent by leaveEvent.
    if (const SpaceNodePtr node = nodeAt(at)) onHover_(node);
    if (hover_) hover_->move(at);
}

void TreemapView::enterEvent(QEnterEvent* event) {
    pointer_ = event->position();
    QWidget::enterEvent(event);
}

void TreemapView::leaveEvent(QEvent* event) {
    pointer_.reset();
    if (onHover_) onHover_(nullptr);
    QWidget::leaveEvent(event);
}

void TreemapView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    pressed_ = nodeAt(event->position());
    pressValid_ = true;
}

void TreemapView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressValid_) return QWidget::mouseReleaseEvent(event);
    pressValid_ = false;
    const SpaceNodePtr node = nodeAt(event->position());
    // Emptied before the callback runs, so the view keeps no reference to the pressed node, and
    // the callback may replace the nodes while the locals keep this one alive.
    const SpaceNodePtr pressed = std::exchange(pressed_, nullptr);
    if (node && node == pressed && onTap_) onTap_(node);
}

void TreemapView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The second click of a double click is not a tap.
    if (event->button() == Qt::LeftButton) {
        // Qt sends press, release, double click, release. The first release has already tapped;
        // with the flag cleared, the last goes to QWidget instead.
        pressValid_ = false;
        pressed_.reset();
    }
}

void TreemapView::contextMenuEvent(QContextMenuEvent* event) {
    const SpaceNodePtr node = menu_ ? nodeAt(event->pos()) : nullptr;
    if (!node) return event->ignore();
    auto* menu = new QMenu(this);
    // popup returns at once, so the menu must outlive this handler and delete itself on closing.
    // An empty menu is never shown or closed, hence the explicit delete below.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu_(*menu, node);
    if (menu->isEmpty()) {
        delete menu;
        return event->ignore();
    }
    menu->popup(event->globalPos());
    event->accept();
}

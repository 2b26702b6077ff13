/*
 * Keeps the state of one drag apart from any widget and computes where the tiles stand. During a
 * drag order_ is a working copy: dragChanged() takes it, applyPendingMove() rearranges it and
 * dragEnded() stores it; at other times the order comes from Prefs. A new target moves nothing at
 * once but yields a ScheduledMove, which the caller hands back after the delay and whose token
 * tells whether it still counts.
 */
#include "settings/panel_editor_model.h"

#include <algorithm>

#include "core/prefs.h"
#include "settings/settings_model.h"

QRectF TileFrames::rect(PanelItem item) const {
    const qsizetype i = items.indexOf(item);
    return i < 0 ? QRectF() : rects[i];
}

PanelEditorModel::PanelEditorModel(Prefs& prefs, qreal width, qreal tileH, qreal gap)
    : prefs_(prefs), width_(width), tileH_(tileH), gap_(gap) {}

bool PanelEditorModel::isSmall(PanelItem item) {
    return item == PanelItem::cpu || item == PanelItem::gpu || item == PanelItem::net || item == PanelItem::fan;
}

const char* PanelEditorModel::symbol(PanelItem item) {
    switch (item) {
    case PanelItem::cpu: return "cpu";
    case PanelItem::gpu: return "display";
    case PanelItem::temp: return "thermometer";
    case PanelItem::mem: return "memorychip";
    case PanelItem::disk: return "internaldrive";
    case PanelItem::net: return "wifi";
    case PanelItem::fan: return "fan";
    case PanelItem::battery: return "battery.75";
    }
    return "";
}

QList<PanelItem> PanelEditorModel::visibleOrder() const {
    // Changes of Prefs made during a drag therefore do not show in the order until it ends.
    if (dragItem_) return order_;
    const QSet<QString> hidden = prefs_.panelHidden();
    QList<PanelItem> visible;
    for (PanelItem item : prefs_.panelOrder())
        if (!hidden.contains(PanelItems::rawValue(item))) visible.append(item);
    return visible;
}

// Two small items in a row share a line; a small one without a small successor takes the full
// width. With width 206, gap 6 and height 30, cpu and gpu get 100 each at y 0, temp the line at 36
// and a last net the line at 72, so the content is 102 high.
TileFrames PanelEditorModel::tileFrames(const QList<PanelItem>& items) const {
    TileFrames frames;
    frames.items = items;
    frames.rects.resize(items.size());
    const qreal half = (width_ - gap_) * 0.5;
    qreal y = 0;
    qsizetype i = 0;
    while (i < items.size()) {
        if (isSmall(items[i]) && i + 1 < items.size() && isSmall(items[i + 1])) {
            frames.rects[i] = QRectF(0, y, half, tileH_);
            frames.rects[i + 1] = QRectF(half + gap_, y, half, tileH_);
            i += 2;
        } else {
            frames.rects[i] = QRectF(0, y, width_, tileH_);
            i += 1;
        }
        y += tileH_ + gap_;
    }
    frames.contentHeight = std::max<qreal>(0, y - gap_);
    return frames;
}

qreal PanelEditorModel::areaHeight(qreal contentHeight) const {
    // Tiles that pair up during a drag would shorten the content; the height from the drag's start
    // keeps the board from shrinking under the pointer.
    const qreal h = dragItem_ ? std::max(contentHeight, lockedHeight_) : contentHeight;
    return std::max(tileH_, h);
}

std::optional<ScheduledMove> PanelEditorModel::dragChanged(PanelItem item, QPointF start, QPointF location,
                                                           const TileFrames& frames) {
    if (!dragItem_) {
        const QRectF r = frames.rect(item);
        // Has to come before dragItem_ is set, since visibleOrder() then returns order_ itself.
        order_ = visibleOrder();
        dragSize_ = r.size();
        lockedHeight_ = frames.contentHeight;
        // A tile grabbed 20 right of its centre keeps its centre 20 left of the pointer.
        const QPointF offset = start - r.center();
        grabOffset_ = QSizeF(offset.x(), offset.y());
        dragItem_ = item;
    }
    dragCenter_ = location - QPointF(grabOffset_.width(), grabOffset_.height());
    return dropTarget(item, location);
}

std::optional<int> PanelEditorModel::targetAt(PanelItem item, QPointF p) const {
    const qsizetype from = order_.indexOf(item);
    if (from < 0) return std::nullopt;
    const TileFrames frames = tileFrames(order_);
    qreal lowest = 0;
    for (qsizetype k = 0; k < order_.size(); ++k) {
        const QRectF& r = frames.rects[k];
        lowest = std::max(lowest, r.bottom());
        if (order_[k] == item) continue;
        // Only the middle of a tile is a target: for 200 by 30, x from 50 to 150 and y from 6 to
        // 24.
        const QRectF inner = r.adjusted(r.width() * 0.25, r.height() * 0.2, -r.width() * 0.25, -r.height() * 0.2);
        if (inner.contains(p)) {
            if (k == from) return std::nullopt;
            return int(k);
        }
    }
    // Below the last line by more than the gap means the end of the list.
    if (p.y() > lowest + gap_) {
        const int last = int(order_.size()) - 1;
        if (last == from) return std::nullopt;
        return last;
    }
    return std::nullopt;
}

std::optional<ScheduledMove> PanelEditorModel::dropTarget(PanelItem item, QPointF p) {
    if (!order_.contains(item)) return std::nullopt;
    const std::optional<int> target = targetAt(item, p);
    if (!target) {
        if (pendingTo_) {
            // Leaving a target drops its waiting move, so coming back starts the delay again.
            pendingTo_.reset();
            pendingToken_.reset();
        }
        return std::nullopt;
    }
    // The same target keeps its waiting move, so the delay runs from the first time it was seen.
    if (pendingTo_ == target) return std::nullopt;
    pendingTo_ = target;
    pendingToken_ = QUuid::createUuid();
    return ScheduledMove{*pendingToken_, item, *target};
}

bool PanelEditorModel::applyPendingMove(const QUuid& token, PanelItem item, int to) {
    // Turns down a timer whose target has changed since, or whose drag is over.
    if (pendingToken_ != token || dragItem_ != item) return false;
    const qsizetype from = order_.indexOf(item);
    if (from < 0) return false;
    order_.removeAt(from);
    // `to` is the final position, counted with the item already taken out: a moved to 2 in a, b, c
    // gives b, c, a.
    order_.insert(std::clamp<qsizetype>(to, 0, order_.size()), item);
    pendingTo_.reset();
    pendingToken_.reset();
    return true;
}

void PanelEditorModel::dragEnded() {
    const QList<PanelItem> hidden = hiddenItems(prefs_.panelOrder(), prefs_.panelHidden());
    pendingToken_.reset();
    pendingTo_.reset();
    // Only a drag has a working order; without one the stored order stays.
    if (!dragItem_) return;
    // Idle before the store announces the change, so its observers see the new order.
    dragItem_.reset();
    // order_ lists only visible items, so the hidden ones are put behind it to stay in the stored
    // order.
    prefs_.setPanelOrder(order_ + hidden);
    prefs_.savePanelOrder();
}

#pragma once
// What the panel editor board does, without pixels: the tiles' arrangement
// (two small items share a row, every other item has a row of its own), the
// drag's working order, where a drop would go and the delayed move to it, and
// the stored order when the drag ends. Lengths are in the tile area's space.
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QUuid>

#include <optional>

#include "core/panel_item.h"

class Prefs;

struct TileFrames {
    QList<PanelItem> items;
    QList<QRectF> rects;  // at the positions of `items`
    qreal contentHeight = 0;

    // A zero rectangle for an item that has none.
    QRectF rect(PanelItem item) const;
};

// A move to run 0.22 s after its target was first seen, unless a later
// scheduling, a cancellation or the end of the drag made its token stale.
struct ScheduledMove {
    QUuid token;
    PanelItem item;
    int to;
};

class PanelEditorModel {
public:
    static constexpr int moveDelayMs = 220;
    static constexpr qreal minDragDistance = 4;

    PanelEditorModel(Prefs& prefs, qreal width, qreal tileH, qreal gap);

    static bool isSmall(PanelItem item);
    static const char* symbol(PanelItem item);

    qreal width() const { return width_; }
    qreal tileH() const { return tileH_; }
    qreal gap() const { return gap_; }
    Prefs& prefs() const { return prefs_; }

    // The working order during a drag, else the stored order without the hidden items.
    QList<PanelItem> visibleOrder() const;
    TileFrames tileFrames(const QList<PanelItem>& items) const;
    // The tile area's height for a content height: never below tileH, and
    // during a drag never below the height the drag began with.
    qreal areaHeight(qreal contentHeight) const;

    // A change of the drag gesture on `item`'s tile; `frames` are those of the
    // last redraw. Returns the move to schedule, if any.
    std::optional<ScheduledMove> dragChanged(PanelItem item, QPointF start, QPointF location, const TileFrames& frames);
    // The index a drop at `p` would move `item` to (none: no move).
    std::optional<int> targetAt(PanelItem item, QPointF p) const;
    // Cancels, keeps or replaces the waiting move for the target at `p`.
    std::optional<ScheduledMove> dropTarget(PanelItem item, QPointF p);
    // True when the move ran.
    bool applyPendingMove(const QUuid& token, PanelItem item, int to);
    // Stores the working order followed by the hidden items.
    void dragEnded();

    bool dragging() const { return dragItem_.has_value(); }
    std::optional<PanelItem> dragItem() const { return dragItem_; }
    const QList<PanelItem>& order() const { return order_; }
    QPointF dragCenter() const { return dragCenter_; }
    QSizeF dragSize() const { return dragSize_; }
    qreal lockedHeight() const { return lockedHeight_; }
    std::optional<int> pendingTo() const { return pendingTo_; }
    std::optional<QUuid> pendingToken() const { return pendingToken_; }

private:
    Prefs& prefs_;
    qreal width_;
    qreal tileH_;
    qreal gap_;

    QList<PanelItem> order_;
    std::optional<PanelItem> dragItem_;
    QPointF dragCenter_;
    QSizeF grabOffset_;
    QSizeF dragSize_;
    qreal lockedHeight_ = 0;
    std::optional<int> pendingTo_;
    std::optional<QUuid> pendingToken_;
};

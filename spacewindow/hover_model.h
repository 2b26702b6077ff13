#pragma once
// The pointer state that the treemap, the selection outline and the hover card
// share: the node under the pointer, where the pointer is, and whether the card
// is held back. Main thread. Every write of a published field signals, also when
// the value is unchanged.
#include "space/space_node.h"

#include <QObject>
#include <QPointF>

class HoverModel final : public QObject {
    Q_OBJECT
public:
    explicit HoverModel(QObject* parent = nullptr) : QObject(parent) {}

    // Published.
    const SpaceNodePtr& node() const { return node_; }
    QPointF point() const { return point_; }
    bool tipHidden() const { return tipHidden_; }
    void setTipHidden(bool hidden);
    // Where the pointer was when the card was hidden (not published).
    QPointF hiddenAt;

    // A free-space node counts as none; the same node again changes nothing.
    void setNode(const SpaceNodePtr& node);
    // Follows the pointer while a node is hovered; a move of more than 4 points
    // from where the card was hidden brings it back.
    void move(QPointF p);

signals:
    void nodeChanged();
    void pointChanged();
    void tipHiddenChanged();

private:
    SpaceNodePtr node_;
    QPointF point_;
    bool tipHidden_ = false;
};

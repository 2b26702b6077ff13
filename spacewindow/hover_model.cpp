/*
 * Stores the hover state and lets a new node or a far enough move end the card's hiding.
 */
#include "spacewindow/hover_model.h"

#include <cmath>

void HoverModel::setTipHidden(bool hidden) {
    tipHidden_ = hidden;
    emit tipHiddenChanged();
}

void HoverModel::setNode(const SpaceNodePtr& node) {
    const SpaceNodePtr wanted = node && node->kind == SpaceNode::Kind::free ? nullptr : node;
    if (wanted == node_) return;
    node_ = wanted;
    emit nodeChanged();
    if (tipHidden_) setTipHidden(false);
}

void HoverModel::move(QPointF p) {
    if (!node_) return;
    point_ = p;
    emit pointChanged();
    // The two distances are added: 3 across and 2 down make 5, which is enough.
    if (tipHidden_ && std::abs(p.x() - hiddenAt.x()) + std::abs(p.y() - hiddenAt.y()) > 4) setTipHidden(false);
}

/*
 * Looks up the treemap box of the hovered node at each paint and strokes a rounded outline inside
 * it, so no shape is stored that could go stale.
 */
#include "spacewindow/selection_outline.h"

#include <QPainter>

#include <algorithm>

#include "kit/paint_rules.h"

std::optional<SelectionOutline::Shape> SelectionOutline::shape() const {
    if (!hover || !hover->node()) return std::nullopt;
    const auto it = std::find_if(boxes.begin(), boxes.end(), [&](const Treemap::Box& b) { return b.node == hover->node(); });
    if (it == boxes.end()) return std::nullopt;
    const qreal half = gap / 2;
    Shape s;
    s.rect = it->rect.adjusted(half, half, -half, -half);
    // A 10 by 6 rect caps the radius at 3; a box smaller than the gap gives negative sides, hence
    // the floor of 0.
    s.radius = std::max(0.0, std::min({radius, s.rect.width() / 2, s.rect.height() / 2}));
    return s;
}

void SelectionOutline::paint(QPainter& painter, Palette::Scheme scheme) const {
    const auto s = shape();
    if (!s || s->rect.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.strokePath(PaintRules::roundedRect(s->rect, s->radius),
                       PaintRules::pen(Palette::color(Palette::hot, scheme), lineWidth));
    painter.restore();
}

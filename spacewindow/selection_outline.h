#pragma once
// The 3-point stroke around the treemap cell under the pointer.
#include "kit/palette.h"
#include "spacewindow/hover_model.h"
#include "spacewindow/treemap_layout.h"

#include <QRectF>

#include <optional>
#include <vector>

class QPainter;

struct SelectionOutline {
    static constexpr qreal lineWidth = 3;

    struct Shape {
        QRectF rect;  // the cell's inset rect
        qreal radius = 0;
    };

    const std::vector<Treemap::Box>& boxes;
    qreal gap = 0;
    qreal radius = 0;
    const HoverModel* hover = nullptr;

    // The cell of the first box holding the hovered node itself; none when
    // nothing is hovered or no box holds it.
    std::optional<Shape> shape() const;
    // Strokes the shape in Palette::hot of `scheme`.
    void paint(QPainter& painter, Palette::Scheme scheme) const;
};

#pragma once
// What the treemap draws, without pixels: the colours of size ranks, the
// geometry of normal and mini cells, the hatching of purgeable space, one cell
// description per laid-out box, and which node a point picks.
#include "kit/palette.h"
#include "spacewindow/treemap_layout.h"

#include <QColor>
#include <QPainterPath>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <string_view>
#include <vector>

namespace Treemap {

inline constexpr int paletteSize = 5;

// Fill of size rank `entry` (0 to 4).
QColor palette(int entry, Palette::Scheme scheme);
// Fill of system and invisible space.
QColor mutedFill(Palette::Scheme scheme);
// Label text on ranks 0 to 2, and on ranks 3 and above.
QColor rankLabelHigh(Palette::Scheme scheme);
QColor rankLabelLow(Palette::Scheme scheme);

struct Geometry {
    qreal gap;     // each cell is inset by half of it on every side
    qreal radius;  // corner radius, clamped to half the shorter side
    QSizeF labelMin;
};
Geometry geometry(bool mini);

// Lines rising at 45 degrees to the right, 6 points apart, across a w x h rectangle.
QPainterPath Hatch(const QRectF& rect);

}  // namespace Treemap

struct TreemapCell {
    enum class Fill {
        hatch,   // purgeable space: hatching and outline, no fill
        dashed,  // free space: a dashed outline only
        muted,   // system and invisible space
        rank,    // by size rank
    };
    enum class Ink { ink, rankHigh, rankLow };

    Treemap::Box box;
    QRectF inset;       // the box inset by half the gap
    qreal radius = 0;   // clamped to half the inset's shorter side
    bool drawn = false; // false for insets of 1.5 points or less: such a cell is only hit
    Fill fill = Fill::rank;
    int paletteEntry = -1;   // for Fill::rank
    std::string_view icon;   // safety symbol, empty for none
    bool label = false;
    qreal nameSize = 0;      // semibold
    qreal sizeSize = 0;      // regular, monospaced digits, at opacity 0.72
    Ink ink = Ink::ink;
};

inline constexpr qreal treemapSizeOpacity = 0.72;
// The safety icon's font and its distance from the cell's top-left corner.
inline constexpr qreal treemapIconSize = 11;
inline constexpr qreal treemapIconPadding = 9;
// The label's horizontal padding and line spacing.
inline constexpr qreal treemapLabelPadding = 6;
inline constexpr qreal treemapLabelSpacing = 1;

// Lays out `nodes` in `size` and describes each cell, in rank order.
std::vector<TreemapCell> treemapCells(const std::vector<SpaceNodePtr>& nodes, QSizeF size, bool mini, bool labels);
// The same for boxes already laid out.
std::vector<TreemapCell> treemapCells(const std::vector<Treemap::Box>& boxes, bool mini, bool labels);
TreemapCell treemapCell(const Treemap::Box& box, const Treemap::Geometry& g, bool mini, bool labels);
// Only the cells that are drawn, in rank order: what painting needs.
std::vector<TreemapCell> treemapDrawnCells(const std::vector<Treemap::Box>& boxes, bool mini, bool labels);

// The first box in rank order whose rect holds `point` (left and top edges
// inclusive, right and bottom exclusive); none when no box does.
SpaceNodePtr treemapHit(const std::vector<Treemap::Box>& boxes, QPointF point);

// The same answer as treemapHit in logarithmic time on layouts made of strips
// (squarify's columns along the left and rows along the top): a binary search
// for the strip, then for the box in it. Other box lists are answered by the
// linear rule. Holds the boxes by reference: they must outlive the index.
class TreemapHitIndex {
public:
    TreemapHitIndex() = default;
    explicit TreemapHitIndex(const std::vector<Treemap::Box>& boxes);
    // The rank of the hit box, or -1.
    int hitRank(QPointF point) const;
    SpaceNodePtr hit(QPointF point) const;
    bool isStriped() const { return striped_; }

private:
    struct Strip {
        size_t first = 0, end = 0;  // box range
        bool column = true;         // boxes stacked downwards; else side by side
        qreal edge = 0;             // right edge of a column, bottom edge of a row
    };
    bool build();
    int linear(QPointF point) const;

    const std::vector<Treemap::Box>* boxes_ = nullptr;
    std::vector<Strip> strips_;
    // Running maxima over the strips: the right edges of columns, the bottom edges of rows so far.
    std::vector<qreal> columnEdge_, rowEdge_;
    bool striped_ = false;
};

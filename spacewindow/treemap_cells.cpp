/*
 * Describes how each laid-out treemap box is drawn and finds the box under a point. treemapCell()
 * settles inset, fill, icon, label and ink for one box, and the list functions apply it to a
 * layout with the normal or mini geometry. Hits use the full box rather than the inset, so gaps
 * and cells too small to draw still pick a node. TreemapHitIndex groups the boxes into strips
 * once, then answers by two binary searches, or by a linear scan when the boxes do not form
 * strips.
 */
#include "spacewindow/treemap_cells.h"

#include <algorithm>
#include <array>
#include <limits>

namespace Treemap {
namespace {

struct DynamicColor {
    unsigned dark;
    double darkAlpha;
    unsigned light;
    double lightAlpha;
    // resolve() takes both colours and then both alphas, which is not the order of the fields.
    QColor in(Palette::Scheme scheme) const { return Palette::resolve(scheme, dark, light, darkAlpha, lightAlpha); }
};

constexpr std::array<DynamicColor, paletteSize> kPalette{{
    {0xEDE6DA, 1, 0x2E2A28, 1},
    {0xC9C0B2, 1, 0x4E4844, 1},
    {0x9C948A, 1, 0x7A736C, 1},
    {0x6F6962, 1, 0xA39B91, 1},
    {0x4C4743, 1, 0xCFC7BB, 1},
}};
constexpr DynamicColor kMutedFill{0xECE3D2, 0.16, 0x2E2A28, 0.16};
constexpr DynamicColor kRankLabelHigh{0x2E2A28, 1, 0xFFFEFB, 1};
constexpr DynamicColor kRankLabelLow{0xF5F0E8, 1, 0x2E2A28, 1};

}  // namespace

// Entries outside the table take the nearest end: 7 reads entry 4, and -1 reads entry 0.
QColor palette(int entry, Palette::Scheme scheme) { return kPalette[size_t(std::clamp(entry, 0, paletteSize - 1))].in(scheme); }
QColor mutedFill(Palette::Scheme scheme) { return kMutedFill.in(scheme); }
QColor rankLabelHigh(Palette::Scheme scheme) { return kRankLabelHigh.in(scheme); }
QColor rankLabelLow(Palette::Scheme scheme) { return kRankLabelLow.in(scheme); }

Geometry geometry(bool mini) { return mini ? Geometry{2.5, 5, {46, 26}} : Geometry{6, 14, {64, 36}}; }

QPainterPath Hatch(const QRectF& rect) {
    QPainterPath path;
    const qreal w = rect.width(), h = rect.height();
    // Starts a full height to the left so the top left corner is hatched too. For 20 x 12 the
    // lines start at -12, -6, 0, 6, 12 and 18; the outer ones reach past the rectangle, so the
    // painter has to clip.
    for (qreal x = -h; x < w; x += 6) {
        path.moveTo(rect.left() + x, rect.top() + h);
        path.lineTo(rect.left() + x + h, rect.top());
    }
    return path;
}

}  // namespace Treemap

namespace {

inline QRectF insetOf(const QRectF& rect, qreal gap) {
    // A gap of 6 takes 3 from each side, leaving 6 between neighbours. A box 4 wide ends up with
    // width -2, which isDrawn() rejects.
    const qreal half = gap / 2;
    return rect.adjusted(half, half, -half, -half);
}
inline bool isDrawn(const QRectF& inset) { return inset.width() > 1.5 && inset.height() > 1.5; }

}  // namespace

TreemapCell treemapCell(const Treemap::Box& box, const Treemap::Geometry& g, bool mini, bool labels) {
    using Kind = SpaceNode::Kind;
    TreemapCell c;
    c.box = box;
    c.inset = insetOf(box.rect, g.gap);
    const qreal w = c.inset.width(), h = c.inset.height();
    c.drawn = isDrawn(c.inset);
    // A normal inset of 64 x 20 gets radius 10 instead of 14; the outer max turns the negative
    // half-width of a tiny box into 0.
    c.radius = std::max(0.0, std::min({g.radius, w / 2, h / 2}));

    const Kind kind = box.node->kind;
    switch (kind) {
    case Kind::snapshots: c.fill = TreemapCell::Fill::hatch; break;
    case Kind::free: c.fill = TreemapCell::Fill::dashed; break;
    case Kind::system:
    case Kind::hidden: c.fill = TreemapCell::Fill::muted; break;
    default:
        c.fill = TreemapCell::Fill::rank;
        // Ranks past the table share its last colour: rank 9 uses entry 4.
        c.paletteEntry = std::min(box.rank, Treemap::paletteSize - 1);
        break;
    }
    // The fill is already set, but an undrawn cell gets no verdict, icon or label.
    if (!c.drawn) return c;

    const bool filled = c.fill == TreemapCell::Fill::muted || c.fill == TreemapCell::Fill::rank;
    // The verdict is computed only for cells big enough to show it.
    if (filled && !mini && w > 34 && h > 34) {
        const Safety s = box.node->safety().safety;
        if (s == Safety::ok) c.icon = "trash";
        else if (s == Safety::app) c.icon = "arrow.up.forward.app";
    }

    c.label = labels && w >= g.labelMin.width() && h >= g.labelMin.height();
    if (c.label) {
        const bool large = w > 200 && h > 120;
        // mini is tested first, so a mini cell keeps its small type however large it is.
        c.nameSize = mini ? 10.5 : large ? 15 : 12;
        c.sizeSize = mini ? 9.5 : large ? 13 : 10.5;
    }
    if (kind == Kind::system || kind == Kind::snapshots || kind == Kind::hidden || kind == Kind::free)
        c.ink = TreemapCell::Ink::ink;
    else
        c.ink = box.rank <= 2 ? TreemapCell::Ink::rankHigh : TreemapCell::Ink::rankLow;
    return c;
}

std::vector<TreemapCell> treemapCells(const std::vector<Treemap::Box>& boxes, bool mini, bool labels) {
    const Treemap::Geometry g = Treemap::geometry(mini);
    std::vector<TreemapCell> cells;
    // One cell per box, so a cell's position equals its box's rank, as hitRank() returns it.
    cells.reserve(boxes.size());
    for (const auto& box : boxes) cells.push_back(treemapCell(box, g, mini, labels));
    return cells;
}

std::vector<TreemapCell> treemapDrawnCells(const std::vector<Treemap::Box>& boxes, bool mini, bool labels) {
    const Treemap::Geometry g = Treemap::geometry(mini);
    std::vector<TreemapCell> cells;
    // Skipped from the rect alone: the node of a tiny cell is not even read.
    for (const auto& box : boxes)
        if (isDrawn(insetOf(box.rect, g.gap))) cells.push_back(treemapCell(box, g, mini, labels));
    // Skipped boxes shift the positions here, so go by each cell's own box, not by its index.
    return cells;
}

std::vector<TreemapCell> treemapCells(const std::vector<SpaceNodePtr>& nodes, QSizeF size, bool mini, bool labels) {
    return treemapCells(squarify(nodes, size.width(), size.height()), mini, labels);
}

namespace {

// Half-open: left and top inclusive, right and bottom exclusive.
inline bool holds(const QRectF& r, QPointF p) {
    // A point on a shared edge belongs to one neighbour only: x = 10 between 0..10 and 10..20
    // falls in the second.
    return p.x() >= r.x() && p.x() < r.x() + r.width() && p.y() >= r.y() && p.y() < r.y() + r.height();
}

}  // namespace

SpaceNodePtr treemapHit(const std::vector<Treemap::Box>& boxes, QPointF point) {
    for (const auto& b : boxes)
        if (holds(b.rect, point)) return b.node;
    return nullptr;
}

TreemapHitIndex::TreemapHitIndex(const std::vector<Treemap::Box>& boxes) : boxes_(&boxes) {
    // build() can fail after adding some strips; they are dropped below, and hitRank() then uses
    // the linear scan.
    striped_ = build();
    if (!striped_) {
        strips_.clear();
        columnEdge_.clear();
        rowEdge_.clear();
    }
}

bool TreemapHitIndex::build() {
    const auto& b = *boxes_;
    const size_t n = b.size();
    auto right = [&](size_t k) { return b[k].rect.x() + b[k].rect.width(); };
    auto bottom = [&](size_t k) { return b[k].rect.y() + b[k].rect.height(); };
    // Equality is exact: a box whose x or width differs even by rounding ends the run and must
    // start a strip of its own.
    auto continuesColumn = [&](size_t k) {
        return b[k].rect.x() == b[k - 1].rect.x() && b[k].rect.width() == b[k - 1].rect.width() &&
               b[k].rect.y() >= bottom(k - 1);
    };
    auto continuesRow = [&](size_t k) {
        return b[k].rect.y() == b[k - 1].rect.y() && b[k].rect.height() == b[k - 1].rect.height() &&
               b[k].rect.x() >= right(k - 1);
    };
    // Written as a negated >= so that a NaN size is refused along with negative ones.
    for (const auto& box : b)
        if (!(box.rect.width() >= 0) || !(box.rect.height() >= 0)) return false;

    // The smallest left and top edge of the boxes from k on.
    constexpr qreal inf = std::numeric_limits<qreal>::infinity();
    // The extra entry at n stays infinite, so a run that reaches the last box always counts as
    // clear.
    std::vector<qreal> minLeft(n + 1, inf), minTop(n + 1, inf);
    for (size_t k = n; k-- > 0;) {
        minLeft[k] = std::min(minLeft[k + 1], b[k].rect.x());
        minTop[k] = std::min(minTop[k + 1], b[k].rect.y());
    }

    // Single rows stacked downwards look like one column (and the other way
    // round): a run is taken only when every later box lies beyond its edge.
    auto clear = [&](bool column, size_t first, size_t end) {
        return column ? minLeft[end] >= right(first) : minTop[end] >= bottom(first);
    };
    // Cuts the boxes into strips in rank order, each pass consuming at least one. Take A
    // (0,0,40,50), B (0,50,40,50) and C (40,0,60,100), as x, y, width, height: A and B form a
    // column with edge 40, since C starts at 40, and C becomes a column with edge 100.
    for (size_t i = 0; i < n;) {
        size_t column = i + 1, row = i + 1;
        while (column < n && continuesColumn(column)) ++column;
        while (row < n && continuesRow(row)) ++row;
        Strip s;
        s.first = i;
        if (column > i + 1 && clear(true, i, column)) s = {i, column, true, 0};
        else if (row > i + 1 && clear(false, i, row)) s = {i, row, false, 0};
        else if (clear(true, i, i + 1)) s = {i, i + 1, true, 0};
        else if (clear(false, i, i + 1)) s = {i, i + 1, false, 0};
        else return false;
        s.edge = s.column ? right(i) : bottom(i);
        strips_.push_back(s);
        i = s.end;
    }

    // Running maxima never decrease, which the binary search in hitRank() relies on. The -inf
    // start means no point counts as before a row edge until a row strip has occurred.
    qreal col = -inf, row = -inf;
    for (const auto& s : strips_) {
        if (s.column) col = std::max(col, s.edge);
        else row = std::max(row, s.edge);
        columnEdge_.push_back(col);
        rowEdge_.push_back(row);
    }
    return true;
}

int TreemapHitIndex::linear(QPointF point) const {
    const auto& b = *boxes_;
    for (size_t k = 0; k < b.size(); ++k)
        if (holds(b[k].rect, point)) return int(k);
    return -1;
}

int TreemapHitIndex::hitRank(QPointF point) const {
    // A default-constructed index has no boxes and hits nothing.
    if (!boxes_) return -1;
    if (!striped_) return linear(point);
    // Boxes of the strips before the first one whose edge passes the point lie
    // wholly on its near side; boxes after it lie wholly beyond that edge.
    size_t first = 0, last = strips_.size();
    // Finds the first strip whose column or row edge lies beyond the point. With column edges 40
    // and 100, x = 70 is past the first but not the second, so strip 1 is chosen.
    while (first < last) {
        const size_t mid = first + (last - first) / 2;
        if (point.x() < columnEdge_[mid] || point.y() < rowEdge_[mid]) last = mid;
        else first = mid + 1;
    }
    // The point is past every edge, so no box can hold it.
    if (first == strips_.size()) return -1;
    const Strip& s = strips_[first];
    const auto& b = *boxes_;
    // The last box of the strip starting at or before the point along the strip.
    const qreal along = s.column ? point.y() : point.x();
    size_t lo = s.first, hi = s.end;
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        const qreal start = s.column ? b[mid].rect.y() : b[mid].rect.x();
        if (start <= along) lo = mid + 1;
        else hi = mid;
    }
    // The point lies before the strip's first box.
    if (lo == s.first) return -1;
    const size_t k = lo - 1;
    // The search compared starts only, so the box must still be tested: the point may lie in a
    // gap, past the strip's end or outside its width.
    return holds(b[k].rect, point) ? int(k) : -1;
}

// Ranks are positions in the referenced vector, so it must not change after the index is built.
SpaceNodePtr TreemapHitIndex::hit(QPointF point) const {
    const int k = hitRank(point);
    return k < 0 ? nullptr : (*boxes_)[size_t(k)].node;
}

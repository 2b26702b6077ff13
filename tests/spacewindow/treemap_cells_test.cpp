// The treemap's cells and hit rule, without pixels.
#include "spacewindow/treemap_cells.h"

#include <gtest/gtest.h>

#include <QtNumeric>

#include <cmath>
#include <random>

#include "tests/spacewindow/treemap_fixture.h"

namespace {

using treemaptest::item;
using treemaptest::Kind;
using Fill = TreemapCell::Fill;
using Ink = TreemapCell::Ink;

// One cell whose inset rect is w x h, of the given node and rank.
TreemapCell cellOf(const SpaceNodePtr& node, qreal w, qreal h, bool mini, bool labels = true, int rank = 0) {
    // The gap is added here because treemapCell takes half of it off each side again. With the
    // normal gap of 6, a 64 x 36 cell needs a 70 x 42 box.
    const Treemap::Geometry g = Treemap::geometry(mini);
    const Treemap::Box box{node, QRectF(10, 20, w + g.gap, h + g.gap), rank};
    return treemapCell(box, g, mini, labels);
}

// Many rows sit on a limit or just beside it. A normal label is allowed from exactly 64 x 36,
// while the large fonts need strictly more than 200 and 120, so 201 x 120 keeps 12 and 10.5. Mini
// cells accept labels at smaller sizes but keep one font pair however large they grow.
TEST(TreemapCells, LabelsIconsAndFonts) {
    treemaptest::Folder f;
    const struct {
        const char* what;
        SpaceNodePtr node;
        qreal w, h;
        bool mini, labels;
        bool label;
        qreal nameSize, sizeSize;
        // The icon follows the node's verdict and the cell's size, not the label: the 34.5 square
        // has labels off and still shows "trash". An empty string means no icon, as for maybe and
        // keep.
        std::string_view icon;
    } cases[] = {
        {"label threshold met", f.videos, 64, 36, false, true, true, 12, 10.5, "" /* maybe */},
        {"a little too narrow", f.videos, 63.9, 36, false, true, false, 0, 0, ""},
        {"a little too low", f.videos, 64, 35.9, false, true, false, 0, 0, ""},
        {"labels off", f.videos, 400, 300, false, false, false, 0, 0, ""},
        {"large fonts", f.videos, 201, 121, false, true, true, 15, 13, ""},
        {"not wider than 200", f.videos, 200, 121, false, true, true, 12, 10.5, ""},
        {"not taller than 120", f.videos, 201, 120, false, true, true, 12, 10.5, ""},
        {"mini 50 x 30", f.thumbnails, 50, 30, true, true, true, 10.5, 9.5, ""},
        {"mini large still mini fonts, no icon", f.thumbnails, 300, 200, true, true, true, 10.5, 9.5, ""},
        {"mini below 46 x 26", f.thumbnails, 45.9, 30, true, true, false, 0, 0, ""},
        {"normal 50 x 30 has no label", f.thumbnails, 50, 30, false, true, false, 0, 0, ""},
        {"ok folder", f.thumbnails, 100, 100, false, true, true, 12, 10.5, "trash"},
        {"app folder", f.flatpak, 100, 100, false, true, true, 12, 10.5, "arrow.up.forward.app"},
        {"app file", f.image, 100, 100, false, true, true, 12, 10.5, "arrow.up.forward.app"},
        {"keep file", f.bin, 100, 100, false, true, true, 12, 10.5, ""},
        {"keep folder", f.usr, 100, 100, false, true, true, 12, 10.5, ""},
        {"icon needs wider than 34", f.thumbnails, 34, 100, false, false, false, 0, 0, ""},
        {"icon needs taller than 34", f.thumbnails, 100, 34, false, false, false, 0, 0, ""},
        {"icon at 34.5", f.thumbnails, 34.5, 34.5, false, false, false, 0, 0, "trash"},
        {"system: muted, keep", f.system, 100, 100, false, true, true, 12, 10.5, ""},
        {"snapshots: no icon", f.snapshots, 100, 100, false, true, true, 12, 10.5, ""},
        {"free: no icon", f.free, 100, 100, false, true, true, 12, 10.5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TreemapCell cell = cellOf(c.node, c.w, c.h, c.mini, c.labels);
        EXPECT_TRUE(cell.drawn);
        EXPECT_EQ(cell.label, c.label);
        // A cell without a label reports both font sizes as 0. Exact comparison works since 10.5
        // and 9.5 have exact binary forms.
        EXPECT_EQ(cell.nameSize, c.nameSize);
        EXPECT_EQ(cell.sizeSize, c.sizeSize);
        EXPECT_EQ(cell.icon, c.icon);
        // Adding the gap and taking it off again can change the last bits of a width such as 63.9,
        // hence the tolerance.
        EXPECT_NEAR(cell.inset.width(), c.w, 1e-9);
        EXPECT_NEAR(cell.inset.height(), c.h, 1e-9);
    }
}

// The node's kind is decided before its rank: system and hidden are muted, snapshots hatched and
// free space dashed at whatever rank they are given here. Other nodes take the palette entry of
// their rank, capped at 4, so rank 7 shares entry 4. Ranks 0 to 2 use the high ink and later ones
// the low ink.
TEST(TreemapCells, FillAndInk) {
    treemaptest::Folder f;
    const struct {
        const char* what;
        SpaceNodePtr node;
        int rank;
        Fill fill;
        int entry;
        Ink ink;
    } cases[] = {
        {"rank 0", f.videos, 0, Fill::rank, 0, Ink::rankHigh},
        {"rank 2", f.usr, 2, Fill::rank, 2, Ink::rankHigh},
        {"rank 3", f.flatpak, 3, Fill::rank, 3, Ink::rankLow},
        {"rank 4", f.movie, 4, Fill::rank, 4, Ink::rankLow},
        {"rank 7 uses entry 4", f.game, 7, Fill::rank, 4, Ink::rankLow},
        {"others by rank", f.others, 1, Fill::rank, 1, Ink::rankHigh},
        {"system", f.system, 1, Fill::muted, -1, Ink::ink},
        {"hidden", f.hidden, 5, Fill::muted, -1, Ink::ink},
        {"snapshots", f.snapshots, 0, Fill::hatch, -1, Ink::ink},
        {"free", f.free, 0, Fill::dashed, -1, Ink::ink},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The size stays fixed at 120 x 80, so only node and rank can change the result.
        const TreemapCell cell = cellOf(c.node, 120, 80, false, true, c.rank);
        EXPECT_EQ(cell.fill, c.fill);
        // Fills that do not come from the rank palette report entry -1, which must not be used as
        // a palette index.
        EXPECT_EQ(cell.paletteEntry, c.entry);
        EXPECT_EQ(cell.ink, c.ink);
        // The box keeps its true rank even where the palette entry is capped, as with 7 and 4.
        EXPECT_EQ(cell.box.rank, c.rank);
    }
}

// The radius is 14, or 5 in mini, but at most half the shorter side: 20 x 10 gives 5 and a mini 6
// x 40 gives 3. A cell is drawn only if both sides exceed 1.5, so 1.5 fails and 1.51 passes.
TEST(TreemapCells, RadiusAndTinyCells) {
    const auto n = item("n", "/srv/n", Kind::file, 1);
    const struct {
        qreal w, h;
        bool mini;
        bool drawn;
        qreal radius;
    } cases[] = {
        {100, 100, false, true, 14}, {20, 10, false, true, 5},   {100, 100, true, true, 5},
        {6, 40, true, true, 3},      {1.5, 40, false, false, 0.75}, {40, 1.5, false, false, 0.75},
        {1.51, 1.51, false, true, 0.755},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        const TreemapCell cell = cellOf(n, c.w, c.h, c.mini);
        EXPECT_EQ(cell.drawn, c.drawn);
        EXPECT_NEAR(cell.radius, c.radius, 1e-9);
        // With labels requested in every row, this shows that an undrawn cell drops its label.
        if (!c.drawn) {
            EXPECT_FALSE(cell.label);
        }
    }
    // A box narrower than the gap has a negative inset: not drawn, no negative radius.
    const TreemapCell thin = treemapCell({n, QRectF(0, 0, 3, 50), 0}, Treemap::geometry(false), false, true);
    // The box is 3 wide and the gap 6, so the inset width is -3. Half of that would be a negative
    // radius unless it is clamped.
    EXPECT_FALSE(thin.drawn);
    EXPECT_GE(thin.radius, 0);
}

// The fixture lists its nodes from largest to smallest, so index, rank and position in the list
// agree. The cells must carry the very boxes squarify makes, since hit testing works on those
// boxes.
TEST(TreemapCells, FromNodesLaysThemOutInRankOrder) {
    treemaptest::Folder f;
    const auto cells = treemapCells(f.nodes(), QSizeF(1080, 680), false, true);
    const auto boxes = squarify(f.nodes(), 1080, 680);
    // The loop indexes both vectors with one counter, so a length mismatch has to stop the test
    // here.
    ASSERT_EQ(cells.size(), boxes.size());
    for (size_t i = 0; i < cells.size(); ++i) {
        EXPECT_EQ(cells[i].box.node, boxes[i].node);
        EXPECT_EQ(cells[i].box.rect, boxes[i].rect);
        EXPECT_EQ(cells[i].box.rank, int(i));
    }
    EXPECT_EQ(cells.front().box.node, f.videos);
    EXPECT_TRUE(cells.front().label);
    // The two smallest are far below 1.5 points yet keep their boxes.
    EXPECT_FALSE(cells.back().drawn);
    EXPECT_TRUE(treemapCells(std::vector<SpaceNodePtr>{}, QSizeF(100, 100), false, true).empty());
    // A node of size 0 has no area to fill, so it yields no cell at all, rather than an undrawn
    // one.
    EXPECT_TRUE(treemapCells({item("z", "/z", Kind::file, 0)}, QSizeF(100, 100), false, true).empty());
}

// Entry 0 stands out most from the background in both schemes, so the entries run from pale to
// dark in the dark scheme and from dark to pale in the light one.
TEST(TreemapColors, BothSchemes) {
    using S = Palette::Scheme;
    const unsigned dark[] = {0xEDE6DA, 0xC9C0B2, 0x9C948A, 0x6F6962, 0x4C4743};
    const unsigned light[] = {0x2E2A28, 0x4E4844, 0x7A736C, 0xA39B91, 0xCFC7BB};
    for (int i = 0; i < Treemap::paletteSize; ++i) {
        // QColor built from a QRgb ignores the alpha byte and is opaque, so the six-digit
        // constants compare equal to opaque palette colours.
        EXPECT_EQ(Treemap::palette(i, S::dark), QColor(QRgb(dark[i])));
        EXPECT_EQ(Treemap::palette(i, S::light), QColor(QRgb(light[i])));
    }
    // rgb() puts 0xFF in the alpha byte, so the mask leaves just the colour, and the translucency
    // is checked separately through alphaF().
    EXPECT_EQ(Treemap::mutedFill(S::dark).rgb() & 0xFFFFFF, 0xECE3D2u);
    // QColor stores alpha as an integer, so 0.16 comes back slightly rounded.
    EXPECT_NEAR(Treemap::mutedFill(S::dark).alphaF(), 0.16, 0.005);
    EXPECT_EQ(Treemap::mutedFill(S::light).rgb() & 0xFFFFFF, 0x2E2A28u);
    // Label colours oppose their fills: in the dark scheme the first entries are pale and take
    // dark text, while the later ones are dark and take pale text.
    EXPECT_EQ(Treemap::rankLabelHigh(S::dark), QColor(QRgb(0x2E2A28)));
    EXPECT_EQ(Treemap::rankLabelHigh(S::light), QColor(QRgb(0xFFFEFB)));
    EXPECT_EQ(Treemap::rankLabelLow(S::dark), QColor(QRgb(0xF5F0E8)));
    EXPECT_EQ(Treemap::rankLabelLow(S::light), QColor(QRgb(0x2E2A28)));
}

// Lines start one height left of the rect, here at -10, so that the top left corner is hatched
// too. They step by 6 while the start is left of the right edge; the next start, 20, is already on
// it.
TEST(TreemapHatch, LinesSixApartRisingRight) {
    const QPainterPath p = Treemap::Hatch(QRectF(0, 0, 20, 10));
    // x runs -10, -4, 2, 8, 14: five lines of two points each.
    ASSERT_EQ(p.elementCount(), 10);
    const qreal starts[] = {-10, -4, 2, 8, 14};
    // Each line climbs the full height of 10 while moving 10 to the right, which makes 45 degrees.
    // Element 2i is its bottom point and 2i + 1 its top.
    for (int i = 0; i < 5; ++i) {
        const auto a = p.elementAt(2 * i), b = p.elementAt(2 * i + 1);
        EXPECT_EQ(QPointF(a), QPointF(starts[i], 10));
        EXPECT_EQ(QPointF(b), QPointF(starts[i] + 10, 0));
    }
}

// The rects of squarify({60, 30, 10}) in 100 x 50, plus a tiny box.
std::vector<Treemap::Box> threeBoxes(std::vector<SpaceNodePtr>& nodes) {
    // Node a takes 60% of the area as a 60 x 50 column. The remaining 40 x 50 is split 30 to 10,
    // giving heights 37.5 and 12.5. The nodes go back through the parameter so callers can compare
    // pointers.
    nodes = {item("a", "/a", Kind::file, 60), item("b", "/b", Kind::file, 30), item("c", "/c", Kind::file, 10)};
    return squarify(nodes, 100, 50);
}

// Left and top edges belong to a box, right and bottom edges do not. A shared edge therefore has
// one owner: (60, 0) is b's and (60, 37.5) is c's. Hits use the whole box, so the gaps between
// drawn cells still answer.
TEST(TreemapHit, Table) {
    std::vector<SpaceNodePtr> n;
    const auto boxes = threeBoxes(n);
    ASSERT_EQ(boxes.size(), 3u);
    ASSERT_EQ(boxes[1].rect, QRectF(60, 0, 40, 37.5));
    const TreemapHitIndex index(boxes);
    EXPECT_TRUE(index.isStriped());
    const struct {
        QPointF p;
        int node;  // -1: none
    } cases[] = {
        {{0, 0}, 0},          {{59.999, 49.999}, 0}, {{60, 0}, 1},    {{60, 37.5}, 2},  {{60, 37.4999}, 1},
        {{99.999, 49.999}, 2}, {{100, 0}, -1},       {{0, 50}, -1},   {{-0.001, 0}, -1}, {{30, -0.001}, -1},
        {{58, 10}, 0} /* gap: a's drawn cell ends at 57 */, {{61, 10}, 1} /* gap before b's drawn cell */,
        {{qQNaN(), 10}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.p.x()) + ", " + std::to_string(c.p.y()));
        const SpaceNodePtr want = c.node < 0 ? nullptr : n[size_t(c.node)];
        // The linear search and the index must give the same node, including null for NaN, which
        // fails every range comparison.
        EXPECT_EQ(treemapHit(boxes, c.p), want);
        EXPECT_EQ(index.hit(c.p), want);
    }
    EXPECT_EQ(treemapHit({}, {0, 0}), nullptr);
    EXPECT_EQ(TreemapHitIndex().hit({0, 0}), nullptr);
    const std::vector<Treemap::Box> none;
    EXPECT_EQ(TreemapHitIndex(none).hit({0, 0}), nullptr);
    // Nothing of positive size means nothing to hit, even at a point well inside the 100 x 50
    // area.
    const auto zero = squarify({item("z", "/z", Kind::file, 0)}, 100, 50);
    EXPECT_EQ(treemapHit(zero, {10, 10}), nullptr);
}

// Each small node gets about 1.2 of the 120000 square points. To be drawn, a box would need both
// sides above 7.5 (the gap of 6 plus 1.5), so none of them is, yet each must still be found.
TEST(TreemapHit, TinyCellsAreHit) {
    std::vector<SpaceNodePtr> nodes{item("big", "/big", Kind::file, 1'000'000)};
    for (int i = 0; i < 5; ++i) nodes.push_back(item("t" + std::to_string(i), "/t", Kind::file, 10));
    const auto boxes = squarify(nodes, 400, 300);
    const auto cells = treemapCells(boxes, false, true);
    const TreemapHitIndex index(boxes);
    for (size_t i = 1; i < boxes.size(); ++i) {
        EXPECT_FALSE(cells[i].drawn);
        EXPECT_EQ(index.hit(boxes[i].rect.center()), boxes[i].node);
        EXPECT_EQ(treemapHit(boxes, boxes[i].rect.center()), boxes[i].node);
    }
}

// The fast index answers as the linear rule: on seeded squarified layouts (at
// random points, box corners and just beside them) and on arbitrary boxes.
TEST(TreemapHit, IndexMatchesLinearRule) {
    // The fixed seed makes every run use the same layouts and points, so a failing round can be
    // repeated.
    std::mt19937_64 rng(47);
    // Turns the linear rule's node into a box index. Nodes share one name here, so they are told
    // apart by pointer; a miss gives null, which matches no box and becomes -1.
    auto linearRank = [](const std::vector<Treemap::Box>& boxes, QPointF p) {
        const SpaceNodePtr n = treemapHit(boxes, p);
        for (size_t k = 0; k < boxes.size(); ++k)
            if (boxes[k].node == n) return int(k);
        return -1;
    };
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const size_t count = std::vector<size_t>{1, 2, 3, 7, 41, 300, 3000}[size_t(round) % 7];
        std::vector<SpaceNodePtr> nodes;
        // Odd rounds spread sizes over twelve powers of ten, which makes extremely thin boxes;
        // even rounds stay within three. No size is 0, because the power is at least 1.
        std::uniform_real_distribution<double> exponent(0, round % 2 ? 12 : 3);
        for (size_t i = 0; i < count; ++i)
            nodes.push_back(item("n", "/n", Kind::file, uint64_t(std::pow(10.0, exponent(rng))) + (i % 5 == 0 ? 0 : 1)));
        const double w = std::uniform_real_distribution<double>(1, 1500)(rng);
        const double h = std::uniform_real_distribution<double>(1, 900)(rng);
        const auto boxes = squarify(nodes, w, h);
        const TreemapHitIndex index(boxes);
        EXPECT_TRUE(index.isStriped());
        std::uniform_real_distribution<double> x(-5, w + 5), y(-5, h + 5);
        // Guards the unsigned size() - 1, which would wrap to a huge bound for an empty layout.
        std::uniform_int_distribution<size_t> pick(0, boxes.empty() ? 0 : boxes.size() - 1);
        for (int i = 0; i < 2000; ++i) {
            QPointF p(x(rng), y(rng));
            if (!boxes.empty() && i % 2) {
                const QRectF r = boxes[pick(rng)].rect;
                // nextafter gives the closest double below an edge, where a rounding difference
                // between index and rule would show. The x choice changes with every odd i and the
                // y choice every 8 steps, so 32 steps cover all 16 pairs.
                const qreal xs[] = {r.left(), r.right(), std::nextafter(r.right(), -1e9), std::nextafter(r.left(), -1e9)};
                const qreal ys[] = {r.top(), r.bottom(), std::nextafter(r.bottom(), -1e9), std::nextafter(r.top(), -1e9)};
                p = QPointF(xs[size_t(i / 2) % 4], ys[size_t(i / 8) % 4]);
            }
            ASSERT_EQ(index.hitRank(p), linearRank(boxes, p)) << p.x() << ", " << p.y();
        }
    }
    // Overlapping boxes in no strip order: the index falls back to the rule.
    for (int round = 0; round < 20; ++round) {
        std::vector<Treemap::Box> boxes;
        std::uniform_real_distribution<double> c(0, 100), s(0, 40);
        // Positions and sizes are independent, so boxes overlap and leave holes. Where several
        // contain a point, the index must pick the same one as the linear rule.
        for (int k = 0; k < 30; ++k) boxes.push_back({item("o", "/o", Kind::file, 1), QRectF(c(rng), c(rng), s(rng), s(rng)), k});
        const TreemapHitIndex index(boxes);
        for (int i = 0; i < 500; ++i) {
            const QPointF p(c(rng), c(rng));
            ASSERT_EQ(index.hitRank(p), linearRank(boxes, p));
        }
    }
}

}  // namespace

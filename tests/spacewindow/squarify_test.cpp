// The squarified layout on worked examples and on seeded random inputs.
#include "spacewindow/treemap_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Checks squarify and sortNodesBySize on hand-computed layouts, on inputs that must give no boxes,
// and on 300 random rounds tested for count, bounds, area and overlap. The helpers turn a list of
// sizes into file nodes, and expectBoxes compares the boxes with them in rank order. Nodes are
// matched by pointer, so a test must pass the same list to the layout and to the comparison.
SpaceNodePtr sized(uint64_t size, const std::string& name = "n") {
    return SpaceNode::make(name, "/" + name, SpaceNode::Kind::file, size, 1);
}

std::vector<SpaceNodePtr> sizedAll(const std::vector<uint64_t>& sizes) {
    std::vector<SpaceNodePtr> out;
    for (size_t i = 0; i < sizes.size(); ++i) out.push_back(sized(sizes[i], "n" + std::to_string(i)));
    return out;
}

// The position in the expected list is the rank, while input points back to the caller's order:
// for sizes 10, 60, 30, rank 0 has input 1.
struct Expected {
    int input;  // index into the input list
    double x, y, w, h;
};

void expectBoxes(const std::vector<Treemap::Box>& boxes, const std::vector<SpaceNodePtr>& input,
                 const std::vector<Expected>& expected) {
    // A wrong count returns here, before the loop could index past the end of boxes.
    ASSERT_EQ(boxes.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("rank " + std::to_string(i));
        const auto& b = boxes[i];
        EXPECT_EQ(b.rank, int(i));
        EXPECT_EQ(b.node, input[expected[i].input]);
        EXPECT_NEAR(b.rect.x(), expected[i].x, 1e-9);
        EXPECT_NEAR(b.rect.y(), expected[i].y, 1e-9);
        EXPECT_NEAR(b.rect.width(), expected[i].w, 1e-9);
        EXPECT_NEAR(b.rect.height(), expected[i].h, 1e-9);
    }
}

TEST(Squarify, SixtyThirtyTen) {
    // The sizes add up to 100 over 5000 square points, so one unit is 50. The 60 takes 3000, a
    // column 60 wide and 50 high. The 40 by 50 rest is taller than wide, so 30 and 10 stack there,
    // 37.5 and 12.5 high.
    auto nodes = sizedAll({10, 60, 30});
    expectBoxes(squarify(nodes, 100, 50), nodes,
                {{1, 0, 0, 60, 50}, {2, 60, 0, 40, 37.5}, {0, 60, 37.5, 40, 12.5}});
}

TEST(Squarify, PaperExampleSixByFour) {
    // The sizes add up to 24, the area of the rectangle, so a size is its own area. The two 6s
    // share a column 3 wide; adding the 4 would widen it to 4 and make that box 4 by 1. Next, 4
    // and 3 share a strip 7/3 high, and the last three each fill the remaining 5/3 of height.
    auto nodes = sizedAll({6, 6, 4, 3, 2, 2, 1});
    expectBoxes(squarify(nodes, 6, 4), nodes,
                {{0, 0, 0, 3, 2},
                 {1, 0, 2, 3, 2},
                 {2, 3, 0, 12.0 / 7, 7.0 / 3},
                 {3, 3 + 12.0 / 7, 0, 9.0 / 7, 7.0 / 3},
                 {4, 3, 7.0 / 3, 1.2, 5.0 / 3},
                 {5, 4.2, 7.0 / 3, 1.2, 5.0 / 3},
                 {6, 5.4, 7.0 / 3, 0.6, 5.0 / 3}});
}

TEST(Squarify, Degenerate) {
    const struct {
        const char* what;
        std::vector<uint64_t> sizes;
        double w, h;
    } empty[] = {
        {"no nodes", {}, 100, 100},     {"all sizes 0", {0, 0}, 100, 100}, {"width 0", {5}, 0, 100},
        {"height 0", {5}, 100, 0},      {"negative width", {5}, -1, 100},  {"negative height", {5}, 100, -3},
        {"not a number", {5}, NAN, 10},
    };
    // Comparisons with NaN are false, so a test for a side of zero or less does not catch that
    // case by itself.
    for (const auto& c : empty) EXPECT_TRUE(squarify(sizedAll(c.sizes), c.w, c.h).empty()) << c.what;

    auto one = sizedAll({7});
    expectBoxes(squarify(one, 30, 20), one, {{0, 0, 0, 30, 20}});
    // A square free rectangle takes the row as a column on the left.
    auto square = sizedAll({1, 1});
    // Alone, the first node would be 5 by 10; with both in the column each is 10 by 5. The worst
    // ratio is 2 either way, so these boxes also pin that a tie keeps adding to the row.
    expectBoxes(squarify(square, 10, 10), square, {{0, 0, 0, 10, 5}, {1, 0, 5, 10, 5}});
}

TEST(Squarify, ZeroSizesTakeNoRankAndTiesKeepInputOrder) {
    auto nodes = sizedAll({0, 5, 9, 0, 5, 5});
    const auto boxes = squarify(nodes, 40, 30);
    ASSERT_EQ(boxes.size(), 4u);
    // The 9 at index 2 leads, the three 5s follow in input order, and the zeros at 0 and 3 are
    // absent.
    const int order[] = {2, 1, 4, 5};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(boxes[i].rank, i);
        EXPECT_EQ(boxes[i].node, nodes[order[i]]) << i;
    }
    // The caller's list is left as it was.
    EXPECT_EQ(nodes[0]->size, 0u);
    EXPECT_EQ(nodes[2]->size, 9u);
}

TEST(SortNodesBySize, LargestFirstStable) {
    auto nodes = sizedAll({3, 8, 3, 1, 8});
    // The copy shares the nodes, so the comparison goes by identity and can tell the two 8s and
    // the two 3s apart.
    const auto copy = nodes;
    sortNodesBySize(nodes);
    EXPECT_EQ(nodes, (std::vector<SpaceNodePtr>{copy[1], copy[4], copy[0], copy[2], copy[3]}));
}

TEST(Squarify, RandomInputsTileTheRectangle) {
    // The fixed seed lets a failing round be repeated with the same standard library.
    std::mt19937_64 rng(20240611);
    std::uniform_int_distribution<int> count(1, 1000);
    std::uniform_real_distribution<double> exponent(0, 12);
    std::uniform_real_distribution<double> side(1, 2000);
    for (int round = 0; round < 300; ++round) {
        std::vector<uint64_t> sizes(count(rng));
        // Drawing the exponent spreads sizes evenly over twelve powers of ten, so tiny and huge
        // nodes meet in one layout. The minimum of 1 matters because a zero size would get no box
        // and break the count below.
        for (auto& s : sizes) s = std::max<uint64_t>(1, uint64_t(std::pow(10.0, exponent(rng))));
        const double W = side(rng), H = side(rng);
        const auto boxes = squarify(sizedAll(sizes), W, H);
        ASSERT_EQ(boxes.size(), sizes.size());

        // The layout floors a side at 0.0001 points, so a sliver may stick out by that much.
        const double tol = 1e-4;
        double area = 0;
        for (const auto& b : boxes) {
            area += b.rect.width() * b.rect.height();
            ASSERT_GE(b.rect.x(), -tol);
            ASSERT_GE(b.rect.y(), -tol);
            ASSERT_LE(b.rect.x() + b.rect.width(), W + tol) << "round " << round;
            ASSERT_LE(b.rect.y() + b.rect.height(), H + tol) << "round " << round;
        }
        // The tolerance grows with the rectangle. Full area, together with the bounds above and
        // the overlap check below, shows that the boxes leave no real gap.
        ASSERT_NEAR(area, W * H, 1e-9 * W * H) << "round " << round;

        for (size_t i = 0; i < boxes.size(); ++i) {
            const QRectF& a = boxes[i].rect;
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const QRectF& b = boxes[j].rect;
                // The shared extent on each axis is negative for boxes that lie apart and about 0
                // for a common edge: spans 0 to 60 and 60 to 100 give 0. Boxes overlap only when
                // both extents are positive, hence the test on both.
                const double ow = std::min(a.right(), b.right()) - std::max(a.left(), b.left());
                const double oh = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
                ASSERT_FALSE(ow > tol && oh > tol) << "round " << round << " boxes " << i << " and " << j;
            }
        }
    }
}

}  // namespace

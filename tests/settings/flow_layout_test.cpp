// The flow of chips: the measure and place rules, and a real layout of chips.
#include <gtest/gtest.h>

#include <QWidget>

#include "kit/buttons.h"
#include "settings/flow_layout.h"
#include "tests/settings/settings_env.h"

namespace {

// Registers the environment during static initialization, before the tests run. GoogleTest takes
// ownership of it, and the pointer itself is not needed again.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new visualtest::Environment("test_settings_editor"));

struct MeasureCase {
    const char* name;
    QList<QSizeF> sizes;
    qreal limit;
    QSizeF size;
    QList<QPointF> origins;  // placed in bounds of the limit's width from (0, 0)
};

// With a gap of 6, three 40-wide children at limit 100 give a first row of 40 + 6 + 40 = 86. The
// third would need 132, so it wraps, and the height is 20 + 6 + 20 = 46. In the mixed case the
// tallest child sets the row: 24 + 6 puts the second row at 30. A child wider than the limit is
// measured as 100 but keeps its 150 when placed.
TEST(FlowLayout, MeasuresAndPlacesByTheSameRule) {
    const QList<QSizeF> three(3, QSizeF(40, 20));
    const MeasureCase cases[] = {
        {"no children", {}, 100, {0, 0}, {}},
        {"no children, width 0", {}, 0, {0, 0}, {}},
        {"three at 100", three, 100, {86, 46}, {{0, 0}, {46, 0}, {0, 26}}},
        {"no limit: one row", three, flowNoLimit, {132, 20}, {{0, 0}, {46, 0}, {92, 0}}},
        {"wider than the limit stays first", {{150, 20}}, 100, {100, 20}, {{0, 0}}},
        {"width 0: a row each", three, 0, {0, 72}, {{0, 0}, {0, 26}, {0, 52}}},
        {"mixed heights", {{30, 10}, {30, 24}, {50, 8}}, 70, {66, 38}, {{0, 0}, {36, 0}, {0, 30}}},
    };
    for (const MeasureCase& c : cases) {
        EXPECT_EQ(flowMeasure(c.sizes, c.limit, 6), c.size) << c.name;
        // An infinite limit cannot serve as the width of a rectangle, so a very large finite one
        // stands for it.
        const qreal w = std::isinf(c.limit) ? 1e9 : c.limit;
        const QList<QRectF> rects = flowPlace(c.sizes, QRectF(0, 0, w, 500), 6);
        ASSERT_EQ(rects.size(), c.origins.size()) << c.name;
        for (qsizetype i = 0; i < rects.size(); ++i) {
            EXPECT_EQ(rects[i].topLeft(), c.origins[i]) << c.name << " child " << i;
            EXPECT_EQ(rects[i].size(), c.sizes[i]) << c.name << " child " << i;
        }
    }
}

TEST(FlowLayout, PlacesFromTheBoundsOrigin) {
    const QList<QRectF> rects = flowPlace(QList<QSizeF>(3, QSizeF(40, 20)), QRectF(10, 5, 100, 60), 6);
    EXPECT_EQ(rects[0].topLeft(), QPointF(10, 5));
    EXPECT_EQ(rects[1].topLeft(), QPointF(56, 5));
    EXPECT_EQ(rects[2].topLeft(), QPointF(10, 31));
}

TEST(FlowLayout, RealChipsLandWhereThePlaceRuleSays) {
    QWidget box;
    auto* flow = new FlowLayout(6, &box);
    QList<ChipButton*> chips;
    for (const char* text : {"CPU", "Memory", "Battery", "Network", "Temperature"}) {
        chips << new ChipButton(QString::fromUtf8(text));
        flow->addWidget(chips.back());
    }
    QList<QSizeF> sizes;
    for (ChipButton* c : chips) sizes << QSizeF(c->sizeHint());
    const int width = 170;
    EXPECT_TRUE(flow->hasHeightForWidth());
    EXPECT_EQ(flow->heightForWidth(width), int(std::ceil(flowMeasure(sizes, width, 6).height())));
    // Must come before the layout is placed: until then the hint is one long row, afterwards it
    // follows the placed width. Sizes round up because Qt layouts use whole pixels.
    EXPECT_EQ(flow->sizeHint().width(), int(std::ceil(flowMeasure(sizes, flowNoLimit, 6).width())));
    box.resize(width, flow->heightForWidth(width));
    flow->activate();
    // The box is never shown, so the layout is given its rectangle directly instead of relying on
    // a resize event.
    flow->setGeometry(box.rect());
    const QList<QRectF> expected = flowPlace(sizes, QRectF(0, 0, width, box.height()), 6);
    for (qsizetype i = 0; i < chips.size(); ++i) EXPECT_EQ(QRectF(chips[i]->geometry()), expected[i]) << i;
    // Five chips in 170 points take more than one row.
    EXPECT_GT(expected.back().top(), 0);
    // Once placed, its hint is its rows at that width, not one long row.
    EXPECT_EQ(flow->sizeHint().height(), flow->heightForWidth(width));
    EXPECT_LE(flow->sizeHint().width(), width);
}

}  // namespace

// Geometry of the small views, without pixels.
#include <gtest/gtest.h>

#include <QPen>
#include <QStringList>
#include <QtGlobal>

#include "kit/bars.h"
#include "kit/charts.h"
#include "kit/paint_rules.h"
#include "kit/segmented.h"

namespace {

TEST(KitGeometry, SparklinePlacesNinetySamplesAcrossTheWidth) {
    const qreal W = 139, H = 34;
    struct Case {
        int i, n;
        qreal x;
    };
    // Samples stand W / 89 apart and the newest sits on the right edge, so a short series leaves
    // its gap on the left. With 45 samples the first takes slot 45, at 45 × 139 / 89 ≈ 70.3, and a
    // lone sample sits at W.
    for (const Case& c : {Case{0, 90, 0}, Case{89, 90, W}, Case{0, 45, 45 * W / 89}, Case{44, 45, W},
                          Case{0, 1, W}}) {
        EXPECT_NEAR(sparklineX(c.i, c.n, W), c.x, 1e-9) << c.i << " of " << c.n;
    }
    // Values are clamped to 0 to 100 and keep 1 pt free at the top and bottom. 50 lands at 32 / 2
    // + 1 = 17.
    const std::pair<double, qreal> ys[] = {{-5, H - 1}, {0, H - 1}, {100, 1}, {250, 1}, {50, (H - 2) / 2 + 1}};
    for (const auto& [v, y] : ys) EXPECT_NEAR(sparklineY(v, H), y, 1e-9) << v;
}

TEST(KitGeometry, TempChartSpansAnHourFromThirtyToAHundredDegrees) {
    const qreal W = 284, H = 28;
    EXPECT_NEAR(tempChartX(0, 360, W), 0, 1e-9);
    EXPECT_NEAR(tempChartX(359, 360, W), W, 1e-9);
    // A half-filled chart is aligned to the right too: the first of 180 samples takes slot 180 of
    // 359, at about 142.5.
    EXPECT_NEAR(tempChartX(0, 180, W), 180 * W / 359, 1e-9);
    // The 70 degrees span the full height, without the sparkline's margin, and values outside are
    // clamped. 90 lies 10 degrees below the top, so y is 28 / 7 = 4.
    const std::pair<double, qreal> ys[] = {{-10, H}, {30, H}, {100, 0}, {130, 0}, {90, H / 7}, {65, H / 2}};
    for (const auto& [v, y] : ys) EXPECT_NEAR(tempChartY(v, H), y, 1e-9) << v;
}

TEST(KitGeometry, HBarSegments) {
    const qreal W = 200;
    struct Case {
        const char* what;
        double f, reclaim;
        qreal light, solid;
    };
    // The fraction is clamped to 0 to 1 first. Any reclaim makes the light part as long as the
    // whole fill, and the solid part is what remains after the reclaim, at least 2 pt. For 0.6 and
    // 0.2 that is 0.6 × 200 = 120 light and 0.4 × 200 = 80 solid.
    const Case cases[] = {
        {"half", 0.5, 0, 0, 100},
        {"below 0 draws as 0, a 2-pt sliver", -0.3, 0, 0, 2},
        {"above 1 draws full", 1.7, 0, 0, 200},
        {"W f below 2 still shows 2", 0.004, 0, 0, 2},
        {"reclaim within f", 0.6, 0.2, 120, 80},
        {"reclaim above f: all light, a 2-pt solid sliver", 0.3, 0.5, 60, 2},
        {"negative reclaim counts as 0", 0.4, -0.2, 0, 80},
        {"reclaim with f above 1", 1.5, 0.25, 200, 150},
    };
    for (const Case& c : cases) {
        const HBarSegments s = hbarSegments(c.f, c.reclaim, W);
        EXPECT_NEAR(s.light, c.light, 1e-9) << c.what;
        EXPECT_NEAR(s.solid, c.solid, 1e-9) << c.what;
    }
}

TEST(KitGeometry, LimitMarkMiddleSitsOnTheLimit) {
    // The result is the mark's left edge, 1 pt before the limit: 200 × 0.8 − 1 = 159. It is not
    // clamped, so a limit of 0 gives -1.
    EXPECT_DOUBLE_EQ(limitMarkX(200, 0.8), 159);
    EXPECT_DOUBLE_EQ(limitMarkX(200, 0), -1);
    EXPECT_DOUBLE_EQ(limitMarkX(300, 1), 299);
}

TEST(KitGeometry, SegmentsShareTheWidthEqually) {
    const QList<QRectF> rects = segmentRects(QSizeF(120, 26), 3);
    ASSERT_EQ(rects.size(), 3);
    // 2 pt are kept at each end and between segments: (120 − 4 − 4) / 3 ≈ 37.33, which puts the
    // left edges at 2, 41.33 and 80.67.
    const qreal w = (120 - 4 - 2 * 2) / 3.0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(rects[i].left(), 2 + i * (w + 2), 1e-9);
        EXPECT_NEAR(rects[i].width(), w, 1e-9);
        EXPECT_EQ(rects[i].top(), 2);
        EXPECT_EQ(rects[i].height(), 22);
    }
    // No segments must give an empty list, not a division by zero.
    EXPECT_TRUE(segmentRects(QSizeF(120, 26), 0).isEmpty());
}

TEST(KitGeometry, PenRules) {
    // Dashes are in pen widths, but Qt measures those of pens thinner than 1 in
    // units of 1: "2 on 3 off" is {2, 3} at width 0.5 and {1, 1.5} at width 2.
    const QPen dashed = PaintRules::dashedPen(Qt::black, 0.5, 2, 3);
    EXPECT_EQ(dashed.dashPattern(), (QList<qreal>{2, 3}));
    EXPECT_EQ(PaintRules::dashedPen(Qt::black, 2, 2, 3).dashPattern(), (QList<qreal>{1, 1.5}));
    // Qt's default square cap would lengthen each dash by half a pen width at both ends and eat
    // into the gaps.
    EXPECT_EQ(dashed.capStyle(), Qt::FlatCap);
    EXPECT_EQ(dashed.miterLimit(), 10);
    EXPECT_EQ(PaintRules::pen(Qt::black, 1.2, Qt::RoundJoin).joinStyle(), Qt::RoundJoin);
    // The amount is subtracted from each channel, not multiplied. Blue, at 10 / 255 ≈ 0.04, would
    // fall below 0 and stops there.
    EXPECT_EQ(PaintRules::darker(QColor(100, 200, 10), 0.08), QColor::fromRgbF(100 / 255.f - 0.08f, 200 / 255.f - 0.08f, 0));
}

// A spring that overshoots hands colour factors just outside 0 to 1: the
// colour stays at the nearer end and Qt has nothing to warn about.
TEST(KitGeometry, ColourFactorsOutsideZeroToOneAreClamped) {
    // Static because the handler is a plain function pointer, so its lambda cannot capture a
    // local. It outlives the test body, hence the clear.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
            // The offscreen platform's notes on window hints are not ours.
            if (!m.startsWith(QLatin1String("This plugin does not support"))) warnings << m;
        });
    // The two ends differ in alpha as well, so rgba() also shows that the opacity is clamped.
    const QColor a(10, 20, 30, 0), b(200, 100, 50, 255);
    struct Case {
        qreal t;
        QColor expected;
    };
    for (const Case& c : {Case{-0.04, a}, Case{-3, a}, Case{0, a}, Case{1, b}, Case{1.07, b}, Case{12, b}})
        EXPECT_EQ(PaintRules::mix(a, b, c.t).rgba(), c.expected.rgba()) << c.t;
    const QColor half(1, 2, 3, 128);
    EXPECT_EQ(PaintRules::withOpacity(half, -0.2).alpha(), 0);
    EXPECT_EQ(PaintRules::withOpacity(QColor(1, 2, 3, 255), 1.3).alpha(), 255);
    // The factor multiplies the colour's own alpha: 128 × 0.5 = 64.
    EXPECT_EQ(PaintRules::withOpacity(half, 0.5).alpha(), 64);
    // Put back before the result is checked, so that later messages go to the usual handler again.
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
}

}  // namespace

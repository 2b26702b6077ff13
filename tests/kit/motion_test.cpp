// Animation curves: the springs' shape and length, and the slow factor.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QVariantAnimation>

#include <cmath>
#include <functional>
#include <optional>

#include "kit/motion.h"
#include "platform/runtime/defaults.h"
#include "tests/kit/visual_env.h"

namespace {

// Checks the animation curves as data: their end points, overshoot and durations, and how a stored
// setting slows the main spring. overshoot samples a curve at 2001 evenly spaced points, both ends
// included, and returns how far the peak passes the target of 1. The expected slowed duration uses
// the factor the test environment sets for this process, which is read once and then kept.
double overshoot(const QEasingCurve& curve) {
    double peak = 0;
    for (int i = 0; i <= 2000; ++i) peak = std::max(peak, curve.valueForProgress(i / 2000.0));
    return peak - 1.0;
}

TEST(MotionTest, SlowFactorIsAtLeastOne) {
    // No stored value, zero, negative numbers and fractions all give 1, so the setting can slow
    // animations but never speed them up.
    const std::pair<std::optional<double>, double> cases[] = {
        {std::nullopt, 1.0}, {0.0, 1.0}, {-1.0, 1.0}, {0.5, 1.0}, {3.0, 3.0}, {4.0, 4.0},
    };
    int n = 0;
    for (const auto& [stored, factor] : cases) {
        // A separate store for each case keeps one case's value from reaching the next, above all
        // the first, which needs none.
        Defaults d(QString("slow-%1").arg(n++));
        if (stored) d.setDouble("debugAnimSlow", *stored);
        EXPECT_EQ(Motion::slowFactorFrom(d), factor) << (stored ? *stored : -99);
    }
    Defaults text("slow-text");
    // Text that is not a number counts as no setting.
    text.setString("debugAnimSlow", "fast");
    EXPECT_EQ(Motion::slowFactorFrom(text), 1.0);
}

TEST(MotionTest, SlowFactorIsReadOncePerProcess) {
    EXPECT_EQ(Motion::slowFactor(), visualtest::slowFactorOfThisProcess);
    // The first read has already happened above, so writing 8 must change nothing.
    Defaults::standard().setDouble("debugAnimSlow", 8);
    EXPECT_EQ(Motion::slowFactor(), visualtest::slowFactorOfThisProcess);
}

TEST(MotionTest, SpringsStartAtRestAndEndOnTarget) {
    const std::pair<const char*, std::function<const Motion::Curve&()>> curves[] = {
        {"fade", Motion::fade}, {"spring", Motion::spring}, {"value", Motion::value},
        {"press", Motion::press}, {"settle", Motion::settle},
    };
    for (const auto& [name, curve] : curves) {
        SCOPED_TRACE(name);
        EXPECT_DOUBLE_EQ(curve().easing.valueForProgress(0), 0.0);
        EXPECT_DOUBLE_EQ(curve().easing.valueForProgress(1), 1.0);
        // Continuous up to the end: no jump in the last step.
        EXPECT_NEAR(curve().easing.valueForProgress(0.999), 1.0, 0.002);
        EXPECT_GT(curve().durationMs, 0);
    }
}

TEST(MotionTest, PressOvershootsAFewPercentAndTheMainSpringHardlyAtAll) {
    EXPECT_GE(overshoot(Motion::press().easing), 0.04);
    EXPECT_LE(overshoot(Motion::press().easing), 0.055);
    EXPECT_LT(overshoot(Motion::spring().easing), 0.01);
    // The samples include the end point, where the curve is 1, so this means it never rises above
    // its target.
    EXPECT_LE(overshoot(Motion::fade().easing), 0.0);
    // Ease-out: ahead of linear at the middle.
    EXPECT_GT(Motion::fade().easing.valueForProgress(0.5), 0.6);
}

TEST(MotionTest, OnlyTheMainSpringIsSlowed) {
    // response 0.24, damping 0.86: the envelope is within 0.1 % after about 0.31 s.
    const double base = Motion::springDuration({0.24, 0.86});
    EXPECT_NEAR(base, 0.307, 0.005);
    // springDuration is in seconds and durationMs in whole milliseconds. With a factor of 3, for
    // example, 0.307 s would become about 921 ms.
    EXPECT_EQ(Motion::spring().durationMs, std::lround(base * 1000 * visualtest::slowFactorOfThisProcess));
    EXPECT_EQ(Motion::press().durationMs, std::lround(Motion::springDuration({0.18, 0.70}) * 1000));
    EXPECT_EQ(Motion::value().durationMs, std::lround(Motion::springDuration({0.20, 0.92}) * 1000));
    EXPECT_EQ(Motion::settle().durationMs, std::lround(Motion::springDuration({0.38, 0.82}) * 1000));
    // The fade has a fixed length, not one worked out from a spring.
    EXPECT_EQ(Motion::fade().durationMs, 180);
    // Slower playback keeps the shape.
    EXPECT_LT(overshoot(Motion::spring().easing), 0.01);
    QVariantAnimation a;
    Motion::apply(a, Motion::press());
    EXPECT_EQ(a.duration(), Motion::press().durationMs);
}

}  // namespace

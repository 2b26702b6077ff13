/*
 * Turns damped-spring parameters into Qt easing curves with a matching duration. The easing type
 * takes a plain function pointer, which can carry no parameters, so each set is a template
 * argument of springCurve. The accessors build their curve once, at first call, and hand it out by
 * reference; apply copies it into an animation.
 */
#include "kit/motion.h"

#include <QPointF>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/runtime/defaults.h"

namespace Motion {
namespace {

constexpr SpringParams springParams{0.24, 0.86};
constexpr SpringParams valueParams{0.20, 0.92};
constexpr SpringParams pressParams{0.18, 0.70};
constexpr SpringParams settleParams{0.38, 0.82};

// The spring over normalised progress: ends exactly at 1 by spreading the
// last 0.1 % over the whole run.
template <const SpringParams& P>
qreal springCurve(qreal progress) {
    if (progress >= 1) return 1;
    if (progress <= 0) return 0;
    const double duration = springDuration(P);
    // The value passes 1 on the way: with damping 0.70 it peaks about 4.6 % beyond the target
    // before settling.
    return springAt(P, progress * duration) + progress * (1.0 - springAt(P, duration));
}

// `p` must be the set `function` was instantiated with, or the playing time no longer matches the
// curve. `factor` stretches only that time: response 0.24 with damping 0.86 settles in 0.307 s, so
// 307 ms at factor 1 and 614 ms at 2.
Curve makeSpring(QEasingCurve::EasingFunction function, SpringParams p, double factor) {
    Curve c;
    c.easing.setCustomType(function);
    c.durationMs = static_cast<int>(std::lround(springDuration(p) * factor * 1000.0));
    return c;
}

}  // namespace

double springAt(SpringParams p, double t) {
    const double omega = 2.0 * std::numbers::pi / p.response;
    const double decay = p.damping * omega;
    const double omegaD = omega * std::sqrt(1.0 - p.damping * p.damping);
    // Starts at 0 with no speed. A damping of 1 would make omegaD zero and divide by it.
    return 1.0 - std::exp(-decay * t) * (std::cos(omegaD * t) + decay / omegaD * std::sin(omegaD * t));
}

double springDuration(SpringParams p) {
    const double omega = 2.0 * std::numbers::pi / p.response;
    // Solves exp(-decay * t) = 1/1000 for t.
    return std::log(1000.0) / (p.damping * omega);
}

double slowFactorFrom(const Defaults& defaults) { return std::max(1.0, defaults.doubleValue("debugAnimSlow")); }

double slowFactor() {
    static const double factor = slowFactorFrom(Defaults::standard());
    return factor;
}

const Curve& fade() {
    static const Curve c = [] {
        Curve curve;
        curve.easing = QEasingCurve(QEasingCurve::BezierSpline);
        curve.easing.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
        curve.durationMs = 180;
        return curve;
    }();
    return c;
}

const Curve& spring() {
    static const Curve c = makeSpring(&springCurve<springParams>, springParams, slowFactor());
    return c;
}

const Curve& value() {
    static const Curve c = makeSpring(&springCurve<valueParams>, valueParams, 1.0);
    return c;
}

const Curve& press() {
    static const Curve c = makeSpring(&springCurve<pressParams>, pressParams, 1.0);
    return c;
}

const Curve& settle() {
    static const Curve c = makeSpring(&springCurve<settleParams>, settleParams, 1.0);
    return c;
}

void apply(QVariantAnimation& animation, const Curve& curve) {
    animation.setEasingCurve(curve.easing);
    animation.setDuration(curve.durationMs);
}

}  // namespace Motion

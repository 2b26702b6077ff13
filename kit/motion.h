#pragma once
// The application's animation curves. Each is an easing curve over progress 0
// to 1 and the duration it is played in:
//
//   anim->setEasingCurve(Motion::spring().easing);
//   anim->setDuration(Motion::spring().durationMs);
//
// The springs are damped oscillators (response = period of the undamped
// spring in seconds, damping fraction ζ) that end when their envelope is within
// 0.1 % of the target; only `spring` is slowed by `slowFactor`.
#include <QEasingCurve>

class Defaults;
class QVariantAnimation;

namespace Motion {

struct Curve {
    QEasingCurve easing;
    int durationMs = 0;
};

struct SpringParams {
    double response;  // seconds
    double damping;   // fraction of critical damping, 0 < ζ < 1
};

// Ease-out, cubic-bezier (0, 0, 0.58, 1), 0.18 s: chip fill changes, battery states.
const Curve& fade();
// Response 0.24, damping 0.86, times slowFactor: the main curve.
const Curve& spring();
// Response 0.20, damping 0.92: value changes of numbers and bars.
const Curve& value();
// Response 0.18, damping 0.70: press feedback.
const Curve& press();
// Response 0.38, damping 0.82: the panel editor's reorder move.
const Curve& settle();

// The larger of 1 and the standard defaults' double "debugAnimSlow", read once
// per process at first use.
double slowFactor();
// The same rule over any defaults store, read now.
double slowFactorFrom(const Defaults& defaults);

// The spring's displacement toward 1 at `seconds`, starting at rest from 0.
double springAt(SpringParams p, double seconds);
// Seconds until the spring's envelope is within 0.1 % of the target.
double springDuration(SpringParams p);

// Gives `animation` the curve and its duration.
void apply(QVariantAnimation& animation, const Curve& curve);

}  // namespace Motion

/*
 * Holds at most one inhibitor assertion, from a granted request until the switch goes off or the
 * object is destroyed.
 */
#include "services/awake/sleep_guard.h"

SleepGuard::SleepGuard(PowerInhibitor& inhibitor) : inhibitor_(inhibitor) {}

SleepGuard::~SleepGuard() {
    if (on_) inhibitor_.release(assertion_);
}

void SleepGuard::set(bool on) {
    if (on) {
        // A second request would overwrite assertion_ and leave the first with no handle to
        // release.
        if (on_) return;
        const auto granted = inhibitor_.create(QString::fromUtf8(assertionName));
        assertion_ = granted.value_or(0);
        on_ = granted.has_value();
        emit onChanged(on_);
        if (!on_) emit refused();
        return;
    }
    if (!on_) return;
    inhibitor_.release(assertion_);
    assertion_ = 0;
    on_ = false;
    emit onChanged(false);
}

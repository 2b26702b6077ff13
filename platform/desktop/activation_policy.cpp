/*
 * Keeps the last policy set in one process-wide variable; nothing else happens.
 */
#include "platform/desktop/activation_policy.h"

namespace {
ActivationPolicy::Policy policy = ActivationPolicy::Policy::accessory;
}

void ActivationPolicy::set(Policy p) { policy = p; }

ActivationPolicy::Policy ActivationPolicy::current() { return policy; }

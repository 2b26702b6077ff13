#pragma once
// Whether the application is an accessory (only its status item) or a regular
// application while one of its titled windows is open. Linux desktops show no
// per-application dock icon for this, so the policy is recorded for the rules
// that switch it and for tests. Main thread only.
namespace ActivationPolicy {

enum class Policy { regular, accessory };

void set(Policy policy);
Policy current();  // accessory at start

}  // namespace ActivationPolicy

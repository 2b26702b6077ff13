#pragma once
// The hw backend: SMC keys computed from sysfs (hwmon, power_supply).
#include <memory>

#include "platform/device/smc_backend.h"

namespace smcdev {

class HwBackend {
public:
    // None when the machine has no fan, temperature or charge source.
    static std::unique_ptr<Backend> open();
};

}  // namespace smcdev

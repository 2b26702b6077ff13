#include "platform/device/smc_hw_backend.h"

namespace smcdev {

std::unique_ptr<Backend> HwBackend::open() { return nullptr; }

}  // namespace smcdev

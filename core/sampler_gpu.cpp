#include "core/sampler_gpu.h"

#include <algorithm>

#include "platform/system/registry.h"

std::optional<double> readGPULoad() {
    std::optional<double> result;
    for (const auto& accelerator : accelerators()) {
        // An accelerator without a figure is skipped.
        if (!accelerator.deviceUtilization) continue;
        result = std::max(result.value_or(0), *accelerator.deviceUtilization);
    }
    return result;
}

/*
 * Keeps the largest figure, starting from 0: loads of 12 and 40 give 40, and no figure at all
 * stays absent.
 */
#include "core/sampler_gpu.h"

#include <algorithm>

std::optional<double> GpuReader::read() {
    std::optional<double> result;
    for (const auto& accelerator : accelerators_.read()) {
        // An accelerator without a figure is skipped.
        if (!accelerator.deviceUtilization) continue;
        result = std::max(result.value_or(0), *accelerator.deviceUtilization);
    }
    return result;
}

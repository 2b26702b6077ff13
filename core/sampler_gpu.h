#pragma once
// Graphics load: the highest load any accelerator reports.
#include <optional>

#include "platform/system/registry.h"

class GpuReader {
public:
    // Absent when no accelerator reports a load.
    std::optional<double> read();

private:
    AcceleratorSource accelerators_;
};

#pragma once
// Graphics load: the highest load any accelerator reports.
#include <optional>

// Absent when no accelerator reports a load.
std::optional<double> readGPULoad();

#pragma once
// Dates of the disk-space analysis: whole seconds since 1970-01-01 UTC.
#include <chrono>
#include <cstdint>
#include <optional>

using SpaceDate = std::chrono::sys_seconds;

inline SpaceDate spaceDate(int64_t secondsSinceEpoch) { return SpaceDate(std::chrono::seconds(secondsSinceEpoch)); }

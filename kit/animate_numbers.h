#pragma once
// Whether BigNumber and HBar animate value changes: off for the life of the
// process unless the benchmark mode switches it on for a measurement.
#include <atomic>

inline std::atomic<bool> animateNumbers{false};

#pragma once
// The process-wide SMC connection handle (0: not open). The tool's close function
// resets it.
#include <cstdint>

extern uint32_t smcConnection;

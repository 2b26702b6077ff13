#pragma once
// Our stand-in for the SMC user client. One process-wide device, chosen at open
// by PELORIN_SMC (read with secure_getenv, so an elevated process ignores it):
//   "file:<path>"  a text key table (smc_key_table.h), shared between processes
//   "hw"           keys computed from sysfs (hwmon, power_supply)
//   "none"         no device
// Calls answer like a kernel driver: a kernel status, and the driver's verdict
// in the output record's `result` byte.
#include <cstdint>

#include "platform/device/smc_param_block.h"

namespace smcdev {

// Kernel statuses (the values of the original platform's return codes).
constexpr int32_t kSuccess = 0;
constexpr int32_t kError = int32_t(0xE00002BC);
constexpr int32_t kNotPrivileged = int32_t(0xE00002C1);
constexpr int32_t kBadArgument = int32_t(0xE00002C2);
constexpr int32_t kNotOpen = int32_t(0xE00002CD);
// Another writer held the device past the time a write waits for it.
constexpr int32_t kBusy = int32_t(0xE00002D5);

// The driver's `result` byte.
constexpr uint8_t kResultOk = 0;
constexpr uint8_t kResultBadCommand = 0x82;
constexpr uint8_t kResultKeyNotFound = 0x84;
constexpr uint8_t kResultNotReadable = 0x85;
constexpr uint8_t kResultNotWritable = 0x86;
constexpr uint8_t kResultKeySizeMismatch = 0x87;
constexpr uint8_t kResultIndexRange = 0xB8;

// 0: open, with the connection's handle (never 0) in `connection`;
// -1: no device; -2: the device exists but could not be opened.
int open(uint32_t* connection);

// One record in, one record out (`out` is fully written).
int32_t call(uint32_t connection, const SMCParamBlock& in, SMCParamBlock& out);

void close(uint32_t connection);

// Calls that reached the device so far (tests check that a refused request
// never got this far).
uint64_t callCount();

}  // namespace smcdev

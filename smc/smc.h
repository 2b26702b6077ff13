#pragma once
// SMC and HID sensor access: plain functions over the SMC user client (smcdev) and
// the HID temperature services, linked into the app and into kestrel (no Qt here).
// Process-wide state, no locks: callers serialise their use. Failures are reported
// only through return values; outputs are left unchanged on failure.
#include <cstdint>

#include "platform/device/smc_param_block.h"

// 0 open (also when already open), -1 no SMC, -2 opening it failed.
int32_t smcOpen(void);

// Sends one record; true only when the kernel call and the driver's result succeed.
// `out` is zeroed first.
bool smcCall(const SMCParamBlock* in, SMCParamBlock* out);

// Keys are at least four characters (only four are used); types and returned
// keys are 5-byte buffers (four characters and a zero).
bool smcKeyInfo(const char* key, uint32_t* size, char type[5]);
bool smcReadKey(const char* key, uint32_t* size, char type[5], uint8_t bytes[32]);
bool smcReadBytes(const char* key, uint8_t* destination, uint32_t* size);
bool smcReadTyped(const char* key, uint32_t size, const char* type, double* value);
uint32_t smcKeyCount(void);
bool smcKeyAtIndex(uint32_t index, char key[5]);
bool smcDecode(const char* type, uint32_t size, const uint8_t* bytes, double* value);

// 2 "CHTE" (4 bytes), 1 "CH0C" (1 byte), 0 no charge control.
int32_t smcChargeMethod(void);
// 1 charging held off, 0 allowed, -1 unknown.
int32_t smcChargeInhibited(void);

// HID temperature sensors: names containing "nand", "tdie" or "battery".
int hidReadTemperatures(void);
const char* hidTemperatureName(int i);
double hidTemperatureValue(int i);

#pragma once
// The tool's own SMC functions: close, read a number, and the two writes. Only the
// tool writes SMC keys.
#include <cstddef>
#include <cstdint>

void smcClose(void);
bool smcReadNumber(const char* key, double* value);
bool smcWriteBytes(const char* key, const uint8_t* source, size_t length);
bool smcWriteNumber(const char* key, double value);
// True once a write was refused because another run held the device too long.
bool smcWritesBusy(void);

// Fan i's key "F{i}{suffix}" (suffix of two characters). Only fans 0-9 have keys:
// a longer index would be cut to four characters and name another key.
bool fanKey(int fan, const char* suffix, char key[5]);

// "F{i}Md", else "F{i}md": true when the key exists (the buffer then holds it).
bool fanModeKey(int fan, char key[5]);

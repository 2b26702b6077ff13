/*
 * Converts the raw bytes of an SMC value to a double, choosing the conversion by type name and,
 * where the width matters, by size.
 */
#include <cstring>

#include "smc/smc.h"

namespace {

// Five characters take in the closing zero, so the whole name must match, trailing space included.
bool isType(const char* type, const char* name) { return std::strncmp(type, name, 5) == 0; }

uint16_t be16(const uint8_t* b) { return uint16_t((b[0] << 8) | b[1]); }

}  // namespace

bool smcDecode(const char* type, uint32_t size, const uint8_t* bytes, double* value) {
    double v = 0;
    if (isType(type, "flt ") && size == 4) {
        float f;
        // Taken in the host's byte order, unlike the big-endian integers below.
        std::memcpy(&f, bytes, 4);
        v = f;
    } else if (isType(type, "fpe2") && size == 2) {
        v = be16(bytes) * 0.25;
    } else if (isType(type, "sp78") && size == 2) {
        // The signed cast must come before the division: FF 80 is -128, giving -0.5.
        v = int16_t(be16(bytes)) / 256.0;
    } else if (isType(type, "fp88") && size == 2) {
        v = be16(bytes) / 256.0;
    } else if (isType(type, "ui8 ") || isType(type, "flag")) {
        v = bytes[0];
    } else if (isType(type, "si8 ")) {
        v = int8_t(bytes[0]);
    } else if (isType(type, "ui16") && size == 2) {
        v = be16(bytes);
    } else if (isType(type, "si16") && size == 2) {
        v = int16_t(be16(bytes));
    } else if (isType(type, "ui32") && size == 4) {
        v = double((uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3]);
    } else {
        // An unknown type or a wrong size leaves *value untouched.
        return false;
    }
    *value = v;
    return true;
}

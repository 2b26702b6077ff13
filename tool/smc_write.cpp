/*
 * Turns numbers or raw bytes into SMC key writes, reads keys as numbers and builds fan key names.
 * Both public writes first ask smcKeyInfo for the key's size, check or encode the value against
 * it, and only then reach the device through sendWrite. They share smcConnection, where zero means
 * closed, and a busy flag that outlives the connection.
 */
#include "tool/smc_write.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "platform/device/smcdev.h"
#include "smc/smc.h"
#include "smc/smc_connection.h"

namespace {

// Five characters take in the terminator, so the match is exact, trailing space included.
bool isType(const char* type, const char* name) { return std::strncmp(type, name, 5) == 0; }

// Width 2 turns 8000 into 1f 40.
void putBigEndian(uint64_t v, size_t width, uint8_t* out) {
    for (size_t i = 0; i < width; ++i) out[i] = uint8_t(v >> (8 * (width - 1 - i)));
}

// Truncated toward zero, and only when the result fits [0, max]: a value that is not
// finite or outside the type's range is not written.
bool truncatedInRange(double value, double max, uint64_t& out) {
    // NaN would pass both comparisons below, and converting it to an integer is undefined.
    if (!std::isfinite(value)) return false;
    double t = std::trunc(value);
    // Tested after truncation, so 255.9 fits a max of 255 and -0.5 becomes 0.
    if (t < 0 || t > max) return false;
    out = uint64_t(t);
    return true;
}

bool encode(const char* type, uint32_t size, double value, uint8_t* bytes) {
    uint64_t n = 0;
    if (isType(type, "flt ") && size == 4) {
        // Checked as a double, before narrowing could overflow.
        if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max())) return false;
        float f = float(value);
        // Host byte order, unlike the big-endian integers below.
        std::memcpy(bytes, &f, 4);
        return true;
    }
    if (isType(type, "fpe2") && size == 2) {
        // Two fraction bits: scaling before truncation keeps steps of 0.25, so 0.3 becomes 1.2 and
        // is stored as 1.
        if (!truncatedInRange(value * 4, 65535, n)) return false;
        putBigEndian(n, 2, bytes);
        return true;
    }
    if ((isType(type, "ui8 ") || isType(type, "flag")) && size == 1) {
        if (!truncatedInRange(value, 255, n)) return false;
        bytes[0] = uint8_t(n);
        return true;
    }
    if (isType(type, "ui16") && size == 2) {
        if (!truncatedInRange(value, 65535, n)) return false;
        putBigEndian(n, 2, bytes);
        return true;
    }
    if (isType(type, "ui32") && size == 4) {
        if (!truncatedInRange(value, 4294967295.0, n)) return false;
        putBigEndian(n, 4, bytes);
        return true;
    }
    return false;
}

// Never reset, so it can still be asked after smcClose.
bool writesBusy = false;

// Copies size bytes unchecked; both callers limit it to 1-32 first.
bool sendWrite(const char* key, uint32_t size, const uint8_t* bytes) {
    SMCParamBlock in, out;
    std::memset(&in, 0, sizeof in);
    in.key = smcFourCC(key);
    in.command = uint8_t(SMCCommand::writeBytes);
    in.keyInfo.dataSize = size;
    std::memcpy(in.bytes, bytes, size);
    if (smcConnection == 0) return false;
    std::memset(&out, 0, sizeof out);
    const int32_t status = smcdev::call(smcConnection, in, out);
    if (status == smcdev::kBusy) writesBusy = true;
    // The call can succeed while the reply still carries an error, so both must be zero or
    // success.
    return status == smcdev::kSuccess && out.result == 0;
}

}  // namespace

bool smcWritesBusy(void) { return writesBusy; }

void smcClose(void) {
    if (smcConnection == 0) return;
    smcdev::close(smcConnection);
    // Makes a second close a no-op and later writes fail.
    smcConnection = 0;
}

bool smcReadNumber(const char* key, double* value) {
    uint32_t size = 0;
    char type[5];
    uint8_t bytes[32];
    if (!smcReadKey(key, &size, type, bytes)) return false;
    return smcDecode(type, size, bytes, value);
}

bool smcWriteBytes(const char* key, const uint8_t* source, size_t length) {
    uint32_t size = 0;
    char type[5];
    if (!smcKeyInfo(key, &size, type)) return false;
    if (length < 1 || length > 32 || length != size) return false;
    return sendWrite(key, size, source);
}

bool smcWriteNumber(const char* key, double value) {
    uint32_t size = 0;
    char type[5];
    if (!smcKeyInfo(key, &size, type) || size < 1 || size > 32) return false;
    uint8_t bytes[32] = {};
    // Encoding comes before sending, so a refused value never becomes a write.
    if (!encode(type, size, value, bytes)) return false;
    return sendWrite(key, size, bytes);
}

bool fanKey(int fan, const char* suffix, char key[5]) {
    if (fan < 0 || fan > 9) return false;
    key[0] = 'F';
    key[1] = char('0' + fan);
    key[2] = suffix[0];
    key[3] = suffix[1];
    key[4] = 0;
    return true;
}

// On false the buffer holds the lower-case name, or is empty when the index is outside 0-9.
bool fanModeKey(int fan, char key[5]) {
    uint32_t size = 0;
    char type[5];
    if (!fanKey(fan, "Md", key)) {
        key[0] = 0;
        return false;
    }
    if (smcKeyInfo(key, &size, type)) return true;
    fanKey(fan, "md", key);
    return smcKeyInfo(key, &size, type);
}

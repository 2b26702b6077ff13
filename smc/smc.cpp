/*
 * Reads SMC keys by exchanging fixed-size records over one process-wide connection. smcOpen has to
 * succeed first; until then smcCall refuses and every read fails. A read normally takes two calls,
 * one for the key's size and type and one for its bytes, and the charge functions build on that by
 * probing for known keys.
 */
#include "smc/smc.h"

#include <cstring>

#include "platform/device/smcdev.h"
#include "smc/smc_connection.h"

uint32_t smcConnection = 0;

namespace {

// Starts from all zeros so that unused fields carry no stray data. A null key is for commands that
// address by index instead.
SMCParamBlock emptyRecord(const char* key, SMCCommand command) {
    SMCParamBlock r;
    std::memset(&r, 0, sizeof r);
    if (key) r.key = smcFourCC(key);
    r.command = uint8_t(command);
    return r;
}

}  // namespace

int32_t smcOpen(void) {
    if (smcConnection != 0) return 0;
    // The handle goes into a local first, so a failed open leaves the global at 0 and can be tried
    // again.
    uint32_t connection = 0;
    int status = smcdev::open(&connection);
    if (status != 0) return status;
    smcConnection = connection;
    return 0;
}

bool smcCall(const SMCParamBlock* in, SMCParamBlock* out) {
    if (smcConnection == 0) return false;
    std::memset(out, 0, sizeof *out);
    // Two separate outcomes are checked: whether the call went through, and the result code the
    // driver put in the record.
    return smcdev::call(smcConnection, *in, *out) == smcdev::kSuccess && out->result == 0;
}

bool smcKeyInfo(const char* key, uint32_t* size, char type[5]) {
    SMCParamBlock in = emptyRecord(key, SMCCommand::readKeyInfo), out;
    if (!smcCall(&in, &out)) return false;
    *size = out.keyInfo.dataSize;
    smcFourCCText(out.keyInfo.dataType, type);
    return true;
}

bool smcReadKey(const char* key, uint32_t* size, char type[5], uint8_t bytes[32]) {
    if (!smcKeyInfo(key, size, type)) return false;
    // The data must fit the 32-byte buffer; an empty key is refused as well.
    if (*size < 1 || *size > 32) return false;
    SMCParamBlock in = emptyRecord(key, SMCCommand::readBytes), out;
    in.keyInfo.dataSize = *size;
    if (!smcCall(&in, &out)) return false;
    std::memcpy(bytes, out.bytes, 32);
    return true;
}

bool smcReadBytes(const char* key, uint8_t* destination, uint32_t* size) {
    uint8_t bytes[32];
    char type[5];
    uint32_t n = 0;
    if (!smcReadKey(key, &n, type, bytes)) return false;
    // `size` is output only and does not limit the copy, so the destination must have room for up
    // to 32 bytes.
    std::memcpy(destination, bytes, n);
    *size = n;
    return true;
}

// Skips the key info call: the caller supplies the size and type, for instance from an earlier
// smcKeyInfo, which halves the calls for a key read repeatedly.
bool smcReadTyped(const char* key, uint32_t size, const char* type, double* value) {
    if (size < 1 || size > 32) return false;
    SMCParamBlock in = emptyRecord(key, SMCCommand::readBytes), out;
    in.keyInfo.dataSize = size;
    if (!smcCall(&in, &out)) return false;
    return smcDecode(type, size, out.bytes, value);
}

uint32_t smcKeyCount(void) {
    uint32_t size = 0;
    char type[5];
    uint8_t b[32];
    if (!smcReadKey("#KEY", &size, type, b) || size < 4) return 0;
    // Most significant byte first: 00 00 07 D0 gives 2000.
    return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

bool smcKeyAtIndex(uint32_t index, char key[5]) {
    SMCParamBlock in = emptyRecord(nullptr, SMCCommand::keyAtIndex), out;
    in.index = index;
    if (!smcCall(&in, &out)) return false;
    smcFourCCText(out.key, key);
    return true;
}

int32_t smcChargeMethod(void) {
    uint32_t size = 0;
    char type[5];
    // Probed first, so it wins where both keys exist. A key of another size counts as absent.
    if (smcKeyInfo("CHTE", &size, type) && size == 4) return 2;
    if (smcKeyInfo("CH0C", &size, type) && size == 1) return 1;
    return 0;
}

int32_t smcChargeInhibited(void) {
    int32_t method = smcChargeMethod();
    if (method == 0) return -1;
    uint8_t bytes[32];
    uint32_t size = 0;
    const char* key = method == 1 ? "CH0C" : "CHTE";
    const uint32_t required = method == 1 ? 1 : 4;
    if (!smcReadBytes(key, bytes, &size) || size != required) return -1;
    return bytes[0] != 0 ? 1 : 0;
}

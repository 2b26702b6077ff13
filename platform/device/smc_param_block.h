#pragma once
// The 80-byte record exchanged with the SMC user client, one in and one out per
// call. It is a wire format shared with the driver, so every byte is fixed.
#include <cstddef>
#include <cstdint>

enum class SMCCommand : uint8_t {
    readBytes = 5,
    writeBytes = 6,
    keyAtIndex = 8,
    readKeyInfo = 9,
};

struct SMCKeyInfo {
    uint32_t dataSize;
    uint32_t dataType;
    uint8_t dataAttributes;
    uint8_t padding[3];
};

struct SMCParamBlock {
    uint32_t key;
    uint8_t version[6];
    uint8_t padding0[2];
    uint8_t limitData[16];
    SMCKeyInfo keyInfo;
    uint8_t result;
    uint8_t status;
    uint8_t command;
    uint8_t padding1;
    uint32_t index;
    uint8_t bytes[32];
};

static_assert(sizeof(SMCKeyInfo) == 12);
static_assert(sizeof(SMCParamBlock) == 80);
static_assert(offsetof(SMCParamBlock, key) == 0);
static_assert(offsetof(SMCParamBlock, version) == 4);
static_assert(offsetof(SMCParamBlock, padding0) == 10);
static_assert(offsetof(SMCParamBlock, limitData) == 12);
static_assert(offsetof(SMCParamBlock, keyInfo) + offsetof(SMCKeyInfo, dataSize) == 28);
static_assert(offsetof(SMCParamBlock, keyInfo) + offsetof(SMCKeyInfo, dataType) == 32);
static_assert(offsetof(SMCParamBlock, keyInfo) + offsetof(SMCKeyInfo, dataAttributes) == 36);
static_assert(offsetof(SMCParamBlock, result) == 40);
static_assert(offsetof(SMCParamBlock, status) == 41);
static_assert(offsetof(SMCParamBlock, command) == 42);
static_assert(offsetof(SMCParamBlock, index) == 44);
static_assert(offsetof(SMCParamBlock, bytes) == 48);

// Key and type codes: four ASCII characters read as a big-endian number.
inline uint32_t smcFourCC(const char* s) {
    return (uint32_t(uint8_t(s[0])) << 24) | (uint32_t(uint8_t(s[1])) << 16) |
           (uint32_t(uint8_t(s[2])) << 8) | uint32_t(uint8_t(s[3]));
}

inline void smcFourCCText(uint32_t code, char out[5]) {
    out[0] = char(code >> 24);
    out[1] = char(code >> 16);
    out[2] = char(code >> 8);
    out[3] = char(code);
    out[4] = 0;
}

#pragma once
// What a key table file holds for one key, for checking the tool's writes.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/device/smc_key_table.h"
#include "platform/device/smc_param_block.h"
#include "tests/support/files.h"

// The stored bytes of `key` as hex; none when the table does not parse or has no such key.
inline std::optional<std::string> storedKeyHex(const std::string& table, const char* key) {
    auto t = smcdev::parseKeyTable(testsupport::readFile(table));
    if (!t) return std::nullopt;
    const smcdev::KeyEntry* e = t->find(smcFourCC(key));
    if (!e) return std::nullopt;
    std::string out;
    char b[3];
    for (uint8_t v : e->bytes) {
        std::snprintf(b, sizeof b, "%02x", v);
        out += b;
    }
    return out;
}

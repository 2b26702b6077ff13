#pragma once
// The text key table of the file: backend (see smc_key_table.cpp for the format).
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace smcdev {

struct KeyEntry {
    uint32_t key = 0;
    uint32_t type = 0;
    uint32_t declaredSize = 0;   // what key info reports, 0-255
    std::vector<uint8_t> bytes;  // what is stored, at most 32
    bool readRefused = false;
    bool writeRefused = false;
    bool writeIgnored = false;   // reports success, changes nothing
    bool callFails = false;      // every call on the key fails in the kernel
};

struct KeyTable {
    std::vector<KeyEntry> keys;  // index order
    const KeyEntry* find(uint32_t key) const;
    KeyEntry* find(uint32_t key);
};

constexpr size_t kMaxTableBytes = 1 << 20;
constexpr size_t kMaxKeys = 4096;

// Whole table or nothing: any bad line fails the parse (`error` says which).
std::optional<KeyTable> parseKeyTable(std::string_view text, std::string* error = nullptr);
std::string formatKeyTable(const KeyTable& table);

}  // namespace smcdev

#include "core/smc_values.h"

#include "smc/smc.h"

bool SmcValues::open() {
    ready_ = smcOpen() == 0;
    return ready_;
}

const SmcValues::KeyInfo* SmcValues::info(std::string_view key) {
    // The layer reads four characters whatever it is given: a longer name
    // (a fan numbered 10 or above) would silently read another key.
    if (!ready_ || key.size() != 4) return nullptr;
    if (auto it = keyInfo_.find(key); it != keyInfo_.end()) return &it->second;
    const std::string name(key);
    KeyInfo k;
    if (!smcKeyInfo(name.c_str(), &k.size, k.type)) return nullptr;
    return &keyInfo_.emplace(name, k).first->second;
}

std::optional<double> SmcValues::read(std::string_view key) {
    const KeyInfo* k = info(key);
    if (!k) return std::nullopt;
    const std::string name(key);
    double value = 0;
    if (!smcReadTyped(name.c_str(), k->size, k->type, &value)) return std::nullopt;
    return value;
}

bool SmcValues::exists(std::string_view key) { return info(key) != nullptr; }

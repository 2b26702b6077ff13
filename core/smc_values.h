#pragma once
// The sampler's reading of SMC keys by name. Each key's size and type are asked
// once and cached, so a later read costs one round trip. Everything here is
// gated by `ready()`: without an open SMC no key is read.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

class SmcValues {
public:
    // The start job's open; a failure is final for the run.
    bool open();
    bool ready() const { return ready_; }

    // `readSMCValue`: the decoded value, absent when the key does not exist or
    // cannot be read or decoded. Keys are exactly four characters.
    std::optional<double> read(std::string_view key);
    // Whether the key exists (its size and type are cached when it does); a
    // failed probe is asked again next time.
    bool exists(std::string_view key);

private:
    struct KeyInfo {
        uint32_t size = 0;
        char type[5] = {};
    };
    const KeyInfo* info(std::string_view key);

    std::map<std::string, KeyInfo, std::less<>> keyInfo_;
    bool ready_ = false;
};

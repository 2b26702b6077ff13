#pragma once
// Network interface byte counters from /proc/net/dev with the facts the
// sampler's network reader needs from sysfs.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct InterfaceCounters {
    std::string name;
    uint64_t inputBytes = 0;
    uint64_t outputBytes = 0;
    bool up = false;        // IFF_UP in the interface flags
    bool running = false;   // carrier present
    bool physical = false;  // has a device: wired or wireless hardware
    bool wireless = false;
};

// In /proc/net/dev order; none when the file cannot be read.
std::optional<std::vector<InterfaceCounters>> interfaceCounters();

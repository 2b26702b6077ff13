#pragma once
// Network interface byte counters from /proc/net/dev with the facts the
// sampler's network reader needs from sysfs.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/kept_file.h"

struct InterfaceCounters {
    std::string_view name;  // valid until the next read
    uint64_t inputBytes = 0;
    uint64_t outputBytes = 0;
    bool up = false;        // IFF_UP in the interface flags
    bool running = false;   // carrier present
    bool physical = false;  // has a device: wired or wireless hardware
    bool wireless = false;
};

// /proc/net/dev, the kernel's list of interfaces, through a descriptor kept
// open. Whether an interface is hardware and wireless is looked up in
// /sys/class/net when its name first shows up in the list (or after its sysfs
// node went away) and kept while it stays there; its flags and carrier files
// stay open. Flags and carrier are read for hardware interfaces only: the
// others are never counted.
class InterfaceCounterSource {
public:
    // In /proc/net/dev order into `out` (its storage reused); false when the
    // list cannot be read.
    bool read(std::vector<InterfaceCounters>& out);

private:
    struct Known {
        explicit Known(const std::string& name);
        bool physical = false;
        bool wireless = false;
        KeptFile flags;
        KeptFile carrier;
        uint64_t pass = 0;  // the last read that listed the name
    };
    KeptFile list_{"/proc/net/dev"};
    std::map<std::string, Known, std::less<>> known_;
    uint64_t pass_ = 0;
};

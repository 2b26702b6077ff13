#pragma once
// Network rates over the wired and wireless interfaces, and the kind of the
// active connection.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/snapshot.h"
#include "platform/runtime/clock.h"
#include "platform/system/net_counters.h"

class NetworkReader {
public:
    explicit NetworkReader(const Clock& clock) : clock_(clock) {}
    // Fills netDown, netUp and netName.
    void read(Snapshot& s);

private:
    struct Totals {
        uint64_t down = 0;
        uint64_t up = 0;
        double time = 0;
    };
    const Clock& clock_;
    std::map<std::string, std::pair<uint64_t, uint64_t>, std::less<>> lastIfBytes;
    uint64_t netDownTotal = 0;
    uint64_t netUpTotal = 0;
    std::optional<Totals> prevNet;
    InterfaceCounterSource source_;
    std::vector<InterfaceCounters> interfaces_;
};

/*
 * Builds the fan list from SMC keys and hands out the process-wide numbers that order fan reads.
 * The mode key is looked up once per fan.
 */
#include "core/sampler_fans.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace {

// Atomic because samplers on different queues share it.
std::atomic<uint64_t> fanReads{0};

std::string fanKey(int fan, const char* suffix) { return "F" + std::to_string(fan) + suffix; }

}  // namespace

// Returns the number after the increment, so the first read is 1.
uint64_t FanReader::startRead() { return ++fanReads; }

uint64_t FanReader::readsStarted() { return fanReads.load(); }

const std::string& FanReader::modeKey(int fan) {
    if (auto it = fanModeKeys_.find(fan); it != fanModeKeys_.end()) return it->second;
    std::string key;
    if (smc_.exists(fanKey(fan, "Md")))
        key = fanKey(fan, "Md");
    else if (smc_.exists(fanKey(fan, "md")))
        key = fanKey(fan, "md");
    // An empty key is stored too, so a fan without a mode key is not probed again.
    return fanModeKeys_.emplace(fan, key).first->second;
}

void FanReader::readFans(Snapshot& s) {
    if (!smc_.ready()) return;
    auto count = smc_.read("FNum");
    // Written as a negation so that NaN is refused as well; a count of 2.7 later becomes 2 fans.
    if (!count || !(*count > 0)) return;
    // A garbled count must not make the loop run for ever.
    const int n = int(std::min(std::floor(*count), double(maxFans)));
    for (int i = 0; i < n; ++i) {
        FanInfo fan;
        fan.id = i;
        const double rpm = smc_.read(fanKey(i, "Ac")).value_or(0);
        // Negative and NaN speeds become 0.
        fan.rpm = rpm > 0 ? rpm : 0;
        fan.minRPM = smc_.read(fanKey(i, "Mn")).value_or(0);
        fan.maxRPM = smc_.read(fanKey(i, "Mx")).value_or(0);
        const std::string& mode = modeKey(i);
        fan.forced = !mode.empty() && smc_.read(mode).value_or(0) == 1;
        s.fans.push_back(fan);
    }
}

#pragma once
// The fan list of a slow snapshot from the SMC's fan keys. Runs on the
// sampler's queue.
#include <cstdint>
#include <map>
#include <string>

#include "core/smc_values.h"
#include "core/snapshot.h"

class FanReader {
public:
    explicit FanReader(SmcValues& smc) : smc_(smc) {}

    // Sets `fans`: none without an open SMC or without a fan count.
    void readFans(Snapshot& s);

    // Fan reads are numbered in the order they begin, across the process: a
    // snapshot's `fansRead` above a number taken after a fan command comes
    // from a read that began after it.
    static uint64_t startRead();
    static uint64_t readsStarted();

    // Fan keys are "F", one digit and a two-letter suffix, so only fans 0-9
    // can be addressed.
    static constexpr int maxFans = 10;

private:
    // The mode key of a fan ("F0Md", else "F0md", else none), probed once.
    const std::string& modeKey(int fan);

    SmcValues& smc_;
    std::map<int, std::string> fanModeKeys_;
};

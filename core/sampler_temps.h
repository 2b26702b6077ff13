#pragma once
// Temperatures from the SMC (processor and graphics keys found once at start,
// the battery sensor) and from the HID sensors (storage, processor dies,
// battery). Runs on the sampler's queue.
#include <QString>

#include <optional>
#include <string>
#include <vector>

#include "core/sampler_readers.h"
#include "core/smc_values.h"
#include "core/snapshot.h"

struct TempPair {
    double avg = 0;
    double max = 0;
};

class TempReader {
public:
    explicit TempReader(SmcValues& smc) : smc_(smc) {}

    // Replaces the processor and graphics key lists by the SMC's plausible
    // temperature keys, in index order.
    void discoverKeys();
    // Average and maximum of the keys that read plausibly; absent when none does.
    std::optional<TempPair> readTempKeys(const std::vector<std::string>& keys);
    // `cpuTemp`, `cpuTempMax`, `gpuTemp` and `batteryTemp` of a slow snapshot;
    // the last good processor and graphics figures stand in for failed reads.
    void readSMCTemps(Snapshot& s);
    // "SMC=OK CPU溫度key=... GPU溫度key=..." for the self-test.
    QString smcSummary() const;

    const std::vector<std::string>& cpuKeys() const { return cpuKeys_; }
    const std::vector<std::string>& gpuKeys() const { return gpuKeys_; }

private:
    SmcValues& smc_;
    std::vector<std::string> cpuKeys_, gpuKeys_;
    std::optional<TempPair> lastCPUTemp_, lastGPUTemp_;
};

// Updates the HID storage, battery and die readings from the HID sensors.
void readHIDTemps(HidTemps& hid);

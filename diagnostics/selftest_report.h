#pragma once
// The self-test report: fixed Traditional-Chinese lines (never looked up) built
// from what the mode read of the machine. Pure, so every line can be checked
// without sleeping or writing.
#include <QString>

#include <chrono>
#include <cstdint>
#include <map>
#include <vector>

#include "core/battery_health.h"
#include "core/energy_monitor.h"
#include "core/sampler.h"
#include "core/snapshot.h"

// Mean milliseconds of each sampler step over the forced samples.
using StepMeans = std::map<QString, double>;

// Adds one sample's step costs, each divided by `runs`; a step timed twice in
// the sample is added twice.
void addStepTimings(StepMeans& means, const std::vector<StepTiming>& timings, int runs);

// Sampling work per second: `everySecond` (A) of the steps run on every tick,
// `everyTwoSeconds` (B) of the slow group, `everyFiveSeconds` (C) of the HID
// group; `perSecond` (T) = A + B / 2 + C / 5 milliseconds. A step never timed counts 0.
struct SamplingCost {
    double everySecond = 0;
    double everyTwoSeconds = 0;
    double everyFiveSeconds = 0;
    double perSecond = 0;

    bool operator==(const SamplingCost&) const = default;
};
SamplingCost samplingCost(const StepMeans& means);

// Free bytes of the test file's file system before the write, after it and
// after the file was deleted; seconds from creating the file to the second figure.
struct FreshnessResult {
    uint64_t before = 0;
    uint64_t after = 0;
    uint64_t afterDelete = 0;
    double seconds = 0;
};

struct SelfTestInputs {
    std::chrono::system_clock::time_point now;
    QString smcSummary;
    Snapshot snapshot;           // the second of two samples one second apart
    BatteryHealth batteryHealth;  // the power report; read only with a battery
    int runningApps = 0;
    int readableProcesses = 0;
    int gpuProcesses = 0;
    bool hostTicksReadable = false;
    int energyProcesses = 0;  // processes in the later energy reading
    std::vector<EnergyEntry> energyRanking;
    QString systemVersion;
    int chargeMethod = 0;
    int chargeInhibited = -1;
    StepMeans stepMeans;
    FreshnessResult freshness;
};

// The whole report, ending with a line feed.
QString selfTestReport(const SelfTestInputs& in);

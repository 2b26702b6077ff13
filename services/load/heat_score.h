#pragma once
// The start detector of heavy loads: a score that climbs while the machine is
// heavily loaded (faster after a sudden rise, with a bonus when hot) and falls fast
// when the load goes away. A plain value, updated once a second by RenderWatcher.
#include <optional>
#include <vector>

struct HeatScore {
    double score = 0;  // 0 to 120
    double rate = 0;   // gross climbing rate of the last update, points per second
    int hotGPU = 0;    // consecutive updates with a normalised GPU load of at least 0.3
    int hotCPU = 0;
    int hotTemp = 0;   // consecutive updates at 95 °C or more
    std::optional<double> risingSince;  // when the score last left 0
    std::optional<bool> sudden;
    struct Sample {
        double t;
        double load;  // the larger of the raw CPU and GPU loads
    };
    std::vector<Sample> history;  // the last 6.5 s, oldest first

    // CPU counts from 65 % and is full at 95 %; GPU from 60 % to 95 %.
    static constexpr double cpuFrom = 0.65, gpuFrom = 0.6, fullAt = 0.95;
    // Whether loads like these add to the score at all.
    static bool counts(double cpu, double gpu) { return cpu > cpuFrom || gpu > gpuFrom; }

    // One step; true when a heavy load has started. Loads are fractions, `now` and
    // `dt` seconds, `temp` the hottest known temperature in °C.
    bool update(std::optional<double> temp, double now, double dt, double cpu, double gpu);
};

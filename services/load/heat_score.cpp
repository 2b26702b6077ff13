/*
 * Turns each load reading into a climbing rate, adds that to a score over time, and reports a
 * start only when the score has reached 100 and one of the heat streaks has lasted long enough.
 */
#include "services/load/heat_score.h"

#include <algorithm>

bool HeatScore::update(std::optional<double> temp, double now, double dt, double cpu, double gpu) {
    const double c = std::clamp((cpu - cpuFrom) / (fullAt - cpuFrom), 0.0, 1.0);
    const double g = std::clamp((gpu - gpuFrom) / (fullAt - gpuFrom), 0.0, 1.0);
    const double h = std::max(c, g);

    const double load = std::max(cpu, gpu);
    history.push_back({now, load});
    std::erase_if(history, [now](const Sample& s) { return now - s.t > 6.5; });
    double reference = load;
    for (const auto& s : history) {
        if (now - s.t <= 3.5) {
            reference = s.load;
            break;
        }
    }
    const double rise = load - reference;

    double r = 12 * h * h;
    if (h > 0) {
        if (score == 0 || !sudden) sudden = rise >= 0.35;
        else if (rise >= 0.35) sudden = true;  // once sudden, it stays so until the score is back at 0
        r *= *sudden ? 1.3 : 0.7;
    }
    if (temp) {
        if (h > 0.15 && *temp >= 90) r += 3;
        if (*temp >= 95) r += 4;
    }
    rate = r;

    // Rates from 1 to 3 still let the score sink slowly; below 1 it drops 25 points a second. A
    // full, sudden load gives 15.6 - 3 = 12.6 a second, so 100 takes about 8 s.
    score = std::clamp(score + (r >= 1 ? r - 3 : -25) * dt, 0.0, 120.0);
    if (score == 0) {
        risingSince.reset();
        sudden.reset();
    } else if (!risingSince) {
        risingSince = now - dt;
    }

    hotGPU = g >= 0.3 ? hotGPU + 1 : 0;
    hotCPU = c >= 0.3 ? hotCPU + 1 : 0;
    hotTemp = temp && *temp >= 95 ? hotTemp + 1 : 0;
    return score >= 100 && (hotGPU >= 10 || hotCPU >= 25 || hotTemp >= 30);
}

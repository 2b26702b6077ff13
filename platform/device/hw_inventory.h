#pragma once
// What the hw backend found in sysfs at open: temperature channels, fans and the
// battery's charge control, in an order every process computes alike (hwmon
// devices sorted by the real path of their device, then by channel).
#include <optional>
#include <string>
#include <vector>

namespace smcdev {

struct HwTemperature {
    std::string path;    // millidegrees (hwmon) or tenths (power_supply)
    double scale = 0.001;
};

struct HwFan {
    std::string input;            // fanN_input
    std::string min;              // fanN_min, "" when absent
    std::string max;              // fanN_max, "" when absent
    std::optional<double> confMax;  // from /etc/pelorin/fans.conf
    std::string target;           // fanN_target, "" when absent
    std::string pwm;              // pwmN, "" when absent
    std::string enable;           // pwmN_enable, "" when absent
    bool hasMax() const { return !max.empty() || confMax.has_value(); }
};

struct HwCharge {
    enum class Kind { behaviour, threshold } kind = Kind::behaviour;
    std::string supply;      // e.g. /sys/class/power_supply/BAT0
    std::string saveName;    // the saved threshold's file under /run/pelorin
};

struct HwInventory {
    std::vector<HwTemperature> cpu, gpu;
    std::optional<HwTemperature> battery;
    std::vector<HwFan> fans;  // at most 10
    std::optional<HwCharge> charge;
    bool empty() const { return cpu.empty() && gpu.empty() && !battery && fans.empty() && !charge; }
};

HwInventory scanHardware();

// The hwmon folders (/sys/class/hwmon/hwmonN) in the shared order.
std::vector<std::string> sortedHwmons();

// "N" of channel files "<prefix>N_input" in a folder, ascending.
std::vector<int> channels(const std::string& dir, const std::string& prefix);

// "[selected] other" sysfs choice lists: the selected word (the only word when
// nothing is bracketed).
std::string selectedChoice(const std::string& text);

}  // namespace smcdev

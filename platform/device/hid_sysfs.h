#pragma once
// HID temperature services made from sysfs: CPU thermal zones ("tdie <zone>"),
// nvme/drivetemp hwmon channels ("nand <hwmon name> <label>") and the battery's
// temperature ("battery <supply>"), so that the sensor filter keeps them.
#include <optional>
#include <string>
#include <vector>

namespace hid {

struct SysfsSensor {
    std::string product;
    std::string path;   // absolute, read through SysRoot
    double scale = 1;   // raw value times scale = degrees Celsius
};

std::vector<SysfsSensor> findSysfsSensors();
std::optional<double> readSysfsSensor(const SysfsSensor& sensor);

}  // namespace hid

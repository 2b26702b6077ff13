/*
 * Builds a sensor list from three sysfs trees in a fixed order: CPU thermal zones, then the hwmon
 * channels of NVMe and drivetemp drives, then batteries. Each entry keeps its file path and scale,
 * so readSysfsSensor can fetch a fresh value later without scanning again.
 */
#include "platform/device/hid_sysfs.h"

#include <algorithm>
#include <cctype>

#include "platform/device/hw_inventory.h"
#include "platform/system/sysroot.h"

namespace hid {
namespace {

bool isCpuZone(std::string type) {
    std::transform(type.begin(), type.end(), type.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return type == "x86_pkg_temp" || type.find("cpu") != std::string::npos;
}

}  // namespace

std::vector<SysfsSensor> findSysfsSensors() {
    std::vector<SysfsSensor> out;
    for (const std::string& zone : SysRoot::listDir("/sys/class/thermal")) {
        if (zone.rfind("thermal_zone", 0) != 0) continue;
        const std::string dir = "/sys/class/thermal/" + zone;
        const std::string type = SysRoot::readLine(dir + "/type").value_or("");
        // Thermal zones report millidegrees: a raw 45000 times 0.001 gives 45 °C.
        if (isCpuZone(type)) out.push_back({"tdie " + type, dir + "/temp", 0.001});
    }
    for (const std::string& dir : smcdev::sortedHwmons()) {
        const std::string name = SysRoot::readLine(dir + "/name").value_or("");
        if (name != "nvme" && name != "drivetemp") continue;
        for (int n : smcdev::channels(dir, "temp")) {
            const std::string channel = "temp" + std::to_string(n);
            // Without a label file the channel name stands in, giving for example "nand nvme
            // temp1".
            const std::string label = SysRoot::readLine(dir + "/" + channel + "_label").value_or(channel);
            out.push_back({"nand " + name + " " + label, dir + "/" + channel + "_input", 0.001});
        }
    }
    for (const std::string& supply : SysRoot::listDir("/sys/class/power_supply")) {
        const std::string dir = "/sys/class/power_supply/" + supply;
        // Power supplies report tenths of a degree, so a raw 305 becomes 30.5 °C; a battery
        // without a temp file is left out.
        if (SysRoot::readLine(dir + "/type").value_or("") == "Battery" && SysRoot::exists(dir + "/temp"))
            out.push_back({"battery " + supply, dir + "/temp", 0.1});
    }
    return out;
}

std::optional<double> readSysfsSensor(const SysfsSensor& sensor) {
    auto raw = SysRoot::readInt(sensor.path);
    if (!raw) return std::nullopt;
    return double(*raw) * sensor.scale;
}

}  // namespace hid

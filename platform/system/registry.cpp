#include "platform/system/registry.h"

#include <algorithm>

#include "platform/system/proc_stats.h"
#include "platform/system/sysroot.h"
#include "platform/runtime/text_lines.h"

namespace {

bool isCardName(const std::string& name) {
    // "card0", not the connectors "card0-HDMI-A-1".
    return name.size() > 4 && name.rfind("card", 0) == 0 &&
           std::all_of(name.begin() + 4, name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool isPhysicalDisk(const std::string& name) {
    return isPlainName(name) && SysRoot::exists("/sys/block/" + name + "/device");
}

}  // namespace

std::vector<AcceleratorStats> accelerators() {
    std::vector<AcceleratorStats> out;
    for (const auto& name : SysRoot::listDir("/sys/class/drm")) {
        if (!isCardName(name) || !SysRoot::exists("/sys/class/drm/" + name + "/device")) continue;
        AcceleratorStats a{name, std::nullopt};
        if (auto busy = SysRoot::readInt("/sys/class/drm/" + name + "/device/gpu_busy_percent");
            busy && *busy >= 0 && *busy <= 100)
            a.deviceUtilization = static_cast<double>(*busy);
        out.push_back(std::move(a));
    }
    return out;
}

std::optional<std::vector<BlockStorageStats>> blockStorageDrivers() {
    auto text = SysRoot::readFile("/proc/diskstats");
    if (!text) return std::nullopt;
    std::vector<BlockStorageStats> out;
    for (std::string_view line : TextLines(*text)) {
        // major minor name reads merged sectorsRead ms writes merged sectorsWritten ...
        auto f = splitFields(line);
        if (f.size() < 10) continue;
        std::string name(f[2]);
        if (!isPhysicalDisk(name)) continue;
        auto read = parseU64(f[5]);
        auto written = parseU64(f[9]);
        if (!read || !written) continue;
        // Sectors here are always 512 bytes, whatever the device's sector size.
        out.push_back({name, *read * 512, *written * 512});
    }
    return out;
}

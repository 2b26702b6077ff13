/*
 * Reads graphics load from sysfs and disk byte counts from /proc/diskstats. Both readers cache
 * what costs a directory or path lookup (the card list, whether a name is a physical disk) and
 * renew it only when the list of devices changes, while the counters are read on each call.
 */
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

const std::vector<AcceleratorStats>& AcceleratorSource::read() {
    if (drm_.changed()) {
        cards_.clear();
        for (const auto& name : SysRoot::listDir("/sys/class/drm")) {
            if (!isCardName(name) || !SysRoot::exists("/sys/class/drm/" + name + "/device")) continue;
            cards_.push_back({name, KeptFile("/sys/class/drm/" + name + "/device/gpu_busy_percent", 64 * 1024)});
        }
    }
    stats_.resize(cards_.size());
    for (size_t i = 0; i < cards_.size(); ++i) {
        stats_[i].name = cards_[i].name;
        // The entries are reused between reads, so an old load must be cleared; a failed read or a
        // value such as 101 then leaves it absent.
        stats_[i].deviceUtilization.reset();
        if (auto busy = readInteger(cards_[i].busy); busy && *busy >= 0 && *busy <= 100)
            stats_[i].deviceUtilization = static_cast<double>(*busy);
    }
    return stats_;
}

bool BlockStorageDrivers::read(std::vector<BlockStorageStats>& out) {
    out.clear();
    auto text = diskstats_.read();
    if (!text) return false;
    // Names seen in this read get this number; entries still holding an older one at the end have
    // left the list.
    ++pass_;
    bool listChanged = false;
    for (std::string_view line : TextLines(*text)) {
        // major minor name reads merged sectorsRead ms writes merged sectorsWritten ...
        FieldReader f(line);
        f.skip(2);
        const std::string_view name = f.next();
        f.skip(2);
        const std::string_view sectorsRead = f.next();
        f.skip(3);
        const std::string_view sectorsWritten = f.next();
        if (sectorsWritten.empty()) continue;
        auto it = known_.find(name);
        if (it == known_.end()) {
            listChanged = true;
            it = known_.emplace(std::string(name), Known{isPhysicalDisk(std::string(name)), 0}).first;
        }
        // Marked before the physical test, so partitions and loop devices stay cached too and are
        // not looked up again on each read.
        it->second.pass = pass_;
        if (!it->second.physical) continue;
        auto read = parseU64(sectorsRead);
        auto written = parseU64(sectorsWritten);
        if (!read || !written) continue;
        // Sectors here are always 512 bytes, whatever the device's sector size.
        out.push_back({name, *read * 512, *written * 512});
    }
    if (std::erase_if(known_, [&](const auto& entry) { return entry.second.pass != pass_; }) > 0) listChanged = true;
    // Moves at most once per read, however many devices came or went.
    if (listChanged) ++generation_;
    return true;
}

/*
 * Scans sysfs into an HwInventory: temperature channels of known CPU and GPU drivers, fans from
 * whichever hwmon devices have them, and the battery's temperature and charge control.
 * sortedHwmons fixes the device order and channels the order within a device; together they decide
 * each fan's position, by which the limits from fans.conf are matched. Sensor files are recorded
 * as paths, not read.
 */
#include "platform/device/hw_inventory.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <set>
#include <sstream>

#include "platform/device/hw_sysfs.h"
#include "platform/system/sysroot.h"

namespace smcdev {
namespace {

constexpr size_t kMaxFans = 10;

const std::set<std::string> kCpuHwmons = {"coretemp", "k10temp", "zenpower", "cpu_thermal"};
const std::set<std::string> kGpuHwmons = {"amdgpu", "radeon", "nouveau"};

// Gives the path, not the contents, and an empty string when the file is absent, the form
// HwFan::hasMax tests for.
std::string attr(const std::string& dir, const std::string& name) {
    std::string p = dir + "/" + name;
    return SysRoot::exists(p) ? p : "";
}

// /etc/pelorin/fans.conf: "fan<i> <maximum rpm>" lines for fans that report no
// maximum ('#' comments). Trusted only when no one but its owner (root, or the
// reading user) can change it.
std::vector<std::optional<double>> readFansConf() {
    std::vector<std::optional<double>> out(kMaxFans);
    struct stat st;
    const std::string path = SysRoot::path("/etc/pelorin/fans.conf");
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 022) != 0 ||
        (st.st_uid != 0 && st.st_uid != ::geteuid()))
        return out;
    auto text = SysRoot::readFile("/etc/pelorin/fans.conf", 64 * 1024);
    if (!text) return out;
    std::istringstream lines(*text);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string name, value;
        if (!(fields >> name >> value) || name.rfind("fan", 0) != 0) continue;
        int index = -1;
        auto [p1, e1] = std::from_chars(name.data() + 3, name.data() + name.size(), index);
        double rpm = 0;
        auto [p2, e2] = std::from_chars(value.data(), value.data() + value.size(), rpm);
        // Both numbers must parse to their last character, so "3000rpm" is skipped, as is fan10,
        // since indexes run from 0 to 9. The negated range also rejects NaN, which from_chars can
        // parse.
        if (e1 != std::errc() || p1 != name.data() + name.size() || e2 != std::errc() ||
            p2 != value.data() + value.size() || index < 0 || size_t(index) >= kMaxFans || !(rpm > 0 && rpm < 100000))
            continue;
        out[size_t(index)] = rpm;
    }
    return out;
}

void scanBattery(HwInventory& inv) {
    for (const std::string& name : SysRoot::listDir("/sys/class/power_supply")) {
        const std::string dir = "/sys/class/power_supply/" + name;
        if (SysRoot::readLine(dir + "/type").value_or("") != "Battery") continue;
        // Temperature and charge control each come from the first battery offering them, so they
        // may belong to different supplies.
        if (!inv.battery && SysRoot::exists(dir + "/temp")) inv.battery = HwTemperature{dir + "/temp", 0.1};
        if (inv.charge) continue;
        const std::string behaviour = SysRoot::readLine(dir + "/charge_behaviour").value_or("");
        // The file lists the available choices, selected or not, so finding the word means that
        // the battery supports it. It is preferred over a threshold on the same supply.
        if (behaviour.find("inhibit-charge") != std::string::npos) {
            inv.charge = HwCharge{HwCharge::Kind::behaviour, dir, ""};
        } else if (SysRoot::exists(dir + "/charge_control_end_threshold")) {
            const std::string real = hwsys::realPath(dir).value_or(dir);
            inv.charge = HwCharge{HwCharge::Kind::threshold, dir, "threshold" + hwsys::fileNameOf(real)};
        }
    }
}

}  // namespace

std::vector<int> channels(const std::string& dir, const std::string& prefix) {
    std::vector<int> out;
    for (const std::string& name : SysRoot::listDir(dir)) {
        // At least one character must lie between prefix and suffix: "temp_input" is exactly 4 + 6
        // long and is dropped, while "temp12_input" yields 12.
        if (name.rfind(prefix, 0) != 0 || name.size() <= prefix.size() + 6) continue;
        if (name.compare(name.size() - 6, 6, "_input") != 0) continue;
        int n = 0;
        const char* b = name.data() + prefix.size();
        const char* e = name.data() + name.size() - 6;
        auto [p, ec] = std::from_chars(b, e, n);
        if (ec == std::errc() && p == e) out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::string> sortedHwmons() {
    std::vector<std::pair<std::string, std::string>> found;
    for (const std::string& name : SysRoot::listDir("/sys/class/hwmon")) {
        const std::string dir = "/sys/class/hwmon/" + name;
        // hwmonN numbers can change between boots, so the device's real path is the key, or else
        // the hwmon folder's own. The name after the newline orders several hwmons on one device.
        std::string key = hwsys::realPath(dir + "/device").value_or(hwsys::realPath(dir).value_or(dir));
        found.emplace_back(key + "\n" + name, dir);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> out;
    for (auto& f : found) out.push_back(std::move(f.second));
    return out;
}

// "[auto] manual" gives "auto", and a lone "auto" gives itself; two words without brackets give an
// empty string, as the selection is unknown.
std::string selectedChoice(const std::string& text) {
    auto open = text.find('[');
    auto close = text.find(']', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos) return text.substr(open + 1, close - open - 1);
    std::istringstream words(text);
    std::string first, second;
    words >> first >> second;
    return second.empty() ? first : "";
}

HwInventory scanHardware() {
    HwInventory inv;
    const auto conf = readFansConf();
    for (const std::string& dir : sortedHwmons()) {
        const std::string name = SysRoot::readLine(dir + "/name").value_or("");
        const bool cpu = kCpuHwmons.count(name) > 0, gpu = kGpuHwmons.count(name) > 0;
        if (cpu || gpu)
            for (int n : channels(dir, "temp"))
                (cpu ? inv.cpu : inv.gpu).push_back({dir + "/temp" + std::to_string(n) + "_input", 0.001});
        for (int n : channels(dir, "fan")) {
            if (inv.fans.size() >= kMaxFans) break;
            const std::string fan = "fan" + std::to_string(n), pwm = "pwm" + std::to_string(n);
            HwFan f;
            f.input = dir + "/" + fan + "_input";
            f.min = attr(dir, fan + "_min");
            f.max = attr(dir, fan + "_max");
            f.target = attr(dir, fan + "_target");
            f.pwm = attr(dir, pwm);
            f.enable = attr(dir, pwm + "_enable");
            // The index is the fan's place across all devices, counted from 0, not its channel
            // number: if the first device has fan1 and fan2, the next device's fan1 takes the
            // "fan2" line. The break above keeps the index below kMaxFans.
            if (f.max.empty()) f.confMax = conf[inv.fans.size()];
            inv.fans.push_back(std::move(f));
        }
    }
    scanBattery(inv);
    return inv;
}

}  // namespace smcdev

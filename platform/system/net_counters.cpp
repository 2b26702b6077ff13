#include "platform/system/net_counters.h"

#include "platform/system/proc_stats.h"
#include "platform/system/sysroot.h"
#include "platform/runtime/text_lines.h"

std::optional<std::vector<InterfaceCounters>> interfaceCounters() {
    auto text = SysRoot::readFile("/proc/net/dev");
    if (!text) return std::nullopt;
    std::vector<InterfaceCounters> out;
    for (std::string_view line : TextLines(*text)) {
        // "  eth0: rxBytes rxPackets ... (8 receive fields) txBytes ..."; the two
        // header lines have no colon before their fields.
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        auto nameFields = splitFields(line.substr(0, colon));
        auto f = splitFields(line.substr(colon + 1));
        if (nameFields.size() != 1 || f.size() < 9) continue;
        InterfaceCounters c;
        c.name = std::string(nameFields[0]);
        if (!isPlainName(c.name)) continue;
        auto in = parseU64(f[0]);
        auto outBytes = parseU64(f[8]);
        if (!in || !outBytes) continue;
        c.inputBytes = *in;
        c.outputBytes = *outBytes;
        const std::string dir = "/sys/class/net/" + c.name;
        c.up = (SysRoot::readInt(dir + "/flags", 16).value_or(0) & 0x1) != 0;
        c.running = SysRoot::readInt(dir + "/carrier").value_or(0) == 1;
        c.physical = SysRoot::exists(dir + "/device");
        c.wireless = SysRoot::exists(dir + "/wireless") || SysRoot::exists(dir + "/phy80211");
        out.push_back(std::move(c));
    }
    return out;
}

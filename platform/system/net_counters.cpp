/*
 * Turns the kernel's interface list into one counter record per interface, adding link state and
 * hardware facts from sysfs. Each read walks the list text, looks the name up in known_, and
 * creates an entry with its sysfs probes only for a name not held there. Entries are stamped with
 * the number of the current pass, and those left unstamped are dropped at the end.
 */
#include "platform/system/net_counters.h"


#include "platform/system/proc_stats.h"
#include "platform/system/sysroot.h"
#include "platform/runtime/text_lines.h"

InterfaceCounterSource::Known::Known(const std::string& name)
    : physical(SysRoot::exists("/sys/class/net/" + name + "/device")),
      wireless(SysRoot::exists("/sys/class/net/" + name + "/wireless") ||
               SysRoot::exists("/sys/class/net/" + name + "/phy80211")),
      flags("/sys/class/net/" + name + "/flags", 256),
      carrier("/sys/class/net/" + name + "/carrier", 256) {}

bool InterfaceCounterSource::read(std::vector<InterfaceCounters>& out) {
    out.clear();
    auto text = list_.read();
    if (!text) return false;
    ++pass_;
    for (std::string_view line : TextLines(*text)) {
        // "  eth0: rxBytes rxPackets ... (8 receive fields) txBytes ..."; the two
        // header lines have no colon before their fields.
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        FieldReader nameFields(line.substr(0, colon));
        const std::string_view name = nameFields.next();
        if (name.empty() || !nameFields.next().empty() || !isPlainName(name)) continue;
        FieldReader f(line.substr(colon + 1));
        auto in = parseU64(f.next());
        // The first field was received bytes; skipping the other seven receive fields leaves sent
        // bytes next.
        f.skip(7);
        auto outBytes = parseU64(f.next());
        if (!in || !outBytes) continue;

        auto it = known_.find(name);
        if (it == known_.end()) it = known_.try_emplace(std::string(name), std::string(name)).first;
        Known* known = &it->second;
        known->pass = pass_;
        InterfaceCounters c{name, *in, *outBytes, false, false, known->physical, known->wireless};
        if (known->physical) {
            auto flags = readInteger(known->flags, 16);
            // Unreadable flags are the sign that the sysfs node has gone. The entry is rebuilt in
            // place under the same key, and flags are tried once more only if the new probe still
            // finds hardware.
            if (!flags) {
                // The interface went away and may be back as something else: look again.
                it->second = Known(it->first);
                known = &it->second;
                known->pass = pass_;
                c.physical = known->physical;
                c.wireless = known->wireless;
                flags = known->physical ? readInteger(known->flags, 16) : std::nullopt;
            }
            // Bit 0 is IFF_UP, so flags of 0x1003 mean up and 0x1002 mean down.
            c.up = (flags.value_or(0) & 0x1) != 0;
            c.running = known->physical && readInteger(known->carrier, 10).value_or(0) == 1;
        }
        out.push_back(c);
    }
    // Dropping names that this pass did not list closes their descriptors and makes a returning
    // name get probed again.
    std::erase_if(known_, [&](const auto& entry) { return entry.second.pass != pass_; });
    return true;
}

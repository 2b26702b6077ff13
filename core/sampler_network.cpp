#include "core/sampler_network.h"

#include <algorithm>
#include <vector>

#include "core/sampler_readers.h"
#include "platform/system/net_counters.h"

void NetworkReader::read(Snapshot& s) {
    auto interfaces = interfaceCounters();
    if (!interfaces || interfaces->empty()) return;

    // Only wired and wireless hardware counts; the first wireless interface is
    // the one whose activity means "Wi-Fi".
    std::optional<std::string> wifi;
    std::vector<std::string> active;
    for (const auto& i : *interfaces) {
        if (!i.physical) continue;
        if (i.wireless && !wifi) wifi = i.name;
        if (auto last = lastIfBytes.find(i.name); last != lastIfBytes.end()) {
            netDownTotal += counterDelta(i.inputBytes, last->second.first);
            netUpTotal += counterDelta(i.outputBytes, last->second.second);
        }
        lastIfBytes[i.name] = {i.inputBytes, i.outputBytes};
        if (i.up && i.running && i.inputBytes != 0) active.push_back(i.name);
    }

    const double now = clock_.uptime();
    if (prevNet && now > prevNet->time) {
        s.netDown = double(netDownTotal - prevNet->down) / (now - prevNet->time);
        s.netUp = double(netUpTotal - prevNet->up) / (now - prevNet->time);
    }
    prevNet = Totals{netDownTotal, netUpTotal, now};

    if (wifi && std::find(active.begin(), active.end(), *wifi) != active.end())
        s.netName = QStringLiteral("Wi-Fi");
    else if (!active.empty())
        s.netName = QStringLiteral("Ethernet");
}

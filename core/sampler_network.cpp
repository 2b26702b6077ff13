/*
 * Adds each physical interface's byte growth to running totals, then divides the growth of the
 * totals by the uptime since the last read. Because only differences are added, an interface that
 * disappears does not pull the totals down.
 */
#include "core/sampler_network.h"

#include "core/sampler_readers.h"

void NetworkReader::read(Snapshot& s) {
    if (!source_.read(interfaces_) || interfaces_.empty()) return;

    // Only wired and wireless hardware counts; the first wireless interface is
    // the one whose activity means "Wi-Fi".
    bool wifiSeen = false, wifiActive = false, anyActive = false;
    for (const auto& i : interfaces_) {
        if (!i.physical) continue;
        // An interface that has received nothing yet does not count as active.
        const bool active = i.up && i.running && i.inputBytes != 0;
        if (i.wireless && !wifiSeen) {
            wifiSeen = true;
            wifiActive = active;
        }
        anyActive = anyActive || active;
        if (auto last = lastIfBytes.find(i.name); last != lastIfBytes.end()) {
            netDownTotal += counterDelta(i.inputBytes, last->second.first);
            netUpTotal += counterDelta(i.outputBytes, last->second.second);
            last->second = {i.inputBytes, i.outputBytes};
        } else {
            // A new interface only sets its baseline; the bytes it counted earlier would otherwise
            // appear as a burst.
            lastIfBytes.emplace(std::string(i.name), std::pair{i.inputBytes, i.outputBytes});
        }
    }

    const double now = clock_.uptime();
    // The first read has no predecessor and gives no rate; 3000 new bytes over 2 s give 1500.
    if (prevNet && now > prevNet->time) {
        s.netDown = double(netDownTotal - prevNet->down) / (now - prevNet->time);
        s.netUp = double(netUpTotal - prevNet->up) / (now - prevNet->time);
    }
    prevNet = Totals{netDownTotal, netUpTotal, now};

    // Wi-Fi takes precedence when a wired interface is active too.
    if (wifiActive)
        s.netName = QStringLiteral("Wi-Fi");
    else if (anyActive)
        s.netName = QStringLiteral("Ethernet");
}

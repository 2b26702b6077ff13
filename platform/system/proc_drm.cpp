/*
 * Adds up GPU engine time per process from the fdinfo text of its open DRM descriptors. For each
 * pid, GpuTimes::read takes over the state of the previous tick, relists the descriptors when due,
 * parses each one's fdinfo and adds the time above that descriptor's baseline. The state is
 * rebuilt into a new map on every call, so a pid absent from one call starts as new in the next.
 * Clients are counted once per call, which makes the order of the pids decide who is charged.
 */
#include "platform/system/proc_drm.h"

#include <algorithm>
#include <charconv>
#include <set>

#include "platform/system/proc_info.h"
#include "platform/system/sysroot.h"
#include "platform/runtime/text_lines.h"

namespace ProcDrm {

namespace {

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

}  // namespace

std::optional<ClientUsage> parseFdinfo(std::string_view text) {
    ClientUsage usage;
    std::string device, clientId;
    bool isDrm = false;
    for (std::string_view line : TextLines(text)) {
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        std::string_view key = line.substr(0, colon);
        std::string_view value = trim(line.substr(colon + 1));
        if (!key.starts_with("drm-")) continue;
        isDrm = true;
        if (key == "drm-client-id") {
            clientId = value;
        } else if (key == "drm-pdev") {
            device = value;
        } else if (key == "drm-driver" && device.empty()) {
            // The driver name stands in only until a PCI address is seen; drm-pdev overwrites it
            // whichever line comes first.
            device = value;
        } else if (key.starts_with("drm-engine-") && !key.starts_with("drm-engine-capacity-")) {
            // Only nanosecond figures; cycle counters of other drivers are not time.
            if (!value.ends_with(" ns")) continue;
            std::string_view num = trim(value.substr(0, value.size() - 3));
            uint64_t ns = 0;
            auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), ns);
            // A figure that is malformed or too large for 64 bits is left out, and the other
            // engines still count.
            if (ec == std::errc() && end == num.data() + num.size()) usage.engineNs += ns;
        }
    }
    if (!isDrm) return std::nullopt;
    if (!clientId.empty()) usage.clientKey = device + "#" + clientId;
    return usage;
}

namespace {

bool hasDrmDevices() { return SysRoot::exists("/dev/dri"); }

std::string procDir(int32_t pid) { return "/proc/" + std::to_string(pid); }

}  // namespace

std::map<int32_t, uint64_t> gpuTimeByPid() {
    if (!hasDrmDevices()) return {};
    // A fresh GpuTimes knows no pid, so every descriptor starts at baseline 0 and the result is
    // the full accumulated time.
    return GpuTimes().read(Proc::listPids());
}

void GpuTimes::list(int32_t pid, Process& process, bool known) {
    const std::string base = procDir(pid);
    std::vector<DrmFd> fds;
    for (auto& fd : SysRoot::listDir(base + "/fd")) {
        // Only descriptors of DRM device nodes; reading every fdinfo would cost far more.
        auto target = SysRoot::readLink(base + "/fd/" + fd);
        if (!target || !target->starts_with("/dev/dri/")) continue;
        // A descriptor already held keeps its baseline and client key; starting it anew would drop
        // the time counted so far.
        auto old = std::find_if(process.fds.begin(), process.fds.end(), [&](const DrmFd& f) { return f.name == fd; });
        if (old != process.fds.end()) {
            fds.push_back(std::move(*old));
        } else {
            // On a process listed before, the client's earlier time was never seen: it starts at zero.
            DrmFd found;
            found.name = std::move(fd);
            found.fromStart = !known;
            fds.push_back(std::move(found));
        }
    }
    process.fds = std::move(fds);
}

std::map<int32_t, uint64_t> GpuTimes::read(const std::vector<int32_t>& pids) {
    std::map<int32_t, uint64_t> out;
    if (!hasDrmDevices()) {
        processes_.clear();
        return out;
    }
    ++tick_;
    std::map<int32_t, Process> live;
    std::set<std::string> seen;
    for (int32_t pid : pids) {
        auto old = processes_.find(pid);
        const bool known = old != processes_.end();
        Process process = known ? std::move(old->second) : Process{};
        // A spread schedule: a few pids are listed each tick, not all of them at once.
        if (!known || (tick_ + static_cast<uint32_t>(pid)) % kRelistTicks == 0) list(pid, process, known);
        const std::string base = procDir(pid) + "/fdinfo/";
        for (auto& fd : process.fds) {
            auto text = SysRoot::readFile(base + fd.name, 64 << 10);
            if (!text) continue;
            auto usage = parseFdinfo(*text);
            if (!usage) continue;
            // The baseline is set at the first read, on a change of client, or when the counter
            // fell below it, which would make the unsigned subtraction wrap. A descriptor found
            // late at 500 ns gets baseline 500 and adds 0; at 800 ns it adds 300.
            if (!fd.read || usage->clientKey != fd.clientKey || usage->engineNs < fd.baseline) {
                fd.baseline = !fd.read && fd.fromStart ? 0 : usage->engineNs;
                fd.clientKey = usage->clientKey;
                fd.read = true;
            }
            // This comes after the baseline update, so a duplicate descriptor stays current and
            // can take over if the first one closes. Clients without a key cannot be told apart
            // and are all added.
            if (!usage->clientKey.empty() && !seen.insert(usage->clientKey).second) continue;
            out[pid] += usage->engineNs - fd.baseline;
        }
        live.emplace(pid, std::move(process));
    }
    processes_ = std::move(live);
    return out;
}

}  // namespace ProcDrm

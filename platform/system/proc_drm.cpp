#include "platform/system/proc_drm.h"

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
            device = value;
        } else if (key.starts_with("drm-engine-") && !key.starts_with("drm-engine-capacity-")) {
            // Only nanosecond figures; cycle counters of other drivers are not time.
            if (!value.ends_with(" ns")) continue;
            std::string_view num = trim(value.substr(0, value.size() - 3));
            uint64_t ns = 0;
            auto [end, ec] = std::from_chars(num.data(), num.data() + num.size(), ns);
            if (ec == std::errc() && end == num.data() + num.size()) usage.engineNs += ns;
        }
    }
    if (!isDrm) return std::nullopt;
    if (!clientId.empty()) usage.clientKey = device + "#" + clientId;
    return usage;
}

std::map<int32_t, uint64_t> gpuTimeByPid() {
    std::map<int32_t, uint64_t> out;
    std::set<std::string> seen;
    for (int32_t pid : Proc::listPids()) {
        const std::string base = "/proc/" + std::to_string(pid);
        for (const auto& fd : SysRoot::listDir(base + "/fd")) {
            // Only descriptors of DRM device nodes; reading every fdinfo would cost far more.
            auto target = SysRoot::readLink(base + "/fd/" + fd);
            if (!target || !target->starts_with("/dev/dri/")) continue;
            auto text = SysRoot::readFile(base + "/fdinfo/" + fd, 64 << 10);
            if (!text) continue;
            auto usage = parseFdinfo(*text);
            if (!usage) continue;
            if (!usage->clientKey.empty() && !seen.insert(usage->clientKey).second) continue;
            out[pid] += usage->engineNs;
        }
    }
    return out;
}

}  // namespace ProcDrm

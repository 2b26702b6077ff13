#pragma once
// GPU time per process from the DRM fdinfo files in /proc (read through SysRoot).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace ProcDrm {

// One open DRM file: the client it belongs to and the busy time of all its engines.
struct ClientUsage {
    std::string clientKey;  // device + "drm-client-id"; empty when the driver gives no id
    uint64_t engineNs = 0;  // sum of the "drm-engine-<name>: <n> ns" lines
};

// None when the text is not a DRM client's fdinfo.
std::optional<ClientUsage> parseFdinfo(std::string_view text);

// Accumulated GPU nanoseconds per process over every DRM client it holds open.
// A client shared by several descriptors or processes (dup, fork) counts once,
// for the first process that shows it (in ascending pid order).
std::map<int32_t, uint64_t> gpuTimeByPid();

}  // namespace ProcDrm

#pragma once
// GPU time per process from the DRM fdinfo files in /proc (read through SysRoot).
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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
// None without any DRM device node (no /dev/dri), without walking /proc.
std::map<int32_t, uint64_t> gpuTimeByPid();

// The same figures read again every tick for `pids` (ascending). Listing every
// fd of every process and resolving each link costs far more than the few DRM
// fdinfo reads, so each process's DRM descriptors are remembered: its fd folder
// is listed when the pid is new and then every kRelistTicks ticks (spread over
// pids), and pids that are gone are forgotten. A client found later on a known
// process counts from the tick it was found, so the time it ran before shows no
// false burst in one tick.
class GpuTimes {
public:
    static constexpr uint32_t kRelistTicks = 5;

    std::map<int32_t, uint64_t> read(const std::vector<int32_t>& pids);

private:
    struct DrmFd {
        std::string name;
        bool fromStart = false;  // found at the process's first listing: all its time counts
        bool read = false;
        std::string clientKey;   // of the last read; another one means the fd was reopened
        uint64_t baseline = 0;   // engine time not counted
    };
    struct Process {
        std::vector<DrmFd> fds;
    };
    void list(int32_t pid, Process& process, bool known);

    std::map<int32_t, Process> processes_;
    uint64_t tick_ = 0;
};

}  // namespace ProcDrm

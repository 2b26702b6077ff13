#pragma once
// Per-process facts and the machine's CPU tick counters from /proc (through SysRoot,
// so tests read fixture trees). A process that ends while it is read just gives none.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Proc {

// The fields of /proc/<pid>/stat that we use. Times are in clock ticks.
struct Stat {
    int32_t pid = 0;
    std::string comm;  // raw bytes between the first '(' and the last ')'
    char state = '?';
    int32_t ppid = 0;
    uint64_t utime = 0;
    uint64_t stime = 0;
    uint64_t startTime = 0;  // since boot; tells a reused pid from the process that had it
};

// The name may hold ')' and blanks, so the fields are read after the last ')'.
std::optional<Stat> parseStat(std::string_view text);
std::optional<Stat> readStat(int32_t pid);

// Numeric entries of /proc, ascending.
std::vector<int32_t> listPids();

// The aggregate "cpu" line of /proc/stat, in clock ticks.
struct CpuTicks {
    uint64_t user = 0, nice = 0, system = 0, idle = 0, iowait = 0, irq = 0, softirq = 0, steal = 0;
};
std::optional<CpuTicks> parseCpuTicks(std::string_view procStat);
std::optional<CpuTicks> readCpuTicks();

// Nanoseconds per clock tick (USER_HZ).
double nanosecondsPerTick();

// CPUs this process may run on (at least 1).
int activeCpuCount();

// Short process name from /proc/<pid>/comm (raw bytes, may be empty).
std::optional<std::string> readComm(int32_t pid);

// Target of /proc/<pid>/exe without a trailing " (deleted)".
std::optional<std::string> exePath(int32_t pid);

// Paths of /proc/<pid>/cgroup, one per hierarchy ("/user.slice/...").
std::vector<std::string> cgroupPaths(int32_t pid);

// Real user id from /proc/<pid>/status.
std::optional<uint32_t> ownerUid(int32_t pid);

}  // namespace Proc

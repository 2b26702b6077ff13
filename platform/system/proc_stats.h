#pragma once
// Host statistics from /proc: per-core tick counters, memory counts and the
// memory-pressure level, in the shapes the sampler's readers expect.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/kept_file.h"

// One processor's tick counters since boot.
struct CpuTicks {
    uint64_t user = 0;  // user (guest time is already inside it)
    uint64_t sys = 0;   // system + irq + softirq
    uint64_t idle = 0;  // idle + iowait
    uint64_t nice = 0;
    bool operator==(const CpuTicks&) const = default;
};

// The "cpuN" lines of /proc/stat (read through `procStat`) into `cores`, in the
// kernel's processor order; false when the file cannot be read or has no such
// line. Steal time is left out. `cores` keeps its storage between calls.
bool readCpuTicks(KeptFile& procStat, std::vector<CpuTicks>& cores);

// Page counts of the virtual-memory statistics, in pages of `pageSize` bytes.
struct VmStatistics {
    uint64_t internalPageCount = 0;    // anonymous memory (the LRU anon lists)
    uint64_t purgeableCount = 0;       // none on Linux: the kernel keeps no such count
    uint64_t wireCount = 0;            // unevictable + unreclaimable slab + kernel stacks + page tables
    uint64_t compressorPageCount = 0;  // zswap pool + zram memory in use
};

// /proc/meminfo, values in bytes; a missing line is absent.
struct MemInfo {
    std::optional<uint64_t> memTotal;
    std::optional<uint64_t> swapTotal, swapFree;
    std::optional<uint64_t> activeAnon, inactiveAnon;
    std::optional<uint64_t> unevictable, sUnreclaim, kernelStack, pageTables;
    std::optional<uint64_t> zswap;
};
// Through `meminfo`, a kept /proc/meminfo.
std::optional<MemInfo> readMemInfo(KeptFile& meminfo);

// Physical memory in bytes.
std::optional<uint64_t> physicalMemory(const MemInfo& info);
// None unless every line the page counts need is there. `zramBytes`: memory held
// by zram devices (ZramUsage).
std::optional<VmStatistics> vmStatistics(const MemInfo& info, uint64_t pageSize, uint64_t zramBytes);
// Swap in use in bytes.
std::optional<uint64_t> swapUsed(const MemInfo& info);

// Memory held by zram devices. /sys/block is listed on the first call and again
// only after `blockListGeneration` moved (the block devices changed); the
// devices' mm_stat files stay open in between.
class ZramUsage {
public:
    explicit ZramUsage(const uint64_t* blockListGeneration = nullptr) : generation_(blockListGeneration) {}
    // Bytes; 0 when there are no zram devices.
    uint64_t bytes();

private:
    const uint64_t* generation_;
    std::optional<uint64_t> listed_;
    std::vector<KeptFile> stats_;
};

// The memory-pressure level from /proc/pressure/memory (read through
// `pressure`): 1 normal, 2 warning (tasks stalled on memory >= 10% of the last
// 10 s), 4 critical (all tasks stalled >= 10%); none without pressure information.
std::optional<int> memoryPressureLevel(KeptFile& pressure);

// Bytes per memory page, from the kernel.
std::optional<uint64_t> hostPageSize();

// Parsing helpers shared by the /proc and /sys readers.
std::vector<std::string_view> splitFields(std::string_view line);
// The blank-separated fields of a line one at a time, without allocating.
class FieldReader {
public:
    explicit FieldReader(std::string_view line) : rest_(line) {}
    // The next field; empty after the last.
    std::string_view next();
    // Skips `n` fields; false when the line ends first.
    bool skip(size_t n);

private:
    std::string_view rest_;
};
std::optional<uint64_t> parseU64(std::string_view text);
std::optional<double> parseDouble(std::string_view text);
// A single path component the kernel gave us (not empty, no '/', not "." or "..").
bool isPlainName(std::string_view name);

// The first line of a kept file as SysRoot::readInt reads an integer file.
std::optional<int64_t> readInteger(KeptFile& file, int base = 10);

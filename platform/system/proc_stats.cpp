#include "platform/system/proc_stats.h"

#include <unistd.h>

#include <charconv>

#include "platform/system/sysroot.h"
#include "platform/runtime/text_lines.h"

std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<uint64_t> parseU64(std::string_view text) {
    uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<double> parseDouble(std::string_view text) {
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

bool isPlainName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

namespace {

template <class F>
void forEachLine(std::string_view text, F&& f) {
    for (std::string_view line : TextLines(text)) f(line);
}

}  // namespace

std::optional<std::vector<CpuTicks>> readCpuTicks() {
    auto text = SysRoot::readFile("/proc/stat");
    if (!text) return std::nullopt;
    std::vector<CpuTicks> cores;
    bool malformed = false;
    forEachLine(*text, [&](std::string_view line) {
        // "cpuN user nice system idle iowait irq softirq steal guest guest_nice"
        if (line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') return;
        auto f = splitFields(line);
        uint64_t v[7];
        for (size_t i = 0; i < 7; ++i) {
            auto n = i + 1 < f.size() ? parseU64(f[i + 1]) : std::nullopt;
            // Kernels before 2.6 lacked iowait, irq and softirq.
            if (!n && i < 4) {
                malformed = true;
                return;
            }
            v[i] = n.value_or(0);
        }
        cores.push_back(CpuTicks{v[0], v[2] + v[5] + v[6], v[3] + v[4], v[1]});
    });
    if (malformed || cores.empty()) return std::nullopt;
    return cores;
}

std::optional<MemInfo> readMemInfo() {
    auto text = SysRoot::readFile("/proc/meminfo");
    if (!text) return std::nullopt;
    MemInfo info;
    const std::pair<std::string_view, std::optional<uint64_t> MemInfo::*> keys[] = {
        {"MemTotal", &MemInfo::memTotal},         {"SwapTotal", &MemInfo::swapTotal},
        {"SwapFree", &MemInfo::swapFree},         {"Active(anon)", &MemInfo::activeAnon},
        {"Inactive(anon)", &MemInfo::inactiveAnon}, {"Unevictable", &MemInfo::unevictable},
        {"SUnreclaim", &MemInfo::sUnreclaim},     {"KernelStack", &MemInfo::kernelStack},
        {"PageTables", &MemInfo::pageTables},     {"Zswap", &MemInfo::zswap},
    };
    forEachLine(*text, [&](std::string_view line) {
        // "Name:   12345 kB"
        size_t colon = line.find(':');
        if (colon == std::string_view::npos) return;
        std::string_view name = line.substr(0, colon);
        auto f = splitFields(line.substr(colon + 1));
        if (f.empty() || f.size() > 2 || (f.size() == 2 && f[1] != "kB")) return;
        auto n = parseU64(f[0]);
        if (!n || *n > UINT64_MAX / 1024) return;
        for (const auto& [key, member] : keys)
            if (name == key) info.*member = f.size() == 2 ? *n * 1024 : *n;
    });
    return info;
}

std::optional<uint64_t> physicalMemory(const MemInfo& info) { return info.memTotal; }

std::optional<VmStatistics> vmStatistics(const MemInfo& info, uint64_t pageSize) {
    if (pageSize == 0 || !info.activeAnon || !info.inactiveAnon || !info.unevictable || !info.sUnreclaim ||
        !info.kernelStack || !info.pageTables)
        return std::nullopt;
    VmStatistics vm;
    vm.internalPageCount = (*info.activeAnon + *info.inactiveAnon) / pageSize;
    vm.wireCount = (*info.unevictable + *info.sUnreclaim + *info.kernelStack + *info.pageTables) / pageSize;
    vm.compressorPageCount = (info.zswap.value_or(0) + zramMemoryUsed()) / pageSize;
    return vm;
}

std::optional<uint64_t> swapUsed(const MemInfo& info) {
    if (!info.swapTotal || !info.swapFree) return std::nullopt;
    return *info.swapTotal >= *info.swapFree ? *info.swapTotal - *info.swapFree : 0;
}

uint64_t zramMemoryUsed() {
    uint64_t total = 0;
    for (const auto& name : SysRoot::listDir("/sys/block")) {
        if (name.rfind("zram", 0) != 0) continue;
        // mm_stat: orig_data_size compr_data_size mem_used_total ...
        auto line = SysRoot::readLine("/sys/block/" + name + "/mm_stat");
        if (!line) continue;
        auto f = splitFields(*line);
        if (f.size() < 3) continue;
        total += parseU64(f[2]).value_or(0);
    }
    return total;
}

std::optional<int> memoryPressureLevel() {
    auto text = SysRoot::readFile("/proc/pressure/memory");
    if (!text) return std::nullopt;
    std::optional<double> some, full;
    forEachLine(*text, [&](std::string_view line) {
        auto f = splitFields(line);
        if (f.size() < 2 || f[1].substr(0, 6) != "avg10=") return;
        auto v = parseDouble(f[1].substr(6));
        if (f[0] == "some") some = v;
        if (f[0] == "full") full = v;
    });
    if (!some) return std::nullopt;
    if (full.value_or(0) >= 10) return 4;
    if (*some >= 10) return 2;
    return 1;
}

std::optional<uint64_t> hostPageSize() {
    long n = ::sysconf(_SC_PAGESIZE);
    if (n <= 0) return std::nullopt;
    return static_cast<uint64_t>(n);
}

/*
 * Turns the text of /proc and /sys files into per-core ticks, memory counts, zram usage and a
 * pressure level. A reader such as readMemInfo takes the text from a KeptFile, walks its lines
 * with forEachLine, cuts them into fields with FieldReader and converts them with parseU64, which
 * refuses partial matches. readMemInfo has to run before vmStatistics and swapUsed, which only
 * compute on its result; ZramUsage::bytes supplies the zram figure that vmStatistics adds.
 */
#include "platform/system/proc_stats.h"

#include <unistd.h>

#include <charconv>

#include "platform/system/sysroot.h"
#include "platform/runtime/text_lines.h"

// The views point into `line`, so they hold only as long as its text does.
std::vector<std::string_view> splitFields(std::string_view line) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        // Trailing blanks bring `i` to the end with nothing read, which must not become an empty
        // field.
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<uint64_t> parseU64(std::string_view text) {
    uint64_t v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // The whole text has to be the number: "12kB", "+5", an empty text and a value over 64 bits
    // all give none.
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::optional<double> parseDouble(std::string_view text) {
    double v = 0;
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || ptr != text.data() + text.size() || text.empty()) return std::nullopt;
    return v;
}

std::string_view FieldReader::next() {
    size_t i = 0;
    while (i < rest_.size() && (rest_[i] == ' ' || rest_[i] == '\t')) ++i;
    size_t end = i;
    while (end < rest_.size() && rest_[end] != ' ' && rest_[end] != '\t') ++end;
    std::string_view field = rest_.substr(i, end - i);
    // The separator after the field stays in rest_ for the next call to skip. Once rest_ is used
    // up, further calls return an empty field, which callers take as the end mark.
    rest_.remove_prefix(end);
    return field;
}

bool FieldReader::skip(size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (next().empty()) return false;
    return true;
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

bool readCpuTicks(KeptFile& procStat, std::vector<CpuTicks>& cores) {
    cores.clear();
    auto text = procStat.read();
    if (!text) return false;
    bool malformed = false;
    // The aggregate "cpu" line has a blank at index 3, so the digit test drops it. Only the order
    // of the lines is kept, not N: with cpu1 absent, cpu2 lands at index 1.
    forEachLine(*text, [&](std::string_view line) {
        // "cpuN user nice system idle iowait irq softirq steal guest guest_nice"
        if (malformed || line.size() < 4 || line.substr(0, 3) != "cpu" || line[3] < '0' || line[3] > '9') return;
        FieldReader f(line);
        f.next();
        uint64_t v[7];
        for (size_t i = 0; i < 7; ++i) {
            auto n = parseU64(f.next());
            // Kernels before 2.6 lacked iowait, irq and softirq.
            if (!n && i < 4) {
                // One bad core voids the whole list, since leaving it out would shift the index of
                // the cores after it.
                malformed = true;
                return;
            }
            v[i] = n.value_or(0);
        }
        // "cpu0 100 5 30 800 20 1 2" gives user 100, sys 30+1+2 = 33, idle 800+20 = 820 and nice
        // 5.
        cores.push_back(CpuTicks{v[0], v[2] + v[5] + v[6], v[3] + v[4], v[1]});
    });
    if (malformed) cores.clear();
    return !cores.empty();
}

std::optional<MemInfo> readMemInfo(KeptFile& meminfo) {
    auto text = meminfo.read();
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
        FieldReader f(line.substr(colon + 1));
        const std::string_view number = f.next(), unit = f.next();
        if (number.empty() || !f.next().empty() || (!unit.empty() && unit != "kB")) return;
        auto n = parseU64(number);
        // Checked before the multiplication below, which would otherwise wrap: "16384 kB" becomes
        // 16777216 bytes.
        if (!n || *n > UINT64_MAX / 1024) return;
        for (const auto& [key, member] : keys)
            if (name == key) info.*member = unit.empty() ? *n : *n * 1024;
    });
    return info;
}

std::optional<uint64_t> physicalMemory(const MemInfo& info) { return info.memTotal; }

std::optional<VmStatistics> vmStatistics(const MemInfo& info, uint64_t pageSize, uint64_t zramBytes) {
    if (pageSize == 0 || !info.activeAnon || !info.inactiveAnon || !info.unevictable || !info.sUnreclaim ||
        !info.kernelStack || !info.pageTables)
        return std::nullopt;
    VmStatistics vm;
    // Summed before dividing, so rounding down happens once: 6144 + 6144 bytes are 3 pages of
    // 4096, while dividing each first would give 2.
    vm.internalPageCount = (*info.activeAnon + *info.inactiveAnon) / pageSize;
    vm.wireCount = (*info.unevictable + *info.sUnreclaim + *info.kernelStack + *info.pageTables) / pageSize;
    vm.compressorPageCount = (info.zswap.value_or(0) + zramBytes) / pageSize;
    return vm;
}

std::optional<uint64_t> swapUsed(const MemInfo& info) {
    if (!info.swapTotal || !info.swapFree) return std::nullopt;
    // The values are unsigned, so free above total has to be caught or the difference would wrap
    // to a huge number.
    return *info.swapTotal >= *info.swapFree ? *info.swapTotal - *info.swapFree : 0;
}

uint64_t ZramUsage::bytes() {
    // Without a counter the generation is a constant 0, so the devices are listed on the first
    // call only.
    const uint64_t generation = generation_ ? *generation_ : 0;
    if (listed_ != generation) {
        listed_ = generation;
        stats_.clear();
        for (const auto& name : SysRoot::listDir("/sys/block"))
            if (name.rfind("zram", 0) == 0) stats_.emplace_back("/sys/block/" + name + "/mm_stat", 64 * 1024);
    }
    uint64_t total = 0;
    for (auto& stat : stats_) {
        // mm_stat: orig_data_size compr_data_size mem_used_total ...
        auto line = stat.readLine();
        if (!line) continue;
        FieldReader f(*line);
        // "4096000 1048576 1310720" adds 1310720; a line with fewer than three fields adds
        // nothing.
        if (!f.skip(2)) continue;
        const std::string_view used = f.next();
        if (!used.empty()) total += parseU64(used).value_or(0);
    }
    return total;
}

std::optional<int> memoryPressureLevel(KeptFile& pressure) {
    auto text = pressure.read();
    if (!text) return std::nullopt;
    std::optional<double> some, full;
    forEachLine(*text, [&](std::string_view line) {
        FieldReader f(line);
        const std::string_view kind = f.next(), avg10 = f.next();
        if (avg10.substr(0, 6) != "avg10=") return;
        auto v = parseDouble(avg10.substr(6));
        if (kind == "some") some = v;
        if (kind == "full") full = v;
    });
    if (!some) return std::nullopt;
    // The worse level is tested first: some 25.00 with full 3.50 gives 2, but full 10.00 gives 4
    // whatever `some` is.
    if (full.value_or(0) >= 10) return 4;
    if (*some >= 10) return 2;
    return 1;
}

std::optional<uint64_t> hostPageSize() {
    long n = ::sysconf(_SC_PAGESIZE);
    if (n <= 0) return std::nullopt;
    return static_cast<uint64_t>(n);
}

std::optional<int64_t> readInteger(KeptFile& file, int base) {
    auto line = file.readLine();
    if (!line) return std::nullopt;
    return SysRoot::parseInt(*line, base);
}

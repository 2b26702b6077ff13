/*
 * Reads process and CPU facts from /proc as text and parses them strictly. The parsers for stat
 * and CPU ticks take text alone, while the readers around them fetch it through SysRoot, so
 * parsing can be used without a live /proc. A file that cannot be read or a malformed required
 * field gives an empty result instead of a partly filled one. Readers taking a pid reject zero and
 * negative values before building a path.
 */
#include "platform/system/proc_info.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>

#include "platform/runtime/dispatch.h"
#include "platform/system/sysroot.h"
#include "platform/runtime/text_lines.h"

namespace Proc {

namespace {

// Succeeds only when the whole text is one number that fits T: "12a", an empty string and an
// overflowing value all fail, and so does "-1" for an unsigned T.
template <class T>
bool parseNumber(std::string_view s, T& out) {
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Runs of blanks count as one separator, so no field is empty. The views point into the caller's
// text and must not outlive it.
std::vector<std::string_view> fields(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\n')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != '\n') ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

std::string procPath(int32_t pid, std::string_view leaf) {
    std::string p = "/proc/" + std::to_string(pid);
    p += '/';
    p += leaf;
    return p;
}

}  // namespace

std::optional<Stat> parseStat(std::string_view text) {
    const size_t open = text.find('(');
    // The command name may itself hold spaces and parentheses, so it ends at the last ')'. For "12
    // (a) b) S 1 ..." the name is "a) b" and the state is S.
    const size_t close = text.rfind(')');
    if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
    Stat st;
    std::string_view head = text.substr(0, open);
    while (!head.empty() && head.back() == ' ') head.remove_suffix(1);
    if (!parseNumber(head, st.pid)) return std::nullopt;
    st.comm = std::string(text.substr(open + 1, close - open - 1));
    // After ')': state(3) ppid(4) pgrp session tty tpgid flags minflt cminflt majflt cmajflt utime(14) stime(15)
    // cutime cstime priority nice num_threads itrealvalue starttime(22)
    auto f = fields(text.substr(close + 1));
    // Field n of the line sits at f[n - 3], since the split starts at the state: utime (14) is
    // f[11], stime (15) is f[12] and starttime (22) is f[19].
    if (f.size() < 13 || f[0].size() != 1) return std::nullopt;
    st.state = f[0][0];
    if (!parseNumber(f[1], st.ppid) || !parseNumber(f[11], st.utime) || !parseNumber(f[12], st.stime))
        return std::nullopt;
    // A line too short to hold the start time is still accepted and leaves it at its default; one
    // that holds an unreadable value is rejected.
    if (f.size() > 19 && !parseNumber(f[19], st.startTime)) return std::nullopt;
    return st;
}

std::optional<Stat> readStat(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto text = SysRoot::readFile(procPath(pid, "stat"), 64 << 10);
    if (!text) return std::nullopt;
    return parseStat(*text);
}

std::vector<int32_t> listPids() {
    std::vector<int32_t> pids;
    for (const auto& name : SysRoot::listDir("/proc")) {
        int32_t pid = 0;
        // Requiring a whole number skips entries such as "self" and "meminfo".
        if (parseNumber(std::string_view(name), pid) && pid > 0) pids.push_back(pid);
    }
    // GpuTimes::read expects ascending pids, and directory order does not promise that.
    std::sort(pids.begin(), pids.end());
    return pids;
}

std::optional<CpuTicks> parseCpuTicks(std::string_view procStat) {
    // The first line is the machine-wide "cpu" line.
    std::string_view line = procStat.substr(0, procStat.find('\n'));
    auto f = fields(line);
    // The label must match exactly, so a per-core line such as "cpu0" is refused, and at least
    // four counters must follow it.
    if (f.size() < 5 || f[0] != "cpu") return std::nullopt;
    uint64_t v[8] = {};
    for (size_t i = 0; i < 8; ++i) {
        // Columns that are not there stay 0 from the initialiser.
        if (i + 1 >= f.size()) break;  // older kernels have fewer columns
        if (!parseNumber(f[i + 1], v[i])) return std::nullopt;
    }
    return CpuTicks{v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

std::optional<CpuTicks> readCpuTicks() {
    auto text = SysRoot::readFile("/proc/stat", 1 << 20);
    if (!text) return std::nullopt;
    return parseCpuTicks(*text);
}

double nanosecondsPerTick() {
    // Worked out once per process, on first use. At 100 ticks a second, one tick is 10,000,000 ns.
    static const double ns = [] {
        long hz = sysconf(_SC_CLK_TCK);
        return 1e9 / static_cast<double>(hz > 0 ? hz : 100);
    }();
    return ns;
}

int activeCpuCount() { return std::max(1, affinityCpuCount()); }

std::optional<std::string> readComm(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto text = SysRoot::readFile(procPath(pid, "comm"), 4096);
    if (!text) return std::nullopt;
    if (!text->empty() && text->back() == '\n') text->pop_back();
    return text;
}

std::optional<std::string> exePath(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto target = SysRoot::readLink(procPath(pid, "exe"));
    if (!target || target->empty()) return std::nullopt;
    // The kernel appends this mark to the link target once the running executable has been
    // unlinked; cutting it gives back the path it was started from.
    constexpr std::string_view deleted = " (deleted)";
    if (target->size() > deleted.size() && target->ends_with(deleted)) target->resize(target->size() - deleted.size());
    return target;
}

std::vector<std::string> cgroupPaths(int32_t pid) {
    std::vector<std::string> out;
    if (pid <= 0) return out;
    auto text = SysRoot::readFile(procPath(pid, "cgroup"), 64 << 10);
    if (!text) return out;
    for (std::string_view line : TextLines(*text)) {
        // hierarchy-id:controllers:path; the path may itself hold ':'.
        size_t a = line.find(':');
        // Only the first two colons separate fields: "0::/user.slice/a:b" gives "/user.slice/a:b".
        // A line with fewer than two is skipped.
        size_t b = a == std::string_view::npos ? a : line.find(':', a + 1);
        if (b == std::string_view::npos) continue;
        out.emplace_back(line.substr(b + 1));
    }
    return out;
}

std::optional<uint32_t> ownerUid(int32_t pid) {
    if (pid <= 0) return std::nullopt;
    auto text = SysRoot::readFile(procPath(pid, "status"), 64 << 10);
    if (!text) return std::nullopt;
    // The leading newline ties the match to the start of a line, so the same letters inside
    // another value do not match.
    size_t at = text->find("\nUid:");
    if (at == std::string::npos) return std::nullopt;
    // The search starts one past the match, because the match itself begins with a newline.
    size_t nl = text->find('\n', at + 1);
    auto f = fields(std::string_view(*text).substr(at + 5, nl == std::string::npos ? std::string::npos : nl - at - 5));
    uint32_t uid = 0;
    // The first of the numbers on this line is the real uid; the effective, saved and file system
    // uids after it are ignored.
    if (f.empty() || !parseNumber(f[0], uid)) return std::nullopt;
    return uid;
}

}  // namespace Proc

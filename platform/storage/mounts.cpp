/*
 * Turns the kernel's mount table into records and reads file-system sizes. readMountTable loads
 * the user options into a map by mount path, then splits each mountinfo line into fields, decodes
 * them and appends the options found for that path. A malformed line is skipped without failing
 * the table, and a missing utab only means no extra options.
 */
#include "platform/storage/mounts.h"

#include <sys/statvfs.h>

#include <algorithm>
#include <limits>
#include <map>

#include "platform/system/proc_stats.h"
#include "platform/system/sysroot.h"
#include "platform/runtime/text_lines.h"

std::string decodeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    auto octal = [](char c) { return c >= '0' && c <= '7'; };
    for (size_t i = 0; i < field.size(); ++i) {
        // Needs three octal digits after the backslash; a shorter tail is copied as it stands.
        // "\040" gives 0*64 + 4*8 + 0 = 32, a space.
        if (field[i] == '\\' && i + 3 < field.size() && octal(field[i + 1]) && octal(field[i + 2]) &&
            octal(field[i + 3])) {
            out.push_back(static_cast<char>((field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0')));
            i += 3;
            continue;
        }
        out.push_back(field[i]);
    }
    return out;
}

namespace {

std::vector<std::string> splitOptions(std::string_view text) {
    std::vector<std::string> out;
    while (!text.empty()) {
        size_t comma = text.find(',');
        // Empty parts are dropped: "rw,,noatime" gives "rw" and "noatime".
        if (comma != 0) out.emplace_back(text.substr(0, comma));
        if (comma == std::string_view::npos) break;
        text.remove_prefix(comma + 1);
    }
    return out;
}

// TARGET -> ATTRS of /run/mount/utab ("SRC=... TARGET=/mnt ROOT=/ ATTRS=x-gvfs-hide").
std::map<std::string, std::vector<std::string>> userOptions() {
    std::map<std::string, std::vector<std::string>> out;
    auto text = SysRoot::readFile("/run/mount/utab", 1 << 20);
    if (!text) return out;
    for (std::string_view line : TextLines(*text)) {
        std::string target;
        std::vector<std::string> attrs;
        for (auto f : splitFields(line)) {
            if (f.substr(0, 7) == "TARGET=") target = decodeMountField(f.substr(7));
            if (f.substr(0, 6) == "ATTRS=") attrs = splitOptions(f.substr(6));
        }
        // A later line for the same target replaces the earlier one's options.
        if (!target.empty()) out[target] = std::move(attrs);
    }
    return out;
}

}  // namespace

std::optional<std::vector<MountRecord>> readMountTable() {
    auto text = SysRoot::readFile("/proc/self/mountinfo");
    if (!text) return std::nullopt;
    const auto extra = userOptions();
    std::vector<MountRecord> out;
    for (std::string_view line : TextLines(*text)) {
        // id parent major:minor root mountPath options [optional fields] - fsType source superOptions
        auto f = splitFields(line);
        // The optional fields vary in number, so what follows is found from the dash, not by
        // index. The distance to the end counts the dash itself: 4 means the dash and three
        // fields, which keeps dash[3] in range.
        auto dash = std::find(f.begin(), f.end(), std::string_view("-"));
        // Six fields before the separator; file system type, source and super options after it.
        if (dash == f.end() || dash - f.begin() < 6 || f.end() - dash < 4) continue;
        MountRecord m;
        auto colon = f[2].find(':');
        auto major = parseU64(f[2].substr(0, colon));
        auto minor = colon == std::string_view::npos ? std::nullopt : parseU64(f[2].substr(colon + 1));
        constexpr uint64_t deviceNumberMax = std::numeric_limits<unsigned>::max();
        // Checked before the casts, which would cut a larger number down to another device's.
        if (!major || !minor || *major > deviceNumberMax || *minor > deviceNumberMax) continue;
        m.major = static_cast<unsigned>(*major);
        m.minor = static_cast<unsigned>(*minor);
        m.root = decodeMountField(f[3]);
        m.mountPath = decodeMountField(f[4]);
        m.options = splitOptions(f[5]);
        m.fsType = decodeMountField(dash[1]);
        m.source = decodeMountField(dash[2]);
        for (auto& o : splitOptions(dash[3])) m.options.push_back(std::move(o));
        // Both sides are decoded, so a path with a space matches too.
        if (auto it = extra.find(m.mountPath); it != extra.end())
            m.options.insert(m.options.end(), it->second.begin(), it->second.end());
        out.push_back(std::move(m));
    }
    return out;
}

std::optional<FsStats> fsStats(const std::string& mountPath) {
    struct statvfs st;
    if (::statvfs(mountPath.c_str(), &st) != 0) return std::nullopt;
    // f_blocks, f_bavail and f_bfree count in f_frsize units; f_bsize serves only when that is
    // zero.
    const uint64_t blockSize = st.f_frsize ? st.f_frsize : st.f_bsize;
    return FsStats{blockSize, st.f_blocks, st.f_bavail, uint64_t(st.f_bfree)};
}

/*
 * Reads process data through the Proc and ProcDrm helpers, picks display names for applications
 * and escapes outside text. The free functions read afresh at each call. LiveProcessSource builds
 * on them but keeps stat files, the last pid list and GPU reading state between ticks. Its allPIDs
 * should open each tick, because that listing drops the files of ended processes and supplies the
 * pids for the GPU reading.
 */
#include "core/process_helpers.h"

#include <algorithm>

#include "core/l10n.h"
#include "platform/system/kept_file.h"
#include "platform/system/proc_drm.h"
#include "platform/system/proc_info.h"

namespace {

// One rule for recognising an application by its identifier: prefix respects case,
// containsCaseless matches anywhere and ignores it.
struct ExportApp {
    enum class Test { prefix, containsCaseless };
    const char* pattern;
    Test test;
    const char* shortName;  // nullptr: the localised name of the editor below
};

// Tested in order; the first match decides. The Linux rows use desktop-file ids.
constexpr ExportApp kExportApps[] = {
    {"com.adobe.PremierePro", ExportApp::Test::prefix, "Pr"},
    {"com.adobe.ame", ExportApp::Test::prefix, "Me"},
    {"lightroom", ExportApp::Test::containsCaseless, "Lr"},
    {"com.blackmagic-design.DaVinciResolve", ExportApp::Test::prefix, nullptr},
    {"com.apple.FinalCut", ExportApp::Test::prefix, "FCPX"},
    {"com.apple.Compressor", ExportApp::Test::prefix, "Compressor"},
    {"com.blackmagicdesign.resolve", ExportApp::Test::prefix, nullptr},
    {"org.kde.kdenlive", ExportApp::Test::prefix, "Kdenlive"},
    {"org.shotcut.Shotcut", ExportApp::Test::prefix, "Shotcut"},
    {"fr.handbrake.ghb", ExportApp::Test::prefix, "HandBrake"},
    {"org.blender.Blender", ExportApp::Test::prefix, "Blender"},
    {"blender", ExportApp::Test::prefix, "Blender"},
};

// The localised name is looked up at each call, so it follows the current language.
QString shortNameOf(const ExportApp& row) {
    return row.shortName ? QString::fromUtf8(row.shortName) : L10n::text("達芬奇");
}

}  // namespace

std::optional<QString> exportShortName(const std::string& bundleID) {
    const QString id = QString::fromUtf8(bundleID.data(), static_cast<qsizetype>(bundleID.size()));
    for (const auto& row : kExportApps) {
        // "com.adobe.PremierePro.24" matches by prefix and gives "Pr";
        // "com.adobe.LightroomClassic" contains "lightroom" in another case and gives "Lr".
        const bool hit = row.test == ExportApp::Test::prefix
                             ? bundleID.starts_with(row.pattern)
                             : id.contains(QString::fromUtf8(row.pattern), Qt::CaseInsensitive);
        if (hit) return shortNameOf(row);
    }
    return std::nullopt;
}

// Rows that share a short name, such as the two for Blender, give one entry.
std::set<QString> exportAppNames() {
    std::set<QString> names;
    for (const auto& row : kExportApps) names.insert(shortNameOf(row));
    return names;
}

QString appDisplayName(const RunningApp& app) {
    if (auto s = exportShortName(app.bundleIdentifier)) return *s;
    if (!app.localizedName.isEmpty()) return app.localizedName;
    if (!app.bundleIdentifier.empty()) return QString::fromStdString(app.bundleIdentifier);
    return QStringLiteral("App");
}

std::map<int32_t, QString> appNamesOf(const std::vector<RunningApp>& apps) {
    std::map<int32_t, QString> names;
    for (const auto& app : apps) names[app.pid] = appDisplayName(app);
    return names;
}

std::map<int32_t, QString> runningAppNames() { return appNamesOf(RunningApps::list()); }

std::vector<int32_t> allPIDs() { return Proc::listPids(); }

std::optional<std::array<uint64_t, 4>> hostCPUTicks() {
    auto t = Proc::readCpuTicks();
    if (!t) return std::nullopt;
    return std::array<uint64_t, 4>{t->user, t->system + t->irq + t->softirq, t->idle + t->iowait, t->nice};
}

std::map<int32_t, uint64_t> gpuTimeByPID() { return ProcDrm::gpuTimeByPid(); }

QString stringFromCBuffer(std::string_view buffer) {
    // Without a NUL, find returns npos and substr keeps the whole buffer.
    buffer = buffer.substr(0, buffer.find('\0'));
    // Qt's decoder turns every invalid sequence into U+FFFD.
    return QString::fromUtf8(buffer.data(), static_cast<qsizetype>(buffer.size()));
}

namespace {

// Converts clock ticks to nanoseconds: at 100 ticks a second, 150 user and 50 system ticks give
// 2,000,000,000.
uint64_t cpuNsOf(const Proc::Stat& st) {
    return static_cast<uint64_t>(static_cast<double>(st.utime + st.stime) * Proc::nanosecondsPerTick());
}

}  // namespace

std::optional<uint64_t> processCPUTimeNs(int32_t pid) {
    auto st = Proc::readStat(pid);
    if (!st) return std::nullopt;
    return cpuNsOf(*st);
}

std::optional<int32_t> parentPID(int32_t pid) {
    auto st = Proc::readStat(pid);
    if (!st) return std::nullopt;
    return st->ppid;
}

QString processName(int32_t pid) {
    auto comm = Proc::readComm(pid);
    return comm ? stringFromCBuffer(*comm) : QString();
}

std::optional<int32_t> findInAncestry(int32_t pid, int maxSteps, const std::function<bool(int32_t)>& matches,
                                      const ParentLookup& parentOf) {
    int32_t current = pid;
    // The match comes before the step check, so maxSteps 0 still tests pid itself, and 2 tests
    // pid, parent and grandparent. The count also ends the walk if the parents form a loop.
    for (int steps = maxSteps;; --steps) {
        if (matches(current)) return current;
        auto parent = parentOf(current);
        if (!parent || steps <= 0 || *parent < 2 || *parent == current) return std::nullopt;
        current = *parent;
    }
}

QString escapeForLog(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // Doubled so that a literal "\x0a" in the text stays distinct from an escaped newline.
        if (u == '\\') {
            out += QStringLiteral("\\\\");
        } else if (u < 0x20 || u == 0x7f || (u >= 0x80 && u < 0xa0) || u == 0x2028 || u == 0x2029) {
            // Two hex digits up to 0xff, four above: a newline becomes \x0a, U+2028 becomes
            // \x2028.
            out += QStringLiteral("\\x%1").arg(static_cast<int>(u), u > 0xff ? 4 : 2, 16, QLatin1Char('0'));
        } else {
            out += ch;
        }
    }
    return out;
}

QString escapeForList(const QString& text) {
    QString out;
    out.reserve(text.size());
    // escapeForLog goes first; run afterwards, it would double the backslashes added here.
    for (QChar ch : escapeForLog(text)) {
        const char16_t u = ch.unicode();
        const bool bidi = u == 0x061c || u == 0x200e || u == 0x200f || (u >= 0x202a && u <= 0x202e) ||
                          (u >= 0x2066 && u <= 0x2069);
        if (bidi) out += QStringLiteral("\\u%1").arg(static_cast<int>(u), 4, 16, QLatin1Char('0'));
        else out += ch;
    }
    return out;
}

namespace {

// Beyond this many open files, further processes are read by opening their stat file for each
// call.
constexpr size_t kKeptStatFiles = 512;
constexpr size_t kStatLimit = 4096;  // a stat line is well below 2 KiB

}  // namespace

// `pids` must stay ascending, because allPIDs searches it by bisection.
struct LiveProcessSource::Kept {
    std::vector<int32_t> pids;  // of the last listing
    std::map<int32_t, KeptFile> stats;
    ProcDrm::GpuTimes gpu;
};

LiveProcessSource::LiveProcessSource() : kept_(std::make_unique<Kept>()) {}
// Defined here because unique_ptr needs the complete Kept type to delete it.
LiveProcessSource::~LiveProcessSource() = default;

std::vector<int32_t> LiveProcessSource::allPIDs() {
    // The :: picks the free function; without it the method would call itself.
    kept_->pids = ::allPIDs();
    // Files of processes that are gone are closed.
    std::erase_if(kept_->stats, [&](const auto& entry) {
        return !std::binary_search(kept_->pids.begin(), kept_->pids.end(), entry.first);
    });
    return kept_->pids;
}

std::optional<uint64_t> LiveProcessSource::cpuTimeNs(int32_t pid) {
    auto it = kept_->stats.find(pid);
    if (it == kept_->stats.end()) {
        // Pids that get no kept file still get an answer through a one-off read.
        if (pid <= 0 || kept_->stats.size() >= kKeptStatFiles) return processCPUTimeNs(pid);
        it = kept_->stats.emplace(pid, KeptFile("/proc/" + std::to_string(pid) + "/stat", kStatLimit, true)).first;
    }
    auto text = it->second.read();
    // A failed read leaves the entry in place; the next listing removes it if the process is gone.
    if (!text) return std::nullopt;
    auto st = Proc::parseStat(*text);
    if (!st) return std::nullopt;
    return cpuNsOf(*st);
}

// The pid list goes too, so that a later GPU reading lists the processes anew instead of using an
// old list.
void LiveProcessSource::closeKeptFiles() {
    kept_->stats.clear();
    kept_->pids.clear();
}

// Reuses the tick's listing; if there is none yet, it lists the processes itself without keeping
// the result.
std::map<int32_t, uint64_t> LiveProcessSource::gpuTimeByPID() {
    return kept_->gpu.read(kept_->pids.empty() ? ::allPIDs() : kept_->pids);
}

int LiveProcessSource::activeCPUCount() { return Proc::activeCpuCount(); }

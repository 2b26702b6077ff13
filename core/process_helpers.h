#pragma once
// Process and application helpers: process lists, CPU and GPU time, parents and
// names, the running applications and the names under which they are shown.
// None keeps state; an unreadable source gives an empty or absent result.
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/desktop/running_apps.h"

// Short name of a known export application, by its bundle identifier.
std::optional<QString> exportShortName(const std::string& bundleID);

// The six (and the Linux editors') short names, looked up now.
std::set<QString> exportAppNames();

// Export short name, else localised name, else bundle identifier, else "App".
QString appDisplayName(const RunningApp& app);

// Pid to display name of every running application (a later one with the same pid wins).
std::map<int32_t, QString> runningAppNames();
std::map<int32_t, QString> appNamesOf(const std::vector<RunningApp>& apps);

// Every process id, ascending; empty when /proc cannot be listed.
std::vector<int32_t> allPIDs();

// Machine-wide ticks: user, system (+ irq + softirq), idle (+ iowait), nice.
// Steal and guest are left out, so waiting on I/O never reads as busy.
std::optional<std::array<uint64_t, 4>> hostCPUTicks();

// Accumulated GPU nanoseconds per process from DRM fdinfo.
std::map<int32_t, uint64_t> gpuTimeByPID();

// Text before the first NUL, invalid UTF-8 replaced by U+FFFD.
QString stringFromCBuffer(std::string_view buffer);

// User + system CPU time of a process in nanoseconds.
std::optional<uint64_t> processCPUTimeNs(int32_t pid);

// Parent process id; none when the process cannot be read.
std::optional<int32_t> parentPID(int32_t pid);

// The kernel's short process name ("" when unreadable).
QString processName(int32_t pid);

// Walks from pid up its parents: pid itself and at most `maxSteps` ancestors are
// tested with `matches`. The walk stops at an unreadable process, at a parent
// below 2 and at a process that is its own parent.
using ParentLookup = std::function<std::optional<int32_t>(int32_t)>;
std::optional<int32_t> findInAncestry(int32_t pid, int maxSteps, const std::function<bool(int32_t)>& matches,
                                      const ParentLookup& parentOf = parentPID);

// Escapes control characters (and the backslash) of outside text bound for a log line.
QString escapeForLog(const QString& text);

// The same for outside text in a confirmation or list, and bidirectional controls
// too ("\u202e"): a name can neither forge a line nor turn the text around it.
QString escapeForList(const QString& text);

// What the heavy-load detector reads of the machine's processes; the live source
// reads /proc and DRM fdinfo, tests script one.
class ProcessSource {
public:
    virtual ~ProcessSource() = default;
    virtual std::optional<std::array<uint64_t, 4>> hostCPUTicks() = 0;
    virtual std::vector<int32_t> allPIDs() = 0;
    virtual std::optional<uint64_t> cpuTimeNs(int32_t pid) = 0;  // user + system
    virtual std::map<int32_t, uint64_t> gpuTimeByPID() = 0;
    virtual std::optional<int32_t> parentPID(int32_t pid) = 0;
    virtual QString processName(int32_t pid) = 0;
    virtual std::map<int32_t, QString> runningAppNames() = 0;
    virtual int activeCPUCount() = 0;
    // Lets go of what the source keeps open between ticks; the next tick opens
    // afresh. For a watcher that stops ticking.
    virtual void closeKeptFiles() {}
};

// Reads the same files every tick: the stat files of the processes stay open
// (up to a bound, so a machine with thousands of processes cannot run the
// application out of descriptors) and the DRM descriptors are remembered.
class LiveProcessSource final : public ProcessSource {
public:
    LiveProcessSource();
    ~LiveProcessSource() override;
    std::optional<std::array<uint64_t, 4>> hostCPUTicks() override { return ::hostCPUTicks(); }
    std::vector<int32_t> allPIDs() override;
    std::optional<uint64_t> cpuTimeNs(int32_t pid) override;
    std::map<int32_t, uint64_t> gpuTimeByPID() override;
    std::optional<int32_t> parentPID(int32_t pid) override { return ::parentPID(pid); }
    QString processName(int32_t pid) override { return ::processName(pid); }
    std::map<int32_t, QString> runningAppNames() override { return ::runningAppNames(); }
    int activeCPUCount() override;
    // Closes the kept stat files (only a listing closes those of ended processes).
    void closeKeptFiles() override;

private:
    struct Kept;
    std::unique_ptr<Kept> kept_;
};

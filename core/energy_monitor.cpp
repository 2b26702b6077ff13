/*
 * Estimates which applications use the battery's power by comparing two readings of accumulated
 * process time. On a serial queue, a repeating timer takes a reading, ranks it against the
 * previous one and posts the list to the main thread, which publishes it if it differs from the
 * last. Ranking adds up the growth in CPU and GPU time under application names and turns it into a
 * share of the mean discharge power. The previous reading belongs to the queue; the published
 * list, the active flag and the generation belong to the main thread.
 */
#include "core/energy_monitor.h"

#include <algorithm>
#include <cmath>

#include "core/process_helpers.h"
#include "platform/runtime/clock.h"
#include "platform/desktop/desktop_entries.h"
#include "platform/system/proc_info.h"
#include "platform/system/sysroot.h"

namespace {

constexpr double kPeriod = 10.0;
constexpr double kMinWatts = 0.05;
constexpr size_t kTopCount = 3;
constexpr int kParentSteps = 5;

}  // namespace

std::optional<double> batteryDischargeWatts() {
    std::optional<double> total;
    for (const auto& name : SysRoot::listDir("/sys/class/power_supply")) {
        const std::string dir = "/sys/class/power_supply/" + name;
        if (SysRoot::readLine(dir + "/type") != "Battery") continue;
        // sysfs counts in microwatts, microamperes and microvolts, and some drivers sign them,
        // hence the magnitudes: 1500000 and 12000000 give 1.5 A x 12 V = 18 W.
        std::optional<double> watts;
        if (auto p = SysRoot::readInt(dir + "/power_now")) {
            watts = std::fabs(static_cast<double>(*p)) / 1e6;
        } else {
            auto i = SysRoot::readInt(dir + "/current_now");
            auto v = SysRoot::readInt(dir + "/voltage_now");
            if (i && v) watts = std::fabs(static_cast<double>(*i)) / 1e6 * (std::fabs(static_cast<double>(*v)) / 1e6);
        }
        // The total stays empty when no battery gives a figure, so that "unknown" is not taken for
        // 0 W.
        if (watts) total = total.value_or(0) + *watts;
    }
    return total;
}

EnergyReading readEnergies() {
    EnergyReading r;
    const auto gpu = gpuTimeByPID();
    for (int32_t pid : allPIDs()) {
        if (auto cpu = processCPUTimeNs(pid)) r.usage[pid].cpuNs = *cpu;
    }
    for (const auto& [pid, ns] : gpu) {
        auto it = r.usage.find(pid);
        if (it != r.usage.end()) it->second.gpuNs = ns;
    }
    r.hasGPU = !gpu.empty();
    r.cpuCount = Proc::activeCpuCount();
    r.dischargeWatts = batteryDischargeWatts();
    return r;
}

// ---- AppResolver

AppResolver::AppResolver()
    : AppResolver([] { return RunningApps::list(); }, DesktopEntries::load()) {}

AppResolver::AppResolver(std::function<std::vector<RunningApp>()> apps, std::vector<DesktopEntry> entries)
    : listApps_(std::move(apps)), entries_(std::make_unique<std::vector<DesktopEntry>>(std::move(entries))) {}

// Defined here because the header only forward-declares DesktopEntry, and destroying the vector
// needs the full type.
AppResolver::~AppResolver() = default;

std::optional<QString> AppResolver::nameOf(int32_t pid) {
    auto known = [this](const std::string& id) { return DesktopEntries::find(*entries_, id).has_value(); };
    for (const auto& path : Proc::cgroupPaths(pid)) {
        if (auto id = RunningApps::appIdFromCgroupPath(path, known)) {
            if (auto e = DesktopEntries::find(*entries_, *id); e && !e->name.isEmpty()) return e->name;
            return QString::fromStdString(*id);
        }
    }
    // The application list is built once, at the first process its cgroup cannot place, and reused
    // for later ones, so a long-lived resolver would miss applications started since.
    if (!apps_) {
        apps_.emplace();
        for (const auto& app : listApps_()) {
            QString name = app.localizedName;
            if (name.isEmpty()) name = QString::fromStdString(app.bundleIdentifier);
            if (name.isEmpty()) name = QStringLiteral("App");
            (*apps_)[app.pid] = name;
        }
    }
    auto hit = findInAncestry(pid, kParentSteps, [this](int32_t p) { return apps_->count(p) > 0; });
    if (!hit) return std::nullopt;
    return apps_->at(*hit);
}

std::optional<QString> appNameOfPid(int32_t pid) { return AppResolver().nameOf(pid); }

// ---- ranking

std::vector<EnergyEntry> rankEnergy(const EnergyReading& now, const EnergyReading& prev, double elapsed,
                                    const std::function<std::optional<QString>(int32_t)>& appOf) {
    if (!(elapsed > 0)) return {};
    // The power over the interval: the mean of the figures taken at its two ends.
    std::optional<double> power;
    if (now.dischargeWatts && prev.dischargeWatts) power = (*now.dischargeWatts + *prev.dischargeWatts) / 2;
    else power = now.dischargeWatts ? now.dischargeWatts : prev.dischargeWatts;
    if (!power) return {};
    // The machine's CPU+GPU time over the interval: every CPU, plus one GPU when there is one.
    const double capacity = elapsed * (std::max(1, now.cpuCount) + (now.hasGPU ? 1 : 0));

    std::map<QString, double> sums;
    for (const auto& [pid, use] : now.usage) {
        auto old = prev.usage.find(pid);
        if (old == prev.usage.end()) continue;  // started within the interval
        const uint64_t later = use.cpuNs + use.gpuNs, earlier = old->second.cpuNs + old->second.gpuNs;
        // Idle processes stop here, before the name lookup. The sum can also be smaller than
        // before, as when a process id was reused, and the unsigned subtraction below would then
        // wrap to a huge value.
        if (later <= earlier) continue;
        auto name = appOf(pid);
        if (!name) continue;
        sums[*name] += static_cast<double>(later - earlier);
    }
    std::vector<EnergyEntry> out;
    for (const auto& [name, ns] : sums) {
        // Over 10 s with 8 CPUs and a GPU, capacity is 9e10 ns; at 20 W an application that used
        // 9e9 ns gets 2 W. Idle capacity is charged to nobody, so the figures can add up to less
        // than the battery's power.
        const double watts = *power * ns / capacity;
        if (watts >= kMinWatts) out.push_back({name, watts});
    }
    std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.watts > b.watts; });
    if (out.size() > kTopCount) out.resize(kTopCount);
    return out;
}

std::vector<EnergyEntry> rankEnergy(const EnergyReading& now, const EnergyReading& prev, double elapsed) {
    AppResolver resolver;
    return rankEnergy(now, prev, elapsed, [&](int32_t pid) { return resolver.nameOf(pid); });
}

// ---- EnergyMonitor

EnergyMonitor::EnergyMonitor()
    : EnergyMonitor(readEnergies,
                    [](const EnergyReading& a, const EnergyReading& b, double e) { return rankEnergy(a, b, e); },
                    Clock::system()) {}

EnergyMonitor::EnergyMonitor(Reader reader, Ranker ranker, Clock& clock)
    : reader_(std::move(reader)), ranker_(std::move(ranker)), clock_(clock) {}

// The timer goes first so that it queues no new sample; draining then waits for those already
// there, which use this object.
EnergyMonitor::~EnergyMonitor() {
    timer_.reset();
    queue_.drain();
}

void EnergyMonitor::setActive(bool on) {
    if (on == active_) return;
    active_ = on;
    ++generation_;
    timer_.reset();
    // `prev_` is touched only on the queue. Clearing it makes the first sample after a switch-on a
    // baseline, so the inactive time is not ranked and the first list comes with the second
    // sample.
    queue_.async([this] { prev_.reset(); });
    if (on) {
        const uint64_t generation = generation_;
        timer_ = std::make_unique<RepeatingTimer>(queue_, [this, generation] { sample(generation); }, clock_);
        timer_->start(kPeriod, 0);  // the clearing above is queued first
    } else if (!top_.empty()) {
        top_.clear();
        emit topChanged();
    }
}

void EnergyMonitor::sample(uint64_t generation) {
    const auto now = static_cast<uint64_t>(std::llround(clock_.uptime() * 1e9));
    EnergyReading reading = reader_();
    // Strictly later, so the unsigned difference is neither zero nor wrapped.
    if (prev_ && prev_->time < now) {
        auto list = ranker_(reading, prev_->energy, static_cast<double>(now - prev_->time));
        // `alive_` goes with the object, so the main-thread block must test it before touching any
        // member.
        std::weak_ptr<int> alive = alive_;
        mainQueue().async([this, alive, generation, list = std::move(list)]() mutable {
            // A ranking that arrives after a switch-off (or of an earlier switch-on) is dropped.
            if (alive.expired() || !active_ || generation != generation_) return;
            publish(std::move(list));
        });
    }
    prev_ = Prev{now, std::move(reading)};
}

void EnergyMonitor::publish(std::vector<EnergyEntry> list) {
    if (list == top_) return;
    top_ = std::move(list);
    emit topChanged();
}

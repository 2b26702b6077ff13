/*
 * Each tick reads cumulative CPU and GPU counters, subtracts the previous reading and turns the
 * differences into machine-wide and per-process loads. While no load is active they feed the heat
 * score, and once that fires the processes are ranked to pick one to name. From then on the ticks
 * measure that process's application tree, and enough quiet seconds in a row end the load.
 * Detection state belongs to the serial queue and published state to the main thread; posted
 * blocks carry changes between them, while the temperature is shared under a lock.
 */
#include "services/load/render_watcher.h"

#include <QCoreApplication>

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cmath>

#include "core/l10n.h"
#include "core/log_writer.h"
#include "core/process_helpers.h"

namespace {

constexpr double kMinExportShare = 0.03;
constexpr double kWorkingTreeCPU = 0.15;
constexpr double kQuietMachine = 0.25;
constexpr double kBusyTreeGPU = 0.25;
constexpr double kBusyMachineGPU = 0.85;
constexpr double kBusyMachineCPU = 0.75;
constexpr double kQuietLimit = 15, kQuietLimitHot = 60, kHot = 88;
constexpr int kAppSteps = 5;
constexpr int kDescendantSteps = 7;

// printf's "%.Nf" without the locale.
QString fixed(double v, int decimals) {
    char buf[64];
    auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

QString percent(double fraction) { return fixed(fraction * 100, 0) + QLatin1Char('%'); }

}  // namespace

RenderWatcher::RenderWatcher()
    : RenderWatcher(std::make_shared<LiveProcessSource>(), Clock::system(),
                    [](const QString& line) { appendLog(line, QStringLiteral("fan.log")); }) {}

RenderWatcher::RenderWatcher(std::shared_ptr<ProcessSource> source, Clock& clock, LogSink log)
    : source_(std::move(source)), clock_(clock), log_(std::move(log)) {
    if (auto* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &RenderWatcher::shutdown);
}

RenderWatcher::~RenderWatcher() {
    // A tick waiting for the main thread (this thread) must give up, or the drain waits for ever.
    stopping_.store(true);
    timer_.reset();
    queue_.drain();
}

void RenderWatcher::shutdown() {
    // Quit first, so that a tick waiting for the main thread gives up instead of holding the exit.
    beginQuit();
    timer_.reset();
    queue_.drain();
}

// ---- main thread

void RenderWatcher::setEnabled(bool on) {
    timer_.reset();
    // Detection state is touched on the queue, so the reset is posted there rather than done here.
    // With prev_ gone the next tick only takes a baseline, and the time spent switched off is not
    // measured as one long interval.
    queue_.async([this, on] {
        prev_.reset();
        heat_ = HeatScore();
        cool_ = 0;
        if (!on && rendering_) {
            // Switched off during a load: it ends quietly, without an end line.
            rendering_ = false;
            rootPID_.reset();
            publishEnd();
        }
        if (!on) source_->closeKeptFiles();  // nothing reads them until it is on again
    });
    enabled_ = on;
    armTimer();
}

void RenderWatcher::setPacedBySamples(bool on) {
    if (paced_ == on) return;
    paced_ = on;
    if (enabled_) armTimer();
}

void RenderWatcher::armTimer() {
    timer_.reset();
    if (!enabled_ || paced_) return;
    timer_ = std::make_unique<RepeatingTimer>(queue_, [this] { tick(); }, clock_);
    timer_->start(tickSeconds, tickSeconds);
}

void RenderWatcher::sampleTaken() {
    if (!enabled_ || !paced_ || stopping_.load() || quitBegun()) return;
    queue_.async([this] {
        if (!stopping_.load()) tick();
    });
}

void RenderWatcher::setTemp(std::optional<double> temp) {
    std::lock_guard lock(tempLock_);
    lastTemp_ = temp;
}

std::optional<double> RenderWatcher::lastTemp() const {
    std::lock_guard lock(tempLock_);
    return lastTemp_;
}

// ---- queue

void RenderWatcher::log(const QString& line) {
    if (log_) log_(line);
}

QString RenderWatcher::temperatureText() const {
    const auto temp = lastTemp();
    return temp ? fixed(*temp, 0) + QStringLiteral("°C") : QStringLiteral("—");
}

void RenderWatcher::tick() {
    const auto now = static_cast<uint64_t>(std::llround(clock_.uptime() * 1e9));
    auto ticks = source_->hostCPUTicks();
    // prev_ stays as it was, so the next good reading covers the longer gap; the loads stay right
    // because they are divided by the real interval.
    if (!ticks) return;
    std::map<int32_t, uint64_t> gpu = source_->gpuTimeByPID();
    auto diffs = [](const std::map<int32_t, uint64_t>& now, const std::map<int32_t, uint64_t>& old) {
        std::map<int32_t, double> out;
        for (const auto& [pid, v] : now) {
            auto it = old.find(pid);
            // A pid without an earlier reading, or whose counter went down (a reused pid), gets no
            // entry instead of a wrapped difference.
            if (it != old.end() && it->second < v) out[pid] = static_cast<double>(v - it->second);
        }
        return out;
    };
    const bool compared = prev_ && prev_->time < now;
    Deltas d;
    if (compared) {
        d.nowNs = now;
        d.dtNs = now - prev_->time;
        d.dt = static_cast<double>(d.dtNs) / 1e9;
        d.cores = std::max(1, source_->activeCPUCount());
        std::array<uint64_t, 4> td{};
        for (size_t i = 0; i < 4; ++i) td[i] = (*ticks)[i] > prev_->ticks[i] ? (*ticks)[i] - prev_->ticks[i] : 0;
        const uint64_t total = td[0] + td[1] + td[2] + td[3];
        // td[2] counts in the total but not as work: differences of 30, 10, 60 and 0 give 40 / 100
        // = 0.4.
        d.machineCPU = total > 0 ? static_cast<double>(td[0] + td[1] + td[3]) / static_cast<double>(total) : 0;
        d.gpu = diffs(gpu, prev_->gpu);
        double gpuSum = 0;
        for (const auto& [pid, v] : d.gpu) gpuSum += v;
        // Per-process times can add up to more than the interval: 0.7 s and 0.6 s within one
        // second make 1.3, capped at 1.
        d.machineGPU = std::min(1.0, gpuSum / static_cast<double>(d.dtNs));
    }
    // Single processes are looked at only when a load starts or ends, and a start needs a
    // climbing score: a machine at rest (nothing counted, score at 0) is not read process by
    // process, which is most of a tick's cost.
    const bool perProcess =
        !compared || rendering_ || heat_.score > 0 || HeatScore::counts(d.machineCPU, d.machineGPU);
    std::vector<int32_t> pids;
    std::map<int32_t, uint64_t> cpu;
    // A skipped read leaves prev_->cpu empty, so the first read after it yields no per-process
    // differences. A start does not suffer: firing takes at least ten updates in a row, and the
    // reads are running by then.
    if (perProcess) {
        pids = source_->allPIDs();
        for (int32_t pid : pids)
            if (auto t = source_->cpuTimeNs(pid)) cpu[pid] = *t;
    }

    if (compared) {
        d.cpu = diffs(cpu, prev_->cpu);
        ++tickCount_;

        if (!rendering_) {
            const bool fired = heat_.update(lastTemp(), static_cast<double>(now) / 1e9, d.dt, d.machineCPU, d.machineGPU);
            if (heat_.score > 0) {
                log(QStringLiteral("負載 整機 CPU ") + percent(d.machineCPU) + QStringLiteral(" GPU ") +
                    percent(d.machineGPU) + QStringLiteral(" 溫度 ") + temperatureText() + QStringLiteral("｜熱度 ") +
                    fixed(heat_.score, 0) + QStringLiteral("/100（+") + fixed(heat_.rate, 1) + QStringLiteral("/秒，") +
                    (heat_.sudden.value_or(false) ? QStringLiteral("突然拉高") : QStringLiteral("慢慢爬")) +
                    QStringLiteral("）｜撐了 GPU ") + QString::number(heat_.hotGPU) + QStringLiteral("/10 CPU ") +
                    QString::number(heat_.hotCPU) + QStringLiteral("/25 秒"));
            }
            if (fired) start(d);
        } else {
            endTest(d, pids, cpu);
        }
    }
    // Must come last: the maps are moved away here, and endTest() still reads `cpu`.
    prev_ = Sample{now, *ticks, std::move(cpu), std::move(gpu)};
}

void RenderWatcher::start(const Deltas& d) {
    const double nowSeconds = static_cast<double>(d.nowNs) / 1e9;
    // Taken before the reset below, which clears risingSince.
    const double elapsed = heat_.risingSince ? nowSeconds - *heat_.risingSince : 0;
    heat_ = HeatScore();
    cool_ = 0;

    std::map<int32_t, double> shares;
    const double dtNs = static_cast<double>(d.dtNs);
    // 4 s of CPU time within 1 s on 8 cores is a share of 0.5. A process that uses both CPU and
    // GPU keeps the larger share, not the sum.
    for (const auto& [pid, v] : d.cpu) shares[pid] = v / dtNs / d.cores;
    for (const auto& [pid, v] : d.gpu) shares[pid] = std::max(shares.count(pid) ? shares[pid] : 0.0, v / dtNs);

    // The one synchronous hop: refused once the application quits or the watcher goes.
    auto source = source_;
    const AppNames apps =
        mainQueue().sync([source] { return source->runningAppNames(); }, &stopping_).value_or(AppNames{});

    std::vector<std::pair<int32_t, double>> candidates;
    const auto self = static_cast<int32_t>(getpid());
    for (const auto& [pid, share] : shares)
        if (pid != self) candidates.emplace_back(pid, share);
    // Heaviest first; equal shares keep the map's ascending pid order, so the choice is
    // repeatable.
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) { return a.second > b.second; });

    // Three passes, each from the heaviest down. An export application at 0.05 wins over another
    // process at 0.6; without one, the heaviest process with a known application in its ancestry
    // is taken, and failing that simply the heaviest.
    std::optional<int32_t> chosen;
    const std::set<QString> names = exportAppNames();
    for (const auto& [pid, share] : candidates)
        if (isExportApp(pid, shares, apps, names, *source_)) {
            chosen = pid;
            break;
        }
    if (!chosen)
        for (const auto& [pid, share] : candidates)
            if (apps.count(appRoot(pid, apps, *source_))) {
                chosen = pid;
                break;
            }
    if (!chosen && !candidates.empty()) chosen = candidates.front().first;

    // Nobody to blame: the load is the whole computer's, in the user's language.
    QString name = L10n::text("Mac");
    std::optional<int32_t> root;
    if (chosen) {
        name = displayName(*chosen, apps, *source_);
        root = appRoot(*chosen, apps, *source_);
    }
    // The end test follows the root rather than the chosen process, so a helper that exits while
    // its application works on does not end the load.
    rootPID_ = root;
    rendering_ = true;
    loadName_ = name;
    log(QStringLiteral("判定高負載開始：") + escapeForLog(name) + QStringLiteral("（pid ") +
        (root ? QString::number(*root) : QStringLiteral("?")) + QStringLiteral("）"));

    // Back-dated to when the score left 0: a start that fires 12 s into the climb is published as
    // having begun 12 s ago.
    const Clock::WallTime startedAt =
        clock_.wallNow() - std::chrono::duration_cast<Clock::WallTime::duration>(std::chrono::duration<double>(elapsed));
    // The block may run after the watcher is gone, so it holds only a weak reference and gives up
    // once that has expired. It carries its own copy of the name because loadName_ belongs to the
    // queue.
    std::weak_ptr<int> alive = alive_;
    mainQueue().async([this, alive, name, startedAt] {
        if (alive.expired()) return;
        activeApp_ = name;
        lastApp_ = name;
        startedAt_ = startedAt;
        emit activeAppChanged();
        if (onChange) onChange(true);
    });
}

void RenderWatcher::endTest(const Deltas& d, const std::vector<int32_t>& pids, const std::map<int32_t, uint64_t>& cpu) {
    TickLoads t;
    t.machineCPU = d.machineCPU;
    t.machineGPU = d.machineGPU;
    t.rootKnown = rootPID_.has_value();
    if (rootPID_) {
        const int32_t root = *rootPID_;
        std::map<int32_t, int32_t> parents;
        for (int32_t pid : pids)
            if (auto pp = source_->parentPID(pid)) parents[pid] = *pp;
        // Either reading is enough, since each can come back empty on its own.
        t.alive = parents.count(root) || cpu.count(root);
        const double dtNs = static_cast<double>(d.dtNs);
        for (const auto& [pid, v] : d.cpu)
            if (isDescendant(pid, root, parents)) t.treeCPU += v / dtNs / d.cores;
        for (const auto& [pid, v] : d.gpu)
            if (isDescendant(pid, root, parents)) t.treeGPU += v / dtNs;
    }
    // A single busy tick starts the count again, so the quiet seconds must be consecutive.
    cool_ = isBusy(t) ? 0 : cool_ + d.dt;
    const double limit = quietLimit(lastTemp());
    if (tickCount_ % 2 == 0 || cool_ >= limit) {
        const QString name = loadName_.isEmpty() ? QStringLiteral("App") : loadName_;
        log(QStringLiteral("負載 整機 CPU ") + percent(d.machineCPU) + QStringLiteral(" GPU ") + percent(d.machineGPU) +
            QStringLiteral(" 溫度 ") + temperatureText() + QStringLiteral("｜") + escapeForLog(name) +
            QStringLiteral(" CPU ") + percent(t.treeCPU) + QStringLiteral(" GPU ") + percent(t.treeGPU) +
            (t.rootKnown && t.alive ? QString() : QStringLiteral("（已關閉）")) + QStringLiteral("｜冷卻 ") +
            fixed(cool_, 0) + QLatin1Char('/') + fixed(limit, 0) + QStringLiteral(" 秒"));
    }
    if (cool_ >= limit) finish();
}

void RenderWatcher::finish() {
    if (!rendering_) return;
    rendering_ = false;
    rootPID_.reset();
    cool_ = 0;
    heat_ = HeatScore();
    log(QStringLiteral("判定高負載結束"));
    publishEnd();
}

void RenderWatcher::publishEnd() {
    // Only activeApp_ is cleared below; lastApp_ and startedAt_ go on describing the ended load
    // until the next start.
    std::weak_ptr<int> alive = alive_;
    mainQueue().async([this, alive] {
        if (alive.expired()) return;
        activeApp_.reset();
        emit activeAppChanged();
        if (onChange) onChange(false);
    });
}

// ---- pure parts

int32_t RenderWatcher::appRoot(int32_t pid, const AppNames& apps, ProcessSource& source) {
    auto hit = findInAncestry(
        pid, kAppSteps, [&](int32_t p) { return apps.count(p) > 0; },
        [&](int32_t p) { return source.parentPID(p); });
    // With no application within reach the pid itself comes back, so a caller that needs an
    // application must still look the result up in `apps`.
    return hit.value_or(pid);
}

QString RenderWatcher::displayName(int32_t pid, const AppNames& apps, ProcessSource& source) {
    auto hit = findInAncestry(
        pid, kAppSteps, [&](int32_t p) { return apps.count(p) > 0; },
        [&](int32_t p) { return source.parentPID(p); });
    if (hit) return apps.at(*hit);
    QString name = source.processName(pid);  // of the process itself, not of the last ancestor
    return name.isEmpty() ? QStringLiteral("App") : name;
}

bool RenderWatcher::isExportApp(int32_t pid, const std::map<int32_t, double>& shares, const AppNames& apps,
                                const std::set<QString>& names, ProcessSource& source) {
    auto share = shares.find(pid);
    // Tested first, so that light processes cost no walk through their parents. A share of exactly
    // 0.03 passes.
    if (share == shares.end() || share->second < kMinExportShare) return false;
    auto app = apps.find(appRoot(pid, apps, source));
    return app != apps.end() && names.count(app->second) > 0;
}

bool RenderWatcher::isDescendant(int32_t pid, int32_t root, const std::map<int32_t, int32_t>& parents) {
    int32_t current = pid;
    // Climbs at most seven parents, and the root counts as its own descendant. The limit also ends
    // the walk if the parents, read one by one, happen to form a cycle.
    for (int steps = kDescendantSteps;; --steps) {
        if (current == root) return true;
        auto it = parents.find(current);
        if (it == parents.end() || steps <= 0 || it->second < 2 || it->second == current) return false;
        current = it->second;
    }
}

bool RenderWatcher::isBusy(const TickLoads& t) {
    // Without a living root there is no tree to measure, so only a heavily loaded machine keeps
    // the load going.
    if (!t.rootKnown || !t.alive) return t.machineGPU >= kBusyMachineGPU || t.machineCPU >= kBusyMachineCPU;
    // A tree that still works needs only a modest machine load: tree CPU 0.2 with machine CPU 0.3
    // is busy. With the tree at 0.05, the same machine is busy only if one of the GPU tests below
    // holds.
    if (t.treeCPU >= kWorkingTreeCPU) return t.machineCPU >= kQuietMachine || t.machineGPU >= kQuietMachine;
    if (t.machineCPU < kQuietMachine)
        return t.machineGPU >= kBusyMachineGPU || (t.treeGPU >= kBusyTreeGPU && t.machineGPU >= kQuietMachine);
    return t.machineGPU >= kBusyMachineGPU || t.treeGPU >= kBusyTreeGPU || t.machineCPU >= kBusyMachineCPU;
}

double RenderWatcher::quietLimit(std::optional<double> temp) {
    // An unknown temperature gets the short limit. The limit is looked up anew each tick: 20 quiet
    // seconds are too few at 88 °C, but end the load as soon as a tick sees 87 °C.
    return temp && *temp >= kHot ? kQuietLimitHot : kQuietLimit;
}

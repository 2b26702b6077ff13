#pragma once
// The applications that draw the most power while on battery. Linux bills no
// energy to processes: a process's part of the battery's measured discharge power
// is its share of the machine's CPU+GPU time over the interval.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "platform/runtime/dispatch.h"
#include "platform/desktop/running_apps.h"

class Clock;
struct DesktopEntry;

struct EnergyEntry {
    QString id;  // the application's name
    double watts = 0;
    bool operator==(const EnergyEntry&) const = default;
};

struct ProcessUsage {
    uint64_t cpuNs = 0;  // accumulated CPU time
    uint64_t gpuNs = 0;  // accumulated GPU time
};

// One reading of every process and of the battery.
struct EnergyReading {
    std::map<int32_t, ProcessUsage> usage;
    std::optional<double> dischargeWatts;  // none: no power figure
    int cpuCount = 1;
    bool hasGPU = false;  // some process holds a GPU client
};

// Discharge power summed over the batteries, from power_now or current_now x voltage_now.
std::optional<double> batteryDischargeWatts();

EnergyReading readEnergies();

// Which application a process belongs to: the application of its cgroup scope,
// else its nearest running application (the process and at most five ancestors).
class AppResolver {
public:
    AppResolver();
    AppResolver(std::function<std::vector<RunningApp>()> apps, std::vector<DesktopEntry> entries);
    ~AppResolver();
    std::optional<QString> nameOf(int32_t pid);

private:
    std::function<std::vector<RunningApp>()> listApps_;
    std::optional<std::map<int32_t, QString>> apps_;  // listed on first need
    std::unique_ptr<std::vector<DesktopEntry>> entries_;
};

std::optional<QString> appNameOfPid(int32_t pid);

// `now` is the later reading; `elapsed` in nanoseconds. At most three entries of at
// least 0.05 W, highest first.
std::vector<EnergyEntry> rankEnergy(const EnergyReading& now, const EnergyReading& prev, double elapsed,
                                    const std::function<std::optional<QString>(int32_t)>& appOf);
std::vector<EnergyEntry> rankEnergy(const EnergyReading& now, const EnergyReading& prev, double elapsed);

class EnergyMonitor : public QObject {
    Q_OBJECT
public:
    using Reader = std::function<EnergyReading()>;
    using Ranker = std::function<std::vector<EnergyEntry>(const EnergyReading&, const EnergyReading&, double)>;

    EnergyMonitor();
    EnergyMonitor(Reader reader, Ranker ranker, Clock& clock);
    ~EnergyMonitor() override;

    // Main thread. The same state again does nothing.
    void setActive(bool on);
    bool isActive() const { return active_; }
    const std::vector<EnergyEntry>& top() const { return top_; }

signals:
    void topChanged();

private:
    void sample(uint64_t generation);
    void publish(std::vector<EnergyEntry> list);

    Reader reader_;
    Ranker ranker_;
    Clock& clock_;
    std::vector<EnergyEntry> top_;
    bool active_ = false;
    uint64_t generation_ = 0;  // main thread; a ranking of an earlier switch-on is dropped
    struct Prev {
        uint64_t time;
        EnergyReading energy;
    };
    std::optional<Prev> prev_;  // queue only
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    SerialQueue queue_{"telvin.energy", QoS::background};
    std::unique_ptr<RepeatingTimer> timer_;
};

#pragma once
// Notices a sustained heavy load (most often a video export), names the
// application behind it, and notices when it is over. Detection runs once a second
// on the queue "telvin.render"; the results are published on the main thread.
#include <QObject>
#include <QString>

#include <array>
#include <cstdint>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "services/load/heat_score.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"

class ProcessSource;

class RenderWatcher : public QObject {
    Q_OBJECT
public:
    using LogSink = std::function<void(const QString& line)>;

    // Live processes, the system clock, lines to "fan.log".
    RenderWatcher();
    RenderWatcher(std::shared_ptr<ProcessSource> source, Clock& clock, LogSink log);
    ~RenderWatcher() override;

    // Main thread.
    void setEnabled(bool on);
    bool isEnabled() const { return enabled_; }
    // While the sampler samples at the watcher's own pace (once a second), each sample
    // starts the tick instead of the watcher's timer: its thread is then woken by a
    // running one, not out of idle, which costs an idle app several times more.
    void setPacedBySamples(bool on);
    // Main thread, after each sample.
    void sampleTaken();
    // Ticks that run each second, on the watcher's timer or with the samples.
    static constexpr double tickSeconds = 1.0;
    void setTemp(std::optional<double> temp);
    const std::optional<QString>& activeApp() const { return activeApp_; }
    const std::optional<QString>& lastApp() const { return lastApp_; }
    const std::optional<Clock::WallTime>& startedAt() const { return startedAt_; }
    // Called on the main thread: true after a start is published, false after an end.
    std::function<void(bool)> onChange;

    // At application quit: stops the timer and waits for the queue. Connected to
    // QCoreApplication::aboutToQuit when an application exists.
    void shutdown();

    // The pure parts of detection; every input is an argument.
    using AppNames = std::map<int32_t, QString>;
    static int32_t appRoot(int32_t pid, const AppNames& apps, ProcessSource& source);
    static QString displayName(int32_t pid, const AppNames& apps, ProcessSource& source);
    static bool isExportApp(int32_t pid, const std::map<int32_t, double>& shares, const AppNames& apps,
                            const std::set<QString>& names, ProcessSource& source);
    static bool isDescendant(int32_t pid, int32_t root, const std::map<int32_t, int32_t>& parents);
    struct TickLoads {
        double machineCPU = 0, machineGPU = 0;
        bool rootKnown = false, alive = false;
        double treeCPU = 0, treeGPU = 0;
    };
    static bool isBusy(const TickLoads& t);
    static double quietLimit(std::optional<double> temp);

signals:
    void activeAppChanged();

private:
    struct Sample {
        uint64_t time;
        std::array<uint64_t, 4> ticks;
        std::map<int32_t, uint64_t> cpu, gpu;
    };
    struct Deltas {
        uint64_t nowNs = 0, dtNs = 0;
        double dt = 0;
        int cores = 1;
        double machineCPU = 0, machineGPU = 0;
        std::map<int32_t, double> cpu, gpu;
    };

    void tick();
    // The timer runs while enabled and not paced by the samples.
    void armTimer();
    void start(const Deltas& d);
    void endTest(const Deltas& d, const std::vector<int32_t>& pids, const std::map<int32_t, uint64_t>& cpu);
    void finish();
    void publishEnd();
    void log(const QString& line);
    QString temperatureText() const;

    std::shared_ptr<ProcessSource> source_;
    Clock& clock_;
    LogSink log_;

    // Main thread.
    std::optional<QString> activeApp_, lastApp_;
    std::optional<Clock::WallTime> startedAt_;
    std::unique_ptr<RepeatingTimer> timer_;
    bool enabled_ = false;
    bool paced_ = false;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);

    // Any thread: the sampler hands over the hottest temperature every sample, without
    // waking the queue for it (that would be a wakeup a second while nothing renders).
    mutable std::mutex tempLock_;
    std::optional<double> lastTemp_;
    std::optional<double> lastTemp() const;

    // Queue.
    std::optional<Sample> prev_;
    HeatScore heat_;
    double cool_ = 0;
    long tickCount_ = 0;
    bool rendering_ = false;
    std::optional<int32_t> rootPID_;
    QString loadName_;  // the name given at the start, for the cool-down line
    std::atomic<bool> stopping_{false};

    SerialQueue queue_{"telvin.render", QoS::utility};
};

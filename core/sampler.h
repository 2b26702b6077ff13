#pragma once
// The machine sampler: ticks on its own serial queue, builds one Snapshot per
// tick, and hands it to the main thread, where it becomes `latest`, feeds the
// short histories, is published while the popover is open, and goes to the
// per-sample hook.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/sampler_readers.h"
#include "core/snapshot.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"

struct StepTiming {
    QString name;
    double ms = 0;
};

class Sampler : public QObject {
    Q_OBJECT
    Q_PROPERTY(Snapshot snap READ snap NOTIFY snapChanged)
    Q_PROPERTY(std::vector<double> cpuHistory READ cpuHistory NOTIFY cpuHistoryChanged)
    Q_PROPERTY(std::vector<double> gpuHistory READ gpuHistory NOTIFY gpuHistoryChanged)
    Q_PROPERTY(std::vector<double> tempHistory READ tempHistory NOTIFY tempHistoryChanged)

public:
    static constexpr int cpuHistoryCap = 90;
    static constexpr int tempHistoryCap = 360;
    static constexpr double tempPointSpacing = 10;  // seconds
    static constexpr double hidPeriod = 5;
    static constexpr double slowPeriod = 2;

    // Creates the queue and nothing else: no reading, no timer. Must be made on
    // the main thread.
    explicit Sampler(double interval, std::unique_ptr<SamplerReaders> readers = makeSystemReaders(),
                     Clock& clock = Clock::system());
    ~Sampler() override;

    // Main thread, once: the start job (preparation, then one tick) on the
    // queue, and the timer.
    void start();
    // Any thread: one extra tick that includes the slow group.
    void refreshNow();
    // Main thread: restarts the repeating tick with the current interval.
    void scheduleTimer();
    double interval() const { return interval_; }
    // Main thread: stores the interval and restarts a running timer with it.
    void setInterval(double seconds);

    // The start job's preparation, run on the calling thread (diagnostic modes
    // prepare a sampler this way instead of starting it).
    void prepare();
    // One complete sample on the calling thread.
    Snapshot sample(bool force);
    // Cost of each step of the last sample (the thread that sampled).
    const std::vector<StepTiming>& timings() const { return timings_; }
    QString smcSummary() const { return readers_->smcSummary(); }

    // Main thread.
    void record(const Snapshot& s);
    void publish();

    const Snapshot& latest() const { return latest_; }
    const std::vector<double>& cpuHist() const { return cpuHist_; }
    const std::vector<double>& gpuHist() const { return gpuHist_; }
    const std::vector<double>& tempHist() const { return tempHist_; }
    bool publishing() const { return publishing_; }
    void setPublishing(bool on) { publishing_ = on; }
    // The per-sample hook; set once before start.
    std::function<void(const Snapshot&)> onUpdate;

    // Published (copied from the above only by publish()).
    const Snapshot& snap() const { return snap_; }
    const std::vector<double>& cpuHistory() const { return cpuHistory_; }
    const std::vector<double>& gpuHistory() const { return gpuHistory_; }
    const std::vector<double>& tempHistory() const { return tempHistory_; }

    SerialQueue& queue() { return *queue_; }

signals:
    void snapChanged();
    void cpuHistoryChanged();
    void gpuHistoryChanged();
    void tempHistoryChanged();

private:
    void tick();
    template <class F>
    auto timed(const QString& name, F&& step);  // a literal name: no allocation per tick

    Clock& clock_;
    std::unique_ptr<SamplerReaders> readers_;
    // Lets jobs on other threads find out that the sampler is gone.
    std::shared_ptr<int> life_ = std::make_shared<int>(0);
    // Copied by work on other threads; never changes, so reading it needs no lock
    // while the destructor resets life_.
    const std::weak_ptr<int> alive_ = life_;

    // Main thread.
    Snapshot snap_;
    std::vector<double> cpuHistory_, gpuHistory_, tempHistory_;
    Snapshot latest_;
    std::vector<double> cpuHist_, gpuHist_, tempHist_;
    std::optional<double> lastTempPoint_;  // uptime seconds
    bool publishing_ = false;
    double interval_;

    // Sampler queue.
    double lastSlow_ = -100;
    double lastHID_ = -100;
    Snapshot slow_;
    HidTemps hid_;
    std::vector<StepTiming> timings_;

    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<RepeatingTimer> timer_;
};

Q_DECLARE_METATYPE(Snapshot)

/*
 * Samples the machine on a serial queue and hands each result to the main thread. Queue jobs own
 * the slow and HID caches, their clocks and the step timings; the main thread owns the latest
 * snapshot, the histories and their published copies, so the hop between the two in tick()
 * replaces locking. Each job carries a weak token that the destructor expires before it drains the
 * queue. start() must queue its preparation before it arms the timer.
 */
#include "core/sampler.h"

#include <chrono>
#include <cmath>

#include "core/sampler_fans.h"

namespace {

constexpr double defaultInterval = 1.0;

// A hand-edited setting of 0, a negative or a non-number would make the timer spin.
double usableInterval(double seconds) {
    // Infinity fails the test as NaN does: 0.5 stays 0.5, while -1 and infinity become 1.
    return std::isfinite(seconds) && seconds > 0 ? seconds : defaultInterval;
}

// Drops from the front, where the oldest values are: 91 values with a cap of 90 lose one.
void keepNewest(std::vector<double>& values, size_t cap) {
    if (values.size() > cap) values.erase(values.begin(), values.end() - static_cast<std::ptrdiff_t>(cap));
}

}  // namespace

// Null readers are replaced by the base class, whose methods do nothing, so readers_ can be called
// without a check.
Sampler::Sampler(double interval, std::unique_ptr<SamplerReaders> readers, Clock& clock)
    : clock_(clock),
      readers_(readers ? std::move(readers) : std::make_unique<SamplerReaders>()),
      snap_(Snapshot::empty(clock)),
      latest_(Snapshot::empty(clock)),
      interval_(usableInterval(interval)),
      slow_(Snapshot::empty(clock)),
      queue_(std::make_unique<SerialQueue>("telvin.sampler", QoS::utility)) {
    std::weak_ptr<int> alive = alive_;
    timer_ = std::make_unique<RepeatingTimer>(
        *queue_,
        [this, alive] {
            if (alive.lock()) tick();
        },
        clock_);
}

Sampler::~Sampler() {
    // Expiring the token first turns jobs that have not begun, here or on the main queue, into
    // no-ops; stopping the timer next keeps new ticks from joining the queue while it drains.
    life_.reset();
    timer_->stop();
    // Whatever is still queued sees the sampler gone; the running tick finishes first.
    queue_->drain();
}

void Sampler::start() {
    std::weak_ptr<int> alive = alive_;
    // Queued ahead of the timer's first tick, so on the serial queue no tick runs before
    // prepare().
    queue_->async([this, alive] {
        if (!alive.lock()) return;
        prepare();
        tick();
    });
    scheduleTimer();
}

void Sampler::prepare() { readers_->start(); }

void Sampler::refreshNow() {
    std::weak_ptr<int> alive = alive_;
    queue_->async([this, alive] {
        if (!alive.lock()) return;
        // Makes the slow group due at once: at uptime 50 the gap is 150, over slowPeriod. Set
        // inside the job because lastSlow_ belongs to the queue.
        lastSlow_ = -100;
        tick();
    });
}

void Sampler::scheduleTimer() { timer_->start(interval_); }

void Sampler::setInterval(double seconds) {
    interval_ = usableInterval(seconds);
    // A stopped timer stays stopped; the new interval then waits for the next scheduleTimer().
    if (timer_->isRunning()) scheduleTimer();
}

template <class F>
auto Sampler::timed(const QString& name, F&& step) {
    const auto begin = std::chrono::steady_clock::now();
    auto finish = [&] {
        const std::chrono::duration<double, std::milli> ms = std::chrono::steady_clock::now() - begin;
        timings_.push_back({name, ms.count()});
    };
    // A void result cannot be stored in a variable, so such steps take their own branch.
    if constexpr (std::is_void_v<std::invoke_result_t<F>>) {
        step();
        finish();
    } else {
        auto result = step();
        finish();
        return result;
    }
}

Snapshot Sampler::sample(bool force) {
    Snapshot s = Snapshot::empty(clock_);
    // Slow and HID steps therefore appear only for a sample that ran them.
    timings_.clear();

    timed(QStringLiteral("CPU"), [&] { readers_->readCPU(s); });
    s.gpu = timed(QStringLiteral("GPU"), [&] { return readers_->readGPU(); });
    timed(QStringLiteral("記憶體"), [&] { readers_->readMemory(s); });
    timed(QStringLiteral("硬碟容量"), [&] { readers_->readVolumes(s); });
    timed(QStringLiteral("硬碟讀寫"), [&] { readers_->readDiskIO(s); });
    timed(QStringLiteral("網路"), [&] { readers_->readNetwork(s); });

    const double now = clock_.uptime();
    if (force || now - lastHID_ >= hidPeriod) {
        lastHID_ = now;
        timed(QStringLiteral("HID溫度"), [&] { readers_->readHIDTemps(hid_); });
    }
    if (force || now - lastSlow_ >= slowPeriod) {
        lastSlow_ = now;
        // Starts empty, so a value the slow readers no longer deliver disappears instead of
        // lingering from the last round.
        Snapshot fresh = Snapshot::empty(clock_);
        timed(QStringLiteral("SMC溫度"), [&] { readers_->readSMCTemps(fresh); });
        // Must precede readFans(): numbered afterwards, a read begun before a fan command could
        // pass for a later one.
        fresh.fansRead = FanReader::startRead();
        timed(QStringLiteral("風扇"), [&] { readers_->readFans(fresh); });
        fresh.battery = timed(QStringLiteral("電池"), [&] { return readers_->readBattery(); });
        slow_ = std::move(fresh);
    }

    s.cpuTemp = slow_.cpuTemp;
    // Average and maximum fall back to the HID die separately, so the two can come from different
    // sources.
    if (!s.cpuTemp && hid_.die) s.cpuTemp = hid_.die->avg;
    s.cpuTempMax = slow_.cpuTempMax;
    if (!s.cpuTempMax && hid_.die) s.cpuTempMax = hid_.die->max;
    s.gpuTemp = slow_.gpuTemp;
    s.ssdTemp = hid_.ssd;
    s.batteryTemp = slow_.batteryTemp;
    if (!s.batteryTemp) s.batteryTemp = hid_.battery;
    if (!s.batteryTemp && slow_.battery) s.batteryTemp = slow_.battery->tempC;
    s.fans = slow_.fans;
    s.fansRead = slow_.fansRead;
    s.battery = slow_.battery;

    s.timestamp = clock_.wallNow();
    return s;
}

void Sampler::tick() {
    Snapshot s = sample(false);
    std::weak_ptr<int> alive = alive_;
    mainQueue().async([this, alive, s = std::move(s)] {
        if (!alive.lock()) return;
        record(s);
        if (publishing_) publish();
        if (onUpdate) onUpdate(s);
    });
}

void Sampler::record(const Snapshot& s) {
    latest_ = s;
    cpuHist_.push_back(s.cpuTotal);
    keepNewest(cpuHist_, cpuHistoryCap);
    // A missing load counts as 0, which keeps this history as long as the CPU one.
    gpuHist_.push_back(s.gpu.value_or(0));
    keepNewest(gpuHist_, cpuHistoryCap);
    // Spaced on the monotonic clock, so a wall-clock step back cannot freeze the history.
    const double now = clock_.uptime();
    // A sample without a temperature leaves lastTempPoint_ alone, so the next reading is not
    // delayed by it.
    if (s.cpuTemp && (!lastTempPoint_ || now - *lastTempPoint_ >= tempPointSpacing)) {
        lastTempPoint_ = now;
        tempHist_.push_back(*s.cpuTemp);
        keepNewest(tempHist_, tempHistoryCap);
    }
}

void Sampler::publish() {
    // Each copy is signalled before the next is made: a snapChanged handler still sees the old
    // histories.
    snap_ = latest_;
    emit snapChanged();
    cpuHistory_ = cpuHist_;
    emit cpuHistoryChanged();
    gpuHistory_ = gpuHist_;
    emit gpuHistoryChanged();
    tempHistory_ = tempHist_;
    emit tempHistoryChanged();
}

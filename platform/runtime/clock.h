#pragma once
// Time for every interval (monotonic) and for stored dates (wall clock), and the
// delayed delivery that timers use. Tests drive a ManualClock instead of sleeping.
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class Queue;
class WorkItem;

class Clock {
public:
    using WallTime = std::chrono::system_clock::time_point;
    virtual ~Clock();
    // Seconds since an arbitrary start; never goes backwards.
    virtual double uptime() const = 0;
    virtual WallTime wallNow() const = 0;
    // Delivers item to queue after `seconds`.
    virtual void schedule(double seconds, Queue& queue, std::shared_ptr<WorkItem> item) = 0;

    static Clock& system();
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(double uptime = 1000.0, WallTime wall = WallTime(std::chrono::seconds(1'800'000'000)));
    double uptime() const override;
    WallTime wallNow() const override;
    void schedule(double seconds, Queue& queue, std::shared_ptr<WorkItem> item) override;

    // Moves time forward, running every item that falls due in order, each on
    // its queue and waited for.
    void advance(double seconds);
    // Steps only the wall clock (as when the user changes the date).
    void setWall(WallTime wall);
    size_t pendingCount() const;

private:
    struct Pending {
        double due;
        uint64_t seq;
        std::weak_ptr<void> queueAlive;
        Queue* queue;
        std::shared_ptr<WorkItem> item;
    };
    mutable std::mutex mutex_;
    double uptime_;
    WallTime wall_;
    uint64_t seq_ = 0;
    std::vector<Pending> pending_;
};

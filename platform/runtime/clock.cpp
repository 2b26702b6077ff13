/*
 * Supplies monotonic time, wall time and delayed delivery of work items to queues, once over the
 * system clock and Qt timers and once under manual control. The system clock keeps no list of its
 * own: a Qt timer's closure holds each item until it expires. The manual clock stores items with a
 * due time and stands still until advance is called, which delivers them earliest first and waits
 * for each one.
 */
#include "platform/runtime/clock.h"

#include <QMetaObject>
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <ctime>

#include "platform/runtime/dispatch.h"

Clock::~Clock() = default;

namespace {

class SystemClock final : public Clock {
public:
    double uptime() const override {
        timespec ts;
        clock_gettime(CLOCK_MONOTONIC, &ts);
        return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
    }
    WallTime wallNow() const override { return std::chrono::system_clock::now(); }

    void schedule(double seconds, Queue& queue, std::shared_ptr<WorkItem> item) override {
        // Rounds to the nearest millisecond, so 0.0016 s gives 2. The cap of 2.0e9 keeps a very
        // long delay within the range of int.
        const int ms = static_cast<int>(std::min(seconds * 1000.0 + 0.5, 2.0e9));
        // Armed from the queue's own thread (a repeating timer re-arming itself), the
        // timer lives there: that thread's event loop waits for it, and at expiry no
        // other thread wakes. An idle app's cost is mostly these wakeups.
        if (QObject* home = queue.timerHome(); home && queue.isCurrent()) {
            QTimer::singleShot(ms, Qt::CoarseTimer, home, [item] { item->perform(); });
            return;
        }
        // From elsewhere one timer thread serves every queue; at expiry the item is
        // handed to its queue.
        std::weak_ptr<void> alive = queue.aliveToken();
        // The raw pointer is used only if the token still locks at expiry; an item whose queue has
        // gone is dropped.
        Queue* q = &queue;
        timers().async([ms, alive, q, item] {
            QTimer::singleShot(ms, Qt::CoarseTimer, timers().context(), [alive, q, item] {
                if (item->isCancelled()) return;
                if (auto lock = alive.lock()) q->async(item);
            });
        });
    }

private:
    static SerialQueue& timers() {
        static SerialQueue* q = new SerialQueue("pelorin.timers");  // lives as long as the process
        return *q;
    }
};

}  // namespace

Clock& Clock::system() {
    static SystemClock* c = new SystemClock;
    return *c;
}

ManualClock::ManualClock(double uptime, WallTime wall) : uptime_(uptime), wall_(wall) {}

double ManualClock::uptime() const {
    std::lock_guard lock(mutex_);
    return uptime_;
}

Clock::WallTime ManualClock::wallNow() const {
    std::lock_guard lock(mutex_);
    return wall_;
}

void ManualClock::schedule(double seconds, Queue& queue, std::shared_ptr<WorkItem> item) {
    std::lock_guard lock(mutex_);
    // A negative delay falls due at the current time. The sequence number keeps items with equal
    // due times in the order they were scheduled.
    pending_.push_back({uptime_ + std::max(0.0, seconds), seq_++, queue.aliveToken(), &queue, std::move(item)});
}

// Items scheduled by a running item count too if they fall due in time. From 1000, advance(10)
// runs an item due at 1003; if that one schedules another 4 s ahead, it runs at 1007, and the
// clock ends at 1010.
void ManualClock::advance(double seconds) {
    double target;
    {
        std::lock_guard lock(mutex_);
        target = uptime_ + seconds;
    }
    for (;;) {
        Pending next;
        {
            std::lock_guard lock(mutex_);
            auto it = std::min_element(pending_.begin(), pending_.end(), [](const Pending& a, const Pending& b) {
                return a.due < b.due || (a.due == b.due && a.seq < b.seq);
            });
            if (it == pending_.end() || it->due > target) break;
            next = std::move(*it);
            pending_.erase(it);
            // The wall clock moves by the same step as uptime instead of being computed from it,
            // so a date set with setWall keeps its offset.
            auto step = std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(next.due - uptime_));
            wall_ += step;
            uptime_ = next.due;
        }
        if (next.item->isCancelled()) continue;
        if (auto alive = next.queueAlive.lock()) {
            auto item = next.item;
            // Runs with the mutex released, because the item may read this clock or schedule on
            // it.
            next.queue->runAndWait([item] { item->perform(); });
        }
    }
    std::lock_guard lock(mutex_);
    wall_ += std::chrono::duration_cast<WallTime::duration>(std::chrono::duration<double>(target - uptime_));
    uptime_ = target;
}

void ManualClock::setWall(WallTime wall) {
    std::lock_guard lock(mutex_);
    wall_ = wall;
}

size_t ManualClock::pendingCount() const {
    std::lock_guard lock(mutex_);
    size_t n = 0;
    // Cancelled items stay in the list until advance reaches them, so they are skipped here.
    for (const auto& p : pending_)
        if (!p.item->isCancelled()) ++n;
    return n;
}

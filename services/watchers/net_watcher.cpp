/*
 * Debounces connection changes: pathUpdated moves the monitor's news to the main queue, handle
 * starts or restarts the quiet time, and fire reports. last_ holds the starting state or the last
 * one that outlasted the quiet time, so new updates are compared with that and not with the
 * previous update.
 */
#include "services/watchers/net_watcher.h"

NetWatcher::NetWatcher() : NetWatcher(Clock::system(), true) {}

NetWatcher::NetWatcher(Clock& clock) : NetWatcher(clock, false) {}

NetWatcher::NetWatcher(Clock& clock, bool watchSystem) : clock_(clock) {
    if (!watchSystem) return;
    queue_ = std::make_unique<SerialQueue>("telvin.net");
    monitor_ = std::make_unique<NetPathMonitor>();
    monitor_->start(*queue_, [watcher = std::weak_ptr<NetWatcher*>(self_)](const NetPath& path) {
        // `self_` is let go on the main thread only after the monitor is stopped.
        if (auto self = watcher.lock()) (*self)->pathUpdated(path);
    });
}

NetWatcher::~NetWatcher() {
    // Stopped before the other members go, since its callback runs on queue_ and reaches this
    // object.
    monitor_.reset();
    if (pending_) pending_->cancel();
}

void NetWatcher::pathUpdated(const NetPath& path) {
    const bool connected = path.satisfied;
    mainQueue().async([watcher = std::weak_ptr<NetWatcher*>(self_), connected] {
        if (auto self = watcher.lock()) (*self)->handle(connected);
    });
}

void NetWatcher::handle(bool connected) {
    if (!last_) {
        last_ = connected;  // the state at start is never reported
        return;
    }
    // Any update restarts the wait, even a repeated one: lost at 0 s and again at 2 s is reported
    // at 5 s. Lost at 0 s and back at 1 s cancels the wait and ends at the comparison below.
    if (pending_) {
        pending_->cancel();
        pending_.reset();
    }
    if (connected == *last_) return;  // reverted within the quiet time
    pending_ = after(quietSeconds, mainQueue(), [watcher = std::weak_ptr<NetWatcher*>(self_), connected] {
        if (auto self = watcher.lock()) (*self)->fire(connected);
    }, clock_);
}

void NetWatcher::fire(bool connected) {
    // State is settled before the callback, so onChange sees the new last() and no pending work.
    pending_.reset();
    last_ = connected;
    if (onChange) onChange(connected);
}

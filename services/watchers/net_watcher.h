#pragma once
// Follows the network path and reports, after 3 s without any change, that the
// connection was lost (false) or has come back (true). The state at the start is
// never reported, nor a change that reverts within the quiet time.
#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/net_path_monitor.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"

class NetWatcher {
public:
    static constexpr double quietSeconds = 3.0;

    // Watches the system's path at once, on the queue "telvin.net".
    NetWatcher();
    // Watches nothing: path updates come from whoever calls `pathUpdated`.
    explicit NetWatcher(Clock& clock);
    ~NetWatcher();
    NetWatcher(const NetWatcher&) = delete;
    NetWatcher& operator=(const NetWatcher&) = delete;

    // Called on the main queue: true when the connection is back, false when lost.
    std::function<void(bool)> onChange;

    // The three steps of the debounce: a path from the monitor (its queue), then
    // on the main queue the update and the report.
    void pathUpdated(const NetPath& path);
    void handle(bool connected);
    void fire(bool connected);

    // Main queue.
    const std::optional<bool>& last() const { return last_; }
    bool hasPending() const { return pending_ != nullptr; }

private:
    NetWatcher(Clock& clock, bool watchSystem);

    Clock& clock_;
    std::optional<bool> last_;
    std::shared_ptr<WorkItem> pending_;
    std::shared_ptr<NetWatcher*> self_ = std::make_shared<NetWatcher*>(this);  // held weakly by queued work
    std::unique_ptr<SerialQueue> queue_;
    std::unique_ptr<NetPathMonitor> monitor_;  // after the queue: stopped before it
};

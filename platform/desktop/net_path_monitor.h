#pragma once
// The system's network path, followed through the kernel's routing messages
// (rtnetlink: links, IPv4 and IPv6 addresses and routes). The path is satisfied
// when some interface other than loopback is up and running with an address,
// and a default route (IPv4 or IPv6) exists.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class SerialQueue;

struct NetPath {
    bool satisfied = false;
    std::vector<std::string> interfaces;  // up, running, not loopback, with an address; by name
    bool defaultRoute = false;
    bool operator==(const NetPath&) const = default;
};

class NetPathMonitor {
public:
    using Handler = std::function<void(const NetPath&)>;
    NetPathMonitor();
    ~NetPathMonitor();  // cancels
    NetPathMonitor(const NetPathMonitor&) = delete;
    NetPathMonitor& operator=(const NetPathMonitor&) = delete;

    // Starts watching on `queue` (which must outlive the watching): the handler
    // runs there once at the start and after each burst of messages that changed
    // the path. Without netlink it reports an unsatisfied path once.
    void start(SerialQueue& queue, Handler handler);
    // Stops; no handler runs after it returns.
    void cancel();

    // The path as the kernel has it now; none when netlink cannot be asked.
    static std::optional<NetPath> current();

private:
    struct Watch;
    std::shared_ptr<Watch> watch_;
    SerialQueue* queue_ = nullptr;
};

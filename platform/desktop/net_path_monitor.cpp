/*
 * Watches the kernel's network state over rtnetlink and reports whether there is a usable path.
 * start() subscribes on the given queue; each burst of change messages is read and thrown away,
 * after which current() asks for the links, addresses and routes afresh over a socket of its own.
 * The handler runs on that queue, first with the initial state and then only when the result
 * differs from the last one. cancel() takes the subscription down on the same queue.
 */
#include "platform/desktop/net_path_monitor.h"

#include <QObject>
#include <QSocketNotifier>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <set>

#include "platform/desktop/route_messages.h"
#include "platform/runtime/dispatch.h"

namespace {

// Closes the query socket on every way out of current().
struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

// With groups 0 the socket serves only for requests; a group mask subscribes it to change
// messages. The port id stays 0, so the kernel picks a free one and several sockets can coexist.
int openRoute(uint32_t groups, int flags) {
    int fd = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | flags, NETLINK_ROUTE);
    if (fd < 0) return -1;
    sockaddr_nl addr{};
    addr.nl_family = AF_NETLINK;
    addr.nl_groups = groups;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// One dump request; false when it could not be sent or answered in full.
bool dump(int fd, uint16_t type, uint32_t seq, RouteFacts& f) {
    struct {
        nlmsghdr h;
        rtgenmsg g;
    } req{};
    req.h.nlmsg_len = NLMSG_LENGTH(sizeof(rtgenmsg));
    req.h.nlmsg_type = type;
    req.h.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    req.h.nlmsg_seq = seq;
    req.g.rtgen_family = AF_UNSPEC;
    if (::send(fd, &req, req.h.nlmsg_len, 0) < 0) return false;
    alignas(nlmsghdr) char buf[32768];
    for (;;) {
        // The receive timeout set in current() shows up here as a negative result and makes the
        // dump fail.
        ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        switch (readRouteDatagram(buf, size_t(got), seq, f)) {
        // Leaves only the switch; the loop then receives the next part of the answer.
        case DumpProgress::more: break;
        case DumpProgress::done: return true;
        case DumpProgress::failed: return false;
        }
    }
}

}  // namespace

std::optional<NetPath> NetPathMonitor::current() {
    Fd sock(openRoute(0, 0));
    if (sock.fd < 0) return std::nullopt;
    timeval limit{5, 0};  // the kernel answers at once; never hang on it
    setsockopt(sock.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    RouteFacts f;
    uint32_t seq = 1;
    // The dumps run one after another, numbered 1 to 3, and add to the same facts. If one fails
    // there is no result at all, rather than a partial one.
    for (uint16_t type : {RTM_GETLINK, RTM_GETADDR, RTM_GETROUTE})
        if (!dump(sock.fd, type, seq++, f)) return std::nullopt;
    NetPath path;
    for (const auto& [index, link] : f.links) {
        // IFF_UP means the interface is switched on, IFF_RUNNING that it is operational, so an
        // enabled port without a cable drops out.
        const bool usable = (link.flags & IFF_UP) && (link.flags & IFF_RUNNING) && !(link.flags & IFF_LOOPBACK);
        if (usable && f.addressed.count(index)) path.interfaces.push_back(link.name);
    }
    std::sort(path.interfaces.begin(), path.interfaces.end());
    path.defaultRoute = f.defaultRoute;
    // An addressed interface without a default route is listed, yet the path is not satisfied.
    path.satisfied = !path.interfaces.empty() && path.defaultRoute;
    return path;
}

// Lives on the monitor's queue: the subscription socket and its notifier.
struct NetPathMonitor::Watch {
    Handler handler;
    int fd = -1;
    QSocketNotifier* notifier = nullptr;
    std::optional<NetPath> last;

    void report() {
        // A failed query is reported as a default-constructed NetPath. The first report always
        // reaches the handler, since last is still empty.
        NetPath now = current().value_or(NetPath{});
        if (last && *last == now) return;  // messages that changed nothing that matters
        last = now;
        handler(now);
    }
    void drain() {
        // Read the whole burst; what it said is read back from the kernel's tables.
        alignas(nlmsghdr) char buf[32768];
        for (;;) {
            ssize_t got = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            // ENOBUFS means messages were lost to a full buffer. That costs nothing here, as
            // report() queries the full state anyway.
            if (got > 0 || (got < 0 && (errno == EINTR || errno == ENOBUFS))) continue;
            break;
        }
        report();
    }
    // The notifier goes before the descriptor it watches is closed. A second call finds nothing
    // left to do.
    void stop() {
        delete notifier;
        notifier = nullptr;
        if (fd >= 0) ::close(fd);
        fd = -1;
    }
};

NetPathMonitor::NetPathMonitor() = default;

NetPathMonitor::~NetPathMonitor() { cancel(); }

void NetPathMonitor::start(SerialQueue& queue, Handler handler) {
    cancel();
    queue_ = &queue;
    watch_ = std::make_shared<Watch>();
    watch_->handler = std::move(handler);
    // The block shares ownership of the Watch, so it stays alive until the block has run.
    queue.async([watch = watch_, context = queue.context()] {
        watch->fd = openRoute(RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                                  RTMGRP_IPV6_ROUTE,
                              SOCK_NONBLOCK);
        if (watch->fd >= 0) {
            watch->notifier = new QSocketNotifier(watch->fd, QSocketNotifier::Read, context);
            // The raw pointer holds because stop() deletes the notifier, and with it this
            // connection, before the Watch is released.
            QObject::connect(watch->notifier, &QSocketNotifier::activated, context, [w = watch.get()] { w->drain(); });
        }
        // Comes after subscribing, so a change during the first query still raises a message.
        // Without a subscription this is the only report.
        watch->report();
    });
}

void NetPathMonitor::cancel() {
    if (!watch_) return;
    // Waiting for stop() means no handler call comes from this watch once cancel() has returned.
    queue_->runAndWait([watch = watch_] { watch->stop(); });
    watch_.reset();
    queue_ = nullptr;
}

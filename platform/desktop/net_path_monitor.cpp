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

#include "platform/runtime/dispatch.h"

namespace {

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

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

// The attributes of one message, by type.
std::map<unsigned short, const rtattr*> attributes(const rtattr* rta, int len) {
    std::map<unsigned short, const rtattr*> out;
    for (; RTA_OK(rta, len); rta = RTA_NEXT(rta, len)) out.emplace(rta->rta_type, rta);
    return out;
}

struct Facts {
    struct Link {
        std::string name;
        unsigned flags = 0;
    };
    std::map<int, Link> links;
    std::set<int> addressed;  // interfaces with a usable address
    bool defaultRoute = false;
};

void readLink(const nlmsghdr* h, Facts& f) {
    const auto* ifi = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
    auto attrs = attributes(IFLA_RTA(ifi), static_cast<int>(IFLA_PAYLOAD(h)));
    Facts::Link link;
    link.flags = ifi->ifi_flags;
    if (auto it = attrs.find(IFLA_IFNAME); it != attrs.end())
        link.name = std::string(static_cast<const char*>(RTA_DATA(it->second)),
                                strnlen(static_cast<const char*>(RTA_DATA(it->second)), RTA_PAYLOAD(it->second)));
    f.links[ifi->ifi_index] = std::move(link);
}

void readAddress(const nlmsghdr* h, Facts& f) {
    const auto* ifa = static_cast<const ifaddrmsg*>(NLMSG_DATA(h));
    auto attrs = attributes(IFA_RTA(ifa), static_cast<int>(IFA_PAYLOAD(h)));
    uint32_t flags = ifa->ifa_flags;
    if (auto it = attrs.find(IFA_FLAGS); it != attrs.end() && RTA_PAYLOAD(it->second) >= sizeof(uint32_t))
        std::memcpy(&flags, RTA_DATA(it->second), sizeof flags);
    // Link-local addresses come with every link and reach no network; an IPv6
    // address still under duplicate detection is not usable yet.
    if (ifa->ifa_scope >= RT_SCOPE_LINK) return;
    if (flags & (IFA_F_TENTATIVE | IFA_F_DADFAILED)) return;
    f.addressed.insert(static_cast<int>(ifa->ifa_index));
}

void readRoute(const nlmsghdr* h, Facts& f) {
    const auto* rt = static_cast<const rtmsg*>(NLMSG_DATA(h));
    if (rt->rtm_family != AF_INET && rt->rtm_family != AF_INET6) return;
    if (rt->rtm_dst_len != 0 || rt->rtm_type != RTN_UNICAST) return;
    if (rt->rtm_flags & (RTNH_F_DEAD | RTNH_F_LINKDOWN)) return;  // kept, but the kernel will not use it
    auto attrs = attributes(RTM_RTA(rt), static_cast<int>(RTM_PAYLOAD(h)));
    uint32_t table = rt->rtm_table;
    if (auto it = attrs.find(RTA_TABLE); it != attrs.end() && RTA_PAYLOAD(it->second) >= sizeof(uint32_t))
        std::memcpy(&table, RTA_DATA(it->second), sizeof table);
    if (table == RT_TABLE_LOCAL) return;
    f.defaultRoute = true;
}

// One dump request; false when it could not be sent or answered in full.
bool dump(int fd, uint16_t type, uint32_t seq, Facts& f) {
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
        ssize_t got = ::recv(fd, buf, sizeof buf, 0);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        int len = static_cast<int>(got);
        for (auto* h = reinterpret_cast<nlmsghdr*>(buf); NLMSG_OK(h, static_cast<unsigned>(len)); h = NLMSG_NEXT(h, len)) {
            if (h->nlmsg_seq != seq) continue;
            if (h->nlmsg_type == NLMSG_DONE) return true;
            if (h->nlmsg_type == NLMSG_ERROR) return false;
            if (h->nlmsg_type == RTM_NEWLINK) readLink(h, f);
            else if (h->nlmsg_type == RTM_NEWADDR) readAddress(h, f);
            else if (h->nlmsg_type == RTM_NEWROUTE) readRoute(h, f);
        }
    }
}

}  // namespace

std::optional<NetPath> NetPathMonitor::current() {
    Fd sock(openRoute(0, 0));
    if (sock.fd < 0) return std::nullopt;
    timeval limit{5, 0};  // the kernel answers at once; never hang on it
    setsockopt(sock.fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    Facts f;
    uint32_t seq = 1;
    for (uint16_t type : {RTM_GETLINK, RTM_GETADDR, RTM_GETROUTE})
        if (!dump(sock.fd, type, seq++, f)) return std::nullopt;
    NetPath path;
    for (const auto& [index, link] : f.links) {
        const bool usable = (link.flags & IFF_UP) && (link.flags & IFF_RUNNING) && !(link.flags & IFF_LOOPBACK);
        if (usable && f.addressed.count(index)) path.interfaces.push_back(link.name);
    }
    std::sort(path.interfaces.begin(), path.interfaces.end());
    path.defaultRoute = f.defaultRoute;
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
            if (got > 0 || (got < 0 && (errno == EINTR || errno == ENOBUFS))) continue;
            break;
        }
        report();
    }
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
    queue.async([watch = watch_, context = queue.context()] {
        watch->fd = openRoute(RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                                  RTMGRP_IPV6_ROUTE,
                              SOCK_NONBLOCK);
        if (watch->fd >= 0) {
            watch->notifier = new QSocketNotifier(watch->fd, QSocketNotifier::Read, context);
            QObject::connect(watch->notifier, &QSocketNotifier::activated, context, [w = watch.get()] { w->drain(); });
        }
        watch->report();
    });
}

void NetPathMonitor::cancel() {
    if (!watch_) return;
    queue_->runAndWait([watch = watch_] { watch->stop(); });
    watch_.reset();
    queue_ = nullptr;
}

#include "platform/desktop/route_messages.h"

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>

namespace {

// The attributes of one message, by type.
std::map<unsigned short, const rtattr*> attributes(const rtattr* rta, int len) {
    std::map<unsigned short, const rtattr*> out;
    for (; RTA_OK(rta, len); rta = RTA_NEXT(rta, len)) out.emplace(rta->rta_type, rta);
    return out;
}

// The message holds its fixed part: what it claims is all received, checked by the caller.
template <class Fixed>
bool holds(const nlmsghdr* h) {
    return h->nlmsg_len >= NLMSG_LENGTH(sizeof(Fixed));
}

void readLink(const nlmsghdr* h, RouteFacts& f) {
    if (!holds<ifinfomsg>(h)) return;
    const auto* ifi = static_cast<const ifinfomsg*>(NLMSG_DATA(h));
    auto attrs = attributes(IFLA_RTA(ifi), static_cast<int>(IFLA_PAYLOAD(h)));
    RouteFacts::Link link;
    link.flags = ifi->ifi_flags;
    if (auto it = attrs.find(IFLA_IFNAME); it != attrs.end())
        link.name = std::string(static_cast<const char*>(RTA_DATA(it->second)),
                                strnlen(static_cast<const char*>(RTA_DATA(it->second)), RTA_PAYLOAD(it->second)));
    f.links[ifi->ifi_index] = std::move(link);
}

void readAddress(const nlmsghdr* h, RouteFacts& f) {
    if (!holds<ifaddrmsg>(h)) return;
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

void readRoute(const nlmsghdr* h, RouteFacts& f) {
    if (!holds<rtmsg>(h)) return;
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

}  // namespace

DumpProgress readRouteDatagram(const void* data, size_t size, uint32_t seq, RouteFacts& f) {
    // Every length is checked against what is left: a message's length need not be a
    // multiple of four, and the padding after the last one need not have been received.
    const char* at = static_cast<const char*>(data);
    size_t left = size;
    while (left >= sizeof(nlmsghdr)) {
        const auto* h = reinterpret_cast<const nlmsghdr*>(at);
        if (h->nlmsg_len < sizeof(nlmsghdr) || h->nlmsg_len > left) break;
        const size_t step = std::min<size_t>(NLMSG_ALIGN(h->nlmsg_len), left);
        at += step;
        left -= step;
        if (h->nlmsg_seq != seq) continue;
        if (h->nlmsg_type == NLMSG_DONE) return DumpProgress::done;
        if (h->nlmsg_type == NLMSG_ERROR) return DumpProgress::failed;
        if (h->nlmsg_type == RTM_NEWLINK) readLink(h, f);
        else if (h->nlmsg_type == RTM_NEWADDR) readAddress(h, f);
        else if (h->nlmsg_type == RTM_NEWROUTE) readRoute(h, f);
    }
    return DumpProgress::more;
}

// Datagrams of the routing dumps, well-formed and malformed: nothing past the bytes
// received may be read, whatever lengths the messages claim.
#include "platform/desktop/route_messages.h"

#include <gtest/gtest.h>

#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kSeq = 7;

// Bytes of netlink messages, each padded to the netlink alignment.
class Datagram {
public:
    // A message of `type` holding `body` and attributes; `claimed` overrides its length.
    Datagram& message(uint16_t type, const std::string& body, const std::string& attrs = {}, int claimed = -1) {
        nlmsghdr h{};
        h.nlmsg_len = claimed >= 0 ? uint32_t(claimed) : uint32_t(NLMSG_LENGTH(body.size() + attrs.size()));
        h.nlmsg_type = type;
        h.nlmsg_seq = kSeq;
        std::string m(reinterpret_cast<const char*>(&h), sizeof h);
        m += body + attrs;
        bytes_ += m;
        bytes_.resize(NLMSG_ALIGN(bytes_.size()), '\0');
        return *this;
    }
    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

template <class T>
std::string raw(const T& value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

std::string attribute(uint16_t type, const std::string& payload) {
    rtattr a{};
    a.rta_len = uint16_t(RTA_LENGTH(payload.size()));
    a.rta_type = type;
    std::string out = raw(a) + payload;
    out.resize(RTA_ALIGN(out.size()), '\0');
    return out;
}

std::string link(int index, const char* name) {
    ifinfomsg i{};
    i.ifi_index = index;
    i.ifi_flags = IFF_UP | IFF_RUNNING;
    return raw(i) + attribute(IFLA_IFNAME, std::string(name) + '\0');
}
std::string linkBody(int index) { return link(index, "").substr(0, sizeof(ifinfomsg)); }
std::string linkAttrs(const char* name) { return link(0, name).substr(sizeof(ifinfomsg)); }

std::string address(int index) {
    ifaddrmsg a{};
    a.ifa_family = AF_INET;
    a.ifa_index = uint32_t(index);
    a.ifa_scope = RT_SCOPE_UNIVERSE;
    return raw(a);
}

std::string defaultRoute() {
    rtmsg r{};
    r.rtm_family = AF_INET;
    r.rtm_type = RTN_UNICAST;
    r.rtm_table = RT_TABLE_MAIN;
    return raw(r);
}

// Reads the first `received` bytes of `all`, from storage that holds every byte
// of `all` (so a reader that runs past `received` finds the bytes after it).
DumpProgress read(const std::string& all, size_t received, RouteFacts& facts) {
    std::vector<uint32_t> storage((all.size() + 3) / 4 + 1, 0);
    std::memcpy(storage.data(), all.data(), all.size());
    return readRouteDatagram(storage.data(), received, kSeq, facts);
}

TEST(RouteMessages, AWholeDumpGivesItsFacts) {
    const std::string d = Datagram()
                              .message(RTM_NEWLINK, linkBody(2), linkAttrs("eth0"))
                              .message(RTM_NEWADDR, address(2))
                              .message(RTM_NEWROUTE, defaultRoute())
                              .message(NLMSG_DONE, std::string(4, '\0'))
                              .bytes();
    RouteFacts f;
    EXPECT_EQ(read(d, d.size(), f), DumpProgress::done);
    ASSERT_EQ(f.links.count(2), 1u);
    EXPECT_EQ(f.links[2].name, "eth0");
    EXPECT_EQ(f.links[2].flags, unsigned(IFF_UP | IFF_RUNNING));
    EXPECT_EQ(f.addressed, std::set<int>{2});
    EXPECT_TRUE(f.defaultRoute);
}

// Each datagram ends with a message the bytes after it would complete: a reader that
// trusts a claimed length (or walks on from a length that is not a multiple of
// four) takes the link, address or route that lies past the received bytes.
TEST(RouteMessages, NothingPastTheReceivedBytesIsRead) {
    const std::string ghost = Datagram()
                                  .message(RTM_NEWLINK, linkBody(9), linkAttrs("ghost"))
                                  .message(RTM_NEWADDR, address(9))
                                  .message(RTM_NEWROUTE, defaultRoute())
                                  .bytes();
    const std::string header = Datagram().message(RTM_NEWLINK, "", "", NLMSG_HDRLEN).bytes();
    struct Case {
        const char* name;
        std::string all;
        size_t received;
    };
    const std::string oddLink = Datagram().message(RTM_NEWLINK, linkBody(3) + "x", "", int(NLMSG_LENGTH(sizeof(ifinfomsg)) + 1)).bytes();
    const Case cases[] = {
        {"a last message whose length is not a multiple of four", oddLink + ghost,
         NLMSG_LENGTH(sizeof(ifinfomsg)) + 1},
        {"a link message without its fixed part", header + linkBody(9) + linkAttrs("ghost"), NLMSG_HDRLEN},
        {"an address message without its fixed part",
         Datagram().message(RTM_NEWADDR, "", "", NLMSG_HDRLEN).bytes() + address(9), NLMSG_HDRLEN},
        {"a route message without its fixed part",
         Datagram().message(RTM_NEWROUTE, "", "", NLMSG_HDRLEN).bytes() + defaultRoute(), NLMSG_HDRLEN},
        {"a message claiming more than was received", Datagram().message(RTM_NEWLINK, linkBody(9), linkAttrs("ghost")).bytes(),
         NLMSG_HDRLEN + 4},
        {"fewer bytes than a header", ghost, NLMSG_HDRLEN - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_LE(c.received, c.all.size());
        RouteFacts f;
        EXPECT_EQ(read(c.all, c.received, f), DumpProgress::more);
        EXPECT_EQ(f.links.count(9), 0u);
        for (const auto& [index, l] : f.links) EXPECT_NE(l.name, "ghost");
        EXPECT_TRUE(f.addressed.empty());
        EXPECT_FALSE(f.defaultRoute);
    }
}

}  // namespace

// The path monitor against the kernel's own tables, in a private network
// namespace with a veth pair.
#include <gtest/gtest.h>

#include <sched.h>
#include <unistd.h>

#include <functional>
#include <mutex>
#include <vector>

#include "platform/desktop/net_path_monitor.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/spawn.h"
#include "tests/support/qt_app.h"

namespace {

class NetLink : public ::testing::Test {
protected:
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "needs root";
        // Before any thread exists, so every later thread shares the namespace.
        if (unshare(CLONE_NEWNET) != 0) GTEST_SKIP() << "no private network namespace here";
        testsupport::qtApp();
    }

    // `ip` with the arguments; fails the test when it fails.
    void ip(const std::vector<std::string>& args) {
        SpawnOptions o;
        o.timeoutSeconds = 60;
        auto r = spawnRun("/sbin/ip", args, o);
        ASSERT_TRUE(r.ok()) << "ip " << args[0] << " " << args[1] << ": " << r.err;
    }

    // The last reported path, once it matches `want`; the deadline only guards against a hang.
    bool reported(const std::function<bool(const NetPath&)>& want) {
        return testsupport::waitUntil([&] {
            std::lock_guard lock(mutex_);
            return !paths_.empty() && want(paths_.back());
        });
    }
    NetPath last() {
        std::lock_guard lock(mutex_);
        return paths_.back();
    }
    void record(const NetPath& p) {
        std::lock_guard lock(mutex_);
        paths_.push_back(p);
    }

    std::mutex mutex_;
    std::vector<NetPath> paths_;
};

TEST_F(NetLink, ADefaultRouteOverAnUpLinkWithAnAddressSatisfies) {
    SerialQueue queue("telvin.net");
    NetPathMonitor monitor;
    monitor.start(queue, [this](const NetPath& p) { record(p); });
    // The start: only a loopback that is down.
    ASSERT_TRUE(reported([](const NetPath& p) { return !p.satisfied && p.interfaces.empty(); }));

    ip({"link", "add", "v0", "type", "veth", "peer", "name", "v1"});
    ip({"link", "set", "v0", "up"});
    ip({"link", "set", "v1", "up"});
    ip({"address", "add", "10.9.0.1/24", "dev", "v0"});
    // An address without a default route is not enough.
    ASSERT_TRUE(reported([](const NetPath& p) { return p.interfaces == std::vector<std::string>{"v0"}; }));
    EXPECT_FALSE(last().satisfied);
    EXPECT_FALSE(last().defaultRoute);

    const struct {
        const char* family;
        std::vector<std::string> add, del;
    } routes[] = {
        {"IPv4", {"route", "add", "default", "via", "10.9.0.2"}, {"route", "del", "default"}},
        {"IPv6", {"-6", "route", "add", "default", "via", "fd00::2", "dev", "v0"}, {"-6", "route", "del", "default"}},
    };
    ip({"-6", "address", "add", "fd00::1/64", "dev", "v0", "nodad"});
    for (const auto& r : routes) {
        ip(r.add);
        EXPECT_TRUE(reported([](const NetPath& p) { return p.satisfied; })) << r.family;
        auto now = NetPathMonitor::current();
        ASSERT_TRUE(now);
        EXPECT_TRUE(now->satisfied && now->defaultRoute) << r.family;
        ip(r.del);
        EXPECT_TRUE(reported([](const NetPath& p) { return !p.satisfied && !p.defaultRoute; })) << r.family;
    }

    // A route whose link goes down is no path.
    ip({"route", "add", "default", "via", "10.9.0.2"});
    ASSERT_TRUE(reported([](const NetPath& p) { return p.satisfied; }));
    ip({"link", "set", "v1", "down"});  // the peer: v0 loses its carrier
    EXPECT_TRUE(reported([](const NetPath& p) { return !p.satisfied && p.interfaces.empty(); }));
    monitor.cancel();
}

}  // namespace

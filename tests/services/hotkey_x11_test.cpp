// The hot key on a real X server: keys come from xdotool (XTest), and a client
// message sent after them through the same connection marks the point where every
// key event before it has been filtered and its action posted.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <xcb/xcb.h>

#include <signal.h>


#include <cstdlib>
#include <string>
#include <vector>

#include "services/hot_key.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/spawn.h"
#include "tests/support/child_process.h"
#include "tests/support/qt_app.h"
#include "tests/support/x11_marker.h"

namespace {

using testsupport::Marker;
using testsupport::qtConnection;
using testsupport::xdotool;

// A client holding Control-Alt-M (plus `extra` modifiers) until it is destroyed.
struct Grabber {
    testsupport::ChildProcess child;
    bool grabbed;

    explicit Grabber(uint16_t extra)
        : child({HOTKEY_GRABBER, std::to_string(extra)}), grabbed(child.firstLine() == "grabbed") {}
    // The helper lets go of its grab before it exits, so the key is free once this returns.
    ~Grabber() {
        if (child.pid() > 0) kill(child.pid(), SIGTERM);
        child.wait();
    }
};

class HotKeyX11 : public ::testing::Test {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        testsupport::qtApp<QGuiApplication>("test_hotkey_x11");
        ASSERT_NE(qtConnection(), nullptr) << "Qt is not on X11: " << qPrintable(QGuiApplication::platformName());
    }

    std::function<void()> counter() {
        return [this] { ++runs; };
    }

    int runs = 0;
};

constexpr uint16_t kLockVariants[] = {0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2, XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

struct KeyCase {
    const char* name;
    int registrations;
    bool unregisterFirst;
    std::vector<std::vector<std::string>> xdotoolRuns;
    int expectedRuns;
};

TEST_F(HotKeyX11, PressesRunTheActionOncePerPress) {
    const KeyCase cases[] = {
        {"one press", 1, false, {{"key", "ctrl+alt+m"}}, 1},
        {"two presses", 1, false, {{"key", "ctrl+alt+m"}, {"key", "ctrl+alt+m"}}, 2},
        {"registered twice", 2, false, {{"key", "ctrl+alt+m"}}, 1},
        {"unregistered", 1, true, {{"key", "ctrl+alt+m"}}, 0},
        {"NumLock on", 1, false, {{"key", "Num_Lock"}, {"key", "ctrl+alt+m"}, {"key", "Num_Lock"}}, 1},
        {"CapsLock on", 1, false, {{"key", "Caps_Lock"}, {"key", "ctrl+alt+m"}, {"key", "Caps_Lock"}}, 1},
        {"both locks on",
         1,
         false,
         {{"key", "Num_Lock", "Caps_Lock"}, {"key", "ctrl+alt+m"}, {"key", "Num_Lock", "Caps_Lock"}},
         1},
        {"ctrl+m", 1, false, {{"key", "ctrl+m"}}, 0},
        {"alt+m", 1, false, {{"key", "alt+m"}}, 0},
        {"m", 1, false, {{"key", "m"}}, 0},
        {"ctrl+alt+shift+m", 1, false, {{"key", "ctrl+alt+shift+m"}}, 0},
        {"held for a second",
         1,
         false,
         {{"keydown", "ctrl+alt+m", "sleep", "1", "keyup", "ctrl+alt+m"}},
         1},
        {"pressed again while held",
         1,
         false,
         {{"keydown", "ctrl+alt+m", "keydown", "m", "keydown", "m", "keyup", "ctrl+alt+m"}},
         1},
    };
    Marker marker;
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        HotKey key;
        for (int i = 0; i < c.registrations; ++i) key.registerKey(counter());
        EXPECT_TRUE(key.isRegistered());
        if (c.unregisterFirst) key.unregister();
        ASSERT_TRUE(marker.settle());
        runs = 0;
        for (const auto& args : c.xdotoolRuns) xdotool(args);
        ASSERT_TRUE(marker.settle());
        EXPECT_EQ(runs, c.expectedRuns);
    }
}

TEST_F(HotKeyX11, ACombinationHeldByAnotherClientStaysUnregistered) {
    // The other client holds the plain combination, or only a lock variant: either
    // way nothing of ours may stay grabbed.
    const struct {
        const char* name;
        uint16_t extra;
    } cases[] = {
        {"plain", 0},
        {"with CapsLock", XCB_MOD_MASK_LOCK},
        {"with NumLock", XCB_MOD_MASK_2},
        {"with both locks", XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2},
    };
    Marker marker;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            Grabber other(c.extra);
            ASSERT_TRUE(other.grabbed);
            HotKey key;
            key.registerKey(counter());
            EXPECT_FALSE(key.isRegistered());
            // Every variant the other client does not hold is free: ours were released.
            for (uint16_t extra : kLockVariants) {
                if (extra == c.extra) continue;
                Grabber probe(extra);
                EXPECT_TRUE(probe.grabbed) << "variant " << extra << " is still held";
            }
            runs = 0;
            xdotool({"key", "ctrl+alt+m"});
            ASSERT_TRUE(marker.settle());
            EXPECT_EQ(runs, 0);
        }
        // Once the other client is gone the combination is free for us again.
        HotKey key;
        key.registerKey(counter());
        EXPECT_TRUE(key.isRegistered());
    }
}

TEST_F(HotKeyX11, UnregisterReleasesEveryGrab) {
    HotKey key;
    key.registerKey(counter());
    key.registerKey(counter());
    ASSERT_TRUE(key.isRegistered());
    key.unregister();
    EXPECT_FALSE(key.isRegistered());
    for (uint16_t extra : kLockVariants) {
        Grabber probe(extra);
        EXPECT_TRUE(probe.grabbed) << "variant " << extra << " is still held";
    }
}

}  // namespace

// Without an X11 display the hot key registers nothing and never fails.
#include <gtest/gtest.h>

#include <QGuiApplication>

#include <string>
#include <vector>

#include "services/hot_key.h"
#include "tests/support/qt_app.h"

namespace {

class HotKeyOffscreen : public ::testing::Test {
protected:
    void SetUp() override { testsupport::qtApp<QGuiApplication>("test_hotkey"); }
};

TEST_F(HotKeyOffscreen, RegisterAndUnregisterDoNothing) {
    int runs = 0;
    HotKey key;
    key.registerKey([&] { ++runs; });
    EXPECT_FALSE(key.isRegistered());
    key.registerKey([&] { ++runs; });
    EXPECT_FALSE(key.isRegistered());
    key.unregister();
    key.unregister();
    EXPECT_FALSE(key.isRegistered());
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 0);
}

TEST_F(HotKeyOffscreen, PressRunsTheLatestActionLaterOnTheMainQueue) {
    std::vector<std::string> runs;
    HotKey key;
    key.registerKey([&] { runs.push_back("first"); });
    key.registerKey([&] { runs.push_back("second"); });
    HotKey::pressed();
    EXPECT_TRUE(runs.empty()) << "the press callback only posts the action";
    ASSERT_TRUE(testsupport::waitUntil([&] { return !runs.empty(); }));
    EXPECT_EQ(runs, std::vector<std::string>{"second"});

    // Unregistering leaves the action in its slot; only the key no longer reaches it.
    key.unregister();
    HotKey::pressed();
    ASSERT_TRUE(testsupport::waitUntil([&] { return runs.size() == 2; }));
    EXPECT_EQ(runs.back(), "second");
}

}  // namespace

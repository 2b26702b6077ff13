// The hot key switched by the setting, on a real X server with keys from xdotool.
#include "tests/app/delegate_fixture.h"
#include "platform/desktop/popover_window.h"
#include "tests/support/x11_marker.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>

namespace {

using namespace delegatetest;
using testsupport::xdotool;

class ReactionsX11 : public DelegateFixture {
protected:
    void SetUp() override {
        const char* display = std::getenv("DISPLAY");
        if (!display || !*display) GTEST_SKIP() << "needs an X server (run under xvfb-run)";
        DelegateFixture::SetUp();
    }
    // One press; returns whether the popover is shown afterwards. Time moves on
    // first, past the guard against reopening right after a close.
    bool press(testsupport::Marker& marker) {
        clock.advance(1);
        const bool before = d->popover().isShown();
        xdotool({"key", "ctrl+alt+m"});
        EXPECT_TRUE(marker.settle());
        // The key comes from another client: the server may hand it over after the marker.
        // A press that changes nothing is given a short while to show that it does not.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (d->popover().isShown() == before && std::chrono::steady_clock::now() < giveUp) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        return d->popover().isShown();
    }
};

TEST_F(ReactionsX11, TheSettingSwitchesTheHotKey) {
    make();
    d->createStatusItem();
    testsupport::Marker marker;

    d->hotkeyToggled(true);
    ASSERT_TRUE(d->hotKey.isRegistered());
    EXPECT_TRUE(press(marker)) << "opens";
    EXPECT_FALSE(press(marker)) << "closes";

    d->hotkeyToggled(false);
    EXPECT_FALSE(d->hotKey.isRegistered());
    EXPECT_FALSE(press(marker)) << "does nothing";

    d->hotkeyToggled(true);
    d->hotkeyToggled(true);
    EXPECT_TRUE(press(marker)) << "one press toggles once";
    EXPECT_FALSE(press(marker));
}

}  // namespace

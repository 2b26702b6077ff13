// The popover's life and the panel container's height rule, offscreen, on a
// manual clock.
#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTemporaryDir>

#include <cmath>
#include <limits>
#include <vector>

#include "app/app_delegate.h"
#include "app/panel_container.h"
#include "kit/motion.h"
#include "panel/panel_view.h"
#include "platform/desktop/popover_window.h"
#include "platform/desktop/status_item.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "tests/app/delegate_components.h"
#include "tests/support/view_pictures.h"

namespace {

class PopoverTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        ASSERT_TRUE(dir.isValid());
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        defaults = std::make_unique<Defaults>("popover");
        d = std::make_unique<AppDelegate>(testsupport::delegateComponents(*defaults, clock, dir.path()));
        d->createStatusItem();
    }
    // Runs the main queue's pending turn.
    void turn() { QApplication::processEvents(); }
    double shown() { return d->panelContainer().appliedHeight(); }

    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<AppDelegate> d;
};

TEST_F(PopoverTest, OpeningPublishesOnceAndRaisesOpenID) {
    int published = 0;
    QObject::connect(&d->sampler(), &Sampler::snapChanged, [&] { ++published; });
    EXPECT_FALSE(d->popover().animates()) << "the first opening is not animated";
    d->togglePanel();
    EXPECT_TRUE(d->popover().isShown());
    EXPECT_TRUE(d->sampler().publishing());
    EXPECT_EQ(published, 1);
    EXPECT_EQ(d->panelState.openID(), 1);
    EXPECT_TRUE(d->popover().animates());
    EXPECT_EQ(Palette::scheme(&d->popover()), d->popoverScheme());

    d->flyoutInside(true);
    d->togglePanel();  // closes
    EXPECT_FALSE(d->popover().isShown());
    EXPECT_FALSE(d->sampler().publishing());
    EXPECT_EQ(d->lastClose, clock.uptime());
    EXPECT_EQ(d->popover().behaviour(), PopoverWindow::Behaviour::transient);
    EXPECT_FALSE(d->popover().animates());
    EXPECT_FALSE(d->hasOutsideClickMonitor());
}

TEST_F(PopoverTest, ToggleSoonAfterACloseDoesNothing) {
    d->togglePanel();
    d->togglePanel();
    clock.advance(0.29);
    d->togglePanel();
    EXPECT_FALSE(d->popover().isShown());
    clock.advance(0.02);
    d->togglePanel();
    EXPECT_TRUE(d->popover().isShown());
    EXPECT_EQ(d->panelState.openID(), 2);
}

TEST_F(PopoverTest, HeightRule) {
    // Each step: a reported height, whether the popover is shown, then the
    // applied height at once and after the shrink delay.
    struct Step {
        double report;
        bool open;
        double now;
        double later;
    };
    const Step steps[] = {
        {500.2, false, 501, 501},  // closed: applied at once
        {500.7, false, 501, 501},  // rounds to the same height
        {501.3, false, 502, 502},
        {1, false, 502, 502},  // ignored
        {0, false, 502, 502},
        {600, true, 600, 600},  // growth at once
        {400, true, 600, 400},  // shrink while shown: later
    };
    for (const Step& s : steps) {
        if (s.open != d->popover().isShown()) {
            if (!s.open) {
                d->popover().performClose();
            } else {
                clock.advance(1);
                d->togglePanel();
            }
        }
        d->panelHeightChanged(s.report);
        EXPECT_EQ(d->panelContainer().appliedHeight(), shown()) << "nothing before the next turn";
        turn();
        EXPECT_EQ(shown(), s.now) << s.report;
        clock.advance(0.42);
        EXPECT_EQ(shown(), s.later) << s.report;
    }
    EXPECT_EQ(d->popover().height(), 400);
    EXPECT_EQ(d->popover().width(), 300);
}

TEST_F(PopoverTest, GrowingBackCancelsAPendingShrink) {
    d->togglePanel();
    d->panelHeightChanged(600);
    turn();
    d->panelHeightChanged(400);
    turn();
    clock.advance(0.2);
    d->panelHeightChanged(600);
    turn();
    clock.advance(1);
    EXPECT_EQ(shown(), 600);
}

TEST_F(PopoverTest, SlowFactorStretchesTheShrink) {
    Defaults slow("slow");
    slow.setDouble("debugAnimSlow", 3);
    const double factor = Motion::slowFactorFrom(slow);
    ASSERT_EQ(factor, 3);
    // The delegate reads the process-wide factor: measure its delay against it.
    d->togglePanel();
    d->panelHeightChanged(600);
    turn();
    d->panelHeightChanged(400);
    turn();
    clock.advance(0.42 * Motion::slowFactor() - 0.01);
    EXPECT_EQ(shown(), 600);
    clock.advance(0.02);
    EXPECT_EQ(shown(), 400);
}

TEST_F(PopoverTest, PopoverFrameTable) {
    const QRect screen(0, 0, 1600, 1000);
    constexpr int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    struct Case { QRect anchor; std::optional<QRect> avail; QRect expected; };
    const Case cases[] = {
        {QRect(700, 0, 200, 24), screen, QRect(650, 28, 300, 500)},
        {QRect(1500, 0, 100, 24), screen, QRect(1292, 28, 300, 500)},
        {QRect(0, 0, 40, 24), screen, QRect(8, 28, 300, 500)},
        {QRect(700, 30, 200, 24), std::nullopt, QRect(650, 58, 300, 500)},
        // A tray icon in a top panel's corner: below the panel's edge, not over it.
        {QRect(1576, 2, 24, 24), QRect(0, 28, 1600, 972), QRect(1292, 32, 300, 500)},
        // The point a host was clicked at inside a top panel: below the panel.
        {QRect(1500, 10, 1, 1), QRect(0, 28, 1600, 972), QRect(1292, 32, 300, 500)},
        // A panel at the bottom (icon or the point a host was clicked at): above it.
        {QRect(1500, 973, 24, 24), QRect(0, 0, 1600, 970), QRect(1292, 466, 300, 500)},
        {QRect(700, 990, 1, 1), QRect(0, 0, 1600, 970), QRect(551, 466, 300, 500)},
        // Panels at the sides: beside the panel, kept inside the free area.
        {QRect(8, 400, 24, 24), QRect(40, 0, 1560, 1000), QRect(44, 162, 300, 500)},
        {QRect(1568, 900, 24, 24), QRect(0, 0, 1560, 1000), QRect(1256, 492, 300, 500)},
        // An area lower than the popover: it starts at the area's top.
        {QRect(700, 0, 200, 24), QRect(0, 28, 1600, 300), QRect(650, 32, 300, 500)},
        // Points at the ends of the integer range stay on the area, without overflow.
        {QRect(QPoint(big, big), QPoint(big, big)), screen, QRect(1292, 496, 300, 500)},
        {QRect(QPoint(small, small), QPoint(small, small)), screen, QRect(8, 4, 300, 500)},
        {QRect(QPoint(small, big), QPoint(small, big)), screen, QRect(4, 492, 300, 500)},
        {QRect(QPoint(big - 1, big - 1), QPoint(big - 1, big - 1)), std::nullopt, QRect(big - 300, big - 500, 300, 500)},
    };
    for (const Case& c : cases) {
        const QRect got = popoverFrame(c.anchor, c.avail, 300, 500);
        EXPECT_EQ(got, c.expected) << c.anchor.x() << "," << c.anchor.y() << " -> " << got.x() << "," << got.y();
        if (c.avail && c.avail->height() >= 508) {
            EXPECT_TRUE(c.avail->contains(got));
        }
    }
}

TEST_F(PopoverTest, AreaOfTheNearestScreen) {
    constexpr int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    // Two screens side by side, the right one lower, each with a panel on top.
    const std::vector<ScreenArea> screens = {
        {QRect(0, 0, 1600, 1000), QRect(0, 28, 1600, 972)},
        {QRect(1600, 200, 1280, 800), QRect(1600, 224, 1280, 776)},
    };
    struct Case { QPoint at; int screen; };
    const Case cases[] = {
        {{10, 10}, 0},       {{1700, 300}, 1},  {{1700, 100}, 1},  // above the right screen: still its area
        {{-500, 500}, 0},    {{5000, 500}, 1},  {{big, big}, 1},   {{small, small}, 0},
        {{small, big}, 0},   {{big, small}, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(popoverArea(QRect(c.at, c.at), screens), screens[size_t(c.screen)].available)
            << c.at.x() << "," << c.at.y();
    EXPECT_EQ(popoverArea(QRect(0, 0, 1, 1), {}), std::nullopt);
}

TEST_F(PopoverTest, AClickOffEveryScreenOpensThePopoverOnAScreen) {
    constexpr int big = std::numeric_limits<int>::max(), small = std::numeric_limits<int>::min();
    for (const QPoint at : {QPoint(big, big), QPoint(small, small), QPoint(small, big), QPoint(-4000, 300)}) {
        PopoverWindow& p = d->popover();
        p.showAt(QRect(at, at));  // one point: a size would overflow at the ends
        ASSERT_TRUE(p.isShown());
        // Its top and its whole width on a screen's free area (a tall panel may reach below it).
        const QRect g = p.geometry();
        bool onAScreen = false;
        for (QScreen* s : QGuiApplication::screens()) {
            const QRect area = s->availableGeometry();
            onAScreen |= area.contains(g.topLeft()) && area.contains(g.topRight());
        }
        EXPECT_TRUE(onAScreen) << at.x() << "," << at.y() << " -> " << p.x() << "," << p.y();
        p.performClose();
    }
}

TEST_F(PopoverTest, Pictures) {
    for (const auto& look : testsupport::allLooks) {
        d->prefs.setLanguage(look.language);
        PopoverWindow& p = d->popover();
        turn();  // the panel's rebuild in the new language
        // The popover takes the panel's own height report.
        auto* panel = static_cast<PanelView*>(d->panelContainer().host());
        ASSERT_TRUE(testsupport::waitUntil([&] { return p.height() == int(std::ceil(panel->contentHeight())); }));
        ASSERT_GT(p.height(), 100);
        QImage img = testsupport::render(p, look);
        testsupport::savePicture(img, "shell", "popover", look);
    }
    d->prefs.setLanguage(0);
}

}  // namespace

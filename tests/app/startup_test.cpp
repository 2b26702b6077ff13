// The start-up sequence and the settings subscriptions it installs, offscreen on
// a manual clock.
#include "services/app_notifications.h"
#include "kit/palette.h"
#include "platform/desktop/popover_window.h"
#include "settings/onboarding_window_controller.h"
#include "tests/app/delegate_fixture.h"

namespace {

using namespace delegatetest;

class StartUpTest : public DelegateFixture {
protected:
    // Starts the application and lets its first sample arrive; samples are counted.
    void launch() {
        samples = 0;
        make();
        d->applicationDidFinishLaunching();
        auto hook = d->sampler().onUpdate;
        d->sampler().onUpdate = [this, hook](const Snapshot& s) {
            ++samples;
            hook(s);
        };
        ASSERT_TRUE(waitUntil([&] { return samples == 1; }));
        turn();
    }
    bool onboardingShown() { return d->onboarding().window() && d->onboarding().window()->isVisible(); }

    int samples = 0;
};

TEST_F(StartUpTest, AnIntervalChangeRestartsTheTimerWithTheNewPeriod) {
    launch();
    advance(2);
    EXPECT_EQ(samples, 3) << "the first sample, then one a second";
    d->prefs.setInterval(0.5);
    EXPECT_EQ(d->sampler().interval(), 0.5);
    advance(2);
    EXPECT_EQ(samples, 7);
}

TEST_F(StartUpTest, AppearanceAndStatusItemFollowOnTheNextTurn) {
    defaults->setInteger("appearance", 1);
    launch();
    PopoverWindow& popover = d->popover();
    d->applyPopoverAppearance();  // as the popover's last showing did
    ASSERT_EQ(Palette::scheme(&popover), Appearance::Scheme::light);
    ASSERT_FALSE(d->lastTitle->plainText().contains("CPU"));

    d->prefs.setAppearance(2);
    d->prefs.setShowCPU(true);
    EXPECT_EQ(Palette::scheme(&popover), Appearance::Scheme::light) << "not before the next turn";
    EXPECT_FALSE(d->lastTitle->plainText().contains("CPU"));
    turn();
    EXPECT_EQ(Palette::scheme(&popover), Appearance::Scheme::dark);
    EXPECT_TRUE(d->lastTitle->plainText().startsWith("CPU ")) << d->lastTitle->plainText().toStdString();
}

TEST_F(StartUpTest, StartUpFiresNoSubscription) {
    defaults->setInteger("appearance", 1);
    launch();
    // What a subscription fired by start-up would undo on a later turn.
    Palette::setScheme(&d->popover(), Appearance::Scheme::dark);
    advance(0.5);
    turn();
    EXPECT_EQ(Palette::scheme(&d->popover()), Appearance::Scheme::dark);
    EXPECT_TRUE(d->render->isEnabled());
}

TEST_F(StartUpTest, RenderWatchingFollowsEitherSetting) {
    struct Step {
        bool autoFan, exportDone, watching;
    };
    const Step steps[] = {
        {true, true, true},
        {false, true, true},
        {false, false, false},
        {true, false, true},
    };
    launch();
    for (const Step& s : steps) {
        d->prefs.setAutoFanOnRender(s.autoFan);
        d->prefs.setExportDoneAlert(s.exportDone);
        EXPECT_EQ(d->render->isEnabled(), s.watching) << s.autoFan << s.exportDone;
    }
    d.reset();

    defaults->setBool("autoFanOnRender", false);
    defaults->setBool("exportDoneAlert", false);
    launch();
    EXPECT_FALSE(d->render->isEnabled());
}

TEST_F(StartUpTest, OnboardingOnFirstRunAndOnRequest) {
    defaults->setBool("onboardingDone1", true);
    launch();
    advance(1);
    EXPECT_FALSE(onboardingShown());
    AppNotifications::shared().post("openOnboarding");
    EXPECT_TRUE(onboardingShown());
    d->onboarding().window()->close();
    d.reset();

    defaults->setBool("onboardingDone1", false);
    launch();
    advance(0.79);
    EXPECT_FALSE(onboardingShown());
    advance(0.01);
    EXPECT_TRUE(onboardingShown());
    d->onboarding().window()->close();
}

TEST_F(StartUpTest, DemoRecordingNeedsAFolder) {
    QStringList recorded;
    std::optional<QStringList> args;
    customize = [&](AppComponents& c) {
        c.arguments = args;
        c.recordDemo = [&](const QString& folder) { recorded << folder; };
    };
    args = QStringList{"pelorin", "-recordDemo"};
    launch();
    advance(3);
    EXPECT_TRUE(recorded.isEmpty());
    d.reset();

    args = QStringList{"pelorin", "-recordDemo", "/tmp/demo", "-recordDemo", "/tmp/other"};
    launch();
    advance(1.99);
    EXPECT_TRUE(recorded.isEmpty());
    advance(0.01);
    EXPECT_EQ(recorded, QStringList{"/tmp/demo"});
}

}  // namespace

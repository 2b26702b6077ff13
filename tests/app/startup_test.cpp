// The start-up sequence and the settings subscriptions it installs, offscreen on
// a manual clock.
#include <QDir>
#include <QFile>

#include "services/app_notifications.h"
#include "core/l10n.h"
#include "kit/palette.h"
#include "panel/fly_card.h"
#include "panel/fly_host.h"
#include "panel/flyout.h"
#include "platform/desktop/appearance.h"
#include "platform/desktop/popover_window.h"
#include "settings/onboarding_window_controller.h"
#include "tests/app/delegate_fixture.h"

namespace {

using namespace delegatetest;

// Drives the delegate's start-up on the fixture's manual clock and checks what it leaves running.
// A test first stores defaults or sets customize, since start-up acts on both, then calls
// launch(), moves time with advance() and lets work put off to the next turn run with turn().
// Tests that launch twice reset d in between.
class StartUpTest : public DelegateFixture {
protected:
    // Starts the application and lets its first sample arrive; samples are counted.
    void launch() {
        // A test may launch more than once, and the wait below needs the count to start from zero.
        samples = 0;
        make();
        d->applicationDidFinishLaunching();
        // Wrapped after start-up, because the hook start-up installed is called unchecked and must
        // already be there. Passing each sample on keeps the application working as usual while
        // samples counts.
        auto hook = d->sampler().onUpdate;
        d->sampler().onUpdate = [this, hook](const Snapshot& s) {
            ++samples;
            hook(s);
        };
        ASSERT_TRUE(waitUntil([&] { return samples == 1; }));
        turn();
    }
    // With no window created yet, this reads as not shown.
    bool onboardingShown() { return d->onboarding().window() && d->onboarding().window()->isVisible(); }

    int samples = 0;
};

// A remembered "max" is applied once the first sample tells whether there are fans.
TEST_F(StartUpTest, ARememberedMaxWaitsForTheFirstSample) {
    struct Case {
        const char* name;
        bool fans;
        FanControl::Mode desired;
        const char* fanMode;
        const char* message;  // key of the fan switch's status line, or none
    };
    // Both cases store "max". Without fans the mode falls back to automatic, the key stays "00"
    // and no message appears.
    const Case cases[] = {
        {"fans found", true, FanControl::Mode::max, "01", "已全開（沿用上次設定）"},
        {"no fans found", false, FanControl::Mode::automatic, "00", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own state folder, so nothing kept there by the first reaches the
        // second.
        setenv("XDG_STATE_HOME", (home.path() + "/state-" + c.name).toLocal8Bit().constData(), 1);
        installKestrel(testsupport::readFile(std::string(PELORIN_FIXTURES) + "/smc-tool/two-fans.txt"));
        // A skip or fatal failure inside the helper ends only the helper, so the test has to stop
        // itself here.
        if (IsSkipped() || HasFatalFailure()) return;
        defaults->setString("fanMode", "max");
        {
            // The lock is released at the end of this block, before launch() starts the sampling
            // that looks for fans.
            std::lock_guard lock(machine->m);
            machine->fans.clear();
            if (c.fans) machine->fans = {FanInfo{}, FanInfo{}};
        }
        launch();
        // The mode change goes through tool runs, so the key and the message are read only once
        // these are over and the control is no longer busy.
        d->fan.waitForToolRuns();
        ASSERT_TRUE(waitUntil([&] { return !d->fan.busy(); }));
        turn();
        EXPECT_EQ(d->fan.desired(), c.desired);
        EXPECT_EQ(smcKey("F0Md"), c.fanMode);
        EXPECT_EQ(d->fan.message(), c.message ? L10n::text(c.message) : QString());
        EXPECT_EQ(defaults->string("fanMode"), "max") << "the stored choice stays for a machine with fans";
        d.reset();
    }
}

// Turned on from another copy (a build folder since removed): the entry is made
// to start this copy, and the switch says what the entry does.
TEST_F(StartUpTest, TheLoginEntryFollowsTheRunningCopy) {
    const QString entry = home.path() + "/autostart/p.desktop";
    ASSERT_TRUE(QDir().mkpath(home.path() + "/autostart"));
    QFile f(entry);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Desktop Entry]\nType=Application\nName=Pelorin\nExec=\"/nonexistent/build/app/pelorin\"\n");
    f.close();
    make();
    // The file exists, but its Exec names a missing program, so an entry alone does not turn the
    // switch on.
    EXPECT_FALSE(d->prefs.launchAtLogin()) << "the entry starts nothing";
    d->applicationDidFinishLaunching();
    // A separate LoginItem reads the file back, so the check covers what was written to disk and
    // not only the delegate's own view.
    const LoginItem item(entry.toStdString(), "/bin/true");
    EXPECT_EQ(item.entryProgram(), std::optional<std::string>("/bin/true"));
    EXPECT_TRUE(d->prefs.launchAtLogin());
}

TEST_F(StartUpTest, AnIntervalChangeRestartsTheTimerWithTheNewPeriod) {
    launch();
    advance(2);
    EXPECT_EQ(samples, 3) << "the first sample, then one a second";
    d->prefs.setInterval(0.5);
    EXPECT_EQ(d->sampler().interval(), 0.5);
    advance(2);
    // Two seconds at 0.5 s add four samples to the three before. The old one-second timer, if left
    // running, would add two more.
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

// Following the desktop, a theme change of the desktop while the popover and a
// card are up recolours both at once, without any change of the setting.
TEST_F(StartUpTest, ADesktopThemeChangeRecoloursThePopoverAndItsCard) {
    using Appearance::Scheme;
    // Shared with the lambda, so writing *system later changes what the application reads as the
    // desktop's scheme.
    auto system = std::make_shared<Scheme>(Scheme::light);
    customize = [system](AppComponents& c) { c.systemScheme = [system] { return *system; }; };
    // 0 follows the desktop, while the other tests use 1 for light and 2 for dark.
    defaults->setInteger("appearance", 0);
    launch();
    d->togglePanel();
    ASSERT_TRUE(d->popover().isShown());
    ASSERT_EQ(Palette::scheme(&d->popover()), Scheme::light);
    Flyout& flyout = Flyout::shared();
    flyout.enter(QStringLiteral("battery"), QRectF(0, 40, 100, 30), [] { return new FlyCard(200); });
    ASSERT_TRUE(flyout.host() && flyout.host()->isVisible());
    // Inside the visible card, below its top padding.
    const QPoint inside(FlyCard::margin + 20, FlyCard::margin + 4);
    EXPECT_TRUE(testsupport::probe(flyout.host()->grab().toImage(), inside, Palette::bg, Scheme::light));

    // What the portal's announcement sets off (the platform's own test drives it from a real bus).
    for (const Scheme next : {Scheme::dark, Scheme::light}) {
        *system = next;
        // *system already holds the new scheme, so a reader woken by the signal sees the value the
        // signal carries.
        emit Appearance::changes().schemeChanged(next);
        turn();
        EXPECT_EQ(Palette::scheme(&d->popover()), next);
        EXPECT_EQ(Palette::scheme(flyout.host()->card()), next);
        EXPECT_TRUE(testsupport::probe(flyout.host()->grab().toImage(), inside, Palette::bg, next));
    }
    // The flyout is shared beyond this test, so its card is taken down here.
    flyout.hide();
}

TEST_F(StartUpTest, StartUpFiresNoSubscription) {
    defaults->setInteger("appearance", 1);
    launch();
    // What a subscription fired by start-up would undo on a later turn.
    Palette::setScheme(&d->popover(), Appearance::Scheme::dark);
    // The stored appearance is light, so the dark scheme set by hand is a marker: a late
    // subscription would turn it back to light.
    advance(0.5);
    turn();
    EXPECT_EQ(Palette::scheme(&d->popover()), Appearance::Scheme::dark);
    EXPECT_TRUE(d->render->isEnabled());
}

TEST_F(StartUpTest, RenderWatchingFollowsEitherSetting) {
    struct Step {
        bool autoFan, exportDone, watching;
    };
    // Watching is on while at least one setting is on. After the first step each one changes a
    // single setting.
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
        // Checked without turn(): unlike the appearance, this follows at once.
        EXPECT_EQ(d->render->isEnabled(), s.watching) << s.autoFan << s.exportDone;
    }
    d.reset();

    // Now start-up itself has to read both settings as off, with no change to react to.
    defaults->setBool("autoFanOnRender", false);
    defaults->setBool("exportDoneAlert", false);
    launch();
    EXPECT_FALSE(d->render->isEnabled());
}

TEST_F(StartUpTest, OnboardingOnFirstRunAndOnRequest) {
    defaults->setBool("onboardingDone1", true);
    launch();
    // Longer than the 0.8 s after which a first run shows the window, so its absence means
    // something.
    advance(1);
    EXPECT_FALSE(onboardingShown());
    // A request opens the window even though onboarding is marked done.
    AppNotifications::shared().post("openOnboarding");
    EXPECT_TRUE(onboardingShown());
    d->onboarding().window()->close();
    d.reset();

    defaults->setBool("onboardingDone1", false);
    launch();
    // 0.79 s is just short of the delay, and the next 0.01 s completes 0.8 s.
    advance(0.79);
    EXPECT_FALSE(onboardingShown());
    advance(0.01);
    EXPECT_TRUE(onboardingShown());
    d->onboarding().window()->close();
}

TEST_F(StartUpTest, DemoRecordingNeedsAFolder) {
    QStringList recorded;
    std::optional<QStringList> args;
    // args is captured by reference, so assigning it before each launch() is enough to change the
    // command line.
    customize = [&](AppComponents& c) {
        c.arguments = args;
        c.recordDemo = [&](const QString& folder) { recorded << folder; };
    };
    args = QStringList{"pelorin", "-recordDemo"};
    launch();
    // Past the 2 s at which a recording would start, so the flag without a folder is ignored.
    advance(3);
    EXPECT_TRUE(recorded.isEmpty());
    d.reset();

    // With the flag given twice, the first folder is used and only one recording starts, at 1.99 +
    // 0.01 = 2 s.
    args = QStringList{"pelorin", "-recordDemo", "/tmp/demo", "-recordDemo", "/tmp/other"};
    launch();
    advance(1.99);
    EXPECT_TRUE(recorded.isEmpty());
    advance(0.01);
    EXPECT_EQ(recorded, QStringList{"/tmp/demo"});
}

}  // namespace

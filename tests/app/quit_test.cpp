// The quit path through the application's own event loop: the steps run when
// quit is asked, once, however often it is asked.
#include <QTimer>

#include "tests/app/delegate_fixture.h"

namespace {

using namespace delegatetest;

class QuitTest : public DelegateFixture {
protected:
    // Asks to quit twice from inside the loop, then runs the loop again to
    // quit once more, as a second signal during quit would.
    void quitTwice() {
        for (int round = 0; round < 2; ++round) {
            QTimer::singleShot(0, [] {
                AppDelegate::quit();
                AppDelegate::quit();
            });
            QCoreApplication::exec();
        }
    }
    bool storedPausedByUs() const {
        Defaults reopened("delegate");
        reopened.reload();
        return reopened.boolean("chargePausedByUs");
    }
};

TEST_F(QuitTest, FansChargingAndKeepAwakeAreHandedBack) {
    struct Case {
        const char* name;
        int resumeStatus;
        bool pausedAfter;
    };
    const Case cases[] = {
        {"resume succeeds", 0, false},
        {"resume fails", 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installKestrel(forcedFansTable());
        if (IsSkipped() || HasFatalFailure()) return;
        defaults->setString("fanMode", "max");
        defaults->setBool("chargePausedByUs", true);
        chargeWords.clear();
        chargeStatus = c.resumeStatus;
        make();
        ASSERT_EQ(d->fan.desired(), FanControl::Mode::max);
        ASSERT_TRUE(d->charge.pausedByUs());
        d->sleepGuard.set(true);
        awake.activate();
        ASSERT_EQ(inhibitor.held.size(), 2u);

        quitTwice();

        EXPECT_EQ(smcKey("F0Md"), "00");
        EXPECT_EQ(smcKey("F1Md"), "00");
        EXPECT_EQ(chargeCalls(), QStringList{"charge-resume"});
        EXPECT_EQ(d->charge.pausedByUs(), c.pausedAfter);
        EXPECT_EQ(storedPausedByUs(), c.pausedAfter);
        EXPECT_TRUE(inhibitor.held.empty());
        EXPECT_FALSE(d->sleepGuard.on());
        EXPECT_FALSE(awake.active());
        EXPECT_EQ(inhibitor.strayReleases, 0);
    }
}

// A machine whose sampler found no fans gets no fan command at quit, even with
// "max" wanted (the table's fans stand for hardware the sampler never saw).
TEST_F(QuitTest, NoFanCommandWhereNoFansWereFound) {
    installKestrel(forcedFansTable());
    if (IsSkipped() || HasFatalFailure()) return;
    defaults->setString("fanMode", "max");
    make();
    ASSERT_EQ(d->fan.desired(), FanControl::Mode::max);
    d->handleSnapshot(Snapshot::empty(clock));

    quitTwice();

    EXPECT_EQ(smcKey("F0Md"), "01");
    EXPECT_TRUE(fanLog().filter(QString::fromUtf8("風扇切到")).isEmpty()) << fanLog().join('\n').toStdString();
}

}  // namespace

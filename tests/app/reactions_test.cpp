// The delegate's reactions to the watchers, in English, read from the toasts
// it shows and from what the fan tool did.
#include <QTest>

#include <unistd.h>

#include <filesystem>

#include "core/formatters.h"
#include "core/l10n.h"
#include "panel/media_text.h"
#include "app/panel_container.h"
#include "kit/buttons.h"
#include "panel/panel_view.h"
#include "platform/desktop/power_inhibitor.h"
#include "tests/app/delegate_fixture.h"
#include "tests/support/private_bus.h"

namespace {

using namespace delegatetest;

class ReactionsTest : public DelegateFixture {
protected:
    // Hides the fixture's make() and switches to English once the delegate exists, so the toast
    // texts can be compared word for word.
    void make() {
        DelegateFixture::make();
        d->prefs.setLanguage(1);
    }
    void expectToast(size_t i, const char* symbol, const QString& title, const QString& detail, bool warn,
                     double duration) {
        // Guards the index below. On failure it leaves this helper, not the test that called it.
        ASSERT_GT(toasts.size(), i);
        const AlertCenter::Shown& t = toasts[i];
        EXPECT_EQ(t.symbol, symbol);
        EXPECT_EQ(t.title, title);
        EXPECT_EQ(t.detail, detail);
        EXPECT_EQ(t.warn, warn);
        EXPECT_EQ(t.duration, duration);
    }
    // Counts the fan log's lines for switches to the given mode. A failed attempt counts too: the
    // row whose tool finds no device still expects one "max". The log line is matched in Chinese
    // although the toasts are in English.
    int fanCommands(const char* word) const {
        return fanLog().filter(QString::fromUtf8("風扇切到 ") + word + QString::fromUtf8("：")).size();
    }
};

// Each row builds a delegate, runs a load from start to end (or reports a bare end), and then
// compares the toasts, the number of fan commands and the fan key in the table.
TEST_F(ReactionsTest, HeavyLoadTable) {
    // kestrel: the real tool on a two-fan table; unreachable: the real tool that
    // finds no device, as on a machine without writable fan control.
    enum class Tool { none, kestrel, unreachable };
    struct Case {
        const char* name;
        Tool tool;
        bool userForced;  // the user chose Max before the load
        bool alertsOn;
        bool directEnd;  // an end reported with no load before it
        bool fanless;    // the sampler found no fans
        // Symbol, title, warn and duration of each expected toast, in order. The details are
        // checked separately below, as they depend on whether the fans were forced.
        std::vector<std::tuple<const char*, QString, bool, double>> toasts;
        int maxRuns, autoRuns;
        // Null where no tool is installed, so the key is not read.
        const char* fanModeAfter;
        bool fansNamed;  // the toasts tell of the fans
    };
    const QString started = "Resolve under heavy load";
    const QString settled = "Resolve has settled down";
    // The rows without a tool come first: the sandbox keeps a tool once installed.
    const Case cases[] = {
        {"no start time", Tool::none, false, true, true, false,
         {{"checkmark.seal.fill", "App has settled down", false, 4.5}}, 0, 0, nullptr, false},
        {"tool not ready", Tool::none, false, false, false, false,
         {{"flame.fill", started, true, 15}, {"checkmark.seal.fill", settled, false, 4.5}}, 0, 0, nullptr, false},
        {"boosted", Tool::kestrel, false, true, false, false,
         {{"flame.fill", started, false, 4.5}, {"checkmark.seal.fill", settled, false, 4.5}}, 1, 1, "00", true},
        {"boosted quietly", Tool::kestrel, false, false, false, false,
         {{"checkmark.seal.fill", settled, false, 4.5}}, 1, 1, "00", true},
        {"forced by the user", Tool::kestrel, true, true, false, false,
         {{"checkmark.seal.fill", settled, false, 4.5}}, 0, 0, "00", false},
        {"no fans found", Tool::kestrel, false, true, false, true,
         {{"flame.fill", started, false, 4.5}, {"checkmark.seal.fill", settled, false, 4.5}}, 0, 0, "00", false},
        // The failed max forced nothing: there is nothing to hand back at the end.
        {"the tool cannot reach the fans", Tool::unreachable, false, true, false, false,
         {{"flame.fill", started, false, 4.5}, {"checkmark.seal.fill", settled, false, 4.5}}, 1, 0, "00", false},
    };
    // The load lasts between 20 and 60 s and must read as 1 minute, not 0; the row without a start
    // time reads 0.
    const QString ended1 = "Lasted about 1 min";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        // A state directory for each row keeps the command counts from adding up: both "boosted"
        // rows expect exactly one "max" and one "auto".
        setenv("XDG_STATE_HOME", (home.path() + "/state-" + c.name).toLocal8Bit().constData(), 1);
        if (c.tool != Tool::none) {
            installKestrel(testsupport::readFile(std::string(PELORIN_FIXTURES) + "/smc-tool/two-fans.txt"));
            // A failed ASSERT or a skip inside the helper ends the helper alone, so the test has
            // to check for both and stop here.
            if (HasFatalFailure() || IsSkipped()) return;
            // The tool stays installed but is told to use no device. Its commands run and fail,
            // and the table keeps "00".
            if (c.tool == Tool::unreachable) setenv("PELORIN_SMC", "none", 1);
        }
        // Stored before make(), so the delegate starts with Max already chosen. The load then
        // neither forces the fans nor hands them back: both counts are 0.
        if (c.userForced) defaults->setString("fanMode", "max");
        defaults->setBool("alertsOn", c.alertsOn);
        make();
        // A snapshot without fans overrides what the sampler found. The tool is ready, yet no fan
        // command may follow.
        if (c.fanless) d->handleSnapshot(Snapshot::empty(clock));

        if (c.directEnd) {
            // An end with no start before it: the toast falls back to "App" for the name and to 0
            // minutes for the length.
            d->renderChanged(false);
            turn();
        } else {
            watchLoads();
            startLoad();
            toolAnswered();
            // In the other rows the load's start sends no command through the tool, so there is no
            // switch to wait for and no fan state to compare.
            if (c.tool != Tool::none && !c.userForced) {
                settleFans();
                if (c.tool == Tool::kestrel && !c.fanless) {
                    EXPECT_EQ(smcKey("F0Md"), "01") << "the load forced the fans";
                    EXPECT_EQ(d->fan.fansMode(), FanControl::Mode::max);
                } else {
                    // Whatever was asked, the switch shows what the fans do.
                    EXPECT_EQ(d->fan.fansMode(), FanControl::Mode::automatic);
                }
            }
            // Copied before the load ends, because the length is worked out afterwards.
            const auto startedAt = *d->render->startedAt();
            endLoad();
            // Under a minute, with the watcher's quiet time.
            const double lasted = std::chrono::duration<double>(clock.wallNow() - startedAt).count();
            EXPECT_GT(lasted, 20);
            EXPECT_LT(lasted, 60);
            // The return to automatic has to finish before the log and the table are read.
            settleFans();
        }

        // Must be an ASSERT: the loop indexes both lists, and back() below needs at least one
        // toast.
        ASSERT_EQ(toasts.size(), c.toasts.size());
        for (size_t i = 0; i < c.toasts.size(); ++i) {
            const auto& [symbol, title, warn, duration] = c.toasts[i];
            EXPECT_EQ(toasts[i].symbol, symbol) << i;
            EXPECT_EQ(toasts[i].title, title) << i;
            EXPECT_EQ(toasts[i].warn, warn) << i;
            EXPECT_EQ(toasts[i].duration, duration) << i;
        }
        const AlertCenter::Shown& end = toasts.back();
        if (c.directEnd) {
            EXPECT_EQ(end.detail, "Lasted about 0 min");
        } else {
            // "Back to Auto" is said just where the load had forced the fans. After a failed max
            // the end gives the length alone.
            EXPECT_EQ(end.detail, c.fansNamed ? ended1 + "; fans back to Auto" : ended1);
        }
        EXPECT_EQ(fanCommands("max"), c.maxRuns);
        EXPECT_EQ(fanCommands("auto"), c.autoRuns);
        if (c.fanModeAfter) {
            EXPECT_EQ(smcKey("F0Md"), c.fanModeAfter);
        }
        // This row has alerts switched off and still gets the start toast, as a warning, because
        // it asks the user to act.
        if (c.tool == Tool::none && !c.directEnd) {
            EXPECT_EQ(toasts[0].detail, "The fan helper needs permission, so fans couldn't go to max. Click to enter "
                                        "your password once; it's automatic after that.");
            EXPECT_EQ(fanLog().filter(QString::fromUtf8("高負載但控制元件不能用：沒有安裝控制元件")).size(), 1);
        }
        // With alerts off the first toast is the one for the load's end, so the start's detail
        // can't be read from index 0.
        if (c.tool != Tool::none && !c.userForced && c.alertsOn) {
            // The start names the fans only once the tool forced them.
            EXPECT_EQ(toasts[0].detail, c.fansNamed ? "Fans set to Max; back to Auto when it eases off" : "");
        }
        if (c.tool == Tool::unreachable) {
            // The tool complains once for each command it was given, here 1 + 0.
            EXPECT_EQ(fanLog().filter(QString::fromUtf8("sysfs 裡找不到風扇、溫度或充電介面")).size(), c.maxRuns + c.autoRuns);
        }
        d.reset();
        // Without this the Max chosen in "forced by the user" would carry over into "no fans
        // found".
        defaults->remove("fanMode");
    }
}

// A load without an installed tool shows a warning toast, and clicking it starts the
// authorisation. The rows differ in how the prompt ends; the log, the boost flag and the fan key
// must agree with that.
TEST_F(ReactionsTest, AuthorisationFromTheToastTable) {
    enum class Prompt { dismissed, passesWithoutInstalling, installs };
    struct Case {
        const char* name;
        Prompt prompt;
        const char* logged;  // the fan-log line of the authorisation
        bool boosted;
        FanControl::Mode desired;
        const char* fanMode;
    };
    const Case cases[] = {
        {"dismissed", Prompt::dismissed, "從通知授權失敗：", false, FanControl::Mode::automatic, "00"},
        {"passes without installing", Prompt::passesWithoutInstalling,
         "控制元件不能用：沒有安裝控制元件，自動切換所以不跳密碼", false, FanControl::Mode::automatic, "00"},
        {"installs the tool", Prompt::installs, "從通知授權完成，風扇全開", true, FanControl::Mode::max, "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A ready tool must belong to root.
        if (c.prompt == Prompt::installs && !toolsupport::isRoot()) continue;
        toasts.clear();
        setenv("XDG_STATE_HOME", (home.path() + "/state-" + c.name).toLocal8Bit().constData(), 1);
        ::unlink(box.paths.toolPath.c_str());
        // A fresh table for each row, with the tool pointed at it before it can be installed, so
        // "01" at the end can come from this row alone.
        smcTable = box.root + "/smc.keys";
        toolsupport::writeFile(smcTable, testsupport::readFile(std::string(PELORIN_FIXTURES) + "/smc-tool/two-fans.txt"));
        setenv("PELORIN_SMC", ("file:" + smcTable).c_str(), 1);
        // The prompt: a stand-in for pkexec, or the install script run directly as root.
        toolsupport::writeFile(box.paths.bundledTool, testsupport::readFile(std::string(PELORIN_BINARY_DIR) + "/tool/kestrel"),
                               0755);
        box.paths.admin.pkexec = box.root + "/fake-pkexec";
        // Just the installing row runs the install script itself; the other two go through the
        // fake pkexec.
        box.paths.admin.directWhenRoot = c.prompt == Prompt::installs;
        // pkexec exits with 126 when the user dismisses the dialog. The other script reports
        // success but installs nothing.
        toolsupport::writeFile(box.paths.admin.pkexec, c.prompt == Prompt::dismissed ? "#!/bin/sh\nexit 126\n" : "#!/bin/sh\nexit 0\n",
                               0755);
        // Applied after the paths are changed and before the delegate is made.
        box.apply();
        make();
        watchLoads();
        startLoad();
        toolAnswered();
        ASSERT_EQ(toasts.size(), 1u);
        ASSERT_TRUE(toasts[0].warn);
        QWidget* toast = d->alerts.panel();
        ASSERT_TRUE(toast);
        // Clicking the toast starts the authorisation, and settleFans() waits for what follows
        // from it.
        QTest::mouseClick(toast, Qt::LeftButton, {}, toast->rect().center());
        settleFans();

        const QStringList log = fanLog();
        EXPECT_EQ(log.filter(QString::fromUtf8(c.logged)).size(), 1) << log.join('\n').toStdString();
        // A prompt that exits with 0 is not enough: without the tool in place the log must not say
        // the authorisation was completed.
        EXPECT_EQ(log.filter(QString::fromUtf8("從通知授權完成")).size(), c.prompt == Prompt::installs ? 1 : 0);
        if (c.prompt == Prompt::dismissed) {
            EXPECT_EQ(log.filter(QString::fromUtf8("從通知授權失敗：") + L10n::text("已取消授權")).size(), 1);
        }
        // The boost flag is set just when the fans were really forced.
        EXPECT_EQ(d->renderBoosted, c.boosted);
        EXPECT_EQ(d->fan.desired(), c.desired);
        EXPECT_FALSE(d->fan.busy());
        EXPECT_EQ(smcKey("F0Md"), c.fanMode);
        if (c.boosted) {
            // The load's end hands the fans back.
            endLoad();
            settleFans();
            EXPECT_EQ(smcKey("F0Md"), "00");
        }
        d.reset();
    }
}

// A card's toast waits for its media scan, but not for long: about 0.6 s when the volume isn't
// listed, and at most 6 s when a scan is running. Each row sets the moment of the scan's answer
// and checks what the toast says by then.
TEST_F(ReactionsTest, MemoryCardTable) {
    MediaSummary media;
    media.photos = 120;
    media.photoBytes = 900'000'000;
    const QString mediaLine = mediaSummaryText(media);
    ASSERT_FALSE(mediaLine.isEmpty());
    // 32 of 64 GB free gives 50% used. The nearly full row has 3.2 of 64 GB free, which is 5%, so
    // 95% used and a warning.
    const QString half = "50% used, " + formatBytes(32'000'000'000) + " free";

    struct Case {
        const char* name;
        uint64_t free;
        bool camera, autoOpen, listed, backupInstalled;
        // Empty where the volume is not listed, so no scan result is awaited.
        std::optional<double> resultAt;  // seconds after the insertion
        double toastBy;                  // seconds after the insertion
        QString detail;
        bool warn;
    };
    const Case cases[] = {
        {"result at 0.7 s", 32'000'000'000, false, true, true, false, 0.7, 0.7, "CAM_SD: " + half + '\n' + mediaLine,
         false},
        {"result after 6 s", 32'000'000'000, false, true, true, false, 6.5, 6.0, "CAM_SD: " + half, false},
        {"not listed yet", 32'000'000'000, false, true, false, false, std::nullopt, 0.6, "CAM_SD: " + half, false},
        {"5 % free", 3'200'000'000, false, true, false, false, std::nullopt, 0.6,
         "CAM_SD: 95% used, " + formatBytes(3'200'000'000) + " free, almost full — format after backing up", true},
        // The backup app is not made for Linux: its absence is not news.
        {"camera, backup app missing", 32'000'000'000, true, true, false, false, std::nullopt, 0.6, "CAM_SD\n" + half,
         false},
        {"camera, backup app installed", 32'000'000'000, true, true, false, true, std::nullopt, 0.6,
         "CAM_SD — opened Ferrowen\n" + half, false},
        {"camera, opening switched off", 32'000'000'000, true, false, false, true, std::nullopt, 0.6, "CAM_SD: " + half,
         false},
    };
    const std::filesystem::path entry = home.path().toStdString() + "/data/applications/com.tamsel.ferrowen.desktop";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        defaults->setBool("autoOpenBackup", c.autoOpen);
        // Removes the entry left by an earlier row; it does nothing when the file is not there.
        std::filesystem::remove(entry);
        if (c.backupInstalled) {
            toolsupport::writeFile(entry.string(), "[Desktop Entry]\nType=Application\nName=Ferrowen\nExec=/bin/true\n");
        }
        make();
        const QString path = "/media/u/CAM_SD";
        {
            // The list is filled under its lock, and the lock is released before the insertion
            // asks for a new sample.
            std::lock_guard lock(machine->m);
            machine->volumes = c.listed ? std::vector<VolumeInfo>{volume(path)} : std::vector<VolumeInfo>{};
        }
        d->cardInserted({"CAM_SD", path, c.free, 64'000'000'000, c.camera});
        // The fresh sample the insertion asked for.
        ASSERT_TRUE(waitUntil([&] { return !c.listed || !d->sampler().latest().volumes.empty(); }));

        double now = 0;
        // Takes a time since the insertion and advances the clock by the difference: until(0.59)
        // and then until(0.6) moves it by 0.01 s.
        auto until = [&](double t) {
            advance(t - now);
            now = t;
        };
        if (c.resultAt) {
            // In the 6.5 s row this passes the 6 s limit before the scan answers, so the toast
            // must lack the media line, and the late answer must not bring a second toast.
            until(*c.resultAt);
            ASSERT_EQ(scanStates.size(), 1u);
            auto scan = scanResult(path.toStdString());
            scan->media = media;
            {
                // The answer and the done flag are set together under the lock, and the waiting
                // scan is woken afterwards.
                std::lock_guard lock(scanStates[0]->m);
                scanStates[0]->answer = scan;
                scanStates[0]->done = true;
            }
            scanStates[0]->cv.notify_all();
            ASSERT_TRUE(waitUntil([&] { return store->scanning().empty(); }));
            turn();
        } else {
            // Just before the deadline nothing may be shown yet, so the toast can't simply appear
            // at once.
            until(c.toastBy - 0.01);
            turn();
            EXPECT_TRUE(toasts.empty());
            until(c.toastBy);
            // The backup app is looked for off the main thread.
            ASSERT_TRUE(waitUntil([&] { return !toasts.empty(); }));
        }
        ASSERT_EQ(toasts.size(), 1u) << "shown by " << c.toastBy;
        expectToast(0, "sdcard.fill", "Memory card detected", c.detail, c.warn, 7.0);
        // Later than both the 0.6 s and the 6 s limit, so a second toast from either would have
        // shown by now.
        until(8);
        turn();
        EXPECT_EQ(toasts.size(), 1u) << "shown once";
        // The next row expects exactly one scan, at index 0.
        scanStates.clear();
    }
}

TEST_F(ReactionsTest, NetworkToastsOnlyWithAlertsOn) {
    struct Case {
        bool alertsOn, online;
        const char* symbol;
        QString title, detail;
        bool warn;
    };
    const Case cases[] = {
        {true, true, "wifi", "Back online", "You can resume uploads and downloads", false},
        {true, false, "wifi.slash", "Network disconnected", "Uploads and downloads may fail", true},
        {false, true, nullptr, {}, {}, false},
        {false, false, nullptr, {}, {}, false},
    };
    // One delegate serves all rows, so the alerts setting has to take effect while it runs.
    make();
    for (const Case& c : cases) {
        toasts.clear();
        d->prefs.setAlertsOn(c.alertsOn);
        d->networkChanged(c.online);
        EXPECT_TRUE(toasts.empty()) << "not before the next turn";
        turn();
        // A null symbol stands for no toast at all.
        if (!c.symbol) {
            EXPECT_TRUE(toasts.empty());
            continue;
        }
        expectToast(0, c.symbol, c.title, c.detail, c.warn, 4.5);
    }
}

TEST_F(ReactionsTest, TheUpdateReminderRunsItsActionWhenClicked) {
    make();
    int runs = 0;
    d->showUpdateReminder("Pelorin 2.1 is available", "Click to see what's new", [&] { ++runs; });
    turn();
    expectToast(0, "arrow.down.circle.fill", "Pelorin 2.1 is available", "Click to see what's new", false, 15);
    QWidget* toast = d->alerts.panel();
    ASSERT_TRUE(toast);
    QTest::mouseClick(toast, Qt::LeftButton, {}, toast->rect().center());
    // The action runs during the click itself, and once.
    EXPECT_EQ(runs, 1);
}

// The footer's cup, clicked where the system holds off sleep and where nothing on
// the buses answers (a private bus with neither logind nor a session manager).
TEST_F(ReactionsTest, KeepAwakeTheSystemRefusesSaysWhy) {
    testsupport::PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
    // Both connections go to the private bus, so a request to logind or to the session manager
    // finds no service there.
    BusPowerInhibitor nobody(QDBusConnection::connectToBus(bus.address(), "refusing-system"),
                             QDBusConnection::connectToBus(bus.address(), "refusing-session"));
    for (const bool answered : {true, false}) {
        SCOPED_TRACE(answered);
        toasts.clear();
        // Replaces the inhibitor before the delegate is built. The answered round keeps the
        // fixture's own.
        customize = [&](AppComponents& c) {
            if (!answered) c.inhibitor = &nobody;
        };
        make();
        auto* panel = qobject_cast<PanelView*>(d->panelContainer().host());
        ASSERT_NE(panel, nullptr);
        ChipButton* cup = panel->footer()->cupChip();
        QTest::mouseClick(cup, Qt::LeftButton, {}, cup->rect().center());
        turn();
        // The guard and the cup follow the system's answer, not the click: after a refusal both
        // stay off.
        EXPECT_EQ(d->sleepGuard.on(), answered);
        EXPECT_EQ(cup->filled(), answered);
        if (answered) {
            EXPECT_TRUE(toasts.empty());
            continue;
        }
        expectToast(0, "cup.and.saucer", "Can't keep awake",
                    "The system did not hold off sleep: neither logind nor the desktop session answered.", true, 6);
        // Each refused click says it again.
        QTest::mouseClick(cup, Qt::LeftButton, {}, cup->rect().center());
        turn();
        EXPECT_EQ(toasts.size(), 2u);
        EXPECT_FALSE(d->sleepGuard.on());
    }
}

TEST_F(ReactionsTest, HandlersDoNothingOnceTheDelegateIsGone) {
    make();
    // The card's toast would be due within 6 s and the network's on the next turn. Both are
    // pending when the delegate goes, and advancing 7 s passes both times.
    d->cardInserted({"CAM_SD", "/media/u/CAM_SD", 1, 2, false});
    d->networkChanged(false);
    d.reset();
    advance(7);
    turn();
    EXPECT_TRUE(toasts.empty());
}

}  // namespace

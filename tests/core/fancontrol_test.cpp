/*
 * Tests how FanControl turns requests, stored settings and fan samples into runs of an external
 * tool, and what it reports afterwards. The FanTest cases that need a tool install a shell script
 * in a sandbox; small files beside it decide whether a run waits, what it prints and which status
 * it returns. Runs end asynchronously, so a case waits for the completion or for the tool runs
 * before it looks at the outcome, while a manual clock sets the spacing of repeats. The closing
 * group runs the built kestrel on a key table kept in a file.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QStringList>

#include <cstdlib>
#include <functional>
#include <memory>

#include "core/fan_control.h"
#include "core/l10n.h"
#include "core/log_writer.h"
#include "core/sampler_fans.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/paths.h"
#include "tests/core/qstring_print.h"
#include "tests/support/qt_app.h"
#include "tool_test_support.h"

namespace {

using namespace toolsupport;
using Mode = FanControl::Mode;

using testsupport::waitUntil;

// Gives each test its own sandbox, settings and clock. The FanControl from make() is handed
// *defaults and clock, and as a local of the test body it is destroyed before they are.
class FanTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp("test_fancontrol");
    }
    void SetUp() override {
        // The environment points into the sandbox before Defaults is made, so a path taken from it
        // in that constructor or later lands there and not in the real home folder.
        setenv("XDG_CONFIG_HOME", (box.root + "/config").c_str(), 1);
        setenv("XDG_STATE_HOME", (box.root + "/state").c_str(), 1);
        setenv("HOME", box.root.c_str(), 1);
        defaults = std::make_unique<Defaults>("fan");
    }
    std::unique_ptr<FanControl> make() { return std::make_unique<FanControl>(*defaults, clock); }

    // A tool that records each fan word, waits while a "hold" file exists (until
    // "release" appears) and answers with the status and error text it is given;
    // "status" prints the "fans" file (nothing when there is none).
    void installRecordingTool() {
        if (!isRoot()) GTEST_SKIP() << "a ready tool must belong to root";
        const std::string d = box.root + "/fake";
        // The script appends to "calls" in this folder, and a shell redirect does not create
        // folders, so a first file is put there beforehand.
        writeFile(d + "/.keep", "");
        // The order in the script matters. "version" and "status" exit before the recording line,
        // so they are not counted as fan commands. A fan word is recorded before the wait, so a
        // held run already shows in "calls". The wait gives up after 1200 × 0.05 s, about a
        // minute, so a test that fails before writing "release" does not leave the script running
        // forever.
        box.installFake("#!/bin/sh\nd='" + d + "'\n" + R"SH([ "$1" = version ] && { echo 2; exit 0; }
[ "$1" = status ] && { [ -f "$d/fans" ] && cat "$d/fans"; exit 0; }
echo "$1" >> "$d/calls"
if [ -e "$d/hold" ]; then
  i=0
  while [ ! -e "$d/release" ] && [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done
fi
[ -f "$d/err.$1" ] && cat "$d/err.$1" >&2
[ -f "$d/status.$1" ] && exit "$(cat "$d/status.$1")"
exit 0
)SH");
        // The control files and calls() hang off this path, so they are of use only after the tool
        // has been installed.
        fake = d;
    }
    // One entry for each recorded run, oldest first. With no run yet the list is empty, which lets
    // tests compare its size with 0.
    QStringList calls() const {
        return QString::fromStdString(readFile(fake + "/calls")).split('\n', Qt::SkipEmptyParts);
    }
    QStringList logLines() const {
        return QString::fromStdString(readFile(Paths::logs() + "/fan.log")).split('\n', Qt::SkipEmptyParts);
    }
    // Probes the log by writing to it, so it adds a line of its own. A test that counts lines must
    // take its starting count after this call.
    bool logWriterWrites() const {
        appendLog("probe", "fan.log");
        return !logLines().isEmpty();
    }

    ToolSandbox box;
    ManualClock clock;
    std::unique_ptr<Defaults> defaults;
    std::string fake;
};

TEST_F(FanTest, DesiredModeComesFromTheStoredFanMode) {
    struct Case {
        std::function<void(Defaults&)> store;
        Mode expected;
    } cases[] = {
        {[](Defaults&) {}, Mode::automatic},
        {[](Defaults& d) { d.setString("fanMode", "auto"); }, Mode::automatic},
        {[](Defaults& d) { d.setString("fanMode", "MAX"); }, Mode::automatic},
        {[](Defaults& d) { d.setBool("fanMode", true); }, Mode::automatic},
        {[](Defaults& d) { d.setString("fanMode", "max"); }, Mode::max},
    };
    for (auto& c : cases) {
        // The store is cleared first so that no case sees the value of the one before, and each
        // case makes a new FanControl because a new object starts with the mode it finds stored.
        defaults->remove("fanMode");
        c.store(*defaults);
        EXPECT_EQ(make()->desired(), c.expected);
    }
    EXPECT_EQ(FanControl::modeFromRawValue(u"max"), Mode::max);
    // The match is exact, including case: "Auto" is no mode at all, just as "MAX" above falls back
    // to automatic.
    EXPECT_EQ(FanControl::modeFromRawValue(u"Auto"), std::nullopt);
}

TEST_F(FanTest, InteractiveSetSwitchesAndStores) {
    installRecordingTool();
    auto fan = make();
    QSignalSpy busy(fan.get(), &FanControl::busyChanged);
    int completions = 0;
    fan->set(Mode::max, true, [&] { ++completions; });
    // These hold before the tool has finished: the wanted mode, the message and the stored value
    // change inside set() itself, and only the outcome comes later.
    EXPECT_TRUE(fan->busy());
    EXPECT_EQ(fan->desired(), Mode::max);
    EXPECT_EQ(fan->message(), L10n::text("切換到全開…"));
    EXPECT_EQ(defaults->string("fanMode"), "max");
    ASSERT_TRUE(waitUntil([&] { return completions == 1; }));
    EXPECT_FALSE(fan->busy());
    EXPECT_EQ(fan->message(), L10n::text("已全開"));
    // One signal for the start of the run and one for its end.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_EQ(calls(), QStringList{"max"});

    fan->set(Mode::automatic, false, [&] { ++completions; });
    EXPECT_EQ(fan->message(), L10n::text("交還系統自動…"));
    ASSERT_TRUE(waitUntil([&] { return completions == 2; }));
    EXPECT_EQ(fan->message(), L10n::text("已交還系統自動"));
    EXPECT_EQ(fan->desired(), Mode::automatic);
    EXPECT_EQ(defaults->string("fanMode"), "max");  // not interactive: not stored
}

TEST_F(FanTest, FailureMessages) {
    installRecordingTool();
    auto fan = make();
    // The case without error text must come first, since err.max stays in the folder once it is
    // written. The second case shows the text trimmed, from "  boom \n" to "boom", and added after
    // the status.
    struct Case {
        const char* err;
        QString expected;
    } cases[] = {
        {nullptr, L10n::text("切換失敗") + QString::fromUtf8("（3）")},
        {"  boom \n", L10n::text("切換失敗") + QString::fromUtf8("（3）：boom")},
    };
    for (const auto& c : cases) {
        writeFile(fake + "/status.max", "3");
        if (c.err) writeFile(fake + "/err.max", c.err);
        bool done = false;
        fan->set(Mode::max, false, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(fan->message(), c.expected);
        // The tool handed the fans back: nothing for re-assertion to keep forcing.
        EXPECT_EQ(fan->desired(), Mode::automatic);
        EXPECT_EQ(fan->fansMode(), Mode::automatic) << "the switch never shows Max for fans that are not";
        EXPECT_EQ(fan->lastStatus(), 3);
    }
    // A later "max" that works shows Max again.
    ::unlink((fake + "/status.max").c_str());
    bool done = false;
    // The earlier failure leaves nothing behind that blocks a new request: this one is accepted,
    // and its success replaces the last status 3 with 0.
    EXPECT_TRUE(fan->set(Mode::max, false, [&] { done = true; }));
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(fan->fansMode(), Mode::max);
    EXPECT_EQ(fan->desired(), Mode::max);
    EXPECT_EQ(fan->lastStatus(), 0);
}

// Whether a completion will come: the callers' toasts wait for it.
TEST_F(FanTest, SetTellsWhetherItsCompletionWillCome) {
    auto fan = make();
    // Before the first run there is no status at all, which differs from a status of 0.
    EXPECT_FALSE(fan->lastStatus());
    EXPECT_FALSE(fan->set(Mode::max, false)) << "no tool, no prompt";
    installRecordingTool();
    // The held run keeps the control busy, so the next two requests are certain to arrive while
    // the first is under way.
    writeFile(fake + "/hold", "");
    int completions = 0;
    EXPECT_TRUE(fan->set(Mode::max, true, [&] { ++completions; }));
    EXPECT_FALSE(fan->set(Mode::automatic, true, [&] { ++completions; })) << "an interactive request while busy";
    EXPECT_TRUE(fan->set(Mode::automatic, false, [&] { ++completions; })) << "kept for after the run";
    writeFile(fake + "/release", "");
    // Two of the three requests complete: the first, and the non-interactive one kept for later.
    // The refused one has no completion to wait for.
    ASSERT_TRUE(waitUntil([&] { return completions == 2; }));
    EXPECT_EQ(fan->fansMode(), Mode::automatic);
}

// A failed start-up "max" shows as automatic too, and is not repeated.
TEST_F(FanTest, FailedStartUpMaxShowsAutomatic) {
    installRecordingTool();
    defaults->setString("fanMode", "max");
    writeFile(fake + "/status.max", "4");
    auto fan = make();
    bool done = false;
    // The stored "max" is read by make() above, so it has to be written before the object exists.
    // Here the run ends with status 4, and the wanted mode drops to automatic while the stored
    // value stays for the next start.
    fan->applyStartup(true, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(fan->desired(), Mode::automatic);
    EXPECT_EQ(fan->fansMode(), Mode::automatic);
    EXPECT_EQ(fan->lastStatus(), 4);
    EXPECT_EQ(defaults->string("fanMode"), "max") << "start-up stores nothing";
}

TEST_F(FanTest, RequestsWhileBusy) {
    installRecordingTool();
    writeFile(fake + "/hold", "");
    auto fan = make();
    int first = 0, ignored = 0, replaced = 0, kept = 0;
    // While the first run is held, an interactive request is dropped and a non-interactive one is
    // kept in a single slot, where a later one replaces it. So of the three that follow, only the
    // last one runs.
    fan->set(Mode::max, true, [&] { ++first; });
    fan->set(Mode::automatic, true, [&] { ++ignored; });
    fan->set(Mode::max, false, [&] { ++replaced; });
    fan->set(Mode::automatic, false, [&] { ++kept; });
    // The kept request has not touched the wanted mode yet; that changes when its turn comes.
    EXPECT_EQ(fan->desired(), Mode::max);
    writeFile(fake + "/release", "");
    ASSERT_TRUE(waitUntil([&] { return kept == 1; }));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(ignored, 0);
    EXPECT_EQ(replaced, 0);
    // Two runs for four requests: "max" from the first and "auto" from the kept one.
    EXPECT_EQ(calls(), (QStringList{"max", "auto"}));
    EXPECT_EQ(fan->desired(), Mode::automatic);
    EXPECT_EQ(fan->message(), L10n::text("已交還系統自動"));
    EXPECT_EQ(defaults->string("fanMode"), "max");
}

TEST_F(FanTest, NoToolNonInteractiveOnlySetsTheMessage) {
    auto fan = make();
    const bool logs = logWriterWrites();
    // Counted after the probe line, so the refusal must add exactly one more.
    const int before = logLines().size();
    bool called = false;
    fan->set(Mode::max, false, [&] { called = true; });
    EXPECT_EQ(fan->message(), L10n::text("需要重新授權"));
    EXPECT_EQ(fan->desired(), Mode::automatic);
    EXPECT_FALSE(fan->busy());
    // Gives a wrongly queued completion the chance to run before the check that none was called.
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
    EXPECT_FALSE(defaults->contains("fanMode"));
    if (logs) {
        ASSERT_EQ(logLines().size(), before + 1);
        EXPECT_TRUE(logLines().last().endsWith(QString::fromUtf8("控制元件不能用：沒有安裝控制元件，自動切換所以不跳密碼")));
    }
}

TEST_F(FanTest, NoToolInteractiveCancelledPrompt) {
    // A script takes the place of pkexec, and directWhenRoot is turned off so that it is asked
    // even when the tests run as root. The changed paths count only after box.apply().
    box.paths.admin.pkexec = box.root + "/fake-pkexec";
    box.paths.admin.directWhenRoot = false;
    box.apply();
    // pkexec exits with 126 when the user dismisses the password dialog. The bundled tool exists
    // as well, so there is something to install and the refusal is the only thing that stops the
    // switch.
    writeFile(box.paths.admin.pkexec, "#!/bin/sh\nexit 126\n", 0755);
    writeFile(box.paths.bundledTool, "#!/bin/sh\necho 2\n", 0755);
    auto fan = make();
    fan->set(Mode::max, true);
    // No wait is needed here: the prompt is over and its result shown by the time set() returns.
    EXPECT_EQ(fan->message(), L10n::text("已取消授權"));
    EXPECT_EQ(fan->desired(), Mode::automatic);
    EXPECT_FALSE(fan->busy());
    EXPECT_FALSE(defaults->contains("fanMode"));
}

TEST_F(FanTest, ReassertionSpacing) {
    installRecordingTool();
    auto fan = make();
    fan->setDesired(Mode::max);
    // Plays one sample: moves the clock, reports the fans and waits until the tool has finished.
    // It returns the total number of runs so far, not the number this sample caused.
    auto step = [&](double advance, const QList<bool>& forced) {
        clock.advance(advance);
        fan->reassert(forced);
        fan->waitForToolRuns();
        return calls().size();
    };
    // No fans, or all of them forced, gives nothing to repeat. One released fan among two is
    // enough, and the first repeat needs no waiting time.
    EXPECT_EQ(step(0, {}), 0);
    EXPECT_EQ(step(0, {true, true}), 0);
    EXPECT_EQ(step(0, {true, false}), 1);
    EXPECT_EQ(step(3, {false}), 1);
    EXPECT_EQ(step(2, {false}), 1);  // exactly 5 s: not yet
    // The spacing must be passed, not just reached: 3 + 2 = 5 s since the last repeat runs
    // nothing, 5.1 s does.
    EXPECT_EQ(step(0.1, {false}), 2);
    fan->setDesired(Mode::automatic);
    // Ten seconds is well past the spacing, so it is the wanted mode alone that stops the repeat.
    EXPECT_EQ(step(10, {false}), 2);
    // Not while a command runs.
    fan->setDesired(Mode::max);
    writeFile(fake + "/hold", "");
    bool done = false;
    fan->set(Mode::max, false, [&] { done = true; });
    // Again the spacing has passed, so only the running command can hold the repeat back. The
    // total goes from 2 to 3 through set() itself.
    clock.advance(10);
    fan->reassert({false});
    writeFile(fake + "/release", "");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    fan->waitForToolRuns();
    EXPECT_EQ(calls().size(), 3);
    EXPECT_EQ(fan->message(), L10n::text("已全開"));  // re-assertions leave the message alone
}

// Fans that keep refusing the mode make every run slow: samples that come
// meanwhile queue no further re-assertion, so the user's next command and the
// quit path wait for one run at most.
TEST_F(FanTest, OneReassertionAtATimeWhileFansRefuse) {
    installRecordingTool();
    writeFile(fake + "/status.max", "1");
    writeFile(fake + "/hold", "");
    auto fan = make();
    fan->setDesired(Mode::max);
    // This run stays in the hold loop while the samples below come in.
    fan->reassert({false});
    // Each step of 6 s is longer than the 5 s spacing, so without the limit of one run at a time
    // these samples would queue six more "max" runs ahead of the "auto".
    for (int sample = 0; sample < 6; ++sample) {
        clock.advance(6);
        fan->reassert({false, false});
    }
    bool done = false;
    fan->set(Mode::automatic, false, [&] { done = true; });
    writeFile(fake + "/release", "");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    fan->waitForToolRuns();
    EXPECT_EQ(calls(), (QStringList{"max", "auto"}));

    // Once it is over, the next sample after the spacing may try again.
    fan->setDesired(Mode::max);
    // The failed repeat does not forbid repeats for good. Once the mode is wanted again and the
    // spacing has passed, a sample starts a new one.
    clock.advance(6);
    fan->reassert({false});
    fan->waitForToolRuns();
    EXPECT_EQ(calls(), (QStringList{"max", "auto", "max"}));
}

TEST_F(FanTest, StartUp) {
    installRecordingTool();
    {
        // With false nothing is applied: the control goes to automatic, but the stored choice
        // survives for the next block to pick up.
        defaults->setString("fanMode", "max");
        auto fan = make();
        fan->applyStartup(false);
        EXPECT_EQ(fan->desired(), Mode::automatic);
        EXPECT_EQ(defaults->string("fanMode"), "max");
    }
    {
        // The mode comes from the "max" still stored above. The single recorded call further down
        // also proves that the block before ran no tool.
        auto fan = make();
        bool done = false;
        fan->applyStartup(true, [&] { done = true; });
        EXPECT_TRUE(fan->busy());
        EXPECT_EQ(fan->message(), L10n::text("套用上次的全開…"));
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(fan->message(), L10n::text("已全開（沿用上次設定）"));
        EXPECT_EQ(calls(), QStringList{"max"});
        writeFile(fake + "/status.max", "4");
        writeFile(fake + "/err.max", "nope");
        done = false;
        // A failed start-up shows the status only. The error text "nope" is left out, unlike in
        // the message after set().
        fan->applyStartup(true, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(fan->message(), L10n::text("切換失敗") + QString::fromUtf8("（4）"));
    }
    {
        ::unlink(box.paths.toolPath.c_str());
        // With the tool gone, start-up asks for authorisation in the message, shows no prompt and
        // calls no completion.
        auto fan = make();
        bool called = false;
        fan->applyStartup(true, [&] { called = true; });
        EXPECT_EQ(fan->message(), L10n::text("需要重新授權"));
        EXPECT_EQ(fan->desired(), Mode::automatic);
        EXPECT_FALSE(fan->busy());
        EXPECT_FALSE(called);
    }
}

TEST_F(FanTest, QuitReturnsFansThisAppLeftForced) {
    installRecordingTool();
    // Whether quitting runs "auto" depends on two things, the wanted mode and how the last command
    // ended. Wanting maximum is enough by itself, and so is a last command that was not a
    // successful "auto".
    struct Case {
        const char* name;
        std::function<void(FanControl&)> before;
        bool runsAuto;
    } cases[] = {
        {"nothing done", [](FanControl&) {}, false},
        {"wanted at maximum", [](FanControl& f) { f.setDesired(Mode::max); }, true},
        {"a re-assertion was the last command",
         [](FanControl& f) {
             // The wanted mode is back to automatic at the end, yet a "max" was the last thing
             // sent, so looking at the wanted mode alone would leave the fans forced.
             f.setDesired(Mode::max);
             f.reassert({false});
             f.waitForToolRuns();
             f.setDesired(Mode::automatic);
         },
         true},
        {"the last auto failed",
         [this](FanControl& f) {
             // The status file is removed again after the run, so the "auto" at quit and the later
             // cases do not fail because of it.
             writeFile(fake + "/status.auto", "3");
             bool done = false;
             f.set(Mode::automatic, false, [&] { done = true; });
             waitUntil([&] { return done; });
             ::unlink((fake + "/status.auto").c_str());
         },
         true},
        {"the last auto worked",
         [](FanControl& f) {
             bool done = false;
             f.set(Mode::automatic, false, [&] { done = true; });
             waitUntil([&] { return done; });
         },
         false},
    };
    for (const auto& c : cases) {
        ::unlink((fake + "/calls").c_str());
        auto fan = make();
        c.before(*fan);
        // Runs made by the preparation are left out by counting from here. restoreAuto() waits for
        // its own run, so the difference can be read straight after it.
        const int before = calls().size();
        fan->restoreAuto();
        EXPECT_EQ(calls().size() - before, c.runsAuto ? 1 : 0) << c.name;
        if (c.runsAuto) {
            EXPECT_EQ(calls().last(), "auto") << c.name;
        }
    }
}

// A fan counts as forced only with mode=1; 0 and -1 both give false. A list is returned only if
// the fan lines are complete and in order, so a damaged status gives nullopt, while "fans=0" gives
// an empty list, which is a valid answer.
TEST(FanStatusText, GivesOneForcedFlagPerListedFan) {
    struct Case {
        const char* out;
        std::optional<QList<bool>> forced;
    } cases[] = {
        {"fans=0\n", QList<bool>{}},
        {"fans=2\nfan0 ac=2900 min=-1 max=-1 target=-1 mode=1\nfan1 ac=0 min=1 max=2 target=3 mode=0\n",
         QList<bool>{true, false}},
        {"fans=1\nfan0 ac=2900 min=-1 max=-1 target=-1 mode=-1\n", QList<bool>{false}},
        {"", std::nullopt},
        {"fans=2\nfan0 ac=2900 min=-1 max=-1 target=-1 mode=1\n", std::nullopt},  // cut short
        {"fans=1\nfan1 ac=2900 min=-1 max=-1 target=-1 mode=1\n", std::nullopt},  // out of order
        {"max ok=1/1\n", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.out);
        EXPECT_EQ(FanControl::forcedFromStatus(QString::fromUtf8(c.out)), c.forced);
    }
    // Twelve fans listed, ten addressable: the ten lines are the whole status.
    QString twelve = "fans=12\n";
    // The ten lines run from fan0 to fan9, and the result has ten flags although the header says
    // twelve.
    for (int i = 0; i < 10; ++i) twelve += QString("fan%1 ac=1 min=1 max=1 target=1 mode=1\n").arg(i);
    EXPECT_EQ(FanControl::forcedFromStatus(twelve), QList<bool>(10, true));
}

// The fans' mode comes from what is read back after a command and from samples
// read after it: never from what was asked, nor from a reading older than the
// command.
TEST_F(FanTest, ReadBackDecidesTheMode) {
    installRecordingTool();
    auto fan = make();
    QSignalSpy changed(fan.get(), &FanControl::fansChanged);
    // Returns the result of the wait instead of asserting inside, because gtest's ASSERT macros
    // can only be used in functions that return void. The callers assert on it.
    const auto run = [&](Mode mode) {
        bool done = false;
        fan->set(mode, true, [&] { done = true; });
        return waitUntil([&] { return done; });
    };
    const std::string twoForced = "fans=2\nfan0 ac=1 min=1 max=1 target=1 mode=1\nfan1 ac=1 min=1 max=1 target=1 mode=1\n";
    const std::string oneForced = "fans=2\nfan0 ac=1 min=1 max=1 target=1 mode=0\nfan1 ac=1 min=1 max=1 target=1 mode=1\n";

    fan->fansRead({false, false}, FanReader::startRead());
    EXPECT_EQ(fan->fansMode(), Mode::automatic);
    // The mark is taken before the command and used after it, which makes the sample below older
    // than the command's own read-back.
    const uint64_t before = FanReader::startRead();  // a sample's read that began before the command ended
    writeFile(fake + "/fans", twoForced);
    // The read-back finds both fans forced, and the last command was this app's "max", so nobody
    // else is holding them.
    ASSERT_TRUE(run(Mode::max));
    EXPECT_EQ(fan->fansMode(), Mode::max);
    EXPECT_FALSE(fan->heldByOther());
    fan->fansRead({false, false}, before);
    EXPECT_EQ(fan->fansMode(), Mode::max) << "a stale sample";
    EXPECT_EQ(calls(), QStringList{"max"}) << "the read-back is no fan command";

    // An "auto" that worked, with one fan still forced: someone else holds it.
    writeFile(fake + "/fans", oneForced);
    ASSERT_TRUE(run(Mode::automatic));
    // One forced fan out of two is enough for the mode to read as maximum.
    EXPECT_EQ(fan->fansMode(), Mode::max);
    EXPECT_TRUE(fan->heldByOther());
    fan->fansRead({false, false}, FanReader::startRead());
    EXPECT_EQ(fan->fansMode(), Mode::automatic);
    EXPECT_FALSE(fan->heldByOther());
    fan->fansRead({true, false}, FanReader::startRead());
    EXPECT_TRUE(fan->heldByOther()) << "forced while this app forced nothing";

    // While a command runs, samples say nothing.
    writeFile(fake + "/hold", "");
    bool done = false;
    fan->set(Mode::max, true, [&] { done = true; });
    // The sample says that nothing is forced, yet the earlier state with another holder stays
    // until the command has ended and been read back.
    fan->fansRead({false, false}, FanReader::startRead());
    EXPECT_TRUE(fan->heldByOther());
    writeFile(fake + "/release", "");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(fan->fansMode(), Mode::max);
    EXPECT_FALSE(fan->heldByOther()) << "forced by this app's own max";
    // The five changes are: maximum by our command, held by another after "auto", released, held
    // again, and maximum by our own command.
    EXPECT_GE(changed.count(), 5);

    // A read-back that fails: what the tool's status says, until the next sample.
    ::unlink((fake + "/fans").c_str());
    // With no "fans" file the status output is empty, which gives no flags. The mode then follows
    // from "auto" having ended with status 0.
    ASSERT_TRUE(run(Mode::automatic));
    EXPECT_EQ(fan->fansMode(), Mode::automatic);
}

TEST_F(FanTest, FailedInteractiveMaxIsNotRemembered) {
    installRecordingTool();
    writeFile(fake + "/status.max", "3");
    auto fan = make();
    bool done = false;
    fan->set(Mode::max, true, [&] { done = true; });
    // The choice is stored when the request is made, before its outcome is known. The failure then
    // overwrites it with "auto", so the next start does not try the same thing again.
    EXPECT_EQ(defaults->string("fanMode"), "max");
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(defaults->string("fanMode"), "auto");
    EXPECT_EQ(fan->desired(), Mode::automatic);
    // Nothing left to force: no re-assertion follows.
    clock.advance(10);
    fan->reassert({false});
    fan->waitForToolRuns();
    EXPECT_EQ(calls(), QStringList{"max"});
}

// A repeat that fails leaves the fans handed back: the switch says so once and
// stops repeating, instead of forcing and releasing them every 5 s.
TEST_F(FanTest, FailedReassertionStopsRepeating) {
    installRecordingTool();
    auto fan = make();
    bool done = false;
    fan->set(Mode::max, false, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    writeFile(fake + "/status.max", "3");
    clock.advance(6);
    fan->reassert({false});
    // A repeat has no completion to wait for, so the test watches for the wanted mode to drop
    // instead.
    ASSERT_TRUE(waitUntil([&] { return fan->desired() == Mode::automatic; }));
    EXPECT_EQ(fan->message(), L10n::text("切換失敗") + QString::fromUtf8("（3）"));
    // Every sample comes after the 5 s spacing with a released fan, so a third "max" would appear
    // if the mode were still wanted.
    for (int sample = 0; sample < 3; ++sample) {
        clock.advance(6);
        fan->reassert({false});
    }
    fan->waitForToolRuns();
    EXPECT_EQ(calls(), (QStringList{"max", "max"}));
}

TEST_F(FanTest, LogLines) {
    installRecordingTool();
    if (!logWriterWrites()) GTEST_SKIP() << "the log writer does not write yet";
    auto fan = make();
    writeFile(fake + "/status.auto", "3");
    writeFile(fake + "/err.auto", "bad fan\n");
    int done = 0;
    fan->set(Mode::max, true, [&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    fan->set(Mode::automatic, true, [&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    const QStringList lines = logLines();
    ASSERT_GE(lines.size(), 2);
    // With no error text the line still ends in the space that separates it from the status. Only
    // line ends are compared, so what stands before the bracket does not matter.
    EXPECT_TRUE(lines[lines.size() - 2].endsWith(QString::fromUtf8("] 風扇切到 max：代碼 0 "))) << lines[lines.size() - 2].toStdString();
    EXPECT_TRUE(lines.last().endsWith(QString::fromUtf8("] 風扇切到 auto：代碼 3 bad fan"))) << lines.last().toStdString();
}

}  // namespace

namespace {

// End to end with the kestrel built in this tree on a file-backed SMC.
class RealToolTest : public FanTest {
protected:
    // Skipping here, in SetUp itself, keeps the test body from running, while TearDown still runs
    // and clears the variable. The order matters: the variable, the tool and the table must all be
    // in place before the trial "status" run.
    void SetUp() override {
        FanTest::SetUp();
        if (!isRoot()) GTEST_SKIP() << "a ready tool must belong to root";
        table = box.root + "/smc.keys";
        // The tool runs as a child process and inherits this variable, which leads it to the table
        // file.
        setenv("PELORIN_SMC", ("file:" + table).c_str(), 1);
        box.installFake(readFile(built));
        // Two fans at 1500 rpm (fpe2), maximum 6000, in automatic mode.
        writeFile(table,
                  "FNum \"ui8 \" 1 02\n"
                  "Ftst \"ui8 \" 1 00\n"
                  "F0Ac \"fpe2\" 2 1770\nF0Mn \"fpe2\" 2 1770\nF0Mx \"fpe2\" 2 5dc0\nF0Tg \"fpe2\" 2 1770\nF0Md \"ui8 \" 1 00\n"
                  "F1Ac \"fpe2\" 2 1770\nF1Mn \"fpe2\" 2 1770\nF1Mx \"fpe2\" 2 5dc0\nF1Tg \"fpe2\" 2 1770\nF1Md \"ui8 \" 1 00\n");
        const ToolResult status = runTool({"status"});
        if (status.status != 0 || !status.out.startsWith("fans=2"))
            GTEST_SKIP() << "the kestrel in this tree does not run fan commands on a key table yet";
    }
    void TearDown() override { unsetenv("PELORIN_SMC"); }

    // The hex bytes of one key in the table, blanks removed.
    std::string key(const std::string& name) const {
        for (const QString& line : QString::fromStdString(readFile(table)).split('\n')) {
            if (!line.startsWith(QString::fromStdString(name + " "))) continue;
            const qsizetype typeEnd = line.indexOf('"', line.indexOf('"') + 1);
            QStringList rest = line.mid(typeEnd + 1).simplified().split(' ');
            rest.removeFirst();  // the declared size
            return rest.join("").toLower().toStdString();
        }
        return "absent";
    }
    // Replaces what follows the last blank of the line, which is the whole value for the one-byte
    // mode keys changed here. A name that is not in the table changes nothing.
    void setKey(const std::string& name, const std::string& hex) {
        QStringList lines = QString::fromStdString(readFile(table)).split('\n');
        for (QString& line : lines)
            if (line.startsWith(QString::fromStdString(name + " ")))
                line = line.left(line.lastIndexOf(' ') + 1) + QString::fromStdString(hex);
        writeFile(table, lines.join('\n').toStdString());
    }
    const std::string built = std::string(PELORIN_BINARY_DIR) + "/tool/kestrel";
    std::string table;
};

TEST_F(RealToolTest, SwitchReassertAndQuit) {
    auto fan = make();
    bool done = false;
    fan->set(Mode::max, true, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(fan->message(), L10n::text("已全開"));
    EXPECT_EQ(defaults->string("fanMode"), "max");
    EXPECT_EQ(key("F0Md"), "01");
    EXPECT_EQ(key("F1Md"), "01");
    // The target is compared with the maximum key of the same fan, so the check does not depend on
    // the figure in the table.
    EXPECT_EQ(key("F0Tg"), key("F0Mx"));
    EXPECT_EQ(key("Ftst"), "01");

    // The system takes fan 0 back; the next sample after 5 s forces it again.
    setKey("F0Md", "00");
    clock.advance(6);
    fan->reassert({false, true});
    fan->waitForToolRuns();
    EXPECT_EQ(key("F0Md"), "01");

    done = false;
    fan->set(Mode::automatic, false, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(fan->message(), L10n::text("已交還系統自動"));
    EXPECT_EQ(key("F0Md"), "00");
    EXPECT_EQ(key("F1Md"), "00");
    EXPECT_EQ(key("Ftst"), "00");
    EXPECT_EQ(defaults->string("fanMode"), "max");

    // Fan 1 is forced again directly in the table and maximum is wanted, so restoreAuto() has a
    // reason to run "auto" and a visible effect to check.
    fan->setDesired(Mode::max);
    setKey("F1Md", "01");
    fan->restoreAuto();
    EXPECT_EQ(key("F1Md"), "00");
}

// No tool installed: an interactive switch installs the built tool, then switches.
TEST_F(RealToolTest, NoToolInteractiveInstallsThenSwitches) {
    // SetUp has already installed a tool for its trial run, so it is removed first. The unlink is
    // asserted because a tool left in place would make the test pass without any installation.
    ASSERT_EQ(::unlink(box.paths.toolPath.c_str()), 0);
    writeFile(box.paths.bundledTool, readFile(built), 0755);
    auto fan = make();
    bool done = false;
    fan->set(Mode::max, true, [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(fan->message(), L10n::text("已全開"));
    EXPECT_TRUE(toolReady());
    EXPECT_EQ(key("F0Md"), "01");
    EXPECT_EQ(key("F1Md"), "01");
}

TEST_F(RealToolTest, KeptAutomaticRequestRunsAfterMax) {
    auto fan = make();
    int done = 0;
    fan->set(Mode::max, false, [&] { ++done; });
    // This arrives while "max" is busy and is kept, so the fans are first forced and then
    // released. The final zeros show that the kept request ran last.
    fan->set(Mode::automatic, false, [&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    EXPECT_EQ(fan->desired(), Mode::automatic);
    EXPECT_EQ(key("F0Md"), "00");
    EXPECT_EQ(key("F1Md"), "00");
    // Neither request was interactive, so the settings stay untouched.
    EXPECT_FALSE(defaults->contains("fanMode"));
}

}  // namespace

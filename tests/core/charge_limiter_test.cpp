#include <QSignalSpy>
#include <QStringList>

#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <utility>

#include "charge_support.h"
#include "core/l10n.h"
#include "tool_test_support.h"

namespace {

using namespace chargetest;

const QString reauthorize = QString::fromUtf8("需要重新授權：關掉再打開「充電上限」");

// Stands in for kestrel: records each word and answers with the status and
// error text set for it; can hold a run until released.
struct FakeTool {
    // Guards the state shared by the test thread and the thread that runs a command. The tests set
    // answers, ready and hold without it, at moments when no command is running.
    std::mutex m;
    std::condition_variable cv;
    QStringList calls;
    // A word with no entry here succeeds: status 0 with empty output and error text.
    std::map<QString, ToolResult> answers;
    bool ready = true;
    int readyChecks = 0;
    // Empty means that the install works; a text means that it failed, and the limiter shows that
    // text as its message.
    std::optional<QString> installAnswer;
    int installCalls = 0;
    bool hold = false;

    // The three functions keep a pointer to this object, so it must outlive the limiter that holds
    // them. The tests meet this by keeping the limiter local to the test body and the fake in the
    // fixture.
    ChargeTool tool() {
        return {
            [this] {
                std::lock_guard lock(m);
                ++readyChecks;
                return ready;
            },
            [this](const QString& word) {
                std::unique_lock lock(m);
                // Recorded before the wait, so that a test can see that a held command has
                // started.
                calls << word;
                // Waiting gives up the mutex, which lets takeCalls and release work while a
                // command is held.
                cv.wait(lock, [&] { return !hold; });
                auto it = answers.find(word);
                return it == answers.end() ? ToolResult{0, "", ""} : it->second;
            },
            [this] {
                std::lock_guard lock(m);
                ++installCalls;
                // A successful install leaves the tool ready for later checks, while a refused one
                // changes nothing.
                if (!installAnswer) ready = true;
                return installAnswer;
            },
        };
    }
    void release() {
        {
            // The flag changes under the mutex so that a run between testing it and going to sleep
            // can't miss the wake-up.
            std::lock_guard lock(m);
            hold = false;
        }
        cv.notify_all();
    }
    // Hands over the words and empties the list, so a check sees just what was run since the
    // previous call.
    QStringList takeCalls() {
        std::lock_guard lock(m);
        return std::exchange(calls, {});
    }
};

class ChargeTest : public ChargeFixture {
protected:
    // Settings are read during construction, so a test must store them before calling this.
    // Limiters made in one test share the clock, the store and the fake tool.
    std::unique_ptr<ChargeLimiter> make() { return std::make_unique<ChargeLimiter>(*defaults, clock, fake.tool()); }
    FakeTool fake;
};

// A stored limit is brought into 50 to 100 when read: 30 gives 50, 120 gives 100 and 65 stays. A
// value of the wrong type, here the string "70", counts as not set and gives 80.
TEST_F(ChargeTest, CreationReadsTheStoredSettings) {
    struct Case {
        const char* name;
        std::function<void(Defaults&)> store;
        bool enabled;
        int limit;
        bool pausedByUs;
    } cases[] = {
        {"fresh store", [](Defaults&) {}, false, 80, false},
        {"below 50", [](Defaults& d) { d.setInteger("chargeLimit", 30); }, false, 50, false},
        {"above 100", [](Defaults& d) { d.setInteger("chargeLimit", 120); }, false, 100, false},
        {"inside", [](Defaults& d) { d.setInteger("chargeLimit", 65); }, false, 65, false},
        {"not an integer", [](Defaults& d) { d.setString("chargeLimit", "70"); }, false, 80, false},
        {"on, paused by us",
         [](Defaults& d) {
             d.setBool("chargeLimitOn", true);
             d.setBool("chargePausedByUs", true);
         },
         true, 80, true},
    };
    for (const Case& c : cases) {
        // Without this a case would inherit what the one before it stored; "not an integer" must
        // not find the 65.
        for (const char* key : {"chargeLimitOn", "chargeLimit", "chargePausedByUs"}) defaults->remove(key);
        c.store(*defaults);
        auto limiter = make();
        EXPECT_EQ(limiter->enabled(), c.enabled) << c.name;
        EXPECT_EQ(limiter->limit(), c.limit) << c.name;
        EXPECT_EQ(limiter->pausedByUs(), c.pausedByUs) << c.name;
        EXPECT_FALSE(limiter->topUp()) << c.name;
        EXPECT_TRUE(limiter->message().isEmpty()) << c.name;
        EXPECT_FALSE(limiter->busy()) << c.name;
    }
}

// Creating a limiter supplies fallback values without writing them: the limit reads as 80 while
// the store still says it holds no such key.
TEST_F(ChargeTest, DefaultsAreRegisteredNotStored) {
    auto limiter = make();
    for (const char* key : {"chargeLimitOn", "chargeLimit", "chargePausedByUs"}) EXPECT_FALSE(defaults->contains(key)) << key;
    EXPECT_EQ(defaults->integer("chargeLimit"), 80);
}

TEST_F(ChargeTest, SettersStoreWhatTheyShould) {
    auto limiter = make();
    QSignalSpy enabled(limiter.get(), &ChargeLimiter::enabledChanged);
    QSignalSpy limit(limiter.get(), &ChargeLimiter::limitChanged);
    QSignalSpy topUp(limiter.get(), &ChargeLimiter::topUpChanged);
    limiter->setEnabledValue(true);
    limiter->setLimit(120);  // stored as given; read back clamped
    limiter->setTopUp(true);
    // Has no counterpart in the checks on the store below.
    limiter->setMessage("x");
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_EQ(limit.count(), 1);
    EXPECT_EQ(topUp.count(), 1);
    // The setter doesn't clamp. Both this object and the store keep 120, and the next limiter
    // built from that store starts at 100.
    EXPECT_EQ(limiter->limit(), 120);
    auto stored = reopened();
    EXPECT_TRUE(stored->boolean("chargeLimitOn"));
    EXPECT_EQ(stored->integer("chargeLimit"), 120);
    EXPECT_FALSE(stored->contains("topUp"));
    EXPECT_EQ(ChargeLimiter(*stored, clock, fake.tool()).limit(), 100);
    // Setters change state and nothing more; it takes a sample to start a command.
    EXPECT_TRUE(fake.takeCalls().isEmpty());
}

// One sample from a given state: the command it runs and what it leaves.
TEST_F(ChargeTest, DecisionTable) {
    // The battery column takes percent, inhibited (1 held off, 0 charging allowed, -1 unknown),
    // plugged, method and full. Method 0 stands for a machine without charge control.
    struct Case {
        const char* name;
        bool enabled;
        int limit;
        bool topUp;
        bool pausedByUs;
        std::optional<BatteryInfo> battery;
        const char* word;  // nullptr: no command
        bool pausedAfter;
        QString messageAfter;
        bool topUpAfter;
    };
    // A message that no real path produces. Finding it afterwards shows that the sample left the
    // message alone, whereas an empty one shows that it was cleared.
    const QString kept = "earlier";
    const QString unsupported = L10n::text("不支援充電控制");
    // With a limit of 80, a reading of 80 pauses, 79 leaves an existing pause in place and 77
    // lifts it; the gap keeps charging from flickering around the limit. A limit of 100 counts as
    // no limit, so it makes no pause and lifts one of ours. With the limit off, a pause is lifted
    // if the limiter made it and left alone if something else did.
    const Case cases[] = {
        {"no battery", true, 80, false, false, std::nullopt, nullptr, false, kept, false},
        {"unsupported, limit on", true, 80, false, false, battery(90, -1, true, 0), nullptr, false, unsupported, false},
        {"unsupported, limit off", false, 80, false, true, battery(90, 1, true, 0), nullptr, true, kept, false},
        {"at the limit: pause", true, 80, false, false, battery(80, 0), "charge-pause", true, "", false},
        {"above the limit, state unknown", true, 80, false, false, battery(95, -1), "charge-pause", true, "", false},
        {"already paused at the limit", true, 80, false, true, battery(80, 1), nullptr, true, kept, false},
        {"unplugged at the limit", true, 80, false, false, battery(85, 0, false), "charge-pause", true, "", false},
        {"79 while paused", true, 80, false, true, battery(79, 1), nullptr, true, kept, false},
        {"77 while paused: resume", true, 80, false, true, battery(77, 1), "charge-resume", false, "", false},
        {"77, paused by something else", true, 80, false, false, battery(77, 1), "charge-resume", false, "", false},
        {"below the limit, charging", true, 80, false, false, battery(60, 0), nullptr, false, kept, false},
        {"off, paused by us: resume", false, 80, false, true, battery(85, 1), "charge-resume", false, "", false},
        {"off, paused by another", false, 80, false, false, battery(85, 1), nullptr, false, kept, false},
        {"off, not paused", false, 80, false, true, battery(85, 0), nullptr, true, kept, false},
        {"limit 100, paused by us: resume", true, 100, false, true, battery(100, 1), "charge-resume", false, "", false},
        {"limit 100 makes no pause", true, 100, false, false, battery(100, 0), nullptr, false, kept, false},
        {"limit 99 is active", true, 99, false, false, battery(99, 0), "charge-pause", true, "", false},
        {"top-up lifts our pause", true, 80, true, true, battery(85, 1), "charge-resume", false, "", true},
        {"top-up charging on", true, 80, true, false, battery(95, 0), nullptr, false, kept, true},
        {"top-up reaches 99.5", true, 80, true, false, battery(99.5, 0), "charge-pause", true, "", false},
        {"top-up ends unplugged", true, 80, true, false, battery(90, 0, false), "charge-pause", true, "", false},
        {"top-up ends when full", true, 80, true, false, battery(97, 0, true, 2, true), "charge-pause", true, "", false},
        {"top-up ends, limit off", false, 80, true, false, battery(99.6, 0), nullptr, false, "", false},
        {"method 1 works the same", true, 80, false, false, battery(81, 0, true, 1), "charge-pause", true, "", false},
    };
    for (const Case& c : cases) {
        defaults->setBool("chargeLimitOn", c.enabled);
        defaults->setInteger("chargeLimit", c.limit);
        defaults->setBool("chargePausedByUs", c.pausedByUs);
        // A new limiter for each case also starts without the wait between commands. The clock
        // stands still throughout the table, so a shared limiter would refuse the second command.
        auto limiter = make();
        // Top-up isn't read from the store, so it has to be set on the finished object.
        limiter->setTopUp(c.topUp);
        limiter->setMessage(kept);
        sample(*limiter, c.battery);
        const QStringList expected = c.word ? QStringList{c.word} : QStringList{};
        EXPECT_EQ(fake.takeCalls(), expected) << c.name;
        EXPECT_EQ(limiter->pausedByUs(), c.pausedAfter) << c.name;
        // The flag must reach the store as well, because a restarted limiter knows from it that
        // the pause is its own to undo.
        EXPECT_EQ(reopened()->boolean("chargePausedByUs"), c.pausedAfter) << c.name;
        EXPECT_EQ(limiter->message(), c.messageAfter) << c.name;
        EXPECT_EQ(limiter->topUp(), c.topUpAfter) << c.name;
        EXPECT_EQ(limiter->enabled(), c.enabled) << c.name;
    }
}

// What a finished command leaves, by its exit status.
TEST_F(ChargeTest, CommandResults) {
    // A failed pause counts as ours with status 3 alone, while any failed resume here keeps the
    // flag set, so that the undo isn't forgotten. The message carries the status and then the
    // trimmed error text; with no error text the colon is left out too.
    struct Case {
        const char* name;
        bool pause;
        ToolResult answer;
        bool pausedAfter;
        QString message;
    };
    const Case cases[] = {
        {"pause confirmed", true, {0, "charge method=2 pause ok=1 inhibited=1\n", ""}, true, ""},
        // Written but not confirmed: charging may be held off, so it is ours to undo.
        {"pause not confirmed", true, {3, "charge method=2 pause ok=1 inhibited=0\n", ""}, true,
         QString::fromUtf8("充電控制失敗（代碼 3）")},
        {"pause without root", true, {5, "", "需要 root\n"}, false, QString::fromUtf8("充電控制失敗（代碼 5）：需要 root")},
        {"pause without SMC", true, {4, "", "sysfs 裡找不到風扇、溫度或充電介面\n"}, false,
         QString::fromUtf8("充電控制失敗（代碼 4）：sysfs 裡找不到風扇、溫度或充電介面")},
        {"pause unsupported", true, {6, "", " 這台電腦沒有可用的充電控制 \n"}, false,
         QString::fromUtf8("充電控制失敗（代碼 6）：這台電腦沒有可用的充電控制")},
        {"pause could not start", true, {-1, "", "尚未安裝控制元件"}, false,
         QString::fromUtf8("充電控制失敗（代碼 -1）：尚未安裝控制元件")},
        {"resume confirmed", false, {0, "", ""}, false, ""},
        {"resume not confirmed", false, {3, "", ""}, true, QString::fromUtf8("充電控制失敗（代碼 3）")},
        {"resume could not start", false, {-1, "", "x"}, true, QString::fromUtf8("充電控制失敗（代碼 -1）：x")},
    };
    for (const Case& c : cases) {
        defaults->setBool("chargeLimitOn", true);
        // Starts from the opposite of what success would leave, so a command that changed nothing
        // would show.
        defaults->setBool("chargePausedByUs", !c.pause);
        fake.answers = {{c.pause ? "charge-pause" : "charge-resume", c.answer}};
        auto limiter = make();
        // No limit is stored, so 80 applies: 80 percent asks for a pause, and 77 percent with
        // charging held off asks for a resume.
        sample(*limiter, c.pause ? battery(80, 0) : battery(77, 1));
        EXPECT_EQ(fake.takeCalls().size(), 1) << c.name;
        EXPECT_EQ(limiter->pausedByUs(), c.pausedAfter) << c.name;
        EXPECT_EQ(reopened()->boolean("chargePausedByUs"), c.pausedAfter) << c.name;
        EXPECT_EQ(limiter->message(), c.message) << c.name;
    }
}

TEST_F(ChargeTest, CommandsAreSpacedAndNeverOverlap) {
    defaults->setBool("chargeLimitOn", true);
    fake.answers = {{"charge-pause", {3, "", ""}}};  // never confirmed: wanted again at every sample
    auto limiter = make();
    QSignalSpy busy(limiter.get(), &ChargeLimiter::busyChanged);
    // Moves the clock, takes one sample and returns how many commands it started.
    auto step = [&](double advance) {
        clock.advance(advance);
        sample(*limiter, battery(85, 0));
        return fake.takeCalls().size();
    };
    // The clock reads 0, 2, 5 and 5.1 seconds after the first command in these four steps. The
    // wait must be longer than 5 seconds, so just the first and the last start one.
    EXPECT_EQ(step(0), 1);
    // One change to busy and one back.
    EXPECT_EQ(busy.count(), 2);
    EXPECT_EQ(step(2), 0);  // two samples 2 s apart start one command
    EXPECT_EQ(step(3), 0);  // exactly 5 s: not yet
    EXPECT_EQ(step(0.1), 1);

    // While a command runs nothing else starts, however long it takes.
    fake.hold = true;
    // Well past the spacing, so that a refusal further down can come from the running command
    // alone.
    clock.advance(10);
    // Calls evaluate directly, because sample would wait for a run that is being held and would
    // not return.
    limiter->evaluate(battery(85, 0));
    EXPECT_TRUE(limiter->busy());
    // The call that finds the word also takes it off the list, so the empty list at the end shows
    // that the second evaluate added nothing.
    ASSERT_TRUE(waitUntil([&] { return fake.takeCalls().size() == 1; }));
    clock.advance(10);
    limiter->evaluate(battery(85, 0));
    fake.release();
    limiter->waitForToolRuns();
    // The run ending isn't enough: busy drops in the main-queue half, which needs the event loop.
    ASSERT_TRUE(waitUntil([&] { return !limiter->busy(); }));
    EXPECT_TRUE(fake.takeCalls().isEmpty());
}

TEST_F(ChargeTest, ToolNotReadyAsksForReauthorisationAtEverySample) {
    defaults->setBool("chargeLimitOn", true);
    fake.ready = false;
    auto limiter = make();
    for (int i = 0; i < 2; ++i) {
        // Cleared on each round, so that the text found below was set by this sample and not left
        // by the last.
        limiter->setMessage("");
        sample(*limiter, battery(85, 0));
        EXPECT_EQ(limiter->message(), reauthorize);
        EXPECT_FALSE(limiter->busy());
    }
    EXPECT_EQ(fake.readyChecks, 2);  // no command started, so no spacing either
    EXPECT_EQ(fake.installCalls, 0);  // never a prompt from a sample
    // Nothing wanted: the tool is not even asked.
    sample(*limiter, battery(60, 0));
    EXPECT_EQ(fake.readyChecks, 2);
    fake.ready = true;
    // The clock hasn't moved since the first sample, yet the command starts at once.
    sample(*limiter, battery(85, 0));
    EXPECT_EQ(fake.takeCalls(), QStringList{"charge-pause"});
    EXPECT_TRUE(limiter->message().isEmpty());
}

TEST_F(ChargeTest, TopUpSuspendsTheLimitThenClearsItself) {
    defaults->setBool("chargeLimitOn", true);
    defaults->setBool("chargePausedByUs", true);
    auto limiter = make();
    limiter->setTopUp(true);
    // At 80 percent the limit would keep the pause; top-up lifts it instead.
    sample(*limiter, battery(80, 1));
    EXPECT_EQ(fake.takeCalls(), QStringList{"charge-resume"});
    // Gets past the 5 second spacing, so that silence at 90 percent is a decision and not a wait.
    clock.advance(6);
    sample(*limiter, battery(90, 0));
    EXPECT_TRUE(limiter->topUp());
    EXPECT_TRUE(fake.takeCalls().isEmpty());
    clock.advance(6);
    // 99.7 is past the 99.5 where a top-up ends. The same sample then applies the limit of 80
    // again and pauses, with no second reading needed.
    sample(*limiter, battery(99.7, 0));
    EXPECT_FALSE(limiter->topUp());
    EXPECT_EQ(fake.takeCalls(), QStringList{"charge-pause"});
    EXPECT_TRUE(limiter->pausedByUs());
}

// Switching on may prompt for an install, unlike a sample. If the prompt is refused, the switch
// stays off and its text becomes the message.
TEST_F(ChargeTest, SwitchOnAndOff) {
    struct Case {
        const char* name;
        bool ready;
        std::optional<QString> installAnswer;
        bool enabledAfter;
        QString message;
        bool prompted;
    };
    const Case cases[] = {
        {"tool ready", true, std::nullopt, true, "", false},
        {"installed at the prompt", false, std::nullopt, true, "", true},
        {"prompt cancelled", false, QString("cancelled"), false, "cancelled", true},
    };
    for (const Case& c : cases) {
        // Leaves the key absent, so that a refused switch can be told from one that stored "off".
        defaults->remove("chargeLimitOn");
        fake.ready = c.ready;
        fake.installCalls = 0;
        fake.installAnswer = c.installAnswer;
        auto limiter = make();
        limiter->setMessage("earlier");
        limiter->setEnabled(true);
        EXPECT_EQ(limiter->enabled(), c.enabledAfter) << c.name;
        EXPECT_EQ(reopened()->boolean("chargeLimitOn"), c.enabledAfter) << c.name;
        EXPECT_EQ(defaults->contains("chargeLimitOn"), c.enabledAfter) << c.name;
        EXPECT_EQ(limiter->message(), c.message) << c.name;
        EXPECT_EQ(fake.installCalls, c.prompted ? 1 : 0) << c.name;
    }

    // The last case left the tool not ready and the limit off. Switching off asks for neither an
    // install nor a command, and still clears the top-up and the message.
    auto limiter = make();
    limiter->setTopUp(true);
    limiter->setMessage("earlier");
    limiter->setEnabled(false);
    EXPECT_FALSE(limiter->enabled());
    EXPECT_FALSE(limiter->topUp());
    EXPECT_TRUE(limiter->message().isEmpty());
    EXPECT_FALSE(reopened()->boolean("chargeLimitOn"));
    EXPECT_TRUE(fake.takeCalls().isEmpty());  // the next sample resumes, not the switch
}

TEST_F(ChargeTest, SwitchingOnWithTheRealClientAndACancelledPrompt) {
    toolsupport::ToolSandbox box;
    box.paths.admin.pkexec = box.root + "/fake-pkexec";
    box.paths.admin.directWhenRoot = false;
    box.apply();
    // Status 126 is how pkexec reports a dismissed prompt; the client must turn it into the
    // cancelled text and not a general failure.
    toolsupport::writeFile(box.paths.admin.pkexec, "#!/bin/sh\nexit 126\n", 0755);
    toolsupport::writeFile(box.paths.bundledTool, "#!/bin/sh\necho 2\n", 0755);
    // Built without a fake tool, so the limiter uses its real client with the sandbox paths
    // applied above.
    ChargeLimiter limiter(*defaults, clock);
    limiter.setEnabled(true);
    EXPECT_FALSE(limiter.enabled());
    EXPECT_EQ(limiter.message(), L10n::text("已取消授權"));
    EXPECT_FALSE(defaults->contains("chargeLimitOn"));
}

// A pause made by something else is left as it is. If the resume fails, the flag stays set in the
// store, so the next launch can still undo the pause.
TEST_F(ChargeTest, QuitResumesOnlyWhatTheLimiterPaused) {
    struct Case {
        const char* name;
        bool pausedByUs;
        int resumeStatus;
        bool resumes;
        bool pausedAfter;
    };
    const Case cases[] = {
        {"not paused by us", false, 0, false, false},
        {"paused by us", true, 0, true, false},
        {"resume fails", true, 5, true, true},
    };
    for (const Case& c : cases) {
        defaults->setBool("chargePausedByUs", c.pausedByUs);
        fake.answers = {{"charge-resume", {c.resumeStatus, "", ""}}};
        auto limiter = make();
        limiter->resumeAtQuit();
        EXPECT_EQ(fake.takeCalls(), c.resumes ? QStringList{"charge-resume"} : QStringList{}) << c.name;
        EXPECT_EQ(limiter->pausedByUs(), c.pausedAfter) << c.name;
        EXPECT_EQ(reopened()->boolean("chargePausedByUs"), c.pausedAfter) << c.name;
    }
    fake.answers.clear();
}

TEST_F(ChargeTest, QuitWaitsForAPauseUnderWayAndUndoesIt) {
    defaults->setBool("chargeLimitOn", true);
    auto limiter = make();
    fake.hold = true;
    limiter->evaluate(battery(80, 0));
    // Waits until the pause is really running. Taking the word here leaves just the resume to be
    // found later.
    ASSERT_TRUE(waitUntil([&] { return fake.takeCalls() == QStringList{"charge-pause"}; }));
    // The flag waits for the result, so at this moment it can't tell that a pause is on its way.
    EXPECT_FALSE(limiter->pausedByUs());
    // resumeAtQuit blocks this thread until the held pause ends, so another thread has to release
    // it. The delay gives the call time to start waiting.
    std::thread releaser([&] {
        QThread::msleep(50);
        fake.release();
    });
    limiter->resumeAtQuit();
    releaser.join();
    EXPECT_EQ(fake.takeCalls(), QStringList{"charge-resume"});
    EXPECT_FALSE(limiter->pausedByUs());
    // The pause's own main-queue half arrives later and must not undo that.
    ASSERT_TRUE(waitUntil([&] { return !limiter->busy(); }));
    EXPECT_FALSE(limiter->pausedByUs());
    EXPECT_FALSE(reopened()->boolean("chargePausedByUs"));
}

TEST_F(ChargeTest, GoneBeforeItsCommandFinishes) {
    defaults->setBool("chargeLimitOn", true);
    auto limiter = make();
    limiter->evaluate(battery(80, 0));
    limiter.reset();  // waits for the run; its result finds nobody
    // Gives a result still queued its chance to arrive while no limiter exists.
    QCoreApplication::processEvents();
    EXPECT_EQ(fake.takeCalls(), QStringList{"charge-pause"});
}

}  // namespace

/*
 * Drives the render watcher through scripted seconds and checks when it reports a load, whom it
 * blames, when the load ends and what it logs. A test books the coming second's load on the
 * source, then moves a manual clock by one second, and the tick measures what was added since the
 * last reading. The clock moves on a helper thread while the test thread serves the Qt queue. Log
 * lines and on/off changes gather in the fixture for checking. Two plain tests check the static
 * rules on fixed values.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "services/load/render_watcher.h"
#include "core/l10n.h"
#include "core/process_helpers.h"
#include "platform/runtime/clock.h"
#include "tests/services/scripted_process_source.h"
#include "tests/support/qt_app.h"

namespace {

using testsupport::ScriptedSource;

class Watcher : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp("test");
    }
    void SetUp() override {
        resetQuitForTesting();
        source = std::make_shared<ScriptedSource>();
        // load() books GPU time that no process claims on this pid, so it gets a name and a parent
        // up front.
        source->add(ScriptedSource::kCompositor, 1, "compositor");
        watcher = std::make_unique<RenderWatcher>(source, clock, [this](const QString& line) {
            std::lock_guard lock(logMutex);
            lines.push_back(line.toStdString());
        });
        watcher->onChange = [this](bool on) { changes.push_back(on); };
    }
    // lines, changes and logMutex are declared after the watcher and would be destroyed before it,
    // while its callbacks still use them.
    void TearDown() override { watcher.reset(); }

    // One second passes; the tick may hop onto the main thread, so this thread keeps serving it.
    void second() {
        std::atomic<bool> done{false};
        // The tick runs off the main thread, so when it waits for the main thread, the loop below
        // can answer it.
        std::thread t([&] {
            clock.advance(1.0);
            done = true;
        });
        while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        t.join();
        QCoreApplication::processEvents();
    }
    // Sets the load of the next second, then lets it pass.
    void tick(double cpu, double gpu, std::map<int32_t, double> procCPU = {}, std::map<int32_t, double> procGPU = {}) {
        // The load must be booked before the clock moves. The counters are running totals: 0.2 CPU
        // adds 200 busy and 800 idle ticks, which the tick reads as 20 %.
        source->load(cpu, gpu, std::move(procCPU), std::move(procGPU));
        second();
    }
    void enable() {
        watcher->setEnabled(true);
        tick(0.2, 0);  // the first tick only records a sample
    }
    // Idle seconds, then a full GPU load on `pid` until the start.
    void startGpuLoad(int32_t pid, std::map<int32_t, double> procCPU = {}) {
        enable();
        for (int i = 0; i < 3; ++i) tick(0.2, 0);
        for (int i = 0; i < 10; ++i) tick(0.2, 1.0, procCPU, {{pid, 1.0}});
    }
    std::vector<std::string> logged() {
        std::lock_guard lock(logMutex);
        return lines;
    }

    ManualClock clock;
    std::shared_ptr<ScriptedSource> source;
    std::unique_ptr<RenderWatcher> watcher;
    std::mutex logMutex;
    std::vector<std::string> lines;
    std::vector<bool> changes;
};

TEST_F(Watcher, SuddenFullGpuLoadStartsOnItsTenthTick) {
    source->add(500, 1, "melt");
    enable();
    for (int i = 0; i < 3; ++i) tick(0.2, 0);
    EXPECT_TRUE(logged().empty());
    // Taken before the first loaded second, since the watcher dates a load back to where it began,
    // not to the tick that confirmed it.
    const auto loadBegan = clock.wallNow();
    for (int i = 1; i <= 10; ++i) {
        tick(0.2, 1.0, {}, {{500, 1.0}});
        if (i < 10) {
            EXPECT_FALSE(watcher->activeApp()) << i;
        }
    }
    ASSERT_EQ(watcher->activeApp(), QString("melt"));
    EXPECT_EQ(watcher->lastApp(), QString("melt"));
    EXPECT_EQ(changes, std::vector<bool>{true});
    ASSERT_TRUE(watcher->startedAt());
    EXPECT_NEAR(std::chrono::duration<double>(loadBegan - *watcher->startedAt()).count(), 0, 1e-3);
    EXPECT_NEAR(std::chrono::duration<double>(clock.wallNow() - *watcher->startedAt()).count(), 10, 1e-3);

    auto l = logged();
    // One line for each of the ten loaded ticks, plus the start line. From 13, at 15.6 a second,
    // the heat would pass 100 by the seventh tick (13 + 6 × 15.6 = 106.6), but the start waits
    // until the GPU count reaches 10/10.
    ASSERT_EQ(l.size(), 11u);
    EXPECT_EQ(l[0], "負載 整機 CPU 20% GPU 100% 溫度 —｜熱度 13/100（+15.6/秒，突然拉高）｜撐了 GPU 1/10 CPU 0/25 秒");
    EXPECT_EQ(l[9], "負載 整機 CPU 20% GPU 100% 溫度 —｜熱度 120/100（+15.6/秒，突然拉高）｜撐了 GPU 10/10 CPU 0/25 秒");
    EXPECT_EQ(l[10], "判定高負載開始：melt（pid 500）");
}

// Paced by the samples, the watcher keeps no timer: time alone ticks nothing, each sample
// starts a tick.
TEST_F(Watcher, PacedBySamplesTicksWithEachSampleOnly) {
    source->add(500, 1, "melt");
    watcher->setPacedBySamples(true);
    watcher->setEnabled(true);
    EXPECT_EQ(clock.pendingCount(), 0u);
    source->load(0.2, 1.0, {}, {{500, 1.0}});
    for (int i = 0; i < 15; ++i) second();
    EXPECT_EQ(source->machineReads, 0);
    EXPECT_TRUE(changes.empty());
    // As the sudden load's test: four quiet samples, then ten at a full GPU.
    for (int i = 1; i <= 14; ++i) {
        if (i <= 4) {
            source->load(0.2, 0);
        } else {
            source->load(0.2, 1.0, {}, {{500, 1.0}});
        }
        clock.advance(1.0);
        watcher->sampleTaken();
        // sampleTaken() can return before the reading is made. Booking the next load too early
        // would merge two seconds into one reading, so each one is awaited.
        EXPECT_TRUE(testsupport::waitUntil([&] { return source->machineReads == i; })) << i;
        if (i < 14) {
            EXPECT_TRUE(changes.empty()) << i;
        }
    }
    EXPECT_TRUE(testsupport::waitUntil([&] { return !changes.empty(); }));
    EXPECT_EQ(changes, std::vector<bool>{true});
    EXPECT_EQ(watcher->activeApp(), QString("melt"));
    // Back to its own pace: the timer runs again.
    watcher->setPacedBySamples(false);
    EXPECT_GT(clock.pendingCount(), 0u);
}

// A machine at rest is not read process by process; the seconds a load climbs are, so
// the start still names the process behind it.
TEST_F(Watcher, ProcessesAreReadOnlyWhileALoadMayStart) {
    source->add(500, 1, "melt");
    enable();
    const int atRest = source->listings;
    for (int i = 0; i < 20; ++i) tick(0.6, 0.5);  // busy, yet below what counts
    EXPECT_EQ(source->listings, atRest);
    for (int i = 1; i <= 10; ++i) tick(0.2, 1.0, {}, {{500, 1.0}});
    // Process times are running totals, so a share needs an earlier reading to compare with. A
    // listing made only at the start could not tell who was busy.
    EXPECT_EQ(source->listings, atRest + 10);
    EXPECT_EQ(watcher->activeApp(), QString("melt"));
}

TEST_F(Watcher, ExportChildAtASmallShareBeatsABusierProcess) {
    source->add(100, 1, "Adobe Premiere Pro");
    source->add(101, 100, "render helper");
    source->add(300, 1, "unrelated");
    source->apps = {{100, "Pr"}};
    // The helper 101 has a third of the CPU share of 300 and no application name of its own, but
    // its parent 100 is the export application Pr. The start names and logs that root, not the
    // child.
    startGpuLoad(101, {{300, 0.6}, {101, 0.2}});
    ASSERT_EQ(watcher->activeApp(), QString("Pr"));
    EXPECT_EQ(logged().back(), "判定高負載開始：Pr（pid 100）");
}

TEST_F(Watcher, ARegularAppBeatsTheBusiestProcessAndOwnProcessIsNeverBlamed) {
    source->add(200, 1, "Editor");
    source->add(201, 200, "worker");
    source->add(300, 1, "daemon");
    source->add(getpid(), 1, "self");
    source->apps = {{200, "Editor"}};
    // 201 gets only a 0.02 share, below the export minimum but its app is regular.
    startGpuLoad(300, {{getpid(), 0.95}, {201, 0.02}});
    // 300 holds the whole GPU but belongs to no application, and the test's own pid is passed over
    // despite its 95 % CPU. That leaves 201, whose parent is a listed application.
    ASSERT_EQ(watcher->activeApp(), QString("Editor"));
    EXPECT_EQ(logged().back(), "判定高負載開始：Editor（pid 200）");
}

TEST_F(Watcher, NoCandidateNamesTheMachine) {
    // The machine's name is the user's language's, looked up at the start.
    L10n::language = 1;
    // The language is global, so a destructor puts it back even when an ASSERT leaves the test
    // early.
    struct RestoreLanguage {
        ~RestoreLanguage() { L10n::language = 0; }
    } restore;
    enable();
    for (int i = 0; i < 3; ++i) tick(0.2, 0);
    source->remove(ScriptedSource::kCompositor);  // GPU time that no process shows
    // The GPU must stay at 0, or load() would create the compositor entry again. By the log's
    // count the CPU has to hold for 25 seconds, so 30 ticks leave some room.
    for (int i = 0; i < 30 && !watcher->activeApp(); ++i) tick(1.0, 0);  // CPU busy, nobody to blame
    ASSERT_EQ(watcher->activeApp(), QString("This computer"));
    EXPECT_EQ(logged().back(), "判定高負載開始：This computer（pid ?）");
    // Only the machine-wide test can end it: 80 % CPU keeps it busy.
    for (int i = 0; i < 20; ++i) tick(0.8, 0);
    EXPECT_TRUE(watcher->activeApp());
    EXPECT_NE(logged().back().find("This computer CPU 0% GPU 0%（已關閉）｜冷卻 0/15 秒"), std::string::npos);
}

TEST_F(Watcher, ExportAppQuitsAndTheLoadEndsAfterTheQuietLimit) {
    source->add(100, 1, "Adobe Premiere Pro");
    source->apps = {{100, "Pr"}};
    startGpuLoad(100);
    ASSERT_EQ(watcher->activeApp(), QString("Pr"));
    tick(0.5, 0.5, {}, {{100, 0.5}});  // still working; odd tick count, no line
    source->remove(100);
    // Gone; the machine stays loaded at 80 % CPU: busy.
    for (int i = 0; i < 20; ++i) tick(0.8, 0.5);
    EXPECT_TRUE(watcher->activeApp());
    EXPECT_NE(logged().back().find("｜Pr CPU 0% GPU 0%（已關閉）｜冷卻 0/15 秒"), std::string::npos);
    // Then quiet: the end comes with the fifteenth quiet second.
    for (int i = 1; i < 15; ++i) tick(0.5, 0.5);
    EXPECT_TRUE(watcher->activeApp());
    tick(0.5, 0.5);
    EXPECT_FALSE(watcher->activeApp());
    EXPECT_EQ(watcher->lastApp(), QString("Pr"));
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    auto l = logged();
    ASSERT_GE(l.size(), 2u);
    EXPECT_EQ(l[l.size() - 2], "負載 整機 CPU 50% GPU 50% 溫度 —｜Pr CPU 0% GPU 0%（已關閉）｜冷卻 15/15 秒");
    EXPECT_EQ(l.back(), "判定高負載結束");
}

// Checks isBusy around its limits. TickLoads holds, in order, machine CPU, machine GPU, whether
// there is a root, whether it still runs, and its tree's CPU and GPU. Without a running root, 75 %
// CPU or 85 % GPU on the machine is busy. An app whose tree uses 15 % CPU counts as working, and
// then 25 % of the machine's CPU or GPU is enough. At 14 % it does not, even with the machine at
// 74 % and 84 %.
TEST(WatcherBusyTable, Boundaries) {
    using T = RenderWatcher::TickLoads;
    struct Case {
        const char* what;
        T t;
        bool busy;
    } cases[] = {
        {"no root: 85 % GPU", {0.1, 0.85, false, false, 0, 0}, true},
        {"no root: 84 % GPU, 74 % CPU", {0.74, 0.84, false, false, 0, 0}, false},
        {"gone root: 75 % CPU", {0.75, 0, true, false, 0.9, 0.9}, true},
        {"working app, machine CPU 0.22 GPU 0.1", {0.22, 0.1, true, true, 0.2, 0}, false},
        {"working app, machine CPU 0.25", {0.25, 0.1, true, true, 0.2, 0}, true},
        {"working app, machine GPU 0.25", {0.1, 0.25, true, true, 0.15, 0}, true},
        {"idle app, quiet machine, tree GPU 0.25 and machine GPU 0.25", {0.2, 0.25, true, true, 0.1, 0.25}, true},
        {"idle app, quiet machine, tree GPU 0.25 but machine GPU 0.24", {0.2, 0.24, true, true, 0.1, 0.25}, false},
        {"idle app, quiet machine, 85 % GPU", {0.2, 0.85, true, true, 0.1, 0}, true},
        {"idle app at 20 % CPU and 10 % GPU", {0.2, 0.1, true, true, 0, 0}, false},
        {"idle app, loaded machine, tree GPU 0.25", {0.3, 0.1, true, true, 0.1, 0.25}, true},
        {"idle app, loaded machine, 75 % CPU", {0.75, 0.1, true, true, 0.1, 0}, true},
        {"idle app, loaded machine below every line", {0.74, 0.84, true, true, 0.14, 0.24}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(RenderWatcher::isBusy(c.t), c.busy) << c.what;
    EXPECT_EQ(RenderWatcher::quietLimit(88.0), 60);
    EXPECT_EQ(RenderWatcher::quietLimit(87.9), 15);
    EXPECT_EQ(RenderWatcher::quietLimit(std::nullopt), 15);
}

TEST_F(Watcher, HotMachineWaitsSixtyQuietSeconds) {
    for (double temp : {88.0, 87.9}) {
        // Builds a fresh source and watcher for each temperature. lines is not cleared, so the
        // checks below look only at the end of the log.
        SetUp();
        source->add(100, 1, "Adobe Premiere Pro");
        source->apps = {{100, "Pr"}};
        startGpuLoad(100);
        ASSERT_TRUE(watcher->activeApp());
        watcher->setTemp(temp);
        int quiet = 0;
        while (watcher->activeApp() && quiet < 100) {
            tick(0.2, 0.1, {{100, 0.01}});
            ++quiet;
        }
        EXPECT_EQ(quiet, temp >= 88 ? 60 : 15) << temp;
        std::string limit = temp >= 88 ? "/60 秒" : "/15 秒";
        EXPECT_NE(logged()[logged().size() - 2].find("溫度 88°C"), std::string::npos);  // 87.9 prints as 88
        EXPECT_NE(logged()[logged().size() - 2].find(limit), std::string::npos);
    }
}

TEST_F(Watcher, DisablingDuringALoadEndsItOnceWithoutAnEndLine) {
    source->add(500, 1, "melt");
    startGpuLoad(500);
    ASSERT_TRUE(watcher->activeApp());
    const size_t linesBefore = logged().size();
    watcher->setEnabled(false);
    second();
    second();
    EXPECT_FALSE(watcher->activeApp());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
    EXPECT_EQ(logged().size(), linesBefore);
    watcher->setEnabled(false);
    second();
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(Watcher, ReEnablingKeepsTheLoadAndRestartsItsQuietCount) {
    source->add(500, 1, "melt");
    startGpuLoad(500);
    for (int i = 0; i < 10; ++i) tick(0.2, 0.1);  // ten quiet seconds
    const size_t linesBefore = logged().size();
    watcher->setEnabled(true);
    tick(0.2, 0.1);  // only records a sample
    EXPECT_EQ(logged().size(), linesBefore);
    // The count starts again from zero. Had the earlier ten seconds been kept, five more would
    // have ended the load inside this loop.
    for (int i = 0; i < 14; ++i) tick(0.2, 0.1);
    EXPECT_TRUE(watcher->activeApp());
    tick(0.2, 0.1);
    EXPECT_FALSE(watcher->activeApp());
    EXPECT_EQ(changes, (std::vector<bool>{true, false}));
}

TEST_F(Watcher, NamesCannotForgeLogLines) {
    source->add(500, 1, "evil\n判定高負載結束");
    startGpuLoad(500);
    EXPECT_EQ(watcher->activeApp(), QString("evil\n判定高負載結束"));
    // Only the log escapes the line break. Left raw, the second half of the name would stand as a
    // line of its own and read like the end of a load.
    EXPECT_EQ(logged().back(), "判定高負載開始：evil\\x0a判定高負載結束（pid 500）");
}

TEST_F(Watcher, QuitWhileATickWaitsForTheMainThreadDoesNotHang) {
    source->add(500, 1, "melt");
    enable();
    for (int i = 0; i < 3; ++i) tick(0.2, 0);
    for (int i = 0; i < 9; ++i) tick(0.2, 1.0, {}, {{500, 1.0}});
    // The tenth tick starts the load and asks the main thread for the applications,
    // while the main thread is busy quitting rather than serving its queue.
    source->load(0.2, 1.0, {}, {{500, 1.0}});
    // The tick runs while this thread is in shutdown() and serves no events. join() returns only
    // if a waiting tick gives up once the quit begins.
    std::thread t([&] { clock.advance(1.0); });
    watcher->shutdown();
    t.join();
    EXPECT_TRUE(quitBegun());
    EXPECT_EQ(source->appQueries.load(), 0);
    EXPECT_EQ(clock.pendingCount(), 0u);
    QCoreApplication::processEvents();
    // Either side may win the race: the tick starts the load first, or the quit stops it. Without
    // an application list the process's own name is used.
    if (watcher->activeApp()) {
        EXPECT_EQ(watcher->activeApp(), QString("melt"));  // started before the quit, with no applications
    }
    resetQuitForTesting();
}

struct WalkCase {
    int32_t pid;
    int32_t root;
    QString name;
};

TEST(WatcherWalks, AppRootDisplayNameAndExportTest) {
    ScriptedSource src;
    src.add(10, 1, "Terminal");
    src.add(11, 10, "bash");
    src.add(12, 11, "ffmpeg");
    int32_t parent = 10;
    // Each process is the child of the one before. 25 is five levels below 10 and still finds
    // Terminal, while 26 is one too far and becomes its own root.
    for (int32_t pid = 21; pid <= 26; ++pid) {  // 26 is six levels below 10
        src.add(pid, parent, "deep");
        parent = pid;
    }
    src.add(30, 1, "cupsd");
    src.add(40, 1, "");
    const RenderWatcher::AppNames apps{{10, "Terminal"}};
    WalkCase cases[] = {{12, 10, "Terminal"}, {25, 10, "Terminal"}, {26, 26, "deep"},
                        {30, 30, "cupsd"},    {40, 40, "App"},      {99, 99, "App"}};
    for (const auto& c : cases) {
        EXPECT_EQ(RenderWatcher::appRoot(c.pid, apps, src), c.root) << c.pid;
        EXPECT_EQ(RenderWatcher::displayName(c.pid, apps, src), c.name) << c.pid;
    }
    // The same tree with 10 under an export name: child 12 then counts from a 3 % share, while
    // under Terminal even 50 % is not enough.
    const RenderWatcher::AppNames pr{{10, "Pr"}};
    const auto names = exportAppNames();
    EXPECT_FALSE(RenderWatcher::isExportApp(12, {{12, 0.029}}, pr, names, src));
    EXPECT_TRUE(RenderWatcher::isExportApp(12, {{12, 0.03}}, pr, names, src));
    EXPECT_FALSE(RenderWatcher::isExportApp(12, {{12, 0.5}}, apps, names, src));

    std::map<int32_t, int32_t> parents{{5, 4}, {4, 3}, {3, 2}, {2, 1}, {9, 9}};
    EXPECT_TRUE(RenderWatcher::isDescendant(5, 2, parents));
    EXPECT_TRUE(RenderWatcher::isDescendant(2, 2, parents));
    EXPECT_FALSE(RenderWatcher::isDescendant(5, 1, parents));  // parents below 2 end the walk
    EXPECT_FALSE(RenderWatcher::isDescendant(9, 2, parents));
    std::map<int32_t, int32_t> chain;
    for (int32_t p = 110; p > 100; --p) chain[p] = p - 1;
    EXPECT_TRUE(RenderWatcher::isDescendant(110, 103, chain));   // seven steps up
    EXPECT_FALSE(RenderWatcher::isDescendant(110, 102, chain));  // eight
}

}  // namespace

/*
 * Drives a ScanStore through scans, cancels, prunes and removals with fake scanners that stay open
 * until the test finishes them, so every step of a running scan can be checked. Scan results come
 * back through the Qt event loop, so the tests finish a fake, pump events with waitFor and then
 * look at the store and the recorded answers. Time comes from a hand-moved clock, which makes age
 * limits and progress intervals exact. The removal tests edit a small shared tree and check its
 * sizes by arithmetic. One last test runs the store with its real scanner on temporary files.
 */
#include "space/scan_store.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <chrono>

#include "platform/runtime/clock.h"
#include "space_fixture.h"
#include "tests/space/latch_scanner.h"
#include "tests/support/qt_app.h"

namespace {

using spacetest::LatchFactory;
using spacetest::LatchScan;

// The defaults give 1,000 GB total less 400 GB free, so 600 GB used. That equals the default
// usedAtScan of makeScan, so a pair built with defaults differs by zero in used space and only age
// decides its freshness.
VolumeInfo volume(const std::string& id, uint64_t total = 1'000'000'000'000, uint64_t free = 400'000'000'000) {
    VolumeInfo v;
    v.id = QString::fromStdString(id);
    v.name = QStringLiteral("Card");
    v.total = total;
    v.free = free;
    return v;
}

// Pumps the event loop on the calling thread until pred holds, since completions are delivered
// there. It has no time limit: a condition that stays false hangs the run, so some callers also
// accept the wrong outcome and assert afterwards.
template <class Pred>
void waitFor(Pred pred) {
    while (!pred()) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// One completion call. The result is null when the scan was cancelled or failed.
struct Answer {
    std::string caller;
    VolumeScanPtr result;
};

class ScanStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp();
    }
    // The handlers write to members of the fixture, and store is already built here because member
    // initialisers run before the constructor body. Tests compare the counters with a snapshot, as
    // setResult and scan raise them too.
    ScanStoreTest() {
        QObject::connect(store.get(), &ScanStore::resultsChanged, [this] { ++resultsAnnounced; });
        QObject::connect(store.get(), &ScanStore::scanningChanged, [this] { ++scanningAnnounced; });
    }
    // Runs before any member is destroyed, so fakes that a test left unfinished are released while
    // the store, the clock and the factory still exist.
    ~ScanStoreTest() override { fakes.releaseAll(); }

    // Age is in seconds and is taken off the clock's current wall time, so age 10 gives a scan
    // that finished ten seconds ago. The id serves as both volume id and root path.
    VolumeScanPtr makeScan(const std::string& id, uint64_t usedAtScan = 600'000'000'000, double age = 0) {
        auto scan = VolumeScan::make(id, "Card", SpaceNode::make("Card", id, SpaceNode::Kind::dir, 0, 0));
        scan->usedAtScan = usedAtScan;
        scan->finished = clock.wallNow() - std::chrono::duration_cast<Clock::WallTime::duration>(
                                              std::chrono::duration<double>(age));
        return scan;
    }
    // The caller's name is copied into the completion, which may run long after record returns.
    // Answers are appended as they arrive, so their order in the vector is the order of the calls.
    ScanStore::Completion record(std::string caller) {
        return [this, caller](const VolumeScanPtr& r) { answers.push_back({caller, r}); };
    }

    // Declaration order matters: the store is built from fakes and clock, so both must come before
    // it, and it is destroyed before either of them.
    LatchFactory fakes;
    ManualClock clock;
    std::unique_ptr<ScanStore> store = std::make_unique<ScanStore>(fakes.factory(), clock);
    std::vector<Answer> answers;
    int resultsAnnounced = 0;
    int scanningAnnounced = 0;
};

TEST_F(ScanStoreTest, CallersWhileAScanRunsShareItOnceInCallOrder) {
    const auto v = volume("/media/card");
    store->scan(v, record("first"));
    store->scan(v, record("second"));
    ASSERT_EQ(fakes.made(), 1u);
    ASSERT_EQ(store->scanning().count("/media/card"), 1u);
    // The entry exists as soon as scan returns, with zero counters, before the scanner has
    // reported anything.
    EXPECT_EQ(store->scanning().at("/media/card"), (ScanStore::Progress{0, 0}));

    fakes[0].waitStarted();
    EXPECT_EQ(fakes[0].volume().id, "/media/card");
    EXPECT_EQ(fakes[0].volume().total, v.total);
    EXPECT_EQ(fakes[0].volume().free, v.free);

    auto r = makeScan("/media/card");
    fakes[0].finish(r);
    waitFor([&] { return answers.size() == 2; });
    // One more round of events gives a surplus third answer the chance to arrive before the size
    // is checked again.
    QCoreApplication::processEvents();

    ASSERT_EQ(answers.size(), 2u);
    EXPECT_EQ(answers[0].caller, "first");
    EXPECT_EQ(answers[1].caller, "second");
    EXPECT_EQ(answers[0].result, r);
    EXPECT_EQ(answers[1].result, r);
    EXPECT_EQ(store->result("/media/card"), r);
    EXPECT_TRUE(store->scanning().empty());
}

TEST_F(ScanStoreTest, ScanWithoutCompletionWhileOneRunsHasNoEffect) {
    const auto v = volume("/media/card");
    store->scan(v, record("first"));
    // Taken after the first scan has made its own announcements, so any difference comes from the
    // second call alone.
    const int results = resultsAnnounced, scanning = scanningAnnounced;
    store->scan(v);
    EXPECT_EQ(fakes.made(), 1u);
    EXPECT_EQ(resultsAnnounced, results);
    EXPECT_EQ(scanningAnnounced, scanning);

    fakes[0].finish(makeScan("/media/card"));
    waitFor([&] { return store->scanning().empty(); });
    EXPECT_EQ(answers.size(), 1u);
}

TEST_F(ScanStoreTest, ResultOrScanAnswersAFreshResultBeforeReturning) {
    const auto v = volume("/media/card");  // 600 GB used
    auto stored = makeScan("/media/card");
    store->setResult(stored);

    store->resultOrScan(v, record("card"));
    // No events are pumped between the call and this check, so the answer must have been given
    // inside resultOrScan.
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].result, stored);
    EXPECT_EQ(fakes.made(), 0u);
    EXPECT_TRUE(store->scanning().empty());

    // The stored scan had age zero, so it is now exactly freshAge old, and the limit itself
    // already counts as stale. The second caller has no answer yet because its new scanner is
    // still held open.
    clock.advance(ScanStore::freshAge);
    store->resultOrScan(v, record("later"));
    EXPECT_EQ(answers.size(), 1u);
    EXPECT_EQ(fakes.made(), 1u);
}

TEST_F(ScanStoreTest, FreshnessByAgeAndUsedSpace) {
    struct Case {
        const char* what;
        uint64_t total, free, usedAtScan;
        double age;
        bool fresh;
    };
    const uint64_t T = 1'000'000'000'000, F = 400'000'000'000, U = T - F;
    // Both limits are exclusive: an age below 600 s and a used-space difference below
    // 1,000,000,000 bytes in either direction. With free above total, used space counts as 0
    // instead of wrapping around, so a scan taken at 999,999,999 bytes is still close enough and
    // one at 1,000,000,000 is not.
    const Case cases[] = {
        {"just scanned", T, F, U, 0, true},
        {"599.9 s old", T, F, U, 599.9, true},
        {"600 s old", T, F, U, 600, false},
        {"999,999,999 bytes more used", T, F, U - 999'999'999, 10, true},
        {"1,000,000,000 bytes more used", T, F, U - 1'000'000'000, 10, false},
        {"999,999,999 bytes less used", T, F, U + 999'999'999, 10, true},
        {"1,000,000,000 bytes less used", T, F, U + 1'000'000'000, 10, false},
        {"free above total, small scan", 1000, 5000, 999'999'999, 10, true},
        {"free above total, large scan", 1000, 5000, 1'000'000'000, 10, false},
    };
    for (const Case& c : cases) {
        store->setResult(makeScan("/media/card", c.usedAtScan, c.age));
        EXPECT_EQ(store->isFresh(volume("/media/card", c.total, c.free)), c.fresh) << c.what;
    }
    // A volume without a stored result is not fresh, whatever its sizes.
    EXPECT_FALSE(store->isFresh(volume("/media/other")));
}

TEST_F(ScanStoreTest, ACancelledOrFailedScanAnswersNoneAndKeepsTheOlderResult) {
    for (const bool cancel : {true, false}) {
        SCOPED_TRACE(cancel ? "cancelled" : "failed");
        answers.clear();
        const auto v = volume("/media/card");
        auto older = makeScan("/media/card");
        store->setResult(older);

        store->scan(v, record("window"));
        // The fakes pile up over both rounds of the loop, so the scanner just started is the last
        // one, not number 0.
        LatchScan& s = fakes[fakes.made() - 1];
        if (cancel) {
            store->cancel("/media/card");
            EXPECT_TRUE(s.cancelled.load());
            // Cleared only when the scanner returns.
            EXPECT_EQ(store->scanning().count("/media/card"), 1u);
            // The scanner hands back a complete tree despite the cancel. The store must drop it,
            // so the caller gets null and the older result stays.
            s.finish(makeScan("/media/card"));
        } else {
            s.finish(nullptr);
        }
        waitFor([&] { return answers.size() == 1; });
        EXPECT_EQ(answers[0].result, nullptr);
        EXPECT_TRUE(store->scanning().empty());
        EXPECT_EQ(store->result("/media/card"), older);

        // The running entry went too: the next scan starts a scanner of its own.
        const size_t made = fakes.made();
        store->scan(v);
        EXPECT_EQ(fakes.made(), made + 1);
        // Ends the extra scan so that the next round starts with nothing running for this id.
        fakes[made].finish(nullptr);
        waitFor([&] { return store->scanning().empty(); });
    }
}

TEST_F(ScanStoreTest, CancelWithoutARunningScanDoesNothing) {
    store->setResult(makeScan("/media/card"));
    const int results = resultsAnnounced, scanning = scanningAnnounced;
    // The first id has a stored result but no scan, the second has neither. Cancelling must not
    // touch a stored result.
    store->cancel("/media/card");
    store->cancel("/media/none");
    EXPECT_EQ(resultsAnnounced, results);
    EXPECT_EQ(scanningAnnounced, scanning);
    EXPECT_NE(store->result("/media/card"), nullptr);
}

TEST_F(ScanStoreTest, AScanAskedForWhileACancelledOneWindsDownRunsAfterIt) {
    for (const bool withCompletion : {true, false}) {
        SCOPED_TRACE(withCompletion ? "with completion" : "without completion");
        answers.clear();
        // Index of this round's first scanner: 0 and then 2, as each round uses two.
        const size_t first = fakes.made();
        const auto v = volume("/media/card");
        store->scan(v, record("before"));
        store->cancel("/media/card");
        if (withCompletion)
            store->scan(v, record("after"));
        else
            store->scan(v);
        EXPECT_EQ(fakes.made(), first + 1) << "nothing new starts while the old scan winds down";

        fakes[first].finish(nullptr);
        // Also stops when scanning is empty, so a store that forgets the waiting request fails at
        // the next assertion instead of looping here.
        waitFor([&] { return store->scanning().empty() || fakes.made() == first + 2; });
        ASSERT_EQ(fakes.made(), first + 2);
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers[0].caller, "before");
        EXPECT_EQ(answers[0].result, nullptr);
        // The id is listed again for the follow-up scan, whose scanner has a cancel flag of its
        // own that the earlier cancel must not have set.
        EXPECT_EQ(store->scanning().count("/media/card"), 1u);
        EXPECT_FALSE(fakes[first + 1].cancelled.load());

        auto fresh = makeScan("/media/card");
        fakes[first + 1].finish(fresh);
        waitFor([&] { return store->scanning().empty(); });
        EXPECT_EQ(store->result("/media/card"), fresh);
        if (withCompletion) {
            // The answer is awaited separately, so the test does not depend on whether the store
            // clears its scanning entry before or after calling completions.
            waitFor([&] { return answers.size() == 2; });
            EXPECT_EQ(answers[1].caller, "after");
            EXPECT_EQ(answers[1].result, fresh);
        }
    }
}

TEST_F(ScanStoreTest, ASecondCancelAlsoCallsOffTheScanAskedForAfterTheFirst) {
    const auto v = volume("/media/card");
    store->scan(v, record("before"));
    store->cancel("/media/card");
    store->scan(v, record("after"));
    store->cancel("/media/card");

    fakes[0].finish(nullptr);
    waitFor([&] { return answers.size() == 2; });
    // Gives a wrongly kept follow-up scan time to start before the scanner count is checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(answers[0].caller, "before");
    EXPECT_EQ(answers[1].caller, "after");
    EXPECT_EQ(answers[0].result, nullptr);
    EXPECT_EQ(answers[1].result, nullptr);
    EXPECT_EQ(fakes.made(), 1u);
    EXPECT_TRUE(store->scanning().empty());
}

TEST_F(ScanStoreTest, PruneToNothingEmptiesResultsAndCancelsEveryScan) {
    store->setResult(makeScan("/"));
    store->setResult(makeScan("/media/a"));
    store->scan(volume("/media/b"), record("b"));
    store->scan(volume("/media/c"));
    // Taken after the two stored results and two scans have been announced, so only what prune
    // itself raises is counted.
    const int before = resultsAnnounced;

    store->prune(std::set<std::string>{});
    EXPECT_TRUE(store->results().empty());
    EXPECT_EQ(resultsAnnounced, before + 2) << "one announcement per removal";
    EXPECT_TRUE(fakes[0].cancelled.load());
    EXPECT_TRUE(fakes[1].cancelled.load());

    // Both cancelled scanners still return trees. Storing them would bring back volumes that were
    // just pruned, so results must stay empty.
    fakes[0].finish(makeScan("/media/b"));
    fakes[1].finish(makeScan("/media/c"));
    waitFor([&] { return store->scanning().empty(); });
    EXPECT_TRUE(store->results().empty());
    // One answer is all there can be, as the scan of /media/c was started without a completion.
    waitFor([&] { return answers.size() == 1; });
    EXPECT_EQ(answers[0].result, nullptr);
}

TEST_F(ScanStoreTest, PruneKeepsTheMountedVolumes) {
    store->setResult(makeScan("/"));
    store->setResult(makeScan("/media/gone"));
    store->scan(volume("/media/card"));
    store->scan(volume("/media/gone"));

    // Here the volumes to keep are passed as VolumeInfo, in the test above as a set of ids. The
    // rule covers stored results and running scans alike: fake 0 scans the kept card and goes on,
    // fake 1 scans the missing volume and is cancelled.
    store->prune(std::vector<VolumeInfo>{volume("/"), volume("/media/card")});
    EXPECT_NE(store->result("/"), nullptr);
    EXPECT_EQ(store->result("/media/gone"), nullptr);
    EXPECT_FALSE(fakes[0].cancelled.load());
    EXPECT_TRUE(fakes[1].cancelled.load());
}

// root /v (1000 bytes, 10 files)
//   /v/a (300, 3): /v/a/big (500 recorded, more than its folder holds), /v/a/sub (100, 2)
//   /v/ab (200, 2): /v/ab/x (200, 2)
struct Tree {
    SpaceNodePtr root = SpaceNode::make("v", "/v", SpaceNode::Kind::dir, 1000, 10);
    SpaceNodePtr a = SpaceNode::make("a", "/v/a", SpaceNode::Kind::dir, 300, 3);
    SpaceNodePtr big = SpaceNode::make("big", "/v/a/big", SpaceNode::Kind::file, 500, 5);
    SpaceNodePtr sub = SpaceNode::make("sub", "/v/a/sub", SpaceNode::Kind::dir, 100, 2);
    SpaceNodePtr ab = SpaceNode::make("ab", "/v/ab", SpaceNode::Kind::dir, 200, 2);
    SpaceNodePtr x = SpaceNode::make("x", "/v/ab/x", SpaceNode::Kind::file, 200, 2);
    // The three children fill the root's bytes: 300 + 200 + 500 = 1000. Their file counts add up
    // to 5 of the root's 10, so the counts need not match the nodes.
    SpaceNodePtr system = SpaceNode::make("System", "", SpaceNode::Kind::hidden, 500, 0);

    // addChild links nodes without changing the parent's size or file count, so the totals given
    // above stand as written.
    Tree() {
        root->addChild(a);
        root->addChild(ab);
        root->addChild(system);
        a->addChild(big);
        a->addChild(sub);
        ab->addChild(x);
    }
    // Each call makes a new scan over the same root, not a copy of it, so what the store changes
    // is visible through the fields of the Tree.
    VolumeScanPtr scan() const {
        auto s = VolumeScan::make("/v", "v", root);
        // The paths test where a folder ends: /v/ab/x and /v/abc begin with the text /v/a but lie
        // outside that folder, while /v/a is the folder itself. /v/a/sub/deep has no node in the
        // tree.
        for (const char* p : {"/v/a/big", "/v/a/sub/deep", "/v/ab/x", "/v/a", "/v/abc"})
            s->top.push_back(BigFile::make("f", p, 1, std::nullopt));
        for (const char* p : {"/v/a/sub/deep", "/v/ab/x"}) s->dupCandidates.push_back(BigFile::make("f", p, 1, std::nullopt));
        return s;
    }
};

// Keeps the list order, so comparisons check order as well as content.
std::vector<std::string> paths(const std::vector<BigFile>& files) {
    std::vector<std::string> out;
    for (const auto& f : files) out.push_back(f.path);
    return out;
}

TEST_F(ScanStoreTest, RemovingMoreThanAnAncestorHoldsLeavesItAtZero) {
    Tree t;
    store->setResult(t.scan());
    // Each ancestor is reduced on its own and stops at zero. Folder a holds 300 bytes and 3 files,
    // less than the 500 and 5 removed, so it drops to 0. The root still loses the full amount:
    // 1000 - 500 = 500 and 10 - 5 = 5.
    store->remove({t.big}, "/v");
    EXPECT_EQ(t.a->size, 0u);
    EXPECT_EQ(t.a->files, 0);
    EXPECT_EQ(t.root->size, 500u);
    EXPECT_EQ(t.root->files, 5);
    EXPECT_EQ(t.a->children, std::vector<SpaceNodePtr>{t.sub});
}

TEST_F(ScanStoreTest, RemovingAFolderDropsEverythingListedInsideIt) {
    Tree t;
    auto scan = t.scan();
    store->setResult(scan);
    const int before = resultsAnnounced;
    // The root loses 300 and 500 bytes, leaving 200, and 3 + 0 files, leaving 7. Two nodes removed
    // in one call make a single announcement.
    store->remove({t.a, t.system}, "/v");

    EXPECT_EQ(t.root->size, 200u);
    EXPECT_EQ(t.root->files, 7);
    EXPECT_EQ(t.root->children, std::vector<SpaceNodePtr>{t.ab});
    EXPECT_EQ(paths(scan->top), (std::vector<std::string>{"/v/ab/x", "/v/abc"}));
    EXPECT_EQ(paths(scan->dupCandidates), (std::vector<std::string>{"/v/ab/x"}));
    EXPECT_EQ(resultsAnnounced, before + 1);
}

// What left the disk, by path: a node of the tree, a file folded into its folder's rest,
// a file the tree never held as a node, a path it lacks.
TEST_F(ScanStoreTest, RemoveMovedGoesByPathIntoTheTreeAndTheFoldedRest) {
    Tree t;
    // Raised to make room for the folded rest: x (200, 2) and the rest (150, 3) together take 350
    // bytes and 5 files of this 400 and 6.
    t.ab->size = 400;
    t.ab->files = 6;
    SpaceNodePtr rest = SpaceNode::make("3 more", "/v/ab/", SpaceNode::Kind::others, 150, 3);
    t.ab->addChild(rest);
    auto scan = t.scan();
    store->setResult(scan);
    const int before = resultsAnnounced;

    // Node x takes 200 bytes and 2 files from ab, and the folded file takes 100 and 1 from both
    // the rest and ab. That leaves ab at 100 and 3, and the root at 1000 - 300 = 700 and 10 - 3 =
    // 7. The deep file has neither a node nor a rest to shrink, so no size changes, yet it leaves
    // both file lists. The unknown path changes nothing.
    store->removeMoved({{"/v/ab/x", 999}, {"/v/ab/folded.bin", 100}, {"/v/a/sub/deep", 1}, {"/v/gone/y", 5}}, "/v");
    EXPECT_EQ(t.ab->children, std::vector<SpaceNodePtr>{rest});
    EXPECT_EQ(rest->size, 50u);
    EXPECT_EQ(rest->files, 2);
    EXPECT_EQ(t.ab->size, 100u);  // less the node's own size (200), not the one given, and the folded 100
    EXPECT_EQ(t.ab->files, 3);
    EXPECT_EQ(t.root->size, 700u);
    EXPECT_EQ(t.root->files, 7);
    EXPECT_EQ(t.a->size, 300u);
    EXPECT_EQ(t.sub->size, 100u);
    EXPECT_EQ(paths(scan->top), (std::vector<std::string>{"/v/a/big", "/v/a", "/v/abc"}));
    EXPECT_TRUE(scan->dupCandidates.empty());
    EXPECT_EQ(resultsAnnounced, before + 1);

    // Another volume's result, or none, is left alone.
    store->removeMoved({{"/v/a", 1}}, "/w");
    EXPECT_EQ(t.root->children.size(), 3u);
    EXPECT_EQ(resultsAnnounced, before + 1);
}

TEST_F(ScanStoreTest, RemoveWithoutAStoredResultStillUpdatesTheTreeAndAnnounces) {
    Tree t;
    // The store has no scan to look the node up in, so the change must reach ab through the node
    // itself.
    store->remove({t.x}, "/v");
    EXPECT_EQ(t.ab->size, 0u);
    EXPECT_TRUE(t.ab->children.empty());
    EXPECT_EQ(resultsAnnounced, 1);
}

TEST_F(ScanStoreTest, LightenKeepsTwoLevelsAndLeavesLightResultsAlone) {
    Tree t;
    auto scan = t.scan();
    store->setResult(scan);
    const int before = resultsAnnounced;

    // Trimming drops the nodes below the root's children and the duplicate candidates. Sizes, file
    // counts and the list of top files stay, and no announcement is made.
    store->lighten();
    EXPECT_TRUE(scan->light);
    EXPECT_EQ(t.root->children.size(), 3u);
    EXPECT_EQ(t.a->size, 300u);
    EXPECT_EQ(t.a->files, 3);
    EXPECT_TRUE(t.a->children.empty());
    EXPECT_TRUE(t.ab->children.empty());
    EXPECT_TRUE(scan->dupCandidates.empty());
    EXPECT_EQ(scan->top.size(), 5u);
    EXPECT_EQ(resultsAnnounced, before);

    // A light result is not trimmed again.
    t.a->addChild(t.big);
    scan->dupCandidates.push_back(BigFile::make("f", "/v/a/big", 1, std::nullopt));
    store->lighten();
    EXPECT_EQ(t.a->children.size(), 1u);
    EXPECT_EQ(scan->dupCandidates.size(), 1u);
}

TEST_F(ScanStoreTest, ProgressIsPublishedAtMostEvery400MsAndTheScanIsTimed) {
    store->scan(volume("/media/card"));
    fakes[0].waitStarted();
    int published = 0;
    // The handler reads the entry with at(), so it relies on the scan still being listed whenever
    // the signal fires.
    QObject::connect(store.get(), &ScanStore::scanningChanged, [&] {
        ++published;
        const auto& p = store->scanning().at("/media/card");
        EXPECT_EQ(p.files, fakes[0].files.load());
        EXPECT_EQ(p.bytes, fakes[0].bytes.load());
    });

    // 2 s of scanning, the counters moving every 0.1 s.
    for (int i = 0; i < 20; ++i) {
        fakes[0].files += 7;
        fakes[0].bytes += 4096;
        clock.advance(0.1);
    }
    EXPECT_LE(published, 5);
    EXPECT_GE(published, 4);

    // Must come before the scan ends, because at() in the handler throws once the entry is gone.
    QObject::disconnect(store.get(), &ScanStore::scanningChanged, nullptr, nullptr);
    fakes[0].finish(makeScan("/media/card"));
    waitFor([&] { return store->scanning().empty(); });
    // The duration is measured on the hand-moved clock, so it is the 2 s advanced above, apart
    // from rounding.
    EXPECT_NEAR(store->result("/media/card")->duration, 2.0, 1e-6);

    // The timer went with the scan.
    const int after = scanningAnnounced;
    fakes[0].files += 7;
    clock.advance(2.0);
    EXPECT_EQ(scanningAnnounced, after);
}

TEST(ScanStoreReal, ScansASmallTreeWithTheRealScanner) {
    testsupport::qtApp();

    TempTree tree;
    tree.dir("docs");
    tree.file("docs/a.bin", 40960);
    tree.file("b.bin", 8192);
    // Declared after the tree and so destroyed before it, which keeps the files in place for as
    // long as the store exists.
    ScanStore store;
    const auto v = volume(tree.root(), 0, 0);
    VolumeScanPtr got;
    bool answered = false;
    store.scan(v, [&](const VolumeScanPtr& r) {
        got = r;
        answered = true;
    });
    // Waits on the flag and not on got, which would stay null after a failed scan and keep the
    // loop running.
    waitFor([&] { return answered; });

    ASSERT_NE(got, nullptr);
    EXPECT_EQ(got->volumeID, tree.root());
    EXPECT_EQ(got->root->files, 2);
    // Largest first: 40960 bytes before 8192. The folder docs is not among the files counted
    // above.
    EXPECT_EQ(paths(got->top), (std::vector<std::string>{tree.path("docs/a.bin"), tree.path("b.bin")}));
    EXPECT_GE(got->duration, 0.0);
    EXPECT_EQ(store.result(tree.root()), got);
    EXPECT_TRUE(store.scanning().empty());
    EXPECT_TRUE(store.isFresh(v));
}

}  // namespace

// The space window's move-to-Trash flows with real files under a temporary home,
// a real scan store and sampler, and a scripted alert; the caution alert's picture
// from the real message box.
#include "spacewindow/trash_flows.h"

#include "core/formatters.h"
#include "core/l10n.h"
#include "core/l10n_count.h"
#include "platform/desktop/appearance.h"
#include "space/path_profile.h"
#include "space/space_scanner.h"
#include "space/trash_confirm.h"
#include "space/trash_confirm_prompter.h"
#include "space_window_fixture.h"
#include "tests/space/scripted_prompter.h"
#include "spacewindow/alert_look.h"
#include "spacewindow/node_tip.h"
#include "spacewindow/relative_date.h"
#include "spacewindow/space_model.h"
#include "tests/platform/storage/trash_test_support.h"
#include "tests/spacewindow/test_home.h"
#include "tests/support/view_pictures.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <functional>

#include <sys/stat.h>

using namespace spacetest;
using namespace trashtest;
using Kind = SpaceNode::Kind;

namespace {

// Drives the move-to-Trash flows from ticks to disk. A test writes real files, stores a scan whose
// nodes name them, ticks nodes or duplicate paths in the model and starts a flow with a prompter
// that has its answers ready. It then compares the alerts shown, the files on disk, the tree and
// its sizes, the ticks left and the number of sampler ticks. The result must be stored and the
// volume selected before anything is ticked. Further tests cover the canTrash rules, relative
// dates, the real message box and the tooltip colours.
class TrashFlowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::qtApp<QApplication>("test_trash_flows");
        testHome = TestHome::make("trashflow");
        home = testHome.home;
    }
    static void TearDownTestSuite() { testHome.remove(); }
    // The tests share one home and one Trash, so a running number gives each its own folders.
    // Files under `work` get the verdict maybe and bring up the caution. Files under `cache` get
    // ok and go straight to the confirmation.
    void SetUp() override {
        L10n::language = 0;
        static int n = 0;
        work = home + "/work" + std::to_string(++n);
        cache = home + "/.cache/app" + std::to_string(n);
        std::filesystem::create_directories(work);
        std::filesystem::create_directories(cache);
        vol = volume(work);
        world.mount({vol});
    }

    // Real files `prefix`0.. in `folder`, as nodes of `size` bytes each.
    std::vector<SpaceNodePtr> makeFiles(const std::string& folder, const std::string& prefix, int count,
                                        uint64_t size = 1500) {
        // Each file holds one byte on disk while its node claims `size`. The sums in the alerts
        // therefore come from the nodes: ten files of 2,000,000 are spoken of as 20 MB.
        std::vector<SpaceNodePtr> out;
        for (int i = 0; i < count; ++i) {
            const std::string path = folder + "/" + prefix + std::to_string(i);
            writeFile(path, "x");
            out.push_back(file(path, size));
        }
        return out;
    }
    // Shows `children` as the volume's root folder and ticks them all.
    SpaceNodePtr showAndTick(std::vector<SpaceNodePtr> children) {
        // The order matters: the result is there before its volume is selected, and the queues
        // settle before the ticks are set on the nodes now shown.
        auto scan = world.storeScan(vol, std::move(children));
        model.select(QString::fromStdString(work));
        world.settle();
        // setChecked replaces the whole set of ticks. A test that wants fewer simply calls it
        // again with its own nodes.
        model.setChecked({scan->root->children.begin(), scan->root->children.end()});
        return scan->root;
    }
    // Sampler ticks seen once the queue has run what was handed to it.
    int samples() {
        // The empty job waits its turn behind the work already queued, so when it returns the
        // count is up to date. Reading the counter without it could miss a tick still on its way.
        world.sampler.queue().runAndWait([] {});
        return world.readers->samples.load();
    }

    static inline TestHome testHome;
    static inline std::string home;
    std::string work, cache;
    VolumeInfo vol;
    SpaceWorld world;
    // The model holds on to the sampler and store of `world`, so it must be declared after it:
    // members are built in this order and destroyed in the reverse one.
    SpaceModel model{world.sampler, *world.store};
};

// Reads the variable that the suite's setup points into the temporary home. It must be set by
// then, as a std::string cannot be made from a null pointer.
std::string trashFiles() { return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files"; }

TEST(CanTrash, EveryKindAgainstEveryVerdict) {
    // With no protected paths, the kind and the verdict alone decide the result.
    const std::unordered_set<std::string> none;
    const Kind kinds[] = {Kind::dir, Kind::file, Kind::package, Kind::others,
                          Kind::system, Kind::snapshots, Kind::hidden, Kind::free};
    const Safety verdicts[] = {Safety::ok, Safety::app, Safety::maybe, Safety::keep, Safety::auto_};
    for (Kind k : kinds) {
        for (Safety v : verdicts) {
            // Three kinds and two verdicts pass, so of the 8 x 5 = 40 pairs just 6 may be moved.
            // Both conditions must hold: a free-space cell with the verdict ok is still refused.
            const bool kindOk = k == Kind::dir || k == Kind::file || k == Kind::package;
            const bool verdictOk = v == Safety::ok || v == Safety::maybe;
            EXPECT_EQ(canTrash("/data/x", k, v, none), kindOk && verdictOk) << int(k) << " " << int(v);
        }
        // Without a path there is nothing to move, so the best verdict does not help.
        EXPECT_FALSE(canTrash("", k, Safety::ok, none));
    }
}

TEST(CanTrash, ProtectedPathsExactlyWithOrWithoutOneSlash) {
    const std::string home = "/Users/ann";
    const auto mac = macProfile(home).protectedPaths;
    // The count is checked first because the loop below would pass without testing anything if the
    // set were empty.
    ASSERT_EQ(mac.size(), 22u);
    for (const std::string& p : mac) {
        EXPECT_FALSE(canTrash(p, Kind::dir, Safety::ok, mac)) << p;
        EXPECT_FALSE(canTrash(p + "/", Kind::dir, Safety::ok, mac)) << p;
    }
    // The comparison is exact after one slash is dropped: "Library//" becomes "Library/", which is
    // not in the set, so it passes. Protection covers the folder itself and not what is in it,
    // which is why Library/Caches may go.
    const struct {
        const char* path;
        bool trashable;
    } cases[] = {
        {"/Users/ann/Library/", false}, {"/Users/ann/Library//", true},  // only one slash is dropped
        {"/Users/ann/Library/Caches", true}, {"/Users/Shared/x", true},   {"/", false},
    };
    for (const auto& c : cases) EXPECT_EQ(canTrash(c.path, Kind::dir, Safety::ok, mac), c.trashable) << c.path;

    const auto linux = linuxProfile("/home/ann").protectedPaths;
    for (const char* p : {"/home/ann", "/home/ann/", "/usr/local", "/home", "/media", "/mnt/", "/home/ann/.config",
                          "/home/ann/.local/share", "/home/ann/Documents", "/home/ann/Templates"})
        EXPECT_FALSE(canTrash(p, Kind::dir, Safety::maybe, linux)) << p;
    // Here ~/.config/app passes because the verdict is handed in as maybe. The next test asks
    // about the same place through a node, where the real verdict refuses it.
    for (const char* p : {"/home/ann/.config/app", "/mnt/usb/old", "/home/ann/Documents/a.pdf"})
        EXPECT_TRUE(canTrash(p, Kind::file, Safety::maybe, linux)) << p;
}

TEST_F(TrashFlowTest, NodesUseTheAppsProtectedFoldersAndVerdicts) {
    const struct {
        std::string path;
        bool trashable;
    } cases[] = {
        {home, false},                 // protected
        {home + "/.config", false},    // protected
        {home + "/.config/app", false},  // kept: an app's settings
        {home + "/Templates/", false},   // protected, written with a slash
        {cache + "/x", true},            // ok
        {work + "/doc.pdf", true},       // maybe
    };
    // Each node is made as a folder, even for doc.pdf, so the kind cannot be what refuses a case.
    // Only the path and the verdict can.
    for (const auto& c : cases) EXPECT_EQ(canTrash(*dir(c.path, {})), c.trashable) << c.path;
    // The rest of a large folder is never trashable, whatever its folder's verdict.
    SpaceNodePtr folder = dir(cache, {});
    // This node has an empty path and the kind `others`, and either one is enough for a refusal.
    // It hangs under a cache folder so that a good verdict above it is shown not to help.
    SpaceNodePtr others = SpaceNode::make("more", {}, Kind::others, 5, 1);
    folder->addChild(others);
    EXPECT_FALSE(canTrash(*others));
}

TEST_F(TrashFlowTest, OkItemsGoStraightToTheConfirmation) {
    auto files = makeFiles(cache, "t", 2);
    SpaceNodePtr folder = dir(cache, files);
    SpaceNodePtr keep = file(cache + "/keep", 700);
    writeFile(keep->path(), "k");
    folder->addChild(keep);
    folder->size += keep->size;
    SpaceNodePtr top = showAndTick({folder});
    model.enter(folder);
    // This replaces the tick on the folder, so two files are asked about and `keep` stays. Had the
    // folder kept its tick, all of it would have gone.
    model.setChecked({files[0], files[1]});
    const uint64_t folderBefore = folder->size, topBefore = top->size;
    const int samplesBefore = samples();

    // The answers are button numbers, used one per alert. In the confirmation 0 moves the items,
    // but in the caution 0 is Cancel and 1 goes on, so a list for both starts with 1.
    ScriptedPrompter prompter({0});
    trashChecked(model, prompter);

    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message, L10n::format(L10n::text("確定移到垃圾桶"), 2LL, formatBytes(3000)));
    for (const auto& f : files) {
        EXPECT_FALSE(exists(f->path()));
        EXPECT_TRUE(exists(trashFiles() + "/" + std::string(f->name())));
    }
    EXPECT_EQ(folder->children, std::vector<SpaceNodePtr>{keep});
    // Two files of 1500 bytes leave, and the 3000 must come off the folder and also off the root
    // above it.
    EXPECT_EQ(folder->size, folderBefore - 3000);
    EXPECT_EQ(top->size, topBefore - 3000);
    EXPECT_TRUE(model.checked().empty());
    // The free space is sampled once for the whole move, not once for each item.
    EXPECT_EQ(samples(), samplesBefore + 1);
}

TEST_F(TrashFlowTest, TenMaybeItemsAskWithEightLinesFirst) {
    auto files = makeFiles(work, "m", 10, 2'000'000);
    showAndTick(files);
    // Both Cancel and -1, which is no button's number, must end the flow. A second alert would
    // mean that it had gone on. The ticks survive the first round, so the second one asks about
    // the same ten items.
    for (int answer : {0, -1}) {
        ScriptedPrompter prompter({answer});
        trashChecked(model, prompter);
        ASSERT_EQ(prompter.shown.size(), 1u);
        const Prompter::Alert& alert = prompter.shown[0];
        EXPECT_EQ(alert.style, Prompter::Style::critical);
        EXPECT_EQ(alert.message, L10n::format(L10n::text("看情況再確認標題"), 10LL, formatBytes(20'000'000)));
        // Ten items give eight lines, then one line that counts the other 10 - 8 = 2, an empty
        // line and the explanation.
        QStringList expected;
        for (int i = 0; i < 8; ++i) expected << QStringLiteral("・m%1（2\u00a0MB）").arg(i);
        expected << L10n::format(L10n::text("還有幾個"), 2LL) << QString() << L10n::text("看情況再確認說明");
        EXPECT_EQ(alert.informativeText, expected.join('\n'));
        EXPECT_EQ(alert.buttons, (std::vector<QString>{L10n::text("取消"), L10n::text("我確定不要了")}));
        for (const auto& f : files) EXPECT_TRUE(exists(f->path()));
        EXPECT_EQ(model.checked().size(), 10u);
    }
}

// One item is spoken of in the singular: title, explanation and button; in
// English its line has Latin brackets.
TEST_F(TrashFlowTest, OneMaybeItemIsAskedAboutInTheSingular) {
    auto files = makeFiles(work, "one", 1, 2'000'000);
    showAndTick(files);
    L10n::language = 1;
    ScriptedPrompter prompter({0});
    trashChecked(model, prompter);
    // Set back before the checks, since a failed ASSERT leaves the test at once. The texts
    // expected below are literals, so they do not depend on the language any more.
    L10n::language = 0;
    ASSERT_EQ(prompter.shown.size(), 1u);
    const Prompter::Alert& alert = prompter.shown[0];
    // The space between number and unit is a no-break one (U+00A0). An ordinary space here would
    // not match.
    EXPECT_EQ(alert.message, QStringLiteral("1 item (2\u00a0MB) is your own file, not a cache"));
    EXPECT_EQ(alert.informativeText,
              QStringLiteral("• one0 (2\u00a0MB)\n\nIt won't come back on its own. Only continue if you really don't need it — "
                             "you'll be asked once more."));
    EXPECT_EQ(alert.buttons, (std::vector<QString>{QStringLiteral("Cancel"), QStringLiteral("I don't need it")}));
}

// The caution lists names escaped (a line break forges no line), and an item put in
// place of a listed one while the caution is up is left where it is.
TEST_F(TrashFlowTest, TheCautionEscapesNamesAndAnItemSwappedInMeanwhileStays) {
    // Shown as it is, this name would break into two lines, the second looking like one more
    // listed item with a size of its own.
    const std::string odd = work + "/a\n・forged（2 MB）";
    writeFile(odd, "x");
    auto files = makeFiles(work, "s", 1, 2'000'000);
    files.push_back(file(odd, 2'000'000));
    showAndTick(files);
    // 1 goes past the caution, 0 confirms the move, and the last 0 closes the alert about the item
    // that failed.
    ScriptedPrompter prompter({1, 0, 0});
    prompter.beforeAnswer = [&](const Prompter::Alert&) {
        // The alert being answered is already in `shown`, so a size of 1 means the caution.
        // Without this check the swap would be done again at each later alert.
        if (prompter.shown.size() != 1) return;
        // The listed file is renamed and not deleted, so that afterwards both can be read: the
        // newcomer must still be in place and the old one untouched.
        std::filesystem::rename(work + "/s0", work + "/kept");
        writeFile(work + "/s0", "swapped in");
    };
    trashChecked(model, prompter);

    ASSERT_EQ(prompter.shown.size(), 3u);  // caution, confirmation, failures
    const QStringList caution = prompter.shown[0].informativeText.split('\n');
    // Two items, two lines that start with the bullet. A name that broke its line would make it
    // three.
    EXPECT_EQ(caution.filter(QRegularExpression(QStringLiteral("^・"))).size(), 2);
    EXPECT_TRUE(caution.contains(QStringLiteral("・a\\x0a・forged（2 MB）（2\u00a0MB）"))) << caution.join('|').toStdString();
    // One item that cannot be moved does not hold up the others: the oddly named file still goes
    // to the Trash.
    EXPECT_FALSE(exists(odd));
    EXPECT_EQ(readFile(work + "/s0"), "swapped in");
    EXPECT_EQ(readFile(work + "/kept"), "x");
    EXPECT_EQ(prompter.shown[2].informativeText, L10n::format(L10n::text("項目已被換掉"), QStringLiteral("s0")));
}

TEST_F(TrashFlowTest, ARunningBlockerStopsTheFlowAfterTheCaution) {
    const std::string previews = work + "/Catalog Previews.lrdata";
    std::filesystem::create_directories(previews);
    writeFile(previews + "/p", "p");
    auto mine = makeFiles(work, "own", 1);
    showAndTick({dir(previews, {file(previews + "/p", 10)}), mine[0]});
    int asked = 0;
    // Stands in for the list of running programs and counts how often it is asked for. The empty
    // id and the unrelated one must neither match nor get in the way of the third.
    const RunningBundleIds running = [&] {
        ++asked;
        return std::vector<std::string>{"org.gnome.Nautilus", "", "com.adobe.Lightroom7"};
    };

    ScriptedPrompter prompter({1, 0});
    trashChecked(model, prompter, running);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[0].style, Prompter::Style::critical);
    EXPECT_EQ(prompter.shown[1].message, L10n::format(L10n::text("先關掉再刪"), QStringLiteral("Lightroom Classic")));
    EXPECT_TRUE(prompter.shown[1].buttons.empty());  // one default button
    // The list is fetched once for the whole flow, although two items are ticked.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(exists(previews));
    // One blocked item stops everything: the other file has no blocker, yet it stays too, and both
    // keep their ticks for another try.
    EXPECT_TRUE(exists(mine[0]->path()));
    EXPECT_EQ(model.checked().size(), 2u);
}

// A browser rewrites its cache while it runs: a running program by its name (here a
// stand-in, a copy of sleep named like Debian's browser process) stops the flow, the
// hover card says so, and once it has ended the items go.
TEST_F(TrashFlowTest, ARunningBrowserKeepsItsCache) {
    const std::string folder = home + "/.cache/mozilla/firefox/abc.default/cache2";
    std::filesystem::create_directories(folder);
    auto entries = makeFiles(folder, "e", 2);
    const std::string standIn = testHome.root + "/firefox-esr";
    // A process goes by the name of the file it was started from, so a copy under this name is
    // enough to look like the browser.
    std::filesystem::copy_file("/bin/sleep", standIn, std::filesystem::copy_options::overwrite_existing);
    QProcess browser;
    // The 600 seconds only have to outlast the test, which ends the process itself further down.
    browser.start(QString::fromStdString(standIn), {QStringLiteral("600")});
    ASSERT_TRUE(browser.waitForStarted());
    showAndTick(entries);
    // With the verdict ok there is no caution, so the alert about the running program must be the
    // first and only one.
    ASSERT_EQ(entries[0]->safety().safety, Safety::ok);

    const std::optional<QString> blocker = runningBlockers(entries[0]->safety(), runningBundleIds);
    EXPECT_EQ(blocker, QStringLiteral("Firefox"));
    const NodeTipContent tip = nodeTipLines(*entries[0], blocker);
    ASSERT_TRUE(tip.detail);
    EXPECT_EQ(tip.detail->text, L10n::format(L10n::text("開著不能刪"), QStringLiteral("Firefox")));

    // The second answer is a spare. If the flow wrongly went on to the confirmation, 0 would move
    // the files, and the checks below would show it.
    ScriptedPrompter prompter({0, 0});
    trashChecked(model, prompter);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message, L10n::format(L10n::text("先關掉再刪"), QStringLiteral("Firefox")));
    EXPECT_TRUE(exists(entries[0]->path()));
    EXPECT_EQ(model.checked().size(), 2u);

    browser.kill();
    // kill only sends the signal. Without waiting for the end, the process could still be in the
    // list when the next line looks for it.
    ASSERT_TRUE(browser.waitForFinished());
    EXPECT_FALSE(runningBlockers(entries[0]->safety(), runningBundleIds));
    // The ticks are still those set before the refusal, so the flow can be started again without
    // choosing the items anew.
    ScriptedPrompter after({0});
    trashChecked(model, after);
    ASSERT_EQ(after.shown.size(), 1u) << "the confirmation only";
    EXPECT_FALSE(exists(entries[0]->path()));
    EXPECT_FALSE(exists(entries[1]->path()));
}

TEST_F(TrashFlowTest, OnlyMovedItemsLeaveTheTreeAndTheTicks) {
    auto files = makeFiles(cache, "p", 4);
    std::filesystem::remove(files[1]->path());
    // Of the four files p0 and p2 stay movable, p1 is gone from the disk and p3 becomes a link.
    // That gives two successes and two different failures in one run.
    std::filesystem::remove(files[3]->path());
    ::symlink("p0", files[3]->path().c_str());  // the Trash refuses links
    SpaceNodePtr top = showAndTick(files);
    const int samplesBefore = samples();

    // The second answer closes the list of failures, which comes up once after all items have been
    // tried and not once per item.
    ScriptedPrompter prompter({0, 0});
    trashChecked(model, prompter);
    ASSERT_EQ(prompter.shown.size(), 2u);  // the confirmation, then the failures
    // One already gone is said to be gone, and leaves the views like a moved one.
    EXPECT_EQ(prompter.shown[1].informativeText, L10n::format(L10n::text("項目已不在"), QStringLiteral("p1")) + "\np3");
    EXPECT_EQ(top->children, (std::vector<SpaceNodePtr>{files[3]}));
    // Four nodes of 1500 make 6000. The two moved ones and the missing one take 4500 off, which
    // leaves the link's 1500.
    EXPECT_EQ(top->size, 1500u);
    EXPECT_EQ(model.checked(), (std::set<SpaceNodePtr>{files[3]}));
    EXPECT_EQ(samples(), samplesBefore + 1);
}

TEST_F(TrashFlowTest, AnItemPutInTheScannedOnesPlaceStays) {
    // A real scan records what each path named; the file is then replaced by another.
    writeFile(cache + "/a.bin", "scanned");
    writeFile(cache + "/b.bin", "scanned");
    SpaceScanner scanner(linuxProfile(home));
    // The scanner takes the folder to walk from the volume's id, so the small cache folder can be
    // scanned as if it were a whole volume.
    SpaceVolume target;
    target.id = cache;
    target.name = "cache";
    VolumeScanPtr scan = scanner.scanVolume(target);
    ASSERT_TRUE(scan);
    ASSERT_EQ(scan->root->children.size(), 2u);
    const VolumeInfo cacheVolume = volume(cache);
    // The cache folder takes the place of the volume mounted in SetUp, so that the result can be
    // stored and selected under the path that was scanned.
    world.mount({cacheVolume});
    world.store->setResult(scan);
    model.select(QString::fromStdString(cache));
    world.settle();
    model.setChecked({scan->root->children.begin(), scan->root->children.end()});
    // Made before the old one goes, so that it cannot take the old inode.
    writeFile(cache + "/a.new", "put in its place");
    std::filesystem::rename(cache + "/a.new", cache + "/a.bin");

    // The swap happened before the flow began, so comparing the file before and after an alert
    // would find no change. Only what the scan recorded can tell the two apart.
    ScriptedPrompter prompter({0, 0});
    trashChecked(model, prompter);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].informativeText, L10n::format(L10n::text("項目已被換掉"), QStringLiteral("a.bin")));
    EXPECT_TRUE(exists(cache + "/a.bin")) << "the file put in its place stays";
    EXPECT_FALSE(exists(cache + "/b.bin"));
    ASSERT_EQ(scan->root->children.size(), 1u);
    EXPECT_EQ(scan->root->children[0]->name(), "a.bin");
    EXPECT_EQ(model.checked().size(), 1u) << "what stayed stays ticked";
}

TEST_F(TrashFlowTest, AResultReplacedDuringAnAlertLosesTheMovedItem) {
    // Replaced while the caution (a maybe item) or while the confirmation (ok items) was open.
    for (bool caution : {true, false}) {
        SCOPED_TRACE(caution ? "caution" : "confirmation");
        // The folder chooses the flow: files under `work` get the caution and then the
        // confirmation, and those under `cache` the confirmation alone. The number of answers
        // follows from that.
        const std::string folder = caution ? work + "/own" : cache + "/r";
        std::filesystem::create_directories(folder);
        auto files = makeFiles(folder, "r", 2);
        showAndTick({dir(folder, files)});
        model.enter(model.currentNode()->children[0]);
        model.setChecked({files[0]});
        SpaceNodePtr fresh;
        ScriptedPrompter prompter(caution ? std::vector<int>{1, 0} : std::vector<int>{0});
        prompter.beforeAnswer = [&](const Prompter::Alert&) {
            // Swaps the result once, at the first alert, so with two alerts the confirmation
            // already runs over the new result.
            if (fresh) return;
            // A scan finished while the alert was open.
            fresh = dir(folder, {file(files[0]->path(), 1500), file(files[1]->path(), 1500)});
            // The flow still holds nodes of the old result, while this one has new nodes for the
            // same paths. The moved item can therefore be found in it only by its path.
            world.storeScan(vol, {fresh});
        };
        trashChecked(model, prompter);
        ASSERT_EQ(prompter.shown.size(), caution ? 2u : 1u);
        EXPECT_FALSE(exists(files[0]->path()));
        EXPECT_FALSE(childAt(fresh, files[0]->path()));
        EXPECT_TRUE(childAt(fresh, files[1]->path()));
        // The new folder starts with 2 x 1500 = 3000 and must lose 1500, as must the root above
        // it. If only the old tree were changed, both would still show 3000.
        EXPECT_EQ(fresh->size, 1500u);
        EXPECT_EQ(world.store->result(work)->root->size, 1500u);
        // The folder that was entered is still open, but as the new result's node. Keeping the old
        // pointer would leave the window on a tree that is no longer stored.
        EXPECT_EQ(model.path(), std::vector<SpaceNodePtr>{fresh});
    }
}

TEST_F(TrashFlowTest, ADuplicateMovedLeavesEveryViewAndCannotBeMovedTwice) {
    const std::string content(300'000, 'd');
    std::vector<BigFile> copies;
    std::vector<SpaceNodePtr> nodes;
    for (int i = 0; i < 4; ++i) {
        const std::string path = work + "/copy" + std::to_string(i) + ".mov";
        writeFile(path, content);
        copies.push_back(BigFile::make("copy" + std::to_string(i) + ".mov", path, content.size(), spaceDate(1'000'000 + i)));
        nodes.push_back(file(path, content.size()));
    }
    // The map holds three copies as cells; the fourth is folded into the folder's rest.
    SpaceNodePtr rest = SpaceNode::make("1 more", work + "/", Kind::others, content.size(), 1);
    auto scan = world.storeScan(vol, {nodes[0], nodes[1], nodes[2], rest});
    scan->top = copies;
    scan->dupCandidates = copies;
    const uint64_t total = scan->root->size;
    model.select(QString::fromStdString(work));
    model.dups().start(*scan);
    // The search for duplicates runs in the background, so the groups may be read only once it
    // reports that it is done.
    ASSERT_TRUE(testsupport::waitUntil([&] { return model.dups().done(); }));
    ASSERT_EQ(model.dups().groups().size(), 1u);
    ASSERT_EQ(model.dups().groups()[0].files.size(), 4u);
    ASSERT_EQ(model.dups().groups()[0].files[0].path, copies[0].path);
    // Four paths are ticked but only two may move: the first file of a group is the one kept, and
    // the last path is in no group. So the alert speaks of 2 items and 2 x 300,000 = 600,000
    // bytes.
    model.setDupChecked({copies[0].path, copies[1].path, copies[3].path, work + "/elsewhere"});
    // The map has a tick of its own on copy1. Moving the file from the list of duplicates must
    // clear this one too.
    model.setChecked({nodes[1]});
    const int samplesBefore = samples();

    ScriptedPrompter prompter({0});
    trashCheckedDuplicates(model, prompter);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].message, L10n::format(L10n::textForCount("確定移到垃圾桶", 2), 2LL, formatBytes(600'000)));
    EXPECT_TRUE(exists(copies[0].path)) << "the kept copy never moves";
    EXPECT_FALSE(exists(copies[1].path));
    EXPECT_FALSE(exists(copies[3].path));
    // The groups and both tick sets.
    EXPECT_EQ(model.dupChecked(), (std::set<std::string>{copies[0].path, work + "/elsewhere"}));
    EXPECT_TRUE(model.checked().empty());
    ASSERT_EQ(model.dups().groups().size(), 1u);
    std::vector<std::string> left;
    for (const auto& f : model.dups().groups()[0].files) left.push_back(f.path);
    EXPECT_EQ(left, (std::vector<std::string>{copies[0].path, copies[2].path}));
    // The one result every tab shows: the map's cells and totals, the largest files, the candidates.
    EXPECT_EQ(world.store->result(work), scan);
    EXPECT_EQ(scan->root->children, (std::vector<SpaceNodePtr>{nodes[0], nodes[2], rest}));
    // copy3 has no cell to take away, so its 300,000 bytes come off the rest: 300,000 - 300,000 =
    // 0. The node itself stays in the list even when empty.
    EXPECT_EQ(rest->size, 0u);
    EXPECT_EQ(scan->root->size, total - 2 * content.size());
    std::vector<std::string> top, candidates;
    for (const auto& f : scan->top) top.push_back(f.path);
    for (const auto& f : scan->dupCandidates) candidates.push_back(f.path);
    EXPECT_EQ(top, (std::vector<std::string>{copies[0].path, copies[2].path}));
    EXPECT_EQ(candidates, top);
    EXPECT_EQ(samples(), samplesBefore + 1);

    // Ticked again: it is in no list any more, so nothing is asked and nothing fails.
    ScriptedPrompter again({0, 0});
    model.setDupChecked({copies[1].path});
    trashCheckedDuplicates(model, again);
    EXPECT_TRUE(again.shown.empty());

    // A copy gone from the disk since the search is reported as gone and leaves the views.
    std::filesystem::remove(copies[2].path);
    model.setDupChecked({copies[2].path});
    ScriptedPrompter gone({0, 0});
    trashCheckedDuplicates(model, gone);
    // The confirmation still comes first, because the missing file is noticed only when the move
    // is tried.
    ASSERT_EQ(gone.shown.size(), 2u);
    EXPECT_EQ(gone.shown[1].informativeText, L10n::format(L10n::text("項目已不在"), QStringLiteral("copy2.mov")));
    EXPECT_TRUE(model.dups().groups().empty());
    EXPECT_TRUE(model.dupChecked().empty());
    EXPECT_EQ(scan->root->children, (std::vector<SpaceNodePtr>{nodes[0], rest}));

    // Cancelled: nothing changes.
    ScriptedPrompter cancel({1});
    model.setDupChecked({copies[0].path});
    trashCheckedDuplicates(model, cancel);
    EXPECT_TRUE(exists(copies[0].path));
    EXPECT_EQ(model.dupChecked().size(), 1u);
}

TEST_F(TrashFlowTest, ADuplicateReplacedAfterTheScanStays) {
    // The scan's record of the file (device and inode) decides, not the path.
    const std::string content(300'000, 'e');
    std::vector<BigFile> copies;
    for (int i = 0; i < 2; ++i) {
        const std::string path = work + "/same" + std::to_string(i) + ".iso";
        writeFile(path, content);
        // The record is filled in by hand, the way a scan would leave it. lstat describes the path
        // itself and does not follow a link.
        struct stat st {};
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        BigFile f = BigFile::make("same" + std::to_string(i) + ".iso", path, content.size(), spaceDate(2'000'000 + i));
        f.device = st.st_dev;
        f.inode = st.st_ino;
        copies.push_back(f);
    }
    // The result has no nodes at all, only candidates: this flow works from the duplicate groups
    // and needs no cell in the map.
    auto scan = world.storeScan(vol, {});
    scan->dupCandidates = copies;
    model.select(QString::fromStdString(work));
    model.dups().start(*scan);
    ASSERT_TRUE(testsupport::waitUntil([&] { return model.dups().done(); }));
    ASSERT_EQ(model.dups().groups().size(), 1u);
    // The new file is written while the old one still exists, so the two cannot share an inode.
    // Path, size and content are the same as before, which leaves the inode as the only
    // difference.
    writeFile(work + "/same1.new", content);
    std::filesystem::rename(work + "/same1.new", copies[1].path);
    model.setDupChecked({copies[1].path});

    ScriptedPrompter prompter({0, 0});
    trashCheckedDuplicates(model, prompter);
    ASSERT_EQ(prompter.shown.size(), 2u);
    EXPECT_EQ(prompter.shown[1].informativeText, L10n::format(L10n::text("項目已被換掉"), QStringLiteral("same1.iso")));
    EXPECT_TRUE(exists(copies[1].path));
    EXPECT_EQ(model.dupChecked(), std::set<std::string>{copies[1].path});
}

TEST(RelativeDateText, Table) {
    L10n::language = 0;
    // The present is a fixed moment handed to relativeDateText, so the results do not hang on the
    // clock or the day of the run.
    const auto now = std::chrono::system_clock::time_point(std::chrono::seconds(1'800'000'000));
    const auto ago = [&](double days) {
        return std::chrono::floor<std::chrono::seconds>(now - std::chrono::duration_cast<std::chrono::seconds>(
                                                                  std::chrono::duration<double>(days * 86'400)));
    };
    // Units are cut off, not rounded: 29.9 days read as 29. A month is 30 days and a year 365, so
    // 364 days give 364 / 30 = 12 months and 800 days give 2 years. A date in the future reads as
    // today.
    const struct {
        double days;
        QString text;
    } cases[] = {
        {23.0 / 24, L10n::text("今天")},
        {-3, L10n::text("今天")},
        {1, L10n::format(L10n::text("幾天前"), 1LL)},
        {29.9, L10n::format(L10n::text("幾天前"), 29LL)},
        {30, L10n::format(L10n::text("幾個月前"), 1LL)},
        {364, L10n::format(L10n::text("幾個月前"), 12LL)},
        {365, L10n::format(L10n::text("幾年前"), 1LL)},
        {800, L10n::format(L10n::text("幾年前"), 2LL)},
    };
    for (const auto& c : cases) EXPECT_EQ(relativeDateText(ago(c.days), now), c.text) << c.days;
    // The table builds its expected texts with the same format calls as the code might, so one
    // literal makes sure that the wording itself is right.
    EXPECT_EQ(L10n::format(L10n::text("幾天前"), 29LL), QStringLiteral("29 天前"));

    // One of a unit reads as one where the language has a singular.
    const struct {
        int language;
        double days;
        const char* text;
    } counted[] = {
        {1, 1, "1 day ago"},     {1, 2, "2 days ago"},  {1, 30, "1 month ago"}, {1, 60, "2 months ago"},
        {1, 365, "1 year ago"},  {1, 800, "2 years ago"}, {4, 1, "hace 1 día"}, {5, 400, "há 1 ano"},
        {0, 1, "1 天前"},
    };
    for (const auto& c : counted) {
        L10n::language = c.language;
        EXPECT_EQ(relativeDateText(ago(c.days), now), QString::fromUtf8(c.text)) << c.language << " " << c.days;
    }
    // This test has no fixture that would set the language back for it.
    L10n::language = 0;
}

// The real caution alert: Escape takes the safe first button; a picture per appearance and language.
TEST_F(TrashFlowTest, CautionAlertPicture) {
    // The names and sizes are made long on purpose to fill the picture. On disk each file is still
    // one byte.
    auto files = makeFiles(work, "Interview 2024-0", 10, 1'234'000'000);
    showAndTick(files);
    const std::string folder = std::string(PELORIN_BINARY_DIR) + "/pictures/spacewindow";
    std::filesystem::create_directories(folder);
    for (auto scheme : {Appearance::Scheme::dark, Appearance::Scheme::light}) {
        for (int language : {0, 1}) {
            L10n::language = language;
            qApp->setPalette(Appearance::palette(scheme));
            const std::string name = std::string("trashalert-") + (scheme == Appearance::Scheme::dark ? "dark" : "light") +
                                     "-" + (language == 0 ? "zh" : "en") + ".png";
            bool saved = false;
            // -1 means that no label with a symbol was found, which keeps that case apart from a
            // symbol without a single hot pixel.
            int boxes = 0, hotPixels = -1;
            const Palette::Scheme look =
                scheme == Appearance::Scheme::dark ? Palette::Scheme::dark : Palette::Scheme::light;
            // Every box that comes up is answered with Escape; only the first should come.
            QTimer answer;
            // trashChecked does not return while the box is open, so the box can be reached only
            // from a timer, which the box's own event loop keeps running.
            QObject::connect(&answer, &QTimer::timeout, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) return;
                // Only the first box is grabbed, before Escape closes it. Any further one is still
                // closed, so a flow that went on by mistake ends with a wrong count instead of
                // hanging.
                if (++boxes == 1) {
                    const QImage shot = box->grab().toImage();
                    saved = shot.save(QString::fromStdString(folder + "/" + name));
                    // The symbol is the kit's triangle in the Palette's hot colour.
                    for (QLabel* label : box->findChildren<QLabel*>()) {
                        if (label->pixmap().isNull()) continue;
                        // The label's rectangle is cut to the picture, so that no pixel outside
                        // the image is read.
                        const QRect at = label->geometry().intersected(shot.rect());
                        hotPixels = 0;
                        for (int y = at.top(); y <= at.bottom(); ++y)
                            for (int x = at.left(); x <= at.right(); ++x)
                                hotPixels += testsupport::probe(shot, QPoint(x, y), Palette::color(Palette::hot, look))
                                                 ? 1 : 0;
                    }
                }
                QTest::keyClick(box, Qt::Key_Escape);
            });
            answer.start(10);
            MessageBoxPrompter prompter(nullptr, [&](Prompter::Style style) { return alertIcon(style, look, 1.0); });
            trashChecked(model, prompter);
            EXPECT_GT(hotPixels, 200) << name;
            answer.stop();
            EXPECT_TRUE(saved) << name;
            EXPECT_EQ(boxes, 1);
            for (const auto& f : files) EXPECT_TRUE(exists(f->path()));
            // Escape counts as Cancel, so the ten files and their ticks are intact and the next
            // appearance or language can use them again.
            EXPECT_EQ(model.checked().size(), 10u);
        }
    }
    L10n::language = 0;
}

// The caution and the Move-to-Trash confirmation that follows it place their
// buttons alike: the one that goes on on one side, Cancel on the other.
TEST_F(TrashFlowTest, BothConfirmationsOrderTheirButtonsAlike) {
    auto files = makeFiles(work, "Clip 0", 2, 2'000'000);
    showAndTick(files);
    L10n::language = 1;
    std::vector<QStringList> orders;  // button texts, left to right
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The positions of the buttons mean something only once the box is on the screen, so a box
        // not yet visible waits for the next tick of the timer.
        if (!box || !box->isVisible()) return;
        QList<QAbstractButton*> buttons = box->buttons();
        // buttons() does not promise the order seen on the screen, so they are sorted by where
        // they really are.
        std::sort(buttons.begin(), buttons.end(),
                  [](QAbstractButton* a, QAbstractButton* b) { return a->mapToGlobal(QPoint()).x() < b->mapToGlobal(QPoint()).x(); });
        QStringList texts;
        // The & marks a keyboard shortcut and is not part of the words, so it is taken out before
        // texts are compared.
        for (QAbstractButton* b : buttons) texts << b->text().remove(QLatin1Char('&'));
        orders.push_back(texts);
        // Go on past the caution; back out of the confirmation.
        if (orders.size() == 1)
            for (QAbstractButton* b : buttons)
                if (b->text().remove(QLatin1Char('&')) != QStringLiteral("Cancel")) b->click();
        if (orders.size() == 2) QTest::keyClick(box, Qt::Key_Escape);
    });
    answer.start(10);
    MessageBoxPrompter prompter(nullptr);
    trashChecked(model, prompter);
    answer.stop();
    L10n::language = 0;
    ASSERT_EQ(orders.size(), 2u);
    ASSERT_EQ(orders[0].size(), 2);
    ASSERT_EQ(orders[1].size(), 2);
    // Which side Cancel is on depends on the platform's style, so the two boxes are compared with
    // each other and not with a fixed place. With two buttons in each, the place of one settles
    // the other.
    EXPECT_EQ(orders[0].indexOf(QStringLiteral("Cancel")), orders[1].indexOf(QStringLiteral("Cancel")))
        << orders[0].join('|').toStdString() << " / " << orders[1].join('|').toStdString();
    EXPECT_TRUE(orders[0].contains(QStringLiteral("I don't need these")));
    EXPECT_TRUE(orders[1].contains(QStringLiteral("Move to Trash")));
    // The confirmation was left with Escape, so although the caution had been accepted nothing may
    // have moved.
    for (const auto& f : files) EXPECT_TRUE(exists(f->path()));
}

// Tooltips take the window's card, ink and track instead of the platform's white box.
TEST(ToolTipLook, CardInkAndTrack) {
    for (const Palette::Scheme scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        applyToolTipLook(scheme);
        const QPalette palette = QToolTip::palette();
        EXPECT_EQ(palette.color(QPalette::ToolTipBase), Palette::color(Palette::card, scheme));
        EXPECT_EQ(palette.color(QPalette::ToolTipText), Palette::color(Palette::ink, scheme));
        QWidget anchor;
        anchor.resize(200, 100);
        anchor.show();
        QToolTip::showText(anchor.mapToGlobal(QPoint(20, 20)), QStringLiteral("5 GB"), &anchor);
        QWidget* tip = nullptr;
        // Qt offers no call that returns the tooltip's window, so it is looked up among the
        // top-level widgets by its class name.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->inherits("QTipLabel") && w->isVisible()) tip = w;
        ASSERT_NE(tip, nullptr);
        const QImage image = tip->grab().toImage();
        int card = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                card += image.pixelColor(x, y).rgb() == Palette::color(Palette::card, scheme).rgb();
        // The text and the edge take some of the pixels, so the card's exact colour is asked for
        // on more than half of the tip and not on all of it.
        EXPECT_GT(card, image.width() * image.height() / 2) << (scheme == Palette::Scheme::dark ? "dark" : "light");
        QToolTip::hideText();
    }
}

}  // namespace

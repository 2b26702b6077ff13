// The space window's state over a real sampler and a real scan store whose scans
// the test prepares: volume choice, grouping, navigation, hover and the carry-over
// of the path when the store's result is replaced.
#include "spacewindow/space_model.h"
#include "spacewindow/home_path.h"

#include "core/l10n.h"
#include "space/path_profile.h"
#include "space_window_fixture.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include <cstdlib>
#include <filesystem>
#include <fstream>

using namespace spacetest;
using Kind = SpaceNode::Kind;

namespace {

// Common ground for the model tests. The member order matters: the model is built from the world's
// sampler and store, so the world has to be declared first and is destroyed last.
class SpaceModelTest : public ::testing::Test {
protected:
    // Runs once before the first test of a suite. NavigationTest inherits it, while the plain
    // HoverModel test below has to ask for the application itself.
    static void SetUpTestSuite() { testsupport::qtApp<QApplication>("test_space_model"); }

    SpaceWorld world;
    SpaceModel model{world.sampler, *world.store};
};

// Makes n files named f0 to f(n-1) whose sizes differ by one, from 1000 up, so a sum over the
// wrong range of children gives a wrong total.
std::vector<SpaceNodePtr> files(const std::string& folder, int n) {
    std::vector<SpaceNodePtr> out;
    for (int i = 0; i < n; ++i) out.push_back(file(folder + "/f" + std::to_string(i), 1000 + i));
    return out;
}

// Forty is the limit of rows, not of real children: 40 children are shown as they are, 41 become
// 39 plus one node standing for 2, and 100 become 39 plus one standing for 61. The extra node
// therefore stands for at least two children.
TEST_F(SpaceModelTest, AtMostFortyChildrenWithOneStableNodeForTheRest) {
    for (int n : {40, 41, 100}) {
        SpaceNodePtr folder = dir("/v/big", files("/v/big", n));
        auto shown = model.displayedChildren(folder);
        if (n <= 40) {
            EXPECT_EQ(shown, folder->children) << n;
            continue;
        }
        ASSERT_EQ(shown.size(), 40u) << n;
        EXPECT_TRUE(std::equal(shown.begin(), shown.begin() + 39, folder->children.begin()));
        const SpaceNodePtr other = shown.back();
        EXPECT_EQ(other->kind, Kind::others);
        EXPECT_TRUE(other->path().empty());
        // The node for the rest has no path of its own, yet it points back to its folder, whose
        // children list does not contain it.
        EXPECT_EQ(other->parent.lock(), folder);
        EXPECT_EQ(QString::fromUtf8(other->name()), L10n::format(L10n::text("其他幾項"), (long long)(n - 39)));
        // The expected sum starts at index 39, the first child that has no row of its own, and is
        // read from the folder's own children rather than from the order in which the files were
        // made.
        uint64_t size = 0;
        for (int i = 39; i < n; ++i) size += folder->children[i]->size;
        EXPECT_EQ(other->size, size) << n;
        EXPECT_EQ(other->files, n - 39) << n;

        // Asked again (after the folder changed), the same object with fresh figures.
        folder->children.back()->size += 5;
        // The last child belongs to the rest for both 41 and 100, so its 5 extra bytes have to
        // show there. The check through the old pointer works because the node is updated in place
        // rather than replaced.
        auto again = model.displayedChildren(folder);
        EXPECT_EQ(again.back(), other);
        EXPECT_EQ(other->size, size + 5);
        EXPECT_EQ(other->files, n - 39);
    }
}

// Each row shows /media/a with an entered folder, a tick and a duplicate tick, changes what the
// store holds and what is mounted, and then selects a second time. Just the effects of that second
// select are measured.
TEST_F(SpaceModelTest, SelectTable) {
    const VolumeInfo a = volume("/media/a"), b = volume("/media/b");
    // What the store holds for /media/a at the second select: nothing, a lightened result, a full
    // one of age 0, or a full one old enough to be scanned again.
    enum Stored { none, light, fresh, stale };
    struct Case {
        const char* what;
        std::vector<VolumeInfo> mounted;
        Stored stored;
        // No value means that no particular volume is asked for, and the rows show that the
        // current one is then kept.
        std::optional<QString> asked;
        QString volumeID;
        bool reset;  // path, ticks, duplicate ticks and search cleared
        int scans;
    };
    // The reset follows the id asked for, not the one that ends up shown. Asking for /media/gone
    // falls back to the first mounted volume, which is /media/a again, and still clears the state;
    // asking for nothing keeps it. With no volume at all the id becomes "/" and no scan starts.
    const Case cases[] = {
        {"light result", {a, b}, light, std::nullopt, "/media/a", false, 1},
        {"fresh full result", {a, b}, fresh, std::nullopt, "/media/a", false, 0},
        {"stale result", {a, b}, stale, std::nullopt, "/media/a", false, 1},
        {"no result", {a, b}, none, std::nullopt, "/media/a", false, 1},
        {"another volume", {a, b}, fresh, QString("/media/b"), "/media/b", true, 1},
        {"unmounted id while the first is shown", {a, b}, fresh, QString("/media/gone"), "/media/a", true, 0},
        {"no volumes", {}, none, QString("/media/x"), "/", true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A world of its own for each row, since pruning, lightening and the scan counter would
        // otherwise carry over into the next one.
        SpaceWorld w;
        w.mount({a, b});
        SpaceModel m(w.sampler, *w.store);
        SpaceNodePtr docs = dir("/media/a/docs", {file("/media/a/docs/x", 10), file("/media/a/docs/y", 20)});
        // The last argument makes the result old: with 601 the select below has to scan again,
        // with 0 it does not.
        auto scan = w.storeScan(a, {docs}, c.stored == stale ? 601 : 0);
        m.select(QString("/media/a"));
        w.settle();
        // Entering a folder clears the ticks, so the ticks have to be set after it.
        m.enter(docs);
        m.setChecked({docs->children[0]});
        m.setDupChecked({"/media/a/docs/x"});
        // The set given to prune names the volumes to keep, so naming just /media/b drops the
        // result of /media/a.
        if (c.stored == none) w.store->prune(std::set<std::string>{"/media/b"});
        if (c.stored == light) w.store->lighten();
        w.mount(c.mounted);
        // The counter is read and the spies are attached after the preparation, which itself
        // selects a volume and may start a scan. What is counted from here on comes from the
        // second select.
        const int scansBefore = w.scansStarted;
        QSignalSpy dupResets(&m.dups(), &DupFinder::changed);
        QSignalSpy volumeWrites(&m, &SpaceModel::volumeIDChanged);

        m.select(c.asked);
        w.settle();

        EXPECT_EQ(m.volumeID(), c.volumeID);
        EXPECT_EQ(volumeWrites.count(), 1);  // written also when unchanged
        EXPECT_EQ(w.scansStarted - scansBefore, c.scans);
        // A lightened result empties the path but leaves the ticks, and a pruned one empties both.
        // The duplicate ticks are path strings rather than nodes and outlive the two cases; just a
        // reset clears them.
        const bool pathEmptied = c.reset || c.stored == light || c.stored == none;
        EXPECT_EQ(m.path().empty(), pathEmptied);
        EXPECT_EQ(m.checked().empty(), c.reset || c.stored == none);
        EXPECT_EQ(m.dupChecked().empty(), c.reset);
        // The duplicate finder reports one change on a reset and stays silent otherwise, even when
        // the result is gone or a new scan starts.
        EXPECT_EQ(dupResets.count(), c.reset ? 1 : 0);
        if (c.mounted.empty()) {
            EXPECT_FALSE(m.volume());
            EXPECT_FALSE(m.freeNode());
        }
    }
}

// The free space is a node of the model, not of the scanned tree, so it follows the sampler
// without a scan.
TEST_F(SpaceModelTest, FreeNodeFollowsTheLatestSampleAndKeepsItsIdentity) {
    VolumeInfo a = volume("/media/a", 1000, 300);
    world.mount({a});
    model.select(QString("/media/a"));
    world.settle();
    SpaceNodePtr free = model.freeNode();
    ASSERT_TRUE(free);
    EXPECT_EQ(free->kind, Kind::free);
    EXPECT_EQ(QString::fromUtf8(free->name()), L10n::text("可用"));
    EXPECT_EQ(free->size, 300u);
    a.free = 250;
    world.mount({a});
    // The same pointer comes back with the new figure, 250 instead of 300, so whatever refers to
    // the node, such as a selection, still refers to it after a new sample.
    EXPECT_EQ(model.freeNode(), free);
    EXPECT_EQ(free->size, 250u);
    world.mount({});
    EXPECT_FALSE(model.freeNode());  // the volume is gone from the sample
}

// A volume /v with a stored result, so that selecting it starts no scan. Its children cover the
// cases navigation has to tell apart: a folder with a nested folder, a package that has a child,
// an empty folder and a plain file.
class NavigationTest : public SpaceModelTest {
protected:
    void SetUp() override {
        world.mount({v});
        photos = dir("/v/photos", {file("/v/photos/a.jpg", 5), file("/v/photos/b.jpg", 6)});
        inner = dir("/v/photos/inner", {file("/v/photos/inner/c", 1)});
        photos->addChild(inner);
        app = node("/v/Tool.app", Kind::package, 50, {file("/v/Tool.app/bin", 50)});
        empty = dir("/v/empty", {});
        loose = file("/v/loose.bin", 9);
        world.storeScan(v, {photos, app, empty, loose});
        model.select(QString("/v"));
        world.settle();
        // A condition for the tests below: a scan ending later would replace the tree, and the
        // nodes held in the members would no longer be the shown ones.
        ASSERT_EQ(world.scansStarted, 0);
    }
    // Sets the three things navigation may clear: the tick, the hovered node and, through the
    // hover, the selected one.
    void tickAndHover(const SpaceNodePtr& n) {
        model.setChecked({n});
        model.hover(n);
    }

    VolumeInfo v = volume("/v");
    SpaceNodePtr photos, inner, app, empty, loose;
};

// A refused enter has to leave no trace: no path signal, and ticks, hover and selection as they
// were. The package is the telling case, since it has a child and is refused for its kind.
TEST_F(NavigationTest, OnlyFoldersWithChildrenAreEntered) {
    SpaceNodePtr others = SpaceNode::make("x", {}, Kind::others, 10, 1);
    for (const SpaceNodePtr& n : {loose, app, empty, others}) {
        // Set again in each round, so that a node which wrongly cleared the state does not make
        // the following rounds fail as well.
        tickAndHover(loose);
        QSignalSpy pathWrites(&model, &SpaceModel::pathChanged);
        model.enter(n);
        EXPECT_TRUE(model.path().empty()) << n->name();
        EXPECT_EQ(pathWrites.count(), 0);
        EXPECT_EQ(model.checked(), std::set<SpaceNodePtr>{loose});
        EXPECT_EQ(model.hoverModel().node(), loose);
        EXPECT_EQ(model.selectedID(), loose);
    }
    tickAndHover(loose);
    // The accepted case, for contrast: the ticks and the hover belonged to the folder just left,
    // so they go along with the selection.
    model.enter(photos);
    EXPECT_EQ(model.path(), std::vector<SpaceNodePtr>{photos});
    EXPECT_EQ(model.currentNode(), photos);
    EXPECT_TRUE(model.checked().empty());
    EXPECT_FALSE(model.hoverModel().node());
    EXPECT_FALSE(model.selectedID());
}

// back() at the root does nothing at all, while goTo() clears ticks, hover and selection even if
// the depth stays the same. A depth beyond the path is cut to it: goTo(5) with two folders entered
// stays at 2.
TEST_F(NavigationTest, BackAndGoTo) {
    struct Case {
        const char* what;
        std::vector<SpaceNodePtr> start;  // entered in order
        std::function<void(SpaceModel&)> act;
        size_t depth;
        bool cleared;
    };
    const Case cases[] = {
        {"back at the root", {}, [](SpaceModel& m) { m.back(); }, 0, false},
        {"back at depth 2", {photos, inner}, [](SpaceModel& m) { m.back(); }, 1, true},
        {"goTo(1) at depth 1", {photos}, [](SpaceModel& m) { m.goTo(1); }, 1, true},
        {"goTo(0) at depth 2", {photos, inner}, [](SpaceModel& m) { m.goTo(0); }, 0, true},
        {"goTo(5) at depth 2", {photos, inner}, [](SpaceModel& m) { m.goTo(5); }, 2, true},
        {"goTo(0) at the root", {}, [](SpaceModel& m) { m.goTo(0); }, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The rows share one model, so each starts by going back to the root.
        model.goTo(0);
        for (const auto& n : c.start) model.enter(n);
        // The root, photos and inner each have at least one child, so front() is valid for the
        // rows above. A row that starts elsewhere needs the same.
        SpaceNodePtr child = model.currentNode()->children.front();
        tickAndHover(child);
        c.act(model);
        EXPECT_EQ(model.path().size(), c.depth);
        EXPECT_EQ(model.checked().empty(), c.cleared);
        // Negated so that an empty pointer compares equal to "cleared".
        EXPECT_EQ(!model.hoverModel().node(), c.cleared);
        EXPECT_EQ(!model.selectedID(), c.cleared);
    }
}

// The ticks are a set of pointers, whose order says nothing about the tree, so the order has to
// come from the folder's children. The free node and the made-up rest node are no children of the
// root and drop out.
TEST_F(NavigationTest, CheckedChildrenReadTheRealChildrenInOrder) {
    SpaceNodePtr free = model.freeNode();
    model.setChecked({loose, photos, free, SpaceNode::make("x", {}, Kind::others, 1, 1)});
    EXPECT_EQ(model.checkedChildren(), (std::vector<SpaceNodePtr>{photos, loose}));
}

// The hover model takes no free node, so hovering the free space ends the hover of photos, and the
// selection alone moves to it.
TEST_F(NavigationTest, HoverOfTheFreeNodeSelectsItWithoutHoveringIt) {
    SpaceNodePtr free = model.freeNode();
    model.hover(photos);
    model.hover(free);
    EXPECT_FALSE(model.hoverModel().node());
    EXPECT_EQ(model.selectedID(), free);
}

TEST_F(NavigationTest, ReplacedResultKeepsThePathAndTheSelectionByPathAndDropsTheTicks) {
    model.enter(photos);
    model.enter(inner);
    tickAndHover(inner->children[0]);

    // The same folders in a new tree (a scan started elsewhere).
    SpaceNodePtr photos2 = dir("/v/photos", {file("/v/photos/a.jpg", 5)});
    SpaceNodePtr inner2 = dir("/v/photos/inner", {file("/v/photos/inner/c", 1), file("/v/photos/inner/d", 2)});
    photos2->addChild(inner2);
    // The answer has to be in place before scan() starts the scan that returns it. Going through
    // scan() rather than storeScan() replaces the result the way a real rescan does.
    world.nextAnswer = world.makeScan(v, {photos2});
    world.store->scan(v);
    world.settle();
    // The path now holds nodes of the new tree, found by their file paths. The old nodes are not
    // kept, even though they name the same folders.
    EXPECT_EQ(model.path(), (std::vector<SpaceNodePtr>{photos2, inner2}));
    EXPECT_EQ(model.currentNode(), inner2);
    // The ticks are not looked up in the new tree, unlike the path, the hover and the selection.
    EXPECT_TRUE(model.checked().empty());
    // The card stays on the item under the pointer: its counterpart in the new tree.
    EXPECT_EQ(model.hoverModel().node(), inner2->children[0]);
    EXPECT_EQ(model.selectedID(), inner2->children[0]) << "the selection keeps its place";

    // Trash removals republish the same result: nothing is dropped.
    tickAndHover(inner2->children[1]);
    world.store->remove({inner2->children[0]}, "/v");
    // The removal trims the tree that is already shown, so its nodes stay the same objects. The
    // path and the tick on the second file remain valid, and inner2 still has that file as a
    // child.
    EXPECT_EQ(model.path().size(), 2u);
    EXPECT_EQ(model.checked().size(), 1u);
    EXPECT_TRUE(model.hoverModel().node());

    // A tree where the entered folder is now empty: the path stops above it.
    world.storeScan(v, {dir("/v/photos", {dir("/v/photos/inner", {})})});
    // Two folders were entered. The inner one still exists but has no children, and such a folder
    // cannot be entered, so the path is cut to one.
    ASSERT_EQ(model.path().size(), 1u);
    EXPECT_EQ(model.path()[0]->path(), "/v/photos");

    // One without the folder at all: back at the root.
    world.storeScan(v, {file("/v/photos", 3)});
    // The new tree does have an entry at /v/photos, but it is a file. A matching path is not
    // enough; the entry also has to be a folder that can be entered.
    EXPECT_TRUE(model.path().empty());

    // Dropped from the store (unmounted): the root, which has no result now.
    world.storeScan(v, {dir("/v/photos", {file("/v/photos/a.jpg", 5)})});
    model.enter(model.currentNode()->children[0]);
    ASSERT_EQ(model.path().size(), 1u);
    // An empty set keeps no volume. The path has to go with the result, and currentNode() then
    // gives null, which callers must expect.
    world.store->prune(std::set<std::string>{});
    EXPECT_TRUE(model.path().empty());
    EXPECT_FALSE(model.currentNode());
}

// The hovered item of a replaced tree: kept where the new tree has it (by path, a
// synthetic node by kind), dropped where not.
TEST_F(NavigationTest, ReplacedResultKeepsTheHoveredItemWhereItStillIs) {
    // A synthetic node has an empty path, so a lookup by path cannot find its counterpart. The
    // name and size given here differ from those of system2 below, which shows that the kind alone
    // decides.
    SpaceNodePtr system = node("", Kind::system, 70);
    system->setName("System & other");
    world.storeScan(v, {dir("/v/photos", {file("/v/photos/a.jpg", 5)}), file("/v/loose.bin", 9), system});
    // Held for the whole test, because the rows take their hovered nodes from this first tree.
    const SpaceNodePtr root = model.currentNode();
    ASSERT_TRUE(root);
    struct Row {
        const char* what;
        SpaceNodePtr hovered;
        std::vector<SpaceNodePtr> next;
        int expected;  // index into next, -1: none
    };
    SpaceNodePtr system2 = node("", Kind::system, 80);
    const std::vector<Row> rows{
        {"a file still there", root->children[1], {file("/v/other", 1), file("/v/loose.bin", 12)}, 1},
        {"a folder still there", root->children[0], {dir("/v/photos", {file("/v/photos/b.jpg", 7)})}, 0},
        {"gone", root->children[1], {file("/v/other", 1)}, -1},
        {"a synthetic node by kind", root->children[2], {file("/v/loose.bin", 9), system2}, 1},
        {"a synthetic node of another kind", root->children[2], {node("", Kind::hidden, 3)}, -1},
    };
    for (const Row& r : rows) {
        // Puts the starting tree back with newly made nodes for the folder and the file. The
        // hovered nodes of the first tree are thus matched by path and not by being the same
        // object.
        world.storeScan(v, {dir("/v/photos", {file("/v/photos/a.jpg", 5)}), file("/v/loose.bin", 9), system});
        model.hoverModel().setNode(r.hovered);
        // The node has to be set first, since a move without a node is ignored and the point would
        // stay at the origin.
        model.hoverModel().move(QPointF(40, 40));
        world.storeScan(v, r.next);
        const SpaceNodePtr expected = r.expected < 0 ? nullptr : r.next[size_t(r.expected)];
        // Dropping the node leaves the point alone: the rows that expect no node still have it at
        // (40, 40).
        EXPECT_EQ(model.hoverModel().node(), expected) << r.what;
        EXPECT_FALSE(model.hoverModel().tipHidden()) << r.what;
        EXPECT_EQ(model.hoverModel().point(), QPointF(40, 40)) << r.what;
    }
}

// The model on its own, without a world: when the point is followed, when a hidden card comes
// back, and which nodes are taken.
TEST(HoverModel, SetNodeAndMove) {
    testsupport::qtApp<QApplication>("test_space_model");
    HoverModel h;
    SpaceNodePtr a = file("/a", 1), b = file("/b", 1);
    QSignalSpy points(&h, &HoverModel::pointChanged);

    h.move({5, 5});  // no node: the point is not followed
    EXPECT_EQ(h.point(), QPointF(0, 0));
    EXPECT_EQ(points.count(), 0);

    h.setNode(a);
    h.setTipHidden(true);
    // The place the card was hidden at, against which move() measures how far the pointer has
    // gone.
    h.hiddenAt = {100, 100};
    struct Step {
        QPointF to;
        bool hidden;
    };
    // The distance is the sum of the two axis distances: 2 + 2 = 4 and 0 + 4 = 4 keep the card
    // hidden, 2 + 2.5 = 4.5 brings it back. A straight-line distance would not fit, as the last
    // step would be about 3.2 and the second 4.
    for (Step s : {Step{{102, 102}, true}, Step{{100, 96}, true}, Step{{102, 102.5}, false}}) {
        h.move(s.to);
        EXPECT_EQ(h.point(), s.to);
        EXPECT_EQ(h.tipHidden(), s.hidden) << s.to.x() << "," << s.to.y();
    }

    h.setTipHidden(true);
    QSignalSpy nodes(&h, &HoverModel::nodeChanged);
    h.setNode(a);  // the node already hovered: the card stays hidden
    EXPECT_TRUE(h.tipHidden());
    EXPECT_EQ(nodes.count(), 0);
    // Another node brings the card back at once, without the pointer having to leave the place
    // where it was hidden.
    h.setNode(b);
    EXPECT_FALSE(h.tipHidden());
    EXPECT_EQ(nodes.count(), 1);
    // A free node is treated as no node, so it also ends the hover of b.
    h.setNode(SpaceNode::make("free", {}, Kind::free, 1, 0));
    EXPECT_FALSE(h.node());
}

// Observers are told of a write and not of a difference, so one that does costly work has to
// compare the value itself. The raw numbers 3 and -1 lie outside the three tabs and give no tab
// rather than a default one.
TEST_F(SpaceModelTest, EveryWriteSignalsAlsoAnEqualValue) {
    QSignalSpy tabs(&model, &SpaceModel::tabChanged);
    model.setTab(SpaceModel::Tab::map);
    model.setTab(SpaceModel::Tab::map);
    EXPECT_EQ(tabs.count(), 2);
    EXPECT_EQ(SpaceModel::tabFromRaw(2), SpaceModel::Tab::dups);
    EXPECT_FALSE(SpaceModel::tabFromRaw(3));
    EXPECT_FALSE(SpaceModel::tabFromRaw(-1));
}

// Protection covers the listed folder itself, not what lies in it, and compares whole strings:
// neither /Users/ann/ with its trailing slash nor the longer name /Users/anna matches /Users/ann.
TEST(ProtectedPaths, ExactPathsOnly) {
    const std::string home = "/Users/ann";
    const auto mac = macProfile(home).protectedPaths;
    // Pins the size of the list, so an added or lost entry fails here even if it is not among the
    // samples below.
    EXPECT_EQ(mac.size(), 22u);
    for (const char* in : {"/Users/ann", "/", "/Users/Shared", "/Users/ann/Library", "/Users/ann/Sites", "/cores"})
        EXPECT_TRUE(mac.count(in)) << in;
    for (const char* out : {"/Users/ann/Library/Caches", "/Users/ann/", "/Library/Caches", "/Users/anna"})
        EXPECT_FALSE(mac.count(out)) << out;

    // The XDG user folders come from user-dirs.dirs, a folder set to the home itself is off.
    namespace fs = std::filesystem;
    // The process id keeps test processes that run at the same time out of each other's folder.
    const fs::path config = fs::temp_directory_path() / ("pelorin-protect-" + std::to_string(::getpid()));
    fs::create_directories(config);
    // The unnamed stream is closed at the end of this statement, so the file is complete before
    // linuxProfile() reads it.
    std::ofstream(config / "user-dirs.dirs") << "XDG_TEMPLATES_DIR=\"$HOME/Vorlagen\"\n"
                                                "XDG_MUSIC_DIR=\"$HOME/\"\n"
                                                "XDG_PICTURES_DIR=\"/data/pics\"\n";
    ::setenv("XDG_CONFIG_HOME", config.c_str(), 1);
    // The variable has to be set during this call, and it is taken away right after it, so later
    // tests in the process do not read the removed folder.
    const auto linux = linuxProfile("/home/ann").protectedPaths;
    ::unsetenv("XDG_CONFIG_HOME");
    fs::remove_all(config);
    // Desktop and Videos are not named in the file and keep their default names, Vorlagen replaces
    // Templates, and /data/pics shows that a folder outside the home is taken too.
    for (const char* in : {"/home/ann", "/", "/usr/local", "/home", "/tmp", "/home/ann/.config", "/home/ann/.local",
                           "/home/ann/.local/share", "/home/ann/Applications", "/home/ann/Vorlagen", "/data/pics",
                           "/home/ann/Desktop", "/home/ann/Videos"})
        EXPECT_TRUE(linux.count(in)) << in;
    // Templates is out because the file names another folder for it, and Music because it is set
    // to the home itself.
    for (const char* out : {"/home/ann/.config/x", "/home/ann/Templates", "/home/ann/Music", "/home/anna",
                            "/usr/local/bin", "/home/ann/.local/share/Trash"})
        EXPECT_FALSE(linux.count(out)) << out;
}

// The home has to match up to the end or up to a slash, so /home/anna/x is left alone. A home of
// "/" or an empty one shortens nothing; otherwise /x would be shown as a path in the home.
TEST(HomeShortened, ReplacesOnlyTheWholeHomeFolder) {
    const struct {
        const char* path;
        const char* home;
        const char* shown;
    } cases[] = {
        {"/home/ann", "/home/ann", "~"},
        {"/home/ann/Movies/a.mov", "/home/ann", "~/Movies/a.mov"},
        {"/home/ann/", "/home/ann", "~/"},
        {"/home/anna/x", "/home/ann", "/home/anna/x"},
        {"/home", "/home/ann", "/home"},
        {"/media/card/DCIM", "/home/ann", "/media/card/DCIM"},
        {"/x", "/", "/x"},
        {"/x", "", "/x"},
    };
    for (const auto& c : cases) EXPECT_EQ(homeShortened(c.path, c.home), c.shown) << c.path << " home " << c.home;
}

}  // namespace

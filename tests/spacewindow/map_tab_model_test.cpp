// What the map tab shows, without pixels: the treemap's nodes, the side panel's
// model, the hover card's place and lines, and the context menu's items, over a
// real sampler and scan store and the app's own safety rules.
#include "spacewindow/hover_tip.h"
#include "spacewindow/map_side_model.h"
#include "spacewindow/node_menu.h"
#include "spacewindow/node_tip.h"
#include "spacewindow/space_model.h"

#include "core/formatters.h"
#include "core/l10n.h"
#include "kit/fonts.h"
#include "space/path_profile.h"
#include "space/safety_rules.h"
#include "kit/symbols.h"
#include "platform/runtime/paths.h"
#include "spacewindow/relative_date.h"
#include "space_window_fixture.h"
#include "tests/support/text_fit.h"
#include "tests/support/view_pictures.h"

#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetricsF>

#include <functional>

using namespace spacetest;
using Kind = SpaceNode::Kind;

namespace {

// Checks the values behind the map tab by putting small invented trees into a scan store and
// comparing the computed view models with expected ones. Most fixture tests pass their nodes
// through show(), which mounts the volume, stores the scan and selects it; they then move, hover
// or tick through the shared SpaceModel and ask mapTreemapNodes, mapSideModel or nodeMenuItems for
// a fresh result. The tip tests hand bare nodes to nodeTipLines or NodeTip and need no scan.
// Results are returned by value, so a test must ask again after changing the model. Verdicts
// depend on node paths, which is why the trees use real system and home locations.
class MapModelTest : public ::testing::Test {
protected:
    // Runs once before the suite's first test, because the font, metrics and card tests need a
    // live QApplication.
    static void SetUpTestSuite() { testsupport::qtApp<QApplication>("test_map_model"); }
    // The language is a global that the hover card test changes, so it is put back before each
    // fixture test, whatever order they run in.
    void SetUp() override { L10n::language = 0; }

    // `children` as the root of a volume at /data, shown at its top.
    VolumeScanPtr show(std::vector<SpaceNodePtr> children, int64_t denied = 0) {
        // The order matters: the volume is mounted and its scan stored before the model selects
        // it, and settle() comes last so that callers read the model after that work.
        world.mount({vol});
        VolumeScanPtr scan = world.storeScan(vol, std::move(children));
        // Set through the shared pointer after storing, so the side panel sees it when it is built
        // later. The default of 0 suits tests that don't look at the lock line.
        scan->deniedCount = denied;
        model.select(vol.id);
        world.settle();
        return scan;
    }

    // Joined with "/..." throughout, so it must not end in a slash. Using the running user's home
    // lets the rules for home folders match the fixture paths.
    const std::string home = Paths::home();
    VolumeInfo vol = volume("/data", 500'000'000'000, 123'000'000'000);
    SpaceWorld world;
    // Holds on to the sampler and store of `world`, so it must be declared after it: members are
    // built in this order and destroyed in reverse.
    SpaceModel model{world.sampler, *world.store};
};

// Sizes fall by one from 10,000, so the list is already largest first and has no ties; tests can
// compare rows with it by index. `n` must stay at or below 10,001, or the subtraction goes
// negative and wraps to a huge unsigned size.
std::vector<SpaceNodePtr> files(const std::string& folder, int n) {
    std::vector<SpaceNodePtr> out;
    for (int i = 0; i < n; ++i) out.push_back(file(folder + "/f" + std::to_string(i), uint64_t(10'000 - i)));
    return out;
}

// Two separate limits over the same 100 children: the treemap stops at 40 cells and folds the
// remainder into one, while the side list stops at 60 rows and adds no remainder row.
TEST_F(MapModelTest, HundredChildrenGiveFortyCellsAndSixtyRows) {
    VolumeScanPtr scan = show({dir("/data/big", files("/data/big", 100)), file("/data/a.bin", 5)});
    const SpaceNodePtr big = scan->root->children.front();

    // The top: the root's two children and the free space last.
    std::vector<SpaceNodePtr> top = mapTreemapNodes(model, *scan);
    // An assertion rather than an expectation, since back() on an empty vector would be undefined.
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top.back()->kind, Kind::free);
    EXPECT_EQ(top.back()->size, vol.free);

    model.enter(big);
    std::vector<SpaceNodePtr> inside = mapTreemapNodes(model, *scan);
    // The 40 cells are 39 real children plus one "others" cell, so the folding cell counts towards
    // the limit.
    ASSERT_EQ(inside.size(), 40u);
    EXPECT_TRUE(std::equal(inside.begin(), inside.begin() + 39, big->children.begin()));
    EXPECT_EQ(inside.back()->kind, Kind::others);
    uint64_t rest = 0;
    // Children 39 to 99 are 61 files of 9,961 down to 9,901 bytes, 605,791 in all. The folded cell
    // must carry exactly that, or the areas inside the folder would no longer add up.
    for (size_t i = 39; i < 100; ++i) rest += big->children[i]->size;
    EXPECT_EQ(inside.back()->size, rest);
    // Free space belongs to the volume, so it is drawn at the top and must vanish once a folder is
    // entered.
    for (const auto& n : inside) EXPECT_NE(n->kind, Kind::free);

    const MapSide side = mapSideModel(model, *scan, home);
    ASSERT_EQ(side.rows.size(), 60u);
    // Rows 39 to 59 are listed here although the treemap has already folded those same children
    // into its last cell.
    for (size_t i = 0; i < 60; ++i) EXPECT_EQ(side.rows[i].node, big->children[i]) << i;
}

TEST_F(MapModelTest, SumsAndTheirThreshold) {
    // Verdicts by the app's rules: the user's caches are ok, installed app runtimes are app.
    const std::string cache = home + "/.cache/";
    // Two ok sizes are given so that the threshold is tested against their sum, not against a
    // single file.
    struct Case {
        const char* what;
        uint64_t ok1, ok2, app;
        std::vector<std::string> symbols;
    };
    // The line is 100,000,000 bytes and is inclusive: 99,999,998 + 1 falls one short and gives no
    // label, 99,999,999 + 1 reaches it. Ok and app are measured separately, and when both qualify
    // the trash label comes first.
    const Case cases[] = {
        {"ok just below", 99'999'998, 1, 0, {}},
        {"ok at the line", 99'999'999, 1, 0, {"trash"}},
        {"app just below", 0, 0, 99'999'999, {}},
        {"app at the line", 0, 0, 100'000'000, {"arrow.up.forward.app"}},
        {"both", 60'000'000, 40'000'000, 200'000'000, {"trash", "arrow.up.forward.app"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The 700,000,000-byte file is neither ok nor app. It is far above the line, so counting
        // it in either sum would show at once.
        std::vector<SpaceNodePtr> kids = {file(cache + "one", c.ok1), file(cache + "two", c.ok2),
                                          dir("/var/lib/snapd", {file("/var/lib/snapd/r", c.app)}),
                                          file("/data/mine.txt", 700'000'000)};
        VolumeScanPtr scan = show(std::move(kids));
        const MapSide side = mapSideModel(model, *scan, home);
        // The sums stay exact even below the threshold; only the labels are held back.
        EXPECT_EQ(side.sums.ok, c.ok1 + c.ok2);
        EXPECT_EQ(side.sums.app, c.app);
        // Must stop the test on a mismatch, because the loop below indexes the labels by the
        // expected count.
        ASSERT_EQ(side.sums.labels.size(), c.symbols.size());
        for (size_t i = 0; i < c.symbols.size(); ++i) {
            const MapSumLabel& l = side.sums.labels[i];
            EXPECT_EQ(l.symbol, c.symbols[i]);
            const bool ok = c.symbols[i] == "trash";
            EXPECT_EQ(l.text, formatBytes(ok ? c.ok1 + c.ok2 : c.app));
            EXPECT_EQ(l.color, ok ? Palette::hot : Palette::ink2);
            EXPECT_EQ(l.tooltip, L10n::text(ok ? "可以直接清的" : "要到原 App 清的"));
        }
    }
}

TEST_F(MapModelTest, SumsCountEveryChildNotOnlyTheShownOnes) {
    std::vector<SpaceNodePtr> kids = files("/data", 70);
    // The 70th child is a cache far below the others in size, neither a cell nor a row.
    kids.push_back(file(home + "/.cache/late", 100'000'000));
    // Lifts the plain files to between 200,009,931 and 200,010,000 bytes. The cache is lifted too,
    // so the next line sets it back to 100,000,000, leaving it the smallest. This has to happen
    // before show() takes the vector.
    for (auto& k : kids) k->size += 200'000'000;
    kids.back()->size = 100'000'000;
    VolumeScanPtr scan = show(std::move(kids));
    const MapSide side = mapSideModel(model, *scan, home);
    EXPECT_EQ(side.rows.size(), 60u);
    // The cache lies beyond the 60 rows yet is counted in full, and at exactly 100,000,000 it also
    // earns the one label.
    EXPECT_EQ(side.sums.ok, 100'000'000u);
    ASSERT_EQ(side.sums.labels.size(), 1u);
}

// One walk down and back up the same tree, so each block depends on where the previous one left
// the model.
TEST_F(MapModelTest, TopAndInsideAFolder) {
    const SpaceNodePtr inner = dir(home + "/proj/inner", {file(home + "/proj/inner/x", 3'000), dir(home + "/proj/inner/empty", {})});
    VolumeScanPtr scan = show({dir(home + "/proj", {inner})}, 3);

    MapSide top = mapSideModel(model, *scan, home);
    // At the top there is nowhere to go back to, so no crumbs are made, not even one for the
    // volume.
    EXPECT_TRUE(top.crumbs.empty());
    EXPECT_TRUE(top.heading.volume);
    EXPECT_EQ(top.heading.figure, formatBytes(vol.free));
    EXPECT_EQ(top.heading.unit, L10n::text("可用"));
    EXPECT_EQ(top.heading.caption, L10n::text("共") + " " + formatBytes(vol.total));
    ASSERT_TRUE(top.lock);
    EXPECT_EQ(top.lock->text, L10n::format(L10n::text("沒權限簡短"), 3LL));
    EXPECT_EQ(top.lock->tooltip, L10n::format(L10n::text("沒權限說明"), 3LL));

    // Entered one level at a time, which is what builds the path that the crumbs are read from.
    model.enter(scan->root->children.front());
    model.enter(inner);
    MapSide in = mapSideModel(model, *scan, home);
    // The scan still has three denied items; the lock line is simply not shown inside a folder.
    EXPECT_FALSE(in.lock);
    EXPECT_FALSE(in.heading.volume);
    EXPECT_FALSE(in.heading.unit);
    EXPECT_EQ(in.heading.figure, formatBytes(inner->size));
    EXPECT_EQ(in.heading.caption, "~/proj/inner");
    ASSERT_EQ(in.crumbs.size(), 3u);
    EXPECT_EQ(in.crumbs[0].text, QString::fromStdString(scan->volumeName));
    // goTo is the depth to return to: 0 for the volume's top, 1 for "proj". The last crumb is the
    // current place, so it has no target.
    EXPECT_EQ(in.crumbs[0].goTo, 0u);
    EXPECT_EQ(in.crumbs[1].text, "proj");
    EXPECT_EQ(in.crumbs[1].goTo, 1u);
    EXPECT_EQ(in.crumbs[2].text, "inner");
    EXPECT_FALSE(in.crumbs[2].goTo);
    // A folder with children ends in " ›"; an empty folder and a file do not.
    ASSERT_EQ(in.rows.size(), 2u);
    EXPECT_EQ(in.rows[0].sizeText, formatBytes(3'000));
    EXPECT_EQ(in.rows[1].sizeText, formatBytes(0));
    // Back in "proj", the row for `inner` has children and gets the arrow that its own two rows
    // lacked.
    model.back();
    EXPECT_EQ(mapSideModel(model, *scan, home).rows[0].sizeText, formatBytes(inner->size) + " ›");

    // A home of /home/ann never shortens /home/anna.
    EXPECT_EQ(mapSideModel(model, *scan, "/home/ann").heading.caption, QString::fromStdString(home + "/proj"));
    // Cutting the last character makes a home that is a text prefix of the path but not a parent
    // folder. A plain starts-with test would wrongly shorten it on whatever machine this runs.
    EXPECT_EQ(mapSideModel(model, *scan, home.substr(0, home.size() - 1)).heading.caption,
              QString::fromStdString(home + "/proj"));

    // Without the volume among the sampled ones, the top shows the root's own figures.
    world.mount({});
    // Returns to the top, the place where the volume's figures would normally be used; without a
    // sampled volume the heading falls back to the root's size.
    model.goTo(0);
    const MapSide unmounted = mapSideModel(model, *scan, home);
    EXPECT_FALSE(unmounted.heading.volume);
    EXPECT_EQ(unmounted.heading.figure, formatBytes(scan->root->size));
}

// The nodes are listed from largest to smallest, with the empty folder last, so the rows can be
// compared by index. Each one reaches its tick slot by a different route.
TEST_F(MapModelTest, TickSlotsSelectionAndTheSelectionBar) {
    const SpaceNodePtr cache = file(home + "/.cache/pkg.tar", 4'000);     // ok
    const SpaceNodePtr mine = file("/data/notes.txt", 3'000);             // maybe, trashable
    const SpaceNodePtr system = file("/usr/bin/tool", 2'500);             // keep
    const SpaceNodePtr runtime = dir("/var/lib/snapd", {file("/var/lib/snapd/r", 2'000)});  // app
    const SpaceNodePtr snapshots = node("", Kind::snapshots, 1'500);      // auto
    const SpaceNodePtr documents = dir(home + "/Documents", {});          // maybe, protected
    VolumeScanPtr scan = show({cache, mine, system, runtime, snapshots, documents});
    // Confirms that the folder has the same verdict as the tickable text file, so its empty slot
    // below comes from being protected and not from its verdict.
    ASSERT_EQ(documents->safety().safety, Safety::maybe);

    model.setChecked({cache});
    // Hovering and ticking are kept on different nodes to show that `selected` follows the hover
    // while the selection bar follows the ticks.
    model.hover(mine);
    const MapSide side = mapSideModel(model, *scan, home);
    const struct {
        SpaceNodePtr node;
        MapTickSlot slot;
        Safety verdict;
    } expected[] = {
        {cache, MapTickSlot::ticked, Safety::ok},      {mine, MapTickSlot::quietBox, Safety::maybe},
        {system, MapTickSlot::icon, Safety::keep},     {runtime, MapTickSlot::icon, Safety::app},
        {snapshots, MapTickSlot::icon, Safety::auto_}, {documents, MapTickSlot::empty, Safety::maybe},
    };
    ASSERT_EQ(side.rows.size(), std::size(expected));
    for (size_t i = 0; i < side.rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(side.rows[i].node, expected[i].node);
        EXPECT_EQ(side.rows[i].slot, expected[i].slot);
        EXPECT_EQ(side.rows[i].verdict, expected[i].verdict);
        EXPECT_EQ(side.rows[i].selected, expected[i].node == mine);
    }
    ASSERT_TRUE(side.selection);
    // Just the ticked cache is counted; the hovered 3,000-byte file adds nothing.
    EXPECT_EQ(side.selection->bytes, 4'000u);
    EXPECT_EQ(side.selection->sizeText, formatBytes(4'000));
    EXPECT_EQ(side.selection->buttonText, L10n::text("移到垃圾桶"));

    // Unticked, the cache shows the hot box and the bar goes.
    mapToggleTick(model, cache);
    // Built again because `side` is a copy from before the toggle. An unticked ok item gets the
    // hot box, where an unticked maybe item had the quiet one.
    const MapSide none = mapSideModel(model, *scan, home);
    EXPECT_EQ(none.rows[0].slot, MapTickSlot::hotBox);
    EXPECT_FALSE(none.selection);
    // What may not be ticked stays unticked.
    for (const SpaceNodePtr& n : {system, runtime, snapshots, documents}) mapToggleTick(model, n);
    // The four toggles must have been ignored one and all: a single node let through would leave
    // the set non-empty.
    EXPECT_TRUE(model.checked().empty());
}

// Plain geometry, so no fixture is needed. The numbers fit a card 260 wide, set 14 left or 18
// right of the pointer, and 18 below or 12 above it. For x = 280 the left edge is 280 - 14 - 260 =
// 6; for x = 270 it would be -4, so the card goes right, to 288. In a 400-wide area the right side
// is held at 400 - 4 - 260 = 136.
TEST(HoverTipOrigin, ThePartsNumbers) {
    const struct {
        qreal W, H;
        QPointF point;
        // The card's height decides between below and above: 418 + 18 + 120 = 556 just meets 560 -
        // 4 and stays below, while 500 + 18 + 120 = 638 does not, so the card moves to 500 - 12 -
        // 120 = 368.
        qreal h;
        QPointF origin;
    } cases[] = {
        {1000, 1000, {280, 100}, 60, {6, 118}},    // left of the pointer
        {1000, 1000, {270, 100}, 60, {288, 118}},  // no room on the left: right of it
        {400, 1000, {200, 100}, 60, {136, 118}},   // kept 4 points from the right edge
        {1000, 560, {600, 500}, 120, {326, 368}},  // above the pointer
        {1000, 100, {600, 50}, 120, {326, 4}},     // never above 4 points from the top
        {1000, 560, {600, 418}, 120, {326, 436}},  // touching the 4-point margin still fits below
    };
    for (const auto& c : cases) EXPECT_EQ(hoverTipOrigin(c.W, c.H, c.point, c.h), c.origin) << c.point.x() << "," << c.point.y();
}

// Covers which single detail line wins: a running blocker for an ok item, then advice or a note,
// or the date. With none of these there is no detail at all.
TEST_F(MapModelTest, NodeTipLines) {
    const SpaceNodePtr lightroom = file("/data/Trip Previews.lrdata", 9'000);  // ok, blocked by Lightroom
    const SpaceNodePtr docker = dir("/var/lib/docker", {});                     // app with a how-to
    const SpaceNodePtr cache = file(home + "/.cache/x", 10);                    // ok with a note
    const SpaceNodePtr system = file("/var/mail/box", 10);                       // keep with a note
    const SpaceNodePtr program = file("/usr/bin/tool", 10);                      // keep, the command to use
    const SpaceNodePtr runtime = dir("/var/lib/snapd", {});                    // app, no how-to
    const SpaceNodePtr dated = file("/data/old.mov", 10);                        // maybe
    // Cut to whole seconds to match the type of the node's date, then moved three days back.
    dated->date = std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) - std::chrono::days(3);
    // Gives the app item a date as well, so that the test can tell the date being chosen over its
    // note.
    runtime->date = dated->date;
    const SpaceNodePtr bare = file("/data/bare.bin", 10);                        // maybe, no date
    const QString app = QStringLiteral("Lightroom Classic");
    const QString dateText = L10n::format(L10n::text("最近修改於"), relativeDateText(*dated->date));
    // The advice before the command; the command on lines of its own.
    const auto lead = [](const SpaceNodePtr& n) { return n->safety().how->chopped(n->safety().command->size()).trimmed(); };
    // The Lightroom file appears twice, with and without a blocker, to show the note returning
    // when the app is closed. The keep item is given a blocker too, which must be ignored since
    // the item isn't ok to delete anyway.
    const struct {
        const char* what;
        SpaceNodePtr node;
        std::optional<QString> blocker;
        std::optional<QString> text;
        Palette::Role color;
        int maxLines;
        std::optional<QString> command = std::nullopt;
    } cases[] = {
        {"blocked ok", lightroom, app, L10n::format(L10n::text("開著不能刪"), app), Palette::hot, 0},
        {"ok not blocked", lightroom, std::nullopt, lightroom->safety().note, Palette::ink2, 3},
        {"blocker of a keep item", system, app, system->safety().note, Palette::ink2, 3},
        {"system place: reason and command", program, std::nullopt, lead(program), Palette::ink2, 0,
         QStringLiteral("sudo apt remove PACKAGE")},
        {"how-to", docker, std::nullopt, lead(docker), Palette::ink2, 0, QStringLiteral("docker system prune")},
        {"ok note", cache, std::nullopt, cache->safety().note, Palette::ink2, 3},
        {"app shows its date, not its note", runtime, std::nullopt, dateText, Palette::ink2, 0},
        {"maybe with a date", dated, std::nullopt, dateText, Palette::ink2, 0},
        {"maybe without a date", bare, std::nullopt, std::nullopt, Palette::ink2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const NodeTipContent content = nodeTipLines(*c.node, c.blocker);
        EXPECT_EQ(content.name, QString::fromUtf8(c.node->name()));
        EXPECT_EQ(content.sizeText, formatBytes(c.node->size));
        EXPECT_EQ(content.verdict, c.node->safety().safety);
        EXPECT_EQ(content.command, c.command);
        // Presence is compared first, so the lines below can read both optionals; the undated item
        // expects no detail and stops at the `continue`.
        ASSERT_EQ(content.detail.has_value(), c.text.has_value());
        if (!c.text) continue;
        // Some expected texts come from the rules themselves. If a note were empty, both sides
        // would match and prove nothing, so emptiness is ruled out here.
        EXPECT_FALSE(c.text->isEmpty());
        EXPECT_EQ(content.detail->text, *c.text);
        EXPECT_EQ(content.detail->color, c.color);
        EXPECT_EQ(content.detail->maxLines, c.maxLines);
    }
}

// A command breaks only between its words, and stays on one line where it fits.
TEST_F(MapModelTest, CommandLinesKeepWordsWhole) {
    const QFont font = Fonts::mono(11);
    // Line widths are measured in the very font under test, so the expected breaks hold whichever
    // font the machine supplies.
    const QFontMetricsF m(font);
    const QString command = QStringLiteral("sudo systemd-tmpfiles --clean");
    // A width exactly equal to the text still counts as fitting.
    EXPECT_EQ(commandLines(command, font, m.horizontalAdvance(command)), QStringList{command});
    EXPECT_EQ(commandLines(command, font, m.horizontalAdvance(QStringLiteral("sudo systemd-tmpfiles")) + 1),
              (QStringList{QStringLiteral("sudo systemd-tmpfiles"), QStringLiteral("--clean")}));
    // Wide enough for the longest word but not for it plus a neighbour, so each word gets its own
    // line. The hyphens inside "systemd-tmpfiles" must not be taken as places to break.
    EXPECT_EQ(commandLines(command, font, m.horizontalAdvance(QStringLiteral("systemd-tmpfiles")) + 1),
              (QStringList{QStringLiteral("sudo"), QStringLiteral("systemd-tmpfiles"), QStringLiteral("--clean")}));
    // Only a word wider than a line is broken inside.
    const QStringList cut = commandLines(QStringLiteral("a systemd-tmpfiles"), font, m.horizontalAdvance(QStringLiteral("systemd")) + 1);
    // Joining the pieces shows that no letter is lost or repeated; the space where the line breaks
    // is dropped.
    EXPECT_EQ(cut.join(QString()), QStringLiteral("asystemd-tmpfiles"));
    // The long word starts on a fresh line and doesn't fill up the space left after "a".
    EXPECT_EQ(cut.front(), QStringLiteral("a"));
    for (const QString& line : cut) EXPECT_LE(m.horizontalAdvance(line), m.horizontalAdvance(QStringLiteral("systemd")) + 1);
    // The card's fixed-width face.
    EXPECT_TRUE(QFontInfo(font).fixedPitch()) << QFontInfo(font).family().toStdString();
}

// The hover card of a system place: the advice says "instead" once, and the
// command comes whole on a line of its own, in the fixed-width face.
TEST_F(MapModelTest, HoverCardShowsTheCommandWhole) {
    Symbols::load();
    const QString command = QStringLiteral("sudo apt remove PACKAGE");
    for (const testsupport::Look look : {testsupport::Look{Palette::Scheme::dark, testsupport::en},
                                         testsupport::Look{Palette::Scheme::dark, testsupport::es},
                                         testsupport::Look{Palette::Scheme::light, testsupport::zh}}) {
        SCOPED_TRACE(look.language);
        // Set before the node, its rules and the tip are made, since each of them may take texts
        // in the current language.
        L10n::language = look.language;
        // The shared rules looked their texts up once: judge by rules made in this language.
        const SpaceNodePtr program = file("/usr/bin/tool", 10);
        program->presetSafety(safetyOfNode(*program, SafetyRules::forLinux(linuxProfile(Paths::home()))));
        NodeTip tip;
        tip.setNode(program, std::nullopt);
        const QList<testsupport::TextBox> texts = testsupport::drawnTexts(tip, look.language);
        int commands = 0;
        QString all;
        for (const testsupport::TextBox& t : texts) {
            // Gathers all drawn text, both to count the word below and to show what was drawn when
            // a check fails.
            all += t.text + QLatin1Char(' ');
            // The whole box must equal the command. If it were wrapped, or run together with the
            // advice, nothing would match and the count would stay 0.
            if (t.text != command) continue;
            ++commands;
            EXPECT_TRUE(QFontInfo(t.font).fixedPitch()) << QFontInfo(t.font).family().toStdString();
        }
        EXPECT_EQ(commands, 1) << all.toStdString();
        EXPECT_LE(all.count(QStringLiteral("nstead"), Qt::CaseInsensitive), 1) << all.toStdString();
        EXPECT_EQ(testsupport::fitFailures("hover card", QString::fromLatin1(testsupport::languageName(look.language)), texts),
                  QStringList());
        // An empty result means that no picture was saved, which also fails the test.
        EXPECT_FALSE(testsupport::savePicture(testsupport::render(tip, look), "spacewindow", "hover-command", look).empty());
    }
}

// An item at the volume's top names its place; one deeper down, or one named by its
// path ("/usr"), does not.
TEST_F(MapModelTest, NodeTipPlaceAtTheTop) {
    // The tree is built bottom up because dir() takes finished children. Whether a place is shown
    // depends on the item's parent, so the root is needed even for the checks on `videos`.
    const SpaceNodePtr clip = file(home + "/Videos/a.mov", 10);
    const SpaceNodePtr videos = dir(home + "/Videos", {clip});
    const SpaceNodePtr usr = dir("/usr", {file("/usr/x", 3)});
    // Makes the name the full path, as for top-level system folders, so a place line would merely
    // repeat it.
    usr->setName("/usr");
    const SpaceNodePtr root = dir("/", {videos, usr});
    EXPECT_EQ(nodeTipLines(*videos, std::nullopt).place, QStringLiteral("~/Videos"));
    EXPECT_FALSE(nodeTipLines(*clip, std::nullopt).place);
    EXPECT_FALSE(nodeTipLines(*usr, std::nullopt).place);
    EXPECT_FALSE(nodeTipLines(*root, std::nullopt).place);
    // The card is as much taller as the line it adds.
    NodeTipContent without = nodeTipLines(*videos, std::nullopt);
    // Same content with just the place removed, so any difference in height comes from that line.
    without.place.reset();
    EXPECT_GT(NodeTip::heightFor(nodeTipLines(*videos, std::nullopt)), NodeTip::heightFor(without));
}

// Shows how the menu grows with the node: entering needs children, opening needs a folder,
// revealing needs a path, and the divider and tick item come together where ticking is allowed.
TEST_F(MapModelTest, NodeMenuItems) {
    const SpaceNodePtr keepFile = file("/usr/bin/tool", 10);
    const SpaceNodePtr emptyDir = dir(home + "/Documents", {});
    const SpaceNodePtr cache = dir(home + "/.cache/app", {file(home + "/.cache/app/x", 5)});
    const SpaceNodePtr mine = file("/data/mine.txt", 10);
    const SpaceNodePtr others = node("", Kind::others, 10);
    VolumeScanPtr scan = show({keepFile, emptyDir, cache, mine, others});
    // Ticked in advance so that the menu offers to untick it, while `mine` offers the opposite.
    model.setChecked({cache});
    using A = NodeMenuItem::Action;
    const struct {
        const char* what;
        SpaceNodePtr node;
        std::vector<std::pair<A, const char*>> items;
    } cases[] = {
        {"keep file", keepFile, {{A::reveal, "在 Finder 顯示"}}},
        {"folder without children", emptyDir, {{A::open, "在 Finder 打開"}, {A::reveal, "在 Finder 顯示"}}},
        {"ticked trashable folder",
         cache,
         {{A::enter, "進入"}, {A::open, "在 Finder 打開"}, {A::reveal, "在 Finder 顯示"}, {A::divider, ""}, {A::tick, "取消勾選"}}},
        {"unticked trashable file", mine, {{A::reveal, "在 Finder 顯示"}, {A::divider, ""}, {A::tick, "勾選要刪"}}},
        {"no path", others, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::vector<NodeMenuItem> items = nodeMenuItems(model, c.node);
        ASSERT_EQ(items.size(), c.items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].action, c.items[i].first);
            // The divider has an empty key, which is compared with an empty title and not looked
            // up as a text.
            EXPECT_EQ(items[i].title, *c.items[i].second ? L10n::text(c.items[i].second) : QString());
        }
    }
    // The tick item acts on the model; entering drills in.
    NodeMenu::run(A::tick, model, mine);
    // The action is a toggle: `mine` joins the cache that was already ticked, and running it on
    // the cache next takes that one out.
    EXPECT_EQ(model.checked(), (std::set<SpaceNodePtr>{cache, mine}));
    NodeMenu::run(A::tick, model, cache);
    EXPECT_EQ(model.checked(), (std::set<SpaceNodePtr>{mine}));
    NodeMenu::run(A::enter, model, cache);
    EXPECT_EQ(model.path(), (std::vector<SpaceNodePtr>{cache}));
    // `mine` was still ticked before entering, so this shows that moving into a folder clears the
    // ticks.
    EXPECT_TRUE(model.checked().empty());
}

}  // namespace

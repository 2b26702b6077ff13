// The duplicates tab over the real duplicate finder and real files under a
// temporary home: its four states, the group cards and the footer, the ticks,
// a move to the Trash through the tab's own controls, and the pictures.
#include "spacewindow/dup_tab.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>

#include "core/formatters.h"
#include "core/l10n.h"
#include "kit/buttons.h"
#include "kit/paint_rules.h"
#include "space/dup_finder.h"
#include "spacewindow/dup_list.h"
#include "spacewindow/home_path.h"
#include "spacewindow/relative_date.h"
#include "spacewindow/space_model.h"
#include "tests/platform/storage/trash_test_support.h"
#include "tests/space/scripted_prompter.h"
#include "tests/spacewindow/space_window_fixture.h"
#include "tests/spacewindow/test_home.h"
#include "tests/spacewindow/view_backdrop.h"
#include "tests/support/view_pictures.h"
#include "tests/support/text_fit.h"

using namespace spacetest;
using Phase = DupTabState::Phase;

namespace {

// Decimal megabytes, matching the texts under test: 100 * MB has to be shown as "100 MB".
constexpr uint64_t MB = 1'000'000;

// One temporary home serves the whole suite, while each test gets its own folder in it that plays
// the selected volume. Files put straight under the home, or moved to its Trash, therefore outlive
// the test that made them and go only with the suite.
class DupTabTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testsupport::guiApp("test_dup_tab");
        testHome = TestHome::make("duptab");
        home = testHome.home;
    }
    static void TearDownTestSuite() { testHome.remove(); }
    // The volume is mounted and selected before the world settles, so a test body starts with a
    // model that already shows `vol`. `other` is mounted beside it for the case of a search that
    // belongs elsewhere.
    void SetUp() override {
        L10n::language = testsupport::en;
        // Static, so the number goes on counting from test to test and no two tests of a run share
        // a folder.
        static int n = 0;
        work = home + "/disk" + std::to_string(++n);
        std::filesystem::create_directories(work);
        vol = volume(work);
        world.mount({vol, other});
        model.select(vol.id);
        world.settle();
    }
    // The language is a global that Pictures changes for each look. It is put back here because
    // TearDown also runs after a failed ASSERT has ended the test body early.
    void TearDown() override { L10n::language = 0; }

    // A file of `size` bytes that holds `mark` at its start and holes after it: identical
    // copies of any length, cheap to make and quick to read.
    BigFile copyOf(const std::string& rel, uint64_t size, const std::string& mark, std::optional<SpaceDate> date = {}) {
        return copyAt(work + "/" + rel, size, mark, date);
    }
    // Two files come out byte for byte equal when both size and mark agree; the same size with
    // another mark gives files that only a comparison of contents can tell apart. The checks are
    // EXPECT rather than ASSERT because an ASSERT cannot be used in a function that returns a
    // value.
    static BigFile copyAt(const std::string& path, uint64_t size, const std::string& mark, std::optional<SpaceDate> date) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_GE(fd, 0) << path;
        EXPECT_EQ(::pwrite(fd, mark.data(), mark.size(), 0), ssize_t(mark.size()));
        // Growing the file this way leaves a tail that reads as zeros without being written.
        // `size` must be at least the length of `mark`, or the mark itself would be cut.
        EXPECT_EQ(::ftruncate(fd, off_t(size)), 0);
        ::close(fd);
        return BigFile::make(std::filesystem::path(path).filename().string(), path, size, date);
    }
    // The volume's result, whose duplicate candidates are `candidates`.
    VolumeScanPtr scanWith(std::vector<BigFile> candidates) {
        // The scan is stored first and given its candidates afterwards, so a test decides exactly
        // which files the finder compares, and in which order it receives them.
        auto scan = world.storeScan(vol, {});
        scan->dupCandidates = std::move(candidates);
        return scan;
    }
    // `start` returns before the search is finished, so tests wait here before they read groups.
    // Callers wrap it in ASSERT_TRUE, since the lines after it index into the results.
    bool searchDone(DupFinder& dups) {
        return testsupport::waitUntil([&] { return dups.done(); });
    }
    // Builds the state directly from finder, model and scan, so the texts and numbers can be
    // checked without a widget.
    DupTabState state(const VolumeScan& scan) { return dupTabState(model.dups(), model, scan, home); }

    // Dates are counted back from now, so the age texts stay the same whatever day the test runs.
    // The clock is finer than a second and is floored to whole seconds.
    static SpaceDate daysAgo(int days) {
        return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now() - std::chrono::hours(24 * days));
    }

    static inline TestHome testHome;
    static inline std::string home;
    std::string work;
    VolumeInfo vol, other = volume("/media/other");
    SpaceWorld world;
    // Declared after `world` because it is built from the world's sampler and store; members are
    // destroyed in reverse order, so it also goes before them.
    SpaceModel model{world.sampler, *world.store};
};

// Whether the button's capsule is filled at `opacity` where the tab shows it, in both schemes.
::testing::AssertionResult drawnAt(DupTab& tab, ChipButton* button, qreal opacity) {
    for (const Palette::Scheme scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        const QImage image = renderOverBackground(tab, {scheme, testsupport::en});
        // Five pixels in from the left edge, at mid height: inside the capsule but clear of its
        // rim and of the label, whose pixels would not have the fill colour.
        const QPoint inFill(button->geometry().left() + 5, button->geometry().center().y());
        const QColor chip = Palette::color(Palette::chip, scheme);
        // The expected colour is worked out the way it is painted: the chip colour at the given
        // opacity, laid over the window background. At 0.5 that is halfway between the two, at 1.0
        // the plain chip colour.
        const QColor fill = testsupport::over(PaintRules::withOpacity(chip, opacity), Palette::color(Palette::bg, scheme));
        if (auto r = testsupport::probe(image, inFill, fill); !r) return r << " in " << testsupport::schemeName(scheme);
    }
    return ::testing::AssertionSuccess();
}

// The edge cases are a file directly in the home ("~/"), a file in the root ("/"), and /home/anna
// against the home /home/ann: the home must match as a whole folder name, not just as the first
// letters of the path.
TEST(LocationTextSlash, ParentFolderWithASlashAndTheHomeShortened) {
    const struct {
        const char* path;
        const char* home;
        const char* location;
    } cases[] = {
        {"/Users/ann/Movies/b.mov", "/Users/ann", "~/Movies/"},
        {"/Volumes/X/a.mov", "/Users/ann", "/Volumes/X/"},
        {"/Users/ann/a.mov", "/Users/ann", "~/"},
        {"/x", "/Users/ann", "/"},
        {"/home/anna/x.mov", "/home/ann", "/home/anna/"},
    };
    for (const auto& c : cases) EXPECT_EQ(locationTextSlash(c.path, c.home), c.location) << c.path;
}

TEST_F(DupTabTest, StateFollowsTheFinder) {
    // Three files share a size and a content, while the 5000 byte file has no partner of its size.
    // It needs no comparing, which is why the running text below counts 3 files and not 4.
    const auto scan = scanWith({copyOf("a.bin", 4000, "same"), copyOf("b.bin", 4000, "same"),
                                copyOf("c.bin", 4000, "same"), copyOf("single.bin", 5000, "alone")});
    // Never searched.
    DupTabState s = state(*scan);
    EXPECT_EQ(s.phase, Phase::start);
    EXPECT_TRUE(s.startEnabled);

    // Running: the compared and the total count, nothing else.
    model.dups().start(*scan);
    // Read straight after `start`, with no waiting in between, so the count is still expected at
    // 0.
    s = state(*scan);
    EXPECT_EQ(s.phase, Phase::searching);
    EXPECT_EQ(s.progress, "Comparing… 0 / 3 files");
    EXPECT_TRUE(s.cards.empty());

    // Done with groups.
    ASSERT_TRUE(searchDone(model.dups()));
    s = state(*scan);
    EXPECT_EQ(s.phase, Phase::results);
    ASSERT_EQ(s.cards.size(), 1u);

    // Done without groups.
    const auto distinct = scanWith({copyOf("d.bin", 4000, "one"), copyOf("e.bin", 4000, "two")});
    // Both files have 4000 bytes but different marks, so equal size alone must not make a group.
    // The new search also replaces the groups found before.
    model.dups().start(*distinct);
    ASSERT_TRUE(searchDone(model.dups()));
    EXPECT_EQ(state(*distinct).phase, Phase::noDuplicates);

    // A finished search of another volume is never listed: the explanation again.
    DupFinder elsewhere;
    auto otherScan = world.makeScan(other, {});
    elsewhere.start(*otherScan);
    ASSERT_TRUE(searchDone(elsewhere));
    // The other volume's search is done and found nothing, so a state that looked only at the
    // finder would say noDuplicates here.
    EXPECT_EQ(dupTabState(elsewhere, model, *scan, home).phase, Phase::start);
}

TEST_F(DupTabTest, ALightResultCannotBeSearched) {
    auto scan = scanWith({copyOf("a.bin", 4000, "same"), copyOf("b.bin", 4000, "same")});
    // The two candidates are a valid pair, so being light is the only reason left for the search
    // to be refused.
    scan->lighten();
    ASSERT_TRUE(scan->light);
    EXPECT_FALSE(state(*scan).startEnabled);

    DupTab tab(model, model.dups(), scan);
    tab.resize(828, 480);
    tab.show();
    EXPECT_FALSE(tab.startButton()->isEnabled());
    EXPECT_TRUE(drawnAt(tab, tab.startButton(), 0.5));
    // A disabled widget takes no click, so the finder must be neither running nor done afterwards.
    QTest::mouseClick(tab.startButton(), Qt::LeftButton);
    EXPECT_FALSE(model.dups().running());
    EXPECT_FALSE(model.dups().done());
}

TEST_F(DupTabTest, CardsFooterAndTicks) {
    const BigFile first = copyOf("Videos/trip.mov", 100 * MB, "trip", daysAgo(400));
    const BigFile second = copyOf("Desktop/trip copy.mov", 100 * MB, "trip", daysAgo(45));
    const BigFile third = copyOf("old/trip.mov", 100 * MB, "trip");  // no date: last, empty age
    const BigFile pairA = copyOf("a/render.mp4", 60 * MB, "render", daysAgo(3));
    const BigFile pairB = copyOf("b/render.mp4", 60 * MB, "render", daysAgo(2));
    // Handed over out of order on purpose: the oldest-first order expected below has to come from
    // the search, not from the input.
    const auto scan = scanWith({third, pairB, second, pairA, first});
    model.dups().start(*scan);
    ASSERT_TRUE(searchDone(model.dups()));

    DupTabState s = state(*scan);
    ASSERT_EQ(s.phase, Phase::results);
    // Extra space leaves out the one kept copy of each group: 2 × 100 MB for the three trips plus
    // 1 × 60 MB for the two renders makes 260 MB.
    EXPECT_EQ(s.header, "2 groups · 260\u00a0MB extra");
    ASSERT_EQ(s.cards.size(), 2u);
    const DupCard& card = s.cards[0];
    EXPECT_EQ(card.title, "trip.mov");
    EXPECT_EQ(card.detail, "100\u00a0MB × 3 copies · 200\u00a0MB extra");
    EXPECT_EQ(s.cards[1].detail, "60\u00a0MB × 2 copies · 60\u00a0MB extra");
    ASSERT_EQ(card.files.size(), 3u);
    // Cuts the home and the slash after it from the folder: home + "/disk3" becomes "~/disk3".
    const std::string rel = "~/" + work.substr(home.size() + 1);
    const struct {
        const BigFile& file;
        QString location, age;
    } rows[] = {
        {first, QString::fromStdString(rel + "/Videos/"), "Oldest copy"},
        // A name other than the header's is shown after the folder.
        {second, QString::fromStdString(rel + "/Desktop/trip copy.mov"), relativeDateText(*second.date)},
        {third, QString::fromStdString(rel + "/old/"), ""},
    };
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(card.files[i].file.path, rows[i].file.path) << i;
        EXPECT_EQ(card.files[i].position, i);
        EXPECT_EQ(card.files[i].location, rows[i].location) << i;
        EXPECT_EQ(card.files[i].age, rows[i].age) << i;
    }
    EXPECT_EQ(s.keepText, "Keep");

    // Nothing ticked: "0 KB" and a disabled, half transparent button.
    EXPECT_EQ(s.footer, "0\u00a0KB selected · moves to Trash, can be restored");
    EXPECT_FALSE(s.moveEnabled);
    DupTab tab(model, model.dups(), scan);
    tab.resize(828, 480);
    tab.show();
    EXPECT_FALSE(tab.moveButton()->isEnabled());
    EXPECT_TRUE(drawnAt(tab, tab.moveButton(), 0.5));

    // A kept copy left ticked from an earlier grouping counts nothing and is drawn without a tick.
    model.setDupChecked({first.path, work + "/gone.mov"});
    // The model still holds both paths; it is the state that counts only extra copies found in the
    // groups. `first` is the kept copy and gone.mov is in no group, so neither adds bytes.
    s = tab.state();
    EXPECT_EQ(s.tickedBytes, 0u);
    EXPECT_FALSE(s.moveEnabled);
    EXPECT_FALSE(s.cards[0].files[0].ticked);
    EXPECT_FALSE(tab.moveButton()->isEnabled());

    // Ticking an extra copy: its size, and the button comes alive.
    toggleDupChecked(false, model, second);
    s = tab.state();
    EXPECT_TRUE(s.cards[0].files[1].ticked);
    EXPECT_EQ(s.tickedBytes, 100 * MB);
    EXPECT_EQ(s.footer, "100\u00a0MB selected · moves to Trash, can be restored");
    // The test changes only the model and never refreshes the tab, so this also checks that the
    // button follows the model.
    EXPECT_TRUE(tab.moveButton()->isEnabled());
    EXPECT_TRUE(drawnAt(tab, tab.moveButton(), 1.0));

    // A row ticked and unticked again leaves the set as it was.
    const std::set<std::string> before = model.dupChecked();
    // The first argument tells whether the row is ticked now: false adds the path, true takes it
    // out again.
    toggleDupChecked(false, model, pairB);
    // 100 MB for the second trip and 60 MB for the second render.
    EXPECT_EQ(tab.state().tickedBytes, 160 * MB);
    toggleDupChecked(true, model, pairB);
    EXPECT_EQ(model.dupChecked(), before);
}

TEST_F(DupTabTest, SearchTickAndMoveThroughTheTab) {
    const std::string content(300'000, 'd');
    std::vector<BigFile> copies;
    for (int i = 0; i < 3; ++i) {
        const std::string path = work + "/copy" + std::to_string(i) + ".mov";
        trashtest::writeFile(path, content);
        // The dates are one second apart, which makes copy0 the oldest and therefore the one that
        // is kept.
        copies.push_back(BigFile::make("copy" + std::to_string(i) + ".mov", path, content.size(), spaceDate(1'000'000 + i)));
    }
    const auto scan = scanWith(copies);
    // A single scripted answer, matching the single question expected below. Answer 0 lets the
    // move go ahead.
    ScriptedPrompter prompter({0});
    DupTab tab(model, model.dups(), scan);
    tab.setPrompter(&prompter);
    tab.resize(828, 480);
    tab.show();

    QTest::mouseClick(tab.startButton(), Qt::LeftButton);
    ASSERT_TRUE(testsupport::waitUntil([&] { return tab.state().phase == Phase::results; }));
    DupList* list = tab.list();
    // The kept copy has no tick box.
    EXPECT_TRUE(list->targetRect(0, 0, DupList::Target::tick).isEmpty());
    // Rows 1 and 2 are the extra copies. The target rectangles are in the list's own coordinates,
    // so the clicks go to the list and not to the tab.
    for (size_t i : {size_t(1), size_t(2)})
        QTest::mouseClick(list, Qt::LeftButton, {}, list->targetRect(0, i, DupList::Target::tick).center().toPoint());
    EXPECT_EQ(model.dupChecked(), (std::set<std::string>{copies[1].path, copies[2].path}));
    EXPECT_EQ(tab.state().tickedBytes, 600'000u);

    QTest::mouseClick(tab.moveButton(), Qt::LeftButton);
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_TRUE(trashtest::exists(copies[0].path));
    EXPECT_FALSE(trashtest::exists(copies[1].path));
    EXPECT_FALSE(trashtest::exists(copies[2].path));
    // The whole content of the Trash is compared, not just the presence of the two names. This
    // works because no other test of the suite moves files there, though they share the home.
    EXPECT_EQ(trashtest::entries(home + "/.local/share/Trash/files"), (std::set<std::string>{"copy1.mov", "copy2.mov"}));
    // Once its extra copies are gone, the group has a single file left and is dropped, and the
    // ticks go with it.
    EXPECT_TRUE(model.dups().groups().empty());
    EXPECT_TRUE(model.dupChecked().empty());
    // The search still counts as done after the move, so the tab reports no duplicates instead of
    // returning to the start page.
    EXPECT_EQ(tab.state().phase, Phase::noDuplicates);
}

TEST_F(DupTabTest, HundredsOfGroupsScrollAndTakeTicksAtTheEnd) {
    std::vector<BigFile> candidates;
    for (int g = 0; g < 300; ++g) {
        // Each pair has a length of its own, from 1000 to 1299 bytes. The letters repeat after 26
        // pairs, but the lengths keep those pairs apart, giving exactly 300 groups.
        const std::string content(1000 + g, char('a' + g % 26));
        for (const char* copy : {"a", "b"}) {
            const std::string path = work + "/g" + std::to_string(g) + copy;
            trashtest::writeFile(path, content);
            candidates.push_back(BigFile::make("g" + std::to_string(g) + copy, path, content.size(), std::nullopt));
        }
    }
    const auto scan = scanWith(candidates);
    model.dups().start(*scan);
    ASSERT_TRUE(searchDone(model.dups()));
    DupTab tab(model, model.dups(), scan);
    tab.resize(828, 480);
    tab.show();
    ASSERT_EQ(tab.state().cards.size(), 300u);

    DupList* list = tab.list();
    // A scroll area's content is a child of its viewport, and the viewport a child of the area,
    // hence two steps up.
    auto* scroll = qobject_cast<QScrollArea*>(list->parentWidget()->parentWidget());
    ASSERT_NE(scroll, nullptr);
    // The content height can be fractional, and rounding it up keeps the last line of pixels from
    // being cut off.
    EXPECT_EQ(list->height(), int(std::ceil(list->contentHeight())));
    EXPECT_EQ(scroll->verticalScrollBar()->maximum(), list->height() - scroll->viewport()->height());

    // The last card, scrolled into view, takes a tick like the first.
    scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
    // Row 1 of the last card, because row 0 is the kept copy and has no tick box.
    const QRectF tick = list->targetRect(299, 1, DupList::Target::tick);
    // The click below is sent to the list whether or not the spot can be seen, so this is what
    // proves that scrolling really reaches the last card.
    ASSERT_TRUE(list->visibleRegion().contains(tick.center().toPoint()));
    QTest::mouseClick(list, Qt::LeftButton, {}, tick.center().toPoint());
    ASSERT_EQ(model.dupChecked().size(), 1u);
    EXPECT_EQ(*model.dupChecked().begin(), tab.state().cards[299].files[1].file.path);
    // The list kept its place: the ticks rebuild the cards, not the scroll view.
    EXPECT_EQ(scroll->verticalScrollBar()->value(), scroll->verticalScrollBar()->maximum());
}

// Two copies in one folder never make two identical rows.
TEST_F(DupTabTest, CopiesInOneFolderAreToldApart) {
    // All four files have the same size, so only their contents split them into two pairs: one
    // with two names in one folder, one with the same name in two folders.
    const auto scan = scanWith({copyOf("g1/a.bin", 60 * MB, "same", daysAgo(9)), copyOf("g1/b.bin", 60 * MB, "same", daysAgo(3)),
                                copyOf("g2/c.bin", 60 * MB, "other", daysAgo(9)), copyOf("g3/c.bin", 60 * MB, "other", daysAgo(3))});
    model.dups().start(*scan);
    ASSERT_TRUE(searchDone(model.dups()));
    const DupTabState s = state(*scan);
    ASSERT_EQ(s.cards.size(), 2u);
    const std::string rel = "~/" + work.substr(home.size() + 1);
    // Grouped by title because both groups have the same size and the same extra space, so the
    // test does not rely on which card comes first.
    std::map<QString, std::vector<QString>> byTitle;
    for (const DupCard& card : s.cards)
        for (const DupFileRow& row : card.files) byTitle[card.title].push_back(row.location);
    using Rows = std::vector<QString>;
    // The older a.bin names the card and shows just its folder. b.bin has another name, so that
    // name follows the folder and the two rows differ.
    EXPECT_EQ(byTitle["a.bin"], (Rows{QString::fromStdString(rel + "/g1/"), QString::fromStdString(rel + "/g1/b.bin")}));
    EXPECT_EQ(byTitle["c.bin"], (Rows{QString::fromStdString(rel + "/g2/"), QString::fromStdString(rel + "/g3/")}));
}

TEST_F(DupTabTest, Pictures) {
    // These files lie directly under the home rather than in the test's disk folder, so the
    // pictures show plain locations such as "~/Videos/". They form three groups, of three, two and
    // two copies.
    const auto scan = scanWith({
        copyAt(home + "/Videos/婚禮精華.mov", 84 * MB, "wedding", daysAgo(520)),
        copyAt(home + "/Desktop/舊硬碟備份/婚禮精華.mov", 84 * MB, "wedding", daysAgo(200)),
        copyAt(home + "/Downloads/婚禮精華 (1).mov", 84 * MB, "wedding", daysAgo(12)),
        copyAt(home + "/Downloads/debian-12.5.0-amd64-netinst.iso", 66 * MB, "iso", daysAgo(90)),
        copyAt(home + "/Documents/iso/debian-12.5.0-amd64-netinst.iso", 66 * MB, "iso", daysAgo(30)),
        copyAt(home + "/Videos/Exports/Final_Render_v3.mp4", 52 * MB, "render", daysAgo(5)),
        copyAt(home + "/Videos/Exports/Final_Render_v3 (copy).mp4", 52 * MB, "render", {}),
    });
    struct Shot {
        const char* view;
        std::function<void()> prepare;
    };
    // Each entry brings the finder into the phase to be pictured. The running one starts a search
    // without waiting for it, while the two after it wait until theirs is done.
    const Shot shots[] = {
        {"duptab-start", [&] { model.dups().reset(); }},
        {"duptab-running", [&] { model.dups().start(*scan); }},
        {"duptab-groups",
         [&] {
             model.dups().start(*scan);
             // A failed ASSERT leaves only this lambda, which is enough to keep the next line from
             // indexing groups that do not exist; the loop over the shots goes on.
             ASSERT_TRUE(searchDone(model.dups()));
             // Needs three files in the first group, which holds as long as the largest group, the
             // 84 MB one, is listed first.
             model.setDupChecked({model.dups().groups()[0].files[2].path});
         }},
        {"duptab-none",
         [&] {
             // One candidate alone can have no duplicate, so the search ends without groups. The
             // scan is of the same volume as `scan`, which the tabs below still receive.
             const auto none = scanWith({copyOf("lonely.mov", 60 * MB, "alone")});
             model.dups().start(*none);
             ASSERT_TRUE(searchDone(model.dups()));
         }},
    };
    for (const Shot& shot : shots) {
        SCOPED_TRACE(shot.view);
        shot.prepare();
        for (const testsupport::Look look : testsupport::allLooks) {
            // Set before the tab is built, so that its texts are made in this language; each look
            // gets a fresh tab.
            L10n::language = look.language;
            DupTab tab(model, model.dups(), scan);
            tab.resize(828, 420);
            EXPECT_FALSE(
                testsupport::savePicture(renderOverBackground(tab, look, 2), "spacewindow", shot.view, look).empty());
            EXPECT_TRUE(testsupport::textsFit(tab, shot.view, look.language));
        }
        // Clears the finder so that no search or result is carried over into the next shot.
        model.dups().reset();
    }
}

}  // namespace

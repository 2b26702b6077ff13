// The largest-files tab: the location column, the rows it lists, a double click
// asking a stand-in file manager on the test's private session bus, the
// tooltips, and the pictures.
#include "spacewindow/top_tab.h"

#include <gtest/gtest.h>

#include <QHelpEvent>
#include <QScrollArea>
#include <QTest>
#include <QToolTip>

#include <cstdlib>

#include "core/formatters.h"
#include "core/l10n.h"
#include "platform/desktop/workspace.h"
#include "tests/platform/desktop/fake_file_manager.h"
#include "space/safety_rules.h"
#include "spacewindow/home_path.h"
#include "spacewindow/safe_tag.h"
#include "tests/spacewindow/test_home.h"
#include "tests/spacewindow/view_backdrop.h"
#include "tests/support/view_pictures.h"
#include "tests/support/text_fit.h"

namespace {

using testsupport::Look;

// Feeds hand-made scans to the largest-files tab and checks its row data, its painting and its
// mouse and hover behaviour. The suite makes the temporary home once, and the file lists are built
// under it, so they can be made only after the suite's setup. The row data come from topRows,
// which the tests also hold against the shared safety rules. The widget tests find places by
// rowRect and topColumns, then send events to the list inside the tab.
class TopTabTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        testHome = spacetest::TestHome::make("toptab");
        home = testHome.home;
        testsupport::guiApp("test_top_tab");
    }
    static void TearDownTestSuite() { testHome.remove(); }
    // The language is one global for the whole process, so it goes back to 0 here, which also
    // covers a test that an ASSERT ended early.
    void TearDown() override { L10n::language = 0; }

    // The root is an empty folder, because these tests give the tab only `top`. The list is passed
    // on in the order given and nothing here sorts it.
    static VolumeScanPtr scanOf(std::vector<BigFile> top) {
        auto scan = VolumeScan::make("/", "Debian", SpaceNode::make("/", "/", SpaceNode::Kind::dir, 0, 0));
        scan->top = std::move(top);
        return scan;
    }
    // Big files as a scan lists them, largest first: a video, a swap file, a download, a cache,
    // a sandboxed app's data, a card's clip, a system library.
    static std::vector<BigFile> variety() {
        // Tests pick these by index: 3 is the cache, 4 the sandboxed app, 6 the system library. A
        // new or moved entry means changing `expected` and those indexes too.
        return {
            BigFile::make("家庭旅行 2024.mov", home + "/Videos/家庭旅行 2024.mov", 8'400'000'000, spaceDate(1'700'000'000)),
            BigFile::make("swapfile", "/swapfile", 4'000'000'000, std::nullopt),
            BigFile::make("debian-12.5.0-amd64-DVD-1.iso", home + "/Downloads/debian-12.5.0-amd64-DVD-1.iso", 3'900'000'000,
                          std::nullopt),
            BigFile::make("index.pack", home + "/.cache/JetBrains/IdeaIC2024.1/index.pack", 2'100'000'000, std::nullopt),
            BigFile::make("game.pak", home + "/.var/app/com.valvesoftware.Steam/data/game.pak", 1'600'000'000, std::nullopt),
            BigFile::make("MVI_0042.MP4", "/media/ann/CARD/DCIM/100CANON/MVI_0042.MP4", 950'000'000, std::nullopt),
            BigFile::make("libLLVM-15.so.1", "/usr/lib/x86_64-linux-gnu/libLLVM-15.so.1", 120'000'000, std::nullopt),
        };
    }

    static inline spacetest::TestHome testHome;
    static inline std::string home;
};

TEST(LocationText, ParentFolderWithTheHomeShortened) {
    const struct {
        const char* path;
        const char* home;
        const char* location;
    } cases[] = {
        {"/Users/ann/Movies/a.mov", "/Users/ann", "~/Movies"},
        {"/Volumes/Card/DCIM/1.mp4", "/Users/ann", "/Volumes/Card/DCIM"},
        {"/Users/ann/a.mov", "/Users/ann", "~"},
        {"/x", "/Users/ann", "/"},
        {"/home/anna/x", "/home/ann", "/home/anna"},
        {"/home/ann/Videos/\xff.mov", "/home/ann", "~/Videos"},
    };
    // A home counts only as a whole folder name: /home/anna begins with the letters of /home/ann
    // but is not shortened. A file straight in the home gives a bare ~, and one in the root gives
    // /. The name with a byte that is not UTF-8 must not spoil its parent's text.
    for (const auto& c : cases) EXPECT_EQ(locationText(c.path, c.home), c.location) << c.path;
}

TEST_F(TopTabTest, RowsAreTheFirstFiftyInTheScansOrderWithTheirVerdicts) {
    // Sixty files, from 600 MB down to 541 MB, so ten must be cut off. Row 3 has 600 - 3 = 597 MB,
    // which is the size looked for below.
    std::vector<BigFile> top;
    for (int i = 0; i < 60; ++i) {
        const std::string name = "clip" + std::to_string(i) + ".mov";
        top.push_back(BigFile::make(name, home + "/Videos/" + name, uint64_t(600 - i) * 1'000'000, std::nullopt));
    }
    const auto rows = topRows(*scanOf(top), home);
    ASSERT_EQ(rows.size(), 50u);
    for (size_t i = 0; i < rows.size(); ++i) EXPECT_EQ(rows[i].file.id, top[i].id) << i;
    EXPECT_EQ(rows[3].name, "clip3.mov");
    EXPECT_EQ(rows[3].size, formatBytes(597'000'000));
    EXPECT_EQ(rows[3].location, "~/Videos");

    // Each verdict is the shared rules' for the file's path and name.
    const auto varied = topRows(*scanOf(variety()), home);
    ASSERT_EQ(varied.size(), variety().size());
    // The fixed verdicts are needed as well: comparing only with the shared rules would still pass
    // if those rules themselves changed their answer.
    const Safety expected[] = {Safety::maybe, Safety::maybe, Safety::maybe, Safety::ok, Safety::app, Safety::maybe, Safety::keep};
    for (size_t i = 0; i < varied.size(); ++i) {
        const BigFile& f = varied[i].file;
        const SafetyInfo info = SafetyRules::shared().info(f.path, f.name);
        EXPECT_EQ(varied[i].verdict.safety, info.safety) << f.path;
        EXPECT_EQ(varied[i].verdict.note, info.note) << f.path;
        EXPECT_EQ(varied[i].verdict.safety, expected[i]) << f.path;
    }
}

TEST_F(TopTabTest, AnEmptyScanShowsTheHeaderOverAnEmptyList) {
    TopTab tab(scanOf({}));
    tab.resize(828, 300);
    EXPECT_TRUE(tab.rows().empty());
    const QImage image = testsupport::render(tab, {Palette::Scheme::light, testsupport::en});
    // Counts pixels with any paint in the lines from `top` up to but not including `bottom`.
    // Unpainted ones keep an alpha of 0, so a count of 0 below the header means no row and no
    // message was drawn.
    const auto inked = [&](int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) > 0;
        return n;
    };
    const int header = int(TopTab::headerHeight());
    EXPECT_GT(inked(0, header), 0);
    EXPECT_EQ(inked(header, image.height()), 0);
}

TEST_F(TopTabTest, DoubleClickRevealsOnceSingleClickNever) {
    // The reveal goes over the session bus, so without a bus address the test stops here instead
    // of waiting for lines that cannot come.
    ASSERT_NE(std::getenv("DBUS_SESSION_BUS_ADDRESS"), nullptr) << "runs under dbus-run-session";
    testsupport::FakeFileManager manager;
    ASSERT_TRUE(manager.ready());
    const auto shown = [](const BigFile& f) { return QByteArray::fromStdString("ShowItems\t" + Workspace::fileURI(f.path)); };

    const auto files = variety();
    TopTab tab(scanOf(files));
    tab.resize(828, 480);
    tab.show();
    QWidget* list = tab.list();
    const auto at = [&](size_t row) { return tab.rowRect(row).center(); };

    // Each reveal is followed by another of a different row, so a stray one shows up in order.
    QTest::mouseClick(list, Qt::LeftButton, {}, at(0));
    QTest::mouseDClick(list, Qt::LeftButton, {}, at(1));
    EXPECT_EQ(manager.nextLine(), shown(files[1]));
    QTest::mouseDClick(list, Qt::LeftButton, {}, at(0));
    QTest::mouseClick(list, Qt::LeftButton, {}, at(2));
    QTest::mouseDClick(list, Qt::LeftButton, {}, at(4));
    // Had the click on row 2 revealed its file, that line would come second, before row 4's. Had
    // the double click on row 0 revealed twice, row 0 would be there again.
    EXPECT_EQ(manager.nextLine(), shown(files[0]));
    EXPECT_EQ(manager.nextLine(), shown(files[4]));
}

// The row's explanation: the note, or for a system place its note with the command to use instead.
QString explanation(const SafetyInfo& info) {
    // An empty note has to be ruled out first, since every text starts with an empty one and the
    // command would then be returned alone.
    return info.how && !info.note.isEmpty() && info.how->startsWith(info.note) ? *info.how : info.note;
}

TEST_F(TopTabTest, TooltipIsTheVerdictsNoteAndTheSymbolsWordsOverTheSymbol) {
    L10n::language = testsupport::en;
    const auto files = variety();
    TopTab tab(scanOf(files));
    tab.resize(828, 480);
    tab.show();
    QWidget* list = tab.list();
    const auto tipAt = [&](QPoint pos) {
        // The old tip goes first, so that the text read afterwards can only come from this event.
        // sendEvent returns once the list has handled it, so no waiting is needed.
        QToolTip::hideText();
        QHelpEvent help(QEvent::ToolTip, pos, list->mapToGlobal(pos));
        QApplication::sendEvent(list, &help);
        // A tip that is not shown leaves the event ignored.
        return help.isAccepted() ? QToolTip::text() : QString();
    };
    // Row 3 has the verdict ok and row 6 keep, so both a cache's note and a system place's
    // explanation are covered.
    for (size_t i : {size_t(3), size_t(6)}) {
        const QRect row = tab.rowRect(i);
        const SafetyInfo info = SafetyRules::shared().info(files[i].path, files[i].name);
        ASSERT_FALSE(info.note.isEmpty());
        EXPECT_EQ(tipAt(QPoint(row.left() + 20, row.center().y())), explanation(info)) << files[i].path;
        // The symbol's place comes from the column layout for this row's size, so the test follows
        // when the columns move. The other position, 20 pixels in from the left, is over the row's
        // text.
        const int iconX = int(topColumns(row.width(), row.height()).icon.center().x());
        EXPECT_EQ(tipAt(QPoint(iconX, row.center().y())), safetyLabel(info.safety)) << files[i].path;
    }
    // The notes follow the language.
    L10n::language = testsupport::zh;
    const QRect row = tab.rowRect(3);
    EXPECT_EQ(tipAt(QPoint(row.left() + 20, row.center().y())), explanation(SafetyRules::shared().info(files[3].path, files[3].name)));
    // The index one past the last file gives the place where the next row would be. It lies in the
    // list but has no file, so no tip may show.
    EXPECT_TRUE(tipAt(QPoint(row.left() + 20, tab.rowRect(files.size()).center().y())).isEmpty());
}

TEST_F(TopTabTest, Pictures) {
    for (const Look look : testsupport::allLooks) {
        L10n::language = look.language;
        // A new tab is made for each look, after the language is set, so no text from the look
        // before can stay in it.
        TopTab tab(scanOf(variety()));
        tab.resize(828, 330);
        EXPECT_FALSE(
            testsupport::savePicture(spacetest::renderOverBackground(tab, look, 2), "spacewindow", "toptab", look).empty());
        EXPECT_TRUE(testsupport::textsFit(tab, "toptab", look.language));
    }
}

}  // namespace

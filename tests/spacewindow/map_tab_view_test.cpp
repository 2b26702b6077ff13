// The map tab as a widget, offscreen: clicks on rows, crumbs and buttons, the
// ticks and the move to the Trash, the hover card and the right-click handler,
// the panel's width and the selected row's fill, and the pictures.
#include "spacewindow/map_tab.h"

#include "core/formatters.h"
#include "core/l10n.h"
#include "kit/paint_rules.h"
#include "platform/runtime/paths.h"
#include "spacewindow/hover_tip.h"
#include "spacewindow/map_row_list.h"
#include "spacewindow/map_side_panel.h"
#include "spacewindow/right_click.h"
#include "spacewindow/space_model.h"
#include "spacewindow/symbol_chip_button.h"
#include "spacewindow/treemap_view.h"
#include "space_window_fixture.h"
#include "tests/space/scripted_prompter.h"
#include "tests/spacewindow/view_backdrop.h"
#include "tests/support/view_pictures.h"

#include <gtest/gtest.h>

#include <QScrollArea>
#include <QTest>

using namespace spacetest;
using testsupport::Look;
using Kind = SpaceNode::Kind;

namespace {

// A home folder's worth of items, with names in Chinese and English.
struct Tree {
    std::string home = Paths::home();
    SpaceNodePtr movies = dir(home + "/Videos", {file(home + "/Videos/京都 2024 夏天.mov", 41'000'000'000),
                                                 file(home + "/Videos/Osaka night walk.mp4", 23'000'000'000),
                                                 file(home + "/Videos/家族旅行-北海道.mov", 12'500'000'000),
                                                 file(home + "/Videos/clip-0412.mov", 4'200'000'000),
                                                 file(home + "/Videos/screen recording.mkv", 1'800'000'000),
                                                 file(home + "/Videos/預告片.mp4", 640'000'000)});
    SpaceNodePtr cache = dir(home + "/.cache", {file(home + "/.cache/thumbnails.db", 14'000'000'000)});
    SpaceNodePtr flatpak = dir("/var/lib/flatpak", {file("/var/lib/flatpak/runtime.img", 9'800'000'000)});
    SpaceNodePtr usr = dir("/usr", {file("/usr/lib/libbig.so", 7'600'000'000)});
    SpaceNodePtr documents = dir(home + "/Documents", {file(home + "/Documents/報告.pdf", 3'100'000'000)});
    SpaceNodePtr thumbnails = dir(home + "/.thumbnails", {file(home + "/.thumbnails/large.db", 1'200'000'000)});
    SpaceNodePtr notes = file(home + "/notes.txt", 240'000'000);
    SpaceNodePtr system = node("", Kind::system, 18'000'000'000);

    Tree() { system->setName(L10n::text("系統與其他").toStdString()); }
    std::vector<SpaceNodePtr> top() const { return {movies, system, cache, flatpak, usr, documents, thumbnails, notes}; }
};

class MapTabTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::guiApp("test_map_tab"); }
    void SetUp() override {
        L10n::language = testsupport::zh;
        for (auto& n : tree.movies->children) n->date = spaceDate(1'700'000'000);
        world.mount({vol});
        scan = world.storeScan(vol, tree.top());
        scan->deniedCount = 7;
        model.select(vol.id);
        world.settle();
        // Names sorted as a scan leaves them: largest first.
        scan->root->sortChildren();
        tab = std::make_unique<MapTab>(model, scan);
        tab->setPrompter(&prompter);
        tab->resize(1040, 560);
    }
    void TearDown() override { L10n::language = testsupport::zh; }

    void showTab() {
        tab->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tab.get()));
        // A move to where the pointer already is would be dropped: start from a corner.
        QTest::mouseMove(tab.get(), QPoint(1, 1));
    }
    MapSidePanel& panel() { return *tab->sidePanel(); }
    MapRowList& list() { return *panel().list(); }
    // The centre of the row showing `n` (in the list's coordinates).
    QPoint rowCentre(const SpaceNodePtr& n) {
        const auto& rows = tab->side().rows;
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].node == n) return list().rowRect(int(i)).center().toPoint();
        ADD_FAILURE() << "no row for " << n->name();
        return {};
    }
    QPoint tickCentre(const SpaceNodePtr& n) {
        const QPoint row = rowCentre(n);
        return list().tickRect(*list().rowAt(row)).center().toPoint();
    }
    // The centre of the treemap cell of `n`.
    QPoint cellCentre(const SpaceNodePtr& n) {
        for (const auto& b : tab->treemap()->boxes())
            if (b.node == n) return b.rect.center().toPoint();
        ADD_FAILURE() << "no cell for " << n->name();
        return {};
    }
    void click(QWidget* w, QPoint at, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
        QTest::mouseClick(w, b, m, at);
    }

    Tree tree;
    VolumeInfo vol = volume("/data", 494'000'000'000, 171'000'000'000);
    SpaceWorld world;
    SpaceModel model{world.sampler, *world.store};
    VolumeScanPtr scan;
    ScriptedPrompter prompter{{}};
    std::unique_ptr<MapTab> tab;
};

TEST_F(MapTabTest, RowClicksDrillInOrSelect) {
    showTab();
    model.setChecked({tree.notes});
    // A file row selects without drilling.
    click(&list(), rowCentre(tree.notes));
    EXPECT_TRUE(model.path().empty());
    EXPECT_EQ(model.selectedID(), tree.notes);
    EXPECT_EQ(model.hoverModel().node(), tree.notes);
    EXPECT_EQ(model.checked().size(), 1u);
    // A folder row with children drills in and drops the ticks, hover and selection.
    click(&list(), rowCentre(tree.movies));
    EXPECT_EQ(model.path(), std::vector<SpaceNodePtr>{tree.movies});
    EXPECT_TRUE(model.checked().empty());
    EXPECT_EQ(model.selectedID(), nullptr);
    EXPECT_EQ(model.hoverModel().node(), nullptr);
    EXPECT_EQ(tab->side().rows.size(), tree.movies->children.size());
    EXPECT_EQ(tab->treemap()->nodes(), tree.movies->children);
}

TEST_F(MapTabTest, BreadcrumbAndBackButtonClimb) {
    const SpaceNodePtr inner = dir(tree.home + "/Videos/raw", {file(tree.home + "/Videos/raw/a.braw", 900'000'000)});
    tree.movies->addChild(inner);
    showTab();
    EXPECT_FALSE(panel().breadcrumb()->isVisible());
    model.enter(tree.movies);
    model.enter(inner);
    ASSERT_TRUE(panel().breadcrumb()->isVisible());
    std::vector<QRectF> crumbs = panel().breadcrumb()->crumbRects();
    ASSERT_EQ(crumbs.size(), 3u);
    // The last crumb is plain text.
    click(panel().breadcrumb(), crumbs[2].center().toPoint());
    EXPECT_EQ(model.path().size(), 2u);
    click(panel().breadcrumb(), crumbs[1].center().toPoint());
    EXPECT_EQ(model.path(), std::vector<SpaceNodePtr>{tree.movies});
    model.enter(inner);
    click(panel().breadcrumb()->backButton(), panel().breadcrumb()->backButton()->rect().center());
    EXPECT_EQ(model.path(), std::vector<SpaceNodePtr>{tree.movies});
    click(panel().breadcrumb(), panel().breadcrumb()->crumbRects()[0].center().toPoint());
    EXPECT_TRUE(model.path().empty());
    EXPECT_FALSE(panel().breadcrumb()->isVisible());
}

TEST_F(MapTabTest, TickingShowsTheBarWhoseButtonMovesToTheTrash) {
    showTab();
    EXPECT_FALSE(panel().selection()->isVisible());
    // The user's own file may be ticked: a quiet tick box.
    click(&list(), tickCentre(tree.notes));
    EXPECT_EQ(model.checked(), std::set<SpaceNodePtr>{tree.notes});
    ASSERT_TRUE(panel().selection()->isVisible());
    EXPECT_EQ(tab->side().selection->sizeText, formatBytes(tree.notes->size));
    // A row that cannot be ticked shows its icon; a click there only selects.
    click(&list(), tickCentre(tree.system));
    EXPECT_EQ(model.checked(), std::set<SpaceNodePtr>{tree.notes});
    EXPECT_EQ(model.selectedID(), tree.system);

    // The button runs the map tab's move to the Trash: a maybe item asks first; cancelled, nothing changes.
    SymbolChipButton* trash = panel().selection()->trashButton();
    EXPECT_EQ(trash->label(), L10n::text("移到垃圾桶"));
    click(trash, trash->rect().center());
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].buttons.back(), L10n::text("我確定不要了"));
    EXPECT_EQ(model.checked(), std::set<SpaceNodePtr>{tree.notes});

    click(&list(), tickCentre(tree.notes));
    EXPECT_TRUE(model.checked().empty());
    EXPECT_FALSE(panel().selection()->isVisible());
}

TEST_F(MapTabTest, RightClickHidesTheCardUntilThePointerMovesOn) {
    showTab();
    RightClickMonitor monitor(tab.get(), model.hoverModel());
    TreemapView* map = tab->treemap();
    HoverModel& hover = model.hoverModel();
    const QPoint inNotes = cellCentre(tree.notes), inUsr = cellCentre(tree.usr);

    QTest::mouseMove(map, inUsr);
    ASSERT_EQ(hover.node(), tree.usr);
    EXPECT_TRUE(tab->hoverTip()->showsCard());
    EXPECT_TRUE(tab->hoverTip()->card()->isVisible());

    QTest::mousePress(map, Qt::RightButton, {}, inUsr);
    QTest::mouseRelease(map, Qt::RightButton, {}, inUsr);
    EXPECT_TRUE(hover.tipHidden());
    EXPECT_EQ(hover.hiddenAt, QPointF(inUsr));
    EXPECT_FALSE(tab->hoverTip()->card()->isVisible());
    QTest::mouseMove(map, inUsr + QPoint(2, 1));
    EXPECT_TRUE(hover.tipHidden());
    QTest::mouseMove(map, inUsr + QPoint(3, 2));
    EXPECT_FALSE(hover.tipHidden());
    EXPECT_TRUE(tab->hoverTip()->card()->isVisible());

    // Another cell brings it back at once.
    QTest::mousePress(map, Qt::RightButton, {}, inUsr);
    QTest::mouseRelease(map, Qt::RightButton, {}, inUsr);
    ASSERT_TRUE(hover.tipHidden());
    QTest::mouseMove(map, inNotes);
    EXPECT_FALSE(hover.tipHidden());
    EXPECT_EQ(hover.node(), tree.notes);

    // Control with the left button hides it too; a plain left click does not.
    click(map, inNotes, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(hover.tipHidden());
    QTest::mouseMove(map, inUsr);
    QTest::mouseMove(map, inNotes);
    ASSERT_FALSE(hover.tipHidden());
    click(map, inNotes);
    EXPECT_FALSE(hover.tipHidden());
    EXPECT_EQ(model.selectedID(), tree.notes);

    // A press in the side panel belongs to the same window.
    QTest::mousePress(&list(), Qt::RightButton, {}, rowCentre(tree.notes));
    QTest::mouseRelease(&list(), Qt::RightButton, {}, rowCentre(tree.notes));
    EXPECT_TRUE(hover.tipHidden());
}

TEST_F(MapTabTest, TheFreeCellShowsNeitherCardNorOutline) {
    showTab();
    TreemapView* map = tab->treemap();
    const SpaceNodePtr free = tab->treemap()->nodes().back();
    ASSERT_EQ(free->kind, Kind::free);
    QTest::mouseMove(map, cellCentre(tree.usr));
    ASSERT_TRUE(tab->hoverTip()->showsCard());
    QTest::mouseMove(map, cellCentre(free));
    EXPECT_EQ(model.hoverModel().node(), nullptr);
    EXPECT_FALSE(tab->hoverTip()->showsCard());
    EXPECT_FALSE(tab->hoverTip()->card()->isVisible());
    const QImage image = renderOverBackground(*tab, {Palette::Scheme::dark, testsupport::en});
    const QPointF origin = map->mapTo(tab.get(), QPointF(0, 0));
    for (const auto& b : map->boxes()) {
        // No cell carries the 3-point outline: its inset edge keeps the cell's own fill.
        const QRectF inset = b.rect.adjusted(3, 3, -3, -3).translated(origin);
        const bool ranked = b.node->kind == Kind::file || b.node->kind == Kind::dir;
        if (inset.width() < 40 || inset.height() < 40 || !ranked) continue;
        const QPoint edge(int(inset.left()) + 1, int(inset.center().y()));
        EXPECT_TRUE(testsupport::probe(image, edge, Treemap::palette(std::min(b.rank, 4), Palette::Scheme::dark)));
    }
    // Clicking it selects it, without a card.
    click(map, cellCentre(free));
    EXPECT_EQ(model.selectedID(), free);
    EXPECT_FALSE(tab->hoverTip()->showsCard());
}

TEST_F(MapTabTest, ProbesPanelWidthAndSelectedRow) {
    for (const Palette::Scheme scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        SCOPED_TRACE(testsupport::schemeName(scheme));
        model.hover(tree.notes);
        const QImage image = renderOverBackground(*tab, {scheme, testsupport::en});
        EXPECT_EQ(panel().width(), MapTab::sideWidth);
        EXPECT_EQ(panel().x(), 0);
        EXPECT_EQ(tab->treemap()->mapTo(tab.get(), QPoint(0, 0)).x(), MapTab::sideWidth + MapTab::spacing);
        const QColor bg = Palette::color(Palette::bg, scheme);
        const QColor selected = testsupport::over(PaintRules::withOpacity(Palette::color(Palette::hot, scheme), 0.1), bg);
        // Between the name and the size, in the middle of the row's height.
        const QPoint row = list().mapTo(tab.get(), rowCentre(tree.notes));
        EXPECT_TRUE(testsupport::probe(image, QPoint(200, row.y()), selected));
        const QPoint other = list().mapTo(tab.get(), rowCentre(tree.usr));
        EXPECT_TRUE(testsupport::probe(image, QPoint(200, other.y()), bg));
    }
}

// The card asks for the running applications only when the hovered node changes,
// and only for an item whose blocker could matter; a move only places it.
TEST_F(MapTabTest, HoverCardContentFollowsTheNodeAndItsPlaceThePointer) {
    HoverModel hover;
    HoverTip tip(hover, MapTab::initialTipHeight);
    tip.resize(700, 500);
    int asked = 0;
    tip.setRunningApps([&] {
        ++asked;
        return std::vector<std::string>{"org.example.Other", "com.adobe.LightroomClassic"};
    });
    const SpaceNodePtr previews = file("/data/Trip Previews.lrdata", 9'000);
    hover.setNode(previews);
    ASSERT_EQ(asked, 1);
    ASSERT_TRUE(tip.card()->content().detail);
    EXPECT_EQ(tip.card()->content().detail->text, L10n::format(L10n::text("開著不能刪"), QStringLiteral("Lightroom Classic")));
    EXPECT_EQ(tip.tipHeight(), tip.card()->height());
    for (int i = 0; i < 40; ++i) {
        const QPointF at(100 + 15 * i, 60 + 10 * i);
        hover.move(at);
        EXPECT_EQ(QPointF(tip.card()->pos()), hoverTipOrigin(700, 500, at, tip.card()->height())) << i;
    }
    EXPECT_EQ(asked, 1);
    hover.setNode(tree.notes);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(tip.card()->content().name, "notes.txt");
    hover.setNode(previews);
    EXPECT_EQ(asked, 2);
    hover.setNode(nullptr);
    EXPECT_FALSE(tip.card()->isVisibleTo(&tip));
}

TEST_F(MapTabTest, Pictures) {
    showTab();
    const SpaceNodePtr clip = tree.movies->children[1];
    for (const Look look : testsupport::allLooks) {
        L10n::language = look.language;
        model.goTo(0);
        EXPECT_FALSE(testsupport::savePicture(renderOverBackground(*tab, look, 2), "spacewindow", "maptab-top", look).empty());

        model.enter(tree.movies);
        model.hoverModel().setNode(clip);
        model.hoverModel().move(cellCentre(clip));
        model.hover(clip);
        EXPECT_FALSE(testsupport::savePicture(renderOverBackground(*tab, look, 2), "spacewindow", "maptab-hover", look).empty());

        model.goTo(0);
        model.setChecked({tree.notes});
        model.hover(tree.movies);
        model.hoverModel().setNode(nullptr);
        EXPECT_FALSE(testsupport::savePicture(renderOverBackground(*tab, look, 2), "spacewindow", "maptab-ticked", look).empty());
    }
}

}  // namespace

// The map tab as a widget, offscreen: clicks on rows, crumbs and buttons, the
// ticks and the move to the Trash, the hover card and the right-click handler,
// the panel's width and the selected row's fill, and the pictures.
#include "spacewindow/map_tab.h"

#include "core/formatters.h"
#include "core/l10n.h"
#include "kit/paint_rules.h"
#include "platform/runtime/paths.h"
#include "spacewindow/hover_tip.h"
#include "spacewindow/node_tip.h"
#include "space/path_profile.h"
#include "space/safety_rules.h"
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
#include "tests/support/text_fit.h"

#include <gtest/gtest.h>
#include <QRegion>
#include <QPaintEvent>

#include <atomic>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QThread>
#include <QTimer>
#include <QWindow>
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
    SpaceNodePtr flatpak = dir("/var/lib/snapd", {file("/var/lib/snapd/runtime.img", 9'800'000'000)});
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
    // Runs the side panel's queued refresh, then the layouts it asks for (each nested one asks its parent's again).
    static void runQueued() {
        QCoreApplication::sendPostedEvents();
        for (int i = 0; i < 4; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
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
        runQueued();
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

// One step sends several of the model's changes; the side panel is made once for them.
TEST_F(MapTabTest, ANavigationBuildsTheSidePanelOnce) {
    showTab();
    runQueued();
    const auto step = [&](const char* name, const std::function<void()>& action) {
        SCOPED_TRACE(name);
        const int before = tab->sideBuilds();
        action();
        runQueued();
        EXPECT_EQ(tab->sideBuilds(), before + 1);
    };
    step("enter", [&] { model.enter(tree.movies); });
    step("back", [&] { model.back(); });
    step("tick", [&] { model.setChecked({tree.notes}); });
    step("new result", [&] { tab->setScan(scan); });
    EXPECT_TRUE(panel().selection()->isVisible());
}

TEST_F(MapTabTest, BreadcrumbAndBackButtonClimb) {
    const SpaceNodePtr inner = dir(tree.home + "/Videos/raw", {file(tree.home + "/Videos/raw/a.braw", 900'000'000)});
    tree.movies->addChild(inner);
    showTab();
    EXPECT_FALSE(panel().breadcrumb()->isVisible());
    model.enter(tree.movies);
    model.enter(inner);
    runQueued();
    ASSERT_TRUE(panel().breadcrumb()->isVisible());
    std::vector<QRectF> crumbs = panel().breadcrumb()->crumbRects();
    ASSERT_EQ(crumbs.size(), 3u);
    // The last crumb is plain text.
    click(panel().breadcrumb(), crumbs[2].center().toPoint());
    EXPECT_EQ(model.path().size(), 2u);
    click(panel().breadcrumb(), crumbs[1].center().toPoint());
    EXPECT_EQ(model.path(), std::vector<SpaceNodePtr>{tree.movies});
    model.enter(inner);
    runQueued();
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

// The window may replace the tab while a default alert is up (a volume unmounted):
// the alert belongs to the window, and the flow ends cleanly when it is closed.
TEST_F(MapTabTest, TheTabMayGoWhileItsAlertIsUp) {
    QWidget window;
    QPointer<MapTab> inner = new MapTab(model, scan, &window);
    model.setChecked({tree.notes});
    bool seen = false;
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box) return;
        seen = true;
        EXPECT_EQ(box->parentWidget(), &window);
        inner->deleteLater();
        QTimer::singleShot(0, box, [box] { box->reject(); });
    });
    inner->trashTicked();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(inner.isNull());
    EXPECT_EQ(model.checked(), std::set<SpaceNodePtr>{tree.notes});
}

TEST_F(MapTabTest, RightClickHidesTheCardUntilThePointerMovesOn) {
    showTab();
    // As the window does: the monitor sees the presses on the native window.
    QWindow* handle = tab->windowHandle();
    ASSERT_TRUE(handle);
    RightClickMonitor monitor(model.hoverModel());
    handle->installEventFilter(&monitor);
    TreemapView* map = tab->treemap();
    // The context menus would take the pointer; the card's rule is what is tested here.
    map->setContextMenuPolicy(Qt::NoContextMenu);
    list().setContextMenuPolicy(Qt::NoContextMenu);
    HoverModel& hover = model.hoverModel();
    const QPoint inNotes = cellCentre(tree.notes), inUsr = cellCentre(tree.usr);
    const auto press = [&](QWidget* w, QPoint at, Qt::MouseButton b, Qt::KeyboardModifiers m = {}) {
        const QPoint inWindow = w->mapTo(tab.get(), at);
        QTest::mousePress(handle, b, m, inWindow);
        QTest::mouseRelease(handle, b, m, inWindow);
    };

    QTest::mouseMove(map, inUsr);
    ASSERT_EQ(hover.node(), tree.usr);
    EXPECT_TRUE(tab->hoverTip()->showsCard());
    EXPECT_TRUE(tab->hoverTip()->card()->isVisible());

    press(map, inUsr, Qt::RightButton);
    EXPECT_TRUE(hover.tipHidden());
    EXPECT_EQ(hover.hiddenAt, QPointF(inUsr));
    EXPECT_FALSE(tab->hoverTip()->card()->isVisible());
    QTest::mouseMove(map, inUsr + QPoint(2, 1));
    EXPECT_TRUE(hover.tipHidden());
    QTest::mouseMove(map, inUsr + QPoint(3, 2));
    EXPECT_FALSE(hover.tipHidden());
    EXPECT_TRUE(tab->hoverTip()->card()->isVisible());

    // Another cell brings it back at once.
    press(map, inUsr + QPoint(3, 2), Qt::RightButton);
    ASSERT_TRUE(hover.tipHidden());
    QTest::mouseMove(map, inNotes);
    EXPECT_FALSE(hover.tipHidden());
    EXPECT_EQ(hover.node(), tree.notes);

    // Control with the left button hides it too; a plain left click does not.
    press(map, inNotes, Qt::LeftButton, Qt::ControlModifier);
    EXPECT_TRUE(hover.tipHidden());
    QTest::mouseMove(map, inUsr);
    QTest::mouseMove(map, inNotes);
    ASSERT_FALSE(hover.tipHidden());
    press(map, inNotes, Qt::LeftButton);
    EXPECT_FALSE(hover.tipHidden());
    EXPECT_EQ(model.selectedID(), tree.notes);

    // A press in the side panel belongs to the same window.
    press(&list(), rowCentre(tree.notes), Qt::RightButton);
    EXPECT_TRUE(hover.tipHidden());
    handle->removeEventFilter(&monitor);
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

// The heading's free figure and the free cell come from one reading: a rebuild of the
// side panel alone never reads a newer sample, and a new sample refreshes both.
TEST_F(MapTabTest, HeadingAndFreeCellShowOneReading) {
    auto freeCell = [&] {
        const SpaceNodePtr free = tab->treemap()->nodes().back();
        EXPECT_EQ(free->kind, Kind::free);
        return free->size;
    };
    ASSERT_EQ(freeCell(), vol.free);
    EXPECT_EQ(tab->side().heading.figure, formatBytes(vol.free));

    VolumeInfo later = vol;
    later.free = vol.free - 800'000'000;
    world.mount({later});  // recorded, not yet published
    model.setChecked({});  // the side panel is made again
    runQueued();
    EXPECT_EQ(tab->side().heading.figure, formatBytes(freeCell()));
    EXPECT_EQ(freeCell(), vol.free);

    world.sampler.publish();
    runQueued();
    EXPECT_EQ(freeCell(), later.free);
    EXPECT_EQ(tab->side().heading.figure, formatBytes(later.free));
}

TEST_F(MapTabTest, TheFreeCellIsNamedAgainInANewLanguage) {
    const SpaceNodePtr free = tab->treemap()->nodes().back();
    ASSERT_EQ(free->kind, Kind::free);
    EXPECT_EQ(free->name(), L10n::text("可用").toStdString());
    L10n::language = testsupport::en;
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(tab.get(), &change);
    ASSERT_EQ(tab->treemap()->nodes().back()->kind, Kind::free);
    EXPECT_EQ(tab->treemap()->nodes().back()->name(), L10n::text("可用").toStdString());
    EXPECT_NE(tab->treemap()->nodes().back()->name(), "可用");
}

TEST_F(MapTabTest, ProbesPanelWidthAndSelectedRow) {
    for (const Palette::Scheme scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        SCOPED_TRACE(testsupport::schemeName(scheme));
        model.hover(tree.notes);
        runQueued();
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
// and only for an item whose blocker could matter, off the main thread; a move only places it.
TEST_F(MapTabTest, TheCardShowsTheCellUnderAStillPointerAfterARescan) {
    showTab();
    TreemapView* map = tab->treemap();
    HoverModel& hover = model.hoverModel();
    const QPoint at = cellCentre(tree.usr);
    QTest::mouseMove(map, at);
    ASSERT_EQ(hover.node(), tree.usr);

    // The new tree has /usr too, elsewhere: a new folder now lies under the pointer.
    Tree again;
    SpaceNodePtr big = dir("/srv", {file("/srv/disk.img", 400'000'000'000)});
    std::vector<SpaceNodePtr> items = again.top();
    items.insert(items.begin(), big);
    const VolumeScanPtr second = world.storeScan(vol, items);
    second->root->sortChildren();
    tab->setScan(second);
    const SpaceNodePtr under = map->nodeAt(at);
    ASSERT_TRUE(under);
    ASSERT_NE(under->path(), "/usr") << "the fixture must move /usr away from the pointer";
    EXPECT_EQ(hover.node(), under);
    EXPECT_EQ(hover.point(), QPointF(at));
    EXPECT_TRUE(tab->hoverTip()->showsCard());
    EXPECT_EQ(tab->hoverTip()->card()->content().name, QString::fromUtf8(under->name()));
}

TEST_F(MapTabTest, AShrinkingCardRepaintsWhereItsShadowWas) {
    HoverModel hover;
    HoverTip tip(hover, MapTab::initialTipHeight);
    tip.setRunningApps({});
    tip.resize(700, 500);
    tip.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tip));
    // Paint regions the tip asks for, collected from its paint events.
    struct Regions : QObject {
        QRegion painted;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Paint) painted += static_cast<QPaintEvent*>(e)->region();
            return false;
        }
    } regions;
    tip.installEventFilter(&regions);

    const SpaceNodePtr tall = file(Paths::home() + "/Videos/edit.fcpbundle", 9'000'000'000);  // a how-to: a tall card
    hover.move(QPointF(300, 200));
    hover.setNode(tall);
    hover.move(QPointF(300, 200));
    QCoreApplication::processEvents();
    const QRect tallCard = tip.card()->geometry();
    regions.painted = QRegion();
    hover.setNode(file(Paths::home() + "/plain.bin", 1'000));  // no date, no detail: two lines
    QCoreApplication::processEvents();
    ASSERT_LT(tip.card()->height(), tallCard.height()) << "the fixture must shrink the card";
    // The old card's area below the new one, shadow included, is painted over.
    // (past the new card's own shadow: its offset and blur reach 15 points below it)
    const int from = tip.card()->geometry().bottom() + 16;
    const QRect below(tallCard.left(), from, tallCard.width(), tallCard.bottom() + 1 - from);
    ASSERT_TRUE(below.isValid());
    EXPECT_TRUE(regions.painted.contains(below)) << "stale shadow left";
    tip.removeEventFilter(&regions);
}

TEST_F(MapTabTest, HoverCardContentFollowsTheNodeAndItsPlaceThePointer) {
    HoverModel hover;
    HoverTip tip(hover, MapTab::initialTipHeight);
    tip.resize(700, 500);
    std::atomic<int> asked = 0;
    std::atomic<bool> onMain = false, held = false;
    tip.setRunningApps([&] {
        if (QThread::currentThread() == qApp->thread()) onMain = true;
        while (held) QThread::msleep(1);
        ++asked;
        return std::vector<std::string>{"org.example.Other", "com.adobe.LightroomClassic"};
    });
    const QString blocked = L10n::format(L10n::text("開著不能刪"), QStringLiteral("Lightroom Classic"));
    auto blockerShown = [&] {
        const auto& detail = tip.card()->content().detail;
        return detail && detail->text == blocked;
    };
    const SpaceNodePtr previews = file("/data/Trip Previews.lrdata", 9'000);
    hover.setNode(previews);
    // The card is up at once; the blocker's line joins it when the answer comes.
    EXPECT_TRUE(tip.card()->isVisibleTo(&tip));
    EXPECT_EQ(tip.card()->content().name, "Trip Previews.lrdata");
    ASSERT_TRUE(testsupport::waitUntil(blockerShown));
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(onMain);
    EXPECT_EQ(tip.tipHeight(), tip.card()->height());
    for (int i = 0; i < 40; ++i) {
        const QPointF at(100 + 15 * i, 60 + 10 * i);
        hover.move(at);
        EXPECT_EQ(QPointF(tip.card()->pos()), hoverTipOrigin(700, 500, at, tip.card()->height())) << i;
    }
    EXPECT_EQ(asked, 1);
    hover.setNode(tree.notes);
    EXPECT_EQ(tip.card()->content().name, "notes.txt");
    hover.setNode(previews);
    ASSERT_TRUE(testsupport::waitUntil(blockerShown));
    EXPECT_EQ(asked, 2);

    // One question at a time: nodes hovered while it is out are asked for when it comes back.
    held = true;
    hover.setNode(nullptr);
    hover.setNode(previews);
    hover.setNode(tree.notes);
    hover.setNode(previews);
    EXPECT_FALSE(blockerShown());
    held = false;
    ASSERT_TRUE(testsupport::waitUntil(blockerShown));
    EXPECT_EQ(asked, 4);
    hover.setNode(nullptr);
    EXPECT_FALSE(tip.card()->isVisibleTo(&tip));
}

// The system's places whose advice changed: each card says what the place is, and a
// command only where one works.
TEST_F(MapTabTest, SystemPlaceCardPictures) {
    const struct {
        const char* name;
        SpaceNodePtr node;
        const char* noteKey;
    } cards[] = {
        {"hovercard-usr-local", dir("/usr/local", {file("/usr/local/bin/docker", 2'900'000'000)}), "手動安裝說明"},
        {"hovercard-apt-cache", dir("/var/cache/apt", {file("/var/cache/apt/archives/a.deb", 900'000'000)}), "apt 快取說明"},
        {"hovercard-root", dir("/root", {file("/root/.bash_history", 40'000)}), "root 家目錄說明"},
    };
    for (const Look look : testsupport::allLooks) {
        L10n::language = look.language;
        // A user's verdicts, whoever runs the test (root's own /root is its home folder).
        const SafetyRules rules = SafetyRules::forLinux(linuxProfile("/home/ann"));
        for (const auto& c : cards) {
            const SafetyInfo info = rules.info(c.node->path(), c.node->name());
            c.node->presetSafety(info);
            NodeTip tip;
            tip.setNode(c.node, std::nullopt);
            EXPECT_TRUE(info.note.startsWith(L10n::text(c.noteKey))) << c.name;
            ASSERT_TRUE(tip.content().detail) << c.name;
            EXPECT_TRUE(tip.content().detail->text.contains(L10n::text(c.noteKey))) << c.name;
            EXPECT_FALSE(testsupport::savePicture(renderOverBackground(tip, look, 2), "spacewindow", c.name, look).empty());
            EXPECT_TRUE(testsupport::textsFit(tip, c.name, look.language));
        }
    }
}

TEST_F(MapTabTest, Pictures) {
    showTab();
    const SpaceNodePtr clip = tree.movies->children[1];
    for (const Look look : testsupport::allLooks) {
        L10n::language = look.language;
        model.goTo(0);
        runQueued();
        EXPECT_FALSE(testsupport::savePicture(renderOverBackground(*tab, look, 2), "spacewindow", "maptab-top", look).empty());
        EXPECT_TRUE(testsupport::textsFit(*tab, "maptab-top", look.language));

        model.enter(tree.movies);
        model.hoverModel().setNode(clip);
        model.hoverModel().move(cellCentre(clip));
        model.hover(clip);
        runQueued();
        EXPECT_FALSE(testsupport::savePicture(renderOverBackground(*tab, look, 2), "spacewindow", "maptab-hover", look).empty());
        EXPECT_TRUE(testsupport::textsFit(*tab, "maptab-hover", look.language));

        model.goTo(0);
        model.setChecked({tree.notes});
        model.hover(tree.movies);
        model.hoverModel().setNode(nullptr);
        runQueued();
        EXPECT_FALSE(testsupport::savePicture(renderOverBackground(*tab, look, 2), "spacewindow", "maptab-ticked", look).empty());
        EXPECT_TRUE(testsupport::textsFit(*tab, "maptab-ticked", look.language));
        model.setChecked({});

        // "System & other" tells how much of it the file system reserves for root.
        SafetyInfo info = tree.system->makeSafety();
        info.note = L10n::format(L10n::text("系統與其他含保留"), formatBytes(9'000'000'000)) + ' ' + info.note;
        tree.system->presetSafety(info);
        model.hoverModel().setNode(tree.system);
        model.hoverModel().move(cellCentre(tree.system));
        runQueued();
        ASSERT_TRUE(tab->hoverTip()->showsCard());
        ASSERT_TRUE(tab->hoverTip()->card()->content().detail);
        EXPECT_EQ(tab->hoverTip()->card()->content().detail->text, info.note);
        EXPECT_EQ(tab->hoverTip()->card()->content().detail->maxLines, 0) << "all of it";
        EXPECT_FALSE(testsupport::savePicture(renderOverBackground(*tab, look, 2), "spacewindow", "maptab-system", look).empty());

        // A user folder at the top names its place.
        model.hoverModel().setNode(tree.movies);
        model.hoverModel().move(cellCentre(tree.movies));
        runQueued();
        ASSERT_TRUE(tab->hoverTip()->showsCard());
        EXPECT_EQ(tab->hoverTip()->card()->content().place, QStringLiteral("~/Videos"));
        EXPECT_FALSE(testsupport::savePicture(renderOverBackground(*tab, look, 2), "spacewindow", "maptab-place", look).empty());
        model.hoverModel().setNode(nullptr);
    }
}

}  // namespace

// The disk-space window over a real sampler and a real scan store whose scans
// the test holds and ends: the state table, the header, the cards, the volume
// menu, the controller's show and close paths, probes and pictures.
#include "spacewindow/space_view.h"
#include "spacewindow/space_window_controller.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QTest>
#include <QWindow>

#include "core/formatters.h"
#include "core/l10n.h"
#include "tests/core/qstring_print.h"
#include "kit/buttons.h"
#include "platform/desktop/activation_policy.h"
#include "spacewindow/dup_tab.h"
#include "spacewindow/map_tab.h"
#include "spacewindow/scan_cards.h"
#include "spacewindow/space_header.h"
#include "spacewindow/text_item.h"
#include "spacewindow/top_tab.h"
#include "tests/space/latch_scanner.h"
#include "tests/spacewindow/space_window_fixture.h"
#include "tests/support/view_pictures.h"

namespace {

using namespace spacetest;
using Area = SpaceState::Area;
using Status = SpaceState::Status;
using testsupport::Look;

// The whole state follows from three inputs: a result wins over a running scan for the area, and a
// running scan wins over the duration for the status. The last field of the expected state is
// false in just the two rows where a scan runs.
TEST(SpaceState, Table) {
    struct Case {
        bool hasResult, scanRuns;
        double duration;
        SpaceState expected;
    };
    const Case cases[] = {
        {false, false, 0, {Area::notScanned, Status::none, true}},
        {false, true, 0, {Area::scanning, Status::none, false}},
        {true, false, 3.2, {Area::result, Status::duration, true}},
        {true, false, 0, {Area::result, Status::none, true}},  // a result made without a timed scan
        {true, true, 3.2, {Area::result, Status::rescanning, false}},
    };
    for (const Case& c : cases) {
        const SpaceState s = spaceState(c.hasResult, c.scanRuns, c.duration);
        EXPECT_EQ(s, c.expected) << c.hasResult << c.scanRuns << c.duration;
    }
}

// Being a card is tested before being ejectable, since a card can be both. No volume at all gets
// the internal drive's icon, so the header has something to show before a volume is known.
TEST(SpaceState, VolumeIconsAndMenuTexts) {
    VolumeInfo internal = volume("/"), external = volume("/media/usb", 64'000'000'000), card = volume("/media/card");
    internal.name = "Macintosh HD";
    external.ejectable = true;
    card.ejectable = true;
    card.isCard = true;
    EXPECT_EQ(volumeIcon(nullptr), "internaldrive");
    EXPECT_EQ(volumeIcon(&internal), "internaldrive");
    EXPECT_EQ(volumeIcon(&external), "externaldrive");
    EXPECT_EQ(volumeIcon(&card), "sdcard") << "a card that is also ejectable";

    const auto items = volumeMenuItems({internal, external, card});
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Macintosh HD（" + formatBytes(1'000'000'000'000) + "）");
    EXPECT_EQ(items[1].text, "/media/usb（" + formatBytes(64'000'000'000) + "）");
    EXPECT_EQ(items[2].icon, "sdcard");
    EXPECT_EQ(items[1].id, "/media/usb");
    EXPECT_TRUE(volumeMenuItems({}).empty());

    // The language is global to the process, so it is set back at the end for the tests that
    // follow.
    L10n::language = testsupport::en;
    // One decimal is shown: 12.345 becomes 12.3. The tooltip adds the file count with separators
    // between thousands.
    EXPECT_EQ(durationText(12.345), "12.3 s");
    EXPECT_EQ(durationTooltip(2.5, 12345), "Scanned in 2.5 s · 12,345 files");
    L10n::language = testsupport::zh;
}

// A space model and view over a store whose scans the test holds.
class SpaceViewTest : public ::testing::Test {
protected:
    // Widgets need an application, so it is made once before the first test of the suite.
    static void SetUpTestSuite() { testsupport::guiApp("test_space_view"); }
    // The world's own store is replaced by one whose scans wait for the test. This has to come
    // before the model is made, because the model keeps working with the store it is given.
    SpaceViewTest() {
        world.store = std::make_unique<ScanStore>(latches.factory(), world.clock);
        model = std::make_unique<SpaceModel>(world.sampler, *world.store);
    }
    // The order matters. Held scans are released first so that they can end, then the view goes
    // before the model it refers to, and the last step lets what the scans still deliver arrive
    // while the store exists.
    ~SpaceViewTest() override {
        latches.releaseAll();
        view.reset();
        model.reset();
        world.settle();
    }
    // Makes the view after the test has prepared the model and the store, so its first content
    // reflects that state. The size is the one the controller gives its window.
    SpaceView& makeView() {
        view = std::make_unique<SpaceView>(*model, *world.store, model->dups());
        view->resize(1080, 680);
        return *view;
    }
    // Ends the latest scan with a result of `children` under the volume's root.
    VolumeScanPtr finishScan(const VolumeInfo& v, std::vector<SpaceNodePtr> children) {
        // The latest latch is the last one made, so a scan must have been started before; with
        // none, the index would wrap round. Settling delivers the result to the store before the
        // caller looks at it.
        VolumeScanPtr scan = world.makeScan(v, std::move(children));
        latches[latches.made() - 1].finish(scan);
        world.settle();
        return scan;
    }
    template <class T>
    T* content() {
        // Gives null if another kind of content is shown, so asserting the returned pointer also
        // checks which card is on screen.
        return qobject_cast<T*>(view->content());
    }
    void click(QAbstractButton* b) {
        // A failed assertion here leaves just this helper, not the calling test, so a missing
        // button shows up as a failure while the test runs on.
        ASSERT_TRUE(b);
        QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
    }

    // Declared before the world, and therefore destroyed after the store that makes its scans
    // through this factory.
    LatchFactory latches;
    SpaceWorld world;
    std::unique_ptr<SpaceModel> model;
    std::unique_ptr<SpaceView> view;
    const VolumeInfo disk = volume("/media/disk");
};

// Follows one volume from the card without a result, through a running scan, to the finished
// result, and counts how often the view builds its content on the way.
TEST_F(SpaceViewTest, FirstScanFromCardToResult) {
    world.mount({disk});
    model->select(disk.id);
    ASSERT_EQ(latches.made(), 1u) << "selecting an unscanned volume scans it";
    // Selecting has already started a scan. It is cancelled and let go before the view exists, so
    // the view opens on a volume that has no result and no running scan.
    world.store->cancel(volumeKey(disk.id));
    latches.releaseAll();
    world.settle();

    SpaceView& v = makeView();
    ASSERT_TRUE(content<NotScannedCard>());
    EXPECT_EQ(v.state(), (SpaceState{Area::notScanned, Status::none, true}));
    EXPECT_FALSE(v.header()->status()->isVisibleTo(&v));

    click(content<NotScannedCard>()->startButton());
    // The cancelled scan was number 0, so the one started by the button is number 1.
    ASSERT_EQ(latches.made(), 2u);
    auto* card = content<ScanningCard>();
    ASSERT_TRUE(card);
    EXPECT_FALSE(v.header()->rescanButton()->isEnabled());
    EXPECT_FALSE(v.header()->status()->isVisibleTo(&v));
    // Taken after the scanning card is up; the progress steps below must not raise it.
    const int builds = v.builds();

    // Each progress publication changes the counts only.
    LatchScan& scan = latches[1];
    scan.waitStarted();  // the scan's clock starts when it runs
    // The figures are written first and then published by moving the clock on one interval. The
    // interval also counts towards the scan's duration, which the status shows at the end.
    for (int i = 1; i <= 3; ++i) {
        scan.files = 1000 * i;
        scan.bytes = 2'500'000'000ull * i;
        world.clock.advance(ScanStore::progressInterval);
        EXPECT_EQ(card->counts()->text(), progressText(1000 * i, 2'500'000'000ull * i));
    }
    EXPECT_EQ(v.builds(), builds);
    // The same card object, so a press on its cancel button is not lost to a rebuild between two
    // progress steps.
    EXPECT_EQ(content<ScanningCard>(), card);

    finishScan(disk, {file("/media/disk/a", 5000), file("/media/disk/b", 7000)});
    EXPECT_EQ(v.state(), (SpaceState{Area::result, Status::duration, true}));
    // One more build, for the change from the card to the result. The header gets its new status
    // without one.
    EXPECT_EQ(v.builds(), builds + 1);
    TextItem* status = v.header()->status();
    EXPECT_TRUE(status->isVisibleTo(&v));
    EXPECT_EQ(status->text(), "1.2 s") << "three progress intervals";
    EXPECT_EQ(status->toolTip(), durationTooltip(1.2, 2));
    EXPECT_TRUE(v.header()->rescanButton()->isEnabled());
}

// Cancelling leaves what was there before the scan: nothing after a first scan, the old result
// after a rescan.
TEST_F(SpaceViewTest, CancellingAFirstScanOrARescan) {
    world.mount({disk});
    model->select(disk.id);
    SpaceView& v = makeView();
    ASSERT_TRUE(content<ScanningCard>());
    click(content<ScanningCard>()->cancelButton());
    // A cancelled scan is still held by its latch, so it has to be released before settling lets
    // it end.
    latches.releaseAll();
    world.settle();
    EXPECT_TRUE(content<NotScannedCard>()) << "a cancelled first scan leaves no result";

    // Starts the scan on the view directly; the card's button for it is clicked in the test above.
    v.startScan();
    finishScan(disk, {file("/media/disk/a", 5000)});
    const VolumeScanPtr first = world.store->result(volumeKey(disk.id));
    ASSERT_TRUE(first);

    click(v.header()->rescanButton());
    EXPECT_EQ(v.state(), (SpaceState{Area::result, Status::rescanning, false}));
    EXPECT_EQ(v.header()->status()->text(), L10n::text("重新掃描中…"));
    world.store->cancel(volumeKey(disk.id));
    latches.releaseAll();
    world.settle();
    // Compares pointers: the old result is still the same object, not an equal one made again.
    EXPECT_EQ(world.store->result(volumeKey(disk.id)), first) << "a cancelled rescan keeps the result";
    EXPECT_EQ(v.state().area, Area::result);
}

// Goes through two rescans, one that still has the open folder and one that lacks it, and looks at
// the place both while the scan runs and after it.
TEST_F(SpaceViewTest, RescanKeepsThePlaceWhileItRunsAndEndsInTheSameFolder) {
    world.mount({disk});
    auto inner = dir("/media/disk/a/b", {file("/media/disk/a/b/x", 100), file("/media/disk/a/b/y", 200)});
    auto outer = dir("/media/disk/a", {inner, file("/media/disk/a/z", 300)});
    world.storeScan(disk, {outer, file("/media/disk/c", 50)});
    model->select(disk.id);
    ASSERT_EQ(latches.made(), 0u) << "a fresh result";
    SpaceView& v = makeView();
    model->enter(outer);
    model->enter(inner);
    model->setChecked({inner->children[0]});
    model->setDupChecked({"/media/disk/c"});
    // Hovering also selects, and it is this selection that has to survive the rescan.
    model->hover(inner->children[1]);

    click(v.header()->rescanButton());
    EXPECT_EQ(model->path(), (std::vector<SpaceNodePtr>{outer, inner})) << "the old result stays, and the place in it";
    // The ticks go as soon as the rescan is asked for, not when it ends, while the path, the
    // selection and the duplicate ticks stay.
    EXPECT_TRUE(model->checked().empty());
    EXPECT_EQ(model->dupChecked(), std::set<std::string>{"/media/disk/c"});
    EXPECT_EQ(model->selectedID(), inner->children[1]);
    EXPECT_EQ(latches.made(), 1u);

    // The new tree: the same folders and files as new nodes, by path.
    auto inner2 = dir("/media/disk/a/b", {file("/media/disk/a/b/y", 250), file("/media/disk/a/b/x", 100)});
    auto outer2 = dir("/media/disk/a", {inner2});
    finishScan(disk, {outer2});
    EXPECT_EQ(model->path(), (std::vector<SpaceNodePtr>{outer2, inner2})) << "two folders deep, as before";
    EXPECT_EQ(model->selectedID(), inner2->children[0]) << "the selected item of the new tree";
    EXPECT_EQ(model->dupChecked(), std::set<std::string>{"/media/disk/c"});

    // A rescan whose tree lacks the inner folder ends in the deepest one it still has.
    click(v.header()->rescanButton());
    auto outer3 = dir("/media/disk/a", {file("/media/disk/a/z", 300)});
    finishScan(disk, {outer3});
    EXPECT_EQ(model->path(), std::vector<SpaceNodePtr>{outer3});
    // The selected file lay in the folder that is gone. The selection is dropped rather than moved
    // to the nearest folder.
    EXPECT_EQ(model->selectedID(), nullptr);
}

TEST_F(SpaceViewTest, TheLargestFilesFollowWhatLeftTheResult) {
    world.mount({disk});
    // The scan is kept by the test because its list of largest files is filled in by hand, and the
    // same object is looked at again at the end.
    const VolumeScanPtr scan = world.storeScan(disk, {file("/media/disk/a.iso", 300), file("/media/disk/b.iso", 200)});
    for (const char* p : {"/media/disk/a.iso", "/media/disk/b.iso"})
        scan->top.push_back(BigFile::make(std::string(p).substr(12), p, 1, std::nullopt));
    // Selected after the list is filled, so the tab built below finds the two rows.
    model->select(disk.id);
    SpaceView& v = makeView();
    model->setTab(SpaceModel::Tab::top);
    auto* top = dynamic_cast<TopTab*>(v.content());
    ASSERT_TRUE(top);
    ASSERT_EQ(top->rows().size(), 2u);

    // Moved from another tab: the same result, trimmed; the open list follows at once.
    model->forgetMoved({{"/media/disk/a.iso", 300}});
    EXPECT_EQ(v.content(), top);
    ASSERT_EQ(top->rows().size(), 1u);
    EXPECT_EQ(top->rows()[0].file.path, "/media/disk/b.iso");
    EXPECT_EQ(scan->root->size, 200u);
}

TEST_F(SpaceViewTest, VolumeMenuListsAndSelects) {
    VolumeInfo card = volume("/media/card", 32'000'000'000);
    card.name = "CARD";
    card.isCard = card.ejectable = true;
    world.mount({disk, card});
    // The two volumes get a stored result, even if an empty one, so that choosing them does not
    // start a scan.
    world.storeScan(disk, {});
    world.storeScan(card, {});
    model->select(disk.id);
    SpaceView& v = makeView();
    VolumeMenuButton* menu = v.header()->volumeMenu();
    // Fills the menu without opening it; a popup on screen would wait for input.
    menu->fillMenu();
    const QList<QAction*> actions = menu->menu()->actions();
    ASSERT_EQ(actions.size(), 2);
    EXPECT_EQ(actions[0]->text(), "/media/disk（" + formatBytes(disk.total) + "）");
    EXPECT_EQ(actions[1]->text(), "CARD（" + formatBytes(card.total) + "）");
    EXPECT_FALSE(actions[1]->icon().isNull());
    const int sizeWithDisk = menu->sizeHint().width();
    // Triggering the entry goes the way of a user's choice and has to reach the model's volume id.
    actions[1]->trigger();
    EXPECT_EQ(model->volumeID(), card.id);
    EXPECT_NE(menu->sizeHint().width(), sizeWithDisk) << "the label follows the volume";
}

// The buttons can be clicked with no volume mounted, so the view has to ignore the request rather
// than scan a volume that is not there.
TEST_F(SpaceViewTest, WithoutAVolumeNothingScans) {
    world.mount({});
    model->select(std::nullopt);
    SpaceView& v = makeView();
    v.header()->volumeMenu()->fillMenu();
    EXPECT_TRUE(v.header()->volumeMenu()->menu()->actions().isEmpty());
    ASSERT_TRUE(content<NotScannedCard>());
    click(content<NotScannedCard>()->startButton());
    click(v.header()->rescanButton());
    EXPECT_EQ(latches.made(), 0u);
    EXPECT_TRUE(content<NotScannedCard>());
    // The label is the internal drive's icon and no name: only the icon and chevron are wide.
    const int bare = v.header()->volumeMenu()->sizeHint().width();
    // The same header once a volume is mounted and selected: its name now adds to the width. The
    // select also starts a scan, which is let go at the end.
    world.mount({disk});
    model->select(std::nullopt);
    EXPECT_GT(v.header()->volumeMenu()->sizeHint().width(), bare);
    latches.releaseAll();
}

// A rebuild costs the whole content, so it has to follow a real change of tab and not the signal,
// which the model sends for an equal value too.
TEST_F(SpaceViewTest, TabButtonsSetTheTabAndRebuildOnlyThen) {
    world.mount({disk});
    world.storeScan(disk, {file("/media/disk/a", 1)});
    model->select(disk.id);
    SpaceView& v = makeView();
    const int builds = v.builds();
    const auto& tabs = v.header()->tabs();
    ASSERT_EQ(tabs.size(), 3);
    click(tabs[2]);
    EXPECT_EQ(model->tab(), SpaceModel::Tab::dups);
    EXPECT_TRUE(tabs[2]->isOpen());
    EXPECT_EQ(v.builds(), builds + 1);
    // Neither the same tab written again nor a new sample of the same volume may rebuild the
    // content.
    model->setTab(SpaceModel::Tab::dups);
    world.mount({disk});
    EXPECT_EQ(v.builds(), builds + 1) << "the same tab again";
    // The transparent part of a tab button takes the click too.
    QTest::mouseClick(tabs[0], Qt::LeftButton, {}, QPoint(1, tabs[0]->height() - 1));
    EXPECT_EQ(model->tab(), SpaceModel::Tab::map);
}

TEST_F(SpaceViewTest, EachTabOverTheResultAndTheMapKeptAcrossRescans) {
    world.mount({disk});
    const VolumeScanPtr first = world.storeScan(disk, {file("/media/disk/a", 1)});
    model->select(disk.id);
    SpaceView& v = makeView();
    auto* map = dynamic_cast<MapTab*>(v.content());
    ASSERT_TRUE(map);
    // The tab holds the result object itself, so a rescan has to hand it the new one.
    EXPECT_EQ(map->scan(), first);
    const int builds = v.builds();

    v.startScan();
    const VolumeScanPtr second = finishScan(disk, {file("/media/disk/b", 2)});
    // The map widget is kept and given the new tree, so the count of builds stays as it was.
    // Switching to the other two tabs below does build, once for each.
    EXPECT_EQ(v.content(), map) << "the map takes the new tree";
    EXPECT_EQ(map->scan(), second);
    EXPECT_EQ(v.builds(), builds);

    model->setTab(SpaceModel::Tab::top);
    EXPECT_TRUE(dynamic_cast<TopTab*>(v.content()));
    model->setTab(SpaceModel::Tab::dups);
    EXPECT_TRUE(dynamic_cast<DupTab*>(v.content()));
    EXPECT_EQ(v.builds(), builds + 2);
}

// ---- the controller

class SpaceWindowTest : public SpaceViewTest {
protected:
    // The controller takes the model over, so the model member of the base fixture is empty from
    // here on and tests reach it through controller->model().
    SpaceWindowTest() {
        // Starts from the accessory policy so that the change to a regular application on show can
        // be seen.
        ActivationPolicy::set(ActivationPolicy::Policy::accessory);
        controller = std::make_unique<SpaceWindowController>(std::move(model));
        controller->onClose = [this] { ++closes; };
    }
    // The controller owns the model, which refers to the world's store, so it is let go here,
    // before the base fixture takes its parts down. Held scans are released first.
    ~SpaceWindowTest() override {
        latches.releaseAll();
        controller.reset();
    }
    // Looks at the application's own list of windows rather than at the controller, so a second
    // window the controller had lost track of would be counted too.
    int windowsOpen() const {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == L10n::text("空間分配")) ++n;
        return n;
    }
    std::unique_ptr<SpaceWindowController> controller;
    int closes = 0;
};

TEST_F(SpaceWindowTest, ShowTwiceOneWindowOneMonitor) {
    world.mount({disk});
    world.storeScan(disk, {file("/media/disk/a", 1)});
    // No window exists until the first show.
    EXPECT_FALSE(controller->window());
    controller->show(disk.id);
    QWidget* window = controller->window();
    const QObject* monitor = controller->rightClickMonitor();
    ASSERT_TRUE(window && monitor);
    EXPECT_EQ(window->size(), QSize(1080, 680));
    EXPECT_EQ(window->windowTitle(), L10n::text("空間分配"));
    EXPECT_EQ(ActivationPolicy::current(), ActivationPolicy::Policy::regular);
    // A second show reuses the window and its monitor. Two monitors would handle one press twice.
    controller->show(disk.id);
    EXPECT_EQ(controller->window(), window);
    EXPECT_EQ(controller->rightClickMonitor(), monitor);
    EXPECT_EQ(windowsOpen(), 1);
    EXPECT_EQ(closes, 0);

    // The window takes the minimum instead of the smaller size it is asked for.
    window->resize(500, 300);
    EXPECT_EQ(window->size(), QSize(860, 560)) << "it stops shrinking at the minimum";
}

// The monitor watches presses without consuming them: it hides the hover card on a right press or
// a Control press, and the widget below still gets its event.
TEST_F(SpaceWindowTest, MonitorSeesPressesOnTheWindowAndPassesThemOn) {
    world.mount({disk});
    world.storeScan(disk, {file("/media/disk/a", 1)});
    controller->show(disk.id);
    SpaceModel& m = controller->model();
    HoverModel& hover = m.hoverModel();
    // A node has to be hovered before the move, or the point would not be taken and there would be
    // no place to remember.
    hover.setNode(world.store->result(volumeKey(disk.id))->root->children[0]);
    hover.move(QPointF(120, 80));
    // The presses go to the native window rather than to a widget, which is where events from the
    // system arrive, so they pass the monitor on their way to the button.
    QWindow* handle = controller->window()->windowHandle();
    ASSERT_TRUE(handle);

    int tabPresses = 0;
    auto* tab = controller->view()->header()->tabs()[1];
    QObject::connect(tab, &QAbstractButton::pressed, [&] { ++tabPresses; });
    // Coordinates of the tab button within the window, because the events below are sent to the
    // window.
    const QPoint onTab = tab->mapTo(controller->window(), tab->rect().center());

    QTest::mousePress(handle, Qt::LeftButton, {}, onTab);
    QTest::mouseRelease(handle, Qt::LeftButton, {}, onTab);
    EXPECT_FALSE(hover.tipHidden()) << "a plain left press";
    EXPECT_EQ(tabPresses, 1) << "the press went on to the widget";

    QTest::mousePress(handle, Qt::LeftButton, Qt::ControlModifier, onTab);
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::ControlModifier, onTab);
    EXPECT_TRUE(hover.tipHidden()) << "Control and left";
    // The place remembered is the hover point, not the place of the press.
    EXPECT_EQ(hover.hiddenAt, QPointF(120, 80));
    EXPECT_EQ(tabPresses, 2);

    // Shows the card again and moves to another point, so the right press below cannot pass on
    // what the Control press left behind.
    hover.setTipHidden(false);
    hover.move(QPointF(140, 90));
    QTest::mousePress(handle, Qt::RightButton, {}, onTab);
    QTest::mouseRelease(handle, Qt::RightButton, {}, onTab);
    EXPECT_TRUE(hover.tipHidden()) << "a right press";
    EXPECT_EQ(hover.hiddenAt, QPointF(140, 90));

    // Once closed, no monitor.
    QPointer<QWindow> closed = handle;
    controller->window()->close();
    EXPECT_FALSE(controller->rightClickMonitor());
    // Closing has dropped the hover, so the flag is set by hand here. A press on the closed window
    // must leave it alone.
    hover.setTipHidden(false);
    QTest::mousePress(handle, Qt::RightButton, {}, onTab);
    EXPECT_FALSE(hover.tipHidden());

    // The hidden window lets its native side go; shown again, it has one with a monitor.
    QApplication::processEvents();
    EXPECT_FALSE(closed) << "the native window of a closed window";
    EXPECT_FALSE(controller->window()->windowHandle());
    controller->show(disk.id);
    // The native window is a new one, so the old pointer must not be used any more and is read
    // again.
    handle = controller->window()->windowHandle();
    ASSERT_TRUE(handle);
    EXPECT_TRUE(controller->rightClickMonitor());
    // Read from the store again, since closing has cleared the hovered node.
    hover.setNode(world.store->result(volumeKey(disk.id))->root->children[0]);
    hover.move(QPointF(120, 80));
    QTest::mousePress(handle, Qt::RightButton, {}, onTab);
    QTest::mouseRelease(handle, Qt::RightButton, {}, onTab);
    EXPECT_TRUE(hover.tipHidden()) << "a right press on the window shown again";
}

// Closing drops what belongs to one visit: path, ticks, selection, hover and the duplicate search.
// The chosen tab, the volume and the duplicate ticks stay for the next one.
TEST_F(SpaceWindowTest, CloseDropsTheTransientStateAndReopeningRescans) {
    const VolumeInfo other = volume("/media/other");
    world.mount({disk, other});
    auto inner = dir("/media/disk/a/b", {file("/media/disk/a/b/x", 100)});
    auto outer = dir("/media/disk/a", {inner, file("/media/disk/a/z", 300)});
    VolumeScanPtr scan = world.storeScan(disk, {outer, file("/media/disk/c", 50)});
    world.storeScan(other, {dir("/media/other/d", {file("/media/other/d/e", 9)})});
    controller->show(disk.id);
    SpaceModel& m = controller->model();
    m.setTab(SpaceModel::Tab::top);
    m.enter(outer);
    m.setChecked({inner});
    m.setDupChecked({"/media/disk/c"});
    m.hover(inner);
    m.dups().start(*scan);
    // The duplicate search ends on its own time, so the test waits for it. There has to be a
    // finished search for the close to clear.
    ASSERT_TRUE(testsupport::waitUntil([&] { return m.dups().done(); }));

    int closesAtOnClose = -1;
    bool visibleAtOnClose = false;
    // Replaces the fixture's callback to see whether the window is still visible at the moment it
    // runs.
    controller->onClose = [&] {
        closesAtOnClose = ++closes;
        visibleAtOnClose = controller->window()->isVisible();
    };
    controller->window()->close();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(visibleAtOnClose) << "onClose runs while the window is still on screen";
    EXPECT_FALSE(controller->isWindowVisible());
    EXPECT_TRUE(m.path().empty());
    EXPECT_TRUE(m.checked().empty());
    EXPECT_FALSE(m.selectedID());
    EXPECT_FALSE(m.hoverModel().node());
    EXPECT_FALSE(m.dups().done());
    EXPECT_TRUE(m.dups().groups().empty());
    // The results of the other volumes are lightened too, not just that of the one shown.
    for (const auto& [id, result] : world.store->results()) EXPECT_TRUE(result->light) << id;
    EXPECT_EQ(m.dupChecked(), std::set<std::string>{"/media/disk/c"});
    EXPECT_EQ(m.tab(), SpaceModel::Tab::top);
    EXPECT_EQ(latches.made(), 0u) << "a close starts no scan";

    // Shown again: the light result stays on screen while its rescan runs.
    controller->show(std::nullopt);
    EXPECT_EQ(m.volumeID(), disk.id);
    EXPECT_EQ(latches.made(), 1u);
    EXPECT_EQ(controller->view()->state(), (SpaceState{Area::result, Status::rescanning, false}));
    EXPECT_TRUE(controller->window()->isVisible());
    EXPECT_EQ(closes, 1);
}

// The deep tree is what a scan costs: once the window is closed, nothing below
// the top folders may still be held by a tab, a model or a card.
TEST_F(SpaceWindowTest, CloseLetsGoOfEverythingBelowTheTopFolders) {
    world.mount({disk});
    // Each tab is tried as the last one open, because the content on screen at the close is the
    // one most likely to keep nodes alive.
    for (SpaceModel::Tab last : {SpaceModel::Tab::map, SpaceModel::Tab::top, SpaceModel::Tab::dups}) {
        SCOPED_TRACE(int(last));
        // Weak pointers watch the nodes without keeping them alive.
        std::vector<std::weak_ptr<SpaceNode>> deep;
        {
            // The test's own strong pointers live in this block, so they are gone before the
            // window is closed and cannot be what holds a node.
            auto inner = dir("/media/disk/a/b", {file("/media/disk/a/b/x", 100), file("/media/disk/a/b/y", 100)});
            auto outer = dir("/media/disk/a", {inner, file("/media/disk/a/z", 300)});
            VolumeScanPtr scan = world.storeScan(disk, {outer, file("/media/disk/c", 100), file("/media/disk/d", 100)});
            controller->show(disk.id);
            SpaceModel& m = controller->model();
            m.enter(outer);
            m.enter(inner);
            // Visits the three tabs before the last one, so that what a tab left behind on being
            // replaced would show as well.
            for (SpaceModel::Tab tab : {SpaceModel::Tab::map, SpaceModel::Tab::top, SpaceModel::Tab::dups, last}) {
                m.setTab(tab);
                QApplication::processEvents();
            }
            m.setChecked({inner->children[0]});
            m.hover(inner->children[1]);
            m.dups().start(*scan);
            ASSERT_TRUE(testsupport::waitUntil([&] { return m.dups().done(); }));
            QApplication::processEvents();
            // The entered folder outer is on the list although it lies directly below the root, so
            // its original node has to go as well.
            deep = {outer, inner, inner->children[0], inner->children[1], outer->children[1]};
        }
        controller->window()->close();
        QApplication::processEvents();
        // Processing events does not carry out deleteLater() here, so those deletions are sent on
        // their own. Without this, widgets waiting to be deleted would still hold their nodes.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (size_t i = 0; i < deep.size(); ++i) EXPECT_TRUE(deep[i].expired()) << "node " << i << " still held";
    }
}

// ---- probes and pictures

// A start-up volume's root: the home folder's entries, two system folders and the rest of the used space.
std::vector<SpaceNodePtr> sampleHome() {
    // Turns pairs of name and size into files with full paths below the given folder.
    auto files = [](const std::string& folder, std::initializer_list<std::pair<const char*, uint64_t>> list) {
        std::vector<SpaceNodePtr> out;
        for (const auto& [name, size] : list) out.push_back(file(folder + "/" + name, size));
        return out;
    };
    std::vector<SpaceNodePtr> root{
        dir("/root/Library", files("/root/Library", {{"Caches", 61'000'000'000}, {"Mail", 23'000'000'000}})),
        dir("/root/Movies", files("/root/Movies", {{"trip-2023.mov", 38'000'000'000}, {"render.mp4", 26'000'000'000}})),
        dir("/root/Documents", files("/root/Documents", {{"thesis", 30'000'000'000}, {"scans.zip", 11'000'000'000}})),
        dir("/root/Downloads", files("/root/Downloads", {{"debian-12.iso", 4'000'000'000}, {"old", 19'000'000'000}})),
        dir("/opt", files("/opt", {{"toolchains", 12'000'000'000}})),
        dir("/root/Pictures", files("/root/Pictures", {{"2024", 9'000'000'000}})),
        file("/root/disk.img", 6'000'000'000),
        dir("/usr/local", files("/usr/local", {{"lib", 3'000'000'000}})),
    };
    // The system entry has no path and counts no files; it stands for used space that no folder in
    // this list accounts for.
    root.push_back(SpaceNode::make(L10n::text("系統與其他").toStdString(), {}, SpaceNode::Kind::system, 42'000'000'000, 0));
    // Largest first. The system entry was added at the end and gets its place by size here;
    // entries of equal size keep the order of the list.
    std::stable_sort(root.begin(), root.end(), [](const auto& a, const auto& b) { return a->size > b->size; });
    return root;
}

// Draws the window in one look. The language is global, so the view's texts have to be set again
// after changing it and before drawing.
QImage renderWindow(SpaceWindowController& c, Look look) {
    L10n::language = look.language;
    c.view()->retranslate();
    // Each nested layout asks its parent's again.
    for (int i = 0; i < 6; ++i) QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    const QImage image = testsupport::render(*c.window(), look);
    // Just the global language is set back. The view keeps the texts of this look until the next
    // call sets them again.
    L10n::language = testsupport::zh;
    return image;
}

// Takes the window through its states in order, scanning, not scanned and then the three tabs over
// a result, saving a picture of each state in each look.
TEST_F(SpaceWindowTest, ProbesAndPictures) {
    VolumeInfo home = volume("/", 494'000'000'000, 180'000'000'000);
    home.name = "Macintosh HD";
    world.mount({home, disk});
    // The volume has no result, so showing it starts a scan, which the latch holds for as long as
    // the pictures need.
    controller->show(home.id);
    ASSERT_EQ(latches.made(), 1u);
    latches[0].files = 182'344;
    latches[0].bytes = 61'200'000'000;
    // The counts reach the card when a progress interval has passed, so the clock is moved on
    // after they are written.
    world.clock.advance(ScanStore::progressInterval);

    // Saves the window in the given state once for each look; an empty file name means the picture
    // was not saved.
    auto picture = [&](const char* state) {
        for (const Look& look : testsupport::allLooks) {
            const QImage image = renderWindow(*controller, look);
            EXPECT_FALSE(testsupport::savePicture(image, "spacewindow", std::string("window-") + state, look).empty());
        }
    };
    picture("scanning");

    // Probes the background in the two colour schemes. The points lie in the header's top left
    // corner, 5 pixels in from the bottom right corner of the 1080 by 680 window, and near the
    // left edge beside the card.
    for (const auto scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        const QImage image = renderWindow(*controller, {scheme, testsupport::en});
        EXPECT_EQ(controller->view()->header()->height(), 46);
        EXPECT_EQ(controller->view()->header()->geometry().top(), 0);
        const QColor bg = scheme == Palette::Scheme::dark ? QColor(0x1C, 0x1A, 0x19) : QColor(0xF8, 0xF5, 0xEF);
        EXPECT_TRUE(testsupport::probe(image, QPoint(4, 4), bg));
        EXPECT_TRUE(testsupport::probe(image, QPoint(1075, 675), bg));
        EXPECT_TRUE(testsupport::probe(image, QPoint(60, 300), bg));
    }

    latches[0].files = 0;
    // Cancelling a first scan leaves no result, which brings up the card for the next picture.
    world.store->cancel(volumeKey(home.id));
    latches.releaseAll();
    world.settle();
    picture("notscanned");

    controller->view()->startScan();
    // The scan has to be running before the clock moves, or the 12.4 would not count as its
    // duration.
    latches[1].waitStarted();
    world.clock.advance(12.4);
    finishScan(home, sampleHome());
    VolumeScanPtr result = world.store->result("/");
    // The large files are added to the result already in the store. This has to happen before the
    // tab that lists them is built in the loop below.
    for (const auto& [path, size] : {std::pair<const char*, uint64_t>{"/root/Movies/trip-2023.mov", 38'000'000'000},
                                     {"/root/disk.img", 6'000'000'000},
                                     {"/root/Library/Caches/pip/wheels.tar", 4'200'000'000},
                                     {"/root/Documents/scans.zip", 2'100'000'000}}) {
        const std::string p = path;
        // The name is what follows the last slash, so /root/disk.img gives disk.img.
        result->top.push_back(BigFile::make(p.substr(p.rfind('/') + 1), p, size, std::nullopt));
    }
    const std::pair<SpaceModel::Tab, const char*> tabs[] = {
        {SpaceModel::Tab::map, "map"}, {SpaceModel::Tab::top, "top"}, {SpaceModel::Tab::dups, "dups"}};
    for (const auto& [tab, name] : tabs) {
        // Changing the tab rebuilds the content, so the pictures that follow show this tab over
        // the same result.
        controller->model().setTab(tab);
        picture(name);
    }
}

}  // namespace

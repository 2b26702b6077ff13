// The panel over a delegate's real model objects: rows and their geometry, the
// reported height, the entrance on each opening, the demo toggle, language
// changes, and how little a sample costs while nobody looks.
#include <gtest/gtest.h>

#include "services/updates/update_state.h"

#include <QApplication>
#include <QEvent>

#include "services/app_notifications.h"
#include "core/l10n.h"
#include "kit/block.h"
#include "kit/fade_blur.h"
#include "panel/block_views.h"
#include "tests/support/panel_fixtures.h"
#include "tests/support/view_pictures.h"
#include "tests/support/text_fit.h"

namespace {

using testsupport::PanelRig;

// Paint events of the panel and everything inside it.
struct PaintCounter : QObject {
    // The filter sits on the application because a filter on the panel alone would not see the
    // paint events of its children. The destructor takes it off again.
    explicit PaintCounter(QWidget* panel) : panel(panel) { qApp->installEventFilter(this); }
    ~PaintCounter() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* o, QEvent* e) override {
        if (e->type() == QEvent::Paint) {
            auto* w = qobject_cast<QWidget*>(o);
            // isAncestorOf does not count a widget as its own ancestor, so the panel is compared
            // directly. Paints of other windows do not count.
            if (w && (w == panel || panel->isAncestorOf(w))) ++paints;
        }
        // False lets the event go on to its receiver; the counter only watches.
        return false;
    }
    // Not owned. The panel must outlive the counter, which holds when the counter is declared
    // after it.
    QWidget* panel;
    int paints = 0;
};

// Sizes the panel to its content, as the popover does (adjustSize would cap a
// window at two thirds of the screen).
void fit(PanelView& panel) { panel.resize(panel.sizeHint()); }

// Lets every posted event and zero-time timer run until nothing more comes.
void settle() {
    // Work done in one pass may post more, hence the repeats. A timed animation is not waited for
    // here; that takes waitUntil.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// True only while the fade effect stands at exactly 1, fully hidden. A row without the effect, or
// one partway through its entrance, gives false.
bool hiddenNow(QWidget* row) {
    auto* e = qobject_cast<FadeBlurEffect*>(row->graphicsEffect());
    return e && e->hidden() == 1;
}

// Empty when the item has no block or one of another type, so a title check fails instead of
// crashing.
QString blockTitle(const PanelView& panel, PanelItem item) {
    auto* b = dynamic_cast<Block*>(panel.block(item));
    return b ? b->titleLine()->title() : QString();
}

class PanelViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::guiApp();
        L10n::language = 0;
    }
    void TearDown() override { L10n::language = 0; }
};

TEST_F(PanelViewTest, RowsAndTheirPlaces) {
    PanelRig rig("panelview-rows");
    testsupport::feed(rig.app->sampler(), rig.clock, testsupport::desktopSnapshot());
    auto panel = rig.makePanel();
    settle();
    QStringList ids;
    for (const PanelRow& r : panel->rows()) ids << r.id();
    EXPECT_EQ(ids, (QStringList{"cpu+gpu", "temp", "mem", "disk", "net+fan"}));  // no battery on the desktop

    struct Place {
        PanelItem item;
        int x, width;
    };
    // The panel is 300 wide with 8 at each side, which leaves 284 for a full row. Two half tiles
    // with 6 between them get (284 - 6) / 2 = 139 each, so the right one starts at 8 + 139 + 6 =
    // 153.
    const Place places[] = {{PanelItem::cpu, 8, 139}, {PanelItem::gpu, 153, 139}, {PanelItem::temp, 8, 284},
                            {PanelItem::mem, 8, 284}, {PanelItem::net, 8, 139},   {PanelItem::fan, 153, 139}};
    for (const Place& p : places) {
        QWidget* b = panel->block(p.item);
        ASSERT_NE(b, nullptr) << PanelItems::rawValue(p.item).toStdString();
        // A half tile sits inside its row, so its own position would be relative to that row;
        // mapTo gives it in panel coordinates.
        const QRect r(b->mapTo(panel.get(), QPoint(0, 0)), b->size());
        EXPECT_EQ(r.x(), p.x) << PanelItems::rawValue(p.item).toStdString();
        EXPECT_EQ(r.width(), p.width) << PanelItems::rawValue(p.item).toStdString();
    }
    // Both tiles of a row are equally tall; rows are 6 apart.
    EXPECT_EQ(panel->block(PanelItem::cpu)->height(), panel->block(PanelItem::gpu)->height());
    const QList<QWidget*> rows = panel->rowViews();
    // QRect::bottom() is the last pixel line inside, y + height - 1, so the 1 steps past it and
    // the 6 is the gap. A row at y 8 that is 60 tall has its bottom at 67, and the next starts at
    // 74.
    for (qsizetype i = 1; i < rows.size(); ++i) EXPECT_EQ(rows[i]->y(), rows[i - 1]->geometry().bottom() + 1 + 6);

    // A new pairing is a new row; a row whose identity stays keeps its widget.
    QWidget* memRow = panel->rowView("mem");
    QWidget* cpuGpu = panel->rowView("cpu+gpu");
    rig.app->prefs.setVisible(PanelItem::gpu, false);
    settle();
    EXPECT_EQ(panel->rowView("mem"), memRow);
    EXPECT_EQ(panel->rowView("cpu+gpu"), nullptr);
    EXPECT_NE(panel->rowView("cpu"), nullptr);
    // Only the addresses are compared; the old row may be gone by now and must not be
    // dereferenced.
    EXPECT_NE(panel->rowView("cpu"), cpuGpu);

    // The laptop has its battery row.
    testsupport::feed(rig.app->sampler(), rig.clock, testsupport::laptopSnapshot(), 1);
    settle();
    EXPECT_NE(panel->rowView("battery"), nullptr);
}

// The height goes out in two ways, through the callback given at construction and through the
// signal. The signal is connected only afterwards, so the two are compared after a later change,
// when both have heard it.
TEST_F(PanelViewTest, ReportedHeightIsTheWidgetsHeight) {
    PanelRig rig("panelview-height");
    testsupport::feed(rig.app->sampler(), rig.clock, testsupport::desktopSnapshot());
    std::vector<double> reported;
    auto panel = rig.makePanel([&](double h) { reported.push_back(h); });
    std::vector<double> signalled;
    QObject::connect(panel.get(), &PanelView::heightChanged, [&](double h) { signalled.push_back(h); });
    fit(*panel);
    panel->show();
    settle();
    ASSERT_FALSE(reported.empty());
    EXPECT_EQ(panel->width(), 300);
    EXPECT_EQ(reported.back(), panel->height());
    EXPECT_GT(reported.back(), 200);

    // All hidden: the footer alone, still a positive height.
    QSet<QString> all;
    for (PanelItem item : PanelItems::allCases()) all << PanelItems::rawValue(item);
    rig.app->prefs.setPanelHidden(all);
    settle();
    ASSERT_FALSE(signalled.empty());
    EXPECT_TRUE(panel->rowViews().isEmpty());
    EXPECT_EQ(reported.back(), signalled.back());
    EXPECT_EQ(reported.back(), panel->footer()->height() + 16);
    EXPECT_GT(panel->footer()->height(), 0);
    // The reported height follows the content, but the widget takes that size only when it is
    // resized, so it is fitted again before the comparison.
    fit(*panel);
    EXPECT_EQ(reported.back(), panel->height());
}

TEST_F(PanelViewTest, EachOpeningAfterTheFirstReplaysTheEntrance) {
    PanelRig rig("panelview-intro");
    testsupport::feed(rig.app->sampler(), rig.clock, testsupport::desktopSnapshot());
    rig.app->panelState.raise();  // a value before the panel exists is never replayed
    auto panel = rig.makePanel();
    fit(*panel);
    panel->show();
    settle();
    // Five rows and the footer. The pointers stay usable through both loops because no row changes
    // its identity.
    QList<QWidget*> moving = panel->rowViews();
    moving << panel->footer();
    ASSERT_EQ(moving.size(), 6);
    for (QWidget* w : moving) EXPECT_EQ(w->graphicsEffect(), nullptr);

    // With reduced motion no effect may appear, neither directly after raise() nor once the events
    // have run.
    panel->reduceMotion = true;
    for (int i = 0; i < 10; ++i) {
        rig.app->panelState.raise();
        for (QWidget* w : moving) EXPECT_EQ(w->graphicsEffect(), nullptr);
        settle();
    }

    panel->reduceMotion = false;
    for (int i = 0; i < 3; ++i) {
        rig.app->panelState.raise();
        // Checked without settling first: raise() must hide the rows before it returns, or they
        // could be painted in full before their entrance.
        for (QWidget* w : moving) EXPECT_TRUE(hiddenNow(w));
        // The effects must be gone at the end, and waiting for that also lets one entrance finish
        // before the next begins.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            return std::all_of(moving.begin(), moving.end(), [](QWidget* w) { return !w->graphicsEffect(); });
        }));
    }
}

TEST_F(PanelViewTest, DemoToggleExpandsTheFirstEjectableVolume) {
    PanelRig rig("panelview-demo");
    Snapshot s = testsupport::desktopSnapshot();
    s.volumes[0].id = "/";
    s.volumes[1].id = "ext1";
    s.volumes[2].id = "ext2";
    testsupport::feed(rig.app->sampler(), rig.clock, s, 1);
    auto panel = rig.makePanel();
    // A fresh Defaults on the same suite reads what was stored, so the check does not rest on what
    // prefs holds in memory.
    const auto stored = [&] { return Defaults(rig.suiteName).stringList("expandedDisks"); };

    // No events are run before the checks, so the notice has to be handled and the result stored
    // within post() itself.
    AppNotifications::shared().post("demoToggleDisk");
    EXPECT_EQ(rig.app->prefs.expandedDisks(), QSet<QString>{"ext1"});
    EXPECT_EQ(stored(), QStringList{"ext1"});
    AppNotifications::shared().post("someOtherNotice");
    EXPECT_EQ(stored(), QStringList{"ext1"});
    AppNotifications::shared().post("demoToggleDisk");
    EXPECT_TRUE(rig.app->prefs.expandedDisks().isEmpty());
    EXPECT_TRUE(stored().isEmpty());

    // Without an ejectable volume nothing changes.
    rig.app->prefs.setExpandedDisks({"/"});
    // Only "/" is left, already in the expanded set, so a toggle that fell back to the first
    // volume would empty the stored list.
    s.volumes.resize(1);
    testsupport::feed(rig.app->sampler(), rig.clock, s, 1);
    AppNotifications::shared().post("demoToggleDisk");
    EXPECT_EQ(stored(), QStringList{"/"});
}

TEST_F(PanelViewTest, LanguageChangeRetitlesTheOpenPanel) {
    PanelRig rig("panelview-language");
    testsupport::feed(rig.app->sampler(), rig.clock, testsupport::desktopSnapshot());
    auto panel = rig.makePanel();
    fit(*panel);
    panel->show();
    settle();
    EXPECT_EQ(blockTitle(*panel, PanelItem::mem), "記憶體");
    // The change goes through prefs instead of L10n::language so that the open panel learns of it.
    rig.app->prefs.setLanguage(1);
    settle();
    EXPECT_EQ(blockTitle(*panel, PanelItem::mem), "Memory");
    EXPECT_EQ(blockTitle(*panel, PanelItem::temp), "Temperature · last hour");
    EXPECT_EQ(blockTitle(*panel, PanelItem::disk), "Storage");
    EXPECT_EQ(blockTitle(*panel, PanelItem::cpu), "CPU");
}

// The two counters are held apart: rebuildCount tells that the models were built anew, the paint
// counter that a widget really redrew.
TEST_F(PanelViewTest, UnpublishedSamplesAndUnchangedModelsCostNothing) {
    PanelRig rig("panelview-quiet");
    Sampler& sampler = rig.app->sampler();
    testsupport::feed(sampler, rig.clock, testsupport::desktopSnapshot());
    auto panel = rig.makePanel();
    fit(*panel);
    panel->show();
    settle();
    PaintCounter counter(panel.get());
    const int rebuilds = panel->rebuildCount();

    sampler.setPublishing(false);
    Snapshot s = testsupport::desktopSnapshot();
    for (int i = 0; i < 100; ++i) {
        // The load runs from 0 to 99 and passes 85, where the tile turns hot, so a sample that got
        // through would show as a paint. Running events inside the loop keeps the samples from
        // merging into one change.
        s.cpuTotal = i;
        sampler.record(s);
        QCoreApplication::processEvents();
    }
    settle();
    EXPECT_EQ(counter.paints, 0);
    EXPECT_EQ(panel->rebuildCount(), rebuilds);

    // A burst of changes is one rebuild.
    sampler.publish();
    // No events run between publish() and this call, so both changes are pending together and must
    // end in one rebuild, not two.
    rig.app->prefs.setInterval(2);
    settle();
    EXPECT_EQ(panel->rebuildCount(), rebuilds + 1);
    EXPECT_GT(counter.paints, 0);

    // Publishing the same values again rebuilds the models but repaints nothing.
    counter.paints = 0;
    sampler.publish();
    settle();
    EXPECT_EQ(panel->rebuildCount(), rebuilds + 2);
    EXPECT_EQ(counter.paints, 0);

    // A new update notice is one rebuild too.
    UpdateState::shared().setPending(QStringLiteral("2.0"));
    settle();
    EXPECT_EQ(panel->rebuildCount(), rebuilds + 3);
    // UpdateState is shared by the whole process, so the notice is cleared for the tests that
    // follow.
    UpdateState::shared().setPending(std::nullopt);
}

TEST_F(PanelViewTest, Pictures) {
    PanelRig rig("panelview-pictures");
    testsupport::feed(rig.app->sampler(), rig.clock, testsupport::desktopSnapshot());
    auto panel = rig.makePanel();
    std::vector<testsupport::Look> looks(testsupport::allLooks.begin(), testsupport::allLooks.end());
    looks.insert(looks.end(), testsupport::longLooks.begin(), testsupport::longLooks.end());
    for (const testsupport::Look look : looks) {
        // The order matters: the language change reaches the texts through the event loop, only
        // then is the size hint right for them, and the picture is taken at the fitted size.
        rig.app->prefs.setLanguage(look.language);
        settle();
        fit(*panel);
        const QImage image = testsupport::render(*panel, look);
        EXPECT_EQ(image.width(), 300);
        EXPECT_EQ(image.height(), int(panel->contentHeight()));
        // The panel's background at the top left, a card's surface inside the first tile.
        EXPECT_TRUE(testsupport::probe(image, {2, 2}, Palette::bg, look.scheme));
        EXPECT_TRUE(testsupport::probe(image, {8 + 40, 8 + 3}, Palette::card, look.scheme));
        EXPECT_FALSE(testsupport::savePicture(image, "panel", "panel", look).empty());
        EXPECT_TRUE(testsupport::textsFit(*panel, "panel", look.language));
    }
}

}  // namespace

// The settings window shell over stand-in pages of fixed heights, and the
// activation policy's rules.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QTest>
#include <QApplication>
#include <QTemporaryDir>

#include "app/app_delegate.h"
#include "core/l10n.h"
#include "platform/desktop/activation_policy.h"
#include "platform/desktop/popover_window.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "settings/panel_editor.h"
#include "settings/settings_view.h"
#include "settings/tab_bar.h"
#include "spacewindow/space_window_controller.h"
#include "tests/app/delegate_components.h"
#include "tests/support/view_pictures.h"

namespace {

using Policy = ActivationPolicy::Policy;

class FixedView final : public QWidget {
public:
    explicit FixedView(int h) : h_(h) {}
    QSize sizeHint() const override { return {320, h_}; }
    bool hasHeightForWidth() const override { return true; }
    // The width is ignored, so a page keeps its height however the window is laid out and the
    // expected sums stay exact.
    int heightForWidth(int) const override { return h_; }

private:
    int h_;
};

class SettingsShell : public ::testing::Test {
protected:
    // The config folder is set before Defaults is built, so that it is in place when the settings
    // are opened. The policy belongs to the process, not to the fixture, and is put back to
    // accessory so that an earlier test's windows do not decide where this one starts.
    void SetUp() override {
        testsupport::guiApp();
        ASSERT_TRUE(dir.isValid());
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        defaults = std::make_unique<Defaults>("shell");
        ActivationPolicy::set(Policy::accessory);
    }
    std::unique_ptr<AppDelegate> make(bool standIns = true) {
        AppComponents c = testsupport::delegateComponents(*defaults, clock, dir.path());
        // Counts how often readiness is asked for and answers that no tool is ready.
        c.toolReady = [this] { ++readinessChecks; return false; };
        if (standIns) {
            c.makeSettingsView = [](std::optional<int> page, bool) -> QWidget* {
                static const int heights[] = {300, 200, 450, 250};
                // Without a page number this is the tab strip, 40 high. Pages 0 to 3 are 300, 200,
                // 450 and 250 high.
                return new FixedView(page ? heights[*page] : 40);
            };
        }
        return std::make_unique<AppDelegate>(std::move(c));
    }
    // Declared first and so destroyed last: the folder outlives the defaults.
    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<Defaults> defaults;
    int readinessChecks = 0;
};

TEST_F(SettingsShell, OneWindowForTwoOpeningsAndOneReadinessCheck) {
    auto d = make();
    d->createStatusItem();
    // The popover is opened first so that opening the settings has something to close.
    d->togglePanel();
    d->openSettings();
    EXPECT_FALSE(d->popover().isShown()) << "opening the settings closes the popover";
    QWidget* w = d->settingsWindow();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle(), "Pelorin");
    EXPECT_EQ(w->width(), 320);
    // 40 for the strip plus 300 for page 0.
    EXPECT_EQ(w->height(), 340);
    d->openSettings();
    EXPECT_EQ(d->settingsWindow(), w);
    // The count covers the whole test, the status item and the popover included, not just the
    // second opening.
    EXPECT_EQ(readinessChecks, 1);
    EXPECT_EQ(ActivationPolicy::current(), Policy::regular);
}

TEST_F(SettingsShell, TabsOutOfRangeAreIgnoredAndTheTopEdgeStays) {
    auto d = make();
    d->openSettings();
    QWidget* w = d->settingsWindow();
    // Taken before any tab change, as the reference for the resize below.
    const int top = w->geometry().top();
    // Valid tabs are 0 to 3. Both calls must leave tab 0 chosen rather than clamp to the nearest
    // end.
    d->selectSettingsTab(7);
    d->selectSettingsTab(-1);
    EXPECT_EQ(d->settingsTab, 0);
    d->selectSettingsTab(2);
    EXPECT_EQ(d->settingsTab, 2);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(d->settingsPages[i]->isVisible(), i == 2);
    // 40 + 450. The height is awaited because the window need not reach it within the call that
    // selects the tab.
    ASSERT_TRUE(testsupport::waitUntil([&] { return w->height() == 490; }));
    // Growing from 340 to 490 moves only the bottom edge.
    EXPECT_EQ(w->geometry().top(), top);
    EXPECT_EQ(d->settingsPages[2]->geometry(), QRect(0, 40, 320, 450));
}

// Two windows share one policy: it stays regular while either is open and falls back to accessory
// when the last one closes. Both closing orders are tried, since each window's close has to look
// at the other.
TEST_F(SettingsShell, PolicyTableAndTheLastTabOnReopening) {
    auto d = make();
    d->openSettings();
    d->selectSettingsTab(3);
    d->settingsWindow()->close();
    EXPECT_EQ(ActivationPolicy::current(), Policy::accessory) << "closing it alone";

    // The same delegate opens the window again, so the tab is remembered across a close.
    d->openSettings();
    EXPECT_EQ(d->settingsTab, 3);
    EXPECT_TRUE(d->settingsPages[3]->isVisible());
    d->spaceWindow().show(std::nullopt);
    d->settingsWindow()->close();
    EXPECT_EQ(ActivationPolicy::current(), Policy::regular) << "the space window is still open";
    d->spaceWindow().window()->close();
    QApplication::processEvents();  // the close report arrives on the next turn
    EXPECT_EQ(ActivationPolicy::current(), Policy::accessory);

    d->openSettings();
    d->spaceWindow().show(std::nullopt);
    d->spaceWindow().window()->close();
    QApplication::processEvents();
    EXPECT_EQ(ActivationPolicy::current(), Policy::regular) << "the settings window is still open";
}

TEST_F(SettingsShell, NoUpdateButtonWithoutAController) {
    auto d = make(false);
    ASSERT_FALSE(d->updater->controller());
    d->openSettings();
    const QString check = L10n::text("檢查更新…");
    // Every page is searched, the hidden ones too, and findChildren goes down through nested
    // widgets.
    for (QWidget* page : d->settingsPages)
        for (QAbstractButton* b : page->findChildren<QAbstractButton*>()) EXPECT_NE(b->text(), check);
}

// Where `w` lies in its window.
QRect inWindow(const QWidget& w) { return QRect(w.mapTo(w.window(), QPoint(0, 0)), w.size()); }

// The Panel page as the window shows it: every hidden item's chip inside the
// window, below the board and above the reset button, for 0 to 8 hidden items
// and the widths of Chinese, English and Spanish texts.
TEST_F(SettingsShell, EveryHiddenChipInsideTheVisiblePanelPage) {
    auto d = make(false);
    d->openSettings();
    d->selectSettingsTab(1);
    QWidget* window = d->settingsWindow();
    QWidget* page = d->settingsPages[1];
    const QList<PanelItem> order{PanelItem::temp, PanelItem::mem, PanelItem::disk, PanelItem::cpu,
                                 PanelItem::gpu, PanelItem::net, PanelItem::fan, PanelItem::battery};
    for (int language : {testsupport::zh, testsupport::en, testsupport::es}) {
        d->prefs.setLanguage(language);
        for (int n = 0; n <= 8; ++n) {
            QSet<QString> hidden;
            // Hides the first n of the order: n = 3 hides temp, mem and disk, n = 8 all eight.
            for (int i = 0; i < n; ++i) hidden << PanelItems::rawValue(order[i]);
            d->prefs.setPanelHidden(hidden);
            // The page takes up the new texts and chips before the window is fitted to it; the
            // second round lets the new geometry settle before it is measured.
            QApplication::processEvents();
            d->resizeSettingsWindow(false);
            QApplication::processEvents();
            const std::string label = "language " + std::to_string(language) + ", " + std::to_string(n) + " hidden";
            const QRect shown = window->rect();
            // Strip and page fill the window exactly, with no gap and nothing cut off.
            EXPECT_EQ(window->height(), d->settingsTabsHost->height() + page->height()) << label;
            const QRect board = inWindow(*page->findChild<QWidget*>("editor"));
            const QRect reset = inWindow(*page->findChild<QWidget*>("resetPanel"));
            EXPECT_TRUE(shown.contains(reset)) << label;
            int count = 0;
            const QWidget* chips = page->findChild<QWidget*>("hiddenChips");
            // Direct children only, so that widgets inside a chip are not counted as chips.
            for (QWidget* chip : chips->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (!chip->isVisibleTo(window)) continue;
                ++count;
                const QRect c = inWindow(*chip);
                EXPECT_TRUE(shown.contains(c)) << label << ": a chip at " << c.y() << " in a window " << shown.height() << " high";
                // QRect::bottom() is the last row inside: a board 100 high at 0 ends at 99, so a
                // chip starting at 100 touches it and still passes.
                EXPECT_GT(c.top(), board.bottom()) << label;
                EXPECT_LT(c.bottom(), reset.top()) << label;
            }
            // Without the count a missing chip would go unnoticed, as the loop checks only those
            // it finds.
            EXPECT_EQ(count, n) << label;
        }
    }
    d->prefs.setLanguage(0);
}

// A drag that splits the pair of small tiles adds a row to the board at once;
// the window grows with it, so the reset button stays below the board and
// inside the window while the drag goes on.
TEST_F(SettingsShell, WindowFollowsTheBoardDuringADrag) {
    auto d = make(false);
    d->openSettings();
    // As the user gets there: a click on the strip's Panel tab.
    TabBar* bar = static_cast<SettingsView*>(d->settingsTabsHost)->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRects()[1].center().toPoint());
    ASSERT_EQ(d->settingsTab, 1);
    QWidget* window = d->settingsWindow();
    QWidget* page = d->settingsPages[1];
    auto* editor = static_cast<PanelEditor*>(page->findChild<QWidget*>("editor"));
    QWidget* reset = page->findChild<QWidget*>("resetPanel");
    // The baseline is taken once the window has settled; otherwise the 41 below would be measured
    // from a height still changing.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->height() == d->settingsTabsHost->height() + page->height(); }));
    const int before = window->height();
    const int boardBefore = editor->height();

    // gpu, dragged onto temp's place: cpu alone, temp, gpu alone; one row more.
    const QPointF from = editor->frames().rect(PanelItem::gpu).center();
    // Both points are fixed before the press, because the tiles' frames change as the drag
    // reorders them.
    const QPointF to = editor->frames().rect(PanelItem::temp).center();
    // Frames are in the tile area's coordinates; mouse events need the editor widget's own.
    const auto at = [](QPointF area) { return PanelEditor::toBoard(area).toPoint(); };
    QTest::mousePress(editor, Qt::LeftButton, {}, at(from));
    // Eight even moves: step 4 is halfway, step 8 exactly on the target.
    for (int step = 1; step <= 8; ++step) QTest::mouseMove(editor, at(from + (to - from) * step / 8.0));
    // The new order begins cpu, temp, gpu, which puts gpu at index 2.
    ASSERT_TRUE(testsupport::waitUntil([&] { return editor->model().order().indexOf(PanelItem::gpu) == 2; }));
    // The button stays down until after the pictures, so the sizes below belong to a drag still
    // going on.
    ASSERT_TRUE(editor->model().dragging());
    // The added row is 41 high. The board must have grown by now, while the window is given time
    // to follow.
    EXPECT_EQ(editor->height(), boardBefore + 41);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->height() == before + 41; })) << window->height();
    EXPECT_TRUE(window->rect().contains(inWindow(*reset)));
    EXPECT_GT(inWindow(*reset).top(), inWindow(*editor).bottom());
    for (const auto& look : testsupport::allLooks) {
        d->prefs.setLanguage(look.language);
        QApplication::processEvents();
        testsupport::savePicture(testsupport::render(*window, look), "shell", "settings-dragging", look);
    }
    d->prefs.setLanguage(0);
    QTest::mouseRelease(editor, Qt::LeftButton, {}, at(to));
    // The stored order keeps the split: the window stays as high as its content.
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->height() == d->settingsTabsHost->height() + page->height(); }));
    EXPECT_EQ(window->height(), before + 41);
}

TEST_F(SettingsShell, Pictures) {
    auto d = make(false);
    d->openSettings();
    EXPECT_GT(d->settingsTabsHost->height(), 20) << "the tab strip has its height";
    // The first page starts right under the strip, whatever height the real strip takes.
    EXPECT_EQ(d->settingsPages[0]->y(), d->settingsTabsHost->height());
    for (const auto& look : testsupport::allLooks) {
        // The views follow the language setting.
        d->prefs.setLanguage(look.language);
        // The new texts are taken up before the resize, so each picture has the height its
        // language needs.
        QApplication::processEvents();
        d->resizeSettingsWindow(false);
        testsupport::savePicture(testsupport::render(*d->settingsWindow(), look), "shell", "settings", look);
    }
    d->prefs.setLanguage(0);
}

}  // namespace

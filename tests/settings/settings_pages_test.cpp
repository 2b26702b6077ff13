// What the pages' controls do: the panel page's chips and reset, the general
// page's refresh rate, open at login and permissions, and the About page's
// tool row over fake tools.
#include <gtest/gtest.h>

#include <QApplication>
#include <QAbstractItemView>
#include <QLayout>
#include <QSignalSpy>
#include <QTest>

#include <QDir>
#include <QFile>

#include "services/app_notifications.h"
#include "services/backup_app.h"
#include "core/l10n.h"
#include "kit/buttons.h"
#include "kit/segmented.h"
#include "kit/tween.h"
#include "settings/hidden_chip.h"
#include "settings/language_picker.h"
#include "settings/page_parts.h"
#include "settings/setting_rows.h"
#include "settings/settings_pages.h"
#include "settings/settings_view.h"
#include "tests/core/tool_test_support.h"
#include "tests/settings/settings_env.h"

// Drives the settings pages as a user would: a page or a whole view is built over a Store, its
// controls are found by object name and clicked, and the outcome is checked in the live Prefs, in
// the widgets and often in a second Defaults read from the same suite. The language is
// process-wide, so tests that depend on it set it first, and several put it back to 0. PrintTo
// stays outside the unnamed namespace so that googletest can find it through PanelItem and print
// readable names when a comparison fails.
void PrintTo(PanelItem item, std::ostream* os) { *os << PanelItems::rawValue(item).toStdString(); }

namespace {

using P = PanelItem;
using settingstest::Store;

// A set carries no order, so when this is used to hide every item, the order of the chips can come
// only from the stored panel order.
QSet<QString> allRawValues() {
    QSet<QString> all;
    for (P item : PanelItems::allCases()) all << PanelItems::rawValue(item);
    return all;
}

// Reads the chips in layout order, which is the order on screen. The static cast holds only while
// the layout contains nothing but HiddenChip widgets, and the page must have a child named
// hiddenChips, since neither lookup is checked.
QList<P> chipItems(QWidget& page) {
    QList<P> items;
    auto* chips = page.findChild<QWidget*>("hiddenChips");
    for (int i = 0; i < chips->layout()->count(); ++i)
        items << static_cast<HiddenChip*>(chips->layout()->itemAt(i)->widget())->item();
    return items;
}

TEST(SettingsModel, HiddenItemsFollowTheStoredOrder) {
    const QList<P> order{P::mem, P::cpu, P::temp, P::gpu};
    EXPECT_EQ(hiddenItems(order, {}), QList<P>{});
    // The result walks the order and not the hidden names, so mem comes before gpu. "nonsense"
    // names no item and fan is missing from this order, so both drop out.
    EXPECT_EQ(hiddenItems(order, {"gpu", "mem", "nonsense", "fan"}), (QList<P>{P::mem, P::gpu}));
}

TEST(PanelPage, ChipsListHiddenItemsAndAddThemBack) {
    Store store;
    std::unique_ptr<PageColumn> page(makePanelPage(*store.prefs));
    EXPECT_TRUE(page->findChild<QWidget*>("hiddenHeading")->isHidden());
    EXPECT_TRUE(page->findChild<QWidget*>("hiddenChips")->isHidden());
    EXPECT_TRUE(chipItems(*page).isEmpty());

    // This is the default order reversed, so chips listed in the default order would fail the
    // comparison below. The page already exists and has to follow both setters by itself.
    store.prefs->setPanelOrder({P::battery, P::fan, P::net, P::disk, P::mem, P::temp, P::gpu, P::cpu});
    store.prefs->setPanelHidden(allRawValues());
    EXPECT_FALSE(page->findChild<QWidget*>("hiddenHeading")->isHidden());
    EXPECT_EQ(chipItems(*page), (QList<P>{P::battery, P::fan, P::net, P::disk, P::mem, P::temp, P::gpu, P::cpu}));

    // The chips need real geometry before one can be clicked at its center, so the page is sized
    // and shown first.
    page->resize(page->sizeHint());
    page->show();
    auto* chip = static_cast<HiddenChip*>(page->findChild<QWidget*>("hiddenChips")->layout()->itemAt(3)->widget());
    ASSERT_EQ(chip->item(), P::disk);
    QTest::mouseClick(chip, Qt::LeftButton, {}, chip->rect().center());
    EXPECT_TRUE(store.prefs->isVisible(P::disk));
    // Adding an item back also moves it: disk was fourth in the stored order and now stands last,
    // both in Prefs and in the saved suite.
    EXPECT_EQ(store.prefs->panelOrder().last(), P::disk);
    EXPECT_EQ(store.reread()->stringList("panelOrder").last(), "disk");
    EXPECT_EQ(chipItems(*page).size(), 7);
}

// The first `n` items of an order that starts with temp, mem and disk, hidden.
QSet<QString> firstHidden(int n) {
    // All eight items are listed, so n may run from 0 to 8; a larger n would read past the end.
    // For n = 3 the result is temp, mem and disk.
    const QList<P> order{P::temp, P::mem, P::disk, P::cpu, P::gpu, P::net, P::fan, P::battery};
    QSet<QString> hidden;
    for (int i = 0; i < n; ++i) hidden << PanelItems::rawValue(order[i]);
    return hidden;
}

// Where `w` lies in `page`'s coordinates.
QRect within(const QWidget& page, const QWidget& w) { return QRect(w.mapTo(&page, QPoint(0, 0)), w.size()); }

// Every chip of the page, shown, inside the page, between the board and the
// reset button, none over another.
void expectChipsInside(QWidget& page, int n, const std::string& label) {
    // The page's own rectangle starts at 0,0, so everything compared with it is first mapped into
    // the page's coordinates by within().
    const QRect area = page.rect();
    const QRect board = within(page, *page.findChild<QWidget*>("editor"));
    const QRect reset = within(page, *page.findChild<QWidget*>("resetPanel"));
    EXPECT_TRUE(area.contains(board)) << label;
    EXPECT_TRUE(area.contains(reset)) << label << ": reset at " << reset.y() << "+" << reset.height() << " in " << area.height();
    QList<QRect> chips;
    // The chips are the flow's children (HiddenChip has no meta-object of its own to find it by).
    for (QWidget* chip : page.findChild<QWidget*>("hiddenChips")->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        if (chip->isVisibleTo(&page)) chips << within(page, *chip);
    // A failed ASSERT leaves only this helper, not the calling test, so the caller goes on with
    // its next count or language.
    ASSERT_EQ(chips.size(), n) << label;
    // With nothing hidden the heading is hidden too, and its geometry would say nothing about the
    // layout.
    if (n > 0) {
        const QRect heading = within(page, *page.findChild<QWidget*>("hiddenHeading"));
        EXPECT_GE(heading.top(), board.bottom()) << label << ": the heading slides over the board";
    }
    for (qsizetype i = 0; i < chips.size(); ++i) {
        const QRect c = chips[i];
        EXPECT_TRUE(area.contains(c)) << label << " chip " << i << " at " << c.x() << "," << c.y();
        EXPECT_GT(c.top(), board.bottom()) << label << " chip " << i;
        EXPECT_LT(c.bottom(), reset.top()) << label << " chip " << i;
        // Comparing each chip with the earlier ones covers every pair once: 28 comparisons for
        // eight chips.
        for (qsizetype j = 0; j < i; ++j) EXPECT_FALSE(c.intersects(chips[j])) << label << " chips " << j << ", " << i;
    }
}

TEST(PanelPage, EveryChipInsideThePageForAnyNumberHidden) {
    Store store;
    const auto view = std::make_unique<SettingsView>(*store.prefs, nullptr, [] {}, std::function<void(int)>(),
                                                     std::function<void()>(), SettingsPart::page(1), 1, false);
    view->show();
    for (int language : {testsupport::zh, testsupport::en, testsupport::es}) {
        store.prefs->setLanguage(language);
        // The same view is kept through all 27 combinations of language and count, so each layout
        // grows out of the previous one and stale chips or heights would show up.
        for (int n = 0; n <= 8; ++n) {
            store.prefs->setPanelHidden(firstHidden(n));
            QApplication::processEvents();
            // As the snapshot mode and the window shell size it: its height for its width.
            view->resize(320, view->heightForWidth(320));
            // Events are processed once before the height is asked for, so that it reflects the
            // new chips, and again here, so that the resize has reached the children before their
            // positions are read.
            QApplication::processEvents();
            expectChipsInside(*view->page(SettingsPage::panel),
                              n, "language " + std::to_string(language) + ", " + std::to_string(n) + " hidden");
            if (n == 3 || n == 8) {
                // The board's tiles have finished leaving.
                ASSERT_TRUE(testsupport::waitUntil([&] {
                    // A picture taken while a tween runs would catch tiles halfway, so rendering
                    // waits until no tween under the view is running.
                    for (const Tween* t : view->findChildren<Tween*>())
                        if (t->running()) return false;
                    return true;
                }));
                for (const auto scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
                    const testsupport::Look look{scheme, language};
                    const QImage image = testsupport::render(*view, look);
                    // The last chip is drawn: its capsule's fill beside its plus sign.
                    QList<QWidget*> chips;
                    for (QWidget* c : view->findChild<QWidget*>("hiddenChips")->findChildren<QWidget*>(
                             QString(), Qt::FindDirectChildrenOnly))
                        if (c->isVisibleTo(view.get())) chips << c;
                    // The last chip is the one most likely to be cut off when the height is too
                    // small. The probe sits 4 pixels in from its left edge at mid-height, on the
                    // capsule's fill.
                    const QRect last = within(*view, *chips.back());
                    EXPECT_TRUE(testsupport::probe(image, QPoint(last.left() + 4, last.center().y()), Palette::track, scheme,
                                                   Palette::color(Palette::card, scheme)))
                        << "language " << language << ", " << n << " hidden";
                    testsupport::savePicture(image, "settings", "panel-hidden" + std::to_string(n), look);
                }
            }
        }
    }
    // Later tests in the same process would otherwise inherit the last language of the loop.
    store.prefs->setLanguage(0);
}

TEST(PanelPage, ResetWritesBothKeysEvenOnTheDefaultLayout) {
    Store store;
    std::unique_ptr<PageColumn> page(makePanelPage(*store.prefs));
    page->show();
    // Building and showing the page must not write anything: the keys are absent here, so finding
    // them later proves that the click stored them.
    EXPECT_FALSE(store.reread()->contains("panelOrder"));
    EXPECT_FALSE(store.reread()->contains("panelHidden"));
    auto* reset = page->findChild<ChipLookButton*>("resetPanel");
    QTest::mouseClick(reset, Qt::LeftButton, {}, reset->rect().center());
    const auto stored = store.reread();
    EXPECT_EQ(stored->stringList("panelOrder"),
              (QStringList{"cpu", "gpu", "temp", "mem", "disk", "net", "fan", "battery"}));
    // An absent key could also read as an empty list, so contains() is what shows that the empty
    // list was really written.
    EXPECT_TRUE(stored->contains("panelHidden"));
    EXPECT_TRUE(stored->stringList("panelHidden").isEmpty());
}

TEST(GeneralPage, IntervalOffTheOptionsSelectsNothingAndAClickStoresOne) {
    // The seed runs before Prefs is built, so Prefs meets 1.5 as a value left from an earlier
    // start. It is kept as it is and not moved to the nearest option.
    Store store([](Defaults& d) { d.setDouble("interval", 1.5); });
    ASSERT_EQ(store.prefs->interval(), 1.5);
    std::unique_ptr<PageColumn> page(makeGeneralPage(*store.prefs));
    page->resize(page->sizeHint());
    page->show();
    auto* interval = page->findChild<Segmented*>("interval");
    EXPECT_EQ(interval->selectedIndex(), std::nullopt);
    // The control has three options, so the first third of its width is the option that stores
    // 0.5.
    const QRectF first = segmentRects(QSizeF(interval->size()), 3)[0];
    QTest::mouseClick(interval, Qt::LeftButton, {}, first.center().toPoint());
    EXPECT_EQ(store.prefs->interval(), 0.5);
    EXPECT_EQ(store.reread()->doubleValue("interval"), 0.5);
    EXPECT_EQ(interval->selectedIndex(), 0);
}

// The switch for the backup app shows only where that app is installed; the
// stored choice stays as it was either way.
TEST(GeneralPage, BackupAppSwitchOnlyWhereTheAppIsInstalled) {
    // The choice is stored explicitly as false, so the checks in the loop can tell an untouched
    // value from a missing key.
    Store store([](Defaults& d) { d.setBool("autoOpenBackup", false); });
    const QString data = QString::fromStdString(store.path("data"));
    ASSERT_TRUE(QDir().mkpath(data + "/applications"));
    const QByteArray savedHome = qgetenv("XDG_DATA_HOME");
    const QByteArray savedDirs = qgetenv("XDG_DATA_DIRS");
    qputenv("XDG_DATA_HOME", data.toLocal8Bit());
    // This folder does not exist, so an entry installed on the machine running the test cannot be
    // found and only the temporary data folder counts.
    qputenv("XDG_DATA_DIRS", (data + "/none").toLocal8Bit());
    // The order matters: the second round creates the entry and nothing removes it, so the round
    // without the app has to come first.
    for (bool installed : {false, true}) {
        if (installed) {
            // The file object closes at the end of this block, which flushes the entry to disk
            // before backupAppInstalled() looks for it.
            QFile entry(data + "/applications/com.tamsel.ferrowen.desktop");
            ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Ferrowen\nExec=/bin/true\n");
        }
        EXPECT_EQ(backupAppInstalled(), installed);
        std::unique_ptr<PageColumn> page(makeGeneralPage(*store.prefs));
        auto* row = page->findChild<ToggleRow*>("autoOpenBackup");
        EXPECT_EQ(row != nullptr, installed);
        if (row) {
            EXPECT_FALSE(row->toggle()->isChecked());
        }
        EXPECT_FALSE(store.prefs->autoOpenBackup());
        EXPECT_FALSE(store.reread()->boolean("autoOpenBackup"));
        EXPECT_TRUE(store.reread()->contains("autoOpenBackup"));
    }
    // Environment variables belong to the whole process, so the earlier values are put back for
    // the tests that follow.
    qputenv("XDG_DATA_HOME", savedHome);
    if (savedDirs.isEmpty()) qunsetenv("XDG_DATA_DIRS");
    else qputenv("XDG_DATA_DIRS", savedDirs);
}

TEST(GeneralPage, RefusedLoginItemLeavesTheSwitchOffAndShowsTheError) {
    // The entry's folder would have to be made under a regular file.
    Store store({}, "blocker/autostart/p.desktop");
    QFile blocker(QString::fromStdString(store.path("blocker")));
    // An empty regular file now stands where the entry path needs a folder, so creating the
    // autostart folder below it fails, even for root.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    std::unique_ptr<PageColumn> page(makeGeneralPage(*store.prefs));
    page->show();
    auto* row = page->findChild<ToggleRow*>("openAtLogin");
    EXPECT_EQ(row->detail(), L10n::text("登入後自動出現在選單列"));
    // The failed write comes back in two ways: the switch reads the unchanged value and stays off,
    // and the row's detail gives way to the login note.
    QTest::mouseClick(row->toggle(), Qt::LeftButton);
    EXPECT_FALSE(store.prefs->launchAtLogin());
    EXPECT_FALSE(row->toggle()->isChecked());
    EXPECT_FALSE(store.prefs->loginNote().isEmpty());
    EXPECT_EQ(row->detail(), store.prefs->loginNote());
}

// Share of the image's pixels within 8 of `c` in each channel.
double shareNear(const QImage& image, const QColor& c) {
    // The limit is inclusive and each channel is tested alone: for a channel value of 100,
    // anything from 92 to 108 counts. Alpha is ignored, and a null image gives 0 instead of
    // dividing by zero.
    qint64 near = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            near += std::abs(p.red() - c.red()) <= 8 && std::abs(p.green() - c.green()) <= 8 && std::abs(p.blue() - c.blue()) <= 8;
        }
    return image.isNull() ? 0 : double(near) / (double(image.width()) * image.height());
}

// The picker is drawn in the settings' colours in either scheme: closed on the
// segmented track with the language in ink, and open as a list on the card.
TEST(GeneralPage, LanguagePickerInTheSettingsColoursClosedAndOpen) {
    Store store;
    store.prefs->setLanguage(testsupport::en);
    const auto view = std::make_unique<SettingsView>(*store.prefs, nullptr, [] {}, std::function<void(int)>(),
                                                     std::function<void()>(), SettingsPart::page(0), 0, false);
    view->resize(320, view->heightForWidth(320));
    view->show();
    auto* picker = view->findChild<LanguagePicker*>("language");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->currentText(), "English");
    for (const auto scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        // The scheme is set on the view itself and not just passed to render(), because the open
        // list is grabbed from the live widget and has to take its colours from there.
        Palette::setScheme(view.get(), scheme);
        const QImage page = testsupport::render(*view, {scheme, testsupport::en});
        // The picker's rectangle is mapped into the view's coordinates, since the rendered image
        // covers the whole view.
        const QRect r(picker->mapTo(view.get(), QPoint(0, 0)), picker->size());
        const QColor card = Palette::color(Palette::card, scheme);
        EXPECT_TRUE(testsupport::probe(page, QPoint(r.left() + 4, r.center().y()), Palette::segTrack, scheme, card));
        EXPECT_TRUE(testsupport::probe(page, QPoint(r.right() - 3, r.center().y()), Palette::segTrack, scheme, card));
        // The language's name is written in ink over the track.
        const QImage closed = page.copy(r);
        // Multiplying the share by the area turns it back into a pixel count: 0.01 of a 100 by 20
        // picker would be 20 pixels, above the 10 asked for.
        EXPECT_GT(shareNear(closed, Palette::color(Palette::ink, scheme)) * closed.width() * closed.height(), 10);

        picker->showPopup();
        // The popup is a top-level window of its own, so it does not appear in a render of the
        // view and has to be grabbed separately.
        QWidget* list = picker->view()->window();
        ASSERT_TRUE(testsupport::waitUntil([&] { return list->isVisible(); }));
        EXPECT_NE(list, view->window());
        const QImage open = list->grab().toImage();
        // Mostly the card, with the ink of the six names on it; no light list on a dark card.
        EXPECT_GT(shareNear(open, card), 0.5) << (scheme == Palette::Scheme::dark ? "dark" : "light");
        EXPECT_EQ(picker->view()->palette().color(QPalette::Text), Palette::color(Palette::ink, scheme));
        EXPECT_EQ(picker->view()->palette().color(QPalette::Base), card);
        testsupport::savePicture(open, "settings", "language-list", {scheme, testsupport::en});
        picker->hidePopup();
        // The next round waits for the list to become visible, and a popup still open from this
        // scheme would satisfy that wait at once.
        ASSERT_TRUE(testsupport::waitUntil([&] { return !list->isVisible(); }));
    }
    store.prefs->setLanguage(0);
}

TEST(GeneralPage, PermissionsButtonPostsOpenOnboardingOnce) {
    Store store;
    std::unique_ptr<PageColumn> page(makeGeneralPage(*store.prefs));
    page->resize(page->sizeHint());
    page->show();
    // The spy records only what is emitted after it connects, so it has to exist before the click.
    // The count is asserted because the next line indexes the first record.
    QSignalSpy spy(&AppNotifications::shared(), &AppNotifications::posted);
    auto* open = page->findChild<ChipButton*>("permissions");
    QTest::mouseClick(open, Qt::LeftButton, {}, open->rect().center());
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), "openOnboarding");
}

TEST(GeneralPage, HotKeyDetailNamesTheKeyAsLinuxWritesIt) {
    Store store;
    store.prefs->setLanguage(1);
    std::unique_ptr<PageColumn> page(makeGeneralPage(*store.prefs));
    EXPECT_EQ(page->findChild<ToggleRow*>("hotkeyOn")->detail(), "Ctrl+Alt+M opens or closes the panel");
}

// The About page of a view, with its tool row's parts.
struct About {
    // Members are destroyed in reverse order, so the view, which works on this store's Prefs, goes
    // before the store does.
    Store store;
    std::unique_ptr<SettingsView> view;
    explicit About(std::function<void()> onCheckUpdates = {}) {
        // The tests compare literal Chinese texts, so the language is fixed before the view is
        // built.
        store.prefs->setLanguage(0);
        view = std::make_unique<SettingsView>(*store.prefs, nullptr, [] {}, std::function<void(int)>(),
                                              std::move(onCheckUpdates), SettingsPart::page(3), 3, false);
        view->resize(view->sizeHint());
        view->show();
    }
    QString status() const { return view->findChild<PageText*>("helperStatus")->text(); }
    QString note() const { return view->findChild<PageText*>("helperNote")->text(); }
    QWidget* remove() const { return view->findChild<QWidget*>("removeHelper"); }
    AboutPage* page() const { return static_cast<AboutPage*>(view->page(SettingsPage::about)); }
};

TEST(AboutPage, NoToolShowsNotInstalledAndNoRemoveButton) {
    // The sandbox comes before the view, because the view reads the tool's state as it appears and
    // has to meet the sandbox's paths and not the machine's own.
    toolsupport::ToolSandbox box;
    About about;
    EXPECT_FALSE(about.view->helperInstalled());
    EXPECT_EQ(about.status(), "未安裝");
    EXPECT_EQ(about.note(), L10n::text("控制元件說明"));
    EXPECT_TRUE(about.remove()->isHidden());
    // Without a callback the button is not created at all, unlike the remove button, which exists
    // but stays hidden.
    EXPECT_EQ(about.view->findChild<QWidget*>("checkUpdates"), nullptr);
    int checks = 0;
    About withUpdates([&] { ++checks; });
    auto* check = withUpdates.view->findChild<ChipButton*>("checkUpdates");
    ASSERT_NE(check, nullptr);
    QTest::mouseClick(check, Qt::LeftButton, {}, check->rect().center());
    EXPECT_EQ(checks, 1);
}

TEST(AboutPage, RemovalCancelledAtThePromptThenDoneAsRoot) {
    if (!toolsupport::isRoot()) GTEST_SKIP() << "a root-owned setuid fake tool needs root";
    toolsupport::ToolSandbox box;
    box.installFake("#!/bin/sh\necho 2\n");
    // Changed paths take effect through apply(). As the test runs as root, directWhenRoot is
    // switched off to send the removal through the fake pkexec.
    box.paths.admin.pkexec = box.root + "/fake-pkexec";
    box.paths.admin.directWhenRoot = false;
    box.apply();
    // pkexec exits with 126 when the user dismisses the authorization dialog, so this script plays
    // a cancelled prompt and leaves the tool in place.
    toolsupport::writeFile(box.paths.admin.pkexec, "#!/bin/sh\nexit 126\n", 0755);

    About about;
    EXPECT_TRUE(about.view->helperInstalled()) << "read again when the page appears";
    EXPECT_EQ(about.status(), "已安裝");
    ASSERT_FALSE(about.remove()->isHidden());
    // The outcome is checked straight after the click without waiting, so the removal attempt has
    // to finish within the click handler.
    QTest::mouseClick(about.remove(), Qt::LeftButton, {}, about.remove()->rect().center());
    EXPECT_EQ(about.note(), "已取消授權");
    EXPECT_EQ(about.view->helperNote(), "已取消授權");
    EXPECT_EQ(about.status(), "已安裝");
    EXPECT_FALSE(about.remove()->isHidden());
    EXPECT_TRUE(toolsupport::exists(box.paths.toolPath));

    // Now the removal runs directly as root and passes by the fake pkexec, which would still
    // cancel it. The same view is used, so its status and button must update in place.
    box.paths.admin.directWhenRoot = true;
    box.apply();
    QTest::mouseClick(about.remove(), Qt::LeftButton, {}, about.remove()->rect().center());
    EXPECT_FALSE(toolsupport::exists(box.paths.toolPath));
    EXPECT_EQ(about.status(), "未安裝");
    EXPECT_TRUE(about.remove()->isHidden());
    EXPECT_EQ(about.note(), "已取消授權") << "a successful removal leaves the note";
}

TEST(AboutModel, VersionLineAndStatus) {
    L10n::language = 0;
    EXPECT_EQ(aboutModel(false, QString(), "1.4.2").versionLine, "版本 1.4.2");
    // An empty version and a lone "?" both stand for an unknown version and give a dash, so
    // neither reaches the user as it is.
    EXPECT_EQ(aboutModel(false, QString(), QString()).versionLine, "版本 —");
    EXPECT_EQ(aboutModel(false, QString(), "?").versionLine, "版本 —");
    const AboutModel installed = aboutModel(true, "boom", "1");
    EXPECT_EQ(installed.status, "已安裝");
    EXPECT_EQ(installed.statusRole, Palette::ink);
    EXPECT_EQ(installed.note, "boom");
    EXPECT_TRUE(installed.showRemove);
}

}  // namespace

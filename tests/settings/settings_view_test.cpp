// The settings view: which part draws what, the tab bar's clicks and language,
// and the pictures of every page.
#include <gtest/gtest.h>

#include <QTest>

#include "core/l10n.h"
#include "kit/app_icon.h"
#include "settings/page_column.h"
#include "settings/setting_rows.h"
#include "settings/settings_view.h"
#include "settings/tab_bar.h"
#include "tests/settings/settings_env.h"
#include "tests/support/text_fit.h"

namespace {

// The variable exists only so that its initialiser runs before main() and registers the
// environment; GoogleTest takes ownership of the object and deletes it.
[[maybe_unused]] auto* const environment =
    ::testing::AddGlobalTestEnvironment(new visualtest::Environment("test_settings_pages"));

using settingstest::Store;

// An empty `part` and SettingsPart::tabs() are different requests: the first gives a view with the
// tab bar and the pages, the second a tab bar with no page. The view follows the caller's Prefs,
// so a test can change the language after building it.
std::unique_ptr<SettingsView> makeView(Prefs& prefs, std::optional<SettingsPart> part, int tab = 0,
                                       std::function<void(int)> onTabChange = {}) {
    return std::make_unique<SettingsView>(prefs, nullptr, [] {}, std::move(onTabChange), std::function<void()>(), part,
                                          tab, false);
}

TEST(SettingsPart, IndexChoosesThePageAndTabsEqualNoPage) {
    // Indexes 0 to 2 have pages of their own, and the last two rows pin down that an index out of
    // range, above or below, falls to the about page instead of failing.
    const std::pair<int, SettingsPage> cases[] = {{0, SettingsPage::general}, {1, SettingsPage::panel},
                                                  {2, SettingsPage::menuBar}, {3, SettingsPage::about},
                                                  {7, SettingsPage::about},   {-1, SettingsPage::about}};
    Store store;
    for (const auto& [index, page] : cases) {
        EXPECT_EQ(pageForIndex(index), page) << index;
        const auto view = makeView(*store.prefs, SettingsPart::page(index));
        EXPECT_EQ(view->shownPage(), page) << index;
        EXPECT_NE(view->page(page), nullptr) << index;
        EXPECT_EQ(view->tabBar(), nullptr) << index;
        EXPECT_EQ(view->width(), 320);
    }
    // Parts compare by value: two made separately with the same content are equal, and tabs() must
    // not share a value with the part of a real page.
    EXPECT_EQ(SettingsPart::tabs(), SettingsPart::tabs());
    EXPECT_EQ(SettingsPart::page(2), SettingsPart::page(2));
    EXPECT_NE(SettingsPart::page(2), SettingsPart::page(3));
    for (int i : {0, 1, 2, 3}) EXPECT_NE(SettingsPart::tabs(), SettingsPart::page(i)) << i;
    const auto tabs = makeView(*store.prefs, SettingsPart::tabs());
    EXPECT_EQ(tabs->shownPage(), std::nullopt);
    EXPECT_NE(tabs->tabBar(), nullptr);
}

TEST(SettingsView, EveryTabClickIsReportedAlsoOnTheSelectedTab) {
    Store store;
    QList<int> calls;
    // Both forms that have a tab bar go through the same clicks, since they must report alike
    // although only the first has pages to switch.
    for (std::optional<SettingsPart> part : {std::optional<SettingsPart>(), std::optional(SettingsPart::tabs())}) {
        calls.clear();
        const auto view = makeView(*store.prefs, part, 0, [&](int i) { calls << i; });
        // The clicks below are aimed at coordinates inside the bar, so the view gets its size and
        // is shown first.
        view->resize(view->sizeHint());
        view->show();
        TabBar* bar = view->tabBar();
        // tabRects() is asked again for each click, so the position fits the bar as it is laid out
        // at that moment.
        const auto click = [&](int i) { QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRects()[i].center().toPoint()); };
        click(1);
        click(1);
        click(3);
        click(0);
        // The second click on tab 1 has to appear as well; reporting only changes would give 1, 3,
        // 0.
        EXPECT_EQ(calls, (QList<int>{1, 1, 3, 0}));
        EXPECT_EQ(view->tab(), 0);
        click(2);
        EXPECT_EQ(view->tab(), 2);
        EXPECT_EQ(bar->tab(), 2);
        // Only the view without a part owns pages. After the click on index 2 its menu bar page is
        // the one not hidden, while the general page it started on is.
        if (!part) {
            EXPECT_EQ(view->shownPage(), SettingsPage::menuBar);
            EXPECT_FALSE(view->page(SettingsPage::menuBar)->isHidden());
            EXPECT_TRUE(view->page(SettingsPage::general)->isHidden());
        }
    }
}

TEST(SettingsView, LanguageSwitchReachesTheOpenTabBar) {
    Store store;
    // Sets the starting language explicitly, so that the widths kept in `before` belong to the
    // Chinese titles.
    store.prefs->setLanguage(0);
    const auto view = makeView(*store.prefs, SettingsPart::tabs());
    // A second view on the same Prefs is needed for the row check, because the tabs part holds no
    // page.
    const auto page = makeView(*store.prefs, SettingsPart::page(2));
    EXPECT_EQ(tabTitles(), (QStringList{"一般", "面板", "選單列", "關於"}));
    // This list is a copy, so it still holds the old widths after the switch.
    const QList<QRectF> before = view->tabBar()->tabRects();
    store.prefs->setLanguage(1);
    EXPECT_EQ(tabTitles(), (QStringList{"General", "Panel", "Menu bar", "About"}));
    // The bar measures its new titles, and the page's rows read in English.
    EXPECT_NE(view->tabBar()->tabRects()[0].width(), before[0].width());
    // The same row object is checked before and after the switch back, which shows that an
    // existing row is retitled in place.
    const auto* compact = page->findChild<ToggleRow*>("compactMenuBar");
    ASSERT_NE(compact, nullptr);
    EXPECT_EQ(compact->title(), "Compact mode");
    store.prefs->setLanguage(0);
    EXPECT_EQ(compact->title(), QString::fromUtf8("精簡模式"));
}

TEST(SettingsView, UnderlineUnderTheSelectedTabInHot) {
    Store store;
    const auto view = makeView(*store.prefs, SettingsPart::tabs(), 1);
    for (const auto scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
        const QImage image = testsupport::render(*view, {scheme, testsupport::en});
        // The optional is dereferenced unchecked: a bar with tab 1 selected is expected to have an
        // underline.
        const QRectF line = *view->tabBar()->underlineRect();
        EXPECT_EQ(line.height(), 2);
        EXPECT_NEAR(line.width(), view->tabBar()->tabRects()[1].width(), 1e-9);
        const QColor card = Palette::color(Palette::card, scheme);
        EXPECT_TRUE(testsupport::probe(image, line.center().toPoint(), Palette::hot, scheme, card));
        // Under the other tabs only the card.
        const QRectF other = view->tabBar()->tabRects()[2];
        // The probe takes x from the middle of tab 2 and y from the underline, so it looks at the
        // row of pixels where a line would be if it ran too far.
        EXPECT_TRUE(testsupport::probe(image, QPoint(int(other.center().x()), int(line.center().y())), Palette::card, scheme));
    }
}

// The titles stay inside the 320-pt bar in every language, 22 apart where they
// fit (Chinese, English) and closer in Spanish, whichever tab is selected.
TEST(SettingsView, TabStripFitsInEveryLanguage) {
    Store store;
    for (int language = 0; language < 6; ++language) {
        store.prefs->setLanguage(language);
        for (int tab = 0; tab < settingsTabCount; ++tab) {
            const auto view = makeView(*store.prefs, SettingsPart::tabs(), tab);
            // The view is never shown here, so the bar is given its width by hand before its tab
            // positions are measured.
            view->resize(SettingsView::viewWidth, view->sizeHint().height());
            view->tabBar()->resize(SettingsView::viewWidth, view->tabBar()->sizeHint().height());
            const QList<QRectF> rects = view->tabBar()->tabRects();
            ASSERT_EQ(rects.size(), 4);
            // One point of tolerance on each side allows for fractional text widths.
            EXPECT_GE(rects.front().left(), TabBar::sideRoom - 1) << language << " " << tab;
            EXPECT_LE(rects.back().right(), SettingsView::viewWidth - TabBar::sideRoom + 1) << language << " " << tab;
            // The gap between the first two titles stands for the spacing of the whole strip.
            const qreal gap = rects[1].left() - rects[0].right();
            if (language <= 1) {
                EXPECT_EQ(gap, TabBar::spacing) << language;
            }
            if (language == 4) {
                EXPECT_LT(gap, TabBar::spacing);
            }
            EXPECT_GE(gap, TabBar::minSpacing);
        }
    }
    // tabTitles() takes no Prefs, so the language it reads lives outside this store; it is put
    // back to 0 for whatever runs next.
    store.prefs->setLanguage(0);
}

// Each picture is drawn with the language of its look, as a switch of Prefs
// would, and its texts fit the view.
void saveLocalizedPictures(Prefs& prefs, QWidget& view, const char* name) {
    std::vector<testsupport::Look> looks(testsupport::allLooks.begin(), testsupport::allLooks.end());
    looks.insert(looks.end(), testsupport::longLooks.begin(), testsupport::longLooks.end());
    for (const testsupport::Look look : looks) {
        // The language has to change before the height is computed, because the height for a fixed
        // width depends on the texts. The Prefs stay in the language of the last look when the
        // function returns.
        prefs.setLanguage(look.language);
        view.resize(SettingsView::viewWidth, view.heightForWidth(SettingsView::viewWidth));
        EXPECT_FALSE(testsupport::savePicture(testsupport::render(view, look), "settings", name, look).empty()) << name;
        const QStringList failures = testsupport::fitFailures(QString::fromLatin1(name),
                                                              testsupport::languageName(look.language),
                                                              testsupport::drawnTexts(view));
        EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
    }
}

// Whether some pixel of `area` is within a small distance of `colour`.
bool holdsColour(const QImage& image, const QRect& area, QColor colour) {
    // QRect's bottom() and right() name the last pixel inside the rectangle, hence <= in both
    // loops.
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The distance is the sum of the three channel differences. For 217, 97, 79 a pixel of
            // 207, 107, 89 is 30 away and counts; one of 197, 117, 79 is exactly 40 away and does
            // not.
            if (std::abs(c.red() - colour.red()) + std::abs(c.green() - colour.green()) +
                    std::abs(c.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

TEST(AboutHeader, ShowsTheApplicationIconInItsSlot) {
    Store store;
    const QColor reading(0xD9614F), needle(0xF5F0E8);  // the icon's arc and needle
    // The run without an icon proves that the two colours come from the icon and not from the
    // header around it.
    for (const bool withIcon : {false, true}) {
        QApplication::setWindowIcon(withIcon ? applicationIcon() : QIcon());
        const auto view = makeView(*store.prefs, SettingsPart::page(3));
        view->resize(view->sizeHint());
        QWidget* slot = nullptr;
        // The slot is recognised by its size alone, so the first 56 by 56 widget found is taken.
        for (QWidget* w : view->findChildren<QWidget*>())
            if (w->size() == QSize(56, 56) && !slot) slot = w;
        ASSERT_NE(slot, nullptr);
        // The picture is of the whole view, so the slot's corner is translated into the view's
        // coordinates.
        const QRect area(slot->mapTo(view.get(), QPoint(0, 0)), QSize(56, 56));
        for (const auto scheme : {Palette::Scheme::dark, Palette::Scheme::light}) {
            const QImage image = testsupport::render(*view, {scheme, testsupport::en});
            EXPECT_EQ(holdsColour(image, area, reading), withIcon) << withIcon;
            EXPECT_EQ(holdsColour(image, area, needle), withIcon) << withIcon;
        }
    }
    // The window icon belongs to the application, not to the view, so it would otherwise stay set
    // for later tests.
    QApplication::setWindowIcon(QIcon());
}

TEST(SettingsView, Pictures) {
    Store store;
    QApplication::setWindowIcon(applicationIcon());
    store.prefs->setVisible(PanelItem::gpu, false);
    store.prefs->setVisible(PanelItem::battery, false);
    // The names stand in the order of the page indexes, since one counter picks both.
    const char* names[] = {"general", "panel", "menubar", "about"};
    for (int i = 0; i < 4; ++i) {
        const auto view = makeView(*store.prefs, SettingsPart::page(i));
        saveLocalizedPictures(*store.prefs, *view, names[i]);
    }
    // Without a part the view draws the tab bar together with its first page.
    const auto whole = makeView(*store.prefs, std::nullopt, 0);
    saveLocalizedPictures(*store.prefs, *whole, "tabs-general");
}

}  // namespace

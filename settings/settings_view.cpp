/*
 * Assembles the settings window's content in one column: the tab bar with all pages, the tab bar
 * alone, or a single page, depending on the part given. The constructor builds the pages it needs
 * and then listens to Prefs. A click on a tab goes through selectTab, which switches the visible
 * page and reports the index, while a change of Prefs goes through follow, which has the column
 * measured again. The width is fixed and the height comes from the column.
 */
#include "settings/settings_view.h"

#include <QPainter>
#include <QVBoxLayout>

#include "core/prefs.h"
#include "kit/palette.h"
#include "settings/page_parts.h"
#include "settings/settings_pages.h"
#include "settings/tab_bar.h"

SettingsView::SettingsView(Prefs& prefs, FanControl* fan, std::function<void()> onQuit,
                           std::function<void(int)> onTabChange, std::function<void()> onCheckUpdates,
                           std::optional<SettingsPart> part, int tab, bool helperInstalled, QWidget* parent)
    : QWidget(parent),
      prefs_(prefs),
      fan_(fan),
      onQuit_(std::move(onQuit)),
      onTabChange_(std::move(onTabChange)),
      onCheckUpdates_(std::move(onCheckUpdates)),
      part_(part),
      tab_(tab),
      initialHelperInstalled_(helperInstalled),
      column_(new QVBoxLayout(this)) {
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(0);
    column_->setAlignment(Qt::AlignTop);
    setFixedWidth(viewWidth);
    QSizePolicy policy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    if (!part_ || part_->kind == SettingsPart::Kind::tabs) {
        tabBar_ = new TabBar(tab_);
        tabBar_->setOnClick([this](int i) { selectTab(i); });
        column_->addWidget(tabBar_);
        column_->addWidget(new Divider);
    }
    if (!part_) {
        // All pages are built at the start and only their visibility changes later, so a page
        // keeps its widgets and state while another is shown.
        for (int i = 0; i < settingsTabCount; ++i) {
            PageColumn* p = makePage(SettingsPage(i));
            // Compared through pageForIndex, so a tab outside the range shows a page too: 7 shows
            // About.
            p->setVisible(pageForIndex(tab_) == SettingsPage(i));
        }
    } else if (part_->kind == SettingsPart::Kind::page) {
        makePage(pageForIndex(part_->index));
    }
    // Connected after the pages are built. Qt runs slots in the order of their connection, so any
    // that the pages connected while being built have run before follow measures.
    connect(&prefs_, &Prefs::changed, this, [this] { follow(); });
}

PageColumn* SettingsView::makePage(SettingsPage which) {
    PageColumn* p = nullptr;
    switch (which) {
    case SettingsPage::general: p = makeGeneralPage(prefs_); break;
    case SettingsPage::panel: p = makePanelPage(prefs_); break;
    case SettingsPage::menuBar: p = makeMenuBarPage(prefs_); break;
    case SettingsPage::about: p = new AboutPage(prefs_, onQuit_, onCheckUpdates_, initialHelperInstalled_); break;
    }
    // Stored under the page's enum value, which selectTab relies on when it uses the loop index as
    // a page.
    pages_[int(which)] = p;
    column_->addWidget(p);
    return p;
}

// Gives no page for the tab bar alone, where tab_ still changes but no page exists to show.
std::optional<SettingsPage> SettingsView::shownPage() const {
    if (!part_) return pageForIndex(tab_);
    if (part_->kind == SettingsPart::Kind::page) return pageForIndex(part_->index);
    return std::nullopt;
}

bool SettingsView::helperInstalled() const {
    // The cast relies on makePage storing an AboutPage in this place. There is none when only
    // another page was built, and then the value given to the constructor is returned.
    const auto* about = static_cast<AboutPage*>(page(SettingsPage::about));
    return about ? about->helperInstalled() : initialHelperInstalled_;
}

QString SettingsView::helperNote() const {
    const auto* about = static_cast<AboutPage*>(page(SettingsPage::about));
    return about ? about->helperNote() : QString();
}

void SettingsView::selectTab(int tab) {
    tab_ = tab;
    // With a part given, the pages are not switched: for the tab bar alone only the callback tells
    // the owner which page to show.
    if (!part_) {
        for (int i = 0; i < settingsTabCount; ++i) pages_[i]->setVisible(pageForIndex(tab_) == SettingsPage(i));
        updateGeometry();
    }
    // Last, so the callback finds the new page already visible.
    if (onTabChange_) onTabChange_(tab);
}

// The pages follow Prefs themselves; the bar and the view measure again.
void SettingsView::follow() {
    if (tabBar_) {
        tabBar_->updateGeometry();
        tabBar_->update();
    }
    column_->invalidate();
    // Now, so the minimum height is the new content's before anyone resizes the view.
    column_->activate();
    updateGeometry();
    update();
}

int SettingsView::heightForWidth(int width) const {
    // A column without wrapping text (the tab strip) has no height for width.
    const int h = column_->heightForWidth(width);
    return h >= 0 ? h : column_->sizeHint().height();
}

QSize SettingsView::sizeHint() const { return QSize(viewWidth, heightForWidth(viewWidth)); }

void SettingsView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), Palette::color(Palette::card, this)); }

#pragma once
// The settings window's content. One instance draws the tab bar (part tabs),
// one page (part page n), or, without a part, the tab bar above the page of
// its own selected tab. 320 wide on Palette::card; every control acts on Prefs
// at once, and every instance follows any change of Prefs (a language switch
// reaches the whole window together).
#include <QWidget>

#include <array>
#include <functional>
#include <optional>

#include "settings/settings_model.h"

class AboutPage;
class FanControl;
class PageColumn;
class Prefs;
class QVBoxLayout;
class TabBar;

class SettingsView : public QWidget {
public:
    static constexpr int viewWidth = 320;

    // `fan` is kept for the shell's sake; no page reads it. `onTabChange` and
    // `onCheckUpdates` may be empty (none).
    SettingsView(Prefs& prefs, FanControl* fan, std::function<void()> onQuit, std::function<void(int)> onTabChange,
                 std::function<void()> onCheckUpdates, std::optional<SettingsPart> part, int tab,
                 bool helperInstalled, QWidget* parent = nullptr);

    std::optional<SettingsPart> part() const { return part_; }
    int tab() const { return tab_; }
    TabBar* tabBar() const { return tabBar_; }
    // The page this instance draws now (none for the tab bar alone).
    std::optional<SettingsPage> shownPage() const;
    // A page this instance holds (null when it draws no such page).
    PageColumn* page(SettingsPage which) const { return pages_[int(which)]; }
    bool helperInstalled() const;
    QString helperNote() const;

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    PageColumn* makePage(SettingsPage which);
    void selectTab(int tab);
    void follow();

    Prefs& prefs_;
    FanControl* fan_;
    std::function<void()> onQuit_;
    std::function<void(int)> onTabChange_;
    std::function<void()> onCheckUpdates_;
    std::optional<SettingsPart> part_;
    int tab_;
    bool initialHelperInstalled_;
    QVBoxLayout* column_;
    TabBar* tabBar_ = nullptr;
    std::array<PageColumn*, settingsTabCount> pages_{};
};

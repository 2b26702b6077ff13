#pragma once
// The panel's last row: the interval and menu-bar menus (chips that pop a menu
// on press), a gap, the update chip while a version waits, the keep-awake cup,
// settings and quit. Its actions report through callbacks.
#include <QList>
#include <QWidget>

#include <functional>

#include "panel/footer_model.h"

class BlurFade;
class ChipButton;
class QHBoxLayout;
class QActionGroup;
class QMenu;

class PanelFooter final : public QWidget {
public:
    struct Actions {
        std::function<void(double)> setInterval;
        std::function<void(MenuBarFlag, bool on)> setToggle;
        std::function<void()> update;
        std::function<void()> toggleAwake;
        std::function<void()> settings;
        std::function<void()> quit;
    };

    explicit PanelFooter(Actions actions, QWidget* parent = nullptr);
    ~PanelFooter() override;
    void setModel(const FooterModel& model, const QList<MenuBarToggle>& toggles);
    const FooterModel& model() const { return model_; }

    // The menus as they pop up now (filled from the current model).
    QMenu* intervalMenu();
    QMenu* menuBarMenu();

    ChipButton* intervalChip() const { return interval_; }
    ChipButton* menuBarChip() const { return menuBar_; }
    ChipButton* updateChip() const { return update_; }
    ChipButton* cupChip() const { return cup_; }
    ChipButton* settingsChip() const { return settings_; }
    ChipButton* quitChip() const { return quit_; }
    int spacing() const;

private:
    void popUnder(ChipButton* chip, QMenu* menu);

    Actions actions_;
    FooterModel model_;
    QList<MenuBarToggle> toggles_;
    QHBoxLayout* row_;
    ChipButton* interval_;
    ChipButton* menuBar_;
    ChipButton* update_;
    ChipButton* cup_;
    ChipButton* settings_;
    ChipButton* quit_;
    QMenu* intervalMenu_;
    QActionGroup* intervalGroup_;
    QMenu* menuBarMenu_;
    BlurFade* updateFade_;
};

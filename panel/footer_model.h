#pragma once
// What the panel's footer shows: the interval menu and its choices, the
// menu-bar menu's label and toggles, the update chip while a version waits,
// the keep-awake cup, settings and quit, and the row's spacing.
#include <QList>
#include <QString>

#include <optional>

class Prefs;

struct IntervalChoice {
    QString label;
    double seconds = 1;
    bool checked = false;
    bool operator==(const IntervalChoice&) const = default;
};

struct FooterModel {
    QString intervalLabel;
    QString intervalTitle;
    QList<IntervalChoice> intervals;

    QString menuBarLabel;   // empty while only the symbol shows
    QString menuBarSymbol;  // set while only the symbol shows
    QString menuBarHelp;

    std::optional<QString> updateVersion;
    QString updateHelp;

    QString cupSymbol;
    bool cupFilled = false;

    QString settingsSymbol;
    QString settingsHelp;
    QString quitLabel;

    int spacing = 5;
    bool operator==(const FooterModel&) const = default;
};

FooterModel footerModel(double interval, const std::optional<QString>& pending, bool sleepOn);

// The settings the menu-bar menu switches, in menu order.
enum class MenuBarFlag { cpu, gpu, temp, ram, disk, net, battery, compact };

// One of the menu-bar menu's toggles, bound to a setting.
struct MenuBarToggle {
    QString label;
    bool on = false;
    MenuBarFlag flag = MenuBarFlag::cpu;
    bool separatorBefore = false;
    bool operator==(const MenuBarToggle&) const = default;
};

// The eight toggles in menu order; a separator before compact mode.
QList<MenuBarToggle> menuBarToggles(const Prefs& prefs);
// Stores one of them through its Prefs setter.
void setMenuBarFlag(Prefs& prefs, MenuBarFlag flag, bool on);

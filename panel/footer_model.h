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
    QString updateLabel;  // the version, or empty where only the symbol fits
    QString updateHelp;

    QString cupSymbol;
    bool cupFilled = false;

    QString settingsSymbol;
    QString settingsHelp;
    QString quitLabel;

    int spacing = 5;
    bool operator==(const FooterModel&) const = default;
};

// The room of the footer's row: the panel's column less the row's padding.
inline constexpr qreal footerRoom = 280;

// With the row wider than `room` in the user's language, the row takes the
// spacing it has while an update waits, then the menu-bar menu its symbol
// form, then the update chip drops its version (its help text still names it).
FooterModel footerModel(double interval, const std::optional<QString>& pending, bool sleepOn, qreal room = footerRoom);

// The chips of `model` side by side at their ideal sizes with the row's spacing.
qreal footerWidth(const FooterModel& model);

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

#pragma once
// What the settings window shows, without widgets: which part an instance
// draws, the tab titles, the hidden panel items and the About page's lines.
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/panel_item.h"
#include "kit/palette.h"

// One instance draws the tab bar (tabs) or one page (page with an index:
// 0 General, 1 Panel, 2 Menu Bar, anything else About).
struct SettingsPart {
    enum class Kind { tabs, page };
    Kind kind = Kind::tabs;
    int index = 0;

    static SettingsPart tabs() { return {Kind::tabs, 0}; }
    static SettingsPart page(int index) { return {Kind::page, index}; }

    friend bool operator==(const SettingsPart& a, const SettingsPart& b) {
        if (a.kind != b.kind) return false;
        return a.kind == Kind::tabs || a.index == b.index;
    }
};

enum class SettingsPage { general = 0, panel = 1, menuBar = 2, about = 3 };
inline constexpr int settingsTabCount = 4;

// The page a page index draws: an index outside 0-3 draws About.
SettingsPage pageForIndex(int index);

// Looked up at each call, so they follow the language.
QStringList tabTitles();

// The items of `order`, in that order, whose raw value is in `hidden`; a
// hidden name that is no item of the order gives nothing.
QList<PanelItem> hiddenItems(const QList<PanelItem>& order, const QSet<QString>& hidden);

struct AboutModel {
    QString status;             // "已安裝" or "未安裝", looked up
    Palette::Role statusRole;   // ink when installed, ink3 otherwise
    QString note;               // the last failed removal's text, else the default note
    bool showRemove;            // only while installed
    QString versionLine;        // "版本" looked up, a blank, the version or "—"
};
AboutModel aboutModel(bool helperInstalled, const QString& helperNote, const QString& version);

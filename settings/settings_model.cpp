/*
 * Turns indexes, stored settings and the tool's state into the plain values the settings window
 * shows, keeping nothing between calls.
 */
#include "settings/settings_model.h"

#include "core/l10n.h"

SettingsPage pageForIndex(int index) {
    switch (index) {
    case 0: return SettingsPage::general;
    case 1: return SettingsPage::panel;
    case 2: return SettingsPage::menuBar;
    default: return SettingsPage::about;
    }
}

QStringList tabTitles() {
    // The positions must match the cases of pageForIndex, or a tab would open another page than
    // its title says.
    return {L10n::text("一般"), L10n::text("面板"), L10n::text("選單列"), L10n::text("關於")};
}

QList<PanelItem> hiddenItems(const QList<PanelItem>& order, const QSet<QString>& hidden) {
    QList<PanelItem> items;
    for (PanelItem item : order)
        if (hidden.contains(PanelItems::rawValue(item))) items.append(item);
    return items;
}

AboutModel aboutModel(bool helperInstalled, const QString& helperNote, const QString& version) {
    // The build gives "?" when it has no version: both read as none.
    const QString shown = version.isEmpty() || version == QLatin1String("?") ? QStringLiteral("—") : version;
    // The values go to AboutModel's fields by position, so a reordering of the fields has to be
    // repeated here.
    return {
        L10n::text(helperInstalled ? "已安裝" : "未安裝"),
        helperInstalled ? Palette::ink : Palette::ink3,
        helperNote.isEmpty() ? L10n::text("控制元件說明") : helperNote,
        helperInstalled,
        L10n::text("版本") + QLatin1Char(' ') + shown,
    };
}

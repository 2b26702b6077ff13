/*
 * Filters the ordered panel items down to the visible ones, then groups them into rows in a single
 * pass.
 */
#include "panel/panel_rows.h"

#include <QStringList>

QString PanelRow::id() const {
    QStringList parts;
    for (PanelItem item : items) parts << PanelItems::rawValue(item);
    return parts.join(QLatin1Char('+'));
}

bool isHalfTile(PanelItem item) {
    return item == PanelItem::cpu || item == PanelItem::gpu || item == PanelItem::net || item == PanelItem::fan;
}

QList<PanelRow> panelRows(const QList<PanelItem>& order, const QSet<QString>& hidden, bool hasBattery) {
    QList<PanelItem> visible;
    for (PanelItem item : order) {
        if (hidden.contains(PanelItems::rawValue(item))) continue;
        if (item == PanelItem::battery && !hasBattery) continue;
        visible << item;
    }
    QList<PanelRow> rows;
    // Pairing looks only at the next visible item, so cpu, temp, gpu, net, fan gives cpu, temp,
    // gpu+net, fan. Hiding temp changes the pairs to cpu+gpu and net+fan.
    for (qsizetype i = 0; i < visible.size();) {
        if (isHalfTile(visible[i]) && i + 1 < visible.size() && isHalfTile(visible[i + 1])) {
            rows << PanelRow{{visible[i], visible[i + 1]}};
            i += 2;
        } else {
            rows << PanelRow{{visible[i]}};
            i += 1;
        }
    }
    return rows;
}

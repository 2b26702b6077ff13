/*
 * Maps the panel's blocks to their stored names and back, gives their titles, and turns a stored
 * order into a complete one. The list in allCases drives both the reverse lookup and the filling
 * of gaps, so a new block has to be added there as well as to both switches.
 */
#include "core/panel_item.h"

#include "core/l10n.h"

namespace PanelItems {

const std::array<PanelItem, 8>& allCases() {
    static const std::array<PanelItem, 8> cases{PanelItem::cpu,  PanelItem::gpu, PanelItem::temp, PanelItem::mem,
                                                PanelItem::disk, PanelItem::net, PanelItem::fan,  PanelItem::battery};
    return cases;
}

QString rawValue(PanelItem item) {
    switch (item) {
    case PanelItem::cpu: return QStringLiteral("cpu");
    case PanelItem::gpu: return QStringLiteral("gpu");
    case PanelItem::temp: return QStringLiteral("temp");
    case PanelItem::mem: return QStringLiteral("mem");
    case PanelItem::disk: return QStringLiteral("disk");
    case PanelItem::net: return QStringLiteral("net");
    case PanelItem::fan: return QStringLiteral("fan");
    case PanelItem::battery: return QStringLiteral("battery");
    }
    return {};
}

// Searches through rawValue itself, so both directions share one table; an empty or unknown text
// gives nullopt.
std::optional<PanelItem> fromRawValue(QStringView raw) {
    for (PanelItem item : allCases())
        if (raw == rawValue(item)) return item;
    return std::nullopt;
}

QString title(PanelItem item) {
    switch (item) {
    case PanelItem::cpu: return QStringLiteral("CPU");
    case PanelItem::gpu: return QStringLiteral("GPU");
    case PanelItem::temp: return L10n::text("溫度歷史");
    case PanelItem::mem: return L10n::text("記憶體");
    case PanelItem::disk: return L10n::text("儲存空間");
    case PanelItem::net: return L10n::text("網路");
    case PanelItem::fan: return L10n::text("風扇");
    case PanelItem::battery: return L10n::text("電池");
    }
    return {};
}

// Unknown names are skipped: "net", "x", "cpu", "net" gives net, cpu, then gpu, temp, mem, disk,
// fan, battery.
QList<PanelItem> normalizedOrder(const QStringList& stored) {
    QList<PanelItem> order;
    // A repeated item would give two blocks with one identity; the first place wins.
    for (const QString& raw : stored)
        if (auto item = fromRawValue(raw); item && !order.contains(*item)) order.append(*item);
    for (PanelItem item : allCases())
        if (!order.contains(item)) order.append(item);
    return order;
}

}  // namespace PanelItems

#pragma once
// The eight blocks of the popover panel; their raw values are what
// "panelOrder" and "panelHidden" store.
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <optional>

enum class PanelItem { cpu, gpu, temp, mem, disk, net, fan, battery };

namespace PanelItems {
// Every case in order: also the default panel order.
const std::array<PanelItem, 8>& allCases();
QString rawValue(PanelItem item);
inline QString id(PanelItem item) { return rawValue(item); }
// Exact, case-sensitive match of a raw value.
std::optional<PanelItem> fromRawValue(QStringView raw);
// Looked up at each call, so it follows the current language.
QString title(PanelItem item);
// Known stored values in their order (repeats dropped), then every missing case in default order.
QList<PanelItem> normalizedOrder(const QStringList& stored);
}  // namespace PanelItems

#pragma once
// Which panel items show, and how they pair into rows: two adjacent half tiles
// share a row, every other item takes a row of its own.
#include <QList>
#include <QSet>
#include <QString>

#include "core/panel_item.h"

struct PanelRow {
    QList<PanelItem> items;  // one or two
    // The items' raw values joined with "+": "cpu+gpu", "temp".
    QString id() const;
    bool operator==(const PanelRow&) const = default;
};

// "cpu", "gpu", "net" and "fan" are half-width tiles.
bool isHalfTile(PanelItem item);

// The visible items of `order` (less `hidden`, less "battery" without one) in
// rows, pairing greedily from the start.
QList<PanelRow> panelRows(const QList<PanelItem>& order, const QSet<QString>& hidden, bool hasBattery);

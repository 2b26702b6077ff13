#pragma once
// What the network and fan tiles show: the network's name and rates, the fans'
// speeds, the mode pill and one status line with its colour.
#include <QList>
#include <QString>

#include <optional>

#include "core/fan_control.h"
#include "core/snapshot.h"
#include "kit/palette.h"
#include "panel/block_models.h"

struct NetworkLine {
    QString symbol;  // also the line's identity
    QString rate;
    bool operator==(const NetworkLine&) const = default;
};

struct NetworkTileModel {
    QString title;
    int no = 0;
    TrailingText trailing;
    QList<NetworkLine> lines;  // down first
    bool operator==(const NetworkTileModel&) const = default;
};

struct FanTileModel {
    QString title;
    int no = 0;
    QString speed;  // every fan's rpm joined by " / ", "—" without fans
    QString unit;
    // The status's identity (empty when there is none) and what the line draws
    // (a single blank then, so that the line keeps its height).
    QString statusKey;
    QString status;
    Palette::Role statusRole = Palette::ink3;
    bool isMax = false;
    QString pill;
    bool enabled = false;
    QString help;
    bool operator==(const FanTileModel&) const = default;
};

NetworkTileModel networkTileModel(const Snapshot& s);
FanTileModel fanTileModel(const Snapshot& s, FanControl::Mode desired, bool busy, const QString& message,
                          const std::optional<QString>& activeApp);

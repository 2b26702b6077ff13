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

// What the fan tile reads from FanControl.
struct FanTileState {
    FanControl::Mode mode = FanControl::Mode::automatic;  // read back from the fans
    bool heldByOther = false;  // forced, and not by this app
    bool busy = false;
    QString message;
};

NetworkTileModel networkTileModel(const Snapshot& s);
// The pill shows the mode the fans are in, so a click always offers the other
// one: Auto while any fan is forced.
FanTileModel fanTileModel(const Snapshot& s, const FanTileState& fan, const std::optional<QString>& activeApp);

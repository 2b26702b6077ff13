#pragma once
// What the battery block shows: the power line of its title, the charge and
// health, the apps that draw most while on battery, the charge bar with its
// limit mark, and the charge-limit controls or the hint where there are none.
#include <QString>

#include <optional>
#include <vector>

#include "core/energy_monitor.h"
#include "core/snapshot.h"
#include "kit/palette.h"
#include "panel/block_models.h"

// The limiter's state as the block reads it.
struct ChargeLimitState {
    bool enabled = false;
    int limit = 80;
    bool topUp = false;
    QString message;
};

struct BatteryBlockModel {
    QString title;
    int no = 5;
    TrailingText trailing;

    QString percent;  // "%.0f"
    QString percentUnit;
    Palette::Role percentRole = Palette::ink;
    QString health;  // health and cycles
    Palette::Role healthRole = Palette::ink2;
    std::optional<QString> energy;  // only on battery with a ranking

    double fraction = 0;
    std::optional<double> limitMark;  // 0...1
    Palette::Role barRole = Palette::graph;

    // chargeMethod 0: the hint and the settings button instead of the controls.
    bool supported = false;
    QString limitLabel;
    QString unsupportedHint;
    QString settingsLabel;

    bool limitOn = false;                  // the switch
    std::optional<TrailingText> limitValue;  // only while on
    int sliderStep = 16;                   // the limit / 5
    QString topUpLabel;
    bool topUpEnabled = false;
    std::optional<TrailingText> status;
    bool statusIsMessage = false;  // the limiter's message, not the explanation

    bool operator==(const BatteryBlockModel&) const = default;
};

// The trailing text of the block's title line: first matching row wins.
QString batteryTrailing(const BatteryInfo& b);
BatteryBlockModel batteryBlockModel(const BatteryInfo& b, const ChargeLimitState& limiter,
                                    const std::vector<EnergyEntry>& top);

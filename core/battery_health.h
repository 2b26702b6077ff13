#pragma once
// The battery-health query: the power report's maximum capacity and condition.
#include <QJsonValue>
#include <QString>

#include <optional>

struct BatteryHealth {
    std::optional<double> pct;  // maximum capacity, percent of design
    std::optional<QString> condition;

    bool operator==(const BatteryHealth&) const = default;
};

// Runs the power report and searches it; both parts absent on any failure.
// May block; callers keep it off the sampler's queue and the main thread.
BatteryHealth powerProfileJSON();

// Depth-first search of a report: the first numeric "maximum_capacity" text
// and the first text under a key ending in "battery_health" win.
void findBatteryHealth(const QJsonValue& value, std::optional<double>& pct, std::optional<QString>& condition);

// Whether a "BatteryData" key speaks of a capacity or a percentage.
bool isCapacityKey(const QString& key);

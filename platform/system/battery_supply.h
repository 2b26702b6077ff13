#pragma once
// The battery's registry entry, made from /sys/class/power_supply: the
// properties the battery reader asks for, under their registry names and in
// their units (mAh, mV, mA, hundredths of a degree, minutes), and the power
// report that the battery-health query searches.
//
// Numbers are doubles, flags bools, dictionaries QVariantMap. What sysfs has no
// source for is left out: "AppleRawMaxCapacity", "MaximumCapacityPercent",
// "BatteryData" and "PowerTelemetryData" never appear, and "AdapterDetails"
// only for an online USB power-delivery supply.
#include <QByteArray>
#include <QVariantMap>

#include <optional>
#include <string>

// The first system battery (type "Battery", not the battery of a device such as
// a mouse); none on a desktop.
std::optional<std::string> batterySupply();

// The supply's properties, read now. Empty when it has gone or reports itself
// absent.
QVariantMap batteryProperties(const std::string& supply);

// The report of the battery-health query: JSON with "maximum_capacity" (full
// over design capacity, as "87%") and "battery_health" (the supply's own health
// word) where sysfs has them; none without a battery.
std::optional<QByteArray> powerReport();

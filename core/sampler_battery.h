#pragma once
// The battery of a slow snapshot: charge, power, capacities and health from the
// battery's registry entry, charge control from the SMC, and the health query
// on its long clock. Runs on the sampler's queue.
#include <QString>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/battery_health.h"
#include "core/smc_values.h"
#include "core/snapshot.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/dispatch.h"

// The registry-entry part of the reading (all but charge control): absent when
// the entry gives no usable charge figures.
std::optional<BatteryInfo> batteryInfoFrom(const QVariantMap& properties, const std::optional<BatteryHealth>& sysHealth);

// "電源遙測：" and the dictionary's numbers as sorted "key=value" texts.
QString powerTelemetryLine(const QVariantMap& telemetry);

class BatteryReader {
public:
    static constexpr double healthPeriod = 1800;  // seconds of uptime

    // The health query runs on `healthQueue`.
    BatteryReader(SmcValues& smc, Clock& clock, Queue& healthQueue = globalQueue(QoS::background));

    std::optional<BatteryInfo> readBattery();
    // A number among the entry's properties of the last read.
    std::optional<double> batteryProperty(const QString& key) const;
    // Starts the health query when none runs and the last began over
    // `healthPeriod` ago.
    void queryHealthIfDue();

private:
    // Where the query's answer waits for the sampler's queue; the query holds it
    // weakly, so an answer for a reader that is gone is dropped.
    struct Inbox {
        std::mutex mutex;
        std::optional<BatteryHealth> answer;
    };
    void collectHealth();

    SmcValues& smc_;
    Clock& clock_;
    Queue& healthQueue_;
    bool batteryChecked_ = false;
    std::optional<std::string> batteryService_;
    QVariantMap properties_;
    std::optional<int> chargeMethod_;
    std::optional<BatteryHealth> sysHealth_;
    double lastHealthQuery_ = -10000;
    bool healthQuerying_ = false;
    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
};

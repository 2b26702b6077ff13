/*
 * Turns the battery's property map into a BatteryInfo and adds what the map lacks. readBattery()
 * first collects any finished health answer, then reads the properties, lets batteryInfoFrom()
 * convert them, and may start the next health query. That query runs on another queue and meets
 * the reader only in the mutex-guarded inbox, so a read does not wait for it and its answer shows
 * in a later read. The remaining reader state has no lock and relies on calls coming from one
 * queue.
 */
#include "core/sampler_battery.h"

#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cmath>

#include "core/log_writer.h"
#include "platform/system/battery_supply.h"
#include "smc/smc.h"

namespace {

// Written at most once per process, whatever the number of samplers.
std::atomic<bool> telemetryLogged{false};

// Text is left out on purpose: QVariant would convert the string "12" to 12, but here it counts as
// missing. Bool is included so that flags can be read through number().
bool isNumber(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// A number property; a missing one, another kind of value or a non-finite
// number counts as missing.
std::optional<double> numberOf(const QVariant& v) {
    if (!isNumber(v)) return std::nullopt;
    const double d = v.toDouble();
    return std::isfinite(d) ? std::optional<double>(d) : std::nullopt;
}

std::optional<double> number(const QVariantMap& map, const QString& key) {
    auto it = map.constFind(key);
    return it == map.constEnd() ? std::nullopt : numberOf(*it);
}

// A value of another type is reported as absent, since toMap() would turn it into an empty map.
std::optional<QVariantMap> dictionary(const QVariantMap& map, const QString& key) {
    auto it = map.constFind(key);
    if (it == map.constEnd() || it->typeId() != QMetaType::QVariantMap) return std::nullopt;
    return it->toMap();
}

// The number as it describes itself: integers without a point, others shortest.
QString description(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    // Kept apart from the default branch because values above the signed 64-bit maximum would come
    // out negative there.
    case QMetaType::ULongLong:
        return QString::number(v.toULongLong());
    default:
        return QString::number(v.toLongLong());
    }
}

// "key=value" for each number of the dictionary that `keep` accepts, sorted, blank-joined.
template <class Keep>
QString numberEntries(const QVariantMap& map, Keep keep) {
    QStringList parts;
    for (auto it = map.constBegin(); it != map.constEnd(); ++it)
        if (isNumber(*it) && keep(it.key())) parts << it.key() + u'=' + description(*it);
    // Sorts the whole texts, not the keys: "A1=3" comes before "A=5" because '1' sorts below '='.
    parts.sort();
    return parts.join(u' ');
}

QString percentText(double v) { return QString::number(v, 'f', 0) + u'%'; }

QString wholeOr(std::optional<double> v, const QString& none) { return v ? QString::number(*v, 'f', 0) : none; }

}  // namespace

QString powerTelemetryLine(const QVariantMap& telemetry) {
    return QStringLiteral("電源遙測：") + numberEntries(telemetry, [](const QString&) { return true; });
}

std::optional<BatteryInfo> batteryInfoFrom(const QVariantMap& props, const std::optional<BatteryHealth>& sysHealth) {
    const auto current = number(props, "CurrentCapacity");
    const auto max = number(props, "MaxCapacity");
    // Only these two figures are required. The positive maximum also protects the division for the
    // percentage, and the remaining properties may be missing one by one.
    if (!current || !max || !(*max > 0)) return std::nullopt;

    BatteryInfo b;
    b.charging = number(props, "IsCharging").value_or(0) != 0;
    b.plugged = number(props, "ExternalConnected").value_or(0) != 0;
    b.full = number(props, "FullyCharged").value_or(0) != 0;

    // The charging flag picks which estimate is read; 0, negatives and values from 65535 up leave
    // minutesLeft untouched.
    if (auto left = number(props, b.charging ? "AvgTimeToFull" : "AvgTimeToEmpty"); left && *left > 0 && *left < 65535)
        b.minutesLeft = int(*left);

    // A missing design capacity becomes 0, which switches off both capacity ratios below.
    const double design = number(props, "DesignCapacity").value_or(0);
    const auto nominal = number(props, "NominalChargeCapacity");
    const auto raw = number(props, "AppleRawMaxCapacity");
    const QVariantMap batteryData = dictionary(props, "BatteryData").value_or(QVariantMap());

    // Health: the system's own percentage first, then the capacities.
    std::optional<double> p;
    // The first source that has a percentage wins, even if its value is 0.
    if (sysHealth && sysHealth->pct)
        p = sysHealth->pct;
    else if (auto v = number(props, "MaximumCapacityPercent"))
        p = v;
    else if (auto v = number(batteryData, "MaximumCapacityPercent"))
        p = v;
    // A percentage of 0 or less is passed over in favour of the capacities: nominal 4500 with
    // design 5000 gives 90.
    if (p && *p > 0)
        b.health = p;
    else if (nominal && design > 0)
        b.health = *nominal / design * 100;
    else if (raw && design > 0)
        b.health = *raw / design * 100;

    if (auto volts = number(props, "Voltage")) {
        auto amps = number(props, "InstantAmperage");
        if (!amps) amps = number(props, "Amperage");
        // The sign of the current is kept: 12000 for the voltage and -1500 for the amperage give
        // -1500 * 12 / 1000 = -18 W.
        if (amps) b.watts = *amps * (*volts / 1000) / 1000;
    }

    if (auto adapter = dictionary(props, "AdapterDetails"))
        if (auto w = number(*adapter, "Watts"); w && *w >= 1) b.adapterWatts = int(*w);

    // Input power is taken only while plugged in; a reading of 45000 becomes 45.
    if (auto telemetry = dictionary(props, "PowerTelemetryData"); telemetry && b.plugged)
        if (auto in = number(*telemetry, "SystemPowerIn"); in && *in > 0) b.inputWatts = *in / 1000;

    if (auto t = number(props, "Temperature"); t && *t > 0) b.tempC = *t / 100;
    // The upper bound keeps the conversion within int, where an out-of-range double would be
    // undefined behaviour.
    if (auto c = number(props, "CycleCount"); c && *c >= 0 && *c <= 1e9) b.cycles = int(*c);

    // A gauge can count past its full capacity; the figure is a percentage all the same.
    b.percent = std::clamp(*current / *max * 100, 0.0, 100.0);

    // The health query reads power_supply on its own long clock; the self-test shows its last answer.
    QString detail = QStringLiteral("sysfs 定時查詢 最大容量 ");
    detail += sysHealth && sysHealth->pct ? percentText(*sysHealth->pct) : QStringLiteral("尚未取得");
    detail += QStringLiteral("、狀態 ");
    detail += sysHealth && sysHealth->condition ? *sysHealth->condition : QStringLiteral("—");
    detail += QStringLiteral("｜BatteryData[") + numberEntries(batteryData, isCapacityKey) +
              QStringLiteral("]｜系統百分比 ");
    // Shows p and not b.health, so it can say there is no percentage although health was worked
    // out from the capacities.
    detail += p ? percentText(*p) : QStringLiteral("無");
    detail += QStringLiteral("｜標稱 ") + wholeOr(nominal, QStringLiteral("無"));
    detail += QStringLiteral(" mAh｜原始 ") + wholeOr(raw, QStringLiteral("無"));
    detail += QStringLiteral(" mAh｜設計 ") + QString::number(design, 'f', 0) + QStringLiteral(" mAh");
    b.healthDetail = detail;

    if (sysHealth) b.condition = sysHealth->condition;
    return b;
}

BatteryReader::BatteryReader(SmcValues& smc, Clock& clock, Queue& healthQueue)
    : smc_(smc), clock_(clock), healthQueue_(healthQueue) {}

std::optional<double> BatteryReader::batteryProperty(const QString& key) const { return number(properties_, key); }

void BatteryReader::collectHealth() {
    std::lock_guard lock(inbox_->mutex);
    if (!inbox_->answer) return;
    sysHealth_ = std::move(inbox_->answer);
    // A moved-from optional still holds a value, so without the reset the next call would collect
    // an emptied answer again.
    inbox_->answer.reset();
    healthQuerying_ = false;
}

void BatteryReader::queryHealthIfDue() {
    const double now = clock_.uptime();
    // The start value of -10000 makes the first query due at any uptime from 0 up. The clock is
    // stamped when a query starts, and the flag falls only when its answer is collected, so
    // queries cannot overlap.
    if (healthQuerying_ || !(now - lastHealthQuery_ > healthPeriod)) return;
    healthQuerying_ = true;
    lastHealthQuery_ = now;
    std::weak_ptr<Inbox> inbox = inbox_;
    healthQueue_.async([inbox] {
        // Runs before the lock is taken, so the mutex is held just for the move and
        // collectHealth() is not kept waiting.
        BatteryHealth r = powerProfileJSON();
        if (auto box = inbox.lock()) {
            std::lock_guard lock(box->mutex);
            box->answer = std::move(r);
        }
    });
}

std::optional<BatteryInfo> BatteryReader::readBattery() {
    collectHealth();
    // The lookup happens once per reader and its result is kept, an absent battery included.
    if (!batteryChecked_) {
        batteryChecked_ = true;
        batteryService_ = batterySupply();
    }
    properties_ = batteryService_ ? batteryProperties(*batteryService_) : QVariantMap();
    auto b = batteryInfoFrom(properties_, sysHealth_);
    // Returning here also means that no health query is started without usable charge figures.
    if (!b) return std::nullopt;
    queryHealthIfDue();

    // The exchange comes last in the condition, so a read without telemetry does not use up the
    // single log line.
    if (auto telemetry = dictionary(properties_, "PowerTelemetryData"); telemetry && !telemetryLogged.exchange(true))
        appendLog(powerTelemetryLine(*telemetry), QStringLiteral("update.log"));

    if (smc_.ready()) {
        // Probed on the first read with the SMC ready, then kept. Methods below 1 report -1 for
        // the inhibited state instead of asking the SMC.
        if (!chargeMethod_) chargeMethod_ = smcChargeMethod();
        b->chargeMethod = *chargeMethod_;
        b->chargeInhibited = *chargeMethod_ >= 1 ? smcChargeInhibited() : -1;
    }
    return b;
}

/*
 * Parses the power report as JSON and walks the tree for two values, handed back through output
 * parameters. The recursion passes the same pair of optionals down through objects and arrays and
 * fills only an empty one, so the first find stays. A missing or malformed report gives an empty
 * result.
 */
#include "core/battery_health.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "platform/system/battery_supply.h"

BatteryHealth powerProfileJSON() {
    BatteryHealth out;
    auto report = powerReport();
    if (!report) return out;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(*report, &error);
    if (error.error != QJsonParseError::NoError) return out;
    findBatteryHealth(doc.isArray() ? QJsonValue(doc.array()) : QJsonValue(doc.object()), out.pct, out.condition);
    return out;
}

void findBatteryHealth(const QJsonValue& value, std::optional<double>& pct, std::optional<QString>& condition) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // QJsonObject iterates in key order, so "first" follows the sorted keys, not the report's
        // text.
        for (auto it = object.begin(); it != object.end(); ++it) {
            const QString key = it.key();
            const QJsonValue v = it.value();
            if (!pct && key.contains(u"maximum_capacity") && v.isString()) {
                bool ok = false;
                const double number = QString(v.toString()).remove(u'%').trimmed().toDouble(&ok);
                if (ok && std::isfinite(number)) pct = number;
            } else if (!condition && key.endsWith(u"battery_health") && v.isString()) {
                condition = v.toString();
            } else {
                findBatteryHealth(v, pct, condition);
            }
        }
    } else if (value.isArray()) {
        for (const QJsonValue& element : value.toArray()) findBatteryHealth(element, pct, condition);
    }
}

bool isCapacityKey(const QString& key) {
    return key.contains(u"capacity", Qt::CaseInsensitive) || key.contains(u"percent", Qt::CaseInsensitive);
}

/*
 * Tries the desktop's power settings first, even with null alerts, and raises a toast only when
 * opening them fails.
 */
#include "panel/battery_settings.h"

#include "services/alerts/alert_center.h"
#include "services/alerts/alert_monitor.h"
#include "core/l10n.h"
#include "platform/desktop/power_settings.h"

void openBatterySettings(AlertCenter* alerts) {
    if (PowerSettings::open() || !alerts) return;
    alerts->show(QStringLiteral("info.circle"), L10n::text("找不到電源設定"), QString(), false,
                 AlertMonitor::toastSeconds);
}

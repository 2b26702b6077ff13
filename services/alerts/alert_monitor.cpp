/*
 * Compares each sample with fixed limits and queues a toast once a limit has been passed for long
 * enough. The temperature, memory and low-space tests ask due() while their condition holds and
 * drop the key from `since` when it ends, so the next breach counts from zero. Error alerts
 * instead compare a volume's count with the one from the sample before. The texts are built at
 * once, but post() shows them later through the main queue.
 */
#include "services/alerts/alert_monitor.h"

#include <algorithm>
#include <cstdint>
#include <QPointer>

#include "services/alerts/alert_center.h"
#include "core/formatters.h"
#include "core/l10n.h"
#include "core/low_space.h"
#include "platform/runtime/dispatch.h"

namespace {

void post(AlertCenter& center, QString symbol, QString title, QString detail) {
    // The closure runs on a later turn, when the center may be gone; the QPointer is then null and
    // the toast is dropped.
    QPointer<AlertCenter> weak(&center);
    mainQueue().async([weak, symbol = std::move(symbol), title = std::move(title), detail = std::move(detail)] {
        if (weak) weak->show(symbol, title, detail, true, AlertMonitor::toastSeconds);
    });
}

}  // namespace

AlertMonitor::AlertMonitor(Clock& clock) : clock_(clock) {}

// The first call for a key starts its run, and that start stays until the caller removes it. With
// hold 15 and cooldown 600, a key first seen at 100 s fires at the first sample from 115 s on, and
// not again until 600 s after that. Ending the condition leaves lastFired alone, so a short dip
// does not cut the cooldown.
bool AlertMonitor::due(const QString& key, double hold, double cooldown) {
    const double now = clock_.uptime();
    const double start = since.value(key, now);
    since.insert(key, start);
    if (now - start < hold) return false;
    if (auto it = lastFired.constFind(key); it != lastFired.cend() && now - *it < cooldown) return false;
    lastFired.insert(key, now);
    return true;
}

void AlertMonitor::check(const Snapshot& snapshot, AlertCenter& center) {
    // A sample without a temperature leaves the start in place, so the gap still counts towards
    // the hold.
    if (snapshot.cpuTemp) {
        if (*snapshot.cpuTemp >= 95.0) {
            if (due(QStringLiteral("hot"), 15, 600)) postHot(*snapshot.cpuTemp, center);
        } else {
            since.remove(QStringLiteral("hot"));
        }
    }

    // 1073741824 is 2^30, so a swapUsed of 10737418240 gives 10.0 and just meets the limit.
    const double swapGiB = static_cast<double>(snapshot.swapUsed) * (1.0 / 1073741824.0);
    if (snapshot.pressure > 3 || swapGiB >= 10.0) {
        if (due(QStringLiteral("mem"), 20, 900)) postMemory(swapGiB, center);
    } else {
        since.remove(QStringLiteral("mem"));
    }

    checkVolumes(snapshot, center);
}

void AlertMonitor::checkVolumes(const Snapshot& snapshot, AlertCenter& center) {
    // A volume missing from this sample is forgotten, so another card mounted
    // later at the same path starts from its own count instead of the old one's.
    for (auto it = lastErrors.begin(); it != lastErrors.end();) {
        const bool present = std::any_of(snapshot.volumes.begin(), snapshot.volumes.end(),
                                         [&](const VolumeInfo& v) { return v.id == it.key(); });
        it = present ? std::next(it) : lastErrors.erase(it);
    }

    for (const VolumeInfo& v : snapshot.volumes) {
        if (!v.ejectable) continue;
        const auto previous = lastErrors.constFind(v.id);
        // The first sample of a volume only sets its baseline: a count of 3 there is silent, a
        // later 5 is a rise. This must be worked out before the insert, which overwrites the old
        // count.
        const bool rose = previous != lastErrors.cend() && v.ioErrors > *previous;
        lastErrors.insert(v.id, v.ioErrors);
        // A rise shows in a single sample, so the hold is 0; any longer hold would swallow a lone
        // rise.
        if (rose && due(QStringLiteral("ioerr-") + v.id, 0, 3600)) postIOError(v, center);
    }

    for (const VolumeInfo& v : snapshot.volumes) {
        const QString key = QStringLiteral("disk-") + v.id;
        if (!isLowOnSpace(v, 0.05)) {
            since.remove(key);
            continue;
        }
        if (!due(key, 5, 3600)) continue;
        const QString symbol = v.isCard ? QStringLiteral("sdcard.fill") : QStringLiteral("exclamationmark.triangle.fill");
        const QString title = L10n::text(v.isCard ? "記憶卡快滿" : "硬碟快滿");
        const QString detail = L10n::format(L10n::text("硬碟快滿說明"), v.name, formatBytes(availableSpace(v)));
        post(center, symbol, title, detail);
    }
}

void AlertMonitor::postHot(double temperature, AlertCenter& center) const {
    post(center, QStringLiteral("thermometer.sun.fill"), L10n::text("過熱提醒"),
         L10n::format(L10n::text("過熱說明"), temperature));
}

void AlertMonitor::postMemory(double swapGiB, AlertCenter& center) const {
    post(center, QStringLiteral("memorychip.fill"), L10n::text("記憶體不足"),
         L10n::format(L10n::text("記憶體不足說明"), swapGiB));
}

void AlertMonitor::postIOError(const VolumeInfo& volume, AlertCenter& center) const {
    const bool card = volume.isCard;
    post(center, QStringLiteral("exclamationmark.octagon.fill"),
         L10n::text(card ? "記憶卡讀寫錯誤" : "硬碟讀寫錯誤"),
         L10n::format(L10n::text(card ? "記憶卡讀寫錯誤說明" : "硬碟讀寫錯誤說明"), volume.name, volume.ioErrors));
}

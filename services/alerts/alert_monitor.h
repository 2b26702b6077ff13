#pragma once
// Turns samples into threshold alerts: overheating, memory shortage, read/write
// errors of an ejectable volume, low space. Each alert key has a hold-down time
// (how long its condition must hold) and a cooldown (least time between two
// toasts of the key). Main thread only; toasts go out on the next main-queue turn.
#include <QHash>
#include <QString>

#include "core/snapshot.h"
#include "platform/runtime/clock.h"

class AlertCenter;

class AlertMonitor {
public:
    static constexpr double toastSeconds = 4.5;

    explicit AlertMonitor(Clock& clock = Clock::system());

    void check(const Snapshot& snapshot, AlertCenter& center);

    void postHot(double temperature, AlertCenter& center) const;
    void postMemory(double swapGiB, AlertCenter& center) const;
    void postIOError(const VolumeInfo& volume, AlertCenter& center) const;

    // Monotonic seconds per alert key (and error counts per volume id).
    QHash<QString, double> since;
    QHash<QString, double> lastFired;
    QHash<QString, int> lastErrors;

private:
    // The hold-and-cooldown test for a key whose condition holds now.
    bool due(const QString& key, double hold, double cooldown);
    void checkVolumes(const Snapshot& snapshot, AlertCenter& center);

    Clock& clock_;
};

#pragma once
// Notices mounts as they appear. The kernel marks /proc/self/mountinfo for poll
// (POLLPRI) when the table changes; the table is then read again and compared
// with the last one. Lives on the main thread.
#include <QObject>

#include <map>
#include <string>

#include "platform/storage/mounts.h"

class QSocketNotifier;

class MountWatcher : public QObject {
    Q_OBJECT
public:
    // The mounts present now are the baseline: they are never reported.
    explicit MountWatcher(QObject* parent = nullptr);
    ~MountWatcher() override;

    // False when the table could not be opened for watching.
    bool isWatching() const { return notifier_ != nullptr; }
    // Whether the last look at the table found a mount at `mountPath`.
    bool lists(const std::string& mountPath) const;

signals:
    // One mount that appeared since the last look, in table order.
    void mounted(const MountRecord& mount);

private:
    void tableChanged();
    static std::string keyOf(const MountRecord& m);

    int fd_ = -1;
    QSocketNotifier* notifier_ = nullptr;
    std::map<std::string, int> known_;  // how many mounts of each kind are in the table, by keyOf
};

#pragma once
// The processes that keep each volume busy, looked up in the background for
// the eject card: at most one lookup per volume at a time, the last answer kept
// per volume. Main thread only; the lookup itself runs on a global queue.
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>

#include <functional>
#include <vector>

#include "core/disk_users.h"

class EjectUsersModel final : public QObject {
    Q_OBJECT
public:
    using Users = std::vector<DiskUsers::User>;
    // Blocking: runs on a global queue with the volume id (its mount path).
    using Lookup = std::function<Users(const QString& volumeID)>;

    // The process-wide model over DiskUsers::find, made on first use.
    static EjectUsersModel& shared();
    // `lookup` none: DiskUsers::find on the mount path's bytes.
    explicit EjectUsersModel(Lookup lookup = {});

    // Looks the users of `volumeID` up and hands them to `completion` on the
    // main queue. While a lookup of the same volume runs it does nothing, and
    // this call's completion is never called.
    void refresh(const QString& volumeID, std::function<void(const Users&)> completion);

    const QHash<QString, Users>& users() const { return users_; }
    const QSet<QString>& running() const { return running_; }

    static Users findUsers(const QString& volumeID);

signals:
    void usersChanged();

private:
    Lookup lookup_;
    QHash<QString, Users> users_;
    QSet<QString> running_;
};

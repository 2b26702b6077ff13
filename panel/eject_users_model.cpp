/*
 * Runs a blocking lookup on a global queue and brings its answer back to the main queue, where
 * running_ and users_ are changed.
 */
#include "panel/eject_users_model.h"

#include <QFile>
#include <QPointer>

#include "platform/runtime/dispatch.h"

EjectUsersModel& EjectUsersModel::shared() {
    static auto* instance = new EjectUsersModel;
    return *instance;
}

EjectUsersModel::EjectUsersModel(Lookup lookup) : lookup_(lookup ? std::move(lookup) : Lookup(&findUsers)) {}

EjectUsersModel::Users EjectUsersModel::findUsers(const QString& volumeID) {
    return DiskUsers::find(QFile::encodeName(volumeID).toStdString());
}

void EjectUsersModel::refresh(const QString& volumeID, std::function<void(const Users&)> completion) {
    if (running_.contains(volumeID)) return;
    running_.insert(volumeID);
    QPointer<EjectUsersModel> self(this);
    // The task gets its own copy of the lookup, so the worker never reads a member of an object
    // that may be gone.
    globalQueue(QoS::userInitiated).async([self, lookup = lookup_, volumeID, completion = std::move(completion)] {
        Users found = lookup(volumeID);
        mainQueue().async([self, volumeID, completion, found = std::move(found)] {
            if (!self) return;
            // Cleared before the signal and the completion, so either may start a new lookup of
            // this volume.
            self->running_.remove(volumeID);
            self->users_.insert(volumeID, found);
            emit self->usersChanged();
            if (completion) completion(found);
        });
    });
}

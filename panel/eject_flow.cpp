#include "panel/eject_flow.h"

#include <QFile>
#include <QPointer>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <thread>

#include "core/l10n.h"
#include "panel/eject_flyout.h"
#include "panel/eject_users_model.h"
#include "panel/flyout.h"
#include "platform/runtime/dispatch.h"
#include "platform/storage/volume_eject.h"

EjectFlow::Apps EjectFlow::Apps::running() {
    return Apps{&RunningApps::canTerminate, &RunningApps::terminate, &RunningApps::isTerminated};
}

EjectFlow::EjectFlow(Fields fields, QObject* parent) : QObject(parent), f_(std::move(fields)) {
    if (!f_.ejector) f_.ejector = &VolumeEject::system();
    if (!f_.findUsers) f_.findUsers = &EjectUsersModel::findUsers;
    if (!f_.usersModel) f_.usersModel = &EjectUsersModel::shared();
    if (!f_.flyout) f_.flyout = &Flyout::shared();
}

void EjectFlow::beginEject(VolumeInfo volume) {
    // A quit wait that ends may start an eject while another one runs.
    running_.push_back(volume.id);
    ejecting_ = volume.id;
    ejectError_.reset();
    ejectQuit_.reset();
    emit changed();
    globalQueue(QoS::userInitiated).async([self = QPointer<EjectFlow>(this), f = f_, volume] { eject(self, f, volume); });
}

void EjectFlow::eject(QPointer<EjectFlow> self, const Fields& f, const VolumeInfo& volume) {
    const bool ejected = f.ejector->unmountAndEject(QFile::encodeName(volume.id).toStdString());
    Users users;
    if (!ejected) {
        users = f.findUsers(volume.id);
        // An application that takes no close request is only named, like a background process.
        for (DiskUsers::User& u : users)
            if (u.app && !f.apps.canTerminate(*u.app)) u.app.reset();
    }
    mainQueue().async([self, ejected, users = std::move(users), volume] {
        if (self) self->ejectFinished(ejected, users, volume);
    });
}

void EjectFlow::ejectFinished(bool succeeded, const Users& users, const VolumeInfo& volume) {
    // The buttons stay disabled until every eject under way has its answer.
    if (auto it = std::find(running_.begin(), running_.end(), volume.id); it != running_.end()) running_.erase(it);
    ejecting_ = running_.empty() ? std::nullopt : std::optional(running_.back());
    if (!succeeded) {
        if (!users.empty()) {
            QStringList names;
            for (const DiskUsers::User& u : users) names << u.appName;
            ejectError_ = L10n::format(L10n::text("退出失敗使用中"), names.join(L10n::text("列舉分隔")), volume.name);
            for (const DiskUsers::User& u : users) {
                if (!u.app) continue;
                ejectQuit_ = EjectQuit{u.appName, *u.app, volume};
                break;
            }
        } else {
            ejectError_ = L10n::format(L10n::text("退出失敗未知"), volume.name);
        }
    }
    emit changed();
    if (f_.refreshNow) f_.refreshNow();
}

void EjectFlow::quitAndEject(EjectQuit offer) {
    ejectError_ = L10n::format(L10n::text("正在結束"), offer.appName);
    ejectQuit_.reset();
    emit changed();
    globalQueue(QoS::userInitiated).async([self = QPointer<EjectFlow>(this), f = f_, offer] { awaitQuit(self, f, offer); });
}

void EjectFlow::awaitQuit(QPointer<EjectFlow> self, const Fields& f, const EjectQuit& offer) {
    // The request talks to the X server; an application that took no request
    // (it has ended, or has no window left) is not waited for.
    if (f.apps.terminate(offer.app)) {
        for (int round = 0; round < f.pollCount; ++round) {
            if (f.apps.isTerminated(offer.app)) break;
            std::this_thread::sleep_for(std::chrono::duration<double>(f.pollInterval));
        }
    }
    mainQueue().async([self, offer] {
        if (self) self->quitWaitEnded(offer);
    });
}

void EjectFlow::quitWaitEnded(const EjectQuit& offer) {
    if (!f_.apps.isTerminated(offer.app)) {
        ejectError_ = L10n::format(L10n::text("還沒結束"), offer.appName);
        emit changed();
        return;
    }
    const std::vector<VolumeInfo> volumes = f_.latestVolumes ? f_.latestVolumes() : std::vector<VolumeInfo>{};
    for (const VolumeInfo& v : volumes) {
        if (v.id == offer.volume.id) {
            beginEject(offer.volume);
            return;
        }
    }
    // Gone meanwhile (ejected some other way): nothing left to eject, and the
    // quitting note no longer holds unless a newer message replaced it.
    if (ejectError_ == L10n::format(L10n::text("正在結束"), offer.appName)) {
        ejectError_.reset();
        emit changed();
    }
}

void EjectFlow::ejectHover(const VolumeInfo& volume, bool hovering) {
    if (hovering) {
        f_.usersModel->refresh(volume.id, [self = QPointer<EjectFlow>(this), volume](const Users& users) {
            if (self) self->showEjectCard(users, volume);
        });
        hoveringEject_ = volume.id;
        return;
    }
    hoveringEject_.reset();
    f_.flyout->leave(QStringLiteral("eject-") + volume.id);
}

void EjectFlow::showEjectCard(const Users& users, const VolumeInfo& volume) {
    // Nothing to say, or the pointer has left or moved on to another button.
    if (users.empty() || hoveringEject_ != volume.id) return;
    const QRectF frame = f_.ejectFrame ? f_.ejectFrame(volume.id) : QRectF();
    f_.flyout->enter(QStringLiteral("eject-") + volume.id, frame,
                     [users, name = volume.name] { return new EjectFlyout(users, name); });
}

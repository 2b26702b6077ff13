#pragma once
// Ejecting a volume from its row: the eject in the background; on a refusal
// the names of the processes that keep the volume busy, and an offer to quit
// the first of them that is an application able to take a close request; after
// that quit, a wait for it to end and a second eject. Also the eject button's
// hover card. The state lives on the main thread; the eject, the lookup and the
// wait run on a global queue.
#include <QObject>
#include <QPointer>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "core/disk_users.h"
#include "core/snapshot.h"
#include "platform/desktop/running_apps.h"

class EjectUsersModel;
class Flyout;
class VolumeEject;

// The offer to quit the application that blocks an eject.
struct EjectQuit {
    QString appName;
    RunningApp app;
    VolumeInfo volume;
    bool operator==(const EjectQuit&) const = default;
};

class EjectFlow final : public QObject {
    Q_OBJECT
public:
    using Users = std::vector<DiskUsers::User>;

    // How applications are asked to quit (callable from any thread).
    struct Apps {
        std::function<bool(const RunningApp&)> canTerminate;
        std::function<bool(const RunningApp&)> terminate;
        std::function<bool(const RunningApp&)> isTerminated;
        // The running applications' close request (WM_DELETE_WINDOW).
        static Apps running();
    };

    struct Fields {
        VolumeEject* ejector = nullptr;  // none: the system's
        // Blocking lookup of a volume's users; none: DiskUsers::find.
        std::function<Users(const QString& volumeID)> findUsers;
        Apps apps = Apps::running();
        // Asks the sampler for a new sample at once.
        std::function<void()> refreshNow;
        // The volumes of the sampler's latest snapshot.
        std::function<std::vector<VolumeInfo>()> latestVolumes;
        EjectUsersModel* usersModel = nullptr;  // none: the shared one
        Flyout* flyout = nullptr;               // none: the shared one
        // The eject button's frame in the panel's coordinates, taken when its card shows.
        std::function<QRectF(const QString& volumeID)> ejectFrame;
        // The wait for a quitting application: polls this far apart, at most this often.
        double pollInterval = 0.5;
        int pollCount = 120;
    };

    explicit EjectFlow(Fields fields, QObject* parent = nullptr);

    // State, read by the storage block. `ejecting`: the latest of the ejects under way.
    const std::optional<QString>& ejecting() const { return ejecting_; }
    const std::optional<QString>& ejectError() const { return ejectError_; }
    const std::optional<EjectQuit>& ejectQuit() const { return ejectQuit_; }

    // Main thread: starts an eject (the button, and a successful wait). Arguments are
    // taken by value: the callers' copies live in state that these calls replace.
    void beginEject(VolumeInfo volume);
    // Main thread: the result of an eject.
    void ejectFinished(bool succeeded, const Users& users, const VolumeInfo& volume);
    // Main thread: the offer's button.
    void quitAndEject(EjectQuit offer);
    // Main thread: the wait for the quitting application has ended.
    void quitWaitEnded(const EjectQuit& offer);

    // The pointer entered or left a volume's eject button.
    void ejectHover(const VolumeInfo& volume, bool hovering);
    // A lookup's answer for the card: shown only while the pointer is still on that button.
    void showEjectCard(const Users& users, const VolumeInfo& volume);

signals:
    void changed();

private:
    // Background: the eject and, on a refusal, who holds the volume.
    static void eject(QPointer<EjectFlow> self, const Fields& f, const VolumeInfo& volume);
    // Background: asks the application to quit and waits for it to end.
    static void awaitQuit(QPointer<EjectFlow> self, const Fields& f, const EjectQuit& offer);

    Fields f_;
    std::vector<QString> running_;  // ids of the ejects under way, oldest first
    std::optional<QString> ejecting_;
    std::optional<QString> ejectError_;
    std::optional<EjectQuit> ejectQuit_;
    std::optional<QString> hoveringEject_;
};

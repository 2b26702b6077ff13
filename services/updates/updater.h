#pragma once
// The glue between the app and the update service: starts it, writes what happens
// to "update.log", raises at most one reminder toast per version per day for an
// update a background check found (instead of a window), and keeps
// UpdateState.pending. One instance, owned by the application delegate; main
// thread only.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "platform/desktop/update_service.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"

class Updater final : public QObject, public UpdateService::Delegate {
    Q_OBJECT
public:
    using Reminder = std::function<void(const QString& title, const QString& detail, std::function<void()> tap)>;

    // Without a configuration (the build names no feed) no controller is ever made.
    // The driver shows what the service finds (the app's update dialog); it outlives the updater.
    Updater(std::optional<UpdateService::Config> config, UpdateService::UserDriver* driver,
            Clock& clock = Clock::system(), Defaults& defaults = Defaults::standard());
    // The same with a driver the updater owns.
    Updater(std::optional<UpdateService::Config> config, std::unique_ptr<UpdateService::UserDriver> driver,
            Clock& clock = Clock::system(), Defaults& defaults = Defaults::standard());
    ~Updater() override;

    // Set by the application delegate before start: shows the reminder toast.
    Reminder showReminder;

    void start();
    // A user-initiated check.
    Q_INVOKABLE void checkForUpdates();

    UpdateService* controller() const { return controller_.get(); }
    bool manualCheck() const { return manualCheck_; }

    // The service the build configures (PELORIN_UPDATE_FEED_URL, PELORIN_UPDATE_PUBLIC_KEY);
    // none when either is empty.
    static std::optional<UpdateService::Config> configuredService();
    // A configuration for this app: its version, the cache's download folder.
    static UpdateService::Config serviceConfig(const QUrl& feedUrl, const QByteArray& publicKey);

    // The name of the service in its log line.
    static constexpr const char* serviceName = "UpdateService";

    // Roles the service calls back.
    bool supportsGentleReminders() override { return true; }
    bool shouldShowScheduledUpdate(const UpdateItem&, bool) override { return false; }
    void willShowUpdate(bool showsItself, const UpdateItem& item, bool userInitiated) override;
    void foundUpdate(const UpdateItem& item) override;
    void noUpdate() override;
    void aborted(const UpdateError& error) override;
    void cycleFinished(UpdateService::CheckKind kind, const std::optional<UpdateError>& error) override;

    void remind(const UpdateItem& item);

private:
    std::function<void()> userCheck();

    std::optional<UpdateService::Config> config_;
    std::unique_ptr<UpdateService::UserDriver> ownDriver_;
    UpdateService::UserDriver* driver_;
    Clock& clock_;
    Defaults& defaults_;
    std::unique_ptr<UpdateService> controller_;
    bool manualCheck_ = false;
};

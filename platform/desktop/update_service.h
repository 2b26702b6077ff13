#pragma once
// The software-update controller: checks a signed feed (see update_feed.h) in the
// background or for the user, downloads an archive the user asks for into the
// cache and verifies it, and tells its delegate and user driver what happened,
// always on the main thread. It never runs or installs what it downloads.
// Every update cycle ends with Delegate::cycleFinished, errors included.
#include <QObject>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/desktop/update_feed.h"

class Clock;
class QNetworkAccessManager;
class RepeatingTimer;

class UpdateService final : public QObject {
    Q_OBJECT
public:
    struct Config {
        QUrl feedUrl;
        QByteArray publicKey;        // Ed25519, 32 raw bytes
        QString currentVersion;      // the running app's machine version
        std::string downloadFolder;  // made with mode 0700 when missing
        bool allowLoopbackHttp = false;
        double checkInterval = 24 * 3600;
        int transferTimeoutMs = 30'000;  // the longest pause in a transfer
        int feedTimeoutMs = 120'000;     // the longest a feed or signature fetch may take in all
    };

    enum class CheckKind { background, userInitiated };

    // The updater delegate and user-interface delegate roles.
    class Delegate {
    public:
        virtual ~Delegate() = default;
        // When both answers keep the window shut, a background find only calls back.
        virtual bool supportsGentleReminders() { return false; }
        virtual bool shouldShowScheduledUpdate(const UpdateItem& item, bool immediateFocus) { return true; }
        virtual void willShowUpdate(bool showsItself, const UpdateItem& item, bool userInitiated) {}
        virtual void foundUpdate(const UpdateItem& item) {}
        virtual void noUpdate() {}
        virtual void aborted(const UpdateError& error) {}
        virtual void cycleFinished(CheckKind kind, const std::optional<UpdateError>& error) {}
    };

    // The windows of a check: asked only for user-initiated checks (and background
    // finds the delegate lets through).
    class UserDriver {
    public:
        enum class Choice { download, later };
        virtual ~UserDriver() = default;
        virtual void showUpdate(const UpdateItem& item, std::function<void(Choice)> reply) = 0;
        virtual void showUpToDate(const QString& currentVersion) = 0;
        virtual void showError(const UpdateError& error) = 0;
        // The verified archive, for the user to open themselves.
        virtual void showDownloaded(const UpdateItem& item, const std::string& path) = 0;
    };

    UpdateService(Config config, Delegate& delegate, UserDriver& driver, Clock& clock);
    ~UpdateService() override;

    // Starts the periodic background checks (the first one is the caller's).
    void start();
    bool automaticallyChecksForUpdates() const { return true; }
    const QUrl& feedUrl() const { return config_.feedUrl; }

    // A check with the user interface. A background check still fetching becomes this one.
    void checkForUpdates();
    // A check without windows, unless the delegate asks for one. Skipped while a check runs.
    void checkForUpdatesInBackground();
    bool isChecking() const { return cycle_ != nullptr; }

signals:
    // After Delegate::cycleFinished.
    void cycleEnded();

private:
    struct Cycle;
    void beginCycle(CheckKind kind);
    void feedArrived(const QByteArray& feed);
    void offer(const UpdateItem& item);
    void download(const UpdateItem& item);
    void finishCycle(const std::optional<UpdateError>& error);
    void abortCycle(const UpdateError& error);
    // GET with the scheme policy, a size limit, the transfer timeout and, unless
    // 0, a deadline for the whole fetch; `chunk` may refuse what arrives. `done`
    // runs once, on the main thread.
    void fetch(const QUrl& url, qint64 maxBytes, int deadlineMs,
               std::function<std::optional<UpdateError>(const QByteArray&)> chunk,
               std::function<void(std::optional<UpdateError>)> done);

    Config config_;
    Delegate& delegate_;
    UserDriver& driver_;
    Clock& clock_;
    QNetworkAccessManager* network_;
    std::unique_ptr<RepeatingTimer> timer_;
    std::unique_ptr<Cycle> cycle_;
    uint64_t cycles_ = 0;
};

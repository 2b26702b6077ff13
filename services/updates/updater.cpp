/*
 * Runs the update service and turns its callbacks into log lines, panel state and reminders.
 * start() makes the service with this object as its delegate, and results come back through
 * foundUpdate, noUpdate and aborted. manualCheck_ links these calls: checkForUpdates sets it,
 * foundUpdate reads it to decide whether a reminder is due, and cycleFinished clears it. Changes
 * to the pending version and the reminder toast are queued on the main queue rather than made
 * inside the callback.
 */
#include "services/updates/updater.h"

#include "services/updates/update_error_text.h"
#include "services/updates/update_state.h"
#include "core/app_version.h"
#include "core/l10n.h"
#include "core/log_writer.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"
#include "platform/runtime/dispatch.h"
#include "platform/runtime/paths.h"

#include <QDateTime>
#include <QPointer>

#include <chrono>

namespace {

const QString kLog = QStringLiteral("update.log");
// 24 × 60 × 60 × 1000. The comparison is strict: a reminder stored at 10:00 blocks one at 09:59
// the next day (86,340,000 ms) and lets one through at 10:00.
constexpr qint64 kRemindEveryMs = 86'400'000;

QString flag(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

QDateTime toDate(Clock::WallTime t) {
    return QDateTime::fromMSecsSinceEpoch(
        std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count());
}

}  // namespace

Updater::Updater(std::optional<UpdateService::Config> config, UpdateService::UserDriver* driver, Clock& clock,
                 Defaults& defaults)
    : config_(std::move(config)), driver_(driver), clock_(clock), defaults_(defaults) {}

// A delegating constructor cannot initialize members itself, so the raw pointer is handed on first
// and ownership moves into ownDriver_ in the body. The object stays at the same address, so
// driver_ remains valid.
Updater::Updater(std::optional<UpdateService::Config> config, std::unique_ptr<UpdateService::UserDriver> driver,
                 Clock& clock, Defaults& defaults)
    : Updater(std::move(config), driver.get(), clock, defaults) {
    ownDriver_ = std::move(driver);
}

Updater::~Updater() {
    // The service was given this object and the driver, so it goes first, while both still exist.
    controller_.reset();
    UpdateState::shared().open = nullptr;
}

UpdateService::Config Updater::serviceConfig(const QUrl& feedUrl, const QByteArray& publicKey) {
    UpdateService::Config config;
    config.feedUrl = feedUrl;
    config.publicKey = publicKey;
    config.currentVersion = appShortVersion();
    config.downloadFolder = Paths::cacheHome() + "/Pelorin/updates";
    return config;
}

// The action can be kept by the panel or a toast for longer than this object lives; the QPointer
// then reads null and the call does nothing.
std::function<void()> Updater::userCheck() {
    return [self = QPointer<Updater>(this)] {
        if (self) self->checkForUpdates();
    };
}

void Updater::start() {
    // A second start() keeps the existing service, but the log line and the background check below
    // run again.
    if (config_ && !controller_) {
        controller_ = std::make_unique<UpdateService>(*config_, *this, *driver_, clock_);
        controller_->start();
        UpdateState::shared().open = userCheck();
    }
    // False without a service, which is what makes the unguarded use of controller_ at the end of
    // this method valid.
    const bool automatic = controller_ && controller_->automaticallyChecksForUpdates();
    const QString source = controller_ ? controller_->feedUrl().toString(QUrl::FullyEncoded) : QStringLiteral("—");
    appendLog(QStringLiteral("啟動自動更新，自動檢查：") + flag(automatic) + QStringLiteral("，來源：") + source, kLog);
    if (automatic) controller_->checkForUpdatesInBackground();
}

void Updater::checkForUpdates() {
    // Set before the service is asked, so that a result reported during the call already counts as
    // manual.
    manualCheck_ = true;
    // There is no app to bring forward here: the update dialog raises and focuses itself.
    if (controller_) controller_->checkForUpdates();
}

void Updater::foundUpdate(const UpdateItem& item) {
    const bool manual = manualCheck_;
    appendLog(QStringLiteral("找到新版本 ") + item.displayVersion + QStringLiteral("（Build ") + item.version +
                  QStringLiteral("）") + (manual ? QStringLiteral("（手動檢查）") : QString()),
              kLog);
    // The string is copied into the closure because the item is a reference that need not last
    // until the queue runs.
    mainQueue().async([display = item.displayVersion] { UpdateState::shared().setPending(display); });
    if (!manual) remind(item);
}

void Updater::remind(const UpdateItem& item) {
    // The build version is part of the key, so a newer build gets its reminder even if an older
    // one was announced an hour ago.
    const QString key = QStringLiteral("updateReminder2.") + item.version;
    const QDateTime now = toDate(clock_.wallNow());
    // A value of another kind counts as absent; a date in the future also holds the reminder back.
    if (auto last = defaults_.date(key); last && last->msecsTo(now) < kRemindEveryMs) {
        appendLog(QStringLiteral("今天已提醒過，這次不跳卡片（面板底部仍顯示）"), kLog);
        return;
    }
    // Stored before the toast is queued: the day counts as used even when showReminder turns out
    // to be unset.
    defaults_.setDate(key, now);
    const QString title = L10n::format(L10n::text("可以更新了"), item.displayVersion);
    appendLog(QStringLiteral("跳出更新提醒卡片"), kLog);
    mainQueue().async([self = QPointer<Updater>(this), title] {
        if (!self || !self->showReminder) return;
        self->showReminder(title, L10n::text("點一下查看更新內容並安裝"), self->userCheck());
    });
}

void Updater::noUpdate() {
    appendLog(QStringLiteral("檢查完成：已是最新版本"), kLog);
    mainQueue().async([] { UpdateState::shared().setPending(std::nullopt); });
}

// The pending version is left alone: a failed check says nothing about whether an update found
// earlier still exists.
void Updater::aborted(const UpdateError& error) {
    appendLog(QStringLiteral("檢查中止：") + updateErrorText(error), kLog);
}

void Updater::willShowUpdate(bool showsItself, const UpdateItem& item, bool userInitiated) {
    appendLog(QString::fromLatin1(serviceName) + QStringLiteral(" 準備顯示更新 ") + item.displayVersion +
                  QStringLiteral("：自己顯示=") + flag(showsItself) + QStringLiteral("、手動檢查=") +
                  flag(userInitiated),
              kLog);
}

// Ends the manual state whatever the result, so the next background find can raise a reminder
// again.
void Updater::cycleFinished(UpdateService::CheckKind, const std::optional<UpdateError>&) { manualCheck_ = false; }

// What the delegate does when a watcher reports: toasts, fan commands for heavy
// loads, the memory-card notice and the hot key. Texts are looked up at the event.
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "app/app_delegate.h"
#include "services/backup_app.h"
#include "core/formatters.h"
#include "core/l10n.h"
#include "core/log_writer.h"
#include "core/tool_client.h"
#include "panel/media_text.h"
#include "platform/runtime/dispatch.h"
#include "space/scan_store.h"

namespace {

const QString fanLog = QStringLiteral("fan.log");

// Stands in for a missing application name in the heavy-load titles.
QString appOrDefault(const std::optional<QString>& app) { return app.value_or(QStringLiteral("App")); }

}  // namespace

void AppDelegate::toast(const QString& symbol, const QString& title, const QString& detail, bool warn,
                        double duration, std::function<void()> onTap) {
    mainQueue().async([self = QPointer<AppDelegate>(this), symbol, title, detail, warn, duration,
                       onTap = std::move(onTap)] {
        if (self) self->alerts.show(symbol, title, detail, warn, duration, onTap);
    });
}

void AppDelegate::keepAwakeRefused() {
    toast(QStringLiteral("cup.and.saucer"), L10n::text("無法保持不睡"), L10n::text("無法保持不睡說明"), true, 6);
}

void AppDelegate::showUpdateReminder(const QString& title, const QString& detail, std::function<void()> action) {
    toast(QStringLiteral("arrow.down.circle.fill"), title, detail, false, 15, std::move(action));
}

void AppDelegate::renderChanged(bool active) {
    if (!active) {
        // The fans' step decides whether the end toast may name their return.
        const bool autoFan = prefs.autoFanOnRender();
        const bool handBack = autoFan && renderBoosted && fan.desired() == FanControl::Mode::max;
        const bool named = renderBoosted && renderBoostWorked;
        if (autoFan) renderBoosted = renderBoostWorked = false;
        std::function<void(bool)> endToast;
        if (prefs.exportDoneAlert()) {
            long minutes = 0;
            if (const auto& started = render->startedAt()) {
                const double seconds = std::chrono::duration<double>(clock.wallNow() - *started).count();
                minutes = std::max(1L, static_cast<long>(std::floor(seconds / 60)));
            }
            const QString title = L10n::format(L10n::text("高負載結束"), appOrDefault(render->lastApp()));
            const QString detail = L10n::format(L10n::text("高負載結束說明"), minutes);
            const QString fansBack = L10n::text("風扇回到自動");
            endToast = [self = QPointer<AppDelegate>(this), title, detail, fansBack](bool fansReturned) {
                if (self)
                    self->toast(QStringLiteral("checkmark.seal.fill"), title, fansReturned ? detail + fansBack : detail,
                                false, 4.5);
            };
        }
        // The toast waits for the "auto" run and names it only when it worked.
        QPointer<AppDelegate> self(this);
        const bool running = handBack && fan.set(FanControl::Mode::automatic, false, [self, endToast, named] {
            if (!self) return;
            self->sampler().refreshNow();
            if (endToast) endToast(named && self->fan.lastStatus() == 0);
        });
        if (!running && endToast) endToast(false);
        return;
    }
    if (!prefs.autoFanOnRender()) return;
    if (fan.desired() != FanControl::Mode::automatic) return;
    const QString title = L10n::format(L10n::text("偵測到高負載"), appOrDefault(render->activeApp()));
    if (noFans()) {
        // Nothing to speed up: no command, no permission request.
        if (prefs.alertsOn()) toast(QStringLiteral("flame.fill"), title, QString(), false, 4.5);
        return;
    }
    checkTool([this, title, permission = L10n::text("風扇需要授權說明"),
               started = L10n::text("高負載開始說明")](const ToolCheck& tool) {
        heavyLoadChecked(tool, title, permission, started);
    });
}

void AppDelegate::heavyLoadChecked(const ToolCheck& tool, const QString& title, const QString& permission,
                                   const QString& started) {
    // The load may have ended, or the user taken the fans, while the tool answered.
    if (!render->activeApp() || fan.desired() != FanControl::Mode::automatic) return;
    if (!tool.ready) {
        appendLog(QString::fromUtf8("高負載但控制元件不能用：") + tool.problem, fanLog);
        // Shown whatever "alertsOn" says: it is the only way to the permission.
        QPointer<AppDelegate> self(this);
        toast(QStringLiteral("flame.fill"), title, permission, true, 15, [self] {
            if (self) self->authorizeFromToast();
        });
        return;
    }
    // Boosted before the run: a load that ends while it runs still hands the fans back.
    renderBoosted = true;
    renderBoostWorked = false;
    const bool alertsOn = prefs.alertsOn();
    // The toast tells of the fans only once the tool has forced them.
    QPointer<AppDelegate> self(this);
    const bool running = fan.set(FanControl::Mode::max, false, [self, title, started, alertsOn] {
        if (!self) return;
        self->sampler().refreshNow();
        const bool worked = self->fan.lastStatus() == 0;
        if (worked && self->renderBoosted) self->renderBoostWorked = true;
        if (alertsOn) self->toast(QStringLiteral("flame.fill"), title, worked ? started : QString(), false, 4.5);
    });
    if (!running) {
        renderBoosted = false;
        if (alertsOn) toast(QStringLiteral("flame.fill"), title, QString(), false, 4.5);
    }
}

// The administrator prompt stays open for as long as the user takes: the
// install runs on the tool queue, never on the main thread.
void AppDelegate::authorizeFromToast() {
    toolQueue_->async([self = QPointer<AppDelegate>(this), ready = components_.toolReady] {
        std::optional<QString> error;
        if (!(ready ? ready() : toolReady())) error = installTool();
        mainQueue().async([self, error] {
            if (self) self->toastAuthorized(error);
        });
    });
}

void AppDelegate::toastAuthorized(const std::optional<QString>& error) {
    if (error) {
        appendLog(QString::fromUtf8("從通知授權失敗：") + *error, fanLog);
        return;
    }
    // The fans go to maximum even when the load has ended meanwhile; then they
    // stay there until the user changes them. The command may still be refused
    // (no completion then) or fail: the line and the boost follow what it did.
    QPointer<AppDelegate> self(this);
    fan.set(FanControl::Mode::max, false, [self] {
        if (!self) return;
        if (self->fan.desired() == FanControl::Mode::max) {
            // A load still running hands the fans back when it ends.
            self->renderBoosted = self->render->activeApp().has_value();
            const bool worked = self->fan.lastStatus() == 0;
            self->renderBoostWorked = self->renderBoosted && worked;
            if (worked) appendLog(QString::fromUtf8("從通知授權完成，風扇全開"), fanLog);
        }
        self->sampler().refreshNow();
    });
}

// One insertion's toast: shown once, when the first of the card's scan and the
// deadline has come and its head line is known.
struct AppDelegate::CardToast {
    std::optional<QString> head;  // waits for the backup app when that is opened
    QString detail;
    bool nearFull = false;
    bool due = false;
    VolumeScanPtr scan;  // of the first of the scan and the deadline
    bool shown = false;
};

void AppDelegate::cardInserted(const CardWatcher::CardInfo& c) {
    auto card = std::make_shared<CardToast>();
    const double total = static_cast<double>(c.total);
    const double used = c.total == 0 ? 0 : static_cast<double>(c.total - std::min(c.free, c.total)) / total * 100;
    card->detail = L10n::format(L10n::text("卡片空間"), used, formatBytes(c.free));
    card->nearFull = c.total > 0 && static_cast<double>(c.free) / total < 0.1;
    if (card->nearFull) card->detail += L10n::text("卡片快滿分隔") + L10n::text("卡片快滿");

    QPointer<AppDelegate> self(this);
    if (prefs.autoOpenBackup() && c.camera) {
        // Finding the app walks the processes and reads every desktop entry: off
        // the main thread. Both heads are looked up now, at the insertion. The
        // backup app is not made for Linux: when it is missing, saying so tells
        // the user nothing, so the head is the card's name alone.
        const QString opened = L10n::format(L10n::text("已開啟Ferrowen"), c.name) + '\n';
        const QString nameOnly = c.name + '\n';
        globalQueue(QoS::userInitiated).async([self, card, opened, nameOnly] {
            const QString head = openBackupApp() ? opened : nameOnly;
            mainQueue().async([self, card, head] {
                if (!self) return;
                card->head = head;
                self->showCardToastWhenReady(*card);
            });
        });
    } else {
        card->head = L10n::format(L10n::text("卡片名稱開頭"), c.name);
    }

    sampler().refreshNow();

    // Whichever comes first makes the toast due: the card's scan (looked for
    // 0.6 s after the insertion) or the 6-s deadline.
    auto due = [self, card](const VolumeScanPtr& scan) {
        if (!self || card->due) return;
        card->due = true;
        card->scan = scan;
        self->showCardToastWhenReady(*card);
    };
    after(0.6, mainQueue(), [self, due, path = c.path] {
        if (!self) return;
        const auto& volumes = self->sampler().latest().volumes;
        const auto it = std::find_if(volumes.begin(), volumes.end(), [&](const VolumeInfo& v) { return v.id == path; });
        if (it == volumes.end()) {
            due(nullptr);
            return;
        }
        self->scanStore().resultOrScan(*it, due);
    }, clock);
    after(6.0, mainQueue(), [due] { due(nullptr); }, clock);
}

void AppDelegate::showCardToastWhenReady(CardToast& card) {
    if (card.shown || !card.due || !card.head) return;
    card.shown = true;
    QString detail = *card.head + card.detail;
    const VolumeScanPtr& scan = card.scan;
    if (scan && (scan->media.photos > 0 || scan->media.videos > 0 || scan->media.audios > 0))
        detail += '\n' + mediaSummaryText(scan->media);
    toast(QStringLiteral("sdcard.fill"), L10n::text("偵測到記憶卡"), detail, card.nearFull, 7.0);
}

void AppDelegate::networkChanged(bool online) {
    if (!prefs.alertsOn()) return;
    if (online) {
        toast(QStringLiteral("wifi"), L10n::text("網路已恢復"), L10n::text("網路恢復說明"), false, 4.5);
    } else {
        toast(QStringLiteral("wifi.slash"), L10n::text("網路已中斷"), L10n::text("網路中斷說明"), true, 4.5);
    }
}

void AppDelegate::hotkeyToggled(bool on) {
    if (!on) {
        hotKey.unregister();
        return;
    }
    hotKey.registerKey([self = QPointer<AppDelegate>(this)] {
        if (self) self->hotKeyPressed();
    });
}

// Linux has no separate activation of an application: the popover takes the
// keyboard focus itself when it opens.
void AppDelegate::hotKeyPressed() { togglePanel(); }

void AppDelegate::updateRenderWatch(bool autoFanOnRender, bool exportDoneAlert) {
    render->setEnabled(autoFanOnRender || exportDoneAlert);
}

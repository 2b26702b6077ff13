// What the delegate does when a watcher reports: toasts, fan commands for heavy
// loads, the memory-card notice and the hot key. Texts are looked up at the event.
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

#include "app/app_delegate.h"
#include "app/backup_app.h"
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

std::function<void()> AppDelegate::refreshing() {
    return [self = QPointer<AppDelegate>(this)] {
        if (self) self->sampler().refreshNow();
    };
}

void AppDelegate::showUpdateReminder(const QString& title, const QString& detail, std::function<void()> action) {
    toast(QStringLiteral("arrow.down.circle.fill"), title, detail, false, 15, std::move(action));
}

void AppDelegate::renderChanged(bool active) {
    // The end toast reads renderBoosted before the fans' step below clears it.
    if (!active && prefs.exportDoneAlert()) {
        long minutes = 0;
        if (const auto& started = render->startedAt()) {
            const double seconds = std::chrono::duration<double>(clock.wallNow() - *started).count();
            minutes = std::max(1L, static_cast<long>(std::floor(seconds / 60)));
        }
        QString detail = L10n::format(L10n::text("高負載結束說明"), minutes);
        if (renderBoosted) detail += L10n::text("風扇回到自動");
        toast(QStringLiteral("checkmark.seal.fill"), L10n::format(L10n::text("高負載結束"), appOrDefault(render->lastApp())),
              detail, false, 4.5);
    }
    if (!prefs.autoFanOnRender()) return;

    if (active) {
        if (fan.desired() != FanControl::Mode::automatic) return;
        const QString title = L10n::format(L10n::text("偵測到高負載"), appOrDefault(render->activeApp()));
        if (!isToolReady()) {
            appendLog(QString::fromUtf8("高負載但控制元件不能用：") + toolProblem(), fanLog);
            // Shown whatever "alertsOn" says: it is the only way to the permission.
            QPointer<AppDelegate> self(this);
            toast(QStringLiteral("flame.fill"), title, L10n::text("風扇需要授權說明"), true, 15, [self] {
                if (self) self->authorizeFromToast();
            });
            return;
        }
        renderBoosted = true;
        fan.set(FanControl::Mode::max, false, refreshing());
        if (prefs.alertsOn())
            toast(QStringLiteral("flame.fill"), title, L10n::text("高負載開始說明"), false, 4.5);
        return;
    }

    if (!renderBoosted) return;
    renderBoosted = false;
    if (fan.desired() == FanControl::Mode::max) fan.set(FanControl::Mode::automatic, false, refreshing());
}

void AppDelegate::authorizeFromToast() {
    if (!isToolReady()) {
        if (const auto error = installTool()) {
            appendLog(QString::fromUtf8("從通知授權失敗：") + *error, fanLog);
            return;
        }
    }
    appendLog(QString::fromUtf8("從通知授權完成，風扇全開"), fanLog);
    // The fans go to maximum even when the load has ended meanwhile; then they
    // stay there until the user changes them.
    renderBoosted = render->activeApp().has_value();
    fan.set(FanControl::Mode::max, false, refreshing());
}

void AppDelegate::cardInserted(const CardWatcher::CardInfo& c) {
    const double total = static_cast<double>(c.total);
    const double used = c.total == 0 ? 0 : static_cast<double>(c.total - std::min(c.free, c.total)) / total * 100;
    QString detail = L10n::format(L10n::text("卡片空間"), used, formatBytes(c.free));
    const bool nearFull = c.total > 0 && static_cast<double>(c.free) / total < 0.1;
    if (nearFull) detail += QString::fromUtf8("，") + L10n::text("卡片快滿");

    QString head;
    if (prefs.autoOpenBackup() && c.camera) {
        const bool opened = openBackupApp();
        head = L10n::format(L10n::text(opened ? "已開啟Ferrowen" : "沒有安裝Ferrowen"), c.name) + '\n';
    } else {
        head = c.name + QString::fromUtf8("：");
    }
    const QString text = head + detail;

    sampler().refreshNow();

    // Whichever comes first shows the toast: the card's scan (looked for 0.6 s
    // after the insertion) or the 6-s deadline.
    auto shown = std::make_shared<bool>(false);
    QPointer<AppDelegate> self(this);
    auto show = [self, shown, text, nearFull](const VolumeScanPtr& scan) {
        if (!self || *shown) return;
        *shown = true;
        self->showCardToast(text, nearFull, scan);
    };
    after(0.6, mainQueue(), [self, show, path = c.path] {
        if (!self) return;
        const auto& volumes = self->sampler().latest().volumes;
        const auto it = std::find_if(volumes.begin(), volumes.end(), [&](const VolumeInfo& v) { return v.id == path; });
        if (it == volumes.end()) {
            show(nullptr);
            return;
        }
        self->scanStore().resultOrScan(*it, show);
    }, clock);
    after(6.0, mainQueue(), [show] { show(nullptr); }, clock);
}

void AppDelegate::showCardToast(const QString& text, bool nearFull, const VolumeScanPtr& scan) {
    QString detail = text;
    if (scan && (scan->media.photos > 0 || scan->media.videos > 0 || scan->media.audios > 0))
        detail += '\n' + mediaSummaryText(scan->media);
    toast(QStringLiteral("sdcard.fill"), L10n::text("偵測到記憶卡"), detail, nearFull, 7.0);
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

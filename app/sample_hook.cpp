// The delegate's per-sample hook and its quit steps.
#include <QApplication>

#include <algorithm>

#include "services/alerts/alert_toast.h"
#include "app/app_delegate.h"
#include "services/awake/auto_awake.h"
#include "services/history/battery_log.h"
#include "services/history/load_history.h"
#include "core/log_writer.h"
#include "core/tool_client.h"
#include "space/scan_store.h"

std::optional<double> hottestTemperature(const Snapshot& s) {
    const std::optional<double> cpu = s.cpuTempMax ? s.cpuTempMax : s.cpuTemp;
    if (cpu && s.gpuTemp) return std::max(*cpu, *s.gpuTemp);
    return cpu ? cpu : s.gpuTemp;
}

LoadHistory& AppDelegate::loadHistory() const {
    return components_.loadHistory ? *components_.loadHistory : LoadHistory::shared();
}
BatteryLog& AppDelegate::batteryLog() const {
    return components_.batteryLog ? *components_.batteryLog : BatteryLog::shared();
}
AutoAwake& AppDelegate::autoAwake() const {
    return components_.autoAwake ? *components_.autoAwake : AutoAwake::shared();
}
ScanStore& AppDelegate::scanStore() const {
    return components_.scanStore ? *components_.scanStore : ScanStore::shared();
}

void AppDelegate::handleSnapshot(const Snapshot& s) {
    refreshStatusItem(s);

    fansFound = fansFound.value_or(false) || !s.fans.empty();
    if (fanStartupWaiting) {
        fanStartupWaiting = false;
        fan.applyStartup(!noFans(), [self = QPointer<AppDelegate>(this)] {
            if (self) self->fanStartupDone();
        });
    }

    QList<bool> forced;
    for (const FanInfo& f : s.fans) forced.append(f.forced);
    fan.fansRead(forced, s.fansRead);
    fan.reassert(forced);

    // Fans that an earlier run left forced (it was killed, say) go back to the
    // system once. The readiness test runs the tool: it is asked off the main
    // thread, and the fans are handed back when the answer comes.
    if (!fanStartupChecked && !s.fans.empty()) {
        fanStartupChecked = true;
        if (fan.desired() == FanControl::Mode::automatic && forced.contains(true))
            checkTool([this](const ToolCheck& tool) { forcedFansChecked(tool); });
    }

    charge.evaluate(s.battery);
    if (prefs.alertsOn()) alertMonitor.check(s, alerts);
    energy.setActive(s.battery && !s.battery->plugged);
    loadHistory().add(s.cpuTotal, s.gpu, render->activeApp());
    render->setTemp(hottestTemperature(s));
    render->sampleTaken();
    if (s.battery) batteryLog().record(s.battery->health, s.battery->cycles);
    autoAwake().update(prefs.autoAwake(), render->activeApp(), s.diskWrite, s.netUp);
    // "/" is always mounted: a sample without volumes is a failed read of the
    // mount table, which must not drop every stored scan and stop running ones.
    if (!s.volumes.empty()) scanStore().prune(s.volumes);
}

void AppDelegate::forcedFansChecked(const ToolCheck& tool) {
    // The user may have chosen maximum meanwhile.
    if (!tool.ready || fan.desired() != FanControl::Mode::automatic) return;
    appendLog(QString::fromUtf8("啟動時風扇還在強制模式（上次可能被強制結束），交還系統自動"), QStringLiteral("fan.log"));
    fan.set(FanControl::Mode::automatic, false);
}

void AppDelegate::applicationWillTerminate() {
    if (terminated_) return;
    terminated_ = true;
    if (sleepGuard.on()) sleepGuard.set(false);
    autoAwake().release();
    if (!noFans()) fan.restoreAuto();
    charge.resumeAtQuit();
    // Toast windows belong to no other object; one on screen (or fading out)
    // goes now, while the application still exists.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<AlertToast*>(w)) delete w;
}

// exit, not quit: Qt's quit first asks every window to close, and the popover
// refuses (it only hides), so a quit from its own Quit button would be dropped.
void AppDelegate::quit() { QCoreApplication::exit(0); }

#pragma once
// Machines for panel tests and benchmarks: a desktop (three volumes, three
// fans, a GPU, temperatures, no battery) and a laptop (battery with charge
// control, one fan, no GPU), fed to a never-started Sampler with record and
// publish; and a rig that builds the panel over a delegate's real objects with
// a private settings folder.
#include <QTemporaryDir>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

#include "app/app_delegate.h"
#include "core/sampler.h"
#include "services/updates/update_state.h"
#include "panel/panel_view.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"

namespace testsupport {

inline constexpr uint64_t gibBytes = 1ULL << 30;

// The start-up volume, a large external drive and an external editing SSD.
inline std::vector<VolumeInfo> sampleVolumes() {
    VolumeInfo startup;
    startup.id = QStringLiteral("/");
    startup.name = QStringLiteral("Debian");
    startup.total = 2'000'000'000'000;
    startup.free = 65'200'000'000;
    startup.finderAvailable = 70'100'000'000;
    startup.purgeable = 4'900'000'000;
    VolumeInfo large;
    large.id = QStringLiteral("/media/ARC");
    large.name = QStringLiteral("ARC");
    large.total = 5'000'000'000'000;
    large.free = 4'650'000'000'000;
    large.ejectable = true;
    large.readBps = 33'000;
    large.writeBps = 78'800'000;
    VolumeInfo editing;
    editing.id = QStringLiteral("/media/T7 剪輯用");
    editing.name = QStringLiteral("T7 剪輯用");
    editing.total = 2'000'000'000'000;
    editing.free = 560'100'000'000;
    editing.ejectable = true;
    editing.readBps = 156'000;
    editing.writeBps = 175'400;
    return {startup, large, editing};
}

inline Snapshot desktopSnapshot() {
    Snapshot s;
    s.cpuTotal = 37.4;
    s.cpuUser = 26.1;
    s.cpuSystem = 11.3;
    s.cores = std::vector<double>(16, 37.4);
    s.gpu = 22;
    s.cpuTemp = 61.5;
    s.cpuTempMax = 68;
    s.gpuTemp = 54.2;
    s.ssdTemp = 41;
    for (int id = 0; id < 3; ++id) s.fans.push_back(FanInfo{id, 900.0 + 150 * id, 600, 2400, false});
    s.memTotal = 32 * gibBytes;
    s.memUsed = uint64_t(18.4 * double(gibBytes));
    s.memCompressed = uint64_t(2.1 * double(gibBytes));
    s.swapUsed = uint64_t(0.3 * double(gibBytes));
    s.pressure = 1;
    s.volumes = sampleVolumes();
    s.diskRead = 189'000;
    s.diskWrite = 78'975'400;
    s.netDown = 1'250'000;
    s.netUp = 86'000;
    s.netName = QStringLiteral("Ethernet");
    return s;
}

inline Snapshot laptopSnapshot() {
    Snapshot s = desktopSnapshot();
    s.gpu.reset();
    s.gpuTemp.reset();
    s.fans.resize(1);
    s.memTotal = 16 * gibBytes;
    s.memUsed = uint64_t(9.2 * double(gibBytes));
    s.volumes.resize(1);
    s.netName = QStringLiteral("Wi-Fi");
    BatteryInfo b;
    b.percent = 76;
    b.plugged = true;
    b.charging = true;
    b.minutesLeft = 48;
    b.health = 91;
    b.cycles = 212;
    b.watts = 23.5;
    b.adapterWatts = 65;
    b.tempC = 31;
    b.chargeMethod = 1;
    b.chargeInhibited = 0;
    s.battery = b;
    return s;
}

// Records `count` samples around `base` 10 s apart (load and temperatures
// moving, so the charts have a shape), the last one `base` itself, then publishes.
inline void feed(Sampler& sampler, ManualClock& clock, const Snapshot& base, int count = 90) {
    for (int i = 0; i < count; ++i) {
        Snapshot s = base;
        if (i + 1 < count) {
            const double wave = std::sin(i / 7.0);
            s.cpuTotal = std::clamp(base.cpuTotal + 18 * wave + (i % 5) * 2.0, 0.0, 100.0);
            if (s.gpu) s.gpu = std::clamp(*base.gpu + 12 * std::cos(i / 9.0), 0.0, 100.0);
            if (s.cpuTemp) s.cpuTemp = *base.cpuTemp + 8 * wave;
        }
        sampler.record(s);
        clock.advance(10);
    }
    sampler.publish();
}

// A delegate's real model objects over a private settings folder, and panels over them.
struct PanelRig {
    // `inhibitor`: the keep-awake's; the system's when none.
    explicit PanelRig(const char* suite, PowerInhibitor* inhibitor = nullptr) : suiteName(suite) {
        setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1);
        defaults = std::make_unique<Defaults>(QString::fromLatin1(suite));
        AppComponents c;
        c.defaults = defaults.get();
        c.clock = &clock;
        c.inhibitor = inhibitor;
        c.loginItem = LoginItem(dir.path().toStdString() + "/autostart/p.desktop", "/bin/true");
        c.makeSampler = [this](double interval) {
            return std::make_unique<Sampler>(interval, makeSystemReaders(clock), clock);
        };
        c.chargeTool = [] {
            ChargeTool t;
            t.ready = [] { return false; };
            return t;
        };
        app = std::make_unique<AppDelegate>(std::move(c));
        app->prefs.setLanguage(0);  // whatever the machine's locale
    }

    // `energy`: the top energy users the battery block shows; the delegate's when none.
    std::unique_ptr<PanelView> makePanel(std::function<void(double)> onHeight = {}, EnergyMonitor* energy = nullptr) {
        auto panel = std::make_unique<PanelView>(PanelView::Fields{
            .sampler = app->sampler(), .fan = app->fan, .charge = app->charge, .prefs = app->prefs,
            .state = app->panelState, .render = app->render.get(), .sleep = app->sleepGuard,
            .energy = energy ? *energy : app->energy, .onSettings = [] {}, .onQuit = [] {}, .onHeight = std::move(onHeight),
            .updates = &UpdateState::shared(), .alerts = &app->alerts});
        panel->reduceMotion = false;
        return panel;
    }

    QString suiteName;
    QTemporaryDir dir;
    ManualClock clock;
    std::unique_ptr<Defaults> defaults;
    std::unique_ptr<AppDelegate> app;
};

}  // namespace testsupport

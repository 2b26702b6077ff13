// The benchmark mode: the app's own CPU cost with the panel closed, open with
// animated numbers and open without them, each measured over 20 s while the
// sampler ticks at the settings' interval.
#include "diagnostics/bench.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>

#include "app/entry_dispatch.h"
#include "services/panel_state.h"
#include "services/load/render_watcher.h"
#include "services/awake/sleep_guard.h"
#include "services/updates/update_state.h"
#include "core/charge_limiter.h"
#include "core/energy_monitor.h"
#include "core/fan_control.h"
#include "core/number_text.h"
#include "core/prefs.h"
#include "core/sampler.h"
#include "diagnostics/modes.h"
#include "kit/animate_numbers.h"
#include "kit/app_icon.h"
#include "kit/palette.h"
#include "panel/panel_view.h"
#include "platform/desktop/activation_policy.h"
#include "platform/desktop/power_inhibitor.h"
#include "platform/runtime/clock.h"
#include "platform/runtime/defaults.h"

namespace {

constexpr double window = 20;

double seconds(const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1'000'000; }

void runMainLoop(double duration) {
    QEventLoop loop;
    QTimer::singleShot(int(duration * 1000), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The display when one answers, else the offscreen platform: the panel is drawn either way.
void choosePlatform() {
    if (!displayUsable()) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    else if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "xcb", 1);
}

BenchFigures measure() {
    ActivationPolicy::set(ActivationPolicy::Policy::accessory);
    Clock& clock = Clock::system();
    Defaults& defaults = Defaults::standard();
    Prefs prefs(defaults);
    Sampler sampler(prefs.interval());
    PanelState state;
    sampler.start();

    BenchFigures figures;
    figures.closed = measureCPU(window);

    // Built, never started: the fans, the charge and the tool stay untouched.
    FanControl fan(defaults, clock);
    ChargeLimiter charge(defaults, clock, ChargeTool::installed());
    RenderWatcher render;
    SleepGuard sleep(PowerInhibitor::system());
    EnergyMonitor energy;

    const std::unique_ptr<QWidget> host = makeBenchWindow();
    Palette::setScheme(host.get(), Appearance::Scheme::dark);
    auto* panel = new PanelView({.sampler = sampler, .fan = fan, .charge = charge, .prefs = prefs, .state = state,
                                 .render = &render, .sleep = sleep, .energy = energy, .onSettings = [] {},
                                 .onQuit = [] {}, .onHeight = {}, .updates = &UpdateState::shared()},
                                host.get());
    panel->setGeometry(0, 0, PanelView::panelWidth, host->height());

    sampler.setPublishing(true);
    sampler.publish();
    host->show();
    state.raise();

    animateNumbers = true;
    figures.withAnimation = measureCPU(window);
    animateNumbers = false;
    figures.withoutAnimation = measureCPU(window);
    host->hide();

    figures.interval = prefs.interval();
    return figures;
}

}  // namespace

QRect benchWindowRect(const QRect& screens) {
    const QSize size(380, 700);
    // Past the right edge of every screen, with a gap.
    return QRect(QPoint(screens.isValid() ? screens.right() + 1 + 64 : 0, screens.isValid() ? screens.top() : 0), size);
}

std::unique_ptr<QWidget> makeBenchWindow() {
    // No frame, focus, clicks or task-bar entry, nor a window manager that
    // would pull it back onto the screen.
    auto host = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint |
                                                       Qt::WindowDoesNotAcceptFocus | Qt::WindowTransparentForInput);
    host->setAttribute(Qt::WA_ShowWithoutActivating);
    const QScreen* screen = QGuiApplication::primaryScreen();
    host->setGeometry(benchWindowRect(screen ? screen->virtualGeometry() : QRect()));
    // A compositor would make it almost invisible; without one it covers nothing anyway.
    host->setWindowOpacity(0.01);
    return host;
}

double processCPUSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double measureCPU(double duration) {
    runMainLoop(2.0);
    const double cpu = processCPUSeconds();
    QElapsedTimer elapsed;
    elapsed.start();
    runMainLoop(duration);
    const double used = processCPUSeconds() - cpu;
    return used / (double(elapsed.nsecsElapsed()) / 1e9) * 100;
}

QString benchLine(const BenchFigures& f) {
    return QStringLiteral("效能實測（各 20 秒平均，更新頻率 ") + fixedNumberText(f.interval, 1) +
           QStringLiteral(" 秒）面板關閉 ") + fixedNumberText(f.closed, 2) +
           QStringLiteral("%｜面板打開・每秒更新有動畫 ") + fixedNumberText(f.withAnimation, 2) +
           QStringLiteral("%｜面板打開・每秒更新無動畫 ") + fixedNumberText(f.withoutAnimation, 2) + QLatin1Char('%');
}

void runBench() {
    choosePlatform();
    static int argc = 1;
    static char name[] = "pelorin";
    static char* argv[] = {name, nullptr};
    QByteArray line;
    {
        QApplication app(argc, argv);
        app.setApplicationName("Pelorin");
        applyApplicationIdentity();
        line = (benchLine(measure()) + QLatin1Char('\n')).toUtf8();
    }
    if (std::fwrite(line.constData(), 1, size_t(line.size()), stdout) != size_t(line.size()) || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "pelorin: the benchmark line could not be written\n");
        std::exit(1);
    }
    std::exit(0);
}

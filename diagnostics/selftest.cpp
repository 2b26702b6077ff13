// The self-test mode: reads every source the app depends on, times the
// sampler's steps and the free-space figure's response to a large write, then
// prints one report at once. No display, window or timer.
#include "diagnostics/modes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "core/battery_health.h"
#include "core/energy_monitor.h"
#include "core/process_helpers.h"
#include "core/sampler.h"
#include "diagnostics/selftest_freshness.h"
#include "diagnostics/selftest_report.h"
#include "smc/smc.h"

namespace {

constexpr int timedSamples = 10;

double monotonicNs() {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void readEnergyRanking(SelfTestInputs& in) {
    const EnergyReading first = readEnergies();
    const double start = monotonicNs();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const EnergyReading second = readEnergies();
    in.energyProcesses = int(second.usage.size());
    in.energyRanking = rankEnergy(second, first, monotonicNs() - start);
}

StepMeans timeSteps(Sampler& sampler) {
    StepMeans means;
    for (int i = 0; i < timedSamples; ++i) {
        sampler.sample(true);
        addStepTimings(means, sampler.timings(), timedSamples);
    }
    return means;
}

QString report() {
    // Never started: every sample runs here, on the calling thread.
    Sampler sampler(1.0);
    sampler.prepare();
    sampler.sample(false);
    std::this_thread::sleep_for(std::chrono::seconds(1));

    SelfTestInputs in;
    in.snapshot = sampler.sample(false);
    in.now = std::chrono::system_clock::now();
    in.smcSummary = sampler.smcSummary();
    if (in.snapshot.battery) in.batteryHealth = powerProfileJSON();
    in.runningApps = int(runningAppNames().size());
    in.readableProcesses = int(allPIDs().size());
    in.gpuProcesses = int(gpuTimeByPID().size());
    in.hostTicksReadable = hostCPUTicks().has_value();
    readEnergyRanking(in);
    in.systemVersion = QSysInfo::prettyProductName() + QStringLiteral(" (") + QSysInfo::kernelVersion() + QLatin1Char(')');
    in.chargeMethod = smcChargeMethod();
    in.chargeInhibited = smcChargeInhibited();
    in.stepMeans = timeSteps(sampler);
    in.freshness = runFreshnessTest({QFile::encodeName(QDir::tempPath()).toStdString()});
    return selfTestReport(in);
}

}  // namespace

void runSelfTest() {
    static int argc = 1;
    static char name[] = "pelorin";
    static char* argv[] = {name, nullptr};
    QByteArray text;
    {
        QCoreApplication app(argc, argv);
        text = report().toUtf8();
    }
    // A report that never reached its reader is no pass.
    if (std::fwrite(text.constData(), 1, size_t(text.size()), stdout) != size_t(text.size()) || std::fflush(stdout) != 0) {
        std::fprintf(stderr, "pelorin: the self-test report could not be written\n");
        std::exit(1);
    }
    std::exit(0);
}

/*
 * Formats one set of readings into the lines of a text report and works out what the sampling
 * costs per second. It does no input or output and reads no clock; even the time in the header
 * comes from the inputs. selfTestReport calls one helper per line or group of lines in a fixed
 * order, and the helpers supply their own line feeds. The timing lines depend on a map that
 * addStepTimings must have filled beforehand, once per sample. Optional readings that are absent
 * print as a fixed word or a dash, so a gap is never mistaken for a zero.
 */
#include "diagnostics/selftest_report.h"

#include <QDateTime>
#include <QStringList>

#include <algorithm>
#include <array>
#include <optional>

#include "core/formatters.h"
#include "core/number_text.h"
#include "core/process_helpers.h"

namespace {

// These strings are both printed labels and keys into StepMeans, so they must equal the step names
// in the timings exactly. A name that does not match prints 0.00ms instead of raising an error.
const std::array<const char*, 9> shownSteps = {"CPU", "GPU", "記憶體", "硬碟容量", "硬碟讀寫",
                                               "SMC溫度", "風扇", "電池", "HID溫度"};
// The network step runs on every tick too.
const std::array<const char*, 6> everySecondSteps = {"CPU", "GPU", "記憶體", "硬碟容量", "硬碟讀寫", "網路"};
// The five-second group has a single step, so samplingCost looks it up directly instead of through
// an array.
const std::array<const char*, 3> everyTwoSecondsSteps = {"SMC溫度", "風扇", "電池"};

// Temperatures, GPU load and the host ticks use this word when absent; battery details and a
// volume's available space use the dash, and the direct battery query uses the third.
const QString unreadable = QStringLiteral("讀不到");
const QString dash = QStringLiteral("—");
const QString none = QStringLiteral("無");

QString fixed(double value, int decimals) { return fixedNumberText(value, decimals); }

// Names and texts from outside: a control character in one must not forge report lines.
// Reports are read in terminals and by scripts: ordinary blanks, not the
// views' no-break space between a number and its unit.
QString bytesText(uint64_t bytes) { return formatBytes(bytes).replace(QChar(0xA0), QLatin1Char(' ')); }
QString rateText(double bytesPerSecond) { return formatRate(bytesPerSecond).replace(QChar(0xA0), QLatin1Char(' ')); }

QString plain(const QString& text) { return escapeForLog(text); }

// One decimal when there is a reading. An absent one is worded, because 0.0°C would look like a
// measurement.
QString temperature(const std::optional<double>& celsius) {
    return celsius ? fixed(*celsius, 1) + QStringLiteral("°C") : unreadable;
}

// Divides by 2^30, so 17179869184 bytes print as 16.0 GB.
QString gib(uint64_t bytes) { return fixed(double(bytes) / double(uint64_t(1) << 30), 1) + QStringLiteral(" GB"); }

QString percent0(double value) { return fixed(value, 0) + QLatin1Char('%'); }

// The formatter runs only when there is a value and receives the bare value, so callers can pass
// ordinary functions such as bytesText as well as lambdas.
template <class T, class F>
QString orDash(const std::optional<T>& value, F&& text) {
    return value ? text(*value) : dash;
}

// Uses find because the map is const and a lookup must not insert a step that was never timed.
double mean(const StepMeans& means, const char* name) {
    auto it = means.find(QString::fromUtf8(name));
    return it == means.end() ? 0 : it->second;
}

template <size_t N>
double sum(const StepMeans& means, const std::array<const char*, N>& names) {
    double total = 0;
    for (const char* name : names) total += mean(means, name);
    return total;
}

// The written offset +0000 is correct only because the time is converted as UTC; changing the time
// zone here means changing that text too. Fractions of a second are dropped.
QString headerLine(std::chrono::system_clock::time_point now) {
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count();
    const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return QStringLiteral("== Pelorin 自我檢測 ") + utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" +0000\n");
}

QString cpuLine(const Snapshot& s) {
    return QStringLiteral("CPU ") + fixed(s.cpuTotal, 1) + QStringLiteral("%（使用者 ") + fixed(s.cpuUser, 1) +
           QStringLiteral("／系統 ") + fixed(s.cpuSystem, 1) + QStringLiteral("）核心數 ") +
           integerText(qsizetype(s.cores.size())) + QLatin1Char('\n');
}

QString temperatureLine(const Snapshot& s) {
    return QStringLiteral("溫度 CPU平均 ") + temperature(s.cpuTemp) + QStringLiteral(" CPU最高 ") +
           temperature(s.cpuTempMax) + QStringLiteral(" GPU ") + temperature(s.gpuTemp) + QStringLiteral(" SSD ") +
           temperature(s.ssdTemp) + QStringLiteral(" 電池 ") + temperature(s.batteryTemp) + QLatin1Char('\n');
}

// One line per fan, in the order given. An empty list still yields one line, so the report shows
// that fans were looked for.
QString fanLines(const std::vector<FanInfo>& fans) {
    if (fans.empty()) return QStringLiteral("風扇 讀不到\n");
    QString out;
    for (const FanInfo& f : fans)
        out += QStringLiteral("風扇") + integerText(f.id) + QLatin1Char(' ') + fixed(f.rpm, 0) + QStringLiteral(" rpm（") +
               fixed(f.minRPM, 0) + QStringLiteral("–") + fixed(f.maxRPM, 0) + QStringLiteral("）") +
               (f.forced ? QStringLiteral("強制") : QStringLiteral("自動")) + QLatin1Char('\n');
    return out;
}

QString memoryLine(const Snapshot& s) {
    return QStringLiteral("記憶體 ") + gib(s.memUsed) + QStringLiteral(" / ") + gib(s.memTotal) +
           QStringLiteral(" 交換 ") + gib(s.swapUsed) + QStringLiteral(" 壓力 ") + integerText(s.pressure) +
           QLatin1Char('\n');
}

// Free plus purgeable, never more than the total (and no wrap-around on the way).
uint64_t shownFree(const VolumeInfo& v) {
    // The first test keeps total - purgeable from wrapping below zero; the second compares instead
    // of adding, so the sum cannot overflow. With total 100, free 30 and purgeable 40, 30 is below
    // 60 and the result is 70; with purgeable 80, 30 reaches 20 and the result is 100.
    return v.purgeable >= v.total || v.free >= v.total - v.purgeable ? v.total : v.free + v.purgeable;
}

// Unlike the fans, an empty list adds nothing to the report.
QString volumeLines(const std::vector<VolumeInfo>& volumes) {
    QString out;
    for (const VolumeInfo& v : volumes)
        out += QStringLiteral("硬碟 ") + plain(v.name) + QStringLiteral(" [") + plain(v.id) + QStringLiteral("] 剩 ") +
               bytesText(v.free) + QStringLiteral(" / ") + bytesText(v.total) + QStringLiteral(" 使用者可用 ") +
               orDash(v.finderAvailable, bytesText) + QStringLiteral(" 可清除 ") + bytesText(v.purgeable) +
               QStringLiteral(" 顯示 ") + bytesText(shownFree(v)) + QLatin1Char('\n');
    return out;
}

QString diskRateLine(const Snapshot& s) {
    return QStringLiteral("讀寫 讀 ") + rateText(s.diskRead) + QStringLiteral(" 寫 ") + rateText(s.diskWrite) +
           QLatin1Char('\n');
}

QString batteryLine(const BatteryInfo& b) {
    // Charging is tested first, so the plugged-in wording means external power without charging.
    const QString state = b.charging ? QStringLiteral("充電中") : b.plugged ? QStringLiteral("接電源") : QStringLiteral("用電池");
    return QStringLiteral("電池 ") + percent0(b.percent) + QLatin1Char(' ') + state + QStringLiteral(" 剩餘 ") +
           orDash(b.minutesLeft, [](int m) { return formatMinutes(m); }) + QStringLiteral(" 健康度 ") +
           orDash(b.health, percent0) + QStringLiteral(" 循環 ") +
           orDash(b.cycles, [](int n) { return integerText(n); }) + QStringLiteral(" 功率 ") +
           orDash(b.watts, [](double w) { return fixed(w, 1) + QLatin1Char('W'); }) + QStringLiteral(" 充電器 ") +
           orDash(b.adapterWatts, [](int w) { return integerText(w) + QLatin1Char('W'); }) + QLatin1Char('\n');
}

// Combines two sources: the directly queried health, whose two fields can be absent independently,
// and the detail text of the snapshot's battery.
QString batteryCapacityLine(const BatteryHealth& health, const BatteryInfo& b) {
    return QStringLiteral("電池容量 sysfs 直接查詢：最大容量 ") + (health.pct ? percent0(*health.pct) : none) +
           QStringLiteral("、狀態 ") + (health.condition ? plain(*health.condition) : none) + QStringLiteral("｜") +
           plain(b.healthDetail) + QLatin1Char('\n');
}

QString heavyLoadLine(const SelfTestInputs& in) {
    return QStringLiteral("高負載偵測 開著的 App ") + integerText(in.runningApps) + QStringLiteral(" 個｜可讀 CPU 的程式 ") +
           integerText(in.readableProcesses) + QStringLiteral(" 個｜GPU 紀錄 ") + integerText(in.gpuProcesses) +
           QStringLiteral(" 個程式｜整機 CPU ticks ") + (in.hostTicksReadable ? QStringLiteral("可讀") : unreadable) +
           QLatin1Char('\n');
}

// Also lists the names of the ejectable volumes; with none, nothing follows that label. The rates
// are printed even when the network name is empty and the line says not connected.
QString networkLine(const Snapshot& s) {
    QStringList ejectable;
    for (const VolumeInfo& v : s.volumes)
        if (v.ejectable) ejectable << plain(v.name);
    return QStringLiteral("網路 ") + (s.netName.isEmpty() ? QStringLiteral("未連線") : plain(s.netName)) +
           QStringLiteral(" ↓") + rateText(s.netDown) + QStringLiteral(" ↑") + rateText(s.netUp) +
           QStringLiteral("｜外接碟 ") + ejectable.join(QStringLiteral("、")) + QLatin1Char('\n');
}

QString energyLine(const SelfTestInputs& in) {
    QStringList entries;
    // Keeps the order of the ranking as it was passed in; nothing is sorted here.
    for (const EnergyEntry& e : in.energyRanking) entries << plain(e.id) + QLatin1Char(' ') + fixed(e.watts, 1) + QLatin1Char('W');
    return QStringLiteral("耗電排行（3 秒取樣，讀到 ") + integerText(in.energyProcesses) + QStringLiteral(" 個程式）：") +
           (entries.isEmpty() ? dash : entries.join(QStringLiteral("、"))) + QLatin1Char('\n');
}

QString systemLine(const SelfTestInputs& in) {
    static const std::array<QString, 3> methods = {QStringLiteral("不支援"), QStringLiteral("CH0C（舊韌體）"),
                                                   QStringLiteral("CHTE（新韌體）")};
    // The method number is clamped before the cast to an index: -1 selects the first text and 7
    // the third, where a bare cast of -1 would index far outside the array.
    return QStringLiteral("系統 ") + plain(in.systemVersion) + QStringLiteral("｜充電控制 ") +
           methods[size_t(std::clamp(in.chargeMethod, 0, 2))] + QStringLiteral("｜目前暫停充電 ") +
           integerText(in.chargeInhibited) + QLatin1Char('\n');
}

QString stepLine(const StepMeans& means) {
    QStringList entries;
    for (const char* name : shownSteps)
        entries << QString::fromUtf8(name) + QLatin1Char(' ') + fixed(mean(means, name), 2) + QStringLiteral("ms");
    return QStringLiteral("效能 各項耗時：") + entries.join(QStringLiteral("、")) + QLatin1Char('\n');
}

// Milliseconds per second divided by 10 give the percentage of one core: 25 ms out of 1000 ms is
// 2.5%.
QString costLine(const SamplingCost& c) {
    return QStringLiteral("效能 每秒平均 ") + fixed(c.perSecond, 2) + QStringLiteral(" ms → 約佔單一核心 ") +
           fixed(c.perSecond / 10, 2) + QStringLiteral("%（每秒項目 ") + fixed(c.everySecond, 2) +
           QStringLiteral("ms＋每2秒 ") + fixed(c.everyTwoSeconds, 2) + QStringLiteral("ms＋每5秒 ") +
           fixed(c.everyFiveSeconds, 2) + QStringLiteral("ms）\n");
}

QString freshnessLine(const FreshnessResult& f) {
    // Both figures become double before the subtraction, because free space may have grown in the
    // meantime and an unsigned difference would wrap. Here a megabyte is 10^6 bytes, so a drop of
    // 300000000 bytes prints as 300.
    const double megabytes = (double(f.before) - double(f.after)) / 1'000'000;
    return QStringLiteral("即時性 寫入前 ") + bytesText(f.before) + QStringLiteral(" → 寫入300MB後 ") +
           bytesText(f.after) + QStringLiteral("（差 ") + fixed(megabytes, 0) + QStringLiteral(" MB，") +
           fixed(f.seconds, 2) + QStringLiteral(" 秒內）→ 刪除後 ") + bytesText(f.afterDelete) + QLatin1Char('\n');
}

}  // namespace

// The first use of a name creates its entry at 0. Three samples of 3, 6 and 9 ms with runs = 3 add
// 1, 2 and 3, giving the mean 6. The result is a mean only if runs is the same nonzero count in
// each call and equals the number of samples added.
void addStepTimings(StepMeans& means, const std::vector<StepTiming>& timings, int runs) {
    for (const StepTiming& t : timings) means[t.name] += t.ms / runs;
}

SamplingCost samplingCost(const StepMeans& means) {
    SamplingCost c;
    c.everySecond = sum(means, everySecondSteps);
    c.everyTwoSeconds = sum(means, everyTwoSecondsSteps);
    c.everyFiveSeconds = mean(means, "HID溫度");
    // Slower groups are spread over their interval: with 4, 6 and 10 ms the result is 4 + 3 + 2 =
    // 9 ms per second.
    c.perSecond = c.everySecond + c.everyTwoSeconds / 2 + c.everyFiveSeconds / 5;
    return c;
}

QString selfTestReport(const SelfTestInputs& in) {
    const Snapshot& s = in.snapshot;
    QString out = headerLine(in.now);
    out += plain(in.smcSummary) + QLatin1Char('\n');
    out += cpuLine(s);
    out += QStringLiteral("GPU ") + (s.gpu ? percent0(*s.gpu) : unreadable) + QLatin1Char('\n');
    out += temperatureLine(s);
    out += fanLines(s.fans);
    out += memoryLine(s);
    out += volumeLines(s.volumes);
    out += diskRateLine(s);
    // The capacity line stays inside this branch because the health inputs are read only when
    // there is a battery.
    if (s.battery) {
        out += batteryLine(*s.battery);
        out += batteryCapacityLine(in.batteryHealth, *s.battery);
    } else {
        out += QStringLiteral("電池 無（桌上型電腦）\n");
    }
    out += heavyLoadLine(in);
    out += networkLine(s);
    out += energyLine(in);
    out += systemLine(in);
    out += stepLine(in.stepMeans);
    // Derived from the same map as the step line above it, so the two lines describe the same
    // samples.
    out += costLine(samplingCost(in.stepMeans));
    out += freshnessLine(in.freshness);
    return out;
}

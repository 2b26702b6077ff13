/*
 * Turns raw SMC and HID sensor values into the few temperatures a snapshot shows. On the SMC side
 * discoverKeys must run first: it scans the key index and stores the processor and graphics keys,
 * and later reads go through those lists. The HID side keeps no state: a call walks the sensors
 * again and replaces all three figures, so a sensor that vanishes leaves its figure absent.
 */
#include "core/sampler_temps.h"

#include <QStringList>

#include <algorithm>
#include <cstring>

#include "smc/smc.h"

namespace {

// Plausibility windows, all exclusive.
constexpr double discoveryLow = 5, discoveryHigh = 130;
constexpr double readingLow = 20, readingHigh = 130;
constexpr double batteryLow = 5, batteryHigh = 80;

bool isCandidate(const char* key) {
    return std::strlen(key) == 4 && key[0] == 'T' && (key[1] == 'p' || key[1] == 'e' || key[1] == 'g');
}

QString joined(const std::vector<std::string>& keys) {
    QStringList names;
    for (const auto& k : keys) names << QString::fromLatin1(k.data(), qsizetype(k.size()));
    return names.join(u',');
}

}  // namespace

void TempReader::discoverKeys() {
    std::vector<std::string> cpu, gpu;
    const uint32_t n = smc_.ready() ? smcKeyCount() : 0;
    for (uint32_t i = 0; i < n; ++i) {
        char key[5] = {};
        if (!smcKeyAtIndex(i, key) || !isCandidate(key)) continue;
        auto value = smc_.read(key);
        // The negated range also rejects NaN, which fails both comparisons. The lower limit is
        // looser than for readings: a key at 12 degrees is kept here, though a later reading of 12
        // is skipped.
        if (!value || !(*value > discoveryLow && *value < discoveryHigh)) continue;
        (key[1] == 'g' ? gpu : cpu).emplace_back(key);
    }
    cpuKeys_ = std::move(cpu);
    gpuKeys_ = std::move(gpu);
}

std::optional<TempPair> TempReader::readTempKeys(const std::vector<std::string>& keys) {
    double sum = 0, max = 0;
    int count = 0;
    for (const auto& key : keys) {
        auto v = smc_.read(key);
        // Skipped keys do not count in the average: readings of 50, 60 and 10 give an average of
        // 55 and a maximum of 60.
        if (!v || !(*v > readingLow && *v < readingHigh)) continue;
        sum += *v;
        max = count == 0 ? *v : std::max(max, *v);
        ++count;
    }
    if (count == 0) return std::nullopt;
    return TempPair{sum / count, max};
}

void TempReader::readSMCTemps(Snapshot& s) {
    if (!smc_.ready()) return;
    // A round without a plausible key keeps the previous pair, so the figure is absent only until
    // the first success.
    if (auto c = readTempKeys(cpuKeys_)) lastCPUTemp_ = c;
    if (lastCPUTemp_) {
        s.cpuTemp = lastCPUTemp_->avg;
        s.cpuTempMax = lastCPUTemp_->max;
    }
    if (auto g = readTempKeys(gpuKeys_)) lastGPUTemp_ = g;
    if (lastGPUTemp_) s.gpuTemp = lastGPUTemp_->avg;
    // Not remembered, unlike the other two: a failed or implausible read leaves batteryTemp as it
    // was.
    if (auto b = smc_.read("TB0T"); b && *b > batteryLow && *b < batteryHigh) s.batteryTemp = b;
}

QString TempReader::smcSummary() const {
    return QStringLiteral("SMC=") + (smc_.ready() ? QStringLiteral("OK") : QStringLiteral("失敗")) +
           QStringLiteral(" CPU溫度key=") + joined(cpuKeys_) + QStringLiteral(" GPU溫度key=") + joined(gpuKeys_);
}

void readHIDTemps(HidTemps& hid) {
    std::optional<double> ssd, battery;
    double dieSum = 0, dieMax = 0;
    int dies = 0;
    const int n = hidReadTemperatures();
    for (int i = 0; i < n; ++i) {
        const QString name = QString::fromUtf8(hidTemperatureName(i)).toLower();
        const double value = hidTemperatureValue(i);
        // Drops zero, negative and NaN values before they can distort an average or maximum.
        if (!(value > 0)) continue;
        // The first word found decides: a "nand battery" sensor is storage.
        if (name.contains(u"nand")) {
            // The first sensor is its own maximum; 41 followed by 38 stays 41.
            ssd = std::max(ssd.value_or(value), value);
        } else if (name.contains(u"tdie")) {
            dieSum += value;
            dieMax = dies == 0 ? value : std::max(dieMax, value);
            ++dies;
        } else if (name.contains(u"battery")) {
            battery = std::max(battery.value_or(value), value);
        }
    }
    hid.ssd = ssd;
    hid.battery = battery;
    if (dies > 0)
        hid.die = HidTemps::Die{dieSum / dies, dieMax};
    else
        hid.die.reset();
}

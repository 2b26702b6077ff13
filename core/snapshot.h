#pragma once
// One sample of the whole machine and the three records it holds. Plain values:
// copied freely between threads, no behaviour beyond construction and equality.
// Units: percent 0-100, degrees Celsius, bytes, bytes per second, rpm, watts.
// An absent optional means "no such figure", never zero.
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/runtime/clock.h"

// One fan; identified by `id` (the number in its SMC keys).
struct FanInfo {
    int id = 0;
    double rpm = 0;     // 0 when not reported or reported as 0 or less
    double minRPM = 0;
    double maxRPM = 0;
    bool forced = false;

    bool operator==(const FanInfo&) const = default;
};

// One mounted local volume; identified by `id` (the mount path).
struct VolumeInfo {
    QString id;
    QString name;
    uint64_t total = 0;
    uint64_t free = 0;
    std::optional<uint64_t> finderAvailable;
    uint64_t purgeable = 0;
    int snapshots = 0;
    bool ejectable = false;
    bool isCard = false;
    double readBps = 0;
    double writeBps = 0;
    int ioErrors = 0;
    // df's Used, read with `free` at the same moment: the blocks handed out, which leaves
    // out the blocks the file system reserves for root. None: total - free.
    std::optional<uint64_t> used = std::nullopt;

    bool operator==(const VolumeInfo&) const = default;
};

// The internal battery.
struct BatteryInfo {
    double percent = 0;
    bool charging = false;
    bool plugged = false;
    bool full = false;
    std::optional<int> minutesLeft;
    std::optional<double> health;
    std::optional<int> cycles;
    std::optional<double> watts;
    std::optional<int> adapterWatts;
    std::optional<double> inputWatts;
    std::optional<double> tempC;
    int chargeMethod = 0;      // 0 none, 1 "CH0C", 2 "CHTE"
    int chargeInhibited = -1;  // 1 paused, 0 not paused, -1 cannot tell
    QString healthDetail;
    std::optional<QString> condition;

    bool operator==(const BatteryInfo&) const = default;
};

// No equality and no identity: consumers compare the fields they care about.
struct Snapshot {
    double cpuTotal = 0;
    double cpuUser = 0;
    double cpuSystem = 0;
    std::vector<double> cores;
    std::optional<double> gpu;
    std::optional<double> cpuTemp;
    std::optional<double> cpuTempMax;
    std::optional<double> gpuTemp;
    std::optional<double> ssdTemp;
    std::optional<double> batteryTemp;
    std::vector<FanInfo> fans;
    uint64_t fansRead = 0;  // which fan read `fans` came from (FanReader::startRead); 0 none
    uint64_t memUsed = 0;
    uint64_t memTotal = 0;
    uint64_t swapUsed = 0;
    uint64_t memCompressed = 0;
    int pressure = 1;  // 1 normal, 2 warning, 4 critical
    std::vector<VolumeInfo> volumes;
    double diskRead = 0;
    double diskWrite = 0;
    std::optional<BatteryInfo> battery;
    double netDown = 0;
    double netUp = 0;
    QString netName;  // "Wi-Fi", "Ethernet" or empty
    Clock::WallTime timestamp;

    // Every number 0, pressure 1, lists empty, optionals absent; stamped now.
    static Snapshot empty(const Clock& clock = Clock::system());
};

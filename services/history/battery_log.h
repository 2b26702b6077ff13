#pragma once
// One battery-health reading per calendar day for the battery card, kept in
// "battery-health.json". Main thread only.
#include <QObject>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/clock.h"

class BatteryLog final : public QObject {
    Q_OBJECT
public:
    struct Entry {
        QString day;  // "yyyy-MM-dd"
        double health = 0;
        std::optional<long long> cycles;
        bool operator==(const Entry&) const = default;
    };

    static constexpr std::size_t limit = 1100;

    static BatteryLog& shared();

    // `file` none keeps the log in memory only.
    BatteryLog(Clock& clock, std::optional<std::string> file);

    // Offered every sample that has a battery: its health in percent and cycle count.
    void record(std::optional<double> health, std::optional<long long> cycles);

    const std::vector<Entry>& entries() const { return entries_; }
    const std::optional<std::string>& file() const { return file_; }

    // The local calendar day of `t`, Gregorian, as "yyyy-MM-dd".
    static QString dayOf(Clock::WallTime t);

signals:
    void entriesChanged();

private:
    void load();

    Clock& clock_;
    std::vector<Entry> entries_;
    std::optional<std::string> file_;
    // False once the file's place cannot take the history: it then lives in memory only.
    bool writesFile_ = true;
};

#pragma once
// Long-term CPU and GPU load for the load card: one-minute buckets for 6 hours
// and five-minute buckets for 7 days, kept in "load-history.json". Main thread only.
#include <QObject>
#include <QString>
#include <QVariant>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/runtime/clock.h"

class Defaults;

class LoadHistory final : public QObject {
    Q_OBJECT
public:
    struct Bucket {
        Clock::WallTime t;
        double cpu = 0;
        double gpu = 0;
        double cpuMax = 0;
        double gpuMax = 0;
        std::optional<QString> app;
        bool operator==(const Bucket&) const = default;
    };

    struct Acc {
        double sumC = 0;
        double sumG = 0;
        int64_t n = 0;
        double maxC = 0;
        double maxG = 0;
        std::optional<QString> app;
        Clock::WallTime start;
        // The same moment on the monotonic clock: a bucket's length is an interval.
        double startUptime = 0;

        void add(double cpu, std::optional<double> gpu, const std::optional<QString>& app);
        Bucket bucket() const;
    };

    enum class Range { hour1 = 0, hour6 = 1, day1 = 2, day7 = 3 };
    static constexpr std::array<Range, 4> allRanges{Range::hour1, Range::hour6, Range::day1, Range::day7};
    static std::optional<Range> rangeFromRaw(long long raw);
    // Seconds of history a range shows.
    static double window(Range range);

    static LoadHistory& shared();

    // `file` none keeps the history in memory only.
    // "loadRange" is read from and written to `defaults`.
    LoadHistory(Clock& clock, std::optional<std::string> file, Defaults& defaults);

    // One sample: total CPU load, GPU load when known, the heavy-load app.
    void add(double cpu, std::optional<double> gpu, const std::optional<QString>& app);

    Range range() const { return range_; }
    void setRange(Range range);

    // The buckets to draw for the current range, oldest first.
    std::vector<Bucket> buckets() const;

    const std::vector<Bucket>& minutes() const { return minutes_; }
    const std::vector<Bucket>& fives() const { return fives_; }
    const std::optional<std::string>& file() const { return file_; }

signals:
    void minutesChanged();
    void fivesChanged();
    void rangeChanged();

private:
    Defaults& defaults_;
    Acc newAcc() const;
    double age(const Bucket& b) const;
    void load();

    Clock& clock_;
    std::vector<Bucket> minutes_;
    std::vector<Bucket> fives_;
    Range range_ = Range::day1;
    Acc accMin_;
    Acc accFive_;
    std::optional<std::string> file_;
    // False once the file's place cannot take the history: it then lives in memory only.
    bool writesFile_ = true;
};

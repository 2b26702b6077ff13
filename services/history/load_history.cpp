/*
 * Averages load samples into one-minute and five-minute buckets and keeps both series in one JSON
 * file. Each sample goes into two open accumulators; when one has run its time, add() closes it
 * into a bucket, drops old buckets, saves and signals. Bucket lengths are measured by uptime,
 * while bucket ages use the wall clock, since they must hold across restarts. buckets() picks the
 * series that suits the chosen range.
 */
#include "services/history/load_history.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <chrono>

#include "platform/runtime/defaults.h"
#include "platform/runtime/json_file.h"
#include "platform/runtime/paths.h"

namespace {
constexpr const char* loadRangeKey = "loadRange";
}  // namespace

namespace {

constexpr double minuteSeconds = 60;
constexpr double fiveSeconds = 300;
// In seconds: 21600 is 6 hours, about 360 one-minute buckets, and 604800 is 7 days, about 2016
// five-minute ones.
constexpr double minutesKept = 21600;
constexpr double fivesKept = 604800;

QJsonObject encodeBucket(const LoadHistory::Bucket& b) {
    QJsonObject o{{"t", JsonFile::referenceSeconds(b.t)},
                  {"cpu", b.cpu},
                  {"gpu", b.gpu},
                  {"cpuMax", b.cpuMax},
                  {"gpuMax", b.gpuMax}};
    // Without an app the key is left out, which decodeBucket() reads back as none.
    if (b.app) o.insert("app", *b.app);
    return o;
}

QJsonArray encodeBuckets(const std::vector<LoadHistory::Bucket>& buckets) {
    QJsonArray a;
    for (const auto& b : buckets) a.append(encodeBucket(b));
    return a;
}

QByteArray encodeSaved(const std::vector<LoadHistory::Bucket>& minutes, const std::vector<LoadHistory::Bucket>& fives) {
    QJsonObject body{{"minutes", encodeBuckets(minutes)}, {"fives", encodeBuckets(fives)}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

// Every key but "app" must be there as a number; unknown keys are ignored. A
// start before 2001 or more than a day after `now` makes the bucket bad.
std::optional<LoadHistory::Bucket> decodeBucket(const QJsonValue& v, Clock::WallTime now) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    LoadHistory::Bucket b;
    for (auto [name, field] : {std::pair{"cpu", &b.cpu}, {"gpu", &b.gpu}, {"cpuMax", &b.cpuMax}, {"gpuMax", &b.gpuMax}}) {
        const QJsonValue x = o.value(QLatin1String(name));
        if (!x.isDouble()) return std::nullopt;
        *field = x.toDouble();
    }
    const QJsonValue t = o.value(QLatin1String("t"));
    if (!t.isDouble()) return std::nullopt;
    auto when = JsonFile::fromReferenceSeconds(t.toDouble(), now);
    if (!when) return std::nullopt;
    b.t = *when;
    const QJsonValue app = o.value(QLatin1String("app"));
    // A null app is taken as none, but any other type that is not a string makes the bucket bad.
    if (app.isString()) b.app = app.toString();
    else if (!app.isUndefined() && !app.isNull()) return std::nullopt;
    return b;
}

std::optional<std::vector<LoadHistory::Bucket>> decodeBuckets(const QJsonValue& v, Clock::WallTime now) {
    if (!v.isArray()) return std::nullopt;
    std::vector<LoadHistory::Bucket> out;
    for (const QJsonValue& item : v.toArray()) {
        auto b = decodeBucket(item, now);
        // One bad bucket rejects the series, so load() never takes part of a list for the whole.
        if (!b) return std::nullopt;
        out.push_back(std::move(*b));
    }
    return out;
}

}  // namespace

void LoadHistory::Acc::add(double cpu, std::optional<double> gpu, const std::optional<QString>& sampleApp) {
    sumC += cpu;
    // A sample without a GPU value adds 0 but still counts in n: 40 followed by none averages 20.
    sumG += gpu.value_or(0);
    n += 1;
    // The app belongs to the CPU peak and is replaced with it, even by none. The test is strict,
    // so after a peak of 70 another 70 keeps the earlier app.
    if (cpu > maxC) {
        maxC = cpu;
        app = sampleApp;
    }
    maxG = std::max(maxG, gpu.value_or(0));
}

LoadHistory::Bucket LoadHistory::Acc::bucket() const {
    // A bucket is only made after at least one sample.
    const double count = n > 0 ? static_cast<double>(n) : 1.0;
    return Bucket{start, sumC / count, sumG / count, maxC, maxG, app};
}

std::optional<LoadHistory::Range> LoadHistory::rangeFromRaw(long long raw) {
    // Checked before the cast because the number comes from stored settings; a stored 7 gives
    // none, and the constructor falls back to one day.
    if (raw < 0 || raw > 3) return std::nullopt;
    return static_cast<Range>(raw);
}

double LoadHistory::window(Range range) {
    switch (range) {
    case Range::hour1: return 3600;
    case Range::hour6: return 21600;
    case Range::day1: return 86400;
    case Range::day7: return 604800;
    }
    // Reached only by a value that none of the cases names; it counts as one day.
    return 86400;
}

LoadHistory& LoadHistory::shared() {
    static LoadHistory* instance = [] {
        Paths::makeDirs(Paths::appData(), 0700);
        return new LoadHistory(Clock::system(), Paths::appData() + "/load-history.json", Defaults::standard());
    }();
    return *instance;
}

LoadHistory::LoadHistory(Clock& clock, std::optional<std::string> file, Defaults& defaults)
    : defaults_(defaults), clock_(clock), file_(std::move(file)) {
    // Asked first because integer() returns 0 for an absent key, and 0 is also a valid stored
    // range.
    const bool stored = defaults_.contains(loadRangeKey);
    // A value that is not a number reads as 0, as an absent one does.
    const long long raw = defaults_.integer(loadRangeKey);
    range_ = rangeFromRaw(raw).value_or(Range::day1);
    accMin_ = newAcc();
    accFive_ = newAcc();
    // With nothing stored, range_ was just set from that 0; this call replaces it with one day and
    // stores the choice.
    if (!stored) setRange(Range::day1);
    load();
}

// Takes both clocks at once: the wall time labels the bucket, and the uptime measures its length,
// so setting the system clock neither stretches nor cuts it.
LoadHistory::Acc LoadHistory::newAcc() const {
    Acc a;
    a.start = clock_.wallNow();
    a.startUptime = clock_.uptime();
    return a;
}

// A start later than the present wall time gives a negative age, which passes the age limits, so
// such a bucket is kept.
double LoadHistory::age(const Bucket& b) const {
    return std::chrono::duration<double>(clock_.wallNow() - b.t).count();
}

void LoadHistory::load() {
    if (!file_) return;
    const JsonFile::Contents found = JsonFile::read(*file_);
    writesFile_ = found.writable;
    if (!found.bytes) return;
    const QJsonDocument doc = QJsonDocument::fromJson(*found.bytes);
    const Clock::WallTime now = clock_.wallNow();
    if (doc.isObject()) {
        const QJsonObject o = doc.object();
        auto m = decodeBuckets(o.value(QLatin1String("minutes")), now);
        auto f = decodeBuckets(o.value(QLatin1String("fives")), now);
        // Both series must decode; if either is bad, neither is used and the file is set aside
        // below.
        if (m && f) {
            std::erase_if(*m, [&](const Bucket& b) { return age(b) >= minutesKept; });
            std::erase_if(*f, [&](const Bucket& b) { return age(b) >= fivesKept; });
            minutes_ = std::move(*m);
            fives_ = std::move(*f);
            return;
        }
    } else if (doc.isArray()) {
        // An older file held only the five-minute series.
        if (auto f = decodeBuckets(doc.array(), now)) {
            fives_ = std::move(*f);
            return;
        }
    }
    // Reached when the bytes hold no usable history. The result decides whether add() may write to
    // this path.
    writesFile_ = JsonFile::setAside(*file_);
}

void LoadHistory::add(double cpu, std::optional<double> gpu, const std::optional<QString>& app) {
    accMin_.add(cpu, gpu, app);
    accFive_.add(cpu, gpu, app);
    const double now = clock_.uptime();
    bool changedMinutes = false;
    bool changedFives = false;
    // The sample is added before this test, so the one that crosses the limit belongs to the
    // closing bucket: with a start at 100 s, a sample at 159 s leaves it open and one at 161 s is
    // counted and closes it. The next bucket starts at 161 s, not 160.
    if (now - accMin_.startUptime >= minuteSeconds) {
        minutes_.push_back(accMin_.bucket());
        accMin_ = newAcc();
        std::erase_if(minutes_, [&](const Bucket& b) { return age(b) > minutesKept; });
        changedMinutes = true;
    }
    if (now - accFive_.startUptime >= fiveSeconds) {
        fives_.push_back(accFive_.bucket());
        accFive_ = newAcc();
        std::erase_if(fives_, [&](const Bucket& b) { return age(b) > fivesKept; });
        changedFives = true;
    }
    // Saving waits for a closed bucket, so samples still in the open accumulators are not in the
    // file and are lost if the process ends.
    if (!changedMinutes && !changedFives) return;
    // The file holds both series, so both are written even when only one changed. The signals
    // follow once the lists are final.
    if (file_ && writesFile_) JsonFile::write(*file_, encodeSaved(minutes_, fives_));
    if (changedMinutes) emit minutesChanged();
    if (changedFives) emit fivesChanged();
}

void LoadHistory::setRange(Range range) {
    // Set before the signal, so a listener that calls buckets() gets the new range.
    range_ = range;
    emit rangeChanged();
    defaults_.setInteger(loadRangeKey, static_cast<int>(range));
}

std::vector<LoadHistory::Bucket> LoadHistory::buckets() const {
    // Minute buckets are kept for only 6 hours, so the two longer ranges need the five-minute
    // series; a day is then about 288 points.
    const bool five = range_ == Range::day1 || range_ == Range::day7;
    const double limit = window(range_);
    std::vector<Bucket> out;
    // The stored series can reach further back than the range: for one hour, about 60 of up to 360
    // minute buckets pass. The order stays as stored.
    for (const Bucket& b : five ? fives_ : minutes_)
        if (age(b) <= limit) out.push_back(b);
    return out;
}

/*
 * Keeps a list of daily battery readings in memory and mirrors it to a JSON file. The constructor
 * loads the file once; after that record() appends at most one entry per call, trims the list,
 * rewrites the whole file and signals the change. writesFile_, set while loading, decides whether
 * that write happens.
 */
#include "services/history/battery_log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "platform/runtime/json_file.h"
#include "platform/runtime/paths.h"

namespace {

// Cycle counts are whole numbers; anything else makes the entry undecodable.
std::optional<long long> wholeNumber(const QJsonValue& v) {
    if (!v.isDouble()) return std::nullopt;
    const double d = v.toDouble();
    // 9.0e15 lies just below 2^53, the point up to which a double holds every whole number
    // exactly, so the cast neither loses digits nor overflows.
    if (d != std::trunc(d) || std::fabs(d) > 9.0e15) return std::nullopt;
    return static_cast<long long>(d);
}

std::optional<BatteryLog::Entry> decodeEntry(const QJsonValue& v) {
    if (!v.isObject()) return std::nullopt;
    const QJsonObject o = v.toObject();
    const QJsonValue day = o.value(QLatin1String("day"));
    const QJsonValue health = o.value(QLatin1String("health"));
    if (!day.isString() || !health.isDouble()) return std::nullopt;
    BatteryLog::Entry e{day.toString(), health.toDouble(), std::nullopt};
    const QJsonValue cycles = o.value(QLatin1String("cycles"));
    // A missing or null count means none is known; a count that is present but not whole, such as
    // 12.5, rejects the entry.
    if (!cycles.isUndefined() && !cycles.isNull()) {
        e.cycles = wholeNumber(cycles);
        if (!e.cycles) return std::nullopt;
    }
    return e;
}

QByteArray encode(const std::vector<BatteryLog::Entry>& entries) {
    QJsonArray a;
    for (const auto& e : entries) {
        QJsonObject o{{"day", e.day}, {"health", e.health}};
        if (e.cycles) o.insert("cycles", static_cast<qint64>(*e.cycles));
        a.append(o);
    }
    return QJsonDocument(a).toJson(QJsonDocument::Compact);
}

void appendPadded(std::string& out, long value, int width) {
    char buf[24];
    auto [end, ec] = std::to_chars(buf, buf + sizeof buf, value < 0 ? -value : value);
    if (value < 0) out += '-';
    // Pads the digits without counting the sign: 7 at width 2 becomes "07". Five digits at width 4
    // would give -1, which max() lifts to 0 before the cast to an unsigned size.
    out.append(static_cast<size_t>(std::max<long>(0, width - (end - buf))), '0');
    out.append(buf, end);
}

}  // namespace

BatteryLog& BatteryLog::shared() {
    static BatteryLog* instance = [] {
        Paths::makeDirs(Paths::appData(), 0700);
        return new BatteryLog(Clock::system(), Paths::appData() + "/battery-health.json");
    }();
    return *instance;
}

BatteryLog::BatteryLog(Clock& clock, std::optional<std::string> file) : clock_(clock), file_(std::move(file)) {
    load();
}

void BatteryLog::load() {
    if (!file_) return;
    const JsonFile::Contents found = JsonFile::read(*file_);
    writesFile_ = found.writable;
    if (!found.bytes) return;
    const QJsonDocument doc = QJsonDocument::fromJson(*found.bytes);
    if (doc.isArray()) {
        std::vector<Entry> loaded;
        // One bad entry rejects the whole file, so a partly read list never replaces the full one
        // at the next write.
        bool ok = true;
        for (const QJsonValue& v : doc.array()) {
            auto e = decodeEntry(v);
            if (!e) {
                ok = false;
                break;
            }
            loaded.push_back(std::move(*e));
        }
        // Kept as found: no sorting, no removal of duplicates, no cap until the next day.
        if (ok) {
            entries_ = std::move(loaded);
            return;
        }
    }
    // Reached when the file has bytes but no valid list. The result decides whether later readings
    // may be written to that path.
    writesFile_ = JsonFile::setAside(*file_);
}

QString BatteryLog::dayOf(Clock::WallTime t) {
    const std::time_t secs = std::chrono::system_clock::to_time_t(t);
    std::tm local{};
    localtime_r(&secs, &local);
    std::string day;
    // tm_year counts from 1900 and tm_mon from 0, so a tm_mon of 2 is written as "03".
    appendPadded(day, local.tm_year + 1900L, 4);
    day += '-';
    appendPadded(day, local.tm_mon + 1L, 2);
    day += '-';
    appendPadded(day, local.tm_mday, 2);
    return QString::fromStdString(day);
}

void BatteryLog::record(std::optional<double> health, std::optional<long long> cycles) {
    // A reading that is not a number would make the file unreadable for good.
    if (!health || !std::isfinite(*health)) return;
    const QString day = dayOf(clock_.wallNow());
    // Only the newest entry is compared, so the first reading of a day stands and later ones are
    // ignored until the local date changes.
    if (!entries_.empty() && entries_.back().day == day) return;
    // Health above 100 is capped: 102.5 is stored as 100.
    entries_.push_back(Entry{day, std::min(*health, 100.0), cycles});
    // Drops from the front, where the oldest entries are: with 1101 entries one goes, and a longer
    // loaded list shrinks to the limit in one step.
    if (entries_.size() > limit) entries_.erase(entries_.begin(), entries_.end() - limit);
    if (file_ && writesFile_) JsonFile::write(*file_, encode(entries_));
    emit entriesChanged();
}

/*
 * Words a scan's media totals. mediaSummaryText gathers one line for each kind that was counted,
 * then a date line from dateRangeText, whose shorter form passes the system clock's time to the
 * longer one.
 */
#include "panel/media_text.h"

#include <QDateTime>
#include <QStringList>

#include <chrono>

#include "core/formatters.h"
#include "core/l10n.h"

namespace {

QDate localDate(SpaceDate d) { return QDateTime::fromSecsSinceEpoch(d.time_since_epoch().count()).date(); }

}  // namespace

QString dateRangeText(SpaceDate a, SpaceDate b) {
    return dateRangeText(a, b, std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()));
}

QString dateRangeText(SpaceDate a, SpaceDate b, SpaceDate now) {
    const QDate da = localDate(a), db = localDate(b);
    // In the current year, 3 and 9 May read "5/3 – 5/9"; if either date lies in another year, both
    // carry theirs.
    const bool shortForm = da.year() == db.year() && da.year() == localDate(now).year();
    const QString format = shortForm ? QStringLiteral("M/d") : QStringLiteral("yyyy/M/d");
    const QString first = da.toString(format), second = db.toString(format);
    // Compares the texts, so two moments of one day give a single date.
    if (first == second) return first;
    return first + QStringLiteral(" – ") + second;
}

QString mediaSummaryText(const MediaSummary& m) {
    QStringList lines;
    auto count = [&](const char* key, const char* valueFormat, int64_t n, uint64_t bytes) {
        // Decided by the count alone, whatever the bytes.
        if (n < 1) return;
        lines << L10n::text(key) + QLatin1Char(' ') + L10n::format(L10n::text(valueFormat), formatCount(n), formatBytes(bytes));
    };
    count("照片", "張數大小", m.photos, m.photoBytes);
    count("影片", "支數大小", m.videos, m.videoBytes);
    count("錄音", "個數大小", m.audios, m.audioBytes);
    if (m.first && m.last) lines << L10n::text("檔案日期") + QLatin1Char(' ') + dateRangeText(*m.first, *m.last);
    return lines.join(QLatin1Char('\n'));
}

// Date spans and media summaries as the card, the toast and the scan report show them.
#include "panel/media_text.h"

#include <QDateTime>
#include <QStringList>

#include <gtest/gtest.h>

#include "core/l10n.h"

namespace {

// Local noon of a day, so the calendar day is the same in every time zone setting.
SpaceDate day(int y, int m, int d, int hour = 12) {
    // The hour can be given to make two different moments on one calendar day.
    return spaceDate(QDateTime(QDate(y, m, d), QTime(hour, 0)).toSecsSinceEpoch());
}

TEST(DateRangeText, FormatsByYear) {
    // The current year is pinned through `now`, so the expected texts do not change as time
    // passes.
    const int y = 2026;
    const SpaceDate now = day(y, 6, 15);
    struct Case {
        const char* what;
        SpaceDate a, b;
        const char* expected;
    };
    // The year is left out only when both dates fall in the year of `now`. 2026/12/31 – 2027/1/1
    // therefore shows it on both sides, although its first date is in the current year. One
    // calendar day gives a single date, even with different hours.
    const Case cases[] = {
        {"this year: month and day", day(y, 3, 1), day(y, 3, 9), "3/1 – 3/9"},
        {"last year: with the year", day(y - 1, 3, 1), day(y - 1, 3, 9), "2025/3/1 – 2025/3/9"},
        {"same day reads once", day(y, 3, 1, 8), day(y, 3, 1, 20), "3/1"},
        {"same day last year reads once", day(y - 1, 5, 6), day(y - 1, 5, 6), "2025/5/6"},
        {"across the new year", day(y - 1, 12, 31), day(y, 1, 2), "2025/12/31 – 2026/1/2"},
        {"first date this year, last one next year", day(y, 12, 31), day(y + 1, 1, 1), "2026/12/31 – 2027/1/1"},
        {"two-digit months and days", day(y, 10, 11), day(y, 12, 25), "10/11 – 12/25"},
    };
    for (const Case& c : cases) EXPECT_EQ(dateRangeText(c.a, c.b, now).toStdString(), c.expected) << c.what;
}

TEST(DateRangeText, CurrentYearComesFromTheClock) {
    // Without a third argument the comparison uses the real current date, so the dates are built
    // from it too.
    const int y = QDate::currentDate().year();
    EXPECT_EQ(dateRangeText(day(y, 3, 1), day(y, 3, 9)), QStringLiteral("3/1 – 3/9"));
    EXPECT_EQ(dateRangeText(day(y - 1, 3, 1), day(y - 1, 3, 1)), QStringLiteral("%1/3/1").arg(y - 1));
}

// The leading label of each line.
QStringList labels(const QString& text) {
    QStringList out;
    // Splitting an empty string gives one empty piece, so without this return an empty summary
    // would count as one line with a blank label.
    if (text.isEmpty()) return out;
    for (const QString& line : text.split(QLatin1Char('\n'))) out << line.section(QLatin1Char(' '), 0, 0);
    return out;
}

TEST(MediaSummaryText, LinesOnlyForWhatWasFound) {
    MediaSummary none;
    EXPECT_EQ(mediaSummaryText(none), QString());

    MediaSummary videosOnly;
    // The count decides whether a line appears; sizes only fill it in.
    videosOnly.videos = 2;
    videosOnly.videoBytes = 3'000'000;
    videosOnly.photoBytes = 5;  // bytes without a count do not make a line
    EXPECT_EQ(labels(mediaSummaryText(videosOnly)), QStringList{L10n::text("影片")});

    MediaSummary all;
    all.photos = 1;
    all.videos = 1;
    all.audios = 4;
    all.first = day(2024, 3, 1);
    all.last = day(2024, 3, 9);
    all.largestName = "big.mov";
    all.largestBytes = 9'000'000'000;
    const QString text = mediaSummaryText(all);
    // The order is fixed: photos, videos, recordings, then the dates.
    EXPECT_EQ(labels(text), (QStringList{L10n::text("照片"), L10n::text("影片"), L10n::text("錄音"), L10n::text("檔案日期")}));
    EXPECT_TRUE(text.endsWith(L10n::text("檔案日期") + QLatin1Char(' ') + dateRangeText(*all.first, *all.last)));
    EXPECT_FALSE(text.contains(QStringLiteral("big.mov"))) << "the largest file is not part of the summary";

    MediaSummary oneDate = all;
    // The date line needs both ends, so a first date alone produces none.
    oneDate.last.reset();
    EXPECT_FALSE(labels(mediaSummaryText(oneDate)).contains(L10n::text("檔案日期")));
}

}  // namespace

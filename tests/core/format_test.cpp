// The shared formatters, at their boundaries, under whatever locale the run sets:
// the C library's locale is taken from the environment, as the application's is.
#include "core/formatters.h"
#include "core/l10n.h"
#include "tests/core/qstring_print.h"

#include <gtest/gtest.h>

#include <QString>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

namespace {

// GoogleTest runs SetUp once, before the first test body, so the locale is in force when the
// formatters and snprintf are called.
class LocaleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { std::setlocale(LC_ALL, ""); }
};
// Registration has to happen before the tests are run, hence a namespace-scope initialiser.
// GoogleTest owns the object from here and deletes it.
const auto* const localeEnvironment = ::testing::AddGlobalTestEnvironment(new LocaleEnvironment);

// Looks at LC_ALL alone: "de_DE.UTF-8" matches at position 0, while an unset variable, or German
// set only through LANG, counts as not German.
bool germanRun() {
    const char* all = std::getenv("LC_ALL");
    return all && std::string(all).rfind("de_DE", 0) == 0;
}

// If the locale is not installed, setlocale fails and the process stays in "C"; snprintf then
// gives "1.5" and this test fails instead of letting the others pass for nothing.
TEST(Format, GermanRunReallyHasCommaDecimals) {
    if (!germanRun()) GTEST_SKIP() << "not the de_DE run";
    // Proves the run below would catch printf-style formatting.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.1f", 1.5);
    EXPECT_STREQ(buf, "1,5");
}

// The unit is chosen from the raw count and the rounding comes after: 999'999 is still below a
// million, so it prints as 1000 KB and not as 1 MB. KB and MB have no decimals, GB has one and TB
// two.
TEST(Format, Bytes) {
    const std::pair<uint64_t, const char*> cases[] = {
        {0, "0 KB"},
        {499, "0 KB"},
        {1'500, "2 KB"},
        {999'999, "1000 KB"},
        {1'000'000, "1 MB"},
        {999'999'999, "1000 MB"},
        {1'000'000'000, "1.0 GB"},
        {88'600'000'000, "88.6 GB"},
        {999'999'999'999, "1000.0 GB"},
        {1'000'000'000'000, "1.00 TB"},
        {2'345'000'000'000, "2.35 TB"},
        {std::numeric_limits<uint64_t>::max(), "18446744.07 TB"},
    };
    // Written with a blank here; the formatter puts a no-break space there.
    for (auto [n, expected] : cases) EXPECT_EQ(formatBytes(n), QString(expected).replace(' ', QChar(0xA0))) << n;
}

// Rates show a decimal one unit earlier than sizes do, at MB/s. Zero, negative and NaN input all
// give "0 KB/s".
TEST(Format, Rate) {
    const std::pair<double, const char*> cases[] = {
        {999, "0 KB/s"},
        {1000, "1 KB/s"},
        {999'499, "999 KB/s"},
        {1e6, "1.0 MB/s"},
        {1'500'000, "1.5 MB/s"},
        {999'999'999, "1000.0 MB/s"},
        {1e9, "1.00 GB/s"},
        {2.5e9, "2.50 GB/s"},
        {0, "0 KB/s"},
        {-5000, "0 KB/s"},
        {std::numeric_limits<double>::quiet_NaN(), "0 KB/s"},
    };
    for (auto [x, expected] : cases) EXPECT_EQ(formatRate(x), QString(expected).replace(' ', QChar(0xA0))) << x;
}

// A number and its unit are joined by a no-break space.
TEST(Format, NumberAndUnitAreJoinedByANoBreakSpace) {
    // Covers both formatters and the zero rate. Exactly one no-break space is allowed, so a second
    // separator would fail as well.
    for (const QString& text : {formatBytes(481'830'000'000), formatRate(2'500'000), formatRate(0)}) {
        EXPECT_FALSE(text.contains(QLatin1Char(' '))) << text.toStdString();
        EXPECT_EQ(text.count(QChar(0xA0)), 1) << text.toStdString();
    }
}

// The decimal is dropped from 100M upwards: 12'345'678 gives 12.3M but 123'456'789 gives 123M.
// Unlike formatRate, a negative rate keeps its sign.
TEST(Format, CompactRate) {
    const std::pair<double, const char*> cases[] = {
        {0, "0K"},
        {999, "1K"},
        {499, "0K"},
        {999'999, "1000K"},
        {1e6, "1.0M"},
        {12'345'678, "12.3M"},
        {1e8, "100M"},
        {123'456'789, "123M"},
        {1e9, "1.0G"},
        {-4000, "-4K"},
    };
    for (auto [x, expected] : cases) EXPECT_EQ(formatCompactRate(x), QString(expected)) << x;
}

// The language is one global for the whole process, so the old value is put back on leaving the
// scope, whichever way that happens.
struct LanguageScope {
    explicit LanguageScope(int lang) : saved(L10n::language.load()) { L10n::language = lang; }
    ~LanguageScope() { L10n::language = saved; }
    int saved;
};

// Hours appear from 60 minutes on and never turn into days: 60 * 24 * 3 + 1 = 4321 minutes is 72 h
// 1 min. A zero minute part is still written.
TEST(Format, Minutes) {
    struct Case {
        int language;
        int64_t minutes;
        const char* expected;
    };
    const Case cases[] = {
        {1, 59, "59 min"},
        {1, 75, "1 h 15 min"},
        {1, 0, "0 min"},
        {1, -5, "-5 min"},
        {1, 60 * 24 * 3 + 1, "72 h 1 min"},
        {0, 60, "1 小時 0 分"},
        {0, 59, "59 分鐘"},
        {2, 61, "1 小时 1 分"},
        {3, 125, "2 時間 5 分"},
        {4, 30, "30 min"},
        {5, 90, "1 h 30 min"},
    };
    for (const Case& c : cases) {
        LanguageScope scope(c.language);
        EXPECT_EQ(formatMinutes(c.minutes), QString::fromUtf8(c.expected)) << c.minutes << " in " << c.language;
    }
}

TEST(Format, CountFollowsTheLocaleGrouping) {
    // The only locale-bound figure: English groups with commas, German with points.
    const char sep = germanRun() ? '.' : ',';
    // The underscore marks where a group separator goes, so one literal serves both locales.
    auto grouped = [sep](const char* digits) {
        QString s = QString::fromLatin1(digits);
        s.replace(u'_', QChar::fromLatin1(sep));
        return s;
    };
    EXPECT_EQ(formatCount(1'234'567), grouped("1_234_567"));
    EXPECT_EQ(formatCount(-1'234), grouped("-1_234"));
    EXPECT_EQ(formatCount(999), QString("999"));
    EXPECT_EQ(formatCount(0), QString("0"));
}

}  // namespace

// The type-checked filling of looked-up format strings.
#include "core/l10n.h"
#include "tests/core/qstring_print.h"

#include <gtest/gtest.h>

#include <QString>

#include <clocale>
#include <limits>
#include <string>

namespace {

using L10n::format;

// Arguments are matched by kind and not by exact type: %ld takes an int, a long long or a size_t,
// and %@ takes a QString, a literal or a std::string.
TEST(L10nFormat, EachPlaceholder) {
    struct Case {
        QString got;
        const char* expected;
    };
    const Case cases[] = {
        {format("%@", QString("Pelorin")), "Pelorin"},
        {format("%@", "plain"), "plain"},
        {format("%@", std::string("std")), "std"},
        {format("%d", 42), "42"},
        {format("%d", -3), "-3"},
        {format("%ld", 9000000000LL), "9000000000"},
        {format("%ld", static_cast<size_t>(12)), "12"},
        {format("%.0f", 72.4), "72"},
        {format("%.0f", 72.6), "73"},
        {format("%.1f", 3.25), "3.2"},  // exact binary tie: to even, as printf
        {format("%.1f", 3.35), "3.4"},  // 3.35 is stored a little above
        {format("%.1f", 1234567.0), "1234567.0"},
        {format("%.0f", 5), "5"},  // an integer widens for a decimal
        {format("%.1f", 2), "2.0"},
        {format("%%"), "%"},
        {format("%d%%", 80), "80%"},
        {format("%.0f%% used, %@ free", 42.0, QString("1 GB")), "42% used, 1 GB free"},
        {format("%@ × %ld copies · %@ extra", QString("a"), 3, QString("2 GB")), "a × 3 copies · 2 GB extra"},
        {format("no placeholders"), "no placeholders"},
        {format(""), ""},
    };
    // The expected texts hold characters such as × and ·, so they are decoded as UTF-8.
    for (const Case& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

// A placeholder and its argument are passed over together when their kinds differ. In "%d and %d"
// with 2.5 and 7, the first %d uses up 2.5 and stays, and the second still gets 7.
TEST(L10nFormat, MismatchesStayVisible) {
    struct Case {
        QString got;
        const char* expected;
    };
    const Case cases[] = {
        // Missing arguments: the placeholder stays.
        {format("%@ has only %@ left", QString("SD")), "SD has only %@ left"},
        {format("CPU at %.0f°C"), "CPU at %.0f°C"},
        // Wrong kinds use up their argument and leave the placeholder.
        {format("%d items", QString("three")), "%d items"},
        {format("%d and %d", 2.5, 7), "%d and 7"},
        {format("%@ is busy", 12), "%@ is busy"},
        {format("%.1f GB", QString("x")), "%.1f GB"},
        // Extra arguments are ignored.
        {format("%d", 1, 2, 3), "1"},
        // Percent signs that are not ours are literal.
        {format("100% sure %s %x", 5), "100% sure %s %x"},
        {format("ends with %"), "ends with %"},
        {format("%5d", 1), "%5d"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, QString::fromUtf8(c.expected));
}

TEST(L10nFormat, DecimalPointWhateverTheCLocale) {
    // A null locale only asks for the current name. The name is copied on the next line because a
    // later setlocale call may overwrite the returned buffer.
    const char* before = std::setlocale(LC_ALL, nullptr);
    std::string saved = before ? before : "C";
    // A failed call leaves the locale as it was, so skipping here needs no restore.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not generated here";
    EXPECT_EQ(format("%.1f GB", 1.5), QString("1.5 GB"));
    // The German locale must not bring in group separators either.
    EXPECT_EQ(format("%ld", 1234567), QString("1234567"));
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(L10nFormat, NonFiniteNumbers) {
    EXPECT_EQ(format("%.0f", std::numeric_limits<double>::infinity()), QString("inf"));
    EXPECT_EQ(format("%.1f", std::numeric_limits<double>::quiet_NaN()), QString("nan"));
    // 1e308 has 309 digits before the point; the point and one decimal make 311, so a long number
    // is neither cut short nor given an exponent.
    EXPECT_EQ(format("%.1f", 1e308).size(), 311);
}

}  // namespace

#include "core/formatters.h"

#include "core/l10n.h"
#include "core/number_text.h"

#include <QLocale>

namespace {
// A number and its unit never break apart: a no-break space between them.
constexpr QChar noBreak(0x00A0);
QString withUnit(double value, int decimals, const char* unit) {
    return fixedNumberText(value, decimals) + noBreak + QLatin1String(unit);
}
QString withTightUnit(double value, int decimals, const char* unit) {
    return fixedNumberText(value, decimals) + QLatin1String(unit);
}
}  // namespace

QString formatBytes(uint64_t bytes) {
    const double n = static_cast<double>(bytes);
    if (bytes < 1'000'000ULL) return withUnit(n / 1e3, 0, "KB");
    if (bytes < 1'000'000'000ULL) return withUnit(n / 1e6, 0, "MB");
    if (bytes < 1'000'000'000'000ULL) return withUnit(n / 1e9, 1, "GB");
    return withUnit(n / 1e12, 2, "TB");
}

// Negative and not-a-number rates fail every comparison and read as nothing.
QString formatRate(double bps) {
    if (bps >= 1e9) return withUnit(bps / 1e9, 2, "GB/s");
    if (bps >= 1e6) return withUnit(bps / 1e6, 1, "MB/s");
    if (bps >= 1e3) return withUnit(bps / 1e3, 0, "KB/s");
    return QString(QLatin1Char('0')) + noBreak + QStringLiteral("KB/s");
}

QString formatCompactRate(double bps) {
    if (bps >= 1e9) return withTightUnit(bps / 1e9, 1, "G");
    if (bps >= 1e8) return withTightUnit(bps / 1e6, 0, "M");
    if (bps >= 1e6) return withTightUnit(bps / 1e6, 1, "M");
    return withTightUnit(bps / 1e3, 0, "K");
}

// The one figure tied to the user's locale: its digit grouping.
QString formatCount(int64_t n) {
    QString text = QLocale::system().toString(static_cast<qlonglong>(n));
    return text.isEmpty() ? integerText(n) : text;
}

QString formatMinutes(int64_t minutes) {
    if (minutes < 60) return L10n::format(L10n::text("分鐘"), minutes);
    return L10n::format(L10n::text("小時分"), minutes / 60, minutes % 60);
}

/*
 * Formats numbers with std::to_chars, which ignores the locale; a fixed text that does not fit its
 * buffer becomes "?".
 */
#include "core/number_text.h"

#include <charconv>

QString fixedNumberText(double value, int decimals) {
    // 1e308 with 2 decimals needs about 312 characters.
    char buf[400];
    auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, decimals);
    if (res.ec != std::errc()) return QStringLiteral("?");
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

QString integerText(long long value) {
    // The longest 64-bit value takes 20 characters, sign included.
    char buf[24];
    auto res = std::to_chars(buf, buf + sizeof buf, value);
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

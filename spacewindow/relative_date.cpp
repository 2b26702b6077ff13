/*
 * Compares an age in seconds, then in whole days, with rising limits; the first one it stays under
 * picks the wording.
 */
#include "spacewindow/relative_date.h"

#include "core/l10n.h"
#include "core/l10n_count.h"

QString relativeDateText(SpaceDate date, std::chrono::system_clock::time_point now) {
    const double age = std::chrono::duration<double>(now - date).count();
    if (age < 86'400) return L10n::text("今天");
    const auto days = static_cast<long long>(age / 86'400);
    if (days < 30) return L10n::format(L10n::textForCount("幾天前", days), days);
    // 364 days gives 364 / 30 = 12 months; 365 days gives 1 year.
    if (days < 365) return L10n::format(L10n::textForCount("幾個月前", days / 30), days / 30);
    return L10n::format(L10n::textForCount("幾年前", days / 365), days / 365);
}

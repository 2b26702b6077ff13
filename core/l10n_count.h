#pragma once
// Texts for a count, in the languages that have a singular.
#include <QString>

#include <string_view>

namespace L10n {

// The text for a count: the row `key` + "#1" when `count` is 1 and that row exists
// (the singular of the languages that have one), else `key`'s.
QString textForCount(std::string_view key, long long count);

}  // namespace L10n

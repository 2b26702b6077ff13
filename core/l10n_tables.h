#pragma once
// The two fixed six-language tables behind L10n::text. Only the lookup (and the
// table tests) read them.
#include <array>
#include <span>
#include <string_view>

namespace L10n {

inline constexpr int languageCount = 6;  // zh-Hant, en, zh-Hans, ja, es, pt

struct TableRow {
    std::string_view key;  // the Traditional-Chinese wording or a short key, UTF-8
    std::array<std::string_view, languageCount> texts;
};

// In table order; 155 rows.
std::span<const TableRow> mainTableRows();
// In table order; 242 rows.
std::span<const TableRow> extraTableRows();

}  // namespace L10n

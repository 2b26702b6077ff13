/*
 * Turns a text key into its wording in the current language, and derives a default language from
 * the environment. Lookups try the main table, then the extra one, and an unknown key comes back
 * as its own text. The default comes from the first environment value that names a language,
 * matched by prefix to a column index. The current index is read afresh on each text lookup, so a
 * change affects only later calls.
 */
#include "core/l10n.h"
#include "core/l10n_count.h"

#include "core/l10n_tables.h"

#include <cstdlib>
#include <unordered_map>

namespace L10n {

std::atomic<int> language{0};

namespace {

using Table = std::unordered_map<std::string_view, const TableRow*>;

// Keys are views and values point at the rows themselves, so the rows must outlive the table. On a
// duplicate key, emplace keeps the first row.
Table build(std::span<const TableRow> rows) {
    Table table;
    table.reserve(rows.size());
    for (const TableRow& row : rows) table.emplace(row.key, &row);
    return table;
}

// Function-local statics: built once, at first use, safely against concurrent first calls.
const Table& mainTable() {
    static const Table table = build(mainTableRows());
    return table;
}

// Built only when a lookup misses the main table.
const Table& extraTable() {
    static const Table table = build(extraTableRows());
    return table;
}

QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

const TableRow* findRow(std::string_view key) {
    const Table& main = mainTable();
    if (auto it = main.find(key); it != main.end()) return it->second;
    const Table& extra = extraTable();
    if (auto it = extra.find(key); it != extra.end()) return it->second;
    return nullptr;
}

// "C", "POSIX", "C.UTF-8", "POSIX@x" say nothing about a language.
bool namesNoLanguage(std::string_view value) {
    // Without a suffix the search gives npos and substr keeps the whole value; ".UTF-8" leaves an
    // empty base.
    std::string_view base = value.substr(0, value.find_first_of(".@"));
    return base.empty() || base == "C" || base == "POSIX";
}

bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

}  // namespace

QString text(std::string_view key) {
    const TableRow* row = findRow(key);
    // A stored index outside 0...5, negative included, gives the key.
    int lang = language.load(std::memory_order_relaxed);
    if (!row || lang < 0 || lang >= languageCount) return fromUtf8(key);
    return fromUtf8(row->texts[static_cast<size_t>(lang)]);
}

QString textForCount(std::string_view key, long long count) {
    if (count == 1) {
        const std::string one = std::string(key) + "#1";
        // The row is checked first because text returns its key on a miss, which would put the
        // "#1" on screen.
        if (findRow(one)) return text(one);
    }
    return text(key);
}

std::string preferredLanguageTag() {
    if (const char* list = std::getenv("LANGUAGE")) {
        std::string_view rest(list);
        while (!rest.empty()) {
            size_t colon = rest.find(':');
            std::string_view entry = rest.substr(0, colon);
            // "C:pt_BR:en" gives "pt_BR"; a list with no usable entry falls through to the
            // variables below.
            if (!namesNoLanguage(entry)) return std::string(entry);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    for (const char* var : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const char* value = std::getenv(var);
        if (value && !namesNoLanguage(value)) return value;
    }
    return {};
}

int languageForTag(std::string_view tag) {
    // Locale names become tags: "zh_TW.UTF-8" -> "zh-TW".
    std::string t(tag.substr(0, tag.find_first_of(".@")));
    for (char& c : t)
        if (c == '_') c = '-';
    if (t.empty()) t = "en";
    // Case-sensitive prefixes, first match wins.
    if (startsWith(t, "zh-Hant") || startsWith(t, "zh-TW") || startsWith(t, "zh-HK")) return 0;
    // Must stay after the Traditional prefixes, which this one would also match: "zh-HK" stops
    // above, "zh-Hans-HK" and plain "zh" get here.
    if (startsWith(t, "zh")) return 2;
    if (startsWith(t, "ja")) return 3;
    if (startsWith(t, "es")) return 4;
    if (startsWith(t, "pt")) return 5;
    return 1;
}

int systemLanguage() { return languageForTag(preferredLanguageTag()); }

bool isLanguage(long long index) { return index >= 0 && index < languageCount; }

}  // namespace L10n

// Text lookup over the two real tables, the system-language rules and the table invariants.
#include "core/l10n.h"
#include "core/l10n_count.h"
#include "core/l10n_tables.h"
#include "tests/core/qstring_print.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QString>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Read before any test runs: the process starts in Traditional Chinese.
const int languageAtStart = L10n::language.load();

// Restores the global language when the scope ends, so one table row or test does not leak its
// language into the next.
struct LanguageScope {
    explicit LanguageScope(int lang) : saved(L10n::language.load()) { L10n::language = lang; }
    ~LanguageScope() { L10n::language = saved; }
    int saved;
};

QString u(const char* s) { return QString::fromUtf8(s); }

// Runs first, so that both tables are built by racing first calls.
TEST(L10nLookup, ConcurrentFirstUseAndLanguageChanges) {
    // A reader can meet any of the six languages while the main thread switches them, so each of
    // the six translations is a valid answer. Anything else, the bare key of the second set
    // included, means a broken lookup.
    const std::set<QString> memory{u("記憶體"), u("Memory"), u("内存"), u("メモリ"), u("Memoria"), u("Memória")};
    const std::set<QString> safe{u("可以刪"), u("Safe to delete"), u("可以删"), u("削除可"), u("Se puede borrar"), u("Pode apagar")};
    // The readers only ever set this to false, and the main thread checks it once they are done.
    std::atomic<bool> allValid{true};
    std::vector<std::thread> readers;
    for (int t = 0; t < 6; ++t)
        readers.emplace_back([&] {
            // One key comes from each table, so six threads compete over the first use of both.
            for (int i = 0; i < 2000; ++i) {
                if (!memory.count(L10n::text("記憶體")) || !safe.count(L10n::text("可以刪"))) allValid = false;
            }
        });
    // Only this thread writes the language. The scope takes its saved value before the switching
    // loop starts and restores it after the readers have been joined.
    LanguageScope scope(0);
    for (int i = 0; i < 2000; ++i) L10n::language = i % 6;
    // The readers hold references to the locals above, so they must finish before this function
    // returns.
    for (auto& r : readers) r.join();
    EXPECT_TRUE(allValid);
}

// Compares the value captured at start-up, so the result does not depend on what other tests did
// to the language.
TEST(L10nLookup, StartsInTraditionalChinese) { EXPECT_EQ(languageAtStart, 0); }

// Text comes back unfilled, with %d and %% intact. Column 0 is read from the table like the
// others: "剩餘" gives "剩" and not its own key. A key that neither table has comes back unchanged in
// whatever language is set.
TEST(L10nLookup, Table) {
    struct Case {
        const char* key;
        int language;
        const char* expected;
    };
    const Case cases[] = {
        {"記憶體", 1, "Memory"},
        {"記憶體", 3, "メモリ"},
        {"到上限說明", 0, "到 %d%% 暫停充電、改由電源供電；降到 %d%% 以下再充。"},
        {"到上限說明", 1, "Pauses at %d%% and runs on adapter power; resumes below %d%%."},
        {"剩餘", 0, "剩"},
        // Only the second table has it: found after the main table misses.
        {"可以刪", 1, "Safe to delete"},
        {"重複組說明", 5, "%@ × %ld cópias · %@ a mais"},
        {"沒有這個鍵", 0, "沒有這個鍵"},
        {"沒有這個鍵", 1, "沒有這個鍵"},
        {"沒有這個鍵", 5, "沒有這個鍵"},
        {"", 1, ""},
        // A stored index out of range gives the key, on either side.
        {"記憶體", 6, "記憶體"},
        {"記憶體", 7, "記憶體"},
        {"可以刪", 7, "可以刪"},
        {"到上限說明", 7, "到上限說明"},
        {"記憶體", -1, "記憶體"},
        {"到上限說明", -3, "到上限說明"},
    };
    for (const Case& c : cases) {
        LanguageScope scope(c.language);
        EXPECT_EQ(L10n::text(c.key), u(c.expected)) << c.key << " in " << c.language;
    }
}

// Each array is indexed by the language number: 0 Traditional Chinese, 1 English, 2 Simplified
// Chinese, 3 Japanese, 4 Spanish, 5 Portuguese. One key is taken from the second table, so a
// shifted column would show in either.
TEST(L10nLookup, EveryLanguageColumn) {
    const char* memory[] = {"記憶體", "Memory", "内存", "メモリ", "Memoria", "Memória"};
    const char* hours[] = {"%d 小時 %d 分", "%d h %d min", "%d 小时 %d 分", "%d 時間 %d 分", "%d h %d min", "%d h %d min"};
    const char* safe[] = {"可以刪", "Safe to delete", "可以删", "削除可", "Se puede borrar", "Pode apagar"};
    for (int lang = 0; lang < 6; ++lang) {
        LanguageScope scope(lang);
        EXPECT_EQ(L10n::text("記憶體"), u(memory[lang]));
        EXPECT_EQ(L10n::text("小時分"), u(hours[lang]));
        EXPECT_EQ(L10n::text("可以刪"), u(safe[lang]));
    }
}

TEST(L10nLookup, LookedUpFormatFilled) {
    LanguageScope scope(1);
    EXPECT_EQ(L10n::format(L10n::text("到上限說明"), 80, 77),
              u("Pauses at 80% and runs on adapter power; resumes below 77%."));
    // Assigned directly, since the scope above still restores the language from before the test.
    L10n::language = 0;
    EXPECT_EQ(L10n::format(L10n::text("硬碟快滿說明"), QString("SD"), QString("3 GB")), u("SD 只剩 3 GB"));
}

// Chinese splits by script or region: Hant, HK and TW give 0, the other Chinese tags here give 2.
// Unsupported languages and the empty tag give 1. Case matters: "ZH_TW" is not recognised and
// falls to 1. An encoding or a modifier such as "@euro" makes no difference.
TEST(L10nSystemLanguage, TagTable) {
    const std::pair<const char*, int> cases[] = {
        {"zh-Hant-HK", 0}, {"zh-Hant-TW", 0}, {"zh-HK", 0}, {"zh-TW", 0}, {"zh-Hans-CN", 2}, {"zh-MO", 2},
        {"ja-JP", 3}, {"es-419", 4}, {"pt-PT", 5}, {"fr-FR", 1}, {"EN", 1}, {"en-GB", 1}, {"", 1},
        // Locale names as the environment gives them.
        {"zh_TW.UTF-8", 0}, {"zh_HK.UTF-8", 0}, {"zh_CN", 2}, {"zh_SG.GB2312", 2}, {"zh_MO.UTF-8", 2},
        {"pt_BR", 5}, {"pt_BR.UTF-8", 5}, {"es_ES", 4}, {"es_ES@euro", 4}, {"ja_JP", 3}, {"ja_JP.eucJP", 3},
        {"de_DE.UTF-8", 1}, {"ZH_TW", 1},
    };
    for (auto [tag, index] : cases) EXPECT_EQ(L10n::languageForTag(tag), index) << tag;
}

// Keeps a copy of the four variables that the language choice depends on and puts them back at the
// end.
class EnvScope {
public:
    EnvScope() {
        for (const char* v : kVars)
            if (const char* s = std::getenv(v)) saved[v] = s;
    }
    // A variable missing from the map was unset at the start and is unset again; one that was set
    // but empty is restored as empty.
    ~EnvScope() {
        for (const char* v : kVars) {
            auto it = saved.find(v);
            if (it == saved.end()) unsetenv(v);
            else setenv(v, it->second.c_str(), 1);
        }
    }
    // nullptr unsets.
    void set(const char* var, const char* value) {
        if (value) setenv(var, value, 1);
        else unsetenv(var);
    }
    static constexpr const char* kVars[] = {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};

private:
    std::map<std::string, std::string> saved;
};

// Empty values and the C and POSIX locales do not settle the choice; the search moves on. With
// LC_ALL "POSIX" and LC_MESSAGES empty, LANG "zh_HK.UTF-8" decides and gives 0. Inside LANGUAGE
// the same holds: "C:es" passes over C and gives 4. When nothing usable is left, the answer is 1.
TEST(L10nSystemLanguage, FromEnvironment) {
    struct Case {
        const char* language;
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        int expected;
    };
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "zh_TW.UTF-8", 0},
        {nullptr, nullptr, nullptr, "zh_CN.UTF-8", 2},
        {nullptr, nullptr, nullptr, "pt_BR.UTF-8", 5},
        {nullptr, nullptr, nullptr, "es_ES.UTF-8", 4},
        {nullptr, nullptr, nullptr, "ja_JP.UTF-8", 3},
        {nullptr, nullptr, nullptr, "C.UTF-8", 1},
        {nullptr, nullptr, nullptr, "", 1},
        {nullptr, nullptr, nullptr, nullptr, 1},
        // LANGUAGE first, its first entry; then LC_ALL, LC_MESSAGES, LANG.
        {"ja_JP:zh_TW", "es_ES.UTF-8", nullptr, "pt_BR.UTF-8", 3},
        {"", "es_ES.UTF-8", "ja_JP.UTF-8", "pt_BR.UTF-8", 4},
        {nullptr, "C", "ja_JP.UTF-8", "pt_BR.UTF-8", 3},
        {nullptr, "POSIX", "", "zh_HK.UTF-8", 0},
        {"C:es", nullptr, nullptr, "ja_JP", 4},
        {"::", "C.UTF-8", "POSIX", "C", 1},
    };
    EnvScope env;
    for (const Case& c : cases) {
        // All four are set or unset for every row, so nothing remains from the row before.
        env.set("LANGUAGE", c.language);
        env.set("LC_ALL", c.lcAll);
        env.set("LC_MESSAGES", c.lcMessages);
        env.set("LANG", c.lang);
        EXPECT_EQ(L10n::systemLanguage(), c.expected)
            << (c.language ? c.language : "-") << " " << (c.lcAll ? c.lcAll : "-") << " "
            << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
    }
}

// Returns the placeholders in the order they stand in the text. The order matters because format
// fills from left to right: a translation that swapped %@ and %ld would get the wrong arguments.
std::vector<std::string> placeholders(std::string_view text) {
    // %% is matched as a unit, so "%d%%" yields "%d" and "%%", and the second half of an escaped
    // percent is never taken for the start of another placeholder.
    static const QRegularExpression re(QStringLiteral("%(@|d|ld|\\.0f|\\.1f|%)"));
    std::vector<std::string> out;
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (auto it = re.globalMatch(s); it.hasNext();) out.push_back(it.next().captured(0).toStdString());
    return out;
}

// A percent sign outside the known placeholders would print as itself: none is meant to.
bool hasStrayPercent(std::string_view text) {
    QString s = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // With the known placeholders taken out, a percent sign that remains is a stray one: "80%%"
    // leaves "80", while "100% sure" keeps its sign.
    s.remove(QRegularExpression(QStringLiteral("%(@|d|ld|\\.0f|\\.1f|%)")));
    return s.contains(u'%');
}

// Counts of one take the singular row where a language has one; every other count, and
// a key without such a row, the ordinary text.
TEST(L10nCounts, SingularWhereTheLanguageHasOne) {
    const struct {
        int language;
        const char* key;
        long long count;
        const char* text;
    } cases[] = {
        {1, "沒權限簡短", 1, "1 folder not readable"},
        {1, "沒權限簡短", 2, "2 folders not readable"},
        {1, "沒權限簡短", 0, "0 folders not readable"},
        {4, "沒權限簡短", 1, "1 carpeta no legible"},
        {5, "沒權限簡短", 3, "3 pastas não legíveis"},
        {0, "沒權限簡短", 1, "1 個資料夾沒權限"},
        {1, "幾年前", 1, "1 year ago"},
        {1, "還有幾個", 1, "…and 1 more"},  // no singular row: reads well as it is
    };
    // The language is set without a scope here; the last line of the test puts it back to 0. The
    // EXPECT macros do not leave the function, so that line is reached after a failed row too.
    for (const auto& c : cases) {
        L10n::language = c.language;
        // The count is passed twice: once to choose between the singular and the ordinary row,
        // once to fill the number into the chosen text.
        EXPECT_EQ(L10n::format(L10n::textForCount(c.key, c.count), c.count), QString::fromUtf8(c.text))
            << c.key << " " << c.count << " in " << c.language;
    }
    L10n::language = 1;
    // A row with a second placeholder: the count picks the row and fills its number, and the size
    // follows as the next argument.
    EXPECT_EQ(L10n::format(L10n::textForCount("確定移到垃圾桶", 1), 1LL, QStringLiteral("120 MB")),
              QStringLiteral("Move 1 item (120 MB) to the Trash?"));
    L10n::language = 0;
}

// Every singular row stands beside its plural row, with the same placeholders.
TEST(L10nCounts, SingularRowsHaveTheirPluralRow) {
    // Counts the rows found, so that the loop cannot pass by matching none.
    int singulars = 0;
    for (auto rows : {L10n::mainTableRows(), L10n::extraTableRows()}) {
        for (const L10n::TableRow& row : rows) {
            if (!row.key.ends_with("#1")) continue;
            ++singulars;
            // Drops the two characters of "#1", which leaves the key of the ordinary row.
            const std::string plural(row.key.substr(0, row.key.size() - 2));
            L10n::language = 1;
            // A failed lookup returns the key itself, so a text that differs from the key proves
            // the row exists. English is used because column 0 may legitimately equal its key.
            EXPECT_NE(L10n::text(plural), QString::fromStdString(plural)) << plural << " has no row";
            for (int lang = 0; lang < L10n::languageCount; ++lang) {
                L10n::language = lang;
                // The singular text is read straight from the row, the plural through the lookup,
                // which follows the language set just above.
                EXPECT_EQ(placeholders(row.texts[lang]), placeholders(L10n::text(plural).toStdString())) << row.key;
            }
        }
    }
    L10n::language = 0;
    EXPECT_GE(singulars, 8);
}

// Row counts are fixed figures: adding or removing a row means changing the matching number in the
// test below.
struct TableFacts {
    const char* name;
    std::span<const L10n::TableRow> rows;
    size_t rowCount;
    size_t shortKeyRows;  // rows whose Traditional-Chinese text is not the key
};

TEST(L10nTables, Invariants) {
    const TableFacts tables[] = {
        {"main", L10n::mainTableRows(), 155, 58},
        {"second", L10n::extraTableRows(), 242, 150},
    };
    // Shared by both tables, while the set inside the loop starts empty for each. Together they
    // tell a key repeated within a table from one present in both.
    std::set<std::string_view> allKeys;
    for (const TableFacts& t : tables) {
        SCOPED_TRACE(t.name);
        EXPECT_EQ(t.rows.size(), t.rowCount);
        std::set<std::string_view> keys;
        size_t shortKeys = 0;
        for (const L10n::TableRow& row : t.rows) {
            SCOPED_TRACE(std::string(row.key));
            EXPECT_TRUE(keys.insert(row.key).second) << "duplicate key";
            EXPECT_TRUE(allKeys.insert(row.key).second) << "key in both tables";
            if (row.texts[0] != row.key) ++shortKeys;
            // Column 0 is the reference: every translation must have the same placeholders in the
            // same order, since the callers pass the same arguments whatever the language.
            const auto expected = placeholders(row.texts[0]);
            for (int lang = 0; lang < L10n::languageCount; ++lang) {
                // An empty cell would show as blank text, and the placeholder check would miss it
                // where the reference has no placeholders either.
                EXPECT_FALSE(row.texts[lang].empty()) << "column " << lang;
                EXPECT_EQ(placeholders(row.texts[lang]), expected) << "column " << lang;
                EXPECT_FALSE(hasStrayPercent(row.texts[lang])) << "column " << lang;
            }
        }
        // Catches a text that was changed to match its key, or no longer matches it, even when the
        // number of rows stays the same.
        EXPECT_EQ(shortKeys, t.shortKeyRows);
    }
}

}  // namespace

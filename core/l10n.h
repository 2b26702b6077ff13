#pragma once
// Text lookup: a text's key is its Traditional-Chinese wording; the lookup returns
// the text in the current language, or the key when no table has it.
#include <QString>

#include <atomic>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

namespace L10n {

// Column to return: 0 zh-Hant, 1 en, 2 zh-Hans, 3 ja, 4 es, 5 pt. Set by Prefs.
extern std::atomic<int> language;

// `key` is UTF-8.
QString text(std::string_view key);

// Default language index from the user's preferred languages.
int systemLanguage();

// Whether `index` names one of the six columns.
bool isLanguage(long long index);

// The user's first preferred language as the environment gives it: the first
// entry of LANGUAGE, else LC_ALL, LC_MESSAGES, LANG; empty values, "C" and
// "POSIX" are skipped. Empty when none is set.
std::string preferredLanguageTag();
// Index for a language tag ("zh-Hant-TW", "pt-BR") or a locale name
// ("zh_TW.UTF-8", "es_ES@euro"); "" counts as English.
int languageForTag(std::string_view tag);

// Fills a looked-up format string ("%@", "%d", "%ld", "%.0f", "%.1f", "%%") with
// arguments in placeholder order. Numbers always print with a point; a missing or
// wrongly typed argument gives a visible placeholder, never undefined behaviour.
using FormatArg = std::variant<QString, long long, double>;
QString formatList(const QString& format, std::initializer_list<FormatArg> args);

template <class... A>
QString format(const QString& fmt, const A&... args) {
    [[maybe_unused]] auto conv = [](const auto& a) -> FormatArg {
        using T = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<T, QString>) return a;
        else if constexpr (std::is_same_v<T, bool>) return static_cast<long long>(a);
        else if constexpr (std::is_integral_v<T>) return static_cast<long long>(a);
        else if constexpr (std::is_floating_point_v<T>) return static_cast<double>(a);
        else return QString::fromUtf8(a);  // const char*, std::string
    };
    return formatList(fmt, {conv(args)...});
}

}  // namespace L10n

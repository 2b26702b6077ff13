// The type-checked printf subset of the text tables: "%@", "%d", "%ld", "%.0f",
// "%.1f" and "%%". Arguments are taken in placeholder order; a placeholder whose
// argument is missing or of the wrong kind stays in the text as written, so a
// mistake shows instead of reading memory that is not there.
#include "core/l10n.h"

#include "core/number_text.h"

#include <array>
#include <optional>

namespace L10n {
namespace {

enum class Kind { Text, Integer, Decimal0, Decimal1, Percent };

struct Placeholder {
    QStringView spelling;
    Kind kind;
};

const std::array<Placeholder, 6> kPlaceholders{{
    {u"%@", Kind::Text},
    {u"%d", Kind::Integer},
    {u"%ld", Kind::Integer},
    {u"%.0f", Kind::Decimal0},
    {u"%.1f", Kind::Decimal1},
    {u"%%", Kind::Percent},
}};

// The text for one argument, or nothing when its kind does not fit.
std::optional<QString> render(Kind kind, const FormatArg& arg) {
    switch (kind) {
    case Kind::Text:
        if (auto s = std::get_if<QString>(&arg)) return *s;
        return std::nullopt;
    case Kind::Integer:
        if (auto n = std::get_if<long long>(&arg)) return integerText(*n);
        return std::nullopt;
    case Kind::Decimal0:
    case Kind::Decimal1: {
        int decimals = kind == Kind::Decimal0 ? 0 : 1;
        if (auto d = std::get_if<double>(&arg)) return fixedNumberText(*d, decimals);
        // An integer widens to a decimal without surprise.
        if (auto n = std::get_if<long long>(&arg)) return fixedNumberText(static_cast<double>(*n), decimals);
        return std::nullopt;
    }
    case Kind::Percent:
        break;
    }
    return std::nullopt;
}

}  // namespace

QString formatList(const QString& format, std::initializer_list<FormatArg> args) {
    QString out;
    out.reserve(format.size() + 16);
    auto next = args.begin();
    QStringView rest(format);
    while (!rest.isEmpty()) {
        qsizetype percent = rest.indexOf(u'%');
        if (percent < 0) {
            out += rest;
            break;
        }
        out += rest.left(percent);
        rest = rest.mid(percent);
        const Placeholder* found = nullptr;
        for (const Placeholder& p : kPlaceholders)
            if (rest.startsWith(p.spelling)) {
                found = &p;
                break;
            }
        if (!found) {
            // Not one of ours: a literal percent sign.
            out += u'%';
            rest = rest.mid(1);
            continue;
        }
        rest = rest.mid(found->spelling.size());
        if (found->kind == Kind::Percent) {
            out += u'%';
            continue;
        }
        std::optional<QString> piece;
        if (next != args.end()) piece = render(found->kind, *next++);
        out += piece ? *piece : found->spelling.toString();
    }
    return out;
}

}  // namespace L10n

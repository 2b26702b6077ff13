// Stand-in until the tables land: every key is its own text.
#include "core/l10n.h"

namespace L10n {
std::atomic<int> language{0};
QString text(std::string_view key) { return QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size())); }
int systemLanguage() { return 1; }
QString formatList(const QString& format, std::initializer_list<FormatArg>) { return format; }
}  // namespace L10n

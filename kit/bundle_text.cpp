#include "kit/bundle_text.h"

#include "core/l10n.h"

namespace BundleText {

QString text(std::string_view key) {
    // The caption's row of the text table serves as this table's entry.
    if (key == "近 90 秒") return L10n::text(key);
    return QString::fromUtf8(key.data(), qsizetype(key.size()));
}

}  // namespace BundleText

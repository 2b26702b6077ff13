#include "kit/fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include <algorithm>

#include "core/l10n.h"

namespace Fonts {
namespace {

constexpr const char* monoDigitFamily = "DejaVu Sans";

// The CJK family after the application's own, in the variant of the text
// language (its glyph forms): Noto Sans CJK has a bold face, so semibold
// titles read bold in Chinese and Japanese too. Empty where it is not installed.
QString cjkFamily() {
    static const char* const variants[] = {"Noto Sans CJK TC", "Noto Sans CJK TC", "Noto Sans CJK SC",
                                           "Noto Sans CJK JP", "Noto Sans CJK TC", "Noto Sans CJK TC"};
    static QHash<int, QString> found;
    const int language = std::clamp(L10n::language.load(), 0, 5);
    auto it = found.find(language);
    if (it == found.end()) {
        const QString family = QString::fromLatin1(variants[language]);
        it = found.insert(language, QFontDatabase::hasFamily(family) ? family : QString());
    }
    return *it;
}

// The DPI Qt converts point sizes with (96 on xcb and offscreen with high-DPI
// scaling, which Qt 6 always applies).
qreal fontDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

}  // namespace

bool digitsShareAdvance(const QFont& font) {
    const QFontMetricsF m(font);
    const qreal zero = m.horizontalAdvance(QLatin1Char('0'));
    for (char d = '1'; d <= '9'; ++d)
        if (std::abs(m.horizontalAdvance(QLatin1Char(d)) - zero) > 0.01) return false;
    return true;
}

QFont shrunkToFit(QFont font, const QString& text, qreal room, qreal minScale) {
    const qreal natural = QFontMetricsF(font).horizontalAdvance(text);
    if (natural <= room || natural <= 0) return font;
    const qreal size = font.pointSizeF();
    qreal scale = std::max(minScale, room / natural);
    // Hinted advances do not scale exactly: step down until the text fits.
    for (;;) {
        font.setPointSizeF(size * scale);
        if (scale <= minScale || QFontMetricsF(font).horizontalAdvance(text) <= room) return font;
        scale = std::max(minScale, scale - 0.01);
    }
}

QFont ui(qreal size, QFont::Weight weight, bool monoDigits) {
    QFont font = QGuiApplication::font();
    font.setPointSizeF(size * 72.0 / fontDpi());
    font.setWeight(weight);
    if (monoDigits) {
        // Asked per family once; fonts are made on the main thread only.
        static QHash<QString, bool> tabular;
        auto it = tabular.find(font.family());
        if (it == tabular.end()) it = tabular.insert(font.family(), digitsShareAdvance(font));
        if (!*it) font.setFamily(monoDigitFamily);
    }
    if (const QString cjk = cjkFamily(); !cjk.isEmpty() && font.family() != cjk)
        font.setFamilies({font.family(), cjk});
    return font;
}

}  // namespace Fonts

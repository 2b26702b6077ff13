#include "kit/fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QScreen>

#include <fontconfig/fontconfig.h>

#include <algorithm>

#include "core/l10n.h"

namespace Fonts {
namespace {

constexpr const char* monoDigitFamily = "DejaVu Sans";

// The CJK family after the Latin one, in the variant of the text language (its
// glyph forms): Noto Sans CJK has a bold face, so semibold titles read bold in
// Chinese and Japanese too. Empty where it is not installed.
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

// Qt keeps the engine that falls back from a font's first family under that
// family alone, not the families after it: the first CJK variant asked for
// would draw every language's Han. A strategy bit that changes nothing for
// outline faces gives each variant an engine of its own.
QFont::StyleStrategy variantKey() {
    switch (std::clamp(L10n::language.load(), 0, 5)) {
    case 2: return QFont::PreferMatch;    // Simplified Chinese
    case 3: return QFont::PreferQuality;  // Japanese
    default: return QFont::PreferDefault;  // Traditional Chinese, and the Latin languages' CJK
    }
}

// An installed face made for Latin text. A CJK face covers Latin too, but with
// its own letters and full-width quotes and dots.
bool isLatinFace(const QString& family) {
    if (!QFontDatabase::hasFamily(family)) return false;
    const QList<QFontDatabase::WritingSystem> systems = QFontDatabase::writingSystems(family);
    if (!systems.contains(QFontDatabase::Latin)) return false;
    for (auto cjk : {QFontDatabase::SimplifiedChinese, QFontDatabase::TraditionalChinese, QFontDatabase::Japanese,
                     QFontDatabase::Korean})
        if (systems.contains(cjk)) return false;
    return true;
}

// The families fontconfig lists for `name`, in its order, asked for English
// text. Its own match can still pick a CJK face (the locale's language rides
// along), so the caller walks the list itself.
QStringList fontconfigFamilies(const QString& name) {
    QStringList families;
    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return families;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.toUtf8().constData()));
    FcPatternAddString(pattern, FC_LANG, reinterpret_cast<const FcChar8*>("en"));
    if (FcConfigSubstitute(nullptr, pattern, FcMatchPattern)) {
        FcDefaultSubstitute(pattern);
        FcChar8* family = nullptr;
        for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i)
            families << QString::fromUtf8(reinterpret_cast<const char*>(family));
    }
    FcPatternDestroy(pattern);
    return families;
}

// The desktop's UI face for `requested` (the application font's family).
// Qt's generic default ("Sans Serif") names no face, and as the first of
// several families it is skipped, so it is resolved to an installed one.
QString resolveLatin(const QString& requested) {
    if (isLatinFace(requested)) return requested;
    const QString generic = requested.toLower();
    const bool names = !generic.isEmpty() && generic != QLatin1String("sans serif") &&
                       generic != QLatin1String("sans-serif") && generic != QLatin1String("sans");
    // A named face that is missing gets fontconfig's stand-in; an unnamed one
    // the desktop's UI face, which fontconfig knows as "system-ui".
    for (const QString& family : fontconfigFamilies(names ? requested : QStringLiteral("system-ui")))
        if (isLatinFace(family)) return family;
    for (const QString& family : fontconfigFamilies(QStringLiteral("sans-serif")))
        if (isLatinFace(family)) return family;
    return requested;
}

// The DPI Qt converts point sizes with (96 on xcb and offscreen with high-DPI
// scaling, which Qt 6 always applies).
qreal fontDpi() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    const qreal dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    return dpi > 0 ? dpi : 96.0;
}

}  // namespace

QString latinFamily() {
    // Asked per application family once; fonts are made on the main thread only.
    static QHash<QString, QString> resolved;
    const QString requested = QGuiApplication::font().family();
    auto it = resolved.find(requested);
    if (it == resolved.end()) it = resolved.insert(requested, resolveLatin(requested));
    return *it;
}

QFont mono(qreal size, QFont::Weight weight) {
    static const QString family = [] {
        for (const QString& f : fontconfigFamilies(QStringLiteral("monospace")))
            if (isLatinFace(f) && QFontDatabase::isFixedPitch(f)) return f;
        return QStringLiteral("DejaVu Sans Mono");
    }();
    QFont font = ui(size, weight);
    font.setFamily(family);
    font.setFixedPitch(true);
    font.setStyleHint(QFont::Monospace);
    return font;
}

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
    font.setFamily(latinFamily());
    font.setPointSizeF(size * 72.0 / fontDpi());
    font.setWeight(weight);
    if (monoDigits) {
        static QHash<QString, bool> tabular;
        auto it = tabular.find(font.family());
        if (it == tabular.end()) it = tabular.insert(font.family(), digitsShareAdvance(font));
        if (!*it) font.setFamily(monoDigitFamily);
    }
    // Latin letters and punctuation from the Latin face, Han and kana from the CJK one.
    if (const QString cjk = cjkFamily(); !cjk.isEmpty() && font.family() != cjk) {
        font.setFamilies({font.family(), cjk});
        font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | variantKey()));
    }
    return font;
}

}  // namespace Fonts

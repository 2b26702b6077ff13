#pragma once
// The application's text fonts. Sizes are the design's points, where one point
// is one Qt device-independent pixel: "system font 11.5" is 11.5 px tall text
// whatever the font DPI, and the device pixel ratio scales it with the geometry.
//
//   painter.setFont(Fonts::ui(13.5, Fonts::semibold, true));
#include <QFont>

namespace Fonts {

inline constexpr QFont::Weight light = QFont::Light;
inline constexpr QFont::Weight regular = QFont::Normal;
inline constexpr QFont::Weight medium = QFont::Medium;
inline constexpr QFont::Weight semibold = QFont::DemiBold;
inline constexpr QFont::Weight bold = QFont::Bold;

// The system font at `size` points of the design: Latin letters and
// punctuation from `latinFamily()`. With `monoDigits` the ten digits share one
// advance: a family whose digits differ is replaced by DejaVu Sans for that
// text. CJK glyphs come from Noto Sans CJK (the variant of the text language;
// it has a bold face) where installed, else from fontconfig's fallback
// (WenQuanYi Micro Hei, regular only).
QFont ui(qreal size, QFont::Weight weight = regular, bool monoDigits = false);

// `font` made smaller, down to `minScale` of its size, until `text` fits in
// `room` points; unchanged when it fits already. The caller cuts what still
// does not fit.
QFont shrunkToFit(QFont font, const QString& text, qreal room, qreal minScale);

// The desktop's UI face for Latin text: the application font's family where it
// is an installed Latin face, else (Qt's generic "Sans Serif", a missing or a
// CJK face) the first installed Latin face fontconfig lists for it.
QString latinFamily();

// A fixed-width face (fontconfig's "monospace", DejaVu Sans Mono on a new
// machine) at `size` points of the design, for commands as they are typed.
QFont mono(qreal size, QFont::Weight weight = regular);

// Whether the ten digits of `font` have one advance.
bool digitsShareAdvance(const QFont& font);

}  // namespace Fonts

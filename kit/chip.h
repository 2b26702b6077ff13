#pragma once
// The capsule look of a chip (a text or label, not a button): font 11.5,
// padding 9 by 4, Palette::chip fill, 1-pt Palette::chipLine outline. It sets no
// text colour: the text keeps the colour of its surroundings.
#include <QColor>
#include <QFont>
#include <QRectF>
#include <QString>

#include "kit/palette.h"

class QPainter;

namespace Chip {

inline constexpr qreal paddingX = 9;
inline constexpr qreal paddingY = 4;

QFont font();
// The chip's size for `text` at its ideal size (one line, never elided).
QSizeF size(const QString& text);
// Draws the capsule and `text` in `textColor` in `rect`.
void paint(QPainter& p, const QRectF& rect, const QString& text, const QColor& textColor, Palette::Scheme scheme);

}  // namespace Chip

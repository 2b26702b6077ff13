/*
 * Measures and draws a chip with one font and one padding, so a rectangle from size fits the text
 * that paint centres in it.
 */
#include "kit/chip.h"

#include <QFontMetricsF>
#include <QPainter>

#include "kit/fonts.h"
#include "kit/paint_rules.h"

namespace Chip {

QFont font() { return Fonts::ui(11.5); }

QSizeF size(const QString& text) {
    const QFontMetricsF m(font());
    // An advance of 40.3 gives a width of 41 + 18 = 59.
    return QSizeF(std::ceil(m.horizontalAdvance(text)) + 2 * paddingX, std::ceil(m.height()) + 2 * paddingY);
}

void paint(QPainter& p, const QRectF& rect, const QString& text, const QColor& textColor, Palette::Scheme scheme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // The inset of 0.5 keeps the 1-wide outline inside rect.
    const QPainterPath shape = PaintRules::capsule(rect.adjusted(0.5, 0.5, -0.5, -0.5));
    p.fillPath(shape, Palette::color(Palette::chip, scheme));
    p.strokePath(shape, PaintRules::pen(Palette::color(Palette::chipLine, scheme), 1));
    p.setFont(font());
    p.setPen(textColor);
    p.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine, text);
    p.restore();
}

}  // namespace Chip

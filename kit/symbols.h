#pragma once
// Named symbols ("eject.fill", "gearshape", ...) drawn at the size of a text
// font, in a weight and colour. Most come from the Material Icons font of
// fonts-material-design-icons-iconfont; the few without a fitting glyph are
// drawn as paths. All are filled shapes, so they scale to any pixel ratio.
//
//   Symbols::draw(p, "eject.fill", QRectF(0, 0, 20, 18), 10, Fonts::semibold, Palette::color(Palette::ink, this));
#include <QFont>
#include <QRectF>

#include <string_view>
#include <vector>

class QColor;
class QPainter;
class QPainterPath;

namespace Symbols {

// Loads the icon font (once; later calls answer the first result). False when
// the font file is missing: glyph symbols then draw nothing.
bool load();

// Every name that can be drawn, sorted.
const std::vector<std::string_view>& names();
bool has(std::string_view name);

// The square a symbol is designed in at the text font `size` (points).
qreal em(qreal size);
// The outline of `name` at `size` and `weight`, centred on (0, 0); empty for
// an unknown name or a glyph symbol without its font.
QPainterPath path(std::string_view name, qreal size, QFont::Weight weight = QFont::Normal);
// The size the drawn symbol covers.
QSizeF size(std::string_view name, qreal size, QFont::Weight weight = QFont::Normal);
// Fills the symbol centred in `box`.
void draw(QPainter& painter, std::string_view name, const QRectF& box, qreal size, QFont::Weight weight,
          const QColor& color);

}  // namespace Symbols

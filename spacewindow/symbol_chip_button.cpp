/*
 * Sizes and paints a chip whose content is a symbol and, when the label is not empty, a text after
 * it. The base button is given an empty text, so it draws the capsule and the content is painted
 * over it here. The size hint and the painting each measure the symbol, the spacing and the label,
 * so a change to one sum belongs in the other too.
 */
#include "spacewindow/symbol_chip_button.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "kit/chip.h"
#include "kit/palette.h"
#include "kit/symbols.h"

SymbolChipButton::SymbolChipButton(std::string_view symbol, const QString& label, QWidget* parent)
    : ChipButton(QString(), false, parent), symbol_(symbol), label_(label) {
    setAccessibleName(label);
}

void SymbolChipButton::setLabel(const QString& label) {
    label_ = label;
    setAccessibleName(label);
    updateGeometry();
    update();
}

void SymbolChipButton::setSymbolFont(qreal size, QFont::Weight weight) {
    symbolSize_ = size;
    symbolWeight_ = weight;
    updateGeometry();
    update();
}

void SymbolChipButton::setContentFrame(QSizeF frame) {
    frame_ = frame;
    updateGeometry();
    update();
}

// The chip's text size (Chip::font).
qreal SymbolChipButton::symbolSize() const { return symbolSize_.value_or(11.5); }

QSizeF SymbolChipButton::contentSize() const {
    // A fixed frame replaces the whole measure, label included; painting does not read it and
    // centres the content at its own width.
    if (frame_) return *frame_;
    const QSizeF symbol = Symbols::size(symbol_, symbolSize(), symbolWeight_);
    const QFontMetricsF m(Chip::font());
    qreal width = symbol.width();
    if (!label_.isEmpty()) width += labelSpacing + m.horizontalAdvance(label_);
    // Rounded up so that fractions are not cut: a 12.3 wide symbol, spacing 4 and a 30.2 wide
    // label make 46.5, so 47.
    return {std::ceil(width), std::ceil(std::max(symbol.height(), m.height()))};
}

QSize SymbolChipButton::sizeHint() const {
    const QSizeF content = contentSize();
    return QSizeF(content.width() + 2 * Chip::paddingX, content.height() + 2 * Chip::paddingY).toSize();
}

void SymbolChipButton::paintLabel(QPainter& p, const QRectF& rect) {
    ChipButton::paintLabel(p, rect);  // the capsule; the button's own text is empty
    const QColor ink = Palette::color(Palette::ink, this);
    const QSizeF symbol = Symbols::size(symbol_, symbolSize(), symbolWeight_);
    const QFontMetricsF m(Chip::font());
    const qreal width = symbol.width() + (label_.isEmpty() ? 0 : labelSpacing + m.horizontalAdvance(label_));
    // Symbol and label are centred as one group: 46 wide in a rect from 0 to 100, they start at
    // 27.
    qreal x = rect.center().x() - width / 2;
    Symbols::draw(p, symbol_, QRectF(x, rect.top(), symbol.width(), rect.height()), symbolSize(), symbolWeight_, ink);
    if (label_.isEmpty()) return;
    x += symbol.width() + labelSpacing;
    p.setFont(Chip::font());
    p.setPen(ink);
    p.drawText(QRectF(x, rect.top(), rect.right() - x, rect.height()), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
               label_);
}

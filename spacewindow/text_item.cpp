/*
 * Measures and paints one text that is fetched from a callback at each reading, so no setter is
 * needed when the language changes. The last text seen is kept only to notice a change and ask for
 * a new layout. Measuring and painting share the same lead before the text and the same wrap
 * flags, which keeps the height given to the layout in step with the lines drawn.
 */
#include "spacewindow/text_item.h"

#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "kit/symbols.h"

namespace {

constexpr int wrapFlags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap;

}  // namespace

// The callback already runs here, through the member it was moved into, so it must be callable at
// construction.
TextItem::TextItem(std::function<QString()> text, QFont font, Palette::Role role, QWidget* parent)
    : QWidget(parent), text_(std::move(text)), font_(std::move(font)), role_(role), shown_(text_()) {
    // The ideal width is the upper limit and the layout may give less; the height then follows
    // from the width.
    QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void TextItem::setFont(const QFont& font) {
    font_ = font;
    updateGeometry();
    update();
}

void TextItem::setSymbol(std::string_view name, qreal size, QFont::Weight weight, qreal spacing) {
    symbol_ = std::string(name);
    symbolPoints_ = size;
    symbolWeight_ = weight;
    symbolSpacing_ = spacing;
    updateGeometry();
    update();
}

void TextItem::setInset(qreal inset) {
    inset_ = inset;
    updateGeometry();
}

void TextItem::refresh() {
    const QString now = text_();
    if (now == shown_) return;
    const bool resized = QFontMetricsF(font_).horizontalAdvance(now) != QFontMetricsF(font_).horizontalAdvance(shown_);
    shown_ = now;
    if (resized) updateGeometry();
    update();
}

QSizeF TextItem::symbolSize() const {
    if (symbol_.empty()) return {};
    return Symbols::size(symbol_, symbolPoints_, symbolWeight_);
}

// Where the text starts: inset 4, a symbol 12 wide and spacing 5 give 21. Without a symbol the
// spacing is left out and only the inset counts.
qreal TextItem::lead() const {
    const QSizeF s = symbolSize();
    return inset_ + (s.isEmpty() ? 0 : s.width() + symbolSpacing_);
}

QSize TextItem::sizeHint() const {
    const QFontMetricsF m(font_);
    const qreal h = std::max(m.height(), symbolSize().height());
    return QSize(int(std::ceil(lead() + m.horizontalAdvance(text_()))), int(std::ceil(h)));
}

QSize TextItem::minimumSizeHint() const {
    // Only a bare text may be squeezed below its ideal width; with a symbol or an inset that width
    // is also the minimum.
    return symbol_.empty() && inset_ == 0 ? QSize(0, sizeHint().height()) : sizeHint();
}

int TextItem::heightForWidth(int width) const {
    const QFontMetricsF m(font_);
    // Kept at 1 or more: a width of 10 with a lead of 21 would otherwise be negative.
    const qreal textWidth = std::max<qreal>(1, width - lead());
    // The huge height leaves the wrapped lines unbounded, so their full height is measured.
    const QRectF r = m.boundingRect(QRectF(0, 0, textWidth, 1e6), wrapFlags, text_());
    return int(std::ceil(std::max({r.height(), m.height(), symbolSize().height()})));
}

void TextItem::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = Palette::color(role_, this);
    const QSizeF s = symbolSize();
    const QString text = text_();
    // A text that changed without refresh() (a new language) still gets its size.
    if (text != shown_) {
        shown_ = text;
        updateGeometry();
    }
    const QFontMetricsF m(font_);
    const qreal oneLine = m.horizontalAdvance(text);
    const QRectF area = QRectF(rect()).adjusted(lead(), 0, 0, 0);
    if (!s.isEmpty()) {
        // The symbol sits centred on the first line.
        const qreal lineH = std::max(m.height(), s.height());
        Symbols::draw(p, symbol_, QRectF(inset_, 0, s.width(), lineH), symbolPoints_, symbolWeight_, color);
    }
    p.setFont(font_);
    p.setPen(color);
    // Half a pixel of tolerance keeps a text on one line when rounding alone makes it too wide:
    // 80.4 still fits in 80.
    if (oneLine <= area.width() + 0.5) {
        const qreal lineH = std::max(m.height(), s.height());
        p.drawText(QRectF(area.left(), 0, area.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   text);
    } else {
        p.drawText(area, wrapFlags, text);
    }
}

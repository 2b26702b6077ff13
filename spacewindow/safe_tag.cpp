/*
 * Shows a safety verdict in two forms, a capsule with a label and a bare symbol with a tooltip.
 * Two style functions map the verdict to text keys and colour roles, and the widgets look these up
 * again on each paint and size request, so only the verdict is stored. Changing it therefore needs
 * both a new layout and a repaint.
 */
#include "spacewindow/safe_tag.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>

#include <cmath>

#include "core/l10n.h"
#include "kit/fonts.h"
#include "kit/paint_rules.h"
#include "kit/symbols.h"

// Outline and fill exclude each other: ok, app and maybe have a border, dashed for app, while keep
// and auto_ are filled.
SafeTagStyle safeTagStyle(Safety s) {
    using P = Palette::Role;
    switch (s) {
    case Safety::ok: return {"可以刪", P::hot, std::nullopt, P::hot, false};
    case Safety::app: return {"到原 App 刪", P::hot, std::nullopt, P::hot, true};
    case Safety::maybe: return {"看情況", P::ink2, std::nullopt, P::ink3, false};
    case Safety::keep: return {"不要刪", P::ink2, P::track, std::nullopt, false};
    case Safety::auto_: return {"系統自己管", P::ink3, P::track, std::nullopt, false};
    }
    // Reached only by a value outside the cases above; maybe has a case of its own, so the call
    // goes one level deep.
    return safeTagStyle(Safety::maybe);
}

SafeIconStyle safeIconStyle(Safety s) {
    using P = Palette::Role;
    switch (s) {
    case Safety::ok: return {"可以刪", "trash", P::hot};
    case Safety::app: return {"到原 App 刪", "arrow.up.forward.app", P::hot};
    // No symbol and no colour: SafeIcon then paints nothing and asks for a single pixel.
    case Safety::maybe: return {"看情況", {}, std::nullopt};
    case Safety::keep: return {"不要刪", "lock.fill", P::ink3};
    case Safety::auto_: return {"系統自己管", "clock.arrow.circlepath", P::ink3};
    }
    return safeIconStyle(Safety::maybe);
}

namespace {

QFont tagFont() { return Fonts::ui(safeTagFontSize); }

}  // namespace

SafeTag::SafeTag(Safety s, QWidget* parent) : QWidget(parent), s_(s) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SafeTag::setS(Safety s) {
    s_ = s;
    updateGeometry();
    update();
}

QSize SafeTag::sizeHint() const {
    const QString text = L10n::text(safeTagStyle(s_).labelKey);
    // The text width is rounded up before the padding is added, so the cast to int cannot clip the
    // label.
    const qreal width = std::ceil(QFontMetricsF(tagFont()).horizontalAdvance(text)) + 2 * safeTagPadding;
    return QSize(int(width), int(safeTagHeight));
}

void SafeTag::changeEvent(QEvent* event) {
    // Painting fetches the label anew anyway, but a layout must be told that the width changed
    // with it.
    if (event->type() == QEvent::LanguageChange) updateGeometry();
    QWidget::changeEvent(event);
}

void SafeTag::paintEvent(QPaintEvent*) {
    const SafeTagStyle style = safeTagStyle(s_);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF frame = QRectF(rect());
    if (style.fill) p.fillPath(PaintRules::capsule(frame), Palette::color(*style.fill, this));
    if (style.border) {
        // Inside the edge: the border never changes the tag's size.
        const QColor c = Palette::color(*style.border, this);
        // The 1-wide pen is centred on a path moved in by 0.5, so the stroke ends at the widget's
        // edge.
        const QPen pen = style.dashed ? PaintRules::dashedPen(c, 1, safeTagDashOn, safeTagDashOff) : PaintRules::pen(c, 1);
        p.strokePath(PaintRules::capsule(frame.adjusted(0.5, 0.5, -0.5, -0.5)), pen);
    }
    p.setFont(tagFont());
    p.setPen(Palette::color(style.text, this));
    p.drawText(frame.adjusted(safeTagPadding, 0, -safeTagPadding, 0), Qt::AlignCenter | Qt::TextSingleLine,
               L10n::text(style.labelKey));
}

namespace {

// The design size of a font: one point of the design is one device-independent pixel.
qreal designSize(const QFont& font, const QWidget* widget) {
    // pixelSize() is -1 for a font set in points, which then goes on to the conversion.
    if (font.pixelSize() > 0) return font.pixelSize();
    // A point is 1/72 inch: 12 points at 96 dpi give 12 * 96 / 72 = 16.
    return font.pointSizeF() * widget->logicalDpiY() / 72.0;
}

}  // namespace

SafeIcon::SafeIcon(Safety s, QWidget* parent) : QWidget(parent), s_(s) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setToolTip(L10n::text(safeIconStyle(s_).labelKey));
}

void SafeIcon::setS(Safety s) {
    s_ = s;
    setToolTip(L10n::text(safeIconStyle(s_).labelKey));
    updateGeometry();
    update();
}

QSize SafeIcon::sizeHint() const {
    const SafeIconStyle style = safeIconStyle(s_);
    // Has to come before the symbol lookup, which would otherwise be asked for an empty name.
    if (style.symbol.empty()) return QSize(1, 1);
    const QSizeF size = Symbols::size(style.symbol, designSize(font(), this), QFont::Weight(font().weight()));
    return QSize(int(std::ceil(size.width())), int(std::ceil(size.height())));
}

bool SafeIcon::event(QEvent* event) {
    // Looked up again when shown: the language may have changed since.
    if (event->type() == QEvent::ToolTip) setToolTip(L10n::text(safeIconStyle(s_).labelKey));
    // The symbol is measured with the widget's font size and weight, so a new font changes the
    // size hint.
    if (event->type() == QEvent::FontChange) updateGeometry();
    return QWidget::event(event);
}

void SafeIcon::paintEvent(QPaintEvent*) {
    const SafeIconStyle style = safeIconStyle(s_);
    if (style.symbol.empty() || !style.color) return;
    QPainter p(this);
    Symbols::draw(p, style.symbol, QRectF(rect()), designSize(font(), this), QFont::Weight(font().weight()),
                  Palette::color(*style.color, this));
}
